// The chart (kind 6): a block of cells that shows a chart object which the
// blank's code fills. The element owns the chart object; its variable name
// is the element's. Its own stored data follows the common record: the
// chart object's stored form (blanks/model/chart_variable.h), read as
// outside input (values out of range read as the defaults).
// The declaration scope travels in the flag byte: bit 1 common, else bit 0
// local, else by default.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "blanks/model/blank_element.h"
#include "blanks/model/chart_variable.h"

struct TChartObjectDisposer {
    void operator()(TChartVariable* chart) const;
};
using TChartObjectPtr = std::unique_ptr<TChartVariable, TChartObjectDisposer>;

class TChartElement : public TBlankElement {
public:
    static constexpr std::uint8_t kFlagLocal = 0x01;
    static constexpr std::uint8_t kFlagCommon = 0x02;

    // A fresh chart with an empty name; none only when memory is short,
    // and then loading and storing fail.
    TChartObjectPtr Chart;

    // A new chart placed by the editor covers 15 columns and 7 lines.
    static constexpr std::int32_t kNewWidth = 15, kNewHeight = 7;

    TChartElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    // 0 by default, 1 local, 2 common.
    int Declaration() const;
    void SetDeclaration(int declaration);
    // type "chart", "variable", "decl" (none by default), location, "title",
    // "headers" with "bottom", "left", "right", then "gallery",
    // "point_type", "chart_type" and "grid".
    bool StoreXml(TBlankXmlCursor& cursor) override;
    // The same form back, so that a blank keeps its charts through XML;
    // decimals, scale and reserved style are not in it and keep their
    // defaults, values out of range keep theirs.
    bool LoadXml(TBlankXmlCursor& cursor) override;
    void Assign(const TBlankElement& source) override;
    // "График " and the variable name.
    ShortStr TypeName() const override;
    void HandleMargins(RECT& margins, const TCellMetrics& screen) const override
    {
        WidenHandleMargins(*this, margins, screen);
    }
    // The placeholder: a double frame over the element's cells reaching
    // half a line above and below, with the program's chart icon inside.
    void Paint(HDC dc, const TCellMetrics& screen) override { DrawPlaceholder(dc, screen); }
    void PaintAux(HDC dc, const TCellMetrics& page) override { DrawPlaceholder(dc, page); }
    // The chart parameters dialog. On OK the chart takes the name (an
    // empty one keeps the old), scope, titles, kind, point type, styles,
    // grid and decimals; values out of range keep the old ones.
    bool EditProperties(TWindowBase* parent, TElementBounds& repaint) override;

protected:
    bool LoadOwnData(TBaseStream& stream) override;
    bool StoreOwnData(TBaseStream& stream) override;

private:
    void DrawPlaceholder(HDC dc, const TCellMetrics& metrics);
};

bool ElementIsChart(const TBlankElement* element);
// The element's chart object (none for other elements) and its name.
TChartVariable* ChartElementChart(const TBlankElement* element);
std::string ChartElementVariable(const TBlankElement* element);
