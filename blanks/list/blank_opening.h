// Opening a blank the way the caller wants it: in the blank editor, in a
// viewing machine to be filled, or in its archive window. An open window
// of the file is brought forward instead of a second one.
#pragma once

#include <windows.h>

#include <string>

#include "blanks/list/blank_list_item.h"

enum : int { kOpenBlankEdit = 0, kOpenBlankView = 1, kOpenBlankArchive = 2 };

// The launch hook of the application hooks (3), called with the quoted
// path; true without a routine.
bool BlankOpenHookAllows(const std::string& path);
// The item's blank in the mode; false when it did not open.
bool OpenBlankByMode(const TBlankListItem& item, int mode);
// A blank by name (looked up in the blank folders; it must exist), for the
// recent blanks, favourites, menus and the command line. refused tells that
// the launch hook said no; found (when given) that the lookup found the file.
bool OpenBlankFile(const std::string& name, bool archive, bool calculateAtOnce, bool& refused, bool addToRecent,
                   bool* found = nullptr);
// The open viewer of the file in the main window, brought forward; nil when
// there is none.
HWND ActivateOpenViewer(const std::string& path);
// The blank's title and path at the top of the recent blanks.
void AddBlankToRecent(const std::string& path);
// Fires the blank event of that name in the window when it is a viewing
// machine (or its frame), with an empty text; false otherwise.
bool FireViewerEvent(HWND window, const std::string& event);
