// The program opens its data folder: read-only work when the tables cannot
// be written, the folder chooser when a folder does not open, the switch
// to another folder and back, the refresh that takes over what another
// work place changed (in this process and from a second process), and the
// server check.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/balance_totals_cache.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "accounting/login.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/requisites.h"
#include "accounting/transaction_records.h"
#include "accounting/user_table.h"
#include "app/accounting_app.h"
#include "app/command_switches.h"
#include "app/config_file.h"
#include "app/data_folders.h"
#include "app/database_opening.h"
#include "app/information_windows.h"
#include "app/program_block.h"
#include "app/shell_options.h"
#include "app/backup_module.h"
#include "app/shell_services.h"
#include "app/startup_sequence.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/database_services.h"
#include "reports/journal_view.h"
#include "reports/journal_window.h"
#include "reports/postings_view.h"
#include "reports/transaction_dialog.h"
#include "reports/table_view.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/mdi_windows.h"
#include "ui/message_pumps.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_session.h"
#include "db/events/server_client.h"
#include "db/events/server_operations.h"
#include "menu_test_support.h"
#include "test_data_folder.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/db/test_processes.h"
#include "tests/ui/file_dialog_step.h"
#include "tests/ui/window_picture.h"

namespace {

// Texts of the boxes since the last clear, in the order shown. SetUp empties the list, and a test
// clears it again where boxes of the start must not count.
std::vector<std::string> OpeningBoxes;
// Installed as BoxFunction, it answers OK at once, so a start under test does not wait for a user.
// A null text is recorded as an empty one, which keeps the number of entries equal to the number
// of boxes.
int WINAPI RecordOpeningBox(HWND, LPCSTR text, LPCSTR, UINT) {
  OpeningBoxes.emplace_back(text ? text : "");
  return IDOK;
}

int WINAPI AnswerYes(HWND, LPCSTR, LPCSTR, UINT) { return IDYES; }

int Beeps = 0;
void CountBeep(UINT) { ++Beeps; }

// The plug-in's folder chooser is answered from a thread timer, which also
// fires inside its modal loop: a folder (with the read-only box) or Cancel
// for an empty folder; no answer left means Cancel.
struct ChooserAnswer {
  std::string Folder;
  bool ReadOnly = false;
};
// Used up from the front, one answer for each chooser; a test fills it before the call that brings
// the chooser up.
std::vector<ChooserAnswer> ChooserAnswers;
int ChoosersSeen = 0;
constexpr int kChooserFolderEdit = 101;
constexpr int kChooserReadOnlyBox = 102;

// Matches a visible dialog (#32770 is the system's dialog class) that has the folder edit and does
// not carry the lvAnswered mark. FALSE ends the enumeration at the first match; without a match
// the caller's handle stays null.
BOOL CALLBACK FindChooser(HWND window, LPARAM found) {
  char cls[16] = {};
  if (IsWindowVisible(window) && GetClassNameA(window, cls, sizeof cls) && std::string(cls) == "#32770" &&
      GetDlgItem(window, kChooserFolderEdit) && !GetPropA(window, "lvAnswered")) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

VOID CALLBACK AnswerChooser(HWND, UINT, UINT_PTR, DWORD) {
  HWND chooser = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindChooser, reinterpret_cast<LPARAM>(&chooser));
  if (!chooser) return;
  // Marked before the answer is posted: the timer ticks every 50 ms and can meet the same dialog
  // again before it closes. Without the mark that dialog would be counted twice and would take the
  // answer meant for the next one.
  SetPropA(chooser, "lvAnswered", HANDLE(1));
  ++ChoosersSeen;
  ChooserAnswer answer;
  if (!ChooserAnswers.empty()) {
    answer = ChooserAnswers.front();
    ChooserAnswers.erase(ChooserAnswers.begin());
  }
  if (answer.Folder.empty()) {
    // Posted, not sent: the timer procedure returns first, and the dialog's own modal loop then
    // handles the command.
    PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  SetDlgItemTextA(chooser, kChooserFolderEdit, answer.Folder.c_str());
  // The box is set both ways where the dialog has one, so an answer with ReadOnly false also
  // clears a check that the dialog came up with.
  if (GetDlgItem(chooser, kChooserReadOnlyBox))
    CheckDlgButton(chooser, kChooserReadOnlyBox, answer.ReadOnly ? BST_CHECKED : BST_UNCHECKED);
  PostMessageA(chooser, WM_COMMAND, IDOK, 0);
}

// A substring match: the part may stand anywhere in a line. An empty part is found in the first
// line there is, so it proves nothing.
bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// The start-up also tells of files the configuration lacks: only the
// boxes of one text count.
int BoxesTelling(const std::string& text) {
  return int(std::count_if(OpeningBoxes.begin(), OpeningBoxes.end(),
                           [&](const std::string& box) { return box.find(text) != std::string::npos; }));
}

// The profile functions look for a bare file name in the Windows directory, so the path is built
// in full from the current directory.
std::string ProgramIni() {
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  return std::string(current) + "\\LVW.INI";
}

// Starts the whole program on copied data folders, while hooks answer its boxes, beeps, log-ins
// and folder choosers. A test makes its folders with Copy and calls StartOn, which sets app;
// TearDown then closes the program, undoes the hooks and settings and removes the copies. The
// hooks write to globals, so SetUp clears those first.
class DatabaseOpening : public ::testing::Test {
 protected:
  void SetUp() override {
    OpeningBoxes.clear();
    ChooserAnswers.clear();
    ChoosersSeen = 0;
    Beeps = 0;
    savedBox = BoxFunction;
    BoxFunction = &RecordOpeningBox;
    BeepFunction = &CountBeep;
    test_data::AnswerLogInsWithTheDefaultUser(&logIns);
    SetCommandArguments({});
    ShellSettings = TShellSettings{};
    NetworkOptions = TNetworkOptions{};
    // A timer without a window gets its id from the system, so the returned value has to be kept
    // for KillTimer.
    timer = SetTimer(nullptr, 0, 50, &AnswerChooser);
  }
  void TearDown() override {
    KillTimer(nullptr, timer);
    if (app) {
      // The configuration would name this test's folder for the next start.
      app->RequestClose(kCloseQuietly | kCloseNoSaveConfig);
      // The close is requested before the application is run, and the pointer is only dropped
      // afterwards, not deleted here.
      RunApplication(app, StartOutcome::Started);
      app = nullptr;
    }
    MSG stale;
    // Takes the messages left in this thread's queue without dispatching them, so that one posted
    // during this test, a WM_QUIT included, does not reach the next test's program.
    while (PeekMessageA(&stale, nullptr, 0, 0, PM_REMOVE)) {
    }
    // A null value deletes the key. Tests write these options to the ini file, and one left there
    // would still be set at the next test's start.
    for (const char* key : {"ReadOnly", "UseServer", "ServerIP", "ServerPort", "ServerVer"})
      WritePrivateProfileStringA("Net", key, nullptr, ProgramIni().c_str());
    ServerSettings = TServerSettings{};
    SetCommandArguments({});
    // Replaces the answer set up in SetUp, which was given the address of logIns, a member that
    // goes away with this fixture.
    test_data::AnswerLogInsWithTheDefaultUser();
    BeepFunction = nullptr;
    BoxFunction = savedBox;
    // Comes after the program has been closed, because files it still held open could keep a
    // folder from being removed.
    for (const std::string& folder : copies) test_data::RemoveFolder(folder);
    RemoveSavedConfiguration();
  }
  // A configuration saved by a start would name a removed folder.
  static void RemoveSavedConfiguration() {
    ShortStr saved;
    ConfigFilePath(saved);
    DeleteFileA(saved.Str().c_str());
  }
  std::string Copy(const std::string& name) {
    // Remembered before the test goes on, so TearDown removes the copy even when an ASSERT leaves
    // the test early.
    copies.push_back(test_data::CopyDefaultFolder(name));
    return copies.back();
  }
  // Starts the program on the folder; a failed start tells its boxes.
  ::testing::AssertionResult StartOn(const std::string& folder) {
    SetCommandArguments({"/DB:" + folder});
    StartOutcome outcome;
    app = TAccountingApp::Create(outcome);
    // A failed start can still hand back an application, marked StartFailed. It is run here to get
    // its exit code, and app is cleared so that TearDown does not run it a second time. Without an
    // application exitCode stays -1.
    if (!app || app->StartFailed) {
      if (app) exitCode = RunApplication(app, outcome);
      app = nullptr;
      std::string boxes;
      for (const std::string& box : OpeningBoxes) boxes += "[" + box + "] ";
      return ::testing::AssertionFailure() << "the start failed after " << logIns << " log-ins, boxes: " << boxes;
    }
    return ::testing::AssertionSuccess();
  }
  // The program notifications waiting for the main window, taken off.
  std::vector<uint32_t> TakeNotices() {
    std::vector<uint32_t> notices;
    MSG msg;
    // The message range is a single number, so other messages stay queued. wParam carries the
    // notice's number, and the result keeps the order in which the notices were posted.
    while (PeekMessageA(&msg, MainWindowHandle(), kAppCommandMessage, kAppCommandMessage, PM_REMOVE))
      notices.push_back(uint32_t(msg.wParam));
    return notices;
  }
  // Upper-cased, so the folder it is compared with has to go through UpperShort as well.
  std::string OpenFolder() {
    ShortStr folder;
    GetDatabasePath(folder);
    return UpperShort(folder).Str();
  }

  // Null until StartOn succeeds and again after a failed start; TearDown closes the program only
  // when it is set.
  TAccountingApp* app = nullptr;
  MessageBoxFunction savedBox = nullptr;
  UINT_PTR timer = 0;
  int logIns = 0;
  int exitCode = -1;
  std::vector<std::string> copies;
};

// Leaves a file of 3011 bytes, 3000 times 0x5A and the 11 characters of the text. Truncation drops
// the former content, so nothing of a valid table header remains.
void Garble(const std::string& file) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(3000, '\x5A') << "not a table";
}

// ------------------------------------------------------------- opening --

TEST_F(DatabaseOpening, AChartThatDiffersFromItsDefinitionOpensReadOnlyAfterOneMessageAndOneLogIn) {
  const std::string folder = Copy("lv_open_wide_chart");
  ASSERT_TRUE(test_data::ExecSqlOn(folder, "ALTER TABLE PLSCET ADD EXTRA INT"));
  ASSERT_TRUE(StartOn(folder));
  EXPECT_TRUE(DatabaseReadOnly());
  // One log-in shows that falling back to read-only work does not ask the user again; the chooser
  // count of 0 below shows that the named folder is kept.
  EXPECT_EQ(logIns, 1);
  EXPECT_EQ(BoxesTelling(ResText(11046)), 1);
  EXPECT_TRUE(Contains(app->StatusInfoLines(), ResText(16046)));
  EXPECT_EQ(ChoosersSeen, 0);
}

namespace {

// Counts the opens of the users table the engine is asked for.
int UsersTableOpens = 0;
// The engine's own entry while the counting one stands in its place. It has to be set before the
// swap, since CountUsersTableOpens passes each call on through it.
decltype(bde::EngineEntries::BdeOpenTable) CountedOpenTable = nullptr;
uint16_t BDEAPI CountUsersTableOpens(hBdeDb db, const char* table, const char* driver, const char* index,
                                     const char* tag, uint16_t indexId, uint16_t openMode, uint16_t shareMode,
                                     uint16_t xltMode, uint8_t uniDirectional, hBdeCur* cursor) {
  // The upper-cased name is searched for a part, so letter case, a path or an extension makes no
  // difference. A null name is not counted but still passed on.
  if (table && UpperShort(ShortStr(table)).View().find("USRTABL") != std::string_view::npos) ++UsersTableOpens;
  return CountedOpenTable(db, table, driver, index, tag, indexId, openMode, shareMode, xltMode, uniDirectional,
                          cursor);
}

}  // namespace

// The log-in at the start reads the users table as its opening left it, and
// the table is closed again after it, as between any two log-ins.
TEST_F(DatabaseOpening, TheStartOpensTheUsersTableOnceForItsLogIn) {
  const std::string folder = Copy("lv_open_users_once");
  ASSERT_EQ(LoadBdeEngine(), BDE_OK);  // bound before the seam goes in
  UsersTableOpens = 0;
  CountedOpenTable = Bde().BdeOpenTable;
  Bde().BdeOpenTable = &CountUsersTableOpens;
  // Kept in a variable instead of asserted here: the engine's own entry must be back in place
  // before an ASSERT can leave the test.
  const ::testing::AssertionResult started = StartOn(folder);
  Bde().BdeOpenTable = CountedOpenTable;
  ASSERT_TRUE(started);
  EXPECT_EQ(logIns, 1);
  EXPECT_EQ(UsersTableOpens, 1);
  ASSERT_NE(UsersTable, nullptr);
  // The table object outlives the log-in, but a zero cursor tells that its table is closed.
  EXPECT_EQ(UsersTable->Cursor0(), hBdeCur(0));
  EXPECT_FALSE(DatabaseReadOnly());
}

TEST_F(DatabaseOpening, TheReadOnlyOptionOpensReadOnlyAtOnce) {
  // Written before StartOn so that the start already finds the option; TearDown deletes the key
  // again.
  WritePrivateProfileStringA("Net", "ReadOnly", "1", ProgramIni().c_str());
  ASSERT_TRUE(StartOn(Copy("lv_open_read_only")));
  EXPECT_TRUE(DatabaseReadOnly());
  EXPECT_EQ(logIns, 1);
  // No box with text 11046 sets this apart from the wide chart's start, which also ends read-only
  // but tells the user so.
  EXPECT_EQ(BoxesTelling(ResText(11046)), 0);
  EXPECT_EQ(ChoosersSeen, 0);
  EXPECT_TRUE(Contains(app->StatusInfoLines(), ResText(16046)));
}

TEST_F(DatabaseOpening, AFolderWhoseFilesCannotBeWrittenOpensReadOnlyThroughTheChoosersBox) {
  const std::string folder = Copy("lv_open_unwritable");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      SetFileAttributesA((folder + "\\" + found.cFileName).c_str(), FILE_ATTRIBUTE_READONLY);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // The answer names the same folder again, now with the read-only box checked. The first,
  // writable opening fails on the file attributes and brings up the chooser; the second opening
  // succeeds.
  ChooserAnswers = {{folder, true}};
  // The result is asserted only after the attributes are reset, because an ASSERT at this point
  // would leave read-only files that the clean-up cannot delete.
  const bool started = StartOn(folder);
  // The copy is removed by the test's end: its files become writable again.
  search = FindFirstFileA((folder + "\\*").c_str(), &found);
  do {
    SetFileAttributesA((folder + "\\" + found.cFileName).c_str(), FILE_ATTRIBUTE_NORMAL);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  ASSERT_TRUE(started);
  EXPECT_EQ(ChoosersSeen, 1);
  EXPECT_TRUE(DatabaseReadOnly());
  EXPECT_EQ(OpenFolder(), UpperShort(ShortStr(folder)).Str());
  EXPECT_TRUE(Contains(app->StatusInfoLines(), ResText(16046)));
  int64_t chart = 0, journal = 0, postings = 0;
  ASSERT_TRUE(ProgramTableCounts(chart, journal, postings));
  // The copied default folder holds one transaction, so a count of 1 shows that the tables are
  // readable and not merely that the folder was accepted.
  EXPECT_EQ(journal, 1);
}

TEST_F(DatabaseOpening, AGarbageJournalLeadsToTheChooserAndItsCancelEndsTheStart) {
  const std::string folder = Copy("lv_open_garbage");
  Garble(folder + "\\HOZOP.DB");
  // No chooser answer is queued, so AnswerChooser cancels the dialog. StartOn then runs the failed
  // application, which supplies the exit code compared next.
  EXPECT_FALSE(StartOn(folder));
  EXPECT_EQ(exitCode, kExitStartFailed);
  EXPECT_EQ(ChoosersSeen, 1);
  EXPECT_FALSE(OpeningBoxes.empty()) << "the engine's box";
}

TEST_F(DatabaseOpening, TheChooserTakesAnotherFolderWhenTheNamedOneDoesNotOpen) {
  const std::string good = Copy("lv_open_chosen");
  ChooserAnswers = {{good, false}};
  // The folders below the temporary one do not exist, so the named folder cannot open and the
  // start has to go on with the queued answer.
  ASSERT_TRUE(StartOn(menu_test::TempFolder("lv_open_missing") + "\\NO\\SUCH"));
  EXPECT_EQ(ChoosersSeen, 1);
  EXPECT_EQ(OpenFolder(), UpperShort(ShortStr(good)).Str());
  int64_t chart = 0, journal = 0, postings = 0;
  ASSERT_TRUE(ProgramTableCounts(chart, journal, postings));
  EXPECT_EQ(chart, 3);
}

TEST_F(DatabaseOpening, AFolderThatNamesADatabaseIsRefusedForANewOne) {
  ASSERT_TRUE(StartOn(Copy("lv_open_current")));
  const std::string named = Copy("lv_open_named");
  // The first answer is refused with one box because the folder already names a database; the
  // chooser comes up again and the empty second answer cancels it. That makes two choosers, one
  // box and a false result.
  ChooserAnswers = {{named, false}, {}};
  OpeningBoxes.clear();
  // Starts as the options file of the open database, so the last check can tell that a refusal
  // followed by Cancel leaves the caller's path unchanged.
  ShortStr path = ShellSettings.DatabaseOptionsFile;
  bool readOnly = false;
  EXPECT_FALSE(ChooseDatabaseFolderRaw(true, path, readOnly));
  EXPECT_EQ(ChoosersSeen, 2);
  ASSERT_EQ(OpeningBoxes.size(), 1u);
  EXPECT_NE(OpeningBoxes[0].find(test_data::DefaultBaseName()), std::string::npos) << OpeningBoxes[0];
  EXPECT_EQ(path.Str(), ShellSettings.DatabaseOptionsFile.Str());
}

// -------------------------------------------------------------- switch --

TEST_F(DatabaseOpening, ASwitchGoesToAnotherFolderAndBackAndAFailedOneKeepsTheOld) {
  const std::string first = Copy("lv_switch_first");
  const std::string second = Copy("lv_switch_second");
  const std::string broken = Copy("lv_switch_broken");
  Garble(broken + "\\HOZOP.DB");
  ASSERT_TRUE(StartOn(first));
  // Drops the notices of the start, so that the counts below belong to the switches alone.
  TakeNotices();
  // The program starts on the first folder, so going to the second and then back makes each pass a
  // real change of folder.
  for (const std::string& folder : {second, first}) {
    ASSERT_TRUE(SwitchDatabase(ShortStr(folder + "\\LVW.DCF"), false, false)) << folder;
    EXPECT_EQ(OpenFolder(), UpperShort(ShortStr(folder)).Str());
    const std::vector<uint32_t> notices = TakeNotices();
    // One notice 45010 is expected for each switch. Other notices may come with it, which is why
    // the number is counted and the lists are not compared.
    EXPECT_EQ(std::count(notices.begin(), notices.end(), 45010u), 1) << folder;
  }

  OpeningBoxes.clear();
  // The garbled journal makes the switch fail. The checks that follow show that the first folder
  // is open again, still writable, and that its counts and accounts can be read through the
  // program's tables.
  EXPECT_FALSE(SwitchDatabase(ShortStr(broken + "\\LVW.DCF"), false, false));
  EXPECT_FALSE(OpeningBoxes.empty());
  EXPECT_EQ(OpenFolder(), UpperShort(ShortStr(first)).Str());
  EXPECT_FALSE(DatabaseReadOnly());
  int64_t chart = 0, journal = 0, postings = 0;
  ASSERT_TRUE(ProgramTableCounts(chart, journal, postings));
  EXPECT_EQ(journal, 1);
  EXPECT_TRUE(PlScetTable->FindAccount("60") != nullptr);
}

// The backup module's calls: operation, flags and the folder open then.
struct BackupCall {
  int Operation;
  uint32_t Flags;
  std::string Folder;
  // Compares all three members, so a whole sequence of calls can be checked with one comparison of
  // vectors.
  bool operator==(const BackupCall&) const = default;
};
std::vector<BackupCall> BackupCalls;
// Asks for the open folder during the call itself; that is how a record tells whether the module
// was called before or after the switch. It returns 0 each time.
int WINAPI RecordBackupCall(int operation, HWND, uint32_t flags, void*, void*) {
  ShortStr folder;
  GetDatabasePath(folder);
  BackupCalls.push_back({operation, flags, UpperShort(folder).Str()});
  return 0;
}

TEST_F(DatabaseOpening, AReopenOnAnotherFolderTellsTheBackupModuleBeforeAndAfterTheSwitch) {
  const std::string first = Copy("lv_reopen_first");
  const std::string second = Copy("lv_reopen_second");
  ASSERT_TRUE(StartOn(first));
  BackupCalls.clear();
  BkDispatch = &RecordBackupCall;
  ChooserAnswers = {{second, false}};
  const bool reopened = ReopenDatabase(false);
  // Four calls are expected: 0x3000016 and 0x3000012 with the first folder still open, then
  // 0x2000016 and 0x2000012 with the second. Within a pair only bit 0x04 differs (0x16 against
  // 0x12), between the pairs only bit 0x1000000.
  const std::vector<BackupCall> newCalls = BackupCalls;
  BackupCalls.clear();
  const bool same = ReopenSameDatabase();
  // The recorder is taken out before the first ASSERT, so a failure cannot leave it in place for
  // later tests.
  BkDispatch = nullptr;
  ASSERT_TRUE(reopened);
  // Each copy is asked for first (0x04): the tables are locked only for a
  // copy the module makes.
  EXPECT_EQ(newCalls, (std::vector<BackupCall>{{1, 0x3000016, UpperShort(ShortStr(first)).Str()},
                                               {1, 0x3000012, UpperShort(ShortStr(first)).Str()},
                                               {1, 0x2000016, UpperShort(ShortStr(second)).Str()},
                                               {1, 0x2000012, UpperShort(ShortStr(second)).Str()}}));
  EXPECT_TRUE(same);
  EXPECT_TRUE(BackupCalls.empty()) << "the same folder again is no switch for the backup";
  EXPECT_EQ(OpenFolder(), UpperShort(ShortStr(second)).Str());
}

// ------------------------------------------------------------- refresh --

TEST_F(DatabaseOpening, TheRefreshTakesOverEachKindOfChangeOnce) {
  ASSERT_TRUE(StartOn(Copy("lv_refresh_kinds")));
  // Takes over whatever the start left pending, so that the first case, which marks nothing, can
  // expect no notices.
  RefreshSharedData(true);
  TakeNotices();
  struct Case {
    const char* Kind;
    // A plain function pointer is enough: the lambdas capture nothing and reach the tables through
    // the program's globals, which are set only once the program has started.
    void (*Mark)();
    std::vector<uint32_t> Notices;
  };
  const Case cases[] = {
      {"nothing", [] {}, {}},
      {"chart", [] { PlScetTable->MarkChanged(); }, {50001}},
      {"journal", [] { HozOpTable->Postings->MarkChanged(); }, {50004}},
      {"requisites", [] { RequisitesTable->MarkChanged(); }, {50009}},
      {"definitions", [] { DefinitionsTable->MarkChanged(); }, {50009}},
      {"balances", [] { PlOstTable->MarkChanged(); }, {}},
      {"users", [] { UsersTable->MarkChanged(); }, {}},
  };
  // Each case marks one table and refreshes twice: the first refresh must post exactly the listed
  // notices and clear the pending marks, the second must post nothing. Balances and users list no
  // notice, so for them the cleared marks are the sign that the change was taken over.
  for (const Case& c : cases) {
    c.Mark();
    RefreshSharedData(true);
    EXPECT_EQ(TakeNotices(), c.Notices) << c.Kind;
    EXPECT_FALSE(AnyAccountingChangePending()) << c.Kind;
    EXPECT_FALSE(PlOstTable->Changed || UsersChangedElsewhere) << c.Kind;
    RefreshSharedData(true);
    EXPECT_TRUE(TakeNotices().empty()) << c.Kind << ": taken over once";
  }
}

TEST_F(DatabaseOpening, TheSoundTellsOnlyTheFirstRefreshThatFindsChanges) {
  const std::string folder = Copy("lv_refresh_sound");
  ASSERT_TRUE(StartOn(folder));
  NetworkOptions.SoundOnChanged = true;
  RefreshSharedData(true);
  TakeNotices();
  Beeps = 0;
  // Another handle writes the chart, as another work place would.
  hBdeDb other = 0;
  ASSERT_TRUE(OpenDatabaseHandle(other, ShortStr(folder), false));
  {
    // The inner scope destroys this table before the handle it works on is closed.
    TPlScetTable chart(other, 0);
    ASSERT_TRUE(chart.Construct());
    TAccountRecord account("70", 2, menu_test::A("Зарплата"));
    ASSERT_EQ(chart.AppendRecord(&account), kInsertOk);
  }
  CloseDatabaseHandle(other);
  // With false the refresh finds the change and beeps but leaves it pending. The second such call
  // finds the same change and stays silent. The call with true then takes it over, posting 50001
  // without another beep, so the count stays at 1.
  RefreshSharedData(false);
  EXPECT_EQ(Beeps, 1);
  EXPECT_TRUE(AnyAccountingChangePending());
  RefreshSharedData(false);
  RefreshSharedData(true);
  EXPECT_EQ(Beeps, 1);
  EXPECT_EQ(TakeNotices(), std::vector<uint32_t>{50001});
  EXPECT_NE(PlScetTable->FindAccount("70"), nullptr);
}

// -------------------------------------------------------- balance totals --

TEST_F(DatabaseOpening, TheTotalsAreBuiltAgainOnlyAfterAChangeNoticeOrASwitch) {
  const std::string first = Copy("lv_totals_first");
  const std::string second = Copy("lv_totals_second");
  ASSERT_TRUE(StartOn(first));
  ASSERT_TRUE(BuildBalanceTotals(*PlScetTable, *PlOstTable));
  // The later counts are taken relative to this one, so builds made before it do not matter.
  const uint32_t built = BalanceTotalsBuildCount();
  // The totals are still valid here, so this call succeeds without building: the count does not
  // move.
  ASSERT_TRUE(BuildBalanceTotals(*PlScetTable, *PlOstTable));
  EXPECT_EQ(BalanceTotalsBuildCount(), built);
  // Held past the switch below, where the same account record is looked up in the totals of the
  // other folder.
  auto cash = PlScetTable->FindAccount("50");
  TBalanceTotals totals;
  ASSERT_TRUE(GetBalanceTotals(cash.get(), totals));
  EXPECT_EQ(totals.DebitSum, 100000);
  auto bank = PlScetTable->FindAccount("51");
  ASSERT_TRUE(GetBalanceTotals(bank.get(), totals));
  EXPECT_EQ(totals.DebitSum, 0) << "an account without a balance";

  for (uint16_t notice : {uint16_t(50001), uint16_t(50003)}) {
    uint16_t command = notice;
    app->HandleCommand(command);
    EXPECT_FALSE(BalanceTotalsValid()) << notice;
    ASSERT_TRUE(BuildBalanceTotals(*PlScetTable, *PlOstTable));
  }
  // One new build for each of the two notices, 50001 and 50003.
  EXPECT_EQ(BalanceTotalsBuildCount(), built + 2);
  ASSERT_TRUE(SwitchDatabase(ShortStr(second + "\\LVW.DCF"), false, false));
  EXPECT_FALSE(BalanceTotalsValid());
  // No build is called after the switch: the lookup itself still succeeds, but gives 0 instead of
  // the 100000 read from the first folder.
  ASSERT_TRUE(GetBalanceTotals(cash.get(), totals));
  EXPECT_EQ(totals.DebitSum, 0) << "the old folder's totals are gone";
}

// -------------------------------------------------------------- server --

bool ServerAnswers = true;
// Stands in for the transport of server requests. False means no answer and leaves the buffer
// alone; otherwise lstrcpynA writes at most size bytes, the closing zero included.
bool FakeServer(char* buffer, uint32_t size) {
  if (!ServerAnswers) return false;
  lstrcpynA(buffer, "OK", int(size));
  return true;
}

TEST_F(DatabaseOpening, TheServerCheckTellsWhetherTheServerAnswers) {
  ASSERT_TRUE(StartOn(Copy("lv_server_check")));
  const TServerSettings saved = ServerSettings;
  auto savedTransport = ServerRequestTransport;
  // Set after the start, so the folder itself was opened without these settings; both they and the
  // transport are put back at the end.
  ServerSettings.UseServer = true;
  ServerSettings.ServerVer = 1;
  ServerRequestTransport = &FakeServer;
  for (bool answers : {true, false}) {
    ServerAnswers = answers;
    OpeningBoxes.clear();
    uint16_t command = 197;
    app->HandleCommand(command);
    ASSERT_EQ(OpeningBoxes.size(), 1u);
    EXPECT_EQ(OpeningBoxes[0], ResText(answers ? 16054 : 16055));
  }
  ServerRequestTransport = savedTransport;
  ServerSettings = saved;
}

// The program on the stand-in server, through the socket service (1) and
// through ledsrvcl.dll (2): its own transaction is written through the
// server, another work place's is taken over at a refresh, and the server
// check answers until the server stops.
class ServerOpening : public DatabaseOpening, public ::testing::WithParamInterface<int> {};

TEST_P(ServerOpening, TheProgramWorksThroughTheServerBesideAnotherWorkPlace) {
  const int version = GetParam();
  // The version is part of each folder's name, which keeps the two instances of this test from
  // sharing folders.
  const std::string tag = "lv_server_v" + std::to_string(version);
  const std::string folder = Copy(tag);
  const std::string serverTemp = menu_test::TempFolder((tag + "_srv").c_str());
  const std::string peerTemp = menu_test::TempFolder((tag + "_peer").c_str());
  db_test::ServerProcess server;
  const int port = server.Start({folder}, serverTemp);
  ASSERT_GT(port, 0);
  const std::string ini = ProgramIni();
  // The four keys have to be in the ini file before StartOn. TearDown deletes them, also when an
  // ASSERT ends the test early.
  WritePrivateProfileStringA("Net", "UseServer", "ON", ini.c_str());
  WritePrivateProfileStringA("Net", "ServerIP", "127.0.0.1", ini.c_str());
  WritePrivateProfileStringA("Net", "ServerPort", std::to_string(port).c_str(), ini.c_str());
  WritePrivateProfileStringA("Net", "ServerVer", std::to_string(version).c_str(), ini.c_str());
  ASSERT_TRUE(StartOn(folder));
  EXPECT_TRUE(ServerSettings.UseServer);
  EXPECT_TRUE(HozOpTable->IsServerTable());
  EXPECT_TRUE(PlScetTable->IsServerTable());
  // The journal and the chart go through the server, while the users table is opened without it
  // even in this mode.
  EXPECT_FALSE(UsersTable->IsServerTable());

  TTransactionRecord own(Today());
  AddPosting(own, "60", "50", 1000);
  AddPosting(own, "60", "51", 2000);
  ASSERT_EQ(HozOpTable->AppendRecord(&own), kInsertOk);
  RefreshSharedData(true);
  int64_t chart = 0, journal = 0, postings = 0;
  ASSERT_TRUE(ProgramTableCounts(chart, journal, postings));
  // The copy starts with one transaction of two postings, and the one just written adds another
  // two: 2 transactions and 4 postings.
  EXPECT_EQ(journal, 2);
  EXPECT_EQ(postings, 4);
  // Drops the notices of the program's own transaction, so that the loop below counts only what
  // the peer causes.
  TakeNotices();

  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder, "PEER", peerTemp), "0 ready");
  ASSERT_EQ(peer.Ask("server " + std::to_string(port) + " " + std::to_string(version)), "0 ");
  // Only the leading "0 " is compared, as the rest of this reply does not matter to the test.
  ASSERT_EQ(peer.Ask("transaction 60 50 51").substr(0, 2), "0 ");
  int journalNotices = 0;
  // Waits at most 200 times 50 ms, so about 10 seconds, and ends with the first step that brings a
  // notice. Arriving input wakes a wait early, which can make the limit shorter.
  for (int step = 0; step < 200 && journalNotices == 0; ++step) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    RefreshSharedData(true);
    const std::vector<uint32_t> notices = TakeNotices();
    journalNotices += int(std::count(notices.begin(), notices.end(), 50004u));
  }
  // The notices of a step are added up, so a transaction announced twice in the same step would
  // give 2 and fail here.
  EXPECT_EQ(journalNotices, 1);
  ASSERT_TRUE(ProgramTableCounts(chart, journal, postings));
  EXPECT_EQ(journal, 3);
  peer.Stop();

  // The running server is checked first, because it is stopped for the second pass and not started
  // again.
  for (bool running : {true, false}) {
    if (!running) server.Stop();
    OpeningBoxes.clear();
    uint16_t command = 197;
    app->HandleCommand(command);
    // A stopped server is told by the client's own error first.
    ASSERT_EQ(OpeningBoxes.size(), running ? 1u : 2u);
    EXPECT_EQ(OpeningBoxes.back(), ResText(running ? 16054 : 16055));
  }
  // These two come from TempFolder and not from Copy, so they are not in the list that TearDown
  // removes.
  test_data::RemoveFolder(serverTemp);
  test_data::RemoveFolder(peerTemp);
}

INSTANTIATE_TEST_SUITE_P(Versions, ServerOpening, ::testing::Values(1, 2));

}  // namespace

// ------------------------------------------------------------- journal --

TEST_F(DatabaseOpening, TheJournalCommandOpensTheJournalOnceAndAChangeNoticeReloadsIt) {
  ASSERT_TRUE(StartOn(Copy("lv_journal_window")));
  uint16_t command = 12101;
  app->HandleCommand(command);
  // The window is found by its kind number, and that kind is what the static_cast relies on.
  auto* window = static_cast<TJournalWindow*>(FindMdiChildByKind(kJournalWindowKind, false));
  ASSERT_NE(window, nullptr);
  TJournalView* view = window->JournalView();
  ASSERT_EQ(view->RowCount(), 1);
  ASSERT_NE(view->Postings, nullptr);
  EXPECT_EQ(view->Postings->RowCount(), 2);
  const int children = app->MdiClient()->CountMdiChildren();
  command = 12101;
  app->HandleCommand(command);
  EXPECT_EQ(app->MdiClient()->CountMdiChildren(), children);  // activated, not opened again

  // A transaction written elsewhere shows after the change notice.
  TTransactionRecord added(Today());
  added.Comment = "added";
  added.Postings.push_back(std::make_unique<TPostingRecord>("50", "51", 100));
  ASSERT_EQ(HozOpTable->AppendRecord(&added), kInsertOk);
  // Notices queued so far are removed, so the reload checked below comes from the single 50004
  // posted next, which DrainMessages delivers.
  TakeNotices();
  PostAppCommand(50004);
  DrainMessages();
  EXPECT_EQ(view->RowCount(), 2);
}

// With SmartUpdate the journal's refresh gives the focus back to the table
// view that had it last; without it the focus stays where it is.
TEST_F(DatabaseOpening, SmartUpdateKeepsTheFocusInTheActiveTableView) {
  ASSERT_TRUE(StartOn(Copy("lv_smart_update")));
  uint16_t command = 12101;
  app->HandleCommand(command);
  auto* window = static_cast<TJournalWindow*>(FindMdiChildByKind(kJournalWindowKind, false));
  ASSERT_NE(window, nullptr);
  TJournalView* view = window->JournalView();
  RefreshSharedData(true);
  // A window of the program that is no table view (a find box, say).
  const HWND elsewhere = CreateWindowExA(0, "EDIT", "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 20, MainWindowHandle(),
                                         nullptr, nullptr, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  // The first pass expects the focus to stay in the edit window, the second expects it back in the
  // journal's view. Both start from the same focus steps and the same marked change, so the option
  // is the only difference.
  for (const bool smart : {false, true}) {
    NetworkOptions.SmartUpdate = smart;
    // The focus goes through the view first to make it the ActiveTableView; it then moves to a
    // window that is no table view, from where a refresh may bring it back.
    SetFocus(view->HWnd);
    ASSERT_EQ(ActiveTableView, view);
    SetFocus(elsewhere);
    ASSERT_EQ(GetFocus(), elsewhere);
    HozOpTable->Postings->MarkChanged();
    RefreshSharedData(true);
    EXPECT_EQ(GetFocus(), smart ? view->HWnd : elsewhere) << "SmartUpdate " << smart;
    // Delivers the notices of this pass, so its reload cannot move the focus during the next one.
    DrainMessages();
  }
  DestroyWindow(elsewhere);
}

// The journal's data-file commands close every document window, the
// journal's own among them, before the journal's file dialog opens.
TEST_F(DatabaseOpening, TheJournalsDataFileCommandsCloseTheDocumentWindowsFirst) {
  using namespace file_dialog_step;
  ASSERT_TRUE(StartOn(Copy("lv_journal_data_file")));
  uint16_t command = 12101;
  app->HandleCommand(command);
  auto* window = static_cast<TJournalWindow*>(FindMdiChildByKind(kJournalWindowKind, false));
  ASSERT_NE(window, nullptr);
  SetFocus(window->JournalView()->HWnd);
  bool journalGone = false;
  LRESULT fileTypes = 0;
  // Runs while the file dialog is open, so it sees whether the journal is gone by then and not
  // merely after the command has ended. Cancel is posted, and the dialog closes without a file
  // being chosen.
  DialogStep step([&](HWND dialog) {
    journalGone = FindMdiChildByKind(kJournalWindowKind, false) == nullptr;
    fileTypes = SendDlgItemMessageA(dialog, cmb1, CB_GETCOUNT, 0, 0);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  SendMessageA(MainWindowHandle(), WM_COMMAND, 195, 0);  // "save the whole journal", as from the menu
  DrainMessages();
  // Without the dialog the step's results would keep their initial values, so this is asserted
  // before they are looked at.
  ASSERT_TRUE(DialogStep::Ran);
  EXPECT_TRUE(journalGone);
  EXPECT_EQ(app->MdiClient()->CountMdiChildren(), 0);
  EXPECT_EQ(fileTypes, 4) << "the journal's own save: the older files and the DBF table";
}

// A new transaction written from a dialog that no journal window opened
// (a script's, the funds movement window's) is made current in the open
// journal window when it reloads.
TEST_F(DatabaseOpening, ANewTransactionFromElsewhereBecomesTheJournalsCurrentRow) {
  ASSERT_TRUE(StartOn(Copy("lv_journal_new_elsewhere")));
  uint16_t command = 12101;
  app->HandleCommand(command);
  auto* window = static_cast<TJournalWindow*>(FindMdiChildByKind(kJournalWindowKind, false));
  ASSERT_NE(window, nullptr);
  TJournalView* view = window->JournalView();
  ASSERT_GE(view->RowCount(), 1);
  // The new transaction gets the date of the last row, which is why it is expected at the end of
  // the journal after the reload.
  const DayNumber last = view->TransactionAt(view->RowCount() - 1)->Date;
  // After the first paint, which moves to the last row, the first row is
  // made current.
  RedrawWindow(window->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // With row 0 current beforehand, a current row at the end of the journal can only come from the
  // move under test.
  TableViewGoTo(view, 0, 0);
  // A date outside the reporting period is asked about: Yes.
  BoxFunction = &AnswerYes;
  // The comment is typed into the dialog's control and not set in the record, so finding it in the
  // journal shows that the text went through the dialog and the store.
  DialogAnswer answer(IDOK, [](TDialog& d) {
    auto& dialog = static_cast<TTransactionDialogLink&>(d);
    SetWindowTextA(dialog.Content->HWnd, "from elsewhere");
    dialog.UpdateControls();
  });
  bool saveAndNew = false;
  auto added = std::make_unique<TTransactionRecord>(last);
  // The record is moved into the call, so added is null afterwards and the result is read from the
  // view instead.
  const TDialogSaveOutcome outcome = EditTransactionInDialog(app->MainWindow, std::move(added), false, saveAndNew);
  BoxFunction = &RecordOpeningBox;
  ASSERT_EQ(outcome, TDialogSaveOutcome::Stored);
  DrainMessages();
  ASSERT_EQ(view->CurRow, view->RowCount() - 1);
  EXPECT_EQ(view->TransactionAt(view->CurRow)->Comment, "from elsewhere");
}

// ------------------------------------------------------- information --

namespace {

// The window's title comes first, followed by the texts of its child windows that are not empty.
// Each closed information window replaces the list.
std::vector<std::string> InfoTexts;
// The items of the information window's drop-down list, when it has one.
std::vector<std::string> InfoChoices;

BOOL CALLBACK CollectText(HWND child, LPARAM) {
  char text[256] = {};
  GetWindowTextA(child, text, sizeof text);
  if (text[0]) InfoTexts.emplace_back(text);
  return TRUE;
}

// Timer procedure of the shown information window. It collects the window's title, texts and list
// entries while the window is still open, then posts OK so that the call which showed it can
// return.
void CALLBACK CloseInfoWindow(HWND window, UINT, UINT_PTR id, DWORD) {
  // A window timer repeats until it is killed; stopping it first keeps a second tick from
  // collecting everything again.
  KillTimer(window, id);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
  InfoTexts.clear();
  char title[128] = {};
  GetWindowTextA(window, title, sizeof title);
  InfoTexts.emplace_back(title);
  EnumChildWindows(window, &CollectText, 0);
  InfoChoices.clear();
  // Looks only among the direct children. Without a combo box InfoChoices stays empty, which the
  // test reads as a window that lists no users.
  if (HWND list = FindWindowExA(window, nullptr, "ComboBox", nullptr))
    for (LRESULT i = 0, count = SendMessageA(list, CB_GETCOUNT, 0, 0); i < count; ++i) {
      char item[64] = {};
      SendMessageA(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item));
      InfoChoices.emplace_back(item);
    }
  SaveDialogPictureIfAsked(window, title == ResText(14305) ? "database_info.bmp" : "system_info.bmp");
  PostMessageA(window, WM_COMMAND, IDOK, 0);
}

}  // namespace

TEST_F(DatabaseOpening, TheInformationWindowsShowTheOpenDatabaseAndTheProgramsFolders) {
  const std::string folder = Copy("lv_information");
  ASSERT_TRUE(StartOn(folder));
  // The timer belongs to the window just shown, so it fires inside that window's own message loop
  // and closes it without a user.
  InfoWindowShownHook = [](TDialog& window) { SetTimer(window.HWnd, 1, 50, &CloseInfoWindow); };
  ShowDatabaseInfo();
  // Copied because the next information window replaces InfoTexts.
  const std::vector<std::string> database = InfoTexts;
  EXPECT_TRUE(InfoChoices.empty()) << "a local database lists no users";
  // The engine tells the folder is on this computer: not a network base.
  EXPECT_TRUE(std::find(database.begin(), database.end(), ResText(14000)) != database.end());
  EXPECT_FALSE(TableDatabaseIsRemote(PlScetTable->Database));
  // Handle 0 stands for no database and has to be told as not remote.
  EXPECT_FALSE(TableDatabaseIsRemote(0));
  // The engine's users: this work place, by its session and name.
  InfoWindowListsUsers = true;
  ShowDatabaseInfo();
  InfoWindowListsUsers = false;
  ASSERT_EQ(InfoChoices.size(), 1u);
  // rfind with position 0 tests only the beginning. An entry such as "N1 X" passes this and the
  // next checks: its blank is at 2, which is above 1, and 3 is below the length of 4.
  EXPECT_EQ(InfoChoices[0].rfind("N", 0), 0u) << InfoChoices[0];
  const size_t blank = InfoChoices[0].find(' ');
  ASSERT_NE(blank, std::string::npos) << InfoChoices[0];
  EXPECT_GT(blank, 1u);
  EXPECT_LT(blank + 1, InfoChoices[0].size()) << "a user name";
  EXPECT_EQ(InfoTexts.size(), database.size() + 2) << "the list's caption and its shown entry";
  ShowSystemInfo();
  const std::vector<std::string> system = InfoTexts;
  InfoWindowShownHook = nullptr;
  ASSERT_FALSE(database.empty());
  EXPECT_EQ(database[0], ResText(14305));
  EXPECT_TRUE(Contains(database, UpperShort(ShortStr(folder)).Str()));
  EXPECT_TRUE(Contains(database, test_data::DefaultBaseName()));
  // Three accounts, three of them of the first level, after its caption.
  EXPECT_TRUE(std::find(database.begin(), database.end(), "3;  " + ResText(14308) + ": 3") != database.end());
  EXPECT_TRUE(std::find(database.begin(), database.end(), "2;  " + ResText(14919) + ": 0") != database.end());
  // The counts carry captions of their own; the locale's texts of these
  // numbers stay the table names scripts read.
  for (uint16_t scriptName : {14307, 14310, 14311}) EXPECT_FALSE(Contains(database, ResText(scriptName))) << scriptName;
  EXPECT_TRUE(Contains(database, ResText(9138)));
  // The tables of the accounts, the journal, the postings, the definitions
  // and the requisites, by name.
  EXPECT_TRUE(std::any_of(database.begin(), database.end(), [](const std::string& text) {
    // Four slashes separate five names, and the absence of blanks tells this line from other texts
    // that contain slashes.
    return std::count(text.begin(), text.end(), '/') == 4 && text.find(' ') == std::string::npos;
  }));
  // One transaction, with the dates of the first and the last one.
  const auto transactions = std::find_if(database.begin(), database.end(), [](const std::string& text) {
    // Only a text that begins with the count matches, so a larger count that merely ends in 1,
    // such as 11, is not taken for it.
    return text.rfind("1  " + ResText(14487) + " ", 0) == 0;
  });
  ASSERT_NE(transactions, database.end()) << "one transaction";
  EXPECT_NE(transactions->find(" " + ResText(14488) + " "), std::string::npos) << *transactions;
  ASSERT_FALSE(system.empty());
  EXPECT_EQ(system[0], ResText(14315));
  EXPECT_TRUE(std::find(system.begin(), system.end(), "BDE") != system.end());
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  EXPECT_TRUE(Contains(system, current));
  EXPECT_TRUE(Contains(system, ResText(15370))) << "no common folder";
  // The engine's frame with its version and the date of its build.
  EXPECT_TRUE(std::find(system.begin(), system.end(), ResText(16031)) != system.end());
  const std::string version = "5.00;  " + ResText(16033) + ": ";
  EXPECT_TRUE(std::any_of(system.begin(), system.end(), [&](const std::string& text) {
    // After the version and its caption exactly ten characters must remain, the length of the
    // build date; its value is not compared.
    return text.rfind(version, 0) == 0 && text.size() == version.size() + 10;
  }));
  // The free memory and each folder's volume after their own captions.
  EXPECT_TRUE(Contains(system, ";  " + ResText(14338) + ": "));
  EXPECT_TRUE(Contains(system, ";  " + ResText(14333) + ": "));
}
