// The splash window: a topmost, disabled popup that paints its bitmap.
#include "app/splash_window.h"

#include "core/app_ini.h"
#include "core/file_utils.h"
#include "core/path_names.h"
#include "ui/window_base.h"

namespace {

// Shows one bitmap in a centred popup and takes it down again. ShowSplash loads the bitmap, makes
// the window and attaches the bitmap to it as a window property; SplashProc paints from that
// property and deletes the bitmap on destruction. Splash is non-null only while the window exists,
// and ShownUntil is the tick before which an unforced CloseSplash does nothing.
constexpr const char* kBitmapProperty = "Bmp";

HWND Splash = nullptr;
DWORD ShownUntil = 0;

HBITMAP SplashBitmap(HWND window) { return static_cast<HBITMAP>(GetPropA(window, kBitmapProperty)); }

LRESULT CALLBACK SplashProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (HBITMAP bitmap = SplashBitmap(window)) {
        BITMAP info{};
        GetObjectA(bitmap, sizeof info, &info);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
      }
      EndPaint(window, &paint);
      return 0;
    }
    // The bitmap covers the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 0;
    case WM_DESTROY:
      if (HBITMAP bitmap = SplashBitmap(window)) DeleteObject(bitmap);
      RemovePropA(window, kBitmapProperty);
      Splash = nullptr;
      return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

HBITMAP LoadSplashBitmap() {
  // A bare INI name would be looked up in the Windows folder.
  ShortStr dealer;
  ExpandPath(ShortStr("dealer.ini"), dealer);
  ShortStr name = IniReadString(dealer, "Customize", "Splash", "");
  // A named file that is missing or does not load falls through to the built-in resource.
  if (!name.Empty()) {
    ShortStr file;
    ExpandPath(name, file);
    if (FileExistsShort(file))
      if (HANDLE image = LoadImageA(nullptr, file.Str().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE))
        return static_cast<HBITMAP>(image);
  }
  return static_cast<HBITMAP>(LoadImageA(ProgramInstance(), "SPLASH", IMAGE_BITMAP, 0, 0, 0));
}

}  // namespace

void ShowSplash() {
  if (Splash) return;
  HBITMAP bitmap = LoadSplashBitmap();
  if (!bitmap) return;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  // WS_BORDER takes its width from each side of the window: a 400-pixel bitmap with a 1-pixel
  // border needs 402.
  int width = info.bmWidth + 2 * GetSystemMetrics(SM_CXBORDER);
  int height = info.bmHeight + 2 * GetSystemMetrics(SM_CYBORDER);
  WNDCLASSA windowClass{};
  windowClass.style = CS_BYTEALIGNCLIENT;
  windowClass.lpfnWndProc = &SplashProc;
  windowClass.hInstance = ProgramInstance();
  windowClass.lpszClassName = kSplashClass;
  RegisterClassA(&windowClass);
  RECT area{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  Splash = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kSplashClass, "Splash",
                           WS_POPUP | WS_DISABLED | WS_BORDER, x, y, width, height, nullptr, nullptr,
                           ProgramInstance(), nullptr);
  // The window procedure frees the bitmap only once the property is set, so a failed creation must
  // free it here.
  if (!Splash) {
    DeleteObject(bitmap);
    return;
  }
  SetPropA(Splash, kBitmapProperty, bitmap);
  ShownUntil = GetTickCount() + kSplashMinimumMs;
  ShowWindow(Splash, SW_SHOWNOACTIVATE);
  // Paints at once, without waiting for a message loop to run.
  UpdateWindow(Splash);
}

void CloseSplash(bool force) {
  if (!Splash) return;
  // The signed difference survives the tick counter's wrap: at 0xFFFFFF00 with ShownUntil 500 it
  // is -756, so the splash stays.
  if (!force && int32_t(GetTickCount() - ShownUntil) < 0) return;
  DestroyWindow(Splash);
  Splash = nullptr;
}

bool IsSplashShown() { return Splash != nullptr; }

HWND SplashHandle() { return Splash; }
