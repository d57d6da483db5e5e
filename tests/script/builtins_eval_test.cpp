// Evaluating a text and testing declared names.
#include "builtins_support.h"

#include "script/builtins/argument_source.h"
#include "script/builtins/eval_builtins.h"
#include "script/builtins/text_lines_access.h"
#include "script/compiler/constants.h"
#include "script/runtime/routine_entry.h"
#include "accounting/typed_value.h"

namespace {

TTypedValue* ResultVariable = nullptr;

struct Lines {
    std::vector<std::string> Items;
};

class EvalBuiltinsTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        module_ = Module();
        ResultVariable = TTypedValue::Create("R", TypeNumber);
        module_->OwnVariables->AddItem(ResultVariable);
        RunArgumentReaders.ConstantVariable = [](TScriptContext*, const ShortStr& name, ValueType) {
            return name == "R" ? ResultVariable : nullptr;
        };
        TextLinesOps.Valid = [](void* o) { return o != nullptr; };
        TextLinesOps.Clear = [](void* o) { static_cast<Lines*>(o)->Items.clear(); };
        TextLinesOps.AddLine = [](void* o, std::string_view l) {
            static_cast<Lines*>(o)->Items.emplace_back(l);
            return true;
        };
        TextLinesOps.Count = [](void* o) { return int(static_cast<Lines*>(o)->Items.size()); };
        TextLinesOps.Line = [](void* o, int n, ShortStr& out) { out = ShortStr(static_cast<Lines*>(o)->Items[n - 1]); };
    }
    void TearDown() override
    {
        RunArgumentReaders = TRunArgumentReaders();
        TextLinesOps = TTextLinesOps();
        RegistryTest::TearDown();
    }
    bool Answer(const std::string& text)
    {
        ValueBuffer value;
        ValueType type = 0;
        ClearScriptMessages();
        EXPECT_TRUE(ParseConstantText(module_, ShortStr(text), value, type)) << text;
        EXPECT_EQ(type, TypeLogical) << text;
        return value.Logical();
    }
    long double Result()
    {
        ValueBuffer value;
        ValueType type = 0;
        ResultVariable->GetValue(value, type);
        return value.Number();
    }
    TScriptModule* module_ = nullptr;
};

}  // namespace

TEST_F(EvalBuiltinsTest, TextsAreEvaluatedIntoTheResultVariable)
{
    EXPECT_TRUE(Answer(Cp("ВЫЧИСЛИТЬ(\"1+2*3\", R)")));
    EXPECT_EQ(double(Result()), 7.0);
    EXPECT_TRUE(Answer(Cp("ВЫЧИСЛИТЬ(\" АБС(-2) \", R)")));
    EXPECT_EQ(double(Result()), 2.0);
    // One expression only: a second token makes the answer false; the
    // result variable keeps its value and the call itself succeeds.
    EXPECT_FALSE(Answer(Cp("ВЫЧИСЛИТЬ(\"1 2\", R)")));
    EXPECT_EQ(double(Result()), 2.0);
    EXPECT_FALSE(Answer(Cp("ВЫЧИСЛИТЬ(\"   \")")));
    EXPECT_TRUE(MessageTexts().empty());
    ValueBuffer value;
    ValueType type = 0;
    EXPECT_FALSE(ParseConstantText(module_, ShortStr(Cp("ВЫЧИСЛИТЬ(1)")), value, type));
    EXPECT_TRUE(HasMessageStarting(14621));
}

TEST_F(EvalBuiltinsTest, TextLinesAreEvaluatedAsAProgram)
{
    Lines lines;
    lines.Items = {"  2*3  "};
    std::vector<std::uint8_t> block(261, 0);
    ValueBuffer argument;
    argument.SetObject(&lines);
    TBlock(block.data(), 261).PutValue(0, argument);
    TBlock(block.data(), 261).PutByte(256, TypeTextLines);
    TBlock(block.data(), 261).PutPointer(257, ResultVariable);
    ValueBuffer value;
    ValueType type = 0;
    ASSERT_TRUE(BuiltinById(BuiltinFunctionIds, 89)->Function(module_, block.data(), value, type));
    EXPECT_TRUE(value.Logical());
    EXPECT_EQ(double(Result()), 6.0);
    lines.Items.clear();
    ASSERT_TRUE(BuiltinById(BuiltinFunctionIds, 89)->Function(module_, block.data(), value, type));
    EXPECT_FALSE(value.Logical());
}

TEST_F(EvalBuiltinsTest, DeclaredNames)
{
    EXPECT_TRUE(Answer(Cp("ЕСТЬ_ПЕРЕМЕННАЯ(R)")));
    EXPECT_FALSE(Answer(Cp("ЕСТЬ_ПЕРЕМЕННАЯ(Q)")));
    TRoutineEntry* routine = TRoutineEntry::Create("PRINT_IT", TypeNone, 0);
    TRoutineEntry* helper = TRoutineEntry::Create("_h_1", TypeNone, 0);
    module_->GlobalRoutines->AddItem(routine);
    module_->GlobalRoutines->AddItem(helper);
    EXPECT_TRUE(Answer(Cp("ЕСТЬ_ПРОЦЕДУРА(PRINT_IT)")));
    EXPECT_FALSE(Answer(Cp("ЕСТЬ_ПРОЦЕДУРА(_h_1)")));
    EXPECT_FALSE(Answer(Cp("ЕСТЬ_ПРОЦЕДУРА(OTHER)")));
}
