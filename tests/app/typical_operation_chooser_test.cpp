// The choice dialog of typical operations driven with keys: folders by name
// levels, the start on a remembered name, the plain and cancel answers.
#include <gtest/gtest.h>
#include <windows.h>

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

void Key(TDialog& dialog, WPARAM key) {
  TTableView* table = TypicalOperationChooserTable(dialog);
  SendMessageA(table->HWnd, WM_KEYDOWN, key, 0);
}

class TypicalOperationChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLocaleModule();
    LoadTypicalOperationsText(List,
                              A("ОПЕРАЦИЯ Банк : Приход : Наличные\nКОНЕЦ\nОПЕРАЦИЯ Банк:Расход\nКОНЕЦ\n"
                                "ОПЕРАЦИЯ банк\nКОНЕЦ\nОПЕРАЦИЯ Аванс\nКОНЕЦ\nПОДОПЕРАЦИЯ Банк : Скрытая\nКОНЕЦ\n"),
                              "C:\\A.TOP", kTopBothKinds, true, nullptr);
    Choice.List = &List;
    Choice.KindMask = kTopFirstKind;
    TypicalOperationChooserShownHook = &Steps::Shown;
  }
  void TearDown() override {
    TypicalOperationChooserShownHook = nullptr;
    Steps::Start({});
  }
  TTypicalOperationList List;
  TTypicalOperationChoice Choice;
};

TEST_F(TypicalOperationChooser, FoldersByLevelsAndTheChosenRow) {
  int level = -1, rows = -1;
  Steps::Start({[](TDialog& d) { Key(d, VK_DOWN); },  // Аванс, Банк, банк: on the folder
                [](TDialog& d) { Key(d, VK_RETURN); },
                [&](TDialog& d) {
                  level = TypicalOperationChooserTable(d)->Level;
                  rows = TypicalOperationChooserTable(d)->RowCount();
                  Key(d, VK_ESCAPE);
                },
                [](TDialog& d) { Key(d, VK_DOWN); },
                [](TDialog& d) { Key(d, VK_RETURN); }});  // an operation row ends the dialog
  EXPECT_EQ(ChooseTypicalOperationRow(nullptr, Choice), IDOK);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(rows, 2);  // Банк : Приход (a folder), Банк : Расход; the second kind is not shown
  EXPECT_EQ(Choice.Text, A("банк"));
  EXPECT_EQ(List.At(Choice.Index)->Name, A("банк"));
}

TEST_F(TypicalOperationChooser, StartsOnTheRememberedNameInsideItsFolder) {
  Choice.StartName = A("Банк : Приход : Наличные");
  int level = -1;
  Steps::Start({[&](TDialog& d) {
    level = TypicalOperationChooserTable(d)->Level;
    SaveDialogPictureIfAsked(d.HWnd, "typical_operation_chooser.bmp");
    PostMessageA(d.HWnd, WM_COMMAND, IDOK, 0);
  }});
  EXPECT_EQ(ChooseTypicalOperationRow(nullptr, Choice), IDOK);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(List.At(Choice.Index)->Name, A("Банк : Приход : Наличные"));
}

TEST_F(TypicalOperationChooser, PlainAndCancelAnswers) {
  Choice.OfferPlain = true;
  Steps::Start({[](TDialog& d) { SendMessageA(d.BarButtonWithCommand(IDNO)->HWnd, BM_CLICK, 0, 0); }});
  EXPECT_EQ(ChooseTypicalOperationRow(nullptr, Choice), IDNO);
  Steps::Start({});
  EXPECT_EQ(ChooseTypicalOperationRow(nullptr, Choice), IDCANCEL);
  EXPECT_EQ(Choice.Index, -1);
}

}  // namespace
