// Application table, detection by ProgID, DEFAULT selection, extension lists.
#include "sheet/tasks/app_table.h"

#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <cstring>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/text_convert.h"

namespace tblx {
namespace {

// Row order is the preference order of SelectDefaultApp, and each row stands at the index equal to
// its id. Each list must end in a bar, since ExtensionInList searches for the extension together
// with its bar.
const AppRow kApps[kAppCount] = {
    {"EXCEL", L"EXCEL", L"Excel.Application", kAppExcel, kSpreadsheetApp,
     L".xls|.xlt|.xlsx|.xlsm|.xltx|.xltm|"},
    {"WORD", L"WORD", L"Word.Application", kAppWord, kTextDocumentApp, L".doc|.dot|.docx|.docm|.dotx|.dotm|"},
    {"OPENOFFICE CALC", L"OPENOFFICE CALC", L"com.sun.star.ServiceManager", kAppCalc, kSpreadsheetApp,
     L".ods|.ots|.xlsx|.xlsm|.xltx|.xltm|.xls|.xlt|"},
    {"OPENOFFICE WRITER", L"OPENOFFICE WRITER", L"com.sun.star.ServiceManager", kAppWriter, kTextDocumentApp,
     L".odt|.ott|.docx|.docm|.dotx|.dotm|.doc|.dot|"},
    {"XML", L"XML", nullptr, kAppXml, kSpreadsheetApp | kTextDocumentApp, nullptr},
};

// Works without the locale: 'x' (120) becomes 'X' (88), and characters outside a to z stay as they
// are.
template <typename C>
C AsciiUpper(C c) {
  return (c >= 'a' && c <= 'z') ? static_cast<C>(c - ('a' - 'A')) : c;
}

template <typename S>
bool EqualsIgnoringAsciiCase(const S& a, const typename S::value_type* b) {
  size_t n = std::char_traits<typename S::value_type>::length(b);
  // Equal lengths are required first, which also keeps b[i] within its text in the loop.
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

// Being noreturn lets both FindApp overloads end with this call and no return statement.
[[noreturn]] void AppNotSupported() { throw export_error(kResultAppNotSupported, "Application not supported"); }

bool ClsidProbe(const wchar_t* progId) {
  CLSID clsid;
  return SUCCEEDED(CLSIDFromProgID(progId, &clsid));
}

// Never null, because SetProgIdProbe puts ClsidProbe in place of null; IsAppRegistered can call it
// without a test.
ProgIdProbe g_probe = ClsidProbe;

const AppRow* FindRowA(const std::string& name) {
  for (const AppRow& row : kApps)
    if (EqualsIgnoringAsciiCase(name, row.nameA)) return &row;
  return nullptr;
}

const AppRow* FindRowW(const std::wstring& name) {
  for (const AppRow& row : kApps)
    if (EqualsIgnoringAsciiCase(name, row.nameW)) return &row;
  return nullptr;
}

template <typename C>
bool CopyExtList(const AppRow* row, C* buffer, uint32_t* length) {
  if (!length || !row || !row->extensions) return false;
  std::wstring list = row->extensions;
  uint32_t needed = static_cast<uint32_t>(list.size() + 1);
  // A null or short buffer is not an error. The Excel list has 34 characters, so with room for 20
  // nothing is copied, *length becomes 35 and the result is still true; callers must compare the
  // lengths.
  if (buffer && *length >= needed) {
    if constexpr (sizeof(C) == 1) {
      // The lists are plain ASCII, so the narrow copy takes as many bytes as the wide text has
      // characters, and the check against needed holds for it too.
      std::string ansi = AnsiFromWide(list);
      std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
    } else {
      std::memcpy(buffer, list.c_str(), needed * sizeof(wchar_t));
    }
  }
  *length = needed;
  return true;
}

}  // namespace

const AppRow* AppTable() { return kApps; }

// The reference points into the static table and stays valid. "DEFAULT" is no row and would throw
// here, so test IsDefaultName first.
const AppRow& FindApp(const std::string& name) {
  if (const AppRow* row = FindRowA(name)) return *row;
  AppNotSupported();
}

const AppRow& FindApp(const std::wstring& name) {
  if (const AppRow* row = FindRowW(name)) return *row;
  AppNotSupported();
}

bool IsDefaultName(const std::string& name) { return EqualsIgnoringAsciiCase(name, "DEFAULT"); }
bool IsDefaultName(const std::wstring& name) { return EqualsIgnoringAsciiCase(name, L"DEFAULT"); }

// The null test comes first so that the probe is never handed a null ProgID.
bool IsAppRegistered(const AppRow& row) { return !row.progId || g_probe(row.progId); }

const AppRow& SelectDefaultApp(uint32_t requestMask, const std::wstring& templatePath) {
  for (const AppRow& row : kApps) {
    // The request must contain all capabilities of the row. Request 1 admits Excel and Calc but
    // not XML, whose mask is 3; request 3 admits every row, leaving XML as the last resort.
    if ((requestMask & row.mask) != row.mask) continue;
    if (!IsAppRegistered(row)) continue;
    // With a template path the XML row drops out, since it has no list. For an .xlsx template and
    // request 1, Calc is chosen when Excel is not registered.
    if (!templatePath.empty() && !ExtensionInList(templatePath, row.extensions)) continue;
    return row;
  }
  throw export_error(kResultAppNotSupported, "Can't select default application");
}

bool ExtensionInList(const std::wstring& path, const wchar_t* list) {
  if (!list) return false;
  wchar_t drive[_MAX_DRIVE], folder[256], name[256], extension[256];
  // A path with a part too long for its buffer makes the split fail and counts as no match.
  if (_wsplitpath_s(path.c_str(), drive, _MAX_DRIVE, folder, 256, name, 256, extension, 256) != 0) return false;
  std::wstring probe = extension;
  if (!probe.empty()) CharLowerBuffW(probe.data(), static_cast<DWORD>(probe.size()));
  // The bar ends the match: ".xls|" is not found inside ".xlsx|", which a search for ".xls" alone
  // would hit.
  probe += L'|';
  return std::wstring(list).find(probe) != std::wstring::npos;
}

bool GetAppExtListA(const char* name, char* buffer, uint32_t* length) {
  // A null name must not reach FindRowA, which would build a std::string from it; it is treated
  // like an unknown name.
  return CopyExtList(name ? FindRowA(name) : nullptr, buffer, length);
}

bool GetAppExtListW(const wchar_t* name, wchar_t* buffer, uint32_t* length) {
  return CopyExtList(name ? FindRowW(name) : nullptr, buffer, length);
}

void SetProgIdProbe(ProgIdProbe probe) { g_probe = probe ? probe : ClsidProbe; }

}  // namespace tblx
