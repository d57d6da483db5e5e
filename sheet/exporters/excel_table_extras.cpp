// The last stage of a table sent to Excel: drawing shapes anchored to cells,
// manual page breaks and the page setup. Pixels become points through the
// exporter's divisors; body rows move down by the header row like cells.
#include <comdef.h>

#include <array>
#include <utility>

#include "sheet/exporters/dispatch_members.h"
#include "sheet/exporters/excel_exporter.h"
#include "sheet/exporters/export_texts.h"
#include "sheet/exporters/office_automation.h"
#include "sheet/exporters/word_calls.h"
#include "sheet/tasks/shapes.h"
#include "sheet/tasks/table.h"

namespace tblx {

namespace {

// Completes a worksheet whose cells are already written, adding drawings, page breaks and page
// settings in that order, each stage skipped when the table has nothing for it. Each shape is tied
// to an anchor cell whose position on the sheet is the origin for the shape's own offsets, so
// column widths and row heights must be final by then. Text boxes and pictures are handled through
// Excel's selection, which makes the order of the select calls part of the logic.
enum : unsigned { kPageText = 1020 };

// A line style other than 2 or 3 gets style 1; hiding the outline for style 0 is left to the
// caller.
int32_t DashStyle(int lineStyle) { return lineStyle == 2 ? 7 : lineStyle == 3 ? 4 : 1; }

void PutRgb(IDispatch* format, DISPID colorMember, uint32_t color) {
  ExcelPut(ExcelGetObject(format, colorMember).get(), kRgb, otk::VI4(static_cast<int32_t>(color)));
}

// Outline and fill of a frame or a text box.
void ApplyLineAndFill(IDispatch* shape, int lineStyle, int lineWidth, uint32_t lineColor, uint32_t backColor,
                      bool transparent) {
  DispatchRef line = ExcelGetObject(shape, kLine);
  if (lineStyle == 0)
    ExcelPut(line.get(), kFormatVisible, otk::VI4(0));
  else
    ExcelPut(line.get(), kDashStyle, otk::VI4(DashStyle(lineStyle)));
  PutRgb(line.get(), kForeColorOfLine, lineColor);
  ExcelPut(line.get(), kLineWeight, VR4(lineWidth));
  DispatchRef fill = ExcelGetObject(shape, kFill);
  // Transparency runs from 0, opaque, to 1, fully clear. The background colour matters only for an
  // opaque shape, so it is put only then, after the fill has been made solid.
  ExcelPut(fill.get(), kTransparency, VR4(transparent ? 1.0 : 0.0));
  if (!transparent) {
    ExcelCall(fill.get(), kSolid, kMethod);
    PutRgb(fill.get(), kForeColorOfFill, backColor);
  }
}

}  // namespace

void ExcelExporter::WriteTableExtras(const ITable& table, int headerRows) {
  const int shapes = table.ShapeCount();
  if (shapes > 0) {
    ProgressText(kShapesText);
    DispatchRef collection = ExcelGetObject(worksheet_.get(), kShapes);
    for (int i = 0; i < shapes; ++i) {
      ProgressPosition(100 * (i + 1) / shapes);
      int anchor[2] = {0, 0};
      const IShape* shape = table.Shape(i, anchor);
      if (!shape) continue;
      // The anchor holds column and row, both from zero. An anchor of 2 and 4 under a top header
      // is the cell in column 3, row 6.
      DispatchRef cell = Checked(GetCell(cells_, anchor[0] + 1, anchor[1] + 1 + headerRows));
      WriteShape(*shape, collection, cell);
      // Text boxes and pictures are left selected after drawing; this puts the selection back on a
      // cell.
      ExcelCall(cell.get(), kSelect, kMethod);
    }
  }

  if (table.VertPagebreakCount() > 0 || table.HorzPagebreakCount() > 0) {
    ProgressText(kBreaksText);
    // Excel puts a break before the cell it is given. Position 3 passes column 4, so columns 1 to
    // 3 stay ahead of the break.
    DispatchRef vertical = ExcelGetObject(worksheet_.get(), kVPageBreaks);
    for (int i = 0; i < table.VertPagebreakCount(); ++i)
      if (const IPagebreak* pagebreak = table.VertPagebreak(i))
        ExcelCall(vertical.get(), kAdd, kMethod, {otk::VObj(Checked(GetCell(cells_, pagebreak->Position() + 1, 1)).get())});
    // Rows also count the header: position 10 under a top header passes row 12, leaving the header
    // and ten body rows above the break.
    DispatchRef horizontal = ExcelGetObject(worksheet_.get(), kHPageBreaks);
    for (int i = 0; i < table.HorzPagebreakCount(); ++i)
      if (const IPagebreak* pagebreak = table.HorzPagebreak(i))
        ExcelCall(horizontal.get(), kAdd, kMethod,
                  {otk::VObj(Checked(GetCell(cells_, 1, pagebreak->Position() + 1 + headerRows)).get())});
  }

  const TablePageSetup* page = table.PageSetup();
  // Each bit of the flags switches on one group of settings, and a group whose bit is clear keeps
  // what the sheet has.
  if (!page || page->flags == 0) return;
  ProgressText(kPageText);
  DispatchRef setup = ExcelGetObject(worksheet_.get(), kPageSetup);
  if (page->flags & 1) ExcelPut(setup.get(), kOrientation, otk::VI4(page->landscape ? 2 : 1));
  if (page->flags & 2) {
    // A scale out of range is dropped and the zoom stays as it was, while the margins and the page
    // fit below still go through.
    try {
      ExcelPut(setup.get(), kZoom, otk::VI4(static_cast<int32_t>(page->scale)));
    } catch (const _com_error&) {  // Excel takes 10 to 400 per cent
    }
  }
  if (page->flags & 4) {
    const std::pair<DISPID, double> margins[] = {{kLeftMargin, page->leftMargin},
                                                 {kTopMargin, page->topMargin},
                                                 {kRightMargin, page->rightMargin},
                                                 {kBottomMargin, page->bottomMargin}};
    for (const auto& [member, centimetres] : margins) {
      // Excel keeps margins in points, so its own conversion is used: 2 centimetres come back as
      // about 56.7.
      Variant points = ExcelCall(application_.get(), kCentimetersToPoints, kMethod, {otk::VR8(centimetres)});
      ExcelPut(setup.get(), member, points);
    }
  }
  if (page->flags & 8) {
    ExcelPut(setup.get(), kFitToPagesWide, otk::VI4(page->pagesAcross));
    ExcelPut(setup.get(), kFitToPagesTall, otk::VI4(page->pagesDown));
    // Excel obeys the page counts only while Zoom is false. Coming after the scale, this also
    // means that fitting wins when both bits are set.
    ExcelPut(setup.get(), kZoom, otk::VBool(false));
  }
}

void ExcelExporter::WriteShape(const IShape& shape, const DispatchRef& shapes, const DispatchRef& cell) {
  const double cellLeft = ExcelGetAs(cell.get(), kLeft, VT_R8).dblVal;
  const double cellTop = ExcelGetAs(cell.get(), kTop, VT_R8).dblVal;
  const double cx = columnWidthDivisor_, cy = rowHeightDivisor_;
  // Offsets are scaled and then added to the cell's corner, while width and height are only
  // scaled. With the cell at 96 points and a divisor of 1.25, a left offset of 20 gives 96 + 16 =
  // 112.
  auto rectangle = [&](const ShapeRect& r) {
    return std::array<Variant, 4>{VR4(cellLeft + r.left / cx), VR4(cellTop + r.top / cy), VR4(r.width / cx),
                                  VR4(r.height / cy)};
  };

  if (const ILineShape* line = AsLineShape(&shape)) {
    const ShapePoint begin = line->Begin(), end = line->End();
    // Unlike the rectangle used for the other shapes, a line takes two end points, so the cell's
    // corner is added to both.
    DispatchRef added = ExcelCallObject(shapes.get(), kAddLine,
                                        {VR4(cellLeft + begin.x / cx), VR4(cellTop + begin.y / cy),
                                         VR4(cellLeft + end.x / cx), VR4(cellTop + end.y / cy)});
    DispatchRef format = ExcelGetObject(added.get(), kLine);
    ExcelPut(format.get(), kDashStyle, otk::VI4(DashStyle(line->LineStyle())));
    PutRgb(format.get(), kForeColorOfLine, line->LineColor());
    ExcelPut(format.get(), kLineWeight, VR4(line->LineWidth()));
    if (line->BeginArrow()) ExcelPut(format.get(), kBeginArrowhead, otk::VI4(2));
    if (line->EndArrow()) ExcelPut(format.get(), kEndArrowhead, otk::VI4(2));
  } else if (const IFrameShape* frame = AsFrameShape(&shape)) {
    auto r = rectangle(frame->Location());
    DispatchRef added = ExcelCallObject(shapes.get(), kAddShape, {otk::VI4(1), r[0], r[1], r[2], r[3]});
    ApplyLineAndFill(added.get(), frame->LineStyle(), frame->LineWidth(), frame->LineColor(), frame->BackColor(),
                     frame->Transparent() != 0);
  } else if (const ITextShape* text = AsTextShape(&shape)) {
    auto r = rectangle(text->Location());
    const int32_t orientation = text->Angle() == 90 ? 3 : text->Angle() == 270 ? 2 : 1;
    DispatchRef added = ExcelCallObject(shapes.get(), kAddTextbox, {otk::VI4(orientation), r[0], r[1], r[2], r[3]});
    // The text, alignment and font below are set through the application's selection, so the new
    // box must be selected first; otherwise they would land on whatever was selected before.
    ExcelCall(added.get(), kSelect, kMethod, {VMissing()});
    DispatchRef selection = ExcelGetObject(application_.get(), kSelection);
    DispatchRef characters = ExcelCallObject(selection.get(), kCharacters, {VMissing(), VMissing()});
    ExcelPut(characters.get(), kText, otk::VStr(text->Text()));
    SetHorizontalAlignment(selection, text->HorzAlignment());
    SetVerticalAlignment(selection, text->VertAlignment());
    DispatchRef font = ExcelGetObject(selection.get(), kFont);
    if (text->Font()) ApplyExcelFont(*text->Font(), font);
    // Put after the font and outside its condition, so the text gets its colour even when the
    // shape brings no font of its own.
    ExcelPut(font.get(), kColor, otk::VI4(static_cast<int32_t>(text->TextColor())));
    ApplyLineAndFill(added.get(), text->LineStyle(), text->LineWidth(), text->LineColor(), text->BackColor(),
                     text->Transparent() != 0);
  } else if (const IImageShape* image = AsImageShape(&shape)) {
    ExcelCall(cell.get(), kSelect, kMethod);
    DispatchRef pictures = ExcelCallObject(worksheet_.get(), kPictures, {VMissing()});
    DispatchRef picture = ExcelCallObject(pictures.get(), kInsert, {otk::VStr(image->FileName()), VMissing()});
    ExcelCall(picture.get(), kSelect, kMethod, {VMissing()});
    DispatchRef range = ExcelGetObject(picture.get(), kShapeRange);
    // Set before the sizes, because a locked ratio makes each size change the other. The height is
    // put last and therefore decides: a 200 by 100 picture placed in 100 by 80 first becomes 100
    // by 50, then 160 by 80.
    ExcelPut(range.get(), kLockAspectRatio, otk::VI4(image->KeepRatio() ? -1 : 0));
    auto r = rectangle(image->Location());
    const DISPID places[] = {kLeft, kTop, kWidth, kHeight};
    for (int i = 0; i < 4; ++i) ExcelPut(range.get(), places[i], r[static_cast<size_t>(i)]);
  }
}

}  // namespace tblx
