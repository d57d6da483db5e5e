// Frame element: line width rule, border-only cells and caret steps.
#include "blanks/elements/frame_element.h"

#include <algorithm>
#include <string>

#include "blanks/dialogs/element_dialogs.h"
#include "blanks/model/blank_texts.h"
#include "blanks/model/cell_metrics.h"
#include "blanks/model/blank_xml_cursor.h"
#include "core/res_text.h"
#include "core/stream_base.h"
#include "core/text_ops.h"

namespace {
// Widths outside 1 to 3, such as 0 or 7, count as 1.
std::uint8_t NormalLineWidth(std::uint8_t width) { return width >= 1 && width <= 3 ? width : 1; }
}  // namespace

// A frame has no width field of its own: the base's Style byte holds it, starting at 1.
TFrameElement::TFrameElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height)
    : TBlankElement(owner, x, y, width, height)
{
    Kind = kKindFrame;
    EditorStop = 1;
    Style = 1;
}

void TFrameElement::SetLineWidth(std::uint8_t width) { Style = NormalLineWidth(width); }

std::uint8_t TFrameElement::LineWidth() const { return NormalLineWidth(Style); }

// Takes no bytes from the stream; it only brings the Style byte into the range 1 to 3.
bool TFrameElement::LoadOwnData(TBaseStream& /*stream*/)
{
    Style = NormalLineWidth(Style);
    return true;
}

// On its own lines a frame claims just its two side columns, which leaves the inside free for
// other elements. With X = 5 and Width = 10 these are columns 5 and 14. Line -1 and lines outside
// the frame get the base's marking.
void TFrameElement::MarkColumns(std::uint8_t* mask, int length, int line, std::uint8_t marker) const
{
    if (line == -1 || line < Y || line > Y + Height - 1) {
        TBlankElement::MarkColumns(mask, length, line, marker);
        return;
    }
    for (int c : {X, X + Width - 1})
        if (c >= 0 && c < 255 && c <= length)
            mask[c] = marker;
}

// Directions 0 to 3 are up, down, right and left. Up and down from a side column leave the frame
// altogether, since the next cell would be border again. Sideways on the first or last line the
// caret moves one cell. Between them, with X = 5 and Width = 10, right leads from 5 to 6 and from
// 14 to 15, left from 14 to 13 and from 5 to 4.
void TFrameElement::NeighbourCell(int& column, int& line, int direction) const
{
    const bool onSide = column == X || column == X + Width - 1;
    const bool onEdgeLine = line == Y || line == Y + Height - 1;
    switch (direction) {
    case 0:
        if (onSide) line = Y - 1;
        break;
    case 1:
        if (onSide) line = Y + Height;
        break;
    case 2:
        column = onEdgeLine ? column + 1 : (column == X ? X + 1 : X + Width);
        break;
    case 3:
        column = onEdgeLine ? column - 1 : (column == X ? X - 1 : X + Width - 2);
        break;
    default:
        break;
    }
}

// Only the side columns belong to the frame, on its first and last line as well. With X = 5, Y =
// 2, Width = 10 and Height = 3, cell (14, 4) counts and (8, 2) does not.
bool TFrameElement::ContainsCell(int column, int line) const
{
    return (column == X || column == X + Width - 1) && Y <= line && line < Y + Height;
}

void TFrameElement::Paint(HDC dc, const TCellMetrics& screen) { Draw(dc, screen); }

// The horizontal lines run through the middles of the first line and of
// the line below the last, the rows a converted DOS blank leaves blank for
// them, so that they never cross the text lines around the frame.
void TFrameElement::BorderLines(const TCellMetrics& metrics, int& top, int& bottom) const
{
    const int a = metrics.LineHeight();
    const int below = a - ((a + 1) - (a + 1) / 2);
    top = metrics.CellToPixels(X, Y).y + below;
    bottom = metrics.CellToPixels(X, Y + Height).y + below - (LineWidth() == 2 ? 1 : 0);
}

void TFrameElement::PaintAux(HDC dc, const TCellMetrics& page) { Draw(dc, page); }

// Shared by Paint and PaintAux, which differ only in the metrics they pass. The sides run through
// the middles of the first and last column, hence Width - 1 cells plus half a character.
void TFrameElement::Draw(HDC dc, const TCellMetrics& metrics) const
{
    if (Owner == nullptr || dc == nullptr)
        return;
    const int lw = LineWidth();
    const int c = (metrics.CharWidth() + 1) / 2;
    const int odd = lw == 2 ? 1 : 0;
    const POINT at = metrics.CellToPixels(X, Y);
    const SIZE extent = metrics.CellsToPixels(Width - 1, Height);
    const int x1 = at.x + c;
    const int x2 = at.x + extent.cx + c - odd;
    int y1 = 0, y2 = 0;
    BorderLines(metrics, y1, y2);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ previous = SelectObject(dc, pen);
    // Thick lines are nested rectangles of a one-pixel pen, from the outside in: k is 1, 0, -1 for
    // width 3 and 1, 0 for width 2. With an even width the pair cannot be centred, so odd moves
    // the right and bottom lines back by one pixel to match the left and top.
    for (int k = lw / 2, n = 0; n < lw; --k, ++n) {
        MoveToEx(dc, x1 - k, y1 - k, nullptr);
        LineTo(dc, x2 + k, y1 - k);
        LineTo(dc, x2 + k, y2 + k);
        LineTo(dc, x1 - k, y2 + k);
        LineTo(dc, x1 - k, y1 - k);
    }
    // The pen has to be out of the device context before it is deleted.
    SelectObject(dc, previous);
    DeleteObject(pen);
}

// Hits count on a band around the border, the outer rectangle minus the inner one. The sides are a
// full character cell wide; for line width 1 the top band covers y1 - 1 to y1 + 1, a pixel of
// tolerance each way.
bool TFrameElement::ContainsPixel(int x, int y, const TCellMetrics& screen) const
{
    const int lw = LineWidth();
    const int odd = lw == 2 ? 1 : 0;
    const POINT at = screen.CellToPixels(X, Y);
    int y1 = 0, y2 = 0;
    BorderLines(screen, y1, y2);
    RECT outer{at.x, y1 - lw / 2 - 1, at.x + screen.CellsToPixels(Width, 0).cx, y2 + odd + lw / 2 + 2};
    const int innerLeft = screen.CellToPixels(X + 1, Y).x;
    RECT inner{innerLeft, y1 + 1 + (lw + 1) / 2, innerLeft + screen.CellsToPixels(Width - 2, 0).cx,
               y2 + odd - 1 - (lw - 1) / 2};
    // In a frame one cell wide the inner rectangle would have its right edge left of its left
    // edge; it is closed to an empty one, which cuts nothing out.
    for (RECT* r : {&outer, &inner}) {
        r->right = std::max(r->right, r->left);
        r->bottom = std::max(r->bottom, r->top);
    }
    HRGN band = CreateRectRgnIndirect(&outer);
    if (band == nullptr)
        return false;
    // Without the inner region the whole rectangle counts.
    if (HRGN hole = CreateRectRgnIndirect(&inner)) {
        CombineRgn(band, band, hole, RGN_DIFF);
        DeleteObject(hole);
    }
    const bool hit = PtInRegion(band, x, y) != FALSE;
    DeleteObject(band);
    return hit;
}

// Grows the rectangle by what the pen draws outside the centre line: nothing for width 1, left and
// top by one pixel for width 2, all four sides by one for width 3.
void TFrameElement::AdjustRepaintRect(RECT& rect) const
{
    const int lw = LineWidth();
    const int odd = lw == 2 ? 1 : 0;
    rect.left -= lw / 2;
    rect.top -= lw / 2;
    rect.right += lw / 2 - odd;
    rect.bottom += lw / 2 - odd;
}

void TFrameElement::HandleMargins(RECT& margins, const TCellMetrics& /*screen*/) const
{
    const int lw = LineWidth();
    margins.left -= lw / 2;
    margins.top -= lw / 2;
    margins.right += (lw - 1) / 2;
    margins.bottom += (lw - 1) / 2;
}

ShortStr TFrameElement::TypeName() const
{
    ShortStr text = TrimShort(LoadResString(kTextFrame));
    // The second corner names line Y + Height, where BorderLines puts the lower border, not the
    // last line inside. X = 5, Y = 2, Width = 10, Height = 3 shows as (5,2) - (14,5).
    text += "   (" + std::to_string(X) + "," + std::to_string(Y) + ") - (" + std::to_string(X + Width - 1) + "," +
            std::to_string(Y + Height) + ") ";
    return text;
}

void TFrameElement::ApplyParameters(std::uint16_t options, std::int32_t lineWidth)
{
    SetEditingOptionWord(options);
    // The low byte is kept as given; LineWidth reads values outside 1..3 as 1.
    Style = static_cast<std::uint8_t>(lineWidth);
    if (Owner != nullptr)
        Owner->SetModified(true);
}

// When the dialog returns false, neither the element nor the repaint bounds are touched.
bool TFrameElement::EditProperties(TWindowBase* parent, TElementBounds& repaint)
{
    TFrameParamsRecord record;
    record.Options = OptionWord();
    record.LineWidth = LineWidth();
    if (!RunFrameParamsDialog(parent, record))
        return false;
    ApplyParameters(record.Options, record.LineWidth);
    repaint = Bounds();
    return true;
}

bool TFrameElement::StoreXml(TBlankXmlCursor& cursor)
{
    // The type attribute is set before any child is begun, and the chain ends at the first
    // failure. The width goes out through LineWidth, so it is within 1 to 3 whatever Style holds.
    return cursor.SetAttr("type", "frame") && TBlankElement::StoreXml(cursor) && cursor.BeginElement("width") &&
           XmlPutIntText(cursor, LineWidth()) && cursor.EndElement() &&
           XmlPutStateChild(cursor, "editor_stop", EditorStop != 0) &&
           XmlPutStateChild(cursor, "auto_extend", AutoExtend != 0) &&
           XmlPutStateChild(cursor, "auto_move", AutoMove != 0);
}

bool TFrameElement::LoadXml(TBlankXmlCursor& cursor)
{
    if (!TBlankElement::LoadXml(cursor))
        return false;
    bool found = false;
    std::int32_t width = 0;
    if (!XmlReadIntChild(cursor, "width", found, width))
        return false;
    // The range is checked before the cast, which would otherwise turn 258 into a valid 2. Out of
    // range becomes 0, and SetLineWidth makes that 1.
    if (found)
        SetLineWidth(static_cast<std::uint8_t>(width >= 0 && width <= 255 ? width : 0));
    // The locals start from the current states, and the fields change only after all three reads
    // succeed. The base data and the width have been replaced by then.
    bool stop = EditorStop != 0, extend = AutoExtend != 0, move = AutoMove != 0;
    if (!XmlReadStateChild(cursor, "editor_stop", stop) || !XmlReadStateChild(cursor, "auto_extend", extend) ||
        !XmlReadStateChild(cursor, "auto_move", move))
        return false;
    EditorStop = stop;
    AutoExtend = extend;
    AutoMove = move;
    return true;
}

// The box is left, top, right, bottom. A block lying inside the frame does not select it if
// partial selection is on or the block is a single line. For example, a frame with X = 5, Y = 2,
// Width = 10 and Height = 5 stays out of a block from (7, 3) to (9, 3). Other cases follow the
// base rule.
bool TFrameElement::InSelection(const int* box, bool partial, bool block) const
{
    if (box == nullptr)
        return false;
    const bool surrounds = X < box[0] && X + Width > box[2] && Y <= box[1] && Y + Height > box[3];
    if (block && surrounds && (partial || box[1] == box[3]))
        return false;
    return TBlankElement::InSelection(box, partial, block);
}
