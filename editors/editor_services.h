// What the application shell asks of the text editors and find tools: the
// syntax file and colours, the outside editor and find controls, find in
// files and the find tools' panes. Until the editors are built their
// control is not loaded and the commands a user gives tell so.
#pragma once

#include <cstdint>

#include "core/short_str.h"

class TWindowBase;

// Program-wide notification sent after the syntax file was read again.
inline constexpr uint32_t kNotifySyntaxReloaded = 50666;

bool LoadSyntaxFile();
void ApplySyntaxSettings();
void FreeSyntaxData();
// Reads the syntax file again and posts kNotifySyntaxReloaded.
void ReloadSyntaxFile();
bool LoadEditorControl();
void UnloadEditorControl();
bool EditorControlLoaded();
bool LoadFindControl();
void SaveFindPaneSettings();
void UnloadFindControl();
bool FindControlLoaded();
bool FindInFilesAvailable();
void FindInFiles(TWindowBase* parent, const ShortStr& text);
void OpenFindPane();
// Commands 16005 (the debug pane) and 16006 (the find results pane).
void ShowDebugPane();
void ShowResultsPane();
