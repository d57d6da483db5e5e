// The account tree over a small chart in real windows: the rows of a level,
// walking down and back up by keys, all levels down to a deepest one, going
// to a deep code, the window title, and the tree as a dialog's chooser.
#include <gtest/gtest.h>

#include "accounting/chart_of_accounts.h"
#include "accounting/program_tables.h"
#include "accounting/statement_services.h"
#include "core/utf8_text_stream.h"
#include "db/tables/event_ids.h"
#include "demo_list_fixture.h"
#include "reports/account_chooser.h"
#include "reports/account_tree_view.h"
#include "reports/account_window_shell.h"
#include "reports/chart_of_accounts_view.h"
#include "accounting/opening_balances.h"
#include "accounting/user_table.h"
#include "accounting/money.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/db/db_fixture.h"
#include "account_windows_fixture.h"
#include "ui/grid_controls.h"
#include "ui/select_dialog.h"
#include "core/app_ini.h"


// A chart with groups three levels deep, numbers that sort as numbers, and
// a host window for the views.
class AccountTreeTest : public db_test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    host = PrepareAccountWindowTest(folder, 500);
    ASSERT_NE(host, nullptr);
    chart = std::make_unique<TPlScetTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(chart->Construct());
    for (const char* code : {"8", "10", "41", "41/1", "41/1/1", "41/1/1/a", "41/2", "50", "60", "60/1"}) {
      TAccountRecord account(code, 1, Utf8ToAnsi(std::string("Счёт ") + code));
      ASSERT_TRUE(AddAccountWithParents(*chart, account)) << code;
    }
    PlScetTable = chart.get();
  }
  void TearDown() override {
    delete host;
    PlScetTable = nullptr;
    chart.reset();
    DbTest::TearDown();
  }

  TAccountTreeView* MakeView(const char* code, uint16_t levelWord) {
    TAccountTreeOptions options;
    options.Code = ShortStr(code);
    options.AtTop = *code == 0;
    options.Title = ShortStr(Utf8ToAnsi("План счетов"));
    auto* view = new TAccountTreeView(host, options, levelWord, 0);
    view->W = 480;
    view->H = 260;
    EXPECT_TRUE(view->CreateHandle());
    TableViewReload(view);
    SetFocus(view->HWnd);
    return view;
  }
  static std::vector<std::string> Codes(TAccountTreeView* view) {
    std::vector<std::string> codes;
    for (const TAccountRow& row : view->AccountRows) codes.push_back(row.Code.Str());
    return codes;
  }
  static std::string Current(TAccountTreeView* view) {
    const TAccountRow* row = view->RowAt(view->CurRow);
    return row != nullptr ? row->Code.Str() : "";
  }
  static void Choose(TAccountTreeView* view, const std::string& code) {
    ASSERT_TRUE(AccountTreeFindRow(view, ShortStr(code))) << code;
  }

  std::unique_ptr<TPlScetTable> chart;
  TWindow* host = nullptr;
};

using CodeList = std::vector<std::string>;

// Enter walks into groups, Ctrl+9 deeper than the code does nothing,
// Escape and Ctrl+1 come back with the row that was current.
TEST_F(AccountTreeTest, WalksDownAndBackUpByKeys) {
  TAccountTreeView* view = MakeView("", 0);
  EXPECT_EQ(Codes(view), (CodeList{"8", "10", "41", "50", "60"}));
  EXPECT_EQ(AccountTreeLevel(view), 0);
  Choose(view, "41");
  PressKey(view, VK_RETURN);
  EXPECT_EQ(Codes(view), (CodeList{"41/1", "41/2"}));
  EXPECT_EQ(view->GetTitle().Str(), Utf8ToAnsi("План счетов/Счет 41 \"Счёт 41\""));
  PressKey(view, VK_RETURN);
  EXPECT_EQ(Codes(view), (CodeList{"41/1/1"}));
  EXPECT_EQ(AccountTreeLevel(view), 2);

  PressKey(view, '9', false, true);
  EXPECT_EQ(view->CurrentCode.Str(), "41/1") << "Ctrl+9 at level 2";
  PressKey(view, VK_ESCAPE);
  EXPECT_EQ(view->CurrentCode.Str(), "41");
  EXPECT_EQ(Current(view), "41/1");
  PressKey(view, VK_RETURN);
  PressKey(view, VK_RETURN);
  EXPECT_EQ(Codes(view), (CodeList{"41/1/1/a"}));
  PressKey(view, '1', false, true);
  EXPECT_TRUE(view->AtTop);
  EXPECT_EQ(Codes(view), (CodeList{"8", "10", "41", "50", "60"}));
  EXPECT_EQ(Current(view), "41");
  EXPECT_TRUE(view->LevelStack.empty());

  Choose(view, "50");
  PressKey(view, VK_RETURN);
  EXPECT_TRUE(view->AtTop) << "a leaf is not entered";
}

// Typing looks for the text among the codes, wherever the cursor stands,
// and goes on among the names.
TEST_F(AccountTreeTest, TypeAheadFindsCodesThenNames) {
  TAccountRecord capital("80", 2, Utf8ToAnsi("Капитал"));
  ASSERT_TRUE(AddAccountWithParents(*chart, capital));
  TAccountTreeView* codes = MakeView("", 0);
  Choose(codes, "8");
  TableViewGoTo(codes, 1, codes->CurRow);
  TypeText(codes, "6");
  EXPECT_EQ(Current(codes), "60");
  TAccountTreeView* names = MakeView("", 0);
  Choose(names, "10");
  TypeText(names, Utf8ToAnsi("Кап"));
  EXPECT_EQ(Current(names), "80");
}

// The legal-reference command is always on and looks up the text the
// tree's window offers.
TEST_F(AccountTreeTest, TheLegalReferenceLooksUpTheWindowsText) {
  static std::vector<HWND> lookedUp;
  lookedUp.clear();
  const auto saved = AccountWindowShell.LegalRefOpenWindowText;
  AccountWindowShell.LegalRefOpenWindowText = [](HWND window) {
    lookedUp.push_back(window);
    return true;
  };
  TAccountTreeView* view = MakeView("", 0);
  EXPECT_TRUE(view->CommandEnabled(cmLegalRefSelectedText));
  uint16_t command = cmLegalRefSelectedText;
  view->DoCommand(command);
  EXPECT_EQ(command, 0);
  EXPECT_EQ(lookedUp, std::vector<HWND>{view->HWnd});
  AccountWindowShell.LegalRefOpenWindowText = saved;
}

// With all levels and deepest level 3 the rows under a top-level account
// are its accounts of levels 1 and 2, in code order.
TEST_F(AccountTreeTest, AllLevelsStopAboveTheDeepestLevel) {
  TAccountTreeView* view = MakeView("41", kTreeAllLevels | 3);
  EXPECT_EQ(Codes(view), (CodeList{"41/1", "41/1/1", "41/2"}));
  TAccountTreeView* direct = MakeView("41", 3);
  EXPECT_EQ(Codes(direct), (CodeList{"41/1", "41/2"}));
}

// Going to a third-level account from the top shows its parent's level
// with it current; the window's go-to goes there from any level.
TEST_F(AccountTreeTest, GoingToADeepCodeEntersItsAncestors) {
  TAccountTreeView* view = MakeView("", 0);
  AccountTreeGoToCode(view, ShortStr("41/1/1"));
  EXPECT_EQ(view->CurrentCode.Str(), "41/1");
  EXPECT_EQ(Current(view), "41/1/1");
  EXPECT_EQ(view->LevelStack.size(), 2u);
  PressKey(view, VK_ESCAPE);
  EXPECT_EQ(Current(view), "41/1");

  EXPECT_TRUE(AccountWindowGoTo(host, ShortStr("60/1")));
  EXPECT_EQ(view->CurrentCode.Str(), "60");
  EXPECT_EQ(Current(view), "60/1");
  EXPECT_EQ(AccountListCurrentAccount(host)->Code.Str(), "60/1");
  EXPECT_TRUE(AccountWindowGoTo(host, ShortStr("10")));
  EXPECT_TRUE(view->AtTop);
  EXPECT_FALSE(AccountWindowGoTo(host, ShortStr("99")));
}

// The chooser starts on the given code; Enter on a group walks into it and
// Enter on an account chooses it. Ctrl+Enter chooses a group unless the
// field wants an account without sub-accounts.
TEST_F(AccountTreeTest, ChooserTakesTheAccountEnterChooses) {
  ShortStr code("41/1");
  std::string current;
  DialogAnswer answer(IDCANCEL, [&](TDialog& dialog) {
    auto* view = AccountListOfWindow(&dialog) != nullptr
                     ? dynamic_cast<TAccountTreeView*>(AccountListOfWindow(&dialog))
                     : nullptr;
    ASSERT_NE(view, nullptr);
    current = Current(view);
    PressKey(view, VK_RETURN);  // into 41/1
    PressKey(view, VK_RETURN);  // into 41/1/1
    PressKey(view, VK_RETURN);  // 41/1/1/a chosen
  });
  ASSERT_TRUE(SelectAccountDialog(host, ShortStr("Choose"), code, 0));
  EXPECT_EQ(answer.HelpContext, kHelpSelectAccount);
  EXPECT_EQ(current, "41/1");
  EXPECT_EQ(code.Str(), "41/1/1/a");

  for (bool requireLeaf : {false, true}) {
    ShortStr group("60");
    DialogAnswer ctrlEnter(IDCANCEL, [&](TDialog& dialog) {
      auto* view = dynamic_cast<TAccountTreeView*>(AccountListOfWindow(&dialog));
      ASSERT_NE(view, nullptr);
      PressKey(view, VK_RETURN, false, true);
    });
    EXPECT_EQ(SelectAccountDialog(host, ShortStr("Choose"), group, 0, requireLeaf), !requireLeaf);
    EXPECT_EQ(group.Str(), "60");
  }
}

// What account fields learn of a typed code.
TEST_F(AccountTreeTest, FieldLookupTellsAccountsGroupsAndUnknownCodes) {
  const struct {
    const char* Code;
    int Found;
  } cases[] = {{"50", 1}, {"41/1", 2}, {"99", 0}, {"", 0}, {"41/", 0}};
  for (const auto& c : cases) EXPECT_EQ(FindAccountForField(ShortStr(c.Code)), c.Found) << c.Code;
}

// ---- the chart window's modes ----

// The chart with opening balances and a logged-in user whose flags decide
// which modes open.
class ChartModesTest : public AccountTreeTest {
 protected:
  void SetUp() override {
    AccountTreeTest::SetUp();
    balances = std::make_unique<TPlOstTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(balances->Construct());
    PlOstTable = balances.get();
    users = std::make_unique<TUserTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(users->Construct());
    users->CurrentUser = std::make_unique<TUserRecord>("tester");
    users->CurrentUser->UserFlags = 16 | 8;
    UsersTable = users.get();
    // 50 active, 60 passive with a quantity sub-account, balanced but for 1.00.
    for (auto [code, flags] : {std::pair{"50", 1}, {"60", 2 | kAccountGroup}, {"60/1", 2 | kAccountQuantities}}) {
      TAccountRecord account(code, uint16_t(flags), code);
      account.Unit = ShortStr("kg");
      ASSERT_TRUE(AddAccountWithParents(*chart, account));
    }
    ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount("50"), 10100, 0, false));
    ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount("60/1"), -10000, -5, false));
  }
  void TearDown() override {
    UsersTable = nullptr;
    PlOstTable = nullptr;
    users.reset();
    balances.reset();
    AccountTreeTest::TearDown();
  }
  TChartOfAccountsView* MakeChart(const char* code, uint8_t mode) { return MakeChartView(host, code, mode, 480); }
  static std::vector<std::string> Header(TTableView* view) {
    std::vector<std::string> texts;
    TStringValueNode* list = view->RowItems(kHeaderRow);
    for (TListNode* node = list; node; node = node->Next)
      texts.push_back(ShortStr(HeapStrView(static_cast<TStringValueNode*>(node)->Text)).Str());
    ListFreeAll(list);
    return texts;
  }
  static std::string Cell(TTableView* view, int row, int column) { return ViewCellText(view, row, column); }
  std::unique_ptr<TPlOstTable> balances;
  std::unique_ptr<TUserTable> users;
};

TEST_F(ChartModesTest, EachModeHasItsColumns) {
  auto t = [](std::initializer_list<uint16_t> ids) {
    std::vector<std::string> texts;
    for (uint16_t id : ids) texts.push_back(LoadResString(id).Str());
    return texts;
  };
  EXPECT_EQ(Header(MakeChart("", kChartMode)), t({14401, 14400, 14402, 14403}));
  EXPECT_EQ(Header(MakeChart("60", kChartMode)), t({14401, 14400, 14402, 14403, 15216})) << "a quantity leaf";
  EXPECT_EQ(Header(MakeChart("", kOpeningBalancesMode)), t({14401, 14400, 14002, 14003, 14402, 14403}));
  EXPECT_EQ(Header(MakeChart("", kBalancesMode)), t({14401, 14400, 14002, 14003}));
  EXPECT_EQ(std::string(MakeChart("", kBalancesMode)->SettingsSection()), "OstatTable");
}

// Below a passive account there is no debit column and the credit shows
// the balance positive; at the top the difference shows when the balances
// do not balance.
TEST_F(ChartModesTest, OpeningBalancesBySideAndTheirDifference) {
  TChartOfAccountsView* passive = MakeChart("60", kOpeningBalancesMode);
  const std::vector<std::string> header = Header(passive);
  ASSERT_EQ(header.size(), 6u);
  EXPECT_EQ(header[2], LoadResString(14371).Str()) << "inside a level with a quantity account";
  EXPECT_EQ(header[3], LoadResString(14003).Str());
  Choose(passive, "60/1");
  EXPECT_EQ(Cell(passive, passive->CurRow, 2), QuantityPriceTextFromSum("kg", 10000, 5).Str()) << "credit minus debit";
  EXPECT_EQ(Cell(passive, passive->CurRow, 3), FormatMoney(10000).Str());
  EXPECT_EQ(passive->RowLineRange(), 0x0201) << "the price takes a second line";
  int line = 0;
  for (int column : {0, 1}) EXPECT_EQ(passive->CellHint(passive->CurRow, column, line).Str(), "60/1") << column;
  EXPECT_EQ(passive->CellHint(passive->CurRow, 3, line).Str(), "");
  TChartOfAccountsView* top = MakeChart("", kOpeningBalancesMode);
  EXPECT_EQ(top->Difference, 100);
  EXPECT_EQ(top->StatusItems().back(), LoadResString(14381).Str() + " " + FormatMoney(100).Str());
  Choose(top, "60");
  EXPECT_EQ(Cell(top, top->CurRow, 2), "") << "no debit for a passive group";
  EXPECT_EQ(Cell(top, top->CurRow, 3), FormatMoney(10000).Str());
  EXPECT_EQ(Header(top).size(), 6u) << "no quantity column at the top";
}

// Without the user's flags the balance modes fall back to the chart; the
// chooser asked for opening balances shows the chart then.
TEST_F(ChartModesTest, RefusedModesFallBackToTheChart) {
  users->CurrentUser->UserFlags = 0;
  EXPECT_EQ(MakeChart("", kOpeningBalancesMode)->Mode, kChartMode);
  EXPECT_EQ(MakeChart("", kBalancesMode)->Mode, kChartMode);
  users->CurrentUser->UserFlags = 16;
  EXPECT_EQ(MakeChart("", kOpeningBalancesMode)->Mode, kOpeningBalancesMode);
  EXPECT_EQ(AccountWindowTitle(ShortStr("T"), ShortStr("50")).Str(),
            "T " + LoadResString(15121).Str() + " 50 \"50\"");
  // An analytic item is named by the account it belongs to; a code of the
  // analytic root as it is.
  TAccountRecord item("70/A", uint16_t(1 | kAccountAnalytic), "A");
  ASSERT_TRUE(AddAccountWithParents(*chart, item));
  const std::string owned = AccountWindowTitle(ShortStr("T"), ShortStr("70/A")).Str();
  EXPECT_EQ(owned.rfind("T " + LoadResString(15121).Str() + " 70 \"", 0), 0u) << owned;
  EXPECT_EQ(owned.find("70/A"), std::string::npos) << owned;
  EXPECT_EQ(AccountWindowTitle(ShortStr("T"), ShortStr("0/A")).Str(), "T " + LoadResString(15121).Str() + " 0/A");

  // The chart a refused mode falls back to has the chart's block selection
  // and append row; the balances have neither.
  users->CurrentUser->UserFlags = 0;
  EXPECT_EQ(MakeChart("", kOpeningBalancesMode)->StyleWord & (tvsBlocks | tvsAppendRow), tvsBlocks | tvsAppendRow);
  users->CurrentUser->UserFlags = 16;
  EXPECT_EQ(MakeChart("", kOpeningBalancesMode)->StyleWord & (tvsBlocks | tvsAppendRow), 0);
}

// A level takes its account's type; below an untyped group the level is
// untyped, at the top it is two-sided.
TEST_F(ChartModesTest, TheLevelsTypeIsItsAccounts) {
  TAccountRecord offBalance("001/1", 0, "off");
  ASSERT_TRUE(AddAccountWithParents(*chart, offBalance));
  EXPECT_EQ(MakeChart("", kChartMode)->TypeFilter, 3);
  EXPECT_EQ(MakeChart("60", kChartMode)->TypeFilter, 2);
  EXPECT_EQ(MakeChart("001", kChartMode)->TypeFilter, 0);
}

namespace {

// The mode dialog answered from timers inside the modal loops (a nested
// dialog must not be run from the activation hook): the item is chosen and
// OK clicked, then the chooser (when one is open) is cancelled.
struct TModeAnswer {
  static inline uint16_t Item = 0, Enabled = 0;
  static inline bool Seen = false;
  static inline HWND Dialog = nullptr, Chooser = nullptr;

  static void Shown(TDialog& dialog) {
    Seen = true;
    Dialog = dialog.HWnd;
    SetTimer(nullptr, 0, 20, &Answer);
  }
  static void CALLBACK Answer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    for (HWND child = GetWindow(Dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (auto* group = dynamic_cast<TButtonGroup*>(WindowObjectFromHandle(child))) {
        group->SetData(Item);
        Enabled = group->EnabledMask();
      }
    auto* dialog = dynamic_cast<TDialog*>(WindowObjectFromHandle(Dialog));
    if (dialog != nullptr && dialog->BarButtonWithCommand(IDOK) != nullptr)
      PostMessageA(dialog->BarButtonWithCommand(IDOK)->HWnd, BM_CLICK, 0, 0);
    if (Chooser != nullptr) SetTimer(nullptr, 0, 50, &CloseChooser);
  }
  static void CALLBACK CloseChooser(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    PostMessageA(Chooser, WM_COMMAND, IDCANCEL, 0);
  }
  // The chooser's mode button pressed once the chooser is up.
  static void CALLBACK PressModeButton(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto* chooser = dynamic_cast<TDialog*>(WindowObjectFromHandle(GetActiveWindow()));
    if (chooser == nullptr || chooser->BarButtonWithCommand(18001) == nullptr) {
      if (chooser != nullptr) PostMessageA(chooser->HWnd, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    Chooser = chooser->HWnd;
    PostMessageA(chooser->BarButtonWithCommand(18001)->HWnd, BM_CLICK, 0, 0);
  }
};

}  // namespace

// The chooser's mode: the items the user's rights refuse are disabled and,
// chosen all the same, give the chart; the mode is kept in SelType and the
// list reloads in it. Only the three defined modes are offered.
TEST_F(ChartModesTest, SelectionModeChosenAndKept) {
  static std::string ini;
  ini = folder + "\\lv.ini";
  const IniNameQuery saved = AppIniNameQuery;
  AppIniNameQuery = [](ShortStr& name) { name = ShortStr(ini); };
  SelectionModeDialogShown = &TModeAnswer::Shown;
  users->CurrentUser->UserFlags = 16;
  TChartOfAccountsView* view = MakeChart("", kChartMode);
  struct Case {
    uint16_t Item;
    uint8_t Mode;
  };
  for (const Case& c : {Case{1, kOpeningBalancesMode}, Case{2, kChartMode}}) {
    SCOPED_TRACE(c.Item);
    TModeAnswer::Item = c.Item;
    TModeAnswer::Seen = false;
    EXPECT_TRUE(ChooseSelectionMode(view));
    EXPECT_TRUE(TModeAnswer::Seen);
    EXPECT_EQ(TModeAnswer::Enabled, 0x3) << "balances need the user's flag 8";
    EXPECT_EQ(view->Mode, c.Mode);
    EXPECT_EQ(AppIniReadInt(ShortStr("ScetSelDlg"), ShortStr("SelType"), -5), c.Mode);
    EXPECT_EQ(Header(view).size(), c.Mode == kChartMode ? 4u : 6u);
  }

  // The chooser's own button, with every right.
  users->CurrentUser->UserFlags = 16 | 8;
  TModeAnswer::Item = 2;
  TModeAnswer::Seen = false;
  SetTimer(nullptr, 0, 100, &TModeAnswer::PressModeButton);
  ShortStr code;
  EXPECT_FALSE(SelectAccountDialog(host, ShortStr("Choose"), code, 0));
  EXPECT_TRUE(TModeAnswer::Seen);
  EXPECT_EQ(TModeAnswer::Enabled, 0x7);
  EXPECT_EQ(AppIniReadInt(ShortStr("ScetSelDlg"), ShortStr("SelType"), -5), kBalancesMode);
  TModeAnswer::Chooser = nullptr;
  SelectionModeDialogShown = nullptr;
  AppIniNameQuery = saved;
}


