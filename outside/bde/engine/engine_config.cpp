/*
 * Finds the ini beside the running executable and caches its lock wait until the process ends.
 */
#include "outside/bde/engine/engine_config.h"

#include <windows.h>

namespace bde {

std::string EngineConfigPath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  // Without a separator, npos + 1 wraps to 0, leaving the bare file name.
  return folder.substr(0, folder.find_last_of("\\/") + 1) + "lvbde32.ini";
}

int ConfiguredLockWaitMs() {
  static const int wait = [] {
    int value = int(GetPrivateProfileIntA("Engine", "LockWaitMs", kDefaultLockWaitMs, EngineConfigPath().c_str()));
    // A setting of -1 becomes 0, meaning no wait.
    return value < 0 ? 0 : value;
  }();
  return wait;
}

}  // namespace bde
