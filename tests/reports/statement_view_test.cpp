// The turnover and balance statements over a small chart and journal in real
// windows: every row's figures against the turnover data and the database's
// own sums, the totals, the column sets by statement and parent side, the
// rows a statement drops, and walking down a group and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "accounting/account_dialogs.h"
#include "accounting/balance_cache.h"
#include "accounting/journal_services.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/money.h"
#include "accounting/program_tables.h"
#include "accounting/statement_services.h"
#include "accounting/turnover_data.h"
#include "core/res_text.h"
#include "demo_list_fixture.h"
#include "reports/account_window_opening.h"
#include "reports/account_window_shell.h"
#include "reports/statement_view.h"
#include "ui/grid_controls.h"
#include "tests/accounting/journal_fixture.h"
#include "account_windows_fixture.h"

namespace {

DayNumber Date(int day, int month) { return EncodeDayNumber(day, month, 2026); }
// February is the working period.
bool February(DayNumber& first, DayNumber& after) {
  first = Date(1, 2);
  after = Date(1, 3);
  return true;
}

// What the windows opened from a statement asked of the shell.
struct TOpenedMovement {
  std::string account, correspondent;
  DayNumber first = 0, last = 0;
  uint8_t ownFilter = 0;
  bool operator==(const TOpenedMovement&) const = default;
};
std::vector<TOpenedMovement> OpenedMovements;
std::vector<std::string> TemporaryFilters;
int FiltersRestored = 0;
bool MainEnabled = true;
TWindowBase* OpenedWindow = nullptr;  // what the funds movement answers

// The window choice, when shown, answers this position with OK (Cancel
// for awCancelled); one answer per showing.
int ChoiceAnswer = awCancelled;
TDialog* ShownChoice = nullptr;
int ChoicesShown = 0;
void CALLBACK AnswerChoice(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  TDialog* dialog = std::exchange(ShownChoice, nullptr);
  if (dialog == nullptr) return;
  if (ChoiceAnswer == awCancelled) {
    PostMessageA(dialog->HWnd, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  static_cast<TAccountListChoiceDialog*>(dialog)->Group->SetData(uint16_t(ChoiceAnswer));
  PostMessageA(dialog->HWnd, WM_COMMAND, IDOK, 0);
}
void Answer(int position) { ChoiceAnswer = position; }

class StatementTest : public journal_test::ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    host = PrepareAccountWindowTest(folder, 900);
    ASSERT_NE(host, nullptr);
    OpenedWindow = host;
    BalanceCacheFree();
    StatementWorkingPeriod = February;
    // Statements with a name column and nothing else of the options.
    savedFirstWord = FirstOptionsWord();
    savedFlags = ProgramFlags();
    FirstOptionsWord() = 0x0001;
    ProgramFlags() = 0;
    OpenedMovements.clear();
    TemporaryFilters.clear();
    FiltersRestored = 0;
    MainEnabled = true;
    AccountingWindowHooks.OpenFundsMovement = [](const ShortStr& account, const ShortStr& correspondent,
                                                 DayNumber first, DayNumber last, uint8_t ownFilter,
                                                 uint8_t) -> TWindowBase* {
      OpenedMovements.push_back({account.Str(), correspondent.Str(), first, last, ownFilter});
      return OpenedWindow;
    };
    AccountWindowShell.SetTemporaryFilter = [](const ShortStr& code) { TemporaryFilters.push_back(code.Str()); };
    AccountWindowShell.RestoreFilter = [] { ++FiltersRestored; };
    AccountWindowShell.MainWindowEnabled = [] { return MainEnabled; };
    ChoicesShown = 0;
    AccountDialogShownHook = [](TDialog& dialog) {
      ++ChoicesShown;
      ShownChoice = &dialog;
      SetTimer(nullptr, 0, 20, &AnswerChoice);
    };
    Account("50", 1, 10000);
    Account("51", 1, 500000);
    Account("60", 2 | kAccountGroup);
    Account("60/1", 2);
    Account("60/2", 2, -7000);
    Account("80", 2, -508000);
    Account("41", 1 | kAccountGroup);
    Account("41/1", 1 | kAccountQuantities, 5000, 5);
    Account("90", 3);  // nothing on it: no row
    Account("98", 0);  // off-balance
    Account("99", 0);
    Post(Date(20, 1), "51", "60/2", 100000);
    Post(Date(3, 2), "60/1", "51", 70000);
    Post(Date(4, 2), "41/1", "60/2", 3000, 3);
    Post(Date(10, 2), "51", "80", 1234);
    Post(Date(28, 2), "50", "51", 250);
    Post(Date(14, 2), "99", "98", 4200);
    Post(Date(1, 3), "50", "51", 999);  // after the period
  }
  void TearDown() override {
    delete host;
    AccountingWindowHooks.OpenFundsMovement = nullptr;
    AccountWindowShell = TAccountWindowShell{};
    AccountDialogShownHook = nullptr;
    ResetAccountDialogChoices();
    StatementWorkingPeriod = nullptr;
    FirstOptionsWord() = savedFirstWord;
    ProgramFlags() = savedFlags;
    BalanceCacheFree();
    ChartTest::TearDown();
  }
  TStatementView* Open(const char* code, uint8_t kind, bool showAll = false, const char* second = "",
                       bool restoreFilter = false) {
    TStatementOptions options;
    options.Code = ShortStr(code);
    options.AtTop = *code == 0;
    options.Kind = kind;
    options.ShowAll = showAll;
    options.SecondCode = ShortStr(second);
    options.RestoreFilter = restoreFilter;
    auto* view = new TStatementView(host, options);
    view->W = 880;
    view->H = 260;
    EXPECT_TRUE(view->CreateHandle());
    EXPECT_TRUE(TableViewReload(view));
    SetFocus(view->HWnd);
    return view;
  }
  static std::vector<std::string> Codes(TStatementView* view) {
    std::vector<std::string> codes;
    for (const TAccountRow& row : view->AccountRows) codes.push_back(row.Code.Str());
    return codes;
  }
  static std::vector<std::string> Cells(TTableView* view, int row) {
    std::vector<std::string> texts;
    TStringValueNode* list = view->RowItems(row);
    for (TListNode* node = list; node; node = node->Next)
      texts.push_back(ShortStr(HeapStrView(static_cast<TStringValueNode*>(node)->Text)).Str());
    ListFreeAll(list);
    return texts;
  }
  int RowOf(TStatementView* view, const std::string& code) {
    std::vector<std::string> codes = Codes(view);
    auto found = std::find(codes.begin(), codes.end(), code);
    return found == codes.end() ? -1 : int(found - codes.begin());
  }
  // The closing balance (debit positive) by the database's sums.
  Money SqlClosing(const std::string& code, Money opening) {
    const DayNumber first = Date(1, 1), last = Date(28, 2);
    return opening + SqlSum(code, "", first, last) - SqlSum("", code, first, last);
  }

  TWindow* host = nullptr;
  uint16_t savedFirstWord = 0, savedFlags = 0;
};

using CodeList = std::vector<std::string>;

// Each row shows what the turnover data hold for the account, and those are
// what the database adds up; the total line adds the rows' hundredths.
TEST_F(StatementTest, EveryRowEqualsTheTurnoverDataAndTheDatabaseSums) {
  struct Case {
    const char* parent;
    const char* code;
    Money opening;  // debit positive, from the fixture's balances
  };
  const Case cases[] = {{"", "50", 10000},     {"", "51", 500000},     {"", "60", -7000},   {"", "80", -508000},
                        {"", "41", 5000},      {"60", "60/1", 0},      {"60", "60/2", -7000}, {"41", "41/1", 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TStatementView* view = Open(c.parent, 0);
    const int row = RowOf(view, c.code);
    ASSERT_GE(row, 0);
    const TTurnoverRecord& shown = view->Values[c.code];
    TTurnoverRecord data;
    ASSERT_TRUE(GetAccountTurnover(c.code, Date(1, 2), Date(1, 3), &data));
    EXPECT_EQ(shown.DebitTurnover, data.DebitTurnover);
    EXPECT_EQ(shown.CreditTurnover, data.CreditTurnover);
    EXPECT_EQ(shown.ClosingDebit - shown.ClosingCredit, data.ClosingDebit - data.ClosingCredit);
    EXPECT_EQ(shown.OpeningDebit - shown.OpeningCredit, data.OpeningDebit - data.OpeningCredit);
    EXPECT_EQ(shown.DebitTurnover, SqlSum(c.code, "", Date(1, 2), Date(28, 2)));
    EXPECT_EQ(shown.CreditTurnover, SqlSum("", c.code, Date(1, 2), Date(28, 2)));
    EXPECT_EQ(shown.ClosingDebit - shown.ClosingCredit, SqlClosing(c.code, c.opening));
    // The cells are the money texts of those values.
    const std::vector<std::string> cells = Cells(view, row);
    EXPECT_NE(std::find(cells.begin(), cells.end(), FormatMoney(shown.DebitTurnover).Str()), cells.end());
    EXPECT_NE(std::find(cells.begin(), cells.end(), FormatMoney(shown.CreditTurnover).Str()), cells.end());
    DestroyWindow(view->HWnd);
  }
  TStatementView* top = Open("", 0);
  TTurnoverRecord sum;
  for (const auto& [code, values] : top->Values) AddTurnoverRecords(sum, values);
  EXPECT_EQ(top->Totals, sum);
  EXPECT_EQ(top->Totals.DebitTurnover, SqlSum("", "", Date(1, 2), Date(28, 2)) - 4200) << "99 counts nowhere";
  EXPECT_EQ(top->Totals.ClosingDebit - top->Totals.ClosingCredit, 0) << "a balanced chart";
  const std::vector<std::string> total = Cells(top, kTotalRow);
  EXPECT_EQ(total[0], LoadResString(14225).Str());
  EXPECT_EQ(Cells(top, top->RowCount() - 1), total) << "the last row is the total line";
  EXPECT_EQ(total[4], FormatMoney(top->Totals.DebitTurnover).Str());
}

// Columns by statement kind and the parent's side; below a passive group
// only the credit balances show.
TEST_F(StatementTest, ColumnSetsByKindAndParentSide) {
  const std::string debit = LoadResString(14002).Str(), credit = LoadResString(14003).Str();
  auto sides = [&](TStatementView* view) {
    std::string out;
    std::vector<std::string> header = Cells(view, kHeaderRow);
    for (size_t i = 2; i < header.size(); ++i) {
      const std::string& text = header[i];
      out += text.find(LoadResString(14475).Str()) == 0 ? "T" : "B";
      out += text.find(debit) != std::string::npos ? "d" : text.find(credit) != std::string::npos ? "c" : "?";
    }
    return out;
  };
  struct Case {
    const char* parent;
    uint8_t kind;
    const char* columns;
  };
  for (const Case& c : {Case{"", 0, "BdBcTdTcBdBc"}, Case{"60", 0, "BcTdTcBc"}, Case{"41", 0, "BdTdTcBd"},
                        Case{"", 1, "BdBc"}, Case{"60", 1, "Bc"}}) {
    SCOPED_TRACE(std::string(c.parent) + " kind " + std::to_string(c.kind));
    TStatementView* view = Open(c.parent, c.kind);
    if (std::string(c.parent) == "41") {
      EXPECT_TRUE(view->QuantitiesShown);
      // Quantity and sum per value under a quantity account.
      EXPECT_EQ(Cells(view, kHeaderRow).size(), 2u + 8u);
      EXPECT_EQ(view->HeaderLineCount(), 3);
      continue;
    }
    EXPECT_EQ(sides(view), c.columns);
    DestroyWindow(view->HWnd);
  }
  TStatementView* passive = Open("60", 0);
  const std::vector<std::string> row = Cells(passive, RowOf(passive, "60/2"));
  EXPECT_EQ(row[2], FormatMoney(107000).Str()) << "opening credit, positive";
  EXPECT_EQ(row[4], FormatMoney(3000).Str());
  EXPECT_EQ(row[5], FormatMoney(110000).Str());
}

// A passive group (stored type 2, written directly: the dialog would make it
// two-sided) with an active and a passive sub-account: the columns are the
// credit side's, the active row fills only its debit values, so its balance
// cells stay empty, and the turnovers are the database's sums.
TEST_F(StatementTest, ActiveSubAccountBelowAPassiveGroup) {
  Account("70", 2 | kAccountGroup);
  Account("70/1", 1, 5000);
  Account("70/2", 2, -3000);
  auto group = chart->FindAccount("70");
  ASSERT_TRUE(group);
  group->Flags = 2 | kAccountGroup;
  ASSERT_TRUE(chart->UpdateRecord(*group));
  ASSERT_EQ(AccountType(*chart->FindAccount("70")), 2);
  Post(Date(5, 2), "70/1", "51", 1000);
  Post(Date(6, 2), "51", "70/2", 400);
  InvalidateTurnoverCache();
  TStatementView* view = Open("70", 0);
  EXPECT_EQ(view->ParentType, 2);
  const std::vector<std::string> header = Cells(view, kHeaderRow);
  ASSERT_EQ(header.size(), 2u + 4u);
  const std::string credit = LoadResString(14003).Str();
  for (size_t column : {2u, 5u}) EXPECT_NE(header[column].find(credit), std::string::npos) << column;
  const DayNumber first = Date(1, 2), last = Date(28, 2);
  const std::vector<std::string> active = Cells(view, RowOf(view, "70/1"));
  EXPECT_EQ(active, (std::vector<std::string>{"70/1", "70/1", "", FormatMoney(SqlSum("70/1", "", first, last)).Str(),
                                              FormatMoney(SqlSum("", "70/1", first, last)).Str(), ""}));
  const std::vector<std::string> passive = Cells(view, RowOf(view, "70/2"));
  EXPECT_EQ(passive, (std::vector<std::string>{"70/2", "70/2", FormatMoney(3000).Str(),
                                               FormatMoney(SqlSum("70/2", "", first, last)).Str(),
                                               FormatMoney(SqlSum("", "70/2", first, last)).Str(),
                                               FormatMoney(-SqlClosing("70/2", -3000)).Str()}));
  EXPECT_EQ(view->Values["70/1"].ClosingDebit, SqlClosing("70/1", 5000));
  EXPECT_EQ(view->Values["70/1"].ClosingCredit, 0);
  // Any cell of an account row names the account.
  int line = 0;
  EXPECT_TRUE(view->HintsEnabled());
  for (int column : {0, 3, 5}) EXPECT_EQ(view->CellHint(RowOf(view, "70/2"), column, line).Str(), "70/2");
  EXPECT_EQ(view->CellHint(int(view->AccountRows.size()), 3, line).Str(), "") << "the total line";
  // The total line: the credit balances are the passive row's, the
  // turnovers both rows'.
  const std::vector<std::string> total = Cells(view, kTotalRow);
  EXPECT_EQ(total[2], FormatMoney(3000).Str());
  EXPECT_EQ(total[3], FormatMoney(SqlSum("70", "", first, last)).Str());
  EXPECT_EQ(total[4], FormatMoney(SqlSum("", "70", first, last)).Str());
  EXPECT_EQ(total[5], FormatMoney(-SqlClosing("70/2", -3000)).Str());
  // At the top the group's row shows its own (credit) side only.
  TStatementView* top = Open("", 0);
  const std::vector<std::string> row = Cells(top, RowOf(top, "70"));
  ASSERT_EQ(row.size(), 8u);
  EXPECT_EQ(row[2], "") << "no opening debit on a passive account";
  EXPECT_EQ(row[3], FormatMoney(3000).Str());
  EXPECT_EQ(row[6], "");
  EXPECT_EQ(row[7], FormatMoney(-SqlClosing("70/2", -3000)).Str());
}

// The extended layout under a quantity group: unit, then quantity, price and
// sum per value; the price is the sum over the quantity.
TEST_F(StatementTest, ExtendedLayoutShowsUnitAndPrice) {
  ProgramFlags() |= kShellExtendedStatements;
  TStatementView* view = Open("41", 0);
  EXPECT_EQ(Cells(view, kHeaderRow).size(), 3u + 4u * 3u);
  const std::vector<std::string> row = Cells(view, RowOf(view, "41/1"));
  EXPECT_EQ(row[3], FormatQuantity(5.0).Str());
  EXPECT_EQ(row[4], FormatQuantity(10.0).Str()) << "50.00 for 5";
  EXPECT_EQ(row[5], FormatMoney(5000).Str());
}

// A price cell is empty where the price is 0; the price column is as wide
// as its widest price.
TEST_F(StatementTest, PricesFitTheirColumnAndAZeroPriceShowsNothing) {
  Account("41/2", 1 | kAccountQuantities, 5000, 5);
  Post(Date(5, 2), "60/2", "41/2", 5000, 0);                       // the sum goes, the quantity stays
  Account("41/3", 1 | kAccountQuantities, 999999999999LL, 0.001);  // a price wider than its header
  ProgramFlags() |= kShellExtendedStatements;
  TStatementView* view = Open("41", 0);
  // Opening, debit and credit turnover, closing: quantity, price and sum each.
  ASSERT_GE(RowOf(view, "41/2"), 0);
  const std::vector<std::string> closing = Cells(view, RowOf(view, "41/2"));
  ASSERT_EQ(closing.size(), 3u + 4u * 3u);
  EXPECT_EQ(closing[12], FormatQuantity(5.0).Str());
  EXPECT_EQ(closing[13], "") << "sum 0 beside a quantity";
  ASSERT_GE(RowOf(view, "41/3"), 0);
  const std::string widest = Cells(view, RowOf(view, "41/3"))[4];
  ASSERT_FALSE(widest.empty());
  TStringValueNode* header = view->RowItems(kHeaderRow);
  int column = 0, priceWidth = 0;
  for (TListNode* node = header; node; node = node->Next, ++column)
    if (column == 4) priceWidth = static_cast<TStringValueNode*>(node)->Value & tcWidthMask;
  ListFreeAll(header);
  EXPECT_GE(priceWidth, TableViewTextWidth(view, ShortStr(widest)));
}

// Rows without values go unless kept; off-balance rows only with show-all,
// and never in the totals then; Enter on a group walks down, Ctrl+1 back.
TEST_F(StatementTest, RowsDroppedAndGroupsEntered) {
  TStatementView* top = Open("", 0);
  EXPECT_EQ(Codes(top), (CodeList{"41", "50", "51", "60", "80"}));
  TStatementView* all = Open("", 0, true);
  EXPECT_EQ(Codes(all), (CodeList{"41", "50", "51", "60", "80", "98", "99"}));
  EXPECT_EQ(all->Totals, top->Totals);
  FirstOptionsWord() |= kOptionKeepEmptyRows;
  EXPECT_EQ(Codes(Open("", 1)), (CodeList{"41", "50", "51", "60", "80", "90"}));
  FirstOptionsWord() &= uint16_t(~kOptionKeepEmptyRows);

  ASSERT_TRUE(AccountTreeFindRow(top, ShortStr("60")));
  PressKey(top, VK_RETURN);
  EXPECT_EQ(Codes(top), (CodeList{"60/1", "60/2"}));
  EXPECT_EQ(top->ParentType, 2);
  PressKey(top, '1', false, true);
  EXPECT_TRUE(top->AtTop);
  EXPECT_EQ(Codes(top), (CodeList{"41", "50", "51", "60", "80"}));
}

// 50011 always reloads, 50010 not in a window kept on refresh; going to an
// account shows its level with the account current.
TEST_F(StatementTest, ReloadsAndGoesToAnAccount) {
  TStatementView* view = Open("", 0);
  TStatementOptions kept;
  kept.Kind = 0;
  kept.KeepOnRefresh = true;
  auto* keptView = new TStatementView(host, kept);
  ASSERT_TRUE(keptView->CreateHandle());
  ASSERT_TRUE(TableViewReload(keptView));
  Post(Date(5, 2), "50", "80", 100);
  InvalidateTurnoverCache();
  for (TStatementView* each : {view, keptView}) {
    uint16_t command = 50010;
    each->DoCommand(command);
  }
  EXPECT_EQ(view->Values["50"].DebitTurnover, 350);
  EXPECT_EQ(keptView->Values["50"].DebitTurnover, 250) << "kept on refresh";
  uint16_t command = 50011;
  keptView->DoCommand(command);
  EXPECT_EQ(keptView->Values["50"].DebitTurnover, 350);

  EXPECT_TRUE(AccountWindowGoTo(view, ShortStr("60/2")));
  EXPECT_EQ(view->CurrentCode.Str(), "60");
  const TAccountRow* current = view->RowAt(view->CurRow);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->Code.Str(), "60/2");
}

// Enter on an account asks which window to open; the window's second code
// goes on as a temporary posting filter only under the analytic option,
// and then the new window gives the filter back instead of this one.
TEST_F(StatementTest, EnterOnALeafOpensTheChosenWindowWithTheSecondCodeAsFilter) {
  struct Case {
    uint16_t options;
    const char* second;
    const char* filter;  // the temporary filter set, "" none
  };
  const Case cases[] = {{0, "", ""}, {0, "60", ""}, {kOptionAnalyticChoice, "", ""}, {kOptionAnalyticChoice, "60", "60"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.options) + " second " + c.second);
    FirstOptionsWord() = c.options;
    OpenedMovements.clear();
    TemporaryFilters.clear();
    FiltersRestored = 0;
    TStatementView* view = Open("", 0, false, c.second, true);
    ASSERT_TRUE(AccountTreeFindRow(view, ShortStr("51")));
    Answer(awFundsMovement);
    PressKey(view, VK_RETURN);
    const bool filtered = *c.filter != 0;
    ASSERT_EQ(OpenedMovements.size(), 1u);
    EXPECT_EQ(OpenedMovements[0], (TOpenedMovement{"51", c.filter, Date(1, 2), Date(28, 2), uint8_t(filtered)}));
    EXPECT_EQ(TemporaryFilters, filtered ? std::vector<std::string>{c.filter} : std::vector<std::string>{});
    EXPECT_EQ(view->Options.RestoreFilter, !filtered) << "the new window gives the filter back";
    DisposeObject(view);
    EXPECT_EQ(FiltersRestored, filtered ? 0 : 1) << "a window holding the filter gives it back as it closes";
  }
  // A cancelled choice opens nothing; a group row is entered, not asked.
  TStatementView* view = Open("", 0);
  ASSERT_TRUE(AccountTreeFindRow(view, ShortStr("50")));
  OpenedMovements.clear();
  Answer(awCancelled);
  PressKey(view, VK_RETURN);
  EXPECT_TRUE(OpenedMovements.empty());
  const int asked = ChoicesShown;
  ASSERT_TRUE(AccountTreeFindRow(view, ShortStr("41")));
  PressKey(view, VK_RETURN);
  EXPECT_EQ(Codes(view), (CodeList{"41/1"}));
  EXPECT_EQ(ChoicesShown, asked);
}

// 50053 (the working period changed) reloads only under its option, and
// never a window kept on refresh.
TEST_F(StatementTest, PeriodNoticeReloadsUnderItsOption) {
  TStatementView* view = Open("", 0);
  for (uint16_t options : {uint16_t(0), kOptionPeriodReloads}) {
    SCOPED_TRACE(options);
    FirstOptionsWord() = options;
    Post(Date(6, 2), "50", "80", 100);
    InvalidateTurnoverCache();
    const Money before = view->Values["50"].DebitTurnover;
    uint16_t command = 50053;
    view->DoCommand(command);
    EXPECT_EQ(command, 0) << "consumed either way";
    EXPECT_EQ(view->Values["50"].DebitTurnover, options ? before + 200 : before);
  }
}

// The statements' layout bits of the program options: name column (bits
// 0-1), no quantities (2), keep rows without values (4), show-all (5).
TEST_F(StatementTest, SettingsComeFromTheProgramOptions) {
  struct Case {
    uint16_t word;
    uint8_t name;
    bool noQuantities, keepEmpty, showAll;
  };
  for (const Case& c : {Case{0x0000, 0, false, false, false}, Case{0x0001, 1, false, false, false},
                        Case{0x0006, 2, true, false, false}, Case{0x8033, 3, false, true, true}}) {
    SCOPED_TRACE(c.word);
    const TStatementSettings settings = StatementSettingsFromOptions(c.word, true);
    EXPECT_EQ(settings.NameColumn, c.name);
    EXPECT_EQ(settings.NoQuantities, c.noQuantities);
    EXPECT_EQ(settings.KeepEmptyRows, c.keepEmpty);
    EXPECT_EQ(settings.ShowAll, c.showAll);
    EXPECT_TRUE(settings.Extended);
  }
  // A statement opened under the options takes them: no name column,
  // rows without values and off-balance rows kept.
  FirstOptionsWord() = 0x0030;
  TStatementView* view = Open("", 1);
  EXPECT_EQ(Codes(view), (CodeList{"41", "50", "51", "60", "80", "90", "98", "99"}));
  EXPECT_EQ(Cells(view, kHeaderRow).size(), 1u + 2u) << "code and the two balances";
  FirstOptionsWord() = 0x0001;
  EXPECT_EQ(Cells(view, kHeaderRow).size(), 1u + 2u) << "taken when it opened";
}

// The grid lines follow the program options: vertical by bit 12,
// horizontal by bit 13.
TEST_F(StatementTest, GridLinesFollowTheOptions) {
  const std::pair<uint16_t, uint16_t> cases[] = {
      {0, 0}, {0x1000, tvsVertLines}, {0x2000, tvsHorzLines}, {0x3000, tvsVertLines | tvsHorzLines}};
  for (auto [options, lines] : cases) {
    SCOPED_TRACE(options);
    FirstOptionsWord() = options;
    TStatementView* view = Open("", 1);
    EXPECT_EQ(view->StyleWord & (tvsVertLines | tvsHorzLines), lines);
  }
}

// Letters name the windows in Latin and Cyrillic (code page 1251) of either
// case; any other letter asks.
TEST_F(StatementTest, AccountWindowLetters) {
  struct Case {
    const char* letter;
    int choice;
  };
  const Case cases[] = {{"D", awFundsMovement}, {"\xE4", awFundsMovement}, {"j", awRecordKind0},
                        {"\xC6", awRecordKind0},  {"V", awRecordKind0 + 1}, {"\xE2", awRecordKind0 + 1},
                        {"g", awRecordKind0 + 2}, {"\xC3", awRecordKind0 + 2}, {"M", awRecordKind0 + 3},
                        {"\xEC", awRecordKind0 + 3}, {"o", awTurnoverStatement}, {"\xCE", awTurnoverStatement},
                        {"Sum", awBalanceStatement}, {"\xF1", awBalanceStatement}, {"X", awCancelled},
                        {"", awCancelled}};
  for (const Case& c : cases) EXPECT_EQ(AccountWindowLetterChoice(c.letter), c.choice) << c.letter;

  EXPECT_TRUE(OpenAccountWindowByLetter(host, ShortStr("51"), "d"));
  ASSERT_EQ(OpenedMovements.size(), 1u);
  EXPECT_EQ(OpenedMovements[0], (TOpenedMovement{"51", "", Date(1, 2), Date(28, 2), 0}));
  EXPECT_FALSE(OpenAccountWindowByLetter(host, ShortStr("52"), "d")) << "no such account";
  Answer(awCancelled);
  EXPECT_FALSE(OpenAccountWindowByLetter(host, ShortStr("51"), "?")) << "the choice cancelled";
  Answer(awFundsMovement);
  EXPECT_TRUE(OpenAccountWindowByLetter(host, ShortStr("50"), "?"));
  EXPECT_EQ(OpenedMovements.back().account, "50");
  MainEnabled = false;
  EXPECT_FALSE(OpenAccountWindowByLetter(host, ShortStr("51"), "d"));
  EXPECT_EQ(OpenedMovements.size(), 2u);
}

}  // namespace
