// The text-lines object (value type 17) as the built-ins reach it. The class
// belongs to the run time of the compiled language, which installs its
// operations here; until then (and in tests) any object may stand behind
// them. With an operation missing every object counts as invalid.
#pragma once

#include <string_view>

#include "core/short_str.h"

struct TTextLinesOps {
    bool (*Valid)(void* object) = nullptr;
    void (*Clear)(void* object) = nullptr;
    // The line is cut to 255 characters; false when memory is short.
    bool (*AddLine)(void* object, std::string_view line) = nullptr;
    int (*Count)(void* object) = nullptr;
    // Line n, 1-based.
    void (*Line)(void* object, int n, ShortStr& out) = nullptr;
};
extern TTextLinesOps TextLinesOps;

bool TextLinesValid(void* object);
// The non-empty lines, the separator after each but the last, as a new
// heap text (CStrAlloc); nullptr when the total is empty or memory short.
char* TextLinesToCStr(void* object, std::string_view separator);
// Replaces the lines by the text cut into pieces of 255 characters.
bool TextLinesFromCStr(void* object, std::string_view text);
// Replaces the lines by the text split at LF (a CR before the LF goes with
// it unless keepEnds); lines over 255 characters are cut into pieces when
// wrap is set, else cut at 255.
bool TextLinesFromSplit(void* object, std::string_view text, bool keepEnds, bool wrap);
