// The byte-code interpreter: hand-assembled programs for every statement
// kind run to the expected values; malformed code fails without reading
// outside its block.
#include "script_test_support.h"

#include <cmath>
#include <cstdio>
#include <windows.h>

#include "byte_code_assembler.h"
#include "core/app_ini.h"
#include "core/number_text.h"
#include "core/text_ops.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/script_host.h"
#include "script/runtime/trace_settings.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/code_buffer.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_data.h"
#include "script/runtime/statement_interpreter.h"
#include "script/runtime/value_types.h"

using namespace bc;

// Runs small byte-code programs built by hand and checks the values, messages and stop marks they
// leave. Before each test a program holder with one module and one global array is made; the test
// adds globals, joins code from byte helpers, and runs it through Run or hands it to the module
// itself. Results are read back from the globals, which keep their values from one run to the next
// within a test, so many expected numbers build on earlier runs. Service callbacks, builtin tables
// and the abort flag are global state: the teardown here resets only ScriptData, and tests that
// set the others put them back at their end.
class InterpreterTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        ScriptData = TScriptDataServices();
        holder_ = CreateProgramFileHolder();
        ASSERT_NE(holder_, nullptr);
        holder_->Module = holder_->CreateProgramModule(0xfff8, 0x1fff, 0x1fff, 0x1fff, 0x1fff);
        ASSERT_NE(holder_->Module, nullptr);
        run_ = holder_->Module;
        // This array has index 0 among the global arrays, so GlobalElement(0, key) means an
        // element of it. Its name appears in one error text once the holder stores names.
        run_->GlobalArrays->Append(TArrayVariable::Create("A"));
    }
    void TearDown() override
    {
        DisposeObject(holder_);
        ScriptData = TScriptDataServices();
        ScriptTest::TearDown();
    }
    // Globals 0.. of these types.
    void Globals(std::initializer_list<ValueType> types)
    {
        // The count starts at 0 on each call while the list goes on growing. After a call with
        // four types, a second call appends index 4 under the name G0 again, so code must address
        // globals by position and never by name.
        int n = 0;
        for (ValueType type : types)
            run_->Globals->Append(CreateValueObject("G" + std::to_string(n++), type));
    }
    // Runs the statements (opcode 7 appended) in the program module.
    std::uint8_t Run(const Bytes& code)
    {
        // The bytes are kept in a member rather than a temporary, so the pointer given to
        // SetRunCode still points at live bytes after this method returns, until code_ is next
        // assigned.
        code_ = Cat({code, {OpEnd}});
        run_->SetRunCode(code_.data(), Len(code_));
        return RunStatements(run_);
    }
    // The type reported by GetValue is dropped here and in the three readers below, so the caller
    // must know which type the global holds and pick the reader to match.
    long double Number(std::uint32_t g)
    {
        ValueBuffer v;
        ValueType t = 0;
        run_->Globals->At(g)->GetValue(v, t);
        return v.Number();
    }
    std::string String(std::uint32_t g)
    {
        ValueBuffer v;
        ValueType t = 0;
        run_->Globals->At(g)->GetValue(v, t);
        return v.Text.Str();
    }
    bool Logical(std::uint32_t g)
    {
        ValueBuffer v;
        ValueType t = 0;
        run_->Globals->At(g)->GetValue(v, t);
        return v.Logical();
    }
    std::uint16_t DateOf(std::uint32_t g)
    {
        ValueBuffer v;
        ValueType t = 0;
        run_->Globals->At(g)->GetValue(v, t);
        return v.Date();
    }
    TCompiledProgram* holder_ = nullptr;
    // The same object as holder_->Module, kept for short access. It is not disposed on its own;
    // the teardown disposes only the holder.
    TProgramModule* run_ = nullptr;
    Bytes code_;
};

TEST_F(InterpreterTest, OperatorsGiveTheirValues)
{
    struct Case {
        Bytes expression;
        ValueType type;
        long double number;
    };
    // A negative base is allowed with a whole exponent: -2 to the 3rd is -8 and to the 2nd is 4.
    // Two dates subtract to a plain number, 100 - 90 = 10, so the result type differs from that of
    // the operands.
    const Case cases[] = {
        {Op(OperatorAdd, 1, Num(2), Num(3)), TypeNumber, 5},
        {Op(OperatorSubtract, 1, Num(2), Num(3)), TypeNumber, -1},
        {Op(OperatorMultiply, 1, Num(4), Num(2.5)), TypeNumber, 10},
        {Op(OperatorDivide, 1, Num(9), Num(4)), TypeNumber, 2.25},
        {Op(OperatorPower, 1, Num(-2), Num(3)), TypeNumber, -8},
        {Op(OperatorPower, 1, Num(-2), Num(2)), TypeNumber, 4},
        {Unary(UnaryNegate, 1, Num(7)), TypeNumber, -7},
        {Unary(UnaryPercent, 1, Num(50)), TypeNumber, 0.5},
        {Op(OperatorSubtract, 1, Date(100), Date(90)), TypeNumber, 10},
    };
    for (const Case& c : cases) {
        ValueBuffer value;
        ValueType type = 0;
        code_ = c.expression;
        run_->SetRunCode(code_.data(), Len(code_));
        // The code here is a bare expression with no statement around it and no end opcode, so the
        // evaluator is called directly instead of through Run.
        ASSERT_TRUE(EvaluateExpression(run_, value, type));
        EXPECT_EQ(type, c.type);
        EXPECT_NEAR(double(value.Number()), double(c.number), 1e-12);
    }
    struct LogicCase {
        Bytes expression;
        bool result;
    };
    // As a mask this means the capital letter followed by anything. For the < case it is plain
    // text: the first bytes are equal, then the star (0x2A) is compared with a Cyrillic letter,
    // whose byte lies above the ASCII range, so the left side is the greater one and the answer is
    // false.
    const std::string capital = Cp("Б*");
    // In the last case 1 + 1e-18 differs from 1 as an 80-bit number, but the difference is far
    // below what a 64-bit float can hold near 1, so both sides round to 1 and count as equal.
    // Select, tested further down, keeps the two apart.
    const LogicCase logic[] = {
        {Op(OperatorEqual, 4, Str(Cp("Банк")), Str(capital)), true},   // a mask list for =
        {Op(OperatorEqual, 4, Str(Cp("банк")), Str(capital)), false},  // case counts
        {Op(OperatorLess, 4, Str(Cp("Банк")), Str(capital)), false},   // < compares bytes
        {Op(OperatorNotEqual, 4, Num(1), Num(2)), true},
        {Op(OperatorGreaterEqual, 4, Date(5), Date(5)), true},
        {Op(OperatorAnd, 4, Logic(true), Logic(false)), false},
        {Op(OperatorOr, 4, Logic(true), Logic(false)), true},
        {Unary(UnaryNot, 4, Logic(false)), true},
        // = compares numbers as 64-bit floats.
        {Op(OperatorEqual, 4, Num(1.0L), Num(1.0L + 1e-18L)), true},
    };
    for (const LogicCase& c : logic) {
        ValueBuffer value;
        ValueType type = 0;
        code_ = c.expression;
        run_->SetRunCode(code_.data(), Len(code_));
        ASSERT_TRUE(EvaluateExpression(run_, value, type));
        EXPECT_EQ(type, TypeLogical);
        EXPECT_EQ(value.Logical(), c.result);
    }
}

TEST_F(InterpreterTest, OperatorErrorsEndTheRun)
{
    struct Case {
        Bytes expression;
        std::uint16_t text;
    };
    // Zero to the power 2 is refused, although the value would be 0, and a date difference may not
    // go below zero (90 - 100). In the fifth case both operands are good but the operator byte
    // between the operand kinds is 0; in the sixth the form byte 7 itself is unknown.
    const Case cases[] = {
        {Op(OperatorDivide, 1, Num(1), Num(0)), TextDivideByZero},
        {Op(OperatorPower, 1, Num(0), Num(2)), TextPowerOfZero},
        {Op(OperatorSubtract, 1, Date(90), Date(100)), TextNegativeDateDifference},
        {Op(OperatorAdd, 1, Date(90), Str("x")), TextNumberOrDate},
        {Cat({{FormBinary, 1, OperandNested, 0, OperandNested}, Num(1), Num(2)}), TextNoOperator},
        {Cat({{7, 1, OperandNested}, Num(1)}), TextBadExpressionForm},
    };
    for (const Case& c : cases) {
        // Without clearing, a message left by an earlier case could satisfy the check below.
        ClearScriptMessages();
        // One more global is appended in each round, but Global(0) goes on meaning the first of
        // them.
        Globals({TypeNumber});
        EXPECT_EQ(Run(Assign(c.expression, Global(0))), ResultFailed);
        EXPECT_TRUE(HasMessageStarting(c.text)) << c.text;
    }
    // The power-of-zero text shows the base with three decimals.
    ClearScriptMessages();
    Run(Assign(Op(OperatorPower, 1, Num(0), Num(2)), Global(0)));
    // The base is padded to ten columns, so five spaces stand before 0.000. Index 0 is this run's
    // message because the list was cleared just before.
    EXPECT_NE(MessageTexts().at(0).find("(     0.000)"), std::string::npos) << MessageTexts().at(0);
}

TEST_F(InterpreterTest, StringsAreCutAt255)
{
    Globals({TypeString});
    const std::string half(200, 'x');
    // 200 + 200 gives 400 characters, of which the last 145 are dropped. The cut is no error: the
    // run ends normally and no statement fails.
    ASSERT_EQ(Run(Assign(Op(OperatorAdd, 2, Str(half), Str(half)), Global(0))), ResultEnd);
    EXPECT_EQ(String(0), std::string(255, 'x'));
}

TEST_F(InterpreterTest, ConditionalsLoopsAndSelect)
{
    Globals({TypeNumber, TypeNumber, TypeNumber, TypeString});
    // G1 = sum of 1..5 in a counted loop; G2 counts a while loop to 3 with a
    // break at 3; an else branch sets G3.
    const Bytes program = Cat({
        For(Num(1), Global(0), Num(5), Num(1), Assign(Op(OperatorAdd, 1, Var(Global(1)), Var(Global(0))), Global(1))),
        While(Logic(true), Cat({Inc(Global(2)), If(Op(OperatorEqual, 4, Var(Global(2)), Num(3)), {OpBreak})})),
        If(Op(OperatorGreater, 4, Var(Global(1)), Num(100)), Assign(Str("big"), Global(3)), Assign(Str("small"), Global(3))),
    });
    ASSERT_EQ(Run(program), ResultEnd) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
    // The loop variable is left at the last value used, 5, and is not stepped past the end to 6.
    EXPECT_EQ(Number(0), 5);
    EXPECT_EQ(Number(1), 15);
    // The condition of the while loop is constantly true, so only the break can end it, on the
    // pass where the count reaches 3.
    EXPECT_EQ(Number(2), 3);
    EXPECT_EQ(String(3), "small");

    // Start 1, end 3, step -1: the body never runs.
    Globals({TypeNumber});
    // Global 4 is the number appended by the second Globals call. The body would raise G1, so the
    // sum still being 15 shows that it did not run.
    ASSERT_EQ(Run(For(Num(1), Global(4), Num(3), Num(-1), Inc(Global(1)))), ResultEnd);
    EXPECT_EQ(Number(1), 15);
    // A counted loop over dates: three passes a day apart; continue skips
    // the rest of a pass.
    Globals({TypeDate, TypeNumber});
    ASSERT_EQ(Run(For(Date(1000), Global(5), Date(1002), Num(1), Cat({Inc(Global(6)), {OpContinue}, Inc(Global(6))}))),
              ResultEnd);
    // The passes use 1000, 1001 and 1002, and the variable keeps the last one.
    EXPECT_EQ(DateOf(5), 1002);
    // One increment for each of the three passes. If continue did not skip the second increment,
    // the count would be 6.
    EXPECT_EQ(Number(6), 3);
    // A step that rounds to 0 runs the body once instead of hanging.
    ASSERT_EQ(Run(For(Num(1), Global(4), Num(3), Num(0.2), Inc(Global(6)))), ResultEnd);
    // The count was 3 after the date loop, so 4 means exactly one more pass.
    EXPECT_EQ(Number(6), 4);

    // Select: numbers equal at full 80-bit precision only.
    const auto select = [&](long double selector) {
        // The first case holds a value that would equal 1 if both were rounded to 64 bits.
        // Selector 1 must pass it by and match the second case, which lists both 1 and 2; 7
        // matches neither and takes the else part.
        return Select(Num(selector), {{{Num(1.0L + 1e-18L)}, Assign(Str("near"), Global(3))}, {{Num(1), Num(2)}, Assign(Str("one"), Global(3))}},
                      Assign(Str("other"), Global(3)));
    };
    ASSERT_EQ(Run(select(1)), ResultEnd);
    EXPECT_EQ(String(3), "one");
    ASSERT_EQ(Run(select(2)), ResultEnd);
    EXPECT_EQ(String(3), "one");
    ASSERT_EQ(Run(select(7)), ResultEnd);
    EXPECT_EQ(String(3), "other");
}

TEST_F(InterpreterTest, StopEndsTheBlockAndIsRemembered)
{
    Globals({TypeNumber});
    // A stop gives the same result as reaching the end of the code, so only StopRequested tells
    // the two apart. The second increment is not reached, which leaves the count at 1.
    EXPECT_EQ(Run(Cat({Inc(Global(0)), {OpStop}, Inc(Global(0))})), ResultEnd);
    EXPECT_EQ(Number(0), 1);
    EXPECT_TRUE(run_->StopRequested());
    // Opcode 13 outside a routine stops too; an unknown opcode fails.
    ResetStopBlock(run_);
    // The stop mark was reset just before; otherwise the check after this run would pass on the
    // mark left by the first one.
    EXPECT_EQ(Run({OpReturn, OpEmpty}), ResultEnd);
    EXPECT_TRUE(run_->StopRequested());
    EXPECT_EQ(Run({200}), ResultFailed);
}

// A number key is the text of the number as a 64-bit float: whole numbers
// below 10^15 as their digits (read from the stored bits), others as the
// free-width form writes them.
TEST_F(InterpreterTest, NumberKeysAsTheirTexts)
{
    auto* array = static_cast<TArrayVariable*>(run_->GlobalArrays->At(0));
    // The values sit on the edges of the rule. -0.0 must give the same key as 0; 999999999999999
    // is the last whole number written as digits and 1e15 the first that is not; the two near 2^32
    // do not fit in 32 bits; 3 + 2^-60 is a fraction at 80 bits but becomes 3 as a 64-bit float,
    // so its key is "3".
    const long double cases[] = {0.0L, -0.0L, 7, -12, 1e14L, 999999999999999.0L, 1e15L, 2.5L, 0.1L, 4294967296.0L,
                                 -4294967297.0L, 3.0L + std::ldexp(1.0L, -60), 1e300L};
    for (long double x : cases) {
        const double d = static_cast<double>(x);
        std::string expected;
        // The size test guards the cast below: 1e300 is a whole number too, but it does not fit in
        // a long long, and converting it would be undefined.
        if (d == std::trunc(d) && std::fabs(d) < 1e15) {
            expected = std::to_string(static_cast<long long>(d));
        } else {
            ShortStr text;
            FloatToTextEx(kFreeWidth, 0, 6, d, 0, false, text);
            expected = TrimShort(text).Str();
        }
        // Emptied for each value, so that the one element found afterwards must be the one this
        // run created.
        array->Elements->FreeAllItems();
        // The element reference is put together by hand so that its key is a number expression,
        // which the interpreter itself has to turn into text.
        ASSERT_EQ(Run(Assign(Num(1), Cat({{RefGlobalArray}, U32(0), {1}, Num(x)}))), ResultEnd) << d;
        ASSERT_EQ(array->Elements->Count, 1);
        EXPECT_EQ(std::string(array->Elements->At(0)->NameView()), expected) << d;
    }
}

TEST_F(InterpreterTest, ArraysAccountsAndIncrements)
{
    Globals({TypeNumber, TypeString, TypeNumber, TypeString, TypeDate, TypeLogical});
    // A written element is created; reading a missing one in a two-operand
    // expression is an error with the key in quotes.
    ASSERT_EQ(Run(Cat({Assign(Num(2), GlobalElement(0, "b")), Assign(Num(5), GlobalElement(0, "a"))})), ResultEnd);
    // Each pass puts the element's value in G0 and its key in G1. G2 adds the values, 5 + 2 = 7,
    // and G3 joins the keys; they come out as "ab" although "b" was written first.
    ASSERT_EQ(Run(ArrayLoop(Global(0), RefGlobalArray, 0, Global(1),
                            Cat({Assign(Op(OperatorAdd, 1, Var(Global(2)), Var(Global(0))), Global(2)),
                                 Assign(Op(OperatorAdd, 2, Var(Global(3)), Var(Global(1))), Global(3))}))),
              ResultEnd);
    EXPECT_EQ(Number(2), 7);
    EXPECT_EQ(String(3), "ab");  // in key order
    EXPECT_EQ(Run(Assign(Op(OperatorAdd, 1, Var(GlobalElement(0, "zz")), Num(1)), Global(0))), ResultFailed);
    EXPECT_EQ(MessageTexts().back(), Text(TextElementNotFound) + " \"zz\"");

    // Static, so the lambda below can use the table without capturing anything.
    static const char* const codes[] = {"1001", "1002", "2001"};
    ScriptData.AccountCount = [] { return std::int32_t(3); };
    ScriptData.AccountCode = [](std::int32_t i, ShortStr& code) {
        code = ShortStr(codes[i]);
        return true;
    };
    // The mask 10* lets 1001 and 1002 through and skips 2001. G3 still holds "ab" from the array
    // loop, so the codes are added after it.
    ASSERT_EQ(Run(Accounts(Global(1), Str("10*"), Assign(Op(OperatorAdd, 2, Var(Global(3)), Var(Global(1))), Global(3)))),
              ResultEnd);
    EXPECT_EQ(String(3), "ab10011002");

    // The second argument of Inc makes it count down: the date goes from 500 to 499, while the
    // plain increment takes G2 from 7 to 8.
    ASSERT_EQ(Run(Cat({Assign(Date(500), Global(4)), Inc(Global(4), true), Inc(Global(2))})), ResultEnd);
    EXPECT_EQ(DateOf(4), 499);
    EXPECT_EQ(Number(2), 8);
    ClearScriptMessages();
    // A logical value cannot be incremented, and the statement fails with a message rather than
    // changing the value.
    EXPECT_EQ(Run(Inc(Global(5))), ResultFailed);
    EXPECT_TRUE(HasMessageStarting(TextNotForType));
}

// A loop variable without a type takes each element's type: elements of
// mixed types all reach the body.
TEST_F(InterpreterTest, AnUntypedLoopVariableTakesEachElementsType)
{
    Globals({TypeNone, TypeString, TypeNumber});
    ASSERT_EQ(Run(Cat({Assign(Num(2), GlobalElement(0, "a")), Assign(Str("x"), GlobalElement(0, "b")),
                       Assign(Num(3), GlobalElement(0, "c"))})),
              ResultEnd);
    ASSERT_EQ(Run(ArrayLoop(Global(0), RefGlobalArray, 0, Global(1), Inc(Global(2)))), ResultEnd)
        << (MessageTexts().empty() ? "" : MessageTexts()[0]);
    // One increment for each of the three elements, the text one included. The loop variable ends
    // as the last element, the number 3, after having held the text "x" on the pass before.
    EXPECT_EQ(Number(2), 3);
    EXPECT_EQ(Number(0), 3);
}

namespace {

// A routine of two parameters: X by value, Y by reference; Y := X * 2;
// RESULT := X + 1. With stopInside, a stop follows the assignment to Y.
TCompiledRoutine* Doubler(bool stopInside)
{
    const Bytes body = Cat({Transfer(0, Local(0)), Transfer(TransferByReference, Local(1)),
                            Assign(Op(OperatorMultiply, 1, Var(Local(0)), Num(2)), Local(1)),
                            stopInside ? Bytes{OpStop} : Bytes{},
                            Cat({{OpResult}, Op(OperatorAdd, 1, Var(Local(0)), Num(1))})});
    // The closing part starts the parameters over and then sends local 1 out to the caller's
    // variable. X was passed by value, so there is no outward transfer for it.
    const Bytes epilogue = Cat({{OpResetParameters}, Transfer(TransferOut | TransferByReference, Local(1)), {OpEnd}});
    TCompiledRoutine* routine = TCompiledRoutine::Create(0, 2, 0);
    routine->Code = Cat({body, epilogue});
    // The offset where the closing part begins. A run that leaves the body early goes on from
    // here, so the value has to be the exact length of the body; a wrong one would skip the copy
    // back or land in the middle of a statement.
    routine->ReturnPoint = Len(body);
    routine->ResultType = TypeNumber;
    routine->Locals[0].Type = TypeNumber;
    routine->Locals[1].Type = TypeNumber;
    return routine;
}

}  // namespace

TEST_F(InterpreterTest, RoutineCallsCopyReferencesBack)
{
    Globals({TypeNumber, TypeNumber});
    // Calls name a routine by its place in this list, so the order counts: 0 is the plain routine
    // and 1 the one with a stop inside.
    holder_->Routines.push_back(Doubler(false));
    holder_->Routines.push_back(Doubler(true));
    ASSERT_EQ(Run(Assign(CallExpr(CallOf(0, TypeNumber, {ByValue(Num(21)), ByRef(Global(1))}), TypeNumber), Global(0))),
              ResultEnd)
        << (MessageTexts().empty() ? "" : MessageTexts()[0]);
    // X is 21, so the result is 21 + 1 = 22 and the referenced global gets 21 * 2 = 42.
    EXPECT_EQ(Number(0), 22);
    EXPECT_EQ(Number(1), 42);

    // A by-reference element that does not exist is made with the head's type.
    ASSERT_EQ(Run(Cat({{OpCall}, CallOf(0, TypeNumber, {ByValue(Num(4)), ByRef(GlobalElement(0, "new"), TypeNumber)})})),
              ResultEnd);
    auto* array = static_cast<TArrayVariable*>(run_->GlobalArrays->At(0));
    ASSERT_NE(array->Elements->Find("new"), nullptr);

    // A stop inside the routine: its epilogue still copies Y back, the
    // caller's statement answers stop and stores nothing.
    EXPECT_EQ(Run(Cat({Assign(CallExpr(CallOf(1, TypeNumber, {ByValue(Num(5)), ByRef(Global(1))}), TypeNumber), Global(0)),
                       Inc(Global(0))})),
              ResultEnd);
    // Y was set to 5 * 2 = 10 before the stop, and that value still reaches the caller. The other
    // global keeps the 22 of the first call: neither the routine's result nor the increment after
    // the call is applied.
    EXPECT_EQ(Number(1), 10);
    EXPECT_EQ(Number(0), 22);
    EXPECT_TRUE(run_->StopRequested());
}

TEST_F(InterpreterTest, RunawayRecursionEndsAsAnError)
{
    // Routine 0 calls itself forever.
    TCompiledRoutine* routine = TCompiledRoutine::Create(0, 0, 0);
    routine->Code = Cat({{OpCall}, CallOf(0, 0, {}), {OpEnd}});
    // The closing part is just the end opcode, the last byte. It is not reached here, because each
    // call starts another one first.
    routine->ReturnPoint = Len(routine->Code) - 1;
    holder_->Routines.push_back(routine);
    // The nesting limit turns endless recursion into an ordinary failed run with a message, which
    // the caller can handle.
    EXPECT_EQ(Run(Cat({{OpCall}, CallOf(0, 0, {})})), ResultFailed);
    EXPECT_TRUE(HasMessageStarting(TextNestingTooDeep));
}

namespace {

// The run half of the test function. Its argument is not read from the code but from the block
// that LoadNumber filled, so both must agree on the layout: ten bytes, the 80-bit number without
// the padding a long double has in memory. The bytes are copied because such a block need not be
// aligned for a long double.
bool Twice(TScriptContext* run, void* block, ValueBuffer& value, ValueType& type)
{
    long double x = 0;
    std::memcpy(&x, block, 10);
    value.SetNumber(2 * x);
    type = TypeNumber;
    (void)run;
    return true;
}

// The test's descriptors reachable by id, as the registry makes them.
TBuiltinIdTable* IdsOf(TBuiltinList* list, std::uint16_t capacity)
{
    // The caller owns this table. The entries come from the list, so the tests delete the table
    // first and dispose the list after it.
    auto* ids = new TBuiltinIdTable(capacity);
    for (std::int32_t i = 0; i < list->Count; ++i)
        ids->Set(list->At(i)->FunctionId, list->At(i));
    return ids;
}

// The load half: takes the next operand from the code of the running module, asking for a number,
// and leaves its ten raw bytes in the block for Twice. Answering false fails the calling
// statement. The cast relies on being called with a run module as the context.
bool LoadNumber(TScriptContext* run, void* block)
{
    ValueBuffer value;
    if (!FetchArgument(static_cast<TRunModule*>(run), value, TypeNumber))
        return false;
    std::memcpy(block, value.Raw, 10);
    return true;
}

}  // namespace

TEST_F(InterpreterTest, BuiltinsReadTheirOperandsFromTheCode)
{
    TBuiltinList* table = new TBuiltinList;
    TArgumentForm form;
    form.Load = LoadNumber;
    form.BlockSize = 10;
    // The form must be registered before the descriptor is made, since the descriptor looks it up
    // with FormById(7).
    ASSERT_TRUE(RegisterArgumentForm(7, form));
    // The id 40 given here is the one the call head in the code carries; the function is found by
    // that number and not by its name.
    table->AddItem(TBuiltinDescriptor::Create("TWICE", nullptr, Twice, FormById(7), TypeNumber, 40, 0));
    BuiltinFunctions = table;
    BuiltinFunctionIds = IdsOf(table, FunctionIdCapacity);
    Globals({TypeNumber});
    EXPECT_EQ(Run(Assign(CallExpr(Cat({CallHead(CallFunction, 40, TypeNumber, 0), Num(21)}), TypeNumber), Global(0))),
              ResultEnd);
    EXPECT_EQ(Number(0), 42);
    // A wrong operand type fails the load half and the statement.
    EXPECT_EQ(Run(Assign(CallExpr(Cat({CallHead(CallFunction, 40, TypeNumber, 0), Str("x")}), TypeNumber), Global(0))),
              ResultFailed);
    // The tables are reached through globals, so the pointers are cleared as the objects go. A
    // later test would otherwise run with pointers to freed memory.
    BuiltinFunctions = nullptr;
    delete BuiltinFunctionIds;
    BuiltinFunctionIds = nullptr;
    DisposeObject(table);
    FreeArgumentForms();
}

TEST_F(InterpreterTest, ProgramRunWritesRequisitesBackOnlyOnSuccess)
{
    // Static, so the lambda that stores can reach it without a capture. It outlives the test,
    // which is why it is cleared before use.
    static std::vector<std::string> stored;
    stored.clear();
    ScriptData.FindRequisiteOrDefinition = [](std::string_view name) -> TTypedValue* {
        if (name != "R")
            return nullptr;
        TTypedValue* value = TTypedValue::Create("R", TypeRequisite);
        ValueBuffer text;
        text.Text = "old";
        value->SetValue(text, TypeRequisite);
        return value;
    };
    ScriptData.StoreRequisiteOrDefinition = [](const TTypedValue& value) {
        stored.emplace_back(HeapStrView(value.Text));
        return true;
    };
    // The reference carries the requisite's name in the code itself, as a length byte followed by
    // the characters.
    const Bytes requisite = Cat({{RefRequisite}, U32(0), {1, 'R'}});
    code_ = Cat({Assign(Str("new"), requisite), {OpEnd}});
    run_->SetRunCode(code_.data(), Len(code_));
    // RunModule is used instead of Run because writing changed requisites back belongs to running
    // a whole program, not to running its statements.
    EXPECT_TRUE(RunModule(run_));
    EXPECT_EQ(stored, std::vector<std::string>{"new"});

    stored.clear();
    // The first assignment succeeds and changes the requisite in memory; the division by zero then
    // fails the run. Nothing may be stored, not even the "newer" that was already assigned.
    code_ = Cat({Assign(Str("newer"), requisite), Assign(Op(OperatorDivide, 1, Num(1), Num(0)), requisite), {OpEnd}});
    run_->SetRunCode(code_.data(), Len(code_));
    EXPECT_FALSE(RunModule(run_));
    EXPECT_TRUE(stored.empty());
}

TEST_F(InterpreterTest, CodeBufferGrowsByTheRule)
{
    TCodeBuffer* buffer = TCodeBuffer::Create(256);
    const std::uint8_t one = 1;
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(CodeAppend(buffer, &one, 1));
    // Filling the buffer exactly does not make it grow. Only the 257th byte does, and it doubles
    // the capacity to 512.
    EXPECT_EQ(buffer->Capacity, 256);
    ASSERT_TRUE(CodeAppend(buffer, &one, 1));
    EXPECT_EQ(buffer->Capacity, 512);
    ClearCodeBuffer(buffer);
    ASSERT_TRUE(CodeAppend(buffer, &one, 1));
    // Clearing drops the content but keeps the room already gained.
    EXPECT_EQ(buffer->Capacity, 512);
    TCodeBuffer* small = TCodeBuffer::Create(256);
    std::vector<std::uint8_t> big(1000, 7);
    ASSERT_TRUE(CodeAppend(small, big.data(), 10));
    ASSERT_TRUE(CodeAppend(small, big.data(), 1000));
    // After 10 bytes another 1000 are added. Doubling 256 gives 512, too little for 1010, so the
    // capacity becomes exactly the length needed.
    EXPECT_EQ(small->Capacity, 1010);
    TCodeBuffer* empty = TCodeBuffer::Create(256);
    // The source comes first and the target second. Appending an empty buffer succeeds and leaves
    // the target's 1010 bytes as they are; the null passed below is therefore a missing target,
    // and that is what the message says.
    EXPECT_TRUE(CodeAppendBuffer(empty, small));
    EXPECT_EQ(CodeLength(small), 1010);
    EXPECT_FALSE(CodeAppendBuffer(small, nullptr));
    EXPECT_TRUE(HasMessageStarting(TextCodeNoTarget));
    const std::uint32_t before = run_->CodeLength;
    // An empty buffer is accepted here too and leaves the module's code length unchanged.
    EXPECT_TRUE(CodeBufferToRunModule(empty, run_));
    EXPECT_EQ(run_->CodeLength, before);
    DisposeObject(buffer);
    DisposeObject(small);
    DisposeObject(empty);
}

TEST_F(InterpreterTest, ObjectVariablesCompareCopyAndReset)
{
    // Must be set before the variables are created, because their properties come from this
    // callback. If adding the first property fails, the second is not tried and the failure is
    // passed on.
    ObjectTypeServices.RegisterProperties[TypePosting] = [](TObjectVariable* object) {
        return AddNamedProperty(object, "SUM", TypeNumber) && AddNamedProperty(object, "TEXT", TypeString);
    };
    TObjectVariable* a = CreateVariableForType("A", TypePosting);
    TObjectVariable* b = CreateVariableForType("B", TypePosting);
    ASSERT_NE(a, nullptr);
    ValueBuffer value;
    value.SetNumber(5);
    ASSERT_TRUE(SetPropertyByName(a, "SUM", value));
    EXPECT_FALSE(a->Equals(b));
    ASSERT_TRUE(b->Assign(a));
    EXPECT_TRUE(a->Equals(b));
    // From here on the module's list holds both objects, so the test does not dispose them itself.
    run_->Globals->Append(a);
    run_->Globals->Append(b);
    // = through the interpreter, then a reset of B.
    Globals({TypeLogical});
    ASSERT_EQ(Run(Cat({Assign(Op(OperatorEqual, 4, Var(Global(0)), Var(Global(1))), Global(2)),
                       Cat({{OpObjectReset}, Global(1)})})),
              ResultEnd);
    // The comparison ran while both sums were 5, and its result was stored before the reset.
    // Afterwards B is back to 0 and an empty text, so the two differ again.
    EXPECT_TRUE(Logical(2));
    EXPECT_FALSE(a->Equals(b));
    EXPECT_EQ(b->ToText(0), "SUM = 0\nTEXT = \n");
    ObjectTypeServices = TObjectTypeServices();
}

TEST_F(InterpreterTest, TruncatedAndOutOfRangeCodeFails)
{
    Globals({TypeNumber});
    const Bytes good = Assign(Num(1), Global(0));
    // Each proper beginning of the statement is tried, from one byte up to one byte short of the
    // whole.
    for (std::size_t cut = 1; cut < good.size(); ++cut) {
        const Bytes truncated(good.begin(), good.begin() + std::ptrdiff_t(cut));
        code_ = truncated;
        // The module gets the cut bytes directly, since Run would append an end opcode and the
        // code would no longer stop in the middle of the statement.
        run_->SetRunCode(code_.data(), Len(code_));
        EXPECT_EQ(RunStatements(run_), ResultFailed) << cut;
    }
    // A conditional whose end lies outside the block; an index past the list.
    EXPECT_EQ(Run(Cat({{OpIf, 0}, U32(6), U32(0), U32(0xFFFFFF00), Logic(true)})), ResultFailed);
    // Only one global exists, so index 99 must be refused by a range check and not read past the
    // list.
    EXPECT_EQ(Run(Assign(Num(1), Global(99))), ResultFailed);
    // A reference by address that code built in memory never handed out.
    EXPECT_EQ(Run(Assign(Num(1), Cat({{RefAddress}, U32(0), U32(0x12345678)}))), ResultFailed);
}

TEST_F(InterpreterTest, BreakInARoutineStillCopiesBack)
{
    // Y := 7, a break outside any loop, then Y := 8 never runs; the
    // epilogue copies Y back.
    const Bytes body = Cat({Transfer(TransferByReference, Local(0)), Assign(Num(7), Local(0)), {OpBreak},
                            Assign(Num(8), Local(0))});
    TCompiledRoutine* routine = TCompiledRoutine::Create(0, 1, 0);
    routine->Code = Cat({body, {OpResetParameters}, Transfer(TransferOut | TransferByReference, Local(0)), {OpEnd}});
    // With no loop to leave, the break continues from this offset. The closing part then copies
    // the 7 back, and the assignment of 8 is skipped.
    routine->ReturnPoint = Len(body);
    routine->Locals[0].Type = TypeNumber;
    holder_->Routines.push_back(routine);
    Globals({TypeNumber});
    ASSERT_EQ(Run(Cat({{OpCall}, CallOf(0, 0, {ByRef(Global(0))})})), ResultEnd);
    EXPECT_EQ(Number(0), 7);
}

TEST_F(InterpreterTest, HandlerCallsPassAValueThroughTheRoutine)
{
    // Routine 0 takes X by reference, doubles it and answers true when it
    // was positive.
    const Bytes body = Cat({Transfer(TransferByReference, Local(0)),
                            Cat({{OpResult}, Op(OperatorGreater, 4, Var(Local(0)), Num(0))}),
                            Assign(Op(OperatorMultiply, 1, Var(Local(0)), Num(2)), Local(0))});
    TCompiledRoutine* routine = TCompiledRoutine::Create(0, 1, 0);
    routine->Code = Cat({body, {OpResetParameters}, Transfer(TransferOut | TransferByReference, Local(0)), {OpEnd}});
    routine->ReturnPoint = Len(body);
    routine->Locals[0].Type = TypeNumber;
    // The answer is worked out before X is doubled, and setting a result does not leave the
    // routine, so the doubling still runs afterwards.
    routine->ResultType = TypeLogical;
    holder_->Routines.push_back(routine);
    // This handler is only a routine number. The handlers used with CallHandlerWithValue and
    // CallNamedValueHandler carry a variable reference in front of it.
    const Bytes handler = U16(0);
    ValueBuffer value;
    value.SetNumber(21);
    bool accepted = false;
    ASSERT_TRUE(CallHandlerWithTempValue(run_, handler.data(), Len(handler), nullptr, value, TypeNumber, accepted));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(value.Number(), 42);
    value.SetNumber(-1);
    // accepted is still true from the call before, so the refusal has to be written into it by
    // this call.
    ASSERT_TRUE(CallHandlerWithTempValue(run_, handler.data(), Len(handler), nullptr, value, TypeNumber, accepted));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(value.Number(), -1);  // not read back when refused
}

// The value read back after an accepting handler must be of the expected
// type: another type is told and the call fails.
TEST_F(InterpreterTest, AHandlersValueOfAnotherTypeIsRefusedWhenReadBack)
{
    Globals({TypeNone});
    // Routine 0 takes its argument by reference as it is and accepts.
    const Bytes body = Cat({Transfer(TransferByReference, Local(0)), Cat({{OpResult}, Logic(true)})});
    TCompiledRoutine* routine = TCompiledRoutine::Create(0, 1, 0);
    routine->Code = Cat({body, {OpResetParameters}, Transfer(TransferOut | TransferByReference, Local(0)), {OpEnd}});
    routine->ReturnPoint = Len(body);
    routine->ResultType = TypeLogical;
    holder_->Routines.push_back(routine);
    // A variable reference followed by the routine number. The value travels through that
    // variable, which is declared without a type so that it can take a text.
    Bytes handler = Cat({Global(0), U16(0)});
    ValueBuffer value;
    value.Text = "x";
    ValueType type = TypeString;
    bool accepted = false;
    ClearScriptMessages();
    EXPECT_FALSE(CallHandlerWithValue(run_, handler.data(), Len(handler), nullptr, TypeNumber, value, type, accepted));
    // The two answers are separate: the routine did accept, and the call fails only afterwards,
    // when a text is found where a number is expected.
    EXPECT_TRUE(accepted);
    ShortStr mismatch;
    TypeMismatchText(TypeNumber, TypeString, mismatch);
    ASSERT_FALSE(MessageTexts().empty());
    EXPECT_EQ(MessageTexts().back(), mismatch.Str());
}

TEST_F(InterpreterTest, ArrayOperandsOfBuiltins)
{
    Globals({TypeNumber});
    ASSERT_EQ(Run(Cat({Assign(Num(2), GlobalElement(0, "b")), Assign(Str("x"), GlobalElement(0, "a"))})), ResultEnd);
    const Bytes array = Cat({{RefGlobalArray}, U32(0)});
    // The operands lie one after another and each read goes on where the one before ended, so the
    // calls below must keep this order. The third existence check uses up just the two bytes 0 and
    // 1; the last array is left for the clearing.
    code_ = Cat({array, array, {1, 1}, GlobalElement(0, "a"), {1, 1}, GlobalElement(0, "q"), {0, 1}, array});
    run_->SetRunCode(code_.data(), Len(code_));
    std::string text;
    ASSERT_TRUE(ArrayTextOperand(run_, text));
    // The first line gives the count, then one line follows per element in key order: "a" comes
    // first although "b" was written first.
    EXPECT_EQ(text, Text(TextArrayElements) + ": 2\ra -> x\nb -> 2\n");
    std::uint32_t count = 0;
    ASSERT_TRUE(ArrayCountOperand(run_, count));
    EXPECT_EQ(count, 2u);
    bool exists = false;
    ASSERT_TRUE(ReadElementExistsOperand(run_, exists));
    EXPECT_TRUE(exists);
    ASSERT_TRUE(ReadElementExistsOperand(run_, exists));
    EXPECT_FALSE(exists);  // looked up silently, never made
    EXPECT_TRUE(MessageTexts().empty());
    ASSERT_TRUE(ReadElementExistsOperand(run_, exists));
    EXPECT_TRUE(exists);
    ASSERT_TRUE(ClearArrayOperand(run_));
    EXPECT_EQ(static_cast<TArrayVariable*>(run_->GlobalArrays->At(0))->Elements->Count, 0);
}

namespace {

// Its descriptor has no argument form, so there is no block to read. The body takes the array
// reference straight from the code behind the call head.
bool ClearArrayBody(TScriptContext* run, void*)
{
    return ClearArrayOperand(static_cast<TRunModule*>(run));
}

}  // namespace

TEST_F(InterpreterTest, AnElementFreedDuringTheCallTakesNothingBack)
{
    // The routine clears the array whose element was passed by reference.
    TBuiltinList* procedures = new TBuiltinList;
    TArgumentForm form;
    procedures->AddItem(TBuiltinDescriptor::Create("CLEAR", ClearArrayBody, nullptr, nullptr, TypeNone, 5, 0));
    BuiltinProcedures = procedures;
    BuiltinProcedureIds = IdsOf(procedures, ProcedureIdCapacity);
    // The parameter is tied to element "k", then the array is cleared, which frees that element,
    // and only then is 9 assigned to the local. The closing part thus has a value to send back but
    // no element to receive it.
    const Bytes body = Cat({Transfer(TransferByReference, Local(0)), {OpCall}, CallHead(CallProcedure, 5, 0, 0),
                            {RefGlobalArray}, U32(0), Assign(Num(9), Local(0))});
    TCompiledRoutine* routine = TCompiledRoutine::Create(0, 1, 0);
    routine->Code = Cat({body, {OpResetParameters}, Transfer(TransferOut | TransferByReference, Local(0)), {OpEnd}});
    routine->ReturnPoint = Len(body);
    routine->Locals[0].Type = TypeNumber;
    holder_->Routines.push_back(routine);
    EXPECT_EQ(Run(Cat({Assign(Num(1), GlobalElement(0, "k")), {OpCall}, CallOf(0, 0, {ByRef(GlobalElement(0, "k"))})})),
              ResultEnd);
    // The count stays 0: copying back must neither touch the freed element nor create "k" anew.
    EXPECT_EQ(static_cast<TArrayVariable*>(run_->GlobalArrays->At(0))->Elements->Count, 0);
    BuiltinProcedures = nullptr;
    delete BuiltinProcedureIds;
    BuiltinProcedureIds = nullptr;
    DisposeObject(procedures);
}

TEST_F(InterpreterTest, ALoopVariableFreedByTheBodyEndsTheLoop)
{
    TBuiltinList* procedures = new TBuiltinList;
    procedures->AddItem(TBuiltinDescriptor::Create("CLEAR", ClearArrayBody, nullptr, nullptr, TypeNone, 5, 0));
    BuiltinProcedures = procedures;
    BuiltinProcedureIds = IdsOf(procedures, ProcedureIdCapacity);
    const Bytes clear = Cat({{OpCall}, CallHead(CallProcedure, 5, 0, 0), {RefGlobalArray}, U32(0)});
    // The loop variable is itself an element of the array that the body clears. When the body
    // returns there is nothing left to step, so the loop fails with a message after its first
    // pass.
    EXPECT_EQ(Run(For(Num(1), GlobalElement(0, "i"), Num(3), Num(1), clear)), ResultFailed);
    EXPECT_TRUE(HasMessageStarting(TextLoopVariableRefused));
    BuiltinProcedures = nullptr;
    delete BuiltinProcedureIds;
    BuiltinProcedureIds = nullptr;
    DisposeObject(procedures);
}

namespace {

// Kept outside the test because the name query below is a plain function and has no other way to
// get the path.
std::string TraceIni;
void TraceIniName(ShortStr& name) { name = ShortStr(TraceIni); }

// A file that cannot be opened gives an empty text, so a missing log shows up as a failed search
// in the test. Binary mode keeps the line ends as they were written.
std::string ReadWhole(const char* name)
{
    std::string text;
    if (FILE* file = std::fopen(name, "rb")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

}  // namespace

TEST_F(InterpreterTest, RoutineCallsAreTraced)
{
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    // A full path is needed: the Windows profile functions look for a bare file name in the
    // Windows folder, not in the current one.
    TraceIni = std::string(folder) + "\\trace_test.ini";
    DeleteFileA(TraceIni.c_str());
    // A log left by an earlier run could already hold the lines searched for below.
    DeleteFileA("trace.log");
    WritePrivateProfileStringA("Trace", "OEM", "OFF", TraceIni.c_str());
    WritePrivateProfileStringA("Trace", "Duration", "OFF", TraceIni.c_str());
    // The ini file and the query that names it are in place before the diagnostics are set up. At
    // the end the query is removed first and the setup is repeated, so later tests do not keep
    // these settings.
    AppPrivateIniNameQuery = TraceIniName;
    DiagnosticsUnitInit();
    ProgramFlags() = ProgramFlagTrace;
    TCompiledRoutine* routine = Doubler(false);
    routine->Name = "DOUBLER";
    routine->NamesKept = true;
    routine->SourceIndex = SourceOwnFile;
    holder_->Routines.push_back(routine);
    Globals({TypeNumber, TypeNumber});
    ASSERT_EQ(Run(Assign(CallExpr(CallOf(0, TypeNumber, {ByValue(Num(21)), ByRef(Global(1))}), TypeNumber), Global(0))),
              ResultEnd);
    const std::string trace = ReadWhole("trace.log");
    // The arguments are shown as they are on entry: 21, and 0 for the referenced global that the
    // routine has not set yet. The result line shows 21 + 1 = 22.
    EXPECT_NE(trace.find("DOUBLER(21, 0)"), std::string::npos) << trace;
    EXPECT_NE(trace.find("DOUBLER -> 22"), std::string::npos) << trace;
    ProgramFlags() = 0;
    AppPrivateIniNameQuery = nullptr;
    DiagnosticsUnitInit();
    DeleteFileA(TraceIni.c_str());
}

TEST_F(InterpreterTest, NamedDefinitionsAndVerboseElementMessages)
{
    ScriptData.FindRequisiteOrDefinition = [](std::string_view name) -> TTypedValue* {
        if (name != "D" && name != "E")
            return nullptr;
        TTypedValue* value = TTypedValue::Create(name, TypeDefinition);
        ValueBuffer text;
        // "D" has a complete expression. The one of "E" breaks off after the plus sign, so
        // evaluating it must fail.
        text.Text = name == "D" ? "2+3" : "2+";
        value->SetValue(text, TypeDefinition);
        return value;
    };
    Globals({TypeNumber});
    // A definition named in the code evaluates its text.
    ASSERT_EQ(Run(Assign(Op(OperatorAdd, 1, Var(Cat({{RefDefinition}, U32(0), {1, 'D'}})), Num(1)), Global(0))), ResultEnd);
    // The definition's text 2+3 gives 5, and the statement adds 1.
    EXPECT_EQ(Number(0), 6);
    // One whose text fails tells so once, with no type mismatch besides.
    ClearScriptMessages();
    EXPECT_EQ(Run(Assign(Var(Cat({{RefDefinition}, U32(0), {1, 'E'}})), Global(0))), ResultFailed);
    ShortStr mismatch;
    TypeMismatchText(TypeDefinition, TypeNone, mismatch);
    int failed = 0;
    for (const std::string& text : MessageTexts()) {
        // Counts the messages that begin with the failure text, since the rest of the message may
        // vary; exactly one is wanted.
        failed += text.rfind(Text(TextDefinitionFailed), 0) == 0;
        EXPECT_NE(text, mismatch.Str());
    }
    EXPECT_EQ(failed, 1) << ::testing::PrintToString(MessageTexts());
    // The lookup does find something under "D", but it is a definition. A reference to a requisite
    // of that name is answered as not found.
    EXPECT_EQ(Run(Assign(Var(Cat({{RefRequisite}, U32(0), {1, 'D'}})), Global(0))), ResultFailed);
    EXPECT_EQ(MessageTexts().back(), Text(TextRequisiteNotFound) + " \"D\"");
    // With names stored, the message for a missing element starts with the array's name; without
    // them it gives only the key, as the earlier array test expects.
    holder_->NamesStored = true;
    EXPECT_EQ(Run(Assign(Op(OperatorAdd, 1, Var(GlobalElement(0, "k")), Num(1)), Global(0))), ResultFailed);
    EXPECT_EQ(MessageTexts().back(), Text(TextArrayName) + " \"A\"\r" + Text(TextElementNotFound) + " \"k\"");
}

TEST_F(InterpreterTest, NamedValueHandlersWriteTheBlankFieldBack)
{
    static long double field = 0;
    // Set apart from the declaration because a static is initialised only once, and a repeated run
    // of the test would start from the last value.
    field = 10;
    // One callback serves both directions: with write set it takes the value over, otherwise it
    // supplies the value and its type. Any other name is refused, which makes the handler call
    // fail.
    ScriptData.BlankFieldValue = [](TScriptContext*, std::string_view name, ValueBuffer& value, ValueType& type,
                                    bool write) {
        if (name != "SUM")
            return false;
        if (write)
            field = value.Number();
        else {
            value.SetNumber(field);
            type = TypeNumber;
        }
        return true;
    };
    // Routine 0 doubles its by-reference parameter and accepts.
    const Bytes body = Cat({Transfer(TransferByReference, Local(0)),
                            Assign(Op(OperatorMultiply, 1, Var(Local(0)), Num(2)), Local(0))});
    TCompiledRoutine* routine = TCompiledRoutine::Create(0, 1, 0);
    routine->Code = Cat({body, {OpResetParameters}, Transfer(TransferOut | TransferByReference, Local(0)), {OpEnd}});
    routine->ReturnPoint = Len(body);
    routine->Locals[0].Type = TypeNumber;
    holder_->Routines.push_back(routine);
    Globals({TypeNumber});
    Bytes handler = Cat({Global(0), U16(0)});
    ValueBuffer value;
    ValueType type = TypeNone;
    bool accepted = false;
    // The field's 10 is read, doubled by the routine and written back as 20. The routine sets no
    // result at all, and that counts as accepting.
    ASSERT_TRUE(CallNamedValueHandler(run_, "SUM", handler.data(), Len(handler), value, type, false, accepted));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(field, 20);
    EXPECT_FALSE(CallNamedValueHandler(run_, "NONE", handler.data(), Len(handler), value, type, false, accepted));
    // No form field of that name in the handler table.
    EXPECT_FALSE(CallNamedValueHandler(run_, "SUM", handler.data(), Len(handler), value, type, true, accepted));
    // A form field bound back to its control: the field gives the type, the
    // control its value; the handler's value comes back and no blank field
    // is written.
    static TRootObject control;
    // Answers only for this one control and only when a number is asked for, so the value 7 can
    // arrive only if the descriptor passes on both its owner and its type.
    ScriptData.FieldOwnerValue = [](TRootObject* owner, ValueBuffer& out, ValueType& kind) {
        if (owner != &control || kind != TypeNumber)
            return false;
        out.SetNumber(7);
        return true;
    };
    THandlerTable* table = CreateHandlerTable(1, run_);
    ASSERT_NE(table, nullptr);
    TFormFieldDescriptor* qty = CreateFormFieldDescriptor("QTY", TypeNumber, 0, 1, 1, 6, 255);
    table->Descriptors->InsertAt(table->Descriptors->Count, qty);
    BindDescriptorControlBack(qty, &control);
    SetModuleHandlerTable(run_, table);
    // Both are emptied because the calls above may have filled them; the type checked below must
    // come from the form field.
    value = ValueBuffer();
    type = TypeNone;
    ASSERT_TRUE(CallNamedValueHandler(run_, "QTY", handler.data(), Len(handler), value, type, true, accepted));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(type, TypeNumber);
    // The control's 7 is doubled and handed back in value. The blank field still holds the 20 of
    // the first call, so it was not written.
    EXPECT_EQ(value.Number(), 14);
    EXPECT_EQ(field, 20);
    // The module lets go of the table before the table is disposed, so it is not left pointing at
    // freed memory.
    SetModuleHandlerTable(run_, nullptr);
    DisposeObject(table);
    ScriptData.FieldOwnerValue = nullptr;
    ScriptData.BlankFieldValue = nullptr;
}

TEST_F(InterpreterTest, CompileContextBecomesACompiledRoutine)
{
    TFunctionActivation* context = CreateRoutineCompileContext(run_, 0xfff8, 8191, 8191);
    ASSERT_NE(context, nullptr);
    // The first local gets index 0, the one Local(0) in the code below refers to. The call fills
    // it from the by-value argument.
    context->Locals->Append(CreateValueObject("X", TypeNumber));
    TypedValueSetType(*context->Result, TypeNumber);
    const Bytes body = Cat({Transfer(0, Local(0)), Cat({{OpResult}, Op(OperatorMultiply, 1, Var(Local(0)), Var(Local(0)))})});
    const Bytes code = Cat({body, {OpResetParameters}, {OpEnd}});
    ASSERT_TRUE(context->AppendRunCode(code.data(), Len(code)));
    context->ReturnPoint = Len(body);
    TCompiledRoutine* routine = CreateCompiledRoutine(context, true);
    // The context is disposed before the routine is first used, so the routine must keep its own
    // code, local types and names and may not lean on the context.
    DisposeObject(context);
    ASSERT_NE(routine, nullptr);
    ValueType type = 0;
    std::string name;
    ASSERT_TRUE(GetRoutineLocalInfo(routine, 0, false, type, name));
    EXPECT_EQ(type, TypeNumber);
    EXPECT_EQ(name, "X");
    holder_->Routines.push_back(routine);
    Globals({TypeNumber});
    ASSERT_EQ(Run(Assign(CallExpr(CallOf(0, TypeNumber, {ByValue(Num(7))}), TypeNumber), Global(0))), ResultEnd);
    EXPECT_EQ(Number(0), 49);
}

TEST_F(InterpreterTest, MemberWordsResolvePropertiesBeforeMethods)
{
    // The first property deliberately has the same name as one of the common methods, so the
    // search has two candidates for that word.
    ObjectTypeServices.RegisterProperties[TypePosting] = [](TObjectVariable* object) {
        return AddNamedProperty(object, Text(17187), TypeNumber) && AddNamedProperty(object, "SUM", TypeNumber);
    };
    TObjectVariable* posting = CreateVariableForType("P", TypePosting);
    TRoutineList methods(5, 5, true);
    ASSERT_TRUE(RegisterCommonMethods(&methods));
    TTypedValue* member = nullptr;
    bool isMethod = true;
    // The word to look up is not a parameter: FindObjectMember takes it from the lexer's current
    // text, so it has to be set before each call.
    SetLexerText(ShortStr(Text(17187)));  // a property and a common method
    ASSERT_TRUE(FindObjectMember(nullptr, posting, &methods, member, isMethod));
    EXPECT_FALSE(isMethod);
    SetLexerText(ShortStr(Text(17180)));  // a common method only
    ASSERT_TRUE(FindObjectMember(nullptr, posting, &methods, member, isMethod));
    EXPECT_TRUE(isMethod);
    // The cast is allowed only because isMethod came back true; for a property the member is not a
    // method entry.
    EXPECT_EQ(static_cast<TCommonMethodEntry*>(member)->MethodNumber(), 1);
    EXPECT_EQ(static_cast<TCommonMethodEntry*>(member)->BoundObject, posting);
    SetLexerText(ShortStr("NOPE"));
    EXPECT_FALSE(FindObjectMember(nullptr, posting, &methods, member, isMethod));
    EXPECT_TRUE(HasMessageStarting(TextNoSuchMember));
    // A method outside the type's mask is not offered: 3 belongs to type 8 only.
    EXPECT_EQ(FindCommonMethod(&methods, Text(17182), TypePosting), nullptr);
    // This object was never put in a module's list, so the test has to dispose it itself.
    DisposeObject(posting);
    ObjectTypeServices = TObjectTypeServices();
}

namespace {

// Raises the flag but reports success, so what ends the run is the flag and not a failed
// statement.
bool AbortAll(TScriptContext*, void*)
{
    ScriptAbortFlag = true;
    return true;
}

}  // namespace

TEST_F(InterpreterTest, TheAbortFlagEndsARoutineWithoutRepeatingItsReturn)
{
    TBuiltinList* procedures = new TBuiltinList;
    procedures->AddItem(TBuiltinDescriptor::Create("ABORT", AbortAll, nullptr, nullptr, TypeNone, 6, 0));
    BuiltinProcedures = procedures;
    BuiltinProcedureIds = IdsOf(procedures, ProcedureIdCapacity);
    const Bytes body = Cat({{OpCall}, CallHead(CallProcedure, 6, 0, 0), {OpEmpty}});
    TCompiledRoutine* routine = TCompiledRoutine::Create(0, 0, 0);
    routine->Code = Cat({body, {OpResetParameters}, {OpEnd}});
    routine->ReturnPoint = Len(body);
    holder_->Routines.push_back(routine);
    Globals({TypeNumber});
    // The flag ends the routine and then the caller as well, and the result is an ordinary end,
    // not a failure. The increment after the call is not reached, so the global stays 0.
    EXPECT_EQ(Run(Cat({{OpCall}, CallOf(0, 0, {}), Inc(Global(0))})), ResultEnd);
    EXPECT_EQ(Number(0), 0);
    // The flag is a global, so it is lowered here for the tests that follow.
    ScriptAbortFlag = false;
    BuiltinProcedures = nullptr;
    delete BuiltinProcedureIds;
    BuiltinProcedureIds = nullptr;
    DisposeObject(procedures);
}
