// Computed charts described for office applications and read back through
// lvsheet's own chart task model: type and flags, fonts and axes, the data
// by orientation, texts with line feeds, and the window's export leaving
// the stored target alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_frame_fixture.h"
#include "demo_list_fixture.h"
#include "reports/chart_export.h"
#include "reports/chart_window.h"
#include "sheet/tasks/chart.h"
#include "tests/reports/ansi_text.h"

namespace {

// Computes chart definitions, describes them for an office application, flattens the description
// into a record and loads that into a chart task model, whose getters show what a reader of the
// record would get. A test first fills the definition and sets its target, then Described takes it
// through all these stages. The last test exports from a chart window instead and makes the
// spreadsheet library unavailable to see what a failure leaves behind.
std::unique_ptr<tblx::IChart> ReadBack(TChartDescription &description)
{
    auto chart = tblx::CreateChart();
    chart->LoadRecordA(&description.Flatten());
    return chart;
}

// A failed Compute is reported, but the description is still attempted, so look at that failure
// first.
std::unique_ptr<tblx::IChart> Described(TChartDefinition &definition)
{
    auto computed = TChartDoc::Create(nullptr, TChartDefRef::Create(&definition));
    EXPECT_TRUE(computed && computed->Compute());
    auto description = DescribeComputedChart(definition, *computed);
    return ReadBack(*description);
}

int g_exportBoxes = 0;
int WINAPI ExportBox(HWND, LPCSTR, LPCSTR, UINT)
{
    ++g_exportBoxes;
    return IDOK;
}

class ChartExportTest : public ChartFrameTest {
protected:
    void SetUp() override
    {
        g_exportBoxes = 0;
        OpenFrame(ExportBox, 700, 500);
    }
};

} // namespace

TEST_F(ChartExportTest, PointsBecomeRowsAndShownSeriesColumns)
{
    TChartDefinition definition(A("Выручка\r\nпо точкам"), false, true);
    definition.FromExpression = "0";
    definition.ToExpression = "2";
    // X runs over 0, 1 and 2, giving three rows. The middle series has kind 2 and is zero
    // everywhere, so it is left out and the columns are the first and third series.
    definition.Items = {{A("Первый"), "X*1000000", 0}, {A("Нули"), "0", 2}, {A("Второй"), "X + 1", 0}};
    definition.Style.Style |= kChartStyleLegend;
    SetChartTarget(definition, kChartTargetCalc);
    auto chart = Described(definition);
    EXPECT_EQ(chart->Type(), kOfficeChartLine);
    EXPECT_EQ(chart->Flags(), kOfficeFlagLines | kOfficeFlagLegend | kOfficeFlagMarkers); // from 0x1D400
    ASSERT_NE(chart->Title(), nullptr);
    // Each of the two characters of the line break becomes a line feed, hence two of them.
    EXPECT_EQ(chart->Title()->Text(), L"Выручка\n\nпо точкам");
    EXPECT_NE(chart->Title()->Font(), nullptr);
    EXPECT_NE(chart->LegendFont(), nullptr);
    EXPECT_NE(chart->DataFont(), nullptr);
    ASSERT_EQ(chart->AxisCount(), 2);
    ASSERT_NE(chart->Axis(1)->Title(), nullptr);
    // The largest value is 2 * 1000000, so the axis is scaled to millions and says so in its
    // title.
    EXPECT_EQ(chart->Axis(1)->Title()->Text(), L"млн.");
    const tblx::IChartValues *values = chart->Values();
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->ColumnCount(), 2);
    ASSERT_EQ(values->RowCount(), 3);
    EXPECT_EQ(values->ColumnName(0), L"Первый");
    EXPECT_EQ(values->ColumnName(1), L"Второй");
    EXPECT_EQ(values->RowName(2), L"2");
    EXPECT_DOUBLE_EQ(values->Value(0, 2), 2.0); // in millions
    // The scale applies to all series: X + 1 is 3 at X = 2, stored as 3 / 1000000. The arguments
    // are column, then row.
    EXPECT_DOUBLE_EQ(values->Value(1, 2), 3e-6);
}

TEST_F(ChartExportTest, SingleChartsAndPiesTurnTheTable)
{
    struct Case {
        std::uint8_t officeType;
        int columns, rows;
        std::wstring firstName; // column 0 or row 0
        bool legend;
    } const cases[] = {
        {kOfficeChartBar, 2, 1, L"Касса", false},
        {kOfficeChartPie, 1, 2, L"Касса", false},
    };
    for (const Case &c : cases) {
        TChartDefinition definition(A("Сейчас"), true, false);
        definition.Items = {{A("Касса"), "5", 0}, {A("Банк"), "7", 0}};
        SetChartTarget(definition, kChartTargetExcel);
        // Set after SetChartTarget, which fills the office fields from the control style and would
        // overwrite the case's type.
        definition.Style.OfficeType = c.officeType;
        definition.Style.OfficeFlags = 0;
        auto chart = Described(definition);
        const tblx::IChartValues *values = chart->Values();
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->ColumnCount(), c.columns);
        EXPECT_EQ(values->RowCount(), c.rows);
        // Series names head the columns of the bar chart but the rows of the pie; the other
        // direction has one entry with an empty name.
        EXPECT_EQ(c.columns == 1 ? values->RowName(0) : values->ColumnName(0), c.firstName);
        EXPECT_EQ(c.columns == 1 ? values->ColumnName(0) : values->RowName(0), L"");
        // The second series is column 1 of the bar chart and row 1 of the pie.
        EXPECT_DOUBLE_EQ(c.columns == 1 ? values->Value(0, 1) : values->Value(1, 0), 7);
    }
    // No shown series: no data at all; one series drops the legend.
    TChartDefinition none(A("Пусто"), true, false);
    // Kind 2 with the value 0 hides the only series, so there is no table, and the legend flag set
    // below is dropped too.
    none.Items = {{"a", "0", 2}};
    SetChartTarget(none, kChartTargetExcel);
    none.Style.OfficeFlags = kOfficeFlagLegend;
    auto chart = Described(none);
    EXPECT_EQ(chart->Values(), nullptr);
    EXPECT_EQ(chart->Flags(), 0);
}

TEST_F(ChartExportTest, TheWindowsExportKeepsTheStoredTargetAndReportsFailure)
{
    const std::string savedSheet = SheetLibraryName;
    SheetLibraryName = "nosheet.dll"; // the export fails: reported once
    auto definition = std::make_shared<TChartDefinition>(A("Экспорт"), false, true);
    definition->FromExpression = "0";
    definition->ToExpression = "2";
    definition->Items = {{"a", "X", 0}};
    ChartDefinitions().Insert(definition);
    auto *window = new TChartWindow(frame->ClientWnd, definition);
    ASSERT_TRUE(window->CreateHandle());
    PumpMessages();
    EXPECT_FALSE(window->ExportTo(kChartTargetCalc));
    EXPECT_EQ(g_exportBoxes, 1);
    // ExportTo was asked for another target, yet the definition still names its window and its
    // office type is still 0, even though the export failed.
    EXPECT_EQ(definition->Style.Target, kChartTargetWindow);
    EXPECT_EQ(definition->Style.OfficeType, 0);
    SheetLibraryName = savedSheet;
}
