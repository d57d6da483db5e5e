// The blank editor window over a blank file: loading and its refusals,
// saving through a swapped-in new file with its .bak (also while another
// reader holds the file, and failing without harm), F9's write with its
// temporary copy undone by closing with No, the close broadcast that names
// one blank, and the frame's file-open query.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "blank_test_support.h"
#include "dialog_answer.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/dialogs/element_dialogs.h"
#include "blanks/editor/blank_editor_frame.h"
#include "blanks/editor/blank_file_store.h"
#include "blanks/editor/formulae_window.h"
#include "blanks/elements/button_element.h"
#include "blanks/elements/chart_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/dialogs/blank_params_dialog.h"
#include "blanks/list/blank_files.h"
#include "blanks/model/field_element.h"
#include "blanks/model/blank_model.h"
#include "core/file_swap.h"
#include "core/message_box.h"
#include "ui/list_fields.h"
#include "sample_blanks.h"
#include "tests/ui/window_picture.h"
#include "ui/log_font.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A blank as this program writes it: the rich sample read and stored again.
std::string CurrentBlankBytes()
{
    SampleBlank sample = RichSample();
    sample.Elements[2].EditorStop = 0;  // the editor never keeps output fields as caret stops
    TBlankModel model;
    const std::string built = BuildBlank(sample);
    TByteStream in(std::vector<std::uint8_t>(built.begin(), built.end()));
    EXPECT_EQ(model.LoadBinary(in), 0) << model.FailureText();
    TByteStream out;
    EXPECT_FALSE(model.StoreBinary(out));
    return std::string(out.Bytes().begin(), out.Bytes().end());
}

// Boxes answered through the seam with a chosen button; their texts kept.
struct Boxes {
    Boxes() : saved(BoxFunction) { Texts().clear(); BoxFunction = &Answer; }
    ~Boxes() { BoxFunction = saved; }
    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    static int& Reply()
    {
        static int reply = IDOK;
        return reply;
    }
    static int WINAPI Answer(HWND, LPCSTR text, LPCSTR, UINT)
    {
        Texts().emplace_back(text ? text : "");
        return Reply();
    }
    MessageBoxFunction saved;
};

class BlankEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "lv_blank_editor";
        CreateDirectoryA(folder.c_str(), nullptr);
        path = folder + "\\TEST.BLW";
        DeleteFileA(BlankBackupName(path).c_str());
        original = CurrentBlankBytes();
        WriteAll(path, original);
        Boxes::Reply() = IDOK;
    }
    void TearDown() override
    {
        for (auto& [frame, handle] : frames)
            if (IsWindow(handle)) {
                frame->BlankEditor()->SetModified(false);
                delete frame;
            }
        DeleteFileA(path.c_str());
        DeleteFileA(BlankBackupName(path).c_str());
    }
    TBlankEditorFrame* Open(const std::string& file)
    {
        auto* frame = new TBlankEditorFrame(nullptr, file);
        frame->X = 20;
        frame->Y = 20;
        frame->W = 700;
        frame->H = 420;
        if (!frame->CreateHandle()) {
            delete frame;
            return nullptr;
        }
        ShowWindow(frame->HWnd, SW_SHOW);
        frames.emplace_back(frame, frame->HWnd);
        return frame;
    }
    void CloseFrame(TBlankEditorFrame* frame)
    {
        frame->BlankEditor()->SetModified(false);
        std::erase_if(frames, [&](const auto& entry) { return entry.first == frame; });
        delete frame;
    }
    TBlankEditor* OpenEditor()
    {
        TBlankEditorFrame* frame = Open(path);
        return frame ? frame->BlankEditor() : nullptr;
    }
    // Puts a character in front of the first line, as typing there does.
    static void Edit(TBlankEditor& editor, char ch = 'Z')
    {
        editor.Document.Lines[0] = TTextLine(std::string(1, ch) + editor.Document.Lines[0].Text());
        editor.SetModified(true);
    }
    static void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    std::string folder, path, original;
    std::vector<std::pair<TBlankEditorFrame*, HWND>> frames;
    Boxes boxes;
};

}  // namespace

TEST_F(BlankEditorTest, UnchangedBlankSavesByteForByteAndEditedOneKeepsBackup)
{
    TBlankEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->LoadState, lsLoaded);
    EXPECT_FALSE(editor->ReadOnly);
    ASSERT_TRUE(editor->Save(false));
    EXPECT_EQ(ReadAll(path), original);

    Edit(*editor);
    ASSERT_TRUE(editor->Save(false));
    EXPECT_FALSE(editor->Document.Modified);
    EXPECT_EQ(ReadAll(BlankBackupName(path)), original);
    const std::string saved = ReadAll(path);
    EXPECT_NE(saved, original);
    EXPECT_FALSE(std::ifstream(path + "~").good());  // no new file left beside it

    // Read back (the first editor closed: it holds the file), the edited
    // blank stores to the very same bytes.
    CloseFrame(frames.front().first);
    TBlankEditor* again = Open(path)->BlankEditor();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Blank.Lines[0].Text().substr(0, 1), "Z");
    ASSERT_TRUE(again->Save(false));
    EXPECT_EQ(ReadAll(path), saved);
    EXPECT_TRUE(boxes.Texts().empty());
}

// A reader that keeps the blank open past the save's wait (sharing reading
// and writing, not deleting) fails the save: the file is never rewritten in
// place, where a failure half way would leave it torn. The user is told,
// the changes stay in the editor, and a save after the reader let go
// writes them.
TEST_F(BlankEditorTest, ReaderHoldingTheBlankFailsTheSaveAndLeavesTheFileWhole)
{
    TBlankEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    Edit(*editor);
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(editor->Save(false));
    CloseHandle(reader);
    EXPECT_TRUE(editor->Document.Modified);
    EXPECT_EQ(ReadAll(path), original);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find(path), std::string::npos);
    EXPECT_FALSE(std::ifstream(path + "~").good());
    boxes.Texts().clear();

    EXPECT_TRUE(editor->Save(false));
    EXPECT_FALSE(editor->Document.Modified);
    EXPECT_EQ(ReadAll(BlankBackupName(path)), original);
    TBlankModel model;
    const std::string now = ReadAll(path);
    TByteStream in(std::vector<std::uint8_t>(now.begin(), now.end()));
    ASSERT_EQ(model.LoadBinary(in), 0);
    EXPECT_EQ(model.Lines[0].Text().substr(0, 1), "Z");
}

TEST_F(BlankEditorTest, FailedWriteKeepsFileAndModifiedFlagAndSaysSo)
{
    TBlankEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    Edit(*editor);
    // Neither the new file nor the swap can be had, as on a full disk.
    const FileStepHook saved = FileStepAllowed;
    FileStepAllowed = [](const std::string&) { return false; };
    EXPECT_FALSE(editor->Save(false));
    FileStepAllowed = saved;
    EXPECT_TRUE(editor->Document.Modified);
    EXPECT_EQ(ReadAll(path), original);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find(path), std::string::npos);
    EXPECT_FALSE(std::ifstream(path + "~").good());
}

// One writer of a blank at a time: a second editor of it (here or at another
// work place) opens it read-only and says so, the first still saves, and
// once it is closed the blank opens for writing again.
TEST_F(BlankEditorTest, ASecondEditorOfTheBlankOpensItReadOnly)
{
    TBlankEditorFrame* first = Open(path);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->BlankEditor()->ReadOnly);
    EXPECT_TRUE(boxes.Texts().empty());
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);  // nobody writes under the editor
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);

    TBlankEditorFrame* second = Open(path);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->BlankEditor()->ReadOnly);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], Cp1251("Файл \"") + path + Cp1251("\" можно открыть в режиме: только для чтения."));
    boxes.Texts().clear();

    Edit(*first->BlankEditor());
    ASSERT_TRUE(first->BlankEditor()->Save(false));
    EXPECT_NE(ReadAll(path), original);
    TBlankEditorFrame* third = Open(path);  // the save kept the file held
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->BlankEditor()->ReadOnly);
    boxes.Texts().clear();

    CloseFrame(first);
    TBlankEditorFrame* fourth = Open(path);
    ASSERT_NE(fourth, nullptr);
    EXPECT_FALSE(fourth->BlankEditor()->ReadOnly);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(BlankEditorTest, ViewerRunWritesOnceKeepsOneCopyAndNoAtClosingRestores)
{
    TBlankEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    Edit(*editor, 'A');
    ASSERT_TRUE(editor->RunInViewer(false));
    const std::string copy = editor->TempCopy;
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(ReadAll(copy), original);
    EXPECT_EQ(ReadAll(BlankBackupName(path)), original);
    EXPECT_NE(ReadAll(path), original);
    EXPECT_TRUE(editor->Document.Modified);

    Edit(*editor, 'B');
    SendMessageA(editor->HWnd, WM_KEYDOWN, VK_F9, 1);  // the second run keeps the first copy
    EXPECT_EQ(editor->TempCopy, copy);
    EXPECT_EQ(ReadAll(copy), original);

    Boxes::Reply() = IDNO;
    EXPECT_TRUE(editor->CanClose());
    EXPECT_EQ(ReadAll(path), original);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find(path), std::string::npos);
}

TEST_F(BlankEditorTest, SaveAfterViewerRunForgetsCopyAndCloseAsksNothing)
{
    TBlankEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    Edit(*editor);
    ASSERT_TRUE(editor->RunInViewer(false));
    const std::string copy = editor->TempCopy;
    ASSERT_TRUE(editor->Save(false));
    EXPECT_TRUE(editor->TempCopy.empty());
    EXPECT_FALSE(std::ifstream(copy).good());
    EXPECT_TRUE(editor->CanClose());
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_NE(ReadAll(path), original);

    Edit(*editor);
    Boxes::Reply() = IDCANCEL;
    EXPECT_FALSE(editor->CanClose());
}

TEST_F(BlankEditorTest, UnreadableBlanksOpenNoWindowAndSayWhy)
{
    SampleBlank later = RichSample();
    later.FormatLine = " unknown format line";
    later.Index = 200;  // a format version index of a later program
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {BuildBlank(later), Cp1251("Для открытия этого бланка необходима более поздняя версия программы.")},
        {original.substr(0, 100), Cp1251("Неправильный формат файла бланка.")},
    };
    for (const auto& c : cases) {
        Boxes::Texts().clear();
        WriteAll(path, c.bytes);
        EXPECT_EQ(Open(path), nullptr);
        ASSERT_EQ(Boxes::Texts().size(), 1u);
        EXPECT_EQ(Boxes::Texts()[0], c.text);
    }
    Boxes::Texts().clear();
    EXPECT_EQ(Open(folder + "\\MISSING.BLW"), nullptr);
    EXPECT_EQ(Boxes::Texts().size(), 1u);

    // Mutated files: a message or a window, never a crash.
    std::mt19937 random(45);
    for (int i = 0; i < 60; ++i) {
        WriteAll(path, MutateBytes(original, random));
        Boxes::Texts().clear();
        TBlankEditorFrame* frame = Open(path);
        EXPECT_EQ(frame == nullptr, Boxes::Texts().size() == 1u) << i;
        if (frame != nullptr)
            CloseFrame(frame);  // it holds the file
    }
}

TEST_F(BlankEditorTest, CloseBroadcastClosesOnlyTheEditorOfItsPath)
{
    const std::string other = folder + "\\OTHER.BLW";
    WriteAll(other, original);
    TBlankEditorFrame* first = Open(path);
    TBlankEditorFrame* second = Open(other);
    ASSERT_TRUE(first && second);
    Edit(*first->BlankEditor());
    Edit(*second->BlankEditor());
    const HWND firstHandle = first->HWnd, secondHandle = second->HWnd;
    for (HWND frame : {firstHandle, secondHandle})
        SendMessageA(frame, WM_COMMAND, cmCloseBlankEditor, reinterpret_cast<LPARAM>(other.c_str()));
    SendMessageA(firstHandle, WM_COMMAND, cmCloseBlankEditor, 0);  // no path: nobody closes
    Pump();
    EXPECT_TRUE(IsWindow(firstHandle));
    EXPECT_FALSE(IsWindow(secondHandle));
    EXPECT_TRUE(first->BlankEditor()->Document.Modified);
    EXPECT_TRUE(boxes.Texts().empty());  // closed without a question
    EXPECT_EQ(ReadAll(other), original);  // and without saving
    DeleteFileA(other.c_str());
}

TEST_F(BlankEditorTest, FrameAnswersBlankEditorQueriesAndShowsThePath)
{
    TBlankEditorFrame* frame = Open(path);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(SendMessageA(frame->HWnd, kFileOpenQueryMessage, kBlankEditorQueryKind,
                           reinterpret_cast<LPARAM>(path.c_str())),
              kFileIsOpenHere);
    EXPECT_EQ(SendMessageA(frame->HWnd, kFileOpenQueryMessage, 1, reinterpret_cast<LPARAM>(path.c_str())), 0);
    EXPECT_EQ(frame->StatusPanes().back().Text, " " + path + " ");
    char caption[256] = {};
    GetWindowTextA(frame->HWnd, caption, sizeof caption);
    EXPECT_EQ(std::string(caption), Cp1251("Редактор бланков - Счёт"));
    EXPECT_EQ(SendMessageA(frame->HWnd, kGoToPositionRequestMessage, 4, 3), 1);
    EXPECT_EQ(frame->Editor->CaretLine, 3);
}

TEST_F(BlankEditorTest, FormulaeWindowEditsACopyThatSavesWithTheBlank)
{
    TBlankEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    SendMessageA(editor->HWnd, WM_KEYDOWN, VK_F5, 1);
    auto* link = dynamic_cast<TBuiltinFormulaeLink*>(editor->FormulaeWindow.get());
    ASSERT_TRUE(link && link->Frame);
    TBlankFormulae* formulae = link->Frame->Formulae();
    ASSERT_EQ(formulae->Document.Lines.size(), 3u);
    EXPECT_EQ(formulae->Document.Lines[0].Text(), "x := 1;");
    char caption[256] = {};
    GetWindowTextA(link->Frame->HWnd, caption, sizeof caption);
    EXPECT_EQ(std::string(caption), Cp1251("Формульный раздел - Счёт"));

    // The formulae go through the painter with every class of a script
    // text; the page text of the blank only with its characters' classes.
    static std::vector<std::uint16_t> paintedFlags;
    paintedFlags.clear();
    const TEditorHooks savedHooks = EditorHooks;
    EditorHooks.PaintHighlighted = [](TUniversalEditor& painted, HDC, int, int, const char*, int) {
        paintedFlags.push_back(painted.HighlightFlags);
        return false;
    };
    RedrawWindow(formulae->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RedrawWindow(editor->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EditorHooks = savedHooks;
    EXPECT_NE(std::find(paintedFlags.begin(), paintedFlags.end(), 0x0377), paintedFlags.end());
    EXPECT_NE(std::find(paintedFlags.begin(), paintedFlags.end(), 0x0070), paintedFlags.end());

    // Alt with a key looks for a blank action, then a source-text action.
    static std::vector<int> askedKinds;
    askedKinds.clear();
    const auto savedShortcut = BlankEditorHooks.RunShortcut;
    BlankEditorHooks.RunShortcut = [](HWND, int kind, std::uint16_t key) {
        askedKinds.push_back(kind);
        return kind == 5 && key == 'Q';
    };
    SendMessageA(formulae->HWnd, WM_SYSKEYDOWN, 'Q', 1 << 29);
    BlankEditorHooks.RunShortcut = savedShortcut;
    EXPECT_EQ(askedKinds, (std::vector<int>{4, 5}));

    // Whole-blank commands are closed to the formulae.
    for (std::uint16_t command : {std::uint16_t(cmSaveAs), std::uint16_t(cmInsertElement), std::uint16_t(cmDeleteElement)})
        EXPECT_EQ(SendMessageA(formulae->HWnd, kCommandEnabledMessage, command, 0), 0) << command;
    EXPECT_EQ(SendMessageA(formulae->HWnd, kCommandEnabledMessage, cmSaveChanged, 0), 0);

    // Typing marks the blank at once.
    formulae->SetCaret(1, 1);
    SendMessageA(formulae->HWnd, WM_CHAR, 'y', 1);
    EXPECT_TRUE(formulae->Document.Modified);
    EXPECT_TRUE(editor->Document.Modified);
    EXPECT_EQ(SendMessageA(formulae->HWnd, kCommandEnabledMessage, cmSaveChanged, 0), 1);

    // F5 again only brings the same window up.
    SendMessageA(editor->HWnd, WM_KEYDOWN, VK_F5, 1);
    EXPECT_EQ(editor->FormulaeWindow.get(), link);

    // Saving from the formulae window saves the whole blank with the text.
    SendMessageA(formulae->HWnd, WM_COMMAND, cmSaveChanged, 0);
    EXPECT_FALSE(formulae->Document.Modified);
    EXPECT_FALSE(editor->Document.Modified);
    TBlankModel saved;
    const std::string now = ReadAll(path);
    TByteStream in(std::vector<std::uint8_t>(now.begin(), now.end()));
    ASSERT_EQ(saved.LoadBinary(in), 0);
    EXPECT_EQ(saved.Formulae[0].Text(), "yx := 1;");
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(BlankEditorTest, ClosingAChangedFormulaeWindowLeavesTheBlankToBeSaved)
{
    TBlankEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    editor->ShowFormulae();
    auto* link = dynamic_cast<TBuiltinFormulaeLink*>(editor->FormulaeWindow.get());
    ASSERT_TRUE(link && link->Frame);
    TBlankFormulae* formulae = link->Frame->Formulae();
    formulae->SetCaret(1, 2);
    SendMessageA(formulae->HWnd, WM_CHAR, 'q', 1);
    SendMessageA(link->Frame->HWnd, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_EQ(editor->FormulaeWindow, nullptr);
    EXPECT_EQ(editor->Blank.Formulae[1].Text(), "q");
    Boxes::Reply() = IDCANCEL;
    EXPECT_FALSE(editor->CanClose());
    EXPECT_EQ(Boxes::Texts().size(), 1u);
}

TEST_F(BlankEditorTest, EmptyFormulaeOpenAsOneLineAndTheEditorGoesFirst)
{
    SampleBlank sample = RichSample();
    sample.Formulae.clear();
    WriteAll(path, BuildBlank(sample));
    TBlankEditorFrame* frame = Open(path);
    ASSERT_NE(frame, nullptr);
    frame->BlankEditor()->ShowFormulae();
    auto* link = dynamic_cast<TBuiltinFormulaeLink*>(frame->BlankEditor()->FormulaeWindow.get());
    ASSERT_TRUE(link && link->Frame);
    const HWND formulaeFrame = link->Frame->HWnd;
    EXPECT_EQ(link->Frame->Formulae()->Document.Lines.size(), 1u);
    // Closing the blank editor closes its formulae window with it.
    frame->BlankEditor()->SetModified(false);
    frames.clear();
    delete frame;
    Pump();
    EXPECT_FALSE(IsWindow(formulaeFrame));
}

// A blank naming its own font is shown in it; going back to the program's
// document font puts that font into the header and marks the blank.
TEST_F(BlankEditorTest, TheBlanksFontIsShownAndTheDefaultFontGoesIntoItsHeader)
{
    {
        TBlankModel model;
        TByteStream in(std::vector<std::uint8_t>(original.begin(), original.end()));
        ASSERT_EQ(model.LoadBinary(in), 0);
        LOGFONTA arial{};
        arial.lfHeight = -16;
        arial.lfWeight = FW_NORMAL;
        lstrcpyA(arial.lfFaceName, "Arial");
        TLogFont16 record{};
        LogFontToLogFont16(arial, record);
        model.Header.Font = LogFont16ToBytes(record);
        TByteStream out;
        ASSERT_FALSE(model.StoreBinary(out));
        WriteAll(path, std::string(out.Bytes().begin(), out.Bytes().end()));
    }
    TBlankEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_STREQ(editor->Font.lfFaceName, "Arial");
    EXPECT_EQ(editor->Font.lfHeight, -16);
    EXPECT_FALSE(editor->Document.Modified);

    editor->SetEditorFont(false, true);
    EXPECT_STRNE(editor->Font.lfFaceName, "Arial");
    LOGFONTA stored{};
    LogFont16ToLogFont(LogFont16FromBytes(editor->Blank.Header.Font), stored);
    EXPECT_STREQ(stored.lfFaceName, editor->Font.lfFaceName);
    EXPECT_EQ(stored.lfHeight, editor->Font.lfHeight);
    EXPECT_TRUE(editor->Document.Modified);
}

// "График" of the insert command places a new chart at the caret: 15
// columns by 7 lines, drawn as its placeholder (pictured when a folder is
// given).
TEST_F(BlankEditorTest, InsertingAChartPlacesItAtTheCaret)
{
    TBlankEditorFrame* frame = Open(path);
    ASSERT_NE(frame, nullptr);
    TBlankEditor* editor = frame->BlankEditor();
    const std::size_t before = editor->Document.Elements.size();
    editor->LeaveElement(40, 5);   // the caret may start on an element
    const int column = editor->CaretColumn, line = editor->CaretLine;
    {
        DialogAnswer answer(IDOK, [](TDialog& d) {
            SendMessageA(static_cast<TNewElementDialog&>(d).Kinds->HWnd, LB_SETCURSEL, 6, 0);
        });
        EXPECT_TRUE(editor->HandleCommand(cmInsertElement));
        EXPECT_TRUE(answer.Seen);
    }
    ASSERT_EQ(editor->Document.Elements.size(), before + 1);
    TChartElement* chart = nullptr;
    for (const auto& element : editor->Document.Elements)
        if (auto* found = dynamic_cast<TChartElement*>(element.get()))
            chart = found;
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ((std::vector<int>{chart->X, chart->Y, chart->Width, chart->Height}),
              (std::vector<int>{column, line, 15, 7}));
    EXPECT_EQ(chart->Owner, &editor->Document);
    EXPECT_TRUE(editor->Document.Modified);

    const char* pictures = std::getenv("LV_SCREENSHOT_DIR");
    if (!pictures || !*pictures)
        return;
    Pump();
    RedrawWindow(frame->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SaveWindowPicture(frame->HWnd, std::string(pictures) + "/chart-placeholder.bmp");
    editor->SetModified(false);
}

// A form is built as a designer does it: lines typed, then a field, a
// button and a check box inserted through the new-element dialog at the
// caret. Saved and opened again it holds the three elements and saves to
// the same bytes; on the screen the field is a cell in the button colour
// with its source written in it.
TEST_F(BlankEditorTest, AFormWithAFieldAButtonAndACheckBoxSavesAndShowsItsCells)
{
    const std::string form = folder + "\\FORM.BLW";
    ASSERT_TRUE(WriteNewBlankFile(form, NewBlankParams("")));
    TBlankEditorFrame* frame = Open(form);
    ASSERT_NE(frame, nullptr);
    TBlankEditor* editor = frame->BlankEditor();
    SetFocus(editor->HWnd);
    BYTE none[256] = {};
    SetKeyboardState(none);
    for (char ch : std::string("Total:"))
        PostMessageA(editor->HWnd, WM_CHAR, static_cast<BYTE>(ch), 1);
    for (int i = 0; i < 6; ++i)
        PostMessageA(editor->HWnd, WM_KEYDOWN, VK_RETURN, 1);
    Pump();
    ASSERT_GE(editor->LineCount(), 7);
    struct Step { int column, line, item; };
    for (const Step& step : {Step{10, 1, 1}, Step{3, 4, 4}, Step{3, 6, 5}}) {
        editor->LeaveElement(step.column, step.line);
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            SendMessageA(static_cast<TNewElementDialog&>(d).Kinds->HWnd, LB_SETCURSEL, step.item, 0);
        });
        EXPECT_TRUE(editor->HandleCommand(cmInsertElement));
        ASSERT_TRUE(answer.Seen);
    }
    ASSERT_EQ(editor->Document.Elements.size(), 3u);
    ASSERT_TRUE(editor->Save(false));
    const std::string saved = ReadAll(form);
    editor->SetModified(false);
    delete frame;

    frame = Open(form);
    ASSERT_NE(frame, nullptr);
    editor = frame->BlankEditor();
    ASSERT_EQ(editor->Document.Elements.size(), 3u);
    const auto* field = dynamic_cast<TFieldElement*>(editor->Document.Elements[0].get());
    const auto* button = dynamic_cast<TButtonElement*>(editor->Document.Elements[1].get());
    const auto* box = dynamic_cast<TCheckboxElement*>(editor->Document.Elements[2].get());
    ASSERT_TRUE(field && button && box);
    EXPECT_EQ((std::vector<int>{field->X, field->Y, button->X, button->Y, box->X, box->Y}),
              (std::vector<int>{10, 1, 3, 4, 3, 6}));
    EXPECT_EQ(field->Source.rfind(Cp1251("Графа"), 0), 0u) << field->Source;
    EXPECT_EQ(button->Name.Text(), Cp1251("Кнопка1"));
    EXPECT_EQ(box->EventName.Text(), Cp1251("ИзменениеОпция1"));
    EXPECT_EQ(editor->Document.Lines[0].Text().substr(0, 6), "Total:");
    ASSERT_TRUE(editor->Save(false));
    EXPECT_EQ(ReadAll(form), saved);
    // Printed, every element draws itself on the page, the field last.
    ASSERT_EQ(editor->PrintElementCount(), 3);
    EXPECT_TRUE(editor->PrintElementAt(0)->DrawnLate());
    EXPECT_FALSE(editor->PrintElementAt(1)->DrawnLate());

    // On the screen: the field's cell in the button face colour, its source
    // in the text colour; the text beside it on the window's colour.
    Pump();
    RedrawWindow(frame->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const POINT at = editor->PixelsOfTextPos(field->X, field->Y);
    HDC dc = GetDC(editor->HWnd);
    int face = 0, ink = 0;
    for (int y = at.y + 1; y < at.y + editor->TextHeight; ++y)
        for (int x = at.x + 4; x < at.x + field->Width * editor->ColumnWidth - 4; ++x) {
            const COLORREF pixel = GetPixel(dc, x, y);
            face += pixel == GetSysColor(COLOR_BTNFACE);
            ink += pixel == GetSysColor(COLOR_WINDOWTEXT);
        }
    const COLORREF besideText = GetPixel(dc, editor->PixelsOfTextPos(8, 1).x, at.y + 1);
    ReleaseDC(editor->HWnd, dc);
    EXPECT_GT(face, field->Width * editor->ColumnWidth) << "the cell is drawn";
    EXPECT_GT(ink, 20) << "its source is written in it";
    EXPECT_EQ(besideText, GetSysColor(COLOR_WINDOW));
    if (const char* pictures = std::getenv("LV_SCREENSHOT_DIR"); pictures && *pictures)
        SaveWindowPicture(frame->HWnd, std::string(pictures) + "/blank-editor-form.bmp");
    editor->SetModified(false);
    DeleteFileA(form.c_str());
    DeleteFileA(BlankBackupName(form).c_str());
}

TEST(BlankFileStore, BackupNameReplacesTheExtension)
{
    EXPECT_EQ(BlankBackupName("C:\\A\\B.BLW"), "C:\\A\\B.bak");
    EXPECT_EQ(BlankBackupName("C:\\A.X\\B"), "C:\\A.X\\B.bak");
}

