// Counts the loads of the legal reference library through its seam.
#pragma once

#include "app/legal_reference.h"
#include "core/process_utils.h"

namespace glink_loads {

inline int Count = 0;

inline HMODULE CountedLoad(const ShortStr& path) {
  ++Count;
  return LoadLibraryQuiet(path);
}

// Counts from zero while an object of this class lives.
class TCounting {
 public:
  TCounting() {
    Count = 0;
    GlinkLoader = &CountedLoad;
  }
  ~TCounting() { GlinkLoader = &LoadLibraryQuiet; }
  TCounting(const TCounting&) = delete;
  TCounting& operator=(const TCounting&) = delete;
};

}  // namespace glink_loads
