// Found places and named files opened by their extension: a find over the
// blank folder lists a blank's places and a pick opens the blank editor at
// the element or line; libraries, sources and text files open at the found
// line; an XML form opens its blank first; a bare library name opens its
// source from the library folder; what cannot be opened says so or does
// nothing; the find tools' text editor remembers its file and code page.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/data_folders.h"
#include "app/env_plugin.h"
#include "app/found_file_opening.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/editor/blank_editor_frame.h"
#include "blanks/editor/formulae_window.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "core/app_ini.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "editors/anti_word.h"
#include "editors/find_commands.h"
#include "editors/find_tools.h"
#include "editors/find_tools_editor.h"
#include "editors/found_file_entries.h"
#include "editors/seekpane_binding.h"
#include "editors/source_opening.h"
#include "outside/lvplug8/lvplug8.h"
#include "script/runtime/script_host.h"
#include "tests/editors/find_test_support.h"
#include "ui/application_base.h"
#include "ui/mdi_windows.h"

namespace {

// Opens found places and named files as the find pane and the program's commands do, then checks
// which editor windows appear, where their carets stand and which messages came up. The fixture
// builds a main frame and an application around a scratch folder, stores DEMO.BLW there, and swaps
// global hooks for paths, INI name, message box and file dialog with ones answering from variables
// of this file. A test calls an opening function, pumps the message queue, and then finds the
// window by its path. The last test needs none of this and calls the plug-in's encoding check
// directly.
std::vector<std::string> FoundBoxes;
// Has the signature of MessageBoxA so that it can stand in BoxFunction. It answers IDOK at once,
// so no test waits for a user, and a null text is kept as an empty one.
int WINAPI RecordFoundBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    FoundBoxes.push_back(text ? text : "");
    return IDOK;
}

// The hook lambdas in SetUp capture nothing, so what they answer with or record has to live
// outside the fixture object.
std::string Folder, IniFile;
std::vector<std::pair<std::string, int>> TypicalOpened;

class FoundFileApp : public TApplicationBase {
public:
    FoundFileApp() : TApplicationBase("found files") {}
};

class FoundFileOpeningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (LocaleModule == nullptr)
            LocaleModule = LoadLibraryA("lvlocale.dll");
        Folder = dir.Path();
        IniFile = dir.File("LVW.INI");
        // Each global is copied before it is changed, and TearDown writes the copies back; a new
        // hook needs both halves.
        savedHost = ScriptHost;
        ScriptHost.BlankPath = [](int index, ShortStr& out) { out = index == 0 ? ShortStr(Folder) : ShortStr(); };
        ScriptHost.LibraryPath = [](ShortStr& out) { out = ShortStr(Folder); };
        ScriptHost.TypicalOpsPath = [](ShortStr& out) { out = ShortStr(Folder); };
        savedEntries = FoundFileEntries;
        BindFoundFileEntries();
        TypicalOpened.clear();
        // Set after BindFoundFileEntries, which fills the same table and could replace this
        // recorder. It notes path and line instead of opening a window.
        FoundFileEntries.OpenTypicalOperationsFile = [](const ShortStr& path, int line) {
            TypicalOpened.emplace_back(path.Str(), line);
        };
        savedText = TextFileServices;
        savedBox = BoxFunction;
        BoxFunction = &RecordFoundBox;
        FoundBoxes.clear();
        char current[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof current, current);
        savedFolder = current;
        // Lets bare names such as DEMO.BLW be found, and makes LastTextFile give a name relative
        // to this folder.
        SetCurrentDirectoryA(Folder.c_str());

        frame = new TMdiFrameWindow("main", nullptr);
        app = new FoundFileApp();
        bool cancelled = false;
        ASSERT_NE(app->CreateWindowObject(frame, cancelled), nullptr);
        app->MainWindow = frame;
        // After the application, which installs its own INI file.
        savedIni = AppIniNameQuery;
        AppIniNameQuery = [](ShortStr& name) { name = ShortStr(IniFile); };
        GetBlankFolders(savedBlankFolders);
        SetBlankFolders(ShortStr(Folder));
        // A file dialog would wait for a user: it is cancelled and counted.
        savedDialog = RunTextFileDialog;
        RunTextFileDialog = [](OPENFILENAMEA&, bool) {
            ++FileDialogs;
            return false;
        };
        FileDialogs = 0;
        // Comes last, when the scratch folder is known, and gives each test a fresh DEMO.BLW.
        WriteBlank();
    }
    void TearDown() override
    {
        // Walks the MDI children and marks their texts unmodified, so that disposing of the
        // application finds nothing unsaved to ask about. Windows that are not text editor frames
        // fail the cast and are passed over.
        for (HWND child = GetWindow(frame->ClientWnd->HWnd, GW_CHILD); child;) {
            const HWND next = GetWindow(child, GW_HWNDNEXT);
            if (auto* document = dynamic_cast<TUniEditorFrame*>(WindowObjectFromHandle(child)); document && document->Editor)
                document->Editor->SetModified(false);
            child = next;
        }
        // The find environment was given the frame's window, so it is released before the
        // application is disposed of.
        FreeFindTools();
        AppIniNameQuery = savedIni;
        DisposeObject(app);
        PumpPending();
        // Checked after the windows are closed and the queue is pumped, so a file dialog asked for
        // during closing is counted too.
        EXPECT_EQ(FileDialogs, 0);
        RunTextFileDialog = savedDialog;
        SetBlankFolders(savedBlankFolders);
        UnloadEnvPlugin();
        // Windows does not remove a folder that is a process's current one, so this has to happen
        // before the scratch folder goes away with the fixture.
        SetCurrentDirectoryA(savedFolder.c_str());
        BoxFunction = savedBox;
        TextFileServices = savedText;
        FoundFileEntries = savedEntries;
        ScriptHost = savedHost;
    }

    // A field "Sum" on line 2, a check box "Flag" on line 4, formulae.
    void WriteBlank()
    {
        TBlankModel model;
        model.Header.Title.SetText("Demo");
        model.Lines.assign(6, TTextLine(""));
        model.Lines[1] = TTextLine("Sum:");
        auto field = std::make_unique<TFieldElement>(&model, 8, 2, 10, 1);
        FieldSetSource(*field, "Sum");
        model.Elements.push_back(std::move(field));
        auto box = std::make_unique<TCheckboxElement>(&model, 8, 4, 12, 1);
        // Found places name the element by this variable, as in "Элемент:Flag", while the search
        // itself matches the text set on the next line.
        box->Variable.SetText("Flag");
        box->Text.SetText(Ansi("Срочно"));
        model.Elements.push_back(std::move(box));
        model.Formulae = {TTextLine("x = 1"), TTextLine("y = 2")};
        TByteStream out;
        // StoreBinary returns false on success, hence the reversed check.
        ASSERT_FALSE(model.StoreBinary(out));
        dir.Write("DEMO.BLW", std::string(out.Bytes().begin(), out.Bytes().end()));
        blank = dir.File("DEMO.BLW");
    }
    // Null when no blank editor has this file open, which tests use to prove that nothing was
    // opened.
    TBlankEditor* BlankEditorOf(const std::string& path)
    {
        TBlankEditorFrame* editor = FindBlankEditorOf(path);
        return editor ? editor->BlankEditor() : nullptr;
    }
    static TUniversalEditor* TextEditorOf(const std::string& path)
    {
        // A path without a window and a window of another kind both end as null here, so callers
        // check the result before using it.
        auto* frame = dynamic_cast<TUniEditorFrame*>(WindowObjectFromHandle(FindTextWindow(path)));
        return frame ? frame->Editor : nullptr;
    }
    int Documents() const
    {
        // Children of the MDI client without a program object behind them are not documents and
        // are left out of the count.
        int count = 0;
        for (HWND child = GetWindow(frame->ClientWnd->HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            count += WindowObjectFromHandle(child) ? 1 : 0;
        return count;
    }

    TScratchFolder dir;
    std::string blank, savedFolder;
    FoundFileApp* app = nullptr;
    TMdiFrameWindow* frame = nullptr;
    IniNameQuery savedIni = nullptr;
    TScriptHost savedHost;
    TFoundFileEntries savedEntries;
    TTextFileServices savedText;
    MessageBoxFunction savedBox = nullptr;
    TextFileDialogRunner savedDialog = nullptr;
    ShortStr savedBlankFolders;
    // Static because the counting lambda captures nothing. The value outlives a test, so SetUp
    // sets it back to 0.
    static inline int FileDialogs = 0;
};

TEST_F(FoundFileOpeningTest, AFindOverTheBlankFolderListsPlacesAndAPickOpensTheBlankAtTheElement)
{
    // The control calls through the plug-in's state entry.
    ASSERT_TRUE(LoadEnvPluginFrom(PluginFileName(), kEnvPluginInterface));
    StartFindTools();
    TFindEnv* env = FileFindEnv(frame->HWnd);
    ASSERT_NE(env, nullptr);
    // With the wildcard option the stars stand for any text around the word, so it need not fill
    // the whole line.
    TSeekSilentRequest request{L"*Срочно*", L"blank", 0, 0, kSeekOptionIgnoreCase | kSeekOptionWildcards, 0};
    ASSERT_TRUE(env->GoSilentFind(request));
    ASSERT_TRUE(PumpUntil([&] {
        // The search goes on while messages are pumped. Starting at 1 means that a failed GetProp
        // reads as still busy and cannot end the wait early.
        uint32_t busy = 1;
        env->GetProp(kSeekEnvBusy, &busy);
        return busy == 0;
    }));
    HWND pane = nullptr;
    ASSERT_TRUE(FileFindOutputPane()->GetProp(kSeekPaneWindow, &pane));
    const std::vector<TShownLine> lines = PaneLines(pane);
    // A blank's hit is shown with its place before the text; that place is what the pick hands on
    // to find the element.
    const int found = FindShownLine(lines, L"(Элемент:Flag): Срочно");
    ASSERT_NE(found, -1);
    PickPaneLine(pane, found);
    PumpPending();
    TBlankEditor* editor = BlankEditorOf(blank);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->CaretLine, 4);
    EXPECT_EQ(editor->CaretColumn, 8);
}

TEST_F(FoundFileOpeningTest, BlankPlacesGoToTheirLineOrElementAndHeaderPlacesOpenNothing)
{
    OpenFoundPlace(ShortStr(blank), ShortStr(Ansi("Заголовок")));
    OpenFoundPlace(ShortStr(blank), ShortStr("no place"));
    PumpPending();
    // Counted after pumping, so an opening that was merely posted would show up as well. A header
    // place and an unknown one both leave no window.
    EXPECT_EQ(Documents(), 0);
    OpenFoundPlace(ShortStr(blank), ShortStr(Ansi("Строка:5")));
    PumpPending();
    TBlankEditor* editor = BlankEditorOf(blank);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->CaretLine, 5);
    OpenFoundPlace(ShortStr(blank), ShortStr(Ansi("Элемент:Sum")));
    PumpPending();
    // Read through the pointer taken earlier, which is good only if the second place reused the
    // open editor; the count of one document below confirms it.
    EXPECT_EQ(editor->CaretLine, 2);
    EXPECT_EQ(editor->CaretColumn, 8);
    EXPECT_EQ(Documents(), 1);  // the open editor is reused
    // A formulae line: the formulae window opens at it.
    OpenFoundPlace(ShortStr(blank), ShortStr(Ansi("Формула:2")));
    PumpPending();
    ASSERT_TRUE(editor->FormulaeWindow);
    auto* formulae = dynamic_cast<TUniEditorFrame*>(WindowObjectFromHandle(editor->FormulaeWindow->WindowHandle()));
    ASSERT_TRUE(formulae && formulae->Editor);
    EXPECT_EQ(formulae->Editor->CaretLine, 2);
    EXPECT_TRUE(FoundBoxes.empty());

    // Hostile places move the caret within the blank or do nothing.
    std::mt19937 random(46);
    // The last place is far beyond the six lines, so the range check is tested even where the
    // digits stay undamaged.
    const std::string places[] = {Ansi("Строка:5"), Ansi("Элемент:Sum"), Ansi("Формула:2"), Ansi("Строка:999999999")};
    for (int i = 0; i < 200; ++i) {
        std::string place = places[i % 4];
        // One to three changes per place. The test for empty matters because erasing can use up
        // the text and the remainder below needs a size above zero.
        for (int change = 0; change < 1 + i % 3 && !place.empty(); ++change) {
            const size_t at = random() % place.size();
            switch (random() % 3) {
            case 0: place[at] = static_cast<char>(random()); break;
            case 1: place.erase(at, 1); break;
            default: place.insert(at, 1, static_cast<char>(random())); break;
            }
        }
        OpenFoundPlace(ShortStr(blank), ShortStr(place));
        PumpPending();
    }
    // The blank editor and its formulae window make two; 200 damaged places may not add a third.
    EXPECT_EQ(Documents(), 2);
    EXPECT_GE(editor->CaretLine, 1);
    EXPECT_LE(editor->CaretLine, 6);
    EXPECT_TRUE(FoundBoxes.empty());
}

TEST_F(FoundFileOpeningTest, OtherFilesOpenAtTheFoundLineByExtensionAndIgnoreOtherPlaces)
{
    dir.Write("CALC.LVL", "proc A\r\nend\r\nproc B\r\nend\r\n");
    dir.Write("PROG.SRC", "a = 1\r\nb = 2\r\nc = 3\r\n");
    dir.Write("NOTES.TXT", "one\r\ntwo\r\nthree\r\nfour\r\n");
    dir.Write("OPS.TOP", "op\r\n");
    OpenFoundPlace(ShortStr(dir.File("CALC.LVL")), ShortStr("3"));
    OpenFoundPlace(ShortStr(dir.File("PROG.SRC")), ShortStr("2"));
    OpenFoundPlace(ShortStr(dir.File("NOTES.TXT")), ShortStr("4"));
    OpenFoundPlace(ShortStr(dir.File("OPS.TOP")), ShortStr("7"));
    OpenFoundPlace(ShortStr(dir.File("OPS.TOP")), ShortStr("x7"));
    PumpPending();
    struct Case {
        const char* file;
        int line;
    } const cases[] = {{"CALC.LVL", 3}, {"PROG.SRC", 2}, {"NOTES.TXT", 4}};
    for (const Case& c : cases) {
        TUniversalEditor* editor = TextEditorOf(dir.File(c.file));
        ASSERT_NE(editor, nullptr) << c.file;
        EXPECT_EQ(editor->CaretLine, c.line) << c.file;
    }
    ASSERT_EQ(TypicalOpened.size(), 1u);
    EXPECT_EQ(TypicalOpened[0], std::make_pair(dir.File("OPS.TOP"), 7));
    auto* notes = dynamic_cast<TFindToolsEditor*>(TextEditorOf(dir.File("NOTES.TXT")));
    ASSERT_NE(notes, nullptr);
    // A text reached through a found place is opened with Remember off, unlike the editor that
    // OpenLastTextFile brings up in a later test.
    EXPECT_FALSE(notes->Remember);
    EXPECT_TRUE(notes->WindowsCodePage);
    EXPECT_TRUE(FoundBoxes.empty());
}

TEST_F(FoundFileOpeningTest, AnXmlFormBesideItsBlankOpensTheBlankFirstThenItselfAsText)
{
    dir.Write("DEMO.XML", "<blank>\r\n<header/>\r\n</blank>\r\n");
    CreateDirectoryA(dir.File("OTHER").c_str(), nullptr);
    dir.Write("OTHER\\LIST.XML", "<list/>\r\n");
    // Goes first, while DEMO.BLW is still closed: the null check below then proves that a form
    // without a blank beside it opens as text alone.
    OpenFoundPlace(ShortStr(dir.File("OTHER\\LIST.XML")), ShortStr("1"));
    PumpPending();
    EXPECT_EQ(BlankEditorOf(blank), nullptr);
    EXPECT_NE(TextEditorOf(dir.File("OTHER\\LIST.XML")), nullptr);
    // DEMO.XML shares folder and base name with DEMO.BLW, so two editors are expected, with the
    // found line applied to the XML text.
    OpenFoundPlace(ShortStr(dir.File("DEMO.XML")), ShortStr("2"));
    PumpPending();
    EXPECT_NE(BlankEditorOf(blank), nullptr);
    TUniversalEditor* xml = TextEditorOf(dir.File("DEMO.XML"));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->CaretLine, 2);
    DeleteFileA(dir.File("OTHER\\LIST.XML").c_str());
    RemoveDirectoryA(dir.File("OTHER").c_str());
}

TEST_F(FoundFileOpeningTest, NamedFilesOpenByExtensionAndMissingOnesAreNamedInAWarning)
{
    dir.Write("MYLIB.LVL", "proc A\r\nend\r\n");
    // Without an extension the name is looked for as a library, so mylib leads to MYLIB.LVL in the
    // library folder, here the scratch folder.
    OpenFileByName(ShortStr("mylib"), 0, nullptr, false);  // a bare library name
    OpenFileByName(ShortStr("DEMO.BLW"), 0, nullptr, false);
    PumpPending();
    EXPECT_NE(TextEditorOf(dir.File("MYLIB.LVL")), nullptr);
    EXPECT_NE(BlankEditorOf(blank), nullptr);
    EXPECT_TRUE(FoundBoxes.empty());

    // Covers a text, a blank and a bare name. The list is emptied for each, so exactly one warning
    // per file is required, quoting the name as it was given.
    for (const char* missing : {"NOSUCH.TXT", "NOSUCH.BLW", "NOSUCH"}) {
        FoundBoxes.clear();
        OpenFileByName(ShortStr(missing), 0, nullptr, false);
        ASSERT_EQ(FoundBoxes.size(), 1u) << missing;
        EXPECT_NE(FoundBoxes[0].find(missing), std::string::npos) << FoundBoxes[0];
    }
    // A table is never opened as text; a damaged one is refused with the
    // engine's message (a sound one opens in its list).
    dir.Write("DATA.DBF", std::string(64, '\x03'));
    // The library and the blank opened above still count, so the table is judged by the difference
    // and not by zero.
    const int before = Documents();
    FoundBoxes.clear();
    OpenFileByName(ShortStr(dir.File("DATA.DBF")), 0, nullptr, false);
    PumpPending();
    EXPECT_EQ(Documents(), before);
    EXPECT_EQ(FoundBoxes.size(), 1u);
}

TEST_F(FoundFileOpeningTest, TheTextEditorRemembersItsFileAndItsCodePageForTheNextTextFile)
{
    // Stands for the program's option. It is static for the lambdas' sake and set again below, as
    // a static keeps its value if the test is repeated.
    static bool dos = false;
    dos = false;
    TextFileServices.TextFilesInDos = [] { return dos; };
    TextFileServices.SetTextFilesInDos = [](bool value) { dos = value; };
    dir.Write("FIRST.TXT", "first\r\n");
    // Mode 0 takes the code page from the option: dos is false, so the editor starts in the
    // Windows code page.
    ASSERT_TRUE(OpenTextFile(dir.File("FIRST.TXT"), true, 0, nullptr));
    auto* editor = dynamic_cast<TFindToolsEditor*>(TextEditorOf(dir.File("FIRST.TXT")));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->WindowsCodePage);
    char caption[128] = {};
    GetWindowTextA(editor->Parent->HWnd, caption, sizeof caption);
    // rfind with position 0 can match only at the start, so this tests that the caption begins
    // with the title, whatever follows it.
    EXPECT_EQ(std::string(caption).rfind(Ansi("Текстовый редактор"), 0), 0u) << caption;
    editor->WindowsCodePage = false;  // the user switched it to DOS
    // Closing is when the editor passes its code page on through SetTextFilesInDos, so dos turns
    // true. The old editor pointer is dead afterwards and is looked up anew below.
    SendMessageA(editor->Parent->HWnd, WM_CLOSE, 0, 0);
    PumpPending();
    EXPECT_EQ(TextEditorOf(dir.File("FIRST.TXT")), nullptr);
    EXPECT_TRUE(dos);
    EXPECT_EQ(LastTextFile(), "FIRST.TXT");  // below the current folder: relative

    ASSERT_TRUE(OpenLastTextFile());
    editor = dynamic_cast<TFindToolsEditor*>(TextEditorOf(dir.File("FIRST.TXT")));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->Remember);
    EXPECT_FALSE(editor->WindowsCodePage);  // the program's choice now

    // Modes 1 and 2 give the code page whatever the option says.
    dir.Write("WIN.TXT", "w\r\n");
    dir.Write("OEM.TXT", "o\r\n");
    ASSERT_TRUE(OpenTextFile(dir.File("WIN.TXT"), false, 1, nullptr));
    // Each mode runs against the opposite option: mode 1 while dos is true, mode 2 after it is set
    // to false. Neither result can come from the option.
    dos = false;
    ASSERT_TRUE(OpenTextFile(dir.File("OEM.TXT"), false, 2, nullptr));
    EXPECT_TRUE(static_cast<TAntiWord*>(TextEditorOf(dir.File("WIN.TXT")))->WindowsCodePage);
    EXPECT_FALSE(static_cast<TAntiWord*>(TextEditorOf(dir.File("OEM.TXT")))->WindowsCodePage);
}

TEST(FileEncodingDetection, ThePlugInTellsWindowsDosAndUnicodeTextsApart)
{
    HMODULE plugin = LoadLibraryA(LVPLUG8_FILE_NAME);
    ASSERT_NE(plugin, nullptr);
    // GetProcAddress returns a general function pointer; going through void* avoids the compiler's
    // warning about casting between unlike function types.
    auto detect = reinterpret_cast<EnvDetectFileEncodingProc>(
        reinterpret_cast<void*>(GetProcAddress(plugin, "envDetectFileEncoding")));
    ASSERT_NE(detect, nullptr);
    TScratchFolder dir;
    // Answers are 0 for Windows, 1 for DOS and 2 for Unicode, where UTF-8 with its mark counts as
    // Unicode. Plain ASCII and an empty file give 0. The UTF-8 literal is split because "abc"
    // would otherwise be read as more hex digits of the last escape.
    struct Case {
        const char* name;
        std::string bytes;
        int answer;
    } const cases[] = {
        {"ANSI.TXT", Encoded(L"Привет, мир\r\n", 1251), 0},
        {"OEM.TXT", Encoded(L"Привет, мир\r\n", 866), 1},
        {"WIDE.TXT", Encoded(L"Привет\r\n", 0), 2},
        {"UTF8.TXT", "\xEF\xBB\xBF" "abc", 2},
        {"PLAIN.TXT", "abc\r\n", 0},
        {"EMPTY.TXT", "", 0},
    };
    for (const Case& c : cases) {
        dir.Write(c.name, c.bytes);
        const std::string file = dir.File(c.name);
        // Widens byte by byte, which is correct for ASCII characters, so the scratch path has to
        // consist of them.
        const std::wstring path(file.begin(), file.end());
        EXPECT_EQ(detect(path.c_str()), c.answer) << c.name;
    }
    // A missing file and a null path give 0, the same answer as a Windows text, so callers cannot
    // tell a failure from it.
    EXPECT_EQ(detect(L"C:\\no\\such\\file.txt"), 0);
    EXPECT_EQ(detect(nullptr), 0);
    FreeLibrary(plugin);
}

}  // namespace
