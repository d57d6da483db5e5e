// Helpers over Excel's automation objects that the Excel exporter and the
// spreadsheet back end share: alignment and fonts of ranges, cell
// addressing (1-based, column before row), column widths in points, row
// heights, saving a workbook by extension and laying charts out.
#pragma once

#include <string>

#include "sheet/exporters/excel_calls.h"
#include "sheet/tasks/cell_parts.h"
#include "sheet/tasks/chart.h"
#include "sheet/tasks/chart_values.h"

namespace tblx {

// Alignment codes of the task model: 2 centre, 3 right (bottom), any other
// left (top).
void SetHorizontalAlignment(const DispatchRef& range, int code);
void SetVerticalAlignment(const DispatchRef& range, int code);

void ApplyExcelFont(const IFont& font, const DispatchRef& excelFont);
void ApplyRangeFont(const DispatchRef& range, const IFont& font);

// Null when Excel answers something that is no object.
DispatchRef GetCell(const DispatchRef& range, int x, int y);
DispatchRef GetCellRange(const DispatchRef& range, int x1, int y1, int x2, int y2);
DispatchRef GetColumn(const DispatchRef& range, int x);
DispatchRef GetRow(const DispatchRef& range, int y);
// "$A$1" or "$A$1:$C$4".
std::wstring GetAbsoluteAddress(const DispatchRef& range);

// Excel widths are characters: the width in points is found by halving,
// at most 20 adjustments; 0 or less hides the column.
void SetColumnWidthPoints(const DispatchRef& columns, double points);
constexpr double kMaxExcelRowHeight = 409.0;
void SetRowHeightPoints(const DispatchRef& rows, double points);

// ".pdf" exported as PDF, anything else saved by extension and version.
void SaveWorkbook(const DispatchRef& workbook, const std::wstring& path);
void ExportWorkbookPdf(const DispatchRef& workbook, const std::wstring& path);
void SaveWorkbookAs(const DispatchRef& workbook, const std::wstring& path);

// The data table on the data sheet (names in row and column 1), and the
// chart bound to it, one series a column.
void FillChartData(const IChartValues& values, const DispatchRef& dataSheet, const DispatchRef& chart);
// Type, data, title, legend, axes and labels of the chart description.
void ApplyChart(const IChart& description, const DispatchRef& dataSheet, const DispatchRef& chart);

// The Excel ChartType for a description's type and flags; false: left as is.
bool ExcelChartType(int type, int flags, int32_t* chartType);

}  // namespace tblx
