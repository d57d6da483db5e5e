// The expression compiler.
#include "script/compiler/expression_compiler.h"

#include <memory>
#include <set>

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/argument_forms.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_import.h"
#include "script/runtime/byte_code.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/script_messages.h"

using namespace bytecode;

namespace {

// A compiled sub-expression: an operand of its kind (1 constant, 2
// variable, 3 call) or, kind 4, a complete expression.
struct TItem {
    // For kinds 1 to 3 these are bare operand bytes without a form byte; for kind 4 they start
    // with a form byte of their own. Code and Kind have to be set together, because Complete and
    // Binary go by Kind alone when they decide how the bytes are wrapped.
    CodeBytes Code;
    std::uint8_t Kind = OperandNested;
    // TypeNone when the type cannot be told while compiling, as for array elements and properties
    // of the current object.
    ValueType Type = TypeNone;
};

// Turns an item into an expression that can stand alone. A nested item already is one and is
// returned as it is; another kind gets the three-byte head FormSingle, type, kind before its
// operand bytes. Wrapping a nested item a second time would put a head before bytes that are no
// operand.
CodeBytes Complete(const TItem& item)
{
    if (item.Kind == OperandNested)
        return item.Code;
    CodeBytes out{FormSingle, item.Type, item.Kind};
    PutBytes(out, item.Code);
    return out;
}

// Puts both operand kinds into the head, before either operand's bytes, so simple operands go in
// without a FormSingle head. headType is the type the operator works in and resultType the type of
// the outcome; they differ for date - date, for example. The result is built in a local item, so
// callers may pass their own destination as a, as the level functions do with out.
TItem Binary(std::uint8_t op, ValueType headType, ValueType resultType, const TItem& a, const TItem& b)
{
    TItem out;
    out.Code = {FormBinary, headType, a.Kind, op, b.Kind};
    PutBytes(out.Code, a.Code);
    PutBytes(out.Code, b.Code);
    out.Kind = OperandNested;
    out.Type = resultType;
    return out;
}

// Encodes a one-operand operator as a call whose operand follows as a complete expression. The
// result has kind OperandCall, not OperandNested, so an enclosing Binary takes the bytes as a call
// operand and Complete adds a head when it stands alone.
TItem Unary(std::uint8_t operation, ValueType type, const TItem& operand)
{
    TItem out;
    PutCallHead(out.Code, CallUnary, operation, type, 0);
    PutBytes(out.Code, Complete(operand));
    out.Kind = OperandCall;
    out.Type = type;
    return out;
}

// Columns count from 1, and after the last character the column is Length() + 1; Current then
// yields '\0' instead of reading past the text.
bool InLine() { return SourceColumn >= 1 && SourceColumn <= SourceLine.Length(); }
char Current() { return InLine() ? SourceLine.At(SourceColumn) : '\0'; }

// The character at the lexer position after blanks and comments ('\0' at
// the end of a line that does not continue).
bool Peek(TCompiler* compiler, char& c)
{
    if (!SkipBlanks(compiler))
        return false;
    c = Current();
    return true;
}

// Looks for an operator after an operand: blanks and comments are passed
// (across lines, as statements may continue), but when no operator follows
// the lexer goes back, so that the statement ends where its text does and
// messages and position records point there.
template <typename F>
bool Probe(TCompiler* compiler, F accept)
{
    // Skipping blanks can move on to another line, so the line text is copied along with its
    // number and column. All three are put back together; restoring just the column would leave it
    // pointing into the wrong line.
    const ShortStr line = SourceLine;
    const std::uint16_t lineNo = SourceLineNo;
    const std::uint8_t column = SourceColumn;
    bool atEnd = false;
    // The end of the text is tested before accept runs, so accept can rely on a character being
    // there. When accept succeeds the lexer stays where accept left it.
    if (SkipBlanksToEnd(compiler, atEnd) && !atEnd && accept())
        return true;
    SourceLine = line;
    SourceLineNo = lineNo;
    SourceColumn = column;
    return false;
}

// The operator character at the lexer position, when it is one of those.
bool ProbeChar(TCompiler* compiler, std::string_view chars, char& found)
{
    return Probe(compiler, [&] {
        found = Current();
        return found != '\0' && chars.find(found) != std::string_view::npos;
    });
}

// The characters that keep ParseDesignator's loop running: those of a name and the three that end
// the name and select an element or a member.
bool IsDesignatorChar(char c) { return IsIdentifierChar(c) || c == '!' || c == '[' || c == '.'; }

bool Compatible(ValueType a, ValueType b) { return TypesCompatible(a, b); }

void Error(TCompiler* compiler, std::string_view text) { ReportCompileError(compiler, ShortStr(text)); }

// The levels call each other in a circle, since an operand may hold a parenthesised expression
// that starts again at OrLevel. From loosest to tightest the chain is OrLevel, AndLevel, NotLevel,
// AddLevel, MulLevel, UnaryLevel, Primary.
bool OrLevel(TCompiler* c, TItem& out, ValueType expected);
bool UnaryLevel(TCompiler* c, TItem& out, ValueType expected);
bool NotLevel(TCompiler* c, TItem& out, ValueType expected);
bool OperandFromDesignator(TCompiler* c, TItem& out, ValueType expected);

// Folds to the left: a И b И c becomes (a И b) И c, the item built so far being the left operand
// of the next round.
bool AndLevel(TCompiler* c, TItem& out, ValueType expected)
{
    if (!NotLevel(c, out, expected))
        return false;
    // The left type is tested before the keyword is looked for. After a left side that cannot be
    // logical the keyword stays unread, and the caller finds it in the text.
    while (Compatible(out.Type, TypeLogical) && Probe(c, [&] { return AcceptKeyword(c, TextKeywordAnd); })) {
        TItem right;
        // Just the first operand is compiled with the caller's expected type; from the second on
        // the operator itself demands a logical value.
        if (!NotLevel(c, right, TypeLogical))
            return false;
        if (!Compatible(right.Type, TypeLogical)) {
            ReportLogicalExpected(c);
            return false;
        }
        out = Binary(OperatorAnd, TypeLogical, TypeLogical, out, right);
    }
    return true;
}

// Takes its operands from AndLevel, which makes И bind tighter: a ИЛИ b И c becomes a ИЛИ (b И c).
// The loop follows the same pattern as in AndLevel.
bool OrLevel(TCompiler* c, TItem& out, ValueType expected)
{
    if (!AndLevel(c, out, expected))
        return false;
    while (Compatible(out.Type, TypeLogical) && Probe(c, [&] { return AcceptKeyword(c, TextKeywordOr); })) {
        TItem right;
        if (!AndLevel(c, right, TypeLogical))
            return false;
        if (!Compatible(right.Type, TypeLogical)) {
            ReportLogicalExpected(c);
            return false;
        }
        out = Binary(OperatorOr, TypeLogical, TypeLogical, out, right);
    }
    return true;
}

// Maps a type code to its row or column in the two tables below. Codes 0 to 4 keep their number
// and 7 takes place 5; -1 marks a type the tables do not cover.
int TableIndex(ValueType t)
{
    switch (t) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    case 7: return 5;
    default: return -1;
    }
}

// The left type selects the row, the right type the column. 0 means that the table settles no
// type, either because the pair has none or because one side is not covered; it is not an error by
// itself. AdditiveTypes decides what is refused and overrides the table for some pairs.
ValueType PlusTable(ValueType l, ValueType r)
{
    static const ValueType table[6][6] = {
        {0, 0, 2, 3, 4, 7}, {0, 1, 0, 3, 0, 7}, {2, 2, 2, 2, 2, 2},
        {3, 3, 0, 1, 0, 0}, {4, 4, 4, 4, 4, 4}, {7, 7, 7, 7, 7, 7},
    };
    const int i = TableIndex(l), j = TableIndex(r);
    return i < 0 || j < 0 ? 0 : table[i][j];
}

// Read like PlusTable but not symmetric, because the order of the operands matters: the pair (3,
// 1) gives 3, while (1, 3) gives 0.
ValueType MinusTable(ValueType l, ValueType r)
{
    static const ValueType table[6][6] = {
        {0, 0, 2, 1, 4, 7}, {1, 1, 0, 3, 0, 7}, {2, 2, 2, 2, 2, 2},
        {0, 3, 0, 1, 0, 0}, {4, 4, 4, 4, 4, 4}, {7, 7, 7, 7, 7, 7},
    };
    const int i = TableIndex(l), j = TableIndex(r);
    return i < 0 || j < 0 ? 0 : table[i][j];
}

// Both sides must be times when one is: 22046, a blank and the pair.
bool CheckTimes(TCompiler* c, ValueType l, ValueType r)
{
    // Both sides have to be known as times. An untyped side, which TypesCompatible may let through
    // elsewhere, is not enough here.
    if (l == TypeTime && r == TypeTime)
        return true;
    ShortStr pair;
    TypePairText(l, r, pair);
    Error(c, ResText(TextIncompatibleTypes) + " " + std::string(pair.View()));
    return false;
}

// Yields two types: result is what the expression has afterwards and what the next operator sees
// on its left, head is written into the code as the type the operator works in. On a false return
// the message has been given and both outputs are meaningless.
bool AdditiveTypes(TCompiler* c, bool plus, ValueType l, ValueType r, ValueType& result, ValueType& head)
{
    if (plus) {
        if (IsObjectType(l)) {
            ReportTypeNamed(c, TextOperatorNotAllowed, l);
            return false;
        }
        result = PlusTable(l, r);
        // The table's answer is looked at before the dates, so where it says string the date rules
        // below are not reached.
        if (result == TypeString) {
            // Exactly one side is a date, whichever it is: the other counts as days and the sum is
            // a date. This overrides the table, which has no entry for number plus date in every
            // order and form, such as a date with an untyped side.
            head = TypeString;
        } else if ((l == TypeDate) != (r == TypeDate)) {
            result = head = TypeDate;
        } else if (l == TypeDate && r == TypeDate) {
            ReportTypeNamed(c, TextOperatorNotAllowed, TypeDate);
            return false;
        } else if (l == TypeTime || r == TypeTime) {
            if (!CheckTimes(c, l, r))
                return false;
            head = TypeTime;
        } else {
            head = TypeNumber;
        }
        return true;
    }
    // Subtraction has no meaning for text, so a string on the left is refused here, whereas for +
    // it selects joining.
    if (l == TypeString || IsObjectType(l)) {
        ReportTypeNamed(c, TextOperatorNotAllowed, l);
        return false;
    }
    result = MinusTable(l, r);
    // Date minus date is a number of days, so result and head both become TypeNumber. With another
    // right side the operator works on dates, and result stays what MinusTable gave, which is 0
    // when the right side is untyped.
    if (l == TypeDate) {
        if (r == TypeDate)
            result = head = TypeNumber;
        else
            head = TypeDate;
    } else if (r == TypeNumber) {
        head = TypeNumber;
    } else if (l == TypeTime || r == TypeTime) {
        if (!CheckTimes(c, l, r))
            return false;
        head = TypeTime;
    } else {
        head = TypeNumber;
    }
    return true;
}

// Folds to the left, so 8 / 4 / 2 is (8 / 4) / 2 = 1. The loop ends when neither character
// follows, and Probe has then put the lexer back behind the last operand.
bool MulLevel(TCompiler* c, TItem& out, ValueType expected)
{
    if (!UnaryLevel(c, out, expected))
        return false;
    for (;;) {
        char ch = 0;
        if (!ProbeChar(c, "*/", ch))
            return true;
        // Checked once an operator has been seen, not before: a text or an object without * or /
        // behind it has to pass through this level unchanged.
        if (!Compatible(out.Type, TypeNumber)) {
            ReportTypeMismatch(c, out.Type, TypeNumber);
            return false;
        }
        ++SourceColumn;
        TItem right;
        if (!UnaryLevel(c, right, out.Type))
            return false;
        out = Binary(ch == '*' ? OperatorMultiply : OperatorDivide, TypeNumber, TypeNumber, out, right);
    }
}

// Operands come from MulLevel, so 2 + 3 * 4 adds 2 and a nested 3 * 4. Folding to the left gives
// 10 - 4 - 3 = 3.
bool AddLevel(TCompiler* c, TItem& out, ValueType expected)
{
    if (!MulLevel(c, out, expected))
        return false;
    for (;;) {
        char ch = 0;
        if (!ProbeChar(c, "+-", ch))
            return true;
        ++SourceColumn;
        TItem right;
        if (!MulLevel(c, right, out.Type))
            return false;
        // The types are worked out anew in each round from the result so far. In date - date + 5
        // the first round leaves a number, so the second is plain number addition; a date on the
        // right there would make the sum a date again.
        ValueType result = 0, head = 0;
        if (!AdditiveTypes(c, ch == '+', out.Type, right.Type, result, head))
            return false;
        out = Binary(ch == '+' ? OperatorAdd : OperatorSubtract, head, result, out, right);
    }
}

// Handles НЕ and one relation. The operand of НЕ is read by this same function, so НЕ a = b means
// НЕ (a = b), the relation being part of the operand.
bool NotLevel(TCompiler* c, TItem& out, ValueType expected)
{
    // НЕ can follow НЕ without passing through another level, so the depth has to be counted here
    // as well as in UnaryLevel. Both guards keep a long chain in the source from using up the
    // stack.
    TNestingGuard depth(c);
    if (!depth.Ok)
        return false;
    if (AcceptKeyword(c, TextKeywordNot)) {
        TItem operand;
        if (!NotLevel(c, operand, TypeLogical))
            return false;
        if (!Compatible(operand.Type, TypeLogical)) {
            ReportLogicalExpected(c);
            return false;
        }
        out = Unary(UnaryNot, TypeLogical, operand);
        return true;
    }
    if (!AddLevel(c, out, expected))
        return false;
    // The order matters. The two-character relations have to be tried first; otherwise "<" would
    // match the start of "<=" or "<>" and leave the second character to be read as an operand.
    static const struct {
        const char* Text;
        std::uint8_t Op;
    } relations[] = {{"<>", OperatorNotEqual}, {">=", OperatorGreaterEqual}, {"<=", OperatorLessEqual},
                     {"=", OperatorEqual},     {">", OperatorGreater},       {"<", OperatorLess}};
    for (const auto& relation : relations) {
        // A failed probe restores the position, so each entry of the table is tried from the same
        // place.
        if (!Probe(c, [&] { return AcceptSymbol(c, relation.Text); }))
            continue;
        TItem right;
        // The right side is a whole NotLevel, so a = b = c is read as a = (b = c) and НЕ may stand
        // directly after a relation. This is also why no loop is needed: further relations are
        // taken in by the right side.
        if (!NotLevel(c, right, out.Type))
            return false;
        // Objects have no order, so they can be tested for equality and inequality but not for
        // greater or less.
        if (IsObjectType(out.Type) && relation.Op != OperatorEqual && relation.Op != OperatorNotEqual) {
            ReportTypeNamed(c, TextOperatorNotAllowed, out.Type);
            return false;
        }
        if (!Compatible(out.Type, right.Type)) {
            ReportTypeMismatch(c, out.Type, right.Type);
            return false;
        }
        out = Binary(relation.Op, TypeLogical, TypeLogical, out, right);
        return true;
    }
    return true;
}

// The sign checks against the expected type (skipped for logical and
// object contexts).
bool SignAllowed(TCompiler* c, bool plus, ValueType expected, ValueType operand)
{
    if (expected == TypeLogical || IsObjectType(expected))
        return true;
    // A plus sign is allowed when both the expected type and the operand are strings or neither
    // is; a minus sign just requires that no string is expected. As the right side of an addition
    // is compiled with the left type as expected, text + -5 is refused here, and the message names
    // the expected type.
    const bool ok = plus ? (expected == TypeString) == (operand == TypeString) : expected != TypeString;
    if (!ok)
        ReportTypeNamed(c, TextOperatorNotAllowed, expected);
    return ok;
}

// Chooses by the first character: a digit starts a number, date or time, a quote starts a string,
// and anything else is left to the designator parser. Signs and parentheses do not arrive here,
// UnaryLevel having taken them.
bool Primary(TCompiler* c, TItem& out, ValueType expected)
{
    char ch = 0;
    if (!Peek(c, ch))
        return false;
    ValueBuffer value;
    ValueType type = TypeNone;
    if (ch >= '0' && ch <= '9') {
        // The digit scanner decides between number, date and time by itself. Every failure ends in
        // one message that lists these three types.
        if (!ReadNumberLiteral(c, value, type) || (type != TypeNumber && type != TypeDate && type != TypeTime)) {
            ShortStr names;
            TypeSetNames(TypeBit(TypeNumber) | TypeBit(TypeDate) | TypeBit(TypeTime), names);
            Error(c, ResText(TextBadLiteral) + " " + std::string(names.View()));
            return false;
        }
        out.Code.clear();
        // The result can be ignored, because the test above leaves three types and
        // EmitConstantOperand handles all of them.
        EmitConstantOperand(out.Code, value, type);
        out.Kind = OperandConstant;
        out.Type = type;
        return true;
    }
    if (ch == '"') {
        bool unterminated = false;
        if (!ReadStringLiteral(c, value, type, unterminated)) {
            if (unterminated)
                ReportCompileError(c, LoadResString(TextStringLiteralFailed));
            return false;
        }
        out.Code.clear();
        EmitConstantOperand(out.Code, value, TypeString);
        out.Kind = OperandConstant;
        out.Type = TypeString;
        return true;
    }
    return OperandFromDesignator(c, out, expected);
}

// Reads a prefix or a primary and then the postfix operators. A sign reads its operand through
// this same function, postfixes included, so -2 ^ 2 is -(2 ^ 2) = -4.
bool UnaryLevel(TCompiler* c, TItem& out, ValueType expected)
{
    TNestingGuard depth(c);
    if (!depth.Ok)
        return false;
    char ch = 0;
    if (!Peek(c, ch))
        return false;
    if (ch == '(') {
        ++SourceColumn;
        ValueType type = expected;
        CodeBytes inner;
        // CompileExpression delivers a complete expression, with its form byte, which is why the
        // item must be marked OperandNested. type goes in as the expected type and comes back as
        // the type found.
        if (!CompileExpression(c, inner, type) || !ExpectChar(c, ')'))
            return false;
        out.Code = std::move(inner);
        out.Kind = OperandNested;
        out.Type = type;
    } else if (ch == '+') {
        ++SourceColumn;
        // A plus sign emits no code; the operand passes through unchanged once the sign is
        // allowed.
        if (!UnaryLevel(c, out, expected) || !SignAllowed(c, true, expected, out.Type))
            return false;
    } else if (ch == '-') {
        ++SourceColumn;
        TItem operand;
        if (!UnaryLevel(c, operand, expected))
            return false;
        if (!Compatible(operand.Type, TypeNumber)) {
            ReportTypeMismatch(c, operand.Type, TypeNumber);
            return false;
        }
        if (!SignAllowed(c, false, expected, operand.Type))
            return false;
        out = Unary(UnaryNegate, TypeNumber, operand);
    } else if (!Primary(c, out, expected)) {
        return false;
    }
    char postfix = 0;
    // At most one % is taken, and before ^, so 50 % ^ 2 is (0.5) ^ 2 = 0.25.
    if (ProbeChar(c, "%", postfix)) {
        ++SourceColumn;
        if (!Compatible(out.Type, TypeNumber)) {
            ReportTypeMismatch(c, out.Type, TypeNumber);
            return false;
        }
        out = Unary(UnaryPercent, TypeNumber, out);
    }
    // Unlike with %, the type is tested first: after an operand that cannot be a number the ^
    // stays unread and no message is given here.
    if (Compatible(out.Type, TypeNumber) && ProbeChar(c, "^", postfix)) {
        ++SourceColumn;
        TItem right;
        // The exponent is read by UnaryLevel, which takes in any further ^ itself. That makes the
        // operator right-associative, 2 ^ 3 ^ 2 being 2 ^ 9 = 512, and allows a signed exponent as
        // in 2 ^ -1.
        if (!UnaryLevel(c, right, out.Type))
            return false;
        if (!Compatible(right.Type, TypeNumber)) {
            ReportTypeMismatch(c, right.Type, TypeNumber);
            return false;
        }
        out = Binary(OperatorPower, TypeNumber, TypeNumber, out, right);
    }
    return true;
}

// Returns null for an unknown name; reporting that is up to the caller, because some callers
// declare the name instead.
TSymbolEntry* Lookup(TCompiler* c, std::string_view name)
{
    TSymbolEntry* entry = nullptr;
    std::int32_t index = 0;
    return FindSymbol(c->Symbols, name, entry, index) ? entry : nullptr;
}

// The value type of a property of an object type (0 when it has none).
ValueType PropertyType(ValueType objectType, std::string_view name)
{
    // A temporary variable of the type is created to ask it for its properties. The deleter
    // disposes of it on every way out, and the type is read from the property before that happens.
    std::unique_ptr<TObjectVariable, void (*)(TObjectVariable*)> object(
        CreateVariableForType("", objectType), [](TObjectVariable* o) { DisposeObject(o); });
    TTypedValue* property = nullptr;
    if (object == nullptr || !FindPropertyIndex(object.get(), name, property) || property == nullptr)
        return TypeNone;
    return property->Type;
}

// Compiles a name being read. In contrast to CompileDesignator it declares nothing, so an unknown
// plain name is an error. The designator kind is settled first, then the symbol kind decides
// whether the operand is a constant, a variable reference or a call.
bool OperandFromDesignator(TCompiler* c, TItem& out, ValueType expected)
{
    (void)expected;
    TDesignator d;
    if (!ParseDesignator(c, d, LongNameLimit))
        return false;
    out.Code.clear();
    if (d.Kind == DesignatorLibraryRoutine) {
        // The import has to come before the lookup, since the name is searched for in the symbol
        // table afterwards.
        if (!ImportLibrary(c, d.Second, ImportQualifiedName)) {
            ReportUndeclared(c, d.Name);
            return false;
        }
        TSymbolEntry* entry = Lookup(c, d.Name);
        if (entry == nullptr) {
            ReportUndeclared(c, d.Name);
            return false;
        }
        if (entry->Kind != SymbolRoutine) {
            Error(c, ResText(TextNameClash) + " " + DisplayName(d.Name) + " " + ResText(TextNotScriptRoutine) +
                         ResText(TextNotScriptRoutineTail));
            return false;
        }
        out.Kind = OperandCall;
        return CompileRoutineCall(c, out.Code, entry, out.Type);
    }
    // A built-in name followed by "[" or "!" is not an array element. ParseDesignator stops in
    // front of that character, so CompileBuiltinFunction still finds it in the text.
    TSymbolEntry* entry = Lookup(c, d.Name);
    if (d.Kind == DesignatorElement && entry != nullptr && entry->Kind == SymbolBuiltin)
        d.Kind = DesignatorSimple;
    if (d.Kind == DesignatorSimple) {
        if (entry == nullptr) {
            ReportUndeclared(c, d.Name);
            return false;
        }
        // Array names have no case here: without a key they fall to the default and are reported
        // as undeclared. For calls the callee fills in out.Type, for the other kinds it is set
        // here.
        switch (entry->Kind) {
        case SymbolBuiltin:
            out.Kind = OperandCall;
            return CompileBuiltinFunction(c, out.Code, static_cast<TBuiltinSymbol*>(entry->Symbol)->Builtin,
                                          out.Type);
        case SymbolLocalVariable:
        case SymbolGlobalVariable:
        case SymbolRequisite:
        case SymbolDefinition:
            out.Kind = OperandVariable;
            // Requisites read as strings, while the type of a definition is left open until run
            // time. Variables have the type they were declared with.
            out.Type = entry->Kind == SymbolRequisite    ? TypeString
                       : entry->Kind == SymbolDefinition ? TypeNone
                                                         : entry->Symbol->Type;
            return EmitVariableReference(c, out.Code, entry);
        case SymbolOwnProperty:
            out.Kind = OperandVariable;
            out.Type = TypeNone;
            return EmitPropertyReference(c, out.Code, nullptr, d.Name);
        case SymbolMethod:
        case SymbolBoundRoutine:
            out.Kind = OperandCall;
            return CompileMethodCall(c, out.Code, nullptr, out.Type, entry);
        case SymbolRoutine:
            out.Kind = OperandCall;
            return CompileRoutineCall(c, out.Code, entry, out.Type);
        case SymbolConstant: {
            // The value itself goes into the code, so nothing in the byte code refers back to the
            // constant's name.
            auto* constant = static_cast<TConstantSymbol*>(entry->Symbol);
            out.Kind = OperandConstant;
            out.Type = constant->Type;
            return EmitConstantOperand(out.Code, constant->Value, constant->Type);
        }
        default:
            ReportUndeclared(c, d.Name);
            return false;
        }
    }
    if (d.Kind == DesignatorElement) {
        if (entry == nullptr) {
            ReportUndeclared(c, d.Name);
            return false;
        }
        if (entry->Kind != SymbolLocalArray && entry->Kind != SymbolGlobalArray) {
            ReportNameMessage(c, DisplayName(d.Name), {TextNotScriptRoutine, TextNotVariable});
            return false;
        }
        // The element's type is open, because an array may hold values of different types.
        // EmitVariableReference also reads the key from the source, the lexer standing on "!" or
        // "[".
        out.Kind = OperandVariable;
        out.Type = TypeNone;
        return EmitVariableReference(c, out.Code, entry);
    }
    // An object's member.
    if (entry == nullptr) {
        ReportUndeclared(c, d.Name);
        return false;
    }
    if (!IsVariableKind(entry->Kind)) {
        ReportNameMessage(c, DisplayName(d.Name), {TextNotScriptRoutine, TextNotVariable});
        return false;
    }
    const ValueType objectType = entry->Symbol->Type;
    if (!IsObjectType(objectType)) {
        ReportCompileError(c, LoadResString(TextNotObject));
        return false;
    }
    // Member names are looked up in the same symbol table as other names. Finding nothing is no
    // error: the name is then written as a property, and PropertyType leaves the type at 0 when
    // the object type does not have it.
    TSymbolEntry* member = Lookup(c, d.Second);
    if (member != nullptr && (member->Kind == SymbolMethod || member->Kind == SymbolBoundRoutine)) {
        out.Kind = OperandCall;
        return CompileMethodCall(c, out.Code, entry, out.Type, member);
    }
    if (member != nullptr && member->Kind != SymbolOwnProperty) {
        ReportNameMessage(c, DisplayName(d.Second), {TextNotScriptRoutine, TextMemberIsOtherName});
        return false;
    }
    out.Kind = OperandVariable;
    out.Type = PropertyType(objectType, d.Second);
    return EmitPropertyReference(c, out.Code, entry, d.Second);
}

// One part of a "!" key: a literal or a plain name, with its operand kind.
bool KeyPart(TCompiler* c, CodeBytes& code)
{
    char ch = 0;
    if (!Peek(c, ch))
        return false;
    ValueBuffer value;
    ValueType type = TypeNone;
    CodeBytes operand;
    std::uint8_t kind = OperandConstant;
    if (ch >= '0' && ch <= '9') {
        if (!ReadNumberLiteral(c, value, type))
            return false;
        EmitConstantOperand(operand, value, type);
    } else if (ch == '"') {
        bool unterminated = false;
        if (!ReadStringLiteral(c, value, type, unterminated))
            return false;
        type = TypeString;
        EmitConstantOperand(operand, value, type);
    } else if (IsIdentifierStart(ch)) {
        std::string name;
        while (InLine() && IsIdentifierChar(Current())) {
            // Characters beyond the limit are dropped but still passed over, so the rest of a long
            // name is not taken for the next token.
            if (name.size() < std::size_t(LongNameLimit))
                name += Current();
            ++SourceColumn;
        }
        TSymbolEntry* entry = Lookup(c, name);
        if (entry == nullptr) {
            ReportUndeclared(c, name);
            return false;
        }
        if (entry->Kind == SymbolConstant) {
            auto* constant = static_cast<TConstantSymbol*>(entry->Symbol);
            type = constant->Type;
            EmitConstantOperand(operand, constant->Value, type);
        } else if (entry->Kind == SymbolLocalVariable || entry->Kind == SymbolGlobalVariable ||
                   entry->Kind == SymbolRequisite || entry->Kind == SymbolDefinition) {
            kind = OperandVariable;
            type = entry->Kind == SymbolRequisite ? TypeString : entry->Symbol->Type;
            if (!EmitVariableReference(c, operand, entry))
                return false;
        } else {
            ReportNameMessage(c, DisplayName(name), {TextNotScriptRoutine, TextNotVariable});
            return false;
        }
    } else {
        ReportCompileError(c, LoadResString(TextNoName));
        return false;
    }
    // A key part has to be untyped, a number or some kind of string. A date or time literal such
    // as 12:30 is read successfully above and refused here.
    if (type != 0 && type != 1 && !IsStringKind(type)) {
        Error(c, ResText(TextBadKeyType) + ": " + std::string(ValueTypeName(type).View()));
        return false;
    }
    PutByte(code, kind);
    PutBytes(code, operand);
    return true;
}

// Writes the key in one of two layouts. a!1!2 gives 0, the count 2 and two parts; a[x + 1] gives 1
// and one complete expression. The lexer has to stand on the "!" or "[" at which ParseDesignator
// stopped.
bool ElementKey(TCompiler* c, CodeBytes& code)
{
    if (AcceptChar(c, '!')) {
        // The parts are gathered separately because their count precedes them in the code and is
        // known just after the last one.
        CodeBytes parts;
        int count = 0;
        // A further "!" has to follow the part directly, a blank before it ends the key. Blanks
        // after a "!" are passed over by KeyPart.
        do {
            // The count is stored in one byte, so a 256th part is refused before it is read.
            if (count == 255) {
                ReportUnexpectedToken(c);
                return false;
            }
            if (!KeyPart(c, parts))
                return false;
            ++count;
        } while (InLine() && Current() == '!' && (++SourceColumn, true));
        PutByte(code, 0);
        PutByte(code, std::uint8_t(count));
        PutBytes(code, parts);
        return true;
    }
    if (!ExpectChar(c, '['))
        return false;
    ValueType type = TypeNone;
    CodeBytes key;
    if (!CompileExpression(c, key, type))
        return false;
    if (type != 0 && type != 1 && !IsStringKind(type)) {
        Error(c, ResText(TextBadKeyType) + ": " + std::string(ValueTypeName(type).View()));
        return false;
    }
    if (!ExpectChar(c, ']'))
        return false;
    PutByte(code, 1);
    PutBytes(code, key);
    return true;
}

// With the digit-suffix option a simple name that ends in digits, is no
// symbol itself and whose stem is an array reads as an element of the stem
// with the digits as key: the line gets "!" before the digits. When the stem
// is no symbol at all the user decides, once per stem and compile.
void RewriteDigitSuffix(TCompiler* c, TDesignator& d)
{
    std::size_t digits = 0;
    while (digits < d.Name.size() && d.Name[d.Name.size() - 1 - digits] >= '0' &&
           d.Name[d.Name.size() - 1 - digits] <= '9')
        ++digits;
    if (digits == 0 || digits == d.Name.size() || Lookup(c, d.Name) != nullptr)
        return;
    // The lexer stands right behind the name. In the line A12+1 it is at column 4 and there are
    // two digits, so the first digit is at column 2.
    const std::size_t column = std::size_t(SourceColumn) - digits;  // the first digit
    // Inserting needs room for one more character, or the end of a full line would be lost. The
    // digits in the line are also compared with those of the name, because a name cut at the
    // length limit no longer ends where the lexer stands.
    if (column < 1 || SourceLine.Length() >= ShortStr::MaxLength ||
        SourceLine.View().substr(column - 1, digits) != std::string_view(d.Name).substr(d.Name.size() - digits))
        return;
    std::string stem = d.Name.substr(0, d.Name.size() - digits);
    if (stem.size() > std::size_t(ShortNameLimit))
        stem.resize(std::size_t(ShortNameLimit));
    TSymbolEntry* entry = Lookup(c, stem);
    if (entry != nullptr && entry->Kind != SymbolLocalArray && entry->Kind != SymbolGlobalArray)
        return;
    if (entry == nullptr) {
        // Just refusals are remembered. After a yes in an assignment CompileDesignator declares
        // the stem as an array, so the lookup above finds it the next time; a name being read is
        // not declared that way.
        std::set<std::string>& declined = c->Shared->DeclinedArrayNames;
        if (declined.count(stem) != 0)
            return;
        const ShortStr question =
            FormatShort2(LoadResString(TextDigitSuffixQuestion), ShortStr(d.Name), ShortStr(stem));
        if (!AskYesNo(nullptr, question.View(), BoxQuestion | BoxYesNo)) {
            declined.insert(stem);
            return;
        }
    }
    std::string line(SourceLine.View());
    // A12+1 becomes A!12+1 and the lexer moves back to column 2, onto the new "!". ElementKey then
    // reads the 12 as an ordinary key part. The change is made to the current line in memory.
    line.insert(column - 1, "!");
    SourceLine = ShortStr(line);
    SourceColumn = std::uint8_t(column);
    d.Name = stem;
    d.Kind = DesignatorElement;
}

}  // namespace

std::string Quoted(std::string_view name) { return "\"" + DisplayName(name) + "\""; }

// Joins the clash text, the name as given and the listed texts in their order, separated by
// blanks. The name is not quoted here, so callers pass Quoted or DisplayName as the message needs.
void ReportNameMessage(TCompiler* compiler, std::string_view name, std::initializer_list<std::uint16_t> texts)
{
    std::string text = ResText(TextNameClash) + " " + std::string(name);
    for (std::uint16_t id : texts)
        text += " " + ResText(id);
    Error(compiler, text);
}

void ReportTypeMismatch(TCompiler* compiler, ValueType first, ValueType second)
{
    ShortStr text;
    TypeMismatchText(first, second, text);
    ReportCompileError(compiler, text);
}

void ReportUndeclared(TCompiler* compiler, std::string_view name)
{
    Error(compiler, ResText(TextUndeclaredName) + " " + Quoted(name));
}

void ReportTypeNamed(TCompiler* compiler, std::uint16_t text, ValueType type)
{
    Error(compiler, ResText(text) + " " + std::string(ValueTypeName(type).View()));
}

bool IsVariableKind(std::uint8_t kind)
{
    // Relies on the order of the symbol kinds: everything from SymbolLocalVariable to
    // SymbolGlobalArray counts as a variable. A new kind placed between them would be accepted
    // too. Arrays are included, so callers that want a plain variable have to exclude them.
    return (kind >= SymbolLocalVariable && kind <= SymbolGlobalArray) || kind == SymbolRequisite ||
           kind == SymbolDefinition;
}

void WarnLoopVariable(TCompiler* compiler, TSymbolEntry* entry, int mode)
{
    // The kind has to be tested before the cast, since InLoop belongs to TVariableSymbol and other
    // symbols are of other classes.
    if (entry == nullptr || !IsVariableKind(entry->Kind) || !static_cast<TVariableSymbol*>(entry->Symbol)->InLoop)
        return;
    // This gives a warning and not an error, so compilation continues. Other modes pass silently.
    if (mode != DesignatorAssignment && mode != DesignatorByReference)
        return;
    const std::uint16_t text = mode == DesignatorAssignment ? TextLoopVariableAssigned : TextLoopVariableByReference;
    ReportWarning(compiler, ShortStr(ResText(text) + " (" + DisplayName(entry->Symbol->Name) + ")"));
}

TSymbolEntry* DeclareLocal(TCompiler* compiler, std::string_view name, ValueType type, bool array)
{
    auto* symbol = new (std::nothrow) TVariableSymbol;
    if (symbol == nullptr)
        return nullptr;
    symbol->Name = std::string(name);
    symbol->Type = array ? TypeArray : type;
    // Variables and arrays are numbered by separate counters, so a variable and an array may have
    // the same slot number; the reference byte in the code tells them apart.
    symbol->Slot = array ? compiler->LocalArrayCount : compiler->LocalVariableCount;
    if (!DeclareSymbol(compiler, array ? SymbolLocalArray : SymbolLocalVariable, symbol))
        return nullptr;
    // Counted after the declaration has succeeded, so a refused name uses up no slot.
    ++(array ? compiler->LocalArrayCount : compiler->LocalVariableCount);
    TSymbolEntry* entry = nullptr;
    std::int32_t index = 0;
    FindSymbol(compiler->Symbols, name, entry, index);
    return entry;
}

// The entry point for a full expression. type is the expected type on the way in and the type
// found on the way out; it guides the sign checks but a different type is not refused here. Code
// is appended after the whole expression has compiled, so on failure code and type are unchanged.
bool CompileExpression(TCompiler* compiler, CodeBytes& code, ValueType& type)
{
    TItem item;
    if (!OrLevel(compiler, item, type))
        return false;
    type = item.Type;
    PutBytes(code, Complete(item));
    return true;
}

// As CompileExpression, but the type found has to be compatible. On a mismatch the expression's
// bytes have already been appended, so after false the caller must not go on using the buffer.
bool CompileExpressionOfType(TCompiler* compiler, CodeBytes& code, ValueType type)
{
    ValueType found = type;
    if (!CompileExpression(compiler, code, found))
        return false;
    if (!TypesCompatible(found, type)) {
        ReportTypeMismatch(compiler, found, type);
        return false;
    }
    return true;
}

// Splits the source into a name, a kind and a second name without consulting the symbol table,
// apart from the digit-suffix rewrite. For an element the lexer is left on "!" or "[" so that
// ElementKey can read the key; for the other kinds it stands behind the last name. Name and Second
// come from the same source text, cut to limit.
bool ParseDesignator(TCompiler* compiler, TDesignator& d, int limit)
{
    d = TDesignator();
    if (!SkipBlanks(compiler))
        return false;
    // A bracket at the very start cannot be a key, as there is no array name before it. It opens
    // the form ["library"].routine, with the library in Second and the routine in Name.
    if (Current() == '[') {
        ++SourceColumn;
        ValueBuffer library;
        ValueType type = TypeNone;
        bool unterminated = false;
        if (!ReadStringLiteral(compiler, library, type, unterminated)) {
            if (!unterminated)
                ReportExpectedText(compiler, "\"");
            return false;
        }
        ShortStr name;
        if (!ExpectChar(compiler, ']') || !ExpectChar(compiler, '.') || !ReadIdentifier(compiler, name, limit))
            return false;
        d.Second = std::string(library.Text.View());
        d.Name = std::string(name.View());
        d.Kind = DesignatorLibraryRoutine;
        return true;
    }
    while (InLine() && IsDesignatorChar(Current())) {
        const char ch = Current();
        if (ch == '!' || ch == '[') {
            d.Kind = DesignatorElement;
            break;
        }
        if (ch == '.') {
            ++SourceColumn;
            ShortStr member;
            if (!ReadIdentifier(compiler, member, limit))
                return false;
            d.Second = std::string(member.View());
            d.Kind = DesignatorMember;
            break;
        }
        // Excess characters are consumed but not stored, as in KeyPart.
        if (d.Name.size() < std::size_t(limit))
            d.Name += ch;
        ++SourceColumn;
    }
    // Also reached when the text starts with "!", because the loop then ends before any name
    // character was read.
    if (d.Name.empty()) {
        ReportCompileError(compiler, LoadResString(TextNoName));
        return false;
    }
    if (d.Kind == DesignatorSimple && (compiler->Settings.CodeOptions & CodeDigitSuffixArrays) != 0)
        RewriteDigitSuffix(compiler, d);
    return true;
}

// Writes the reference byte and a 32-bit slot. For arrays the call goes on to read the key from
// the source, so it must be made while the lexer is still in front of that key.
bool EmitVariableReference(TCompiler* compiler, CodeBytes& code, TSymbolEntry* entry)
{
    auto* symbol = static_cast<TVariableSymbol*>(entry->Symbol);
    switch (entry->Kind) {
    case SymbolLocalVariable: PutByte(code, RefLocal); PutU32(code, std::uint32_t(symbol->Slot)); return true;
    case SymbolGlobalVariable: PutByte(code, RefGlobal); PutU32(code, std::uint32_t(symbol->Slot)); return true;
    case SymbolLocalArray:
    case SymbolGlobalArray:
        PutByte(code, entry->Kind == SymbolLocalArray ? RefLocalArray : RefGlobalArray);
        PutU32(code, std::uint32_t(symbol->Slot));
        return ElementKey(compiler, code);
    case SymbolRequisite:
    case SymbolDefinition:
        PutByte(code, entry->Kind == SymbolRequisite ? RefRequisite : RefDefinition);
        // These two are found by name and not by slot: the slot field is filled with 0xFFFFFFFF to
        // keep the layout alike, and the counted name follows.
        PutU32(code, 0xFFFFFFFFu);
        PutCountedText(code, symbol->Name);
        return true;
    default: ReportUndeclared(compiler, symbol->Name); return false;
    }
}

// A null object means the current object. Otherwise the object's own reference is nested between
// the head and the property name, so for v.Width the order is RefProperty, 0xFFFFFFFF, reference
// to v, "Width".
bool EmitPropertyReference(TCompiler* compiler, CodeBytes& code, TSymbolEntry* object, std::string_view name)
{
    if (object == nullptr) {
        PutByte(code, RefCurrentProperty);
        PutU32(code, 0xFFFFFFFFu);
    } else {
        PutByte(code, RefProperty);
        PutU32(code, 0xFFFFFFFFu);
        if (!EmitVariableReference(compiler, code, object))
            return false;
    }
    PutCountedText(code, name);
    return true;
}

bool CompileMethodCall(TCompiler* compiler, CodeBytes& code, TSymbolEntry* object, ValueType& type,
                       TSymbolEntry* member)
{
    // The object reference is built in its own buffer, because the call head comes first in the
    // code and needs the method number, which depends on the object's type.
    CodeBytes objectReference;
    ValueType objectType = TypeNone;
    if (object == nullptr) {
        objectType = compiler->GetOwnObjectType();
        if (!IsObjectType(objectType)) {
            ReportCompileError(compiler, LoadResString(TextNotObject));
            return false;
        }
        PutByte(objectReference, RefCurrentObject);
        // Without an object the call goes to the object the module belongs to, and the type is the
        // module's own object type.
        PutU32(objectReference, 0xFFFFFFFFu);
    } else if (object->Kind == SymbolLocalVariable || object->Kind == SymbolGlobalVariable) {
        objectType = object->Symbol->Type;
        PutByte(objectReference, object->Kind == SymbolLocalVariable ? RefLocal : RefGlobal);
        PutU32(objectReference, std::uint32_t(static_cast<TVariableSymbol*>(object->Symbol)->Slot));
    } else {
        // Array elements, requisites and definitions cannot carry a method call; just plain local
        // and global variables can.
        Error(compiler, ResText(TextObjectNotVariable) + " (" + DisplayName(object->Symbol->Name) + ")");
        return false;
    }
    auto notOfType = [&] {
        Error(compiler, ResText(TextMethodNotOfType) + " " + std::string(ValueTypeName(objectType).View()) + " " +
                            ResText(TextMethodNotOfTypeTail) + " " + DisplayName(member->Symbol->Name));
        return false;
    };
    if (member->Kind == SymbolMethod) {
        auto* method = static_cast<TPropertySymbol*>(member->Symbol);
        const std::uint32_t bit = ObjectTypeBit(objectType);
        // One method name may exist for several object types, each with its own number and result
        // type. The entry's own type mask is tried first, then Others, where the first match wins
        // because applies stops further ones.
        std::uint16_t number = method->Number;
        ValueType result = method->Type;
        bool applies = (method->ObjectTypes & bit) != 0;
        for (const auto& other : method->Others)
            if (!applies && (other.ObjectTypes & bit) != 0) {
                applies = true;
                number = other.Number;
                result = other.Type;
            }
        if (bit == 0 || !applies)
            return notOfType();
        PutCallHead(code, CallMethod, number, result, 0);
        PutBytes(code, objectReference);
        // Set before the arguments are compiled, as the result type depends on the object's type
        // alone.
        type = result;
        return CompileMethodArguments(compiler, code, objectType, number);
    }
    auto* routine = static_cast<TRoutineSymbol*>(member->Symbol);
    // The types have to be identical here, not just compatible. For a call without an object this
    // comparison is left out.
    if (object != nullptr && routine->ObjectType != objectType)
        return notOfType();
    // Has to run before the head is written, because routine->Number goes into it.
    NumberRoutine(routine, compiler->Shared->RoutineCounter);
    PutCallHead(code, CallObjectRoutine, std::uint16_t(routine->Number), routine->Type,
                std::uint16_t(routine->Parameters.size()));
    PutBytes(code, objectReference);
    type = routine->Type;
    return CompileRoutineArguments(compiler, code, routine->Parameters);
}

bool CompileRoutineCall(TCompiler* compiler, CodeBytes& code, TSymbolEntry* entry, ValueType& type)
{
    auto* routine = static_cast<TRoutineSymbol*>(entry->Symbol);
    // Numbering comes first for the same reason as in CompileMethodCall: the head contains the
    // number. The parameter count in the head tells how many arguments follow.
    NumberRoutine(routine, compiler->Shared->RoutineCounter);
    PutCallHead(code, CallRoutine, std::uint16_t(routine->Number), routine->Type,
                std::uint16_t(routine->Parameters.size()));
    type = routine->Type;
    return CompileRoutineArguments(compiler, code, routine->Parameters);
}

bool CompileRoutineArguments(TCompiler* compiler, CodeBytes& code, const std::vector<TParameterSymbol>& parameters)
{
    // A routine without parameters is called by its bare name; a "(" behind it is not consumed
    // here.
    if (parameters.empty())
        return true;
    // Added to whatever message the inner call has given, so that the failure is also named as one
    // of the argument list.
    auto fail = [&] {
        ReportCompileError(compiler, LoadResString(TextRoutineArgumentsFailed));
        return false;
    };
    if (!ExpectChar(compiler, '('))
        return fail();
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (i > 0 && !ExpectChar(compiler, ','))
            return fail();
        const TParameterSymbol& parameter = parameters[i];
        // Each argument starts with its passing mode and the parameter's declared type, followed
        // by a bare reference or a complete expression. The number of arguments has to match
        // exactly, since a missing comma or closing parenthesis ends in fail.
        PutByte(code, parameter.ByReference ? ArgumentByReference : ArgumentByValue);
        PutByte(code, parameter.Type);
        if (parameter.ByReference) {
            // An unknown name given by reference is declared as a local variable of the
            // parameter's type, and a loop variable draws a warning.
            if (!CompileDesignator(compiler, code, parameter.Type, DesignatorByReference))
                return fail();
            continue;
        }
        // The expression is compiled without an expected type and compared with the parameter
        // afterwards.
        ValueType type = TypeNone;
        if (!CompileExpression(compiler, code, type) || !TypesCompatible(type, parameter.Type))
            return fail();
    }
    if (!ExpectChar(compiler, ')'))
        return fail();
    return true;
}

// Compiles a name that is to receive a value. Unknown plain names and arrays are declared on the
// spot as locals, unknown objects are not. It emits a bare reference without a form or kind byte,
// and mode serves the declaration rule and the loop warning.
bool CompileDesignator(TCompiler* compiler, CodeBytes& code, ValueType type, int mode)
{
    TDesignator d;
    if (!ParseDesignator(compiler, d, LongNameLimit))
        return false;
    TSymbolEntry* entry = Lookup(compiler, d.Name);
    switch (d.Kind) {
    case DesignatorSimple:
        if (entry == nullptr) {
            // Both conditions are needed to refuse: with a known type the name is declared even in
            // this mode.
            if (type == TypeNone && mode == DesignatorNoDeclaration) {
                ReportNameMessage(compiler, Quoted(d.Name), {TextNotScriptRoutine, TextMayNotDeclare, TextNotVariable});
                return false;
            }
            entry = DeclareLocal(compiler, d.Name, type, false);
            if (entry == nullptr)
                return false;
        }
        if (!IsVariableKind(entry->Kind) || entry->Kind == SymbolLocalArray || entry->Kind == SymbolGlobalArray) {
            ReportNameMessage(compiler, Quoted(d.Name), {TextNotScriptRoutine, TextMayNotDeclare, TextNotVariable});
            return false;
        }
        {
            // A requisite counts as a string whatever its symbol says, in line with
            // OperandFromDesignator.
            const ValueType own = entry->Kind == SymbolRequisite ? TypeString : entry->Symbol->Type;
            if (!TypesCompatible(type, own)) {
                ReportTypeMismatch(compiler, type, own);
                return false;
            }
        }
        if (!EmitVariableReference(compiler, code, entry))
            return false;
        break;
    case DesignatorElement:
        // The array is declared before the key is compiled, because EmitVariableReference needs
        // its slot. The element's type is left open and not compared with type.
        if (entry == nullptr && (entry = DeclareLocal(compiler, d.Name, TypeNone, true)) == nullptr)
            return false;
        if (entry->Kind != SymbolLocalArray && entry->Kind != SymbolGlobalArray) {
            ReportNameMessage(compiler, Quoted(d.Name), {TextNotScriptRoutine, TextNotVariable});
            return false;
        }
        if (!EmitVariableReference(compiler, code, entry))
            return false;
        break;
    case DesignatorMember: {
        if (entry == nullptr) {
            ReportUndeclared(compiler, d.Name);
            return false;
        }
        if (!IsVariableKind(entry->Kind)) {
            ReportCompileError(compiler, LoadResString(TextObjectNotVariable));
            return false;
        }
        if (!IsObjectType(entry->Symbol->Type)) {
            ReportCompileError(compiler, LoadResString(TextNotObject));
            return false;
        }
        TSymbolEntry* member = Lookup(compiler, d.Second);
        // A name already used for something other than a property cannot be written to as a
        // member. An unknown name is accepted and written out as a property name.
        if (member != nullptr && member->Kind != SymbolOwnProperty) {
            ReportNameMessage(compiler, Quoted(d.Second), {TextNotScriptRoutine, TextMemberNameTaken});
            return false;
        }
        if (!EmitPropertyReference(compiler, code, entry, d.Second))
            return false;
        break;
    }
    default:
        ReportUnexpectedToken(compiler);
        return false;
    }
    // Reached after the reference has been emitted successfully. For a member, entry is the object
    // variable, so it is the object that is checked for being a loop variable.
    WarnLoopVariable(compiler, entry, mode);
    return true;
}

// Writes a zero byte, the type and the value. For a type without a constant form it returns false
// before writing anything, so the buffer stays usable.
bool EmitConstantOperand(CodeBytes& code, const ValueBuffer& value, ValueType type)
{
    switch (type) {
    case TypeNumber:
    case TypeDate:
    case TypeLogical:
    case TypeTime: {
        // The raw bytes are copied without a length, so these sizes are part of the byte code
        // format and the reader has to use the same ones for each type.
        const int size = type == TypeNumber ? NumberStorageSize : type == TypeDate ? 2 : type == TypeLogical ? 1 : 4;
        PutByte(code, 0);
        PutByte(code, type);
        PutRaw(code, value.Raw, std::size_t(size));
        return true;
    }
    case TypeString:
    case TypeDefinition:
    case TypeRequisite:
        PutByte(code, 0);
        PutByte(code, type);
        PutCountedText(code, value.Text.View());
        return true;
    default: return false;
    }
}

// Produces the same bytes as Complete does for a constant item, for callers that have a value but
// no source expression. The operand is built first, so an unsupported type leaves code unchanged.
bool EmitConstant(CodeBytes& code, const ValueBuffer& value, ValueType type)
{
    CodeBytes operand;
    if (!EmitConstantOperand(operand, value, type))
        return false;
    PutByte(code, FormSingle);
    PutByte(code, type);
    PutByte(code, OperandConstant);
    PutBytes(code, operand);
    return true;
}
