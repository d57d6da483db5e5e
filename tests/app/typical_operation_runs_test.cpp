// Typical operations run by name: the block's code runs as a module, its
// file found through a "<file>" group or "LV.TOP", unclosed blocks refused,
// failures reported with the name, first-kind runs remembered.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/menu_actions.h"
#include "app/recent_lists.h"
#include "app/typical_operation_chooser.h"
#include "app/typical_operation_runs.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "menu_test_support.h"
#include "reports/table_view.h"
#include "script/builtins/builtin_tables.h"
#include "script/builtins/environment_builtins.h"
#include "tests/ui/dialog_steps.h"
#include "ui/dialog.h"

using namespace menu_test;

namespace {

using ChooserSteps = TDialogSteps<TDialog>;


class TypicalOperationRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLocaleModule();
    ASSERT_TRUE(BuiltinsRegistered() || BuiltinsInit());
    savedBox_ = BoxFunction;
    BoxFunction = &RecordBox;
    Boxes.clear();
    folder_ = TempFolder("lv_typical_runs");
    GetCurrentDirectoryA(MAX_PATH, savedDirectory_);
    SetCurrentDirectoryA(folder_.c_str());
    Write("OPS.TOP",
          "ОПЕРАЦИЯ Хорошая\r\n  x = 1\r\nКОНЕЦ\r\nОПЕРАЦИЯ Деление\r\n  y = 0\r\n  x = 1 / y\r\nКОНЕЦ\r\n"
          "ПОДОПЕРАЦИЯ Вложенная\r\n  x = 2\r\nКОНЕЦ\r\nОПЕРАЦИЯ Открытая\r\n  x = 1\r\n");
    Write("LV.TOP", "ОПЕРАЦИЯ Общая\r\n  x = 3\r\nКОНЕЦ\r\n");
    RecentTypicalOperations().Items.clear();
  }
  void TearDown() override {
    SetCurrentDirectoryA(savedDirectory_);
    TypicalOperationChooserShownHook = nullptr;
    ChooserSteps::Start({});
    LoadTypicalOperationsFromFolder(folder_ + "\\NONE");
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    BoxFunction = savedBox_;
    RecentTypicalOperations().Items.clear();
  }
  void Write(const std::string& name, const char* utf8) {
    files_.push_back(folder_ + "\\" + name);
    WriteText(files_.back(), Oem(utf8));
  }
  std::string Group(const char* name) const { return "<" + folder_ + "\\OPS> " + A(name); }

  std::string folder_;
  char savedDirectory_[MAX_PATH] = {};
  std::vector<std::string> files_;
  MessageBoxFunction savedBox_ = nullptr;
};

TEST_F(TypicalOperationRuns, RunByNameWithAFileGroup) {
  // The code of the block runs: a good one succeeds silently, one dividing
  // by zero fails with its message; only first-kind runs are remembered.
  TypicalOpCompleted = false;
  EXPECT_TRUE(RunTypicalOperationByName(nullptr, Group("Хорошая"), true));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  // Scripts read afterwards that it ended without a stop.
  EXPECT_TRUE(TypicalOpCompleted);
  EXPECT_TRUE(RunTypicalOperationByName(nullptr, Group("Вложенная"), true));
  ASSERT_EQ(RecentTypicalOperations().Items.size(), 1u);
  EXPECT_EQ(RecentTypicalOperations().Items[0], Group("Хорошая"));
  EXPECT_FALSE(RunTypicalOperationByName(nullptr, Group("Деление"), false));

  // An unclosed block is refused before it runs.
  Boxes.clear();
  EXPECT_FALSE(RunTypicalOperationByName(nullptr, Group("Открытая"), false));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].find(LoadResString(14611).Str()), 0u) << Boxes[0];
  EXPECT_NE(Boxes[0].find(LoadResString(14612).Str()), std::string::npos) << Boxes[0];
}

TEST_F(TypicalOperationRuns, UnknownFilesFallBackToLvTopAndFailuresNameTheOperation) {
  EXPECT_EQ(TypicalOperationFileOfGroup("NOWHERE"), folder_ + "\\LV.TOP");
  EXPECT_EQ(TypicalOperationFileOfGroup(folder_ + "\\OPS"), folder_ + "\\OPS.TOP");
  EXPECT_TRUE(RunTypicalOperationByName(nullptr, A("<NOWHERE.TOP> Общая"), false));
  EXPECT_FALSE(RunTypicalOperationByName(nullptr, A("<NOWHERE.TOP> Хорошая"), false));
  EXPECT_TRUE(Boxes.empty());

  // The menu's action reports a failure with the name in quotes.
  EXPECT_FALSE(RunTypicalOperationAction(ShortStr(A("<NOWHERE> Нет такой"))));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], LoadResString(14886).Str() + " \"" + A("<NOWHERE> Нет такой") + "\"");
}

TEST_F(TypicalOperationRuns, ChosenFromTheProgramListForANewTransaction) {
  LoadTypicalOperationsFromFolder(folder_);
  TypicalOperationChooserShownHook = &ChooserSteps::Shown;
  const auto ok = [](TDialog& d) { PostMessageA(d.HWnd, WM_COMMAND, IDOK, 0); };
  bool cancelled = false, failed = false;
  ChooserSteps::Start({ok});
  EXPECT_TRUE(ChooseAndRunTypicalOperation(nullptr, A("Хорошая"), true, cancelled, failed));
  EXPECT_FALSE(cancelled || failed);
  ASSERT_EQ(RecentTypicalOperations().Items.size(), 1u);
  EXPECT_EQ(RecentTypicalOperations().Items[0], A("Хорошая"));

  // The next choice opens on the last one (rows: Деление, Общая, Открытая,
  // Хорошая; the second kind is not offered); a failed run counts as done
  // for the journal.
  int row = -1;
  ChooserSteps::Start({[&](TDialog& d) {
    row = TypicalOperationChooserTable(d)->CurRow;
    SendMessageA(TypicalOperationChooserTable(d)->HWnd, WM_KEYDOWN, VK_HOME, 0);
    PostMessageA(d.HWnd, WM_COMMAND, IDOK, 0);
  }});
  EXPECT_TRUE(AddTransactionByTypicalOperation(nullptr, cancelled));
  EXPECT_EQ(row, 3);
  EXPECT_FALSE(cancelled);

  // The plain button goes on without an operation; cancel stops.
  ChooserSteps::Start({[](TDialog& d) { SendMessageA(d.BarButtonWithCommand(IDNO)->HWnd, BM_CLICK, 0, 0); }});
  EXPECT_FALSE(AddTransactionByTypicalOperation(nullptr, cancelled));
  EXPECT_FALSE(cancelled);
  ChooserSteps::Start({});
  EXPECT_FALSE(AddTransactionByTypicalOperation(nullptr, cancelled));
  EXPECT_TRUE(cancelled);
}

}  // namespace
