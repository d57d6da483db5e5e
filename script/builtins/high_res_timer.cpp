// Performance-counter frequency for the timing built-ins.
#include "script/builtins/high_res_timer.h"

#include <windows.h>

int64_t PerformanceFrequency = 1;

void InitHighResTimer() {
  PerformanceFrequency = 1;
  LARGE_INTEGER frequency{};
  if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) PerformanceFrequency = frequency.QuadPart;
}
