// Opening a file by what it is: a place the find tools found (in a blank, a
// library, a source, a typical-operations file or any text), or a file
// named at the caret, by its extension, or shown in the shell. Places in
// other files than blanks are line numbers; the windows go to the line and
// run their arrival action there.
#pragma once

#include "core/short_str.h"
#include "ui/dialog_utils.h"

// A picked place of the results pane.
void OpenFoundPlace(const ShortStr& file, const ShortStr& place);
// Mode: the code page of a text file (0 not given, 1 Windows, 2 DOS,
// 3 Unicode); position may be nil. The caret's file command comes through
// OpenFileByNameShow (found_file_entries.h): mode 0, no position.
void OpenFileByName(const ShortStr& name, int mode, const TTextPosition* position, bool showInShell);
inline void OpenFileByNameAt(const ShortStr& name, int mode, const TTextPosition& position)
{
    OpenFileByName(name, mode, &position, false);
}
// The code page of a text file as the plug-in tells it: 1 Windows, 2 DOS,
// 3 Unicode; 0 without the plug-in's entry or for another answer.
int DetectFileEncoding(const ShortStr& file);

// The found-file entries of the find tools, the blank provider and the
// library editor's opener.
void BindFoundFileEntries();
