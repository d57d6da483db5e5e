// The record window's cross table: rows, columns and the matrix of a
// period's postings, built by two journal walks.
#include "accounting/record_window_model.h"

#include <algorithm>

#include "accounting/account_codes.h"
#include "accounting/account_order.h"
#include "accounting/cache_scope.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/journal_table.h"
#include "accounting/posting_filter.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "accounting/turnover_data.h"
#include "core/period_steps.h"
#include "core/text_ops.h"

namespace {

// These are the bits of an account type. UnionType joins them with OR, so 1 | 2 = 3 means that
// both kinds are in the table, and Reload picks the balance columns by comparing against them.
constexpr int kActive = 1, kPassive = 2;

// Gives InsertRow its order: by code, then kind, then last day, then record number. Since the code
// comes before the kind, the heading (1), the sub-periods (4) and the total (5) of one account
// stand together. Two transactions of one day, records 7 and 9, stand as 7, 9. The grand total is
// settled first because its empty code must not take part in the comparison.
bool RowBefore(const TRecordRow& a, const TRecordRow& b) {
  // The grand total follows every other row.
  if ((a.Kind == rrGrandTotal) != (b.Kind == rrGrandTotal)) return b.Kind == rrGrandTotal;
  if (a.Kind != rrGrandTotal) {
    const int byCode = CompareAccountCodes(a.Code, b.Code);
    if (byCode != 0) return byCode < 0;
  }
  if (a.Kind != b.Kind) return a.Kind < b.Kind;
  if (a.End != b.End) return a.End < b.End;
  return a.Kind == rrTransaction && a.RecordNumber < b.RecordNumber;
}

// The kind decides before the code, so every debit correspondent (2) stands right before the debit
// total (3), whatever its code. Codes matter just among correspondents of the same side.
bool ColumnBefore(const TRecordColumn& a, const TRecordColumn& b) {
  if (a.Kind != b.Kind) return a.Kind < b.Kind;
  return CompareAccountCodes(a.Code, b.Code) < 0;
}

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Splits a list of accounts at the semicolons, trims blanks and drops empty items: "51; ;60" gives
// "51" and "60".
std::vector<std::string> Items(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  // The test lets start equal the length, which happens after a trailing semicolon. substr accepts
  // that position and gives an empty item, which is dropped.
  while (start <= text.size()) {
    const size_t cut = text.find(';', start);
    const std::string item = Trimmed(std::string_view(text).substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    if (!item.empty()) items.push_back(item);
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return items;
}

}  // namespace

std::string TRecordWindowModel::CutToLevel(const std::string& code, int level) const {
  return AccountCodeLevelPrefix(code, level);
}

// A binary search by plain string order, which is not the order of CompareAccountCodes used for
// the rows. chart_ must be sorted by operator< before the first call. The pointer goes into chart_
// and holds until that vector changes. The result is null for a code that chart_ lacks, such as a
// group that is not the analysed account.
const TRecordWindowModel::TAccountInfo* TRecordWindowModel::AccountInfo(const std::string& code) const {
  auto place = std::lower_bound(chart_.begin(), chart_.end(), code,
                                [](const TAccountInfo& a, const std::string& c) { return a.Code < c; });
  return place != chart_.end() && place->Code == code ? &*place : nullptr;
}

// Compares the code exactly, so a caller must cut it to the column level first. Total and balance
// columns have an empty code, which the default argument matches. The index holds until another
// column is inserted.
int TRecordWindowModel::ColumnOf(uint8_t kind, const std::string& code) const {
  for (size_t i = 0; i < Columns.size(); ++i)
    if (Columns[i].Kind == kind && Columns[i].Code == code) return int(i);
  return -1;
}

// The grand total is found by kind alone. For other kinds the first row with the code is returned,
// so with several sub-periods of one account it is the earliest.
int TRecordWindowModel::RowOf(uint8_t kind, const std::string& code) const {
  for (size_t i = 0; i < Rows.size(); ++i)
    if (Rows[i].Kind == kind && (kind == rrGrandTotal || Rows[i].Code == code)) return int(i);
  return -1;
}

// A -1 from RowOf or ColumnOf may be passed straight in and gives nullptr, as does any position
// before the matrix has its size.
const TRecordCell* TRecordWindowModel::Cell(int row, int column) const {
  if (row < 0 || row >= int(Matrix.size()) || column < 0 || column >= int(Matrix[size_t(row)].size())) return nullptr;
  return &Matrix[size_t(row)][size_t(column)];
}

// Does not look for duplicates; callers that could repeat a row test for it themselves. An
// insertion shifts the indexes of the rows after it, so all rows must be in before the matrix is
// sized.
void TRecordWindowModel::InsertRow(const TRecordRow& row) {
  Rows.insert(std::upper_bound(Rows.begin(), Rows.end(), row, RowBefore), row);
}

void TRecordWindowModel::InsertColumn(uint8_t kind, const std::string& code) {
  if (ColumnOf(kind, code) >= 0) return;
  TRecordColumn column{code, kind};
  Columns.insert(std::upper_bound(Columns.begin(), Columns.end(), column, ColumnBefore), column);
}

// A code that is not in chart_ counts as type 0, so it is refused as soon as UnionType is not 0.
bool TRecordWindowModel::BelongsCode(const std::string& code, std::string& rowCode) const {
  const TAccountInfo* info = AccountInfo(code);
  return Belongs(code, info ? info->Type : 0, rowCode);
}

// Decides whether an account is part of the analysis and under which row code it is shown. The
// answer depends on UnionType at the time of the call: BuildRows changes it while it goes through
// the chart, whereas the journal walk sees its final value. rowCode is left untouched when the
// result is false.
bool TRecordWindowModel::Belongs(const std::string& code, int type, std::string& rowCode) const {
  if (type == 0 && UnionType != 0) return false;
  const std::string text = AccountText();
  const int rowLevel = int(Options.RowLevel);
  if (text.empty() || text == "*") {
    rowCode = Multi ? CutToLevel(code, rowLevel) : code;
    return true;
  }
  if (!Multi) {
    if (!AccountCodeInBranch(code, text)) return false;
    rowCode = TransactionsMode ? text : AnalysedCode;
    return true;
  }
  // The first item that fits decides. An account named exactly keeps its full code, while one that
  // fits through a branch or mask is cut to the row level. A broader item earlier in the list
  // therefore wins over an exact one later.
  for (const std::string& item : Items(text)) {
    if (code == item) {
      rowCode = code;
      return true;
    }
    if (AccountCodeInBranch(code, item) || MatchMaskListCase(ShortStr(code), ShortStr(item), false) != 0) {
      rowCode = CutToLevel(code, rowLevel);
      return true;
    }
  }
  return false;
}

// Makes the fixed rows of one row code. The account may be null, as when the code was cut to a
// group that chart_ does not hold; the rows then have no unit and no quantities.
void TRecordWindowModel::AddAccountRows(const std::string& code, const TAccountInfo* account) {
  const bool quantities = account && account->Quantities && !(Options.Flags & rwNoQuantities) && account->Code == code;
  auto add = [&](uint8_t kind, DayNumber start, DayNumber end) {
    TRecordRow row;
    row.Kind = kind;
    row.Start = start;
    row.End = end;
    row.Code = code;
    if (account && account->Code == code) row.Unit = account->Unit;
    row.HasQuantities = quantities;
    AnyQuantities = AnyQuantities || quantities;
    InsertRow(row);
  };
  const DayNumber start = Options.PeriodStart, end = Options.PeriodEnd;
  // With several accounts the heading is made even without balances, because BuildRows recognises
  // by it that a code already has its rows.
  if ((Options.Flags & rwBalances) || Multi) add(Multi ? rrHeading : rrOpening, start, start);
  if (!TransactionsMode) {
    // PeriodEnd is the first day after the period, while a row's End is its last day. If the
    // period starts on day 100 and the next step on day 110, the first row covers 100 to 109 and
    // the second begins at 110.
    for (DayNumber from = start; from < end;) {
      const DayNumber next = NextPeriodStart(from, Options.PeriodStep, end);
      add(rrSubPeriod, from, DayNumber(next - 1));
      // Ends the loop if the step does not move forward; otherwise it would add rows without end.
      if (next <= from) break;
      from = next;
    }
  }
  if (Multi) add(rrAccountTotal, start, DayNumber(end - 1));
}

// Makes the rows that are known without the journal and settles UnionType, on which the balance
// columns and the first walk depend. Transaction rows are added later by Collect.
bool TRecordWindowModel::BuildRows() {
  TRecordRow total;
  total.Kind = rrGrandTotal;
  total.Start = Options.PeriodStart;
  total.End = DayNumber(Options.PeriodEnd - 1);
  InsertRow(total);
  if (!Multi) {
    const TAccountInfo* account = AccountInfo(AnalysedCode);
    UnionType = account ? account->Type : 3;
    AddAccountRows(TransactionsMode ? AccountText() : AnalysedCode, account);
    return true;
  }
  const std::string text = AccountText();
  // A list or mask starts at 0, so that untyped accounts can get in until a typed one does. The
  // analysis of all accounts starts at 3, which keeps untyped ones out from the beginning.
  UnionType = !text.empty() && text != "*" ? 0 : 3;
  // In the chart's order each account that belongs adds its type: once a
  // typed account is in, the untyped (off-balance) ones after it are not.
  std::vector<const TAccountInfo*> order;
  for (const TAccountInfo& account : chart_) order.push_back(&account);
  std::stable_sort(order.begin(), order.end(), [](const TAccountInfo* a, const TAccountInfo* b) {
    return CompareAccountCodes(a->Code, b->Code) < 0;
  });
  std::vector<std::string> codes;
  for (const TAccountInfo* account : order) {
    std::string rowCode;
    if (!Belongs(account->Code, account->Type, rowCode)) continue;
    // Must follow the Belongs test of the same account and precede that of the next. With types 0,
    // 1, 0 in this order the first account gets in, the second sets the union to 1 and the third
    // is refused.
    UnionType |= account->Type;
    codes.push_back(rowCode);
  }
  // Accounts cut to one row code make that code's rows once.
  for (const std::string& code : codes) {
    if (AccountsAsRows() ? RowOf(rrAccount, code) >= 0 : RowOf(rrHeading, code) >= 0) continue;
    const TAccountInfo* account = AccountInfo(code);
    if (AccountsAsRows()) {
      TRecordRow row;
      row.Kind = rrAccount;
      row.Start = Options.PeriodStart;
      row.End = DayNumber(Options.PeriodEnd - 1);
      row.Code = code;
      if (account) row.Unit = account->Unit;
      row.HasQuantities = account && account->Quantities && !(Options.Flags & rwNoQuantities);
      AnyQuantities = AnyQuantities || row.HasQuantities;
      InsertRow(row);
    } else {
      AddAccountRows(code, account);
    }
  }
  return true;
}

// The callback of the first walk. It looks at each posting twice, once from the debit and once
// from the credit account, since both may belong to the analysis. No amounts are added here,
// because rows and columns can still move.
bool TRecordWindowModel::Collect(TMovementEvent& event) {
  if (!event.Debit || !event.Credit) return true;
  const std::string debit = event.Debit->Code.Str(), credit = event.Credit->Code.Str();
  const int columnLevel = int(Options.ColumnLevel);
  auto side = [&](const std::string& own, const std::string& other, uint16_t sideBit, uint16_t correspondentBit,
                  uint8_t columnKind) {
    std::string rowCode;
    if (!(Options.Flags & sideBit) || !BelongsCode(own, rowCode)) return;
    if (TransactionsMode && event.Transaction) {
      TRecordRow row;
      row.Kind = rrTransaction;
      row.Start = row.End = event.Transaction->Date;
      row.Code = rowCode;
      row.RecordNumber = event.RecordNumber;
      row.Document = TransactionGetDocument(*event.Transaction);
      row.Comment = event.Transaction->Comment;
      row.Counted = true;
      bool present = false;
      // Several postings of one transaction under the same row code share one row. The same
      // transaction under two row codes gets a row for each.
      for (const TRecordRow& r : Rows)
        present = present || (r.Kind == rrTransaction && r.RecordNumber == row.RecordNumber && r.Code == row.Code);
      if (!present) InsertRow(row);
    }
    // The correspondent is cut to the column level, so accounts with the same shortened code share
    // a column. AccumulateSide must cut in the same way, or its lookup would find no column.
    if (Options.Flags & correspondentBit) InsertColumn(columnKind, CutToLevel(other, columnLevel));
  };
  side(debit, credit, rwDebitSide, rwDebitCorrespondents, rcDebitCorrespondent);
  side(credit, debit, rwCreditSide, rwCreditCorrespondents, rcCreditCorrespondent);
  return true;
}

// Ignores a row or column of -1, so callers can pass on a failed lookup for a column or total that
// the table does not have.
void TRecordWindowModel::AddInto(int row, int column, Money sum, double quantity) {
  if (row < 0 || column < 0) return;
  TRecordCell& cell = Matrix[size_t(row)][size_t(column)];
  cell.Sum += sum;
  cell.Quantity += quantity;
}

// Books one side of a posting: it finds the detail row, adds the amount to that row and its
// totals, then refreshes the row's balance. A side whose account has no row is dropped here, which
// is how postings outside the analysis are left out.
void TRecordWindowModel::AccumulateSide(TMovementEvent& event, bool debit) {
  const TAccountRecord* own = debit ? event.Debit : event.Credit;
  const TAccountRecord* other = debit ? event.Credit : event.Debit;
  if (!own || !other) return;
  const std::string code = own->Code.Str();
  const uint8_t kind = AccountsAsRows() ? rrAccount : TransactionsMode ? rrTransaction : rrSubPeriod;
  const DayNumber date = event.Transaction ? event.Transaction->Date : kNoDate;
  int found = -1;
  // A row code may be a shortened one, hence the branch test instead of equality. The search stops
  // at the first fitting row, so an amount enters one detail row even when a later row's code
  // covers the account too.
  for (size_t i = 0; i < Rows.size() && found < 0; ++i) {
    const TRecordRow& row = Rows[i];
    if (row.Kind != kind || !AccountCodeInBranch(code, row.Code)) continue;
    if (kind == rrSubPeriod && (date < row.Start || date > row.End)) continue;
    if (kind == rrTransaction && row.RecordNumber != event.RecordNumber) continue;
    found = int(i);
  }
  if (found < 0) return;
  const uint16_t sideBit = debit ? rwDebitSide : rwCreditSide;
  const uint16_t correspondentBit = debit ? rwDebitCorrespondents : rwCreditCorrespondents;
  TRecordRow& row = Rows[size_t(found)];
  if (Options.Flags & sideBit) {
    // Each amount goes into the correspondent and the total column of every target. With several
    // accounts split by sub-periods, a posting of 500 adds 500 to six cells: two each in the
    // sub-period, the account total and the grand total.
    std::vector<int> targets{found, RowOf(rrGrandTotal, {})};
    if (Multi && !AccountsAsRows()) {
      const int accountTotal = RowOf(rrAccountTotal, row.Code);
      targets.push_back(accountTotal);
      if (accountTotal >= 0) Rows[size_t(accountTotal)].Counted = true;
      const int heading = RowOf(rrHeading, row.Code);
      if (heading >= 0) Rows[size_t(heading)].Counted = true;
    }
    // The detail row decides for all targets. Transaction rows are made without HasQuantities, so
    // they add 0 to the totals as well.
    const double quantity = row.HasQuantities ? event.Quantity : 0;
    const int correspondent =
        (Options.Flags & correspondentBit)
            ? ColumnOf(debit ? rcDebitCorrespondent : rcCreditCorrespondent,
                       CutToLevel(other->Code.Str(), int(Options.ColumnLevel)))
            : -1;
    const int total = ColumnOf(debit ? rcTotalDebit : rcTotalCredit);
    for (int target : targets) {
      AddInto(target, correspondent, event.Sum, quantity);
      AddInto(target, total, event.Sum, quantity);
    }
    Rows[size_t(found)].Counted = true;
  }
  // The balance is written over the earlier one, not added, so the last posting that reaches a row
  // leaves its closing figures there. A row without postings gets none here; CarryOrRemove deals
  // with it.
  if (!AccountsAsRows() && (Options.Flags & rwBalances)) {
    const std::string balanceCode = Multi ? row.Code : AnalysedCode;
    std::unique_ptr<TAccountRecord> account = FindAccountInTable(*PlScetTable, balanceCode);
    TTurnoverRecord running;
    if (account && BuildTurnoverRecord(account.get(), running, 0)) PutBalances(found, running, false, true);
  }
}

bool TRecordWindowModel::Accumulate(TMovementEvent& event) {
  AccumulateSide(event, true);
  AccumulateSide(event, false);
  return true;
}

// Balances go by the union type: debit values unless passive only, credit
// values unless active only.
void TRecordWindowModel::PutBalances(int row, const TTurnoverRecord& record, bool opening, bool intoClosing) {
  // The two switches are independent: opening picks the figures of the record, intoClosing picks
  // the columns. With both true, the opening balance lands in the closing columns, as the opening
  // and heading rows need it.
  const Money debit = opening ? record.OpeningDebit : record.ClosingDebit;
  const Money credit = opening ? record.OpeningCredit : record.ClosingCredit;
  const double debitQuantity = opening ? record.OpeningDebitQuantity : record.ClosingDebitQuantity;
  const double creditQuantity = opening ? record.OpeningCreditQuantity : record.ClosingCreditQuantity;
  const bool withQuantities = Rows[size_t(row)].HasQuantities;
  const int debitColumn = ColumnOf(intoClosing ? rcClosingDebit : rcOpeningDebit);
  const int creditColumn = ColumnOf(intoClosing ? rcClosingCredit : rcOpeningCredit);
  // Assigns instead of adding, so repeated calls for a row do not pile up. A column left out for
  // the union type is -1 and is skipped.
  if (debitColumn >= 0) Matrix[size_t(row)][size_t(debitColumn)] = {debit, withQuantities ? debitQuantity : 0};
  if (creditColumn >= 0) Matrix[size_t(row)][size_t(creditColumn)] = {credit, withQuantities ? creditQuantity : 0};
}

// Fills in the balances that the walk does not give: those of the account, opening, heading and
// total rows. When an account cannot be found or its turnover cannot be built, MissingCode names
// it and the work stops with the matrix partly filled.
bool TRecordWindowModel::ApplyBalances() {
  if (!(Options.Flags & rwBalances)) return true;
  const int grand = RowOf(rrGrandTotal, {});
  // Adds sums alone, with quantity 0, since the rows added together may be counted in different
  // units.
  auto addRowInto = [&](int from, int to, std::initializer_list<uint8_t> kinds) {
    for (uint8_t kind : kinds) {
      const int column = ColumnOf(kind);
      if (column >= 0 && from >= 0 && to >= 0) AddInto(to, column, Matrix[size_t(from)][size_t(column)].Sum, 0);
    }
  };
  const std::initializer_list<uint8_t> balanceKinds = {rcOpeningDebit, rcOpeningCredit, rcClosingDebit, rcClosingCredit};
  if (AccountsAsRows()) {
    for (size_t i = 0; i < Rows.size(); ++i) {
      if (Rows[i].Kind != rrAccount) continue;
      std::unique_ptr<TAccountRecord> account = FindAccountInTable(*PlScetTable, Rows[i].Code);
      TTurnoverRecord record;
      if (!account || !BuildTurnoverRecord(account.get(), record, 0)) {
        MissingCode = Rows[i].Code;
        return false;
      }
      // Both balances must be in the account's row before addRowInto, which reads them back from
      // the matrix to add them to the grand total.
      PutBalances(int(i), record, true, false);
      PutBalances(int(i), record, false, true);
      addRowInto(int(i), grand, balanceKinds);
      for (uint8_t kind : balanceKinds) {
        const TRecordCell* cell = Cell(int(i), ColumnOf(kind));
        // An account without postings but with a balance counts as used, so that CarryOrRemove
        // keeps its row.
        if (cell && cell->Sum != 0) Rows[i].Counted = true;
      }
    }
    return true;
  }
  std::vector<std::string> codes;
  if (Multi) {
    for (const TRecordRow& row : Rows)
      if (row.Kind == rrHeading) codes.push_back(row.Code);
  } else {
    codes.push_back(AnalysedCode);
  }
  for (const std::string& code : codes) {
    std::unique_ptr<TAccountRecord> account = FindAccountInTable(*PlScetTable, code);
    TTurnoverRecord record;
    if (!account || !BuildTurnoverRecord(account.get(), record, 0)) {
      MissingCode = code;
      return false;
    }
    // Tables without account rows have no opening columns, so the opening balance goes into the
    // closing columns of the first row. The column then reads downwards as a running balance, for
    // example 1000 at the opening and 1500 after the first sub-period.
    const int opening = Multi ? RowOf(rrHeading, code) : RowOf(rrOpening, TransactionsMode ? AccountText() : code);
    if (opening >= 0) PutBalances(opening, record, true, true);
    if (Multi) {
      const int accountTotal = RowOf(rrAccountTotal, code);
      if (accountTotal >= 0) {
        PutBalances(accountTotal, record, false, true);
        // With several accounts the grand total is the sum of their closing balances; with one
        // account it takes that account's closing balance directly, in the branch below.
        addRowInto(accountTotal, grand, {rcClosingDebit, rcClosingCredit});
      }
    } else if (grand >= 0) {
      PutBalances(grand, record, false, true);
    }
  }
  return true;
}

// Runs last, as it relies on the Counted marks from the second walk and from ApplyBalances. Tables
// by transaction have no sub-periods to fill and are left as they are.
void TRecordWindowModel::CarryOrRemove() {
  if (TransactionsMode) return;
  // Sub-periods without postings are kept; with balances they carry the
  // balance of the row above.
  if (Options.Flags & rwKeepEmptyPeriods) {
    if (!(Options.Flags & rwBalances) || AccountsAsRows()) return;
    const int columns[] = {ColumnOf(rcClosingDebit), ColumnOf(rcClosingCredit)};
    std::vector<TRecordCell> carried(Columns.size());
    for (size_t i = 0; i < Rows.size(); ++i) {
      const TRecordRow& row = Rows[i];
      // These rows have a balance of their own, which is remembered for the empty sub-periods
      // below. With 1000 in the heading, an empty first period shows 1000; if the second closes at
      // 1500, an empty third shows 1500.
      if (row.Kind == rrOpening || row.Kind == rrHeading || (row.Kind == rrSubPeriod && row.Counted)) {
        for (int column : columns)
          if (column >= 0) carried[size_t(column)] = Matrix[i][size_t(column)];
      } else if (row.Kind == rrSubPeriod) {
        for (int column : columns)
          if (column >= 0) Matrix[i][size_t(column)] = carried[size_t(column)];
      } else {
        // A total row ends the account, so its balance must not run on into the rows of the next
        // one.
        carried.assign(Columns.size(), TRecordCell{});
      }
    }
    return;
  }
  // Going from the end keeps the indexes of the rows still to be visited valid. A row and its line
  // of cells are erased together, because the two vectors are matched by index. Opening,
  // transaction and grand total rows stay even when empty.
  for (size_t i = Rows.size(); i-- > 0;) {
    const uint8_t kind = Rows[i].Kind;
    const bool removable = kind == rrHeading || kind == rrAccount || kind == rrSubPeriod || kind == rrAccountTotal;
    if (!removable || Rows[i].Counted) continue;
    Rows.erase(Rows.begin() + long(i));
    Matrix.erase(Matrix.begin() + long(i));
  }
}

// The order of the steps matters: the chart gives the rows, the rows give the union type, and that
// gives the balance columns. The first walk then completes rows and columns, and after that the
// matrix can be sized and filled. On a failure the table is left as far as it was built, so
// callers must check the result before using it.
TRecordReloadResult TRecordWindowModel::Reload() {
  Columns.clear();
  Rows.clear();
  Matrix.clear();
  chart_.clear();
  AnalysedCode.clear();
  MissingCode.clear();
  AnyQuantities = false;
  if (!PlScetTable) return TRecordReloadResult::Failed;
  FilterActive = HozOpTable && HozOpTable->Filter && HozOpTable->Filter->IsSwitchedOn();
  const std::string text = AccountText();
  // A period step of 0 asks for one row per transaction, unless accounts are the rows.
  TransactionsMode = Options.PeriodStep == 0 && !AccountsAsRows();
  // A text that cannot be one plain code means several accounts: "51" is analysed alone, while
  // "51;60" and "6*" are not. So is a text longer than a code can be.
  Multi = AccountsAsRows() || text.empty() || text.size() > kAccountCodeMax || text.find('*') != std::string::npos ||
          text.find(';') != std::string::npos;
  // The chart's accounts that can hold postings, in code order.
  const int32_t visited = ForEachSubAccount(
      *PlScetTable, "",
      [this](TCatalogRecord& record) {
        auto& account = static_cast<TAccountRecord&>(record);
        if (!AccountIsGroup(account))
          chart_.push_back({account.Code.Str(), AccountType(account), AccountIsQuantityLeaf(account), account.Unit.Str()});
        return false;
      },
      kSubAccountsAll);
  if (visited == kVisitFailed) return TRecordReloadResult::Failed;
  std::sort(chart_.begin(), chart_.end(), [](const TAccountInfo& a, const TAccountInfo& b) { return a.Code < b.Code; });
  if (!Multi) {
    std::unique_ptr<TAccountRecord> account = FindAccountInTable(*PlScetTable, text);
    if (!account) {
      MissingCode = text;
      return TRecordReloadResult::MissingAccount;
    }
    AnalysedCode = text;
    // A group analysed as one account: its type is its own.
    if (!AccountInfo(text)) chart_.push_back({text, AccountType(*account), false, account->Unit.Str()});
    // The analysed group was put at the end, so the order that AccountInfo searches by must be
    // restored.
    std::sort(chart_.begin(), chart_.end(), [](const TAccountInfo& a, const TAccountInfo& b) { return a.Code < b.Code; });
  }
  if (!BuildRows()) return TRecordReloadResult::Failed;
  // Type 1 gives debit balances alone, type 2 credit alone, type 3 both. A union of 0, with
  // untyped accounts only, differs from either constant and gives both as well.
  const bool debitBalances = UnionType != kPassive, creditBalances = UnionType != kActive;
  if (Options.Flags & rwDebitSide) InsertColumn(rcTotalDebit, {});
  if (Options.Flags & rwCreditSide) InsertColumn(rcTotalCredit, {});
  if (Options.Flags & rwBalances) {
    if (debitBalances) {
      if (AccountsAsRows()) InsertColumn(rcOpeningDebit, {});
      InsertColumn(rcClosingDebit, {});
    }
    if (creditBalances) {
      if (AccountsAsRows()) InsertColumn(rcOpeningCredit, {});
      InsertColumn(rcClosingCredit, {});
    }
  }
  // The chart's and the balances' caches held over both walks.
  struct TScopeCloser {
    void operator()(TCacheScope* scope) const { DisposeObject(scope); }
  };
  // The scope is disposed of on each way out, including the early returns below, and still covers
  // the balance lookups of ApplyBalances.
  const std::unique_ptr<TCacheScope, TScopeCloser> caches(TCacheScope::Create(true, true));
  TMovementScanRequest request;
  request.Callback = [this](TMovementEvent& event) { return Collect(event); };
  if (!ComputeMovements(Options.PeriodStart, Options.PeriodEnd, 0, &request)) return TRecordReloadResult::Failed;
  // Possible only now: Collect could insert rows and columns up to this point, and cells are found
  // by index alone.
  Matrix.assign(Rows.size(), std::vector<TRecordCell>(Columns.size()));
  if (!Multi) request.FirstBranch = AnalysedCode;
  request.Callback = [this](TMovementEvent& event) { return Accumulate(event); };
  if (!ComputeMovements(Options.PeriodStart, Options.PeriodEnd, kMovementBalances, &request))
    return TRecordReloadResult::Failed;
  // Must precede CarryOrRemove, which carries the balances of the opening and heading rows set
  // here and would otherwise remove accounts that have a balance but no postings.
  if (!ApplyBalances()) return TRecordReloadResult::AccountVanished;
  CarryOrRemove();
  return TRecordReloadResult::Done;
}
