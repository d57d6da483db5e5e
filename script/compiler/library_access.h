// What the library import needs of the script library files: the path of
// a library by its name, the file's options, the file to open (source or
// compiled library) and its lines, and the value-type keywords of
// declarations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/runtime/value_types.h"

class TScriptContext;

// Upper-cased, extension LVL when the name has none.
std::string LibrarySourcePath(std::string_view name);
std::uint32_t LibraryOptions(const std::string& path);
// With lvcFirst the compiled library beside the source wins; without it
// the source, and the compiled library only when the source is missing.
bool ChooseLibraryFile(const std::string& path, bool lvcFirst, std::string& file);
// Every line (at most 255 characters), code page 866 unless cp1251.
bool ReadLibraryLines(const std::string& file, bool cp1251, std::vector<std::string>& lines);
bool ReadValueTypeKeyword(TScriptContext* module, ValueType& type);
