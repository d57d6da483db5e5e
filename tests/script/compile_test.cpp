// The compiler: source texts to the exact bytes the interpreter runs,
// compile-then-run round trips, libraries with routines compiled only when
// called, and compile errors with their positions.
#include "builtins_support.h"
#include "script/runtime/script_host.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fstream>

#include "byte_code_assembler.h"
#include "tests/blanks/dialog_answer.h"
#include "ui/input_fields.h"
#include "core/code_page.h"
#include "core/message_box.h"
#include "accounting/chart_of_accounts.h"
#include "script/builtins/accounting_forms.h"
#include "script/builtins/argument_forms.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/ask_value_forms.h"
#include "script/builtins/database_forms.h"
#include "script/builtins/choice_list_forms.h"
#include "script/builtins/field_info.h"
#include "script/builtins/member_call_forms.h"
#include "script/builtins/module_request_forms.h"
#include "script/builtins/operation_dialog_forms.h"
#include "script/builtins/print_forms.h"
#include "script/builtins/spreadsheet_forms.h"
#include "script/builtins/script_arguments.h"
#include "script/builtins/program_forms.h"
#include "script/builtins/table_list_forms.h"
#include "script/runtime/name_items.h"
#include "script/builtins/builtin_host.h"
#include "script/compiler/compile_progress.h"
#include "script/builtins/field_info.h"
#include "script/builtins/named_field_lists.h"
#include "script/runtime/list_handlers.h"
#include "script/builtins/record_list_forms.h"
#include "script/compiler/compiled_library.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/routine_compiler.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_import.h"
#include "script/compiler/script_library.h"
#include "script/compiler/symbol_table.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/run_context.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "ui/window.h"
#include "script/runtime/statement_interpreter.h"
#include "test_automation_server.h"

using namespace bc;

namespace {

// Both answer functions below count here, so a test can tell how often the compiler asked as well
// as what it did with the answer. The count is not reset by the fixture; a test that reads it sets
// it to 0 first.
int Questions = 0;
// Takes the place of the message box function and answers at once, so no window opens and the test
// does not wait for a user.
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
    // The same constant as Num gives, without the three bytes of the expression head. Inside a
    // two-operand expression the operand's kind stands in the common head, so repeating it here
    // would shift the bytes behind it. The result is always 12 bytes: 0, the type and ten bytes of
    // the number.
    Bytes out{0, TypeNumber};
    std::uint8_t raw[10];
    std::memcpy(raw, &x, 10);
    out.insert(out.end(), raw, raw + 10);
    return out;
}
Bytes StrOperand(const std::string& s)
{
    // Num and Str are whole expressions, NumOperand and StrOperand only their tails. Which one is
    // right depends on the place: an assignment takes a whole expression, a side of Bin takes a
    // tail when its kind is OperandConstant.
    Bytes out{0, TypeString, std::uint8_t(s.size())};
    out.insert(out.end(), s.begin(), s.end());
    return out;
}
// A two-operand expression over operands of the given kinds.
Bytes Bin(std::uint8_t op, ValueType head, std::uint8_t kindA, const Bytes& a, std::uint8_t kindB, const Bytes& b)
{
    // Both operand kinds go into the head around the operator, and the operands follow in order.
    // For 1 + 2 * 3 the outer head says constant, add, nested; then come the bytes of 1 and a
    // whole inner Bin for the product. Op in the assembler is the special case with both sides
    // nested.
    return Cat({{FormBinary, head, kindA, op, kindB}, a, b});
}
// The type is part of the expected bytes: the compiler writes the type it knows for the variable
// at that point, so a test must give the type the earlier assignment left.
Bytes VarExpr(std::uint32_t local, ValueType type) { return Var(Local(local), type); }
Bytes AssignForm(std::uint8_t form, ValueType type, const Bytes& value, const Bytes& target)
{
    // The form byte follows the target. In the expected programs below it is 0 for a local
    // variable, 1 for a library's global one and 2 for an array element, and it must agree with
    // the reference given as target.
    return Cat({{OpAssign, form, type}, value, target});
}

}  // namespace

// Compiles a program text with a real compiler, then looks at its code, messages, variables and
// saved file. The fixture keeps one compiler at a time in compiler_, and what Module, Code's
// source and LocalValue refer to belongs to it. The next Compile disposes of that compiler, so
// pointers taken from one program must not be used after the next has been compiled. Tests
// normally call Library, Compile and RunIt in that order and then read values by name.
class CompileTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // The whole setting is saved, folder and flags, because both are changed here. Programs
        // are saved into the current folder during a test, the same folder in which the library
        // files are written by their bare names.
        savedFolder_ = CompiledFolderSetting;
        char folder[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, folder);
        CompiledFolderSetting.Folder = ShortStr(folder);
        CompiledFolderSetting.Flags = 0;
    }
    void TearDown() override
    {
        DisposeObject(compiler_);
        // The program file's path is worked out from the folder setting, so it has to be deleted
        // before the setting is put back. In the other order a file in the user's own folder would
        // be meant and the test's file would stay behind.
        DeleteFileA(ProgramFile().c_str());
        CompiledFolderSetting = savedFolder_;
        for (const std::string& file : files_)
            std::remove(file.c_str());
        RegistryTest::TearDown();
    }
    // Compiles the lines (UTF-8) as a whole program text.
    bool Compile(const std::vector<std::string>& lines, std::uint16_t codeOptions = 0, std::uint32_t optionFlags = 5)
    {
        // Frees the program of the previous call first; the pointer may still be null on the first
        // call of a test. Messages and the saved file are cleared as well, so HasMessageStarting
        // and Saved speak about this compile alone.
        DisposeObject(compiler_);
        ClearScriptMessages();
        DeleteFileA(ProgramFile().c_str());
        compiler_ = CreateCompiler(nullptr);
        EXPECT_NE(compiler_, nullptr);
        if (compiler_ == nullptr)
            return false;
        // The table has to be there before the run, because names of operation fields are looked
        // up while the text compiles. A new one is made for each compiler, since each compiler
        // frees its own.
        if (MakeHandlers != nullptr)
            SetModuleHandlerTable(compiler_, MakeHandlers());
        // Source mode takes the given lines as the program itself. Without this call the compiler
        // works in section mode and reads only what stands between the section keywords, as one of
        // the tests below does on purpose.
        SetCompilerSourceMode(compiler_, true);
        TCompilerSettings settings;
        settings.CodeOptions = codeOptions;
        SetCompilerCodeOptions(compiler_, settings);
        // The options are set as a whole word and replace the compiler's defaults. A test that
        // wants the defaults plus one more bit therefore builds its compiler by hand with
        // GetCompilerOptionFlags.
        SetCompilerOptions(compiler_, optionFlags);
        SetModuleSourceFile(compiler_, "PROG.SRC");
        for (const std::string& line : lines)
            compiler_->AddLine(Cp(line.c_str()));
        // The text with number 17073 closes the program. It comes from the resources and is
        // already in the code page of the compiler, so unlike the lines before it it does not pass
        // through Cp.
        compiler_->AddLine(Text(17073));
        return compiler_->Run();
    }
    // The compiled program file of PROG.SRC.
    std::string ProgramFile()
    {
        // Asks the same function for the path that the saving code is set up for, instead of
        // joining folder and name here. The answer depends on the folder setting at the time of
        // the call.
        ShortStr path;
        GetCompiledProgramPath(ShortStr("PROG.SRC"), path);
        return std::string(path.View());
    }
    bool Saved() { return GetFileAttributesA(ProgramFile().c_str()) != INVALID_FILE_ATTRIBUTES; }
    TProgramModule* Module() { return compiler_->Holder()->Module; }
    // Makes a copy, so the bytes stay usable for comparison after something is appended to the
    // module or another program is compiled.
    Bytes Code() { return Bytes(Module()->Code, Module()->Code + Module()->CodeLength); }
    std::uint8_t RunIt() { return RunStatements(Module()); }
    // The module's code run as the program runs it (decoded where it can be)
    // or statement by statement by the byte code alone.
    std::uint8_t RunDecodedOrByteCode(bool decoded)
    {
        // RunStatements may use the decoded form of the program. The loop below instead starts at
        // offset 0 and takes one statement after another from the byte code, which gives the tests
        // two independent ways to run the same program and compare them.
        if (decoded)
            return RunIt();
        Module()->CodeOffset = 0;
        std::uint8_t result = ResultFailed;
        do
            result = RunStatement(Module());
        while (result == ResultDone);
        // The two ways can stop with different codes, since a single statement reports more kinds
        // of outcome than a whole run. Everything but a failure is folded into ResultEnd, so that
        // the results of both ways can be compared directly.
        return result == ResultFailed ? ResultFailed : ResultEnd;
    }
    TTypedValue* LocalValue(const std::string& name)
    {
        // Variables keep their names in code page 1251, so the UTF-8 name of the test is converted
        // before comparing. Null means that the program has no such local; some tests expect that.
        // The value found stays the property of the module.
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
        // The number is taken out of the buffer without looking at the type that came with it. A
        // test that cares whether the variable really holds a number must ask GetValue itself.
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
    bool Logical(const std::string& name)
    {
        TTypedValue* local = LocalValue(name);
        EXPECT_NE(local, nullptr) << name;
        ValueBuffer v;
        ValueType t = 0;
        if (local != nullptr)
            local->GetValue(v, t);
        // A missing variable fails the test and then reads as false, so an expectation of false
        // still cannot pass unnoticed: the failure above is already recorded.
        return local != nullptr && v.Logical();
    }
    // A library file in code page 866 from UTF-8 lines.
    void Library(const std::string& name, const std::vector<std::string>& lines)
    {
        // The file goes into the current folder, where the import finds it by its name without the
        // extension. The name is remembered for TearDown, so library files do not leak from one
        // test into the next.
        WriteLibraryFile(name, lines);
        files_.push_back(name);
    }
    // Russian letters of code page 1251 in UTF-8.
    static std::string Utf8(const std::string& text)
    {
        std::string out;
        for (unsigned char ch : text) {
            // Bytes from 0xC0 up are the letters А to я, which lie in one unbroken run from
            // U+0410. The letter А, 0xC0, becomes 0x410 and is written as the two bytes D0 90.
            // Lower bytes pass through unchanged, which is right for the Latin letters, digits and
            // signs of the messages.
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
        // Despite its name it joins the texts of all messages, each followed by a bar. It serves
        // mostly as the explanation printed with a failed check.
        std::string out;
        for (const std::string& text : MessageTexts())
            out += Utf8(text) + " | ";
        return out;
    }

    // Null until the first Compile of a test. Some tests put a compiler of their own here, and it
    // is then freed like the others.
    TCompiler* compiler_ = nullptr;
    // A handler table for each compiler made (the compiler owns it).
    THandlerTable* (*MakeHandlers)() = nullptr;
    // The folder and flags as they were before the test; TearDown writes them back after the
    // test's files are gone.
    TCompiledFolderSetting savedFolder_;
    // Names of files to remove after the test. A file that is not there does no harm, since the
    // result of the removal is not looked at.
    std::vector<std::string> files_;
};

TEST_F(CompileTest, SourceGivesTheExactBytes)
{
    // Variables are numbered in the order in which the compiler first meets them, so the first
    // name of each source is local 0 and the next new one local 1. The expected bytes below rely
    // on that.
    const Bytes x0 = Local(0);
    // Each entry pairs a source with the complete code of the program, the final end opcode
    // included. Comparing the whole code and not a part of it also catches bytes that are written
    // too much.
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
        // The part that sets up library variables is empty, because these programs import nothing.
        // Without this check the start of the main code could be shifted into that part and still
        // compare equal.
        EXPECT_EQ(Module()->InitLength, 0u);
    }
}

// An import with a library variable's initial value, a function with a
// by-reference parameter called from the program, and the routine's own
// code: parameter transfers, the result, the return point and the copy-back.
TEST_F(CompileTest, RoutinesAndImportsGiveTheExactBytes)
{
    // The first parameter is passed by reference and changed, the second by value, and the result
    // is set from the second. So the change in the caller's variable and the returned value differ
    // and cannot be taken for each other.
    Library("CTBYTES.LVL", {"ПЕРЕМЕННАЯ Счет = 7", "ПРОЦЕДУРА ЧИСЛО: Плюс(ПЕРЕМЕННАЯ ЧИСЛО: v; ЧИСЛО: k)",
                            "  v = v + k", "  Плюс = k", "КОНЕЦ_ПРОЦЕДУРЫ"});
    ASSERT_TRUE(Compile({"ИМПОРТ (\"CTBYTES\")", "y = 1", "z = Плюс(y, Счет)"})) << FirstMessage();
    // The initial value of a library variable becomes an ordinary assignment to a global, placed
    // before the main code.
    const Bytes declarations = AssignForm(1, 1, Num(7), Global(0));
    // The routine has number 0 as the first one called. The argument y is passed as a reference,
    // while Счет goes by value as a whole variable expression that names global 0.
    const Bytes call = CallOf(0, TypeNumber, {ByRef(Local(0), TypeNumber), ByValue(Var(Global(0), 1), TypeNumber)});
    EXPECT_EQ(Code(), Cat({declarations, AssignForm(0, 1, Num(1), Local(0)),
                           AssignForm(0, 1, CallExpr(call, TypeNumber), Local(1)), {OpEnd}}));
    // The length of the set-up part is exactly the one declaration, so the program's own first
    // statement begins right behind it.
    EXPECT_EQ(Module()->InitLength, Len(declarations));
    ASSERT_EQ(compiler_->Holder()->Routines.size(), 1u);
    const TCompiledRoutine* routine = compiler_->Holder()->Routines[0];
    // The body starts with one transfer per parameter, in order, into locals 0 and 1. The
    // assignment to the routine's own name appears as a result statement, not as an assignment to
    // a variable.
    const Bytes body = Cat({{OpParameter, TransferByReference, TypeNumber}, Local(0), {OpParameter, 0, TypeNumber},
                            Local(1),
                            AssignForm(0, 1, Bin(OperatorAdd, 1, OperandVariable, Local(0), OperandVariable, Local(1)),
                                       Local(0)),
                            {OpResult}, Var(Local(1), TypeNumber)});
    EXPECT_EQ(routine->Code, Cat({body, {OpResetParameters}, {OpParameter, TransferOut | TransferByReference, TypeNumber},
                                  Local(0), {OpEnd}}));
    // A return has to reach the copy-back of the by-reference parameters, so the return point lies
    // behind the body and before the reset. If it pointed to the end opcode instead, an early
    // return would lose the caller's changes.
    EXPECT_EQ(routine->ReturnPoint, Len(body));
    EXPECT_EQ(routine->ResultType, TypeNumber);
    EXPECT_EQ(routine->Locals.size(), 2u);
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    // With y = 1 and Счет = 7 the routine adds 7 to its first parameter, and the copy-back makes y
    // 8. The result is the second parameter, so z is 7.
    EXPECT_EQ(Number("y"), 8);
    EXPECT_EQ(Number("z"), 7);
}

TEST_F(CompileTest, PositionRecordsFollowEveryOpcode)
{
    ASSERT_TRUE(Compile({"x = 5", "СТОП"}, CodePositionRecords)) << FirstMessage();
    // Assignment: the position after the whole statement; stop: after its word.
    const Bytes expected = Cat({{OpAssign}, U16(0xFFFE), U16(1), {6}, {0, 1}, Num(5), Local(0), {OpStop}, U16(0xFFFE),
                                U16(2), {5}, {OpEnd}, U16(0xFFFE), U16(2), {1}});
    EXPECT_EQ(Code(), expected);
    EXPECT_TRUE(compiler_->Holder()->PositionRecords);
    // A lone statement appended to a module carries its record as well.
    SourceLineNo = 4;
    SourceColumn = 9;
    ASSERT_TRUE(EmitStatementToModule(compiler_, Module(), OpStop));
    const Bytes code = Code();
    // One opcode and its five-byte record make six bytes. The earlier code must stay as it was,
    // which is why only the tail is compared with the new statement.
    ASSERT_EQ(code.size(), expected.size() + 6);
    EXPECT_EQ(Bytes(code.end() - 6, code.end()), Cat({{OpStop}, U16(0xFFFE), U16(4), {9}}));
}

// Compiled programs run from their decoded form exactly as statement by
// statement through the byte code: the same result, values and run-time
// messages at the same positions, also in the second run from the cache.
TEST_F(CompileTest, DecodedRunsMatchTheByteCode)
{
    // The routines are nested in one another on purpose: Добавить changes a by-reference parameter
    // with the result of Удвоить, so calls, copy-backs and results have to agree in both ways of
    // running.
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
    // Each program computes for a while and then runs into an error, so that values, message and
    // position can be compared together. In the first one the loop adds 4 * i for i from 1 to 5,
    // which is 60, and y becomes 61; y - 61 is then 0 and the division inside the library routine
    // fails.
    const std::vector<std::vector<std::string>> programs = {
        {"ИМПОРТ (\"CTLIB9\")", "y = 1", "ЦИКЛ ДЛЯ (i = 1, 5) Добавить(y, Удвоить(i)) КОНЕЦ_ЦИКЛА",
         "x = Обратное(y - 61)"},
        {"s = 0", "ЦИКЛ ДЛЯ (i = 1, 5) s = s + i * 2 - i / 4", "  ЕСЛИ i = 3 ТО s = s / (i - 3) КОНЕЦ_ЕСЛИ",
         "КОНЕЦ_ЦИКЛА"},
        {"t = \"\"", "ЦИКЛ ДЛЯ (j = 1, 200) t = t + \"ab\" КОНЕЦ_ЦИКЛА", "n = t + 1"},
        // A text appended to itself (its block moves as it grows, up to the
        // longest text), texts made shorter and grown again in their block.
        {"t = \"abc\"", "ЦИКЛ ДЛЯ (j = 1, 9) t = t + t КОНЕЦ_ЦИКЛА", "u = t", "t = \"x\"",
         "ЦИКЛ ДЛЯ (j = 1, 3) t = t + u u = \"yz\" КОНЕЦ_ЦИКЛА", "ЦИКЛ ДЛЯ (j = 1, 40) t = \"\" t = t + \"q\" + u КОНЕЦ_ЦИКЛА",
         "t = \"\"", "ЦИКЛ ДЛЯ (j = 1, 70) t = t + \"abcd\" КОНЕЦ_ЦИКЛА", "n = u + 1"},
        {"ЦИКЛ ДЛЯ (i = 1, 20) a[i] = i * 3 КОНЕЦ_ЦИКЛА", "s = 0",
         "ЦИКЛ ПО_МАССИВУ (v = a!k) s = s + v КОНЕЦ_ЦИКЛА", "x = a[99]"},
        {"ЦИКЛ ДЛЯ (i = 40, 1, -1) a[i * 7] = i КОНЕЦ_ЦИКЛА", "a[\"я\"] = 5", "a[\"\"] = 1", "t = \"\"", "s = 0",
         "ЦИКЛ ПО_МАССИВУ (v = a!k) t = t + k + \",\" s = s + v * 2 КОНЕЦ_ЦИКЛА", "a[\"я\"] = \"b\"",
         "ЦИКЛ ПО_МАССИВУ (v = a!k) s = s + v КОНЕЦ_ЦИКЛА"},
        {"x = 0", "ЦИКЛ ПОКА (x < 10) x++", "ЕСЛИ x > 6 ТО y = -x + 50% ИНАЧЕ y = x КОНЕЦ_ЕСЛИ", "КОНЕЦ_ЦИКЛА",
         "z = 1", "ЦИКЛ ДЛЯ (k = 1, 4000) z = z * 1000000000 КОНЕЦ_ЦИКЛА"},
        {"s = 0", "ЦИКЛ ДЛЯ (i = 9, 1, -2) s = s * 3 - i КОНЕЦ_ЦИКЛА", "ЦИКЛ ДЛЯ (j = 1, 3, 0) s = s + j КОНЕЦ_ЦИКЛА",
         "ЦИКЛ ДЛЯ (k = 1, 3, -1) s = 0 КОНЕЦ_ЦИКЛА", "x = s / (j - j)"},
    };
    for (const auto& source : programs) {
        std::string outcomes[2];
        // Index 0 collects what the byte code gives, index 1 what the decoded form gives. The
        // program is compiled again for each, so neither run can profit from what the other left
        // in the module.
        for (int decoded = 0; decoded < 2; ++decoded) {
            ASSERT_TRUE(Compile(source, CodePositionRecords)) << source[1] << FirstMessage();
            // The second pass runs the same module again. For the decoded way this is the run that
            // finds the decoded form already there, and it must not differ from the first.
            for (int pass = 0; pass < 2; ++pass) {
                ClearScriptMessages();
                // Variables keep their values between runs, so they are emptied before each pass.
                // Otherwise the second pass would start with the numbers and types left by the
                // first.
                for (TTypedValue* local : Module()->Locals->Items)
                    TypedValueSetType(*local, TypeNone);
                const std::uint8_t result = RunDecodedOrByteCode(decoded != 0);
                std::string& text = outcomes[decoded];
                text += std::to_string(result) + "|";
                // Line and column are part of the compared text. An error found at the right value
                // but reported at another statement would therefore still show as a difference.
                for (TScriptMessage* message : ScriptMessages().Messages)
                    text += std::string(message->TextView()) + "@" + std::to_string(message->Line) + ":" +
                            std::to_string(message->Column) + "|";
                for (TTypedValue* local : Module()->Locals->Items) {
                    ValueBuffer value;
                    ValueType type = TypeNone;
                    local->GetValue(value, type);
                    ShortStr shown;
                    ValueToText(value, type, shown);
                    // The type is written beside the shown value, since a number 5 and a text "5"
                    // look alike as text.
                    text += std::to_string(type) + "=" + shown.Str() + "|";
                }
            }
        }
        EXPECT_EQ(outcomes[0], outcomes[1]) << source[1];
        // Every program here has to end with a message, and a message leaves an "@" in the text.
        // Without this check a program that no longer fails would pass while comparing much less
        // than it is meant to.
        EXPECT_NE(outcomes[1].find("@"), std::string::npos) << source[1];
    }
}

namespace {

// The text that the definition D holds when it is looked up next. The test sets it before each
// compile and run.
std::string DefinitionText;

// Tells the compiler that the name D exists and is a definition. Without it the name would be
// treated like any other and an assignment would make a plain local variable of it.
bool DefinitionNames(std::vector<std::pair<std::string, ValueType>>& names)
{
    names = {{"D", TypeDefinition}};
    return true;
}

// Called with a name, it answers D alone and gives null for others. Each call makes a new value
// from DefinitionText, so a change made by an earlier program does not carry over into the next.
TTypedValue* FindDefinition(std::string_view name)
{
    if (name != "D")
        return nullptr;
    TTypedValue* value = TTypedValue::Create("D", TypeDefinition);
    ValueBuffer text;
    text.Text = ShortStr(DefinitionText);
    value->SetValue(text, TypeDefinition);
    return value;
}

}  // namespace

// A definition assigned a text keeps it quoted (inner quotes doubled), so
// the next read gives that text back, also a text of digits; a number
// assigned keeps its digits. Run from the decoded form and by byte code.
TEST_F(CompileTest, DefinitionAssignedATextReadsItBack)
{
    // Both service tables are shared by the whole test program, so they are kept here and put back
    // at the end.
    const TSymbolNameSources savedNames = SymbolNameSources;
    const TScriptDataServices savedData = ScriptData;
    SymbolNameSources.Definitions = DefinitionNames;
    ScriptData.FindRequisiteOrDefinition = FindDefinition;
    // Read is what a program sees in the definition after the assignment, Stored is the text kept
    // inside it. A quoted 12 must stay a string: stored without its quotes, it would be read back
    // as the number 12, as the entry with 7 is.
    const struct {
        const char* Assigned;
        ValueType Type;
        const char* Read;
        const char* Stored;
    } cases[] = {
        {"\"Москва\"", TypeString, "Москва", "\"Москва\""},
        {"\"12\"", TypeString, "12", "\"12\""},
        {"\"ООО \"\"Ромашка\"\"\"", TypeString, "ООО \"Ромашка\"", "\"ООО \"\"Ромашка\"\"\""},
        {"\"\"", TypeString, "", "\"\""},
        {"7", TypeNumber, "7", "7"},
    };
    for (const auto& c : cases) {
        for (int decoded = 0; decoded < 2; ++decoded) {
            SCOPED_TRACE(std::string(c.Assigned) + (decoded ? " decoded" : " byte code"));
            // The definition begins as a formula that has nothing to do with the assigned value,
            // so a failed assignment cannot look like a successful one.
            DefinitionText = "2+3";
            // The last statement assigns the definition to itself. Reading removes the outer
            // quotes and undoes the doubling, and writing must add both again; a text with inner
            // quotes shows at once if one of the two steps is missing or done twice.
            ASSERT_TRUE(Compile({std::string("D = ") + c.Assigned, "a = D", "D = D"})) << FirstMessage();
            ASSERT_EQ(RunDecodedOrByteCode(decoded != 0), ResultEnd) << FirstMessage();
            TTypedValue* local = LocalValue("a");
            ASSERT_NE(local, nullptr);
            ValueBuffer value;
            ValueType type = TypeNone;
            local->GetValue(value, type);
            ShortStr shown;
            ValueToText(value, type, shown);
            EXPECT_EQ(type, c.Type);
            EXPECT_EQ(shown.Str(), Cp(c.Read));
            // The module keeps the definition it has looked up in its cache, and the assignment
            // changes that copy. The stored form is read from there, after the self-assignment.
            TTypedValue* cached = Module()->Cache->Find("D");
            ASSERT_NE(cached, nullptr);
            EXPECT_EQ(std::string(HeapStrView(cached->Text)), Cp(c.Stored));
        }
    }
    SymbolNameSources = savedNames;
    ScriptData = savedData;
}

// Decoded arithmetic does whole numbers and numbers with few fraction bits
// with integer operations: every stored bit of every result is the FPU's,
// at the edges of that form too (2^53 + 1, 2^62, 2^63 - 1, -0 results,
// products and sums too wide, inexact quotients), and also when the FPU
// rounds to 53 bits, where the integer form must step aside.
TEST_F(CompileTest, DecodedArithmeticKeepsEveryBitOfTheFpu)
{
    // The pairs sit at the borders of whole-number arithmetic. 9007199254740993 is 2^53 + 1, the
    // first whole number a 53-bit fraction cannot hold; 9223372036854775807 + 1 no longer fits
    // into a signed 64-bit number; the squares of 2^7000 pass the largest 80-bit real.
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
    // The second setting makes the FPU round each result to 53 bits. A sum of whole numbers done
    // exactly with integers would then have more digits than the FPU's, so the fast way must not
    // be taken there.
    const unsigned precisions[] = {_PC_64, _PC_53};
    for (unsigned precision : precisions) {
        struct Precision {
            // A mask of 0 changes nothing and only returns the present control word. The member is
            // initialised before the constructor's body runs, so it holds the setting from before
            // the change.
            unsigned Saved = _controlfp(0, 0);
            explicit Precision(unsigned p) { _controlfp(p, _MCW_PC); }
            // The former precision comes back at the end of each turn of the loop, also when a
            // failed check leaves the test early.
            ~Precision() { _controlfp(Saved, _MCW_PC); }
        } set(precision);
        for (const auto& [a, b] : operands) {
            // Each pair of operands goes through stepping, sums, products, comparisons, negation
            // and mixed expressions. They stand in one program, so a wrong bit in any stored
            // variable shows in the one comparison at the end. Division comes after the simpler
            // results, so that these are already stored when a divisor of 0 stops the run.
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
                const std::uint8_t result = RunDecodedOrByteCode(decoded != 0);
                std::string& text = outcomes[decoded];
                // Result and messages are compared too: a pair such as 1 and 0 ends in an error,
                // and both ways must give the same one.
                text += std::to_string(result) + "|" + FirstMessage();
                for (TTypedValue* local : Module()->Locals->Items) {
                    text += std::string(local->NameView()) + ":" + std::to_string(local->Type) + "=";
                    if (local->Type == TypeNumber) {
                        char hex[4];
                        // The bytes are written from the highest to the lowest, so the hexadecimal
                        // text reads as sign and exponent first, then the fraction. Comparing
                        // bytes and not values keeps 0 and -0 apart, which compare equal as
                        // numbers.
                        for (int i = NumberStorageSize - 1; i >= 0; --i) {
                            std::snprintf(hex, sizeof hex, "%02x", local->Value[i]);
                            text += hex;
                        }
                    }
                    text += " ";
                }
            }
            // Unlike the position test above, this one has the exact bit patterns in its text, so
            // two results that would be shown with the same decimal digits still count as
            // different.
            EXPECT_EQ(outcomes[0], outcomes[1]) << label;
            // Both ways step a variable alike; the FPU's sums tell.
            const long double stepped[] = {Number("a") + 1, Number("b") - 1};
            // The sums are formed here with the same precision setting as the program had, then
            // compared byte by byte over the stored size. This ties both ways of running to the
            // FPU itself; if they shared an error, comparing them with each other would not show
            // it.
            for (int k = 0; k < 2; ++k) {
                const long double got = Number(k == 0 ? "i" : "j");
                EXPECT_EQ(std::memcmp(&got, &stepped[k], NumberStorageSize), 0) << label << " " << k;
            }
        }
    }
    // -0 results keep their sign.
    ASSERT_TRUE(Compile({"a = 0", "b = -5", "p = a * b", "q = b * a + 0", "r = -a"})) << FirstMessage();
    // Zero times -5 and the negated zero must give -0. Adding 0 to -0 gives +0 in the usual
    // rounding, so q shows that the sign is not simply kept once it has appeared.
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    for (const char* name : {"p", "r"}) {
        EXPECT_EQ(Number(name), 0.0L) << name;
        EXPECT_TRUE(std::signbit(Number(name))) << name;
    }
    EXPECT_FALSE(std::signbit(Number("q")));
}

TEST_F(CompileTest, ZeroDivisorsAreReportedWhenTheFaultIsUnmasked)
{
    // The program's own floating-point mode unmasks the zero-divide fault:
    // no way of evaluating divides by zero, each reports it.
    struct Unmasked {
        // Reads the control word without changing it, before the constructor's body unmasks the
        // fault.
        unsigned Saved = _controlfp(0, 0);
        // Sets the mask bits of all faults except the zero divide. A division by 0 carried out by
        // the processor would now raise a fault and break off the test program, where it would
        // normally just give an infinity.
        Unmasked() { _controlfp(_MCW_EM & ~unsigned(_EM_ZERODIVIDE), _MCW_EM); }
        // The status flags are cleared before the old masks return, so that a flag left set cannot
        // raise a fault in later code.
        ~Unmasked() { _clearfp(); _controlfp(Saved, _MCW_EM); }
    } unmasked;
    // The divisor is 0 in different shapes: a plain variable, a sum of zeros, a difference, and
    // one of two divisions in a longer expression. Each is tried in both ways of running, because
    // the check for 0 has to come before the division in each of them.
    for (const char* line : {"q = a / b", "q = a / (b + b)", "q = (a + 1) / (b - b) * 2", "q = a / b - a / (b * 4)"}) {
        for (int decoded = 0; decoded < 2; ++decoded) {
            ASSERT_TRUE(Compile({"a = 1", "b = 0", line})) << line << FirstMessage();
            // Clears what the compile may have left, so the message found below comes from the
            // run.
            ClearScriptMessages();
            EXPECT_NE(RunDecodedOrByteCode(decoded != 0), ResultEnd) << line;
            EXPECT_TRUE(HasMessageStarting(TextDivideByZero)) << line << ": " << FirstMessage();
        }
    }
}

TEST_F(CompileTest, ArgumentsOfOpenTypeCompileAndAreCheckedWhenTheyRun)
{
    // A field's value or a choice between types has no type the compile
    // knows: the date's parts and the text's decimals take it, the run
    // checks what arrives.
    ASSERT_TRUE(Compile({"x = 1", "д = ДАТА_ИЗ(?(x > 0, 15, ЛОЖЬ), \"6\", 2024)",
                         "с = В_СТРОКУ(?(x > 0, 1.5, ЛОЖЬ), 6, 2)"}))
        << FirstMessage();
    // With x = 1 the first choice gives the number 15 and the date takes it as the day; the month
    // is given as the text "6" and is converted. The second choice gives 1.5, shown in a field of
    // six characters with two decimals.
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    TTypedValue* date = LocalValue("д");
    ASSERT_NE(date, nullptr);
    ValueBuffer value;
    ValueType type = 0;
    date->GetValue(value, type);
    EXPECT_EQ(value.Date(), EncodeDayNumber(15, 6, 2024));
    EXPECT_EQ(String("с"), "  1.50");

    // The first line passes a logical variable as the day, the second a choice that may be a
    // logical as the month. Both must still compile.
    for (const char* line : {"д = ДАТА_ИЗ(л, 6, 2024)", "д = ДАТА_ИЗ(1, ?(x > 0, л, 2), 2024)"}) {
        ASSERT_TRUE(Compile({"x = 1", "л = ИСТИНА", line})) << line << ": " << FirstMessage();
        ClearScriptMessages();
        // What the compile let through is refused when the value arrives: the run stops and names
        // the argument type as the reason.
        EXPECT_NE(RunIt(), ResultEnd) << line;
        EXPECT_TRUE(HasMessageStarting(TextArgumentTypeNotAllowed)) << line << ": " << FirstMessage();
    }
}

TEST_F(CompileTest, CompiledProgramsRunToTheExpectedValues)
{
    // Each entry names one variable and the number it must hold after the run. 2 ^ 3 ^ 2 is 2 ^ 9
    // = 512, since powers group from the right, while 10 - 4 - 3 is 3, since differences group
    // from the left.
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
        {{"a!1 = 5", "a!1++", "x = a!1"}, "x", 6},
        {{"d = 01.02.2003", "e = d + 10", "x = e - d"}, "x", 10},
    };
    for (const auto& c : numbers) {
        ASSERT_TRUE(Compile(c.Source)) << c.Source[0] << FirstMessage();
        ASSERT_EQ(RunIt(), ResultEnd) << c.Source[0] << FirstMessage();
        // The small tolerance lets fractions through whose last bit depends on the order of the
        // operations. The exact comparison of literals follows further down.
        EXPECT_NEAR(double(Number(c.Name)), double(c.Value), 1e-9) << c.Source[0];
    }
    ASSERT_TRUE(Compile({"s = \"a\" + \"1\"", "t = s + \"b\""})) << FirstMessage();
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    // A text that looks like a number stays a text: "a" + "1" is joined, not added.
    EXPECT_EQ(String("t"), "a1b");
    // Number literals are the nearest 80-bit reals, not widened doubles.
    ASSERT_TRUE(Compile({"x = 12.345", "y = 0.1 + 0.2", "z = 1E400 / 1E399"})) << FirstMessage();
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    // These are compared without tolerance. A literal that went through a 64-bit double would
    // already differ from 12.345L in its last bits, and 1E400 could not pass that way at all,
    // since a double ends near 1.8E308.
    EXPECT_EQ(Number("x"), 12.345L);
    EXPECT_EQ(Number("y"), 0.1L + 0.2L);
    EXPECT_EQ(Number("z"), 1e400L / 1e399L);
}

// Array elements stay sorted by their key texts byte for byte (the shorter
// first, the letters above 0x7F after the Latin ones) whatever order they
// come in, every key finds its own element again, and the array loop hands
// the keys and values over in that order, through keys of every length.
TEST_F(CompileTest, ArrayElementsKeepTheirKeyOrder)
{
    // Texts that are easy to sort wrongly: the empty key, one key that begins another, a space
    // inside, capitals beside small letters, and Ё and ё, whose codes lie apart from the other
    // Russian letters.
    const char* const texts[] = {"", "a", "ab", "a b", "b", "B", "z", "я", "яя", "Я", "ё", "Ёж"};
    std::vector<std::string> keys;
    for (int i = 1; i <= 150; ++i)
        keys.push_back(std::to_string(i));
    for (const char* text : texts)
        keys.push_back(Cp(text));
    // The expected order comes from std::string, which compares bytes as unsigned values. So "10"
    // comes before "2", and the Russian letters come behind the Latin ones.
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    // The same 150 keys arrive counting up, counting down, and from both ends towards each other.
    // In the third, i = 1 stores keys 1 and 150, i = 3 stores 3 and 148, and so on until each
    // number has come once.
    const char* const fills[] = {
        "ЦИКЛ ДЛЯ (i = 1, 150) a[i] = i КОНЕЦ_ЦИКЛА",
        "ЦИКЛ ДЛЯ (i = 150, 1, -1) a[i] = i КОНЕЦ_ЦИКЛА",
        "ЦИКЛ ДЛЯ (i = 1, 149, 2) a[i] = i a[151 - i] = 151 - i КОНЕЦ_ЦИКЛА",
    };
    for (const char* fill : fills) {
        std::vector<std::string> source = {fill};
        for (const char* text : texts)
            source.push_back(std::string("a[\"") + text + "\"] = 1000");
        // The second loop reads and rewrites each numbered element, so each key must be found
        // again after all insertions. The array loop then writes the keys it visits into b under
        // their running number, which records its order for the check.
        source.insert(source.end(), {"ЦИКЛ ДЛЯ (i = 1, 150) a[i] = a[i] + 1 КОНЕЦ_ЦИКЛА", "s = 0", "n = 0",
                                     "ЦИКЛ ПО_МАССИВУ (v = a!k) n = n + 1 b[n] = k s = s + v КОНЕЦ_ЦИКЛА"});
        ASSERT_TRUE(Compile(source)) << fill << FirstMessage();
        ASSERT_EQ(RunIt(), ResultEnd) << fill << FirstMessage();
        EXPECT_EQ(Number("n"), keys.size()) << fill;
        // The numbered elements hold i + 1 and the twelve text keys 1000 each: 11325 + 150 + 12000
        // = 23475. A key stored twice or lost would change this sum or the count above.
        EXPECT_EQ(Number("s"), 150 * 151 / 2 + 150 + 1000 * std::size(texts)) << fill;
        // The arrays are looked for in both vectors of the module, so the test does not depend on
        // where the compiler puts them.
        TArrayVariable* arrays[2] = {};
        for (TVariableVector* vector : {Module()->LocalArrays, Module()->GlobalArrays})
            for (TTypedValue* item : vector->Items)
                for (int i = 0; i < 2; ++i)
                    if (item->NameView() == (i == 0 ? "a" : "b"))
                        arrays[i] = static_cast<TArrayVariable*>(item);
        ASSERT_NE(arrays[0], nullptr);
        ASSERT_NE(arrays[1], nullptr);
        // The count is checked before the positions are read, since At below goes through as many
        // elements as there are expected keys.
        ASSERT_EQ(arrays[0]->Elements->Count, std::int32_t(keys.size())) << fill;
        arrays[0]->Settle();  // the keys added last may still wait behind the others
        // The array b is settled too, before its elements are searched by key.
        arrays[1]->Settle();
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            EXPECT_EQ(arrays[0]->Elements->At(std::int32_t(i))->NameView(), sorted[i]) << fill << " " << i;
            // The loop's n-th key.
            TTypedValue* visited = arrays[1]->Elements->Find(std::to_string(i + 1));
            ASSERT_NE(visited, nullptr) << fill << " " << i;
            EXPECT_EQ(HeapStrView(visited->Text), sorted[i]) << fill << " " << i;
        }
    }
    // Keys made of parts, a string loop variable, a missing key.
    ASSERT_TRUE(Compile({"c!\"x\"!1 = \"p\"", "c!\"x\"!10 = \"qq\"", "c!\"x\"!2 = \"r\"", "c!\"x\"!3 = \"s\"",
                         "u = \"\"", "w = \"\"", "ЦИКЛ ПО_МАССИВУ (w = c!k) u = u + k + \"=\" + w + \";\" КОНЕЦ_ЦИКЛА",
                         "y = c[\"x4\"]"}))
        << FirstMessage();
    // The last statement asks for a missing element and stops the program. The loop before it has
    // already run, so its results can still be read.
    EXPECT_EQ(RunIt(), ResultFailed);
    // Key parts are joined into one text, so c!"x"!10 has the key x10. It sorts between x1 and x2,
    // as texts do.
    EXPECT_EQ(String("u"), "x1=p;x10=qq;x2=r;x3=s;");
    // After the loop the variable keeps the last value it was given.
    EXPECT_EQ(String("w"), "s");
    EXPECT_TRUE(HasMessageStarting(TextElementNotFound)) << FirstMessage();
}

// A large array, its keys coming in orders that put most new keys inside
// the list (counting up puts "10" before "2"): every key finds its element
// again and the loop visits them all in key order.
TEST_F(CompileTest, ALargeArrayFindsEveryKeyAndKeepsItsOrder)
{
    // Large enough that new keys fall into a long, already filled list most of the time.
    const int count = 3000;
    std::vector<std::string> sorted;
    for (int i = 1; i <= count; ++i)
        sorted.push_back(std::to_string(i));
    // The same order by bytes as in the test before: 1, 10, 100, 1000, 1001 and so on.
    std::sort(sorted.begin(), sorted.end());
    const std::string last = std::to_string(count);
    // In the third filling each odd i also stores the key 3001 - i, which is even. So 1 and 3000
    // come first, then 3 and 2998, and no key comes twice.
    const std::string fills[] = {
        "ЦИКЛ ДЛЯ (i = 1, " + last + ") a[i] = i КОНЕЦ_ЦИКЛА",
        "ЦИКЛ ДЛЯ (i = " + last + ", 1, -1) a[i] = i КОНЕЦ_ЦИКЛА",
        "ЦИКЛ ДЛЯ (i = 1, " + last + ", 2) a[i] = i a[" + std::to_string(count + 1) + " - i] = " +
            std::to_string(count + 1) + " - i КОНЕЦ_ЦИКЛА",
    };
    for (const std::string& fill : fills) {
        ASSERT_TRUE(Compile({fill, "ЦИКЛ ДЛЯ (i = 1, " + last + ") a[i] = a[i] + i КОНЕЦ_ЦИКЛА", "s = 0", "n = 0",
                             "ЦИКЛ ПО_МАССИВУ (v = a!k) n = n + 1 b[n] = k s = s + v КОНЕЦ_ЦИКЛА"}))
            << fill << FirstMessage();
        ASSERT_EQ(RunIt(), ResultEnd) << fill << FirstMessage();
        EXPECT_EQ(Number("n"), count) << fill;
        // Each element holds its own number twice after the second loop, so the sum is 2 * (3000 *
        // 3001 / 2) = 9003000.
        EXPECT_EQ(Number("s"), std::int64_t(count) * (count + 1)) << fill;
        // The check of the order sits inside a search for the array b. If no such array were
        // found, the inner checks would never run; this flag makes that a failure.
        bool visitsSeen = false;
        for (TVariableVector* vector : {Module()->LocalArrays, Module()->GlobalArrays})
            for (TTypedValue* item : vector->Items)
                if (item->NameView() == "b") {
                    auto* visits = static_cast<TArrayVariable*>(item);
                    visitsSeen = true;
                    visits->Settle();
                    for (int i = 0; i < count; ++i) {
                        TTypedValue* visited = visits->Elements->Find(std::to_string(i + 1));
                        ASSERT_NE(visited, nullptr) << fill << " " << i;
                        EXPECT_EQ(HeapStrView(visited->Text), sorted[i]) << fill << " " << i;
                    }
                }
        EXPECT_TRUE(visitsSeen) << fill;
    }
}

TEST_F(CompileTest, ErrorsCarryThePositionAndSaveNothing)
{
    // Each source has one error. Text is the number of the expected message and Line the line on
    // which it must be reported, counted from 1. Sources with a correct first line show that the
    // position moves along with the text.
    const struct {
        std::vector<std::string> Source;
        std::uint16_t Text;
        int Line;
    } cases[] = {
        {{"x = 1", "y = z + 1"}, 22044, 2},
        {{"x++"}, 22069, 1},
        // An element of an array first met in the increment itself.
        {{"x!1++"}, 22069, 1},
        {{"k = 1", "x[k]--"}, 22069, 2},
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
        // The program file was deleted before the compile, so a file found now could only come
        // from this failed one.
        EXPECT_FALSE(Saved()) << c.Source.back();
        EXPECT_TRUE(HasMessageStarting(c.Text)) << c.Source.back() << ": " << FirstMessage();
        ASSERT_FALSE(ScriptMessages().Messages.empty());
        // The first message is the error itself. The summary that the compile failed comes behind
        // it and would have another position.
        const TScriptMessage* first = ScriptMessages().Messages.front();
        EXPECT_EQ(first->Line, c.Line) << c.Source.back();
        EXPECT_TRUE(HasMessageStarting(TextCompileFailed));
    }
    // The position text names the file, the line and the column.
    EXPECT_FALSE(Compile({"x = 1", "y = zz"}));
    ShortStr position;
    MessagePositionText(*ScriptMessages().Messages.front(), position);
    // The column comes first in the brackets: 7 is the place right behind "y = zz", and 2 is the
    // line.
    EXPECT_EQ(std::string(position.View()), "PROG.SRC :(7,2)");

    // Success saves; with the list option the compile list lies beside.
    ASSERT_TRUE(Compile({"x = 1"}));
    EXPECT_TRUE(Saved());
    std::string list = ProgramFile();
    // The list file has the program's path with another three-letter extension. An old one is
    // deleted first, so that finding it later proves that this compile wrote it.
    list.replace(list.size() - 3, 3, "txt");
    DeleteFileA(list.c_str());
    DisposeObject(compiler_);
    compiler_ = CreateCompiler(nullptr);
    SetCompilerSourceMode(compiler_, true);
    // The compiler is built by hand here because Compile replaces the whole option word. This adds
    // one bit to the defaults.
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
    // A library with one of each kind of declaration. The routine Ненужная uses an undeclared
    // name; it is never called, so its body is never compiled and the error must not appear.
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
    // The holder keeps what the program needs beside its main code: the routines in the order in
    // which they got their numbers, and the names of the imported libraries.
    TCompiledProgram* holder = compiler_->Holder();
    // Учетверить (0), then Добавить (1); Удвоить only from a routine body (2).
    ASSERT_EQ(holder->Routines.size(), 3u);
    EXPECT_EQ(holder->Routines[0]->Name, Cp("Учетверить"));
    EXPECT_EQ(holder->Routines[1]->Name, Cp("Добавить"));
    EXPECT_EQ(holder->Routines[2]->Name, Cp("Удвоить"));
    // The import names the same library twice, in capitals and in small letters. It must be taken
    // once and listed once.
    ASSERT_EQ(holder->LibraryNames.size(), 1u);
    EXPECT_EQ(holder->LibraryNames[0], "CTLIB1.LVL");
    // The initial value of the library's variable runs before the main code.
    EXPECT_GT(Module()->InitLength, 0u);
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    // Учетверить calls Удвоить twice, so 3 becomes 12. Добавить adds 10 and the constant 5 to y =
    // 1, which gives 16, and raises Счет from 100 to 101.
    EXPECT_EQ(Number("x"), 12);
    EXPECT_EQ(Number("y"), 16);
    EXPECT_EQ(Number("z"), 101);

    // The saved file loads into a new holder and runs alike.
    ASSERT_TRUE(Saved());
    // The loaded program is independent of the compiler: it has its own module, and its routines
    // come from the file.
    TCompiledProgram* loaded = CreateProgramFileHolder();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(LoadCompiledProgram(loaded, ShortStr(ProgramFile()), 0), LoadOk) << FirstMessage();
    ASSERT_EQ(loaded->Routines.size(), 3u);
    EXPECT_EQ(loaded->LibraryNames, holder->LibraryNames);
    ASSERT_EQ(RunStatements(loaded->Module), ResultEnd) << FirstMessage();
    ValueBuffer value;
    ValueType type = 0;
    ASSERT_GE(loaded->Module->Locals->Count(), 3u);
    // The variable is found by its position and not by its name. The main program meets x, y and z
    // in this order, so y is at index 1.
    loaded->Module->Locals->At(1)->GetValue(value, type);
    EXPECT_EQ(value.Number(), 16);
    // This holder was made by the test and does not belong to compiler_, so TearDown would not
    // free it.
    DisposeObject(loaded);

    // A name of the library used before its import is unknown.
    EXPECT_FALSE(Compile({"x = Шаг", "ИМПОРТ (\"CTLIB1\")"}));
    // The names of a library are known only from its import onwards, so the same name that works
    // in the program above is unknown one line earlier.
    EXPECT_TRUE(HasMessageStarting(22044));
    // A missing library.
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTNONE\")"}));
    EXPECT_TRUE(HasMessageStarting(TextLibraryNotOpened)) << FirstMessage();
}

TEST_F(CompileTest, RoutinesOfAnObjectTypeAndMembersByReference)
{
    // Two routines are bound to an object type and one is not. Inside a bound routine a bare
    // member name such as ВСЕГО or РАЗМЕР means the object before the dot of the call.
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
    // The list has one line, so its count doubled is 2.
    EXPECT_EQ(Number("x"), 2);
    // The font's size goes from 10 to 12 in the bound routine and to 15 in Прибавить. The last
    // step passes a property by reference, so the new value has to be written back into the object
    // when the routine ends.
    EXPECT_EQ(Number("y"), 15);
    // Each routine keeps the object type it is bound to, in the saved file
    // too (routines in the order of their first calls).
    const auto objectTypes = [](const TCompiledProgram* program) {
        std::vector<int> types;
        for (const TCompiledRoutine* routine : program->Routines)
            types.push_back(routine->ObjectType);
        return types;
    };
    // Строк2 is called first, then Увеличить, then Прибавить; 0 stands for a routine without an
    // object type.
    const std::vector<int> bound = {TypeTextLines, TypeFont, 0};
    EXPECT_EQ(objectTypes(compiler_->Holder()), bound);
    ASSERT_TRUE(Saved());
    TCompiledProgram* loaded = CreateProgramFileHolder();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(LoadCompiledProgram(loaded, ShortStr(ProgramFile()), 0), LoadOk) << FirstMessage();
    // The object types are part of the program file. Had they been lost on the way, the loaded
    // routines would look like plain ones.
    EXPECT_EQ(objectTypes(loaded), bound);
    DisposeObject(loaded);
    // A routine of one object type called on another is refused.
    EXPECT_FALSE(Compile({"ИМПОРТ(\"CTLIB9\")", "ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.Увеличить(1)"}));
    // The name Увеличить exists but belongs to fonts, so calling it on text lines is refused while
    // compiling.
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
    // The library the program imports comes first, the one it brings along second. The routines
    // refer to this list by index.
    EXPECT_EQ(holder->LibraryNames[0], "CTLIB3.LVL");
    EXPECT_EQ(holder->LibraryNames[1], "CTLIB2.LVL");
    ASSERT_EQ(holder->Routines.size(), 2u);
    // Два comes from library 0 and Один, which only Два calls, from library 1.
    EXPECT_EQ(holder->Routines[0]->SourceIndex, 0);
    EXPECT_EQ(holder->Routines[1]->SourceIndex, 1);
    // The first statement of Два is a result assignment on line 3 of its file.
    const std::vector<std::uint8_t>& code = holder->Routines[0]->Code;
    // Opcode, library number, line and column together take six bytes, and the code must be long
    // enough for them before they are read.
    ASSERT_GE(code.size(), 6u);
    EXPECT_EQ(code[0], OpResult);
    // In a routine the source number of the record is the index of its library, here 0, where the
    // main program has 0xFFFE.
    EXPECT_EQ(ReadU16(&code[1]), 0);
    EXPECT_EQ(ReadU16(&code[3]), 3);
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    EXPECT_EQ(Number("x"), 2);

    // An error in a called routine names the library file and its line.
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLIB3\")", "Плохая"}));
    ASSERT_FALSE(ScriptMessages().Messages.empty());
    const TScriptMessage* first = ScriptMessages().Messages.front();
    EXPECT_TRUE(HasMessageStarting(22044)) << FirstMessage();
    // The line is counted in the library file and not in the program, together with the file name
    // checked below. A line of the program would lead the user to the wrong text.
    EXPECT_EQ(first->Line, 7);
    EXPECT_EQ(std::string(first->FileView()), "CTLIB3.LVL");
    // Without a progress window the routine's and the compile's summaries
    // are left out.
    EXPECT_FALSE(HasMessageStarting(TextRoutineFailed)) << FirstMessage();
    EXPECT_FALSE(HasMessageStarting(TextRoutineFailedSummary));
    EXPECT_FALSE(Saved());
}

namespace {

// A progress window of the tests: every stage shown, and a stop on request.
struct TProgressLog {
    // One entry for each update the compiler sends, in order; the size of this list is also the
    // number of updates so far.
    std::vector<std::string> Stages;  // activity texts
    std::vector<std::pair<std::int32_t, std::int32_t>> Counters;
    // Counted from 1, since the update is added to Stages before the comparison. The value -1
    // never matches and lets the compile run to its end.
    int StopAt = -1;  // the update that answers "stop"
    // Both are counted, so a test can show that each window made is also finished once, also after
    // a stop.
    int Created = 0, Finished = 0;
    std::uint32_t Flags = 0;
} Progress;

// Gives a set of services that record instead of showing. The functions keep nothing in themselves
// and write to the one global log, so the log must be emptied before each compile that is to be
// judged.
TCompileProgressServices ProgressForTests()
{
    TCompileProgressServices services;
    services.Create = [](std::uint32_t flags) -> void* {
        ++Progress.Created;
        Progress.Flags = flags;
        // The address serves as the window. It only has to differ from null, which would mean that
        // no window could be made.
        return &Progress;
    };
    services.Update = [](void*, const ShortStr&, const ShortStr& activity, std::int32_t total, std::int32_t current) {
        Progress.Stages.push_back(activity.Str());
        Progress.Counters.emplace_back(total, current);
        // The answer false asks the compiler to stop. It is given at exactly one update, so a
        // compiler that went on afterwards would add further stages and be noticed.
        return int(Progress.Stages.size()) != Progress.StopAt;
    };
    // A stop is reported through the answer to an update alone, which keeps the place of the stop
    // exact.
    services.Stopped = [](void*) { return false; };
    services.Finish = [](void*) { ++Progress.Finished; };
    return services;
}

}  // namespace

TEST_F(CompileTest, ProgressStagesAndAStopByTheUser)
{
    Library("CTLIBP.LVL", {"ПРОЦЕДУРА ЧИСЛО: Два", "  Два = 2", "КОНЕЦ_ПРОЦЕДУРЫ"});
    // The services are shared by the whole test program and are put back at the end of the test.
    const TCompileProgressServices saved = CompileProgressServices;
    CompileProgressServices = ProgressForTests();
    Progress = TProgressLog();
    // One library, one called routine and two lines are enough to pass through the stages of a
    // compile that succeeds.
    ASSERT_TRUE(Compile({"ИМПОРТ (\"CTLIBP\")", "x = Два"})) << FirstMessage();
    EXPECT_EQ(Progress.Created, 1);
    EXPECT_EQ(Progress.Finished, 1);
    EXPECT_EQ(Progress.Flags, 1u);  // option flags 5: the display bits 0 and 1
    // The sequence is compared as a whole. The stage 22114 comes twice because the program has two
    // lines, and the stage of the routine carries the routine's name.
    const std::vector<std::string> expected = {
        Text(22122), Text(22114), Text(22114), Text(22115), Text(22116), Text(22118),
        Text(22119) + " " + Cp("Два"), Text(22120), Text(22121), Text(22117), Text(22123), Text(22124), Text(22125)};
    EXPECT_EQ(Progress.Stages, expected);
    // The statements count lines against the last line of the text.
    ASSERT_GE(Progress.Counters.size(), 3u);
    // The first number is the total and the second the line just reached, so the two program lines
    // give 2, 1 and 2, 2.
    EXPECT_EQ(Progress.Counters[1], std::make_pair(2, 1));
    EXPECT_EQ(Progress.Counters[2], std::make_pair(2, 2));

    // A stop at any stage fails the compile silently and saves nothing.
    for (int stop : {1, 2, 7, 8, 12}) {
        Progress = TProgressLog();
        // Set after the log has been emptied, since emptying it puts StopAt back to -1.
        Progress.StopAt = stop;
        EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLIBP\")", "x = Два"})) << stop;
        EXPECT_FALSE(Saved()) << stop;
        EXPECT_TRUE(MessageTexts().empty()) << stop << ": " << FirstMessage();
        // No further update may come after the one that was answered with a stop.
        EXPECT_EQ(int(Progress.Stages.size()), stop);
        // The window is finished after a stop as after a full compile; otherwise it would stay
        // open.
        EXPECT_EQ(Progress.Finished, 1);
    }
    // A failed compile shows the failed stage with both counters -1.
    Progress = TProgressLog();
    EXPECT_FALSE(Compile({"x = y"}));
    ASSERT_FALSE(Progress.Stages.empty());
    // The failed stage has to be the last one. A compile that fails must still tell the window
    // before it is finished.
    EXPECT_EQ(Progress.Stages.back(), Text(22126));
    EXPECT_EQ(Progress.Counters.back(), std::make_pair(-1, -1));
    EXPECT_TRUE(HasMessageStarting(TextCompileFailed)) << FirstMessage();
    // A failing routine under the window adds its own summary with its name
    // and the compile's routine summary.
    Library("CTLIBF.LVL", {"ПРОЦЕДУРА Плохая", "  x = y", "КОНЕЦ_ПРОЦЕДУРЫ"});
    Progress = TProgressLog();
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLIBF\")", "Плохая"}));
    const std::vector<std::string> texts = MessageTexts();
    // The summary is the general text followed by the routine's name, so it is compared as a whole
    // message and not by its beginning alone.
    EXPECT_NE(std::find(texts.begin(), texts.end(), Text(TextRoutineFailed) + " " + Cp("Плохая")), texts.end())
        << FirstMessage();
    EXPECT_TRUE(HasMessageStarting(TextRoutineFailedSummary));
    CompileProgressServices = saved;
}

// The compiler's code buffers start at its own setting, never below 256.
TEST_F(CompileTest, CodeBuffersStartAtTheCompilersCapacity)
{
    // The pair is the capacity asked for and the one the new buffer must have: 100 is raised to
    // 256, while 1024 and 4000 stay as they are.
    for (const auto& [setting, capacity] : {std::pair{4000, 4000}, std::pair{100, 256}, std::pair{1024, 1024}}) {
        TCompiler* compiler = CreateCompiler(nullptr);
        ASSERT_NE(compiler, nullptr);
        TCompilerSettings settings;
        settings.CodeBufferCapacity = std::uint16_t(setting);
        SetCompilerCodeOptions(compiler, settings);
        // Starts as null and is filled by the call. The buffer is freed before the compiler it was
        // made for.
        TCodeBuffer* buffer = nullptr;
        ASSERT_TRUE(NewCodeBuffer(compiler, buffer));
        EXPECT_EQ(buffer->Capacity, capacity) << setting;
        DisposeObject(buffer);
        DisposeObject(compiler);
    }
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
    // Warnings are given only when this option is set; the other tests mostly leave it out and so
    // see errors alone.
    settings.CodeOptions = CodeWarnings;
    SetCompilerCodeOptions(compiler_, settings);
    // SetCompilerSourceMode is not called, so the sections decide. The line "y = 2 НАЧАЛО" has the
    // keyword too late and is skipped as a whole, the keyword included; the section begins with
    // the next line.
    for (const char* line : {"x = нет_такого", "НАЧАЛО x = 1", "  x++", "КОНЕЦ", "y = 2 НАЧАЛО", "НАЧАЛО",
                             "ЕСЛИ x = 2 ТО ИНАЧЕ x = 5 КОНЕЦ_ЕСЛИ", "ВЫБОР (x) КОНЕЦ_ВЫБОРА",
                             "ЦИКЛ ДЛЯ (i = 1, 2) i = 3 КОНЕЦ_ЦИКЛА", "КОНЕЦ"})
        compiler_->AddLine(Cp(line));
    ASSERT_TRUE(compiler_->Run()) << FirstMessage();
    // A variable that was never compiled does not exist in the module, which shows that the line
    // was skipped and not just without effect.
    EXPECT_EQ(LocalValue("y"), nullptr);
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    // The first section leaves x = 2. The condition in the second is then true and its branch is
    // empty, so the else-part with x = 5 does not run.
    EXPECT_EQ(Number("x"), 2);
    // The empty then-branch and the assigned loop variable are warnings.
    EXPECT_TRUE(HasMessageStarting(22055));
    EXPECT_TRUE(HasMessageStarting(22059));
    // Exactly two: neither the skipped lines nor the choice without a case may add a message.
    EXPECT_EQ(ScriptMessages().Messages.size(), 2u) << FirstMessage();

    // A section without its end keyword ends at the end of the text.
    DisposeObject(compiler_);
    compiler_ = CreateCompiler(nullptr);
    compiler_->AddLine(Cp("НАЧАЛО x = 1"));
    // The text ends inside the section and nothing closes it, so the compile fails although its
    // one statement is correct.
    EXPECT_FALSE(compiler_->Run());
    EXPECT_TRUE(HasMessageStarting(TextSourceEnded)) << FirstMessage();

    // The object statement declares a variable of the object type; a
    // second one of another type is refused.
    ASSERT_TRUE(Compile({"ОБЪЕКТ(f, ТИП_ФАЙЛ)", "ОБЪЕКТ(f, ТИП_ФАЙЛ)"})) << FirstMessage();
    // Declaring the same name twice with the same type is allowed and gives two reset statements
    // for one variable, both naming local 0.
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
    // The quiet bit is added to the defaults. The error itself must still be reported; only the
    // summary is left out.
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
    // The program never calls the routine. The error still comes, because the import itself reads
    // the declarations of the whole file.
    EXPECT_TRUE(HasMessageStarting(22052)) << FirstMessage();
    ASSERT_FALSE(ScriptMessages().Messages.empty());
    EXPECT_EQ(ScriptMessages().Messages.front()->Line, 3);

    // A routine whose end keyword is missing at the end of the file; free
    // text between declarations is skipped; names may not repeat.
    Library("CTLIB5.LVL", {"какой-то текст", "ПРОЦЕДУРА ЧИСЛО: Пять", "  Пять = 5"});
    ASSERT_TRUE(Compile({"ИМПОРТ (\"CTLIB5\")", "x = Пять"})) << FirstMessage();
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    // The body of the routine reaches to the end of the file when its end keyword is missing. The
    // free line at the top has no influence on it.
    EXPECT_EQ(Number("x"), 5);
    Library("CTLIB6.LVL", {"ПЕРЕМЕННАЯ Пять = 1"});
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLIB5\", \"CTLIB6\")"}));
    EXPECT_TRUE(HasMessageStarting(TextNameTwice)) << FirstMessage();
    // The message names the earlier symbol, its kind and its library.
    {
        // The block keeps these names apart from the rest of the test. The first message is the
        // clash itself.
        const std::string text = MessageTexts().front();
        // The text is put together from resource texts in the order in which the message shows
        // them: the name that came twice, a line break, then the earlier symbol with its kind and
        // the start of the library's name.
        const std::string clash = Text(TextNameTwice) + " \"" + Cp("Пять") + "\"\r" + Text(22040) + " \"" + Cp("Пять") +
                                  "\" " + Text(22063) + " " + Text(22172) + " " + Text(14741) + " \"";
        // Compared only up to the opening quote, because the library's name behind it may carry a
        // path. Its end is checked in the next line.
        EXPECT_EQ(text.substr(0, clash.size()), clash) << FirstMessage();
        EXPECT_NE(text.find("CTLIB5.LVL\""), std::string::npos) << FirstMessage();
    }
    // An empty parameter list is refused.
    Library("CTLIB8.LVL", {"ПРОЦЕДУРА Пустая()", "КОНЕЦ_ПРОЦЕДУРЫ"});
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLIB8\")"}));
    EXPECT_TRUE(HasMessageStarting(TextParameterTypeExpected)) << FirstMessage();
    // A parameter named like a global clashes when the routine compiles.
    Library("CTLIB7.LVL", {"ПЕРЕМЕННАЯ Г = 1", "ПРОЦЕДУРА П(ЧИСЛО: Г)", "КОНЕЦ_ПРОЦЕДУРЫ"});
    // The clash appears when П is compiled, and that happens because the program calls it.
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLIB7\")", "П(1)"}));
    EXPECT_TRUE(HasMessageStarting(TextNameTwice)) << FirstMessage();
    // A declared routine that is never called gets no number.
    ASSERT_TRUE(Compile({"ИМПОРТ (\"CTLIB7\")", "y = Г"})) << FirstMessage();
    // Here the program imports the same library and calls nothing, so the clash in the parameter
    // stays unseen and the list of routines is empty.
    EXPECT_TRUE(compiler_->Holder()->Routines.empty());
    // A library routine called by its library-qualified name.
    ASSERT_TRUE(Compile({"x = [\"CTLIB5\"].Пять + 1"})) << FirstMessage();
    // The qualified name brings in the library by itself; the program has no import.
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    EXPECT_EQ(Number("x"), 6);
    // Asked whether a variable exists, a name with a library prefix is looked
    // for in that library, and a name the compiler knows as a routine or a
    // built-in is no variable: answers fixed while compiling, no error.
    Library("CTLIB10.LVL", {"ПЕРЕМЕННАЯ Счет = 7", "ПРОЦЕДУРА ЧИСЛО: Шесть", "  Шесть = 6", "КОНЕЦ_ПРОЦЕДУРЫ"});
    ASSERT_TRUE(Compile({"x = ?(ЕСТЬ_ПЕРЕМЕННАЯ([\"CTLIB10\"].Счет), 1, 0) + "
                         "?(ЕСТЬ_ПЕРЕМЕННАЯ([\"CTLIB10\"].Шесть), 10, 0) + ?(ЕСТЬ_ПЕРЕМЕННАЯ(АБС), 100, 0) + "
                         "?(ЕСТЬ_ПЕРЕМЕННАЯ(Шесть[1]), 1000, 0)"}))
        << FirstMessage();
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    // Each question has its own decimal place, so the sum tells which were answered yes. Only the
    // first may be: Счет is a variable, while Шесть is a routine and АБС a built-in. The last name
    // has a subscript and names no array.
    EXPECT_EQ(Number("x"), 1);
}

TEST_F(CompileTest, FreeTextInALibraryAsItsOptionsSay)
{
    Library("CTLIB9.LVL", {"ПРОЦЕДУРА ЧИСЛО: Семь", "  Семь = 7", "КОНЕЦ_ПРОЦЕДУРЫ", "просто текст"});
    // Static, because the query below is a plain function without a capture and must still see the
    // value that the loop sets for each case.
    static std::uint32_t options = 0;
    LibraryFileOptionsQuery = [](const ShortStr&) { return options; };
    // The full message of the error cases, put together from its resource texts, so that its
    // wording is checked as a whole.
    const std::string expected = Text(14633) + " " + Text(17125) + ", " + Text(17129) + " " + Text(14647) + " " +
                                 Text(17320);
    // The library's own options and the compiler's work together. The same free line is skipped,
    // reported as a warning or refused, depending on the two.
    struct Case {
        const char* What;
        std::uint32_t LibraryOptions, CompilerOptions;
        bool Compiles;
        // The expected message number, with 0 for the cases in which nothing may be reported at
        // all.
        std::uint16_t Message;  // 0: none
    } cases[] = {
        {"skipped silently", 0, 5, true, 0},
        {"a warning", 0x20, 5, true, TextFreeLineInLibrary},
        {"warnings off", 0x20, 5 | CompilerNoWarnings, true, 0},
        {"an error", 0x10, 5, false, 14633},
        {"strict compiler", 0, 5 | CompilerStrictLibraries, false, 14633},
    };
    for (const Case& c : cases) {
        // Has to be set before the compile, since the query is asked while the library is being
        // read.
        options = c.LibraryOptions;
        EXPECT_EQ(Compile({"ИМПОРТ (\"CTLIB9\")", "x = Семь"}, CodeWarnings, c.CompilerOptions), c.Compiles)
            << c.What << ": " << FirstMessage();
        if (c.Message == 0) {
            EXPECT_TRUE(MessageTexts().empty()) << c.What << ": " << FirstMessage();
        } else {
            EXPECT_TRUE(HasMessageStarting(c.Message)) << c.What << ": " << FirstMessage();
        }
        if (c.Message == 14633) {
            ASSERT_FALSE(ScriptMessages().Messages.empty());
            EXPECT_EQ(MessageTexts().front(), expected) << c.What;
            EXPECT_EQ(ScriptMessages().Messages.front()->Line, 4) << c.What;
        }
    }
    // The query belongs to the whole test program. Left in place, it would change how later tests
    // read their libraries.
    LibraryFileOptionsQuery = nullptr;
}

TEST_F(CompileTest, LibraryFilesChosenRefusedAndNested)
{
    // The source and a compiled library of the same name that differ.
    Library("CTLVC.LVL", {"ПРОЦЕДУРА ЧИСЛО: Какая", "  Какая = 1", "КОНЕЦ_ПРОЦЕДУРЫ"});
    // The compiled library is written directly from a list of lines and says 2 where the source
    // says 1. The result of the program therefore tells which of the two files was used.
    TNameList compiled(4, 4);
    for (const char* line : {"ПРОЦЕДУРА ЧИСЛО: Какая", "  Какая = 2 // из LVC", "КОНЕЦ_ПРОЦЕДУРЫ"})
        compiled.AddItem(CreateNameItem(Cp(line)));
    ASSERT_TRUE(WriteCompiledLibrary(ShortStr("CTLVC.LVC"), &compiled));
    // The list does not free its items by itself here, so this is done once the file is written.
    compiled.FreeAllItems();
    files_.push_back("CTLVC.LVC");
    const std::vector<std::string> program = {"ИМПОРТ (\"CTLVC\")", "x = Какая"};
    // The cases build on each other: the last one removes the source file, so cases that need both
    // files must stand before it.
    struct Choice {
        const char* What;
        std::uint32_t Options;
        bool RemoveSource;
        long double Expected;
    } choices[] = {
        {"the source wins", 5, false, 1},
        {"LVCFirst: the compiled library wins", 5 | CompilerLvcFirst, false, 2},
        {"no source: the compiled library", 5, true, 2},
    };
    for (const Choice& c : choices) {
        // TearDown will try to remove this file again, which does no harm.
        if (c.RemoveSource)
            std::remove("CTLVC.LVL");
        ASSERT_TRUE(Compile(program, 0, c.Options)) << c.What << ": " << FirstMessage();
        ASSERT_EQ(RunIt(), ResultEnd) << c.What;
        EXPECT_EQ(Number("x"), c.Expected) << c.What;
    }

    // File options: a refused library, blocks refused, a library marked
    // against nested imports, and nested imports passed over (option 0x40).
    Library("CTOPT1.LVL", {"ПРОЦЕДУРА ЧИСЛО: Три", "  Три = 3", "КОНЕЦ_ПРОЦЕДУРЫ"});
    Library("CTOPT2.LVL", {"ИСПОЛЬЗУЕТ (\"CTOPT1\")", "ОПЕРАЦИЯ", "КОНЕЦ"});
    // Static for the same reason as above: the query has no capture. Each library gets its own
    // options, so a case can mark one and leave the other plain.
    static std::uint32_t optionsOf1 = 0, optionsOf2 = 0;
    LibraryFileOptionsQuery = [](const ShortStr& name) {
        // The name may come with a path or an extension, so it is searched for the library's stem.
        // Any other library gets the options of the second.
        return name.View().find("CTOPT1") != std::string_view::npos ? optionsOf1 : optionsOf2;
    };
    // CTOPT2 imports CTOPT1 and also holds a block. So one pair of files serves for refusing a
    // library, refusing its blocks and passing over its nested import.
    struct Case {
        const char* What;
        std::uint32_t Options1, Options2, CompilerOptions;
        std::vector<std::string> Lines;
        bool Compiles;
        std::uint16_t Message;
    } cases[] = {
        {"plain", 0, 0, 5, {"ИМПОРТ (\"CTOPT2\")", "x = Три"}, true, 0},
        {"refused", 4, 0, 5, {"ИМПОРТ (\"CTOPT1\")"}, false, 22318},
        {"blocks refused", 0, 0x40, 5, {"ИМПОРТ (\"CTOPT2\")"}, false, 22322},
        {"marked, imported first by the program", 2, 0, 5, {"ИМПОРТ (\"CTOPT1\", \"CTOPT2\")"}, false, 22318},
        {"marked, first met in the library", 2, 0, 5, {"ИМПОРТ (\"CTOPT2\", \"CTOPT1\")", "x = Три"}, true, 0},
        {"nested imports passed over", 0, 0, 5 | CompilerSkipNestedImports, {"ИМПОРТ (\"CTOPT2\")", "x = Три"},
         false, 22044},
    };
    for (const Case& c : cases) {
        optionsOf1 = c.Options1;
        optionsOf2 = c.Options2;
        // The order of the names in the import matters for the marked library: named first it is
        // refused, met first through the other library it is accepted.
        EXPECT_EQ(Compile(c.Lines, 0, c.CompilerOptions), c.Compiles) << c.What << ": " << FirstMessage();
        if (c.Message != 0)
            EXPECT_TRUE(HasMessageStarting(c.Message)) << c.What << ": " << FirstMessage();
        if (c.Compiles) {
            ASSERT_EQ(RunIt(), ResultEnd) << c.What;
            // Каждый successful case reaches the routine Три through an import, directly or by way
            // of the other library.
            EXPECT_EQ(Number("x"), 3) << c.What;
        }
    }
    LibraryFileOptionsQuery = nullptr;

    // A library longer than line numbers reach is refused, not scanned.
    {
        std::ofstream out("CTLONG.LVL", std::ios::binary);
        out << std::string(0x10000, '\n') << "PROCEDURE\n";
        files_.push_back("CTLONG.LVL");
    }
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLONG\")"}));
    EXPECT_TRUE(HasMessageStarting(TextLibraryFailed)) << FirstMessage();

    // Libraries importing each other, and one importing itself: each is read
    // once, the cycle ends at the library already taken.
    Library("CTCYC1.LVL", {"ИСПОЛЬЗУЕТ (\"CTCYC2\", \"CTCYC1\")", "ПРОЦЕДУРА ЧИСЛО: Раз", "  Раз = Два - 1",
                           "КОНЕЦ_ПРОЦЕДУРЫ"});
    // The two libraries name each other, and the first also names itself. Раз needs Два from the
    // other file, so the cycle must not only end but leave the names of both known.
    Library("CTCYC2.LVL", {"ИСПОЛЬЗУЕТ (\"CTCYC1\")", "ПРОЦЕДУРА ЧИСЛО: Два", "  Два = 2", "КОНЕЦ_ПРОЦЕДУРЫ"});
    ASSERT_TRUE(Compile({"ИМПОРТ (\"CTCYC1\", \"CTCYC2\")", "x = Раз"})) << FirstMessage();
    // Each library has one entry, although each is named more than once.
    EXPECT_EQ(compiler_->Holder()->LibraryNames.size(), 2u);
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    // Два gives 2, and Раз takes 1 from it.
    EXPECT_EQ(Number("x"), 1);
}

namespace {

// A compiler of another part that lists the declared routines and marks
// one of them for compiling although the program does not call it.
class TListingCompiler : public TCompiler {
public:
    // Filled by ExtraCheck during the run, so it can be read only after Run.
    std::vector<TNameKind> Listed;
    // The name of the routine to mark, in code page 1251; the test sets it before Run.
    std::string Marked;
    // Called by the compiler during its run, when the declared routines are already known. The
    // answer decides about the whole compile: false from the marking makes Run fail.
    bool ExtraCheck() override
    {
        // Each kind is one bit of the mask, so plain routines and those bound to an object type
        // are listed together.
        ListSymbolsOfKinds(this, (1u << SymbolRoutine) | (1u << SymbolBoundRoutine), Listed);
        return MarkRoutineCalled(this, {Marked, SymbolRoutine});
    }
};

}  // namespace

TEST_F(CompileTest, ADerivedCompilerMarksRoutinesForCompiling)
{
    Library("CTMARK.LVL", {"ПРОЦЕДУРА ЧИСЛО: Один", "  Один = 1", "КОНЕЦ_ПРОЦЕДУРЫ", "ПРОЦЕДУРА Два",
                           "КОНЕЦ_ПРОЦЕДУРЫ"});
    // The first name is declared in the library, the second is not. The same compiler class must
    // succeed with one and fail with the other.
    for (const char* marked : {"Два", "Нет"}) {
        ClearScriptMessages();
        auto* compiler = new TListingCompiler;
        // Making the object and constructing the compiler are two steps, so that a derived class
        // can be created first and then be set up like the standard one.
        ASSERT_TRUE(ConstructCompiler(compiler, nullptr, CompilerMain, nullptr));
        compiler->Marked = Cp(marked);
        SetCompilerSourceMode(compiler, true);
        // The quiet option keeps the summary away, so the failed case leaves the message about the
        // name and nothing about the compile as a whole.
        SetCompilerOptions(compiler, 5 | CompilerQuiet);
        SetModuleSourceFile(compiler, "PROG.SRC");
        compiler->AddLine(Cp("ИМПОРТ (\"CTMARK\")"));
        compiler->AddLine(Text(17073));
        const bool known = std::string(marked) == "Два";
        EXPECT_EQ(compiler->Run(), known) << FirstMessage();
        // The list is filled in both cases, since listing comes before marking.
        ASSERT_EQ(compiler->Listed.size(), 2u);
        EXPECT_EQ(compiler->Listed[0].Name, Cp("Два"));
        EXPECT_EQ(compiler->Listed[1].Kind, SymbolRoutine);
        if (known) {
            // Exactly one routine is compiled: the marked one. Один is declared as well, but
            // neither called nor marked.
            ASSERT_EQ(compiler->Holder()->Routines.size(), 1u);
            EXPECT_EQ(compiler->Holder()->Routines[0]->Name, Cp("Два"));
        } else {
            EXPECT_TRUE(HasMessageStarting(22044)) << FirstMessage();
            EXPECT_FALSE(HasMessageStarting(TextCompileFailed));
        }
        // This compiler is local to the loop and not held by the fixture, so it is freed here.
        DisposeObject(compiler);
    }
}

TEST_F(CompileTest, DigitSuffixNamesReadAsArrayElements)
{
    // Without the option a12 is an undeclared name.
    EXPECT_FALSE(Compile({"a!1 = 5", "x = a12"}));
    EXPECT_TRUE(HasMessageStarting(22044));
    ASSERT_TRUE(Compile({"a!12 = 5", "x = a12"}, CodeDigitSuffixArrays)) << FirstMessage();
    // With the option the name a12 is read as the stem a and the key 12, and finds the element
    // stored with a!12.
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    EXPECT_EQ(Number("x"), 5);
    // An unknown stem is a question; "No" is remembered for the compile.
    Questions = 0;
    // The box function is replaced for two compiles with different answers and put back after the
    // second.
    const MessageBoxFunction saved = BoxFunction;
    BoxFunction = AnswerNo;
    EXPECT_FALSE(Compile({"b1 = 1", "b2 = 2", "x = b3"}, CodeDigitSuffixArrays));
    // Three names share the stem b, yet there is a single question: the answer for the stem is
    // kept for the rest of the compile.
    EXPECT_EQ(Questions, 1);
    BoxFunction = AnswerYes;
    ASSERT_TRUE(Compile({"b1 = 1", "x = b1 + 1"}, CodeDigitSuffixArrays)) << FirstMessage();
    BoxFunction = saved;
    // The counter runs on from the first compile, so 2 means one more question. The answer is not
    // carried over from one compile to the next.
    EXPECT_EQ(Questions, 2);
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    EXPECT_EQ(Number("x"), 2);
    // After "Yes" b1 is the element 1 of the array b, so no plain variable of that name may exist.
    EXPECT_EQ(LocalValue("b1"), nullptr);
}

TEST_F(CompileTest, HostileSourcesFailWithoutCrashing)
{
    // Nesting deeper than the interpreter runs is refused.
    std::vector<std::string> deep(1, "x = ");
    // Three hundred open brackets, one on each line, so that the nesting grows and the lines stay
    // short. The compile has to stop with a message before its own calls become too deep.
    for (int i = 0; i < 300; ++i)
        deep.push_back("(");
    deep.push_back("1");
    EXPECT_FALSE(Compile(deep));
    EXPECT_TRUE(HasMessageStarting(TextNestingTooDeep)) << FirstMessage();
    // The same depth again, made of statements instead of brackets, since the two are nested by
    // different parts of the compiler.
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
    // A fixed start makes the same sequence on each run, so a source that fails can be found again
    // by its round.
    std::uint32_t state = 12345;
    // The state moves on first, then 15 of its upper bits are returned; the low bits of such a
    // generator repeat after a short while.
    auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7fff; };
    const char pieces[] = "()[]!\".,;:#+-*/^%=<>_ 0123456789aZ";
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> lines = seeds[round % 3];
        // One to three edits for each round: enough to break a source in varied ways and few
        // enough that some still compile.
        for (int edits = 1 + int(next() % 3); edits > 0; --edits) {
            std::string& line = lines[next() % lines.size()];
            // An empty line has no position to choose, and a remainder by 0 must not be taken.
            // Inserting at 0 is still possible there, while the other two edits check for it
            // themselves.
            const std::size_t at = line.empty() ? 0 : next() % line.size();
            switch (next() % 3) {
            // The size of the array includes the closing zero, which is left out so that no zero
            // byte enters the source.
            case 0: line.insert(at, 1, pieces[next() % (sizeof pieces - 1)]); break;
            case 1: if (!line.empty()) line.erase(at, 1); break;
            default: if (!line.empty()) line[at] = pieces[next() % (sizeof pieces - 1)]; break;
            }
        }
        if (Compile(lines)) {
            ASSERT_GT(Module()->CodeLength, 0u);
            // Code without the end opcode would let the interpreter run on behind its last
            // statement.
            EXPECT_EQ(Module()->Code[Module()->CodeLength - 1], OpEnd);
        }
    }
}

// Mutated library files imported at compile time, their routines compiled
// and the program run: any outcome but a crash, and a failed compile saves
// no program file.
TEST_F(CompileTest, MutatedLibrariesNeverCrashTheCompile)
{
    std::vector<std::string> seed;
    // The seed has a line of nearly each kind a library may hold: a nested import, variables, an
    // array, a constant, routines with both kinds of parameters and a block. So an edit can hit
    // the reading of any of them.
    for (const char* line : {"ИСПОЛЬЗУЕТ (\"CTFUZZ2\")", "ПЕРЕМЕННАЯ ЧИСЛО: Итого", "ПЕРЕМЕННАЯ Ставка = 5 * 2",
                             "ПЕРЕМЕННАЯ Строки[]", "КОНСТАНТА Шаг = 3", "ПРОЦЕДУРА ЧИСЛО: Сумма(ЧИСЛО: a, b)",
                             "  Сумма = a + b + Шаг", "КОНЕЦ_ПРОЦЕДУРЫ",
                             "ПРОЦЕДУРА Удвоить(ПЕРЕМЕННАЯ ЧИСЛО: v; ЧИСЛО: k)", "  v = v * 2 + k",
                             "  ЕСЛИ v > 100 ТО ВОЗВРАТ КОНЕЦ_ЕСЛИ", "  Строки!1 = v", "КОНЕЦ_ПРОЦЕДУРЫ",
                             "ОПЕРАЦИЯ", "  x = 1", "КОНЕЦ"}) {
        std::string text = Cp(line);
        // The lines are converted in place to the code page of library files before they are
        // changed. They are then written as they are, so an edit may also produce bytes that no
        // converted text would have.
        AnsiToOemBytes(text.data(), text.size());
        seed.push_back(text);
    }
    Library("CTFUZZ2.LVL", {"ИСПОЛЬЗУЕТ (\"CTFUZZ\")", "ПРОЦЕДУРА ЧИСЛО: Три", "  Три = 3", "КОНЕЦ_ПРОЦЕДУРЫ"});
    // Noted before the first file is written, so it is removed even if the test stops inside the
    // loop.
    files_.push_back("CTFUZZ.LVL");
    // A fixed seed again, so that each run tries the same 150 libraries.
    std::mt19937 random(144);
    for (int round = 0; round < 150; ++round) {
        std::vector<std::string> lines = seed;
        MutateLines(lines, random);
        {
            std::ofstream out("CTFUZZ.LVL", std::ios::binary);
            for (const std::string& line : lines)
                out << line << "\r\n";
        }
        // The call uses the library's routines and variables, so their changed bodies are compiled
        // as well and not only their declarations read.
        if (Compile({"ИМПОРТ (\"CTFUZZ\")", "x = Сумма(2, Три)", "n = 4", "Удвоить(n, 1)", "y = Итого + Ставка"})) {
            EXPECT_TRUE(Saved());
            // The result is not looked at: a changed program may well end with an error, and it is
            // enough that it ends.
            RunIt();
        } else {
            EXPECT_FALSE(Saved());
        }
    }
}

// Built-ins with arguments compiled and run: each form's compile half must
// write exactly what its run half reads back.
class CompileFormsTest : public CompileTest {
protected:
    // The program's code ends with the case's call and exactly its operands,
    // and run under stand-in bodies the built-in sees what the case expects.
    template <class Case>
    void ExpectCallAndRun(const Case& c, TBuiltinDescriptor* builtin);
};

TEST_F(CompileFormsTest, CompiledCallsRunToTheExpectedValues)
{
    // Values that come from built-ins. An entry with several questions gives each its own decimal
    // place: in the sum 1111 the first four elements exist, while the missing key and the array
    // that was never declared add nothing.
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
        // Elements asked for when the call runs: by constant and variable
        // keys, a missing key, an array never declared.
        {{"Мас[1] = 5", "Мас[\"a\"] = 1", "к = 1", "н = 2",
          "x = ?(ЕСТЬ_ПЕРЕМЕННАЯ(Мас!1), 1, 0) + ?(ЕСТЬ_ПЕРЕМЕННАЯ(Мас[1]), 10, 0) + "
          "?(ЕСТЬ_ПЕРЕМЕННАЯ(Мас!\"a\"), 100, 0) + ?(ЕСТЬ_ПЕРЕМЕННАЯ(Мас[к]), 1000, 0) + "
          "?(ЕСТЬ_ПЕРЕМЕННАЯ(Мас[н]), 10000, 0) + ?(ЕСТЬ_ПЕРЕМЕННАЯ(Нет[1]), 100000, 0)"},
         "x", 1111},
        // Day 0 is a date; only a text with "*" is a mask.
        {{"x = ДЕНЬ(01.01.1900) + (02.01.1900 - 01.01.1900) * 10"}, "x", 11},
        {{"s = \"a;b\"", "x = ?(\"a\" = s, 1, 0) + ?(s = \"a;b\", 10, 0) + ?(\"ab\" = \"a*;x\", 100, 0)"}, "x", 110},
    };
    for (const auto& c : numbers) {
        // Each case on its own: one that fails to compile or run leaves the others to tell.
        if (!Compile(c.Source)) {
            // Records the failure and goes on with the next case, where an assertion would end the
            // test and hide how the others behave.
            ADD_FAILURE() << c.Source.back() << FirstMessage();
            continue;
        }
        if (RunIt() != ResultEnd) {
            ADD_FAILURE() << c.Source.back() << FirstMessage();
            continue;
        }
        EXPECT_NEAR(double(Number(c.Name)), double(c.Value), 1e-9) << c.Source.back();
    }
    // The same for text results. Several entries leave out the last argument, so the default the
    // compiler writes in its place is tested together with the value.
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

// The thirteen methods of a text-lines object compiled and run: sorting
// with the options U, I and D, a line replaced (number and string), loaded
// from and saved to a text file (file and optional logical), and exchanged
// with a named collection.
TEST_F(CompileFormsTest, TextLinesMethodsCompiledAndRun)
{
    // The program creates this file itself, so the fixture is told to remove it.
    files_.push_back("CTLINES.TXT");
    ASSERT_TRUE(Compile({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(\"b\")", "t.ДОБАВИТЬ(\"A\")", "t.ДОБАВИТЬ(\"a\")",
                         "t.СОРТИРОВАТЬ(\"I\")",
                         "s1 = t.ТЕКСТ_СТРОКИ(1) + t.ТЕКСТ_СТРОКИ(2) + t.ТЕКСТ_СТРОКИ(3)",
                         "t.СОРТИРОВАТЬ(\"iu\")", "s2 = t.ТЕКСТ_СТРОКИ(1) + t.ТЕКСТ_СТРОКИ(2)",
                         "t.СОРТИРОВАТЬ(\"D\")", "t.СОХРАНИТЬ(2, \"c\")", "n1 = t.НАЙТИ_ПО_УСЛОВИЯМ(\"c\")",
                         "f1 = t.НАЙТИ(\"z\")", "t.УДАЛИТЬ(1)", "t.ДОБАВИТЬ(\"d\")", "n2 = t.ВСЕГО",
                         "ОБЪЕКТ(f, ТИП_ФАЙЛ)", "f = СОЗДАТЬ_ФАЙЛ(\"CTLINES.TXT\")", "t.ЗАПИСАТЬ(f)", "f.ЗАКРЫТЬ",
                         "f = ОТКРЫТЬ_ФАЙЛ(\"CTLINES.TXT\")", "ОБЪЕКТ(u, ТИП_СТРОКИ)", "u.ЧИТАТЬ(f)", "f.ЗАКРЫТЬ",
                         "eq = u = t", "f = ОТКРЫТЬ_ФАЙЛ(\"CTLINES.TXT\")", "u.ЧИТАТЬ(f, ИСТИНА)", "f.ЗАКРЫТЬ",
                         "n3 = u.ВСЕГО", "s3 = u.ТЕКСТ_СТРОКИ(1)", "ok1 = t.ОТДАТЬ_СПИСОК(\"$rows\")",
                         "t.ОЧИСТИТЬ", "n4 = t.ВСЕГО", "ok2 = t.ВЗЯТЬ_СПИСОК(\"$rows\")", "n5 = t.ВСЕГО"}))
        << FirstMessage();
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    EXPECT_EQ(String("s1"), "aAb");
    EXPECT_EQ(String("s2"), "ab");
    EXPECT_EQ(Number("n1"), 2);
    EXPECT_EQ(Number("n2"), 2);
    // Read with the logical true, the whole file becomes a single line, line ends included.
    // Without it the lines come back one by one, which the comparison in eq shows.
    EXPECT_EQ(Number("n3"), 1);
    EXPECT_EQ(String("s3"), "c\r\nd\r\n");
    // Clearing the list after it was handed over shows that the collection keeps the lines on its
    // own: n5 is 2 again after n4 was 0.
    EXPECT_EQ(Number("n4"), 0);
    EXPECT_EQ(Number("n5"), 2);
    EXPECT_FALSE(Logical("f1"));
    EXPECT_TRUE(Logical("eq"));
    EXPECT_TRUE(Logical("ok1"));
    EXPECT_TRUE(Logical("ok2"));
    // A line number outside the list stops the run with its message.
    ASSERT_TRUE(Compile({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.УДАЛИТЬ(1)"})) << FirstMessage();
    EXPECT_NE(RunIt(), ResultEnd);
    EXPECT_TRUE(HasMessageStarting(22202)) << FirstMessage();
}

// Automation calls compiled and run: member names, argument lists with
// variables written back, and a result variable.
TEST_F(CompileFormsTest, AutomationCallsCompiledAndRun)
{
    // The test server is registered for as long as this object lives, which must cover the run
    // below.
    const TTestServerRegistration registration;
    // The argument list in brackets passes plain values, and variables behind the keyword. Those
    // are filled by the server, so h and n must have been given a type before the call.
    ASSERT_TRUE(Compile({"ОБЪЕКТ(o, ТИП_COM)", "ok = o.СОЗДАТЬ_ОБЪЕКТ(\"\", \"\", \"LvTest.Server\", \"USEDOC\")",
                         "r = 0", "c = o.ВЫЗВАТЬ(\"Total\", (20, 22), r)", "h = \"\"", "n = 0",
                         "o.ВЫЗВАТЬ(\"Split\", (\"ab cd\", ПЕРЕМЕННАЯ h, ПЕРЕМЕННАЯ n))", "o.ЗАПИСАТЬ(\"Title\", \"x\" + h)",
                         "t = o.ЧИТАТЬ(\"Title\")", "e = o.СУЩЕСТВУЕТ", "o.ЗАКРЫТЬ", "e2 = o.СУЩЕСТВУЕТ"}))
        << FirstMessage();
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    // The result variable takes the sum 20 + 22.
    EXPECT_EQ(Number("r"), 42);
    EXPECT_EQ(Number("n"), 5);
    // The text was put together from "x" and the h that the call had written back, so it proves
    // both the write-back and the property's way there and back.
    EXPECT_EQ(String("t"), "xab");
    EXPECT_TRUE(Logical("ok"));
    EXPECT_TRUE(Logical("c"));
    EXPECT_TRUE(Logical("e"));
    // The same question is asked before and after closing the object, and only the second answer
    // may be no.
    EXPECT_FALSE(Logical("e2"));
}

TEST_F(CompileFormsTest, AWrongArgumentTypeIsACompileErrorAtItsPlace)
{
    // The wrong argument stands in the first position of some calls and in the second of others,
    // and once on the second line, so the message's line is tested as well.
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

// Reads the code and then frees the record, because the run half hands the account over to the
// body. It may therefore be called once for each pointer of a block. A missing account shows as
// "-".
std::string AccountCode(void* record)
{
    auto* account = static_cast<TAccountRecord*>(record);
    const std::string code = account != nullptr ? account->Code.Str() : "-";
    DisposeObject(account);
    return code;
}

// Cuts the fraction off, so 1.5 shows as 1. Cases in which the fraction matters go through
// ValueToText instead.
std::string ShownNumber(long double x) { return std::to_string(std::int64_t(x)); }
// Whether an object reference of a block is there.
std::string Shown(const void* object) { return object != nullptr ? "L" : "-"; }

// Turns an argument block into text by reading it at fixed offsets, as the real body of the form
// would. What the block owns is freed here as well, since no real body runs in the tests. A
// changed block layout has to be followed here, or the text will show wrong values.
void SeeBlock(void* block)
{
    const TArgumentForm* form = FormById(SeenForm);
    // The block is wrapped together with the size its form gives, and the fields are read through
    // this wrapper by their byte offsets.
    const TBlock b(block, form != nullptr ? form->BlockSize : 0);
    switch (SeenForm) {
    case 7: Seen = AccountCode(b.Pointer(0)); break;
    case 11: Seen = AccountCode(b.Pointer(0)) + "|" + std::to_string(b.Date(4)); break;
    case 12:
    case 13: Seen = ShownNumber(b.Number(0)) + "|" + ShownNumber(b.Number(10)); break;
    case 14:
    case 15:
    case 16:
        // The three balance forms share one layout: two accounts, two dates and a byte. In the
        // cases below that byte is 1 when a second account is given and 0 when it is not.
        Seen = AccountCode(b.Pointer(0)) + "|" + AccountCode(b.Pointer(4)) + "|" + std::to_string(b.Byte(12)) + "|" +
               std::to_string(b.Date(8)) + "|" + std::to_string(b.Date(10));
        break;
    case 17:
    case 151: {
        // The text lies outside the block and only its address is inside, so it is freed after it
        // has been copied.
        char* text = static_cast<char*>(b.Pointer(0));
        Seen = std::string(text != nullptr ? text : "") + (SeenForm == 17 ? "|" + std::to_string(b.Byte(4)) : "");
        CStrFree(text);
        break;
    }
    case 18:
    case 73: {
        // The type byte lies behind the value and says how to read it. A list has a type number of
        // its own, and its value is the number of the selected item.
        const std::uint8_t type = b.Byte(512);
        ValueBuffer value;
        b.GetValue(256, value);
        ShortStr shown;
        if (type == AskValueListType)
            shown = ShortStr(ShownNumber(value.Number()));
        else
            ValueToText(value, type, shown);
        // A bound that was left out is stored as the largest number, with either sign. It is shown
        // as a word, since cutting it to a 64-bit integer would give nothing meaningful.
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
        // The list of items belongs to the block. It is freed only now, after its names have been
        // copied into the text.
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
        // Posting and its check share this layout. The date is shown only when its presence byte
        // is set, so an absent date leaves a single 0 in the text.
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
        // The two bytes at 512 form one number, low byte first. It is a set of bits that tells
        // which of the optional arguments were written.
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
        // The list pointer may be null, so the loop checks it together with the count.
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
        // The two forms differ in where the text pointer and the table name lie, and the first has
        // one more byte for the driver. Choosing the offsets by the form keeps one piece of code
        // for both.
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
        // Five addresses of four bytes each follow the text, at 256, 260, 264, 268 and 272. The
        // number of those that are set is shown.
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
    case 53: {
        Seen = b.Text(0).Str();
        // Each field is shown as name, type, width and decimals, so an entry such as A:1:10:255
        // says that the width was given and the decimals were left at their default.
        auto* list = static_cast<TItemCollection*>(b.Pointer(256));
        for (std::int32_t i = 0; list != nullptr && i < list->Count; ++i) {
            auto* field = static_cast<TFieldInfo*>(list->ItemAt(i));
            ShortStr name;
            FieldInfoGetName(field, name);
            Seen += "|" + name.Str() + ":" + std::to_string(field->Type) + ":" + std::to_string(field->Width) + ":" +
                    std::to_string(field->Decimals);
        }
        FreeCreateTableArgs(block);
        break;
    }
    case 141: {
        auto* list = static_cast<TItemCollection*>(b.Pointer(0));
        Seen = list != nullptr ? std::to_string(list->Count) : "-";
        for (std::int32_t i = 0; list != nullptr && i < list->Count; ++i) {
            // The kind is shown apart from the name, because the mark at the end of the name has
            // already been cut off and turned into a number by the run half.
            auto* condition = static_cast<TFieldCondition*>(list->ItemAt(i));
            ShortStr shown;
            ValueToText(condition->Value, condition->Type, shown);
            Seen += "|" + condition->FieldName.Str() + ":" + std::to_string(condition->Kind) + ":" +
                    std::to_string(condition->Type) + ":" + shown.Str();
        }
        FreeConditionArgs(block);
        break;
    }
    case 89: {
        ValueBuffer value;
        b.GetValue(260, value);
        ShortStr shown;
        // With the byte at 258 set, the argument is an array reference left in the code and the
        // block holds no value. Showing the value then would read a buffer that was never filled.
        if (b.Byte(258) == 0)
            ValueToText(value, b.Byte(259), shown);
        Seen = std::to_string(b.Byte(0) | (b.Byte(1) << 8)) + "|" + b.Text(2).Str() + "|" + std::to_string(b.Byte(258)) +
               "|" + std::to_string(b.Byte(259)) + "|" + shown.Str();
        break;
    }
    case 142: Seen = std::to_string(b.Int(0)); break;
    case 46: {
        Seen = std::to_string(b.Byte(0)) + "|" + b.Text(1).Str() + "|";
        auto* list = static_cast<TItemCollection*>(b.Pointer(257));
        for (std::int32_t i = 0; list != nullptr && i < list->Count; ++i) {
            auto* item = static_cast<TSharedName*>(list->ItemAt(i));
            Seen += (i > 0 ? "," : "") + std::string(HeapStrView(item->Name)) + ":" + std::to_string(item->Plain) + ":" +
                    Shown(item->Variable);
        }
        FreeShareNamesArgs(block);
        break;
    }
    case 71: Seen = std::to_string(b.Byte(0) | (b.Byte(1) << 8)); break;
    case 86: Seen = b.Text(0).Str() + "|" + b.Text(256).Str(); break;
    case 38: {
        auto* chain = static_cast<TOperationFieldNode*>(b.Pointer(0));
        Seen.clear();
        // The fields form a chain, not a list with a count. Their names are copied before the call
        // below frees the chain.
        for (TOperationFieldNode* node = chain; node != nullptr; node = node->Next) {
            ShortStr name;
            GetRunDescriptorName(node->Field, name);
            Seen += (node != chain ? "," : "") + name.Str();
        }
        Seen += "|" + std::to_string(b.Byte(4));
        FreeOperationDialogArgs(block);
        break;
    }
    case 140: {
        auto* list = static_cast<TItemCollection*>(b.Pointer(5));
        Seen = std::to_string(b.Byte(0)) + "|" + Shown(b.Pointer(1)) + "|" +
               std::to_string(list != nullptr ? list->Count : 0) + ":";
        for (std::int32_t i = 0; list != nullptr && i < list->Count; ++i) {
            Seen += i > 0 ? "," : "";
            // An argument without a variable is shown with C and its value, one with a variable
            // just as V, since its value is known only when the function has written it.
            auto* input = dynamic_cast<TSheetArgument*>(static_cast<TRootObject*>(list->ItemAt(i)));
            if (input != nullptr && input->Variable() == nullptr) {
                ShortStr shown;
                ValueToText(input->Value, input->Type, shown);
                Seen += "C" + shown.Str();
            } else {
                Seen += "V";
            }
        }
        FreeSpreadsheetArgs(block);
        break;
    }
    case 137: {
        // A request carries more than fits a flat block, so it is an object of its own behind a
        // pointer. Its parts are written with their defaults too, so a part that went into the
        // wrong slot shows in the comparison.
        auto* r = static_cast<TModuleRequest*>(b.Pointer(256));
        if (r == nullptr) {
            Seen = "-";
            break;
        }
        ShortStr shown;
        ValueToText(r->Value, r->Type, shown);
        std::string subscripts;
        for (std::int32_t n : r->Subscripts)
            subscripts += std::to_string(n) + ";";
        Seen = b.Text(0).Str() + "|" + std::to_string(r->Kind) + "|" + r->Text.Str() + "|" + std::to_string(r->Type) + ":" +
               shown.Str() + "|" + r->DataType.Str() + "|" + r->Target.Str() + "|" + std::to_string(r->Index) + "|" +
               std::to_string(r->HasItem) + r->Item.Str() + "|" + subscripts + "|" + Shown(r->Variables[0]) +
               Shown(r->Variables[1]) + "|" + ShownNumber(r->Number);
        FreeModuleRequestArgs(block);
        break;
    }
    case 82: {
        auto* list = static_cast<TItemCollection*>(b.Pointer(256));
        Seen = b.Text(0).Str() + "|" + std::to_string(list != nullptr ? list->Count : 0) + ":";
        for (std::int32_t i = 0; list != nullptr && i < list->Count; ++i) {
            auto* argument = static_cast<TScriptArgument*>(list->ItemAt(i));
            ValueBuffer value;
            ValueType type = TypeNone;
            argument->GetValue(value, type);
            ShortStr shown;
            ValueToText(value, type, shown);
            // V or C tells whether the argument was passed as a variable or as a value; both have
            // a present value here, which follows the letter.
            Seen += std::string(i > 0 ? "," : "") + (argument->IsVariable() ? "V" : "C") + shown.Str();
        }
        Seen += "|" + Shown(b.Pointer(260));
        FreeMemberCallArgs(block);
        break;
    }
    case 37: {
        std::int64_t sum = 0;
        double quantity = 0, price = 0;
        // These numbers start at odd offsets, so they are copied out and not read through a typed
        // pointer. The sum is a whole number of hundredths: 12.5 appears as 1250.
        std::memcpy(&sum, b.At(261, 8), 8);
        std::memcpy(&quantity, b.At(269, 8), 8);
        std::memcpy(&price, b.At(277, 8), 8);
        Seen = std::to_string(b.Byte(256)) + "|" + b.Text(0).Str() + "|" + b.Text(51).Str() + "|" +
               std::to_string(b.Byte(252) | (b.Byte(253) << 8)) + "|" + std::to_string(sum) + "|" + b.Text(257).Str() +
               "|" + std::to_string(b.Byte(254)) + std::to_string(b.Byte(255)) + "|" + ShownNumber(quantity) + "|" +
               ShownNumber(price);
        break;
    }
    case 77: {
        ValueBuffer value;
        b.GetValue(40, value);
        ShortStr shown;
        ValueToText(value, b.Byte(296), shown);
        Seen = ShownNumber(b.Number(0)) + "," + ShownNumber(b.Number(30)) + "|" + shown.Str() + "|" +
               std::to_string(b.Byte(296)) + "|" + ShownNumber(b.Number(297)) + "," + ShownNumber(b.Number(307)) + "," +
               ShownNumber(b.Number(317)) + "|" + b.Text(327).Str() + "|" + std::to_string(b.Byte(583)) + "|" +
               Shown(b.Pointer(584));
        break;
    }
    case 58: {
        Seen = Shown(b.Pointer(0)) + "|" + b.Text(4).Str() + "|" + b.Text(260).Str() + "|" + ShownNumber(b.Number(516)) +
               "|" + ShownNumber(b.Number(526)) + "|" + std::to_string(b.Int(536)) + "|";
        auto* options = static_cast<TItemCollection*>(b.Pointer(540));
        for (std::int32_t i = 0; options != nullptr && i < options->Count; ++i) {
            auto* option = static_cast<TChoiceOption*>(options->ItemAt(i));
            // An option holds either a number or a text, and its type says which of its two fields
            // is the valid one.
            Seen += (i > 0 ? "," : "") + std::to_string(option->Kind) + ":" +
                    (option->Type == TypeNumber ? ShownNumber(option->Number) : option->Text.Str());
        }
        FreeChoiceListArgs(block);
        break;
    }
    case 28:
    case 29: {
        // title|help|operations|table|columns|row|key|handler kinds|options
        Seen = b.Text(RecordListTitleAt).Str() + "|" +
               std::to_string(b.Byte(RecordListHelpAt) | (b.Byte(RecordListHelpAt + 1) << 8)) + "|" +
               std::to_string(b.Byte(RecordListOperationsAt) | (b.Byte(RecordListOperationsAt + 1) << 8)) + "|" +
               Shown(b.Pointer(RecordListTableAt)) + "|";
        // The columns come first as fields with name, caption, width and flags, then the row, the
        // key column, the kinds of the handlers and last the options in the order they were
        // written.
        auto* columns = static_cast<TItemCollection*>(b.Pointer(RecordListColumnsAt));
        for (std::int32_t i = 0; columns != nullptr && i < columns->Count; ++i) {
            auto* column = static_cast<TFieldInfo*>(columns->ItemAt(i));
            Seen += std::string(i > 0 ? "," : "") + std::string(HeapStrView(column->Name)) + ":" +
                    std::string(HeapStrView(column->Caption)) + ":" + std::to_string(column->Width) + ":" +
                    std::to_string(column->Flags);
        }
        Seen += "|" + std::to_string(b.Int(RecordListRowAt)) + "|" + std::to_string(b.Int(RecordListKeyAt)) + "|h";
        if (auto* handlers = static_cast<TListHandlers*>(b.Pointer(RecordListHandlersAt)))
            for (const auto& handler : *handlers)
                Seen += std::to_string(handler->Kind);
        Seen += "|";
        auto* options = static_cast<TItemCollection*>(b.Pointer(RecordListOptionsAt));
        for (std::int32_t i = 0; options != nullptr && i < options->Count; ++i) {
            auto* option = static_cast<TListOption*>(options->ItemAt(i));
            ShortStr shown;
            ValueToText(option->Value, option->Type, shown);
            Seen += (i > 0 ? "," : "") + std::to_string(option->Kind) + option->Name + ":" + shown.Str();
        }
        FreeRecordListArgs(block);
        break;
    }
    case 47: {
        auto* copy = static_cast<TObjectVariable*>(b.Pointer(0));
        Seen = Shown(copy) + "|" + ShownNumber(b.Number(4)) + "|" + std::to_string(b.Byte(14));
        // The posting in the block is a copy made for the body, so it is freed here; the program's
        // own variable is not touched.
        if (copy != nullptr)
            DisposeObject(copy);
        break;
    }
    default: Seen = "?";
    }
}

// The forms whose references stay in the code for the body: the stand-in
// reads them as the body would.
std::string SeeArrayOperand(TScriptContext* run, void* block)
{
    // The routine numbers stay in the code behind the call, and the block holds only how many
    // there are. Each fetch moves the module on by two bytes. All of them have to be taken, or the
    // next statement would be read from the middle of the list.
    if (SeenForm == 71) {
        std::string numbers;
        const TBlock b(block, 2);
        for (int i = 0, count = b.Byte(0) | (b.Byte(1) << 8); i < count; ++i) {
            const std::uint8_t* at = RunArgumentReaders.FetchCode(run, 2);
            numbers += at != nullptr ? "#" + std::to_string(at[0] | (at[1] << 8)) : "#none";
        }
        return "|" + numbers;
    }
    // One form always leaves an array reference in the code, the other only when its flag says so.
    // Reading a reference that is not there would take bytes of the next statement.
    const bool reference = SeenForm == 142 || (SeenForm == 89 && TBlock(block, 516).Byte(258) != 0);
    if (!reference)
        return "";
    std::uint32_t count = 0;
    auto* module = dynamic_cast<TRunModule*>(run);
    // Counting the elements is the simplest proof that the reference led to the right array: the
    // arrays of the test programs have two elements.
    return module != nullptr && ArrayCountOperand(module, count) ? "|n" + std::to_string(count) : "|none";
}

bool SeeFunction(TScriptContext* run, void* block, ValueBuffer& value, ValueType& type)
{
    // The operand is read first and kept aside, because SeeBlock starts the text anew. It is added
    // at the end.
    const std::string counted = SeeArrayOperand(run, block);
    SeeBlock(block);
    Seen += counted;
    // A function must leave a value. An empty one without a type is enough, since the test
    // programs call these functions as statements.
    value.Clear();
    type = TypeNone;
    return true;
}

// Differs from SeeFunction only in having no value to give back. Both exist because a built-in has
// one body of each kind.
bool SeeProcedure(TScriptContext* run, void* block)
{
    const std::string counted = SeeArrayOperand(run, block);
    SeeBlock(block);
    Seen += counted;
    return true;
}

// Answers any code with a new record of that code, so the forms can look up accounts without a
// chart of accounts. The record passes to the caller; in these tests AccountCode frees it.
TAccountRecord* StandInAccount(std::string_view code, bool) { return new TAccountRecord(code, 0, "stand-in"); }

// The stand-in bodies in place of a built-in's own while it lives.
class TStandInBodies {
public:
    // Sets both bodies, whichever kind the built-in is, and notes the form so that SeeBlock knows
    // the layout. Clearing Seen makes a body that is never called visible as an empty text.
    TStandInBodies(TBuiltinDescriptor* builtin, int form)
        : builtin_(builtin), procedure_(builtin->Procedure), function_(builtin->Function)
    {
        SeenForm = form;
        Seen.clear();
        builtin->Procedure = SeeProcedure;
        builtin->Function = SeeFunction;
    }
    // The descriptor is shared by all programs of the process, so its own bodies come back as soon
    // as the object's block ends, also when a check fails.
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

// Does both halves of a form's test with one table entry: it first compares the bytes the compile
// wrote, then runs them and compares what arrives. The program must already be compiled, and the
// case must be its last statement. The case type is left open, because each test has its own local
// struct with the same member names.
template <class Case>
void CompileFormsTest::ExpectCallAndRun(const Case& c, TBuiltinDescriptor* builtin)
{
    const Bytes code = Code();
    // The argument count in the head is 0, since a form writes its operands in its own way and not
    // as counted arguments.
    const Bytes call = Cat({{OpCall}, CallHead(c.Procedure ? CallProcedure : CallFunction, c.Id, c.Result, 0),
                            c.Operands, {OpEnd}});
    // The tail is compared, because the programs begin with declarations of their own. The length
    // check keeps the iterator below from moving in front of the start.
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

TEST_F(CompileFormsTest, AccountingAndDialogFormsCompileAndLoadBack)
{
    const DayNumber d1 = EncodeDayNumber(1, 3, 2024), d2 = EncodeDayNumber(31, 3, 2024);
    // A date that was not given stays at this mark, so it appears in the expected texts of the
    // balance forms.
    const std::string end = std::to_string(kNoDate);
    BuiltinHost.AccountByCode = StandInAccount;
    // A whole year as the reporting period. The price without a date is then asked for 1 January
    // 2025, the day after the period's end.
    BuiltinHost.ReportingPeriod = [](DayNumber& first, DayNumber& last) {
        first = EncodeDayNumber(1, 1, 2024);
        last = EncodeDayNumber(31, 12, 2024);
    };
    // Shorthand for the operands that stand for arguments left out: an empty text for the account
    // and the marking date.
    const Bytes none = Str(""), mark = Date(kNoDate);
    const long double largest = std::numeric_limits<long double>::max();
    // Each entry has the source of a call, the exact operands the compiler must write for it, and
    // the text of the block when they have been loaded again. Calls with and without their
    // optional arguments stand side by side, since they differ in the operands and not in the
    // number of slots.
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
        // The name ends at the bracket. A call without brackets has none, and the whole text is
        // then the name.
        name = name.substr(0, name.find('('));
        TBuiltinDescriptor* builtin = FindBuiltinByName(table, name);
        ASSERT_NE(builtin, nullptr) << c.Source;
        // The name was used to find the built-in, the number will be compared in the code. If the
        // two no longer belong together, the test stops here and not at a difference of bytes.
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
    // Both lines depend on the type of the answer: the first joins texts, the second adds a
    // number, because a choice from a list answers with the item's number.
    ASSERT_TRUE(Compile({"s = ВВОД(\"p\", \"a\") + \"b\"", "n = ВВОД(\"p\", [\"a\"]) + 1"})) << FirstMessage();
    BuiltinHost = TBuiltinHost();
}

// The descriptor of a form's built-in by its id, and its name.
TBuiltinDescriptor* BuiltinWithId(bool procedure, std::uint16_t id, std::string& name)
{
    // The search goes through the table by number, so a test needs to know the number and not the
    // Russian name. The name is handed back for use in the source, in code page 1251; it is left
    // unchanged when nothing is found.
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
    // As above, with the arguments alone as source, since the name comes from the table. Where a
    // presence byte is written, 1 does not always mean "given": some forms write 1 for an argument
    // that was left out, and the expected bytes record this for each form.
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
        {92, true, 61, 0, "(\"t\", \"c\", 2.6, \"v\")", Cat({Str("t"), Str("c"), Num(2.6L), Str("v")}), "t|c|3|2|v"},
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
        {95, false, 168, 4, "(\"L\", 2.4, ok, who)", Cat({{0}, Str("L"), Num(2.4L), Local(1), {1}, Local(2)}),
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
         Cat({U16(63), Str("L"), Str("F"), Str("C"), Num(12), Str("A"), Str("H"), Num(2.4L)}), "L|F|63|C|12|A|H|2"},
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
        {127, true, 73, 0, "(\"v\", \"F\", 1.6)", Cat({Str("v"), Str("F"), {1}, Num(1.6L)}), "v|2|F|2"},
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
         Cat({Var(Local(0), TypeTextLines), {0x1F}, Str("P"), Str("T"), Str("O"), Num(20.4L), Num(30)}), "T|P|O|L|30|20|0"},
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
        // The font is declared for these two forms alone, because it takes the place of local 1.
        // In the other cases local 1 is the first variable named in the call itself.
        if (c.Form == 156 || c.Form == 40)
            lines.push_back("ОБЪЕКТ(f, ТИП_ШРИФТ)");
        lines.push_back(utf8);
        ASSERT_TRUE(Compile(lines))
            << c.Form << FirstMessage();
        ExpectCallAndRun(c, builtin);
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
    // An unknown word in place of a keyword is refused as such, and not taken for a new variable.
    EXPECT_TRUE(HasMessageStarting(14633)) << FirstMessage();
    ASSERT_NE(BuiltinWithId(false, 145, name), nullptr);
    EXPECT_FALSE(Compile({Utf8(name) + "(нет)"}));
    // After the table of a server query only a driver word may follow.
    ASSERT_NE(BuiltinWithId(false, 122, name), nullptr);
    EXPECT_FALSE(Compile({Utf8(name) + "(\"S\", \"T\", \"X\")"}));
    EXPECT_TRUE(HasMessageStarting(TextUnexpectedToken)) << FirstMessage();
    BuiltinHost = TBuiltinHost();
}

// A built-in lent to a form that no registered built-in of the tree carries
// by itself (the script table's methods), for the life of the object.
class TLentForm {
public:
    // Keeps the built-in's own form and sets the other. The compile and the run both go through
    // the descriptor, so the object must live through both.
    TLentForm(TBuiltinDescriptor* builtin, int form) : builtin_(builtin), form_(builtin->Form)
    {
        builtin->Form = FormById(form);
    }
    // The descriptor is shared, so the original form returns with the end of the block, whatever
    // the checks in between gave.
    ~TLentForm() { builtin_->Form = form_; }
    TLentForm(const TLentForm&) = delete;
    TLentForm& operator=(const TLentForm&) = delete;

private:
    TBuiltinDescriptor* builtin_;
    const TArgumentForm* form_;
};

TEST_F(CompileFormsTest, ListAndOutputFormsCompileAndLoadBack)
{
    // Several entries use procedure 55 as the carrier of a borrowed form, so its number appears
    // with quite different operands. The references are numbered by the common program below: x is
    // local 0, p local 1, t local 2, f local 3 and b local 4, while a is array 0.
    const struct {
        int Form;
        bool Procedure;
        std::uint16_t Id;
        ValueType Result;
        std::string Arguments;
        Bytes Operands;
        std::string Seen;
    } cases[] = {
        // A table's fields: a count, then name, type byte, width, decimals.
        {53, true, 55, 0, "(\"T.DBF\", [\"A\":ЧИСЛО:10, \"B\":СТРОКА:20, \"C\":ДАТА, \"D\":ЧИСЛО:12;2])",
         Cat({Str("T.DBF"), U16(4), Str("A"), {TypeNumber}, Num(10), Num(255), Str("B"), {TypeString}, Num(20), Str("C"),
              {TypeDate}, Str("D"), {TypeNumber}, Num(12), Num(2)}),
         "T.DBF|A:1:10:255|B:2:20:255|C:3:255:255|D:1:12:2"},
        // Conditions: the name's last "*" or "!" is the kind.
        {141, true, 55, 0, "(\"NAME*\", \"IV*\", \"SUM!\", 5, \"CODE\", \"01\")",
         Cat({U16(3), Str("NAME*"), Str("IV*"), Str("SUM!"), Num(5), Str("CODE"), Str("01")}),
         "3|NAME:2:2:IV*|SUM:1:1:5|CODE:0:2:01"},
        {141, true, 55, 0, "(\"*\", 1)", Cat({U16(1), Str("*"), Num(1)}), "1|:2:1:1"},
        // Output: flags, the file name, the "&" byte, the value or array.
        {89, true, 56, 0, "(\"x\")", Cat({U16(0), {0}, Str("x")}), "0||0|2|x"},
        {89, true, 56, 0, "(<<[\"L.LOG\"]>^5)", Cat({U16(0x1F), Str("L.LOG"), {0}, Num(5)}), "31|L.LOG|0|1|5"},
        {89, true, 56, 0, "(>\"p\")", Cat({U16(2), {0}, Str("p")}), "2||0|2|p"},
        {89, true, 56, 0, "(<&a)", Cat({U16(1), {1}, {RefLocalArray}, U32(0)}), "1||1|0||n2"},
        {142, false, 221, 1, "(a)", Cat({{RefLocalArray}, U32(0)}), "0|n2"},
        // Shared names: a library's name alone, or names with variables.
        {46, true, 33, 0, "(\"LIB\")", Cat({{1}, Str("LIB")}), "1|LIB|"},
        {46, true, 33, 0, "(\"A\", x, \"B\", x)", Cat({{0}, U16(2), Str("A"), Local(0), Str("B"), Local(0)}),
         "0||A:1:L,B:1:L"},
        // The folder dialog: a count of the texts given.
        {86, false, 125, 2, "", {0}, "|"},
        {86, false, 125, 2, "()", {0}, "|"},
        {86, false, 125, 2, "(\"T\")", Cat({{1}, Str("T")}), "T|"},
        {86, false, 125, 2, "(\"T\", \"D\")", Cat({{2}, Str("T"), Str("D")}), "T|D"},
        // A posting object: a copy, the flag that n was given and n.
        {47, true, 55, 0, "(p)", Cat({Var(Local(1), TypePosting), Logic(false), Num(-1)}), "L|-1|0"},
        {47, true, 55, 0, "(p, 3)", Cat({Var(Local(1), TypePosting), Logic(true), Num(3)}), "L|3|1"},
        // An automation member call: its arguments, values or variables
        // after the keyword, and a result variable.
        {82, true, 55, 0, "(\"M\")", Cat({Str("M"), U16(0), {0}}), "M|0:|-"},
        {82, true, 55, 0, "(\"M\", x)", Cat({Str("M"), U16(0), {1}, Local(0)}), "M|0:|L"},
        {82, true, 55, 0, "(\"M\", (2, ПЕРЕМЕННАЯ x, \"s\"), x)",
         Cat({Str("M"), U16(3), {0}, Num(2), {1}, Local(0), {0}, Str("s"), {1}, Local(0)}), "M|3:C2,V1,Cs|L"},
        // Requests to an external module: the kind, then the request's own
        // arguments, the optional ones after a byte.
        {137, false, 219, 4, "(\"M.DLL\", ОТКРЫТЬ)", Cat({Str("M.DLL"), U32(RequestOpen), {0}}), "M.DLL|1||0:|||-1|0||--|0"},
        {137, false, 219, 4, "(\"M\", ОТКРЫТЬ, \"init\")", Cat({Str("M"), U32(RequestOpen), {1}, Str("init")}),
         "M|1|init|0:|||-1|0||--|0"},
        {137, false, 219, 4, "(\"M\", ЗАКРЫТЬ)", Cat({Str("M"), U32(RequestClose)}), "M|2||0:|||-1|0||--|0"},
        {137, false, 219, 4, "(\"M\", КОМАНДА, \"a.b\")", Cat({Str("M"), U32(RequestCommand), Str("a.b")}),
         "M|5|a.b|0:|||-1|0||--|0"},
        {137, false, 219, 4, "(\"M\", ЗАПИСАТЬ_ДАННЫЕ, 5, \"Int32\", \"this\")",
         Cat({Str("M"), U32(RequestWrite), Num(5), Str("Int32"), Str("this"), {0}}), "M|6||1:5|Int32|this|-1|0||--|0"},
        {137, false, 219, 4, "(\"M\", ЧИТАТЬ_ДАННЫЕ, x, \"Int32\", \"temp\", 2, \"it\", [1, 2, 3])",
         Cat({Str("M"), U32(RequestRead), Local(0), Str("Int32"), Str("temp"), {1}, Num(2), {1}, Str("it"), {1}, U32(3),
              Num(1), Num(2), Num(3)}),
         "M|8||0:|Int32|temp|1|1it|1;2;3;|L-|0"},
        {137, false, 219, 4, "(\"M\", ЧИСЛО_ИЗ_МОДУЛЯ, x, \"Int32\", \"\", 3)",
         Cat({Str("M"), U32(RequestNumber), Local(0), Str("Int32"), Str(""), Num(3)}), "M|11||0:|Int32||-1|0||L-|3"},
        // The spreadsheet procedure: a function number, its result variable
        // and its parameters by the function's letters.
        {140, true, 77, 0, "(ЭТ_ЧИСЛО_ЛИСТОВ, x, \"H\")", Cat({{7}, Local(0), Str("H")}), "7|L|1:CH"},
        {140, true, 77, 0, "(ЭТ_РАЗМЕР_ЛИСТА, b, \"H\", x, x)", Cat({{15}, Local(4), Str("H"), Local(0), Local(0)}),
         "15|L|3:CH,V,V"},
        {140, true, 77, 0, "(ЭТ_ЗАКРЫТЬ, \"H\")", Cat({{4}, Str("H")}), "4|-|1:CH"},
        {140, true, 77, 0, "(ЭТ_ЗАПИСАТЬ_ФОРМАТ, b, \"H\", \"F\", \"0.00\")",
         Cat({{35}, Local(4), Str("H"), Str("F"), Str("0.00"), {0}}), "35|L|3:CH,CF,C0.00"},
        {140, true, 77, 0, "(ЭТ_ЗАПИСАТЬ_ФОРМАТ, b, \"H\", \"F\", \"0.00\", ИСТИНА)",
         Cat({{35}, Local(4), Str("H"), Str("F"), Str("0.00"), {1},
              CallExpr(CallHead(CallFunction, 2, TypeLogical, 0), TypeLogical)}),
         "35|L|4:CH,CF,C0.00,C" + Cp("ИСТИНА")},
        {140, true, 77, 0, "(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, b, \"H\", \"F\", 2.5, ЛОЖЬ)",
         Cat({{31}, Local(4), Str("H"), Str("F"), Num(2.5), CallExpr(CallHead(CallFunction, 3, TypeLogical, 0), TypeLogical)}),
         "31|L|4:CH,CF,C2.5,C" + Cp("ЛОЖЬ")},
        // Adding an account: each optional argument fills the first slot
        // its type fits (name, type words, sum, unit, quantity, price).
        {37, true, 9, 0, "(\"01\")", Cat({{0}, Str("01"), Bytes(6, 0)}), "0|01||3|0||00|0|0"},
        {37, true, 9, 0, "!(\"01\", \"Cash\", 12.5)", Cat({{1}, Str("01"), {1}, Str("Cash"), {0, 1}, Num(12.5), {0, 0, 0}}),
         "1|01|Cash|3|1250||00|0|0"},
        {37, true, 9, 0, "(\"41\", \"Goods\", \"П, АНАЛИТИЧЕСКИЙ\", 100, \"kilo\", 5, 20)",
         Cat({{0}, Str("41"), {1}, Str("Goods"), {1}, Str(Cp("П, АНАЛИТИЧЕСКИЙ")), {1}, Num(100), {1}, Str("kilo"), {1},
              Num(5), {1}, Num(20)}),
         "0|41|Goods|66|10000|kil|11|5|20"},
        {37, true, 9, 0, "(\"02\", 7, 3)", Cat({{0}, Str("02"), {0, 0, 1}, Num(7), {0, 1}, Num(3), {0}}), "0|02||3|700||10|3|0"},
        // A styled field: a byte of the optional parts, then the parts.
        {77, true, 47, 0, "(1, 2, 3, 4, \"v\", 5, 6, 7)",
         Cat({Num(1), Num(2), Num(3), Num(4), Str("v"), Num(5), Num(6), Num(7), {0}}), "1,4|v|2|5,6,7||0|-"},
        {77, true, 47, 0, "(1, 2, 3, 4, 9, 5, 6, 7, \"B\", f)",
         Cat({Num(1), Num(2), Num(3), Num(4), Num(9), Num(5), Num(6), Num(7), {5}, Str("B"), Var(Local(3), TypeFont)}),
         "1,4|9|1|5,6,7|B|0|L"},
        {77, true, 47, 0, "(1, 2, 3, 4, 9, 5, 6, 7, ИСТИНА)",
         Cat({Num(1), Num(2), Num(3), Num(4), Num(9), Num(5), Num(6), Num(7), {2},
              CallExpr(CallHead(CallFunction, 2, TypeLogical, 0), TypeLogical)}),
         "1,4|9|1|5,6,7||1|-"},
        // The choice from a list: a presence byte per positional argument,
        // then the options with their kinds.
        {58, false, 118, 1, "(t)", Cat({Var(Local(2), TypeTextLines), Bytes(8, 0), {0}}),
         "L|" + LoadResString(TextChoiceTitle).Str() + "||0|1|0|"},
        {58, false, 118, 1, "(t, \"T\", \"S\", 2, 3, ИСТИНА, ЛОЖЬ, ИСТИНА; НАДПИСЬ = \"m\"; СТРОК = 7)",
         Cat({Var(Local(2), TypeTextLines), {1}, Str("T"), {1}, Str("S"), {1}, Num(2), {1}, Num(3), {1},
              CallExpr(CallHead(CallFunction, 2, TypeLogical, 0), TypeLogical), {1},
              CallExpr(CallHead(CallFunction, 3, TypeLogical, 0), TypeLogical), {1},
              CallExpr(CallHead(CallFunction, 2, TypeLogical, 0), TypeLogical), {0}, {2}, {ChoiceOptionLabel}, Str("m"),
              {ChoiceOptionRows}, Num(7)}),
         "L|T|S|2|3|5|1:m,3:7"},
        {58, false, 118, 1, "(t, \"T\"; ДЕЙСТВИЕ = \"ADD\")",
         Cat({Var(Local(2), TypeTextLines), {1}, Str("T"), Bytes(7, 0), {1}, {ChoiceOptionRights}, Str("ADD")}),
         "L|T||0|1|0|4:ADD"},
        // Record lists: presence bytes of table, title and row, the named
        // flag and the column count, the columns, the key column and the
        // options; the edit variant adds its logicals and handlers.
        {28, false, 80, 1, "()", Cat({{1, 1, 1, 0}, U16(0), {0, 0}}),
         LoadResString(14729).Str() + "|1152|0|-||0|0|h|"},
        {28, false, 80, 1, "(\"T\", [*\"a\":\"Имя\":10, %\"b\"], 3; СТРОК = 3; КОЛОНКА = \"b\"; @X = 5)",
         Cat({{1, 0}, Str("T"), {0}, Num(3), {0}, U16(2), {0}, Str("a"), {0}, Str(Cp("Имя")), {0}, Num(10), {1},
              Str("b"), {1, 1}, {1}, U16(1), {3, 4}, Num(3), {7}, Str("b"), {0, 1, 'X'}, Num(5)}),
         "T|1152|0|-|A:" + Cp("Имя") + ":10:1,B::255:2|2|1|h|4:3,7:b,0X:5"},
        {28, false, 80, 1, "(\"T\", [СПИСОК_ПОЛЕЙ(\"L28\")])",
         Cat({{1, 0}, Str("T"), {1, 1}, U16(0), Str("L28"), {0, 0}}),
         "T|1152|0|-|CODE:" + Cp("Код") + ":8:1,NAME::255:4|0|1|h|"},
        {29, false, 87, 1, "(ЛОЖЬ, ИСТИНА; ЗАПРЕТ_ИЗМЕНЕНИЙ = ИСТИНА)",
         Cat({{1, 1, 1, 0}, U16(0), {2}, CallExpr(CallHead(CallFunction, 3, TypeLogical, 0), TypeLogical),
              CallExpr(CallHead(CallFunction, 2, TypeLogical, 0), TypeLogical), {0, 0, 1, 11},
              CallExpr(CallHead(CallFunction, 2, TypeLogical, 0), TypeLogical)}),
         LoadResString(14839).Str() + "|2022|22|-||0|0|h|11:" + LoadResString(17042).Str()},
        {29, false, 87, 1, "(\"E\", [\"n\":\"N\":4], 2)",
         Cat({{1, 0}, Str("E"), {0}, Num(2), {0}, U16(1), {0}, Str("n"), {0}, Str("N"), {0}, Num(4), {1}, {0, 0, 0, 0}}),
         "E|2022|23|-|N:N:4:0|1|0|h|"},
    };
    // A named list of columns has to exist before the program that refers to it runs. The flag
    // asks for the list to be made when it is not there.
    TFieldListEntries* named = FindFieldList("L28", true);
    ASSERT_NE(named, nullptr);
    *named = {{"code", Cp("Код"), 8, FieldListKey, ""}, {"name", "", 0, FieldListHidden, ""}};
    for (const auto& c : cases) {
        std::string name;
        TBuiltinDescriptor* builtin = BuiltinWithId(c.Procedure, c.Id, name);
        ASSERT_NE(builtin, nullptr) << c.Id;
        // Stands before the compile and in the loop's own block, so it covers the compile and the
        // run of this one case and no more.
        const TLentForm lent(builtin, c.Form);
        ASSERT_TRUE(Compile({"a!1 = 5", "a!2 = 7", "x = 1", "ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "ОБЪЕКТ(t, ТИП_СТРОКИ)",
                             "ОБЪЕКТ(f, ТИП_ШРИФТ)", "b = ИСТИНА", Utf8(name) + c.Arguments}))
            << c.Form << FirstMessage();
        // The array a has two elements in this program, which is where the n2 at the end of some
        // expected texts comes from.
        ExpectCallAndRun(c, builtin);
    }
    // Mutated argument texts: any outcome but a crash; what compiles also
    // loads back (or fails cleanly) under the stand-in bodies.
    std::uint32_t state = 2024;
    // The same generator as in the test of changed sources, with a start of its own.
    auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7fff; };
    const char pieces[] = "()[];:,=&<>^!\" 019aZ";
    for (const auto& c : cases) {
        std::string name;
        TBuiltinDescriptor* builtin = BuiltinWithId(c.Procedure, c.Id, name);
        const TLentForm lent(builtin, c.Form);
        // Twelve changed versions of each call, each with a single edit. The name of the built-in
        // stays whole, so that the edit falls on the reading of the arguments.
        for (int round = 0; round < 12; ++round) {
            std::string text = c.Arguments;
            const std::size_t at = text.empty() ? 0 : next() % text.size();
            switch (next() % 3) {
            case 0: text.insert(at, 1, pieces[next() % (sizeof pieces - 1)]); break;
            case 1: if (!text.empty()) text.erase(at, 1); break;
            default: if (!text.empty()) text[at] = pieces[next() % (sizeof pieces - 1)]; break;
            }
            if (Compile({"a!1 = 5", "x = 1", "ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "ОБЪЕКТ(t, ТИП_СТРОКИ)", "ОБЪЕКТ(f, ТИП_ШРИФТ)",
                         "b = ИСТИНА", Utf8(name) + text})) {
                // What still compiles is run as well: changed operands must be loaded or refused,
                // but must not lead outside the block or the code.
                const TStandInBodies standIn(builtin, c.Form);
                RunIt();
            }
        }
    }

    // Refused while compiling: a number field without its width, a field
    // type no table has, an empty list of conditions, an array reference to
    // a name that is no array.
    std::string name;
    // One procedure lends itself to all the refused forms, as these are never run and only the
    // reading of the arguments matters.
    TBuiltinDescriptor* carrier = BuiltinWithId(true, 55, name);
    ASSERT_NE(carrier, nullptr);
    // Each text breaks one rule of its form: something missing, too much, a wrong type or an
    // unknown word. The number of arguments is tried from both sides, such as a styled field with
    // too few numbers and with one value too many.
    const struct {
        int Form;
        std::string Arguments;
    } refused[] = {
        {53, "(\"T\", [\"A\":ЧИСЛО])"},
        {53, "(\"T\", [\"A\":ТИП_СТРОКИ])"},
        {53, "(\"T\", \"A\")"},
        {141, "()"},
        {141, "(\"A\")"},
        {89, "(&x)"},
        {86, "(\"T\", \"D\", \"E\")"},
        {47, "(x)"},
        {58, "(t; НЕТ = 1)"},
        {58, "(t; СТРОК = \"a\")"},
        {58, "(t, 1)"},
        {140, "(НЕТ_ТАКОЙ, x)"},
        {140, "(ЭТ_ЗАКРЫТЬ)"},
        {140, "(ЭТ_ЗАКРЫТЬ, 1)"},
        {140, "(ЭТ_ЧИСЛО_ЛИСТОВ, \"H\")"},
        {137, "(\"M\", НЕЧТО)"},
        {137, "(\"M\", ЗАКРЫТЬ, 1)"},
        {137, "(\"M\", ЧИТАТЬ_ДАННЫЕ, x, \"Int\", \"t\", 1, \"i\", [])"},
        {82, "(\"M\", (1,), x)"},
        {82, "(\"M\", (ПЕРЕМЕННАЯ \"a\"))"},
        {37, "(\"01\", 01.03.2024)"},
        {37, "(\"01\", 1, 2, 3, \"u\")"},
        {37, "(\"01\", \"a\", \"b\", 1, \"c\", 2, 3, 4)"},
        {77, "(1, 2, 3, 4, 9, 5, 6, 7, 8)"},
        {77, "(1, 2, 3, 4, 9, 5, 6, 7, \"B\", \"C\")"},
        {77, "(1, 2, 3, 4, 9, 5, 6)"},
        {58, "(t, \"1\", \"2\", 3, 4, ИСТИНА, ИСТИНА, ИСТИНА, ИСТИНА, ИСТИНА)"},
        // Two key columns (the second one hidden), a logical in the select
        // variant, five logicals, an unknown option, a date as the row.
        {28, "([*\"a\", *\"b\":\"B\":-1])"},
        {28, "(\"T\", ИСТИНА)"},
        {29, "(1, ИСТИНА, ИСТИНА, ИСТИНА, ИСТИНА, ИСТИНА)"},
        {28, "(\"T\"; НЕТ = 1)"},
        {28, "(\"T\"; СТРОК = \"a\")"},
        {28, "(01.03.2024)"},
        {28, "([\"a\"], [\"b\"])"},
        // A constant column width beyond 255 either way.
        {28, "(\"T\", [\"a\":\"A\":256])"},
        {29, "(\"T\", [\"a\":\"A\": -300, \"b\"])"},
    };
    for (const auto& c : refused) {
        const TLentForm lent(carrier, c.Form);
        EXPECT_FALSE(Compile({"x = 1", "ОБЪЕКТ(t, ТИП_СТРОКИ)", Utf8(name) + c.Arguments})) << c.Form << " " << c.Arguments;
        // A refusal must say something. Which message it is does not matter here.
        EXPECT_FALSE(ScriptMessages().Messages.empty());
    }
    ASSERT_NE(BuiltinWithId(false, 221, name), nullptr);
    // The count of elements needs an array, and x is a plain number.
    EXPECT_FALSE(Compile({"x = 1", "y = " + Utf8(name) + "(x)"}));
    // A shared name's variable must be declared before.
    ASSERT_NE(BuiltinWithId(true, 33, name), nullptr);
    EXPECT_FALSE(Compile({Utf8(name) + "(\"A\", нет)"}));
    EXPECT_FALSE(Compile({Utf8(name) + "(\"A\", 5)"}));

    // Routines called by name: each reference is the routine's number, and
    // the reference has the routine compiled.
    Library("CTLIB71.LVL", {
        "ПЕРЕМЕННАЯ Счет = 0",
        "ПРОЦЕДУРА Раз",
        "  Счет = Счет + 1",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА Два",
        "  Счет = Счет + 2",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА ЧИСЛО: Три(ЧИСЛО: а) Три = а",
        "КОНЕЦ_ПРОЦЕДУРЫ",
    });
    TBuiltinDescriptor* callRoutines = BuiltinWithId(true, 42, name);
    ASSERT_NE(callRoutines, nullptr);
    ASSERT_EQ(callRoutines->Form, FormById(71));
    ASSERT_TRUE(Compile({"ИМПОРТ (\"CTLIB71\")", Utf8(name) + "(Два, Раз, Два)"})) << FirstMessage();
    // Two routines for three references: the repeated name shares its number. Три is neither
    // called nor referred to and is not compiled.
    EXPECT_EQ(compiler_->Holder()->Routines.size(), 2u);
    // The count comes first, then one number for each reference. Два was named first and has
    // number 0, Раз has 1, so the list is 0, 1, 0, in the order of the call and not of the
    // library.
    const Bytes call = Cat({{OpCall}, CallHead(CallProcedure, 42, 0, 0), U16(3), U16(0), U16(1), U16(0), {OpEnd}});
    const Bytes code = Code();
    ASSERT_GE(code.size(), call.size());
    EXPECT_EQ(Bytes(code.end() - std::ptrdiff_t(call.size()), code.end()), call);
    {
        const TStandInBodies standIn(callRoutines, 71);
        EXPECT_EQ(RunIt(), ResultEnd) << FirstMessage();
    }
    EXPECT_EQ(Seen, "3|#0#1#0");
    // Unknown names, a routine that needs arguments, no routine at all.
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLIB71\")", Utf8(name) + "(Четыре)"}));
    EXPECT_FALSE(ScriptMessages().Messages.empty());
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLIB71\")", Utf8(name) + "(Три)"}));
    // A routine called by its name alone gets no arguments, so one that declares a parameter
    // cannot be used this way.
    EXPECT_TRUE(HasMessageStarting(TextRoutineArgumentsFailed)) << FirstMessage();
    EXPECT_FALSE(Compile({"ИМПОРТ (\"CTLIB71\")", Utf8(name) + "()"}));
}

TEST_F(CompileFormsTest, ListAndOutputFormsTakeConstantArguments)
{
    // The same forms without a compiler: the arguments are constants, read straight from a text
    // into the block. The expected texts are of the same kind as for the compiled calls, since
    // both ways must fill the block alike.
    const struct {
        int Form;
        const char* Arguments;
        std::string Seen;
    } cases[] = {
        {53, "(\"T\", [\"A\":ЧИСЛО:10;2, \"B\":СТРОКА:5])", "T|A:1:10:2|B:2:5:255"},
        {141, "(\"A!\", 01.03.2024)", "1|A:1:3:01.03.2024"},
        {89, "(<[\"F\"]>^\"v\")", "23|F|0|2|v"},
        {89, "(7)", "0||0|1|7"},
        {46, "(\"L\")", "1|L|"},
        {86, "", "|"},
        {86, "(\"T\", \"D\")", "T|D"},
        {77, "(1, 2, 3, 4, \"v\", 5, 6, 7, \"B\", ЛОЖЬ)", "1,4|v|2|5,6,7|B|0|-"},
        {77, "(1, 2, 3, 4, \"v\", 5, 6, 7, ИСТИНА)", "1,4|v|2|5,6,7||1|-"},
        // A negative width hides the column; options keep their order.
        {28, "(\"T\", [*\"a\":\"A\":-5], 2; СТРОК = 99; СТРОК = 3; НАДПИСЬ = \"x\")",
         "T|1152|0|-|A:A:5:5|1|1|h|4:99,4:3,1:x"},
        {29, "([\"a\"], 1, ЛОЖЬ, ЛОЖЬ, ЛОЖЬ, ИСТИНА)", LoadResString(14839).Str() + "|2022|24|-|A::255:0|0|0|h|"},
        {29, "(\"T\", 1, [Д:(\"L\", \"R\"), Ж:(\"L\", \"M\")])", "T|2022|23|-||0|0|h19|"},
    };
    // The qualified name is needed. The Module of this fixture asks the compiler, and no program
    // is compiled in this test; the one of the base class stands on its own.
    TScriptModule* module = ScriptTest::Module();
    for (const auto& c : cases) {
        const TArgumentForm* form = FormById(c.Form);
        ASSERT_NE(form, nullptr);
        // The vector starts with zeros, so parts that a form does not fill have a known value.
        std::vector<std::uint8_t> block(form->BlockSize);
        // The lexer reads from one shared text, which has to be set anew before each parse.
        SetLexerText(ShortStr(Cp(c.Arguments)));
        ASSERT_TRUE(form->ParseConstants(module, block.data())) << c.Arguments << FirstMessage();
        SeenForm = c.Form;
        // Reads the block and also frees what it owns, so a block may be looked at only once.
        SeeBlock(block.data());
        EXPECT_EQ(Seen, c.Seen) << c.Form << " " << c.Arguments;
    }
    // An array and the element count need a compiled program; a width is a
    // byte.
    const struct {
        // A Text of 0 means that some message must come but its number is not fixed here.
        int Form;
        const char* Arguments;
        std::uint16_t Text;
    } refused[] = {
        {89, "(&a)", 22302},
        {142, "(a)", TextElementCountNotCompiled},
        {71, "(a)", TextRoutinesNotCompiled},
        {53, "(\"T\", [\"A\":СТРОКА:256])", 0},
        {37, "(\"01\", \"N\", \"ЧТО-ТО\")", TextBadAccountTypeWords},
        {28, "(\"T\", [СПИСОК_ПОЛЕЙ(\"НЕТ\")])", 22331},
        {28, "([*\"a\", *\"b\"])", 22222},
        {28, "(\"T\", [\"a\":\"A\":256])", 0},
    };
    for (const auto& c : refused) {
        ClearScriptMessages();
        std::vector<std::uint8_t> block(FormById(c.Form)->BlockSize);
        // Set after the block is made and right before the parse, since the text is used up by
        // reading.
        SetLexerText(ShortStr(Cp(c.Arguments)));
        EXPECT_FALSE(FormById(c.Form)->ParseConstants(module, block.data())) << c.Arguments;
        if (c.Text != 0)
            EXPECT_TRUE(HasMessageStarting(c.Text)) << c.Arguments << FirstMessage();
        else
            EXPECT_FALSE(ScriptMessages().Messages.empty()) << c.Arguments;
    }
    // The module request's own texts.
    const struct {
        // These messages are plain words of the module request and have no number, so they are
        // searched for in the joined message text. The first case gives 17 subscripts, one more
        // than are allowed.
        const char* Arguments;
        const char* Text;
    } requests[] = {
        {"(\"M\", ЗАПИСАТЬ_ДАННЫЕ, 1, \"T\", \"t\", 1, \"i\", [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17])",
         "too many subscripts"},
        {"(\"M\", НЕЧТО)", "invalid request"},
    };
    for (const auto& c : requests) {
        ClearScriptMessages();
        std::vector<std::uint8_t> block(FormById(137)->BlockSize);
        SetLexerText(ShortStr(Cp(c.Arguments)));
        EXPECT_FALSE(FormById(137)->ParseConstants(module, block.data())) << c.Arguments;
        EXPECT_NE(FirstMessage().find(c.Text), std::string::npos) << c.Arguments << FirstMessage();
    }
}

// The fields of a typical operation's dialog, as its handler table holds them.
THandlerTable* OperationFields()
{
    // Makes a new table at each call. Each compiler or module that gets one frees it, so a single
    // shared table would be freed more than once.
    THandlerTable* table = CreateHandlerTable(1, nullptr);
    for (const char* name : {"СУММА", "ДАТА", "ТЕКСТ"})
        table->Descriptors->AddItem(CreateFormFieldDescriptor(Cp(name), 1, 0, 0, 0, 10, 10));
    return table;
}

TEST_F(CompileFormsTest, OperationDialogFieldsByNameOrText)
{
    std::string name;
    TBuiltinDescriptor* builtin = BuiltinWithId(true, 5, name);
    ASSERT_NE(builtin, nullptr);
    ASSERT_EQ(builtin->Form, FormById(38));
    const std::string n = Utf8(name);
    // From here on each Compile of this test sets up its compiler with the three fields.
    MakeHandlers = OperationFields;
    // Fields may be given as names in brackets or inside one text. In both forms the block's chain
    // shows the field named last first. The closing comma in the text is allowed and adds no
    // field. The byte behind the bar is the opposite of the logical argument: left out it counts
    // as true and gives 0.
    const struct {
        std::string Arguments;
        Bytes Operands;
        std::string Seen;
    } cases[] = {
        {"", Cat({{0}, U16(0), Logic(true)}), "|0"},
        {"([СУММА, ДАТА])", Cat({{0}, U16(2), Str(Cp("СУММА")), Str(Cp("ДАТА")), Logic(true)}), Cp("ДАТА,СУММА") + "|0"},
        {"(\"ТЕКСТ, СУММА,\", ЛОЖЬ)",
         Cat({{1}, Str(Cp("ТЕКСТ, СУММА,")), CallExpr(CallHead(CallFunction, 3, TypeLogical, 0), TypeLogical)}),
         Cp("СУММА,ТЕКСТ") + "|1"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Compile({n + c.Arguments})) << c.Arguments << FirstMessage();
        const Bytes call = Cat({{OpCall}, CallHead(CallProcedure, 5, 0, 0), c.Operands, {OpEnd}});
        EXPECT_EQ(Code(), call) << c.Arguments;
        // The run looks the names up again, this time in the module, so the module needs a table
        // of its own.
        SetModuleHandlerTable(Module(), OperationFields());
        {
            const TStandInBodies standIn(builtin, 38);
            EXPECT_EQ(RunIt(), ResultEnd) << FirstMessage();
        }
        EXPECT_EQ(Seen, c.Seen) << c.Arguments;
    }
    // A name that is no field: while compiling a list, when a text loads.
    EXPECT_FALSE(Compile({n + "([СУММА, НЕТ])"}));
    // Names in brackets are checked while compiling. The same unknown name inside a text passes
    // the compile and is refused by the run, because the text might as well come from a variable.
    EXPECT_TRUE(HasMessageStarting(TextNoOperationField)) << FirstMessage();
    ASSERT_TRUE(Compile({n + "(\"НЕТ\")"}));
    SetModuleHandlerTable(Module(), OperationFields());
    {
        const TStandInBodies standIn(builtin, 38);
        EXPECT_NE(RunIt(), ResultEnd);
    }
    EXPECT_TRUE(HasMessageStarting(TextNoOperationField)) << FirstMessage();
    // Without a handler table the form refuses.
    MakeHandlers = nullptr;
    // The names are correct, but there is no table in which they could be found.
    EXPECT_FALSE(Compile({n + "([СУММА])"}));

    // Constants look the names up at once.
    TScriptModule* module = ScriptTest::Module();
    SetModuleHandlerTable(module, OperationFields());
    // Four bytes for the chain's address and one for the logical.
    std::vector<std::uint8_t> block(5);
    SetLexerText(ShortStr(Cp("([ДАТА], ЛОЖЬ)")));
    ASSERT_TRUE(FormById(38)->ParseConstants(module, block.data())) << FirstMessage();
    SeenForm = 38;
    SeeBlock(block.data());
    EXPECT_EQ(Seen, Cp("ДАТА") + "|1");
    SetLexerText(ShortStr(Cp("(\"ДАТА, НЕТ\")")));
    // The first name is known and the second is not; the call as a whole must fail.
    EXPECT_FALSE(FormById(38)->ParseConstants(module, block.data()));
}

TEST_F(CompileFormsTest, AccountingFormsTakeConstantArguments)
{
    BuiltinHost.AccountByCode = StandInAccount;
    const DayNumber d2 = EncodeDayNumber(31, 3, 2024);
    const std::string end = std::to_string(kNoDate);
    // Argument texts that use the forms' defaults appear beside complete ones. A field width or
    // number of decimals that was not given shows as 255; a size of -1 for a work table's field is
    // replaced by the one that fits the value, so "abc" gets the width 3.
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
        // Not each form need have a way to read constants, so the pointer is checked before it is
        // called through.
        ASSERT_NE(form->ParseConstants, nullptr) << c.Form;
        std::vector<std::uint8_t> block(form->BlockSize);
        SetLexerText(ShortStr(Cp(c.Arguments)));
        ASSERT_TRUE(form->ParseConstants(module, block.data())) << c.Arguments << FirstMessage();
        SeenForm = c.Form;
        SeeBlock(block.data());
        EXPECT_EQ(Seen, c.Seen) << c.Form << " " << c.Arguments;
    }
    SetLexerText(ShortStr("(\"01\", 5)"));
    // The second argument is a number, and the turnover form accepts a text or a date there.
    std::vector<std::uint8_t> block(BalanceArgsSize);
    EXPECT_FALSE(FormById(15)->ParseConstants(module, block.data()));
    // A code that names no account fails the account form; without the
    // accounts' lookup the account stays none for the family's body.
    BuiltinHost.AccountByCode = [](std::string_view, bool) -> TAccountRecord* { return nullptr; };
    SetLexerText(ShortStr("(\"01\")"));
    // The account form's block is a single address. It is cleared so that nothing from the larger
    // block before remains in it.
    block.assign(4, 0);
    // There is a lookup and it knows no such account: the call fails.
    EXPECT_FALSE(FormById(7)->ParseConstants(module, block.data()));
    BuiltinHost = TBuiltinHost();
    SetLexerText(ShortStr("(\"01\")"));
    ASSERT_TRUE(FormById(7)->ParseConstants(module, block.data()));
    // There is no lookup at all now. That is not an error of the arguments, so the form succeeds
    // and leaves the account empty.
    EXPECT_EQ(TBlock(block.data(), 4).Pointer(0), nullptr);
}

// ------------------------------------------------------------ dialog built-ins

namespace {

// Texts and styles of the boxes, one entry of each for a box, so the same index in both belongs to
// the same question.
std::vector<std::string> BoxTexts;
std::vector<UINT> BoxStyles;
// The answer the next boxes will give. SetUp puts it back to "Yes", so a test that changes it does
// not affect the next one.
int BoxReply = IDYES;
// Records what a box would have shown and answers at once. A null text is stored as an empty one,
// since a string must not be made from null.
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT style)
{
    BoxTexts.emplace_back(text ? text : "");
    BoxStyles.push_back(style);
    return BoxReply;
}

BOOL CALLBACK FindEdit(HWND child, LPARAM found)
{
    char name[32] = {};
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, "Edit") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    // Ends the search, so the first edit control wins. The windows passed over return TRUE, which
    // lets the search go on.
    return FALSE;
}

// The edit control of a built dialog.
HWND EditOf(TDialog& dialog)
{
    // Stays null if the dialog has no edit control; the search only writes here when it finds one.
    HWND edit = nullptr;
    EnumChildWindows(dialog.HWnd, FindEdit, reinterpret_cast<LPARAM>(&edit));
    return edit;
}

}  // namespace

// Runs real dialog built-ins without a user: message boxes go to RecordBox, and dialogs with
// fields are answered by a DialogAnswer that lives around the run. The base fixture is set up
// first and taken down last, since it owns the compiler.
class DialogBuiltinsTest : public CompileTest {
protected:
    void SetUp() override
    {
        CompileTest::SetUp();
        saved_ = BoxFunction;
        BoxFunction = RecordBox;
        BoxTexts.clear();
        BoxStyles.clear();
        BoxReply = IDYES;
    }
    void TearDown() override
    {
        // The real box function returns before the base fixture cleans up.
        BoxFunction = saved_;
        CompileTest::TearDown();
    }
    MessageBoxFunction saved_ = nullptr;
};

TEST_F(DialogBuiltinsTest, QuestionsAndMessagesGoThroughTheBox)
{
    // The two questions differ in the text's ending and in the default answer, and the third call
    // only informs. The order of the boxes is the order of the statements.
    ASSERT_TRUE(Compile({"a = ВОПРОС(\"Дальше?\")", "b = ВОПРОС(\"Стоп\", ЛОЖЬ)", "СООБЩЕНИЕ(\"Готово\")"}))
        << FirstMessage();
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    ASSERT_EQ(BoxTexts.size(), 3u);
    EXPECT_EQ(BoxTexts[0], Cp("Дальше?"));  // no second question mark
    // A question without a question mark gets one, with a space before it.
    EXPECT_EQ(BoxTexts[1], Cp("Стоп ?"));
    // The second button is the default only when the program gives false as the expected answer.
    // Without that argument the first button stays the default.
    EXPECT_EQ(BoxStyles[0] & MB_DEFBUTTON2, 0u);
    EXPECT_EQ(BoxStyles[1] & MB_DEFBUTTON2, UINT(MB_DEFBUTTON2));
    EXPECT_EQ(BoxTexts[2], Cp("Готово"));
    EXPECT_EQ(BoxStyles[2] & MB_ICONMASK, UINT(MB_ICONWARNING));
}

TEST_F(DialogBuiltinsTest, InputDialogsAnswerTheirValuesAndCancelValues)
{
    // A list selection past the end starts on the last item.
    ASSERT_TRUE(Compile({"a = ВВОД_ЗНАЧЕНИЯ(\"Выбор\", [\"один\", 2, \"три\"], 9)"})) << FirstMessage();
    {
        // While this object lives it answers the dialog that opens, here with OK and without
        // touching its fields. So the answer is just what the dialog started with.
        DialogAnswer answer(IDOK, nullptr);
        ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
        EXPECT_TRUE(answer.Seen);
        EXPECT_EQ(answer.HelpContext, 4203);
    }
    // The list has three items and the start was given as 9, so the last one is selected and its
    // number is the answer.
    EXPECT_EQ(Number("a"), 3);

    // Cancelled, id 149 answers the empty value of the type.
    ASSERT_TRUE(Compile({"d = ВВОД_ЗНАЧЕНИЯ(\"Дата\", 05.06.2024)"})) << FirstMessage();
    {
        DialogAnswer answer(IDCANCEL, nullptr);
        ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    }
    ValueBuffer value;
    ValueType type = 0;
    LocalValue("d")->GetValue(value, type);
    // The type is checked apart from the value: the cancelled input must still give a date, so
    // that statements behind it which expect one can work.
    EXPECT_EQ(type, TypeDate);
    EXPECT_EQ(value.Date(), EncodeDayNumber(1, 1, 1980));

    // A string of at most 400 shows 100 characters and takes 250.
    ASSERT_TRUE(Compile({"s = ВВОД_ЗНАЧЕНИЯ(\"Имя\", \"x\", 400)"})) << FirstMessage();
    LRESULT limit = 0;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            HWND edit = EditOf(d);
            // The limit is read from the control itself, while the dialog is open. A text set by
            // SetWindowText is not held back by it, so the 300 characters get into the field
            // whole.
            limit = SendMessageA(edit, EM_GETLIMITTEXT, 0, 0);
            SetWindowTextA(edit, std::string(300, 'w').c_str());
        });
        ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    }
    EXPECT_EQ(limit, 250);
    // The cut to 250 is made when the dialog hands its text over and not by the edit control.
    EXPECT_EQ(String("s"), std::string(250, 'w'));

    // A logical default asks the question with that answer first.
    ASSERT_TRUE(Compile({"l = ВВОД_ЗНАЧЕНИЯ(\"Печатать\", ЛОЖЬ)"})) << FirstMessage();
    BoxReply = IDNO;
    // For a logical default no dialog with a field opens; the question box takes its place, and
    // RecordBox answers it.
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    ASSERT_EQ(BoxStyles.size(), 1u);
    // The default was false, so the button for "No" is the one preselected.
    EXPECT_EQ(BoxStyles[0] & MB_DEFBUTTON2, UINT(MB_DEFBUTTON2));
}

TEST_F(DialogBuiltinsTest, CancellingThePlainInputStopsTheProgram)
{
    // The assignment to b stands behind the input, so it shows whether the program went on after
    // the cancel.
    ASSERT_TRUE(Compile({"a = ВВОД(\"Число\", 5)", "b = 7"})) << FirstMessage();
    {
        DialogAnswer answer(IDCANCEL, nullptr);
        RunIt();
        EXPECT_TRUE(answer.Seen);
    }
    // The stop is announced with one box of its own, which RecordBox answers.
    ASSERT_EQ(BoxTexts.size(), 1u);
    EXPECT_EQ(BoxTexts[0], Text(14666));
    TTypedValue* b = LocalValue("b");
    // The variable may exist without a value, since the compiler has already met its name. What
    // matters is that it did not get the 7.
    if (b != nullptr) {
        ValueBuffer value;
        ValueType type = 0;
        b->GetValue(value, type);
        EXPECT_NE(value.Number(), 7);
    }
}

TEST_F(DialogBuiltinsTest, TextEditorWritesBackOnlyWhenAllowed)
{
    const std::vector<std::string> head = {"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(\"один\")", "t.ДОБАВИТЬ(\"два\")"};
    // The options are letters in any case and order. The second case has the read-only letter and
    // must leave the program's list alone.
    struct Case {
        const char* options;
        bool writes;
    } cases[] = {{"L", true}, {"rl", false}};
    for (const Case& c : cases) {
        std::vector<std::string> lines = head;
        // The two statements added behind the call read the list after the dialog, so they show
        // whether its text was written back.
        lines.push_back(std::string("ok = РЕДАКТИРОВАТЬ_ТЕКСТ(t, \"Строки\", \"Правка\", \"") + c.options + "\")");
        lines.push_back("n = t.ВСЕГО");
        lines.push_back("last = t.ТЕКСТ_СТРОКИ(n)");
        ASSERT_TRUE(Compile(lines)) << FirstMessage();
        std::string shown;
        bool readOnly = false;
        {
            DialogAnswer answer(IDOK, [&](TDialog& d) {
                HWND edit = EditOf(d);
                char text[256] = {};
                GetWindowTextA(edit, text, sizeof text);
                shown = text;
                readOnly = (GetWindowLongA(edit, GWL_STYLE) & ES_READONLY) != 0;
                // The text is replaced in both cases, also in the read-only field, which a program
                // can still set. So in the second case the dialog holds new lines and closes with
                // OK, and they must be dropped all the same.
                SetWindowTextA(edit, "a\r\nb\r\nc");
            });
            ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
            EXPECT_EQ(answer.Title, Cp("Правка"));
        }
        // The lines are shown with a line end between them and none behind the last.
        EXPECT_EQ(shown, Cp("один\r\nдва")) << c.options;
        EXPECT_EQ(readOnly, !c.writes) << c.options;
        // Three new lines when writing back is allowed, the old two when it is not.
        EXPECT_EQ(Number("n"), c.writes ? 3 : 2) << c.options;
        EXPECT_EQ(String("last"), c.writes ? "c" : Cp("два")) << c.options;
    }
}

namespace {

// A run owner that has help of its own, taking it or not.
struct THelpingOwner : TWindow, TRunHelpOwner {
    using TWindow::TWindow;
    // Decides what the owner answers when it is asked for help; the test switches it between the
    // runs.
    bool Takes = false;
    std::vector<int> Asked;
    // Notes the request before answering, so that a refused request can also be checked.
    bool ShowRunHelp(std::int16_t context) override
    {
        Asked.push_back(context);
        return Takes;
    }
};

// The number of the dialog topic shown last, with 0 for none. The test clears it before each run.
int ShownTopic = 0;

} // namespace

// F1 in the input and text dialogs asks the running module's help first:
// an owner that takes it shows its help instead of the dialog's topic
// 4203, which shows when the owner declines.
TEST_F(DialogBuiltinsTest, HelpInTheInputDialogsAsksTheRunningModuleFirst)
{
    const auto savedHelp = DialogHelp;
    // Replaces the display of a help topic by a note of its number, so no help window opens.
    DialogHelp.ShowTopic = [](std::int16_t id) { ShownTopic = id; };
    auto* owner = new THelpingOwner(nullptr, "owner");
    // The owner needs a real window, since the dialogs open above it.
    ASSERT_TRUE(owner->CreateHandle());
    // One program with the input dialog and one with the text editor; both have to ask in the same
    // way.
    const std::vector<std::vector<std::string>> programs = {
        {"a = ВВОД_ЗНАЧЕНИЯ(\"Число\", 5)"},
        {"ОБЪЕКТ(t, ТИП_СТРОКИ)", "ok = РЕДАКТИРОВАТЬ_ТЕКСТ(t)"},
    };
    for (const std::vector<std::string>& lines : programs)
        for (bool takes : {true, false}) {
            ASSERT_TRUE(Compile(lines)) << FirstMessage();
            // The owner belongs to the module, so it is set again after each compile, which makes
            // a new one.
            SetRunOwner(Module(), owner);
            owner->Takes = takes;
            owner->Asked.clear();
            ShownTopic = 0;
            {
                DialogAnswer answer(IDCANCEL, [](TDialog& d) {
                    // The message that Windows sends for F1 is sent by hand to the dialog itself.
                    // It is handled before the call returns, so the dialog is cancelled only after
                    // the help was asked for.
                    HELPINFO info{sizeof info, HELPINFO_WINDOW, 0, d.HWnd, 0, {}};
                    SendMessageA(d.HWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
                });
                EXPECT_EQ(RunIt(), ResultEnd) << FirstMessage();
                EXPECT_TRUE(answer.Seen);
            }
            // The connection is cut before the module and the owner are freed, so neither is left
            // with a pointer to the other.
            SetRunOwner(Module(), nullptr);
            EXPECT_EQ(owner->Asked, std::vector<int>{4203}) << lines.back();
            // When the owner takes the request no topic may appear, and when it declines the
            // dialog's own topic does. The owner is asked exactly once either way.
            EXPECT_EQ(ShownTopic, takes ? 0 : 4203) << lines.back() << takes;
        }
    DialogHelp = savedHelp;
    DisposeObject(owner);
}

namespace {
// Each entry is one write to the output pane, so the number of entries shows how the output was
// divided.
std::vector<std::string> CompiledPaneLines;
}

TEST_F(CompileTest, ElementCountAndArrayOutputInCompiledPrograms)
{
    const auto saved = ScriptHost.OutputPaneWrite;
    CompiledPaneLines.clear();
    // A plain function without a capture, which is why the lines are collected in a global
    // variable.
    ScriptHost.OutputPaneWrite = [](const char* text) { CompiledPaneLines.emplace_back(text); };
    ASSERT_TRUE(Compile({"a[\"x\"] = 5", "a[\"y\"] = \"b\"", "n = ЧИСЛО_ЭЛЕМЕНТОВ(a)", "ВЫВОД(> & a)", "ВЫВОД(> n)"}))
        << FirstMessage();
    ASSERT_EQ(RunIt(), ResultEnd) << FirstMessage();
    // Put back right after the run, before the checks, so a failed one cannot leave the
    // replacement in place.
    ScriptHost.OutputPaneWrite = saved;
    EXPECT_EQ(Number("n"), 2);
    // An array is written in one piece: a heading with the number of elements, then each key with
    // its value in key order. The number n follows as a second write.
    EXPECT_EQ(CompiledPaneLines, (std::vector<std::string>{Text(17509) + ": 2\nx -> 5\ny -> b", "2"}));
}
