// The chart properties dialog (name, kind, X axis, target, office style and
// the series) and the series list inside it. The dialog works on a copy of
// the definition; only OK puts the changes into the list, in place for a
// definition being edited, so an open chart window sees them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "reports/chart_definitions.h"
#include "reports/chart_style_dialog.h"
#include "reports/table_view.h"
#include "ui/record_dialog.h"

class TButtonGroup;
class TComboField;
class TInputField;
class TTableWindow;

inline constexpr std::uint16_t kCmChartStyle = 14581;
inline constexpr std::uint16_t kTextAskDeleteSeries = 14687;
inline constexpr std::uint16_t kTextChartNameMissing = 14711;
inline constexpr std::uint16_t kTextChartNameTaken = 14712;

#pragma pack(push, 1)
// What the dialog's controls hold; compared byte for byte with the record
// the dialog was loaded with to tell whether anything changed.
struct TChartPropRecord {
    char Name[79];
    std::uint16_t Kind;    // 0 dynamics, 1 single moment
    std::uint16_t XSource; // 0 working period, 1 expressions
    std::uint16_t StepKind;
    char From[64];
    char To[64];
    std::uint16_t Target;
    std::uint32_t ItemCount;
    std::uint32_t Reserved;
    TChartStyleRecord Style;
};
#pragma pack(pop)
static_assert(sizeof(TChartPropRecord) == 233);

TChartPropRecord ChartPropRecordOf(const TChartDefinition &definition);
// Puts the record's values into the definition (the name aside): the
// flags, step kind, expressions and the target (whose change from the
// chart window converts the style); the style record only when the style
// dialog was used.
void ApplyChartPropRecord(const TChartPropRecord &record, bool styleEdited, TChartDefinition &definition);

// The series of the definition being edited.
class TChartItemListView : public TTableView {
public:
    TChartItemListView(TWindowBase *parent, TChartDefinition &definition);

    TChartDefinition &Definition;
    bool Changed = false;

    const char *SettingsSection() override;
    int RowCount() override;
    int ColumnCount() override;
    TStringValueNode *RowItems(int row) override;
    bool CommandEnabled(std::uint16_t command) override;
    void DoCommand(std::uint16_t &command) override;

    TChartItem *Current();
    void ReloadItems();
};

class TChartPropDialog : public TRecordDialog {
public:
    // current: the definition to edit, nil for a new chart.
    TChartPropDialog(TWindowBase *parent, const char *templateName, int width, int height, const char *title,
                     std::uint8_t barKind, std::shared_ptr<TChartDefinition> current);

    std::shared_ptr<TChartDefinition> Original; // nil for a new chart
    std::unique_ptr<TChartDefinition> Working;
    TChartPropRecord Kept{};
    // The office style as the style dialog left it.
    TChartStyleRecord Style{};
    bool StyleEdited = false;
    // The definition OK stored (the new one once it is in the list).
    std::shared_ptr<TChartDefinition> Stored;

    TInputField *Name = nullptr, *From = nullptr, *To = nullptr;
    TComboField *Kind = nullptr, *XSource = nullptr, *StepKind = nullptr, *Target = nullptr;
    TTableWindow *Items = nullptr;
    TChartItemListView *ItemList = nullptr;

    bool BuildControls() override;
    void SetupControls() override;
    void UpdateControls() override;
    void OnBarButton(std::uint16_t &command) override;
    bool HasRecords() override { return true; }
    bool CanMove(bool) override { return false; }
    bool LoadRecord() override;
    bool NewRecord() override;
    bool StoreRecord() override;
    ShortStr Caption(bool newRecord) override;

    TChartPropRecord ReadControls();
    void EditStyle();
};

// Runs the dialog over the definition (nil: a new chart); the definition
// stored on OK, nil otherwise.
std::shared_ptr<TChartDefinition> RunChartPropDialog(TWindowBase *parent,
                                                     const std::shared_ptr<TChartDefinition> &current);
// Tests: called once the dialog shows.
extern std::function<void(TDialog &)> ChartPropDialogShownHook;
