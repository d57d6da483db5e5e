// The entry rules of filled blank cells on the text alone.
#include "blanks/viewer/cell_entry_rules.h"

#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/date_text.h"
#include "core/short_str.h"

namespace {

// Applies typed characters and deletes to the text of number, date and time cells, and converts
// those texts to values and back. Number typing edits a copy of the text and caret; the copy
// replaces the caller's entry once it passes IsNumberEntryText, which itself leans on
// ReadNumberText, so typing and reading share one rule. Dates go through the current picture, or a
// short one in narrow fields, and times have one fixed eight-character form. Nothing is kept
// between calls.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The result points into the caller's characters, so they must outlive it.
std::string_view TrimmedView(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    // A text of blanks alone has no first character to keep, and substr would throw on npos.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Commas do not count as a point; NumberTypedChar stores a typed comma as ".".
int PointOf(const std::string& text)
{
    const std::size_t at = text.find('.');
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// Removes one character and keeps the caret on the character it was on.
void EraseAt(TNumberEntry& entry, int index)
{
    entry.Text.erase(static_cast<std::size_t>(index), 1);
    if (index < entry.Caret)
        --entry.Caret;
}

}  // namespace

std::string TrimmedRight(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// A zero goes only when a digit follows it, so "05" becomes "5" while "0.5" keeps its zero. A
// leading sign stops the loop at once.
void CutLeadingZeros(TNumberEntry& entry)
{
    // 1-based as the rule reads: position i is Text[i - 1].
    std::string& s = entry.Text;
    int i = 1;
    while (s.size() >= 2 && i < static_cast<int>(s.size()) && s[static_cast<std::size_t>(i - 1)] == '0') {
        if (IsDigit(s[static_cast<std::size_t>(i)])) {
            EraseAt(entry, i - 1);
            i = 2;
        } else {
            ++i;
        }
    }
}

TEntryResult NumberTypedChar(TNumberEntry& entry, char ch, int decimals, bool overwrite, bool pointJumps)
{
    // A refusal leaves the caller's text and caret untouched, because the edits below go to this
    // copy.
    TNumberEntry next = entry;
    std::string& s = next.Text;
    int& c = next.Caret;
    // A caret outside the text would make the insert and erase calls throw.
    c = std::clamp(c, 0, static_cast<int>(s.size()));
    const int point = PointOf(s);
    auto replaceAtCaret = [&] {
        if (overwrite && c < static_cast<int>(s.size()))
            s.erase(static_cast<std::size_t>(c), 1);
    };
    // Plus is never stored here: it takes away a leading minus, and without one it is refused.
    if (ch == '+') {
        if (s.empty() || s[0] != '-')
            return TEntryResult::Refused;
        EraseAt(next, 0);
    } else if (ch == '-') {
        if (!s.empty() && s[0] == '-')
            return TEntryResult::Refused;
        // The sign goes to the front wherever the caret is, and the caret moves along: "12" with
        // caret 1 becomes "-12" with caret 2.
        s.insert(s.begin(), '-');
        ++c;
    } else if (ch == ',' || ch == '.') {
        // The jump is tested before the decimals, so it works in a cell without decimals too. It
        // is the one path that changes the entry directly.
        if (point >= 0 && pointJumps) {
            entry.Caret = point + 1;
            return TEntryResult::CaretMoved;
        }
        if (decimals == 0)
            return TEntryResult::Refused;
        replaceAtCaret();
        s.insert(static_cast<std::size_t>(c), 1, '.');
        // The new point wins over an older one. Going backwards keeps the unvisited indexes valid
        // while EraseAt moves c with the new point: "1.5" with caret 3 becomes "1.5.", then "15.",
        // and the caret ends at 3.
        for (int i = static_cast<int>(s.size()) - 1; i >= 0; --i)
            if (i != c && (s[static_cast<std::size_t>(i)] == '.' || s[static_cast<std::size_t>(i)] == ','))
                EraseAt(next, i);
        ++c;
    } else if (IsDigit(ch)) {
        const int filled = point >= 0 ? static_cast<int>(s.size()) - point - 1 : 0;
        // With the decimals full, a digit replaces the one at the caret even in insert mode. With
        // 2 decimals, "1.25" and caret 2, a 7 gives "1.75" with caret 3; at caret 4 it is refused.
        if (point >= 0 && decimals >= 0 && filled >= decimals && c > point) {
            if (c - point - 1 >= decimals)
                return TEntryResult::Refused;
            s[static_cast<std::size_t>(c)] = ch;
            ++c;
        } else {
            // A lone leading zero next to the caret gives way to the digit.
            const int start = !s.empty() && s[0] == '-' ? 1 : 0;
            const bool loneZero = start < static_cast<int>(s.size()) && s[static_cast<std::size_t>(start)] == '0' &&
                                  (start + 1 == static_cast<int>(s.size()) ||
                                   !IsDigit(s[static_cast<std::size_t>(start + 1)]));
            if (loneZero && (c == start || c == start + 1))
                EraseAt(next, start);
            replaceAtCaret();
            s.insert(static_cast<std::size_t>(c), 1, ch);
            ++c;
        }
    } else {
        return TEntryResult::Refused;
    }
    CutLeadingZeros(next);
    // Catches what the branches let through, such as a digit typed before the sign: "-1" with
    // caret 0 and a 5 would become "5-1".
    if (!IsNumberEntryText(next.Text))
        return TEntryResult::Refused;
    entry = std::move(next);
    return TEntryResult::Typed;
}

// Judges the entry before the character is applied and mirrors NumberTypedChar: plus only removes,
// a second point moves the caret or replaces the first, and a digit among full decimals
// overwrites.
bool NumberCharTakesRoom(const TNumberEntry& entry, char ch, int decimals)
{
    if (ch == '+')
        return false;
    const int point = PointOf(entry.Text);
    if (ch == ',' || ch == '.')
        return point < 0;
    if (IsDigit(ch) && point >= 0 && decimals >= 0 && entry.Caret > point &&
        static_cast<int>(entry.Text.size()) - point - 1 >= decimals && entry.Caret - point - 1 < decimals)
        return false;
    return true;
}

// Only the first point is looked at, so "1.2." stays as it is and ReadNumberText rejects it.
std::string NumberTextNormalize(std::string_view text)
{
    std::string s(TrimmedView(text));
    const std::size_t point = s.find('.');
    if (s.empty() || (point != std::string::npos && point + 1 == s.size()))
        s += '0';
    return s;
}

bool ReadNumberText(std::string_view text, long double& value)
{
    const std::string s = NumberTextNormalize(text);
    std::size_t i = 0, digits = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    bool point = false;
    // The strict scan comes before strtold, which would also take exponents, hexadecimal, "inf"
    // and "nan", or stop quietly at the first foreign character.
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i]))
            ++digits;
        else if (s[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    if (digits == 0)
        return false;
    // The value is written before the range check, so a number too large returns false with value
    // already changed; a malformed text leaves it alone.
    value = std::strtold(s.c_str(), nullptr);
    return std::isfinite(value);
}

bool IsNumberEntryText(std::string_view text)
{
    long double ignored = 0;
    return text == "-" || text == "+" || text == "." || ReadNumberText(text, ignored);
}

std::string NumberCellText(long double value, int decimals)
{
    char buffer[400];
    if (!std::isfinite(value))
        return "0";
    // Free decimals start from 6 places and lose their trailing zeros below: 12.5 goes from
    // "12.500000" to "12.5", and 3 from "3.000000" to "3". Requests above 20 places are cut to 20.
    const int shown = decimals < 0 ? 6 : std::min(decimals, 20);
    // The MinGW formatter is named directly because the Microsoft runtime's own printf family does
    // not read an 80-bit long double.
    __mingw_snprintf(buffer, sizeof buffer, "%.*Lf", shown, value);
    std::string text(buffer);
    if (decimals < 0 && text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    // A tiny negative value rounds to "-0", for example -0.0000001 with free decimals.
    if (text == "-0")
        text = "0";
    return text;
}

bool IsEntrySeparator(std::string_view picture, int index)
{
    if (index < 0 || index >= static_cast<int>(picture.size()))
        return false;
    switch (picture[static_cast<std::size_t>(index)]) {
    case 'd': case 'D': case 'm': case 'M': case 'y': case 'Y': return false;
    default: return true;
    }
}

void DateTimeDelete(std::string& text, int caret, std::string_view picture)
{
    if (caret < 0 || caret >= static_cast<int>(text.size()))
        return;
    text.erase(static_cast<std::size_t>(caret), 1);
    // Separators are counted in the picture, not in the text. With "dd.mm.yyyy", deleting at caret
    // 4 of "12.05.2024" gives "12.0 .2024"; at caret 6 two separators lie before it and the year
    // closes up to "12.05.024".
    int separators = 0;
    for (int i = 0; i < caret; ++i)
        separators += IsEntrySeparator(picture, i) ? 1 : 0;
    if (separators < 2)
        text.insert(static_cast<std::size_t>(caret), 1, ' ');
}

std::string FieldDatePicture(int width, bool forReading)
{
    ShortStr picture;
    GetDatePicture(picture);
    // The reading flag changes only the letter case of the short picture; the current picture
    // comes back the same for both uses.
    if (width < picture.Length())
        return forReading ? "DD.MM.YY" : "dd.mm.yy";
    return std::string(picture.View());
}

std::string DayNumberToFieldText(int width, DayNumber day)
{
    ShortStr out;
    FormatDateByPicture(ShortStr(FieldDatePicture(width, false)), day, out);
    return std::string(out.View());
}

DayNumber FieldTextToDayNumber(int width, std::string_view text)
{
    const std::string picture = FieldDatePicture(width, true);
    const std::string trimmed(TrimmedView(text));
    // The text must fill the picture exactly, so "1.5.24" is no date under an eight-character
    // picture.
    if (trimmed.size() != picture.size())
        return kNoDate;
    int day = 0, month = 0, year = 0;
    ParseDateByPicture(ShortStr(picture), ShortStr(trimmed), day, month, year);
    // A two-digit year reads in the century window 1950..2049.
    const std::size_t run = picture.find_first_of("yY");
    const std::size_t last = picture.find_last_of("yY");
    // With a two-letter year 49 becomes 2049 and 50 becomes 1950; a picture without a year letter
    // skips this.
    if (run != std::string::npos && last - run + 1 == 2)
        year += year < 50 ? 2000 : 1900;
    if (!IsValidDate(day, month, year))
        return kNoDate;
    return EncodeDayNumber(day, month, year);
}

bool ReadTimeText(std::string_view text, std::int32_t& seconds)
{
    const std::string_view t = TrimmedView(text);
    // Hours need two digits as well: "9:05:00" has seven characters and is refused. On every
    // refusal seconds keeps its old value.
    if (t.size() != 8 || t[2] != ':' || t[5] != ':')
        return false;
    int parts[3] = {};
    for (int p = 0; p < 3; ++p) {
        const char a = t[static_cast<std::size_t>(p * 3)], b = t[static_cast<std::size_t>(p * 3 + 1)];
        if (!IsDigit(a) || !IsDigit(b))
            return false;
        parts[p] = (a - '0') * 10 + (b - '0');
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return false;
    seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
    return true;
}

std::string TimeText(std::int32_t seconds)
{
    // A value outside the day is shown as midnight; 3725 gives "01:02:05".
    if (seconds < 0 || seconds >= 86400)
        seconds = 0;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buffer;
}
