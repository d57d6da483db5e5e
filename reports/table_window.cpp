// The table window: its view and status bar, their layout, the focus, the
// routing of menu commands to the children and the INI placement.
#include "reports/table_window.h"

#include <algorithm>
#include <charconv>

#include "core/app_ini.h"
#include "core/root_object.h"
#include "ui/application_base.h"

namespace {

// Hosts one table view above a status bar, either as an MDI document window or as a control
// embedded in a dialog. Init makes the view first; CreateHandle then reads the INI settings and
// loads the view before the window exists, AfterCreate adds the bar, and OnDestroy writes the
// settings back. FocusChild remembers which child had the focus while the window is inactive.
// PlacePane does the placing for both Layout callers, the size message and the status font
// command.
inline constexpr int kSectionLimit = 127;

// The "TABLE" icon of the program's resources; Windows' own when missing.
HICON TableIcon() {
  HICON icon = LoadIconA(ProgramInstance(), "TABLE");
  return icon ? icon : LoadIconA(nullptr, IDI_APPLICATION);
}

}  // namespace

TWindowBase* TableWindowMdiClient() {
  if (!Application || !Application->MainWindow) return nullptr;
  return Application->MainWindow->ClientWindow();
}

ShortStr TableWindowIniFile() {
  return TTableView::SettingsFile.empty() ? GetAppIniName() : ShortStr(TTableView::SettingsFile);
}

// Cuts the text at its commas and parses each piece as a whole. The array is filled as the fields
// pass, so after a false result it may hold some new values and must not be used.
bool ScanWindowCoords(std::string_view text, int32_t coords[4]) {
  size_t start = 0;
  for (int field = 0; field < 4; ++field) {
    size_t end = text.find(',', start);
    // A comma must follow the first three fields and none the fourth: "1,2,3" fails at the third
    // field, which has no comma after it, and "1,2,3,4,5" at the fourth, which has one.
    if ((end == std::string_view::npos) != (field == 3)) return false;
    std::string_view part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // from_chars takes a minus but no plus, so a leading plus is removed by hand.
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    if (part.empty()) return false;
    int32_t value = 0;
    auto [ptr, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || ptr != part.data() + part.size()) return false;  // not a number, or an overflow
    coords[field] = value;
    // After the last field end is npos and this wraps to 0; the loop is over by then, so the value
    // is not used.
    start = end + 1;
  }
  return true;
}

TTableWindow::TTableWindow(TWindowBase* parent, uint8_t kind, const char* title)
    : TDocWindow(parent, title), TableKind(kind) {
  Style |= WS_VISIBLE | WS_CLIPCHILDREN;
  if (kind == twEmbedded) {
    // Assigned, not added: an embedded control must drop the styles the document window's
    // constructor set.
    Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | WS_TABSTOP;
    ExStyle |= WS_EX_CLIENTEDGE;
    EnableTransfer();
  }
}

TTableWindow::~TTableWindow() {
  // The handle goes while this type still answers WM_DESTROY (the placement
  // is saved there); the status bar before the view object it asks.
  DestroyHandle();
  StatusBar.reset();
}

bool TTableWindow::Init(void* owner) {
  View = MakeTableView(owner);
  if (!View) return false;
  if (TableKind == twEmbedded) View->ViewKind = 2;
  // Makes the next activation that finds the view's window give it the focus; OnActivate then
  // clears the mark.
  FocusPending = 1;
  return true;
}

SIZE TTableWindow::EmbeddedSize(int rows) {
  if (!View) return SIZE{0, 0};
  View->ViewKind = 2;
  // The columns count once the view has loaded.
  if (View->Columns == 0) TableViewReload(View);
  SIZE size = TableViewExtent(View, rows);
  // The frame as the window's own styles draw it (a border and a client
  // edge on both sides): one border and four pixels fall a pixel short, and
  // the view then scrolls with a row fewer.
  RECT frame{0, 0, size.cx, size.cy};
  AdjustWindowRectEx(&frame, Style, FALSE, ExStyle);
  size.cx = frame.right - frame.left;
  size.cy = frame.bottom - frame.top;
  // Added after the frame is worked out, because the bar lies inside the client area below the
  // rows asked for.
  size.cy += TTableStatusBar::Height();
  return size;
}

// ---- creation ----

const char* TTableWindow::ClassName() { return "LvWinTabl1"; }

void TTableWindow::FillClassInfo(WNDCLASSEXA& info) {
  TDocWindow::FillClassInfo(info);
  info.hIcon = TableIcon();
  // No background brush, and OnEraseBackground paints nothing: the view and the bar cover the
  // client area, so erasing it first would only flicker.
  info.hbrBackground = nullptr;
}

bool TTableWindow::CreateHandle() {
  if (!View || !IsValidPointer(View)) return false;
  // Comes before the reload and the base call: it sets the position and the maximized style for
  // the new window and gives the view its settings before the rows load.
  LoadPlacement();
  // A view that fails to load stops the creation, except an embedded one whose style allows it to
  // start without rows.
  if (!TableViewReload(View) && !(TableKind == twEmbedded && (View->StyleWord & tvsCreateUnloaded))) return false;
  return TDocWindow::CreateHandle();
}

void TTableWindow::AfterCreate() {
  StatusBar = std::make_unique<TTableStatusBar>(HWnd, View);
  TDocWindow::AfterCreate();
  if (View && View->HWnd) FocusChild = View->HWnd;
  // PlacePane gives a missing bar no height, so the panes are placed here, once the bar exists.
  RECT client{};
  GetClientRect(HWnd, &client);
  Layout(client.right, client.bottom);
}

// ---- dispatch ----

bool TTableWindow::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_SETFOCUS: OnSetFocus(msg); return true;
    case WM_ERASEBKGND: OnEraseBackground(msg); return true;
    case WM_NCACTIVATE: OnNcActivate(msg); return true;
    case WM_ENABLE:
      // Other kinds leave the switch here and reach the base dispatch, as they do for key presses
      // below.
      if (TableKind != twEmbedded) break;
      OnEnable(msg);
      return true;
    case WM_KEYDOWN:
      if (TableKind != twEmbedded) break;
      OnKeyDown(msg);
      return true;
    default: break;
  }
  return TDocWindow::Dispatch(msg);
}

void TTableWindow::OnEraseBackground(TMessage& msg) { msg.Result = 0; }

void TTableWindow::OnSetFocus(TMessage& msg) {
  DefaultProc(msg);
  if (FocusChild && IsWindow(FocusChild)) SetFocus(FocusChild);
  msg.Result = 0;
}

// On deactivation the focused descendant is noted, on activation it gets the focus back. A focus
// outside this window leaves the earlier note as it is.
void TTableWindow::OnNcActivate(TMessage& msg) {
  DefaultProc(msg);
  if (msg.WParam) {
    if (FocusChild && IsWindow(FocusChild)) SetFocus(FocusChild);
  } else {
    HWND focus = GetFocus();
    if (focus && IsChild(HWnd, focus)) FocusChild = focus;
  }
  // Windows takes a zero answer to a deactivation as a refusal to change the title bar, so the
  // answer is 1 both ways.
  msg.Result = 1;
}

void TTableWindow::OnActivate(TMessage& msg) {
  if (FocusPending && View && View->HWnd) {
    FocusChild = View->HWnd;
    FocusPending = 0;
  }
  TDocWindow::OnActivate(msg);
}

void TTableWindow::OnEnable(TMessage& msg) {
  if (View && View->HWnd) EnableWindow(View->HWnd, msg.WParam != 0);
  DefaultProc(msg);
}

// Tab moves to the dialog's next tab stop, or the previous one with Shift held. Other keys, and a
// Tab without a parent window, get the default handling.
void TTableWindow::OnKeyDown(TMessage& msg) {
  if (msg.WParam != VK_TAB || !Parent || !Parent->HWnd) {
    DefaultProc(msg);
    return;
  }
  bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (HWND next = GetNextDlgTabItem(Parent->HWnd, HWnd, back)) SetFocus(next);
  msg.Result = 0;
}

void TTableWindow::EndEmbedded(bool ok) {
  if (TableKind == twEmbedded && Parent && Parent->HWnd)
    SendMessageA(Parent->HWnd, WM_COMMAND, ok ? IDOK : IDCANCEL, reinterpret_cast<LPARAM>(HWnd));
}

int16_t TTableWindow::HelpId() {
  int16_t own = TDocWindow::HelpId();
  if (own == 0 && View && View->HWnd) return int16_t(SendMessageA(View->HWnd, kMsgHelpId, 0, 0));
  return own;
}

uint16_t TTableWindow::TransferData(void* buffer, int direction) {
  return View ? View->TransferData(buffer, direction) : 0;
}

// ---- commands ----

// Menu commands go to the child windows first, in window order: the first
// framework window that answers 0 takes it. Font changes reach every child
// as the view's reload command.
void TTableWindow::OnCommand(TMessage& msg) {
  // A nonzero LParam is a control's handle, so this is a notification and not a menu command; it
  // is not offered to the children.
  if (msg.LParam != 0) {
    TDocWindow::OnCommand(msg);
    return;
  }
  uint16_t command = msg.WParamLo();
  bool fontChange = command == cmTableFontChanged || command == cmGridFontChanged;
  // The layout asks for the bar's height again, which sizes the bar anew. The command still goes
  // on to the children below.
  if (command == cmStatusFontChanged) {
    RECT client{};
    GetClientRect(HWnd, &client);
    Layout(client.right, client.bottom);
  }
  for (HWND child = GetWindow(HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!WindowObjectFromHandle(child)) continue;  // status bars take no commands
    if (fontChange) {
      SendMessageA(child, WM_COMMAND, cmReloadView, 0);
    } else if (SendMessageA(child, WM_COMMAND, msg.WParam, 0) == 0) {
      msg.Result = 0;
      return;
    }
  }
  TDocWindow::OnCommand(msg);
}

// ---- layout ----

void TTableWindow::OnSize(TMessage& msg) {
  TDocWindow::OnSize(msg);
  // A minimized window reports no useful client size, and laying out to it would collapse both
  // panes.
  if (msg.WParam != SIZE_MINIMIZED) Layout(LOWORD(msg.LParam), HIWORD(msg.LParam));
}

// The bar takes its height from the bottom of the band and the view gets the rest. With top 0,
// height 300 and a bar of 18, the bar lies at 282 and the view is 282 high; with height 10 the bar
// is cut to 10 and the view gets 0.
void TTableWindow::PlacePane(TTableView* view, TTableStatusBar* bar, int top, int width, int height, bool repaint) {
  int barHeight = bar && bar->Handle() ? std::max(16, TTableStatusBar::Height()) : 0;
  barHeight = std::min(barHeight, std::max(0, height));
  if (barHeight) MoveWindow(bar->Handle(), 0, top + height - barHeight, width, barHeight, repaint);
  if (view && view->HWnd) MoveWindow(view->HWnd, 0, top, width, std::max(0, height - barHeight), TRUE);
}

void TTableWindow::Layout(int width, int height) { PlacePane(View, StatusBar.get(), 0, width, height, FALSE); }

// ---- placement ----

ShortStr TTableWindow::PlacementSection() {
  if (!View || !IsValidPointer(View)) return {};
  std::string name = TableViewSettingsName(View).Str();
  // Loading and saving both take the name from here, so a long name is cut alike and finds the
  // same section again.
  if (name.size() > size_t(kSectionLimit)) name.resize(kSectionLimit);
  return ShortStr(name);
}

void TTableWindow::LoadPlacement() {
  ShortStr section = PlacementSection();
  if (section.Empty()) return;
  if (TableKind != twEmbedded) {
    ShortStr file = TableWindowIniFile();
    ShortStr coords = IniReadString(file, section, "Coords", "");
    int32_t values[4];
    // Text that does not scan leaves the position and size the window already had.
    if (!coords.Empty() && ScanWindowCoords(coords.View(), values)) {
      X = values[0];
      Y = values[1];
      W = values[2];
      H = values[3];
    }
    // Opens maximized only while the MDI client has no active child.
    if (IniReadBool(file, section, "Maximized", false) && Parent && Parent->IsMdiClient() && Parent->HWnd &&
        SendMessageA(Parent->HWnd, WM_MDIGETACTIVE, 0, 0) == 0)
      Style |= WS_MAXIMIZE;
  }
  TableViewLoadSettings(View, section);
}

void TTableWindow::SavePlacement() {
  if (!HWnd || !IsWindow(HWnd)) return;
  ShortStr section = PlacementSection();
  if (section.Empty()) return;
  if (TableKind != twEmbedded) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(HWnd, &placement)) return;
    // The normal rectangle is that of the restored window, so a maximized one keeps its former
    // size too. Width and height are stored, not the right and bottom edges: left 10 and right 310
    // give 300, which LoadPlacement puts in W.
    const RECT& r = placement.rcNormalPosition;
    std::string coords = std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                         std::to_string(r.right - r.left) + "," + std::to_string(r.bottom - r.top);
    ShortStr file = TableWindowIniFile();
    IniWriteString(file, section, "Coords", coords);
    IniWriteBool(file, section, "Maximized", placement.showCmd == SW_SHOWMAXIMIZED);
  }
  TableViewSaveSettings(View, section);
}

void TTableWindow::OnDestroy(TMessage& msg) {
  // Must run before the base handler, while the window handle and the view can still be asked.
  SavePlacement();
  TDocWindow::OnDestroy(msg);
}
