// The hook that accepts dropped files, in the running program: its
// routine's answer decides; a routine that declines leaves the refusal box.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/data_file_argument.h"
#include "app/data_folders.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "menu_test_support.h"
#include "running_program.h"
#include "script/runtime/app_hooks.h"

using namespace menu_test;

namespace {

// Each test runs with a one-routine library on disk and the hook pointing at it; the path stays in
// a member so that TearDown can delete the file.
class AcceptFileHook : public RunningProgram {
 protected:
  void SetUp() override {
    RunningProgram::SetUp();
    ShortStr folder;
    GetLibraryPath(folder);
    ExpandPath(folder, folder);
    // The result is ignored because the call also fails when the folder already exists.
    CreateDirectoryA(folder.Str().c_str(), nullptr);
    library = folder.Str() + "\\LVACCEPT.LVL";
    // Names longer than 14 characters are taken.
    WriteText(library, Oem("ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Взять(СТРОКА: f)\r\n"
                           "  Взять = ДЛИНА(f) > 14\r\n"
                           "КОНЕЦ_ПРОЦЕДУРЫ\r\n"));
    SetAppHookParts(FindAppHook(HookAcceptFile), ShortStr("LVACCEPT"), ShortStr(A("Взять")));
  }
  void TearDown() override {
    // Empty parts take the test's routine out of the hook before the base teardown; the file goes
    // last.
    SetAppHookParts(FindAppHook(HookAcceptFile), ShortStr(), ShortStr());
    RunningProgram::TearDown();
    DeleteFileA(library.c_str());
  }
  std::string library;
};

TEST_F(AcceptFileHook, TheRoutinesAnswerDecides) {
  ASSERT_NE(GetAppHookEntry(HookAcceptFile), nullptr);
  // This path has 15 characters, so 15 > 14 accepts it; the next has exactly 14 and is declined.
  EXPECT_TRUE(OpenDataFileArgument(ShortStr("C:\\DATA\\yes.TXT")));
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_FALSE(OpenDataFileArgument(ShortStr("C:\\DATA\\no.TXT")));
  ASSERT_EQ(Boxes.size(), 1u);
  // Searching backwards from position 0 makes this a prefix test, so any text may follow the
  // message.
  EXPECT_EQ(Boxes[0].rfind(LoadResString(14947).Str(), 0), 0u) << Boxes[0];
}

}  // namespace
