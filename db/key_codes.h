// Key-code matching of the accelerator lists.
#pragma once

#include <cstdint>

// True when the codes are equal, or (with offsetAllowed, Ctrl held) when
// the message key is the entry key plus 128 (no 16-bit wrap).
bool KeyCodeMatches(uint16_t entryKey, bool offsetAllowed, uint16_t messageKey);
