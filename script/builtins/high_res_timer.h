// The high-resolution timer with which script runs and batch compiles time
// their work.
#pragma once

#include <cstdint>

// Counts per second of the performance counter; 1 until it is known.
extern int64_t PerformanceFrequency;

// Frequency := 1, then the performance counter's frequency when Windows
// gives it.
void InitHighResTimer();
// Unit initialisation run by the program block.
inline void PerfCounterUnitInit() { InitHighResTimer(); }

// The performance counter as a float; 0 when Windows does not give it.
double PerformanceCount();
// The counter in whole ticks.
double ElapsedTicks();
// (a - b) / frequency: seconds between two counter values.
double CounterDifference(double a, double b);
// Seconds since a value taken with ElapsedTicks.
double SecondsSinceTicks(double start);
