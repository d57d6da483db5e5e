// What a range tells of its cells: values typed as Excel gives them, the
// formulas the stand-in computes (numbers, cell references, + - * / and
// brackets), the cells of one kind, and the answer of CELL("format").
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

#include "outside/excelstub/dispatch_object.h"
#include "outside/excelstub/workbook_model.h"

namespace lvexcel {

class AppRef;

// "B3", "$B$3", "AA10" at pos -> row and column, pos moved past it; false
// when no cell of the grid is there.
bool ReadCell(const std::wstring& text, size_t* pos, int32_t* row, int32_t* column);

// The cell's number format in force, "General" when none.
std::wstring NumberFormatAt(const Sheet& sheet, int32_t row, int32_t column);
// A number as Excel gives it: VT_DATE under a date format, else VT_R8.
void CellValueOut(const Sheet& sheet, int32_t row, int32_t column, VARIANT* out);
// One cell's value, or rows by columns of them with lower bounds 1.
void RangeValueOut(const Sheet& sheet, const CellRect& rect, VARIANT* out);
// The formula, or the constant as text.
std::wstring FormulaAt(const Sheet& sheet, int32_t row, int32_t column);

// The result of a formula ("=..."), computed over the sheet's values.
CellValue EvaluateFormula(const Sheet& sheet, const std::wstring& formula);

// SpecialCells(Type, Value): areas of the constants (2) or formulas
// (-4123) whose values are of the kinds of the mask (1 numbers, 2 texts,
// 4 logical values, 16 errors). Refused when there are none.
std::vector<CellRect> SpecialCellAreas(const Sheet& sheet, const CellRect& rect, int32_t type, int32_t mask);
DispatchObject* NewAreas(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet,
                         std::vector<CellRect> areas);

// Excel's CELL("format") code of a number format: G, F2, ,0, C2, P0, S2,
// D1 to D9, @.
std::wstring CellFormatCode(const std::wstring& numberFormat);
// Application.Evaluate of =CELL("format",reference) on the sheet.
std::wstring EvaluateCellFormat(const Sheet& sheet, const std::wstring& expression);

}  // namespace lvexcel
