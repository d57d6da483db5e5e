// The chart window's commands: adding and editing through the account
// dialog, deleting accounts with their postings and balances, cut, copy and
// paste over the level's prefix, opening a level below an account, clearing
// the whole chart and the reloads on the program's notifications.
#include <algorithm>
#include <cstring>
#include <memory>

#include "accounting/account_dialog.h"
#include "accounting/data_files.h"
#include "accounting/account_dialogs.h"
#include "accounting/account_operations.h"
#include "accounting/account_postings_removal.h"
#include "accounting/account_store.h"
#include "accounting/balance_edit.h"
#include "accounting/balance_totals_cache.h"
#include "accounting/catalog_record.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/chart_operations.h"
#include "accounting/code_hierarchy.h"
#include "accounting/journal_services.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/record_clipboard.h"
#include "accounting/transaction_records.h"
#include "accounting/user_table.h"
#include "core/clipboard_stream.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/tables/table_lock_hold.h"
#include "reports/data_file_dialogs.h"
#include "reports/chart_cell_editors.h"
#include "reports/chart_group_copy.h"
#include "reports/chart_of_accounts_view.h"
#include "reports/ext_action_hooks.h"
#include "reports/journal_actions.h"
#include "reports/shared_data_refresh.h"
#include "ui/service_pending.h"
#include "ui/waiter.h"

namespace {

enum : uint16_t {
  cmAccountEdit = 130,
  cmAccountNew = 131,
  cmAccountInsert = 132,
  cmAccountOpenLevel = 135,
  cmLoadDataFile = 194,
  cmSaveDataFile = 195,
  cmAnotherWindow = 201,
  cmSelectionMode = 18001,
  cmBalanceDialog = 13503,
  cmCopyGroup = 13504,
  cmChartTakeOver = 150,
  cmChartClearAll = 24329,
  cmChartChanged = 50001,
  cmBalancesChanged = 50003,
};

constexpr uint16_t kTextGroupNotDeleted = 14415, kTextDeleteOne = 14416, kTextDeleteMany = 14417;
constexpr uint16_t kTextOpenLevel = 14418, kTextClearAll = 14421, kTextCodeTooLong = 14439;
constexpr uint16_t kTextDeleteAllBalances = 14383, kTextDeleteBranchBalances = 14384, kTextDeleteBalance = 14385;
constexpr uint16_t kTextEditHint = 14789, kTextEditBalanceHint = 14790, kTextDeleteHint = 14791;
constexpr uint16_t kTextDeleteBalanceHint = 14792, kTextNewHint = 14793;
constexpr uint16_t kTextFindHint = 14794, kTextFindNameHint = 14795;
// The view's command that names the find column's accounts by name.
constexpr uint16_t cmFindByName = 2001;
// The user flag that allows clearing the chart or the balances.
constexpr int32_t kUserMayClear = 2;
// A level below an account needs room for "/" and one more character.
constexpr size_t kLongestCodeWithLevel = 48;

ShortStr Formatted(uint16_t id, const ShortStr& value) { return FormatShort1(LoadResString(id), value); }

bool RunHook(TRootObject* owner, int hook, std::string_view code) {
  return AccountHookRunner && AccountHookRunner(owner, hook, code);
}

struct TObjectCloser {
  void operator()(TRootObject* object) const { DisposeObject(object); }
};
using TAccountStreamPtr = std::unique_ptr<TRecordClipboardStream, TObjectCloser>;

// What one run of deletions carries from account to account.
struct TDeleteRun {
  std::string BalanceDestination;  // proposed for the next balance to move
  bool Changed = false;            // something was deleted
  bool Reload = false;             // a script took an account over
};

enum class TDeleteOutcome { Done, Left, Stop };

// Deletes one account: unless the block was confirmed as a whole, the
// DelScetDlg hook (a script's own question) and then the program's; its
// postings and its balance, then the record and the DelScet hook.
TDeleteOutcome DeleteChartAccount(TChartOfAccountsView* view, const TAccountRow& row, bool confirmed,
                                  TDeleteRun& run) {
  TPlScetTable& chart = *PlScetTable;
  std::unique_ptr<TAccountRecord> account = FindAccountInTable(chart, row.Code.View());
  if (!account || !AccountAllowedWithMessage(view, row.Code.View(), true)) return TDeleteOutcome::Stop;
  const std::string code = account->Code.Str();
  if (AccountIsGroup(*account)) {
    ShowErrorBox(view, Formatted(kTextGroupNotDeleted, account->Code).View());
    return TDeleteOutcome::Left;
  }
  if (!confirmed && RunHook(view, kHookDeleteAccountDialog, code)) {
    run.Reload = true;
    return TDeleteOutcome::Done;
  }
  if (!confirmed && !AskYesNo(view, Formatted(kTextDeleteOne, AccountDisplayText(*account)).View(),
                              BoxQuestion | BoxYesNo | BoxDefaultSecond))
    return TDeleteOutcome::Left;
  if (!LockRecordOrWarn(*account, view, 1)) return TDeleteOutcome::Left;
  // The journal's locks from the look for the account's postings (and
  // their moving or removal) to the account's deletion: a transaction saved
  // in between would keep postings on an account that is gone. An edit
  // under way elsewhere holds its transaction's lock and refuses them (the
  // holder named); a save under way holds its row's, and one that comes
  // after the deletion finds the account gone (TPostingAccountsCheck).
  TTableLockHold journalLocks(TTableLockHold::TKind::Write);
  auto leave = [&] {
    journalLocks.Release();
    account->Unlock();
    return TDeleteOutcome::Left;
  };
  if (HozOpTable != nullptr && !journalLocks.Take({HozOpTable, HozOpTable->Postings.get()}, false)) return leave();
  bool postingsHandled = false;
  if (HozOpTable != nullptr && AccountHasPostings(chart, *HozOpTable, code, false)) {
    const int choice = PostingsChoiceDialog(view, code);
    switch (choice) {
      case 1: {
        std::string destination, source = code;
        if (!MoveAccountPostings(view, chart, *HozOpTable, kMoveSourceFixed, destination, source)) return leave();
        break;
      }
      case 2:
        if (!DeleteAccountPostings(view, *HozOpTable, *account, false)) return leave();
        break;
      default:
        return leave();
    }
    postingsHandled = true;
  }
  std::unique_ptr<TBalanceRecord> balance = PlOstTable != nullptr ? FindBalanceRecord(*PlOstTable, code) : nullptr;
  if (balance && !balance->IsEmpty()) {
    if (run.BalanceDestination.empty()) {
      const size_t slash = code.rfind('/');
      run.BalanceDestination = slash == std::string::npos ? std::string() : code.substr(0, slash + 1);
    }
    std::string destination = run.BalanceDestination;
    if (!MoveAccountBalance(view, chart, *PlOstTable, postingsHandled ? kMoveNoCancel : 0, destination, *account))
      return leave();
    if (!destination.empty()) run.BalanceDestination = destination;
  }
  if (!chart.DeleteRecord(*account, true)) return leave();
  // An empty balance kept for the account goes with it, without a question.
  if (balance && balance->IsEmpty()) DeleteAccountBalance(*PlOstTable, code);
  journalLocks.Release();
  RunHook(view, kHookAccountDeleted, code);
  run.Changed = true;
  return TDeleteOutcome::Done;
}

void AfterChartChange(TChartOfAccountsView* view, bool changed, bool reload) {
  if (changed) NotifyChartOfAccountsChanged();
  // A window reloads on the notice; the chooser's list has none coming.
  if (reload || (changed && TableViewIsEmbedded(view))) TableViewReload(view);
}

void DeleteSelectedAccounts(TChartOfAccountsView* view) {
  const std::vector<const TAccountRow*> rows = view->SelectedRows();
  if (rows.empty() || PlScetTable == nullptr) return;
  const bool block = rows.size() > 1;
  if (block && !AskYesNo(view, Formatted(kTextDeleteMany, IntToShort(int32_t(rows.size()))).View(),
                         BoxQuestion | BoxYesNo | BoxDefaultSecond))
    return;
  // The rows are copied: a reload by the notices must not pull them away.
  std::vector<TAccountRow> accounts;
  for (const TAccountRow* row : rows) accounts.push_back(*row);
  TDeleteRun run;
  for (const TAccountRow& row : accounts)
    if (DeleteChartAccount(view, row, block, run) == TDeleteOutcome::Stop) break;
  AfterChartChange(view, run.Changed, run.Reload);
}

// Cut and copy: the accounts in row order, without the level's prefix; cut
// deletes each (asking for each), written whether deleted or not.
void CopySelectedAccounts(TChartOfAccountsView* view, bool cut) {
  const std::vector<const TAccountRow*> rows = view->SelectedRows();
  if (rows.empty() || PlScetTable == nullptr) return;
  std::vector<TAccountRow> accounts;
  for (const TAccountRow* row : rows) accounts.push_back(*row);
  const std::string prefix = view->LevelPrefix();
  TDeleteRun run;
  {
    TAccountStreamPtr stream(TRecordClipboardStream::Create(view, TRecordClipboardKind::Accounts, ClipboardWrite));
    if (!stream) return;
    for (const TAccountRow& row : accounts) {
      std::unique_ptr<TAccountRecord> account = FindAccountInTable(*PlScetTable, row.Code.View());
      if (!account) break;
      if (!prefix.empty() && account->Code.View().substr(0, prefix.size()) == prefix)
        account->Code = ShortStr(account->Code.View().substr(prefix.size()));
      if (!stream->PutRecord(account.get())) break;
      if (cut && DeleteChartAccount(view, row, false, run) == TDeleteOutcome::Stop) break;
    }
  }
  AfterChartChange(view, run.Changed, run.Reload);
}

// Paste: each code below the level's prefix, with the level's type and
// without the group mark; the first refused addition ends it.
void PasteAccounts(TChartOfAccountsView* view) {
  if (PlScetTable == nullptr || PlOstTable == nullptr || HozOpTable == nullptr) return;
  std::vector<std::unique_ptr<TAccountRecord>> accounts;
  {
    TAccountStreamPtr stream(TRecordClipboardStream::Create(view, TRecordClipboardKind::Accounts, ClipboardRead));
    if (!stream) return;
    accounts = ReadClipboardAccounts(*stream);
  }
  const TAccountTables tables{*PlScetTable, *PlOstTable, *HozOpTable};
  const std::string prefix = view->LevelPrefix();
  bool changed = false;
  for (auto& account : accounts) {
    if (!prefix.empty()) {
      account->Code = ShortStr(prefix + account->Code.Str());
      account->Flags = uint16_t((account->Flags & ~kAccountTypeBits) | (view->TypeFilter & kAccountTypeBits));
    }
    account->Flags &= uint16_t(~kAccountGroup);
    // The store runs the AddScet hook for each account it adds.
    if (!AddPastedAccount(view, tables, *account)) break;
    changed = true;
  }
  AfterChartChange(view, changed, false);
}

// Adding (no row) or editing the current account through the account
// dialog, unless the script's dialog hook takes it over.
void EditOrAddAccount(TChartOfAccountsView* view, bool adding) {
  if (PlScetTable == nullptr || PlOstTable == nullptr || HozOpTable == nullptr) return;
  std::unique_ptr<TAccountRecord> account;
  if (!adding) {
    account = AccountTreeCurrentAccount(view);
    if (!account) return;
  }
  const std::string code = adding ? view->CurrentCode.Str() : account->Code.Str();
  if (RunHook(view, adding ? kHookAddAccountDialog : kHookEditAccountDialog, code)) {
    TableViewReload(view);
    return;
  }
  const TAccountTables tables{*PlScetTable, *PlOstTable, *HozOpTable};
  const bool group = account && AccountIsGroup(*account);
  std::string stored;
  if (!EditChartAccount(view, tables, account.get(), nullptr, view->LevelPrefix(), view->TypeFilter, group, &stored))
    return;
  // A new account becomes the current row; a window would reload on the
  // notice only, and keep the row it stood on.
  if (adding || TableViewIsEmbedded(view)) TableViewReload(view);
  if (adding && !stored.empty()) AccountTreeFindRow(view, ShortStr(stored));
}

// The current account's opening balance in its dialog; true when saved.
bool RunBalanceDialog(TChartOfAccountsView* view) {
  if (!EditBalanceFromChart(view, view)) return false;
  InvalidateBalanceTotals();  // the grid shows the sum just written
  TableViewReload(view);
  return true;
}

// Mode 1's edit: a group opens its level; an account's balance goes to the
// script's dialog hook first, then to the balance dialog.
void EditOpeningBalance(TChartOfAccountsView* view) {
  std::unique_ptr<TAccountRecord> account = AccountTreeCurrentAccount(view);
  if (!account) return;
  if (AccountIsGroup(*account)) {
    TableViewEnterLevel(view, view->CurRow);
    return;
  }
  if (RunHook(view, kHookEditBalanceDialog, account->Code.View())) {
    TableViewReload(view);
    return;
  }
  RunBalanceDialog(view);
}

// Ctrl+Enter: a group opens its level; an account without sub-accounts
// opens an empty level below it once the user agrees.
void OpenAccountLevel(TChartOfAccountsView* view) {
  std::unique_ptr<TAccountRecord> account = AccountTreeCurrentAccount(view);
  if (!account) return;
  TAccountRow* row = const_cast<TAccountRow*>(view->RowAt(view->CurRow));
  if (row == nullptr) return;
  if (!AccountIsGroup(*account)) {
    if (account->Code.Length() > int(kLongestCodeWithLevel)) {
      ShowWarningBox(view, Formatted(kTextCodeTooLong, account->Code).View());
      return;
    }
    if (!AskYesNo(view, Formatted(kTextOpenLevel, account->Code).View(), BoxQuestion | BoxYesNo)) return;
    if (!LockRecordOrWarn(*account, view, 1)) return;
    account->Unlock();
    // The row enters like a group; its level stays empty until an account is added.
    row->Group = true;
  }
  TableViewEnterLevel(view, view->CurRow);
}

// The balances of every account below the code (the whole chart for ""),
// after the question, whose default answer is No.
void DeleteBranchBalances(TChartOfAccountsView* view, const ShortStr& code, const ShortStr& shown) {
  if (PlOstTable == nullptr || PlScetTable == nullptr) return;
  if (code.Empty()) {
    if (AskYesNo(view, LoadResString(kTextDeleteAllBalances).View(), BoxQuestion | BoxYesNo | BoxDefaultSecond) &&
        PlOstTable->EmptyAsk())
      NotifyBalancesChanged();
    return;
  }
  if (!AskYesNo(view, Formatted(kTextDeleteBranchBalances, shown).View(), BoxQuestion | BoxYesNo | BoxDefaultSecond))
    return;
  if (!PlOstTable->LockTable(false)) return;
  ForEachSubAccount(*PlScetTable, code.View(), [](TCatalogRecord& record) {
    DeleteAccountBalance(*PlOstTable, record.Code.View());
    return false;
  }, kSubAccountsAll);
  PlOstTable->UnlockTable();
  NotifyBalancesChanged();
}

// Mode 1's delete: the current account's balance, and below a group the
// balances of its branch.
void DeleteCurrentBalance(TChartOfAccountsView* view) {
  std::unique_ptr<TAccountRecord> account = AccountTreeCurrentAccount(view);
  if (!account || PlOstTable == nullptr || !AccountAllowedWithMessage(view, account->Code.View(), true)) return;
  const std::string code = account->Code.Str();
  if (RunHook(view, kHookDeleteBalanceDialog, code)) {
    TableViewReload(view);
    return;
  }
  if (!AskYesNo(view, Formatted(kTextDeleteBalance, AccountDisplayText(*account)).View(),
                BoxQuestion | BoxYesNo | BoxDefaultSecond))
    return;
  DeleteAccountBalance(*PlOstTable, code);
  RunHook(view, kHookAccountChanged, code);
  if (AccountIsGroup(*account))
    DeleteBranchBalances(view, account->Code, AccountDisplayText(*account));
  else
    NotifyBalancesChanged();
}

void ClearChart(TChartOfAccountsView* view) {
  if (PlScetTable == nullptr || HozOpTable == nullptr) return;
  if (!AskYesNo(view, LoadResString(kTextClearAll).View(), BoxQuestion | BoxYesNo | BoxDefaultSecond)) return;
  if (HozOpTable->EmptyAsk()) PlScetTable->EmptyAsk();
  AfterChartChange(view, true, false);
  NotifyJournalChanged();
}

}  // namespace

std::string TChartOfAccountsView::LevelPrefix() const {
  return AtTop || CurrentCode.Empty() ? std::string() : CurrentCode.Str() + "/";
}

std::vector<const TAccountRow*> TChartOfAccountsView::SelectedRows() const {
  auto* self = const_cast<TChartOfAccountsView*>(this);
  TCellRange range{};
  if (!TableViewSelection(self, range)) range.Top = range.Bottom = CurRow;
  std::vector<const TAccountRow*> rows;
  for (int row = range.Top; row <= range.Bottom; ++row)
    if (const TAccountRow* item = RowAt(row)) rows.push_back(item);
  return rows;
}

void TChartOfAccountsView::OpenAccount() {
  if (TableViewIsEmbedded(this) || Mode == kBalancesMode || !TableViewOnDataRow(this)) return;
  if (InPlaceEditing() && CellEditor != nullptr) {
    const int column = Mode == kChartMode ? 1 : DebitColumn() >= 0 ? DebitColumn() : CreditColumn();
    EditChartCell(this, column);
    if (CellEditor->Editor != nullptr) return;
  }
  if (Mode == kChartMode)
    EditOrAddAccount(this, false);
  else
    EditOpeningBalance(this);
}

bool TChartOfAccountsView::HasExtensionActions() { return RowKind == kChartWindowRows && !TableViewIsEmbedded(this); }

int TChartOfAccountsView::WindowMenuSet() { return HasExtensionActions() ? kChartMenuSet : 0; }

// The actions' accelerators come before the view's own keys; true when
// the key ran one.
bool TChartOfAccountsView::RunExtensionActionKey(const TMessage& msg) {
  return HasExtensionActions() && ReportExtActions.Shortcut != nullptr &&
         ReportExtActions.Shortcut(HWnd, kChartExtActionKind, uint16_t(msg.WParam));
}

void TChartOfAccountsView::OnKeyDown(TMessage& msg) {
  if (!RunExtensionActionKey(msg)) TAccountTreeView::OnKeyDown(msg);
}

void TChartOfAccountsView::OnSysKeyDown(TMessage& msg) {
  if (!RunExtensionActionKey(msg)) TAccountTreeView::OnSysKeyDown(msg);
}

void TChartOfAccountsView::DoCommand(uint16_t& command) {
  const bool chart = Mode == kChartMode;
  if (IsExtActionCommand(command)) {
    // The code goes to the script as a string constant, never spliced.
    if (auto account = AccountTreeCurrentAccount(this); account && ReportExtActions.RunOverCode != nullptr)
      ReportExtActions.RunOverCode(kChartExtActionKind, command, account->Code.Str());
    command = 0;
    return;
  }
  switch (command) {
    case cmAccountEdit:
      if (chart)
        EditOrAddAccount(this, false);
      else if (Mode == kOpeningBalancesMode)
        EditOpeningBalance(this);
      break;
    case cmBalanceDialog:
      RunBalanceDialog(this);
      break;
    case cmAccountNew:
    case cmAccountInsert:
      if (chart) EditOrAddAccount(this, true);
      break;
    case cmAccountOpenLevel:
      if (!chart || TableViewIsEmbedded(this)) return TAccountTreeView::DoCommand(command);
      OpenAccountLevel(this);
      break;
    case cmDeleteSelection:
      if (chart) DeleteSelectedAccounts(this);
      else if (Mode == kOpeningBalancesMode) DeleteCurrentBalance(this);
      break;
    case cmCut:
    case cmCopy:
      // The balance modes copy cell texts as every table does.
      if (!chart) return TAccountTreeView::DoCommand(command);
      CopySelectedAccounts(this, command == cmCut);
      break;
    case cmPaste:
      if (!chart) return TAccountTreeView::DoCommand(command);
      PasteAccounts(this);
      break;
    case cmChartClearAll:
      if (!CurrentUserHasFlag(kUserMayClear)) break;
      if (chart) ClearChart(this);
      else if (Mode == kOpeningBalancesMode) DeleteBranchBalances(this, AtTop ? ShortStr() : CurrentCode, CurrentCode);
      break;
    case cmCopyGroup:
      CopyCurrentGroup(this);
      break;
    case cmChartTakeOver:
      if (CurrentUserHasFlag(kUserMayClear)) CopyChartFromDatabase(false);
      break;
    case cmLoadDataFile:
      LoadDataFileDialog(kDataChart);
      break;
    case cmSaveDataFile:
      ExportDataFileDialog(kDataChart, 0);
      break;
    case cmAnotherWindow:
      if (Mode != kBalancesMode) OpenChartWindow(ShortStr(), Mode, true);
      break;
    case cmSelectionMode:
      if (TableViewIsEmbedded(this)) ChooseSelectionMode(this);
      break;
    case cmChartChanged:
      TableViewReload(this);
      break;
    case cmBalancesChanged:
      if (!chart) TableViewReload(this);
      break;
    case cmSharedDataRefresh:
      PostAppCommand(kAppRefreshSharedData);
      break;
    default:
      return TAccountTreeView::DoCommand(command);
  }
  command = 0;
}

bool TChartOfAccountsView::CommandEnabled(uint16_t command) {
  const bool chart = Mode == kChartMode;
  if (IsExtActionCommand(command)) return HasExtensionActions();
  switch (command) {
    case cmAccountEdit:
      return Mode != kBalancesMode && TableViewOnDataRow(this);
    case cmBalanceDialog:
      return TableViewOnDataRow(this);
    case cmAccountNew:
    case cmAccountInsert:
      return chart;
    case cmCut:
    case cmCopy:
      return chart ? !SelectedRows().empty() : TAccountTreeView::CommandEnabled(command);
    case cmPaste:
      return chart ? ClipboardHasAccounts() : TAccountTreeView::CommandEnabled(command);
    case cmDeleteSelection:
      return chart ? !SelectedRows().empty() : Mode == kOpeningBalancesMode && TableViewOnDataRow(this);
    case cmChartClearAll:
    case cmChartTakeOver:
      return CurrentUserHasFlag(kUserMayClear);
    case cmLoadDataFile:
    case cmSaveDataFile:
      return true;
    case cmAnotherWindow:
      return Mode != kBalancesMode;
    case cmFindByName:
      return FindColumn == 1;
    case cmSelectionMode:
      return TableViewIsEmbedded(this);
    case cmCopyGroup: {
      const TAccountRow* row = RowAt(CurRow);
      return row != nullptr && row->Group;
    }
    case cmChartChanged:
    case cmBalancesChanged:
    case cmPrint:
    case cmPrintPreview:
    case cmPrintNow:
      return true;
    case cmSharedDataRefresh:
      return ChartSharedChangesPending != nullptr && ChartSharedChangesPending();
    default:
      return TAccountTreeView::CommandEnabled(command);
  }
}

int TChartOfAccountsView::HintText(uint16_t command, char* buffer) {
  uint16_t id = 0;
  switch (command) {
    case cmAccountEdit: id = Mode == kOpeningBalancesMode ? kTextEditBalanceHint : kTextEditHint; break;
    case cmAccountNew: id = Mode == kChartMode ? kTextNewHint : 0; break;
    case cmDeleteSelection: id = Mode == kOpeningBalancesMode ? kTextDeleteBalanceHint : kTextDeleteHint; break;
    case cmSharedDataRefresh: id = kTextRefreshHint; break;
    case cmFind: id = kTextFindHint; break;
    case cmFindByName: id = kTextFindNameHint; break;
    default: break;
  }
  if (id == 0) return TDocWindow::HintText(command, buffer);
  return CopyHintText(LoadResString(id), buffer);
}
