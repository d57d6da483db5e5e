/*
 * Asks Windows once which automation servers are registered and keeps the answers in one
 * file-level record. The query functions only read that record, so they answer false until
 * DetectOfficeApps has run.
 */
#include "app/office_detection.h"

#include <windows.h>

#include "core/app_ini.h"
#include "core/file_utils.h"

namespace {

struct TOfficeFlags {
  bool Word = false, Excel = false, Suite = false, Print = false;
} Flags;

// Looks up the registration only; no program is started.
bool ProgIdRegistered(const wchar_t* progId) {
  CLSID id{};
  return SUCCEEDED(CLSIDFromProgID(progId, &id));
}

}  // namespace

bool (*OfficeProgIdRegistered)(const wchar_t* progId) = &ProgIdRegistered;

bool DetectOfficeApps() {
  Flags.Word = OfficeProgIdRegistered(L"Word.Application");
  Flags.Excel = OfficeProgIdRegistered(L"Excel.Application");
  Flags.Suite = OfficeProgIdRegistered(L"com.sun.star.ServiceManager");
  // The XML export program is looked for where its menu item is made.
  ShortStr printProgram;
  // Needs the Word and Excel flags set above. With the INI switch off, the file search is skipped.
  Flags.Print = IniReadBool(GetAppPrivateIniName(), "Export", "lvprint", false) &&
                FindInModulePath(ShortStr("LVPRINT.EXE"), printProgram) && (Flags.Word || Flags.Excel);
  return Flags.Print;
}

bool IsWordAvailable() { return Flags.Word; }
bool IsExcelAvailable() { return Flags.Excel; }
bool IsOOCalcAvailable() { return Flags.Suite; }
bool IsOOWriterAvailable() { return Flags.Suite; }
bool PrintThroughOfficeAvailable() { return Flags.Print; }
