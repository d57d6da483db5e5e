/*
 * Shifts, resizes, copies and clears parts of a Sheet in place. InsertLines and DeleteLines share
 * one path: they measure where the edge lies in points, let ShiftLines renumber what is keyed by
 * row or column through a LineShift, and then push the shapes by the measured distance.
 * ResizeLines instead wraps a caller's change of sizes, comparing line positions before and after
 * it to place the shapes. CopyCells gathers its source completely before it clears and fills the
 * target, and hands row heights and column widths to ResizeLines. A rows flag picks the axis, and
 * line numbers start at 1, which leaves 0 free to mean a dropped line.
 */
#include "outside/excelstub/sheet_edits.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace lvexcel {

namespace {

// Both ends of a rectangle belong to it, so sharing one line counts: columns 1 to 3 and 3 to 5
// overlap, 1 to 3 and 4 to 5 do not.
bool Overlaps(const CellRect& a, const CellRect& b) {
  return !(a.right < b.left || a.left > b.right || a.bottom < b.top || a.top > b.bottom);
}

bool Inside(const CellRect& inner, const CellRect& outer) {
  return inner.top >= outer.top && inner.bottom <= outer.bottom && inner.left >= outer.left &&
         inner.right <= outer.right;
}

// Where one index of a line goes: the insertion moves [at, ...) on by
// count, the deletion drops [at, at + count) and moves the rest back.
// 0 when the line is gone.
struct LineShift {
  bool inserting;
  int32_t at, count, limit;

  int32_t Index(int32_t i) const {
    if (i < at) return i;
    if (inserting) return i + count <= limit ? i + count : 0;
    return i >= at + count ? i - count : 0;
  }
  // A span [first, last] after the change; false when nothing is left.
  bool Span(int32_t* first, int32_t* last) const {
    // Works on copies, so the caller's span is untouched when the result is false. An insertion
    // inside a span widens it: 2 to 4 becomes 2 to 6 for at 3 and count 2.
    int32_t a = *first, b = *last;
    if (inserting) {
      a = a >= at ? a + count : a;
      b = b >= at ? b + count : b;
      if (a > limit) return false;
      b = std::min(b, limit);
    } else {
      // A first line that was deleted becomes at, a last line that was deleted becomes at - 1.
      // Deleting 3 and 4 turns the span 2 to 3 into 2 to 2 and 4 to 6 into 3 to 4, while 3 to 4
      // becomes 3 to 2, which the test below reports as gone.
      const int32_t end = at + count - 1;
      a = a < at ? a : (a > end ? a - count : at);
      b = b < at ? b : (b > end ? b - count : at - 1);
      if (b < a) return false;
    }
    *first = a;
    *last = b;
    return true;
  }
};

template <typename Sizes>
void ShiftSizes(Sizes& sizes, const LineShift& shift) {
  // Built as a new map because shifted keys could land on entries not yet visited. Inserted lines
  // get no entry.
  Sizes moved;
  for (const auto& [index, size] : sizes)
    if (int32_t to = shift.Index(index)) moved[to] = size;
  sizes = std::move(moved);
}

bool ShiftRect(CellRect& rect, const LineShift& shift, bool rows) {
  return rows ? shift.Span(&rect.top, &rect.bottom) : shift.Span(&rect.left, &rect.right);
}

}  // namespace

// A cell that is stored but has no value, formula or property does not count, and neither do
// layers.
CellRect UsedRect(const Sheet& sheet) {
  bool any = false;
  CellRect used;
  auto take = [&](const CellRect& r) {
    if (!any) {
      used = r;
      any = true;
      return;
    }
    used = {std::min(used.top, r.top), std::min(used.left, r.left), std::max(used.bottom, r.bottom),
            std::max(used.right, r.right)};
  };
  for (const auto& [at, cell] : sheet.cells)
    if (cell.value.kind != CellValue::kEmpty || !cell.value.formula.empty() || !cell.props.empty())
      take({at.first, at.second, at.first, at.second});
  for (const CellRect& m : sheet.merges) take(m);
  return used;
}

CellRect MergeAreaAt(const Sheet& sheet, int32_t row, int32_t column) {
  for (const CellRect& m : sheet.merges)
    if (m.Holds(row, column)) return m;
  return {row, column, row, column};
}

namespace {

void ShiftLines(Sheet& sheet, bool rows, const LineShift& shift) {
  // A fresh map keeps a moved cell from overwriting one still waiting to move. Cells whose line
  // index came back as 0 are left behind.
  std::map<std::pair<int32_t, int32_t>, Cell> moved;
  for (auto& [at, cell] : sheet.cells) {
    int32_t row = rows ? shift.Index(at.first) : at.first;
    int32_t column = rows ? at.second : shift.Index(at.second);
    if (row && column) moved[{row, column}] = std::move(cell);
  }
  sheet.cells = std::move(moved);
  std::erase_if(sheet.layers, [&](Layer& layer) { return !ShiftRect(layer.rect, shift, rows); });
  // The area is shifted before its size is tested, so a merge that a deletion cut down to one cell
  // is dropped too.
  std::erase_if(sheet.merges, [&](CellRect& m) { return !ShiftRect(m, shift, rows) || m.size() < 2; });
  if (rows) ShiftSizes(sheet.rowHeights, shift);
  else ShiftSizes(sheet.columnWidths, shift);
  auto& breaks = rows ? sheet.rowBreaks : sheet.columnBreaks;
  std::vector<int32_t> kept;
  for (int32_t at : breaks)
    if (int32_t to = shift.Index(at); to >= 2) kept.push_back(to);
  breaks = std::move(kept);
}

double Offset(const Sheet& sheet, bool rows, int32_t line) { return rows ? sheet.TopOf(line) : sheet.LeftOf(line); }

// Shapes at or past the edge move by what came in or went out.
void MoveShapes(Sheet& sheet, bool rows, double edge, double by) {
  for (auto& shape : sheet.shapes) {
    double& place = rows ? shape->top : shape->left;
    // A shape that began inside the deleted lines stops at the edge: with edge 30 and by -20, a
    // place of 40 becomes 30, not 20. Sizes stay as they are.
    if (place >= edge) place = std::max(edge, place + by);
  }
}

}  // namespace

void InsertLines(Sheet& sheet, bool rows, int32_t at, int32_t count) {
  const int32_t limit = rows ? kMaxRows : kMaxColumns;
  if (count < 1 || at < 1 || at > limit) return;
  // Lines before at keep their sizes, so this edge still holds after the shift. The distance below
  // is measured after it, when the inserted lines are in place, with the line asked for held to
  // limit.
  const double edge = Offset(sheet, rows, at);
  ShiftLines(sheet, rows, {true, at, count, limit});
  MoveShapes(sheet, rows, edge, Offset(sheet, rows, at + std::min(count, limit - at)) - edge);
}

void DeleteLines(Sheet& sheet, bool rows, int32_t at, int32_t count) {
  const int32_t limit = rows ? kMaxRows : kMaxColumns;
  if (count < 1 || at < 1 || at > limit) return;
  // Cuts the count to the lines that exist from at on, so at + count is at most limit + 1.
  count = std::min(count, limit - at + 1);
  const double edge = Offset(sheet, rows, at);
  // Must be measured before ShiftLines, which removes the sizes of the deleted lines.
  const double gone = Offset(sheet, rows, at + count) - edge;
  ShiftLines(sheet, rows, {false, at, count, limit});
  MoveShapes(sheet, rows, edge, -gone);
}

namespace {

double LineSize(const Sheet& sheet, bool rows, int32_t line) {
  return rows ? sheet.RowHeight(line) : PointsOfColumnWidth(sheet.ColumnWidth(line));
}

// Where the lines first to last begin, and where the last one ends.
std::vector<double> LineStarts(const Sheet& sheet, bool rows, int32_t first, int32_t last) {
  // The result has one entry more than there are lines: sizes 15 and 20 starting at 30 give 30,
  // 45, 65.
  std::vector<double> starts{Offset(sheet, rows, first)};
  for (int32_t line = first; line <= last; ++line) starts.push_back(starts.back() + LineSize(sheet, rows, line));
  return starts;
}

}  // namespace

void ResizeLines(Sheet& sheet, bool rows, int32_t first, int32_t last, const std::function<void()>& resize) {
  const int32_t limit = rows ? kMaxRows : kMaxColumns;
  first = std::max(first, 1);
  last = std::min(last, limit);
  bool moving = false;
  for (const auto& shape : sheet.shapes) moving = moving || shape->placement != 3;
  // The callback runs on this path too. Positions are only measured when some shape has a
  // placement other than 3 and the clipped range is not empty.
  if (!moving || first > last) return resize();
  const std::vector<double> before = LineStarts(sheet, rows, first, last);
  resize();
  const std::vector<double> after = LineStarts(sheet, rows, first, last);
  // A point keeps its line and its distance into it (no more than the
  // line's new size); past the last line it moves with the lines' end.
  auto moved = [&](double at) {
    if (at < before.front()) return at;
    if (at >= before.back()) return at - before.back() + after.back();
    // Finds the last line starting at or before the point, which passes over lines of size zero.
    // With starts 30, 45, 65 becoming 30, 60, 80, a point at 50 is 5 into the second line and goes
    // to 65, and one at 70 goes to 85.
    const size_t line = static_cast<size_t>(std::upper_bound(before.begin(), before.end(), at) - before.begin()) - 1;
    return after[line] + std::min(at - before[line], after[line + 1] - after[line]);
  };
  for (auto& shape : sheet.shapes) {
    if (shape->placement == 3) continue;
    double& place = rows ? shape->top : shape->left;
    double& size = rows ? shape->height : shape->width;
    if (shape->placement == 1) {  // both corners (a line: both ends) stay in their cells
      // The end has to be worked out before place changes.
      const double end = moved(place + size);
      place = moved(place);
      size = end - place;
    } else {  // the top-left corner stays in its cell
      // A negative size means the shape runs up or left from its start, so the smaller end is the
      // corner. Its shift is added to place and the size is kept.
      const double corner = std::min(place, place + size);
      place += moved(corner) - corner;
    }
  }
}

void CopyCells(const Sheet& sheet, const CellRect& from, Sheet& target, int32_t row, int32_t column) {
  const int32_t dr = row - from.top, dc = column - from.left;
  CellRect to = {row, column, std::min(from.bottom + dr, kMaxRows), std::min(from.right + dc, kMaxColumns)};
  // Cells, merges and sizes are all gathered before the target is touched, because it may be the
  // same sheet with overlapping areas. Copying from row 2 to row 5 makes dr 3; what would fall off
  // the grid is left out.
  std::vector<std::pair<std::pair<int32_t, int32_t>, Cell>> copied;
  for (const auto& [at, cell] : sheet.cells)
    if (from.Holds(at.first, at.second) && to.Holds(at.first + dr, at.second + dc))
      copied.push_back({{at.first + dr, at.second + dc}, cell});
  std::vector<CellRect> merges;
  // A merge is copied only when it lies wholly inside the source and, once moved, wholly inside
  // the clipped target area.
  for (CellRect m : sheet.merges)
    if (Inside(m, from)) {
      m = {m.top + dr, m.left + dc, m.bottom + dr, m.right + dc};
      if (Inside(m, to)) merges.push_back(m);
    }
  std::map<int32_t, double> heights, widths;
  if (from.left == 1 && from.right == kMaxColumns)
    for (int32_t r = from.top; r <= from.bottom && r + dr <= kMaxRows; ++r) heights[r + dr] = sheet.RowHeight(r);
  if (from.top == 1 && from.bottom == kMaxRows)
    for (int32_t c = from.left; c <= from.right && c + dc <= kMaxColumns; ++c) widths[c + dc] = sheet.ColumnWidth(c);
  // Has to come before the copied merges are added, since it removes merges that overlap the area.
  ClearCells(target, to);
  for (auto& [at, cell] : copied) target.cells[at] = std::move(cell);
  for (const CellRect& m : merges) target.merges.push_back(m);
  // Going through ResizeLines lets shapes on the target follow the new heights. The map is sorted,
  // so its first and last keys bound the range.
  if (!heights.empty())
    ResizeLines(target, true, heights.begin()->first, heights.rbegin()->first, [&] {
      for (const auto& [r, h] : heights) target.rowHeights[r] = h;
    });
  if (!widths.empty())
    ResizeLines(target, false, widths.begin()->first, widths.rbegin()->first, [&] {
      for (const auto& [c, w] : widths) target.columnWidths[c] = w;
    });
}

void ClearCells(Sheet& sheet, const CellRect& rect) {
  std::erase_if(sheet.cells, [&](const auto& entry) { return rect.Holds(entry.first.first, entry.first.second); });
  // A merge that only partly overlaps the area is removed as a whole, though its cells outside the
  // area stay.
  std::erase_if(sheet.merges, [&](const CellRect& m) { return Overlaps(m, rect); });
}

}  // namespace lvexcel
