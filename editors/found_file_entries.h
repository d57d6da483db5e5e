// Opening what the find tools found or what the caret names: the entries of
// the file openers (found places in blanks, libraries, sources, typical
// operations and text files, the provider that lists a blank's texts). The
// shell fills them at start-up; unbound, found places and named files open
// nothing, typical-operations files open in their editor without entering
// the recent sources, and the guide tells the user it is not available yet.
#pragma once

#include <string>

#include "core/short_str.h"
#include "ui/dialog_utils.h"
#include "outside/seekpane3/seekpane3.h"

struct TFoundFileEntries {
  void (*OpenFoundFile)(const ShortStr& file, const ShortStr& place) = nullptr;
  void (*OpenFileByNameShow)(const ShortStr& name, bool showInShell) = nullptr;
  // Takes over opening a library source at a line (0: no position).
  void (*OpenLibraryFileInEditor)(const ShortStr& path, int line) = nullptr;
  // A typical-operations file at a line (0: no position).
  void (*OpenTypicalOperationsFile)(const ShortStr& path, int line) = nullptr;
  // The line of a typical operation in a file, or in all of them for an
  // empty file; false when there is none.
  bool (*FindTypicalOperation)(const ShortStr& file, const ShortStr& name, int& line) = nullptr;
  // The active document window's extension action 7 (command 1040), sent
  // before the window loses the focus to what a link opens.
  void (*SendActiveChildAction7)() = nullptr;
  // A topic of the program's guide.
  void (*ShowGuideTopic)(const ShortStr& topic) = nullptr;
  // The table through which the find control reads blank files; nil: blanks
  // are not searched.
  const TSeekProvider* BlankSearchProvider = nullptr;
};
extern TFoundFileEntries FoundFileEntries;

// A picked place of the results pane.
void OpenFoundFile(const ShortStr& file, const ShortStr& place);
// A file by its extension, or shown in the shell.
void OpenFileByNameShow(const ShortStr& name, bool showInShell);
// A library source in the library editor, at a line (0: no position).
void OpenLibraryFileInEditor(const ShortStr& path, int line);
// A compiled library (".LVC") is not opened: false. A script source
// (".SRC") opens as one, titled "Компиляция"; anything else with the
// title (empty: the library editor's). The answer is the opening's.
bool OpenLibraryFileInEditor(const std::string& path, const TTextPosition* position, const std::string& title);
void OpenTypicalOperationsFile(const ShortStr& path, int line);
bool FindTypicalOperation(const ShortStr& file, const ShortStr& name, int& line);
void SendActiveChildAction7();
void ShowGuideTopic(const ShortStr& topic);
