/*
 * Finds form field markup in lines of text and turns each accepted marker into a
 * TFormFieldDescriptor. ParseSimpleFieldMarkup handles "#", "$" and "@" and leaves its input lines
 * alone; ParseFieldMarkup runs a TMarkupScan over a TMarkedDocument, with five other markers,
 * texts in parentheses, declaration lines at the top and labels. Both pass their lines through a
 * TMarkupPageText in order, since its section and comment state carries over from line to line.
 * The full scan points the global lexer at a line to read names and texts, so Run saves the lexer
 * state first and restores it last. Declared marks are matched to fields after the last line, when
 * all fields are known.
 */
#include "script/compiler/field_markup.h"

#include <algorithm>

#include "accounting/money.h"
#include "core/option_blocks.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/constants.h"
#include "script/compiler/compiler.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_import.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

namespace {

constexpr int kFieldNameLength = 31;

bool IsSimpleMarker(char c) { return c == '#' || c == '$' || c == '@'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Works on a copy in out, cut to one character less than a full ShortStr. Characters are compared
// as unsigned, so letters above 127 are not taken for control characters.
void ControlCharsToBlanks(const ShortStr& text, ShortStr& out)
{
    out = text;
    if (out.Length() == ShortStr::MaxLength)
        out.SetLength(ShortStr::MaxLength - 1);
    for (int i = 0; i < out.Length(); ++i)
        if (static_cast<unsigned char>(out[i]) < 32)
            out[i] = ' ';
}

// Answers whether the line is page text to scan, and blanks its comments in place. Each comment
// character becomes one blank, so the columns of the remaining text stay as written. Call it once
// per line, in order: a section or comment may stay open across lines.
bool TMarkupPageText::Take(std::string& line, bool compileMode)
{
    // Section keywords count only outside a comment; a line that starts inside an open comment
    // goes straight to the brace loop.
    if (commentDepth_ == 0) {
        if (inSection_) {
            if (!LineStartsWithKeyword(line, KeywordSectionEnd))
                return false;
            inSection_ = false;
            // In compile mode the closing line is dropped with its section. Otherwise it falls
            // through and is scanned as page text.
            if (compileMode)
                return false;
        } else if (LineStartsWithKeyword(line, KeywordSectionBegin)) {
            inSection_ = true;
            return false;
        }
    }
    // Braces nest: in "a{b{c}d}e" the depth goes 1, 2, 1, 0, and only "a" and "e" survive. A "}"
    // at depth 0 is ordinary text and stays.
    for (char& c : line) {
        if (c == '{') {
            ++commentDepth_;
            c = ' ';
        } else if (c == '}' && commentDepth_ > 0) {
            --commentDepth_;
            c = ' ';
        } else if (commentDepth_ > 0) {
            c = ' ';
        }
    }
    return true;
}

// Reads up to two ":number" parts at the position, the width and then the decimals, and leaves at
// behind them. ":12:2" gives 12 and 2; ":12" sets the width and leaves Decimals as it came. No
// colon at all is a success that changes nothing, while a colon without a digit, or a number above
// 255, fails.
bool ReadMarkupSize(const std::string& line, std::size_t& at, TMarkupSize& size)
{
    int* targets[] = {&size.Width, &size.Decimals};
    for (int* target : targets) {
        if (at >= line.size() || line[at] != ':')
            return true;
        ++at;
        if (at >= line.size() || !IsDigit(line[at]))
            return false;
        int value = 0;
        while (at < line.size() && IsDigit(line[at])) {
            value = value * 10 + (line[at] - '0');
            // Checked after each digit, so a long row of digits stops here before value can
            // overflow.
            if (value > 255)
                return false;
            ++at;
        }
        *target = value;
    }
    return true;
}

// Appends one descriptor per marker that has a name and either a written width or a closing run of
// markers. Anything else is passed over as plain text without an error. It answers false only when
// a descriptor cannot be created; those already in out stay there for the caller.
bool ParseSimpleFieldMarkup(const std::vector<std::string>& lines, std::vector<TFormFieldDescriptor*>& out)
{
    TMarkupPageText pageText;
    for (std::size_t lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        std::string line = lines[lineIndex].substr(0, ShortStr::MaxLength);
        if (!pageText.Take(line, false))
            continue;
        for (std::size_t at = 0; at < line.size(); ++at) {
            if (!IsSimpleMarker(line[at]))
                continue;
            const std::size_t marker = at;
            std::size_t scan = at + 1;
            while (scan < line.size() && IsBlankChar(line[scan]))
                ++scan;
            // On this and the other early exits at still stands on the marker, so the search
            // resumes with the very next character and a marker inside the rejected stretch gets
            // its own chance.
            if (scan >= line.size() || !IsIdentifierStart(line[scan]))
                continue;
            const std::size_t nameStart = scan;
            while (scan < line.size() && IsIdentifierChar(line[scan]) && scan - nameStart < kFieldNameLength)
                ++scan;
            const std::string name = line.substr(nameStart, scan - nameStart);
            TMarkupSize size;
            if (!ReadMarkupSize(line, scan, size))
                continue;
            // Without a written width the field is as wide as its markup, from the opening marker
            // to the end of the closing run. "#Sum###" has its marker at 0 and scan ends at 7, so
            // the width is 7, and the decimals are then chosen from that width.
            if (size.Width == 255) {
                if (scan >= line.size() || !IsSimpleMarker(line[scan]))
                    continue;
                while (scan < line.size() && IsSimpleMarker(line[scan]))
                    ++scan;
                size.Width = static_cast<int>(scan - marker);
                if (size.Decimals == 255)
                    size.Decimals = MoneyDecimalsIfFit(size.Width);
            }
            TFormFieldDescriptor* descriptor =
                CreateFormFieldDescriptor(name, 1, 2, static_cast<std::int32_t>(marker + 1),
                                          static_cast<std::int32_t>(lineIndex + 1), size.Width, size.Decimals);
            if (descriptor == nullptr)
                return false;
            out.push_back(descriptor);
            // The loop's own increment moves on to scan, the first character behind the field.
            at = scan - 1;
        }
    }
    return true;
}

// ---- the full scanner ----

namespace {

constexpr std::uint16_t TextMarkKeyword2 = 17533;
constexpr std::uint16_t TextMarkKeyword4 = 17534;
constexpr std::uint16_t TextBadFieldName = 22227;
constexpr std::uint16_t TextMarkConflict = 22337;
constexpr std::uint16_t TextDeclarationTail = 22338;
constexpr std::uint16_t TextBadTextConstant = 14654;
constexpr std::uint16_t TextNoDeclaredField = 14651;
constexpr std::uint16_t TextDuplicateField = 14674;
constexpr std::uint16_t TextMarkupSyntax = 14675;

// Dates and times print in eight columns whatever the markup says.
constexpr int kDateTimeWidth = 8;
// A caret field without a run of markers.
constexpr int kCaretDefaultWidth = 20;
constexpr int kUnset = 255;
// One less than a full ShortStr, so that the column after the last character still fits the
// lexer's byte-sized column.
constexpr std::size_t kScanLineLimit = ShortStr::MaxLength - 1;

constexpr unsigned char kCapitalZe = 0xC7;
constexpr unsigned char kCapitalPe = 0xCF;
constexpr unsigned char kCapitalEs = 0xD1;

bool IsFullMarker(char c) { return c == '&' || c == '*' || c == '\\' || c == '^' || c == '~'; }

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The tail follows after one blank; an empty tail adds no blank.
void ReportWith(TScriptContext* module, std::uint16_t textId, std::string_view tail)
{
    ShortStr message = LoadResString(textId);
    if (!tail.empty()) {
        message.Append(' ');
        message.Append(tail);
    }
    ReportCompileError(module, message);
}

std::string UpperCased(std::string text)
{
    for (char& c : text)
        c = UpCaseChar(c);
    return text;
}

// The option text is kept upper-cased; the letter in it sets the flag.
void UpperCaseAndFlag(std::string& text, unsigned char letter, std::uint16_t flag, std::uint16_t& flags)
{
    // The text is upper-cased whether or not the letter is found, and this form is what ScanLine
    // stores in the descriptor.
    text = UpperCased(std::move(text));
    if (text.find(static_cast<char>(letter)) != std::string::npos)
        flags |= flag;
}

// The decimal number of a text constant at the lexer position.
bool ReadConstantNumber(long& number)
{
    number = 0;
    bool digits = false;
    // The bound is tested before a digit is added, so without leading zeros at most six digits are
    // taken. From "1234567" the number is 123456 and the "7" is left, which makes the caller's
    // next expected character fail.
    while (SourceColumn <= SourceLine.Length() && IsDigit(SourceLine.At(SourceColumn)) && number < 100000) {
        number = number * 10 + (SourceLine.At(SourceColumn) - '0');
        digits = true;
        ++SourceColumn;
    }
    return digits;
}

// A field name's base for the mark declarations: up to the first "!", or
// else up to the first "[".
std::string DeclaredBase(std::string_view name)
{
    std::size_t cut = name.find('!');
    if (cut == std::string_view::npos)
        cut = name.find('[');
    // With neither sign in the name cut is npos, and substr then gives the whole name.
    return std::string(name.substr(0, cut));
}

// One name from a mark line. Line and Column remember where it was written, because whether a
// field has that name is known only after the whole page is scanned.
struct TMarkDeclaration {
    std::string Name;  // as written
    std::uint16_t Line = 0;
    std::uint8_t Column = 0;
    std::uint32_t Mark = 0;
    bool Matched = false;
};

// What one marker makes.
struct TMarkerKind {
    std::uint8_t KindA = 0;
    std::uint8_t KindB = 0;
};

// Texts gathered by ReadOptions; ScanLine puts Text1 in LibraryName, Text2 in RoutineName and
// Text3 in CaptionText, and leaves the descriptor's own value where a text is empty.
struct TFieldTexts {
    std::string Text1, Text2, Text3;
    std::uint16_t Flags = 0;
};

// State of one run over one document. Declarations and text constants gathered from the top lines
// live here and are gone when the run ends; fields, labels, flags and changed lines go into the
// document.
class TMarkupScan {
public:
    explicit TMarkupScan(TMarkedDocument& document)
        : document_(document), module_(document.Module()),
          compileMode_(module_ != nullptr && module_->GetKind() == ModuleKindTextDocument)
    {
    }

    bool Run();

private:
    // None means the line is no such declaration and may be tried as something else; Failed means
    // it is one but wrong, and ends the run.
    enum class Declaration { None, Consumed, Failed };

    // The lexer on a line of the document, at a 0-based index.
    void Point(const std::string& line, std::int32_t lineNo, std::size_t index)
    {
        SetLexerText(ShortStr(line));
        SourceLineNo = static_cast<std::uint16_t>(lineNo);
        SourceColumn = static_cast<std::uint8_t>(index + 1);
    }
    // Turns the lexer's 1-based column back into a 0-based index. It fits the line being scanned
    // only while the lexer is still on the text that Point gave it.
    static std::size_t Index() { return SourceColumn - 1u; }
    // Also skips blanks as a side effect, and several callers use it for that alone, ignoring the
    // answer.
    static bool AtEndOfLine()
    {
        while (SourceColumn <= SourceLine.Length() && IsBlankChar(SourceLine.At(SourceColumn)))
            ++SourceColumn;
        return SourceColumn > SourceLine.Length();
    }
    // Answers a zero character past the end, so callers can compare without testing the length
    // first.
    static char Peek() { return SourceColumn <= SourceLine.Length() ? SourceLine.At(SourceColumn) : '\0'; }

    Declaration ReadMarkDeclaration(const std::string& line, std::int32_t lineNo);
    Declaration ReadTextConstant(const std::string& line, std::int32_t lineNo);
    bool ScanLine(std::string& line, std::int32_t lineNo, std::string& rebuilt);
    bool ReadName(const std::string& line, std::size_t& at, std::string& name);
    bool ReadText(std::string& out);
    bool ReadOptions(char marker, char option, const std::string& name, TFieldTexts& texts);
    void AddLabels(const std::string& rebuilt, std::int32_t pageLine);
    bool MatchDeclarations();
    // The general syntax error. It disposes the fields of earlier lines too, so the document ends
    // up with no fields.
    bool Fail()
    {
        ReportCompileError(module_, LoadResString(TextMarkupSyntax));
        document_.ClearFields();
        return false;
    }

    TMarkedDocument& document_;
    TScriptContext* module_;
    // Initialised from module_, so it must stay declared after it: members are initialised in
    // declaration order. Without a module it is false.
    const bool compileMode_;
    // Grows only while the top lines are read, so it is final before the first page line is
    // scanned.
    std::int32_t declarationLines_ = 0;
    std::vector<TMarkDeclaration> declarations_;
    std::vector<std::pair<long, std::string>> textConstants_;
};

// Reads "$", one of two keywords, "=", and then either "*" for the whole document or a list of
// names separated by commas. A "$" without a keyword is None and not an error, so such a line can
// still be page text.
TMarkupScan::Declaration TMarkupScan::ReadMarkDeclaration(const std::string& line, std::int32_t lineNo)
{
    const std::size_t dollar = line.find_first_not_of(" \t");
    if (dollar == std::string::npos || line[dollar] != '$')
        return Declaration::None;
    Point(line, lineNo, dollar + 1);
    std::uint32_t mark = 0;
    if (AcceptKeyword(module_, TextMarkKeyword2))
        mark = DocumentMark2;
    else if (AcceptKeyword(module_, TextMarkKeyword4))
        mark = DocumentMark4;
    else
        return Declaration::None;
    if (!ExpectChar(module_, '='))
        return Declaration::Failed;
    std::string last;
    if (AcceptChar(module_, '*')) {
        last = "*";
        // The two marks exclude each other for the whole document, so "*" under one is refused
        // once the other is set.
        const std::uint32_t other = mark == DocumentMark2 ? DocumentMark4 : DocumentMark2;
        if ((document_.Flags & other) != 0) {
            ReportWith(module_, TextMarkConflict, last);
            return Declaration::Failed;
        }
        document_.Flags |= mark;
    } else {
        // A name repeated under the same mark is kept once; under the other mark it is an error.
        // The loop condition steps over the comma, so a comma at the end of the line fails on the
        // missing name.
        do {
            AtEndOfLine();
            const auto column = SourceColumn;
            if (!IsIdentifierStart(Peek())) {
                ReportCompileError(module_, LoadResString(TextBadFieldName));
                return Declaration::Failed;
            }
            ShortStr name;
            if (!ReadIdentifier(module_, name, kFieldNameLength))
                return Declaration::Failed;
            last = Quoted(name.View());
            // Names compare as written, letter case counting.
            const std::string written = name.Str();
            bool known = false;
            for (const TMarkDeclaration& d : declarations_) {
                if (d.Name != written)
                    continue;
                if (d.Mark != mark) {
                    ReportWith(module_, TextMarkConflict, last);
                    return Declaration::Failed;
                }
                known = true;
            }
            if (!known)
                declarations_.push_back({written, SourceLineNo, column, mark, false});
        } while (!AtEndOfLine() && Peek() == ',' && (++SourceColumn, true));
    }
    if (!AtEndOfLine()) {
        ReportWith(module_, TextDeclarationTail, last);
        return Declaration::Failed;
    }
    return Declaration::Consumed;
}

// Reads "%", a number, "=" and a string constant with nothing after it. While declarations are
// being read, a line that starts with "%" must have this form, or the run fails.
TMarkupScan::Declaration TMarkupScan::ReadTextConstant(const std::string& line, std::int32_t lineNo)
{
    const std::size_t percent = line.find_first_not_of(" \t");
    if (percent == std::string::npos || line[percent] != '%')
        return Declaration::None;
    Point(line, lineNo, percent + 1);
    AtEndOfLine();
    long number = 0;
    const bool digits = ReadConstantNumber(number);
    ValueBuffer value;
    ValueType type = TypeString;
    if (!digits || !AcceptChar(module_, '=') || !ReadConstantToken(module_, value, type) || type != TypeString
        || !AtEndOfLine()) {
        ReportCompileError(module_, LoadResString(TextBadTextConstant));
        return Declaration::Failed;
    }
    // The first text of a number wins. A repeated one is still consumed, so its line is emptied
    // and counted like the others.
    for (const auto& known : textConstants_)
        if (known.first == number)
            return Declaration::Consumed;
    textConstants_.emplace_back(number, value.Text.Str());
    return Declaration::Consumed;
}

// A name with its "!" and "[...]" parts as written, at most 31 characters.
bool TMarkupScan::ReadName(const std::string& line, std::size_t& at, std::string& name)
{
    while (at < line.size() && IsBlankChar(line[at]))
        ++at;
    // On failure at may already have moved; ScanLine passes its own scan position and goes on from
    // the marker.
    if (at >= line.size() || !IsIdentifierStart(line[at]))
        return false;
    const std::size_t start = at;
    while (at < line.size()) {
        const char c = line[at];
        if (IsIdentifierChar(c)) {
            ++at;
        } else if (c == '!' && at + 1 < line.size() && IsIdentifierChar(line[at + 1])) {
            // Steps over the "!" alone; the next round takes the character after it, which was
            // just checked.
            ++at;
        } else if (c == '[') {
            // The key runs to the first "]", whatever stands between.
            const std::size_t close = line.find(']', at);
            if (close == std::string::npos)
                return false;
            at = close + 1;
        } else {
            break;
        }
    }
    // Only the stored name is cut. The position is behind the full name, so the size and closing
    // run of an overlong name are still found.
    name = line.substr(start, std::min<std::size_t>(at - start, kFieldNameLength));
    return true;
}

// A string constant, or "%" and the number of a declared text constant.
bool TMarkupScan::ReadText(std::string& out)
{
    AtEndOfLine();
    if (Peek() == '%') {
        ++SourceColumn;
        long number = 0;
        if (!ReadConstantNumber(number))
            return false;
        // Constants are declared above the page, so a number not found here has no text, and the
        // caller fails.
        for (const auto& known : textConstants_)
            if (known.first == number) {
                out = known.second;
                return true;
            }
        return false;
    }
    if (Peek() != '"' && Peek() != '\'')
        return false;
    ValueBuffer value;
    ValueType type = TypeString;
    // The literal alone: markup after it on the line is no operand of it.
    bool unterminated = false;
    // A double-quoted text goes to the literal reader, so that what follows it in the markup is
    // left alone; a single-quoted one is read as a constant token and must turn out to be a
    // string.
    const bool read = Peek() == '"' ? ReadStringLiteral(module_, value, type, unterminated)
                                    : ReadConstantToken(module_, value, type);
    if (!read || type != TypeString)
        return false;
    out = value.Text.Str();
    return true;
}

// A ":" that starts a text rather than the size.
bool TextFollowsColon()
{
    if (SourceColumn > SourceLine.Length() || SourceLine.At(SourceColumn) != ':')
        return false;
    // A digit after the colon means a size. A colon that ends the line is no text either and is
    // left to ReadMarkupSize, which refuses it.
    const int next = SourceColumn + 1;
    return next <= SourceLine.Length() && !IsDigit(SourceLine.At(next));
}

// Reads what stands between the name and the size, in a form chosen by the option first and then
// by the marker. Markers other than "*" and "^" have nothing here. False means malformed text, and
// ScanLine then fails the whole document.
bool TMarkupScan::ReadOptions(char marker, char option, const std::string& name, TFieldTexts& texts)
{
    if (marker != '*' && marker != '^')
        return true;
    // Optional caption, then optional logical value. In *%Done:"Ready":20 the caption is Ready,
    // and ":20" starts with a digit, so it is left as the width.
    if (option == '%') {
        if (!TextFollowsColon())
            return true;
        ++SourceColumn;
        if (!ReadText(texts.Text3))
            return false;
        texts.Flags |= FieldFlagCaption;
        if (!TextFollowsColon())
            return true;
        ++SourceColumn;
        std::uint8_t logical = 0;
        if (!ExpectLogical(module_, logical))
            return false;
        if (logical != 0)
            texts.Flags |= FieldFlagChecked;
        return true;
    }
    if (option == '#') {
        if (!AcceptChar(module_, '(') || !ReadText(texts.Text1) || !AcceptChar(module_, ',')
            || !ReadText(texts.Text2) || !AcceptChar(module_, ')'))
            return false;
        // The field's own name is the caption unless a text follows the parenthesis.
        texts.Text3 = name;
        if (TextFollowsColon()) {
            ++SourceColumn;
            if (!ReadText(texts.Text3))
                return false;
        }
        texts.Flags |= FieldFlagCaption;
        return true;
    }
    if (option == '^' || option == '~') {
        if (!AcceptChar(module_, '(') || !ReadText(texts.Text1) || !AcceptChar(module_, ',')
            || !ReadText(texts.Text2))
            return false;
        if (AcceptChar(module_, ',') && !ReadText(texts.Text3))
            return false;
        if (!AcceptChar(module_, ')'))
            return false;
        UpperCaseAndFlag(texts.Text3, kCapitalZe, FieldFlagChoiceText, texts.Flags);
        return true;
    }
    // For a plain "*" or "^" the parenthesis is optional; with the options "#", "^" and "~" it is
    // required.
    if (Peek() != '(')
        return true;
    ++SourceColumn;
    if (marker == '^') {
        AtEndOfLine();
        // The caption may be left out, as in ^Name(,"X"), where the text after the comma goes to
        // Text1.
        if (Peek() != ',' && Peek() != ')' && !ReadText(texts.Text3))
            return false;
        if (!texts.Text3.empty())
            texts.Flags |= FieldFlagCaption;
        if (AcceptChar(module_, ',') && !ReadText(texts.Text1))
            return false;
        if (!AcceptChar(module_, ')'))
            return false;
        UpperCaseAndFlag(texts.Text1, kCapitalPe, FieldFlagCaretPe, texts.Flags);
        return true;
    }
    if (!ReadText(texts.Text1) || !AcceptChar(module_, ')'))
        return false;
    UpperCaseAndFlag(texts.Text1, kCapitalEs, FieldFlagStarEs, texts.Flags);
    return true;
}

// The option decides before the marker, so *^ and *~ differ from a plain "^" and "~". A plain "&"
// gives 1 and 2, the same pair as the simple scanner's fields.
TMarkerKind KindOf(char marker, char option)
{
    switch (option) {
    case '#': return {0, 7};
    case '%': return {4, 4};
    case '^': return {2, 6};
    case '~': return {2, 5};
    default: break;
    }
    switch (marker) {
    case '&': return {1, 2};
    case '*': return {2, 0};
    case '\\': return {7, 8};
    case '^': return {2, 1};
    default: return {3, 3};  // "~"
    }
}

// Scans one page line and adds its fields to the document. The line itself is left unchanged and
// blanks replace markup character for character elsewhere, so positions taken from line stay valid
// in rebuilt and in the document.
bool TMarkupScan::ScanLine(std::string& line, std::int32_t lineNo, std::string& rebuilt)
{
    const std::int32_t pageLine = lineNo - declarationLines_;
    rebuilt = line;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char marker = line[at];
        if (!IsFullMarker(marker))
            continue;
        const std::size_t start = at;
        std::size_t scan = at + 1;
        char option = '\0';
        if (marker == '*' && scan < line.size()
            && (line[scan] == '#' || line[scan] == '%' || line[scan] == '^' || line[scan] == '~'))
            option = line[scan++];
        std::string name;
        if (!ReadName(line, scan, name)) {
            // An option character shows that a field was meant, so a missing name is an error
            // here.
            if (option != '\0')
                return Fail();
            continue;  // a marker character in the page text
        }
        TFieldTexts texts;
        if (scan < line.size()) {
            Point(line, lineNo, scan);
            if (!ReadOptions(marker, option, name, texts))
                return Fail();
            scan = Index();
        } else if (option == '#' || option == '^' || option == '~') {
            return Fail();  // their parenthesis is missing
        }
        TMarkupSize size;
        if (!ReadMarkupSize(line, scan, size))
            return Fail();
        const bool widthWritten = size.Width != kUnset;
        bool run = false;
        // A closing run is read only when no width was written; after a written width, following
        // markers start fields of their own.
        if (!widthWritten)
            while (scan < line.size() && IsFullMarker(line[scan])) {
                run = true;
                ++scan;
            }
        // Covers everything from the marker to the closing run, options included. "&Sum&&&&&" is 1
        // + 3 + 5 = 9 columns wide.
        const int markupLength = static_cast<int>(scan - start);
        if (marker == '\\' || (marker == '~' && option == '\0'))
            size.Width = kDateTimeWidth;
        else if (!widthWritten)
            size.Width = marker == '^' && option == '\0' && !run ? kCaretDefaultWidth : markupLength;
        if (marker == '&' && !widthWritten && size.Decimals == kUnset)
            size.Decimals = MoneyDecimalsIfFit(size.Width);

        const TMarkerKind kind = KindOf(marker, option);
        bool duplicate = false;
        // The program option refuses a second field of one name (letter
        // case counting); the scan ends there.
        if (FirstOption(kFirstUniqueFieldNames))
            for (TFormFieldDescriptor* field : document_.Fields)
                if (HeapStrView(field->Name) == name)
                    duplicate = true;
        // Unlike Fail, this leaves the fields found so far in the document. The lexer is put back
        // on the marker before the report.
        if (duplicate) {
            Point(line, lineNo, start);
            ReportWith(module_, TextDuplicateField, Quoted(name));
            return false;
        } else {
            TFormFieldDescriptor* field = CreateFormFieldDescriptor(
                name, kind.KindA, kind.KindB, static_cast<std::int32_t>(start + 1), pageLine, size.Width, size.Decimals);
            if (field == nullptr)
                return Fail();
            field->FirstLine = declarationLines_;
            field->Flags = texts.Flags;
            if (!texts.Text1.empty())
                AssignHeapStr(field->LibraryName, texts.Text1);
            if (!texts.Text2.empty())
                AssignHeapStr(field->RoutineName, texts.Text2);
            if (!texts.Text3.empty())
                AssignHeapStr(field->CaptionText, texts.Text3);
            SetDescriptorRunContext(field, module_);
            document_.Fields.push_back(field);
        }
        // At least two characters long, the marker and one of the name, so its first character can
        // be set below.
        std::string blanks(scan - start, ' ');
        if (compileMode_) {
            // The bar shows AddLabels where a field stood, so that texts on either side of it
            // become separate labels.
            blanks[0] = '|';
            rebuilt.replace(start, blanks.size(), blanks);
        } else {
            document_.OverwriteText(static_cast<std::int32_t>(start + 1), lineNo, blanks);
        }
        at = scan - 1;
    }
    if (compileMode_) {
        AddLabels(rebuilt, pageLine);
        // The bars have served their purpose and must not reach the stored page text.
        for (char& c : rebuilt)
            if (c == '|')
                c = ' ';
        document_.SetLineText(lineNo, rebuilt);
    }
    return true;
}

// Cuts the line at bars and colons and adds each trimmed piece that is not blank. "Sum: |   "
// gives the label "Sum" at column 1 and ":" at column 4; the piece behind the bar is blank and
// gives none.
void TMarkupScan::AddLabels(const std::string& rebuilt, std::int32_t pageLine)
{
    bool any = false;
    std::size_t pieceStart = 0;
    // Runs one past the end so that the last piece is closed as well.
    for (std::size_t at = 0; at <= rebuilt.size(); ++at) {
        if (at < rebuilt.size() && rebuilt[at] != '|' && rebuilt[at] != ':')
            continue;
        if (at > pieceStart) {
            std::string piece = rebuilt.substr(pieceStart, at - pieceStart);
            for (char& c : piece)
                if (c == '|')
                    c = ' ';
            const std::size_t first = piece.find_first_not_of(" \t");
            if (first != std::string::npos) {
                const std::size_t last = piece.find_last_not_of(" \t");
                document_.Labels.push_back(
                    {piece.substr(first, last - first + 1), static_cast<std::int32_t>(pieceStart + first + 1), pageLine});
                any = true;
            }
        }
        pieceStart = at;  // the "|" or ":" opens the next piece
    }
    // A line that starts with a field and has no text still gets one empty label at column 1.
    if (!any && !rebuilt.empty() && rebuilt[0] == '|')
        document_.Labels.push_back({"", 1, pageLine});
}

// One declaration marks all fields with its base name: "A" covers both A[1] and A[2]. A
// declaration without any field is an error, reported at the place where the name was written.
bool TMarkupScan::MatchDeclarations()
{
    for (TMarkDeclaration& declaration : declarations_) {
        const std::uint16_t flag = declaration.Mark == DocumentMark2 ? FieldFlagMark2 : FieldFlagMark4;
        for (TFormFieldDescriptor* field : document_.Fields)
            if (DeclaredBase(HeapStrView(field->Name)) == declaration.Name) {
                field->Flags |= flag;
                declaration.Matched = true;
            }
        if (!declaration.Matched) {
            SourceLineNo = declaration.Line;
            SourceColumn = declaration.Column;
            ReportWith(module_, TextNoDeclaredField, Quoted(declaration.Name));
            return false;
        }
    }
    return true;
}

bool TMarkupScan::Run()
{
    TLexerState saved;
    SaveLexerState(saved);
    // Switched off for the scan and put back afterwards, since each document line is read on its
    // own.
    const bool continued = module_ != nullptr && module_->LinesMayContinue();
    if (module_ != nullptr)
        module_->SetLinesMayContinue(false);

    bool ok = true;
    TMarkupPageText pageText;
    int declarationPhase = compileMode_ ? 0 : 2;  // marks, then text constants, then the page
    for (std::int32_t lineNo = 1; ok && lineNo <= document_.LineCount(); ++lineNo) {
        std::string line = document_.ReadLine(lineNo);
        // The lexer's column is a byte: keep one past the line addressable.
        if (line.size() > kScanLineLimit)
            line.resize(kScanLineLimit);
        // A skipped section line ends the declarations, even when it is the first line.
        if (!pageText.Take(line, compileMode_)) {
            declarationPhase = 2;
            continue;
        }
        // Marks come first, then text constants; after the first constant marks are no longer
        // tried. The first line that is neither, a blank one included, starts the page and is
        // scanned as such.
        if (declarationPhase < 2) {
            Declaration found = Declaration::None;
            if (declarationPhase == 0)
                found = ReadMarkDeclaration(line, lineNo);
            if (found == Declaration::None) {
                found = ReadTextConstant(line, lineNo);
                if (found != Declaration::None)
                    declarationPhase = 1;
            }
            if (found == Declaration::Failed) {
                ok = false;
                break;
            }
            if (found == Declaration::Consumed) {
                ++declarationLines_;
                // The line is emptied but not removed, so the document's line numbers stay as they
                // were.
                document_.SetLineText(lineNo, std::string());
                continue;
            }
            declarationPhase = 2;
        }
        std::string rebuilt;
        ok = ScanLine(line, lineNo, rebuilt);
    }
    if (ok)
        ok = MatchDeclarations();

    if (module_ != nullptr)
        module_->SetLinesMayContinue(continued);
    // Every way out of the loop comes through here; an early return above would leave the caller's
    // lexer on a document line.
    RestoreLexerState(saved);
    return ok;
}

} // namespace

TMarkedDocument::TMarkedDocument(TScriptContext* module, std::vector<std::string> lines)
    : module_(module), lines_(std::move(lines))
{
}

// The document owns the descriptors in Fields; one that is to outlive it must be taken out of the
// list first.
TMarkedDocument::~TMarkedDocument() { ClearFields(); }

void TMarkedDocument::ClearFields()
{
    for (TFormFieldDescriptor* field : Fields)
        DisposeObject(field);
    Fields.clear();
}

// Gives a copy, cut to a ShortStr's length; a line number outside the document gives an empty
// line.
std::string TMarkedDocument::ReadLine(std::int32_t lineNo) const
{
    if (lineNo < 1 || lineNo > LineCount())
        return {};
    return lines_[static_cast<std::size_t>(lineNo - 1)].substr(0, ShortStr::MaxLength);
}

void TMarkedDocument::OverwriteText(std::int32_t column, std::int32_t lineNo, std::string_view text)
{
    if (lineNo < 1 || lineNo > LineCount() || column < 1)
        return;
    std::string& line = lines_[static_cast<std::size_t>(lineNo - 1)];
    const auto at = static_cast<std::size_t>(column - 1);
    // Pads a short line with blanks first. Three characters at column 6 of a four-character line
    // make it eight long, with column 5 blank.
    if (line.size() < at + text.size())
        line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
}

void TMarkedDocument::SetLineText(std::int32_t lineNo, std::string text)
{
    if (lineNo >= 1 && lineNo <= LineCount())
        lines_[static_cast<std::size_t>(lineNo - 1)] = std::move(text);
}

// Starts with no fields or labels, so results of an earlier run do not mix in. The scan changes
// the document's text: declaration lines are emptied and field markup is blanked.
bool ParseFieldMarkup(TMarkedDocument& document)
{
    document.ClearFields();
    document.Labels.clear();
    return TMarkupScan(document).Run();
}
