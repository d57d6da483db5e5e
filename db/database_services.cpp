// The database layer's services to the shell. Until the database opening
// with its tables is built, OpenDatabase opens what exists: the engine
// session and a database handle on the program's data folder; it never
// answers "open" without both.
#include "db/database_services.h"

#include <windows.h>

#include "db/engine/bde_session.h"

#include "core/app_ini.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/service_pending.h"

TNetworkOptions NetworkOptions;
TRootObject* MainTables[kMainTableCount] = {};
uint32_t SharedDataRefreshCount = 0;
uint32_t PeriodicStepCount = 0;

namespace {

hBdeDb DatabaseHandle = 0;
ShortStr DataFileToImport;

// The folder of the program, where the shell keeps the database options file.
ShortStr DataFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  size_t slash = folder.find_last_of("\\/");
  return ShortStr(slash == std::string::npos ? std::string(".") : folder.substr(0, slash));
}

constexpr uint16_t kTextFileNotTaken = 14947;

}  // namespace

bool OpenDatabase() {
  if (DatabaseHandle) return true;
  if (!SessionIsOpen() && !InitDatabaseSession()) return false;
  if (!OpenDatabaseHandle(DatabaseHandle, DataFolder(), false)) {
    EndBdeSession();
    return false;
  }
  return true;
}

void CloseDatabase() {
  CloseDatabaseHandle(DatabaseHandle);
  EndBdeSession();
}

bool DatabaseIsOpen() { return DatabaseHandle != 0 && SessionIsOpen(); }

bool DatabaseReadOnly() { return false; }

void DisposeMainTables(int first, int count) {
  for (int i = first; i < first + count && i < kMainTableCount; ++i) DisposeObject(MainTables[i]);
}

void DbPeriodicStep(TRootObject*, uint32_t) { ++PeriodicStepCount; }

void RefreshSharedData(bool) { ++SharedDataRefreshCount; }

bool ReopenDatabase(bool) {
  ShowServicePending();
  return false;
}

bool ReloadDatabase() {
  ShowServicePending();
  return false;
}

void OptimizeDatabase() { ShowServicePending(); }
void CheckDatabaseIntegrity() { ShowServicePending(); }
void ClearRepairCancel() {}
void TestServerConnection() { ShowServicePending(); }

int LoadDataFileDialog(uint8_t) {
  ShowServicePending();
  return 0;
}

void ImportDataFileDialog(uint8_t, uint8_t) { ShowServicePending(); }

bool OpenDroppedFile(const ShortStr& name) {
  ShortStr extension;
  GetFileExt(name, extension);
  if (UpperShort(extension) == "SHP") {
    ShowServicePending();
    return false;
  }
  // No script hook takes files yet.
  ShowErrorBox(nullptr, (LoadResString(kTextFileNotTaken) + " " + name.View()).View());
  return false;
}

void SetImportDataFile(const ShortStr& name) { DataFileToImport = name; }

const ShortStr& ImportDataFile() { return DataFileToImport; }

void ReadDcfBaseName(const ShortStr& dcfPath, ShortStr& out) { out = IniReadString(dcfPath, "Base", "Name", ""); }
