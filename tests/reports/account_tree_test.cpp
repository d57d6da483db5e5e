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
#include "tests/blanks/dialog_answer.h"
#include "tests/db/db_fixture.h"
#include "ui/select_dialog.h"

namespace {

std::int32_t g_nextId = 1;
std::int32_t NextId(const ShortStr&, std::int32_t count) {
  const std::int32_t id = g_nextId;
  g_nextId += count;
  return id;
}
bool KeepResult(const ShortStr&, std::int32_t, std::uint16_t) { return true; }

void LoadLocaleOnce() {
  static bool loaded = false;
  if (loaded) return;
  LoadLibraryA(LVLOCALE_FILE_NAME);
  InitLocaleModule();
  loaded = true;
}

}  // namespace

// A chart with groups three levels deep, numbers that sort as numbers, and
// a host window for the views.
class AccountTreeTest : public db_test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    LoadLocaleOnce();
    g_nextId = 1;
    TableIdServices = TTableIdServices{};
    TableIdServices.AllocateEventId = &NextId;
    TableIdServices.SaveEventResult = &KeepResult;
    TTableView::SettingsFile = folder + "\\views.ini";
    chart = std::make_unique<TPlScetTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(chart->Construct());
    for (const char* code : {"8", "10", "41", "41/1", "41/1/1", "41/1/1/a", "41/2", "50", "60", "60/1"}) {
      TAccountRecord account(code, 1, Utf8ToAnsi(std::string("Счёт ") + code));
      ASSERT_TRUE(AddAccountWithParents(*chart, account)) << code;
    }
    PlScetTable = chart.get();
    host = new TWindow(nullptr, "host");
    host->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    host->W = 500;
    host->H = 300;
    ASSERT_TRUE(host->CreateHandle());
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
