// The spreadsheet exports on "OPENOFFICE CALC": the real back end over a
// real LibreOffice, with the stored files read back on the Linux side.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sheet/exporters/office_helpers.h"
#include "sheet/spreadsheet/calc_policy.h"
#include "sheet/spreadsheet/spreadsheet_handle.h"
#include "sheet/spreadsheet/ss_records.h"
#include "tests/sheet/calc_office.h"
#include "tests/sheet/otk_test_util.h"
#include "ss_fixture.h"

using calctest::Fact;
using calctest::Facts;

namespace {

// Runs the exported spreadsheet functions on a real LibreOffice and checks what arrives there. The
// fixture allocates an 8-bit and a wide handle for each test; a test then creates or opens a
// document, picks a cell with At and reads or writes at that current cell, so the order of calls
// carries the meaning. Status calls return 0, or 8 with a text in the last error. Results are
// checked through the handle, through documents found by sheet name in the shared suite, and
// through facts read from stored files. Coordinates start at 0, column first: At(1, 2) is B3.
const wchar_t kCalc[] = L"OPENOFFICE CALC";

class CalcPolicy : public testing::Test {
 protected:
  void SetUp() override {
    LV_REQUIRE_SERVER(OfficeSuiteRegistered(), "office suite");
    SHEET_EXPORT(lvsheet_SetSpreadSheetPolicyFactory)(nullptr);
    a = SS(AllocA)();
    w = SS(AllocW)();
    ASSERT_TRUE(a && w);
  }
  // Runs even when SetUp skipped or failed halfway, so either handle may still be null.
  void TearDown() override {
    if (a) SS(Dealloc)(a);
    if (w) SS(Dealloc)(w);
  }

  // A new document whose one sheet is renamed to name (found again by it).
  void Create(const wchar_t* name) {
    // An assertion in a helper ends the helper and not the test, so after a failure here the body
    // still runs on and later checks may fail as a consequence.
    ASSERT_EQ(SS(CreateDocW)(w, kCalc, nullptr, nullptr), 0) << Err();
    ASSERT_EQ(SS(RenameCurSheetW)(w, name), 0) << Err();
  }
  std::wstring Err() { return SS(GetLastErrorW)(w); }
  std::string ErrText() { return tblx::AnsiFromWide(Err()); }
  std::wstring CurSheet() {
    const wchar_t* name = SS(GetCurSheetW)(w);
    return name ? name : L"(null)";
  }
  void At(int x, int y) { ASSERT_EQ(SS(SetCurCellByXY)(w, x, y), 0) << Err(); }
  int Put(unsigned type, const void* value, int flags = 0) {
    return SS(SetCurCellContentW)(w, type, value, flags);
  }
  int PutText(const wchar_t* text) { return Put(tblx::kContentText, text); }
  // The address is that of the parameter, which lives only until this call returns.
  int PutDouble(double value) { return Put(tblx::kContentDouble, &value); }
  int Int() {
    const void* value = SS(GetCurCellContentPtrW)(w, tblx::kContentInt);
    // -999 stands for a null pointer; no test here expects it as a cell value, so a missing value
    // cannot pass for a real one.
    return value ? *static_cast<const int32_t*>(value) : -999;
  }
  std::wstring Text() {
    const void* value = SS(GetCurCellContentPtrW)(w, tblx::kContentText);
    return value ? static_cast<const wchar_t*>(value) : L"(null)";
  }
  int Type() { return SS(GetCurCellContentType)(w); }
  // The format of the current cell: "type:text".
  std::wstring Format(bool local) {
    // Preset to -1 so that a call which leaves the type alone shows up as "-1:" in the compared
    // text.
    int type = -1;
    const wchar_t* text = SS(GetCurCellFormatW)(w, &type, local ? 1 : 0);
    return std::to_wstring(type) + L":" + (text ? text : L"(null)");
  }

  void* a = nullptr;
  void* w = nullptr;
};

TEST_F(CalcPolicy, SheetsOfANewDocumentAndTheUsedArea) {
  ASSERT_EQ(SS(CreateDocW)(w, kCalc, nullptr, nullptr), 0) << Err();
  EXPECT_EQ(SS(GetSheetCount)(w), 1);
  EXPECT_STREQ(SS(GetCurAppW)(w), kCalc);
  // The default sheet name depends on the suite's language, so it is read and not assumed.
  const std::wstring first = CurSheet();
  EXPECT_FALSE(first.empty());

  // A sheet inserted before the current one leaves it current.
  ASSERT_EQ(SS(InsertSheetW)(w, L"Начало", 0), 0) << Err();
  EXPECT_EQ(CurSheet(), first);
  EXPECT_EQ(SS(GetEntryPosW)(w, tblx::kEntrySheet, L"Начало"), 0);
  EXPECT_EQ(SS(GetEntryPosW)(w, tblx::kEntrySheet, first.c_str()), 1);
  EXPECT_EQ(SS(SetCurSheetW)(w, L"Начало"), 0) << Err();
  EXPECT_EQ(CurSheet(), L"Начало") << "the sheet that moved to index 0, not the old current one";
  EXPECT_EQ(SS(SetCurSheetW)(w, L"Нет такого"), 8);
  EXPECT_EQ(CurSheet(), L"Начало");

  // The current sheet is not removed; another one is.
  EXPECT_EQ(SS(RemoveSheetW)(w, L"Начало"), 8);
  EXPECT_EQ(SS(GetSheetCount)(w), 2);
  EXPECT_EQ(SS(RenameCurSheetW)(w, L"Итоги"), 0);
  // This works because the current sheet is now the renamed one; the sheet the document began with
  // is no longer current and may go.
  EXPECT_EQ(SS(RemoveSheetW)(w, first.c_str()), 0) << Err();
  EXPECT_EQ(SS(GetSheetCount)(w), 1);
  EXPECT_EQ(SS(GetEntryNameW)(w, tblx::kEntrySheet, 0), std::wstring(L"Итоги"));
  EXPECT_EQ(SS(RemoveSheetW)(w, L"Пропавший"), 8) << "the suite's refusal";
  EXPECT_NE(Err(), L"");

  // Content counts for the used area, formatting does not.
  int cx = -1, cy = -1;
  EXPECT_EQ(SS(GetCurSheetSize)(w, &cx, &cy), 0);
  // Width and height are packed into one number so that a single check covers both, which holds
  // while the height stays below 100. The preset -1 and -1 would give -101, so untouched outputs
  // fail too.
  EXPECT_EQ(cx * 100 + cy, 0);
  At(4, 7);
  tblx::ss_colors red{tblx::kColorBackground, 0x0000FF, 0};
  // Colours a block of 2 by 2 cells starting at the current cell E8, far from A1, so that counting
  // formatted cells would clearly enlarge the used area.
  ASSERT_EQ(SS(DoAreaOperationW)(w, 2, 2, 3, &red), 0) << Err();
  EXPECT_EQ(SS(GetCurSheetSize)(w, &cx, &cy), 0);
  EXPECT_EQ(cx * 100 + cy, 0) << "a formatted-only sheet";
  // Column 2, row 4 is C5. The used area is counted from A1 and not from the first filled cell,
  // hence 3 columns and 5 rows.
  At(2, 4);
  ASSERT_EQ(PutText(L"C5"), 0);
  EXPECT_EQ(SS(GetCurSheetSize)(w, &cx, &cy), 0);
  EXPECT_EQ(cx, 3);
  EXPECT_EQ(cy, 5);
  // Inserted rows and deleted columns move the content.
  ASSERT_EQ(SS(DoEntryOperation)(w, tblx::kEntryInsert, tblx::kEntryRow, 0, 2), 0) << Err();
  // Two rows inserted at the top turn 5 rows into 7, and one column deleted at the left turns 3
  // into 2: the text moves from C5 to B7.
  ASSERT_EQ(SS(DoEntryOperation)(w, tblx::kEntryDelete, tblx::kEntryColumn, 0, 1), 0) << Err();
  EXPECT_EQ(SS(GetCurSheetSize)(w, &cx, &cy), 0);
  EXPECT_EQ(cx * 100 + cy, 2 * 100 + 7);

  // The 8-bit form reaches the same back end.
  ASSERT_EQ(SS(CreateDocA)(a, "OPENOFFICE CALC", nullptr, nullptr), 0);
  EXPECT_EQ(SS(InsertSheetA)(a, tblx::AnsiFromWide(L"Второй").c_str(), 1), 0);
  EXPECT_EQ(SS(GetEntryPosA)(a, tblx::kEntrySheet, tblx::AnsiFromWide(L"Второй").c_str()), 1);
  EXPECT_EQ(SS(GetSheetCount)(a), 2);
}

TEST_F(CalcPolicy, TypedCellsFormulasAndInvalidDates) {
  Create(L"Typed");
  // Halves round away from zero in both directions. Rounding to even would give 2 and -2 for the
  // first two cases, and adding 0.5 and rounding down would give -2 for -2.5.
  struct Case {
    double value;
    int rounded;
  } cases[] = {{2.5, 3}, {-2.5, -3}, {2.4, 2}, {-0.5, -1}};
  for (const Case& c : cases) {
    At(0, 0);
    ASSERT_EQ(PutDouble(c.value), 0);
    EXPECT_EQ(Type(), tblx::kContentDouble);
    EXPECT_EQ(Int(), c.rounded) << c.value;
  }
  At(1, 0);
  ASSERT_EQ(PutText(L"42"), 0);
  // The cell stays text although its content reads as a number; the conversion happens on reading
  // and does not change the cell.
  EXPECT_EQ(Type(), tblx::kContentText);
  EXPECT_EQ(Int(), 42);
  At(2, 0);
  // The text is read day first, as 1 February; a month-first reading would give 20240102.
  ASSERT_EQ(PutText(L"01.02.2024"), 0);
  tblx::ss_date date{};
  std::memcpy(&date, SS(GetCurCellContentPtrW)(w, tblx::kContentDate), sizeof date);
  EXPECT_EQ(date.year * 10000 + date.month * 100 + date.day, 20240201);
  At(3, 0);
  ASSERT_EQ(Put(tblx::kContentFormula, L"=A1*2"), 0) << Err();
  EXPECT_EQ(Type(), tblx::kContentFormula);

  // A date written alone keeps the standard format; with flag 1 it gets
  // the standard date format.
  tblx::ss_date february{2024, 2, 1};
  At(4, 0);
  ASSERT_EQ(Put(tblx::kContentDate, &february), 0) << Err();
  // The value alone does not make a date: the same cell reports a number until its format is a
  // date format, so the reported type follows the format.
  EXPECT_EQ(Type(), tblx::kContentDouble);
  ASSERT_EQ(Put(tblx::kContentDate, &february, 1), 0) << Err();
  EXPECT_EQ(Type(), tblx::kContentDate);
  std::memcpy(&date, SS(GetCurCellContentPtrW)(w, tblx::kContentDate), sizeof date);
  EXPECT_EQ(date.year * 10000 + date.month * 100 + date.day, 20240201);
  tblx::ss_time time{10, 20, 30, 0};
  // The same cell E1 is overwritten with one type after another, so each check also shows that the
  // new standard format replaced the one before it.
  ASSERT_EQ(Put(tblx::kContentTime, &time, 1), 0) << Err();
  EXPECT_EQ(Type(), tblx::kContentTime);
  tblx::ss_timestamp stamp{2024, 2, 1, 10, 20, 30, 0};
  ASSERT_EQ(Put(tblx::kContentTimestamp, &stamp, 1), 0) << Err();
  EXPECT_EQ(Type(), tblx::kContentTimestamp);
  // The value travels as an untyped pointer, so a bool has to be passed as a 32-bit integer and
  // not as a one-byte C++ bool.
  int32_t yes = 1;
  ASSERT_EQ(Put(tblx::kContentBool, &yes, 1), 0) << Err();
  EXPECT_EQ(Type(), tblx::kContentBool);
  EXPECT_EQ(*static_cast<const int32_t*>(SS(GetCurCellContentPtrW)(w, tblx::kContentBool)), 1);

  struct Refusal {
    unsigned type;
    const void* value;
    const char* text;
  };
  // Both values fit their structures and are wrong only as calendar dates, so the refusal must
  // come from a check of the date itself.
  tblx::ss_date month13{2024, 13, 1};
  tblx::ss_timestamp day32{2024, 1, 32, 0, 0, 0, 0};
  const Refusal refusals[] = {{tblx::kContentDate, &month13, "invalid date"},
                              {tblx::kContentTimestamp, &day32, "invalid timestamp"}};
  for (const Refusal& r : refusals) {
    EXPECT_EQ(Put(r.type, r.value), 8) << r.text;
    EXPECT_EQ(ErrText(), r.text);
  }

  // After a change of sheet there is no current cell.
  ASSERT_EQ(SS(InsertSheetW)(w, L"Other", 1), 0);
  ASSERT_EQ(SS(SetCurSheetW)(w, L"Other"), 0);
  int x = 0, y = 0;
  EXPECT_EQ(SS(GetCurCellXY)(w, &x, &y), 8);
}

TEST_F(CalcPolicy, CellArraysBothWays) {
  Create(L"Arrays");
  At(1, 1);
  // Opens a block of 3 columns and 2 rows at the current cell, B2:D3, with mode 2 for writing.
  // Cells inside it are still addressed by their sheet coordinates, and the close must name the
  // same mode. D3 is left unset.
  ASSERT_EQ(SS(OpenCellArray)(w, 3, 2, 2), 0) << Err();
  int32_t seven = 7;
  int32_t yes = 1;
  tblx::ss_date date{2024, 3, 12};
  ASSERT_EQ(PutText(L"Текст"), 0);
  At(2, 1);
  ASSERT_EQ(Put(tblx::kContentInt, &seven), 0);
  At(3, 1);
  ASSERT_EQ(Put(tblx::kContentBool, &yes), 0);
  At(1, 2);
  ASSERT_EQ(Put(tblx::kContentDate, &date, 1), 0);
  At(2, 2);
  ASSERT_EQ(PutDouble(0.25), 0);
  ASSERT_EQ(SS(CloseCellArray)(w, 2), 0) << Err();

  At(1, 1);
  // Mode 1 loads the same range for reading, so the values below come from the block and not from
  // single cells.
  ASSERT_EQ(SS(OpenCellArray)(w, 3, 2, 1), 0) << Err();
  EXPECT_EQ(Text(), L"Текст");
  At(2, 1);
  EXPECT_EQ(Int(), 7);
  // Automation's true is -1, and the block hands it on as a number.
  At(3, 1);
  EXPECT_EQ(Int(), -1) << "a block's true is written as -1";
  At(1, 2);
  tblx::ss_date read{};
  std::memcpy(&read, SS(GetCurCellContentPtrW)(w, tblx::kContentDate), sizeof read);
  EXPECT_EQ(read.year * 10000 + read.month * 100 + read.day, 20240312);
  ASSERT_EQ(SS(CloseCellArray)(w, 1), 0);
  // With the array closed, reads go to the cell itself, which shows whether the format as well as
  // the value was written.
  At(1, 2);
  EXPECT_EQ(Type(), tblx::kContentDate) << "the array's format reached the range";
  At(3, 1);
  bool value = false;
  // The bool was put without flag 1, so the cell is a plain number. It still reads as a bool, and
  // the check asks for nonzero because the stored value is -1.
  EXPECT_EQ(Type(), tblx::kContentDouble);
  value = *static_cast<const int32_t*>(SS(GetCurCellContentPtrW)(w, tblx::kContentBool)) != 0;
  EXPECT_TRUE(value);

  // A format that does not fit its type fails the flush with its text.
  At(0, 5);
  ASSERT_EQ(SS(OpenCellArray)(w, 2, 1, 2), 0);
  // Inside an open array the unfitting format is accepted at first and refused only on closing;
  // outside an array the same pair is refused at once.
  ASSERT_EQ(SS(SetCurCellFormatW)(w, tblx::kContentDate, L"0.00", 0), 0);
  EXPECT_EQ(SS(CloseCellArray)(w, 2), 8);
  EXPECT_EQ(ErrText(), "invalid format");
}

TEST_F(CalcPolicy, NumberFormatsInBothNotations) {
  Create(L"Formats");
  At(0, 0);
  ASSERT_EQ(PutDouble(1.5), 0);
  EXPECT_EQ(Format(false), L"0:General") << "the standard format";
  ASSERT_EQ(SS(SetCurCellFormatW)(w, tblx::kContentDate, L"", 0), 0) << Err();
  // Only the type is compared, as the pattern of the standard date format is the suite's choice.
  EXPECT_EQ(Format(false).substr(0, 2), L"4:");
  ASSERT_EQ(SS(SetCurCellFormatW)(w, tblx::kContentDouble, L"0.00", 0), 0) << Err();
  EXPECT_EQ(Format(false), L"2:0.00");
  EXPECT_EQ(Format(true), L"2:0,00") << "the document's Russian notation";
  // The last argument 1 says that the text is in the document's own notation, where the comma is
  // the decimal sign. Read in the neutral notation, "0,000" would mean grouped thousands, so the
  // result "0.000" proves the conversion.
  ASSERT_EQ(SS(SetCurCellFormatW)(w, tblx::kContentDouble, L"0,000", 1), 0) << Err();
  EXPECT_EQ(Format(false), L"2:0.000");

  // Each row pairs a type with a text that does not fit it. The formula type is refused even with
  // an empty text, which for other types selects a standard format.
  struct Refused {
    int type;
    const wchar_t* text;
  } refused[] = {{tblx::kContentInt, L"0.00"}, {tblx::kContentDate, L"0.00"}, {tblx::kContentFormula, L""},
                 {tblx::kContentText, L"0.00"}};
  for (const Refused& r : refused) {
    EXPECT_EQ(SS(SetCurCellFormatW)(w, r.type, r.text, 0), 8) << r.type;
    // The refusal must leave the earlier format in place, so each round also checks that nothing
    // was half applied.
    EXPECT_EQ(Format(false), L"2:0.000") << "unchanged";
  }
  ASSERT_EQ(SS(SetCurCellFormatW)(w, tblx::kContentInt, L"", 0), 0);
  EXPECT_EQ(Format(false), L"0:General") << "the standard number format";
}

// Everything an export can set, stored in four formats and read back.
TEST_F(CalcPolicy, AreaAndPageSetupReachTheStoredFiles) {
  Create(L"Layout");
  At(0, 0);
  ASSERT_EQ(PutText(L"Заголовок"), 0);
  ASSERT_EQ(SS(DoAreaOperationW)(w, 3, 1, 1, nullptr), 0) << Err();  // merge A1:C1
  At(1, 2);
  ASSERT_EQ(PutDouble(12.5), 0);
  ASSERT_EQ(SS(SetCurCellFormatW)(w, tblx::kContentDouble, L"0.00", 0), 0);
  // These numbers come back from the file as end, bottom and wrapped. The 1 by 1 areas from here
  // on all apply to B3, which stays the current cell.
  tblx::ss_alignment right{3, 3, 1};
  ASSERT_EQ(SS(DoAreaOperationW)(w, 1, 1, 2, &right), 0) << Err();
  // A COLORREF keeps red in its lowest byte and blue in its third, so the background 0x0000FF is
  // red and the text colour 0x00FF0000 is blue; the file has them as #ff0000 and #0000ff.
  tblx::ss_colors colors{tblx::kColorBackground | tblx::kColorText, 0x0000FF, 0x00FF0000};
  ASSERT_EQ(SS(DoAreaOperationW)(w, 1, 1, 3, &colors), 0) << Err();
  tblx::ss_font font{L"Liberation Serif", 14, 1, 1, 1, 0, 204};
  ASSERT_EQ(SS(DoAreaOperationW)(w, 1, 1, 4, &font), 0) << Err();
  // The empty braces clear every side, so only the bottom line is drawn and the top one must read
  // back as "none".
  tblx::ss_borders borders{};
  borders.bottom = {2, 3, 0x0000FF00};
  ASSERT_EQ(SS(DoAreaOperationW)(w, 1, 1, 5, &borders), 0) << Err();

  ASSERT_EQ(SS(FreezeCurSheet)(w, 0, 1), 0) << Err();
  {
    // This suite stores no view settings of a window it never showed: the
    // frozen row is read from the view.
    otk::SpreadsheetView view(calctest::DocumentWithSheet(L"Layout").getCurrentController());
    EXPECT_TRUE(view.hasFrozenPanes());
    EXPECT_EQ(otk::VariantToInt(otk::detail::Call(view, L"getSplitRow")), 1);
    EXPECT_EQ(otk::VariantToInt(otk::detail::Call(view, L"getSplitColumn")), 0);
  }
  ASSERT_EQ(SS(SetEntryExtent)(w, tblx::kEntryColumn, 0, -1), 0) << Err();
  // A width of 0 hides column C. The next two extents are centimetres, which the file facts give
  // in hundredths of a millimetre: 2.54 becomes 2540 for column D, and 1.5 becomes 1500 for row
  // index 3, the file's row 4.
  ASSERT_EQ(SS(SetEntryExtent)(w, tblx::kEntryColumn, 2, 0), 0) << Err();
  ASSERT_EQ(SS(SetEntryExtent)(w, tblx::kEntryColumn, 3, 2.54), 0) << Err();
  ASSERT_EQ(SS(SetEntryExtent)(w, tblx::kEntryRow, 3, 1.5), 0) << Err();

  // The page calls take an untyped pointer, so each argument must have exactly the type its
  // operation reads: a double for the scale and one byte for the orientation.
  double scale = 80;
  uint8_t landscape = 1;
  tblx::ss_margins margins{1.5, 2, 1.5, 2};
  tblx::ss_fit_to_pages fit{1, 0};
  tblx::ss_print_titles titles{-1, 0, 0, 2};
  // Operation 4, fitting, is left out of this round because it would remove the 80% scale that the
  // first stored file is checked for.
  for (auto [operation, argument] : {std::pair<unsigned, const void*>{1, &scale}, {2, &landscape}, {3, &margins},
                                     {5, &titles}})
    ASSERT_EQ(SS(DoPageOperation)(w, operation, argument), 0) << operation << " " << ErrText();

  const std::wstring ods = calctest::TempPath(L"calc_policy_layout.ods");
  ASSERT_EQ(SS(SaveDocW)(w, ods.c_str(), nullptr), 0) << Err();
  Facts facts = calctest::ReadStoredFile(ods);
  // Column C is hidden, D is 2.54 cm wide; rows 1 and 2 repeat on every page.
  const std::pair<const char*, const char*> expected[] = {
      {"cell.A1.text", "Заголовок"},
      {"cell.A1.span", "3x1"},
      {"cell.B3.value", "12.5"},
      {"cell.B3.format", "0.00"},
      {"cell.B3.align", "end"},
      {"cell.B3.valign", "bottom"},
      {"cell.B3.wrap", "wrap"},
      {"cell.B3.back", "#ff0000"},  // a red COLORREF is red
      {"cell.B3.color", "#0000ff"},
      {"cell.B3.font", "liberation serif"},
      {"cell.B3.size", "14pt"},
      {"cell.B3.weight", "bold"},
      {"cell.B3.style", "italic"},
      {"cell.B3.underline", "solid"},
      {"cell.B3.border.bottom", "88 #00ff00"},  // style 2 weight 3: solid 88
      {"cell.B3.border.top", "none"},
      {"col.C.hidden", "1"},
      {"col.D.width", "2540"},
      {"header.row.1", "1"},
      {"header.row.2", "1"},
      {"header.row.3", "-"},
      {"page.print-orientation", "landscape"},
      {"page.scale-to", "80%"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(Fact(facts, key), value) << key;
  // Lengths are stored in inches: within a hundredth of a millimetre or two.
  EXPECT_NEAR(std::stoi("0" + Fact(facts, "row.4.height")), 1500, 2);
  // The leading "0" keeps a missing fact from throwing: "-" becomes "0-", which parses as 0 and
  // fails the comparison, while "01500" is still 1500.
  EXPECT_GT(std::stoi("0" + Fact(facts, "page.page-width")), std::stoi("0" + Fact(facts, "page.page-height")))
      << "landscape sizes";
  for (auto [side, hmm] : {std::pair<const char*, int>{"left", 1500}, {"top", 2000}, {"right", 1500}, {"bottom", 2000}})
    EXPECT_NEAR(std::stoi("0" + Fact(facts, std::string("page.margin-") + side)), hmm, 2) << side;

  // Fitting replaces the scale.
  ASSERT_EQ(SS(DoPageOperation)(w, 4, &fit), 0) << ErrText();
  const std::wstring fitted = calctest::TempPath(L"calc_policy_fit.ods");
  ASSERT_EQ(SS(SaveDocW)(w, fitted.c_str(), nullptr), 0) << Err();
  facts = calctest::ReadStoredFile(fitted);
  // The 1 in fit limits the width to one page; the 0 sets no limit on the height, so the file has
  // no value for Y.
  EXPECT_EQ(Fact(facts, "page.scale-to-X"), "1");
  EXPECT_EQ(Fact(facts, "page.scale-to-Y"), "-");

  // The other formats: read on the Linux side, then reopened through the
  // back end with their texts, number format and merge.
  struct Stored {
    // Each row names a file, the fact that proves its format and the expected value. A null value
    // marks the PDF, which is searched for text and cannot be reopened as a spreadsheet.
    const wchar_t* name;
    const char* fact;
    const char* value;
  } stored[] = {{L"calc_policy.xls", "xls.compound", "1"},
                {L"calc_policy.xlsx", "xlsx.merges", "A1:C1"},
                {L"calc_policy.pdf", "pdf.text", nullptr}};
  std::vector<std::wstring> spreadsheets;
  for (const Stored& s : stored) {
    const std::wstring path = calctest::TempPath(s.name);
    // No format is named and only the extension differs between these saves, so the extension has
    // to select the format.
    ASSERT_EQ(SS(SaveDocW)(w, path.c_str(), nullptr), 0) << Err();
    facts = calctest::ReadStoredFile(path);
    if (s.value) {
      EXPECT_EQ(Fact(facts, s.fact), s.value) << tblx::AnsiFromWide(s.name);
      spreadsheets.push_back(path);
    } else {
      EXPECT_NE(Fact(facts, s.fact).find("Заголовок"), std::string::npos) << Fact(facts, s.fact);
      DeleteFileW(path.c_str());
    }
  }
  for (const std::wstring& path : spreadsheets) {
    ASSERT_EQ(SS(OpenDocW)(w, kCalc, path.c_str(), nullptr), 0) << Err();
    int cx = 0, cy = 0;
    EXPECT_EQ(SS(GetCurSheetSize)(w, &cx, &cy), 0);
    // The merge of A1:C1 does not count as content: a width of 3 would mean that the empty merged
    // cells were included.
    EXPECT_EQ(cx * 100 + cy, 2 * 100 + 3) << "A1 and B3";
    At(0, 0);
    EXPECT_EQ(Text(), L"Заголовок");
    At(1, 2);
    EXPECT_EQ(Format(false), L"2:0.00");
    // The stored 12.5 rounds away from zero to 13, as for a cell that was never saved.
    EXPECT_EQ(Int(), 13);
    DeleteFileW(path.c_str());
  }
  DeleteFileW(fitted.c_str());

  // The stored .ods reopened read-only and for writing.
  SS(CloseDoc)(w);
  // The option is found regardless of case, among other entries split by semicolons and with
  // blanks around it. "readonly=1" is a different word and leaves the document writable.
  struct Reopen {
    const wchar_t* options;
    bool readOnly;
  } reopens[] = {{L"ReadOnly", true}, {L" a;READONLY ", true}, {L"readonly=1", false}, {nullptr, false}};
  for (const Reopen& r : reopens) {
    ASSERT_EQ(SS(OpenDocW)(w, kCalc, ods.c_str(), r.options), 0) << Err();
    EXPECT_EQ(CurSheet(), L"Layout");
    At(1, 2);
    EXPECT_EQ(Format(false), L"2:0.00");
    // The lookup returns the first match, so this relies on the document of the previous round
    // having been closed when the handle opened the next one.
    otk::SpreadsheetDocument document = calctest::DocumentWithSheet(L"Layout");
    ASSERT_TRUE(document.IsValid());
    EXPECT_EQ(otk::VariantToBool(otk::detail::Call(document, L"isReadonly")), r.readOnly)
        << tblx::AnsiFromWide(r.options ? r.options : L"(none)");
  }
  SS(CloseDoc)(w);
  // The loop opened the file four times without closing it in between, so a count of 0 also covers
  // the replaced documents.
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"Layout"), 0) << "closed with the handle";
  DeleteFileW(ods.c_str());
}

// Without a document the back end answers -1 and false or raises its text.
TEST_F(CalcPolicy, TheBackEndWithoutADocument) {
  // The back end is used directly, without a handle and without a connection to the suite.
  tblx::OOoCalcSpreadSheetPolicy policy;
  EXPECT_EQ(policy.GetSheetCount(), -1);
  EXPECT_EQ(policy.GetSheetIndex(L"Лист1"), -1);
  int cx = 0, cy = 0;
  EXPECT_FALSE(policy.GetUsedSize(&cx, &cy));
  EXPECT_FALSE(policy.SetCurCell(0, 0));
  // The block has the same 2 by 2 size as the range, so the refusal is due to the missing document
  // and not to a mismatch.
  EXPECT_FALSE(policy.WriteBlock(0, 0, 2, 2, tblx::MakeCellBlock(2, 2)));
  EXPECT_EQ(otktest::ErrorOf([&] { policy.ReadBlock(0, 0, 2, 2); }), "can't load array");
  tblx::ss_print_titles titles{0, 0, 1, 1};
  for (auto call : std::initializer_list<std::function<void()>>{
           [&] { policy.SaveDoc(L"C:\\x.ods", L""); }, [&] { policy.InsertSheet(L"S", 0); },
           [&] { policy.RemoveSheet(L"S"); }, [&] { policy.FreezePanes(0, 1); },
           [&] { policy.SetPrintTitles(titles); }})
    EXPECT_EQ(otktest::ErrorOf(call), "document not opened");
  // The mapping needs no document: 6 | 1 still counts as a timestamp, while 512 has no content
  // type.
  EXPECT_EQ(tblx::FormatTypeToContentType(6 | 1), tblx::kContentTimestamp);
  EXPECT_EQ(tblx::FormatTypeToContentType(512), tblx::kContentNone);
}

// Files the suite cannot take as spreadsheets: a code with a text, the file
// as it was, nothing left open and never a hang.
TEST_F(CalcPolicy, HostileFilesAreRefusedUnchanged) {
  // The sheet name goes into both seed files, so a repaired copy left open by the suite can be
  // found by it at the end.
  Create(L"HostileSeed");
  At(0, 0);
  ASSERT_EQ(PutText(L"seed"), 0);
  const std::wstring ods = calctest::TempPath(L"calc_policy_seed.ods");
  const std::wstring xls = calctest::TempPath(L"calc_policy_seed.xls");
  ASSERT_EQ(SS(SaveDocW)(w, ods.c_str(), nullptr), 0);
  ASSERT_EQ(SS(SaveDocW)(w, xls.c_str(), nullptr), 0);
  // The seed document is closed first; otherwise it would itself be counted as left open.
  SS(CloseDoc)(w);
  const std::wstring target = calctest::TempPath(L"calc_policy_hostile.ods");
  const std::wstring targetXls = calctest::TempPath(L"calc_policy_hostile.xls");
  int index = 0;
  for (const std::wstring& seedPath : {ods, xls}) {
    const std::string seed = calctest::FileBytes(seedPath);
    // The size keeps the edits below within bounds: zeroing reaches byte 520, and for 1001 bytes
    // the flipped stretch ends at 397.
    ASSERT_GT(seed.size(), 1000u);
    std::string flipped = seed;
    // Inverts 64 bytes from a third of the way in, so the start and end of the file stay intact
    // and the damage shows up only while reading.
    for (size_t i = seed.size() / 3; i < seed.size() / 3 + 64; ++i) flipped[i] = static_cast<char>(~flipped[i]);
    std::string zeroed = seed;
    // The first 8 bytes stay, so the .xls keeps its compound file signature and is still
    // recognised before the damage is met.
    std::memset(zeroed.data() + 8, 0, 512);
    const std::string mutations[] = {seed.substr(0, seed.size() / 2), flipped, zeroed,
                                     std::string("Not a spreadsheet at all\r\n"), std::string()};
    for (const std::string& bytes : mutations) {
      // The damaged copy keeps the extension of its seed, so the extension and the original format
      // agree.
      const std::wstring& path = seedPath == ods ? target : targetXls;
      calctest::WriteBytes(path, bytes);
      const int result = SS(OpenDocW)(w, kCalc, path.c_str(), nullptr);
      // Either outcome is accepted, since the suite may repair some of the damage; what must hold
      // in both cases is the unchanged file checked after the close.
      if (result == 0) {
        // Repaired by the suite: a usable document, the file still unchanged.
        EXPECT_GE(SS(GetSheetCount)(w), 1) << index;
      } else {
        EXPECT_EQ(result, 8) << index;
        EXPECT_NE(Err(), L"") << index;
      }
      // Closing comes before the comparison, so a write made during the close would be noticed
      // too.
      SS(CloseDoc)(w);
      EXPECT_EQ(calctest::FileBytes(path), bytes) << "mutation " << index;
      ++index;
    }
  }
  // A text document is not a spreadsheet: the suite loads it, the back end
  // closes it again.
  const std::wstring odt = calctest::TempPath(L"calc_policy_text.odt");
  {
    // The text document is made and closed through the shared suite, so it is no longer open when
    // the handle tries the file.
    otk::Desktop desktop;
    desktop.Create(calctest::Office());
    otk::Document text = tblx::LoadComponent(desktop, L"private:factory/swriter", tblx::OpenHidden);
    ASSERT_TRUE(text.IsValid());
    tblx::StoreDocument(otk::PathToFileURL(odt), text, L"");
    text.close();
  }
  const std::string odtBytes = calctest::FileBytes(odt);
  EXPECT_EQ(SS(OpenDocW)(w, kCalc, odt.c_str(), nullptr), 8);
  EXPECT_EQ(ErrText(), "export failed");
  // -1 is the answer of a back end without a document: the refused file was not kept as the
  // current one.
  EXPECT_EQ(SS(GetSheetCount)(w), -1);
  EXPECT_EQ(calctest::FileBytes(odt), odtBytes);
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"HostileSeed"), 0);
  for (const std::wstring& path : {ods, xls, target, targetXls, odt}) DeleteFileW(path.c_str());
}

// Two handles on two threads, each with its own service manager and
// document: neither sees nor closes the other's.
TEST_F(CalcPolicy, TwoHandlesAtOnceKeepTheirOwnDocuments) {
  Create(L"LeftBook");
  // -2 marks a value that was never set. The expected answer of the first is -1, so a thread that
  // failed early cannot look like a success.
  int seenFromRight = -2, rightCount = -2;
  std::thread other([&] {
    CoInitialize(nullptr);
    void* right = SS(AllocW)();
    if (SS(CreateDocW)(right, kCalc, nullptr, nullptr) == 0 && SS(RenameCurSheetW)(right, L"RightBook") == 0) {
      seenFromRight = SS(GetEntryPosW)(right, tblx::kEntrySheet, L"LeftBook");
      rightCount = SS(GetSheetCount)(right);
    }
    // The handle is released before CoUninitialize, as its COM objects must be gone while COM is
    // still up on this thread. No CloseDoc is called, so the release alone has to close the
    // document.
    SS(Dealloc)(right);
    CoUninitialize();
  });
  // The main thread waits here, so both results are read without a race, while the left document
  // stays open for the whole life of the right one.
  other.join();
  EXPECT_EQ(seenFromRight, -1);
  EXPECT_EQ(rightCount, 1);
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"RightBook"), 0) << "closed with its handle";
  EXPECT_EQ(calctest::OpenDocumentsWithSheet(L"LeftBook"), 1) << "the other document stays open";
  EXPECT_EQ(SS(GetEntryPosW)(w, tblx::kEntrySheet, L"RightBook"), -1);
  EXPECT_EQ(CurSheet(), L"LeftBook");
}

}  // namespace
