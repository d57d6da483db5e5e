// Per-call binding of lvsheet.dll.
#include "reports/sheet_binding.h"

std::string SheetExportOptions;

namespace {

const char kSheetLibrary[] = "lvsheet.dll";

template <typename Proc, typename Call>
int WithEntry(const char* name, Call call) {
  HMODULE library = LoadLibraryA(kSheetLibrary);
  if (!library) return kSheetMissing;
  auto entry = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  int result = entry ? call(entry) : kSheetMissing;
  FreeLibrary(library);
  return result;
}

}  // namespace

int SheetExportTable(const char* app, HWND parent, const TExportTable* record, const char* options) {
  using Proc = int(__stdcall*)(const char*, HWND, const TExportTable*, const char*);
  return WithEntry<Proc>("tblx_ExportTableA", [&](Proc entry) { return entry(app, parent, record, options); });
}

int SheetDetectApp(const char* app) {
  using Proc = int(__stdcall*)(const char*);
  return WithEntry<Proc>("tblx_DetectAppA", [&](Proc entry) { return entry(app); });
}
