/*
 * Keeps the text of a number field in shape while it is edited, and reads pasted text into a plain
 * number. NormalizeNumberText notes the caret as a distance from the decimal point, rebuilds the
 * text from its sign, digits and point, and then turns the distance back into a position, so the
 * caret stays beside the same digit when groups or zeros appear. ReadPastedNumber works on its own
 * and either accepts the whole text or refuses it. No state is kept between calls.
 */
#include "ui/number_entry.h"

#include <algorithm>

namespace {

bool IsPoint(char c) { return c == '.' || c == ','; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Characters that count for the caret's distance from the point.
bool Counts(char c, char groupChar) {
  // The minus sign counts; blanks, control characters, points and group characters do not.
  return !IsPoint(c) && static_cast<unsigned char>(c) >= '!' && c != groupChar;
}

int PointIndex(const ShortStr& text) {
  for (int i = 0; i < text.Length(); ++i)
    if (IsPoint(text[i])) return i;
  // Without a point the end of the text stands in for it, so whole numbers measure from their
  // right end.
  return text.Length();
}

// Signed distance of caret from the point, in counted characters.
int CaretDistance(const ShortStr& text, int caret, char groupChar) {
  int point = PointIndex(text);
  caret = std::clamp(caret, 0, text.Length());
  // Zero is just before the point and 1 just behind it. In "1 234.50", grouped by spaces, a caret
  // after the 2 has 3 and 4 ahead of it and gives -2.
  int distance = 0;
  if (caret <= point) {
    for (int i = caret; i < point; ++i)
      if (Counts(text[i], groupChar)) --distance;
  } else {
    distance = 1;  // behind the point
    for (int i = point + 1; i < caret; ++i)
      if (Counts(text[i], groupChar)) ++distance;
  }
  return distance;
}

int CaretAtDistance(const ShortStr& text, int distance, char groupChar) {
  int point = PointIndex(text);
  if (distance <= 0) {
    int i = point;
    while (distance < 0 && i > 0) {
      --i;
      if (Counts(text[i], groupChar)) ++distance;
    }
    // Before a group character rather than behind it.
    while (i > 0 && text[i - 1] == groupChar) --i;
    return i;
  }
  // Distance 1 is already the place behind the point, so one is taken off before digits are
  // counted.
  --distance;
  int i = std::min(point + 1, text.Length());
  while (distance > 0 && i < text.Length()) {
    if (Counts(text[i], groupChar)) --distance;
    ++i;
  }
  return std::min(i, text.Length());
}

}  // namespace

int TypedDecimals(uint8_t decimals) { return std::min<int>(decimals, kMostTypedDecimals); }

void NormalizeNumberText(ShortStr& text, int& caret, const NumberFormat& format) {
  const char group = format.GroupChar;
  const int d = TypedDecimals(format.Decimals);
  const bool fixed = format.Decimals != kFreeDecimals && format.Decimals != 0;
  // Must be taken before the text is rebuilt, since the old caret index means nothing in the new
  // text.
  int distance = CaretDistance(text, caret, group);

  ShortStr source;
  for (char c : text.View())
    if (c != group) source += c;
  ShortStr out;
  if (source.Empty()) {
    out = "0";
    if (fixed) {
      out += '.';
      for (int i = 0; i < d; ++i) out += '0';
    }
  } else {
    if (IsPoint(source[0])) source = ShortStr("0") + source.View();
    const int point = PointIndex(source);
    const bool hasPoint = point < source.Length();
    int end;  // positions to read, 0-based, exclusive
    if (format.Decimals == kFreeDecimals)
      end = source.Length();
    else if (d == 0)
      end = source.Length();
    else
      end = point + 1 + d;
    // With two fixed decimals "12.345" is read up to "12.34", and "12" is read three places past
    // its end. MaxLength can shorten a free fraction but not the whole part.
    end = std::min(end, std::max(format.MaxLength, point + 1 + (fixed ? d : 0)));
    bool negative = false;
    std::string integer, fraction;
    bool pointShown = false;
    for (int i = 0; i < end; ++i) {
      // Places past the end read as zeros, which is how "12" becomes "12.00".
      char c = i < source.Length() ? source[i] : '0';
      if (i == point) {
        pointShown = hasPoint || fixed;
        continue;
      }
      // A minus typed at any place read here makes the number negative, so "12-" becomes "-12".
      if (c == '-') {
        negative = true;
        continue;
      }
      if (!IsDigit(c)) continue;
      if (i < point) {
        // A lone zero gives way to the next digit: "05" becomes "5".
        if (integer == "0") integer.clear();
        integer += c;
      } else if (i - point <= d) {
        fraction += c;
      }
    }
    if (integer.empty()) integer = "0";
    if (format.Grouping) {
      std::string grouped;
      int count = int(integer.size());
      for (int i = 0; i < count; ++i) {
        // Groups are counted from the right: with seven digits the breaks fall before indexes 1
        // and 4, as in 1 234 567.
        if (i > 0 && (count - i) % 3 == 0) grouped += group;
        grouped += integer[size_t(i)];
      }
      integer = grouped;
    }
    // Without decimals a typed point stays (its digits go): the digits typed
    // after it are refused instead of joining the whole part.
    out = negative ? ShortStr("-") : ShortStr();
    out += integer;
    if (pointShown) {
      out += '.';
      out += fraction;
    }
  }
  // Cut before the caret is placed, so the caret lies within the final text.
  out.CutAt(kNumberTextLimit);
  text = out;
  caret = CaretAtDistance(text, distance, group);
}

// On refusal out is left untouched.
bool ReadPastedNumber(const ShortStr& pasted, char groupChar, ShortStr& out) {
  std::string s;
  for (char c : pasted.View())
    if (c != ' ' && c != groupChar && c != '\t' && c != '\r' && c != '\n' && c != char(0xA0)) s += c;
  size_t first = 0;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    first = 1;
  }
  int points = 0, commas = 0;
  size_t pointAt = std::string::npos;
  for (size_t i = first; i < s.size(); ++i) {
    char c = s[i];
    if (c == '.') {
      ++points;
      pointAt = i;
    } else if (c == ',') {
      ++commas;
    } else if (!IsDigit(c)) {
      return false;
    }
  }
  if (points > 1 || s.size() == first) return false;
  std::string body = s.substr(first);
  // A single comma without a point is read as the decimal point, so "1,234" gives 1.234, unless
  // the comma is the group character and was dropped above.
  if (commas == 1 && points == 0) {
    std::replace(body.begin(), body.end(), ',', '.');
  } else if (commas > 0) {
    // Commas are digit groups only when each stands before exactly three
    // digits of the integer part and no comma follows the point.
    size_t intEnd = points ? pointAt - first : body.size();
    if (body.find(',', intEnd) != std::string::npos) return false;
    std::string integer = body.substr(0, intEnd);
    size_t firstComma = integer.find(',');
    if (firstComma == 0 || firstComma > 3) return false;
    // Every group after a comma has exactly three digits.
    size_t digitsSince = 0;
    bool seenComma = false;
    for (char c : integer) {
      if (c == ',') {
        // The digits before the first comma are exempt, as their number was checked above:
        // "1,234,567.8" passes, "12,34,567" fails at its second comma.
        if (seenComma && digitsSince != 3) return false;
        seenComma = true;
        digitsSince = 0;
      } else {
        ++digitsSince;
      }
    }
    // The last group has no comma after it, so it is checked here.
    if (digitsSince != 3) return false;
    body.erase(std::remove(body.begin(), body.end(), ','), body.end());
  }
  // Catches a lone point or comma; "5." and ".5" pass.
  if (body == ".") return false;
  out = negative ? ShortStr("-") : ShortStr();
  out += body;
  return true;
}
