// Period steps and the texts of periods.
#include "core/period_steps.h"

#include <algorithm>
#include <cstdio>

#include "core/date_text.h"
#include "core/res_text.h"

namespace {

constexpr const char* kRoman[] = {"I", "II", "III", "IV"};

ShortStr Number(int value, const char* format = "%d") {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return ShortStr(text);
}

ShortStr MonthYear(int month, int year) { return Number(month, "%02d") + "." + Number(year, "%04d").View(); }

// True when a period of this kind begins on the date. Five-day and ten-day parts restart with each
// month, so the part from the 26th or the 21st runs to the month's end, whatever its length.
bool StartsPeriod(DayNumber date, int kind) {
  int day, month, year;
  DecodeDayNumber(date, day, month, year);
  switch (kind) {
    case 1: return true;
    case 2: return day == 1 || day == 6 || day == 11 || day == 16 || day == 21 || day == 26;
    case 3: return WeekdayOfDayNumber(date) == 1;
    case 4: return day == 1 || day == 11 || day == 21;
    case 5: return day == 1;
    // Months 1, 4, 7 and 10 leave remainder 0.
    case 6: return day == 1 && (month - 1) % 3 == 0;
    case 7: return day == 1 && month == 1;
    default: return false;
  }
}

}  // namespace

// Looks strictly after date, so a date that starts a period itself is not the answer. The limit
// comes back both for an unknown kind and when no start lies before it.
DayNumber NextPeriodStart(DayNumber date, int kind, DayNumber limit) {
  if (kind < 1 || kind > 7) return limit;
  for (uint32_t day = uint32_t(date) + 1; day < limit && day <= kLastDayNumber; ++day)
    if (StartsPeriod(DayNumber(day), kind)) return DayNumber(day);
  return limit;
}

// True for exactly one period, not for several in a row. The search from the day before must land
// on first, and the next start must be the day after last. For kind 6, 1 January to 31 March
// passes; up to 30 June fails, because the next start is 1 April. Day 0 is refused first, as it
// has no day before.
bool IsWholePeriod(DayNumber first, DayNumber last, int kind) {
  if (first == 0 || last < first) return false;
  if (NextPeriodStart(DayNumber(first - 1), kind, DayNumber(std::min<uint32_t>(last + 10u, 0xFFFEu))) != first)
    return false;
  // 400 days ahead is enough to reach the next start even over a leap year.
  return NextPeriodStart(first, kind, DayNumber(std::min<uint32_t>(last + 400u, 0xFFFEu))) == uint32_t(last) + 1;
}

// Names the period that holds the date, which need not be its first day: 15 March 2024 gives
// "II.03.2024" for kind 4, and for kind 6 month 5 gives index 1, "II".
void PeriodTitle(DayNumber date, int kind, ShortStr& out) {
  int day, month, year;
  DecodeDayNumber(date, day, month, year);
  switch (kind) {
    case 4:
      out = ShortStr(kRoman[day <= 10 ? 0 : day <= 20 ? 1 : 2]);
      out += '.';
      out += MonthYear(month, year).View();
      return;
    case 5: out = MonthYear(month, year); return;
    case 6:
      out = ShortStr(kRoman[(month - 1) / 3]);
      out += ' ';
      out += LoadResString(kTextQuarterWord).View();
      out += ' ';
      out += Number(year, "%04d").View();
      return;
    case 7: out = Number(year); return;
    default: DayNumberToShortText(date, out); return;
  }
}

void FormatPeriodText(DayNumber first, DayNumber last, ShortStr& out) {
  ShortStr firstText, lastText;
  DayNumberToShortText(first, firstText);
  DayNumberToShortText(last, lastText);
  out = firstText + "-" + lastText.View();
  out.CutAt(63);
}

// Kinds 0 and 1 show the first day alone and ignore last. A title is used just for a whole period
// of kinds 4 to 7; the rest get both dates.
void PeriodCaptionByKind(DayNumber first, DayNumber last, int kind, ShortStr& out) {
  if (kind == 0 || kind == 1) {
    DayNumberToShortText(first, out);
  } else if (kind >= 4 && kind <= 7 && IsWholePeriod(first, last, kind)) {
    PeriodTitle(first, kind, out);
  } else {
    FormatPeriodText(first, last, out);
  }
}

// Here after is the first day past the period. Spans from 1 January are tried first: up to 1 July
// is a half-year, up to 1 October nine months, up to the next 1 January a year.
void PeriodCaption(DayNumber first, DayNumber after, ShortStr& out) {
  int firstDay, firstMonth, firstYear, afterDay, afterMonth, afterYear;
  DecodeDayNumber(first, firstDay, firstMonth, firstYear);
  DecodeDayNumber(after, afterDay, afterMonth, afterYear);
  if (firstDay == 1 && afterDay == 1 && after > first) {
    ShortStr year = Number(firstYear);
    if (firstMonth == 1 && afterYear == firstYear && afterMonth == 7) {
      out = LoadResString(kTextHalfYearWord) + " " + year.View();
      return;
    }
    if (firstMonth == 1 && afterYear == firstYear && afterMonth == 10) {
      out = ShortStr("9 ") + LoadResString(kTextMonthsWord).View() + " " + year.View();
      return;
    }
    if (firstMonth == 1 && afterMonth == 1 && afterYear == firstYear + 1) {
      out = LoadResString(kTextYearWord) + " " + year.View();
      return;
    }
    // IsWholePeriod wants the last day itself, hence one day back.
    DayNumber last = DayNumber(after - 1);
    if (IsWholePeriod(first, last, 6)) {
      PeriodTitle(first, 6, out);
      return;
    }
    if (IsWholePeriod(first, last, 5)) {
      PeriodTitle(first, 5, out);
      return;
    }
  }
  FormatPeriodText(first, DayNumber(after - 1), out);
}
