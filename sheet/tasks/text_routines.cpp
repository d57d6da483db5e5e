// Column letters, date and time patterns, option lists, splitting, trimming,
// strict integers and lower-casing.
#include "sheet/tasks/text_routines.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <iterator>

namespace {

// Converts short wide texts to numbers, dates, column indexes and lists, and lower-cases them. The
// date and time readers share ReadPattern, which matches fields by pattern letter and reports how
// far it read; they compare that with the text length to refuse trailing characters. ReadPattern
// builds on SplitText, TrimBlanks and ParseIntStrict. The readers write their result only on
// success. The pairs declared here feed ToLowerChar for characters from 128 up.
struct CasePair {
  wchar_t upper, lower;
};

// Must stay sorted by upper, because ToLowerChar runs a binary search over it.
const CasePair kLowerCasePairs[] = {
#include "sheet/tasks/lower_case_table.inc"
};

bool IsDecimalDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The common core of the date and time readers (see ParseDateText): reads
// the fields named by letters from text at start against pattern; fills
// values in the order of letters and the consumed length.
bool ReadPattern(const std::wstring& text, const std::wstring& pattern, wchar_t separator,
                 size_t start, const wchar_t* letters, int* values, size_t& consumed) {
  // The window is as long as the pattern, so it may reach into text behind a short date: "1.2.2024
  // 10:20:30:05" gives "1.2.2024 1", whose last part "2024 1" is cut to "2024" below.
  std::wstring window = start < text.size() ? text.substr(start, pattern.size()) : std::wstring();
  std::vector<std::wstring> patternParts, textParts;
  SplitText(pattern, separator, true, patternParts);
  SplitText(window, separator, true, textParts);
  // Missing parts become empty and later fail the integer parse; surplus parts are dropped and so
  // are not counted as consumed.
  textParts.resize(patternParts.size());

  // The last part ends after its leading blanks and the digits behind them.
  std::wstring& last = textParts.back();
  size_t end = 0;
  while (end < last.size() && last[end] == L' ') ++end;
  while (end < last.size() && IsDecimalDigit(last[end])) ++end;
  last.resize(end);

  // Holds at most eight fields; the longest letter list in use, "hmsi", has four.
  int parsed[8] = {};
  for (size_t f = 0; letters[f]; ++f) {
    size_t slot = patternParts.size();
    for (size_t p = 0; p < patternParts.size(); ++p) {
      if (!patternParts[p].empty() && ToLowerChar(patternParts[p][0]) == letters[f]) {
        slot = p;
        break;
      }
    }
    if (slot == patternParts.size()) return false;
    // Measured before trimming, so blanks count towards the width: "001" is too long for "dd".
    if (textParts[slot].size() > patternParts[slot].size()) return false;
    std::wstring part = textParts[slot];
    TrimBlanks(part);
    int value = 0;
    if (!ParseIntStrict(part, value)) return false;
    if (letters[f] == L'y') {
      // Counting digits tells a short year from a full one: "24" becomes 2024, while "0024" stays
      // 24. The split lies at 50, so "49" gives 2049 and "50" gives 1950.
      size_t digits = std::count_if(part.begin(), part.end(), IsDecimalDigit);
      if (digits <= 2 && value >= 0 && value <= 98) value += value < 50 ? 2000 : 1900;
    }
    parsed[f] = value;
  }
  // Adds the separators to the untrimmed part lengths. For "1.2.2024" at start 0 that is 2 + 1 + 1
  // + 4 = 8.
  consumed = start + patternParts.size() - 1;
  for (const std::wstring& part : textParts) consumed += part.size();
  for (size_t f = 0; letters[f]; ++f) values[f] = parsed[f];
  return true;
}

const wchar_t kDatePattern[] = L"dd.mm.yyyy";
const wchar_t kTimePattern[] = L"hh:mm:ss:ii";

}  // namespace

bool ColumnNumberToLetters(int column, std::wstring& letters) {
  if (column < 0) return false;
  std::wstring result;
  // Widened first, because adding 1 to the largest int would overflow.
  long long k = static_cast<long long>(column) + 1;
  while (k > 0) {
    // Letters have no zero digit, hence the k - 1. Column 27 starts with k = 28: r = 1 gives 'B'
    // and k becomes 1, then r = 0 gives 'A' and k becomes 0, for "AB".
    long long r = (k - 1) % 26;
    result.insert(result.begin(), static_cast<wchar_t>(L'A' + r));
    k = (k - r) / 26;
  }
  letters = result;
  return true;
}

int ColumnLettersToNumber(const std::wstring& letters) {
  if (letters.empty()) return -1;
  int sum = 0, weight = 1;
  for (auto it = letters.rbegin(); it != letters.rend(); ++it) {
    if (*it < L'A' || *it > L'Z') return -1;
    // A counts as 1, so "AB" sums to 2 + 26 = 28, and the final minus 1 gives column 27.
    sum += weight * (*it - L'A' + 1);
    weight *= 26;
  }
  return sum - 1;
}

bool ParseDateText(const std::wstring& text, SsDate& date) {
  int v[3];
  size_t consumed = 0;
  if (!ReadPattern(text, kDatePattern, L'.', 0, L"dmy", v, consumed)) return false;
  if (consumed != text.size()) return false;
  date = SsDate{v[2], v[1], v[0]};
  return true;
}

bool ParseTimeText(const std::wstring& text, SsTime& time) {
  int v[4];
  size_t consumed = 0;
  if (!ReadPattern(text, kTimePattern, L':', 0, L"hmsi", v, consumed)) return false;
  if (consumed != text.size()) return false;
  time = SsTime{v[0], v[1], v[2], v[3]};
  return true;
}

bool ParseTimestampText(const std::wstring& text, SsTimestamp& stamp) {
  int d[3], t[4];
  size_t consumed = 0;
  if (!ReadPattern(text, kDatePattern, L'.', 0, L"dmy", d, consumed)) return false;
  // The length test comes first so that a text holding only a date fails before the index is used.
  if (consumed >= text.size() || text[consumed] != L' ') return false;
  size_t timeEnd = 0;
  if (!ReadPattern(text, kTimePattern, L':', consumed + 1, L"hmsi", t, timeEnd)) return false;
  if (timeEnd != text.size()) return false;
  stamp = SsTimestamp{d[2], d[1], d[0], t[0], t[1], t[2], t[3]};
  return true;
}

// Only the entries are lower-cased, so word must be passed in lower case to match.
bool IsInOptionList(const std::wstring& list, const std::wstring& word) {
  std::vector<std::wstring> entries;
  SplitText(list, L';', false, entries);
  for (std::wstring& entry : entries) {
    TrimBlanks(entry);
    ToLowerText(entry);
    if (entry == word) return true;
  }
  return false;
}

// Appends to parts without clearing it. With keepEmpty, "a;;b" gives three parts and an empty text
// gives one; without it, "a;;b" gives two.
void SplitText(const std::wstring& text, wchar_t separator, bool keepEmpty,
               std::vector<std::wstring>& parts) {
  size_t pos = 0;
  for (;;) {
    size_t next = text.find(separator, pos);
    std::wstring part = text.substr(pos, next == std::wstring::npos ? std::wstring::npos : next - pos);
    if (!part.empty() || keepEmpty) parts.push_back(part);
    if (next == std::wstring::npos) break;
    pos = next + 1;
  }
}

void TrimBlanks(std::wstring& text) {
  auto isBlank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  size_t first = 0;
  while (first < text.size() && isBlank(text[first])) ++first;
  size_t last = text.size();
  while (last > first && isBlank(text[last - 1])) --last;
  text = text.substr(first, last - first);
}

bool ParseIntStrict(const std::wstring& text, int& value) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  // wcstol sets errno on overflow but does not clear it, so an older ERANGE would look like a
  // failure here.
  errno = 0;
  long parsed = std::wcstol(text.c_str(), &end, 10);
  if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
  // The parse must reach the end of the text: "12 " fails, which is why ReadPattern trims its
  // parts first.
  if (end == text.c_str() || end != text.c_str() + text.size()) return false;
  value = static_cast<int>(parsed);
  return true;
}

wchar_t ToLowerChar(wchar_t c) {
  if (c < 128) return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
  auto it = std::lower_bound(std::begin(kLowerCasePairs), std::end(kLowerCasePairs), c,
                             [](const CasePair& p, wchar_t v) { return p.upper < v; });
  // The search returns the first entry not below c, which may belong to another character, so it
  // has to be compared. Characters without an entry come back unchanged.
  return (it != std::end(kLowerCasePairs) && it->upper == c) ? it->lower : c;
}

void ToLowerText(std::wstring& text) {
  for (wchar_t& c : text) c = ToLowerChar(c);
}
