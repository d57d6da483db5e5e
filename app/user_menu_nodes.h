// The menu files in the main menu: node lists for the user, help and
// developer menus, the favourites and the custom popups, the effect of
// LVMENU.INI on the popups, the user accelerators, and the rebuild of these
// parts of the live menu bar.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/menu_files.h"

struct TAccelKey;

inline constexpr uint16_t kUserItemHint = 14850;
inline constexpr uint16_t kFavouriteHint = 14848;
inline constexpr int16_t kUserItemHelp = 28889;
inline constexpr int16_t kFavouriteHelp = 28888;

// An accelerator text such as "Ctrl+Shift+F5"; false when it is invalid.
bool ParseUserAccelerator(const std::string& text, uint16_t command, TAccelKey& entry);

// Keys receives the user accelerators of the entries (or nil).
std::vector<TMenuNode> MenuItemNodes(const TUserMenu& entries, uint16_t hintId, int16_t helpId,
                                     std::vector<TAccelKey>* keys);
std::vector<TMenuNode> FavouritesNodes();
// Nil-like: an empty vector when the custom menu does not exist.
std::vector<TMenuNode> CustomMenuNodes(int number, bool asPopup, std::vector<TAccelKey>* keys);
void ApplyMenuLayoutToNodes(std::vector<TMenuNode>& top, std::vector<TAccelKey>* keys);

// Re-reads the groups of LVMENU.INI and inserts an empty popup for every
// custom menu into a live menu bar.
void ApplyMenuLayoutToMenu(HMENU bar);

// Rebuilds the user-defined parts of the live menu bar of the main window.
void RebuildUserMenus(bool full);

// After the settings dialog: the edited menus are written when store is set
// (a failure is told), then read again from their files and rebuilt, which
// drops edits that were not stored.
void StoreAndRebuildUserMenus(bool store);

// A script's request to reload the menus: every menu file and LVMENU.INI
// read again, the user-defined parts rebuilt, the extension actions too.
void ReloadMenusOnRequest();

// Favourites, menu-file entries and toolbar definitions; true when one of
// them took the command.
bool RunUserMenuCommand(HWND window, uint16_t command);
