// Account operations over the journal and the balances: a code change
// carried through the chart, the balances and the postings.
#include <gtest/gtest.h>

#include "accounting/account_operations.h"
#include "accounting/opening_balances.h"
#include "tests/accounting/journal_fixture.h"

using journal_test::ChartJournalTest;

namespace {

class JournalAccountOperations : public ChartJournalTest {
 protected:
  std::vector<std::string> Sides()
  {
      return Rows("SELECT DEBIT, CREDIT FROM PROVOD ORDER BY PROVID");
  }
};

}  // namespace

TEST_F(JournalAccountOperations, ACodeChangeCarriesThroughPostingsBalancesAndTheChart)
{
    for (const char* code : {"01/05", "012", "50"}) {
        TAccountRecord account(code, 1, code);
        ASSERT_TRUE(AddAccountWithParents(*chart, account));
    }
    ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount("01/05"), 12345, 0, false));
    ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount("012"), 500, 0, false));
    auto t = Make(day, {{"01", "50", 100}, {"50", "01/05", 200}, {"012", "50", 300}});
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
    EXPECT_TRUE(AccountHasPostings(*chart, *journal, "01", false));
    EXPECT_TRUE(AccountHasPostings(*chart, *journal, "01", true));
    EXPECT_FALSE(AccountHasPostings(*chart, *journal, "01/06", false));
    EXPECT_TRUE(AccountHasPostings(*chart, *journal, "012", true));  // a leaf: its own postings
    EXPECT_FALSE(AccountHasPostings(*chart, *journal, "50/1", true));

    ASSERT_TRUE(ChangeAccountCode(*chart, *balances, *journal, "01", "02"));
    EXPECT_EQ(Sides(), (std::vector<std::string>{"02|50", "50|02/05", "012|50"}));
    EXPECT_TRUE(chart->AccountExists("02/05"));
    EXPECT_FALSE(chart->AccountExists("01"));
    EXPECT_TRUE(chart->AccountExists("012"));
    ASSERT_TRUE(FindBalanceRecord(*balances, "02/05"));
    EXPECT_EQ(FindBalanceRecord(*balances, "02/05")->Sum, 12345);
    EXPECT_EQ(FindBalanceRecord(*balances, "012")->Sum, 500);
    // The transaction read back has the new codes; nothing else moved.
    EXPECT_EQ(journal->FindTransaction(t->Id)->Postings[1]->Credit.View(), "02/05");
    // A taken or invalid code is refused and changes nothing.
    EXPECT_FALSE(ChangeAccountCode(*chart, *balances, *journal, "02", "50"));
    EXPECT_FALSE(ChangeAccountCode(*chart, *balances, *journal, "02", "02/07"));
    EXPECT_EQ(Sides(), (std::vector<std::string>{"02|50", "50|02/05", "012|50"}));
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
}

TEST_F(JournalAccountOperations, CodesEnterStatementsAsLiteralsOnly)
{
    // Quotes of both kinds, "%" and "_" are the code's own characters.
    const std::string odd = "7\"'%_";
    auto t = Make(day, {{odd.c_str(), "7", 100}, {"7", "7x", 200}, {"7%", "7_", 1}});
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
    EXPECT_TRUE(AccountHasPostings(*chart, *journal, odd, false));
    ASSERT_TRUE(ChangeAccountCodeInPostings(*journal, odd, "9", false));
    EXPECT_EQ(Sides(), (std::vector<std::string>{"9|7", "7|7x", "7%|7_"}));
    ASSERT_TRUE(ChangeAccountCodeInPostings(*journal, "7", "8", false));
    EXPECT_EQ(Sides(), (std::vector<std::string>{"9|8", "8|7x", "7%|7_"}));
    // The same code: nothing to do.
    EXPECT_TRUE(ChangeAccountCodeInPostings(*journal, "8", "8", true));
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
}

TEST_F(JournalAccountOperations, ABalanceMovesOntoAnotherAccount)
{
    TAccountRecord a("60/1", 3, ""), b("60/2", 3, "");
    ASSERT_TRUE(AddAccountWithParents(*chart, a));
    ASSERT_TRUE(AddAccountWithParents(*chart, b));
    ASSERT_TRUE(SetAccountBalanceIn(*balances, a, 10000, 0, false));
    ASSERT_TRUE(SetAccountBalanceIn(*balances, b, -3000, 0, false));
    ASSERT_TRUE(MoveBalanceToAccount(*balances, "60/1", "60/2", true));
    EXPECT_EQ(FindBalanceRecord(*balances, "60/1"), nullptr);
    EXPECT_EQ(FindBalanceRecord(*balances, "60/2")->Sum, 7000);
    EXPECT_TRUE(MoveBalanceToAccount(*balances, "60/1", "60/2", false));  // nothing to move

    // A quantity balance moved onto an account without quantities and
    // without a balance: a sum-only balance of the destination's kind.
    TAccountRecord goods("41", 1 | kAccountQuantities, ""), plain("42", 1, "");
    ASSERT_TRUE(AddAccountWithParents(*chart, goods));
    ASSERT_TRUE(AddAccountWithParents(*chart, plain));
    ASSERT_TRUE(SetAccountBalanceIn(*balances, goods, 5000, 7, false));
    ASSERT_TRUE(MoveBalanceToAccount(*balances, "41", "42", true, &plain));
    const auto moved = FindBalanceRecord(*balances, "42");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Kind, kBalanceSum);
    EXPECT_EQ(moved->Sum, 5000);
    EXPECT_EQ(moved->QuantityValue(), 0);
    EXPECT_EQ(FindBalanceRecord(*balances, "41"), nullptr);
}
