// The chart window: an MDI child that computes its chart definition and
// feeds titles, fonts, axis scaling, labels, legends and values to the chart
// control, reloads when the accounting data change, keeps the style the user
// chose in the control, and prints and previews the chart.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "reports/chart_computation.h"
#include "reports/chart_definitions.h"
#include "reports/printout.h"
#include "ui/doc_window.h"

inline constexpr int16_t kChartWindowHelp = 2010;
enum : std::uint16_t {
    cmChartFontsChanged = 45009,
    cmChartDataChanged = 50010,
    cmChartRecalculate = 50011,
    cmChartToWord = 50017,
    cmChartToExcel = 50018,
    cmChartToCalc = 50020,
    cmChartToWriter = 50023,
    cmChartPlainCopy = 50021,
};
// The chart window's second and third style words and its fixed switch.
inline constexpr std::int32_t kChartSecondStyle = 0x248FE03F;
inline constexpr std::int32_t kChartThirdStyle = 0x1BFB1FEC;

class TChartWindow : public TDocWindow {
public:
    TChartWindow(TWindowBase *parent, std::shared_ptr<TChartDefinition> definition);
    ~TChartWindow() override;

    std::uint32_t Control = 0;
    HWND ControlWindow = nullptr;
    // Shared with the list: a definition deleted from the list stays valid
    // here, and Reload and SaveStyle notice that it is gone.
    std::shared_ptr<TChartDefinition> Definition;
    std::unique_ptr<TChartDoc> Chart;

    const char *ClassName() override;
    void FillClassInfo(WNDCLASSEXA &info) override;
    bool Dispatch(TMessage &msg) override;
    void AfterCreate() override;
    bool CanClose() override;
    void OnCommand(TMessage &msg) override;
    void OnDestroy(TMessage &msg) override;
    void OnSize(TMessage &msg) override;
    bool CommandEnabled(std::uint16_t command) override;

    void Reload();
    void SaveStyle();
    bool InList() const;
    // Exports a copy of the definition to that target; true when exported.
    bool ExportTo(std::uint8_t target);

private:
    void MakeFonts();
    void DeleteFonts();
    void FeedChart();
    void FeedAxis();
    bool FeedValues(int points);
    void FeedLabels();
    void FeedLegends();
    HFONT Fonts[3] = {}; // "ChartHdr", "ChartXY", "ChartLeg"
};

// Draws the chart window's control on the page.
class TChartPrintout : public TPrintout {
public:
    explicit TChartPrintout(TChartWindow *window);
    void BeginPageDC(HDC target, SIZE pageSize) override;
    void PrintPage(HDC dc, int page, std::uint32_t flags, const RECT &band) override;

private:
    TChartWindow *Window;
    POINT RecordedOrigin{0, 0};
    SIZE RecordedExtent{0, 0};
};

// Shows a definition in its chart window, or hands it to its office
// application. Nil when no window was made.
TWindowBase *OpenChart(const std::shared_ptr<TChartDefinition> &definition);
// Shows the chart in its chart window: activates the open window of that
// definition, else makes one as an MDI child of the main window.
TWindowBase *OpenChartWindow(const std::shared_ptr<TChartDefinition> &definition);
// The program's chart list for the link command chart(name); nil while no
// chart definitions are loaded.
TChartDefinitionList *ChartList();
// The first chart whose name equals the text, both upper-cased and trimmed
// of blanks (the link command's search); nil when there is none.
std::shared_ptr<TChartDefinition> FindChartByLinkName(std::string_view name);
