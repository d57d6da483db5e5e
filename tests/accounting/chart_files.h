// Chart exchange files of the tests: one row per code, each with the same
// opening sum.
#pragma once

#include <initializer_list>

#include "accounting/chart_exchange.h"
#include "accounting/money.h"

namespace journal_test {

inline bool WriteChartFile(hBdeDb db, const char* name, std::initializer_list<const char*> codes, Money sum = 0) {
  TChartExchangeTable file(db, ShortStr(name), TExchangeTable::kCreateAnew);
  if (!file.Prepare()) return false;
  for (const char* code : codes) {
    TFieldRecord row;
    ValueBuffer text;
    text.Text = ShortStr(code);
    row.SetValue("COD", text, TypeString);
    if (sum != 0) row.SetMoney("INIT_SUM", sum);
    if (!file.AppendRow(row)) return false;
  }
  return true;
}

}  // namespace journal_test
