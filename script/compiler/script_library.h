// Script libraries: how a library named in a script is found on disk, the
// per-file options the environment plug-in keeps for library files, and the
// value-type keywords of library declarations.
//
// A library is named by a bare name ("BANK"), a name with an extension
// ("BANK.LVC", a compiled library) or a full path; names are upper-cased.
// Sources have the extension "LVL" and live in the library folder.
#pragma once

#include <cstdint>

#include "core/short_str.h"
#include "script/runtime/value_types.h"

class TScriptContext;

// Bits of a library file's options word.
enum : std::uint32_t {
    LibraryOptionCp1251 = 1u << 0,         // the file is in code page 1251, else 866
    LibraryOptionNoteNestedImport = 1u << 1,
    LibraryOptionRefused = 1u << 3,
    LibraryOptionNoTextBlocks = 1u << 6,
};

// The plug-in's options of a library file (kind 1), by its relative name;
// the shell installs it. Left empty every library has options 0.
extern std::uint32_t (*LibraryFileOptionsQuery)(const ShortStr& relativeName);

// The upper-cased name with ".LVL" added when it has no extension, placed
// in the library folder unless it has a drive or starts with "\".
void GetLibrarySourcePath(const ShortStr& name, ShortStr& path);
// The file name itself, or for a compiled library (".LVC") the same name
// with ".LVL".
void LibrarySourceName(const ShortStr& file, ShortStr& sourceName);
// True unless the name is a compiled library whose source does not exist.
bool LibrarySourceAvailable(const ShortStr& name);
// LibrarySourceAvailable for a non-empty name; false for an empty one.
bool HasLibrarySource(const ShortStr& name);
// The upper-cased full name, without the library folder in front when the
// file lies in it.
void GetLibraryRelativeName(const ShortStr& file, ShortStr& relativeName);
std::uint32_t GetLibraryFileOptions(const ShortStr& file);

// Value-type keywords in their order: string, number, date, time, logical.
constexpr std::uint16_t KeywordTypeString = 17130;
constexpr std::uint16_t KeywordTypeNumber = 17131;
constexpr std::uint16_t KeywordTypeDate = 17132;
constexpr std::uint16_t KeywordTypeTime = 17133;
constexpr std::uint16_t KeywordTypeLogical = 17134;
// The value type of the keyword at the lexer position (taken); false when
// none stands there.
bool ReadTypeKeyword(TScriptContext* module, ValueType& type);
