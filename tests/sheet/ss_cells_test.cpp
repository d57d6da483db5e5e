// The value conversions and the format grouping of the spreadsheet
// interface, white-box: the date forms through the platform's converters and
// the rectangles GroupFormatRanges finds.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "sheet/spreadsheet/cell_values.h"
#include "sheet/spreadsheet/format_ranges.h"

using namespace tblx;

namespace {

// A grid from letters, one string per row; '.' is a cell without a format.
FormatGrid Grid(const std::vector<std::string>& rows) {
  // Equal letters have to lie in equal columns, so the strings passed in should have the same
  // length: each row becomes one inner vector, addressed as grid[y][x].
  FormatGrid grid;
  std::map<char, std::shared_ptr<ss_cell_format>> formats;
  for (const std::string& row : rows) {
    grid.emplace_back();
    for (char c : row) {
      if (c == '.') {
        // A null pointer is the grid's way to say "no format". It takes part in the grouping like
        // a format of its own.
        grid.back().push_back(nullptr);
        continue;
      }
      // Equal letters get equal but separate records: the grouping compares contents.
      grid.back().push_back(std::make_shared<ss_cell_format>(ss_cell_format{c, std::wstring(1, c), false}));
    }
  }
  return grid;
}

// One expected or found range with its format cut down to a letter, so that whole vectors can be
// compared and printed. The defaulted comparison covers all five fields.
struct Rect {
  int x, y, cx, cy;
  char format;
  bool operator==(const Rect&) const = default;
};

// Takes the width from the first row, so it needs at least one row. The order in which
// GroupFormatRanges answers is kept and is part of what the tests compare.
std::vector<Rect> Ranges(const std::vector<std::string>& rows) {
  FormatGrid grid = Grid(rows);
  std::vector<Rect> rects;
  for (const CellFormatRange& r : GroupFormatRanges(grid, static_cast<int>(rows[0].size()),
                                                    static_cast<int>(rows.size())))
    rects.push_back({r.x, r.y, r.cx, r.cy, r.format ? static_cast<char>(r.format->content_type) : '.'});
  return rects;
}

void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.x << "," << r.y << " " << r.cx << "x" << r.cy << " " << r.format << ")";
}

}  // namespace

TEST(FormatRanges, GroupingCoversTheBlockWithRectanglesOfOneFormat) {
  // The full top row wins over the equally large left column. The last rectangle starts at 1,2 and
  // is two cells wide, so it runs over 2,2, which the 1x2 range from 2,1 already covers: ranges
  // may overlap as long as the format agrees.
  EXPECT_EQ(Ranges({"AAA", "ABA", "AAA"}),
            (std::vector<Rect>{{0, 0, 3, 1, 'A'}, {0, 1, 1, 2, 'A'}, {1, 1, 1, 1, 'B'}, {2, 1, 1, 2, 'A'},
                               {1, 2, 2, 1, 'A'}}));
  EXPECT_EQ(Ranges({"AB", "AB"}), (std::vector<Rect>{{0, 0, 1, 2, 'A'}, {1, 0, 1, 2, 'B'}}));
  EXPECT_EQ(Ranges({"CCC", "CCC"}), (std::vector<Rect>{{0, 0, 3, 2, 'C'}}));
  // Cells without a format form ranges too. From 0,0 both 2x1 and 1x2 would fit, and the wide one
  // is expected.
  EXPECT_EQ(Ranges({"..", ".D"}), (std::vector<Rect>{{0, 0, 2, 1, '.'}, {0, 1, 1, 1, '.'}, {1, 1, 1, 1, 'D'}}));
  // A tall block whose diagonal breaks: the taller rectangle wins.
  EXPECT_EQ(Ranges({"AA", "AB", "AA", "AA"}),
            (std::vector<Rect>{{0, 0, 1, 4, 'A'}, {1, 0, 1, 1, 'A'}, {1, 1, 1, 1, 'B'}, {1, 2, 1, 2, 'A'}}));
  // One row and one column.
  EXPECT_EQ(Ranges({"AAB"}), (std::vector<Rect>{{0, 0, 2, 1, 'A'}, {2, 0, 1, 1, 'B'}}));
  EXPECT_EQ(Ranges({"A", "A", "E"}), (std::vector<Rect>{{0, 0, 1, 2, 'A'}, {0, 2, 1, 1, 'E'}}));
  // The empty grid goes to GroupFormatRanges directly, because Ranges would read rows[0].
  FormatGrid empty;
  EXPECT_TRUE(GroupFormatRanges(empty, 0, 0).empty());
}

TEST(FormatRanges, EveryCellIsCoveredOnlyByItsOwnFormat) {
  const std::vector<std::string> rows = {"AABBA", "ABBBA", "CC.BA", "CC..A", "AAAAA"};
  FormatGrid grid = Grid(rows);
  std::vector<std::vector<int>> covered(5, std::vector<int>(5, 0));
  for (const CellFormatRange& r : GroupFormatRanges(grid, 5, 5))
    for (int y = r.y; y < r.y + r.cy; ++y)
      for (int x = r.x; x < r.x + r.cx; ++x) {
        // Checked for the cells without a format as well, where both sides must be null.
        EXPECT_TRUE(SameCellFormat(grid[y][x], r.format)) << x << "," << y;
        ++covered[y][x];
      }
  // At least one, not exactly one, since two rectangles of the same format may share a cell.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_GE(covered[y][x], 1) << x << "," << y;
}

TEST(CellValues, DateFormsGoThroughThePlatformConverters) {
  CellValue cell;
  ASSERT_TRUE(TimeToVariant(ss_time{10, 30, 0, 0}, cell));
  EXPECT_EQ(cell.vt, VT_DATE);
  // Half past ten is 10.5 of 24 hours, and 10.5 / 24 = 0.4375.
  EXPECT_DOUBLE_EQ(cell.date, 0.4375);
  // Day zero of the platform's date is 30 December 1899, which makes 1 January 1900 day 2.
  ASSERT_TRUE(DateToVariant(ss_date{1900, 1, 1}, cell));
  EXPECT_DOUBLE_EQ(cell.date, 2.0);
  // A refused record leaves the slot as it was.
  EXPECT_FALSE(DateToVariant(ss_date{2024, 13, 1}, cell));
  EXPECT_FALSE(TimestampToVariant(ss_timestamp{2024, 2, 32, 0, 0, 0, 0}, cell));
  EXPECT_DOUBLE_EQ(cell.date, 2.0);

  ASSERT_TRUE(TimestampToVariant(ss_timestamp{2024, 3, 12, 18, 0, 0, 0}, cell));
  ss_time time{};
  ASSERT_TRUE(VariantToTime(cell, &time));
  EXPECT_EQ(time.hour, 18);
  EXPECT_EQ(time.minute, 0);
  ss_date date{};
  // A time alone is a fraction of day zero, here 0.25, so reading it as a date succeeds and gives
  // day zero itself.
  ASSERT_TRUE(TimeToVariant(ss_time{6, 0, 0, 0}, cell));
  ASSERT_TRUE(VariantToDate(cell, &date));
  EXPECT_EQ(date.year, 1899);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 30);
}

TEST(CellValues, ReadsOutsideTheDeliveredBlockAnswerFalse) {
  CellArray array;
  array.cx = 2;
  array.cy = 2;
  array.values = MakeCellBlock(2, 1);  // one row short
  // Row 1 lies inside the announced height of 2 but not inside the values, so a read has to check
  // the block it really holds and not cy alone.
  array.row = 1;
  std::wstring text;
  int number = 0;
  EXPECT_FALSE(ReadCellText(array, &text));
  EXPECT_FALSE(ReadCellInt(array, &number));
  array.row = 0;
  array.column = 1;
  WriteCellText(array.values[0][1], std::wstring(L"ab\0cd", 5));  // up to the first NUL
  EXPECT_TRUE(ReadCellText(array, &text));
  EXPECT_EQ(text, L"ab");
}
