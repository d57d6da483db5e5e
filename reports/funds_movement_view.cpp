#include "reports/funds_movement_view.h"

#include <algorithm>
#include <memory>
#include <new>

#include "accounting/account_codes.h"
#include "accounting/cache_scope.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/journal_cells.h"
#include "accounting/journal_services.h"
#include "accounting/journal_table.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "reports/account_window_shell.h"
#include "core/app_ini.h"
#include "core/date_text.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "reports/journal_actions.h"
#include "reports/journal_cell_editor.h"
#include "reports/table_editing_options.h"
#include "reports/table_window.h"
#include "reports/transaction_dialog.h"
#include "script/runtime/app_hooks.h"
#include "ui/dialog_utils.h"
#include "ui/message.h"

namespace {

constexpr uint16_t kTextTitle = 14479, kTextByAccount = 14484, kTextWithCorrespondent = 14482;
constexpr uint16_t kTextFundsNumber = 14219, kTextFundsDate = 14220, kTextComment = 14515, kTextCode = 14483;
constexpr uint16_t kTextDebit = 14002, kTextCredit = 14003, kTextTurnover = 14475, kTextBalance = 14481;
constexpr uint16_t kTextTotal = 14225, kTextOn = 14476, kTextFrom = 14487, kTextTo = 14488;
constexpr uint16_t kTextFilterOn = 14241;
constexpr uint16_t cmMovementJournalChanged = 50010, cmRefresh = 50011;
constexpr uint16_t kStyle = tvsBlocks | tvsTotalRow | tvsRowCursor | tvsVertLines | tvsHorzLines;
constexpr int32_t kHeader = tcCentre | tcPixels;
constexpr int kTitleLimit = 79;

std::string Text(uint16_t id) { return LoadResString(id).Str(); }

std::string MovementDateText(DayNumber day) {
  ShortStr text;
  DayNumberToDateText(day, text);
  return text.Str();
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  if (line.size() > 127) line.resize(127);
  return line;
}

// A sum cell: right-aligned, red below zero; empty for no sum.
std::pair<std::string, int32_t> MoneyCell(Money sum, int32_t flags, bool showZero = false) {
  if (sum == 0 && !showZero) return {"", tcRight | flags};
  return {FormatMoney(sum).Str(), tcRight | flags | (sum < 0 ? tcRed : 0)};
}

}  // namespace

TFundsMovementView::TFundsMovementView(TWindowBase* parent, const TFundsMovementParams& params)
    : TReportWindow(parent, kStyle), Params(params) {
  auto* editor = new TJournalCellEditor(this, this);
  editor->ShadeDateItems = true;
  CellEditor = editor;
  TopicAccount = params.Account;
  TopicSecondAccount = params.Correspondent;
  TopicFirstDate = params.First;
  TopicLastDate = DayNumber(params.After - 1);
}

TFundsMovementView::~TFundsMovementView() {
  if (Params.OwnFilter) RestoreTemporaryFilter();
}

const char* TFundsMovementView::SettingsSection() { return "DvizTable"; }

int TFundsMovementView::RowCount() { return MovementCount() + 2; }
int TFundsMovementView::HeaderLineCount() { return 2; }
int TFundsMovementView::FixedColumnCount() { return 2; }
ShortStr TFundsMovementView::CellHint(int row, int column, int&) {
  const std::optional<TFundsMovementRow> item = MovementAt(row);
  if (!item) return {};
  const int firstCode = 3;
  if (column == firstCode || (TwoCodeColumns && column == firstCode + 1)) {
    std::unique_ptr<TAccountRecord> account =
        FindProgramAccount(column == firstCode ? item->FirstCode.View() : item->SecondCode.View());
    return account ? account->Name : ShortStr();
  }
  // Every row of a transaction, its first or a further one, names it.
  const std::unique_ptr<TTransactionRecord> transaction = TransactionAt(row);
  return transaction ? OneLineText(transaction->Comment) : ShortStr();
}

bool TFundsMovementView::HintsEnabled() { return true; }

uint8_t TFundsMovementView::ColumnKind(int column) { return column >= 3 + int(TwoCodeColumns) ? 1 : 0; }

std::optional<TFundsMovementRow> TFundsMovementView::MovementAt(int row) const {
  return row >= 1 && row <= MovementCount() ? Movements.At(row - 1) : std::nullopt;
}

std::unique_ptr<TTransactionRecord> TFundsMovementView::TransactionAt(int row, bool withPostings) {
  const std::optional<TFundsMovementRow> item = MovementAt(row);
  if (!item || HozOpTable == nullptr) return nullptr;
  std::unique_ptr<TDbRecord> record(
      HozOpTable->FindByKey(item->Transaction, withPostings ? 0 : kReadWithoutPostings));
  return std::unique_ptr<TTransactionRecord>(static_cast<TTransactionRecord*>(record.release()));
}

void TFundsMovementView::GoToTransaction(int32_t number) {
  for (int row = 1; row <= MovementCount(); ++row)
    if (const std::optional<TFundsMovementRow> item = MovementAt(row); item && item->Transaction == number)
      return void(TableViewGoTo(this, CurColumn, row));
}

bool TFundsMovementView::TransactionCellEditable(int row, int) {
  // A transaction's date and content stand on its first row only.
  const std::optional<TFundsMovementRow> item = MovementAt(row);
  return item && !item->Continuation && TransactionAt(row) != nullptr;
}

TStringValueNode* TFundsMovementView::RowItems(int row) {
  std::vector<std::pair<std::string, int32_t>> cells;
  const int32_t money = tcPixels | std::max(MoneyWidth, 1);
  if (row == kHeaderRow) {
    cells.emplace_back(Text(kTextFundsNumber), tcCentre | 7);
    cells.emplace_back(Text(kTextFundsDate), tcCentre | 10);
    cells.emplace_back(Text(kTextComment), tcCentre | tcStretch | tcPixels | std::max(CommentWidth, 1));
    if (TwoCodeColumns) {
      cells.emplace_back(Text(kTextDebit), kHeader | std::max(CodeWidth, 1));
      cells.emplace_back(Text(kTextCredit), kHeader | std::max(CodeWidth, 1));
    } else {
      cells.emplace_back(Text(kTextCode), kHeader | std::max(CodeWidth, 1));
    }
    cells.emplace_back(Text(kTextTurnover) + "\r" + Text(kTextDebit), kHeader | money);
    cells.emplace_back(Text(kTextTurnover) + "\r" + Text(kTextCredit), kHeader | money);
    if (ShowsDebitBalance()) cells.emplace_back(Text(kTextBalance) + "\r" + Text(kTextDebit), kHeader | money);
    if (ShowsCreditBalance()) cells.emplace_back(Text(kTextBalance) + "\r" + Text(kTextCredit), kHeader | money);
  } else if (row < 0 || row >= RowCount()) {
    return nullptr;
  } else {
    const bool opening = row == 0, total = row == RowCount() - 1;
    const std::optional<TFundsMovementRow> item = MovementAt(row);
    const int32_t blue = !item ? tcBlue : 0;
    // A missing transaction or a further posting shows no number, date or comment.
    const std::unique_ptr<TTransactionRecord> transaction =
        item && !item->Continuation ? TransactionAt(row) : nullptr;
    if (transaction) {
      cells.emplace_back(NumberCellText(item->Sequence + 1, transaction->WorkPlace).Str(), tcCentre);
      cells.emplace_back(DateCellText(transaction->Date, TransactionGetDocument(*transaction)).Str(), 0);
      cells.emplace_back(transaction->Comment, 0);
    } else {
      cells.emplace_back("", 0);
      cells.emplace_back(total ? Text(kTextTotal) : "", total ? tcRight : 0);
      cells.emplace_back("", 0);
    }
    const int32_t codeFlags = 0;
    if (item) {
      cells.emplace_back(item->FirstCode.Str(), codeFlags | (IsAnalyticRootCode(item->FirstCode.View()) ? tcGreen : 0));
      if (TwoCodeColumns)
        cells.emplace_back(item->SecondCode.Str(),
                           codeFlags | (IsAnalyticRootCode(item->SecondCode.View()) ? tcGreen : 0));
      cells.push_back(MoneyCell(item->Debit, 0));
      cells.push_back(MoneyCell(item->Credit, 0));
      if (ShowsDebitBalance()) cells.push_back(MoneyCell(item->BalanceDebit, 0, true));
      if (ShowsCreditBalance()) cells.push_back(MoneyCell(item->BalanceCredit, 0, true));
    } else {
      cells.emplace_back("", 0);
      if (TwoCodeColumns) cells.emplace_back("", 0);
      if (opening) {
        cells.emplace_back("", 0);
        // Next to the balances: the day they stand on.
        if (ShowBalances)
          cells.emplace_back(Text(kTextOn) + " " + MovementDateText(Params.First), tcRight);
        else
          cells.emplace_back("", 0);
        if (ShowsDebitBalance()) cells.push_back(MoneyCell(Totals.OpeningDebit, blue, true));
        if (ShowsCreditBalance()) cells.push_back(MoneyCell(Totals.OpeningCredit, blue, true));
      } else {
        cells.push_back(MoneyCell(Totals.DebitTurnover, blue, true));
        cells.push_back(MoneyCell(Totals.CreditTurnover, blue, true));
        if (ShowsDebitBalance()) cells.push_back(MoneyCell(Totals.ClosingDebit, blue, true));
        if (ShowsCreditBalance()) cells.push_back(MoneyCell(Totals.ClosingCredit, blue, true));
      }
    }
  }
  TListNode* list = nullptr;
  for (size_t i = cells.size(); i-- > 0;)
    if (TListNode* node = NewStringValueNode(ShortStr(cells[i].first), cells[i].second, list)) list = node;
  return static_cast<TStringValueNode*>(list);
}

ShortStr TFundsMovementView::GetCaption() {
  std::string caption = TReportWindow::GetCaption().Str();
  caption += " " + Text(kTextFrom) + " " + MovementDateText(Params.First) + " " + Text(kTextTo) + " " +
             MovementDateText(DayNumber(Params.After - 1));
  ShortStr out(caption);
  out.CutAt(127);
  return out;
}

std::vector<std::string> TFundsMovementView::StatusItems() {
  std::vector<std::string> items;
  const std::optional<TFundsMovementRow> item = MovementAt(CurRow);
  if (item) {
    const std::unique_ptr<TTransactionRecord> transaction = TransactionAt(CurRow);
    items.push_back(transaction ? FirstLine(transaction->Comment) : std::string());
  }
  items.push_back(Text(kTextFrom) + " " + MovementDateText(Params.First) + " " + Text(kTextTo) + " " +
                  MovementDateText(DayNumber(Params.After - 1)));
  if (JournalRestricted()) items.push_back(Text(kTextFilterOn));
  items.push_back((item ? std::to_string(CurRow) : std::string("-")) + "/" + std::to_string(MovementCount()));
  return items;
}

namespace {
struct TScopeCloser {
  void operator()(TCacheScope* scope) const { DisposeObject(scope); }
};
}  // namespace

bool TFundsMovementView::LoadData() {
  const bool haveRows = Movements.Reset();
  Totals = TTurnoverRecord{};
  Account = PlScetTable != nullptr ? FindAccountInTable(*PlScetTable, Params.Account.View()) : nullptr;
  CodeWidth = TableViewTextWidth(this, LoadResString(kTextCode));
  CommentWidth = TableViewTextWidth(this, LoadResString(kTextComment));
  MoneyWidth = std::max(TableViewTextWidth(this, LoadResString(kTextCredit)),
                        TableViewTextWidth(this, LoadResString(kTextTurnover)));
  const ShortStr privateIni = GetAppPrivateIniName();
  MayAdd = IniReadBool(privateIni, ShortStr("DvSred"), ShortStr("Add"), false);
  MayDelete = IniReadBool(privateIni, ShortStr("DvSred"), ShortStr("Delete"), false);
  if (!Account || !haveRows) {
    RegisterReportWindow(this);
    return haveRows;
  }
  ShowBalances = Params.Correspondent.Empty();
  TwoCodeColumns = AccountIsGroup(*Account);
  SideFilter = uint8_t(AccountType(*Account));
  if (ShowBalances)
    MoneyWidth = std::max(MoneyWidth, TableViewTextWidth(this, ShortStr(Text(kTextOn) + " " + MovementDateText(Params.First))));

  // The balances, and a group's sub-accounts, are read from the caches
  // while the postings are walked.
  std::unique_ptr<TCacheScope, TScopeCloser> caches(TCacheScope::Create(TwoCodeColumns, true));
  Money debitSum = 0, creditSum = 0;
  Money largest = 0, smallest = 0;
  int32_t lastSequence = -1;
  TMovementScanRequest request;
  request.FirstBranch = Params.Account.Str();
  request.Callback = [&](TMovementEvent& event) {
    const std::string_view debit = event.Debit->Code.View(), credit = event.Credit->Code.View();
    if (!Params.Correspondent.Empty() && !AccountCodeInBranch(debit, Params.Correspondent.View()) &&
        !AccountCodeInBranch(credit, Params.Correspondent.View()))
      return true;
    TFundsMovementRow row;
    row.Transaction = event.Transaction->Id;
    row.Sequence = event.Walked;
    row.Continuation = event.Walked == lastSequence;
    lastSequence = event.Walked;
    if (event.Match & 1) {
      row.Debit = event.Sum;
      debitSum += event.Sum;
    }
    if (event.Match & 2) {
      row.Credit = event.Sum;
      creditSum += event.Sum;
    }
    if (TwoCodeColumns) {
      row.FirstCode = event.Debit->Code;
      row.SecondCode = event.Credit->Code;
    } else {
      row.FirstCode = (event.Match & 1) ? event.Credit->Code : event.Debit->Code;
    }
    if (ShowBalances) {
      TTurnoverRecord running;
      if (BuildTurnoverRecord(Account.get(), running, 0)) {
        row.BalanceDebit = running.ClosingDebit;
        row.BalanceCredit = running.ClosingCredit;
      }
    }
    for (Money value : {row.Debit, row.Credit, row.BalanceDebit, row.BalanceCredit}) {
      largest = std::max(largest, value);
      smallest = std::min(smallest, value);
    }
    if (!row.Continuation)
      CommentWidth = std::max(CommentWidth, TableViewTextWidth(this, ShortStr(FirstLine(event.Transaction->Comment))));
    CodeWidth = std::max({CodeWidth, TableViewTextWidth(this, row.FirstCode), TableViewTextWidth(this, row.SecondCode)});
    // A row that cannot be kept ends the walk.
    return Movements.Append(row);
  };
  const bool walked = ComputeMovements(Params.First, Params.After, kMovementBalances, &request);
  bool ok = walked && BuildTurnoverRecord(Account.get(), Totals, 0);
  caches.reset();
  if (!ok) {
    Movements.Reset();
    Totals = TTurnoverRecord{};
    largest = smallest = 0;
  }
  // The totals are the rows' own sums (a correspondent branch takes only some).
  Totals.DebitTurnover = debitSum;
  Totals.CreditTurnover = creditSum;
  for (Money value : {Totals.OpeningDebit, Totals.OpeningCredit, Totals.DebitTurnover, Totals.CreditTurnover,
                      Totals.ClosingDebit, Totals.ClosingCredit})
    MoneyWidth = std::max(MoneyWidth, TableViewTextWidth(this, FormatMoney(value)));
  for (Money value : {largest, smallest}) MoneyWidth = std::max(MoneyWidth, TableViewTextWidth(this, FormatMoney(value)));
  RegisterReportWindow(this);
  return ok;
}

std::vector<int32_t> TFundsMovementView::SelectedTransactions() {
  std::vector<int32_t> ids;
  TCellRange range{};
  if (!TableViewSelection(this, range)) range.Top = range.Bottom = CurRow;
  for (int row = range.Top; row <= range.Bottom; ++row)
    if (const std::optional<TFundsMovementRow> item = MovementAt(row))
      if (std::find(ids.begin(), ids.end(), item->Transaction) == ids.end()) ids.push_back(item->Transaction);
  return ids;
}

void TFundsMovementView::AddTransaction() {
  // As in the journal: the hook, a typical operation, then the dialog;
  // here the new transaction is dated today, not with the working date.
  const TNewTransactionOutcome outcome = AddNewTransaction(this, nullptr, true, Today());
  if (outcome == TNewTransactionOutcome::ByTypicalOperation || outcome == TNewTransactionOutcome::ByDialog)
    TableViewReload(this);
}

void TFundsMovementView::OpenRow() {
  const std::unique_ptr<TTransactionRecord> transaction = TransactionAt(CurRow);
  if (!transaction || CellEditor == nullptr || !InPlaceEditingAllowed(kNoInPlaceFundsMovement)) {
    if (transaction && EditTransaction(this, nullptr, transaction->Id)) TableViewReload(this);
    return;
  }
  DayNumber closed = 0;
  if (JournalHost.ClosedPeriodDate && JournalHost.ClosedPeriodDate(closed) && transaction->Date < closed) return;
  if (CallTransactionHook(this, HookEditOperDlg, transaction.get(), false)) return;
  // A click names the cell, the keyboard starts at the date.
  const int column = OpeningByClick && ClickedColumn > 0 ? ClickedColumn : 1;
  CellEditor->RepaintAfterEdit = true;
  if (CellEditor->Edit(column, -1, false, false, false, false) || CellEditor->RowReadOnly()) return;
  // Rows the editor refuses (a further posting of a transaction) and cells
  // without an editor go to the dialog; the hook has already been asked.
  if (EditTransactionAfterHook(this, transaction->Id)) TableViewReload(this);
}

void TFundsMovementView::DoCommand(uint16_t& command) {
  switch (command) {
    case cmEditRow:
      if (const std::optional<TFundsMovementRow> item = MovementAt(CurRow);
          item && EditTransaction(this, nullptr, item->Transaction))
        TableViewReload(this);
      break;
    case cmOpenRow:
      OpenRow();
      break;
    case cmNewRow:
    case cmInsertRow:
      if (MayAdd) AddTransaction();
      break;
    case cmDeleteSelection:
      if (MayDelete) {
        const std::vector<int32_t> ids = SelectedTransactions();
        // Several transactions are confirmed once for the block.
        if (!ids.empty() && (ids.size() == 1 || ConfirmBlockDelete(this, ids.size())) &&
            DeleteTransactions(this, ids, ids.size() > 1))
          TableViewReload(this);
      }
      break;
    case cmMovementJournalChanged:
      if (!Params.IgnoreJournalNotice) TableViewReload(this);
      break;
    case cmRefresh:
      TableViewReload(this);
      break;
    default:
      ReportWindowCommand(this, command);
      return;
  }
  command = 0;
}

bool TFundsMovementView::CommandEnabled(uint16_t command) {
  switch (command) {
    case cmEditRow:
    case cmOpenRow:
    case cmMovementJournalChanged:
    case cmRefresh:
    case cmPrint:
    case cmPrintPreview:
    case cmPrintNow:
      return true;
    case cmNewRow:
    case cmInsertRow:
      return MayAdd;
    case cmDeleteSelection:
      return MayDelete;
    default:
      return ReportWindowCommandEnabled(this, command);
  }
}

ShortStr FundsMovementTitle(const ShortStr& account, const ShortStr& correspondent) {
  std::string title = Text(kTextTitle);
  if (!account.Empty()) {
    title += " " + Text(kTextByAccount) + " " + account.Str();
    if (!correspondent.Empty()) {
      title += " " + Text(kTextWithCorrespondent) + " " + correspondent.Str();
    } else if (PlScetTable != nullptr) {
      if (auto record = FindAccountInTable(*PlScetTable, account.View()))
        title += " \"" + AccountNameOneLine(*record).Str() + "\"";
    }
  }
  ShortStr out(title);
  out.CutAt(kTitleLimit);
  return out;
}

namespace {

class TFundsMovementWindow : public TTableWindow {
 public:
  TFundsMovementWindow(TWindowBase* parent, uint8_t kind, const char* title, const TFundsMovementParams& params)
      : TTableWindow(parent, kind, title), Params(params) {
    HelpIdValue = kHelpFundsMovement;
  }
  TFundsMovementParams Params;
  TTableView* MakeTableView(void*) override { return new (std::nothrow) TFundsMovementView(this, Params); }
};

}  // namespace

TWindowBase* OpenFundsMovementView(const TFundsMovementParams& params) {
  TFundsMovementParams own = params;
  if (own.Account.Empty()) std::swap(own.Account, own.Correspondent);
  const ShortStr title = FundsMovementTitle(own.Account, own.Correspondent);
  auto* window = TTableWindow::CreateSimple<TFundsMovementWindow>(title.Str().c_str(), nullptr, own);
  return window != nullptr ? OpenWindowEx(window, true) : nullptr;
}
