// The text-operation library over ShortStr (code page 1251).
#include "core/text_ops.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/root_object.h"

namespace {

// Turns ShortStr values into new ShortStr values, byte by byte in code page 1251, and keeps no
// state between calls. The two character maps run through MapChars give upper and lower case, and
// the upper-cased copies then serve the case-blind comparison, replacement and mask matching.
// Searching goes through FindFrom and cutting through Slice, which both speak 1-based positions,
// while the loops index characters from 0, so conversions by one appear wherever the two meet.
// Functions with output parameters, such as the splitting and wrapping ones, work on a copy of the
// source, because an output may be the source itself.
constexpr char Blank = ' ';
constexpr char Cr = '\r';
constexpr char Lf = '\n';
// The yo pair lies outside the contiguous letter ranges and is 0x10 apart, not 0x20, so the
// general case offset does not fit it.
constexpr unsigned char SmallYo = 0xB8;
constexpr unsigned char CapitalYo = 0xA8;

// Plain char may be signed, in which case Cyrillic bytes would be negative and a test such as c >=
// 0xE0 would fail. Range tests and ordering therefore go through this cast.
unsigned char U(char c) { return static_cast<unsigned char>(c); }

// The text with every character passed through map.
template <class Map>
ShortStr MapChars(const ShortStr& text, Map map) noexcept
{
    // One byte maps to one byte, so the length stays the same and a position in the result is
    // valid in the original. ReplaceLoop relies on this.
    ShortStr out = text;
    for (int i = 0; i < out.Length(); ++i)
        out[i] = map(out[i]);
    return out;
}

// 1-based position of sub in text at or after start; 0 when absent.
int FindFrom(std::string_view sub, std::string_view text, int start)
{
    // An empty sub would otherwise be found at once, and a start below 1 would wrap round when
    // converted to size_t. A start one past the end is a normal case after a replacement at the
    // end of the text and simply gives 0.
    if (sub.empty() || text.empty() || start < 1 || start > static_cast<int>(text.size()))
        return 0;
    const size_t at = text.find(sub, static_cast<size_t>(start - 1));
    // find counts from the beginning of text whatever the start, so adding 1 gives a position in
    // the whole text, not one relative to start.
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// Slice("abcdef", 3, 2) gives "cd". A count reaching past the end is shortened by substr, so
// callers leave it out to mean "the rest".
ShortStr Slice(const ShortStr& text, int from, int count = ShortStr::MaxLength)
{
    // from is 1-based; out-of-range parts give the empty text.
    if (from < 1)
        from = 1;
    // substr throws when its offset lies beyond the end, and the callers are noexcept, so such a
    // start must be caught here.
    if (from > text.Length() || count <= 0)
        return ShortStr();
    return ShortStr(text.View().substr(static_cast<size_t>(from - 1), static_cast<size_t>(count)));
}

}  // namespace

// ---- case and comparison ---------------------------------------------------

char UpCaseCharBasic(char ch) noexcept
{
    const unsigned char c = U(ch);
    // No upper bound is needed for the Cyrillic part: an unsigned char ends at 0xFF, which maps to
    // 0xDF.
    if ((c >= 'a' && c <= 'z') || c >= 0xE0)
        return static_cast<char>(c - 0x20);
    return ch;
}

char UpCaseChar(char ch) noexcept
{
    if (U(ch) == SmallYo)
        return static_cast<char>(CapitalYo);
    return UpCaseCharBasic(ch);
}

char LoCaseChar(char ch) noexcept
{
    const unsigned char c = U(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF))
        return static_cast<char>(c + 0x20);
    // Tested apart from the ranges above, since 0xA8 + 0x20 would be 0xC8, a different letter.
    if (c == CapitalYo)
        return static_cast<char>(SmallYo);
    return ch;
}

ShortStr UpperShort(const ShortStr& text) noexcept
{
    return MapChars(text, UpCaseChar);
}

ShortStr LowerShort(const ShortStr& text) noexcept
{
    return MapChars(text, LoCaseChar);
}

ShortStr UpCaseShortBasic(const ShortStr& text) noexcept
{
    return MapChars(text, UpCaseCharBasic);
}

int CompareShort(const ShortStr& a, const ShortStr& b) noexcept
{
    const int common = std::min(a.Length(), b.Length());
    for (int i = 0; i < common; ++i) {
        // Unsigned comparison puts Cyrillic letters after the Latin ones. Capital yo (0xA8) sorts
        // before the other Cyrillic capitals, which begin at 0xC0.
        if (U(a[i]) != U(b[i]))
            return U(a[i]) > U(b[i]) ? 1 : -1;
    }
    // Reached when one text is a prefix of the other: "ab" against "abc" compares 2 with 3 and
    // gives -1.
    return CompareInt(a.Length(), b.Length());
}

int CompareShortNoCase(const ShortStr& a, const ShortStr& b) noexcept
{
    return CompareShort(UpperShort(a), UpperShort(b));
}

void SlashesToBackslashes(ShortStr& text) noexcept { ReplaceChar('/', '\\', text); }

int ComparePaths(const ShortStr& a, const ShortStr& b) noexcept
{
    ShortStr x = UpperShort(a);
    ShortStr y = UpperShort(b);
    // Both separators must become the same byte before comparing, so "a/b" and "A\B" give 0. The
    // separator then sorts as 0x5C, behind the Latin capitals.
    SlashesToBackslashes(x);
    SlashesToBackslashes(y);
    return CompareShort(x, y);
}

// Compares instead of subtracting, since a - b can overflow for values far apart.
int CompareInt(std::int32_t a, std::int32_t b) noexcept { return a > b ? 1 : (a < b ? -1 : 0); }
int CompareInt2(std::int32_t a, std::int32_t b) noexcept { return CompareInt(a, b); }
int CompareWord(std::uint16_t a, std::uint16_t b) noexcept { return a > b ? 1 : (a < b ? -1 : 0); }

// ---- building and trimming -------------------------------------------------

ShortStr CharString(char ch, int count) noexcept
{
    ShortStr out;
    // A negative count would become a huge size_t in memset, and one above 255 would run past the
    // buffer. Callers may therefore pass any computed width.
    count = std::clamp(count, 0, ShortStr::MaxLength);
    std::memset(out.Text(), static_cast<unsigned char>(ch), static_cast<size_t>(count));
    // memset fills only the characters, so the length has to be set separately.
    out.SetLength(count);
    return out;
}

ShortStr PadRight(const ShortStr& text, char ch, int width) noexcept
{
    // Also takes care of zero and negative widths, for which the text comes back unchanged.
    if (text.Length() >= width)
        return text;
    ShortStr out = text;
    out.Append(CharString(ch, width - text.Length()).View());
    return out;
}

ShortStr PadRightBlank(const ShortStr& text, int width) noexcept { return PadRight(text, Blank, width); }

ShortStr PadLeft(const ShortStr& text, char ch, int width) noexcept
{
    if (text.Length() >= width)
        return text;
    ShortStr out = CharString(ch, width - text.Length());
    out.Append(text.View());
    return out;
}

ShortStr PadLeftBlank(const ShortStr& text, int width) noexcept { return PadLeft(text, Blank, width); }

ShortStr CenterShort(const ShortStr& text, char ch, int width) noexcept
{
    if (text.Length() >= width)
        return text;
    ShortStr out = CharString(ch, width);
    // Uses the length of the field, not width, because CharString stops at 255. An odd blank goes
    // to the right: 3 characters in a field of 8 get offset 5 / 2 = 2, leaving 3 behind.
    const int offset = (out.Length() - text.Length()) / 2;
    std::memcpy(out.Text() + offset, text.Text(), static_cast<size_t>(text.Length()));
    return out;
}

ShortStr CenterBlank(const ShortStr& text, int width) noexcept
{
    ShortStr cut = text;
    cut.CutAt(width);
    return CenterShort(cut, Blank, width);
}

ShortStr TrimLeftShort(const ShortStr& text) noexcept
{
    int i = 0;
    while (i < text.Length() && text[i] == Blank)
        ++i;
    // For a text of blanks i equals the length, which substr still accepts, giving the empty text.
    return ShortStr(text.View().substr(static_cast<size_t>(i)));
}

ShortStr TrimRightShort(const ShortStr& text) noexcept
{
    int n = text.Length();
    while (n > 0 && text[n - 1] == Blank)
        --n;
    return ShortStr(text.View().substr(0, static_cast<size_t>(n)));
}

ShortStr TrimShort(const ShortStr& text) noexcept { return TrimLeftShort(TrimRightShort(text)); }

void ReplaceChar(char from, char to, ShortStr& text) noexcept
{
    for (int i = 0; i < text.Length(); ++i)
        if (text[i] == from)
            text[i] = to;
}

int CountChar(const ShortStr& text, char ch) noexcept
{
    return static_cast<int>(std::count(text.View().begin(), text.View().end(), ch));
}

int CountNonTilde(const ShortStr& text) noexcept { return text.Length() - CountChar(text, '~'); }

ShortStr StripMenuMarks(const ShortStr& text) noexcept
{
    ShortStr out;
    for (char c : text.View())
        if (c != '&' && c != '~')
            out.Append(c);
    return out;
}

ShortStr TildeToAmpersand(const ShortStr& text) noexcept
{
    ShortStr out;
    // Only the first tilde becomes the hot-key mark: "~A~b" gives "&Ab". An ampersand already in
    // the text passes through unchanged.
    bool first = true;
    for (char c : text.View()) {
        if (c != '~')
            out.Append(c);
        else if (first) {
            out.Append('&');
            first = false;
        }
    }
    return out;
}

ShortStr CrToBlank(const ShortStr& text) noexcept
{
    ShortStr out = text;
    ReplaceChar(Cr, Blank, out);
    return out;
}

ShortStr LfToCrLf(const ShortStr& text) noexcept
{
    ShortStr out;
    const int n = text.Length();
    for (int i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == Lf && i > 0 && text[i - 1] != Cr)
            out.Append(Cr);
        out.Append(c);
        // A lone CR is completed here, so "a", CR, "b" gains an LF after the CR. The neighbour is
        // read from the source, not from out, so an existing CR LF pair is not given a second LF.
        if (c == Cr && (i + 1 >= n || text[i + 1] != Lf))
            out.Append(Lf);
    }
    return out;
}

ShortStr CrLfToLf(const ShortStr& text) noexcept
{
    ShortStr out;
    const int n = text.Length();
    for (int i = 0; i < n; ++i) {
        out.Append(text[i]);
        // Of a CR LF pair the CR is kept and the LF stepped over: "a", CR, LF, "b" becomes "a",
        // CR, "b". A lone CR or a lone LF stays as it is.
        if (text[i] == Cr && i + 1 < n && text[i + 1] == Lf)
            ++i;
    }
    return out;
}

void AppendShortMax(ShortStr& dest, int max, const ShortStr& text) noexcept { dest.Append(text.View(), max); }

ShortStr CutAtDot(const ShortStr& text) noexcept
{
    const size_t dot = text.View().find('.');
    // Without a dot, dot is npos and substr takes the whole text. A text starting with a dot gives
    // the empty text.
    return ShortStr(text.View().substr(0, dot));
}

ShortStr DoubleQuotes(const ShortStr& text) noexcept
{
    ShortStr out("=\"");
    // The value a"b comes out as ="a""b".
    for (char c : text.View()) {
        out.Append(c);
        if (c == '"')
            out.Append('"');
    }
    out.Append('"');
    return out;
}

int PosFrom(const ShortStr& sub, const ShortStr& text, int start) noexcept
{
    // FindFrom answers 0 for a start below 1, so such a start is raised to mean the beginning.
    return FindFrom(sub.View(), text.View(), std::max(start, 1));
}

namespace {

// The search-delete-insert loop shared by the replacement operations. The
// search starts over from the beginning after every replacement, except
// when the replacement holds the sought text itself: then it goes on behind
// the inserted text, so that the loop always ends.
bool ReplaceLoop(ShortStr& text, const ShortStr& find, const ShortStr& repl, bool ignoreCase)
{
    if (find.Empty())
        return false;
    // Folding find and the haystack alike lets the search itself stay an exact one.
    const ShortStr sought = ignoreCase ? UpperShort(find) : find;
    // Replacing "a" by "aa" from the start each time would find its own output again and again, so
    // this case must move forward.
    const bool selfFeeding = FindFrom(sought.View(), (ignoreCase ? UpperShort(repl) : repl).View(), 1) != 0;
    bool replaced = false;
    int start = 1;
    // Cutting at 255 can in principle feed a cycle; no real text needs more
    // steps than this.
    for (int guard = 0; guard < 65536; ++guard) {
        // Built anew in each pass because text has changed. Upper-casing keeps positions, so at is
        // valid in text, whose own case is preserved.
        const ShortStr haystack = ignoreCase ? UpperShort(text) : text;
        const int at = FindFrom(sought.View(), haystack.View(), start);
        if (at == 0)
            break;
        ShortStr next = Slice(text, 1, at - 1);
        next.Append(repl.View());
        // Must be taken before the tail is appended, while next ends with the replacement. For
        // "xay" with "a" to "ba", next is "xba" and resume is 4, the position of "y".
        const int resume = next.Length() + 1;
        next.Append(Slice(text, at + find.Length()).View());
        text = next;
        replaced = true;
        // Otherwise start stays 1, so matches formed across a join are found too: removing "ab"
        // from "aabb" leaves "ab", which the next pass removes as well.
        if (selfFeeding)
            start = resume;
    }
    return replaced;
}

}  // namespace

bool ReplaceInShort(ShortStr& text, int max, const ShortStr& find, const ShortStr& repl, bool ignoreCase) noexcept
{
    // With ignoreCase, strings that differ only in case count as equal, so this call does not
    // change the case of a word.
    if (find == repl || (ignoreCase && UpperShort(find) == UpperShort(repl)))
        return false;
    // The loop works with the full 255 characters and max is applied only at the end, so an
    // intermediate text may be longer than max. The cut happens even when nothing was replaced.
    ShortStr work = text;
    const bool replaced = ReplaceLoop(work, find, repl, ignoreCase);
    text.Assign(work.View(), max);
    return replaced;
}

void ReplaceAllShort(ShortStr& text, const ShortStr& find, const ShortStr& repl, bool exact) noexcept
{
    if (exact) {
        ReplaceLoop(text, find, repl, false);
        return;
    }
    text = UpperShort(text);
    // repl goes in with its own case, since only text and find are folded: "bab" with "a" to "xa"
    // gives "BxaB". The lower-case "a" inserted does not match the sought "A" again.
    ReplaceLoop(text, UpperShort(find), repl, false);
}

namespace {

// args must hold at least argCount pointers. An example: "%-5.2s|" with "abc" reads width 5 and
// precision 2, cuts the value to "ab" and fills 3 blanks on the right, giving "ab   |".
ShortStr FormatShortN(const ShortStr& pattern, const ShortStr* const* args, int argCount)
{
    ShortStr out;
    const std::string_view p = pattern.View();
    int next = 0;
    size_t i = 0;
    while (i < p.size()) {
        if (p[i] != '%') {
            out.Append(p[i++]);
            continue;
        }
        if (i + 1 < p.size() && p[i + 1] == '%') {
            out.Append('%');
            i += 2;
            continue;
        }
        // %[-][width][.precision]s
        size_t j = i + 1;
        bool left = false;
        if (j < p.size() && p[j] == '-') {
            left = true;
            ++j;
        }
        // The cap at 255 is applied after each digit, so a long run of digits cannot overflow the
        // int.
        int width = 0;
        while (j < p.size() && p[j] >= '0' && p[j] <= '9')
            width = std::min(width * 10 + (p[j++] - '0'), 255);
        // -1 means no precision was given. A dot without digits means precision 0, which prints
        // nothing of the value.
        int precision = -1;
        if (j < p.size() && p[j] == '.') {
            precision = 0;
            ++j;
            while (j < p.size() && p[j] >= '0' && p[j] <= '9')
                precision = std::min(precision * 10 + (p[j++] - '0'), 255);
        }
        // An argument is consumed only once the whole sequence has proved valid. If it has not, or
        // the arguments are used up, just the "%" is copied and scanning goes on behind it, so the
        // remaining characters follow as plain text.
        if (j < p.size() && p[j] == 's' && next < argCount) {
            std::string_view value = args[next++]->View();
            if (precision >= 0)
                value = value.substr(0, static_cast<size_t>(precision));
            // Negative when the value is wider than the field; it is then written whole, because
            // width only ever adds blanks.
            const int fill = width - static_cast<int>(value.size());
            if (!left && fill > 0)
                out.Append(CharString(Blank, fill).View());
            out.Append(value);
            if (left && fill > 0)
                out.Append(CharString(Blank, fill).View());
            i = j + 1;
            continue;
        }
        // Anything else stands as written.
        out.Append(p[i++]);
    }
    return out;
}

}  // namespace

ShortStr FormatShort1(const ShortStr& pattern, const ShortStr& a1) noexcept
{
    const ShortStr* args[] = {&a1};
    return FormatShortN(pattern, args, 1);
}

ShortStr FormatShort2(const ShortStr& pattern, const ShortStr& a1, const ShortStr& a2) noexcept
{
    const ShortStr* args[] = {&a1, &a2};
    return FormatShortN(pattern, args, 2);
}

ShortStr FormatShort3(const ShortStr& pattern, const ShortStr& a1, const ShortStr& a2, const ShortStr& a3) noexcept
{
    const ShortStr* args[] = {&a1, &a2, &a3};
    return FormatShortN(pattern, args, 3);
}

ShortStr IntToShort(std::int32_t n) noexcept
{
    // The longest result, "-2147483648", takes 11 characters and the closing zero.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(n));
    return ShortStr(buf);
}

namespace {
ShortStr Hex(std::uint32_t value, int digits)
{
    static const char digitsText[] = "0123456789ABCDEF";
    // Starting from zeros fixes the length, so the loop can fill digits from the right, lowest
    // four bits first. The value 47 with 2 digits puts F at index 1, then 2 at index 0, giving
    // "2F".
    ShortStr out = CharString('0', digits);
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[i] = digitsText[value & 15];
    return out;
}
}  // namespace

ShortStr ByteToHex(std::uint8_t value) noexcept { return Hex(value, 2); }
ShortStr WordToHex(std::uint16_t value) noexcept { return Hex(value, 4); }
ShortStr HandleToHex(std::uint32_t value) noexcept { return Hex(value, 8); }
ShortStr HandleToHexText(const void* handle) noexcept
{
    // Keeps the low 32 bits, so a pointer wider than that is shown by its last 8 digits.
    return HandleToHex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle)));
}

// ---- words and lines -------------------------------------------------------

int CountWords(const ShortStr& text, const CharSet& separators) noexcept
{
    int count = 0;
    bool inWord = false;
    for (char c : text.View()) {
        const bool sep = separators.Contains(c);
        // Counts only the step from separator to word, so "a,,b" with a comma as separator has 2
        // words and a text of separators has none.
        if (!sep && !inWord)
            ++count;
        inWord = !sep;
    }
    return count;
}

void GetWordN(int n, const ShortStr& text, const CharSet& separators, int& position, ShortStr& word) noexcept
{
    // Set before the search, so that running out of words, or an n below 1, leaves position 0 and
    // an empty word.
    position = 0;
    word = ShortStr();
    int count = 0;
    const int len = text.Length();
    for (int i = 0; i < len;) {
        if (separators.Contains(text[i])) {
            ++i;
            continue;
        }
        int end = i;
        while (end < len && !separators.Contains(text[end]))
            ++end;
        // With ";" as separator, n = 2 in "ab;;cd" skips both separators, finds "cd" at index 4
        // and reports position 5.
        if (++count == n) {
            position = i + 1;
            word = Slice(text, i + 1, end - i);
            return;
        }
        i = end;
    }
}

namespace {
bool IsBreakChar(char c) { return c == Cr || c == Lf || c == Blank; }
}

void SplitAtBreak(const ShortStr& text, int width, ShortStr& rest, ShortStr& first) noexcept
{
    const ShortStr source = text;   // rest or first may be the text itself
    // A text that fits is returned whole, even if it holds blanks or line breaks.
    if (source.Length() <= width) {
        first = source;
        rest = ShortStr();
        return;
    }
    int breakAt = 0;   // 1-based
    // Starts one beyond width because the break character itself is dropped: "abc def" with width
    // 3 has its blank at 4 and splits into "abc" and "def".
    for (int p = std::min(width + 1, source.Length()); p >= 1; --p) {
        if (IsBreakChar(source.At(p))) {
            breakAt = p;
            break;
        }
    }
    if (breakAt > 0) {
        first = Slice(source, 1, breakAt - 1);
        rest = Slice(source, breakAt + 1);
    } else {
        // With no break character in reach nothing is dropped; every character goes to one of the
        // two parts.
        first = Slice(source, 1, width);
        rest = Slice(source, width + 1);
    }
}

void BreakLines(const ShortStr& text, int width, int& count, ShortStr& result) noexcept
{
    // Every part must take at least one character, or the loop would not end.
    width = std::max(width, 1);
    ShortStr remaining = text;
    ShortStr out;
    count = 0;
    for (;;) {
        ShortStr part;
        ShortStr rest;
        const size_t cr = remaining.View().find(Cr);
        // Checked before SplitAtBreak, which looks for the last break and would pass over an
        // earlier CR. Here the first CR ends the part; cr is 0-based, so cr + 2 is the 1-based
        // position behind it.
        if (cr != std::string_view::npos && static_cast<int>(cr) + 1 <= width) {
            part = Slice(remaining, 1, static_cast<int>(cr));
            rest = Slice(remaining, static_cast<int>(cr) + 2);
        } else {
            SplitAtBreak(remaining, width, rest, part);
        }
        ++count;
        out.Append(part.View());
        // A CR at the very end adds no empty part: "ab" and CR gives count 1 and the result "ab".
        if (rest.Empty())
            break;
        out.Append(Cr);
        remaining = rest;
    }
    result = out;
}

void WrapText(const ShortStr& text, ShortStr& first, ShortStr& rest, int width, bool justify) noexcept
{
    // first or rest may be the text itself. The string views below also point into this copy, so
    // it must stay unchanged until first is built.
    const ShortStr source = text;
    const int len = source.Length();
    struct Word {
        int start;   // 0-based
        int end;     // one past the last character
    };
    std::vector<Word> words;
    for (int i = 0; i < len;) {
        if (source[i] == Blank) {
            ++i;
            continue;
        }
        int end = i;
        while (end < len && source[end] != Blank)
            ++end;
        words.push_back({i, end});
        i = end;
    }
    // An empty text or one of blanks only goes to first whole, whatever the width.
    if (words.empty()) {
        first = source;
        rest = ShortStr();
        return;
    }
    auto widthOf = [](std::string_view s) { return CountNonTilde(ShortStr(s)); };
    const std::string_view all = source.View();

    // The first word with its leading blanks.
    std::string_view head = all.substr(0, static_cast<size_t>(words[0].end));
    // When even the first word does not fit, it is cut hard, so that first still gets something.
    if (widthOf(head) > width) {
        first = Slice(source, 1, width);
        rest = Slice(source, width + 1);
        return;
    }
    std::vector<std::string_view> lineWords;
    int lineWidth = widthOf(head);
    size_t taken = 1;
    for (; taken < words.size(); ++taken) {
        const std::string_view w = all.substr(static_cast<size_t>(words[taken].start),
                                              static_cast<size_t>(words[taken].end - words[taken].start));
        const int ww = widthOf(w);
        // Equal to lineWidth + 1 + ww > width, the 1 being the blank in front of the word. "abc
        // def" fits width 7, as 3 + 3 is below 7, but not width 6.
        if (lineWidth + ww >= width)
            break;
        lineWords.push_back(w);
        lineWidth += 1 + ww;
    }
    // Starts at the first word not taken, so the blanks before it are dropped. Inside the line, a
    // run of blanks between words shrinks to one gap.
    rest = taken < words.size() ? Slice(source, words[taken].start + 1) : ShortStr();

    // Blanks in front of each following word; spread when justifying.
    std::vector<int> gaps(lineWords.size(), 1);
    // The last line of a text is not stretched, and a line of one word has no gap to widen.
    if (justify && !rest.Empty() && !gaps.empty()) {
        // Counts real characters, tildes included, unlike lineWidth. The spreading needs both: one
        // to reach the width, the other to stay within 255.
        int total = static_cast<int>(head.size()) + static_cast<int>(lineWords.size());
        for (auto w : lineWords)
            total += static_cast<int>(w.size());
        size_t k = gaps.size();
        while (lineWidth < width && total < ShortStr::MaxLength) {
            // Widens gaps from the right and starts over at the right after the leftmost. "a b c
            // dddd" with width 6 takes "a b c" (5 wide), so only the last gap grows: "a b  c".
            ++gaps[--k];
            ++lineWidth;
            ++total;
            if (k == 0)
                k = gaps.size();
        }
    }
    ShortStr line(head);
    for (size_t i = 0; i < lineWords.size(); ++i) {
        line.Append(CharString(Blank, gaps[i]).View());
        line.Append(lineWords[i]);
    }
    first = line;
}

// ---- name masks ------------------------------------------------------------

namespace {

bool MatchOneMask(std::string_view name, std::string_view mask)
{
    // An empty entry, as between the semicolons of "a;;b", matches nothing, not even an empty
    // name.
    if (mask.empty())
        return false;
    if (mask.find_first_not_of('*') == std::string_view::npos)
        return true;
    std::vector<std::string_view> segments;
    for (size_t i = 0; i <= mask.size();) {
        const size_t star = std::min(mask.find('*', i), mask.size());
        // Neighbouring stars leave an empty piece between them, which is skipped because FindFrom
        // would report it as absent.
        if (star > i)
            segments.push_back(mask.substr(i, star - i));
        i = star + 1;
    }
    const bool anchoredStart = mask.front() != '*';
    const bool anchoredEnd = mask.back() != '*';
    int from = 1;
    for (size_t k = 0; k < segments.size(); ++k) {
        const int at = FindFrom(segments[k], name, from);
        if (at == 0)
            return false;
        // FindFrom returns the leftmost place, so anything but 1 means the name does not begin
        // with this piece.
        if (k == 0 && anchoredStart && at != 1)
            return false;
        if (k + 1 == segments.size() && anchoredEnd && at - 1 + segments[k].size() != name.size())
            return false;
        // The next piece must start behind this one, so pieces cannot overlap: "ab*ba" does not
        // match "aba", since after "ab" only "a" is left.
        from = at + static_cast<int>(segments[k].size());
    }
    return true;
}

}  // namespace

int MatchMaskList(const ShortStr& name, const ShortStr& masks) noexcept
{
    const std::string_view list = masks.View();
    // The <= lets the last entry, which has no semicolon behind it, be handled like the others; i
    // then becomes size + 1 and ends the loop.
    for (size_t i = 0; i <= list.size();) {
        const size_t semi = std::min(list.find(';', i), list.size());
        const std::string_view mask = list.substr(i, semi - i);
        if (MatchOneMask(name.View(), mask))
            return mask.find('*') != std::string_view::npos ? 1 : 2;
        i = semi + 1;
    }
    return 0;
}

int MatchMaskListCase(const ShortStr& name, const ShortStr& masks, bool ignoreCase) noexcept
{
    if (!ignoreCase)
        return MatchMaskList(name, masks);
    // Upper-casing leaves "*" and ";" alone, so the structure of the list survives it.
    return MatchMaskList(UpperShort(name), UpperShort(masks));
}

bool HasMaskChars(const ShortStr& text) noexcept
{
    return text.View().find_first_of("*;") != std::string_view::npos;
}

bool IsAllMask(HeapStr mask) noexcept
{
    if (mask == nullptr || !IsValidPointer(mask))
        return true;
    // Only the single star counts; "**" gives false here, although MatchOneMask lets it match
    // every name.
    return HeapStrView(mask) == "*";
}
