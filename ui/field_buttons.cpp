// Bitmap buttons, the field button hosts and the spin bar.
#include "ui/field_buttons.h"

#include <algorithm>
#include <cmath>

#include "core/draw_helpers.h"
#include "ui/input_fields.h"
#include "ui/theme.h"

namespace {

// Provides owner-drawn bitmap buttons and the small windows that stand beside an input field. A
// TButtonHost holds one TBitmapButton: paint requests reach the host as WM_DRAWITEM and go on to
// the button's DrawItem, while clicks reach it as WM_COMMAND and end in the owner field's
// RunButton. The bitmap passes from the factory to the button, which deletes it in its destructor.
// TSpinBar needs no button and turns scroll bar messages into steps of its field.
constexpr int kPartPushButton = 1;
constexpr int kStateNormal = 1, kStateHot = 2, kStatePressed = 3, kStateDisabled = 4;

// Rounds to the nearest whole number, ties to even by default: 6 at 120 dpi is 7.5 and gives 8. At
// 96 dpi or less the value stays as it is.
int ScaledDpi(int value) {
  int dpi = ScreenDpiY();
  if (dpi <= 96) return value;
  return int(std::nearbyint(double(value) * dpi / 96.0));
}

// A null or unreadable bitmap counts as 0 by 0, so AdjustSize then works with the margins alone.
SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight};
}

// Needs at least one point, as the first is read unchecked. LineTo leaves out its end pixel, so
// callers aim one pixel past the last one they want.
void Line(HDC dc, COLORREF color, std::initializer_list<POINT> points) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  auto it = points.begin();
  MoveToEx(dc, it->x, it->y, nullptr);
  for (++it; it != points.end(); ++it) LineTo(dc, it->x, it->y);
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

// ---------------------------------------------------------- bitmap button --

TBitmapButton::TBitmapButton(TWindowBase* parent, COLORREF maskColor, HBITMAP bitmap, HBITMAP disabledBitmap, int x,
                             int y, int w, int h, int32_t id, bool plain, bool dropVariant)
    : TPushButtonControl(parent, id, nullptr, x, y, w, h, false),
      Plain(plain),
      DropVariant(dropVariant),
      MaskColor(maskColor),
      Bitmap(bitmap),
      DisabledBitmap(disabledBitmap) {
  // Without WS_TABSTOP the Tab key passes the button by.
  Style = (Style & ~WS_TABSTOP) | WS_CHILD | BS_OWNERDRAW;
  if (Plain) Style |= WS_BORDER;
  if (!Bitmap) Status = wsCreateFailed;
  AdjustSize();
}

TBitmapButton::~TBitmapButton() {
  // The handle goes first: the last paint must still find the bitmaps.
  if (HWnd) DestroyHandle();
  if (Bitmap) DeleteObject(Bitmap);
  if (DisabledBitmap) DeleteObject(DisabledBitmap);
}

// Takes h, w, y, x, the reverse of the order in CreatePlain and the constructor. All are plain
// ints, so the compiler does not notice a mix-up.
TBitmapButton* TBitmapButton::Create(TWindowBase* parent, COLORREF maskColor, HBITMAP bitmap, int h, int w, int y,
                                     int x, int32_t id, bool dropVariant) {
  bool plain = (ThemeAppProperties() & 2) == 0;
  auto* button = new (std::nothrow) TBitmapButton(parent, maskColor, bitmap, nullptr, x, y, w, h, id, plain, dropVariant);
  if (button && !button->IsValid()) DisposeObject(button);
  return button;
}

// The disabled bitmap comes before the normal one here, unlike in the constructor. The black mask
// colour has no effect, because plain drawing does not use MaskColor.
TBitmapButton* TBitmapButton::CreatePlain(TWindowBase* parent, HBITMAP disabledBitmap, HBITMAP bitmap, int x, int y,
                                          int w, int h, int32_t id) {
  auto* button = new (std::nothrow) TBitmapButton(parent, RGB(0, 0, 0), bitmap, disabledBitmap, x, y, w, h, id, true, false);
  if (!button) return nullptr;
  button->Style = WS_CHILD | WS_BORDER | BS_OWNERDRAW | WS_VISIBLE;
  if (!button->IsValid()) DisposeObject(button);
  return button;
}

void TBitmapButton::AdjustSize() {
  SIZE size = BitmapSize(Bitmap);
  // Only grows: a 16 by 15 bitmap at 96 dpi needs at least 22 by 19, and a larger W or H is kept.
  W = std::max<int>(W, size.cx + ScaledDpi(6));
  H = std::max<int>(H, size.cy + ScaledDpi(4));
}

bool TBitmapButton::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_GETDLGCODE: msg.Result = DLGC_BUTTON; return true;
    case kMsgDrawItem: {  // forwarded by a dialog or the waiter's strip
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam);
      DrawItem(item.hDC, item.rcItem, item.itemState);
      msg.Result = 1;
      return true;
    }
    case WM_LBUTTONDOWN:
      // Read before the default handling, which moves the focus to the button.
      SavedFocus = GetFocus();
      DefaultProc(msg);
      return true;
    case WM_LBUTTONUP:
      DefaultProc(msg);
      // The focus goes back only after the default handling of the release; the window that had it
      // may have been destroyed by then.
      if (SavedFocus && IsWindow(SavedFocus)) SetFocus(SavedFocus);
      SavedFocus = nullptr;
      return true;
    case WM_LBUTTONDBLCLK:
      // Turns the second press of a quick pair into an ordinary one, so fast clicking counts every
      // press.
      PostMessageA(HWnd, WM_LBUTTONDOWN, msg.WParam, msg.LParam);
      msg.Result = 0;
      return true;
    case WM_MOUSEMOVE:
      DefaultProc(msg);
      // Windows drops the tracking request once the mouse has left, so Tracking limits it to one
      // per visit and WM_MOUSELEAVE makes the next possible. Plain buttons have no hot look and
      // skip this.
      if (!Plain && !Tracking) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_HOVER, HWnd, 1};
        if (TrackMouseEvent(&track)) {
          Tracking = Hot = true;
          InvalidateRect(HWnd, nullptr, TRUE);
        }
      }
      return true;
    case WM_MOUSELEAVE:
      DefaultProc(msg);
      Tracking = Hot = false;
      InvalidateRect(HWnd, nullptr, TRUE);
      return true;
    case WM_MOUSEACTIVATE:
      if (!DropVariant) return TPushButtonControl::Dispatch(msg);
      // This answer discards the press and leaves the window inactive, so no click follows; the
      // posted message is the parent's only sign of it.
      msg.Result = MA_NOACTIVATEANDEAT;
      if (Parent && Parent->HWnd && IsValidPointer(Parent)) PostMessageA(Parent->HWnd, kMsgDropActivate, 0, 0);
      return true;
    default: return TPushButtonControl::Dispatch(msg);
  }
}

void TBitmapButton::DrawItem(HDC dc, const RECT& rect, UINT state) {
  bool pressed = (state & ODS_SELECTED) != 0;
  bool disabled = (state & ODS_DISABLED) != 0;
  if (!Plain) {
    // When no theme data can be opened, drawing falls through to the classic look below.
    if (HTHEMEDATA theme = ThemeOpenData(HWnd, L"BUTTON")) {
      // Disabled outranks pressed, and pressed outranks hot.
      int s = disabled ? kStateDisabled : pressed ? kStatePressed : Hot ? kStateHot : kStateNormal;
      // The parent's background must be there first, or the see-through parts of the theme image
      // would show old pixels.
      if (ThemeIsPartiallyTransparent(theme, kPartPushButton, s)) ThemeDrawParentBackground(HWnd, dc, &rect);
      ThemeDrawBackground(theme, dc, kPartPushButton, s, &rect, nullptr);
      RECT content = rect;
      ThemeContentRect(theme, dc, kPartPushButton, s, &rect, &content);
      ThemeCloseData(theme);
      if (pressed) OffsetRect(&content, 1, 1);
      DrawBitmapTransparent(dc, Bitmap, MaskColor, content);
      return;
    }
  }
  RECT r = rect;
  COLORREF light = GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
  // Top and left edges in one stroke. A pressed button gets the shadow colour here and no bottom
  // or right edge, which makes it look sunken.
  Line(dc, light, {{r.right - 1, r.top}, {r.left, r.top}, {r.left, r.bottom}});
  if (!pressed)
    Line(dc, GetSysColor(COLOR_BTNSHADOW),
         {{r.left + 1, r.bottom - 1}, {r.right - 1, r.bottom - 1}, {r.right - 1, r.top}});
  InflateRect(&r, -1, -1);
  COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  // The picture moves one pixel right and down with the press, as in the themed branch.
  if (pressed) OffsetRect(&r, 1, 1);
  // Without a disabled bitmap the normal one is shown.
  DrawBitmapOp(dc, disabled && DisabledBitmap ? DisabledBitmap : Bitmap, r, RasterOp);
  SetBkColor(dc, oldBack);
}

// The first load above 96 dpi only supplies the size: 16 by 15 at 120 dpi is loaded again as 20 by
// 19. The result is null when a load fails, and the caller owns the handle.
HBITMAP LoadScaledBitmap(const char* resourceName) {
  HBITMAP bitmap = LoadBitmapA(ProgramInstance(), resourceName);
  int dpi = ScreenDpiY();
  if (!bitmap || dpi <= 96) return bitmap;
  SIZE size = BitmapSize(bitmap);
  DeleteObject(bitmap);
  int w = int(std::nearbyint(double(size.cx) * dpi / 96.0));
  int h = int(std::nearbyint(double(size.cy) * dpi / 96.0));
  return static_cast<HBITMAP>(LoadImageA(ProgramInstance(), resourceName, IMAGE_BITMAP, w, h, LR_DEFAULTCOLOR));
}

// ------------------------------------------------------------ button host --

TButtonHost::TButtonHost(TWindowBase* parent, TInputField* owner) : TWindow(parent, nullptr), Owner(owner) {
  Style |= WS_CHILD | WS_CLIPCHILDREN;
  IdOrMenu = uintptr_t(uint32_t(kAutoControlId));
}

// The field must already have its final place and size, since the host is laid out from them once,
// here.
TButtonHost* TButtonHost::CreateForField(TWindowBase* parent, COLORREF maskColor, HBITMAP bitmap, TInputField* owner) {
  if (!bitmap) return nullptr;
  auto* host = new (std::nothrow) TButtonHost(parent, owner);
  if (!host) {
    DeleteObject(bitmap);
    return nullptr;
  }
  host->Style = WS_CHILD | WS_VISIBLE;
  int cw = 0, ch = 0;
  parent->CharSize(cw, ch);
  // With a character width of 8 the gap is 2 pixels and the starting width 72 / 4 = 18.
  host->X = owner->X + owner->W + cw / 3;
  host->Y = owner->Y;
  host->H = owner->H;
  host->W = (9 * cw) / 4;
  host->Button = TBitmapButton::Create(host, maskColor, bitmap, host->H, host->W, 0, 0, kFieldButtonId, true);
  if (!host->Button) {
    DisposeObject(host);
    return nullptr;
  }
  host->Button->Style |= WS_VISIBLE;
  // The button may have outgrown these sizes in AdjustSize. Host and button both take the larger
  // value, so the button fills the host completely.
  host->W = std::max(host->W, host->Button->W);
  host->H = std::max(host->H, host->Button->H);
  host->Button->W = host->W;
  host->Button->H = host->H;
  return host;
}

const char* TButtonHost::ClassName() { return "TLvBtnWindow"; }

void TButtonHost::FillClassInfo(WNDCLASSEXA& info) {
  TWindow::FillClassInfo(info);
  // Without this style a quick second press on the host arrives as a normal WM_LBUTTONDOWN.
  info.style &= ~CS_DBLCLKS;
  info.hbrBackground = nullptr;
}

bool TButtonHost::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    // Claims the background as erased; the button covers the whole host, and erasing first would
    // only flicker.
    case WM_ERASEBKGND: msg.Result = 1; return true;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(msg.LParam);
      item->CtlType = ODT_BUTTON;
      item->itemID = 0;
      item->itemWidth = UINT(W);
      item->itemHeight = UINT(H);
      item->itemData = 0;
      msg.Result = 1;
      return true;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(msg.LParam);
      // An id that belongs to no bitmap button gives null, and nothing is drawn.
      if (auto* button = dynamic_cast<TBitmapButton*>(ChildWithId(item->CtlID)))
        button->DrawItem(item->hDC, item->rcItem, item->itemState);
      msg.Result = 1;
      return true;
    }
    case WM_ENABLE:
      // Disabling a parent does not change the enabled state of its children, so it is passed on
      // for the button to be drawn disabled.
      ForEachChild([&](TWindowBase* child) {
        if (child->HWnd) EnableWindow(child->HWnd, BOOL(msg.WParam));
      });
      DefaultProc(msg);
      return true;
    case WM_COMMAND: {
      UINT code = HIWORD(msg.WParam);
      auto child = reinterpret_cast<HWND>(msg.LParam);
      // A null LParam means the command came from a menu or an accelerator, not from a control.
      if (child && (code == BN_CLICKED || code == BN_DOUBLECLICKED)) {
        Click(child);
        if (Owner && Owner->HWnd) SetFocus(Owner->HWnd);
        msg.Result = 0;
        return true;
      }
      return TWindow::Dispatch(msg);
    }
    default: return TWindow::Dispatch(msg);
  }
}

void TButtonHost::MoveBy(int dx, int dy) { TWindow::MoveBy(dx, dy); }

void TButtonHost::Click(HWND) {
  if (Owner) Owner->RunButton();
}

TButtonHost* CreateComboDropButton(TWindowBase* parent, TInputField* owner) {
  HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(32738));  // OBM_COMBO
  return TButtonHost::CreateForField(parent, GetSysColor(COLOR_BTNFACE), bitmap, owner);
}

TButtonHost* CreateCalcDropButton(TWindowBase* parent, TInputField* owner) {
  // If the resource is missing, CreateForField gets a null bitmap and returns no host.
  return TButtonHost::CreateForField(parent, RGB(255, 255, 255), LoadScaledBitmap("CALCCOMBO"), owner);
}

TButtonHost* CreateAddDropButton(TWindowBase* parent, TInputField* owner) {
  return TButtonHost::CreateForField(parent, RGB(255, 255, 255), LoadScaledBitmap("ADDCOMBO"), owner);
}

// --------------------------------------------------------------- spin bar --

TSpinBar::TSpinBar(TWindowBase* parent, TInputField* owner) : TWindow(parent, nullptr), Owner(owner) {
  Style = WS_CHILD | WS_VISIBLE | WS_VSCROLL;
  int cw = 0, ch = 0;
  parent->CharSize(cw, ch);
  // MulDiv rounds to the nearest, so a character width of 7 gives 21 / 8, that is 3 pixels.
  X = owner->X + owner->W + MulDiv(cw, 3, 8);
  // One pixel higher and one taller, so the bottom edge still lines up with the field's.
  Y = owner->Y - 1;
  H = owner->H + 1;
  W = GetSystemMetrics(SM_CXVSCROLL);
  IdOrMenu = uintptr_t(uint32_t(kAutoControlId));
}

const char* TSpinBar::ClassName() { return "TLvSpinBar"; }

void TSpinBar::AfterCreate() {
  TWindow::AfterCreate();
  // Resting at 1 between 0 and 2 leaves room both ways, so neither arrow is at its limit. This
  // needs the window handle and so cannot be done in the constructor.
  SetScrollRange(HWnd, SB_VERT, 0, 2, FALSE);
  SetScrollPos(HWnd, SB_VERT, 1, FALSE);
}

bool TSpinBar::Dispatch(TMessage& msg) {
  if (msg.Message != WM_VSCROLL) return TWindow::Dispatch(msg);
  int code = LOWORD(msg.WParam);
  // Arrow and page clicks both make a single step. Other codes, such as thumb dragging, only bring
  // the thumb back to the middle.
  if (Owner && (code == SB_LINEUP || code == SB_PAGEUP || code == SB_LINEDOWN || code == SB_PAGEDOWN)) {
    bool up = code == SB_LINEUP || code == SB_PAGEUP;
    // A refused step beeps and sends no change notice.
    if (Owner->Step(up))
      Owner->NotifyChanged();
    else
      MessageBeep(0xFFFFFFFF);
  }
  SetScrollPos(HWnd, SB_VERT, 1, FALSE);
  msg.Result = 0;
  return true;
}

// Gives -1 as long as there is no window.
int TSpinBar::ThumbPosition() { return HWnd ? GetScrollPos(HWnd, SB_VERT) : -1; }
