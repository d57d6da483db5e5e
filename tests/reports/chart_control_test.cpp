// The chart control binding over the real lvchart32.dll: the property table,
// value conversion, the feed, the missing library, and what the control
// draws for the values it was fed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart_pixels.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "outside/lvchart32/lvchart32.h"
#include "reports/chart_control.h"

namespace {

// Puts a chart control into a parent window that is never shown, sets properties and feeds numbers
// through the binding, then judges the outcome by return values, by reading properties back, or by
// measuring colours in a painted bitmap. The fixture replaces BoxFunction with a recorder, so
// message texts gather in g_chartBoxes instead of stopping the run. Feed works on Control, so a
// test has to call ChartCreate first. The library, its file name and the call bracket are globals
// that one test can change for the next.
std::vector<std::string> g_chartBoxes;
int WINAPI RecordChartBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    g_chartBoxes.push_back(text ? text : "");
    return IDOK;
}

class ChartControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_chartBoxes.clear();
        if (!LocaleModule)
            InitLocaleModule();
        savedBox = BoxFunction;
        BoxFunction = RecordChartBox;
        Parent = CreateWindowA("STATIC", "chart", WS_OVERLAPPEDWINDOW, 0, 0, 420, 320, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(Parent);
    }
    void TearDown() override
    {
        // Zero means that no control was made. A control goes before the parent window it was
        // created in.
        if (Control)
            ChartDestroy(Control);
        DestroyWindow(Parent);
        BoxFunction = savedBox;
        ChartLibraryFile = "lvchart32.dll";
        ChartCallBracket = {};
    }
    // Loads the library if needed and casts the named export to the type the caller gives. Nothing
    // checks that type, so its arguments and __stdcall must match the export; a name that is not
    // exported gives null.
    template <class Entry> Entry EntryOf(const char *name)
    {
        EXPECT_TRUE(LoadChartLibrary());
        return reinterpret_cast<Entry>(reinterpret_cast<void *>(GetProcAddress(ChartLibrary, name)));
    }
    // Sets the style, opens a feed of the given size, sends the numbers one by one and closes the
    // feed. The number of values should be a multiple of series, because the division drops a
    // remainder, and series must not be zero.
    void Feed(std::uint32_t style, int series, const std::vector<double> &values)
    {
        ASSERT_EQ(ChartSetProp(Control, kChartStyle, std::int32_t(style)), 1u);
        const int points = int(values.size()) / series;
        // The low word holds the series and the high word the points: {10, 5} as one series gives
        // 1 | (2 << 16) = 0x20001.
        ASSERT_EQ(ChartSetArrayProp(Control, kChartOpenFeed, 1, series | (points << 16)), 1u);
        for (double v : values)
            ASSERT_EQ(ChartSetProp(Control, kChartFeedValue, ChartFloatBits(v)), 1u);
        ASSERT_EQ(ChartSetArrayProp(Control, kChartCloseFeed, 1, 0), 1u);
        // Indices 0 to 3 receive 0, 10, 1 and 1. The fixed range makes the measured heights
        // proportional to the values fed.
        for (std::int32_t index : {0, 1, 2, 3})
            ChartSetAxisValue(Control, index, std::vector<double>{0, 10, 1, 1}[index]);
    }

    MessageBoxFunction savedBox = nullptr;
    HWND Parent = nullptr;
    std::uint32_t Control = 0;
};

} // namespace

TEST_F(ChartControlTest, PropertiesPassTheTableWithTheirTypes)
{
    int entered = 0, left = 0;
    // The lambdas below capture nothing, so they reach this test's counters through static
    // pointers that are aimed anew on each run.
    static int *enteredAt, *leftAt;
    enteredAt = &entered;
    leftAt = &left;
    ChartCallBracket = {[] { ++*enteredAt; }, [] { ++*leftAt; }};
    Control = ChartCreate(Parent);
    ASSERT_NE(Control, 0u);
    EXPECT_GT(entered, 0);
    // Equal counts show that each call which entered the bracket also left it.
    EXPECT_EQ(entered, left);

    // A series value passes through single precision.
    const auto getProp = EntryOf<std::uint32_t(__stdcall *)(std::uint32_t, std::int32_t, std::uint32_t, void *)>("cfxGetProp");
    ASSERT_EQ(ChartSetArrayProp(Control, kChartOpenFeed, 1, 1 | (1 << 16)), 1u);
    EXPECT_EQ(ChartSetProp(Control, kChartFeedValue, ChartFloatBits(1.1)), 1u);
    double fed = 0;
    ASSERT_EQ(getProp(Control, kCfxFeedValue, kChartTypeDouble, &fed), 1u);
    // 1.1 has no exact float, and widening the nearest one to double gives this number, so an
    // exact comparison is right here.
    EXPECT_EQ(fed, 1.100000023841858);
    EXPECT_NE(fed, 1.1);

    // A 16-bit answer comes back sign-extended; a failed one leaves the variable.
    ASSERT_EQ(ChartSetProp(Control, kChartWordA, -2), 1u);
    // The upper half is filled on purpose: writing only 16 bits would leave 0x1234FFFE instead of
    // -2.
    std::int32_t word = 0x12340000;
    EXPECT_EQ(ChartGetProp(Control, kChartWordA, word), 1u);
    EXPECT_EQ(word, -2);
    word = 0x12345678;
    EXPECT_EQ(ChartGetProp(Control + 4, kChartWordA, word), 0u);
    EXPECT_EQ(word, 0x12345678);
    std::int32_t style = 0;
    // This value needs more than 16 bits, so reading it back shows that the style is not cut to a
    // word.
    ASSERT_EQ(ChartSetProp(Control, kChartStyle, 0x11D402), 1u);
    EXPECT_EQ(ChartGetProp(Control, kChartStyle, style), 1u);
    EXPECT_EQ(style, 0x11D402);

    // Fonts go through cfxSetFont, which knows eight slots; a text array
    // takes any index.
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_EQ(ChartSetArrayProp(Control, kChartFonts, 7, std::int32_t(std::uintptr_t(font))), 1u);
    EXPECT_EQ(ChartSetArrayProp(Control, kChartFonts, 9, std::int32_t(std::uintptr_t(font))), 0u);
    EXPECT_EQ(ChartSetArrayProp(Control, kChartPointLabels, 9, std::int32_t(std::uintptr_t("x"))), 1u);

    // Rows that do not fit the operation call nothing.
    const int before = entered;
    struct Refused {
        const char *what;
        std::uint32_t answer;
    } const refused[] = {
        {"13 set", ChartSetProp(Control, 13, 1)},
        {"29 set", ChartSetProp(Control, kChartPropertyCount, 1)},
        {"-1 set", ChartSetProp(Control, -1, 1)},
        {"array as scalar", ChartSetProp(Control, kChartTitles, 1)},
        {"scalar as array", ChartSetArrayProp(Control, kChartStyle, 0, 1)},
        {"feed as scalar", ChartSetProp(Control, kChartOpenFeed, 1)},
        {"text read", ChartGetProp(Control, kChartFeedStarted, word)},
        {"13 array", ChartSetArrayProp(Control, 13, 0, 1)},
    };
    for (const Refused &r : refused)
        EXPECT_EQ(r.answer, 0u) << r.what;
    EXPECT_EQ(entered, before);
    EXPECT_TRUE(g_chartBoxes.empty());
}

TEST_F(ChartControlTest, AMissingLibraryIsReportedOnceAndChartsStayEmpty)
{
    // Drops a library that an earlier test may have loaded, so that the next create has to try the
    // wrong name.
    UnloadChartLibrary();
    ChartLibraryFile = "nochart32.dll";
    EXPECT_EQ(ChartCreate(Parent), 0u);
    EXPECT_EQ(ChartCreate(Parent), 0u);
    EXPECT_EQ(ChartSetProp(1, kChartStyle, 1), 0u);
    // Two creates and one property call make a single box: the failure is remembered in
    // ChartLibrary as kChartLibraryFailed.
    ASSERT_EQ(g_chartBoxes.size(), 1u);
    EXPECT_NE(g_chartBoxes[0].find("nochart32.dll"), std::string::npos) << g_chartBoxes[0];
    EXPECT_EQ(ChartLibrary, kChartLibraryFailed);
    // Unloading also clears the remembered failure; without it the right name would not be tried.
    UnloadChartLibrary();
    ChartLibraryFile = "lvchart32.dll";
    Control = ChartCreate(Parent);
    EXPECT_NE(Control, 0u);
}

TEST_F(ChartControlTest, BarsLinesAndPieSectorsStandWhereTheValuesSay)
{
    Control = ChartCreate(Parent);
    ASSERT_NE(Control, 0u);
    const COLORREF first = kChartColours[0], second = kChartColours[1];

    // Bars 10 and 5 on an axis of 0..10: the first twice as high.
    Feed(kGalleryBars, 1, {10, 5});
    ChartBitmap bars = PaintChart(Control, 400, 300);
    const RECT box = bars.BoxOf(first);
    ASSERT_GT(box.right, box.left);
    const int mid = (box.left + box.right) / 2;
    int high = 0, low = 0;
    // Both bars have the same colour, so the box is split in the middle. Each half keeps its
    // longest run: the left one for 10, the right one for 5.
    for (int x = box.left; x < box.right; ++x)
        (x < mid ? high : low) = std::max(x < mid ? high : low, bars.RunIn(x, first));
    EXPECT_GT(high, 100);
    EXPECT_NEAR(double(low) / high, 0.5, 0.03) << high << " " << low;

    // Lines with markers: values 2 and 10 over the baseline at the plot's bottom.
    Feed(kGalleryMarkers, 1, {2, 10});
    ChartBitmap line = PaintChart(Control, 400, 300);
    const RECT lineBox = line.BoxOf(first);
    ASSERT_GT(lineBox.right, lineBox.left);
    // Gives the middle row of the series colour in column x, so that the thickness of a marker
    // does not count towards the height.
    auto centre = [&](int x) {
        int top = -1, bottom = -1;
        for (int y = 0; y < line.Height; ++y)
            if (line.At(x, y) == first) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        return (top + bottom) / 2.0;
    };
    int baseline = -1;
    // Searches upwards for the lowest row that is black in both end columns of the line, which is
    // taken as the zero level.
    for (int y = line.Height - 1; y >= 0 && baseline < 0; --y)
        if (line.At(lineBox.left, y) == RGB(0, 0, 0) && line.At(lineBox.right - 1, y) == RGB(0, 0, 0))
            baseline = y;
    ASSERT_GT(baseline, 0);
    const double leftHeight = baseline - centre(lineBox.left), rightHeight = baseline - centre(lineBox.right - 1);
    // Heights over the baseline stand as 2 to 10, hence 0.2.
    EXPECT_NEAR(leftHeight / rightHeight, 0.2, 0.03) << leftHeight << " " << rightHeight;

    // A pie of 3 and 1: the first sector runs clockwise from twelve to nine
    // o'clock, the second fills the top-left quarter.
    Feed(kGalleryPie, 1, {3, 1});
    ChartBitmap pie = PaintChart(Control, 400, 300);
    RECT disc = pie.BoxOf(first);
    const RECT quarter = pie.BoxOf(second);
    disc = {std::min(disc.left, quarter.left), std::min(disc.top, quarter.top), std::max(disc.right, quarter.right),
            std::max(disc.bottom, quarter.bottom)};
    // r is a quarter of the diameter. For a disc 200 wide it is 50, and a point 50 off in both
    // directions lies about 71 from the centre, well inside the radius of 100.
    const int cx = (disc.left + disc.right) / 2, cy = (disc.top + disc.bottom) / 2, r = (disc.right - disc.left) / 4;
    ASSERT_GT(r, 20);
    EXPECT_EQ(pie.At(cx - r, cy - r), second);
    EXPECT_EQ(pie.At(cx + r, cy - r), first);
    EXPECT_EQ(pie.At(cx + r, cy + r), first);
    EXPECT_EQ(pie.At(cx - r, cy + r), first);
}

TEST_F(ChartControlTest, TheMenuChangesTheGalleryAndTheLegend)
{
    Control = ChartCreate(Parent);
    ASSERT_NE(Control, 0u);
    ASSERT_EQ(ChartSetProp(Control, kChartStyle, 0x1D401), 1u);
    HWND window = reinterpret_cast<HWND>(std::uintptr_t(Control));
    SendMessageA(window, WM_COMMAND, kChartMenuGallery + kGalleryBars, 0);
    SendMessageA(window, WM_COMMAND, kChartMenuLegend, 0);
    std::int32_t style = 0;
    ASSERT_EQ(ChartGetProp(Control, kChartStyle, style), 1u);
    // The gallery command turns the final 1 into 2 and the legend command clears bit 0x1000,
    // leaving 0x1C402.
    EXPECT_EQ(style, (0x1D402 & ~0x1000));
}
