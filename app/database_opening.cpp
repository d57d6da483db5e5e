// The opening of the accounting data: the database handle on the folder of
// the configuration's LVW.DCF, the program's one instance of each table in
// a fixed order with the log-in before the chart, read-only work when the
// tables cannot be written, the folder chooser, the switch to another
// folder or mode, and the close at exit.
#include "app/database_opening.h"
#include "script/builtins/script_table.h"

#include <windows.h>

#include <new>

#include "accounting/balance_totals_cache.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/journal_table.h"
#include "accounting/login.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/requisites.h"
#include "accounting/statement_services.h"
#include "accounting/turnover_data.h"
#include "accounting/unit_list.h"
#include "accounting/user_table.h"
#include "app/accounting_app.h"
#include "app/command_switches.h"
#include "app/config_objects.h"
#include "app/data_folders.h"
#include "app/shell_options.h"
#include "app/backup_module.h"
#include "app/shell_services.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/database_services.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_result.h"
#include "db/engine/bde_session.h"
#include "db/events/server_client.h"
#include "db/events/server_event_table.h"
#include "db/events/server_operations.h"
#include "script/runtime/app_hooks.h"
#include "ui/application_base.h"
#include "ui/message_pumps.h"
#include "ui/waiter.h"

// Holds the program's one database handle and the table objects that live on it. OpenDatabase
// loops over handle, tables, log-in and writable check until a folder works or the user cancels
// the chooser. SwitchDatabase keeps the same table objects and moves them to a fresh handle, or
// back to the old one on failure, so pointers to them stay good. MainTables refers to the same
// objects as the named globals, by slot, and DisposeMainTables clears both. Tables must leave a
// handle before it is closed, and the handle goes before the engine session.
TRootObject* MainTables[kMainTableCount] = {};

namespace {

enum : uint16_t {
  kTextNotWritable1 = 11046,
  kTextNotWritable2 = 11047,
  kTextNotWritable3 = 11048,
  kTextOpeningFolder = 16037,
  kTextFolderNotOpened = 16038,
  kTextConnecting = 16039,
  kTextReopenFailed = 16061,
};
constexpr uint16_t kWaiterFlags = 0x2000;
constexpr uint32_t kNotifyAccountsChanged = 50001;
constexpr uint32_t kNotifyNamedTextsChanged = 50009;
constexpr uint32_t kNotifyStatusBar = 45010;
// A marker for "nothing saved"; zero would not do, because it is a valid error mode.
constexpr UINT kNoErrorModeSaved = 0xFFFF;

hBdeDb Database = 0;
UINT SavedErrorMode = kNoErrorModeSaved;
// A log-in happened on this run: a switch asks again, a second open for
// read-only work does not.
bool LogInWanted = true;

// The tables of one open, before they become the program's.
struct TTableSet {
  TUserTable* Users = nullptr;
  TPlScetTable* Chart = nullptr;
  THozOpTable* Journal = nullptr;
  TPlOstTable* Balances = nullptr;
  TRekvisitTable* Requisites = nullptr;
  TOpredelTable* Definitions = nullptr;
};

uint16_t TableFlags(bool readOnly) {
  return uint16_t((readOnly ? kTableReadOnly : 0) | (NetworkOptions.Force866CP ? kTableOem : 0));
}

// Callers test the result for null, so a failed Construct relies on DisposeObject resetting the
// pointer it is given.
template <class T>
T* MakeTable(hBdeDb db, uint16_t flags) {
  auto* table = new (std::nothrow) T(db, flags);
  if (table && !table->Construct()) DisposeObject(table);
  return table;
}

void MarkServer(TDbTable* table, bool on) {
  if (table) table->SetServerTable(on);
}

// The postings are a table of their own inside the journal and need their own mark. Tables that
// are missing are skipped.
void MarkAccountingServerTables() {
  const bool on = ServerSettings.UseServer;
  MarkServer(PlScetTable, on);
  MarkServer(HozOpTable, on);
  if (HozOpTable) MarkServer(HozOpTable->Postings.get(), on);
  MarkServer(PlOstTable, on);
  MarkServer(RequisitesTable, on);
  MarkServer(DefinitionsTable, on);
}

// The slot order is what index ranges passed to DisposeMainTables refer to. It has to run after
// the tables are made; a table that failed leaves a null slot.
void PublishMainTables() {
  MainTables[0] = RequisitesTable;
  MainTables[1] = DefinitionsTable;
  MainTables[2] = PlScetTable;
  MainTables[3] = HozOpTable;
  MainTables[4] = PlOstTable;
}

// The caches that hold rows of the data: a new folder never shows the
// old one's.
void DropDataCaches() {
  DropScriptBalanceCache();
  InvalidateTurnoverCache();
  DropBalanceTotals();
  ResetUnitList();
  ClearRepairCancel();
}

// The caches go first because they hold rows of these tables. The main tables are found through
// MainTables, so PublishMainTables must have run for them to be disposed of.
void DisposeAllTables() {
  DropDataCaches();
  DisposeMainTables(0, kMainTableCount);
  EventTable.reset();
  DisposeObject(UsersTable);
}

TLogInRequest LogInRequest(bool firstTime) {
  TLogInRequest request;
  request.Auto = firstTime;
  // A name without a password, or the reverse, does not count as a log-in given on the command
  // line.
  request.SwitchesGiven = CommandSwitches.LoginGiven && CommandSwitches.PasswordGiven;
  request.CommandLineName = CommandSwitches.LoginValue;
  request.CommandLinePassword = CommandSwitches.PasswordValue;
  ReadDcfBaseName(ShellSettings.DatabaseOptionsFile, request.DatabaseName);
  GetDatabasePath(request.DatabaseFolder);
  return request;
}

// The users table is kept closed between log-ins; one just made is still
// open and is read as it is.
bool LogIn(bool firstTime) {
  if (!UsersTable) return false;
  if (!UsersTable->Cursor0() && !UsersTable->Open(false)) return false;
  const bool done = RunLogIn(*UsersTable, LogInRequest(firstTime));
  UsersTable->Close();
  return done;
}

// A handle on the folder with the engine's lock retry and Paradox as the
// driver of new tables.
bool OpenHandleAt(hBdeDb& handle, const ShortStr& folder, bool readOnly) {
  if (!OpenDatabaseHandle(handle, folder, readOnly)) return false;
  const auto seconds = int16_t(NetworkOptions.LockRetryTime);
  // The results of this call and the next are not looked at: the open succeeds once the handle
  // exists.
  BdeGuarded([&] { return Bde().BdeSetLockRetry(seconds); });
  static const char kParadox[] = "PARADOX";
  BdeGuarded([&] {
    return Bde().BdeSetProp(handle, BDE_PROP_DB_DEFAULTDRIVER, uint32_t(reinterpret_cast<uintptr_t>(kParadox)));
  });
  return true;
}

bool OpenDatabaseAtFolder(bool readOnly) {
  TWaiter* waiter = ShowWaiter(0, kTextOpeningFolder, kWaiterFlags);
  ShortStr folder;
  GetDatabasePath(folder);
  const bool opened = OpenHandleAt(Database, folder, readOnly);
  DisposeObject(waiter);
  return opened;
}

// Steps 6 to 8 of the open: the tables on the handle; the chart only behind
// a log-in.
void CreateTables(bool readOnly, bool logIn) {
  // Expects the table globals to be null on entry, as DisposeAllTables leaves them. A refused
  // log-in is not returned as such: the chart stays null, the journal is then not made either, and
  // EssentialTablesOpen tells the caller.
  const uint16_t flags = TableFlags(readOnly);
  UsersTable = MakeTable<TUserTable>(Database, flags);
  if (UsersTable) UsersTable->SetServerTable(false);
  const bool loggedIn = UsersTable && (!logIn || LogIn(true));
  // LogIn closes the table itself; this covers the pass without a log-in, where the new table is
  // still open.
  if (UsersTable) UsersTable->Close();
  if (loggedIn) PlScetTable = MakeTable<TPlScetTable>(Database, flags);
  if (PlScetTable) HozOpTable = MakeTable<THozOpTable>(Database, flags);
  // These are made even after a refused log-in; the caller then disposes of the whole set.
  PlOstTable = MakeTable<TPlOstTable>(Database, flags);
  RequisitesTable = MakeTable<TRekvisitTable>(Database, flags);
  DefinitionsTable = MakeTable<TOpredelTable>(Database, flags);
  EventTable = TServerEventTable::Create(Database, readOnly);
  MarkAccountingServerTables();
  PublishMainTables();
  // The turnover walks open from these balances, and the journal answers
  // through the program's posting filter.
  TurnoverSettings.Balances = PlOstTable;
  if (HozOpTable && ConfigObjects) HozOpTable->Filter = &ConfigObjects->PostingFilter;
  if (EventTable && PlScetTable && HozOpTable && PlOstTable && RequisitesTable && DefinitionsTable)
    SeedEventTable(*EventTable);
}

// Missing balances pass here but fail CheckAccountingWritable, which sends the open to read-only
// work instead of to another folder.
bool EssentialTablesOpen() { return EventTable && PlScetTable && HozOpTable; }

// The marker is set again after the restore, so a second call does nothing.
void RestoreErrorMode() {
  if (SavedErrorMode == kNoErrorModeSaved) return;
  SetErrorMode(SavedErrorMode);
  SavedErrorMode = kNoErrorModeSaved;
}

void KeepWorkPlace(uint8_t workPlace) { ShellSettings.ProgramOptions.WorkPlace = workPlace; }

void BindProgramServices() {
  InstallEventTableServices();
  InstallServerServices();
  LogInWorkPlaceHook = &KeepWorkPlace;
}

void UpdateMainTitle() {
  if (TAccountingApp* app = AccountingApp()) app->UpdateMainCaption();
}

// Every table that lives on the handle moves to another one (closed first).
void MoveTables(hBdeDb db, bool readOnly) {
  TDbTable* tables[] = {PlScetTable, PlOstTable, HozOpTable, RequisitesTable, DefinitionsTable, EventTable.get()};
  for (TDbTable* table : tables) {
    if (!table) continue;
    table->Close();
    table->SetDatabase(db, readOnly);
  }
  // No Close is needed here, since LogIn and CreateTables leave the users table closed.
  if (UsersTable) UsersTable->SetDatabase(db, readOnly);
}

// Stops at the first table that is missing or does not open and leaves the earlier ones open.
// SwitchDatabase can live with that because MoveTables closes them before they change handle.
bool ReopenTables(bool quiet) {
  TDbTable* tables[] = {PlScetTable, HozOpTable, PlOstTable, RequisitesTable, DefinitionsTable, EventTable.get()};
  for (TDbTable* table : tables) {
    if (!table) return false;
    if (quiet) table->SetQuiet(true);
    const bool opened = table->Open(quiet);
    if (quiet) table->SetQuiet(false);
    if (!opened) return false;
  }
  MarkAccountingServerTables();
  return true;
}

}  // namespace

hBdeDb ProgramDatabase() { return Database; }

// A table that is missing counts as one that does not match. The first failure shows the box and
// ends the check, so there is one box however many tables are wrong.
bool CheckAccountingWritable() {
  const TDbTable* tables[] = {PlScetTable, HozOpTable, HozOpTable ? HozOpTable->Postings.get() : nullptr, PlOstTable};
  for (const TDbTable* table : tables)
    if (!table || !table->IsStructureOk()) {
      ShowErrorBox(nullptr, (LoadResString(kTextNotWritable1) + "\r" + LoadResString(kTextNotWritable2).View() +
                             "\r" + LoadResString(kTextNotWritable3).View())
                                .View());
      return false;
    }
  return true;
}

bool OpenDatabase() {
  if (DatabaseIsOpen()) return true;
  BindProgramServices();
  // The options are read first because the read-only mode below starts from them.
  ReadDbOptions(NetSettingsIniName());
  StartServerClient();
  // Saved only once: a call after a failed open would otherwise store the already changed mode as
  // the one to restore.
  if (SavedErrorMode == kNoErrorModeSaved) SavedErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  if (!SessionIsOpen() && !InitDatabaseSession()) return false;

  bool readOnly = NetworkOptions.ReadOnly;
  LogInWanted = true;
  bool folderChanged = false;
  for (;;) {
    // The waiter ends before the log-in: the dialog and the tables' boxes
    // run their own loops, which under the waiter's window ended the
    // program with a fault at exit.
    TWaiter* waiter = ShowWaiter(0, kTextConnecting, kWaiterFlags);
    while (!OpenDatabaseAtFolder(readOnly)) {
      DisposeObject(waiter);
      ShortStr folder;
      GetDatabasePath(folder);
      ShowErrorBox(nullptr, FormatShort1(LoadResString(kTextFolderNotOpened), folder).View());
      ShortStr path = ShellSettings.DatabaseOptionsFile;
      // The chooser may also change readOnly, which the next attempt then uses. Cancel leaves the
      // configured path as it was.
      if (!ChooseDatabaseFolder(path, false, readOnly)) return false;
      ShellSettings.DatabaseOptionsFile = path;
      folderChanged = true;
    }
    DisposeObject(waiter);
    CreateTables(readOnly, LogInWanted);
    if (EssentialTablesOpen()) {
      // With a chart that does not match its definition, the first round sets readOnly and clears
      // LogInWanted, and the second opens the same folder read-only and leaves the loop here
      // without the check.
      if (readOnly || CheckAccountingWritable()) break;
      // The same folder read-only, without a second log-in.
      readOnly = true;
      LogInWanted = false;
      DisposeAllTables();
      CloseDatabaseHandle(Database);
      // The folder is the same, but its mode is not, so the derived paths and the listeners are
      // brought up to date as well.
      folderChanged = true;
      continue;
    }
    // Another folder has its own users, so the log-in is asked for again even if a read-only round
    // had turned it off.
    LogInWanted = true;
    DisposeAllTables();
    CloseDatabaseHandle(Database);
    ShortStr path = ShellSettings.DatabaseOptionsFile;
    if (!ChooseDatabaseFolder(path, false, readOnly)) return false;
    ShellSettings.DatabaseOptionsFile = path;
    folderChanged = true;
  }
  // Stored only after success; giving up in the chooser keeps the configured mode.
  NetworkOptions.ReadOnly = readOnly;
  if (folderChanged) {
    DeriveFolderPaths();
    NotifyFoldersChanged();
    DrainMessages();
  }
  return true;
}

// The order matters: script tables and program tables let go of the handle before it closes, the
// handle closes before the session ends, and the system error mode comes back last.
void CloseDatabase() {
  ScriptDatabaseClose();
  DisposeAllTables();
  StopServerClient();
  CloseDatabaseHandle(Database);
  EndBdeSession();
  RestoreErrorMode();
}

// The handle alone is not enough: during an open it exists before the log-in has let the chart and
// the journal be made.
bool DatabaseIsOpen() { return Database != 0 && SessionIsOpen() && PlScetTable && HozOpTable; }

bool DatabaseReadOnly() { return Database != 0 && NetworkOptions.ReadOnly; }

// Works on a range of slots, cut off at the end of the array: first 2 and count 1 dispose of the
// chart alone. The named global is cleared before the object goes, so no code reached from the
// disposal finds it there.
void DisposeMainTables(int first, int count) {
  for (int i = first; i < first + count && i < kMainTableCount; ++i) {
    TRootObject* table = MainTables[i];
    if (!table) continue;
    if (table == RequisitesTable) RequisitesTable = nullptr;
    if (table == DefinitionsTable) DefinitionsTable = nullptr;
    if (table == PlScetTable) PlScetTable = nullptr;
    if (table == HozOpTable) HozOpTable = nullptr;
    if (table == PlOstTable) {
      PlOstTable = nullptr;
      // The turnover settings borrow the balances table and must not outlive it.
      TurnoverSettings.Balances = nullptr;
    }
    DisposeObject(MainTables[i]);
  }
}

bool SwitchDatabase(const ShortStr& path, bool readOnly, bool quiet) {
  DropDataCaches();
  ShortStr folder;
  ExtractDirPart(path, folder);
  ShortStr bare;
  StripTrailingBackslash(folder, bare);
  // A second pass for read-only work asks for no second log-in.
  bool logIn = LogInWanted;
  for (;;) {
    hBdeDb fresh = 0;
    // A failure here leaves the tables where they are: on the first pass they were not touched, on
    // the second they are already back on the old folder.
    if (!OpenHandleAt(fresh, bare, readOnly)) return false;
    const ShortStr oldPath = ShellSettings.DatabaseOptionsFile;
    const bool oldReadOnly = NetworkOptions.ReadOnly;
    // Set before the log-in, because LogInRequest takes the database name from this setting.
    ShellSettings.DatabaseOptionsFile = path;
    MoveTables(fresh, readOnly);
    bool ok = !logIn || LogIn(false);
    bool notWritable = false;
    if (ok) ok = ReopenTables(quiet);
    if (ok && !readOnly && !CheckAccountingWritable()) {
      ok = false;
      notWritable = true;
    }
    if (ok) {
      // The old handle can close only now, when the tables have been moved and reopened on the new
      // one.
      CloseDatabaseHandle(Database);
      Database = fresh;
      NetworkOptions.ReadOnly = readOnly;
      if (EventTable) SeedEventTable(*EventTable);
      // Comes after the new mode is stored, so the options are written with it.
      WriteDbOptions(NetSettingsIniName());
      PostAppCommand(kNotifyStatusBar);
      if (quiet) EnsureDataFolders(bare);
      DeriveFolderPaths();
      UpdateMainTitle();
      return true;
    }
    // Back to the old folder in the old mode.
    ShellSettings.DatabaseOptionsFile = oldPath;
    // The tables leave the fresh handle before it is closed, then reopen on the old one.
    MoveTables(Database, oldReadOnly);
    CloseDatabaseHandle(fresh);
    ReopenTables(false);
    // Only the failed writable check earns another try. That try is read-only and skips the check,
    // so the loop makes two passes at most.
    if (!notWritable) {
      UpdateMainTitle();
      return false;
    }
    readOnly = true;
    logIn = false;
  }
}

namespace {

bool ReopenAt(const ShortStr& path, bool readOnly, bool quiet, bool tellBackup) {
  // The closing hook and the backup run while the old database is still open.
  RunAppHookByNumber(HookDone);
  if (tellBackup) BackupAtExit(true);
  return SwitchDatabase(path, readOnly, quiet);
}

void AfterReopen() {
  PostAppCommand(kNotifyAccountsChanged);
  PostAppCommand(kNotifyNamedTextsChanged);
  NotifyFoldersChanged();
  DrainMessages();
}

}  // namespace

// A failed switch brings the chooser up again, and only its Cancel returns false. newDatabase is
// also passed as quiet, which makes SwitchDatabase create the data folders.
bool ReopenDatabase(bool newDatabase) {
  for (;;) {
    ShortStr path = ShellSettings.DatabaseOptionsFile;
    bool readOnly = NetworkOptions.ReadOnly;
    if (!ChooseDatabaseFolder(path, newDatabase, readOnly)) return false;
    if (ReopenAt(path, readOnly, newDatabase, true)) break;
  }
  AfterReopen();
  BackupAtStart(true);
  RunAppHookByNumber(HookInit);
  return true;
}

// The notices go out after a failure too, since the tables were closed and reopened either way.
// The opening hook runs only after success.
bool ReopenSameDatabase() {
  const bool ok = ReopenAt(ShellSettings.DatabaseOptionsFile, NetworkOptions.ReadOnly, false, false);
  if (!ok) ShowInfoBox(nullptr, LoadResString(kTextReopenFailed).View());
  AfterReopen();
  if (ok) RunAppHookByNumber(HookInit);
  return ok;
}

bool ReloadDatabase() { return ReopenSameDatabase(); }
