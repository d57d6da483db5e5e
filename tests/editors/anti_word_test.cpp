// The plain text editor in its frame under the desktop: a DOS file opened,
// edited and saved with its backup, the code-page pane, the close
// question, the read-only notices, save as a compiled library, a missing
// file at start, and the settings' syntax sample in its own colours.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>

#include "core/message_box.h"
#include "editors/anti_word.h"
#include "editors/highlight_painter.h"
#include "editors/highlight_scheme.h"
#include "editors/syntax_preview.h"
#include "editors/syntax_words.h"
#include "tests/core/cp1251.h"
#include "tests/ui/window_picture.h"

namespace {

// Keeps the style beside the text, so a test can check which buttons were offered and not only the
// wording.
struct TBoxRecord {
    std::string Text;
    UINT Style;
};
std::vector<TBoxRecord> g_boxes;
std::deque<int> g_answers;
// Records the box and hands out the next prepared answer, or IDOK when none is left. TearDown
// reports answers that no box used.
int WINAPI RecordStyledBox(HWND, LPCSTR text, LPCSTR, UINT style)
{
    g_boxes.push_back({text, style});
    if (g_answers.empty())
        return IDOK;
    const int answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}

// The file the dialog will choose; empty plays a user who cancels.
std::string g_chosenFile;
DWORD g_chosenFilter = 1;
int g_dialogs = 0;
// Answers both open and save dialogs without showing them. The name is cut to the request's
// buffer, and the filter goes back with it because the editor takes the code page from the filter.
bool AnswerDialog(OPENFILENAMEA& request, bool)
{
    ++g_dialogs;
    if (g_chosenFile.empty())
        return false;
    lstrcpynA(request.lpstrFile, g_chosenFile.c_str(), static_cast<int>(request.nMaxFile));
    request.nFilterIndex = g_chosenFilter;
    return true;
}

// Handles what is queued and returns. Key messages are not translated into characters here, which
// is why Type posts characters itself.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

// Gives each test a folder, recorded boxes and a dialog that cancels unless told otherwise. The
// globals are reset in SetUp, since they outlive a single test.
class AntiWordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(sizeof temp, temp);
        // The process number keeps two runs at the same time out of each other's folder.
        folder = std::string(temp) + "lv_antiword_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        savedBox = BoxFunction;
        BoxFunction = &RecordStyledBox;
        RunTextFileDialog = &AnswerDialog;
        g_boxes.clear();
        g_answers.clear();
        g_chosenFile.clear();
        g_chosenFilter = 1;
        g_dialogs = 0;
    }
    void TearDown() override
    {
        // The window may already be gone, in which case there is nothing left to clear. Otherwise
        // the modified mark is dropped first, so that closing asks nothing.
        if (frame && frame->HWnd) {
            frame->Editor->SetModified(false);
            frame.reset();
        }
        RunTextFileDialog = nullptr;
        BoxFunction = savedBox;
        // A folder can be removed only when empty, so a test that writes a file under a new name
        // has to add it to this list.
        for (const char* name : {"NOTES.TXT", "NOTES.bak", "LONG.TXT", "LIB.lvc", "LIB.TXT"})
            DeleteFileA((folder + "\\" + name).c_str());
        RemoveDirectoryA(folder.c_str());
        EXPECT_TRUE(g_answers.empty()) << "answers no box used";
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        // Binary mode keeps line ends and DOS bytes exactly as given; the stream closes at the end
        // of the statement.
        std::ofstream(folder + "\\" + name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name)
    {
        std::ifstream in(folder + "\\" + name, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // A frame over the file as the open dialog chose it.
    void Open(const std::string& name, DWORD filter)
    {
        g_chosenFile = folder + "\\" + name;
        g_chosenFilter = filter;
        // The frame gets no file name, so it asks the dialog, which answers with the file and
        // filter just set.
        frame = std::make_unique<TAntiWordFrame>(nullptr, 0, "text", "");
        frame->X = 20;
        frame->Y = 20;
        frame->W = 720;
        frame->H = 420;
        ASSERT_TRUE(frame->CreateHandle());
        ShowWindow(frame->HWnd, SW_SHOW);
        // Borrowed from the frame, so it must not be used after the frame is gone.
        editor = static_cast<TAntiWord*>(frame->Editor);
        Pump();
    }
    void Type(const std::string& text)
    {
        SetFocus(editor->HWnd);
        // The cast to BYTE matters for Cyrillic letters: 0xC6 as a signed char is negative and
        // would reach the window as a large number with its high bits set.
        for (char ch : text)
            PostMessageA(editor->HWnd, WM_CHAR, static_cast<BYTE>(ch), 1);
        Pump();
    }
    std::string folder;
    MessageBoxFunction savedBox = nullptr;
    std::unique_ptr<TAntiWordFrame> frame;
    TAntiWord* editor = nullptr;
};

TEST_F(AntiWordTest, ADosFileIsEditedAndSavedInItsCodePageWithABackup)
{
    const std::string old = "\x88\xe2\xae\xa3\r\n\xe1\xe3\xac\xac\xa0\r\n";  // "Итог", "сумма" in cp866
    Write("NOTES.TXT", old);
    Open("NOTES.TXT", 2);  // "Текстовые файлы MS-DOS"
    EXPECT_EQ(g_dialogs, 1);
    EXPECT_FALSE(editor->WindowsCodePage);
    ASSERT_EQ(editor->Document.Lines.size(), 2u);
    EXPECT_EQ(editor->Document.Lines[0].Text(), Cp1251("Итог"));
    const auto panes = frame->StatusPanes();
    ASSERT_GE(panes.size(), 2u);
    // The code page is the last pane but one and the file name the last, so they are counted from
    // the end.
    EXPECT_EQ(panes[panes.size() - 2].Text, " DOS ");
    EXPECT_EQ(panes.back().Text, g_chosenFile);
    EXPECT_FALSE(editor->Document.Modified);

    // The caret counts from 1 here, so this is the start of the first line.
    editor->SetCaret(1, 1, true);
    Type(Cp1251("Ж "));
    EXPECT_TRUE(editor->Document.Modified);
    if (const char* pictures = std::getenv("LV_SCREENSHOT_DIR"))
        SaveWindowPicture(frame->HWnd, std::string(pictures) + "\\text_editor.bmp");
    SendMessageA(frame->HWnd, WM_COMMAND, cmSaveTextFile, 0);
    EXPECT_FALSE(editor->Document.Modified);
    EXPECT_EQ(Read("NOTES.bak"), old);
    // The typed letter is 0xC6 in the Windows page and must be stored as 0x86 in the DOS page. The
    // other bytes stay as they were.
    EXPECT_EQ(Read("NOTES.TXT"), "\x86 \x88\xe2\xae\xa3\r\n\xe1\xe3\xac\xac\xa0\r\n");
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(AntiWordTest, TheWindowsFilterReadsWithoutConversion)
{
    Write("NOTES.TXT", Cp1251("Итог"));
    Open("NOTES.TXT", 1);
    EXPECT_TRUE(editor->WindowsCodePage);
    EXPECT_EQ(editor->Document.Lines.at(0).Text(), Cp1251("Итог"));
    EXPECT_EQ(frame->StatusPanes().at(frame->StatusPanes().size() - 2).Text, " WIN ");
}

// The three answers are tried on one document, so each round starts from what the last one left.
// Cancel stays open, No closes without writing, and Yes writes the text with a line end added.
TEST_F(AntiWordTest, TheCloseQuestionKeepsSavesOrDrops)
{
    Write("NOTES.TXT", "old");
    Open("NOTES.TXT", 1);
    const struct {
        int answer;
        bool closes;
        std::string file;
    } cases[] = {{IDCANCEL, false, "old"}, {IDNO, true, "old"}, {IDYES, true, "Xold\r\n"}};
    for (const auto& c : cases) {
        editor->SetCaret(1, 1, true);
        Type("X");
        g_boxes.clear();
        g_answers = {c.answer};
        EXPECT_EQ(frame->CanClose(), c.closes) << c.answer;
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].Text, Cp1251("Сохранить изменения, внесённые в документ ") + g_chosenFile + " ?");
        EXPECT_NE(g_boxes[0].Style & MB_YESNOCANCEL, 0u);
        EXPECT_EQ(Read("NOTES.TXT"), c.file);
        // No leaves the typed letters in the document. The line is put back so that the next round
        // gives exactly "Xold".
        if (c.answer == IDNO)
            editor->Document.Lines[0] = TTextLine("old");
    }
    editor->SetModified(false);
    g_boxes.clear();
    EXPECT_TRUE(frame->CanClose());
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(AntiWordTest, AFileWithALineTooLongOpensReadOnly)
{
    // The line of 300 characters is what makes the file read-only; the short one before it would
    // open normally.
    Write("LONG.TXT", "short\r\n" + std::string(300, 'w') + "\r\n");
    Open("LONG.TXT", 1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].Text, Cp1251("Файл \"") + g_chosenFile + Cp1251("\" можно открыть в режиме: только для чтения."));
    EXPECT_TRUE(editor->ReadOnly);
    // Writing back to the same file is off, while saving under another name stays possible.
    EXPECT_FALSE(editor->CommandEnabled(cmSaveTextFile));
    EXPECT_TRUE(editor->CommandEnabled(cmSaveTextFileAs));
}

TEST_F(AntiWordTest, AMissingFileAsksAndACancelClosesTheFrame)
{
    // Held by a plain pointer, because the frame disposes of itself after the cancel and an owner
    // here would delete it twice.
    auto* made = new TAntiWordFrame(nullptr, 0, "text", folder + "\\NONE.TXT");
    made->X = made->Y = 20;
    made->W = 600;
    made->H = 300;
    ASSERT_TRUE(made->CreateHandle());
    // Copied while the frame exists; afterwards only the handle can be asked about.
    const HWND window = made->HWnd;
    EXPECT_EQ(g_dialogs, 1);
    // The frame goes while messages are handled. The limit of 100 rounds keeps a window that stays
    // from hanging the test.
    for (int i = 0; i < 100 && IsWindow(window); ++i)
        Pump();
    EXPECT_FALSE(IsWindow(window));  // the frame disposed itself
}

// Answers its own save dialog with Target, the Windows code page and a compiled library, so the
// test goes straight to the compiling path.
class CompiledSaveEditor : public TAntiWord {
public:
    using TAntiWord::TAntiWord;
    std::string Target;
    bool SaveDialog(std::string& fileName, bool& windows, bool& compiled) override
    {
        fileName = Target;
        windows = true;
        compiled = true;
        return true;
    }
};
class CompiledSaveFrame : public TAntiWordFrame {
public:
    // The TLater form of the base leaves the editor out, so that this class can attach its own
    // kind of editor in its place.
    CompiledSaveFrame(const std::string& file) : TAntiWordFrame(nullptr, "lib", TLater{})
    {
        Attach(made = new CompiledSaveEditor(this, file));
    }
    CompiledSaveEditor* made;
};

TEST_F(AntiWordTest, SaveAsACompiledLibraryKeepsTheEditorsFile)
{
    Write("LIB.TXT", "PROC A\r\nEND\r\n");
    auto lib = std::make_unique<CompiledSaveFrame>(folder + "\\LIB.TXT");
    lib->made->WindowsCodePage = true;
    lib->made->Target = folder + "\\LIB";
    ASSERT_TRUE(lib->CreateHandle());
    lib->made->SetModified(true);
    SendMessageA(lib->HWnd, WM_COMMAND, cmSaveTextFileAs, 0);
    // The name was given without an extension, the file is found with .lvc, and its first three
    // bytes mark it as compiled.
    EXPECT_EQ(Read("LIB.lvc").substr(0, 3), "LVC");
    EXPECT_EQ(lib->made->FileName, folder + "\\LIB.TXT");
    // The source text itself was not saved, so the document still counts as modified.
    EXPECT_TRUE(lib->made->Document.Modified);
    lib->made->SetModified(false);
}

TEST_F(AntiWordTest, TheSyntaxSampleShowsTheEditedSchemeAndKeepsItsKeys)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string words = std::string(temp) + "lv_preview_" + std::to_string(GetCurrentProcessId()) + ".snx";
    std::ofstream(words, std::ios::binary) << Cp1251("[KEYWORDS]\nЕСЛИ\nТО\nИНАЧЕ\n");
    ASSERT_TRUE(LoadSyntaxWords(words));
    InstallHighlightPainter();
    TWindow host(nullptr, "settings");
    host.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    host.X = host.Y = 20;
    host.W = 720;
    host.H = 300;
    ASSERT_TRUE(host.CreateHandle());
    THighlightScheme scheme;
    // The preview gets the scheme's address, not a copy, so changes made to the scheme later show
    // at the next painting.
    auto* preview = new TSyntaxPreview(&host, &scheme, "stxPreviewSample", 2, 1, 8, 69);
    ASSERT_TRUE(preview->CreateHandle());
    Pump();
    EXPECT_TRUE(g_boxes.empty());
    ASSERT_EQ(preview->Document.Lines.size(), 14u);
    EXPECT_EQ(preview->Document.Lines[3].Text(), Cp1251("ЕСЛИ БД_ВСЕГО = 0 ТО"));
    // Asks for all keys, so that a dialog around it does not take the arrows, Tab or Enter for
    // itself.
    EXPECT_EQ(SendMessageA(preview->HWnd, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
    EXPECT_TRUE(preview->CanClose());

    // The keyword ЕСЛИ at line 4, columns 1-4, in the scheme's colour.
    auto keywordInk = [&](COLORREF color) {
        // Paints at once, so the pixels read below already show the present scheme.
        RedrawWindow(preview->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        const POINT at = preview->PixelsOfTextPos(1, 4);
        HDC dc = GetDC(preview->HWnd);
        bool seen = false;
        for (int y = at.y; y < at.y + preview->TextHeight && !seen; ++y)
            for (int x = at.x; x < at.x + 4 * preview->ColumnWidth && !seen; ++x)
                seen = GetPixel(dc, x, y) == color;
        ReleaseDC(preview->HWnd, dc);
        return seen;
    };
    // The colour must be absent before the change; otherwise finding it afterwards would prove
    // nothing.
    EXPECT_FALSE(keywordInk(RGB(0, 160, 200)));
    scheme.Styles[hcKeyword].TextColor = RGB(0, 160, 200);
    // The style's own colour counts only when it is not marked as default text.
    scheme.Styles[hcKeyword].DefaultText = false;
    EXPECT_TRUE(keywordInk(RGB(0, 160, 200)));
    if (const char* pictures = std::getenv("LV_SCREENSHOT_DIR"))
        SaveWindowPicture(host.HWnd, std::string(pictures) + "\\syntax_sample.bmp");
    // The loaded words are global and are freed for the tests that follow.
    FreeSyntaxWords();
    DeleteFileA(words.c_str());
}

}  // namespace
