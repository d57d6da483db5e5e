// Picks a filter preset file (".FLT" or ".FPS") to load or to save through
// the program's file dialog. One small seam: the chooser can be replaced
// (by the tests, and by other file dialogs of the program).
#pragma once

#include <windows.h>

#include "core/short_str.h"

// open: a file that exists; else a name to save under. The dialog starts in
// the folder with "*.<extension>". False when the user cancelled.
using TPresetFileChooser = bool (*)(HWND owner, bool open, const ShortStr& folder, const char* extension,
                                    ShortStr& path);
extern TPresetFileChooser PresetFileChooser;

bool ChoosePresetFile(HWND owner, bool open, const ShortStr& folder, const char* extension, ShortStr& path);

// Texts of the preset commands.
inline constexpr uint16_t kTextPresetWriteFailed = 14758;
inline constexpr uint16_t kTextPresetReadFailed = 14759;
// The dialogs' own commands beside OK and Cancel.
inline constexpr uint16_t kCommandFilterReset = 1001;
inline constexpr uint16_t kCommandPresetLoad = 3546;
inline constexpr uint16_t kCommandPresetSave = 3547;
