// Calendar arithmetic on day numbers. The encode and decode formulas count
// years from March so that the leap day falls at the end of the year; the two
// months of 1900 before that March are counted directly because 1900 is not
// a leap year and the formula would otherwise give it a 29 February.
#include "core/day_number.h"

bool LeapYear(int year)
{
    if (year % 4 != 0)
        return false;
    if (year % 4000 == 0)
        return false;
    if (year % 100 == 0 && year % 400 != 0)
        return false;
    return true;
}

void NormalizeYear(int &year)
{
    if (year >= 0 && year < 50)
        year += 2000;
    else if (year >= 50 && year < 100)
        year += 1900;
}

int DaysInMonth(int month, int year)
{
    NormalizeYear(year);
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && LeapYear(year))
        return 29;
    return kDays[month - 1];
}

bool IsValidDate(int day, int month, int year)
{
    NormalizeYear(year);
    if (day < 1 || month < 1 || month > 12)
        return false;
    if (year < kFirstYear || year > kLastYear)
        return false;
    return day <= DaysInMonth(month, year);
}

DayNumber EncodeDayNumber(int day, int month, int year)
{
    NormalizeYear(year);
    if (!IsValidDate(day, month, year))
        return kNoDate;
    if (year == 1900 && month <= 2)
        return static_cast<DayNumber>(month == 1 ? day - 1 : day + 30);
    if (month > 2) {
        month -= 3;
    }
    else {
        month += 9;
        --year;
    }
    long c = year - 1900;
    long n = (c / 100) * 146100 / 4 + (c % 100) * 1461 / 4 + (month * 153 + 2) / 5 + day + 58;
    return static_cast<DayNumber>(n);
}

void DecodeDayNumber(DayNumber n, int &day, int &month, int &year)
{
    if (n == kNoDate) {
        day = month = year = 0;
        return;
    }
    if (n <= 30) {
        day = n + 1, month = 1, year = 1900;
        return;
    }
    if (n <= 58) {
        day = n - 30, month = 2, year = 1900;
        return;
    }
    long k = 4L * n - 233;
    long centuries = k / 146100;
    long r = (k % 146100) | 3;
    long y = centuries * 100 + r / 1461;
    r = (r % 1461 + 4) / 4 * 5 - 3;
    long m = r / 153;
    day = static_cast<int>((r % 153 + 5) / 5);
    if (m > 9) {
        m -= 9;
        ++y;
    }
    else {
        m += 3;
    }
    month = static_cast<int>(m);
    year = static_cast<int>(y + 1900);
}

int WeekdayOfDayNumber(DayNumber n) { return (n + 1) % 7; }

DayNumber ShiftDate(DayNumber n, int days, int months, int years)
{
    int day, month, year;
    DecodeDayNumber(n, day, month, year);
    if (n == kNoDate)
        return kNoDate;
    // Keeping the day at 28 while months move means 31 January + 1 month
    // lands on 28 February and the surplus pushes it into March.
    int surplus = 0;
    if (day > 28) {
        surplus = day - 28;
        day = 28;
    }
    int m = month + months - 1;
    int yearShift = m >= 0 ? m / 12 : -((-m + 11) / 12);
    year += years + yearShift;
    month = ((m % 12) + 12) % 12 + 1;
    DayNumber base = EncodeDayNumber(day, month, year);
    if (base == kNoDate)
        return kNoDate;
    long result = static_cast<long>(base) + days + surplus;
    // Out of the calendar's range is no date rather than a wrapped-around one.
    if (result < 0 || result > kLastDayNumber)
        return kNoDate;
    return static_cast<DayNumber>(result);
}

void DateDifference(DayNumber a, DayNumber b, int &days, int &months, int &years)
{
    if (a > b) {
        DayNumber t = a;
        a = b;
        b = t;
    }
    int d1, m1, y1, d2, m2, y2;
    DecodeDayNumber(a, d1, m1, y1);
    DecodeDayNumber(b, d2, m2, y2);
    if (d2 < d1) {
        // The month before January is the December of the year before.
        d2 += m2 == 1 ? 31 : DaysInMonth(m2 - 1, y2);
        --m2;
    }
    if (m2 < m1) {
        m2 += 12;
        --y2;
    }
    days = d2 - d1;
    months = m2 - m1;
    years = y2 - y1;
}

DayNumber Today()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return EncodeDayNumber(st.wDay, st.wMonth, st.wYear);
}

void TodayParts(int &year, int &month, int &day, int &weekday)
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    year = st.wYear;
    month = st.wMonth;
    day = st.wDay;
    weekday = st.wDayOfWeek + 1;
}

void NowTimeParts(int &hour, int &minute, int &second, int &hundredths)
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    hour = st.wHour;
    minute = st.wMinute;
    second = st.wSecond;
    hundredths = st.wMilliseconds / 10;
}

void DayNumberToSystemTime(DayNumber n, SYSTEMTIME &out)
{
    out = SYSTEMTIME{};
    int day, month, year;
    DecodeDayNumber(n, day, month, year);
    out.wYear = static_cast<WORD>(year);
    out.wMonth = static_cast<WORD>(month);
    out.wDay = static_cast<WORD>(day);
}

DayNumber WeekdayBase(int n) { return static_cast<DayNumber>(EncodeDayNumber(1, 6, 1998) + n); }
