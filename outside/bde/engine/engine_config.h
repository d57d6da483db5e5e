// The engine's own settings for one installation, kept in lvbde32.ini
// beside the program that runs the engine:
//   [Engine]  LockWaitMs   how long a statement waits for another work
//                          place's lock before it reports the table busy
//                          (default 5000)
// Read once, at the first connection. The configuration check of the
// program (bdesetup) inspects and mends this file.
#pragma once

#include <string>

namespace bde {

inline constexpr int kDefaultLockWaitMs = 5000;

// The settings file's full name: the program's folder + lvbde32.ini.
std::string EngineConfigPath();
int ConfiguredLockWaitMs();

}  // namespace bde
