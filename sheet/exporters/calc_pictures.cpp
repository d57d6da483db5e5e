// Finding and refilling the picture shapes of a Calc sheet.
#include "sheet/exporters/calc_pictures.h"

#include "sheet/exporters/office_helpers.h"
#include "sheet/tasks/number_text.h"

namespace tblx {
namespace {

// Refills a picture already on a sheet. PlacePicture loads the image before it looks for the
// shape, so a file that yields no graphic leaves the sheet untouched. FindGraphicShape walks the
// draw page in index order and counts only its picture shapes, whether the name is a number or a
// real name.
const wchar_t kGraphicShapeType[] = L"com.sun.star.drawing.GraphicObjectShape";

}  // namespace

otk::GraphicObjectShape FindGraphicShape(const otk::Spreadsheet& sheet, const std::wstring& name) {
  otk::DrawPage page = sheet.getDrawPage();
  if (!page.IsValid()) return {};
  const otk::ServiceManager serviceManager = sheet.getServiceManager();
  const int count = page.getCount();
  int wanted = 0;
  const bool byNumber = !name.empty() && name[0] == L'#';
  // The count covers shapes of every kind, so it is only an upper bound: with 5 shapes of which 2
  // are pictures, "#4" passes here and the loop then ends without a match.
  if (byNumber && (!ParseIntLenient(name.substr(1), wanted) || wanted < 1 || wanted > count))
    return {};
  int pictures = 0;
  for (int i = 0; i < count; ++i) {
    otk::Shape shape(page.getByIndex(i).get(), serviceManager);
    if (shape.getShapeType() != kGraphicShapeType) continue;
    ++pictures;
    if (byNumber ? pictures == wanted : shape.getName() == name)
      return otk::GraphicObjectShape(shape.getDispatch().get(), serviceManager);
  }
  return {};
}

void PlacePicture(const otk::ServiceManager& serviceManager, const otk::Spreadsheet& sheet,
                  const std::wstring& pictureName, const std::wstring& imagePath) {
  otk::Graphic graphic = LoadGraphic(serviceManager, imagePath);
  if (!graphic.IsValid()) return;
  otk::GraphicObjectShape shape = FindGraphicShape(sheet, pictureName);
  if (shape.IsValid()) shape.setGraphic(graphic.getDispatch().get());
}

}  // namespace tblx
