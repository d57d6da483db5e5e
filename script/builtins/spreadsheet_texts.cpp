// Content letters, alignment letters and border texts of the spreadsheet
// procedure.
#include "script/builtins/spreadsheet_texts.h"

#include "core/number_text.h"
#include "core/text_ops.h"
#include "script/compiler/constants.h"
#include "script/compiler/rgb_text.h"

namespace {

// Translates the short texts of the spreadsheet procedure into the numbers of the spreadsheet
// interface, and content types back into letters. A content type is simply its place in one table,
// which both directions search or index, so the order of the letters is the numbering. Alignments
// are judged by their first character alone, while a border text is split at its slashes and every
// part must be valid.
constexpr std::string_view ContentLetters[] = {"E", "S", "F", "I", "D", "T", "M", "B", "A"};

// Code page 1251 capitals.
constexpr char Left = '\xCB', Right = '\xCF', Centre = '\xD6', Top = '\xC2', Bottom = '\xCD';

char FirstCapital(std::string_view text) { return text.empty() ? '\0' : UpCaseChar(text.front()); }

}  // namespace

int SheetContentType(std::string_view letter)
{
    for (int type = 0; type < int(std::size(ContentLetters)); ++type)
        if (letter == ContentLetters[type])
            return type;
    return 0;
}

std::string_view SheetContentLetter(int type)
{
    return type >= 0 && type < int(std::size(ContentLetters)) ? ContentLetters[type] : std::string_view();
}

std::int32_t SheetHorizontalAlignment(std::string_view text)
{
    switch (FirstCapital(text)) {
    case Left: return 1;
    case Centre: return 2;
    case Right: return 3;
    default: return 0;
    }
}

std::int32_t SheetVerticalAlignment(std::string_view text)
{
    switch (FirstCapital(text)) {
    case Top: return 1;
    case Centre: return 2;
    case Bottom: return 3;
    default: return 0;
    }
}

// A border is written only after every part has been accepted. "2/dash" gives weight 2 and style 2
// and keeps the colour the border had.
bool SheetBorderFromText(std::string_view text, tblx::ss_border& border)
{
    if (text.empty())
        return true;
    if (text.size() > 255)
        return false;
    const ShortStr whole = TrimShort(ShortStr(text));
    const CharSet slash("/");
    const int words = CountWords(whole, slash);
    // The slashes must be exactly one fewer than the words, so "/2", "2/" and "2//1" are refused,
    // as is a text of blanks only, which has no word.
    if (words < 1 || words > 3 || CountChar(whole, '/') != words - 1)
        return false;
    ShortStr word[3];
    for (int n = 1; n <= words; ++n) {
        int position = 0;
        GetWordN(n, whole, slash, position, word[n - 1]);
    }
    std::int32_t width = 0;
    // Each part is trimmed on its own, so "2 / dash" reads like "2/dash".
    if (!TextToInt(TrimShort(word[0]), width) || width < 1 || width > 3)
        return false;
    std::int32_t style = 1;
    if (words >= 2) {
        const ShortStr name = UpperShort(TrimShort(word[1]));
        if (name.View() == "SOLID")
            style = 1;
        else if (name.View() == "DASH")
            style = 2;
        else if (name.View() == "DOT")
            style = 3;
        else
            return false;
    }
    std::uint32_t colour = 0;
    bool outOfRange = false;
    if (words == 3 && !RgbTextColour(word[2], colour, outOfRange))
        return false;
    border.style = style;
    border.weight = width;
    if (words == 3)
        border.color = colour;
    return true;
}
