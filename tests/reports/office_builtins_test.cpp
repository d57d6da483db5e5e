// The scripts' office built-ins over the real substitution set and lvsheet:
// the substitutions a run collects reach the XML exporter's template fill
// (replaced values, rows from 1, joined text lines, kinds by type), a fill
// without substitutions passes an empty record, the chart export takes the
// run's set, and the progress window lives as long as the run. Each script
// runs compiled and statement by statement.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "accounting/typed_value.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "outside/lvlocale/lvlocale.h"
#include "outside/lvplug8/lvplug8.h"
#include "reports/script_office_exports.h"
#include "reports/substitution_exports.h"
#include "reports/substitution_set.h"
#include "script/builtins/builtin_tables.h"
#include "script/builtins/office_builtins.h"
#include "script/compiler/compiler.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/statement_interpreter.h"
#include "sheet/tasks/chart.h"
#include "sheet/tasks/subst.h"
#include "tests/reports/ansi_text.h"

// Of script/runtime/direct_execution.h, whose keyword constants clash with
// the compiler's.
bool RunModuleDirect(TScriptModule* module);
void InstallScriptRunServices();

namespace {

// GetTempPathA answers a path that ends in a backslash, so the name is appended without a
// separator.
std::string TempFile(const char* name)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + name;
}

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

// The XML task file of a template fill read back; nil when there is none.
std::unique_ptr<tblx::ISubstSet> ReadFill(const std::string& path)
{
    // load_file fails for a missing file as well as for malformed XML. Both give nil, so a test
    // that asserts the result also proves that the fill wrote a readable file.
    pugi::xml_document document;
    if (!document.load_file(path.c_str()))
        return nullptr;
    auto read = tblx::NewSubstSet();
    read->LoadXml(document);
    return read;
}

// The parameter picks the way a script runs: true compiles it, false interprets it. Both ways work
// on process-wide state (script services, export hooks, the compiled folder), so SetUp installs
// that state anew for each test and TearDown undoes it.
class OfficeBuiltins : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The locale module belongs to the process, not to one test: once LocaleModule is set,
        // later tests skip the load, and TearDown leaves it loaded.
        if (!LocaleModule) {
            LoadLibraryA(LVLOCALE_FILE_NAME);
            InitLocaleModule();
        }
        ClearScriptMessages();
        // The reset has to stand before the install calls below; after them it would wipe whatever
        // they had put into ScriptServices.
        ScriptServices = TScriptServices();
        ASSERT_TRUE(BuiltinsInit());
        InstallScriptRunServices();
        InstallScriptOfficeExports();
        // Saved before the two assignments below change it, as TearDown writes this copy back into
        // the global setting.
        savedFolder_ = CompiledFolderSetting;
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        CompiledFolderSetting.Folder = ShortStr(folder);
        CompiledFolderSetting.Flags = 0;
        output_ = TempFile("office_builtins_fill.xml");
        // A file left by an earlier run would otherwise be read back as if this test's fill had
        // written it.
        DeleteFileA(output_.c_str());
    }
    void TearDown() override
    {
        DeleteFileA(output_.c_str());
        BuiltinsDone();
        // The chart test puts its own lambda into ExportChart. A fresh record drops it, so that no
        // later test calls into that test's statics.
        OfficeExportHooks = TOfficeExportHooks();
        CompiledFolderSetting = savedFolder_;
        ClearScriptMessages();
    }

    // The lines (UTF-8) run compiled or directly, as the test's parameter
    // says; whileOpen is called after the run, before its state is freed.
    // The answer holds the texts of the named variables.
    std::map<std::string, std::string> Run(const std::vector<std::string>& lines,
                                           const std::vector<std::string>& names,
                                           const std::function<void()>& whileOpen = {})
    {
        return GetParam() ? RunCompiled(lines, names, whileOpen) : RunDirect(lines, names, whileOpen);
    }
    // The path goes into the script's string literal as it is, with single backslashes. The result
    // lands in the variable ок, which the tests ask Run for.
    std::string FillLine() const { return "ок = ЗАПОЛНИТЬ_ШАБЛОН(\"XML\", \"report.odt\", \"" + output_ + "\")"; }

    std::string output_;

private:
    std::map<std::string, std::string> RunCompiled(const std::vector<std::string>& lines,
                                                   const std::vector<std::string>& names,
                                                   const std::function<void()>& whileOpen)
    {
        std::map<std::string, std::string> values;
        TCompiler* compiler = CreateCompiler(nullptr);
        if (compiler == nullptr)
            return values;
        SetCompilerSourceMode(compiler, true);
        SetModuleSourceFile(compiler, "OFFICE.SRC");
        for (const std::string& line : lines)
            compiler->AddLine(A(line));
        // The compiled source needs this closing line, whose text comes from a string resource;
        // RunDirect adds no such line to its module.
        compiler->AddLine(LoadResString(17073).Str());
        if (compiler->Run()) {
            TProgramModule* module = compiler->Holder()->Module;
            EXPECT_EQ(RunStatements(module), ResultEnd);
            for (const std::string& name : names)
                for (TTypedValue* local : module->Locals->Items)
                    if (local->NameView() == A(name))
                        values[name] = Shown(local);
            // Called while the compiler and its module still exist. Whatever lives as long as the
            // run, such as the progress window, can be looked at here but not after DisposeObject.
            if (whileOpen)
                whileOpen();
        } else {
            ADD_FAILURE() << "not compiled";
        }
        DisposeObject(compiler);
        // The path is built from the same source name that SetModuleSourceFile was given. The
        // delete also runs after a failed compilation; if there is no file, DeleteFileA merely
        // fails and its answer is not used.
        ShortStr program;
        GetCompiledProgramPath(ShortStr("OFFICE.SRC"), program);
        DeleteFileA(program.Str().c_str());
        return values;
    }
    // Hands the lines to a program module and interprets them, with no compiler involved. The
    // variables belong to the module, so their texts are copied out before DisposeObject frees it.
    std::map<std::string, std::string> RunDirect(const std::vector<std::string>& lines,
                                                 const std::vector<std::string>& names,
                                                 const std::function<void()>& whileOpen)
    {
        std::map<std::string, std::string> values;
        TScriptModule* module = CreateScriptModule(nullptr, "OFFICE", ModuleKindProgram, nullptr);
        if (module == nullptr)
            return values;
        for (const std::string& line : lines)
            module->AddLine(A(line));
        EXPECT_TRUE(RunModuleDirect(module));
        for (const std::string& name : names)
            values[name] = Shown(module->OwnVariables->Find(A(name)));
        if (whileOpen)
            whileOpen();
        DisposeObject(module);
        return values;
    }

    TCompiledFolderSetting savedFolder_;
};

TEST_P(OfficeBuiltins, TheRunsSubstitutionsReachTheTemplateFill)
{
    const auto values = Run({"ПОДСТАНОВКА(\"A\", \"первое\")",
                             "ПОДСТАНОВКА(\"A\", 2.5)",  // replaces the first
                             "ОБЪЕКТ(t, ТИП_СТРОКИ)",
                             "t.ДОБАВИТЬ(\"ab\")",
                             "t.ДОБАВИТЬ(\"cd\")",
                             "ПОДСТАНОВКА(\"L\", t)",
                             "ПОДСТАНОВКА_ЯЧЕЙКИ(\"T\", \"c\", 1, \"x\")",
                             "ПОДСТАНОВКА_ЯЧЕЙКИ(\"T\", \"c\", 2.6, ИСТИНА)",
                             "ПОДСТАНОВКА_ЯЧЕЙКИ(\"T\", \"d\", 0, \"нет\")",
                             FillLine()},
                            {"ок"});
    EXPECT_EQ(values.at("ок"), A("ИСТИНА"));
    auto read = ReadFill(output_);
    ASSERT_TRUE(read);
    // Three simple substitutions were made, but the second "A" took the place of the first. That
    // leaves A at index 0 and L at index 1, and the hints below follow the last value's type: 3
    // for the number 2.5, 1 for text.
    ASSERT_EQ(read->SimpleCount(), 2);
    EXPECT_EQ(read->Simple(0)->TagText(), L"A");
    EXPECT_EQ(read->Simple(0)->Value(), L"2.5");
    EXPECT_EQ(read->Simple(0)->Hint(), 3);
    EXPECT_EQ(read->Simple(1)->TagText(), L"L");
    // The two lines "ab" and "cd" are joined with nothing between them.
    EXPECT_EQ(read->Simple(1)->Value(), L"abcd");
    EXPECT_EQ(read->Simple(1)->Hint(), 1);
    ASSERT_EQ(read->TableCount(), 1);
    const tblx::ITableSubst* table = read->Table(0);
    // Row 1 is the first row; 2.6 rounds to the third; row 0 stores no cell.
    ASSERT_EQ(table->RowCount(), 3);
    ASSERT_NE(table->Cell(0, L"c"), nullptr);
    EXPECT_EQ(table->Cell(0, L"c")->value, L"x");
    // No script line wrote to row 2. It exists because row 3 does, and it has no cell in this
    // column.
    EXPECT_EQ(table->Cell(1, L"c"), nullptr);
    ASSERT_NE(table->Cell(2, L"c"), nullptr);
    EXPECT_EQ(table->Cell(2, L"c")->value, L"ИСТИНА");
    EXPECT_EQ(table->Cell(2, L"c")->hint, 4);
    // The text given for row 0 must not turn up in some other row either, so column d is looked
    // for in all three.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(table->Cell(row, L"d"), nullptr) << row;
}

// Goes through two scripts, one that never sets a substitution and one that sets A and then clears
// the set. The fill must succeed in both and write a file that loads with zero counts, which
// differs from writing no file.
TEST_P(OfficeBuiltins, AFillWithoutSubstitutionsPassesAnEmptyRecord)
{
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{FillLine()},
          std::vector<std::string>{"ПОДСТАНОВКА(\"A\", 1)", "ОЧИСТИТЬ_ПОДСТАНОВКИ", FillLine()}}) {
        // Run is called twice within one test, so SetUp's delete covers the first pass only.
        // Without this one the second pass could read the first pass's file.
        DeleteFileA(output_.c_str());
        EXPECT_EQ(Run(lines, {"ок"}).at("ок"), A("ИСТИНА")) << lines.size();
        auto read = ReadFill(output_);
        ASSERT_TRUE(read) << lines.size();
        EXPECT_EQ(read->SimpleCount(), 0);
        EXPECT_EQ(read->TableCount(), 0);
    }
    // A folder that is not there: the library answers a failure.
    const auto failed = Run({"ок = ЗАПОЛНИТЬ_ШАБЛОН(\"XML\", \"report.odt\", \"Z:\\no\\such\\t.xml\")"}, {"ок"});
    EXPECT_EQ(failed.at("ок"), A("ЛОЖЬ"));
}

// The chart export hands lvsheet the chart of the run's set; the XML
// exporter takes no charts and answers a failure.
TEST_P(OfficeBuiltins, TheChartExportTakesTheRunsSet)
{
    // Static because the hook is a lambda without captures and can reach nothing local. The values
    // outlive a test, so they are cleared below before the second parameter's run.
    static std::unique_ptr<tblx::IChart> exported;
    static std::vector<std::string> calls;
    exported.reset();
    calls.clear();
    OfficeExportHooks.ExportChart = [](TRootObject* set, HWND, const std::string& application,
                                       const std::string& templatePath, const std::string& options) {
        auto* own = dynamic_cast<TSubstitutionSet*>(set);
        exported = tblx::CreateChart();
        // The chart is rebuilt from the flattened description of the set, which lets the checks
        // below look at titles and values without a chart file.
        exported->LoadRecordA(&DescribeChartOfSet(own)->Flatten());
        calls.push_back(application + "|" + templatePath + "|" + options);
        // The real export still runs after the recording, so the ЛОЖЬ the script receives is the
        // library's own answer.
        return ChartFromSet(own, nullptr, application, options, templatePath);
    };
    const std::string chartFile = TempFile("office_builtins_chart.xml");
    const auto values = Run({"ПОДСТАНОВКА(\"TITLE\", \"Затраты\")",
                             "ПОДСТАНОВКА_ЯЧЕЙКИ(\"Data\", \"Месяц\", 1, \"Январь\")",
                             "ПОДСТАНОВКА_ЯЧЕЙКИ(\"Data\", \"Сумма\", 1, 12.5)",
                             "ПОДСТАНОВКА_ЯЧЕЙКИ(\"Data\", \"Месяц\", 2, \"Февраль\")",
                             "ПОДСТАНОВКА_ЯЧЕЙКИ(\"Data\", \"Сумма\", 2, 7)",
                             "ок = ЭКСПОРТ_ДИАГРАММЫ(\"XML\", \"\", \"" + chartFile + "\")"},
                            {"ок"});
    EXPECT_EQ(values.at("ок"), A("ЛОЖЬ"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "XML||" + chartFile);  // no template: one chart
    ASSERT_TRUE(exported);
    ASSERT_NE(exported->Title(), nullptr);
    EXPECT_EQ(exported->Title()->Text(), L"Затраты");
    ASSERT_NE(exported->Values(), nullptr);
    // Месяц was set before Сумма, yet the first value column is Сумма, as the month names are
    // texts. Value takes the column first, then the row: (0, 0) is 12.5 and (0, 1) is 7.
    ASSERT_EQ(exported->Values()->RowCount(), 2);
    EXPECT_EQ(exported->Values()->ColumnName(0), L"Сумма");
    EXPECT_EQ(exported->Values()->Value(0, 0), 12.5);
    EXPECT_EQ(exported->Values()->Value(0, 1), 7.0);
    exported.reset();
}

TEST_P(OfficeBuiltins, TheProgressWindowShowsAndClosesWithTheRun)
{
    // The program has its plug-in loaded from the start.
    ASSERT_NE(LoadLibraryA(LVPLUG8_FILE_NAME), nullptr);
    static HWND shown = nullptr;
    shown = nullptr;
    const auto values = Run({"ок = ОКНО_ХОДА(\"Ход проверки\", \"Шаг 1\")", "ок2 = ОКНО_ХОДА(\"Ход проверки\")"},
                            {"ок", "ок2"}, [] {
                                shown = FindWindowA(nullptr, A("Ход проверки").c_str());
                                // ASSERT_NE returns from this lambda only. The run is still
                                // cleaned up and the checks after Run still execute.
                                ASSERT_NE(shown, nullptr);
                                EXPECT_TRUE(IsWindowVisible(shown));
                            });
    EXPECT_EQ(values.at("ок"), A("ИСТИНА"));
    EXPECT_EQ(values.at("ок2"), A("ИСТИНА"));
    // Run has freed the script's state by now, so the window seen during the run must be gone. The
    // search by title also rules out a second window opened by the call without a step text.
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_EQ(FindWindowA(nullptr, A("Ход проверки").c_str()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(CompiledAndDirect, OfficeBuiltins, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Compiled") : std::string("Direct");
                         });

}  // namespace
