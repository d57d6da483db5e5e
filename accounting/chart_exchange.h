// The chart of accounts with its opening balances as a dBASE exchange
// table (one row per account), written and read back.
#pragma once

#include <string>
#include <vector>

#include "accounting/exchange_table.h"

class TPlScetTable;
class TPlOstTable;
class THozOpTable;

// The fixed columns COD ... ANALYT.
class TChartExchangeTable : public TExchangeTable {
 public:
  using TExchangeTable::TExchangeTable;
  std::vector<TExchangeField> ExchangeFieldList() override;
};

// Every account of the chart in table order; false when the file cannot be
// created or a row cannot be appended (the rows so far stay).
bool ExportChartToTable(const ShortStr& fileName, TPlScetTable& chart, TPlOstTable& balances);
// One account per row, with its opening balance, as one unit (with the
// journal, in its engine transaction where it has one). A code the chart
// does not take is named in failedCodes and left out, the others come in,
// and the answer is false; a write refused takes back every account and
// balance of the import. A file without COD adds nothing.
bool ImportChartFromTable(const ShortStr& fileName, TPlScetTable& chart, TPlOstTable& balances,
                          std::vector<std::string>& failedCodes, THozOpTable* journal = nullptr);
