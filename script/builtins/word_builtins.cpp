// Words of a text by a set of separator characters, and cutting and
// wrapping a text into lines of limited width.
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/text_lines_access.h"
#include "script/builtins/word_text.h"
#include "script/compiler/constants.h"
#include "accounting/typed_value.h"

namespace {



// Splits texts into words and lines for the script functions at the end. These read their
// arguments from a block at fixed byte offsets and pass the work on, to CountWords and GetWordN
// for words or to CutFirstLine and WrapTextLines for lines. Both line routines look for the place
// to break through LastBreak, so they agree on what a break is. The two line functions give the
// text as their answer and a second result through a variable named in the block, which is stored
// first: if that fails, no answer is given.
bool IsBreak(char c) { return c == '\n' || c == '\r' || c == ' '; }

// Position k (1-based) of the last break at or before limit, 0 when none.
int LastBreak(const ShortStr& text, int limit)
{
    // A limit past the end is clamped to the length; a limit of 0 or an empty text skips the loop.
    // In "ab cd" with limit 4 the scan tests position 4, then 3, and returns 3.
    for (int k = std::min(limit, text.Length()); k >= 1; --k)
        if (IsBreak(text.At(k)))
            return k;
    return 0;
}

bool StoreVariable(TTypedValue* variable, const ValueBuffer& value, ValueType type)
{
    // A null variable counts as success, so the main answer is still given when there is nowhere
    // to store the second result.
    return variable == nullptr || variable->SetValue(value, type);
}

}  // namespace

void CutFirstLine(const ShortStr& text, int n, ShortStr& first, ShortStr& rest)
{
    if (n >= text.Length()) {
        first = text;
        rest = ShortStr();
        return;
    }
    // The search goes one past n because a break right after n characters still lets all n fit: in
    // "abc def" with n = 3 the blank is position 4, giving "abc" and "def".
    const int k = n == 255 ? 0 : LastBreak(text, n + 1);
    if (k > 0) {
        first.Assign(text.View().substr(0, std::size_t(k - 1)));
        rest.Assign(text.View().substr(std::size_t(k)));
    } else {
        // With no break in reach the text is cut hard after n characters and no character is
        // dropped.
        first.Assign(text.View().substr(0, std::size_t(n)));
        rest.Assign(text.View().substr(std::size_t(n)));
    }
}

void WrapTextLines(const ShortStr& text, int n, ShortStr& result, int& lines)
{
    result = ShortStr();
    lines = 1;
    std::string_view remaining = text.View();
    while (!remaining.empty()) {
        // An n of 0 means no limit. It must be caught here, since a hard cut of 0 characters would
        // never shorten the remaining text.
        if (n == 0 || std::size_t(n) >= remaining.size()) {
            result.Append(remaining);
            break;
        }
        const ShortStr part(remaining);
        int k = 0;
        // The first CR within n ends the line early and wins over a later blank: "ab\rcd ef" with
        // n = 6 breaks at 3, not at the blank.
        for (int p = 1; p <= n && k == 0; ++p)
            if (part.At(p) == '\r')
                k = p;
        if (k == 0)
            k = LastBreak(part, n + 1);
        std::size_t next = 0;
        if (k > 0) {
            result.Append(remaining.substr(0, std::size_t(k - 1)));
            next = std::size_t(k);
        } else {
            result.Append(remaining.substr(0, std::size_t(n)));
            next = std::size_t(n);
        }
        // "aa bb cc" with n = 5 breaks at position 6 and gives two lines. A text ending on its
        // break still gets the CR: "ab " with n = 2 counts 2 lines.
        result.Append('\r');
        ++lines;
        remaining.remove_prefix(next);
    }
}

LV_FUNCTION(FnSplitWords)
{
    (void)run;
    const TBlock b(block, 516);
    void* lines = b.Pointer(512);
    if (!TextLinesValid(lines))
        return false;
    // Cleared before the separators are looked at, so a call without separators leaves an empty
    // list and not the old lines.
    TextLinesOps.Clear(lines);
    const ShortStr separators = b.Text(256);
    if (separators.Empty())
        return AnswerNumber(value, type, 0);
    const ShortStr text = b.Text(0);
    const CharSet set(separators.View());
    const int count = CountWords(text, set);
    for (int n = 1; n <= count; ++n) {
        int position = 0;
        ShortStr word;
        GetWordN(n, text, set, position, word);
        if (!TextLinesOps.AddLine(lines, word.View()))
            return false;
    }
    return AnswerNumber(value, type, count);
}

LV_FUNCTION(FnCountWords)
{
    (void)run;
    const TBlock b(block, 512);
    const ShortStr separators = b.Text(256);
    return AnswerNumber(value, type, separators.Empty() ? 0 : CountWords(b.Text(0), CharSet(separators.View())));
}

LV_FUNCTION(FnWordAt)
{
    const TBlock b(block, 522);
    std::uint8_t n = 0;
    if (!RealToByte(run, n, b.Number(512)))
        return false;
    const ShortStr separators = b.Text(256);
    ShortStr word;
    // Word 0 or an empty separator set is a normal call with an empty text as its answer, not a
    // failure.
    if (n != 0 && !separators.Empty()) {
        int position = 0;
        GetWordN(n, b.Text(0), CharSet(separators.View()), position, word);
    }
    return AnswerText(value, type, word);
}

LV_FUNCTION(FnCutLine)
{
    const TBlock b(block, 270);
    std::uint8_t n = 0;
    if (!RealToByte(run, n, b.Number(256)))
        return false;
    ShortStr first, rest;
    CutFirstLine(b.Text(0), n, first, rest);
    ValueBuffer restValue;
    restValue.Text = rest;
    if (!StoreVariable(static_cast<TTypedValue*>(b.Pointer(266)), restValue, TypeString))
        return false;
    return AnswerText(value, type, first);
}

LV_FUNCTION(FnWrapText)
{
    const TBlock b(block, 270);
    std::uint8_t n = 0;
    if (!RealToByte(run, n, b.Number(256)))
        return false;
    ShortStr result;
    int lines = 1;
    WrapTextLines(b.Text(0), n, result, lines);
    ValueBuffer count;
    count.SetNumber(lines);
    if (!StoreVariable(static_cast<TTypedValue*>(b.Pointer(266)), count, TypeNumber))
        return false;
    return AnswerText(value, type, result);
}
