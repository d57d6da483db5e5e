// Message box words, pauses, program start options and the command runner.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/process_builtins.h"

namespace {

TEST(MessageBoxWords, ButtonsDefaultAndIconMakeTheStyle) {
    const struct {
        const char* buttons;
        const char* icon;
        UINT style;
    } cases[] = {
        {"YES, NO, CANCEL, 2", "", MB_YESNOCANCEL | MB_DEFBUTTON2},
        {" ok , cancel ", "", MB_OKCANCEL},
        {"", "", MB_OK},
        {"retry,ignore,abort,help", "", MB_ABORTRETRYIGNORE | MB_HELP},
        {"cancel,retry", "", MB_RETRYCANCEL},
        {"yes,no,3,x", "", MB_YESNO},  // a word that is no number resets the default
        {"yes,no,4", "warning, question , topmost,right,odd", MB_YESNO | MB_DEFBUTTON4 | MB_ICONQUESTION |
                                                                  MB_TOPMOST | MB_RIGHT},
        {"ok,1", "Info", MB_OK | MB_ICONINFORMATION},
        {"ok,70000", "error", MB_OK | MB_ICONERROR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageBoxStyleOf(c.buttons, c.icon), c.style) << c.buttons << " / " << c.icon;
    EXPECT_STREQ(ButtonWord(IDCANCEL), "CANCEL");
    EXPECT_STREQ(ButtonWord(IDNO), "NO");
    EXPECT_STREQ(ButtonWord(8), "");
}

TEST(Pause, RoundsHalvesToEven) {
    const struct {
        long double seconds;
        std::uint32_t ms;
    } cases[] = {{1.5L, 2}, {0.5L, 0}, {2.5L, 2}, {2.6L, 3}, {-4, 0}, {0, 0}, {1e12L, 4294967295u}};
    for (const auto& c : cases)
        EXPECT_EQ(PauseMilliseconds(c.seconds), c.ms) << double(c.seconds);
}

TEST(RunOptions, WordsAndNamedValues) {
    const TRunOptions options = RunOptionsOf(" wait , HIDE,admin, Console_Title = Окно 1 ,CONSOLE_ATTR=31,a=b=c");
    EXPECT_TRUE(options.Wait);
    EXPECT_TRUE(options.Admin);
    EXPECT_FALSE(options.NoFsRedirection);
    EXPECT_EQ(options.ShowMode, SW_HIDE);
    EXPECT_EQ(options.ConsoleTitle, "Окно 1");
    EXPECT_EQ(options.ConsoleAttribute, "31");
    EXPECT_EQ(RunOptionsOf("min").ShowMode, SW_SHOWMINIMIZED);
    EXPECT_EQ(RunOptionsOf("max,nofsredir").ShowMode, SW_SHOWMAXIMIZED);
    EXPECT_EQ(RunOptionsOf("").ShowMode, SW_SHOWDEFAULT);
}

std::string ProgramsFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of('\\'));
}

TEST(RunProgram, WaitingGivesTheSignedExitCodeAndTheChildsId) {
    // The echo child answers 2 without its file variable; a missing program -1.
    SetEnvironmentVariableA("LV_ARGUMENT_ECHO", nullptr);
    const std::string line = "\"" + ProgramsFolder() + "\\argument_echo.exe\" x";
    LastChildProcessId = 0;
    EXPECT_EQ(RunProgram(line.c_str(), "", RunOptionsOf("WAIT,HIDE")), 2);
    EXPECT_NE(LastChildProcessId, 0u);
    EXPECT_EQ(RunProgram("no-such-program.exe", "", RunOptionsOf("WAIT")), -1);
    EXPECT_EQ(LastChildProcessId, 0u);
    // No interpreter: "&" is a plain argument, never a second command.
    EXPECT_EQ(RunProgram((line + " & exit 5").c_str(), "", RunOptionsOf("wait")), 2);
    SetEnvironmentVariableA("LV_EXIT_CODE", "4294967295");
    EXPECT_EQ(RunProgram(line.c_str(), "", RunOptionsOf("WAIT,HIDE")), -1);
    SetEnvironmentVariableA("LV_EXIT_CODE", nullptr);
}

TEST(EnvCommand, AnswersFalseWithoutThePluginAndPassesFiveTexts) {
    ShortStr block[5] = {"prog", "a", "b", "c", "dir"};
    ValueBuffer value{};
    ValueType type = 0;
    auto saved = BuiltinHost.EnvCommand;
    BuiltinHost.EnvCommand = nullptr;
    LastChildProcessId = 9;
    ASSERT_TRUE(FnEnvCommand(nullptr, block, value, type));
    EXPECT_EQ(LastChildProcessId, 0u);
    static std::string seen;
    BuiltinHost.EnvCommand = [](const ShortStr* texts) {
        seen.clear();
        for (int i = 0; i < 5; ++i)
            seen += std::string(texts[i].View()) + "|";
        LastChildProcessId = 42;
        return true;
    };
    ASSERT_TRUE(FnEnvCommand(nullptr, block, value, type));
    EXPECT_EQ(seen, "prog|a|b|c|dir|");
    EXPECT_EQ(LastChildProcessId, 42u);
    BuiltinHost.EnvCommand = saved;
}

}  // namespace

// The same built-ins called by their names, through their argument forms.
#include "builtins_support.h"
#include "core/message_box.h"
#include "script/compiler/constants.h"
#include "script/runtime/run_context.h"

namespace {

UINT g_seenStyle = 0;
std::string g_seenText, g_seenTitle;

int WINAPI AnswerCancel(HWND, LPCSTR text, LPCSTR title, UINT style)
{
    g_seenStyle = style;
    g_seenText = text ? text : "";
    g_seenTitle = title ? title : "";
    return IDCANCEL;
}

class ProcessCalls : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        module_ = Module();
        state_ = new TRunState;
        SetRunState(module_, state_);
        savedBox_ = BoxFunction;
    }
    void TearDown() override
    {
        BoxFunction = savedBox_;
        SetRunState(module_, nullptr);
        DisposeObject(state_);
        RegistryTest::TearDown();
    }
    bool Call(const std::string& text, ValueBuffer& value, ValueType& type)
    {
        ClearScriptMessages();
        value.Clear();
        type = TypeNone;
        return ParseConstantText(module_, ShortStr(text), value, type);
    }
    TScriptModule* module_ = nullptr;
    TRunState* state_ = nullptr;
    MessageBoxFunction savedBox_ = nullptr;
};

TEST_F(ProcessCalls, MessageBoxAnswersThePressedButtonsWord)
{
    BoxFunction = AnswerCancel;
    ValueBuffer value;
    ValueType type = 0;
    ASSERT_TRUE(Call(Text(17311) + "(\"" + Cp("Удалить?") + "\", \"T\", \"YES, NO, CANCEL, 2\", \"question\")", value,
                     type));
    EXPECT_EQ(type, TypeString);
    EXPECT_EQ(value.Text.Str(), "CANCEL");
    EXPECT_EQ(g_seenStyle, UINT(MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION));
    EXPECT_EQ(g_seenText, Cp("Удалить?"));
    EXPECT_EQ(g_seenTitle, "T");
}

TEST_F(ProcessCalls, RunProgramWaitsHiddenAndAnswersTheExitCode)
{
    SetEnvironmentVariableA("LV_ARGUMENT_ECHO", nullptr);
    SetEnvironmentVariableA("LV_EXIT_CODE", "4294967295");
    ValueBuffer value;
    ValueType type = 0;
    const std::string program = ProgramsFolder() + "\\argument_echo.exe";
    LastChildProcessId = 0;
    ASSERT_TRUE(Call(Text(17317) + "(\"" + program + "\", \"\", \"WAIT,HIDE\")", value, type));
    SetEnvironmentVariableA("LV_EXIT_CODE", nullptr);
    EXPECT_EQ(type, TypeNumber);
    EXPECT_EQ(double(value.Number()), -1.0);
    EXPECT_NE(LastChildProcessId, 0u);
}

}  // namespace
