// The database check on a seeded broken database, through the real repair
// window and problem windows: backups and logs, each step's repair, the
// closing message, a second run's own log.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "accounting/export_options_dialog.h"
#include "accounting/program_tables.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/data_repair_window.h"
#include "reports/repair_choice_windows.h"
#include "ui/grid_controls.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/accounting/server_books.h"
#include "tests/reports/account_windows_fixture.h"
#include "tests/ui/dialog_steps.h"
#include "tests/ui/window_picture.h"
#include "ui/input_fields.h"
#include "ui/dialog.h"

using namespace db_test;

namespace {

// Commands of bar buttons: the first starts the run in the repair window, the second repairs all
// rows of a problem window.
constexpr uint16_t kStart = 14005, kRepairAll = 14007;
// Long enough for the slowest run under emulation; a window still open then is a fault.
constexpr UINT kLimit = 120000;
// The delete choice of the postings-to-group list.
constexpr uint16_t kDeleteChoice = 1;

// Clicks the bar button; with wait, returns once its work is done.
void Click(TDialog& dialog, uint16_t command, bool wait = false) {
  TDialogButton* button = dialog.BarButtonWithCommand(command);
  ASSERT_NE(button, nullptr) << command;
  // A sent click returns only after the button's work is finished. A posted one lets the calling
  // hook return first, which is needed when the button opens another modal window.
  if (wait)
    SendMessageA(button->HWnd, BM_CLICK, 0, 0);
  else
    PostMessageA(button->HWnd, BM_CLICK, 0, 0);
}

// Runs the real check without a user. Hooks catch each window as it is shown: the repair window
// gets its start click, each problem window a click on "repair all", and each choice window a
// choice and OK. Tests that need other answers replace the hooks before they call CheckIntegrity.
class DataRepairRunTest : public journal_test::ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    LoadLocaleOnce();
    PlOstTable = balances.get();
    // Every problem list goes to the real window, which repairs all its
    // rows with the repair window's first choice (deletes the postings to
    // group accounts) and then closes.
    ProblemWindowHook = [this](TWindowBase* owner, TRepairTables& tables, TProblemList list, TAccountProblems& a,
                               TPostingProblems& p, TTransactionRuns& r) {
      // Records which lists open and in what order; a clean database must leave this empty.
      Lists.push_back(list);
      // Static, so that both lambdas below can reach it without a capture and it outlives this
      // call.
      static HWND problemWindow = nullptr;
      ProblemWindowShownHook = [](TDialog& dialog) {
        problemWindow = dialog.HWnd;
        Click(dialog, kRepairAll);
      };
      // Set again for every list, because the choice depends on which list is open.
      RepairChoiceShownHook = [list](TRepairChoiceParts& window) {
        window.Choices->SetData(list == TProblemList::GroupAccounts ? kDeleteChoice : 0);
        EXPECT_TRUE(PressOkThenCancel(*window.Window));
        // Posted and not sent: the problem window takes it only after the choice window has closed
        // and the repair of the rows is done.
        PostMessageA(problemWindow, WM_COMMAND, IDCANCEL, 0);
      };
      return RunProblemWindow(owner, tables, list, a, p, r);
    };
    RepairWindowShownHook = &TDialogSteps<TDialog>::Shown;
  }
  void TearDown() override {
    // The hooks capture the fixture or refer to locals of a test, so none of them may outlive it.
    ProblemWindowHook = nullptr;
    ProblemWindowShownHook = nullptr;
    RepairChoiceShownHook = nullptr;
    RepairWindowShownHook = nullptr;
    // The global must not point to the balances once the base class has released them.
    PlOstTable = nullptr;
    ChartTest::TearDown();
  }
  void RawAccount(const char* code, int id) {
    // Written with SQL directly, past the program's own entry of accounts, so that codes and IDs
    // the program would not produce can be stored.
    ASSERT_EQ(Sql(std::string("INSERT INTO PLSCET (MCOD, MNAME, SCETID, MFLAGS) VALUES ('") + code + "', 'x', " +
                  std::to_string(id) + ", 1)"),
              BDE_OK);
  }
  // Every kind of damage the check finds, each once.
  void SeedBrokenDatabase() {
    // How the damage is met: 51 and 52 share ID 1, "60 /1" has a space, "60*2" has a star, and
    // 70/1 has no parent 70. Account 99 exists only in a posting, and the posting with debit 60
    // uses a group once 60 is created as the parent of 60/1.
    RawAccount("51", 1);
    RawAccount("52", 1);  // a duplicated ID
    RawAccount("60 /1", 2);
    RawAccount("60*2", 3);
    RawAccount("70/1", 4);
    Post(day, "51", "60 /1", 100);
    Post(day, "51", "99", 200);
    Post(day, "60", "52", 300);
    Post(day, "52", "51", 400);
    // Amounts are given in hundredths, so the posting of 400 is stored with MSUM 4. Its NUMINDATE
    // now differs from that of its transaction.
    ASSERT_EQ(Sql("UPDATE PROVOD SET NUMINDATE = 9 WHERE MSUM = 4"), BDE_OK);
  }
  // Starts the run in the repair window and closes it afterwards.
  void CheckIntegrity() {
    // The click waits for its work, so the step ends only when the whole run is over and the
    // window can be closed.
    TDialogSteps<TDialog>::Start({[](TDialog& d) { Click(d, kStart, true); }});
    TModalDeadline limit(kLimit);
    CheckIntegrityCommand(nullptr);
  }
  std::string FileText(const std::string& name) {
    // Binary mode keeps the line ends exactly as they were written to the log.
    std::ifstream in(folder + "\\" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::string Text(uint16_t id) { return LoadResString(id).Str(); }

  std::vector<TProblemList> Lists;
};

}  // namespace

TEST_F(DataRepairRunTest, SeededBrokenDatabaseIsRepairedStepByStep)
{
  // An ASSERT in the seeding leaves only that function; this wrapper stops the test as well.
  ASSERT_NO_FATAL_FAILURE(SeedBrokenDatabase());

  CheckIntegrity();

  // The first run takes the number 0 for its backups and its log; the second run further down
  // takes 1.
  for (const char* backup : {"HOZOP0.DB", "PROVOD0.DB", "PLSCET0.DB", "PLOST0.DB", "fix0.log"})
    EXPECT_TRUE(FileExists(folder + "\\" + backup)) << backup;
  EXPECT_EQ(Rows("SELECT MCOD FROM PLSCET0 ORDER BY MCOD").size(), 5u) << "the backup holds the table as it was";
  // The order matters: codes are cleaned before parents are looked for, so "60 /1" is already
  // "60/1" when its parent is missed. The shared ID and the wrong NUMINDATE open no list; they are
  // repaired without a question.
  EXPECT_EQ(Lists, (std::vector<TProblemList>{TProblemList::Characters, TProblemList::MissingParents,
                                              TProblemList::MissingAccounts, TProblemList::GroupAccounts}));
  // The five seeded accounts, with their codes cleaned, plus the created 60, 70 and 99.
  EXPECT_EQ(Rows("SELECT MCOD FROM PLSCET ORDER BY MCOD"),
            (std::vector<std::string>{"51", "52", "60", "60/1", "60Z2", "70", "70/1", "99"}));
  EXPECT_TRUE(Rows("SELECT SCETID FROM PLSCET GROUP BY SCETID HAVING COUNT(*) > 1").empty());
  // Three of the four postings remain, and the cleaned code "60/1" has reached the posting that
  // used the old one.
  EXPECT_EQ(Rows("SELECT DEBIT, CREDIT FROM PROVOD ORDER BY MSUM"),
            (std::vector<std::string>{"51|60/1", "51|99", "52|51"}))
      << "codes cleaned, the posting to the group 60 deleted";
  EXPECT_TRUE(Rows("SELECT p.PROVID FROM PROVOD p, HOZOP h WHERE p.OPER_NUMB = h.OPER_NUMB AND "
                   "p.NUMINDATE <> h.NUMINDATE")
                  .empty());

  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, Text(18107) + ":\r" + FormatShort1(LoadResString(18116), "1").Str());
  EXPECT_EQ(Boxes[1].Text.substr(0, Text(18103).size()), Text(18103));
  EXPECT_NE(Boxes[1].Text.find("fix0.log"), std::string::npos) << Boxes[1].Text;
  const std::string log = FileText("fix0.log");
  // IDs 1 to 4 are taken, so one of the two accounts sharing ID 1 moves to 5.
  for (const char* line : {"- PLSCET ID=1 x 2", "   1 -> 5 OK", "60*2", "70/1", "   51 - 99"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  // A second run finds nothing and writes its own log.
  Boxes.clear();
  // Emptied so that the checks below see only what the second run adds.
  Lists.clear();
  CheckIntegrity();
  EXPECT_TRUE(FileExists(folder + "\\fix1.log"));
  EXPECT_TRUE(FileExists(folder + "\\HOZOP1.DB"));
  EXPECT_TRUE(Lists.empty());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text.substr(0, Text(18103).size()), Text(18103));
}

// The same seeded database on the server, with another work place trying
// to change every table of the check through the server when the first
// problem list opens: each change is refused naming this work place, the
// repair ends as it does alone, and the tables are free again after it.
TEST_F(DataRepairRunTest, ChangesThroughTheServerWaitForTheRepair)
{
  ASSERT_NO_FATAL_FAILURE(SeedBrokenDatabase());
  journal_test::ServerBooks books(db, folder, {chart.get(), balances.get(), journal.get(), journal->Postings.get()});
  ASSERT_NE(books.Port, 0);
  Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", FreshFolder("peer_server_tmp")), "0 ready");
  ASSERT_EQ(peer.Ask(books.PeerCommand()), "0 ");
  std::vector<std::string> answers;
  // A copy of the fixture's hook, called at the end of the new one, so the repair itself goes
  // exactly as in the test without a server.
  auto runList = ProblemWindowHook;
  ProblemWindowHook = [&](TWindowBase* owner, TRepairTables& tables, TProblemList list, TAccountProblems& a,
                          TPostingProblems& p, TTransactionRuns& r) {
    // Asks only once, when the first list opens: by then the check holds its tables and the repair
    // is still waiting for an answer.
    if (answers.empty()) {
      answers.push_back(peer.Ask("serversql INSERT INTO PLSCET (SCETID, MCOD, MNAME, MFLAGS) VALUES (900, '97', 'p', 1)"));
      // The deletions have no condition. Had one got through, the table would be empty and the row
      // checks after the repair would fail.
      for (const char* table : {"PLOST", "HOZOP", "PROVOD"})
        answers.push_back(peer.Ask(std::string("serversql DELETE FROM ") + table));
    }
    return runList(owner, tables, list, a, p, r);
  };

  CheckIntegrity();

  // Four refusals, one insertion and three deletions, each with the lock error and the name of the
  // work place that holds the table.
  EXPECT_EQ(answers, std::vector<std::string>(4, std::to_string(BDE_LOCKED) + " MAIN"));
  EXPECT_EQ(Rows("SELECT MCOD FROM PLSCET ORDER BY MCOD"),
            (std::vector<std::string>{"51", "52", "60", "60/1", "60Z2", "70", "70/1", "99"}));
  EXPECT_EQ(Rows("SELECT DEBIT, CREDIT FROM PROVOD ORDER BY MSUM"),
            (std::vector<std::string>{"51|60/1", "51|99", "52|51"}));
  EXPECT_TRUE(Rows("SELECT p.PROVID FROM PROVOD p, HOZOP h WHERE p.OPER_NUMB = h.OPER_NUMB AND "
                   "p.NUMINDATE <> h.NUMINDATE")
                  .empty());
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes.back().Text.substr(0, Text(18103).size()), Text(18103));
  Boxes.clear();
  // The same statement that was refused during the repair now succeeds, so the refusal came from
  // the hold and nothing else.
  EXPECT_EQ(peer.Ask("serversql DELETE FROM PLOST"), "0 ") << "free again after the repair";
  peer.Stop();
}

TEST_F(DataRepairRunTest, ATableHeldByAnotherWorkPlaceStopsTheCheckBeforeAnyChange)
{
  RawAccount("51", 1);
  // The space in the code and the shared ID are both things a run would repair, so finding them
  // unchanged below shows that no step was taken.
  RawAccount("60 /1", 1);
  Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", FreshFolder("peer_tmp")), "0 ready");
  ASSERT_EQ(peer.Ask("hold PLOST"), "0 ");
  TDialogSteps<TDialog>::Start({});
  bool shown = false;
  // If the window does open, it is cancelled at once, so a failure shows up in the flag and does
  // not leave the test waiting in a modal window.
  RepairWindowShownHook = [&](TDialog& d) {
    shown = true;
    PostMessageA(d.HWnd, WM_COMMAND, IDCANCEL, 0);
  };
  CheckIntegrityCommand(nullptr);
  EXPECT_FALSE(shown);
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes.back().Text, Text(18072));
  Boxes.clear();
  EXPECT_EQ(Rows("SELECT MCOD, SCETID FROM PLSCET ORDER BY MCOD"), (std::vector<std::string>{"51|1", "60 /1|1"}));
  // Neither a log nor a backup exists: the tables are taken before the first file is written.
  EXPECT_FALSE(FileExists(folder + "\\fix0.log"));
  EXPECT_FALSE(FileExists(folder + "\\PLSCET0.DB"));
  // The chart taken first is the program's again.
  EXPECT_EQ(chart->GetRecordCount(), 2u);
  peer.Stop();
}

namespace {

// A timer procedure gets no pointer of its own, so the window is handed over through this global.
TDialog* g_codeWindow = nullptr;

// The character "/" is refused (the window stays), then "Q" is taken.
void CALLBACK NewCodeSteps(HWND, UINT, UINT_PTR id, DWORD)
{
  // The timer has to fire once only. It is stopped first, because the messages sent below may run
  // a message loop in which it would fire again.
  KillTimer(nullptr, id);
  for (HWND child = GetWindow(g_codeWindow->HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    auto* field = dynamic_cast<TInputField*>(WindowObjectFromHandle(child));
    if (!field) continue;
    field->SetText(ShortStr("/"));
    // After the refused character the window is still there, so the same field can be filled
    // again; the second OK closes it.
    SendMessageA(g_codeWindow->HWnd, WM_COMMAND, IDOK, 0);
    field->SetText(ShortStr("Q"));
    SendMessageA(g_codeWindow->HWnd, WM_COMMAND, IDOK, 0);
    return;
  }
}

}  // namespace

TEST_F(DataRepairRunTest, ATakenCodeAsksForAnotherCharacter)
{
  // Cleaning "62*1" with the usual "Z" gives 62Z1, which the second account already has. That
  // clash is what opens the window asking for another character.
  RawAccount("62*1", 1);
  RawAccount("62Z1", 2);
  NewCodeWindowShownHook = [](TDialog& dialog) {
    g_codeWindow = &dialog;
    // The hook runs before the window handles input, so the steps are put off by a short timer and
    // run inside its message loop.
    SetTimer(nullptr, 0, 20, &NewCodeSteps);
  };
  CheckIntegrity();
  NewCodeWindowShownHook = nullptr;
  EXPECT_EQ(Rows("SELECT MCOD FROM PLSCET ORDER BY MCOD"), (std::vector<std::string>{"62Q1", "62Z1"}));
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, Text(18076));
  EXPECT_EQ(Boxes[1].Text.substr(0, Text(18103).size()), Text(18103));
}


namespace {

// Kept for the choice window's hook, which presses a button of the problem window behind it.
TDialog* g_problemWindow = nullptr;

// The default button of the list shown asks about its current row.
void RepairCurrentRow(TDialog& dialog)
{
  g_problemWindow = &dialog;
  // Posted, so that the problem window is fully shown before its default button opens the choice
  // window.
  PostMessageA(dialog.HWnd, WM_COMMAND, IDOK, 0);
}

}  // namespace

// One problem list is handled in two rounds: first the current row alone with a typed code, then
// the two remaining rows together with another replacement character. The mask of enabled choices
// is recorded in each round.
TEST_F(DataRepairRunTest, TheCurrentRowTakesATypedCodeAndSeveralRowsCannot)
{
  RawAccount("60*1", 1);
  RawAccount("62|1", 2);
  RawAccount("63|1", 3);
  Post(day, "60*1", "62|1", 100);
  std::vector<uint16_t> masks;
  ProblemWindowHook = [&](TWindowBase* owner, TRepairTables& tables, TProblemList list, TAccountProblems& a,
                          TPostingProblems& p, TTransactionRuns& r) {
    Lists.push_back(list);
    ProblemWindowShownHook = &RepairCurrentRow;
    RepairChoiceShownHook = [&masks](TRepairChoiceParts& window) {
      masks.push_back(window.Choices->EnabledMask());
      // The number of masks recorded so far tells the rounds apart: 1 in the first, 2 in the
      // second.
      if (masks.size() == 1) {
        EXPECT_EQ(window.Codes.at(0)->GetText().Str(), "60*1");
        window.Choices->SetData(1);
        window.Codes[0]->SetText(ShortStr("61"));
        EXPECT_TRUE(PressOkThenCancel(*window.Window));
        // Posted, so it waits until this choice window has closed and its row is repaired; "repair
        // all" then covers only 62|1 and 63|1.
        Click(*g_problemWindow, kRepairAll);  // then the two rows left
      } else {
        ASSERT_NE(window.Replacement, nullptr);
        // "Z" is offered as the replacement; typing "Q" turns 62|1 into 62Q1 and 63|1 into 63Q1.
        EXPECT_EQ(window.Replacement->GetText().Str(), "Z");
        window.Replacement->SetText(ShortStr("Q"));
        EXPECT_TRUE(PressOkThenCancel(*window.Window));
      }
    };
    return RunProblemWindow(owner, tables, list, a, p, r);
  };
  CheckIntegrity();
  EXPECT_EQ(Lists, std::vector<TProblemList>{TProblemList::Characters});
  ASSERT_EQ(masks.size(), 2u);
  EXPECT_EQ(masks[0], 0x7) << "one row: every choice";
  // 0x7 is binary 111 and 0x5 is 101: choice 1, the typed code, is the one missing, as one code
  // cannot serve several accounts.
  EXPECT_EQ(masks[1], 0x5) << "several rows: no typed code";
  EXPECT_EQ(Rows("SELECT MCOD FROM PLSCET ORDER BY MCOD"), (std::vector<std::string>{"61", "62Q1", "63Q1"}));
  // The posting follows both repairs: its debit takes the typed 61 and its credit the replaced
  // 62Q1.
  EXPECT_EQ(Rows("SELECT DEBIT, CREDIT FROM PROVOD"), std::vector<std::string>{"61|62Q1"});
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text.substr(0, Text(18103).size()), Text(18103));
}

TEST_F(DataRepairRunTest, APostingToAGroupTakesATypedCodeAndARunMovesToANewTransaction)
{
  RawAccount("51", 1);
  RawAccount("60", 2);
  RawAccount("60/1", 3);
  Post(day, "51", "60", 100);
  Post(day, "51", "60/1", 200);
  // No transaction has the number 999, so the posting of 200 is left without one and appears in
  // the list of runs. The posting of 100 is the other problem: 60 has the sub-account 60/1 and is
  // therefore a group.
  ASSERT_EQ(Sql("UPDATE PROVOD SET OPER_NUMB = 999 WHERE MSUM = 2"), BDE_OK);
  std::vector<int> choiceCounts;
  ProblemWindowHook = [&](TWindowBase* owner, TRepairTables& tables, TProblemList list, TAccountProblems& a,
                          TPostingProblems& p, TTransactionRuns& r) {
    Lists.push_back(list);
    ProblemWindowShownHook = &RepairCurrentRow;
    RepairChoiceShownHook = [&choiceCounts, list](TRepairChoiceParts& window) {
      choiceCounts.push_back(window.Choices->ItemCount());
      if (list == TProblemList::GroupAccounts) {
        // Codes holds the debit first and the credit second; only the credit, the group 60, is
        // replaced.
        ASSERT_EQ(window.Codes.size(), 2u);
        EXPECT_EQ(window.Codes[1]->GetText().Str(), "60");
        window.Codes[1]->SetText(ShortStr("60/1"));
      } else {
        window.Choices->SetData(1);  // into a new transaction
      }
      EXPECT_TRUE(PressOkThenCancel(*window.Window));
    };
    return RunProblemWindow(owner, tables, list, a, p, r);
  };
  CheckIntegrity();
  EXPECT_EQ(Lists, (std::vector<TProblemList>{TProblemList::GroupAccounts, TProblemList::Runs}));
  EXPECT_EQ(choiceCounts, (std::vector<int>{2, 2})) << "no transaction of the run: its date is not offered";
  EXPECT_EQ(Rows("SELECT DEBIT, CREDIT FROM PROVOD ORDER BY MSUM"), (std::vector<std::string>{"51|60/1", "51|60/1"}));
  // Counts postings that find a transaction with the same number and date. Both must, so the new
  // transaction took over the date of the posting moved into it.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD p, HOZOP h WHERE p.OPER_NUMB = h.OPER_NUMB AND p.MDATE = h.MDATE"),
            std::vector<std::string>{"2"});
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes.back().Text.substr(0, Text(18103).size()), Text(18103));
}

// The postings, which the repair rewrites, are held as the chart, balances
// and journal are, on either kind of table: another work place's lock on
// them stops the check before the window opens, and once it is free the
// check runs and gives every table back. dBASE tables, which have no
// exclusive hold, are kept by their write locks.
TEST_F(DataRepairRunTest, PostingsLockedByAnotherWorkPlaceStopTheCheckOnEitherKindOfTable)
{
  // A second set of the same tables in dBASE format, created beside the first, so that both kinds
  // go through one loop.
  auto dbaseChart = std::make_unique<TPlScetTable>(db, kTableCreateIfMissing | kTableDbase);
  ASSERT_TRUE(dbaseChart->Construct());
  auto dbaseBalances = std::make_unique<TPlOstTable>(db, kTableCreateIfMissing | kTableDbase);
  ASSERT_TRUE(dbaseBalances->Construct());
  auto dbaseJournal = std::make_unique<THozOpTable>(db, kTableCreateIfMissing | kTableDbase);
  ASSERT_TRUE(dbaseJournal->Construct());
  const struct {
    const char* postings;
    TPlScetTable* chart;
    TPlOstTable* balances;
    THozOpTable* journal;
  } kinds[] = {{"PROVOD", chart.get(), balances.get(), journal.get()},
               {"PROVOD.DBF", dbaseChart.get(), dbaseBalances.get(), dbaseJournal.get()}};
  Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", FreshFolder("peer_postings_tmp")), "0 ready");
  bool shown = false;
  TDialogSteps<TDialog>::Start({});
  RepairWindowShownHook = [&](TDialog& d) {
    shown = true;
    PostMessageA(d.HWnd, WM_COMMAND, IDCANCEL, 0);
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.postings);
    // The check works on the program's global tables, so each pass points them to the set under
    // test.
    PlScetTable = kind.chart;
    PlOstTable = kind.balances;
    HozOpTable = kind.journal;
    ASSERT_EQ(peer.Ask(std::string("hold ") + kind.postings), "0 ");
    ASSERT_EQ(peer.Ask("lockheld"), "0 ");
    // The previous pass ended with the window shown, so the flag must be cleared before it is
    // checked again.
    shown = false;
    CheckIntegrityCommand(nullptr);
    EXPECT_FALSE(shown);
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes.back().Text, Text(18072));
    Boxes.clear();
    ASSERT_EQ(peer.Ask("unlockheld"), "0 ");
    ASSERT_EQ(peer.Ask("unhold"), "0 ");
    // The window opens this time and the hook cancels it, so no repair starts; what is tested is
    // that the tables are taken and then given back.
    CheckIntegrityCommand(nullptr);
    EXPECT_TRUE(shown);
    Boxes.clear();
    // The other work place can hold and lock the postings again only if the cancelled check has
    // let go of them.
    EXPECT_EQ(peer.Ask(std::string("hold ") + kind.postings), "0 ") << "every table given back";
    EXPECT_EQ(peer.Ask("lockheld"), "0 ");
    ASSERT_EQ(peer.Ask("unlockheld"), "0 ");
    ASSERT_EQ(peer.Ask("unhold"), "0 ");
  }
  peer.Stop();
  // The dBASE tables are destroyed when this test returns, before TearDown, so the globals go back
  // to the fixture's tables first.
  PlScetTable = chart.get();
  PlOstTable = balances.get();
  HozOpTable = journal.get();
}
