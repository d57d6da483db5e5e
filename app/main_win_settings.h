// The main window's place and toolbar style in [MainWin] of the program
// INI file, and the tile cell of the command line.
//
// [MainWin]  winX winY winWid winHeig (integers, unset 0x80000000),
//            IsZoomed, FlatToolBar (on), TextInToolBar (off), Path (written)
// The private INI's [MainWin] HeaderTrail is added to the caption.
#pragma once

#include <windows.h>

#include "app/command_switches.h"

class TMainWindow;

inline constexpr int32_t kUnsetPlacement = INT32_MIN;

// Placement, show style and toolbar style, before the window exists.
void ReadMainWinSettings(TMainWindow& window);
// While the window still exists.
void SaveMainWinSettings(TMainWindow& window);
// The cell of the tile record on the work area; false without a work area.
bool TileRect(const TTileRecord& tile, RECT& out);
