// seekpane3.dll: the output panes: tool windows owned by the program's main
// window, each with one list of coloured lines. A double click on a found
// line hands its file and place to the program's open callback.
#include <memory>
#include <set>

#include "outside/seekpane3/seekpane_state.h"

namespace {

// Makes the output panes and keeps their lines. A pane is a window filled by an owner-drawn list
// box, and its Lines vector runs parallel to the list's items: PaneAddLine and PaneClear change
// both, while DrawLine and OpenLine use an item's index to look up its line. Lines come straight
// from ffcOutputText or, from the search thread, as posted messages that PaneProc takes on the
// window's own thread. Handles are checked against LivePanes before use.
constexpr int kListId = 100;
constexpr size_t kLongestLine = 4096;
std::set<const void*> LivePanes;

TPane* PaneOf(void* pane) { return IsLivePane(pane) ? static_cast<TPane*>(pane) : nullptr; }
// Null while CreateWindowExW is still running and again once ffcDestroyOutput has cleared it, so
// PaneProc has to test it.
TPane* PaneOfWindow(HWND window) { return reinterpret_cast<TPane*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

void OpenLine(TPane& pane, int index) {
  // With nothing selected LB_GETCURSEL gives -1, which stops here.
  if (index < 0 || size_t(index) >= pane.Lines.size() || pane.Open == nullptr) return;
  const TPaneLine line = pane.Lines[size_t(index)];  // the callback may clear the pane
  // Notes and lines from ffcOutputText carry no file and do not open.
  if (line.File.empty()) return;
  // These pointers go into the local copy and are good only during the callback.
  TSeekFoundPlace place{line.File.c_str(), line.Place.empty() ? nullptr : line.Place.c_str()};
  pane.Open(nullptr, &place);
}

void DrawLine(const TPane& pane, const DRAWITEMSTRUCT& item) {
  const bool selected = item.itemState & ODS_SELECTED;
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // An empty list with the focus asks for item -1, and PaneAddLine adds to the list before it adds
  // to Lines, so a draw may come for an index not there yet. Both get the background only.
  if (item.itemID == UINT(-1) || item.itemID >= pane.Lines.size()) return;
  const TPaneLine& line = pane.Lines[item.itemID];
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : pane.Colours[line.Attribute & 3]);
  RECT text = item.rcItem;
  text.left += 3;
  DrawTextW(item.hDC, line.Text.c_str(), int(line.Text.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TPane* pane = PaneOfWindow(window);
  switch (message) {
    case WM_SIZE:
      if (pane && pane->List) MoveWindow(pane->List, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_CLOSE:
      // Closing only hides the pane: its handle and lines stay, and PaneShow brings it back.
      ShowWindow(window, SW_HIDE);
      return 0;
    // A list of fixed item height asks this while it is being created, before pane->List is set,
    // so the font is measured on the pane's own window. A font 13 pixels high gives rows of 15.
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      HDC dc = GetDC(window);
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      SelectObject(dc, old);
      ReleaseDC(window, dc);
      measure->itemHeight = UINT(metrics.tmHeight + 2);
      return TRUE;
    }
    case WM_DRAWITEM:
      if (pane) DrawLine(*pane, *reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (pane && LOWORD(wParam) == kListId && HIWORD(wParam) == LBN_DBLCLK)
        OpenLine(*pane, int(SendMessageW(pane->List, LB_GETCURSEL, 0, 0)));
      return 0;
    case kPaneAddLineMessage: {
      // The sender gave up the line when its post succeeded. It is owned here before the pane is
      // tested, so it is freed even when there is no pane.
      std::unique_ptr<TPaneLine> line(reinterpret_cast<TPaneLine*>(lParam));
      if (pane && line) PaneAddLine(*pane, std::move(*line));
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool RegisterPaneClass() {
  static const bool registered = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = PaneProc;
    c.hInstance = SeekModule();
    c.hCursor = LoadCursor(nullptr, IDC_ARROW);
    c.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    c.lpszClassName = SEEKPANE3_PANE_CLASS;
    // A class of this name still registered for the module would make RegisterClassW fail.
    UnregisterClassW(SEEKPANE3_PANE_CLASS, SeekModule());
    return RegisterClassW(&c) != 0;
  }();
  return registered;
}

TPane* MakePane(const TSeekPaneRecord* record, HWND parent, DWORD style, DWORD exStyle) {
  if (record == nullptr || !RegisterPaneClass()) return nullptr;
  // Edges, not sizes: the default is a window 600 wide and 200 high.
  RECT rect = record->Rect ? *record->Rect : RECT{50, 50, 650, 250};
  auto pane = std::make_unique<TPane>();
  pane->Env = record->Env;
  pane->Window = CreateWindowExW(exStyle, SEEKPANE3_PANE_CLASS, record->Caption ? record->Caption : L"", style,
                                 rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                                 SeekModule(), nullptr);
  if (pane->Window == nullptr) return nullptr;
  // Set before the list is created. Until release() the unique_ptr owns the pane, so a failed list
  // frees it after its window is destroyed.
  SetWindowLongPtrW(pane->Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane.get()));
  RECT client{};
  GetClientRect(pane->Window, &client);
  pane->List = CreateWindowExW(0, L"LISTBOX", L"",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                                   LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
                               0, 0, client.right, client.bottom, pane->Window, HMENU(kListId), SeekModule(), nullptr);
  if (pane->List == nullptr) {
    DestroyWindow(pane->Window);
    return nullptr;
  }
  SendMessageW(pane->List, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  // Only a pane with both windows made is entered, so a live pane has its List.
  LivePanes.insert(pane.get());
  return pane.release();
}

}  // namespace

void UnregisterPaneClass() { UnregisterClassW(SEEKPANE3_PANE_CLASS, SeekModule()); }

bool IsLivePane(const void* pane) { return pane && LivePanes.count(pane) != 0; }

void PaneAddLine(TPane& pane, TPaneLine line) {
  if (line.Text.size() > kLongestLine) line.Text.resize(kLongestLine);
  // Keeps the attribute within the four colours: 5 becomes 1.
  line.Attribute &= 3;
  // With LBS_HASSTRINGS the list keeps its own copy of the text.
  const LRESULT index = SendMessageW(pane.List, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.Text.c_str()));
  SendMessageW(pane.List, LB_SETITEMDATA, WPARAM(index), LPARAM(line.Attribute));
  HDC dc = GetDC(pane.List);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE extent{};
  GetTextExtentPoint32W(dc, line.Text.c_str(), int(line.Text.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(pane.List, dc);
  if (extent.cx + 8 > SendMessageW(pane.List, LB_GETHORIZONTALEXTENT, 0, 0))
    SendMessageW(pane.List, LB_SETHORIZONTALEXTENT, WPARAM(extent.cx + 8), 0);
  // Moves the text away, so it comes after the last use of line.
  pane.Lines.push_back(std::move(line));
  // Scrolls so that the newest line is in view.
  SendMessageW(pane.List, LB_SETTOPINDEX, WPARAM(pane.Lines.size() - 1), 0);
}

void PaneClear(TPane& pane) {
  SendMessageW(pane.List, LB_RESETCONTENT, 0, 0);
  // Otherwise the width of the longest old line would remain, as PaneAddLine never lowers it.
  SendMessageW(pane.List, LB_SETHORIZONTALEXTENT, 0, 0);
  pane.Lines.clear();
}

// Shows the pane without activating it, so the keyboard focus stays where it was.
void PaneShow(TPane& pane) { ShowWindow(pane.Window, SW_SHOWNA); }

extern "C" {

void* WINAPI ffcCreateOutput(const TSeekPaneRecord* record) {
  // A popup's parent is its owner, above which it stays. Without WS_VISIBLE the pane starts hidden
  // until PaneShow.
  return MakePane(record, record ? record->Parent : nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                  WS_EX_TOOLWINDOW);
}

void* WINAPI ffcCreateChildOutput(HWND parent, const TSeekPaneRecord* record) {
  // The parent argument counts; the record's Parent is not read.
  return MakePane(record, parent, WS_CHILD | WS_BORDER, 0);
}

void WINAPI ffcDestroyOutput(void* handle) {
  TPane* pane = PaneOf(handle);
  if (pane == nullptr) return;
  LivePanes.erase(pane);
  // Messages sent while the window is destroyed then find no pane. An environment may still hold
  // this address, which is why its users ask IsLivePane first.
  SetWindowLongPtrW(pane->Window, GWLP_USERDATA, 0);
  DestroyWindow(pane->Window);
  delete pane;
}

BOOL WINAPI ffcSetOutProp(void* handle, int property, const void* value) {
  TPane* pane = PaneOf(handle);
  if (pane == nullptr || property != kSeekPaneOpenCallback) return FALSE;
  // The value is the address of a cell holding the callback; a null address removes it.
  pane->Open = value ? *static_cast<const SeekOpenProc*>(value) : nullptr;
  return TRUE;
}

BOOL WINAPI ffcGetOutProp(void* handle, int property, void* result) {
  TPane* pane = PaneOf(handle);
  if (pane == nullptr || result == nullptr || property != kSeekPaneWindow) return FALSE;
  *static_cast<HWND*>(result) = pane->Window;
  return TRUE;
}

BOOL WINAPI ffcRegOutputAttr(void* handle, int attribute, COLORREF colour) {
  TPane* pane = PaneOf(handle);
  if (pane == nullptr || attribute < 0 || attribute > 3) return FALSE;
  pane->Colours[attribute] = colour;
  // Lines store the attribute, not the colour, so a repaint recolours those already shown.
  InvalidateRect(pane->List, nullptr, TRUE);
  return TRUE;
}

BOOL WINAPI ffcOutputText(void* handle, const TSeekText* record) {
  TPane* pane = PaneOf(handle);
  if (pane == nullptr || record == nullptr || record->Text == nullptr) return FALSE;
  PaneAddLine(*pane, TPaneLine{record->Text, L"", L"", record->Attribute});
  return TRUE;
}

}  // extern "C"
