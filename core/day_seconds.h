// Times of day as seconds since midnight, their parts, and their texts by
// time picture ("hh:mm:ss", "h:mm tem").
#pragma once

#include <cstdint>

#include "core/short_str.h"

using DaySeconds = std::int32_t;
constexpr DaySeconds kNoTime = -1;
constexpr DaySeconds kSecondsPerDay = 86400;

DaySeconds PartsToSeconds(int hour, int minute, int second);
// Zeros for kNoTime.
void SecondsToParts(DaySeconds t, int &hour, int &minute, int &second);
// "h", "h:m" or "h:m:s"; -1 for anything else (the empty text is 0).
DaySeconds TextToSeconds(const ShortStr &text);
void SecondsToText(DaySeconds t, ShortStr &out);
// Runs of h, m and s as for dates; "t" shows a or p (and makes the clock
// 12-hour) and an "e" right after it shows m. For kNoTime the letters are
// blanks.
void FormatTimeByPicture(const ShortStr &picture, DaySeconds t, ShortStr &out);
DaySeconds NowSeconds();
DaySeconds AddSeconds(DaySeconds t, int hours, int minutes, int seconds);
DaySeconds AddPartsToSeconds(DaySeconds t, DaySeconds u);
void SecondsDifference(DaySeconds a, DaySeconds b, int &hours, int &minutes, int &seconds);
DaySeconds SecondsBetween(DaySeconds a, DaySeconds b);
