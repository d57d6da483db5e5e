// What the application shell asks of the database layer: the session's
// opening and closing, the main table objects, the periodic step and the
// refresh of shared data, the maintenance commands, dropped and imported
// data files, and the small helpers the shell borrows. Until the database
// opening is built, "open" means the engine session and a database handle
// on the data folder; the commands a user gives tell that they are not
// available yet.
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
};
extern TNetworkOptions NetworkOptions;

// True when the engine session and the database handle are open; a failure
// has been shown to the user.
bool OpenDatabase();
void CloseDatabase();
bool DatabaseIsOpen();
bool DatabaseReadOnly();

// The main table objects, disposed by the final clean-up in two groups:
// the first three at its start, the other two after the plug-in is gone.
inline constexpr int kMainTableCount = 5;
extern TRootObject* MainTables[kMainTableCount];
void DisposeMainTables(int first, int count);

// The one-second step of the idle work; failures are reported inside.
void DbPeriodicStep(TRootObject* application, uint32_t deadline);
void RefreshSharedData(bool notify);
// How many refreshes ran (the idle work's tests look at it).
extern uint32_t SharedDataRefreshCount;
extern uint32_t PeriodicStepCount;

bool ReopenDatabase(bool chooseFolder);
bool ReloadDatabase();
void OptimizeDatabase();
void CheckDatabaseIntegrity();
void ClearRepairCancel();
void TestServerConnection();
int LoadDataFileDialog(uint8_t kind);
void ImportDataFileDialog(uint8_t kind, uint8_t option);
// A file dropped on the main window; true when it was taken.
bool OpenDroppedFile(const ShortStr& name);
// The data file named on the command line, imported once the data are open.
void SetImportDataFile(const ShortStr& name);
const ShortStr& ImportDataFile();

// [Base] Name of the database options file.
void ReadDcfBaseName(const ShortStr& dcfPath, ShortStr& out);

#include "db/key_codes.h"
