// The selection frame of a positioned element in the universal editor: a
// red outline with eight grab handles, cursors that tell which handle is
// under the mouse, a dotted rubber frame while dragging, and the mouse
// kept where the element cannot shrink below its smallest size. Bounds are
// text units (columns, lines); all drawing is XOR (R2_NOTXORPEN), so
// drawing a frame twice removes it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/root_object.h"
#include "ui/universal_editor.h"

class TCursorZone;
class TCursorZoneList;

// Handle squares are this many pixels wide and high.
inline constexpr int kTrackerHandleSize = 6;
SIZE GetTrackerHandleSize();

// Draw and Show modes.
enum : int {
  dtShow = 0,
  dtHide = 1,
  dtHideToo = 2,
  dtDrag = 3,
  dtDragToo = 4,
  dtDrop = 5,
  dtRemove = 6,
};
// States.
enum : uint8_t { dtsShown = 0, dtsHidden = 1, dtsDragging = 3 };
// Zone indexes: the eight handles, then the whole frame.
enum : int {
  dzTopLeft, dzTop, dzTopRight, dzLeft, dzRight, dzBottomLeft, dzBottom, dzBottomRight, dzMove,
  dzCount
};

class TDragTracker : public TRootObject {
 public:
  explicit TDragTracker(IUniversalEditor* editor);
  ~TDragTracker() noexcept(false) override;

  IUniversalEditor* Editor = nullptr;
  RECT Bounds{}, DragBounds{};  // left column, top line, right column, bottom line
  uint8_t State = dtsHidden;
  uint8_t Flag = 0;
  COLORREF Color = RGB(255, 0, 0);
  TCursorZoneList* Zones = nullptr;  // owned
  TCursorZone* Zone[dzCount] = {};

  virtual void SetBounds(const RECT& bounds);
  virtual void SetDragBounds(const RECT& bounds);
  // Hides, takes the new bounds, shows again in the former state.
  virtual void MoveTo(const RECT& bounds, IElementRenderer* showWith, IElementRenderer* hideWith);
  virtual void Draw(HDC dc, int mode, IElementRenderer* renderer);
  // Without dc the editor window's, clipped inside its margins.
  virtual void Show(HDC dc, int mode, IElementRenderer* renderer);
  // The cursor set for the zone under the point, 0 for none.
  virtual HCURSOR SetCursorAt(int x, int y);

  // The pixel rectangle of text bounds, at least two half-handles each way.
  RECT PixelRect(const RECT& bounds, IElementRenderer* renderer);

 private:
  IElementRenderer* RendererOr(IElementRenderer* renderer);
  void DrawFrame(HDC dc, IElementRenderer* renderer);
  void DrawRubber(HDC dc, IElementRenderer* renderer);
  void ConfineCursor(IElementRenderer* renderer);
};
