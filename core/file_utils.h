// Files and folders: existence tests, folder creation, searching along a
// folder list, packed DOS time stamps, copy, rename and delete. Every
// operation reports failure by its result.
#pragma once

#include <cstdint>

#include "core/short_str.h"

bool FileExistsShort(const ShortStr &name);
bool PathExists(const ShortStr &name);
// A bare drive ("C:") counts as existing without touching the drive.
bool FolderExists(const ShortStr &path);
bool DriveExists(char letter);
bool MakeFolder(const ShortStr &path);
// Creates every missing level; a relative path starts from base.
bool CreateFolderPath(const ShortStr &path, const ShortStr &base);
// The name as found in the current folder or in one of the ";"-separated
// folders.
bool FileSearchShort(const ShortStr &name, const ShortStr &folders, ShortStr &out);
bool FindInModulePath(const ShortStr &name, ShortStr &out);

// Packed DOS date-time: date in the high word, time in the low word, two
// second resolution.
using FileStamp = std::uint32_t;
bool GetFileTimeStamp(const ShortStr &name, FileStamp &stamp);
bool FileDateNotLater(FileStamp a, FileStamp b);
// "dd.mm.yyyy hh:mm:ss", with the flag followed by "000" milliseconds.
void FileDateText(FileStamp stamp, bool withMilliseconds, ShortStr &out);

bool CopyFileTo(const ShortStr &source, const ShortStr &target);
bool RenameFileShort(const ShortStr &oldName, const ShortStr &newName);
bool DeleteFileName(const ShortStr &name);
