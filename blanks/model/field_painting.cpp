// Field element: its cell in the blank editor and the font it is drawn with.
#include <windows.h>

#include <cstring>

#include "blanks/model/cell_metrics.h"
#include "blanks/model/field_element.h"
#include "core/std_fonts.h"

namespace {

// Draws a field's cell in the blank editor and chooses the font for its text. Paint works out the
// cell from the metrics, fills it, gets a font from CreateFieldFont, writes the source and draws
// the edges over it. CreateFieldFont either hands back the font already selected in the device
// context or makes a new one, and its answer tells the caller whether to delete it. The device
// context must therefore hold the editor's font before either is called.
LOGFONTA AsLogFont(const TFieldFont& bytes)
{
    static_assert(sizeof(LOGFONTA) == std::tuple_size_v<TFieldFont>);
    LOGFONTA font{};
    std::memcpy(&font, bytes.data(), sizeof font);
    font.lfFaceName[LF_FACESIZE - 1] = '\0';
    return font;
}

bool ScreenAt96Dpi() { return GetScreenDpiY() == 96; }

}  // namespace

bool CreateFieldFont(const TFieldElement& field, HDC dc, HFONT& font, bool bold, bool unscaled)
{
    const bool rotated = field.FieldKind == kFieldOutput && field.Orientation != 0;
    HFONT editorFont = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
    LOGFONTA description{};
    GetObjectA(editorFont, sizeof description, &description);
    const bool wantBold = bold || FieldIsBold(field);
    // An own font keeps its own weight: bold is applied only to descriptions taken from the device
    // context.
    if (field.Font || rotated) {
        if (field.Font)
            description = AsLogFont(*field.Font);
        else if (wantBold)
            description.lfWeight = FW_BOLD;
        if (rotated) {
            // Tenths of a degree, counterclockwise: orientation 1 gives 270 degrees, text running
            // down. The mask keeps the index within the table, so 5 acts as 1.
            static const LONG kTenths[4] = {0, 2700, 1800, 900};
            description.lfEscapement = description.lfOrientation = kTenths[field.Orientation & 3];
        }
    } else if (!wantBold && (!unscaled || ScreenAt96Dpi())) {
        // The editor's own font is ready in the device context; its
        // description is the unscaled one only at 96 dots per inch.
        font = editorFont;
        return false;
    } else if (wantBold) {
        description.lfWeight = FW_BOLD;
        font = CreateFontIndirectA(&description);
        return font != nullptr;
    }
    // Only an own font is scaled; a description taken from the device context belongs to a font
    // already in use there.
    if (!unscaled && field.Font && !ScreenAt96Dpi())
        ScaleFontRecForDpi(description);
    font = CreateFontIndirectA(&description);
    return font != nullptr;
}

void TFieldElement::HandleMargins(RECT& margins, const TCellMetrics& screen) const
{
    WidenHandleMargins(*this, margins, screen);
}

void TFieldElement::Paint(HDC dc, const TCellMetrics& screen)
{
    if (dc == nullptr)
        return;
    const int g = screen.LineGap();
    const POINT at = screen.CellToPixels(X, Y);
    const SIZE extent = screen.CellsToPixels(Width, Height);
    // The cell reaches half the line gap, rounded down, plus one pixel beyond the text rows: with
    // a gap of 3, two pixels above and two below.
    const RECT cell{at.x + 1, at.y + (g + 1) / 2 - g - 1, at.x + extent.cx - 1,
                    at.y + extent.cy + g - (g + 1) / 2 + 1};
    const bool output = FieldKind == kFieldOutput;
    const COLORREF back = output && BackColor ? COLORREF(*BackColor & 0xFFFFFF) : GetSysColor(COLOR_BTNFACE);
    const COLORREF text = output && TextColor ? COLORREF(*TextColor & 0xFFFFFF) : GetSysColor(COLOR_WINDOWTEXT);
    const int saved = SaveDC(dc);

    HBRUSH fill = CreateSolidBrush(back);
    const RECT inside{cell.left + 2, cell.top + 2, cell.right, cell.bottom};
    FillRect(dc, &inside, fill);
    DeleteObject(fill);

    HFONT font = nullptr;
    const bool made = CreateFieldFont(*this, dc, font, true, false);
    SelectObject(dc, font);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    SetBkMode(dc, OPAQUE);
    // The gap terms cancel those in cell.top, so the text starts exactly at at.y.
    RECT area{cell.left + 4, cell.top + g - (g + 1) / 2 + 1, cell.right - 4, cell.bottom};
    if (output && Orientation != 0) {
        // A turned text starts at another corner: top right when running down, bottom right when
        // upside down, bottom left when running up.
        POINT origin{area.right - 2, area.top};
        if (Orientation == 2)
            origin = POINT{area.right - 2, area.bottom - 2};
        else if (Orientation == 3)
            origin = POINT{area.left, area.bottom - 2};
        ExtTextOutA(dc, origin.x, origin.y, ETO_CLIPPED, &area, Source.data(), static_cast<UINT>(Source.size()),
                    nullptr);
    } else if (area.right > area.left) {
        // Skipped when the cell is 10 pixels wide or less, as the margins then leave no room.
        DrawTextA(dc, Source.c_str(), static_cast<int>(Source.size()), &area, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE);
    }

    // The window-frame outline, inside it a sunken (output) or raised
    // (input) edge.
    auto line = [&](COLORREF colour, std::initializer_list<POINT> points) {
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        HGDIOBJ previous = SelectObject(dc, pen);
        Polyline(dc, points.begin(), static_cast<int>(points.size()));
        SelectObject(dc, previous);
        DeleteObject(pen);
    };
    const int l = cell.left, t = cell.top, r = cell.right - 1, b = cell.bottom - 1;
    line(GetSysColor(COLOR_WINDOWFRAME), {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}});
    const COLORREF topLeft = GetSysColor(output ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    const COLORREF bottomRight = GetSysColor(output ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    // Polyline leaves out its last point, so this line stops at r - 1 and does not touch the
    // frame.
    line(topLeft, {{l + 1, b - 1}, {l + 1, t + 1}, {r, t + 1}});
    line(bottomRight, {{l + 2, b - 1}, {r - 1, b - 1}, {r - 1, t + 1}});

    // Takes the font out of the device context, which must happen before it is deleted.
    RestoreDC(dc, saved);
    if (made)
        DeleteObject(font);
}
