// lvchart32.dll: the entries: the control's life, its properties, the data
// feed, fonts and drawing into a caller's device context.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "outside/lvchart32/chart_state.h"

namespace {

// Turns the integer types into one 32-bit value; a boolean becomes exactly 0 or 1. A null pointer
// or another type returns false and leaves out untouched, so callers can refuse the call before
// storing anything.
bool ReadScalar(std::uint32_t type, const void *value, std::int32_t &out)
{
    if (!value)
        return false;
    switch (type) {
    case kChartTypeShort: out = *static_cast<const std::int16_t *>(value); return true;
    case kChartTypeLong: out = *static_cast<const std::int32_t *>(value); return true;
    case kChartTypeBool: out = *static_cast<const std::int32_t *>(value) != 0; return true;
    default: return false;
    }
}

// Requests nothing while a feed is open; cfxCloseData asks for the repaint once at the end. The
// background is not erased because painting covers the whole client area.
void Redraw(TChartState &chart)
{
    if (!chart.Feeding)
        InvalidateRect(chart.Window, nullptr, FALSE);
}

// Measured afresh with the window's own device context on each call, so a changed font, scaling or
// legend shows up at once. A property other than left or right gets the padding.
std::int32_t Extent(TChartState &chart, std::int32_t property)
{
    HDC dc = GetDC(chart.Window);
    const TChartExtents e = MeasureExtents(chart, dc);
    ReleaseDC(chart.Window, dc);
    return property == kCfxLeftExtent ? e.Left : property == kCfxRightExtent ? e.Right : e.Pad;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    // Windows does not remove a DLL's window classes when the DLL is unloaded, and this class
    // points at a window procedure inside it.
    if (reason == DLL_PROCESS_DETACH)
        UnregisterChartClass();
    return TRUE;
}

// Returns the window handle as the control's number, or 0 on failure. The control fills the
// parent's client area as it is now; this code does not follow later size changes of the parent.
std::uint32_t __stdcall cfxCreate(HWND parent)
{
    if (!IsWindow(parent) || !RegisterChartClass())
        return 0;
    auto *chart = new TChartState;
    RECT r{};
    GetClientRect(parent, &r);
    // The state travels as the creation parameter, and ChartProc attaches it to the window at
    // WM_NCCREATE. From then on the window owns it.
    chart->Window = CreateWindowExA(0, "LvChart32Control", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                    r.right, r.bottom, parent, nullptr, ChartModule(), chart);
    if (!chart->Window) {
        delete chart;
        return 0;
    }
    // Window handles carry only 32 significant bits, so the cast loses nothing and ChartOf can
    // rebuild the handle.
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(chart->Window));
}

// Must run on the thread that created the control, as DestroyWindow requires. Afterwards the state
// pointer is dangling and must not be used.
std::uint32_t __stdcall cfxDestroy(std::uint32_t control)
{
    TChartState *chart = ChartOf(control);
    if (!chart)
        return 0;
    DestroyWindow(chart->Window); // the window frees the state
    return 1;
}

// The type decides where a value goes: text and doubles to element 0 of their arrays, integers to
// the scalars. Two properties are special: the style has its own field, and a double for the feed
// property is appended to the open feed.
std::uint32_t __stdcall cfxSetProp(std::uint32_t control, std::int32_t property, std::uint32_t type, const void *value)
{
    TChartState *chart = ChartOf(control);
    if (!chart)
        return 0;
    if (type == kChartTypeText) {
        chart->Texts[property][0] = value ? static_cast<const char *>(value) : "";
        Redraw(*chart);
        return 1;
    }
    if (type == kChartTypeDouble) {
        if (!value)
            return 0;
        const double v = *static_cast<const double *>(value);
        if (property != kCfxFeedValue) {
            chart->Numbers[property][0] = v;
            return 1;
        }
        // Values are taken only between cfxOpenData and cfxCloseData, and no more than the
        // announced count.
        if (!chart->Feeding || chart->Fed >= chart->Values.size())
            return 0;
        // An infinite or NaN value is stored as 0 but still uses up its place, so the later ones
        // stay aligned. With 2 series the fourth value lands at index 3, which is point 1, series
        // 1.
        chart->Values[chart->Fed++] = std::isfinite(v) ? v : 0.0;
        return 1;
    }
    std::int32_t v = 0;
    if (!ReadScalar(type, value, v))
        return 0;
    if (property == kCfxStyle)
        chart->Style = std::uint32_t(v);
    else
        chart->Scalars[property] = v;
    Redraw(*chart);
    return 1;
}

// The type also decides what value must point to: a text or number-item read needs its query
// structure with Index filled in, the others a plain variable.
std::uint32_t __stdcall cfxGetProp(std::uint32_t control, std::int32_t property, std::uint32_t type, void *value)
{
    TChartState *chart = ChartOf(control);
    if (!chart || !value)
        return 0;
    if (type == kChartTypeText) {
        auto *query = static_cast<TChartTextQuery *>(value);
        const std::string &text = chart->Text(property, query->Index);
        // One byte is held back for the terminating zero, so longer texts are cut to 255
        // characters.
        const std::size_t n = std::min<std::size_t>(text.size(), sizeof query->Text - 1);
        std::memcpy(query->Text, text.data(), n);
        query->Text[n] = 0;
        return 1;
    }
    if (type == kChartTypeNumberItem) {
        auto *query = static_cast<TChartNumberQuery *>(value);
        // Set first, so an element that was never stored reads as 0 and the call still succeeds.
        query->Value = 0.0;
        const auto array = chart->Numbers.find(property);
        if (array != chart->Numbers.end())
            if (const auto item = array->second.find(query->Index); item != array->second.end())
                query->Value = item->second;
        return 1;
    }
    if (type == kChartTypeLong && property == kCfxFeedValue) {
        *static_cast<std::int32_t *>(value) = std::int32_t(chart->Fed); // how many values were fed
        return 1;
    }
    if (type == kChartTypeDouble) {
        // The last fed value for the feed property, else the number kept.
        const auto kept = chart->Numbers.find(property);
        *static_cast<double *>(value) = property == kCfxFeedValue ? (chart->Fed ? chart->Values[chart->Fed - 1] : 0.0)
                                        : kept != chart->Numbers.end() && kept->second.count(0) ? kept->second.at(0)
                                                                                               : 0.0;
        return 1;
    }
    std::int32_t v = 0;
    if (property == kCfxStyle)
        v = std::int32_t(chart->Style);
    else if (property == kCfxLeftExtent || property == kCfxRightExtent || property == kCfxPadExtent)
        v = Extent(*chart, property);
    else
        v = chart->Scalar(property);
    switch (type) {
    // Only the low 16 bits survive: a style of 0x11001 reads as 0x1001, without the single bit.
    // Read the style as a 32-bit integer.
    case kChartTypeShort: *static_cast<std::int16_t *>(value) = std::int16_t(v); return 1;
    case kChartTypeLong:
    case kChartTypeBool: *static_cast<std::int32_t *>(value) = v; return 1;
    default: return 0;
    }
}

// Elements live in maps, so indexes may come in any order and with gaps, and a repeated index
// replaces the old element.
std::uint32_t __stdcall cfxSetArrayProp(std::uint32_t control, std::int32_t property, std::int32_t index,
                                        std::uint32_t type, const void *value)
{
    TChartState *chart = ChartOf(control);
    if (!chart || index < 0 || index >= std::int32_t(kChartMostValues))
        return 0;
    switch (type) {
    case kChartTypeText: chart->Texts[property][index] = value ? static_cast<const char *>(value) : ""; break;
    case kChartTypeDouble:
        if (!value)
            return 0;
        chart->Numbers[property][index] = *static_cast<const double *>(value);
        break;
    default: {
        std::int32_t v = 0;
        if (!ReadScalar(type, value, v))
            return 0;
        // Integers share the number arrays with doubles, which hold any 32-bit integer exactly.
        // They are read back as number items, not through the scalars.
        chart->Numbers[property][index] = v;
    }
    }
    Redraw(*chart);
    return 1;
}

std::uint32_t __stdcall cfxOpenData(std::uint32_t control, std::int32_t mode, std::uint32_t low, std::uint32_t high)
{
    TChartState *chart = ChartOf(control);
    // Only the low 16 bits of each count are used, and the size check follows the masking. 1024 by
    // 1024 is exactly the limit and is accepted.
    low &= 0xFFFF;
    high &= 0xFFFF;
    if (!chart || std::uint64_t(low) * high > kChartMostValues)
        return 0;
    // Other feeds (the x positions, mode 6) come as array items; the
    // values stay.
    if (mode != kChartFeedValues)
        return 1;
    chart->Series = low;
    chart->Points = high;
    // Opening discards the previous values. Two series of 12 points give 24 zeros, and places that
    // are not fed afterwards stay 0.
    chart->Values.assign(std::size_t(low) * high, 0.0);
    chart->Fed = 0;
    chart->Feeding = true;
    return 1;
}

std::uint32_t __stdcall cfxCloseData(std::uint32_t control, std::int32_t mode)
{
    TChartState *chart = ChartOf(control);
    if (!chart)
        return 0;
    if (mode != kChartFeedValues)
        return 1;
    // Must be cleared before Redraw, which does nothing while a feed is open.
    chart->Feeding = false;
    Redraw(*chart);
    return 1;
}

std::uint32_t __stdcall cfxSetFont(std::uint32_t control, std::int32_t index, std::uint32_t font)
{
    TChartState *chart = ChartOf(control);
    if (!chart || index < 0 || index >= kChartFontSlots)
        return 0;
    // Only the handle is kept, so the caller still owns the font and must keep it alive while the
    // chart uses it. Passing 0 returns the slot to the default font.
    chart->Fonts[index] = reinterpret_cast<HFONT>(std::uintptr_t(font));
    Redraw(*chart);
    return 1;
}

std::uint32_t __stdcall cfxPaint(std::uint32_t control, HDC dc, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height, std::int32_t, std::int32_t)
{
    TChartState *chart = ChartOf(control);
    if (!chart || !dc || width < 0 || height < 0)
        return 0;
    // Width and height are distances to the last pixel, while a RECT excludes its right and bottom
    // edges. From x = 0 a width of 99 gives a right edge of 100.
    const RECT rect{x, y, x + width + 1, y + height + 1};
    // DrawChart changes the text colour and background mode, so the caller's settings are saved
    // around it.
    const int saved = SaveDC(dc);
    DrawChart(*chart, dc, rect);
    RestoreDC(dc, saved);
    return 1;
}

} // extern "C"
