// Title settings and their placeholders.
#include "reports/print_titles.h"

#include <windows.h>

#include "accounting/requisites.h"
#include "core/app_ini.h"
#include "core/date_text.h"
#include "core/path_names.h"
#include "core/period_steps.h"
#include "core/res_text.h"
#include "core/short_str.h"
#include "script/builtins/builtin_host.h"
#include "script/runtime/script_host.h"

// Reads the titles for printed tables from the settings INI and fills in their placeholders.
// ReadPrintTitles fetches each entry through ReadKey and passes the lines and the logo name to
// ExpandTitlePlaceholders, which asks KeyValue for one key at a time. KeyValue tries the reporting
// period first and this hook second, so a period key hides a requisite of the same name. Nothing
// is cached between calls.
bool (*TitleRequisiteText)(std::string_view name, ShortStr& out) = &GetRequisiteText;

namespace {

constexpr char kSection[] = "Titles";
constexpr size_t kUnknownKeyBlanks = 10;

std::string ReadKey(const std::string& key, const std::string& fallback) {
  return std::string(IniReadString(GetAppPrivateIniName(), kSection, ShortStr(key), ShortStr(fallback)).View());
}

std::vector<std::string> ReadLines(const std::string& prefix) {
  std::vector<std::string> lines;
  for (int n = 0;; ++n) {
    const std::string line = ReadKey(prefix + std::to_string(n), "");
    if (line.empty()) break;
    lines.push_back(ExpandTitlePlaceholders(line));
  }
  return lines;
}

std::string DateText(DayNumber day) {
  ShortStr text;
  DayNumberToDateText(day, text);
  return std::string(text.View());
}

std::string KeyValue(const std::string& key) {
  DayNumber first = 0, last = 0;
  const bool period = BuiltinHost.ReportingPeriod != nullptr;
  if (period) BuiltinHost.ReportingPeriod(first, last);
  if (period && key == LoadResString(kTextPeriodFirstKey).View()) return DateText(first);
  if (period && key == LoadResString(kTextPeriodLastKey).View()) return DateText(last);
  if (period && key == LoadResString(kTextPeriodKey).View()) {
    ShortStr caption;
    // The caption is asked for with the day after the last one as its end.
    PeriodCaption(first, DayNumber(last + 1), caption);  // a quarter, month or year by its name
    return std::string(caption.View());
  }
  ShortStr text;
  if (!key.empty() && TitleRequisiteText && TitleRequisiteText(key, text) && !text.Empty()) return std::string(text.View());
  return std::string(kUnknownKeyBlanks, ' ');
}

}  // namespace

std::string ExpandTitlePlaceholders(const std::string& line) {
  std::string out;
  size_t at = 0;
  while (at < line.size()) {
    const size_t open = line.find('#', at);
    const size_t close = open == std::string::npos ? std::string::npos : line.find('#', open + 1);
    // In "A #x# B #" the first pair is replaced, and the search goes on at " B #", whose single
    // mark has no partner, so that rest is copied as it is.
    if (close == std::string::npos) {
      out += line.substr(at);
      break;
    }
    out += line.substr(at, open - at);
    out += KeyValue(line.substr(open + 1, close - open - 1));
    at = close + 1;
  }
  return out;
}

TPrintTitles ReadPrintTitles() {
  TPrintTitles titles;
  titles.TopLines = ReadLines("TopLine");
  titles.BottomLines = ReadLines("BottomLine");
  titles.Logo = ExpandTitlePlaceholders(ReadKey("Logo", std::string(LoadResString(kTextDefaultLogo).View())));
  // A relative name that is not there as given is the database folder's.
  if (!titles.Logo.empty() && !IsAbsolutePath(ShortStr(titles.Logo)) &&
      GetFileAttributesA(titles.Logo.c_str()) == INVALID_FILE_ATTRIBUTES && ScriptHost.DatabasePath) {
    ShortStr folder;
    ScriptHost.DatabasePath(folder);
    if (!folder.Empty()) {
      std::string base(folder.View());
      // A folder "C:\Data" and a logo "logo.bmp" give "C:\Data\logo.bmp"; a folder already ending
      // in a slash gets no second one.
      if (base.back() != '\\' && base.back() != '/') base += '\\';
      titles.Logo = base + titles.Logo;
    }
  }
  titles.LogoAbove = IniReadInt(GetAppPrivateIniName(), kSection, "TopAlign", 0) == 1;
  titles.LogoHeight = IniReadInt(GetAppPrivateIniName(), kSection, "LogoHeight", -1);
  return titles;
}
