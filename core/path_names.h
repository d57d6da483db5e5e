// File names as text: splitting and joining paths, extensions, relative and
// full folder names, unique names. Separators are "\" and ":" ("/" is not
// one here; SlashesToBackslashes converts it where wanted). Paths are
// ShortStr in code page 1251.
#pragma once

#include <cstdint>

#include <string>
#include <string_view>

#include "core/short_str.h"

constexpr int kMaxNamePart = 64; // ExtractNamePart keeps at most this much

void ExpandPath(const ShortStr &name, ShortStr &out);
// ExpandPath for a standard string.
inline std::string ExpandedPath(const std::string &path) { ShortStr full; ExpandPath(ShortStr(path), full); return full.Str(); }
// The process's current folder; empty when it cannot be read.
std::string CurrentFolder();
// Folder with its trailing "\", name without extension, extension with its
// dot; each cut to its maximum.
void SplitPathParts(const ShortStr &path, ShortStr &folder, int folderMax, ShortStr &name, int nameMax,
                    ShortStr &extension, int extensionMax);
// 1-based position of the last "." that no "\" follows.
bool FindExtDot(const ShortStr &name, int &position);
// Up to 3 characters after the extension dot.
void GetFileExt(const ShortStr &name, ShortStr &out);
void DefaultFileExt(const ShortStr &name, const ShortStr &extension, ShortStr &out);
void ForceFileExt(const ShortStr &name, const ShortStr &extension, ShortStr &out);
void ExtractNamePart(const ShortStr &path, ShortStr &out);
void ExtractDirPart(const ShortStr &path, ShortStr &out);
void AddBackslash(const ShortStr &path, ShortStr &out);
void AddBackslashOrDrive(const ShortStr &path, ShortStr &out);
void StripTrailingBackslash(const ShortStr &path, ShortStr &out);
bool IsAbsolutePath(const ShortStr &path);
// A drive ("C:...") or a leading slash: the path does not hang under a base
// folder.
bool IsRootedPath(std::string_view path);
// Upper-cased; relative when the path lies below the folder.
void RelativeToCurrentDir(const ShortStr &path, ShortStr &out);
void RelativePath(const ShortStr &name, const ShortStr &root, ShortStr &out);
// Upper-cased absolute folder (relative ones below the current folder).
void FullFolderPathSlash(const ShortStr &folder, ShortStr &out);
void FullFolderPath(const ShortStr &folder, ShortStr &out);
// NAME.EXT -> NAME0.EXT, NAME1.EXT, ... (name cut to keep 8 characters).
void MakeUniqueFileName(const ShortStr &path, ShortStr &out);
char TempDriveLetter();
// Free bytes on drive n (1 = A:, 0 = the current drive); -1 when unknown.
std::int64_t DriveFreeSpace(int drive);
