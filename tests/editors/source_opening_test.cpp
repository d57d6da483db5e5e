// Opening sources, logs and text files: one window a file, moved to the
// asked position; compiled libraries never opened as text; logs at their
// last line up to 32 MB and in lvlogview.exe above; the question when the
// viewer is missing; views never making the file they were asked for.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <deque>
#include <fstream>

#include "core/message_box.h"
#include "core/res_text.h"
#include "editors/anti_word.h"
#include "editors/found_file_entries.h"
#include "editors/source_opening.h"
#include "tests/core/cp1251.h"
#include "ui/window_base.h"

namespace {

std::vector<std::string> g_boxes;
// Answers for the coming boxes, the first one first; when none is left a box gets IDOK. TearDown
// expects the queue to be empty, so a question that was never asked fails the test.
std::deque<int> g_answers;
int WINAPI RecordOpeningBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    g_boxes.push_back(text);
    if (g_answers.empty())
        return IDOK;
    const int answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}

void DispatchPending()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

class SourceOpeningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(sizeof temp, temp);
        // The process id keeps two runs at the same time out of each other's files.
        folder = std::string(temp) + "lv_opening_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        savedBox = BoxFunction;
        BoxFunction = &RecordOpeningBox;
        g_boxes.clear();
        g_answers.clear();
        InitLocaleModule();
    }
    void TearDown() override
    {
        // Frames returns a finished list, so closing windows does not disturb the enumeration. The
        // recorder is still in place here, so a box raised by a close cannot block the run.
        for (HWND frame : Frames())
            if (auto* object = WindowObjectFromHandle(frame)) {
                // With the mark cleared, the close has no changed text to ask about.
                static_cast<TUniEditorFrame*>(object)->Editor->SetModified(false);
                SendMessageA(frame, WM_CLOSE, 0, 0);
            }
        DispatchPending();
        BoxFunction = savedBox;
        LogViewerProgram = "lvlogview.exe";
        // RemoveDirectoryA removes only an empty folder, so a file written by a new test has to be
        // added to this list.
        for (const char* name : {"SOURCE.LVL", "BIG.LOG", "EXACT.LOG", "RUN.LOG", "PAY.SRC"})
            DeleteFileA((folder + "\\" + name).c_str());
        RemoveDirectoryA(folder.c_str());
        EXPECT_TRUE(g_answers.empty());
    }
    std::string Path(const char* name) { return folder + "\\" + name; }
    // Binary mode keeps the bytes as given; text mode would turn \n into \r\n.
    void Write(const char* name, const std::string& bytes) { std::ofstream(Path(name), std::ios::binary) << bytes; }
    // A file of exactly size bytes: its text, a NUL that ends the text, then zeros.
    void WriteSized(const char* name, const std::string& text, std::int64_t size)
    {
        Write(name, text + std::string(1, '\0'));
        HANDLE file = CreateFileA(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER at{};
        at.QuadPart = size;
        SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
        // Moves the end of the file to the asked size without writing megabytes from the test. The
        // size must exceed the text, or the text would be cut.
        SetEndOfFile(file);
        CloseHandle(file);
    }
    static std::vector<HWND> Frames()
    {
        std::vector<HWND> found;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM list) WINAPI -> BOOL {
                // The lambda captures nothing, as a Windows callback requires, so the list arrives
                // through the LPARAM. The cast gives null for windows of other kinds, which are
                // passed over.
                if (dynamic_cast<TAntiWordFrame*>(WindowObjectFromHandle(window)))
                    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    // The casts are unchecked, so the frame must come from Frames.
    static TAntiWord* EditorOf(HWND frame)
    {
        return static_cast<TAntiWord*>(static_cast<TUniEditorFrame*>(WindowObjectFromHandle(frame))->Editor);
    }
    std::string folder;
    MessageBoxFunction savedBox = nullptr;
};

TEST_F(SourceOpeningTest, CompiledLibrariesAreNeverOpenedAsText)
{
    // None of these files exists, and still there is success and no box: the extension decides, in
    // any case, before the file is looked for.
    for (const char* name : {"X.lvc", "X.LVC", "x.LvC"})
        EXPECT_TRUE(OpenSourceFile(Path(name), nullptr)) << name;
    EXPECT_TRUE(Frames().empty());
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(SourceOpeningTest, AnOpenSourceMovesToThePositionInsteadOfASecondWindow)
{
    Write("SOURCE.LVL", Cp1251("ПРОЦЕДУРА А\r\n  x = 1\r\n  y = 2\r\nКОНЕЦ\r\n"));
    ASSERT_TRUE(OpenSourceFile(Path("SOURCE.LVL"), nullptr));
    ASSERT_EQ(Frames().size(), 1u);
    // Kept through the loop below: the same window must serve all the calls, so the pointer stays
    // good.
    TAntiWord* editor = EditorOf(Frames()[0]);
    EXPECT_TRUE(editor->WindowsCodePage);
    EXPECT_EQ(editor->HighlightFlags, 0x0377);
    EXPECT_EQ(editor->Document.Lines.at(1).Text(), "  x = 1");
    const struct {
        int column, line, caretColumn, caretLine;
    } cases[] = {{5, 2, 5, 2}, {0, 3, 1, 3}, {7, 4, 7, 4}};
    for (const auto& c : cases) {
        TTextPosition at{c.column, c.line, 0};
        ASSERT_TRUE(OpenLibrarySource(Path("source.lvl"), "", &at));  // the name in another case
        EXPECT_EQ(Frames().size(), 1u);
        EXPECT_EQ(editor->CaretColumn, c.caretColumn) << c.line;
        EXPECT_EQ(editor->CaretLine, c.caretLine) << c.line;
    }
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(SourceOpeningTest, ALogOfThirtyTwoMegabytesOpensAtItsLastLine)
{
    WriteSized("EXACT.LOG", "first\r\nsecond\r\nlast", kLargestOpenedLog);
    ASSERT_TRUE(OpenLogFile(Path("EXACT.LOG"), false, nullptr));
    ASSERT_EQ(Frames().size(), 1u);
    TAntiWord* editor = EditorOf(Frames()[0]);
    EXPECT_EQ(editor->CaretLine, 3);
    EXPECT_TRUE(editor->ReadOnly);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(SourceOpeningTest, AnOemLogIsReadInTheDosCodePage)
{
    // The bytes are "Итог" in code page 866. The line is compared in 1251, so the text must be
    // converted as it is loaded.
    Write("RUN.LOG", "\x88\xe2\xae\xa3\r\n");
    ASSERT_TRUE(OpenLogFile(Path("RUN.LOG"), true, nullptr));
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(EditorOf(Frames()[0])->Document.Lines.at(0).Text(), Cp1251("Итог"));
}

TEST_F(SourceOpeningTest, ALargerLogGoesToTheOutsideViewer)
{
    WriteSized("BIG.LOG", "line\r\n", kLargestOpenedLog + 1);
    // False means that no window was opened in this program, even though the viewer starts.
    EXPECT_FALSE(OpenLogFile(Path("BIG.LOG"), true, nullptr));
    EXPECT_TRUE(Frames().empty());
    HWND viewer = nullptr;
    for (int i = 0; i < 600 && !viewer; ++i) {  // the viewer is another process: up to a minute
        viewer = FindWindowA("lvLogView", nullptr);
        if (!viewer)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    ASSERT_NE(viewer, nullptr);
    char title[512] = {};
    GetWindowTextA(viewer, title, sizeof title);
    // The viewer's title is the full path, which shows that the name reached it whole.
    EXPECT_EQ(std::string(title), Path("BIG.LOG"));
    PostMessageA(viewer, WM_CLOSE, 0, 0);
    // Waits up to 30 seconds for the viewer to go, so that it no longer holds the file when
    // TearDown deletes it.
    for (int i = 0; i < 300 && IsWindow(viewer); ++i)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(SourceOpeningTest, WithoutTheViewerTheUserIsAsked)
{
    LogViewerProgram = "no-such-viewer.exe";
    WriteSized("BIG.LOG", "line\r\n", kLargestOpenedLog + 1);
    // The one answer refuses the offer; asking twice would add a second box and fail the count
    // below.
    g_answers = {IDNO};
    EXPECT_FALSE(OpenLogFile(Path("BIG.LOG"), false, nullptr));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find(Path("BIG.LOG")), std::string::npos);
    // The box names the usual viewer, not the name put into LogViewerProgram above.
    EXPECT_NE(g_boxes[0].find("lvlogview.exe"), std::string::npos);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(SourceOpeningTest, AViewNeverMakesAMissingFile)
{
    EXPECT_FALSE(OpenTextViewer(Path("NONE.TXT"), "view", false, nullptr));
    EXPECT_EQ(g_boxes.size(), 1u);
    // The failed open must leave nothing on disk; this value means that the path has no file.
    EXPECT_EQ(GetFileAttributesA(Path("NONE.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(Frames().empty());
}

// A compiled library is never opened; a script source is titled as one, a
// library as the library editor; the finder's entry opens at the line.
TEST_F(SourceOpeningTest, LibraryFilesOpenByTheirKind)
{
    // This call reports false for a compiled library, while OpenSourceFile reports true; neither
    // opens a window.
    EXPECT_FALSE(OpenLibraryFileInEditor(Path("X.LvC"), nullptr, "t"));
    EXPECT_TRUE(Frames().empty());
    Write("PAY.SRC", "a\r\nb\r\n");
    Write("SOURCE.LVL", "a\r\nb\r\nc\r\n");
    ASSERT_TRUE(OpenLibraryFileInEditor(Path("pay.src"), nullptr, "ignored"));
    // The ShortStr overload takes a line number instead of a position and a title.
    OpenLibraryFileInEditor(ShortStr(Path("SOURCE.LVL")), 2);
    ASSERT_EQ(Frames().size(), 2u);
    // The windows come in no promised order, so each is recognised by its title, where the file's
    // name may stand in either case.
    for (HWND frame : Frames()) {
        char title[256] = {};
        GetWindowTextA(frame, title, sizeof title);
        const std::string shown = title;
        const bool library = shown.find("SOURCE") != std::string::npos || shown.find("source") != std::string::npos;
        // The title begins with a resource text chosen by the kind of file, so the "ignored" title
        // given for the script must not appear there.
        const std::string expected = LoadResString(library ? 10249 : 22027).Str() + " - ";
        EXPECT_EQ(shown.substr(0, expected.size()), expected) << shown;
        if (library)
            EXPECT_EQ(EditorOf(frame)->CaretLine, 2);
    }
    EXPECT_TRUE(g_boxes.empty());
}

}  // namespace
