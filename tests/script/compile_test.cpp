// The compiler: source texts to the exact bytes the interpreter runs,
// compile-then-run round trips, libraries with routines compiled only when
// called, and compile errors with their positions.
#include "builtins_support.h"

#include <cstdio>
#include <fstream>

#include "byte_code_assembler.h"
#include "core/code_page.h"
#include "core/message_box.h"
#include "script/compiler/compiler.h"
#include "script/compiler/library_import.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/statement_interpreter.h"

using namespace bc;

namespace {

int Questions = 0;
int WINAPI AnswerNo(HWND, LPCSTR, LPCSTR, UINT)
{
    ++Questions;
    return IDNO;
}
int WINAPI AnswerYes(HWND, LPCSTR, LPCSTR, UINT)
{
    ++Questions;
    return IDYES;
}

// Operand and expression pieces as the compiler writes them.
Bytes NumOperand(long double x)
{
    Bytes out{0, TypeNumber};
    std::uint8_t raw[10];
    std::memcpy(raw, &x, 10);
    out.insert(out.end(), raw, raw + 10);
    return out;
}
Bytes StrOperand(const std::string& s)
{
    Bytes out{0, TypeString, std::uint8_t(s.size())};
    out.insert(out.end(), s.begin(), s.end());
    return out;
}
// A two-operand expression over operands of the given kinds.
Bytes Bin(std::uint8_t op, ValueType head, std::uint8_t kindA, const Bytes& a, std::uint8_t kindB, const Bytes& b)
{
    return Cat({{FormBinary, head, kindA, op, kindB}, a, b});
}
Bytes VarExpr(std::uint32_t local, ValueType type) { return Var(Local(local), type); }
Bytes AssignForm(std::uint8_t form, ValueType type, const Bytes& value, const Bytes& target)
{
    return Cat({{OpAssign, form, type}, value, target});
}

}  // namespace

class CompileTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        savedFolder_ = CompiledFolderSetting;
        char folder[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, folder);
        CompiledFolderSetting.Folder = ShortStr(folder);
        CompiledFolderSetting.Flags = 0;
    }
    void TearDown() override
    {
        DisposeObject(compiler_);
        DeleteFileA(ProgramFile().c_str());
        CompiledFolderSetting = savedFolder_;
        for (const std::string& file : files_)
            std::remove(file.c_str());
        RegistryTest::TearDown();
    }
    // Compiles the lines (UTF-8) as a whole program text.
    bool Compile(const std::vector<std::string>& lines, std::uint16_t codeOptions = 0)
    {
        DisposeObject(compiler_);
        ClearScriptMessages();
        DeleteFileA(ProgramFile().c_str());
        compiler_ = CreateCompiler(nullptr);
        EXPECT_NE(compiler_, nullptr);
        if (compiler_ == nullptr)
            return false;
        SetCompilerSourceMode(compiler_, true);
        TCompilerSettings settings;
        settings.CodeOptions = codeOptions;
        SetCompilerCodeOptions(compiler_, settings);
        SetModuleSourceFile(compiler_, "PROG.SRC");
        for (const std::string& line : lines)
            compiler_->AddLine(Cp(line.c_str()));
        compiler_->AddLine(Text(17073));
        return compiler_->Run();
    }
    // The compiled program file of PROG.SRC.
    std::string ProgramFile()
    {
        ShortStr path;
        GetCompiledProgramPath(ShortStr("PROG.SRC"), path);
        return std::string(path.View());
    }
    bool Saved() { return GetFileAttributesA(ProgramFile().c_str()) != INVALID_FILE_ATTRIBUTES; }
    TProgramModule* Module() { return compiler_->Holder()->Module; }
    Bytes Code() { return Bytes(Module()->Code, Module()->Code + Module()->CodeLength); }
    std::uint8_t RunIt() { return RunStatements(Module()); }
    TTypedValue* LocalValue(const std::string& name)
    {
        for (TTypedValue* local : Module()->Locals->Items)
            if (local->NameView() == Cp(name.c_str()))
                return local;
        return nullptr;
    }
    long double Number(const std::string& name)
    {
        TTypedValue* local = LocalValue(name);
        EXPECT_NE(local, nullptr) << name;
        if (local == nullptr)
            return -1;
        ValueBuffer v;
        ValueType t = 0;
        local->GetValue(v, t);
        return v.Number();
    }
    std::string String(const std::string& name)
    {
        TTypedValue* local = LocalValue(name);
        EXPECT_NE(local, nullptr) << name;
        if (local == nullptr)
            return "";
        ValueBuffer v;
        ValueType t = 0;
        local->GetValue(v, t);
        return std::string(v.Text.View());
    }
    // A library file in code page 866 from UTF-8 lines.
    void Library(const std::string& name, const std::vector<std::string>& lines)
    {
        std::ofstream out(name, std::ios::binary);
        for (const std::string& line : lines) {
            std::string text = Cp(line.c_str());
            AnsiToOemBytes(text.data(), text.size());
            out << text << "\r\n";
        }
        files_.push_back(name);
    }
    // All messages in UTF-8, for failure output.
    std::string FirstMessage()
    {
        std::string out;
        for (const std::string& text : MessageTexts()) {
            for (unsigned char ch : text) {
                if (ch < 0xC0) {
                    out += char(ch);
                } else {
                    const unsigned code = 0x410 + (ch - 0xC0);
                    out += char(0xC0 | (code >> 6));
                    out += char(0x80 | (code & 0x3F));
                }
            }
            out += " | ";
        }
        return out;
    }

    TCompiler* compiler_ = nullptr;
    TCompiledFolderSetting savedFolder_;
    std::vector<std::string> files_;
};

TEST_F(CompileTest, SourceGivesTheExactBytes)
{
    const Bytes x0 = Local(0);
    const struct {
        std::vector<std::string> Source;
        Bytes Code;
    } cases[] = {
        // A lone constant: head {1, type, 1}, {0, type}, the value.
        {{"x = 5"}, Cat({AssignForm(0, 1, Num(5), x0), {OpEnd}})},
        {{"s = \"ab\""}, Cat({AssignForm(0, 2, Str("ab"), x0), {OpEnd}})},
        // Precedence: 1 + 2 * 3, operands kept with their own kinds.
        {{"x = 1 + 2 * 3"},
         Cat({AssignForm(0, 1,
                         Bin(OperatorAdd, 1, OperandConstant, NumOperand(1), OperandNested,
                             Bin(OperatorMultiply, 1, OperandConstant, NumOperand(2), OperandConstant, NumOperand(3))),
                         x0),
              {OpEnd}})},
        // Unary minus is a call of kind 0 over a whole expression; ^ groups
        // from the right and binds tighter than the sign.
        {{"x = -2 ^ 2"},
         Cat({AssignForm(0, 1,
                         Unary(UnaryNegate, 1,
                               Bin(OperatorPower, 1, OperandConstant, NumOperand(2), OperandConstant, NumOperand(2))),
                         x0),
              {OpEnd}})},
        // NOT binds looser than a comparison.
        {{"x = 1", "b = НЕ x = 1"},
         Cat({AssignForm(0, 1, Num(1), x0),
              AssignForm(0, 4,
                         Unary(UnaryNot, 4, Bin(OperatorEqual, 4, OperandVariable, x0, OperandConstant, NumOperand(1))),
                         Local(1)),
              {OpEnd}})},
        // Conditional with else.
        {{"x = 1", "ЕСЛИ x > 0 ТО x = 2 ИНАЧЕ x = 3 КОНЕЦ_ЕСЛИ"},
         Cat({AssignForm(0, 1, Num(1), x0),
              If(Bin(OperatorGreater, 4, OperandVariable, x0, OperandConstant, NumOperand(0)),
                 AssignForm(0, 1, Num(2), x0), AssignForm(0, 1, Num(3), x0)),
              {OpEnd}})},
        // An empty then-branch holds one opcode 0.
        {{"x = 1", "ЕСЛИ x > 0 ТО КОНЕЦ_ЕСЛИ"},
         Cat({AssignForm(0, 1, Num(1), x0),
              If(Bin(OperatorGreater, 4, OperandVariable, x0, OperandConstant, NumOperand(0)), {OpEmpty}), {OpEnd}})},
        // While loop with an increment; break, continue and stop.
        {{"x = 0", "ЦИКЛ ПОКА (x < 3) x++ ПРОДОЛЖИТЬ; ПРЕРВАТЬ КОНЕЦ_ЦИКЛА", "СТОП"},
         Cat({AssignForm(0, 1, Num(0), x0),
              While(Bin(OperatorLess, 4, OperandVariable, x0, OperandConstant, NumOperand(3)),
                    Cat({Inc(x0), {OpContinue}, {OpBreak}})),
              {OpStop}, {OpEnd}})},
        // Counted loop without a step: the step is the constant 1.
        {{"s = 0", "ЦИКЛ ДЛЯ (i = 1, 3) s = s + i КОНЕЦ_ЦИКЛА"},
         Cat({AssignForm(0, 1, Num(0), x0),
              For(Num(1), Local(1), Num(3), Num(1),
                  AssignForm(0, 1, Bin(OperatorAdd, 1, OperandVariable, x0, OperandVariable, Local(1)), x0)),
              {OpEnd}})},
        // Select with two cases and a default.
        {{"x = 2", "ВЫБОР (x) #1, 2: y = 1 #3: y = 2 ИНАЧЕ y = 3 КОНЕЦ_ВЫБОРА"},
         Cat({AssignForm(0, 1, Num(2), x0),
              Select(Var(x0, 1), {{{Num(1), Num(2)}, AssignForm(0, 1, Num(1), Local(1))}, {{Num(3)}, AssignForm(0, 1, Num(2), Local(1))}},
                     AssignForm(0, 1, Num(3), Local(1))),
              {OpEnd}})},
        // Array elements: a "!" key of literal parts, a "[" key expression.
        {{"a!1 = 5", "a[\"k\"] = 6"},
         Cat({AssignForm(2, 1, Num(5), Cat({{RefLocalArray}, U32(0), {0, 1, OperandConstant}, NumOperand(1)})),
              AssignForm(2, 1, Num(6), Cat({{RefLocalArray}, U32(0), {1}, Str("k")})), {OpEnd}})},
        // Two statements on one line and one statement over two lines compile alike.
        {{"x = 1; ; y = 2"}, Cat({AssignForm(0, 1, Num(1), x0), AssignForm(0, 1, Num(2), Local(1)), {OpEnd}})},
        {{"x = 1 +", "  2"},
         Cat({AssignForm(0, 1, Bin(OperatorAdd, 1, OperandConstant, NumOperand(1), OperandConstant, NumOperand(2)), x0),
              {OpEnd}})},
    };
    for (const auto& c : cases) {
        std::string source;
        for (const std::string& line : c.Source)
            source += line + " | ";
        ASSERT_TRUE(Compile(c.Source)) << source << FirstMessage();
        EXPECT_EQ(Code(), c.Code) << source;
        EXPECT_EQ(Module()->InitLength, 0u);
    }
}

TEST_F(CompileTest, PositionRecordsFollowEveryOpcode)
{
    ASSERT_TRUE(Compile({"x = 5", "СТОП"}, CodePositionRecords)) << FirstMessage();
    // Assignment: the position after the whole statement; stop: after its word.
    const Bytes expected = Cat({{OpAssign}, U16(0xFFFE), U16(1), {6}, {0, 1}, Num(5), Local(0), {OpStop}, U16(0xFFFE),
                                U16(2), {5}, {OpEnd}, U16(0xFFFE), U16(2), {1}});
    EXPECT_EQ(Code(), expected);
    EXPECT_TRUE(compiler_->Holder()->PositionRecords);
}

// Compiled programs run from their decoded form exactly as statement by
// statement through the byte code: the same result, values and run-time
// messages at the same positions, also in the second run from the cache.
TEST_F(CompileTest, DecodedRunsMatchTheByteCode)
{
    Library("CTLIB9.LVL", {
        "ПРОЦЕДУРА ЧИСЛО: Удвоить(ЧИСЛО: а)",
        "  Удвоить = а * 2",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА Добавить(ПЕРЕМЕННАЯ ЧИСЛО: куда; ЧИСЛО: сколько)",
        "  куда = куда + Удвоить(сколько)",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА ЧИСЛО: Обратное(ЧИСЛО: а)",
        "  Обратное = 1 / а",
        "КОНЕЦ_ПРОЦЕДУРЫ",
    });
    const std::vector<std::vector<std::string>> programs = {
        {"ИМПОРТ (\"CTLIB9\")", "y = 1", "ЦИКЛ ДЛЯ (i = 1, 5) Добавить(y, Удвоить(i)) КОНЕЦ_ЦИКЛА",
         "x = Обратное(y - 61)"},
        {"s = 0", "ЦИКЛ ДЛЯ (i = 1, 5) s = s + i * 2 - i / 4", "  ЕСЛИ i = 3 ТО s = s / (i - 3) КОНЕЦ_ЕСЛИ",
         "КОНЕЦ_ЦИКЛА"},
        {"t = \"\"", "ЦИКЛ ДЛЯ (j = 1, 200) t = t + \"ab\" КОНЕЦ_ЦИКЛА", "n = t + 1"},
        {"ЦИКЛ ДЛЯ (i = 1, 20) a[i] = i * 3 КОНЕЦ_ЦИКЛА", "s = 0",
         "ЦИКЛ ПО_МАССИВУ (v = a!k) s = s + v КОНЕЦ_ЦИКЛА", "x = a[99]"},
        {"x = 0", "ЦИКЛ ПОКА (x < 10) x++", "ЕСЛИ x > 6 ТО y = -x + 50% ИНАЧЕ y = x КОНЕЦ_ЕСЛИ", "КОНЕЦ_ЦИКЛА",
         "z = 1", "ЦИКЛ ДЛЯ (k = 1, 4000) z = z * 1000000000 КОНЕЦ_ЦИКЛА"},
    };
    for (const auto& source : programs) {
        std::string outcomes[2];
        for (int decoded = 0; decoded < 2; ++decoded) {
            ASSERT_TRUE(Compile(source, CodePositionRecords)) << source[1] << FirstMessage();
            for (int pass = 0; pass < 2; ++pass) {
                ClearScriptMessages();
                for (TTypedValue* local : Module()->Locals->Items)
                    TypedValueSetType(*local, TypeNone);
                std::uint8_t result = ResultFailed;
                if (decoded) {
                    result = RunIt();
                } else {
                    Module()->CodeOffset = 0;
                    do
                        result = RunStatement(Module());
                    while (result == ResultDone);
                    result = result == ResultFailed ? ResultFailed : ResultEnd;
                }
                std::string& text = outcomes[decoded];
                text += std::to_string(result) + "|";
                for (TScriptMessage* message : ScriptMessages().Messages)
                    text += std::string(message->TextView()) + "@" + std::to_string(message->Line) + ":" +
                            std::to_string(message->Column) + "|";
                for (TTypedValue* local : Module()->Locals->Items) {
                    ValueBuffer value;
                    ValueType type = TypeNone;
                    local->GetValue(value, type);
                    ShortStr shown;
                    ValueToText(value, type, shown);
                    text += std::to_string(type) + "=" + shown.Str() + "|";
                }
            }
        }
        EXPECT_EQ(outcomes[0], outcomes[1]) << source[1];
        EXPECT_NE(outcomes[1].find("@"), std::string::npos) << source[1];
    }
}

TEST_F(CompileTest, CompiledProgramsRunToTheExpectedValues)
{
    const struct {
        std::vector<std::string> Source;
        const char* Name;
        long double Value;
    } numbers[] = {
        {{"x = 2 ^ 3 ^ 2"}, "x", 512},
        {{"x = (-2) ^ 2"}, "x", 4},
        {{"x = 10 - 4 - 3"}, "x", 3},
        {{"x = 50%"}, "x", 0.5},
        {{"x = 0", "ЦИКЛ ПОКА (x < 10) x++ КОНЕЦ_ЦИКЛА"}, "x", 10},
        {{"s = 0", "ЦИКЛ ДЛЯ (i = 1, 10, 2) s = s + i КОНЕЦ_ЦИКЛА"}, "s", 25},
        {{"s = 0", "ЦИКЛ ДЛЯ (i = 1, 3, \"Ждите\") s = s + i КОНЕЦ_ЦИКЛА"}, "s", 6},
        {{"x = 3", "ЕСЛИ x > 2 И НЕ x = 5 ТО y = 1 ИНАЧЕ y = 2 КОНЕЦ_ЕСЛИ"}, "y", 1},
        {{"x = 3", "ВЫБОР (x) #1: y = 10 #2, 3: y = 20 ИНАЧЕ y = 30 КОНЕЦ_ВЫБОРА"}, "y", 20},
        {{"x = 7", "ВЫБОР (x) #1: y = 10 ИНАЧЕ y = 30 КОНЕЦ_ВЫБОРА"}, "y", 30},
        {{"x = 0", "ЦИКЛ ПОКА (ИСТИНА) x++", "ЕСЛИ x = 4 ТО ПРЕРВАТЬ КОНЕЦ_ЕСЛИ", "КОНЕЦ_ЦИКЛА"}, "x", 4},
        {{"a!1 = 5", "a!2 = 7", "s = 0", "ЦИКЛ ПО_МАССИВУ (v = a!k) s = s + v КОНЕЦ_ЦИКЛА"}, "s", 12},
        {{"x = 1", "x--", "x--"}, "x", -1},
        {{"d = 01.02.2003", "e = d + 10", "x = e - d"}, "x", 10},
    };
    for (const auto& c : numbers) {
        ASSERT_TRUE(Compile(c.Source)) << c.Source[0] << FirstMessage();
        ASSERT_EQ(RunIt(), ResultEnd) << c.Source[0] << FirstMessage();
        EXPECT_NEAR(double(Number(c.Name)), double(c.Value), 1e-9) << c.Source[0];
    }
    ASSERT_TRUE(Compile({"s = \"a\" + \"1\"", "t = s + \"b\""})) << FirstMessage();
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    EXPECT_EQ(String("t"), "a1b");
}

TEST_F(CompileTest, ErrorsCarryThePositionAndSaveNothing)
{
    const struct {
        std::vector<std::string> Source;
        std::uint16_t Text;
        int Line;
    } cases[] = {
        {{"x = 1", "y = z + 1"}, 22044, 2},
        {{"x++"}, 22069, 1},
        {{"x = 1", "x = \"a\""}, 22046, 2},
        {{"a!1 = 2", "a = 3"}, 22065, 2},
        {{"s = \"a\" - 1"}, 22049, 1},
        {{"d = 01.02.2003 + 01.02.2003"}, 22049, 1},
        {{"КОНЕЦ_ЦИКЛА"}, 22070, 1},
        {{"ВОЗВРАТ"}, 14739, 1},
        {{"ЦИКЛ ДЛЯ (i = \"a\", 3) КОНЕЦ_ЦИКЛА"}, 22035, 1},
        {{"ЕСЛИ 1 ТО КОНЕЦ_ЕСЛИ"}, 22046, 1},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Compile(c.Source)) << c.Source.back();
        EXPECT_FALSE(Saved()) << c.Source.back();
        EXPECT_TRUE(HasMessageStarting(c.Text)) << c.Source.back() << ": " << FirstMessage();
        ASSERT_FALSE(ScriptMessages().Messages.empty());
        const TScriptMessage* first = ScriptMessages().Messages.front();
        EXPECT_EQ(first->Line, c.Line) << c.Source.back();
        EXPECT_TRUE(HasMessageStarting(TextCompileFailed));
    }
    // The position text names the file, the line and the column.
    EXPECT_FALSE(Compile({"x = 1", "y = zz"}));
    ShortStr position;
    MessagePositionText(*ScriptMessages().Messages.front(), position);
    EXPECT_EQ(std::string(position.View()), "PROG.SRC :(7,2)");

    // Success saves; with the list option the compile list lies beside.
    ASSERT_TRUE(Compile({"x = 1"}));
    EXPECT_TRUE(Saved());
    std::string list = ProgramFile();
    list.replace(list.size() - 3, 3, "txt");
    DeleteFileA(list.c_str());
    DisposeObject(compiler_);
    compiler_ = CreateCompiler(nullptr);
    SetCompilerSourceMode(compiler_, true);
    SetCompilerOptions(compiler_, GetCompilerOptionFlags(compiler_) | CompilerListFile);
    SetModuleSourceFile(compiler_, "PROG.SRC");
    compiler_->AddLine("x = 1");
    compiler_->AddLine(Text(17073));
    ASSERT_TRUE(compiler_->Run()) << FirstMessage();
    EXPECT_NE(GetFileAttributesA(list.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(list.c_str());
}

TEST_F(CompileTest, NamesOfALibraryAndRoutinesCompiledOnlyWhenCalled)
{
    Library("CTLIB1.LVL", {
        "// a library",
        "ПЕРЕМЕННАЯ Счет = 100",
        "ПЕРЕМЕННАЯ Список!",
        "КОНСТАНТА Шаг = 5",
        "ПРОЦЕДУРА ЧИСЛО: Удвоить(ЧИСЛО: а)",
        "  Удвоить = а * 2",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА Добавить(ПЕРЕМЕННАЯ ЧИСЛО: куда; ЧИСЛО: сколько)",
        "  куда = куда + сколько + Шаг",
        "  Счет = Счет + 1",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА ЧИСЛО: Учетверить(ЧИСЛО: а) Учетверить = Удвоить(Удвоить(а))",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА Ненужная",
        "  x = нет_такого",
        "КОНЕЦ_ПРОЦЕДУРЫ",
    });
    ASSERT_TRUE(Compile({"ИМПОРТ (\"CTLIB1\", \"ctlib1\")", "x = Учетверить(3)", "y = 1", "Добавить(y, 10)",
                         "z = Счет"}))
        << FirstMessage();
    TCompiledProgram* holder = compiler_->Holder();
    // Учетверить (0), then Добавить (1); Удвоить only from a routine body (2).
    ASSERT_EQ(holder->Routines.size(), 3u);
    EXPECT_EQ(holder->Routines[0]->Name, Cp("Учетверить"));
    EXPECT_EQ(holder->Routines[1]->Name, Cp("Добавить"));
    EXPECT_EQ(holder->Routines[2]->Name, Cp("Удвоить"));
    ASSERT_EQ(holder->LibraryNames.size(), 1u);
    EXPECT_EQ(holder->LibraryNames[0], "CTLIB1.LVL");
    // The initial value of the library's variable runs before the main code.
    EXPECT_GT(Module()->InitLength, 0u);
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    EXPECT_EQ(Number("x"), 12);
    EXPECT_EQ(Number("y"), 16);
    EXPECT_EQ(Number("z"), 101);

    // The saved file loads into a new holder and runs alike.
    ASSERT_TRUE(Saved());
    TCompiledProgram* loaded = CreateProgramFileHolder();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(LoadCompiledProgram(loaded, ShortStr(ProgramFile()), 0), LoadOk) << FirstMessage();
    ASSERT_EQ(loaded->Routines.size(), 3u);
    EXPECT_EQ(loaded->LibraryNames, holder->LibraryNames);
    ASSERT_EQ(RunStatements(loaded->Module), ResultEnd) << FirstMessage();
    ValueBuffer value;
    ValueType type = 0;
    ASSERT_GE(loaded->Module->Locals->Count(), 3u);
    loaded->Module->Locals->At(1)->GetValue(value, type);
    EXPECT_EQ(value.Number(), 16);
    DisposeObject(loaded);

    // A name of the library used before its import is unknown.
    EXPECT_FALSE(Compile({"x = Шаг", "ИМПОРТ (\"CTLIB1\")"}));
    EXPECT_TRUE(HasMessageStarting(22044));
    // A missing library.
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTNONE\")"}));
    EXPECT_TRUE(HasMessageStarting(TextLibraryNotOpened)) << FirstMessage();
}

TEST_F(CompileTest, LibraryNumbersAndErrorsInsideRoutines)
{
    Library("CTLIB2.LVL", {"ПРОЦЕДУРА ЧИСЛО: Один Один = 1", "КОНЕЦ_ПРОЦЕДУРЫ"});
    Library("CTLIB3.LVL", {"ИСПОЛЬЗУЕТ (\"CTLIB2\")", "ПРОЦЕДУРА ЧИСЛО: Два", "  Два = Один + Один",
                           "КОНЕЦ_ПРОЦЕДУРЫ", "ПРОЦЕДУРА Плохая", "", "  x = y", "КОНЕЦ_ПРОЦЕДУРЫ"});
    ASSERT_TRUE(Compile({"ИМПОРТ (\"CTLIB3\")", "x = Два"}, CodePositionRecords)) << FirstMessage();
    TCompiledProgram* holder = compiler_->Holder();
    ASSERT_EQ(holder->LibraryNames.size(), 2u);
    EXPECT_EQ(holder->LibraryNames[0], "CTLIB3.LVL");
    EXPECT_EQ(holder->LibraryNames[1], "CTLIB2.LVL");
    ASSERT_EQ(holder->Routines.size(), 2u);
    EXPECT_EQ(holder->Routines[0]->SourceIndex, 0);
    EXPECT_EQ(holder->Routines[1]->SourceIndex, 1);
    // The first statement of Два is a result assignment on line 3 of its file.
    const std::vector<std::uint8_t>& code = holder->Routines[0]->Code;
    ASSERT_GE(code.size(), 6u);
    EXPECT_EQ(code[0], OpResult);
    EXPECT_EQ(ReadU16(&code[1]), 0);
    EXPECT_EQ(ReadU16(&code[3]), 3);
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    EXPECT_EQ(Number("x"), 2);

    // An error in a called routine names the library file and its line.
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLIB3\")", "Плохая"}));
    ASSERT_FALSE(ScriptMessages().Messages.empty());
    const TScriptMessage* first = ScriptMessages().Messages.front();
    EXPECT_TRUE(HasMessageStarting(22044)) << FirstMessage();
    EXPECT_EQ(first->Line, 7);
    EXPECT_EQ(std::string(first->FileView()), "CTLIB3.LVL");
    EXPECT_TRUE(HasMessageStarting(TextRoutineFailedSummary));
    EXPECT_FALSE(Saved());
}

TEST_F(CompileTest, SectionsWarningsAndObjects)
{
    // In section mode only the text between the keywords compiles; a line
    // not starting with the section keyword is skipped whole.
    ClearScriptMessages();
    DisposeObject(compiler_);
    compiler_ = CreateCompiler(nullptr);
    ASSERT_NE(compiler_, nullptr);
    TCompilerSettings settings;
    settings.CodeOptions = CodeWarnings;
    SetCompilerCodeOptions(compiler_, settings);
    for (const char* line : {"x = нет_такого", "НАЧАЛО x = 1", "  x++", "КОНЕЦ", "y = 2 НАЧАЛО", "НАЧАЛО",
                             "ЕСЛИ x = 2 ТО ИНАЧЕ x = 5 КОНЕЦ_ЕСЛИ", "ВЫБОР (x) КОНЕЦ_ВЫБОРА",
                             "ЦИКЛ ДЛЯ (i = 1, 2) i = 3 КОНЕЦ_ЦИКЛА", "КОНЕЦ"})
        compiler_->AddLine(Cp(line));
    ASSERT_TRUE(compiler_->Run()) << FirstMessage();
    EXPECT_EQ(LocalValue("y"), nullptr);
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    EXPECT_EQ(Number("x"), 2);
    // The empty then-branch and the assigned loop variable are warnings.
    EXPECT_TRUE(HasMessageStarting(22055));
    EXPECT_TRUE(HasMessageStarting(22059));
    EXPECT_EQ(ScriptMessages().Messages.size(), 2u) << FirstMessage();

    // A section without its end keyword ends at the end of the text.
    DisposeObject(compiler_);
    compiler_ = CreateCompiler(nullptr);
    compiler_->AddLine(Cp("НАЧАЛО x = 1"));
    EXPECT_FALSE(compiler_->Run());
    EXPECT_TRUE(HasMessageStarting(TextSourceEnded)) << FirstMessage();

    // The object statement declares a variable of the object type; a
    // second one of another type is refused.
    ASSERT_TRUE(Compile({"ОБЪЕКТ(f, ТИП_ФАЙЛ)", "ОБЪЕКТ(f, ТИП_ФАЙЛ)"})) << FirstMessage();
    EXPECT_EQ(Code(), Cat({{OpObjectReset}, Local(0), {OpObjectReset}, Local(0), {OpEnd}}));
    EXPECT_FALSE(Compile({"ОБЪЕКТ(f, ТИП_ФАЙЛ)", "ОБЪЕКТ(f, ТИП_СЧЕТ)"}));
    EXPECT_TRUE(HasMessageStarting(22046));
    // A built-in function's name starts a call statement, so "= 1" after
    // it is no statement.
    EXPECT_FALSE(Compile({"ИСТИНА = 1"}));
    EXPECT_TRUE(HasMessageStarting(22047)) << FirstMessage();
    // With the quiet option a failed compile adds no summary.
    ClearScriptMessages();
    DisposeObject(compiler_);
    compiler_ = CreateCompiler(nullptr);
    SetCompilerSourceMode(compiler_, true);
    SetCompilerOptions(compiler_, GetCompilerOptionFlags(compiler_) | CompilerQuiet);
    compiler_->AddLine("x = y");
    compiler_->AddLine(Text(17073));
    EXPECT_FALSE(compiler_->Run());
    EXPECT_FALSE(HasMessageStarting(TextCompileFailed));
    EXPECT_TRUE(HasMessageStarting(22044));
}

TEST_F(CompileTest, LibraryDeclarationRules)
{
    Library("CTLIB4.LVL", {"ПРОЦЕДУРА А", "  x = 1", "ПЕРЕМЕННАЯ ЧИСЛО: В", "КОНЕЦ_ПРОЦЕДУРЫ"});
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLIB4\")"}));
    EXPECT_TRUE(HasMessageStarting(22052)) << FirstMessage();
    ASSERT_FALSE(ScriptMessages().Messages.empty());
    EXPECT_EQ(ScriptMessages().Messages.front()->Line, 3);

    // A routine whose end keyword is missing at the end of the file; free
    // text between declarations is skipped; names may not repeat.
    Library("CTLIB5.LVL", {"какой-то текст", "ПРОЦЕДУРА ЧИСЛО: Пять", "  Пять = 5"});
    ASSERT_TRUE(Compile({"ИМПОРТ (\"CTLIB5\")", "x = Пять"})) << FirstMessage();
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    EXPECT_EQ(Number("x"), 5);
    Library("CTLIB6.LVL", {"ПЕРЕМЕННАЯ Пять = 1"});
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLIB5\", \"CTLIB6\")"}));
    EXPECT_TRUE(HasMessageStarting(TextNameTwice)) << FirstMessage();
    // An empty parameter list is refused.
    Library("CTLIB8.LVL", {"ПРОЦЕДУРА Пустая()", "КОНЕЦ_ПРОЦЕДУРЫ"});
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLIB8\")"}));
    EXPECT_TRUE(HasMessageStarting(TextParameterTypeExpected)) << FirstMessage();
    // A parameter named like a global clashes when the routine compiles.
    Library("CTLIB7.LVL", {"ПЕРЕМЕННАЯ Г = 1", "ПРОЦЕДУРА П(ЧИСЛО: Г)", "КОНЕЦ_ПРОЦЕДУРЫ"});
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLIB7\")", "П(1)"}));
    EXPECT_TRUE(HasMessageStarting(TextNameTwice)) << FirstMessage();
    // A declared routine that is never called gets no number.
    ASSERT_TRUE(Compile({"ИМПОРТ (\"CTLIB7\")", "y = Г"})) << FirstMessage();
    EXPECT_TRUE(compiler_->Holder()->Routines.empty());
    // A library routine called by its library-qualified name.
    ASSERT_TRUE(Compile({"x = [\"CTLIB5\"].Пять + 1"})) << FirstMessage();
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    EXPECT_EQ(Number("x"), 6);
}

TEST_F(CompileTest, DigitSuffixNamesReadAsArrayElements)
{
    // Without the option a12 is an undeclared name.
    EXPECT_FALSE(Compile({"a!1 = 5", "x = a12"}));
    EXPECT_TRUE(HasMessageStarting(22044));
    ASSERT_TRUE(Compile({"a!12 = 5", "x = a12"}, CodeDigitSuffixArrays)) << FirstMessage();
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    EXPECT_EQ(Number("x"), 5);
    // An unknown stem is a question; "No" is remembered for the compile.
    Questions = 0;
    const MessageBoxFunction saved = BoxFunction;
    BoxFunction = AnswerNo;
    EXPECT_FALSE(Compile({"b1 = 1", "b2 = 2", "x = b3"}, CodeDigitSuffixArrays));
    EXPECT_EQ(Questions, 1);
    BoxFunction = AnswerYes;
    ASSERT_TRUE(Compile({"b1 = 1", "x = b1 + 1"}, CodeDigitSuffixArrays)) << FirstMessage();
    BoxFunction = saved;
    EXPECT_EQ(Questions, 2);
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    EXPECT_EQ(Number("x"), 2);
    EXPECT_EQ(LocalValue("b1"), nullptr);
}

TEST_F(CompileTest, HostileSourcesFailWithoutCrashing)
{
    // Nesting deeper than the interpreter runs is refused.
    std::vector<std::string> deep(1, "x = ");
    for (int i = 0; i < 300; ++i)
        deep.push_back("(");
    deep.push_back("1");
    EXPECT_FALSE(Compile(deep));
    EXPECT_TRUE(HasMessageStarting(TextNestingTooDeep)) << FirstMessage();
    std::vector<std::string> nested;
    for (int i = 0; i < 300; ++i)
        nested.push_back("ЕСЛИ ИСТИНА ТО");
    EXPECT_FALSE(Compile(nested));
    EXPECT_TRUE(HasMessageStarting(TextNestingTooDeep)) << FirstMessage();

    // Mutations of valid programs: any outcome but a crash; a success
    // leaves code that ends with the end opcode.
    const std::vector<std::string> seeds[] = {
        {"x = 1 + 2 * 3", "ЕСЛИ x > 2 И НЕ x = 5 ТО y = \"a\" ИНАЧЕ y = \"b\" КОНЕЦ_ЕСЛИ"},
        {"s = 0", "ЦИКЛ ДЛЯ (i = 1, 10, 2) s = s + i КОНЕЦ_ЦИКЛА", "a!1 = s; a[\"k\"] = 2"},
        {"x = 3", "ВЫБОР (x) #1: y = 10 #2, 3: y = 20 ИНАЧЕ y = 30 КОНЕЦ_ВЫБОРА", "ЦИКЛ ПОКА (x < 9) x++ КОНЕЦ_ЦИКЛА"},
    };
    std::uint32_t state = 12345;
    auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7fff; };
    const char pieces[] = "()[]!\".,;:#+-*/^%=<>_ 0123456789aZ";
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> lines = seeds[round % 3];
        for (int edits = 1 + int(next() % 3); edits > 0; --edits) {
            std::string& line = lines[next() % lines.size()];
            const std::size_t at = line.empty() ? 0 : next() % line.size();
            switch (next() % 3) {
            case 0: line.insert(at, 1, pieces[next() % (sizeof pieces - 1)]); break;
            case 1: if (!line.empty()) line.erase(at, 1); break;
            default: if (!line.empty()) line[at] = pieces[next() % (sizeof pieces - 1)]; break;
            }
        }
        if (Compile(lines)) {
            ASSERT_GT(Module()->CodeLength, 0u);
            EXPECT_EQ(Module()->Code[Module()->CodeLength - 1], OpEnd);
        }
    }
}

// Built-ins with arguments compiled and run: each form's compile half must
// write exactly what its run half reads back.
class CompileFormsTest : public CompileTest {};

TEST_F(CompileFormsTest, CompiledCallsRunToTheExpectedValues)
{
    const struct {
        std::vector<std::string> Source;
        const char* Name;
        long double Value;
    } numbers[] = {
        {{"x = АБС(-2.5)"}, "x", 2.5},                            // one number
        {{"x = ДЕНЬ(15.03.2024)"}, "x", 15},                      // a date
        {{"x = МИН(3, 2) + МАКС(4, 1)"}, "x", 6},                 // result type from the arguments
        {{"x = ОКРУГЛИТЬ(2.346, 1)"}, "x", 2.3},                  // optional number given
        {{"x = ОКРУГЛИТЬ(2.346)"}, "x", 2.35},                    // left out: the module's decimals
        {{"x = ?(1 > 2, 5, 7) + 1"}, "x", 8},
        {{"s = ПЕРЕНОС_ТЕКСТА(\"aaa bbb ccc\", 4, n)"}, "n", 3},  // by-reference variable
        {{"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(\"a\")", "t.ДОБАВИТЬ(\"b\")", "x = t.ВСЕГО"}, "x", 2},
        // Answers fixed while compiling: a declared name, an undeclared one.
        {{"v = 1", "x = ?(ЕСТЬ_ПЕРЕМЕННАЯ(v), 10, 0) + ?(ЕСТЬ_ПЕРЕМЕННАЯ(w), 1, 0)"}, "x", 10},
        {{"x = ?(ЕСТЬ_ПРОЦЕДУРА(нет), 1, 2)"}, "x", 2},
    };
    for (const auto& c : numbers) {
        ASSERT_TRUE(Compile(c.Source)) << c.Source.back() << FirstMessage();
        ASSERT_EQ(RunIt(), ResultEnd) << c.Source.back() << FirstMessage();
        EXPECT_NEAR(double(Number(c.Name)), double(c.Value), 1e-9) << c.Source.back();
    }
    const struct {
        std::vector<std::string> Source;
        const char* Name;
        const char* Value;
    } strings[] = {
        {{"s = ПОДСТРОКА(\"abcdef\", 2, 3)"}, "s", "bcd"},
        {{"s = ПОДСТРОКА(\"abcdef\", 3)"}, "s", "cdef"},           // count left out
        {{"s = ?(1 < 2, \"да\", \"нет\")"}, "s", "да"},
        {{"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(\"a\")", "t.ДОБАВИТЬ(\"b\")", "s = t.ТЕКСТ_СТРОКИ(2)"}, "s", "b"},
        // A keyword argument, a text-lines argument and optional ones left out.
        {{"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(\"<a><b/><c/></a>\")", "k = XML_ОТКРЫТЬ_ТЕКСТ(t)",
          "ok = XML_ПЕРЕЙТИ(k, ПОСЛЕДНИЙ_ПОТОМОК)", "s = XML_ИМЯ_УЗЛА(k)"},
         "s", "c"},
    };
    for (const auto& c : strings) {
        ASSERT_TRUE(Compile(c.Source)) << c.Source.back() << FirstMessage();
        ASSERT_EQ(RunIt(), ResultEnd) << c.Source.back() << FirstMessage();
        EXPECT_EQ(String(c.Name), Cp(c.Value)) << c.Source.back();
    }
}

TEST_F(CompileFormsTest, AWrongArgumentTypeIsACompileErrorAtItsPlace)
{
    const struct {
        std::vector<std::string> Source;
        int Line;
    } cases[] = {
        {{"x = 1", "y = АБС(\"a\")"}, 2},
        {{"y = ДЕНЬ(5)"}, 1},
        {{"y = ПОДСТРОКА(\"a\", \"b\")"}, 1},
        {{"y = МИН(1, \"b\")"}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Compile(c.Source)) << c.Source.back();
        EXPECT_FALSE(Saved()) << c.Source.back();
        EXPECT_TRUE(HasMessageStarting(22046)) << c.Source.back() << ": " << FirstMessage();
        ASSERT_FALSE(ScriptMessages().Messages.empty());
        EXPECT_EQ(ScriptMessages().Messages.front()->Line, c.Line) << c.Source.back();
    }
}
