// Number texts. Formatting works on std::string and stores into the
// caller's ShortStr at the end, so the length limit is applied once.
#include "core/number_text.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/date_text.h"

namespace {

// The field in which a number is first formatted; longer texts switch to
// exponent form, which later steps leave as it is.
constexpr int kFormatField = 30;

// Only the blank itself is cut, not tabs; a text of nothing but blanks becomes empty.
std::string TrimBlanks(std::string s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

std::string TrimTrailingBlanks(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Compares with the ASCII digits directly, so neither the locale nor a char with a negative value
// matters.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Optional leading blanks, a sign and decimal digits: the integer form
// the program accepts. Returns the 0-based index of the first bad
// character, or -1 when the text is a number that fits 32 bits.
int ParseInt32(const std::string &s, std::int32_t &out)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    // For an empty text or a lone sign the "bad" index is the length, one past the last character:
    // "-" gives 1.
    if (i >= s.size())
        return static_cast<int>(i);
    long long value = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i]))
            return static_cast<int>(i);
        value = value * 10 + (s[i] - '0');
        // The bound is one above the largest positive number, so that the digits of -2147483648
        // pass while their sign is still set aside. Testing after each digit also keeps value far
        // from overflowing.
        if (value > 2147483648LL)
            return static_cast<int>(i);
    }
    if (negative)
        value = -value;
    // Only 2147483648 without a minus gets here, and its last digit is reported as the bad one.
    if (value > 2147483647LL)
        return static_cast<int>(s.size() - 1);
    out = static_cast<std::int32_t>(value);
    return -1;
}

// Digits with one optional decimal point and an optional exponent, put in
// the C library's form; false when the text is not such a number.
bool CanonicalFloatText(const std::string &s, char point, std::string &t)
{
    // Appends to t, which the caller must pass in empty.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        t += s[i++];
    // One flag serves both sides of the point, so "5." and ".5" are numbers but "." is not.
    bool digits = false;
    while (i < s.size() && IsDigit(s[i]))
        t += s[i++], digits = true;
    if (i < s.size() && s[i] == point) {
        t += '.';
        ++i;
        while (i < s.size() && IsDigit(s[i]))
            t += s[i++], digits = true;
    }
    if (!digits)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        t += 'e';
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            t += s[i++];
        // strtod would read "1e" or "1e+" as 1 and ignore the rest, so an exponent without digits
        // is refused here.
        bool expDigits = false;
        while (i < s.size() && IsDigit(s[i]))
            t += s[i++], expDigits = true;
        if (!expDigits)
            return false;
    }
    // Everything must have been used up: a second point as in "1.2.3", or a blank at the end,
    // makes the text no number.
    return i == s.size();
}

// The form is checked before strtod sees the text, which keeps out what strtod would accept by
// itself, such as "inf", "nan" and hexadecimal numbers.
bool ParseFloatWithPoint(const std::string &s, char point, double &out)
{
    std::string t;
    if (!CanonicalFloatText(s, point, t))
        return false;
    out = std::strtod(t.c_str(), nullptr);
    // A number too large for a double, such as "1e999", comes back infinite and is refused; out
    // has been overwritten by then.
    return std::isfinite(out);
}

// Walks from the point to the left, so an insertion never shifts the digits still to be visited.
// With "," as the group character "-1234567.5" becomes "-1234,567.5" and then "-1,234,567.5".
void InsertGroupChars(std::string &text, size_t maxLength)
{
    const char group = GetDigitGroupChar();
    size_t intEnd = text.find('.');
    if (intEnd == std::string::npos)
        intEnd = text.size();
    size_t intStart = (!text.empty() && text[0] == '-') ? 1 : 0;
    int digitsSeen = 0;
    for (size_t i = intEnd; i > intStart; --i) {
        ++digitsSeen;
        // The second condition keeps a separator from landing before the first digit: "123" stays
        // as it is.
        if (digitsSeen % 3 == 0 && i - 1 > intStart) {
            // At the length limit the remaining digits stay ungrouped, so separators alone don't
            // push a number out of its field: "1234567" in 8 characters gives "1234,567".
            if (text.size() >= maxLength)
                break;
            text.insert(text.begin() + (i - 1), group);
        }
    }
}

} // namespace

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3 at 0 decimals.
double RoundToDecimals(int decimals, double x)
{
    long double scale = std::pow(10.0L, decimals);
    long double scaled = x * scale;
    long double whole = std::trunc(scaled);
    long double fraction = std::fabs(scaled) - std::fabs(whole);
    // The fraction is first rounded to six places, so a half that binary storage puts just below
    // .5 still counts as one: 1.005 at 2 decimals scales to 100.49999..., whose fraction becomes
    // 500000 millionths, and the result is 1.01.
    if (std::llround(fraction * 1000000.0L) >= 500000)
        whole += scaled < 0 ? -1 : 1;
    return static_cast<double>(whole / scale);
}

// The order of steps matters: format with maxDecimals, drop zeros down to minDecimals, group, then
// fit to the width. With width 10, decimals 2 to 4 and "," grouping, 1234.5 goes through
// "1234.5000", "1234.50" and "1,234.50" and gets two blanks in front.
void FloatToTextEx(int width, int minDecimals, int maxDecimals, double x, int padMode, bool grouping, ShortStr &out)
{
    const bool freeWidth = width == kFreeWidth;
    if (minDecimals == 255)
        minDecimals = 0;
    if (maxDecimals == 255)
        maxDecimals = 6;
    if (maxDecimals < 0)
        maxDecimals = 0;
    if (maxDecimals > 30)
        maxDecimals = 30;
    // Remainders of calculations this small show as plain zero, even when more than ten decimals
    // are asked for.
    if (std::fabs(x) < 1e-10)
        x = 0;

    std::string text;
    bool failed = !std::isfinite(x);
    bool exponent = false;
    if (failed) {
        text = "*";
    }
    else {
        int field = freeWidth ? kFormatField : std::min(width, kFormatField);
        // The largest double has 309 digits before the point; with a sign, the point and 30
        // decimals it still fits.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%*.*f", field, maxDecimals, x);
        text = buf;
        // 1e25 with 6 decimals would take 33 characters and so becomes "1.000000E+25", which is
        // neither trimmed nor grouped.
        if (TrimBlanks(text).size() > static_cast<size_t>(kFormatField)) {
            std::snprintf(buf, sizeof buf, "%.*E", maxDecimals, x);
            text = buf;
            exponent = true;
        }
    }
    if (!failed && !exponent) {
        text = TrimBlanks(text);
        if (text.find('.') != std::string::npos) {
            size_t point = text.find('.');
            while (text.size() > point + 1 + static_cast<size_t>(minDecimals) && text.back() == '0')
                text.pop_back();
            // With minDecimals 0 all the decimals may have gone, as in "5.000000", and the bare
            // point goes too.
            if (text.back() == '.')
                text.pop_back();
        }
        // A small negative number rounded away shows as 0, not as "-0".
        if (text == "-0")
            text = "0";
        if (grouping)
            InsertGroupChars(text, freeWidth ? 255 : static_cast<size_t>(width));
    }
    if (!freeWidth) {
        size_t w = static_cast<size_t>(width < 0 ? 0 : width);
        // A number that doesn't fit is replaced by asterisks across the field, since cutting
        // digits off would show a different number.
        if (text.size() > w) {
            text.assign(w, '*');
        }
        else if (padMode == kPadZeros) {
            // The zeros go behind the minus: -5 in width 4 is "-005".
            size_t at = (!text.empty() && text[0] == '-') ? 1 : 0;
            text.insert(at, w - text.size(), '0');
        }
        else {
            text.insert(0, w - text.size(), ' ');
        }
    }
    out.Assign(text);
}

void FloatToTextGrouped(ShortStr &out, double x) { FloatToTextEx(kFreeWidth, 0, 6, x, 0, true, out); }

void FloatToTextPlain(ShortStr &out, double x) { FloatToTextEx(kFreeWidth, 0, 6, x, 0, false, out); }

// Tries 0, 1, 2... decimals and takes the first text that strtod turns back into x: 0.1 fails as
// "0" and succeeds as "0.1".
void FloatToTextExact(ShortStr &out, double x)
{
    char buf[400];
    if (std::isfinite(x)) {
        for (int decimals = 0; decimals <= 60; ++decimals) {
            std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
            if (std::strtod(buf, nullptr) == x && std::strlen(buf) <= std::size_t(ShortStr::MaxLength)) {
                out.Assign(buf);
                return;
            }
        }
    }
    // Reached by values that aren't finite, need more than 60 decimals or are too long in plain
    // form. 17 significant digits restore any finite double, but an exponent may appear here.
    std::snprintf(buf, sizeof buf, "%.17g", x);
    out.Assign(buf);
}

// Works on the digits of the integer, so no floating-point rounding comes in: -1234500 units at 3
// decimals pass through "1234.500" and "1234.5" to "-1,234.5" with "," grouping.
void ScaledToTextGrouped(ShortStr &out, std::int64_t units, int decimals)
{
    // Negated as unsigned, because the smallest 64-bit integer has no positive signed counterpart.
    const std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::string digits = std::to_string(magnitude);
    if (decimals > 0) {
        // Zeros in front guarantee a digit before the point: 5 at 3 decimals becomes "0005" and
        // then "0.005".
        if (digits.size() <= static_cast<size_t>(decimals))
            digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<size_t>(decimals), 1, '.');
        // Stops at the point at the latest, so zeros of the whole part are kept.
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
    }
    std::string text = (units < 0 ? "-" : "") + digits;
    InsertGroupChars(text, 255);
    out.Assign(text);
}

void IntToTextGrouped(std::int32_t n, ShortStr &out)
{
    // Widened before the sign change, since -2147483648 can't be negated in 32 bits.
    long long a = n < 0 ? -static_cast<long long>(n) : n;
    char buf[32];
    // Four groups cover every 32-bit number. 1234567 is printed as ",000,001,234,567", and the
    // loop below strips the front down to "1,234,567".
    std::snprintf(buf, sizeof buf, ",%03lld,%03lld,%03lld,%03lld", a / 1000000000 % 1000, a / 1000000 % 1000,
                  a / 1000 % 1000, a % 1000);
    std::string text = buf;
    size_t i = 0;
    // The last character is never stripped, so 0 shows as "0".
    while (i + 1 < text.size() && (text[i] == ',' || text[i] == '0'))
        ++i;
    text.erase(0, i);
    if (n < 0)
        text.insert(0, "-");
    out.Assign(text);
}

// 131077 is 2 * 65536 + 5 and shows as "2.005"; a minor part above 999 simply takes more digits.
void VersionToText(std::int32_t n, ShortStr &out)
{
    char buf[32];
    std::uint32_t u = static_cast<std::uint32_t>(n);
    std::snprintf(buf, sizeof buf, "%u.%03u", u >> 16, u & 0xFFFF);
    out.Assign(buf);
}

char GetDigitGroupChar()
{
    char buf[8] = {};
    // The returned length includes the closing null, so more than 1 means there is a separator.
    // Only its first character is used, and a blank stands in when there is none.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buf, sizeof buf) > 1)
        return buf[0];
    return ' ';
}

char GetDecimalPointChar() { return '.'; }

void StripGroupChars(ShortStr &text)
{
    std::string s = text.Str();
    std::erase(s, GetDigitGroupChar());
    text.Assign(s);
}

// Commas go whatever Windows says, because IntToTextGrouped writes them. A comma meant as a
// decimal separator is lost as well: "1,5" becomes "15".
void StripNumberSeparators(ShortStr &text)
{
    std::string s = text.Str();
    const char group = GetDigitGroupChar();
    std::erase_if(s, [group](char c) { return c == ',' || c == group; });
    text.Assign(s);
}

// Brings a shown number into the form TextToFloatSafe reads. A "-" without a digit after it
// becomes "0", which turns the dash shown for zero back into a number.
void PrepareNumberText(ShortStr &text)
{
    std::string s = text.Str();
    std::erase(s, GetDigitGroupChar());
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '-' && (i + 1 >= s.size() || !IsDigit(s[i + 1])))
            s[i] = '0';
    size_t point = s.find('.');
    if (point != std::string::npos)
        s[point] = GetWinDecimalSep();
    text.Assign(s);
}

// out is left alone on failure, which callers with a preset value can rely on.
bool TextToInt(const ShortStr &text, std::int32_t &out)
{
    std::int32_t value = 0;
    if (ParseInt32(TrimTrailingBlanks(text.Str()), value) >= 0)
        return false;
    out = value;
    return true;
}

bool TextToIntChecked(const ShortStr &text, std::int32_t &out) { return TextToInt(text, out); }

bool TextIsInteger(const ShortStr &text, std::int32_t &out)
{
    std::int32_t value = 0;
    int bad = ParseInt32(TrimTrailingBlanks(text.Str()), value);
    // "12x" fails at index 2, so out becomes 3; the result must be tested before out is taken for
    // a value.
    out = bad >= 0 ? bad + 1 : value;
    return bad < 0;
}

bool TextToWord(const ShortStr &text, std::uint16_t &out)
{
    std::int32_t value = 0;
    if (!TextToInt(text, value))
        return false;
    // Keeps the low 16 bits without a range check: "65537" gives 1 and "-1" gives 65535.
    out = static_cast<std::uint16_t>(value);
    return true;
}

bool ShortToFloat(const ShortStr &text, double &out)
{
    return ParseFloatWithPoint(TrimTrailingBlanks(text.Str()), '.', out);
}

bool ShortToFloat(const ShortStr &text, long double &out)
{
    std::string t;
    if (!CanonicalFloatText(TrimTrailingBlanks(text.Str()), '.', t))
        return false;
    // Reads straight into long double, since a detour through double would round the digits twice.
    out = std::strtold(t.c_str(), nullptr);
    return std::isfinite(out);
}

bool TextToFloatSafe(const ShortStr &text, double &out)
{
    return ParseFloatWithPoint(TrimBlanks(text.Str()), GetWinDecimalSep(), out);
}

// -1 stands for failure but is also the result for the text "-1"; callers that must tell them
// apart need TextToInt.
std::int32_t StrToIntOrNeg(const ShortStr &text)
{
    std::int32_t value = 0;
    return TextToInt(text, value) ? value : -1;
}

std::int32_t MinOfInt(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
std::int32_t MaxOfInt(std::int32_t a, std::int32_t b) { return a > b ? a : b; }
std::int32_t MinOfInt2(std::int32_t a, std::int32_t b) { return MinOfInt(a, b); }
std::int32_t MaxOfInt2(std::int32_t a, std::int32_t b) { return MaxOfInt(a, b); }
std::int32_t MinOfInt3(std::int32_t a, std::int32_t b) { return MinOfInt(a, b); }
std::int32_t MaxOfInt3(std::int32_t a, std::int32_t b) { return MaxOfInt(a, b); }
std::uint16_t MinOfWord(std::uint16_t a, std::uint16_t b) { return a < b ? a : b; }
std::uint16_t MaxOfWord(std::uint16_t a, std::uint16_t b) { return a > b ? a : b; }
std::uint16_t MinOfWord2(std::uint16_t a, std::uint16_t b) { return MinOfWord(a, b); }
std::int16_t MinOfShort(std::int16_t a, std::int16_t b) { return a < b ? a : b; }
// True only when every bit of the mask is set; an empty mask is therefore true.
bool HasAllFlags(std::uint16_t value, std::uint16_t mask) { return (value & mask) == mask; }
void ClearFlags(std::uint16_t &value, std::uint16_t mask) { value = static_cast<std::uint16_t>(value & ~mask); }
