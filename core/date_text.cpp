// Dates as text. Without DateAsInWin the program's picture and the locale
// module rule; with it the Windows user settings do, through the Windows
// date-formatting service.
#include "core/date_text.h"

#include <windows.h>

#include <string>

#include "core/app_ini.h"
#include "core/picture_runs.h"
#include "core/res_text.h"
#include "outside/lvlocale/lvlocale.h"

namespace {

// Turns day numbers into text and back, in one of two ways chosen by DateAsInWindows. In the
// program's way the picture and separator held here rule, which LoadLocaleDateFormats may replace
// from the locale module, and that module also writes the long dates. In the Windows way the
// user's settings are asked at each call and Windows writes the text. GetDatePicture gives the
// picture in force, and TextToDayNumber parses by it. The choice is read from the settings once
// and then kept, so it should be changed through SetDateAsInWindows.
ShortStr g_programPicture = "dd.mm.yyyy";
char g_programSeparator = '.';

// -1 not read yet, else 0 or 1.
int g_dateAsInWindows = -1;

const char kUnknownDate[] = "???";

// The date entries of the locale module, bound by name: without the module
// or an entry the program's own picture stays and long dates are unknown.
FARPROC DateEntry(const char *name) { return LocaleModule ? GetProcAddress(LocaleModule, name) : nullptr; }

// The Windows date service for a picture of its own ("dd.MM.yyyy", "MMMM").
bool WindowsDateText(DayNumber n, DWORD flags, const char *format, ShortStr &out)
{
    out.Assign("");
    if (n == kNoDate)
        return false;
    SYSTEMTIME st;
    DayNumberToSystemTime(n, st);
    char buf[256];
    // Windows allows the long or short date flag only with a null format, so callers pass either a
    // flag or a format with flags 0.
    if (GetDateFormatA(LOCALE_USER_DEFAULT, flags, &st, format, buf, sizeof buf) <= 0)
        return false;
    out.Assign(buf);
    return true;
}

void WindowsDateTextOrUnknown(DayNumber n, DWORD flags, const char *format, ShortStr &out)
{
    if (!WindowsDateText(n, flags, format, out))
        out.Assign(kUnknownDate);
}

// The Windows short date format as a picture of ours: Windows writes the
// month as "M" and a day or month without leading zero as one letter, while
// our pictures take case as the padding and need the full width.
std::string WindowsShortDatePicture()
{
    char buf[80] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, buf, sizeof buf) <= 0)
        return "dd.mm.yyyy";
    std::string format = buf, picture;
    for (size_t i = 0; i < format.size();) {
        char c = format[i];
        char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        if (lower != 'd' && lower != 'm' && lower != 'y') {
            if (c != '\'')
                picture += c;
            ++i;
            continue;
        }
        size_t end = i;
        // A run is one letter repeated in the same case. Together with the minimum width of 2 this
        // turns "d/M/yyyy" into "dd/mm/yyyy".
        while (end < format.size() && format[end] == c)
            ++end;
        size_t width = end - i;
        if (lower != 'y' && width < 2)
            width = 2;
        if (lower == 'y' && width < 2)
            width = 2;
        picture.append(width, lower);
        i = end;
    }
    return picture;
}

char WinIniIntlChar(const char *key)
{
    // A missing entry gives the default ".", an empty one is caught below, so there is always a
    // character to return.
    ShortStr value = IniReadString("WIN.INI", "intl", key, ".");
    return value.Empty() ? '.' : value[0];
}

} // namespace

void SetProgramDatePicture(const ShortStr &picture) { g_programPicture.Assign(picture.View(), kMaxDatePictureLength); }

void SetProgramDateSep(char separator) { g_programSeparator = separator; }

void LoadLocaleDateFormats()
{
    if (auto getPicture = reinterpret_cast<GetDatePictureProc>(DateEntry("GETDATEPICTURE"))) {
        char picture[256] = {};
        // An empty answer from the module keeps the present picture.
        if (getPicture(picture, sizeof picture) > 0 && picture[0])
            SetProgramDatePicture(ShortStr(picture));
    }
    if (auto getSeparator = reinterpret_cast<GetDateSeparatorProc>(DateEntry("GETDATESEPARATOR"))) {
        char separator = getSeparator();
        if (separator)
            SetProgramDateSep(separator);
    }
}

bool DateAsInWindows()
{
    // Read at the first question only; a later change in the settings file itself is not noticed.
    if (g_dateAsInWindows < 0)
        g_dateAsInWindows = AppIniReadBool("Options", "DateAsInWin", false) ? 1 : 0;
    return g_dateAsInWindows == 1;
}

void SetDateAsInWindows(bool on)
{
    g_dateAsInWindows = on ? 1 : 0;
    AppIniWriteBool("Options", "DateAsInWin", on);
}

void FormatDateByPicture(const ShortStr &picture, DayNumber n, ShortStr &out)
{
    int day, month, year;
    DecodeDayNumber(n, day, month, year);
    const PictureField fields[] = {{'d', day}, {'m', month}, {'y', year}};
    // A missing date is passed on as a flag, because the three decoded numbers mean nothing then.
    out.Assign(FillPictureRuns(picture.View(), fields, 3, n == kNoDate));
}

bool ParseDateByPicture(const ShortStr &picture, const ShortStr &text, int &day, int &month, int &year)
{
    // Each field is looked up by its letter in the picture, so "dd.mm.yyyy" and "mm/dd/yyyy" both
    // work. The three numbers are set even when the answer is false.
    month = ReadPictureRun(picture.View(), text.View(), 'm');
    day = ReadPictureRun(picture.View(), text.View(), 'd');
    year = ReadPictureRun(picture.View(), text.View(), 'y');
    return IsValidDate(day, month, year);
}

DayNumber DateTextToDayNumberPic(const ShortStr &picture, const ShortStr &text)
{
    int day, month, year;
    if (!ParseDateByPicture(picture, text, day, month, year))
        return kNoDate;
    return EncodeDayNumber(day, month, year);
}

void GetDatePicture(ShortStr &out)
{
    if (DateAsInWindows())
        out.Assign(WindowsShortDatePicture(), kMaxDatePictureLength);
    else
        out = g_programPicture;
}

char GetDateSep()
{
    if (DateAsInWindows()) {
        char buf[8] = {};
        // The returned length counts the nul, so more than 1 means a separator is there. Of a
        // longer one only the first character is used; an empty one falls back to the program's.
        if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, buf, sizeof buf) > 1)
            return buf[0];
    }
    return g_programSeparator;
}

void DayNumberToShortText(DayNumber n, ShortStr &out)
{
    if (DateAsInWindows())
        WindowsDateTextOrUnknown(n, DATE_SHORTDATE, nullptr, out);
    else
        FormatDateByPicture(g_programPicture, n, out);
}

void DayNumberToDateText(DayNumber n, ShortStr &out) { DayNumberToShortText(n, out); }

DayNumber TextToDayNumber(const ShortStr &text)
{
    ShortStr picture;
    GetDatePicture(picture);
    return DateTextToDayNumberPic(picture, text);
}

DayNumber DateTextToDayNumber(const ShortStr &text) { return TextToDayNumber(text); }

void DayNumberToText(DayNumber n, bool flag, ShortStr &out)
{
    // Tested before the ways part, so that neither the module nor Windows is given a missing date.
    if (n == kNoDate) {
        out.Assign(kUnknownDate);
        return;
    }
    if (!DateAsInWindows()) {
        int day, month, year;
        DecodeDayNumber(n, day, month, year);
        char buf[256] = {};
        auto dateToText = reinterpret_cast<DateToTextProc>(DateEntry("DATETOTEXT"));
        if (dateToText && dateToText(day, month, year, flag ? 1 : 0, buf, sizeof buf) > 0 && buf[0])
            out.Assign(buf);
        else
            out.Assign(kUnknownDate);
        return;
    }
    if (!flag) {
        WindowsDateTextOrUnknown(n, DATE_LONGDATE, nullptr, out);
        return;
    }
    // Widen a one-letter day of the long format to two digits.
    char format[128] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLONGDATE, format, sizeof format) <= 0) {
        out.Assign(kUnknownDate);
        return;
    }
    std::string f = format, widened;
    bool quoted = false;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '\'')
            quoted = !quoted;
        // Only a lone "d" outside quotes is the day number: "dddd, d MMMM" becomes "dddd, dd
        // MMMM", the weekday run and quoted words staying as they are.
        bool single = !quoted && f[i] == 'd' && (i == 0 || f[i - 1] != 'd') && (i + 1 >= f.size() || f[i + 1] != 'd');
        widened += single ? "dd" : std::string(1, f[i]);
    }
    // Flags are 0 because the format is our own.
    WindowsDateTextOrUnknown(n, 0, widened.c_str(), out);
}

void MonthName(DayNumber n, ShortStr &out)
{
    out.Assign("");
    if (n == kNoDate)
        return;
    if (DateAsInWindows()) {
        WindowsDateTextOrUnknown(n, 0, "MMMM", out);
        return;
    }
    int day, month, year;
    DecodeDayNumber(n, day, month, year);
    // Months count from 1 and the names lie in a row: month 1 gives kTextFirstMonthName itself,
    // month 12 the id 11 higher.
    LoadResString(kTextFirstMonthName - 1 + month, out);
}

void DayNameLong(int weekday, ShortStr &out)
{
    // The numbering differs from DayNameShort by one: weekday 3 here and index 2 there both ask
    // Windows about WeekdayBase(2).
    if (DateAsInWindows())
        WindowsDateTextOrUnknown(WeekdayBase(weekday - 1), 0, "dddd", out);
    else
        LoadResString(kTextFirstLongDayName + weekday, out);
}

void DayNameShort(int index, ShortStr &out)
{
    if (DateAsInWindows())
        WindowsDateTextOrUnknown(WeekdayBase(index), 0, "ddd", out);
    else
        LoadResString(kTextFirstShortDayName + index, out);
}

// Taken from WIN.INI whatever DateAsInWindows says, so it can differ from GetDateSep.
char GetWinDateSep() { return WinIniIntlChar("sDate"); }

char GetWinDecimalSep() { return WinIniIntlChar("sDecimal"); }

void DotsToDateSep(ShortStr &text)
{
    // Fetched once, before the loop, to spare a settings read for each dot.
    const char separator = GetWinDateSep();
    for (int i = 0; i < text.Length(); ++i)
        if (text[i] == '.')
            text[i] = separator;
}
