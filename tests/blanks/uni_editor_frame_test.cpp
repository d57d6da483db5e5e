// The universal editor frame: its status line, the file-open query, the
// minimum size, commands and go-to requests passed to its editor, and a
// picture of a frame with Cyrillic text, fields and the status line.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "blanks/editor/uni_editor_frame.h"
#include "blanks/elements/frame_element.h"
#include "blanks/model/field_element.h"
#include "blank_test_support.h"
#include "tests/ui/window_picture.h"

namespace {

// Each test gets a fresh frame with a shown window and twenty known lines in its editor. The frame
// is owned here, while the editor pointer is only borrowed from it and is valid no longer than the
// frame.
class UniEditorFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is built on the current folder so that the bare name "report.txt" can later
        // resolve to the same file. Its mixed case matters to that test too.
        char folder[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, folder);
        path = std::string(folder) + "\\Report.TXT";
        frame = std::make_unique<TUniEditorFrame>(nullptr, path);
        frame->X = 20;
        frame->Y = 20;
        frame->W = 700;
        frame->H = 420;
        ASSERT_TRUE(frame->CreateHandle());
        ShowWindow(frame->HWnd, SW_SHOW);
        ASSERT_NE(frame->Editor, nullptr);
        ASSERT_NE(frame->StatusBar, nullptr);
        editor = frame->Editor;
        editor->Document.Lines.clear();
        for (int i = 0; i < 20; ++i)
            editor->Document.Lines.emplace_back("line " + std::to_string(i + 1));
        editor->UpdateScroller();
        Pump();
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    std::unique_ptr<TUniEditorFrame> frame;
    TUniversalEditor* editor = nullptr;
    std::string path;
};

}  // namespace

TEST_F(UniEditorFrameTest, StatusLineShowsCaretStateAndSelectedElement)
{
    editor->SetCaret(7, 12);
    auto panes = frame->StatusPanes();
    ASSERT_EQ(panes.size(), 8u);
    EXPECT_EQ(panes[0].Text, " 12:7 ");
    EXPECT_EQ(panes[0].WidthCode, 8u);
    EXPECT_EQ(panes[1].Text, " ");
    EXPECT_EQ(panes[2].Text, "  ");
    EXPECT_EQ(panes[3].Text, Cp1251(" СТР "));
    EXPECT_EQ(panes[7].WidthCode, 65736u);

    editor->InsertMode = false;
    editor->ColumnBlock = true;
    editor->SetModified(true);
    // The numbers are column, line, width and height. The type name is copied before the
    // insertion, because the field pointer is empty once it has been moved.
    auto field = std::make_unique<TFieldElement>(&editor->Document, 3, 2, 10, 1);
    const std::string type(field->TypeName().View());
    // Inserting selects the element, so the first pane changes from the caret position to the type
    // name and its width code from 8 to 0.
    editor->InsertElement(std::move(field));
    panes = frame->StatusPanes();
    EXPECT_EQ(panes[0].Text, " " + type + " ");
    EXPECT_EQ(panes[0].WidthCode, 0u);
    EXPECT_EQ(panes[1].Text, Cp1251(" Изменен "));
    EXPECT_EQ(panes[2].Text, Cp1251(" ЗАБ "));
    EXPECT_EQ(panes[3].Text, Cp1251(" БЛК "));
    // The document is still modified here, so this shows that the read-only text takes precedence
    // over the modified one.
    editor->ReadOnly = true;
    EXPECT_EQ(frame->StatusPanes()[1].Text, Cp1251(" Только для чтения "));
    // Every pane gets a place in the bar.
    for (const RECT& r : StatusPaneRects(frame->StatusBar, frame->StatusPanes()))
        EXPECT_GT(r.right, r.left);
}

TEST_F(UniEditorFrameTest, AnswersWhetherAFileIsOpenHere)
{
    // SendMessageA returns only after the frame has answered, so the pointer to the name stays
    // valid for the whole query.
    auto query = [&](WPARAM kind, const std::string& name) {
        return SendMessageA(frame->HWnd, kFileOpenQueryMessage, kind, reinterpret_cast<LPARAM>(name.c_str()));
    };
    std::string lower = path;
    for (char& ch : lower)
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(query(1, lower), kFileIsOpenHere);
    EXPECT_EQ(query(1, "report.txt"), kFileIsOpenHere);  // relative to the current folder
    EXPECT_EQ(query(1, "other.txt"), 0);
    // The path matches, but only kind 1 got a positive answer above; kind 2 must give 0 even for
    // the frame's own file.
    EXPECT_EQ(query(2, path), 0);
}

TEST_F(UniEditorFrameTest, KeepsItsMinimumSizeAndPassesCommandsAndGoToOn)
{
    MINMAXINFO info{};
    SendMessageA(frame->HWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 400);
    EXPECT_EQ(info.ptMinTrackSize.y, 200);
    // The plain editor's help topic.
    EXPECT_EQ(SendMessageA(frame->HWnd, kMsgHelpId, 0, 0), 1008);

    // The editor fills the frame above the status line.
    RECT client{}, editorRect{}, barRect{};
    // The client rectangle starts at 0, so its right edge is a width, whereas the two window
    // rectangles are in screen coordinates. Hence widths are compared with widths and screen edges
    // with screen edges.
    GetClientRect(frame->HWnd, &client);
    GetWindowRect(editor->HWnd, &editorRect);
    GetWindowRect(frame->StatusBar, &barRect);
    EXPECT_EQ(editorRect.bottom, barRect.top);
    EXPECT_EQ(barRect.right - barRect.left, client.right);

    // The low word carries the column and the high word the line. The message is posted, so
    // nothing happens until Pump dispatches it.
    PostMessageA(frame->HWnd, kForwardGoToMessage, 0, MAKELPARAM(4, 9));
    Pump();
    EXPECT_EQ(editor->CaretColumn, 4);
    EXPECT_EQ(editor->CaretLine, 9);
    EXPECT_EQ(GetFocus(), editor->HWnd);
    // Selecting everything comes first so that there is something to copy when the frame is asked
    // about cmCopy.
    SendMessageA(frame->HWnd, WM_COMMAND, cmSelectAll, 0);
    EXPECT_TRUE(editor->Selection.Selecting);
    EXPECT_EQ(SendMessageA(frame->HWnd, kMsgCommandEnabled, cmCopy, 0), 1);
}

TEST_F(UniEditorFrameTest, Screenshot)
{
    const char* folder = std::getenv("LV_SCREENSHOT_DIR");
    if (!folder || !*folder)
        GTEST_SKIP() << "LV_SCREENSHOT_DIR is not set";
    editor->Document.Lines = {TTextLine(Cp1251("Счёт-фактура № 17 от 14.12.2026")), TTextLine(""),
                              TTextLine(Cp1251("Покупатель:                   ИНН")), TTextLine(Cp1251("Сумма всего:")),
                              TTextLine(""), TTextLine(Cp1251("Руководитель ________ Главный бухгалтер ________"))};
    editor->InsertElement(std::make_unique<TFrameElement>(&editor->Document, 1, 2, 50, 4));
    editor->InsertElement(std::make_unique<TFieldElement>(&editor->Document, 14, 3, 16, 1));
    editor->LeaveElement(5, 6);
    editor->SetModified(true);
    RedrawWindow(frame->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SaveWindowPicture(frame->HWnd, std::string(folder) + "/uni-editor-frame.bmp");
}
