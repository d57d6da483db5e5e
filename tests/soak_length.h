// How long the long loops of the tests run: fuzzing with mutated files and
// requests, soaks of several work places, kills at every step. `./lv test`
// runs them for seconds, enough for the common paths on every change;
// LV_SOAK=1 (which `./lv bench` sets) runs them at their full length.
#pragma once

#include <cstdlib>

namespace lvtest {

inline bool FullSoak() {
  const char* value = std::getenv("LV_SOAK");
  return value && *value && *value != '0';
}

// `quick` rounds in an ordinary run, `full` under LV_SOAK.
inline int SoakRounds(int quick, int full) { return FullSoak() ? full : quick; }

}  // namespace lvtest
