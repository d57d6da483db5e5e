// Framed text of a filled blank.
#include "editors/framed_text.h"

#include <array>

#include "blanks/editor/element_mask.h"
#include "blanks/elements/frame_element.h"
#include "blanks/model/document_model.h"
#include "blanks/model/field_element.h"
#include "core/code_page.h"
#include "core/stream_base.h"

namespace {

// Writes a document line by line as text with its frames drawn in characters. For each line it
// puts out a form feed if a page break touches it, then a line of horizontal frame edges if one
// falls there, then the text with the frames' sides. Frames first leave direction bits in an array
// of columns, and only the merged bits choose a character, so crossing frames join. Text is turned
// to the DOS code page before frames are drawn, because the box characters are already in it;
// WriteOutputLine turns the finished line back on request.
constexpr int kMarkedColumns = 254;
// An edge line has exactly this width, so a mark in column 254 finds no character to replace
// there.
constexpr std::size_t kPaddedLine = 253;

// Indexed by up * 27 + left * 9 + down * 3 + right, each 0 none, 1 single, 2 double.
constexpr unsigned char kBoxChars[81] = {
    0x20, 0xC4, 0xCD, 0xB3, 0xDA, 0xD5, 0xBA, 0xD6, 0xC9, 0xC4, 0xC4, 0xCD, 0xBF, 0xC2, 0xC2, 0xB7, 0xD2,
    0xC9, 0xCD, 0xCD, 0xCD, 0xB8, 0xC2, 0xD1, 0xBB, 0xBB, 0xCB, 0xB3, 0xC0, 0xD4, 0xB3, 0xC3, 0xC6, 0xBA,
    0xC3, 0xC9, 0xD9, 0xC1, 0xC1, 0xB4, 0xC5, 0xC5, 0xB4, 0xC5, 0xC9, 0xBE, 0xC1, 0xCF, 0xB5, 0xC5, 0xD8,
    0xBB, 0xBB, 0xCB, 0xBA, 0xD3, 0xC8, 0xBA, 0xC3, 0xC8, 0xBA, 0xC7, 0xCC, 0xBD, 0xD0, 0xC8, 0xB4, 0xC5,
    0xC8, 0xB6, 0xD7, 0xCC, 0xBC, 0xBC, 0xCA, 0xBC, 0xBC, 0xCA, 0xB9, 0xB9, 0xCE};
constexpr char kAsciiChars[] =
    " -+|++|++--=++++++===++++++|++|++|++++++++++++++++++++|++|++|++++++++++++++++++++";
// 81 characters and the closing zero; both tables share one index.
static_assert(sizeof kAsciiChars == 82);

int Strength(std::uint8_t marks, std::uint8_t single)
{
    // The double-line bit is the single one shifted by four, and it wins when both are set: up
    // marks of 0x11 give 2.
    if (marks & (single << 4))
        return 2;
    return (marks & single) ? 1 : 0;
}

const TFrameElement* AsFrame(const TBlankElement& element)
{
    return element.Kind == kKindFrame ? dynamic_cast<const TFrameElement*>(&element) : nullptr;
}

void Mark(std::array<std::uint8_t, kMarkedColumns + 1>& marks, int column, std::uint8_t bits)
{
    // Columns count from 1; parts of a frame outside the array are dropped, the rest is added to
    // what other frames left.
    if (column >= 1 && column <= kMarkedColumns)
        marks[static_cast<std::size_t>(column)] |= bits;
}

// Trailing blanks go, the code page is turned back when asked, CR LF ends it.
bool WriteOutputLine(TBaseStream& stream, std::string text, bool toAnsi)
{
    // A line of blanks alone shrinks to nothing but still gets its CR LF, so the line count is
    // kept.
    const auto last = text.find_last_not_of(' ');
    text.resize(last == std::string::npos ? 0 : last + 1);
    if (toAnsi)
        OemToAnsiBytes(text.data(), text.size());
    text += "\r\n";
    return stream.WriteOk(text.data(), static_cast<std::uint16_t>(text.size()));
}

}  // namespace

char FrameCharacter(std::uint8_t marks, int style)
{
    if (style != fsBoxDrawing && style != fsAscii)
        return ' ';
    // The four strengths are digits of a base-3 number from 0 to 80. Single up and single right
    // give 27 + 1 = 28, a "+" in the ASCII style.
    const int index = Strength(marks, fmUp) * 27 + Strength(marks, fmLeft) * 9 + Strength(marks, fmDown) * 3 +
                      Strength(marks, fmRight);
    return style == fsBoxDrawing ? static_cast<char>(kBoxChars[index]) : kAsciiChars[index];
}

int LineEdgeFlags(const TDocumentModel& document, int line)
{
    int flags = 0;
    for (const auto& element : document.Elements) {
        const bool atEdge = element->Y == line || element->Y + element->Height == line;
        if (element->Kind == kKindFrame && element->Width > 1 && atEdge)
            flags |= 1;
        if (element->Kind == kKindPageBreak && atEdge)
            flags |= 2;
    }
    return flags;
}

void DrawFrameMarks(std::string& text, const TDocumentModel& document, int line, int style, bool edgeMode)
{
    std::array<std::uint8_t, kMarkedColumns + 1> marks{};
    for (const auto& element : document.Elements) {
        const TFrameElement* frame = AsFrame(*element);
        if (!frame)
            continue;
        const int x = frame->X, y = frame->Y, w = frame->Width, h = frame->Height;
        const int shift = frame->LineWidth() >= 2 ? 4 : 0;
        const auto up = static_cast<std::uint8_t>(fmUp << shift), down = static_cast<std::uint8_t>(fmDown << shift),
                   left = static_cast<std::uint8_t>(fmLeft << shift),
                   right = static_cast<std::uint8_t>(fmRight << shift);
        if (y <= line && line <= y + h - 1) {
            // On the edge line above the frame's first row the side only leads down; on edge lines
            // that other elements cause further down it passes straight through.
            const std::uint8_t sides = edgeMode && line == y ? down : static_cast<std::uint8_t>(up | down);
            Mark(marks, x, sides);
            Mark(marks, x + w - 1, sides);
        }
        if (!edgeMode || (line != y && line != y + h))
            continue;
        // The corners are left out here and get their own bits below. With X 5 and width 10,
        // columns 6 to 13 are filled and the corners are 5 and 14.
        for (int column = x + 1; column <= x + w - 2; ++column)
            Mark(marks, column, static_cast<std::uint8_t>(left | right));
        // Top and bottom edge coincide at height 0, leaving a plain horizontal line whose ends
        // have no vertical part.
        if (h == 0) {
            Mark(marks, x, right);
            Mark(marks, x + w - 1, left);
        } else {
            const std::uint8_t vertical = line == y ? down : up;
            // A frame one column wide has both corners in the same cell and stays a vertical line.
            Mark(marks, x, w > 1 ? static_cast<std::uint8_t>(vertical | right) : vertical);
            Mark(marks, x + w - 1, w > 1 ? static_cast<std::uint8_t>(vertical | left) : vertical);
        }
    }
    // Marks replace whatever text stands in their cell; the text is never lengthened.
    for (int column = 1; column <= kMarkedColumns; ++column)
        if (marks[static_cast<std::size_t>(column)] && static_cast<std::size_t>(column) <= text.size())
            text[static_cast<std::size_t>(column - 1)] = FrameCharacter(marks[static_cast<std::size_t>(column)], style);
}

std::string ComposeFieldLine(const TDocumentModel& document, int line, const TFieldOverlay& overlay)
{
    if (line < 1 || static_cast<std::size_t>(line) > document.Lines.size())
        return {};
    std::string text = SpreadOverMask(document.Lines[static_cast<std::size_t>(line - 1)].Text(),
                                      TElementMask(document.Elements, line), ' ');
    // Padding comes before the overlay so that fields beyond the end of the text have cells to go
    // into. Longer lines are not cut.
    if (text.size() < kPaddedLine)
        text.append(kPaddedLine - text.size(), ' ');
    if (overlay)
        for (const auto& element : document.Elements)
            if (ElementIsField(element.get()) && FieldIsPrinted(static_cast<const TFieldElement&>(*element)))
                overlay(*element, text, line);
    return text;
}

bool WriteFramedText(TBaseStream& stream, const TDocumentModel& document, int style, bool toAnsi,
                     const TFieldOverlay& overlay)
{
    const int count = static_cast<int>(document.Lines.size());
    for (int line = 1; line <= count; ++line) {
        const int edges = LineEdgeFlags(document, line);
        if ((edges & 2) && !WriteOutputLine(stream, "\f", toAnsi))
            return false;
        if ((edges & 1) && style != fsNone) {
            std::string edge(kPaddedLine, ' ');
            DrawFrameMarks(edge, document, line, style, true);
            if (!WriteOutputLine(stream, edge, toAnsi))
                return false;
        }
        std::string text = ComposeFieldLine(document, line, overlay);
        // Must precede the drawing below: converted afterwards, the box characters would be
        // changed as if they were Windows letters.
        AnsiToOemBytes(text.data(), text.size());
        DrawFrameMarks(text, document, line, style, false);
        if (!WriteOutputLine(stream, text, toAnsi))
            return false;
    }
    // Removes what is left of a longer earlier content behind the last line written.
    stream.Truncate();
    return stream.Status == StreamOk;
}
