// File choice around the data-file operations: dBASE tables and the
// exchange files of older versions (SHP, the version by the filter chosen).
#include "reports/data_file_dialogs.h"

#include <algorithm>

#include "accounting/chart_of_accounts.h"
#include "accounting/data_files.h"
#include "accounting/export_options_dialog.h"
#include "accounting/program_tables.h"
#include "accounting/shp_exchange.h"
#include "core/list_nodes.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "script/runtime/shell_hooks.h"
#include "ui/file_dialogs.h"

// Asks the user for a file name, then hands the work to the data-file operations. The extension of
// the name that comes back picks the route: DBF goes to the table export or load, other names to
// the exchange format. On export the chosen filter also selects the exchange version. A load is
// bracketed by the application's end and start hooks, with AfterDataFileLoadHook called between
// the load and the start hook.
std::function<void()> AfterDataFileLoadHook;

namespace {

constexpr uint16_t kTextSaveTitle = 14348;
constexpr uint16_t kTextLoadTitle = 14359;
constexpr uint16_t kTextOlderFile20 = 14361;
constexpr uint16_t kTextExchangeFile = 14363;
constexpr uint16_t kTextDbfFile = 14364;
constexpr uint16_t kTextBackupFile = 14903;
constexpr uint16_t kTextAllFiles = 14757;

// The data folder, where the dialogs start.
ShortStr DataFolder() {
  ShortStr path, folder;
  if (PlScetTable) PlScetTable->TableFileName(path);
  ExtractDirPart(path, folder);
  return folder;
}

bool IsDbf(const ShortStr& name) {
  ShortStr extension;
  GetFileExt(name, extension);
  return SameExtension(extension, "DBF");
}

}  // namespace

void ExportDataFileDialog(uint8_t kind, uint8_t option) {
  // Added in reverse: the dialog shows the last added first.
  TStringNode* filters = nullptr;
  // DBF is added first and so shown last, as filter 4. Filters 1 to 3 therefore keep their numbers
  // whether or not DBF is offered, and the version table below relies on that.
  if (kind == kDataChart || kind == kDataJournal) filters = AddFileFilter(LoadResString(kTextDbfFile), "DBF", filters);
  filters = AddFileFilter(LoadResString(kTextOlderFile20), "SHP", filters);
  filters = AddFileFilter(ShortStr(Utf8ToAnsi("Файл Л-В 3.0 (*.shp)")), "SHP", filters);
  filters = AddFileFilter(LoadResString(kTextExchangeFile), "SHP", filters);
  int filterIndex = 1;
  ShortStr name;
  UniqueTempName(ShortStr(), name);
  ShortStr folder = DataFolder();
  if (!folder.Empty()) AddBackslash(folder, folder), name = folder + name.View();
  if (!RunFileDialog(nullptr, LoadResString(kTextSaveTitle), filters, filterIndex, fdSave, name)) return;
  if (!IsDbf(name)) {
    TExportOptions options;
    // Options are asked for filters 1 and 2 only; filter 3 is written with the defaults.
    // Cancelling here writes nothing.
    if (filterIndex <= 2 && !ExportOptionsDialog(nullptr, options, name)) return;
    static constexpr TShpVersion kByFilter[] = {TShpVersion::V85, TShpVersion::V30, TShpVersion::V20};
    // Filter 1 gives V85, 2 gives V30 and 3 gives V20. The clamp keeps the index inside the table:
    // a 4 becomes 3.
    const TShpVersion version = kByFilter[std::clamp(filterIndex, 1, 3) - 1];
    if (PlScetTable && PlOstTable && HozOpTable)
      WriteExchangeFile(version, *PlScetTable, *PlOstTable, *HozOpTable, name, option != 0, options);
    return;
  }
  ExportDataFile(name, kind, option != 0);
}

int LoadDataFileDialog(uint8_t kind) {
  TStringNode* filters = AddFileFilter(LoadResString(kTextAllFiles), "*", nullptr);
  filters = AddFileFilter(LoadResString(kTextBackupFile), "BAK", filters);
  if (kind != kDataOlderFile) filters = AddFileFilter(LoadResString(kTextDbfFile), "DBF", filters);
  filters = AddFileFilter(LoadResString(kTextExchangeFile), "SHP", filters);
  int filterIndex = 1;
  ShortStr name = DataFolder();
  if (!name.Empty()) AddBackslash(name, name);
  name = name + "*.SHP";
  if (!RunFileDialog(nullptr, LoadResString(kTextLoadTitle), filters, filterIndex, fdOpenExisting, name)) return 0;
  // The two hooks must stay paired: nothing returns between them, so the start hook also runs
  // after a load that failed.
  RunAppHook(kAppHookEnd);
  // A name without the DBF extension is loaded as kDataOlderFile, whatever kind was asked for.
  const bool loaded = LoadDataFile(name, IsDbf(name) ? kind : kDataOlderFile, false);
  if (AfterDataFileLoadHook) AfterDataFileLoadHook();
  RunAppHook(kAppHookStart);
  return loaded ? 1 : 0;
}
