// The data of an office chart from a script's table substitution: the
// first-named column holds the category names, every later column is one
// series of numbers.
#pragma once

#include <memory>

#include "reports/chart_description.h"
#include "reports/substitution_set.h"

// Nil when the table cannot be made (no columns, or memory short).
std::unique_ptr<TChartDataTable> ChartDataFromTable(const TTableSubst &table);
