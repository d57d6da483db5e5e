// The journal and the chart of accounts put their extension actions into
// the Edit popup of the real main menu while their view has the focus and
// run them with the current transaction's row number or the current
// account's quoted code.
#include "reports/account_tree_view.h"
#include "reports/chart_of_accounts_view.h"
#include "reports/journal_view.h"
#include "reports/journal_window.h"
#include "accounting/chart_of_accounts.h"
#include "ui/dialog_utils.h"
#include "window_menu_sets_fixture.h"

using namespace window_menu_sets;

TEST_F(WindowMenuSets, TheJournalAndTheChartShowTheirActionsWhileTheirViewHasTheFocus) {
  uint16_t command = 12101;
  app->HandleCommand(command);
  auto* journal = static_cast<TJournalWindow*>(FindMdiChildByKind(kJournalWindowKind, false));
  ASSERT_NE(journal, nullptr);
  TJournalView* view = journal->JournalView();
  EXPECT_EQ(ItemsWhileFocused(view->HWnd), (std::vector<std::string>{"-", Item(47450, "Journal")}));
  SaveEditPopupPictureIfAsked(view->HWnd, "journal_edit_popup.bmp");
  // The macro gets the current transaction's row number.
  SendMessageA(view->HWnd, WM_COMMAND, 47450, 0);
  EXPECT_TRUE(BoxNamed("JMACRO(1)")) << (Boxes.empty() ? "" : Boxes.back());
  Close(journal->HWnd);

  command = 13501;
  app->HandleCommand(command);
  auto* chart = dynamic_cast<TChartOfAccountsView*>(WindowObjectFromHandle(GetFocus()));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(ItemsWhileFocused(chart->HWnd),
            (std::vector<std::string>{"-", Item(13504, Locale(15182)), "-", Item(47450, "Chart")}));
  // The current account's code goes as a quoted text.
  const std::string code = AccountTreeCurrentAccount(chart)->Code.Str();
  SendMessageA(chart->HWnd, WM_COMMAND, 47450, 0);
  EXPECT_TRUE(BoxNamed("CMACRO(\"" + code + "\")")) << (Boxes.empty() ? "" : Boxes.back());
  Close(GetParent(chart->HWnd));
}

