// Find in files and the links that open named routines: the environment
// prepared before each use (parent, results pane, start folder, help and
// the searchable file categories), the interactive and the silent find, and
// opening a file, routine, variable or typical operation that an editor's
// caret names. Without the find control every find answers false silently.
#pragma once

#include <windows.h>

#include "core/short_str.h"

class TFindEnv;

// The prepared environment; nil without the control or when preparing failed.
TFindEnv* FileFindEnv(HWND parent);
// The interactive find starting with the text; true when it started.
bool StartFileFind(HWND parent, const ShortStr& text);
// The environment exists and no find runs (command 172 is enabled by it).
bool FileFindReady();
// A find over the libraries for lines "*<keyword>*<name>*" (keyword: text
// id of ПРОЦЕДУРА or ПЕРЕМЕННАЯ).
bool StartSilentFind(HWND parent, uint16_t keyword, const ShortStr& name);

// A file name out of the text at the caret: leading slashes dropped (one
// character kept), trailing ones dropped, "<...>" at the end taken.
ShortStr CleanCaretFileName(const ShortStr& text);
void OpenFileAtCaret(const ShortStr& name, bool showInShell);
// fromCurrentLibrary: the link named no library and the editor's own
// stands in; a routine missing there starts a silent find, a routine
// missing from a named library is a warning.
void OpenRoutineLink(HWND parent, const ShortStr& file, const ShortStr& routine, bool fromCurrentLibrary);
void OpenVariableLink(HWND parent, const ShortStr& file, const ShortStr& variable, bool fromCurrentLibrary);

// The handler an element names: its library and routine.
struct TRoutineLink {
  ShortStr File, Routine;
};
// Opens the library at the routine, or at its start when the routine is gone.
void OpenRoutineLinkObject(const TRoutineLink& link);
// Shows the file in the system shell through the environment plug-in.
void OpenInExplorer(const ShortStr& file);

inline constexpr uint16_t kTextLinkFileNotFound = 15175;
inline constexpr uint16_t kTextRoutineNotFound = 15264;
inline constexpr uint16_t kTextVariableNotFound = 15382;
inline constexpr uint16_t kTextRoutineKeyword = 17125;
inline constexpr uint16_t kTextVariableKeyword = 17129;
