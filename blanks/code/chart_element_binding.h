// The chart an element declares in its blank's code, for modules that run
// the code directly: the declaration makes the module's chart variable of
// the element's name (when missing; a common chart among the variables the
// program shares with its libraries) and fills it from the element's chart
// object; after the run the element's chart takes back what the code
// put into the variable. Compiled programs do the same through their
// entries.
#pragma once

#include <cstdint>

#include "core/short_str.h"

class TScriptContext;

// The descriptor is a chart element's request (its object in the entry);
// toElement: after the run. False, with the module's error, when the name
// belongs to a variable of another type or the variable cannot be made.
bool BindChartElementVariable(TScriptContext* module, const ShortStr& name, const std::uint8_t* descriptor,
                              bool toElement);
