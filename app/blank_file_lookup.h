// Blanks and their archives are usually named without a folder: they are
// looked up in the configured blank and archive folders, in list order.
#pragma once

#include "core/short_str.h"

// An absolute name stands as it is (with mustExist only when the file
// exists); a relative one is the first folder's file that exists, else,
// without mustExist, the path in the first folder. Empty when not found.
void FindBlankFile(const ShortStr& name, bool mustExist, ShortStr& result);
// The same over the archive folders, except that an absolute name always
// stands as it is.
void FindArchiveFile(const ShortStr& name, bool mustExist, ShortStr& result);

// Whether the program can change into the folder; the current folder stays.
bool FolderReachable(const ShortStr& path);
// True when a blank folder is configured and every one exists; with report
// each missing folder is shown in an error box.
bool CheckBlankFolders(bool report);
