// The chart of a filled blank: the chart element with a hidden lvchart32
// control that the view hands the chart object's settings, titles, ranges,
// labels, data and legends (ConfigureChart), and that draws the chart into
// the viewer's window or onto the printed page when asked. The blank's code
// fills the chart object; every refresh configures the control anew. A
// recalculation keeps the view (the viewing machine keeps charts).
#pragma once

#include <windows.h>

#include <cstdint>

#include "blanks/elements/chart_element.h"
#include "blanks/viewer/element_view.h"

class TCellMetrics;
class TViewerHost;

class TChartElementView : public TChartElement, public TElementView {
public:
    using TChartElement::TChartElement;
    ~TChartElementView() override;

    // The control, hidden, on the host's window, then configured; false
    // (and no chart drawn) when the chart module or the control is missing.
    bool AttachControl(TViewerHost& host);
    std::uint32_t Control() const { return control_; }

    // Hands the control everything from the chart object; false at the
    // first step the control refuses.
    bool ConfigureChart();

    // Nothing for a chart without series or points.
    void Paint(HDC dc, const TCellMetrics& screen) override;
    void PaintAux(HDC dc, const TCellMetrics& page) override;

    bool ExchangeValue(int, TArchiveRecord&) override { return false; }
    // Configures the chart again and repaints its place.
    void RefreshControl() override;
    bool TakeFocus() override { return false; }

private:
    bool HasData() const;
    RECT PixelRect(const TCellMetrics& metrics) const;
    bool SetColours(bool printing);
    bool PassSettings();
    bool PassFont();
    bool PassTitleSpaces();
    bool PassTitles();
    bool PassPointLabels(double minimum, double maximum);
    bool PassData();
    bool PassXPositions();
    bool PassLegends();

    TViewerHost* host_ = nullptr;
    std::uint32_t control_ = 0;
    HFONT font_ = nullptr;
};
