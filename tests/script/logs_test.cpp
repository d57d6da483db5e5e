// Diagnostics logs: time stamps, the trace settings, line formats and the
// routing of message lines.
#include "script_test_support.h"

#include <windows.h>

#include <fstream>
#include <sstream>

#include "core/app_ini.h"
#include "script/builtins/xml_api.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/script_host.h"
#include "script/runtime/trace_settings.h"

namespace {

// Binary mode keeps the "\r\n" line ends as written, which the tests search for. A file that
// cannot be opened gives an empty text, so a deleted log and an empty one read the same.
std::string ReadFile(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Kept at namespace level because TestIni is a plain function used as a hook and has no fixture
// object to reach.
std::string IniPath;
void TestIni(ShortStr& name) { name = ShortStr(IniPath); }

}  // namespace

class LogsTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        char folder[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, folder);
        // The path must be full: the private profile functions look for a bare file name in the
        // Windows directory.
        IniPath = std::string(folder) + "\\private.ini";
        DeleteFileA(IniPath.c_str());
        // Logs left by an earlier test would satisfy the text searches and spoil the line count in
        // RunLines.
        for (const char* log : {"error.log", "compile.log", "trace.log", "debug.log"})
            DeleteFileA(log);
        // The hook goes in before DiagnosticsUnitInit runs. TearDown repeats the same two steps
        // with the hook cleared, so that the next test does not start with this ini.
        AppPrivateIniNameQuery = TestIni;
        DiagnosticsUnitInit();
    }
    void TearDown() override
    {
        // Ends a debug log that a test has left running, before the hook and the units are reset.
        StopDebugLog();
        AppPrivateIniNameQuery = nullptr;
        DiagnosticsUnitInit();
        ScriptTest::TearDown();
    }
    // The tests call this after SetUp has already run DiagnosticsUnitInit and still expect the
    // values to count, so the settings must not be read during that init.
    void Ini(const char* section, const char* key, const char* value)
    {
        WritePrivateProfileStringA(section, key, value, IniPath.c_str());
    }
};

TEST_F(LogsTest, TimeStampFormat)
{
    ShortStr stamp;
    LogTimeStamp(stamp);
    const std::string s = stamp.Str();
    ASSERT_EQ(s.size(), 10u + 1 + 12 + 2) << s;  // dd.mm.yyyy hh:mm:ss.mmm + two blanks
    EXPECT_EQ(s[2], '.');
    EXPECT_EQ(s[10], ' ');
    EXPECT_EQ(s[13], ':');
    EXPECT_EQ(s[19], '.');
    // The date takes indexes 0 to 9, the blank 10 and the time 11 to 22, so index 23 starts the
    // two closing blanks.
    EXPECT_EQ(s.substr(23), "  ");
}

TEST_F(LogsTest, TraceSettingsFromThePrivateIni)
{
    Ini("Trace", "FileName", "");
    Ini("Trace", "OEM", "OFF");
    Ini("Trace", "SQLAtDb", "Yes");
    Ini("Trace", "Excl01", " A , B,,C ");
    Ini("Trace", "Excl02", "#.#");
    Ini("Trace", "Excl99", "Z");
    Ini("Trace", "Excl100", "NOT");
    TTraceSettings* settings = TraceSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->FileName.Empty());  // present but empty: no default
    EXPECT_FALSE(settings->Oem);
    EXPECT_TRUE(settings->SqlAtDb);
    // Duration and SqlLog have no key in this ini, so these two lines check the defaults.
    EXPECT_TRUE(settings->Duration);
    EXPECT_EQ(settings->SqlLog.Str(), "sql.log");
    // " A , B,,C " gives A, B and C: blanks are trimmed and the empty piece is dropped. Excl99
    // adds Z, while "#.#" and Excl100 add nothing, which makes 4.
    EXPECT_EQ(settings->Excluded->Count, 4);
    for (const char* name : {"A", "B", "C", "Z"})
        EXPECT_TRUE(IsTraceExcluded(name)) << name;
    EXPECT_FALSE(IsTraceExcluded("NOT"));
    // Excluded names compare with their letter case: "A" is in the list, "a" is not.
    EXPECT_FALSE(IsTraceExcluded("a"));
}

TEST_F(LogsTest, TracingFollowsTheSwitchesAndTheDebugLog)
{
    EXPECT_FALSE(TracingEnabled());
    EXPECT_FALSE(TraceDuration());
    // The program flag alone turns tracing on, but leaves the SQL trace off.
    ProgramFlags() = ProgramFlagTrace;
    EXPECT_TRUE(TracingEnabled());
    EXPECT_FALSE(SqlTraceEnabled());
    ProgramFlags() = 0;
    Ini("Trace", "Account", "OFF");
    // With the flags back at 0, the running debug log is what turns on both general and SQL
    // tracing.
    StartDebugLog("debug.log");
    EXPECT_TRUE(TracingEnabled());
    EXPECT_TRUE(SqlTraceEnabled());
    EXPECT_TRUE(TraceAccount());  // on whatever the setting says
    TraceLine(Cp("строка").c_str());
    StopDebugLog();
    const std::string log = ReadFile("debug.log");
    EXPECT_NE(log.find(Cp("строка") + "\r\n"), std::string::npos);  // not converted to OEM
    // No FileName key is written here, so the default name applies, unlike an empty key, which
    // gives an empty name.
    EXPECT_EQ(TraceSettings()->FileName.Str(), "trace.log");
}

TEST_F(LogsTest, RunLines)
{
    TRunLogRecord record;
    record.Kind = RunKindDocument;
    record.Name = "Report";
    record.File = "REPORT.SRC";
    // The record's Duration has not been set yet and no time is printed, so a fresh record counts
    // as having none.
    EXPECT_EQ(RunLogLine("Запуск    :", record), "Запуск    : " + Text(14869) + " \"Report\",  \"REPORT.SRC\"");
    record.Kind = RunKindScriptText;
    record.Name = "x = 1";
    // Zero is a real duration and prints as 0.000; it takes a negative value, as used below, to
    // leave the time out.
    record.Duration = 0;
    EXPECT_EQ(RunLogLine("Завершение:", record),
              "Завершение: " + Text(14870) + " x = 1,  \"REPORT.SRC\"" + Cp(", время выполнения: 0.000 сек."));
    record.Kind = RunKindProgram;
    record.Name = ShortStr();
    record.Duration = -1;
    // A program run with an empty name shows just the file, with no kind word and no comma.
    EXPECT_EQ(RunLogLine("Запуск    :", record), "Запуск    : \"REPORT.SRC\"");

    ProgramFlags() = ProgramFlagTrace;
    // With OEM off the log keeps the ANSI bytes, which is what the search with Cp below relies on.
    Ini("Trace", "OEM", "OFF");
    // Both ends of a run put the program's floating-point mode back.
    static int restored = 0;
    // The counter is static so that the lambda can reach it without a capture, and it therefore
    // needs a reset each time the test runs.
    restored = 0;
    // The hooks are shared by the whole program, so they are saved here and put back once both
    // calls are counted.
    const TPluginFpuHooks savedFpu = PluginFpuHooks;
    PluginFpuHooks.Leave = [] { ++restored; };
    TRunLogRecord run;
    WriteRunLogStart(RunKindProgram, "", "P.SRC", run);
    EXPECT_EQ(restored, 1);
    WriteRunLogFinish(run);
    EXPECT_EQ(restored, 2);
    PluginFpuHooks = savedFpu;
    const std::string log = ReadFile("trace.log");
    // One line comes from the start and one from the finish.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
    EXPECT_NE(log.find(Cp(" сек.\r\n")), std::string::npos) << "the log is in the ANSI code page";
}

TEST_F(LogsTest, MessagesGoToTheErrorLogOrTheCompileLog)
{
    TScriptModule* module = Module();
    SetModuleSourceFile(module, "C:\\LIB\\MAIN.LVL");
    SourceLineNo = 27;
    SourceColumn = 3;
    ReportCompileError(module, "bad");
    EXPECT_EQ(ScriptMessages().LogKind, LogKindError);
    std::string log = ReadFile("error.log");
    EXPECT_NE(log.find("  bad, \"MAIN.LVL\": (3,27)\r\n"), std::string::npos) << log;

    Ini("Diagnostics", "ErrorLog", "OFF");
    DeleteFileA("error.log");
    ClearModuleMessages(module);
    ReportCompileError(module, "quiet");
    // The old file was deleted, so an empty read means that the quiet message wrote nothing.
    EXPECT_EQ(ReadFile("error.log"), "");
    EXPECT_EQ(ScriptMessages().LogKind, LogKindNone);

    // ErrorLog is still OFF here, yet the two batch flags send the note to compile.log.
    BatchRoutingFlags.BatchMode = true;
    BatchRoutingFlags.CompileLog = true;
    ReportNote(module, "batch note");
    EXPECT_EQ(ScriptMessages().LogKind, LogKindCompile);
    EXPECT_NE(ReadFile("compile.log").find(Text(22021) + ": batch note"), std::string::npos);
}

TEST_F(LogsTest, CallDepthCountsParents)
{
    TScriptModule* outer = Module();
    EXPECT_EQ(CallDepth(outer), 0);
    // The nested module has one parent, outer, and still answers 0.
    TScriptModule* nested = CreateScriptModule(nullptr, "N", ModuleKindLibrary, outer);
    EXPECT_EQ(CallDepth(nested), 0);  // interpreter modules count one less
    DisposeObject(nested);
    EXPECT_EQ(CallDepth(nullptr), 0);
}
