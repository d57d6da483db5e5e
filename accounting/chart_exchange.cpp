// Chart rows: MFLAGS bits 0, 1, 2 and 6 as logicals, the price type 1 as
// ISFIXCENA, the opening balance as INIT_SUM and VALUE.
#include "accounting/chart_exchange.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "accounting/account_codes.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/journal_write_scope.h"
#include "accounting/money.h"
#include "accounting/opening_balances.h"
#include "db/tables/table_undo_log.h"
#include "ui/waiter.h"

namespace {

ValueBuffer TextValue(const ShortStr& text) {
  ValueBuffer value;
  value.Text = text;
  return value;
}
ValueBuffer LogicalValue(bool flag) {
  ValueBuffer value;
  value.SetLogical(flag);
  return value;
}
ValueBuffer NumberValue(long double x) {
  ValueBuffer value;
  value.SetNumber(x);
  return value;
}

// A field the row cannot give as a logical counts as false.
bool Logical(const TFieldRecord& row, const char* name) {
  ValueBuffer value;
  return row.GetValue(name, value, TypeLogical) && value.Logical();
}
// Through present the caller can tell a zero in the row from no value at all.
long double Number(const TFieldRecord& row, const char* name, bool* present = nullptr) {
  ValueBuffer value;
  const bool found = row.GetValue(name, value, TypeNumber);
  if (present) *present = found;
  return value.Number();
}
ShortStr Text(const TFieldRecord& row, const char* name) {
  ValueBuffer value;
  row.GetValue(name, value, TypeString);
  return value.Text;
}

}  // namespace

std::vector<TExchangeField> TChartExchangeTable::ExchangeFieldList() {
  // The widths limit what an exchange can carry: sums and prices keep two decimals, quantities
  // three.
  return {ExchangeColumn("COD", TypeString, 50, 0),        ExchangeColumn("NAME", TypeString, 200, 0),
          ExchangeColumn("IN_ACTIV", TypeLogical, 1, 0),   ExchangeColumn("IN_PASSIV", TypeLogical, 1, 0),
          ExchangeColumn("VALUE_FLAG", TypeLogical, 1, 0), ExchangeColumn("ISFIXCENA", TypeLogical, 1, 0),
          ExchangeColumn("INIT_SUM", TypeNumber, 15, 2),   ExchangeColumn("ITEM_NAME", TypeString, 3, 0),
          ExchangeColumn("PRICE", TypeNumber, 15, 2),      ExchangeColumn("VALUE", TypeNumber, 15, 3),
          ExchangeColumn("ANALYT", TypeLogical, 1, 0)};
}

bool ExportChartToTable(const ShortStr& fileName, TPlScetTable& chart, TPlOstTable& balances) {
  TChartExchangeTable table(chart.Database, fileName, TExchangeTable::kCreateAnew);
  if (!table.Prepare()) return false;
  bool ok = true;
  TWaiterHold waiter(chart.GetRecordCount(), kTextWritingExchangeTable, 0);
  int32_t written = 0;
  // Returning true stops the scan, which happens as soon as a row fails to append; ok carries that
  // failure out of the callback.
  chart.ScanRecords([&](TDbRecord& record) {
    waiter.Step(written++);
    auto& account = static_cast<TAccountRecord&>(record);
    const bool quantities = (account.Flags & kAccountQuantities) != 0;
    TFieldRecord row;
    row.SetValue("NAME", TextValue(account.Name), TypeString);
    row.SetValue("COD", TextValue(account.Code), TypeString);
    row.SetValue("IN_ACTIV", LogicalValue(account.Flags & 0x0001), TypeLogical);
    row.SetValue("IN_PASSIV", LogicalValue(account.Flags & 0x0002), TypeLogical);
    row.SetValue("VALUE_FLAG", LogicalValue(quantities), TypeLogical);
    row.SetValue("ISFIXCENA", LogicalValue(account.PriceType == 1), TypeLogical);
    Money sum = 0;
    double quantity = 0;
    // An account without a balance record is exported with a zero sum and quantity.
    if (auto balance = FindBalanceRecord(balances, account.Code.View())) {
      sum = balance->SumValue();
      quantity = balance->QuantityValue();
    }
    row.SetMoney("INIT_SUM", sum);
    const double value = quantities ? quantity : 0;
    row.SetValue("VALUE", NumberValue(value), TypeNumber);
    // A sum of 300.00 over 12 units gives a price of 25. Without a quantity there is nothing to
    // divide by, the price stays 0 and the next line puts in the account's fixed price, if it has
    // one.
    double price = quantities && value != 0 ? double(MoneyToFloat(sum)) / value : 0;
    if (price == 0 && account.PriceType == 1) price = AccountFixedPrice(account);
    row.SetValue("PRICE", NumberValue(price), TypeNumber);
    row.SetValue("ITEM_NAME", TextValue(account.Unit), TypeString);
    row.SetValue("ANALYT", LogicalValue(account.Flags & kAccountAnalytic), TypeLogical);
    ok = table.AppendRow(row);
    return !ok;
  });
  return ok;
}

namespace {

// An account read from a chart row, with its opening balance.
struct TChartImportRow {
  // Held by pointer, so the row can move inside the vector while the record itself stays in place.
  std::unique_ptr<TAccountRecord> Account = std::make_unique<TAccountRecord>();
  Money Sum = 0;
  double Quantity = 0;
};

// Works in memory only and touches neither the chart nor the balances. A logical that is missing
// leaves its flag clear.
TChartImportRow ChartImportRow(const TFieldRecord& row) {
  TChartImportRow read;
  TAccountRecord& account = *read.Account;
  account.Code = Text(row, "COD");
  account.Name = Text(row, "NAME");
  // Both logicals set give type bits 3, neither gives 0.
  if (Logical(row, "IN_ACTIV")) account.Flags |= 0x0001;
  if (Logical(row, "IN_PASSIV")) account.Flags |= 0x0002;
  if (Logical(row, "VALUE_FLAG")) account.Flags |= kAccountQuantities;
  if (Logical(row, "ANALYT")) account.Flags |= kAccountAnalytic;
  const bool fixedPrice = Logical(row, "ISFIXCENA");
  if (fixedPrice) account.PriceType = 1;
  account.Unit = Text(row, "ITEM_NAME");
  read.Sum = row.GetMoney("INIT_SUM");
  read.Quantity = double(Number(row, "VALUE"));
  if (fixedPrice) {
    // The price worked out from the opening balance goes first; the PRICE column counts only when
    // that comes out as 0 and the row really has a value there.
    account.FixPrice = PriceFromSum(read.Sum, read.Quantity);
    bool pricePresent = false;
    const double price = double(Number(row, "PRICE", &pricePresent));
    if (account.FixPrice == 0 && pricePresent) account.FixPrice = price;
  }
  return read;
}

// A code the chart takes at all (the check AddAccountWithParents makes
// before it writes anything).
bool ChartTakesCode(const ShortStr& code) {
  // Works on a copy, so the row keeps its code as read and failedCodes names it the way the file
  // spells it.
  std::string normal(code.View());
  NormalizeAccountCode(normal);
  return ValidAccountCode(normal) && ChartWriteAllowed(normal);
}

bool AddImportedAccount(TPlScetTable& chart, TPlOstTable& balances, TChartImportRow& row,
                        TChartUnitAccounts& unitAccounts) {
  // With ask false an existing account of the same code is replaced without the replace question.
  if (!AddAccountWithParents(chart, *row.Account, nullptr, false, &unitAccounts)) return false;
  // No balance record for zeros; the export gives a missing one as zeros again.
  if (row.Sum == 0 && row.Quantity == 0) return true;
  TBalanceRecord balance;
  // AddAccountWithParents has put the normalized code into the account by now, so the balance is
  // stored under the same code as the chart row.
  balance.Code = row.Account->Code;
  balance.Kind = BalanceKindOfAccount(*row.Account);
  balance.Sum = row.Sum;
  balance.Quantity = row.Quantity;
  return balances.AppendRecord(&balance) == kInsertOk;
}

}  // namespace

bool ImportChartFromTable(const ShortStr& fileName, TPlScetTable& chart, TPlOstTable& balances,
                          std::vector<std::string>& failedCodes, THozOpTable* journal) {
  TExchangeTable table(chart.Database, fileName, TExchangeTable::kOpenExisting);
  if (table.Failed) return false;
  // A file without COD is a success only when it has no rows either.
  if (table.FieldKind("COD") == TypeNone) return table.RowCount() == 0;
  // The whole file is read before the first write: the unit reserves its
  // record IDs by the accounts' levels.
  std::vector<TChartImportRow> rows;
  table.SetRow(0);
  TWaiterHold waiter(table.RowCount(), kTextReadingExchangeTable, 0);
  while (std::unique_ptr<TFieldRecord> row{table.NextRow()}) {
    waiter.Step(table.Row());
    rows.push_back(ChartImportRow(*row));
  }
  waiter.End();
  // The loop also ends when NextRow gives up early. The rows read until then are still imported,
  // but the answer at the end is false.
  const bool readWhole = table.Row() == table.RowCount();
  table.Close();

  int chartIds = 0;
  // One ID for each level above and one for the account: a level count of 2 reserves 3. Rows that
  // share a parent count it each time, so the figure can exceed the records really created.
  for (const TChartImportRow& row : rows) chartIds += CodeLevelCount(row.Account->Code.View()) + 1;
  // Accounts and balances are one unit: a write refused half way leaves
  // none of them (an engine transaction of the journal's database, else an
  // undo log).
  std::optional<TJournalWriteScope> unit;
  std::optional<TTableUndoLog> undo;
  if (journal) {
    unit.emplace(*journal, std::vector<std::pair<ShortStr, int>>{{chart.TableName, chartIds},
                                                                 {balances.TableName, 2 * int(rows.size())}});
    if (!unit->Started()) return false;
  } else {
    undo.emplace();
  }
  std::vector<std::string> skipped;
  // Remembers the accounts found or written during the unit, so rows under the same parent do not
  // look it up in the table again.
  TChartUnitAccounts unitAccounts;
  for (TChartImportRow& row : rows) {
    // A code the chart does not take is named and left out; the others
    // come in.
    if (!ChartTakesCode(row.Account->Code)) {
      skipped.push_back(row.Account->Code.Str());
      continue;
    }
    // Leaving without Commit or Keep is what takes the writes back, as unit and undo end with the
    // function.
    if (!AddImportedAccount(chart, balances, row, unitAccounts)) return false;
  }
  if (unit && !unit->Commit()) return false;
  if (undo && !undo->Keep()) return false;
  // Filled in only once the unit is kept; an import that was taken back leaves failedCodes as the
  // caller passed it.
  failedCodes.insert(failedCodes.end(), skipped.begin(), skipped.end());
  return skipped.empty() && readWhole;
}
