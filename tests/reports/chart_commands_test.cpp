// The chart window's commands over a small chart in real windows: deleting
// one account or a block (the block's one question standing for the
// script's dialog hook),
// cut and paste between levels, opening a level below an account, clearing
// everything, and which commands each mode offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "accounting/account_dialog.h"
#include "accounting/account_dialogs.h"
#include "accounting/account_store.h"
#include "accounting/balance_totals_cache.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "accounting/record_clipboard.h"
#include "accounting/transaction_records.h"
#include "accounting/program_tables.h"
#include "accounting/user_table.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "core/day_number.h"
#include "core/utf8_text_stream.h"
#include "db/engine/bde_engine.h"
#include "reports/journal_cell_editor.h"
#include "reports/chart_group_copy.h"
#include "reports/chart_of_accounts_view.h"
#include "reports/ext_action_hooks.h"
#include "tests/ui/file_dialog_step.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/db/db_fixture.h"
#include "account_windows_fixture.h"
#include "ui/doc_window.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

using db_test::BoxAnswers;
using db_test::Boxes;

namespace {

// Groups 41 (with a group 41/1 below it), 60 (passive) and 70, plain
// accounts 10, 20 and 30; every hook call is noted and the hooks named in
// takeOver answer that the script did the work.
class ChartCommandsTest : public db_test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    RegisterRecordClipboardFormats();
    host = PrepareAccountWindowTest(folder, 500);
    ASSERT_NE(host, nullptr);
    chart = std::make_unique<TPlScetTable>(db, kTableCreateIfMissing);
    balances = std::make_unique<TPlOstTable>(db, kTableCreateIfMissing);
    journal = std::make_unique<THozOpTable>(db, kTableCreateIfMissing);
    users = std::make_unique<TUserTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(chart->Construct() && balances->Construct() && journal->Construct() && users->Construct());
    users->CurrentUser = std::make_unique<TUserRecord>("tester");
    users->CurrentUser->UserFlags = 16 | 8 | 2;
    PlScetTable = chart.get();
    PlOstTable = balances.get();
    HozOpTable = journal.get();
    UsersTable = users.get();
    for (auto [code, flags] : std::initializer_list<std::pair<const char*, int>>{
             {"10", 1}, {"20", 1}, {"30", 1}, {"41/1/1", 1}, {"41/2", 1}, {"60", 2}, {"60/5", 2},
             {"70/1", 1}, {"70/2", 1}, {"70/3", 1}}) {
      TAccountRecord account(code, uint16_t(flags), code);
      ASSERT_TRUE(AddAccountWithParents(*chart, account)) << code;
    }
    AccountHookRunner = [this](TRootObject*, int hook, std::string_view code) {
      hooks.push_back(std::to_string(hook) + ":" + std::string(code));
      return takeOver.count(hook) > 0;
    };
  }
  void TearDown() override {
    AccountHookRunner = nullptr;
    DropBalanceTotals();
    delete host;
    UsersTable = nullptr;
    HozOpTable = nullptr;
    PlOstTable = nullptr;
    PlScetTable = nullptr;
    users.reset();
    journal.reset();
    balances.reset();
    chart.reset();
    DbTest::TearDown();
  }
  TChartOfAccountsView* MakeChart(const char* code, uint8_t mode = kChartMode) {
    return MakeChartView(host, code, mode);
  }
  static void Choose(TChartOfAccountsView* view, const char* code) {
    ASSERT_TRUE(AccountTreeFindRow(view, ShortStr(code))) << code;
  }
  static void Run(TChartOfAccountsView* view, uint16_t command) {
    ASSERT_TRUE(view->CommandEnabled(command)) << command;
    view->DoCommand(command);
  }
  bool Has(const char* code) { return FindAccountInTable(*chart, code) != nullptr; }
  static std::string Formatted(uint16_t id, const std::string& value) {
    return FormatShort1(LoadResString(id), ShortStr(value)).Str();
  }
  // The box's text starts with the expected text (questions get " ?").
  static void ExpectBox(size_t index, const std::string& text) {
    ASSERT_GT(Boxes.size(), index);
    EXPECT_EQ(Boxes[index].Text.substr(0, text.size()), text);
  }
  // A question before something goes: Enter answers No.
  static void ExpectDeleteQuestion(size_t index, const std::string& text) {
    ExpectBox(index, text);
    ASSERT_GT(Boxes.size(), index);
    EXPECT_TRUE(Boxes[index].DefaultsToSecond()) << text;
  }

  std::unique_ptr<TPlScetTable> chart;
  std::unique_ptr<TPlOstTable> balances;
  std::unique_ptr<THozOpTable> journal;
  std::unique_ptr<TUserTable> users;
  TWindow* host = nullptr;
  std::vector<std::string> hooks;
  std::set<int> takeOver;
};

// A block is confirmed once, yet the script's dialog hook is asked for
// every account; one account is asked about by name; a hook that takes
// an account over leaves it to the script.
TEST_F(ChartCommandsTest, DeleteAsksOnceForABlockAndTheHookForASingleAccount) {
  TChartOfAccountsView* level = MakeChart("70");
  TableViewSelectAll(level);
  BoxAnswers = {IDYES};
  Run(level, cmDeleteSelection);
  EXPECT_EQ(Boxes.size(), 1u);
  ExpectDeleteQuestion(0, Formatted(14417, "3"));
  // The block's one question stands for the script's dialog hook too.
  EXPECT_EQ(hooks, (std::vector<std::string>{"10:70/1", "10:70/2", "10:70/3"}));
  EXPECT_FALSE(Has("70/1") || Has("70/2") || Has("70/3"));

  TChartOfAccountsView* top = MakeChart("");
  struct Case {
    const char* Code;
    int Answer;         // to the question, 0 when none comes
    bool ScriptTakes;
    bool Kept;
    uint16_t Text;
  };
  for (const Case& c : {Case{"10", IDNO, false, true, 14416}, Case{"20", 0, true, true, 0},
                        Case{"30", IDYES, false, false, 14416}, Case{"41", 0, false, true, 14415}}) {
    SCOPED_TRACE(c.Code);
    Boxes.clear();
    hooks.clear();
    takeOver = c.ScriptTakes ? std::set<int>{kHookDeleteAccountDialog} : std::set<int>{};
    if (c.Answer != 0) BoxAnswers = {c.Answer};
    Choose(top, c.Code);
    Run(top, cmDeleteSelection);
    EXPECT_EQ(Has(c.Code), c.Kept);
    EXPECT_EQ(Boxes.size(), c.Text != 0 ? 1u : 0u);
    if (c.Text == 14415) ExpectBox(0, Formatted(14415, c.Code));
    if (c.Text == 14416) ExpectDeleteQuestion(0, Formatted(14416, c.Code));
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "10:" + std::string(c.Code)), c.Kept ? 0 : 1);
  }
}

// Replace in the chart window changes the current account's name as
// stored, tells the chart's change and the script; a name without the text
// stays.
TEST_F(ChartCommandsTest, ReplaceChangesTheCurrentAccountsName) {
  TChartOfAccountsView* top = MakeChart("");
  Choose(top, "30");
  hooks.clear();
  const std::string cash = Utf8ToAnsi("Касса ");
  EXPECT_TRUE(top->ReplaceInCurrent(ShortStr("3"), ShortStr(cash), false));
  EXPECT_EQ(FindAccountInTable(*chart, "30")->Name.Str(), cash + "0");
  EXPECT_EQ(hooks, (std::vector<std::string>{"9:30"}));
  hooks.clear();
  EXPECT_TRUE(top->ReplaceInCurrent(ShortStr("Z"), ShortStr("Y"), false));
  EXPECT_EQ(FindAccountInTable(*chart, "30")->Name.Str(), cash + "0");
  EXPECT_TRUE(hooks.empty());
  EXPECT_TRUE(Boxes.empty());
}

// A balance kept empty is no balance to move: the account goes with it
// after the one question.
TEST_F(ChartCommandsTest, AnEmptyBalanceGoesWithItsAccountUnasked) {
  TBalanceRecord empty;
  empty.Table = balances.get();
  empty.Code = ShortStr("20");
  ASSERT_TRUE(StoreBalanceRecord(*balances, empty, true));
  ASSERT_TRUE(FindBalanceRecord(*balances, "20"));
  TChartOfAccountsView* top = MakeChart("");
  Choose(top, "20");
  BoxAnswers = {IDYES};
  Run(top, cmDeleteSelection);
  ASSERT_EQ(Boxes.size(), 1u);
  ExpectDeleteQuestion(0, Formatted(14416, "20"));
  EXPECT_FALSE(Has("20"));
  EXPECT_FALSE(FindBalanceRecord(*balances, "20"));
}

// Cutting asks for each account, copies a group though it stays; pasting
// in another level puts that level's prefix in front once, gives the
// level's type and drops the group mark.
TEST_F(ChartCommandsTest, CutAndPasteMoveAccountsBetweenLevels) {
  TChartOfAccountsView* from = MakeChart("41");
  TableViewSelectAll(from);
  BoxAnswers = {IDOK, IDYES};
  Run(from, cmCut);
  ASSERT_EQ(Boxes.size(), 2u);
  ExpectBox(0, Formatted(14415, "41/1"));
  ExpectDeleteQuestion(1, Formatted(14416, "41/2"));
  EXPECT_TRUE(Has("41/1"));
  EXPECT_FALSE(Has("41/2"));

  TChartOfAccountsView* to = MakeChart("60");
  Run(to, cmPaste);
  for (const char* code : {"60/1", "60/2"}) {
    auto account = FindAccountInTable(*chart, code);
    ASSERT_TRUE(account) << code;
    EXPECT_EQ(account->Flags & (kAccountTypeBits | kAccountGroup), 2) << code;
  }
  EXPECT_FALSE(Has("60/60/1"));
  EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "8:60/1"), 1);
}

// Ctrl+Enter on an account without sub-accounts opens an empty level below
// it after the question; a code with no room for a level is refused.
TEST_F(ChartCommandsTest, OpeningALevelBelowAnAccount) {
  const std::string longCode = "10/" + std::string(46, '9');
  TAccountRecord account(longCode, 1, "long");
  ASSERT_TRUE(AddAccountWithParents(*chart, account));
  TChartOfAccountsView* level = MakeChart("10");
  Choose(level, longCode.c_str());
  Run(level, cmOpenSecond);
  ASSERT_EQ(Boxes.size(), 1u);
  ExpectBox(0, Formatted(14439, longCode));
  EXPECT_EQ(level->CurrentCode.Str(), "10");

  Boxes.clear();
  TChartOfAccountsView* top = MakeChart("");
  Choose(top, "20");
  BoxAnswers = {IDYES};
  Run(top, cmOpenSecond);
  ASSERT_EQ(Boxes.size(), 1u);
  ExpectBox(0, Formatted(14418, "20"));
  EXPECT_EQ(top->CurrentCode.Str(), "20");
  EXPECT_FALSE(top->AtTop);
}

// Clearing everything asks first (No keeps the chart), then the table's
// own question; the opening balances go with the chart.
TEST_F(ChartCommandsTest, ClearingAllEmptiesTheChartAfterTheQuestion) {
  ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount("10"), 12345, 0, false));
  TChartOfAccountsView* top = MakeChart("");
  BoxAnswers = {IDNO};
  Run(top, 24329);
  EXPECT_EQ(Boxes.size(), 1u);
  ExpectBox(0, LoadResString(14421).Str());
  EXPECT_TRUE(Has("10"));
  BoxAnswers = {IDYES, IDYES};
  Run(top, 24329);
  EXPECT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(chart->GetRecordCount(), 0u);
  EXPECT_EQ(balances->GetRecordCount(), 0u);
  EXPECT_EQ(FindBalanceRecord(*balances, "10"), nullptr);
}

// What each mode offers, and the hints that name the commands.
TEST_F(ChartCommandsTest, CommandsAndHintsFollowTheMode) {
  TChartOfAccountsView* views[2] = {MakeChart(""), MakeChart("", kOpeningBalancesMode)};
  for (auto* view : views) Choose(view, "10");
  struct Case {
    uint16_t Command;
    bool Enabled[2];
  };
  for (const Case& c : {Case{130, {true, true}}, Case{131, {true, false}}, Case{132, {true, false}},
                        Case{cmDeleteSelection, {true, true}}, Case{24329, {true, true}}}) {
    for (int mode = 0; mode < 2; ++mode)
      EXPECT_EQ(views[mode]->CommandEnabled(c.Command), c.Enabled[mode]) << c.Command << " in mode " << mode;
  }
  users->CurrentUser->UserFlags = 16;
  EXPECT_FALSE(views[0]->CommandEnabled(24329)) << "clearing needs the user's flag 2";
  Run(views[0], cmCopy);
  EXPECT_TRUE(views[0]->CommandEnabled(cmPaste));
  char buffer[kHintBufferSize] = {};
  views[0]->HintText(cmDeleteSelection, buffer);
  EXPECT_EQ(std::string(buffer), LoadResString(14791).Str());
  views[1]->HintText(cmDeleteSelection, buffer);
  EXPECT_EQ(std::string(buffer), LoadResString(14792).Str());
  views[1]->HintText(130, buffer);
  EXPECT_EQ(std::string(buffer), LoadResString(14790).Str());
}

// F4 and adding open the account dialog unless the script's dialog hook
// takes them over (with the current code, or the level's for a new one).
TEST_F(ChartCommandsTest, EditAndAddOpenTheDialogUnlessTheScriptTakesOver) {
  TChartOfAccountsView* level = MakeChart("70");
  Choose(level, "70/2");
  takeOver = {kHookEditAccountDialog, kHookAddAccountDialog};
  Run(level, 130);
  Run(level, 131);
  EXPECT_EQ(hooks, (std::vector<std::string>{"15:70/2", "14:70"}));
  takeOver.clear();
  for (uint16_t command : {uint16_t(130), uint16_t(131)}) {
    DialogAnswer answer(IDCANCEL, nullptr);
    Run(level, command);
    EXPECT_TRUE(answer.Seen) << command;
  }
  // The account added becomes the current row.
  Choose(level, "70/1");
  DialogAnswer added(IDOK, [](TDialog& dialog) {
    auto& account = dynamic_cast<TAccountDialog&>(dialog);
    account.Code->SetText(ShortStr("9"));
    account.Name->SetText(ShortStr("Nine"));
  });
  Run(level, 131);
  ASSERT_TRUE(added.Seen);
  ASSERT_TRUE(Has("70/9"));
  ASSERT_NE(AccountTreeCurrentAccount(level), nullptr);
  EXPECT_EQ(AccountTreeCurrentAccount(level)->Code.Str(), "70/9");
}

// In the opening balances Del removes the current account's balance after
// the question, between the script's hooks.
TEST_F(ChartCommandsTest, OpeningBalanceDeletedAfterTheQuestion) {
  ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount("10"), 12345, 0, false));
  TChartOfAccountsView* view = MakeChart("", kOpeningBalancesMode);
  Choose(view, "10");
  for (int answer : {IDNO, IDYES}) {
    BoxAnswers = {answer};
    Run(view, cmDeleteSelection);
    ExpectDeleteQuestion(Boxes.size() - 1, Formatted(14385, "10"));
    EXPECT_EQ(FindBalanceRecord(*balances, "10") == nullptr, answer == IDYES);
  }
  EXPECT_EQ(hooks, (std::vector<std::string>{"18:10", "18:10", "9:10"}));
}

// Copying group 41 below 70: its accounts come with 70 in front of their
// rest, the existing 70/1 and 70/2 skipped or replaced as chosen; the
// count names the whole list. OK waits for a target that names another
// account.
TEST_F(ChartCommandsTest, CopyingAGroupSkipsOrReplacesExistingAccounts) {
  TChartOfAccountsView* top = MakeChart("");
  Choose(top, "10");
  EXPECT_FALSE(top->CommandEnabled(13504)) << "a plain account is no group";
  Choose(top, "41");
  struct Case {
    int Existing;
    const char* NameOf702;  // 70/2 is skipped or takes 41/2's content
    std::vector<std::string> Hooks;
  };
  for (const Case& c : {Case{kExistingSkip, "70/2", {"8:70/1/1"}},
                        Case{kExistingReplace, "41/2", {"8:70/1", "8:70/1/1", "8:70/2"}}}) {
    SCOPED_TRACE(c.Existing);
    hooks.clear();
    std::vector<std::pair<std::string, bool>> okEnabled;
    DialogAnswer answer(IDOK, [&](TDialog& dialog) {
      auto& copy = dynamic_cast<TCopyGroupDialog&>(dialog);
      for (const char* target : {"41", "99", "", "70"}) {
        copy.Target->SetText(ShortStr(target));
        copy.UpdateControls();
        okEnabled.emplace_back(target, IsWindowEnabled(copy.BarButtonWithCommand(IDOK)->HWnd) != 0);
      }
      copy.Choice->SetData(c.Existing == kExistingReplace ? 1 : 0);
    });
    Run(top, 13504);
    ASSERT_TRUE(answer.Seen);
    EXPECT_EQ(answer.Title, LoadResString(15183).Str());
    EXPECT_EQ(okEnabled, (std::vector<std::pair<std::string, bool>>{
                             {"41", false}, {"99", false}, {"", false}, {"70", true}}));
    ASSERT_EQ(Boxes.size(), 1u);
    ExpectBox(0, Formatted(15185, "3"));
    Boxes.clear();
    auto copied = FindAccountInTable(*chart, "70/1/1");
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->Name.Str(), "41/1/1");
    EXPECT_EQ(copied->Flags & kAccountTypeBits, 1);
    EXPECT_EQ(FindAccountInTable(*chart, "70/2")->Name.Str(), c.NameOf702);
    EXPECT_EQ(hooks, c.Hooks);
    EXPECT_TRUE(Has("41/1/1") && Has("41/2")) << "the group itself stays";
    EXPECT_FALSE(Has("70/41")) << "the group account is not copied";
  }
}

// A copy that the chart refuses (a code over 50 characters) ends the run
// without the count.
TEST_F(ChartCommandsTest, CopyingAGroupStopsAtAFailedAddition) {
  const std::string target = "10/" + std::string(45, '8');
  TAccountRecord account(target, 1, "long");
  ASSERT_TRUE(AddAccountWithParents(*chart, account));
  TChartOfAccountsView* top = MakeChart("");
  Choose(top, "41");
  DialogAnswer answer(IDOK, [&](TDialog& dialog) {
    dynamic_cast<TCopyGroupDialog&>(dialog).Target->SetText(ShortStr(target));
  });
  Run(top, 13504);
  ASSERT_TRUE(answer.Seen);
  EXPECT_TRUE(Has((target + "/1").c_str()));
  EXPECT_FALSE(Has((target + "/2").c_str())) << "nothing after the failed addition";
  ASSERT_FALSE(Boxes.empty());
  for (const db_test::RecordedBox& box : Boxes) EXPECT_EQ(box.Text.find(Formatted(15185, "3")), std::string::npos);
}

namespace postings_meanwhile {
// The peer saves a transaction when the removal of postings asks its
// question; its answer is kept.
db_test::Peer* peer = nullptr;
std::string question, command, answer;
int WINAPI Box(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  if (peer && !command.empty() && text && std::string(text).rfind(question, 0) == 0) {
    answer = peer->Ask(command);
    command.clear();
  }
  return db_test::RecordBox(owner, text, caption, style);
}
}  // namespace postings_meanwhile

// From the removal of an account's postings to the account's deletion the
// journal is the deleting work place's: a transaction another work place
// saves on the account meanwhile (here while the removal asks) is refused,
// so no posting is left on an account that is gone.
TEST_F(ChartCommandsTest, NoPostingLandsOnAnAccountBetweenItsPostingsRemovalAndItsDeletion) {
  TTransactionRecord transaction(Today());
  AddPosting(transaction, "10", "20", 100);
  ASSERT_EQ(journal->AppendRecord(&transaction), kInsertOk);
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("peer_tmp")), "0 ready");
  std::string question = LoadResString(14431).Str();
  question.resize(std::min(question.size(), question.find('%')));
  postings_meanwhile::peer = &peer;
  postings_meanwhile::question = question;
  postings_meanwhile::command = "transaction 10 20 30";
  postings_meanwhile::answer.clear();
  const MessageBoxFunction saved = BoxFunction;
  BoxFunction = &postings_meanwhile::Box;
  AccountDialogShownHook = [](TDialog& dialog) {
    static_cast<TRadioChoiceDialog&>(dialog).Group->SetData(1);  // the postings go
    PostMessageA(dialog.BarButtonWithCommand(IDOK)->HWnd, BM_CLICK, 0, 0);
  };
  TChartOfAccountsView* top = MakeChart("");
  Choose(top, "10");
  BoxAnswers = {IDYES, IDYES};
  Run(top, cmDeleteSelection);
  AccountDialogShownHook = nullptr;
  BoxFunction = saved;
  postings_meanwhile::peer = nullptr;
  EXPECT_FALSE(Has("10"));
  EXPECT_TRUE(postings_meanwhile::command.empty()) << "the question never came";
  EXPECT_NE(postings_meanwhile::answer.substr(0, 2), "0 ") << "the peer saved onto the account going";
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD WHERE DEBIT = '10' OR CREDIT = '10'"),
            std::vector<std::string>{"0"});
  ASSERT_GE(Boxes.size(), 2u);
  ExpectDeleteQuestion(0, Formatted(14416, "10"));
  ExpectDeleteQuestion(1, Formatted(14431, "10"));
  peer.Ask("takeboxes");
}

namespace deletion_meanwhile {
// The peer saves a transaction on the account when the account's row is
// about to be deleted; its answer is kept.
db_test::Peer* peer = nullptr;
std::string command, answer;
decltype(bde::EngineEntries::BdeQPrepare) realPrepare = nullptr;
uint16_t BDEAPI Prepare(hBdeStmt statement, const char* sql) {
  if (peer && !command.empty() && sql && std::string(sql).rfind("DELETE FROM", 0) == 0 &&
      std::string(sql).find("PLSCET") != std::string::npos) {
    answer = peer->Ask(command);
    command.clear();
  }
  return realPrepare(statement, sql);
}
}  // namespace deletion_meanwhile

// An account without postings is deleted under the journal's locks too,
// from the look for its postings to its row's deletion: a transaction
// another work place saves on it just before the row goes is refused, and
// no posting stands on the account that is gone.
TEST_F(ChartCommandsTest, NoPostingLandsOnAnAccountWithoutPostingsWhileItIsDeleted) {
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("peer_tmp")), "0 ready");
  deletion_meanwhile::peer = &peer;
  deletion_meanwhile::command = "transaction 10 20 30";
  deletion_meanwhile::answer.clear();
  deletion_meanwhile::realPrepare = Bde().BdeQPrepare;
  Bde().BdeQPrepare = &deletion_meanwhile::Prepare;
  TChartOfAccountsView* top = MakeChart("");
  Choose(top, "10");
  BoxAnswers = {IDYES};
  Run(top, cmDeleteSelection);
  Bde().BdeQPrepare = deletion_meanwhile::realPrepare;
  deletion_meanwhile::peer = nullptr;
  EXPECT_FALSE(Has("10"));
  EXPECT_TRUE(deletion_meanwhile::command.empty()) << "the row's deletion never came";
  EXPECT_NE(deletion_meanwhile::answer.substr(0, 2), "0 ") << "the peer saved onto the account going";
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD WHERE DEBIT = '10' OR CREDIT = '10'"),
            std::vector<std::string>{"0"});
  ExpectDeleteQuestion(0, Formatted(14416, "10"));
  peer.Ask("takeboxes");
}

// A transaction typed while another work place deletes one of its accounts
// is saved after the deletion: the save looks the accounts up again under
// its locks and is refused, the account named, and nothing of it is
// written; a save whose accounts stand goes in.
TEST_F(ChartCommandsTest, ASaveNamingAnAccountDeletedMeanwhileIsRefused) {
  TTransactionRecord typed(Today());
  AddPosting(typed, "20", "10", 100);
  AddPosting(typed, "20", "30", 50);
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("peer_tmp")), "0 ready");
  ASSERT_EQ(peer.Ask("sql DELETE FROM PLSCET WHERE MCOD = '10'"), "0 ");
  Boxes.clear();
  EXPECT_FALSE(ApplyTransactionEdit(nullptr, typed, true, typed.Date));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, Formatted(16045, "10"));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM HOZOP"), std::vector<std::string>{"0"});
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD"), std::vector<std::string>{"0"});

  TTransactionRecord standing(Today());
  AddPosting(standing, "20", "30", 50);
  Boxes.clear();
  EXPECT_TRUE(ApplyTransactionEdit(nullptr, standing, true, standing.Date));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0].Text;
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD"), std::vector<std::string>{"1"});
  peer.Ask("takeboxes");
}

// Deleting an account with postings: the postings either move to another
// account or go, the user asked before the first removal (No keeps that
// transaction and asks again at the next), then the count; the balance is
// then moved into another account's or deleted, without a cancel.
TEST_F(ChartCommandsTest, ADeletedAccountsPostingsAndBalanceAreMovedOrDeleted) {
  struct Posting {
    const char *Debit, *Credit;
    Money Sum;
  };
  for (const auto& postings : {std::vector<Posting>{{"10", "20", 100}, {"20", "30", 50}},
                               std::vector<Posting>{{"30", "10", 70}}, std::vector<Posting>{{"20", "30", 10}}}) {
    TTransactionRecord transaction(Today());
    for (const Posting& p : postings) AddPosting(transaction, p.Debit, p.Credit, p.Sum);
    ASSERT_EQ(journal->AppendRecord(&transaction), kInsertOk);
  }
  for (const char* code : {"10", "20", "30"})
    ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount(code), 1000, 0, false)) << code;
  const auto postingRows = [this] { return Rows("SELECT DEBIT, CREDIT FROM PROVOD ORDER BY OPER_NUMB, NUMINHOZ"); };

  // Each dialog of the run in turn: the step sets it up, the button ends it.
  std::vector<std::pair<std::function<void(TDialog&)>, int>> steps;
  size_t next = 0;
  bool balanceCancellable = true;
  AccountDialogShownHook = [&](TDialog& dialog) {
    ASSERT_LT(next, steps.size()) << "a dialog no step expected";
    auto& [step, button] = steps[next++];
    step(dialog);
    if (auto* pair = dynamic_cast<TAccountPairDialog*>(&dialog); pair && pair->PairMode == TAccountPairDialog::Mode::Balance)
      balanceCancellable = pair->BarButtonWithCommand(IDCANCEL) != nullptr;
    PostMessageA(dialog.BarButtonWithCommand(uint16_t(button))->HWnd, BM_CLICK, 0, 0);
  };
  const auto choose = [](int item) {
    return [item](TDialog& dialog) { static_cast<TRadioChoiceDialog&>(dialog).Group->SetData(uint16_t(item - 1)); };
  };
  const auto destination = [](const char* code) {
    return [code](TDialog& dialog) { static_cast<TAccountPairDialog&>(dialog).Destination->SetText(ShortStr(code)); };
  };

  TChartOfAccountsView* top = MakeChart("");
  // 10's postings go: the first transaction kept after No, the second
  // loses its posting after Yes; its balance is deleted.
  Choose(top, "10");
  steps = {{choose(2), IDOK}, {[](TDialog&) {}, IDNO}};
  BoxAnswers = {IDYES, IDNO, IDYES};
  Run(top, cmDeleteSelection);
  EXPECT_EQ(next, steps.size());
  ASSERT_EQ(Boxes.size(), 4u);
  ExpectDeleteQuestion(0, Formatted(14416, "10"));
  ExpectDeleteQuestion(1, Formatted(14431, "10"));
  ExpectDeleteQuestion(2, Formatted(14431, "10"));
  ExpectBox(3, Formatted(14433, "1"));
  EXPECT_FALSE(balanceCancellable) << "the postings were dealt with";
  EXPECT_EQ(postingRows(), (std::vector<std::string>{"10|20", "20|30", "20|30"}));
  EXPECT_FALSE(Has("10"));
  EXPECT_EQ(FindBalanceRecord(*balances, "10"), nullptr);

  // 30's postings move to 20, and so does its balance (added to 20's).
  Boxes.clear();
  Choose(top, "30");
  steps = {{choose(1), IDOK}, {destination("20"), IDOK}, {destination("20"), IDYES}};
  next = 0;
  BoxAnswers = {IDYES};
  Run(top, cmDeleteSelection);
  EXPECT_EQ(next, steps.size());
  ASSERT_EQ(Boxes.size(), 1u);
  ExpectBox(0, Formatted(14416, "30"));
  EXPECT_EQ(postingRows(), (std::vector<std::string>{"10|20", "20|20", "20|20"}));
  EXPECT_FALSE(Has("30"));
  EXPECT_EQ(FindBalanceRecord(*balances, "30"), nullptr);
  ASSERT_NE(FindBalanceRecord(*balances, "20"), nullptr);
  EXPECT_EQ(FindBalanceRecord(*balances, "20")->SumValue(), 2000);
  AccountDialogShownHook = nullptr;
}

// The extension actions run with the current account's code (its own
// accelerators before the view's keys); the chooser's list has none. The
// data file commands open their file dialogs.
TEST_F(ChartCommandsTest, ExtensionActionsGetTheCurrentCode) {
  static std::vector<std::string> runs;
  runs.clear();
  const TReportExtActions saved = ReportExtActions;
  ReportExtActions.RunOverCode = [](int kind, uint16_t command, const std::string& code) {
    runs.push_back(std::to_string(kind) + ":" + std::to_string(command) + ":" + code);
    return true;
  };
  ReportExtActions.Shortcut = [](HWND window, int kind, uint16_t key) {
    if (kind != kChartExtActionKind || key != VK_F11) return false;
    SendMessageA(window, WM_COMMAND, 47455, 0);
    return true;
  };
  TChartOfAccountsView* level = MakeChart("70");
  Choose(level, "70/2");
  Run(level, 47450);
  SendMessageA(level->HWnd, WM_KEYDOWN, VK_F11, 1);
  EXPECT_EQ(runs, (std::vector<std::string>{"1:47450:70/2", "1:47455:70/2"}));
  TChartOfAccountsView* chooser = MakeChartView(host, "70", kChartMode, 480, kChooserRows);
  EXPECT_FALSE(chooser->CommandEnabled(47450)) << "the chooser has no actions";
  ReportExtActions = saved;

  Run(level, 150);
  ASSERT_EQ(Boxes.size(), 1u) << "no merge is bound here";
  Boxes.clear();
  // The data files: the file dialogs open (cancelled here), nothing asked.
  for (uint16_t command : {uint16_t(194), uint16_t(195)}) {
    SCOPED_TRACE(command);
    file_dialog_step::DialogStep step([](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
    Run(level, command);
    EXPECT_TRUE(file_dialog_step::DialogStep::Ran);
    EXPECT_TRUE(Boxes.empty());
  }
  EXPECT_TRUE(level->CommandEnabled(201));
  EXPECT_FALSE(MakeChart("", kBalancesMode)->CommandEnabled(201));
  users->CurrentUser->UserFlags = 16;
  EXPECT_FALSE(level->CommandEnabled(150)) << "another database's chart needs the user's flag 2";
}

}  // namespace
