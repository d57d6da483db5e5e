// The compiler: source texts to the exact bytes the interpreter runs,
// compile-then-run round trips, libraries with routines compiled only when
// called, and compile errors with their positions.
#include "builtins_support.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fstream>

#include "byte_code_assembler.h"
#include "core/code_page.h"
#include "core/message_box.h"
#include "accounting/chart_of_accounts.h"
#include "script/builtins/accounting_forms.h"
#include "script/builtins/argument_forms.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/ask_value_forms.h"
#include "script/builtins/database_forms.h"
#include "script/runtime/name_items.h"
#include "script/builtins/builtin_host.h"
#include "script/compiler/compiler.h"
#include "script/compiler/lexer.h"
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
    // Russian letters of code page 1251 in UTF-8.
    static std::string Utf8(const std::string& text)
    {
        std::string out;
        for (unsigned char ch : text) {
            if (ch < 0xC0) {
                out += char(ch);
            } else {
                const unsigned code = 0x410 + (ch - 0xC0);
                out += char(0xC0 | (code >> 6));
                out += char(0x80 | (code & 0x3F));
            }
        }
        return out;
    }
    // All messages in UTF-8, for failure output.
    std::string FirstMessage()
    {
        std::string out;
        for (const std::string& text : MessageTexts())
            out += Utf8(text) + " | ";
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
        {"s = 0", "ЦИКЛ ДЛЯ (i = 9, 1, -2) s = s * 3 - i КОНЕЦ_ЦИКЛА", "ЦИКЛ ДЛЯ (j = 1, 3, 0) s = s + j КОНЕЦ_ЦИКЛА",
         "ЦИКЛ ДЛЯ (k = 1, 3, -1) s = 0 КОНЕЦ_ЦИКЛА", "x = s / (j - j)"},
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

// Decoded arithmetic does whole numbers and numbers with few fraction bits
// with integer operations: every stored bit of every result is the FPU's,
// at the edges of that form too (2^53 + 1, 2^62, 2^63 - 1, -0 results,
// products and sums too wide, inexact quotients), and also when the FPU
// rounds to 53 bits, where the integer form must step aside.
TEST_F(CompileTest, DecodedArithmeticKeepsEveryBitOfTheFpu)
{
    const std::pair<const char*, const char*> operands[] = {
        {"9007199254740993", "1"},
        {"9007199254740993", "9007199254740992"},
        {"9007199254740991", "2"},
        {"4611686018427387904", "1"},
        {"4611686018427387904", "4611686018427387904"},
        {"4611686018427387903", "-4611686018427387903"},
        {"9223372036854775807", "1"},
        {"3037000499", "3037000499"},
        {"4294967295", "4294967297"},
        {"0", "-1"},
        {"-5", "0"},
        {"0", "5"},
        {"-0", "3"},
        {"-3", "3"},
        {"1.5", "0.25"},
        {"0.1", "3"},
        {"7", "3"},
        {"12", "-4"},
        {"-1", "0.0078125"},
        {"2 ^ 7000", "2 ^ 7000"},
        {"2 ^ -7000", "3"},
        {"2 ^ 9000", "1"},
        {"1", "0"},
    };
    const unsigned precisions[] = {_PC_64, _PC_53};
    for (unsigned precision : precisions) {
        struct Precision {
            unsigned Saved = _controlfp(0, 0);
            explicit Precision(unsigned p) { _controlfp(p, _MCW_PC); }
            ~Precision() { _controlfp(Saved, _MCW_PC); }
        } set(precision);
        for (const auto& [a, b] : operands) {
            const std::vector<std::string> source = {
                std::string("a = ") + a, std::string("b = ") + b, "i = a", "i++", "j = b", "j--", "s = a + b", "d = a - b", "p = a * b", "n = -a",
                "m = -b + a * 2 - b / 4", "e = 0; ЕСЛИ a = b ТО e = 1 КОНЕЦ_ЕСЛИ",
                "l = 0; ЕСЛИ a < b ТО l = 1 КОНЕЦ_ЕСЛИ", "g = 0; ЕСЛИ a * 1 >= b - 0 ТО g = 1 КОНЕЦ_ЕСЛИ",
                "q = a / b",
                // Intermediate sums with trailing zero bits, fed to products
                // and divisions; a negated difference.
                "t = (a + a) * (b + b) + (a + b) + (a + b)", "v = a / (b + b) - a / (b * 4)",
                "w = (a * b) * (a * b) - a * b * a", "u = -(a - b) * 2 + b * -3",
                // Deeper than the steps keep: node by node.
                "z = a + (b - (a + (b * (a + (b - (a + (b + (a - (b + 1)))))))))"};
            const std::string label = std::string(a) + " " + b + (precision == _PC_53 ? " (53 bits)" : "");
            std::string outcomes[2];
            for (int decoded = 0; decoded < 2; ++decoded) {
                ASSERT_TRUE(Compile(source)) << label << FirstMessage();
                ClearScriptMessages();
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
                text += std::to_string(result) + "|" + FirstMessage();
                for (TTypedValue* local : Module()->Locals->Items) {
                    text += std::string(local->NameView()) + ":" + std::to_string(local->Type) + "=";
                    if (local->Type == TypeNumber) {
                        char hex[4];
                        for (int i = NumberStorageSize - 1; i >= 0; --i) {
                            std::snprintf(hex, sizeof hex, "%02x", local->Value[i]);
                            text += hex;
                        }
                    }
                    text += " ";
                }
            }
            EXPECT_EQ(outcomes[0], outcomes[1]) << label;
            // Both ways step a variable alike; the FPU's sums tell.
            const long double stepped[] = {Number("a") + 1, Number("b") - 1};
            for (int k = 0; k < 2; ++k) {
                const long double got = Number(k == 0 ? "i" : "j");
                EXPECT_EQ(std::memcmp(&got, &stepped[k], NumberStorageSize), 0) << label << " " << k;
            }
        }
    }
    // -0 results keep their sign.
    ASSERT_TRUE(Compile({"a = 0", "b = -5", "p = a * b", "q = b * a + 0", "r = -a"})) << FirstMessage();
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    for (const char* name : {"p", "r"}) {
        EXPECT_EQ(Number(name), 0.0L) << name;
        EXPECT_TRUE(std::signbit(Number(name))) << name;
    }
    EXPECT_FALSE(std::signbit(Number("q")));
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

TEST_F(CompileTest, RoutinesOfAnObjectTypeAndMembersByReference)
{
    Library("CTLIB9.LVL", {
        // A bare method and a bare property apply to the routine's object.
        "ПРОЦЕДУРА ТИП_СТРОКИ ЧИСЛО: Строк2",
        "  Строк2 = ВСЕГО * 2",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА ТИП_ШРИФТ Увеличить(ЧИСЛО: на)",
        "  РАЗМЕР = РАЗМЕР + на",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА Прибавить(ПЕРЕМЕННАЯ ЧИСЛО: v; ЧИСЛО: k)",
        "  v = v + k",
        "КОНЕЦ_ПРОЦЕДУРЫ",
    });
    ASSERT_TRUE(Compile({"ИМПОРТ(\"CTLIB9\")", "ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(\"a\")", "x = t.Строк2",
                         "ОБЪЕКТ(f, ТИП_ШРИФТ)", "f.РАЗМЕР = 10", "f.Увеличить(2)", "Прибавить(f.РАЗМЕР, 3)",
                         "y = f.РАЗМЕР"}))
        << FirstMessage();
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    EXPECT_EQ(Number("x"), 2);
    EXPECT_EQ(Number("y"), 15);
    // A routine of one object type called on another is refused.
    EXPECT_FALSE(Compile({"ИМПОРТ(\"CTLIB9\")", "ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.Увеличить(1)"}));
    EXPECT_TRUE(HasMessageStarting(22038)) << FirstMessage();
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

namespace {

// A stand-in body: what the form's run half put into the block, as text.
int SeenForm = 0;
std::string Seen;

std::string AccountCode(void* record)
{
    auto* account = static_cast<TAccountRecord*>(record);
    const std::string code = account != nullptr ? account->Code.Str() : "-";
    DisposeObject(account);
    return code;
}

std::string ShownNumber(long double x) { return std::to_string(std::int64_t(x)); }
// Whether an object reference of a block is there.
std::string Shown(const void* object) { return object != nullptr ? "L" : "-"; }

void SeeBlock(void* block)
{
    const TArgumentForm* form = FormById(SeenForm);
    const TBlock b(block, form != nullptr ? form->BlockSize : 0);
    switch (SeenForm) {
    case 7: Seen = AccountCode(b.Pointer(0)); break;
    case 11: Seen = AccountCode(b.Pointer(0)) + "|" + std::to_string(b.Date(4)); break;
    case 12:
    case 13: Seen = ShownNumber(b.Number(0)) + "|" + ShownNumber(b.Number(10)); break;
    case 14:
    case 15:
    case 16:
        Seen = AccountCode(b.Pointer(0)) + "|" + AccountCode(b.Pointer(4)) + "|" + std::to_string(b.Byte(12)) + "|" +
               std::to_string(b.Date(8)) + "|" + std::to_string(b.Date(10));
        break;
    case 17:
    case 151: {
        char* text = static_cast<char*>(b.Pointer(0));
        Seen = std::string(text != nullptr ? text : "") + (SeenForm == 17 ? "|" + std::to_string(b.Byte(4)) : "");
        CStrFree(text);
        break;
    }
    case 18:
    case 73: {
        const std::uint8_t type = b.Byte(512);
        ValueBuffer value;
        b.GetValue(256, value);
        ShortStr shown;
        if (type == AskValueListType)
            shown = ShortStr(ShownNumber(value.Number()));
        else
            ValueToText(value, type, shown);
        auto bound = [](long double x) {
            const long double largest = std::numeric_limits<long double>::max();
            return x >= largest ? std::string("max") : x <= -largest ? std::string("-max") : ShownNumber(x);
        };
        std::string items;
        if (auto* list = static_cast<TNameList*>(b.Pointer(513)))
            for (std::int32_t i = 0; i < list->Count; ++i)
                items += (i > 0 ? "," : "") + std::string(list->At(i)->View());
        Seen = std::to_string(type) + "|" + shown.Str() + "|" + bound(b.Number(527)) + "|" + bound(b.Number(537)) + "|" +
               ShownNumber(b.Number(517)) + "|" + std::to_string(b.Byte(547)) + "|" + items;
        FreeAskValueArgs(block);
        break;
    }
    case 80: {
        char* text = static_cast<char*>(b.Pointer(0));
        Seen = std::string(text != nullptr ? text : "") + "|" + b.Text(4).Str() + "|" + b.Text(260).Str() + "|" +
               b.Text(516).Str();
        CStrFree(text);
        break;
    }
    case 91: {
        ValueBuffer value;
        b.GetValue(257, value);
        ShortStr shown;
        ValueToText(value, b.Byte(256), shown);
        Seen = b.Text(0).Str() + "|" + std::to_string(b.Byte(256)) + "|" + shown.Str();
        break;
    }
    case 92: {
        ValueBuffer value;
        b.GetValue(517, value);
        ShortStr shown;
        ValueToText(value, b.Byte(516), shown);
        Seen = b.Text(0).Str() + "|" + b.Text(256).Str() + "|" + std::to_string(b.Int(512)) + "|" +
               std::to_string(b.Byte(516)) + "|" + shown.Str();
        break;
    }
    case 107: Seen = std::to_string(b.Byte(0)); break;
    case 40: {
        ValueBuffer value;
        b.GetValue(20, value);
        ShortStr shown;
        ValueToText(value, b.Byte(276), shown);
        Seen = ShownNumber(b.Number(0)) + "|" + ShownNumber(b.Number(10)) + "|" + shown.Str() + "|" +
               ShownNumber(b.Number(277)) + "|" + ShownNumber(b.Number(287)) + "|" + std::to_string(b.Byte(297)) + "|" +
               Shown(b.Pointer(298));
        break;
    }
    case 36: Seen = std::to_string(b.Byte(0)); break;
    case 35:
    case 59:
        Seen = b.Text(794).Str() + "|" + b.Text(845).Str() + "|" + ShownNumber(b.Number(774)) + "|" +
               ShownNumber(b.Number(784)) + "|" + std::to_string(b.Byte(2)) + b.Text(6).Str() + "|" +
               std::to_string(b.Byte(0)) + (b.Byte(0) != 0 ? std::to_string(b.Date(3)) : std::string()) + "|" +
               std::to_string(b.Byte(1)) + std::to_string(b.Byte(5)) + "|" + b.Text(262).Str() + "|" + b.Text(518).Str();
        break;
    case 39: Seen = ShownNumber(b.Number(0)) + "|" + ShownNumber(b.Number(10)); break;
    case 125:
        Seen = b.Text(0).Str() + "|" + ShownNumber(b.Number(256)) + "|" + ShownNumber(b.Number(286)) + "|" +
               ShownNumber(b.Number(296));
        break;
    case 127: {
        ValueBuffer value;
        b.GetValue(0, value);
        ShortStr shown;
        ValueToText(value, b.Byte(256), shown);
        Seen = shown.Str() + "|" + std::to_string(b.Byte(256)) + "|" + b.Text(257).Str() + "|" + std::to_string(b.Int(513));
        break;
    }
    case 156: Seen = Shown(b.Pointer(0)) + "|" + b.Text(4).Str() + "|" + Shown(b.Pointer(260)) + Shown(b.Pointer(264)); break;
    case 144:
        Seen = b.Text(0).Str() + "|" + b.Text(256).Str() + "|" + std::to_string(b.Byte(512) | (b.Byte(513) << 8)) + "|" +
               b.Text(514).Str() + "|" + std::to_string(b.Byte(770)) + "|" + b.Text(771).Str() + "|" + b.Text(1027).Str() +
               "|" + std::to_string(b.Int(1283));
        break;
    case 145:
        Seen = b.Text(0).Str() + "|" + std::to_string(b.Int(256)) + "|" + std::to_string(b.Byte(260)) + "|" +
               Shown(b.Pointer(262)) + Shown(b.Pointer(266)) + Shown(b.Pointer(270)) + Shown(b.Pointer(274));
        break;
    case 147: Seen = b.Text(0).Str() + "|" + std::to_string(b.Byte(256)) + "|" + b.Text(258).Str(); break;
    case 42: {
        ValueBuffer value;
        b.GetValue(256, value);
        ShortStr shown;
        ValueToText(value, b.Byte(512), shown);
        Seen = b.Text(0).Str() + "|" + shown.Str() + "|" + std::to_string(b.Byte(512)) + "|" + ShownNumber(b.Number(513)) +
               "|" + ShownNumber(b.Number(523));
        break;
    }
    case 43: {
        auto* list = static_cast<TNameList*>(b.Pointer(0));
        std::string names;
        for (std::int32_t i = 0; list != nullptr && i < list->Count; ++i)
            names += (i > 0 ? "," : "") + std::string(list->At(i)->View());
        Seen = names;
        FreeNameListArgs(block);
        break;
    }
    case 33: Seen = b.Text(0).Str() + "|" + b.Text(256).Str() + "|" + b.Text(512).Str() + "|" + b.Text(768).Str(); break;
    case 70:
    case 133: Seen = std::to_string(b.Byte(0)); break;
    case 155:
        Seen = b.Text(0).Str() + "|" + b.Text(256).Str() + "|" + b.Text(512).Str() + "|" + Shown(b.Pointer(768)) + "|" +
               std::to_string(b.Int(772)) + "|" + std::to_string(b.Int(776)) + "|" + std::to_string(b.Int(780));
        break;
    case 61:
    case 94: {
        char* text = static_cast<char*>(b.Pointer(SeenForm == 61 ? 512 : 768));
        Seen = b.Text(0).Str() + "|" + b.Text(256).Str() + "|" + (text != nullptr ? text : "-") + "|" +
               b.Text(SeenForm == 61 ? 516 : 512).Str() + (SeenForm == 61 ? "|" + std::to_string(b.Byte(772)) : "");
        CStrFree(text);
        break;
    }
    case 95:
    case 96:
        Seen = b.Text(0).Str() + "|" + b.Text(256).Str() + "|" + b.Text(512).Str() + "|" + std::to_string(b.Int(768)) +
               "|" + Shown(b.Pointer(772)) + (SeenForm == 95 ? "|" + Shown(b.Pointer(776)) : "");
        break;
    case 64: Seen = ShownNumber(b.Number(0)); break;
    case 65: Seen = ShownNumber(b.Number(0)) + ":" + ShownNumber(b.Number(10)) + ":" + ShownNumber(b.Number(20)); break;
    case 66: {
        ValueBuffer value;
        b.GetValue(256, value);
        ShortStr shown;
        ValueToText(value, b.Byte(512), shown);
        Seen = b.Text(0).Str() + "|" + b.Text(513).Str() + "|" + std::to_string(b.Byte(512)) + "|" + shown.Str();
        break;
    }
    case 63: Seen = b.Text(0).Str() + "|" + b.Text(256).Str() + "|" + Shown(b.Pointer(512)); break;
    case 68: Seen = b.Text(0).Str() + "|" + std::to_string(b.Byte(256)); break;
    case 51:
        Seen = AccountCode(b.Pointer(0)) + "|" + std::to_string(b.Byte(4)) + "|" + std::to_string(b.Byte(5)) + "|" +
               b.Text(6).Str();
        break;
    case 72: Seen = AccountCode(b.Pointer(0)) + "|" + std::to_string(b.Byte(4)) + "|" + std::to_string(b.Byte(5)); break;
    case 52: Seen = b.Text(0).Str() + "|" + b.Text(256).Str() + "|" + std::to_string(b.Byte(512)); break;
    case 55:
        Seen = b.Text(0).Str() + "|" + std::to_string(b.Byte(256)) + "|" + std::to_string(b.Byte(257)) + "|" +
               std::to_string(b.Byte(258));
        break;
    case 56: {
        char* text = static_cast<char*>(b.Pointer(0));
        Seen = text != nullptr ? text : "";
        CStrFree(text);
        break;
    }
    case 27:
        Seen = b.Text(0).Str() + "|" + std::to_string(b.Byte(256)) + "|" + std::to_string(b.Byte(257)) + "|" +
               b.Text(258).Str();
        break;
    case 117: Seen = b.Text(0).Str() + "|" + Shown(b.Pointer(256)) + "|" + Shown(b.Pointer(260)); break;
    case 118: {
        int variables = 0;
        for (int i = 0; i < 5; ++i)
            variables += b.Pointer(256 + 4 * std::size_t(i)) != nullptr;
        Seen = b.Text(0).Str() + "|" + std::to_string(variables);
        break;
    }
    case 123: Seen = b.Text(0).Str() + "|" + std::to_string(b.Byte(256)) + "|" + std::to_string(b.Byte(257)); break;
    case 128: {
        char* mail = static_cast<char*>(b.Pointer(768));
        char* list = static_cast<char*>(b.Pointer(772));
        Seen = b.Text(0).Str() + "|" + b.Text(256).Str() + "|" + b.Text(512).Str() + "|" + (mail ? mail : "") + "|" +
               (list ? list : "");
        CStrFree(mail);
        CStrFree(list);
        break;
    }
    case 130: {
        char* request = static_cast<char*>(b.Pointer(0));
        Seen = std::string(request ? request : "") + "|" + b.Text(4).Str() + "|" + b.Text(260).Str() + "|" +
               Shown(b.Pointer(516)) + "|" + Shown(b.Pointer(520));
        CStrFree(request);
        break;
    }
    case 108: Seen = std::to_string(b.Date(0)) + "|" + std::to_string(b.Date(2)); break;
    case 124: Seen = b.Text(0).Str() + "|" + b.Text(256).Str() + "|" + std::to_string(b.Byte(512)); break;
    case 134: Seen = b.Text(0).Str() + "|" + b.Text(256).Str(); break;
    case 138:
        Seen = b.Text(0).Str() + "|" + (b.Pointer(256) != nullptr ? "L" : "-") + "|" + b.Text(260).Str();
        break;
    case 152: Seen = b.Text(0).Str() + "|" + (b.Pointer(256) != nullptr ? "L" : "-"); break;
    case 19: Seen = b.Text(0).Str(); break;
    case 20: Seen = std::to_string(b.Byte(0)) + "|" + b.Text(1).Str(); break;
    default: Seen = "?";
    }
}

bool SeeFunction(TScriptContext*, void* block, ValueBuffer& value, ValueType& type)
{
    SeeBlock(block);
    value.Clear();
    type = TypeNone;
    return true;
}

bool SeeProcedure(TScriptContext*, void* block)
{
    SeeBlock(block);
    return true;
}

TAccountRecord* StandInAccount(std::string_view code, bool) { return new TAccountRecord(code, 0, "stand-in"); }

// The stand-in bodies in place of a built-in's own while it lives.
class TStandInBodies {
public:
    TStandInBodies(TBuiltinDescriptor* builtin, int form)
        : builtin_(builtin), procedure_(builtin->Procedure), function_(builtin->Function)
    {
        SeenForm = form;
        Seen.clear();
        builtin->Procedure = SeeProcedure;
        builtin->Function = SeeFunction;
    }
    ~TStandInBodies()
    {
        builtin_->Procedure = procedure_;
        builtin_->Function = function_;
    }
    TStandInBodies(const TStandInBodies&) = delete;
    TStandInBodies& operator=(const TStandInBodies&) = delete;

private:
    TBuiltinDescriptor* builtin_;
    ProcedureBody procedure_;
    FunctionBody function_;
};

}  // namespace

TEST_F(CompileFormsTest, AccountingAndDialogFormsCompileAndLoadBack)
{
    const DayNumber d1 = EncodeDayNumber(1, 3, 2024), d2 = EncodeDayNumber(31, 3, 2024);
    const std::string end = std::to_string(kNoDate);
    BuiltinHost.AccountByCode = StandInAccount;
    BuiltinHost.ReportingPeriod = [](DayNumber& first, DayNumber& last) {
        first = EncodeDayNumber(1, 1, 2024);
        last = EncodeDayNumber(31, 12, 2024);
    };
    const Bytes none = Str(""), mark = Date(kNoDate);
    const long double largest = std::numeric_limits<long double>::max();
    const struct {
        int Form;
        bool Procedure;
        std::uint16_t Id;
        ValueType Result;
        std::string Source;
        Bytes Operands;
        std::string Seen;
    } cases[] = {
        {7, false, 26, 4, "СЧЕТ_ГРУППА(\"01\")", Str("01"), "01"},
        {11, false, 46, 1, "ЦЕНА_НА_ДАТУ(\"41\")", Cat({Str("41"), mark}),
         "41|" + std::to_string(EncodeDayNumber(1, 1, 2025))},
        {11, false, 46, 1, "ЦЕНА_НА_ДАТУ(\"41\", 01.03.2024)", Cat({Str("41"), Date(d1)}), "41|" + std::to_string(d1)},
        {12, false, 53, 2, "СОДЕРЖАНИЕ_ОПЕРАЦИИ(7)", Cat({Num(7), Num(-1)}), "7|-1"},
        {12, false, 53, 2, "СОДЕРЖАНИЕ_ОПЕРАЦИИ(7, 2)", Cat({Num(7), Num(2)}), "7|2"},
        {13, false, 54, 2, "ДЕБЕТ_ПРОВОДКИ(7, 3)", Cat({Num(7), Num(3)}), "7|3"},
        {14, false, 58, 1, "САЛЬДО_НД(\"01\")", Cat({Str("01"), none, mark, mark}), "01|-|0|" + end + "|" + end},
        {14, false, 58, 1, "САЛЬДО_НД()", Cat({none, none, mark, mark}), "-|-|0|" + end + "|" + end},
        {16, false, 62, 1, "САЛЬДО_КД(\"01\", 31.03.2024)", Cat({Str("01"), none, mark, Date(d2)}),
         "01|-|0|" + end + "|" + std::to_string(d2)},
        {15, false, 60, 1, "ОБОРОТ_Д(\"01\")", Cat({Str("01"), none, mark, mark}), "01|-|0|" + end + "|" + end},
        {15, false, 60, 1, "ОБОРОТ_Д(\"01\", \"02\")", Cat({Str("01"), Str("02"), mark, mark}),
         "01|02|1|" + end + "|" + end},
        {15, false, 60, 1, "ОБОРОТ_Д(\"01\", \"02\", 31.03.2024)", Cat({Str("01"), Str("02"), mark, Date(d2)}),
         "01|02|1|" + end + "|" + std::to_string(d2)},
        {15, false, 60, 1, "ОБОРОТ_Д(\"01\", 01.03.2024, 31.03.2024)", Cat({Str("01"), none, Date(d1), Date(d2)}),
         "01|-|0|" + std::to_string(d1) + "|" + std::to_string(d2)},
        {15, false, 60, 1, "ОБОРОТ_Д(\"01\", 31.03.2024)", Cat({Str("01"), none, mark, Date(d2)}),
         "01|-|0|" + end + "|" + std::to_string(d2)},
        {17, false, 73, 4, "ВОПРОС(\"Дальше?\")", Cat({Str(Cp("Дальше?")), Logic(true)}), Cp("Дальше?") + "|1"},
        // The word false is a call of the built-in function of that name.
        {17, false, 73, 4, "ВОПРОС(\"Дальше?\", ЛОЖЬ)",
         Cat({Str(Cp("Дальше?")), CallExpr(CallHead(CallFunction, 3, TypeLogical, 0), TypeLogical)}),
         Cp("Дальше?") + "|0"},
        {151, true, 26, 0, "СООБЩЕНИЕ(\"Готово\")", Str(Cp("Готово")), Cp("Готово")},
        {19, true, 17, 0, "БАЗА_ОТКРЫТЬ(\"F.DBF\")", Cat({{1}, Str("F.DBF")}), "F.DBF"},
        // A number with no bound, one bound (the maximum) and two; a string
        // with its length; a list of items and the selected one.
        {18, false, 74, 0, "ВВОД(\"Сумма\", 5)", Cat({Str(Cp("Сумма")), {TypeNumber}, Num(5), Num(-largest), Num(largest)}),
         "1|5|-max|max|250|0|"},
        {18, false, 74, 0, "ВВОД(\"Сумма\", 5, 10)", Cat({Str(Cp("Сумма")), {TypeNumber}, Num(5), Num(0), Num(10)}),
         "1|5|0|10|250|0|"},
        {18, false, 74, 0, "ВВОД(\"Сумма\", 5, 1, 9)", Cat({Str(Cp("Сумма")), {TypeNumber}, Num(5), Num(1), Num(9)}),
         "1|5|1|9|250|0|"},
        {18, false, 74, 0, "ВВОД(\"Дата\", 01.03.2024)", Cat({Str(Cp("Дата")), {TypeDate}, Date(d1)}),
         "3|01.03.2024|-max|max|250|0|"},
        {73, false, 149, 0, "ВВОД_ЗНАЧЕНИЯ(\"Имя\", \"x\", 20)", Cat({Str(Cp("Имя")), {TypeString}, Str("x"), Num(20)}),
         "2|x|-max|max|20|1|"},
        {73, false, 149, 0, "ВВОД_ЗНАЧЕНИЯ(\"Вид\", [\"a\", 2])",
         Cat({Str(Cp("Вид")), {AskValueListType}, U16(2), Str("a"), Num(2), Num(1)}), "17|1|-max|max|250|1|a,2"},
        {20, false, 79, 12, "НОВЫЙ_ФИЛЬТР_ПРОВОДОК", {0}, "1|"},
        {20, false, 79, 12, "НОВЫЙ_ФИЛЬТР_ПРОВОДОК(\"f\")", Cat({{1}, Str("f")}), "0|f"},
    };
    for (const auto& c : cases) {
        TBuiltinList* table = c.Procedure ? BuiltinProcedures : BuiltinFunctions;
        std::string name = Cp(c.Source.c_str());
        name = name.substr(0, name.find('('));
        TBuiltinDescriptor* builtin = FindBuiltinByName(table, name);
        ASSERT_NE(builtin, nullptr) << c.Source;
        ASSERT_EQ(builtin->FunctionId, c.Id) << c.Source;
        ASSERT_TRUE(Compile({c.Source})) << c.Source << FirstMessage();
        EXPECT_EQ(Code(), Cat({{OpCall}, CallHead(c.Procedure ? CallProcedure : CallFunction, c.Id, c.Result, 0),
                                c.Operands, {OpEnd}}))
            << c.Source;
        // The run half reads back what the compile half wrote.
        std::uint8_t result = 0;
        {
            const TStandInBodies standIn(builtin, c.Form);
            result = RunIt();
        }
        EXPECT_EQ(result, ResultEnd) << c.Source << FirstMessage();
        EXPECT_EQ(Seen, c.Seen) << c.Source;
    }
    // A balance call's second argument must be a string or a date; an
    // account form's code must be a string.
    EXPECT_FALSE(Compile({"x = ОБОРОТ_Д(\"01\", 5)"}));
    EXPECT_TRUE(HasMessageStarting(TextArgumentTypeNotAllowed)) << FirstMessage();
    EXPECT_FALSE(Compile({"x = САЛЬДО_НД(1)"}));
    EXPECT_FALSE(Compile({"x = ДЕБЕТ_ПРОВОДКИ(1)"}));
    // A default value must be of a simple type; the answer takes its type.
    EXPECT_FALSE(Compile({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "x = ВВОД(\"p\", t)"}));
    ASSERT_TRUE(Compile({"s = ВВОД(\"p\", \"a\") + \"b\"", "n = ВВОД(\"p\", [\"a\"]) + 1"})) << FirstMessage();
    BuiltinHost = TBuiltinHost();
}

// The descriptor of a form's built-in by its id, and its name.
TBuiltinDescriptor* BuiltinWithId(bool procedure, std::uint16_t id, std::string& name)
{
    TBuiltinList* table = procedure ? BuiltinProcedures : BuiltinFunctions;
    for (std::int32_t i = 0; table != nullptr && i < table->Count; ++i)
        if (table->At(i)->FunctionId == id) {
            ShortStr text;
            BuiltinName(table->At(i), text);
            name = text.Str();
            return table->At(i);
        }
    return nullptr;
}

TEST_F(CompileFormsTest, SystemFormsCompileAndLoadBack)
{
    BuiltinHost.AccountByCode = StandInAccount;
    const DayNumber d1 = EncodeDayNumber(1, 3, 2024), d2 = EncodeDayNumber(31, 3, 2024);
    const struct {
        int Form;
        bool Procedure;
        std::uint16_t Id;
        ValueType Result;
        std::string Arguments;
        Bytes Operands;
        std::string Seen;
    } cases[] = {
        // A text-lines argument joins its lines without separators.
        {80, false, 157, 2, "(t, \"T\", \"OK\", \"INFO\")",
         Cat({Var(Local(0), TypeTextLines), Str("T"), Str("OK"), Str("INFO")}), "ab|T|OK|INFO"},
        {91, true, 60, 0, "(\"n\", 2.5)", Cat({Str("n"), Num(2.5)}), "n|1|2.5"},
        {92, true, 61, 0, "(\"t\", \"c\", 2.6, \"v\")", Cat({Str("t"), Str("c"), Num(2.6), Str("v")}), "t|c|3|2|v"},
        {107, true, 64, 0, "", {0}, "1"},
        {107, true, 64, 0, "(ЛОЖЬ)", Cat({{1}, CallExpr(CallHead(CallFunction, 3, TypeLogical, 0), TypeLogical)}), "0"},
        {108, true, 65, 0, "(01.03.2024, 31.03.2024)", Cat({Date(d1), Date(d2)}),
         std::to_string(d1) + "|" + std::to_string(d2)},
        {124, false, 204, 4, "(\"a\", \"b\", ИСТИНА)",
         Cat({Str("a"), Str("b"), CallExpr(CallHead(CallFunction, 2, TypeLogical, 0), TypeLogical)}), "a|b|1"},
        {134, false, 216, 4, "(\"a\")", Cat({Str("a"), {0}}), "a|"},
        {134, false, 216, 4, "(\"a\", \"b\")", Cat({Str("a"), {1}, Str("b")}), "a|b"},
        {138, false, 220, 4, "(\"p\", t)", Cat({Str("p"), Var(Local(0), TypeTextLines), {0}}), "p|L|"},
        {138, false, 220, 4, "(\"p\", t, \"R\")", Cat({Str("p"), Var(Local(0), TypeTextLines), {1}, Str("R")}),
         "p|L|R"},
        {152, false, 215, 4, "(\"c\")", Cat({Str("c"), {0}}), "c|-"},
        {152, false, 215, 4, "(\"c\", t)", Cat({Str("c"), {1}, Var(Local(0), TypeTextLines)}), "c|L"},
        // A left-out argument: its default written, or an inline byte 1.
        {64, false, 127, 2, "", Num(1), "1"},
        {64, false, 127, 2, "(3)", Num(3), "3"},
        {65, false, 137, 7, "(10, 30)", Cat({Num(10), Num(30), {1}}), "10:30:0"},
        {65, false, 137, 7, "(10, 30, 5)", Cat({Num(10), Num(30), {0}, Num(5)}), "10:30:5"},
        {66, true, 36, 0, "(\"R\", \"c\", 5)", Cat({Str("R"), Str("c"), Num(5)}), "R|c|1|5"},
        {63, false, 124, 4, "(\"L.DLL\", \"F\", r)", Cat({Str("L.DLL"), Str("F"), Local(1)}), "L.DLL|F|L"},
        {68, true, 39, 0, "(\"B.LVB\")", Cat({Str("B.LVB"), Logic(false)}), "B.LVB|0"},
        {72, false, 148, 4, "(\"01\")", Cat({Str("01"), {1}}), "01|1|0"},
        // Deleting an account: the force mark, the ask default, a new code.
        {51, false, 111, 4, "(\"01\")", Cat({{0}, Str("01"), Logic(true), {0}}), "01|1|0|"},
        {51, false, 111, 4, "!(\"01\", ЛОЖЬ, \"02\")",
         Cat({{1}, Str("01"), CallExpr(CallHead(CallFunction, 3, TypeLogical, 0), TypeLogical), {1}, Str("02")}),
         "01|0|1|02"},
        {72, false, 148, 4, "(\"01\", 2)", Cat({Str("01"), {0}, Num(2)}), "01|0|2"},
        // The server prefix: none, a data folder, a folder and a user.
        {61, false, 122, 4, "(t, \"T.DB\")", Cat({{0}, Var(Local(0), TypeTextLines), Str("T.DB"), {2}}), "||a b|T.DB|2"},
        {61, false, 122, 4, "([\"D\"], \"S\", \"T\", PARADOX)", Cat({{1}, Str("D"), {0}, Str("S"), Str("T"), {1}}),
         "D||S|T|1"},
        {94, false, 167, 1, "([\"D\", \"U\"], \"T\")", Cat({{1}, Str("D"), {1}, Str("U"), Str("T"), {0}}), "D|U|-|T"},
        {94, false, 167, 1, "(\"T\", \"S\")", Cat({{0}, Str("T"), {1}, Str("S")}), "||S|T"},
        {95, false, 168, 4, "(\"L\", 2.4, ok, who)", Cat({{0}, Str("L"), Num(2.4), Local(1), {1}, Local(2)}),
         "||L|2|L|L"},
        {96, false, 169, 4, "([\"D\"], \"L\", 3, ok)", Cat({{1}, Str("D"), {0}, Str("L"), Num(3), Local(1)}),
         "D||L|3|L"},
        // Work tables: a field with the defaults of its type, a list of names.
        {42, true, 20, 0, "(\"N\", 1.5)", Cat({Str("N"), Num(1.5), {TypeNumber}, Num(-1), Num(-1)}), "N|1.5|1|15|0"},
        {42, true, 20, 0, "(\"S\", \"abc\")", Cat({Str("S"), Str("abc"), {TypeString}, Num(-1), Num(-1)}),
         "S|abc|2|3|0"},
        {42, true, 20, 0, "(\"N\", 1, 10, 2)", Cat({Str("N"), Num(1), {TypeNumber}, Num(10), Num(2)}), "N|1|1|10|2"},
        {43, true, 25, 0, "(\"A\", \"B\")", Cat({{2}, Str("A"), Str("B")}), "A,B"},
        // Field lists: a flag word of the arguments written, before them.
        {144, true, 78, 0, "(\"L\", \"F\")", Cat({U16(1), Str("L"), Str("F")}), "L|F|1||0|||0"},
        {144, true, 78, 0, "(\"L\", \"F\", \"C\", 12, \"A\", \"H\", 2.4)",
         Cat({U16(63), Str("L"), Str("F"), Str("C"), Num(12), Str("A"), Str("H"), Num(2.4)}), "L|F|63|C|12|A|H|2"},
        {145, false, 224, 2, "(\"L\", 3, c, w)", Cat({U16(0x26), Str("L"), Num(3), Local(1), Local(2)}), "L|3|38|LL--"},
        {147, true, 79, 0, "(\"L\")", Cat({U16(0), Str("L")}), "L|0|"},
        {147, true, 79, 0, "(\"L\", \"F\")", Cat({U16(1), Str("L"), Str("F")}), "L|1|F"},
        // Output into a blank: defaults, a marking byte, a font object.
        {39, true, 12, 0, "(5)", Cat({Num(5), Num(1)}), "5|1"},
        {36, true, 8, 0, "", {0}, "0"},
        // A posting: each optional argument goes to the first slot its type
        // fits, with a presence byte per slot.
        {35, true, 3, 0, "(\"01\", \"02\", 5)", Cat({Str("01"), Str("02"), Num(5), {0, 0, 0, 0, 0, 0}}),
         "01|02|5|0|0|0|01||"},
        {35, true, 3, 0, "(\"01\", \"02\", 5, \"D7\", 01.03.2024, 3, \"c\")",
         Cat({Str("01"), Str("02"), Num(5), {0, 1}, Str("D7"), {1}, Date(d1), {1}, Num(3), {1}, Str("c"), {0}}),
         "01|02|5|0|1D7|1" + std::to_string(d1) + "|13|c|"},
        {35, true, 3, 0, "(\"01\", \"02\", 5, 2, \"D\", \"c1\", \"c2\")",
         Cat({Str("01"), Str("02"), Num(5), {1}, Num(2), {1}, Str("D"), {0, 0, 1}, Str("c1"), {1}, Str("c2")}),
         "01|02|5|2|1D|0|01|c1|c2"},
        {59, true, 4, 0, "(\"0*\", \"02\", 5)", Cat({Str("0*"), Str("02"), Num(5), {0, 0, 0, 0, 0, 0}}),
         "0*|02|5|0|0|0|01||"},
        {36, true, 8, 0, "!", {1}, "1"},
        {40, true, 14, 0, "(1, 2, \"v\")", Cat({Num(1), Num(2), Str("v"), Num(255), Num(255), Logic(false)}),
         "1|2|v|255|255|0|-"},
        {40, true, 14, 0, "(1, 2, 3, 9, ИСТИНА)",
         Cat({Num(1), Num(2), Num(3), Num(9), Num(255), CallExpr(CallHead(CallFunction, 2, TypeLogical, 0), TypeLogical)}),
         "1|2|3|9|255|1|-"},
        {40, true, 14, 0, "(1, 2, 3, 9, 2, f)", Cat({Num(1), Num(2), Num(3), Num(9), Num(2), Var(Local(1), TypeFont)}),
         "1|2|3|9|2|0|L"},
        {39, true, 12, 0, "(5, 3)", Cat({Num(5), Num(3)}), "5|3"},
        {125, true, 72, 0, "(\"B\", 1, 2, 3, 4)", Cat({Str("B"), Num(1), Num(2), Num(3), Num(4), {0}}), "B|1|4|0"},
        {125, true, 72, 0, "(\"B\", 1, 2, 3, 4, 7)", Cat({Str("B"), Num(1), Num(2), Num(3), Num(4), {1}, Num(7)}),
         "B|1|4|7"},
        {127, true, 73, 0, "(2.5, \"F\")", Cat({Num(2.5), Str("F"), {0}}), "2.5|1|F|0"},
        {127, true, 73, 0, "(\"v\", \"F\", 1.6)", Cat({Str("v"), Str("F"), {1}, Num(1.6)}), "v|2|F|2"},
        {156, true, 81, 0, "(f, \"x\", w)", Cat({Var(Local(1), TypeFont), Str("x"), Local(2), {0}}), "L|x|L-"},
        {156, true, 81, 0, "(f, \"x\", w, h)", Cat({Var(Local(1), TypeFont), Str("x"), Local(2), {1}, Local(3)}),
         "L|x|LL"},
        // Optional parts recorded by inline bytes, or by one byte of bits.
        {33, false, 108, 2, "", {0}, "|||"},
        {33, false, 108, 2, "(\"A\", \"T\")", Cat({{1}, Str("A"), {1}, Str("T"), {0}}), "A|T||"},
        {33, false, 108, 2, "(\"A\", \"T\", \"N\", \"*.X\")", Cat({{1}, Str("A"), {1}, Str("T"), {1}, Str("N"), Str("*.X")}),
         "A|T|N|*.X"},
        {155, false, 231, 4, "(t)", Cat({Var(Local(0), TypeTextLines), {0}}), "|||L|0|0|0"},
        {155, false, 231, 4, "(t, \"P\", \"T\", \"O\", 20.4, 30)",
         Cat({Var(Local(0), TypeTextLines), {0x1F}, Str("P"), Str("T"), Str("O"), Num(20.4), Num(30)}), "T|P|O|L|30|20|0"},
        {133, false, 163, 3, "", {1}, "1"},
        {133, false, 163, 3, "(КОНЕЧНАЯ)", {3}, "3"},
        {70, false, 145, 2, "(t)", Local(0), std::to_string(TypeTextLines)},
        // A driver word right after the table; any other text is the index.
        {52, false, 114, 16, "(\"T.DB\")", Cat({Str("T.DB"), {2}, Str("")}), "T.DB||2"},
        {52, false, 114, 16, "(\"T\", PARADOX)", Cat({Str("T"), {1}, Str("")}), "T||1"},
        {52, false, 114, 16, "(\"T\", DBASE, \"I\")", Cat({Str("T"), {0}, Str("I")}), "T|I|0"},
        {52, false, 114, 16, "(\"T\", \"I\")", Cat({Str("T"), {2}, Str("I")}), "T|I|2"},
        {56, false, 116, 16, "(t)", Var(Local(0), TypeTextLines), "a b"},
        // Left out entirely: the empty code, false and no title.
        {27, false, 97, 2, "", Cat({Str(""), Logic(false), {0}}), "|0|0|"},
        {27, false, 97, 2, "(\"01\")", Cat({Str("01"), Logic(false), {0}}), "01|0|0|"},
        {27, false, 97, 2, "(\"01\", ИСТИНА, \"T\")",
         Cat({Str("01"), CallExpr(CallHead(CallFunction, 2, TypeLogical, 0), TypeLogical), {1}, Str("T")}), "01|1|1|T"},
        {117, false, 195, 1, "(\"j\", t, t)", Cat({Str("j"), Var(Local(0), TypeTextLines), Var(Local(0), TypeTextLines)}),
         "j|L|L"},
        {118, false, 196, 1, "(\"j\", a, b, c, d, e)",
         Cat({Str("j"), Local(1), Local(2), Local(3), Local(4), Local(5)}), "j|5"},
        {123, true, 57, 0, "(\"DATA.REK\")", Cat({Str("DATA.REK"), {0}}), "DATA.REK|2|2"},
        {123, true, 57, 0, "(\"DATA.TXT\", ЛОЖЬ)",
         Cat({Str("DATA.TXT"), {1}, CallExpr(CallHead(CallFunction, 3, TypeLogical, 0), TypeLogical)}), "DATA.DBF|1|1"},
        {128, false, 207, 4, "(\"a\", \"b\", t, t)",
         Cat({Str("a"), Str("b"), Var(Local(0), TypeTextLines), Var(Local(0), TypeTextLines), {0}}), "a|b||a\r\nb|a|b"},
        {128, false, 207, 4, "(\"a\", \"b\", \"m\", \"l\", \"c\")",
         Cat({Str("a"), Str("b"), Str("m"), Str("l"), {1}, Str("c")}), "a|b|c|m|l"},
        {130, false, 212, 4, "(t, \"u\", \"v\")", Cat({Var(Local(0), TypeTextLines), Str("u"), Str("v"), {0}}),
         "ab|u|v|-|-"},
        {130, false, 212, 4, "(\"r\", \"u\", \"v\", t, t)",
         Cat({Str("r"), Str("u"), Str("v"), {1}, Var(Local(0), TypeTextLines), {1}, Var(Local(0), TypeTextLines)}),
         "r|u|v|L|L"},
    };
    for (const auto& c : cases) {
        std::string name;
        TBuiltinDescriptor* builtin = BuiltinWithId(c.Procedure, c.Id, name);
        ASSERT_NE(builtin, nullptr) << c.Id;
        ASSERT_EQ(builtin->Form, FormById(c.Form)) << c.Id;
        // The source is in UTF-8; the name comes in code page 1251.
        const std::string utf8 = Utf8(name) + c.Arguments;
        // Every source has the text lines t (local 0); the font's forms also
        // the font f (local 1).
        std::vector<std::string> lines = {"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(\"a\")", "t.ДОБАВИТЬ(\"\")",
                                          "t.ДОБАВИТЬ(\"b\")"};
        if (c.Form == 156 || c.Form == 40)
            lines.push_back("ОБЪЕКТ(f, ТИП_ШРИФТ)");
        lines.push_back(utf8);
        ASSERT_TRUE(Compile(lines))
            << c.Form << FirstMessage();
        const Bytes code = Code();
        const Bytes call = Cat({{OpCall}, CallHead(c.Procedure ? CallProcedure : CallFunction, c.Id, c.Result, 0),
                                c.Operands, {OpEnd}});
        ASSERT_GE(code.size(), call.size());
        EXPECT_EQ(Bytes(code.end() - std::ptrdiff_t(call.size()), code.end()), call) << c.Form << " " << c.Arguments;
        std::uint8_t result = 0;
        {
            const TStandInBodies standIn(builtin, c.Form);
            result = RunIt();
        }
        EXPECT_EQ(result, ResultEnd) << c.Form << FirstMessage();
        EXPECT_EQ(Seen, c.Seen) << c.Form << " " << c.Arguments;
    }
    std::string name;
    // A field's width is a byte: 256 fails the call when it loads.
    TBuiltinDescriptor* addField = BuiltinWithId(true, 78, name);
    ASSERT_NE(addField, nullptr);
    ASSERT_TRUE(Compile({Utf8(name) + "(\"L\", \"F\", \"C\", 256)"}));
    {
        const TStandInBodies standIn(addField, 144);
        EXPECT_NE(RunIt(), ResultEnd);
        EXPECT_TRUE(Seen.empty());
    }
    // A period item must be one of its three words; the value type's name
    // declares no variable.
    ASSERT_NE(BuiltinWithId(false, 163, name), nullptr);
    EXPECT_FALSE(Compile({Utf8(name) + "(ПОТОМ)"}));
    EXPECT_TRUE(HasMessageStarting(14633)) << FirstMessage();
    ASSERT_NE(BuiltinWithId(false, 145, name), nullptr);
    EXPECT_FALSE(Compile({Utf8(name) + "(нет)"}));
    // After the table of a server query only a driver word may follow.
    ASSERT_NE(BuiltinWithId(false, 122, name), nullptr);
    EXPECT_FALSE(Compile({Utf8(name) + "(\"S\", \"T\", \"X\")"}));
    EXPECT_TRUE(HasMessageStarting(TextUnexpectedToken)) << FirstMessage();
    BuiltinHost = TBuiltinHost();
}

TEST_F(CompileFormsTest, AccountingFormsTakeConstantArguments)
{
    BuiltinHost.AccountByCode = StandInAccount;
    const DayNumber d2 = EncodeDayNumber(31, 3, 2024);
    const std::string end = std::to_string(kNoDate);
    const struct {
        int Form;
        const char* Arguments;
        std::string Seen;
    } cases[] = {
        {7, "(\"01\")", "01"},
        {12, "(7)", "7|-1"},
        {13, "(7, 3)", "7|3"},
        {14, "()", "-|-|0|" + end + "|" + end},
        {15, "(\"01\", \"02\", 31.03.2024)", "01|02|1|" + end + "|" + std::to_string(d2)},
        {15, "(\"01\", \"\")", "01|-|0|" + end + "|" + end},
        {16, "(\"01\", 31.03.2024)", "01|-|0|" + end + "|" + std::to_string(d2)},
        {17, "(\"q\", ЛОЖЬ)", "q|0"},
        {20, "", "1|"},
        {18, "(\"p\", 5, 1, 9)", "1|5|1|9|250|0|"},
        {73, "(\"p\", \"s\")", "2|s|-max|max|250|1|"},
        {73, "(\"p\", [\"a\", \"b\"], 2)", "17|2|-max|max|250|1|a,b"},
        {92, "(\"t\", \"c\", 1.4, 5)", "t|c|1|1|5"},
        {107, "", "1"},
        {52, "(\"T\", DBASE, \"I\")", "T|I|0"},
        {55, "(\"F\", ЧИСЛО, 10)", "F|1|10|255"},
        {55, "(\"F\", ЧИСЛО, 10, 2)", "F|1|10|2"},
        {55, "(\"F\", СТРОКА, 20)", "F|2|20|255"},
        {55, "(\"F\", ДАТА)", "F|3|255|255"},
        {94, "([\"D\", \"U\"], \"T\", \"S\")", "D|U|S|T"},
        {42, "(\"D\", 01.03.2024, 99)", "D|01.03.2024|3|8|0"},
        {42, "(\"S\", \"abc\", -1)", "S|abc|2|3|0"},
        {43, "(\"A\")", "A"},
        {40, "(1, 2, 3, ИСТИНА)", "1|2|3|255|255|1|-"},
        {51, "!(\"01\")", "01|1|1|"},
        {35, "(\"01\", \"02\", 5, \"D\", 4)", "01|02|5|0|1D|0|14||"},
        {144, "(\"L\", \"F\", \"C\", 255)", "L|F|7|C|255|||0"},
        {147, "(\"L\")", "L|0|"},
        {134, "(\"a\")", "a|"},
    };
    TScriptModule* module = ScriptTest::Module();
    for (const auto& c : cases) {
        const TArgumentForm* form = FormById(c.Form);
        ASSERT_NE(form, nullptr);
        ASSERT_NE(form->ParseConstants, nullptr) << c.Form;
        std::vector<std::uint8_t> block(form->BlockSize);
        SetLexerText(ShortStr(Cp(c.Arguments)));
        ASSERT_TRUE(form->ParseConstants(module, block.data())) << c.Arguments << FirstMessage();
        SeenForm = c.Form;
        SeeBlock(block.data());
        EXPECT_EQ(Seen, c.Seen) << c.Form << " " << c.Arguments;
    }
    SetLexerText(ShortStr("(\"01\", 5)"));
    std::vector<std::uint8_t> block(BalanceArgsSize);
    EXPECT_FALSE(FormById(15)->ParseConstants(module, block.data()));
    // A code that names no account fails the account form; without the
    // accounts' lookup the account stays none for the family's body.
    BuiltinHost.AccountByCode = [](std::string_view, bool) -> TAccountRecord* { return nullptr; };
    SetLexerText(ShortStr("(\"01\")"));
    block.assign(4, 0);
    EXPECT_FALSE(FormById(7)->ParseConstants(module, block.data()));
    BuiltinHost = TBuiltinHost();
    SetLexerText(ShortStr("(\"01\")"));
    ASSERT_TRUE(FormById(7)->ParseConstants(module, block.data()));
    EXPECT_EQ(TBlock(block.data(), 4).Pointer(0), nullptr);
}
