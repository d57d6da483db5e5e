// Performance-counter timing.
#include "script/builtins/high_res_timer.h"

#include <windows.h>

#include <cmath>

int64_t PerformanceFrequency = 1;

void InitHighResTimer()
{
    // Reset first, so a failed or zero answer leaves a divisor of 1 and CounterDifference does not
    // divide by zero.
    PerformanceFrequency = 1;
    LARGE_INTEGER frequency{};
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0)
        PerformanceFrequency = frequency.QuadPart;
}

double PerformanceCount()
{
    LARGE_INTEGER count{};
    return QueryPerformanceCounter(&count) ? double(count.QuadPart) : 0.0;
}

double ElapsedTicks() { return std::round(PerformanceCount()); }

// At a frequency of 10000000, counts of 25000000 and 5000000 give 2 seconds; a must be the later
// one.
double CounterDifference(double a, double b) { return (a - b) / double(PerformanceFrequency); }

double SecondsSinceTicks(double start) { return CounterDifference(ElapsedTicks(), start); }
