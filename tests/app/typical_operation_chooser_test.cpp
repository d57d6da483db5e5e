// The choice dialog of typical operations driven with keys: folders by name
// levels, the start on a remembered name, the plain and cancel answers.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "app/typical_operation_chooser.h"
#include "core/res_text.h"
#include "menu_test_support.h"
#include "reports/table_view.h"
#include "tests/ui/dialog_steps.h"
#include "tests/ui/window_picture.h"
#include "ui/dialog.h"

using menu_test::A;

namespace {

using Steps = TDialogSteps<TDialog>;

// The key is sent, not posted, so the table has handled it by the time the step returns.
void Key(TDialog& dialog, WPARAM key) {
  TTableView* table = TypicalOperationChooserTable(dialog);
  SendMessageA(table->HWnd, WM_KEYDOWN, key, 0);
}

class TypicalOperationChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLocaleModule();
    // "Банк : Приход" and "Банк:Расход" differ in the spaces around the colon yet must share one
    // folder, while the operation "банк" differs from that folder only by case. Both kinds are
    // loaded, so hiding "Скрытая" is left to the choice's KindMask.
    LoadTypicalOperationsText(List,
                              A("ОПЕРАЦИЯ Банк : Приход : Наличные\nКОНЕЦ\nОПЕРАЦИЯ Банк:Расход\nКОНЕЦ\n"
                                "ОПЕРАЦИЯ банк\nКОНЕЦ\nОПЕРАЦИЯ Аванс\nКОНЕЦ\nПОДОПЕРАЦИЯ Банк : Скрытая\nКОНЕЦ\n"),
                              "C:\\A.TOP", kTopBothKinds, true, nullptr);
    Choice.List = &List;
    Choice.KindMask = kTopFirstKind;
    TypicalOperationChooserShownHook = &Steps::Shown;
  }
  void TearDown() override {
    // The hook is global and would outlive the test. The steps are replaced too, since their
    // lambdas hold references to the test body's locals.
    TypicalOperationChooserShownHook = nullptr;
    Steps::Start({});
  }
  TTypicalOperationList List;
  TTypicalOperationChoice Choice;
};

TEST_F(TypicalOperationChooser, FoldersByLevelsAndTheChosenRow) {
  // Starting at -1 makes the checks fail if the step that fills these never runs.
  int level = -1, rows = -1;
  Steps::Start({[](TDialog& d) { Key(d, VK_DOWN); },  // Аванс, Банк, банк: on the folder
                [](TDialog& d) { Key(d, VK_RETURN); },
                [&](TDialog& d) {
                  level = TypicalOperationChooserTable(d)->Level;
                  rows = TypicalOperationChooserTable(d)->RowCount();
                  // Escape inside a folder goes up one level and leaves the cursor on that folder,
                  // so a single Down then reaches "банк".
                  Key(d, VK_ESCAPE);
                },
                [](TDialog& d) { Key(d, VK_DOWN); },
                [](TDialog& d) { Key(d, VK_RETURN); }});  // an operation row ends the dialog
  EXPECT_EQ(ChooseTypicalOperationRow(nullptr, Choice), IDOK);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(rows, 2);  // Банк : Приход (a folder), Банк : Расход; the second kind is not shown
  EXPECT_EQ(Choice.Text, A("банк"));
  // Index counts in the whole list, not among the rows shown, so the name is looked up through
  // List.
  EXPECT_EQ(List.At(Choice.Index)->Name, A("банк"));
}

std::string Title(const TDialog& dialog) {
  // The zeroed buffer yields an empty title if the read fails; a title over 255 bytes is cut.
  char text[256] = {};
  GetWindowTextA(dialog.HWnd, text, sizeof text);
  return text;
}

// A click on the header's return picture (the second pointer column).
void ClickReturn(TDialog& dialog) {
  TTableView* table = TypicalOperationChooserTable(dialog);
  SetFocus(table->HWnd);
  // Half a column past the pointer column and half a character down, inside the header: widths of
  // 10 and 20 would give x = 20.
  const LPARAM at = MAKELPARAM(table->PointerWidth + table->FolderWidth / 2, TableViewCharSize(table).cy / 2);
  SendMessageA(table->HWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(table->HWnd, WM_LBUTTONUP, 0, at);
}

// The title names the folder shown; the header's return picture and
// Escape go up a level.
TEST_F(TypicalOperationChooser, StartsOnTheRememberedNameInsideItsFolder) {
  // Two folder names precede the last part, so the dialog must open at level 2.
  Choice.StartName = A("Банк : Приход : Наличные");
  std::vector<std::pair<int, std::string>> shown;
  const auto note = [&](TDialog& d) { shown.emplace_back(TypicalOperationChooserTable(d)->Level, Title(d)); };
  Steps::Start({[&](TDialog& d) {
                  note(d);
                  SaveDialogPictureIfAsked(d.HWnd, "typical_operation_chooser.bmp");
                  ClickReturn(d);
                },
                [&](TDialog& d) {
                  note(d);
                  Key(d, VK_ESCAPE);
                },
                [&](TDialog& d) {
                  note(d);
                  SaveDialogPictureIfAsked(d.HWnd, "typical_operation_chooser_top.bmp");
                  // No arrow key comes first: Return works only if going up left the cursor on the
                  // folder just left.
                  Key(d, VK_RETURN);  // back into "Банк"
                },
                [&](TDialog& d) {
                  note(d);
                  Key(d, VK_RETURN);  // and "Банк : Приход", where the row was
                },
                [](TDialog& d) { PostMessageA(d.HWnd, WM_COMMAND, IDOK, 0); }});
  EXPECT_EQ(ChooseTypicalOperationRow(nullptr, Choice), IDOK);
  const std::string title = A("Типовые операции");
  // Four entries for five steps: the last step notes nothing, and the row it accepts shows that
  // the cursor came back to the remembered operation.
  EXPECT_EQ(shown, (std::vector<std::pair<int, std::string>>{{2, title + A(" / Банк : Приход")},
                                                             {1, title + A(" / Банк")},
                                                             {0, title},
                                                             {1, title + A(" / Банк")}}));
  EXPECT_EQ(List.At(Choice.Index)->Name, A("Банк : Приход : Наличные"));
}

TEST_F(TypicalOperationChooser, PlainAndCancelAnswers) {
  Choice.OfferPlain = true;
  Steps::Start({[](TDialog& d) { SendMessageA(d.BarButtonWithCommand(IDNO)->HWnd, BM_CLICK, 0, 0); }});
  EXPECT_EQ(ChooseTypicalOperationRow(nullptr, Choice), IDNO);
  // With no steps given, the second run on the same Choice has to end as cancelled.
  Steps::Start({});
  EXPECT_EQ(ChooseTypicalOperationRow(nullptr, Choice), IDCANCEL);
  // -1 means no row, so a caller must check the answer before using Index with List.
  EXPECT_EQ(Choice.Index, -1);
}

}  // namespace
