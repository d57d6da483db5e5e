// The UxTheme binding with its fall-backs, and the themed push button.
#include "ui/theme.h"

#include <cstring>
#include <string>

#include "core/std_fonts.h"

// Binds the visual-styles library at run time and draws a push button through it. The exported
// functions share one global binding: each goes through ThemeLibraryReady(), which makes the load
// attempt on first need, then calls the resolved entry or returns a fall-back. The button asks for
// the application's theme properties once, at construction, and from then on draws either with the
// classic frame or with the themed background. Mouse messages keep its hot state and invalidate
// the window; the draw message leads to DrawItem, which paints the frame and passes the remaining
// rectangle to DrawContent for the caption.
ThemeModuleLoaderFunction ThemeModuleLoader = &LoadLibraryA;
ThemeEntryResolverFunction ThemeEntryResolver = &GetProcAddress;

namespace {

using IsAppThemedProc = BOOL(WINAPI*)();
using IsThemeActiveProc = BOOL(WINAPI*)();
using OpenThemeDataProc = HTHEMEDATA(WINAPI*)(HWND, LPCWSTR);
using CloseThemeDataProc = HRESULT(WINAPI*)(HTHEMEDATA);
using DrawThemeBackgroundProc = HRESULT(WINAPI*)(HTHEMEDATA, HDC, int, int, const RECT*, const RECT*);
using DrawThemeParentBackgroundProc = HRESULT(WINAPI*)(HWND, HDC, const RECT*);
using IsThemeBackgroundPartiallyTransparentProc = BOOL(WINAPI*)(HTHEMEDATA, int, int);
using DrawThemeEdgeProc = HRESULT(WINAPI*)(HTHEMEDATA, HDC, int, int, const RECT*, UINT, UINT, RECT*);
using GetThemeBackgroundContentRectProc = HRESULT(WINAPI*)(HTHEMEDATA, HDC, int, int, const RECT*, RECT*);
using GetThemeColorProc = HRESULT(WINAPI*)(HTHEMEDATA, int, int, int, COLORREF*);
using EnableThemeDialogTextureProc = HRESULT(WINAPI*)(HWND, DWORD);
using GetThemeAppPropertiesProc = DWORD(WINAPI*)();
using SetThemeAppPropertiesProc = void(WINAPI*)(DWORD);

// The binding: one load attempt, kept for the life of the process.
struct ThemeBinding {
  // Separate from Loaded so that a failed load is remembered too and is not repeated at every
  // theme call.
  bool Tried = false;
  bool Loaded = false;
  HMODULE Library = nullptr;
  // Each entry may be null even when Loaded is true, so a caller tests its own entry besides the
  // library.
  IsAppThemedProc IsAppThemed = nullptr;
  IsThemeActiveProc IsThemeActive = nullptr;
  OpenThemeDataProc OpenThemeData = nullptr;
  CloseThemeDataProc CloseThemeData = nullptr;
  DrawThemeBackgroundProc DrawThemeBackground = nullptr;
  DrawThemeParentBackgroundProc DrawThemeParentBackground = nullptr;
  IsThemeBackgroundPartiallyTransparentProc IsThemeBackgroundPartiallyTransparent = nullptr;
  DrawThemeEdgeProc DrawThemeEdge = nullptr;
  GetThemeBackgroundContentRectProc GetThemeBackgroundContentRect = nullptr;
  GetThemeColorProc GetThemeColor = nullptr;
  EnableThemeDialogTextureProc EnableThemeDialogTexture = nullptr;
  GetThemeAppPropertiesProc GetThemeAppProperties = nullptr;
  SetThemeAppPropertiesProc SetThemeAppProperties = nullptr;
};
ThemeBinding Theme;

// Converts the untyped entry address to the type of the pointer it fills. The cast is unchecked:
// the alias of the field must match the signature and calling convention of the named function.
template <class Proc>
void Resolve(Proc& entry, const char* name) {
  entry = reinterpret_cast<Proc>(reinterpret_cast<void*>(ThemeEntryResolver(Theme.Library, name)));
}

// A failure code, so that callers testing with FAILED() treat a missing entry just like a call
// that failed.
constexpr HRESULT kFail = E_FAIL;

// Button part and states of the visual styles.
constexpr int kBpPushButton = 1;
// These numbers are handed straight to the theme calls as state ids, so they must keep the values
// the visual styles define for a push button.
constexpr int kPbsNormal = 1;
constexpr int kPbsHot = 2;
constexpr int kPbsPressed = 3;
constexpr int kPbsDisabled = 4;
constexpr int kPbsDefaulted = 5;

}  // namespace

bool LoadThemeLibrary() {
  // Starting from an empty binding keeps entries of an earlier attempt from surviving when this
  // one fails.
  Theme = ThemeBinding{};
  Theme.Tried = true;
  Theme.Library = ThemeModuleLoader ? ThemeModuleLoader("UxTheme.dll") : nullptr;
  if (!Theme.Library) return false;
  // Set before the entries are resolved: success means the module is there, and a missing entry
  // only disables its own call.
  Theme.Loaded = true;
  Resolve(Theme.IsAppThemed, "IsAppThemed");
  Resolve(Theme.IsThemeActive, "IsThemeActive");
  Resolve(Theme.OpenThemeData, "OpenThemeData");
  Resolve(Theme.CloseThemeData, "CloseThemeData");
  Resolve(Theme.DrawThemeBackground, "DrawThemeBackground");
  Resolve(Theme.DrawThemeParentBackground, "DrawThemeParentBackground");
  Resolve(Theme.IsThemeBackgroundPartiallyTransparent, "IsThemeBackgroundPartiallyTransparent");
  Resolve(Theme.DrawThemeEdge, "DrawThemeEdge");
  Resolve(Theme.GetThemeBackgroundContentRect, "GetThemeBackgroundContentRect");
  Resolve(Theme.GetThemeColor, "GetThemeColor");
  Resolve(Theme.EnableThemeDialogTexture, "EnableThemeDialogTexture");
  Resolve(Theme.GetThemeAppProperties, "GetThemeAppProperties");
  Resolve(Theme.SetThemeAppProperties, "SetThemeAppProperties");
  return true;
}

// Goes by Tried, not Loaded. After ForgetThemeLibrary() both are false, so the next call loads
// again through whatever loader is then set.
bool ThemeLibraryReady() {
  if (!Theme.Tried) LoadThemeLibrary();
  return Theme.Loaded;
}

void ForgetThemeLibrary() {
  // The library itself stays loaded: it is never freed.
  Theme = ThemeBinding{};
}

// Null stands for both a missing library and a class without theme data, so one test by the caller
// covers both. A handle that is returned must go back through ThemeCloseData().
HTHEMEDATA ThemeOpenData(HWND window, const wchar_t* classList) {
  return ThemeLibraryReady() && Theme.OpenThemeData ? Theme.OpenThemeData(window, classList) : nullptr;
}

HRESULT ThemeCloseData(HTHEMEDATA theme) {
  return ThemeLibraryReady() && Theme.CloseThemeData ? Theme.CloseThemeData(theme) : kFail;
}

HRESULT ThemeDrawBackground(HTHEMEDATA theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip) {
  return ThemeLibraryReady() && Theme.DrawThemeBackground ? Theme.DrawThemeBackground(theme, dc, part, state, rect, clip)
                                                          : kFail;
}

HRESULT ThemeDrawParentBackground(HWND window, HDC dc, const RECT* rect) {
  return ThemeLibraryReady() && Theme.DrawThemeParentBackground ? Theme.DrawThemeParentBackground(window, dc, rect)
                                                                : kFail;
}

// The fall-back false makes a caller skip painting the parent's background.
bool ThemeIsPartiallyTransparent(HTHEMEDATA theme, int part, int state) {
  return ThemeLibraryReady() && Theme.IsThemeBackgroundPartiallyTransparent &&
         Theme.IsThemeBackgroundPartiallyTransparent(theme, part, state);
}

HRESULT ThemeContentRect(HTHEMEDATA theme, HDC dc, int part, int state, const RECT* bounds, RECT* content) {
  return ThemeLibraryReady() && Theme.GetThemeBackgroundContentRect
             ? Theme.GetThemeBackgroundContentRect(theme, dc, part, state, bounds, content)
             : kFail;
}

HRESULT ThemeEnableDialogTexture(HWND window, DWORD flags) {
  return ThemeLibraryReady() && Theme.EnableThemeDialogTexture ? Theme.EnableThemeDialogTexture(window, flags)
                                                               : kFail;
}

// The fall-back 0 has no property bit set, so without the library the controls count as not
// allowed to be themed.
DWORD ThemeAppProperties() {
  return ThemeLibraryReady() && Theme.GetThemeAppProperties ? Theme.GetThemeAppProperties() : 0;
}

void ThemeSetAppProperties(DWORD flags) {
  if (ThemeLibraryReady() && Theme.SetThemeAppProperties) Theme.SetThemeAppProperties(flags);
}

int ScreenDpiY() { return GetScreenDpiY(); }

// ------------------------------------------------------------ TThemedButton --

TThemedButton::TThemedButton(TWindowBase* parent, const RECT& rect, const char* caption, int32_t id,
                             uint16_t hotKey, uint16_t command, uint16_t flags)
    : TDialogButton(parent, rect, caption, id, hotKey, command, flags) {
  // An owner-drawn button cannot carry the default-button style bits.
  Style = (Style & ~DWORD(0x0F)) | BS_OWNERDRAW;
  // Properties 3 & 2 give 2, so the button is themed; 1 & 2 give 0, so it is plain, as it is with
  // the fall-back 0.
  Plain = (ThemeAppProperties() & kStapAllowControls) == 0;
}

bool TThemedButton::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_MOUSEMOVE: OnMouseMove(msg); return true;
    case WM_MOUSELEAVE: OnMouseLeave(msg); return true;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(msg); return true;
    case kMsgDrawItem: OnDrawItemMessage(msg); return true;
    default: return TDialogButton::Dispatch(msg);
  }
}

void TThemedButton::OnMouseMove(TMessage& msg) {
  // Tracking limits this to one request per stay of the mouse. Windows drops the request when it
  // delivers WM_MOUSELEAVE, so the leave handler clears the flag and the next move asks anew.
  if (!Plain && !Tracking && HWnd) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE | TME_HOVER;
    track.hwndTrack = HWnd;
    track.dwHoverTime = 1;
    // The hot look is taken on only if the leave message is sure to be requested; otherwise
    // nothing would end it.
    if (TrackMouseEvent(&track)) {
      Tracking = true;
      Hot = true;
      InvalidateRect(HWnd, nullptr, TRUE);
    }
  }
  DefaultProc(msg);
}

void TThemedButton::OnMouseLeave(TMessage& msg) {
  DefaultProc(msg);
  if (!Plain) {
    Tracking = false;
    Hot = false;
    if (HWnd) InvalidateRect(HWnd, nullptr, TRUE);
  }
}

// Windows reports the second press of a quick pair as a double click instead of a button-down.
// Posting a button-down with the same parameters lets two quick clicks press the button twice.
void TThemedButton::OnLButtonDblClk(TMessage& msg) {
  // A double click counts as a second click.
  if (HWnd) PostMessageA(HWnd, WM_LBUTTONDOWN, msg.WParam, msg.LParam);
  msg.Result = 0;
}

void TThemedButton::OnDrawItemMessage(TMessage& msg) {
  auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam);
  if (!item) return;
  DrawItem(item->hDC, item->rcItem, item->itemState);
  msg.Result = 1;
}

void TThemedButton::DrawItem(HDC dc, const RECT& rect, UINT state) {
  RECT content = rect;
  // The classic path. DFCS_ADJUSTRECT makes DrawFrameControl shrink frame to the area inside the
  // edges, which is why the focus and caption rectangles are taken from it afterwards.
  if (Plain) {
    RECT frame = rect;
    if (state & ODS_FOCUS) InflateRect(&frame, -1, -1);
    UINT kind = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | ((state & ODS_SELECTED) ? DFCS_FLAT : 0);
    DrawFrameControl(dc, &frame, DFC_BUTTON, kind);
    if (state & ODS_FOCUS) {
      RECT focus = frame;
      InflateRect(&focus, -1, -1);
      DrawFocusRect(dc, &focus);
    }
    content = frame;
    // A pressed caption moves right and down by one unit scaled to the screen's resolution, as if
    // it sank with the face.
    if (state & ODS_SELECTED) OffsetRect(&content, ScaleForDpiY(1), ScaleForDpiY(1));
  } else {
    HTHEMEDATA theme = ThemeOpenData(HWnd, L"BUTTON");
    if (theme) {
      int part = kBpPushButton;
      // The first match wins: a focused button that is pressed under the mouse gets state 3,
      // pressed, and neither hot nor defaulted. Disabled overrides all the others.
      int themeState = (state & ODS_DISABLED)   ? kPbsDisabled
                       : (state & ODS_SELECTED) ? kPbsPressed
                       : Hot                    ? kPbsHot
                       : (state & ODS_FOCUS)    ? kPbsDefaulted
                                                : kPbsNormal;
      // Must precede the button's own background: the see-through parts, such as rounded corners,
      // would otherwise show what was in the context before.
      if (ThemeIsPartiallyTransparent(theme, part, themeState)) ThemeDrawParentBackground(HWnd, dc, &rect);
      ThemeDrawBackground(theme, dc, part, themeState, &rect, nullptr);
      // On failure the output rectangle can't be relied on, so the caption gets the whole button.
      if (FAILED(ThemeContentRect(theme, dc, part, themeState, &rect, &content))) content = rect;
      ThemeCloseData(theme);
      if (state & ODS_FOCUS) DrawFocusRect(dc, &content);
    }
  }
  DrawContent(dc, content, state);
}

void TThemedButton::DrawContent(HDC dc, const RECT& rect, UINT state) {
  if (!HWnd) return;
  // Room for 255 characters and the terminator; a longer caption is cut.
  char text[256] = {};
  int length = GetWindowTextA(HWnd, text, sizeof text);
  if (length <= 0) return;
  HWND parent = GetParent(HWnd);
  // The font still belongs to the window that answered, so it is selected but never deleted here.
  // A null answer leaves the context's own font in place.
  auto font = reinterpret_cast<HFONT>(SendMessageA(parent ? parent : HWnd, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  bool disabled = (state & ODS_DISABLED) != 0;
  COLORREF oldColor = SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  // DT_VCENTER works only together with DT_SINGLELINE, so a caption with a carriage return is
  // centred across but starts at the top.
  UINT format = std::strchr(text, '\r') ? DT_CENTER | DT_NOPREFIX : DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  RECT r = rect;
  if (Plain && disabled) {
    DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text), WPARAM(length), r.left, r.top,
               r.right - r.left, r.bottom - r.top, DST_TEXT | DSS_DISABLED);
  } else {
    DrawTextA(dc, text, length, &r, format);
  }
  // The context belongs to the caller, so its colour, mode and font are put back.
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  if (oldFont) SelectObject(dc, oldFont);
}
