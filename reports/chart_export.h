// Charts handed to an office application: a computed chart described as an
// office chart and exported through lvsheet.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "reports/chart_computation.h"
#include "reports/chart_description.h"

inline constexpr std::uint16_t kTextChartExportFailed = 14708;
// lvsheet's answer when the user cancelled.
inline constexpr int kSheetCancelled = 7;

// The description of a computed chart: the definition's office style, the
// unit text as the value-axis title, the standard chart fonts, two axes and
// the data by the chart's orientation (no data without shown series or,
// by points, without points).
std::unique_ptr<TChartDescription> DescribeComputedChart(const TChartDefinition &definition, const TChartDoc &chart);
// The application a target names: "EXCEL", "WORD", "OPENOFFICE CALC",
// "OPENOFFICE WRITER", else "DEFAULT".
const char *ChartTargetApplication(std::uint8_t target);
// Flattens and exports the description; true when lvsheet answered 0. A
// failure other than the user's cancel is reported to the user.
bool ExportChartRecord(HWND parent, std::uint8_t target, TChartDescription &description);
// Computes a copy of the definition and exports it to its target; false
// when it could not be computed or exported.
bool ExportChartToOffice(const TChartDefinition &definition, HWND parent = nullptr);
