// The spreadsheet back end on "EXCEL" against the Excel stand-in: sheets,
// values, blocks and formats as the stand-in holds them, its calls where
// only they show an effect, the files it stores read on the Linux side, and
// the life of the Excel that all back ends of the process share.
#include <windows.h>
#include <comdef.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "sheet/exporters/excel_calls.h"
#include "sheet/spreadsheet/excel_policy.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/spreadsheet/spreadsheet_handle.h"
#include "sheet/spreadsheet/ss_records.h"
#include "tests/sheet/calc_office.h"
#include "ss_fixture.h"
#include "tests/sheet/office_servers.h"

using calctest::Fact;
using calctest::Facts;
using tblx::MsExcelSpreadSheetPolicy;

namespace {

// Asks COM's running object table for a registered Excel and gives an empty reference when there
// is none. The tests use it before they start and after the last release, so it must never create
// an Excel itself. GetActiveObject hands out a counted IUnknown, released here once QueryInterface
// has given the IDispatch. That second reference goes to Adopt without a Release of its own.
tblx::DispatchRef RunningExcel() {
  IUnknown* unknown = nullptr;
  if (FAILED(GetActiveObject(kExcelClsid, nullptr, &unknown)) || !unknown) return {};
  IDispatch* app = nullptr;
  unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&app));
  unknown->Release();
  return tblx::DispatchRef::Adopt(app);
}

// The stand-in's record of the calls made to it since Start().
class Journal {
 public:
  // GetModuleHandleW finds only a DLL that is already loaded in this process, so an Excel object
  // must have been created before Start() is called. The tests therefore open or create a document
  // first.
  void Start() {
    HMODULE module = GetModuleHandleW(L"lvexcel.dll");
    ASSERT_NE(module, nullptr);
    on_ = reinterpret_cast<void(WINAPI*)(BOOL)>(GetProcAddress(module, "LvExcelJournal"));
    take_ = reinterpret_cast<BSTR(WINAPI*)()>(GetProcAddress(module, "LvExcelTakeJournal"));
    ASSERT_TRUE(on_ && take_);
    on_(TRUE);
  }
  // Reads the text before switching the journal off. The BSTR belongs to the caller, so it is
  // copied by its stored length and then freed.
  std::wstring Take() {
    BSTR calls = take_();
    on_(FALSE);
    std::wstring text(calls, SysStringLen(calls));
    SysFreeString(calls);
    return text;
  }

 private:
  void(WINAPI* on_)(BOOL) = nullptr;
  BSTR(WINAPI* take_)() = nullptr;
};

// The newline anchors the end of the line, so "I4:1" is not found in a call that ends in "I4:11".
// The start is not anchored: a longer line ending in the same words would match too.
bool Has(const std::wstring& calls, const std::wstring& line) { return calls.find(line + L"\n") != std::wstring::npos; }

// A back end of the test program with a new document.
class ExcelPolicy : public testing::Test {
 protected:
  // The order matters: COM comes first, then the check that no Excel runs, then the back end that
  // may start one. An Excel already there would not be quit with the policy, and the check in
  // TearDown would then fail for the wrong reason.
  void SetUp() override {
    CoInitialize(nullptr);
    LV_REQUIRE_SERVER(ExcelRegistered(), "Excel stand-in");
    ASSERT_FALSE(RunningExcel()) << "an Excel left running";
    policy = std::make_unique<MsExcelSpreadSheetPolicy>();
    ASSERT_TRUE(policy->CreateDoc(L""));
  }
  void TearDown() override {
    // The policy has to go before the check, because its release is what quits Excel, and before
    // CoUninitialize, because COM references must not outlive COM. googletest runs TearDown even
    // after a failed SetUp, when the pointer may still be null; reset() accepts that.
    policy.reset();
    EXPECT_FALSE(RunningExcel()) << "the Excel the library started is quit by its last user";
    CoUninitialize();
  }
  // Joins the names in position order with "|", so one comparison covers the count, the order and
  // the spelling of the sheets.
  std::wstring SheetNames() {
    std::wstring names, name;
    for (int i = 0; i < policy->GetSheetCount(); ++i) {
      EXPECT_TRUE(policy->GetSheetName(i, &name));
      names += (i ? L"|" : L"") + name;
    }
    return names;
  }
  std::wstring CurrentSheet() {
    std::wstring name;
    return policy->GetCurSheetName(&name) ? name : L"(none)";
  }
  std::unique_ptr<MsExcelSpreadSheetPolicy> policy;
};

TEST_F(ExcelPolicy, SheetsByExactNameAndPlace) {
  // The stand-in's default workbook has three sheets.
  EXPECT_EQ(SheetNames(), L"Sheet1");
  EXPECT_EQ(CurrentSheet(), L"Sheet1");
  EXPECT_EQ(policy->GetSheetIndex(L"sheet1"), -1) << "names compare in their letter case";
  EXPECT_EQ(policy->GetSheetIndex(L"Sheet1"), 0);

  // Position 0 goes first; -1 and the count go before Excel's active sheet,
  // which is the one added last.
  ASSERT_TRUE(policy->InsertSheet(L"Первый", 0));
  // Traced: "Первый" at 0 gives Первый|Sheet1 and becomes Excel's active sheet. "Minus" goes
  // before it, giving Minus|Первый|Sheet1, and "Count" at 3, the count by then, goes before
  // "Minus" in turn.
  ASSERT_TRUE(policy->InsertSheet(L"Minus", -1));
  ASSERT_TRUE(policy->InsertSheet(L"Count", 3));
  EXPECT_EQ(SheetNames(), L"Count|Minus|Первый|Sheet1");
  // The policy's current sheet is kept apart from Excel's active one: three insertions moved the
  // latter and left the former on Sheet1.
  EXPECT_EQ(CurrentSheet(), L"Sheet1");

  EXPECT_FALSE(policy->RemoveSheet(L"Sheet1")) << "the current sheet stays";
  // The sheet is called "Count"; removal compares letter case just as the lookup does.
  EXPECT_FALSE(policy->RemoveSheet(L"count"));
  EXPECT_TRUE(policy->RemoveSheet(L"Minus"));
  EXPECT_EQ(SheetNames(), L"Count|Первый|Sheet1");
  EXPECT_EQ(CurrentSheet(), L"Sheet1");

  // Sets a cell first, so that the failing GetCurCell below shows that the change of sheet cleared
  // it.
  ASSERT_TRUE(policy->SetCurCell(1, 1));
  ASSERT_TRUE(policy->SetCurSheet(L"Первый"));
  int x = 0, y = 0;
  EXPECT_FALSE(policy->GetCurCell(&x, &y)) << "a new current sheet has no current cell";
  EXPECT_TRUE(policy->RenameCurSheet(L"Итоги"));
  EXPECT_EQ(SheetNames(), L"Count|Итоги|Sheet1");
  EXPECT_FALSE(policy->SetCurSheet(L"Первый"));
  std::wstring name;
  // Three sheets are left, at positions 0 to 2. A position past them surfaces as a COM error and
  // not as a false result.
  EXPECT_THROW(policy->GetSheetName(7, &name), _com_error) << "Excel refuses the position";
}

TEST_F(ExcelPolicy, UsedSizeCountsValuesAndFormulasOnly) {
  // Width and height are packed into one number, cx * 100 + cy, so a single check shows both: 305
  // is three columns by five rows. The starting -1 shows that the call really writes its results.
  int cx = -1, cy = -1;
  ASSERT_TRUE(policy->GetUsedSize(&cx, &cy));
  EXPECT_EQ(cx * 100 + cy, 0) << "an empty sheet";
  // Colours the columns 3 and 4 in the rows 7 and 8. If formats counted, the size would come out
  // as 5 by 9.
  ASSERT_TRUE(policy->SetColors(3, 7, 2, 2, {tblx::kColorBackground, 0x0000FF, 0}));
  ASSERT_TRUE(policy->GetUsedSize(&cx, &cy));
  EXPECT_EQ(cx * 100 + cy, 0) << "a coloured-only sheet";
  ASSERT_TRUE(policy->SetCurCell(2, 4));
  ASSERT_TRUE(policy->SetText(L"C5"));
  ASSERT_TRUE(policy->GetUsedSize(&cx, &cy));
  // Cells are counted from 0 and the size is the last index plus one: column 2, row 4 is C5, hence
  // 3 by 5.
  EXPECT_EQ(cx * 100 + cy, 3 * 100 + 5);
  // Several areas, a formula with an error result among them.
  ASSERT_TRUE(policy->SetCurCell(0, 8));
  ASSERT_TRUE(policy->SetFormula(L"=1/0"));
  ASSERT_TRUE(policy->SetCurCell(5, 1));
  ASSERT_TRUE(policy->SetBool(true));
  ASSERT_TRUE(policy->GetUsedSize(&cx, &cy));
  // A9 holds the lowest content and F2 the rightmost, so the height comes from one area and the
  // width from another: 6 by 9. Taking the size from a single area would miss one of them.
  EXPECT_EQ(cx * 100 + cy, 6 * 100 + 9);

  // Lines in and out move the content.
  ASSERT_TRUE(policy->InsertRows(0, 2));
  // Inserting no rows succeeds and changes nothing.
  ASSERT_TRUE(policy->InsertRows(0, 0));
  ASSERT_TRUE(policy->DeleteColumns(1, 1));
  ASSERT_TRUE(policy->InsertColumns(10, 3));
  ASSERT_TRUE(policy->GetUsedSize(&cx, &cy));
  // Two rows put in at the top move A9 to A11, and deleting column B moves F to E, hence 5 by 11.
  // The columns inserted at 10 lie right of the content and don't count.
  EXPECT_EQ(cx * 100 + cy, 5 * 100 + 11);
  ASSERT_TRUE(policy->DeleteRows(0, 2));
  ASSERT_TRUE(policy->GetUsedSize(&cx, &cy));
  EXPECT_EQ(cy, 9);
}

TEST_F(ExcelPolicy, ContentTypesAndTypedValues) {
  // The type read back depends on both value and number format. 0.5 under "h:mm" is a time but
  // under "0.00" a number, and 1.5 under "h:mm" is a number again because it exceeds one day. A
  // formula is reported as a formula even when its result is an error.
  struct Case {
    const char* what;
    std::function<bool(MsExcelSpreadSheetPolicy&)> put;
    const wchar_t* format;  // put before the value; null: none
    int type;
  } cases[] = {
      {"int", [](auto& p) { return p.SetInt(7); }, nullptr, tblx::kContentDouble},  // Excel keeps doubles
      {"text", [](auto& p) { return p.SetText(L"Текст"); }, nullptr, tblx::kContentText},
      {"bool", [](auto& p) { return p.SetBool(true); }, nullptr, tblx::kContentBool},
      {"0.5 h:mm", [](auto& p) { return p.SetDouble(0.5); }, L"h:mm", tblx::kContentTime},
      {"0.5 0.00", [](auto& p) { return p.SetDouble(0.5); }, L"0.00", tblx::kContentDouble},
      {"1.5 h:mm", [](auto& p) { return p.SetDouble(1.5); }, L"h:mm", tblx::kContentDouble},
      {"0 h:mm", [](auto& p) { return p.SetDouble(0); }, L"h:mm", tblx::kContentTime},
      {"1 AM/PM", [](auto& p) { return p.SetDouble(1); }, L"h AM/PM", tblx::kContentTime},
      {"date", [](auto& p) { return p.SetDate({2024, 3, 5}); }, nullptr, tblx::kContentDate},
      {"stamp", [](auto& p) { return p.SetTimestamp({2024, 3, 5, 12, 30, 0, 0}); }, nullptr, tblx::kContentTimestamp},
      {"time", [](auto& p) { return p.SetTime({6, 0, 0, 0}); }, nullptr, tblx::kContentTime},
      {"time as date", [](auto& p) { return p.SetTime({6, 0, 0, 0}); }, L"dd/mm/yy hh:mm", tblx::kContentTimestamp},
      {"formula", [](auto& p) { return p.SetFormula(L"=1+1"); }, nullptr, tblx::kContentFormula},
      {"error", [](auto& p) { return p.SetFormula(L"=1/0"); }, nullptr, tblx::kContentFormula},
      {"empty", [](auto&) { return true; }, nullptr, tblx::kContentNone},
  };
  int row = 0;
  for (const Case& c : cases) {
    // A fresh row for each case keeps the format of one from colouring the type of the next. Later
    // lines rely on the table's order: they read the cases at the rows 0, 2 and 9, so a case added
    // before those moves them.
    ASSERT_TRUE(policy->SetCurCell(1, row++));
    if (c.format) {
      ASSERT_TRUE(policy->SetCellFormat(0, c.format, false));
    }
    ASSERT_TRUE(c.put(*policy)) << c.what;
    EXPECT_EQ(policy->GetContentType(), c.type) << c.what;
  }
  // Neither the setters nor GetContentType may move the current cell: it is still the row of the
  // last case.
  int x = 0, y = 0;
  ASSERT_TRUE(policy->GetCurCell(&x, &y));
  EXPECT_EQ(x * 100 + y, 1 * 100 + row - 1);

  ASSERT_TRUE(policy->SetCurCell(3, 0));
  ASSERT_TRUE(policy->SetFormula(L"=(B1+3)*2"));
  int number = 0;
  ASSERT_TRUE(policy->GetInt(&number));
  // B1 still holds the 7 of the first case: (7 + 3) * 2 = 20. GetInt reads the result of a
  // formula, GetFormula its text.
  EXPECT_EQ(number, 20);
  std::wstring text;
  ASSERT_TRUE(policy->GetFormula(&text));
  EXPECT_EQ(text, L"=(B1+3)*2");

  // SetText replaces the formula in this cell. GetDate then converts the text, taking the day
  // first: 5 March 2024.
  ASSERT_TRUE(policy->SetText(L"05.03.2024"));
  tblx::ss_date date{};
  ASSERT_TRUE(policy->GetDate(&date));
  EXPECT_EQ(date.year * 10000 + date.month * 100 + date.day, 20240305);
  // The explicit length of 8 is needed to get the null character into the string, since a plain
  // literal would end at it. What comes back stops before the null.
  ASSERT_TRUE(policy->SetText(std::wstring(L"до\0после", 8)));
  ASSERT_TRUE(policy->GetText(&text));
  EXPECT_EQ(text, L"до");
  ASSERT_TRUE(policy->SetText(L"не число"));
  // Text that can't be converted raises the COM error; GetInt does not report it as false.
  EXPECT_THROW(policy->GetInt(&number), _com_error);

  ASSERT_TRUE(policy->SetCurCell(1, 9));  // the timestamp
  tblx::ss_timestamp stamp{};
  ASSERT_TRUE(policy->GetTimestamp(&stamp));
  EXPECT_EQ(stamp.hour * 100 + stamp.minute, 1230);
  bool flag = false;
  ASSERT_TRUE(policy->SetCurCell(1, 2));
  ASSERT_TRUE(policy->GetBool(&flag));
  EXPECT_TRUE(flag);
}

TEST_F(ExcelPolicy, BlocksMoveInOneCall) {
  // The block is made by width and height but indexed by row, then column. block[1][1] is left
  // unset on purpose, to be read back as an empty cell.
  tblx::CellBlock block = tblx::MakeCellBlock(3, 2);
  tblx::WriteCellText(block[0][0], L"a");
  tblx::WriteCellDouble(block[0][1], 2.5);
  tblx::WriteCellBool(block[0][2], true);
  tblx::WriteCellInt(block[1][0], 4);
  tblx::WriteCellText(block[1][2], L"f");
  Journal journal;
  // The journal covers just the one write and the one read, so the count of Value calls below is
  // exact.
  journal.Start();
  ASSERT_TRUE(policy->WriteBlock(1, 1, 3, 2, block));
  tblx::CellBlock read = policy->ReadBlock(1, 1, 3, 2);
  const std::wstring calls = journal.Take();
  ASSERT_EQ(read.size(), 2u);
  ASSERT_EQ(read[0].size(), 3u);
  EXPECT_EQ(read[0][0].vt, VT_BSTR);
  EXPECT_STREQ(read[0][0].bstrVal, L"a");
  EXPECT_EQ(read[0][1].vt, VT_R8);
  EXPECT_EQ(read[0][1].dblVal, 2.5);
  EXPECT_EQ(read[0][2].vt, VT_BOOL);
  // Written as an integer, the 4 comes back as a double, as for single cells.
  EXPECT_EQ(read[1][0].vt, VT_R8);
  EXPECT_EQ(read[1][1].vt, VT_EMPTY);
  EXPECT_STREQ(read[1][2].bstrVal, L"f");
  size_t values = 0;
  // The trailing space keeps other members whose names merely begin with "Value" out of the count.
  // The two expected hits are the write and the read; moving the block cell by cell would give
  // many more.
  for (size_t at = calls.find(L"Range.Value "); at != std::wstring::npos; at = calls.find(L"Range.Value ", at + 1))
    ++values;
  EXPECT_EQ(values, 2u) << "one Value call a block";
  // For a single cell Excel's Value is a plain value and no array, so the result is empty even for
  // a valid area.
  EXPECT_TRUE(policy->ReadBlock(0, 0, 1, 1).empty()) << "a single cell is no block";

  // A short block empties the rest of the area.
  tblx::CellBlock shortBlock = tblx::MakeCellBlock(3, 1);
  // One row for an area of two, with only its first cell set. The old values must vanish both in
  // the unset cells of that row and in the whole second row.
  tblx::WriteCellText(shortBlock[0][0], L"x");
  ASSERT_TRUE(policy->WriteBlock(1, 1, 3, 2, shortBlock));
  read = policy->ReadBlock(1, 1, 3, 2);
  EXPECT_STREQ(read[0][0].bstrVal, L"x");
  EXPECT_EQ(read[0][1].vt, VT_EMPTY);
  EXPECT_EQ(read[1][0].vt, VT_EMPTY);
  EXPECT_EQ(read[1][2].vt, VT_EMPTY);

  // Too wide or too high: code 1, nothing written.
  for (auto [cx, cy] : {std::pair{4, 1}, std::pair{3, 3}}) {
    // The area is 3 by 2: the first pair is one column too wide, the second one row too high.
    // Reading "x" afterwards shows that the size is checked before any cell is written.
    tblx::CellBlock wide = tblx::MakeCellBlock(cx, cy);
    tblx::WriteCellText(wide[0][0], L"never");
    try {
      policy->WriteBlock(1, 1, 3, 2, wide);
      ADD_FAILURE() << "a block larger than its area was written";
    } catch (const tblx::export_error& e) {
      EXPECT_EQ(e.code, 1);
    }
    read = policy->ReadBlock(1, 1, 3, 2);
    EXPECT_STREQ(read[0][0].bstrVal, L"x");
  }
}

TEST_F(ExcelPolicy, NumberFormatsAndTheirContentTypes) {
  // An empty format asks for the standard one of the content type; a given format is stored as it
  // stands, whatever the type. The last field is the type derived from the stored format, which
  // may differ from the one passed in: an integer gets "General" and reads back as none.
  struct Case {
    int type;
    const wchar_t* format;
    const wchar_t* stored;
    int read;
  } cases[] = {
      {tblx::kContentText, L"", L"@", tblx::kContentText},
      {tblx::kContentDate, L"", L"dd/mm/yy", tblx::kContentDate},
      {tblx::kContentTime, L"", L"h:mm:ss", tblx::kContentTime},
      {tblx::kContentTimestamp, L"", L"dd/mm/yy h:mm", tblx::kContentTimestamp},
      {tblx::kContentInt, L"", L"General", tblx::kContentNone},
      {tblx::kContentBool, L"", L"General", tblx::kContentNone},
      {tblx::kContentFormula, L"0.00", L"0.00", tblx::kContentDouble},
      {tblx::kContentDouble, L"0%", L"0%", tblx::kContentDouble},
      {tblx::kContentDouble, L"0.00E+00", L"0.00E+00", tblx::kContentDouble},
      {tblx::kContentDouble, L"[$€-407] #,##0.00", L"[$€-407] #,##0.00", tblx::kContentDouble},
      {tblx::kContentDouble, L"#,##0", L"#,##0", tblx::kContentNone},
      {tblx::kContentDate, L"d-mmm-yy", L"d-mmm-yy", tblx::kContentDate},
      {tblx::kContentTime, L"h:mm AM/PM", L"h:mm AM/PM", tblx::kContentTime},
      {tblx::kContentTimestamp, L"m/d/yy h:mm", L"m/d/yy h:mm", tblx::kContentTimestamp},
  };
  // The probe names no sheet: it must find the current one active.
  ASSERT_TRUE(policy->InsertSheet(L"Other", 0));
  // InsertSheet has made "Other" Excel's active sheet, so SetCurSheet must activate Sheet1 in
  // Excel as well. Otherwise the probe would look at the unformatted cells of "Other".
  ASSERT_TRUE(policy->SetCurSheet(L"Sheet1"));
  int row = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(policy->SetCurCell(2, row++));
    ASSERT_TRUE(policy->SetCellFormat(c.type, c.format, false));
    int type = -1;
    std::wstring format;
    ASSERT_TRUE(policy->GetCellFormat(&type, &format, false));
    EXPECT_EQ(format, c.stored);
    EXPECT_EQ(type, c.read) << tblx::AnsiFromWide(c.stored);
    ASSERT_TRUE(policy->GetCellFormat(&type, &format, true));
    EXPECT_EQ(format, c.stored) << "the stand-in's local notation is the neutral one";
  }
  try {
    // The table shows the formula type accepted with an explicit "0.00"; only the request for a
    // standard format has no answer and throws.
    policy->SetCellFormat(tblx::kContentFormula, L"", false);
    ADD_FAILURE() << "a standard format for formulas";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no standard format for formula content type");
  }
  // The range covers A21:B22. The check reads B22, its far corner, which a format set on the first
  // cell alone would miss.
  ASSERT_TRUE(policy->SetRangeFormat(0, 20, 2, 2, tblx::kContentDate, L"", true));
  ASSERT_TRUE(policy->SetCurCell(1, 21));
  int type = -1;
  std::wstring format;
  ASSERT_TRUE(policy->GetCellFormat(&type, &format, false));
  EXPECT_EQ(format, L"dd/mm/yy");
}

// Runs without Excel or COM, since both functions work from their arguments alone. The answer
// decides first; the format settles the cases it leaves open. "D4" with "m/d/yy h:mm" gives 6
// because hours appear in the format, in either letter case. "D10" must be taken whole and not as
// "D1" with a rest.
TEST(ExcelPolicyProbe, FormatAnswersAndValueTypesGiveContentTypes) {
  struct Probe {
    const wchar_t* answer;
    const wchar_t* format;
    int type;
  } probes[] = {{L"F2", L"0.00", 2},        {L"P0", L"0%", 2},          {L"C2", L"x", 2},   {L"S2", L"x", 2},
                {L"D6", L"", 5},            {L"D7", L"", 5},            {L"D8", L"", 5},    {L"D9", L"h:mm", 5},
                {L"D1", L"d-mmm-yy", 4},    {L"D4", L"m/d/yy h:mm", 6}, {L"D4", L"H:mm", 6}, {L"D5", L"AM/PM", 6},
                {L"G", L"General", 0},      {L",0", L"#,##0", 0},       {L"", L"0.00", 0},  {L"D10", L"", 4}};
  for (const Probe& p : probes)
    EXPECT_EQ(tblx::ExcelProbeContentType(p.answer, p.format), p.type) << tblx::AnsiFromWide(p.answer);

  // Fills the member that belongs to the variant type; VT_EMPTY carries no value. The number is
  // ignored for VT_ERROR.
  auto value = [](VARTYPE vt, double number) {
    tblx::Variant v;
    v.vt = vt;
    if (vt == VT_R8) v.dblVal = number;
    if (vt == VT_DATE) v.date = number;
    if (vt == VT_I2) v.iVal = static_cast<short>(number);
    if (vt == VT_ERROR) v.scode = static_cast<SCODE>(0x800A07D7);
    return v;
  };
  // All values are tried under "h:mm", so the differences come from the variant type and the
  // number. As a double, 0.5 is a time (5), while 1.5 and -0.5 lie outside one day and stay
  // numbers (2). As a VT_DATE, 45356 is a date (4) and the added .25 makes it a timestamp (6).
  // Errors and empty cells give 0.
  struct Value {
    VARTYPE vt;
    double number;
    int type;
  } values[] = {{VT_I2, 3, 3},          {VT_R8, 0.5, 5},        {VT_R8, 1.5, 2},    {VT_R8, -0.5, 2},
                {VT_DATE, 45356, 4},    {VT_DATE, 45356.25, 6}, {VT_DATE, 0.25, 6}, {VT_DATE, -1.5, 4},
                {VT_ERROR, 0, 0},       {VT_EMPTY, 0, 0}};
  for (const Value& v : values)
    EXPECT_EQ(tblx::ExcelContentType(value(v.vt, v.number), L"h:mm"), v.type) << v.vt << " " << v.number;
}

// Calls whose effect the stored files do not carry, as the stand-in saw them.
TEST_F(ExcelPolicy, AreaAndPageCallsAsExcelGetsThem) {
  Journal journal;
  journal.Start();
  // The size 11.9 must reach Excel as the whole number 11: it is cut, not rounded.
  ASSERT_TRUE(policy->SetFont(0, 0, 2, 2, {L"Arial", 11.9, 1, 0, 1, 0, 204}));
  tblx::ss_borders borders{};
  // Only the two inside lines are set; the outer ones keep style 0 from the initializer and must
  // cause no call. The colour 0x00FF00 appears in the journal as 65280.
  borders.insideHorizontal = {2, 2, 0x00FF00};
  borders.insideVertical = {9, 3, 0};
  ASSERT_TRUE(policy->SetBorders(0, 0, 3, 3, borders));
  // One page wide, any number tall: the 0 is passed as false. Zoom has to be false too, because
  // Excel ignores the page counts while a zoom is set. SetPageScale below puts a zoom back, 75.9
  // cut to 75.
  ASSERT_TRUE(policy->SetFitToPages({1, 0}));
  // The fields are first column, first row, number of columns, number of rows. Column 1 with two
  // columns becomes "$B:$C"; the next call's row 0 with two rows becomes "$1:$2". A -1 leaves that
  // direction out.
  ASSERT_TRUE(policy->SetPrintTitles({1, -1, 2, 0}));
  ASSERT_TRUE(policy->SetPrintTitles({-1, 0, 0, 2}));
  ASSERT_TRUE(policy->SetMargins({2.54, 2.54, 2.54, 2.54}));
  ASSERT_TRUE(policy->SetPageScale(75.9));
  // Excel is given the cell at which to split, counted from 1 and row first: no columns and one
  // row give the cell 2, 1. Negative counts are taken as 0, hence 1, 1 for the second call.
  ASSERT_TRUE(policy->FreezePanes(0, 1));
  ASSERT_TRUE(policy->FreezePanes(-3, -3));
  // -1 fits the column to its content and 0 hides it. A positive extent is in centimetres: 20 cm
  // would be about 567 points, so the row gets 409, the most Excel allows.
  ASSERT_TRUE(policy->SetColumnWidth(1, -1));
  ASSERT_TRUE(policy->SetColumnWidth(2, 0));
  ASSERT_TRUE(policy->SetRowHeight(3, 20));
  const std::wstring calls = journal.Take();
  for (const wchar_t* line :
       {L"Font.Size put I4:11", L"Font.Bold put BOOL:true", L"Font.Underline put BOOL:true", L"Borders.Item get I4:12",
        L"Border.LineStyle put I4:-4115", L"Border.Weight put I4:-4138", L"Border.Color put I4:65280",
        L"Borders.Item get I4:11", L"Border.LineStyle put I4:-4142", L"Border.Weight put I4:4",
        L"PageSetup.FitToPagesWide put I4:1", L"PageSetup.FitToPagesTall put BOOL:false",
        L"PageSetup.Zoom put BOOL:false", L"PageSetup.PrintTitleColumns put BSTR:$B:$C",
        L"PageSetup.PrintTitleRows put BSTR:$1:$2", L"Application.CentimetersToPoints call R8:2.54",
        L"PageSetup.LeftMargin put R8:72", L"PageSetup.BottomMargin put R8:72", L"PageSetup.Zoom put I4:75",
        L"Range.Item get I4:2 I4:1", L"Range.Item get I4:1 I4:1", L"Window.FreezePanes put BOOL:true",
        L"Range.AutoFit call", L"Range.Hidden put I2:-1", L"Range.RowHeight put R8:409"})
    EXPECT_TRUE(Has(calls, line)) << tblx::AnsiFromWide(line);
  // A direction left out must not turn into a reversed range such as "$1:$0".
  EXPECT_EQ(calls.find(L"PrintTitleRows put BSTR:$1:$0"), std::wstring::npos);
  EXPECT_EQ(calls.find(L"Borders.Item get I4:7"), std::wstring::npos) << "lines of style 0 stay";
  EXPECT_THROW(policy->SetPrintTitles({INT32_MAX, -1, 2, 0}), std::runtime_error) << "a column past any letters";
}

TEST(ExcelPolicyAlone, WithoutADocument) {
  CoInitialize(nullptr);
  LV_REQUIRE_SERVER(ExcelRegistered(), "Excel stand-in");
  {
    // The inner scope destroys the policy before the check for a running Excel and before
    // CoUninitialize. Without a document, the queries and edits tried here answer -1, false, 0 or
    // empty, while saving and page setup throw.
    MsExcelSpreadSheetPolicy policy;
    EXPECT_STREQ(policy.GetAppName(), L"EXCEL");
    EXPECT_EQ(policy.GetSheetCount(), -1);
    EXPECT_EQ(policy.GetSheetIndex(L"Sheet1"), -1);
    int x = 0, y = 0;
    EXPECT_FALSE(policy.GetUsedSize(&x, &y));
    EXPECT_FALSE(policy.SetCurCell(0, 0));
    EXPECT_FALSE(policy.GetCurCell(&x, &y));
    EXPECT_EQ(policy.GetContentType(), 0);
    EXPECT_FALSE(policy.FreezePanes(1, 1));
    EXPECT_FALSE(policy.InsertSheet(L"x", 0));
    EXPECT_TRUE(policy.ReadBlock(0, 0, 2, 2).empty());
    EXPECT_FALSE(policy.MergeCells(0, 0, 2, 2));
    try {
      policy.SaveDoc(L"C:\\x.xls", L"");
      ADD_FAILURE();
    } catch (const tblx::export_error& e) {
      EXPECT_EQ(e.code, 8);
      EXPECT_STREQ(e.what(), "document not opened");
    }
    EXPECT_THROW(policy.SetPrintTitles({0, 0, 1, 1}), tblx::export_error);
    EXPECT_THROW(policy.SetPageScale(50), std::runtime_error);
  }
  EXPECT_FALSE(RunningExcel());
  CoUninitialize();
}

// Through the real exports on "EXCEL": the stored files read on the Linux
// side, the read-only forms and damaged workbooks.
class ExcelExports : public testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    LV_REQUIRE_SERVER(ExcelRegistered(), "Excel stand-in");
    LV_REQUIRE_SERVER(OfficeSuiteRegistered(), "office suite");
    SHEET_EXPORT(lvsheet_SetSpreadSheetPolicyFactory)(nullptr);
    w = SS(AllocW)();
    ASSERT_TRUE(w);
  }
  // The handle is null when SetUp stopped before AllocW. Deallocating it releases the back end, so
  // the check for a running Excel has to follow.
  void TearDown() override {
    if (w) SS(Dealloc)(w);
    EXPECT_FALSE(RunningExcel());
    CoUninitialize();
  }
  std::wstring Err() { return SS(GetLastErrorW)(w); }
  void At(int x, int y) { ASSERT_EQ(SS(SetCurCellByXY)(w, x, y), 0) << Err(); }
  // Copies the text out of the library's buffer. A null pointer turns into "(null)", so it can't
  // pass for an empty cell.
  std::wstring Text() {
    const void* value = SS(GetCurCellContentPtrW)(w, tblx::kContentText);
    return value ? static_cast<const wchar_t*>(value) : L"(null)";
  }
  // Gives type and format in one string, such as "2:0.00", so one comparison covers both.
  std::wstring Format() {
    int type = -1;
    const wchar_t* text = SS(GetCurCellFormatW)(w, &type, 0);
    return std::to_wstring(type) + L":" + (text ? text : L"(null)");
  }
  void* w = nullptr;
};

TEST_F(ExcelExports, StoredFilesReadBackOnLinux) {
  ASSERT_EQ(SS(CreateDocW)(w, L"EXCEL", nullptr, nullptr), 0) << Err();
  ASSERT_EQ(SS(RenameCurSheetW)(w, L"Layout"), 0) << Err();
  At(0, 0);
  ASSERT_EQ(SS(SetCurCellContentW)(w, tblx::kContentText, L"Заголовок", 0), 0) << Err();
  At(1, 2);
  double amount = 12.5;
  ASSERT_EQ(SS(SetCurCellContentW)(w, tblx::kContentDouble, &amount, 0), 0) << Err();
  ASSERT_EQ(SS(SetCurCellFormatW)(w, tblx::kContentDouble, L"0.00", 0), 0) << Err();
  At(3, 0);
  ASSERT_EQ(SS(SetCurCellContentW)(w, tblx::kContentFormula, L"=B3*2", 0), 0) << Err();
  ASSERT_EQ(SS(FreezeCurSheet)(w, 0, 1), 0) << Err();
  // The extents follow the same rules as in the policy: 0 hides column C, 2.54 cm goes to D, -1
  // fits A to its content, and row 4 asks for more than Excel allows.
  ASSERT_EQ(SS(SetEntryExtent)(w, tblx::kEntryColumn, 2, 0), 0) << Err();
  ASSERT_EQ(SS(SetEntryExtent)(w, tblx::kEntryColumn, 3, 2.54), 0) << Err();
  ASSERT_EQ(SS(SetEntryExtent)(w, tblx::kEntryColumn, 0, -1), 0) << Err();
  ASSERT_EQ(SS(SetEntryExtent)(w, tblx::kEntryRow, 3, 20), 0) << Err();
  tblx::ss_margins margins{2.54, 2.54, 2.54, 2.54};
  ASSERT_EQ(SS(DoPageOperation)(w, 3, &margins), 0) << Err();

  const std::wstring ods = calctest::TempPath(L"excel_policy.ods");
  // The option text must not disturb the save; the file name's extension picks the format.
  ASSERT_EQ(SS(SaveDocW)(w, ods.c_str(), L"ignored"), 0) << Err();
  Facts facts = calctest::ReadStoredFile(ods);
  const std::pair<const char*, const char*> expected[] = {
      {"sheets", "Layout"},       {"cell.A1.text", "Заголовок"}, {"cell.B3.value", "12.5"},
      {"cell.B3.format", "0.00"}, {"cell.D1.value", "25"},       {"col.C.hidden", "1"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(Fact(facts, key), value) << key;
  // The "0" in front lets std::stoi turn an empty fact into 0, which fails the check instead of
  // throwing. Lengths are in hundredths of a millimetre: 2.54 cm is 2540, and 409 points are 409 *
  // 2540 / 72, about 14429.
  EXPECT_NEAR(std::stoi("0" + Fact(facts, "col.D.width")), 2540, 30) << "2.54 cm asked for as 72 points";
  EXPECT_NEAR(std::stoi("0" + Fact(facts, "row.4.height")), 14429, 5) << "409 points at most";
  EXPECT_NEAR(std::stoi("0" + Fact(facts, "page.margin-left")), 2540, 2);
  EXPECT_NEAR(std::stoi("0" + Fact(facts, "page.margin-bottom")), 2540, 2);

  // A null value means that the fact is searched for the heading and not compared. The upper-case
  // "PDF" shows that the extension's letter case doesn't matter.
  struct Stored {
    const wchar_t* name;
    const char* fact;
    const char* value;
  } stored[] = {{L"excel_policy.xls", "xls.compound", "1"},
                {L"excel_policy.xlsx", "zip.workbook", "1"},
                {L"excel_policy.PDF", "pdf.text", nullptr}};
  for (const Stored& s : stored) {
    const std::wstring path = calctest::TempPath(s.name);
    ASSERT_EQ(SS(SaveDocW)(w, path.c_str(), nullptr), 0) << Err();
    facts = calctest::ReadStoredFile(path);
    if (s.value) EXPECT_EQ(Fact(facts, s.fact), s.value) << tblx::AnsiFromWide(s.name);
    else EXPECT_NE(Fact(facts, s.fact).find("Заголовок"), std::string::npos) << Fact(facts, s.fact);
    // Only the PDF goes now; the two workbooks are reopened below.
    if (!s.value) DeleteFileW(path.c_str());
  }
  EXPECT_NE(Fact(calctest::ReadStoredFile(calctest::TempPath(L"excel_policy.xlsx")), "xlsx.strings").find("Заголовок"),
            std::string::npos);

  // Reopened: the first sheet current, the probe on the stored format, and
  // asking for the used size leaves an unchanged workbook unchanged.
  Journal journal;
  // Options are split at semicolons, stripped of blanks and tabs, and compared without letter
  // case, so " a;\tREADONLY " counts. "readonly=1" and "read only" are other words and leave
  // Excel's argument out altogether, which the journal shows as "missing", not as false.
  struct Reopen {
    const wchar_t* options;
    const wchar_t* readOnly;
  } reopens[] = {{L"ReadOnly", L"BOOL:true"}, {L" a;\tREADONLY ", L"BOOL:true"}, {L"readonly=1", L"missing"},
                 {L"read only", L"missing"},  {nullptr, L"missing"}};
  for (const wchar_t* name : {L"excel_policy.xlsx", L"excel_policy.xls"}) {
    for (const Reopen& r : reopens) {
      const std::wstring path = calctest::TempPath(name);
      journal.Start();
      // The handle is not closed between rounds: opening again must replace the workbook it
      // already holds.
      ASSERT_EQ(SS(OpenDocW)(w, L"EXCEL", path.c_str(), r.options), 0) << Err();
      int cx = 0, cy = 0;
      EXPECT_EQ(SS(GetCurSheetSize)(w, &cx, &cy), 0);
      // Taken before the cells are read, so the journal holds just the opening and the size query.
      const std::wstring calls = journal.Take();
      EXPECT_EQ(cx * 100 + cy, 4 * 100 + 3) << "A1, B3 and D1";
      EXPECT_TRUE(Has(calls, L"Workbooks.Open call BSTR:" + path + L" missing " + r.readOnly +
                                 L" missing missing missing missing missing missing missing missing missing missing"))
          << tblx::AnsiFromWide(calls.substr(0, 400));
      EXPECT_TRUE(Has(calls, L"Workbook.Saved put BOOL:true")) << "the opened workbook stays unchanged";
      At(0, 0);
      EXPECT_EQ(Text(), L"Заголовок");
      At(1, 2);
      EXPECT_EQ(Format(), L"2:0.00");
    }
    // Closes the last workbook first, since an open file could not be deleted.
    SS(CloseDoc)(w);
    DeleteFileW(calctest::TempPath(name).c_str());
  }
  DeleteFileW(ods.c_str());
}

TEST_F(ExcelExports, DamagedWorkbooksAreRefusedUnchanged) {
  ASSERT_EQ(SS(CreateDocW)(w, L"EXCEL", nullptr, nullptr), 0) << Err();
  At(0, 0);
  ASSERT_EQ(SS(SetCurCellContentW)(w, tblx::kContentText, L"seed", 0), 0);
  const std::wstring seedPath = calctest::TempPath(L"excel_policy_seed.xlsx");
  ASSERT_EQ(SS(SaveDocW)(w, seedPath.c_str(), nullptr), 0) << Err();
  SS(CloseDoc)(w);
  const std::string seed = calctest::FileBytes(seedPath);
  // Makes sure that the halved copy differs in earnest and that the 64 bytes inverted from one
  // third on lie inside the file.
  ASSERT_GT(seed.size(), 1000u);
  std::string flipped = seed;
  for (size_t i = seed.size() / 3; i < seed.size() / 3 + 64; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  // In order: a file cut in half, one with 64 inverted bytes in the middle, one with a zip
  // signature and plain text after it, and one of 4096 zero bytes, whose length must be given
  // because a literal would end at the first.
  const std::string mutations[] = {seed.substr(0, seed.size() / 2), flipped, std::string("PK\3\4 not a zip"),
                                   std::string(4096, '\0')};
  const std::wstring target = calctest::TempPath(L"excel_policy_damaged.xlsx");
  int index = 0;
  for (const std::string& bytes : mutations) {
    calctest::WriteBytes(target, bytes);
    const int result = SS(OpenDocW)(w, L"EXCEL", target.c_str(), nullptr);
    // Both outcomes are accepted: a repaired workbook must have at least one sheet, a refused one
    // must give code 1 and an error text. In either case the file on disk must keep its bytes,
    // compared after CloseDoc so that a write on closing would show as well.
    if (result == 0) {
      EXPECT_GE(SS(GetSheetCount)(w), 1) << index;  // repaired by the suite
    } else {
      EXPECT_EQ(result, 1) << index;
      EXPECT_NE(Err(), L"") << index;
    }
    SS(CloseDoc)(w);
    EXPECT_EQ(calctest::FileBytes(target), bytes) << "mutation " << index;
    ++index;
  }
  DeleteFileW(seedPath.c_str());
  DeleteFileW(target.c_str());
}

// Two handles share one Excel: the user's keeps running with its settings
// back once the last handle goes, in either order; one the library started
// is quit by the last.
TEST(ExcelShared, TwoHandlesGiveBackOrQuitOnlyWhenTheLastGoes) {
  CoInitialize(nullptr);
  LV_REQUIRE_SERVER(ExcelRegistered(), "Excel stand-in");
  SHEET_EXPORT(lvsheet_SetSpreadSheetPolicyFactory)(nullptr);
  ASSERT_FALSE(RunningExcel());
  // Packs two Boolean settings of Excel into one number: 11 is both on, 0 both off, and 10 or 1
  // tells which one differs.
  auto flags = [](const tblx::DispatchRef& app) {
    return (tblx::ExcelGetAs(app.get(), 343, VT_BOOL).boolVal ? 10 : 0) +
           (tblx::ExcelGetAs(app.get(), 382, VT_BOOL).boolVal ? 1 : 0);
  };
  {
    IDispatch* made = nullptr;
    ASSERT_EQ(CoCreateInstance(kExcelClsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&made)), S_OK);
    // This reference stands for the user's own Excel and is held throughout both rounds. The scope
    // around it releases it before the check that no Excel is left.
    tblx::DispatchRef user = tblx::DispatchRef::Adopt(made);
    // Each round must leave both settings on again, or the next would start from a changed Excel.
    // The second round swaps the order, so neither the first nor the later handle may be the one
    // that alone remembers the settings.
    for (bool firstGoesFirst : {true, false}) {
      void* first = SS(AllocW)();
      void* second = SS(AllocW)();
      ASSERT_EQ(SS(CreateDocW)(first, L"EXCEL", nullptr, nullptr), 0);
      ASSERT_EQ(SS(CreateDocW)(second, L"EXCEL", nullptr, nullptr), 0);
      EXPECT_EQ(flags(user), 0) << "both switched off while in use";
      SS(Dealloc)(firstGoesFirst ? first : second);
      EXPECT_EQ(flags(user), 0) << "not given back while a handle holds Excel";
      SS(Dealloc)(firstGoesFirst ? second : first);
      EXPECT_EQ(flags(user), 11) << "given back by the last";
      EXPECT_TRUE(RunningExcel()) << "the user's Excel keeps running";
    }
    // The library leaves this Excel running, so the test has to end it itself before the second
    // half.
    tblx::ExcelCall(user.get(), 302, DISPATCH_METHOD);
  }
  ASSERT_FALSE(RunningExcel());
  // Now no Excel runs beforehand: the first CreateDocW starts one and the second handle shares it.
  // Releasing one handle must leave it alive for the other, whichever of them started it.
  for (bool firstGoesFirst : {true, false}) {
    void* first = SS(AllocW)();
    void* second = SS(AllocW)();
    ASSERT_EQ(SS(CreateDocW)(first, L"EXCEL", nullptr, nullptr), 0);
    ASSERT_EQ(SS(CreateDocW)(second, L"EXCEL", nullptr, nullptr), 0);
    SS(Dealloc)(firstGoesFirst ? first : second);
    EXPECT_TRUE(RunningExcel()) << "still in use";
    SS(Dealloc)(firstGoesFirst ? second : first);
    EXPECT_FALSE(RunningExcel()) << "quit by the last";
  }
  CoUninitialize();
}

}  // namespace
