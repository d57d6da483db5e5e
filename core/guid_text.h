// GUID texts and the UTF-16 texts of COM, converted with the system's ANSI
// code page.
#pragma once

#include <windows.h>

#include "core/short_str.h"

// Not empty and starting with "{".
bool IsGuidText(const ShortStr& text);
bool TextToGuid(const ShortStr& text, GUID& guid);
// A new GUID as 36 characters, upper-case digits, no braces; empty on failure.
ShortStr NewGuidText();
// A leading "{" and a trailing "}", each only when present.
void StripGuidBraces(ShortStr& text);
// buffer: 256 UTF-16 units; the result is zero-terminated.
void ShortToOleText(const ShortStr& text, wchar_t* buffer);
// At most 254 characters; nil gives the empty text.
ShortStr OleTextToShort(const wchar_t* text);
