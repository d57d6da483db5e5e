// The chart object (value type 14): what a chart element of a blank shows,
// filled by the blank's code. Appearance settings, four titles and the
// decimals as named properties, and the data: series of 32-bit float
// values, a name per series and a label per point.
//
// Stored form (inside the chart element's record), little-endian:
//   variable name, main, bottom, left, right title
//                  length byte + cp1251 text each (empty: one 0 byte)
//   gallery        uint16
//   style          32 bits
//   reserved style 32 bits
//   decimals       16 bits
//   scale          64-bit IEEE float
//   point type     16 bits
//   grid           16 bits
// Overlay, steps and the data are not stored. On reading, decimals, scale
// and point type outside their ranges leave the defaults; gallery, style,
// reserved style and grid are taken as they stand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/runtime/object_variable.h"

class TBaseStream;

// Style bits of the chart control.
enum : std::uint32_t {
    kChartStyle3D = 0x100,
    kChartStyleHorizontal = 0x200,
    kChartStyleLegend = 0x1000,
    kChartStyleTogether = 0x2000,
    kChartStylePoints = 0x4000,
    kChartStyleFromZero = 0x8000,
    kChartStyleCluster = 0x20000,
    kChartStyleValues = 0x200000,
};

// Title indices.
enum { kChartTitleLeft = 0, kChartTitleRight = 1, kChartTitleMain = 2, kChartTitleBottom = 3 };

class TChartVariable : public TObjectVariable {
public:
    std::vector<std::vector<float>> Series;
    std::vector<std::string> SeriesNames;
    std::vector<std::string> PointLabels;
    std::uint16_t Gallery = 1;
    std::uint32_t Style = 0;
    std::uint32_t ReservedStyle = 0;
    double Scale = 1.0;
    std::uint16_t PointType = 2;
    std::uint16_t Grid = 0;
    std::uint16_t Overlay = 0;
    std::uint16_t Steps = 5;

    // The titles and the decimals.
    bool RegisterProperties() override;
    // The base clears the properties; then the defaults above, decimals 2.
    bool Clear() override;
    // Method words 667 to 673 to the methods 1 to 7.
    std::uint16_t MapMethodNumber(std::uint16_t number) override;
    bool CallMethod(TScriptContext* run, void* block, TTypedValue* result, std::uint16_t index) override;
    // The data and the settings of another chart; titles and decimals stay.
    bool Assign(TObjectVariable* other) override;
    // A chart has nothing to take from a constructor's block.
    bool Load(TScriptContext*, void*, int) override { return true; }
};

// Method words of the chart's methods (the compiler's keys) and their
// names in the program's string table.
constexpr std::uint16_t kChartMethodFirstKey = 667, kChartMethodCount = 7;
constexpr std::uint16_t kTextChartMethodFirst = 10301;
constexpr std::uint16_t kTextChartPropertyFirst = 10296;
constexpr std::uint16_t kTextSeriesPrefix = 10252;  // "Серия "

// A chart with the defaults; none when memory is short. The method table
// is the one installed for the type, if any.
TChartVariable* CreateChartVariable(std::string_view name);

void ChartVarName(const TChartVariable& chart, std::string& name);
// An empty name leaves the old one.
void SetChartVarName(TChartVariable& chart, std::string_view name);
// Index 0 left, 1 right, 2 main, 3 bottom; other indices read empty and
// write nothing.
std::string ChartTitle(const TChartVariable& chart, int index);
void SetChartTitle(TChartVariable& chart, std::string_view text, int index);
// The decimals property rounded; 2 when missing, and an out-of-range one
// is repaired to 2.
int ChartDecimals(TChartVariable& chart);
bool SetChartDecimals(TChartVariable& chart, int decimals);  // 0 to 10
bool SetChartGallery(TChartVariable& chart, int gallery);     // 1 to 9
bool ChartHasStyle(const TChartVariable& chart, std::uint32_t bit);
void SetChartStyle(TChartVariable& chart, std::uint32_t bit, bool on);
bool SetChartScale(TChartVariable& chart, double scale);  // above 0
bool SetChartPointType(TChartVariable& chart, int type);  // 0 to 6
void ChartGridFlags(const TChartVariable& chart, bool& vertical, bool& horizontal);
void SetChartGridFlags(TChartVariable& chart, bool vertical, bool horizontal);
bool SetChartSteps(TChartVariable& chart, int steps);      // 1 to 100
bool SetChartOverlay(TChartVariable& chart, int overlay);  // 0 to 2

int ChartSeriesCount(const TChartVariable& chart);
// The most values any series holds.
int ChartPointCount(const TChartVariable& chart);
// 0 where the series or the point is missing.
double ChartValue(const TChartVariable& chart, int series, int point);
double ChartXValue(const TChartVariable& chart, int series, int point);
// An index at or beyond the series count first adds one empty series (one
// only); false when no series is at the index then.
bool ChartAddValue(TChartVariable& chart, int series, float value);
// Label k, or the number k + 1.
std::string ChartPointLabel(const TChartVariable& chart, int point);
// With pointLabels the point label; else series name k, or "Серия " k + 1.
std::string ChartSeriesName(const TChartVariable& chart, int series, bool pointLabels);
void ChartAddSeriesName(TChartVariable& chart, std::string_view name);
void ChartAddPointLabel(TChartVariable& chart, std::string_view label);
// Over every point of every series (a missing value counts 0), or over the
// point positions with xAxis; widened to 0 with the from-zero style, an
// empty chart or nothing seen; an x range is at least 1 wide.
void ChartValueRange(const TChartVariable& chart, bool xAxis, double& maximum, double& minimum);

// Everything but the name: the titles and decimals, then what Assign
// copies. The element and the variable its code fills trade charts so.
void CopyChartContents(TChartVariable& target, TChartVariable& source);

// The stored form; false when the stream's status is no longer 0.
bool StoreChart(TChartVariable& chart, TBaseStream& stream);
bool LoadChart(TChartVariable& chart, TBaseStream& stream);
