// The shared text form of the filter presets.
#include "accounting/filter_preset_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/code_page.h"
#include "core/file_swap.h"
#include "core/res_text.h"

namespace {

// Turns preset text into values and back. Reading goes from ReadPresetFileText through
// SplitPresetLines to the Parse functions and PresetUnquoted; writing builds lines with
// PresetLineText and hands the whole text to WritePresetFileText. The Parse functions report
// unreadable text by returning false, and the caller decides what follows. TPresetNames ties the
// localized property names to positions in a list of text ids.
constexpr uint16_t kTextTrue = 17042;
constexpr uint16_t kTextFalse = 17043;
// How long a save waits for readers of the old preset to let it go.
constexpr DWORD kPresetSwapWaitMs = 2000;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

const std::vector<TPresetNames::Entry>& TPresetNames::Sorted() {
  // The list is loaded again as long as one name is empty, so texts that could not be loaded
  // earlier get another chance. A reload replaces the entries, which ends references into the
  // earlier ones.
  bool complete = !Entries.empty();
  for (const Entry& entry : Entries) complete = complete && !entry.Name.empty();
  if (complete) return Entries;
  Entries.clear();
  // The index is stored before sorting, so Find still answers with the position in the id list.
  for (size_t i = 0; i < Ids.size(); ++i) Entries.push_back({LoadResString(Ids[i]).Str(), int(i)});
  std::sort(Entries.begin(), Entries.end(), [](const Entry& a, const Entry& b) { return a.Name < b.Name; });
  return Entries;
}

int TPresetNames::Find(std::string_view name) {
  for (const Entry& entry : Sorted())
    if (entry.Name == name) return entry.Index;
  return -1;
}

bool ReadPresetFileText(const ShortStr& path, std::string& content) {
  content.clear();
  std::FILE* file = std::fopen(path.Str().c_str(), "rb");
  if (!file) return false;
  char buffer[4096];
  size_t got = 0;
  // Stops soon after the limit is passed, at most one buffer beyond it, so a huge file is never
  // loaded whole; the last line then refuses it.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && content.size() <= kMaxPresetFileSize)
    content.append(buffer, got);
  std::fclose(file);
  return content.size() <= kMaxPresetFileSize;
}

bool WritePresetFileText(const ShortStr& path, const std::string& content) {
  // Written beside and swapped in: a failure half way leaves the old preset.
  return ReplaceWholeFile(path.Str(), std::vector<std::uint8_t>(content.begin(), content.end()), kPresetSwapWaitMs);
}

bool SplitPresetLines(std::string_view content, std::vector<TPresetLine>& lines) {
  lines.clear();
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    // A last line without a line feed counts too; start then lands past the end and the loop
    // finishes.
    if (end == std::string_view::npos) end = content.size();
    std::string_view raw = content.substr(start, end - start);
    start = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // Checked before the copy, since a ShortStr cannot hold more.
    if (raw.size() > size_t(ShortStr::MaxLength)) return false;
    ShortStr line(raw);
    OemToAnsiShort(line);
    std::string_view view = Trimmed(line.View());
    if (view.empty()) continue;
    size_t equals = view.find('=');
    TPresetLine item;
    // Without "=" the position is npos and substr takes the whole line as the name. "A = b=c"
    // gives the name "A" and the value "b=c".
    item.Name = std::string(Trimmed(view.substr(0, equals)));
    if (equals != std::string_view::npos) item.Value = std::string(Trimmed(view.substr(equals + 1)));
    lines.push_back(std::move(item));
  }
  return true;
}

std::string PresetLineText(std::string_view name, std::string_view value) {
  // Through a ShortStr: a line longer than 255 characters cannot come from
  // a filter's fields.
  ShortStr line(std::string(name) + "=" + std::string(value));
  AnsiToOemShort(line);
  return line.Str() + "\r\n";
}

std::string PresetQuoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::string PresetUnquoted(std::string_view text) {
  // The length test keeps a single quote character from serving as both the opening and the
  // closing one.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
  std::string out;
  std::string_view inner = text.substr(1, text.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    // Skips the second quote of a doubled pair; a lone inner quote is kept as it is.
    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
  }
  return out;
}

std::string MoneyUnitsText(Money hundredths) {
  // Negated as unsigned, because the lowest Money value has no positive counterpart. The sign is
  // printed apart from the units, so -5 gives "-0.05" and not "0.05".
  uint64_t magnitude = hundredths < 0 ? 0 - uint64_t(hundredths) : uint64_t(hundredths);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%02u", hundredths < 0 ? "-" : "", (unsigned long long)(magnitude / 100),
                unsigned(magnitude % 100));
  return text;
}

// "-1 234,5" gives units 1234 and fraction 5, which one decimal turns into 50, so out becomes
// -123450. When the result is false, out is left untouched.
bool ParseHundredths(std::string_view text, Money& out) {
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
        // The first two decimals make the fraction and later ones must be zero: "1.500" is 150,
        // "1.505" is refused.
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
  // "12." and ".5" pass; an empty text, a bare sign or a bare point does not.
  if (digits == 0 && decimals == 0) return false;
  if (decimals == 1) fraction *= 10;
  uint64_t total = units * 100 + fraction;
  if (total > uint64_t(INT64_MAX)) return false;
  out = negative ? -Money(total) : Money(total);
  return true;
}

bool ParseWholeNumber(std::string_view text, std::int64_t& out) {
  Money hundredths = 0;
  // "12.00" is accepted as 12, "12.5" is refused.
  if (!ParseHundredths(text, hundredths) || hundredths % 100 != 0) return false;
  out = hundredths / 100;
  return true;
}

bool ParsePresetNumber(std::string_view text, double& out) {
  text = Trimmed(text);
  if (text.empty() || text.size() > 64) return false;
  std::string copy(text);
  for (char& c : copy)
    if (c == ',') c = '.';
  // Keeps out forms that strtod would accept, such as "inf", "nan" and hexadecimal numbers.
  for (char c : copy)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  char* end = nullptr;
  out = std::strtod(copy.c_str(), &end);
  // The whole text must be used up, so "1-2" fails. Unlike ParseHundredths, out may have been
  // written even when the result is false.
  return end == copy.c_str() + copy.size() && std::isfinite(out);
}

bool ParsePresetLogical(std::string_view text, bool& out) {
  // The emptiness test keeps an empty value from matching a word that loaded as an empty text.
  if (text == "1" || (!text.empty() && text == LoadResString(kTextTrue).View())) {
    out = true;
    return true;
  }
  if (text == "0" || (!text.empty() && text == LoadResString(kTextFalse).View())) {
    out = false;
    return true;
  }
  return false;
}
