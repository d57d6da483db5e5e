// The turnover and balance statements over a small chart and journal in real
// windows: every row's figures against the turnover data and the database's
// own sums, the totals, the column sets by statement and parent side, the
// rows a statement drops, and walking down a group and back.
#include <gtest/gtest.h>

#include <algorithm>

#include "accounting/balance_cache.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/money.h"
#include "accounting/program_tables.h"
#include "accounting/statement_services.h"
#include "accounting/turnover_data.h"
#include "core/res_text.h"
#include "demo_list_fixture.h"
#include "reports/statement_view.h"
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

class StatementTest : public journal_test::ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    host = PrepareAccountWindowTest(folder, 900);
    ASSERT_NE(host, nullptr);
    BalanceCacheFree();
    StatementWorkingPeriod = February;
    StatementSettings = TStatementSettings{};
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
    StatementWorkingPeriod = nullptr;
    StatementSettings = TStatementSettings{};
    BalanceCacheFree();
    ChartTest::TearDown();
  }
  TStatementView* Open(const char* code, uint8_t kind, bool showAll = false) {
    TStatementOptions options;
    options.Code = ShortStr(code);
    options.AtTop = *code == 0;
    options.Kind = kind;
    options.ShowAll = showAll;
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

// The extended layout under a quantity group: unit, then quantity, price and
// sum per value; the price is the sum over the quantity.
TEST_F(StatementTest, ExtendedLayoutShowsUnitAndPrice) {
  StatementSettings.Extended = true;
  TStatementView* view = Open("41", 0);
  EXPECT_EQ(Cells(view, kHeaderRow).size(), 3u + 4u * 3u);
  const std::vector<std::string> row = Cells(view, RowOf(view, "41/1"));
  EXPECT_EQ(row[3], FormatQuantity(5.0).Str());
  EXPECT_EQ(row[4], FormatQuantity(10.0).Str()) << "50.00 for 5";
  EXPECT_EQ(row[5], FormatMoney(5000).Str());
}

// Rows without values go unless kept; off-balance rows only with show-all,
// and never in the totals then; Enter on a group walks down, Ctrl+1 back.
TEST_F(StatementTest, RowsDroppedAndGroupsEntered) {
  TStatementView* top = Open("", 0);
  EXPECT_EQ(Codes(top), (CodeList{"41", "50", "51", "60", "80"}));
  TStatementView* all = Open("", 0, true);
  EXPECT_EQ(Codes(all), (CodeList{"41", "50", "51", "60", "80", "98", "99"}));
  EXPECT_EQ(all->Totals, top->Totals);
  StatementSettings.KeepEmptyRows = true;
  EXPECT_EQ(Codes(Open("", 1)), (CodeList{"41", "50", "51", "60", "80", "90"}));
  StatementSettings.KeepEmptyRows = false;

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

// A picture of the turnover statement, for a look.
TEST_F(StatementTest, Screenshot) {
  const char* shots = std::getenv("LV_SCREENSHOT_DIR");
  if (!shots || !*shots) GTEST_SKIP() << "LV_SCREENSHOT_DIR is not set";
  TStatementView* view = Open("", 0);
  for (int i = 0; i < 5; ++i) Repaint(view);
  SaveWindowPicture(host->HWnd, std::string(shots) + "\\turnover_statement.bmp");
}

}  // namespace
