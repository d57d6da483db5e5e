// Calendar arithmetic on day numbers: the program's one representation of a
// date (days since 1 January 1900). Texts of dates live in date_text.h; this
// file knows nothing about pictures, names or Windows settings.
#pragma once

#include <cstdint>

#include <windows.h>

// A date as days since 1 January 1900 (day 0) in the Gregorian calendar,
// 1900 not being a leap year. Valid dates run to 31 December 2078.
using DayNumber = std::uint16_t;

constexpr DayNumber kNoDate = 0xFFFF;
constexpr DayNumber kLastDayNumber = 65378; // 31 December 2078
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2078;

// Weekday numbering of day numbers: 0 Sunday, 1 Monday, ..., 6 Saturday.
bool LeapYear(int year);
// Two-digit years: below 50 mean 20xx, 50 to 99 mean 19xx; longer ones stay.
void NormalizeYear(int &year);
int DaysInMonth(int month, int year);
bool IsValidDate(int day, int month, int year);
DayNumber EncodeDayNumber(int day, int month, int year);
void DecodeDayNumber(DayNumber n, int &day, int &month, int &year);
int WeekdayOfDayNumber(DayNumber n);
DayNumber ShiftDate(DayNumber n, int days, int months, int years);
void DateDifference(DayNumber a, DayNumber b, int &days, int &months, int &years);

DayNumber Today();
// weekday here counts from 1 = Sunday, as the Windows clock gives it + 1.
void TodayParts(int &year, int &month, int &day, int &weekday);
void NowTimeParts(int &hour, int &minute, int &second, int &hundredths);
void DayNumberToSystemTime(DayNumber n, SYSTEMTIME &out);
// Monday 1 June 1998 plus n: a known week used to ask Windows for day names.
DayNumber WeekdayBase(int n);
