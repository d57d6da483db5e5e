/*
 * Builds a small accounting folder for the tests and answers the program's log-in prompt. A global
 * test environment writes the default folder from scratch before the first test and then installs
 * the prompt hook. Table filling and single SQL statements both go through OnFolder, which opens a
 * session, lends it simple id services and puts the former ones back. Copies are plain file copies
 * of the default folder, which is found through the current directory, so that directory must not
 * change between writing and copying.
 */
#include "test_data_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "accounting/login.h"
#include "accounting/opening_balances.h"
#include "accounting/requisites.h"
#include "accounting/user_table.h"
#include "core/app_ini.h"
#include "core/res_text.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_session.h"
#include "db/events/server_event_table.h"
#include "db/tables/event_ids.h"
#include "menu_test_support.h"

namespace test_data {

namespace {

// Belongs to the caller and is written through by the prompt hook, so the integer must live as
// long as the hook may run; null means no counting.
int* LogInCounter = nullptr;

std::int32_t NextId = 1;
// Reserves a block of ids and returns its first: with NextId at 1 and a count of 3 it returns 1
// and the next call gets 4. The text argument is ignored, so callers share one sequence.
std::int32_t CountIds(const ShortStr&, std::int32_t count) {
  const std::int32_t id = NextId;
  NextId += count;
  return id;
}
bool KeepResult(const ShortStr&, std::int32_t, std::uint16_t) { return true; }

bool Fill(hBdeDb db) {
  TPlScetTable chart(db, kTableCreateIfMissing);
  TPlOstTable balances(db, kTableCreateIfMissing);
  THozOpTable journal(db, kTableCreateIfMissing);
  TUserTable users(db, kTableCreateIfMissing);
  TRekvisitTable requisites(db, kTableCreateIfMissing);
  TOpredelTable definitions(db, kTableCreateIfMissing);
  // Requisites and definitions get no records below; constructing them is what leaves their empty
  // tables in the folder.
  if (!chart.Construct() || !balances.Construct() || !journal.Construct() || !users.Construct() ||
      !requisites.Construct() || !definitions.Construct())
    return false;
  for (const char* code : {"50", "51", "60"}) {
    TAccountRecord account(code, 1, menu_test::A("Счёт"));
    if (chart.AppendRecord(&account) != kInsertOk) return false;
  }
  // The balance is set through the stored account, so the accounts have to be appended first.
  auto cash = chart.FindAccount("50");
  if (!cash || !SetAccountBalanceIn(balances, *cash, 100000, 0, false)) return false;
  TTransactionRecord transaction(EncodeDayNumber(10, 2, 2025));
  AddPosting(transaction, "50", "60", 1000);
  AddPosting(transaction, "51", "60", 2000);
  if (journal.AppendRecord(&transaction) != kInsertOk) return false;
  TUserRecord user;
  MakeDefaultUser(user);
  user.Table = &users;
  if (users.AppendRecord(&user) != kInsertOk) return false;
  // A null table or a seeding that added nothing counts as failure.
  auto events = TServerEventTable::Create(db, false);
  return events && SeedEventTable(*events) > 0;
}

// Runs the work on a session and a handle of its own on the folder.
bool OnFolder(const std::string& folder, const std::function<bool(hBdeDb)>& work) {
  // The id services are program-wide, so they are copied here and restored after the session ends,
  // whether or not the work succeeded.
  const TTableIdServices saved = TableIdServices;
  NextId = 1;
  TableIdServices = TTableIdServices{};
  TableIdServices.AllocateEventId = &CountIds;
  TableIdServices.SaveEventResult = &KeepResult;
  bool ok = InitDatabaseSession();
  hBdeDb db = 0;
  // The chain stops at the first failure: the work runs just when both the session and the handle
  // opened.
  ok = ok && OpenDatabaseHandle(db, ShortStr(folder), false) && work(db);
  if (db) CloseDatabaseHandle(db);
  EndBdeSession();
  TableIdServices = saved;
  return ok;
}

// Copies the files of one folder (no subfolders) into another.
void CopyFiles(const std::string& from, const std::string& to) {
  CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((from + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // The length test below comes before the subtraction, which would wrap round for a name
    // shorter than four characters.
    const std::string name = found.cFileName;
    // Lock files belong to the sessions of the folder they lie in.
    if (name.size() > 4 && (name.substr(name.size() - 4) == ".LCK" || name.substr(name.size() - 4) == ".lck"))
      continue;
    CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// The default folder is written before the first test and the log-in is
// the default user's, as a user would confirm the dialog.
class DataFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The default user's name is a text of the locale module, as in the program.
    InitLocaleModule();
    const std::string folder = DefaultFolder();
    RemoveFolder(folder);
    // CreateDirectoryA makes one level at a time, so "DATA" is created here and "LV" inside
    // WriteDataFolder.
    CreateDirectoryA((folder.substr(0, folder.rfind('\\'))).c_str(), nullptr);
    // A failed assertion returns from SetUp, so the log-in hook is not installed without a folder.
    ASSERT_TRUE(WriteDataFolder(folder, DefaultBaseName())) << folder;
    AnswerLogInsWithTheDefaultUser();
  }
};

// The initialiser does the work: it registers the environment before main runs, and the test
// framework owns and deletes the object.
const auto* const Registered = ::testing::AddGlobalTestEnvironment(new DataFolderEnvironment);

}  // namespace

bool WriteDataFolder(const std::string& folder, const std::string& baseName) {
  CreateDirectoryA(folder.c_str(), nullptr);
  return OnFolder(folder, &Fill) &&
         IniWriteString(ShortStr(folder + "\\LVW.DCF"), "Base", "Name", ShortStr(baseName)) != 0;
}

bool ExecSqlOn(const std::string& folder, const std::string& sql) {
  return OnFolder(folder, [&](hBdeDb db) {
    hBdeCur cursor = 0;
    const uint16_t result = Bde().BdeQExecDirect(db, sql.c_str(), &cursor);
    // A statement that returns rows leaves a cursor, which must be closed before OnFolder closes
    // the database handle.
    if (cursor) CloseCursorHandle(cursor);
    return result == BDE_OK;
  });
}

std::string DefaultFolder() {
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  return std::string(current) + "\\DATA\\LV";
}

std::string CopyDefaultFolder(const std::string& name) {
  const std::string folder = menu_test::TempFolder(name.c_str());
  // Files left by an earlier run under the same name would otherwise mix with the copy.
  RemoveFolder(folder);
  CopyFiles(DefaultFolder(), folder);
  return folder;
}

void RemoveFolder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      // Without this skip the recursion would enter the folder itself or its parent.
      if (name == "." || name == "..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveFolder(folder + "\\" + name);
      else
        DeleteFileA((folder + "\\" + name).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // Windows removes a directory only when it is empty, so this comes after the files and
  // subfolders. For a missing folder the call simply fails and the result is ignored.
  RemoveDirectoryA(folder.c_str());
}

std::string DefaultBaseName() { return menu_test::A("Тестовая база"); }

// The answer carries a trailing blank (the log-in ignores it): a prompt
// that comes back with it was refused, and the second answer is Cancel
// rather than the same name without end.
void AnswerLogInsWithTheDefaultUser(int* count) {
  LogInCounter = count;
  LogInPromptHook = [](ShortStr& name, ShortStr& password) {
    if (!name.Empty() && name.View().back() == ' ') return false;
    if (LogInCounter) ++*LogInCounter;
    name = ShortStr(DefaultUserName() + " ");
    password = ShortStr();
    return true;
  };
}

std::string DefaultUserName() { return menu_test::A("Администратор"); }

}  // namespace test_data
