// In-place editing in the chart window over the program's chart, balances
// and journal: which editor each mode gets, opening balances entered in
// their side's cell and read back, an unchanged balance that writes
// nothing, and an account renamed in the grid.
#include <gtest/gtest.h>

#include <functional>

#include "accounting/account_store.h"
#include "accounting/balance_edit.h"
#include "accounting/balance_totals_cache.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/money.h"
#include "core/list_nodes.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/user_table.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "reports/chart_cell_editors.h"
#include "reports/chart_of_accounts_view.h"
#include "reports/table_editing_options.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/accounting/journal_fixture.h"
#include "ui/input_fields.h"
#include "ui/overlay_editors.h"
#include "account_windows_fixture.h"

namespace {

class ChartCellEditorsTest : public journal_test::ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    DropBalanceTotals();
    host = PrepareAccountWindowTest(folder, 600);
    ASSERT_NE(host, nullptr);
    PlOstTable = balances.get();
    users = std::make_unique<TUserTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(users->Construct());
    users->CurrentUser = std::make_unique<TUserRecord>("tester");
    users->CurrentUser->UserFlags = 16 | 8;
    UsersTable = users.get();
    Account("50", 1, 10100);
    Account("60", 2 | kAccountGroup);
    Account("60/1", 2, -15000);
    Account("70", 3, 2500);
    Account("41", 1 | kAccountQuantities, 5000, 10);
  }
  void TearDown() override {
    delete host;
    DropBalanceTotals();
    UsersTable = nullptr;
    PlOstTable = nullptr;
    users.reset();
    ChartTest::TearDown();
  }
  TChartOfAccountsView* MakeChart(const char* code, uint8_t mode, uint8_t rowKind = kChartWindowRows) {
    return MakeChartView(host, code, mode, 580, rowKind);
  }
  // The row's page, its sum cells set and stored as leaving the row would.
  static bool StoreRow(TChartOfAccountsView* view, const char* code, std::function<void(TDialogLink&)> change) {
    EXPECT_TRUE(AccountTreeFindRow(view, ShortStr(code))) << code;
    TViewCellEditor* editor = view->CellEditor;
    editor->Row = view->CurRow;
    editor->BuildRecordEdit();
    if (!editor->RecordEdit) return false;
    change(*editor->RecordEdit);
    editor->ChangesPending = true;
    editor->CommitRow(false, true);
    return (editor->StoreResult & 1) == 0;
  }
  static std::string Cell(TTableView* view, int column) { return ViewCellText(view, view->CurRow, column); }
  Money Opening(const char* code) {
    auto balance = FindBalanceRecord(*balances, code);
    return balance ? balance->Sum : 0;
  }
  static Money& SumCell(TDialogLink& page, int column) {
    for (TFieldItem* item : page.Items)
      if (item && item->Row == column) return static_cast<TCurrencyItem*>(item)->Value;
    static Money none;
    ADD_FAILURE() << "no sum cell in column " << column;
    return none;
  }

  TWindow* host = nullptr;
  std::unique_ptr<TUserTable> users;
};

}  // namespace

TEST_F(ChartCellEditorsTest, EachModeGetsItsEditor) {
  EXPECT_NE(dynamic_cast<TAccountCellEditor*>(MakeChart("", kChartMode)->CellEditor), nullptr);
  TChartOfAccountsView* balancesView = MakeChart("", kOpeningBalancesMode);
  EXPECT_NE(balancesView->CellEditor, nullptr);
  EXPECT_EQ(dynamic_cast<TAccountCellEditor*>(balancesView->CellEditor), nullptr);
  EXPECT_EQ(MakeChart("", kBalancesMode)->CellEditor, nullptr);
  EXPECT_EQ(MakeChart("", kChartMode, kChooserRows)->CellEditor, nullptr) << "the chooser only chooses";
  // The grid opens an overlay over the name of the current account.
  TChartOfAccountsView* chart = MakeChart("", kChartMode);
  ASSERT_TRUE(AccountTreeFindRow(chart, ShortStr("50")));
  EditChartCell(chart, 1);
  EXPECT_NE(chart->CellEditor->Editor, nullptr);
  EXPECT_EQ(chart->CellEditor->Column, 1);
  chart->CellEditor->End();
  // In the code '/', quotes, '*', '\' and '|' are refused.
  EditChartCell(chart, 0);
  auto* code = dynamic_cast<TTextOverlayEditor*>(chart->CellEditor->Editor);
  ASSERT_TRUE(code && code->Edit);
  SendMessageA(code->Edit->HWnd, EM_SETSEL, 0, -1);
  for (char c : std::string("5/\"'*\\|2")) SendMessageA(code->Edit->HWnd, WM_CHAR, WPARAM(c), 1);
  EXPECT_EQ(code->GetFullText().Str(), "52");
  chart->CellEditor->End();
}

// Debit column 2, credit column 3 at the top: an active account's balance
// is its debit cell, a passive one's its credit cell, an active-passive
// account's the difference of both.
TEST_F(ChartCellEditorsTest, OpeningBalancesEnteredInTheirSidesCell) {
  struct Case {
    const char* code;
    int column;
    Money shown, entered, stored;
  } const cases[] = {
      {"50", 2, 10100, 20000, 20000},
      {"60/1", 3, 15000, 30000, -30000},
      {"70", 2, 2500, 0, 0},
      {"41", 2, 5000, 7500, 7500},
  };
  TChartOfAccountsView* view = MakeChart("", kOpeningBalancesMode);
  for (const Case& c : cases) {
    TChartOfAccountsView* target = std::string(c.code) == "60/1" ? MakeChart("60", kOpeningBalancesMode) : view;
    const int column = target == view ? c.column : 2;  // below a passive group the credit is column 2
    EXPECT_TRUE(StoreRow(target, c.code, [&](TDialogLink& page) {
      EXPECT_EQ(SumCell(page, column), c.shown) << c.code;
      SumCell(page, column) = c.entered;
    })) << c.code;
    EXPECT_EQ(Opening(c.code), c.stored) << c.code;
    EXPECT_EQ(Cell(target, column), FormatMoney(c.entered).Str()) << "the grid shows what was stored";
  }
  // 70's debit emptied and a credit given: the balance turns to the credit.
  EXPECT_TRUE(StoreRow(view, "70", [](TDialogLink& page) { SumCell(page, 3) = 4000; }));
  EXPECT_EQ(Opening("70"), -4000);
  // A new sum of a computed price keeps the quantity.
  auto balance = FindBalanceRecord(*balances, "41");
  ASSERT_TRUE(balance);
  EXPECT_DOUBLE_EQ(balance->Quantity, 10);
  // A group's balance is its accounts': no editor.
  EXPECT_FALSE(StoreRow(view, "60", [](TDialogLink&) {}));
}

// The page holds the balance record's seven cells (caption, sum, side,
// unit, price, quantity, price kind); only the sum stands in a column, and a
// two-sided account also gets the other side's cell.
TEST_F(ChartCellEditorsTest, TheBalancePageCarriesTheRecordsCells) {
  TChartOfAccountsView* view = MakeChart("", kOpeningBalancesMode);
  EXPECT_TRUE(StoreRow(view, "41", [](TDialogLink& page) {
    ASSERT_TRUE(page.Items[0] && page.Items[6]);
    EXPECT_NE(static_cast<TTextItem*>(page.Items[0])->Text.Str().find("41"), std::string::npos);
    EXPECT_EQ(page.Items[1]->Row, 2);
    EXPECT_EQ(static_cast<TCurrencyItem*>(page.Items[1])->Value, 5000);
    EXPECT_EQ(static_cast<TWordItem*>(page.Items[2])->Value, 0);
    EXPECT_DOUBLE_EQ(static_cast<TRealItem*>(page.Items[4])->Value, 5.0);
    EXPECT_DOUBLE_EQ(static_cast<TRealItem*>(page.Items[5])->Value, 10.0);
    EXPECT_EQ(static_cast<TWordItem*>(page.Items[6])->Value, 0);
    for (int slot : {0, 2, 3, 4, 5, 6}) EXPECT_EQ(page.Items[size_t(slot)]->Row, -1) << slot;
    EXPECT_EQ(page.Items[7], nullptr);
  }));
  EXPECT_EQ(Opening("41"), 5000);
  EXPECT_TRUE(StoreRow(view, "70", [](TDialogLink& page) {
    ASSERT_TRUE(page.Items[7]);
    EXPECT_EQ(page.Items[7]->Row, 3);
    EXPECT_EQ(static_cast<TCurrencyItem*>(page.Items[7])->Value, 0);
  }));
  EXPECT_EQ(Opening("70"), 2500);
}

TEST_F(ChartCellEditorsTest, UnchangedPassiveBalanceWritesNothing) {
  TChartOfAccountsView* view = MakeChart("60", kOpeningBalancesMode);
  const auto before = FindBalanceRecord(*balances, "60/1");
  ASSERT_TRUE(before);
  EXPECT_TRUE(StoreRow(view, "60/1", [](TDialogLink& page) { EXPECT_EQ(SumCell(page, 2), 15000); }));
  const auto after = FindBalanceRecord(*balances, "60/1");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->Sum, -15000);
  EXPECT_EQ(after->Id, before->Id);
}

// Code and name changed in the grid go through the account store: the old
// code is gone, the balance follows the new one.
TEST_F(ChartCellEditorsTest, AccountRenamedInTheGrid) {
  TChartOfAccountsView* view = MakeChart("", kChartMode);
  const ShortStr name(Utf8ToAnsi("Касса"));
  EXPECT_TRUE(StoreRow(view, "50", [&](TDialogLink& page) {
    EXPECT_EQ(static_cast<TTextItem*>(page.Items[0])->Text.Str(), "50");
    static_cast<TTextItem*>(page.Items[0])->SetText(ShortStr("51"));
    static_cast<TTextItem*>(page.Items[1])->SetText(name);
  }));
  EXPECT_FALSE(chart->FindAccount("50"));
  auto renamed = chart->FindAccount("51");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->Name.Str(), name.Str());
  EXPECT_EQ(Opening("51"), 10100);
  EXPECT_EQ(view->RowAt(view->CurRow)->Code.Str(), "51");
}

// F4 in the opening balances: a group opens its level; an account's balance
// goes to the script's dialog hook first, then to the balance dialog, whose
// sum is written and shown.
TEST_F(ChartCellEditorsTest, OpeningBalanceDialogBehindF4) {
  std::vector<std::string> hooks;
  bool scriptTakes = true;
  AccountHookRunner = [&](TRootObject*, int hook, std::string_view code) {
    hooks.push_back(std::to_string(hook) + ":" + std::string(code));
    return hook == kHookEditBalanceDialog && scriptTakes;
  };
  TChartOfAccountsView* view = MakeChart("", kOpeningBalancesMode);
  ASSERT_TRUE(AccountTreeFindRow(view, ShortStr("50")));
  ASSERT_TRUE(view->CommandEnabled(130));
  uint16_t command = 130;
  view->DoCommand(command);
  EXPECT_EQ(hooks, std::vector<std::string>{"17:50"});
  scriptTakes = false;
  {
    DialogAnswer answer(IDOK, [](TDialog& dialog) { static_cast<TBalanceDialog&>(dialog).Sum->SetValue(123.45L); });
    command = 130;
    view->DoCommand(command);
    EXPECT_TRUE(answer.Seen);
  }
  EXPECT_EQ(Opening("50"), 12345);
  ASSERT_TRUE(AccountTreeFindRow(view, ShortStr("50")));
  EXPECT_EQ(Cell(view, 2), FormatMoney(12345).Str());
  ASSERT_TRUE(AccountTreeFindRow(view, ShortStr("60")));
  command = 130;
  view->DoCommand(command);
  EXPECT_EQ(view->CurrentCode.Str(), "60") << "a group opens its level";
  EXPECT_FALSE(MakeChart("", kBalancesMode)->CommandEnabled(130));
  AccountHookRunner = nullptr;
}

// Enter edits in place in the chart and the opening balances (the balance
// in its side's cell) unless the window's bit of the switch word is set;
// then the dialog opens instead.
TEST_F(ChartCellEditorsTest, EnterEditsInPlaceUnlessTheSwitchWordSaysNo) {
  struct Case {
    uint8_t Mode;
    uint16_t Bit;
    const char* Code;
    int Column;  // of the cell editor
  };
  for (const Case& c : {Case{kChartMode, kNoInPlaceChart, "50", 1}, Case{kOpeningBalancesMode, kNoInPlaceOpeningBalances, "50", 2},
                        Case{kOpeningBalancesMode, kNoInPlaceOpeningBalances, "60/1", 2}}) {
    SCOPED_TRACE(std::to_string(c.Mode) + " " + c.Code);
    for (uint16_t switches : {uint16_t(0), c.Bit, uint16_t(~c.Bit)}) {
      TableEditingOptions() = switches;
      TChartOfAccountsView* view = MakeChart(std::string(c.Code) == "60/1" ? "60" : "", c.Mode);
      ASSERT_TRUE(AccountTreeFindRow(view, ShortStr(c.Code)));
      const bool inPlace = (switches & c.Bit) == 0;
      EXPECT_EQ(view->CellEditor != nullptr, inPlace) << switches;
      DialogAnswer answer(IDCANCEL, nullptr);
      uint16_t command = cmOpenRow;
      view->DoCommand(command);
      EXPECT_EQ(answer.Seen, !inPlace) << switches;
      if (inPlace) {
        ASSERT_NE(view->CellEditor->Editor, nullptr) << switches;
        EXPECT_EQ(view->CellEditor->Column, c.Column);
        view->CellEditor->End();
      }
    }
  }
  TableEditingOptions() = 0;
}
