// The chart element's dialogs in the blank editor: the parameters (variable
// and its scope, main title, kind of chart, point type, decimals, styles
// and grid) and, behind its titles button, the four titles. Each edits a
// record in its controls and hands it back on OK; Cancel leaves it alone.
#pragma once

#include <cstdint>

#include "ui/dialog.h"

class TButtonGroup;
class TComboField;
class TInputField;
class TNumberField;

#pragma pack(push, 1)
// Texts are length-prefixed (a length byte, then up to 255 characters).
struct TChartTitlesRecord {
    char Main[256] = {};
    char Bottom[256] = {};
    char Left[256] = {};
    char Right[256] = {};
};
static_assert(sizeof(TChartTitlesRecord) == 1024);

// The controls' data in their order, then the three titles the titles
// dialog edits.
struct TChartParamsRecord {
    char Variable[256] = {};
    std::uint16_t Declare = 0;     // 0 by default, 1 local, 2 common
    char Title[256] = {};
    std::uint16_t Gallery = 0;     // gallery - 1
    std::uint16_t PointType = 0;
    std::int32_t Decimals = 0;
    std::uint16_t Styles = 0;      // the check boxes, see ChartStyleBitOfBox
    std::uint16_t Grid = 0;        // bit 0 vertical, bit 1 horizontal
    char Bottom[256] = {};
    char Left[256] = {};
    char Right[256] = {};
};
#pragma pack(pop)

// The chart style bit of check box k of the styles group: 3D, points, from
// zero, cluster, values, horizontal, together, legend.
std::uint32_t ChartStyleBitOfBox(int box);
constexpr int kChartStyleBoxes = 8;

class TChartTitlesDialog : public TDialog {
public:
    using TDialog::TDialog;
    static TChartTitlesDialog* Create(TWindowBase* parent);
    bool BuildControls() override;
    TInputField* Titles[4] = {};
};

class TChartParamsDialog : public TDialog {
public:
    static constexpr std::uint16_t kCmTitles = 887;

    using TDialog::TDialog;
    // record: where the titles button keeps the bottom, left and right
    // titles while the dialog runs.
    static TChartParamsDialog* Create(TWindowBase* parent, TChartParamsRecord& record);
    bool BuildControls() override;
    // The titles button runs the titles dialog on the main title of the
    // field and the record's other three.
    void OnBarButton(std::uint16_t& command) override;

    TChartParamsRecord* Record = nullptr;
    TInputField* Variable = nullptr;
    TComboField* Declare = nullptr;
    TInputField* Title = nullptr;
    TComboField* Gallery = nullptr;
    TComboField* PointType = nullptr;
    TNumberField* Decimals = nullptr;
    TButtonGroup* Styles = nullptr;
    TButtonGroup* Grid = nullptr;
};

// Each runs its dialog over the record; true for OK. A dialog that cannot
// be built counts as cancelled.
bool RunChartTitlesDialog(TWindowBase* parent, TChartTitlesRecord& record);
bool RunChartParamsDialog(TWindowBase* parent, TChartParamsRecord& record);
