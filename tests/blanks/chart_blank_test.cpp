// A demo blank with a chart, opened and calculated in a viewer with its
// interpreted program: the chart's variable goes to the program and back,
// the filled chart is drawn in the window, a recalculation keeps the view.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "blank_script_support.h"
#include "blanks/code/blank_code_exchange.h"
#include "blanks/code/chart_script_binding.h"
#include "blanks/elements/chart_element.h"
#include "blanks/viewer/chart_element_view.h"
#include "chart_answers.h"
#include "core/message_box.h"
#include "tests/ui/window_picture.h"

using namespace chart_answers;

namespace {

class ChartBlankTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallChartObject();
        library = std::make_unique<TScriptLibraryFolder>("lv_chart_blank");
        ASSERT_TRUE(library->Ready);
        InstallBlankCodeServices();
        path = TScriptLibraryFolder::Folder() + "\\CHART.BLW";
        savedBox = BoxFunction;
        BoxFunction = &RecordBox;
        Boxes().clear();
    }
    void TearDown() override
    {
        for (auto& [frame, handle] : frames)
            if (IsWindow(handle))
                delete frame;
        ScriptServices.CompileBlankCode = nullptr;
        ScriptServices.BindChartElement = nullptr;
        library.reset();
        BoxFunction = savedBox;
    }
    static std::vector<std::string>& Boxes()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    static int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT)
    {
        Boxes().push_back(text ? text : "");
        return IDOK;
    }

    // A title line, the input Sum and the chart "Граф" under them.
    void WriteBlank()
    {
        TBlankModel model;
        model.Lines.clear();
        for (int i = 0; i < 20; ++i)
            model.Lines.emplace_back("");
        model.Lines[1] = TTextLine(Cp("Продажи по месяцам"));
        AddDemoField(model, "Sum", kInputNumber, 2);
        auto chart = std::make_unique<TChartElement>(&model, 2, 4, 50, 12);
        SetChartVarName(*chart->Chart, Cp("Граф"));
        SetChartGallery(*chart->Chart, 2);
        SetChartStyle(*chart->Chart, kChartStyleLegend, true);
        SetChartGridFlags(*chart->Chart, false, true);
        model.Elements.push_back(std::move(chart));
        model.Formulae.emplace_back("Sum = 12");
        StoreBlankFile(model, path);
    }
    TViewingMachine& Open() { return OpenViewer(path, frames, true); }
    static TChartElementView* ChartOf(TViewingMachine& viewer)
    {
        for (const auto& element : viewer.Document.Elements)
            if (auto* chart = dynamic_cast<TChartElementView*>(element.get()))
                return chart;
        return nullptr;
    }
    // The values the control was fed, point by point.
    static int Fed(std::uint32_t control) { return Scalar(control, kCfxFeedValue); }

    std::unique_ptr<TScriptLibraryFolder> library;
    std::string path;
    MessageBoxFunction savedBox = nullptr;
    std::vector<std::pair<TViewFrame*, HWND>> frames;
};

TEST_F(ChartBlankTest, TheViewerShowsItsChartAndARecalculationKeepsTheView)
{
    WriteBlank();
    TViewingMachine& viewer = Open();
    // The chart's variable is declared and taken back around the run.
    ASSERT_TRUE(viewer.Calculated) << (Boxes().empty() ? "" : Boxes()[0]);
    TChartElementView* chart = ChartOf(viewer);
    ASSERT_NE(chart, nullptr);
    const std::uint32_t control = chart->Control();
    ASSERT_NE(control, 0u);
    EXPECT_EQ(Fed(control), 0);

    // Filled as the blank's code fills it, then refreshed as after a run.
    TChartVariable& data = *chart->Chart;
    for (float v : {12.0f, 7.0f, 10.0f})
        ChartAddValue(data, 0, v);
    for (float v : {4.0f, 6.0f, 8.0f})
        ChartAddValue(data, 1, v);
    for (const char* name : {"План", "Факт"})
        ChartAddSeriesName(data, Cp(name));
    for (const char* label : {"Янв", "Фев", "Мар"})
        ChartAddPointLabel(data, Cp(label));
    SetChartTitle(data, Cp("Продажи"), kChartTitleMain);
    chart->RefreshControl();
    EXPECT_EQ(Fed(control), 6);
    EXPECT_EQ(NumberItem(control, kCfxAxis, 1), 12.0);
    EXPECT_EQ(TextItem(control, kCfxTitles, kChartTitleMain), Cp("Продажи"));
    EXPECT_EQ(TextItem(control, kCfxSeriesLegends, 1), Cp("Факт"));
    EXPECT_EQ(TextItem(control, kCfxPointLabels, 2), Cp(" Мар "));

    // The window shows the chart: both series' bars in the viewer.
    RedrawWindow(viewer.HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    PumpMessages();
    const char* pictures = std::getenv("LV_SCREENSHOT_DIR");
    if (pictures && *pictures)
        SaveWindowPicture(viewer.Parent->HWnd, std::string(pictures) + "/chart-blank.bmp");
    RECT client{};
    GetClientRect(viewer.HWnd, &client);
    HDC dc = GetDC(viewer.HWnd);
    int first = 0, second = 0;
    for (int y = 0; y < client.bottom; y += 2)
        for (int x = 0; x < client.right; x += 2) {
            const COLORREF pixel = GetPixel(dc, x, y);
            first += pixel == RGB(0, 0, 192);
            second += pixel == RGB(192, 0, 0);
        }
    ReleaseDC(viewer.HWnd, dc);
    EXPECT_GT(first, 20);
    EXPECT_GT(second, 20);

    // A recalculation keeps the view, its control and its data.
    viewer.Recalculate(true);
    EXPECT_EQ(ChartOf(viewer), chart);
    EXPECT_EQ(chart->Control(), control);
    EXPECT_EQ(Fed(control), 6);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

}  // namespace
