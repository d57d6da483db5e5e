// Reading and saving the main window's settings.
#include "app/main_win_settings.h"

#include <algorithm>

#include "app/accounting_app.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "core/app_ini.h"

namespace {

// Fills in the main window's place, show command, toolbar style and caption before its handle
// exists, and writes place and toolbar style back while the handle still lives. A tile cell from
// the command line wins over the stored rectangle, and the command line's maximized and minimized
// switches win over the stored zoom state. The INI path comes from the application object; without
// one the path stays empty, so reading falls back to defaults and saving does nothing.
ShortStr ProgramIni(TMainWindow& window) {
  ShortStr path;
  if (window.App) window.App->ProgramIniPath(path);
  return path;
}

bool Minimizing(int show) { return show == SW_SHOWMINIMIZED || show == SW_MINIMIZE || show == SW_SHOWMINNOACTIVE; }

}  // namespace

// Columns and Rows are tested before they divide, and cells count from 1. On a 1920 by 1040 work
// area with 2 columns and 2 rows, column 2 of row 1 gives left 960, top 0, right 1920, bottom 520.
bool TileRect(const TTileRecord& tile, RECT& out) {
  RECT area{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0) || tile.Columns <= 0 || tile.Rows <= 0) return false;
  int width = (area.right - area.left) / tile.Columns;
  int height = (area.bottom - area.top) / tile.Rows;
  out.left = (tile.Column - 1) * width;
  out.top = (tile.Row - 1) * height;
  out.right = out.left + width;
  out.bottom = out.top + height;
  return true;
}

void ReadMainWinSettings(TMainWindow& window) {
  ShortStr ini = ProgramIni(window);
  const TSwitchBlock& switches = CommandSwitches;
  RECT tile{};
  bool tiled = (switches.WindowFlags & kWindowTileCell) && TileRect(switches.Tile, tile);
  if (tiled) {
    window.X = tile.left;
    window.Y = tile.top;
    window.W = tile.right - tile.left;
    window.H = tile.bottom - tile.top;
  } else if (!ini.Empty()) {
    // The unset value is the smallest integer, so max turns a missing or negative position into 0;
    // only a missing size rejects the stored place below.
    int32_t x = std::max(IniReadInt(ini, "MainWin", "winX", kUnsetPlacement), 0);
    int32_t y = std::max(IniReadInt(ini, "MainWin", "winY", kUnsetPlacement), 0);
    int32_t w = IniReadInt(ini, "MainWin", "winWid", kUnsetPlacement);
    int32_t h = IniReadInt(ini, "MainWin", "winHeig", kUnsetPlacement);
    RECT desktop{};
    GetClientRect(GetDesktopWindow(), &desktop);
    // The rectangle must fit the desktop whole or none of it is used: left 1000 with width 1000
    // needs 2000, so a desktop 1920 wide leaves all four fields as they were.
    if (w != kUnsetPlacement && h != kUnsetPlacement && w > 0 && h > 0 && x + w <= desktop.right &&
        y + h <= desktop.bottom) {
      window.X = x;
      window.Y = y;
      window.W = w;
      window.H = h;
    }
  }
  // The window is made with the style of its show command and shown with
  // the command itself: a plain first show would restore it.
  int show = window.App ? window.App->ShowCommand : SW_SHOWDEFAULT;
  if (switches.WindowFlags & kWindowMaximized) {
    window.Style |= WS_MAXIMIZE;
    show = SW_SHOWMAXIMIZED;
  } else if (switches.WindowFlags & kWindowMinimized) {
    window.Style |= WS_MINIMIZE;
    show = SW_SHOWMINIMIZED;
  } else {
    if (show == SW_SHOWDEFAULT) {
      STARTUPINFOA startup{};
      startup.cb = sizeof startup;
      GetStartupInfoA(&startup);
      if (startup.dwFlags & STARTF_USESHOWWINDOW) show = startup.wShowWindow;
    }
    // A start that is minimized or placed in a tile cell must not be zoomed by the state stored
    // from the last run.
    if (!Minimizing(show) && !tiled && !ini.Empty() && IniReadBool(ini, "MainWin", "IsZoomed", false)) {
      window.Style |= WS_MAXIMIZE;
      show = SW_SHOWMAXIMIZED;
    }
  }
  if (window.App) window.App->ShowCommand = show;
  if (ini.Empty() || IniReadBool(ini, "MainWin", "FlatToolBar", true)) window.ToolbarStyle |= kToolbarFlat;
  if (!ini.Empty() && IniReadBool(ini, "MainWin", "TextInToolBar", false)) window.ToolbarStyle |= kToolbarTextLabels;
  ShortStr privateIni;
  if (window.App) window.App->PrivateIniPath(privateIni);
  ShortStr trail = privateIni.Empty() ? ShortStr() : IniReadString(privateIni, "MainWin", "HeaderTrail", "");
  if (!trail.Empty()) window.Title += " " + trail.Str();
}

void SaveMainWinSettings(TMainWindow& window) {
  ShortStr ini = ProgramIni(window);
  if (ini.Empty() || !window.HWnd) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window.HWnd, &placement)) return;
  // The normal position is the restored rectangle even while the window is zoomed, so the size to
  // go back to is kept beside IsZoomed.
  const RECT& normal = placement.rcNormalPosition;
  IniWriteInt(ini, "MainWin", "winX", normal.left);
  IniWriteInt(ini, "MainWin", "winY", normal.top);
  IniWriteInt(ini, "MainWin", "winWid", normal.right - normal.left);
  IniWriteInt(ini, "MainWin", "winHeig", normal.bottom - normal.top);
  IniWriteBool(ini, "MainWin", "IsZoomed", placement.showCmd == SW_SHOWMAXIMIZED);
  IniWriteBool(ini, "MainWin", "FlatToolBar", (window.ToolbarStyle & kToolbarFlat) != 0);
  IniWriteBool(ini, "MainWin", "TextInToolBar", (window.ToolbarStyle & kToolbarTextLabels) != 0);
  char program[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  IniWriteString(ini, "MainWin", "Path", program);
}
