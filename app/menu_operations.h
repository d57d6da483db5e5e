// Operations over the live menu bar of the main window that other parts use
// to find, fill, enable and pop up its popups. Nothing happens without a
// main window: finders answer nil or -1, the rest change nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

HMENU MainMenuHandle();
// The first top-level popup whose first item has the command; the scan
// stops at the first top-level item that is not a popup.
HMENU FindTopPopupByFirstCommand(uint16_t command, int* position = nullptr);
// From the start position on, the first top-level popup with a direct item
// whose command lies in [low, high]; -1 when none.
int FindTopPopupHolding(uint16_t low, uint16_t high, int start = 0);
// The position of the top-level item whose caption is the text exactly.
int FindTopPopupByCaption(const std::string& caption);
// A popup anywhere in the menu bar (submenus too) holding a command in
// [low, high].
HMENU FindPopupHolding(uint16_t low, uint16_t high);
// The top-level popup at a position, nil when that item is no popup.
HMENU TopPopupAt(int position);

// In the popup found by its first command: the items from the command
// "from" through "to", with the separator in front of them, or else the one
// behind them.
void DeleteMenuRange(uint16_t firstCommand, uint16_t from, uint16_t to);
// A string item (at most 127 characters), or a separator for command 0.
void AppendToPopup(uint16_t firstCommand, uint16_t command, const std::string& text);
void AppendPopupItem(HMENU popup, uint16_t command, const std::string& text, bool enabled);
void ClearPopup(HMENU popup);
void EnableTopPopup(uint16_t firstCommand, bool on);
void EnableMenuCommand(uint16_t command, bool on);
void EnableMenuRange(uint16_t firstCommand, uint16_t from, uint16_t to, bool includeFirst, bool on);
void EnableToolbarButton(uint16_t command, bool on);

// Brings the document window that holds the window forward and gives it the
// focus; true when it has the focus (or the main window is disabled).
bool ActivateOwnerChild(HWND window);
// The Edit popup (the one holding 24320) as a context menu of the window,
// enabled for it by the enable rules, at a screen point.
bool ShowEditPopupMenu(HWND window, POINT screenPoint);

// Items of a menu by position.
bool IsSeparatorItem(HMENU menu, int position);
int CommandPosition(HMENU menu, uint16_t command);
std::string MenuItemText(HMENU menu, int position);
