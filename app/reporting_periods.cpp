// Period rules and captions.
#include "app/reporting_periods.h"

#include <algorithm>

#include "app/shell_options.h"
#include "core/date_text.h"
#include "core/res_text.h"

// Turns a period kind into a first day and the day after the last, working from ShellSettings.
// Kinds 1 and 4 copy stored days; 2 and 3 are computed from the working date at each call.
// SetWorkingPeriod writes the days that kind 1 reads, so GetWorkPeriod follows it at once.
bool GetPeriodOfKind(int kind, DayNumber& first, DayNumber& after) {
  const TShellSettings& s = ShellSettings;
  int day, month, year;
  DecodeDayNumber(s.WorkingDate, day, month, year);
  switch (kind) {
    case 1:
      first = s.JournalOptions.PeriodFirst;
      after = s.JournalOptions.PeriodAfter;
      return true;
    case 2:
      // Integer division finds the quarter's first month: month 8 gives 7 / 3 * 3 + 1 = 7.
      first = EncodeDayNumber(1, (month - 1) / 3 * 3 + 1, year);
      after = ShiftDate(first, 0, 3, 0);
      return true;
    case 3:
      first = EncodeDayNumber(1, month, year);
      after = ShiftDate(first, 0, 1, 0);
      return true;
    case 4:
      first = s.PeriodOptions.SecondFirst;
      after = s.PeriodOptions.SecondAfter;
      return true;
    default:
      first = after = kNoDate;
      return false;
  }
}

bool GetCurrentPeriod(DayNumber& first, DayNumber& after) {
  return GetPeriodOfKind(ShellSettings.PeriodOptions.PeriodKind, first, after);
}

bool GetWorkPeriod(DayNumber& first, DayNumber& after) {
  return GetPeriodOfKind(1, first, after);
}

void SetWorkingPeriod(DayNumber first, DayNumber after) {
  ShellSettings.JournalOptions.PeriodFirst = first;
  ShellSettings.JournalOptions.PeriodAfter = after;
}

void CurrentPeriodCaption(ShortStr& out) {
  DayNumber first = 0, after = 0;
  if (GetCurrentPeriod(first, after))
    PeriodCaption(first, after, out);
  else
    out = ShortStr();
}

bool GetClosedPeriodDate(DayNumber& date) {
  // Without the option flag the stored date is ignored, and the caller gets 0 and false.
  if (!(ShellSettings.ProgramOptions.OptionFlags & kOptionClosedPeriod)) {
    date = 0;
    return false;
  }
  date = ShellSettings.ClosedPeriodDate;
  return true;
}
