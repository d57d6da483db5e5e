// The engine check's script, as bdesetup.exe reads it: only the lock wait
// of the engine's section is taken, anything else refuses the script.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "outside/bdesetup/bdesetup.h"

namespace {

// Feeds ParseBdeScript a table of fixed scripts and then randomly damaged ones. The table pins the
// exact verdict and wait, including both ends of the accepted range, 0 and 600000. The random
// rounds ask only that an accepted script yields a wait from 0 to kMaxLockWaitMs.
TEST(BdeScript, TakesOnlyTheEnginesLockWait) {
  struct Case {
    const char* Script;
    bool Taken;
    int Wait;
  } cases[] = {
      {"[Engine]\r\nLockWaitMs=5000\r\n", true, 5000},
      {"; proposal\n[Engine]\n  LockWaitMs = 0 \n", true, 0},
      {"[Engine]\r\nLockWaitMs=600000", true, 600000},
      {"[Engine]\r\nLockWaitMs=600001", false, 0},
      {"[Engine]\r\nLockWaitMs=-1", false, 0},
      {"[Engine]\r\nLockWaitMs=", false, 0},
      {"[Engine]\r\nLockWaitMs=99999999999999", false, 0},
      {"LockWaitMs=5000", false, 0},
      {"[Other]\r\nLockWaitMs=5000", false, 0},
      {"[Engine]\r\nPath=C:\\\r\n", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects -7, so a script accepted without storing its wait fails the comparison below.
    int wait = -7;
    EXPECT_EQ(ParseBdeScript(c.Script, wait), c.Taken) << c.Script;
    if (c.Taken) EXPECT_EQ(wait, c.Wait) << c.Script;
  }
}

TEST(BdeScript, MutatedScriptsGiveAWaitInRangeOrNone) {
  const std::string valid = "[Engine]\r\nLockWaitMs=5000\r\n";
  // The fixed seed repeats the same damage on each run, so a failing script can be reproduced.
  std::mt19937 random(146);
  for (int round = 0; round < 3000; ++round) {
    std::string script = valid;
    for (int n = 0, changes = 1 + int(random() % 3); n < changes && !script.empty(); ++n) {
      const size_t at = random() % script.size();
      if (random() % 2)
        script[at] = char(random());
      else
        script.erase(at, 1 + random() % 4);
    }
    // Starts out of range, so acceptance without a stored wait fails too.
    int wait = -1;
    if (ParseBdeScript(script, wait)) {
      EXPECT_GE(wait, 0) << script;
      EXPECT_LE(wait, kMaxLockWaitMs) << script;
    }
  }
}

}  // namespace
