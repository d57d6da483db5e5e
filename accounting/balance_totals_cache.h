// The program-wide cache of opening balance totals by account code, built
// once from the chart of accounts and the balances and kept until balances
// or accounts change, or the data close or change folder.
#pragma once

#include <cstdint>

#include "accounting/balance_totals.h"

class TAccountRecord;
class TPlScetTable;
class TPlOstTable;

// True when the cache is valid afterwards; nothing is read while it is.
bool BuildBalanceTotals(TPlScetTable& chart, TPlOstTable& balances);
// The totals of the account's code; zeros for a nil account, a code
// without a balance or no cache. Always true.
bool GetBalanceTotals(const TAccountRecord* account, TBalanceTotals& out);
// The next build computes again.
void InvalidateBalanceTotals();
// Invalid and freed: the totals of a closed folder are never shown.
void DropBalanceTotals();
bool BalanceTotalsValid();
// How many builds really computed (a build on a valid cache does not count).
std::uint32_t BalanceTotalsBuildCount();

// Opening balances or accounts were edited: posts 50003 to the main window
// and sets the flag below.
void NotifyBalancesChanged();
extern bool OpeningBalancesChanged;
