// The turnover data over a fixture journal: account records by type and
// group, the period's bounds, frozen and excluded postings, pair totals by
// query and by walk, the pair caches' eviction and the balance cache.
#include <gtest/gtest.h>

#include "accounting/account_codes.h"
#include "accounting/balance_cache.h"
#include "accounting/opening_balances.h"
#include "accounting/pair_turnovers.h"
#include "accounting/program_tables.h"
#include "accounting/turnover_data.h"
#include "accounting/user_table.h"
#include "app/posting_filter.h"
#include "core/res_text.h"
#include "db/engine/bde_fields.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/blanks/dialog_answer.h"
#include "ui/notices_dialog.h"

namespace {

constexpr uint16_t kNetted = kAccountNetting;
constexpr uint16_t kQuantities = kAccountQuantities;

class Turnovers : public journal_test::ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    BalanceCacheFree();
    start = day;
    end = DayNumber(day + 2);
  }
  void TearDown() override {
    BalanceCacheFree();
    UsersTable = nullptr;
    users.reset();
    ChartTest::TearDown();
  }
  void Post(int offset, const char* debit, const char* credit, Money sum, uint8_t flags = 0, double quantity = 0) {
    auto transaction = Make(DayNumber(day + offset), {});
    AddPosting(*transaction, debit, credit, sum, quantity).Flags = flags;
    ASSERT_EQ(journal->AppendRecord(transaction.get()), kInsertOk);
  }
  // The chart of the cases: types 0 to 3, groups with and without the
  // netting flag, a quantity account; postings around the period.
  void Fixture() {
    Account("01", 1, -5000);
    Account("02", 2, 3000);
    Account("03", 3, -2000);
    Account("04", 0, 400);
    Account("41", 1 | kQuantities, 1000, 10);
    Account("60", 3 | kAccountGroup | kNetted);
    Account("60/1", 3, 10000);
    Account("60/2", 3, -3000);
    Account("62", 3 | kAccountGroup);
    Account("62/1", 3, 10000);
    Account("62/2", 3, -3000);
    Account("70", 1 | kAccountGroup);
    Account("70/1", 1, 1000);
    Account("70/2", 0, 500);
    Post(-1, "01", "02", 1000);               // before the period: opening
    Post(0, "01", "03", 200);                 // the start date: turnover
    Post(0, "01", "02", 77);
    Post(1, "01", "02", 999, kPostingFrozen);  // frozen: never counted
    Post(1, "01", "03", 50, 2);               // counted by the walk, not the query
    Post(1, "41", "01", 300, 0, 3);
    Post(0, "60/1", "62/1", 12345);
    Post(1, "60/2", "62/2", 555);
    Post(2, "01", "02", 7777);                // the end date: not counted
  }
  TTurnoverRecord Turnover(const char* code) {
    TTurnoverRecord record;
    EXPECT_TRUE(GetAccountTurnover(code, start, end, &record)) << code;
    return record;
  }
  void LogIn(const char* readMask) {
    users = std::make_unique<TUserTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(users->Construct());
    UsersTable = users.get();
    users->CurrentUser = std::make_unique<TUserRecord>("Ivanov");
    users->CurrentUser->ReadMask = ShortStr(readMask);
  }

  std::unique_ptr<TUserTable> users;
  DayNumber start = 0, end = 0;
};

TTurnoverRecord Sums(Money openD, Money openC, Money turnD, Money turnC, Money closeD, Money closeC) {
  TTurnoverRecord r;
  r.OpeningDebit = openD, r.OpeningCredit = openC, r.DebitTurnover = turnD, r.CreditTurnover = turnC;
  r.ClosingDebit = closeD, r.ClosingCredit = closeC;
  return r;
}

}  // namespace

TEST_F(Turnovers, AccountRecordsByTypeGroupAndPeriod) {
  Fixture();
  struct Case {
    const char* Code;
    TTurnoverRecord Expected;
  } cases[] = {
      // active with a credit balance: a negative debit value
      {"01", Sums(-4000, 0, 327, 300, -3973, 0)},
      // passive with a debit balance: a negative credit value
      {"02", Sums(0, -2000, 0, 77, 0, -1923)},
      // active-passive splits by sign
      {"03", Sums(0, 2000, 0, 250, 0, 2250)},
      {"04", Sums(400, 0, 0, 0, 400, 0)},
      // netted group, and side by side without the flag
      {"60", Sums(7000, 0, 12900, 0, 19900, 0)},
      {"62", Sums(10000, 3000, 0, 12900, 0, 5900)},
      // a group of type 1 ignores its type-0 sub-accounts
      {"70", Sums(1000, 0, 0, 0, 1000, 0)},
      {"70/2", Sums(500, 0, 0, 0, 500, 0)},
  };
  for (const Case& c : cases) {
    TTurnoverRecord got = Turnover(c.Code);
    got.OpeningDebitQuantity = got.OpeningCreditQuantity = got.DebitTurnoverQuantity = 0;
    got.CreditTurnoverQuantity = got.ClosingDebitQuantity = got.ClosingCreditQuantity = 0;
    EXPECT_EQ(got, c.Expected) << c.Code;
  }
  // Quantities follow the sums of a quantity account.
  TTurnoverRecord goods = Turnover("41");
  EXPECT_EQ(goods.OpeningDebitQuantity, 10);
  EXPECT_EQ(goods.DebitTurnoverQuantity, 3);
  EXPECT_EQ(goods.ClosingDebitQuantity, 13);
  EXPECT_EQ(goods.ClosingDebit, 1300);

  // Nil or unknown: the top-level accounts of a type other than 0.
  TTurnoverRecord top;
  for (const char* code : {"01", "02", "03", "41", "60", "62", "70"}) AddTurnoverRecords(top, Turnover(code));
  EXPECT_EQ(Turnover(""), top);
  EXPECT_EQ(Turnover("nope"), top);
  EXPECT_EQ(db_test::Boxes.size(), 0u);
}

TEST_F(Turnovers, AnEmptyPeriodShowsTheOpeningBalances) {
  Fixture();
  start = DayNumber(day - 100);
  end = DayNumber(day - 50);
  EXPECT_EQ(Turnover("01"), Sums(-5000, 0, 0, 0, -5000, 0));
  EXPECT_EQ(Turnover("60"), Sums(7000, 0, 0, 0, 7000, 0));
}

TEST_F(Turnovers, APeriodIsWalkedOnceUntilTheDataChange) {
  Fixture();
  const uint32_t walks = MovementWalks;
  Turnover("01");
  Turnover("02");
  EXPECT_EQ(MovementWalks, walks + 1);
  InvalidateTurnoverCache();  // what notification 50004 does
  Turnover("01");
  EXPECT_EQ(MovementWalks, walks + 2);
  end = DayNumber(end + 1);  // another period
  EXPECT_EQ(Turnover("01").DebitTurnover, 327 + 7777);
  EXPECT_EQ(MovementWalks, walks + 3);
}

TEST_F(Turnovers, NettingOfBuiltInRecordsFollowsTheSumsSide) {
  struct Case {
    Money D, C;
    double QD, QC;
    Money ND, NC;
    double NQD, NQC;
  } cases[] = {
      {10000, 3000, 2, 5, 7000, 0, -3, 0},
      {3000, 10000, 5, 2, 0, 7000, 0, -3},
      {500, 500, 1, 4, 0, 0, 0, 3},
      {500, 500, 4, 1, 0, 0, 3, 0},
  };
  for (const Case& c : cases) {
    TTurnoverRecord r;
    r.OpeningDebit = r.ClosingDebit = c.D;
    r.OpeningCredit = r.ClosingCredit = c.C;
    r.OpeningDebitQuantity = r.ClosingDebitQuantity = c.QD;
    r.OpeningCreditQuantity = r.ClosingCreditQuantity = c.QC;
    NetTurnoverRecordBalances(r);
    EXPECT_EQ(r.OpeningDebit, c.ND);
    EXPECT_EQ(r.ClosingCredit, c.NC);
    EXPECT_EQ(r.OpeningDebitQuantity, c.NQD) << c.D << " " << c.C;
    EXPECT_EQ(r.ClosingCreditQuantity, c.NQC);
  }
}

TEST_F(Turnovers, PairTotalsByQueryAndByWalk) {
  Fixture();
  struct Case {
    const char* Debit;
    const char* Credit;
    Money Query;
    Money Walk;
  } cases[] = {
      {"60", "62", 12900, 12900},
      {"60/1", "62", 12345, 12345},
      {"60", "62/2", 555, 555},
      {"01", "02", 77, 77},
      {"01", "03", 200, 250},  // PROVFLAGS 2: the query leaves it out
      {"41", "01", 300, 300},
      {"62", "60", 0, 0},
  };
  const uint32_t queries = PairQueries;
  std::unique_ptr<TPairCache> walked = std::make_unique<TPairCache>();
  walked->Computed = true;
  ASSERT_TRUE(ComputeMovements(start, end, kMovementBalances | kMovementPairs, nullptr, nullptr, walked.get()));
  for (const Case& c : cases) {
    Money sum = 0;
    double quantity = 0;
    ASSERT_TRUE(GetPairTurnover(c.Debit, c.Credit, start, end, sum, quantity));
    EXPECT_EQ(sum, c.Query) << c.Debit << " " << c.Credit;
    Money walkedSum = 0;
    for (const auto& [key, total] : walked->Rows) {
      std::string debit = key.substr(0, key.find('\1')), credit = key.substr(key.find('\1') + 1);
      if (AccountCodeInBranch(debit, c.Debit) && AccountCodeInBranch(credit, c.Credit)) walkedSum += total.Sum;
    }
    EXPECT_EQ(walkedSum, c.Walk) << c.Debit << " " << c.Credit;
  }
  EXPECT_EQ(PairQueries, queries + 1);  // one query for the period
  Money sum = 0;
  double quantity = 0;
  ASSERT_TRUE(GetPairTurnover("41", "01", start, end, sum, quantity));
  EXPECT_EQ(quantity, 3);

  // A user with a mask gets the walk's totals of what he sees.
  InvalidateTurnoverCache();
  LogIn("01;03;60;62");
  ASSERT_TRUE(GetPairTurnover("01", "03", start, end, sum, quantity));
  EXPECT_EQ(sum, 250);
  ASSERT_TRUE(GetPairTurnover("01", "02", start, end, sum, quantity));
  EXPECT_EQ(sum, 0);
  ASSERT_TRUE(GetPairTurnover("60", "62", start, end, sum, quantity));
  EXPECT_EQ(sum, 12900);
  EXPECT_EQ(PairQueries, queries + 1);
  EXPECT_EQ(db_test::Boxes.size(), 0u);
}

TEST_F(Turnovers, WorkPlacesTheUserDoesNotSeeAreNeitherSummedNorPaired) {
  Account("01", 1);
  Account("02", 2);
  for (int place : {5, 6, 7}) {
    auto transaction = Make(day, {{"01", "02", 100 * place}});
    transaction->WorkPlace = uint8_t(place);
    ASSERT_EQ(journal->AppendRecord(transaction.get()), kInsertOk);
  }
  LogIn("*");  // every account
  users->CurrentUser->WorkPlace = 5;
  // the own work place 5 and the list; "*": every work place
  for (const auto& [seen, total] : {std::pair<const char*, Money>{"7", 1200}, {"*", 1800}}) {
    users->CurrentUser->SeeWorkPlaces = ShortStr(seen);
    journal->Close();
    ASSERT_TRUE(journal->Open(false));
    InvalidateTurnoverCache();
    EXPECT_EQ(JournalRestricted(), total != 1800) << seen;
    EXPECT_EQ(Turnover("01").DebitTurnover, total) << seen;
    Money sum = 0;
    double quantity = 0;
    ASSERT_TRUE(GetPairTurnover("01", "02", start, end, sum, quantity));
    EXPECT_EQ(sum, total) << seen;
  }
}

TEST_F(Turnovers, ThePairStatementWithAndWithoutAFilter) {
  ShortStr postings, first, last;
  journal->Postings->SqlTableName(postings);
  BdeDatePicture(start, first);
  BdeDatePicture(DayNumber(end - 1), last);
  const std::string head = "SELECT p.\"DEBIT\",p.\"CREDIT\",SUM(p.\"MSUM\"),SUM(p.\"MVALUE\") FROM " + postings.Str() +
                           " p JOIN HOZOP h ON p.OPER_NUMB=h.OPER_NUMB WHERE p.\"PROVFLAGS\"=0 AND p.\"MDATE\" "
                           "BETWEEN \"" + first.Str() + "\" AND \"" + last.Str() + "\"";
  const std::string tail = " GROUP BY p.\"DEBIT\",p.\"CREDIT\" ORDER BY p.\"DEBIT\",p.\"CREDIT\"";
  std::string statement;
  ASSERT_TRUE(PairTurnoverSql(*journal, nullptr, start, end, statement));
  EXPECT_EQ(statement, head + tail);
  TPostingFilter filter;
  filter.ContentMask = ShortStr("rent");
  ASSERT_TRUE(PairTurnoverSql(*journal, &filter, start, end, statement));  // off: no condition
  EXPECT_EQ(statement, head + tail);
  filter.SwitchOn();
  ASSERT_TRUE(PairTurnoverSql(*journal, &filter, start, end, statement));
  EXPECT_EQ(statement, head + " AND h.\"MCOMMENT\"=\"rent\" " + tail);
  // An inverted filter on postings cannot be put as SQL: the walk answers.
  filter.DebitMask = ShortStr("60");
  filter.Flags |= kFilterInvert;
  EXPECT_FALSE(PairTurnoverSql(*journal, &filter, start, end, statement));
}

TEST_F(Turnovers, ThirteenthPeriodEvictsTheLeastUseful) {
  Fixture();
  Money sum = 0;
  double quantity = 0;
  auto ask = [&](int period) {
    ASSERT_TRUE(GetPairTurnover("01", "02", DayNumber(day - 40 + period), DayNumber(day + period), sum, quantity));
  };
  auto kept = [&](int period) {
    for (size_t i = 0; i < PairCacheCount(); ++i)
      if (PairCacheAt(i)->Start == DayNumber(day - 40 + period)) return true;
    return false;
  };
  for (int period = 1; period <= 12; ++period) ask(period);
  ask(2);  // asked again
  ask(13);
  EXPECT_EQ(PairCacheCount(), kPairCacheLimit);
  EXPECT_FALSE(kept(1));  // never asked again, the first such
  EXPECT_TRUE(kept(2));
  for (int period = 3; period <= 13; ++period) ask(period);
  ask(14);
  EXPECT_FALSE(kept(2));  // now the least recently asked
  EXPECT_TRUE(kept(3));
  EXPECT_TRUE(kept(14));
}

TEST_F(Turnovers, TheWalkCallsBackForPostingsJoiningTwoBranches) {
  Fixture();
  std::vector<std::string> seen;
  TMovementScanRequest request;
  request.FirstBranch = "62";
  request.SecondBranch = "60";
  request.Callback = [&](TMovementEvent& event) {
    seen.push_back(event.Debit->Code.Str() + ">" + event.Credit->Code.Str() + ":" + std::to_string(event.Match));
    return true;
  };
  ASSERT_TRUE(ComputeMovements(start, end, 0, &request));
  EXPECT_EQ(seen, (std::vector<std::string>{"60/1>62/1:2", "60/2>62/2:2"}));
  // A refusing callback fails the walk and drops the data.
  ASSERT_TRUE(GetAccountTurnover("01", start, end, nullptr));
  request.Callback = [](TMovementEvent&) { return false; };
  EXPECT_FALSE(ComputeMovements(start, end, 0, &request));
  EXPECT_FALSE(HeldMovementsValid());
  // A posting whose account the chart lost: the account is named, then the
  // journal's order is questioned, and the walk fails.
  Post(1, "99", "01", 10);
  request.FirstBranch = "99";
  request.SecondBranch.clear();
  request.Callback = [](TMovementEvent&) { return true; };
  EXPECT_FALSE(ComputeMovements(start, end, 0, &request));
  ASSERT_EQ(db_test::Boxes.size(), 2u);
  EXPECT_EQ(db_test::Boxes[0].Text, FormatShort1(LoadResString(14306), ShortStr("99")).Str());
  EXPECT_EQ(db_test::Boxes[1].Text, LoadResString(16015).Str());
}

// The journal's change notice dispatched while the walk's waiter pumps
// messages invalidates the cache: the walk still ends on its own data, which
// stays unconfirmed until the next reader walks again.
TEST_F(Turnovers, ANoticeDuringTheWalkLeavesItsResultUnconfirmed) {
  Fixture();
  TMovementScanRequest request;
  request.FirstBranch = "01";
  int calls = 0;
  request.Callback = [&](TMovementEvent&) {
    if (++calls == 2) InvalidateTurnoverCache();
    return true;
  };
  ASSERT_TRUE(ComputeMovements(start, end, kMovementBalances, &request));
  EXPECT_GT(calls, 2);
  EXPECT_FALSE(HeldMovementsValid());
  auto account = chart->FindAccount("01");
  ASSERT_TRUE(account);
  TTurnoverRecord during;
  ASSERT_TRUE(BuildTurnoverRecord(account.get(), during, 0));
  const uint32_t walks = MovementWalks;
  EXPECT_EQ(Turnover("01"), during);
  EXPECT_EQ(MovementWalks, walks + 1) << "walked again";
  EXPECT_TRUE(HeldMovementsValid());
}

TEST_F(Turnovers, SignNoticesOncePerAccount) {
  Fixture();
  const uint16_t saved = FirstOptionsWord();
  FirstOptionsWord() |= kFirstCheckBalanceSigns;
  // The walk shows its notices at its end, in the notices dialog.
  std::string text;
  int shown = 0;
  {
    DialogAnswer answer(IDOK, [&](TDialog& dialog) {
      if (auto* notices = dynamic_cast<TNoticesDialog*>(&dialog)) {
        char memo[4096] = {};
        GetWindowTextA(notices->Memo->HWnd, memo, sizeof memo);
        text = memo;
        ++shown;
      }
    });
    Turnover("01");
  }
  ASSERT_EQ(shown, 1);
  const std::string sign = LoadResString(14210).Str();
  size_t first = text.find(sign);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(text.find("01"), std::string::npos);
  // 01 and 02 are the two accounts of a wrong sign, each told once.
  size_t count = 0;
  for (size_t at = first; at != std::string::npos; at = text.find(sign, at + 1)) ++count;
  EXPECT_EQ(count, 2u);
  FirstOptionsWord() = saved;
}

TEST_F(Turnovers, BalanceCacheCases) {
  Fixture();
  Account("80", 1 | kAccountGroup);
  Account("80/1/2", 1, 900);
  ASSERT_EQ(Sql("DELETE FROM PLSCET WHERE MCOD='80/1'"), 0);  // a missing intermediate parent
  Account("90", 1 | kAccountGroup);
  Account("90/1", 0, 600);  // typeless under a typed parent
  ASSERT_TRUE(GetAccountTurnover("", start, end, nullptr));
  ASSERT_TRUE(BuiltinBalanceCacheLoad(*chart));
  const uint32_t builds = BuiltinBalanceCache.Builds;
  ASSERT_TRUE(BuiltinBalanceCacheLoad(*chart));
  EXPECT_EQ(BuiltinBalanceCache.Builds, builds);  // the second load does nothing
  struct Case {
    const char* Code;
    Money OpeningDebit, OpeningCredit;
  } cases[] = {
      {"60", 7000, 0},       // netted: 100.00 and 30.00 give 70.00
      {"62", 10000, 3000},   // side by side
      {"80/1/2", 900, 0},
      {"80", 0, 0},          // nothing past the missing level
      {"90/1", 600, 0},
      {"90", 0, 0},          // not added to a typed parent
      {"70", 1000, 0},
  };
  for (const Case& c : cases) {
    TAccountRecord account(c.Code, 0, "");
    TAccountPeriodTotals totals;
    ASSERT_TRUE(BuiltinBalanceCacheLookup(&account, totals));
    EXPECT_EQ(totals.OpeningDebit, c.OpeningDebit) << c.Code;
    EXPECT_EQ(totals.OpeningCredit, c.OpeningCredit) << c.Code;
  }
  TAccountPeriodTotals totals;
  TAccountRecord group("62", 0, "");
  ASSERT_TRUE(BuiltinBalanceCacheLookup(&group, totals));
  EXPECT_EQ(totals.CreditTurnover, 12900);  // turnovers never netted
  // The statement windows' instance is apart; a drop of the data marks both.
  EXPECT_FALSE(StatementBalanceCache.Loaded);
  InvalidateTurnoverCache();
  EXPECT_FALSE(BuiltinBalanceCache.Loaded);
  BuiltinBalanceCacheFree();
  EXPECT_FALSE(BuiltinBalanceCache.Entries);
}

TEST_F(Turnovers, AllZeroChartGivesAnEmptyLoadedCache) {
  Account("10", 1);
  Account("20/1", 2);
  ASSERT_TRUE(GetAccountTurnover("", start, end, nullptr));
  ASSERT_TRUE(BalanceCacheLoad(*chart));
  EXPECT_TRUE(StatementBalanceCache.Loaded);
  EXPECT_EQ(StatementBalanceCache.Entries->Count(), 0u);
  TAccountRecord account("10", 1, "");
  TAccountPeriodTotals totals;
  EXPECT_TRUE(BalanceCacheLookup(&account, totals));
  EXPECT_EQ(totals, TAccountPeriodTotals{});
}
