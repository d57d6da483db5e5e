// The office style of a chart as the style dialog edits it: a type index
// and four groups of check boxes, converted to and from the definition's
// office fields; and the dialog itself.
#pragma once

#include <cstdint>
#include <functional>

#include "reports/chart_definitions.h"
#include "ui/dialog.h"

class TButtonGroup;
class TComboField;

#pragma pack(push, 1)
struct TChartStyleRecord {
    enum : std::uint16_t { kLine = 0, kBar = 1, kPie = 2, kDonut = 3, kArea = 4, kNet = 5 };
    enum : std::uint16_t { k3D = 1, kStacked = 2, kLines = 4, kMarkers = 8, kLegend = 16 };
    std::uint16_t Type = kLine;
    std::uint16_t Options = 0;
    std::uint16_t Labels = 0; // 1 category, 2 value, 4 percentage
    std::uint16_t XGrid = 0;  // 1 major, 2 minor grid lines
    std::uint16_t YGrid = 0;
    bool operator==(const TChartStyleRecord &) const = default;
};
#pragma pack(pop)
static_assert(sizeof(TChartStyleRecord) == 10);

TChartStyleRecord StyleRecordFromOffice(const TChartStyleBlock &style);
void StyleRecordToOffice(const TChartStyleRecord &record, TChartStyleBlock &style);

// The check boxes a type leaves enabled, one mask per group.
struct TChartStyleMasks {
    std::uint16_t Options, Labels, XGrid, YGrid;
};
TChartStyleMasks ChartStyleMasks(std::uint16_t type);

class TChartStyleDialog : public TDialog {
public:
    TChartStyleDialog(TWindowBase *parent, const char *templateName, int width, int height, const char *title,
                      std::uint8_t barKind, TChartStyleRecord &record);

    TChartStyleRecord &Record; // taken from the controls on OK
    TComboField *Type = nullptr;
    TButtonGroup *Options = nullptr, *Labels = nullptr, *XGrid = nullptr, *YGrid = nullptr;

    bool BuildControls() override;
    void SetupControls() override;
    void UpdateControls() override;
    void EndModal(int result) override;
    std::uint16_t CurrentType();
};

// Runs the style dialog over the record; true on OK (the record then holds
// what the user chose).
bool RunChartStyleDialog(TWindowBase *parent, TChartStyleRecord &record);
// Tests: called once the dialog shows.
extern std::function<void(TDialog &)> ChartStyleDialogShownHook;
