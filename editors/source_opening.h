// Opening script sources, library sources, logs and text files from
// anywhere in the program (recent lists, menus, found files, the error
// list, the diagnostics menu). A window that already shows the file is
// moved to the wanted position instead of opening a second one. Logs over
// 32 MB go to the outside log viewer lvlogview.exe.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ui/dialog_utils.h"

// Positions (TTextPosition) are column, line (0 for none) and the flags of
// the go-to message (last line, paste, action); SendGoToPosition hands them
// to a text window.

// Logs above this size go to the outside viewer.
inline constexpr std::int64_t kLargestOpenedLog = 33554432;

// The open text window (frame) of the file, nullptr when none shows it.
HWND FindTextWindow(const std::string& path);

// A compiled library (".LVC") is never opened as text: nothing happens and
// the answer is true.
bool OpenSourceFile(const std::string& path, const TTextPosition* position);
// Told of every source or library the text editors open (the shell's
// recent sources); nil: nothing is remembered.
extern void (*RememberOpenedSource)(const std::string& path);
bool OpenLibrarySource(const std::string& path, const std::string& title, const TTextPosition* position);
bool OpenTextFileEditor(const std::string& path, const std::string& title, bool scriptProgram,
                        const TTextPosition* position);
// The program's own editor of library sources; an error box and false when
// no window could be had.
bool OpenInLibraryEditor(const std::string& path, const std::string& title, bool scriptProgram,
                         const TTextPosition* position);
// Without a position the caret goes to the last line. False when the log
// went to the outside viewer.
bool OpenLogFile(const std::string& path, bool oem, const TTextPosition* position);
// The size of a file as the environment plug-in reads it; false when it
// cannot (nil: the file system is asked).
extern bool (*LogFileSize)(const std::string& path, std::uint64_t& size);
// lvlogview.exe beside the program with the file (" /charset=OEM" for DOS
// text); when it is missing, the question whether to show the file in the
// shell.
void LaunchLogViewer(const std::string& path, bool oem);
// The viewer's file name in the program's folder.
extern const char* LogViewerProgram;
// A read-only view of a text file.
bool OpenTextViewer(const std::string& path, const std::string& title, bool oem, const TTextPosition* position);

class TWindowBase;
class TNameList;
// Appends the full path of every "*.TOP" file of the typical-operations
// folder, in the order the system lists them.
void ListTypicalOpsFiles(TNameList* list);
// The open dialog over library sources (".LVL" first, then all files) in
// the library folder; the chosen file as a full upper-cased path.
bool ChooseLibrarySource(TWindowBase* owner, const std::string& title, std::string& path);

// Opens a text window among the documents of the program, or on its own
// without a main window; nullptr (the object disposed) when no window
// could be made.
HWND CreateTextFrame(TWindowBase* frame);

// The parent of new text windows: the main window's MDI client, or none
// (top-level windows) without a main window.
TWindowBase* TextWindowParent();

