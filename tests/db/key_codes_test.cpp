// Key-code matching.
#include <gtest/gtest.h>

#include "db/key_codes.h"

// With ctrl set, an entry also matches a message exactly 0x80 above it, as 0x41 does 0xC1; the sum
// does not wrap, so 0xFF80 does not match 0x0000.
TEST(KeyCodes, MatchEqualOrByTheCtrlOffsetUpwardsOnly) {
  struct Case { uint16_t entry; bool ctrl; uint16_t message; bool match; };
  const Case cases[] = {
      {0x41, false, 0x41, true},    {0x41, true, 0x41, true},     {0x41, true, 0xC1, true},
      {0x41, false, 0xC1, false},   {0xC1, true, 0x41, false},    {0xFFFF, true, 0x007F, false},
      {0xFF80, true, 0x0000, false}, {0xFF7F, true, 0xFFFF, true}, {0x10, true, 0x11, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyCodeMatches(c.entry, c.ctrl, c.message), c.match) << c.entry << " " << c.ctrl << " " << c.message;
}
