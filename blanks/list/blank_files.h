// Operations on blank files that the choosers, the editor and the scripts
// share: new blanks, a new header written into a blank's file, deleting and
// renaming with the "_" backup.
#pragma once

#include <string>

#include "blanks/list/blank_list_item.h"

class TWindowBase;
struct TBlankParams;

// False when the file does not exist; when it does: true without asking,
// and with asking true when the user keeps it (No to 10120/10121).
bool RefuseBlankOverwrite(const std::string& path, bool ask);
// The path with its last character replaced by "_".
std::string BlankBackupPath(const std::string& path);
// Without keepBackup the file is deleted; with it, it replaces its backup.
bool DeleteBlankFile(const std::string& path, bool keepBackup);
bool RenameFileShort(const std::string& oldPath, const std::string& newPath);

// The record's values into the header (titles joined with "~", the archive
// name with "BAR" and upper-cased, help, setup, idents, options).
void ApplyBlankProperties(const TBlankParams& params, TBlankHeader& header);
// The defaults of a new blank: "Без имени", the section given (split at
// "~"; "Временный раздел" without one), NONAME.BLW, NONAME.BAR, "НОМЕР".
TBlankParams NewBlankParams(const std::string& section);
// Creates (truncates) the file: the header, an empty page and the empty
// formulae, events and tail (24 zero bytes).
bool WriteNewBlankFile(const std::string& path, const TBlankParams& params);
// A new blank of the path's name without a dialog; false when the user
// keeps an existing file.
bool NewBlankFileNamed(const std::string& path);
// The blank parameters dialog over the defaults, then the file in the
// first blank folder (or as named); true when a file was written.
bool NewBlankInSection(TWindowBase* owner, const std::string& section);

// Writes the item's header into the blank's file, keeping the old file's
// edition line, version index, block and font, and moves the file to the
// new path (an existing file there is asked about and becomes its backup).
// The old file is replaced whole, never cut first. True when the blank now
// lies under the new path with the new header.
bool RewriteBlankHeader(TBlankListItem& item, std::string oldPath, const std::string& newPath);
