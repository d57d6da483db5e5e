// The chart control's binding state.
#include "reports/chart_control.h"

HMODULE ChartLibrary = nullptr;

void ChartControlUnitInit() { ChartLibrary = nullptr; }
