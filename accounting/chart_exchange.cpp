// Chart rows: MFLAGS bits 0, 1, 2 and 6 as logicals, the price type 1 as
// ISFIXCENA, the opening balance as INIT_SUM and VALUE.
#include "accounting/chart_exchange.h"

#include <cmath>
#include <memory>

#include "accounting/chart_of_accounts.h"
#include "accounting/money.h"
#include "accounting/opening_balances.h"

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

bool Logical(const TFieldRecord& row, const char* name) {
  ValueBuffer value;
  return row.GetValue(name, value, TypeLogical) && value.Logical();
}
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
  chart.ScanRecords([&](TDbRecord& record) {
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
    if (auto balance = FindBalanceRecord(balances, account.Code.View())) {
      sum = balance->SumValue();
      quantity = balance->QuantityValue();
    }
    row.SetMoney("INIT_SUM", sum);
    const double value = quantities ? quantity : 0;
    row.SetValue("VALUE", NumberValue(value), TypeNumber);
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

bool ImportChartFromTable(const ShortStr& fileName, TPlScetTable& chart, TPlOstTable& balances,
                          std::vector<std::string>& failedCodes) {
  TExchangeTable table(chart.Database, fileName, TExchangeTable::kOpenExisting);
  if (table.Failed) return false;
  if (table.FieldKind("COD") == TypeNone) return table.RowCount() == 0;
  table.SetRow(0);
  while (std::unique_ptr<TFieldRecord> row{table.NextRow()}) {
    TAccountRecord account;
    account.Code = Text(*row, "COD");
    account.Name = Text(*row, "NAME");
    if (Logical(*row, "IN_ACTIV")) account.Flags |= 0x0001;
    if (Logical(*row, "IN_PASSIV")) account.Flags |= 0x0002;
    if (Logical(*row, "VALUE_FLAG")) account.Flags |= kAccountQuantities;
    if (Logical(*row, "ANALYT")) account.Flags |= kAccountAnalytic;
    const bool fixedPrice = Logical(*row, "ISFIXCENA");
    if (fixedPrice) account.PriceType = 1;
    account.Unit = Text(*row, "ITEM_NAME");
    const Money sum = row->GetMoney("INIT_SUM");
    const double quantity = double(Number(*row, "VALUE"));
    if (fixedPrice) {
      account.FixPrice = PriceFromSum(sum, quantity);
      bool pricePresent = false;
      const double price = double(Number(*row, "PRICE", &pricePresent));
      if (account.FixPrice == 0 && pricePresent) account.FixPrice = price;
    }
    bool added = AddAccountWithParents(chart, account);
    if (added && (sum != 0 || quantity != 0)) {
      TBalanceRecord balance;
      balance.Code = account.Code;
      balance.Kind = BalanceKindOfAccount(account);
      balance.Sum = sum;
      balance.Quantity = quantity;
      added = balances.AppendRecord(&balance) == kInsertOk;
    }
    if (!added) failedCodes.push_back(account.Code.Str());
  }
  return failedCodes.empty() && table.Row() == table.RowCount();
}
