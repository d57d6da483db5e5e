/*
 * Shows one account's postings over a period as a table. A load walks the journal, appends one
 * record per posting to Movements, and gathers the totals, flags and column widths that drawing
 * relies on. View row 0 is the opening balance, the postings follow from row 1, and the last row
 * holds the totals. Columns maps a cell's position to its meaning, so it has to be laid out again
 * whenever the flags change. Records keep only the transaction's ID; drawing, hints and editing
 * read the transaction from the journal through TransactionAt. Commands that change the journal
 * end by asking for a reload.
 */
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
#include "ui/message_pumps.h"

namespace {

constexpr uint16_t kTextTitle = 14479, kTextByAccount = 14484, kTextWithCorrespondent = 14482;
constexpr uint16_t kTextFundsNumber = 14219, kTextFundsDate = 14220, kTextComment = 14515, kTextCode = 14483;
constexpr uint16_t kTextDebit = 14002, kTextCredit = 14003, kTextTurnover = 14475, kTextBalance = 14481;
constexpr uint16_t kTextTotal = 14225, kTextQuantity = 14478, kTextSum = 14228;
constexpr uint16_t kTextFilterOn = 14241;
constexpr uint16_t cmMovementJournalChanged = 50010, cmRefresh = 50011;
// Headers take this together with a width measured by TableViewTextWidth; the number and date
// headers use plain small numbers without tcPixels instead.
constexpr int32_t kHeader = tcCentre | tcPixels;
constexpr int kTitleLimit = 79, kStatusCommentLimit = 127;
// The journal row editor's content column.
constexpr int kEditorContentColumn = 2;

std::string Text(uint16_t id) { return LoadResString(id).Str(); }

// Blocks, a total row, the whole-row cursor; grid lines as the options ask.
uint16_t MovementStyle() {
  return uint16_t(tvsBlocks | tvsTotalRow | tvsRowCursor |
                  (AccountWindowOption(kOptionMovementVertLines) ? tvsVertLines : 0) |
                  (AccountWindowOption(kOptionHorzLines) ? tvsHorzLines : 0));
}

// A sum cell: right-aligned, red below zero; empty for no sum.
std::pair<std::string, int32_t> MovementMoneyCell(Money sum, int32_t flags, bool showZero) {
  // A sum is in whole hundredths, so it is compared with zero exactly; the empty cell keeps its
  // alignment and colour flags.
  if (sum == 0 && !showZero) return {"", tcRight | flags};
  return {FormatMoney(sum).Str(), tcRight | flags | (sum < 0 ? tcRed : 0)};
}

// A quantity cell: the quantity with the unit over the price, red below
// zero; empty beside an empty sum.
std::pair<std::string, int32_t> MovementQuantityCell(const ShortStr& unit, Money sum, double quantity, int32_t flags,
                                                     bool showZero) {
  // Both parts must vanish for an empty cell: a zero sum with a quantity of 3 is still shown. The
  // quantity is a real, hence the tolerance.
  if (sum == 0 && IsNearZero(quantity) && !showZero) return {"", tcRight | flags};
  // The colour follows the quantity's sign, not the sum's: a sum of -5.00 with a quantity of 2 is
  // not red.
  return {QuantityPriceTextFromSum(unit.View(), sum, quantity).Str(), tcRight | flags | (quantity < 0 ? tcRed : 0)};
}

// The header of a value's columns: what and which side.
std::string ValueHeader(int value) {
  // Relies on the two balance values being numbered after the two turnovers: 2 and 3 against 0 and
  // 1.
  const bool balance = value >= kMovementBalanceDebit;
  const bool debit = value == kMovementDebit || value == kMovementBalanceDebit;
  // Each part between carriage returns is one header line. RowItems adds a third part when
  // quantities are shown, and HeaderLineCount has to agree with that.
  return Text(balance ? kTextBalance : kTextTurnover) + "\r" + Text(debit ? kTextDebit : kTextCredit);
}

}  // namespace

TFundsMovementView::TFundsMovementView(TWindowBase* parent, const TFundsMovementParams& params)
    : TReportWindow(parent, MovementStyle()), Params(params) {
  // Lays out columns from the default flags so that Columns is filled before the first load:
  // number, date, comment, one code and four sums.
  LayColumns();
  auto* editor = new TJournalCellEditor(this, this);
  editor->ShadeDateItems = true;
  CellEditor = editor;
  TopicAccount = params.Account;
  TopicSecondAccount = params.Correspondent;
  TopicFirstDate = params.First;
  // After is the first day outside the period, so the last day shown is one earlier.
  TopicLastDate = DayNumber(params.After - 1);
}

TFundsMovementView::~TFundsMovementView() {
  // Only a window that was opened with its own temporary filter restores it; otherwise the filter
  // is left as it stands.
  if (Params.OwnFilter) RestoreTemporaryFilter();
}

const char* TFundsMovementView::SettingsSection() { return "DvizTable"; }

// The two extra rows are the opening and total rows; with no postings they are rows 0 and 1.
int TFundsMovementView::RowCount() { return MovementCount() + 2; }
int TFundsMovementView::HeaderLineCount() { return ShowQuantities ? 3 : 2; }
// Matches the number and date columns, which LayColumns puts first in every layout.
int TFundsMovementView::FixedColumnCount() { return 2; }

void TFundsMovementView::LayColumns() {
  using K = TMovementColumnKind;
  // These two positions are fixed: OpenRow starts keyboard editing at column 1 as the date, and
  // the comment, when shown, must be column 2 to match kEditorContentColumn.
  Columns = {{K::Number}, {K::Date}};
  if (CommentColumn != kMovementNoComment) Columns.push_back({K::Comment});
  Columns.push_back({K::FirstCode});
  if (TwoCodeColumns) Columns.push_back({K::SecondCode});
  // Follows the numeric order of the values, with a quantity just before its own sum. An account
  // with quantities, a comment column, one code column and SideFilter 1 gets 10 columns: 4 leading
  // ones, then quantity and sum for debit, credit and debit balance.
  for (int value : {kMovementDebit, kMovementCredit, kMovementBalanceDebit, kMovementBalanceCredit}) {
    if ((value == kMovementBalanceDebit && !ShowsDebitBalance()) ||
        (value == kMovementBalanceCredit && !ShowsCreditBalance()))
      continue;
    if (ShowQuantities) Columns.push_back({K::Quantity, value});
    Columns.push_back({K::Sum, value});
  }
}

std::optional<TMovementColumn> TFundsMovementView::ColumnAt(int column) const {
  // The negative test comes first because the conversion to size_t would turn -1 into a huge
  // index.
  if (column < 0 || size_t(column) >= Columns.size()) return std::nullopt;
  return Columns[size_t(column)];
}

ShortStr TFundsMovementView::CellHint(int row, int column, int&) {
  const std::optional<TFundsMovementRow> item = MovementAt(row);
  const std::optional<TMovementColumn> role = ColumnAt(column);
  // The opening and total rows have no posting and so give no hint.
  if (!item || !role) return {};
  if (role->Kind == TMovementColumnKind::FirstCode || role->Kind == TMovementColumnKind::SecondCode) {
    std::unique_ptr<TAccountRecord> account = FindProgramAccount(
        role->Kind == TMovementColumnKind::FirstCode ? item->FirstCode.View() : item->SecondCode.View());
    return account ? account->Name : ShortStr();
  }
  // Every row of a transaction, its first or a further one, names it.
  const std::unique_ptr<TTransactionRecord> transaction = TransactionAt(row);
  return transaction ? OneLineText(transaction->Comment) : ShortStr();
}

bool TFundsMovementView::HintsEnabled() { return true; }

uint8_t TFundsMovementView::ColumnKind(int column) {
  const std::optional<TMovementColumn> role = ColumnAt(column);
  // Returns 1 for the value columns and 0 for the others, including positions past the last
  // column.
  return role && (role->Kind == TMovementColumnKind::Quantity || role->Kind == TMovementColumnKind::Sum) ? 1 : 0;
}

bool TFundsMovementView::CaptionChanged(const ShortStr& caption) {
  // The hook may be unset; the caption then counts as unknown.
  return AccountWindowShell.LegalRefPresent != nullptr && AccountWindowShell.LegalRefPresent(caption);
}

std::optional<TFundsMovementRow> TFundsMovementView::MovementAt(int row) const {
  // View rows are one ahead of the records because of the opening row. With 3 postings, rows 1 to
  // 3 read records 0 to 2, and row 4 is the total row.
  return row >= 1 && row <= MovementCount() ? Movements.At(row - 1) : std::nullopt;
}

std::unique_ptr<TTransactionRecord> TFundsMovementView::TransactionAt(int row, bool withPostings) {
  const std::optional<TFundsMovementRow> item = MovementAt(row);
  if (!item || HozOpTable == nullptr) return nullptr;
  // Holds the record until its ownership moves to the typed pointer returned below; a transaction
  // that was not found passes through as null. The cast relies on this table giving transaction
  // records.
  std::unique_ptr<TDbRecord> record(
      HozOpTable->FindByKey(item->Transaction, withPostings ? 0 : kReadWithoutPostings));
  return std::unique_ptr<TTransactionRecord>(static_cast<TTransactionRecord*>(record.release()));
}

void TFundsMovementView::GoToTransaction(int32_t number) {
  // Searches from the top, so the cursor lands on the transaction's first row; when the
  // transaction has no row here, the cursor is left alone.
  for (int row = 1; row <= MovementCount(); ++row)
    if (const std::optional<TFundsMovementRow> item = MovementAt(row); item && item->Transaction == number)
      return void(TableViewGoTo(this, CurColumn, row));
}

int32_t TFundsMovementView::StepTransaction(int step, bool move) {
  const std::optional<TFundsMovementRow> current = MovementAt(CurRow);
  int row = CurRow;
  std::optional<TFundsMovementRow> item;
  // Passes over the other rows of the current transaction. With rows of transactions 7, 7, 9, a
  // step of 1 from row 1 stops at row 3. From the opening or total row there is no current
  // transaction, so the first row reached decides. The step must not be zero, or the row would
  // never change.
  do {
    row += step;
    item = MovementAt(row);
  } while (item && current && item->Transaction == current->Transaction);
  // The opening or total row was reached: there is no further transaction, and the cursor stays.
  if (!item) return -1;
  // Going back arrives at a transaction's last row, so this climbs to its first. With 7, 7, 9, a
  // step of -1 from row 3 meets row 2, a continuation, and ends at row 1.
  for (std::optional<TFundsMovementRow> before; step < 0 && item->Continuation && (before = MovementAt(row - 1));)
    --row, item = before;
  // Without move the caller only learns the neighbour's ID and the cursor is untouched.
  if (move) TableViewGoTo(this, CurColumn, row);
  return item->Transaction;
}

void TFundsMovementView::ReloadAt(int32_t number) {
  // Row numbers can shift with a reload, so the place is found again by transaction ID afterwards,
  // not by the old row.
  TableViewReload(this);
  GoToTransaction(number);
}

bool TFundsMovementView::TransactionCellEditable(int row, int column) {
  // A transaction's date and content stand on its first row only; without
  // the comment column the content has no cell.
  const std::optional<TFundsMovementRow> item = MovementAt(row);
  // Without the comment column, position 2 holds the first code, which must not be taken for the
  // content cell.
  if (column == kEditorContentColumn && CommentColumn == kMovementNoComment) return false;
  // The journal read comes last, so it is made only for rows that pass the cheaper tests.
  return item && !item->Continuation && TransactionAt(row) != nullptr;
}

TStringValueNode* TFundsMovementView::RowItems(int row) {
  using K = TMovementColumnKind;
  std::vector<std::pair<std::string, int32_t>> cells;
  // Before a load the measured widths are still 0; each column gets at least one pixel.
  const int32_t money = tcPixels | std::max(MoneyWidth, 1), quantity = tcPixels | std::max(QuantityWidth, 1);
  if (row == kHeaderRow) {
    // Header and data cells are both produced by walking Columns, which keeps them in step; a new
    // column kind needs a case in both switches.
    for (const TMovementColumn& column : Columns) switch (column.Kind) {
        case K::Number: cells.emplace_back(Text(kTextFundsNumber), tcCentre | 7); break;
        case K::Date: cells.emplace_back(Text(kTextFundsDate), tcCentre | 10); break;
        case K::Comment:
          cells.emplace_back(Text(kTextComment), kHeader | (CommentColumn == kMovementFixedComment ? 0 : tcStretch) |
                                                     std::max(CommentWidth, 1));
          break;
        case K::FirstCode:
          cells.emplace_back(Text(TwoCodeColumns ? kTextDebit : kTextCode), kHeader | std::max(CodeWidth, 1));
          break;
        case K::SecondCode: cells.emplace_back(Text(kTextCredit), kHeader | std::max(CodeWidth, 1)); break;
        case K::Quantity: cells.emplace_back(ValueHeader(column.Value) + "\r" + Text(kTextQuantity), kHeader | quantity); break;
        case K::Sum:
          cells.emplace_back(ValueHeader(column.Value) + (ShowQuantities ? "\r" + Text(kTextSum) : std::string()),
                             kHeader | money);
          break;
      }
  } else if (row < 0 || row >= RowCount()) {
    return nullptr;
  } else {
    // The opening row is 0 and the total row is the last one; there are at least two rows, so they
    // never coincide.
    const bool opening = row == 0, total = row == RowCount() - 1;
    const std::optional<TFundsMovementRow> item = MovementAt(row);
    // A missing transaction or a further posting shows no number, date or comment.
    const std::unique_ptr<TTransactionRecord> transaction =
        item && !item->Continuation ? TransactionAt(row) : nullptr;
    // The value cells: the posting's, the opening balance or the period's.
    Money sums[4] = {};
    // This array and its two neighbours are indexed by the kMovement values, so the initializers
    // below must keep the order debit, credit, debit balance, credit balance.
    double quantities[4] = {};
    bool shown[4] = {true, true, true, true};
    if (item) {
      const Money own[4] = {item->Debit, item->Credit, item->BalanceDebit, item->BalanceCredit};
      const double ownQuantities[4] = {item->DebitQuantity, item->CreditQuantity, item->BalanceDebitQuantity,
                                       item->BalanceCreditQuantity};
      std::copy(std::begin(own), std::end(own), sums);
      std::copy(std::begin(ownQuantities), std::end(ownQuantities), quantities);
    } else if (opening) {
      // Nothing has moved yet at the opening, so its turnover cells stay empty and do not show a
      // zero.
      shown[kMovementDebit] = shown[kMovementCredit] = false;
      sums[kMovementBalanceDebit] = Totals.OpeningDebit;
      sums[kMovementBalanceCredit] = Totals.OpeningCredit;
      quantities[kMovementBalanceDebit] = Totals.OpeningDebitQuantity;
      quantities[kMovementBalanceCredit] = Totals.OpeningCreditQuantity;
    } else {
      const Money period[4] = {Totals.DebitTurnover, Totals.CreditTurnover, Totals.ClosingDebit, Totals.ClosingCredit};
      const double periodQuantities[4] = {Totals.DebitTurnoverQuantity, Totals.CreditTurnoverQuantity,
                                          Totals.ClosingDebitQuantity, Totals.ClosingCreditQuantity};
      std::copy(std::begin(period), std::end(period), sums);
      std::copy(std::begin(periodQuantities), std::end(periodQuantities), quantities);
    }
    // The opening and total rows in dark blue, with their zeros; a posting
    // shows its own side only, its balances always.
    const int32_t blue = item ? 0 : tcBlue;
    auto showZero = [&](int value) { return !item || value >= kMovementBalanceDebit; };
    auto code = [](const ShortStr& text) {
      return std::pair<std::string, int32_t>{text.Str(), IsAnalyticRootCode(text.View()) ? tcGreen : 0};
    };
    for (const TMovementColumn& column : Columns) switch (column.Kind) {
        case K::Number:
          // The stored number is the walk's own; one is added for display, so 0 is shown as 1.
          cells.emplace_back(transaction ? NumberCellText(item->Sequence + 1, transaction->WorkPlace).Str() : "",
                             transaction ? tcCentre : 0);
          break;
        case K::Date:
          // The total row has no transaction, which leaves its date cell free for the total label.
          if (transaction)
            cells.emplace_back(DateCellText(transaction->Date, TransactionGetDocument(*transaction)).Str(), 0);
          else
            cells.emplace_back(total ? Text(kTextTotal) : "", total ? tcRight : 0);
          break;
        case K::Comment: cells.emplace_back(transaction ? transaction->Comment : "", 0); break;
        case K::FirstCode: cells.push_back(item ? code(item->FirstCode) : std::pair<std::string, int32_t>{}); break;
        case K::SecondCode: cells.push_back(item ? code(item->SecondCode) : std::pair<std::string, int32_t>{}); break;
        case K::Quantity:
          if (!shown[column.Value])
            cells.emplace_back("", 0);
          else
            cells.push_back(MovementQuantityCell(Unit, sums[column.Value], quantities[column.Value], blue,
                                                 showZero(column.Value)));
          break;
        case K::Sum:
          // The opening row's credit turnover cell would be empty anyway. Without balances this
          // test fails and the next branch leaves it blank.
          if (opening && column.Value == kMovementCredit && ShowBalances)
            // Next to the balances: the day they stand on.
            cells.emplace_back(OnDateText(Params.First).Str(), tcRight);
          else if (!shown[column.Value])
            cells.emplace_back("", 0);
          else
            cells.push_back(MovementMoneyCell(sums[column.Value], blue, showZero(column.Value)));
          break;
      }
  }
  TListNode* list = nullptr;
  // Linked from the last cell to the first, because each new node takes the list built so far as
  // its tail. Counting down inside the condition keeps the unsigned index from passing below zero,
  // and no cells give a null list.
  for (size_t i = cells.size(); i-- > 0;)
    if (TListNode* node = NewStringValueNode(ShortStr(cells[i].first), cells[i].second, list)) list = node;
  return static_cast<TStringValueNode*>(list);
}

TRootObject* TFundsMovementView::RowObject(int, int row, bool) { return TransactionAt(row).release(); }

ShortStr TFundsMovementView::GetCaption() {
  std::string caption = TReportWindow::GetCaption().Str();
  caption += " " + FormatPeriodText(Params.First, DayNumber(Params.After - 1)).Str();
  ShortStr out(caption);
  out.CutAt(127);
  return out;
}

std::vector<std::string> TFundsMovementView::StatusItems() {
  std::vector<std::string> items;
  const std::optional<TFundsMovementRow> item = MovementAt(CurRow);
  if (item) {
    const std::unique_ptr<TTransactionRecord> transaction = TransactionAt(CurRow);
    ShortStr comment = transaction ? OneLineText(transaction->Comment) : ShortStr();
    comment.CutAt(kStatusCommentLimit);
    items.push_back(comment.Str());
  }
  items.push_back(FormatPeriodText(Params.First, DayNumber(Params.After - 1)).Str());
  if (JournalRestricted()) items.push_back(Text(kTextFilterOn));
  // The cursor row equals the posting's number counted from 1, as in 3/12; the opening and total
  // rows show a dash.
  items.push_back((item ? std::to_string(CurRow) : std::string("-")) + "/" + std::to_string(MovementCount()));
  return items;
}

namespace {
// Lets a unique_ptr end the cache scope through DisposeObject, so the scope is closed on every way
// out of the load.
struct TScopeCloser {
  void operator()(TCacheScope* scope) const { DisposeObject(scope); }
};
}  // namespace

bool TFundsMovementView::LoadData() {
  // Cleared first, so a load that stops early shows zeros and not the totals of the load before.
  Totals = TTurnoverRecord{};
  Account = PlScetTable != nullptr ? FindAccountInTable(*PlScetTable, Params.Account.View()) : nullptr;
  CommentColumn = uint8_t(AccountWindowOptions() & kOptionNameColumnMask);
  // Two bits can also hold 3, which has no layout of its own and is treated as the stretched
  // column.
  if (CommentColumn == 3) CommentColumn = kMovementStretchedComment;
  // Must be settled before Movements.Reset, which takes it to decide whether the records store
  // quantities.
  ShowQuantities = Account && (Account->Flags & kAccountQuantities) && !AccountWindowOption(kOptionNoQuantities);
  Unit = Account ? Account->Unit : ShortStr();
  Unit.CutAt(3);
  const bool haveRows = Movements.Reset(ShowQuantities);
  // The widths start from the header texts and from here on only grow with the contents.
  CodeWidth = TableViewTextWidth(this, LoadResString(kTextCode));
  CommentWidth = TableViewTextWidth(this, LoadResString(kTextComment));
  QuantityWidth = TableViewTextWidth(this, LoadResString(kTextQuantity));
  MoneyWidth = std::max(TableViewTextWidth(this, LoadResString(kTextCredit)),
                        TableViewTextWidth(this, LoadResString(kTextTurnover)));
  const ShortStr privateIni = GetAppPrivateIniName();
  // Adding and deleting are off unless the private settings turn them on; they are read again at
  // each load.
  MayAdd = IniReadBool(privateIni, ShortStr("DvSred"), ShortStr("Add"), false);
  MayDelete = IniReadBool(privateIni, ShortStr("DvSred"), ShortStr("Delete"), false);
  // An unknown account is not a failure: the window then has only its opening and total rows, with
  // zero totals. Only missing row storage makes the load fail here.
  if (!Account || !haveRows) {
    LayColumns();
    RegisterReportWindow(this);
    return haveRows;
  }
  // A correspondent limits the rows to part of the account's postings, so a running balance beside
  // them would not follow from the sums shown.
  ShowBalances = Params.Correspondent.Empty();
  // In a group either side of a posting may be one of its sub-accounts, so both codes are shown
  // and not just the correspondent.
  TwoCodeColumns = AccountIsGroup(*Account);
  SideFilter = uint8_t(AccountType(*Account));
  // The opening row prints this day in the credit sum column, so it takes part in the width of the
  // sums.
  if (ShowBalances) MoneyWidth = std::max(MoneyWidth, TableViewTextWidth(this, OnDateText(Params.First)));
  // The cell text combines unit, sum and quantity, so its width cannot be told from the largest
  // quantity alone; each pair that would show text is measured.
  auto widenQuantity = [&](Money sum, double quantity) {
    if (ShowQuantities && (sum != 0 || !IsNearZero(quantity)))
      QuantityWidth = std::max(QuantityWidth, TableViewTextWidth(this, QuantityPriceTextFromSum(Unit.View(), sum, quantity)));
  };

  // The balances, and a group's sub-accounts, are read from the caches
  // while the postings are walked.
  std::unique_ptr<TCacheScope, TScopeCloser> caches(TCacheScope::Create(TwoCodeColumns, true));
  Money debitSum = 0, creditSum = 0;
  double debitQuantity = 0, creditQuantity = 0;
  Money largest = 0, smallest = 0;
  // Differs from every walk number, which start at 0, so the first posting kept is not marked as a
  // continuation.
  int32_t lastSequence = -1;
  TMovementScanRequest request;
  request.FirstBranch = Params.Account.Str();
  // Called for the postings as the walk meets them; returning true goes on with the walk.
  request.Callback = [&](TMovementEvent& event) {
    const std::string_view debit = event.Debit->Code.View(), credit = event.Credit->Code.View();
    // Skipped postings return before lastSequence is set. If a transaction's first posting lies
    // outside the branch and its second inside, the second becomes its first row and carries the
    // number, date and comment.
    if (!Params.Correspondent.Empty() && !AccountCodeInBranch(debit, Params.Correspondent.View()) &&
        !AccountCodeInBranch(credit, Params.Correspondent.View()))
      return true;
    TFundsMovementRow row;
    row.Transaction = event.Transaction->Id;
    row.Sequence = event.Walked;
    row.Continuation = event.Walked == lastSequence;
    lastSequence = event.Walked;
    // Bit 1 means the debit side matched and bit 2 the credit side. A posting of 100.00 between
    // two sub-accounts of a group can have both, and then fills both columns and enters both
    // totals.
    if (event.Match & 1) {
      row.Debit = event.Sum;
      row.DebitQuantity = event.Quantity;
      debitSum += event.Sum;
      debitQuantity += event.Quantity;
    }
    if (event.Match & 2) {
      row.Credit = event.Sum;
      row.CreditQuantity = event.Quantity;
      creditSum += event.Sum;
      creditQuantity += event.Quantity;
    }
    if (TwoCodeColumns) {
      row.FirstCode = event.Debit->Code;
      row.SecondCode = event.Credit->Code;
    } else {
      // Shows the opposite side: the credit code when the account was debited, otherwise the debit
      // code.
      row.FirstCode = (event.Match & 1) ? event.Credit->Code : event.Debit->Code;
    }
    if (ShowBalances) {
      TTurnoverRecord running;
      // Asked in the middle of the walk, so the closing balances are those reached at this
      // posting; they become the row's running balance.
      if (BuildTurnoverRecord(Account.get(), running, 0)) {
        row.BalanceDebit = running.ClosingDebit;
        row.BalanceCredit = running.ClosingCredit;
        row.BalanceDebitQuantity = running.ClosingDebitQuantity;
        row.BalanceCreditQuantity = running.ClosingCreditQuantity;
      }
    }
    // Only the extremes are kept, so sums are formatted and measured once after the walk and not
    // for every row.
    for (Money value : {row.Debit, row.Credit, row.BalanceDebit, row.BalanceCredit}) {
      largest = std::max(largest, value);
      smallest = std::min(smallest, value);
    }
    for (const auto& [sum, quantity] : {std::pair{row.Debit, row.DebitQuantity}, {row.Credit, row.CreditQuantity},
                                        {row.BalanceDebit, row.BalanceDebitQuantity},
                                        {row.BalanceCredit, row.BalanceCreditQuantity}})
      widenQuantity(sum, quantity);
    // Further postings leave the comment cell empty, so only a transaction's first row can widen
    // the column.
    if (!row.Continuation && CommentColumn != kMovementNoComment)
      CommentWidth = std::max(CommentWidth, TableViewTextWidth(this, ShortStr(event.Transaction->Comment)));
    CodeWidth = std::max({CodeWidth, TableViewTextWidth(this, row.FirstCode), TableViewTextWidth(this, row.SecondCode)});
    // A row that cannot be kept ends the walk.
    return Movements.Append(row);
  };
  const bool walked = ComputeMovements(Params.First, Params.After, kMovementBalances, &request);
  // Totals are built only after a complete walk and while the cache scope is still open; the scope
  // is closed on the next line.
  bool ok = walked && BuildTurnoverRecord(Account.get(), Totals, 0);
  caches.reset();
  if (ok) {
    // The totals are the rows' own sums (a correspondent branch takes only some).
    Totals.DebitTurnover = debitSum;
    // Only the turnovers are replaced; the opening and closing balances remain those of the whole
    // account.
    Totals.CreditTurnover = creditSum;
    if (ShowQuantities) {
      Totals.DebitTurnoverQuantity = debitQuantity;
      Totals.CreditTurnoverQuantity = creditQuantity;
    }
  } else {
    // A walk cut short shows nothing of what it read: no rows, no totals.
    Movements.Reset(ShowQuantities);
    Totals = TTurnoverRecord{};
    // The extremes of the discarded rows must not widen the sum columns.
    largest = smallest = 0;
  }
  for (Money value : {Totals.OpeningDebit, Totals.OpeningCredit, Totals.DebitTurnover, Totals.CreditTurnover,
                      Totals.ClosingDebit, Totals.ClosingCredit})
    MoneyWidth = std::max(MoneyWidth, TableViewTextWidth(this, FormatMoney(value)));
  // The smallest value matters too, since a minus sign can make a negative sum wider than the
  // largest one.
  for (Money value : {largest, smallest}) MoneyWidth = std::max(MoneyWidth, TableViewTextWidth(this, FormatMoney(value)));
  for (const auto& [sum, quantity] : {std::pair{Totals.OpeningDebit, Totals.OpeningDebitQuantity},
                                      {Totals.OpeningCredit, Totals.OpeningCreditQuantity},
                                      {Totals.DebitTurnover, Totals.DebitTurnoverQuantity},
                                      {Totals.CreditTurnover, Totals.CreditTurnoverQuantity},
                                      {Totals.ClosingDebit, Totals.ClosingDebitQuantity},
                                      {Totals.ClosingCredit, Totals.ClosingCreditQuantity}})
    widenQuantity(sum, quantity);
  // Comes after the walk's flags are set: the layout depends on the balances, the code columns,
  // the side filter, the quantities and the comment option.
  LayColumns();
  RegisterReportWindow(this);
  return ok;
}

std::vector<int32_t> TFundsMovementView::SelectedTransactions() {
  std::vector<int32_t> ids;
  TCellRange range{};
  // Without a selection the cursor's row stands in for a block of one row.
  if (!TableViewSelection(this, range)) range.Top = range.Bottom = CurRow;
  for (int row = range.Top; row <= range.Bottom; ++row)
    if (const std::optional<TFundsMovementRow> item = MovementAt(row)) ids.push_back(item->Transaction);
  return ids;
}

void TFundsMovementView::AddTransaction() {
  // As in the journal: the hook, a typical operation, then the dialog;
  // here the new transaction is dated today, not with the working date.
  const TNewTransactionOutcome outcome = AddNewTransaction(this, nullptr, true, Today());
  // The other outcomes leave the rows and the cursor as they are.
  if (outcome == TNewTransactionOutcome::ByTypicalOperation || outcome == TNewTransactionOutcome::ByDialog)
    TableViewReload(this);
}

void TFundsMovementView::OpenRow() {
  const std::unique_ptr<TTransactionRecord> transaction = TransactionAt(CurRow);
  // Without in-place editing the transaction dialog opens at once; on the opening and total rows
  // nothing happens.
  if (!transaction || CellEditor == nullptr || !InPlaceEditingAllowed(kNoInPlaceFundsMovement)) {
    if (transaction && EditTransaction(this, nullptr, transaction->Id, false, this)) TableViewReload(this);
    return;
  }
  DayNumber closed = 0;
  // A transaction dated before the closing date is left alone without a message; one dated on that
  // very day can still be opened.
  if (JournalHost.ClosedPeriodDate && JournalHost.ClosedPeriodDate(closed) && transaction->Date < closed) return;
  // The hook is asked before any editor starts, and a true result ends the command here. That is
  // why the dialog below is opened by the variant that does not ask it again.
  if (CallTransactionHook(this, HookEditOperDlg, transaction.get(), false)) return;
  // A click names the cell, the keyboard starts at the date.
  const int column = OpeningByClick && ClickedColumn > 0 ? ClickedColumn : 1;
  CellEditor->RepaintAfterEdit = true;
  // Ends here when in-place editing started, or when the editor reports the row as read-only, so
  // that such a row does not fall through to the dialog.
  if (CellEditor->Edit(column, -1, false, false, false, false) || CellEditor->RowReadOnly()) return;
  // Rows the editor refuses (a further posting of a transaction) and cells
  // without an editor go to the dialog; the hook has already been asked.
  if (EditTransactionAfterHook(this, transaction->Id, nullptr, this)) TableViewReload(this);
}

void TFundsMovementView::DoCommand(uint16_t& command) {
  switch (command) {
    case cmEditRow:
      // Goes straight to the dialog, while cmOpenRow tries editing in the cell first.
      if (const std::optional<TFundsMovementRow> item = MovementAt(CurRow);
          item && EditTransaction(this, nullptr, item->Transaction, false, this))
        TableViewReload(this);
      break;
    case cmOpenRow:
      OpenRow();
      break;
    case cmNewRow:
    case cmInsertRow:
      // The permission is tested here as well as in CommandEnabled; a refused command is still
      // consumed.
      if (MayAdd) AddTransaction();
      break;
    case cmDeleteSelection:
      if (MayDelete) {
        const std::vector<int32_t> ids = SelectedTransactions();
        // A block is confirmed once, by its rows.
        if (!ids.empty() && ConfirmBlockDelete(this, ids.size()) && DeleteTransactions(this, ids, ids.size() > 1))
          TableViewReload(this);
      }
      break;
    case cmLegalRefSelectedText:
      OpenLegalReferenceAt(HWnd);
      break;
    case cmMovementJournalChanged:
    case cmRefresh:
      // An explicit refresh always reloads, while a journal notice can be ignored by a window
      // opened that way.
      if (command == cmRefresh || !Params.IgnoreJournalNotice) {
        DrainMessagesBusy();
        TableViewReload(this);
      }
      break;
    default:
      // Returns without clearing the command, since the shared handler receives it by reference
      // and settles it itself.
      ReportWindowCommand(this, command);
      return;
  }
  // Zero marks the command as handled.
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
      // Follows the permissions read by the last load, so a changed setting takes effect after a
      // reload.
      return MayAdd;
    case cmDeleteSelection:
      return MayDelete;
    case cmLegalRefSelectedText:
      return TableViewTitleFlag(this);
    default:
      return ReportWindowCommandEnabled(this, command);
  }
}

ShortStr FundsMovementTitle(const ShortStr& account, const ShortStr& correspondent) {
  std::string title = Text(kTextTitle);
  if (!account.Empty()) {
    title += " " + Text(kTextByAccount) + " " + account.Str();
    // The account's name is added only without a correspondent; with one, both codes are given and
    // no name.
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

// Keeps the parameters until the view is made, since the view is created through MakeTableView and
// not in the constructor.
class TFundsMovementWindow : public TTableWindow {
 public:
  TFundsMovementWindow(TWindowBase* parent, uint8_t kind, const char* title, const TFundsMovementParams& params)
      : TTableWindow(parent, kind, title), Params(params) {
    HelpIdValue = kHelpFundsMovement;
  }
  TFundsMovementParams Params;
  // Gives null when there is no memory for the view; the view keeps its own copy of the
  // parameters.
  TTableView* MakeTableView(void*) override { return new (std::nothrow) TFundsMovementView(this, Params); }
};

}  // namespace

TWindowBase* OpenFundsMovementView(const TFundsMovementParams& params) {
  TFundsMovementParams own = params;
  // A lone correspondent takes the account's place. The correspondent is then empty, so the window
  // shows that account's postings in full, with balances.
  if (own.Account.Empty()) std::swap(own.Account, own.Correspondent);
  const ShortStr title = FundsMovementTitle(own.Account, own.Correspondent);
  auto* window = TTableWindow::CreateSimple<TFundsMovementWindow>(title.Str().c_str(), nullptr, own);
  // A window that could not be created is reported to the caller as null.
  return window != nullptr ? OpenWindowEx(window, true) : nullptr;
}
