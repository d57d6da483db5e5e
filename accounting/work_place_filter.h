// The work places of the journal: the engine filter that keeps a journal
// view to the work places whose transactions the current user may see, and
// the check of the work places whose transactions the user may change.
// Without the users table (tools, tests, a database without users) nothing
// is restricted.
#pragma once

#include <string>
#include <vector>

#include "outside/bde/bde_api.h"

struct TPostingFilter;

// The work places the current user sees: the user's own work place and the
// viewing list; {0} without a current user or without a valid number in the
// list; empty when the list holds "*" (all).
std::vector<int> VisibleWorkPlaces();
// Adds to the cursor (not yet active) a filter that accepts a record whose
// WORK_PLACE is any of the visible work places; 0 when the user sees all, or
// the cursor has no such field or refuses the filter.
hBdeFilter WorkPlaceFilter(hBdeCur cursor);
// The journal's answer filter: WorkPlaceFilter when the database has the
// users table, else none.
hBdeFilter JournalAnswerFilter(hBdeCur cursor);
// Whether the journal shows the transactions of the work place: always
// without the users table, else when the work place is one of
// VisibleWorkPlaces (or those are all).
bool JournalWorkPlaceVisible(int workPlace);
// Whether the journal may write a transaction of the work place: always
// without the users table, else WorkPlaceAllowed for change.
bool JournalWorkPlaceWritable(int workPlace);
// Whether some work place's transactions may not be changed by the current
// user (the stored rows are then checked too).
bool RestrictedWorkPlaceEdit();
// Whether the current user sees only some work places' transactions (with
// the users table: someone logged in who does not see all, or nobody).
bool WorkPlacesHidden();
// Whether turnovers must test every transaction: the posting filter is
// switched on where statements and turnovers ask, or WorkPlacesHidden.
bool TurnoversNeedFiltering(const TPostingFilter* filter);
