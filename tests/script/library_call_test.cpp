// Calls of library routines in direct execution: arguments by value and by
// reference, results of every simple type, the return statement, calls
// between libraries and across an import cycle, the kept body of a routine,
// the preset logical result, and the failures (a missing routine or
// library, a by-reference argument that is no name, a return outside a
// routine, a missing argument list).
#include <filesystem>
#include <fstream>

#include "core/message_box.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_call.h"
#include "script/compiler/script_library.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/object_variable.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script_test_support.h"

namespace {

// Runs small script programs against library files that the tests write to a temporary folder,
// then checks variables, messages and trace lines. The base fixture points the script host at that
// folder and writes the MATH library; a test may add or overwrite others before RunText converts,
// builds and runs a program. Some tests go past the program and call routine entries directly,
// with the argument list taken from the lexer's current text. A derived fixture adds an object
// type with one property and one method. The hooks and flags are global, so SetUp and TearDown
// must set and undo them in pairs.
std::string CallFolder;
// Handed to the host as the source of the library path. It takes no context, so the folder lies in
// a global that SetUp fills first.
void CallLibraryFolder(ShortStr& out) { out.Assign(CallFolder); }
// Answers OK at once, so that a message box cannot hold up a run.
int WINAPI AnswerBox(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

class LibraryCallTest : public ScriptTest {
protected:
    // The folder has to exist and be known before the MATH library is written at the end.
    void SetUp() override
    {
        ScriptTest::SetUp();
        InstallScriptRunServices();
        InstallLibraryServices();
        BoxFunction = AnswerBox;
        CallFolder = (std::filesystem::temp_directory_path() / "lv_library_call").string();
        // Files left by an earlier run that was broken off would otherwise still be found as
        // libraries.
        std::filesystem::remove_all(CallFolder);
        std::filesystem::create_directories(CallFolder);
        ScriptHost.LibraryPath = CallLibraryFolder;
        // Must agree with Library, which writes its lines in code page 1251; otherwise the
        // Cyrillic keywords would not be recognised.
        LibraryFileOptionsQuery = [](const ShortStr&) { return std::uint32_t(LibraryOptionCp1251); };
        // Both flags are global and can still be set by what ran before.
        ScriptAbortFlag = false;
        PresetLogicalResult = false;
        // A routine gives its result by assigning to its own name. One type can cover several
        // parameters, as in a, b, and a semicolon starts the next group. Знак shows the early
        // return: a negative argument leaves with -1, any other reaches the last assignment and
        // gives 10.
        Library("MATH", {"// арифметика",
                         "ПРОЦЕДУРА ЧИСЛО: Сумма(ЧИСЛО: a, b)",
                         "  Сумма = a + b",
                         "КОНЕЦ_ПРОЦЕДУРЫ",
                         "ПРОЦЕДУРА Удвоить(ПЕРЕМЕННАЯ ЧИСЛО: v; ЧИСЛО: k)",
                         "  v = v * 2 + k",
                         "КОНЕЦ_ПРОЦЕДУРЫ",
                         "ПРОЦЕДУРА СТРОКА: Привет(СТРОКА: имя)",
                         "  Привет = \"Привет, \" + имя",
                         "КОНЕЦ_ПРОЦЕДУРЫ",
                         "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Больше(ЧИСЛО: a; ЧИСЛО: b)",
                         "  Больше = a > b",
                         "КОНЕЦ_ПРОЦЕДУРЫ",
                         "ПРОЦЕДУРА ДАТА: Завтра(ДАТА: d)",
                         "  Завтра = d + 1",
                         "КОНЕЦ_ПРОЦЕДУРЫ",
                         "ПРОЦЕДУРА ЧИСЛО: Знак(ЧИСЛО: a)",
                         "  Знак = 1",
                         "  ЕСЛИ a < 0 ТО",
                         "    Знак = -1",
                         "    ВОЗВРАТ",
                         "  КОНЕЦ_ЕСЛИ",
                         "  Знак = 10",
                         "КОНЕЦ_ПРОЦЕДУРЫ",
                         // Its own name read in its body is a recursive call.
                         "ПРОЦЕДУРА ЧИСЛО: Факт(ЧИСЛО: n)",
                         "  Факт = 1",
                         "  ЕСЛИ n > 1 ТО Факт = n * Факт(n - 1) КОНЕЦ_ЕСЛИ",
                         "КОНЕЦ_ПРОЦЕДУРЫ",
                         "ПРОЦЕДУРА ЧИСЛО: Пять",
                         "  Пять = Сумма(2, 3)",
                         "КОНЕЦ_ПРОЦЕДУРЫ",
                         "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Проверка",
                         "КОНЕЦ_ПРОЦЕДУРЫ"});
    }
    // Takes back the hooks and flags of SetUp and restores the real message box. The base fixture
    // is closed last, as it was opened first.
    void TearDown() override
    {
        ScriptHost.LibraryPath = nullptr;
        LibraryFileOptionsQuery = nullptr;
        ScriptAbortFlag = false;
        PresetLogicalResult = false;
        BoxFunction = &MessageBoxA;
        std::filesystem::remove_all(CallFolder);
        ScriptTest::TearDown();
    }
    // Lines in UTF-8, written in code page 1251.
    static void Library(const std::string& name, std::initializer_list<const char*> lines)
    {
        // Opening replaces a file of the same name, which lets a test change a library between
        // calls. Binary mode keeps the written line ends as they are.
        std::ofstream out(CallFolder + "\\" + name + ".LVL", std::ios::binary);
        for (const char* line : lines)
            out << Cp(line) << "\r\n";
    }
    // Converts the lines to the script code page, builds a module and runs it directly. The
    // parameter expect is the outcome that the run must have; on a mismatch the first message is
    // printed. The module is returned so that its variables can be read afterwards.
    TScriptModule* RunText(const std::vector<const char*>& lines, bool expect = true)
    {
        std::vector<std::string> converted;
        for (const char* line : lines)
            converted.push_back(Cp(line));
        TScriptModule* module = Module(converted);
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

}  // namespace

// Mutated library texts: the declaration scan and the calls that read the
// bodies back from the file end in a result or a message, never a crash.
TEST_F(LibraryCallTest, MutatedLibrariesNeverCrash)
{
    // The seed mixes the forms that a library can hold: an import, typed, preset and array
    // variables, parameters by value and by reference, a kept body and an operation part.
    std::vector<std::string> seed;
    for (const char* line : {"ИСПОЛЬЗУЕТ(\"MATH\")", "ПЕРЕМЕННАЯ ЧИСЛО: Итого", "ПЕРЕМЕННАЯ Ставка = 5",
                             "ПЕРЕМЕННАЯ Строки[]", "ПРОЦЕДУРА ЧИСЛО: Сумма2(ЧИСЛО: a, b)", "  Сумма2 = a + b",
                             "КОНЕЦ_ПРОЦЕДУРЫ", "ПРОЦЕДУРА ТЕКСТОВАЯ Удвоить2(ПЕРЕМЕННАЯ ЧИСЛО: v; ЧИСЛО: k)",
                             "  v = v * 2 + k", "  ЕСЛИ v > 100 ТО ВОЗВРАТ КОНЕЦ_ЕСЛИ", "КОНЕЦ_ПРОЦЕДУРЫ",
                             "ОПЕРАЦИЯ", "  x = 1", "КОНЕЦ"})
        seed.push_back(Cp(line));
    // A fixed seed, so that a failing round can be repeated.
    std::mt19937 random(160);
    for (int round = 0; round < 150; ++round) {
        // Each round damages a fresh copy; otherwise the changes would add up until hardly any
        // library text was left.
        std::vector<std::string> lines = seed;
        MutateLines(lines, random);
        {
            // The inner scope closes the stream, so the whole text is in the file before the run
            // opens it.
            std::ofstream out(CallFolder + "\\FUZZ.LVL", std::ios::binary);
            for (const std::string& line : lines)
                out << line << "\r\n";
        }
        // A message or an abort flag from the round before would hide a run that failed without
        // saying why.
        ClearScriptMessages();
        ScriptAbortFlag = false;
        std::vector<std::string> program;
        for (const char* line : {"ИМПОРТ(\"FUZZ\")", "x = Сумма2(2, 3)", "n = 4", "Удвоить2(n, 1)", "y = Итого + Ставка"})
            program.push_back(Cp(line));
        const bool ran = RunModuleDirect(Module(program));
        // Either outcome will do, but a failed run must leave at least one message.
        EXPECT_TRUE(ran || !MessageTexts().empty()) << round;
    }
    ScriptAbortFlag = false;
}

TEST_F(LibraryCallTest, CallsGiveTheirResultsAndWriteReferencesBack)
{
    struct Case {
        std::vector<const char*> lines;
        const char* name;
        const char* value;
    };
    // Worked values: Удвоить with n = 4 and k = 1 gives 4 * 2 + 1 = 9, and with an empty m and k =
    // 3 gives 0 * 2 + 3 = 3. The loop adds 1, 2 and 3 to 0. The second case names the library in
    // lower case and must still find it.
    const Case cases[] = {
        {{"ИМПОРТ(\"MATH\")", "x = Сумма(2, 3) * 2"}, "x", "10"},
        {{"ИМПОРТ(\"math\")", "n = 4", "Удвоить(n, 1)"}, "n", "9"},
        // A by-reference variable not made yet starts empty.
        {{"ИМПОРТ(\"MATH\")", "Удвоить(m, 3)"}, "m", "3"},
        {{"ИМПОРТ(\"MATH\")", "s = Привет(\"мир\")"}, "s", "Привет, мир"},
        {{"ИМПОРТ(\"MATH\")", "b = Больше(3, 2)"}, "b", "ИСТИНА"},
        {{"ИМПОРТ(\"MATH\")", "b = Больше(2, 3)"}, "b", "ЛОЖЬ"},
        {{"ИМПОРТ(\"MATH\")", "d = Завтра(31.12.2020)"}, "d", "01.01.2021"},
        {{"ИМПОРТ(\"MATH\")", "z = Знак(5)"}, "z", "10"},
        {{"ИМПОРТ(\"MATH\")", "z = Знак(-5)"}, "z", "-1"},
        {{"ИМПОРТ(\"MATH\")", "f = Факт(5)"}, "f", "120"},
        {{"ИМПОРТ(\"MATH\")", "z = Пять + Пять"}, "z", "10"},
        // A result never assigned stays empty.
        {{"ИМПОРТ(\"MATH\")", "b = Проверка"}, "b", "ЛОЖЬ"},
        // A loop around the call keeps its own flags.
        {{"ИМПОРТ(\"MATH\")", "s = 0", "ЦИКЛ ДЛЯ (i = 1, 3) s = Сумма(s, i) КОНЕЦ_ЦИКЛА"}, "s", "6"},
    };
    for (const Case& c : cases) {
        TScriptModule* module = RunText(c.lines);
        EXPECT_EQ(Value(module, c.name), Cp(c.value)) << c.lines.back();
        // An expression on a program's last line draws the end-of-text note
        // of the lexer; any other message is a fault.
        for (TScriptMessage* m : ScriptMessages().Messages)
            if (m->TextView() != Text(TextSourceEnded))
                ADD_FAILURE() << c.lines.back() << ": " << m->TextView() << " at " << m->FileView() << " " << m->Line << ","
                          << m->Column;
        // The return inside Знак ends that routine only; it must not leave the whole run marked as
        // aborted.
        EXPECT_FALSE(ScriptAbortFlag);
    }
}

// A module run again imports its library again: the second run knows its
// routines as the first did.
TEST_F(LibraryCallTest, AModuleRunAgainFindsItsLibraryRoutines)
{
    TScriptModule* module = RunText({"ИМПОРТ(\"MATH\")", "x = Сумма(2, 3)"});
    EXPECT_EQ(Value(module, "x"), "5");
    // The same module object is used again, with whatever the earlier run left in it. Clearing the
    // messages first makes the printed text belong to this run.
    for (int run = 2; run <= 3; ++run) {
        ClearScriptMessages();
        EXPECT_TRUE(RunModuleDirect(module)) << run << ": " << (MessageTexts().empty() ? "" : MessageTexts()[0]);
        EXPECT_EQ(Value(module, "x"), "5");
    }
}

TEST_F(LibraryCallTest, RoutinesOfImportedLibrariesAndImportCycles)
{
    // The program below imports UTIL alone, so Сумма and Назад are found through UTIL's own
    // imports: 2 + 2 + 0 = 4.
    Library("UTIL", {"ИСПОЛЬЗУЕТ(\"MATH\", \"BACK\")", "ПРОЦЕДУРА ЧИСЛО: Четыре", "  Четыре = Сумма(2, 2) + Назад",
                     "КОНЕЦ_ПРОЦЕДУРЫ"});
    // BACK imports UTIL again: the cycle ends at the known library.
    Library("BACK", {"ИСПОЛЬЗУЕТ(\"UTIL\")", "ПРОЦЕДУРА ЧИСЛО: Назад", "  Назад = 0", "КОНЕЦ_ПРОЦЕДУРЫ"});
    TScriptModule* module = RunText({"ИМПОРТ(\"UTIL\")", "x = Четыре", "y = 1"});
    EXPECT_EQ(Value(module, "x"), "4");
    // The single message is the end-of-text note drawn by the last line; the cycle itself must add
    // none.
    EXPECT_EQ(MessageTexts().size(), 1u);
}

TEST_F(LibraryCallTest, FailedCallsAndLibraries)
{
    struct Case {
        std::vector<const char*> lines;
        std::uint16_t message;  // 0: only the run's own messages
    };
    // In the NOLIB case the line after the failed import must not run either. The assignment to
    // Сумма stands outside that routine's body, where its name is no result variable.
    const Case cases[] = {
        {{"ИМПОРТ(\"MATH\")", "x = Нет(1)"}, 0},
        {{"ИМПОРТ(\"NOLIB\")", "x = 1"}, TextLibraryNotOpened},
        {{"ИМПОРТ(\"MATH\")", "Удвоить(5, 1)"}, TextReferenceNotName},
        {{"ВОЗВРАТ"}, TextReturnOutsideRoutine},
        {{"ИМПОРТ(\"MATH\")", "x = Сумма"}, 0},
        {{"ИМПОРТ(\"MATH\")", "x = Сумма(1)"}, 0},
        {{"ИМПОРТ(\"MATH\")", "Сумма = 1"}, TextAssignToRoutine},
    };
    for (const Case& c : cases) {
        ClearScriptMessages();
        TScriptModule* module = RunText(c.lines, false);
        // A failed call must leave its target uncreated, not empty or zero.
        EXPECT_EQ(Value(module, "x"), "<none>") << c.lines.back();
        if (c.message != 0)
            EXPECT_TRUE(HasMessageStarting(c.message)) << c.lines.back();
    }
}

TEST_F(LibraryCallTest, MessagesOfABodyShowTheLibraryLine)
{
    // The unknown name stands on the fourth line of the library, counting the comment and the
    // header, while the call stands on the second line of the program. The first message must
    // carry the library's number.
    Library("BAD", {"// строка 1", "ПРОЦЕДУРА ЧИСЛО: Плохо", "  x = 1", "  Плохо = Нет + 1", "КОНЕЦ_ПРОЦЕДУРЫ"});
    RunText({"ИМПОРТ(\"BAD\")", "y = Плохо"}, false);
    ASSERT_FALSE(ScriptMessages().Messages.empty());
    EXPECT_EQ(ScriptMessages().Messages.front()->Line, 4);
    // A parameter group without a type stops the call at its header.
    Library("NOTYPE", {"ПРОЦЕДУРА ЧИСЛО: Ф(a)", "КОНЕЦ_ПРОЦЕДУРЫ"});
    // The messages of the BAD run are dropped, so that the check below can be met by this run
    // alone.
    ClearScriptMessages();
    RunText({"ИМПОРТ(\"NOTYPE\")", "y = Ф(1)"}, false);
    EXPECT_TRUE(HasMessageStarting(TextParameterWithoutType));
}

TEST_F(LibraryCallTest, KeptBodiesAndThePresetLogicalResult)
{
    // Both routines do the same, but ТЕКСТОВАЯ in the first header makes the library keep the text
    // of the body. The second body is read from the file when it is called.
    Library("KEEP", {"ПРОЦЕДУРА ТЕКСТОВАЯ ЧИСЛО: Кэш", "  Кэш = 1", "КОНЕЦ_ПРОЦЕДУРЫ", "ПРОЦЕДУРА ЧИСЛО: Файл",
                     "  Файл = 1", "КОНЕЦ_ПРОЦЕДУРЫ"});
    TScriptModule* module = RunText({"ИМПОРТ(\"KEEP\")", "x = Кэш + Файл"});
    EXPECT_EQ(Value(module, "x"), "2");
    // The file changes: the kept body does not, the other one does.
    Library("KEEP", {"ПРОЦЕДУРА ТЕКСТОВАЯ ЧИСЛО: Кэш", "  Кэш = 5", "КОНЕЦ_ПРОЦЕДУРЫ", "ПРОЦЕДУРА ЧИСЛО: Файл",
                     "  Файл = 5", "КОНЕЦ_ПРОЦЕДУРЫ"});
    // The entries are looked up in the module that ran before the file changed, and nothing is
    // imported again. The rewrite alters one digit in each body, so all lines stay at their old
    // places in the file.
    TRoutineEntry* entries[2] = {};
    std::int32_t at = 0;
    ASSERT_TRUE(FindRoutine(module, Cp("Кэш"), entries[0], at));
    ASSERT_TRUE(FindRoutine(module, Cp("Файл"), entries[1], at));
    const char* expected[2] = {"1", "5"};
    for (int i = 0; i < 2; ++i) {
        // A direct call reads its arguments from the lexer's current text. Neither routine has
        // parameters, so the text is empty.
        SetLexerText(ShortStr());
        ASSERT_TRUE(entries[i]->Call(module));
        ValueBuffer value;
        ValueType type = 0;
        // The result stays in the entry after the call and is fetched from there.
        entries[i]->GetValue(value, type);
        ShortStr text;
        ValueToText(value, type, text);
        EXPECT_EQ(text.Str(), expected[i]);
    }

    // A logical function that never assigns its result: true once preset.
    TRoutineEntry* check = nullptr;
    module = RunText({"ИМПОРТ(\"MATH\")", "b = Проверка"});
    ASSERT_TRUE(FindRoutine(module, Cp("Проверка"), check, at));
    // True comes first, so the second pass also shows that neither the preset nor the earlier
    // result carries over into the next call.
    for (bool preset : {true, false}) {
        PresetLogicalResult = preset;
        SetLexerText(ShortStr());
        ASSERT_TRUE(check->Call(module));
        ValueBuffer value;
        ValueType type = 0;
        check->GetValue(value, type);
        EXPECT_EQ(value.Logical(), preset);
        // The call uses the preset up: it holds for one call and is then false again.
        EXPECT_FALSE(PresetLogicalResult);
    }
}

TEST_F(LibraryCallTest, EndlessRecursionEndsTheRun)
{
    // The two routines call each other with no end condition, so only the depth limit can stop
    // them.
    Library("LOOP", {"ПРОЦЕДУРА ЧИСЛО: Пинг(ЧИСЛО: n)", "  Пинг = Понг(n + 1)", "КОНЕЦ_ПРОЦЕДУРЫ",
                     "ПРОЦЕДУРА ЧИСЛО: Понг(ЧИСЛО: n)", "  Понг = Пинг(n + 1)", "КОНЕЦ_ПРОЦЕДУРЫ"});
    TScriptModule* module = RunText({"ИМПОРТ(\"LOOP\")", "x = Пинг(0)", "y = 1"}, false);
    // The whole run ends at the limit, not just the call, so the line after it is never reached.
    EXPECT_EQ(Value(module, "y"), "<none>");
    EXPECT_TRUE(HasMessageStarting(TextCallsTooDeep));
    // The next run calls again.
    module = RunText({"ИМПОРТ(\"MATH\")", "x = Сумма(1, 2)", "y = 1"});
    // The test resets nothing between the runs. A depth count left high by the broken recursion
    // would make this simple call fail.
    EXPECT_EQ(Value(module, "x"), "3");
}

TEST_F(LibraryCallTest, TraceLinesOfCallAndReturn)
{
    // The log lies beside the library folder, not in it, so TearDown does not remove it and the
    // test has to.
    const std::string log = (std::filesystem::temp_directory_path() / "lv_library_trace.log").string();
    std::error_code ignored;
    // An old log could already hold the expected lines. The error code keeps a failed removal from
    // throwing.
    std::filesystem::remove(log, ignored);
    StartDebugLog(ShortStr(log));
    RunText({"ИМПОРТ(\"MATH\")", "x = Сумма(2, 3)", "s = Привет(\"мир\")", "y = 1"});
    // The log must be stopped before it is read, so that all its lines are in the file.
    StopDebugLog();
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A call line shows the values passed, with texts written without quotes, and ends after the
    // bracket.
    EXPECT_NE(text.find(Cp("[\"MATH.LVL\"].Сумма(2, 3)\r\n")), std::string::npos) << text;
    // The search stops at the comma after the result; what follows it on the line is not compared.
    EXPECT_NE(text.find(Cp("[\"MATH.LVL\"].Сумма -> 5, ")), std::string::npos) << text;
    EXPECT_NE(text.find(Cp("[\"MATH.LVL\"].Привет(мир)\r\n")), std::string::npos) << text;
    std::filesystem::remove(log, ignored);
}

TEST_F(LibraryCallTest, ALibraryChangedUnderItsEntriesNeverCrashesACall)
{
    // This run imports MATH from the intact file. The entries fetched below keep what was learned
    // then, while the file changes under them.
    TScriptModule* module = RunText({"ИМПОРТ(\"MATH\")", "y = 1", "z = 2"});
    TRoutineEntry* entries[2] = {};
    std::int32_t at = 0;
    ASSERT_TRUE(FindRoutine(module, Cp("Сумма"), entries[0], at));
    ASSERT_TRUE(FindRoutine(module, Cp("Знак"), entries[1], at));
    const std::string path = CallFolder + "\\MATH.LVL";
    std::ifstream in(path, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::uint32_t seed = 12345;
    // A small generator with a fixed start, so that its numbers repeat from run to run. The
    // unsigned product wraps by definition, and the lowest eight bits are dropped because they
    // repeat after short periods.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 150; ++round) {
        std::string mutated = original;
        const int edits = 1 + int(next() % 8);
        for (int e = 0; e < edits; ++e) {
            // The remainder needs a text that is not empty, which is why an emptied one is
            // refilled with one character below.
            const std::size_t pos = next() % mutated.size();
            // One byte is replaced, up to 40 are removed, or up to five equal ones are inserted. A
            // removal that reaches past the end is cut there.
            switch (next() % 3) {
            case 0: mutated[pos] = char(next()); break;
            case 1: mutated.erase(pos, 1 + next() % 40); break;
            default: mutated.insert(pos, std::string(1 + next() % 5, char(next()))); break;
            }
            if (mutated.empty())
                mutated = "x";
        }
        // Each tenth round also cuts the file short, possibly to nothing, so that a body can lie
        // beyond its end.
        if (round % 10 == 0)
            mutated.resize(next() % mutated.size());
        {
            // Closed by the inner scope before the call reads the file.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << mutated;
        }
        ScriptAbortFlag = false;
        // Set anew in each round, because a call reads its arguments from here and moves the scan
        // on. Two arguments fit Сумма and are one too many for Знак.
        SetLexerText(ShortStr("(1, 2)"));
        // The result is left unchecked: with a damaged file both success and failure are allowed,
        // as long as the call comes back.
        entries[round % 2]->Call(module);
    }
    ScriptAbortFlag = false;
}

namespace {

// A posting object with one property and the common edit method.
bool EditPosting(TObjectVariable* object, TScriptContext*, void*, TTypedValue* result)
{
    // Writes a value that no other case produces, so that 99 in SUM proves the method reached the
    // right object.
    ValueBuffer sum;
    sum.SetNumber(99);
    SetPropertyByName(object, "SUM", sum);
    // The method's own result is separate from the property it changed: a logical true, which the
    // routine Правка hands on.
    ValueBuffer value;
    value.SetLogical(true);
    return result->SetValue(value, TypeLogical);
}
const TObjectMethod PostingMethods[] = {{8, nullptr, EditPosting}};
// The 1 is the number of entries in PostingMethods and has to grow with that table.
const TObjectMethodTable PostingMethodTable{PostingMethods, 1};

// Extends the library fixture with what object routines need: a posting type with a number
// property SUM and an edit method, the statement ОБЪЕКТ that declares objects, and the library
// OBJ.
class ObjectRoutineTest : public LibraryCallTest {
protected:
    void SetUp() override
    {
        LibraryCallTest::SetUp();
        ObjectTypeServices.RegisterProperties[TypePosting] = [](TObjectVariable* object) {
            return AddNamedProperty(object, "SUM", TypeNumber);
        };
        ObjectTypeServices.Methods[TypePosting] = &PostingMethodTable;
        // Owned by this fixture; the global BuiltinProcedures only points to it.
        procedures_ = new TBuiltinList;
        procedures_->AddItem(
            TBuiltinDescriptor::Create(Cp("ОБЪЕКТ"), nullptr, nullptr, nullptr, TypeNone, StatementObject, 0));
        BuiltinProcedures = procedures_;
        // A type such as ТИП_ПРОВОДКА in a header binds the routine to objects of that type, and
        // SUM in its body then means the property of the object it was called on. Положить has no
        // such type and works on plain arguments.
        Library("OBJ", {"ПРОЦЕДУРА ТИП_ПРОВОДКА ЧИСЛО: Удвоенная(ЧИСЛО: k)",
                        "  Удвоенная = SUM * 2 + k",
                        "КОНЕЦ_ПРОЦЕДУРЫ",
                        "ПРОЦЕДУРА ТИП_ПРОВОДКА Прибавить(ЧИСЛО: k)",
                        "  SUM = SUM + k",
                        "КОНЕЦ_ПРОЦЕДУРЫ",
                        // Routines and methods of the type apply to the same object.
                        "ПРОЦЕДУРА ТИП_ПРОВОДКА ЧИСЛО: Четыре",
                        "  Прибавить(1)",
                        "  Четыре = Удвоенная(0)",
                        "КОНЕЦ_ПРОЦЕДУРЫ",
                        "ПРОЦЕДУРА ТЕКСТОВАЯ ТИП_ПРОВОДКА ЛОГИЧЕСКОЕ: Правка",
                        "  Правка = РЕДАКТИРОВАТЬ",
                        "КОНЕЦ_ПРОЦЕДУРЫ",
                        "ПРОЦЕДУРА Положить(ПЕРЕМЕННАЯ ЧИСЛО: v; ЧИСЛО: k)",
                        "  v = v + k",
                        "КОНЕЦ_ПРОЦЕДУРЫ"});
    }
    // The global pointer is cleared before the list is disposed of, so it never points to freed
    // memory. The fresh ObjectTypeServices drops the property callback and the method table.
    void TearDown() override
    {
        BuiltinProcedures = nullptr;
        DisposeObject(procedures_);
        ObjectTypeServices = TObjectTypeServices();
        LibraryCallTest::TearDown();
    }
    TBuiltinList* procedures_ = nullptr;
};

}  // namespace

TEST_F(ObjectRoutineTest, RoutinesOfAnObjectTypeAndReferencesToMembers)
{
    struct Case {
        std::vector<const char*> lines;
        const char* value;
    };
    // All cases start with p.SUM = 5. Четыре first raises SUM to 6 and returns 6 * 2 + 0 = 12; the
    // sum then reads SUM after that call, so 12 + 6 = 18 and not 17. In the last case the second
    // argument is itself an object call: 1 + 10 = 11.
    const Case cases[] = {
        {{"x = p.Удвоенная(1)"}, "11"},
        {{"p.Прибавить(3)", "x = p.SUM"}, "8"},
        {{"x = p.Четыре + p.SUM"}, "18"},
        {{"ok = p.Правка", "x = p.SUM"}, "99"},
        // A member passed by reference is written back to the object.
        {{"Положить(p.SUM, 2)", "x = p.SUM"}, "7"},
        {{"y = 1", "Положить(y, p.Удвоенная(0))", "x = y"}, "11"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> lines = {"ИМПОРТ(\"OBJ\")", "ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "p.SUM = 5"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        // Keeps the case's own last line from standing at the end of the program, where an
        // expression draws the end-of-text note.
        lines.push_back("z = 0");
        TScriptModule* module = RunText(lines);
        EXPECT_EQ(Value(module, "x"), c.value) << c.lines.front();
        EXPECT_FALSE(ScriptAbortFlag);
    }
}

TEST_F(ObjectRoutineTest, CallsOnTheWrongObjectOrMember)
{
    const std::vector<const char*> failing[] = {
        // Declared for postings, not for files; a plain routine has no object.
        {"ОБЪЕКТ(f, ТИП_ФАЙЛ)", "x = f.Удвоенная(1)"},
        {"x = p.Положить(y, 1)"},
        // A routine of the type called without its object.
        {"x = Удвоенная(1)"},
        // A member that the object lacks.
        {"Положить(p.НЕТ, 1)"},
    };
    for (const auto& body : failing) {
        std::vector<const char*> lines = {"ИМПОРТ(\"OBJ\")", "ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "p.SUM = 5"};
        lines.insert(lines.end(), body.begin(), body.end());
        lines.push_back("z = 0");
        TScriptModule* module = RunText(lines, false);
        EXPECT_EQ(Value(module, "z"), "<none>") << body.back();
        // The next case must not start with the messages or the abort flag of this one.
        ClearScriptMessages();
        ScriptAbortFlag = false;
    }
}

TEST_F(ObjectRoutineTest, TraceLinesNameTheObject)
{
    const std::string log = (std::filesystem::temp_directory_path() / "lv_object_trace.log").string();
    std::error_code ignored;
    std::filesystem::remove(log, ignored);
    StartDebugLog(ShortStr(log));
    // SUM is never set here, so the routine computes 0 * 2 + 1, and the return line must show 1.
    RunText({"ИМПОРТ(\"OBJ\")", "ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "x = p.Удвоенная(1)", "y = 1"});
    StopDebugLog();
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The object's name stands between the library and the routine, in the call line as well as in
    // the return line.
    EXPECT_NE(text.find(Cp("[\"OBJ.LVL\"].p.Удвоенная(1)\r\n")), std::string::npos) << text;
    EXPECT_NE(text.find(Cp("[\"OBJ.LVL\"].p.Удвоенная -> 1, ")), std::string::npos) << text;
    std::filesystem::remove(log, ignored);
}
