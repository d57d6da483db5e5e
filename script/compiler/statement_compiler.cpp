// The statement compiler.
#include "script/compiler/statement_compiler.h"

#include <initializer_list>

#include "core/res_text.h"
#include "script/builtins/argument_forms.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/constants.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_call.h"
#include "script/compiler/library_import.h"
#include "script/runtime/byte_code.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/script_messages.h"

using namespace bytecode;

namespace {

// Keyword and message constants are both resource numbers here, so this loads the spelling of a
// keyword as readily as the text of a message.
std::string T(std::uint16_t id) { return std::string(LoadResString(id).View()); }
void Error(TCompiler* compiler, std::string_view text) { ReportCompileError(compiler, ShortStr(text)); }
// Reports the summary line for a construct that did not compile: the fixed text, the construct's
// keyword and, when detail is not 0, a second keyword such as the kind of loop. The cause is
// expected to have been reported before, because nothing about it is passed in.
void ConstructFailed(TCompiler* compiler, std::uint16_t construct, std::uint16_t detail = 0)
{
    std::string text = T(TextConstructFailed) + " " + T(construct);
    if (detail != 0)
        text += " " + T(detail);
    Error(compiler, text);
}
// Columns count from 1, and the position can stand past the last character of the line. Test this
// before reading SourceLine.At(SourceColumn).
bool InLine() { return SourceColumn >= 1 && SourceColumn <= SourceLine.Length(); }

// Whether one of the keywords stands at the lexer position (nothing
// consumed).
bool AtKeyword(TCompiler* compiler, std::initializer_list<std::uint16_t> keywords, std::uint16_t& found)
{
    // The result and found mean different things: false says the blanks could not be skipped and
    // compilation must stop, while true with found at 0 says that none of the keywords stands
    // here.
    if (!SkipBlanks(compiler))
        return false;
    for (std::uint16_t keyword : keywords) {
        // Saving the column is enough to undo AcceptKeyword, because the blanks, which may span
        // lines, were skipped before the loop.
        const std::uint8_t column = SourceColumn;
        if (AcceptKeyword(compiler, keyword)) {
            SourceColumn = column;
            found = keyword;
            return true;
        }
    }
    found = 0;
    return true;
}

// An empty branch: opcode 0 and the warning 22055 with the construct.
bool EmptyBranch(TCompiler* compiler, CodeBytes& code, std::uint16_t construct)
{
    // Callers detect an empty branch by comparing buffer sizes, so a branch that holds just ";" or
    // an import, neither of which emits bytes, also ends up here. It is a warning, and compilation
    // goes on with the placeholder opcode.
    ReportWarning(compiler, ShortStr(T(TextEmptyBranch) + " " + T(construct)));
    return EmitStatementOpcode(compiler, code, OpEmpty);
}

// Statements until one of the keywords (left unconsumed).
bool StatementsUntil(TCompiler* compiler, CodeBytes& code, std::initializer_list<std::uint16_t> ends,
                     std::uint16_t& found)
{
    for (;;) {
        // The keywords are tested before each statement, so a block without statements is accepted
        // and leaves the buffer unchanged. When the function returns true, found names the keyword
        // that ended the block, and the caller has to consume it.
        if (!AtKeyword(compiler, ends, found))
            return false;
        if (found != 0)
            return true;
        if (!CompileStatement(compiler, code))
            return false;
    }
}

bool Conditional(TCompiler* compiler, CodeBytes& code)
{
    // Condition, then branch and else branch share one block, and the offsets written in front of
    // it count from its first byte. The block is built apart because its length and the offsets
    // precede it in the code.
    CodeBytes block;
    if (!CompileExpressionOfType(compiler, block, TypeLogical))
        return false;
    if (!EmitStatementOpcode(compiler, code, OpIf))
        return false;
    if (!AcceptKeyword(compiler, KeywordThen)) {
        ReportExpectedText(compiler, LoadResString(KeywordThen).View());
        return false;
    }
    const std::uint32_t thenStart = std::uint32_t(block.size());
    std::uint16_t found = 0;
    if (!StatementsUntil(compiler, block, {KeywordElse, KeywordEndIf}, found))
        return false;
    // The comparison is with thenStart and not with 0, since the condition already occupies the
    // start of the block.
    if (block.size() == thenStart && !EmptyBranch(compiler, block, KeywordIf))
        return false;
    std::uint32_t elseStart = 0;
    const bool hasElse = found == KeywordElse;
    // StatementsUntil left the keyword in place. This consumes either the else or the end of the
    // construct, and hasElse keeps which one it was because found is overwritten below.
    AcceptKeyword(compiler, found);
    if (hasElse) {
        elseStart = std::uint32_t(block.size());
        if (!StatementsUntil(compiler, block, {KeywordEndIf}, found))
            return false;
        if (block.size() == elseStart && !EmptyBranch(compiler, block, KeywordIf))
            return false;
        AcceptKeyword(compiler, KeywordEndIf);
    }
    // Layout: else flag, start of the then branch, start of the else branch, block length, block.
    // With a condition of 9 bytes, a then branch of 20 and an else branch of 7 this writes 1, 9,
    // 29, 36. Without the else branch it writes 0, 9, 0, 29, so the flag has to be read before the
    // else offset is used.
    PutByte(code, hasElse ? 1 : 0);
    PutU32(code, thenStart);
    PutU32(code, elseStart);
    PutU32(code, std::uint32_t(block.size()));
    PutBytes(code, block);
    return true;
}

// Marks the loop variables while the body compiles.
struct TLoopMarks {
    // Plain pointers to entries owned by the symbol table. They must stay valid until the
    // destructor has run, so an entry must not be freed or moved while the loop body compiles.
    std::vector<TSymbolEntry*> Entries;
    void Mark(TSymbolEntry* entry)
    {
        // A null entry is accepted and skipped: DesignatorSymbol returns null when it cannot tell
        // which symbol was named, and the loop then compiles without a mark for it.
        if (entry != nullptr && IsVariableKind(entry->Kind)) {
            SetSymbolFlag(entry, true);
            Entries.push_back(entry);
        }
    }
    ~TLoopMarks()
    {
        // Clearing in the destructor also covers the early return after a body that failed to
        // compile, so no mark outlives the loop.
        for (TSymbolEntry* entry : Entries)
            SetSymbolFlag(entry, false);
    }
};

// The symbol a designator just compiled names (the name before the column).
TSymbolEntry* DesignatorSymbol(TCompiler* compiler, std::uint8_t column, std::uint16_t line)
{
    // CompileDesignator emits code but does not hand back the symbol, so the name is parsed a
    // second time from its first column. The lexer state is saved and restored around that, which
    // leaves the caller positioned behind the designator.
    TLexerState saved;
    SaveLexerState(saved);
    SourceColumn = column;
    SourceLineNo = line;
    TDesignator d;
    bool ok = false;
    // The name is re-read from the start of the designator without compiling.
    if (line == saved.LineNo) {
        ok = ParseDesignator(compiler, d, LongNameLimit);
    }
    RestoreLexerState(saved);
    if (!ok)
        return nullptr;
    TSymbolEntry* entry = nullptr;
    std::int32_t index = 0;
    // The lookup comes after the designator was compiled, so a name that compiling it declared is
    // found as well.
    return FindSymbol(compiler->Symbols, d.Name, entry, index) ? entry : nullptr;
}

// A designator with the symbol it names.
bool LoopDesignator(TCompiler* compiler, CodeBytes& code, ValueType type, TSymbolEntry*& entry)
{
    if (!SkipBlanks(compiler))
        return false;
    // The position is taken after the blanks are skipped, so that it is the first character of the
    // name, which DesignatorSymbol parses again from here.
    const std::uint8_t column = SourceColumn;
    const std::uint16_t line = SourceLineNo;
    if (!CompileDesignator(compiler, code, type, DesignatorAssignment))
        return false;
    entry = DesignatorSymbol(compiler, column, line);
    return true;
}

ValueType SymbolType(TSymbolEntry* entry)
{
    // TypeNone stands for a type that is not known while compiling. It is returned for a missing
    // entry and for array elements, and CountedLoop lets it pass its check for number or date.
    if (entry == nullptr)
        return TypeNone;
    // This test must come before the last line, which would report the type stored for the array
    // symbol as if it were the type of one element.
    if (entry->Kind == SymbolLocalArray || entry->Kind == SymbolGlobalArray)
        return TypeNone;  // an element
    return entry->Kind == SymbolRequisite ? TypeString : entry->Symbol->Type;
}

bool LoopBody(TCompiler* compiler, CodeBytes& code) { return CompileLoopBody(compiler, code); }

// A loop whose variables may not be assigned in its body: the kind, the
// body's length, the head and the body.
bool MarkedLoop(TCompiler* compiler, CodeBytes& code, std::uint8_t kind, const CodeBytes& head,
                std::initializer_list<TSymbolEntry*> loopVariables)
{
    // The body goes to its own buffer because its length is written before the head. The length
    // covers the body alone, so a reader has to decode the head to find where the body begins.
    CodeBytes body;
    {
        // The marks live just for this inner block. The head was compiled by the caller before
        // them, so designators and expressions in the head are not treated as assignments inside
        // the loop.
        TLoopMarks marks;
        for (TSymbolEntry* entry : loopVariables)
            marks.Mark(entry);
        if (!LoopBody(compiler, body))
            return false;
    }
    PutByte(code, kind);
    PutU32(code, std::uint32_t(body.size()));
    PutBytes(code, head);
    PutBytes(code, body);
    return true;
}

bool WhileLoop(TCompiler* compiler, CodeBytes& code)
{
    // Condition and body share one block under a single length, with no offset for the body: it
    // starts where the condition's code ends. No variable is marked, as this loop has none of its
    // own.
    CodeBytes block;
    if (!ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, block, TypeLogical) ||
        !ExpectChar(compiler, ')') || !LoopBody(compiler, block))
        return false;
    PutByte(code, LoopWhile);
    PutU32(code, std::uint32_t(block.size()));
    PutBytes(code, block);
    return true;
}

bool CountedLoop(TCompiler* compiler, CodeBytes& code)
{
    const TypeSet numberOrDate = TypeBit(TypeNumber) | TypeBit(TypeDate);
    auto numberOrDateType = [](ValueType t) { return t == TypeNone || t == TypeNumber || t == TypeDate; };
    // The source names the variable before the start value, but the code holds the start value
    // first. The variable's reference therefore waits in its own buffer until the start expression
    // has been written to head.
    CodeBytes variable;
    TSymbolEntry* entry = nullptr;
    if (!ExpectChar(compiler, '(') || !LoopDesignator(compiler, variable, TypeNone, entry))
        return false;
    ValueType variableType = SymbolType(entry);
    if (!numberOrDateType(variableType)) {
        ReportTypeSetMismatch(compiler, numberOrDate);
        return false;
    }
    if (!ExpectChar(compiler, '='))
        return false;
    CodeBytes head;
    ValueType startType = TypeNone;
    if (!CompileExpression(compiler, head, startType))
        return false;
    if (!numberOrDateType(startType)) {
        ReportTypeSetMismatch(compiler, numberOrDate);
        return false;
    }
    // A variable without a type takes the type of the start value, so later uses in the body are
    // checked against it. Array elements also arrive here as TypeNone, and the kind test keeps
    // them from giving their whole array a type.
    if (variableType == TypeNone) {
        if (entry != nullptr && (entry->Kind == SymbolLocalVariable || entry->Kind == SymbolGlobalVariable))
            entry->Symbol->Type = startType;
    } else if (!TypesCompatible(variableType, startType)) {
        ReportTypeMismatch(compiler, variableType, startType);
        return false;
    }
    PutBytes(head, variable);
    // The end value is compiled against the type of the start value, so a loop that starts with a
    // date does not take a number as its end.
    if (!ExpectChar(compiler, ',') || !CompileExpressionOfType(compiler, head, startType))
        return false;
    // The step used when the source gives none. It is written out as a constant, so the head has a
    // step in each form of the loop.
    ValueBuffer one;
    one.SetNumber(1.0L);
    // The type of the third argument decides its meaning. A number is the step and may be followed
    // by a string; a string or an untyped expression is that string itself, with a step of 1. The
    // head thus ends with the step, a flag byte and, when the flag is 1, the string expression.
    // With two arguments it ends with the constant 1 and the flag 0.
    if (AcceptChar(compiler, ',')) {
        CodeBytes third;
        ValueType thirdType = TypeNone;
        if (!CompileExpression(compiler, third, thirdType))
            return false;
        if (thirdType == TypeNumber) {
            PutBytes(head, third);
            if (AcceptChar(compiler, ',')) {
                PutByte(head, 1);
                if (!CompileExpressionOfType(compiler, head, TypeString))
                    return false;
            } else {
                PutByte(head, 0);
            }
        } else if (thirdType == TypeNone || thirdType == TypeString) {
            EmitConstant(head, one, TypeNumber);
            PutByte(head, 1);
            PutBytes(head, third);
        } else {
            ShortStr names;
            TypeSetNames(TypeBit(TypeNumber) | TypeBit(TypeString), names);
            Error(compiler, T(TextArgumentTypeNotAllowed) + " " + std::string(names.View()));
            return false;
        }
    } else {
        EmitConstant(head, one, TypeNumber);
        PutByte(head, 0);
    }
    if (!ExpectChar(compiler, ')'))
        return false;
    return MarkedLoop(compiler, code, LoopCounted, head, {entry});
}

bool AccountsLoop(TCompiler* compiler, CodeBytes& code)
{
    // The head is the reference to the variable followed by one string expression, in source
    // order, so unlike in CountedLoop no second buffer is needed.
    CodeBytes head;
    TSymbolEntry* entry = nullptr;
    if (!ExpectChar(compiler, '(') || !LoopDesignator(compiler, head, TypeString, entry) ||
        !ExpectChar(compiler, '=') || !CompileExpressionOfType(compiler, head, TypeString) ||
        !ExpectChar(compiler, ')'))
        return false;
    return MarkedLoop(compiler, code, LoopAccounts, head, {entry});
}

bool ArrayLoop(TCompiler* compiler, CodeBytes& code)
{
    CodeBytes head;
    TSymbolEntry* element = nullptr;
    if (!ExpectChar(compiler, '(') || !LoopDesignator(compiler, head, TypeNone, element) ||
        !ExpectChar(compiler, '='))
        return false;
    ShortStr name;
    if (!ReadIdentifier(compiler, name, LongNameLimit))
        return false;
    TSymbolEntry* array = nullptr;
    std::int32_t index = 0;
    // The array must already be known: unlike an assignment to an element, this loop does not
    // declare one. The kind check also has to precede the cast to TVariableSymbol below.
    if (!FindSymbol(compiler->Symbols, name.View(), array, index) ||
        (array->Kind != SymbolLocalArray && array->Kind != SymbolGlobalArray)) {
        ReportNameMessage(compiler, DisplayName(name.View()), {TextNotScriptRoutine, TextNotVariable});
        return false;
    }
    PutByte(head, array->Kind == SymbolLocalArray ? RefLocalArray : RefGlobalArray);
    PutU32(head, std::uint32_t(static_cast<TVariableSymbol*>(array->Symbol)->Slot));
    // Both spellings, name[key] and name!key, give the same code. The flag is kept because just
    // the bracket form needs a closing character after the key.
    bool bracket = false;
    if (AcceptChar(compiler, '['))
        bracket = true;
    else if (!ExpectChar(compiler, '!'))
        return false;
    TSymbolEntry* key = nullptr;
    if (!LoopDesignator(compiler, head, TypeString, key) || (bracket && !ExpectChar(compiler, ']')) ||
        !ExpectChar(compiler, ')'))
        return false;
    // The head holds the element's reference, the array's kind and slot, and the key's reference,
    // in that order. Element and key are both marked, since the loop sets both.
    return MarkedLoop(compiler, code, LoopArray, head, {element, key});
}

bool Loop(TCompiler* compiler, CodeBytes& code)
{
    if (!EmitStatementOpcode(compiler, code, OpLoop))
        return false;
    // The keywords are tried in this order and the first match decides. Once a keyword has been
    // consumed there is no way back to the other kinds, so a failure inside one ends the
    // statement.
    static const struct {
        std::uint16_t Keyword;
        bool (*Compile)(TCompiler*, CodeBytes&);
    } kinds[] = {{KeywordWhile, WhileLoop},
                 {KeywordCounted, CountedLoop},
                 {KeywordAccounts, AccountsLoop},
                 {KeywordArrayLoop, ArrayLoop}};
    for (const auto& kind : kinds) {
        if (!AcceptKeyword(compiler, kind.Keyword))
            continue;
        if (kind.Compile(compiler, code))
            return true;
        // The loop reports its own summary, naming the kind as well, which is why StatementWord
        // calls Loop without the Construct wrapper.
        ConstructFailed(compiler, KeywordLoop, kind.Keyword);
        return false;
    }
    ReportExpectedText(compiler, LoadResString(KeywordWhile).View());
    return false;
}

bool Select(TCompiler* compiler, CodeBytes& code)
{
    if (!EmitStatementOpcode(compiler, code, OpSelect))
        return false;
    ValueType selector = TypeNone;
    if (!ExpectChar(compiler, '(') || !CompileExpression(compiler, code, selector) || !ExpectChar(compiler, ')'))
        return false;
    // The case table and the statements grow in separate buffers, because the table is written
    // first and its entries hold offsets into the finished block.
    CodeBytes block, table;
    std::uint32_t caseCount = 0;
    std::uint32_t defaultStart = 0;
    bool hasDefault = false;
    for (;;) {
        std::uint16_t found = 0;
        if (!AtKeyword(compiler, {KeywordEndSelect, KeywordElse}, found))
            return false;
        if (found == KeywordEndSelect) {
            AcceptKeyword(compiler, found);
            break;
        }
        if (found == KeywordElse) {
            AcceptKeyword(compiler, found);
            hasDefault = true;
            defaultStart = std::uint32_t(block.size());
            // Here the end keyword alone stops the statements, so the else branch has to be the
            // last one: a case written after it would be read as a statement.
            if (!StatementsUntil(compiler, block, {KeywordEndSelect}, found))
                return false;
            if (block.size() == defaultStart && !EmptyBranch(compiler, block, KeywordElse))
                return false;
            AcceptKeyword(compiler, KeywordEndSelect);
            break;
        }
        if (!ExpectChar(compiler, '#'))
            return false;
        // The count is stored in 16 bits, so 65535 cases are the limit; one more would wrap the
        // count to 0.
        if (caseCount == 0xFFFF) {
            ReportUnexpectedToken(compiler);
            return false;
        }
        const std::uint32_t start = std::uint32_t(block.size());
        CodeBytes values;
        std::uint32_t valueCount = 0;
        do {
            // Each value of a case must have the selector's type. The values go to their own
            // buffer because their number precedes them in the table.
            if (!CompileExpressionOfType(compiler, values, selector))
                return false;
            ++valueCount;
        } while (AcceptChar(compiler, ','));
        if (!ExpectChar(compiler, ':'))
            return false;
        for (;;) {
            if (!AtKeyword(compiler, {KeywordEndSelect, KeywordElse}, found))
                return false;
            // A "#" at the start of a statement opens the next case. It is not consumed, as the
            // outer loop expects it. AtKeyword has already skipped the blanks, so the column
            // stands on the first character of the next token.
            if (found != 0 || (InLine() && SourceLine.At(SourceColumn) == '#'))
                break;
            if (!CompileStatement(compiler, block))
                return false;
        }
        if (block.size() == start && !EmptyBranch(compiler, block, KeywordSelect))
            return false;
        // A table entry is the start and end of the case's statements in the block, the number of
        // values and their code. Cases of 10 and 6 bytes get 0 to 10 and 10 to 16. The entries
        // differ in length, so the table can be read just from front to back.
        PutU32(table, start);
        PutU32(table, std::uint32_t(block.size()));
        PutU16(table, std::uint16_t(valueCount));
        PutBytes(table, values);
        ++caseCount;
    }
    // Without an else branch the default points to the end of the block, so that selecting it runs
    // no statements. In the example of two cases with 10 and 6 bytes it is 16, equal to the block
    // length.
    if (!hasDefault)
        defaultStart = std::uint32_t(block.size());
    PutU32(code, std::uint32_t(table.size()));
    PutU32(code, defaultStart);
    PutU32(code, std::uint32_t(block.size()));
    PutU16(code, std::uint16_t(caseCount));
    PutBytes(code, table);
    PutBytes(code, block);
    return true;
}

bool ObjectStatement(TCompiler* compiler, CodeBytes& code)
{
    if (!ExpectChar(compiler, '('))
        return false;
    TDesignator d;
    if (!ParseDesignator(compiler, d, ShortNameLimit))
        return false;
    if (d.Kind != DesignatorSimple) {
        ReportExpectedText(compiler, LoadResString(TextPlainNameExpected).View());
        return false;
    }
    ValueType type = TypeNone;
    if (!ExpectChar(compiler, ','))
        return false;
    // The type is read before the name is looked up, because a name not yet known is declared as a
    // local variable of this very type.
    if (!AcceptObjectTypeKeyword(compiler, type)) {
        ReportCompileError(compiler, LoadResString(TextObjectTypeExpected));
        return false;
    }
    TSymbolEntry* entry = nullptr;
    std::int32_t index = 0;
    if (!FindSymbol(compiler->Symbols, d.Name, entry, index)) {
        if ((entry = DeclareLocal(compiler, d.Name, type, false)) == nullptr)
            return false;
    } else if (!IsVariableKind(entry->Kind)) {
        ReportNameMessage(compiler, Quoted(d.Name), {TextNotScriptRoutine, TextNotVariable});
        return false;
    } else if (entry->Symbol->Type != type) {
        // The types must be equal, not merely compatible, so a variable that is still untyped is
        // refused too.
        ReportTypeMismatch(compiler, type, entry->Symbol->Type);
        return false;
    }
    if (!EmitStatementOpcode(compiler, code, OpObjectReset) || !EmitVariableReference(compiler, code, entry))
        return false;
    return ExpectChar(compiler, ')');
}

bool ImportStatement(TCompiler* compiler)
{
    if (!ExpectChar(compiler, '('))
        return false;
    // At least one name is required. Each library is imported as soon as its name is read, so the
    // earlier ones of the list stay imported when a later name fails. No code is emitted: the
    // statement takes effect while compiling.
    do {
        ValueBuffer name;
        ValueType type = TypeNone;
        bool unterminated = false;
        if (!ReadStringLiteral(compiler, name, type, unterminated)) {
            // An unterminated string is left without a second message here; the expected quote is
            // reported just when no string started at all.
            if (!unterminated)
                ReportExpectedText(compiler, "\"");
            return false;
        }
        if (!ImportLibrary(compiler, name.Text.View(), ImportStatementMode))
            return false;
    } while (AcceptChar(compiler, ','));
    return ExpectChar(compiler, ')');
}

// Runs a construct and adds its summary on failure.
template <typename F>
bool Construct(TCompiler* compiler, std::uint16_t construct, F&& compile)
{
    // The detailed message comes from within compile, so the summary follows it. With nested
    // constructs each level adds its own line, from the innermost outwards.
    if (compile())
        return true;
    ConstructFailed(compiler, construct);
    return false;
}

bool StatementWord(TCompiler* compiler, CodeBytes& code, const TBuiltinDescriptor* word)
{
    switch (word->FunctionId) {
    case StatementIf:
        return Construct(compiler, KeywordIf, [&] { return Conditional(compiler, code); });
    case StatementLoop: return Loop(compiler, code);
    case StatementBreak: return EmitStatementOpcode(compiler, code, OpBreak);
    case StatementImport:
        return Construct(compiler, KeywordImport, [&] { return ImportStatement(compiler); });
    case StatementReturn:
        // Returning is tied to the kind of compiler and not to the nesting, so the statement is
        // allowed at any depth inside a routine and refused elsewhere.
        if (compiler->CompilerKind != CompilerRoutine) {
            ReportCompileError(compiler, LoadResString(TextReturnOutsideRoutine));
            return false;
        }
        return EmitStatementOpcode(compiler, code, OpReturn);
    case StatementObject:
        return Construct(compiler, KeywordObject, [&] { return ObjectStatement(compiler, code); });
    case StatementStop: return EmitStatementOpcode(compiler, code, OpStop);
    case StatementContinue: return EmitStatementOpcode(compiler, code, OpContinue);
    case StatementSelect:
        return Construct(compiler, KeywordSelect, [&] { return Select(compiler, code); });
    default: return CompileBuiltinProcedure(compiler, code, word);
    }
}

}  // namespace

// Compiles one statement by trying, in this order, an empty statement, a built-in procedure or
// control word, a misplaced block word, a built-in function and, for what remains, an assignment
// or call. Constructs come back here for their inner statements through StatementsUntil, which is
// why the depth is guarded.
bool CompileStatement(TCompiler* compiler, CodeBytes& code)
{
    TNestingGuard depth(compiler);
    if (!depth.Ok)
        return false;
    // An empty statement succeeds without emitting code, and the callers that look for empty
    // branches rely on that.
    if (AcceptChar(compiler, ';'))
        return true;
    // The statement is collected apart and appended after success. The helpers may therefore write
    // an opcode first and fail later without leaving half a statement in the caller's code.
    CodeBytes statement;
    TBuiltinDescriptor* builtin = nullptr;
    bool ok = false;
    if (FindBuiltinAtCursor(BuiltinProcedures, compiler, builtin)) {
        ok = StatementWord(compiler, statement, builtin);
    } else {
        std::uint16_t found = 0;
        // StatementsUntil tests the keywords its block may end with before it calls this function,
        // so a block word met here belongs to no construct that is open at this point.
        if (!AtKeyword(compiler, {KeywordEndIf, KeywordEndLoop, KeywordEndRoutine, KeywordRoutine, KeywordVariable,
                                  KeywordConstant, KeywordEndSelect},
                       found))
            return false;
        if (found != 0) {
            Error(compiler, T(TextBlockWordMisplaced) + " " + T(found));
            return false;
        }
        if (FindBuiltinAtCursor(BuiltinFunctions, compiler, builtin)) {
            // The function is called for its effect. Its result type has to be received, but
            // nothing checks it or uses it.
            ValueType type = TypeNone;
            ok = EmitStatementOpcode(compiler, statement, OpCall) &&
                 CompileBuiltinFunction(compiler, statement, builtin, type);
        } else {
            ok = CompileAssignmentStatement(compiler, statement);
        }
    }
    if (ok)
        PutBytes(code, statement);
    return ok;
}

bool CompileStatement(TCompiler* compiler, TCodeBuffer* code)
{
    CodeBytes bytes;
    // The statement is compiled into local bytes first, so the code buffer is not touched when
    // compilation fails.
    return CompileStatement(compiler, bytes) && CodeAppend(code, bytes.data(), std::int32_t(bytes.size()));
}

bool CompileLoopBody(TCompiler* compiler, CodeBytes& code)
{
    // The buffer may already hold code, as in WhileLoop, where the condition precedes the body.
    // Emptiness is measured from here: after a condition of 12 bytes, a size still at 12 means
    // that there were no statements.
    const std::size_t start = code.size();
    std::uint16_t found = 0;
    if (!StatementsUntil(compiler, code, {KeywordEndLoop}, found))
        return false;
    AcceptKeyword(compiler, KeywordEndLoop);
    if (code.size() == start)
        return EmptyBranch(compiler, code, KeywordLoop);
    return true;
}

bool CompileAssignmentStatement(TCompiler* compiler, CodeBytes& code)
{
    TDesignator d;
    if (!ParseDesignator(compiler, d, ShortNameLimit))
        return false;
    TSymbolEntry* entry = nullptr;
    std::int32_t index = 0;
    // The lookup is done before anything is compiled and its result kept, because an array
    // declared further down must still count as first met in this statement.
    const bool declared = FindSymbol(compiler->Symbols, d.Name, entry, index);
    CodeBytes target;
    // The form byte tells what kind of target an assignment has: 0 a local variable, 1 a global
    // one, 2 an array element, 3 a property of an object variable, 4 an own property, 5 a
    // requisite, 6 a definition.
    std::uint8_t form = 0;
    bool ownResult = false;
    bool fresh = false;  // a new local variable that enters the table on success
    bool newArray = false;  // an array element of an array first met here
    ValueType targetType = TypeNone;

    if (d.Kind == DesignatorLibraryRoutine) {
        // The import may add the routine to the symbol table, so the name has to be looked up
        // again; the first lookup ran before it.
        if (!ImportLibrary(compiler, d.Second, ImportQualifiedName) ||
            !FindSymbol(compiler->Symbols, d.Name, entry, index))
            return false;
        if (entry->Kind != SymbolRoutine) {
            Error(compiler, T(TextNameClash) + " " + Quoted(d.Name) + T(TextNotScriptRoutine) + " " +
                                T(TextNotScriptRoutineTail));
            return false;
        }
        ValueType type = TypeNone;
        return EmitStatementOpcode(compiler, code, OpCall) && CompileRoutineCall(compiler, code, entry, type);
    }
    if (d.Kind == DesignatorSimple) {
        if (!declared) {
            fresh = true;
            form = 0;
            PutByte(target, RefLocal);
            // A provisional reference. The name is not declared yet, so a failing value leaves no
            // such local behind; the reference is rebuilt once the value has been compiled.
            PutU32(target, std::uint32_t(compiler->LocalVariableCount));
        } else {
            switch (entry->Kind) {
            case SymbolReserved:
            case SymbolBuiltin: ReportSymbolClash(compiler, d.Name, entry); return false;
            case SymbolLocalVariable: form = 0; break;
            case SymbolGlobalVariable: form = 1; break;
            case SymbolOwnProperty: form = 4; break;
            case SymbolRequisite: form = 5; break;
            case SymbolDefinition: form = 6; break;
            case SymbolLocalArray:
            case SymbolGlobalArray: ReportCompileError(compiler, LoadResString(TextWholeArrayTarget)); return false;
            case SymbolMethod:
            case SymbolBoundRoutine:
            case SymbolRoutine:
                // A routine's name at the start of a statement is either the target for its own
                // result or a call. CompileOwnNameAssignment decides; when it declines, the
                // statement is compiled as a call and the assignment code below is not reached.
                if (compiler->CompileOwnNameAssignment(target, entry)) {
                    ownResult = true;
                    break;
                }
                {
                    ValueType type = TypeNone;
                    if (!EmitStatementOpcode(compiler, code, OpCall))
                        return false;
                    return entry->Kind == SymbolRoutine ? CompileRoutineCall(compiler, code, entry, type)
                                                        : CompileMethodCall(compiler, code, nullptr, type, entry);
                }
            case SymbolConstant:
                Error(compiler, T(TextConstantTarget) + " " + Quoted(d.Name));
                return false;
            default: ReportSymbolClash(compiler, d.Name, entry); return false;
            }
            if (!ownResult) {
                targetType = entry->Kind == SymbolRequisite ? TypeString : entry->Symbol->Type;
                if (entry->Kind == SymbolOwnProperty) {
                    if (!EmitPropertyReference(compiler, target, nullptr, d.Name))
                        return false;
                } else if (!EmitVariableReference(compiler, target, entry)) {
                    return false;
                }
            }
        }
    } else if (d.Kind == DesignatorElement) {
        // An array first met here is declared at once; it still may not be
        // incremented in the statement that declares it.
        newArray = !declared;
        // Unlike a simple variable, the array is declared before the value is compiled, since the
        // code of the target needs its entry now. It is declared without a type.
        if (!declared && (entry = DeclareLocal(compiler, d.Name, TypeNone, true)) == nullptr)
            return false;
        if (entry->Kind != SymbolLocalArray && entry->Kind != SymbolGlobalArray) {
            ReportNameMessage(compiler, Quoted(d.Name), {TextNotScriptRoutine, TextNotVariable});
            return false;
        }
        form = 2;
        if (!EmitVariableReference(compiler, target, entry))
            return false;
    } else {
        if (!declared) {
            ReportUndeclared(compiler, d.Name);
            return false;
        }
        if (!IsVariableKind(entry->Kind)) {
            ReportCompileError(compiler, LoadResString(TextObjectNotVariable));
            return false;
        }
        // The declared type is what counts: a variable still without a type is refused here as
        // well, unless IsObjectType accepts it.
        if (!IsObjectType(entry->Symbol->Type)) {
            Error(compiler, T(TextNotObject) + "\r(" + Quoted(d.Name) + " ->" +
                                std::string(ValueTypeName(entry->Symbol->Type).View()) + ")");
            return false;
        }
        TSymbolEntry* member = nullptr;
        std::int32_t memberIndex = 0;
        const bool known = FindSymbol(compiler->Symbols, d.Second, member, memberIndex);
        // A member known as a method turns the statement into a call. A name that is not in the
        // table at all is accepted as a property, so a misspelled member is not noticed at this
        // point.
        if (known && (member->Kind == SymbolMethod || member->Kind == SymbolBoundRoutine)) {
            ValueType type = TypeNone;
            return EmitStatementOpcode(compiler, code, OpCall) &&
                   CompileMethodCall(compiler, code, entry, type, member);
        }
        if (known && member->Kind != SymbolOwnProperty && member->Kind != SymbolRequisite &&
            member->Kind != SymbolDefinition) {
            ReportNameMessage(compiler, Quoted(d.Second), {TextNotScriptRoutine, TextMemberIsOtherName});
            return false;
        }
        form = 3;
        if (!EmitPropertyReference(compiler, target, entry, d.Second))
            return false;
        entry = nullptr;  // no loop mark on a property
    }
    if (!ownResult)
        WarnLoopVariable(compiler, entry, DesignatorAssignment);

    // Increment or decrement.
    for (const char sign : {'+', '-'}) {
        // The first sign has been consumed when it matches, so the second must follow: "x++" and
        // "x--" are accepted, and "x+1" is an error. The result of a routine cannot be incremented
        // and skips both rounds.
        if (ownResult || !AcceptChar(compiler, sign))
            continue;
        if (!ExpectChar(compiler, sign))
            return false;
        // A null entry here means a property of an object variable, which is treated like an own
        // property. The range test below depends on the numeric order of the symbol kinds, so a
        // new kind placed between its two ends becomes incrementable.
        const std::uint8_t kind = fresh ? 0 : entry != nullptr ? entry->Kind : SymbolOwnProperty;
        if (fresh || newArray || kind < SymbolLocalVariable || kind > SymbolOwnProperty) {
            ReportCompileError(compiler, LoadResString(TextBadIncrement));
            return false;
        }
        // An element's type is not known while compiling, so it passes as TypeNone; a variable
        // must be untyped, a number or a date.
        const ValueType type = d.Kind == DesignatorElement ? TypeNone : targetType;
        if (type != TypeNone && type != TypeNumber && type != TypeDate) {
            ReportTypeSetMismatch(compiler, TypeBit(TypeNumber) | TypeBit(TypeDate));
            return false;
        }
        if (!EmitStatementOpcode(compiler, code, OpIncrement))
            return false;
        // The byte is 0 for increment and 1 for decrement. No form byte is written, so the
        // target's own reference has to identify it.
        PutByte(code, sign == '+' ? 0 : 1);
        PutBytes(code, target);
        return true;
    }

    if (!ExpectChar(compiler, '='))
        return false;
    CodeBytes value;
    ValueType type = TypeNone;
    if (!CompileExpression(compiler, value, type))
        return false;
    // The result needs neither form nor target: the opcode is followed by the value alone.
    if (ownResult) {
        if (!EmitStatementOpcode(compiler, code, OpResult))
            return false;
        PutBytes(code, value);
        return true;
    }
    // Elements and new variables have no earlier type to compare with, and definitions are exempt
    // from the check.
    if (d.Kind != DesignatorElement && !fresh && targetType != TypeDefinition) {
        if (!TypesCompatible(targetType, type)) {
            ReportTypeMismatch(compiler, targetType, type);
            return false;
        }
        // The first typed value fixes the type of a variable that had none, and later assignments
        // are checked against it.
        if (targetType == TypeNone && entry != nullptr &&
            (entry->Kind == SymbolLocalVariable || entry->Kind == SymbolGlobalVariable))
            entry->Symbol->Type = type;
    }
    if (fresh) {
        // The value may have declared locals of its own (an output argument
        // of a built-in): the new target takes the slot after them.
        target.clear();
        // If 3 locals existed at the start and the value declared 2 more, the provisional
        // reference said slot 3 and this one says 5. The count is read before DeclareLocal adds
        // the new variable.
        PutByte(target, RefLocal);
        PutU32(target, std::uint32_t(compiler->LocalVariableCount));
        if (DeclareLocal(compiler, d.Name, type, false) == nullptr)
            return false;
    }
    if (!EmitStatementOpcode(compiler, code, OpAssign))
        return false;
    // The value's code precedes the target's, the reverse of the source order, and the type byte
    // is the type of the value, not that of the target.
    PutByte(code, form);
    PutByte(code, type);
    PutBytes(code, value);
    PutBytes(code, target);
    return true;
}
