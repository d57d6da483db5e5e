// The hint window.
#include "ui/hint_window.h"

#include <new>

#include "core/process_utils.h"
#include "core/std_fonts.h"
#include "ui/application_base.h"

THintWindow::THintWindow(TWindowBase* parent, const std::string& text) : TWindow(parent, text.c_str()) {
  Style = WS_POPUP | WS_DISABLED | WS_BORDER;
  ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

THintWindow::~THintWindow() { DestroyHandle(); }

const char* THintWindow::ClassName() { return kHintWindowClass; }

void THintWindow::FillClassInfo(WNDCLASSEXA& info) {
  TWindow::FillClassInfo(info);
  // The background follows the system version; it is filled when erasing.
  info.hbrBackground = nullptr;
  info.style |= CS_SAVEBITS;
}

namespace {

// Windows 95 and NT 4 on have the tooltip colours; older kinds the yellow.
bool HasTooltipColours() { return GetWindowsKind() > WindowsNt3; }

}  // namespace

COLORREF THintWindow::BackColor() { return HasTooltipColours() ? GetSysColor(COLOR_INFOBK) : RGB(255, 255, 128); }

COLORREF THintWindow::TextColor() { return HasTooltipColours() ? GetSysColor(COLOR_INFOTEXT) : RGB(0, 0, 0); }

SIZE THintWindow::SizeForText(const std::string& text) {
  RECT bounds{0, 0, kHintTextWidth, 0};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, StdFont(sfHints));
  DrawTextA(dc, text.c_str(), int(text.size()), &bounds, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return SIZE{bounds.right - bounds.left + 2 * GetSystemMetrics(SM_CXBORDER) + 3,
              bounds.bottom - bounds.top + 2 * GetSystemMetrics(SM_CYBORDER) + 1};
}

THintWindow* THintWindow::Create(TWindowBase* parent, const ShortStr& text, int y, int x) {
  if (text.Empty()) return nullptr;
  std::string shown = text.Str();
  // Without an owner the hint belongs to the main window.
  if (!parent && IsValidPointer(Application)) parent = Application->MainWindow;
  auto* hint = new (std::nothrow) THintWindow(parent, shown);
  if (!hint) return nullptr;
  SIZE size = SizeForText(shown);
  RECT desktop{};
  GetClientRect(GetDesktopWindow(), &desktop);
  // The window ends at least one pixel inside the desktop.
  if (x + size.cx > desktop.right - 1) x = desktop.right - 1 - size.cx;
  if (y + size.cy > desktop.bottom - 1) y = desktop.bottom - 1 - size.cy;
  hint->X = x;
  hint->Y = y;
  hint->W = size.cx;
  hint->H = size.cy;
  if (!hint->CreateHandle()) {
    DisposeObject(hint);
    return nullptr;
  }
  ShowWindow(hint->HWnd, SW_SHOWNOACTIVATE);
  UpdateWindow(hint->HWnd);
  return hint;
}

bool THintWindow::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(HWnd, &client);
      HBRUSH brush = CreateSolidBrush(BackColor());
      FillRect(reinterpret_cast<HDC>(msg.WParam), &client, brush);
      DeleteObject(brush);
      msg.Result = 1;
      return true;
    }
    case WM_MOUSEACTIVATE:
      msg.Result = MA_NOACTIVATE;
      return true;
    // The window that showed the hint holds it and disposes it; closing
    // on a request would leave that holder pointing at freed memory.
    case WM_CLOSE:
      msg.Result = 0;
      return true;
    default: return TWindow::Dispatch(msg);
  }
}

void THintWindow::Paint(HDC dc, PAINTSTRUCT&) {
  RECT client{};
  GetClientRect(HWnd, &client);
  InflateRect(&client, -1, -1);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, TextColor());
  HGDIOBJ old = SelectObject(dc, StdFont(sfHints));
  DrawTextA(dc, Title.c_str(), int(Title.size()), &client, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
}
