// The chart properties dialog and its series list.
#include "reports/chart_prop_dialog.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "reports/chart_item_dialog.h"
#include "reports/dialog_link.h"
#include "reports/report_window.h"
#include "reports/table_window.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"
#include "ui/message.h"

// Lets the user edit a chart definition on a private copy and puts the result into the chart list
// on OK. RunChartPropDialog builds the dialog, whose constructor makes the copy; LoadRecord or
// NewRecord show it in the controls, and StoreRecord reads them back, checks them and writes the
// definition. Simple values travel as one TChartPropRecord, so a byte comparison can tell whether
// anything changed. The series list is outside that record: it edits the copy directly and reports
// through its Changed flag. The office style has no control of its own and waits in the dialog's
// Style until it is read back with the rest.
std::function<void(TDialog &)> ChartPropDialogShownHook;

namespace {

enum : std::uint16_t {
    kTextPropCaption = 14223,
    kTextName = 14677,
    kTextEditChart = 14678,
    kTextNewChart = 14680,
    kTextSeries = 14681,
    kTextDynamics = 14682,
    kTextSingle = 14683,
    kTextKind = 14685,
    kTextXSource = 14688,
    kTextWorkingPeriod = 14689,
    kTextExpressions = 14690,
    kTextFrom = 14691,
    kTextTo = 14692,
    kTextStep = 14693,
    kTextStyleButton = 14819,
    kTextTarget = 15241,
    kTextTargetWindow = 15242,
    kTextTargetDefault = 15243,
    kTextFirstPeriodKind = 15441, // every day .. year starts: step kinds 1..7
    kTextColumnName = 14400,
    kTextColumnKind = 14694,
    kTextColumnExpression = 14695,
    kTextFirstItemKind = 14696,
};
constexpr std::int16_t kPropHelp = 2008;
constexpr int kStepKinds = 7, kSeriesRows = 6;
constexpr std::int32_t kItemNameColumn = 0x10014, kItemKindColumn = 0x10005, kItemExpressionColumn = 0x50032;

std::string Text(std::uint16_t id) { return LoadResString(id).Str(); }

// Cuts the text to fit and terminates it: a 100-byte name put into the 79-byte Name field keeps 78
// bytes. Bytes after the terminator are left as they were, so records that are to be compared must
// start zeroed.
template <std::size_t N> void CopyText(char (&field)[N], const std::string &text)
{
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Each new node goes in front of the list so far, so counting down from 7 leaves kind 1 first. The
// list position is therefore the step kind less one, which ShowRecord and ReadControls rely on.
TStringNode *StepKindNames()
{
    TListNode *list = nullptr;
    for (int kind = kStepKinds; kind >= 1; --kind)
        list = NewResStringNode(std::uint16_t(kTextFirstPeriodKind + kind - 1), list);
    return static_cast<TStringNode *>(list);
}

// Built from the back as well: the chart window ends up first, the default second and Writer last.
// The position is used directly as the target code, so the order here must follow the target
// constants.
TStringNode *TargetNames()
{
    TListNode *list = nullptr;
    for (const char *name : {"LibreOffice Writer", "LibreOffice Calc", "MS Word", "MS Excel"})
        if (TStringNode *node = NewStringNode(ShortStr(name), list))
            list = node;
    list = NewResStringNode(kTextTargetDefault, list);
    return NewResStringNode(kTextTargetWindow, list);
}

} // namespace

// The record starts zeroed, which also clears ItemCount, Reserved and the bytes behind the short
// strings. Without that StoreRecord's byte comparison could see differences that are not there.
TChartPropRecord ChartPropRecordOf(const TChartDefinition &definition)
{
    TChartPropRecord record{};
    CopyText(record.Name, definition.Name);
    record.Kind = definition.Single ? 1 : 0;
    record.XSource = definition.FromExpressions ? 1 : 0;
    record.StepKind = definition.StepKind;
    CopyText(record.From, definition.FromExpression);
    CopyText(record.To, definition.ToExpression);
    record.Target = definition.Style.Target;
    record.Style = StyleRecordFromOffice(definition.Style);
    return record;
}

void ApplyChartPropRecord(const TChartPropRecord &record, bool styleEdited, TChartDefinition &definition)
{
    definition.FromExpression = record.From;
    definition.ToExpression = record.To;
    definition.Single = record.Kind != 0;
    // A single-moment chart has no X axis source, so the flag is dropped for it even if the
    // disabled combo still says expressions: Kind 1 with XSource 1 stores false.
    definition.FromExpressions = record.Kind == 0 && record.XSource != 0;
    definition.StepKind = std::uint8_t(record.StepKind);
    // The target goes before the style, because changing it may convert the style; an edited style
    // record is then written over the converted one.
    SetChartTarget(definition, std::uint8_t(std::min<std::uint16_t>(record.Target, kChartTargetWriter)));
    if (styleEdited)
        StyleRecordToOffice(record.Style, definition.Style);
}

// ---- the series list ----

TChartItemListView::TChartItemListView(TWindowBase *parent, TChartDefinition &definition)
    : TTableView(parent, tvsVertLines | tvsHorzLines | tvsRowCursor), Definition(definition)
{
    ViewKind = 2;
}

const char *TChartItemListView::SettingsSection() { return "ChartItems"; }
int TChartItemListView::RowCount() { return int(Definition.Items.size()); }
int TChartItemListView::ColumnCount() { return 3; }

// Null when the list is empty or the cursor stands outside it. The pointer leads into Items, so it
// must not be kept across an insertion or deletion there.
TChartItem *TChartItemListView::Current()
{
    return CurRow >= 0 && CurRow < RowCount() ? &Definition.Items[std::size_t(CurRow)] : nullptr;
}

TStringValueNode *TChartItemListView::RowItems(int row)
{
    if (row == kHeaderRow)
        return ReportCells({{Text(kTextColumnName), kItemNameColumn},
                            {Text(kTextColumnKind), kItemKindColumn},
                            {Text(kTextColumnExpression), kItemExpressionColumn}});
    if (row < 0 || row >= RowCount())
        return nullptr;
    const TChartItem &item = Definition.Items[std::size_t(row)];
    // Item kinds have consecutive texts from kTextFirstItemKind, so kind 1 takes text 14697. Kinds
    // above 2 are shown with the text of kind 2.
    return ReportCells({{item.Name, 0}, {Text(std::uint16_t(kTextFirstItemKind + std::min<int>(item.Kind, 2))), 0},
                        {item.Expression, 0}});
}

bool TChartItemListView::CommandEnabled(std::uint16_t command)
{
    switch (command) {
    // Editing and deleting stay enabled even with no current series; DoCommand then finds
    // Current() null and does nothing.
    case cmEditRow:
    case cmNewRow:
    case cmInsertRow:
    case cmDeleteSelection: return true;
    case cmOpenRow: return Current() != nullptr;
    default: return TTableView::CommandEnabled(command);
    }
}

// Commands handled here are set to 0 at the end to mark them as used up; those passed to the base
// class return earlier and keep whatever value it leaves.
void TChartItemListView::DoCommand(std::uint16_t &command)
{
    TWindowBase *parent = WindowObjectFromHandle(TableViewFrame(this));
    switch (command) {
    case cmEditRow:
    case cmOpenRow:
        if (TChartItem *item = Current(); item && RunChartItemDialog(parent, Definition, item)) {
            // StoreRecord's record comparison does not cover the series, so every successful edit,
            // insertion or deletion has to set this flag, or OK would treat the chart as
            // unchanged.
            Changed = true;
            ReloadItems();
        }
        break;
    case cmNewRow:
    case cmInsertRow:
        // A null item asks the item dialog for a new series; afterwards the cursor moves to the
        // last row.
        if (RunChartItemDialog(parent, Definition, nullptr)) {
            Changed = true;
            ReloadItems();
            TableViewGoTo(this, CurColumn, RowCount() - 1);
        }
        break;
    case cmDeleteSelection:
        if (const TChartItem *item = Current()) {
            if (!AskYesNo(parent, Text(kTextAskDeleteSeries) + "\r\"" + item->Name + "\""))
                break;
            // The item pointer is not valid for this row after the erase, so its name is used in
            // the question beforehand.
            Definition.Items.erase(Definition.Items.begin() + CurRow);
            Changed = true;
            ReloadItems();
        }
        break;
    default: TTableView::DoCommand(command); return;
    }
    command = 0;
}

// Deleting the last row leaves the cursor past the end: with three rows and the cursor on row 2,
// two rows remain and it moves to row 1. An empty list has no row to go to, and Current() then
// gives null.
void TChartItemListView::ReloadItems()
{
    TableViewReload(this);
    if (CurRow >= RowCount() && RowCount() > 0)
        TableViewGoTo(this, CurColumn, RowCount() - 1);
}

// ---- the dialog ----

TChartPropDialog::TChartPropDialog(TWindowBase *parent, const char *templateName, int width, int height,
                                   const char *title, std::uint8_t barKind, std::shared_ptr<TChartDefinition> current)
    : TRecordDialog(parent, templateName, width, height, title, barKind, nullptr, false), Original(std::move(current))
{
    HelpContext = kPropHelp;
    NewMode = Original == nullptr;
    // A new chart starts from an unnamed definition. Working must stay the same object while the
    // dialog lives, since the series list holds a reference to it.
    Working = Original ? CopyChartDefinition(*Original) : std::make_unique<TChartDefinition>("", false, false);
}

bool TChartPropDialog::BuildControls()
{
    // The length limits are taken from the record's fields less the terminator, 78 characters here
    // and 63 for the two expressions, so typed text fits when ReadControls copies it.
    Name = new (std::nothrow) TInputField(this, 2, 2, 50, 1, sizeof Kept.Name - 1);
    Kind = TComboField::CreateDropDownList(this, 2, 5, ResTextList({kTextDynamics, kTextSingle}));
    XSource = TComboField::CreateDropDownList(this, 22, 5, ResTextList({kTextWorkingPeriod, kTextExpressions}));
    StepKind = TComboField::CreateDropDownList(this, 44, 5, StepKindNames());
    From = new (std::nothrow) TInputField(this, 2, 8, 10, 1, sizeof Kept.From - 1);
    To = new (std::nothrow) TInputField(this, 22, 8, 10, 1, sizeof Kept.To - 1);
    Target = TComboField::CreateDropDownList(this, 44, 8, TargetNames());
    // The null tests come first, so no control that failed to be created reaches AddControl; the
    // first failure ends the chain and the build.
    if (!Name || !Kind || !XSource || !StepKind || !From || !To || !Target ||
        !AddControl(Name, Text(kTextName).c_str()) || !AddControl(Kind, Text(kTextKind).c_str()) ||
        !AddControl(XSource, Text(kTextXSource).c_str()) || !AddControl(StepKind, Text(kTextStep).c_str()) ||
        !AddControl(From, Text(kTextFrom).c_str()) || !AddControl(To, Text(kTextTo).c_str()) ||
        !AddControl(Target, Text(kTextTarget).c_str()) ||
        !AddGridButton(44, 10, 16, 1, ShownCaption(Text(kTextStyleButton).c_str()).c_str(), kCmChartStyle))
        return false;
    // The embedded table receives the working definition as an untyped pointer, and the factory
    // casts it back to build the view on it.
    Items = TTableWindow::CreateEmbedded<TMadeTableWindow>(
        this, Working.get(), [](TTableWindow &frame, void *definition) -> TTableView * {
            return new (std::nothrow) TChartItemListView(&frame, *static_cast<TChartDefinition *>(definition));
        });
    ItemList = Items ? dynamic_cast<TChartItemListView *>(Items->View) : nullptr;
    return ItemList && PlaceRecordControl(*this, Items, 2, 13, kSeriesRows, Text(kTextSeries).c_str()) &&
           TRecordDialog::BuildControls() && AddStandardButtons(sbOk | sbCancel);
}

void TChartPropDialog::SetupControls()
{
    TRecordDialog::SetupControls();
    if (Name && Name->HWnd)
        SetFocus(Name->HWnd);
    // Called last, so the hook finds the base setup done and the focus set.
    if (ChartPropDialogShownHook)
        ChartPropDialogShownHook(*this);
}

namespace {

void ShowRecord(TChartPropDialog &dialog, const TChartPropRecord &record)
{
    dialog.Name->SetText(ShortStr(record.Name));
    std::uint16_t kind = record.Kind ? 1 : 0, source = record.XSource ? 1 : 0;
    // Turns the step kind into a list position: kind 3 gives 2. A kind outside 1 to 7 selects
    // position 4, which reads back as kind 5.
    std::uint16_t step = record.StepKind >= 1 && record.StepKind <= kStepKinds ? record.StepKind - 1 : 4;
    std::uint16_t target = std::min<std::uint16_t>(record.Target, kChartTargetWriter);
    dialog.Kind->TransferData(&kind, tdSetData);
    dialog.XSource->TransferData(&source, tdSetData);
    dialog.StepKind->TransferData(&step, tdSetData);
    dialog.From->SetText(ShortStr(record.From));
    dialog.To->SetText(ShortStr(record.To));
    dialog.Target->TransferData(&target, tdSetData);
    dialog.Relayout();
}

} // namespace

bool TChartPropDialog::LoadRecord()
{
    // Kept is the state StoreRecord compares with later. The style is also put aside, because
    // ReadControls takes it from there.
    Kept = ChartPropRecordOf(*Working);
    Style = Kept.Style;
    ShowRecord(*this, Kept);
    return true;
}

bool TChartPropDialog::NewRecord()
{
    // Kept stays all zero while the controls show the defaults. StoreRecord demands a name first,
    // so the record of a new chart differs from Kept at least in its name and is never passed over
    // as unchanged.
    Kept = TChartPropRecord{};
    const TChartPropRecord shown = ChartPropRecordOf(*Working);
    Style = shown.Style;
    ShowRecord(*this, shown);
    return true;
}

ShortStr TChartPropDialog::Caption(bool newRecord) { return LoadResString(newRecord ? kTextNewChart : kTextEditChart); }

// The reverse of ShowRecord: the step position gets 1 added again, so position 2 becomes kind 3.
// The zeroed start keeps the bytes comparable with Kept.
TChartPropRecord TChartPropDialog::ReadControls()
{
    TChartPropRecord record{};
    CopyText(record.Name, Name->GetText().Str());
    Kind->TransferData(&record.Kind, tdGetData);
    XSource->TransferData(&record.XSource, tdGetData);
    std::uint16_t step = 0;
    StepKind->TransferData(&step, tdGetData);
    record.StepKind = std::uint16_t(step + 1);
    CopyText(record.From, From->GetText().Str());
    CopyText(record.To, To->GetText().Str());
    Target->TransferData(&record.Target, tdGetData);
    record.Style = Style;
    return record;
}

void TChartPropDialog::UpdateControls()
{
    TRecordDialog::UpdateControls();
    // Nothing can be read from the controls before their windows exist.
    if (!Kind || !Kind->HWnd)
        return;
    const TChartPropRecord record = ReadControls();
    const bool dynamics = record.Kind == 0;
    // A single-moment chart uses none of these four fields. A dynamics chart uses the step kind
    // with the working period, or the from and to expressions instead.
    EnableControl(XSource, dynamics);
    EnableControl(StepKind, dynamics && record.XSource == 0);
    EnableControl(From, dynamics && record.XSource != 0);
    EnableControl(To, dynamics && record.XSource != 0);
    // The office style does not apply to a chart shown in its own window, so the button waits for
    // another target.
    if (TDialogButton *style = BarButtonWithCommand(kCmChartStyle))
        EnableControl(style, record.Target != kChartTargetWindow);
}

void TChartPropDialog::OnBarButton(std::uint16_t &command)
{
    if (command != kCmChartStyle) {
        TRecordDialog::OnBarButton(command);
        return;
    }
    command = 0;
    EditStyle();
}

// The first time, a chart still shown in its window gets the office style
// its control style converts to, as the new target would give it.
void TChartPropDialog::EditStyle()
{
    if (!StyleEdited && Working->Style.Target == kChartTargetWindow) {
        // The conversion runs on a throwaway copy, so Working keeps its own style and target until
        // OK.
        auto copy = CopyChartDefinition(*Working);
        ApplyChartPropRecord(ReadControls(), false, *copy);
        Style = StyleRecordFromOffice(copy->Style);
    }
    // From here on StoreRecord writes Style into the definition, and a further visit continues
    // with it instead of converting again.
    StyleEdited = true;
    RunChartStyleDialog(this, Style);
}

bool TChartPropDialog::StoreRecord()
{
    const TChartPropRecord record = ReadControls();
    const std::string name = record.Name;
    if (name.empty()) {
        ShowErrorBox(this, Text(kTextChartNameMissing));
        return false;
    }
    // With nothing changed the caller still gets the definition, but the list is not marked as
    // modified.
    if (std::memcmp(&record, &Kept, sizeof record) == 0 && !ItemList->Changed) {
        Stored = Original;
        return true;
    }
    TChartDefinitionList &list = ChartDefinitions();
    // Finding the edited definition under its own name is no clash. For a new chart Original is
    // null, so any chart found with that name refuses it.
    if (const auto other = list.Find(name); other && other != Original) {
        ShowErrorBox(this, Text(kTextChartNameTaken) + " \"" + name + "\"");
        return false;
    }
    ApplyChartPropRecord(record, StyleEdited, *Working);
    Working->Name = name;
    if (Original) {
        // Worked out before the assignment below, after which both names would be equal.
        const bool renamed = Original->Name != name;
        *Original = *Working;
        if (renamed)
            list.Reorder(Original.get());
        Stored = Original;
    } else {
        // The list gets a copy of its own, because Working stays with the dialog and its series
        // view.
        Stored = std::shared_ptr<TChartDefinition>(CopyChartDefinition(*Working));
        list.Insert(Stored);
    }
    list.Modified = true;
    return true;
}

std::shared_ptr<TChartDefinition> RunChartPropDialog(TWindowBase *parent,
                                                     const std::shared_ptr<TChartDefinition> &current)
{
    auto *dialog = TDialog::CreateBuilt<TChartPropDialog>(parent, 30, 5, Text(kTextPropCaption).c_str(), bkBottom,
                                                          current);
    if (!dialog)
        return nullptr;
    std::shared_ptr<TChartDefinition> stored;
    const int result = ExecDialogWithData(dialog, nullptr);
    // Stored has to be fetched before the dialog is disposed of. The pointer is checked first, as
    // the dialog may already be gone when the modal loop ends.
    if (result == IDOK && IsValidPtr(dialog))
        stored = dialog->Stored;
    if (IsValidPtr(dialog))
        DisposeObject(dialog);
    return stored;
}
