// The text form shared by the filter presets (posting filter ".FLT",
// account filter ".FPS"): one "name=value" line per property, CR LF, code
// page 866 in the file; strings quoted with inner quotes doubled, money in
// units with two decimals, logical values "1" or "0". Every reader treats
// the file as hostile: a file or a line beyond the limits is refused, and a
// value that does not read stops the reading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/money.h"
#include "core/short_str.h"

// The property names of one kind of preset, texts of the locale module by
// id, in the order in which the filter objects keep their properties
// (sorted by name); each with the index of its id in the list given. Kept
// once every name was there.
class TPresetNames {
 public:
  struct Entry {
    std::string Name;
    int Index;
  };
  explicit TPresetNames(std::vector<std::uint16_t> ids) : Ids(std::move(ids)) {}
  const std::vector<Entry>& Sorted();
  // The index of the name's id; -1 for a name that is none of them.
  int Find(std::string_view name);

 private:
  std::vector<std::uint16_t> Ids;
  std::vector<Entry> Entries;
};

// A preset file larger than this is not a preset.
inline constexpr size_t kMaxPresetFileSize = 64 * 1024;

struct TPresetLine {
  std::string Name;   // trimmed, code page 1251
  std::string Value;  // trimmed
};

// The file's text; false when it cannot be read or is too large.
bool ReadPresetFileText(const ShortStr& path, std::string& content);
bool WritePresetFileText(const ShortStr& path, const std::string& content);
// The lines of a preset, split at the first "=" (a line without one keeps
// all as its name); empty lines left out. False when a line is longer than
// 255 characters.
bool SplitPresetLines(std::string_view content, std::vector<TPresetLine>& lines);
// "name=value" in code page 866 with CR LF.
std::string PresetLineText(std::string_view name, std::string_view value);

std::string PresetQuoted(std::string_view text);
// The text of a quoted string; a text without quotes stands as it is.
std::string PresetUnquoted(std::string_view text);
// Hundredths as money units: -1250 gives "-12.50".
std::string MoneyUnitsText(Money hundredths);
// An optional sign, digits (blanks between them group), one "." or "," and
// at most six decimals of which only two may be other than zero.
bool ParseHundredths(std::string_view text, Money& out);
bool ParseWholeNumber(std::string_view text, std::int64_t& out);
// A finite decimal number (quantities and prices).
bool ParsePresetNumber(std::string_view text, double& out);
// "1" or the locale's true word; "0" or its false word; nothing else.
bool ParsePresetLogical(std::string_view text, bool& out);
