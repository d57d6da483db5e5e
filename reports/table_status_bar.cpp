// The table view's status bar: panes sized to their texts, right-aligned
// in the strip, painted from the view's status line.
#include "reports/table_status_bar.h"

#include <algorithm>

#include "reports/table_view.h"

namespace {

// Paints the view's status items as a row of sunken panes in a child window along the parent's
// bottom edge. The constructor registers the window class, creates the window and enters the bar
// in the view; from then on TableViewRepaintStatus reaches it through the view, and each paint
// asks the view for its items afresh. Window messages find their object through GWLP_USERDATA,
// filled at WM_NCCREATE and cleared before the window is destroyed. View and bar point at each
// other, so the one that goes first clears the pointer held by the other.
constexpr const char* kStatusClass = "LvTablStatus";
constexpr int kPaneGap = 2;
constexpr int kPanePadding = 6;

bool RegisterStatusClass(WNDPROC procedure) {
  // A static initialiser runs once, so later bars reuse the first result. A class that already
  // exists counts as success.
  static bool registered = [procedure] {
    WNDCLASSEXA info{sizeof info};
    info.lpfnWndProc = procedure;
    info.hInstance = GetModuleHandleA(nullptr);
    info.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    info.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    info.lpszClassName = kStatusClass;
    return RegisterClassExA(&info) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

int TTableStatusBar::Height() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // Measured with the same font PaintPanes selects; the 8 extra pixels leave room for the pane
  // edges around one line.
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return metrics.tmHeight + 8;
}

TTableStatusBar::TTableStatusBar(HWND parent, TTableView* view) : view_(view) {
  if (!RegisterStatusClass(&TTableStatusBar::Procedure)) return;
  RECT client{};
  GetClientRect(parent, &client);
  int height = Height();
  // The object travels as the creation parameter, because messages arrive before CreateWindowExA
  // returns and window_ is set.
  window_ = CreateWindowExA(0, kStatusClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, client.bottom - height,
                            client.right, height, parent, nullptr, GetModuleHandleA(nullptr), this);
  if (view_) view_->StatusBar = this;
}

TTableStatusBar::~TTableStatusBar() {
  // Another bar may have entered itself in the view since, and its entry must stay.
  if (view_ && view_->StatusBar == this) view_->StatusBar = nullptr;
  if (window_) {
    // With the pointer cleared first, the messages sent during DestroyWindow go to DefWindowProcA
    // and not to a half-destroyed object.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

std::vector<std::string> TTableStatusBar::Items() const {
  return view_ ? TableViewStatusLine(view_) : std::vector<std::string>{};
}

void TTableStatusBar::Repaint() {
  if (!window_) return;
  // Paint covers the whole strip: no erase first.
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
}

void TTableStatusBar::Paint(HDC target) {
  RECT client{};
  GetClientRect(window_, &client);
  // Drawn into a bitmap and copied in one step: each call straight into the
  // window costs more than the whole copy.
  HDC memory = client.right > 0 && client.bottom > 0 ? CreateCompatibleDC(target) : nullptr;
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(target, client.right, client.bottom) : nullptr;
  HGDIOBJ oldBitmap = bitmap ? SelectObject(memory, bitmap) : nullptr;
  // Without a bitmap the panes are drawn straight into the window, so a lack of memory costs speed
  // but not the display.
  HDC dc = bitmap ? memory : target;
  PaintPanes(dc, client);
  if (bitmap) {
    BitBlt(target, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
  }
  if (memory) DeleteDC(memory);
}

void TTableStatusBar::PaintPanes(HDC dc, const RECT& client) {
  painted_ = Items();
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // Panes from the right edge leftwards, the first item leftmost.
  int right = client.right - kPaneGap;
  std::vector<RECT> panes(painted_.size());
  for (size_t i = painted_.size(); i-- > 0;) {
    SIZE extent{};
    GetTextExtentPoint32A(dc, painted_[i].c_str(), int(painted_[i].size()), &extent);
    // For a client 300 wide and texts of 20 and 50 pixels, the second pane takes 62 pixels, 236 to
    // 298. The first would need 32, gets the minimum of 40 and spans 194 to 234.
    int width = std::max<int>(extent.cx + 2 * kPanePadding, 40);
    panes[i] = RECT{std::max<LONG>(client.left + kPaneGap, right - width), client.top + 2, right, client.bottom - 1};
    right = panes[i].left - kPaneGap;
  }
  for (size_t i = 0; i < painted_.size(); ++i) {
    RECT pane = panes[i];
    // Items that found no room on the left have an empty or reversed rectangle and are left out.
    if (pane.right <= pane.left) continue;
    DrawEdge(dc, &pane, BDR_SUNKENOUTER, BF_RECT);
    RECT text = pane;
    InflateRect(&text, -kPanePadding / 2, -1);
    DrawTextA(dc, painted_[i].c_str(), int(painted_[i].size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  SelectObject(dc, old);
}

LRESULT CALLBACK TTableStatusBar::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(create->lpCreateParams));
  }
  auto* bar = reinterpret_cast<TTableStatusBar*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == WM_PAINT && bar) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    bar->Paint(dc);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void TableViewRepaintStatus(TTableView* view) {
  if (view && view->StatusBar) view->StatusBar->Repaint();
}
