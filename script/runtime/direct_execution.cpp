// Direct execution of script text.
#include "script/runtime/run_context.h"
#include "script/runtime/direct_execution.h"

#include <cmath>
#include <cstring>

#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_call.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"

namespace {

// The loop flags outside any loop.
std::uint8_t SpareLeave = 0;
// Both spares are cleared by PrepareDirectRun. A break outside any loop sets SpareLeave, which
// RunSection sees through LeaveSet and takes as the end of the run.
std::uint8_t SpareNextPass = 0;

// A cursor position, used to rewind a loop and to prove that a statement made progress. It holds
// no line text, so going back to it means reading the line again.
struct LoopStart {
    std::uint16_t Line = 0;
    std::uint8_t Column = 0;
};

TScriptModule* AsModule(TScriptContext* context) { return dynamic_cast<TScriptModule*>(context); }

// True for a stop of this module or for the abort flag shared by all modules. Callers treat a stop
// as success: they return true and do no further work, so that no error is reported for it.
bool Stopped(TScriptModule* module) { return IsModuleStopped(module) || ScriptAbortFlag; }

bool LeaveSet() { return LeaveFlag != nullptr && *LeaveFlag != 0; }
bool NextPassSet() { return NextPassFlag != nullptr && *NextPassFlag != 0; }

LoopStart MarkLoopStart() { return {SourceLineNo, SourceColumn}; }

// A statement that read to the end of the source leaves the lexer at the
// start of the last line: it did not move on, and nothing follows.
bool MovedOn(const LoopStart& before)
{
    return SourceLineNo > before.Line || (SourceLineNo == before.Line && SourceColumn > before.Column);
}

// Rewinds the shared lexer cursor for the next pass. SourceLine holds whichever line was read
// last, usually that of the loop's end, so the starting line is fetched again before the column is
// set into it.
bool ReturnToLoopStart(TScriptModule* module, const LoopStart& start)
{
    SourceLineNo = start.Line;
    if (!module->ReadLine(SourceLine, ShortStr::MaxLength, 0, start.Line))
        return false;
    SourceColumn = start.Column;
    return true;
}

// Builds one message out of resource texts: missing, the end keyword, for, the start keyword,
// started at line, and the number. The line is that of the opening keyword, since the cursor is at
// the end of the source by then.
void ReportMissingEnd(TScriptModule* module, std::uint16_t endKeyword, std::uint16_t startKeyword, std::uint16_t line)
{
    ShortStr text = LoadResString(TextMissing);
    for (const ShortStr& part : {LoadResString(endKeyword), LoadResString(TextMissingFor), LoadResString(startKeyword),
                                 LoadResString(TextStartedAtLine), ShortStr(std::to_string(line))}) {
        text.Append(' ');
        text.Append(part.View());
    }
    ReportCompileError(module, text);
}

// Names the three loop kinds that DirectLoop can run. The array loop is left out because
// DirectLoop recognises its keyword only to refuse it with a message of its own.
void ReportLoopKindExpected(TScriptModule* module)
{
    ShortStr text = LoadResString(TextExpected);
    text.Append(' ');
    text.Append(LoadResString(KeywordFor).View());
    text.Append(", ");
    text.Append(LoadResString(KeywordWhile).View());
    text.Append(' ');
    text.Append(LoadResString(TextOr).View());
    text.Append(' ');
    text.Append(LoadResString(KeywordAccounts).View());
    ReportCompileError(module, text);
}

// Skips to after the matching end of the conditional, or (stopAtElse) to
// after an else of this level; keywords count wherever they start.
bool SkipIfBlock(TScriptModule* module, bool stopAtElse, bool& atElse, std::uint16_t startLine)
{
    atElse = false;
    // The opening keyword has already been read, hence 1. With stopAtElse, a nested conditional
    // raises the depth to 2, its else is stepped over, its end brings the depth back to 1, and
    // only then does an else count as belonging to this level.
    int depth = 1;
    bool atEnd = false;
    while (SkipBlanksToEnd(module, atEnd) && !atEnd) {
        if (AcceptKeyword(module, KeywordIf)) {
            ++depth;
        } else if (AcceptKeyword(module, KeywordEndIf)) {
            if (--depth == 0)
                return true;
        } else if (depth == 1 && stopAtElse && AcceptKeyword(module, KeywordElse)) {
            atElse = true;
            return true;
        } else {
            // Nothing matched here, so the scan advances by one character. Without this step the
            // loop would test the same position forever.
            ++SourceColumn;
        }
    }
    ReportMissingEnd(module, KeywordEndIf, KeywordIf, startLine);
    return false;
}

// Moves the cursor from inside a loop body to just after the matching end, counting nested loops.
// If the source ends first it returns false without a message of its own; the failing statement is
// then reported by ExecuteStatement.
bool SkipLoopBody(TScriptModule* module)
{
    int depth = 1;
    bool atEnd = false;
    while (SkipBlanksToEnd(module, atEnd) && !atEnd) {
        if (AcceptKeyword(module, KeywordLoop))
            ++depth;
        else if (AcceptKeyword(module, KeywordEndLoop)) {
            if (--depth == 0)
                return true;
        } else
            ++SourceColumn;
    }
    return false;
}

// Runs one pass. True means the pass ended by the end keyword, a stop, a break or a next-pass
// request, and the caller must test LeaveSet and Stopped to tell them apart. After a break the
// cursor is already behind the loop; after a next-pass request it is still inside the body.
bool RunLoopBody(TScriptModule* module, std::uint16_t startLine)
{
    bool atEnd = false;
    while (SkipBlanksToEnd(module, atEnd) && !atEnd) {
        if (AcceptKeyword(module, KeywordEndLoop))
            return true;
        const LoopStart before = MarkLoopStart();
        if (!ExecuteStatement(module))
            return false;
        // A statement that used up the source puts the cursor back to the start of the last line.
        // Going on would execute that line again and again, so the pass ends here and the missing
        // end is reported.
        if (!MovedOn(before))
            break;
        if (Stopped(module))
            return true;
        if (LeaveSet())
            return SkipLoopBody(module);
        // The request holds for one pass only and is cleared here, otherwise the following pass
        // would end after its first statement. The leave flag, in contrast, stays set for the
        // caller to see.
        if (NextPassSet()) {
            *NextPassFlag = 0;
            return true;
        }
    }
    ReportMissingEnd(module, KeywordEndLoop, KeywordLoop, startLine);
    return false;
}

bool DirectWhile(TScriptModule* module)
{
    const std::uint16_t startLine = SourceLineNo;
    // Marked before the opening parenthesis, so each return to it parses and evaluates the
    // condition afresh. A condition that is false at once skips the body without running it.
    const LoopStart start = MarkLoopStart();
    for (;;) {
        std::uint8_t condition = 0;
        if (!ExpectChar(module, '(') || !ExpectLogical(module, condition) || !ExpectChar(module, ')'))
            return false;
        if (!condition)
            return SkipLoopBody(module);
        if (!RunLoopBody(module, startLine))
            return false;
        // After a break RunLoopBody has already passed the end keyword, so returning to the start
        // would wrongly run the loop again.
        if (LeaveSet() || Stopped(module))
            return true;
        if (!ReturnToLoopStart(module, start))
            return false;
    }
}

// Reads "(name = first, last", then an optional step, an optional waiter text and ")". The third
// argument may be either: a number is the step and may be followed by the text, a string is the
// text and leaves the step at 1.
bool DirectFor(TScriptModule* module)
{
    const std::uint16_t startLine = SourceLineNo;
    ShortStr name;
    bool arrayElement = false;
    ValueBuffer current, last;
    ValueType type = TypeNone;
    if (!ExpectChar(module, '(') || !ReadQualifiedName(module, name, ShortNameLimit, arrayElement) ||
        !ExpectChar(module, '=') || !ReadConstantToken(module, current, type) || !ExpectChar(module, ','))
        return false;
    if (type != TypeNumber && type != TypeDate) {
        ReportTypeSetMismatch(module, TypeBit(TypeNumber) | TypeBit(TypeDate));
        return false;
    }
    // The last value must have the type of the first, because the two are compared and subtracted
    // as one type below.
    if (!ExpectToken(module, last, type))
        return false;
    long double step = 1;
    ShortStr waiterText;
    if (AcceptChar(module, ',')) {
        ValueBuffer item;
        ValueType itemType = TypeNone;
        if (!ReadConstantToken(module, item, itemType))
            return false;
        if (itemType == TypeNumber) {
            step = item.Number();
            // Dates move by whole days, so a step of 1.5 becomes 2 and one of -1.5 becomes -2.
            if (type == TypeDate)
                step = std::round(step);
            if (AcceptChar(module, ',')) {
                ValueBuffer text;
                if (!ExpectToken(module, text, TypeString))
                    return false;
                waiterText = text.Text;
            }
        } else if (itemType == TypeString) {
            waiterText = item.Text;
        } else {
            ReportUnexpectedToken(module);
            return false;
        }
    }
    if (!ExpectChar(module, ')'))
        return false;
    // The sign of the step alone decides the direction, not the order of the two bounds. From 5 to
    // 1 with the default step of 1 counts upwards, so the first comparison already ends the loop
    // and no pass is run.
    const bool ascending = step >= 0;
    // Gives dates and numbers one numeric scale, so that the waiter's length and position can be
    // computed alike for both.
    auto asNumber = [type](const ValueBuffer& v) -> long double {
        return type == TypeDate ? static_cast<long double>(v.Date()) : v.Number();
    };
    if (waiterText.Empty()) {
        ShortStr from, to;
        ValueToText(current, type, from);
        ValueToText(last, type, to);
        waiterText = LoadResString(TextLoopFrom);
        waiterText.Append(' ');
        waiterText.Append(from.View());
        waiterText.Append(' ');
        waiterText.Append(LoadResString(TextLoopTo).View());
        waiterText.Append(' ');
        waiterText.Append(to.View());
    }
    waiterText.CutAt(127);
    // The waiter measures the distance in values, not in passes: from 1 to 10 its length is 9
    // whatever the step. The cap at 2e9 keeps the rounded result within a 32-bit integer.
    const long double distance = std::fabs(asNumber(last) - asNumber(current));
    TRootObject* waiter = OpenCompileWaiter(static_cast<int>(std::lround(std::fmin(distance, 2e9))), waiterText, 2);
    const long double first = asNumber(current);
    // Marked after the closing parenthesis, so the bounds and the step are evaluated once, and
    // changes the body makes to variables used in them have no effect on the loop.
    const LoopStart start = MarkLoopStart();
    bool ok = true;
    for (;;) {
        // The last value is included. From 1 to 5 with step 2 the passes get 1, 3 and 5; then 7 is
        // greater than 5, and the cursor, which was returned to the body's start, is moved behind
        // the loop by SkipLoopBody.
        const int order = CompareTypedValues(current, last, type, false);
        if ((ascending && order > 0) || (!ascending && order < 0)) {
            ok = SkipLoopBody(module);
            break;
        }
        ValueType written = type;
        // AccessVariable gets copies of the value and its type, and the script's variable is never
        // read back. A body that assigns to the loop variable therefore changes neither the number
        // of passes nor the next value.
        ValueBuffer value = current;
        if (!AccessVariable(module, name, arrayElement, true, value, written) || !RunLoopBody(module, startLine)) {
            ok = false;
            break;
        }
        if (LeaveSet() || Stopped(module))
            break;
        if (!ReturnToLoopStart(module, start)) {
            ok = false;
            break;
        }
        if (type == TypeDate)
            current.SetDate(DayNumber(current.Date() + static_cast<int>(step)));
        else
            current.SetNumber(current.Number() + step);
        // The position is the distance covered so far, measured after the step: from 1 with step 2
        // it is 2, 4, 6. A false result makes the whole statement fail, unlike in the accounts
        // loop, where it merely ends the visit.
        if (!StepScriptWaiter(waiter, static_cast<std::int32_t>(std::lround(std::fmin(std::fabs(asNumber(current) - first), 2e9))))) {
            ok = false;
            break;
        }
    }
    // Once the waiter is open, the loop above is left by break and never by return, so that every
    // way out disposes it here.
    DisposeObject(waiter);
    return ok;
}

bool DirectForEachAccount(TScriptModule* module)
{
    const std::uint16_t startLine = SourceLineNo;
    ShortStr name;
    bool arrayElement = false;
    ValueBuffer mask;
    if (!ExpectChar(module, '(') || !ReadQualifiedName(module, name, ShortNameLimit, arrayElement) ||
        !ExpectChar(module, '=') || !ExpectToken(module, mask, TypeString) || !ExpectChar(module, ')'))
        return false;
    const LoopStart start = MarkLoopStart();
    // The count is taken once before the loop. Without the account service it is 0, and the body
    // is skipped as if no account had matched.
    const std::int32_t count = ScriptData.AccountCount ? ScriptData.AccountCount() : 0;
    ShortStr waiterText = LoadResString(TextAccountsLoop);
    waiterText.Append(' ');
    waiterText.Append(mask.Text.View());
    TRootObject* waiter = OpenCompileWaiter(count, waiterText, 2);
    bool matched = false;
    bool ok = true;
    for (std::int32_t i = 0; i < count && ScriptData.AccountCode != nullptr; ++i) {
        ShortStr code;
        if (ScriptData.AccountCode(i, code) && MatchMaskListCase(code, mask.Text, false) != 0) {
            matched = true;
            ValueBuffer value;
            value.Text = code;
            ValueType type = TypeString;
            // The cursor is returned before the body rather than after it, because non-matching
            // accounts may lie between two passes and the previous pass has moved the cursor away
            // from the start.
            if (!AccessVariable(module, name, arrayElement, true, value, type) || !ReturnToLoopStart(module, start) ||
                !RunLoopBody(module, startLine)) {
                ok = false;
                break;
            }
            if (LeaveSet() || Stopped(module))
                break;
        }
        // The user's abort ends the visit, not the statement.
        if (!StepScriptWaiter(waiter, i + 1))
            break;
    }
    DisposeObject(waiter);
    // Without a match the cursor still stands before the body, which must be stepped over, or its
    // statements would run once as ordinary ones after the loop.
    if (ok && !matched)
        ok = SkipLoopBody(module);
    return ok;
}

bool IsStatementWord(std::uint16_t id)
{
    return id == StatementIf || id == StatementLoop || id == StatementBreak || id == StatementContinue ||
           id == StatementSelect || id == StatementObject || id == StatementImport || id == StatementReturn;
}

// Executes a statement word whose keyword has already been read, so each handler starts with the
// cursor behind it. StatementSelect has no case of its own and ends in DirectNotAllowed, which
// reports that it cannot be used in a direct run.
bool RunStatementWord(TScriptModule* module, std::uint16_t id)
{
    switch (id) {
    case StatementIf: return DirectIf(module, nullptr);
    case StatementLoop: return DirectLoop(module, nullptr);
    case StatementBreak: return DirectBreak(module, nullptr);
    case StatementContinue: return DirectNextPass(module, nullptr);
    case StatementObject: return DeclareObjectStatementDirect(module, nullptr);
    case StatementImport: return ImportLibrariesStatement(module);
    case StatementReturn: return ReturnFromLibraryRoutine(module);
    default: return DirectNotAllowed(module, nullptr);
    }
}

}  // namespace

// The stop block owns the pending transaction object and keeps its pointer as raw bytes at an
// offset, hence memcpy instead of a typed access. The bytes are zeroed before the object is
// disposed, so the block never refers to a dead object and a repeated call finds null.
void DisposePendingTransaction(TScriptContext* module)
{
    std::uint8_t* block = GetStopBlock(module);
    if (block == nullptr)
        return;
    TRootObject* pending = nullptr;
    std::memcpy(&pending, block + PendingTransactionAt, sizeof pending);
    std::memset(block + PendingTransactionAt, 0, sizeof pending);
    DisposeObject(pending);
}

namespace {

// What a run leaves pending goes to the user in the transaction dialog.
bool SaveTransaction(TScriptContext* module, bool kindOne, bool flag)
{
    // Without an installed service there is nothing to ask, and that counts as success.
    return ScriptData.SaveTransaction == nullptr ||
           ScriptData.SaveTransaction(module, /*direct*/ false, kindOne, flag);
}

// Handles the rest of a statement after "name.", with the cursor just behind the dot. A property
// of the object takes precedence: a method is looked up only if no property has that name, and its
// result is dropped. Everything else must be an assignment.
bool AssignPropertyDirect(TScriptModule* module, const ShortStr& name, bool arrayElement)
{
    ShortStr property;
    if (!ReadIdentifier(module, property, ShortNameLimit))
        return false;
    // A method of the object runs as the statement.
    TTypedValue* variable = nullptr;
    bool inGlobals = false;
    std::int32_t index = 0;
    if (FindVariable(module, name.View(), variable, inGlobals, index)) {
        auto* object = dynamic_cast<TObjectVariable*>(variable);
        TTypedValue* found = nullptr;
        if (object != nullptr && !FindPropertyIndex(object, property.View(), found)) {
            if (TRoutineEntry* method = FindObjectMethod(module, property.View(), object->Type)) {
                ValueBuffer result;
                ValueType type = TypeNone;
                return CallObjectMember(module, object, method, result, type);
            }
        }
    }
    if (!ExpectChar(module, '='))
        return false;
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!ReadConstantToken(module, value, type))
        return false;
    // Evaluating the right-hand side may itself stop the run. The property then keeps its old
    // value, and the statement still counts as successful.
    if (Stopped(module))
        return true;
    if (type == TypeNumber && module->Rounding)
        value.SetNumber(RoundToDecimals(module->Decimals, static_cast<double>(value.Number())));
    // AccessVariable takes the property from the lexer, but the cursor is already behind the
    // value. The lexer is therefore given a short text for the time of the call: for "obj.Price =
    // 5" the name is obj, the text is ".Price" and the value 5. The saved state must be restored
    // afterwards, on success and on failure.
    TLexerState saved;
    SaveLexerState(saved);
    const std::uint16_t line = saved.LineNo;
    const std::uint8_t column = saved.Column;
    ShortStr text(".");
    text.Append(property.View(), 32);
    SetLexerText(text);
    const bool ok = AccessVariable(module, name, arrayElement, true, value, type);
    RestoreLexerState(saved);
    if (!ok) {
        SourceLineNo = line;
        SourceColumn = column;
    }
    return ok;
}

}  // namespace

bool BreakRequested() { return LeaveSet(); }
bool NextPassRequested() { return NextPassSet(); }

// Only sets the flag. The statement itself succeeds, and the unwinding is done by the code around
// it: DirectIf stops its branch, RunLoopBody skips to the loop's end, and RunSection ends the run.
bool DirectBreak(TScriptContext*, void*)
{
    if (LeaveFlag != nullptr)
        *LeaveFlag = 1;
    return true;
}

// Like DirectBreak this only raises a flag; RunLoopBody ends the pass and clears it.
bool DirectNextPass(TScriptContext*, void*)
{
    if (NextPassFlag != nullptr)
        *NextPassFlag = 1;
    return true;
}

bool DirectNotAllowed(TScriptContext* module, void*)
{
    ReportCompileError(module, LoadResString(TextSelectInDirectRun));
    return false;
}

// Runs the chosen branch statement by statement instead of handing it over as a block. After a
// true condition, meeting else means the branch is done and the remainder up to the matching end
// is skipped. After a false one, the first branch is skipped and the else branch, if there is one,
// is run.
bool DirectIf(TScriptContext* context, void*)
{
    TScriptModule* module = AsModule(context);
    if (module == nullptr)
        return false;
    const std::uint16_t startLine = SourceLineNo;
    std::uint8_t condition = 0;
    if (!ExpectLogical(module, condition))
        return false;
    if (!AcceptKeyword(module, KeywordThen)) {
        ReportExpectedText(module, LoadResString(KeywordThen).View());
        return false;
    }
    bool atElse = false;
    if (condition) {
        for (;;) {
            if (AcceptKeyword(module, KeywordEndIf))
                return true;
            if (LeaveSet() || NextPassSet() || AcceptKeyword(module, KeywordElse))
                return SkipIfBlock(module, false, atElse, startLine);
            if (Stopped(module))
                return true;
            const LoopStart before = MarkLoopStart();
            if (!ExecuteStatement(module))
                return false;
            if (!MovedOn(before)) {
                ReportMissingEnd(module, KeywordEndIf, KeywordIf, startLine);
                return false;
            }
        }
    }
    // This ends either behind an else of this level or behind the end of the conditional. Only
    // atElse tells which, and without an else the statement is complete.
    if (!SkipIfBlock(module, true, atElse, startLine))
        return false;
    if (!atElse)
        return true;
    for (;;) {
        if (AcceptKeyword(module, KeywordEndIf))
            return true;
        // The cursor stays inside the else branch here. That is enough for the enclosing loop,
        // because SkipLoopBody counts only loop keywords and pays no attention to a leftover end
        // of a conditional.
        if (Stopped(module) || LeaveSet() || NextPassSet())
            return true;
        const LoopStart before = MarkLoopStart();
        if (!ExecuteStatement(module))
            return false;
        if (!MovedOn(before)) {
            ReportMissingEnd(module, KeywordEndIf, KeywordIf, startLine);
            return false;
        }
    }
}

bool DirectLoop(TScriptContext* context, void*)
{
    TScriptModule* module = AsModule(context);
    if (module == nullptr)
        return false;
    // Each loop has flags of its own, so a break in an inner loop does not end the outer one. The
    // global pointers refer to locals of this call while it runs, so both must be put back before
    // returning; do not add an early return between here and the restoring lines.
    std::uint8_t* const previousLeave = LeaveFlag;
    std::uint8_t* const previousNextPass = NextPassFlag;
    std::uint8_t leave = 0, nextPass = 0;
    LeaveFlag = &leave;
    NextPassFlag = &nextPass;
    // Stays false for the array loop and for an unknown kind, where the message has been reported
    // and no loop is run.
    bool ok = false;
    if (AcceptKeyword(module, KeywordAccounts))
        ok = DirectForEachAccount(module);
    else if (AcceptKeyword(module, KeywordWhile))
        ok = DirectWhile(module);
    else if (AcceptKeyword(module, KeywordFor))
        ok = DirectFor(module);
    else if (AcceptKeyword(module, KeywordArrayLoop))
        ReportCompileError(module, LoadResString(TextArrayLoopNotDirect));
    else
        ReportLoopKindExpected(module);
    LeaveFlag = previousLeave;
    NextPassFlag = previousNextPass;
    return ok;
}

// Reads the variable, changes it by one and writes it back under the type the read delivered. A
// date moves by one day; a variable of another type is reported and left unchanged.
bool IncDecVariable(TScriptModule* module, const ShortStr& name, bool arrayElement, bool up)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!AccessVariable(module, name, arrayElement, false, value, type))
        return false;
    if (type == TypeNumber)
        value.SetNumber(value.Number() + (up ? 1 : -1));
    else if (type == TypeDate)
        value.SetDate(DayNumber(value.Date() + (up ? 1 : -1)));
    else {
        ReportTypeSetMismatch(module, TypeBit(TypeNumber) | TypeBit(TypeDate));
        return false;
    }
    return AccessVariable(module, name, arrayElement, true, value, type);
}

// The fallback for statements that start with neither a built-in nor a statement word: a routine
// call, "++" or "--", an assignment to a property, or one to a variable. The name is read first,
// and what follows it decides.
bool ExecuteAssignment(TScriptModule* module)
{
    ShortStr name;
    bool arrayElement = false;
    if (!ReadQualifiedName(module, name, ShortNameLimit, arrayElement))
        return false;
    TRoutineEntry* routine = nullptr;
    std::int32_t index = 0;
    // Inside a library routine the routine's own name on the left is a target to assign to, not a
    // call. It must thus bypass the routine branch below, where "=" after a routine name is an
    // error, and it accepts neither "++" nor "--".
    const bool runsIt = module->Kind == ModuleKindLibrary && module->LibraryDescriptor != nullptr &&
                        module->LibraryDescriptor->NameView() == name.View();
    if (!FindRoutine(module, name.View(), routine, index) || runsIt) {
        if (!runsIt && AcceptSymbol(module, "++"))
            return IncDecVariable(module, name, arrayElement, true);
        if (!runsIt && AcceptSymbol(module, "--"))
            return IncDecVariable(module, name, arrayElement, false);
    } else {
        // A routine called as a statement; its result is dropped.
        if (AcceptChar(module, '=')) {
            ReportCompileError(module, LoadResString(TextAssignToRoutine));
            return false;
        }
        ValueBuffer result;
        ValueType type = TypeNone;
        return CallModuleRoutine(module, routine, result, type);
    }
    // Columns are one-based, so the last character of the line is at Length() and the comparison
    // has to include it. The dot must follow the name directly, as no blanks are skipped before
    // this test.
    if (SourceColumn <= SourceLine.Length() && SourceLine.At(SourceColumn) == '.') {
        ++SourceColumn;
        return AssignPropertyDirect(module, name, arrayElement);
    }
    if (!ExpectChar(module, '='))
        return false;
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!ReadConstantToken(module, value, type))
        return false;
    // The stop may have come from the expression just evaluated, so the variable is left as it
    // was.
    if (Stopped(module))
        return true;
    if (type == TypeNumber && module->Rounding)
        value.SetNumber(RoundToDecimals(module->Decimals, static_cast<double>(value.Number())));
    const bool ok = AccessVariable(module, name, arrayElement, true, value, type);
    // Temporary objects made while evaluating the right-hand side are released only after the
    // value has been stored.
    FreeTemporaryObjects(module);
    return ok;
}

// The order of the attempts matters: built-in procedures, then statement words, then built-in
// functions, and last a name of the script. A script name that equals a built-in one is therefore
// never reached as an assignment target here.
bool ExecuteStatementCore(TScriptModule* module)
{
    if (Stopped(module) || AcceptChar(module, ';'))
        return true;
    TBuiltinDescriptor* builtin = nullptr;
    if (FindBuiltinAtCursor(BuiltinProcedures, module, builtin)) {
        if (IsStatementWord(builtin->FunctionId))
            return RunStatementWord(module, builtin->FunctionId);
        return CallBuiltinProcedureDirect(module, builtin);
    }
    // The statement words, also while no registry lists them.
    const std::pair<std::uint16_t, std::uint16_t> words[] = {{KeywordIf, StatementIf},
                                                             {KeywordLoop, StatementLoop},
                                                             {KeywordBreak, StatementBreak},
                                                             {KeywordNextPass, StatementContinue},
                                                             {KeywordSelect, StatementSelect},
                                                             {KeywordImportStatement, StatementImport},
                                                             {KeywordReturnStatement, StatementReturn}};
    // The object statement is missing from this table, so it is found only through the procedure
    // registry above.
    for (const auto& [keyword, id] : words)
        if (AcceptKeyword(module, keyword))
            return RunStatementWord(module, id);
    if (FindBuiltinAtCursor(BuiltinFunctions, module, builtin))
        return CallBuiltinStatementDirect(module, builtin);
    return ExecuteAssignment(module);
}

// Wraps every statement, nested ones included. A failure inside a conditional inside a loop passes
// through here three times, for the inner statement, the conditional and the loop, and the pending
// transaction is dropped at the innermost one.
bool ExecuteStatement(TScriptModule* module)
{
    if (ExecuteStatementCore(module))
        return true;
    ReportCompileError(module, LoadResString(TextStatementFailed));
    DisposePendingTransaction(module);
    return false;
}

// Empties the symbol tables if a run has changed them since the last reset; null and unchanged
// modules succeed at once. Only the outermost module clears the name table and the global
// routines, so a nested run leaves those of its caller alone. The common methods live in the
// global list and have to be registered again after it is emptied.
bool ResetModuleSymbols(TScriptModule* module)
{
    if (module == nullptr || !module->SymbolsChanged)
        return true;
    module->SymbolsChanged = false;
    if (module->OwnRoutines != nullptr)
        module->OwnRoutines->RemoveAll();
    if (module->IsOutermost() && module->NameTable != nullptr)
        module->NameTable->Reset();
    if (module->IsOutermost() && module->GlobalRoutines != nullptr) {
        module->GlobalRoutines->FreeAllItems();
        return RegisterCommonMethods(module->GlobalRoutines);
    }
    return true;
}

// Closes a run: the pending transaction is first offered for saving, unless the run was aborted,
// and whatever remains is disposed. Saving has to come first, because disposing discards the
// object.
void FinishDirectRun(TScriptContext* module, bool aborted, bool flag)
{
    if (!aborted)
        SaveTransaction(module, true, flag);
    std::uint8_t* block = GetStopBlock(module);
    if (block != nullptr && block[StatusByte1] != 0 && block[StatusByte2] == 0)
        block[OutcomeByte] = 1;
    DisposePendingTransaction(module);
}

namespace {

// Normal covers a stop requested by the script as well as a plain end. Failed means a statement
// returned false, and Aborted means the waiter refused to go on.
enum class RunEnd { Normal, Failed, Aborted };

// Runs statements of a section until its end keyword, the end of the
// source, a stop or the leave flag.
RunEnd RunSection(TScriptModule* module, std::uint16_t endKeyword, TRootObject* waiter, std::uint16_t firstLine,
                  bool& endsRun)
{
    // Separates two cases of Normal: false means that this section is finished and the caller may
    // look for another, true that a stop, a break or an abort has ended the whole run.
    endsRun = false;
    for (;;) {
        bool atEnd = false;
        if (!SkipBlanksToEnd(module, atEnd) || atEnd)
            return RunEnd::Normal;
        if (AcceptKeyword(module, endKeyword))
            return RunEnd::Normal;
        const LoopStart before = MarkLoopStart();
        if (!ExecuteStatement(module))
            return RunEnd::Failed;
        if (!MovedOn(before))
            return RunEnd::Normal;  // the statement read to the end of the source
        if (!StepScriptWaiter(waiter, SourceLineNo - firstLine))
            return RunEnd::Aborted;
        if (module->StopBlock[StopFlagByte] != 0 || LeaveSet() || ScriptAbortFlag) {
            endsRun = true;
            return RunEnd::Normal;
        }
    }
}

void PrepareDirectRun(TScriptModule* module)
{
    module->LinesContinue = true;
    ScriptAbortFlag = false;
    // A nested module shares its caller's stop block: the caller's pending
    // transaction and outcome stay as they are.
    if (module->IsOutermost())
        ResetStopBlock(module);
    module->Stopped = false;
    // The spare flags outlive a run, so a break left over from the previous one would end this run
    // after its first statement if they were not cleared.
    SpareLeave = SpareNextPass = 0;
    LeaveFlag = &SpareLeave;
    NextPassFlag = &SpareNextPass;
}

}  // namespace

// Runs the sections of a module one after another, then settles the transaction and the outcome.
// The result is true only if no line failed to read and the last section ended normally; a stop by
// the script also returns true but is marked in the outcome byte.
bool RunModuleDirect(TScriptModule* module)
{
    if (module == nullptr || module->StopBlock == nullptr)
        return false;
    module->LinesContinue = true;
    // A module's first run registers the common object methods too.
    if (module->IsOutermost() && module->GlobalRoutines != nullptr && module->GlobalRoutines->Count == 0)
        module->SymbolsChanged = true;
    if (!ResetModuleSymbols(module)) {
        module->LinesContinue = false;
        return false;
    }
    PrepareDirectRun(module);
    if (!module->KeepMessages)
        ClearModuleMessages(module);
    RunEnd end = RunEnd::Normal;
    bool readFailed = false;
    const std::int32_t lines = module->LineCount();
    for (SourceLineNo = 1; SourceLineNo <= lines; ++SourceLineNo) {
        if (!module->ReadLine(SourceLine, ShortStr::MaxLength, 0, SourceLineNo)) {
            readFailed = true;
            break;
        }
        SourceColumn = 1;
        // A program module runs from its first line without a start keyword. In other kinds, lines
        // that do not begin with the keyword are passed over.
        if (module->Kind != ModuleKindProgram && !AcceptKeyword(module, KeywordSectionStart))
            continue;
        TRootObject* waiter = OpenCompileWaiter(lines - SourceLineNo + 1, LoadResString(TextRunningModule),
                                                module->InterpreterModule ? 0xC001 : 0x8001);
        // Rounding switched on in one section does not carry over into the next.
        module->Rounding = false;
        bool endsRun = false;
        end = RunSection(module, KeywordSectionEnd, waiter, SourceLineNo, endsRun);
        DisposeObject(waiter);
        if (end != RunEnd::Normal || endsRun)
            break;
    }
    std::uint8_t* block = module->StopBlock;
    if (end != RunEnd::Failed && !readFailed && end != RunEnd::Aborted)
        SaveTransaction(module, true, module->Kind == ModuleKindTextDocument);
    // The outcome byte is set for an abort by the user, for a stop flag, and for the first status
    // byte being set while the second is clear. The bytes are examined after the transaction was
    // offered for saving.
    if (end == RunEnd::Aborted || block[StopFlagByte] != 0 || (block[StatusByte1] != 0 && block[StatusByte2] == 0))
        block[OutcomeByte] = 1;
    DisposePendingTransaction(module);
    // The end of the run closes the external modules the script left open.
    if (module->Parent == nullptr)
        SetExternalModules(module->RunState, nullptr);
    module->LinesContinue = false;
    // Makes the next ResetModuleSymbols, at the start of another run, discard the symbols this run
    // has left.
    module->SymbolsChanged = true;
    if (end == RunEnd::Failed)
        ReportFatalError(module, LoadResString(TextRunEndedByError));
    // The flag is shared by all modules; left set, it would make Stopped true for whatever is
    // executed next.
    ScriptAbortFlag = false;
    return end == RunEnd::Normal && !readFailed;
}

// Runs a single routine from a given position up to its end keyword. Unlike RunModuleDirect it
// neither resets the symbols and messages nor saves or disposes a pending transaction, so these
// remain the caller's task.
bool RunRoutineDirect(TScriptModule* module, std::int32_t line, std::int32_t column, TTypedValue* routine)
{
    if (module == nullptr || module->StopBlock == nullptr)
        return false;
    PrepareDirectRun(module);
    SourceLineNo = static_cast<std::uint16_t>(line);
    if (!module->ReadLine(SourceLine, ShortStr::MaxLength, 0, line)) {
        module->LinesContinue = false;
        return false;
    }
    SourceColumn = static_cast<std::uint8_t>(column);
    if (routine != nullptr && routine->Type == TypeNoDeclaration && AcceptKeyword(module, KeywordParameters)) {
        // The parameter names: "(" name {"," name} ")".
        ShortStr name;
        // The names are read only to bring the cursor behind the parameter list; no values are
        // assigned here.
        bool ok = ExpectChar(module, '(') && ReadIdentifier(module, name, ShortNameLimit);
        while (ok && AcceptChar(module, ','))
            ok = ReadIdentifier(module, name, ShortNameLimit);
        if (!ok || !ExpectChar(module, ')')) {
            module->LinesContinue = false;
            return false;
        }
    }
    TRootObject* waiter = OpenCompileWaiter(module->LineCount() - line + 1, LoadResString(TextRunningRoutine), 0x8001);
    bool endsRun = false;
    const RunEnd end = RunSection(module, KeywordEndRoutine, waiter, SourceLineNo, endsRun);
    DisposeObject(waiter);
    module->LinesContinue = false;
    // A stop inside the routine ends just the routine: the mark is taken back, and the call
    // returns true.
    module->Stopped = false;
    return end == RunEnd::Normal;
}

// Works in two modes chosen by the type passed in. With TypeNone the text is run as statements and
// value stays empty; with another type it is evaluated as an expression, which fills value and
// type.
bool RunInterpreterText(TRootObject* owner, const ShortStr& text, ValueBuffer& value, bool keepMessages,
                        ValueType& type)
{
    value.Clear();
    // Kept aside because type is also the output and is reset in the next step.
    const ValueType requested = type;
    type = TypeNone;
    TLexerState saved;
    // The lexer state is global and this may be called while another script is being executed. It
    // is saved before the temporary module reads any line and restored after that module is
    // disposed.
    SaveLexerState(saved);
    TRunLogRecord log;
    WriteRunLogStart(RunKindScriptText, ShortStr(), ShortStr(), log);
    TScriptModule* module = CreateScriptModule(owner, "", ModuleKindCompiler, nullptr);
    bool ok = false;
    if (module != nullptr) {
        module->InterpreterModule = true;
        module->KeepMessages = keepMessages;
        if (requested != TypeNone) {
            ok = ParseConstantText(module, text, value, type);
        } else {
            // The text becomes the middle of three lines, between the start and end keywords,
            // because RunModuleDirect ignores text outside a section in modules that are not
            // programs.
            ok = module->AddLine(LoadResString(KeywordSectionStart).View()) && module->AddLine(text.View()) &&
                 module->AddLine(LoadResString(KeywordSectionEnd).View()) && RunModuleDirect(module);
        }
    }
    WriteRunLogFinish(log);
    DisposeObject(module);
    RestoreLexerState(saved);
    return ok;
}

bool RunInterpreterScript(TRootObject* owner, const ShortStr& text, ValueBuffer& value, ValueType& type)
{
    return RunInterpreterText(owner, text, value, false, type);
}

namespace {

bool AccessVariableService(TScriptContext* module, const ShortStr& name, bool arrayElement, bool write,
                           ValueBuffer& value, ValueType& type)
{
    return AccessVariable(module, name, arrayElement, write, value, type);
}

bool RunLinesService(TScriptModule* module) { return RunModuleDirect(module); }

// The conversion may yield null, which ResetModuleSymbols accepts, and its result has no receiver
// here.
void ResetSymbolsService(TScriptContext* module) { ResetModuleSymbols(AsModule(module)); }

// A variable named in a built-in's argument list run directly: the module's
// own or global one, its property, a requisite or definition; a missing one
// is made among the own variables only when the built-in asks for a type.
TTypedValue* ConstantVariableService(TScriptContext* context, const ShortStr& name, ValueType createType)
{
    bool created = false;
    return VariableForArgument(dynamic_cast<TScriptModule*>(context), name, createType != TypeNone, createType,
                               created);
}

}  // namespace

// Fills the service tables through which other code reaches direct execution. It is called from
// the initialiser of Installed, and the order of such initialisers between source files is not
// fixed, so nothing done here may depend on another file's dynamically initialised objects.
void InstallScriptRunServices()
{
    ScriptServices.RunModuleLines = RunLinesService;
    ScriptServices.AccessVariable = AccessVariableService;
    ScriptServices.ResetModuleSymbols = ResetSymbolsService;
    RunArgumentReaders.ConstantVariable = ConstantVariableService;
    // Import lists and library-qualified names of direct execution.
    InstallLibraryServices();
}

namespace {

// Installed when the program starts.
const bool Installed = (InstallScriptRunServices(), true);

}  // namespace
