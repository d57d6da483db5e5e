// Library routine calls of a compiled program: the event handler with its
// three texts (typed quotes stay text), the value call through a
// temporary, the field call through the field's variable; a kept handler
// block or, without one, the program's entry of the event or field names
// the routine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "blanks/code/data_block.h"
#include "blanks/code/library_routine_call.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_messages.h"
#include "tests/script/byte_code_assembler.h"

namespace {
// The byte-code helpers' names stay inside this file's own namespace: other
// test units have helpers of the same names.
namespace library_calls {

using namespace bc;

class CompiledLibraryCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        holder = CreateProgramFileHolder();
        ASSERT_NE(holder, nullptr);
        holder->Module = holder->CreateProgramModule(0xfff8, 0x1fff, 0x1fff, 0x1fff, 0x1fff);
        ASSERT_NE(holder->Module, nullptr);
        run = holder->Module;
        run->Globals->Append(CreateValueObject("Said", TypeString));
        run->Globals->Append(CreateValueObject("Sum", TypeNumber));
        // Routine 0: Said := a + "|" + b + "|" + c.
        auto joined = Op(OperatorAdd, TypeString,
                         Op(OperatorAdd, TypeString,
                            Op(OperatorAdd, TypeString, Op(OperatorAdd, TypeString, Var(Local(0)), Str("|")),
                               Var(Local(1))),
                            Str("|")),
                         Var(Local(2)));
        const Bytes said = Cat({Transfer(0, Local(0)), Transfer(0, Local(1)), Transfer(0, Local(2)),
                                Assign(joined, Global(0))});
        TCompiledRoutine* handler = TCompiledRoutine::Create(0, 3, 0);
        handler->Code = Cat({said, {OpResetParameters}, {OpEnd}});
        handler->ReturnPoint = Len(said);
        for (int i = 0; i < 3; ++i)
            handler->Locals[i].Type = TypeString;
        holder->Routines.push_back(handler);
        // Routine 1: X by reference doubled, true when it was positive.
        const Bytes doubled = Cat({Transfer(TransferByReference, Local(0)),
                                   Cat({{OpResult}, Op(OperatorGreater, 4, Var(Local(0)), Num(0))}),
                                   Assign(Op(OperatorMultiply, 1, Var(Local(0)), Num(2)), Local(0))});
        TCompiledRoutine* check = TCompiledRoutine::Create(0, 1, 0);
        check->Code = Cat({doubled, {OpResetParameters}, Transfer(TransferOut | TransferByReference, Local(0)), {OpEnd}});
        check->ReturnPoint = Len(doubled);
        check->Locals[0].Type = TypeNumber;
        check->ResultType = TypeLogical;
        holder->Routines.push_back(check);
        const Bytes click = U16(0), field = Cat({Global(1), U16(1)});
        ASSERT_TRUE(AddProgramEntry(holder->Entries, "_M:Click", TypeNone, 0, click.data(), Len(click)));
        ASSERT_TRUE(AddProgramEntry(holder->Entries, "Sum", TypeNumber, 0, field.data(), Len(field)));
    }
    void TearDown() override
    {
        for (TDataBlock* block : blocks)
            DataBlockDestroy(block);
        DisposeObject(holder);
        ClearScriptMessages();
    }
    TDataBlock* Block(const Bytes& code)
    {
        blocks.push_back(TDataBlock::Create(std::uint16_t(code.size()), code.data()));
        return blocks.back();
    }
    std::string Said()
    {
        ValueBuffer v;
        ValueType t = 0;
        run->Globals->At(0)->GetValue(v, t);
        return v.Text.Str();
    }
    TCompiledProgram* holder = nullptr;
    TProgramModule* run = nullptr;
    std::vector<TDataBlock*> blocks;
};

TEST_F(CompiledLibraryCallTest, EventHandlersTakeTheirTextsAsTheyStand)
{
    ASSERT_EQ(run->GetRunMode(), RunModeProgram);
    // A kept block and, without one, the event's entry.
    ASSERT_TRUE(CallLibraryFunctionArgs(run, "Shift+F2", "He said \"hi\")+1", "", "LIB", "Handler", Block(U16(0))));
    EXPECT_EQ(Said(), "Shift+F2|He said \"hi\")+1|");
    ASSERT_TRUE(CallLibraryFunctionArgs(run, "Click", "a", "b", "LIB", "Handler", nullptr));
    EXPECT_EQ(Said(), "Click|a|b");
    // No block and no entry of the event, or a name that is no routine.
    EXPECT_FALSE(CallLibraryFunctionArgs(run, "Timer:500", "", "", "LIB", "Handler", nullptr));
    EXPECT_FALSE(CallLibraryFunctionArgs(run, "Click", "", "", "LIB\"", "Handler", Block(U16(0))));
    EXPECT_FALSE(CallLibraryFunctionArgs(run, "Click", "", "", "LIB", "x(1)", Block(U16(0))));
}

TEST_F(CompiledLibraryCallTest, ValueAndFieldCallsBringBackAcceptedValues)
{
    ValueBuffer value;
    value.SetNumber(21);
    bool result = false;
    ASSERT_TRUE(CallLibraryFunction(run, TypeNumber, value, result, "LIB", "Double", "", Block(U16(1))));
    EXPECT_TRUE(result);
    EXPECT_EQ(value.Number(), 42);
    value.SetNumber(-3);
    ASSERT_TRUE(CallLibraryFunction(run, TypeNumber, value, result, "LIB", "Double", "", Block(U16(1))));
    EXPECT_FALSE(result);
    EXPECT_EQ(value.Number(), -3);
    EXPECT_FALSE(CallLibraryFunction(run, TypeNumber, value, result, "LIB", "Double", "", nullptr));

    // The field's entry names its variable and the routine.
    value.SetNumber(5);
    ASSERT_TRUE(CallFieldLibraryFunction(run, value, TypeNumber, result, "LIB", "Double", "Sum", nullptr));
    EXPECT_TRUE(result);
    EXPECT_EQ(value.Number(), 10);
    value.SetNumber(7);
    ASSERT_TRUE(
        CallFieldLibraryFunction(run, value, TypeNumber, result, "LIB", "Double", "Other", Block(Cat({Global(1), U16(1)}))));
    EXPECT_EQ(value.Number(), 14);
    EXPECT_FALSE(CallFieldLibraryFunction(run, value, TypeNumber, result, "LIB", "Double", "Other", nullptr));
}

}  // namespace library_calls
}  // namespace
