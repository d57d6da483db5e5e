// The program's find tools over the outside control seekpane3: the one find
// environment, the results pane ("FileFindOutput") and the debug pane
// ("DebugOutput"), their window rectangles in the INI file, the control's
// settings in "seekpane.cfg" and the debug lines. Without the control every
// operation does nothing and answers false or nil, silently.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "core/save_result.h"
#include "core/short_str.h"

class TSeekPaneLib;
class TFindEnv;
class TFindOutput;

// The module the find tools load; tests point it elsewhere to run without.
extern const char* SeekPaneFileName;

// Start-up: the library, the environment and its settings; the result is
// that of loading the settings.
bool StartFindTools();
// Closing, while the windows still exist: the control's prepare-to-close,
// both panes' rectangles and the settings (what their save came to).
TSaveResult StopFindTools();
// Unloading of outside modules: environment, panes and library, in order.
void FreeFindTools();

bool FindToolsLoaded();
TSeekPaneLib* FindToolsLibrary();
TFindEnv* FindEnv();
// The panes, made on first use; nil without the control.
TFindOutput* FileFindOutputPane();
TFindOutput* DebugOutputPane();
// Commands 16006 and 16005.
void ShowFileFindOutput();
void ShowDebugOutput();

// A leading "!", "?" or "@" becomes attribute 3, 2 or 1 and is dropped.
void DebugOutputLine(std::string_view text);
// A text as it stands (attribute 0); an empty one adds nothing.
void DebugOutputText(std::string_view text);

// "Coords" of the pane's section: left, top, width, height.
RECT ReadPaneCoords(const ShortStr& section, const RECT& defaultRect);
// The rectangle moved into the work area, its size kept; an edge that
// still lies outside is set to the area's edge.
RECT ClampToWorkArea(RECT rect, const RECT& area);

bool LoadFindSettings();
// The control's settings to kFindSettingsFile; nothing to save without
// the control or when it has none to give.
TSaveResult SaveFindSettings();

inline constexpr const char* kFindSettingsFile = "seekpane.cfg";
inline constexpr uint16_t kTextDebugPaneCaption = 15156;
inline constexpr uint16_t kTextResultsPaneCaption = 15157;
