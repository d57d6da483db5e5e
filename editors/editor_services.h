// What the application shell asks of the text editors and find tools: the
// syntax file and colours, the outside editor and find controls, find in
// files and the find tools' panes.
//
// LoadSyntaxFile reads the colour scheme and the syntax file and lets the
// universal editor paint in colours; ApplySyntaxSettings adds the requisite
// and definition names once the database is open.
#pragma once

#include <cstdint>

#include "core/save_result.h"
#include "core/short_str.h"

class TWindowBase;

// Program-wide notification sent after the syntax file was read again.
inline constexpr uint32_t kNotifySyntaxReloaded = 50666;

bool LoadSyntaxFile();
void ApplySyntaxSettings();
// Frees the syntax data and saves the editor's tune settings.
TSaveResult FreeSyntaxData();
// Every universal editor window of the program repaints (kNotifySyntaxReloaded).
void RepaintEditorWindows();
bool LoadEditorControl();
void UnloadEditorControl();
bool EditorControlLoaded();
bool LoadFindControl();
TSaveResult SaveFindPaneSettings();
void UnloadFindControl();
bool FindControlLoaded();
bool FindInFilesAvailable();
void FindInFiles(TWindowBase* parent, const ShortStr& text);
void OpenFindPane();
// Commands 16005 (the debug pane) and 16006 (the find results pane).
void ShowDebugPane();
void ShowResultsPane();
