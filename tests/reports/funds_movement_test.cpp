// The funds movement window over a fixture journal: running balances from
// the opening balance, a transaction's number, date and comment on its first
// row only, a correspondent branch without balances, the balance columns by
// the account's side, quantities, the display options word, the status line,
// the legal reference, the commands that the private settings allow and the
// transaction dialog stepping through the rows.
#include <gtest/gtest.h>

#include "accounting/account_dialogs.h"
#include "accounting/cache_scope.h"
#include "accounting/balance_cache.h"
#include "accounting/journal_cells.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "accounting/turnover_data.h"
#include "core/app_ini.h"
#include "core/date_text.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "core/utf8_text_stream.h"
#include "core/work_streams.h"
#include "db/engine/bde_fields.h"
#include "demo_list_fixture.h"
#include "reports/account_window_shell.h"
#include "reports/funds_movement_view.h"
#include "reports/journal_actions.h"
#include "reports/statement_view.h"
#include "reports/table_editing_options.h"
#include "reports/transaction_dialog.h"
#include "reports/view_cell_editor.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/core/scarce_memory_stream.h"
#include "ui/field_items.h"
#include "ui/input_fields.h"
#include "ui/overlay_editors.h"
#include "ui/record_dialog.h"
#include "tests/accounting/journal_fixture.h"
#include "account_windows_fixture.h"

using journal_test::JournalTest;


class FundsMovementTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    // The first options word the window reads: a stretching comment column
    // unless a test says otherwise.
    savedFirstWord = FirstOptionsWord();
    FirstOptionsWord() = kMovementStretchedComment;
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
    AccountWindowShell = TAccountWindowShell{};
    FirstOptionsWord() = savedFirstWord;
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
  TFundsMovementView* Open(const char* account, const char* correspondent = "", int days = 2) {
    TFundsMovementParams params;
    params.Account = ShortStr(account);
    params.Correspondent = ShortStr(correspondent);
    params.First = day;
    params.After = DayNumber(day + days);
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
  uint16_t savedFirstWord = 0;
};

// The running balance goes from the opening balance through every posting
// to the closing one; the total row holds the rows' sums.
TEST_F(FundsMovementTest, RunningBalancesBetweenOpeningAndTotalRows) {
  TFundsMovementView* view = Open("50");
  ASSERT_EQ(view->MovementCount(), 4);
  const struct {
    Money Debit, Credit, Balance;
    bool Continuation;
    const char* Code;
  } rows[] = {{1000, 0, 11007, false, "60"}, {250, 0, 11257, true, "62"}, {0, 100, 11157, true, "62"},
              {0, 300, 10857, false, "60"}};
  for (size_t i = 0; i < 4; ++i) {
    const TFundsMovementRow row = *view->MovementAt(int(i) + 1);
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
  ASSERT_EQ(branch->MovementCount(), 2);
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

// Deleting lists a transaction once per selected row (the block question
// counts the rows) and deletes it once; without "Add" and "Delete" in the
// private settings the commands are off.
TEST_F(FundsMovementTest, SelectedRowsListTheirTransactionsRowByRow) {
  TFundsMovementView* view = Open("50");
  EXPECT_FALSE(view->CommandEnabled(cmNewRow));
  EXPECT_FALSE(view->CommandEnabled(cmDeleteSelection));
  EXPECT_TRUE(view->CommandEnabled(cmEditRow));
  TableViewSelectAll(view);
  const int32_t first = view->MovementAt(1)->Transaction, second = view->MovementAt(4)->Transaction;
  EXPECT_EQ(view->SelectedTransactions(), (std::vector<int32_t>{first, first, first, second}));

  view->MayDelete = true;
  db_test::BoxAnswers = {IDYES};
  ExecuteCommand(view, cmDeleteSelection, true);
  ASSERT_EQ(db_test::Boxes.size(), 1u);
  EXPECT_EQ(db_test::Boxes[0].Text, FormatShort1(LoadResString(14247), ShortStr("4")).Str());
  EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP ORDER BY MCOMMENT"), std::vector<std::string>{"before the period"});
  EXPECT_EQ(view->MovementCount(), 0);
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
    EXPECT_GT(view->MovementCount(), 0) << code;
  }
  CacheScopeCaches = real;
  PlOstTable = nullptr;
}

namespace {

// The statement of the fixture's two days, as the main window opens it.
DayNumber StatementFirst = 0;
bool StatementDays(DayNumber& first, DayNumber& after) {
  first = StatementFirst;
  after = DayNumber(StatementFirst + 2);
  return true;
}

void TypeIntoCell(TViewCellEditor* editor, const std::string& text) {
  auto* control = static_cast<TTextOverlayEditor*>(editor->Editor);
  ASSERT_TRUE(control && control->Edit);
  SendMessageA(control->Edit->HWnd, EM_SETSEL, 0, -1);
  for (char c : text) SendMessageA(control->Edit->HWnd, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
}

DayNumber ClosedDate = 0;
bool ClosedBefore(DayNumber& date) {
  date = ClosedDate;
  return true;
}

}  // namespace

// Enter on a transaction's first row edits its date and content in the
// grid; the stored change moves it out of the period, and the window, the
// journal and the turnover statement all show it.
TEST_F(FundsMovementTest, EnterEditsTheTransactionInPlaceAndTheStatementFollows) {
  StatementFirst = day;
  StatementWorkingPeriod = StatementDays;
  auto statementCredit = [&] {
    TStatementOptions options;
    options.AtTop = true;
    auto* statement = new TStatementView(host, options);
    statement->W = 880;
    statement->H = 200;
    EXPECT_TRUE(statement->CreateHandle());
    EXPECT_TRUE(TableViewReload(statement));
    const Money credit = statement->Values["50"].CreditTurnover;
    DestroyWindow(statement->HWnd);
    return credit;
  };
  EXPECT_EQ(statementCredit(), 400);

  TFundsMovementView* view = Open("50");
  TViewCellEditor* editor = view->CellEditor;
  ASSERT_NE(editor, nullptr);
  const int32_t second = view->MovementAt(4)->Transaction;
  TableViewGoTo(view, 0, 4);
  SetFocus(view->HWnd);
  PressKey(view, VK_RETURN);
  ASSERT_NE(editor->Editor, nullptr) << "the row editor opens";
  EXPECT_EQ(std::make_pair(editor->Column, editor->Line), std::make_pair(1, 0)) << "at the date";
  auto backColor = [&] {
    auto* control = dynamic_cast<TColorOverlayEditor*>(editor->Editor);
    return control != nullptr ? control->BackColor : CLR_INVALID;
  };
  EXPECT_EQ(backColor(), GetSysColor(COLOR_BTNFACE)) << "the date stands out";
  // Tab: the document under the date, then the content.
  PressKeyIn(editor->Editor->HWnd, VK_TAB);
  PressKeyIn(editor->Editor->HWnd, VK_TAB);
  ASSERT_NE(editor->Editor, nullptr);
  EXPECT_EQ(editor->Column, 2);
  EXPECT_NE(backColor(), GetSysColor(COLOR_BTNFACE)) << "the content does not";
  TypeIntoCell(editor, "moved out");
  static_cast<TWordItem*>(editor->RecordEdit->Items[0])->Value = uint16_t(day + 5);
  PressKeyIn(editor->Editor->HWnd, VK_RETURN, true, true);
  EXPECT_TRUE(db_test::Boxes.empty());

  std::unique_ptr<TTransactionRecord> stored = journal->FindTransaction(second);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Date, DayNumber(day + 5));
  EXPECT_EQ(stored->Comment, "moved out");
  ShortStr moved;
  BdeDatePicture(DayNumber(day + 5), moved);
  EXPECT_EQ(Rows("SELECT OPER_NUMB FROM PROVOD WHERE MDATE='" + moved.Str() + "'"),
            std::vector<std::string>{std::to_string(second)})
      << "its posting went along";
  EXPECT_EQ(view->MovementCount(), 3) << "the window reloaded without it";
  EXPECT_EQ(view->Totals.CreditTurnover, 100);
  // The main window drops the turnover cache on the journal's notice.
  InvalidateTurnoverCache();
  EXPECT_EQ(statementCredit(), 100);
  StatementWorkingPeriod = nullptr;
}

// Enter before the closed period does nothing; a row the editor refuses (a
// further posting of a transaction) and the settings' switch send Enter
// to the transaction's dialog.
TEST_F(FundsMovementTest, EnterIsRefusedBeforeTheClosedPeriodOrFallsBackToTheDialog) {
  TFundsMovementView* view = Open("50");
  ClosedDate = DayNumber(day + 1);
  JournalHost.ClosedPeriodDate = ClosedBefore;
  {
    DialogAnswer answer(IDCANCEL, nullptr);
    TableViewGoTo(view, 0, 1);
    ExecuteCommand(view, cmOpenRow, true);
    EXPECT_FALSE(answer.Seen);
    EXPECT_EQ(view->CellEditor->Editor, nullptr);
    EXPECT_TRUE(db_test::Boxes.empty());
  }
  JournalHost = TJournalHost{};

  const uint16_t saved = TableEditingOptions();
  const struct {
    int row;
    uint16_t options;
    bool inPlace;
  } cases[] = {{2, 0, false}, {3, 0, false}, {1, kNoInPlaceFundsMovement, false}, {4, 0, true}};
  for (const auto& c : cases) {
    TableEditingOptions() = c.options;
    DialogAnswer answer(IDCANCEL, nullptr);
    TableViewGoTo(view, 0, c.row);
    ExecuteCommand(view, cmOpenRow, true);
    EXPECT_EQ(answer.Seen, !c.inPlace) << c.row;
    if (answer.Seen) EXPECT_EQ(answer.Title, LoadResString(14250).Str()) << c.row;
    EXPECT_EQ(view->CellEditor->Editor != nullptr, c.inPlace) << c.row;
    view->CellEditor->End();
  }
  TableEditingOptions() = saved;
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM HOZOP WHERE MCOMMENT = 'first'"), std::vector<std::string>{"1"});
}

namespace {

int MemoryRefusals = 0;
TBaseStream* ScarceMemory(int32_t size) {
  if (size > ScarceMemoryStream::kLimit) {
    ++MemoryRefusals;
    return nullptr;
  }
  return new ScarceMemoryStream;
}

std::vector<std::string> RowTexts(TFundsMovementView* view) {
  std::vector<std::string> rows;
  for (int row = 1; row <= view->MovementCount(); ++row) {
    const std::optional<TFundsMovementRow> item = view->MovementAt(row);
    if (!item) return rows;
    rows.push_back(std::to_string(item->Transaction) + "|" + std::to_string(item->Sequence) + "|" +
                   item->FirstCode.Str() + "|" + item->SecondCode.Str() + "|" + std::to_string(item->Continuation) +
                   "|" + std::to_string(item->Debit) + "|" + std::to_string(item->Credit) + "|" +
                   std::to_string(item->BalanceDebit) + "|" + std::to_string(item->BalanceCredit));
  }
  return rows;
}

}  // namespace

// A long period's rows outgrow memory and move to a temporary file; they
// read back as they were taken.
TEST_F(FundsMovementTest, ALongPeriodsRowsSpillToAFileAndReadBackEqual) {
  for (int i = 0; i < 40; ++i) Post(2 + i, {{"50", "60", Money(100 + i)}, {"62", "50", Money(3 * i + 1)}}, "many");
  TFundsMovementView* view = Open("50", "", 60);
  const std::vector<std::string> inMemory = RowTexts(view);
  ASSERT_EQ(inMemory.size(), 84u);
  ASSERT_GT(inMemory.size() * kMovementRowSize, size_t(ScarceMemoryStream::kLimit));

  MemoryRefusals = 0;
  MakeWorkMemoryStream = ScarceMemory;
  TableViewReload(view);
  EXPECT_GT(MemoryRefusals, 0) << "the rows outgrew memory and went to a file";
  EXPECT_EQ(RowTexts(view), inMemory);
  EXPECT_EQ(view->Totals.DebitTurnover, 1250 + 40 * 100 + 780);
  EXPECT_NE(Cells(view, 83).find("many"), std::string::npos) << "the last transaction's first row";
  DestroyWindow(view->HWnd);
  MakeWorkMemoryStream = DefaultWorkMemoryStream;
  EXPECT_TRUE(db_test::Boxes.empty());
}

// Rows that can be kept neither in memory nor in a file end the walk half
// way: the window is told it failed and shows no rows, and its totals are
// not those of the postings walked so far, the user having been told why.
TEST_F(FundsMovementTest, AWalkCutShortLeavesNoPartialTotals) {
  for (int i = 0; i < 40; ++i) Post(2 + i, {{"50", "60", Money(100 + i)}, {"62", "50", Money(3 * i + 1)}}, "many");
  TFundsMovementView* view = Open("50", "", 60);
  ASSERT_EQ(view->MovementCount(), 84);
  ASSERT_FALSE(view->LoadFailed);

  const std::uint8_t savedMode = WorkStreamMode();
  SetWorkStreamMode(0);  // memory only: nowhere to spill to
  MakeWorkMemoryStream = ScarceMemory;
  db_test::Boxes.clear();
  EXPECT_FALSE(TableViewReload(view));
  MakeWorkMemoryStream = DefaultWorkMemoryStream;
  SetWorkStreamMode(savedMode);
  EXPECT_TRUE(view->LoadFailed);
  EXPECT_EQ(view->MovementCount(), 0);
  for (Money value : {view->Totals.OpeningDebit, view->Totals.OpeningCredit, view->Totals.DebitTurnover,
                      view->Totals.CreditTurnover, view->Totals.ClosingDebit, view->Totals.ClosingCredit})
    EXPECT_EQ(value, 0);
  EXPECT_FALSE(db_test::Boxes.empty()) << "the failure is told";

  // Read again with room: the whole walk's totals.
  db_test::Boxes.clear();
  EXPECT_TRUE(TableViewReload(view));
  EXPECT_EQ(view->MovementCount(), 84);
  EXPECT_EQ(view->Totals.DebitTurnover, 1250 + 40 * 100 + 780);
  DestroyWindow(view->HWnd);
  EXPECT_TRUE(db_test::Boxes.empty());
}

namespace {

// A transaction whose postings carry quantities.
struct TQuantityPosting {
  const char* Debit;
  const char* Credit;
  Money Sum;
  double Quantity;
};

// The flags of the header cell of a column.
int32_t HeaderFlags(TFundsMovementView* view, int column) {
  TStringValueNode* list = view->RowItems(kHeaderRow);
  int32_t flags = -1;
  int index = 0;
  for (TListNode* node = list; node; node = node->Next, ++index)
    if (index == column) flags = static_cast<TStringValueNode*>(node)->Value;
  ListFreeAll(list);
  return flags;
}

}  // namespace

// An account kept in quantities shows a quantity column before each sum
// column, under a third header line; the rows, the running balance and
// the totals carry the quantities. Display option bit 2 turns them off.
TEST_F(FundsMovementTest, QuantitiesStandBeforeTheSumsUnlessTheOptionsTurnThemOff) {
  TAccountRecord goods("41", uint16_t(1 | kAccountQuantities), "goods");
  goods.Unit = ShortStr("kg");
  ASSERT_TRUE(AddAccountWithParents(*chart, goods));
  ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount("41"), 5000, 10, false));
  for (auto [offset, posting] : {std::pair{0, TQuantityPosting{"41", "60", 3000, 6}}, {1, {"62", "41", 1000, 2}}}) {
    auto transaction = Make(DayNumber(day + offset), {{posting.Debit, posting.Credit, posting.Sum}}, "goods");
    transaction->Postings[0]->Quantity = posting.Quantity;
    ASSERT_EQ(journal->AppendRecord(transaction.get()), kInsertOk);
  }
  TFundsMovementView* view = Open("41");
  ASSERT_TRUE(view->ShowQuantities);
  EXPECT_EQ(view->HeaderLineCount(), 3);
  // Number, date, comment, code, then quantity and sum of the debit and
  // credit turnovers and of the debit balance (an active account).
  ASSERT_EQ(view->ColumnCount(), 10);
  const std::string turnover = LoadResString(14475).Str(), balance = LoadResString(14481).Str();
  const std::string debit = LoadResString(14002).Str(), credit = LoadResString(14003).Str();
  const std::string quantity = LoadResString(14478).Str(), sum = LoadResString(14228).Str();
  const std::vector<std::string> headers = {turnover + "\r" + debit + "\r" + quantity, turnover + "\r" + debit + "\r" + sum,
                                            turnover + "\r" + credit + "\r" + quantity, turnover + "\r" + credit + "\r" + sum,
                                            balance + "\r" + debit + "\r" + quantity, balance + "\r" + debit + "\r" + sum};
  for (size_t i = 0; i < headers.size(); ++i) {
    EXPECT_EQ(TableViewShownCellText(view, int(i) + 4, kHeaderRow).Str(), headers[i]) << i;
    EXPECT_EQ(view->ColumnKind(int(i) + 4), 1) << i;
  }
  EXPECT_EQ(view->ColumnKind(3), 0);
  auto quantityText = [](Money s, double q) { return QuantityPriceTextFromSum("kg", s, q).Str(); };
  const TFundsMovementRow in = *view->MovementAt(1), out = *view->MovementAt(2);
  EXPECT_DOUBLE_EQ(in.DebitQuantity, 6);
  EXPECT_DOUBLE_EQ(in.BalanceDebitQuantity, 16);
  EXPECT_DOUBLE_EQ(out.CreditQuantity, 2);
  EXPECT_DOUBLE_EQ(out.BalanceDebitQuantity, 14);
  EXPECT_EQ(Cells(view, 1), TableViewShownCellText(view, 0, 1).Str() + "|" + TableViewShownCellText(view, 1, 1).Str() +
                                "|goods|60|" + quantityText(3000, 6) + "|" +
                                FormatMoney(3000).Str() + "|||" + quantityText(8000, 16) + "|" + FormatMoney(8000).Str());
  EXPECT_EQ(TableViewShownCellText(view, 6, 2).Str(), quantityText(1000, 2));
  EXPECT_DOUBLE_EQ(view->Totals.OpeningDebitQuantity, 10);
  EXPECT_DOUBLE_EQ(view->Totals.DebitTurnoverQuantity, 6);
  EXPECT_DOUBLE_EQ(view->Totals.CreditTurnoverQuantity, 2);
  EXPECT_DOUBLE_EQ(view->Totals.ClosingDebitQuantity, 14);
  EXPECT_EQ(TableViewShownCellText(view, 8, 0).Str(), quantityText(5000, 10)) << "the opening balance";
  EXPECT_EQ(TableViewShownCellText(view, 8, 3).Str(), quantityText(7000, 14)) << "the closing balance";

  FirstOptionsWord() = kMovementStretchedComment | kOptionNoQuantities;
  TableViewReload(view);
  EXPECT_FALSE(view->ShowQuantities);
  EXPECT_EQ(view->HeaderLineCount(), 2);
  EXPECT_EQ(view->ColumnCount(), 7);
  EXPECT_EQ(TableViewShownCellText(view, 4, kHeaderRow).Str(), turnover + "\r" + debit);
  EXPECT_EQ(view->MovementAt(1)->BalanceDebit, 8000);
}

// Bits 0-1 of the display options word choose the comment column (none,
// stretching, fixed), bits 10 and 13 the grid lines; the hints, the
// numeric columns and the in-place content follow the columns shown.
TEST_F(FundsMovementTest, TheDisplayOptionsWordLaysOutTheColumnsAndTheGrid) {
  const struct {
    uint16_t options;
    bool comment, stretching;
    uint16_t grid;
  } cases[] = {{0x0000, false, false, 0},
               {0x0001, true, true, 0},
               {0x0002, true, false, 0},
               {0x0003, true, true, 0},
               {0x0400, false, false, tvsVertLines},
               {0x1000, false, false, 0},
               {0x2000, false, false, tvsHorzLines},
               {0x2401, true, true, tvsVertLines | tvsHorzLines}};
  for (const auto& c : cases) {
    FirstOptionsWord() = c.options;
    TFundsMovementView* view = Open("50");
    const int code = c.comment ? 3 : 2;
    EXPECT_EQ(view->ColumnCount(), code + 4) << c.options;
    EXPECT_EQ(view->StyleWord & (tvsVertLines | tvsHorzLines), c.grid) << c.options;
    EXPECT_EQ(TableViewShownCellText(view, code, kHeaderRow).Str(), LoadResString(14483).Str()) << c.options;
    if (c.comment) {
      EXPECT_EQ(TableViewShownCellText(view, 2, kHeaderRow).Str(), LoadResString(14515).Str()) << c.options;
      EXPECT_EQ((HeaderFlags(view, 2) & tcStretch) != 0, c.stretching) << c.options;
    }
    int line = 0;
    EXPECT_EQ(view->CellHint(1, code, line).Str(), "60") << c.options;
    EXPECT_EQ(view->CellHint(1, code + 1, line).Str(), "first") << c.options;
    EXPECT_EQ(view->ColumnKind(code), 0) << c.options;
    EXPECT_EQ(view->ColumnKind(code + 1), 1) << c.options;
    EXPECT_EQ(view->TransactionCellEditable(1, 2), c.comment) << c.options;
    EXPECT_TRUE(view->TransactionCellEditable(1, 1)) << c.options;
    DestroyWindow(view->HWnd);
  }
}

// The status line names the current row's transaction in one line; the
// row's object is that transaction, none on the opening row.
TEST_F(FundsMovementTest, TheStatusLineAndTheRowObjectGiveTheRowsTransaction) {
  Post(1, {{"50", "62", 5}}, "two\nlines");
  TFundsMovementView* view = Open("50");
  TableViewGoTo(view, 0, view->MovementCount());
  EXPECT_EQ(view->StatusItems().front(), "two lines");
  TRootObject* object = TableViewCurrentRow(view);
  auto* transaction = dynamic_cast<TTransactionRecord*>(object);
  ASSERT_NE(transaction, nullptr);
  EXPECT_EQ(transaction->Comment, "two\nlines");
  DisposeObject(object);
  TableViewGoTo(view, 0, 0);
  EXPECT_EQ(TableViewCurrentRow(view), nullptr);
}

namespace {
std::vector<HWND> LookedUp;
}  // namespace

// 50016 is on while the legal reference knows the caption and looks up
// the text the window offers.
TEST_F(FundsMovementTest, TheLegalReferenceIsOfferedWhenItKnowsTheCaption) {
  LookedUp.clear();
  AccountWindowShell.LegalRefPresent = [](const ShortStr& caption) { return caption.Str().rfind("known ", 0) == 0; };
  AccountWindowShell.LegalRefOpenWindowText = [](HWND window) {
    LookedUp.push_back(window);
    return true;
  };
  SetWindowTextA(host->HWnd, "known");
  TFundsMovementView* view = Open("50");
  EXPECT_TRUE(view->CommandEnabled(cmLegalRefSelectedText));
  EXPECT_TRUE(ExecuteCommand(view, cmLegalRefSelectedText, false));
  EXPECT_EQ(LookedUp, std::vector<HWND>{view->HWnd});
  SetWindowTextA(host->HWnd, "other");
  TableViewReload(view);
  EXPECT_FALSE(view->CommandEnabled(cmLegalRefSelectedText));
}

// The transaction dialog opened with F4 steps with its previous and next
// buttons to the window's other transactions, writing the one it leaves;
// the window's current row goes along.
TEST_F(FundsMovementTest, TheDialogStepsThroughTheWindowsTransactions) {
  TFundsMovementView* view = Open("50");
  TableViewGoTo(view, 0, 1);
  std::vector<std::string> shown;
  std::vector<int> rows;
  auto look = [&](TTransactionDialogLink& dialog) {
    char text[256] = {};
    GetWindowTextA(dialog.Content->HWnd, text, sizeof text);
    auto enabled = [&](uint16_t command) {
      TDialogButton* button = dialog.BarButtonWithCommand(command);
      return button && button->HWnd && IsWindowEnabled(button->HWnd) ? "+" : "-";
    };
    shown.push_back(std::string(text) + enabled(kCmRecordPrevious) + enabled(kCmRecordNext));
    rows.push_back(view->CurRow);
  };
  auto click = [](TTransactionDialogLink& dialog, uint16_t command) {
    TDialogButton* button = dialog.BarButtonWithCommand(command);
    ASSERT_TRUE(button && button->HWnd);
    SendMessageA(button->HWnd, BM_CLICK, 0, 0);
  };
  DialogAnswer answer(IDOK, [&](TDialog& d) {
    auto& dialog = static_cast<TTransactionDialogLink&>(d);
    look(dialog);
    SetWindowTextA(dialog.Content->HWnd, "edited");
    dialog.UpdateControls();
    click(dialog, kCmRecordNext);
    look(dialog);
    click(dialog, kCmRecordPrevious);
    look(dialog);
  });
  ExecuteCommand(view, cmEditRow, true);
  ASSERT_TRUE(answer.Seen);
  EXPECT_EQ(shown, (std::vector<std::string>{"first-+", "second+-", "edited-+"}));
  EXPECT_EQ(rows, (std::vector<int>{1, 4, 1}));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM HOZOP WHERE MCOMMENT = 'edited'"), std::vector<std::string>{"1"});
}
