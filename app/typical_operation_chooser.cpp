/*
 * Lets the user pick an operation from a modal list in which folders are rows that lead one level
 * down. The caller's choice structure is shared by the dialog, which holds it as its Argument, and
 * the table, which reads the list and the filters from it. Opening a row and pressing OK both end
 * in CanClose, which enters a folder or writes the chosen operation into the structure. The
 * structure must therefore outlive the dialog, as it does in ChooseTypicalOperationRow.
 */
#include "app/typical_operation_chooser.h"

#include <windows.h>

#include <algorithm>

#include "core/list_nodes.h"
#include "core/res_text.h"
#include "reports/table_window.h"
#include "ui/dialog_utils.h"
#include "ui/select_dialog.h"

namespace {

constexpr std::uint16_t kTextTitle = 14016, kTextHeader = 14400, kTextPlain = 22206;
constexpr int kMinimumRows = 15;

// The rows of one level; the view's levels are the folders entered.
class TTypicalOperationTable : public TTableView {
 public:
  TTypicalOperationTable(TWindowBase* parent, TTypicalOperationChoice& choice)
      : TTableView(parent, tvsVertLines | tvsHorzLines | tvsRowCursor | tvsFolders), Choice(choice) {
    ViewKind = 2;
    Fill();
  }

  TTypicalOperationChoice& Choice;
  std::vector<std::string> Prefixes;
  std::vector<TTypicalOperationEntry> Rows;

  void Fill() {
    // Prefixes has one entry for each folder entered. Cutting it to Level drops the deeper ones
    // once a folder is left; at Level 0 none remain, and the rows of level 1 are fetched without a
    // prefix.
    Prefixes.resize(std::size_t(std::max(0, Level)));
    Rows = Choice.List ? TypicalOperationRows(*Choice.List, Choice.KindMask, Choice.SourceFilter, Level + 1,
                                              Prefixes.empty() ? std::string() : Prefixes.back())
                       : std::vector<TTypicalOperationEntry>();
  }
  int RowCount() override { return int(Rows.size()); }
  int ColumnCount() override { return 1; }
  TStringValueNode* RowItems(int row) override {
    if (row == kHeaderRow) return NewStringValueNode(LoadResString(kTextHeader), tcStretch | 60, nullptr);
    if (row < 0 || row >= RowCount()) return nullptr;
    const TTypicalOperationEntry& entry = Rows[std::size_t(row)];
    // Folder rows show the folder picture.
    return NewStringValueNode(ShortStr(entry.Text), 0, nullptr);
  }
  bool LoadData() override {
    Fill();
    // The dialog's title names the folder shown.
    if (HWND dialog = HWnd ? TableViewFrame(this) : nullptr) SetWindowTextA(dialog, GetCaption().Str().c_str());
    return true;
  }
  // The range is checked before Rows is indexed, so EnterFolder may use the row once this has
  // answered true.
  bool IsFolderRow(int row) override { return row >= 0 && row < RowCount() && Rows[std::size_t(row)].IsFolder; }
  bool EnterFolder(int row) override {
    if (!IsFolderRow(row)) return false;
    // The count fits a Level that already includes the folder being entered: at Level 2 one prefix
    // is kept and the new one makes two, just as many as Fill keeps for that level.
    Prefixes.resize(std::size_t(std::max(0, Level - 1)));
    Prefixes.push_back(Rows[std::size_t(row)].Text);
    return true;
  }
  ShortStr GetCaption() override {
    std::string caption = LoadResString(kTextTitle).Str();
    if (!Prefixes.empty() && Level > 0) caption += " / " + Prefixes.back();
    return ShortStr(caption);
  }
  void DoCommand(std::uint16_t& command) override {
    if (command == cmOpenRow) {
      // Posted, not sent, so that this command is finished before the dialog acts on OK. Clearing
      // the command marks it as handled.
      if (HWND dialog = TableViewFrame(this)) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      command = 0;
      return;
    }
    TTableView::DoCommand(command);
  }
  // Opens the folders of the name down to its row.
  void PositionOn(const std::string& name) {
    // Goes one folder deeper in each round and ends at a plain row, at a folder that cannot be
    // entered or at a name not in the list. In the last case the cursor stays on the deepest part
    // that was found.
    for (int depth = 1;; ++depth) {
      int levels = 0;
      const std::string text = TypicalOperationLevels(name, depth, levels);
      const auto at = std::find_if(Rows.begin(), Rows.end(), [&](const auto& row) { return row.Text == text; });
      if (at == Rows.end()) return;
      // Entering a level can refill Rows and make the iterator invalid, so the row number and the
      // folder flag are read from it before that call.
      const int row = int(at - Rows.begin());
      TableViewGoTo(this, 0, row);
      if (!at->IsFolder || !TableViewEnterLevel(this, row)) return;
    }
  }
};

class TTypicalOperationChooser : public TSelectDialog {
 public:
  using TSelectDialog::TSelectDialog;
  TTypicalOperationTable* Table = nullptr;

  TTypicalOperationChoice& Choice() { return *static_cast<TTypicalOperationChoice*>(Argument); }

  TWindow* MakeList(void* argument) override {
    auto* window = TTableWindow::CreateEmbedded<TMadeTableWindow>(
        this, argument, [](TTableWindow& list, void* owner) -> TTableView* {
          return new (std::nothrow) TTypicalOperationTable(&list, *static_cast<TTypicalOperationChoice*>(owner));
        });
    // The cast relies on the function above making no other class of view. Table stays nil when
    // the window could not be made.
    Table = window != nullptr ? static_cast<TTypicalOperationTable*>(window->View) : nullptr;
    return window;
  }
  int VisibleRows() override {
    int levels = 0, tops = 0;
    std::vector<std::string> seen;
    const TTypicalOperationList* list = Choice().List;
    // Counts the different top-level names of the whole list, whatever the filters hide.
    // "Bank:In", "Bank:Out" and "Cash" give 2, which the minimum raises to 15; 20 different names
    // give 20 rows.
    for (int i = 0; list && i < list->Count(); ++i) {
      std::string top = TypicalOperationLevels(list->At(i)->Name, 1, levels);
      if (std::find(seen.begin(), seen.end(), top) == seen.end()) seen.push_back(std::move(top)), ++tops;
    }
    return std::max(kMinimumRows, tops);
  }
  SIZE ListExtent(TWindow* list, int rows) override { return static_cast<TTableWindow*>(list)->EmbeddedSize(rows); }
  bool BuildControls() override {
    if (!TSelectDialog::BuildControls() || !AddStandardButtons(sbOk) ||
        !AddBarButton(LoadResString(kTextSelectFind).Str().c_str(), kCmSelectFind, 0))
      return false;
    if (Choice().OfferPlain && !AddBarButton(LoadResString(kTextPlain).Str().c_str(), IDNO, dbEndsDialog))
      return false;
    return AddStandardButtons(sbCancel);
  }
  void SetupControls() override {
    TSelectDialog::SetupControls();
    // Done after the base setup and before the hook, which thus finds the list already standing on
    // the start name.
    if (Table && !Choice().StartName.empty()) Table->PositionOn(Choice().StartName);
    if (TypicalOperationChooserShownHook) TypicalOperationChooserShownHook(*this);
  }
  bool CanClose() override {
    if (!TSelectDialog::CanClose() || Table == nullptr) return false;
    const int row = Table->CurRow;
    if (row < 0 || row >= Table->RowCount()) return false;
    if (Table->IsFolderRow(row)) {
      // OK on a folder opens it and refuses the close, so the dialog can end with IDOK only on an
      // operation's row.
      TableViewEnterLevel(Table, row);
      return false;
    }
    // Copied out now, because the table's rows do not outlast the dialog.
    Choice().Index = Table->Rows[std::size_t(row)].Index;
    Choice().Text = Table->Rows[std::size_t(row)].Text;
    return true;
  }
};

}  // namespace

void (*TypicalOperationChooserShownHook)(TDialog& dialog) = nullptr;

TTableView* TypicalOperationChooserTable(TDialog& dialog) {
  auto* chooser = dynamic_cast<TTypicalOperationChooser*>(&dialog);
  return chooser ? chooser->Table : nullptr;
}

int ChooseTypicalOperationRow(TWindowBase* parent, TTypicalOperationChoice& choice) {
  // The structure may still hold an earlier answer; -1 lets the test after the dialog tell whether
  // a row was taken.
  choice.Index = -1;
  choice.Text.clear();
  auto* dialog = TSelectDialog::Create<TTypicalOperationChooser>(parent, &choice, LoadResString(kTextTitle).Str().c_str());
  if (dialog == nullptr) return IDCANCEL;
  const int result = ExecDialogWithData(dialog, nullptr);
  DisposeObject(dialog);
  if (result == IDOK && choice.Index < 0) return IDCANCEL;
  return result;
}
