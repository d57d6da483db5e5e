// The record windows' cross table over a fixture journal: ten-day rows over
// a quarter, a balance carried through a period without postings, accounts
// as rows, two codes cut to their top level, a passive account's balance
// columns. Cells are checked against sums the database computes; the window
// shows them as money texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "accounting/balance_cache.h"
#include "accounting/catalog_record.h"
#include "accounting/journal_cells.h"
#include "accounting/money.h"
#include "core/date_text.h"
#include "core/period_steps.h"
#include "accounting/posting_filter.h"
#include "accounting/journal_services.h"
#include "accounting/opening_balances.h"
#include "accounting/transaction_records.h"
#include "accounting/program_tables.h"
#include "accounting/record_window_model.h"
#include "accounting/turnover_data.h"
#include "db/engine/bde_fields.h"
#include "core/res_text.h"
#include "accounting/account_dialogs.h"
#include "accounting/statement_services.h"
#include "reports/account_window_bindings.h"
#include "reports/account_window_opening.h"
#include "reports/account_window_shell.h"
#include "reports/statement_view.h"
#include "ui/application_base.h"
#include "ui/field_services.h"
#include "reports/record_window.h"
#include "reports/zo_form.h"
#include "reports/table_window.h"
#include "tests/ui/window_picture.h"
#include "ui/mdi_windows.h"
#include "tests/accounting/journal_fixture.h"

namespace {

DayNumber Date(int day, int month) { return EncodeDayNumber(day, month, 2026); }

class RecordWindows : public journal_test::ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    Fixture();
  }
  // Cash and bank, settlements with two sub-accounts each, a passive
  // capital account and an account no posting touches.
  void Fixture() {
    Account("50", 1, 20000);
    Account("51", 1, 1000000);
    Account("52", 1);
    Account("60", 3 | kAccountGroup);
    Account("60/1", 3);
    Account("60/2", 3);
    Account("62", 3 | kAccountGroup);
    Account("62/1", 3);
    Account("62/2", 3);
    Account("80", 2, -1020000);
    Post(Date(5, 1), "51", "62/1", 100000);
    Post(Date(8, 1), "51", "62/2", 2550);
    Post(Date(15, 1), "51", "50", 5000);
    Post(Date(3, 2), "60/1", "51", 70000);
    Post(Date(25, 3), "51", "62/1", 25000);
    Post(Date(25, 3), "50", "80", 1234);
    Post(Date(2, 4), "51", "62/1", 999);  // after the quarter
  }
  TRecordWindowModel Model(const char* accounts, uint16_t flags, uint8_t step, int rowLevel = 1, int columnLevel = 1) {
    TRecordWindowOptions options;
    SetCountedText(options.Accounts, accounts);
    options.PeriodStart = Date(1, 1);
    options.PeriodEnd = Date(1, 4);
    options.Flags = flags;
    options.PeriodStep = step;
    options.RowLevel = uint16_t(rowLevel);
    options.ColumnLevel = uint16_t(columnLevel);
    return TRecordWindowModel(options);
  }
  Money Sum(const TRecordWindowModel& model, int row, uint8_t kind, const std::string& code = {}) {
    const TRecordCell* cell = model.Cell(row, model.ColumnOf(kind, code));
    return cell ? cell->Sum : -1;
  }
};

TEST_F(RecordWindows, TenDayRowsOverAQuarterWithCorrespondents) {
  TRecordWindowModel model = Model("51", rwDebitSide | rwDebitCorrespondents, 4, 1, 0);
  ASSERT_EQ(model.Reload(), TRecordReloadResult::Done);
  EXPECT_FALSE(model.Multi);
  ASSERT_EQ(model.Columns.size(), 3u);
  EXPECT_EQ(model.Columns[0].Code, "50");
  EXPECT_EQ(model.Columns[1].Code, "62") << "correspondents cut to the column level";
  EXPECT_EQ(model.Columns[2].Kind, rcTotalDebit);
  // Ten-day parts with debit postings only (3 February credits 51), then the total.
  struct Expected {
    DayNumber Start, End;
  } rows[] = {{Date(1, 1), Date(10, 1)}, {Date(11, 1), Date(20, 1)}, {Date(21, 3), Date(31, 3)}};
  ASSERT_EQ(model.Rows.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    const TRecordRow& row = model.Rows[size_t(i)];
    EXPECT_EQ(row.Kind, rrSubPeriod);
    EXPECT_EQ(row.Start, rows[i].Start) << i;
    EXPECT_EQ(row.End, rows[i].End) << i;
    for (const char* correspondent : {"50", "62"})
      EXPECT_EQ(Sum(model, i, rcDebitCorrespondent, correspondent), SqlSum("51", correspondent, row.Start, row.End))
          << i << " " << correspondent;
    EXPECT_EQ(Sum(model, i, rcTotalDebit), SqlSum("51", "", row.Start, row.End)) << i;
  }
  const int total = 3;
  EXPECT_EQ(model.Rows[3].Kind, rrGrandTotal);
  EXPECT_EQ(Sum(model, total, rcDebitCorrespondent, "62"), 127550);
  EXPECT_EQ(Sum(model, total, rcTotalDebit), SqlSum("51", "", Date(1, 1), Date(31, 3)));
  TTurnoverRecord record;
  ASSERT_TRUE(GetAccountTurnover("51", Date(1, 1), Date(1, 4), &record));
  EXPECT_EQ(Sum(model, total, rcTotalDebit), record.DebitTurnover);
}

// Months with balances: February has no debit posting of 51; with the keep
// flag it stays and shows January's closing balance, without it vanishes.
TEST_F(RecordWindows, BalanceCarriedThroughAPeriodWithoutPostings) {
  TRecordWindowModel kept = Model("51", rwDebitSide | rwBalances | rwKeepEmptyPeriods, 5);
  ASSERT_EQ(kept.Reload(), TRecordReloadResult::Done);
  ASSERT_EQ(kept.Rows.size(), 5u);  // opening, three months, total
  EXPECT_EQ(kept.Rows[0].Kind, rrOpening);
  EXPECT_EQ(Sum(kept, 0, rcClosingDebit), 1000000) << "the opening row shows the opening balance";
  EXPECT_EQ(kept.ColumnOf(rcClosingCredit), -1) << "an active account has debit balances only";
  const Money january = 1000000 + SqlSum("51", "", Date(1, 1), Date(31, 1)) - SqlSum("", "51", Date(1, 1), Date(31, 1));
  EXPECT_EQ(Sum(kept, 1, rcClosingDebit), january);
  EXPECT_FALSE(kept.Rows[2].Counted);
  EXPECT_EQ(Sum(kept, 2, rcClosingDebit), january) << "carried from the row above";
  EXPECT_EQ(Sum(kept, 2, rcTotalDebit), 0);
  TTurnoverRecord record;
  ASSERT_TRUE(GetAccountTurnover("51", Date(1, 1), Date(1, 4), &record));
  EXPECT_EQ(Sum(kept, 3, rcClosingDebit), record.ClosingDebit);
  EXPECT_EQ(Sum(kept, 4, rcClosingDebit), record.ClosingDebit);

  TRecordWindowModel dropped = Model("51", rwDebitSide | rwBalances, 5);
  ASSERT_EQ(dropped.Reload(), TRecordReloadResult::Done);
  ASSERT_EQ(dropped.Rows.size(), 4u);
  EXPECT_EQ(dropped.Rows[2].Start, Date(1, 3));
}

// Flag bit 4 keeps the sub-periods without postings, balances or not.
TEST_F(RecordWindows, EmptySubPeriodsStayWithTheirFlagAlone) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    TRecordWindowModel model = Model("51", rwDebitSide | (keep ? rwKeepEmptyPeriods : 0), 5);
    ASSERT_EQ(model.Reload(), TRecordReloadResult::Done);
    // January, February (only a credit of 51) and March, then the total.
    ASSERT_EQ(model.Rows.size(), keep ? 4u : 3u);
    EXPECT_EQ(model.Rows[1].Start, keep ? Date(1, 2) : Date(1, 3));
  }
}

TEST_F(RecordWindows, AccountsAsRowsWithBalances) {
  TRecordWindowModel model = Model("5*", rwDebitSide | rwCreditSide | rwBalances | rwAccountsAsRows, 4);
  ASSERT_EQ(model.Reload(), TRecordReloadResult::Done);
  EXPECT_TRUE(model.Multi);
  // 52 has neither postings nor a balance.
  ASSERT_EQ(model.Rows.size(), 3u);
  EXPECT_EQ(model.Rows[0].Code, "50");
  EXPECT_EQ(model.Rows[1].Code, "51");
  EXPECT_EQ(model.Rows[2].Kind, rrGrandTotal);
  Money closingTotal = 0;
  for (int i = 0; i < 2; ++i) {
    const std::string code = model.Rows[size_t(i)].Code;
    TTurnoverRecord record;
    ASSERT_TRUE(GetAccountTurnover(code, Date(1, 1), Date(1, 4), &record));
    EXPECT_EQ(Sum(model, i, rcOpeningDebit), record.OpeningDebit) << code;
    EXPECT_EQ(Sum(model, i, rcClosingDebit), record.ClosingDebit) << code;
    EXPECT_EQ(Sum(model, i, rcTotalDebit), SqlSum(code, "", Date(1, 1), Date(31, 3))) << code;
    EXPECT_EQ(Sum(model, i, rcTotalCredit), SqlSum("", code, Date(1, 1), Date(31, 3))) << code;
    closingTotal += record.ClosingDebit;
  }
  EXPECT_EQ(Sum(model, 2, rcClosingDebit), closingTotal);
  EXPECT_EQ(Sum(model, 2, rcTotalDebit), SqlSum("50", "", Date(1, 1), Date(31, 3)) + SqlSum("51", "", Date(1, 1), Date(31, 3)));
}

// "60;62" with row level 0: the sub-accounts' rows gather under the top
// codes, each code's rows once and its balance counted once.
TEST_F(RecordWindows, TwoCodesCutToTheirTopLevel) {
  TRecordWindowModel model = Model("60;62", rwDebitSide | rwCreditSide | rwBalances, 6, 0);
  ASSERT_EQ(model.Reload(), TRecordReloadResult::Done);
  int headings = 0, totals = 0;
  for (const TRecordRow& row : model.Rows) {
    headings += row.Kind == rrHeading;
    totals += row.Kind == rrAccountTotal;
    if (row.Kind != rrGrandTotal) EXPECT_TRUE(row.Code == "60" || row.Code == "62") << row.Code;
  }
  EXPECT_EQ(headings, 2);
  EXPECT_EQ(totals, 2);
  const int total62 = model.RowOf(rrAccountTotal, "62");
  ASSERT_GE(total62, 0);
  EXPECT_EQ(Sum(model, total62, rcTotalCredit), SqlSum("", "62", Date(1, 1), Date(31, 3)));
  TTurnoverRecord r60, r62;
  ASSERT_TRUE(GetAccountTurnover("60", Date(1, 1), Date(1, 4), &r60));
  ASSERT_TRUE(GetAccountTurnover("62", Date(1, 1), Date(1, 4), &r62));
  const int grand = model.RowOf(rrGrandTotal, {});
  EXPECT_EQ(Sum(model, grand, rcClosingCredit), r60.ClosingCredit + r62.ClosingCredit);
  EXPECT_EQ(Sum(model, grand, rcClosingDebit), r60.ClosingDebit + r62.ClosingDebit);
}

TEST_F(RecordWindows, PassiveAccountHasCreditBalanceColumnsOnly) {
  TRecordWindowModel model = Model("80", rwCreditSide | rwBalances, 5);
  ASSERT_EQ(model.Reload(), TRecordReloadResult::Done);
  EXPECT_EQ(model.UnionType, 2);
  EXPECT_EQ(model.ColumnOf(rcClosingDebit), -1);
  ASSERT_GE(model.ColumnOf(rcClosingCredit), 0);
  TTurnoverRecord record;
  ASSERT_TRUE(GetAccountTurnover("80", Date(1, 1), Date(1, 4), &record));
  EXPECT_EQ(Sum(model, model.RowOf(rrGrandTotal, {}), rcClosingCredit), record.ClosingCredit);
  EXPECT_EQ(record.ClosingCredit, 1020000 + 1234);

  TRecordWindowModel missing = Model("99", rwDebitSide, 5);
  EXPECT_EQ(missing.Reload(), TRecordReloadResult::MissingAccount);
  EXPECT_EQ(missing.MissingCode, "99");
  EXPECT_TRUE(missing.Rows.empty());
}

void Pump() {
  MSG msg{};
  for (int i = 0; i < 3; ++i)
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
}

TEST_F(RecordWindows, WindowShowsTheTableAsMoneyTexts) {
  auto* frame = new TMdiFrameWindow("Frame", nullptr);
  frame->X = frame->Y = 0;
  frame->W = 1000;
  frame->H = 600;
  ASSERT_TRUE(frame->CreateHandle());
  ShowWindow(frame->HWnd, SW_SHOW);
  TRecordWindowOptions options;
  SetCountedText(options.Accounts, "51");
  options.PeriodStart = Date(1, 1);
  options.PeriodEnd = Date(1, 4);
  options.Flags = rwDebitSide | rwDebitCorrespondents | rwCreditSide | rwBalances;
  options.PeriodStep = 5;
  options.Kind = 1;
  TTableWindow* window = MakeRecordWindow(frame->ClientWnd, options);
  ASSERT_NE(window, nullptr);
  MoveWindow(window->HWnd, 0, 0, 980, 400, TRUE);
  Pump();
  auto* view = dynamic_cast<TRecordWindowView*>(window->View);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetTitle(), ZOFormCaption(LoadResString(14532), ShortStr("51")));
  // A correspondent account is named as the other account windows name it.
  TRecordWindowOptions withSecond = options;
  SetCountedText(withSecond.SecondCode, "62");
  EXPECT_EQ(RecordWindowTitle(withSecond).Str(), ZOFormCaption(LoadResString(14532), ShortStr("51")).Str() + " " +
                                                     LoadResString(15121).Str() + " 62 \"" +
                                                     AccountNameOneLine(*chart->FindAccount("62")).Str() + "\"");
  // Date, the correspondents 50 and 62 (cut to level 0), the debit total,
  // the credit total and the closing debit balance.
  ASSERT_EQ(view->Leads.size(), 1u);
  ASSERT_EQ(view->Model.Columns.size(), 5u);
  EXPECT_EQ(TableViewShownCellText(view, 1, kHeaderRow).Str(), LoadResString(14486).Str() + "\r\n50");
  const int january = 1;  // after the opening row
  EXPECT_EQ(TableViewShownCellText(view, 2, january).Str(), FormatMoney(SqlSum("51", "62", Date(1, 1), Date(31, 1))).Str());
  EXPECT_EQ(TableViewShownCellText(view, 3, january).Str(), FormatMoney(SqlSum("51", "", Date(1, 1), Date(31, 1))).Str());
  EXPECT_TRUE(TableViewShownCellText(view, 4, january).Empty()) << "no credit in January";
  EXPECT_EQ(TableViewShownCellText(view, 4, 2).Str(), FormatMoney(SqlSum("", "51", Date(1, 2), Date(28, 2))).Str());
  TTurnoverRecord record;
  ASSERT_TRUE(GetAccountTurnover("51", Date(1, 1), Date(1, 4), &record));
  const int total = view->RowCount() - 1;
  EXPECT_EQ(TableViewShownCellText(view, 0, total).Str(), LoadResString(14225).Str());
  EXPECT_EQ(TableViewShownCellText(view, 5, total).Str(), FormatMoney(record.ClosingDebit).Str());
  // A posting made elsewhere shows after the reload notice.
  Post(Date(10, 2), "51", "50", 300);
  InvalidateTurnoverCache();
  uint16_t command = cmRecordWindowReload;
  view->DoCommand(command);
  EXPECT_EQ(TableViewShownCellText(view, 1, 2).Str(), FormatMoney(300).Str());
  if (const char* shots = std::getenv("LV_SCREENSHOT_DIR")) {
    RedrawWindow(frame->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    SaveWindowPicture(frame->HWnd, std::string(shots) + "/record-window.bmp");
  }
  DisposeObject(frame);
}

// A record window under an MDI frame, for the tests of its commands.
class RecordWindowCommands : public RecordWindows {
 protected:
  void SetUp() override {
    RecordWindows::SetUp();
    savedDisplay = JournalDisplayOptions();
    Opened.clear();
    AccountingWindowHooks.OpenFundsMovement = [](const ShortStr& account, const ShortStr& correspondent,
                                                 DayNumber first, DayNumber last, uint8_t, uint8_t) -> TWindowBase* {
      Opened.push_back({account.Str(), correspondent.Str(), first, last});
      return nullptr;
    };
    frame = new TMdiFrameWindow("Frame", nullptr);
    frame->W = 1000;
    frame->H = 600;
    ASSERT_TRUE(frame->CreateHandle());
  }
  void TearDown() override {
    if (frame) DisposeObject(frame);
    AccountingWindowHooks.OpenFundsMovement = nullptr;
    AccountWindowShell = TAccountWindowShell{};
    JournalDisplayOptions() = savedDisplay;
    RecordWindows::TearDown();
  }
  TRecordWindowView* OpenView(const char* accounts, uint16_t flags, uint8_t step, const char* second = "",
                              bool restoreFilter = false) {
    TRecordWindowOptions options;
    SetCountedText(options.Accounts, accounts);
    SetCountedText(options.SecondCode, second);
    options.PeriodStart = Date(1, 1);
    options.PeriodEnd = Date(1, 4);
    options.Flags = flags;
    options.PeriodStep = step;
    options.RowLevel = 0;
    options.Kind = 1;
    options.RestoreFilter = restoreFilter ? 1 : 0;
    TTableWindow* window = MakeRecordWindow(frame->ClientWnd, options);
    EXPECT_NE(window, nullptr);
    return window ? dynamic_cast<TRecordWindowView*>(window->View) : nullptr;
  }
  struct TOpened {
    std::string account, correspondent;
    DayNumber first = 0, last = 0;
    bool operator==(const TOpened&) const = default;
  };
  static inline std::vector<TOpened> Opened;
  TMdiFrameWindow* frame = nullptr;
  uint16_t savedDisplay = 0;
};

// The grid lines follow the program options, as in the statements.
TEST_F(RecordWindowCommands, GridLinesFollowTheOptions) {
  const uint16_t saved = FirstOptionsWord();
  for (auto [word, lines] : {std::pair<uint16_t, uint16_t>{0, 0}, {0x3000, tvsVertLines | tvsHorzLines}}) {
    FirstOptionsWord() = word;
    TRecordWindowView* view = OpenView("51", rwDebitSide | rwCreditSide, 5);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->StyleWord & (tvsVertLines | tvsHorzLines), lines) << word;
  }
  FirstOptionsWord() = saved;
}

// Enter opens the funds movement of the current cell: the row's account
// (the analysed one on the total row; without either, the correspondent),
// a correspondent column's code, else the window's second code, and a
// sub-period row's own period.
TEST_F(RecordWindowCommands, EnterOpensTheFundsMovementOfTheCell) {
  const uint16_t flags = rwDebitSide | rwDebitCorrespondents | rwCreditSide | rwBalances;
  TRecordWindowView* view = OpenView("51", flags, 5, "80");
  ASSERT_NE(view, nullptr);
  const int leads = int(view->Leads.size());
  const int total = view->RowCount() - 1;
  struct Case {
    int row;
    int column;  // of the matrix
    TOpened opened;
  };
  const Case cases[] = {
      {1, view->Model.ColumnOf(rcDebitCorrespondent, "62"), {"51", "62", Date(1, 1), Date(31, 1)}},
      {2, view->Model.ColumnOf(rcTotalCredit), {"51", "80", Date(1, 2), Date(28, 2)}},
      {total, view->Model.ColumnOf(rcDebitCorrespondent, "50"), {"51", "50", Date(1, 1), Date(31, 3)}},
      {0, view->Model.ColumnOf(rcClosingDebit), {"51", "80", Date(1, 1), Date(31, 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ASSERT_GE(c.column, 0);
    Opened.clear();
    view->CurRow = c.row;
    view->CurColumn = leads + c.column;
    ASSERT_TRUE(view->CommandEnabled(cmRecordWindowOpenCell));
    uint16_t command = cmRecordWindowOpenCell;
    view->DoCommand(command);
    EXPECT_EQ(command, 0);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], c.opened);
  }
  // Several accounts: the grand total row has no account of its own.
  TRecordWindowView* several = OpenView("50;51", rwDebitSide | rwDebitCorrespondents, 5);
  ASSERT_NE(several, nullptr);
  Opened.clear();
  several->CurRow = several->RowCount() - 1;
  several->CurColumn = int(several->Leads.size()) + several->Model.ColumnOf(rcDebitCorrespondent, "62");
  uint16_t command = cmRecordWindowOpenCell;
  several->DoCommand(command);
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0], (TOpened{"62", "", Date(1, 1), Date(31, 3)}));
}

// Transaction rows show the document number under the date when the journal
// shows it; a window holding a temporary filter gives it back as it closes;
// the legal-reference command follows the link's answer for the caption.
TEST_F(RecordWindowCommands, DocumentFilterAndLegalReference) {
  auto transaction = Make(Date(12, 2), {{"51", "80", 4321}});
  TransactionSetDocument(*transaction, "N-17");
  ASSERT_EQ(journal->AppendRecord(transaction.get()), kInsertOk);
  static int restored = 0;
  static std::vector<std::string> asked;
  restored = 0;
  AccountWindowShell.RestoreFilter = [] { ++restored; };
  AccountWindowShell.LegalRefPresent = [](const ShortStr& caption) { return caption.Str().find("51") != std::string::npos; };
  AccountWindowShell.LegalRefOpen = [](const ShortStr& caption) { asked.push_back(caption.Str()); };
  for (uint16_t display : {uint16_t(0), uint16_t(kJournalShowDocument)}) {
    JournalDisplayOptions() = display;
    TRecordWindowView* view = OpenView("51", rwDebitSide | rwCreditSide, 0, "", true);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->Model.TransactionsMode);
    // The number and the next column stay when the view scrolls sideways.
    EXPECT_EQ(view->FixedColumnCount(), 2);
    int row = -1;
    for (size_t r = 0; r < view->Model.Rows.size(); ++r)
      if (view->Model.Rows[r].Document == "N-17") row = int(r);
    ASSERT_GE(row, 0);
    const int date = int(view->Leads.size()) - 1;
    ShortStr shown;
    DayNumberToShortText(Date(12, 2), shown);
    EXPECT_EQ(TableViewShownCellText(view, date, row).Str(), display ? shown.Str() + "\r\nN-17" : shown.Str());
    Pump();
    EXPECT_TRUE(view->CommandEnabled(cmRecordWindowLegalRef));
    asked.clear();
    uint16_t command = cmRecordWindowLegalRef;
    view->DoCommand(command);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], view->GetCaption().Str());
    DisposeObject(view->Parent);
  }
  EXPECT_EQ(restored, 2);
  // A window over another account: the link does not know its caption.
  // The status names the period, and the filter while one restricts the
  // journal.
  TPostingFilter filter;
  filter.SwitchOn();
  journal->Filter = &filter;
  TRecordWindowView* other = OpenView("50", rwDebitSide | rwCreditSide, 5);
  journal->Filter = nullptr;
  ASSERT_NE(other, nullptr);
  Pump();
  EXPECT_FALSE(other->CommandEnabled(cmRecordWindowLegalRef));
  EXPECT_EQ(other->FixedColumnCount(), 1);
  ShortStr period;
  PeriodCaption(Date(1, 1), Date(1, 4), period);
  const std::vector<std::string> status = other->StatusItems();
  ASSERT_GE(status.size(), 2u);
  EXPECT_EQ(status[0], period.Str());
  EXPECT_EQ(status[1], LoadResString(14241).Str());
  DisposeObject(other->Parent);
  EXPECT_EQ(restored, 2) << "opened without the restore flag";
}

// In transactions mode the total row is labelled in the date column; the
// date column is a date and the matrix numbers to the table (the status
// line adds a selection up); quantities show as the program writes them.
TEST_F(RecordWindowCommands, TransactionRowsWithTheirTotalAndNumbers) {
  Account("41", 1 | kAccountQuantities);
  Post(Date(6, 1), "41", "51", 100, 0.0004);
  TRecordWindowView* view = OpenView("51", rwDebitSide | rwCreditSide, 0);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->Model.TransactionsMode);
  ASSERT_EQ(view->Leads.size(), 2u);  // number, date
  const int total = view->RowCount() - 1;
  EXPECT_EQ(TableViewShownCellText(view, 1, total).Str(), LoadResString(14225).Str());
  EXPECT_EQ(view->ColumnKind(0), 0);
  EXPECT_EQ(view->ColumnKind(1), 2);
  EXPECT_EQ(view->ColumnKind(2), 1);
  TableViewGoTo(view, 2, 0);
  EXPECT_FALSE(TableViewStatusSum(view).empty());
  DisposeObject(view->Parent);

  TRecordWindowView* goods = OpenView("41", rwDebitSide, 5);
  ASSERT_NE(goods, nullptr);
  const int january = 0;  // no balances: no opening row
  EXPECT_EQ(TableViewShownCellText(goods, 1, january).Str(),
            FormatMoney(100).Str() + "\r\n" + QuantityWithUnitText("", 0.0004).Str());
  DisposeObject(goods->Parent);
}

// Value columns share the widest text's width; with the own-widths flag
// each correspondent column keeps its own.
TEST_F(RecordWindowCommands, ColumnWidthsSharedOrOwn) {
  Post(Date(20, 3), "51", "62/2", 1234567890123456);
  for (uint16_t own : {uint16_t(0), uint16_t(rwOwnWidths)}) {
    SCOPED_TRACE(own);
    TRecordWindowView* view = OpenView("51", rwDebitSide | rwDebitCorrespondents | rwCreditSide | own, 6);
    ASSERT_NE(view, nullptr);
    const int wide = int(FormatMoney(1234567890123456 + 100000 + 2550 + 25000).Str().size());
    const int cash = view->ColumnWidths[size_t(view->Model.ColumnOf(rcDebitCorrespondent, "50"))];
    const int settlements = view->ColumnWidths[size_t(view->Model.ColumnOf(rcDebitCorrespondent, "62"))];
    const int debit = view->ColumnWidths[size_t(view->Model.ColumnOf(rcTotalDebit))];
    EXPECT_GE(settlements, wide);
    EXPECT_EQ(debit, settlements);
    // A value column is at least as wide as its header's word.
    EXPECT_GE(cash, int(LoadResString(14486).Str().size()));
    if (own)
      EXPECT_LT(cash, settlements);
    else
      EXPECT_EQ(cash, settlements);
    DisposeObject(view->Parent);
  }
}

// The kind commands and the account windows' choices open record windows
// from the kind's default form, with the account, the second code and the
// flags given; a statement chosen for a leaf lists its parent's level with
// the leaf current. The frame is the program's main window here.
TEST_F(RecordWindowCommands, ChoicesOpenFromTheDefaultForms) {
  auto* app = new TApplicationBase("record windows");
  app->MainWindow = frame;
  static std::unique_ptr<TZOForm> forms[kZOFormWindowKinds];
  for (int kind = 0; kind < kZOFormWindowKinds; ++kind) forms[kind] = TZOForm::CreateNew(uint8_t(kind));
  ZOFormShellHooks.DefaultForm = [](int kind) -> TZOForm* { return forms[kind].get(); };
  StatementWorkingPeriod = [](DayNumber& first, DayNumber& after) {
    first = Date(1, 1);
    after = Date(1, 4);
    return true;
  };
  struct Case {
    int choice;
    uint16_t flags;
  };
  for (const Case& c : {Case{awRecordKind0, 0x0C}, Case{awRecordKind0 + 1, 0x03}, Case{awRecordKind0 + 2, 0x67},
                        Case{awRecordKind0 + 3, 0x102F}}) {
    SCOPED_TRACE(c.choice);
    TAccountWindowRequest request;
    request.Code = ShortStr("51");
    request.Second = ShortStr("62");
    request.Start = Date(1, 2);
    request.End = Date(1, 3);
    request.RestoreFilter = true;
    auto* window = dynamic_cast<TTableWindow*>(OpenAccountWindowOfChoice(c.choice, request));
    ASSERT_NE(window, nullptr);
    auto* view = dynamic_cast<TRecordWindowView*>(window->View);
    ASSERT_NE(view, nullptr);
    const TRecordWindowOptions& options = view->Model.Options;
    EXPECT_EQ(CountedText(options.Accounts), "51");
    EXPECT_EQ(CountedText(options.SecondCode), "62");
    EXPECT_EQ(options.Flags, c.flags);
    EXPECT_EQ(options.Kind, c.choice - awRecordKind0);
    EXPECT_EQ(options.PeriodStart, Date(1, 2));
    EXPECT_EQ(options.PeriodEnd, Date(1, 3));
    EXPECT_EQ(options.RestoreFilter, 1);
    EXPECT_EQ(options.KeepOnRefresh, 0);
    DisposeObject(window);
  }
  // the account chosen (or named by another program's link topic) stays out
  // of the user's saved forms
  for (int kind = 0; kind < kZOFormWindowKinds; ++kind)
    EXPECT_EQ(*forms[kind], *TZOForm::CreateNew(uint8_t(kind))) << kind;
  EXPECT_EQ(OpenRecordWindowByKind(ShortStr("51"), ShortStr(), Date(1, 1), Date(1, 4), 5, false, false, false),
            nullptr);

  // A leaf's statement: the parent's level, the leaf current, by letter
  // kept on refresh; each by letter a window of its own.
  auto statements = [&] {
    std::vector<TStatementView*> found;
    if (TWindowBase* last = frame->ClientWnd->ChildList) {
      TWindowBase* child = last;
      do {
        child = child->Sibling;
        if (auto* table = dynamic_cast<TTableWindow*>(child))
          if (auto* view = dynamic_cast<TStatementView*>(table->View)) found.push_back(view);
      } while (child != last);
    }
    return found;
  };
  ASSERT_TRUE(OpenAccountWindowByLetter(nullptr, ShortStr("62/2"), "S"));
  ASSERT_EQ(statements().size(), 1u);
  TStatementView* statement = statements()[0];
  EXPECT_EQ(statement->CurrentCode.Str(), "62");
  EXPECT_TRUE(statement->Balance);
  EXPECT_TRUE(statement->Options.KeepOnRefresh);
  ASSERT_NE(statement->RowAt(statement->CurRow), nullptr);
  EXPECT_EQ(statement->RowAt(statement->CurRow)->Code.Str(), "62/2");
  ASSERT_TRUE(OpenAccountWindowByLetter(nullptr, ShortStr("62"), "\xD1"));
  ASSERT_EQ(statements().size(), 2u) << "duplicates allowed";

  // The menu commands of the statements reach their windows through the
  // bound hooks: at the top, over the working period, by kind and help.
  const TAccountingWindowHooks hooks = AccountingWindowHooks;
  const FieldServices fields = FieldHelpers;
  const auto editForm = EditDefaultAccountForm;
  BindAccountWindows();
  // The menu's statement comes forward while one is open, else opens.
  auto* forward = dynamic_cast<TTableWindow*>(OpenBalanceStatement(ShortStr(), 1));
  ASSERT_NE(forward, nullptr);
  const std::vector<TStatementView*> open = statements();
  EXPECT_EQ(open.size(), 2u);
  EXPECT_NE(std::find(open.begin(), open.end(), forward->View), open.end());
  for (TStatementView* view : open) DisposeObject(view->Parent);
  struct Command {
    TWindowBase* (*open)(const ShortStr&, uint8_t);
    uint16_t kind;
    int16_t help;
    bool balance;
  };
  for (const Command& c : {Command{OpenTurnoverStatement, 82, 601, false}, Command{OpenBalanceStatement, 83, 602, true}}) {
    SCOPED_TRACE(c.kind);
    auto* window = dynamic_cast<TTableWindow*>(c.open(ShortStr(), 1));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Kind, c.kind);
    EXPECT_EQ(window->HelpIdValue, c.help);
    auto* view = dynamic_cast<TStatementView*>(window->View);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->AtTop);
    EXPECT_EQ(view->Balance, c.balance);
    EXPECT_EQ(view->Start, Date(1, 1));
    EXPECT_EQ(view->End, Date(1, 4));
    DisposeObject(window);
  }
  AccountingWindowHooks = hooks;
  FieldHelpers = fields;
  EditDefaultAccountForm = editForm;

  StatementWorkingPeriod = nullptr;
  BalanceCacheFree();
  ZOFormShellHooks.DefaultForm = nullptr;
  for (auto& form : forms) form.reset();
  app->MainWindow = nullptr;
  DisposeObject(frame);
  frame = nullptr;
  DisposeObject(app);
}

}  // namespace
