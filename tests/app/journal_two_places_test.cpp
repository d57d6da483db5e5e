// Two work places on one data folder: this process with its journal window
// and db_peer.exe. A transaction the peer adds shows in the journal after
// the refresh step; a transaction or an account the peer holds locked opens
// read-only here, the box naming the peer. Also the take-over of another
// folder's chart through the command's folder choice.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "accounting/account_dialog.h"
#include "accounting/account_operations.h"
#include "accounting/account_postings_removal.h"
#include "accounting/account_store.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/chart_operations.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_lock.h"
#include "accounting/transaction_records.h"
#include "app/chart_merge_command.h"
#include "app/shell_options.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/database_services.h"
#include "db/engine/bde_session.h"
#include "db/tables/event_ids.h"
#include "menu_test_support.h"
#include "reports/journal_view.h"
#include "reports/journal_window.h"
#include "reports/view_cell_editor.h"
#include "test_data_folder.h"
#include "tests/db/test_processes.h"
#include "ui/window.h"

using namespace menu_test;

namespace {

constexpr int kPollSteps = 200;
constexpr DWORD kPollStepMs = 50;

std::int32_t g_nextId = 1;
std::int32_t CountIds(const ShortStr&, std::int32_t count) {
  const std::int32_t id = g_nextId;
  g_nextId += count;
  return id;
}
bool KeepResult(const ShortStr&, std::int32_t, std::uint16_t) { return true; }

// One poll step: messages pumped while waiting.
void PollStep() { MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollStepMs, QS_ALLINPUT); }

class JournalTwoPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    savedBox_ = BoxFunction;
    BoxFunction = &RecordBox;
    Boxes.clear();
    savedIds_ = TableIdServices;
    TableIdServices = TTableIdServices{};
    TableIdServices.AllocateEventId = &CountIds;
    TableIdServices.SaveEventResult = &KeepResult;
    folder_ = TempFolder("lv_journal_two_places");
    test_data::RemoveFolder(folder_);
    CreateDirectoryA(folder_.c_str(), nullptr);
    peerTemp_ = TempFolder("lv_journal_two_places_peer");
    CreateDirectoryA(peerTemp_.c_str(), nullptr);
    ASSERT_TRUE(InitDatabaseSession());
    ASSERT_TRUE(OpenDatabaseHandle(db_, ShortStr(folder_), false));
    chart_ = std::make_unique<TPlScetTable>(db_, kTableCreateIfMissing);
    ASSERT_TRUE(chart_->Construct());
    balances_ = std::make_unique<TPlOstTable>(db_, kTableCreateIfMissing);
    ASSERT_TRUE(balances_->Construct());
    journal_ = std::make_unique<THozOpTable>(db_, kTableCreateIfMissing);
    ASSERT_TRUE(journal_->Construct());
    for (const char* code : {"50", "51", "60"}) {
      TAccountRecord account(code, 1, code);
      ASSERT_EQ(chart_->AppendRecord(&account), kInsertOk);
    }
    PlScetTable = chart_.get();
    PlOstTable = balances_.get();
    HozOpTable = journal_.get();
    host_ = new TWindow(nullptr, "host");
    host_->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    host_->W = 700;
    host_->H = 360;
    ASSERT_TRUE(host_->CreateHandle());
  }
  void TearDown() override {
    peer_.Stop();
    DisposeObject(host_);
    PlScetTable = nullptr;
    PlOstTable = nullptr;
    HozOpTable = nullptr;
    journal_.reset();
    balances_.reset();
    chart_.reset();
    CloseDatabaseHandle(db_);
    EndBdeSession();
    TableIdServices = savedIds_;
    BoxFunction = savedBox_;
    test_data::RemoveFolder(folder_);
    test_data::RemoveFolder(peerTemp_);
  }
  TJournalView* OpenJournal() {
    auto* window = TTableWindow::Create<TJournalWindow>(host_, twSplit, nullptr, "journal", -1);
    EXPECT_TRUE(window && window->CreateHandle());
    MoveWindow(window->HWnd, 0, 0, 680, 320, TRUE);
    ShowWindow(window->HWnd, SW_SHOW);
    TJournalView* view = window->JournalView();
    TableViewReload(view);
    return view;
  }
  // The refresh step as the program's timer runs it, then the journal
  // changed notice the main window hands on to the journal; true once the
  // view shows the rows (false when the limit passed).
  bool RefreshUntilRows(TJournalView* view, int rows) {
    for (int step = 0; step < kPollSteps; ++step) {
      RefreshSharedData(true);
      std::uint16_t command = cmJournalChanged;
      view->DoCommand(command);
      if (view->RowCount() == rows) return true;
      PollStep();
    }
    return false;
  }

  std::string folder_, peerTemp_;
  hBdeDb db_ = 0;
  std::unique_ptr<TPlScetTable> chart_;
  std::unique_ptr<TPlOstTable> balances_;
  std::unique_ptr<THozOpTable> journal_;
  TWindow* host_ = nullptr;
  db_test::Peer peer_;
  MessageBoxFunction savedBox_ = nullptr;
  TTableIdServices savedIds_;
};

}  // namespace

TEST_F(JournalTwoPlaces, ThePeersTransactionShowsAfterTheRefreshAndItsLocksMakeEditsReadOnly) {
  TJournalView* view = OpenJournal();
  ASSERT_EQ(view->RowCount(), 0);
  ASSERT_EQ(peer_.Start(folder_, "PEER", peerTemp_), "0 ready");

  const std::string added = peer_.Ask("transaction 60 50 51");
  ASSERT_EQ(added.substr(0, 2), "0 ") << added;
  ASSERT_TRUE(RefreshUntilRows(view, 1));
  auto shown = view->TransactionAt(0, true);
  ASSERT_TRUE(shown);
  EXPECT_EQ(std::to_string(shown->Id), added.substr(2));
  EXPECT_EQ(shown->Postings.size(), 2u);

  // Free, the row opens in the in-place editor.
  TableViewGoTo(view, 0, 0);
  std::uint16_t open = cmJournalOpen;
  view->DoCommand(open);
  ASSERT_TRUE(view->CellEditor);
  EXPECT_NE(view->CellEditor->Editor, nullptr);
  view->CellEditor->End();
  EXPECT_TRUE(Boxes.empty());

  // The peer holds the transaction: the in-place editor opens read-only
  // and the box names the peer.
  ASSERT_EQ(peer_.Ask("locktransaction " + added.substr(2)), "0 ");
  open = cmJournalOpen;
  view->DoCommand(open);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("PEER"), std::string::npos) << Boxes[0];
  // Every cell of the row is read-only: no editor control opens.
  ASSERT_TRUE(view->CellEditor);
  EXPECT_EQ(view->CellEditor->Editor, nullptr);

  // The same for an account of the chart.
  ASSERT_EQ(peer_.Ask("lockaccount 50"), "0 ");
  auto account = chart_->FindAccount("50");
  ASSERT_TRUE(account);
  account->Table = chart_.get();
  TChartAccountEdit edit;
  EXPECT_FALSE(edit.Begin(nullptr, TAccountTables{*chart_, *balances_, *journal_}, account.get(), nullptr, "", 0));
  EXPECT_TRUE(edit.Request.ReadOnly);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_NE(Boxes[1].find("PEER"), std::string::npos) << Boxes[1];
  EXPECT_EQ(peer_.Ask("boxes"), "0 ");
}

namespace {
// The question before postings go is answered Yes, a locked table's
// question whether to try again No; every box is kept.
int WINAPI AnswerPostingsQuestion(HWND, LPCSTR text, LPCSTR, UINT) {
  const std::string shown = text ? text : "";
  Boxes.push_back(shown);
  std::string question = LoadResString(14431).Str();
  question.resize(std::min(question.size(), question.find('%')));
  return shown.rfind(question, 0) == 0 ? IDYES : IDNO;
}
}  // namespace

// The journal's other writers take the transaction's lock too: while the
// peer holds the transaction for an edit, its mark, a replacement in its
// content, the removal of its postings with an account, the move of an
// account's postings and their re-pricing at an account's fixed price (by
// statement or record by record) are refused here, the holder named, and
// the stored transaction keeps what the peer's edit will write over.
TEST_F(JournalTwoPlaces, TheJournalsOtherWritersWaitForTheTransactionsLock) {
  TJournalView* view = OpenJournal();
  ASSERT_EQ(peer_.Start(folder_, "PEER", peerTemp_), "0 ready");
  const std::string added = peer_.Ask("transaction 60 50 51");
  ASSERT_EQ(added.substr(0, 2), "0 ") << added;
  const std::int32_t number = std::stoi(added.substr(2));
  ASSERT_EQ(peer_.Ask("edit " + added.substr(2) + " hello"), "0 asread");
  ASSERT_TRUE(RefreshUntilRows(view, 1));
  ASSERT_EQ(peer_.Ask("locktransaction " + added.substr(2)), "0 ");
  const auto stored = [&] { return journal_->FindTransaction(number); };
  const std::unique_ptr<TTransactionRecord> before = stored();
  ASSERT_TRUE(before);
  BoxFunction = &AnswerPostingsQuestion;

  TableViewGoTo(view, 0, 0);
  std::uint16_t mark = cmJournalMarkSet;
  view->DoCommand(mark);
  view->FindColumn = 2;
  EXPECT_FALSE(view->ReplaceInCurrent(ShortStr("hello"), ShortStr("x"), false));
  std::unique_ptr<TAccountRecord> account = chart_->FindAccount("60");
  ASSERT_TRUE(account);
  EXPECT_FALSE(DeleteAccountPostings(host_, *journal_, *account, false));
  EXPECT_FALSE(ChangeAccountCodeInPostings(*journal_, "60", "51", false));
  TAccountRecord priced;
  priced.CopyContentFrom(*account);
  CopyRecordIdentity(priced, *account);
  priced.Flags |= kAccountQuantities;
  priced.PriceType = 1;
  priced.FixPrice = 7;
  ASSERT_TRUE(AccountHasFixedPrice(priced));
  for (int mode : {0, 1}) {
    EXPECT_FALSE(RepriceAccountPostingsSql(*journal_, priced, mode)) << mode;
    EXPECT_FALSE(RepriceAccountPostingsByRecords(*journal_, priced, mode)) << mode;
  }

  const std::unique_ptr<TTransactionRecord> after = stored();
  ASSERT_TRUE(after);
  EXPECT_FALSE(StoredTransactionsDiffer(*before, *after));
  // the mark, the replacement and the removal each named the peer; the
  // move and the re-pricings asked whether to wait for it
  ASSERT_EQ(Boxes.size(), 9u);
  for (size_t i : {0u, 1u, 3u, 4u}) EXPECT_NE(Boxes[i].find("PEER"), std::string::npos) << i << ": " << Boxes[i];
  EXPECT_EQ(peer_.Ask("boxes"), "0 ");
}

// A group's new code and type reach its sub-accounts under their record
// locks: while the peer edits a sub-account (holds its lock) both are
// refused here, the peer named, and the chart stays. And the account
// dialog opened on a copy read before the peer changed the row edits the
// row as stored, so its store does not write the old row back.
TEST_F(JournalTwoPlaces, AGroupsSubAccountsAreChangedUnderTheirLocksAndTheDialogReadsTheRowAgain) {
  TAccountRecord sub("60/1", 1, "sub");
  ASSERT_TRUE(AddAccountWithParents(*chart_, sub));
  ASSERT_EQ(peer_.Start(folder_, "PEER", peerTemp_), "0 ready");
  ASSERT_EQ(peer_.Ask("lockaccount 60/1"), "0 ");
  EXPECT_FALSE(RenameSubAccounts(*chart_, balances_.get(), "60", "62"));
  EXPECT_FALSE(SetSubAccountsType(*chart_, "60", 2));
  ASSERT_EQ(Boxes.size(), 2u);
  for (const std::string& box : Boxes) EXPECT_NE(box.find("PEER"), std::string::npos) << box;
  const std::unique_ptr<TAccountRecord> kept = chart_->FindAccount("60/1");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Flags & kAccountTypeBits, 1);
  EXPECT_FALSE(chart_->AccountExists("62/1"));
  peer_.Stop();

  Boxes.clear();
  std::unique_ptr<TAccountRecord> stale = chart_->FindAccount("60/1");
  ASSERT_TRUE(stale);
  stale->Table = chart_.get();
  ASSERT_EQ(peer_.Start(folder_, "PEER", peerTemp_), "0 ready");
  ASSERT_EQ(peer_.Ask("countids 500000"), "0 ");
  ASSERT_EQ(peer_.Ask("changecode 60/1 60/2"), "0 ");
  {
    TChartAccountEdit edit;
    EXPECT_TRUE(edit.Begin(nullptr, TAccountTables{*chart_, *balances_, *journal_}, stale.get(), nullptr, "", 0));
    EXPECT_EQ(edit.Request.Account->Code.Str(), "60/2");
    EXPECT_EQ(edit.Request.LevelPrefix.Str(), "60/");
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  EXPECT_EQ(peer_.Ask("boxes"), "0 ");
}

namespace {
std::string g_chosenFolder;
bool ChooseTestFolder(ShortStr& folder) {
  folder = ShortStr(g_chosenFolder);
  return !g_chosenFolder.empty();
}
}  // namespace

// The command takes the chosen folder's accounts over (and tells how many);
// the current folder chosen again changes nothing.
TEST_F(JournalTwoPlaces, TheTakeOverCommandMergesTheChosenFoldersChart) {
  const std::string other = TempFolder("lv_journal_two_places_other");
  test_data::RemoveFolder(other);
  CreateDirectoryA(other.c_str(), nullptr);
  {
    hBdeDb otherDb = 0;
    ASSERT_TRUE(OpenDatabaseHandle(otherDb, ShortStr(other), false));
    {
      TPlScetTable otherChart(otherDb, kTableCreateIfMissing);
      TPlOstTable otherBalances(otherDb, kTableCreateIfMissing);
      ASSERT_TRUE(otherChart.Construct() && otherBalances.Construct());
      TAccountRecord account("99", 1, "99");
      ASSERT_EQ(otherChart.AppendRecord(&account), kInsertOk);
    }
    CloseDatabaseHandle(otherDb);
  }
  const TShellSettings saved = ShellSettings;
  ShellSettings.DatabaseOptionsFile = ShortStr(folder_ + "\\LVW.DCF");
  auto* savedChooser = ChooseMergeFolder;
  ChooseMergeFolder = ChooseTestFolder;

  g_chosenFolder = folder_;
  MergeOtherDatabaseCommand(false);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_FALSE(chart_->AccountExists("99"));

  g_chosenFolder = other;
  MergeOtherDatabaseCommand(false);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], FormatShort1(LoadResString(14460), ShortStr("1")).Str());
  EXPECT_TRUE(chart_->AccountExists("99"));

  ChooseMergeFolder = savedChooser;
  ShellSettings = saved;
  test_data::RemoveFolder(other);
}
