// GroupFormatRanges: start cells, the diagonal growth and its tie-break.
#include "sheet/spreadsheet/format_ranges.h"

namespace tblx {
namespace {

// Cells covered by the ranges found so far, and the first cell in row-major
// order that none covers. Every cell before the cursor is covered, so the
// search never goes back.
class Coverage {
 public:
  Coverage(int cx, int cy) : cx_(cx), cy_(cy), covered_(static_cast<size_t>(cx) * cy, false) {}

  void Cover(const CellFormatRange& range) {
    for (int r = range.y; r < range.y + range.cy; ++r)
      for (int c = range.x; c < range.x + range.cx; ++c) covered_[Index(c, r)] = true;
  }

  // (0, cy) when every cell is covered.
  void NextUncovered(int& x, int& y) {
    while (cursor_ < covered_.size() && covered_[cursor_]) ++cursor_;
    x = static_cast<int>(cursor_ % cx_);
    y = static_cast<int>(cursor_ / cx_);
    if (cursor_ == covered_.size()) x = 0, y = cy_;
  }

 private:
  size_t Index(int c, int r) const { return static_cast<size_t>(r) * cx_ + c; }

  int cx_, cy_;
  std::vector<bool> covered_;
  size_t cursor_ = 0;
};

CellFormatRange GrowFormatRange(int x0, int y0, const FormatGrid& formats, int cx, int cy) {
  const std::shared_ptr<ss_cell_format>& f = formats[y0][x0];
  auto same = [&](int c, int r) { return SameCellFormat(formats[r][c], f); };
  int limitX = cx, limitY = cy;
  for (int k = 0;;) {
    for (int c = x0 + k + 1; c < limitX; ++c)
      if (!same(c, y0 + k)) {
        limitX = c;
        break;
      }
    for (int r = y0 + k + 1; r < limitY; ++r)
      if (!same(x0 + k, r)) {
        limitY = r;
        break;
      }
    ++k;
    if (limitX <= x0 + k || limitY <= y0 + k) return {x0, y0, limitX - x0, limitY - y0, f};
    if (same(x0 + k, y0 + k)) continue;
    int width = limitX - x0, height = limitY - y0;
    if (width < height) return {x0, y0, k, height, f};  // the tall one
    return {x0, y0, width, k, f};                       // the wide one
  }
}

}  // namespace

bool SameCellFormat(const std::shared_ptr<ss_cell_format>& a, const std::shared_ptr<ss_cell_format>& b) {
  if (!a || !b) return !a && !b;
  return a->content_type == b->content_type && a->format_string == b->format_string && a->local == b->local;
}

std::vector<CellFormatRange> GroupFormatRanges(const FormatGrid& formats, int cx, int cy) {
  std::vector<CellFormatRange> ranges;
  if (cx <= 0 || cy <= 0) return ranges;
  Coverage coverage(cx, cy);
  int x = 0, y = 0;
  coverage.NextUncovered(x, y);
  while (y < cy) {
    ranges.push_back(GrowFormatRange(x, y, formats, cx, cy));
    coverage.Cover(ranges.back());
    coverage.NextUncovered(x, y);
  }
  return ranges;
}

}  // namespace tblx
