// Mutation fuzzing of the byte-code interpreter.
#include "interpreter_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "byte_code_assembler.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/statement_interpreter.h"

using namespace bc;

namespace {

// An element of global array n whose key is the expression's value.
Bytes KeyedElement(std::uint32_t array, const Bytes& key) { return Cat({{RefGlobalArray}, U32(array), {1}, key}); }

// Starting programs for the mutations. They rely on the indexes set up by FuzzHolder: globals 0 to
// 2 are numbers, 3 a string, 4 a date, with one array and one routine, both at index 0.
std::vector<Bytes> Seeds()
{
    // Adds the numbers 1 to 5 to global 1, which gives 15 when it starts at zero.
    const Bytes sum = For(Num(1), Global(0), Num(5), Num(1), Assign(Op(OperatorAdd, 1, Var(Global(1)), Var(Global(0))), Global(1)));
    // Together the seeds cover loops, branches, selection, arrays, a call and early exits. The
    // while loop raises its counter before the continue, so it ends after three rounds from zero.
    // The factor 1e4000 lies beyond the range of a 64-bit double and needs the wider number
    // format. The loop of 200 rounds appends two characters each time, asking for a string of 400.
    return {
        sum,
        While(Op(OperatorLess, 4, Var(Global(2)), Num(3)), Cat({Inc(Global(2)), If(Logic(true), {OpContinue})})),
        If(Op(OperatorGreater, 4, Var(Global(1)), Num(1)), Assign(Str("big"), Global(3)), Assign(Str("small"), Global(3))),
        Select(Num(2), {{{Num(1), Num(2)}, Assign(Str("one"), Global(3))}}, Assign(Str("other"), Global(3))),
        Cat({Assign(Num(2), GlobalElement(0, "b")), ArrayLoop(Global(0), RefGlobalArray, 0, Global(3), {OpBreak})}),
        Cat({{OpCall}, CallOf(0, TypeNumber, {ByValue(Num(21)), ByRef(Global(1))})}),
        Cat({Assign(Op(OperatorDivide, 1, Num(1), Var(Global(1))), Global(1)), Inc(Global(4), true), {OpStop}}),
        Cat({Assign(Unary(UnaryNegate, 1, Num(3)), Global(1)), Cat({{OpObjectReset}, Global(3)}), {OpReturn}}),
        For(Num(1), Global(0), Num(4), Num(1),
            Cat({Assign(Op(OperatorSubtract, 1, Op(OperatorAdd, 1, Var(Global(2)), Op(OperatorMultiply, 1, Var(Global(0)), Num(2))),
                           Op(OperatorDivide, 1, Var(Global(0)), Num(4))), Global(2)),
                 Assign(Op(OperatorDivide, 1, Num(1), Op(OperatorMultiply, 1, Var(Global(1)), Num(1e4000L))), Global(1)),
                 If(Op(OperatorLess, 4, Unary(UnaryNegate, 1, Var(Global(2))), Num(0)), Inc(Global(1)), {OpEmpty})})),
        For(Num(1), Global(0), Num(200), Num(1), Cat({Assign(Op(OperatorAdd, 2, Var(Global(3)), Str("ab")), Global(3)),
                                                   Assign(Op(OperatorSubtract, 1, Var(Global(2)), Var(Global(0))), Global(2))})),
        // Keys arriving in falling order, the loop over them, a missing key.
        Cat({For(Num(30), Global(0), Num(1), Num(-1),
                 Assign(Op(OperatorMultiply, 1, Var(Global(0)), Num(7)), KeyedElement(0, Var(Global(0))))),
             ArrayLoop(Global(1), RefGlobalArray, 0, Global(3),
                       Assign(Op(OperatorAdd, 1, Var(Global(2)), Var(Global(1))), Global(2))),
             Assign(Var(KeyedElement(0, Num(99))), Global(2))}),
    };
}

// A program holder with the globals, the array and the routine the seeds
// use.
TCompiledProgram* FuzzHolder()
{
    TCompiledProgram* holder = CreateProgramFileHolder();
    holder->Module = holder->CreateProgramModule(0xfff8, 0x1fff, 0x1fff, 0x1fff, 0x1fff);
    TProgramModule* run = holder->Module;
    // The order fixes the indexes that the seeds use, so a new global belongs at the end.
    for (ValueType type : {TypeNumber, TypeNumber, TypeNumber, TypeString, TypeDate})
        run->Globals->Append(CreateValueObject("G", type));
    run->GlobalArrays->Append(TArrayVariable::Create("A"));
    TCompiledRoutine* routine = TCompiledRoutine::Create(0, 2, 0);
    // Takes its first parameter by value and its second by reference, stores twice the first in
    // the second and returns the first. Called with 21 and global 1, it yields 21 and leaves 42 in
    // global 1.
    const Bytes body = Cat({Transfer(0, Local(0)), Transfer(TransferByReference, Local(1)),
                            Assign(Op(OperatorMultiply, 1, Var(Local(0)), Num(2)), Local(1)),
                            Cat({{OpResult}, Var(Local(0))})});
    routine->Code = Cat({body, {OpResetParameters}, Transfer(TransferOut | TransferByReference, Local(1)), {OpEnd}});
    // The offset just behind the body, so that a return still passes through the code that clears
    // the parameters and hands the by-reference one back to the caller.
    routine->ReturnPoint = Len(body);
    routine->Locals[0].Type = TypeNumber;
    routine->Locals[1].Type = TypeNumber;
    holder->Routines.push_back(routine);
    return holder;
}

// Takes a random seed program, closes it with OpEnd and changes it one to four times. OpEnd can be
// hit as well, so the code may have no proper end. The programs depend on the order of the random
// draws: one draw more or less here changes all that follow for the same starting number.
Bytes Mutated(const std::vector<Bytes>& seeds, std::mt19937& random)
{
    Bytes code = Cat({seeds[random() % seeds.size()], {OpEnd}});
    const int changes = 1 + int(random() % 4);
    // Cutting at offset 0 leaves no bytes, and the remainder by a size of zero below would be
    // undefined, so the loop stops then.
    for (int c = 0; c < changes && !code.empty(); ++c) {
        const std::size_t at = random() % code.size();
        switch (random() % 5) {
        case 0: code[at] = std::uint8_t(random()); break;
        case 1: code[at] ^= std::uint8_t(1u << (random() % 8)); break;
        case 2: code.resize(at); break;
        case 3: code.insert(code.begin() + std::ptrdiff_t(at), std::uint8_t(random())); break;
        default: code[at] = std::uint8_t(code[at] + 1); break;
        }
    }
    return code;
}

// One run of the code in a block that ends exactly where its allocation
// ends; byteCodeOnly: statement by statement through the byte-code
// interpreter, as RunStatements ran before code was decoded.
std::uint8_t RunFuzzed(TProgramModule* run, const Bytes& code, bool byteCodeOnly)
{
    std::uint8_t* block = static_cast<std::uint8_t*>(std::malloc(code.size() + 1));
    // An empty vector may return a null pointer from data, which memcpy must not be given even for
    // zero bytes.
    if (!code.empty())
        std::memcpy(block, code.data(), code.size());
    run->SetRunCode(block, std::uint32_t(code.size()));
    ResetStopBlock(run);
    ScriptAbortFlag = false;
    // A mutated loop may never end by itself; the limit on statements stops it.
    StatementLimit = 10000;
    std::uint8_t result = ResultFailed;
    if (byteCodeOnly) {
        for (;;) {
            result = RunStatement(run);
            // Break, stop and continue first go to ReturnJump, whose result decides whether the
            // run goes on.
            if (result == ResultBreak || result == ResultStop || result == ResultContinue)
                result = run->ReturnJump();
            if (result == ResultDone || result == ResultReturnJump)
                continue;
            // Whatever else ended the loop is folded into failed or ended, so that the result can
            // be compared with that of RunStatements.
            result = result == ResultFailed ? ResultFailed : ResultEnd;
            break;
        }
    } else {
        result = RunStatements(run);
    }
    // The limit and the abort flag are global, so they are put back for whatever runs next.
    StatementLimit = 0;
    ScriptAbortFlag = false;
    // The module lets go of the block before it is freed.
    run->SetRunCode(nullptr, 0);
    std::free(block);
    FreeTemporaryObjects(run);
    return result;
}

// What a run leaves behind: its result, its messages, the globals.
std::string Outcome(TProgramModule* run, std::uint8_t result)
{
    std::string text = std::to_string(result) + "|";
    for (TScriptMessage* message : ScriptMessages().Messages)
        text += std::string(message->TextView()) + "@" + std::to_string(message->Line) + ":" +
                std::to_string(message->Column) + "|";
    for (TTypedValue* global : run->Globals->Items) {
        ValueBuffer value;
        ValueType type = TypeNone;
        global->GetValue(value, type);
        ShortStr shown;
        ValueToText(value, type, shown);
        // The shown text can hide a difference in the last digits, so a number's bytes are added
        // too, each as two letters from a to p: 0x3F becomes dp.
        text += std::to_string(type) + "=" + shown.Str();
        // Numbers also by their stored bits.
        if (type == TypeNumber)
            for (int i = 0; i < NumberStorageSize; ++i)
                text += char('a' + (value.Raw[i] >> 4)) + std::string(1, char('a' + (value.Raw[i] & 15)));
        text += "|";
    }
    // The elements of the array, in their order.
    if (auto* array = dynamic_cast<TArrayVariable*>(run->GlobalArrays->At(0))) {
        array->Settle();  // the keys added last may still wait behind the others
        // Elements are written in stored order, so two arrays with equal contents in a different
        // order count as different.
        for (std::int32_t i = 0; i < array->Elements->Count; ++i) {
            TTypedValue* element = array->Elements->At(i);
            ValueBuffer value;
            ValueType type = TypeNone;
            element->GetValue(value, type);
            ShortStr shown;
            ValueToText(value, type, shown);
            text += std::string(element->NameView()) + ":" + std::to_string(type) + "=" + shown.Str() + "|";
        }
    }
    return text;
}

}  // namespace

// Runs mutated programs and only counts how they end; a failed run is a normal outcome for damaged
// code. One holder serves all programs, so globals carry their values from one to the next. To
// repeat what a late program did, start from the same seed and run up to it.
FuzzReport FuzzInterpreter(std::uint64_t count, std::uint32_t seed)
{
    FuzzReport report;
    TCompiledProgram* holder = FuzzHolder();
    TProgramModule* run = holder->Module;
    const std::vector<Bytes> seeds = Seeds();
    std::mt19937 random(seed);
    for (std::uint64_t i = 0; i < count; ++i) {
        const Bytes code = Mutated(seeds, random);
        // Twice: the second run takes the decoded form the first one left.
        for (int pass = 0; pass < 2; ++pass) {
            const std::uint8_t result = RunFuzzed(run, code, false);
            ++report.Runs;
            if (result == ResultFailed)
                ++report.Failed;
            else
                ++report.Ended;
        }
        if (ScriptMessages().Messages.size() > 1000)
            ClearScriptMessages();
        // The array starts empty for every program: keys would pile up.
        if (auto* array = dynamic_cast<TArrayVariable*>(run->GlobalArrays->At(0)))
            array->Elements->FreeAllItems();
    }
    ClearScriptMessages();
    DisposeObject(holder);
    return report;
}

// Returns the number of programs for which the two ways of running differ. Only the first
// difference is written to the string, byte-code outcome above the decoded one, and the pointer
// may be null.
std::uint64_t FuzzDecodedAgainstByteCode(std::uint64_t count, std::uint32_t seed, std::string* first)
{
    std::uint64_t differences = 0;
    const std::vector<Bytes> seeds = Seeds();
    std::mt19937 random(seed);
    for (std::uint64_t i = 0; i < count; ++i) {
        const Bytes code = Mutated(seeds, random);
        std::string outcomes[2];
        for (int decoded = 0; decoded < 2; ++decoded) {
            // Each side gets a fresh holder, so both start from the same globals and array. Within
            // a side the second pass continues from the state the first one left.
            TCompiledProgram* holder = FuzzHolder();
            // Now and then the same bytes read as code with position records.
            holder->PositionRecords = i % 4 == 3;
            // Cleared once for each side and not between the passes, so the second outcome also
            // lists messages of the first. This is the same for both sides and does not disturb
            // the comparison.
            ClearScriptMessages();
            // Twice each: the decoded side's second run is from its cache.
            for (int pass = 0; pass < 2; ++pass) {
                const std::uint8_t result = RunFuzzed(holder->Module, code, decoded == 0);
                outcomes[decoded] += Outcome(holder->Module, result) + "\n";
            }
            DisposeObject(holder);
        }
        if (outcomes[0] != outcomes[1]) {
            if (differences == 0 && first != nullptr)
                *first = outcomes[0] + "--\n" + outcomes[1];
            ++differences;
        }
    }
    ClearScriptMessages();
    return differences;
}
