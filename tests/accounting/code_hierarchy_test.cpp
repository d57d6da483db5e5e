// Code-hierarchy queries on the chart of accounts: SQL answers and chart
// cache answers are the same; the read mask hides accounts from queries
// and lookups, the write mask refuses writes.
#include <gtest/gtest.h>

#include <algorithm>

#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/user_table.h"
#include "db/tables/event_ids.h"
#include "tests/accounting/event_id_seams.h"
#include "tests/db/db_fixture.h"

namespace {

// Checks that questions about the code hierarchy get the same answers from SQL and from the chart
// cache, and that a user's masks limit them. SetUp fills a chart whose parents 01, 01/02 and 0_
// are created along with the listed codes, nine accounts in all. Visit turns a walk over
// sub-accounts into one sorted string, so a whole result compares in a single line. LogInWithMasks
// puts a user in place through the global UsersTable, which TearDown clears before the user table
// is freed.
class ChartHierarchy : public db_test::DbTest {
 protected:
  void SetUp() override
  {
      DbTest::SetUp();
      g_nextId = 1;
      TableIdServices = TTableIdServices{};
      TableIdServices.AllocateEventId = &NextEventId;
      TableIdServices.SaveEventResult = &KeepResult;
      chart = std::make_unique<TPlScetTable>(db, kTableCreateIfMissing);
      ASSERT_TRUE(chart->Construct());
      // 012 begins like 01 without being under it, and 0_ and 0% contain the SQL wildcards, so a
      // plain prefix or pattern match would give wrong rows.
      for (const char* code : {"01/02/03", "01/04", "012", "02", "0_/1", "0%"}) {
          TAccountRecord account(code, 1, "");
          ASSERT_TRUE(AddAccountWithParents(*chart, account)) << code;
      }
  }
  void TearDown() override
  {
      UsersTable = nullptr;
      users.reset();
      // A test that leaves early on a failed ASSERT may still hold the cache; each hold is given
      // back before the chart is destroyed.
      while (chart->CacheCounter > 0)
          ChartCacheRelease(*chart);
      chart.reset();
      DbTest::TearDown();
  }
  std::string Visit(std::string_view code, int mode)
  {
      std::vector<std::string> codes;
      // The callback returns false to go on with the next row; true would stop the walk.
      const std::int32_t answer = ForEachSubAccount(*chart, code, [&](TCatalogRecord& record) {
          codes.push_back(record.Code.Str());
          return false;
      }, mode);
      // Sorting takes the visiting order out of the comparison. The order is by bytes, so "0%"
      // comes before "01" and "0_" after "02".
      std::sort(codes.begin(), codes.end());
      // An answer other than kVisitedAll goes into the string as a prefix, so a walk that ended
      // early cannot match an expected row list.
      std::string joined = answer == kVisitedAll ? "" : "answer " + std::to_string(answer) + ":";
      for (const auto& c : codes)
          joined += c + ",";
      return joined;
  }
  void LogInWithMasks(const char* readMask, const char* writeMask)
  {
      users = std::make_unique<TUserTable>(db, kTableCreateIfMissing);
      ASSERT_TRUE(users->Construct());
      UsersTable = users.get();
      users->CurrentUser = std::make_unique<TUserRecord>("Ivanov");
      users->CurrentUser->ReadMask = ShortStr(readMask);
      users->CurrentUser->WriteMask = ShortStr(writeMask);
  }
  std::unique_ptr<TPlScetTable> chart;
  std::unique_ptr<TUserTable> users;
};

}  // namespace

TEST_F(ChartHierarchy, QueriesGiveTheSameRowsWithAndWithoutTheCache)
{
    EXPECT_EQ(SubAccountCount(*chart, "01"), 3);  // 01/02, 01/02/03, 01/04; not 012
    EXPECT_EQ(SubAccountCount(*chart, "0_"), 1);  // "_" is no wildcard
    EXPECT_EQ(SubAccountCount(*chart, "0%"), 0);
    // A code of 50 characters already has the full length, so nothing can lie below it.
    EXPECT_EQ(SubAccountCount(*chart, std::string(50, '1')), 0);
    EXPECT_FALSE(AccountHasSubAccounts(*chart, "02"));
    // CountSubAccounts takes direct children only: 0%, 01, 012, 02 and 0_ make 5 at the top. Under
    // 01 it gives 2, where SubAccountCount above gives 3 because it also counts 01/02/03.
    EXPECT_EQ(CountSubAccounts(*chart, ""), 5);
    EXPECT_EQ(CountSubAccounts(*chart, "01"), 2);

    struct Case { const char* code; int mode; const char* rows; };
    const Case cases[] = {
        {"01", kSubAccountsDirect, "01/02,01/04,"},
        {"01", kSubAccountsAll, "01/02,01/02/03,01/04,"},
        {"01/02", kSubAccountsAll, "01/02/03,"},
        {"", kSubAccountsDirect, "0%,01,012,02,0_,"},
        {"", kSubAccountsAll, "0%,01,01/02,01/02/03,01/04,012,02,0_,0_/1,"},
        {"0_", kSubAccountsAll, "0_/1,"},
        {"02", kSubAccountsAll, ""},
        {"03", kSubAccountsDirect, ""},
    };
    std::vector<std::string> withoutCache;
    for (const Case& c : cases) {
        withoutCache.push_back(Visit(c.code, c.mode));
        EXPECT_EQ(withoutCache.back(), c.rows) << c.code << " mode " << c.mode;
    }
    ASSERT_TRUE(ChartCacheAcquire(*chart));
    // Holds are counted: after two acquires and one release the cache must still be there.
    ASSERT_TRUE(ChartCacheAcquire(*chart));
    ChartCacheRelease(*chart);
    ASSERT_TRUE(chart->Cache);  // still held once
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Visit(cases[i].code, cases[i].mode), withoutCache[i]) << cases[i].code << " cached";
    // Lookups and parents from the cache equal the table's.
    auto cached = chart->FindAccount("01/02");
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->Flags, kAccountGroup | 1);
    // 01/0 is the beginning of stored codes but no account itself; a lookup needs the whole code.
    EXPECT_FALSE(chart->FindAccount("01/0"));
    EXPECT_EQ(chart->FindParentAccount("01/02/03")->Code.Str(), "01/02");
    EXPECT_EQ(CountSubAccounts(*chart, ""), 5);
    ChartCacheRelease(*chart);
    EXPECT_FALSE(chart->Cache);
    // The cache is gone by now, so the same parent has to come from the table.
    EXPECT_EQ(chart->FindParentAccount("01/02/03")->Code.Str(), "01/02");
    // A top-level code has no parent, and the answer is empty.
    EXPECT_FALSE(chart->FindParentAccount("01"));
    // The carriage return and the line feed each become a space, hence the two spaces in the
    // expected text.
    TAccountRecord named("01/02", 1, "Two\r\nlines");
    EXPECT_EQ(AccountDisplayText(named).Str(), "01/02 \"Two  lines\"");
    // An account with an empty name still gets its quotes; a code the chart lacks, such as 99,
    // comes back bare.
    EXPECT_EQ(AccountDisplayOrCode(*chart, "01").Str(), "01 \"\"");
    EXPECT_EQ(AccountDisplayOrCode(*chart, "99").Str(), "99");

    // A stop answers the ID of the row it stopped at, in both forms.
    auto target = chart->FindAccount("01/04");
    auto stopAt = [&] {
        return ForEachSubAccount(*chart, "01", [](TCatalogRecord& r) { return r.Code.View() == "01/04"; },
                                 kSubAccountsDirect);
    };
    EXPECT_EQ(stopAt(), target->Id);
    ASSERT_TRUE(ChartCacheAcquire(*chart));
    EXPECT_EQ(stopAt(), target->Id);
    ChartCacheRelease(*chart);
}

TEST_F(ChartHierarchy, MasksRestrictQueriesAndWrites)
{
    // The semicolon separates mask entries, and an entry covers the code and its branch: 01 lets
    // 01/04 through but not 012.
    LogInWithMasks("01;0_", "01");
    EXPECT_EQ(Visit("", kSubAccountsDirect), "01,0_,");
    EXPECT_EQ(Visit("01", kSubAccountsAll), "01/02,01/02/03,01/04,");
    EXPECT_FALSE(chart->FindAccount("02"));
    EXPECT_FALSE(chart->FindAccount("012"));
    EXPECT_TRUE(chart->FindAccount("01/04"));
    // The cache is not restricted by the mask.
    ASSERT_TRUE(ChartCacheAcquire(*chart));
    EXPECT_TRUE(chart->FindAccount("02"));
    // Released so that the checks below run without the cache.
    ChartCacheRelease(*chart);

    const std::uint32_t before = chart->GetRecordCount();
    TAccountRecord outside("02/5", 1, "");
    EXPECT_FALSE(AddAccountWithParents(*chart, outside));
    // The parent 01 already exists, so this adds exactly one row, and the refused 02/5 must have
    // added none.
    TAccountRecord inside("01/05", 1, "");
    EXPECT_TRUE(AddAccountWithParents(*chart, inside));
    EXPECT_EQ(chart->GetRecordCount(), before + 1);
    // FindAccountByCode reaches 012 although FindAccount hid it above, so the update and the
    // delete are tried on a real record outside the write mask.
    auto stored = chart->FindAccountByCode("012");
    ASSERT_TRUE(stored);
    stored->Name = ShortStr("x");
    EXPECT_FALSE(chart->UpdateRecord(*stored));
    EXPECT_FALSE(chart->DeleteRecord(*stored, false));
    EXPECT_EQ(chart->GetRecordCount(), before + 1);

    // An empty read mask without the deny flag shows no account at all.
    users->CurrentUser->ReadMask = ShortStr("");
    EXPECT_EQ(Visit("", kSubAccountsDirect), "");
    users->CurrentUser->UserFlags = kUserDenyMode;  // an empty deny mask hides nothing
    EXPECT_EQ(Visit("", kSubAccountsDirect), "0%,01,012,02,0_,");
}
