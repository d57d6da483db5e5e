// The plug-in's path, folder, file and command entries through the
// program's bindings, and their answers without the plug-in.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/env_plugin.h"
#include "app/env_plugin_files.h"
#include "app/env_sys_info.h"
#include "app/env_string_lists.h"
#include "tests/unix_shell.h"

namespace {

// Drives the plug-in's bindings against real files, processes and system facts. The fixture loads
// the plug-in before each of its tests and unloads it afterwards, so the one test outside the
// fixture can check the answers given without it. Two pieces of state outlast a single call:
// LastChildProcessId, which PluginCommand sets, and the string lists kept by number, which are
// emptied when taken. The process tests judge a start by what the child leaves in a file.
std::string ProgramsFolder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of('\\'));
}

// A file that does not exist yet reads as an empty string, which lets the polling loops below call
// this before the child has written anything.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PluginFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadEnvPluginFrom(PluginFileName(), kEnvPluginInterface));
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process ID keeps test programs running at the same time out of each other's folder.
    // GetTempPathA's answer already ends in a backslash, so none is added.
    root_ = std::string(temp) + "lv_plugin_files_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(root_.c_str(), nullptr);
  }
  void TearDown() override {
    // The folder must go before the plug-in does: with the plug-in unloaded PluginDeleteDir only
    // answers false, and the files would stay behind.
    PluginDeleteDir(root_);
    UnloadEnvPlugin();
  }
  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the test's next call looks at it.
    std::ofstream(root_ + "\\" + name, std::ios::binary) << bytes;
  }
  std::string root_;
};

TEST_F(PluginFiles, CommandLinesSplitByTheSystemsRules) {
  const struct {
    const char* line;
    int code;
    bool ok;
    const char* part;
  } cases[] = {
      {"\"C:\\Program Files\\a b.exe\" /x \"y z\"", 1, true, "\"C:\\Program Files\\a b.exe\""},
      {"\"C:\\Program Files\\a b.exe\" /x \"y z\"", 2, true, "/x \"y z\""},
      {"\"C:\\Program Files\\a b.exe\"", 3, true, "C:\\Program Files\\a b.exe"},
      {"  notepad.exe   file.txt ", 1, true, "notepad.exe"},
      {"  notepad.exe   file.txt ", 2, true, "file.txt "},
      {"notepad.exe", 2, true, ""},
      {"", 1, false, ""},
      {"a.exe", 7, false, ""},
  };
  for (const auto& c : cases) {
    // The old text shows that a failed call empties the part: the rows with ok false expect "" and
    // not "old".
    std::string part = "old";
    EXPECT_EQ(PluginPathExtract(c.code, c.line, part, 256), c.ok) << c.line << " " << c.code;
    EXPECT_EQ(part, c.part) << c.line << " " << c.code;
  }
  // The caller's size holds: a part that does not fit fails.
  std::string part;
  // The size counts the terminating zero: with 5, the four characters of "abcd" fit and the ten of
  // "abcdef.exe" do not.
  EXPECT_FALSE(PluginPathExtract(1, "abcdef.exe", part, 5));
  EXPECT_TRUE(PluginPathExtract(1, "abcd", part, 5));
  EXPECT_EQ(part, "abcd");
}

TEST_F(PluginFiles, PathsAgainstAFolder) {
  ShortStr path;
  ASSERT_TRUE(PluginGetAbsPath("C:\\base\\", "sub\\..\\x.txt", path));
  EXPECT_EQ(std::string(path.View()), "C:\\base\\x.txt");
  ASSERT_TRUE(PluginGetAbsPath("C:\\base", "D:\\other\\y.txt", path));
  EXPECT_EQ(std::string(path.View()), "D:\\other\\y.txt");
  ASSERT_TRUE(PluginGetRelPath("C:\\Base", "c:\\base\\sub\\z.txt", path));
  EXPECT_EQ(std::string(path.View()), "sub\\z.txt");
  ShortStr kept = "kept";
  // "C:\\base" is a prefix of "C:\\basement" as text but not its parent folder, so the comparison
  // has to end at a whole folder name. On failure the caller's text stays as it was.
  EXPECT_FALSE(PluginGetRelPath("C:\\base", "C:\\basement\\z.txt", kept));
  EXPECT_EQ(std::string(kept.View()), "kept");
  // A 255-character answer fills the buffer up to its terminating zero.
  const std::string name(255 - 3, 'n');
  // 3 characters of "C:\\" and 252 of the name make the 255.
  ASSERT_TRUE(PluginGetAbsPath("C:\\", "C:\\" + name, path));
  EXPECT_EQ(path.Length(), 255);
}

TEST_F(PluginFiles, FoldersAreListedCopiedAndDeletedWithTheirAttributes) {
  Write("a.txt", "12345");
  Write("b.log", "1");
  CreateDirectoryA((root_ + "\\sub").c_str(), nullptr);
  Write("sub\\c.txt", "x");
  SetFileAttributesA((root_ + "\\sub\\c.txt").c_str(), FILE_ATTRIBUTE_READONLY);

  std::vector<std::string> names;
  // The mask ignores case: "*.TXT" finds a.txt.
  ASSERT_TRUE(PluginFolderContent(root_, "*.TXT", names));
  EXPECT_EQ(names, std::vector<std::string>{"a.txt"});
  names.clear();
  ASSERT_TRUE(PluginFolderContent(root_, "", names));
  // An empty mask lists everything directly in the folder: a.txt, b.log and sub itself, but not
  // sub's c.txt.
  EXPECT_EQ(names.size(), 3u);  // no "." or ".."
  // A mask that matches nothing counts as failure, not as an empty success.
  EXPECT_FALSE(PluginFolderContent(root_, "*.none", names));

  std::vector<std::string> lines;
  // The answers come in the order asked, with the names in lower case even where the request was
  // not.
  ASSERT_TRUE(PluginFileAttributes(root_ + "\\a.txt", "SIZE;readonly", lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"size=5", "readonly=0"}));
  EXPECT_EQ(EnvSLGetSize(kFileAttributesList), 0);  // taken and cleared
  lines.clear();
  ASSERT_TRUE(PluginFileAttributes(root_ + "\\sub", "directory", lines));
  EXPECT_EQ(lines, std::vector<std::string>{"directory=1"});
  EXPECT_FALSE(PluginFileAttributes(root_ + "\\none", "", lines));
  std::uint64_t size = 0;
  ASSERT_TRUE(PluginFileSize(root_ + "\\a.txt", size));
  EXPECT_EQ(size, 5u);
  EXPECT_FALSE(PluginFileSize(root_ + "\\sub", size));

  ASSERT_TRUE(PluginCopyDir(root_ + "\\sub", root_ + "\\copy"));
  EXPECT_EQ(ReadAll(root_ + "\\copy\\c.txt"), "x");
  ASSERT_TRUE(PluginDeleteDir(root_ + "\\sub"));  // a read-only file inside too
  EXPECT_EQ(GetFileAttributesA((root_ + "\\sub").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(PluginDeleteDir("C:\\"));
}

TEST_F(PluginFiles, TheCommandRunnerPassesEachTextAsOneArgument) {
  const std::string echo = root_ + "\\echo.txt";
  // A child gets its environment when it is created, so the variable has to be set before the
  // command starts.
  SetEnvironmentVariableA("LV_ARGUMENT_ECHO", echo.c_str());
  const std::string program = ProgramsFolder() + "\\argument_echo.exe";
  // A value left from before would hide a call that stores nothing; 77 makes the failed start
  // below prove that it resets the ID to 0.
  LastChildProcessId = 77;
  ASSERT_TRUE(PluginCommand(program, "\" & del x", "a \\\"b\\ c\\", "", root_));
  ASSERT_NE(LastChildProcessId, 0u);
  HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, LastChildProcessId);
  // The child may already have ended, in which case OpenProcess can fail; the polling below then
  // does the waiting.
  if (child) {
    EXPECT_EQ(WaitForSingleObject(child, 60000), WAIT_OBJECT_0);
    CloseHandle(child);
  }
  // Waits for the second line end, one per argument, for up to 600 rounds of 100 ms. With no line
  // end yet, npos + 1 wraps to 0 and the outer search finds nothing either. The wait on this
  // process's own handle cannot be signalled while it runs, so it serves as a pause.
  for (int i = 0; i < 600 && ReadAll(echo).find('\n', ReadAll(echo).find('\n') + 1) == std::string::npos; ++i)
    WaitForSingleObject(GetCurrentProcess(), 100);
  // Both texts must come back unchanged. The first holds a quote and an ampersand, the second ends
  // in a backslash, which would escape the closing quote if it were merely wrapped in quotes.
  EXPECT_EQ(ReadAll(echo), "\" & del x\na \\\"b\\ c\\\n");
  SetEnvironmentVariableA("LV_ARGUMENT_ECHO", nullptr);

  LastChildProcessId = 77;
  EXPECT_FALSE(PluginCommand(root_ + "\\missing.exe", "", "", "", ""));
  EXPECT_EQ(LastChildProcessId, 0u);
}

// A Linux program started by the command runner runs, has no Windows ID,
// and leaves every handle of this program open: Wine answers such a start
// with whatever its stack held, here the handles of the Windows program
// started just before, whose numbers the two files then take.
TEST_F(PluginFiles, TheCommandRunnerStartsALinuxProgramAndLeavesEveryHandleOfTheProgramOpen) {
  const std::string echo = root_ + "\\echo.txt";
  SetEnvironmentVariableA("LV_ARGUMENT_ECHO", echo.c_str());
  ASSERT_TRUE(PluginCommand(ProgramsFolder() + "\\argument_echo.exe", "a", "", "", root_));
  SetEnvironmentVariableA("LV_ARGUMENT_ECHO", nullptr);
  if (HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, LastChildProcessId)) {
    EXPECT_EQ(WaitForSingleObject(child, 60000), WAIT_OBJECT_0);
    CloseHandle(child);
  }
  HANDLE files[4];
  for (HANDLE& file : files) {
    // The order matters: the files are opened after the Windows start and before the Linux ones,
    // so that a wrongly closed handle number belongs to one of them.
    file = CreateFileA(echo.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
  }
  const std::string ran = root_ + "\\ran.txt";
  LastChildProcessId = 77;
  for (int start = 0; start < 3; ++start) {
    ASSERT_TRUE(PluginCommand("Z:\\bin\\sh", "-c", "echo ran >> '" + unix_shell::UnixPath(ran) + "'", "", root_));
    EXPECT_EQ(LastChildProcessId, 0u);
  }
  // With no process ID there is nothing to wait on, so the file is polled. Each start appends one
  // line, hence three.
  for (int i = 0; i < 1200 && ReadAll(ran) != "ran\nran\nran\n"; ++i) unix_shell::WaitForOutside(50);
  EXPECT_EQ(ReadAll(ran), "ran\nran\nran\n");
  for (HANDLE file : files) {
    DWORD flags = 0;
    // GetHandleInformation fails on a closed handle and leaves an open one unchanged, so it tells
    // whether the handle survived.
    EXPECT_TRUE(GetHandleInformation(file, &flags)) << file;
    EXPECT_TRUE(CloseHandle(file)) << file;
  }
}

// A plain TEST, because the fixture would load the plug-in. It also relies on the fixture's
// earlier tests having unloaded theirs.
TEST(PluginFilesMissing, EveryBindingAnswersItsMissingValue) {
  ASSERT_FALSE(EnvPluginLoaded());
  ShortStr text = "kept";
  std::string part = "x";
  std::vector<std::string> items;
  std::uint64_t size = 9;
  LastChildProcessId = 5;
  EXPECT_FALSE(PluginGetAbsPath("C:\\", "a", text));
  EXPECT_FALSE(PluginGetRelPath("C:\\", "C:\\a", text));
  EXPECT_EQ(std::string(text.View()), "kept");
  EXPECT_FALSE(PluginPathExtract(1, "a.exe", part, 256));
  EXPECT_FALSE(PluginCopyDir("C:\\a", "C:\\b"));
  EXPECT_FALSE(PluginDeleteDir("C:\\a"));
  EXPECT_FALSE(PluginFolderContent("C:\\", "*", items));
  EXPECT_FALSE(PluginFileAttributes("C:\\", "", items));
  EXPECT_FALSE(PluginFileSize("C:\\a", size));
  EXPECT_FALSE(PluginCommand("a.exe", "", "", "", ""));
  // Without the plug-in a command still resets the ID, here from 5 to 0.
  EXPECT_EQ(LastChildProcessId, 0u);
  EXPECT_TRUE(PluginSysInfo(SysInfoSystem).Empty());
  EXPECT_FALSE(PluginSysInfoTrue(SysInfoUnderWine));
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(EnvSLGetSize(kFileAttributesList), 0);
  EXPECT_EQ(EnvSLGetItem(kFileAttributesList, 0), nullptr);
  EXPECT_FALSE(EnvSLPutItem(kFileAttributesList, 0, "a"));
}

TEST_F(PluginFiles, StringListsFillPutAndTake) {
  const DWORD_PTR list = 4242;
  // Lists are found by number alone, so this one is emptied first to make the counts below start
  // from zero.
  EnvSLClear(list);
  // The empty piece between the two separators is an item of its own: "a", "" and "b" make 3.
  // Index 1, replaced below by "mid", is that empty item.
  EXPECT_EQ(EnvSLFill(list, "a;;b"), 3);
  EXPECT_EQ(EnvSLAppendItem(list, ShortStr(std::string(255, 'z'))), 4);
  EXPECT_TRUE(EnvSLPutItem(list, 1, "mid"));
  EXPECT_FALSE(EnvSLPutItem(list, 9, "none"));
  std::vector<std::string> items;
  TakePluginStringList(list, items);
  EXPECT_EQ(items, (std::vector<std::string>{"a", "mid", "b", std::string(255, 'z')}));
  EXPECT_EQ(EnvSLGetSize(list), 0);
}

TEST_F(PluginFiles, SystemInformationIsReadFromTheMachine) {
  const std::string system(PluginSysInfo(SysInfoSystem).View());
  EXPECT_EQ(system.rfind("Windows ", 0), 0u) << system;
  EXPECT_NE(PluginSysInfo(SysInfoProcessor).View().find(", "), std::string_view::npos);
  for (int code : {SysInfoMemory, SysInfoMemoryFree}) {
    const std::string memory(PluginSysInfo(code).View());
    ASSERT_GT(memory.size(), 3u);
    EXPECT_EQ(memory.substr(memory.size() - 3), " MB");
    // stoll reads the leading digits and stops at the " MB".
    EXPECT_GT(std::stoll(memory), 0) << memory;
  }
  char codePages[32];
  std::snprintf(codePages, sizeof codePages, "ANSI %u, OEM %u", GetACP(), GetOEMCP());
  EXPECT_EQ(std::string(PluginSysInfo(SysInfoCodePages).View()), codePages);
  EXPECT_NE(PluginSysInfo(SysInfoFolderVolume, root_).View().find(" MB free of "), std::string_view::npos);
  EXPECT_TRUE(PluginSysInfo(SysInfoFolderVolume, root_ + "\\missing").Empty());
  EXPECT_TRUE(PluginSysInfo(SysInfoFolderVolume).Empty());
  for (int code : {SysInfoProcessAdmin, SysInfoUserAdmin, SysInfoElevationRequired, SysInfoUnderWine}) {
    const std::string word(PluginSysInfo(code).View());
    EXPECT_TRUE(word == "true" || word == "false") << code << ": " << word;
  }
  // Wine's ntdll exports wine_get_version and Windows' does not, which gives an answer independent
  // of the plug-in's.
  const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  EXPECT_EQ(PluginSysInfoTrue(SysInfoUnderWine), wine);
  // Elevation is needed only where the process is not elevated already.
  EXPECT_FALSE(PluginSysInfoTrue(SysInfoProcessAdmin) && PluginSysInfoTrue(SysInfoElevationRequired));
  // Codes without an entry give an empty text.
  for (int code : {0, 11, -1}) EXPECT_TRUE(PluginSysInfo(code).Empty()) << code;
}

}  // namespace
