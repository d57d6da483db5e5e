// Small companions of input fields and other owner-drawn buttons:
// TBitmapButton (an owner-drawn push button showing a bitmap, themed or
// plain), TButtonHost (the "TLvBtnWindow" window that carries one bitmap
// button beside a field and runs the field's button action on a click),
// the three ready-made field buttons (drop, calculator, add) and TSpinBar
// (a vertical scroll bar that steps its field).
#pragma once

#include <cstdint>

#include "ui/controls.h"

class TInputField;

// Control id of the button inside a field's host.
inline constexpr int32_t kFieldButtonId = 398;
// Posted to a drop button's parent when a click on it in an inactive
// window was swallowed.
inline constexpr UINT kMsgDropActivate = WM_USER + 6;

class TBitmapButton : public TPushButtonControl {
 public:
  // Owns bitmap (and disabledBitmap). Without a bitmap the object is not
  // valid (Status wsCreateFailed); use the factories, which answer nil.
  TBitmapButton(TWindowBase* parent, COLORREF maskColor, HBITMAP bitmap, HBITMAP disabledBitmap, int x, int y,
                int w, int h, int32_t id, bool plain, bool dropVariant);
  ~TBitmapButton() override;
  static TBitmapButton* Create(TWindowBase* parent, COLORREF maskColor, HBITMAP bitmap, int h, int w, int y, int x,
                               int32_t id, bool dropVariant = false);
  static TBitmapButton* CreatePlain(TWindowBase* parent, HBITMAP disabledBitmap, HBITMAP bitmap, int x, int y,
                                    int w, int h, int32_t id);

  bool Plain = true;
  bool Tracking = false;
  bool Hot = false;
  bool DropVariant = false;
  COLORREF MaskColor = 0;
  HBITMAP Bitmap = nullptr;
  HBITMAP DisabledBitmap = nullptr;
  HWND SavedFocus = nullptr;
  DWORD RasterOp = SRCCOPY;

  bool Dispatch(TMessage& msg) override;

  // state: ODS_SELECTED pressed, ODS_DISABLED disabled.
  virtual void DrawItem(HDC dc, const RECT& rect, UINT state);
  // Grows W and H to the bitmap and its margins (scaled above 96 dpi).
  void AdjustSize();
};

// LoadBitmapA from the program; above 96 dpi loaded again at the scaled size.
HBITMAP LoadScaledBitmap(const char* resourceName);

class TButtonHost : public TWindow {
 public:
  TButtonHost(TWindowBase* parent, TInputField* owner);
  // The host right of the field with a drop-variant bitmap button; nil on
  // failure (the bitmap is freed then).
  static TButtonHost* CreateForField(TWindowBase* parent, COLORREF maskColor, HBITMAP bitmap, TInputField* owner);

  TInputField* Owner = nullptr;
  TBitmapButton* Button = nullptr;

  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& info) override;
  bool Dispatch(TMessage& msg) override;
  void MoveBy(int dx, int dy) override;

  virtual void Click(HWND button);
};

TButtonHost* CreateComboDropButton(TWindowBase* parent, TInputField* owner);
TButtonHost* CreateCalcDropButton(TWindowBase* parent, TInputField* owner);
TButtonHost* CreateAddDropButton(TWindowBase* parent, TInputField* owner);

class TSpinBar : public TWindow {
 public:
  TSpinBar(TWindowBase* parent, TInputField* owner);

  TInputField* Owner = nullptr;

  const char* ClassName() override;
  void AfterCreate() override;
  bool Dispatch(TMessage& msg) override;
  // The thumb after every step: the middle of the range 0 to 2.
  int ThumbPosition();
};
