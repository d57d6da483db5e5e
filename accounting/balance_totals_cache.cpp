/*
 * Keeps one map of totals by account code for the whole program. A build fills it through
 * ReadBalanceTotals unless it is already valid, and look-ups then answer from the map without
 * reading the tables. Invalidating only clears the flag and keeps the map, while dropping frees it
 * too.
 */
#include "accounting/balance_totals_cache.h"

#include <map>
#include <memory>
#include <string>

#include "accounting/opening_balances.h"
#include "core/process_utils.h"

bool OpeningBalancesChanged = false;

namespace {

constexpr std::uint32_t kNotifyBalancesChanged = 50003;

std::unique_ptr<std::map<std::string, TBalanceTotals>> Totals;
bool Valid = false;
std::uint32_t Builds = 0;

}  // namespace

bool BuildBalanceTotals(TPlScetTable& chart, TPlOstTable& balances)
{
    if (Valid && Totals)
        return true;
    Valid = false;
    if (!Totals)
        Totals = std::make_unique<std::map<std::string, TBalanceTotals>>();
    // Counted before the read, so a failed build counts as well.
    ++Builds;
    // A failed build leaves the flag clear: the next request tries again.
    Valid = ReadBalanceTotals(chart, balances, *Totals);
    return Valid;
}

bool GetBalanceTotals(const TAccountRecord* account, TBalanceTotals& out)
{
    // Zeros first, so a nil account or an unknown code leaves a defined result.
    out = TBalanceTotals{};
    if (!account || !Totals)
        return true;
    auto found = Totals->find(std::string(account->Code.View()));
    if (found != Totals->end())
        out = found->second;
    return true;
}

void InvalidateBalanceTotals() { Valid = false; }

void DropBalanceTotals()
{
    Valid = false;
    Totals.reset();
}

bool BalanceTotalsValid() { return Valid && Totals; }

std::uint32_t BalanceTotalsBuildCount() { return Builds; }

void NotifyBalancesChanged()
{
    PostAppCommand(kNotifyBalancesChanged);
    OpeningBalancesChanged = true;
}
