// Message box words, pauses, program start options and the command runner.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/process_utils.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/process_builtins.h"
#include "tests/unix_shell.h"

namespace {

// Each row pairs a button list and an icon list with the exact style they must give. Words are
// trimmed and matched in either case, and their order does not matter: "cancel,retry" gives the
// same set as its reverse. A number picks the default button, and 70000 picks none. In the row
// with "warning, question" only the question icon may remain; joining both would give 0x30 | 0x20
// = 0x30, the warning icon. The unknown word "odd" adds nothing.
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
    // The way back, from the pressed button's ID to its word. An ID without a word must give an
    // empty text and not a null pointer, since EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(ButtonWord(IDCANCEL), "CANCEL");
    EXPECT_STREQ(ButtonWord(IDNO), "NO");
    EXPECT_STREQ(ButtonWord(8), "");
}

// A tie goes to the even neighbour, so 1.5 and 2.5 both give 2 and 0.5 gives 0, while 2.6 is no
// tie and gives 3. The rows expect no factor of 1000 between input and answer. Negative input
// gives 0, and 1e12 stops at the largest 32-bit unsigned value instead of wrapping round.
TEST(Pause, RoundsHalvesToEven) {
    const struct {
        long double seconds;
        std::uint32_t ms;
    } cases[] = {{1.5L, 2}, {0.5L, 0}, {2.5L, 2}, {2.6L, 3}, {-4, 0}, {0, 0}, {1e12L, 4294967295u}};
    for (const auto& c : cases)
        EXPECT_EQ(PauseMilliseconds(c.seconds), c.ms) << double(c.seconds);
}

TEST(RunOptions, WordsAndNamedValues) {
    // Spaces around words, names and values are dropped and case is ignored in the words and
    // names, but the title keeps its own case and inner space. The unknown "a=b=c" must not
    // disturb the options before it.
    const TRunOptions options = RunOptionsOf(" wait , HIDE,admin, Console_Title = Окно 1 ,CONSOLE_ATTR=31,a=b=c");
    EXPECT_TRUE(options.Wait);
    EXPECT_TRUE(options.Admin);
    EXPECT_FALSE(options.NoFsRedirection);
    EXPECT_EQ(options.ShowMode, SW_HIDE);
    EXPECT_EQ(options.ConsoleTitle, "Окно 1");
    EXPECT_EQ(options.ConsoleAttribute, "31");
    EXPECT_EQ(RunOptionsOf("min").ShowMode, SW_SHOWMINIMIZED);
    EXPECT_EQ(RunOptionsOf("max,nofsredir").ShowMode, SW_SHOWMAXIMIZED);
    // Without a show word the mode is SW_SHOWDEFAULT, so a caller that wants a hidden window has
    // to say so.
    EXPECT_EQ(RunOptionsOf("").ShowMode, SW_SHOWDEFAULT);
}

// Cuts the running test program's own path before its last backslash. The answer has no trailing
// backslash, so callers add one, and argument_echo.exe must lie beside the test program.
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
    // Zeroed first, so that a non-zero ID afterwards can only come from this run.
    LastChildProcessId = 0;
    EXPECT_EQ(RunProgram(line.c_str(), "", RunOptionsOf("WAIT,HIDE")), 2);
    EXPECT_NE(LastChildProcessId, 0u);
    // A start that fails answers -1 and also clears the ID which the successful run above left
    // behind.
    EXPECT_EQ(RunProgram("no-such-program.exe", "", RunOptionsOf("WAIT")), -1);
    EXPECT_EQ(LastChildProcessId, 0u);
    // No interpreter: "&" is a plain argument, never a second command.
    EXPECT_EQ(RunProgram((line + " & exit 5").c_str(), "", RunOptionsOf("wait")), 2);
    // The child inherits this variable and exits with 4294967295, which is 0xFFFFFFFF and reads as
    // -1 in a signed 32-bit number.
    SetEnvironmentVariableA("LV_EXIT_CODE", "4294967295");
    EXPECT_EQ(RunProgram(line.c_str(), "", RunOptionsOf("WAIT,HIDE")), -1);
    // A null value removes the variable; left in place, it would be inherited by the children of
    // later tests.
    SetEnvironmentVariableA("LV_EXIT_CODE", nullptr);
}

// The system and command-line answers the program start asks, as a test
// sets them.
struct TAdminSeams {
    // Static because the replacement functions below are lambdas without captures, as plain
    // function pointers require, and can reach only static state. The constructor resets both
    // values, so one object should live at a time.
    static inline bool ElevationRequired = false;
    static inline int Splits = 0;
    // The initialisers keep the current host functions before the body replaces them; the
    // destructor puts them back, also when an assertion leaves the scope early.
    TAdminSeams(bool required) : savedInfo_(BuiltinHost.SysInfo), savedExtract_(BuiltinHost.PathExtract) {
        ElevationRequired = required;
        Splits = 0;
        // Only code 9 can answer "true", and only while ElevationRequired is set.
        BuiltinHost.SysInfo = [](int code, const ShortStr&) {
            return ShortStr(code == 9 && ElevationRequired ? "true" : "false");
        };
        // A quoted program part, then the rest.
        BuiltinHost.PathExtract = [](int code, const std::string& text, std::string& part, std::size_t units) {
            ++Splits;
            // The search starts after the opening quote. On an empty text it finds nothing, and
            // the check below then refuses the text.
            const std::size_t close = text.find('"', 1);
            if (text.empty() || text[0] != '"' || close == std::string::npos)
                return false;
            // Code 1 gives the program with its quotes, code 3 drops the first and last character,
            // and other codes give what follows the quote and one space. For "C:\a.exe" /x the
            // closing quote is at 9, so the rest starts at 11 with /x. When nothing follows the
            // quote, close + 2 is past the end and substr would throw; the min turns that into an
            // empty rest.
            part = code == 1 ? text.substr(0, close + 1)
                 : code == 3 ? text.substr(1, text.size() - 2)
                             : text.substr(std::min(text.size(), close + 2));
            // A part must be shorter than the given size, which leaves one unit spare.
            return part.size() < units;
        };
    }
    ~TAdminSeams() {
        BuiltinHost.SysInfo = savedInfo_;
        BuiltinHost.PathExtract = savedExtract_;
    }
    ShortStr (*savedInfo_)(int, const ShortStr&);
    bool (*savedExtract_)(int, const std::string&, std::string&, std::size_t);
};

// A file that cannot be opened reads as an empty text, so a caller can poll for a file that is not
// there yet. Binary mode keeps line ends as they were written.
std::string ReadFile(const std::string& path) {
    std::string text;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            text.append(buffer, n);
        std::fclose(in);
    }
    return text;
}

// Runs the same line with ADMIN twice, and the seams decide the way. Without required elevation
// the line goes to a direct start and is never split; with it the line must pass the split first.
// The split count tells the two ways apart.
TEST(RunProgram, AdminStartsDirectlyUnlessElevationIsRequired) {
    const std::string line = "\"" + ProgramsFolder() + "\\argument_echo.exe\" /x \"y z\"";
    SetEnvironmentVariableA("LV_ARGUMENT_ECHO", nullptr);
    {
        TAdminSeams seams(false);
        EXPECT_EQ(RunProgram(line.c_str(), "", RunOptionsOf("ADMIN,WAIT,HIDE,NOFSREDIR")), 2);
        EXPECT_EQ(TAdminSeams::Splits, 0);
    }
    // Through the shell the program and its parameters go apart.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its answer with a backslash, so the name follows directly. The process ID
    // keeps test programs running side by side out of each other's file.
    const std::string echo = std::string(temp) + "lv_admin_echo_" + std::to_string(GetCurrentProcessId()) + ".txt";
    DeleteFileA(echo.c_str());
    SetEnvironmentVariableA("LV_ARGUMENT_ECHO", echo.c_str());
    {
        TAdminSeams seams(true);
        LastChildProcessId = 0;
        // With the echo variable set the child answers 0 instead of 2, so this result also shows
        // that the shell-started child received the environment.
        EXPECT_EQ(RunProgram(line.c_str(), "", RunOptionsOf("ADMIN,WAIT,HIDE")), 0);
        EXPECT_EQ(TAdminSeams::Splits, 3);
        EXPECT_NE(LastChildProcessId, 0u);
        // One line for each argument: "y z" arrives as a single argument without its quotes, so
        // the split and the joining kept the quoting intact.
        EXPECT_EQ(ReadFile(echo), "/x\ny z\n");
        // A line the split refuses starts nothing.
        EXPECT_EQ(RunProgram("unquoted.exe x", "", RunOptionsOf("ADMIN,WAIT")), -1);
        EXPECT_EQ(LastChildProcessId, 0u);
    }
    SetEnvironmentVariableA("LV_ARGUMENT_ECHO", nullptr);
    DeleteFileA(echo.c_str());
}

// A Linux program is started and waited for by its end, with its exit
// code, and leaves every handle of this program open: Wine answers such a
// start with whatever its stack held, here the handles of the Windows
// program started just before, whose numbers the files then take. Not
// waited for, it answers at once, without an ID.
TEST(RunProgram, ALinuxProgramIsWaitedForByItsEndAndLeavesEveryHandleOfTheProgramOpen) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "lv_linux_run_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string echo = folder + "\\echo.txt", ran = folder + "\\ran.txt";
    SetEnvironmentVariableA("LV_ARGUMENT_ECHO", echo.c_str());
    // This run does two jobs: it leaves its handles behind for the case described above, and it
    // writes echo.txt, which is opened and looked for below.
    ASSERT_EQ(RunProgram(("\"" + ProgramsFolder() + "\\argument_echo.exe\" a").c_str(), "", RunOptionsOf("WAIT,HIDE")), 0);
    SetEnvironmentVariableA("LV_ARGUMENT_ECHO", nullptr);
    HANDLE files[4];
    for (HANDLE& file : files) {
        file = CreateFileA(echo.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
    }
    const std::string shell = "Z:\\bin\\sh -c \"";
    // Appending with >> leaves one line for each start, so the file counts the starts.
    const std::string append = shell + "echo ran >> '" + unix_shell::UnixPath(ran) + "'\"";
    // 77 is a marker: the ID must be set to 0 by the call, not merely left alone.
    LastChildProcessId = 77;
    // The sleep makes the wait real; an answer given before the program's end could not carry its
    // exit code 3.
    EXPECT_EQ(RunProgram((shell + "sleep 1; exit 3\"").c_str(), "", RunOptionsOf("WAIT")), 3);
    EXPECT_EQ(LastChildProcessId, 0u);
    // the folder given is the program's current folder
    EXPECT_EQ(RunProgram((shell + "test -f echo.txt\"").c_str(), ShortStr(folder), RunOptionsOf("WAIT")), 0);
    // The shell's test command exits with 1 when the file is missing. Together with the 0 above,
    // this shows that the folder argument decides where the program runs.
    EXPECT_EQ(RunProgram((shell + "test -f echo.txt\"").c_str(), ShortStr(temp), RunOptionsOf("WAIT")), 1);
    for (int start = 0; start < 2; ++start) {
        LastChildProcessId = 77;
        EXPECT_EQ(RunProgram(append.c_str(), "", RunOptionsOf("HIDE")), 0);
        EXPECT_EQ(LastChildProcessId, 0u);
    }
    // elevation, Windows's own, leaves it to a direct start
    {
        TAdminSeams seams(true);
        EXPECT_EQ(RunProgram(append.c_str(), "", RunOptionsOf("ADMIN,WAIT")), 0);
        EXPECT_EQ(TAdminSeams::Splits, 0);
    }
    // a command line of the menus and scripts starts one the same way
    EXPECT_TRUE(RunCommandLine(ShortStr(append)));
    // Four lines are due: two from the loop, one from the ADMIN start and one from RunCommandLine.
    // Starts that were not waited for may still be running, so the file is polled, for at most
    // 1200 rounds.
    for (int i = 0; i < 1200 && ReadFile(ran) != "ran\nran\nran\nran\n"; ++i)
        unix_shell::WaitForOutside(50);
    EXPECT_EQ(ReadFile(ran), "ran\nran\nran\nran\n");
    for (HANDLE file : files) {
        DWORD flags = 0;
        // GetHandleInformation fails on a closed handle, so a start that closed one of these
        // numbers shows up here.
        EXPECT_TRUE(GetHandleInformation(file, &flags)) << file;
        EXPECT_TRUE(CloseHandle(file)) << file;
    }
    DeleteFileA(echo.c_str());
    DeleteFileA(ran.c_str());
    // RemoveDirectoryA removes only an empty folder, hence the two deletions first.
    RemoveDirectoryA(folder.c_str());
}

// The built-in itself succeeds in both cases. Without the hook it clears the ID of an earlier
// child, here 9; with the hook it hands over the five texts in order and must keep the ID that the
// hook stored.
TEST(EnvCommand, AnswersFalseWithoutThePluginAndPassesFiveTexts) {
    ShortStr block[5] = {"prog", "a", "b", "c", "dir"};
    ValueBuffer value{};
    ValueType type = 0;
    auto saved = BuiltinHost.EnvCommand;
    BuiltinHost.EnvCommand = nullptr;
    LastChildProcessId = 9;
    ASSERT_TRUE(FnEnvCommand(nullptr, block, value, type));
    EXPECT_EQ(LastChildProcessId, 0u);
    // Static so that the lambda below, which may not capture, can write to it.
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
#include "script/runtime/script_host.h"
#include "script/runtime/script_module.h"
#include "tests/ui/window_picture.h"
#include "script/compiler/constants.h"
#include "script/runtime/run_context.h"

namespace {

// A message box function gets no context pointer, so AnswerCancel leaves what it was given in
// these globals for the tests to check.
UINT g_seenStyle = 0;
HWND g_seenOwner = nullptr;
std::string g_seenText, g_seenTitle;

int WINAPI AnswerCancel(HWND owner, LPCSTR text, LPCSTR title, UINT style)
{
    g_seenOwner = owner;
    g_seenStyle = style;
    // Building a std::string from a null pointer is undefined, so a missing text is kept as an
    // empty one.
    g_seenText = text ? text : "";
    g_seenTitle = title ? title : "";
    return IDCANCEL;
}

// Called for each top-level window of the thread. "#32770" is the window class of Windows dialogs,
// message boxes included. It returns TRUE to go on, so the last visible match is the one kept.
BOOL CALLBACK FindVisibleBox(HWND window, LPARAM found)
{
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) == "#32770" && IsWindowVisible(window))
        *reinterpret_cast<HWND*>(found) = window;
    return TRUE;
}

int g_escapeTicks = 0;

// Runs from the message loop of the open box, which dispatches the timer while the test itself is
// blocked in the call. At 100 ms a tick, the limit of 300 is reached after about 30 seconds; ticks
// before the box appears count too.
void CALLBACK PressEscapeOnTheBox(HWND, UINT, UINT_PTR, DWORD)
{
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindVisibleBox, reinterpret_cast<LPARAM>(&box));
    if (++g_escapeTicks > 300 && box) {  // the limit: OK fails the test instead of hanging it
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return;
    }
    if (!box)
        return;
    SaveDialogPictureIfAsked(box, "script_message_box.bmp");
    HWND focus = GetFocus();
    // Bits of lParam: repeat count 1 and scan code 1, the Escape key. The release below also sets
    // the two top bits, for a key that was down and is going up.
    PostMessageA(focus ? focus : box, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(focus ? focus : box, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}

// Calls built-ins as script text. BoxFunction is global, so each test may replace it and TearDown
// puts the saved one back.
class ProcessCalls : public RunStateTest {
protected:
    void SetUp() override
    {
        RunStateTest::SetUp();
        savedBox_ = BoxFunction;
    }
    void TearDown() override
    {
        BoxFunction = savedBox_;
        RunStateTest::TearDown();
    }
    // Clears messages, value and type first, so nothing from an earlier call can pass for this
    // one's answer, then has the text evaluated with the call inside it.
    bool Call(const std::string& text, ValueBuffer& value, ValueType& type)
    {
        ClearScriptMessages();
        value.Clear();
        type = TypeNone;
        return ParseConstantText(module_, ShortStr(text), value, type);
    }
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

// The same call is made twice. Without a run owner the box belongs to the main window, and with
// one to the window the host names for that owner.
TEST_F(ProcessCalls, MessageBoxBelongsToTheRunOwnersWindow)
{
    BoxFunction = AnswerCancel;
    static HWND ownerWindow, mainWindow;
    ownerWindow = CreateWindowA("STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    mainWindow = CreateWindowA("STATIC", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    auto savedOwner = ScriptHost.OwnerWindowHandle;
    auto savedMain = BoxWindows.MainWindowHandle;
    ScriptHost.OwnerWindowHandle = [](TRootObject* owner) {
        return owner ? reinterpret_cast<std::uintptr_t>(ownerWindow) : std::uintptr_t(0);
    };
    BoxWindows.MainWindowHandle = [] { return mainWindow; };
    TRootObject record;
    const std::string call = Text(17311) + "(\"x\", \"\", \"ok\", \"\")";
    ValueBuffer value;
    ValueType type = 0;
    ASSERT_TRUE(Call(call, value, type));
    EXPECT_EQ(g_seenOwner, mainWindow);
    SetRunOwner(module_, &record);
    ASSERT_TRUE(Call(call, value, type));
    EXPECT_EQ(g_seenOwner, ownerWindow);
    // The owner is a local object, so the module must let go of it before the test ends.
    SetRunOwner(module_, nullptr);
    ScriptHost.OwnerWindowHandle = savedOwner;
    BoxWindows.MainWindowHandle = savedMain;
    DestroyWindow(ownerWindow);
    DestroyWindow(mainWindow);
}

// A real box on the screen: Escape on its focused button answers CANCEL.
// With LV_SCREENSHOT_DIR its picture is saved for a person to look at.
TEST_F(ProcessCalls, EscapeOnARealBoxAnswersCancel)
{
    BoxFunction = MessageBoxA;
    g_escapeTicks = 0;
    // A timer without a window belongs to the thread, and its returned ID is what KillTimer needs.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, PressEscapeOnTheBox);
    ValueBuffer value;
    ValueType type = 0;
    // The result is kept and asserted only after KillTimer, since a failing ASSERT returns at once
    // and would leave the timer running.
    const bool called = Call(Text(17311) + "(\"" + Cp("Сохранить изменения в журнале операций?") + "\", \"" +
                                 Cp("Проверка окна") + "\", \"OK, Cancel\", \"question\")",
                             value, type);
    KillTimer(nullptr, timer);
    ASSERT_TRUE(called);
    EXPECT_EQ(value.Text.Str(), "CANCEL");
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
    // -1 is also the answer to a failed start; the non-zero ID shows that the child really ran and
    // exited with that code.
    EXPECT_NE(LastChildProcessId, 0u);
}

}  // namespace
