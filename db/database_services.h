// What the application shell asks of the database layer: the session's
// opening and closing, the main table objects, the periodic step and the
// refresh of shared data, the maintenance commands, dropped and imported
// data files, and the small helpers the shell borrows. The opening, the
// refresh and the maintenance commands work on the accounting tables and
// are defined with the program (app/database_opening.cpp,
// app/shared_data_refresh.cpp); the network options are read here.
#pragma once

#include <cstdint>

#include "core/root_object.h"
#include "core/short_str.h"

// The network options of the database options file ([Net]).
struct TNetworkOptions {
  uint32_t RefreshTime = 15000;  // milliseconds (edited in seconds)
  bool AutoRefresh = true;
  uint16_t LockRetryTime = 3;
  bool SoundOnChanged = false;
  bool Force866CP = false;
  bool ReadOnly = false;
  uint32_t LockWaitTime = 200;  // milliseconds
  bool SmartUpdate = false;
};
extern TNetworkOptions NetworkOptions;

// Bounds of the values read: outside them the default holds. The refresh
// comes at least once a day and the lock wait at most once a minute.
inline constexpr int32_t kRefreshSecondsMax = 86400;
inline constexpr int32_t kLockRetrySecondsMax = 3600;
inline constexpr int32_t kLockWaitMsMax = 60000;

// Section Net of the file NetSettingsIniName chooses, server keys included;
// LockWaitTime goes to the event service's waits.
void ReadDbOptions(const ShortStr& file);
// Writes the keys a user edits (RefreshTime in seconds), then the server
// keys; LockWaitTime and SmartUpdate are only read.
void WriteDbOptions(const ShortStr& file);

// True when the data folder is open with its tables and a user logged in;
// a failure has been shown to the user (false ends the start).
bool OpenDatabase();
void CloseDatabase();
bool DatabaseIsOpen();
bool DatabaseReadOnly();

// The main table objects (requisites, definitions, chart of accounts,
// journal, balances), disposed by the final clean-up in two groups: the
// first three at its start, the other two after the plug-in is gone.
inline constexpr int kMainTableCount = 5;
extern TRootObject* MainTables[kMainTableCount];
void DisposeMainTables(int first, int count);

// The one-second step of the idle work: the engine's check for changes of
// other work places; failures are reported inside.
void DbPeriodicStep(TRootObject* application, uint32_t deadline);
// Takes over what other work places changed; without act it only notes it.
void RefreshSharedData(bool act);
bool AnyAccountingChangePending();
// How many refreshes ran (the idle work's tests look at it).
extern uint32_t SharedDataRefreshCount;
extern uint32_t PeriodicStepCount;

// Another database folder (a new database when asked); the same folder again.
bool ReopenDatabase(bool newDatabase);
bool ReopenSameDatabase();
bool ReloadDatabase();
void OptimizeDatabase();
// The cancel flag of the database repair run: set by a close asked for
// during the run, cleared when the run ends and by the data notifications.
void ClearRepairCancel();
void RequestRepairCancel();
bool RepairCancelRequested();
void TestServerConnection();
// The data file named on the command line, imported once the data are open.
void SetImportDataFile(const ShortStr& name);
const ShortStr& ImportDataFile();

// [Base] Name of the database options file.
void ReadDcfBaseName(const ShortStr& dcfPath, ShortStr& out);

#include "db/key_codes.h"
