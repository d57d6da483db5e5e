// The blank file dialog: the Windows open or save dialog over the first
// blank folder (or the first archive folder), for names of up to 255
// characters, leaving the current folder as it was.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <string>

// filter: descriptions and patterns, each followed by a nul. filterIndex
// goes in and out (at least 1). Answers the chosen path, empty when the
// user cancelled. Opening needs an existing file, saving an existing
// folder; overwritePrompt asks before a file is replaced.
std::string ChooseBlankFile(bool open, const std::string& initialName, const std::string& filter, bool archiveFolder,
                            int& filterIndex, HWND parent, bool overwritePrompt);

// Runs the Windows dialog on the request; tests point it at their own.
using BlankFileDialogRunner = bool (*)(OPENFILENAMEA& request, bool open);
extern BlankFileDialogRunner RunBlankFileDialog;
