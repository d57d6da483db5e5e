// The database layer's services to the shell that need no accounting
// table: the data file of the command line, the repair's cancel flag and
// the options file's name.
#include "db/database_services.h"

#include <windows.h>

#include "core/app_ini.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/service_pending.h"

namespace {

ShortStr DataFileToImport;
bool RepairCancel = false;

}  // namespace

void ClearRepairCancel() { RepairCancel = false; }
void RequestRepairCancel() { RepairCancel = true; }
bool RepairCancelRequested() { return RepairCancel; }

void SetImportDataFile(const ShortStr& name) { DataFileToImport = name; }

const ShortStr& ImportDataFile() { return DataFileToImport; }

void ReadDcfBaseName(const ShortStr& dcfPath, ShortStr& out) { out = IniReadString(dcfPath, "Base", "Name", ""); }
