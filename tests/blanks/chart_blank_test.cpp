// A demo blank whose formulae fill its chart, opened in a viewer with its
// interpreted program: the chart drawn in the window, a handler with
// refresh that changes the values, a recalculation that keeps the view.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "blank_script_support.h"
#include "blanks/code/blank_code_exchange.h"
#include "blanks/code/chart_script_binding.h"
#include "blanks/elements/blank_event.h"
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
        TScriptLibraryFolder::Write("CHARTS", {"ПРОЦЕДУРА Обновить(СТРОКА: e, a, b)", "  Граф.сброс_значений()",
                                               "  Граф.добавить_значение(2)", "  Граф.добавить_значение(9)",
                                               "КОНЕЦ_ПРОЦЕДУРЫ"});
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

    // A title line, the input Sum and the chart "Граф" under them, filled
    // from Sum by the formulae; Ctrl+F7 refreshes it through the library.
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
        chart->SetDeclaration(2);  // common: the event's library routine fills it too
        SetChartGallery(*chart->Chart, 2);
        SetChartStyle(*chart->Chart, kChartStyleLegend, true);
        SetChartGridFlags(*chart->Chart, false, true);
        model.Elements.push_back(std::move(chart));
        const char* const formulae[] = {
            "Sum = 12",
            "Граф.сброс_значений()",
            "Граф.название = \"Продажи\"",
            "Граф.добавить_значение(Sum)",
            "Граф.добавить_значение(7)",
            "Граф.добавить_значение(10)",
            "Граф.добавить_значение(4, 1)",
            "Граф.добавить_значение(6, 1)",
            "Граф.добавить_значение(8, 1)",
            "Граф.легендарное_значение(\"План\")",
            "Граф.легендарное_значение(\"Факт\")",
            "Граф.иксовое_значение(\"Янв\")",
            "Граф.иксовое_значение(\"Фев\")",
            "Граф.иксовое_значение(\"Мар\")",
        };
        for (const char* line : formulae)
            model.Formulae.emplace_back(Cp(line));
        auto event = std::make_unique<TBlankEvent>("Ctrl+F7");
        event->SetHandler("CHARTS", Cp("Обновить"), kEventRefresh);
        model.Events.push_back(std::move(event));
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

TEST_F(ChartBlankTest, FormulaeFillTheChartAHandlerRefreshesItARecalculationKeepsIt)
{
    WriteBlank();
    TViewingMachine& viewer = Open();
    ASSERT_TRUE(viewer.Calculated) << (Boxes().empty() ? "" : Boxes()[0]);
    TChartElementView* chart = ChartOf(viewer);
    ASSERT_NE(chart, nullptr);
    const std::uint32_t control = chart->Control();
    ASSERT_NE(control, 0u);
    EXPECT_EQ(chart->Chart->Series, (std::vector<std::vector<float>>{{12, 7, 10}, {4, 6, 8}}));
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

    // The handler empties the chart and gives it two values; with refresh
    // the chart follows.
    EXPECT_TRUE(viewer.FireEvent("Ctrl+F7", "", ""));
    EXPECT_EQ(chart->Chart->Series, (std::vector<std::vector<float>>{{2, 9}}));
    EXPECT_EQ(Fed(control), 2);
    EXPECT_EQ(NumberItem(control, kCfxAxis, 1), 9.0);

    // A recalculation keeps the view and its control and fills it anew.
    viewer.Recalculate(true);
    EXPECT_EQ(ChartOf(viewer), chart);
    EXPECT_EQ(chart->Control(), control);
    EXPECT_EQ(Fed(control), 6);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

}  // namespace
