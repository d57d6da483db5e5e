// Area and page operations through the spreadsheet exports: record checks
// with their texts, and the records reaching the back end at the current
// cell.
#include <limits>
#include <vector>

#include "ss_fixture.h"

using namespace tblx;

// The arguments after the handle are width, height, operation and record. The operations are 1
// merge, 2 alignment, 3 colors, 4 font and 5 borders, and merging takes no record.
TEST_F(SpreadsheetTest, AreaOperationsCheckTheirRecordsAndActAtTheCurrentCell) {
  EXPECT_EQ(SS(DoAreaOperationA)(a, 0, 5, 1, nullptr), 8);  // the size comes before the document
  EXPECT_EQ(ErrA(), "invalid area size");
  EXPECT_EQ(SS(DoAreaOperationA)(a, 2, 1, 1, nullptr), 8);
  EXPECT_EQ(ErrA(), "Document not opened.");

  MemorySheet& sheet = OpenA(1, 2);
  // The log gives the cell first and then the size: a block 2 wide and 1 high at column 1, row 2.
  EXPECT_EQ(SS(DoAreaOperationA)(a, 2, 1, 1, nullptr), 0);
  EXPECT_EQ(sheet.log.back(), "MergeCells 1 2 2 1");
  // Merging needs more than one cell. A 1x1 area passes the general size check and is refused only
  // by this operation.
  EXPECT_EQ(SS(DoAreaOperationA)(a, 1, 1, 1, nullptr), 8);
  EXPECT_EQ(ErrA(), "invalid union size");

  // One non-zero field is enough for an alignment to count; the first two may stay 0.
  ss_alignment wrapOnly{0, 0, 1};
  EXPECT_EQ(SS(DoAreaOperationA)(a, 3, 2, 2, &wrapOnly), 0);
  EXPECT_EQ(sheet.log.back(), "SetAlignment 1 2 3 2 0 0 1");
  // Only the text color is selected. The flag is logged as 2 and the color 0x0000FF as 255.
  ss_colors textColor{kColorText, 0, 0x0000FF};
  EXPECT_EQ(SS(DoAreaOperationA)(a, 1, 1, 3, &textColor), 0);
  EXPECT_EQ(sheet.log.back(), "SetColors 1 2 1 1 2 0 255");
  ss_borders bottom{};
  bottom.bottom = {1, 2, 0};
  EXPECT_EQ(SS(DoAreaOperationA)(a, 2, 2, 5, &bottom), 0);
  EXPECT_EQ(sheet.log.back(), "SetBorders 1 2 2 2 0 0 0 1 0 0");

  // The 8-bit font record reaches the back end with a UTF-16 face name.
  std::string face = Ansi(L"Тахома");
  ss_fontA font{face.c_str(), 10.5, 1, 0, 1, 0, 204};
  EXPECT_EQ(SS(DoAreaOperationA)(a, 1, 1, 4, &font), 0);
  EXPECT_EQ(sheet.log.back(), "SetFont 1 2 1 1 " + face + " 10.5 1 0 1 0 204");
  // A font without a face name is accepted and arrives with an empty one, which shows as the two
  // spaces in the log line.
  ss_fontA unnamed{nullptr, 8, 0, 0, 0, 0, 0};
  EXPECT_EQ(SS(DoAreaOperationA)(a, 1, 1, 4, &unnamed), 0);
  EXPECT_EQ(sheet.log.back(), "SetFont 1 2 1 1  8 0 0 0 0 0");

  struct Refusal {
    unsigned operation;
    const void* record;
    const char* text;
  };
  ss_alignment noAlignment{0, 0, 0};
  // The colors are filled in but no flag selects one of them, so there is nothing to set.
  ss_colors noColor{0, 1, 2};
  // The first field of a border decides whether it is there. The left one has 0 in it, and its
  // other two values do not make the record valid.
  ss_borders noBorder{};
  noBorder.left = {0, 3, 0xFF};
  const Refusal refusals[] = {
      {2, nullptr, "invalid alignment"}, {2, &noAlignment, "invalid alignment"},
      {3, nullptr, "invalid color"},     {3, &noColor, "invalid color"},
      {4, nullptr, "invalid font"},      {5, nullptr, "invalid borders"},
      {5, &noBorder, "invalid borders"}, {0, &wrapOnly, "invalid area operation"},
      {6, &wrapOnly, "invalid area operation"},
  };
  // Taken before the refusals and compared after them: a refused record must not reach the back
  // end at all.
  size_t calls = sheet.log.size();
  // A 2x2 area passes the size check, so each text comes from the operation or its record.
  for (const Refusal& r : refusals) {
    EXPECT_EQ(SS(DoAreaOperationA)(a, 2, 2, r.operation, r.record), 8) << r.text;
    EXPECT_EQ(ErrA(), r.text);
  }
  EXPECT_EQ(sheet.log.size(), calls);

  // The back end's false, and no current cell, give 8 without a text.
  sheet.refuseSheetOps = true;
  EXPECT_EQ(SS(DoAreaOperationA)(a, 2, 1, 1, nullptr), 8);
  EXPECT_EQ(ErrA(), "");
  sheet.refuseSheetOps = false;
  // The argument is valid and the back end willing, but there is no cell at which to act.
  sheet.hasCell = false;
  EXPECT_EQ(SS(DoAreaOperationA)(a, 2, 1, 1, nullptr), 8);
  EXPECT_EQ(ErrA(), "");
}

// The array opens at 0,0, and moving to 2,2 stays within its 3x3 cells. The area operation still
// starts at 0,0, because it takes the cell of the application and not the position in the array.
TEST_F(SpreadsheetTest, AreaOperationsUseTheApplicationCellWhileAnArrayIsOpen) {
  MemorySheet& sheet = OpenW(0, 0);
  EXPECT_EQ(SS(OpenCellArray)(w, 3, 3, 2), 0);
  EXPECT_EQ(SS(SetCurCellByXY)(w, 2, 2), 0);  // inside: the application is not told
  ss_font font{L"Arial", 12, 0, 1, 0, 1, 0};
  EXPECT_EQ(SS(DoAreaOperationW)(w, 2, 2, 4, &font), 0);
  EXPECT_EQ(sheet.log.back(), "SetFont 0 0 2 2 Arial 12 0 1 0 1 0");
  font.face = nullptr;  // reaches the back end as the empty name
  EXPECT_EQ(SS(DoAreaOperationW)(w, 1, 2, 4, &font), 0);
  EXPECT_EQ(sheet.log.back(), "SetFont 0 0 1 2  12 0 1 0 1 0");
  EXPECT_EQ(SS(DoAreaOperationA)(w, 2, 2, 1, nullptr), 11);
  EXPECT_EQ(ErrW(), L"invalid spreadsheet handle: A -> W mismatch");
}

TEST_F(SpreadsheetTest, PageOperationsCheckTheirArgumentsFirst) {
  double half = 50;
  // A valid scale, so the missing document is what the call reports. The zero below fails earlier.
  EXPECT_EQ(SS(DoPageOperation)(a, 1, &half), 8);
  EXPECT_EQ(ErrA(), "Document not opened.");
  double zero = 0;
  EXPECT_EQ(SS(DoPageOperation)(a, 1, &zero), 8);  // validation before the document
  EXPECT_EQ(ErrA(), "invalid page scale");

  MemorySheet& sheet = OpenA();
  uint8_t landscape = 1;
  ss_margins margins{1.5, 2, 1.5, 2.5};
  // One of the two counts may be 0, but not both, as the refusals below show.
  ss_fit_to_pages oneWide{1, 0};
  // A start of -1 leaves out the columns, while the rows start at 0 and count 2. A record is
  // refused when neither direction has a start or when both counts are 0.
  ss_print_titles rowsOnly{-1, 0, 0, 2};
  // The back end's answers are not used: the memory sheet says false to all.
  EXPECT_EQ(SS(DoPageOperation)(a, 1, &half), 0);
  EXPECT_EQ(SS(DoPageOperation)(a, 2, &landscape), 0);
  EXPECT_EQ(SS(DoPageOperation)(a, 3, &margins), 0);
  EXPECT_EQ(SS(DoPageOperation)(a, 4, &oneWide), 0);
  EXPECT_EQ(SS(DoPageOperation)(a, 5, &rowsOnly), 0);
  // The whole log is compared, so an additional call or another order would fail too.
  EXPECT_EQ(sheet.log, (std::vector<std::string>{"SetPageScale 50", "SetOrientation 1", "SetMargins 1.5 2 1.5 2.5",
                                                  "SetFitToPages 1 0", "SetPrintTitles -1 0 0 2"}));

  // Comparisons with NaN are false, so a plain test for "zero or less" would let it through. The
  // scale check has to catch it as well.
  double notANumber = std::numeric_limits<double>::quiet_NaN();
  double negative = -10;
  ss_fit_to_pages noFit{0, 0};
  ss_print_titles noPlace{-1, -1, 1, 1};
  ss_print_titles noCount{0, 0, 0, 0};
  struct Refusal {
    unsigned operation;
    const void* argument;
    const char* text;
  } refusals[] = {
      {1, nullptr, "invalid argument"},
      {1, &negative, "invalid page scale"},
      {1, &notANumber, "invalid page scale"},
      {4, &noFit, "invalid page scale fitting parameters"},
      {5, &noPlace, "invalid page titles"},
      {5, &noCount, "invalid page titles"},
      {0, &half, "invalid page operation"},
      {6, &half, "invalid page operation"},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(SS(DoPageOperation)(a, r.operation, r.argument), 8) << r.text;
    EXPECT_EQ(ErrA(), r.text);
  }
  // Still the five lines of the accepted calls: none of the refused ones got as far as the back
  // end.
  EXPECT_EQ(sheet.log.size(), 5u);

  // The page export takes handles of both forms.
  MemorySheet& calc = OpenW();
  EXPECT_EQ(SS(DoPageOperation)(w, 2, &landscape), 0);
  EXPECT_EQ(calc.log.back(), "SetOrientation 1");
}
