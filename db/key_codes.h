// Small services other parts call: key-code matching of the accelerator
// lists, a script source file's option word, and the library check that
// reports success.
#pragma once

#include <cstdint>

#include "core/root_object.h"
#include "core/short_str.h"

// True when the codes are equal, or (with offsetAllowed, Ctrl held) when
// the message key is the entry key plus 128 (no 16-bit wrap).
bool KeyCodeMatches(uint16_t entryKey, bool offsetAllowed, uint16_t messageKey);

// The option word of a script source file (bit 0: stored in code page 1251,
// else 866); 0 when the plug-in cannot tell.
int32_t SourceFileOption(const ShortStr& sourceFile);

// Compiles the library file's routines; on success tells the user so.
bool CompileLibraryAndReport(TRootObject* owner, const ShortStr& libraryPath);
