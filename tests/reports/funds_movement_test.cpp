// The funds movement window over a fixture journal: running balances from
// the opening balance, a transaction's number, date and comment on its first
// row only, a correspondent branch without balances, the balance columns by
// the account's side, the status line and the commands that the private
// settings allow.
#include <gtest/gtest.h>

#include "accounting/account_dialogs.h"
#include "accounting/cache_scope.h"
#include "accounting/balance_cache.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/turnover_data.h"
#include "core/app_ini.h"
#include "core/date_text.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "demo_list_fixture.h"
#include "reports/funds_movement_view.h"
#include "reports/transaction_dialog.h"
#include "tests/blanks/dialog_answer.h"
#include "ui/input_fields.h"
#include "tests/accounting/journal_fixture.h"
#include "account_windows_fixture.h"

using journal_test::JournalTest;

class FundsMovementTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    host = PrepareAccountWindowTest(folder, 900);
    ASSERT_NE(host, nullptr);
    chart = std::make_unique<TPlScetTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(chart->Construct());
    balances = std::make_unique<TPlOstTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(balances->Construct());
    PlScetTable = chart.get();
    HozOpTable = journal.get();
    TurnoverSettings = TTurnoverSettings{};
    TurnoverSettings.Balances = balances.get();
    InvalidateTurnoverCache();
    BalanceCacheFree();
    for (auto [code, flags, opening] : {std::tuple{"50", 1, 10000}, {"60", 2, -5000}, {"62", 3, 0}}) {
      TAccountRecord account(code, uint16_t(flags), code);
      ASSERT_TRUE(AddAccountWithParents(*chart, account));
      if (opening != 0) ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount(code), opening, 0, false));
    }
    Post(0, {{"50", "60", 1000}, {"50", "62", 250}, {"62", "50", 100}}, "first");
    Post(-1, {{"50", "60", 7}}, "before the period");
    Post(1, {{"60", "50", 300}}, "second");
  }
  void TearDown() override {
    delete host;
    InvalidateTurnoverCache();
    BalanceCacheFree();
    PlScetTable = nullptr;
    HozOpTable = nullptr;
    TurnoverSettings = TTurnoverSettings{};
    balances.reset();
    chart.reset();
    JournalTest::TearDown();
  }
  void Post(int offset, std::vector<std::tuple<const char*, const char*, Money>> postings, const char* comment) {
    auto transaction = Make(DayNumber(day + offset), std::move(postings), comment);
    ASSERT_EQ(journal->AppendRecord(transaction.get()), kInsertOk);
  }
  TFundsMovementView* Open(const char* account, const char* correspondent = "") {
    TFundsMovementParams params;
    params.Account = ShortStr(account);
    params.Correspondent = ShortStr(correspondent);
    params.First = day;
    params.After = DayNumber(day + 2);
    auto* view = new TFundsMovementView(host, params);
    view->W = 880;
    view->H = 260;
    EXPECT_TRUE(view->CreateHandle());
    TableViewReload(view);
    return view;
  }
  // The texts of a row's cells joined by "|".
  static std::string Cells(TFundsMovementView* view, int row) {
    TStringValueNode* list = view->RowItems(row);
    std::string joined;
    for (TListNode* node = list; node; node = node->Next)
      joined += (node == list ? "" : "|") + ShortStr(HeapStrView(static_cast<TStringValueNode*>(node)->Text)).Str();
    ListFreeAll(list);
    return joined;
  }

  std::unique_ptr<TPlScetTable> chart;
  std::unique_ptr<TPlOstTable> balances;
  TWindow* host = nullptr;
};

// The running balance goes from the opening balance through every posting
// to the closing one; the total row holds the rows' sums.
TEST_F(FundsMovementTest, RunningBalancesBetweenOpeningAndTotalRows) {
  TFundsMovementView* view = Open("50");
  ASSERT_EQ(view->Movements.size(), 4u);
  const struct {
    Money Debit, Credit, Balance;
    bool Continuation;
    const char* Code;
  } rows[] = {{1000, 0, 11007, false, "60"}, {250, 0, 11257, true, "62"}, {0, 100, 11157, true, "62"},
              {0, 300, 10857, false, "60"}};
  for (size_t i = 0; i < 4; ++i) {
    const TFundsMovementRow& row = view->Movements[i];
    EXPECT_EQ(row.Debit, rows[i].Debit) << i;
    EXPECT_EQ(row.Credit, rows[i].Credit) << i;
    EXPECT_EQ(row.BalanceDebit, rows[i].Balance) << i;
    EXPECT_EQ(row.Continuation, rows[i].Continuation) << i;
    EXPECT_EQ(row.FirstCode.Str(), rows[i].Code) << i;
  }
  EXPECT_EQ(view->Totals.OpeningDebit, 10007);
  EXPECT_EQ(view->Totals.DebitTurnover, 1250);
  EXPECT_EQ(view->Totals.CreditTurnover, 400);
  EXPECT_EQ(view->Totals.ClosingDebit, 10857);
  EXPECT_FALSE(view->ShowsCreditBalance()) << "an active account";
  EXPECT_EQ(Cells(view, 2).substr(0, 3), "|||") << "a further posting shows no number, date or comment";
  EXPECT_NE(Cells(view, 1).find("first"), std::string::npos);
  ShortStr start;
  DayNumberToDateText(day, start);
  EXPECT_EQ(Cells(view, 0), "|||||" + Utf8ToAnsi("на ") + start.Str() + "|" + FormatMoney(10007).Str());
  EXPECT_NE(Cells(view, 5).find(FormatMoney(10857).Str()), std::string::npos);

  TableViewGoTo(view, 0, 0);
  EXPECT_EQ(view->StatusItems().back(), "-/4");
  TableViewGoTo(view, 0, 5);
  EXPECT_EQ(view->StatusItems().back(), "-/4");
  TableViewGoTo(view, 0, 3);
  EXPECT_EQ(view->StatusItems().back(), "3/4");
  EXPECT_EQ(view->StatusItems().front(), "first");
}

// With a correspondent branch only its postings count and no balances
// are shown; a passive account has no debit balance column.
TEST_F(FundsMovementTest, CorrespondentBranchAndAccountSides) {
  TFundsMovementView* branch = Open("50", "62");
  ASSERT_EQ(branch->Movements.size(), 2u);
  EXPECT_FALSE(branch->ShowBalances);
  EXPECT_EQ(branch->Totals.DebitTurnover, 250);
  EXPECT_EQ(branch->Totals.CreditTurnover, 100);
  EXPECT_EQ(branch->ColumnCount(), 6);

  TFundsMovementView* passive = Open("60");
  EXPECT_FALSE(passive->ShowsDebitBalance());
  EXPECT_TRUE(passive->ShowsCreditBalance());
  EXPECT_EQ(passive->Totals.ClosingCredit, 5000 + 7 + 1000 - 300);
  EXPECT_EQ(Open("62")->ColumnCount(), 8) << "both balance columns";
}

// Deleting several rows of one transaction lists it once; without "Add"
// and "Delete" in the private settings the commands are off.
// Hints: a code cell names its account, any other cell of a posting row
// (a continuation row too) gives its transaction's comment.
TEST_F(FundsMovementTest, CellHintsNameTheAccountOrTheComment) {
  TFundsMovementView* view = Open("50");
  EXPECT_TRUE(view->HintsEnabled());
  int line = 0;
  EXPECT_EQ(view->CellHint(1, 3, line).Str(), "60");
  EXPECT_EQ(view->CellHint(2, 3, line).Str(), "62");
  EXPECT_EQ(view->CellHint(1, 0, line).Str(), "first");
  EXPECT_EQ(view->CellHint(3, 5, line).Str(), "first") << "a continuation row";
  EXPECT_EQ(view->CellHint(4, 2, line).Str(), "second");
  EXPECT_EQ(view->CellHint(0, 2, line).Str(), "") << "the opening row";
  EXPECT_EQ(view->CellHint(view->RowCount() - 1, 2, line).Str(), "") << "the total row";
}

TEST_F(FundsMovementTest, SelectedRowsGiveEachTransactionOnce) {
  TFundsMovementView* view = Open("50");
  TableViewSelectAll(view);
  const std::vector<int32_t> ids = view->SelectedTransactions();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], view->Movements[0].Transaction);
  EXPECT_EQ(ids[1], view->Movements[3].Transaction);
  EXPECT_FALSE(view->CommandEnabled(cmNewRow));
  EXPECT_FALSE(view->CommandEnabled(cmDeleteSelection));
  EXPECT_TRUE(view->CommandEnabled(cmEditRow));
}

TEST_F(FundsMovementTest, Screenshot) {
  const char* shots = std::getenv("LV_SCREENSHOT_DIR");
  if (!shots || !*shots) GTEST_SKIP() << "LV_SCREENSHOT_DIR is not set";
  TFundsMovementView* view = Open("50");
  for (int i = 0; i < 5; ++i) Repaint(view);
  SaveWindowPicture(host->HWnd, std::string(shots) + "\\funds_movement.bmp");
}

// F4 edits the row's transaction in its dialog and the window shows the
// change; with "Add" the new transaction's dialog offers save-and-new
// (18002), which writes one and starts the next on the same date.
TEST_F(FundsMovementTest, EditAndNewOpenTheTransactionDialog) {
  TFundsMovementView* view = Open("50");
  TableViewGoTo(view, 0, 1);
  {
    DialogAnswer answer(IDOK, [](TDialog& d) {
      auto& dialog = static_cast<TTransactionDialogLink&>(d);
      EXPECT_EQ(dialog.BarButtonWithCommand(cmTransactionSaveAndNew), nullptr) << "only for a new one";
      SetWindowTextA(dialog.Content->HWnd, "edited");
      dialog.UpdateControls();
    });
    ExecuteCommand(view, cmEditRow, true);
    ASSERT_TRUE(answer.Seen);
    EXPECT_EQ(answer.Title, LoadResString(14250).Str());
  }
  EXPECT_NE(Cells(view, 1).find("edited"), std::string::npos) << Cells(view, 1);

  view->MayAdd = true;
  DayNumber firstDate = kNoDate;
  bool nextIsEmpty = false;
  DialogAnswer answer(IDOK, [&](TDialog& d) {
    auto& dialog = static_cast<TTransactionDialogLink&>(d);
    ASSERT_NE(dialog.BarButtonWithCommand(cmTransactionSaveAndNew), nullptr);
    dialog.Date->SetDate(DayNumber(day + 1));
    SetWindowTextA(dialog.Content->HWnd, "one");
    uint16_t command = cmTransactionSaveAndNew;
    dialog.OnBarButton(command);
    firstDate = dialog.Date->GetDate();
    nextIsEmpty = dialog.IsNew && GetWindowTextLengthA(dialog.Content->HWnd) == 0;
    SetWindowTextA(dialog.Content->HWnd, "two");
    dialog.UpdateControls();
  });
  ExecuteCommand(view, cmNewRow, true);
  ASSERT_TRUE(answer.Seen);
  EXPECT_EQ(firstDate, DayNumber(day + 1));
  EXPECT_TRUE(nextIsEmpty);
  EXPECT_EQ(Rows("SELECT MCOMMENT, NUMINDATE FROM HOZOP WHERE MCOMMENT IN ('one', 'two') ORDER BY NUMINDATE"),
            (std::vector<std::string>{"one|1", "two|2"}));
}

// The load holds the balance cache, and for a group the chart cache too,
// while it walks the postings, and gives back what it held.
TEST_F(FundsMovementTest, LoadingHoldsTheCachesForTheWalkOnly) {
  PlOstTable = balances.get();
  // 60 stays a group with its own postings and balance: the offers to move
  // them below it are declined.
  AccountDialogShownHook = [](TDialog& d) { PostMessageA(d.HWnd, WM_COMMAND, IDCANCEL, 0); };
  TAccountRecord sub("60/1", 2, "60/1");
  ASSERT_TRUE(AddAccountWithParents(*chart, sub));
  AccountDialogShownHook = nullptr;
  static std::string log;
  static CacheScopeServices real;
  real = CacheScopeCaches;
  CacheScopeCaches = {[] { log += "A+"; return real.OpenAccounts(); }, [] { log += "A-"; real.CloseAccounts(); },
                      [] { log += "B+"; return real.OpenBalances(); }, [] { log += "B-"; real.CloseBalances(); }};
  for (auto [code, expected] : {std::pair{"50", "B+B-"}, {"60", "A+B+B-A-"}}) {
    log.clear();
    TFundsMovementView* view = Open(code);
    EXPECT_EQ(log, expected) << code;
    EXPECT_EQ(balances->CacheUses, 0) << code;
    EXPECT_FALSE(view->Movements.empty()) << code;
  }
  CacheScopeCaches = real;
  PlOstTable = nullptr;
}
