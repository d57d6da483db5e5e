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
bool RunProgramByName(HWND window, const ShortStr& text);
bool RunSourceProgram(HWND window, const ShortStr& name, const ShortStr& moduleName);
bool FireBlankEvent(HWND window, const ShortStr& event);
// Adds the extension "BLW" to a blank name that has none.
ShortStr BlankFileName(const ShortStr& name);

// The items of the recent lists in the live menu bar.
void RebuildRecentMenus();
// A toolbar definition's command; false when the number is none.
bool RunToolbarCommand(HWND window, uint16_t command);
