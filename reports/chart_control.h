// Binding state of the outside chart control lvchart32.dll, which is loaded
// by name the first time a chart needs it and kept until the program ends.
#pragma once

#include <windows.h>

// Not loaded (nil), loaded (the module), or failed (this marker): once
// failed, the library is not tried again during the run.
inline const HMODULE kChartLibraryFailed = reinterpret_cast<HMODULE>(-1);
extern HMODULE ChartLibrary;

// Unit initialisation run by the program block: back to "not loaded".
void ChartControlUnitInit();
