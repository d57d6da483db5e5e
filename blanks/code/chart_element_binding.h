// A chart element's chart object and the chart variable of the same name in
// a directly executed blank program: before the code runs the variable is
// declared and takes the element's chart, afterwards the element takes the
// variable's chart back, so the values the code put into the variable are
// the ones the element draws.
#pragma once

#include <cstdint>

#include "core/short_str.h"

class TScriptContext;

// The script services' chart binding: toElement false declares and fills
// the variable, true fills the element; false when the run has no blank,
// the blank no chart of that name, or the variable is no chart.
bool BindChartElementVariable(TScriptContext* module, const ShortStr& name, const std::uint8_t* descriptor,
                              bool toElement);
