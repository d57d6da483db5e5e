// The series dialog: a series' name, kind and expression, with buttons that
// append accounting functions (with an account picked first where the
// function takes one), operators and account codes to the expression.
#pragma once

#include <cstdint>
#include <functional>

#include "core/short_str.h"
#include "reports/chart_definitions.h"

class TDialog;
class TWindowBase;

inline constexpr std::uint16_t kCmSeriesFunction = 5000; // .. 5017
inline constexpr std::uint16_t kCmSeriesOperator = 5100; // .. 5107
inline constexpr std::uint16_t kCmSeriesAccount = 5200;

// Edits the item, or appends a new one to the definition's items when item
// is nil; true when anything changed or was added.
bool RunChartItemDialog(TWindowBase *parent, TChartDefinition &definition, TChartItem *item);

// Picks an account for the buttons; false when cancelled. The account
// chooser unless tests replace it.
extern std::function<bool(TWindowBase *parent, ShortStr &code)> ChartSeriesAccountPicker;
// Tests: called once the dialog shows.
extern std::function<void(TDialog &)> ChartItemDialogShownHook;
