// The database layer's services to the shell that need no accounting
// table: the data-file commands, dropped files and the options file's name.
#include "db/database_services.h"

#include <windows.h>

#include "core/app_ini.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/service_pending.h"

namespace {

ShortStr DataFileToImport;
constexpr uint16_t kTextFileNotTaken = 14947;

}  // namespace

namespace {
bool RepairCancel = false;
}  // namespace

void ClearRepairCancel() { RepairCancel = false; }
void RequestRepairCancel() { RepairCancel = true; }
bool RepairCancelRequested() { return RepairCancel; }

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
