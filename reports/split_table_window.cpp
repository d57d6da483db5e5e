// The split table window: the two panes' layout, dragging the bar between
// them with an XOR line, Tab between the panes, and the lower view's
// settings.
#include "reports/split_table_window.h"

#include <windowsx.h>

#include <algorithm>

#include "core/root_object.h"

TSplitTableWindow::TSplitTableWindow(TWindowBase* parent, uint8_t kind, const char* title, int lowerRows)
    : TTableWindow(parent, kind, title), LowerRows(lowerRows) {
  // The drag line is painted on this window's own DC. With WS_CLIPCHILDREN set, that DC would
  // leave out the areas of the child views and the line would vanish over them.
  Style &= ~DWORD(WS_CLIPCHILDREN);
}

TSplitTableWindow::~TSplitTableWindow() {
  // This has to run here and not in the base destructor: once this destructor is over, virtual
  // calls no longer reach this class, and SavePlacement would skip the lower view.
  DestroyHandle();  // the lower view's settings are saved on WM_DESTROY
  LowerStatusBar.reset();
  if (SplitCursor) DestroyCursor(SplitCursor);
}

bool TSplitTableWindow::Init(void* owner) {
  if (!TTableWindow::Init(owner)) return false;
  View->Style |= WS_BORDER | WS_TABSTOP;
  LowerHeight = 0;
  // A negative count leaves LowerView null, and the later methods test for that to behave as a
  // window with one pane.
  if (LowerRows < 0) return true;
  LowerView = MakeLowerView(owner);
  if (!LowerView) return true;
  LowerView->Style |= WS_BORDER | WS_TABSTOP;
  LowerView->ViewKind = 1;
  int bar = TTableStatusBar::Height();
  // With rows asked for, the pane holds their extent, its status bar and a border: 100 + 20 + 1
  // gives 121. With 0 rows it is the bar alone.
  LowerHeight = LowerRows > 0 ? TableViewExtent(LowerView, LowerRows).cy + bar + GetSystemMetrics(SM_CYBORDER) : bar;
  // The program's own cursor when the resources have it; the system's otherwise.
  SplitCursor = CopyCursor(LoadCursorA(ProgramInstance(), "IDC_VSPLIT"));
  // LoadCursorA hands out shared cursors, which must not be destroyed. The copy is ours, so the
  // destructor may call DestroyCursor on it.
  if (!SplitCursor) SplitCursor = CopyCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_SIZENS)));
  return true;
}

void TSplitTableWindow::AfterCreate() {
  if (LowerView) {
    TableViewReload(LowerView);
    // The status bar needs HWnd, so it is made here and not in Init. Until it exists, Layout
    // counts its height as 0.
    LowerStatusBar = std::make_unique<TTableStatusBar>(HWnd, LowerView);
  }
  TTableWindow::AfterCreate();
}

bool TSplitTableWindow::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_SETCURSOR: OnSetCursor(msg); return true;
    case WM_KEYDOWN: OnKeyDown(msg); return true;
    case WM_MOUSEMOVE: OnMouseMove(msg); return true;
    case WM_LBUTTONUP: OnLButtonUp(msg); return true;
    default: return TTableWindow::Dispatch(msg);
  }
}

// ---- layout ----

void TSplitTableWindow::Layout(int width, int height) {
  int upperBar = StatusBar && StatusBar->Handle() ? std::max(16, TTableStatusBar::Height()) : 0;
  int lowerBar = LowerStatusBar && LowerStatusBar->Handle() ? std::max(16, TTableStatusBar::Height()) : 0;
  // The pane keeps at least its status bar and leaves room for the upper one; in a very low window
  // the upper bar wins. With height 300 and bars of 20, a height of 290 becomes 280 and 5 becomes
  // 20. The result is stored, so enlarging the window later does not bring back a height lost
  // here.
  LowerHeight = std::min(std::max(LowerHeight, lowerBar), std::max(height - upperBar, 0));
  if (View) PlacePane(View, StatusBar.get(), 0, width, height - LowerHeight, TRUE);
  if (LowerView) PlacePane(LowerView, LowerStatusBar.get(), height - LowerHeight, width, LowerHeight, TRUE);
}

void TSplitTableWindow::LayoutClient() {
  RECT client{};
  GetClientRect(HWnd, &client);
  Layout(client.right, client.bottom);
}

// ---- dragging the bar ----

int TSplitTableWindow::BarLine() {
  RECT client{};
  GetClientRect(HWnd, &client);
  return client.bottom - LowerHeight;
}

void TSplitTableWindow::DrawDragLine(int y) {
  if (DragDC && y > 0) {
    RECT client{};
    GetClientRect(HWnd, &client);
    RECT line{0, y - 1, client.right, y + 1};
    // DrawFocusRect is an XOR, so a second call with the same y erases the line. Calls must
    // therefore come in pairs.
    DrawFocusRect(DragDC, &line);
  }
  SplitY = y;
}

void TSplitTableWindow::OnSetCursor(TMessage& msg) {
  // the bar is the edge between the upper status bar and the lower view, so
  // the mouse on it is over a child that hands the message up to us
  const HWND under = reinterpret_cast<HWND>(msg.WParam);
  if (!LowerView || (under != HWnd && !IsChild(HWnd, under))) {
    DefaultProc(msg);
    return;
  }
  POINT mouse{};
  GetCursorPos(&mouse);
  ScreenToClient(HWnd, &mouse);
  int line = BarLine();
  // The catch zone reaches this far on both sides of the line: with 4 pixels and the line at 200,
  // y from 196 to 204 counts as on the bar.
  int tolerance = std::max(GetSystemMetrics(SM_CYDOUBLECLK), 1);
  if (mouse.y < line - tolerance || mouse.y > line + tolerance) {
    DefaultProc(msg);
    return;
  }
  SetCursor(SplitCursor);
  // The press goes to a child window, so it is picked up from the mouse message carried in
  // WM_SETCURSOR. The capture then brings the moves and the release here.
  if (HIWORD(msg.LParam) == WM_LBUTTONDOWN && !Dragging) {
    Dragging = 1;
    SetCapture(HWnd);
    DragDC = GetDC(HWnd);
    DrawDragLine(mouse.y);
  }
  msg.Result = 1;
}

void TSplitTableWindow::OnMouseMove(TMessage& msg) {
  if (!Dragging || !(msg.WParam & MK_LBUTTON)) {
    DefaultProc(msg);
    return;
  }
  RECT client{};
  GetClientRect(HWnd, &client);
  int y = GET_Y_LPARAM(msg.LParam);
  if (y > client.top && y < client.bottom) {
    // Erase the old line before drawing the new one. Outside the client area the last line stays
    // where it was.
    DrawDragLine(SplitY);
    DrawDragLine(y);
  }
  msg.Result = 0;
}

void TSplitTableWindow::OnLButtonUp(TMessage& msg) {
  if (!Dragging) {
    DefaultProc(msg);
    return;
  }
  Dragging = 0;
  // Erase the line while DragDC is still held and before the panes move; afterwards the XOR would
  // leave marks.
  DrawDragLine(SplitY);
  ReleaseDC(HWnd, DragDC);
  DragDC = nullptr;
  ReleaseCapture();
  RECT client{};
  GetClientRect(HWnd, &client);
  // With a client height of 500 and the line at 350 the lower pane gets 150; Layout then clamps
  // it.
  LowerHeight = client.bottom - SplitY;
  LayoutClient();
  msg.Result = 0;
}

void TSplitTableWindow::OnKeyDown(TMessage& msg) {
  if (!LowerView || msg.WParam != VK_TAB) {
    DefaultProc(msg);
    return;
  }
  // This finds the two views by the WS_TABSTOP style that Init gives them.
  if (HWND next = GetNextDlgTabItem(HWnd, GetFocus(), FALSE)) SetFocus(next);
  msg.Result = 0;
}

// ---- placement ----

void TSplitTableWindow::LoadPlacement() {
  TTableWindow::LoadPlacement();
  if (LowerView && IsValidPointer(LowerView)) {
    ShortStr section = TableViewSettingsName(LowerView);
    if (!section.Empty()) TableViewLoadSettings(LowerView, section);
  }
}

void TSplitTableWindow::SavePlacement() {
  TTableWindow::SavePlacement();
  // Without a window handle the lower view's settings are not written, and a view with an empty
  // section name is skipped as well.
  if (HWnd && LowerView && IsValidPointer(LowerView)) {
    ShortStr section = TableViewSettingsName(LowerView);
    if (!section.Empty()) TableViewSaveSettings(LowerView, section);
  }
}
