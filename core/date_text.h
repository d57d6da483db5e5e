// Dates as text: the program's date picture and separator, the DateAsInWin
// option that switches to the Windows date settings, month and weekday
// names, and reading and writing dates by picture.
#pragma once

#include "core/day_number.h"
#include "core/short_str.h"

// Text ids of the names (from the locale module's string table).
constexpr int kTextFirstMonthName = 12073;    // January .. December
constexpr int kTextFirstLongDayName = 12085;  // Sunday .. Saturday
constexpr int kTextFirstShortDayName = 12092; // Monday .. Sunday

// The program's own picture and separator: "dd.mm.yyyy" and "." until unit
// initialisation takes them from the locale module.
constexpr int kMaxDatePictureLength = 31;
void SetProgramDatePicture(const ShortStr &picture);
void SetProgramDateSep(char separator);
// Asks the locale module (GETDATEPICTURE, GETDATESEPARATOR) and keeps what it
// answers.
void LoadLocaleDateFormats();

// [Options] DateAsInWin of the main INI file, read once and cached.
bool DateAsInWindows();
void SetDateAsInWindows(bool on);

// d, m and y runs filled; for kNoDate the letters become blanks.
void FormatDateByPicture(const ShortStr &picture, DayNumber n, ShortStr &out);
DayNumber DateTextToDayNumberPic(const ShortStr &picture, const ShortStr &text);
bool ParseDateByPicture(const ShortStr &picture, const ShortStr &text, int &day, int &month, int &year);
void GetDatePicture(ShortStr &out);
char GetDateSep();

void DayNumberToShortText(DayNumber n, ShortStr &out);
void DayNumberToDateText(DayNumber n, ShortStr &out);
DayNumber TextToDayNumber(const ShortStr &text);
DayNumber DateTextToDayNumber(const ShortStr &text);
// The long date; "???" for kNoDate or when Windows cannot format it.
void DayNumberToText(DayNumber n, bool flag, ShortStr &out);
void MonthName(DayNumber n, ShortStr &out);
// weekday 0-6 from Sunday.
void DayNameLong(int weekday, ShortStr &out);
// index 0-6 from Monday.
void DayNameShort(int index, ShortStr &out);

// From [intl] of WIN.INI, read on every call; "." by default.
char GetWinDateSep();
char GetWinDecimalSep();
void DotsToDateSep(ShortStr &text);
