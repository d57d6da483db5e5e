// The posting filter's configuration-file form and its preset files.
#include "app/posting_filter.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/config_stream.h"
#include "app/data_folders.h"
#include "app/shell_options.h"
#include "core/code_page.h"
#include "core/date_text.h"
#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/res_text.h"

namespace {

// A preset file larger than this is not a preset.
constexpr long kMaxPresetFileSize = 64 * 1024;

// The property names of the preset file (texts of the locale module).
enum class Property {
  WorkPlace, Document, Date, Content, Debit, Credit, Account, PeriodFirst, PeriodLast, NumberFrom, NumberTo,
  SumFrom, SumTo, MatchCase, Invert, Active, PeriodOn, PostingState,
};
struct TPropertyName {
  Property Kind;
  uint16_t TextId;
};
constexpr TPropertyName kProperties[] = {
    {Property::WorkPlace, 17154},  {Property::Document, 17153},  {Property::Date, 17152},
    {Property::Content, 17169},    {Property::Debit, 17155},     {Property::Credit, 17156},
    {Property::Account, 17170},    {Property::PeriodFirst, 17171}, {Property::PeriodLast, 17172},
    {Property::NumberFrom, 17173}, {Property::NumberTo, 17174},  {Property::SumFrom, 17175},
    {Property::SumTo, 17176},      {Property::MatchCase, 17177}, {Property::Invert, 17178},
    {Property::Active, 17179},     {Property::PeriodOn, 17226},  {Property::PostingState, 17244},
};

struct TNamedProperty {
  std::string Name;
  Property Kind;
};

// The properties as the filter object keeps them: sorted by name.
std::vector<TNamedProperty> SortedProperties() {
  std::vector<TNamedProperty> list;
  for (const TPropertyName& p : kProperties) list.push_back({LoadResString(p.TextId).Str(), p.Kind});
  std::sort(list.begin(), list.end(), [](const TNamedProperty& a, const TNamedProperty& b) { return a.Name < b.Name; });
  return list;
}

ShortStr* MaskOf(TPostingFilter& filter, Property kind) {
  switch (kind) {
    case Property::WorkPlace: return &filter.WorkPlaceMask;
    case Property::Document: return &filter.DocumentMask;
    case Property::Date: return &filter.DateMask;
    case Property::Content: return &filter.ContentMask;
    case Property::Debit: return &filter.DebitMask;
    case Property::Credit: return &filter.CreditMask;
    case Property::Account: return &filter.AccountMask;
    default: return nullptr;
  }
}

// A string in the quoted form: inner quotes doubled.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// The text of a quoted string; a text without quotes stands as it is.
std::string Unquoted(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
  std::string out;
  std::string_view inner = text.substr(1, text.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
  }
  return out;
}

// Hundredths as a number in money units: "-12.5" -> "-12.50".
std::string MoneyUnitsText(int64_t hundredths) {
  uint64_t magnitude = hundredths < 0 ? 0 - uint64_t(hundredths) : uint64_t(hundredths);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%02u", hundredths < 0 ? "-" : "", (unsigned long long)(magnitude / 100),
                unsigned(magnitude % 100));
  return text;
}

// An optional sign, digits (blanks between them are grouping), one "." or
// "," and at most six decimals, of which only the first two may be other
// than zero; false for anything else or beyond the range.
bool ParseHundredths(std::string_view text, int64_t& out) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint64_t units = 0;
  int digits = 0, decimals = 0;
  uint64_t fraction = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= '0' && c <= '9') {
      if (point) {
        if (++decimals > 6) return false;
        if (decimals <= 2)
          fraction = fraction * 10 + (c - '0');
        else if (c != '0')
          return false;
      } else {
        if (units > 92000000000000000ULL) return false;
        units = units * 10 + (c - '0');
        ++digits;
      }
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else if ((c == ' ' || c == 0xA0) && !point) {
      continue;
    } else {
      return false;
    }
  }
  if (digits == 0 && decimals == 0) return false;
  if (decimals == 1) fraction *= 10;
  uint64_t total = units * 100 + fraction;
  if (total > uint64_t(INT64_MAX)) return false;
  out = negative ? -int64_t(total) : int64_t(total);
  return true;
}

bool ParseWhole(std::string_view text, int64_t& out) {
  int64_t hundredths = 0;
  if (!ParseHundredths(text, hundredths) || hundredths % 100 != 0) return false;
  out = hundredths / 100;
  return true;
}

int32_t ClampToInt32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

bool ParseLogical(std::string_view text) {
  if (text == "1") return true;
  ShortStr yes;
  LoadResString(17042, yes);
  return !yes.Empty() && text == yes.View();
}

void SetFlag(uint8_t& flags, uint8_t bit, bool on) { flags = on ? uint8_t(flags | bit) : uint8_t(flags & ~bit); }

// A text of at most max characters stored in code page 866 when conversion
// is on, in a field of a fixed size (a length byte and the characters).
bool ReadFixedOemText(TBaseStream& stream, int fieldSize, ShortStr& out) {
  uint8_t field[64] = {};
  if (!stream.ReadOk(field, uint16_t(fieldSize))) return false;
  int length = std::min<int>(field[0], fieldSize - 1);
  out = ShortStr(std::string_view(reinterpret_cast<const char*>(field + 1), size_t(length)));
  OemToAnsiShort(out);
  return true;
}

bool ReadOemMask(TBaseStream& stream, ShortStr& out) {
  if (!ReadLimitedShort(stream, out)) return false;
  OemToAnsiShort(out);
  return true;
}

}  // namespace

void ResetPostingFilter(TPostingFilter& filter) {
  ShortStr preset = filter.PresetFile;
  int version = filter.LoadedVersion;
  filter = TPostingFilter();
  filter.PresetFile = preset;
  filter.LoadedVersion = version;
  const TJournalOptions& journal = ShellSettings.JournalOptions;
  DayNumber working = ShellSettings.WorkingDate;
  int day = 0, month = 0, year = 0;
  DecodeDayNumber(std::min(journal.PeriodFirst, working), day, month, year);
  filter.PeriodFirst = EncodeDayNumber(1, 1, year);
  DecodeDayNumber(working, day, month, year);
  DayNumber nextYear = EncodeDayNumber(1, 1, year + 1);
  DayNumber reportingLast = DayNumber(journal.PeriodAfter - 1);
  filter.PeriodLast = std::max(nextYear, reportingLast);
}

bool LoadPostingFilter(TPostingFilter& filter, TBaseStream& stream, int version) {
  TPostingFilter read = filter;
  ResetPostingFilter(read);
  ShortStr folder;
  if (version >= 7) {
    if (!ReadLimitedShort(stream, folder) || !ReadLimitedShort(stream, read.PresetFile)) return false;
    read.PresetFile = PresetNameToKeep(read.PresetFile);
  } else if (version >= 3) {
    read.PeriodFirst = stream.ReadWord();
    read.PeriodLast = stream.ReadWord();
    if (stream.Status != StreamOk) return false;
    for (ShortStr* mask : {&read.ContentMask, &read.DebitMask, &read.CreditMask, &read.DateMask, &read.DocumentMask,
                           &read.WorkPlaceMask})
      if (!ReadOemMask(stream, *mask)) return false;
    if (version >= 4 && !ReadOemMask(stream, read.AccountMask)) return false;
    if (version <= 4) {
      read.NumberFrom = stream.ReadWord();
      read.NumberTo = stream.ReadWord();
    } else {
      read.NumberFrom = stream.ReadInt32();
      read.NumberTo = stream.ReadInt32();
    }
    read.SumFrom = stream.ReadInt64();
    read.SumTo = stream.ReadInt64();
    read.Flags = stream.ReadByte();
    if (stream.Status != StreamOk) return false;
  } else {
    read.PeriodFirst = stream.ReadWord();
    read.PeriodLast = stream.ReadWord();
    if (stream.Status != StreamOk) return false;
    if (!ReadFixedOemText(stream, 50, read.ContentMask) || !ReadFixedOemText(stream, 13, read.DebitMask) ||
        !ReadFixedOemText(stream, 13, read.CreditMask))
      return false;
    read.Flags = stream.ReadByte();
    if (stream.Status != StreamOk) return false;
  }
  if (version >= 7) Folders.FilterFolder = folder;
  read.LoadedVersion = version;
  filter = read;
  return true;
}

bool StorePostingFilter(const TPostingFilter& filter, TBaseStream& stream) {
  stream.WriteShort(Folders.FilterFolder);
  stream.WriteShort(PresetNameToKeep(filter.PresetFile));
  return stream.Status == StreamOk;
}

bool SaveFilterPreset(const TPostingFilter& filter, const ShortStr& path) {
  std::string text;
  for (const TNamedProperty& property : SortedProperties()) {
    std::string value;
    Property kind = property.Kind;
    if (const ShortStr* mask = MaskOf(const_cast<TPostingFilter&>(filter), kind)) {
      value = Quoted(mask->View());
    } else {
      switch (kind) {
        case Property::PeriodFirst:
        case Property::PeriodLast: {
          ShortStr date;
          DayNumber day = kind == Property::PeriodFirst ? filter.PeriodFirst : filter.PeriodLast;
          if (day != kNoDate) DayNumberToDateText(day, date);
          value = date.Str();
          break;
        }
        case Property::NumberFrom: value = std::to_string(filter.NumberFrom < 0 ? 0 : filter.NumberFrom); break;
        case Property::NumberTo: value = std::to_string(filter.NumberTo); break;
        case Property::SumFrom: value = filter.SumFrom == kFilterSumFromDefault ? "0" : MoneyUnitsText(filter.SumFrom); break;
        case Property::SumTo: value = filter.SumTo == kFilterSumToDefault ? "0" : MoneyUnitsText(filter.SumTo); break;
        case Property::MatchCase: value = (filter.Flags & kFilterIgnoreCase) ? "0" : "1"; break;
        case Property::Invert: value = (filter.Flags & kFilterInvert) ? "1" : "0"; break;
        case Property::Active: value = (filter.Flags & kFilterActive) ? "1" : "0"; break;
        case Property::PeriodOn: value = (filter.Flags & kFilterPeriodOn) ? "1" : "0"; break;
        case Property::PostingState: value = std::to_string(filter.PostingState); break;
        default: break;
      }
    }
    // Line by line through a ShortStr: a line longer than 255 characters
    // cannot come from the filter's fields.
    ShortStr line(std::string_view(property.Name + "=" + value));
    AnsiToOemShort(line);
    text += line.Str() + "\r\n";
  }
  std::FILE* file = std::fopen(path.Str().c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

bool LoadFilterPreset(TPostingFilter& filter, const ShortStr& path) {
  std::FILE* file = std::fopen(path.Str().c_str(), "rb");
  if (!file) return false;
  std::string content;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && content.size() <= size_t(kMaxPresetFileSize))
    content.append(buffer, got);
  std::fclose(file);
  if (content.size() > size_t(kMaxPresetFileSize)) return false;

  TPostingFilter read = filter;
  ResetPostingFilter(read);
  std::vector<TNamedProperty> properties = SortedProperties();
  bool sumFromZero = false, sumToZero = false;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string_view raw(content.data() + start, end - start);
    start = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (raw.size() > size_t(ShortStr::MaxLength)) continue;
    ShortStr line(raw);
    OemToAnsiShort(line);
    std::string_view view = line.View();
    size_t equals = view.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = view.substr(0, equals), value = view.substr(equals + 1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    auto found = std::find_if(properties.begin(), properties.end(),
                              [name](const TNamedProperty& p) { return p.Name == name; });
    if (found == properties.end()) continue;
    Property kind = found->Kind;
    if (ShortStr* mask = MaskOf(read, kind)) {
      *mask = ShortStr(std::string_view(Unquoted(value)));
      continue;
    }
    int64_t number = 0;
    switch (kind) {
      case Property::PeriodFirst:
      case Property::PeriodLast: {
        if (value.empty()) break;
        DayNumber day = DateTextToDayNumber(ShortStr(value));
        if (day == kNoDate) break;
        (kind == Property::PeriodFirst ? read.PeriodFirst : read.PeriodLast) = day;
        break;
      }
      case Property::NumberFrom:
        if (ParseWhole(value, number)) read.NumberFrom = number < 1 ? INT32_MIN : ClampToInt32(number);
        break;
      case Property::NumberTo:
        if (ParseWhole(value, number)) read.NumberTo = ClampToInt32(number);
        break;
      case Property::SumFrom:
        if (ParseHundredths(value, number)) {
          read.SumFrom = number;
          sumFromZero = number == 0;
        }
        break;
      case Property::SumTo:
        if (ParseHundredths(value, number)) {
          read.SumTo = number;
          sumToZero = number == 0;
        }
        break;
      case Property::MatchCase: SetFlag(read.Flags, kFilterIgnoreCase, !ParseLogical(value)); break;
      case Property::Invert: SetFlag(read.Flags, kFilterInvert, ParseLogical(value)); break;
      case Property::Active: SetFlag(read.Flags, kFilterActive, ParseLogical(value)); break;
      case Property::PeriodOn: SetFlag(read.Flags, kFilterPeriodOn, ParseLogical(value)); break;
      case Property::PostingState:
        read.PostingState = ParseWhole(value, number) && number >= 0 && number <= 5 ? uint8_t(number) : 0;
        break;
      default: break;
    }
  }
  // A sum without a bound is written as 0, so a 0 read back means no bound
  // (taking it as a bound would turn "from 10.00" into "from 10.00 to 0").
  if (sumFromZero) read.SumFrom = kFilterSumFromDefault;
  if (sumToZero) read.SumTo = kFilterSumToDefault;
  // The on bit is not part of a preset.
  SetFlag(read.Flags, kFilterOn, filter.IsOn());
  filter = read;
  return true;
}

ShortStr PresetNameToKeep(const ShortStr& name) {
  if (name.Empty() || IsAbsolutePath(name)) return name;
  ShortStr part;
  ExtractNamePart(name, part);
  return part;
}

void FilterPresetPath(const ShortStr& name, ShortStr& out) {
  ShortStr withExtension;
  if (name.Empty())
    withExtension = ShortStr("*.FLT");
  else
    DefaultFileExt(name, ShortStr("FLT"), withExtension);
  ShortStr folder;
  GetFilterPath(folder);
  ResolveInFolder(folder, withExtension, out);
}

ShortStr FreeFilterPresetName() {
  ShortStr folder;
  GetFilterPath(folder);
  return FirstFreeNoName(folder, "FLT");
}
