// The plug-in's path, folder, file and command entries, each looked up by
// name at the call. A missing plug-in or entry answers false (0, empty)
// and shows nothing. Short texts (code page 1251) cross as UTF-16 copies
// in 256-unit buffers; answers come back cut to 255 characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"

#include "script/builtins/process_builtins.h"

bool PluginGetAbsPath(const ShortStr& base, const ShortStr& path, ShortStr& absolute);
bool PluginGetRelPath(const ShortStr& base, const ShortStr& path, ShortStr& relative);
// Code 1 program part, 2 parameters, 3 the quotes removed; part holds at
// most units - 1 characters.
bool PluginPathExtract(int code, const std::string& text, std::string& part, std::size_t units);
bool PluginCopyDir(const ShortStr& source, const ShortStr& target);
bool PluginDeleteDir(const ShortStr& folder);
// The folder's names matching mask appended to names; true when the
// listing had at least one name.
bool PluginFolderContent(const ShortStr& folder, const ShortStr& mask, std::vector<std::string>& names);
// The attribute lines "key=value" of a file appended to lines.
bool PluginFileAttributes(const ShortStr& path, const ShortStr& selection, std::vector<std::string>& lines);
bool PluginFileSize(const ShortStr& path, std::uint64_t& size);
// The plug-in's command runner with five texts; sets LastChildProcessId.
bool PluginCommand(const ShortStr& program, const ShortStr& first, const ShortStr& second, const ShortStr& third,
                   const ShortStr& folder);
