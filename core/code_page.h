// Conversion between the DOS Cyrillic code page 866 (many of the program's
// files) and the Windows Cyrillic code page 1251 (all text in memory).
// Characters without a counterpart become "?"; the conversion is lossy on
// purpose (typographic quotes and dashes become plain ones).
#pragma once

#include "core/short_str.h"

// The program-wide switch, on by default; the application sets it from
// [Conversion] WIN2DOS at start-up. Off makes every conversion the identity.
bool CodePageConversionOn();
void SetCodePageConversion(bool on);

unsigned char OemToAnsiChar(unsigned char code);
unsigned char AnsiToOemChar(unsigned char code);

void OemToAnsiShort(ShortStr &text);
void AnsiToOemShort(ShortStr &text);
// In place up to the nul; nil is allowed.
void OemToAnsiCStr(char *text);
void AnsiToOemCStr(char *text);
// The same for a byte range, used by the streams.
void OemToAnsiBytes(char *text, std::size_t length);
void AnsiToOemBytes(char *text, std::size_t length);
