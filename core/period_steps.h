// Period steps and texts: the start of the next period of a period-start
// kind, whole periods, and the titles and captions of periods. A period is
// its first day and the first day after it, except where a "last" day is
// named.
//
// Period-start kinds: 0 none, 1 every day, 2 five-day parts (1, 6, 11, 16,
// 21, 26), 3 Monday, 4 ten-day parts (1, 11, 21), 5 month, 6 quarter, 7 year.
#pragma once

#include <cstdint>

#include "core/day_number.h"
#include "core/short_str.h"

DayNumber NextPeriodStart(DayNumber date, int kind, DayNumber limit);
bool IsWholePeriod(DayNumber first, DayNumber last, int kind);
void PeriodTitle(DayNumber date, int kind, ShortStr& out);
void PeriodCaptionByKind(DayNumber first, DayNumber last, int kind, ShortStr& out);
void PeriodCaption(DayNumber first, DayNumber after, ShortStr& out);
// The text of a period given by its first and last day (at most 63).
void FormatPeriodText(DayNumber first, DayNumber last, ShortStr& out);

// Texts of the captions (locale module).
inline constexpr uint16_t kTextQuarterWord = 12124;
inline constexpr uint16_t kTextMonthsWord = 12125;
inline constexpr uint16_t kTextYearWord = 12126;
inline constexpr uint16_t kTextHalfYearWord = 12127;
