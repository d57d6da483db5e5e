// The drag and size tracker of positioned elements.
#include "ui/drag_tracker.h"

#include <algorithm>

#include "ui/dialog_utils.h"

namespace {

// Draws and erases the selection frame and the dotted rubber frame, and keeps the mouse zones in
// step with them. Show is the entry point: Draw compares the wanted mode with State and toggles
// the figures that differ, then Show updates the cursor confinement, State and Zones->Inactive.
// State must therefore match what is on the screen, and bounds may change only while the figure
// drawn from them is erased, which is the order MoveTo follows. DrawFrame also gives the zones the
// rectangles that SetCursorAt tests later.
constexpr int kHalfHandle = kTrackerHandleSize / 2;

struct ZoneCursor {
  const char* Name;
  const char* Second;
  uint16_t Fallback;  // a system cursor when the program has none of that name
};
// The system cursors' numbers (IDC_SIZENWSE and the others are casts).
enum : uint16_t { kSizeNwse = 32642, kSizeNesw = 32643, kSizeWe = 32644, kSizeNs = 32645, kSizeAll = 32646 };
// Indexed by the dz values, so the rows must stay in the order of that enum.
const ZoneCursor kZoneCursors[dzCount] = {
    {"sizeNW", nullptr, kSizeNwse}, {"sizeNS", nullptr, kSizeNs}, {"sizeSE", nullptr, kSizeNesw},
    {"sizeEW", nullptr, kSizeWe},   {"sizeEW", nullptr, kSizeWe}, {"sizeSE", nullptr, kSizeNesw},
    {"sizeNS", nullptr, kSizeNs},   {"sizeNW", nullptr, kSizeNwse}, {"HeavyCross", "drag", kSizeAll},
};

// XOR drawing in the tracker's colour; restores the dc when it goes.
class XorPen {
 public:
  XorPen(HDC dc, int style, COLORREF color) : dc_(dc) {
    pen_ = CreatePen(style, 1, color);
    brush_ = CreateSolidBrush(color);
    oldPen_ = SelectObject(dc, pen_);
    oldBrush_ = SelectObject(dc, brush_);
    // The result is NOT (screen XOR pen): white paper shows the pen colour itself, and a second
    // pass brings back the old pixel whatever it was.
    oldRop_ = SetROP2(dc, R2_NOTXORPEN);
    // An opaque background would also paint the gaps of the dotted pen.
    oldBk_ = SetBkMode(dc, TRANSPARENT);
  }
  ~XorPen() {
    // The old objects go back in before the deletes, because GDI does not delete a pen or brush
    // that is still selected in a dc.
    SetBkMode(dc_, oldBk_);
    SetROP2(dc_, oldRop_);
    SelectObject(dc_, oldBrush_);
    SelectObject(dc_, oldPen_);
    DeleteObject(brush_);
    DeleteObject(pen_);
  }
  void NullPen() { SelectObject(dc_, GetStockObject(NULL_PEN)); }

 private:
  HDC dc_;
  HPEN pen_;
  HBRUSH brush_;
  HGDIOBJ oldPen_, oldBrush_;
  int oldRop_, oldBk_;
};

}  // namespace

SIZE GetTrackerHandleSize() { return SIZE{kTrackerHandleSize, kTrackerHandleSize}; }

TDragTracker::TDragTracker(IUniversalEditor* editor) : Editor(editor) {
  SetBounds(RECT{});
  Zones = new TCursorZoneList;
  for (int i = 0; i < dzCount; ++i) {
    Zone[i] = new TCursorZone(kZoneCursors[i].Name, kZoneCursors[i].Second);
    // A zone left without a cursor gets the system one in both slots.
    if (!Zone[i]->Cursor) Zone[i]->Cursor = Zone[i]->SecondCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(kZoneCursors[i].Fallback));
    Zones->AddZone(Zone[i]);
  }
}

TDragTracker::~TDragTracker() noexcept(false) { DisposeObject(Zones); }

void TDragTracker::SetBounds(const RECT& bounds) {
  Bounds = bounds;
  // Both rectangles start equal, so a rubber frame first appears exactly where the solid frame
  // was.
  SetDragBounds(bounds);
}

// While the rubber frame is visible, erase it before calling this: DrawRubber reads DragBounds at
// the time of drawing and would otherwise toggle pixels at the new place.
void TDragTracker::SetDragBounds(const RECT& bounds) { DragBounds = bounds; }

IElementRenderer* TDragTracker::RendererOr(IElementRenderer* renderer) {
  return renderer ? renderer : Editor->ElementRenderer();
}

RECT TDragTracker::PixelRect(const RECT& bounds, IElementRenderer* renderer) {
  const int cw = Editor->ColumnWidth, g = Editor->TextLineGap;
  const POINT at = TextPosToPixels(*Editor, bounds.left, bounds.top);
  const SIZE size = TextSizeToPixels(*Editor, bounds.right - bounds.left - 1, bounds.bottom - bounds.top);
  // The edges move out from the text by parts of a column and of the line gap. With ColumnWidth 8
  // and TextLineGap 2, left is at.x + 3, top is at.y, right is at.x + size.cx + 6 and bottom is
  // at.y + size.cy + 4.
  RECT r{at.x + (cw + 1) / 2 - 1, at.y + (g + 1) / 2 - g + 1, at.x + size.cx + (cw + 1) / 2 + 2,
         at.y + size.cy + g - (g + 1) / 2 + 3};
  // Grows by three pixels on both sides, so a height of 4 becomes 10.
  if (r.bottom - r.top < 2 * kHalfHandle) {
    r.top -= kHalfHandle;
    r.bottom += kHalfHandle;
  }
  if (r.right - r.left < 2 * kHalfHandle) {
    r.left -= kHalfHandle;
    r.right += kHalfHandle;
  }
  // The renderer comes last and can change even the enlarged rectangle.
  if (IElementRenderer* own = RendererOr(renderer)) own->AdjustTrackerRect(r);
  return r;
}

void TDragTracker::DrawFrame(HDC dc, IElementRenderer* renderer) {
  const RECT r = PixelRect(Bounds, renderer);
  const int g = Editor->TextLineGap;
  const int top = r.top - g;
  XorPen pen(dc, PS_SOLID, Color);
  const POINT outline[] = {{r.left, top}, {r.right - 1, top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1},
                           {r.left, top}};
  Polyline(dc, outline, 5);
  Zone[dzMove]->SetRect(r);
  // Centres the handle between the sides: for left 10 and right 50 it is (40 - 6) / 2 + 10 + 1 =
  // 28, covering pixels 28 to 33.
  const int middleX = (r.right - r.left - kTrackerHandleSize) / 2 + r.left + 1;
  const int middleY = (g + r.bottom - r.top - kTrackerHandleSize + 1) / 2 + r.top - g;
  // Listed in the order of the first eight dz values, since the loop index also picks the zone. An
  // offset of 7 from the right or bottom puts the six pixels just inside the outline.
  const POINT handles[8] = {
      {r.left + 1, top + 1},        {middleX, top + 1},         {r.right - 7, top + 1},
      {r.left + 1, middleY},        {r.right - 7, middleY},      {r.left + 1, r.bottom - 7},
      {middleX, r.bottom - 7},      {r.right - 7, r.bottom - 7},
  };
  pen.NullPen();
  for (int i = 0; i < 8; ++i) {
    const POINT p = handles[i];
    // With the null pen the filled area is one pixel smaller: 6 x 6.
    Rectangle(dc, p.x, p.y, p.x + kTrackerHandleSize + 1, p.y + kTrackerHandleSize + 1);
    Zone[i]->SetRect(RECT{p.x + 1, p.y + 1, p.x + kTrackerHandleSize, p.y + kTrackerHandleSize});
  }
}

void TDragTracker::DrawRubber(HDC dc, IElementRenderer* renderer) {
  const RECT r = PixelRect(DragBounds, renderer);
  const int top = r.top - Editor->TextLineGap;
  XorPen pen(dc, PS_DOT, Color);
  const POINT outline[] = {{r.left, top}, {r.right - 1, top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1},
                           {r.left, top}};
  Polyline(dc, outline, 5);
}

void TDragTracker::Draw(HDC dc, int mode, IElementRenderer* renderer) {
  switch (mode) {
    case dtShow:
      // Drawing a frame that is already visible would erase it, so a repeated request does
      // nothing.
      if (State == dtsHidden) DrawFrame(dc, renderer);
      break;
    case dtHide: case dtHideToo: case dtRemove:
      if (State == dtsDragging) DrawRubber(dc, renderer);
      else if (State == dtsShown) DrawFrame(dc, renderer);
      break;
    case dtDrag: case dtDragToo:
      if (State == dtsShown) {
        // The first call erases the solid frame and the second draws the dotted one; dtDrop does
        // the reverse.
        DrawFrame(dc, renderer);
        DrawRubber(dc, renderer);
      } else if (State == dtsHidden) {
        DrawRubber(dc, renderer);
      }
      break;
    case dtDrop:
      if (State == dtsDragging) {
        DrawRubber(dc, renderer);
        DrawFrame(dc, renderer);
      }
      break;
    default: break;
  }
}

void TDragTracker::Show(HDC dc, int mode, IElementRenderer* renderer) {
  HWND window = Editor->EditorWindow();
  HDC own = nullptr;
  if (!dc) {
    own = GetDC(window);
    RECT client{};
    GetClientRect(window, &client);
    IntersectClipRect(own, client.left + Editor->Margins.left, client.top + Editor->Margins.top,
                      client.right - Editor->Margins.right, client.bottom - Editor->Margins.bottom);
    dc = own;
  }
  // Must run before State changes below, because Draw reads State to learn what is on the screen.
  Draw(dc, mode, renderer);
  if (own) ReleaseDC(window, own);
  const bool zoneActive = Zones->HitZone >= 0;
  if ((mode == dtDrag || mode == dtDragToo) && zoneActive) ConfineCursor(renderer);
  if (mode == dtDrop || ((mode == dtHide || mode == dtHideToo) && zoneActive)) ClipCursor(nullptr);
  switch (mode) {
    case dtShow: case dtDrop: State = dtsShown; break;
    case dtHide: case dtHideToo: case dtRemove: State = dtsHidden; break;
    case dtDrag: case dtDragToo: State = dtsDragging; break;
    default: break;
  }
  // Handles react to the mouse only while the solid frame is visible.
  Zones->Inactive = State != dtsShown;
}

void TDragTracker::ConfineCursor(IElementRenderer* renderer) {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  IElementRenderer* own = RendererOr(renderer);
  const SIZE least = TextSizeToPixels(*Editor, own ? own->MinimumWidth() : 1, own ? own->MinimumHeight() : 1);
  RECT r = PixelRect(Bounds, renderer);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  // ClipCursor and GetCursorPos work in screen coordinates, PixelRect in those of the window.
  MapWindowPoints(Editor->EditorWindow(), nullptr, corners, 2);
  const LONG left = corners[0].x, top = corners[0].y, right = corners[1].x, bottom = corners[1].y;
  POINT cursor{};
  GetCursorPos(&cursor);
  // A range one pixel wide locks that axis, so a side handle moves in one direction only.
  auto fixX = [&] { area.left = cursor.x, area.right = cursor.x + 1; };
  auto fixY = [&] { area.top = cursor.y, area.bottom = cursor.y + 1; };
  // The edge opposite the dragged one sets the limit. For dzLeft with the right edge at 500 and a
  // least width of 40, the cursor stays left of 460. A move keeps the whole screen area.
  switch (Zones->HitZone) {
    case dzTopLeft: area.right = right - least.cx, area.bottom = bottom - least.cy; break;
    case dzTop: fixX(), area.bottom = bottom - least.cy; break;
    case dzTopRight: area.left = left + least.cx, area.bottom = bottom - least.cy; break;
    case dzLeft: fixY(), area.right = right - least.cx; break;
    case dzRight: fixY(), area.left = left + least.cx; break;
    case dzBottomLeft: area.right = right - least.cx, area.top = top + least.cy; break;
    case dzBottom: fixX(), area.top = top + least.cy; break;
    case dzBottomRight: area.left = left + least.cx, area.top = top + least.cy; break;
    default: break;
  }
  ClipCursor(&area);
}

void TDragTracker::MoveTo(const RECT& bounds, IElementRenderer* showWith, IElementRenderer* hideWith) {
  // Kept first, because hiding sets State to dtsHidden.
  const uint8_t was = State;
  Show(nullptr, dtHide, hideWith);
  SetBounds(bounds);
  if (was == dtsShown) Show(nullptr, dtShow, showWith);
  else if (was == dtsDragging) Show(nullptr, dtDrag, showWith);
}

HCURSOR TDragTracker::SetCursorAt(int x, int y) {
  if (Zones->Inactive) return nullptr;
  // The first match wins; dzMove has the last index, so a handle takes precedence over the frame
  // area around it.
  for (int i = 0; i < dzCount; ++i) {
    if (Zone[i]->Contains(x, y)) {
      SetCursor(Zone[i]->Cursor);
      return Zone[i]->Cursor;
    }
  }
  return nullptr;
}
