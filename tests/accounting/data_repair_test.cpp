// The checks and repairs of the accounting data on a seeded broken chart
// and journal: blanks ending code levels, forbidden characters, missing
// parents, postings to missing and group accounts, postings out of step.
#include <gtest/gtest.h>

#include <algorithm>

#include "accounting/data_repair.h"
#include "accounting/login.h"
#include "tests/failing_statements.h"
#include "tests/accounting/journal_fixture.h"

using namespace journal_test;

namespace {

class DataRepairTest : public ChartTest {
 protected:
  // An account straight into the table, as a damaged chart may hold it.
  void RawAccount(const char* code, int id, int flags) {
    ASSERT_EQ(Sql(std::string("INSERT INTO PLSCET (MCOD, MNAME, SCETID, MFLAGS) VALUES ('") + code + "', 'x', " +
                  std::to_string(id) + ", " + std::to_string(flags) + ")"),
              BDE_OK)
        << code;
  }
  std::vector<std::string> Codes(const TAccountProblems& list) {
    std::vector<std::string> codes;
    for (const auto& p : list) codes.push_back(p.Code.Str());
    return codes;
  }
  std::vector<std::string> ChartCodes() { return Rows("SELECT MCOD FROM PLSCET ORDER BY MCOD"); }
  std::vector<std::string> PostingCodes() { return Rows("SELECT DEBIT, CREDIT FROM PROVOD ORDER BY DEBIT, CREDIT"); }
  void RunIsChangedAsOneUnit();
  void SetUp() override {
    ChartTest::SetUp();
    AskOtherReplacementHook = nullptr;
  }
  void TearDown() override {
    AskOtherReplacementHook = nullptr;
    ChartTest::TearDown();
  }
};

}  // namespace

TEST_F(DataRepairTest, AccountChecksFindEachKindOfDamage)
{
  RawAccount("60", 1, 0x13);
  RawAccount("60 /1", 2, 1);
  RawAccount("60*1", 3, 1);
  RawAccount("70/1", 4, 1);
  RawAccount("80/*/2", 5, 1);
  RawAccount("80", 6, 0x13);
  RawAccount("80/*", 7, 0x13);
  struct Case {
    int mode;
    std::vector<std::string> listA, listB;
  };
  const Case cases[] = {
      {kCheckMissingParents, {"60 /1", "70/1"}, {}},  // "60 " is no account (yet)
      // 80/*/2 has its level 80/* and so is listed only in B
      {kCheckForbiddenCharacters, {"60*1", "80/*"}, {"60*1", "80/*", "80/*/2"}},
      {kCheckBlanks, {"60 /1"}, {}},
  };
  for (const Case& c : cases) {
    TAccountProblems a, b;
    ASSERT_TRUE(CheckAccounts(*chart, *balances, c.mode, a, b)) << c.mode;
    EXPECT_EQ(Codes(a), c.listA) << c.mode;
    EXPECT_EQ(Codes(b), c.listB) << c.mode;
  }
}

TEST_F(DataRepairTest, CodesAreCleanedAndRenamedWithTheirBalancesAndPostings)
{
  RawAccount("60", 1, 0x13);
  RawAccount("60 /1", 2, 1);
  RawAccount("60*1", 3, 1);
  RawAccount("62*1", 4, 1);
  RawAccount("62Z1", 5, 1);
  RawAccount("51", 6, 1);
  ASSERT_EQ(Sql("INSERT INTO PLOST (MCOD, OSID, OSTTYPE, OSTSUM) VALUES ('60*1', 1, 'S', 5)"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO PLOST (MCOD, OSID, OSTTYPE, OSTSUM) VALUES ('62*1', 2, 'S', 7)"), BDE_OK);
  Post(day, "60 /1", "51", 100);
  Post(day, "51", "60*1", 200);

  TAccountProblems a, b;
  ASSERT_TRUE(CheckAccounts(*chart, *balances, kCheckBlanks, a, b));
  ASSERT_TRUE(FixAccounts(*chart, *balances, *journal, false, "", "", ' ', kCheckBlanks, a));
  ASSERT_TRUE(CheckAccounts(*chart, *balances, kCheckForbiddenCharacters, a, b));
  ASSERT_EQ(Codes(a), (std::vector<std::string>{"60*1", "62*1"}));
  // 62Z1 is taken and nobody offers another character: left as it is.
  ASSERT_TRUE(FixAccounts(*chart, *balances, *journal, false, "", "", 'Z', kCheckForbiddenCharacters, a));
  EXPECT_EQ(a[0].Flags & kProblemRepaired, kProblemRepaired);
  EXPECT_EQ(a[1].Flags & kProblemRepaired, 0);
  EXPECT_EQ(ChartCodes(), (std::vector<std::string>{"51", "60", "60/1", "60Z1", "62*1", "62Z1"}));
  EXPECT_EQ(Rows("SELECT MCOD FROM PLOST ORDER BY MCOD"), (std::vector<std::string>{"60Z1", "62*1"}));
  EXPECT_EQ(PostingCodes(), (std::vector<std::string>{"51|60Z1", "60/1|51"}));

  // Keeping the same character deletes the account and its balance.
  std::string asked;
  AskOtherReplacementHook = [&](const std::string& code, const std::string& existing, char&) {
    asked = code + ">" + existing;
    return true;
  };
  ASSERT_TRUE(FixAccounts(*chart, *balances, *journal, false, "", "", 'Z', kCheckForbiddenCharacters, a));
  EXPECT_EQ(asked, "62*1>62Z1");
  EXPECT_EQ(ChartCodes(), (std::vector<std::string>{"51", "60", "60/1", "60Z1", "62Z1"}));
  EXPECT_EQ(Rows("SELECT MCOD FROM PLOST ORDER BY MCOD"), (std::vector<std::string>{"60Z1"}));
}

TEST_F(DataRepairTest, MissingLevelsAndAccountsAreCreatedAndGroupMarksFollow)
{
  RawAccount("70/1/2", 1, 1);
  RawAccount("51", 2, 0x11);  // a group mark without sub-accounts
  Post(day, "51", "90/3", 10);
  TAccountProblems a, b;
  ASSERT_TRUE(CheckAccounts(*chart, *balances, kCheckMissingParents, a, b));
  ASSERT_TRUE(FixAccounts(*chart, *balances, *journal, false, "", "", ' ', kCheckMissingParents, a));
  EXPECT_EQ(ChartCodes(), (std::vector<std::string>{"51", "70", "70/1", "70/1/2"}));
  EXPECT_EQ(Rows("SELECT MFLAGS FROM PLSCET WHERE MCOD = '70'"), std::vector<std::string>{"23"});

  TTransactionRuns runs;
  TPostingProblems postings;
  ASSERT_TRUE(CheckPostings(*chart, *journal, runs, postings, kCheckMissingAccounts));
  ASSERT_EQ(postings.size(), 1u);
  EXPECT_EQ(postings[0].Flags, kProblemCredit);
  postings[0].Flags |= kProblemSelected;
  ASSERT_TRUE(FixPostings(*chart, *journal, 0, runs, postings, "", "", kRepairCreate));
  EXPECT_EQ(ChartCodes(), (std::vector<std::string>{"51", "70", "70/1", "70/1/2", "90", "90/3"}));

  ASSERT_TRUE(FixGroupFlags(*chart));
  EXPECT_EQ(Rows("SELECT MCOD, MFLAGS FROM PLSCET WHERE MCOD = '51' OR MCOD = '90' ORDER BY MCOD"),
            (std::vector<std::string>{"51|1", "90|23"}))
      << "51 stops being a group, the made 90 is one already";
  ASSERT_TRUE(CheckPostings(*chart, *journal, runs, postings, kCheckMissingAccounts));
  EXPECT_TRUE(postings.empty());

  // A posting to a group account.
  Post(day, "70/1", "51", 5);
  ASSERT_TRUE(CheckPostings(*chart, *journal, runs, postings, kCheckGroupAccounts));
  ASSERT_EQ(postings.size(), 1u);
  EXPECT_EQ(postings[0].Flags, kProblemDebit);
  postings[0].Flags |= kProblemSelected;
  ASSERT_TRUE(FixPostings(*chart, *journal, 0, runs, postings, "70/1", "70/1/2", kRepairChange));
  EXPECT_EQ(PostingCodes(), (std::vector<std::string>{"51|90/3", "70/1/2|51"}));
}

TEST_F(DataRepairTest, PostingsOutOfStepTakeTheirTransactionsDateOrAreMoved)
{
  RawAccount("51", 1, 1);
  RawAccount("60", 2, 1);
  Post(day, "51", "60", 100);
  Post(day + 1, "60", "51", 200);
  const std::string number = Rows("SELECT OPER_NUMB FROM HOZOP WHERE MDATE = (SELECT MAX(MDATE) FROM HOZOP)")[0];
  TTransactionRuns runs;
  TPostingProblems postings;
  ASSERT_TRUE(CheckPostings(*chart, *journal, runs, postings, kCheckRuns));
  EXPECT_TRUE(runs.empty());

  // The second posting strays to the first day; a third one has no transaction.
  ASSERT_EQ(Sql("UPDATE PROVOD SET MDATE = (SELECT MIN(MDATE) FROM HOZOP) WHERE MSUM = 2"), BDE_OK);
  ASSERT_EQ(Sql("UPDATE PROVOD SET OPER_NUMB = 999999 WHERE MSUM = 1"), BDE_OK);
  ASSERT_TRUE(CheckPostings(*chart, *journal, runs, postings, kCheckRuns));
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_EQ(postings.size(), 2u);
  for (auto& run : runs) run.Flags |= kProblemSelected;
  ASSERT_TRUE(FixPostings(*chart, *journal, kRunTakeDate, runs, postings, "", "", 0));
  ASSERT_TRUE(CheckPostings(*chart, *journal, runs, postings, kCheckRuns));
  ASSERT_EQ(runs.size(), 1u) << "the run without a transaction is left alone";
  EXPECT_EQ(runs[0].TransactionNumber, -1);
  runs[0].Flags |= kProblemSelected;
  ASSERT_TRUE(FixPostings(*chart, *journal, kRunMoveToNew, runs, postings, "", "", 0));
  ASSERT_TRUE(CheckPostings(*chart, *journal, runs, postings, kCheckRuns));
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM HOZOP"), std::vector<std::string>{"3"});
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD"), std::vector<std::string>{"2"});
}

// Moving stray postings to a new transaction with each changing statement
// refused in turn (a row another work place holds): the journal keeps the
// strays as they were, or holds the new transaction with all of them, of
// the repairing work place; never postings deleted and not written again.
TEST_F(DataRepairTest, MovingPostingsToANewTransactionIsAllOrNothing)
{
  RawAccount("51", 1, 1);
  RawAccount("60", 2, 1);
  SetCurrentWorkPlace(3);
  auto postings = [&] { return Rows("SELECT DEBIT, CREDIT FROM PROVOD ORDER BY DEBIT"); };
  auto strays = [&] { return Rows("SELECT COUNT(*) FROM PROVOD WHERE OPER_NUMB = 999999"); };
  auto transactions = [&] { return Rows("SELECT COUNT(*) FROM HOZOP"); };
  const std::vector<std::string> both{"51|60", "60|51"};
  auto setup = [&] {
    ASSERT_EQ(Sql("DELETE FROM PROVOD"), BDE_OK);
    ASSERT_EQ(Sql("DELETE FROM HOZOP"), BDE_OK);
    Post(day, "51", "60", 100);
    Post(day, "60", "51", 200);
    // Both strays of one missing transaction, one run.
    ASSERT_EQ(Sql("UPDATE PROVOD SET NUMINHOZ = 2 WHERE MSUM = 2"), BDE_OK);
    ASSERT_EQ(Sql("UPDATE PROVOD SET OPER_NUMB = 999999, NUMINDATE = 1"), BDE_OK);
  };
  const int changes = failing_statements::EachChangeRefusedInTurn(
      setup,
      [&] {
        TTransactionRuns runs;
        TPostingProblems problems;
        if (!CheckPostings(*chart, *journal, runs, problems, kCheckRuns) || runs.size() != 1) return false;
        runs[0].Flags |= kProblemSelected;
        return FixPostings(*chart, *journal, kRunMoveToNew, runs, problems, "", "", 0);
      },
      [&](bool succeeded, bool refused) {
        EXPECT_EQ(postings(), both) << failing_statements::failed;
        if (succeeded) {
          EXPECT_EQ(strays(), std::vector<std::string>{"0"});
          EXPECT_EQ(transactions(), std::vector<std::string>{"3"});
          EXPECT_EQ(Rows("SELECT WORK_PLACE FROM HOZOP WHERE OPER_NUMB = (SELECT MAX(OPER_NUMB) FROM HOZOP)"),
                    std::vector<std::string>{"3"});
        } else {
          EXPECT_TRUE(refused);
          EXPECT_EQ(strays(), std::vector<std::string>{"2"}) << failing_statements::failed;
          EXPECT_EQ(transactions(), std::vector<std::string>{"2"}) << failing_statements::failed;
        }
        db_test::Boxes.clear();
      });
  SetCurrentWorkPlace(1);
  EXPECT_GE(changes, 5);
}


// A run's delete and its taking of the transaction's date, with each
// changing statement refused in turn (a row another work place holds): the
// run's postings are all as they were or all changed, never some of them.
// A run of two stray postings deleted, or given its transaction's date,
// with each change refused in turn: all of it or none, on the journal's
// kind of table.
void DataRepairTest::RunIsChangedAsOneUnit()
{
  ShortStr hozop, provod;
  journal->SqlTableName(hozop);
  journal->Postings->SqlTableName(provod);
  const std::string journalTable = hozop.Str(), postingTable = provod.Str();
  RawAccount("51", 1, 1);
  RawAccount("60", 2, 1);
  // Where each posting stands (the transaction numbers differ between runs).
  auto postings = [&] { return Rows("SELECT MSUM, MDATE, NUMINDATE, NUMINHOZ FROM " + postingTable + " ORDER BY MSUM"); };
  auto setup = [&] {
    ASSERT_EQ(Sql("DELETE FROM " + postingTable), BDE_OK);
    ASSERT_EQ(Sql("DELETE FROM " + journalTable), BDE_OK);
    Post(day, "51", "60", 100);
    Post(day + 1, "60", "51", 200);
    Post(day + 1, "51", "60", 300);
    // The postings of 2 and 3 stray to the first day as one run of the
    // second day's first transaction.
    ASSERT_EQ(Sql("UPDATE " + postingTable + " SET MDATE = (SELECT MIN(MDATE) FROM " + journalTable +
                  "), NUMINDATE = 5, NUMINHOZ = MSUM, OPER_NUMB = (SELECT OPER_NUMB FROM " + journalTable +
                  " WHERE MDATE = (SELECT MAX(MDATE) FROM " + journalTable + ") AND NUMINDATE = 1) WHERE MSUM > 1"),
              BDE_OK);
  };
  for (const int action : {kRunDelete, kRunTakeDate}) {
    SCOPED_TRACE(action == kRunDelete ? "delete" : "take the date");
    auto change = [&] {
      TTransactionRuns runs;
      TPostingProblems problems;
      if (!CheckPostings(*chart, *journal, runs, problems, kCheckRuns) || runs.size() != 1 || runs[0].Count != 2)
        return false;
      runs[0].Flags |= kProblemSelected;
      return FixPostings(*chart, *journal, action, runs, problems, "", "", 0);
    };
    setup();
    const std::vector<std::string> before = postings();
    ASSERT_TRUE(change());
    const std::vector<std::string> whole = postings();
    ASSERT_NE(whole, before);
    const int changes = failing_statements::EachChangeRefusedInTurn(setup, change, [&](bool succeeded, bool refused) {
      const std::vector<std::string> now = postings();
      EXPECT_EQ(now, succeeded ? whole : before) << failing_statements::failed;
      EXPECT_TRUE(succeeded || refused);
      db_test::Boxes.clear();
    });
    EXPECT_GE(changes, 2);
  }
}

TEST_F(DataRepairTest, ARunIsDeletedOrGivenItsTransactionsDateAsOneUnit)
{
  RunIsChangedAsOneUnit();
}

// A dBASE journal's unit is the engine's transaction too, its records
// journaled beside the tables: a refused change takes back what it left.
TEST_F(DataRepairTest, OnADbaseJournalARunIsDeletedOrGivenItsDateAsOneUnitToo)
{
  journal.reset();
  journal = std::make_unique<THozOpTable>(db, kTableCreateIfMissing | kTableDbase);
  ASSERT_TRUE(journal->Construct());
  RunIsChangedAsOneUnit();
}
