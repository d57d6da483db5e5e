// The recent sources in the running program: a source opened by the text
// editors is remembered relative to its kind's folder, reopened from the
// list by its full name and moved to the end; the menu shows the most
// recent first.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/data_folders.h"
#include "app/recent_lists.h"
#include "app/shell_services.h"
#include "core/path_names.h"
#include "editors/source_opening.h"
#include "menu_test_support.h"
#include "running_program.h"
#include "text_window_side.h"
#include "tests/editors/find_test_support.h"
#include "tests/ui/file_dialog_step.h"

using namespace menu_test;

namespace {

class RecentSourcesInProgram : public RunningProgram {
 protected:
  void SetUp() override {
    RunningProgram::SetUp();
    ShortStr folder;
    GetLibraryPath(folder);
    ExpandPath(folder, folder);
    CreateDirectoryA(folder.Str().c_str(), nullptr);
    for (const char* name : {"LVRECENTA.LVL", "LVRECENTB.LVL"}) {
      files.push_back(folder.Str() + "\\" + name);
      WriteText(files.back(), "proc A\r\nend\r\n");
    }
  }
  void TearDown() override {
    for (const std::string& file : files) text_window_side::ForgetChanges(file);
    RunningProgram::TearDown();
    for (const std::string& file : files) DeleteFileA(file.c_str());
  }
  static std::vector<std::string> Items() { return RecentSources().Items; }
  std::vector<std::string> files;
};

TEST_F(RecentSourcesInProgram, OpenedSourcesAreKeptRelativeAndReopenedByTheirFullName) {
  ASSERT_TRUE(OpenSourceFile(files[0], nullptr));
  ASSERT_TRUE(OpenSourceFile(files[1], nullptr));
  PumpPending();
  std::vector<std::string> items = Items();
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[items.size() - 2], "LVRECENTA.LVL");
  EXPECT_EQ(items.back(), "LVRECENTB.LVL");

  // Reopening the older one moves it to the end.
  ASSERT_TRUE(OpenRecentSource(uint16_t(21620 + items.size() - 2)));
  PumpPending();
  items = Items();
  EXPECT_EQ(items.back(), "LVRECENTA.LVL");
  EXPECT_EQ(items[items.size() - 2], "LVRECENTB.LVL");
  EXPECT_NE(FindTextWindow(files[0]), nullptr);
  EXPECT_TRUE(Boxes.empty());

  // The menu lists the most recent first, under its own number.
  HMENU menu = GetMenu(Main()->HWnd);
  char text[128] = {};
  ASSERT_GT(GetMenuStringA(menu, UINT(21620 + items.size() - 1), text, sizeof text, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, "LVRECENTA.LVL");
}

// A library source chosen in the open-file dialog opens in a text window
// and becomes the most recent source.
TEST_F(RecentSourcesInProgram, ALibrarySourceChosenInTheDialogOpensAndComesFirst) {
  ASSERT_TRUE(OpenSourceFile(files[1], nullptr));
  PumpPending();
  ASSERT_EQ(FindTextWindow(files[0]), nullptr);
  {
    using namespace file_dialog_step;
    DialogStep step([&](HWND dialog) { ChooseName(dialog, files[0]); });
    OpenLibrarySourceCommand();
    EXPECT_TRUE(DialogStep::Ran);
  }
  PumpPending();
  ASSERT_FALSE(Items().empty());
  EXPECT_EQ(Items().back(), "LVRECENTA.LVL");
  EXPECT_NE(FindTextWindow(files[0]), nullptr);
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
