// The engine filter that keeps a journal view to the work places whose
// transactions the current user may see.
#pragma once

#include <string>
#include <vector>

#include "outside/bde/bde_api.h"

// The work places the current user sees: the user's own work place and the
// viewing list; {0} without a current user or without a valid number in the
// list; empty when the list holds "*" (all).
std::vector<int> VisibleWorkPlaces();
// Adds to the cursor (not yet active) a filter that accepts a record whose
// WORK_PLACE is any of the visible work places; 0 when the user sees all, or
// the cursor has no such field or refuses the filter.
hBdeFilter WorkPlaceFilter(hBdeCur cursor);
