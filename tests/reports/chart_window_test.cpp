// The chart window over the real chart control: what it feeds (legend bit,
// title, word C, the single moment's value, thinned labels), reloading, the
// style kept at closing, a definition gone from the list, the missing
// control, and a picture of a chart with Cyrillic texts.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "chart_pixels.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "chart_frame_fixture.h"
#include "demo_list_fixture.h"
#include "outside/lvchart32/lvchart32.h"
#include "outside/lvlocale/lvlocale.h"
#include "reports/chart_control.h"
#include "reports/chart_window.h"
#include "tests/reports/ansi_text.h"
#include "tests/ui/window_picture.h"
#include "ui/mdi_windows.h"

namespace {

// Counts the message boxes shown since SetUp; it is cleared before the frame opens, so boxes shown
// while opening count too.
int g_windowBoxes = 0;
int WINAPI CountBox(HWND, LPCSTR, LPCSTR, UINT)
{
    ++g_windowBoxes;
    return IDOK;
}

using GetPropEntry = std::uint32_t(__stdcall *)(std::uint32_t, std::int32_t, std::uint32_t, void *);

class ChartWindowTest : public ChartFrameTest {
protected:
    void SetUp() override
    {
        g_windowBoxes = 0;
        OpenFrame(CountBox, 800, 560);
    }
    void TearDown() override
    {
        ChartFrameTest::TearDown();
        // Restored here and not in the test that changes it, so that a failure halfway through
        // that test does not leave the wrong name for the next one.
        ChartLibraryFile = "lvchart32.dll";
    }
    // Makes a chart and puts it into the list. A chart that is not single takes its points from
    // the two expressions: 0 to 3 gives X = 0, 1, 2, 3, so each shown series feeds 4 values.
    std::shared_ptr<TChartDefinition> Define(const std::string &name, std::vector<TChartItem> items, bool single = false)
    {
        auto definition = std::make_shared<TChartDefinition>(name, single, !single);
        definition->FromExpression = "0";
        definition->ToExpression = "3";
        definition->Items = std::move(items);
        ChartDefinitions().Insert(definition);
        return definition;
    }
    TChartWindow *Open(const std::shared_ptr<TChartDefinition> &definition)
    {
        auto *window = new TChartWindow(frame->ClientWnd, definition);
        EXPECT_TRUE(window->CreateHandle());
        // Every window gets the same size, so that results which depend on the room for drawing do
        // not vary with the frame.
        MoveWindow(window->HWnd, 0, 0, 640, 420, TRUE);
        PumpMessages();
        return window;
    }
    GetPropEntry GetProp()
    {
        // Looked up on each call and not kept, because a pointer into the library is worthless
        // once UnloadChartLibrary has run. A window with a control must have been opened before,
        // so that the library is loaded.
        return reinterpret_cast<GetPropEntry>(reinterpret_cast<void *>(GetProcAddress(ChartLibrary, "cfxGetProp")));
    }
    std::string Text(TChartWindow *window, std::int32_t property, std::int32_t index)
    {
        // The query carries the index in and the text out; the property returns 1 on success.
        TChartTextQuery query{index, {}};
        EXPECT_EQ(GetProp()(window->Control, property, kChartTypeText, &query), 1u);
        return query.Text;
    }
    std::int32_t Style(TChartWindow *window)
    {
        std::int32_t style = 0;
        EXPECT_EQ(ChartGetProp(window->Control, kChartStyle, style), 1u);
        return style;
    }
    std::int32_t Fed(TChartWindow *window)
    {
        // Starts at -1, so a property that was never filled in cannot pass for a count of zero.
        std::int32_t count = -1;
        GetProp()(window->Control, kCfxFeedValue, kChartTypeLong, &count);
        return count;
    }
    double LastFed(TChartWindow *window)
    {
        double value = -1;
        // The same property as in Fed, told apart by the type asked for: as a long it gives the
        // number of values fed, as a double the last value.
        GetProp()(window->Control, kCfxFeedValue, kChartTypeDouble, &value);
        return value;
    }
};

} // namespace

// Two cases differ in how many series are shown. With two, the legend is on, word C keeps its 6
// and 8 values are fed. In the other the second series is zero throughout and is left out: the
// legend is off, the remaining series gives its name to title element 3, word C becomes 0 and 4
// values are fed.
TEST_F(ChartWindowTest, LegendTitleAndWordCFollowTheShownSeries)
{
    struct Case {
        std::vector<TChartItem> items;
        bool legend;
        std::string element3;
        std::int32_t wordC; // what the control holds
    } const cases[] = {
        {{{A("Первый"), "X", 0}, {A("Второй"), "X*2", 0}}, true, "", 6},
        {{{A("Один"), "X", 0}, {A("Нули"), "0", 2}}, false, A("Один"), 0},
    };
    for (const Case &c : cases) {
        // Both passes use the same chart name, so each begins with a new list.
        ChartDefinitionList.reset();
        auto definition = Define(A("Выручка"), c.items);
        definition->Style.WordC = 6;
        TChartWindow *window = Open(definition);
        ASSERT_NE(window->Control, 0u);
        EXPECT_EQ((Style(window) & kChartStyleLegend) != 0, c.legend);
        EXPECT_EQ(Text(window, kCfxTitles, 2), A("Выручка"));
        EXPECT_EQ(Text(window, kCfxTitles, 3), c.element3);
        EXPECT_EQ(Text(window, kCfxSeriesLegends, 0), c.items[0].Name);
        std::int32_t wordC = 0;
        ChartGetProp(window->Control, kChartWordC, wordC);
        EXPECT_EQ(wordC, c.wordC);
        EXPECT_EQ(Fed(window), 4 * (c.legend ? 2 : 1));
        // The window goes before the next pass replaces the list its definition was put into.
        DisposeObject(window);
    }
}

// With its only series left out, a single chart still feeds one value, a zero. The helpers start
// from -1, so the 1 and the 0 must come from the control.
TEST_F(ChartWindowTest, ASingleChartWithoutShownSeriesFeedsOneZero)
{
    auto definition = Define(A("Сейчас"), {{"a", "0", 2}}, true);
    TChartWindow *window = Open(definition);
    EXPECT_NE(Style(window) & kChartStyleSingle, 0);
    EXPECT_EQ(Fed(window), 1);
    EXPECT_EQ(LastFed(window), 0);
}

TEST_F(ChartWindowTest, ManyLongLabelsAreThinned)
{
    // A hundred days of the working period, a point each.
    ChartHost.WorkingPeriod = [](DayNumber &first, DayNumber &after) {
        first = EncodeDayNumber(1, 1, 2026);
        // The second day is the one after the period, so first + 100 gives exactly 100 daily
        // points, numbered 0 to 99.
        after = DayNumber(first + 100);
    };
    auto definition = std::make_shared<TChartDefinition>(A("Частые"), false, false);
    definition->StepKind = 1;
    definition->Items = {{"a", "1", 0}};
    ChartDefinitions().Insert(definition);
    TChartWindow *window = Open(definition);
    // The hook is global. It is needed only while the window loads its points and is removed at
    // once, before a failing check can end the test.
    ChartHost = {};
    ASSERT_EQ(window->Chart->PointCount(), 100);
    int given = 0, every = 0;
    // Finds the distance between labels without assuming it: the second label found gives the
    // step. With labels at 0, 3, 6 and so on, every becomes 3.
    for (int point = 0; point < 100; ++point)
        if (!Text(window, kCfxPointLabels, point).empty() && given++ == 1)
            every = point;
    ASSERT_GE(every, 2);
    EXPECT_LT(given, 100);
    // Checks both directions for every point: a label at each multiple of the step, point 0
    // included, and none in between.
    for (int point = 0; point < 100; ++point)
        EXPECT_EQ(Text(window, kCfxPointLabels, point).empty(), point % every != 0) << point;
}

TEST_F(ChartWindowTest, ReloadsOnDataChangesAndKeepsTheStyleChosenInTheControl)
{
    auto definition = Define(A("Данные"), {{"a", "5", 0}});
    TChartWindow *window = Open(definition);
    EXPECT_EQ(LastFed(window), 5);
    // Changing the definition alone does not reach the control; the window evaluates the
    // expression again only on the command sent next. It is sent, not posted, so the new value can
    // be read straight after.
    definition->Items[0].Expression = "7";
    SendMessageA(window->HWnd, WM_COMMAND, cmChartDataChanged, 0);
    EXPECT_EQ(LastFed(window), 7);

    // The user picks bars and the legend in the control's menu.
    SendMessageA(window->ControlWindow, WM_COMMAND, kChartMenuGallery + kGalleryBars, 0);
    // Cleared so that the flag checked below can only have been set by CanClose.
    ChartDefinitions().Modified = false;
    EXPECT_TRUE(window->CanClose());
    EXPECT_EQ(definition->Style.Style & kChartGalleryMask, std::uint32_t(kGalleryBars));
    EXPECT_TRUE(ChartDefinitions().Modified);

    // Gone from the list: reload and style saving leave it alone.
    ChartDefinitions().Remove(definition.get());
    ChartDefinitions().Modified = false;
    definition->Items[0].Expression = "9";
    SendMessageA(window->HWnd, WM_COMMAND, cmChartDataChanged, 0);
    // Still 7 although the expression now says 9: the reload does nothing for a chart no longer in
    // the list. In the same way the pie chosen below never replaces the stored bars.
    EXPECT_EQ(LastFed(window), 7);
    SendMessageA(window->ControlWindow, WM_COMMAND, kChartMenuGallery + kGalleryPie, 0);
    EXPECT_TRUE(window->CanClose());
    EXPECT_FALSE(ChartDefinitions().Modified);
    EXPECT_EQ(definition->Style.Style & kChartGalleryMask, std::uint32_t(kGalleryBars));
}

TEST_F(ChartWindowTest, WithoutTheControlTwoChartsShowOneMessage)
{
    // A library already loaded would go on being used whatever the file name says, so it is
    // unloaded before the name changes.
    UnloadChartLibrary();
    ChartLibraryFile = "nochart32.dll";
    auto definition = Define(A("Пусто"), {{"a", "1", 0}});
    TChartWindow *first = Open(definition);
    TChartWindow *second = Open(definition);
    EXPECT_EQ(first->Control, 0u);
    EXPECT_EQ(second->Control, 0u);
    // The second window fails in the same way but stays silent, and both windows open without a
    // control.
    EXPECT_EQ(g_windowBoxes, 1);
    DisposeObject(first);
    DisposeObject(second);
    // Ends the failed state as well, so the next test loads the library afresh under the name
    // TearDown puts back.
    UnloadChartLibrary();
}

TEST_F(ChartWindowTest, ThePrintoutDrawsTheChartIntoThePage)
{
    auto definition = Define(A("Печать"), {{"a", "X + 1", 0}});
    // Replaces only the gallery bits and keeps the other style bits as they were.
    definition->Style.Style = (definition->Style.Style & ~kChartGalleryMask) | kGalleryBars;
    TChartWindow *window = Open(definition);
    TChartPrintout printout(window);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 300);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 400, 300};
    // A known background makes sure the coloured pixels counted below were drawn by the printout
    // and were not left in the new bitmap.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    printout.BeginPageDC(dc, SIZE{400, 300});
    printout.PrintPage(dc, 1, 0, all);
    printout.EndPageDC(dc);
    int bars = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            bars += GetPixel(dc, x, y) == kChartColours[0];
    // The old bitmap is selected back first, because GDI does not delete a bitmap properly while
    // it is selected into a device context.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // A loose bound on purpose: 500 of 120000 pixels is under half a percent, so the check does
    // not depend on the exact layout of axes and margins.
    EXPECT_GT(bars, 500);
}

TEST_F(ChartWindowTest, TheLinkCommandFindsAChartByItsNameInAnyCase)
{
    // ChartList only looks and gives null while no list exists, whereas the ChartDefinitions call
    // in Define makes one when needed.
    EXPECT_EQ(ChartList(), nullptr);
    EXPECT_FALSE(FindChartByLinkName("x"));
    auto revenue = Define(A("Выручка"), {{"a", "1", 0}});
    Define(A("Расходы"), {{"a", "1", 0}});
    EXPECT_EQ(ChartList(), ChartDefinitionList.get());
    // Spaces around the name and the case of Cyrillic letters do not matter, but the whole name
    // must match: "Выручка2" finds nothing.
    EXPECT_EQ(FindChartByLinkName(A("  вЫРУЧКА ")), revenue);
    EXPECT_FALSE(FindChartByLinkName(A("Выручка2")));
}
