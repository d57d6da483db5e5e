// Opening balance totals by account level: every account's balance split
// into debit and credit by its type, and every level above it summed from
// its sub-accounts, netted to one side where the level asks for it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/money.h"

struct TBalanceTotals {
    Money DebitSum = 0;
    Money CreditSum = 0;
    double DebitQuantity = 0;
    double CreditQuantity = 0;
};

// One account's opening balance with the account's MFLAGS.
struct TAccountBalance {
    std::string Code;
    std::uint16_t Flags = 0;
    Money Sum = 0;
    double Quantity = 0;
};

// The MFLAGS of the account of a level code; nothing when there is none.
using TLevelFlagsLookup = std::function<std::optional<std::uint16_t>(std::string_view code)>;

// The balance of one account split by its type: active all to debit,
// passive all to credit negated, none and active-passive by sign; the
// quantity counts only for a quantity leaf.
TBalanceTotals AccountBalanceTotals(std::uint16_t flags, Money sum, double quantity);
// Debit minus credit to one side (a zero sum leaves the quantity by sign).
void NetBalanceTotals(TBalanceTotals& totals);
// The totals of every account with a balance and of every level above
// them, keyed by code. Group accounts' own balances are skipped; an
// account of type none climbs only through levels whose account exists
// and is of type none.
std::map<std::string, TBalanceTotals> ComputeBalanceTotals(const std::vector<TAccountBalance>& balances,
                                                           const TLevelFlagsLookup& levelFlags);
