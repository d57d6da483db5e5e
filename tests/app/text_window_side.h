// The text editor windows as the message window tests see them, kept apart
// from the editor headers (their command names clash with the table
// view's).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace text_window_side {

// The caret line (from 1) of the window showing the file; 0 without one.
int CaretLine(const std::string& path);
// The editor's window of the file; nullptr without one.
HWND EditorWindow(const std::string& path);
bool EditorModified(const std::string& path);
// Lines appended as typed (the text is modified).
void AppendLines(const std::string& path, const std::vector<std::string>& lines);
bool CommandEnabled(const std::string& path, unsigned command);
// The blank editor of the file: its caret and, with its formulae window
// open, the formulae caret line (0 without). False without an editor.
bool BlankEditorPlace(const std::string& path, int& line, int& column, int& formulaeLine);
// Changes are dropped so that closing asks nothing.
void ForgetChanges(const std::string& path);

}  // namespace text_window_side
