// File names as the program hands them over are text in the ANSI code page
// (1251 here). SQLite takes UTF-8 file names and the Windows calls below take
// UTF-16 ones, so a folder such as "Бухгалтерия" works for every table kind.
#pragma once
#include <windows.h>
#include <cstdio>
#include <string>

namespace bde {

std::wstring WidePath(const std::string& ansi);
std::string Utf8Path(const std::string& ansi);
std::string AnsiPathFromUtf8(const std::string& utf8);

FILE* OpenFile(const std::string& path, const char* mode);
DWORD FileAttributes(const std::string& path);   // INVALID_FILE_ATTRIBUTES when absent
bool FileExists(const std::string& path);        // a file, not a folder
bool RemoveFile(const std::string& path);
bool CopyFileTo(const std::string& from, const std::string& to);
// Moves from over to in one step (the old file, if any, is replaced) and
// waits until the move is on the disk.
bool ReplaceFile(const std::string& from, const std::string& to);
// The full path, a short alias turned into the long name; the path itself
// when it cannot be made full.
std::string FullPathOf(const std::string& path);
HANDLE OpenShareableFile(const std::string& path, DWORD share);
// Writes the file's buffers to the disk (a table file before it replaces another).
bool FlushToDisk(const std::string& path);

}  // namespace bde
