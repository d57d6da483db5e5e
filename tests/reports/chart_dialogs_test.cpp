// The chart properties, series and style dialogs driven under Xvfb from the
// chart list: a new chart with a series made by the buttons, renaming in
// place, names that are missing or taken, the style button and the type's
// check boxes, deleting a series, and the office style conversion.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "chart_frame_fixture.h"
#include "demo_list_fixture.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "reports/chart_item_dialog.h"
#include "reports/chart_list_view.h"
#include "reports/chart_prop_dialog.h"
#include "reports/chart_style_dialog.h"
#include "reports/table_window.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/reports/ansi_text.h"
#include "tests/ui/dialog_steps.h"
#include "tests/ui/window_picture.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

// Works the modal chart dialogs by queued steps: a list command opens a dialog, its Shown hook
// hands it to TDialogSteps, and the steps fill fields and press buttons while the command is still
// running. A step that opens a further dialog must queue that dialog's steps first, since the call
// returns only after it closes. The tests then compare ChartDefinitions and the recorded box texts
// with what was entered. The conversion between office fields and the style dialog's record is
// tested without any window.
void Choose(TComboField *combo, std::uint16_t index)
{
    combo->TransferData(&index, tdSetData);
    // Setting a combo box selection from code sends no CBN_SELCHANGE, so the parent gets it by
    // hand; otherwise the fields that depend on the choice would not be switched.
    SendMessageA(GetParent(combo->HWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo->HWnd), CBN_SELCHANGE),
                 LPARAM(combo->HWnd));
}

bool Enabled(TWindowBase *control) { return IsWindowEnabled(control->HWnd) != FALSE; }

void Click(TDialog &dialog, std::uint16_t command)
{
    // A missing button fails the test but leaves only this function, so the calling step goes on.
    TDialogButton *button = dialog.BarButtonWithCommand(command);
    ASSERT_NE(button, nullptr) << command;
    // The click is sent, not posted: it returns after the command has been handled, including a
    // modal dialog that the command opens.
    SendMessageA(button->HWnd, BM_CLICK, 0, 0);
}

class ChartDialogsTest : public ChartFrameTest {
protected:
    void SetUp() override
    {
        OpenFrame(BoxFunction, 900, 600);
        savedPicker = ChartSeriesAccountPicker;
        // Stands in for the account picker: it answers with pickedAccount, and an empty one counts
        // as a cancelled choice.
        ChartSeriesAccountPicker = [](TWindowBase *, ShortStr &code) {
            code = ShortStr(pickedAccount);
            return !pickedAccount.empty();
        };
        // The hooks are set before any command runs, because a dialog without its hook would wait
        // for a user.
        ChartPropDialogShownHook = &TDialogSteps<TChartPropDialog>::Shown;
        ChartItemDialogShownHook = &TDialogSteps<TDialog>::Shown;
        ChartStyleDialogShownHook = &TDialogSteps<TChartStyleDialog>::Shown;
        window = MakeChartListWindow(frame->ClientWnd);
        ASSERT_NE(window, nullptr);
        view = dynamic_cast<TChartListView *>(window->View);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        ChartSeriesAccountPicker = savedPicker;
        ChartPropDialogShownHook = nullptr;
        ChartItemDialogShownHook = nullptr;
        ChartStyleDialogShownHook = nullptr;
        ChartFrameTest::TearDown();
    }
    // Runs a list command whose properties dialog takes the steps; OK ends
    // it unless a step ended it already.
    void RunProp(std::uint16_t command, std::vector<std::function<void(TChartPropDialog &)>> steps, bool ok = true)
    {
        // The closing step is added last, after the caller's own. Pass ok as false when a step
        // closes the dialog itself, as the cancel test does.
        if (ok)
            steps.push_back([](TChartPropDialog &dialog) { PressOkThenCancel(dialog); });
        // Queued before the command, since ExecuteCommand comes back only when the dialog is gone.
        TDialogSteps<TChartPropDialog>::Start(std::move(steps));
        TModalDeadline limit(60000);
        ASSERT_TRUE(ExecuteCommand(view, command, false));
    }
    // Only queues steps for the series dialog, with OK added at the end. The caller opens the
    // dialog afterwards with a command on ItemList.
    static void Series(std::vector<std::function<void(TDialog &)>> steps)
    {
        steps.push_back([](TDialog &dialog) { PressOkThenCancel(dialog); });
        TDialogSteps<TDialog>::Start(std::move(steps));
    }

    // Static because the picker lambda captures nothing. It keeps its value between tests, so a
    // step that changes it puts "51" back.
    static inline std::string pickedAccount = "51";
    std::function<bool(TWindowBase *, ShortStr &)> savedPicker;
    TTableWindow *window = nullptr;
    TChartListView *view = nullptr;
};

} // namespace

TEST(ChartStyleRecordTest, OfficeFieldsAndTheDialogsRecordConvertBothWays)
{
    TChartStyleBlock style;
    style.OfficeType = kOfficeChartBar;
    style.OfficeFlags = kOfficeFlag3D | kOfficeFlagStacked | kOfficeFlagLegend | kOfficeFlagMarkers | kOfficeFlagDataValue;
    style.XAxisFlags = 2;
    style.YAxisFlags = 3;
    const TChartStyleRecord record = StyleRecordFromOffice(style);
    EXPECT_EQ(record.Type, TChartStyleRecord::kBar);
    // The data value flag is no check box in Options; it arrives separately as Labels 2, and
    // converting back restores it among the office flags.
    EXPECT_EQ(record.Options, TChartStyleRecord::k3D | TChartStyleRecord::kStacked | TChartStyleRecord::kMarkers |
                                  TChartStyleRecord::kLegend);
    EXPECT_EQ(record.Labels, 2);
    EXPECT_EQ(record.XGrid, 2);
    EXPECT_EQ(record.YGrid, 3);
    TChartStyleBlock back;
    StyleRecordToOffice(record, back);
    EXPECT_EQ(back.OfficeType, style.OfficeType);
    EXPECT_EQ(back.OfficeFlags, style.OfficeFlags);
    EXPECT_EQ(back.XAxisFlags, 2);
    EXPECT_EQ(back.YAxisFlags, 3);

    // Every office type by index and back; XY shows as a line.
    const struct {
        std::uint8_t office;
        std::uint16_t index;
    } types[] = {{kOfficeChartLine, 0}, {kOfficeChartBar, 1}, {kOfficeChartPie, 2}, {kOfficeChartDonut, 3},
                 {kOfficeChartArea, 4}, {kOfficeChartNet, 5}, {kOfficeChartXY, 0}};
    for (const auto &t : types) {
        style.OfficeType = t.office;
        EXPECT_EQ(StyleRecordFromOffice(style).Type, t.index) << int(t.office);
        // XY is read as index 0, which is written back as a line, so it has no round trip to
        // check.
        if (t.office == kOfficeChartXY)
            continue;
        TChartStyleRecord typed;
        typed.Type = t.index;
        StyleRecordToOffice(typed, back);
        EXPECT_EQ(back.OfficeType, t.office);
    }
    // The masks tell which boxes a type allows: a pie keeps only 3D and legend, a net has no X
    // grid, and an area has both X grid bits.
    EXPECT_EQ(ChartStyleMasks(TChartStyleRecord::kPie).Options, TChartStyleRecord::k3D | TChartStyleRecord::kLegend);
    EXPECT_EQ(ChartStyleMasks(TChartStyleRecord::kNet).XGrid, 0);
    EXPECT_EQ(ChartStyleMasks(TChartStyleRecord::kArea).XGrid, 3);
}

TEST_F(ChartDialogsTest, ANewChartWithASeriesMadeByTheButtons)
{
    std::string title, seriesTitle;
    RunProp(cmNewRow, {[&](TChartPropDialog &prop) {
        // Titles are copied inside the step, because the dialog no longer exists when they are
        // compared.
        title = prop.GetTitle().Str();
        prop.Name->SetText(ShortStr(A("Выручка по месяцам")));
        // Working period: the step kind, not the expressions.
        EXPECT_TRUE(Enabled(prop.StepKind));
        EXPECT_FALSE(Enabled(prop.From));
        EXPECT_FALSE(Enabled(prop.BarButtonWithCommand(kCmChartStyle)));
        // Source 1 takes the X range from expressions, so the step kind goes off and From and To
        // come on.
        Choose(prop.XSource, 1);
        EXPECT_FALSE(Enabled(prop.StepKind));
        EXPECT_TRUE(Enabled(prop.From));
        prop.From->SetText(ShortStr("0"));
        prop.To->SetText(ShortStr("10"));
        // Kind 1 makes a single chart, which has no X range, so the source, the expressions and
        // the step kind are all off.
        Choose(prop.Kind, 1);
        EXPECT_FALSE(Enabled(prop.XSource));
        EXPECT_FALSE(Enabled(prop.From));
        EXPECT_FALSE(Enabled(prop.StepKind));
        // Back to a chart with a range. The texts typed into From and To survive being disabled:
        // the stored chart has "0" and "10".
        Choose(prop.Kind, 0);

        // The clicks build the expression from left to right: a function with account "51", a
        // minus, function 13, then account "60.1" with its own button. Function 2 in between
        // leaves no trace, because its account choice is cancelled.
        Series({[&](TDialog &item) {
            seriesTitle = item.GetTitle().Str();
            Click(item, kCmSeriesFunction + 0); // turnover with an account
            Click(item, kCmSeriesOperator + 1);
            Click(item, kCmSeriesFunction + 13); // a function without one
            pickedAccount.clear();               // cancelled: nothing
            Click(item, kCmSeriesFunction + 2);
            pickedAccount = "60.1";
            Click(item, kCmSeriesAccount);
            Click(item, kCmSeriesOperator + 7);
            pickedAccount = "51";
        }});
        // Runs the series dialog to its end inside this step, so the row count below already
        // includes the new series.
        ASSERT_TRUE(ExecuteCommand(prop.ItemList, cmNewRow, false));
        EXPECT_TRUE(prop.ItemList->Changed);
        EXPECT_EQ(prop.ItemList->RowCount(), 1);
    }});
    EXPECT_EQ(title, LoadResString(14680).Str());
    EXPECT_EQ(seriesTitle, LoadResString(14701).Str());
    ASSERT_EQ(ChartDefinitions().Count(), 1u);
    EXPECT_TRUE(ChartDefinitions().Modified);
    const auto made = ChartDefinitions().Find(A("Выручка по месяцам"));
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->Single);
    EXPECT_TRUE(made->FromExpressions);
    EXPECT_EQ(made->FromExpression, "0");
    EXPECT_EQ(made->ToExpression, "10");
    // No step chose a step kind, so 5 is what the dialog gives a new chart; the kWhenNotZero below
    // is likewise the series dialog's own start value.
    EXPECT_EQ(made->StepKind, 5);
    ASSERT_EQ(made->Items.size(), 1u);
    EXPECT_EQ(made->Items[0].Kind, TChartItem::kWhenNotZero);
    EXPECT_EQ(made->Items[0].Expression,
              LoadResString(17002).Str() + "(\"51\")-" + LoadResString(17041).Str() + "(\"60.1\")");
    EXPECT_EQ(view->RowCount(), 1);
}

TEST_F(ChartDialogsTest, EnterEditsInPlaceAndNamesMustBeGivenAndFree)
{
    // The names are inserted in alphabetical order, so the last one stands in row 2.
    for (const char *name : {"Выручка", "Остатки", "Расходы"})
        ChartDefinitions().Insert(std::make_shared<TChartDefinition>(A(name), false, false));
    // The list was filled behind the view's back, so the view has to be reloaded before a row can
    // be selected.
    TableViewReload(view);
    const auto edited = ChartDefinitions().Find(A("Расходы"));
    TableViewGoTo(view, 0, 2);
    BoxAnswer boxes;
    std::string title, shownName;
    // Posted so that the step ends before the click is handled; the click brings up a message box
    // when the name is refused.
    auto clickOk = [](TChartPropDialog &prop) { PostMessageA(prop.BarButtonWithCommand(IDOK)->HWnd, BM_CLICK, 0, 0); };
    // Three names in turn: empty, taken by another chart, and free. The dialog stays open after
    // the first two, and the next step tries again.
    TDialogSteps<TChartPropDialog>::Start({
        [&](TChartPropDialog &prop) {
            title = prop.GetTitle().Str();
            shownName = prop.Name->GetText().Str();
            prop.Name->SetText(ShortStr(""));
            clickOk(prop);
        },
        [&](TChartPropDialog &prop) {
            prop.Name->SetText(ShortStr(A("Остатки")));
            clickOk(prop);
        },
        [&](TChartPropDialog &prop) {
            prop.Name->SetText(ShortStr(A("Аванс")));
            PressOkThenCancel(prop);
        },
    });
    {
        TModalDeadline limit(60000);
        // Enter opens the properties of the current row, and the call returns once the last step
        // has closed the dialog.
        SendMessageA(view->HWnd, WM_KEYDOWN, VK_RETURN, 0);
    }
    EXPECT_EQ(title, LoadResString(14678).Str());
    EXPECT_EQ(shownName, A("Расходы"));
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[0], LoadResString(kTextChartNameMissing).Str());
    EXPECT_EQ(boxes.Texts()[1], LoadResString(kTextChartNameTaken).Str() + " \"" + A("Остатки") + "\"");
    // The same object, renamed and put in order.
    EXPECT_EQ(edited->Name, A("Аванс"));
    // The new name sorts before the other two, so the chart moves from row 2 to row 0 and the
    // view's cursor follows it.
    EXPECT_EQ(ChartDefinitions().IndexOf(edited.get()), 0);
    EXPECT_EQ(ChartDefinitions().Count(), 3u);
    EXPECT_EQ(view->CurRow, 0);
    EXPECT_TRUE(ChartDefinitions().Modified);
}

TEST_F(ChartDialogsTest, CancelKeepsTheSeriesAndDeletingASeriesAsksFirst)
{
    auto definition = std::make_shared<TChartDefinition>(A("Касса"), false, false);
    definition->Items = {{A("Приход"), "1", 0}, {A("Расход"), "2", 0}};
    ChartDefinitions().Insert(definition);
    TableViewReload(view);
    auto deleteSecond = [&](TChartPropDialog &prop) {
        TableViewGoTo(prop.ItemList, 0, 1);
        ASSERT_TRUE(ExecuteCommand(prop.ItemList, cmDeleteSelection, false));
    };
    int rowsAfterNo = -1, rowsAfterYes = -1;
    {
        // The answers are used in order: the first deletion is refused, the second accepted.
        BoxAnswer boxes({IDNO, IDYES});
        RunProp(cmEditRow, {[&](TChartPropDialog &prop) {
                                deleteSecond(prop);
                                rowsAfterNo = prop.ItemList->RowCount();
                                deleteSecond(prop);
                                rowsAfterYes = prop.ItemList->RowCount();
                                // Posted, so that the step can finish before the dialog closes.
                                // RunProp gets false below and adds no OK step.
                                PostMessageA(prop.HWnd, WM_COMMAND, IDCANCEL, 0);
                            }},
                false);
        ASSERT_EQ(boxes.Texts().size(), 2u);
        // rfind with position 0 finds a match only at the very start, so this checks how the
        // question begins and lets more text follow.
        EXPECT_EQ(boxes.Texts()[0].rfind(LoadResString(kTextAskDeleteSeries).Str() + "\r\"" + A("Расход") + "\"", 0),
                  0u);
    }
    EXPECT_EQ(rowsAfterNo, 2);
    EXPECT_EQ(rowsAfterYes, 1);
    // The dialog's list went down to one row while the chart still has two: series are edited on a
    // copy that only OK writes back.
    EXPECT_EQ(definition->Items.size(), 2u) << "cancel keeps the series";
    EXPECT_FALSE(ChartDefinitions().Modified);
    BoxAnswer yes({IDYES});
    // The same deletion, but now RunProp adds OK, so it reaches the chart and marks the list as
    // modified.
    RunProp(cmEditRow, {deleteSecond});
    ASSERT_EQ(definition->Items.size(), 1u);
    EXPECT_EQ(definition->Items[0].Name, A("Приход"));
    EXPECT_TRUE(ChartDefinitions().Modified);
}

TEST_F(ChartDialogsTest, TheStyleButtonStartsFromTheControlStyleAndThePieTurnsBoxesOff)
{
    // A bar chart shown in its window, legend and markers on.
    auto shown = std::make_shared<TChartDefinition>(A("Столбцы"), false, false);
    shown->Style.Style = 2 | kChartStyleDefaults;
    ChartDefinitions().Insert(shown);
    auto untouched = std::make_shared<TChartDefinition>(A("Линии"), false, false);
    ChartDefinitions().Insert(untouched);
    TableViewReload(view);

    // The row is looked up because the list is kept in name order, not in the order of insertion.
    TableViewGoTo(view, 0, ChartDefinitions().IndexOf(shown.get()));
    bool styleSeen = false;
    RunProp(cmEditRow, {[&](TChartPropDialog &prop) {
        EXPECT_FALSE(Enabled(prop.BarButtonWithCommand(kCmChartStyle)));
        // The style button belongs to charts sent to an office application; it is off as long as
        // the target is the chart's own window.
        Choose(prop.Target, kChartTargetExcel);
        EXPECT_TRUE(Enabled(prop.BarButtonWithCommand(kCmChartStyle)));
        TDialogSteps<TChartStyleDialog>::Start({
            [&](TChartStyleDialog &styles) {
                styleSeen = true;
                EXPECT_EQ(styles.GetTitle().Str(), LoadResString(15244).Str());
                EXPECT_EQ(styles.CurrentType(), TChartStyleRecord::kBar) << "from the control style";
                // For a bar the markers bit is set although its box is disabled in the mask below,
                // so the bit is carried along without being editable.
                EXPECT_EQ(styles.Options->GetData(), TChartStyleRecord::kMarkers | TChartStyleRecord::kLegend);
                EXPECT_EQ(styles.Options->EnabledMask(),
                          TChartStyleRecord::k3D | TChartStyleRecord::kStacked | TChartStyleRecord::kLegend);
                Choose(styles.Type, TChartStyleRecord::kPie);
                EXPECT_EQ(styles.Options->EnabledMask(), TChartStyleRecord::k3D | TChartStyleRecord::kLegend);
                EXPECT_EQ(styles.Labels->EnabledMask(), 7);
                EXPECT_EQ(styles.XGrid->EnabledMask(), 0);
                EXPECT_EQ(styles.YGrid->EnabledMask(), 0);
                // Label choice 4 becomes kOfficeFlagDataPercent in the stored flags.
                styles.Labels->SetData(4);
            },
            [](TChartStyleDialog &styles) { PressOkThenCancel(styles); },
        });
        // Returns after the style dialog has been closed with OK, so its result can be read from
        // prop at once.
        Click(prop, kCmChartStyle);
        EXPECT_TRUE(prop.StyleEdited);
        EXPECT_EQ(prop.Style.Type, TChartStyleRecord::kPie);
    }});
    EXPECT_TRUE(styleSeen);
    EXPECT_EQ(shown->Style.Target, kChartTargetExcel);
    EXPECT_EQ(shown->Style.OfficeType, kOfficeChartPie);
    // The markers flag outlives the change to a pie, which only disables its box. The lines flag
    // is absent, unlike in the line chart below.
    EXPECT_EQ(shown->Style.OfficeFlags, kOfficeFlagMarkers | kOfficeFlagLegend | kOfficeFlagDataPercent);

    // Without the style dialog a chart kept in its window keeps its office
    // fields; one sent away gets the converted style.
    TableViewGoTo(view, 0, ChartDefinitions().IndexOf(untouched.get()));
    RunProp(cmEditRow, {[](TChartPropDialog &prop) { prop.From->SetText(ShortStr("1")); }});
    EXPECT_EQ(untouched->FromExpression, "1");
    EXPECT_EQ(untouched->Style.OfficeType, 0);
    EXPECT_EQ(untouched->Style.OfficeFlags, 0);
    RunProp(cmEditRow, {[](TChartPropDialog &prop) { Choose(prop.Target, kChartTargetCalc); }});
    EXPECT_EQ(untouched->Style.Target, kChartTargetCalc);
    EXPECT_EQ(untouched->Style.OfficeType, kOfficeChartLine);
    // Nobody opened the style dialog here; type and flags come from the control style the chart
    // started with.
    EXPECT_EQ(untouched->Style.OfficeFlags, kOfficeFlagLines | kOfficeFlagLegend | kOfficeFlagMarkers);
}
