// Opening typical-operations files: in the outside editor when it is in
// use, else in the program's own typical-operations editor.
#pragma once

#include <windows.h>

#include <string>

#include "ui/dialog_utils.h"

// A typical-operations file in a window at the position (nil: none): the
// open window of the file moved there, else a new window of the outside
// editor when it is in use, or of the program's own editor. True when a
// window shows the file.
bool OpenTypicalOpsWindow(const std::string& path, const TTextPosition* position);
// The same with the caret at the first column of a line (0: no position).
bool OpenTypicalOpsWindowAtLine(const std::string& path, int line);
// The open command of typical-operations files: the open dialog in the
// typical-operations folder, then the chosen file through
// OpenTypicalOperationsFile; false when the dialog was cancelled.
bool OpenTypicalOpsFileByDialog(HWND owner);
