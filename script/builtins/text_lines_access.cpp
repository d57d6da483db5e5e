// Joining and splitting the lines of a text-lines object.
#include "script/builtins/text_lines_access.h"

#include "core/text_file_stream.h"

#include <cstring>
#include <string>

TTextLinesOps TextLinesOps;

bool TextLinesValid(void* object)
{
    // The pointers are tested before Valid is called, so the check can run before the operations
    // are installed.
    return object != nullptr && TextLinesOps.Valid && TextLinesOps.Clear && TextLinesOps.AddLine &&
           TextLinesOps.Count && TextLinesOps.Line && TextLinesOps.Valid(object);
}

char* TextLinesToCStr(void* object, std::string_view separator)
{
    if (!TextLinesValid(object))
        return nullptr;
    std::string joined;
    const int count = TextLinesOps.Count(object);
    bool first = true;
    for (int n = 1; n <= count; ++n) {
        ShortStr line;
        TextLinesOps.Line(object, n, line);
        // Skipping empty lines also skips their separator: "a", "" and "b" joined with ";" give
        // "a;b", not "a;;b".
        if (line.Empty())
            continue;
        if (!first)
            joined += separator;
        joined += line.View();
        first = false;
    }
    // The caller gets the same nullptr for an invalid object and for one without text.
    if (joined.empty())
        return nullptr;
    return NewCStrOf(joined);
}

bool TextLinesFromCStr(void* object, std::string_view text)
{
    if (!TextLinesValid(object))
        return false;
    TextLinesOps.Clear(object);
    // A text of 600 characters becomes lines of 255, 255 and 90. When an AddLine fails, the old
    // lines are already gone and the pieces added so far stay.
    for (std::size_t at = 0; at < text.size(); at += ShortStr::MaxLength)
        if (!TextLinesOps.AddLine(object, text.substr(at, ShortStr::MaxLength)))
            return false;
    return true;
}

bool TextLinesFromSplit(void* object, std::string_view text, bool keepEnds, bool wrap)
{
    if (!TextLinesValid(object))
        return false;
    TextLinesOps.Clear(object);
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        // The LF is counted into its line, so a text that ends in LF gives no extra empty line
        // after it.
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end);
        if (!keepEnds) {
            // The LF has to go first, or the CR before it would not be the last character. A CR
            // that ends the text without an LF is removed too.
            if (!line.empty() && line.back() == '\n')
                line.remove_suffix(1);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
        }
        // The body runs once even for an empty line, which keeps blank lines. With wrap, 300
        // characters give lines of 255 and 45; without it the loop stops after the first piece and
        // the rest is dropped.
        do {
            const std::string_view piece = line.substr(0, ShortStr::MaxLength);
            if (!TextLinesOps.AddLine(object, piece))
                return false;
            line.remove_prefix(piece.size());
        } while (wrap && !line.empty());
    }
    return true;
}
