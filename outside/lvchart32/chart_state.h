// lvchart32: what one control keeps, and the parts that share it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "outside/lvchart32/lvchart32.h"

struct TChartState {
    HWND Window = nullptr;
    std::uint32_t Style = kGalleryLines;
    std::map<std::int32_t, std::int32_t> Scalars;
    std::map<std::int32_t, std::map<std::int32_t, std::string>> Texts;
    std::map<std::int32_t, std::map<std::int32_t, double>> Numbers;
    HFONT Fonts[kChartFontSlots] = {};
    // Fed values, point by point, each point holding Series values.
    std::uint32_t Series = 0;
    std::uint32_t Points = 0;
    std::vector<double> Values;
    std::size_t Fed = 0;
    bool Feeding = false;

    std::int32_t Scalar(std::int32_t property) const
    {
        const auto it = Scalars.find(property);
        return it == Scalars.end() ? 0 : it->second;
    }
    const std::string &Text(std::int32_t property, std::int32_t index) const;
    double Value(std::uint32_t point, std::uint32_t series) const
    {
        const std::size_t at = std::size_t(point) * Series + series;
        return at < Values.size() ? Values[at] : 0.0;
    }
};

// The control behind a handle; nullptr for anything that is not a live control.
TChartState *ChartOf(std::uint32_t control);
HINSTANCE ChartModule();
bool RegisterChartClass();
void UnregisterChartClass();

// The extents the control reports (properties 11, 12 and 62) for a drawing
// width, measured with the control's fonts.
struct TChartExtents {
    int Left = 0;
    int Right = 0;
    int Pad = 0;
};
TChartExtents MeasureExtents(const TChartState &chart, HDC dc);
// Draws the whole chart into rect of dc.
void DrawChart(const TChartState &chart, HDC dc, const RECT &rect);
