// The posting filter's configuration-file form and its preset files.
#include "app/posting_filter.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "accounting/filter_preset_lines.h"
#include "app/config_stream.h"
#include "app/data_folders.h"
#include "app/shell_options.h"
#include "core/code_page.h"
#include "core/date_text.h"
#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/res_text.h"

namespace {

// The property names of the preset file (texts of the locale module) by
// the order of Property.
enum class Property {
  WorkPlace, Document, Date, Content, Debit, Credit, Account, PeriodFirst, PeriodLast, NumberFrom, NumberTo,
  SumFrom, SumTo, MatchCase, Invert, Active, PeriodOn, PostingState,
};
TPresetNames& PropertyNames() {
  static TPresetNames names({17154, 17153, 17152, 17169, 17155, 17156, 17170, 17171, 17172, 17173, 17174, 17175, 17176,
                             17177, 17178, 17179, 17226, 17244});
  return names;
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

int32_t ClampToInt32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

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
  // Every read starts from the defaults; a form that ends early keeps what
  // it held up to there and the defaults after it.
  ResetPostingFilter(filter);
  TPostingFilter& read = filter;
  ShortStr folder;
  // Each field is taken only when it was read whole.
  auto dates = [&] {
    const DayNumber first = stream.ReadWord(), last = stream.ReadWord();
    if (stream.Status != StreamOk) return false;
    read.PeriodFirst = first;
    read.PeriodLast = last;
    return true;
  };
  auto mask = [&](ShortStr& out, bool fixed, int width) {
    ShortStr text;
    if (!(fixed ? ReadFixedOemText(stream, width, text) : ReadOemMask(stream, text))) return false;
    out = text;
    return true;
  };
  auto flags = [&] {
    const uint8_t byte = stream.ReadByte();
    if (stream.Status != StreamOk) return false;
    read.Flags = byte;
    return true;
  };
  if (version >= 7) {
    ShortStr preset;
    if (!ReadLimitedShort(stream, folder) || !ReadLimitedShort(stream, preset)) return false;
    read.PresetFile = PresetNameToKeep(preset);
  } else if (version >= 3) {
    if (!dates()) return false;
    for (ShortStr* text : {&read.ContentMask, &read.DebitMask, &read.CreditMask, &read.DateMask, &read.DocumentMask,
                           &read.WorkPlaceMask})
      if (!mask(*text, false, 0)) return false;
    if (version >= 4 && !mask(read.AccountMask, false, 0)) return false;
    int32_t from = 0, to = 0;
    if (version <= 4) {
      from = stream.ReadWord();
      to = stream.ReadWord();
    } else {
      from = stream.ReadInt32();
      to = stream.ReadInt32();
    }
    if (stream.Status != StreamOk) return false;
    read.NumberFrom = from;
    read.NumberTo = to;
    const int64_t sumFrom = stream.ReadInt64(), sumTo = stream.ReadInt64();
    if (stream.Status != StreamOk) return false;
    read.SumFrom = sumFrom;
    read.SumTo = sumTo;
    if (!flags()) return false;
  } else {
    if (!dates() || !mask(read.ContentMask, true, 50) || !mask(read.DebitMask, true, 13) ||
        !mask(read.CreditMask, true, 13) || !flags())
      return false;
  }
  if (version >= 7) Folders.FilterFolder = folder;
  read.LoadedVersion = version;
  return true;
}

bool StorePostingFilter(const TPostingFilter& filter, TBaseStream& stream) {
  stream.WriteShort(Folders.FilterFolder);
  stream.WriteShort(PresetNameToKeep(filter.PresetFile));
  return stream.Status == StreamOk;
}

std::string FilterPresetText(const TPostingFilter& filter) {
  std::string text;
  for (const TPresetNames::Entry& property : PropertyNames().Sorted()) {
    std::string value;
    const Property kind = Property(property.Index);
    if (const ShortStr* mask = MaskOf(const_cast<TPostingFilter&>(filter), kind)) {
      value = PresetQuoted(mask->View());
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
    text += PresetLineText(property.Name, value);
  }
  return text;
}

bool SaveFilterPreset(const TPostingFilter& filter, const ShortStr& path) {
  return WritePresetFileText(path, FilterPresetText(filter));
}

bool LoadFilterPreset(TPostingFilter& filter, const ShortStr& path, bool keepRead) {
  std::string content;
  return ReadPresetFileText(path, content) && LoadFilterPresetText(filter, content, keepRead);
}

namespace {

// A number of the preset rounded to the nearest whole one, halves to even.
bool ParseRoundedNumber(std::string_view text, int64_t& out) {
  double number = 0;
  if (!ParsePresetNumber(text, number) || !(std::fabs(number) < 9.2e18)) return false;
  out = int64_t(std::nearbyint(number));
  return true;
}

}  // namespace

bool LoadFilterPresetText(TPostingFilter& filter, std::string_view content, bool keepRead) {
  std::vector<TPresetLine> lines;
  if (!SplitPresetLines(content, lines)) return false;
  TPostingFilter read = filter;
  ResetPostingFilter(read);
  bool sumFromZero = false, sumToZero = false;
  const bool whole = [&] {
    for (const TPresetLine& line : lines) {
      const int index = PropertyNames().Find(line.Name);
      if (index < 0) continue;
      const std::string_view value = line.Value;
      const Property kind = Property(index);
      if (ShortStr* mask = MaskOf(read, kind)) {
        *mask = ShortStr(std::string_view(PresetUnquoted(value)));
        continue;
      }
      // A value that does not read stops the reading: nothing of the file
      // reaches the filter, unless what was read so far is to stay.
      int64_t number = 0;
      bool logical = false;
      switch (kind) {
        case Property::PeriodFirst:
        case Property::PeriodLast: {
          // A filter without a date writes none: the default stays. A text
          // that is no date reads as today.
          if (value.empty()) break;
          DayNumber day = DateTextToDayNumber(ShortStr(value));
          if (day == kNoDate) day = Today();
          (kind == Property::PeriodFirst ? read.PeriodFirst : read.PeriodLast) = day;
          break;
        }
        // Numbers are read as numbers and rounded.
        case Property::NumberFrom:
          if (!ParseRoundedNumber(value, number)) return false;
          read.NumberFrom = number < 1 ? INT32_MIN : ClampToInt32(number);
          break;
        case Property::NumberTo:
          if (!ParseRoundedNumber(value, number)) return false;
          read.NumberTo = ClampToInt32(number);
          break;
        case Property::SumFrom:
          if (!ParseHundredths(value, number)) return false;
          read.SumFrom = number;
          sumFromZero = number == 0;
          break;
        case Property::SumTo:
          if (!ParseHundredths(value, number)) return false;
          read.SumTo = number;
          sumToZero = number == 0;
          break;
        case Property::MatchCase:
        case Property::Invert:
        case Property::Active:
        case Property::PeriodOn: {
          if (!ParsePresetLogical(value, logical)) return false;
          uint8_t bit = kind == Property::MatchCase ? kFilterIgnoreCase
                        : kind == Property::Invert  ? kFilterInvert
                        : kind == Property::Active  ? kFilterActive
                                                    : kFilterPeriodOn;
          SetFlag(read.Flags, bit, kind == Property::MatchCase ? !logical : logical);
          break;
        }
        case Property::PostingState:
          if (!ParseWholeNumber(value, number)) return false;
          read.PostingState = number >= 0 && number <= 5 ? uint8_t(number) : 0;
          break;
        default: break;
      }
    }
    return true;
  }();
  if (!whole && !keepRead) return false;
  // A sum without a bound is written as 0, so a 0 read back means no bound
  // (taking it as a bound would turn "from 10.00" into "from 10.00 to 0").
  if (sumFromZero) read.SumFrom = kFilterSumFromDefault;
  if (sumToZero) read.SumTo = kFilterSumToDefault;
  // The on bit is not part of a preset.
  SetFlag(read.Flags, kFilterOn, filter.IsOn());
  filter = read;
  return whole;
}

ShortStr PresetNameToKeep(const ShortStr& name) {
  if (name.Empty() || IsAbsolutePath(name)) return name;
  ShortStr part;
  ExtractNamePart(name, part);
  return part;
}

ShortStr FilterPresetRelativeName(const ShortStr& path) {
  // A preset of the filter folder itself is kept by its name, which the
  // folder resolves again; any other keeps its whole path, since its name
  // alone would name a file of the filter folder instead.
  ShortStr folder, relative;
  GetFilterPath(folder);
  RelativePath(path, folder, relative);
  if (!IsAbsolutePath(relative) && relative.View().find('\\') == std::string_view::npos) return relative;
  ShortStr full;
  ExpandPath(path, full);
  return full;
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
