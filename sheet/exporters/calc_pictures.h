// Pictures already on a Calc sheet: finding one by its name or by its
// number among the sheet's pictures, and giving it the picture of a file.
#pragma once

#include <string>

#include "sheet/otk/spreadsheet_document.h"

namespace tblx {

// "#n": the n-th picture shape of the sheet's draw page (from 1; nothing
// when n is no number or out of range); any other name: the first picture
// shape of exactly that name. An empty wrapper when there is none.
otk::GraphicObjectShape FindGraphicShape(const otk::Spreadsheet& sheet, const std::wstring& name);

// The named picture shows the image file, keeping its place and size;
// nothing happens when the file or the picture is missing.
void PlacePicture(const otk::ServiceManager& serviceManager, const otk::Spreadsheet& sheet,
                  const std::wstring& pictureName, const std::wstring& imagePath);

}  // namespace tblx
