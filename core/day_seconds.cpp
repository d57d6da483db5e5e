// Times of day.
#include "core/day_seconds.h"

#include <windows.h>

#include <string>

#include "core/picture_runs.h"

namespace {

// Brings a count of seconds into 0 to 86399. A remainder keeps the sign of a negative number in
// C++, so a day is added before the second remainder: -1 gives 86399, one second before midnight.
DaySeconds Wrap(long long t)
{
    return static_cast<DaySeconds>(((t % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay);
}

bool ParseTimePart(const std::string &s, int &value)
{
    // At most nine digits keep the value within an int. Empty fields, as in "9:" or ":30", are
    // refused here too.
    if (s.empty() || s.size() > 9)
        return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

DaySeconds PartsToSeconds(int hour, int minute, int second)
{
    // Surplus minutes and seconds carry over, and Wrap drops whole days: 23, 90, 0 adds up to
    // 88200 and returns 1800, which is 00:30.
    return Wrap(static_cast<long long>(hour % 24) * 3600 + minute * 60LL + second);
}

void SecondsToParts(DaySeconds t, int &hour, int &minute, int &second)
{
    if (t < 0) {
        hour = minute = second = 0;
        return;
    }
    hour = t / 3600;
    minute = t / 60 % 60;
    second = t % 60;
}

DaySeconds TextToSeconds(const ShortStr &text)
{
    std::string s = text.Str();
    if (s.empty())
        return 0;
    int parts[3] = {0, 0, 0};
    int count = 0;
    size_t start = 0;
    while (true) {
        size_t colon = s.find(':', start);
        std::string field = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // count is tested before parts[count] is used, so a fourth field ends the parse instead of
        // writing past the array.
        if (count == 3 || !ParseTimePart(field, parts[count]))
            return kNoTime;
        ++count;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (parts[0] >= 24 || parts[1] >= 60 || parts[2] >= 60)
        return kNoTime;
    return PartsToSeconds(parts[0], parts[1], parts[2]);
}

void SecondsToText(DaySeconds t, ShortStr &out) { FormatTimeByPicture("hh:mm:ss", t, out); }

void FormatTimeByPicture(const ShortStr &picture, DaySeconds t, ShortStr &out)
{
    std::string_view pic = picture.View();
    if (pic.size() > kMaxPictureLength)
        pic = pic.substr(0, kMaxPictureLength);
    int hour, minute, second;
    SecondsToParts(t, hour, minute, second);
    const size_t marker = pic.find_first_of("tT");
    const bool twelveHour = marker != std::string_view::npos;
    int shownHour = hour;
    if (twelveHour) {
        // Hours 0 and 12 both leave 0 and show as 12; 13 shows as 1.
        shownHour = hour % 12;
        if (shownHour == 0)
            shownHour = 12;
    }
    // The "t" and "e" letters must not be taken as runs: they are filled after.
    const PictureField fields[] = {{'h', shownHour}, {'m', minute}, {'s', second}};
    std::string result = FillPictureRuns(pic, fields, 3, t == kNoTime);
    if (twelveHour) {
        for (size_t i = 0; i < result.size(); ++i) {
            if (result[i] != 't' && result[i] != 'T')
                continue;
            result[i] = t == kNoTime ? ' ' : (hour < 12 ? 'a' : 'p');
            if (i + 1 < result.size() && (result[i + 1] == 'e' || result[i + 1] == 'E')) {
                // Put in only after the fill, because an m already in the picture would count as a
                // run of minutes.
                result[i + 1] = t == kNoTime ? ' ' : 'm';
                ++i;
            }
        }
    }
    out.Assign(result);
}

DaySeconds NowSeconds()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
}

DaySeconds AddSeconds(DaySeconds t, int hours, int minutes, int seconds)
{
    // PartsToSeconds wraps the amount first, so negative parts act as their complement: -1 hour
    // becomes 82800, and added to 00:30 (1800) that wraps to 84600, which is 23:30.
    return Wrap(static_cast<long long>(t) + PartsToSeconds(hours, minutes, seconds));
}

DaySeconds AddPartsToSeconds(DaySeconds t, DaySeconds u)
{
    int h, m, s;
    SecondsToParts(u, h, m, s);
    return AddSeconds(t, h, m, s);
}

void SecondsDifference(DaySeconds a, DaySeconds b, int &hours, int &minutes, int &seconds)
{
    SecondsToParts(SecondsBetween(a, b), hours, minutes, seconds);
}

// The distance within one day, not across midnight: 23:00 and 01:00 are 79200 seconds (22 hours)
// apart, in either order.
DaySeconds SecondsBetween(DaySeconds a, DaySeconds b) { return a > b ? a - b : b - a; }
