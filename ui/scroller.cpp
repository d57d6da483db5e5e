// TScroller: scroll ranges and pages from the client size, scrolling by
// line, page and thumb, painting origin and auto-scroll while dragging.
#include "ui/scroller.h"

#include <algorithm>
#include <cstdlib>

#include "ui/window.h"

namespace {

// Null when there is no window object or its handle is not there yet; callers take both cases as
// nothing to do.
HWND HandleOf(TWindow* window) { return window ? window->HWnd : nullptr; }

}  // namespace

TScroller::TScroller(TWindow* window, int32_t xUnit, int32_t yUnit, int32_t xRange, int32_t yRange)
    : Window(window), XUnit(xUnit), YUnit(yUnit), XRange(xRange), YRange(yRange) {
  if (Window) {
    // The style bits are read once, so a scroll-bar style changed later does not reach these
    // flags.
    HasHScrollBar = (Window->Style & WS_HSCROLL) != 0;
    HasVScrollBar = (Window->Style & WS_VSCROLL) != 0;
  }
}

TScroller::~TScroller() {
  // The check spares a scroller that has taken this one's place in the window since.
  if (Window && Window->Scroller == this) Window->Scroller = nullptr;
}

void TScroller::SetPageSize() {
  HWND handle = HandleOf(Window);
  // The units are divisors below. With a zero or negative unit, or no handle, the pages keep their
  // last values.
  if (!handle || XUnit <= 0 || YUnit <= 0) return;
  RECT client{};
  GetClientRect(handle, &client);
  if (client.right <= client.left || client.bottom <= client.top) return;
  // A client width of 400 with XUnit 8 gives 401 / 8 - 1 = 49, one less than the 50 units that
  // fit, so a page step leaves a unit of the old view visible. The bar itself is told 50.
  XPage = (client.right - client.left + 1) / XUnit - 1;
  YPage = (client.bottom - client.top + 1) / YUnit - 1;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_PAGE;
  info.nPage = UINT(XPage + 1);
  SetScrollInfo(handle, SB_HORZ, &info, FALSE);
  info.nPage = UINT(YPage + 1);
  SetScrollInfo(handle, SB_VERT, &info, FALSE);
}

void TScroller::SetScrollBarRange() {
  HWND handle = HandleOf(Window);
  if (!handle) return;
  if (HasHScrollBar) SetScrollRange(handle, SB_HORZ, 0, std::max(0, XRange), FALSE);
  if (HasVScrollBar) SetScrollRange(handle, SB_VERT, 0, std::max(0, YRange), FALSE);
}

void TScroller::SetRange(int32_t xRange, int32_t yRange) {
  XRange = xRange;
  YRange = yRange;
  // Runs after both ranges are stored because it reads them, as does the clamping in ScrollTo.
  SetScrollBarRange();
  if (HWND handle = HandleOf(Window)) {
    if (HasHScrollBar) SetScrollPos(handle, SB_HORZ, XPos, TRUE);
    if (HasVScrollBar) SetScrollPos(handle, SB_VERT, YPos, TRUE);
  }
  // Pulls the view back when the range has shrunk below the position; ScrollTo returns without
  // painting if the position still fits.
  ScrollTo(std::min(XRange, XPos), std::min(YRange, YPos));
}

void TScroller::SetUnits(int32_t xUnit, int32_t yUnit) {
  XUnit = xUnit;
  YUnit = yUnit;
  SetPageSize();
}

void TScroller::ScrollTo(int32_t x, int32_t y) {
  HWND handle = HandleOf(Window);
  if (!handle) return;
  // With XRange 100 and XPage 49 the last position is 51. A range smaller than the page makes the
  // limit negative, and the outer max turns that into 0.
  int32_t newX = std::max(0, std::min(x, XRange - XPage));
  int32_t newY = std::max(0, std::min(y, YRange - YPage));
  if (newX == XPos && newY == YPos) return;
  // The shift is old minus new position: three lines down at YUnit 16 moves the pixels 48 up. With
  // AutoOrg off, a jump of a page or more in either direction repaints everything instead.
  if (AutoOrg || (std::abs(YPos - newY) < YPage && std::abs(XPos - newX) < XPage))
    ScrollWindow(handle, XUnit * (XPos - newX), YUnit * (YPos - newY), nullptr, nullptr);
  else
    InvalidateRect(handle, nullptr, TRUE);
  // The position must be stored before UpdateWindow, which paints at once, since BeginView takes
  // the origin from it.
  XPos = newX;
  YPos = newY;
  UpdateWindow(handle);
}

// The line and page codes change only the position; the thumb is brought into line by EndView.
void TScroller::VScroll(uint16_t code, uint16_t thumbPos) {
  switch (code) {
    case SB_LINEUP: ScrollBy(0, -YLine); break;
    case SB_LINEDOWN: ScrollBy(0, YLine); break;
    case SB_PAGEUP: ScrollBy(0, -YPage); break;
    case SB_PAGEDOWN: ScrollBy(0, YPage); break;
    case SB_THUMBPOSITION: ScrollTo(XPos, thumbPos); break;
    case SB_THUMBTRACK:
      // With TrackMode off the view stays put during the drag and moves when SB_THUMBPOSITION
      // arrives. The thumb follows the mouse in both cases.
      if (TrackMode) ScrollTo(XPos, thumbPos);
      if (HWND handle = HandleOf(Window)) SetScrollPos(handle, SB_VERT, thumbPos, TRUE);
      break;
    default: break;
  }
}

void TScroller::HScroll(uint16_t code, uint16_t thumbPos) {
  switch (code) {
    case SB_LINELEFT: ScrollBy(-XLine, 0); break;
    case SB_LINERIGHT: ScrollBy(XLine, 0); break;
    case SB_PAGELEFT: ScrollBy(-XPage, 0); break;
    case SB_PAGERIGHT: ScrollBy(XPage, 0); break;
    case SB_THUMBPOSITION: ScrollTo(thumbPos, YPos); break;
    case SB_THUMBTRACK:
      if (TrackMode) ScrollTo(thumbPos, YPos);
      if (HWND handle = HandleOf(Window)) SetScrollPos(handle, SB_HORZ, thumbPos, TRUE);
      break;
    default: break;
  }
}

void TScroller::BeginView(HDC dc, PAINTSTRUCT&) {
  // At XPos 3 and XUnit 8 the origin is -24, so what is drawn at x = 24 lands on the left edge and
  // painting code can use unscrolled coordinates.
  if (AutoOrg) SetViewportOrgEx(dc, -XPos * XUnit, -YPos * YUnit, nullptr);
}

void TScroller::EndView() {
  HWND handle = HandleOf(Window);
  if (!handle) return;
  // The comparison avoids redrawing the bar when its thumb already agrees with the position.
  if (HasHScrollBar && GetScrollPos(handle, SB_HORZ) != XPos) SetScrollPos(handle, SB_HORZ, XPos, TRUE);
  if (HasVScrollBar && GetScrollPos(handle, SB_VERT) != YPos) SetScrollPos(handle, SB_VERT, YPos, TRUE);
}

void TScroller::AutoScroll() {
  HWND handle = HandleOf(Window);
  if (!AutoMode || !handle) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(handle, &cursor);
  RECT client{};
  GetClientRect(handle, &client);
  // One more line per ten pixels of distance, at least a line, at most a page.
  const int32_t x = cursor.x, y = cursor.y, right = client.right, bottom = client.bottom;
  // At y = -35 with YLine 1 and YPage 20 the quotient is -3, so the view goes up three lines; at y
  // = -5 it is 0 and the outer min makes it -1. With the cursor inside, both stay 0 and the
  // position is kept.
  int32_t dx = 0, dy = 0;
  if (y < 0)
    dy = std::min(-YLine, std::max(-YPage, (y / 10) * YLine));
  else if (y > bottom)
    dy = std::max(YLine, std::min(YPage, ((y - bottom) / 10) * YLine));
  if (x < 0)
    dx = std::min(-XLine, std::max(-XPage, (x / 10) * XLine));
  else if (x > right)
    dx = std::max(XLine, std::min(XPage, ((x - right) / 10) * XLine));
  ScrollBy(dx, dy);
}
