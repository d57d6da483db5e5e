// Per-call binding of lvsheet.dll.
#include "reports/sheet_binding.h"

#include <cstring>

#include "core/process_utils.h"

// Calls lvsheet.dll through WithEntry, to which each wrapper gives an entry name and a matching
// function type. The result is the entry's own answer, or kSheetMissing when it could not be
// reached. The library name and the bracket are read anew at every call, so a change takes effect
// with the next one.
std::string SheetExportOptions;
std::string SheetLibraryName = "lvsheet.dll";
TSheetCallBracket SheetCallBracket;

namespace {

// Loads the library quietly, calls the one entry, frees the library; the
// floating-point mode is the outside modules' for the whole call.
template <typename Proc, typename Call>
int WithEntry(const char* name, Call call) {
  // Enter and Leave stand outside the load test, so the mode is also switched back when the
  // library or the entry is missing.
  if (SheetCallBracket.Enter) SheetCallBracket.Enter();
  int result = kSheetMissing;
  if (HMODULE library = LoadLibraryQuiet(ShortStr(SheetLibraryName.c_str()))) {
    // The cast checks nothing: Proc must agree with the entry in parameters and in __stdcall, or
    // the call goes wrong at run time.
    if (auto entry = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(library, name))))
      result = call(entry);
    // The entry's address may be invalid from here on, so it must not be kept beyond the call.
    FreeLibrary(library);
  }
  if (SheetCallBracket.Leave) SheetCallBracket.Leave();
  return result;
}

}  // namespace

int SheetDetectApp(const char* app) {
  using Proc = int(__stdcall*)(const char*);
  return WithEntry<Proc>("tblx_DetectAppA", [&](Proc entry) { return entry(app); });
}

int SheetRevealDefaultApp(int taskKind, const char* templatePath, std::string& app) {
  using Proc = int(__stdcall*)(uint32_t, const char*, char*, uint32_t*);
  char buffer[256] = {};
  // One less than the buffer, which leaves room for the closing zero.
  uint32_t length = 255;
  int result = WithEntry<Proc>("tblx_RevealDefaultAppA",
                               [&](Proc entry) { return entry(uint32_t(taskKind), templatePath, buffer, &length); });
  // Any result but 0, kSheetMissing included, empties app, so no earlier name stays in it.
  app = result == 0 ? std::string(buffer, strnlen(buffer, sizeof buffer - 1)) : std::string();
  return result;
}

int SheetExportTable(const char* app, HWND parent, const TExportTable* record, const char* options) {
  using Proc = int(__stdcall*)(const char*, HWND, const TExportTable*, const char*);
  return WithEntry<Proc>("tblx_ExportTableA", [&](Proc entry) { return entry(app, parent, record, options); });
}

int SheetFillTemplate(const char* app, const char* templatePath, HWND parent, const TExportSubst* record,
                      const char* options) {
  using Proc = int(__stdcall*)(const char*, const char*, HWND, const TExportSubst*, const char*);
  return WithEntry<Proc>("tblx_FillTemplateA",
                         [&](Proc entry) { return entry(app, templatePath, parent, record, options); });
}

int SheetExportChart(const char* app, HWND parent, const TExportChart* record, const char* options) {
  using Proc = int(__stdcall*)(const char*, HWND, const TExportChart*, const char*);
  return WithEntry<Proc>("tblx_ExportChartA", [&](Proc entry) { return entry(app, parent, record, options); });
}

// As in SheetFillTemplate, the path comes before the parent window, and Proc has to keep that
// order.
int SheetFillChartTemplate(const char* app, const char* templatePath, HWND parent, const TExportChartSubst* record,
                           const char* options) {
  using Proc = int(__stdcall*)(const char*, const char*, HWND, const TExportChartSubst*, const char*);
  return WithEntry<Proc>("tblx_FillChartTemplateA",
                         [&](Proc entry) { return entry(app, templatePath, parent, record, options); });
}
