// Picture runs shared by the date and time texts.
#include "core/picture_runs.h"

namespace {

// Changes A to Z only, so bytes of national letters stay as they are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

} // namespace

std::string FillPictureRuns(std::string_view picture, const PictureField *fields, int fieldCount, bool blank)
{
    if (picture.size() > kMaxPictureLength)
        picture = picture.substr(0, kMaxPictureLength);
    std::string out;
    size_t i = 0;
    while (i < picture.size()) {
        char c = picture[i];
        const PictureField *field = nullptr;
        // There is no early exit: if two fields share a letter, the later one wins.
        for (int f = 0; f < fieldCount; ++f)
            if (fields[f].letter == Lower(c))
                field = &fields[f];
        if (!field) {
            out += c;
            ++i;
            continue;
        }
        size_t end = i;
        // Case is ignored here, so "Dd" is one run; its first letter alone decides the padding.
        while (end < picture.size() && Lower(picture[end]) == field->letter)
            ++end;
        size_t width = end - i;
        if (blank) {
            out.append(width, ' ');
        }
        else {
            // The sign is dropped. A year 2024 under "yy" keeps "24"; a day 5 becomes "05" under
            // "dd" and " 5" under "DD".
            std::string digits = std::to_string(field->value < 0 ? -field->value : field->value);
            if (digits.size() > width)
                digits = digits.substr(digits.size() - width);
            bool upper = c >= 'A' && c <= 'Z';
            out.append(width - digits.size(), upper ? ' ' : '0');
            out += digits;
        }
        i = end;
    }
    return out;
}

// Picture and text are matched position by position, so their lengths must agree after the cut.
// With "dd.mm.yyyy" and " 5.03.2024", letter d reads 5 and m reads 3.
int ReadPictureRun(std::string_view picture, std::string_view text, char letter)
{
    if (picture.size() > kMaxPictureLength)
        picture = picture.substr(0, kMaxPictureLength);
    if (text.size() != picture.size())
        return 0;
    // The letter must be given in lower case, since its upper-case twin is made by subtracting 32.
    size_t start = picture.find_first_of(std::string{letter, static_cast<char>(letter - 32)});
    if (start == std::string_view::npos)
        return 0;
    int value = 0;
    bool any = false;
    for (size_t i = start; i < picture.size() && Lower(picture[i]) == letter; ++i) {
        char c = text[i];
        if (c == ' ')
            continue;
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        any = true;
    }
    // A run of blanks gives 0, just as a written zero does, so callers can't tell them apart.
    return any ? value : 0;
}
