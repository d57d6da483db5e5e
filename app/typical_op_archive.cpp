/*
 * Keeps the values of an operation's dialog fields between runs in an ini file, through the
 * Windows profile functions. TipOpArchiveOpen works out the file and section from the module and
 * answers an archive only when the file switches it on; TipOpArchiveLoad and TipOpArchiveStore
 * then convert single fields between text and ValueBuffer by type. No file is held open: each read
 * or write goes by the path and section in TTypicalOpArchive. A refused load leaves the caller's
 * value untouched, so it can be taken from elsewhere.
 */
#include "app/typical_op_archive.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/date_text.h"
#include "core/day_seconds.h"
#include "core/number_text.h"
#include "core/short_str.h"
#include "core/text_ops.h"
#include "script/runtime/script_module.h"

namespace {

constexpr const char* kNoLoad = "<NO LOAD>";
constexpr const char* kNoSave = "<NO SAVE>";

std::string Read(const TTypicalOpArchive& archive, std::string_view key, const char* fallback) {
  char buffer[512] = {};
  const DWORD length = GetPrivateProfileStringA(archive.Section.c_str(), std::string(key).c_str(), fallback, buffer,
                                                sizeof buffer, archive.Path.c_str());
  return std::string(buffer, std::min<DWORD>(length, 255));
}

std::string Upper(const std::string& text) { return UpperShort(ShortStr(text)).Str(); }

// The profile functions drop the blanks around a value and one pair of
// quotes enclosing it: a text kept in quotes reads back as it was.
std::string QuotedForTheFile(const std::string& text) { return '"' + text + '"'; }

// The fewest digits that read back as the same number.
std::string NumberText(long double x) {
  char buffer[64] = {};
  for (int digits = 1; digits <= 21; ++digits) {
    __mingw_snprintf(buffer, sizeof buffer, "%.*Lg", digits, x);
    // With 12.5 two digits read back as another number, while three give "12.5" and end the loop.
    // An infinity or NaN ends it in the first round, as more digits would not help.
    if (!std::isfinite(x) || std::strtold(buffer, nullptr) == x) break;
  }
  return buffer;
}

// Texts that would break the file's lines or sections are kept out.
bool FitsTheFile(std::string_view text, bool section) {
  for (char c : text)
    if (c == '\r' || c == '\n' || c == '\0' || (section && c == ']')) return false;
  return true;
}

}  // namespace

std::unique_ptr<TTypicalOpArchive> TipOpArchiveOpen(TScriptContext* module) {
  if (!module) return nullptr;
  ShortStr source, name;
  GetModuleSourceFile(module, source);
  GetModuleName(module, name);
  // The name becomes the section's header, which an empty text or one with "]" could not be.
  if (!FitsTheFile(name.View(), true) || name.View().empty()) return nullptr;
  std::string path = source.Str();
  const std::size_t slash = path.find_last_of("\\/:");
  // A bare name would send the profile functions to the Windows folder.
  path = slash == std::string::npos ? std::string(".\\") : path.substr(0, slash + 1);
  if (!path.empty() && path.back() == ':') path += '\\';
  auto archive = std::make_unique<TTypicalOpArchive>();
  archive->Path = path + kTypicalOpArchiveName;
  archive->Section = name.Str();
  if (Upper(Read(*archive, "UseArchive", "")) != "YES") return nullptr;
  return archive;
}

bool TipOpArchiveLoad(const TTypicalOpArchive& archive, std::string_view key, ValueBuffer& value, ValueType type) {
  // A missing key reads as the marker, so both end in the same refusal, while a stored empty
  // string still counts as a value.
  const std::string text = Read(archive, key, kNoLoad);
  const std::string upper = Upper(text);
  if (upper == kNoLoad || upper == kNoSave) return false;
  switch (type) {
    case TypeNumber: {
      long double number = 0;
      if (!ShortToFloat(ShortStr(text), number)) return false;
      value.SetNumber(number);
      return true;
    }
    case TypeString: value.Text = ShortStr(text); return true;
    case TypeDate: {
      const DayNumber day = DateTextToDayNumber(ShortStr(text));
      if (day == kNoDate) return false;
      value.SetDate(day);
      return true;
    }
    case TypeLogical:
      if (upper != "TRUE" && upper != "FALSE") return false;
      value.SetLogical(upper == "TRUE");
      return true;
    case TypeTime: {
      const DaySeconds seconds = TextToSeconds(ShortStr(text));
      if (seconds == kNoTime) return false;
      value.SetTime(seconds);
      return true;
    }
    default: return false;
  }
}

bool TipOpArchiveStore(const TTypicalOpArchive& archive, std::string_view key, const ValueBuffer& value,
                       ValueType type) {
  // Only the "<NO SAVE>" marker holds the write back; a missing key reads as empty here and gets
  // written.
  if (Upper(Read(archive, key, "")) == kNoSave) return false;
  ShortStr text;
  std::string stored;
  switch (type) {
    case TypeNumber: stored = NumberText(value.Number()); break;
    case TypeString: text = value.Text; stored = QuotedForTheFile(text.Str()); break;
    case TypeDate: DayNumberToDateText(value.Date(), text); break;
    case TypeLogical: text = ShortStr(value.Logical() ? "TRUE" : "FALSE"); break;
    case TypeTime: FormatTimeByPicture(ShortStr("hh:mm:ss"), value.Time(), text); break;
    default: return false;
  }
  // Numbers and strings are already in stored, a string never empty because of its quotes; the
  // other types left their result in text.
  if (stored.empty()) stored = text.Str();
  // A string with a line break is refused, and the key keeps what it held.
  if (!FitsTheFile(stored, false)) return false;
  return WritePrivateProfileStringA(archive.Section.c_str(), std::string(key).c_str(), stored.c_str(),
                                    archive.Path.c_str()) != FALSE;
}
