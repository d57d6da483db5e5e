// The chart list window and the chooser: rows, deleting after the question,
// Enter choosing in the chooser, the remembered row, and no chooser
// without charts.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "chart_frame_fixture.h"
#include "demo_list_fixture.h"
#include "outside/lvlocale/lvlocale.h"
#include "reports/chart_list_view.h"
#include "reports/table_window.h"
#include "tests/blanks/dialog_answer.h"
#include "ui/mdi_windows.h"
#include "ui/select_dialog.h"
#include "tests/reports/ansi_text.h"

namespace {

// SetUp resets this count but not g_listAnswer, so a test that deletes a chart sets the answer
// itself first.
int g_listBoxes = 0;
int g_listAnswer = IDYES;
std::string g_listBoxText;
int WINAPI ListBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    ++g_listBoxes;
    // A null text becomes an empty string here, because a std::string must not be assigned a null
    // pointer.
    g_listBoxText = text ? text : "";
    return g_listAnswer;
}

class ChartListTest : public ChartFrameTest {
protected:
    void SetUp() override
    {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        TTableView::SettingsFile = std::string(folder) + "chart_list_test.ini";
        // A file left by an interrupted run goes before the frame opens, so no stored view
        // settings from it reach the test.
        DeleteFileA(TTableView::SettingsFile.c_str());
        g_listBoxes = 0;
        // LastChosenChart is a global that outlives a test; without the reset a chooser would
        // start at the row an earlier test chose.
        LastChosenChart = 0;
        OpenFrame(ListBox, 800, 500);
        // Only "Остатки" gets true as its second argument, so its cell in column 1 shows another
        // text than the row above it. The tests rely on this order: row 0 "Выручка", row 1
        // "Остатки", row 2 "Расходы".
        for (const char *name : {"Выручка", "Остатки", "Расходы"})
            ChartDefinitions().Insert(std::make_shared<TChartDefinition>(A(name), std::string(name) == "Остатки", false));
    }
    void TearDown() override
    {
        // The base class cleans up first, so that whatever is written to the settings file
        // meanwhile is deleted with it.
        ChartFrameTest::TearDown();
        DeleteFileA(TTableView::SettingsFile.c_str());
        TTableView::SettingsFile.clear();
    }
    static std::string Cell(TTableView *view, int column, int row)
    {
        return TableViewShownCellText(view, column, row).Str();
    }
};

} // namespace

// Runs the same delete command twice on the same row and changes only the answer to the question,
// so the difference in the results comes from the answer alone.
TEST_F(ChartListTest, TheListShowsTheChartsAndDeletesAfterTheQuestion)
{
    TTableWindow *window = MakeChartListWindow(frame->ClientWnd);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Kind, kChartListWindowKind);
    auto *view = dynamic_cast<TChartListView *>(window->View);
    ASSERT_NE(view, nullptr);
    PumpMessages();
    ASSERT_EQ(view->RowCount(), 3);
    EXPECT_EQ(Cell(view, 0, 1), A("Остатки"));
    EXPECT_EQ(Cell(view, 1, 1), LoadResString(14683).Str());
    EXPECT_EQ(Cell(view, 1, 0), LoadResString(14682).Str());

    // Taken before the deletion, so that the definition can still be read after the list has let
    // it go.
    const auto kept = ChartDefinitions().Find(A("Остатки"));
    TableViewGoTo(view, 0, 1);
    g_listAnswer = IDNO;
    // The command returns true although nothing is deleted: a "No" still counts as handled.
    EXPECT_TRUE(ExecuteCommand(view, cmDeleteSelection, false));
    EXPECT_EQ(g_listBoxes, 1);
    // The box text must hold the question, a carriage return and the chart's name in quotes, which
    // also shows that the current row was the one asked about.
    EXPECT_NE(g_listBoxText.find(LoadResString(kTextAskDeleteChart).Str() + "\r\"" + A("Остатки") + "\""),
              std::string::npos);
    EXPECT_EQ(ChartDefinitions().Count(), 3u);
    EXPECT_FALSE(ChartDefinitions().Modified);
    g_listAnswer = IDYES;
    EXPECT_TRUE(ExecuteCommand(view, cmDeleteSelection, false));
    EXPECT_EQ(ChartDefinitions().Count(), 2u);
    EXPECT_TRUE(ChartDefinitions().Modified);
    EXPECT_EQ(view->RowCount(), 2);
    EXPECT_EQ(kept->Name, A("Остатки")); // still valid for a window holding it
}

// Three choosers in a row share LastChosenChart: the first sets it, the second starts from it, and
// the third must not open at all.
TEST_F(ChartListTest, EnterChoosesInTheChooserAndTheRowIsRemembered)
{
    // The callback works while the chooser is open. The prepared answer is IDCANCEL, so a chart
    // returned below can only come from the Enter key pressed in the callback.
    DialogAnswer answer(IDCANCEL, [&](TDialog &dialog) {
        auto &chooser = dynamic_cast<TSelectDialog &>(dialog);
        auto *list = dynamic_cast<TTableWindow *>(chooser.List);
        // A failed ASSERT leaves only this callback, not the test; the checks after
        // RunChartChooser still run.
        ASSERT_NE(list, nullptr);
        auto *view = dynamic_cast<TChartListView *>(list->View);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->Mode, 0);
        TableViewGoTo(view, 0, 2);
        SendMessageA(view->HWnd, WM_KEYDOWN, VK_RETURN, 0);
        PumpMessages();
    });
    const auto chosen = RunChartChooser();
    EXPECT_TRUE(answer.Seen);
    EXPECT_EQ(answer.Title, LoadResString(kTextChartChooserTitle).Str());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Name, A("Расходы"));
    EXPECT_EQ(LastChosenChart, 2);

    // The next chooser starts there; OK takes it.
    DialogAnswer again(IDOK, nullptr);
    // There is no callback this time and no row is moved to, so getting "Расходы" again shows that
    // the chooser opened on the remembered row 2.
    const auto same = RunChartChooser();
    ASSERT_TRUE(same);
    EXPECT_EQ(same->Name, A("Расходы"));

    // No charts: no chooser at all.
    ChartDefinitions().Clear();
    DialogAnswer none(IDOK, nullptr);
    EXPECT_FALSE(RunChartChooser());
    EXPECT_FALSE(none.Seen);
}

// The chooser deletes (after the question) and edits as the list window
// does; the name column is at least 50 characters, wider for a longer name.
TEST_F(ChartListTest, TheChooserDeletesAndItsNameColumnFitsTheNames)
{
    // Ninety wide letters go well past the 50-character minimum, so the first width check below
    // needs the column to grow for the name and the second one covers the minimum.
    const std::string longName(90, 'W');
    ChartDefinitions().Insert(std::make_shared<TChartDefinition>(longName, false, false));
    DialogAnswer answer(IDCANCEL, [&](TDialog &dialog) {
        auto &chooser = dynamic_cast<TSelectDialog &>(dialog);
        auto *list = dynamic_cast<TTableWindow *>(chooser.List);
        ASSERT_NE(list, nullptr);
        auto *view = dynamic_cast<TChartListView *>(list->View);
        ASSERT_NE(view, nullptr);
        for (std::uint16_t command : std::initializer_list<std::uint16_t>{cmEditRow, cmNewRow, cmDeleteSelection})
            EXPECT_TRUE(view->CommandEnabled(command)) << command;
        EXPECT_GE(TableViewColumnWidth(view, 0), TableViewTextWidth(view, ShortStr(longName)));
        EXPECT_GE(TableViewColumnWidth(view, 0), TableViewColumnWidthFor(view, 50));
        TableViewGoTo(view, 0, 0);
        g_listAnswer = IDYES;
        SendMessageA(view->HWnd, WM_KEYDOWN, VK_DELETE, 0);
        PumpMessages();
        // Exactly one question is expected: the Delete key must take the same way as the delete
        // command of the list window.
        EXPECT_EQ(g_listBoxes, 1);
        EXPECT_EQ(view->RowCount(), 3);
    });
    RunChartChooser();
    EXPECT_TRUE(answer.Seen);
    // Three charts from SetUp plus the long one make 4, and the deletion leaves 3; cancelling the
    // chooser does not bring the deleted chart back.
    EXPECT_EQ(ChartDefinitions().Count(), 3u);
}
