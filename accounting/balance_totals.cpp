// Opening balance totals by account level.
#include "accounting/balance_totals.h"

#include <algorithm>

#include "accounting/account_codes.h"

namespace {

// Bits of an account's flags: 0x0026 reads as type 2 with quantities and netting.
constexpr std::uint16_t kTypeBits = 0x0003;
constexpr std::uint16_t kQuantities = 0x0004;
constexpr std::uint16_t kGroup = 0x0010;
constexpr std::uint16_t kNetting = 0x0020;

struct TLevelNode {
    int Level = -1;
    std::string Parent;  // empty for a top level
    bool Netting = false;
    TBalanceTotals Totals;
};

void AddTotals(TBalanceTotals& to, const TBalanceTotals& from)
{
    to.DebitSum += from.DebitSum;
    to.CreditSum += from.CreditSum;
    to.DebitQuantity += from.DebitQuantity;
    to.CreditQuantity += from.CreditQuantity;
}

}  // namespace

TBalanceTotals AccountBalanceTotals(std::uint16_t flags, Money sum, double quantity)
{
    TBalanceTotals totals;
    // Quantities count only for an account that keeps them and is not a group.
    if (!(flags & kQuantities) || (flags & kGroup))
        quantity = 0;
    switch (flags & kTypeBits) {
    // Types 1 and 2 keep their side whatever the sign: for type 2 a sum of -500 is credit 500, and
    // 300 is credit -300.
    case 1:
        totals.DebitSum = sum;
        totals.DebitQuantity = quantity;
        break;
    case 2:
        totals.CreditSum = -sum;
        totals.CreditQuantity = -quantity;
        break;
    // Sum and quantity pick their sides separately: sum 500 with quantity -2 gives debit 500 and
    // credit quantity 2.
    default:
        (sum >= 0 ? totals.DebitSum : totals.CreditSum) = sum >= 0 ? sum : -sum;
        (quantity >= 0 ? totals.DebitQuantity : totals.CreditQuantity) = quantity >= 0 ? quantity : -quantity;
        break;
    }
    return totals;
}

void NetBalanceTotals(TBalanceTotals& totals)
{
    const Money d = totals.DebitSum - totals.CreditSum;
    const double q = totals.DebitQuantity - totals.CreditQuantity;
    totals = TBalanceTotals{};
    // The sum picks the side and the quantity follows: debit 100 against credit 130 gives credit
    // 30, and quantities of 5 and 2 then give -3 on credit. With equal sums the quantity decides.
    if (d > 0 || (d == 0 && q >= 0)) {
        totals.DebitSum = d;
        totals.DebitQuantity = q;
    } else {
        totals.CreditSum = -d;
        totals.CreditQuantity = -q;
    }
}

std::map<std::string, TBalanceTotals> ComputeBalanceTotals(const std::vector<TAccountBalance>& balances,
                                                           const TLevelFlagsLookup& levelFlags)
{
    std::map<std::string, TBalanceTotals> result;
    std::map<std::string, TLevelNode> nodes;
    int highestLevel = -1;
    for (const TAccountBalance& balance : balances) {
        if (balance.Flags & kGroup)
            continue;
        if (balance.Sum == 0 && balance.Quantity == 0)
            continue;
        const TBalanceTotals totals = AccountBalanceTotals(balance.Flags, balance.Sum, balance.Quantity);
        result[balance.Code] = totals;
        const bool typeless = (balance.Flags & kTypeBits) == 0;
        const int deepest = CodeLevelCount(balance.Code);
        std::string below;  // the node reached one level lower
        for (int level = deepest - 1; level >= 0; --level) {
            const std::string code = CodeLevelPrefix(balance.Code, level);
            const std::optional<std::uint16_t> flags = levelFlags(code);
            // A typeless account stops at the first absent or typed level. For a typed one an
            // absent level still gets a node, without netting.
            if (typeless && (!flags || (*flags & kTypeBits) != 0))
                break;
            TLevelNode& node = nodes[code];
            node.Level = level;
            node.Netting = flags && (*flags & kNetting);
            // Only the nearest level takes the amounts; the levels above receive them through
            // Parent in the pass below, so nothing is counted twice.
            if (level == deepest - 1)
                AddTotals(node.Totals, totals);
            if (!below.empty())
                nodes[below].Parent = code;
            below = code;
            highestLevel = std::max(highestLevel, level);
        }
    }
    // Deepest level first, so a node holds all its children before it is netted and passed up;
    // with no nodes highestLevel is -1 and the loop does not run.
    for (int level = highestLevel; level >= 0; --level) {
        for (auto& [code, node] : nodes) {
            if (node.Level != level)
                continue;
            if (node.Netting)
                NetBalanceTotals(node.Totals);
            if (!node.Parent.empty())
                AddTotals(nodes[node.Parent].Totals, node.Totals);
        }
    }
    for (const auto& [code, node] : nodes)
        result[code] = node.Totals;
    return result;
}
