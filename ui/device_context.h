// A thin object over a Windows device context: takes a window's context or
// wraps a given one, saves and restores its state once, and names the
// drawing calls the program uses.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/root_object.h"

class TDeviceContext : public TRootObject {
 public:
  HDC DC = nullptr;
  HWND Window = nullptr;  // the window whose context GetDC gave (nil: the screen)
  int SavedState = 0;     // of PushState, 0 when nothing is saved
  bool Taken = false;     // DC came from GetDC and is released here

  // GetDC of the window (nullptr: the screen); DC stays nil when that fails.
  static TDeviceContext CreateForWindow(HWND window);
  // The same for an object's window; a pointer that is not valid gives the screen.
  static TDeviceContext CreateForWindowObject(const void* object, HWND (*handleOf)(const void*));
  static TDeviceContext CreateForDC(HDC dc);

  TDeviceContext() = default;
  TDeviceContext(TDeviceContext&& other) noexcept;
  TDeviceContext& operator=(TDeviceContext&&) = delete;
  TDeviceContext(const TDeviceContext&) = delete;
  ~TDeviceContext() noexcept(false) override;

  bool IsValid() const { return DC != nullptr; }
  HDC Handle() const { return DC; }
  // Answers the previous context; the object no longer releases it.
  HDC SetHandle(HDC dc);

  int Save();
  void Restore(int state);
  bool PushState();
  bool PopState();

  // Within a save and restore; the stock system font when font is nil.
  bool GetTextMetrics(HFONT font, TEXTMETRICA& metrics);
  // Width in the low, height in the high 16 bits; 0 on failure.
  uint32_t TextExtent(const char* text, int count);
  // A solid pen of width 1 in color is made when pen is nil.
  bool DrawFrame(int left, int top, int right, int bottom, HPEN pen, COLORREF color);
  bool DrawRectOutline(int left, int top, int right, int bottom);

  HGDIOBJ Select(HGDIOBJ object) { return SelectObject(DC, object); }
  bool Delete(HGDIOBJ object) { return DeleteObject(object) != 0; }
  HPEN MakePen(int style, int width, COLORREF colour) { return CreatePen(style, width, colour); }
  HBRUSH MakeSolidBrush(COLORREF colour) { return CreateSolidBrush(colour); }
  HGDIOBJ Stock(int object) { return GetStockObject(object); }
  HICON LoadIconOf(HINSTANCE module, const char* name) { return LoadIconA(module, name); }
  bool MoveTo(int x, int y) { return MoveToEx(DC, x, y, nullptr) != 0; }
  bool LineTo(int x, int y) { return ::LineTo(DC, x, y) != 0; }
  bool Rectangle(int l, int t, int r, int b) { return ::Rectangle(DC, l, t, r, b) != 0; }
  int SetBackgroundMode(int mode) { return SetBkMode(DC, mode); }
  COLORREF SetTextColour(COLORREF colour) { return SetTextColor(DC, colour); }
  int SelectClip(HRGN region) { return SelectClipRgn(DC, region); }
  bool ToDevice(POINT* points, int count) { return LPtoDP(DC, points, count) != 0; }
  bool ToLogical(POINT* points, int count) { return DPtoLP(DC, points, count) != 0; }
  bool TextOutEx(int x, int y, UINT options, const RECT* rect, const char* text, int count, const int* spacing) {
    return ExtTextOutA(DC, x, y, options, rect, text, static_cast<UINT>(count), spacing) != 0;
  }
  bool DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(DC, x, y, icon) != 0; }
};
