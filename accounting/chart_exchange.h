// The chart of accounts with its opening balances as a dBASE exchange
// table (one row per account), written and read back.
#pragma once

#include <string>
#include <vector>

#include "accounting/exchange_table.h"

class TPlScetTable;
class TPlOstTable;

// The fixed columns COD ... ANALYT.
class TChartExchangeTable : public TExchangeTable {
 public:
  using TExchangeTable::TExchangeTable;
  std::vector<TExchangeField> ExchangeFieldList() override;
};

// Every account of the chart in table order; false when the file cannot be
// created or a row cannot be appended (the rows so far stay).
bool ExportChartToTable(const ShortStr& fileName, TPlScetTable& chart, TPlOstTable& balances);
// One account per row, with its opening balance. Accounts that could not
// be added are named in failedCodes and make the answer false; a file
// without COD adds nothing.
bool ImportChartFromTable(const ShortStr& fileName, TPlScetTable& chart, TPlOstTable& balances,
                          std::vector<std::string>& failedCodes);
