// The actions that menu-file entries, favourites, toolbar definitions and
// recent lists end in. Each reports its own failure to the user.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/short_str.h"

// Kinds 0 to 8 of the menu files; any other kind does nothing.
bool RunMenuAction(HWND window, uint8_t kind, const std::string& command, const std::string& caption);
bool OpenBlankAction(const ShortStr& name, bool archive, bool recalculate, bool remember);
bool RunTypicalOperationAction(const ShortStr& name);
bool FireBlankEvent(HWND window, const ShortStr& event);
// The command of a main-menu item by its path of captions joined by ":"
// ("Файл:Печать"); 0 when there is none or it is greyed.
uint16_t FindMenuCommandByPath(const std::string& path);
// Posts that command to the main window; false when none was found.
bool ChooseMenuPath(const std::string& path);
bool OpenBlankChooserWith(const ShortStr& text);
bool OpenTypicalOperationsList(const ShortStr& name);
// The chart of accounts, opening balances, turnover and balance statements
// and funds movement by their window names, moved to the account.
bool OpenAccountWindowByName(const ShortStr& windowName, const ShortStr& account);
// Adds the extension "BLW" to a blank name that has none.
ShortStr BlankFileName(const ShortStr& name);

// The items of the recent lists in the live menu bar.
void RebuildRecentMenus();
// A toolbar definition's command; false when the number is none.
bool RunToolbarCommand(HWND window, uint16_t command);
