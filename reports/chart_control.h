// The program's binding of the outside chart control lvchart32.dll: loaded by
// name the first time a chart needs it and kept until the program ends; its
// entries are looked up on every call and run in the outside modules'
// floating-point mode. The program speaks of chart properties by its own
// numbers 0..28, which a table turns into the control's numbers and types.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "reports/sheet_binding.h"

// Not loaded (nil), loaded (the module), or failed (this marker): once
// failed, the library is not tried again during the run.
inline const HMODULE kChartLibraryFailed = reinterpret_cast<HMODULE>(-1);
extern HMODULE ChartLibrary;
// The library's file name (a test points it at a missing file).
extern std::string ChartLibraryFile;
// Switches to the outside modules' floating-point mode and back around
// every load and call; the application sets it.
extern TSheetCallBracket ChartCallBracket;

inline constexpr std::uint16_t kTextChartLibraryMissing = 12145;

// The program's chart property numbers.
enum : int {
    kChartStyle = 0,
    kChartStyle2 = 1,
    kChartStyle3 = 2,
    kChartSwitch = 3,
    kChartWordA = 4,
    kChartWordB = 5,
    kChartWordD = 6,
    kChartFonts = 7,
    kChartTitles = 8,
    kChartExtent1 = 9,
    kChartExtent2 = 10,
    kChartExtent3 = 11,
    kChartPointLabels = 12,
    kChartOpenFeed = 14,
    kChartFeedStarted = 15,
    kChartFeedValue = 16,
    kChartCloseFeed = 17,
    kChartSeriesLegends = 18,
    kChartPointLegends = 19,
    kChartWordC = 20,
    kChartPropertyCount = 29,
};
// The control's array property of the value-axis scaling.
inline constexpr std::int32_t kChartAxisProperty = 88;

// Unit initialisation run by the program block: back to "not loaded", and
// the library freed at program exit.
void ChartControlUnitInit();
bool LoadChartLibrary();
void UnloadChartLibrary();

// Each answers 0 (or no control) without calling anything when the library
// or the entry is missing, or the property does not fit the operation.
std::uint32_t ChartCreate(HWND parent);
void ChartDestroy(std::uint32_t control);
std::uint32_t ChartSetProp(std::uint32_t control, int property, std::int32_t value);
std::uint32_t ChartGetProp(std::uint32_t control, int property, std::int32_t &value);
std::uint32_t ChartSetArrayProp(std::uint32_t control, int property, std::int32_t index, std::int32_t value);
std::uint32_t ChartSetAxisValue(std::uint32_t control, std::int32_t index, double value);
void ChartPaint(std::uint32_t control, HDC dc, int x, int y, int width, int height);

// A value as a float's bit pattern, the way series values reach property 16.
std::int32_t ChartFloatBits(double value);
