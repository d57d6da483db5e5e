// The copy of the data into a new database from a date: the chart with each
// account's balance before the date (checked against sums the old database
// computes), the transactions from the date renumbered from 1 or with
// their IDs, a date after the last transaction, a restricted journal; the
// copy under read locks against another work place's posting, and a
// transfer into a folder failing at each write, which leaves the folder
// unmarked and the old database as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "accounting/database_transfer.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/requisites.h"
#include "accounting/turnover_data.h"
#include "accounting/user_table.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_session.h"
#include "core/app_ini.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/accounting/server_books.h"
#include "tests/accounting/waiter_totals.h"
#include "tests/db/test_processes.h"
#include "tests/failing_statements.h"
#include "tests/failing_writes.h"

namespace {

DayNumber Date(int day, int month) { return EncodeDayNumber(day, month, 2026); }

class Transfer : public journal_test::ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    Account("50", 1, 20000);
    Account("51", 1, 1000000);
    Account("60", 3 | kAccountGroup);
    Account("60/1", 3);
    Account("80", 2, -1020000);
    Account("41", 1 | kAccountQuantities, 5000, 5);
    Post(Date(5, 1), "51", "60/1", 100000);
    Post(Date(15, 1), "50", "51", 5000);
    Post(Date(3, 2), "60/1", "51", 70000);
    Post(Date(4, 2), "41", "60/1", 3000, 3);
    Post(Date(10, 2), "51", "80", 1234);
    Post(Date(1, 3), "50", "51", 250);
    target = folder + "\\NEW";
    CreateDirectoryA(target.c_str(), nullptr);
    ASSERT_TRUE(OpenDatabaseHandle(targetDb, ShortStr(target), false));
  }
  void TearDown() override {
    newChart.reset();
    newBalances.reset();
    newJournal.reset();
    if (targetDb) CloseDatabaseHandle(targetDb);
    UsersTable = nullptr;
    users.reset();
    ChartTest::TearDown();
  }
  // The balance before the date by the old database's own sums.
  Money SqlBalanceBefore(const std::string& code, DayNumber date) {
    const DayNumber first = EncodeDayNumber(1, 1, 1990), last = DayNumber(date - 1);
    auto opening = FindBalanceRecord(*balances, code);
    return (opening ? opening->Sum : 0) + SqlSum(code, "", first, last) - SqlSum("", code, first, last);
  }
  void OpenNew() {
    newChart = std::make_unique<TPlScetTable>(targetDb, 0);
    ASSERT_TRUE(newChart->Construct());
    newBalances = std::make_unique<TPlOstTable>(targetDb, 0);
    ASSERT_TRUE(newBalances->Construct());
    newJournal = std::make_unique<THozOpTable>(targetDb, 0);
    ASSERT_TRUE(newJournal->Construct());
  }
  std::vector<TTransactionRecord*> Copied(std::vector<std::unique_ptr<TDbRecord>>& keep) {
    std::vector<TTransactionRecord*> out;
    for (TDbRecord* record = newJournal->FirstRecord(); record; record = newJournal->NextRecord(*record)) {
      keep.emplace_back(record);
      out.push_back(static_cast<TTransactionRecord*>(record));
    }
    return out;
  }

  std::unique_ptr<TPlScetTable> newChart;
  std::unique_ptr<TPlOstTable> newBalances;
  std::unique_ptr<THozOpTable> newJournal;
  std::unique_ptr<TUserTable> users;
  std::string target;
  hBdeDb targetDb = 0;
};

TEST_F(Transfer, BalancesBeforeTheDateAndTransactionsFromIt) {
  const DayNumber date = Date(1, 2);
  TTransferCounts counts;
  ASSERT_EQ(CopyDatabaseFrom(date, false, targetDb, counts), TTransferResult::Done);
  EXPECT_EQ(counts.Accounts, 6);
  EXPECT_EQ(counts.Transactions, 4);
  OpenNew();
  for (const char* code : {"50", "51", "60/1", "80", "41"}) {
    ASSERT_TRUE(newChart->FindAccount(code)) << code;
    auto copied = FindBalanceRecord(*newBalances, code);
    const Money expected = SqlBalanceBefore(code, date);
    EXPECT_EQ(copied ? copied->Sum : 0, expected) << code;
  }
  auto quantity = FindBalanceRecord(*newBalances, "41");
  ASSERT_TRUE(quantity);
  EXPECT_EQ(quantity->Quantity, 5);
  EXPECT_FALSE(FindBalanceRecord(*newBalances, "60")) << "groups keep no balance";
  // Numbered from 1 in the order of the scan.
  std::vector<std::unique_ptr<TDbRecord>> keep;
  std::vector<TTransactionRecord*> copied = Copied(keep);
  ASSERT_EQ(copied.size(), 4u);
  for (size_t i = 0; i < copied.size(); ++i) {
    EXPECT_EQ(copied[i]->Id, int32_t(i + 1));
    EXPECT_GE(copied[i]->Date, date);
    ASSERT_EQ(copied[i]->Postings.size(), 1u);
  }
  EXPECT_EQ(copied[0]->Comment, "T" + std::to_string(Date(3, 2)));
  EXPECT_EQ(copied[1]->Postings[0]->Quantity, 3);
  EXPECT_EQ(copied[2]->Postings[0]->Sum, 1234);
}

TEST_F(Transfer, KeptKeysCarryTheIds) {
  std::vector<int32_t> oldIds;
  journal->ScanRecords([&](TDbRecord& record) {
    if (static_cast<TTransactionRecord&>(record).Date >= Date(1, 2)) oldIds.push_back(record.Id);
    return false;
  });
  TTransferCounts counts;
  ASSERT_EQ(CopyDatabaseFrom(Date(1, 2), true, targetDb, counts), TTransferResult::Done)
      << counts.Accounts << " " << counts.Balances << " " << counts.Transactions;
  OpenNew();
  std::vector<std::unique_ptr<TDbRecord>> keep;
  std::vector<int32_t> newIds;
  for (TTransactionRecord* t : Copied(keep)) newIds.push_back(t->Id);
  EXPECT_EQ(newIds, oldIds);
  std::vector<int32_t> oldPostingIds, newPostingIds;
  journal->ScanRecords([&](TDbRecord& record) {
    auto& t = static_cast<TTransactionRecord&>(record);
    if (t.Date >= Date(1, 2))
      for (const auto& posting : t.Postings) oldPostingIds.push_back(posting->Id);
    return false;
  });
  for (TTransactionRecord* t : Copied(keep))
    for (const auto& posting : t->Postings) newPostingIds.push_back(posting->Id);
  EXPECT_EQ(newPostingIds, oldPostingIds);
  auto account = chart->FindAccount("51");
  auto copied = newChart->FindAccount("51");
  ASSERT_TRUE(account && copied);
  EXPECT_EQ(copied->Id, account->Id);
}

TEST_F(Transfer, ADateAfterTheLastTransactionCopiesTheChartOnly) {
  TTransferCounts counts;
  ASSERT_EQ(CopyDatabaseFrom(Date(1, 6), false, targetDb, counts), TTransferResult::Done);
  EXPECT_EQ(counts.Transactions, 0);
  OpenNew();
  std::vector<std::unique_ptr<TDbRecord>> keep;
  EXPECT_TRUE(Copied(keep).empty());
  TTurnoverRecord record;
  ASSERT_TRUE(GetAccountTurnover("51", Date(1, 1), Date(1, 6), &record));
  auto balance = FindBalanceRecord(*newBalances, "51");
  ASSERT_TRUE(balance);
  EXPECT_EQ(balance->Sum, record.ClosingDebit - record.ClosingCredit);
  EXPECT_EQ(balance->Sum, SqlBalanceBefore("51", Date(1, 6)));
}

// Under a main window a waiter counts every record the copy reads, and it
// is gone when the copy ends.
TEST_F(Transfer, AWaiterCountsTheRecordsReadAndEnds) {
  TWaiterTotals waiters;
  ASSERT_TRUE(waiters.Ready);
  TTransferCounts counts;
  EXPECT_EQ(CopyDatabaseFrom(Date(1, 2), false, targetDb, counts), TTransferResult::Done);
  const std::vector<int32_t>& totals = waiters.Totals();
  EXPECT_NE(std::find(totals.begin(), totals.end(), 6 + 6), totals.end()) << "six accounts, six transactions";
  EXPECT_TRUE(waiters.NoneLeft());
}

TEST_F(Transfer, RefusedWhileTheJournalShowsPartOfThePostings) {
  users = std::make_unique<TUserTable>(db, kTableCreateIfMissing);
  ASSERT_TRUE(users->Construct());
  UsersTable = users.get();
  users->CurrentUser = std::make_unique<TUserRecord>("Ivanov");
  users->CurrentUser->ReadMask = ShortStr("5*");
  TTransferCounts counts;
  EXPECT_EQ(CopyDatabaseFrom(Date(1, 2), false, targetDb, counts), TTransferResult::Restricted);
  EXPECT_EQ(counts.Accounts, 0);
  // every account, but only some work places' transactions
  users->CurrentUser->ReadMask = ShortStr("*");
  users->CurrentUser->SeeWorkPlaces = ShortStr("2");
  EXPECT_EQ(CopyDatabaseFrom(Date(1, 2), false, targetDb, counts), TTransferResult::Restricted);
  EXPECT_EQ(counts.Accounts, 0);
}

// The other work place of the test below posts when the copy has written
// its second row (the chart's rows go through a cursor): half way through
// the chart, after the first account's balance was taken.
namespace posting_meanwhile {
db_test::Peer* peer = nullptr;
std::string posted;
int rows = 0;
decltype(bde::EngineEntries::BdeInsertRecord) realInsert = nullptr;
uint16_t BDEAPI Insert(hBdeCur cur, uint16_t lock, void* buf) {
  const uint16_t rc = realInsert(cur, lock, buf);
  if (++rows == 2) posted = peer->Ask("transaction 51 50 80");
  return rc;
}
}  // namespace posting_meanwhile

// Another work place posts while the copy runs: the copy's read locks keep
// the posting out, so the new database opens with the balances its source
// has at the date, every account of one moment.
TEST_F(Transfer, APostingOfAnotherWorkPlaceDuringTheCopyIsKeptOut) {
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("transfer_peer_tmp")), "0 ready");
  posting_meanwhile::peer = &peer;
  posting_meanwhile::posted.clear();
  posting_meanwhile::rows = 0;
  posting_meanwhile::realInsert = Bde().BdeInsertRecord;
  Bde().BdeInsertRecord = &posting_meanwhile::Insert;
  const DayNumber date = EncodeDayNumber(1, 1, 2027);  // after the peer's posting of today
  TTransferCounts counts;
  const TTransferResult result = CopyDatabaseFrom(date, false, targetDb, counts);
  Bde().BdeInsertRecord = posting_meanwhile::realInsert;
  ASSERT_EQ(result, TTransferResult::Done);
  ASSERT_FALSE(posting_meanwhile::posted.empty()) << "the copy wrote its rows otherwise";
  EXPECT_NE(posting_meanwhile::posted.substr(0, 2), "0 ")
      << "the posting went in during the copy: " << posting_meanwhile::posted;
  // the peer was told its posting was refused
  EXPECT_EQ(peer.Ask("takeboxes").substr(0, 2), "1 ");
  OpenNew();
  for (const char* code : {"50", "51", "60/1", "80", "41"}) {
    auto copied = FindBalanceRecord(*newBalances, code);
    EXPECT_EQ(copied ? copied->Sum : 0, SqlBalanceBefore(code, date)) << code;
  }
}

// The same with the books on the server: the copy's read locks are the
// server's, which keeps the other work place's posting out until the copy
// is done, and lets it in after.
TEST_F(Transfer, APostingThroughTheServerDuringTheCopyIsKeptOut) {
  journal_test::ServerBooks books(db, folder, {chart.get(), balances.get(), journal.get(), journal->Postings.get()});
  ASSERT_NE(books.Port, 0);
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("transfer_peer_tmp")), "0 ready");
  ASSERT_EQ(peer.Ask(books.PeerCommand()), "0 ");
  posting_meanwhile::peer = &peer;
  posting_meanwhile::posted.clear();
  posting_meanwhile::rows = 0;
  posting_meanwhile::realInsert = Bde().BdeInsertRecord;
  Bde().BdeInsertRecord = &posting_meanwhile::Insert;
  const DayNumber date = EncodeDayNumber(1, 1, 2027);
  TTransferCounts counts;
  const TTransferResult result = CopyDatabaseFrom(date, false, targetDb, counts);
  Bde().BdeInsertRecord = posting_meanwhile::realInsert;
  ASSERT_EQ(result, TTransferResult::Done);
  ASSERT_FALSE(posting_meanwhile::posted.empty()) << "the copy wrote its rows otherwise";
  EXPECT_NE(posting_meanwhile::posted.substr(0, 2), "0 ")
      << "the posting went in during the copy: " << posting_meanwhile::posted;
  const std::string told = peer.Ask("takeboxes");
  EXPECT_NE(told.find("MAIN"), std::string::npos) << told;  // the holder named
  std::map<std::string, Money> before;
  for (const char* code : {"50", "51", "60/1", "80", "41"}) before[code] = SqlBalanceBefore(code, date);
  EXPECT_EQ(peer.Ask("transaction 51 50 80").substr(0, 2), "0 ");  // after the copy
  EXPECT_EQ(SqlBalanceBefore("51", date), before["51"] + 4000);
  OpenNew();
  for (const auto& [code, sum] : before) {
    auto copied = FindBalanceRecord(*newBalances, code);
    EXPECT_EQ(copied ? copied->Sum : 0, sum) << code;
  }
}

// The whole transfer into a folder, with each file written and each row
// inserted made to fail in turn: the folder is left as it was (no LVW.DCF,
// no table) and the old database keeps every row; a run that fails nothing
// leaves a marked folder with the copy.
TEST_F(Transfer, AFailedTransferLeavesTheFolderUnmarkedAndTheSourceIntact) {
  const std::string into = folder + "\\INTO";
  CreateDirectoryA(into.c_str(), nullptr);
  const uint32_t accounts = chart->GetRecordCount(), transactions = journal->GetRecordCount();
  const Money balance51 = SqlBalanceBefore("51", Date(1, 6));
  auto setup = [&] {
    RemoveFilesNotAmong(into, {});
    ASSERT_TRUE(FolderFiles(into).empty());
  };
  TTransferCounts counts;
  auto change = [&] { return TransferIntoFolder(into, "Новая", Date(1, 2), false, counts) == TTransferResult::Done; };
  auto check = [&](bool succeeded, bool failed) {
    db_test::Boxes.clear();  // the refusals told
    EXPECT_EQ(chart->GetRecordCount(), accounts);
    EXPECT_EQ(journal->GetRecordCount(), transactions);
    EXPECT_EQ(SqlBalanceBefore("51", Date(1, 6)), balance51);
    if (failed) {
      EXPECT_FALSE(succeeded);
      EXPECT_TRUE(FolderFiles(into).empty()) << "left behind: " << *FolderFiles(into).begin();
      return;
    }
    ASSERT_TRUE(succeeded);
    EXPECT_EQ(IniReadString(ShortStr(into + "\\LVW.DCF"), ShortStr("Base"), ShortStr("Name"), ShortStr("")).Str(),
              "Новая");
    EXPECT_EQ(counts.Transactions, 4);
  };
  EXPECT_EQ(failing_writes::EachStepFailingInTurn(setup, change, [&](bool succeeded, bool failed) {
              SCOPED_TRACE("file step " + failing_writes::failed);
              check(succeeded, failed);
            }),
            2)
      << "the options file written beside and swapped in";
  EXPECT_GT(failing_statements::EachChangeRefusedInTurn(setup, change, [&](bool succeeded, bool failed) {
              SCOPED_TRACE("statement " + failing_statements::failed);
              check(succeeded, failed);
            }),
            10);
  setup();
}

// A folder that already holds tables is refused before anything is
// written: the copy would go into the tables there (a chart of another
// database here), and a failed copy could not be taken out of them again.
TEST_F(Transfer, AFolderThatHoldsTablesIsRefusedAndLeftAsItWas) {
  const struct {
    const char* name;
    bool chart;  // a chart of accounts of another database, else a bare table file
  } cases[] = {{"HELD", true}, {"HELDDBF", false}};
  for (const auto& c : cases) {
    const std::string into = folder + "\\" + c.name;
    CreateDirectoryA(into.c_str(), nullptr);
    if (c.chart) {
      hBdeDb other = 0;
      ASSERT_TRUE(OpenDatabaseHandle(other, ShortStr(into), false));
      {
        TPlScetTable otherChart(other, kTableCreateIfMissing);
        ASSERT_TRUE(otherChart.Construct());
        TAccountRecord account("99", 1, "other");
        ASSERT_EQ(otherChart.AppendRecord(&account), kInsertOk);
      }
      CloseDatabaseHandle(other);
    } else {
      if (FILE* file = std::fopen((into + "\\SCRIPT.DBF").c_str(), "wb")) std::fclose(file);
    }
    const std::set<std::string> before = FolderFiles(into);
    TTransferCounts counts;
    EXPECT_EQ(TransferIntoFolder(into, "Новая", Date(1, 2), false, counts), TTransferResult::TargetHoldsTables)
        << c.name;
    EXPECT_EQ(counts.Accounts, 0) << c.name;
    EXPECT_EQ(FolderFiles(into), before) << c.name;
    if (c.chart) {
      hBdeDb other = 0;
      ASSERT_TRUE(OpenDatabaseHandle(other, ShortStr(into), false));
      {
        TPlScetTable otherChart(other, 0);
        ASSERT_TRUE(otherChart.Construct());
        EXPECT_EQ(otherChart.GetRecordCount(), 1u) << "the other database's chart as it was";
      }
      CloseDatabaseHandle(other);
    }
  }
}

// The requisites and the definitions are read under read locks as the
// books are: another work place holding one locked keeps the copy from
// starting (the user asked and not waiting).
TEST_F(Transfer, ARequisiteTableLockedElsewhereStopsTheCopy) {
  TRekvisitTable requisites(db, kTableCreateIfMissing);
  ASSERT_TRUE(requisites.Construct());
  TOpredelTable definitions(db, kTableCreateIfMissing);
  ASSERT_TRUE(definitions.Construct());
  RequisitesTable = &requisites;
  DefinitionsTable = &definitions;
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("transfer_texts_peer_tmp")), "0 ready");
  for (const char* table : {"REKVISIT", "OPREDEL"}) {
    ASSERT_EQ(peer.Ask(std::string("hold ") + table), "0 ") << table;
    ASSERT_EQ(peer.Ask("lockheld"), "0 ") << table;
    TTransferCounts counts;
    EXPECT_EQ(CopyDatabaseFrom(Date(1, 2), false, targetDb, counts), TTransferResult::Locked) << table;
    EXPECT_EQ(counts.Accounts, 0) << table;
    EXPECT_FALSE(db_test::Boxes.empty()) << "the user asked whether to wait";
    db_test::Boxes.clear();
    ASSERT_EQ(peer.Ask("unlockheld"), "0 ") << table;
  }
  TTransferCounts counts;
  EXPECT_EQ(CopyDatabaseFrom(Date(1, 2), false, targetDb, counts), TTransferResult::Done);
  peer.Stop();
  RequisitesTable = nullptr;
  DefinitionsTable = nullptr;
}

}  // namespace
