// Cell arrays through the spreadsheet exports: their states, the read array
// answering from the block read at opening, the write array holding values
// and formats until its flush, the format grouping and the flush errors.
#include <cstring>
#include <vector>

#include "ss_fixture.h"

using tblx::ss_date;
using tblx::ss_time;
using tblx::ss_timestamp;

namespace {

VARIANT Text(const wchar_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}

VARIANT Number(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}

void PutValue(MemorySheet& sheet, int x, int y, VARIANT value) {
  sheet.Put(x, y, value);
  VariantClear(&value);
}

std::vector<std::string> RangeFormatCalls(const MemorySheet& sheet) {
  std::vector<std::string> calls;
  for (const std::string& entry : sheet.log)
    if (entry.rfind("SetRangeFormat", 0) == 0) calls.push_back(entry);
  return calls;
}

// Sets the format of the cell at x, y through the exports.
void Format(void* a, int x, int y, int type, const char* format) {
  EXPECT_EQ(SS(SetCurCellByXY)(a, x, y), 0);
  EXPECT_EQ(SS(SetCurCellFormatA)(a, type, format, 0), 0);
}

}  // namespace

TEST_F(SpreadsheetTest, CellArrayStatesAndTheirRefusals) {
  EXPECT_EQ(SS(OpenCellArray)(a, 1, 1, 1), 8);
  EXPECT_EQ(ErrA(), "single cell array not supported");
  EXPECT_EQ(SS(OpenCellArray)(a, 2, 0, 1), 8);
  EXPECT_EQ(ErrA(), "invalid array size");
  EXPECT_EQ(SS(OpenCellArray)(a, 2, 2, 1), 8);
  EXPECT_EQ(ErrA(), "Document not opened.");
  EXPECT_EQ(SS(CloseCellArray)(a, 1), 8);
  EXPECT_EQ(ErrA(), "Document not opened.");

  EXPECT_EQ(SS(CreateDocA)(a, "EXCEL", nullptr, nullptr), 0);
  EXPECT_EQ(SS(OpenCellArray)(a, 2, 2, 1), 8);
  EXPECT_EQ(ErrA(), "invalid current cell");
  MemorySheet& sheet = OpenA();
  EXPECT_EQ(SS(CloseCellArray)(a, 2), 8);
  EXPECT_EQ(ErrA(), "no active buffer to close");

  // Read array: the sheet may not change, other sheet operations may.
  EXPECT_EQ(SS(OpenCellArray)(a, 1, 2, 1), 0);
  EXPECT_EQ(SS(CloseCellArray)(a, 2), 8);
  EXPECT_EQ(ErrA(), "read buffer is active now, can't operate with write buffer");
  EXPECT_EQ(SS(SetCurSheetA)(a, Ansi(L"Лист1").c_str()), 8);
  EXPECT_EQ(ErrA(), "Current sheet changing is forbidden by data access policy.");
  EXPECT_EQ(SS(InsertSheetA)(a, "S2", 1), 0);
  EXPECT_EQ(SS(CloseCellArray)(a, 0), 0);
  EXPECT_EQ(SS(CloseCellArray)(a, 1), 8);
  EXPECT_EQ(ErrA(), "no active buffer to close");
  EXPECT_EQ(SS(SetCurSheetA)(a, "S2"), 0);

  // Write array: a close in another mode drops its pending cells.
  EXPECT_EQ(SS(SetCurCellByXY)(a, 0, 0), 0);
  int32_t one = 1;
  EXPECT_EQ(SS(OpenCellArray)(a, 2, 2, 2), 0);
  EXPECT_EQ(SS(SetCurCellContentA)(a, 3, &one, 0), 0);
  EXPECT_EQ(SS(CloseCellArray)(a, 1), 8);
  EXPECT_EQ(ErrA(), "write buffer is active now, can't operate with read buffer");
  EXPECT_EQ(SS(SetCurSheetA)(a, "S2"), 8);  // still open
  EXPECT_EQ(SS(CloseCellArray)(a, 0), 0);
  EXPECT_FALSE(sheet.Logged("WriteBlock 0 0 2 2"));

  // A new array abandons the open one before its mode is checked.
  EXPECT_EQ(SS(OpenCellArray)(a, 2, 2, 2), 0);
  EXPECT_EQ(SS(SetCurCellContentA)(a, 3, &one, 0), 0);
  EXPECT_EQ(SS(OpenCellArray)(a, 2, 2, 3), 8);
  EXPECT_EQ(ErrA(), "invalid array mode");
  EXPECT_EQ(SS(CloseCellArray)(a, 2), 8);
  EXPECT_EQ(ErrA(), "no active buffer to close");
  EXPECT_EQ(SS(OpenCellArray)(a, 2, 2, 2), 0);
  EXPECT_EQ(SS(SetCurCellContentA)(a, 3, &one, 0), 0);
  EXPECT_EQ(SS(OpenCellArray)(a, 3, 1, 2), 0);
  EXPECT_EQ(SS(CloseCellArray)(a, 2), 0);
  EXPECT_TRUE(sheet.Logged("WriteBlock 0 0 3 1"));
  EXPECT_FALSE(sheet.Logged("WriteBlock 0 0 2 2"));
  EXPECT_EQ(sheet.At(0, 0), nullptr);

  // Closing the document drops an open write array unsent.
  EXPECT_EQ(SS(OpenCellArray)(w, 2, 2, 2), 8);
  EXPECT_EQ(SS(OpenCellArray)(a, 2, 2, 2), 0);
  SS(CloseDoc)(a);
  EXPECT_EQ(MemorySheet::instances, 0);
}

TEST_F(SpreadsheetTest, ReadArrayAnswersFromTheBlockReadAtOpening) {
  MemorySheet& sheet = OpenA(1, 1);
  PutValue(sheet, 1, 1, Text(L"12.03.2024"));
  PutValue(sheet, 2, 1, Number(2.5));
  PutValue(sheet, 3, 1, Text(L"1 234"));
  PutValue(sheet, 1, 2, Number(3.5));
  PutValue(sheet, 3, 2, Text(L"abc"));
  EXPECT_EQ(SS(OpenCellArray)(a, 3, 2, 1), 0);
  EXPECT_EQ(sheet.log, std::vector<std::string>{"ReadBlock 1 1 3 2"});

  // A date picture is read without the platform's locale.
  ss_date march12{2024, 3, 12};
  EXPECT_EQ(std::memcmp(SS(GetCurCellContentPtrA)(a, 4), &march12, sizeof march12), 0);
  EXPECT_STREQ(static_cast<const char*>(SS(GetCurCellContentPtrA)(a, 1)), "12.03.2024");

  // Moves inside the block stay in memory.
  EXPECT_EQ(SS(SetCurCellByXY)(a, 2, 1), 0);
  int x = 0, y = 0;
  EXPECT_EQ(SS(GetCurCellXY)(a, &x, &y), 0);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 1);
  EXPECT_EQ(sheet.setCurCellCalls, 0);
  EXPECT_EQ(sheet.cellX, 1);
  // Halves are coerced to the even integer; a number reads as true.
  EXPECT_EQ(*static_cast<const int32_t*>(SS(GetCurCellContentPtrA)(a, 3)), 2);
  EXPECT_EQ(*static_cast<const int32_t*>(SS(GetCurCellContentPtrA)(a, 7)), 1);
  EXPECT_EQ(SS(SetCurCellByXY)(a, 1, 2), 0);
  EXPECT_EQ(*static_cast<const int32_t*>(SS(GetCurCellContentPtrA)(a, 3)), 4);
  // Lenient number texts.
  EXPECT_EQ(SS(SetCurCellByXY)(a, 3, 1), 0);
  EXPECT_EQ(*static_cast<const int32_t*>(SS(GetCurCellContentPtrA)(a, 3)), 1234);
  EXPECT_EQ(*static_cast<const double*>(SS(GetCurCellContentPtrA)(a, 2)), 1234.0);
  // A text that no reader takes: the platform's coercion error, code 1 at the boundary.
  EXPECT_EQ(SS(SetCurCellByXY)(a, 3, 2), 0);
  EXPECT_EQ(SS(GetCurCellContentPtrA)(a, 3), nullptr);
  EXPECT_NE(ErrA(), "");

  // An empty cell reads as the platform's coercion of VT_EMPTY.
  EXPECT_EQ(SS(SetCurCellByXY)(a, 2, 2), 0);
  EXPECT_STREQ(static_cast<const char*>(SS(GetCurCellContentPtrA)(a, 1)), "");
  EXPECT_EQ(*static_cast<const int32_t*>(SS(GetCurCellContentPtrA)(a, 3)), 0);
  EXPECT_EQ(*static_cast<const double*>(SS(GetCurCellContentPtrA)(a, 2)), 0.0);
  ss_date emptyDate{1899, 12, 30};
  ss_time emptyTime{0, 0, 0, 0};
  ss_timestamp emptyStamp{1899, 12, 30, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(SS(GetCurCellContentPtrA)(a, 4), &emptyDate, sizeof emptyDate), 0);
  EXPECT_EQ(std::memcmp(SS(GetCurCellContentPtrA)(a, 5), &emptyTime, sizeof emptyTime), 0);
  EXPECT_EQ(std::memcmp(SS(GetCurCellContentPtrA)(a, 6), &emptyStamp, sizeof emptyStamp), 0);
  EXPECT_EQ(*static_cast<const int32_t*>(SS(GetCurCellContentPtrA)(a, 7)), 0);
  EXPECT_EQ(sheet.setCurCellCalls, 0);

  // The content type describes the application's cell: one move, then none.
  EXPECT_EQ(SS(SetCurCellByXY)(a, 2, 1), 0);
  EXPECT_EQ(SS(GetCurCellContentType)(a), 2);
  EXPECT_EQ(SS(GetCurCellContentType)(a), 2);
  EXPECT_EQ(sheet.setCurCellCalls, 1);
  // A setter writes to the application at once; the block keeps the old value.
  int32_t ninetyNine = 99;
  EXPECT_EQ(SS(SetCurCellContentA)(a, 3, &ninetyNine, 0), 0);
  EXPECT_TRUE(sheet.Logged("Set 2 1"));
  EXPECT_EQ(*static_cast<const double*>(SS(GetCurCellContentPtrA)(a, 2)), 2.5);
  EXPECT_EQ(SS(GetCurCellContentType)(a), 3);

  // Outside the block every call goes to the application; a refused move
  // leaves the previous cell in force.
  EXPECT_EQ(SS(SetCurCellByXY)(a, 5, 5), 0);
  EXPECT_EQ(sheet.cellX, 5);
  EXPECT_EQ(*static_cast<const int32_t*>(SS(GetCurCellContentPtrA)(a, 3)), 0);
  sheet.refusedCells.insert({6, 6});
  EXPECT_EQ(SS(SetCurCellByXY)(a, 6, 6), 8);
  EXPECT_EQ(SS(GetCurCellXY)(a, &x, &y), 0);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 5);
  EXPECT_EQ(SS(CloseCellArray)(a, 1), 0);
  EXPECT_EQ(sheet.readBlockCalls, 1);
}

TEST_F(SpreadsheetTest, ReadArraySyncFailureAnswersFalseWithoutReachingTheApplication) {
  MemorySheet& sheet = OpenA(0, 0);
  EXPECT_EQ(SS(OpenCellArray)(a, 2, 2, 1), 0);
  EXPECT_EQ(SS(SetCurCellByXY)(a, 1, 1), 0);
  sheet.refusedCells.insert({1, 1});
  EXPECT_EQ(SS(GetCurCellContentType)(a), 0);
  EXPECT_EQ(SS(GetCurCellContentPtrA)(a, 8), nullptr);
  int32_t one = 1;
  EXPECT_EQ(SS(SetCurCellContentA)(a, 3, &one, 0), 8);
  EXPECT_EQ(ErrA(), "");
  EXPECT_FALSE(sheet.Logged("Set 1 1"));
  // The next forwarded operation tries the move again.
  sheet.refusedCells.clear();
  EXPECT_EQ(SS(SetCurCellContentA)(a, 3, &one, 0), 0);
  EXPECT_TRUE(sheet.Logged("Set 1 1"));
}

TEST_F(SpreadsheetTest, WriteArrayHoldsValuesUntilItIsClosedInWriteMode) {
  MemorySheet& sheet = OpenA(2, 5);
  EXPECT_EQ(SS(OpenCellArray)(a, 3, 4, 2), 0);
  int32_t one = 1;
  EXPECT_EQ(SS(SetCurCellContentA)(a, 3, &one, 0), 0);
  EXPECT_EQ(SS(SetCurCellByXY)(a, 3, 6), 0);
  EXPECT_EQ(SS(SetCurCellContentA)(a, 1, Ansi(L"Итого").c_str(), 0), 0);
  ss_date date{2024, 3, 12};
  for (int row = 5; row < 9; ++row) {
    EXPECT_EQ(SS(SetCurCellByXY)(a, 4, row), 0);
    EXPECT_EQ(SS(SetCurCellContentA)(a, 4, &date, 1), 0);  // standard date format
  }
  // A refused date leaves the cell as it was.
  ss_date bad{2024, 1, 32};
  EXPECT_EQ(SS(SetCurCellContentA)(a, 4, &bad, 0), 8);
  EXPECT_EQ(ErrA(), "");
  // Nothing has reached the application: reads and types describe its cells.
  EXPECT_EQ(sheet.At(2, 5), nullptr);
  EXPECT_EQ(SS(GetCurCellContentType)(a), 0);
  int type = 0;
  EXPECT_STREQ(SS(GetCurCellFormatA)(a, &type, 0), "General");
  // A formula and a value outside the block go to the application at once.
  EXPECT_EQ(SS(SetCurCellByXY)(a, 3, 5), 0);
  EXPECT_EQ(SS(SetCurCellContentA)(a, 8, "=C6", 0), 0);
  EXPECT_TRUE(sheet.Logged("SetFormula 3 5"));
  EXPECT_EQ(SS(SetCurCellByXY)(a, 9, 9), 0);
  EXPECT_EQ(SS(SetCurCellContentA)(a, 3, &one, 0), 0);
  EXPECT_TRUE(sheet.Logged("Set 9 9"));
  EXPECT_FALSE(sheet.Logged("WriteBlock 2 5 3 4"));

  sheet.log.clear();
  EXPECT_EQ(SS(CloseCellArray)(a, 2), 0);
  // One block write of every cell, then one format call for the date column.
  EXPECT_EQ(sheet.log, (std::vector<std::string>{"WriteBlock 2 5 3 4", "SetRangeFormat 4 5 1 4 4  0"}));
  const tblx::CellBlock& block = sheet.lastWrittenBlock;
  ASSERT_EQ(block.size(), 4u);
  ASSERT_EQ(block[0].size(), 3u);
  EXPECT_EQ(block[0][0].vt, VT_I4);
  EXPECT_EQ(block[0][1].vt, VT_EMPTY);  // the formula cell receives its buffered empty value
  EXPECT_EQ(block[1][1].vt, VT_BSTR);
  EXPECT_STREQ(block[1][1].bstrVal, L"Итого");
  EXPECT_EQ(block[3][2].vt, VT_DATE);
  EXPECT_EQ(block[3][0].vt, VT_EMPTY);
  // The current cell is the application's again.
  int x = 0, y = 0;
  EXPECT_EQ(SS(GetCurCellXY)(a, &x, &y), 0);
  EXPECT_EQ(x, 9);
  EXPECT_EQ(y, 9);
}

TEST_F(SpreadsheetTest, EmptyWriteArraySendsEmptyCellsAndNoFormat) {
  MemorySheet& sheet = OpenA(0, 0);
  EXPECT_EQ(SS(OpenCellArray)(a, 2, 3, 2), 0);
  EXPECT_EQ(SS(CloseCellArray)(a, 2), 0);
  EXPECT_EQ(sheet.log, std::vector<std::string>{"WriteBlock 0 0 2 3"});
  ASSERT_EQ(sheet.lastWrittenBlock.size(), 3u);
  for (const tblx::CellRow& row : sheet.lastWrittenBlock) {
    ASSERT_EQ(row.size(), 2u);
    for (const tblx::CellValue& cell : row) EXPECT_EQ(cell.vt, VT_EMPTY);
  }
}

TEST_F(SpreadsheetTest, GroupFormatRangesThreeByThreeExampleGivesFiveCalls) {
  MemorySheet& sheet = OpenA(1, 1);
  EXPECT_EQ(SS(OpenCellArray)(a, 3, 3, 2), 0);
  for (int y = 1; y < 4; ++y)
    for (int x = 1; x < 4; ++x) Format(a, x, y, 2, "0.00");
  Format(a, 2, 2, 1, "@");
  EXPECT_TRUE(RangeFormatCalls(sheet).empty());
  EXPECT_EQ(SS(CloseCellArray)(a, 2), 0);
  EXPECT_EQ(RangeFormatCalls(sheet), (std::vector<std::string>{
                                         "SetRangeFormat 1 1 3 1 2 0.00 0",
                                         "SetRangeFormat 1 2 1 2 2 0.00 0",
                                         "SetRangeFormat 2 2 1 1 1 @ 0",
                                         "SetRangeFormat 3 2 1 2 2 0.00 0",
                                         "SetRangeFormat 2 3 2 1 2 0.00 0",
                                     }));
}

TEST_F(SpreadsheetTest, FormatGroupingOfWholeBlocksColumnsAndUnsetCells) {
  MemorySheet& sheet = OpenA(0, 0);
  // All alike: one call; setting a format twice keeps the last one.
  EXPECT_EQ(SS(OpenCellArray)(a, 2, 2, 2), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) Format(a, x, y, 3, "0");
  Format(a, 1, 1, 2, "0.0");
  Format(a, 1, 1, 3, "0");
  EXPECT_EQ(SS(CloseCellArray)(a, 2), 0);
  EXPECT_EQ(RangeFormatCalls(sheet), std::vector<std::string>{"SetRangeFormat 0 0 2 2 3 0 0"});

  // Two columns of two formats: the row scan stops at column 1.
  sheet.log.clear();
  EXPECT_EQ(SS(SetCurCellByXY)(a, 0, 0), 0);
  EXPECT_EQ(SS(OpenCellArray)(a, 2, 2, 2), 0);
  Format(a, 0, 0, 1, "A");
  Format(a, 0, 1, 1, "A");
  Format(a, 1, 0, 1, "B");
  Format(a, 1, 1, 1, "B");
  EXPECT_EQ(SS(CloseCellArray)(a, 2), 0);
  EXPECT_EQ(RangeFormatCalls(sheet),
            (std::vector<std::string>{"SetRangeFormat 0 0 1 2 1 A 0", "SetRangeFormat 1 0 1 2 1 B 0"}));

  // Cells without a format produce no call; the local flag is part of the format.
  sheet.log.clear();
  EXPECT_EQ(SS(SetCurCellByXY)(a, 0, 0), 0);
  EXPECT_EQ(SS(OpenCellArray)(a, 3, 1, 2), 0);
  EXPECT_EQ(SS(SetCurCellByXY)(a, 1, 0), 0);
  EXPECT_EQ(SS(SetCurCellFormatA)(a, 2, "0.00", 1), 0);
  EXPECT_EQ(SS(SetCurCellByXY)(a, 2, 0), 0);
  EXPECT_EQ(SS(SetCurCellFormatA)(a, 2, "0.00", 0), 0);
  EXPECT_EQ(SS(CloseCellArray)(a, 2), 0);
  EXPECT_EQ(RangeFormatCalls(sheet),
            (std::vector<std::string>{"SetRangeFormat 1 0 1 1 2 0.00 1", "SetRangeFormat 2 0 1 1 2 0.00 0"}));
}

TEST_F(SpreadsheetTest, RefusedBlockWriteKeepsTheArrayOpenWithItsValues) {
  MemorySheet& sheet = OpenA(2, 5);
  EXPECT_EQ(SS(OpenCellArray)(a, 3, 4, 2), 0);
  int32_t seven = 7;
  EXPECT_EQ(SS(SetCurCellContentA)(a, 3, &seven, 1), 0);
  sheet.refuseWriteBlock = true;
  EXPECT_EQ(SS(CloseCellArray)(a, 2), 8);
  EXPECT_EQ(ErrA(), "Failed to save array, invalid range: (2, 5 3 x 4)");
  EXPECT_TRUE(RangeFormatCalls(sheet).empty());
  EXPECT_EQ(SS(SetCurSheetA)(a, "x"), 8);  // the array is still open
  // A second flush sends the same values.
  sheet.refuseWriteBlock = false;
  EXPECT_EQ(SS(CloseCellArray)(a, 2), 0);
  ASSERT_NE(sheet.At(2, 5), nullptr);
  EXPECT_EQ(sheet.At(2, 5)->lVal, 7);
  EXPECT_EQ(RangeFormatCalls(sheet), std::vector<std::string>{"SetRangeFormat 2 5 1 1 3  0"});
}

TEST_F(SpreadsheetTest, RefusedAreaFormatStopsTheRemainingCalls) {
  MemorySheet& sheet = OpenA(0, 0);
  EXPECT_EQ(SS(OpenCellArray)(a, 3, 3, 2), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) Format(a, x, y, 2, "0.00");
  Format(a, 1, 1, 1, "@");
  sheet.refuseRangeFormatCall = 1;
  EXPECT_EQ(SS(CloseCellArray)(a, 2), 8);
  EXPECT_EQ(ErrA(), "Failed to set area format: (0, 1 1 x 2) content_type: #2, format string: 0.00");
  EXPECT_EQ(RangeFormatCalls(sheet).size(), 2u);

  // The text is narrowed by cutting each code unit to its low byte.
  OpenW(0, 0);
  MemorySheet& calc = *MemorySheet::current;
  EXPECT_EQ(SS(OpenCellArray)(w, 2, 1, 2), 0);
  EXPECT_EQ(SS(SetCurCellFormatW)(w, 1, L"\u0441A", 0), 0);  // low byte 0x41 'A'
  calc.refuseRangeFormatCall = 0;
  EXPECT_EQ(SS(CloseCellArray)(w, 2), 8);
  EXPECT_EQ(ErrW(), L"Failed to set area format: (0, 0 1 x 1) content_type: #1, format string: AA");
}

TEST_F(SpreadsheetTest, ClosingAnArrayLeavesTheApplicationsCurrentCell) {
  MemorySheet& sheet = OpenA(0, 0);
  EXPECT_EQ(SS(OpenCellArray)(a, 3, 3, 1), 0);
  EXPECT_EQ(SS(SetCurCellByXY)(a, 2, 2), 0);
  EXPECT_EQ(SS(CloseCellArray)(a, 1), 0);
  int x = -1, y = -1;
  EXPECT_EQ(SS(GetCurCellXY)(a, &x, &y), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // A new array after moves inside the old block starts at the application's cell.
  EXPECT_EQ(SS(OpenCellArray)(a, 2, 2, 2), 0);
  EXPECT_EQ(SS(SetCurCellByXY)(a, 1, 1), 0);
  EXPECT_EQ(SS(OpenCellArray)(a, 2, 2, 1), 0);
  EXPECT_EQ(sheet.log.back(), "ReadBlock 0 0 2 2");
  EXPECT_EQ(sheet.setCurCellCalls, 0);
  // An operation that reaches the application moves its cell, and closing
  // the array keeps it there.
  EXPECT_EQ(SS(SetCurCellByXY)(a, 1, 0), 0);
  EXPECT_EQ(SS(GetCurCellContentType)(a), 0);
  EXPECT_EQ(sheet.cellX, 1);
  EXPECT_EQ(SS(CloseCellArray)(a, 0), 0);
  EXPECT_EQ(SS(GetCurCellXY)(a, &x, &y), 0);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 0);
}
