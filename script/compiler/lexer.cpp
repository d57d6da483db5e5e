// The source lexer.
#include "script/compiler/lexer.h"

#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/constants.h"
#include "script/runtime/name_items.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

ShortStr SourceLine;
std::uint16_t SourceLineNo = 0;
std::uint8_t SourceColumn = 1;

namespace {

std::uint8_t SpareLeaveByte = 0;
std::uint8_t SpareNextPassByte = 0;

// Columns count from 1, so an empty line is used up at once: column 1 is already greater than
// length 0. Current may be asked only while this holds.
bool InLine() { return SourceColumn <= SourceLine.Length(); }
char Current() { return SourceLine.At(SourceColumn); }
// Plain char may be signed, and then a letter from the upper half of the code page would compare
// as negative and fail the tests against 192.
std::uint8_t Byte(char c) { return static_cast<std::uint8_t>(c); }

// Appends the text of a key part, cut to the room left under maxLength.
void AppendCut(ShortStr& name, std::string_view text, int maxLength)
{
    // With maxLength 31 and a name of 29 characters the room is 2, so "abcd" adds only "ab". A
    // full name gives room 0 and the text is dropped without an error.
    const int room = maxLength - name.Length();
    if (room > 0)
        name.Append(text.substr(0, size_t(room)));
}

// A key part after "!" or inside "[]": a number or a string as text.
bool AppendKeyPart(TScriptContext* module, ShortStr& name, int maxLength, bool simple)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    // The "!" form reads a single operand, the bracket form a constant token. Either way the
    // caller gets only text added to the name, and a failed read leaves the name as it was.
    const bool ok = simple ? ReadOperand(module, value, type, true) : ReadConstantToken(module, value, type);
    if (!ok)
        return false;
    if (type == TypeNumber) {
        ShortStr text;
        ValueToText(value, type, text);
        AppendCut(name, text.View(), maxLength);
        return true;
    }
    if (type == TypeString) {
        AppendCut(name, value.Text.View(), maxLength);
        return true;
    }
    // The key was read but has a type that cannot become part of a name; the message lists both
    // types that can.
    ReportTypeSetMismatch(module, TypeBit(TypeNumber) | TypeBit(TypeString));
    return false;
}

bool IsArrayName(TScriptContext* module, const ShortStr& name)
{
    std::int32_t index = 0;
    // The module is null when ParseQualifiedNameText scans a text of its own, and then no name
    // counts as an array.
    return module != nullptr && module->ArrayNames() != nullptr && FindText(module->ArrayNames(), name.View(), index);
}

}  // namespace

std::uint8_t* LeaveFlag = &SpareLeaveByte;
std::uint8_t* NextPassFlag = &SpareNextPassByte;

void SaveLexerState(TLexerState& state)
{
    // The line is copied to the heap, so each save needs one restore to free it. A state that is
    // saved and dropped would leak the copy.
    state.Line = NewHeapStr(SourceLine.View());
    state.LineNo = SourceLineNo;
    state.Column = SourceColumn;
    state.SpareLeave = SpareLeaveByte;
    state.SpareNextPass = SpareNextPassByte;
    // The pointers are saved together with the spare bytes they may point at, so a nested run can
    // change either and the outer loop still finds its own flags.
    state.Leave = LeaveFlag;
    state.NextPass = NextPassFlag;
}

void RestoreLexerState(TLexerState& state)
{
    // The text has to be copied back before the heap string is disposed of. The state no longer
    // owns a usable line afterwards and must not be restored a second time.
    HeapStrToShort(state.Line, SourceLine);
    DisposeHeapStr(state.Line);
    SourceLineNo = state.LineNo;
    SourceColumn = state.Column;
    SpareLeaveByte = state.SpareLeave;
    SpareNextPassByte = state.SpareNextPass;
    LeaveFlag = state.Leave;
    NextPassFlag = state.NextPass;
}

void SetLexerText(const ShortStr& text)
{
    SourceLine = text;
    SourceLineNo = 0;
    SourceColumn = 1;
}

bool IsBlankChar(char c) { return c == 0 || c == '\t' || c == ' '; }

bool IsIdentifierChar(char c)
{
    const std::uint8_t b = Byte(c);
    return (b >= '0' && b <= '9') || b == '?' || (b >= 'A' && b <= 'Z') || b == '_' || (b >= 'a' && b <= 'z') || b >= 192;
}

bool IsIdentifierStart(char c) { return IsIdentifierChar(c) && !(c >= '0' && c <= '9'); }

bool IsWordEnd(char c)
{
    const std::uint8_t b = Byte(c);
    return !((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || b == '_' || (b >= 'a' && b <= 'z') || b >= 192);
}

bool IsCodePosition(const ShortStr& line, int position)
{
    bool inString = false;
    bool inComment = false;
    for (int i = 1; i < position && i <= line.Length(); ++i) {
        const char c = line.At(i);
        const char next = i < line.Length() ? line.At(i + 1) : 0;
        if (inComment) {
            if (c == '*' && next == '/') {
                inComment = false;
                ++i;
            }
        } else if (c == '"') {
            inString = !inString;
        } else if (!inString && c == '/') {
            if (next == '*') {
                inComment = true;
                // Steps over the second character of the opening mark, so that its star cannot be
                // taken together with a following slash as the closing mark.
                ++i;
            } else if (next == '/') {
                // The position lies behind a line comment, so nothing further along the line can
                // make it code again.
                return false;
            }
        }
    }
    return !inString && !inComment;
}

bool SkipBlanksAndComments(TScriptContext* module, bool allowEnd, bool& atEnd)
{
    atEnd = false;
    bool inComment = false;
    for (;;) {
        // Each pass of the outer loop works through one line. The inner loop returns as soon as it
        // stands on a character that belongs to a token; the code after it runs only when the line
        // has no more to offer.
        while (InLine()) {
            const char c = Current();
            if (inComment) {
                if (c == '*' && SourceColumn < SourceLine.Length() && SourceLine.At(SourceColumn + 1) == '/') {
                    inComment = false;
                    SourceColumn += 2;
                } else if (SourceColumn >= CommentColumnLimit) {
                    // The column is a single byte, so stepping on from 255 would wrap to 0; a
                    // comment that gets this far is reported instead of being scanned further.
                    ReportCompileError(module, LoadResString(TextCommentTooLong));
                    return false;
                } else {
                    ++SourceColumn;
                }
                continue;
            }
            if (IsBlankChar(c)) {
                ++SourceColumn;
                continue;
            }
            if (c != '/')
                return true;
            const bool last = SourceColumn >= SourceLine.Length();
            const char next = last ? 0 : SourceLine.At(SourceColumn + 1);
            // A slash that opens no comment is an ordinary character, so the position stays on it
            // for the caller to match.
            if (last || (next != '*' && next != '/'))
                return true;
            if (next == '/')
                break;  // the rest of the line is a comment
            // The opening mark may be part of a string literal when a scan starts inside one. It
            // is then left in place as text.
            if (!IsCodePosition(SourceLine, SourceColumn))
                return true;
            SourceColumn += 2;
            inComment = true;
        }
        // The line is used up.
        if (module == nullptr || (!module->LinesMayContinue() && !allowEnd)) {
            // Nothing is reported here: a scan held to one line just learns that the line is over.
            // That lets the Accept functions try something at the end of a line and fail quietly.
            atEnd = true;
            return allowEnd;
        }
        if (module->LineCount() > SourceLineNo) {
            ++SourceLineNo;
            // The next line replaces the global one, and the comment state lives outside the inner
            // loop, so a comment opened on an earlier line carries on.
            if (!module->ReadLine(SourceLine, ShortStr::MaxLength, 0, SourceLineNo))
                return false;
            SourceColumn = 1;
            continue;
        }
        SourceColumn = 1;
        atEnd = true;
        // An open comment is an error at the end of the source even when the caller allows the
        // end.
        if (inComment) {
            ReportCompileError(module, LoadResString(TextCommentNotClosed));
            return false;
        }
        if (allowEnd)
            return true;
        ReportCompileError(module, LoadResString(TextSourceEnded));
        return false;
    }
}

bool SkipBlanks(TScriptContext* module)
{
    bool atEnd = false;
    return SkipBlanksAndComments(module, false, atEnd);
}

bool SkipBlanksToEnd(TScriptContext* module, bool& atEnd) { return SkipBlanksAndComments(module, true, atEnd); }

bool MatchText(TScriptContext* module, std::string_view text)
{
    if (!SkipBlanks(module))
        return false;
    // An empty text would match at any position, so a missing keyword text is refused.
    if (text.empty())
        return false;
    // SkipBlanks succeeds only on a character of the line, so the start of this substring is in
    // range. The comparison is exact, including case.
    const std::string_view rest = SourceLine.View().substr(SourceColumn - 1);
    return rest.substr(0, text.size()) == text;
}

bool AcceptSymbol(TScriptContext* module, std::string_view text)
{
    if (!MatchText(module, text))
        return false;
    // No look at the following character is made here, unlike AcceptWord, so this suits signs that
    // may touch the next token.
    SourceColumn = std::uint8_t(SourceColumn + text.size());
    return true;
}

bool AcceptWord(TScriptContext* module, std::string_view text)
{
    if (!MatchText(module, text))
        return false;
    // The keyword must not be the start of a longer word: "END" against "ENDING" finds "I" behind
    // it and fails. The column still stands at the word, so the caller can try another keyword.
    const int after = SourceColumn + int(text.size());
    if (after <= SourceLine.Length() && !IsWordEnd(SourceLine.At(after)))
        return false;
    SourceColumn = std::uint8_t(after);
    return true;
}

bool AcceptKeyword(TScriptContext* module, std::uint16_t textId)
{
    // The loaded text is a temporary that lives until this statement ends, which is long enough
    // for the view passed on.
    return AcceptWord(module, LoadResString(textId).View());
}

bool AcceptChar(TScriptContext* module, char c)
{
    if (!SkipBlanks(module))
        return false;
    if (!InLine() || Current() != c)
        return false;
    ++SourceColumn;
    return true;
}

bool ExpectChar(TScriptContext* module, char c)
{
    if (AcceptChar(module, c))
        return true;
    ReportExpectedText(module, std::string_view(&c, 1));
    return false;
}

bool ReadIdentifier(TScriptContext* module, ShortStr& name, int maxLength)
{
    name = ShortStr();
    if (!SkipBlanks(module))
        return false;
    if (!InLine() || !IsIdentifierStart(Current())) {
        ReportCompileError(module, LoadResString(TextIdentifierExpected));
        return false;
    }
    while (InLine() && IsIdentifierChar(Current())) {
        // Characters beyond the limit are still consumed, so the rest of a long name is not
        // mistaken for the next token. With a limit of 31, a name of 40 characters moves the
        // column by 40 and keeps 31.
        if (name.Length() < maxLength)
            name.Append(Current());
        ++SourceColumn;
    }
    return true;
}

bool ReadQualifiedName(TScriptContext* module, ShortStr& name, int maxLength, bool& arrayElement)
{
    name = ShortStr();
    arrayElement = false;
    if (!SkipBlanks(module))
        return false;
    // A leading bracket names the library that holds the variable or routine. The library is bound
    // before the name itself is read, and without an installed service such a name fails.
    if (InLine() && Current() == '[') {
        ++SourceColumn;
        ValueBuffer library;
        if (!ExpectToken(module, library, TypeString) || !ExpectChar(module, ']') || !ExpectChar(module, '.'))
            return false;
        if (ScriptServices.BindLibraryByName == nullptr || !ScriptServices.BindLibraryByName(module, library.Text))
            return false;
        if (!SkipBlanks(module))
            return false;
    }
    // No message is given here, so a caller that needs a name has to report the failure itself.
    if (!InLine() || !IsIdentifierStart(Current()))
        return false;
    while (InLine()) {
        const char c = Current();
        if (c == '!') {
            // The lookup has to come before the key is appended, because the array is known by its
            // bare name. With name "A" and key "x" the name becomes "Ax".
            arrayElement = IsArrayName(module, name);
            while (InLine() && Current() == '!') {
                ++SourceColumn;
                if (!AppendKeyPart(module, name, maxLength, true)) {
                    // A half-built name is cleared so that a failed read cannot pass for the bare
                    // array name.
                    name = ShortStr();
                    return false;
                }
            }
            break;
        }
        if (c == '[') {
            arrayElement = IsArrayName(module, name);
            ++SourceColumn;
            if (!AppendKeyPart(module, name, maxLength, false) || !ExpectChar(module, ']')) {
                name = ShortStr();
                return false;
            }
            // The bracket form ends the name after one key, while the "!" form above accepts
            // several in a row.
            break;
        }
        if (!IsIdentifierChar(c))
            break;
        if (name.Length() < maxLength)
            name.Append(c);
        ++SourceColumn;
    }
    return !name.Empty();
}

bool ParseQualifiedNameText(const ShortStr& text, ShortStr& name)
{
    TLexerState saved;
    SaveLexerState(saved);
    SetLexerText(text);
    bool arrayElement = false;
    // The null module keeps the scan inside the given text, since blanks then never cross to
    // another line. The result does not depend on what follows the name.
    const bool ok = ReadQualifiedName(nullptr, name, ShortNameLimit, arrayElement);
    RestoreLexerState(saved);
    return ok;
}

bool ExpectToken(TScriptContext* module, ValueBuffer& value, ValueType type)
{
    ValueType found = type;
    if (!ReadConstantToken(module, value, found))
        return false;
    // A token of another type has already been consumed when the error is reported, so the caller
    // cannot try a different type afterwards.
    if (found != type) {
        ReportUnexpectedToken(module);
        return false;
    }
    return true;
}

void ReportExpectedText(TScriptContext* module, std::string_view text)
{
    ShortStr message = LoadResString(TextExpected);
    message.Append(" \"");
    message.Append(text);
    message.Append('"');
    ReportCompileError(module, message);
}

void ReportUnexpectedToken(TScriptContext* module) { ReportCompileError(module, LoadResString(TextUnexpectedToken)); }

void ReportLogicalExpected(TScriptContext* module) { ReportCompileError(module, LoadResString(TextLogicalExpected)); }

bool CheckIdentifierStart(TScriptContext* module, const ShortStr& name)
{
    if (name.Empty()) {
        ReportRuntimeError(module, LoadResString(TextIdentifierEmpty));
        return false;
    }
    // Indexing with brackets counts from 0, whereas At counts from 1. These checks work on
    // finished names at run time and so report run-time errors.
    if (!IsIdentifierStart(name[0])) {
        ReportRuntimeError(module, FormatShort1(LoadResString(TextIdentifierBadStart), ShortStr(name.View().substr(0, 1))));
        return false;
    }
    return true;
}

bool CheckIdentifierText(TScriptContext* module, const ShortStr& name)
{
    if (!CheckIdentifierStart(module, name))
        return false;
    for (int i = 1; i < name.Length(); ++i) {
        if (!IsIdentifierChar(name[i])) {
            ReportRuntimeError(module, FormatShort1(LoadResString(TextIdentifierBadChar), ShortStr(name.View().substr(size_t(i), 1))));
            return false;
        }
    }
    return true;
}
