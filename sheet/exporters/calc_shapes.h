// Placing drawing shapes on a Calc sheet and finding the pictures and
// charts a sheet's draw page already holds. Lengths of the task model are
// pixels; the suite takes 1/100 mm and colours with red and blue swapped.
#pragma once

#include <cstdint>
#include <string>

#include "sheet/otk/shapes.h"
#include "sheet/otk/spreadsheet_document.h"
#include "sheet/tasks/xml_vocab.h"

namespace tblx {

// The class identifier of the suite's embedded charts.
extern const wchar_t* const kChartClassId;

// The anchor cell's "Position" plus the converted offsets.
void PlaceAtCell(const otk::XShape& shape, const otk::XPropertySet& anchor, int offsetX, int offsetY);
void PlaceAndSize(const otk::XShape& shape, const otk::XPropertySet& anchor, const ShapeRect& rect);

// "FillStyle" none when transparent, else solid; "FillColor" in both cases.
void SetFill(const otk::XPropertySet& shape, bool transparent, uint32_t colorRef);
// Styles 1 solid, 2 dash, 3 dot (a dash pattern of dots), others none;
// widths 35/70/88 by the code, 1 otherwise.
void SetLine(const otk::XPropertySet& shape, int style, int width, uint32_t colorRef);

// The last shape of the sheet's draw page when it is a picture.
otk::GraphicObjectShape LastGraphicShape(const otk::Spreadsheet& sheet);
// "#n": the n-th picture of the page; otherwise the first picture of that
// exact name. Empty when there is none.
otk::GraphicObjectShape FindGraphicShape(const otk::Spreadsheet& sheet, const std::wstring& name);
// The same over the embedded charts, by their exact link display name.
otk::OLE2Shape FindChartShape(const otk::Spreadsheet& sheet, const std::wstring& name);

}  // namespace tblx
