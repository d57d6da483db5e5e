// Theming: the run-time binding of the visual-styles library UxTheme.dll,
// loaded by name at the first theme call and never freed, with a fall-back
// answer for every call when the library or one of its entries is missing;
// and the owner-drawn push button of built dialogs that draws itself with
// the visual styles when the application allows themed controls, plainly
// otherwise.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ui/dialog.h"

using HTHEMEDATA = HANDLE;

// Application theme property: controls may be themed.
inline constexpr DWORD kStapAllowControls = 0x00000002;
// EnableThemeDialogTexture flags: ETDT_ENABLE | ETDT_USETABTEXTURE.
inline constexpr DWORD kEtdtEnableTab = 0x00000006;

// LoadLibraryA("UxTheme.dll") and the thirteen entries by name; true when
// the library loaded, whatever entries are missing.
bool LoadThemeLibrary();
// The first call loads; later calls answer the kept result.
bool ThemeLibraryReady();

HTHEMEDATA ThemeOpenData(HWND window, const wchar_t* classList);
HRESULT ThemeCloseData(HTHEMEDATA theme);
HRESULT ThemeDrawBackground(HTHEMEDATA theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip);
HRESULT ThemeDrawParentBackground(HWND window, HDC dc, const RECT* rect);
bool ThemeIsPartiallyTransparent(HTHEMEDATA theme, int part, int state);
HRESULT ThemeContentRect(HTHEMEDATA theme, HDC dc, int part, int state, const RECT* bounds, RECT* content);
HRESULT ThemeEnableDialogTexture(HWND window, DWORD flags);
DWORD ThemeAppProperties();
void ThemeSetAppProperties(DWORD flags);
// LOGPIXELSY of the screen.
int ScreenDpiY();

// Seams: how the library and its entries are found (LoadLibraryA and
// GetProcAddress unless a test points them elsewhere), and forgetting the
// one load attempt so that the next theme call binds again.
using ThemeModuleLoaderFunction = HMODULE(WINAPI*)(LPCSTR name);
using ThemeEntryResolverFunction = FARPROC(WINAPI*)(HMODULE module, LPCSTR name);
extern ThemeModuleLoaderFunction ThemeModuleLoader;
extern ThemeEntryResolverFunction ThemeEntryResolver;
void ForgetThemeLibrary();

// An owner-drawn dialog button, themed unless the application's theme
// properties lacked kStapAllowControls when it was made.
class TThemedButton : public TDialogButton {
 public:
  TThemedButton(TWindowBase* parent, const RECT& rect, const char* caption, int32_t id, uint16_t hotKey,
                uint16_t command, uint16_t flags);

  bool Plain = true;  // fixed at construction
  bool Tracking = false;
  bool Hot = false;

  bool Dispatch(TMessage& msg) override;

  // ---- appended operations, in slot order ----
  // state: ODS_SELECTED, ODS_DISABLED, ODS_FOCUS bits.
  virtual void DrawItem(HDC dc, const RECT& rect, UINT state);
  virtual void OnMouseMove(TMessage& msg);
  virtual void OnMouseLeave(TMessage& msg);
  virtual void OnLButtonDblClk(TMessage& msg);
  virtual void OnDrawItemMessage(TMessage& msg);
  // The caption inside the content rectangle.
  virtual void DrawContent(HDC dc, const RECT& rect, UINT state);
};
