// Built-ins that reach outside the script: files, another script program,
// a text function of any library and the program's version.
#pragma once

#include <cstdint>

#include "core/short_str.h"

// The text a library function made of the text given, through the
// standard calling convention: text function(window, buffer of 256 bytes).
using TOutsideTextFunction = const char*(__stdcall*)(std::uintptr_t window, char* buffer);

// Loads the library, calls its function on text (at most 255 characters
// come back into text) and frees the library again; false when the library
// or the function is missing or the call faults, text then unchanged.
bool CallLibraryTextFunction(const ShortStr& library, const ShortStr& function, std::uintptr_t window,
                             ShortStr& text);

// The most significant double word of a product version as "high.low",
// the low word with at least three digits (8.5 gives "8.005").
ShortStr VersionTextOf(std::uint32_t productVersionHigh);
// The program file's product version so written; empty without one.
ShortStr ProgramVersionText();
