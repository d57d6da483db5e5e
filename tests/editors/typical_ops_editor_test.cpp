// The program's own editor of typical-operations files: opened by the open
// dialog and by a found place (one window per file, caret on the line), the
// commands of the operation at the caret, the extension actions, and a save
// keeping TipOpANSI in step and reloading the operations.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>

#include "blanks/editor/blank_editor.h"
#include "core/app_ini.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "editors/found_file_entries.h"
#include "editors/source_opening.h"
#include "editors/textpane_binding.h"
#include "editors/typical_ops_editor.h"
#include "editors/typical_ops_kind.h"
#include "editors/typical_ops_opening.h"
#include "script/runtime/script_host.h"
#include "tests/core/cp1251.h"
#include "tests/ui/file_dialog_step.h"
#include "tests/ui/window_picture.h"
#include "ui/window_base.h"

namespace {

using namespace file_dialog_step;

std::vector<std::string> g_calls;
std::string g_folder;
std::vector<std::string> g_boxes;

// Takes the place of the real message box, which would wait for a user and hang the run. It
// answers IDNO and keeps the text, and TearDown then fails the test if there was one.
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    g_boxes.push_back(text);
    return IDNO;
}

// Handles what is already queued for this thread's windows and returns without waiting. There is
// no TranslateMessage, so a queued key press yields no WM_CHAR here.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

// UTF-8 text as the bytes of a code page.
std::string Encoded(const char* utf8, UINT codePage)
{
    // The text goes from code page 1251 to UTF-16 and then to codePage. Both buffers count one
    // unit per character, so codePage must be a single-byte one: the first letter of kOperations
    // is CE in 1251 and becomes 8E in 866.
    const std::string windows = Cp1251(utf8);
    std::wstring wide(windows.size(), L'\0');
    MultiByteToWideChar(1251, 0, windows.data(), int(windows.size()), wide.data(), int(wide.size()));
    std::string out(wide.size(), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), out.data(), int(out.size()), nullptr, nullptr);
    return out;
}

std::string FileBytes(const std::string& path)
{
    // Binary mode keeps each CR LF as stored, so the comparisons also notice changed line ends. A
    // file that can't be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const char* const kOperations = "ОПЕРАЦИЯ Продажа <PAY>\r\n  x = 1\r\nКОНЕЦ\r\nОПЕРАЦИЯ Возврат\r\nКОНЕЦ\r\n";

// Gives each test one operations file in a temporary folder named after the process, so that two
// runs at once don't share files. The program's global hooks are saved and replaced in SetUp and
// put back in TearDown.
class TypicalOpsEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLocaleModule();
        char temp[MAX_PATH] = {};
        GetTempPathA(sizeof temp, temp);
        g_folder = std::string(temp) + "lv_topedit_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(g_folder.c_str(), nullptr);
        savedIni = AppIniNameQuery;
        // From here the settings go to an LVW.INI in the test's folder. This must come before the
        // write of TipOpANSI below, or that write would go to the settings file in use before.
        AppIniNameQuery = [](ShortStr& name) { name = ShortStr(g_folder + "\\LVW.INI"); };
        AppIniWriteBool(ShortStr("Options"), ShortStr("TipOpANSI"), false);
        savedOutside = OutsideEditorOption;
        OutsideEditorOption = [] { return false; };
        path = g_folder + "\\OPS.TOP";
        // The stream is a temporary, closed at the end of the statement, so the whole file is on
        // disk before an editor reads it.
        std::ofstream(path, std::ios::binary) << Encoded(kOperations, 866);
        g_calls.clear();
        g_boxes.clear();
        savedBox = BoxFunction;
        BoxFunction = &RecordBox;
    }
    void TearDown() override
    {
        // The window's object goes with it (its editor keeps the file open).
        if (HWND open = FindTextWindow(path)) {
            if (auto* frame = dynamic_cast<TUniEditorFrame*>(WindowObjectFromHandle(open))) {
                frame->Editor->SetModified(false);
                delete frame;
            }
        }
        Pump();
        TypicalOpsServices = {};
        BlankEditorHooks.RunSourceTextAction = nullptr;
        ScriptHost.TypicalOpsPath = nullptr;
        OutsideEditorOption = savedOutside;
        AppIniNameQuery = savedIni;
        BoxFunction = savedBox;
        // The text after << is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
        for (const char* name : {"OPS.TOP", "OPS.bak", "LVW.INI"})
            DeleteFileA((g_folder + "\\" + name).c_str());
        // Removes only an empty folder, hence the deletion of the files first. A new kind of file
        // written by a test must be added to that list.
        RemoveDirectoryA(g_folder.c_str());
    }
    // Answers null when no window has the file or when its window is of another kind. The tests
    // use it both to reach the editor and to see whether a second opening gave the same one.
    TTypicalOperationsEditor* OpenEditor()
    {
        HWND window = FindTextWindow(path);
        auto* frame = window ? dynamic_cast<TTypicalOperationsEditorFrame*>(WindowObjectFromHandle(window)) : nullptr;
        return frame ? static_cast<TTypicalOperationsEditor*>(frame->Editor) : nullptr;
    }
    // SendMessage doesn't touch the key state, so Ctrl is set by hand in the table GetKeyState
    // reads; 0x80 is the "down" bit. The handler runs inside SendMessage, and the table is cleared
    // afterwards so that Ctrl doesn't stay down for later keys.
    void Key(unsigned key, bool ctrl, TTypicalOperationsEditor* editor)
    {
        BYTE state[256] = {};
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        SetKeyboardState(state);
        SendMessageA(editor->HWnd, WM_KEYDOWN, key, 1);
        BYTE none[256] = {};
        SetKeyboardState(none);
    }
    std::string path;
    IniNameQuery savedIni = nullptr;
    MessageBoxFunction savedBox = nullptr;
    bool (*savedOutside)() = nullptr;
};

// Without the outside editor the open dialog (in the operations folder) and
// a found place open the file in the program's own editor, once, in the
// code page of TipOpANSI; a cancelled dialog opens nothing.
TEST_F(TypicalOpsEditorTest, OpensInItsOwnWindowFromTheDialogAndAFoundPlace)
{
    ScriptHost.TypicalOpsPath = [](ShortStr& out) { out = ShortStr(g_folder); };
    std::string shownFolder;
    {
        // The step must exist before the call that opens the dialog, since that call returns only
        // once the dialog is closed. The inner block ends this step before the cancelling one is
        // made.
        DialogStep step([&](HWND dialog) {
            char folder[MAX_PATH] = {};
            SendMessageA(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
            shownFolder = folder;
            ChooseName(dialog, "OPS.TOP");
        });
        ASSERT_TRUE(OpenTypicalOpsFileByDialog(nullptr));
    }
    // Compared without regard to case, because Windows may give the same folder in another case.
    EXPECT_EQ(CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, shownFolder.c_str(), -1, g_folder.c_str(), -1),
              CSTR_EQUAL) << shownFolder;
    Pump();
    TTypicalOperationsEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    char title[256] = {};
    GetWindowTextA(GetParent(editor->HWnd), title, sizeof title);
    EXPECT_EQ(std::string(title), Cp1251("Типовые операции - OPS.TOP"));
    EXPECT_FALSE(editor->WindowsCodePage);
    EXPECT_EQ(editor->Document.Lines.at(0).Text(), Cp1251("ОПЕРАЦИЯ Продажа <PAY>"));
    SaveDialogPictureIfAsked(GetParent(editor->HWnd), "typical_ops_editor.bmp");

    // The found place moves the same window's caret.
    OpenTypicalOperationsFile(ShortStr(path), 4);
    Pump();
    // The same pointer means that the second opening reused the window rather than replacing it.
    EXPECT_EQ(OpenEditor(), editor);
    EXPECT_EQ(editor->CaretLine, 4);
    int frames = 0;
    // The callback can't capture, so the address of the counter travels as the LPARAM. It returns
    // TRUE to go on to the next window; stopping early could hide a second frame.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM count) WINAPI -> BOOL {
            *reinterpret_cast<int*>(count) += dynamic_cast<TTypicalOperationsEditorFrame*>(
                                                  WindowObjectFromHandle(window)) != nullptr;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&frames));
    EXPECT_EQ(frames, 1);

    // The cancel is posted, not sent, so the dialog handles it from its own message loop after the
    // step has returned.
    DialogStep cancel([](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_FALSE(OpenTypicalOpsFileByDialog(nullptr));
}

// The commands follow the operation at the caret (lines 1-3 name a program,
// 4 does not, 5 is outside); F9, 50011, 1017 and 1022 save a change first; Ctrl+Tab goes
// to the chosen operation; a save in the Windows code page turns TipOpANSI
// on and reloads the operations.
TEST_F(TypicalOpsEditorTest, CommandsWorkOnTheOperationAtTheCaret)
{
    TypicalOpsServices.OperationAtLine = [](const std::string&, int line, bool& hasCode) {
        hasCode = line <= 3;
        return line >= 1 && line <= 4;
    };
    TypicalOpsServices.EditOperation = [](HWND, const std::string& file, int line) {
        // SetUp makes no OPS.bak, so finding one here proves that the save came before this call
        // and not after it.
        const bool backedUp = GetFileAttributesA((g_folder + "\\OPS.bak").c_str()) != INVALID_FILE_ATTRIBUTES;
        g_calls.push_back("compile " + std::to_string(line) + (backedUp ? " saved" : ""));
    };
    TypicalOpsServices.RunOperation = [](HWND, const std::string&, int line) {
        g_calls.push_back("run " + std::to_string(line));
    };
    TypicalOpsServices.ChooseOperation = [](HWND, const std::string&, int& line) {
        line = 4;
        return true;
    };
    TypicalOpsServices.CompileOperations = [](const std::string&) { g_calls.push_back("compile file"); };
    TypicalOpsServices.ExportOperationProgram = [](TWindowBase*, const std::string&, int line) {
        g_calls.push_back("export " + std::to_string(line));
    };
    TypicalOpsServices.ReloadOperations = [] { g_calls.push_back("reload"); };
    BlankEditorHooks.RunSourceTextAction = [](HWND, std::uint16_t command, const std::string& file, int line,
                                              int column) {
        g_calls.push_back("action " + std::to_string(command) + " " + std::to_string(line) + ":" +
                          std::to_string(column) + (file.empty() ? "" : " file"));
    };
    ASSERT_TRUE(OpenTypicalOpsWindowAtLine(path, 2));
    Pump();
    TTypicalOperationsEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->CaretLine, 2);

    struct Case {
        int Line;
        bool Run, Compile, Export;
    } cases[] = {{2, true, true, true}, {4, true, false, false}, {5, false, false, false}};
    for (const Case& c : cases) {
        editor->SetCaret(1, c.Line, true);
        EXPECT_EQ(editor->CommandEnabled(cmCompileAndRun), c.Run) << c.Line;
        EXPECT_EQ(editor->CommandEnabled(cmCompileSource), c.Compile) << c.Line;
        EXPECT_EQ(editor->CommandEnabled(cmExportProgramSet), c.Export) << c.Line;
        EXPECT_TRUE(editor->CommandEnabled(1017));
        EXPECT_TRUE(editor->CommandEnabled(47501));
        EXPECT_FALSE(editor->CommandEnabled(cmFileOptions));
    }

    editor->SetCaret(1, 2, true);
    SendMessageA(editor->HWnd, WM_CHAR, 'y', 1);
    Key(VK_F9, false, editor);
    EXPECT_EQ(editor->Document.Lines.at(1).Text(), "y  x = 1");  // the key typed nothing
    EXPECT_FALSE(editor->Document.Modified);
    SendMessageA(GetParent(editor->HWnd), WM_COMMAND, cmCompileAndRun, 0);
    SendMessageA(GetParent(editor->HWnd), WM_COMMAND, cmExportProgramSet, 0);
    SendMessageA(GetParent(editor->HWnd), WM_COMMAND, 1017, 0);
    SendMessageA(GetParent(editor->HWnd), WM_COMMAND, 47502, 0);
    Key(VK_TAB, true, editor);
    EXPECT_EQ(editor->CaretLine, 4);
    // The order matters: F9 saves the typed letter, which gives "reload", and then compiles. The
    // later commands find nothing changed, so there is no second "reload". Ctrl+Tab only moves the
    // caret and logs nothing.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"reload", "compile 2 saved", "run 2", "export 2", "compile file",
                                                 "action 47502 2:2 file"}));
    EXPECT_EQ(FileBytes(path), Encoded("ОПЕРАЦИЯ Продажа <PAY>\r\ny  x = 1\r\nКОНЕЦ\r\nОПЕРАЦИЯ Возврат\r\nКОНЕЦ\r\n", 866));
    // The default passed is the opposite of the expected value, here and below, so a missing key
    // fails the check too.
    EXPECT_FALSE(AppIniReadBool(ShortStr("Options"), ShortStr("TipOpANSI"), true));

    // Saved in the Windows code page: the option follows.
    g_calls.clear();
    // The text stays as it was and only the code page differs, so the last comparison shows the
    // re-encoding alone.
    editor->WindowsCodePage = true;
    editor->SetModified(true);
    SendMessageA(GetParent(editor->HWnd), WM_COMMAND, cmSaveTextFile, 0);
    EXPECT_TRUE(AppIniReadBool(ShortStr("Options"), ShortStr("TipOpANSI"), false));
    EXPECT_EQ(g_calls, std::vector<std::string>{"reload"});
    EXPECT_EQ(FileBytes(path), Cp1251("ОПЕРАЦИЯ Продажа <PAY>\r\ny  x = 1\r\nКОНЕЦ\r\nОПЕРАЦИЯ Возврат\r\nКОНЕЦ\r\n"));
}

}  // namespace
