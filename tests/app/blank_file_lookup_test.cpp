// Blank and archive files looked up in the configured folders, folder
// reachability and the check of the blank folders.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/blank_file_lookup.h"
#include "app/data_folders.h"
#include "core/message_box.h"
#include "menu_test_support.h"

using namespace menu_test;

namespace {

// The folder lists and the message box function outlive a single test, so the fixture saves them
// before each test and puts them back afterwards.
class BlankFileLookup : public ::testing::Test {
 protected:
  std::string first_ = TempFolder("LOOKUP1");
  std::string second_ = TempFolder("LOOKUP2");
  // Built from first_, so it must stay declared after it: members are initialised in declaration
  // order.
  std::string missing_ = first_ + "\\NOWHERE";
  ShortStr savedBlanks_, savedArchives_;
  MessageBoxFunction savedBox_ = BoxFunction;

  void SetUp() override {
    GetBlankFolders(savedBlanks_);
    GetArchiveFolders(savedArchives_);
    // Both files exist in the second folder only, so finding them shows that the search went on
    // past the first folder.
    WriteText(second_ + "\\ONLY2.BLW", "x");
    WriteText(second_ + "\\ONLY2.BAR", "x");
    Boxes.clear();
    BoxFunction = &RecordBox;
  }
  // GoogleTest calls this even when an ASSERT ends the test body early, so the saved settings
  // still come back.
  void TearDown() override {
    BoxFunction = savedBox_;
    SetBlankFolders(savedBlanks_);
    SetArchiveFolders(savedArchives_);
    DeleteFileA((second_ + "\\ONLY2.BLW").c_str());
    DeleteFileA((second_ + "\\ONLY2.BAR").c_str());
  }
  // Blanks and archives get the same list, which lets one table of cases serve both lookups.
  void UseFolders(const std::string& list) {
    SetBlankFolders(ShortStr(list));
    SetArchiveFolders(ShortStr(list));
  }
  static std::string Current() {
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    return folder;
  }
};

}  // namespace

TEST_F(BlankFileLookup, NamesResolveThroughTheFolders) {
  UseFolders(first_ + ";" + second_);
  const std::string absentAbsolute = second_ + "\\ABSENT.BLW";
  const struct {
    void (*find)(const ShortStr&, bool, ShortStr&);
    std::string name;
    bool mustExist;
    std::string result;
  } cases[] = {
      // present in the second folder only: found there either way
      {FindBlankFile, "ONLY2.BLW", false, second_ + "\\ONLY2.BLW"},
      {FindBlankFile, "ONLY2.BLW", true, second_ + "\\ONLY2.BLW"},
      {FindArchiveFile, "ONLY2.BAR", true, second_ + "\\ONLY2.BAR"},
      // present nowhere: the first folder's path unless it must exist
      {FindBlankFile, "NONE.BLW", false, first_ + "\\NONE.BLW"},
      {FindBlankFile, "NONE.BLW", true, ""},
      {FindArchiveFile, "NONE.BAR", false, first_ + "\\NONE.BAR"},
      {FindArchiveFile, "NONE.BAR", true, ""},
      // absolute names stand; a missing blank only when it need not exist
      {FindBlankFile, second_ + "\\ONLY2.BLW", true, second_ + "\\ONLY2.BLW"},
      {FindBlankFile, absentAbsolute, false, absentAbsolute},
      {FindBlankFile, absentAbsolute, true, ""},
      {FindArchiveFile, absentAbsolute, true, absentAbsolute},
  };
  for (const auto& c : cases) {
    // The old text makes a lookup that leaves its result untouched fail, even where an empty
    // string is expected.
    ShortStr result("stale");
    c.find(ShortStr(c.name), c.mustExist, result);
    EXPECT_EQ(result.Str(), c.result) << c.name << " mustExist " << c.mustExist;
  }
}

TEST_F(BlankFileLookup, FolderReachableKeepsTheCurrentFolder) {
  // Taken once before the loop, so a change of folder by one case also shows up in those after it.
  // The first case needs a path that starts with a drive letter: "C:\WORK" gives "C:\".
  const std::string before = Current();
  const struct { std::string path; bool reachable; } cases[] = {
      {before.substr(0, 3), true},  // the drive root with its backslash
      {first_, true},
      {first_ + "\\", true},
      {missing_, false},
      {missing_ + "\\", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderReachable(ShortStr(c.path)), c.reachable) << c.path;
    EXPECT_EQ(Current(), before) << c.path;
  }
}

TEST_F(BlankFileLookup, MissingBlankFoldersAreReportedOneByOne) {
  UseFolders(first_ + ";" + second_);
  EXPECT_TRUE(CheckBlankFolders(true));
  EXPECT_TRUE(Boxes.empty());

  const std::string other = second_ + "\\GONE";
  // An existing folder stands between two missing ones: the check has to go on after the first
  // failure and pass over the good one, so three folders give two messages, in list order.
  UseFolders(missing_ + ";" + second_ + ";" + other);
  // With false the answer is the same, but no message appears.
  EXPECT_FALSE(CheckBlankFolders(false));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_FALSE(CheckBlankFolders(true));
  // Stops the test here on a wrong count, since the lines below index both entries.
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0], A("Указанная папка ") + missing_ + A(" не найдена."));
  EXPECT_NE(Boxes[1].find(other), std::string::npos);
}
