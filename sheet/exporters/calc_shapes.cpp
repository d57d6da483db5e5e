// The drawing shapes of a table export on the sheet's draw page, and the
// finders of pictures and charts a template already holds.
#include "sheet/exporters/calc_shapes.h"

#include <functional>
#include <stdexcept>

#include "sheet/exporters/calc_exporter.h"
#include "sheet/exporters/office_helpers.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/shapes.h"
#include "sheet/tasks/text_routines.h"

namespace tblx {

// Puts the drawing shapes of an export on a sheet and finds pictures and charts that are already
// there. AddShape picks a method by shape type. Lines, frames and text boxes are created, placed
// relative to the anchor cell, added to the working sheet's draw page and then styled. Pictures
// take another path: a command inserts them on the active sheet, and the new shape is then picked
// up as the last one on the page. Both finders share FindOnPage and differ in the test and the
// name they hand it.
const wchar_t* const kChartClassId = L"12dcae26-281f-416f-a234-c3086127382e";

namespace {

constexpr unsigned kArrowText = 1028;
// The suite's own name of its arrow head: the one it knows in every language.
const wchar_t* const kSuiteArrowName = L"Arrow";
const wchar_t* const kGraphicShapeType = L"com.sun.star.drawing.GraphicObjectShape";
const wchar_t* const kOleShapeType = L"com.sun.star.drawing.OLE2Shape";

constexpr int kShapeLineNone = 0, kShapeLineSolid = 1, kShapeLineDash = 2;
constexpr int kFillStyleNone = 0, kFillStyleSolid = 1;
constexpr int kDashStyleRect = 0, kDashStyleRound = 1;

// The results are in 1/100 mm: code 2 gives 0.7 mm, and a code outside 1 to 3 gives 0.01 mm.
int LineWidthHmm(int code) {
  switch (code) {
    case 1: return 35;
    case 2: return 70;
    case 3: return 88;
    default: return 1;
  }
}

// Over the page's shapes in index order: "#n" counts the accepted shapes,
// any other name asks for the first accepted one of exactly that name.
otk::Shape FindOnPage(const otk::Spreadsheet& sheet, const std::wstring& name,
                      const std::function<bool(const otk::Shape&)>& accept,
                      const std::function<std::wstring(const otk::Shape&)>& nameOf) {
  otk::DrawPage page = sheet.getDrawPage();
  const int count = page.getCount();
  // A leading "#" always means a number, so a shape whose real name starts with "#" cannot be
  // found by that name. An empty name finds the first accepted shape that has no name.
  const bool byNumber = !name.empty() && name[0] == L'#';
  int wanted = 0;
  if (byNumber && (!ParseIntLenient(name.substr(1), wanted) || wanted < 1 || wanted > count))
    return {};
  for (int i = 0, seen = 0; i < count; ++i) {
    otk::Shape shape(page.getByIndex(i).get(), sheet.getServiceManager());
    if (!accept(shape)) continue;
    // The counter moves only for accepted shapes: on a page holding a picture, a line and a
    // picture, "#2" is the shape at index 2.
    if (byNumber ? ++seen == wanted : nameOf(shape) == name) return shape;
  }
  return {};
}

// Only the suite's identifier is lowered before the comparison, so kChartClassId itself must stay
// in lower case.
bool IsChartClass(std::wstring classId) {
  std::wstring chart = kChartClassId;
  ToLowerText(classId);
  return classId == chart;
}

// The arrow head by the name the program gives it; a suite that knows no
// head of that name (one in another language) gets its own name for it.
void SetArrowName(const otk::LineProperties& line, bool start) {
  auto set = [&](const std::wstring& name) {
    start ? line.setLineStartName(name) : line.setLineEndName(name);
  };
  // Only the first attempt is guarded: if the suite refuses its own name as well, that error
  // reaches the caller.
  try {
    set(LoadResourceText(kArrowText));
  } catch (const std::runtime_error&) {
    set(kSuiteArrowName);
  }
}

}  // namespace

void PlaceAtCell(const otk::XShape& shape, const otk::XPropertySet& anchor, int offsetX, int offsetY) {
  otk::DispatchRef position;
  otk::GetObjectProperty(anchor, L"Position", position);
  otk::Point point = otk::ReadPoint(anchor.getServiceManager(), position.get());
  // Only the offsets are converted; the cell's position already comes in the suite's 1/100 mm.
  point.X += otk::PixelsToHmm(offsetX);
  point.Y += otk::PixelsToHmm(offsetY);
  shape.setPosition(point);
}

void PlaceAndSize(const otk::XShape& shape, const otk::XPropertySet& anchor, const ShapeRect& rect) {
  PlaceAtCell(shape, anchor, rect.left, rect.top);
  shape.setSize({otk::PixelsToHmm(rect.width), otk::PixelsToHmm(rect.height)});
}

void SetFill(const otk::XPropertySet& shape, bool transparent, uint32_t colorRef) {
  otk::FillProperties fill(shape);
  fill.setFillStyle(transparent ? kFillStyleNone : kFillStyleSolid);
  // Red and blue change places: a pure red of 0x0000FF is passed on as 0xFF0000.
  fill.setFillColor(static_cast<int>(otk::ColorRefToRgb(colorRef)));
}

void SetLine(const otk::XPropertySet& shape, int style, int width, uint32_t colorRef) {
  otk::LineProperties line(shape);
  // Styles 2 and 3 both become the suite's dash style; the pattern set further down tells them
  // apart.
  const int lineStyle = style == 1 ? kShapeLineSolid
                        : style == 2 || style == 3 ? kShapeLineDash
                                                   : kShapeLineNone;
  line.setLineStyle(lineStyle);
  line.setLineColor(static_cast<int>(otk::ColorRefToRgb(colorRef)));
  line.setLineWidth(LineWidthHmm(width));
  // Colour and width are set for every style, even for no line; only the dash pattern is left out
  // for the others.
  if (lineStyle != kShapeLineDash) return;
  otk::LineDash dash;
  // In 1/100 mm, style 3 draws marks of 1 mm with gaps of 0.5 mm, and style 2 draws dashes of 5 mm
  // with gaps of 2 mm.
  if (style == 3) {
    dash.Style = kDashStyleRound;
    dash.Dots = 1;
    dash.DotLen = 100;
  } else {
    dash.Style = kDashStyleRect;
    dash.Dashes = 1;
    dash.DashLen = 500;
  }
  dash.Distance = style == 3 ? 50 : 200;
  line.setLineDash(dash);
}

// Relies on a newly added shape standing at the highest index. If that shape is no picture the
// result is empty; earlier shapes are not searched.
otk::GraphicObjectShape LastGraphicShape(const otk::Spreadsheet& sheet) {
  otk::DrawPage page = sheet.getDrawPage();
  const int count = page.getCount();
  if (count <= 0) return {};
  otk::GraphicObjectShape last(page.getByIndex(count - 1).get(), sheet.getServiceManager());
  if (last.getShapeType() != kGraphicShapeType) return {};
  return last;
}

otk::GraphicObjectShape FindGraphicShape(const otk::Spreadsheet& sheet, const std::wstring& name) {
  otk::Shape found = FindOnPage(
      sheet, name, [](const otk::Shape& shape) { return shape.getShapeType() == kGraphicShapeType; },
      [](const otk::Shape& shape) { return shape.getName(); });
  return otk::GraphicObjectShape(found);
}

otk::OLE2Shape FindChartShape(const otk::Spreadsheet& sheet, const std::wstring& name) {
  otk::Shape found = FindOnPage(
      sheet, name,
      [](const otk::Shape& shape) {
        // The type test comes first so that the class identifier is asked only of OLE shapes.
        return shape.getShapeType() == kOleShapeType && IsChartClass(otk::OLE2Shape(shape).getCLSID());
      },
      [](const otk::Shape& shape) { return otk::OLE2Shape(shape).getLinkDisplayName(); });
  return otk::OLE2Shape(found);
}

// --- the exporter's shapes ------------------------------------------------------

void OOoCalcExporter::AddShape(const otk::SheetCell& anchor, const IShape& shape) {
  // The casts trust Type(): a shape must report the type whose interface it implements. Unknown
  // types are skipped without an error.
  switch (shape.Type()) {
    case kShapeLine:
      AddLineShape(anchor, static_cast<const ILineShape&>(shape));
      break;
    case kShapeFrame:
      AddRectangleShape(anchor, static_cast<const IFrameShape&>(shape));
      break;
    case kShapeText:
      AddTextShape(anchor, static_cast<const ITextShape&>(shape));
      break;
    case kShapeImage:
      AddImageShape(anchor, static_cast<const IImageShape&>(shape));
      break;
    default:
      break;
  }
}

void OOoCalcExporter::AddToDrawPage(const otk::XShape& shape) {
  // Shapes go to the session's working sheet, active or not, so the anchor cell should belong to
  // that sheet.
  session_->CurrentSheet().getDrawPage().add(shape);
}

// Place and size go before the shape is on the page, the looks after.
void OOoCalcExporter::AddLineShape(const otk::SheetCell& anchor, const ILineShape& line) {
  otk::LineShape shape = otk::LineShape::Create(serviceManager_, session_->Document());
  const ShapePoint begin = line.Begin(), end = line.End();
  // The begin point fixes the position and the end point only gives the extent: from (10, 40) to
  // (60, 10) the size is 50 by -30 pixels before conversion.
  PlaceAtCell(shape, anchor, begin.x, begin.y);
  // A line drawn leftwards or upwards keeps its negative extent.
  shape.setSize({otk::PixelsToHmm(end.x - begin.x), otk::PixelsToHmm(end.y - begin.y)});
  AddToDrawPage(shape);
  SetLine(shape, line.LineStyle(), line.LineWidth(), line.LineColor());
  if (line.BeginArrow()) SetArrowName(shape, true);
  if (line.EndArrow()) SetArrowName(shape, false);
}

void OOoCalcExporter::AddRectangleShape(const otk::SheetCell& anchor, const IFrameShape& frame) {
  otk::RectangleShape shape = otk::RectangleShape::Create(serviceManager_, session_->Document());
  PlaceAndSize(shape, anchor, frame.Location());
  AddToDrawPage(shape);
  SetFill(shape, frame.Transparent() != 0, frame.BackColor());
  SetLine(shape, frame.LineStyle(), frame.LineWidth(), frame.LineColor());
}

void OOoCalcExporter::AddTextShape(const otk::SheetCell& anchor, const ITextShape& box) {
  otk::RectangleShape shape = otk::RectangleShape::Create(serviceManager_, session_->Document());
  const int angle = box.Angle();
  ShapeRect rect = box.Location();
  if (angle == 90 || angle == 270) {
    // Turned about its centre: the box the suite rotates is the upright one.
    const int w = rect.width, h = rect.height;
    // Width and height swap around a fixed centre. A box at (0, 0) of 100 by 40 moves to (30, -30)
    // and becomes 40 by 100; its centre stays at (50, 20). Halves are whole numbers, so odd sizes
    // may shift it by half a pixel.
    rect.left += w / 2 - h / 2;
    rect.top += h / 2 - w / 2;
    rect.width = h;
    rect.height = w;
  }
  PlaceAndSize(shape, anchor, rect);
  AddToDrawPage(shape);
  SetFill(shape, box.Transparent() != 0, box.BackColor());
  SetLine(shape, box.LineStyle(), box.LineWidth(), box.LineColor());
  shape.setString(box.Text());
  otk::SetIntProperty(shape, L"CharColor", static_cast<int>(otk::ColorRefToRgb(box.TextColor())));
  // A box without a font keeps the one the new shape came with.
  if (box.Font()) ApplyFont(*box.Font(), shape);
  // The suite takes 1/100 degree and turns the other way round: 90 becomes 27000 and 270 becomes
  // 9000. An angle of 0 gives 36000, a full turn that changes nothing.
  shape.setRotateAngle(36000 - angle * 100);
  // Codes 2 and 3 become 1 and 2 in both directions; anything else, 1 included, becomes 0.
  const int horizontal = box.HorzAlignment() == 2 ? 1 : box.HorzAlignment() == 3 ? 2 : 0;
  const int vertical = box.VertAlignment() == 2 ? 1 : box.VertAlignment() == 3 ? 2 : 0;
  shape.setTextHorizontalAdjust(horizontal);
  shape.setTextVerticalAdjust(vertical);
}

void OOoCalcExporter::AddImageShape(const otk::SheetCell& anchor, const IImageShape& image) {
  otk::PropertyValues arguments;
  arguments.emplace_back(L"FileName", otk::VStr(otk::PathToFileURL(image.FileName())));
  // The image is embedded and not linked, so the document does not need the file later.
  arguments.emplace_back(L"AsLink", otk::VBool(false));
  // A picture that could not be inserted must not move the one before it:
  // only a page that gained a shape has the new picture last.
  const int before = session_->ActiveSheet().getDrawPage().getCount();
  session_->ExecuteDispatch(L".uno:InsertGraphic", arguments);
  otk::Spreadsheet active = session_->ActiveSheet();
  if (active.getDrawPage().getCount() <= before) return;
  otk::GraphicObjectShape inserted = LastGraphicShape(active);
  if (inserted.IsValid()) PlaceAndSize(inserted, anchor, image.Location());
}

void OOoCalcExporter::PlacePicture(const otk::Spreadsheet& sheet, const std::wstring& pictureName,
                                   const std::wstring& imagePath) {
  // Loaded before the search, so a file that yields no graphic ends the call without the draw page
  // being read.
  otk::Graphic graphic = LoadGraphic(serviceManager_, imagePath);
  if (!graphic.IsValid()) return;
  otk::GraphicObjectShape shape = FindGraphicShape(sheet, pictureName);
  if (shape.IsValid()) shape.setGraphic(graphic.getDispatch().get());
}

}  // namespace tblx
