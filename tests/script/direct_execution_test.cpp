// Direct execution: small texts with every statement kind run to the
// expected variable values; the variables' assignment rules.
#include "script_test_support.h"

#include <map>

#include "core/message_box.h"

#include "script/runtime/direct_execution.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/script_host.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/form_entries.h"
#include "script/runtime/script_data.h"

namespace {

// Runs short scripts directly and compares the variables they leave behind or the messages they
// raise. RunText converts the lines, builds a module and runs it; Value then reads a variable of
// that module back as text. Table plays the store of requisites and definitions: SetUp hooks
// FindNamed and StoreNamed into the global ScriptData, so the run reads and writes Table by name.
// Several tests install more global hooks or built-in lists, which the run picks up when it
// reaches the matching statement.
std::map<std::string, std::pair<ValueType, std::string>> Table;
std::vector<std::string> BoxTexts;

// The signature must match MessageBoxA, since BoxFunction points to one or the other.
int WINAPI AnswerBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    BoxTexts.emplace_back(text);
    return IDOK;
}

// Gives a new object on each call, filled from Table, so changing it does not touch Table until
// StoreNamed is called. Null tells the run that the name is no requisite or definition, as for the
// plain variables of these scripts.
TTypedValue* FindNamed(std::string_view name)
{
    auto it = Table.find(std::string(name));
    if (it == Table.end())
        return nullptr;
    TTypedValue* value = TTypedValue::Create(name, it->second.first);
    ValueBuffer text;
    text.Text = ShortStr(it->second.second);
    // The text is stored under the entry's own type, so a definition carries its source, such as
    // 2+3, and not its result.
    value->SetValue(text, it->second.first);
    return value;
}

// Overwrites the type and the text under the value's name; numbers arrive here as text, so D = 7
// leaves "7".
bool StoreNamed(const TTypedValue& value)
{
    Table[std::string(value.NameView())] = {value.Type, std::string(HeapStrView(value.Text))};
    return true;
}

}  // namespace

class DirectExecutionTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        InstallScriptRunServices();
        // Every box the run might show is answered at once.
        BoxFunction = AnswerBox;
        // Starting from a default object drops hooks that an earlier test may have set before the
        // two lookups are installed.
        ScriptData = TScriptDataServices();
        ScriptData.FindRequisiteOrDefinition = FindNamed;
        ScriptData.StoreRequisiteOrDefinition = StoreNamed;
        // Table is shared by the tests, so entries such as D or SELF must not reach the next one.
        Table.clear();
    }
    void TearDown() override
    {
        ScriptData = TScriptDataServices();
        BoxFunction = &MessageBoxA;
        ScriptTest::TearDown();
    }
    // Runs the text (UTF-8 lines) as a program module.
    TScriptModule* RunText(const std::vector<const char*>& lines, bool expect = true)
    {
        std::vector<std::string> converted;
        for (const char* line : lines)
            converted.push_back(Cp(line));
        TScriptModule* module = Module(converted);
        // The first message is shown when the outcome differs from the expected one. The module is
        // returned after a failed run too, so a test can look at what was assigned before the end.
        EXPECT_EQ(RunModuleDirect(module), expect) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
        return module;
    }
    std::string Value(TScriptModule* module, const char* name)
    {
        TTypedValue* variable = module->OwnVariables->Find(Cp(name));
        if (variable == nullptr)
            return "<none>";
        ValueBuffer value;
        ValueType type = 0;
        variable->GetValue(value, type);
        ShortStr text;
        ValueToText(value, type, text);
        return text.Str();
    }
};

TEST_F(DirectExecutionTest, StatementsRunToTheirValues)
{
    struct Case {
        std::vector<const char*> lines;
        const char* name;
        const char* value;
    };
    // The loop variable stays at its last used value, 3 and not 4. With step -1 the passes give 3,
    // 32, 321, and a start already past the end gives no pass at all. Both bounds count, so 1 to 3
    // January makes three passes. Break at j = 2 leaves one count in each of three outer passes,
    // and skipping i = 2 sums 1 + 3 + 4 = 8. A nested conditional in a skipped branch must not
    // claim the outer else.
    const Case cases[] = {
        {{"x = 2 + 3"}, "x", "5"},
        {{"x = 1", "x++", "x++", "x--"}, "x", "2"},
        {{"x = 1", "ЕСЛИ x > 0 ТО y = 1 ИНАЧЕ y = 2 КОНЕЦ_ЕСЛИ"}, "y", "1"},
        {{"x = 0", "ЕСЛИ x > 0 ТО", "  y = 1", "  ЕСЛИ x = 0 ТО y = 5 КОНЕЦ_ЕСЛИ", "ИНАЧЕ", "  y = 2", "КОНЕЦ_ЕСЛИ"}, "y", "2"},
        // A false condition without else skips nested conditionals.
        {{"y = 7", "ЕСЛИ 1 > 2 ТО ЕСЛИ 1 = 1 ТО y = 1 КОНЕЦ_ЕСЛИ y = 3 КОНЕЦ_ЕСЛИ"}, "y", "7"},
        {{"s = 0", "ЦИКЛ ДЛЯ (i = 1, 3)", "  s = s + i", "КОНЕЦ_ЦИКЛА"}, "s", "6"},
        {{"s = 0", "ЦИКЛ ДЛЯ (i = 1, 3)", "КОНЕЦ_ЦИКЛА"}, "i", "3"},
        {{"s = 0", "ЦИКЛ ДЛЯ (i = 3, 1, -1) s = s * 10 + i КОНЕЦ_ЦИКЛА"}, "s", "321"},
        {{"s = 0", "ЦИКЛ ДЛЯ (i = 1, 3, -1) s = 1 КОНЕЦ_ЦИКЛА"}, "s", "0"},
        {{"n = 0", "ЦИКЛ ДЛЯ (d = 01.01.20, 03.01.20) n = n + 1 КОНЕЦ_ЦИКЛА"}, "n", "3"},
        {{"n = 0", "ЦИКЛ ПОКА (n < 5) n++ КОНЕЦ_ЦИКЛА"}, "n", "5"},
        // Break leaves only the inner loop; next pass skips the rest.
        {{"n = 0", "ЦИКЛ ДЛЯ (i = 1, 3)", " ЦИКЛ ДЛЯ (j = 1, 3)", "  ЕСЛИ j = 2 ТО ПРЕРВАТЬ КОНЕЦ_ЕСЛИ", "  n++",
          " КОНЕЦ_ЦИКЛА", "КОНЕЦ_ЦИКЛА"},
         "n", "3"},
        {{"n = 0", "ЦИКЛ ДЛЯ (i = 1, 4)", " ЕСЛИ i = 2 ТО ПРОДОЛЖИТЬ КОНЕЦ_ЕСЛИ", " n = n + i", "КОНЕЦ_ЦИКЛА"}, "n", "8"},
        {{"d = 01.01.20", "d++"}, "d", ""},
    };
    for (const Case& c : cases) {
        ClearScriptMessages();
        TScriptModule* module = RunText(c.lines);
        // An empty expected value marks a row that checks only that the run succeeds, here for ++
        // on a date.
        if (std::string(c.value).empty())
            continue;
        // Value returns text in the script's code page, so the expected text is converted before
        // comparing.
        EXPECT_EQ(Value(module, c.name), Cp(c.value)) << Cp(c.lines.back());
    }
}

TEST_F(DirectExecutionTest, LeaveAtTopLevelEndsTheRunNormally)
{
    // A static can be used by the lambda without a capture; it is set to zero separately so that a
    // repeated test starts afresh.
    static int saved = 0;
    saved = 0;
    ScriptData.SaveTransaction = [](TScriptContext*, bool, bool, bool) {
        ++saved;
        return true;
    };
    TScriptModule* module = RunText({"x = 1", "ПРЕРВАТЬ", "x = 2"});
    EXPECT_EQ(Value(module, "x"), "1");
    // The count shows that leaving early still passes through the step that saves the transaction,
    // once.
    EXPECT_EQ(saved, 1);
    // The next-pass word at top level does not end the run.
    module = RunText({"x = 1", "ПРОДОЛЖИТЬ", "x = 2"});
    EXPECT_EQ(Value(module, "x"), "2");
}

TEST_F(DirectExecutionTest, SectionsAndAccounts)
{
    // A module of kind 3 runs only its sections.
    TScriptModule* module = CreateScriptModule(nullptr, "T", ModuleKindCompiler, nullptr);
    modules_.push_back(module);
    for (const char* line : {"x = 1", "НАЧАЛО", "y = 2", "КОНЕЦ", "z = 3"})
        module->AddLine(Cp(line));
    ASSERT_TRUE(RunModuleDirect(module));
    EXPECT_EQ(Value(module, "y"), "2");
    // Lines outside the section leave no variable at all, not even an empty one.
    EXPECT_EQ(Value(module, "x"), "<none>");
    EXPECT_EQ(Value(module, "z"), "<none>");

    // The account hooks index this array from zero, so the count of 3 must match its length.
    static const char* const codes[] = {"1001", "1002", "2001"};
    ScriptData.AccountCount = [] { return std::int32_t(3); };
    ScriptData.AccountCode = [](std::int32_t i, ShortStr& code) {
        code = ShortStr(codes[i]);
        return true;
    };
    // The mask 10* takes 1001 and 1002 and passes over 2001; joining the codes shows both the
    // choice and the order. The assignment after the loop proves that the run goes on.
    module = RunText({"s = \"\"", "ЦИКЛ ПО_СЧЕТАМ (c = \"10*\") s = s + c КОНЕЦ_ЦИКЛА", "t = 1"});
    EXPECT_EQ(Value(module, "s"), "10011002");
    module = RunText({"s = \"\"", "ЦИКЛ ПО_СЧЕТАМ (c = \"9*\") s = \"x\" КОНЕЦ_ЦИКЛА", "t = 1"});
    EXPECT_EQ(Value(module, "s"), "");
    EXPECT_EQ(Value(module, "t"), "1");
    // The user's abort of the loop's waiter ends the visit, not the run.
    static TRootObject* loopWaiter;
    loopWaiter = nullptr;
    // Several waiters may be opened in one run, and the loop's own is known by the start of its
    // text. Keeping its address lets StepWaiter abort that one alone.
    ScriptHost.OpenWaiter = [](int, int, std::uint32_t, const ShortStr& text) {
        auto* waiter = new TRootObject;
        if (text.View().rfind(Text(14631), 0) == 0)
            loopWaiter = waiter;
        return waiter;
    };
    // False is the answer for a user's abort.
    ScriptData.StepWaiter = [](TRootObject* waiter, std::int32_t) { return waiter != loopWaiter; };
    module = RunText({"s = \"\"", "ЦИКЛ ПО_СЧЕТАМ (c = \"10*\") s = s + c КОНЕЦ_ЦИКЛА", "t = 2"});
    // The body has already run for the first matching account when the abort takes effect, so 1001
    // is kept and 1002 is not reached.
    EXPECT_EQ(Value(module, "s"), "1001");
    EXPECT_EQ(Value(module, "t"), "2");
    // Aborted before any account matched, the body is skipped.
    loopWaiter = nullptr;  // gone with its run
    // The one account matching 2* comes third, so the abort at an earlier account ends the visit
    // before the body could run.
    module = RunText({"s = \"\"", "ЦИКЛ ПО_СЧЕТАМ (c = \"2*\") s = \"x\" КОНЕЦ_ЦИКЛА", "t = 3"});
    EXPECT_EQ(Value(module, "s"), "");
    EXPECT_EQ(Value(module, "t"), "3");
}

TEST_F(DirectExecutionTest, ErrorsEndTheRun)
{
    struct Case {
        std::vector<const char*> lines;
        std::uint16_t text;
    };
    // A variable keeps the type of its first value, so x = 1 cannot be followed by a string. In
    // the second row x holds the logical result of 1 = 1, which ++ refuses. Blocks without their
    // closing word fail as well, and the last two statements are not available in a direct run.
    const Case cases[] = {
        {{"x = 1", "x = \"a\""}, TextUnexpectedToken},
        {{"x = 1 = 1", "x++"}, TextTypeSetMismatch},
        {{"ЕСЛИ 1 = 1 ТО x = 1"}, TextMissing},
        {{"ЦИКЛ ДЛЯ (i = 1, 2) x = 1"}, TextMissing},
        {{"ЦИКЛ ПО_МАССИВУ (x)"}, TextArrayLoopNotDirect},
        {{"ВЫБОР (x)"}, TextSelectInDirectRun},
    };
    for (const Case& c : cases) {
        ClearScriptMessages();
        RunText(c.lines, false);
        EXPECT_TRUE(HasMessageStarting(c.text)) << Cp(c.lines[0]);
        // The general message about the ended run comes in addition to the specific one.
        EXPECT_TRUE(HasMessageStarting(TextRunEndedByError));
    }
}

TEST_F(DirectExecutionTest, RequisitesAndDefinitions)
{
    // Reading a definition evaluates its text, so x gets 5 from 2+3, while assigning to it
    // replaces the text.
    Table["D"] = {TypeDefinition, "2+3"};
    Table["R"] = {TypeRequisite, "old"};
    // This definition names itself, so evaluating it would never end without a depth limit.
    Table["SELF"] = {TypeDefinition, "SELF + 1"};
    TScriptModule* module = RunText({"x = D", "R = \"new\"", "D = 7"});
    EXPECT_EQ(Value(module, "x"), "5");
    EXPECT_EQ(Table["R"].second, "new");
    EXPECT_EQ(Table["D"].second, "7");
    ClearScriptMessages();
    // R is a text requisite and refuses a number.
    RunText({"R = 5"}, false);
    EXPECT_TRUE(HasMessageStarting(TextUnexpectedToken));
    ClearScriptMessages();
    RunText({"x = SELF"}, false);
    // Counts the messages that begin with a given resource text; a match at position 0 adds one.
    const auto count = [&](std::uint16_t id) {
        int n = 0;
        for (const std::string& text : MessageTexts())
            n += text.rfind(Text(id), 0) == 0;
        return n;
    };
    // The depth error is told once, and the nested levels it unwinds through do not add their own
    // failure messages.
    EXPECT_EQ(count(TextDefinitionTooDeep), 1);
    EXPECT_EQ(count(TextDefinitionFailed), 0);
    // A text that fails is told by its definition and by the one using it.
    Table["OUTER"] = {TypeDefinition, "INNER + 1"};
    Table["INNER"] = {TypeDefinition, "2 +"};
    ClearScriptMessages();
    RunText({"x = OUTER"}, false);
    // INNER fails on its unfinished sum and OUTER fails because of INNER, which makes two.
    EXPECT_EQ(count(TextDefinitionFailed), 2) << ::testing::PrintToString(MessageTexts());
}

TEST_F(DirectExecutionTest, UserAbortEndsTheRun)
{
    ScriptHost.OpenWaiter = [](int, int, std::uint32_t, const ShortStr&) { return new TRootObject; };
    // Each step is answered with an abort. The first statement is still carried out, so x stays 1
    // and the second assignment is not.
    ScriptData.StepWaiter = [](TRootObject*, std::int32_t) { return false; };
    TScriptModule* module = RunText({"x = 1", "x = 2"}, false);
    EXPECT_EQ(Value(module, "x"), "1");
    EXPECT_NE(module->StopBlock[OutcomeByte], 0);
}

TEST_F(DirectExecutionTest, InterpreterTexts)
{
    ValueBuffer value;
    // With TypeLogical the text is an expression whose value is handed back. With TypeNone the
    // text x = 1 runs, and one with nothing after the equals sign fails.
    ValueType type = TypeLogical;
    EXPECT_TRUE(RunInterpreterText(nullptr, ShortStr("1 < 2"), value, false, type));
    EXPECT_EQ(type, TypeLogical);
    EXPECT_TRUE(value.Logical());
    type = TypeNone;
    EXPECT_TRUE(RunInterpreterText(nullptr, ShortStr("x = 1"), value, false, type));
    type = TypeNone;
    EXPECT_FALSE(RunInterpreterText(nullptr, ShortStr("x = "), value, false, type));
}

namespace {

// Changes the object and also returns a value, so the test can tell a method used in an expression
// from one called as a statement: both must leave SUM at 99.
bool Edit(TObjectVariable* object, TScriptContext*, void*, TTypedValue* result)
{
    ValueBuffer value;
    value.SetLogical(true);
    ValueBuffer sum;
    sum.SetNumber(99);
    SetPropertyByName(object, "SUM", sum);
    return result->SetValue(value, TypeLogical);
}
const TObjectMethod PostingMethods[] = {{8, nullptr, Edit}};
// The count must equal the number of entries in PostingMethods.
const TObjectMethodTable PostingMethodTable{PostingMethods, 1};

}  // namespace

TEST_F(DirectExecutionTest, ObjectsDeclaredWithPropertiesAndMethods)
{
    // Gives a posting object its single property, without which p.SUM would be an unknown member.
    ObjectTypeServices.RegisterProperties[TypePosting] = [](TObjectVariable* object) {
        return AddNamedProperty(object, "SUM", TypeNumber);
    };
    ObjectTypeServices.Methods[TypePosting] = &PostingMethodTable;
    TBuiltinList* procedures = new TBuiltinList;
    // The descriptor has no body, so the run has to recognise the statement by the number
    // StatementObject.
    procedures->AddItem(TBuiltinDescriptor::Create(Cp("ОБЪЕКТ"), nullptr, nullptr, nullptr, TypeNone, StatementObject, 0));
    BuiltinProcedures = procedures;
    // SUM goes from 5 to 99 through the method inside the expression, then to 1 and again to 99
    // through the bare call. So x is 6, while y and z are both 99.
    TScriptModule* module = RunText({"ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "p.SUM = 5", "x = p.SUM + 1", "ok = p.РЕДАКТИРОВАТЬ",
                                     "y = p.SUM", "p.SUM = 1", "p.РЕДАКТИРОВАТЬ", "z = p.SUM"});
    EXPECT_EQ(Value(module, "x"), "6");
    EXPECT_EQ(Value(module, "ok"), Text(17042));
    EXPECT_EQ(Value(module, "y"), "99");
    EXPECT_EQ(Value(module, "z"), "99");
    // Declaring it again resets it; as another type it is an error.
    module = RunText({"ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "p.SUM = 5", "ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "x = p.SUM"});
    EXPECT_EQ(Value(module, "x"), "0");
    // Here p is already a number, so it cannot be declared as an object.
    module = RunText({"p = 1", "ОБЪЕКТ(p, ТИП_ПРОВОДКА)"}, false);
    // A member word missing after the dot, and one the object has not.
    const struct {
        const char* line;
        std::string message;
    } members[] = {
        {"x = p.", Text(TextMemberExpected)},
        {"x = p.НЕТ", Text(TextNoSuchMember) + " \"" + Cp("НЕТ") + "\""},
    };
    for (const auto& m : members) {
        ClearScriptMessages();
        RunText({"ОБЪЕКТ(p, ТИП_ПРОВОДКА)", m.line}, false);
        const std::vector<std::string> texts = MessageTexts();
        ASSERT_FALSE(texts.empty()) << m.line;
        // The specific message must come first; the run's closing message may follow it.
        EXPECT_EQ(texts[0], m.message) << m.line;
    }
    // The global pointer is cleared before the list is disposed, so it does not point at freed
    // memory.
    BuiltinProcedures = nullptr;
    DisposeObject(procedures);
    ObjectTypeServices = TObjectTypeServices();
}

namespace {

// Keeps the address of the newest table, so the test can check that the variable is that very
// object and not a copy.
TObjectVariable* LastMade = nullptr;
int TablesAlive = 0;

// Counts construction and destruction in TablesAlive, which shows both leaks and early disposal.
class CountedTable : public TObjectVariable {
public:
    CountedTable() { ++TablesAlive; }
    ~CountedTable() noexcept(false) override { --TablesAlive; }
};

// Builds an unnamed table and hands it out as the function's value. Until the table is registered
// with the module nobody else knows of it, so the failure path disposes of it here.
bool NewTable(TScriptContext* module, void*, ValueBuffer& value, ValueType& type)
{
    auto* table = new CountedTable;
    if (!ConstructObjectVariable(table, "", TypeScriptTable)) {
        DisposeObject(table);
        return false;
    }
    LastMade = table;
    // The value carries just the pointer, so the module is told of the new object before the
    // script can use it.
    RegisterTemporaryObject(module, table);
    value.SetObject(table);
    type = TypeScriptTable;
    return true;
}

}  // namespace

TEST_F(DirectExecutionTest, AFreshTableBecomesTheVariable)
{
    TBuiltinList* functions = new TBuiltinList;
    functions->AddItem(TBuiltinDescriptor::Create("NEWTABLE", nullptr, NewTable, nullptr, TypeScriptTable, 77, 0));
    BuiltinFunctions = functions;
    TablesAlive = 0;
    {
        TScriptModule* module = RunText({"t = NEWTABLE"});
        TObjectVariable* first = LastMade;
        EXPECT_EQ(module->OwnVariables->Find("t"), first);
        EXPECT_EQ(TablesAlive, 1);
        // Two tables are made here and the second takes the place of the first under the same
        // name.
        module = RunText({"t = NEWTABLE", "t = NEWTABLE"});
        EXPECT_EQ(module->OwnVariables->Find("t"), LastMade);
        EXPECT_EQ(TablesAlive, 2);  // one per module: the replaced one is gone
    }
    // Disposing of the modules now lets the count be checked inside the test; the list is then
    // emptied so that they are not disposed of a second time.
    for (TScriptModule*& module : modules_)
        DisposeObject(module);
    modules_.clear();
    EXPECT_EQ(TablesAlive, 0);
    BuiltinFunctions = nullptr;
    DisposeObject(functions);
}

TEST_F(DirectExecutionTest, RoutineBodiesRunUpToTheirEnd)
{
    std::vector<std::string> lines;
    // Statements may follow the parameter list on the same line, so x = 1 already belongs to the
    // body.
    for (const char* line : {"ПАРАМЕТРЫ(a, b) x = 1", "y = 2", "КОНЕЦ_ПРОЦЕДУРЫ", "z = 3"})
        lines.push_back(Cp(line));
    TScriptModule* module = Module(lines);
    // The test makes this object for the routine's result and disposes of it itself after the run.
    TTypedValue* routine = TTypedValue::Create("R", TypeNoDeclaration);
    EXPECT_TRUE(RunRoutineDirect(module, 1, 1, routine));
    EXPECT_EQ(Value(module, "x"), "1");
    EXPECT_EQ(Value(module, "y"), "2");
    EXPECT_EQ(Value(module, "z"), "<none>");
    DisposeObject(routine);
}

// A field declared common lives among the run's global variables, which the
// libraries it calls share; a local one and an undeclared one are the
// module's own.
TEST_F(DirectExecutionTest, CommonFieldsAreSharedWithTheLibraries)
{
    // The vector is spelled out to ask for a module without lines; values are put in through the
    // entry alone.
    TScriptModule* module = Module(std::vector<std::string>{});
    ASSERT_NE(module, nullptr);
    const struct {
        const char* name;
        std::uint8_t scope;
        bool global;
    } cases[] = {{"COMMONF", ElementScopeGlobal, true}, {"LOCALF", ElementScopeLocal, false}, {"PLAINF", 0, false}};
    for (const auto& c : cases) {
        TElementEntry entry;
        entry.Kind = ElementField;
        entry.Type = TypeNumber;
        entry.Scope = c.scope;
        ValueBuffer value;
        value.SetNumber(7);
        ValueType type = TypeNumber;
        // The entry travels as raw bytes, and its Scope decides which variable list receives the
        // value.
        ASSERT_TRUE(module->PutElementValue(ShortStr(c.name), reinterpret_cast<const std::uint8_t*>(&entry), value, type))
            << c.name;
        TTypedValue* global = module->GlobalVariables->Find(c.name);
        TTypedValue* own = module->OwnVariables->Find(c.name);
        // The two checks together demand that the value lies in exactly one of the lists.
        EXPECT_EQ(global != nullptr, c.global) << c.name;
        EXPECT_EQ(own != nullptr, !c.global) << c.name;
        ValueBuffer read;
        ValueType readType = TypeNone;
        // Reading with the same entry must look in the list that writing chose.
        ASSERT_TRUE(module->GetElementValue(ShortStr(c.name), reinterpret_cast<const std::uint8_t*>(&entry), read, readType))
            << c.name;
        EXPECT_EQ(double(read.Number()), 7.0) << c.name;
    }
}
