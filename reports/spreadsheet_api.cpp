// Binding of lvsheet's spreadsheet interface and the scripts' handles.
#include "reports/spreadsheet_api.h"

#include <algorithm>
#include <cstring>

#include "core/process_utils.h"
#include "core/short_str.h"
#include "script/builtins/xml_api.h"
#include "script/runtime/run_context.h"

// Read at each TSpreadsheetApi::Create, so a change does not touch a library that is already
// bound.
std::string SpreadsheetLibraryName = "lvsheet.dll";

namespace {

constexpr char kHandlePrefix[] = "spreadsheet_";

// The entries by name, in the order of TEntries.
constexpr const char* kEntryNames[] = {
    "tblx_SsAllocA", "tblx_SsDealloc", "tblx_SsCreateDocA", "tblx_SsOpenDocA", "tblx_SsCloseDoc",
    "tblx_SsSaveDocA", "tblx_SsGetCurAppA", "tblx_SsGetSheetCount", "tblx_SsGetCurSheetA",
    "tblx_SsSetCurSheetA", "tblx_SsInsertSheetA", "tblx_SsRemoveSheetA", "tblx_SsRenameCurSheetA",
    "tblx_SsGetCurSheetSize", "tblx_SsFreezeCurSheet", "tblx_SsGetEntryPosA", "tblx_SsGetEntryNameA",
    "tblx_SsSetEntryExtent", "tblx_SsDoEntryOperation", "tblx_SsGetCurCellXY", "tblx_SsSetCurCellByXY",
    "tblx_SsGetCurCellAYA", "tblx_SsSetCurCellByAYA", "tblx_SsOpenCellArray", "tblx_SsCloseCellArray",
    "tblx_SsGetCurCellContentType", "tblx_SsGetCurCellContentPtrA", "tblx_SsSetCurCellContentA",
    "tblx_SsGetCurCellFormatA", "tblx_SsSetCurCellFormatA", "tblx_SsDoAreaOperationA",
    "tblx_SsDoPageOperation", "tblx_SsGetLastErrorA",
};
// This compares the sizes only. Two names swapped in the list would still compile and then call
// the wrong entry, so keep the order equal to TEntries.
static_assert(std::size(kEntryNames) * sizeof(void*) == sizeof(TSpreadsheetApi::TEntries));

// Writes the low 32 bits as eight upper-case digits, highest first, with leading zeros: 0x01A2B3C4
// becomes "spreadsheet_01A2B3C4".
std::string HandleName(void* handle) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const uint32_t value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
  std::string name = kHandlePrefix;
  for (int shift = 28; shift >= 0; shift -= 4) name += kDigits[(value >> shift) & 0xF];
  return name;
}

// The maker slot takes a function returning TRootObject*. Create returns the derived type, and a
// pointer to it would not convert, hence this wrapper.
TRootObject* MakeScriptSpreadsheets() { return TScriptSpreadsheets::Create(); }

}  // namespace

// Either hook may be null, and then that end of the bracket does nothing. As a scoped object it
// also runs Leave when the bracketed call throws.
TSpreadsheetApi::TBracket::TBracket() {
  if (PluginFpuHooks.Enter) PluginFpuHooks.Enter();
}
TSpreadsheetApi::TBracket::~TBracket() {
  if (PluginFpuHooks.Leave) PluginFpuHooks.Leave();
}

std::unique_ptr<TSpreadsheetApi> TSpreadsheetApi::Create() {
  std::unique_ptr<TSpreadsheetApi> api(new TSpreadsheetApi);
  {
    // The library's startup code runs inside the load, so the load is bracketed like an ordinary
    // call.
    TBracket bracket;
    api->Module = LoadLibraryQuiet(ShortStr(SpreadsheetLibraryName));
  }
  if (!api->Module) return nullptr;
  void* entries[std::size(kEntryNames)];
  for (size_t i = 0; i < std::size(kEntryNames); ++i) {
    entries[i] = reinterpret_cast<void*>(GetProcAddress(api->Module, kEntryNames[i]));
    // Leaving here destroys api, whose destructor frees the library loaded above. When the load
    // itself failed, Module is null and the destructor does nothing.
    if (!entries[i]) return nullptr;
  }
  // Copies by position, so the i-th name fills the i-th member of TEntries. Entries stays all null
  // until every address has been found.
  std::memcpy(&api->Entries, entries, sizeof entries);
  return api;
}

// Destructors are noexcept by default. This one is opened so that an exception raised during the
// unload can pass on instead of ending the program.
TSpreadsheetApi::~TSpreadsheetApi() noexcept(false) {
  if (!Module) return;
  // The pointers lead into the library and would dangle after FreeLibrary, so they are cleared
  // first.
  Entries = TEntries{};
  TBracket bracket;
  FreeLibrary(Module);
}

// Binds the library before making the object, so an object from here has a usable Api. The caller
// owns the result.
TScriptSpreadsheets* TScriptSpreadsheets::Create() {
  std::unique_ptr<TSpreadsheetApi> api = TSpreadsheetApi::Create();
  if (!api) return nullptr;
  auto* object = new TScriptSpreadsheets;
  object->Api = std::move(api);
  object->Items.reserve(5);
  return object;
}

// Releases the handles the script did not give back, closing the document of each before freeing
// it. Api must go last because its destructor unloads the library these calls run in.
TScriptSpreadsheets::~TScriptSpreadsheets() noexcept(false) {
  for (const TItem& item : Items) {
    Api->Call(Api->Entries.CloseDoc, item.Handle);
    Api->Call(Api->Entries.Dealloc, item.Handle);
  }
  Items.clear();
  Api.reset();
}

std::string TScriptSpreadsheets::Alloc() {
  void* handle = Api->Call(Api->Entries.AllocA);
  if (!handle) return {};
  TItem item{handle, HandleName(handle)};
  // Finds the first name not less than the new one. Inserting there keeps Items sorted, which the
  // binary searches in HandleOf and Dealloc depend on.
  auto at = std::lower_bound(Items.begin(), Items.end(), item.Name,
                             [](const TItem& i, const std::string& n) { return i.Name < n; });
  // Copied before the move, because item.Name no longer holds the text afterwards.
  const std::string name = item.Name;
  Items.insert(at, std::move(item));
  return name;
}

void* TScriptSpreadsheets::HandleOf(const std::string& name) const {
  auto at = std::lower_bound(Items.begin(), Items.end(), name,
                             [](const TItem& i, const std::string& n) { return i.Name < n; });
  // The search may stop at the next greater name: looking for ...02 among ...01 and ...03 lands on
  // ...03. Without the comparison a wrong handle would be returned.
  return at != Items.end() && at->Name == name ? at->Handle : nullptr;
}

void TScriptSpreadsheets::Dealloc(const std::string& name) {
  auto at = std::lower_bound(Items.begin(), Items.end(), name,
                             [](const TItem& i, const std::string& n) { return i.Name < n; });
  // An unknown name, or one already freed, is ignored, so a second Dealloc of the same name makes
  // no library call.
  if (at == Items.end() || at->Name != name) return;
  Api->Call(Api->Entries.CloseDoc, at->Handle);
  Api->Call(Api->Entries.Dealloc, at->Handle);
  // Erased after both calls because at->Handle is read from the item. Erasing keeps the order of
  // the rest.
  Items.erase(at);
}

// Usable only in methods that have a parameter called name. It looks the handle up anew on each
// call and passes null for an unknown name, leaving the answer to the library. The ## drops the
// comma when an entry takes nothing but the handle.
#define LV_SS_CALL(entry, ...) Api->Call(Api->Entries.entry, HandleOf(name), ##__VA_ARGS__)

// This and the following wrappers add no checks or conversions of their own: arguments go through
// as given, and the library's result comes back unchanged.
int TScriptSpreadsheets::CreateDoc(const std::string& name, const char* app, const char* path, const char* options) {
  return LV_SS_CALL(CreateDocA, app, path, options);
}
int TScriptSpreadsheets::OpenDoc(const std::string& name, const char* app, const char* path, const char* options) {
  return LV_SS_CALL(OpenDocA, app, path, options);
}
int TScriptSpreadsheets::SaveDoc(const std::string& name, const char* path, const char* format) {
  return LV_SS_CALL(SaveDocA, path, format);
}
// The text is not copied here; the caller receives the library's own pointer. The same holds for
// the other wrappers that return a pointer.
const char* TScriptSpreadsheets::GetCurApp(const std::string& name) { return LV_SS_CALL(GetCurAppA); }
int TScriptSpreadsheets::GetSheetCount(const std::string& name) { return LV_SS_CALL(GetSheetCount); }
const char* TScriptSpreadsheets::GetCurSheet(const std::string& name) { return LV_SS_CALL(GetCurSheetA); }
int TScriptSpreadsheets::SetCurSheet(const std::string& name, const char* sheet) { return LV_SS_CALL(SetCurSheetA, sheet); }
int TScriptSpreadsheets::InsertSheet(const std::string& name, const char* sheet, int position) {
  return LV_SS_CALL(InsertSheetA, sheet, position);
}
int TScriptSpreadsheets::RemoveSheet(const std::string& name, const char* sheet) { return LV_SS_CALL(RemoveSheetA, sheet); }
int TScriptSpreadsheets::RenameCurSheet(const std::string& name, const char* sheet) {
  return LV_SS_CALL(RenameCurSheetA, sheet);
}
// The two addresses go straight to the library. Nothing is stored through them here, even when the
// name is unknown.
int TScriptSpreadsheets::GetCurSheetSize(const std::string& name, int* width, int* height) {
  return LV_SS_CALL(GetCurSheetSize, width, height);
}
int TScriptSpreadsheets::FreezeCurSheet(const std::string& name, int column, int row) {
  return LV_SS_CALL(FreezeCurSheet, column, row);
}
int TScriptSpreadsheets::GetEntryPos(const std::string& name, int kind, const char* entry) {
  return LV_SS_CALL(GetEntryPosA, kind, entry);
}
const char* TScriptSpreadsheets::GetEntryName(const std::string& name, int kind, int index) {
  return LV_SS_CALL(GetEntryNameA, kind, index);
}
int TScriptSpreadsheets::SetEntryExtent(const std::string& name, int kind, int index, double extent) {
  return LV_SS_CALL(SetEntryExtent, kind, index, extent);
}
int TScriptSpreadsheets::DoEntryOperation(const std::string& name, int operation, int kind, int index, int count) {
  return LV_SS_CALL(DoEntryOperation, operation, kind, index, count);
}
int TScriptSpreadsheets::GetCurCellXY(const std::string& name, int* column, int* row) {
  return LV_SS_CALL(GetCurCellXY, column, row);
}
int TScriptSpreadsheets::SetCurCellByXY(const std::string& name, int column, int row) {
  return LV_SS_CALL(SetCurCellByXY, column, row);
}
const char* TScriptSpreadsheets::GetCurCellAY(const std::string& name, int* row) { return LV_SS_CALL(GetCurCellAYA, row); }
// Takes the column as letters, where SetCurCellByXY takes it as a number.
int TScriptSpreadsheets::SetCurCellByAY(const std::string& name, const char* letters, int row) {
  return LV_SS_CALL(SetCurCellByAYA, letters, row);
}
int TScriptSpreadsheets::OpenCellArray(const std::string& name, int width, int height, int mode) {
  return LV_SS_CALL(OpenCellArray, width, height, mode);
}
int TScriptSpreadsheets::CloseCellArray(const std::string& name, int mode) { return LV_SS_CALL(CloseCellArray, mode); }
int TScriptSpreadsheets::GetCurCellContentType(const std::string& name) { return LV_SS_CALL(GetCurCellContentType); }
const void* TScriptSpreadsheets::GetCurCellContentPtr(const std::string& name, unsigned type) {
  return LV_SS_CALL(GetCurCellContentPtrA, type);
}
int TScriptSpreadsheets::SetCurCellContent(const std::string& name, unsigned type, const void* value, int flag) {
  return LV_SS_CALL(SetCurCellContentA, type, value, flag);
}
const char* TScriptSpreadsheets::GetCurCellFormat(const std::string& name, int* kind, int flag) {
  return LV_SS_CALL(GetCurCellFormatA, kind, flag);
}
int TScriptSpreadsheets::SetCurCellFormat(const std::string& name, int kind, const char* format, int flag) {
  return LV_SS_CALL(SetCurCellFormatA, kind, format, flag);
}
// The record is passed on untyped, so the caller must supply what the given operation expects.
int TScriptSpreadsheets::DoAreaOperation(const std::string& name, int width, int height, unsigned operation,
                                         const void* record) {
  return LV_SS_CALL(DoAreaOperationA, width, height, operation, record);
}
int TScriptSpreadsheets::DoPageOperation(const std::string& name, unsigned operation, const void* argument) {
  return LV_SS_CALL(DoPageOperation, operation, argument);
}
const char* TScriptSpreadsheets::GetLastError(const std::string& name) {
  // An unknown name is handle 0 here as everywhere: lvsheet answers it.
  return LV_SS_CALL(GetLastErrorA);
}

#undef LV_SS_CALL

// Only stores the function. The library is loaded when the maker is called, so a program whose
// scripts never ask for spreadsheets does not need it.
void InstallSpreadsheetMaker() { RunStateMakers.SpreadsheetApi = &MakeScriptSpreadsheets; }
