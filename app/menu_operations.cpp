// Menu operations over the main window's menu bar.
#include "app/menu_operations.h"

#include "app/accounting_app.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "ui/mdi_windows.h"

namespace {

// Finds, fills, clears and enables the popups of the main window's menu bar through the Win32 menu
// calls. Popups on the bar have no command number, so they are recognised by their first command,
// by a command range they hold or by their caption, and are then handled by position. The bar is
// fetched anew from the main window at each call, and without an application or main window the
// functions do nothing or answer with null, -1 or false. The last part activates the MDI child
// around a window and shows the Edit popup there as a context menu.
constexpr uint16_t kEditPopupCommand = 24320;
constexpr size_t kItemTextLimit = 127;

TMainWindow* MainWindow() {
  TAccountingApp* app = AccountingApp();
  return app ? app->MainFrame() : nullptr;
}

void RedrawMenuBar() {
  // Windows does not repaint the bar by itself when its items change, so the functions that enable
  // or grey items end with this.
  if (TMainWindow* main = MainWindow(); main && main->HWnd) DrawMenuBar(main->HWnd);
}

// GetMenuItemID gives UINT(-1) for an item that opens a submenu. The id is kept as a UINT because
// cut to 16 bits it would pass for 65535.
bool InRange(UINT id, uint16_t low, uint16_t high) { return id != UINT(-1) && id >= low && id <= high; }

std::string ItemTextOf(const std::string& text) {
  return text.size() > kItemTextLimit ? text.substr(0, kItemTextLimit) : text;
}

}  // namespace

HMENU MainMenuHandle() {
  TMainWindow* main = MainWindow();
  return main ? main->MenuHandle : nullptr;
}

bool IsSeparatorItem(HMENU menu, int position) {
  MENUITEMINFOA info{sizeof info, MIIM_FTYPE};
  return GetMenuItemInfoA(menu, UINT(position), TRUE, &info) && (info.fType & MFT_SEPARATOR);
}

int CommandPosition(HMENU menu, uint16_t command) {
  int n = menu ? GetMenuItemCount(menu) : 0;
  // Looks only at the menu's own items, not into its submenus.
  for (int i = 0; i < n; ++i)
    if (!GetSubMenu(menu, i) && GetMenuItemID(menu, i) == command) return i;
  return -1;
}

std::string MenuItemText(HMENU menu, int position) {
  // Zeroed, so an item that does not exist gives an empty text.
  char text[256] = {};
  GetMenuStringA(menu, UINT(position), text, sizeof text - 1, MF_BYPOSITION);
  return text;
}

HMENU FindTopPopupByFirstCommand(uint16_t command, int* position) {
  HMENU bar = MainMenuHandle();
  int n = bar ? GetMenuItemCount(bar) : 0;
  for (int i = 0; i < n; ++i) {
    HMENU popup = GetSubMenu(bar, i);
    // The search ends at the first bar item without a popup, whereas FindTopPopupHolding steps
    // over such items.
    if (!popup) break;
    if (GetMenuItemCount(popup) > 0 && GetMenuItemID(popup, 0) == command) {
      if (position) *position = i;
      return popup;
    }
  }
  if (position) *position = -1;
  return nullptr;
}

int FindTopPopupHolding(uint16_t low, uint16_t high, int start) {
  HMENU bar = MainMenuHandle();
  int n = bar ? GetMenuItemCount(bar) : 0;
  // A caller can pass the last result plus one as start to find the next popup; a negative start
  // counts as 0.
  for (int i = start < 0 ? 0 : start; i < n; ++i) {
    HMENU popup = GetSubMenu(bar, i);
    if (!popup) continue;
    int count = GetMenuItemCount(popup);
    for (int j = 0; j < count; ++j)
      if (!GetSubMenu(popup, j) && InRange(GetMenuItemID(popup, j), low, high)) return i;
  }
  return -1;
}

int FindTopPopupByCaption(const std::string& caption) {
  HMENU bar = MainMenuHandle();
  int n = bar ? GetMenuItemCount(bar) : 0;
  for (int i = 0; i < n; ++i)
    if (MenuItemText(bar, i) == caption) return i;
  return -1;
}

HMENU TopPopupAt(int position) {
  // A position of -1 gives null, so the result of the searches above can be passed in unchecked.
  HMENU bar = MainMenuHandle();
  return bar && position >= 0 ? GetSubMenu(bar, position) : nullptr;
}

namespace {

HMENU PopupHolding(HMENU menu, uint16_t low, uint16_t high) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      // Goes depth first and answers the menu that directly holds the command, which may be a
      // nested submenu and not the popup on the bar.
      if (HMENU found = PopupHolding(sub, low, high)) return found;
    } else if (InRange(GetMenuItemID(menu, i), low, high)) {
      return menu;
    }
  }
  return nullptr;
}

}  // namespace

HMENU FindPopupHolding(uint16_t low, uint16_t high) {
  HMENU bar = MainMenuHandle();
  return bar ? PopupHolding(bar, low, high) : nullptr;
}

void DeleteMenuRange(uint16_t firstCommand, uint16_t from, uint16_t to) {
  HMENU popup = FindTopPopupByFirstCommand(firstCommand);
  if (!popup) return;
  int n = GetMenuItemCount(popup), first = -1, last = -1;
  // Marks the first and last item in the range; everything between them is deleted as well,
  // whatever its number.
  for (int i = 0; i < n; ++i) {
    if (GetSubMenu(popup, i) || !InRange(GetMenuItemID(popup, i), from, to)) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) return;
  // One adjoining separator goes along, preferably the one before, so no two are left side by
  // side: from A, separator, 1, 2, separator, B there remains A, separator, B.
  if (first > 0 && IsSeparatorItem(popup, first - 1))
    --first;
  else if (last + 1 < n && IsSeparatorItem(popup, last + 1))
    ++last;
  // Backwards, so that the positions still to be deleted do not shift.
  for (int i = last; i >= first; --i) DeleteMenu(popup, UINT(i), MF_BYPOSITION);
}

void AppendPopupItem(HMENU popup, uint16_t command, const std::string& text, bool enabled) {
  if (!popup) return;
  // Command 0 stands for a separator; text and enabled are then ignored.
  if (command == 0) {
    AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    return;
  }
  AppendMenuA(popup, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command, ItemTextOf(text).c_str());
}

void AppendToPopup(uint16_t firstCommand, uint16_t command, const std::string& text) {
  AppendPopupItem(FindTopPopupByFirstCommand(firstCommand), command, text, true);
}

void ClearPopup(HMENU popup) {
  // DeleteMenu also destroys the submenu an item opens; the popup itself stays usable.
  if (!popup) return;
  while (GetMenuItemCount(popup) > 0) DeleteMenu(popup, 0, MF_BYPOSITION);
}

void EnableTopPopup(uint16_t firstCommand, bool on) {
  int position = -1;
  if (!FindTopPopupByFirstCommand(firstCommand, &position)) return;
  EnableMenuItem(MainMenuHandle(), UINT(position), MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  RedrawMenuBar();
}

void EnableMenuCommand(uint16_t command, bool on) {
  HMENU bar = MainMenuHandle();
  if (!bar) return;
  // By command, Windows searches the submenus too, so the bar is enough to reach an item at any
  // depth.
  EnableMenuItem(bar, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  RedrawMenuBar();
}

void EnableMenuRange(uint16_t firstCommand, uint16_t from, uint16_t to, bool includeFirst, bool on) {
  HMENU popup = FindTopPopupByFirstCommand(firstCommand);
  if (!popup) return;
  int n = GetMenuItemCount(popup);
  for (int i = 0; i < n; ++i) {
    UINT id = GetMenuItemID(popup, i);
    // With from 100, to 110 and includeFirst false, the items 101 to 110 are switched and 100
    // keeps its state.
    if (GetSubMenu(popup, i) || !InRange(id, from, to) || (id == from && !includeFirst)) continue;
    EnableMenuItem(popup, UINT(i), MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  }
  RedrawMenuBar();
}

void EnableToolbarButton(uint16_t command, bool on) {
  TMainWindow* main = MainWindow();
  if (main && main->Toolbar) main->Toolbar->EnableButton(command, on);
}

bool ActivateOwnerChild(HWND window) {
  TMainWindow* main = MainWindow();
  if (!main || !main->HWnd) return false;
  // The main window is disabled, as it is under a modal dialog: focus and active child are left
  // alone and the answer is still true.
  if (!IsWindowEnabled(main->HWnd)) return true;
  HWND client = main->ClientWnd ? main->ClientWnd->HWnd : nullptr;
  HWND active = main->ClientWnd ? main->ClientWnd->ActiveChildHandle() : nullptr;
  if (active && (window == active || IsChild(active, window))) return true;
  // The MDI child that holds the window: its ancestor directly below the
  // MDI client.
  HWND child = window;
  while (child && client && GetParent(child) != client) child = GetParent(child);
  // A window outside the MDI client ends the walk with a null child; it then only gets the focus.
  if (child && client) SendMessageA(client, WM_MDIACTIVATE, WPARAM(child), 0);
  SetFocus(window);
  if (client) RedrawWindow(client, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The window may not have taken the focus, so success is judged by where the focus really is.
  if (GetFocus() != window) return false;
  main->ApplyToolbarRules();
  return true;
}

bool ShowEditPopupMenu(HWND window, POINT screenPoint) {
  TMainWindow* main = MainWindow();
  if (!main || !ActivateOwnerChild(window)) return false;
  // A range of a single command finds the Edit popup wherever it stands on the bar.
  HMENU edit = TopPopupAt(FindTopPopupHolding(kEditPopupCommand, kEditPopupCommand));
  if (!edit) return false;
  // The enable rules answer for the focused window, which now is this one.
  SendMessageA(main->HWnd, WM_INITMENUPOPUP, WPARAM(edit), 0);
  // The menu belongs to the given window, which therefore gets its messages, the chosen command
  // included; this is why the main window had to be sent WM_INITMENUPOPUP separately.
  return TrackPopupMenu(edit, TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, 0, window, nullptr) != FALSE;
}
