// The scripts' spreadsheet procedure over lvsheet.dll with the in-memory
// back end of the sheet tests: each function compiled and run directly
// alike, the arguments the back end receives, the refusals and their
// texts, and the readers of content letters, alignments and borders.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "accounting/typed_value.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "reports/spreadsheet_api.h"
#include "script/builtins/builtin_tables.h"
#include "script/builtins/spreadsheet_forms.h"
#include "script/builtins/spreadsheet_texts.h"
#include "script/compiler/compiler.h"
#include "script/compiler/constants.h"
#include "script/compiler/rgb_text.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/run_context.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/statement_interpreter.h"
#include "tests/reports/ansi_text.h"
#include "tests/sheet/memory_sheet.h"
#include "tests/sheet/office_servers.h"
#include "tests/unix_shell.h"

// Of script/runtime/direct_execution.h, whose keyword constants clash with
// the compiler's.
bool RunModuleDirect(TScriptModule* module);
void InstallScriptRunServices();

namespace {

using SetPolicyFactory = void(__stdcall*)(tblx::ISpreadSheetPolicy* (*)(int));

std::string Shown(TTypedValue* variable)
{
    if (variable == nullptr)
        return "<none>";
    ValueBuffer value;
    ValueType type = TypeNone;
    variable->GetValue(value, type);
    ShortStr text;
    ValueToText(value, type, text);
    return text.Str();
}

// What one run left: the named variables as texts, the messages, and the
// back end's log and cells while the run's handles are still open.
struct TOutcome {
    bool Ran = false;
    std::map<std::string, std::string> Values;
    std::vector<std::string> Messages;
    std::vector<std::string> Log;
    tblx::ss_borders Borders{};
    // Messages and Borders are left out of the comparison. Differing messages alone therefore do
    // not make RunBoth fail; the test of refusals looks at the messages of both runs itself.
    bool operator==(const TOutcome& other) const
    {
        return Ran == other.Ran && Values == other.Values && Log == other.Log;
    }
};

}  // namespace

// Runs script lines in two ways, compiled and statement by statement, against the in-memory back
// end, and collects what each run left in a TOutcome. Set-up installs the back end, the builtins
// and the run services; tear-down takes them out again and checks that no sheet object survived.
class SpreadsheetProcedure : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!LocaleModule)
            InitLocaleModule();
        library_ = LoadLibraryA("lvsheet.dll");
        ASSERT_TRUE(library_);
        setFactory_ = reinterpret_cast<SetPolicyFactory>(GetProcAddress(library_, "lvsheet_SetSpreadSheetPolicyFactory"));
        ASSERT_TRUE(setFactory_);
        // The factory has to be in place before a script creates its first document.
        setFactory_(&MemorySheet::Make);
        ClearScriptMessages();
        ScriptServices = TScriptServices();
        ASSERT_TRUE(BuiltinsInit());
        InstallScriptRunServices();
        InstallSpreadsheetMaker();
        // Compiled programs go to the temporary folder during the test; the user's setting is
        // saved here and restored in TearDown.
        savedFolder_ = CompiledFolderSetting;
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        CompiledFolderSetting.Folder = ShortStr(folder);
        CompiledFolderSetting.Flags = 0;
    }
    void TearDown() override
    {
        BuiltinsDone();
        // The maker installed in SetUp is removed, so later tests do not get a spreadsheet object
        // by accident.
        RunStateMakers.SpreadsheetApi = nullptr;
        CompiledFolderSetting = savedFolder_;
        ClearScriptMessages();
        setFactory_(nullptr);
        // The scripts may leave documents open; disposing of the module at the end of a run must
        // have closed them. The count is read while the library is still loaded.
        EXPECT_EQ(MemorySheet::instances, 0);
        FreeLibrary(library_);
    }

    // Copies the texts into strings, because the views point into message objects that the next
    // ClearScriptMessages may drop.
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (TScriptMessage* message : ScriptMessages().Messages)
            texts.emplace_back(message->TextView());
        return texts;
    }
    // Works for both kinds of run: the finder gets its module as an untyped pointer, so plain
    // lambdas without captures can serve. It must be called before the module is disposed of, as
    // the variables and the back end's log go with it.
    static void Capture(TOutcome& outcome, const std::vector<std::string>& names,
                        TTypedValue* (*find)(void*, const std::string&), void* where)
    {
        // The name is looked up in the scripts' ANSI encoding but stored under its UTF-8 spelling,
        // so tests can use plain literals as keys.
        for (const std::string& name : names)
            outcome.Values[name] = Shown(find(where, A(name)));
        outcome.Messages = Messages();
        // With no sheet open, for instance after the script closed its document, the log and
        // borders stay empty.
        if (MemorySheet::current != nullptr) {
            outcome.Log = MemorySheet::current->log;
            outcome.Borders = MemorySheet::current->lastBorders;
        }
    }

    // The lines (UTF-8) compiled as a program and run.
    TOutcome RunCompiled(const std::vector<std::string>& lines, const std::vector<std::string>& names)
    {
        // Old messages are cleared at the start of each run, so those captured belong to this run
        // alone.
        ClearScriptMessages();
        TOutcome outcome;
        TCompiler* compiler = CreateCompiler(nullptr);
        if (compiler == nullptr)
            return outcome;
        SetCompilerSourceMode(compiler, true);
        // This name also decides where the compiled program is stored; the clean-up at the end
        // uses the same one to find it.
        SetModuleSourceFile(compiler, "SHEETS.SRC");
        for (const std::string& line : lines)
            compiler->AddLine(A(line));
        // The compiler needs this closing line from the string resources after the test's own
        // lines; RunDirect adds none.
        compiler->AddLine(LoadResString(17073).Str());
        if (compiler->Run()) {
            TProgramModule* module = compiler->Holder()->Module;
            // A run counts as done only with ResultEnd; any other result leaves Ran false, yet the
            // variables are captured all the same.
            outcome.Ran = RunStatements(module) == ResultEnd;
            Capture(
                outcome, names,
                [](void* m, const std::string& name) -> TTypedValue* {
                    for (TTypedValue* local : static_cast<TProgramModule*>(m)->Locals->Items)
                        if (local->NameView() == name)
                            return local;
                    return nullptr;
                },
                module);
        } else {
            // When compiling fails there is no program to ask, so Values stays empty and only the
            // messages are kept. Read such an outcome with operator[], because at() would throw.
            outcome.Messages = Messages();
        }
        // The module was reached through the compiler's holder, so the compiler is disposed of
        // after Capture has read it.
        DisposeObject(compiler);
        ShortStr program;
        GetCompiledProgramPath(ShortStr("SHEETS.SRC"), program);
        // The stored program is removed so that the next run, which uses the same source name,
        // starts from its own text.
        DeleteFileA(program.Str().c_str());
        return outcome;
    }
    // The same lines run statement by statement from the text.
    TOutcome RunDirect(const std::vector<std::string>& lines, const std::vector<std::string>& names)
    {
        ClearScriptMessages();
        TOutcome outcome;
        TScriptModule* module = CreateScriptModule(nullptr, "SHEETS", ModuleKindProgram, nullptr);
        if (module == nullptr)
            return outcome;
        for (const std::string& line : lines)
            module->AddLine(A(line));
        // The variables are captured whether or not the run succeeded, so a failed run can still
        // be compared and printed.
        outcome.Ran = RunModuleDirect(module);
        Capture(
            outcome, names,
            [](void* m, const std::string& name) {
                return static_cast<TScriptModule*>(m)->OwnVariables->Find(name);
            },
            module);
        DisposeObject(module);
        return outcome;
    }
    // Both ways: the same values and calls on the back end; the direct
    // run's outcome stays in direct_.
    TOutcome RunBoth(const std::vector<std::string>& lines, const std::vector<std::string>& names)
    {
        // The compiled run comes first and is returned. The direct one is kept in the fixture, so
        // a test can check its messages as well.
        const TOutcome compiled = RunCompiled(lines, names);
        direct_ = RunDirect(lines, names);
        // The text after << is evaluated only when the check fails, so building it costs nothing
        // in a good run.
        EXPECT_TRUE(compiled == direct_) << Difference(compiled, direct_);
        return compiled;
    }
    // Lists the variables that differ, then the messages and log of both runs. Given the same
    // outcome twice it finds no differences and serves as a plain dump of one run. The at() calls
    // need each name of the first outcome in the second.
    static std::string Difference(const TOutcome& a, const TOutcome& b)
    {
        std::string text = "compiled ran " + std::to_string(a.Ran) + ", direct ran " + std::to_string(b.Ran) + "\n";
        for (const auto& [name, value] : a.Values)
            if (b.Values.at(name) != value)
                text += name + ": " + value + " / " + b.Values.at(name) + "\n";
        for (const auto* o : {&a, &b}) {
            for (const std::string& m : o->Messages)
                text += "message: " + m + "\n";
            text += "log:";
            for (const std::string& entry : o->Log)
                text += " [" + entry + "]";
            text += "\n";
        }
        return text;
    }
    // The entry must match in full: "SetPageScale 80" is not found in "SetPageScale 800".
    static bool Logged(const TOutcome& outcome, const std::string& entry)
    {
        for (const std::string& e : outcome.Log)
            if (e == entry)
                return true;
        return false;
    }
    // The text may stand anywhere in a message, not just at its start, so what the messages add
    // around it does not matter.
    static bool Said(const TOutcome& outcome, const std::string& start)
    {
        for (const std::string& m : outcome.Messages)
            if (m.find(start) != std::string::npos)
                return true;
        return false;
    }

    TOutcome direct_;
    HMODULE library_ = nullptr;
    SetPolicyFactory setFactory_ = nullptr;
    TCompiledFolderSetting savedFolder_;
};

// Every function once, on a document left open so that the back end's
// record of the calls can be read.
TEST_F(SpreadsheetProcedure, EveryFunctionCompiledAndRunDirectlyAlike)
{
    // The first call puts the handle into h. In the other spreadsheet calls the variable for the
    // answer follows the function name, and then comes h. Variables such as с, ф and д get a start
    // value different from the one written, so a read that does nothing is noticed. The order
    // matters: sheets are made before they are selected or renamed, and cell calls work on the
    // cell moved to last.
    const std::vector<std::string> script = {
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_НОВЫЙ, h)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_СОЗДАТЬ, создан, h, \"EXCEL\", \"\", \"opt\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ПРИЛОЖЕНИЕ, прил, h)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ВСТАВИТЬ_ЛИСТ, вст, h, \"Итоги\", 2)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЧИСЛО_ЛИСТОВ, листов, h)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_НОМЕР_ЛИСТА, номер, h, \"Итоги\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_НОМЕР_ЛИСТА, нет, h, \"Нет такого\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ИМЯ_ЛИСТА, имя2, h, 2)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ВЫБРАТЬ_ЛИСТ, выбран, h, \"Итоги\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ПЕРЕИМЕНОВАТЬ_ЛИСТ, переим, h, \"Свод\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ТЕКУЩИЙ_ЛИСТ, текущий, h)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ВЫБРАТЬ_ЛИСТ, выбран1, h, \"Лист1\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_УДАЛИТЬ_ЛИСТ, удален, h, \"Свод\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАКРЕПИТЬ, закр, h, 1, 2)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_НОМЕР_СТОЛБЦА, столбец, h, \"C\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ИМЯ_СТОЛБЦА, буквы, h, 28)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ШИРИНА_СТОЛБЦА, ширина, h, 2, 12.5)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ВЫСОТА_СТРОКИ, высота, h, 3, 20)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ВСТАВИТЬ_СТОЛБЦЫ, встс, h, 2, 1)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ВСТАВИТЬ_СТРОКИ, вств, h, 3, 2)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_УДАЛИТЬ_СТОЛБЦЫ, удс, h, 4, 1)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_УДАЛИТЬ_СТРОКИ, удв, h, 5, 3)",
        // Cells: each content letter written and read back.
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ПЕРЕЙТИ_XY, перейти, h, 2, 3)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЯЧЕЙКА_XY, ок, h, x, y)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, зс, h, \"S\", \"Привет\", ЛОЖЬ)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ТИП_ЯЧЕЙКИ, тип, h)",
        "с = \"\"",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЧИТАТЬ_ЯЧЕЙКУ, чс, h, \"S\", с)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ПЕРЕЙТИ_АДРЕС, адрес, h, \"D\", 7)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЯЧЕЙКА_АДРЕС, ока, h, бк, ст)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, зф, h, \"F\", 2.25, ЛОЖЬ)",
        "ф = 0",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЧИТАТЬ_ЯЧЕЙКУ, чф, h, \"F\", ф)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, зи, h, \"I\", 6.6, ЛОЖЬ)",
        "и = 0",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЧИТАТЬ_ЯЧЕЙКУ, чи, h, \"I\", и)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, зд, h, \"D\", 15.03.2024, ЛОЖЬ)",
        "д = 01.01.2000",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЧИТАТЬ_ЯЧЕЙКУ, чд, h, \"D\", д)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, зт, h, \"T\", 10:20:30, ЛОЖЬ)",
        "т = 00:00:00",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЧИТАТЬ_ЯЧЕЙКУ, чт, h, \"T\", т)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, зб, h, \"B\", ИСТИНА, ЛОЖЬ)",
        "б = ЛОЖЬ",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЧИТАТЬ_ЯЧЕЙКУ, чб, h, \"B\", б)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ДАТУ_ВРЕМЯ, здв, h, 02.04.2025, 08:09:10, ЛОЖЬ)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЧИТАТЬ_ДАТУ_ВРЕМЯ, чдв, h, дд, вв)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, за, h, \"A\", \"=1+2\", ЛОЖЬ)",
        "фм = \"\"",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЧИТАТЬ_ЯЧЕЙКУ, ча, h, \"A\", фм)",
        // Formats: the flag left out passes 0, given passes it.
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ПЕРЕЙТИ_XY, п2, h, 9, 9)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЧИТАТЬ_ФОРМАТ, чф1, h, фт1, фс1)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЧИТАТЬ_ФОРМАТ, чф2, h, фт2, фс2, ИСТИНА)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ФОРМАТ, зф1, h, \"F\", \"0.00\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ФОРМАТ, зф2, h, \"D\", \"ДД.ММ.ГГГГ\", ИСТИНА)",
        // Arrays of cells.
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_МАССИВ_ЗАПИСЬ, мз, h, 2, 2)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАКРЫТЬ_МАССИВ, мзз, h)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_МАССИВ_ЧТЕНИЕ, мч, h, 2, 2)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ОТМЕНИТЬ_МАССИВ, мчз, h)",
        // Areas from the current cell (9, 9).
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ОБЪЕДИНИТЬ, об, h, 2, 1)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ВЫРАВНИВАНИЕ, вр, h, 1, 1, \"правый\", \"низ\", ИСТИНА)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЦВЕТ, цв, h, 1, 1, \"255, 0, 0\", \"\")",
        "ОБЪЕКТ(шр, ТИП_ШРИФТ)",
        "шр.НАИМЕНОВАНИЕ = \"Arial\"",
        "шр.РАЗМЕР = 11",
        "шр.ЖИРНЫЙ = ИСТИНА",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ШРИФТ, шрок, h, 1, 1, шр)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_РАМКА, рм, h, 1, 1, \"2/DASH\", \"\", \" 3 / dot / 0,0,255 \", \"1\", \"\", \"\")",
        // Page set-up.
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_МАСШТАБ, мс, h, 80)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ВПИСАТЬ, вп, h, 1, 2)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ОРИЕНТАЦИЯ, ор, h, ИСТИНА)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ПОЛЯ, пл, h, 1, 2, 1.5, 2)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАГОЛОВКИ_ПЕЧАТИ, зп, h, 1, 1, 3, 2)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_РАЗМЕР_ЛИСТА, рл, h, cx, cy)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_СОХРАНИТЬ, сохр, h, \"C:\\out\\a.xls\", \"xls\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ОШИБКА, ош, h)",
    };
    // The variables whose final values are collected and compared between the two runs. A name
    // missing here is not compared, and the at() calls further down would throw for it.
    const std::vector<std::string> names = {
        "создан", "прил", "вст", "листов", "номер", "нет", "имя2", "выбран", "переим", "текущий", "удален", "закр",
        "столбец", "буквы", "ширина", "встс", "удв", "перейти", "ок", "x", "y", "тип", "с", "чс", "адрес", "ока", "бк",
        "ст", "ф", "чф", "и", "д", "т", "б", "чб", "дд", "вв", "фм", "чф1", "фт1", "фс1", "фт2", "фс2", "зф1", "зф2",
        "мз", "мзз", "мч", "мчз", "об", "вр", "цв", "шрок", "рм", "мс", "вп", "ор", "пл", "зп", "рл", "cx", "cy",
        "сохр", "ош", "зс", "зд", "зт", "здв", "за", "ча", "чдв",
    };
    const TOutcome o = RunBoth(script, names);
    // Without a finished run the values below mean nothing, so this check is fatal and prints the
    // whole outcome.
    ASSERT_TRUE(o.Ran) << Difference(o, o);
    // Some values show a rule. Column 28 is "AB", as 26 + 2. The sheet that does not exist has
    // number 0. Writing 6.6 as "I" reads back as 7, so it is rounded and not cut off. The format
    // text is "General" without the last argument and the localized "Основной" with it.
    const std::map<std::string, std::string> expected = {
        {"создан", A("ИСТИНА")}, {"листов", "2"}, {"номер", "2"}, {"нет", "0"}, {"имя2", A("Итоги")},
        {"текущий", A("Свод")}, {"удален", A("ИСТИНА")}, {"столбец", "3"}, {"буквы", "AB"},
        {"x", "2"}, {"y", "3"}, {"тип", "S"}, {"с", A("Привет")}, {"бк", "D"}, {"ст", "7"},
        {"ф", "2.25"}, {"и", "7"}, {"д", "15.03.2024"}, {"т", "10:20:30"}, {"б", A("ИСТИНА")},
        {"дд", "02.04.2025"}, {"вв", "08:09:10"}, {"фм", "=1+2"},
        {"фс1", "General"}, {"фс2", A("Основной")}, {"фт1", "F"}, {"сохр", A("ИСТИНА")}, {"ош", ""},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(o.Values.at(name), value) << name;
    // These variables hold the calls' own answers, each of which must be the script's text for
    // true.
    for (const char* flag : {"вст", "выбран", "переим", "закр", "ширина", "встс", "удв", "перейти", "ок", "чс",
                             "адрес", "ока", "чф", "чб", "чдв", "ча", "зф1", "зф2", "мз", "мзз", "мч", "мчз", "об",
                             "вр", "цв", "шрок", "рм", "мс", "вп", "ор", "пл", "зп", "рл", "зс", "зд", "зт", "здв", "за"})
        EXPECT_EQ(o.Values.at(flag), A("ИСТИНА")) << flag;
    // Indices one less than the script's, areas from the current cell.
    for (const char* entry : {"FreezePanes 1 2", "SetColumnWidth 1 12.5", "SetRowHeight 2 20", "InsertColumns 1 1",
                              "InsertRows 2 2", "DeleteColumns 3 1", "DeleteRows 4 3", "MergeCells 8 8 2 1",
                              "SetAlignment 8 8 1 1 3 3 1", "SetColors 8 8 1 1 2 0 255",
                              "SetFont 8 8 1 1 Arial 11 1 0 0 0 1", "SetPageScale 80", "SetFitToPages 1 2",
                              "SetOrientation 1", "SetMargins 1 2 1.5 2", "SetPrintTitles 0 0 3 2",
                              "SaveDoc C:\\out\\a.xls xls"})
        EXPECT_TRUE(Logged(o, entry)) << entry << Difference(o, o);
    // The sides came as "2/DASH", an empty text, " 3 / dot / 0,0,255 " and "1". The back end gets
    // them as numbers for style, weight and colour.
    const tblx::ss_borders& b = o.Borders;
    EXPECT_EQ((std::vector<int>{b.left.style, b.left.weight, int(b.left.color)}), (std::vector<int>{2, 2, 0}));
    // An empty text still arrives as a full entry: style 0, weight 1 and colour 0.
    EXPECT_EQ((std::vector<int>{b.top.style, b.top.weight, int(b.top.color)}), (std::vector<int>{0, 1, 0}));
    // Blue stands in the third byte of the colour, so 0,0,255 becomes 255 * 65536.
    EXPECT_EQ((std::vector<int>{b.right.style, b.right.weight, int(b.right.color)}),
              (std::vector<int>{3, 3, 255 * 65536}));
    EXPECT_EQ((std::vector<int>{b.bottom.style, b.bottom.weight}), (std::vector<int>{1, 1}));
}

// The procedure on the real Calc back end: a stored .ods read back on the
// Linux side with python3-odf (texts, numbers, dates, times and formats).
TEST_F(SpreadsheetProcedure, ScriptStoresARealCalcFile)
{
    LV_REQUIRE_SERVER(OfficeSuiteRegistered(), "office suite");
    // Takes out the in-memory back end that SetUp installed, so the library makes its real one.
    setFactory_(nullptr);
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "script_sheet.ods";
    const std::string factsPath = path + ".facts";
    // With an old file gone, the one read back must come from this run's save.
    DeleteFileA(path.c_str());
    // One row of cells, A1 to E1, is filled with a text, two numbers, a date and a time. The date
    // is then read back over 01.01.2000. The closing call at the end releases the document before
    // the file is read from the other side.
    const std::vector<std::string> script = {
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_НОВЫЙ, h)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_СОЗДАТЬ, создан, h, \"OPENOFFICE CALC\", \"\", \"\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ПЕРЕИМЕНОВАТЬ_ЛИСТ, переим, h, \"Отчёт\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ПЕРЕЙТИ_XY, п1, h, 1, 1)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, з1, h, \"S\", \"Привет\", ЛОЖЬ)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ПЕРЕЙТИ_XY, п2, h, 2, 1)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, з2, h, \"F\", 2.25, ИСТИНА)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ПЕРЕЙТИ_XY, п3, h, 3, 1)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, з3, h, \"D\", 15.03.2024, ИСТИНА)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ПЕРЕЙТИ_XY, п4, h, 4, 1)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, з4, h, \"F\", 1234.5, ЛОЖЬ)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ФОРМАТ, ф4, h, \"F\", \"0.00\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ПЕРЕЙТИ_XY, п5, h, 5, 1)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, з5, h, \"T\", 10:20:30, ИСТИНА)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ПЕРЕЙТИ_XY, п6, h, 3, 1)",
        "д = 01.01.2000",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЧИТАТЬ_ЯЧЕЙКУ, чд, h, \"D\", д)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ТИП_ЯЧЕЙКИ, тип, h)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_СОХРАНИТЬ, сохр, h, \"" + path + "\", \"\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ОШИБКА, ош, h)",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАКРЫТЬ, h)",
    };
    // This script runs compiled only; running it the second way would write the same file again.
    const TOutcome o = RunCompiled(script, {"создан", "з1", "з2", "з3", "з4", "ф4", "з5", "д", "тип", "сохр", "ош"});
    // Fatal, because without a finished run there is no file worth reading.
    ASSERT_TRUE(o.Ran) << Difference(o, o);
    for (const char* flag : {"создан", "з1", "з2", "з3", "з4", "ф4", "з5", "сохр"})
        EXPECT_EQ(o.Values.at(flag), A("ИСТИНА")) << flag << " " << o.Values.at("ош");
    // The variable started as 01.01.2000, so this value can only come from the cell.
    EXPECT_EQ(o.Values.at("д"), "15.03.2024");
    EXPECT_EQ(o.Values.at("тип"), "D");

    // The reader writes what it found to the facts file. Both paths are turned into their Linux
    // form and quoted, because a temporary folder may contain blanks.
    ASSERT_TRUE(unix_shell::RunUnixShell("/usr/bin/python3 '" LV_ODS_READER "' '" + unix_shell::UnixPath(path) +
                                         "' '" + unix_shell::UnixPath(factsPath) + "'"));
    std::map<std::string, std::string> facts;
    // Each line of the facts is a key, a tab and a value. The split is at the first tab, so a
    // value may contain more of them, and lines without one are skipped.
    std::istringstream lines(unix_shell::ReadText(factsPath));
    for (std::string line; std::getline(lines, line);)
        if (size_t tab = line.find('\t'); tab != std::string::npos)
            facts[line.substr(0, tab)] = line.substr(tab + 1);
    // These texts are plain UTF-8 and not passed through A(), because the facts come from the
    // Linux side. The two decimals of D1 stem from the "0.00" set by its own call, and times are
    // stored as durations: 10:20:30 is PT10H20M30S.
    const std::map<std::string, std::string> expected = {
        {"sheet", "Отчёт"},
        {"cell.A1.type", "string"}, {"cell.A1.text", "Привет"},
        {"cell.B1.type", "float"}, {"cell.B1.value", "2.25"},
        {"cell.C1.type", "date"}, {"cell.C1.date", "2024-03-15"}, {"cell.C1.text", "15.03.24"},  // the standard Russian date
        {"cell.D1.type", "float"}, {"cell.D1.value", "1234.5"}, {"cell.D1.format", "number:2"},
        {"cell.E1.type", "time"}, {"cell.E1.time", "PT10H20M30S"},
    };
    // The [] access gives an empty text for a missing key, so the check reports it instead of
    // throwing.
    for (const auto& [key, value] : expected)
        EXPECT_EQ(facts[key], value) << key;
    EXPECT_EQ(facts["cell.C1.format"], "date");
    EXPECT_EQ(facts["cell.E1.format"], "time");
    DeleteFileA(factsPath.c_str());
    DeleteFileA(path.c_str());
}

// Refusals: the export's answers false with a reason for the error
// function, the procedure's own faults fail the call with their texts.
TEST_F(SpreadsheetProcedure, RefusalsAndTheirTexts)
{
    // A handle the script never got reaches lvsheet as handle 0.
    TOutcome o = RunBoth({"ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_СОЗДАТЬ, ок, \"spreadsheet_00000001\", \"EXCEL\", \"\", \"\")",
                          "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ОШИБКА, ош, \"spreadsheet_00000001\")"},
                         {"ок", "ош"});
    // The refused creation is an answer, not a fault: the script runs to its end and finds false
    // in ок.
    EXPECT_TRUE(o.Ran);
    EXPECT_EQ(o.Values["ок"], A("ЛОЖЬ"));
    EXPECT_EQ(o.Values["ош"], "") << "lvsheet keeps no error text for handle 0";

    // The common start of the cases: a new document with the first cell current and v ready to be
    // read into.
    const std::vector<std::string> open = {
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_НОВЫЙ, h)", "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_СОЗДАТЬ, ок, h, \"EXCEL\", \"\", \"\")",
        "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ПЕРЕЙТИ_XY, ок, h, 1, 1)", "v = 0"};
    // Each case is one call that must go wrong. The two invalid letters, the colours, the borders
    // and the text given for a number fail the run; the "E" case merely answers false.
    const struct {
        const char* Call;
        std::uint16_t Id;    // the message's text id, 0: Said alone, no message: a false result
        const char* Said;
    } cases[] = {
        {"ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЧИТАТЬ_ЯЧЕЙКУ, р, h, \"M\", v)", 0, "Invalid content type"},
        {"ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, р, h, \"M\", 1, ЛОЖЬ)", 0, "Invalid content type"},
        {"ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, р, h, \"E\", 1, ЛОЖЬ)", 0, nullptr},  // no value to write
        {"ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЦВЕТ, р, h, 1, 1, \"1,2\", \"\")", 15374, " \"1,2\""},
        {"ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЦВЕТ, р, h, 1, 1, \"\", \"1,2,300\")", 15374, " \"1,2,300\""},
        {"ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_РАМКА, р, h, 1, 1, \"\", \"4\", \"\", \"\", \"\", \"\")", 15375, " \"4\""},
        {"ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_РАМКА, р, h, 1, 1, \"\", \"\", \"\", \"\", \"\", \"2/WAVY\")", 15375,
         " \"2/WAVY\""},
        {"ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_ЗАПИСАТЬ_ЯЧЕЙКУ, р, h, \"F\", \"x\", ЛОЖЬ)", 22046, ""},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one faulty call does not stand before the next.
        std::vector<std::string> lines = open;
        lines.push_back(c.Call);
        o = RunBoth(lines, {"р"});
        // A null text marks the case without a message: the script goes on to its end and р is
        // false.
        if (c.Said == nullptr) {
            EXPECT_TRUE(o.Ran) << c.Call << Difference(o, o);
            EXPECT_EQ(o.Values["р"], A("ЛОЖЬ")) << c.Call;
            continue;
        }
        EXPECT_FALSE(o.Ran) << c.Call;
        // The expected message is the resource text with the offending argument behind it: for the
        // colour "1,2" it is text 15374 followed by the quoted \"1,2\". With id 0 the literal
        // alone is expected.
        const std::string said = (c.Id != 0 ? LoadResString(c.Id).Str() : std::string()) + c.Said;
        // Messages are not part of the comparison in RunBoth, so both runs are checked here one by
        // one.
        for (const TOutcome* run : {&o, &direct_})
            EXPECT_TRUE(Said(*run, said)) << c.Call << Difference(*run, *run);
        // Nothing reached the cell.
        EXPECT_FALSE(Logged(o, "Set 0 0")) << c.Call;
    }

    // An unknown function name does not compile; a missing library fails
    // every call.
    o = RunCompiled({"ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_НЕТ_ТАКОЙ, h)"}, {});
    // Only the compiled way is tried here, since the point is that the compiler itself refuses the
    // name.
    EXPECT_FALSE(o.Ran);
    // The message is the text for an unknown function, a colon and the name as the script spelt
    // it, in ANSI.
    EXPECT_TRUE(Said(o, LoadResString(TextUnknownSpreadsheetFunction).Str() + ": " + A("ЭТ_НЕТ_ТАКОЙ")));
    // The library name is a global. It is put back right after the run, before the checks, so that
    // a failing one cannot leave the wrong name behind.
    const std::string saved = SpreadsheetLibraryName;
    SpreadsheetLibraryName = "no_such_library.dll";
    o = RunBoth({"ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЭТ_НОВЫЙ, h)"}, {"h"});
    SpreadsheetLibraryName = saved;
    EXPECT_FALSE(o.Ran);
    for (const TOutcome* run : {&o, &direct_})
        EXPECT_TRUE(Said(*run, "SpreadSheet API not loaded"));
}

TEST(SpreadsheetTexts, ContentAndAlignmentLetters)
{
    // The order of the letters is their numbering: the index in this array is the content type,
    // from 0 for "E" to 8 for "A".
    const char* letters[] = {"E", "S", "F", "I", "D", "T", "M", "B", "A"};
    // Both directions are checked in one pass, so the two functions cannot drift apart.
    for (int type = 0; type < 9; ++type) {
        EXPECT_EQ(SheetContentType(letters[type]), type) << letters[type];
        EXPECT_EQ(SheetContentLetter(type), letters[type]);
    }
    // Letters must match exactly, without blanks and in upper case. Anything else gives 0, the
    // same number as "E", so the caller cannot tell the two apart by the result.
    for (const char* other : {"", "s", "SS", " S", "X", "f"})
        EXPECT_EQ(SheetContentType(other), 0) << other;
    // Numbers outside 0 to 8 give an empty letter instead of reading past the table.
    for (int other : {-1, 9, 100})
        EXPECT_EQ(SheetContentLetter(other), "") << other;

    // One text is read for both directions. A text that means nothing for one of them gives 0
    // there: "левый" is 1 across and 0 down, while "центр" is 2 in both. A small "п" counts like
    // the capital, but a leading blank or a Latin L gives 0.
    const struct {
        const char* Text;
        int Horizontal, Vertical;
    } alignments[] = {
        {"Л", 1, 0}, {"левый", 1, 0}, {"П", 3, 0}, {"п", 3, 0}, {"Ц", 2, 2}, {"центр", 2, 2},
        {"В", 0, 1}, {"верх", 0, 1}, {"Н", 0, 3}, {"низ", 0, 3}, {"", 0, 0}, {"L", 0, 0}, {" Л", 0, 0},
    };
    for (const auto& a : alignments) {
        // The literals are UTF-8, while the readers expect the scripts' ANSI encoding.
        const std::string text = A(a.Text);
        EXPECT_EQ(SheetHorizontalAlignment(text), a.Horizontal) << a.Text;
        EXPECT_EQ(SheetVerticalAlignment(text), a.Vertical) << a.Text;
    }
}

TEST(SpreadsheetTexts, BorderTexts)
{
    // A valid text is a width from 1 to 3, then optionally a style name and a colour, divided by
    // slashes. Blanks around the parts are allowed, but a part that is announced by a slash may
    // not be empty. The invalid rows give no numbers, as none are checked for them.
    const struct {
        const char* Text;
        bool Valid;
        int Style, Width;
        unsigned Colour;
    } cases[] = {
        {"", true, 0, 1, 7},  // left as it was
        {"1", true, 1, 1, 7},
        {"2/DASH", true, 2, 2, 7},
        {" 3 / dot / 1, 2, 3 ", true, 3, 3, 1 + 2 * 256 + 3 * 65536},
        {"1/Solid/0,0,0", true, 1, 1, 0},
        {"4", false},
        {"0", false},
        {"-1", false},
        {"2.5", false},
        {"x", false},
        {" ", false},
        {"/", false},
        {"2/", false},
        {"/DASH", false},
        {"2//DASH", false},
        {"2/WAVY", false},
        {"2/DASH/", false},
        {"2/DASH/1,2", false},
        {"2/DASH/1,2,256", false},
        {"2/DASH/1,2,3/4", false},
        {"2/DASH/a,b,c", false},
    };
    for (const auto& c : cases) {
        // The border starts with values that can be recognized. "2/DASH" must leave colour 7 in
        // place because it names none, and the empty text must leave all three as they are.
        tblx::ss_border border{0, 1, 7};
        ASSERT_EQ(SheetBorderFromText(c.Text, border), c.Valid) << '"' << c.Text << '"';
        // After a refusal the border's content is not checked, so callers should not count on it
        // being unchanged.
        if (!c.Valid)
            continue;
        EXPECT_EQ(border.style, c.Style) << c.Text;
        EXPECT_EQ(border.weight, c.Width) << c.Text;
        EXPECT_EQ(border.color, c.Colour) << c.Text;
    }
    tblx::ss_border border{};
    // Blanks at the end are harmless in themselves, as the third row of the table shows; here the
    // length of 301 characters is what gets the text refused.
    EXPECT_FALSE(SheetBorderFromText("1" + std::string(300, ' '), border));
}

TEST(SpreadsheetTexts, ColourTexts)
{
    // Two kinds of refusal are told apart. A wrong number of parts, an empty part or something
    // that is no whole number is merely invalid; a whole number outside 0 to 255, such as 256 or
    // -1, also sets the range flag. Red is the lowest byte: 1,2,3 gives 1 + 512 + 196608 = 197121.
    const struct {
        const char* Text;
        bool Valid, OutOfRange;
        unsigned Colour;
    } cases[] = {
        {"255,0,10", true, false, 255 + 10 * 65536}, {" 1 , 2 , 3 ", true, false, 1 + 2 * 256 + 3 * 65536},
        {"0,0,0", true, false, 0},                   {"", false, false, 0},
        {"1,2", false, false, 0},                    {"1,2,3,4", false, false, 0},
        {"1,,2,3", false, false, 0},                 {",1,2", false, false, 0},
        {"1, ,3", false, false, 0},                  {"a,b,c", false, false, 0},
        {"1.5,2,3", false, false, 0},                {"256,0,0", false, true, 0},
        {"0,-1,0", false, true, 0},
    };
    for (const auto& c : cases) {
        // Both results are reset for each case, so a value left by the one before cannot pass for
        // this one's.
        std::uint32_t colour = 0;
        bool outOfRange = false;
        ASSERT_EQ(RgbTextColour(ShortStr(c.Text), colour, outOfRange), c.Valid) << c.Text;
        EXPECT_EQ(outOfRange, c.OutOfRange) << c.Text;
        // The colour is compared for valid texts only; what it holds after a refusal is left open.
        if (c.Valid) {
            EXPECT_EQ(colour, c.Colour) << c.Text;
        }
    }
}
