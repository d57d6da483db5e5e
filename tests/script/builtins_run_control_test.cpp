// Control words and batch steps, the redirection of the run logs and the
// output built-in's flags, run directly from script texts.
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builtins_support.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/run_control_builtins.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/script_host.h"

namespace {

// The hooks installed in SetUp capture nothing, so they record into these namespace-scope
// variables. SetUp resets them so that no test sees what an earlier one recorded.
std::vector<std::string> Actions;
std::vector<std::string> PaneLines;
ShortStr FindLog;

// A file that can't be opened reads as "", the same as an empty one, so a comparison with "" also
// passes when the log was never created.
std::string ReadAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The process id in the name keeps two runs of the tests at the same time from sharing log files.
// GetTempPathA ends the folder with a backslash, so the name is appended directly.
std::string TempFile(const std::string& name)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + "lv_run_control_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

class RunControl : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        InstallScriptRunServices();
        // The copies are taken after InstallScriptRunServices, so TearDown brings back the
        // installed services and not the state before them.
        host_ = BuiltinHost;
        scriptHost_ = ScriptHost;
        Actions.clear();
        PaneLines.clear();
        FindLog = ShortStr(TempFile("find.log"));
        BuiltinHost.RequestClose = [](std::uint16_t code) { Actions.push_back("close " + std::to_string(code)); };
        BuiltinHost.RestartProgram = [](bool force) { Actions.push_back(force ? "restart forced" : "restart"); };
        BuiltinHost.SaveConfiguration = [] { Actions.push_back("save"); };
        BuiltinHost.RunBatchStep = [](const ShortStr& text) { Actions.push_back("batch " + text.Str()); };
        BuiltinHost.ActiveDocumentWindow = [] { return static_cast<HWND>(nullptr); };
        ScriptHost.OutputPaneWrite = [](const char* text) { PaneLines.emplace_back(text); };
        ScriptHost.FindLogName = [](ShortStr& out) { out = FindLog; };
        ScriptHost.SetFindLogName = [](const ShortStr& name) { FindLog = name; };
        GeneralOptions() = 0;
    }
    void TearDown() override
    {
        // The redirection is ended while the test's hooks are still in place, because the original
        // log name is put back through SetFindLogName. After ScriptHost is restored the name would
        // go elsewhere.
        RedirectRunLogs(ShortStr());
        BuiltinHost = host_;
        ScriptHost = scriptHost_;
        // "mine.log" is what OutputGoesWhereItsFlagsSay produces from TempFile("mine"), since the
        // built-in adds the extension. Deleting a name that a test never created just fails
        // without effect.
        for (const char* name : {"find.log", "mine.log", "redirect.log", "second.log"})
            DeleteFileA(TempFile(name).c_str());
        RegistryTest::TearDown();
    }
    void RunLines(const std::vector<std::string>& lines)
    {
        std::vector<std::string> converted;
        for (const std::string& line : lines)
            converted.push_back(Cp(line.c_str()));
        // A failed run shows its first message. The check isn't fatal, so the test goes on and its
        // later expectations are still evaluated.
        EXPECT_TRUE(RunModuleDirect(Module(converted))) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
    }
    TBuiltinHost host_;
    TScriptHost scriptHost_;
};

// Matching is by the whole text and its case: "_close_" and "_COMPILE_BLANKS_ X" are not
// recognised as control words and reach RunBatchStep unchanged.
TEST_F(RunControl, ControlWordsAreExactOtherTextsAreBatchSteps)
{
    const struct {
        const char* word;
        std::vector<std::string> actions;
    } cases[] = {
        {"_CLOSE_", {"close 1"}},
        {"_FORCE_CLOSE_", {"close 7"}},
        {"_close_", {"batch _close_"}},
        {"_RESTART_", {"restart"}},
        {"_FORCE_RESTART_", {"restart forced"}},
        {"_SAVE_CFG_", {"save"}},
        {"_MDI_MAXIMIZE_", {}},  // no document window: nothing
        {"_COMPILE_BLANKS_ X", {"batch _COMPILE_BLANKS_ X"}},
    };
    for (const auto& c : cases) {
        Actions.clear();
        RunControlWord(ShortStr(c.word));
        EXPECT_EQ(Actions, c.actions) << c.word;
    }
    // From a script, as a batch step.
    Actions.clear();
    RunLines({"КОМАНДА(\"_close_\")"});
    EXPECT_EQ(Actions, std::vector<std::string>{"batch _close_"});
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_COMMAND)
        Actions.push_back("command " + std::to_string(LOWORD(w)));
    return DefWindowProcA(window, message, w, l);
}

TEST_F(RunControl, DatabaseCheckAndPrintAreCommandsOfTheMainWindow)
{
    // Static, because the lambda for MainWindowHandle captures nothing. It is assigned separately,
    // since an initializer would run once and leave a destroyed handle when the test is repeated
    // in one process.
    static HWND main;
    main = CreateTestWindow("LvTestRunControlMain", MainProc);
    auto saved = BoxWindows.MainWindowHandle;
    BoxWindows.MainWindowHandle = [] { return main; };
    RunControlWord(ShortStr("_DBCHECK_"));
    RunControlWord(ShortStr("_PRINT_"));
    // The test runs no message loop of its own, so both commands must have reached MainProc by the
    // time RunControlWord returns.
    EXPECT_EQ(Actions, (std::vector<std::string>{"command 196", "command 65313"}));
    BoxWindows.MainWindowHandle = saved;
    DestroyWindow(main);
}

TEST_F(RunControl, OutputGoesWhereItsFlagsSay)
{
    const std::string mine = TempFile("mine");
    // SetUp zeroes the general options, and without ">" or "<" it is the options that choose the
    // destination.
    RunLines({"ВЫВОД(12)"});  // both options off: nowhere
    EXPECT_TRUE(PaneLines.empty());
    EXPECT_EQ(ReadAll(FindLog.Str()), "");
    // ">" writes to the pane, "<" with an empty name to the find log, "<" with a name to that file
    // plus ".log", and "<>" to pane and log. The leading "!" or "@" stays in the pane text but is
    // dropped in the log: "@d" is logged as "d".
    RunLines({"ВЫВОД(> \"!a\")", "ВЫВОД(<[\"\"] \"!b\")", "ВЫВОД(<[\"" + mine + "\"] \"c\")",
              "ВЫВОД(<> \"@d\")"});
    EXPECT_EQ(PaneLines, (std::vector<std::string>{"!a", "@d"}));
    EXPECT_EQ(ReadAll(FindLog.Str()), "b\r\nd\r\n");
    EXPECT_EQ(ReadAll(mine + ".log"), "c\r\n");
    // The options send plain output to the log and the pane.
    GeneralOptions() = 0x4000 | 0x1000;
    RunLines({"ВЫВОД(\"e\")"});
    EXPECT_EQ(PaneLines.back(), "e");
    // The log is appended to: "b" and "d" from the earlier run still stand before "e".
    EXPECT_EQ(ReadAll(FindLog.Str()), "b\r\nd\r\ne\r\n");
}

// An object prints as its type's name and then its description; "^" asks
// for the detailed form, which for text lines is the lines joined.
TEST_F(RunControl, AnObjectPrintsItsDescriptionInTheFormTheFlagAsks)
{
    const std::string count = LoadResString(17200).Str() + ": 2\r";
    RunLines({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(\"a\")", "t.ДОБАВИТЬ(\"b\")", "ВЫВОД(> t)", "ВЫВОД(> ^ t)"});
    // Two pane lines for each of the two outputs. The assertion is fatal because the lines below
    // index up to 3.
    ASSERT_EQ(PaneLines.size(), 4u);
    EXPECT_EQ(PaneLines[0], PaneLines[2]);
    EXPECT_EQ(PaneLines[1], count + "a\nb");
    EXPECT_EQ(PaneLines[3], count + "ab");
}

TEST_F(RunControl, RedirectionSavesTheLogNamesOnceAndRestoresThem)
{
    const ShortStr original = FindLog;
    RunLines({"ЖУРНАЛ_ВЫПОЛНЕНИЯ(\"\")"});  // nothing to end
    EXPECT_EQ(FindLog, original);
    const std::string first = TempFile("redirect.log"), second = TempFile("second.log");
    RunLines({"ЖУРНАЛ_ВЫПОЛНЕНИЯ(\"" + first + "\")", "ВЫВОД(\"f\")"});
    EXPECT_EQ(FindLog.Str(), first);
    EXPECT_EQ(ReadAll(first), "f\r\n");  // plain output goes to the log while redirected
    // The second redirection starts while the first is active. One empty name then leads straight
    // back to the original log and not to the first file, so the saved name must not be
    // overwritten by a nested redirection.
    RunLines({"ЖУРНАЛ_ВЫПОЛНЕНИЯ(\"" + second + "\")", "ЖУРНАЛ_ВЫПОЛНЕНИЯ(\"\")"});
    EXPECT_EQ(FindLog, original);
}

}  // namespace
