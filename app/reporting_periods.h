// Reporting periods: the period of a settings kind and the closed-period
// date (period steps and texts: core/period_steps.h). A period is its first
// day and the first day after it.
//
// Period kinds of the settings: 0 none, 1 the reporting period, 2 the
// quarter of the working date, 3 its month, 4 the second period.
#pragma once

#include <cstdint>

#include "core/day_number.h"
#include "core/period_steps.h"
#include "core/short_str.h"

bool GetPeriodOfKind(int kind, DayNumber& first, DayNumber& after);
bool GetCurrentPeriod(DayNumber& first, DayNumber& after);
// The work period of the reports (statements, the chart's balances, record
// windows): the reporting period of the journal's settings, which the
// working period dialog sets, whatever the settings' period kind; true.
bool GetWorkPeriod(DayNumber& first, DayNumber& after);
// The working period of the journal's settings (first day, day after).
void SetWorkingPeriod(DayNumber first, DayNumber after);
void CurrentPeriodCaption(ShortStr& out);
bool GetClosedPeriodDate(DayNumber& date);
