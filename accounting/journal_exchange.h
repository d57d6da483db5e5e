// The journal as a dBASE exchange table: one row per posting (a
// transaction without postings has one row with empty accounts), rows of
// one transaction sharing OPER_NUMB and DATE.
#pragma once

#include "accounting/exchange_table.h"

class THozOpTable;
class TPlScetTable;

// Format 1 has COMMENT_1 and COMMENT_2, format 2 not.
class TJournalExchangeTable : public TExchangeTable {
 public:
  TJournalExchangeTable(hBdeDb database, const ShortStr& name, uint8_t mode, bool firstFormat)
      : TExchangeTable(database, name, mode), FirstFormat(firstFormat) {}
  std::vector<TExchangeField> ExchangeFieldList() override;

  bool FirstFormat;
};

// The transactions in table order, or with fromView those the journal's
// list shows, in its order; those of work places the user may not see only
// with everyWorkPlace (a copy the program keeps aside, never shown). False
// when the file cannot be created or a row cannot be appended.
bool ExportJournalToTable(const ShortStr& fileName, THozOpTable& journal, bool firstFormat, bool fromView,
                          bool everyWorkPlace = false);
// Builds and appends the transactions of the rows; account codes are taken
// as the chart stores them. Stops with false at the first failed append.
bool ImportJournalFromTable(const ShortStr& fileName, TPlScetTable& chart, THozOpTable& journal);
