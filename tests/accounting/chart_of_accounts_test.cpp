// The chart of accounts on a fresh database: the hierarchy kept by adding
// and deleting accounts, and the record's fields round trip.
#include <gtest/gtest.h>

#include "accounting/chart_of_accounts.h"
#include "accounting/opening_balances.h"
#include "core/utf8_text_stream.h"
#include "db/tables/event_ids.h"
#include "tests/db/db_fixture.h"

namespace {

std::int32_t g_nextId = 1;
std::int32_t NextId(const ShortStr&, std::int32_t count)
{
    const std::int32_t id = g_nextId;
    g_nextId += count;
    return id;
}
bool KeepResult(const ShortStr&, std::int32_t, std::uint16_t) { return true; }

class ChartOfAccounts : public db_test::DbTest {
 protected:
  void SetUp() override
  {
      DbTest::SetUp();
      g_nextId = 1;
      TableIdServices = TTableIdServices{};
      TableIdServices.AllocateEventId = &NextId;
      TableIdServices.SaveEventResult = &KeepResult;
      chart = std::make_unique<TPlScetTable>(db, kTableCreateIfMissing);
      ASSERT_TRUE(chart->Construct());
  }
  void TearDown() override
  {
      chart.reset();
      DbTest::TearDown();
  }
  std::uint16_t FlagsOf(std::string_view code)
  {
      auto account = chart->FindAccount(code);
      return account ? account->Flags : 0xFFFF;
  }
  std::unique_ptr<TPlScetTable> chart;
};

}  // namespace

TEST_F(ChartOfAccounts, AddingAnAccountCreatesItsGroups)
{
    TAccountRecord account("01/02/03", 1, Utf8ToAnsi("Счёт"));
    ASSERT_TRUE(AddAccountWithParents(*chart, account));
    EXPECT_EQ(FlagsOf("01"), kAccountGroup | 1);
    EXPECT_EQ(FlagsOf("01/02"), kAccountGroup | 1);
    EXPECT_EQ(FlagsOf("01/02/03"), 1);
    TAccountRecord passive("01/04", 2, "");
    ASSERT_TRUE(AddAccountWithParents(*chart, passive));
    EXPECT_EQ(FlagsOf("01"), kAccountGroup | 3);
    EXPECT_EQ(chart->GetRecordCount(), 4u);
    TAccountRecord bad("01/ 05", 1, "");
    EXPECT_FALSE(AddAccountWithParents(*chart, bad));
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
}

TEST_F(ChartOfAccounts, DeletingTheLastSubAccountClearsTheGroup)
{
    for (const char* code : {"60", "60/1", "60/2"}) {
        TAccountRecord account(code, 3, code);
        ASSERT_TRUE(AddAccountWithParents(*chart, account)) << code;
    }
    EXPECT_TRUE(AccountIsGroup(*chart->FindAccount("60")));
    auto first = chart->FindAccount("60/1");
    ASSERT_TRUE(first);
    ASSERT_TRUE(chart->DeleteRecord(*first, false));
    EXPECT_TRUE(AccountIsGroup(*chart->FindAccount("60")));
    auto second = chart->FindAccount("60/2");
    ASSERT_TRUE(chart->DeleteRecord(*second, false));
    EXPECT_FALSE(AccountIsGroup(*chart->FindAccount("60")));
}

TEST_F(ChartOfAccounts, FieldsRoundTrip)
{
    TAccountRecord account("41/1", kAccountQuantities | 1, Utf8ToAnsi("Товары"));
    account.Unit = ShortStr(Utf8ToAnsi("кг"));
    account.PriceType = 1;
    account.FixPrice = 12.5;
    ASSERT_TRUE(AddAccountWithParents(*chart, account));
    auto read = chart->FindAccount("41/1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Name.View(), account.Name.View());
    EXPECT_EQ(read->Unit.View(), account.Unit.View());
    EXPECT_EQ(read->PriceType, 1);
    EXPECT_EQ(AccountFixedPrice(*read), 12.5);
    EXPECT_TRUE(AccountIsQuantityLeaf(*read));
    EXPECT_FALSE(chart->AccountHasSubAccounts("41/1"));
    EXPECT_TRUE(chart->AccountHasSubAccounts("41"));
    EXPECT_FALSE(chart->AccountExists("41/2"));
}

TEST_F(ChartOfAccounts, OpeningBalancesGiveLevelTotals)
{
    TPlOstTable balances(db, kTableCreateIfMissing);
    ASSERT_TRUE(balances.Construct());
    for (const char* code : {"60/1", "60/2"}) {
        TAccountRecord account(code, 3, code);
        ASSERT_TRUE(AddAccountWithParents(*chart, account));
    }
    auto group = chart->FindAccount("60");
    ASSERT_TRUE(AddAccountWithParents(*chart, *group));
    ASSERT_TRUE(SetAccountBalanceIn(balances, *chart->FindAccount("60/1"), 10000, 0, false));
    ASSERT_TRUE(SetAccountBalanceIn(balances, *chart->FindAccount("60/2"), -3000, 0, false));
    auto plain = BuildBalanceTotals(*chart, balances);
    EXPECT_EQ(plain["60"].DebitSum, 10000);
    EXPECT_EQ(plain["60"].CreditSum, 3000);
    group = chart->FindAccount("60");
    group->Flags |= kAccountNetting;
    ASSERT_TRUE(chart->UpdateRecord(*group));
    auto netted = BuildBalanceTotals(*chart, balances);
    EXPECT_EQ(netted["60"].DebitSum, 7000);
    EXPECT_EQ(netted["60"].CreditSum, 0);
    // A balance set to nothing is deleted; its account then has no totals.
    ASSERT_TRUE(SetAccountBalanceIn(balances, *chart->FindAccount("60/2"), 0, 0, false));
    EXPECT_EQ(FindBalanceRecord(balances, "60/2"), nullptr);
    EXPECT_EQ(BuildBalanceTotals(*chart, balances).count("60/2"), 0u);
    auto kept = FindBalanceRecord(balances, "60/1");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Sum, 10000);
    EXPECT_EQ(kept->Kind, kBalanceSum);
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
}

TEST_F(ChartOfAccounts, TheBalanceCacheIsASnapshotWhileOpen)
{
    TPlOstTable balances(db, kTableCreateIfMissing);
    ASSERT_TRUE(balances.Construct());
    TAccountRecord account("50", 1, "");
    ASSERT_TRUE(AddAccountWithParents(*chart, account));
    ASSERT_TRUE(SetAccountBalanceIn(balances, account, 500, 0, false));
    ASSERT_TRUE(BeginBalanceCache(balances));
    ASSERT_TRUE(BeginBalanceCache(balances));
    ASSERT_TRUE(SetAccountBalanceIn(balances, account, 700, 0, false));
    EXPECT_EQ(FindBalanceRecord(balances, "50")->Sum, 500);
    EXPECT_EQ(FindBalanceRecord(balances, "51"), nullptr);
    EndBalanceCache(balances);
    EXPECT_EQ(FindBalanceRecord(balances, "50")->Sum, 500);
    EndBalanceCache(balances);
    EXPECT_EQ(FindBalanceRecord(balances, "50")->Sum, 700);
}
