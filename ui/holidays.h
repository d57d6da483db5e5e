// Public holidays from "holiday.ini" (section [HoliDay], one rule a key:
// DD every month, DDMM every year, DDMMYYYY one date; the value is the
// holiday's name), working days, and the small date helpers of the
// calendar. The list is read at the first question and kept for the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/day_number.h"
#include "core/short_str.h"

struct THolidayItem {
  int16_t Day = 0;
  int16_t Month = -1;  // -1: any month
  int16_t Year = -1;   // -1: any year
  std::string Name;
  bool Matches(DayNumber date) const;
};

// The program-wide list, in the order of the keys in the file.
const std::vector<THolidayItem>& HolidayList();
// Finds "holiday.ini" in the current folder, then the program's folder.
bool HolidayFileName(ShortStr& path);
// Reads the file into a new program-wide list; true when every key was read.
bool LoadHolidays();
// Reads the given file instead of the one found on the search path.
bool LoadHolidaysFrom(const std::string& path);
// Drops the list so that the next question reads the file again (the
// program itself never does; tests do).
void ForgetHolidays();

// name (when given) gets the first matching rule's name.
bool IsHoliday(DayNumber date, std::string* name = nullptr);
bool IsHolidayDay(DayNumber date);
// Sundays and holidays; Saturday is a working day.
bool IsNonWorkingDay(DayNumber date);

// 0 Sunday .. 6 Saturday.
int DayOfWeek(int day, int month, int year);
// 0 Monday .. 6 Sunday.
int DayOfWeekMondayFirst(int day, int month, int year);
int DayOfMonth(DayNumber date);
// value * screen dpi / 96, rounded half to even.
int ScaleX96(int value);
int ScaleY96(int value);
int ScaleByDpi(int value, int dpi);
uint32_t FileSizeOf(const std::string& path);
