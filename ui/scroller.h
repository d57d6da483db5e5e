// TScroller: the scroll state a TWindow may own: position, units, ranges,
// line and page steps, and the painting origin that follows the position.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/root_object.h"

class TWindow;

class TScroller : public TRootObject {
 public:
  // Positions 0, line and page steps 1, auto-scroll, thumb tracking and
  // origin moving on; the scroll-bar flags follow the window's style.
  TScroller(TWindow* window, int32_t xUnit, int32_t yUnit, int32_t xRange, int32_t yRange);
  // Clears the window's Scroller field when it points here.
  ~TScroller() override;

  TWindow* Window = nullptr;
  int32_t XPos = 0, YPos = 0;
  int32_t XUnit = 0, YUnit = 0;
  // Positions run from 0 to XRange - XPage (YRange - YPage).
  int32_t XRange = 0, YRange = 0;
  int32_t XLine = 1, YLine = 1;
  int32_t XPage = 1, YPage = 1;
  bool AutoMode = true;
  bool TrackMode = true;
  bool AutoOrg = true;
  bool HasHScrollBar = false, HasVScrollBar = false;

  // ---- virtual operations, in slot order ----
  virtual void SetPageSize();
  virtual void SetScrollBarRange();
  virtual void BeginView(HDC dc, PAINTSTRUCT& paintInfo);
  virtual void EndView();
  virtual void VScroll(uint16_t code, uint16_t thumbPos);
  virtual void HScroll(uint16_t code, uint16_t thumbPos);
  virtual void AutoScroll();

  void SetRange(int32_t xRange, int32_t yRange);
  void SetUnits(int32_t xUnit, int32_t yUnit);
  void ScrollTo(int32_t x, int32_t y);
  void ScrollBy(int32_t dx, int32_t dy) { ScrollTo(XPos + dx, YPos + dy); }
};
