// The outside editor control's colouring: the line's characters by the
// syntax words, strings, comments and numbers.
#include "editors/textpane_colouring.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "core/date_text.h"
#include "editors/syntax_words.h"

namespace {

// Gives each character of an editor line a colour code in one scan from left to right.
// TextPaneColourCallback narrows the UTF-16 line to ANSI, lets ColourTextPaneLine fill a code
// array of equal length and writes the codes back over the line. The scan is in normal text, a
// string or a block comment; a line can start only in the first or the last of these, as the
// caller tells it. No state is handed back, so the caller has to know where the next line starts.
constexpr size_t kColouredLength = 255;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLatin(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsLetter(char c) { return IsCharAlphaA(c) != FALSE; }
bool StartsWord(char c) { return IsLetter(c) || c == '_' || c == '?'; }
bool InWord(char c) { return StartsWord(c) || IsDigit(c); }
bool IsSymbol(char c) { return std::string_view("!#%&()*+,-./:;<=>[]^").find(c) != std::string_view::npos; }

// The character at from is taken unchecked as the word's first, so callers test StartsWord before
// the call.
size_t WordEnd(std::string_view line, size_t from) {
  size_t end = from + 1;
  while (end < line.size() && InWord(line[end])) ++end;
  return end;
}

// The whole text must be consumed: in "1.2.3" the conversion stops after "1.2", so the text is
// refused. A value out of range for a double is refused too.
bool ReadsAsNumber(std::string_view text) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The configured date picture is tried first, then the fixed dd.mm.yy, so dates in that form are
// read under other settings as well.
bool ReadsAsDate(std::string_view text) {
  int day = 0, month = 0, year = 0;
  ShortStr picture;
  GetDatePicture(picture);
  const ShortStr value{std::string(text)};
  return ParseDateByPicture(picture, value, day, month, year) ||
         ParseDateByPicture(ShortStr("dd.mm.yy"), value, day, month, year);
}

// Hours, minutes and optional seconds, each one or two digits.
bool ReadsAsTime(std::string_view text) {
  int parts[3] = {-1, -1, -1}, count = 0, digits = 0;
  for (char c : text) {
    if (c == ':') {
      if (digits == 0 || ++count > 2) return false;
      digits = 0;
    } else {
      if (++digits > 2) return false;
      parts[count] = (parts[count] < 0 ? 0 : parts[count] * 10) + (c - '0');
    }
  }
  return digits > 0 && count >= 1 && parts[0] < 24 && parts[1] < 60 && (count < 2 || parts[2] < 60);
}

}  // namespace

// The plain number is tried first, so "12.05" counts as a number. "12.05.24" is scanned as one
// piece but fails as a number, and then goes to the date reading with all 8 characters.
int NumberPrefixLength(std::string_view text) {
  if (text.empty() || !IsDigit(text[0])) return 0;
  // A number: digits, points, one exponent letter after a digit, one sign
  // right after it.
  size_t end = 0;
  bool exponent = false, sign = false;
  while (end < text.size()) {
    // Looking at text[end - 1] below is within bounds because the first character is a digit, so
    // end is at least 1 there. "1.5E-3" is taken whole with length 6, while "7+2" stops at the
    // plus, which follows no exponent, and gives 1.
    const char c = text[end];
    if (IsDigit(c) || c == '.') {
    } else if ((c == 'E' || c == 'e') && !exponent && IsDigit(text[end - 1])) {
      exponent = true;
    } else if ((c == '+' || c == '-') && exponent && !sign && (text[end - 1] == 'E' || text[end - 1] == 'e')) {
      sign = true;
    } else {
      break;
    }
    ++end;
  }
  if (ReadsAsNumber(text.substr(0, end))) return int(end);
  end = 0;
  while (end < text.size() && (IsDigit(text[end]) || text[end] == '.')) ++end;
  if (ReadsAsDate(text.substr(0, end))) return int(end);
  end = 0;
  while (end < text.size() && (IsDigit(text[end]) || text[end] == ':')) ++end;
  if (ReadsAsTime(text.substr(0, end))) return int(end);
  return 0;
}

// The codes array must have room for whole.size() entries, not just for the 255 that follow the
// rules. Each branch of the loop moves i forward by at least one; a new branch must do so too or
// the loop will not end.
void ColourTextPaneLine(std::string_view whole, bool inBlockComment, uint16_t* codes) {
  const std::string_view line = whole.substr(0, std::min(whole.size(), kColouredLength));
  enum { Normal, InString, InBlock } state = inBlockComment ? InBlock : Normal;
  auto fill = [&](size_t from, size_t to, uint16_t code) { std::fill(codes + from, codes + to, code); };
  size_t i = 0;
  bool lineComment = false;
  while (i < line.size()) {
    // The zero stands in at the end of the line, so a last '*' or '/' does not form a pair.
    const char c = line[i], next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (state == InBlock) {
      if (c == '*' && next == '/') {
        fill(i, i + 2, kPaneCodeComment);
        i += 2;
        state = Normal;
      } else {
        codes[i++] = kPaneCodeComment;
      }
    } else if (state == InString) {
      // Comment marks are not looked for inside a string, so "//" there keeps the string colour. A
      // doubled quote closes the string and reopens it at once, which leaves the colouring
      // unbroken.
      if (c == '"') {
        codes[i++] = kPaneCodeString;
        state = Normal;
      } else if (StartsWord(c)) {
        const size_t end = WordEnd(line, i);
        if (LookupSyntaxWord(line.substr(i, end - i)) == hcSqlKeyword) {
          fill(i, end, kPaneCodeSqlWord);
        } else {
          for (size_t k = i; k < end; ++k)
            codes[k] = IsLatin(line[k]) || IsDigit(line[k]) ? kPaneCodeStringWord : kPaneCodeString;
        }
        i = end;
      } else {
        codes[i++] = IsDigit(c) ? kPaneCodeStringWord : kPaneCodeString;
      }
    } else if (c == '"') {
      codes[i++] = kPaneCodeString;
      state = InString;
    } else if (c == '/' && next == '*') {
      fill(i, i + 2, kPaneCodeComment);
      i += 2;
      state = InBlock;
    } else if (c == '/' && next == '/' && !(i > 0 && line[i - 1] == '*')) {
      fill(i, line.size(), kPaneCodeComment);
      i = line.size();
      // The state stays Normal here, so this flag is what carries the comment colour past
      // character 255.
      lineComment = true;
    } else if (IsSymbol(c)) {
      // Symbols come after the comment tests because '/' and '*' are symbols themselves and would
      // otherwise hide a comment's start.
      codes[i++] = kPaneCodeSymbol;
    } else if (StartsWord(c)) {
      const size_t end = WordEnd(line, i);
      // The class belongs to the whole word, but an unknown word is coded by character: "ab_1"
      // gets 1, 1, 2, 2.
      const uint8_t wordClass = LookupSyntaxWord(line.substr(i, end - i));
      for (size_t k = i; k < end; ++k)
        codes[k] = wordClass == hcKeyword || wordClass == hcFunction ? kPaneCodeKeyword
                   : wordClass == hcMacro                            ? kPaneCodeDefinition
                   : IsLatin(line[k])                                ? kPaneCodePlain
                                                                     : kPaneCodeWord;
      i = end;
    } else if (IsDigit(c)) {
      const int length = NumberPrefixLength(line.substr(i));
      if (length > 0) {
        fill(i, i + size_t(length), kPaneCodeNumber);
        i += size_t(length);
      } else {
        // Only this one digit is given up, and the scan tries again from the next character.
        codes[i++] = kPaneCodePlain;
      }
    } else {
      codes[i++] = kPaneCodePlain;
    }
  }
  // Beyond the coloured length the line keeps the state it reached there.
  const uint16_t rest = lineComment || state == InBlock ? kPaneCodeComment
                        : state == InString             ? kPaneCodeString
                                                        : kPaneCodePlain;
  // A line of 300 characters has places 255 to 299 filled here; with 255 or fewer the range is
  // empty.
  fill(line.size(), whole.size(), rest);
}

std::unique_ptr<TColourContext> NewColourContext() { return std::make_unique<TColourContext>(); }

extern "C" void __stdcall TextPaneColourCallback(void* context, wchar_t* line, uint32_t state) {
  const auto* colour = static_cast<const TColourContext*>(context);
  // The marker shows that the pointer really leads to a TColourContext; otherwise the line is left
  // as it came.
  if (colour == nullptr || colour->Marker != TColourContext::kMarker || line == nullptr) return;
  const size_t length = wcslen(line);
  if (length == 0) return;
  // One ANSI character per UTF-16 character, so codes land on their places.
  std::string ansi(length, '?');
  for (size_t i = 0; i < length; ++i) {
    // Reset for each character, so one that cannot be converted into a single byte stays '?'.
    char c = '?';
    WideCharToMultiByte(CP_ACP, 0, line + i, 1, &c, 1, nullptr, nullptr);
    ansi[i] = c;
  }
  std::basic_string<uint16_t> codes(length, kPaneCodePlain);
  ColourTextPaneLine(ansi, (state & 1) != 0, codes.data());
  for (size_t i = 0; i < length; ++i) line[i] = wchar_t(codes[i]);
}
