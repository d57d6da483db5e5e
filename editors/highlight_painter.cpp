// Word splitting and run painting of syntax colouring.
#include "editors/highlight_painter.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <string>

#include "blanks/editor/universal_editor.h"
#include "editors/highlight_scheme.h"
#include "editors/syntax_words.h"

namespace {

// Colours a piece of an editor line by giving each character a class and drawing neighbours of
// equal class together. HighlightCharClasses splits the piece into separators and words: a known
// word gets one class as a whole, everything else is classed character by character, and a comment
// mark claims the rest of the piece. DrawHighlightedText then selects font and colours for each
// run through TClassFont and draws it at its place on the cell grid. InstallHighlightPainter
// connects this to the universal editor's paint hook.
constexpr std::size_t kPieceLimit = 255;

std::bitset<256> CodeSet(std::initializer_list<std::pair<int, int>> ranges)
{
    std::bitset<256> set;
    // Both ends of a range belong to the set.
    for (auto [from, to] : ranges)
        for (int code = from; code <= to; ++code)
            set.set(static_cast<std::size_t>(code));
    return set;
}

// Characters between words; everything else (letters of any alphabet,
// digits, "$", "%", "_", the tab, bytes from 128) belongs to words.
const std::bitset<256>& Separators()
{
    static const std::bitset<256> set =
        CodeSet({{0, 0}, {10, 10}, {13, 13}, {32, 35}, {38, 47}, {58, 64}, {91, 94}, {96, 96}, {123, 126}});
    return set;
}

// The separators less the blank and both quotes.
const std::bitset<256>& Symbols()
{
    static const std::bitset<256> set =
        CodeSet({{33, 33}, {35, 35}, {38, 38}, {40, 47}, {58, 64}, {91, 94}, {96, 96}, {123, 126}});
    return set;
}

// The cast matters for bytes from 128, which as a signed char would become a huge index.
bool IsSeparator(char ch) { return Separators().test(static_cast<unsigned char>(ch)); }

// Classes of a run outside known words; true when a comment mark started
// (everything from it on is then class 4).
bool ClassifyRun(std::string_view piece, std::size_t from, std::size_t to, std::uint16_t flags,
                 std::vector<std::uint8_t>& classes)
{
    for (std::size_t i = from; i < to; ++i) {
        // Looks past the end of the run but not of the piece, where a zero stands in for the next
        // character.
        const char next = i + 1 < piece.size() ? piece[i + 1] : '\0';
        classes[i] = CharHighlightClass(piece[i], next, flags);
        if (classes[i] == hcComment) {
            // The fill goes to the end of the piece, not of the run; the true answer tells the
            // caller to stop, or later words would overwrite it.
            std::fill(classes.begin() + static_cast<std::ptrdiff_t>(i), classes.end(), hcComment);
            return true;
        }
    }
    return false;
}

// Holds one class's font and colours in the device context for the length of a run. Only the font
// is put back at the end; the colours stay until the caller restores the context.
struct TClassFont {
    HDC Dc;
    HFONT Made = nullptr, Replaced = nullptr;
    TClassFont(HDC dc, int cellWidth, std::uint8_t wordClass, const THighlightScheme* scheme,
               const LOGFONTA& record, HFONT editorFont)
        : Dc(dc)
    {
        const THighlightStyle style = GetHighlightStyle(wordClass, scheme);
        HFONT font = editorFont;
        // Plain text uses the editor's own font, which is not deleted here; other classes get a
        // font made from the record at the cell width.
        if (wordClass != hcPlain) {
            LOGFONTA made = record;
            made.lfWidth = cellWidth;
            made.lfWeight = style.Bold ? FW_BOLD : FW_NORMAL;
            made.lfItalic = style.Italic;
            made.lfUnderline = style.Underline;
            font = Made = CreateFontIndirectA(&made);
        }
        if (font)
            Replaced = static_cast<HFONT>(SelectObject(dc, font));
        SetTextColor(dc, style.DefaultText ? GetSysColor(COLOR_WINDOWTEXT) : style.TextColor);
        SetBkColor(dc, style.DefaultBackground ? GetSysColor(COLOR_WINDOW) : style.Background);
    }
    ~TClassFont()
    {
        // The old font goes back first, since a font must not be deleted while it is selected.
        if (Replaced)
            SelectObject(Dc, Replaced);
        if (Made)
            DeleteObject(Made);
    }
    // A copy would delete the same font twice.
    TClassFont(const TClassFont&) = delete;
    TClassFont& operator=(const TClassFont&) = delete;
};

}  // namespace

std::uint8_t CharHighlightClass(char ch, char next, std::uint16_t flags)
{
    // Tested before the symbols, because "/" is one of them: with both flags on, a lone slash is a
    // symbol and the first of two starts a comment.
    if (ch == '/' && next == '/' && (flags & hfComments))
        return hcComment;
    if (ch >= '0' && ch <= '9' && (flags & hfDigits))
        return hcDigit;
    if (((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) && (flags & hfLatin))
        return hcLatin;
    if (Symbols().test(static_cast<unsigned char>(ch)) && (flags & hfSymbols))
        return hcSymbol;
    return hcPlain;
}

std::optional<std::vector<std::uint8_t>> HighlightCharClasses(std::string_view piece, std::uint16_t flags,
                                                              const THighlightScheme* scheme)
{
    // The program-wide scheme may be missing as well; colouring then depends on the flags alone.
    if (!scheme)
        scheme = ProgramHighlightScheme();
    if (!(flags & hfAll) || (scheme && !scheme->UseHighlight))
        return std::nullopt;
    piece = piece.substr(0, kPieceLimit);
    std::vector<std::uint8_t> classes(piece.size(), hcPlain);
    std::size_t position = 0;
    while (position < piece.size()) {
        std::size_t start = position;
        while (start < piece.size() && IsSeparator(piece[start]))
            ++start;
        // The separators are classed before the word behind them, so in "a//b" the comment begins
        // at index 1 and "b" is never looked up as a word.
        if (ClassifyRun(piece, position, start, flags, classes) || start == piece.size())
            return classes;
        std::size_t end = start;
        while (end < piece.size() && !IsSeparator(piece[end]))
            ++end;
        // The word is looked up whole. An unknown one such as "x1" falls back to single characters
        // and can come out as 5, 7.
        const std::uint8_t wordClass = (flags & hfWords) ? WordClass(piece.substr(start, end - start)) : hcPlain;
        if (wordClass != hcPlain)
            std::fill(classes.begin() + static_cast<std::ptrdiff_t>(start),
                      classes.begin() + static_cast<std::ptrdiff_t>(end), wordClass);
        else
            ClassifyRun(piece, start, end, flags, classes);
        // The word found has at least one character, so each pass moves forward and the loop ends.
        position = end;
    }
    return classes;
}

bool DrawHighlightedText(HDC dc, int x, int y, const LOGFONTA& fontRecord, HFONT editorFont,
                         const THighlightScheme* scheme, std::uint16_t flags, int count, const char* text,
                         int cellWidth)
{
    if (!text || count <= 0)
        return true;
    // Stops at a zero byte, at count or at 255 characters, whichever comes first.
    const std::string_view piece(text, strnlen(text, std::min(static_cast<std::size_t>(count), kPieceLimit)));
    // All advances are equal, so the array's start serves a run beginning anywhere in the piece.
    const std::vector<INT> advances(std::max<std::size_t>(piece.size(), 1), cellWidth);
    const auto classes = HighlightCharClasses(piece, flags, scheme);
    // Without classes the text is drawn in one go with the font and colours already set in the
    // context.
    if (!classes)
        return ExtTextOutA(dc, x, y, 0, nullptr, piece.data(), static_cast<UINT>(piece.size()), advances.data());
    // Paired with RestoreDC below, which undoes the background mode and the colours of the last
    // run.
    const int saved = SaveDC(dc);
    SetBkMode(dc, OPAQUE);
    for (std::size_t from = 0; from < classes->size();) {
        std::size_t to = from;
        while (to < classes->size() && (*classes)[to] == (*classes)[from])
            ++to;
        TClassFont font(dc, cellWidth, (*classes)[from], scheme, fontRecord, editorFont);
        // Each run is placed by its index, not by where the last one ended: with x 100, cell width
        // 8 and classes 5, 5, 7, the runs start at 100 and 116.
        ExtTextOutA(dc, x + cellWidth * static_cast<int>(from), y, 0, nullptr, piece.data() + from,
                    static_cast<UINT>(to - from), advances.data());
        from = to;
    }
    RestoreDC(dc, saved);
    return true;
}

void InstallHighlightPainter()
{
    // An editor without a scheme of its own passes null here, which selects the program-wide one
    // when the classes are worked out.
    EditorHooks.PaintHighlighted = [](TUniversalEditor& editor, HDC dc, int x, int y, const char* text, int count) {
        return DrawHighlightedText(dc, x, y, editor.Font, editor.EditorFont, editor.OwnHighlightScheme,
                                   editor.HighlightFlags, count, text, editor.ColumnWidth);
    };
}
