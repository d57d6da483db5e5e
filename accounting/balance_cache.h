// The balance cache: every account's opening, turnover and closing values of
// the period of the current turnover data, with a group's balances summed
// from the accounts below it as separate debit and credit sides (netted
// only where the level asks for it). One kind of cache, two instances: the
// statement windows' and the script built-ins'. Both go stale together
// whenever the turnover data are dropped or rebuilt.
#pragma once

#include <string_view>

#include "accounting/turnover_data.h"

class TPlScetTable;
class TAccountRecord;

// Twelve values of one account for one period, in the turnover record's
// order (sums in hundredths, quantities as floats).
using TAccountPeriodTotals = TTurnoverRecord;

struct TBalanceCache {
  std::unique_ptr<TCodeRecordArray<TAccountPeriodTotals>> Entries;  // kept across loads
  bool Loaded = false;
  // How many loads did the work (for those who watch).
  uint32_t Builds = 0;
};

extern TBalanceCache StatementBalanceCache;
extern TBalanceCache BuiltinBalanceCache;

// Loads the instance from the chart and the current turnover data (the
// caller made them current for the period); true at once when loaded.
bool BalanceCacheBuild(TPlScetTable& chart, TBalanceCache& cache);
bool BalanceCacheLoad(TPlScetTable& chart);
bool BuiltinBalanceCacheLoad(TPlScetTable& chart);
// The account's totals; zeros for no account, no cache or no entry. Always
// true.
bool BalanceCacheGet(const TBalanceCache& cache, const TAccountRecord* account, TAccountPeriodTotals& out);
bool BalanceCacheLookup(const TAccountRecord* account, TAccountPeriodTotals& out);
// The same by the account's code.
bool BalanceCacheGetCode(const TBalanceCache& cache, std::string_view code, TAccountPeriodTotals& out);
bool BuiltinBalanceCacheLookup(const TAccountRecord* account, TAccountPeriodTotals& out);
// Both instances not loaded (the arrays kept).
void BalanceCacheReset();
// Both instances not loaded and their arrays freed: another database.
void BalanceCacheFree();
inline void BuiltinBalanceCacheFree() { BalanceCacheFree(); }

// The opening and closing pairs netted to one side each, quantities
// following the side of the sum; turnovers never netted.
void NetPeriodTotals(TAccountPeriodTotals& totals);
void AddPeriodTotals(TAccountPeriodTotals& target, const TAccountPeriodTotals& source);
