// The start-up trace (see the header).
#include "app/startup_trace.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Appends the start's steps to a trace file, opened at the first step and kept open, with a null
// result remembered too.
FILE* TraceFile() {
  static FILE* file = [] {
    const char* path = std::getenv("LV_STARTUP_TRACE");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  return file;
}

}  // namespace

void TraceStartupStep(const char* step) {
  FILE* file = TraceFile();
  if (!file) return;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  std::fprintf(file, "%lld %s\n", static_cast<long long>(now.QuadPart), step);
  // Flushed per line, so a crash keeps the steps already written.
  std::fflush(file);
}
