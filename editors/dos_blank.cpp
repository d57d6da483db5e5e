// DOS blank conversion.
#include "editors/dos_blank.h"

#include <algorithm>
#include <array>

#include "blanks/elements/frame_element.h"
#include "blanks/elements/page_break_element.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "core/code_page.h"
#include "core/res_text.h"
#include "editors/box_graph.h"
#include "script/compiler/field_markup.h"
#include "script/compiler/lexer.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_module.h"

namespace {

// Converts a DOS text blank into a model with page breaks, frames, fields, formulae and the
// remaining text. ConvertDosBlank works on a copy of the lines and runs its steps in a fixed
// order, because each one reads what the earlier ones left. Characters taken over by frames and
// fields are first overwritten with marks and only dropped at the end, so that columns stay valid
// while elements are being placed. The two Scan functions find the fields, input fields through
// the markup parser and output fields by their placeholder marks.
constexpr std::uint16_t kTextCalculateKeyword = 10086;  // "ВЫЧИСЛИТЬ"
constexpr std::uint16_t kTextEndKeyword = 10087;        // "КОНЕЦ"

// Marks keep the line's length during the conversion. At the end this one vanishes and kBlankMark
// becomes a blank.
constexpr char kDeleteMark = '\x01';
constexpr char kBlankMark = '\x02';
constexpr std::int32_t kNotGiven = 255;

// Upper case by code page 1251: 0xE0 to 0xFF lie 32 above their capitals, while the pair 0xB8 and
// 0xA8 lies outside that row. Lines must already be converted from the DOS code page.
char UpperAnsi(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 32);
    if (b >= 0xE0)
        return static_cast<char>(b - 32);
    if (b == 0xB8)
        return static_cast<char>(0xA8);
    return c;
}

std::size_t SkipBlanks(const std::string& line)
{
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    return at;
}

// The line starts (after blanks) with the keyword as a whole word, any case.
bool StartsWithKeyword(const std::string& line, const std::string& keyword)
{
    const std::size_t at = SkipBlanks(line);
    // An empty keyword would match at the start of any line, so it is refused.
    if (keyword.empty() || line.size() - at < keyword.size())
        return false;
    for (std::size_t i = 0; i < keyword.size(); ++i)
        if (UpperAnsi(line[at + i]) != UpperAnsi(keyword[i]))
            return false;
    const std::size_t end = at + keyword.size();
    return end >= line.size() || !IsIdentifierChar(line[end]);
}

bool IsPageBreakLine(const std::string& line)
{
    // A form feed directly followed by an identifier character does not count as a page break.
    const std::size_t at = SkipBlanks(line);
    return at < line.size() && line[at] == '\f' && (at + 1 >= line.size() || !IsIdentifierChar(line[at + 1]));
}

bool IsPlaceholderMark(char c) { return c == '#' || c == '$' || c == '@'; }

int PlaceholderType(char mark) { return mark == '#' ? 2 : mark == '@' ? 3 : 0; }

std::uint8_t InputTypeOf(int type)
{
    switch (type) {
    case 1: return kInputAccount;
    case 2: return kInputNumber;
    case 3: return kInputDate;
    case 8: return kInputTime;
    default: return kInputString;
    }
}

void MarkRange(std::string& line, std::int32_t first, std::int32_t count, char mark)
{
    // A range starting left of column 1 is clipped, not shifted: first 0 with count 3 marks
    // columns 1 and 2. Columns past the end of the line are skipped, so the line never grows.
    for (std::int32_t column = std::max(first, 1); column < first + count && column < 255; ++column)
        if (static_cast<std::size_t>(column) <= line.size())
            line[static_cast<std::size_t>(column - 1)] = mark;
}

std::unique_ptr<TBlankElement> NewElement(TBlankModel& blank, int kind)
{
    // The blank's factory goes first; plain frames and fields are made here if it supplies none.
    // For other kinds the result can be null.
    std::unique_ptr<TBlankElement> element = blank.Factory().CreateElement(&blank, kind, 0);
    if (!element && kind == kKindFrame)
        element = std::make_unique<TFrameElement>(&blank, 0, 0, 1, 0);
    if (!element && kind == kKindField)
        element = std::make_unique<TFieldElement>(&blank, 0, 0, 13, 1);
    return element;
}

void AddFrame(TBlankModel& blank, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, int style)
{
    std::unique_ptr<TBlankElement> element = NewElement(blank, kKindFrame);
    auto* frame = dynamic_cast<TFrameElement*>(element.get());
    if (!frame)
        return;
    frame->X = x, frame->Y = y, frame->Width = w, frame->Height = h;
    frame->SetLineWidth(static_cast<std::uint8_t>(style));
    blank.AddElement(std::move(element));
}

// Frames from the box-drawing characters. Coordinates are doubled (column
// c has its centre at 2c + 1). A rule ends at a cell's border or centre;
// its width counts the columns it crosses, so the text beside it stays.
void AddFrames(TBlankModel& blank, const std::vector<std::string>& lines)
{
    TGraph graph;
    graph.Load(lines);
    graph.Analyze();
    for (const auto& line : graph.HLines.Items)
        if (line) {
            // A line from X1 = 1 to X2 = 9 covers columns 0 to 4 and becomes X = 1 with width 5.
            // An end on the border at 10 gives the same width, as the - 1 keeps it from counting
            // the next column.
            const std::int32_t first = line->X1 / 2, last = std::max(first, (line->X2 - 1) / 2);
            AddFrame(blank, first + 1, line->Y1 / 2 + 1, last - first + 1, 0, line->Style);
        }
    for (const auto& line : graph.VLines.Items)
        if (line)
            AddFrame(blank, line->Y1 / 2 + 1, line->X1 / 2 + 1, 1, std::max(0, (line->X2 - line->X1 + 1) / 2),
                     line->Style);
    for (const TGraphRectangle& rect : graph.Rects)
        AddFrame(blank, rect.X1 / 2 + 1, rect.Y1 / 2 + 1, std::max(1, (rect.X2 - rect.X1) / 2 + 1),
                 std::max(0, (rect.Y2 - rect.Y1) / 2), rect.Style);
}

void AddField(TBlankModel& blank, const TDeclaredField& declared, bool output, std::vector<std::string>& lines)
{
    std::unique_ptr<TBlankElement> element = NewElement(blank, kKindField);
    auto* field = dynamic_cast<TFieldElement*>(element.get());
    if (!field)
        return;
    field->X = declared.X;
    field->Y = declared.Y;
    field->Width = declared.Width == kNotGiven ? 13 : declared.Width;
    // Second has two meanings: the height of a string field or the decimals of a number. A number
    // with Second 2 gets DecPlaces 2, and its height is set back to 1 below.
    field->Height = declared.Second == kNotGiven ? 1 : declared.Second;
    FieldSetSource(*field, declared.Name);
    field->FieldKind = output ? kFieldOutput : kFieldInput;
    if (output)
        field->IsInput = 0;
    field->InputType = InputTypeOf(declared.Type);
    field->DecPlaces = field->InputType == kInputNumber && declared.Second != kNotGiven
                           ? static_cast<std::int16_t>(declared.Second)
                           : std::int16_t{-1};
    if (field->InputType != kInputString || field->Height == 0)
        field->Height = 1;
    blank.AddElement(std::move(element));
    if (declared.Y >= 1 && static_cast<std::size_t>(declared.Y) <= lines.size())
        MarkRange(lines[static_cast<std::size_t>(declared.Y - 1)], declared.X, declared.Width, kDeleteMark);
}

}  // namespace

std::vector<TDeclaredField> ScanOutputPlaceholders(const std::vector<std::string>& lines)
{
    std::vector<TDeclaredField> found;
    // Kept across rows, so a comment in braces may span several lines and hides the placeholders
    // in it.
    bool inComment = false;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::string& line = lines[row];
        for (std::size_t at = 0; at < line.size();) {
            if (inComment) {
                inComment = line[at++] != '}';
                continue;
            }
            if (line[at] == '{') {
                inComment = true;
                ++at;
                continue;
            }
            if (!IsPlaceholderMark(line[at]) || at + 1 >= line.size() || !IsIdentifierStart(line[at + 1])) {
                ++at;
                continue;
            }
            TDeclaredField field;
            field.X = static_cast<std::int32_t>(at + 1);
            field.Y = static_cast<std::int32_t>(row + 1);
            field.Type = PlaceholderType(line[at]);
            std::size_t end = at + 1;
            while (end < line.size() && IsIdentifierChar(line[end]))
                ++end;
            field.Name = line.substr(at + 1, end - at - 1);
            // "#Sum##" gives the name Sum and width 6, since the marks on both sides count. The
            // closing marks need not match the opening one. Without them Width keeps its default.
            if (end < line.size() && IsPlaceholderMark(line[end])) {
                while (end < line.size() && IsPlaceholderMark(line[end]))
                    ++end;
                field.Width = static_cast<std::int32_t>(end - at);
            }
            found.push_back(std::move(field));
            at = end;
        }
    }
    return found;
}

std::vector<TDeclaredField> ScanInputDeclarations(const std::vector<std::string>& lines)
{
    std::vector<TDeclaredField> found;
    // The markup reports its errors against a module of its own; a layout
    // that does not parse declares no input field.
    TScriptModule* module = CreateScriptModule(nullptr, "", ModuleKindProgram, nullptr);
    if (module == nullptr)
        return found;
    {
        // The inner block destroys the document before the module it was given is disposed of.
        // Names are copied into strings of their own, so the result does not depend on either.
        TMarkedDocument document(module, lines);
        if (ParseFieldMarkup(document))
            for (const TFormFieldDescriptor* field : document.Fields) {
                TDeclaredField declared;
                declared.Name = std::string(HeapStrView(field->Name));
                declared.X = field->Column;
                declared.Y = field->Line;
                declared.Width = field->Width;
                declared.Second = field->Length;
                declared.Type = field->State;
                found.push_back(std::move(declared));
            }
    }
    DisposeObject(module);
    return found;
}

void ConvertDosBlank(TBlankModel& blank)
{
    std::vector<std::string> lines;
    // The text is copied before Clear below empties the model. An empty line becomes one blank.
    for (const TTextLine& line : blank.Lines)
        lines.push_back(line.Text().empty() ? std::string(" ") : line.Text());
    blank.Clear();
    blank.Formulae.clear();

    for (std::size_t row = 0; row < lines.size();) {
        if (IsPageBreakLine(lines[row])) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row));
            // Removing the line moves the next one into its place, so row stays put and the
            // element gets the number of the line that now follows the break.
            blank.AddElement(std::make_unique<TPageBreakElement>(&blank, static_cast<std::int32_t>(row + 1)));
        } else {
            ++row;
        }
    }

    // The box characters are recognised by their code page 866 values, so frames must be found
    // before the conversion to ANSI. Page break lines are already gone, so they do not shift the
    // frame rows.
    AddFrames(blank, lines);
    for (std::string& line : lines)
        OemToAnsiBytes(line.data(), line.size());

    // Frame characters leave the text: edge lines keep blanks in their place,
    // the sides between go.
    for (const auto& element : blank.Elements) {
        if (element->Kind != kKindFrame)
            continue;
        const TBlankElement& frame = *element;
        for (std::int32_t n = frame.Y; n <= frame.Y + frame.Height; ++n) {
            if (n < 1 || static_cast<std::size_t>(n) > lines.size())
                continue;
            std::string& line = lines[static_cast<std::size_t>(n - 1)];
            if (n == frame.Y || n == frame.Y + frame.Height) {
                MarkRange(line, frame.X, frame.Width, kBlankMark);
            } else {
                MarkRange(line, frame.X, 1, kDeleteMark);
                MarkRange(line, frame.X + frame.Width - 1, 1, kDeleteMark);
            }
        }
    }

    const std::string calculate(LoadResString(kTextCalculateKeyword).View());
    const std::string end(LoadResString(kTextEndKeyword).View());
    bool inside = false;
    for (std::size_t row = 0; row < lines.size();) {
        // Only the keyword that can come next is looked for: a start keyword inside a section is
        // an ordinary formula line, and an end keyword outside stays in the text. The whole
        // keyword line is removed. If the end never comes, all remaining lines become formulae.
        if (StartsWithKeyword(lines[row], inside ? end : calculate)) {
            inside = !inside;
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row));
        } else if (inside) {
            blank.Formulae.emplace_back(lines[row]);
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row));
        } else {
            ++row;
        }
    }

    // The scan finishes before the loop changes any line. Input fields go first, so their marked
    // characters can no longer be read as output placeholders by the scan that follows.
    for (const TDeclaredField& declared : ScanInputDeclarations(lines))
        AddField(blank, declared, false, lines);
    for (const TDeclaredField& declared : ScanOutputPlaceholders(lines))
        AddField(blank, declared, true, lines);

    for (std::string& line : lines) {
        std::string kept;
        for (char c : line)
            if (c != kDeleteMark)
                kept += c == kBlankMark ? ' ' : c;
        line = std::move(kept);
    }
    blank.Lines.clear();
    // Measured again from the stripped lines, since dropping marks shortens them.
    blank.LongestLine = 0;
    for (std::string& line : lines) {
        blank.LongestLine = std::max<std::int32_t>(blank.LongestLine, static_cast<std::int32_t>(line.size()));
        blank.Lines.emplace_back(line);
    }
}
