// The journal through a dBASE exchange table and back, in both formats.
#include <memory>

#include "accounting/journal_exchange.h"
#include "accounting/user_table.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "tests/failing_statements.h"
#include "tests/accounting/journal_fixture.h"
#include "ui/application_base.h"
#include "ui/waiter.h"
#include "ui/window.h"

using namespace journal_test;

namespace {

// The round-trip tests compare snapshots of the journal taken before and after its trip through
// the table. Tests call Fill themselves, because one of them needs a journal without it.
class JournalExchange : public ChartJournalTest {
 protected:
  // Every transaction with its postings as one text, in journal order.
  std::vector<std::string> Snapshot() {
    std::vector<std::string> out;
    // Returning false lets the scan go on to the next record; the three-element snapshots depend
    // on it.
    journal->ScanRecords([&](TDbRecord& record) {
      auto& t = static_cast<TTransactionRecord&>(record);
      journal->LoadTransactionPostings(t);
      // Transaction numbers and IDs are left out, so an import that gives out new ones still
      // compares equal. A posting of 250 with debit 50, no credit and no flags reads
      // "|50>:250:0.000000:0".
      std::string text = std::to_string(t.Date) + "|" + std::to_string(t.WorkPlace) + "|" +
                         TransactionGetDocument(t) + "|" + t.Comment + "|" + t.Frozen;
      for (const auto& p : t.Postings)
        text += "|" + p->Debit.Str() + ">" + p->Credit.Str() + ":" + std::to_string(p->Sum) + ":" +
                std::to_string(p->Quantity) + ":" + std::to_string(p->Flags);
      out.push_back(text);
      return false;
    });
    return out;
  }
  // The three transactions make four table rows: two postings, one posting, and one row for the
  // transaction that has none. A failed ASSERT here leaves Fill but not the test that called it.
  void Fill() {
    for (const char* code : {"50", "60/1", "84"}) {
      TAccountRecord account(code, 3, code);
      ASSERT_TRUE(AddAccountWithParents(*chart, account));
    }
    auto first = Make(day, {{"50", "60/1", 1}, {"60/1", "84", 99999999999999}}, "");
    first->Comment = Utf8ToAnsi("Оплата\r\nпо счёту");
    first->WorkPlace = 3;
    TransactionSetDocument(*first, "12/A");
    first->Postings[1]->Flags |= kPostingFrozen;
    ASSERT_EQ(journal->AppendRecord(first.get()), kInsertOk);
    auto second = Make(day, {{"84", "50", -1}}, "second");
    ASSERT_EQ(journal->AppendRecord(second.get()), kInsertOk);
    auto bare = Make(day + 1, {}, "no postings");
    ASSERT_EQ(journal->AppendRecord(bare.get()), kInsertOk);
  }
};

}  // namespace

TEST_F(JournalExchange, ExportedJournalImportsIntoAnEmptyJournalAsItWas) {
  Fill();
  const auto before = Snapshot();
  // The second pass exports what the first one imported, and is still compared with the original
  // snapshot.
  for (bool firstFormat : {true, false}) {
    ASSERT_TRUE(ExportJournalToTable("JOURNAL", *journal, firstFormat, false));
    {
      TExchangeTable file(db, "JOURNAL", TExchangeTable::kOpenExisting);
      EXPECT_EQ(file.RowCount(), 4);
      EXPECT_EQ(file.FieldInfoList().size(), firstFormat ? 12u : 10u);
      EXPECT_EQ(file.FieldKind("COMMENT_1"), firstFormat ? TypeString : TypeNone);
    }
    ASSERT_TRUE(journal->Empty());
    ASSERT_TRUE(ImportJournalFromTable("JOURNAL", *chart, *journal));
    EXPECT_EQ(Snapshot(), before) << firstFormat;
    ASSERT_EQ(before.size(), 3u);
    // Equal snapshots would not reveal a sum already cut short when Fill stored it, so the
    // fourteen-digit sum is looked for directly.
    EXPECT_NE(before[0].find(":99999999999999:"), std::string::npos) << before[0];
  }
  EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
}

TEST_F(JournalExchange, TheWholeJournalHoldsOnlyTheWorkPlacesTheUserSees) {
  Fill();  // work place 3: two postings; the own work place 1: two rows
  TUserTable users(db, kTableCreateIfMissing);
  ASSERT_TRUE(users.Construct());
  UsersTable = &users;
  // UsersTable points at a local object. logOut is declared after users and so destroyed before
  // it, which clears the global pointer in time, also when an ASSERT returns early.
  struct LogOut {
    ~LogOut() { UsersTable = nullptr; }
  } logOut;
  users.CurrentUser = std::make_unique<TUserRecord>("Sidorov");
  users.CurrentUser->WorkPlace = 1;
  // The user's own work place 1 is exported in each case: "2" matches nothing else in the journal
  // and leaves 2 rows, while "3" and "*" add the two postings of work place 3, giving 4.
  for (const auto& [seen, rows] : {std::pair<const char*, int32_t>{"2", 2}, {"3", 4}, {"*", 4}}) {
    users.CurrentUser->SeeWorkPlaces = ShortStr(seen);
    ASSERT_TRUE(ExportJournalToTable("JOURNAL", *journal, false, false));
    TExchangeTable file(db, "JOURNAL", TExchangeTable::kOpenExisting);
    EXPECT_EQ(file.RowCount(), rows) << seen;
  }
  // the copy the program keeps aside before a load holds every transaction
  users.CurrentUser->SeeWorkPlaces = ShortStr("2");
  ASSERT_TRUE(ExportJournalToTable("JOURNAL", *journal, true, false, true));
  TExchangeTable file(db, "JOURNAL", TExchangeTable::kOpenExisting);
  EXPECT_EQ(file.RowCount(), 4);
}

// With each changing statement refused in turn, an import leaves the
// journal as it was or holds every transaction of the table.
TEST_F(JournalExchange, AnImportIsWholeOrNothing) {
  Fill();
  const auto whole = Snapshot();
  ASSERT_TRUE(ExportJournalToTable("JOURNAL", *journal, false, false));
  // The first callback empties the journal again, the second is the import under test, and the
  // third checks the outcome.
  const int changes = failing_statements::EachChangeRefusedInTurn(
      [&] { ASSERT_TRUE(journal->Empty()); }, [&] { return ImportJournalFromTable("JOURNAL", *chart, *journal); },
      [&](bool succeeded, bool refused) {
        EXPECT_EQ(Snapshot(), succeeded ? whole : std::vector<std::string>{}) << failing_statements::failed;
        EXPECT_TRUE(succeeded || refused);
        db_test::Boxes.clear();
      });
  // Six equals the three transactions plus their three postings (2 + 1 + 0).
  EXPECT_EQ(changes, 6);
}

// No column here numbers the transactions, so three rows of one date must not be joined into one.
// Fill is not called: the accounts 50, 51 and 52 are not added to the chart, and the import takes
// them anyway.
TEST_F(JournalExchange, RowsWithoutNumbersAreTransactionsOfTheirOwn) {
  {
    TExchangeTable file(db, "LOOSE", TExchangeTable::kCreateAnew);
    file.AddField("DATE", TypeDate, 0, 8);
    file.AddField("DEBIT", TypeString, 0, 50);
    file.AddField("CREDIT", TypeString, 0, 50);
    file.AddField("SUM", TypeNumber, 2, 15);
    file.AddField("COMMENT_1", TypeString, 0, 50);
    file.AddField("COMMENT_2", TypeString, 0, 50);
    for (const char* debit : {"50", "51", "52"}) {
      TFieldRecord row;
      ValueBuffer v;
      v.SetDate(day);
      row.SetValue("DATE", v, TypeDate);
      v.Clear();
      v.Text = ShortStr(debit);
      row.SetValue("DEBIT", v, TypeString);
      row.SetValue("COMMENT_1", v, TypeString);
      v.Text = ShortStr("line 2");
      row.SetValue("COMMENT_2", v, TypeString);
      row.SetMoney("SUM", 250);
      ASSERT_TRUE(file.AppendRow(row));
    }
  }
  ASSERT_TRUE(ImportJournalFromTable("LOOSE", *chart, *journal));
  const std::string date = std::to_string(day);
  // What the rows leave out comes back as work place 1, no document, no credit account and
  // quantity 0; the two comment columns are joined by a line break.
  EXPECT_EQ(Snapshot(), (std::vector<std::string>{date + "|1||50\r\nline 2|N|50>:250:0.000000:0",
                                                  date + "|1||51\r\nline 2|N|51>:250:0.000000:0",
                                                  date + "|1||52\r\nline 2|N|52>:250:0.000000:0"}));
}

// Under a main window the export and the import show their waiters, each
// counting its transactions or rows, and Esc with Yes to the waiter's
// question stops an import before it writes anything.
TEST_F(JournalExchange, TheWaitersCountTheTableWorkAndEscStopsTheImport) {
  Fill();
  auto* app = new TApplicationBase("exchange");
  auto* main = new TWindow(nullptr, "main");
  main->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  main->W = 500;
  main->H = 300;
  ASSERT_TRUE(main->CreateHandle());
  app->MainWindow = main;
  // Being static, these can be used in the tracker lambda without a capture; totals is cleared
  // because it outlives one run of the test.
  static std::vector<int32_t> totals;
  static TRootObject* tracker = nullptr;
  static HWND mainHandle = nullptr;
  totals.clear();
  mainHandle = main->HWnd;
  // Each call hands back the previous tracker, so that it can be put back later; the check at the
  // end expects null again. A null next fails the cast and adds no total.
  WaiterMainWindow.SetTracker = [](TRootObject* next) {
    if (auto* waiter = dynamic_cast<TWaiter*>(next)) {
      // The export's waiter comes first, so a second total means the import has begun. The key is
      // posted, not sent, and waits in the queue until messages are fetched.
      totals.push_back(waiter->Total);
      // The user presses Esc as soon as the reading starts.
      if (totals.size() == 2) PostMessageA(mainHandle, WM_KEYDOWN, VK_ESCAPE, 1);
    }
    return std::exchange(tracker, next);
  };
  ASSERT_TRUE(ExportJournalToTable("JOURNAL", *journal, false, false));
  ASSERT_TRUE(journal->Empty());
  db_test::BoxAnswers = {IDYES};
  EXPECT_FALSE(ImportJournalFromTable("JOURNAL", *chart, *journal));
  WaiterMainWindow = WaiterMainWindowServices{};
  EXPECT_EQ(journal->GetRecordCount(), 0);
  EXPECT_EQ(totals, (std::vector<int32_t>{3, 4})) << "three transactions written, four rows read";
  ASSERT_EQ(db_test::Boxes.size(), 1u) << "the waiter's question";
  EXPECT_NE(db_test::Boxes[0].Text.find(LoadResString(14346).Str()), std::string::npos);
  db_test::Boxes.clear();
  EXPECT_EQ(tracker, nullptr);
  EXPECT_EQ(WaiterLevel, -1);
  DisposeObject(app);
}
