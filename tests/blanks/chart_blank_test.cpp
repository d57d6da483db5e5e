// A demo blank with a chart, opened and calculated in a viewer with its
// interpreted program: the chart's variable goes to the program and back,
// the filled chart is drawn in the window, a recalculation keeps the view;
// a blank whose formulae fill the chart from its inputs, a button handler
// that fills it anew, and its printed page.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "blank_script_support.h"
#include "blanks/code/blank_code_exchange.h"
#include "blanks/code/chart_script_binding.h"
#include "blanks/elements/blank_event.h"
#include "blanks/elements/button_element.h"
#include "blanks/elements/chart_element.h"
#include "blanks/viewer/chart_element_view.h"
#include "blanks/viewer/control_views.h"
#include "blanks/viewer/document_output.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "chart_answers.h"
#include "core/global_memory_stream.h"
#include "core/message_box.h"
#include "reports/page_view.h"
#include "tests/ui/window_picture.h"

using namespace chart_answers;

namespace {

constexpr int kChartCommon = 2;  // the chart's scope: shared with the libraries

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
    // Three months as inputs, a button whose handler in the library SALES
    // runs with the options given, and the chart "Граф" the formulae fill.
    void WriteSalesBlank(const std::vector<const char*>& formulae, std::uint16_t handlerOptions, int declaration)
    {
        TBlankModel model;
        model.Lines.clear();
        for (int i = 0; i < 22; ++i)
            model.Lines.emplace_back("");
        model.Lines[0] = TTextLine(Cp("Продажи по месяцам"));  // line 1
        const char* months[][2] = {{"Jan", "Январь"}, {"Feb", "Февраль"}, {"Mar", "Март"}};
        for (int k = 0; k < 3; ++k) {
            model.Lines[std::size_t(1 + k)] = TTextLine(Cp(months[k][1]));
            AddDemoField(model, months[k][0], kInputNumber, 2 + k);
        }
        auto button = std::make_unique<TButtonElement>(&model, 30, 2, 14, 1);
        button->Text.SetText(Cp("Весна"));
        button->Name.SetText("Spring");
        button->EventName.SetText("Button:Spring");
        model.Elements.push_back(std::move(button));
        auto chart = std::make_unique<TChartElement>(&model, 2, 6, 56, 14);
        SetChartVarName(*chart->Chart, Cp("Граф"));
        SetChartGallery(*chart->Chart, 2);
        SetChartStyle(*chart->Chart, kChartStyleLegend, true);
        SetChartStyle(*chart->Chart, kChartStyleFromZero, true);
        SetChartGridFlags(*chart->Chart, false, true);
        chart->SetDeclaration(declaration);
        model.Elements.push_back(std::move(chart));
        auto event = std::make_unique<TBlankEvent>("Button:Spring");
        event->SetHandler("SALES", Cp("Весна"), handlerOptions);
        model.Events.push_back(std::move(event));
        for (const char* line : formulae)
            model.Formulae.emplace_back(Cp(line));
        StoreBlankFile(model, path);
    }
    TViewingMachine& Open(bool calculateAtOnce = true) { return OpenViewer(path, frames, calculateAtOnce); }
    static TChartElementView* ChartOf(TViewingMachine& viewer)
    {
        for (const auto& element : viewer.Document.Elements)
            if (auto* chart = dynamic_cast<TChartElementView*>(element.get()))
                return chart;
        return nullptr;
    }
    template <class T>
    static T* FirstOf(TViewingMachine& viewer)
    {
        for (const auto& element : viewer.Document.Elements)
            if (auto* found = dynamic_cast<T*>(element.get()))
                return found;
        return nullptr;
    }
    // The window redrawn (and its picture saved when asked): the pixels of
    // the first and of the second series.
    static std::pair<int, int> Shown(TViewingMachine& viewer, const char* picture)
    {
        RedrawWindow(viewer.HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
        PumpMessages();
        if (const char* pictures = std::getenv("LV_SCREENSHOT_DIR"); pictures && *pictures)
            SaveWindowPicture(viewer.Parent->HWnd, std::string(pictures) + "/" + picture);
        RECT client{};
        GetClientRect(viewer.HWnd, &client);
        HDC dc = GetDC(viewer.HWnd);
        std::pair<int, int> counts{0, 0};
        for (int y = 0; y < client.bottom; y += 2)
            for (int x = 0; x < client.right; x += 2) {
                const COLORREF pixel = GetPixel(dc, x, y);
                counts.first += pixel == RGB(0, 0, 192);
                counts.second += pixel == RGB(192, 0, 0);
            }
        ReleaseDC(viewer.HWnd, dc);
        return counts;
    }
    // The blank's first page as the page view prints it, as a 24-bit BMP
    // at 100 dots per inch.
    static std::vector<std::uint8_t> PageBitmap(TViewingMachine& viewer)
    {
        TPageBitmap printout(&viewer, "chart");
        std::unique_ptr<TGlobalMemoryStream> stream(TGlobalMemoryStream::Init(0, 4096));
        if (!stream || !printout.Render(stream.get(), 1, 100, false, nullptr))
            return {};
        std::vector<std::uint8_t> bytes(std::size_t(stream->Size()));
        stream->Seek(0);
        for (std::size_t at = 0; at < bytes.size(); at += 60000)
            stream->Read(bytes.data() + at, std::uint16_t(std::min<std::size_t>(60000, bytes.size() - at)));
        if (const char* pictures = std::getenv("LV_SCREENSHOT_DIR"); pictures && *pictures)
            std::ofstream(std::string(pictures) + "/chart-blank-page.bmp", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bytes;
    }
    static int CountBitmapColour(const std::vector<std::uint8_t>& bmp, COLORREF colour)
    {
        const std::size_t offset = bmp[10] | bmp[11] << 8 | bmp[12] << 16;
        int count = 0;
        for (std::size_t at = offset; at + 2 < bmp.size(); at += 3)
            count += RGB(bmp[at + 2], bmp[at + 1], bmp[at]) == colour;
        return count;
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

// The user's demo blank: its formulae fill the chart from the three months;
// the button's handler, which runs in its library with the refresh option,
// sets new months and fills the common chart anew; the printed page draws
// the chart in the print colours.
TEST_F(ChartBlankTest, FormulaeFillTheChartAHandlerRefillsItAndThePageUsesPrintColours)
{
    InstallDocumentOperations();
    TScriptLibraryFolder::Write("SALES", {"ПРОЦЕДУРА Весна(СТРОКА: e, a, b)", "  УСТАНОВИТЬ_ПОЛЕ(20, \"Jan\")",
                                          "  УСТАНОВИТЬ_ПОЛЕ(25, \"Feb\")", "  УСТАНОВИТЬ_ПОЛЕ(30, \"Mar\")",
                                          "  Граф.сброс_значений", "  Граф.добавить_значение(20)",
                                          "  Граф.добавить_значение(25)", "  Граф.добавить_значение(30)",
                                          "  Граф.добавить_значение(18, 1)", "  Граф.добавить_значение(22, 1)",
                                          "  Граф.добавить_значение(28, 1)", "  Граф.легендарное_значение(\"Факт\")",
                                          "  Граф.легендарное_значение(\"План\")", "  Граф.иксовое_значение(\"Янв\")",
                                          "  Граф.иксовое_значение(\"Фев\")", "  Граф.иксовое_значение(\"Мар\")",
                                          "КОНЕЦ_ПРОЦЕДУРЫ"});
    WriteSalesBlank({"Граф.сброс_значений", "Граф.добавить_значение(Jan)", "Граф.добавить_значение(Feb)",
                     "Граф.добавить_значение(Mar)", "Граф.легендарное_значение(\"Факт\")",
                     "Граф.иксовое_значение(\"Янв\")", "Граф.иксовое_значение(\"Фев\")",
                     "Граф.иксовое_значение(\"Мар\")", "Граф.название = \"Продажи\""},
                    kEventRefresh, kChartCommon);
    TViewingMachine& viewer = Open(false);
    TChartElementView* chart = ChartOf(viewer);
    ASSERT_NE(chart, nullptr);
    const std::uint32_t control = chart->Control();
    ASSERT_NE(control, 0u);
    const COLORREF firstSeries = RGB(0, 0, 192), secondSeries = RGB(192, 0, 0);

    // The months typed in, then calculated: the chart shows them.
    const std::pair<const char*, const char*> months[] = {{"Jan", "12"}, {"Feb", "7"}, {"Mar", "10"}};
    for (const auto& [name, typed] : months) {
        TFieldElementView* field = viewer.FieldIndexFind(name, 0);
        ASSERT_TRUE(field && field->CellEditor) << name;
        SendMessageA(field->CellEditor->HWnd, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(typed));
    }
    for (int run = 0; run < 2; ++run) {  // a second run replaces the values
        viewer.RecalcCommand();
        ASSERT_TRUE(viewer.Calculated) << run << (Boxes().empty() ? "" : Boxes()[0]);
        EXPECT_EQ(ChartOf(viewer), chart);
        EXPECT_EQ(chart->Chart->Series, (std::vector<std::vector<float>>{{12, 7, 10}})) << run;
        EXPECT_EQ(Fed(control), 3) << run;
    }
    EXPECT_EQ(NumberItem(control, kCfxAxis, 1), 12.0);
    EXPECT_EQ(TextItem(control, kCfxTitles, kChartTitleMain), Cp("Продажи"));
    EXPECT_EQ(TextItem(control, kCfxSeriesLegends, 0), Cp("Факт"));
    EXPECT_EQ(TextItem(control, kCfxPointLabels, 2), Cp(" Мар "));
    const auto calculated = Shown(viewer, "chart-blank-calculated.bmp");
    EXPECT_GT(calculated.first, 20);
    EXPECT_EQ(calculated.second, 0);

    // The button: the handler's fields and chart, a second series with it.
    auto* button = FirstOf<TButtonElementView>(viewer);
    ASSERT_TRUE(button && button->Window);
    SendMessageA(button->Window->HWnd, BM_CLICK, 0, 0);
    PumpMessages();
    std::string january;
    EXPECT_TRUE(viewer.FieldValueText("Jan", 0, january));
    EXPECT_EQ(january, "20");
    EXPECT_EQ(chart->Chart->Series, (std::vector<std::vector<float>>{{20, 25, 30}, {18, 22, 28}}));
    EXPECT_EQ(Fed(control), 6);
    EXPECT_EQ(NumberItem(control, kCfxAxis, 1), 30.0);
    EXPECT_EQ(TextItem(control, kCfxSeriesLegends, 1), Cp("План"));
    const auto refilled = Shown(viewer, "chart-blank-refilled.bmp");
    EXPECT_GT(refilled.second, 20);
    EXPECT_NE(refilled.first, calculated.first);

    // The printed page, with the screen's text colour changed for the time:
    // the bars of both series, and not one pixel of the screen's colour.
    const COLORREF navy = RGB(0, 0, 128);
    const int element = COLOR_WINDOWTEXT;
    const COLORREF savedText = GetSysColor(COLOR_WINDOWTEXT);
    SetSysColors(1, &element, &navy);
    std::vector<std::uint8_t> page = PageBitmap(viewer);
    SetSysColors(1, &element, &savedText);
    ASSERT_GT(page.size(), 54u);
    EXPECT_EQ(NumberItem(control, kCfxColours, 0), 0.0);
    const auto count = [&](COLORREF colour) { return CountBitmapColour(page, colour); };
    EXPECT_GT(count(firstSeries), 100);
    EXPECT_GT(count(secondSeries), 100);
    EXPECT_EQ(count(navy), 0);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

}  // namespace
