// A tooltip-like hint: a small popup at a screen point that shows a text,
// word-wrapped at most 640 pixels wide, in the hint font, kept inside the
// desktop. It never takes the focus; its owner disposes it to hide it.
#pragma once

#include <windows.h>

#include "core/short_str.h"
#include "ui/window.h"

inline constexpr const char* kHintWindowClass = "LvHintWindow";
// Widest text before it wraps.
inline constexpr int kHintTextWidth = 640;

class THintWindow : public TWindow {
 public:
  // Shows the text at the screen point (x, y), moved left and up so that it
  // ends inside the desktop; nil for an empty text or when the window cannot
  // be made. A nil parent means the main window.
  static THintWindow* Create(TWindowBase* parent, const ShortStr& text, int y, int x);
  ~THintWindow() override;

  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& info) override;
  bool Dispatch(TMessage& msg) override;
  void Paint(HDC dc, PAINTSTRUCT& paintInfo) override;

  // The background and text colours of hints.
  static COLORREF BackColor();
  static COLORREF TextColor();
  // The window size for a text: its word-wrapped extent plus the borders.
  static SIZE SizeForText(const std::string& text);

 private:
  THintWindow(TWindowBase* parent, const std::string& text);
};
