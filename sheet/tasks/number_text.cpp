// Number parsing, value-text clean-ups, locale separators, resource texts.
#include "sheet/tasks/number_text.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <charconv>
#include <cwctype>

#include "sheet/tasks/text_routines.h"

namespace {

// Parses cell texts as numbers and rewrites them with the locale's separators. Guarded parsing
// refuses digit codes and passes the rest to lenient parsing, which tries the strict form first
// and then a copy without separators. DataFormats takes its separators from a provider and changes
// a text through CopyOnWriteText, so an unchanged text is not copied there. String resources are
// loaded from the module found by ModuleInstance.
const wchar_t kNoBreakSpace = L'\u00A0';

void RemoveAny(std::wstring& text, const std::wstring& chars) {
  std::wstring result;
  result.reserve(text.size());
  for (wchar_t c : text)
    if (chars.find(c) == std::wstring::npos) result += c;
  text.swap(result);
}

// The comma is dropped for integers only, since in a double it may be the decimal sign.
const std::wstring kIntSeparators = std::wstring(L" ") + kNoBreakSpace + L"'`,";
const std::wstring kDoubleSeparators = std::wstring(L" ") + kNoBreakSpace + L"'`";

void ReplaceAny(std::wstring& text, const std::wstring& chars, wchar_t by) {
  for (wchar_t& c : text)
    if (chars.find(c) != std::wstring::npos) c = by;
}

// With limit 9, "1234567890" and "007" are codes, while "0" and "123456789" are not; nine digits
// fit a 32-bit int.
bool DigitCodeWithLimit(const std::wstring& text, size_t limit) {
  if (text.empty() || !tblx::IsAllDigits(text)) return false;
  return text.size() > limit || (text.size() > 1 && text[0] == L'0');
}

HINSTANCE g_instance = nullptr;

}  // namespace

bool ParseIntLenient(const std::wstring& text, int& value) {
  if (!text.empty() && ParseIntStrict(text, value)) return true;
  std::wstring copy = text;
  RemoveAny(copy, kIntSeparators);
  // A text made up of separators alone is empty by now and fails.
  return !copy.empty() && ParseIntStrict(copy, value);
}

bool ParseDoubleLenient(const std::wstring& text, double& value) {
  if (!text.empty() && tblx::ParseDoubleStrict(text, value)) return true;
  std::wstring copy = text;
  RemoveAny(copy, kDoubleSeparators);
  if (!copy.empty() && tblx::ParseDoubleStrict(copy, value)) return true;
  size_t points = std::count(copy.begin(), copy.end(), L'.');
  size_t commas = std::count(copy.begin(), copy.end(), L',');
  // A point is never taken as a thousands separator, so "1.234.567" fails.
  if (points > 1) return false;
  // Commas group thousands here: "1,234.5" gives 1234.5 and "1,234,567" gives 1234567.
  if (commas >= 2 || (commas == 1 && points == 1)) {
    tblx::RemoveChar(copy, L',');
    return tblx::ParseDoubleStrict(copy, value);
  }
  // A lone comma is the decimal sign: "1 234,5" has lost its blank above and gives 1234.5.
  if (commas == 1) {
    ReplaceAny(copy, L",", L'.');
    return tblx::ParseDoubleStrict(copy, value);
  }
  return false;
}

namespace tblx {

bool ParseDoubleStrict(const std::wstring& text, double& value) {
  // std::from_chars never looks at the locale, which gives the "C" rules
  // without touching the process or thread locale.
  size_t i = 0;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  std::string ascii;
  for (; i < text.size(); ++i) {
    // Must precede the narrowing cast, which could turn a character such as U+0131 into the digit
    // 1.
    if (text[i] > 127 || text[i] == 0) return false;
    ascii += static_cast<char>(text[i]);
  }
  bool negative = false;
  size_t pos = 0;
  // std::from_chars accepts neither a leading plus nor a 0x prefix, so both are consumed by hand.
  if (pos < ascii.size() && (ascii[pos] == '+' || ascii[pos] == '-')) negative = ascii[pos++] == '-';
  auto format = std::chars_format::general;
  if (ascii.size() - pos > 1 && ascii[pos] == '0' && (ascii[pos + 1] == 'x' || ascii[pos + 1] == 'X')) {
    pos += 2;
    format = std::chars_format::hex;
  }
  // Rejects a bare sign, a bare "0x" and a second sign; std::from_chars would itself accept the
  // minus left over from "--5".
  if (pos >= ascii.size() || ascii[pos] == '+' || ascii[pos] == '-') return false;
  double parsed = 0;
  const char* first = ascii.data() + pos;
  const char* last = ascii.data() + ascii.size();
  auto [end, ec] = std::from_chars(first, last, parsed, format);
  // The number must reach the end of the text, so "12abc" and even a trailing blank fail.
  if (ec != std::errc() || end != last) return false;
  value = negative ? -parsed : parsed;
  return true;
}

bool IsAllDigits(const std::wstring& text) {
  // True for empty text as well; DigitCodeWithLimit tests for that itself.
  return text.find_first_not_of(L"0123456789") == std::wstring::npos;
}

bool IsDigitCodeInt(const std::wstring& text) { return DigitCodeWithLimit(text, 9); }

bool IsDigitCodeDouble(const std::wstring& text) { return DigitCodeWithLimit(text, 15); }

bool ParseIntGuarded(const std::wstring& text, int& value) {
  if (IsDigitCodeInt(text)) return false;
  return ParseIntLenient(text, value);
}

// The guard sees the raw text: sixteen digits in a row are refused, but the same digits grouped by
// blanks are parsed.
bool ParseDoubleGuarded(const std::wstring& text, double& value) {
  if (IsDigitCodeDouble(text)) return false;
  return ParseDoubleLenient(text, value);
}

void RemoveChar(std::wstring& text, wchar_t c) { RemoveAny(text, std::wstring(1, c)); }

bool HasTabOrCr(const std::wstring& text) { return text.find_first_of(L"\t\r") != std::wstring::npos; }

void NormalizeLineBreaks(std::wstring& text) {
  std::wstring result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\t') {
      result += L' ';
    } else if (c == L'\r') {
      // A CR before LF is dropped because the LF is copied on the next pass; "a\r\r\nb" becomes
      // "a", two line feeds, "b".
      if (i + 1 < text.size() && text[i + 1] != L'\n') result += L'\n';
    } else {
      result += c;
    }
  }
  text.swap(result);
}

void SetModuleInstance(void* instance) { g_instance = static_cast<HINSTANCE>(instance); }

void* ModuleInstance() {
  if (g_instance) return g_instance;
  HMODULE self = nullptr;
  // The address of this function identifies the module holding the code, even inside a DLL; the
  // reference count stays unchanged, so nothing has to be freed.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ModuleInstance), &self);
  return self;
}

std::wstring LoadResourceText(unsigned id) {
  wchar_t buffer[2048];
  int n = LoadStringW(static_cast<HINSTANCE>(ModuleInstance()), id, buffer, 2048);
  return n > 0 ? std::wstring(buffer, n) : std::wstring();
}

bool FileUrlFromPath(const std::wstring& path, std::wstring& url) {
  wchar_t buffer[2084];
  DWORD size = 2084;
  if (FAILED(UrlCreateFromPathW(path.c_str(), buffer, &size, 0))) return false;
  url.assign(buffer);
  return true;
}

void DataFormats::NormalizeValueText(int type, CopyOnWriteText& text) const {
  static const std::wstring kDateChars = L".,/\\-";
  static const std::wstring kTimeChars = L":=.,/\\-";
  // The work is done on a local copy so that the comparison at the end can decide whether the
  // shared text must change.
  std::wstring t = text.Text();
  switch (type) {
    case 2:
      RemoveAny(t, kIntSeparators);
      break;
    case 3:
      RemoveAny(t, kDoubleSeparators);
      // Each test skips the sign that is already right: with a decimal comma, "1 234.5" becomes
      // "1234,5".
      if (decimalSeparator != L',') ReplaceAny(t, L",", decimalSeparator);
      if (decimalSeparator != L'.') ReplaceAny(t, L".", decimalSeparator);
      break;
    case 5:
      ReplaceAny(t, kDateChars, dateSeparator);
      break;
    case 6:
      ReplaceAny(t, kTimeChars, timeSeparator);
      break;
    case 7: {
      // The first blank after the leading blanks divides the date part from
      // the time part; without one the whole text is taken as a date.
      size_t start = t.find_first_not_of(L' ');
      size_t blank = start == std::wstring::npos ? std::wstring::npos : t.find(L' ', start);
      std::wstring datePart = t.substr(0, blank);
      // The time part keeps its leading blank, so joining the parts restores the gap: "5/6 10.30"
      // becomes "5.6 10:30" with the default separators.
      std::wstring timePart = blank == std::wstring::npos ? std::wstring() : t.substr(blank);
      ReplaceAny(datePart, kDateChars, dateSeparator);
      ReplaceAny(timePart, kTimeChars, timeSeparator);
      t = datePart + timePart;
      break;
    }
    default:
      return;
  }
  if (t != text.Text()) text.Writable() = t;
}

void WinDataFormatsProvider::Fill(DataFormats& formats) const {
  auto first = [](LCTYPE item, wchar_t fallback) {
    wchar_t buffer[4] = {};
    // Only the first character is kept, as the fields hold one each; a failed query or an empty
    // setting gives the fallback.
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, item, buffer, 4) > 0 && buffer[0] ? buffer[0] : fallback;
  };
  formats.decimalSeparator = first(LOCALE_SDECIMAL, L'.');
  formats.dateSeparator = first(LOCALE_SDATE, L'.');
  formats.timeSeparator = first(LOCALE_STIME, L':');
}

}  // namespace tblx

void CopyOnWriteText::NormalizeLineBreaks() {
  // Testing first avoids copying a text that has neither tab nor CR.
  if (tblx::HasTabOrCr(Text())) tblx::NormalizeLineBreaks(Writable());
}
