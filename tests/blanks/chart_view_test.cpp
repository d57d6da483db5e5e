// The chart of a filled blank over the real lvchart32 control: what the view
// hands the control (read back through the control's own answers), which
// point labels pass, the legends by gallery, the colours for the screen and
// for the printed page, a refresh, and the drawn chart.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "blanks/archive/byte_stream.h"
#include "blanks/elements/element_factory.h"
#include "blanks/model/cell_metrics.h"
#include "blanks/viewer/chart_element_view.h"
#include "blank_test_support.h"
#include "chart_answers.h"
#include "viewer_fixture.h"
#include "white_canvas.h"

using namespace chart_answers;

namespace {

using Canvas = TWhiteCanvas<640, 400>;

class ChartViewTest : public ViewerTest {
protected:
    void DropElements() override { charts.clear(); }
    // A chart over the columns and lines given, filled by the callable,
    // with its control attached to the spy viewer.
    template <class Fill>
    TChartElementView* Chart(int x, int y, int width, int height, Fill fill)
    {
        auto chart = std::make_unique<TChartElementView>(nullptr, x, y, width, height);
        fill(*chart->Chart);
        EXPECT_TRUE(chart->AttachControl(*viewer));
        charts.push_back(std::move(chart));
        return charts.back().get();
    }
    static void Values(TChartVariable& chart, const std::vector<std::vector<float>>& series)
    {
        for (std::size_t j = 0; j < series.size(); ++j)
            for (float v : series[j])
                ChartAddValue(chart, int(j), v);
    }

    std::vector<std::unique_ptr<TChartElementView>> charts;
};

TEST_F(ChartViewTest, ConfigurationHandsTheControlTheChartObject)
{
    TChartElementView* view = Chart(2, 2, 40, 12, [](TChartVariable& chart) {
        SetChartGallery(chart, 2);
        SetChartStyle(chart, kChartStyleLegend, true);
        SetChartPointType(chart, 4);
        SetChartDecimals(chart, 3);
        SetChartGridFlags(chart, true, true);
        SetChartSteps(chart, 4);
        SetChartScale(chart, 2.5);
        SetChartTitle(chart, Cp1251("Продажи"), kChartTitleMain);
        SetChartTitle(chart, Cp1251("руб."), kChartTitleLeft);
        Values(chart, {{5, 7, 9}, {3}});
        ChartAddSeriesName(chart, Cp1251("План"));
    });
    const std::uint32_t control = view->Control();
    ASSERT_NE(control, 0u);
    // The control's window stays hidden: the view paints it.
    EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(std::uintptr_t(control))));
    EXPECT_EQ(Scalar(control, kCfxStyle), std::int32_t(2 | kChartStyleLegend));
    EXPECT_EQ(Scalar(control, 15), 3);  // decimals
    EXPECT_EQ(Scalar(control, 16), 4);  // point type
    EXPECT_EQ(Scalar(control, kCfxGridWord), 3);
    EXPECT_EQ(Scalar(control, 52), 1);
    EXPECT_EQ(TextItem(control, kCfxTitles, kChartTitleMain), Cp1251("Продажи"));
    EXPECT_EQ(TextItem(control, kCfxTitles, kChartTitleLeft), Cp1251("руб."));
    EXPECT_EQ(TextItem(control, kCfxTitles, kChartTitleBottom), "");

    // Value axis 0..9 (the missing values count as 0) in four steps, the
    // scale; x axis 0..2.
    const struct {
        int Index;
        double Value;
    } axis[] = {{0, 0}, {1, 9}, {2, 2.25}, {3, 2.5}, {6, 0}, {7, 2}};
    for (const auto& a : axis)
        EXPECT_EQ(NumberItem(control, kCfxAxis, a.Index), a.Value) << a.Index;
    // Six values fed point by point, the last the missing one of series 1;
    // the x positions of the points.
    EXPECT_EQ(Scalar(control, kCfxFeedValue), 6);
    double last = -1;
    ASSERT_EQ(GetProp()(control, kCfxFeedValue, kChartTypeDouble, &last), 1u);
    EXPECT_EQ(last, 0.0);
    EXPECT_EQ(NumberItem(control, kCfxValues, 2), 2.0);
    // Legends of the series: the given name, then the default.
    EXPECT_EQ(TextItem(control, kCfxSeriesLegends, 0), Cp1251("План"));
    EXPECT_EQ(TextItem(control, kCfxSeriesLegends, 1), Cp1251("Серия 2"));
    // Title spaces: half a line and the leading, a line more for the main
    // title, and for the bottom always.
    TEXTMETRICA metrics{};
    HDC dc = GetDC(viewer->HWnd);
    LOGFONTA description = viewer->Font;
    HFONT font = CreateFontIndirectA(&description);
    const HGDIOBJ previous = SelectObject(dc, font);
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(viewer->HWnd, dc);
    const int base = (metrics.tmHeight + 1) / 2 + metrics.tmExternalLeading;
    EXPECT_EQ(Scalar(control, 13), base + metrics.tmHeight);
    EXPECT_EQ(Scalar(control, 14), base + metrics.tmHeight);
}

TEST_F(ChartViewTest, OnlyLabelsClearOfTheLastPassedOneArePassed)
{
    const std::string longLabel = Cp1251("Очень длинная подпись точки");
    struct Case {
        const char* Name;
        int Width;
        std::vector<std::string> Labels;
        std::vector<bool> Passed;
    } const cases[] = {
        {"three long labels, narrow", 12, {longLabel, longLabel, longLabel}, {true, false, false}},
        {"a long one between short ones", 30, {Cp1251("А"), longLabel, Cp1251("Б")}, {true, false, true}},
        {"short labels, wide", 60, {Cp1251("А"), Cp1251("Б"), Cp1251("В")}, {true, true, true}},
    };
    for (const Case& c : cases) {
        TChartElementView* view = Chart(1, 1, c.Width, 8, [&](TChartVariable& chart) {
            for (const std::string& label : c.Labels) {
                ChartAddPointLabel(chart, label);
                ChartAddValue(chart, 0, 1);
            }
        });
        for (std::size_t k = 0; k < c.Labels.size(); ++k)
            EXPECT_EQ(TextItem(view->Control(), kCfxPointLabels, std::int32_t(k)),
                      c.Passed[k] ? " " + c.Labels[k] + " " : std::string())
                << c.Name << " " << k;
    }
}

TEST_F(ChartViewTest, LegendsFollowTheGallery)
{
    // A pie names its points (default numbers), other kinds their series.
    for (int gallery : {5, 1}) {
        TChartElementView* view = Chart(1, 1, 30, 8, [&](TChartVariable& chart) {
            SetChartGallery(chart, gallery);
            Values(chart, {{4, 6}, {1, 2}});
        });
        const std::int32_t property = gallery == 5 ? kCfxPointLegends : kCfxSeriesLegends;
        const std::int32_t other = gallery == 5 ? kCfxSeriesLegends : kCfxPointLegends;
        const std::vector<std::string> expected = gallery == 5
                                                      ? std::vector<std::string>{"1", "2"}
                                                      : std::vector<std::string>{Cp1251("Серия 1"), Cp1251("Серия 2")};
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(TextItem(view->Control(), property, k), expected[k]) << gallery;
            EXPECT_EQ(TextItem(view->Control(), other, k), "") << gallery;
        }
    }
}

// The window-text colour for the test's time: the screen draws in it.
class TextColour {
public:
    explicit TextColour(COLORREF colour) : saved_(GetSysColor(COLOR_WINDOWTEXT))
    {
        const int element = COLOR_WINDOWTEXT;
        SetSysColors(1, &element, &colour);
    }
    ~TextColour()
    {
        const int element = COLOR_WINDOWTEXT;
        SetSysColors(1, &element, &saved_);
    }

private:
    COLORREF saved_;
};

TEST_F(ChartViewTest, ScreenAndPrintColoursAndTheDrawnChart)
{
    const COLORREF navy = RGB(0, 0, 128);
    TextColour windowText(navy);
    ASSERT_EQ(GetSysColor(COLOR_WINDOWTEXT), navy);
    TChartElementView* view = Chart(2, 2, 30, 8, [](TChartVariable& chart) {
        SetChartGallery(chart, 2);
        Values(chart, {{5, 7}, {3, 6}});
    });
    const std::uint32_t control = view->Control();
    const TCellMetrics& screen = viewer->ScreenCellMetrics();
    const COLORREF firstSeries = RGB(0, 0, 192), secondSeries = RGB(192, 0, 0);

    Canvas shown;
    view->Paint(shown.Dc(), screen);
    for (int item = 0; item < 7; ++item)
        EXPECT_EQ(NumberItem(control, kCfxColours, item), double(navy)) << item;
    EXPECT_EQ(NumberItem(control, kCfxColours, 7), 0.0);
    EXPECT_EQ(Scalar(control, kCfxBackground), std::int32_t(GetSysColor(COLOR_BTNFACE)));
    // Bars of both series on the button-face background, axes in the
    // window-text colour.
    EXPECT_GT(shown.Count(firstSeries), 50);
    EXPECT_GT(shown.Count(secondSeries), 50);
    const SIZE place = screen.CellsToPixels(30, 8);
    EXPECT_GE(shown.Count(GetSysColor(COLOR_BTNFACE)), place.cx * place.cy / 3);
    EXPECT_GT(shown.Count(navy), 50);

    // Printing: colours 0, and the chart drawn in device units through a
    // page mapping that doubles, twice the size; the mapping is back after.
    Canvas printed;
    SetMapMode(printed.Dc(), MM_ANISOTROPIC);
    SetWindowExtEx(printed.Dc(), 1, 1, nullptr);
    SetViewportExtEx(printed.Dc(), 2, 2, nullptr);
    view->PaintAux(printed.Dc(), screen);
    for (int item = 0; item < 7; ++item)
        EXPECT_EQ(NumberItem(control, kCfxColours, item), 0.0) << item;
    EXPECT_EQ(printed.Count(navy), 0);
    EXPECT_GT(printed.Count(RGB(0, 0, 0)), 100);
    EXPECT_GT(printed.Count(firstSeries), 3 * shown.Count(firstSeries));
    SIZE extent{};
    GetViewportExtEx(printed.Dc(), &extent);
    EXPECT_EQ(extent.cx, 2);
    EXPECT_EQ(GetMapMode(printed.Dc()), MM_ANISOTROPIC);
}

TEST_F(ChartViewTest, RefreshFeedsTheNewValuesAndAnEmptyChartIsNotDrawn)
{
    TChartElementView* view = Chart(2, 2, 30, 10, [](TChartVariable& chart) { Values(chart, {{1, 2, 3}}); });
    const std::uint32_t control = view->Control();
    EXPECT_EQ(Scalar(control, kCfxFeedValue), 3);
    ChartAddValue(*view->Chart, 1, 8);
    view->RefreshControl();
    EXPECT_EQ(Scalar(control, kCfxFeedValue), 6);
    EXPECT_EQ(NumberItem(control, kCfxAxis, 1), 8.0);
    EXPECT_EQ(view->Control(), control);

    view->Chart->Series.clear();
    view->RefreshControl();
    Canvas canvas;
    view->Paint(canvas.Dc(), viewer->ScreenCellMetrics());
    view->PaintAux(canvas.Dc(), viewer->ScreenCellMetrics());
    EXPECT_EQ(canvas.Count(RGB(255, 255, 255)), Canvas::W * Canvas::H);
}

TEST(ChartViewFactory, TheViewerReadsChartsAsChartViewsTheEditorAsElements)
{
    TChartElement stored(nullptr, 3, 4, 20, 6);
    SetChartVarName(*stored.Chart, Cp1251("Граф"));
    SetChartGallery(*stored.Chart, 5);
    TByteStream stream;
    ASSERT_TRUE(stored.Store(stream));
    for (bool viewer : {true, false}) {
        stream.Seek(0);
        std::unique_ptr<TBlankElement> read = viewer ? TViewerElementFactory().LoadElement(nullptr, stream, 0)
                                                     : TBlankEditorElementFactory().LoadElement(nullptr, stream, 0);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(dynamic_cast<TChartElementView*>(read.get()) != nullptr, viewer);
        EXPECT_EQ(ChartElementVariable(read.get()), Cp1251("Граф"));
        EXPECT_EQ(ChartElementChart(read.get())->Gallery, 5);
        EXPECT_EQ(read->Width, 20);
    }
    auto made = TViewerElementFactory().CreateElement(nullptr, kKindChart, 0);
    ASSERT_NE(dynamic_cast<TChartElementView*>(made.get()), nullptr);
    EXPECT_EQ(made->Width, 15);
    EXPECT_EQ(made->Height, 7);
}

}  // namespace
