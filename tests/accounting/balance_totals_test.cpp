// Opening balance totals by account level.
#include <gtest/gtest.h>

#include "accounting/balance_totals.h"

namespace {

// A chart given as code -> MFLAGS.
TLevelFlagsLookup Chart(std::map<std::string, std::uint16_t> accounts)
{
    // The lambda owns the map, so the lookup stays valid after Chart returns. A code that is not
    // in the map gives nullopt, which is how a test states that a level has no account.
    return [accounts = std::move(accounts)](std::string_view code) -> std::optional<std::uint16_t> {
        auto it = accounts.find(std::string(code));
        if (it == accounts.end())
            return std::nullopt;
        return it->second;
    };
}

}  // namespace

TEST(BalanceTotals, GroupsSumTheirBranchesNettedOnlyWhenAsked)
{
    const std::vector<TAccountBalance> balances = {{"60/1", 3, 10000, 0}, {"60/2", 3, -3000, 0}};
    // Bit 0x0020 asks for netting: debit 10000 less credit 3000 leaves 7000 on debit. Without it,
    // below, the group keeps both sides as its branches gave them.
    auto netted = ComputeBalanceTotals(balances, Chart({{"60", 0x0010 | 0x0020 | 3}}));
    EXPECT_EQ(netted["60"].DebitSum, 7000);
    EXPECT_EQ(netted["60"].CreditSum, 0);
    EXPECT_EQ(netted["60/2"].CreditSum, 3000);
    auto plain = ComputeBalanceTotals(balances, Chart({{"60", 0x0010 | 3}}));
    EXPECT_EQ(plain["60"].DebitSum, 10000);
    EXPECT_EQ(plain["60"].CreditSum, 3000);
}

TEST(BalanceTotals, TypesDecideTheSides)
{
    const std::vector<TAccountBalance> balances = {
        {"01/1", 1, -500, 0}, {"02/1", 2, -700, 0}, {"41/1/2", 1 | 0x0004, 1200, 3}, {"99/1", 0, 100, 0}};
    // 41/1/2 lies under two groups, and each level takes its 1200 once: 41 would show 2400 if it
    // also added up the total of 41/1.
    auto totals = ComputeBalanceTotals(balances, Chart({{"01", 0x11}, {"02", 0x12}, {"41", 0x11}, {"41/1", 0x11}}));
    EXPECT_EQ(totals["01/1"].DebitSum, -500);  // an active account stays on debit
    EXPECT_EQ(totals["01"].DebitSum, -500);
    EXPECT_EQ(totals["02"].CreditSum, 700);
    EXPECT_EQ(totals["41"].DebitSum, 1200);
    EXPECT_EQ(totals["41"].DebitQuantity, 3);
    EXPECT_EQ(totals["41/1"].DebitSum, 1200);
    // A typeless account under a level without an account counts only for itself.
    EXPECT_EQ(totals["99/1"].DebitSum, 100);
    EXPECT_EQ(totals.count("99"), 0u);
    EXPECT_EQ(totals.count("05"), 0u);
}

TEST(BalanceTotals, NettingKeepsAZeroSumsQuantityBySign)
{
    // The sums cancel, so they cannot pick a side; the quantities net on their own, 1 - 4 = -3,
    // which becomes 3 on credit.
    TBalanceTotals t{500, 500, 1, 4};
    NetBalanceTotals(t);
    EXPECT_EQ(t.DebitSum, 0);
    EXPECT_EQ(t.CreditSum, 0);
    EXPECT_EQ(t.CreditQuantity, 3);
    TBalanceTotals none = AccountBalanceTotals(3, -250, -2);
    EXPECT_EQ(none.CreditSum, 250);
    EXPECT_EQ(none.CreditQuantity, 0);  // no quantities kept without bit 2
}
