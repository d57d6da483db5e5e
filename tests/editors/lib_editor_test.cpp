// The library editor: F9 compiles a source program and nothing else,
// Ctrl+Tab in a library goes to the chosen routine, a compiled library
// beside a saved library follows the save, and the caption names the file.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>

#include "core/message_box.h"
#include "core/res_text.h"
#include "editors/lib_editor.h"
#include "editors/text_pane_shell.h"
#include "blanks/editor/editor_hooks.h"
#include "script/compiler/compiler_settings_dialog.h"
#include "tests/blanks/dialog_answer.h"
#include "ui/grid_controls.h"
#include "tests/core/cp1251.h"
#include "tests/blanks/dialog_answer.h"
#include "script/compiler/compiler_settings_dialog.h"
#include "ui/grid_controls.h"

namespace {

// Runs the library editor in a real frame window over files in a temporary folder, sending it keys
// and commands as window messages. The services it would call for compiling, choosing and asking
// are replaced by lambdas or functions that record the request and give a fixed answer; they
// capture nothing, so what they record is global or static. Open writes the file and builds the
// frame, a test sends its messages, and the outcome is read from the document, the caption, the
// records or the bytes on disk. TearDown destroys the frame before it puts the services back.
std::vector<std::string> g_compiled;
std::string g_chooserLibrary;

// Empties the queue without waiting. Messages are not translated, so key messages in the queue
// produce no WM_CHAR.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

class LibEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(sizeof temp, temp);
        folder = std::string(temp) + "lv_libedit_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        g_compiled.clear();
        LibEditorServices.CompileSource = [](HWND, const std::string& file, const std::string& name) {
            // Joins the full path and the bare name, so one string comparison checks both
            // arguments.
            g_compiled.push_back(file + "|" + name);
            return true;
        };
        savedChooser = ChooseRoutineLine;
        ChooseRoutineLine = [](TWindowBase*, const std::string& library, std::uint16_t, std::uint16_t& line) {
            g_chooserLibrary = library;
            // A fixed choice; the Ctrl+Tab test expects the caret on this line.
            line = 3;
            return true;
        };
    }
    void TearDown() override
    {
        // Cleared so that destroying the frame finds no unsaved changes to deal with.
        if (frame)
            frame->Editor->SetModified(false);
        frame.reset();
        // A default-constructed set also drops the services that single tests install, such as
        // ChooseSourceFile and EditFileOptions.
        LibEditorServices = TLibEditorServices{};
        ChooseRoutineLine = savedChooser;
        // RemoveDirectoryA removes only an empty folder, so a file a test creates must be listed
        // here or deleted by the test itself, as PAY2.SRC is.
        for (const char* name : {"BANK.LVL", "BANK.lvc", "BANK.bak", "PAY.SRC", "NEWBANK.LVL", "NEWBANK.lvc", "NEWBANK.bak"})
            DeleteFileA((folder + "\\" + name).c_str());
        RemoveDirectoryA(folder.c_str());
    }
    std::string Path(const char* name) { return folder + "\\" + name; }
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // before the frame opens it. A test that opens a second file resets the frame first, since the
    // assignment would otherwise build the new frame while the old one still exists.
    void Open(const char* name, bool sourceProgram, const std::string& text)
    {
        std::ofstream(Path(name), std::ios::binary) << text;
        frame = std::make_unique<TLibEditorFrame>(nullptr, sourceProgram, sourceProgram ? "Pay" : "", Path(name));
        frame->X = frame->Y = 20;
        frame->W = 600;
        frame->H = 300;
        ASSERT_TRUE(frame->CreateHandle());
        editor = static_cast<TLibEditor*>(frame->Editor);
        Pump();
    }
    // The message goes straight to the window procedure, so the Ctrl state is set in the thread's
    // key table, where 0x80 means held down. The table is cleared afterwards, or Ctrl would seem
    // held for later messages. No WM_CHAR follows by itself.
    void Key(unsigned key, bool ctrl)
    {
        BYTE state[256] = {};
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        SetKeyboardState(state);
        SendMessageA(editor->HWnd, WM_KEYDOWN, key, 1);
        BYTE none[256] = {};
        SetKeyboardState(none);
    }
    std::string Caption()
    {
        char text[256] = {};
        GetWindowTextA(frame->HWnd, text, sizeof text);
        return text;
    }
    std::string folder;
    std::unique_ptr<TLibEditorFrame> frame;
    TLibEditor* editor = nullptr;
    RoutineLineChooser savedChooser = nullptr;
};

TEST_F(LibEditorTest, F9CompilesASourceProgramOnly)
{
    Open("PAY.SRC", true, "x = 1\r\n");
    EXPECT_EQ(Caption(), "Pay - PAY.SRC");
    Key(VK_F9, false);
    // The service gets the full path and the file name with its extension, not the title "Pay"
    // shown in the caption.
    EXPECT_EQ(g_compiled, std::vector<std::string>{Path("PAY.SRC") + "|PAY.SRC"});
    EXPECT_TRUE(editor->CommandEnabled(cmCompileAndRun));
    EXPECT_FALSE(editor->CommandEnabled(cmChooseRoutine));
    EXPECT_EQ(editor->Document.Lines.at(0).Text(), "x = 1");  // the key typed nothing
}

TEST_F(LibEditorTest, InALibraryF9DoesNothingAndCtrlTabGoesToTheRoutine)
{
    Open("BANK.LVL", false, "PROC A\r\nEND\r\nPROC B\r\nEND\r\n");
    EXPECT_EQ(Caption(), Cp1251("Редактор библиотек - BANK.LVL"));
    Key(VK_F9, false);
    EXPECT_TRUE(g_compiled.empty());
    EXPECT_FALSE(editor->CommandEnabled(cmCompileAndRun));
    Key(VK_TAB, true);
    EXPECT_EQ(g_chooserLibrary, Path("BANK.LVL"));
    EXPECT_EQ(editor->CaretLine, 3);
    // Unchanged text shows that Ctrl+Tab was taken as a command and put no tab into the line.
    EXPECT_EQ(editor->Document.Lines.at(0).Text(), "PROC A");
}

TEST_F(LibEditorTest, ACompiledLibraryBesideTheSourceFollowsTheSave)
{
    // Has to exist before the save, as its presence is what makes the save write a compiled form.
    // The content "old" cannot be mistaken for the "LVC" head expected afterwards.
    std::ofstream(Path("BANK.lvc"), std::ios::binary) << "old";
    Open("BANK.LVL", false, "PROC A\r\n");
    // Replaces the line directly in the document, so the modified flag has to be set by hand.
    editor->Document.Lines[0] = TTextLine("PROC NEW");
    editor->SetModified(true);
    SendMessageA(frame->HWnd, WM_COMMAND, cmSaveTextFile, 0);
    std::ifstream in(Path("BANK.lvc"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str().substr(0, 3), "LVC");
    EXPECT_FALSE(editor->Document.Modified);
}

// A library's Save As starts at its name without the extension and offers
// compiled libraries third: chosen, the compiled form is written beside and
// the window keeps its file; saved as text under another name, the frame
// names the new file.
TEST_F(LibEditorTest, SaveAsWritesACompiledLibraryOrTheTextUnderTheNewName)
{
    Open("BANK.LVL", false, "PROC A\r\n");
    static std::string target, started, filters;
    static DWORD filter = 3;
    RunTextFileDialog = [](OPENFILENAMEA& request, bool) {
        // Taken before the answer is copied in below, because the same buffer carries the proposed
        // name in and the chosen name out.
        started = request.lpstrFile;
        filters.clear();
        // The filter is a run of zero-terminated strings ended by an empty one, so each step skips
        // the length plus the terminator. Joined with "|", it can be searched as one string.
        for (const char* item = request.lpstrFilter; *item; item += lstrlenA(item) + 1)
            filters += std::string(item) + '|';
        lstrcpynA(request.lpstrFile, target.c_str(), int(request.nMaxFile));
        request.nFilterIndex = filter;
        return true;
    };
    target = Path("NEWBANK");
    SendMessageA(frame->HWnd, WM_COMMAND, cmSaveTextFileAs, 0);
    EXPECT_EQ(started, Path("BANK"));
    EXPECT_NE(filters.find(Cp1251("Закрытые библиотеки")), std::string::npos);
    std::ifstream compiled(Path("NEWBANK.lvc"), std::ios::binary);
    // Three zero characters: if the compiled file is missing, the read leaves them and the
    // comparison fails.
    std::string head(3, '\0');
    compiled.read(head.data(), 3);
    EXPECT_EQ(head, "LVC");
    EXPECT_EQ(editor->FileName, Path("BANK.LVL"));

    // The same dialog function now answers with the first filter and a full name, as it reads both
    // statics at each call.
    filter = 1;
    target = Path("NEWBANK.LVL");
    SendMessageA(frame->HWnd, WM_COMMAND, cmSaveTextFileAs, 0);
    RunTextFileDialog = nullptr;
    EXPECT_EQ(editor->FileName, target);
    EXPECT_EQ(Caption(), Cp1251("Редактор библиотек - NEWBANK.LVL"));
}

// In a source program's editor 1009 edits the program-wide compiler
// settings; a library's editor has no such command.
TEST_F(LibEditorTest, CompilerSettingsAreTheProgramsForASourceProgramOnly)
{
    Open("PAY.SRC", true, "x = 1\r\n");
    EXPECT_TRUE(editor->CommandEnabled(1009));
    // The command changes settings shared by the whole program, so they are kept here and put back
    // after the check.
    const TCompilerSettings before = CompilerConfig.Settings;
    {
        DialogAnswer answer(IDOK, [](TDialog& d) {
            // The exclusive or flips one option bit, so the result differs from the start whatever
            // the options were.
            auto& dialog = static_cast<TCompilerSettingsDialog&>(d);
            dialog.Options->SetData(dialog.Options->GetData() ^ 2);
        });
        SendMessageA(frame->HWnd, WM_COMMAND, 1009, 0);
        EXPECT_TRUE(answer.Seen);
    }
    EXPECT_NE(CompilerConfig.Settings.CodeOptions, before.CodeOptions);
    CompilerConfig.Settings = before;
    frame.reset();
    Open("BANK.LVL", false, "PROC A\r\n");
    EXPECT_FALSE(editor->CommandEnabled(1009));
}

// A source program's editor opens another file through the program's
// source-file dialog.
TEST_F(LibEditorTest, ASourceProgramOpensAnotherSourceFromTheSourceDialog)
{
    Open("PAY.SRC", true, "x = 1\r\n");
    std::ofstream(Path("PAY2.SRC"), std::ios::binary) << "y = 2\r\n";
    static std::string offered;
    offered = Path("PAY2.SRC");
    LibEditorServices.ChooseSourceFile = [](TWindowBase*, std::string& path) {
        path = offered;
        return true;
    };
    // SendMessageA returns only after the command is handled, so the new file name and text can be
    // checked at once.
    SendMessageA(frame->HWnd, WM_COMMAND, cmOpenTextFile, 0);
    EXPECT_EQ(editor->FileName, offered);
    EXPECT_EQ(editor->Document.Lines.at(0).Text(), "y = 2");
    DeleteFileA(offered.c_str());
}

int g_questions = 0;
int WINAPI AnswerNo(HWND, LPCSTR text, LPCSTR, UINT)
{
    // Adds 1 only for the exact question about the new encoding. Another question would also be
    // answered No but not counted, so a count of 1 shows that this one was asked once.
    g_questions += std::string(text) == Cp1251("Сохранить файл в новой кодировке?");
    return IDNO;
}

// The file's options decide its code page; a changed one in the options
// dialog, answered No to saving, reads the file again without writing it.
TEST_F(LibEditorTest, FileOptionsChangeTheCodePageAndReloadWithoutWriting)
{
    // The file opens as code page 866 because this says no; the options function below then turns
    // Windows on for a library, and that difference sets off the question and the reload.
    LibEditorServices.InWindowsCodePage = [](bool, const std::string&) { return false; };
    LibEditorServices.EditFileOptions = [](HWND, bool sourceProgram, const std::string&, bool& windows) {
        windows = !sourceProgram;
        return true;
    };
    const std::string oem = "\xAF\xE0\xA8\xA2\xA5\xE2\r\n";  // "привет" in code page 866
    Open("BANK.LVL", false, oem);
    EXPECT_FALSE(editor->WindowsCodePage);
    EXPECT_EQ(editor->Document.Lines.at(0).Text(), Cp1251("привет"));
    EXPECT_TRUE(editor->CommandEnabled(cmFileOptions));
    const MessageBoxFunction saved = BoxFunction;
    g_questions = 0;
    BoxFunction = &AnswerNo;
    SendMessageA(frame->HWnd, WM_COMMAND, cmFileOptions, 0);
    BoxFunction = saved;
    EXPECT_EQ(g_questions, 1);
    EXPECT_TRUE(editor->WindowsCodePage);
    // Six letters are six bytes in code page 866; substr leaves out the CR LF.
    EXPECT_EQ(editor->Document.Lines.at(0).Text(), oem.substr(0, 6));  // the same bytes read as Windows text
    std::ifstream in(Path("BANK.LVL"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), oem);
}

// The library editor's command set in the main menu: made for its kind,
// active with the focus, its link items naming the quoted file at the caret.
std::vector<std::string> g_setCalls;
HMENU g_popup = nullptr;
// Notes when the editor switches its set on and off, and hands out the test's own popup, so the
// text of the link item can be read back from it.
class TRecordedSet : public TViewCommandSet {
public:
    void Activate() override { g_setCalls.push_back("on"); }
    void Deactivate() override { g_setCalls.push_back("off"); }
    void CheckMenuItemDeep(uint16_t, bool) override {}
    HMENU MenuPopup() const override { return g_popup; }
};

TEST_F(LibEditorTest, ItsMenuSetIsActiveWithTheFocusAndNamesTheLinkAtTheCaret)
{
    InitLocaleModule();
    g_setCalls.clear();
    g_popup = CreatePopupMenu();
    HMENU more = CreatePopupMenu();
    AppendMenuA(more, MF_STRING, 1023, "link");
    // The link item sits one level down, where a lookup by command still finds it. The popup owns
    // the submenu, so destroying g_popup frees both.
    AppendMenuA(g_popup, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "more");
    EditorHooks.CreateActionMenu = [](TUniversalEditor& editor) -> std::unique_ptr<TViewCommandSet> {
        g_setCalls.push_back("set " + std::to_string(editor.ActionMenuSet()));
        return std::make_unique<TRecordedSet>();
    };
    EditorHooks.QuotedStringAt = [](const std::string& line, int column, std::string& text) {
        const size_t open = line.find('"'), close = line.rfind('"');
        // The caret must be past the opening quote and no further than the closing one. Here the
        // quotes are at 4 and 14 and the caret at 8, so nine characters from 5 give OTHER.TXT.
        // Without quotes both positions are npos and the result is empty.
        text = open < close && int(open) < column && column <= int(close) ? line.substr(open + 1, close - open - 1) : "";
        return !text.empty();
    };
    Open("BANK.LVL", false, "x = \"OTHER.TXT\"\r\n");
    // Sent directly, so the test does not depend on the window really getting the focus from the
    // system.
    SendMessageA(editor->HWnd, WM_SETFOCUS, 0, 0);
    editor->SetCaret(8, 1, true);
    EXPECT_TRUE(editor->CommandEnabled(1023));
    char text[128] = {};
    GetMenuStringA(g_popup, 1023, text, sizeof text, MF_BYCOMMAND);
    EXPECT_EQ(std::string(text), Cp1251("Перейти к строке OTHER.TXT\tCtrl+E"));
    SendMessageA(editor->HWnd, WM_KILLFOCUS, 0, 0);
    // Compared before the frame is destroyed, so calls made during destruction cannot add to the
    // list.
    EXPECT_EQ(g_setCalls, (std::vector<std::string>{"set 6", "on", "off"}));
    // Destroyed before the hooks are cleared and the popup is freed, since its command set hands
    // out that popup.
    frame.reset();
    EditorHooks.CreateActionMenu = nullptr;
    EditorHooks.QuotedStringAt = nullptr;
    DestroyMenu(g_popup);
}

}  // namespace

// A key or an Alt+key bound to a source-text extension action runs that
// action instead of reaching the text.
TEST_F(LibEditorTest, SourceTextActionKeysComeBeforeTheText)
{
    Open("BANK.LVL", false, "PROC A\r\n");
    static std::vector<std::pair<int, unsigned>> asked;
    asked.clear();
    const auto saved = TextPaneShell.RunShortcut;
    TextPaneShell.RunShortcut = [](HWND, int kind, std::uint16_t key) {
        asked.emplace_back(kind, key);
        // Claims only Q, by returning true; the editor must then keep the key from the text.
        return key == 'Q';
    };
    editor->SetCaret(1, 1);
    Key('Q', false);
    // Sent by hand, since Key produces no character message. It follows a key that was claimed, so
    // it must neither type nor ask again: asked ends with two entries for three messages.
    SendMessageA(editor->HWnd, WM_CHAR, 'q', 1);
    // Bit 29 of the last argument says that Alt is held, as in a real Alt+Q.
    SendMessageA(editor->HWnd, WM_SYSKEYDOWN, 'Q', 1 << 29);
    TextPaneShell.RunShortcut = saved;
    EXPECT_EQ(asked, (std::vector<std::pair<int, unsigned>>{{5, 'Q'}, {5, 'Q'}}));
    EXPECT_EQ(editor->Document.Lines.at(0).Text(), "PROC A");  // nothing typed
}
