// The chart (kind 6): a block of cells that shows a chart object which the
// blank's code fills. The element keeps the chart object's stored settings
// as they stand until the chart object itself is built; its own stored data
// follows the common record:
//   variable name, main, bottom, left, right title
//                  length byte + cp1251 text each (empty: one 0 byte)
//   gallery        uint16
//   style          32 bits
//   reserved style 32 bits
//   decimals       16 bits
//   scale          64-bit IEEE float (kept as its bits: stored unchanged)
//   point type     16 bits
//   grid           16 bits
// The declaration scope travels in the flag byte: bit 1 common, else bit 0
// local, else by default.
#pragma once

#include <cstdint>
#include <string>

#include "blanks/model/blank_element.h"

struct TChartSettings {
    std::string Variable;
    std::string MainTitle, BottomTitle, LeftTitle, RightTitle;
    std::uint16_t Gallery = 1;
    std::uint32_t Style = 0;
    std::uint32_t ReservedStyle = 0;
    std::int16_t Decimals = 0;
    std::uint64_t ScaleBits = 0;
    std::int16_t PointType = 0;
    std::uint16_t Grid = 0;

    // Answer whether the stream status is still 0; texts longer than 255
    // characters are refused on reading (a length byte cannot say more).
    bool Load(TBaseStream& stream);
    bool Store(TBaseStream& stream) const;
};

class TChartElement : public TBlankElement {
public:
    static constexpr std::uint8_t kFlagLocal = 0x01;
    static constexpr std::uint8_t kFlagCommon = 0x02;

    TChartSettings Chart;

    TChartElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    // 0 by default, 1 local, 2 common.
    int Declaration() const;
    // type "chart", "variable", "decl", location, "title", "headers" with
    // "bottom", "left", "right", then "gallery", "point_type", "chart_type"
    // and "grid". Reading takes the location alone: the form lacks the
    // decimals, scale and reserved style a chart needs.
    bool StoreXml(TBlankXmlCursor& cursor) override;
    void Assign(const TBlankElement& source) override;
    // "График " and the variable name.
    ShortStr TypeName() const override;

protected:
    bool LoadOwnData(TBaseStream& stream) override { return Chart.Load(stream); }
    bool StoreOwnData(TBaseStream& stream) override { return Chart.Store(stream); }
};

bool ElementIsChart(const TBlankElement* element);
