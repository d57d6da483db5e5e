// The holiday file and the date helpers of the calendar.
#include "ui/holidays.h"

#include <windows.h>

#include <cmath>
#include <memory>
#include <optional>
#include <cstring>

#include "core/file_utils.h"

namespace {

// Answers calendar questions: whether a date is a holiday or a non-working day, which weekday it
// falls on, and how a length scales with the screen's DPI. One program-wide rule list backs the
// holiday questions. It is read from an INI file when IsHoliday first finds no list, and is then
// scanned in file order. The weekday and scaling arithmetic does not use the list.
constexpr int kHolidayNameLimit = 256;  // with the terminating zero

// A null pointer means "not read yet", an empty vector means "read, no rules"; IsHoliday loads
// only in the first case.
std::unique_ptr<std::vector<THolidayItem>>& List() {
  static std::unique_ptr<std::vector<THolidayItem>> list;
  return list;
}

// Digits only; nothing for a text that is no number.
std::optional<int> Decimal(const std::string& text) {
  // Substr can hand over an empty piece only for an empty key, but without this test an empty text
  // would count as 0. Callers pass at most four digits, so the value cannot overflow.
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

bool THolidayItem::Matches(DayNumber date) const {
  int d = 0, m = 0, y = 0;
  DecodeDayNumber(date, d, m, y);
  return d == Day && (Month == -1 || Month == m) && (Year == -1 || Year == y);
}

// Does not load anything. The reference is to the live list, so a later load or ForgetHolidays
// invalidates it.
const std::vector<THolidayItem>& HolidayList() {
  static const std::vector<THolidayItem> empty;
  return List() ? *List() : empty;
}

void ForgetHolidays() { List().reset(); }

bool HolidayFileName(ShortStr& path) {
  ShortStr found;
  if (!FindInModulePath(ShortStr("holiday.ini"), found)) return false;
  // a bare name found in the current folder would be looked up by the
  // profile calls in the Windows folder: always hand on the full path
  char full[MAX_PATH] = {};
  // The result is the length without the zero, or the size needed when the buffer is too small,
  // hence the test against MAX_PATH. On failure path stays untouched.
  const DWORD length = GetFullPathNameA(found.Str().c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return false;
  path = ShortStr(full);
  return true;
}

uint32_t FileSizeOf(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD size = GetFileSize(file, nullptr);
  CloseHandle(file);
  return size == INVALID_FILE_SIZE ? 0 : size;
}

bool LoadHolidaysFrom(const std::string& path) {
  // Installed before anything is read, so a failed load also leaves a list behind and IsHoliday
  // does not go back to the file.
  List() = std::make_unique<std::vector<THolidayItem>>();
  auto& list = *List();
  uint32_t size = FileSizeOf(path);
  if (size == 0) return false;
  // A name and its zero take no more room here than the name and its "=" take in the file, so the
  // file size bounds the buffer.
  std::vector<char> keys(size_t(size) + 1, '\0');
  // With a null key the call returns the names of all keys in the section, each ended by a zero,
  // with one more zero after the last.
  DWORD got = GetPrivateProfileStringA("HoliDay", nullptr, "", keys.data(), DWORD(keys.size()), path.c_str());
  if (got == 0) return false;
  for (const char* key = keys.data(); *key && key < keys.data() + got; key += std::strlen(key) + 1) {
    std::string k(key);
    if (k.size() != 2 && k.size() != 4 && k.size() != 8) return false;
    char value[kHolidayNameLimit] = {};
    GetPrivateProfileStringA("HoliDay", key, "", value, sizeof value, path.c_str());
    // The key length selects the rule: "01" gives day 1 of any month, "0105" gives 1 May of any
    // year, "01052024" gives that single date.
    auto day = Decimal(k.substr(0, 2));
    auto month = k.size() >= 4 ? Decimal(k.substr(2, 2)) : std::optional<int>(-1);
    auto year = k.size() == 8 ? Decimal(k.substr(4, 4)) : std::optional<int>(-1);
    if (!day || !month || !year) return false;  // a key that is no number ends the reading
    list.push_back(THolidayItem{int16_t(*day), int16_t(*month), int16_t(*year), value});
  }
  return true;
}

bool LoadHolidays() {
  ShortStr path;
  if (!HolidayFileName(path)) {
    // The empty list records the failed search, so later questions do not search the disk again.
    List() = std::make_unique<std::vector<THolidayItem>>();
    return false;
  }
  return LoadHolidaysFrom(path.Str());
}

bool IsHoliday(DayNumber date, std::string* name) {
  // Cleared first, so a false answer never leaves an old name behind.
  if (name) name->clear();
  if (!List() && !LoadHolidays()) return false;
  for (const auto& item : *List()) {
    if (item.Matches(date)) {
      if (name) *name = item.Name;
      return true;
    }
  }
  return false;
}

bool IsHolidayDay(DayNumber date) { return IsHoliday(date, nullptr); }

bool IsNonWorkingDay(DayNumber date) { return WeekdayOfDayNumber(date) == 0 || IsHolidayDay(date); }

// Zeller's congruence: the year starts in March, so January and February become months 11 and 12
// of the year before. For 1 January 2024: month 11, c 20, r 23, and 1 + 28 + 23 + 5 + 5 - 40 = 22,
// which leaves 1, Monday.
int DayOfWeek(int d, int m, int y) {
  int month = 0;
  if (m == 1 || m == 2) {
    --y;
    month = m + 10;
  } else {
    month = m - 2;
  }
  int c = y / 100, r = y % 100;
  int w = (d + (26 * month - 2) / 10 + r + r / 4 + c / 4 - 2 * c) % 7;
  // The remainder keeps the sign of the sum: 1 March 2000 sums to -32, leaving -4, which becomes
  // 3, Wednesday.
  if (w < 0) w += 7;
  return w;
}

int DayOfWeekMondayFirst(int d, int m, int y) {
  int w = DayOfWeek(d, m, y) - 1;
  return w < 0 ? 6 : w;
}

int DayOfMonth(DayNumber date) {
  int d = 0, m = 0, y = 0;
  DecodeDayNumber(date, d, m, y);
  return d;
}

int ScaleByDpi(int value, int dpi) {
  if (dpi == 96 || dpi <= 0) return value;
  // Ties go to the even number in the default rounding mode: at 120 dpi, 2 gives 2.5 and becomes
  // 2, while 6 gives 7.5 and becomes 8.
  return int(std::nearbyint(double(value) * dpi / 96.0));
}

namespace {
int ScreenCaps(int index) {
  HDC dc = GetDC(nullptr);
  int value = GetDeviceCaps(dc, index);
  ReleaseDC(nullptr, dc);
  return value;
}
}  // namespace

int ScaleX96(int value) { return ScaleByDpi(value, ScreenCaps(LOGPIXELSX)); }
int ScaleY96(int value) { return ScaleByDpi(value, ScreenCaps(LOGPIXELSY)); }
