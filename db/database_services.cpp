// The database layer's services to the shell, in the form they take while
// the layer itself is not built: an empty session that opens and closes.
#include "db/database_services.h"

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

bool SessionOpen = false;
ShortStr DataFileToImport;

constexpr uint16_t kTextFileNotTaken = 14947;

}  // namespace

bool OpenDatabase() {
  SessionOpen = true;
  return true;
}

void CloseDatabase() { SessionOpen = false; }

bool DatabaseIsOpen() { return SessionOpen; }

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

bool KeyCodeMatches(uint16_t entryKey, bool ctrlDown, uint16_t messageKey) {
  return entryKey == messageKey || (ctrlDown && messageKey == uint16_t(entryKey + 128));
}
