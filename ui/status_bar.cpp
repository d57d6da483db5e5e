// The status bar window.
#include "ui/status_bar.h"

#include <algorithm>
#include <memory>

#include "core/std_fonts.h"
#include "ui/window_base.h"

namespace {

// The user's status font; the stock one until the standard fonts exist.
HFONT StatusFont()
{
    HFONT font = StdFont(sfStatus);
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The pane's bitmap (owned by the caller) and its size; nil when the
// program has no bitmap of that name.
HBITMAP PaneBitmap(const TStatusPane& pane, SIZE& size)
{
    // The size stays 0 by 0 when the bitmap cannot be loaded.
    size = SIZE{0, 0};
    HBITMAP bitmap = LoadBitmapA(ProgramInstance(), pane.Text.c_str());
    BITMAP info{};
    if (bitmap && GetObjectA(bitmap, sizeof info, &info))
        size = SIZE{info.bmWidth, info.bmHeight};
    return bitmap;
}

TStatusPaneSource* SourceOf(HWND window)
{
    // Null until CreateStatusBar has stored the function, so messages sent during creation find
    // none.
    return reinterpret_cast<TStatusPaneSource*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Works in two passes: panes at the right take their room first, then the others share what is
// left. The result has one rectangle per pane, in the same order. The status font must be selected
// in dc, as widths are measured with it.
std::vector<RECT> PaneRects(HDC dc, const RECT& area, const std::vector<TStatusPane>& panes)
{
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // At least 1, so that the tests against average below also drop panes of zero or negative
    // width.
    const int average = std::max<int>(1, metrics.tmAveCharWidth);
    auto width = [&](const TStatusPane& pane) {
        SIZE size{};
        if (pane.WidthCode & spBitmap) {
            if (HBITMAP bitmap = PaneBitmap(pane, size))
                DeleteObject(bitmap);
            // Of the 5 extra pixels, 4 are the margins PaintStatusBar leaves inside the frame.
            return static_cast<int>(size.cx) + 5;
        }
        GetTextExtentPoint32A(dc, pane.Text.c_str(), static_cast<int>(pane.Text.size()), &size);
        // A least width of 10 at an average of 7 pixels gives 70; a text of 52 pixels makes the
        // pane 75 wide, one of 90 makes it 95.
        return std::max<int>(static_cast<int>(pane.WidthCode & 0xFFFF) * average, size.cx) + 5;
    };
    std::vector<RECT> rects(panes.size(), RECT{0, 0, 0, 0});
    int left = area.left, right = area.right;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        if (!(panes[i].WidthCode & spAtRight))
            continue;
        const int w = std::min(width(panes[i]), right - left - 4);
        // A pane too narrow here is skipped and the next one tried, since a smaller one may still
        // fit.
        if (w < average)
            continue;
        // In a bar from 0 to 300 a pane of 75 gets 225 to 300, and right becomes 224, which leaves
        // a pixel between neighbours.
        right -= w;
        rects[i] = RECT{right, area.top + 1, right + w, area.bottom - 1};
        right -= 1;
    }
    for (std::size_t i = 0; i < panes.size(); ++i) {
        if (panes[i].WidthCode & spAtRight)
            continue;
        // After a pane with spFillRest, left is one past right, so the next width is -1 and the
        // loop ends: left-hand panes behind it are not shown.
        int w = panes[i].WidthCode & spFillRest ? right - left : std::min(width(panes[i]), right - left);
        if (w < average)
            break;
        rects[i] = RECT{left, area.top + 1, left + w, area.bottom - 1};
        left += w + 1;
    }
    return rects;
}

void PaintStatusBar(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT area{};
    GetClientRect(window, &area);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    if (!StatusBarInFrame(window)) {
        RECT line{area.left, area.top, area.right, area.top + 1};
        FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // One pixel for the line and one of space. StatusPaneRects makes the same shift, and the
        // two must agree.
        area.top += 2;
    }
    // Selected before PaneRects measures, so that the widths suit the font drawn with.
    HGDIOBJ oldFont = SelectObject(dc, StatusFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const TStatusPaneSource* source = SourceOf(window);
    // Asked once per paint, so rectangles and texts come from the same list. Without a source the
    // bar is drawn with no panes.
    const std::vector<TStatusPane> panes = source && *source ? (*source)() : std::vector<TStatusPane>{};
    const std::vector<RECT> rects = PaneRects(dc, area, panes);
    for (std::size_t i = 0; i < panes.size(); ++i) {
        RECT frame = rects[i];
        if (frame.right <= frame.left)
            continue;
        DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
        RECT inner{frame.left + 2, frame.top, frame.right - 2, frame.bottom};
        if (panes[i].WidthCode & spBitmap) {
            SIZE size{};
            if (HBITMAP bitmap = PaneBitmap(panes[i], size)) {
                HDC memory = CreateCompatibleDC(dc);
                HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
                // A bitmap 16 high in a pane of 20 starts 2 pixels down; one that is too high
                // starts at the top and is cut at the bottom.
                BitBlt(dc, inner.left, inner.top + std::max<int>(0, (inner.bottom - inner.top - size.cy) / 2),
                       std::min<int>(size.cx, inner.right - inner.left), std::min<int>(size.cy, inner.bottom - inner.top),
                       memory, 0, 0, SRCCOPY);
                // GDI does not delete a bitmap that is still selected into a device context, so
                // the old one goes back first.
                SelectObject(memory, oldBitmap);
                DeleteDC(memory);
                DeleteObject(bitmap);
            }
            continue;
        }
        DrawTextA(dc, panes[i].Text.c_str(), static_cast<int>(panes[i].Text.size()), &inner,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
    EndPaint(window, &paint);
}

LRESULT CALLBACK StatusBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: PaintStatusBar(window); return 0;
    // Claims the erasing as done; PaintStatusBar fills the whole area itself, which avoids
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_NCDESTROY:
        // The last message a window gets, so the function allocated by CreateStatusBar is freed
        // here; deleting null does nothing.
        delete SourceOf(window);
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        return DefWindowProcA(window, message, wParam, lParam);
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

HWND CreateStatusBar(HWND parent, TStatusPaneSource panes)
{
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &StatusBarProc;
    windowClass.hInstance = ProgramInstance();
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kStatusBarClass;
    // For a second bar this fails because the class exists already; the result is ignored and the
    // registered class is used.
    RegisterClassA(&windowClass);
    HWND bar = CreateWindowExA(0, kStatusBarClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                               parent, nullptr, ProgramInstance(), nullptr);
    // The function is allocated only once the window exists, and from then on the window owns it.
    // The bar starts with size zero, so the caller has to place it.
    if (bar)
        SetWindowLongPtrA(bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new TStatusPaneSource(std::move(panes))));
    return bar;
}

int StatusBarHeight(HWND statusBar)
{
    HDC dc = GetDC(statusBar);
    HGDIOBJ old = SelectObject(dc, StatusFont());
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(statusBar, dc);
    // A text height of 16 gives 20 inside a frame and 24 outside.
    return std::max<int>(16, metrics.tmHeight + 4 + (StatusBarInFrame(statusBar) ? 0 : 4));
}

bool StatusBarInFrame(HWND statusBar)
{
    HWND parent = statusBar ? GetParent(statusBar) : nullptr;
    // Only direct children of the parent are searched.
    return parent && FindWindowExA(parent, nullptr, "MDIClient", nullptr);
}

std::vector<RECT> StatusPaneRects(HWND statusBar, const std::vector<TStatusPane>& panes)
{
    RECT area{};
    GetClientRect(statusBar, &area);
    if (!StatusBarInFrame(statusBar))
        area.top += 2;
    HDC dc = GetDC(statusBar);
    // The same font as in painting; with another the widths would differ from those drawn.
    HGDIOBJ old = SelectObject(dc, StatusFont());
    std::vector<RECT> rects = PaneRects(dc, area, panes);
    SelectObject(dc, old);
    ReleaseDC(statusBar, dc);
    return rects;
}
