// lvchart32: the chart control. A child window that keeps the properties and
// the values fed to it and draws them with GDI, on screen and into any
// device context (printer, preview). All entries are stdcall with 32-bit
// arguments and are exported undecorated; a property or font call answers 1
// on success. Texts are ANSI.
#pragma once

#include <windows.h>

#include <cstdint>

// Value types of the property calls.
enum : std::uint32_t {
    kChartTypeShort = 2,  // 16-bit integer
    kChartTypeLong = 3,   // 32-bit integer
    kChartTypeDouble = 5, // 64-bit floating point
    kChartTypeText = 8,   // the pointer is the zero-terminated text itself
    kChartTypeBool = 11,  // 32-bit 0 or 1
    // cfxGetProp only: one element of a number array (TChartNumberQuery).
    kChartTypeNumberItem = 0x105,
};

// The control's property numbers the drawing understands.
enum : std::int32_t {
    kCfxCurrentSeries = 1,
    kCfxStyle = 5,        // low byte the gallery type, bits below
    kCfxLeftExtent = 11,  // read only: room left of the plot
    kCfxRightExtent = 12, // read only: room right of the plot (the legend)
    kCfxGridWord = 19,    // bit 1 value-axis grid lines, bit 2 category-axis grid lines
    kCfxFeedStarted = 49,
    kCfxFeedValue = 50,   // the next value of an open feed
    kCfxPadExtent = 62,   // read only: the plot's inner padding
    kCfxValues = 83,      // values by index into the current series
    kCfxAxis = 88,        // 0 minimum, 1 maximum, 2 step, 3 factor
    kCfxTitles = 91,      // 0 value-axis unit, 2 chart title, 3 single series name
    kCfxPointLegends = 92,
    kCfxSeriesLegends = 93,
    kCfxPointLabels = 94,
    kCfxColours = 99,     // 0 the text and axes, others kept
    kCfxBackground = 35,
};

// Gallery types (low byte of the style word) and style bits.
enum : std::uint32_t {
    kGalleryLines = 1,
    kGalleryBars = 2,
    kGalleryCurve = 3,
    kGalleryMarkers = 4,
    kGalleryPie = 5,
    kGalleryArea = 6,
    kGalleryXY = 8,
    kStyleLegend = 0x1000,
    kStyleMarkers = 0x4000,
    kStyleSingle = 0x10000,
};
enum : std::int32_t {
    kGridValueAxis = 1 << 1,
    kGridCategoryAxis = 1 << 2,
};

// Font slots of cfxSetFont: 2 the title, 7 the legend, the others the axes.
constexpr int kChartFontSlots = 8;
constexpr int kChartTitleFont = 2;
constexpr int kChartLegendFont = 7;

// Fill colours of series (or of points of a single moment and of a pie),
// repeated after the last.
constexpr COLORREF kChartColours[] = {RGB(0, 0, 192),   RGB(192, 0, 0),   RGB(0, 160, 0),   RGB(200, 160, 0),
                                      RGB(128, 0, 128), RGB(0, 160, 160), RGB(255, 128, 0), RGB(96, 96, 96)};
constexpr int kChartColourCount = int(sizeof kChartColours / sizeof kChartColours[0]);

// Commands of the control's right-click menu (sent to the control window):
// the gallery type base + type, and the legend switch.
constexpr WORD kChartMenuGallery = 100;
constexpr WORD kChartMenuLegend = 200;

// cfxGetProp with type 8 reads one element of a text array: Index in,
// the text (cut to 255 characters) out.
struct TChartTextQuery {
    std::int32_t Index;
    char Text[256];
};

// cfxGetProp with type kChartTypeNumberItem reads one element of a number
// array: Index in, the number (0 when never set) out.
struct TChartNumberQuery {
    std::int32_t Index;
    double Value;
};

// The data feed mode of the values (cfxOpenData, cfxCloseData).
constexpr std::int32_t kChartFeedValues = 1;

// A feed larger than this many values is refused.
constexpr std::uint32_t kChartMostValues = 1u << 20;

extern "C" {
std::uint32_t __stdcall cfxCreate(HWND parent);
std::uint32_t __stdcall cfxDestroy(std::uint32_t control);
std::uint32_t __stdcall cfxSetProp(std::uint32_t control, std::int32_t property, std::uint32_t type, const void *value);
std::uint32_t __stdcall cfxGetProp(std::uint32_t control, std::int32_t property, std::uint32_t type, void *value);
std::uint32_t __stdcall cfxSetArrayProp(std::uint32_t control, std::int32_t property, std::int32_t index,
                                        std::uint32_t type, const void *value);
std::uint32_t __stdcall cfxOpenData(std::uint32_t control, std::int32_t mode, std::uint32_t low, std::uint32_t high);
std::uint32_t __stdcall cfxCloseData(std::uint32_t control, std::int32_t mode);
std::uint32_t __stdcall cfxSetFont(std::uint32_t control, std::int32_t index, std::uint32_t font);
std::uint32_t __stdcall cfxPaint(std::uint32_t control, HDC dc, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height, std::int32_t frame, std::int32_t reserved);
}
