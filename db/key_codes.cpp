// Key-code matching.
#include "db/key_codes.h"

// Compares in 32 bits, so entry key 65500 plus 128 stays 65628 and matches nothing.
bool KeyCodeMatches(uint16_t entryKey, bool offsetAllowed, uint16_t messageKey) {
  if (entryKey == messageKey) return true;
  return offsetAllowed && uint32_t(entryKey) + 128 == uint32_t(messageKey);
}
