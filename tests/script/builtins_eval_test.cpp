// Evaluating a text and testing declared names.
#include "builtins_support.h"

#include "byte_code_assembler.h"

#include "script/builtins/argument_source.h"
#include "script/builtins/eval_builtins.h"
#include "script/builtins/text_lines_access.h"
#include "script/compiler/constants.h"
#include "script/runtime/builtin_seams.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/routine_entry.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_module.h"
#include "accounting/typed_value.h"

namespace {

// Outside the fixture so that the ConstantVariable lambda can return it without a capture. SetUp
// makes a new one for each test.
TTypedValue* ResultVariable = nullptr;

// What the TextLinesOps hooks below take their void pointer for. Any object passed to them has to
// be of this type, as they cast without a check.
struct Lines {
    std::vector<std::string> Items;
};

// Sets up a module with one number variable, R, for the evaluated texts to store into, and
// replaces the argument reader and the text line hooks with small ones. Tests either parse a
// script text through Answer() or call a builtin by its id with an argument block built by hand.
class EvalBuiltinsTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        module_ = Module();
        ResultVariable = TTypedValue::Create("R", TypeNumber);
        module_->OwnVariables->AddItem(ResultVariable);
        // Knows R alone. For any other name it returns null, and the builtin has to find or make
        // the variable by other means.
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
        // Lines are numbered from 1 here, so line n is item n - 1.
        TextLinesOps.Line = [](void* o, int n, ShortStr& out) { out = ShortStr(static_cast<Lines*>(o)->Items[n - 1]); };
    }
    void TearDown() override
    {
        // Both tables go back to their default state, so no hook that works on this fixture's
        // types outlives the test.
        RunArgumentReaders = TRunArgumentReaders();
        TextLinesOps = TTextLinesOps();
        RegistryTest::TearDown();
    }
    // Parses and runs one builtin call and returns its logical answer. The call must succeed and
    // give a logical type; a false return therefore means the builtin said no, not that the call
    // broke down.
    bool Answer(const std::string& text)
    {
        ValueBuffer value;
        ValueType type = 0;
        // Messages are cleared first, so a later look at MessageTexts() sees those of the latest
        // call only.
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
    // 7 and not 9: multiplication binds tighter inside the evaluated text as well.
    EXPECT_TRUE(Answer(Cp("ВЫЧИСЛИТЬ(\"1+2*3\", R)")));
    EXPECT_EQ(double(Result()), 7.0);
    EXPECT_TRUE(Answer(Cp("ВЫЧИСЛИТЬ(\" АБС(-2) \", R)")));
    EXPECT_EQ(double(Result()), 2.0);
    // One expression only: a second token makes the answer false; the
    // result variable keeps its value and the call itself succeeds.
    EXPECT_FALSE(Answer(Cp("ВЫЧИСЛИТЬ(\"1 2\", R)")));
    EXPECT_EQ(double(Result()), 2.0);
    // A blank text with no result variable is answered false and leaves no message.
    EXPECT_FALSE(Answer(Cp("ВЫЧИСЛИТЬ(\"   \")")));
    EXPECT_TRUE(MessageTexts().empty());
    ValueBuffer value;
    ValueType type = 0;
    // A number in place of the text is an error of the call itself: it fails with message 14621,
    // where a text that cannot be evaluated only gives false.
    EXPECT_FALSE(ParseConstantText(module_, ShortStr(Cp("ВЫЧИСЛИТЬ(1)")), value, type));
    EXPECT_TRUE(HasMessageStarting(14621));
}

// A variable argument in a text names the module's variable, an object's
// property after ".", or a requisite or definition: none of these is
// shadowed by a new variable of the name.
TEST_F(EvalBuiltinsTest, VariableArgumentsReachPropertiesRequisitesAndDefinitions)
{
    InstallBuiltinSeams();
    const TScriptDataServices savedData = ScriptData;
    static int lookups = 0;
    // The static is initialised once per process, so a repeated run of the test needs this reset.
    lookups = 0;
    // Each lookup makes a new value of definition type and counts itself, so the test can tell
    // that the name D was sought here, and how often.
    ScriptData.FindRequisiteOrDefinition = [](std::string_view name) -> TTypedValue* {
        if (name != "D")
            return nullptr;
        ++lookups;
        TTypedValue* value = TTypedValue::Create("D", TypeDefinition);
        ValueBuffer text;
        text.Text = "1";
        value->SetValue(text, TypeDefinition);
        return value;
    };
    TObjectVariable* font = CreateVariableForType("f", TypeFont);
    ASSERT_NE(font, nullptr);
    module_->OwnVariables->AddItem(font);
    EXPECT_TRUE(Answer(Cp("ВЫЧИСЛИТЬ(\"6*2\", f.РАЗМЕР)"))) << ::testing::PrintToString(MessageTexts());
    TTypedValue* size = nullptr;
    // Reads the property through the object and not through the evaluated text, to show that 12
    // reached the font itself.
    ASSERT_TRUE(FindPropertyIndex(font, Cp("РАЗМЕР"), size));
    ValueBuffer value;
    ValueType type = 0;
    size->GetValue(value, type);
    EXPECT_EQ(double(value.Number()), 12.0);

    EXPECT_TRUE(Answer(Cp("ВЫЧИСЛИТЬ(\"2+3\", D)"))) << ::testing::PrintToString(MessageTexts());
    EXPECT_EQ(lookups, 1);
    // Had the name been taken for a new variable, the result would have gone into a D of the
    // module and the definition would have been shadowed.
    EXPECT_EQ(module_->OwnVariables->Find("D"), nullptr);
    // A name nothing knows becomes the module's own variable.
    EXPECT_TRUE(Answer(Cp("ВЫЧИСЛИТЬ(\"4\", N)")));
    ASSERT_NE(module_->OwnVariables->Find("N"), nullptr);
    module_->OwnVariables->Find("N")->GetValue(value, type);
    EXPECT_EQ(double(value.Number()), 4.0);
    FreeTemporaryObjects(module_);
    ScriptData = savedData;
}

TEST_F(EvalBuiltinsTest, TextLinesAreEvaluatedAsAProgram)
{
    Lines lines;
    lines.Items = {"  2*3  "};
    // The argument block by hand: the value in bytes 0 to 255, its type in byte 256 and a
    // four-byte pointer to the result variable from 257, which makes 261.
    std::vector<std::uint8_t> block(261, 0);
    ValueBuffer argument;
    // The block holds a pointer to the local lines, so they must stay alive through both calls.
    argument.SetObject(&lines);
    TBlock(block.data(), 261).PutValue(0, argument);
    TBlock(block.data(), 261).PutByte(256, TypeTextLines);
    TBlock(block.data(), 261).PutPointer(257, ResultVariable);
    ValueBuffer value;
    ValueType type = 0;
    ASSERT_TRUE(BuiltinById(BuiltinFunctionIds, 89)->Function(module_, block.data(), value, type));
    EXPECT_TRUE(value.Logical());
    EXPECT_EQ(double(Result()), 6.0);
    // The same block is used again and sees the emptied object. No lines means the answer false,
    // while the call still succeeds.
    lines.Items.clear();
    ASSERT_TRUE(BuiltinById(BuiltinFunctionIds, 89)->Function(module_, block.data(), value, type));
    EXPECT_FALSE(value.Logical());
}

TEST_F(EvalBuiltinsTest, DeclaredNames)
{
    EXPECT_TRUE(Answer(Cp("ЕСТЬ_ПЕРЕМЕННАЯ(R)")));
    EXPECT_FALSE(Answer(Cp("ЕСТЬ_ПЕРЕМЕННАЯ(Q)")));
    TRoutineEntry* routine = TRoutineEntry::Create("PRINT_IT", TypeNone, 0);
    // Stands in the same list as PRINT_IT, yet is answered as not declared, so being listed is not
    // enough.
    TRoutineEntry* helper = TRoutineEntry::Create("_h_1", TypeNone, 0);
    module_->GlobalRoutines->AddItem(routine);
    module_->GlobalRoutines->AddItem(helper);
    EXPECT_TRUE(Answer(Cp("ЕСТЬ_ПРОЦЕДУРА(PRINT_IT)")));
    EXPECT_FALSE(Answer(Cp("ЕСТЬ_ПРОЦЕДУРА(_h_1)")));
    EXPECT_FALSE(Answer(Cp("ЕСТЬ_ПРОЦЕДУРА(OTHER)")));
}

namespace {

// A context whose parent is given, as a routine's activation has its caller.
class ChildContext : public TScriptContext {
public:
    TScriptContext* Up = nullptr;
    TScriptContext* GetParent() override { return Up; }
};

// Function 154 takes no arguments, hence the null block. Outside any evaluation its answer is an
// empty string.
std::string CurrentEntryName(TScriptContext* run)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    EXPECT_TRUE(BuiltinById(BuiltinFunctionIds, 154)->Function(run, nullptr, value, type));
    EXPECT_EQ(type, TypeString);
    return value.Text.Str();
}

}  // namespace

// The nearest module up the chain that evaluates an entry names it; a
// nested evaluation names its own and gives the outer one back after.
TEST_F(EvalBuiltinsTest, CurrentEntryNameComesFromTheNearestEvaluatingModule)
{
    ChildContext child;
    // The child evaluates nothing at first, so each answer it gives comes from module_ above it.
    child.Up = module_;
    EXPECT_EQ(CurrentEntryName(&child), "");
    {
        const TEvaluatedEntryScope outer(module_, "SUM");
        EXPECT_EQ(CurrentEntryName(&child), "SUM");
        {
            // Set on the child alone: from there the nearest name is TAX, while module_, asked
            // directly, still says SUM. Leaving the block ends the inner scope, and the child sees
            // SUM again.
            const TEvaluatedEntryScope inner(&child, "TAX");
            EXPECT_EQ(CurrentEntryName(&child), "TAX");
            EXPECT_EQ(CurrentEntryName(module_), "SUM");
        }
        EXPECT_EQ(CurrentEntryName(&child), "SUM");
    }
    EXPECT_EQ(CurrentEntryName(&child), "");

    // A compiled program's handler sees its own name while it runs.
    TCompiledProgram* holder = CreateProgramFileHolder();
    holder->Module = holder->CreateProgramModule(0xfff8, 0x1fff, 0x1fff, 0x1fff, 0x1fff);
    // Byte code for a single call of function 154 with a string result and no arguments, so the
    // handler's value is the name of the entry being run.
    const bc::Bytes formula = bc::CallExpr(bc::CallHead(bytecode::CallFunction, 154, TypeString, 0), TypeString);
    ASSERT_TRUE(AddProgramEntry(holder->Handlers, "CAPTION", TypeString, 0, formula.data(), bc::Len(formula)));
    const std::uint8_t handler[] = {2};
    ValueBuffer value;
    ValueType type = TypeNone;
    ASSERT_TRUE(holder->Module->GetElementValue("CAPTION", handler, value, type));
    EXPECT_EQ(value.Text.Str(), "CAPTION");
    // Emptied so that the second way of evaluating cannot pass on the text left by the first.
    value.Clear();
    ASSERT_TRUE(holder->Module->EvaluateElementText("CAPTION", handler, value, type));
    EXPECT_EQ(value.Text.Str(), "CAPTION");
    // The name must be gone once the handler has returned.
    EXPECT_EQ(CurrentEntryName(holder->Module), "");
    DisposeObject(holder);
}

// A shared variable that an evaluated text stores into, through a built-in
// with a variable argument, is seen changed by the caller; "=" inside an
// evaluated text compares, and a name the text makes stays its own.
TEST_F(EvalBuiltinsTest, SharedVariableChangedByAnEvaluatedTextIsSeenByTheCaller)
{
    // The program's own argument readers and copy hooks, not the fixture's.
    RunArgumentReaders = TRunArgumentReaders();
    InstallBuiltinSeams();
    TTypedValue* shared = TTypedValue::Create("X", TypeNumber);
    module_->OwnVariables->AddItem(shared);
    // Scripts reach the variable as "икс", although the variable itself is named X. The test keeps
    // the pointer and reads the value through it, as the caller would.
    ASSERT_TRUE(AddNamedObject(module_, Cp("икс"), shared, NamedObjectRequired | NamedObjectKept));
    // Shared is what X must hold afterwards. The comparison leaves the 5, the second line stores
    // 14, and the third stores its 21 into a new variable and leaves the 5.
    const struct {
        const char* Line;
        double Shared;
    } cases[] = {
        {"икс = 10", 5},
        {"ВЫЧИСЛИТЬ(\"7 * 2\", икс)", 14},
        {"ВЫЧИСЛИТЬ(\"7 * 3\", новое)", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        ValueBuffer five;
        five.SetNumber(5);
        // Set back to 5 each round, or the 14 of the second case would still be there in the
        // third.
        ASSERT_TRUE(shared->SetValue(five, TypeNumber));
        Lines lines;
        lines.Items = {Cp(c.Line)};
        std::vector<std::uint8_t> block(261, 0);
        ValueBuffer argument;
        argument.SetObject(&lines);
        TBlock(block.data(), 261).PutValue(0, argument);
        // The pointer at 257 stays zero: no result variable is passed, so a change of X can only
        // come from the text itself.
        TBlock(block.data(), 261).PutByte(256, TypeTextLines);
        ValueBuffer value;
        ValueType type = 0;
        ClearScriptMessages();
        ASSERT_TRUE(BuiltinById(BuiltinFunctionIds, 89)->Function(module_, block.data(), value, type));
        // True also for "икс = 10" while X is 5. The answer says that the text could be evaluated,
        // not what it came to.
        EXPECT_TRUE(value.Logical());
        EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front();
        ValueBuffer seen;
        ValueType seenType = TypeNone;
        shared->GetValue(seen, seenType);
        EXPECT_EQ(double(seen.Number()), c.Shared);
    }
}
