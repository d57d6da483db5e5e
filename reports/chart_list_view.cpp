// The chart list view, its window and the chooser.
#include "reports/chart_list_view.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/message_box.h"
#include "core/res_text.h"
#include "reports/chart_prop_dialog.h"
#include "reports/chart_window.h"
#include "reports/table_window.h"
#include "ui/dialog_utils.h"
#include "ui/message.h"
#include "ui/select_dialog.h"

// A row number, not a definition, so it can point past the end after charts were deleted;
// RunChartChooser checks it before use.
int LastChosenChart = 0;

namespace {

constexpr std::uint16_t kTextColumnName = 14400, kTextColumnKind = 14684, kTextDynamics = 14682,
                        kTextSingle = 14683;
// The low part is the width: 0x32 is the 50 characters that RowItems takes as the least width of
// the name column.
constexpr std::int32_t kNameColumn = 0x50032, kKindColumn = 0x1000C;
constexpr std::uint16_t kListStyle = 112, kListWindowStyle = 0x100;

} // namespace

// The mode is fixed here: it adds the list window's style bit and later decides what Enter does in
// DoCommand.
TChartListView::TChartListView(TWindowBase *parent, std::uint8_t mode)
    : TReportWindow(parent, std::uint16_t(kListStyle | (mode ? kListWindowStyle : 0))), Mode(mode)
{
    EnableTransfer();
}

const char *TChartListView::SettingsSection() { return "ChartTable"; }

ShortStr TChartListView::GetTitle() { return LoadResString(kTextChartListTitle); }

bool TChartListView::LoadData()
{
    // The result is not used; the methods of the view read ChartDefinitionList instead.
    ChartDefinitions();
    return RegisterReportWindow(this);
}

// A list that is not there counts as empty, which also keeps Current and RowItems from reaching
// into it.
int TChartListView::RowCount() { return ChartDefinitionList ? int(ChartDefinitionList->Count()) : 0; }

// The shared pointer keeps the definition alive for the caller even if it leaves the list
// meanwhile.
std::shared_ptr<TChartDefinition> TChartListView::Current()
{
    if (!ChartDefinitionList || CurRow < 0 || CurRow >= RowCount())
        return nullptr;
    return ChartDefinitionList->Entries()[std::size_t(CurRow)];
}

TStringValueNode *TChartListView::RowItems(int row)
{
    if (row == kHeaderRow) {
        // The name column: at least its 50 characters, else the widest name.
        int widest = TableViewColumnWidthFor(this, kNameColumn) - TableViewColumnWidthFor(this, tcPixels);
        if (ChartDefinitionList)
            for (const auto &definition : ChartDefinitionList->Entries())
                widest = std::max(widest, TableViewTextWidth(this, ShortStr(definition->Name)));
        // The width bits are replaced by the pixel width, capped at the mask so that a very long
        // name cannot spill into the flag bits.
        const std::int32_t name = (kNameColumn & ~tcWidthMask) | tcPixels | std::min(widest, int(tcWidthMask));
        return ReportCells({{LoadResString(kTextColumnName).Str(), name},
                            {LoadResString(kTextColumnKind).Str(), kKindColumn}});
    }
    if (row < 0 || row >= RowCount())
        return nullptr;
    const TChartDefinition &definition = *ChartDefinitionList->Entries()[std::size_t(row)];
    return ReportCells({{definition.Name, 0}, {LoadResString(definition.Single ? kTextSingle : kTextDynamics).Str(), 0}});
}

// Reading gives the current row; writing makes the given row current.
std::uint16_t TChartListView::TransferData(void *buffer, int direction)
{
    // Without a current row the buffer keeps what the caller put there.
    if (buffer && direction == tdGetData && CurRow >= 0 && CurRow < RowCount()) {
        const std::uint16_t row = std::uint16_t(CurRow);
        std::memcpy(buffer, &row, sizeof row);
    } else if (buffer && direction == tdSetData) {
        std::uint16_t row = 0;
        // A row past the end is ignored and the current row stays.
        std::memcpy(&row, buffer, sizeof row);
        if (row < RowCount())
            TableViewGoTo(this, 0, row);
    }
    return sizeof(std::uint16_t);
}

void TChartListView::DeleteCurrent()
{
    // Holding the pointer here keeps the name and the object valid through the question and the
    // removal.
    const auto definition = Current();
    if (!definition)
        return;
    const std::string question = LoadResString(kTextAskDeleteChart).Str() + "\r\"" + definition->Name + "\"";
    if (!AskYesNo(WindowObjectFromHandle(TableViewFrame(this)), question))
        return;
    // An open chart window keeps its definition and finds it gone.
    ChartDefinitionList->Remove(definition.get());
    // Marks the list as changed, since the removal is made in memory here.
    ChartDefinitionList->Modified = true;
    TableViewReload(this);
}

void TChartListView::EditDefinition(const std::shared_ptr<TChartDefinition> &definition)
{
    // A null definition asks for a new chart. A null answer means nothing was stored, and the list
    // is left alone.
    const auto stored = RunChartPropDialog(WindowObjectFromHandle(TableViewFrame(this)), definition);
    if (!stored)
        return;
    TableViewReload(this);
    // The stored definition is looked up again after the reload because it may be new or stand in
    // another row.
    const int row = ChartDefinitionList ? ChartDefinitionList->IndexOf(stored.get()) : -1;
    if (row >= 0)
        TableViewGoTo(this, CurColumn, row);
}

void TChartListView::DoCommand(std::uint16_t &command)
{
    // The common report commands get their turn first; one handled there comes back as 0 and ends
    // at the first case.
    ReportWindowCommand(this, command);
    switch (command) {
    case 0: return;
    case cmOpenRow:
        // In the chooser Enter tells the host that a row was chosen; in the list window it opens
        // the properties.
        if (Mode == 0)
            TableViewNotifyHost(this);
        else if (Current())
            EditDefinition(Current());
        break;
    case cmEditRow:
        if (Current())
            EditDefinition(Current());
        break;
    case cmNewRow:
    case cmInsertRow:
        EditDefinition(nullptr);
        break;
    case cmDeleteSelection:
        DeleteCurrent();
        break;
    default: TReportWindow::DoCommand(command); return;
    }
    command = 0;
}

// The chooser edits, adds and deletes as the list window does; only Enter
// differs (it chooses).
bool TChartListView::CommandEnabled(std::uint16_t command)
{
    // The edit and delete commands are enabled without looking at the rows, since DoCommand does
    // nothing for them when there is no current definition.
    switch (command) {
    case cmDeleteSelection:
    case cmEditRow:
    case cmNewRow:
    case cmInsertRow: return true;
    case cmPrint:
    case cmPrintPreview:
    case cmPrintNow: return true;
    default: return TReportWindow::CommandEnabled(command);
    }
}

TTableWindow *MakeChartListWindow(TWindowBase *parent)
{
    // The callback makes the view in mode 1 inside the new frame; the frame alone is returned.
    auto *window = TTableWindow::Create<TMadeTableWindow>(
        parent, twPlain, nullptr, LoadResString(kTextChartListTitle).Str().c_str(),
        [](TTableWindow &frame, void *) -> TTableView * { return new (std::nothrow) TChartListView(&frame, 1); });
    if (!window)
        return nullptr;
    window->Kind = kChartListWindowKind;
    window->HelpIdValue = kChartListHelp;
    // A frame without a window is of no use to the caller, so it is disposed of here and null is
    // returned.
    if (!window->CreateHandle()) {
        DisposeObject(window);
        return nullptr;
    }
    return window;
}

namespace {

// Puts the same list view, in mode 0, into a selection dialog.
class TChartChooser : public TSelectDialog {
public:
    using TSelectDialog::TSelectDialog;

    TWindow *MakeList(void *) override
    {
        auto *window = TTableWindow::CreateEmbedded<TMadeTableWindow>(
            this, nullptr,
            [](TTableWindow &frame, void *) -> TTableView * { return new (std::nothrow) TChartListView(&frame, 0); });
        if (window)
            window->HelpIdValue = kChartChooserHelp;
        return window;
    }
};

} // namespace

std::shared_ptr<TChartDefinition> RunChartChooser()
{
    if (!ChartDefinitionList || ChartDefinitionList->Count() == 0)
        return nullptr;
    auto *dialog = TSelectDialog::CreateWithButtons<TChartChooser>(
        nullptr, nullptr, LoadResString(kTextChartChooserTitle).Str().c_str());
    if (!dialog)
        return nullptr;
    dialog->HelpContext = kChartChooserHelp;
    // Goes in as the row to start on and comes back as the row chosen. With a last choice of 4 and
    // three charts left, the dialog starts on row 0.
    std::uint16_t chosen = std::uint16_t(LastChosenChart < int(ChartDefinitionList->Count()) ? LastChosenChart : 0);
    // The user can delete charts inside the chooser, so the list and the row are checked again
    // after it closes.
    if (!ExecDialogConfirmed(dialog, &chosen) || !ChartDefinitionList || chosen >= ChartDefinitionList->Count())
        return nullptr;
    LastChosenChart = chosen;
    return ChartDefinitionList->Entries()[chosen];
}
