// Numbers in words (through the locale module, and in English by the
// program's own rule) and the normalised list of numbers and ranges.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/number_words.h"
#include "script/runtime/script_messages.h"

namespace {

// Entry 0 is empty, so a zero digit adds no word.
const char* const Units[20] = {"",        "one",     "two",       "three",    "four",
                               "five",    "six",     "seven",     "eight",    "nine",
                               "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                               "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const Tens[10] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
// The index is the number of the three-digit group, from 2 for thousands to 5 for trillions. Group
// 1 has no name of its own, so its place holds "hundred", which the other groups use too.
const char* const Scales[6] = {"", "hundred", "thousand", "million", "billion", "trillion"};

// Words of 0 to 99, each word followed by a blank; empty for 0.
std::string BelowHundred(int v)
{
    // 34 gives "thirty-four " and 40 gives "forty ". A value of 100 or more would read past Tens.
    if (v >= 20)
        return std::string(Tens[v / 10]) + (v % 10 != 0 ? std::string("-") + Units[v % 10] : std::string()) + " ";
    if (v >= 1)
        return std::string(Units[v]) + " ";
    return std::string();
}

// The buffer carries the number into the converter and its text out. A failed conversion gives a
// cleared value of type text, not a run-time error.
bool WordsThrough(bool (*convert)(ValueBuffer&), void* block, ValueBuffer& value, ValueType& type)
{
    value.Clear();
    value.SetNumber(TBlock(block, 10).Number(0));
    const bool ok = convert(value);
    type = TypeString;
    if (!ok)
        value.Clear();
    return true;
}

// The list check: the message, then the general one.
bool ListError(TScriptContext* run, std::uint16_t textId)
{
    // The general message follows a specific one but is not told twice. The constant false lets a
    // caller return the call itself.
    ReportRuntimeError(run, LoadResString(textId));
    if (textId != TextNumberListInvalid)
        ReportRuntimeError(run, LoadResString(TextNumberListInvalid));
    return false;
}

bool IsSeparator(char c) { return c == ',' || c == ';' || c == '-'; }

}  // namespace

std::string NumberInEnglish(long double number)
{
    // Written as a negated test so that NaN, which fails every comparison, is refused too. The
    // limit of 15 digits is what five groups of three can hold.
    if (!(std::fabs(number) <= 999999999999999.0L))
        return "Out of range!";
    std::int64_t n = std::int64_t(RoundToDecimals(0, double(number)));
    const bool negative = n < 0;
    if (negative)
        n = -n;
    // Zero has to be answered here, since a group of zeros makes no words and the loop would leave
    // the text empty.
    if (n == 0)
        return "Zero";
    std::string result;
    // The first flag tells that no lower group has given words yet, the second that the number's
    // one "and" is spent. Together they choose what joins a group to the text after it.
    bool lowerEmpty = true;
    bool andUsed = false;
    // Takes three digits at a time from the right and puts each group's words in front: 1234 is
    // handled as 234, then as 1.
    for (int group = 1; n != 0 && group <= 5; ++group) {
        const int digits = int(n % 1000);
        n /= 1000;
        const std::string hundreds = BelowHundred(digits / 100);
        const std::string rest = BelowHundred(digits % 100);
        std::string text;
        if (group == 1) {
            text = hundreds;
            if (!hundreds.empty())
                text += Scales[1];
            if (!hundreds.empty() && !rest.empty()) {
                text += " and ";
                andUsed = true;
            }
            text += rest;
        } else if (!hundreds.empty() || !rest.empty()) {
            text = hundreds;
            if (!hundreds.empty())
                text += std::string(Scales[1]) + " ";
            text += rest;
            text += Scales[group];
            // 1000 has nothing below and ends in a blank. 1034 gives "one thousand and thirty-four
            // ". In 1234 the "and" already stands after the hundred, so a comma joins the
            // thousand.
            if (lowerEmpty)
                text += " ";
            else if (!andUsed) {
                text += " and ";
                andUsed = true;
            } else
                text += ", ";
        }
        if (!text.empty())
            lowerEmpty = false;
        result = text + result;
    }
    // Only the first word has a capital: -5 gives "Minus five ", 5 gives "Five ".
    if (negative)
        result = "Minus " + result;
    else if (!result.empty())
        result[0] = char(result[0] - 'a' + 'A');
    // Most endings carry their blank already, but 200 stops right after "hundred" and needs one.
    if (result.empty() || result.back() != ' ')
        result += ' ';
    return result;
}

// Works in two passes: the first only checks the text, the second collects the numbers and can
// rely on their form. The output is emptied before the text is read, so the two must be different
// objects.
bool NormalizeNumberList(TScriptContext* run, const ShortStr& text, ShortStr& out)
{
    out = ShortStr();
    // The check, character by character.
    if (text.Empty())
        return ListError(run, TextNumberListEmpty);
    // Zero means nothing seen yet, which is how a separator at the very start is caught.
    char previous = 0;  // last character that was not a blank
    bool blankAfterDigit = false;
    for (int i = 0; i < text.Length(); ++i) {
        const char c = text[i];
        if (c == '.')
            return ListError(run, TextNumberListDot);
        const bool digit = c >= '0' && c <= '9';
        if (!digit && c != ' ' && !IsSeparator(c))
            return ListError(run, TextNumberListInvalid);
        // Refuses a leading separator and two in a row, blanks between them or not. This also
        // keeps out signs, as in "-5" or "3,-5".
        if (IsSeparator(c) && (previous == 0 || IsSeparator(previous)))
            return ListError(run, TextNumberListSeparator);
        // "1 2" is refused, while "1 , 2" passes because the comma resets the flag.
        if (digit && blankAfterDigit)
            return ListError(run, TextNumberListAdjacent);
        if (c == ' ')
            blankAfterDigit = blankAfterDigit || (previous >= '0' && previous <= '9');
        else {
            blankAfterDigit = false;
            previous = c;
        }
    }
    if (IsSeparator(previous))
        return ListError(run, TextNumberListSeparator);

    // The members 0 to 255.
    bool members[256] = {};
    // Numbers above 255 are dropped without an error: "5,300" gives "5$".
    auto add = [&](std::int64_t n) {
        if (n >= 0 && n <= 255)
            members[n] = true;
    };
    std::int64_t current = 0;
    std::int64_t rangeStart = -1;
    bool haveDigit = false;
    // Ends the number just read, closing an open range or adding the number alone. A "-" then
    // opens a range at that number, so "1-3-5" runs from 1 to 3 and on to 5. A falling range such
    // as "5-3" fails.
    auto complete = [&](char separator) {
        if (rangeStart >= 0) {
            if (current < rangeStart)
                return false;
            for (std::int64_t n = rangeStart; n <= current && n <= 255; ++n)
                add(n);
            rangeStart = -1;
        } else
            add(current);
        if (separator == '-')
            rangeStart = current;
        current = 0;
        haveDigit = false;
        return true;
    };
    for (int i = 0; i < text.Length(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // Digits stop counting once the value reaches 1000000, so it stays below 10000000
            // however long the number is.
            if (current < 1000000)
                current = current * 10 + (c - '0');
            haveDigit = true;
        } else if (IsSeparator(c) && !complete(c)) {
            return ListError(run, TextNumberListInvalid);
        }
    }
    // The last number has no separator after it and is completed here. A text of blanks only has
    // no digit, and its result is just "$".
    if (haveDigit && !complete(0))
        return ListError(run, TextNumberListInvalid);

    std::string result;
    for (int n = 0; n <= 255; ++n)
        if (members[n]) {
            if (!result.empty())
                result += ',';
            result += std::to_string(n);
        }
    result += '$';
    // At most 254 characters pass. The range 0-99 already needs 190 digits, 99 commas and the "$",
    // 290 in all, and is refused.
    if (result.size() >= 255) {
        ReportRuntimeError(run, LoadResString(TextNumberListTooLong));
        return false;
    }
    out = ShortStr(result);
    return true;
}

LV_FUNCTION(FnNumberInWords) { (void)run; return WordsThrough(NumberToWords, block, value, type); }
LV_FUNCTION(FnMoneyInWords) { (void)run; return WordsThrough(MoneyToWords, block, value, type); }
LV_FUNCTION(FnMoneyInWordsCents) { (void)run; return WordsThrough(MoneyWithCentsToWords, block, value, type); }

LV_FUNCTION(FnNumberInEnglish)
{
    (void)run;
    value.Clear();
    value.Text = ShortStr(NumberInEnglish(TBlock(block, 10).Number(0)));
    type = TypeString;
    return true;
}

LV_FUNCTION(FnNumberList)
{
    ShortStr list;
    // The errors are already reported at this point, and the value and its type are left as they
    // were.
    if (!NormalizeNumberList(run, TBlock(block, 256).Text(0), list))
        return false;
    value.Clear();
    value.Text = list;
    type = TypeString;
    return true;
}
