// Day numbers, date and time pictures, names of months and days.
#include <gtest/gtest.h>

#include "core/date_text.h"
#include "core/day_number.h"
#include "core/day_seconds.h"
#include "core/res_text.h"
#include "tests/core/cp1251.h"

namespace {

struct DateCase {
    int day, month, year;
    // Days counted from 1 January 1900, which is number 0, or kNoDate for a date that must be
    // refused.
    DayNumber expected;
};

TEST(DayNumberTest, EncodesAndDecodesTheEdgesOfTheCalendar)
{
    // 28 February 1900 is 31 + 27 = 58, and 1 March follows with 59 because 1900 is not a leap
    // year. The years 49 and 50 stand for 2049 and 1950; the latter gives 50 * 365 + 12 leap days
    // = 18262.
    const DateCase cases[] = {
        {1, 1, 1900, 0},        {28, 2, 1900, 58},     {1, 3, 1900, 59},       {1, 1, 2000, 36524},
        {29, 2, 2000, 36583},   {31, 12, 2078, 65378}, {29, 2, 1900, kNoDate}, {1, 1, 2079, kNoDate},
        {31, 4, 2024, kNoDate}, {0, 1, 2024, kNoDate}, {1, 13, 2024, kNoDate}, {1, 1, 49, 54422},
        {1, 1, 50, 18262},
    };
    for (const DateCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << "." << c.month << "." << c.year);
        DayNumber n = EncodeDayNumber(c.day, c.month, c.year);
        EXPECT_EQ(n, c.expected);
        if (n == kNoDate)
            continue;
        int d, m, y, year = c.year;
        // Decoding returns full years, so a two-digit year from the table is expanded before the
        // comparison.
        NormalizeYear(year);
        DecodeDayNumber(n, d, m, y);
        EXPECT_EQ(d, c.day);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(y, year);
    }
    // The variables start at 1, so the zeros must have been written by the call.
    int d = 1, m = 1, y = 1;
    DecodeDayNumber(kNoDate, d, m, y);
    EXPECT_EQ(d + m + y, 0);
}

TEST(DayNumberTest, EveryDayDecodesToItsOwnEncoding)
{
    // Goes through the whole calendar in both directions. An assertion is used so that an error
    // stops at the first bad day instead of reporting thousands.
    for (int n = 0; n <= kLastDayNumber; ++n) {
        int d, m, y;
        DecodeDayNumber(static_cast<DayNumber>(n), d, m, y);
        ASSERT_EQ(EncodeDayNumber(d, m, y), n) << d << "." << m << "." << y;
    }
}

TEST(DayNumberTest, YearsAndWeekdays)
{
    int year = 49;
    NormalizeYear(year);
    EXPECT_EQ(year, 2049);
    year = 50;
    NormalizeYear(year);
    EXPECT_EQ(year, 1950);
    year = 999;
    NormalizeYear(year);
    EXPECT_EQ(year, 999);
    // 1900 is divisible by 100 but not by 400, while 2000 is divisible by 400. The year 8000 is
    // expected not to be a leap year although 400 divides it.
    EXPECT_FALSE(LeapYear(1900));
    EXPECT_TRUE(LeapYear(2000));
    EXPECT_FALSE(LeapYear(8000));
    // The two-digit year 24 is taken as 2024, hence 29 days. A month that does not exist gives 0.
    EXPECT_EQ(DaysInMonth(2, 24), 29);
    EXPECT_EQ(DaysInMonth(13, 2024), 0);
    // 1 January 1900 was a Monday, so weekday 1 means Monday.
    EXPECT_EQ(WeekdayOfDayNumber(0), 1);
    EXPECT_EQ(WeekdayOfDayNumber(WeekdayBase(0)), 1);
}

struct ShiftCase {
    int day, month, year, days, months, years;
    int eDay, eMonth, eYear;
};

TEST(DayNumberTest, ShiftDateKeepsTheSurplusOfLongMonths)
{
    // A day that the target month lacks runs over into the next one: 31 January 2023 plus a month
    // is 31 February, three days past the 28th, so 3 March. In the leap year 2024 it is 2 March.
    // Adding a year and 20 days to 15 January 2024 passes through 35 January 2025, which is 4
    // February.
    const ShiftCase cases[] = {
        {31, 1, 2023, 0, 1, 0, 3, 3, 2023},    {31, 1, 2024, 0, 1, 0, 2, 3, 2024},
        {15, 1, 2024, 0, -12, 0, 15, 1, 2023}, {15, 1, 2024, 0, -13, 0, 15, 12, 2022},
        {15, 1, 2024, 20, 0, 1, 4, 2, 2025},   {28, 2, 2023, 1, 0, 0, 1, 3, 2023},
    };
    for (const ShiftCase &c : cases) {
        int d, m, y;
        DecodeDayNumber(ShiftDate(EncodeDayNumber(c.day, c.month, c.year), c.days, c.months, c.years), d, m, y);
        EXPECT_EQ(d, c.eDay);
        EXPECT_EQ(m, c.eMonth);
        EXPECT_EQ(y, c.eYear);
    }
    // Leaving the calendar at either end gives kNoDate instead of wrapping round.
    EXPECT_EQ(ShiftDate(kLastDayNumber, 1, 0, 0), kNoDate);
    EXPECT_EQ(ShiftDate(0, -1, 0, 0), kNoDate);
}

TEST(DayNumberTest, DateDifferenceBorrowsFromTheMonthBefore)
{
    int d, m, y;
    DateDifference(EncodeDayNumber(20, 5, 2023), EncodeDayNumber(10, 3, 2024), d, m, y);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(m, 9);
    // The days give 10 - 20 + 29 = 19. The months then give 3 - 5 - 1 = -3, which becomes 9 by
    // borrowing the one year.
    EXPECT_EQ(d, 19); // 10.3 borrows the 29 days of February 2024
    DateDifference(EncodeDayNumber(10, 1, 2024), EncodeDayNumber(20, 12, 2023), d, m, y);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(d, 21); // order does not matter; January borrows December's 31
}

TEST(DateTextTest, PicturesShowAndReadDates)
{
    ShortStr out;
    DayNumber n = EncodeDayNumber(5, 3, 2024);
    FormatDateByPicture("dd.mm.yyyy", n, out);
    EXPECT_EQ(out, "05.03.2024");
    // Capital letters pad a one-digit number with a space, small ones with a zero.
    FormatDateByPicture("DD/mm/yy", n, out);
    EXPECT_EQ(out, " 5/03/24");
    FormatDateByPicture("dd.mm.yyyy", kNoDate, out);
    // Without a date the digits become spaces and the separators stay, so the text keeps its
    // width.
    EXPECT_EQ(out, "  .  .    ");

    EXPECT_EQ(DateTextToDayNumberPic("dd.mm.yyyy", "05.03.2024"), n);
    // Every field must have the full width of the picture: "5.3.2024" is refused, but a space in
    // place of the leading zero is accepted.
    EXPECT_EQ(DateTextToDayNumberPic("dd.mm.yyyy", "5.3.2024"), kNoDate);
    EXPECT_EQ(DateTextToDayNumberPic("dd.mm.yyyy", " 5.03.2024"), n);
    EXPECT_EQ(DateTextToDayNumberPic("dd.mm.yy", "05.03.24"), n);
    EXPECT_EQ(DateTextToDayNumberPic("dd.mm.yyyy", "30.02.2024"), kNoDate);
    EXPECT_EQ(DateTextToDayNumberPic("dd.mm.yyyy", "ab.03.2024"), kNoDate);
    EXPECT_EQ(DateTextToDayNumberPic("mm/dd/yyyy", "03/05/2024"), n);
}

TEST(DateTextTest, ProgramPictureAndNamesFromTheLocaleModule)
{
    InitLocaleModule();
    // The expected texts below follow the program's own picture, so the test stops here if the
    // Windows format is in use.
    ASSERT_FALSE(DateAsInWindows());
    ShortStr out;
    DayNumberToShortText(EncodeDayNumber(31, 12, 2078), out);
    EXPECT_EQ(out, "31.12.2078");
    EXPECT_EQ(TextToDayNumber("01.01.1900"), 0);
    MonthName(EncodeDayNumber(5, 3, 2024), out);
    EXPECT_EQ(out, Cp1251("Март"));
    MonthName(kNoDate, out);
    EXPECT_EQ(out, "");
    DayNameLong(0, out);
    EXPECT_EQ(out, Cp1251("Воскресенье"));
    // The two name functions count from different days: index 0 is Sunday for the long names and
    // Monday for the short ones.
    DayNameShort(0, out);
    EXPECT_EQ(out, Cp1251("Пн"));
    DayNumberToText(kNoDate, false, out);
    EXPECT_EQ(out, "???");
    // In a full date the month takes the genitive form, unlike the nominative that MonthName
    // returns.
    DayNumberToText(EncodeDayNumber(5, 3, 2024), true, out);
    EXPECT_EQ(out, Cp1251("05 марта 2024 г."));
}

TEST(DayTimeTest, TextsOfTimes)
{
    struct {
        const char *text;
        // Seconds since midnight, or -1 for a refused text. An empty text counts as 0 and a lone
        // number as hours, while 24 hours, 60 minutes or a fourth part are refused.
        DaySeconds expected;
    } cases[] = {
        {"7:05", 7 * 3600 + 5 * 60},
        {"23:59:59", 86399},
        {"", 0},
        {"24:00", -1},
        {"1:2:3:4", -1},
        {"12:60", -1},
        {"a:b", -1},
        {"7", 7 * 3600},
    };
    for (auto &c : cases)
        EXPECT_EQ(TextToSeconds(c.text), c.expected) << c.text;

    ShortStr out;
    SecondsToText(PartsToSeconds(7, 5, 9), out);
    EXPECT_EQ(out, "07:05:09");
    // This picture shows a 12-hour clock: five past midnight is 12:05 am and 13:05 is 1:05 pm,
    // with a space before the single digit.
    FormatTimeByPicture("HH:mm te", PartsToSeconds(0, 5, 0), out);
    EXPECT_EQ(out, "12:05 am");
    FormatTimeByPicture("HH:mm te", PartsToSeconds(13, 5, 0), out);
    EXPECT_EQ(out, " 1:05 pm");
    FormatTimeByPicture("hh:mm:ss", kNoTime, out);
    EXPECT_EQ(out, "  :  :  ");
    // The sum wraps at midnight: 86000 + 600 = 86600, less the 86400 seconds of a day, is 200.
    EXPECT_EQ(AddSeconds(86000, 0, 10, 0), 200);
    EXPECT_EQ(SecondsBetween(100, 50), 50);
    int h, m, s;
    SecondsToParts(kNoTime, h, m, s);
    EXPECT_EQ(h + m + s, 0);
}

} // namespace
