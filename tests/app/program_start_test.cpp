// lvmain.exe as a whole: it starts, shows its main window with the Russian
// title, ends cleanly on WM_CLOSE with exit code 0, and reports a failed
// start by a non-zero exit code.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/program_block.h"
#include "app/startup_sequence.h"
#include "core/message_box.h"
#include "outside/lvsafe8/lvsafe8.h"
#include "outside/lvsafe8/stored_zip.h"
#include "menu_test_support.h"
#include "test_data_folder.h"
#include "tests/db/test_processes.h"

namespace {

constexpr wchar_t kExpectedTitle[] = L"Ледвик Сетевой ЗАРЕВИК";
// Bounds of the waits below; they end as soon as the awaited state is seen.
constexpr DWORD kStartLimitMs = 60000;
constexpr DWORD kEndLimitMs = 30000;
constexpr DWORD kPollStepMs = 50;

struct WindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK MatchMainWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  char cls[64] = {};
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && GetClassNameA(window, cls, sizeof cls) && std::string(cls) == kMainWindowClass) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// The main window of one process: another copy of the program may run
// beside the tests on the same desktop.
HWND MainWindowOfProcess(DWORD processId) {
  WindowSearch search{processId, nullptr};
  EnumWindows(&MatchMainWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string ProgramFolderWithSeparator() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

BOOL CALLBACK MatchProcessBox(HWND window, LPARAM data) {
  auto* wanted = reinterpret_cast<std::pair<DWORD, HWND>*>(data);
  char cls[16] = {};
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != wanted->first || !IsWindowVisible(window) || !GetClassNameA(window, cls, sizeof cls) ||
      std::string(cls) != "#32770")
    return TRUE;
  wanted->second = window;
  return FALSE;
}

// A visible message box of the process, or nil.
HWND ProcessBox(DWORD processId) {
  std::pair<DWORD, HWND> search{processId, nullptr};
  EnumWindows(&MatchProcessBox, reinterpret_cast<LPARAM>(&search));
  return search.second;
}

BOOL CALLBACK AppendChildText(HWND child, LPARAM data) {
  wchar_t text[512] = {};
  GetWindowTextW(child, text, 512);
  *reinterpret_cast<std::wstring*>(data) += text;
  return TRUE;
}

std::string TempPath() {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  return temp;
}

class LvmainProcess : public ::testing::Test {
 protected:
  void TearDown() override {
    if (process.hProcess) {
      if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 99);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
  }
  // The program writes its start-up trace (LV_STARTUP_TRACE) for the test
  // to see where its start is.
  bool Start(const std::string& folder = ProgramFolderWithSeparator(), const std::string& arguments = "",
             const std::string& workFolder = "") {
    DeleteFileA(trace_.c_str());
    SetEnvironmentVariableA("LV_STARTUP_TRACE", trace_.c_str());
    const bool started = StartProcess(folder, arguments, process, workFolder);
    SetEnvironmentVariableA("LV_STARTUP_TRACE", nullptr);
    return started;
  }
  // The start has ended at the main loop's first idle step. (The program
  // also waits for input in the middle of its start, in its waiters'
  // loops, and looks idle to WaitForInputIdle there: a command sent then
  // would meet a program not yet open.)
  bool StartEnded() const {
    std::ifstream in(trace_);
    std::string line;
    while (std::getline(in, line))
      if (line.find("first idle") != std::string::npos) return true;
    return false;
  }
  // The user the switches name is the default user (the one LastLoginName
  // keeps): the log-in confirms itself. The work folder is the program's
  // unless given.
  static bool StartProcess(const std::string& folder, const std::string& arguments, PROCESS_INFORMATION& process,
                           const std::string& workFolder = "") {
    std::string command = "\"" + folder + "lvmain.exe\" /LOGIN: /PSWD:" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    return CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          (workFolder.empty() ? folder : workFolder).c_str(), &startup, &process);
  }
  // Waits on the process handle in short steps until its main window shows;
  // nil when the process ended first or the limit passed.
  HWND AwaitMainWindow() {
    for (DWORD waited = 0; waited < kStartLimitMs; waited += kPollStepMs) {
      HWND window = MainWindowOfProcess(process.dwProcessId);
      if (window && IsWindowVisible(window)) return window;
      if (WaitForSingleObject(process.hProcess, kPollStepMs) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
  }
  // The start-up tells of a missing configuration file in a box once the
  // main window shows: it is answered as the user would.
  void AnswerStartupNotice() {
    for (DWORD waited = 0; waited < kStartLimitMs; waited += kPollStepMs) {
      bool idle = WaitForInputIdle(process.hProcess, kPollStepMs) == 0 && StartEnded();
      if (HWND box = ProcessBox(process.dwProcessId)) {
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return;
      }
      if (idle) return;
      if (WaitForSingleObject(process.hProcess, kPollStepMs) == WAIT_OBJECT_0) return;
    }
  }
  // Waits for the process to end, answering its boxes as they come: a close
  // given during the start waits for the start's end, which may still ask.
  bool AwaitEnd() {
    for (DWORD waited = 0; waited < kEndLimitMs; waited += kPollStepMs) {
      if (WaitForSingleObject(process.hProcess, kPollStepMs) == WAIT_OBJECT_0) return true;
      if (HWND box = ProcessBox(process.dwProcessId)) PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    return false;
  }
  // The program on a data folder, its start's notices answered; its main
  // window, nil when it did not show.
  HWND StartOnData(const std::string& data) {
    if (!Start(ProgramFolderWithSeparator(), "/NODUPCHECK/NOSAVECFG/NOBDEDIAG /DB:" + data)) return nullptr;
    HWND main = AwaitMainWindow();
    if (main) AnswerStartupNotice();
    return main;
  }
  // Answers the process's boxes as they come until one whose text holds
  // `wanted`; that box's text, or empty when the process ended first or
  // the limit passed. Each box is waited out before the next is looked for.
  std::wstring AnswerBoxesUntil(const std::wstring& wanted) {
    for (DWORD waited = 0; waited < kStartLimitMs; waited += kPollStepMs) {
      if (HWND box = ProcessBox(process.dwProcessId)) {
        std::wstring text;
        EnumChildWindows(box, &AppendChildText, reinterpret_cast<LPARAM>(&text));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        for (DWORD gone = 0; IsWindow(box) && gone < kEndLimitMs; gone += kPollStepMs)
          WaitForSingleObject(process.hProcess, kPollStepMs);
        if (text.find(wanted) != std::wstring::npos) return text;
      }
      if (WaitForSingleObject(process.hProcess, kPollStepMs) == WAIT_OBJECT_0) return {};
    }
    return {};
  }
  PROCESS_INFORMATION process{};
  std::string trace_ = TempPath() + "lv_start_trace_" + std::to_string(GetCurrentProcessId()) + ".txt";
};

TEST_F(LvmainProcess, StartsShowsItsTitledMainWindowAndEndsWithExitCodeZero) {
  ASSERT_TRUE(Start());
  HWND main = AwaitMainWindow();
  ASSERT_NE(main, nullptr) << "the main window of class " << kMainWindowClass << " did not appear";

  wchar_t title[128] = {};
  GetWindowTextW(main, title, 128);
  EXPECT_EQ(std::wstring(title), kExpectedTitle);

  AnswerStartupNotice();
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(AwaitEnd());
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
}

// A close that comes while the start still asks its questions waits for the
// start to end; the program then ends as usual.
TEST_F(LvmainProcess, ACloseDuringTheStartEndsTheProgramAfterIt) {
  ASSERT_TRUE(Start());
  HWND main = AwaitMainWindow();
  ASSERT_NE(main, nullptr);
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(AwaitEnd());
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
}

struct BoxSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK MatchBox(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<BoxSearch*>(data);
  char cls[16] = {};
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window) && GetClassNameA(window, cls, sizeof cls) &&
      std::string(cls) == "#32770") {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK AppendText(HWND child, LPARAM data) {
  wchar_t text[512] = {};
  GetWindowTextW(child, text, 512);
  *reinterpret_cast<std::wstring*>(data) += text;
  return TRUE;
}

TEST_F(LvmainProcess, WithoutThePluginTheStartStopsWithAMessageAndANonZeroCode) {
  // The program and its locale module alone in a folder of their own.
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "lv-no-plugin-" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  for (const char* file : {"lvmain.exe", "lvlocale.dll"})
    ASSERT_TRUE(CopyFileA((ProgramFolderWithSeparator() + file).c_str(), (folder + file).c_str(), FALSE)) << file;

  ASSERT_TRUE(Start(folder));
  HWND box = nullptr;
  for (DWORD waited = 0; !box && waited < kStartLimitMs; waited += kPollStepMs) {
    BoxSearch search{process.dwProcessId, nullptr};
    EnumWindows(&MatchBox, reinterpret_cast<LPARAM>(&search));
    box = search.found;
    if (!box && WaitForSingleObject(process.hProcess, kPollStepMs) == WAIT_OBJECT_0) break;
  }
  ASSERT_NE(box, nullptr) << "no message about the missing plug-in";
  std::wstring text;
  EnumChildWindows(box, &AppendText, reinterpret_cast<LPARAM>(&text));
  EXPECT_NE(text.find(L"lvplug8.dll"), std::wstring::npos);
  EXPECT_NE(text.find(L"библиотеку окружения"), std::wstring::npos);
  PostMessageA(box, WM_COMMAND, IDOK, 0);

  ASSERT_EQ(WaitForSingleObject(process.hProcess, kEndLimitMs), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, DWORD(kExitStartFailed));
  for (const char* file : {"lvmain.exe", "lvlocale.dll"}) DeleteFileA((folder + file).c_str());
  RemoveDirectoryA(folder.c_str());
}


bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(LvmainProcess, ASecondStartBringsTheFirstForwardAndEndsWithZero) {
  ASSERT_TRUE(Start());
  HWND main = AwaitMainWindow();
  ASSERT_NE(main, nullptr);
  AnswerStartupNotice();
  ShowWindow(main, SW_MINIMIZE);
  PROCESS_INFORMATION second{};
  ASSERT_TRUE(StartProcess(ProgramFolderWithSeparator(), "", second));
  ASSERT_EQ(WaitForSingleObject(second.hProcess, kEndLimitMs), WAIT_OBJECT_0);
  DWORD exitCode = 99;
  GetExitCodeProcess(second.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(MainWindowOfProcess(second.dwProcessId), nullptr);
  CloseHandle(second.hProcess);
  CloseHandle(second.hThread);
  EXPECT_FALSE(IsIconic(main));  // the running copy was restored
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(AwaitEnd());
}

TEST_F(LvmainProcess, WithoutTheDuplicateCheckEachCopyHasItsPrivateFolderWhileItRuns) {
  ASSERT_TRUE(Start(ProgramFolderWithSeparator(), "/NODUPCHECK/NOSAVECFG"));
  std::string folder = TempPath() + "lv" + std::to_string(process.dwProcessId);
  HWND main = AwaitMainWindow();
  ASSERT_NE(main, nullptr);
  AnswerStartupNotice();
  EXPECT_TRUE(IsFolder(folder)) << folder;
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(AwaitEnd());
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_FALSE(IsFolder(folder)) << folder;
}

int CountInFile(const std::string& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int count = 0;
  for (size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1)) ++count;
  return count;
}

// The program on a copy of the data and db_peer on the same copy: each
// transaction the peer appends is taken over by the program's next refresh
// once, which its network database log tells.
TEST_F(LvmainProcess, AnotherWorkPlacesTransactionIsTakenOverAtTheNextRefresh) {
  const std::string data = test_data::CopyDefaultFolder("lv_two_places_data");
  const std::string work = TempPath() + "lv_two_places_work";
  test_data::RemoveFolder(work);
  CreateDirectoryA(work.c_str(), nullptr);
  const std::string log = data + "\\netbase.log";
  WritePrivateProfileStringA("Net", "RefreshTime", "1", (work + "\\LVW.INI").c_str());
  WritePrivateProfileStringA("Trace", "NetBase", "1", (work + "\\PRIVATE.INI").c_str());
  WritePrivateProfileStringA("Trace", "NetBaseLog", log.c_str(), (work + "\\PRIVATE.INI").c_str());
  ASSERT_TRUE(Start(ProgramFolderWithSeparator(), "/NODUPCHECK/NOSAVECFG /DB:" + data + " /INI:" + work + "\\PRIVATE.INI", work));
  HWND main = AwaitMainWindow();
  ASSERT_NE(main, nullptr);
  AnswerStartupNotice();

  db_test::Peer peer;
  const std::string peerTemp = TempPath() + "lv_two_places_peer";
  CreateDirectoryA(peerTemp.c_str(), nullptr);
  ASSERT_EQ(peer.Start(data, "PEER", peerTemp), "0 ready");
  for (int taken = 1; taken <= 2; ++taken) {
    ASSERT_EQ(peer.Ask("transaction 60 50 51").substr(0, 2), "0 ");
    // The start-up's notices of files this work folder lacks are answered
    // as they come: a box would hold the refresh.
    DWORD waited = 0;
    while (CountInFile(log, "REFRESH: journal") < taken && waited < kStartLimitMs) {
      if (HWND box = ProcessBox(process.dwProcessId)) PostMessageA(box, WM_COMMAND, IDOK, 0);
      WaitForSingleObject(process.hProcess, kPollStepMs);
      waited += kPollStepMs;
    }
    EXPECT_EQ(CountInFile(log, "REFRESH: journal"), taken) << "after transaction " << taken;
  }
  EXPECT_EQ(CountInFile(log, "REFRESH: chart"), 0);
  peer.Stop();
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(AwaitEnd());
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  test_data::RemoveFolder(data);
  test_data::RemoveFolder(work);
  test_data::RemoveFolder(peerTemp);
}

// Command 182 with our backup module: the chosen archive is put in place
// once the program has ended, which it does at once (close code 7).
TEST_F(LvmainProcess, ARestoreFromABackupClosesTheProgramAndPutsTheArchivedFilesBack) {
  const std::string data = test_data::CopyDefaultFolder("lv_restore_data");
  std::ofstream(data + "\\NOTE.TXT", std::ios::binary) << "as archived";
  std::vector<TZipMember> members;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((data + "\\*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::ifstream in(data + "\\" + found.cFileName, std::ios::binary);
    members.push_back({found.cFileName, std::string(std::istreambuf_iterator<char>(in), {})});
  } while (FindNextFileA(search, &found));
  FindClose(search);
  CreateDirectoryA((data + "\\BACKUP").c_str(), nullptr);
  std::ofstream(data + "\\BACKUP\\LV_20260101_120000.zip", std::ios::binary) << BuildStoredZip(members);
  std::ofstream(data + "\\NOTE.TXT", std::ios::binary | std::ios::trunc) << "changed since";

  ASSERT_TRUE(Start(ProgramFolderWithSeparator(), "/NODUPCHECK/NOSAVECFG/NOBDEDIAG /DB:" + data));
  HWND main = AwaitMainWindow();
  ASSERT_NE(main, nullptr);
  AnswerStartupNotice();
  PostMessageA(main, WM_COMMAND, 182, 0);
  bool chosen = false;
  for (DWORD waited = 0; !chosen && waited < kStartLimitMs; waited += kPollStepMs) {
    if (HWND chooser = FindWindowW(nullptr, kRestoreDialogTitle)) {
      PostMessageA(chooser, WM_COMMAND, IDOK, 0);
      chosen = true;
    } else if (HWND box = ProcessBox(process.dwProcessId)) {
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    if (WaitForSingleObject(process.hProcess, kPollStepMs) == WAIT_OBJECT_0) break;
  }
  ASSERT_TRUE(chosen) << "the archive chooser did not show";
  ASSERT_TRUE(AwaitEnd());
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  // The helper moves the files in once it sees the program gone.
  HANDLE change = FindFirstChangeNotificationA(data.c_str(), FALSE,
                                               FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
  // Counted by the clock: a change handle may signal again at once. The
  // staged folder goes once every file is in place.
  for (const ULONGLONG start = GetTickCount64(); GetTickCount64() - start < kStartLimitMs;) {
    if (!IsFolder(data + "\\" + kRestoreStagingFolder)) break;
    if (WaitForSingleObject(change, kPollStepMs) == WAIT_OBJECT_0) FindNextChangeNotification(change);
  }
  FindCloseChangeNotification(change);
  std::ifstream restored(data + "\\NOTE.TXT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(restored), {}), "as archived");
  restored.close();
  EXPECT_FALSE(IsFolder(data + "\\" + kRestoreStagingFolder));

  // The next start tells the outcome once.
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  process = {};
  ASSERT_TRUE(Start(ProgramFolderWithSeparator(), "/NODUPCHECK/NOSAVECFG/NOBDEDIAG /DB:" + data));
  EXPECT_NE(AnswerBoxesUntil(L"Данные восстановлены из копии LV_20260101_120000.zip"), L"");
  main = AwaitMainWindow();
  ASSERT_NE(main, nullptr);
  AnswerStartupNotice();
  EXPECT_EQ(GetFileAttributesA((data + "\\" + kRestoreOutcomeFile).c_str()), INVALID_FILE_ATTRIBUTES);
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(AwaitEnd());
  test_data::RemoveFolder(data);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ArchivesIn(const std::string& folder) { return menu_test::FilesIn(folder, "*.zip"); }

// A second work place holding the journal's write lock: the copy on demand
// is refused with the table's name and nothing is written; once the lock
// is given back the copy is made.
TEST_F(LvmainProcess, ABackupWhileAnotherWorkPlaceHoldsATableLockCopiesNothingAndSaysWhy) {
  const std::string data = test_data::CopyDefaultFolder("lv_backup_locked");
  const std::string peerTemp = TempPath() + "lv_backup_locked_peer";
  CreateDirectoryA(peerTemp.c_str(), nullptr);
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(data, "PEER", peerTemp), "0 ready");
  ASSERT_EQ(peer.Ask("hold HOZOP").substr(0, 2), "0 ");
  ASSERT_EQ(peer.Ask("lockheld").substr(0, 2), "0 ");
  HWND main = StartOnData(data);
  ASSERT_NE(main, nullptr);

  PostMessageA(main, WM_COMMAND, 181, 0);
  const std::wstring refused = AnswerBoxesUntil(L"HOZOP");
  EXPECT_NE(refused.find(L"Резервная копия не сделана"), std::wstring::npos) << refused.size();
  EXPECT_TRUE(ArchivesIn(data + "\\BACKUP").empty());

  ASSERT_EQ(peer.Ask("unlockheld").substr(0, 2), "0 ");
  PostMessageA(main, WM_COMMAND, 181, 0);
  for (const ULONGLONG start = GetTickCount64();
       ArchivesIn(data + "\\BACKUP").empty() && GetTickCount64() - start < kStartLimitMs;) {
    if (HWND box = ProcessBox(process.dwProcessId)) PostMessageA(box, WM_COMMAND, IDOK, 0);
    if (WaitForSingleObject(process.hProcess, kPollStepMs) == WAIT_OBJECT_0) break;
  }
  EXPECT_EQ(ArchivesIn(data + "\\BACKUP").size(), 1u);
  peer.Stop();
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(AwaitEnd());
  test_data::RemoveFolder(data);
  test_data::RemoveFolder(peerTemp);
}

// A second work place with the journal open: the restore is refused before
// an archive is chosen, the program goes on and the data stay as they are.
TEST_F(LvmainProcess, ARestoreWhileAnotherWorkPlaceUsesTheDatabaseIsRefusedAndTheProgramGoesOn) {
  const std::string data = test_data::CopyDefaultFolder("lv_restore_shared");
  const std::string peerTemp = TempPath() + "lv_restore_shared_peer";
  CreateDirectoryA(peerTemp.c_str(), nullptr);
  CreateDirectoryA((data + "\\BACKUP").c_str(), nullptr);
  std::ofstream(data + "\\BACKUP\\LV_20260101_120000.zip", std::ios::binary)
      << BuildStoredZip({{"NOTE.TXT", "as archived"}});
  std::ofstream(data + "\\NOTE.TXT", std::ios::binary) << "changed since";
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(data, "PEER", peerTemp), "0 ready");
  ASSERT_EQ(peer.Ask("hold HOZOP").substr(0, 2), "0 ");
  HWND main = StartOnData(data);
  ASSERT_NE(main, nullptr);

  PostMessageA(main, WM_COMMAND, 182, 0);
  EXPECT_NE(AnswerBoxesUntil(L"Восстановить данные можно, только когда"), L"");
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), DWORD(WAIT_TIMEOUT)) << "the program goes on";
  EXPECT_FALSE(IsFolder(data + "\\" + kRestoreStagingFolder));
  EXPECT_EQ(ReadWhole(data + "\\NOTE.TXT"), "changed since");
  peer.Stop();
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(AwaitEnd());
  test_data::RemoveFolder(data);
  test_data::RemoveFolder(peerTemp);
}

DWORD RunRestoreHelper(const std::string& staged, const std::string& data) {
  std::string line = "\"" + ProgramFolderWithSeparator() + "\\lvsafe8r.exe\" /R 0 \"" + staged + "\" \"" + data + "\" \"LV_1.zip\"";
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION helper{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &helper))
    return DWORD(98);
  DWORD code = 99;
  if (WaitForSingleObject(helper.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(helper.hProcess, &code);
  CloseHandle(helper.hThread);
  CloseHandle(helper.hProcess);
  return code;
}

// The helper's replace mode with one data file another work place holds
// open: nothing is replaced (the old set stays whole, the staged set stays
// for another try) and the helper says why; once the file is free every
// staged file is in.
TEST(RestoreHelper, ReplacesAllTheDataFilesOrNone) {
  const std::string data = test_data::CopyDefaultFolder("lv_restore_helper");
  const std::string staged = data + "\\STAGED";
  CreateDirectoryA(staged.c_str(), nullptr);
  for (const char* name : {"A1.DB", "Z9.DB"}) {
    std::ofstream(data + "\\" + name, std::ios::binary) << "old " << name;
    std::ofstream(staged + "\\" + name, std::ios::binary) << "new " << name;
  }
  auto read = &ReadWhole;
  auto runHelper = [&] { return RunRestoreHelper(staged, data); };
  HANDLE held = CreateFileA((data + "\\Z9.DB").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(runHelper(), 3u);
  CloseHandle(held);
  for (const char* name : {"A1.DB", "Z9.DB"}) {
    EXPECT_EQ(read(data + "\\" + name), std::string("old ") + name);
    EXPECT_EQ(read(staged + "\\" + name), std::string("new ") + name);
  }
  EXPECT_EQ(read(data + "\\" + kRestoreOutcomeFile).substr(0, 8), "FAILED\r\n");

  EXPECT_EQ(runHelper(), 0u);
  for (const char* name : {"A1.DB", "Z9.DB"}) EXPECT_EQ(read(data + "\\" + name), std::string("new ") + name);
  EXPECT_FALSE(IsFolder(staged));
  EXPECT_FALSE(IsFolder(staged + ".OLD"));
  EXPECT_EQ(read(data + "\\" + kRestoreOutcomeFile).substr(0, 10), "RESTORED\r\n");
  test_data::RemoveFolder(data);
}

// Another work place with a table open once the program has ended: the
// helper replaces nothing and its note names the table; once the table is
// free the staged set goes in.
TEST(RestoreHelper, RefusesWhileAnotherWorkPlaceHasATableOpen) {
  const std::string data = test_data::CopyDefaultFolder("lv_restore_helper_shared");
  const std::string peerTemp = TempPath() + "lv_restore_helper_peer";
  CreateDirectoryA(peerTemp.c_str(), nullptr);
  const std::string staged = data + "\\STAGED";
  CreateDirectoryA(staged.c_str(), nullptr);
  std::ofstream(staged + "\\HOZOP.DB", std::ios::binary) << "new journal";
  const std::string old = ReadWhole(data + "\\HOZOP.DB");
  ASSERT_FALSE(old.empty());
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(data, "PEER", peerTemp), "0 ready");
  ASSERT_EQ(peer.Ask("hold HOZOP").substr(0, 2), "0 ");
  EXPECT_EQ(RunRestoreHelper(staged, data), 5u);
  EXPECT_EQ(ReadWhole(data + "\\HOZOP.DB"), old);
  EXPECT_EQ(ReadWhole(staged + "\\HOZOP.DB"), "new journal");
  const std::string note = ReadWhole(data + "\\" + kRestoreOutcomeFile);
  EXPECT_EQ(note.substr(0, 8), "FAILED\r\n");
  EXPECT_NE(note.find("HOZOP.DB"), std::string::npos) << note;
  EXPECT_NE(note.find("PEER"), std::string::npos) << note;
  peer.Stop();
  EXPECT_EQ(RunRestoreHelper(staged, data), 0u);
  EXPECT_EQ(ReadWhole(data + "\\HOZOP.DB"), "new journal");
  test_data::RemoveFolder(data);
  test_data::RemoveFolder(peerTemp);
}

std::string IniValue(const std::string& ini, const char* key) {
  char value[32] = {};
  GetPrivateProfileStringA("Engine", key, "", value, sizeof value, ini.c_str());
  return value;
}

// The engine check in a program folder of its own whose engine settings
// have a lock wait of 0: skipped with NOBDEDIAG; at the next start its
// proposal is accepted, bdesetup.exe applies it and a restart is offered,
// which the backup module beside the program could do.
TEST_F(LvmainProcess, TheEngineCheckProposesASoundLockWaitAppliesItAndOffersARestart) {
  const std::string folder = TempPath() + "lv-engine-check-" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  const char* files[] = {"lvmain.exe", "lvlocale.dll", "lvplug8.dll", "lvsock.dll", "lvsheet.dll", "ledsrvcl.dll",
                         "bdesetup.dll", "bdesetup.exe", "lvsafe8.dll", "lvsafe8r.exe"};
  for (const char* file : files)
    ASSERT_TRUE(CopyFileA((ProgramFolderWithSeparator() + file).c_str(), (folder + file).c_str(), FALSE)) << file;
  const std::string ini = folder + "lvbde32.ini";
  WritePrivateProfileStringA("Engine", "LockWaitMs", "0", ini.c_str());
  const std::string data = test_data::CopyDefaultFolder("lv_engine_check_data");

  ASSERT_TRUE(Start(folder, "/NODUPCHECK/NOSAVECFG/NOBDEDIAG /DB:" + data));
  HWND main = AwaitMainWindow();
  ASSERT_NE(main, nullptr);
  AnswerStartupNotice();
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(AwaitEnd());
  EXPECT_EQ(IniValue(ini, "LockWaitMs"), "0") << "no check with NOBDEDIAG";
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  process = {};

  ASSERT_TRUE(Start(folder, "/NODUPCHECK/NOSAVECFG /DB:" + data));
  bool proposed = false, restartOffered = false;
  for (DWORD waited = 0; !restartOffered && waited < kStartLimitMs; waited += kPollStepMs) {
    if (HWND box = ProcessBox(process.dwProcessId)) {
      std::wstring text;
      EnumChildWindows(box, &AppendText, reinterpret_cast<LPARAM>(&text));
      if (text.find(L"LockWaitMs") != std::wstring::npos) {
        proposed = true;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
      } else if (text.find(L"Перезапустить") != std::wstring::npos) {
        restartOffered = true;
        PostMessageA(box, WM_COMMAND, IDNO, 0);
      } else {
        PostMessageA(box, WM_COMMAND, IDOK, 0);
      }
    }
    if (WaitForSingleObject(process.hProcess, kPollStepMs) == WAIT_OBJECT_0) break;
  }
  EXPECT_TRUE(proposed);
  EXPECT_TRUE(restartOffered);
  EXPECT_EQ(IniValue(ini, "LockWaitMs"), "5000");
  main = AwaitMainWindow();
  ASSERT_NE(main, nullptr) << "a No keeps the program running";
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(AwaitEnd());
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  for (const char* file : files) DeleteFileA((folder + file).c_str());
  DeleteFileA(ini.c_str());
  test_data::RemoveFolder(folder);
  test_data::RemoveFolder(data);
}

// Server use through ledsrvcl.dll in a program folder without it: the
// program asks whether to switch the server off, and Yes keeps it off in
// the settings.
TEST_F(LvmainProcess, WithoutTheServerClientLibraryTheProgramAsksToSwitchTheServerOff) {
  const std::string folder = TempPath() + "lv-no-ledsrvcl-" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  const char* files[] = {"lvmain.exe", "lvlocale.dll", "lvplug8.dll", "lvsock.dll", "lvsheet.dll"};
  for (const char* file : files)
    ASSERT_TRUE(CopyFileA((ProgramFolderWithSeparator() + file).c_str(), (folder + file).c_str(), FALSE)) << file;
  const std::string data = test_data::CopyDefaultFolder("lv_no_ledsrvcl_data");
  const std::string ini = folder + "LVW.INI";
  WritePrivateProfileStringA("Net", "UseServer", "ON", ini.c_str());
  WritePrivateProfileStringA("Net", "ServerVer", "2", ini.c_str());
  ASSERT_TRUE(Start(folder, "/NODUPCHECK/NOSAVECFG /DB:" + data));

  bool asked = false;
  HWND main = nullptr;
  for (DWORD waited = 0; !(asked && main) && waited < kStartLimitMs; waited += kPollStepMs) {
    if (HWND box = ProcessBox(process.dwProcessId)) {
      std::wstring text;
      EnumChildWindows(box, &AppendText, reinterpret_cast<LPARAM>(&text));
      const bool question = text.find(L"ledsrvcl.dll") != std::wstring::npos;
      if (question) EXPECT_NE(text.find(L"Выключить использование"), std::wstring::npos);
      asked = asked || question;
      PostMessageA(box, WM_COMMAND, question ? IDYES : IDOK, 0);
    }
    main = MainWindowOfProcess(process.dwProcessId);
    if (main && !IsWindowVisible(main)) main = nullptr;
    if (WaitForSingleObject(process.hProcess, kPollStepMs) == WAIT_OBJECT_0) break;
  }
  EXPECT_TRUE(asked);
  ASSERT_NE(main, nullptr);
  // The answer is written once the box has returned: wait for it.
  char useServer[16] = {};
  for (DWORD waited = 0; waited < kStartLimitMs; waited += kPollStepMs) {
    GetPrivateProfileStringA("Net", "UseServer", "", useServer, sizeof useServer, ini.c_str());
    if (std::string(useServer) == "OFF") break;
    if (HWND box = ProcessBox(process.dwProcessId)) PostMessageA(box, WM_COMMAND, IDOK, 0);
    if (WaitForSingleObject(process.hProcess, kPollStepMs) == WAIT_OBJECT_0) break;
  }
  EXPECT_STREQ(useServer, "OFF");
  AnswerStartupNotice();
  PostMessageA(main, WM_CLOSE, 0, 0);
  for (DWORD waited = 0; WaitForSingleObject(process.hProcess, kPollStepMs) == WAIT_TIMEOUT && waited < kEndLimitMs;
       waited += kPollStepMs)
    if (HWND box = ProcessBox(process.dwProcessId)) PostMessageA(box, WM_COMMAND, IDOK, 0);
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  for (const char* file : files) DeleteFileA((folder + file).c_str());
  test_data::RemoveFolder(folder);
  test_data::RemoveFolder(data);
}

// A main window that cannot be made.
class FailingMainWindow : public TMainWindow {
 public:
  using TMainWindow::TMainWindow;
  void AfterCreate() override { Status = wsCancelled; }
};

class AppWithoutMainWindow : public TAccountingApp {
 public:
  void InitMainWindow() override { MainWindow = new FailingMainWindow(this, Title.c_str()); }
};

TEST(ProgramExitCode, AFailedStartEndsWithANonZeroCode) {
  auto* app = new AppWithoutMainWindow();
  app->Init();
  EXPECT_EQ(app->Status, wsNoMainWindow);
  EXPECT_EQ(RunApplication(app, StartOutcome::Started), kExitStartFailed);
  EXPECT_EQ(Application, nullptr);
  MSG stale;
  while (PeekMessageA(&stale, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(ProgramExitCode, NoApplicationObjectEndsByItsReason) {
  EXPECT_EQ(RunApplication(nullptr, StartOutcome::HandedOver), kExitNormal);
  EXPECT_EQ(RunApplication(nullptr, StartOutcome::Failed), kExitStartFailed);
}

int WINAPI AnswerOk(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

TEST(ProgramExitCode, AStartThatFailedAfterTheMainWindowExistedIsStillAFailure) {
  MessageBoxFunction saved = BoxFunction;
  BoxFunction = &AnswerOk;
  StartOutcome outcome;
  TAccountingApp* app = TAccountingApp::Create(outcome);
  ASSERT_NE(app, nullptr);
  app->StartFailed = true;
  app->RequestClose(kCloseNoSaveConfig | kCloseNoQuestion);
  EXPECT_EQ(RunApplication(app, outcome), kExitStartFailed);
  BoxFunction = saved;
}

}  // namespace

// ---------------------------------------------------------- link commands --

namespace {

// Script lines (sources and libraries) in code page 866.
void WriteOemLines(const std::string& file, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    wchar_t wide[512] = {};
    char oem[512] = {};
    const int units = MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, wide, 512);
    WideCharToMultiByte(866, 0, wide, units, oem, sizeof oem, nullptr, nullptr);
    text += std::string(oem) + "\r\n";
  }
  std::ofstream(file, std::ios::binary) << text;
}

// A source that writes one line into the file.
void WriteSourceThatWrites(const std::string& source, const std::string& output) {
  WriteOemLines(source, {"ОБЪЕКТ(f, ТИП_ФАЙЛ)", "f = СОЗДАТЬ_ФАЙЛ(\"" + output + "\")", "f.ЗАПИСАТЬ(\"записано\")",
                         "f.ЗАКРЫТЬ"});
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Cp1251(const char* utf8) {
  wchar_t wide[256] = {};
  char text[256] = {};
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 256);
  WideCharToMultiByte(1251, 0, wide, units, text, sizeof text, nullptr, nullptr);
  return text;
}

// Text files of scripts are written in the DOS code page.
std::string Cp866(const char* utf8) {
  wchar_t wide[256] = {};
  char text[256] = {};
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 256);
  WideCharToMultiByte(866, 0, wide, units, text, sizeof text, nullptr, nullptr);
  return text;
}

// A work folder with the source and compiled-program folders, on a copy of
// the data.
struct LinkWorkFolder {
  explicit LinkWorkFolder(const std::string& name)
      : data(test_data::CopyDefaultFolder(name + "_data")), work(TempPath() + name + "_work") {
    test_data::RemoveFolder(work);
    CreateDirectoryA(work.c_str(), nullptr);
    CreateDirectoryA((work + "\\SOURCE").c_str(), nullptr);
    CreateDirectoryA((work + "\\LVX").c_str(), nullptr);
  }
  ~LinkWorkFolder() {
    test_data::RemoveFolder(work);
    test_data::RemoveFolder(data);
  }
  std::string data, work;
};

int RunLinkPeer(DWORD processId, const std::string& text) {
  PROCESS_INFORMATION peer{};
  std::string command = "\"" + ProgramFolderWithSeparator() + "link_peer.exe\" " + std::to_string(processId) + " \"" + text + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &peer))
    return -1;
  DWORD code = 999;
  if (WaitForSingleObject(peer.hProcess, kStartLimitMs) == WAIT_OBJECT_0) GetExitCodeProcess(peer.hProcess, &code);
  else TerminateProcess(peer.hProcess, 999);
  CloseHandle(peer.hProcess);
  CloseHandle(peer.hThread);
  return int(code);
}

}  // namespace

TEST_F(LvmainProcess, TheCommandLinesLinkCommandRunsACompiledSourceBeforeTheProgramQuits) {
  LinkWorkFolder folder("lv_link_line");
  const std::string output = folder.work + "\\written.txt";
  WriteSourceThatWrites(folder.work + "\\SOURCE\\WRITE.SRC", output);
  ASSERT_TRUE(Start(ProgramFolderWithSeparator(), "/NODUPCHECK/NOSAVECFG/NOBACKUP/C=WRITE.SRC/LV:start(WRITE)/Q /DB:" + folder.data,
                    folder.work));
  ASSERT_TRUE(AwaitEnd());
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(FileText(output), Cp866("записано") + "\r\n");
}

TEST_F(LvmainProcess, AnotherProgramsLinkCommandRunsAndAMalformedOneIsAnsweredWithZero) {
  LinkWorkFolder folder("lv_link_peer");
  const std::string output = folder.work + "\\peer.txt";
  WriteSourceThatWrites(folder.work + "\\SOURCE\\PEER.SRC", output);
  ASSERT_TRUE(Start(ProgramFolderWithSeparator(), "/NODUPCHECK/NOSAVECFG/NOBACKUP /DB:" + folder.data, folder.work));
  HWND main = AwaitMainWindow();
  ASSERT_NE(main, nullptr);
  AnswerStartupNotice();
  EXPECT_EQ(RunLinkPeer(process.dwProcessId, "start(PEER)"), 1);
  EXPECT_EQ(FileText(output), Cp866("записано") + "\r\n");
  // A routine of a library with a text argument.
  const std::string library = folder.work + "\\LINKLIB.LVL", called = folder.work + "\\called.txt";
  WriteOemLines(library, {"ПРОЦЕДУРА Записать(СТРОКА: путь)", "  ОБЪЕКТ(f, ТИП_ФАЙЛ)", "  f = СОЗДАТЬ_ФАЙЛ(путь)",
                          "  f.ЗАПИСАТЬ(\"вызвано\")", "  f.ЗАКРЫТЬ", "КОНЕЦ_ПРОЦЕДУРЫ"});
  EXPECT_EQ(RunLinkPeer(process.dwProcessId, Cp1251("function(") + library + Cp1251(", Записать, ") + called + ")"), 1);
  EXPECT_EQ(FileText(called), Cp866("вызвано") + "\r\n");
  EXPECT_EQ(RunLinkPeer(process.dwProcessId, "start(PEER"), 0);
  EXPECT_EQ(RunLinkPeer(process.dwProcessId, "Start(PEER)"), 0);
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(AwaitEnd());
}
