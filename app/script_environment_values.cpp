// The program's answers to the scripts' environment value keys: its
// folders, its configuration file and the batch totals, the active
// document window, the edition's account term and the printers.
#include "app/script_system_services.h"

#include <windows.h>

#include <string>

#include "app/accounting_app.h"
#include "app/config_file.h"
#include "app/data_folders.h"
#include "app/edition_values.h"
#include "blanks/batch/batch_run.h"
#include "reports/printer_settings.h"
#include "script/builtins/builtin_host.h"
#include "ui/mdi_windows.h"

namespace {

// Fills the BuiltinHost hooks through which scripts ask about the program. A value key is compared
// as exact text, first with the path keys and then with the batch counters; a match writes out and
// returns true. An unknown key returns false and leaves out untouched. The active window, account
// term and printers are answered by hooks of their own.
bool ProgramValue(const std::string& key, ShortStr& out) {
  if (key == "common_path") {
    out = Folders.CommonFolder.Empty() ? Folders.StartFolder : Folders.CommonFolder;
    return true;
  }
  if (key == "ui_config_path") return GetUiConfigFolder(out), true;
  if (key == "ui_images_path") return GetUiImagesFolder(out), true;
  if (key == "blanks_images_path") return GetBlankImagesFolder(out), true;
  if (key == "cfg_path") return ConfigFilePath(out), true;
  // The pointer keeps a counter of zero apart from an unknown key: batch_errors at 0 answers "0"
  // and true, while null means that no key matched.
  const std::int32_t* count = key == "batch_success" ? &BatchTotals.Success
                              : key == "batch_errors" ? &BatchTotals.Errors
                              : key == "batch_skip"   ? &BatchTotals.Skipped
                                                      : nullptr;
  if (!count) return false;
  out = ShortStr(std::to_string(*count));
  return true;
}

HWND ActiveDocumentWindow() {
  TAccountingApp* app = AccountingApp();
  TMdiClientWindow* client = app ? app->MdiClient() : nullptr;
  return client ? client->ActiveChildHandle() : nullptr;
}

}  // namespace

void BindScriptEnvironmentValues() {
  BuiltinHost.ProgramValue = ProgramValue;
  BuiltinHost.ActiveDocumentWindow = ActiveDocumentWindow;
  BuiltinHost.CustomAccountTerm = IsCustomAccountTerm;
  BuiltinHost.CurrentPrinter = PrinterAppDefaultName;
  BuiltinHost.SetCurrentPrinter = PrinterSetAppDefault;
  BuiltinHost.PrinterNames = PrinterAllNames;
}
