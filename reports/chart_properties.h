// The chart property keys of a script's substitutions ("TYPE", "LEGEND",
// "AXIS.X.GRID", "TITLE.FONT.size" ...) read into a chart description. A
// key is looked up as written, then with each of its words in its Russian
// form.
#pragma once

#include <functional>
#include <string>

#include "reports/chart_description.h"

// The substitution text of a tag; false when there is no such tag.
using TChartKeyLookup = std::function<bool(const std::string &tag, std::string &value)>;

void ReadChartProperties(TChartDescription &description, const TChartKeyLookup &lookup);
