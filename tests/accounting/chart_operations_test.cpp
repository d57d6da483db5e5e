// Operations over branches of the chart: the type and the code of a group
// carried to its sub-accounts, the group marks recomputed, and the question
// before an existing account is replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounting/chart_of_accounts.h"
#include "accounting/chart_operations.h"
#include "accounting/opening_balances.h"
#include "core/message_box.h"
#include "core/utf8_text_stream.h"
#include "db/engine/table_structure.h"
#include "db/tables/event_ids.h"
#include "tests/accounting/event_id_seams.h"
#include "tests/db/db_fixture.h"

namespace {

// Each test runs against a small chart that SetUp builds from 60/1/1, 60/1/2, 60/2 and 601, with
// the groups 60 and 60/1 created on the way. The message box and the chart-changed hook are
// replaced by recorders for the duration of a test, so questions end up in g_boxes and
// notifications in g_chartChanged. A test calls one branch operation and then reads the tables
// back, mostly through FlagsOf, to see what changed inside the branch and what stayed as it was
// outside it.
std::vector<std::string> g_boxes;
// Returned for each recorded box, so a test sets it before the call that asks.
int g_boxAnswer = IDYES;
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    g_boxes.push_back(AnsiToUtf8(text));
    return g_boxAnswer;
}

int g_chartChanged = 0;
void CountChartChange() { ++g_chartChanged; }

class ChartOperations : public db_test::DbTest {
 protected:
  void SetUp() override
  {
      DbTest::SetUp();
      g_nextId = 1;
      g_boxes.clear();
      g_boxAnswer = IDYES;
      g_chartChanged = 0;
      // Kept before the recorder goes in, because TearDown restores the function from here.
      savedBox = BoxFunction;
      BoxFunction = &RecordBox;
      ChartOfAccountsChangedHook = &CountChartChange;
      TableIdServices = TTableIdServices{};
      TableIdServices.AllocateEventId = &NextEventId;
      TableIdServices.SaveEventResult = &KeepResult;
      chart = std::make_unique<TPlScetTable>(db, kTableCreateIfMissing);
      ASSERT_TRUE(chart->Construct());
      balances = std::make_unique<TPlOstTable>(db, kTableCreateIfMissing);
      ASSERT_TRUE(balances->Construct());
      // 601 starts with the characters of 60 but has no slash after them, so it shows whether an
      // operation respects the branch boundary. The parents take type 1 from the accounts added
      // under them.
      for (const char* code : {"60/1/1", "60/1/2", "60/2", "601"}) {
          TAccountRecord account(code, 1, "");
          ASSERT_TRUE(AddAccountWithParents(*chart, account)) << code;
      }
  }
  void TearDown() override
  {
      BoxFunction = savedBox;
      ChartOfAccountsChangedHook = &NotifyChartOfAccountsChanged;
      // The tables were built on the fixture's db, so they go before the base class tears it down.
      balances.reset();
      chart.reset();
      DbTest::TearDown();
  }
  // Answers 0xFFFF for a code the chart does not hold, which lets the tests use the same call to
  // check that an account exists. Otherwise the value is the type combined with the group mark,
  // such as kAccountGroup | 1.
  std::uint16_t FlagsOf(std::string_view code)
  {
      auto account = chart->FindAccount(code);
      return account ? account->Flags : 0xFFFF;
  }
  MessageBoxFunction savedBox = nullptr;
  std::unique_ptr<TPlScetTable> chart;
  std::unique_ptr<TPlOstTable> balances;
};

}  // namespace

TEST_F(ChartOperations, SubAccountsTakeTheTypeOfTheirGroupOnly)
{
    ASSERT_TRUE(SetSubAccountsType(*chart, "60", 2));
    EXPECT_EQ(FlagsOf("60"), kAccountGroup | 1) << "the group itself is the caller's";
    EXPECT_EQ(FlagsOf("60/1"), kAccountGroup | 2);
    EXPECT_EQ(FlagsOf("60/1/2"), 2);
    EXPECT_EQ(FlagsOf("60/2"), 2);
    EXPECT_EQ(FlagsOf("601"), 1) << "a code that merely begins with the group's";

    // Type 3 still answers true, but the sub-accounts keep the 2 they got from the call before.
    ASSERT_TRUE(SetSubAccountsType(*chart, "60", 3));
    EXPECT_EQ(FlagsOf("60/2"), 2) << "the two-sided type is not carried down";
}

TEST_F(ChartOperations, LengthCheckNamesTheAccountThatWouldNotFit)
{
    // "60/1/1" keeps 4 characters after the prefix: 46 fit, 47 do not.
    EXPECT_TRUE(CheckSubAccountsLength(*chart, nullptr, "60", "6"));
    // The suffix "/1/1" brings 46 characters to exactly 50, the longest code; 47 would make 51.
    EXPECT_TRUE(CheckSubAccountsLength(*chart, nullptr, "60", std::string(46, '9')));
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_FALSE(CheckSubAccountsLength(*chart, nullptr, "60", std::string(47, '9')));
    ASSERT_EQ(g_boxes.size(), 1u);
    // The last digit is left out of the search because 60/1/1 and 60/1/2 are equally long and
    // either may be the one named.
    EXPECT_NE(g_boxes[0].find("60/1/"), std::string::npos) << g_boxes[0];
}

TEST_F(ChartOperations, RenamingCarriesThePrefixAndTheBalances)
{
    // One balance lies inside the renamed branch and one outside it, so the test sees both the
    // move and what must not move.
    ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount("60/1/2"), 12345, 0, false));
    ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount("601"), 500, 0, false));
    ASSERT_TRUE(RenameSubAccounts(*chart, balances.get(), "60", "62"));
    // 60 is still expected here: only the accounts below the prefix are renamed, not the group
    // itself.
    for (const char* code : {"62/1", "62/1/1", "62/1/2", "62/2", "601", "60"})
        EXPECT_NE(FlagsOf(code), 0xFFFF) << code;
    for (const char* code : {"60/1", "60/1/2", "60/2"})
        EXPECT_EQ(FlagsOf(code), 0xFFFF) << code;
    auto moved = FindBalanceRecord(*balances, "62/1/2");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->Sum, 12345);
    EXPECT_FALSE(FindBalanceRecord(*balances, "60/1/2"));
    EXPECT_EQ(FindBalanceRecord(*balances, "601")->Sum, 500);
}

TEST_F(ChartOperations, RenamingCutsCodesAtFiftyCharacters)
{
    // The suffixes "/1" and "/2" bring 48 characters to exactly 50, so the new code is found in
    // full.
    const std::string prefix(48, '7');
    // With nullptr for the balances the rename works on the chart alone.
    ASSERT_TRUE(RenameSubAccounts(*chart, nullptr, "60/1", prefix));
    EXPECT_NE(FlagsOf(prefix + "/1"), 0xFFFF);
    EXPECT_EQ(FlagsOf("60/1/1"), 0xFFFF);
}

TEST_F(ChartOperations, GroupMarksFollowTheHierarchy)
{
    // Spoil the marks behind the table's back: a leaf marked as a group and a
    // group without its mark.
    auto leaf = chart->FindAccount("60/2");
    leaf->Flags |= kAccountGroup;
    ASSERT_TRUE(chart->UpdateRecord(*leaf));
    auto group = chart->FindAccount("60/1");
    // Clears only the group bit; the type stays, so the recomputed value can be compared with
    // kAccountGroup | 1.
    group->Flags &= ~kAccountGroup;
    ASSERT_TRUE(chart->UpdateRecord(*group));

    ASSERT_TRUE(RecomputeGroupFlags(*chart, false));
    EXPECT_EQ(FlagsOf("60/2"), 1);
    EXPECT_EQ(FlagsOf("60/1"), kAccountGroup | 1);
    EXPECT_EQ(FlagsOf("60"), kAccountGroup | 1);
    // Two accounts were corrected, yet the hook runs once for the whole pass.
    EXPECT_EQ(g_chartChanged, 1);

    ASSERT_TRUE(RecomputeGroupFlags(*chart, false));
    EXPECT_EQ(g_chartChanged, 1) << "nothing changed the second time";
}

TEST_F(ChartOperations, ReplacingAnExistingAccountAsksFirst)
{
    // Differs from the stored 60/2 in both type and name, so a replacement is visible in either
    // field.
    TAccountRecord renamed("60/2", 2, "Replaced");
    g_boxAnswer = IDNO;
    EXPECT_FALSE(AddAccountWithParents(*chart, renamed, nullptr, true));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("60/2"), std::string::npos) << g_boxes[0];
    // After No the stored account still has its old type 1.
    EXPECT_EQ(FlagsOf("60/2"), 1);

    g_boxAnswer = IDYES;
    EXPECT_TRUE(AddAccountWithParents(*chart, renamed, nullptr, true));
    EXPECT_EQ(FlagsOf("60/2"), 2);
    EXPECT_EQ(chart->FindAccount("60/2")->Name.View(), "Replaced");

    // Drops the questions recorded for the two calls above, so that the check below sees only the
    // new account.
    g_boxes.clear();
    TAccountRecord fresh("60/3", 1, "");
    EXPECT_TRUE(AddAccountWithParents(*chart, fresh, nullptr, true));
    EXPECT_TRUE(g_boxes.empty()) << "a new account needs no question";
}
