// Library import at compile time: a library (.LVL source or its compiled
// .LVC form) is read into a library compiler whose declarations (global
// variables, arrays, constants, routines) enter the importing compiler's
// name table. Routine bodies are compiled later, only when called.
#pragma once

#include <cstdint>
#include <string_view>

#include "script/compiler/library_keywords.h"

class TCompiler;

// Import modes: bit 0 an import list inside a library, bit 2 pass over the
// rest of an import list line, bit 3 pass over unrecognised lines.
enum : int {
    ImportStatementMode = 0,
    ImportFromLibrary = 1,
    ImportQualifiedName = 2,
    ImportListing = 12,
    ImportRoutineReference = 16,
};

// Texts of the import.
constexpr std::uint16_t TextParameterTypeExpected = 14735;
constexpr std::uint16_t TextLibraryFailed = 22051;
constexpr std::uint16_t TextVariableInRoutine = 22052;
constexpr std::uint16_t TextRoutineInRoutine = 22053;
constexpr std::uint16_t TextConstantInRoutine = 22300;
constexpr std::uint16_t TextFreeLineInLibrary = 22317;

// Whether the line's first word (after blanks) is the keyword.
bool LineStartsWithKeyword(std::string_view line, std::uint16_t keyword);

// Makes the library available: an already imported library succeeds at
// once; otherwise ReadLibrary.
bool ImportLibrary(TCompiler* compiler, std::string_view name, int mode);
bool ReadLibrary(TCompiler* compiler, std::string_view name, int mode);
