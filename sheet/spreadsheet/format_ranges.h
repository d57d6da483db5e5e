// Grouping of a write array's cell formats into rectangles of equal format,
// so that its flush sends one area call per rectangle instead of one per
// cell. Every range holds only cells of one format, every cell of the block
// ends up in at least one range, and two ranges overlap only on cells of
// equal format.
#pragma once

#include <memory>
#include <vector>

#include "sheet/spreadsheet/data_access.h"

namespace tblx {

// cy rows of cx pointers; an empty pointer: no format was set for the cell.
using FormatGrid = std::vector<std::vector<std::shared_ptr<ss_cell_format>>>;

// Both absent, or equal content_type, format_string and local.
bool SameCellFormat(const std::shared_ptr<ss_cell_format>& a, const std::shared_ptr<ss_cell_format>& b);

// A rectangle relative to the block origin, with the shared format of its
// cells (possibly empty).
struct CellFormatRange {
  int x, y, cx, cy;
  std::shared_ptr<ss_cell_format> format;
};

// Start cells in row-major order (the first cell no range covers yet); from
// each a rectangle grows down its diagonal while the format holds, and where
// the diagonal breaks the wider or the taller of the two possible rectangles
// is taken (equal sides: the wide one).
std::vector<CellFormatRange> GroupFormatRanges(const FormatGrid& formats, int cx, int cy);

}  // namespace tblx
