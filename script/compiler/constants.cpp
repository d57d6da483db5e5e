// The constant evaluator and the range conversions of built-in arguments.
#include "script/compiler/constants.h"
#include "script/compiler/rgb_text.h"

#include <cfenv>
#include <cmath>

#include "core/date_text.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/lexer.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "accounting/typed_value.h"

namespace {

// Columns count from 1, so a column equal to the length is still on the last character.
bool ColumnInSourceLine() { return SourceColumn <= SourceLine.Length(); }
char CharAtColumn() { return SourceLine.At(SourceColumn); }

// True (and the column moved) when the next character is c; no message.
bool NextIs(TScriptContext* module, char c) { return AcceptChar(module, c); }

// The expected type checks its string-ness against the found one.
bool StringCheckApplies(ValueType expected)
{
    // Factor compares only string against non-string. A date found where a number is expected
    // passes there, which lets Additive handle a number plus a date.
    return expected == TypeNumber || expected == TypeString || expected == TypeDate || expected == TypeDefinition ||
           expected == TypeRequisite || expected == TypeTime || expected > TypeLastObject;
}

bool Finite(long double x) { return std::isfinite(x); }

// Declared ahead because Factor returns to the loosest level inside parentheses. From loosest to
// tightest the levels are OR, AND, NOT with the relations, Additive, Term and Factor; each reads
// its operands through the next one.
bool ConstantOrLevel(TScriptContext* module, ValueBuffer& value, ValueType& type);

// Reads one operand with its signs, parentheses, percent and power. On entry type is the expected
// type, on success the type found; the levels above use it the same way.
bool Factor(TScriptContext* module, ValueBuffer& value, ValueType& type)
{
    // Kept because the nested calls overwrite type, and the string check below needs the original
    // expectation.
    const ValueType expected = type;
    if (NextIs(module, '(')) {
        type = expected;
        if (!ConstantOrLevel(module, value, type) || !ExpectChar(module, ')'))
            return false;
    } else if (NextIs(module, '+')) {
        if (!Factor(module, value, type))
            return false;
    } else if (NextIs(module, '-')) {
        // The nested Factor takes in a following power before the sign is applied, so -2^2 gives
        // -4. A minus needs a number, while a plus accepts whatever type follows.
        if (!Factor(module, value, type) || type != TypeNumber)
            return false;
        value.SetNumber(-value.Number());
    } else if (!ReadOperand(module, value, type, false)) {
        return false;
    }
    if (StringCheckApplies(expected) && ((expected == TypeString) != (type == TypeString))) {
        ReportUnexpectedToken(module);
        return false;
    }
    // Percent comes before the power: 200%^2 is 2 squared, 4.
    if (NextIs(module, '%')) {
        if (type != TypeNumber)
            return false;
        value.SetNumber(value.Number() * 0.01L);
    }
    if (type == TypeNumber && NextIs(module, '^')) {
        ValueBuffer exponent;
        ValueType exponentType = TypeNumber;
        // The exponent is itself a Factor, so powers group from the right: 2^3^2 is 2^9, 512. It
        // may also carry its own sign or percent.
        if (!Factor(module, exponent, exponentType) || exponentType != TypeNumber)
            return false;
        const long double base = value.Number();
        const long double y = exponent.Number();
        long double result = 0;
        // The logarithm exists only for a positive number. A negative base is raised by its
        // magnitude and gets the minus back for an odd exponent: (-2)^3 gives -8 and (-2)^2 gives
        // 4. A zero base leaves the result at 0.
        if (base > 0) {
            result = std::exp(y * std::log(base));
        } else if (base < 0) {
            result = std::exp(y * std::log(-base));
            if (std::fmod(std::nearbyint(y), 2.0L) != 0)
                result = -result;
        }
        // Overflow fails without a message from here, and value is set to 0 so that no infinity is
        // left in it.
        if (!Finite(result)) {
            value.SetNumber(0);
            return false;
        }
        value.SetNumber(result);
    }
    return true;
}

// Multiplies and divides from left to right: 8/4/2 is first 2, then 1. Without an operator the
// operand passes through unchanged, so strings, dates and objects reach the upper levels this way.
bool Term(TScriptContext* module, ValueBuffer& value, ValueType& type)
{
    if (!Factor(module, value, type))
        return false;
    for (;;) {
        char op = 0;
        if (NextIs(module, '*'))
            op = '*';
        else if (NextIs(module, '/'))
            op = '/';
        else
            return true;
        if (type != TypeNumber) {
            ReportCompileError(module, LoadResString(TextMultiplyNeedsNumbers));
            return false;
        }
        ValueBuffer right;
        ValueType rightType = TypeNumber;
        if (!Factor(module, right, rightType))
            return false;
        if (rightType != TypeNumber) {
            ReportCompileError(module, LoadResString(TextMultiplyNeedsNumbers));
            return false;
        }
        long double result;
        if (op == '/') {
            // Tested before dividing and reported as a runtime error, unlike the type faults
            // above, which are compile errors.
            if (right.Number() == 0) {
                value.SetNumber(0);
                ReportRuntimeError(module, LoadResString(TextDivisionByZero));
                return false;
            }
            result = value.Number() / right.Number();
        } else {
            result = value.Number() * right.Number();
        }
        if (!Finite(result)) {
            value.SetNumber(0);
            return false;
        }
        value.SetNumber(result);
    }
}

// Adds and subtracts from left to right. The result type may change on the way: a date minus a
// date becomes a number, to which the next turn can add another number.
bool Additive(TScriptContext* module, ValueBuffer& value, ValueType& type)
{
    if (!Term(module, value, type))
        return false;
    for (;;) {
        char op = 0;
        if (NextIs(module, '+'))
            op = '+';
        else if (NextIs(module, '-'))
            op = '-';
        else
            return true;
        const ValueType left = type;
        // Refused before the right operand is read: objects have no sums, and strings can only be
        // joined.
        if (IsObjectType(left) || (left == TypeString && op == '-')) {
            ReportCompileError(module, LoadResString(TextBadAdditiveTypes));
            return false;
        }
        ValueBuffer right;
        // The left type is the expectation for the right operand, so Factor already refuses a
        // string next to a number or date.
        ValueType rightType = left;
        if (!Term(module, right, rightType))
            return false;
        bool ok = true;
        if (left == TypeString && rightType == TypeString) {
            value.Text.Append(right.Text.View());
        } else if (left == TypeNumber && rightType == TypeNumber) {
            const long double result = op == '+' ? value.Number() + right.Number() : value.Number() - right.Number();
            if (!Finite(result)) {
                value.SetNumber(0);
                return false;
            }
            value.SetNumber(result);
        } else if (left == TypeDate && rightType == TypeNumber) {
            // Dates move by whole days; a fraction is cut off, so adding 1.9 moves one day. The
            // sum is checked as a real number before it is narrowed to a day number.
            const long double days = std::trunc(right.Number());
            const long double moved = op == '+' ? value.Date() + days : value.Date() - days;
            ok = moved >= 0 && moved <= kLastDayNumber && value.Date() != kNoDate;
            if (ok)
                value.SetDate(DayNumber(moved));
        } else if (left == TypeNumber && rightType == TypeDate && op == '+') {
            // Only the sum is defined in this order; a number minus a date falls through to the
            // type error.
            const long double moved = right.Date() + std::trunc(value.Number());
            ok = moved >= 0 && moved <= kLastDayNumber && right.Date() != kNoDate;
            if (ok) {
                value.Clear();
                value.SetDate(DayNumber(moved));
                type = TypeDate;
            }
        } else if (left == TypeDate && rightType == TypeDate && op == '-') {
            // The later date must stand on the left. Equal dates give 0, and an earlier left date
            // is reported as a type error.
            ok = right.Date() <= value.Date();
            if (ok) {
                // Worked out before Clear, which would wipe the left date.
                const long double days = value.Date() - right.Date();
                value.Clear();
                value.SetNumber(days);
                type = TypeNumber;
            }
        } else if (left == TypeTime && rightType == TypeTime) {
            value.SetTime(op == '+' ? AddPartsToSeconds(value.Time(), right.Time())
                                    : SecondsBetween(value.Time(), right.Time()));
        } else {
            ok = false;
        }
        if (!ok) {
            ReportCompileError(module, LoadResString(TextBadAdditiveTypes));
            return false;
        }
    }
}

bool ConstantNotLevel(TScriptContext* module, ValueBuffer& value, ValueType& type)
{
    if (AcceptKeyword(module, TextKeywordNot)) {
        // NOT sets no expectation for what follows, since its operand may start with a number or
        // string that a relation turns into a logical value. It covers the whole relation: NOT 1 =
        // 2 negates the false comparison and gives true.
        type = TypeNone;
        if (!ConstantNotLevel(module, value, type))
            return false;
        if (type != TypeLogical) {
            ReportLogicalExpected(module);
            return false;
        }
        value.SetLogical(!value.Logical());
        return true;
    }
    if (!Additive(module, value, type))
        return false;
    // The two-character relations stand before their one-character beginnings. With "<" tried
    // first, "<=" would be split and leave "=" in the text.
    static const char* const Relations[] = {"<>", ">=", "<=", "=", ">", "<"};
    for (const char* relation : Relations) {
        if (!AcceptSymbol(module, relation))
            continue;
        const std::string_view op(relation);
        const ValueType left = type;
        // Objects can be tested for equality but have no order.
        if (IsObjectType(left) && op != "=" && op != "<>")
            return false;
        ValueBuffer right;
        // The right side must have the left side's type.
        if (!ExpectToken(module, right, left))
            return false;
        const bool equality = op == "=" || op == "<>";
        // Objects are equal when their class says so (the same file, the
        // same record), as in compiled code.
        const int c = IsObjectType(left)
                          ? (ObjectCompare(static_cast<TObjectVariable*>(value.Object()), right.Object(), left) == 0 ? 0 : 1)
                          : CompareTypedValues(value, right, left, equality);
        bool result = false;
        if (op == "<>") result = c != 0;
        else if (op == ">=") result = c >= 0;
        else if (op == "<=") result = c <= 0;
        else if (op == "=") result = c == 0;
        else if (op == ">") result = c > 0;
        else result = c < 0;
        // The operands are cleared only now, after the comparison has used them.
        value.Clear();
        value.SetLogical(result);
        type = TypeLogical;
        return true;
    }
    return true;
}

// One level of И or ИЛИ over the next tighter level.
template <bool (*Tighter)(TScriptContext*, ValueBuffer&, ValueType&)>
bool LogicalLevel(TScriptContext* module, ValueBuffer& value, ValueType& type, std::uint16_t keyword, bool isOr)
{
    if (!Tighter(module, value, type))
        return false;
    // The keyword is consumed only after a logical value; after another type it stays in the text
    // for the caller.
    while (type == TypeLogical && AcceptKeyword(module, keyword)) {
        ValueBuffer right;
        ValueType rightType = TypeNone;
        // The right side is read even when the left already decides the result, because the cursor
        // has to pass it. A fault in it therefore fails the whole constant.
        if (!Tighter(module, right, rightType))
            return false;
        if (rightType != TypeLogical) {
            ReportLogicalExpected(module);
            return false;
        }
        value.SetLogical(isOr ? (value.Logical() || right.Logical()) : (value.Logical() && right.Logical()));
    }
    return true;
}

bool ConstantAndLevel(TScriptContext* module, ValueBuffer& value, ValueType& type)
{
    // AND is the tighter level of the two, so a OR b AND c is read as a OR (b AND c).
    return LogicalLevel<ConstantNotLevel>(module, value, type, TextKeywordAnd, false);
}

bool ConstantOrLevel(TScriptContext* module, ValueBuffer& value, ValueType& type)
{
    return LogicalLevel<ConstantAndLevel>(module, value, type, TextKeywordOr, true);
}

// The literal tried as a number, then as a date by the current picture,
// then as a date by "dd.mm.yy".
bool NumberOrDate(const ShortStr& text, ValueBuffer& value, ValueType& type)
{
    if (text.Empty())
        return false;
    long double number = 0;
    // The number comes first, so a text with one point such as 12.05 is taken as a number, while
    // 01.02.99 goes on to the date attempts.
    if (ShortToFloat(text, number)) {
        value.Clear();
        value.SetNumber(number);
        type = TypeNumber;
        return true;
    }
    // Day 0 is 01.01.1900, a valid date; only kNoDate says "not a date".
    DayNumber day = DateTextToDayNumber(text);
    if (day == kNoDate)
        day = DateTextToDayNumberPic(ShortStr("dd.mm.yy"), text);
    if (day == kNoDate)
        return false;
    value.Clear();
    value.SetDate(day);
    type = TypeDate;
    return true;
}

}  // namespace

bool ReadConstantToken(TScriptContext* module, ValueBuffer& value, ValueType& type)
{
    return ConstantOrLevel(module, value, type);
}

bool ScanNumberDateTime(TScriptContext* module, ValueBuffer& value, ValueType& type, ShortStr& text,
                        bool timeForbidden)
{
    // Emptied at once and filled even when the scan fails: ReadOperand tells from it whether
    // characters were taken.
    text = ShortStr();
    if (!SkipBlanks(module))
        return false;
    bool digit = false;
    bool exponent = false;
    bool afterExponent = false;
    int colons = 0;
    while (ColumnInSourceLine()) {
        const char c = CharAtColumn();
        // The point counts as a digit, so that a date such as 01.02.99 is collected as one
        // literal.
        if ((c >= '0' && c <= '9') || c == '.') {
            digit = true;
            if (exponent)
                afterExponent = true;
        } else if ((c == 'E' || c == 'e') && digit && !exponent) {
            // From here on a sign directly after the E belongs to the literal: 1E-5 is one number,
            // whereas 1-5 stops at the minus and leaves it to Additive.
            exponent = true;
        } else if ((c == '+' || c == '-') && exponent && !afterExponent && text.Length() > 0 &&
                   (text[text.Length() - 1] == 'E' || text[text.Length() - 1] == 'e')) {
        } else if (c == ':' && !timeForbidden && colons < 2) {
            // Two colons are enough for hours, minutes and seconds; a third one ends the literal.
            ++colons;
        } else {
            break;
        }
        text.Append(c);
        ++SourceColumn;
    }
    if (colons == 0)
        return NumberOrDate(text, value, type);
    // A single colon at the end may belong to the surrounding text. For "12:" the column steps
    // back, 12 is tried alone and, if it reads, the colon stays as the next character. Otherwise
    // the column is put back and the whole text is tried as a time.
    if (colons == 1 && text[text.Length() - 1] == ':') {
        --SourceColumn;
        ShortStr number = text;
        number.SetLength(number.Length() - 1);
        if (NumberOrDate(number, value, type)) {
            text = number;
            return true;
        }
        ++SourceColumn;
    }
    const DaySeconds seconds = TextToSeconds(text);
    // A negative result means the text is not a time.
    if (seconds < 0)
        return false;
    value.Clear();
    value.SetTime(seconds);
    type = TypeTime;
    return true;
}

bool ReadNumberLiteral(TScriptContext* module, ValueBuffer& value, ValueType& type)
{
    ShortStr text;
    return ScanNumberDateTime(module, value, type, text, false);
}

// Tells two failures apart: with unterminated false there was no opening quote and another kind of
// operand may be tried; with it true the string was begun and the error is already reported.
bool ReadStringLiteral(TScriptContext* module, ValueBuffer& value, ValueType& type, bool& unterminated)
{
    unterminated = false;
    if (!AcceptChar(module, '"'))
        return false;
    ShortStr text;
    // Only the current source line is searched, so a string cannot run on to the next one.
    while (ColumnInSourceLine()) {
        const char c = CharAtColumn();
        ++SourceColumn;
        if (c != '"') {
            text.Append(c);
            continue;
        }
        // A doubled quote stands for one quote inside the string: "a""b" gives a"b.
        if (ColumnInSourceLine() && CharAtColumn() == '"') {
            text.Append('"');
            ++SourceColumn;
            continue;
        }
        value.Clear();
        value.Text = text;
        type = TypeString;
        return true;
    }
    ReportCompileError(module, LoadResString(TextStringNotClosed));
    unterminated = true;
    return false;
}

bool ReadNamedConstant(TScriptContext* module, ValueBuffer& value, ValueType& type, bool simpleName)
{
    TBuiltinDescriptor* builtin = nullptr;
    // Built-in functions are looked up before variables, so a built-in name wins over a variable
    // of the same name.
    if (FindBuiltinAtCursor(BuiltinFunctions, module, builtin)) {
        // A constant declaration may use only the built-ins flagged as constant-safe; the others
        // are refused by name before they are called.
        if (module != nullptr && module->InConstantDeclaration() && (builtin->Kind & BuiltinConstantSafe) == 0) {
            ShortStr name;
            BuiltinName(builtin, name);
            ReportCompileError(module, FormatShort1(LoadResString(TextNotConstantSafe), name));
            return false;
        }
        value.Clear();
        return CallBuiltinFunctionDirect(module, builtin, value, type);
    }
    ShortStr name;
    bool arrayElement = false;
    // With simpleName the name is a plain identifier; otherwise it may be qualified or name an
    // array element, which is passed on to the variable lookup.
    const bool named = simpleName ? ReadIdentifier(module, name, LongNameLimit)
                                  : ReadQualifiedName(module, name, LongNameLimit, arrayElement);
    if (!named)
        return false;
    // The variable lookup is a hook and may be unset; then a name that is no built-in counts as
    // unknown.
    if (ScriptServices.AccessVariable != nullptr &&
        ScriptServices.AccessVariable(module, name, arrayElement, false, value, type))
        return true;
    // With a module in single-line mode, as set by ParseConstantText, an unknown name fails
    // without this message.
    if (module == nullptr || module->LinesMayContinue()) {
        ShortStr text = LoadResString(TextUnknownName);
        text.Append(' ');
        text.Append(name.View());
        ReportCompileError(module, text);
    }
    return false;
}

// Tries the operand kinds in turn: number, date or time, then string, then name. Each attempt must
// leave the cursor usable for the next.
bool ReadOperand(TScriptContext* module, ValueBuffer& value, ValueType& type, bool simpleName)
{
    const std::uint8_t column = SourceColumn;
    const std::uint16_t lineNo = SourceLineNo;
    ShortStr text;
    if (ScanNumberDateTime(module, value, type, text, false))
        return true;
    // A literal that took characters and is neither number, date nor time
    // is not an operand.
    if (!text.Empty())
        return false;
    // On the same line the cursor must not end up left of where it started. After a move to
    // another line a smaller column is correct and is kept.
    if (SourceLineNo == lineNo && SourceColumn < column)
        SourceColumn = column;
    bool unterminated = false;
    if (ReadStringLiteral(module, value, type, unterminated))
        return true;
    // The open string has been reported; reading on as a name would add a second, misleading
    // message.
    if (unterminated)
        return false;
    return ReadNamedConstant(module, value, type, simpleName);
}

bool ExpectConstant(TScriptContext* module, long double& number)
{
    // The Expect functions set their output only on success, so on failure the caller's variable
    // keeps its value.
    ValueBuffer value;
    if (!ExpectToken(module, value, TypeNumber))
        return false;
    number = value.Number();
    return true;
}

bool ExpectDateConstant(TScriptContext* module, DayNumber& day)
{
    ValueBuffer value;
    if (!ExpectToken(module, value, TypeDate))
        return false;
    day = value.Date();
    return true;
}

bool ExpectParenNumber(TScriptContext* module, long double& number)
{
    return ExpectChar(module, '(') && ExpectConstant(module, number) && ExpectChar(module, ')');
}

bool ExpectLogical(TScriptContext* module, std::uint8_t& logical)
{
    ValueBuffer value;
    // No type is expected at the start, because a logical constant may begin with another type, as
    // in 1 < 2. Only the final type is checked.
    ValueType type = TypeNone;
    if (!ReadConstantToken(module, value, type))
        return false;
    if (type != TypeLogical) {
        ReportLogicalExpected(module);
        return false;
    }
    logical = value.Logical() ? 1 : 0;
    return true;
}

namespace {

// The common frame of ParseConstantText and EvaluateModuleText.
bool EvaluateFrame(TScriptContext* module, bool multiLine, ValueBuffer& value, ValueType& type,
                   bool (*start)(TScriptContext*), bool& readOk)
{
    // The lexer position is global and this may run in the middle of another text, so the caller's
    // position is saved here and restored before returning.
    TLexerState saved;
    SaveLexerState(saved);
    bool wasMultiLine = false;
    bool started = true;
    if (module != nullptr) {
        // The line mode belongs to the module, so the caller's mode is remembered; it also decides
        // below whether a failure is reported.
        wasMultiLine = module->LinesMayContinue();
        module->SetLinesMayContinue(multiLine);
        if (ScriptServices.ResetModuleSymbols != nullptr)
            ScriptServices.ResetModuleSymbols(module);
    }
    started = start(module);
    bool complete = false;
    readOk = false;
    if (started) {
        // A given type is demanded; TypeNone accepts whatever type the text yields.
        readOk = type != TypeNone ? ExpectToken(module, value, type) : ReadConstantToken(module, value, type);
        bool atEnd = false;
        // Complete means that only blanks and comments follow the constant: "2+3" is complete,
        // "2+3 4" is not.
        complete = readOk && SkipBlanksAndComments(nullptr, true, atEnd) && atEnd;
    }
    if (module != nullptr)
        module->SetLinesMayContinue(wasMultiLine);
    // An abort raised during this evaluation must not carry over into the caller's work.
    ScriptAbortFlag = false;
    // Done before the report below, which then runs with the caller's position in place.
    RestoreLexerState(saved);
    if (started && !readOk && (module == nullptr || (wasMultiLine && !IsModuleStopped(module))))
        ReportCompileError(module, LoadResString(TextConstantFailed));
    // The two modes answer different questions: a single text must be one complete constant, while
    // for module lines true only says that the first line could be read.
    return multiLine ? started : complete;
}

// Hands the text to StartWithText, since the start callback receives nothing but the module. It
// must be set right before EvaluateFrame is called.
ShortStr PendingText;

bool StartWithText(TScriptContext*)
{
    SetLexerText(PendingText);
    return true;
}

bool StartWithModuleLines(TScriptContext* module)
{
    if (module == nullptr)
        return false;
    // Line and column count from 1, and the first line must be loaded before anything is scanned.
    // When it cannot be read, the evaluation does not start.
    SourceLineNo = 1;
    SourceColumn = 1;
    return module->ReadLine(SourceLine, ShortStr::MaxLength, 0, 1);
}

}  // namespace

bool ParseConstantText(TScriptContext* module, const ShortStr& text, ValueBuffer& value, ValueType& type)
{
    PendingText = text;
    bool readOk = false;
    return EvaluateFrame(module, false, value, type, StartWithText, readOk);
}

bool EvaluateModuleText(TScriptContext* module, ValueBuffer& value, ValueType& type)
{
    bool readOk = false;
    return EvaluateFrame(module, true, value, type, StartWithModuleLines, readOk);
}

bool RealToByte(TScriptContext* module, std::uint8_t& out, long double number)
{
    // Rounding comes before the range check: 255.4 becomes 255 and passes, 255.6 becomes 256 and
    // is refused.
    const long double rounded = std::nearbyint(number);
    // Written as a negated range so that a value that is not a number, for which every comparison
    // is false, is refused too.
    if (!(rounded >= 0 && rounded <= 255)) {
        ReportRuntimeError(module, LoadResString(TextByteOutOfRange));
        return false;
    }
    out = static_cast<std::uint8_t>(rounded);
    return true;
}

bool RgbTextColour(const ShortStr& text, std::uint32_t& colour, bool& outOfRange)
{
    outOfRange = false;
    const CharSet comma(",");
    // Both counts are checked, so an extra comma refuses the text however the words are counted.
    if (CountWords(text, comma) != 3 || CountChar(text, ',') != 2)
        return false;
    std::uint32_t parts[3] = {};
    for (int n = 1; n <= 3; ++n) {
        int position = 0;
        ShortStr word;
        GetWordN(n, text, comma, position, word);
        std::int32_t value = 0;
        if (!TextToInt(TrimShort(word), value))
            return false;
        // Flags a readable number outside a byte, so that ParseRgbText can name that cause; a part
        // that is no number leaves the flag false.
        if (value < 0 || value > 255) {
            outOfRange = true;
            return false;
        }
        parts[n - 1] = std::uint32_t(value);
    }
    // The first part goes into the lowest byte: "255,128,0" gives 255 + 128 * 256 = 33023. The
    // colour is written only when all three parts are valid.
    colour = parts[0] + parts[1] * 256u + parts[2] * 65536u;
    return true;
}

bool ParseRgbText(TScriptContext* module, const ShortStr& text, std::uint32_t& colour)
{
    bool outOfRange = false;
    if (RgbTextColour(text, colour, outOfRange))
        return true;
    // A part out of range produces two messages, first the cause and then the general one quoting
    // the text.
    if (outOfRange)
        ReportRuntimeError(module, LoadResString(TextByteOutOfRange));
    ShortStr message = LoadResString(TextBadColour);
    message.Append(" \"");
    message.Append(text.View());
    message.Append('"');
    ReportRuntimeError(module, message);
    return false;
}

void ReportByteRangeError(TScriptContext* module)
{
    // Only builds and reports the message; the limits 1 and 255 are fixed text here, and the test
    // itself is up to the caller.
    ShortStr text = LoadResString(14626);
    text.Append(' ');
    text.Append(LoadResString(12009).View());
    text.Append(" 1 ");
    text.Append(LoadResString(12010).View());
    text.Append(" 255");
    ReportRuntimeError(module, text);
}

bool CheckDigitsRange(TScriptContext* module, long double number)
{
    // Both limits are allowed and the number is not rounded first, so 9.4 is refused.
    if (number >= -9 && number <= 9)
        return true;
    ShortStr text = LoadResString(14652);
    text.Append(" -9 ");
    text.Append(LoadResString(14653).View());
    text.Append(" 9");
    ReportRuntimeError(module, text);
    return false;
}

void ReportNumberError(TScriptContext* module, const ShortStr& text)
{
    // The resource text is a template into which the given text is inserted.
    ReportRuntimeError(module, FormatShort1(LoadResString(14660), text));
}

void ReportRecordNumberError(TScriptContext* module, std::int32_t number)
{
    // The number is turned into text first because the template takes a string.
    ReportRuntimeError(module, FormatShort1(LoadResString(14662), IntToShort(number)));
}
