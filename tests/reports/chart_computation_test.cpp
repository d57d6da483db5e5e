// Chart computation: the points of number and date axes, the series
// evaluated with "X", the element variables and the working period per
// point, shown series, the value-axis scaling and the errors named in the
// script message window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "reports/chart_computation.h"
#include "script/builtins/builtin_tables.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_messages.h"
#include "tests/reports/ansi_text.h"

namespace {

// These hold the working period of the fake host. They sit at namespace scope because the hooks
// below capture nothing, so the hooks and the tests share them. Each set also goes into g_periods,
// in call order, which lets a test check the sequence as well as the final state.
DayNumber g_first = 0, g_after = 0;
std::vector<std::pair<DayNumber, DayNumber>> g_periods;

// Must be alive before Compute runs and until the test has finished with the period. Messages and
// the period log are cleared on construction, so a check cannot be met by what an earlier case
// left behind. Two seams at once would overwrite each other's period.
struct ChartHostSeam {
    ChartHostSeam(DayNumber first, DayNumber after)
    {
        if (!LocaleModule)
            InitLocaleModule();
        g_first = first;
        g_after = after;
        g_periods.clear();
        ChartHost.WorkingPeriod = [](DayNumber &f, DayNumber &a) {
            f = g_first;
            a = g_after;
        };
        ChartHost.SetWorkingPeriod = [](DayNumber f, DayNumber a) {
            g_first = f;
            g_after = a;
            g_periods.push_back({f, a});
        };
        ClearScriptMessages();
    }
    // Drops the hooks, so a later test without a seam does not read this test's period.
    ~ChartHostSeam() { ChartHost = {}; }
};

// Runs one full computation. The answer is false as well when no chart could be created. The two
// formula pointers must be null again after a failed run too, so every test that goes through here
// checks that clean-up.
std::unique_ptr<TChartDoc> Computed(const TChartDefinition &definition, bool &answer)
{
    auto chart = TChartDoc::Create(nullptr, TChartDefRef::Create(&definition));
    EXPECT_TRUE(chart);
    answer = chart && chart->Compute();
    EXPECT_EQ(FormulaArgument, nullptr);
    EXPECT_EQ(FormulaValues, nullptr);
    return chart;
}

double ValueAt(const TChartDoc &chart, int point, int item)
{
    // The check does not stop the test, so a refused lookup that leaves v alone returns -1, which
    // none of the expected values equals.
    double v = -1;
    EXPECT_TRUE(chart.Value(point, item, v)) << point << "," << item;
    return v;
}

} // namespace

TEST(ChartComputationTest, NumberAxisPointsKeepAtMostThirtyBelowTheEnd)
{
    // At most thirty points lie below the end, and the end itself is always the last one. 0..30
    // fits with a step of 1, giving 31 points; 0..31 would need 31 below the end, so the step
    // becomes 10. From -35, the truncated multiple is -30 and the next step lands on -20, so -30
    // is skipped. A reversed range such as 7..2 keeps only its end.
    struct Case {
        double from, to;
        std::vector<double> points; // empty: only the count is checked
        std::size_t count;
    } const cases[] = {
        {0, 95, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95}, 11},
        {0, 30, {}, 31},
        {0, 31, {0, 10, 20, 30, 31}, 5},
        {5, 5, {5}, 1},
        {7, 2, {2}, 1},
        {-35, 0, {-35, -20, -10, 0}, 4}, // truncation towards zero
        {0, 2.5, {0, 1, 2, 2.5}, 4},
    };
    for (const Case &c : cases) {
        const std::vector<double> points = NumberAxisPoints(c.from, c.to);
        EXPECT_EQ(points.size(), c.count) << c.from << ".." << c.to;
        if (!c.points.empty())
            EXPECT_EQ(points, c.points) << c.from << ".." << c.to;
    }
    // The table checks only the count of this range; this pins the step of 1 just below the end.
    EXPECT_EQ(NumberAxisPoints(0, 30)[29], 29);
    // Steps lost in the magnitude still end, at the end value.
    const std::vector<double> huge = NumberAxisPoints(1e300, 1e301);
    EXPECT_LE(huge.size(), 31u);
    EXPECT_EQ(huge.back(), 1e301);
}

TEST(ChartComputationTest, AxisScalingAndItsUnits)
{
    ChartHostSeam seam(0, 0);
    TChartDefinition definition(A("Масштаб"), true, false);
    definition.Items = {{"a", "950", 0}};
    bool answer = false;
    auto chart = Computed(definition, answer);
    ASSERT_TRUE(answer);
    EXPECT_EQ(chart->Maximum, 950);
    // 950 is kept as the top of the axis and divided into 19 steps of 50.
    EXPECT_DOUBLE_EQ(chart->Step, 50);
    EXPECT_EQ(chart->Factor, 1);
    EXPECT_TRUE(chart->UnitText.empty());

    definition.Items = {{"a", "2500000", 0}};
    chart = Computed(definition, answer);
    ASSERT_TRUE(answer);
    EXPECT_EQ(chart->UnitText, LoadResString(12140).Str());
    // Values are scaled along with the axis: 2500000 * 1e-6 = 2.5, and Value returns that scaled
    // number. Factor stays 1, so the scaling shows in Multiplier alone.
    EXPECT_DOUBLE_EQ(chart->Multiplier, 1e-6);
    EXPECT_DOUBLE_EQ(chart->Maximum, 2.5);
    EXPECT_DOUBLE_EQ(chart->Minimum, 0);
    EXPECT_DOUBLE_EQ(chart->Step, 0.1);
    EXPECT_EQ(chart->Factor, 1);
    EXPECT_DOUBLE_EQ(ValueAt(*chart, 0, 0), 2.5);

    definition.Items = {{"a", "0", 0}}; // an empty range still has 0..10
    chart = Computed(definition, answer);
    EXPECT_EQ(chart->Maximum, 10);
    EXPECT_DOUBLE_EQ(chart->Step, 0.5);
}

TEST(ChartComputationTest, SeriesSeeXTheirElementsAndShowByKind)
{
    ChartHostSeam seam(0, 0);
    TChartDefinition definition(A("Ряды"), false, true);
    definition.FromExpression = "0";
    definition.ToExpression = "3";
    // The third field decides how a series is treated. Kind 0 is shown even when all its values
    // are zero, while the same zeros under kind 2 are hidden. Kind 1 is hidden and its 1/0 does
    // not fail the run; its values read as 0. The sum reads the first two series at the same
    // point, including the hidden one.
    definition.Items = {
        {A("Двойной"), "X*2", 0},
        {A("Нули"), "0", 2},
        {A("Сумма"), A("ЭЛ1 + ЭЛ2 + 1"), 0},
        {A("Выкл"), "1/0", 1},
        {A("Пусто"), "0", 0},
    };
    bool answer = false;
    auto chart = Computed(definition, answer);
    ASSERT_TRUE(answer);
    ASSERT_EQ(chart->PointCount(), 4);
    EXPECT_EQ(chart->XType, TChartDoc::kXNumber);
    const bool shown[] = {true, false, true, false, true};
    for (int item = 0; item < 5; ++item)
        EXPECT_EQ(chart->Shown(item), shown[item]) << item;
    EXPECT_EQ(chart->ShownCount(), 3);
    for (int point = 0; point < 4; ++point) {
        EXPECT_EQ(ValueAt(*chart, point, 0), 2.0 * point);
        EXPECT_EQ(ValueAt(*chart, point, 2), 2.0 * point + 1);
        EXPECT_EQ(ValueAt(*chart, point, 3), 0);
        EXPECT_EQ(chart->PointLabel(point), std::to_string(point));
    }
    double v = 0;
    // Points run 0..3 and items 0..4, so these are the first indexes past each end; the lookup
    // answers false.
    EXPECT_FALSE(chart->Value(4, 0, v));
    EXPECT_FALSE(chart->Value(0, 5, v));
    // The sum at the last point: 6 + 0 + 1 = 7.
    EXPECT_EQ(chart->Maximum, 7);
}

TEST(ChartComputationTest, DatePointsRunInTheirOwnWorkingPeriod)
{
    const DayNumber jan15 = EncodeDayNumber(15, 1, 2026), feb1 = EncodeDayNumber(1, 2, 2026),
                    mar1 = EncodeDayNumber(1, 3, 2026), mar31 = EncodeDayNumber(31, 3, 2026);
    ChartHostSeam seam(jan15, mar31);
    TChartDefinition definition(A("Месяцы"), false, false);
    // With this step kind the period is cut at the first of each month. The outer points keep the
    // period's own bounds, so the first starts on 15 January and the last ends on 31 March.
    definition.StepKind = 5;
    definition.Items = {{"a", "1", 0}};
    bool answer = false;
    auto chart = Computed(definition, answer);
    ASSERT_TRUE(answer);
    ASSERT_EQ(chart->PointCount(), 3);
    const std::pair<DayNumber, DayNumber> expected[] = {{jan15, feb1}, {feb1, mar1}, {mar1, mar31}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chart->Points[std::size_t(i)].Date, expected[i].first) << i;
        EXPECT_EQ(chart->Points[std::size_t(i)].Next, expected[i].second) << i;
    }
    // Each point set its period, and the period was put back after it.
    ASSERT_EQ(g_periods.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_periods[std::size_t(2 * i)], expected[i]);
        EXPECT_EQ(g_periods[std::size_t(2 * i + 1)], std::make_pair(jan15, mar31));
    }
    EXPECT_FALSE(chart->PointLabel(0).empty());
}

// Dates given by expressions, as the demo charts give them: every day up to
// the day before the end, whatever the step kind.
TEST(ChartComputationTest, DateRangesFromExpressions)
{
    ChartHostSeam seam(0, 0);
    // The date functions in the formulas need the builtin tables, which another test in the same
    // process may already have registered.
    if (!BuiltinsRegistered())
        ASSERT_TRUE(BuiltinsInit());
    // Unlike a number axis, a date range leaves out its end: 1 November up to 1 December gives 30
    // points. Step kinds 1 and 4 give the same days here.
    const struct {
        std::uint8_t step;
        int points;
        const char *from, *to;
    } cases[] = {{1, 30, "01.11.26", "01.12.26"},
                 {4, 30, "01.11.26", "01.12.26"},
                 {1, 30, "ДАТА_ИЗ(1, 11, 2026)", "ДАТА_ИЗ(1, 12, 2026)"}};
    for (const auto &c : cases) {
        TChartDefinition definition("x", false, true);
        definition.FromExpression = A(c.from);
        definition.ToExpression = A(c.to);
        definition.StepKind = c.step;
        // X is the point's date: the day built again from its parts.
        definition.Items = {{"a", A("ДЕНЬ(ДАТА_ИЗ(ДЕНЬ(X), МЕСЯЦ(X), ГОД(X)))"), 0}};
        bool answer = false;
        auto chart = Computed(definition, answer);
        // On failure the last script message is printed; the emptiness test guards back().
        ASSERT_TRUE(answer) << int(c.step) << " " << c.from << " "
                            << (ScriptMessages().Messages.empty() ? std::string()
                                                                  : AnsiToUtf8(ScriptMessages().Messages.back()->TextView()));
        ASSERT_EQ(chart->PointCount(), c.points) << int(c.step) << " " << c.from;
        EXPECT_EQ(chart->Points[0].Date, EncodeDayNumber(1, 11, 2026));
        EXPECT_EQ(ValueAt(*chart, 0, 0), 1);
        EXPECT_EQ(ValueAt(*chart, 29, 0), 30);
    }
}

TEST(ChartComputationTest, AFailingSeriesIsNamedAndEverythingIsPutBack)
{
    const DayNumber first = EncodeDayNumber(1, 1, 2026), after = EncodeDayNumber(1, 4, 2026);
    struct Case {
        const char *what;
        std::vector<TChartItem> items;
        bool fromExpressions;
        std::string from, to;
        std::uint16_t text;
        // An empty name matches any text, so the range cases check only the message text.
        std::string name;
    } const cases[] = {
        {"fails", {{"a", "1", 0}, {A("Плохой"), "1 +", 0}}, false, "", "", kTextInSeries, A("\"Плохой\"")},
        {"not a number", {{A("Текст"), "\"abc\"", 0}}, false, "", "", kTextInSeries, A("\"Текст\"")},
        {"range", {{"a", "1", 0}}, true, "1 +", "3", kTextInXRange, ""},
        {"range type", {{"a", "1", 0}}, true, "\"a\"", "\"b\"", kTextXRangeType, ""},
    };
    for (const Case &c : cases) {
        ChartHostSeam seam(first, after);
        TChartDefinition definition("x", false, c.fromExpressions);
        definition.Items = c.items;
        definition.FromExpression = c.from;
        definition.ToExpression = c.to;
        // Starts as true, so the false expected below has to come from the run itself.
        bool answer = true;
        auto chart = Computed(definition, answer);
        EXPECT_FALSE(answer) << c.what;
        EXPECT_TRUE(chart->Error) << c.what;
        EXPECT_EQ(g_first, first) << c.what;
        EXPECT_EQ(g_after, after) << c.what;
        bool named = false;
        for (const TScriptMessage *m : ScriptMessages().Messages) {
            const std::string text(m->TextView());
            named = named || (text.find(LoadResString(c.text).Str()) != std::string::npos &&
                              text.find(c.name) != std::string::npos && m->Line == 0);
        }
        EXPECT_TRUE(named) << c.what;
    }
    // No series: nothing to compute.
    ChartHostSeam seam(first, after);
    TChartDefinition empty("x", false, false);
    bool answer = true;
    Computed(empty, answer);
    EXPECT_FALSE(answer);
}

// A date range that holds no point still answers with a scaled axis: the
// maximum 10 above the minimum and a step that is not 0.
TEST(ChartComputationTest, AnEmptyRangeStillScalesTheAxis)
{
    ChartHostSeam seam(0, 0);
    if (!BuiltinsRegistered())
        ASSERT_TRUE(BuiltinsInit());
    TChartDefinition definition(A("Пусто"), false, true);
    // The range runs backwards, from December to November. A reversed number range still keeps its
    // end as a point, but here there are none, and the run succeeds all the same.
    definition.FromExpression = "01.12.26";
    definition.ToExpression = "01.11.26";
    definition.Items = {{A("Ряд"), "X", 0}};
    bool answer = false;
    auto chart = Computed(definition, answer);
    ASSERT_TRUE(answer);
    EXPECT_EQ(chart->PointCount(), 0);
    EXPECT_EQ(chart->Maximum, chart->Minimum + 10);
    EXPECT_GT(chart->Step, 0);
}
