// A posting's unit and fixed price from its two accounts, and sum, quantity
// and price kept consistent after each change.
#include <gtest/gtest.h>

#include <windows.h>

#include "accounting/chart_of_accounts.h"
#include "accounting/posting_amounts.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "tests/db/db_fixture.h"

// Covers two steps of entering a posting: BalancePostingAmounts recomputes sum, quantity or price
// after one of them changes, and CheckPostingUnits takes the unit and fixed price from the
// posting's two accounts. The first is run over a table of plain values. The second runs in the
// database fixture, which records message boxes and answers them from a queue, so the order of
// calls matters there.
TEST(PostingAmounts, EachChangeDrivesTheOthers)
{
    using F = TPostingField;
    // Sums are in hundredths: 5000 at a fixed price of 10 gives quantity 5. With the last flag of
    // the amounts set, the sum counts as entered, so quantity 4 against 900 moves the price to
    // 2.25 instead of making the sum 1000. In the empty quantity row the quantity stays 0,
    // although 1200 at 4 would give 3.
    struct Case {
      const char* name;
      TPostingAmounts before;
      F changed;
      bool fixed;
      Money sum;
      double quantity, price;
    } const cases[] = {
        {"fixed 10.00, sum 50.00", {5000, 0, 10}, F::Sum, true, 5000, 5, 10},
        {"quantity 3 at 2.50", {0, 3, 2.5}, F::Quantity, false, 750, 3, 2.5},
        {"then sum 9.00", {900, 3, 2.5, false, false, false, true}, F::Sum, false, 900, 3, 3},
        {"quantity with an entered sum", {900, 4, 2.5, false, false, false, true}, F::Quantity, false, 900, 4, 2.25},
        {"quantity at a fixed price", {0, 7, 1.5}, F::Quantity, true, 1050, 7, 1.5},
        {"price times quantity", {0, 4, 0.25}, F::Price, false, 100, 4, 0.25},
        {"price gives the quantity", {300, 0, 1.5}, F::Price, false, 300, 2, 1.5},
        {"a fixed price is not typed", {300, 1, 9}, F::Price, true, 300, 1, 9},
        {"none, fixed: the quantity", {1200, 0, 4}, F::None, true, 1200, 3, 4},
        {"none, free: nothing", {1200, 1, 4}, F::None, false, 1200, 1, 4},
        {"empty quantity, a price", {1200, 0, 4, false, true, false, false}, F::Sum, true, 1200, 0, 4},
        {"a third of a kopeck rounds", {0, 1, 0.333333}, F::Quantity, false, 33, 1, 0.333333},
    };
    for (const Case& c : cases) {
        TPostingAmounts a = c.before;
        BalancePostingAmounts(a, c.changed, c.fixed);
        EXPECT_EQ(a.Sum, c.sum) << c.name;
        EXPECT_DOUBLE_EQ(a.Quantity, c.quantity) << c.name;
        EXPECT_DOUBLE_EQ(a.Price, c.price) << c.name;
    }
}

class PostingUnits : public db_test::DbTest {};

TEST_F(PostingUnits, UnitsAndFixedPricesOfTheTwoAccounts)
{
    TAccountRecord plain("50", 1, "50"), kg("10", 1 | kAccountQuantities, "10"), pc("41", 1 | kAccountQuantities, "41"),
        fixed10("43", 1 | kAccountQuantities, "43"), fixed12("44", 1 | kAccountQuantities, "44");
    kg.Unit = "kg";
    pc.Unit = "pc";
    fixed10.Unit = fixed12.Unit = "pc";
    fixed10.PriceType = fixed12.PriceType = 1;
    fixed10.FixPrice = 10;
    fixed12.FixPrice = 12;

    TPostingUnits units;
    // Neither account keeps quantities, so the check passes with a dash for the unit.
    EXPECT_TRUE(CheckPostingUnits(nullptr, &plain, &plain, true, units));
    EXPECT_EQ(units.Unit.Str(), "-");
    EXPECT_FALSE(units.UnitKnown);

    // Two units: asked with both; Cancel refuses, OK keeps the first.
    db_test::BoxAnswers = {IDCANCEL, IDOK};
    // Takes the first queued answer, Cancel; the call after the box checks takes OK.
    EXPECT_FALSE(CheckPostingUnits(nullptr, &kg, &pc, true, units));
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, FormatShort2(LoadResString(14258), "kg", "pc").Str());
    EXPECT_TRUE(CheckPostingUnits(nullptr, &kg, &pc, true, units));
    EXPECT_EQ(units.Unit.Str(), "kg");
    // Forgets the two boxes shown so far, so that the silent call below can be checked for showing
    // none.
    db_test::Boxes.clear();
    EXPECT_TRUE(CheckPostingUnits(nullptr, &kg, &pc, false, units));  // without questions
    EXPECT_TRUE(db_test::Boxes.empty());

    EXPECT_TRUE(CheckPostingUnits(nullptr, &plain, &fixed10, true, units));
    EXPECT_TRUE(units.Fixed);
    EXPECT_EQ(units.FixedPrice, 10);
    // Unlike differing units, differing fixed prices are refused even without questions; the flag
    // only decides whether a box explains it.
    EXPECT_FALSE(CheckPostingUnits(nullptr, &fixed10, &fixed12, false, units));
    EXPECT_TRUE(db_test::Boxes.empty());
    EXPECT_FALSE(CheckPostingUnits(nullptr, &fixed10, &fixed12, true, units));
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, FormatShort2(LoadResString(14257), FormatQuantity(10), FormatQuantity(12)).Str());
}
