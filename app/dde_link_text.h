// The texts the link server reads from its clients and writes to them: cell
// ranges ("r1c1:r3c4"), the execute command that asks for an evaluation, and
// the cells of a table view written as tab-separated rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/short_str.h"

class TTableView;

// A cell range, 0-based and inclusive.
struct TDdeRange {
  int32_t FirstColumn = 0, FirstRow = 0, LastColumn = 0, LastRow = 0;
  bool operator==(const TDdeRange&) const = default;
};

// "r" row "c" column, 1-based, optionally ":r" row "c" column. A missing
// second corner is the first; a reversed range is the second corner alone.
// False for anything else (numbers below 1 or beyond 32 bits, other text).
bool ParseRange(std::string_view item, TDdeRange& range);
// The item text of a range: "r1c1:r3c4", or "r2c2" for one cell.
std::string RangeItemText(const TDdeRange& range);
// The expression of an execute command, matched (upper-cased) against the
// scan format of text 7048; false when it does not match.
bool ScanExecuteCommand(std::string_view command, ShortStr& expression);

// The range's rows of the view, each a list of cell texts prepared by their
// column's kind (numbers convertible, dates with the Windows separator, CR
// as a blank). A row the view gives as one list keeps all its texts; a
// missing cell is left out. The range is clipped to the table first.
std::vector<std::vector<std::string>> RangeCellTexts(TTableView* view, TDdeRange range);
// The rows with a tab after every cell (or only between cells) and CR after
// every row.
std::string JoinCellRows(const std::vector<std::vector<std::string>>& rows, bool tabAfterLast,
                         std::string_view rowEnd);
