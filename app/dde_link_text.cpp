// Range items, the execute command and the cell texts of the link server.
#include "app/dde_link_text.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/app_ini.h"
#include "core/date_text.h"
#include "core/list_nodes.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "reports/table_view.h"

namespace {

// Turns the link server's texts into table coordinates and table cells into text. A range item is
// parsed into a 0-based range, RangeCellTexts clips that range to the view and collects prepared
// cell texts, and JoinCellRows flattens them into one string. Execute commands take a separate
// path, scanned against a format from the string resources. The functions share no state, and
// malformed client text is answered with false.
constexpr uint16_t kTextExecuteFormat = 7048;

// "r" digits "c" digits at the front of text; the numbers are 1-based.
bool TakeCorner(std::string_view& text, int64_t& row, int64_t& column) {
  auto number = [&](int64_t& out) {
    size_t digits = 0;
    out = 0;
    // Digits are consumed from the caller's view, so parsing resumes right after them; a failed
    // parse may leave the view partly advanced.
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      out = out * 10 + (text[digits] - '0');
      // Checked after each digit, so the 64-bit accumulator cannot overflow however long the digit
      // run is.
      if (out > INT32_MAX) return false;
      ++digits;
    }
    text.remove_prefix(digits);
    return digits > 0 && out >= 1;
  };
  auto letter = [&](char lower) {
    // Setting bit 0x20 folds ASCII upper case to lower, so "R1C1" parses like "r1c1".
    if (text.empty() || (text[0] | 0x20) != lower) return false;
    text.remove_prefix(1);
    return true;
  };
  return letter('r') && number(row) && letter('c') && number(column);
}

std::string PreparedCell(const ShortStr& text, uint8_t kind) {
  ShortStr prepared = text;
  if (kind == 1) PrepareNumberText(prepared);
  else if (kind == 2) DotsToDateSep(prepared);
  std::string cell = prepared.Str();
  // A CR inside a cell would read as the end of a row where rows are joined with CR.
  std::replace(cell.begin(), cell.end(), '\r', ' ');
  return cell;
}

}  // namespace

bool ParseRange(std::string_view item, TDdeRange& range) {
  int64_t firstRow = 0, firstColumn = 0;
  if (!TakeCorner(item, firstRow, firstColumn)) return false;
  int64_t lastRow = firstRow, lastColumn = firstColumn;
  if (!item.empty()) {
    if (item[0] != ':') return false;
    item.remove_prefix(1);
    if (!TakeCorner(item, lastRow, lastColumn) || !item.empty()) return false;
  }
  // One reversed axis is enough to collapse both: "r1c4:r3c2" becomes the single cell r3c2, stored
  // as column 1, row 2.
  if (firstRow > lastRow || firstColumn > lastColumn) {
    firstRow = lastRow;
    firstColumn = lastColumn;
  }
  range = {int32_t(firstColumn - 1), int32_t(firstRow - 1), int32_t(lastColumn - 1), int32_t(lastRow - 1)};
  return true;
}

std::string RangeItemText(const TDdeRange& range) {
  std::string text = "r" + std::to_string(range.FirstRow + 1) + "c" + std::to_string(range.FirstColumn + 1);
  if (range.LastRow != range.FirstRow || range.LastColumn != range.FirstColumn)
    text += ":r" + std::to_string(range.LastRow + 1) + "c" + std::to_string(range.LastColumn + 1);
  return text;
}

bool ScanExecuteCommand(std::string_view command, ShortStr& expression) {
  const ShortStr format = LoadResString(kTextExecuteFormat);
  if (format.Empty()) return false;
  std::string upper(command.substr(0, ShortStr::MaxLength));
  if (!upper.empty()) CharUpperBuffA(upper.data(), DWORD(upper.size()));
  // Scanning into a local leaves the caller's expression untouched on failure; on success it
  // receives the upper-cased text.
  ShortStr scanned;
  try {
    if (!ScanFormatted(format.View(), upper, &scanned)) return false;
  } catch (...) {
    return false;  // a format with number fields refused the text
  }
  expression = scanned;
  return true;
}

std::vector<std::vector<std::string>> RangeCellTexts(TTableView* view, TDdeRange range) {
  std::vector<std::vector<std::string>> rows;
  if (!view) return rows;
  const int32_t lastColumn = view->ColumnCount() - 1, lastRow = view->RowCount() - 1;
  // Both ends are clamped, so a range wholly past the end yields the last row or column: rows 20
  // to 25 of a 10-row table become row 9. An empty table gives a last row of -1 and the loop never
  // runs.
  range.FirstColumn = std::min(range.FirstColumn, lastColumn);
  range.LastColumn = std::min(range.LastColumn, lastColumn);
  range.FirstRow = std::min(range.FirstRow, lastRow);
  range.LastRow = std::min(range.LastRow, lastRow);
  for (int32_t row = std::max(range.FirstRow, 0); row <= range.LastRow; ++row) {
    std::vector<std::string>& cells = rows.emplace_back();
    // A row delivered as a list ignores the column range; the nodes' positions select the column
    // kinds, and the list is freed here.
    if (TStringValueNode* list = view->RowItems(row)) {
      int column = 0;
      for (TListNode* node = list; node; node = node->Next, ++column) {
        ShortStr text;
        HeapStrToShort(static_cast<TStringValueNode*>(node)->Text, text);
        cells.push_back(PreparedCell(text, view->ColumnKind(column)));
      }
      ListFreeAll(list);
      continue;
    }
    for (int32_t column = std::max(range.FirstColumn, 0); column <= range.LastColumn; ++column) {
      TStringValueNode* item = view->CellItem(column, row);
      if (!item) continue;
      ShortStr text;
      HeapStrToShort(item->Text, text);
      // The node is owned here, so its text is copied out before it is deleted.
      delete item;
      cells.push_back(PreparedCell(text, view->ColumnKind(column)));
    }
  }
  return rows;
}

std::string JoinCellRows(const std::vector<std::vector<std::string>>& rows, bool tabAfterLast,
                         std::string_view rowEnd) {
  std::string text;
  for (const auto& cells : rows) {
    for (size_t i = 0; i < cells.size(); ++i) {
      text += cells[i];
      // Cells "a" and "b" with a CR row end give "a\tb\r", or "a\tb\t\r" with tabAfterLast; an
      // empty row adds just the row end.
      if (tabAfterLast || i + 1 < cells.size()) text += '\t';
    }
    text += rowEnd;
  }
  return text;
}
