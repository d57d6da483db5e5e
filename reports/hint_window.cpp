// The hint window: measures its text, places itself inside the desktop and
// paints the text; it never takes the activation or the mouse.
#include "reports/hint_window.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* kHintClass = "LvHintWindow";
constexpr int kMaxHintWidth = 640;
constexpr int kMargin = 3;

LRESULT CALLBACK HintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Mouse hits pass through to the window of the same thread underneath.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window, &paint);
      RECT client{};
      GetClientRect(window, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
      char text[512] = {};
      // The text travels as the window's title, set by CreateHintWindow; at most 511 bytes of it
      // are painted.
      GetWindowTextA(window, text, sizeof text);
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
      // Shrinks the area by 3 pixels at the left and right and 1 at the top and bottom, the same
      // room CreateHintWindow adds to the measured text.
      InflateRect(&client, -kMargin, -1);
      DrawTextA(dc, text, -1, &client, DT_WORDBREAK | DT_NOPREFIX | DT_LEFT | DT_TOP);
      SelectObject(dc, old);
      EndPaint(window, &paint);
      return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

bool RegisterHintClass() {
  // Runs once, and its result is kept for later calls. A class that already exists counts as
  // registered.
  static bool registered = [] {
    WNDCLASSEXA info{sizeof info};
    info.style = CS_SAVEBITS;
    info.lpfnWndProc = HintProc;
    info.hInstance = GetModuleHandleA(nullptr);
    info.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    info.lpszClassName = kHintClass;
    return RegisterClassExA(&info) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

// Mind the order of the parameters: y comes before x.
HWND CreateHintWindow(HWND owner, const ShortStr& text, int y, int x) {
  if (text.Empty() || !RegisterHintClass()) return nullptr;
  std::string shown = text.Str();
  // The size of the text, wrapped at the widest the hint may be.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // 640 less two margins of 3 and a border of 2 leaves 632 for the text. The flags must match
  // those used for painting, or the lines would break elsewhere than measured.
  RECT measure{0, 0, kMaxHintWidth - 2 * kMargin - 2, 0};
  DrawTextA(dc, shown.c_str(), -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int width = std::min<int>(kMaxHintWidth, measure.right + 2 * kMargin + 2);
  int height = measure.bottom + 2 + 2;
  RECT desktop{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &desktop, 0);
  // With a right edge of 1920 and a width of 200, x = 1800 becomes 1720. The left and top limits
  // are applied last, so they win when the hint is too large.
  x = std::max<int>(desktop.left, std::min<int>(x, desktop.right - width));
  y = std::max<int>(desktop.top, std::min<int>(y, desktop.bottom - height));
  HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kHintClass, shown.c_str(), WS_POPUP | WS_BORDER,
                                x, y, width, height, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) return nullptr;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  // Paints at once, without waiting for the message loop.
  UpdateWindow(window);
  return window;
}
