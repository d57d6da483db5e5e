// The chart view: configuring the chart control from the chart object and
// letting it paint on the screen and on the printed page.
#include "blanks/viewer/chart_element_view.h"

#include <algorithm>
#include <limits>
#include <string>

#include "blanks/editor/universal_editor.h"
#include "blanks/model/cell_metrics.h"
#include "blanks/viewer/viewer_host.h"
#include "reports/chart_control.h"

namespace {

// Binding ids the view uses beyond the ones the chart window shares.
enum : int {
    // Feeds a hidden chart control from the chart object and lets it draw into a device context on
    // request. Attaching creates the control once, and each configuration then passes settings,
    // font, margins, titles, labels, values and legends in a fixed order, stopping at the first
    // refusal. Later steps build on earlier ones: the font must exist before text is measured, and
    // the margins must be set before the label width is worked out. Painting sets the colours for
    // screen or page and hands over a pixel rectangle, while a refresh configures again and
    // invalidates the chart's place.
    kIdExtentTop = 21,
    kIdExtentBottom = 22,
    kIdDepth = 23,
    kIdOverlay = 24,
    kIdXPosition = 25,
    kIdXSeries = 26,
    kIdColours = 27,
    kIdBackground = 28,
};
// Items of the data feed and of the axis scaling.
enum : int { kFeedValues = 1, kFeedXPositions = 6 };
enum : int { kAxisMinimum = 0, kAxisMaximum = 1, kAxisStep = 2, kAxisScale = 3, kAxisXMinimum = 6, kAxisXMaximum = 7 };

// Hands over the address of the characters as a 32-bit integer. The string must stay alive and
// unchanged until the control call returns, and its address must fit in 32 bits.
std::int32_t TextArg(const std::string& text) { return std::int32_t(reinterpret_cast<std::intptr_t>(text.c_str())); }

// Series go in the low word and points in the high word: 3 series and 12 points give 0x000C0003.
// Negative counts become 0.
std::int32_t PackedCounts(int series, int points)
{
    const std::uint32_t low = std::uint32_t(std::max(series, 0)) & 0xFFFF;
    const std::uint32_t high = std::uint32_t(std::max(points, 0)) & 0xFFFF;
    return std::int32_t(low | (high << 16));
}

bool IsBlankText(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

// The control goes first because it still holds the font handle given to it in PassFont.
TChartElementView::~TChartElementView()
{
    if (control_)
        ChartDestroy(control_);
    if (font_)
        DeleteObject(font_);
}

// May be called again: an existing control is kept and just configured anew for the given host.
// The host is not owned and must outlive its use here.
bool TChartElementView::AttachControl(TViewerHost& host)
{
    host_ = &host;
    if (!control_) {
        const HWND parent = host.HostEditor().HWnd;
        if (!parent)
            return false;
        control_ = ChartCreate(parent);
        if (!control_)
            return false;
        // It draws only when the view asks it to paint.
        ShowWindow(reinterpret_cast<HWND>(std::uintptr_t(control_)), SW_HIDE);
    }
    return ConfigureChart();
}

// The order of the chain matters: PassFont makes the font that PassTitleSpaces and PassPointLabels
// measure with, and PassPointLabels reads back the margins that PassTitleSpaces has set. A false
// leaves the control with the steps done so far.
bool TChartElementView::ConfigureChart()
{
    if (!control_ || !host_ || !Chart)
        return false;
    double xMaximum = 0, xMinimum = 0;
    // ChartValueRange returns the maximum before the minimum, while PassPointLabels takes the
    // minimum first.
    ChartValueRange(*Chart, true, xMaximum, xMinimum);
    return PassSettings() && PassFont() && PassTitleSpaces() && PassTitles() &&
           PassPointLabels(xMinimum, xMaximum) && PassData() && PassXPositions() && PassLegends();
}

bool TChartElementView::PassSettings()
{
    TChartVariable& chart = *Chart;
    // Gallery and style travel combined in one property, the reserved style in another.
    return ChartSetProp(control_, kChartWordA, ChartDecimals(chart)) &&
           ChartSetProp(control_, kChartWordC, chart.PointType) &&
           ChartSetProp(control_, kChartStyle, std::int32_t(chart.Gallery | chart.Style)) &&
           ChartSetProp(control_, kChartStyle2, std::int32_t(chart.ReservedStyle)) &&
           ChartSetProp(control_, kChartWordB, chart.Grid) &&
           ChartSetProp(control_, kIdOverlay, chart.Overlay) && ChartSetProp(control_, kChartSwitch, 1);
}

bool TChartElementView::PassFont()
{
    LOGFONTA description = host_->CellLogFont(false);
    HFONT font = CreateFontIndirectA(&description);
    // The old font is given up only after a new one exists, so a failure here leaves font_ valid.
    if (!font)
        return false;
    if (font_)
        DeleteObject(font_);
    font_ = font;
    // All eight font slots share the one handle, which the view owns until the next configuration
    // or its destruction.
    for (int slot = 0; slot < 8; ++slot)
        if (!ChartSetArrayProp(control_, kChartFonts, slot, std::int32_t(reinterpret_cast<std::intptr_t>(font_))))
            return false;
    return true;
}

bool TChartElementView::PassTitleSpaces()
{
    TEXTMETRICA metrics{};
    const HWND window = host_->HostEditor().HWnd;
    HDC dc = GetDC(window);
    if (!dc)
        return false;
    const HGDIOBJ previous = SelectObject(dc, font_);
    const bool measured = GetTextMetricsA(dc, &metrics) != FALSE;
    // The font has to be out of the device context before the context is released, and before a
    // later PassFont deletes it.
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    if (!measured)
        return false;
    // The 3D depth adds to every space.
    std::int32_t depth = 0;
    // Depth counts only for a 3D chart whose control reports a value that is not negative.
    if (!ChartHasStyle(*Chart, kChartStyle3D) || !ChartGetProp(control_, kIdDepth, depth) || depth < 0)
        depth = 0;
    const int height = metrics.tmHeight;
    // Half a text line, rounded by MulDiv, is the least margin, and a side with a title gets a
    // full line more. With height 16 and neither leading nor depth, an untitled side gets 8 and a
    // titled one 24; the bottom has a further line in both cases, 24 or 40.
    const int base = MulDiv(height, 1, 2) + metrics.tmExternalLeading + depth;
    auto titled = [this](int index) { return !IsBlankText(ChartTitle(*Chart, index)); };
    return ChartSetProp(control_, kChartExtent1, base + (titled(kChartTitleLeft) ? height : 0)) &&
           ChartSetProp(control_, kChartExtent2, base + (titled(kChartTitleRight) ? height : 0)) &&
           ChartSetProp(control_, kIdExtentTop, base + (titled(kChartTitleMain) ? height : 0)) &&
           ChartSetProp(control_, kIdExtentBottom, base + height + (titled(kChartTitleBottom) ? height : 0));
}

bool TChartElementView::PassTitles()
{
    // Blank titles are passed as well, so that a title from an earlier configuration is replaced.
    for (int index : {kChartTitleMain, kChartTitleBottom, kChartTitleLeft, kChartTitleRight}) {
        const std::string title = ChartTitle(*Chart, index);
        if (!ChartSetArrayProp(control_, kChartTitles, index, TextArg(title)))
            return false;
    }
    return true;
}

bool TChartElementView::PassPointLabels(double minimum, double maximum)
{
    if (!ChartSetAxisValue(control_, kAxisXMinimum, minimum) || !ChartSetAxisValue(control_, kAxisXMaximum, maximum))
        return false;
    const RECT place = PixelRect(host_->HostEditor().ScreenCellMetrics());
    int width = place.right - place.left;
    // What remains is the width between the side margins; only the low word of each property is
    // subtracted.
    for (int id : {int(kChartExtent1), int(kChartExtent2), int(kChartExtent3), int(kIdDepth)}) {
        std::int32_t taken = 0;
        ChartGetProp(control_, id, taken);
        width -= taken & 0xFFFF;
    }
    const int points = ChartPointCount(*Chart);
    // Two more steps than points are reckoned: 400 pixels and 6 points give a step of 50. The
    // added 2 also keeps the divisor above zero for a chart without points.
    const int step = MulDiv(width, 1, points + 2);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return false;
    const HGDIOBJ previous = SelectObject(dc, font_);
    bool ok = true;
    // A label is passed only when it clears the last one passed; the ones
    // left out are emptied, so that a label from an earlier fill does not stay.
    double lastRight = -std::numeric_limits<double>::max();
    // A refusal ends the loop through ok rather than by returning, so the font and the device
    // context are still given back below.
    for (int k = 0; ok && k < points; ++k) {
        // The blanks on both sides are measured too and keep neighbouring labels apart.
        const std::string label = " " + ChartPointLabel(*Chart, k) + " ";
        SIZE size{};
        GetTextExtentPoint32A(dc, label.c_str(), int(label.size()), &size);
        const double half = size.cx / 2.0;
        const double position = double(k) * step;
        // With a step of 50 and labels 60 wide, label 0 ends at 30, label 1 would start at 20 and
        // is emptied, and label 2 starts at 70 and is passed.
        const bool clear = lastRight < position - half;
        if (clear)
            lastRight = position + half;
        // The temporary string lives until the end of this statement, and so through the call that
        // reads its address.
        ok = ChartSetArrayProp(control_, kChartPointLabels, k, TextArg(clear ? label : std::string())) != 0;
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    return ok;
}

bool TChartElementView::PassData()
{
    TChartVariable& chart = *Chart;
    double maximum = 0, minimum = 0;
    ChartValueRange(chart, false, maximum, minimum);
    // The step is the range divided by the number of steps, with at least 1 as divisor: 0 to 100
    // in 5 steps gives 20, and a step count of 0 gives the whole range.
    if (!ChartSetAxisValue(control_, kAxisMinimum, minimum) || !ChartSetAxisValue(control_, kAxisMaximum, maximum) ||
        !ChartSetAxisValue(control_, kAxisStep, (maximum - minimum) / std::max<int>(chart.Steps, 1)) ||
        !ChartSetAxisValue(control_, kAxisScale, chart.Scale))
        return false;
    const int series = ChartSeriesCount(chart), points = ChartPointCount(chart);
    if (!ChartSetArrayProp(control_, kChartOpenFeed, kFeedValues, PackedCounts(series, points)) ||
        !ChartSetProp(control_, kChartFeedStarted, 1))
        return false;
    // The values carry no index, so their order alone places them: every series of the first
    // point, then every series of the second. Swapping the loops would mix up series and points.
    for (int i = 0; i < points; ++i)
        for (int j = 0; j < series; ++j)
            if (!ChartSetProp(control_, kChartFeedValue, ChartFloatBits(ChartValue(chart, j, i))))
                return false;
    return ChartSetArrayProp(control_, kChartCloseFeed, kFeedValues, 0) != 0;
}

bool TChartElementView::PassXPositions()
{
    const int series = ChartSeriesCount(*Chart), points = ChartPointCount(*Chart);
    if (!ChartSetArrayProp(control_, kChartOpenFeed, kFeedXPositions, PackedCounts(series, points)) ||
        !ChartSetProp(control_, kChartFeedStarted, 1))
        return false;
    // Here the order is by series, unlike in PassData: the series is chosen first, then each point
    // is set by its index.
    for (int i = 0; i < series; ++i) {
        if (!ChartSetProp(control_, kIdXSeries, i))
            return false;
        for (int j = 0; j < points; ++j)
            if (!ChartSetArrayProp(control_, kIdXPosition, j, ChartFloatBits(ChartXValue(*Chart, i, j))))
                return false;
    }
    return ChartSetArrayProp(control_, kChartCloseFeed, kFeedXPositions, 0) != 0;
}

bool TChartElementView::PassLegends()
{
    // Every series and every point gets its legend text: a pie names its
    // points, the other kinds their series.
    const bool pie = Chart->Gallery == 5;
    // The larger count is used for either kind, so k can run past the list being read: 2 series
    // with 12 points ask for 12 series names. ChartSeriesName and ChartPointLabel must accept such
    // an index.
    const int count = std::max(ChartSeriesCount(*Chart), ChartPointCount(*Chart));
    for (int k = 0; k < count; ++k) {
        const std::string text = pie ? ChartPointLabel(*Chart, k) : ChartSeriesName(*Chart, k, false);
        if (!ChartSetArrayProp(control_, pie ? kChartPointLegends : kChartSeriesLegends, k, TextArg(text)))
            return false;
    }
    return true;
}

// Printing uses black text, since the system's window text colour may be a light one that would
// vanish on paper.
bool TChartElementView::SetColours(bool printing)
{
    const std::int32_t text = printing ? 0 : std::int32_t(GetSysColor(COLOR_WINDOWTEXT));
    if (!ChartSetProp(control_, kIdBackground, std::int32_t(GetSysColor(COLOR_BTNFACE))) ||
        !ChartSetArrayProp(control_, kIdColours, 7, 0))
        return false;
    for (int item = 0; item < 7; ++item)
        if (!ChartSetArrayProp(control_, kIdColours, item, text))
            return false;
    return true;
}

// Also guards the painting methods against a missing control or chart object.
bool TChartElementView::HasData() const
{
    return control_ && Chart && ChartSeriesCount(*Chart) > 0 && ChartPointCount(*Chart) > 0;
}

RECT TChartElementView::PixelRect(const TCellMetrics& metrics) const
{
    const POINT at = metrics.CellToPixels(X, Y);
    const SIZE extent = metrics.CellsToPixels(Width, Height);
    return RECT{at.x, at.y, at.x + extent.cx, at.y + extent.cy};
}

void TChartElementView::Paint(HDC dc, const TCellMetrics& screen)
{
    if (!dc || !HasData())
        return;
    const RECT place = PixelRect(screen);
    // Set at every paint, because PaintAux leaves the printing colours in the control.
    SetColours(false);
    ChartPaint(control_, dc, place.left, place.top, place.right - place.left, place.bottom - place.top);
}

void TChartElementView::PaintAux(HDC dc, const TCellMetrics& page)
{
    if (!dc || !HasData())
        return;
    const RECT place = PixelRect(page);
    POINT corners[2] = {{place.left, place.top}, {place.right, place.bottom}};
    // The corners must be converted while the page's mapping is still in force.
    LPtoDP(dc, corners, 2);
    // The control draws in device units: the text mapping with the device
    // origin where the page's mapping has it, then the page's mapping back.
    POINT windowOrigin{}, viewportOrigin{};
    SIZE windowExtent{}, viewportExtent{};
    GetWindowOrgEx(dc, &windowOrigin);
    GetWindowExtEx(dc, &windowExtent);
    GetViewportOrgEx(dc, &viewportOrigin);
    GetViewportExtEx(dc, &viewportExtent);
    const int mapMode = SetMapMode(dc, MM_TEXT);
    // Equal window and viewport origins cancel out under MM_TEXT, so logical and device
    // coordinates are the same: with an origin of 50, logical 300 lands on 300 - 50 + 50 = 300.
    SetWindowOrgEx(dc, viewportOrigin.x, viewportOrigin.y, nullptr);
    SetViewportOrgEx(dc, viewportOrigin.x, viewportOrigin.y, nullptr);
    SetColours(true);
    ChartPaint(control_, dc, corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y);
    // The mode comes back before the extents, because MM_TEXT ignores extent calls. The window
    // extent precedes the viewport extent, as MM_ISOTROPIC requires.
    SetMapMode(dc, mapMode);
    SetWindowExtEx(dc, windowExtent.cx, windowExtent.cy, nullptr);
    SetViewportExtEx(dc, viewportExtent.cx, viewportExtent.cy, nullptr);
    SetWindowOrgEx(dc, windowOrigin.x, windowOrigin.y, nullptr);
    SetViewportOrgEx(dc, viewportOrigin.x, viewportOrigin.y, nullptr);
}

void TChartElementView::RefreshControl()
{
    if (!host_)
        return;
    // The place is invalidated whatever the outcome, so the viewer also repaints after a refused
    // step.
    ConfigureChart();
    if (const HWND window = host_->HostEditor().HWnd) {
        const RECT place = PixelRect(host_->HostEditor().ScreenCellMetrics());
        // The control itself stays hidden, so the viewer's window is what has to be repainted;
        // FALSE leaves its background unerased.
        InvalidateRect(window, &place, FALSE);
    }
}
