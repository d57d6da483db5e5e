// The backup module binding: the value callback's keys, the module's error
// lines and results, and our lvsafe8.dll writing archives of a data folder
// at the occasions its settings ask for, never one larger than a restore
// takes; its archive reader against damaged and hostile archives; the
// restore's replacement of the data files with every move made to fail in
// turn, and the outcome the next start shows.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "accounting/user_table.h"
#include "app/backup_module.h"
#include "app/data_folders.h"
#include "app/shell_options.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_session.h"
#include "outside/bde/bde_api.h"
#include "outside/lvsafe8/ansi_text.h"
#include "outside/lvsafe8/lvsafe8.h"
#include "outside/lvsafe8/restore_swap.h"
#include "outside/lvsafe8/stored_zip.h"
#include "menu_test_support.h"
#include "test_data_folder.h"
#include "tests/db/test_processes.h"
#include "tests/failing_writes.h"

namespace {

using menu_test::Boxes;

std::string Answer(const char* key, int size, int& result) {
  std::string buffer(size_t(size > 0 ? size : 1), '#');
  result = BackupValueCallback(key, buffer.data(), size);
  return buffer.substr(0, buffer.find('\0'));
}

TEST(BackupValueCallback, AnswersTheKeysExactlyAndCopiesOnlyWhatFits) {
  const TShellSettings savedSettings = ShellSettings;
  const TFolderSettings savedFolders = Folders;
  ShellSettings.DatabaseOptionsFile = ShortStr("C:\\Lv\\Data\\LVW.DCF");
  ShellSettings.ProgramOptions.WorkPlace = 3;
  Folders.StartFolder = ShortStr("C:\\START");
  Folders.CommonFolder = ShortStr();
  const std::string db = "C:\\LV\\DATA";
  struct Case {
    const char* Key;
    int Size;
    int Result;
    std::string Buffer;  // '#' fill: untouched
  } cases[] = {
      {"network", 16, 1, "1"},
      {"standalone", 16, 1, "0"},
      {"batch", 16, 1, "0"},
      {"workplace", 16, 1, "3"},
      {"Network", 16, -1, std::string(16, '#')},
      {"no_such_key", 16, -1, std::string(16, '#')},
      {"db_path", 64, int(db.size()), db},
      {"db_path", int(db.size()) + 1, int(db.size()), db},
      {"db_path", int(db.size()), int(db.size()), std::string(db.size(), '#')},
      {"db_path", 3, int(db.size()), "###"},
      {"common_path", 64, 8, "C:\\START"},
      {"exe_path", 260, ProgramFolder().Length(), ProgramFolder().Str()},
      {"root_path", 260, int(CurrentFolder().size()), CurrentFolder()},
      {"rek_dir_path", 260, int(CurrentFolder().size()), CurrentFolder()},
  };
  for (const Case& c : cases) {
    int result = 0;
    EXPECT_EQ(Answer(c.Key, c.Size, result), c.Buffer) << c.Key << " in " << c.Size;
    EXPECT_EQ(result, c.Result) << c.Key << " in " << c.Size;
  }
  Folders.CommonFolder = ShortStr("D:\\COMMON");
  int result = 0;
  EXPECT_EQ(Answer("common_path", 64, result), "D:\\COMMON");
  ShellSettings = savedSettings;
  Folders = savedFolders;
}

std::vector<std::string> ErrorLines;
int WINAPI FakeLastError(int index, char* buffer, int size) {
  if (index < 0) return int(ErrorLines.size());
  // At most `size` characters; the binding's buffer ends them.
  const std::string& line = ErrorLines[size_t(index)];
  line.copy(buffer, std::min(line.size(), size_t(size)));
  return 1;
}

TEST(BackupResults, ShowTheModulesLinesOrTheGeneralFailure) {
  const MessageBoxFunction savedBox = BoxFunction;
  BoxFunction = &menu_test::RecordBox;
  const std::string general = LoadResString(15226).Str();
  struct Case {
    int Result;
    std::vector<std::string> Lines;
    bool Entry;
    bool Answer;
    std::vector<std::string> Boxes;
  } cases[] = {
      {0, {"A"}, true, true, {}},
      {1, {"A"}, true, false, {}},
      {-1, {}, true, false, {}},
      {2, {"A", "B", "C"}, true, false, {"A\r\rB\r\rC"}},
      {2, {std::string(300, 'L')}, true, false, {std::string(255, 'L')}},
      {2, {}, true, false, {general}},
      {2, {"A"}, false, false, {general}},
      {7, {"A"}, true, false, {general}},
  };
  for (const Case& c : cases) {
    Boxes.clear();
    ErrorLines = c.Lines;
    BkLastError = c.Entry ? &FakeLastError : nullptr;
    EXPECT_EQ(BackupReportResult(c.Result), c.Answer) << c.Result;
    EXPECT_EQ(Boxes, c.Boxes) << c.Result;
  }
  BkLastError = nullptr;
  BoxFunction = savedBox;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Archives(const std::string& folder) { return menu_test::FilesIn(folder, "*.zip"); }

class BackupModule : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = ShellSettings;
    savedBox = BoxFunction;
    BoxFunction = &menu_test::RecordBox;
    Boxes.clear();
    test_data::RemoveFolder(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    menu_test::WriteText(folder + "\\LVW.DCF", "[Base]\r\nName=Demo\r\n");
    menu_test::WriteText(folder + "\\PLSCET.DB", std::string("chart\0data", 10));
    menu_test::WriteText(folder + "\\EMPTY.DB", "");
    ShellSettings.DatabaseOptionsFile = ShortStr(folder + "\\LVW.DCF");
    // The program copies with its engine session open, holding the tables.
    ASSERT_TRUE(InitDatabaseSession());
    LoadBackupModule();
  }
  void TearDown() override {
    UnloadBackupModule();
    EndBdeSession();
    test_data::RemoveFolder(folder);
    ShellSettings = saved;
    BoxFunction = savedBox;
  }
  // The users' table, a real table of the folder that the program has not
  // open.
  void MakeUsersTable() {
    hBdeDb db = 0;
    ASSERT_TRUE(OpenDatabaseHandle(db, ShortStr(folder), false));
    {
      TUserTable users(db, kTableCreateIfMissing);
      ASSERT_TRUE(users.Construct());
    }
    CloseDatabaseHandle(db);
  }
  std::string Backups() const { return folder + "\\BACKUP"; }
  void Settings(const char* key, const char* value) {
    WritePrivateProfileStringA("Backup", key, value, (folder + "\\" + kBackupSettingsFile).c_str());
  }

  const std::string folder = menu_test::TempFolder("lv_backup_data");
  TShellSettings saved;
  MessageBoxFunction savedBox = nullptr;
};

TEST_F(BackupModule, OnDemandWritesAnArchiveListingTheDataFoldersFiles) {
  ASSERT_NE(BkDispatch, nullptr) << "lvsafe8.dll beside the tests";
  EXPECT_TRUE(BackupOnDemandAvailable());
  EXPECT_TRUE(BackupOperation3Available());
  EXPECT_FALSE(RestoreAvailable()) << "nothing to restore yet";
  EXPECT_TRUE(RestartAvailable());
  Settings("Periodic", "0");  // the settings file itself is no data
  menu_test::WriteText(folder + "\\PLSCET.DB.LCK", "engine lock state");  // nor the engine's lock files
  menu_test::WriteText(folder + "\\" BDE_COMMIT_FILE_NAME, "");                 // and commit file
  BackupOnDemand();
  EXPECT_TRUE(Boxes.empty());
  const std::vector<std::string> written = Archives(Backups());
  ASSERT_EQ(written.size(), 1u);
  std::vector<TZipMember> members;
  std::string error;
  ASSERT_TRUE(ReadStoredZip(ReadFile(Backups() + "\\" + written[0]), members, error)) << error;
  std::vector<std::pair<std::string, std::string>> listing;
  for (const TZipMember& member : members) listing.emplace_back(member.Name, member.Data);
  EXPECT_EQ(listing, (std::vector<std::pair<std::string, std::string>>{
                         {"EMPTY.DB", ""}, {"LVW.DCF", "[Base]\r\nName=Demo\r\n"}, {"PLSCET.DB", std::string("chart\0data", 10)}}));
  EXPECT_TRUE(RestoreAvailable());
}

TEST_F(BackupModule, TheOccasionsWriteOnlyWhenTheSettingsAskAndFailuresComeBackAsLines) {
  BackupAtStart(false);
  BackupAtExit(false);
  BackupPeriodic();
  BackupAtStart(true);
  EXPECT_TRUE(Archives(Backups()).empty()) << "off by default";
  size_t expected = 0;
  for (const char* key : {"AtStart", "AtExit", "Periodic"}) {
    Settings(key, "1");
    BackupAtStart(false);
    BackupAtExit(false);
    BackupPeriodic();
    EXPECT_EQ(Archives(Backups()).size(), ++expected) << key;
    Settings(key, "0");
  }
  EXPECT_TRUE(Boxes.empty());
  // A folder for the archives that cannot be made: the module's own line.
  Settings("Folder", (folder + "\\LVW.DCF\\X").c_str());
  BackupOnDemand();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("lv_backup_data\\LVW.DCF\\X"), std::string::npos) << Boxes[0];
}

// The data files add up to a little over 300 bytes in an archive.
TEST_F(BackupModule, ACopyLargerThanARestoreTakesIsRefusedBeforeAnythingIsWritten) {
  SetEnvironmentVariableA(kArchiveLimitVariable, "200");
  BackupOnDemand();
  SetEnvironmentVariableA(kArchiveLimitVariable, nullptr);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("1 "), std::string::npos) << Boxes[0];
  EXPECT_TRUE(menu_test::FilesIn(Backups()).empty()) << "neither an archive nor a part of one";
  Boxes.clear();
  BackupOnDemand();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Archives(Backups()).size(), 1u);
  EXPECT_EQ(menu_test::FilesIn(Backups()).size(), 1u);
}

// A table this program has not open (the users' table here) is held as
// well: while another work place keeps it locked the copy is refused,
// naming it, and nothing is written; once it is free the copy is made.
TEST_F(BackupModule, ATableNotOpenHereIsHeldTooSoAnotherWorkPlacesLockRefusesTheCopy) {
  ASSERT_NO_FATAL_FAILURE(MakeUsersTable());
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", menu_test::TempFolder("lv_backup_peer")), "0 ready");
  ASSERT_EQ(peer.Ask("hold USRTABL"), "0 ");
  ASSERT_EQ(peer.Ask("lockheld"), "0 ");
  BackupOnDemand();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("USRTABL"), std::string::npos) << Boxes[0];
  EXPECT_TRUE(menu_test::FilesIn(Backups()).empty()) << "neither an archive nor a part of one";
  Boxes.clear();
  ASSERT_EQ(peer.Ask("unlockheld"), "0 ");
  BackupOnDemand();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Archives(Backups()).size(), 1u);
  peer.Stop();
}

// The other work place of the test below changes the users' table through
// the server once the copy holds every table file of the folder.
namespace backup_meanwhile {
db_test::Peer* peer = nullptr;
int tables = 0;
int locks = 0;
std::vector<std::string> answers;
decltype(bde::EngineEntries::BdeAcqTableLock) realLock = nullptr;
uint16_t BDEAPI Lock(hBdeCur cur, uint16_t kind) {
  const uint16_t rc = realLock(cur, kind);
  if (rc == BDE_OK && ++locks == tables) answers.push_back(peer->Ask("serversql DELETE FROM USRTABL"));
  return rc;
}
}  // namespace backup_meanwhile

// With the books on the server, another work place's change through the
// server while the copy runs is refused (the copy holds every table file,
// which the server writes too), so the archive has the table of one
// moment; after the copy the change goes in.
TEST_F(BackupModule, AChangeThroughTheServerDuringTheCopyIsRefused) {
  DeleteFileA((folder + "\\PLSCET.DB").c_str());
  DeleteFileA((folder + "\\EMPTY.DB").c_str());
  ASSERT_NO_FATAL_FAILURE(MakeUsersTable());
  db_test::ServerProcess server;
  const int port = server.Start({folder}, menu_test::TempFolder("lv_backup_server"));
  ASSERT_NE(port, 0);
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", menu_test::TempFolder("lv_backup_peer")), "0 ready");
  ASSERT_EQ(peer.Ask("server " + std::to_string(port) + " 1"), "0 ");
  backup_meanwhile::peer = &peer;
  backup_meanwhile::tables = int(menu_test::FilesIn(folder, "*.DB").size() + menu_test::FilesIn(folder, "*.DBF").size());
  backup_meanwhile::locks = 0;
  backup_meanwhile::answers.clear();
  backup_meanwhile::realLock = Bde().BdeAcqTableLock;
  Bde().BdeAcqTableLock = &backup_meanwhile::Lock;
  BackupOnDemand();
  Bde().BdeAcqTableLock = backup_meanwhile::realLock;
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  EXPECT_EQ(Archives(Backups()).size(), 1u);
  ASSERT_EQ(backup_meanwhile::answers.size(), 1u) << backup_meanwhile::tables << " table files, " << backup_meanwhile::locks << " locks";
  EXPECT_NE(backup_meanwhile::answers[0].substr(0, 2), "0 ") << "the change went in during the copy";
  EXPECT_EQ(peer.Ask("serversql DELETE FROM USRTABL"), "0 ") << "free again after the copy";
  peer.Stop();
}

// The helper's note, as the next start reads it: shown once, in an error
// box when nothing was restored, and a damaged note as the general failure.
TEST_F(BackupModule, TheRestoreOutcomeIsShownOnceAtTheNextStart) {
  const std::string note = folder + "\\" + kRestoreOutcomeFile;
  ASSERT_TRUE(WriteRestoreOutcome(Wide(folder), true, L"Данные восстановлены из копии LV_1.zip."));
  ShowRestoreOutcome();
  ShowRestoreOutcome();
  EXPECT_EQ(Boxes, std::vector<std::string>{Ansi(L"Данные восстановлены из копии LV_1.zip.")});
  EXPECT_EQ(GetFileAttributesA(note.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((note + ".part").c_str()), INVALID_FILE_ATTRIBUTES);

  const std::string general = LoadResString(15226).Str();
  struct Case {
    std::string Note;
    std::string Shown;
  } cases[] = {
      {std::string(kRestoreOutcomeFailed) + "\r\nnot restored\x01\x07", "not restored"},
      {"FAILED", general},
      {"RESTORED\r\n", general},
      {std::string("\0\xFF garbage", 10), general},
      {std::string(kRestoreOutcomeFailed) + "\r\n" + std::string(9000, 'x'), std::string(4096 - 8, 'x')},
  };
  for (const Case& c : cases) {
    Boxes.clear();
    menu_test::WriteText(note, c.Note);
    ShowRestoreOutcome();
    EXPECT_EQ(Boxes, std::vector<std::string>{c.Shown}) << c.Note.substr(0, 20);
    EXPECT_EQ(GetFileAttributesA(note.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST_F(BackupModule, WithoutTheModuleTheCommandsAreOffAndNothingIsShown) {
  UnloadBackupModule();
  EXPECT_FALSE(BackupOnDemandAvailable());
  EXPECT_FALSE(RestoreAvailable());
  EXPECT_FALSE(BackupOperation3Available());
  EXPECT_FALSE(RestartAvailable());
  BackupOnDemand();
  EXPECT_FALSE(RestartByBackupModule(false));
  EXPECT_TRUE(Boxes.empty());
}

// ------------------------------------------------------- restore's swap --

bool ThroughFileSteps(const std::string& name) { return !FileStepAllowed || FileStepAllowed(name); }

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(none)";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The restore's swap: whether it replaced the data; a failed one must leave
// the old set whole.
bool ReplacedOrOldSetWhole(const std::string& staged, const std::string& data) {
  const TRestoreResult result = ReplaceDataFiles(Wide(staged), Wide(data));
  EXPECT_TRUE(result.OldSetWhole);
  return result.Replaced;
}

// Old A, B and its journal, and a file the copy does not know; the staged
// set has new A, B, its journal and a table made since. Whichever move
// fails, the data folder holds the old set or the new one, never a mix, and
// a failed run leaves the staged set whole for another try.
TEST(RestoreSwap, EveryFailedMoveLeavesTheOldSetWholeAndTheStagedSetForAnotherTry) {
  const std::string data = menu_test::TempFolder("lv_restore_swap");
  const std::string staged = data + "\\" + kRestoreStagingFolder;
  const std::vector<std::string> replaced = {"A.DB", "B.DB", "B.DB-journal", "N.DB"};
  const RestoreStepHook saved = RestoreStepAllowed;
  RestoreStepAllowed = &ThroughFileSteps;
  const int steps = failing_writes::EachStepFailingInTurn(
      [&] {
        test_data::RemoveFolder(data);
        CreateDirectoryA(data.c_str(), nullptr);
        CreateDirectoryA(staged.c_str(), nullptr);
        for (const std::string& name : replaced) {
          if (name != "N.DB") menu_test::WriteText(data + "\\" + name, "old " + name);
          menu_test::WriteText(staged + "\\" + name, "new " + name);
        }
        menu_test::WriteText(data + "\\NOTE.TXT", "kept");
        menu_test::WriteText(data + "\\A.DB.LCK", "live lock");
        menu_test::WriteText(staged + "\\A.DB.LCK", "archived lock");
        menu_test::WriteText(data + "\\" BDE_COMMIT_FILE_NAME, "live commit file");
        menu_test::WriteText(staged + "\\" BDE_COMMIT_FILE_NAME, "archived commit file");
      },
      [&] { return ReplacedOrOldSetWhole(staged, data); },
      [&](bool succeeded, bool stepFailed) {
        EXPECT_EQ(succeeded, !stepFailed) << failing_writes::failed;
        for (const std::string& name : replaced) {
          const std::string expected = succeeded ? "new " + name : name == "N.DB" ? "(none)" : "old " + name;
          EXPECT_EQ(Contents(data + "\\" + name), expected) << "failed at " << failing_writes::failed;
          if (!succeeded) {
            EXPECT_EQ(Contents(staged + "\\" + name), "new " + name);
          }
        }
        EXPECT_EQ(Contents(data + "\\NOTE.TXT"), "kept");
        EXPECT_EQ(Contents(data + "\\A.DB.LCK"), "live lock");
        EXPECT_EQ(Contents(data + "\\" BDE_COMMIT_FILE_NAME), "live commit file");
        EXPECT_EQ(GetFileAttributesA((staged + ".OLD").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesA(staged.c_str()) != INVALID_FILE_ATTRIBUTES, !succeeded);
      });
  RestoreStepAllowed = saved;
  EXPECT_EQ(steps, 7) << "three files moved aside, four moved in";
  test_data::RemoveFolder(data);
}

// The data folder holds tables made since the copy (and a journal left
// beside a table the copy holds): they go aside with the old set, so the
// restored folder is the copy's, and come back with it when a move fails.
// Files that are not tables (a note) stay either way.
TEST(RestoreSwap, TablesMadeSinceTheCopyGoAsideWithTheOldSet) {
  const std::string data = menu_test::TempFolder("lv_restore_newer");
  const std::string staged = data + "\\" + kRestoreStagingFolder;
  const std::vector<std::string> newer = {"M.DB", "S.DBF", "A.DB-journal"};
  const RestoreStepHook saved = RestoreStepAllowed;
  RestoreStepAllowed = &ThroughFileSteps;
  failing_writes::EachStepFailingInTurn(
      [&] {
        test_data::RemoveFolder(data);
        CreateDirectoryA(data.c_str(), nullptr);
        CreateDirectoryA(staged.c_str(), nullptr);
        menu_test::WriteText(data + "\\A.DB", "old A.DB");
        menu_test::WriteText(staged + "\\A.DB", "new A.DB");
        for (const std::string& name : newer) menu_test::WriteText(data + "\\" + name, "newer " + name);
        menu_test::WriteText(data + "\\NOTE.TXT", "kept");
      },
      [&] { return ReplacedOrOldSetWhole(staged, data); },
      [&](bool succeeded, bool stepFailed) {
        EXPECT_EQ(succeeded, !stepFailed) << failing_writes::failed;
        EXPECT_EQ(Contents(data + "\\A.DB"), succeeded ? "new A.DB" : "old A.DB") << failing_writes::failed;
        for (const std::string& name : newer)
          EXPECT_EQ(Contents(data + "\\" + name), succeeded ? "(none)" : "newer " + name)
              << name << " failed at " << failing_writes::failed;
        EXPECT_EQ(Contents(data + "\\NOTE.TXT"), "kept");
        EXPECT_TRUE(menu_test::FilesIn(staged + ".OLD").empty());
      });
  RestoreStepAllowed = saved;
  test_data::RemoveFolder(data);
}

// What an earlier restore could not put back stays in its aside folder: a
// later restore puts the old files of its own run in a folder of its own,
// whether it succeeds or fails.
TEST(RestoreSwap, AnEarlierRestoresAsideFolderIsNeverReused) {
  const std::string data = menu_test::TempFolder("lv_restore_aside");
  const std::string staged = data + "\\" + kRestoreStagingFolder;
  const std::string earlier = staged + ".OLD";
  const RestoreStepHook saved = RestoreStepAllowed;
  for (const bool failing : {false, true}) {
    test_data::RemoveFolder(data);
    CreateDirectoryA(data.c_str(), nullptr);
    CreateDirectoryA(staged.c_str(), nullptr);
    CreateDirectoryA(earlier.c_str(), nullptr);
    menu_test::WriteText(earlier + "\\A.DB", "kept by an earlier restore");
    menu_test::WriteText(data + "\\A.DB", "old A.DB");
    menu_test::WriteText(data + "\\B.DB", "old B.DB");
    menu_test::WriteText(staged + "\\A.DB", "new A.DB");
    menu_test::WriteText(staged + "\\B.DB", "new B.DB");
    // The second file's move in refused: the first comes back from aside.
    RestoreStepAllowed = failing ? RestoreStepHook([](const std::string& name) { return name != "B.DB"; }) : nullptr;
    const TRestoreResult result = ReplaceDataFiles(Wide(staged), Wide(data));
    RestoreStepAllowed = saved;
    EXPECT_EQ(result.Replaced, !failing);
    EXPECT_EQ(Contents(earlier + "\\A.DB"), "kept by an earlier restore") << failing;
    EXPECT_EQ(Contents(data + "\\A.DB"), failing ? "old A.DB" : "new A.DB") << failing;
    EXPECT_EQ(Contents(data + "\\B.DB"), failing ? "old B.DB" : "new B.DB") << failing;
  }
  test_data::RemoveFolder(data);
}

std::string NoteOf(const std::string& folder) {
  std::ifstream in(folder + "\\" + kRestoreOutcomeFile, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "(none)";
}

// The restore's helper ended as a crash would just before each of its file
// moves in turn: the next start finishes the restore before it opens the
// tables, and its note says so; the data folder then holds the copy's set
// whole, and nothing of the run is left beside it.
TEST_F(BackupModule, ARestoreEndedBetweenItsMovesIsFinishedAtTheNextStart) {
  ASSERT_NE(BkDispatch, nullptr) << "lvsafe8.dll beside the tests";
  const std::string staged = folder + "\\" + kRestoreStagingFolder;
  const std::vector<std::string> copy = {"A.DB", "B.DB", "N.DB"};
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  const std::string helper = std::string(module).substr(0, std::string(module).find_last_of('\\') + 1) +
                             kBackupHelperFile;
  bool finished = false;
  int ended = 0;
  for (int move = 1; move <= 20 && !finished; ++move) {
    SCOPED_TRACE("ended before move " + std::to_string(move));
    test_data::RemoveFolder(staged);
    test_data::RemoveFolder(staged + ".OLD");
    CreateDirectoryA(staged.c_str(), nullptr);
    for (const std::string& name : copy) {
      if (name != "N.DB") menu_test::WriteText(folder + "\\" + name, "old " + name);
      menu_test::WriteText(staged + "\\" + name, "new " + name);
    }
    menu_test::WriteText(folder + "\\M.DB", "made since the copy");
    SetEnvironmentVariableA("LVSAFE8R_STOP_AT_MOVE", std::to_string(move).c_str());
    std::string line = "\"" + helper + "\" /R 0 \"" + staged + "\" \"" + folder + "\" LV_1.zip";
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                                        &process);
    SetEnvironmentVariableA("LVSAFE8R_STOP_AT_MOVE", nullptr);
    ASSERT_TRUE(started);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    finished = code == 0;
    if (!finished) {
      ASSERT_EQ(code, 75u);
      ++ended;
      DeleteFileA((folder + "\\" + kRestoreOutcomeFile).c_str());  // none is written by a run that ended
    }
    FinishInterruptedRestore();  // the next start, before its tables
    for (const std::string& name : copy) EXPECT_EQ(Contents(folder + "\\" + name), "new " + name);
    for (const char* gone : {"M.DB", "PLSCET.DB", "EMPTY.DB", kRestoreIntentFile})
      EXPECT_EQ(GetFileAttributesA((folder + "\\" + gone).c_str()), INVALID_FILE_ATTRIBUTES) << gone;
    EXPECT_EQ(Contents(folder + "\\LVW.DCF"), "[Base]\r\nName=Demo\r\n");
    EXPECT_EQ(GetFileAttributesA(staged.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((staged + ".OLD").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(NoteOf(folder).rfind(std::string(kRestoreOutcomeRestored) + "\r\n", 0), 0u) << NoteOf(folder);
    Boxes.clear();
    ShowRestoreOutcome();
    EXPECT_EQ(Boxes.size(), 1u);
    menu_test::WriteText(folder + "\\PLSCET.DB", std::string("chart\0data", 10));
    menu_test::WriteText(folder + "\\EMPTY.DB", "");
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(ended, 2);
}

// A restore ended half way whose finish cannot run now leaves the books
// closed: while another work place has a table open the helper refuses
// (its note shown, then why the books stay closed), and while a restore is
// under way (its intent held) the helper notes nothing; the folder stays
// as the ended run left it, and the finish runs once the way is free.
TEST_F(BackupModule, ARestoreWhoseFinishCannotRunNowLeavesTheBooksClosed) {
  ASSERT_NE(BkDispatch, nullptr) << "lvsafe8.dll beside the tests";
  ASSERT_NO_FATAL_FAILURE(MakeUsersTable());
  const std::string staged = folder + "\\" + kRestoreStagingFolder;
  CreateDirectoryA(staged.c_str(), nullptr);
  for (const std::string name : {"A.DB", "B.DB"}) {
    menu_test::WriteText(folder + "\\" + name, "old " + name);
    menu_test::WriteText(staged + "\\" + name, "new " + name);
  }
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  const std::string helper = std::string(module).substr(0, std::string(module).find_last_of('\\') + 1) +
                             kBackupHelperFile;
  SetEnvironmentVariableA("LVSAFE8R_STOP_AT_MOVE", "3");
  std::string line = "\"" + helper + "\" /R 0 \"" + staged + "\" \"" + folder + "\" LV_1.zip";
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process);
  SetEnvironmentVariableA("LVSAFE8R_STOP_AT_MOVE", nullptr);
  ASSERT_TRUE(started);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_EQ(code, 75u);
  const std::string intent = folder + "\\" + kRestoreIntentFile;
  ASSERT_NE(GetFileAttributesA(intent.c_str()), INVALID_FILE_ATTRIBUTES);
  const auto left = [&] {
    std::string files;
    for (const std::string& name : menu_test::FilesIn(folder, "*.DB")) files += name + " ";
    return files;
  };
  const std::string halfWay = left();

  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", menu_test::TempFolder("lv_backup_peer")), "0 ready");
  ASSERT_EQ(peer.Ask("hold USRTABL"), "0 ");
  Boxes.clear();
  EXPECT_FALSE(FinishInterruptedRestore());
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_NE(Boxes[0].find("PEER"), std::string::npos) << Boxes[0];
  // the data folder as the program names it
  std::string data = folder;
  CharUpperBuffA(data.data(), DWORD(data.size()));
  EXPECT_EQ(Boxes[1], ResTextWith(16047, {data}));
  EXPECT_NE(GetFileAttributesA(intent.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(left(), halfWay);
  peer.Stop();

  {
    // a restore under way holds its intent as the helper's run does
    HANDLE held = CreateFileA(intent.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Boxes.clear();
    EXPECT_FALSE(FinishInterruptedRestore());
    CloseHandle(held);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], ResTextWith(16048, {data}));
    EXPECT_EQ(NoteOf(folder), "(none)") << "a note of a restore that runs as it should";
    EXPECT_EQ(left(), halfWay);
  }

  Boxes.clear();
  EXPECT_TRUE(FinishInterruptedRestore());
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  for (const std::string name : {"A.DB", "B.DB"}) EXPECT_EQ(Contents(folder + "\\" + name), "new " + name);
  EXPECT_EQ(GetFileAttributesA(intent.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A dBASE table of one text field: a script's table, named as the script
// likes; the engine takes any file of this form for one.
std::string SmallDbaseTable() {
  std::string table(32, '\0');
  table[0] = 0x03;
  table[4] = 1;                           // one record
  table[8] = 65;                          // header: 32 + one field + its end
  table[10] = 11;                         // record: deletion flag + 10
  std::string field(32, '\0');
  field.replace(0, 4, "NAME");
  field[11] = 'C';
  field[16] = 10;
  return table + field + "\x0D" + " stock     " + "\x1A";
}

// A script's dBASE table of a name of its own (SKLAD.DAT) is one of the
// books' tables: another work place's write lock on it refuses the copy and
// the restore (named in each), and a restore from a copy without it takes
// it away with the other tables the copy lacks, while a file of the same
// extension that is no table stays.
TEST_F(BackupModule, ADbaseTableOfAnyNameIsHeldByTheCopyAndTheRestoreAndTakenAwayByIt) {
  ASSERT_NE(BkDispatch, nullptr) << "lvsafe8.dll beside the tests";
  menu_test::WriteText(folder + "\\SKLAD.DAT", SmallDbaseTable());
  menu_test::WriteText(folder + "\\NOTE.DAT", "[Base]\r\nName=not a table\r\n" + std::string(100, ' '));
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", menu_test::TempFolder("lv_backup_peer")), "0 ready");
  ASSERT_EQ(peer.Ask("holddbase SKLAD.DAT"), "0 ");
  ASSERT_EQ(peer.Ask("lockheld"), "0 ");
  BackupOnDemand();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("SKLAD.DAT"), std::string::npos) << Boxes[0];
  EXPECT_TRUE(menu_test::FilesIn(Backups()).empty()) << "neither an archive nor a part of one";
  ASSERT_EQ(peer.Ask("unlockheld"), "0 ");

  const std::string staged = folder + "\\" + kRestoreStagingFolder;
  CreateDirectoryA(staged.c_str(), nullptr);
  menu_test::WriteText(staged + "\\PLSCET.DB", "new chart");
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  const std::string helper = std::string(module).substr(0, std::string(module).find_last_of('\\') + 1) +
                             kBackupHelperFile;
  const auto restore = [&] {
    std::string line = "\"" + helper + "\" /R 0 \"" + staged + "\" \"" + folder + "\" LV_1.zip";
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
      return DWORD(0xFFFF);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
  };
  // held open by the peer: refused, the table named, nothing moved
  EXPECT_EQ(restore(), 5u);
  EXPECT_NE(NoteOf(folder).find("SKLAD.DAT"), std::string::npos) << NoteOf(folder);
  EXPECT_EQ(Contents(folder + "\\PLSCET.DB"), std::string("chart\0data", 10));
  peer.Stop();
  DeleteFileA((folder + "\\" + kRestoreOutcomeFile).c_str());

  EXPECT_EQ(restore(), 0u) << NoteOf(folder);
  EXPECT_EQ(Contents(folder + "\\PLSCET.DB"), "new chart");
  EXPECT_EQ(Contents(folder + "\\SKLAD.DAT"), "(none)") << "a table the copy lacks left among the copy's";
  EXPECT_NE(Contents(folder + "\\NOTE.DAT"), "(none)") << "a file that is no table put aside";
}

// ------------------------------------------------------------- archives --

std::string TwoMemberArchive() { return BuildStoredZip({{"A.DB", "alpha"}, {"B.TXT", std::string(70, 'b')}}); }

TEST(StoredZip, ReadsBackWhatItWroteAndRefusesHostileArchives) {
  std::vector<TZipMember> members;
  std::string error;
  ASSERT_TRUE(ReadStoredZip(TwoMemberArchive(), members, error)) << error;
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1].Data, std::string(70, 'b'));
  ASSERT_TRUE(ReadStoredZip(BuildStoredZip({}), members, error)) << error;
  EXPECT_TRUE(members.empty());

  auto flipped = [](size_t at) {
    std::string bytes = TwoMemberArchive();
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
  };
  const std::string refused[] = {
      "",
      "PK",
      TwoMemberArchive().substr(0, 40),
      flipped(34 + 2),  // a byte of the first member's data: checksum
      BuildStoredZip({{"..\\LVW.DCF", "x"}}),
      BuildStoredZip({{"SUB/FILE", "x"}}),
      BuildStoredZip({{"C:FILE", "x"}}),
      BuildStoredZip({{"", "x"}}),
      BuildStoredZip({{"A", "1"}, {"a", "2"}}),
  };
  for (const std::string& bytes : refused) {
    error.clear();
    EXPECT_FALSE(ReadStoredZip(bytes, members, error)) << bytes.size();
    EXPECT_FALSE(error.empty());
  }
}

TEST(StoredZip, MutatedArchivesNeverBreakTheReader) {
  const std::string valid = TwoMemberArchive();
  std::mt19937 random(55);
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string bytes = valid;
    const int changes = 1 + int(random() % 4);
    for (int n = 0; n < changes; ++n) {
      const size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0: bytes[at] = char(random()); break;
        case 1: bytes.erase(at, 1 + random() % 8); break;
        default: bytes.insert(at, std::string(1 + random() % 8, char(random())));
      }
      if (bytes.empty()) bytes = "P";
    }
    std::vector<TZipMember> members;
    std::string error;
    if (ReadStoredZip(bytes, members, error)) {
      ++accepted;
      for (const TZipMember& member : members) EXPECT_TRUE(IsPlainMemberName(member.Name));
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  EXPECT_LT(accepted, 4000);
}

}  // namespace
