// Dates: day, month, year and weekday of a date, weekday and month names,
// a date from its parts with overflow carried forward, a date as text.
#include "core/date_text.h"
#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/builtin_errors.h"

namespace {

DayNumber DateArgument(void* block) { return TBlock(block, 2).Date(0); }



// 0 = day, 1 = month, 2 = year; zeros for no date.
int DatePart(DayNumber day, int part)
{
    if (day == kNoDate || day > kLastDayNumber)
        return 0;
    int d = 0, m = 0, y = 0;
    DecodeDayNumber(day, d, m, y);
    return part == 0 ? d : part == 1 ? m : y;
}

// n brought cyclically into [low, high].
int WrapIntoRange(std::int32_t n, int low, int high)
{
    const std::int64_t d = high - low + 1;
    const std::int64_t shifted = std::int64_t(n) - low;
    if (n >= low)
        return int(low + shifted % d);
    return int(high + (shifted + 1) % d);
}

}  // namespace

LV_FUNCTION(FnDay) { (void)run; return AnswerNumber(value, type, DatePart(DateArgument(block), 0)); }
LV_FUNCTION(FnMonth) { (void)run; return AnswerNumber(value, type, DatePart(DateArgument(block), 1)); }
LV_FUNCTION(FnYear) { (void)run; return AnswerNumber(value, type, DatePart(DateArgument(block), 2)); }

LV_FUNCTION(FnWeekday)
{
    (void)run;
    const DayNumber day = DateArgument(block);
    if (day == kNoDate || day > kLastDayNumber)
        return AnswerNumber(value, type, 0);
    const int weekday = WeekdayOfDayNumber(day);
    return AnswerNumber(value, type, weekday == 0 ? 7 : weekday);
}

LV_FUNCTION(FnWeekdayName)
{
    (void)run;
    const int index = WrapIntoRange(RoundToInt32(TBlock(block, 10).Number(0)), 0, 6);
    return AnswerText(value, type, LoadResString(std::uint16_t(kTextFirstLongDayName + index)));
}

LV_FUNCTION(FnMonthName)
{
    (void)run;
    const int month = WrapIntoRange(RoundToInt32(TBlock(block, 10).Number(0)), 1, 12);
    return AnswerText(value, type, LoadResString(std::uint16_t(kTextFirstMonthName + month - 1)));
}

LV_FUNCTION(FnDateFromParts)
{
    const TBlock b(block, 12);
    std::int64_t day = b.Int(0), month = b.Int(4), year = b.Int(8);
    // Months above 12 carry into the following years; 0 or less stays bad.
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
    if (year >= 100 && year <= 199)
        year %= 100;
    std::int64_t extra = 0;
    if (month >= 1 && month <= 12 && year >= 0 && year <= kLastYear) {
        int y = int(year);
        NormalizeYear(y);
        const int days = DaysInMonth(int(month), y);
        if (day > days) {
            extra = day - 1;
            day = 1;
        }
    }
    DayNumber date = kNoDate;
    if (day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 0 && year <= kLastYear)
        date = EncodeDayNumber(int(day), int(month), int(year));
    // A date pushed past the last day there is has no value either.
    if (date == kNoDate || std::int64_t(date) + extra > kLastDayNumber) {
        ReportBuiltinError(run, TextBadDate);
        return false;
    }
    value.SetDate(DayNumber(date + extra));
    type = TypeDate;
    return true;
}

LV_FUNCTION(FnDateInWords)
{
    (void)run;
    ShortStr text;
    DayNumberToText(DateArgument(block), false, text);
    return AnswerText(value, type, text);
}

LV_FUNCTION(FnDateInWordsDd)
{
    (void)run;
    ShortStr text;
    DayNumberToText(DateArgument(block), true, text);
    return AnswerText(value, type, text);
}
