// Page break element.
#include "blanks/elements/page_break_element.h"

#include "blanks/model/blank_texts.h"
#include "blanks/model/cell_metrics.h"
#include "blanks/model/blank_xml_cursor.h"
#include "core/res_text.h"

// Keeps a page break as a line number alone and shows it as a dashed line a little above that
// line's cells. Painting, hit testing and the tracker margins all take the height from BreakLineY,
// so the line seen is the line that can be pressed. Moving and loading put the column back to 1,
// and XML carries only Y.
TPageBreakElement::TPageBreakElement(TElementOwner* owner, std::int32_t y)
    : TBlankElement(owner, 1, y, kBreakWidth, 0)
{
    Kind = kKindPageBreak;
}

bool TPageBreakElement::MoveTo(std::int32_t /*x*/, std::int32_t y)
{
    X = 1;
    Y = y;
    return true;
}

namespace {
int BreakLineY(const TCellMetrics& metrics, int at)
{
    const int a = metrics.LineHeight();
    // With a line height of 16 the result is at + 8 - 16 - 1, nine pixels above at.
    return at + (a + 1) / 2 - a - 1;
}
}  // namespace

void TPageBreakElement::Paint(HDC dc, const TCellMetrics& screen)
{
    if (Owner == nullptr || dc == nullptr)
        return;
    const POINT at = screen.CellToPixels(X, Y);
    const SIZE extent = screen.CellsToPixels(Width, Height);
    const int x1 = at.x + (screen.CharWidth() + 1) / 2;
    const int y = BreakLineY(screen, at.y);
    // The width must stay 1, as GDI draws the dashed styles of CreatePen only at that width.
    HPEN pen = CreatePen(PS_DASHDOTDOT, 1, RGB(0, 0, 0));
    HGDIOBJ previous = SelectObject(dc, pen);
    MoveToEx(dc, x1, y, nullptr);
    LineTo(dc, x1 + extent.cx, y);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

bool TPageBreakElement::ContainsPixel(int /*x*/, int y, const TCellMetrics& screen) const
{
    if (Owner == nullptr)
        return false;
    const int line = BreakLineY(screen, screen.CellToPixels(X, Y).y);
    // Five pixel rows hit: for a line at 91 these are 89 to 93.
    return y >= line - 2 && y <= line + 2;
}

void TPageBreakElement::HandleMargins(RECT& margins, const TCellMetrics& screen) const
{
    // Starting from 0 gives the bare offset, -9 for a line height of 16.
    margins.top += BreakLineY(screen, 0);
}

ShortStr TPageBreakElement::TypeName() const
{
    return LoadResString(kTextPageBreakName);
}

bool TPageBreakElement::StoreXml(TBlankXmlCursor& cursor)
{
    return cursor.SetAttr("type", "page_break") && cursor.BeginElement("location") &&
           XmlSetIntAttr(cursor, "Y", Y) && cursor.EndElement();
}

bool TPageBreakElement::LoadXml(TBlankXmlCursor& cursor)
{
    // Without a location the break keeps its line and loading still succeeds.
    if (!cursor.FindChild("location"))
        return true;
    XmlGetIntAttr(cursor, "Y", Y);
    X = 1;
    // FindChild moved into the child, so the cursor has to be brought back out.
    return cursor.EndElement();
}
