// The statement interpreter.
#include "script/runtime/statement_interpreter.h"

#include <cmath>
#include <cstring>

#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/decoded_code.h"
#include "script/runtime/exact_numbers.h"
#include "script/runtime/hot_code.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"

using namespace bytecode;

namespace {

// Executes the statements of a compiled script block, either straight from the byte code or from a
// decoded form of the same block. RunStatements steps through the block, and each statement
// answers a result code that branches and loops hand outward until one of them consumes it. Both
// forms keep their place in run->CodeOffset, so decoded and byte-code statements can follow each
// other in one block. Counted, array and while loops share their pass functions between the two
// forms, with a StatementStep telling how body statements run. The nesting depth, the statement
// limit and the abort flag are globals, so nested runs draw on the same counts.
int StatementDepth = 0;

// Every statement and every loop pass counts against the limit, when one is
// set; reaching it aborts the run like the program-wide abort flag.
bool PassAllowed()
{
    // Testing for 0 first makes 0 mean "no limit" and keeps the unsigned counter from wrapping.
    // With a limit of 3 the calls leave 2, 1 and 0: two are allowed and the third sets the abort
    // flag. From then on the limit reads 0, and only the abort flag keeps refusing.
    if (StatementLimit != 0 && --StatementLimit == 0)
        ScriptAbortFlag = true;
    return !ScriptAbortFlag;
}

// Counts how deeply statements are nested while it is in scope. The count goes up even when the
// limit is passed and the destructor takes it back in every case, so a refused statement leaves
// the counter balanced. Callers must look at ok before they run anything.
struct StatementGuard {
    bool ok;
    StatementGuard() : ok(++StatementDepth <= MaxExpressionDepth) {}
    ~StatementGuard() { --StatementDepth; }
};

void ReportText(TRunModule* run, std::uint16_t id) { ReportRuntimeError(run, LoadResString(id)); }

// Joins several resource texts into one message with a single space between them, so the user sees
// one error and not one for each text.
void ReportTexts(TRunModule* run, std::initializer_list<std::uint16_t> ids)
{
    ShortStr text;
    bool first = true;
    for (std::uint16_t id : ids) {
        if (!first)
            text.Append(' ');
        text.Append(LoadResString(id).View());
        first = false;
    }
    ReportRuntimeError(run, text);
}

void ReportMismatch(TRunModule* run, ValueType expected, ValueType found)
{
    ShortStr text;
    TypeMismatchText(expected, found, text);
    ReportRuntimeError(run, text);
}

void ReportWithTypeNames(TRunModule* run, std::uint16_t id, TypeSet set)
{
    ShortStr text = LoadResString(id);
    text.Append(' ');
    ShortStr names;
    TypeSetNames(set, names);
    text.Append(names.View());
    ReportRuntimeError(run, text);
}

// One statement at the code offset: the byte-code interpreter's or the
// decoded form's (below).
using StatementStep = std::uint8_t (*)(TRunModule* run, void* decoded);

std::uint8_t ByteCodeStep(TRunModule* run, void*) { return RunStatement(run); }
__attribute__((always_inline)) inline std::uint8_t DecodedStep(TRunModule* run, void* context);

// A step called directly where it is the decoded one (no call through a
// pointer on the hot path).
inline std::uint8_t Step(StatementStep step, TRunModule* run, void* decoded)
{
    return step == DecodedStep ? DecodedStep(run, decoded) : step(run, decoded);
}

// Runs statements from a while the offset is below b; any result other
// than done ends the range.
std::uint8_t RunRange(TRunModule* run, std::uint32_t from, std::uint32_t to, StatementStep step = ByteCodeStep,
                      void* decoded = nullptr)
{
    // Both ends are checked before the offset moves, so a bad range leaves the run where it was.
    // An empty range, with from equal to to, runs nothing and answers done.
    if (from > run->CodeLength || to > run->CodeLength) {
        ReportText(run, TextMalformedStatement);
        return ResultFailed;
    }
    // The offset is the only loop state. Each statement must leave it behind its own code, which
    // is why nothing is advanced here.
    run->CodeOffset = from;
    while (run->CodeOffset < to) {
        const std::uint8_t result = Step(step, run, decoded);
        // Break and continue pass through unchanged, because a branch has no use for them; the
        // RunBody of the enclosing loop consumes them.
        if (result != ResultDone)
            return result;
    }
    return ResultDone;
}

// Offsets read from code are checked before they are followed.
bool WithinBlock(TRunModule* run, std::uint64_t offset)
{
    // An offset equal to the code length is valid: it is the place just behind the last byte,
    // where a loop or branch may end. Callers add in 64 bits so that a sum cannot wrap: 16 plus
    // 4294967295 gives 4294967311 and is refused, where 32 bits would give 15 and be accepted.
    if (offset <= run->CodeLength)
        return true;
    ReportText(run, TextMalformedStatement);
    return false;
}

// Runs a loop body; answers done to go on with the next pass, or the
// result that leaves the loop (break becomes done with the offset at end).
std::uint8_t RunBody(TRunModule* run, std::uint32_t start, std::uint32_t end, bool& leave,
                     StatementStep step = ByteCodeStep, void* decoded = nullptr)
{
    // Two answers tell the caller what to do: leave says whether the loop is over, the result says
    // whether that was an ordinary end. A break gives done with leave set, so a caller that tests
    // only the result would go on looping.
    leave = false;
    run->CodeOffset = start;
    while (run->CodeOffset < end) {
        const std::uint8_t result = Step(step, run, decoded);
        if (result == ResultDone)
            continue;
        // Continue only ends this pass. The offset may be left in the middle of the body, since
        // the next pass, or the end of the loop, sets it anew.
        if (result == ResultContinue)
            return ResultDone;
        leave = true;
        if (result == ResultBreak) {
            run->CodeOffset = end;
            return ResultDone;
        }
        return result;
    }
    return ResultDone;
}

// A loop variable loaded through an array element; the body may remove the
// element, and the loop must not write into it afterwards.
struct LoadedVariable {
    TTypedValue* Variable = nullptr;
    TTypedValueList* ElementList = nullptr;
    TTypedValue* Element = nullptr;

    // reference: the decoded reference, or nullptr for the one at the
    // code offset.
    static LoadedVariable Load(TRunModule* run, ValueType creation, const decoded::TReference* reference = nullptr)
    {
        // Cleared before the load so that an element remembered from an earlier reference is not
        // taken for this one. A variable that is no array element then keeps a null list, which
        // Alive relies on.
        run->LastElementList = nullptr;
        run->LastElement = nullptr;
        LoadedVariable loaded;
        loaded.Variable = reference ? LoadDecodedReference(run, reference, creation) : LoadVariableReference(run, creation);
        loaded.ElementList = run->LastElementList;
        loaded.Element = run->LastElement;
        return loaded;
    }
    // Compares pointers only: the element may have been freed.
    bool Alive() const
    {
        // Without an element list the variable is not tied to an array, and having been loaded is
        // enough.
        if (ElementList == nullptr)
            return Variable != nullptr;
        // The list is searched afresh on each call, because the body may have added or removed
        // items and so moved the element to another position. The cost grows with the size of the
        // array holding the loop variable.
        for (std::int32_t i = 0; i < ElementList->Count; ++i)
            if (ElementList->ItemAt(i) == Element)
                return true;
        return false;
    }
};

// Rounds to the nearest integer, halves to even; outside 32 bits: 0.
std::int32_t SafeFloatToInt(long double x)
{
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range is tested after
    // rounding, so 2147483647.4 is still accepted while 2147483647.5 rounds up out of range and
    // gives 0. The test is written as a negation so that a NaN, which fails both comparisons, also
    // gives 0.
    const long double rounded = std::nearbyint(x);
    if (!(rounded >= -2147483648.0L && rounded <= 2147483647.0L))
        return 0;
    return static_cast<std::int32_t>(rounded);
}

// Brings a loop bound to a 32-bit integer: a number is rounded, a date gives its day value. For
// other types it reports the two allowed ones and leaves out untouched.
bool CountedBound(TRunModule* run, const ValueBuffer& value, ValueType type, std::int32_t& out)
{
    if (type == TypeNumber) {
        out = SafeFloatToInt(value.Number());
        return true;
    }
    if (type == TypeDate) {
        out = value.Date();
        return true;
    }
    ReportWithTypeNames(run, TextNumberOrDate, TypeBit(TypeNumber) | TypeBit(TypeDate));
    return false;
}

std::uint8_t CountedPasses(TRunModule* run, const LoadedVariable& loaded, ValueType startType, std::int32_t low,
                           std::int32_t high, long double stepNumber, TRootObject* waiter, std::uint32_t bodyStart,
                           std::uint32_t end, StatementStep step, void* decoded);

// The decoded statement of a decoded run (nullptr: read from the code)
// with the step that runs its bodies.
struct DecodedHead {
    // Left at null, the head means byte code, and each value is then read at the code offset. When
    // it is set, the step and context must belong to the same decoded run.
    const decoded::TStatement* Statement = nullptr;
    StatementStep Step = ByteCodeStep;
    void* Context = nullptr;
};

// A loop head's expression: the decoded one or the one at the code offset.
bool EvaluateHeadValue(TRunModule* run, const decoded::TNode* node, ValueBuffer& value, ValueType& type)
{
    return node ? EvaluateDecoded(run, node, value, type, false) : EvaluateWorkingValue(run, value, type);
}

// Reads the head in the order the byte code holds it: start value, loop variable, finish value,
// step, waiter flag and, if the flag is set, the waiter's text. Each read moves the code offset,
// so the order cannot be changed. The length counts from the first byte behind this head; a
// decoded loop passes 0 and takes its end from the statement.
std::uint8_t CountedLoop(TRunModule* run, std::uint32_t length, const DecodedHead& head = {})
{
    const decoded::TStatement* s = head.Statement;
    ValueBuffer start{ValueBuffer::WorkingTag{}}, finish{ValueBuffer::WorkingTag{}}, step{ValueBuffer::WorkingTag{}};
    ValueType startType = TypeNone, finishType = TypeNone, stepType = TypeNone;
    std::int32_t low = 0, high = 0;
    if (!EvaluateHeadValue(run, s ? s->Expression : nullptr, start, startType) ||
        !CountedBound(run, start, startType, low))
        return ResultFailed;
    // Loaded after the start value because the load is given that value's type, and before the
    // finish value because the code holds it there.
    const LoadedVariable loaded = LoadedVariable::Load(run, startType, s ? s->Target : nullptr);
    TTypedValue* variable = loaded.Variable;
    if (variable == nullptr || !EvaluateHeadValue(run, s ? s->Finish : nullptr, finish, finishType))
        return ResultFailed;
    // No conversion takes place between the bounds: a loop that starts with a date must finish
    // with a date.
    if (finishType != startType) {
        ReportMismatch(run, startType, finishType);
        return ResultFailed;
    }
    // The answer needs no test: finish has the same type as start, and that type has already
    // passed CountedBound.
    CountedBound(run, finish, finishType, high);
    if (!EvaluateHeadValue(run, s ? s->Step : nullptr, step, stepType))
        return ResultFailed;
    // The step is a number in date loops too, where it counts in the units of the date value.
    if (stepType != TypeNumber) {
        ReportText(run, TextTypeNotAllowed);
        return ResultFailed;
    }
    if (s != nullptr) {
        // Decoded only without a waiter, with its body inside the block.
        return CountedPasses(run, loaded, startType, low, high, step.Number(), nullptr, s->BodyStart, s->End,
                             head.Step, head.Context);
    }
    std::uint8_t waiterFlag = 0;
    const std::uint8_t* flag = run->FetchCodeOperand(1);
    if (flag == nullptr)
        return ResultFailed;
    waiterFlag = *flag;
    TRootObject* waiter = nullptr;
    if (waiterFlag != 0) {
        ValueBuffer text;
        // The text is fetched before asking whether a waiter is already open, because its bytes
        // have to be consumed either way; otherwise the body would be taken to start inside the
        // text.
        if (!FetchArgument(run, text, TypeString))
            return ResultFailed;
        if (!ScriptWaiterOpen())
            waiter = OpenCompileWaiter(0, text.Text, 0x2002);
    }
    const std::uint32_t bodyStart = run->CodeOffset;
    const std::uint64_t end = std::uint64_t(bodyStart) + length;
    // CountedPasses normally disposes the waiter. It is not reached from here, so this exit has to
    // do it.
    if (!WithinBlock(run, end)) {
        DisposeObject(waiter);
        return ResultFailed;
    }
    return CountedPasses(run, loaded, startType, low, high, step.Number(), waiter, bodyStart, std::uint32_t(end),
                         ByteCodeStep, nullptr);
}

// The passes of a counted loop whose head was read; disposes the waiter.
// Kept apart from the head's reading, on a page of its own.
__attribute__((noinline)) LV_ON_ONE_PAGE std::uint8_t CountedPasses(TRunModule* run, const LoadedVariable& loaded, ValueType startType, std::int32_t low,
                           std::int32_t high, long double stepNumber, TRootObject* waiter, std::uint32_t bodyStart,
                           std::uint32_t end, StatementStep step, void* decoded)
{
    TTypedValue* variable = loaded.Variable;
    // The direction comes from the unrounded step: 0 counts as upward, and -0.3 as downward
    // although its stride rounds to 0.
    bool upward = stepNumber >= 0;
    // Decided here once: the compiler would otherwise repeat the comparison
    // on the FPU in every pass.
    __asm__("" : "+r"(upward));
    std::uint8_t result = ResultDone;
    // The bounds lie the wrong way round for the direction, as in 5 to 1 with step 1. The body
    // does not run, the loop variable is not written, and execution goes on behind the loop.
    if ((upward && high < low) || (!upward && low < high)) {
        run->CodeOffset = std::uint32_t(end);
        DisposeObject(waiter);
        return ResultDone;
    }
    // After the swap low is the smaller bound in both directions. For 10 to 1 with step -3, from
    // stays 1 while to takes the values 10, 7, 4 and 1; the next value, -2, is below from and ends
    // the loop.
    if (low > high)
        std::swap(low, high);
    // The step is rounded like a bound, so 1.5 strides by 2 and 2.5 also by 2. Only its size
    // matters here, as the direction is already settled.
    const std::int64_t stride = std::llabs(static_cast<long long>(SafeFloatToInt(std::fabs(stepNumber))));
    // A step that rounds to 0 never advances: the body runs once.
    std::int64_t from = low, to = high;
    // Every pass writes the same storage of the same type over it.
    ValueBuffer current;
    // A plain value (never an object: that does not change) keeping the
    // loop's type takes the storage directly, as StoreVariableValue would.
    const bool plain = !variable->IsObject();
    // The counters are 64 bits wide so that they can move past the last bound. With a finish of
    // 2147483647 and stride 1, from reaches 2147483648 and the loop ends, where a 32-bit counter
    // would overflow.
    while (from <= to) {
        // The value comes from the counters and not from the variable, so a body that assigns to
        // the loop variable changes neither the next value nor the number of passes.
        const std::int64_t at = upward ? from : to;
        if (startType == TypeDate)
            current.SetDate(DayNumber(at));
        else
            WholeNumberStorage(current.Raw, at);
        // The shortcut is barred for array elements, because only Alive can tell whether the body
        // has removed the element. In the other branch Alive must be asked before the store, or
        // the store could write into a freed element.
        if (plain && startType == TypeNumber && variable->Type == TypeNumber && loaded.ElementList == nullptr) {
            CopyNumberStorage(variable->Value, current.Raw);
        } else if (!loaded.Alive() || !StoreVariableValue(run, variable, current, startType)) {
            ReportText(run, TextLoopVariableRefused);
            result = ResultFailed;
            break;
        }
        bool leave = false;
        // A break arrives as done with leave set, while an end, stop or failure arrives as the
        // result itself. Both leave through the common exit below, where the waiter is disposed.
        result = RunBody(run, bodyStart, end, leave, step, decoded);
        if (leave || result != ResultDone)
            break;
        if (stride == 0)
            break;
        // Asked only when another pass may follow. This exit bypasses the common one, so it
        // disposes the waiter itself, and it leaves the offset alone because the run is stopping.
        if (!PassAllowed()) {
            DisposeObject(waiter);
            return ResultStop;
        }
        // Only the counter moves on. After 1 to 10 with step 3 the passes saw 1, 4, 7 and 10; from
        // is then 13, but the variable still holds 10 unless the body changed it.
        if (upward)
            from += stride;
        else
            to -= stride;
    }
    DisposeObject(waiter);
    // An ordinary end and a break both continue behind the loop. Other results keep the offset as
    // it is, for the caller that handles them.
    if (result == ResultDone)
        run->CodeOffset = std::uint32_t(end);
    return result;
}

// Runs the body once for each account whose code fits a mask. The head holds the loop variable and
// then the mask expression, and the length counts from behind the mask. The mask is evaluated
// once, so changes the body makes to its parts have no effect on the loop.
std::uint8_t AccountsLoop(TRunModule* run, std::uint32_t length)
{
    const LoadedVariable loaded = LoadedVariable::Load(run, TypeString);
    TTypedValue* variable = loaded.Variable;
    ValueBuffer mask;
    ValueType maskType = TypeNone;
    if (variable == nullptr || !EvaluateExpression(run, mask, maskType))
        return ResultFailed;
    if (!IsStringKind(maskType)) {
        ShortStr text = LoadResString(TextTypeNotAllowed);
        text.Append(' ');
        text.Append(ValueTypeName(maskType).View());
        ReportRuntimeError(run, text);
        return ResultFailed;
    }
    const std::uint32_t bodyStart = run->CodeOffset;
    const std::uint64_t end = std::uint64_t(bodyStart) + length;
    if (!WithinBlock(run, end))
        return ResultFailed;
    // The count is taken once before the first pass. Without an account service it is 0, and the
    // loop goes straight to its end.
    const std::int32_t count = ScriptData.AccountCount ? ScriptData.AccountCount() : 0;
    for (std::int32_t i = 0; i < count && ScriptData.AccountCode != nullptr; ++i) {
        ShortStr code;
        // An account that cannot be read or that fits no mask is passed over before the variable
        // is written, so the variable holds only codes the body has seen.
        if (!ScriptData.AccountCode(i, code) || MatchMaskListCase(code, mask.Text, false) == 0)
            continue;
        ValueBuffer value;
        value.Text = code;
        if (!loaded.Alive() || !StoreVariableValue(run, variable, value, TypeString)) {
            ReportText(run, TextLoopVariableRefused);
            return ResultFailed;
        }
        bool leave = false;
        const std::uint8_t result = RunBody(run, bodyStart, std::uint32_t(end), leave);
        // Stop, end and failure leave at once with the offset untouched; a break goes on to the
        // test of leave and ends up behind the loop.
        if (result != ResultDone)
            return result;
        if (leave)
            break;
    }
    run->CodeOffset = std::uint32_t(end);
    return ResultDone;
}

std::uint8_t ArrayPasses(TRunModule* run, const LoadedVariable& loadedValue, TArrayVariable* array,
                         const LoadedVariable& loadedKey, std::uint32_t bodyStart, std::uint32_t end,
                         StatementStep step, void* decoded);
bool StoreElementValue(TRunModule* run, TTypedValue* element, ValueType wanted, bool plainNumber,
                       TTypedValue* valueVariable, ValueBuffer& value, TObjectVariable*& copy);

// Reads the head of a loop over an array's elements: value variable, array reference, key
// variable, then the body. Byte code must be read in that order, as each part moves the offset; a
// decoded statement supplies the same parts and its own body limits, so length is not used for it.
std::uint8_t ArrayLoop(TRunModule* run, std::uint32_t length, const DecodedHead& head = {})
{
    const decoded::TStatement* s = head.Statement;
    const LoadedVariable loadedValue = LoadedVariable::Load(run, TypeNone, s ? s->Target : nullptr);
    TTypedValue* valueVariable = loadedValue.Variable;
    if (valueVariable == nullptr)
        return ResultFailed;
    std::uint8_t arrayKind = s ? s->ArrayKind : 0;
    std::uint32_t arrayIndex = s ? s->ArrayIndex : 0;
    if (s == nullptr) {
        const std::uint8_t* reference = run->FetchCodeOperand(ArrayReferenceSize);
        if (reference == nullptr)
            return ResultFailed;
        // The reference is one byte of kind followed by a 32-bit index into the local or global
        // arrays.
        arrayKind = reference[0];
        arrayIndex = ReadU32(reference + 1);
    }
    if (arrayKind != RefLocalArray && arrayKind != RefGlobalArray) {
        ReportTexts(run, {TextMalformedStatement, 17083, 17321});
        return ResultFailed;
    }
    TVariableVector* arrays = arrayKind == RefLocalArray ? run->LocalArrays : run->GlobalArrays;
    TArrayVariable* array = ArrayVariableAt(arrays, arrayIndex);
    if (array == nullptr)
        return ResultFailed;
    // This load resets the run's record of the last element, but loadedValue has its own copy, so
    // each variable can be checked for itself later. The key variable is loaded as a string
    // because keys are element names.
    const LoadedVariable loadedKey = LoadedVariable::Load(run, TypeString, s ? s->Key : nullptr);
    TTypedValue* keyVariable = loadedKey.Variable;
    if (keyVariable == nullptr)
        return ResultFailed;
    if (s != nullptr)
        return ArrayPasses(run, loadedValue, array, loadedKey, s->BodyStart, s->End, head.Step, head.Context);
    const std::uint32_t bodyStart = run->CodeOffset;
    const std::uint64_t end = std::uint64_t(bodyStart) + length;
    if (!WithinBlock(run, end))
        return ResultFailed;
    return ArrayPasses(run, loadedValue, array, loadedKey, bodyStart, std::uint32_t(end), ByteCodeStep, nullptr);
}

// A text of the same length written over a plain string's text, as the
// store of a text into a plain string writes it (the loop's keys and
// values); false, with nothing done, when the lengths differ or a text is
// missing.
bool OverwriteSameLength(HeapStr to, HeapStr from)
{
    // Byte 0 of these texts is the length and the characters follow from 1. With equal lengths the
    // storage already fits: "ABC" over "XYZ" replaces bytes 1 to 3 and leaves the length byte as
    // it is.
    if (to == nullptr || from == nullptr || to[0] != from[0])
        return false;
    for (int at = 1; at <= from[0]; ++at)
        to[at] = from[at];
    return true;
}

// The passes of an array-elements loop whose head was read.
LV_ON_ONE_PAGE std::uint8_t ArrayPasses(TRunModule* run, const LoadedVariable& loadedValue, TArrayVariable* array,
                                        const LoadedVariable& loadedKey, std::uint32_t bodyStart, std::uint32_t end,
                                        StatementStep step, void* decoded)
{
    TTypedValue* valueVariable = loadedValue.Variable;
    TTypedValue* keyVariable = loadedKey.Variable;
    // Taken before the first pass and kept. A variable that began untyped gets the type of its
    // first element; reading the type again later would make it look fixed and refuse a text that
    // follows a number.
    const ValueType wanted = valueVariable->Type;
    // The loop's own copy of an object element, when the value variable is a plain one. At most
    // one exists at a time, and it must outlive the pass that uses it.
    TObjectVariable* copy = nullptr;
    std::uint8_t result = ResultDone;
    // The variables stay the objects they are (or the loop ends): whether
    // each is a plain value is asked once.
    const bool plainKey = !keyVariable->IsObject();
    const bool plainValue = !valueVariable->IsObject();
    // Each element's read clears the whole buffer first.
    ValueBuffer value;
    // Elements and count are read anew in every pass, because the body may add or remove elements
    // or leave the array without a list.
    for (std::int32_t i = 0; array->Elements != nullptr && i < array->Elements->Count; ++i) {
        // keys the body added take their places before the next pass reads
        if (array->SortedCount != array->Elements->Count)
            array->Settle();
        // Fetched only after Settle, which may change which element stands at this position.
        TTypedValue* element = static_cast<TTypedValue*>(array->Elements->Items[i]);
        // The body of the previous pass may have removed either variable. The test has to come
        // before the stores below, which write through the saved pointers.
        if (!loadedValue.Alive() || !loadedKey.Alive()) {
            result = ResultFailed;
            break;
        }
        // An untyped or object key variable, or a key of another length, takes the general store,
        // which can also refuse.
        if (!(plainKey && keyVariable->Type == TypeString && OverwriteSameLength(keyVariable->Text, element->Name))) {
            ValueBuffer key{ValueBuffer::WorkingTag{}};
            key.Text.Assign(element->NameView());
            if (!StoreVariableValue(run, keyVariable, key, TypeString)) {
                result = ResultFailed;
                break;
            }
        }
        const bool plainElement = !element->IsObject();
        // True when the element's number can be copied without conversion: the element is a plain
        // number and the variable was untyped or numeric when the loop began.
        const bool plainNumber =
            element->Type == TypeNumber && (wanted == TypeNone || wanted == TypeNumber) && plainElement;
        if (plainNumber && plainValue && valueVariable->Type == TypeNumber) {
            // The number stored as the plain variable's own store would.
            CopyNumberStorage(valueVariable->Value, element->Value);
        } else if (plainElement && plainValue && element->Type == TypeString && valueVariable->Type == TypeString &&
                   (wanted == TypeNone || wanted == TypeString) &&
                   OverwriteSameLength(valueVariable->Text, element->Text)) {
            // A text of the same length, likewise.
        } else if (!StoreElementValue(run, element, wanted, plainNumber, valueVariable, value, copy)) {
            result = ResultFailed;
            break;
        }
        bool leave = false;
        result = RunBody(run, bodyStart, end, leave, step, decoded);
        if (result != ResultDone || leave)
            break;
    }
    // Reached on every way out of the loop, failures included. The variable still refers to the
    // copy, so it is made untyped before the copy is freed and does not keep a pointer to a freed
    // object. A variable that is gone is not touched.
    if (copy != nullptr) {
        if (loadedValue.Alive())
            TypedValueSetType(*valueVariable, TypeNone);
        DisposeObject(copy);
    }
    if (result == ResultDone)
        run->CodeOffset = std::uint32_t(end);
    return result;
}

// V := the element's value (steps 2 and 3 of a pass): false ends the loop.
bool StoreElementValue(TRunModule* run, TTypedValue* element, ValueType wanted, bool plainNumber,
                       TTypedValue* valueVariable, ValueBuffer& value, TObjectVariable*& copy)
{
    ValueType type = TypeNone;
    if (plainNumber) {
        // A plain number element read as its own read gives it.
        value.ClearHead();
        CopyNumberStorage(value.Raw, element->Value);
        type = TypeNumber;
    } else if (!GetVariableValue(run, element, wanted, value, type)) {
        ReportMismatch(run, wanted, element->Type);
        return false;
    }
    if (IsObjectType(type) && !valueVariable->IsObject()) {
        // The plain variable refers to a copy the loop owns.
        if (type == TypeWorkTable || type == TypeTextFile || type == TypeScriptTable) {
            // These are the types that AssignTo takes over with Adopt and does not copy with
            // Assign, so the loop cannot make a copy of its own from them.
            ReportWithTypeNames(run, TextNotForType,
                                TypeBit(TypeWorkTable) | TypeBit(TypeTextFile) | TypeBit(TypeScriptTable));
            return false;
        }
        // The previous element's copy goes before the next is made, so a long array does not pile
        // up copies. The last one is freed by ArrayPasses. As the variable refers to a copy, a
        // body that changes the object through it does not change the array's element.
        DisposeObject(copy);
        copy = CreateVariableForType(valueVariable->NameView(), type);
        if (copy == nullptr || !copy->Assign(static_cast<TObjectVariable*>(value.Object()))) {
            ShortStr text = LoadResString(TextObjectCopyFailed);
            text.Append(' ');
            text.Append(ValueTypeName(type).View());
            ReportRuntimeError(run, text);
            return false;
        }
        ValueBuffer reference;
        reference.SetObject(copy);
        TypedValueSetType(*valueVariable, type);
        // The reference is written directly into the variable's storage. The general store is not
        // used, since the variable is a plain value that merely points at the loop's copy.
        std::memcpy(valueVariable->Value, reference.Raw, sizeof valueVariable->Value);
        return true;
    }
    // A variable without a type of its own takes each element's type.
    if (wanted == TypeNone && !valueVariable->IsObject() && valueVariable->Type != type)
        TypedValueSetType(*valueVariable, type);
    return StoreVariableValue(run, valueVariable, value, type);
}

// The passes of a while loop: the condition from the code at start, or
// the decoded condition with its body at bodyStart.
LV_ON_ONE_PAGE std::uint8_t WhilePasses(TRunModule* run, std::uint32_t end, const decoded::TNode* condition,
                         std::uint32_t bodyStart, StatementStep step, void* decoded, std::uint32_t start)
{
    for (;;) {
        // In byte code the condition stands at start and is read again for each pass, so the
        // offset has to return there after the body.
        run->CodeOffset = start;
        ValueBuffer value{ValueBuffer::WorkingTag{}};
        ValueType type = TypeNone;
        bool holds = false;
        // A decoded comparison can give its truth value directly. When it does not answer, the
        // condition is evaluated in full, and the type test below applies to that result.
        if (condition != nullptr && DecodedComparison(run, condition, holds)) {
            value.SetLogical(holds);
            type = TypeLogical;
        } else if (!(condition ? EvaluateDecoded(run, condition, value, type, false)
                               : EvaluateWorkingValue(run, value, type))) {
            return ResultFailed;
        }
        if (type != TypeLogical) {
            ReportMismatch(run, TypeLogical, type);
            return ResultFailed;
        }
        if (!value.Logical()) {
            run->CodeOffset = end;
            return ResultDone;
        }
        bool leave = false;
        // In byte code the body begins where the evaluation of the condition left the offset, so
        // its start is known only now. The decoded form has a fixed start, and the bodyStart of 0
        // that Loop passes is not used.
        const std::uint8_t result = RunBody(run, condition ? bodyStart : run->CodeOffset, end, leave, step, decoded);
        // After a break this answers done, and RunBody has already put the offset at the end.
        if (result != ResultDone || leave)
            return result;
        // Looping forever stops when the program is aborted.
        if (!PassAllowed())
            return ResultStop;
    }
}

// Reads the loop's kind byte and 32-bit length and hands over to the kind's own function. These
// functions go on reading the head at the code offset, so nothing may be fetched in between.
std::uint8_t Loop(TRunModule* run)
{
    const std::uint8_t* head = run->FetchCodeOperand(LoopHeadSize);
    if (head == nullptr)
        return ResultFailed;
    const std::uint8_t kind = head[0];
    const std::uint32_t length = ReadU32(head + 1);
    switch (kind) {
    case LoopWhile: {
        const std::uint32_t start = run->CodeOffset;
        // For a while loop the length covers the condition as well as the body: start 100 and
        // length 40 end at 140. The other kinds count from behind their head expressions.
        const std::uint64_t end = std::uint64_t(start) + length;
        if (!WithinBlock(run, end))
            return ResultFailed;
        return WhilePasses(run, std::uint32_t(end), nullptr, 0, ByteCodeStep, nullptr, start);
    }
    case LoopCounted:
        return CountedLoop(run, length);
    case LoopAccounts:
        return AccountsLoop(run, length);
    case LoopArray:
        return ArrayLoop(run, length);
    default:
        ReportText(run, TextBadLoopKind);
        return ResultFailed;
    }
}

// The branch a conditional's evaluated condition takes.
std::uint8_t Branch(TRunModule* run, const ValueBuffer& condition, ValueType type, std::uint32_t thenStart,
                    std::uint32_t thenEnd, bool hasElse, std::uint32_t elseStart, std::uint32_t end, StatementStep step,
                    void* decoded)
{
    if (type != TypeLogical) {
        ReportMismatch(run, TypeLogical, type);
        return ResultFailed;
    }
    if (condition.Logical()) {
        const std::uint8_t result = RunRange(run, thenStart, thenEnd, step, decoded);
        // The then part stops where the else part begins, so the offset has to jump over it. After
        // a break, continue or stop it is left alone, because the enclosing loop or the run
        // decides where to go on.
        if (result == ResultDone)
            run->CodeOffset = end;
        return result;
    }
    if (hasElse)
        return RunRange(run, elseStart, end, step, decoded);
    run->CodeOffset = end;
    return ResultDone;
}

std::uint8_t Conditional(TRunModule* run)
{
    const std::uint8_t* record = run->FetchCodeOperand(ConditionalRecordSize);
    if (record == nullptr)
        return ResultFailed;
    const std::uint8_t hasElse = record[0];
    // The three offsets of the record count from behind the record, where the condition begins.
    // With base 50 and offsets 10, 30 and 45, the then part runs from 60 to 80 and the else part
    // from 80 to 95.
    const std::uint64_t base = run->CodeOffset;
    const std::uint64_t thenStart = base + ReadU32(record + 1);
    const std::uint64_t elseStart = base + ReadU32(record + 5);
    const std::uint64_t end = base + ReadU32(record + 9);
    if (hasElse > 1) {
        ReportTexts(run, {TextMalformedStatement, 17075});
        return ResultFailed;
    }
    // The else offset is checked even when there is no else part, so the code must hold a valid
    // one in that case too.
    if (!WithinBlock(run, thenStart) || !WithinBlock(run, elseStart) || !WithinBlock(run, end))
        return ResultFailed;
    ValueBuffer condition{ValueBuffer::WorkingTag{}};
    ValueType type = TypeNone;
    if (!EvaluateWorkingValue(run, condition, type))
        return ResultFailed;
    // Without an else part the then part runs up to the end; with one it stops where the else part
    // starts.
    return Branch(run, condition, type, std::uint32_t(thenStart), std::uint32_t(hasElse ? elseStart : end),
                  hasElse != 0, std::uint32_t(elseStart), std::uint32_t(end), ByteCodeStep, nullptr);
}

// Select values are equal with the same type code: numbers at full 80-bit
// precision, strings byte for byte with their length.
bool SelectMatches(const ValueBuffer& a, ValueType typeA, const ValueBuffer& b, ValueType typeB)
{
    // Nothing is converted for the comparison, so a number does not match a date with the same day
    // value, nor do two string kinds with different type codes match.
    if (typeA != typeB)
        return false;
    switch (typeA) {
    case TypeNumber: return a.Number() == b.Number();
    case TypeString: return a.Text.View() == b.Text.View();
    case TypeDate: return a.Date() == b.Date();
    case TypeLogical: return a.Logical() == b.Logical();
    case TypeTime: return a.Time() == b.Time();
    // Objects and the remaining types match nothing, not even themselves, so such a selector leads
    // to the default part.
    default: return false;
    }
}

// Evaluates the selector, then walks the case records, each followed by its values, and runs the
// part of the first match. Selector, head and records stand in this order in the code and are read
// through the moving offset.
std::uint8_t Select(TRunModule* run)
{
    ValueBuffer selector{ValueBuffer::WorkingTag{}};
    ValueType selectorType = TypeNone;
    if (!EvaluateWorkingValue(run, selector, selectorType))
        return ResultFailed;
    const std::uint8_t* head = run->FetchCodeOperand(SelectHeadSize);
    if (head == nullptr)
        return ResultFailed;
    // All parts are placed relative to base, which itself counts from behind the head. If the head
    // ends at 200 and its first number is 60, base is 260; a default offset of 40 then means 300,
    // and a case from 0 to 20 means 260 to 280.
    const std::uint64_t base = std::uint64_t(run->CodeOffset) + ReadU32(head);
    const std::uint64_t defaultStart = base + ReadU32(head + 4);
    const std::uint64_t end = base + ReadU32(head + 8);
    const std::uint16_t cases = ReadU16(head + 12);
    if (!WithinBlock(run, base) || !WithinBlock(run, defaultStart) || !WithinBlock(run, end))
        return ResultFailed;
    // Preset to the default part, which therefore runs when no value matches.
    std::uint64_t from = defaultStart, to = end;
    bool matched = false;
    for (std::uint16_t c = 0; c < cases && !matched; ++c) {
        const std::uint8_t* record = run->FetchCodeOperand(CaseRecordSize);
        if (record == nullptr)
            return ResultFailed;
        const std::uint16_t values = ReadU16(record + 8);
        // The values must be evaluated one after the other, as that is what moves the offset to
        // the next record. After a match the remaining values are not evaluated, so calls in them
        // do not happen; RunRange sets the offset anyway.
        for (std::uint16_t v = 0; v < values; ++v) {
            ValueBuffer value{ValueBuffer::WorkingTag{}};
            ValueType type = TypeNone;
            if (!EvaluateWorkingValue(run, value, type))
                return ResultFailed;
            if (SelectMatches(selector, selectorType, value, type)) {
                from = base + ReadU32(record);
                to = base + ReadU32(record + 4);
                matched = true;
                break;
            }
        }
    }
    if (!WithinBlock(run, from) || !WithinBlock(run, to))
        return ResultFailed;
    // A break inside a case is not consumed here: it passes on as the result and leaves the loop
    // around the select.
    const std::uint8_t result = RunRange(run, std::uint32_t(from), std::uint32_t(to));
    if (result != ResultDone)
        return result;
    run->CodeOffset = std::uint32_t(end);
    return ResultDone;
}

bool AssignmentTypeFits(TRunModule* run, ValueType compiled, ValueType type);
std::uint8_t AssignTo(TRunModule* run, TTypedValue* target, ValueBuffer& value, ValueType type);

// The code holds the value before the target, and the target's load is given the value's type, so
// the value is evaluated first. Of the two head bytes only the second is used here, as the type
// the value must have.
std::uint8_t Assignment(TRunModule* run)
{
    const std::uint8_t* head = run->FetchCodeOperand(2);
    if (head == nullptr)
        return ResultFailed;
    const ValueType compiled = head[1];
    // Stored by its type: a working buffer.
    ValueBuffer value{ValueBuffer::WorkingTag{}};
    ValueType type = TypeNone;
    if (!EvaluateWorkingValue(run, value, type))
        return ResultFailed;
    // A stop requested during the evaluation, for instance in a called routine, ends the statement
    // before the target is loaded or changed.
    if (run->StopRequested())
        return ResultStop;
    if (!AssignmentTypeFits(run, compiled, type))
        return ResultFailed;
    return AssignTo(run, LoadVariableReference(run, type), value, type);
}

// The value's type against the type the compiler gave the assignment.
bool AssignmentTypeFits(TRunModule* run, ValueType compiled, ValueType type)
{
    // A compiled type of TypeNone accepts every value, and string kinds may stand for each other.
    // Any other difference is an error, even if a conversion would be possible.
    if (type != compiled && compiled != TypeNone && !(IsStringKind(type) && IsStringKind(compiled))) {
        ShortStr text;
        TypeMismatchText(compiled, type, text);
        text.Append('\r');
        text.Append(LoadResString(TextAssignmentType).View());
        ReportRuntimeError(run, text);
        return false;
    }
    return true;
}

// Stores the assigned value into its target (nullptr: the reference failed).
std::uint8_t AssignTo(TRunModule* run, TTypedValue* target, ValueBuffer& value, ValueType type)
{
    if (target == nullptr)
        return ResultFailed;
    // An untyped target takes the type of the first value stored in it. Objects are refused,
    // because they need a variable that already is an object of that type.
    if (target->Type == TypeNone) {
        if (IsObjectType(type)) {
            ReportText(run, TextObjectIntoUntyped);
            return ResultFailed;
        }
        TypedValueSetType(*target, type);
    }
    if (!IsObjectType(type)) {
        // Rounding applies to the stored value, not to the steps of the expression. With 2
        // decimals 2.346 is stored as 2.35.
        if (type == TypeNumber && run->Rounding)
            value.SetNumber(RoundToDecimals(run->Decimals, static_cast<double>(value.Number())));
        if (!StoreVariableValue(run, target, value, type)) {
            ReportMismatch(run, target->Type, type);
            return ResultFailed;
        }
    } else {
        auto* source = static_cast<TObjectVariable*>(value.Object());
        // Both the class and the type code must fit, since the calls below work on the target as
        // an object of the source's type.
        auto* object = dynamic_cast<TObjectVariable*>(target);
        if (object == nullptr || object->Type != type) {
            ReportMismatch(run, target->Type, type);
            return ResultFailed;
        }
        // The value is a temporary that the expression made and nobody else needs. Types that
        // cannot be copied hand over their contents, others are copied.
        if (source != nullptr && source == LastTemporaryObject(run)) {
            const bool adopt = type == TypeWorkTable || type == TypeTextFile || type == TypeScriptTable;
            const bool ok = adopt ? object->Adopt(source) : object->Assign(source);
            TRootObject* temporary = source;
            // Detached before it is disposed, so that FreeTemporaryObjects does not free it a
            // second time. Success is tested only afterwards, so a failure does not leave the
            // temporary behind.
            DetachTemporaryObject(run, temporary);
            DisposeObject(temporary);
            if (!ok)
                return ResultFailed;
        } else if (type == TypeWorkTable || type == TypeTextFile || type == TypeScriptTable) {
            // A value of these types that is not a temporary belongs to some variable, and taking
            // its contents over would empty that one; the assignment is refused.
            ReportWithTypeNames(run, TextNotForType, 0x12800);
            return ResultFailed;
        } else if (source != object && (source == nullptr || !object->Assign(source))) {
            // Reached when there is no source object or the copy failed. Assigning an object to
            // itself does not get here: it counts as done without copying.
            ShortStr text = LoadResString(TextObjectCopyFailed);
            text.Append(' ');
            text.Append(ValueTypeName(type).View());
            ReportRuntimeError(run, text);
            return ResultFailed;
        }
    }
    // Only now, as the value may have referred to a temporary until it was stored.
    FreeTemporaryObjects(run);
    return ResultDone;
}

std::uint8_t ObjectReset(TRunModule* run)
{
    TTypedValue* variable = LoadVariableReference(run, TypeNone);
    if (variable == nullptr)
        return ResultFailed;
    // The variable stays and only its contents are cleared, so it must be an object both by class
    // and by type code.
    auto* object = dynamic_cast<TObjectVariable*>(variable);
    if (object == nullptr || !IsObjectType(variable->Type)) {
        ReportText(run, TextNotAnObject);
        return ResultFailed;
    }
    if (!object->Clear()) {
        ReportText(run, TextObjectResetFailed);
        return ResultFailed;
    }
    return ResultDone;
}

std::uint8_t IncrementVariable(TRunModule* run, TTypedValue* variable, std::uint8_t direction);

std::uint8_t Increment(TRunModule* run)
{
    const std::uint8_t* direction = run->FetchCodeOperand(1);
    if (direction == nullptr)
        return ResultFailed;
    // Checked here because IncrementVariable takes every direction other than 0 as a decrement.
    if (*direction > 1) {
        ReportText(run, TextBadIncrement);
        return ResultFailed;
    }
    return IncrementVariable(run, LoadVariableReference(run, TypeNone), *direction);
}

// Adds 1 (direction 0) or -1 to a number or date variable.
std::uint8_t IncrementVariable(TRunModule* run, TTypedValue* variable, std::uint8_t direction)
{
    if (variable == nullptr)
        return ResultFailed;
    const int delta = direction == 0 ? 1 : -1;
    // A plain number that the FPU would step exactly: stepped with integer
    // operations in its own storage (as SetValue would store the sum).
    if (variable->Type == TypeNumber && !variable->IsObject() && exact::FpuGivesExactResults()) {
        exact::ExactNumber x, sum;
        // When the stored number or the sum has no exact form, nothing has been written yet and
        // the general way below does the step.
        if (ExactNumberOfStorage(variable->Value, x.N, x.Scale) &&
            exact::ExactAdd(x, exact::ExactNumber{delta, 0}, sum)) {
            ScaledNumberStorage(variable->Value, sum.N, sum.Scale);
            return ResultDone;
        }
    }
    ValueBuffer value;
    if (variable->Type == TypeNumber || variable->Type == TypeDate) {
        ValueType type = TypeNone;
        // The general way reads, changes and stores through the variable's own methods, so it also
        // serves number and date variables that are objects. A date moves by one day value; a
        // refused store makes the statement fail.
        variable->GetValue(value, type);
        if (type == TypeNumber)
            value.SetNumber(value.Number() + delta);
        else
            value.SetDate(DayNumber(value.Date() + delta));
        return variable->SetValue(value, type) ? ResultDone : ResultFailed;
    }
    ShortStr text = LoadResString(TextNotForType);
    text.Append(' ');
    text.Append(ValueTypeName(variable->Type).View());
    ReportRuntimeError(run, text);
    return ResultFailed;
}

std::uint8_t CallStatement(TRunModule* run)
{
    ValueBuffer dropped;
    ValueType type = TypeNone;
    std::uint8_t result = ResultDone;
    if (!EvaluateCall(run, dropped, type, result))
        return ResultFailed;
    // The call's value is dropped, but a stop requested inside the routine must also end the
    // statements of the caller.
    return run->StopRequested() ? ResultStop : ResultDone;
}

// ---- decoded code -----------------------------------------------------------

// A run from the decoded form, valid while the module's code block is the
// one it was decoded from.
struct DecodedRun {
    decoded::TDecodedBlock* Block;
    // Code, length and version are a snapshot taken when the run starts. DecodedStep compares all
    // three, so a block replaced at the same address and with the same length is still noticed by
    // its version.
    const std::uint8_t* Code;
    std::uint32_t Length;
    std::uint32_t Version;
};

// FreeTemporaryObjects, called only when there is something to free.
inline void FreeTemporaries(TRunModule* run)
{
    if (run->TemporaryObjects != nullptr && run->TemporaryObjects->HasItems)
        FreeTemporaryObjects(run);
}

// A number computed for a decoded assignment stored into its target.
LV_ON_ONE_PAGE inline std::uint8_t StoreDecodedNumber(TRunModule* run, const decoded::TStatement& s,
                                                     ValueBuffer& value)
{
    // Tested after the evaluation and before the target is touched, in the same order as
    // Assignment, so both forms leave the target unchanged on a stop.
    if (run->StopRequested())
        return ResultStop;
    if (s.Type != TypeNone && s.Type != TypeNumber && !AssignmentTypeFits(run, s.Type, TypeNumber))
        return ResultFailed;
    // The number's evaluation left the nesting below its limit: a local or
    // global target is its slot, as LoadDecodedReference gives it.
    TTypedValue* target = s.Target->Kind == RefLocal || s.Target->Kind == RefGlobal
                              ? VariableSlot(run, s.Target->Kind == RefLocal, s.Target->Index)
                              : LoadDecodedReference(run, s.Target, TypeNumber);
    // A plain number variable takes the number as AssignTo stores it.
    if (target != nullptr && target->Type == TypeNumber && !run->Rounding && !target->IsObject()) {
        // Copying the storage is only right with rounding off; otherwise AssignTo has to round the
        // number first.
        CopyNumberStorage(target->Value, value.Raw);
        FreeTemporaries(run);
        return ResultDone;
    }
    return AssignTo(run, target, value, TypeNumber);
}

// A decoded assignment whose number steps failed or that has none.
__attribute__((noinline)) LV_ON_ONE_PAGE std::uint8_t FullDecodedAssignment(TRunModule* run,
                                                                          const decoded::TStatement& s)
{
    ValueBuffer value{ValueBuffer::WorkingTag{}};
    ValueType type = TypeNone;
    if (s.Tail != nullptr && (s.Type == TypeNone || IsStringKind(s.Type)) && !run->StopRequested()) {
        // Every target kind other than RefLocal is looked up among the globals here, so a
        // statement may carry a Tail only when its target is a local or global variable.
        TTypedValue* target = VariableSlot(run, s.Target->Kind == RefLocal, s.Target->Index);
        if (DecodedTextAppend(run, s.Expression, s.Tail, target)) {
            FreeTemporaries(run);
            return ResultDone;
        }
    }
    // Tried before the general evaluation because it writes straight into the number storage. When
    // it answers false, the same expression is evaluated again below, and that evaluation decides
    // about the result and its type.
    if (DecodedNumber(run, s.Expression, value.Raw, true))
        return StoreDecodedNumber(run, s, value);
    if (!EvaluateDecoded(run, s.Expression, value, type, false))
        return ResultFailed;
    if (run->StopRequested())
        return ResultStop;
    if (!AssignmentTypeFits(run, s.Type, type))
        return ResultFailed;
    return AssignTo(run, LoadDecodedReference(run, s.Target, type), value, type);
}

// A decoded assignment: the number steps inline (a text append and the
// steps never both apply: the one needs a string target, the other reads
// the target as a number).
__attribute__((always_inline)) inline std::uint8_t DecodedAssignment(TRunModule* run, const decoded::TStatement& s)
{
    ValueBuffer value{ValueBuffer::WorkingTag{}};
    // On false the buffer is abandoned and the full assignment starts over with one of its own.
    if (DecodedNumberBySteps(run, s.Expression, value.Raw))
        return StoreDecodedNumber(run, s, value);
    return FullDecodedAssignment(run, s);
}

// The statements other than assignments.
__attribute__((noinline)) std::uint8_t OtherDecodedStatement(TRunModule* run, DecodedRun& d,
                                                             const decoded::TStatement& s);

// RunStatement's steps for a decoded statement, inline in the loops that
// run statements.
__attribute__((always_inline)) inline std::uint8_t RunDecodedStatement(TRunModule* run, DecodedRun& d,
                                                                      const decoded::TStatement& s)
{
    if (!PassAllowed())
        return ResultStop;
    StatementGuard depth;
    if (!depth.ok) {
        ReportText(run, TextNestingTooDeep);
        return ResultFailed;
    }
    // A statement without a position keeps that of the statement before it, so a later error still
    // names the last known place.
    if (s.HasPosition) {
        run->PositionSource = s.PositionSource;
        run->PositionLine = s.PositionLine;
        run->PositionColumn = s.PositionColumn;
    }
    // Cleared for each statement, so that a stop noted during an earlier one does not end this
    // one.
    run->CallStopped = false;
    // Set before the statement runs, so simple statements need not move the offset at all. Loops
    // and branches overwrite it as they run their bodies.
    run->CodeOffset = s.End;
    const std::uint8_t result = s.Opcode == OpAssign ? DecodedAssignment(run, s) : OtherDecodedStatement(run, d, s);
    return result == ResultDone && run->CallStopped ? ResultStop : result;
}

std::uint8_t OtherDecodedStatement(TRunModule* run, DecodedRun& d, const decoded::TStatement& s)
{
    // Passing DecodedStep on makes the bodies run decoded as well, with the same check and
    // fallback before each of their statements.
    const DecodedHead head{&s, DecodedStep, &d};
    std::uint8_t result = ResultFailed;
    switch (s.Opcode) {
    case OpEmpty: result = ResultDone; break;
    case OpIf: {
        ValueBuffer condition{ValueBuffer::WorkingTag{}};
        ValueType type = TypeNone;
        bool holds = false;
        if (DecodedComparison(run, s.Expression, holds)) {
            condition.SetLogical(holds);
            type = TypeLogical;
        } else if (!EvaluateDecoded(run, s.Expression, condition, type, false)) {
            return ResultFailed;
        }
        result = Branch(run, condition, type, s.BodyStart, s.ThenEnd, s.Flag != 0, s.ElseStart, s.End, DecodedStep, &d);
        break;
    }
    case OpLoop:
        // Every kind other than while and counted is run as an array loop, so a loop over accounts
        // must have been marked as a fallback and not arrive here.
        if (s.LoopKind == LoopWhile)
            result = WhilePasses(run, s.End, s.Expression, s.BodyStart, DecodedStep, &d, s.Start);
        else if (s.LoopKind == LoopCounted)
            result = CountedLoop(run, 0, head);
        else
            result = ArrayLoop(run, 0, head);
        break;
    case OpCall: {
        ValueBuffer dropped;
        ValueType type = TypeNone;
        std::uint8_t called = ResultDone;
        if (!EvaluateDecodedCall(run, s.Expression, dropped, type, called))
            return ResultFailed;
        result = run->StopRequested() ? ResultStop : ResultDone;
        break;
    }
    case OpEnd: return ResultEnd;
    case OpBreak: return ResultBreak;
    case OpStop:
        run->SetStop();
        return ResultStop;
    case OpIncrement: result = IncrementVariable(run, LoadDecodedReference(run, s.Target, TypeNone), s.Flag); break;
    case OpContinue: return ResultContinue;
    // Select and object reset have no case here; they have to come by way of Fallback and
    // RunStatement, or they fail.
    default: return ResultFailed;
    }
    return result;
}

// The statement at the code offset: decoded when the block is still the
// one decoded and the decoder took the statement, else the byte code's.
inline std::uint8_t DecodedStep(TRunModule* run, void* context)
{
    DecodedRun& d = *static_cast<DecodedRun*>(context);
    // Checked before every statement, because the one before may have replaced the module's code.
    // The decoded statements would then no longer describe what stands at the offset.
    if (run->Code != d.Code || run->CodeLength != d.Length || run->CodeVersion != d.Version)
        return RunStatement(run);
    const decoded::TStatement* s = d.Block->StatementAt(run->CodeOffset);
    // A fallback statement runs from byte code together with its whole body. It leaves the offset
    // behind itself, so the next step can find a decoded statement again.
    if (s == nullptr || s->Fallback)
        return RunStatement(run);
    return RunDecodedStatement(run, d, *s);
}

}  // namespace

// The number of statements and counted passes still allowed; 0 means no limit. It counts down
// while scripts run, so it has to be set anew for each run that is to be limited.
std::uint64_t StatementLimit = 0;

// Runs the statement at the code offset and leaves the offset behind it. Besides the step
// function, the decoded form calls it for whatever it cannot run itself, so both must treat the
// limit, the depth, the position and a stopped call alike.
std::uint8_t RunStatement(TRunModule* run)
{
    if (!PassAllowed())
        return ResultStop;
    StatementGuard depth;
    if (!depth.ok) {
        ReportText(run, TextNestingTooDeep);
        return ResultFailed;
    }
    const std::uint8_t* opcode = run->FetchCodeOperand(1);
    if (opcode == nullptr) {
        // A block that does not end with opcode 7 stops at its length.
        return ResultEnd;
    }
    if (run->Program != nullptr && run->Program->PositionRecords) {
        // The record stands between the opcode and its operands. When the program has such records
        // it must be consumed for every opcode, or the operands would be read from the wrong
        // place.
        const std::uint8_t* position = run->FetchCodeOperand(PositionRecordSize);
        if (position == nullptr)
            return ResultFailed;
        run->PositionSource = std::int16_t(ReadU16(position));
        // Line numbers are stored in 16 bits and columns in 8, so they reach at most 65535 and
        // 255. The source number is signed.
        run->PositionLine = ReadU16(position + 2);
        run->PositionColumn = position[4];
    }
    run->CallStopped = false;
    std::uint8_t result = ResultFailed;
    switch (*opcode) {
    case OpEmpty: result = ResultDone; break;
    case OpCall: result = CallStatement(run); break;
    case OpAssign: result = Assignment(run); break;
    case OpIf: result = Conditional(run); break;
    case OpLoop: result = Loop(run); break;
    case OpEnd: return ResultEnd;
    case OpBreak: return ResultBreak;
    case OpStop:
        run->SetStop();
        return ResultStop;
    case OpObjectReset: result = ObjectReset(run); break;
    case OpIncrement: result = Increment(run); break;
    case OpContinue: return ResultContinue;
    case OpSelect: result = Select(run); break;
    // The result of an extra opcode goes out as it is, without the test for a stopped call below.
    default: return run->RunExtraOpcode(*opcode);
    }
    // A call can stand inside any expression of the statement. The statement may then finish
    // normally, and the stop has to be added to its result here.
    if (result == ResultDone && run->CallStopped)
        result = ResultStop;
    return result;
}

std::uint8_t RunStatements(TRunModule* run)
{
    if (run == nullptr)
        return ResultFailed;
    // The block is run from its first byte whatever the offset was before.
    run->CodeOffset = 0;
    decoded::TDecodedBlock* block = DecodedBlockFor(run);
    DecodedRun decodedRun{block, run->Code, run->CodeLength, run->CodeVersion};
    // Counts this run as a user of the decoded block for as long as it lasts. The destructor takes
    // the count back on every way out, exceptions included; without a decoded block nothing is
    // counted.
    struct Use {
        decoded::TDecodedBlock* Block;
        explicit Use(decoded::TDecodedBlock* b) : Block(b) { if (Block) ++Block->Users; }
        ~Use() { if (Block) --Block->Users; }
    } use(block);
    const StatementStep step = block ? DecodedStep : ByteCodeStep;
    for (;;) {
        std::uint8_t result = Step(step, run, &decodedRun);
        // A break, stop or continue that gets this far was consumed by no loop. ReturnJump then
        // decides whether the run goes on elsewhere in the block or ends.
        if (result == ResultBreak || result == ResultStop || result == ResultContinue)
            result = run->ReturnJump();
        if (result == ResultDone || result == ResultReturnJump)
            continue;
        // Callers learn only whether the run failed. An end, or a break or stop that led to no
        // jump, counts as an ordinary end.
        return result == ResultFailed ? ResultFailed : ResultEnd;
    }
}
