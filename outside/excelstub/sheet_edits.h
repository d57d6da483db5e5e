// Edits of a sheet's grid that move cells about: rows and columns put in
// or taken out, areas copied or cleared. Everything anchored to the grid
// moves with its cells: formats, sizes, merged areas, page breaks and the
// shapes below or right of the change.
#pragma once

#include <cstdint>
#include <functional>

#include "outside/excelstub/workbook_model.h"

namespace lvexcel {

// The smallest area holding every cell with a value or a format and every
// merged area; A1 alone for an empty sheet.
CellRect UsedRect(const Sheet& sheet);
// The merged area the cell belongs to, or the cell alone.
CellRect MergeAreaAt(const Sheet& sheet, int32_t row, int32_t column);

// count empty rows (or columns) before at; what falls off the grid is lost.
void InsertLines(Sheet& sheet, bool rows, int32_t at, int32_t count);
void DeleteLines(Sheet& sheet, bool rows, int32_t at, int32_t count);
// resize changes the sizes of the lines first to last only; shapes that
// move with their cells keep their place in them (those that are sized
// with them keep both corners), as pictures do in Excel.
void ResizeLines(Sheet& sheet, bool rows, int32_t first, int32_t last, const std::function<void()>& resize);

// Values, formats and merged areas of from into the area of the same size
// whose top-left cell is (row, column) of target (which may be the same
// sheet); whole rows bring their heights, whole columns their widths.
void CopyCells(const Sheet& sheet, const CellRect& from, Sheet& target, int32_t row, int32_t column);
// Values, formats and merged areas within the area go.
void ClearCells(Sheet& sheet, const CellRect& rect);

}  // namespace lvexcel
