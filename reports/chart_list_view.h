// The list of chart definitions: the chart list window (Enter and the edit
// command open the properties dialog, the new commands make a chart,
// delete asks first) and the chart chooser (Enter chooses).
#pragma once

#include <cstdint>
#include <memory>

#include "reports/chart_definitions.h"
#include "reports/report_window.h"

class TTableWindow;
class TWindowBase;

inline constexpr std::uint16_t kChartListWindowKind = 75;
inline constexpr std::int16_t kChartListHelp = 2004;
inline constexpr std::int16_t kChartChooserHelp = 2009;
inline constexpr std::uint16_t kTextChartChooserTitle = 14676;
inline constexpr std::uint16_t kTextChartListTitle = 14679;
inline constexpr std::uint16_t kTextAskDeleteChart = 14686;

class TChartListView : public TReportWindow {
public:
    // mode 1: the chart list window; 0: the chooser.
    TChartListView(TWindowBase *parent, std::uint8_t mode);

    std::uint8_t Mode = 1;
    // The current row's definition; nil without one.
    std::shared_ptr<TChartDefinition> Current();

    const char *SettingsSection() override;
    TStringValueNode *RowItems(int row) override;
    ShortStr GetTitle() override;
    int RowCount() override;
    bool LoadData() override;
    void DoCommand(std::uint16_t &command) override;
    bool CommandEnabled(std::uint16_t command) override;
    std::uint16_t TransferData(void *buffer, int direction) override;

private:
    void DeleteCurrent();
    // The properties dialog over the definition (nil: a new one); the list
    // is reloaded on the stored definition.
    void EditDefinition(const std::shared_ptr<TChartDefinition> &definition);
};

// The list window over a new view (parent nil: the main window's MDI
// client); nil when it cannot be made.
TTableWindow *MakeChartListWindow(TWindowBase *parent);
// The chooser's row of the last choice (0 at program start).
extern int LastChosenChart;
// Runs the chooser when there are charts; the chosen definition, nil when
// cancelled or when there is none.
std::shared_ptr<TChartDefinition> RunChartChooser();
