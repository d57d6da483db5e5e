// lvchart32.dll: drawing a chart with GDI. The rectangle holds the title
// lines at the top, the legend at the right, the value-axis labels at the
// left and the point labels under the plot; a pie fills the plot's place.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "outside/lvchart32/chart_state.h"

namespace {

constexpr int kMargin = 4;
constexpr int kLegendBox = 10;
constexpr double kPi = 3.14159265358979323846;

// The fallback is a stock object, so nothing here has to delete it. An empty slot therefore still
// gives a usable font.
HFONT FontAt(const TChartState &chart, int slot)
{
    return chart.Fonts[slot] ? chart.Fonts[slot] : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// An empty text is measured as a single space, so it reports width 0 but the real line height.
// Layout code can then use cy without testing for empty names.
SIZE TextSize(HDC dc, const std::string &text)
{
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.empty() ? " " : text.c_str(), text.empty() ? 1 : int(text.size()), &size);
    if (text.empty())
        size.cx = 0;
    return size;
}

void Text(HDC dc, int x, int y, const std::string &text)
{
    if (!text.empty())
        TextOutA(dc, x, y, text.c_str(), int(text.size()));
}

// The modulo repeats the palette: with its 8 colours, n = 9 gives entry 1 again. The legend and
// the drawing both go through here, so equal indexes get equal colours.
COLORREF ColourAt(std::uint32_t n) { return kChartColours[n % kChartColourCount]; }

std::uint32_t Gallery(const TChartState &chart) { return chart.Style & 0xFF; }
bool IsSingle(const TChartState &chart) { return (chart.Style & kStyleSingle) != 0; }
// A pie and a single moment colour and name their points, other charts
// their series.
bool ByPoint(const TChartState &chart) { return IsSingle(chart) || Gallery(chart) == kGalleryPie; }

struct TLegendEntry {
    std::string Name;
    COLORREF Colour;
};

// Returns nothing when the legend bit is off, which makes both the measured legend width and the
// drawn legend vanish. An unset name still yields an entry, with an empty text beside its colour
// box.
std::vector<TLegendEntry> LegendEntries(const TChartState &chart)
{
    std::vector<TLegendEntry> entries;
    if (!(chart.Style & kStyleLegend))
        return entries;
    if (ByPoint(chart)) {
        // The same choice of text array is made for the category labels in DrawChart, so keep the
        // two in step.
        const std::int32_t names = IsSingle(chart) ? kCfxPointLegends : kCfxPointLabels;
        for (std::uint32_t j = 0; j < chart.Points; ++j)
            entries.push_back({chart.Text(names, std::int32_t(j)), ColourAt(j)});
    } else {
        for (std::uint32_t i = 0; i < chart.Series; ++i)
            entries.push_back({chart.Text(kCfxSeriesLegends, std::int32_t(i)), ColourAt(i)});
    }
    return entries;
}

// The value range drawn: the axis scaling when it was given, else the fed
// values with 0 included.
struct TRange {
    double Min = 0, Max = 1, Step = 0.2;
};

// MeasureExtents and DrawChart both call this, so the room reserved for the labels and the scale
// drawn come from the same numbers.
TRange ValueRange(const TChartState &chart)
{
    TRange range;
    const auto axis = chart.Numbers.find(kCfxAxis);
    // A given scaling counts only when both ends are set and the maximum is above the minimum.
    // Otherwise the values decide.
    if (axis != chart.Numbers.end() && axis->second.count(0) && axis->second.count(1) &&
        axis->second.at(1) > axis->second.at(0)) {
        range.Min = axis->second.at(0);
        range.Max = axis->second.at(1);
    } else {
        // Starting both ends at 0 is what keeps 0 in the range: values 3 and 12 give 0 to 12, and
        // -4 and -1 give -4 to 0.
        range.Min = 0;
        range.Max = 0;
        for (double v : chart.Values) {
            range.Min = std::min(range.Min, v);
            range.Max = std::max(range.Max, v);
        }
        // With no values, or only zeros, the range would be empty and the scaling would divide by
        // zero. It becomes 0 to 1 instead.
        if (range.Max <= range.Min)
            range.Max = range.Min + 1;
    }
    // The default is five intervals, so 0 to 12 is labelled every 2.4.
    range.Step = (range.Max - range.Min) / 5;
    if (axis != chart.Numbers.end() && axis->second.count(2)) {
        const double step = axis->second.at(2);
        // A given step must be positive and make at most 100 intervals, which matches the limit of
        // the tick loop in DrawChart. For 0 to 1000 a step of 5 would make 200, so the default of
        // 200 stays.
        if (step > 0 && (range.Max - range.Min) / step <= 100)
            range.Step = step;
    }
    return range;
}

std::string Number(double v)
{
    char text[32];
    // Ticks are computed as minimum plus k steps, which can miss zero by a rounding error: -0.3 +
    // 3 * 0.1 gives about 5.6e-17. Such a value is printed as 0.
    std::snprintf(text, sizeof text, "%g", std::fabs(v) < 1e-12 ? 0.0 : v);
    return text;
}

// Selects a solid brush and a pen of one colour for the life of the object, so a shape drawn in
// that scope has matching fill and outline. The device context must outlive it.
class TBrushPen {
public:
    TBrushPen(HDC dc, COLORREF colour, int width = 1)
        : Dc(dc), Brush(CreateSolidBrush(colour)), Pen(CreatePen(PS_SOLID, width, colour)),
          OldBrush(SelectObject(dc, Brush)), OldPen(SelectObject(dc, Pen))
    {
    }
    ~TBrushPen()
    {
        // The old objects go back first, because GDI does not delete a brush or pen properly while
        // it is selected into a device context.
        SelectObject(Dc, OldBrush);
        SelectObject(Dc, OldPen);
        DeleteObject(Brush);
        DeleteObject(Pen);
    }
    // A copy would delete the same brush and pen twice.
    TBrushPen(const TBrushPen &) = delete;
    TBrushPen &operator=(const TBrushPen &) = delete;

private:
    HDC Dc;
    HBRUSH Brush;
    HPEN Pen;
    // These must stay declared after Brush and Pen: members are initialised in declaration order,
    // and the SelectObject calls need the finished handles.
    HGDIOBJ OldBrush, OldPen;
};

// Draws only series 0. Each slice is its value's share of the total, and negative values count as
// 0 both in the total and in the slice.
void DrawPie(const TChartState &chart, HDC dc, const RECT &plot)
{
    double total = 0;
    for (std::uint32_t j = 0; j < chart.Points; ++j)
        total += std::max(0.0, chart.Value(j, 0));
    // The circle fits the shorter side less a margin: a plot of 200 by 120 gives 120 / 2 - 4 = 56.
    const int radius = std::min(plot.right - plot.left, plot.bottom - plot.top) / 2 - kMargin;
    if (total <= 0 || radius <= 0)
        return;
    const int cx = (plot.left + plot.right) / 2, cy = (plot.top + plot.bottom) / 2;
    // Sectors run clockwise from twelve o'clock; GDI draws counter-clockwise
    // from the first radial to the second.
    double start = 0;
    for (std::uint32_t j = 0; j < chart.Points; ++j) {
        const double share = std::max(0.0, chart.Value(j, 0)) / total;
        const double end = start + share * 2 * kPi;
        // For a slice that is the whole pie both radials would fall on the same point, so a plain
        // ellipse is drawn. The small tolerance absorbs rounding in the division.
        if (share >= 1 - 1e-9) {
            TBrushPen paint(dc, ColourAt(j));
            Ellipse(dc, cx - radius, cy - radius, cx + radius, cy + radius);
        } else if (share > 1e-4) {
            TBrushPen paint(dc, ColourAt(j));
            // The end radial is passed first because of GDI's direction. A first slice of 0.25 has
            // its end at three o'clock and its start at twelve, and going counter-clockwise
            // between them fills the upper right quarter.
            Pie(dc, cx - radius, cy - radius, cx + radius, cy + radius, cx + int(std::lround(radius * std::sin(end))),
                cy - int(std::lround(radius * std::cos(end))), cx + int(std::lround(radius * std::sin(start))),
                cy - int(std::lround(radius * std::cos(start))));
        }
        // The angle moves on even for a slice too thin to draw, so later slices keep their places.
        start = end;
    }
}

// Expects range.Max above range.Min, which ValueRange ensures, and a plot that has some width and
// height.
void DrawSeries(const TChartState &chart, HDC dc, const RECT &plot, const TRange &range)
{
    const std::uint32_t points = chart.Points, series = chart.Series;
    if (points == 0 || series == 0)
        return;
    const double width = plot.right - plot.left, height = plot.bottom - plot.top;
    const double slot = width / points;
    auto y = [&](double v) {
        // Values outside the range are clamped to the plot's edge. With a range of 0 to 10, a
        // bottom of 200 and a height of 100, the value 2.5 gives 0.25 and so y = 175.
        const double at = (std::clamp(v, range.Min, range.Max) - range.Min) / (range.Max - range.Min);
        return int(std::lround(plot.bottom - at * height));
    };
    auto x = [&](std::uint32_t j) { return int(std::lround(plot.left + slot * (j + 0.5))); };
    // The line that bars and areas grow from. When 0 lies outside the range it is clamped too, so
    // a scale of 10 to 20 puts it at the plot's bottom.
    const int base = y(0);
    const std::uint32_t gallery = Gallery(chart);
    const bool single = IsSingle(chart);
    if (gallery == kGalleryBars) {
        // The bars of a point share 80% of its slot, leaving 10% free at each side. A slot of 100
        // with two series gives bars 40 wide, the second running from 50 to 90.
        const double bar = slot * 0.8 / series;
        for (std::uint32_t j = 0; j < points; ++j)
            for (std::uint32_t i = 0; i < series; ++i) {
                TBrushPen paint(dc, ColourAt(single ? j : i));
                const int left = int(std::lround(plot.left + slot * j + slot * 0.1 + bar * i));
                // Each edge is rounded from its own exact position, so neighbouring bars meet
                // without gaps. The maximum keeps a bar at least one pixel wide when there are
                // many points.
                const int right = std::max(left + 1, int(std::lround(plot.left + slot * j + slot * 0.1 + bar * (i + 1))));
                const int top = y(chart.Value(j, i));
                // The minimum and maximum order the edges for values on either side of the base.
                // Rectangle leaves out its bottom row, so the extra 1 includes it and a value at
                // the base still shows.
                Rectangle(dc, left, std::min(top, base), right, std::max(top, base) + 1);
            }
        return;
    }
    const bool markers = gallery == kGalleryMarkers || gallery == kGalleryXY || (chart.Style & kStyleMarkers);
    for (std::uint32_t i = 0; i < series; ++i) {
        std::vector<POINT> line;
        for (std::uint32_t j = 0; j < points; ++j)
            line.push_back({x(j), y(chart.Value(j, i))});
        TBrushPen paint(dc, ColourAt(i), 2);
        if (gallery == kGalleryArea) {
            std::vector<POINT> area;
            // The outline is closed by a point on the base under the first value and another under
            // the last.
            area.push_back({line.front().x, base});
            area.insert(area.end(), line.begin(), line.end());
            area.push_back({line.back().x, base});
            Polygon(dc, area.data(), int(area.size()));
        } else if (line.size() > 1) {
            Polyline(dc, line.data(), int(line.size()));
        }
        // A single point makes no line, so it gets a marker whatever the style says.
        if (markers || line.size() == 1)
            for (const POINT &p : line)
                Rectangle(dc, p.x - 3, p.y - 3, p.x + 4, p.y + 4);
    }
}

} // namespace

// Used both for the extents the control reports and for the layout in DrawChart, so the two agree
// for the same device context. The caller's font is put back before returning.
TChartExtents MeasureExtents(const TChartState &chart, HDC dc)
{
    TChartExtents e;
    HGDIOBJ old = SelectObject(dc, FontAt(chart, 0));
    const TRange range = ValueRange(chart);
    e.Left = std::max(TextSize(dc, Number(range.Min)).cx, TextSize(dc, Number(range.Max)).cx) + 2 * kMargin;
    SelectObject(dc, FontAt(chart, kChartLegendFont));
    int legend = 0;
    for (const TLegendEntry &entry : LegendEntries(chart))
        legend = std::max<int>(legend, TextSize(dc, entry.Name).cx + kLegendBox + 3 * kMargin);
    e.Right = legend + kMargin;
    e.Pad = 2 * kMargin;
    SelectObject(dc, old);
    return e;
}

// Works from the outside in: each part drawn takes its room from the area, and the plot gets the
// rest. The text colour and background mode stay changed in the device context, so a caller who
// needs them must save them.
void DrawChart(const TChartState &chart, HDC dc, const RECT &rect)
{
    // White and black unless the caller gave a background and a text colour.
    const auto background = chart.Scalars.find(kCfxBackground);
    const COLORREF paper = background == chart.Scalars.end() ? RGB(255, 255, 255) : COLORREF(background->second);
    HBRUSH fill = CreateSolidBrush(paper);
    FillRect(dc, &rect, fill);
    DeleteObject(fill);
    SetBkMode(dc, TRANSPARENT);
    const auto colours = chart.Numbers.find(kCfxColours);
    const bool coloured = colours != chart.Numbers.end() && colours->second.count(0);
    // Colours are kept as doubles. Going back through a signed 32-bit integer also restores a
    // colour word that was stored as a negative number.
    const COLORREF ink = coloured ? COLORREF(std::int32_t(colours->second.at(0))) : RGB(0, 0, 0);
    SetTextColor(dc, ink);
    const TChartExtents extents = MeasureExtents(chart, dc);
    RECT area{rect.left + kMargin, rect.top + kMargin, rect.right - kMargin, rect.bottom - kMargin};

    // Title, then the name of a single series.
    HGDIOBJ oldFont = SelectObject(dc, FontAt(chart, kChartTitleFont));
    for (std::int32_t element : {2, 3}) {
        if (element == 3)
            SelectObject(dc, FontAt(chart, 0));
        const std::string &title = chart.Text(kCfxTitles, element);
        if (title.empty())
            continue;
        const SIZE size = TextSize(dc, title);
        Text(dc, (area.left + area.right - size.cx) / 2, area.top, title);
        // Only a title that is present takes room; the legend and the plot both start below this
        // new top.
        area.top += size.cy + kMargin;
    }

    // Legend at the right.
    SelectObject(dc, FontAt(chart, kChartLegendFont));
    int legendY = area.top;
    for (const TLegendEntry &entry : LegendEntries(chart)) {
        const int x = area.right - extents.Right + kMargin;
        const SIZE size = TextSize(dc, "Ag");
        {
            TBrushPen paint(dc, entry.Colour);
            Rectangle(dc, x, legendY + (size.cy - kLegendBox) / 2, x + kLegendBox, legendY + (size.cy + kLegendBox) / 2);
        }
        Text(dc, x + kLegendBox + kMargin, legendY, entry.Name);
        legendY += size.cy + 2;
    }

    SelectObject(dc, FontAt(chart, 0));
    const int lineHeight = TextSize(dc, "Ag").cy;
    RECT plot{area.left, area.top + extents.Pad, area.right - extents.Right, area.bottom};
    // A pie has no axes, so it leaves before room is taken for value and point labels.
    if (Gallery(chart) == kGalleryPie) {
        if (plot.right > plot.left && plot.bottom > plot.top)
            DrawPie(chart, dc, plot);
        SelectObject(dc, oldFont);
        return;
    }
    plot.left += extents.Left;
    plot.bottom -= lineHeight + kMargin;
    // Too little room for a plot: the titles and legend stay, and the caller's font is restored as
    // on the other ways out.
    if (plot.right - plot.left < 2 || plot.bottom - plot.top < 2) {
        SelectObject(dc, oldFont);
        return;
    }

    // Value axis: labels, grid lines, the unit text above it.
    const TRange range = ValueRange(chart);
    const std::int32_t grid = chart.Scalar(kCfxGridWord);
    HPEN gridPen = CreatePen(PS_SOLID, 1, RGB(208, 208, 208));
    HGDIOBJ oldPen = SelectObject(dc, gridPen);
    const double height = plot.bottom - plot.top;
    for (int k = 0; k <= 100; ++k) {
        const double v = range.Min + k * range.Step;
        // The tolerance keeps the last tick when rounding lifts it just over the maximum: for 0 to
        // 0.3 by 0.1, three steps give slightly more than 0.3.
        if (v > range.Max + range.Step * 1e-6)
            break;
        const int y = int(std::lround(plot.bottom - (v - range.Min) / (range.Max - range.Min) * height));
        const std::string label = Number(v);
        Text(dc, plot.left - kMargin - TextSize(dc, label).cx, y - lineHeight / 2, label);
        if (grid & kGridValueAxis) {
            MoveToEx(dc, plot.left, y, nullptr);
            LineTo(dc, plot.right, y);
        }
    }
    Text(dc, area.left, area.top, chart.Text(kCfxTitles, 0));

    // Category axis: labels under the slots, grid lines between them.
    const std::int32_t labels = IsSingle(chart) ? kCfxPointLegends : kCfxPointLabels;
    if (chart.Points > 0) {
        const double slot = double(plot.right - plot.left) / chart.Points;
        for (std::uint32_t j = 0; j < chart.Points; ++j) {
            const std::string &label = chart.Text(labels, std::int32_t(j));
            const int center = int(std::lround(plot.left + slot * (j + 0.5)));
            Text(dc, center - TextSize(dc, label).cx / 2, plot.bottom + kMargin / 2, label);
            // The first slot has no line at its left edge because the value axis is drawn there.
            if ((grid & kGridCategoryAxis) && j > 0) {
                const int x = int(std::lround(plot.left + slot * j));
                MoveToEx(dc, x, plot.top, nullptr);
                LineTo(dc, x, plot.bottom);
            }
        }
    }
    // The pen has to be deselected before it is deleted.
    SelectObject(dc, oldPen);
    DeleteObject(gridPen);

    // Drawn after the grid and before the axes, so the series cover the grid lines and the axes
    // stay visible on top.
    DrawSeries(chart, dc, plot, range);

    // The axes themselves.
    HPEN axisPen = CreatePen(PS_SOLID, 1, ink);
    oldPen = SelectObject(dc, axisPen);
    MoveToEx(dc, plot.left, plot.top, nullptr);
    LineTo(dc, plot.left, plot.bottom);
    LineTo(dc, plot.right, plot.bottom);
    SelectObject(dc, oldPen);
    DeleteObject(axisPen);
    SelectObject(dc, oldFont);
}
