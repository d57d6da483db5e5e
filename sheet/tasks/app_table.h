// The five applications lvsheet exports to, their automation ProgIDs,
// capabilities and document extensions, and the rule that picks a row for
// the name "DEFAULT". Whether an application exists is whether its ProgID is
// registered for automation.
#pragma once

#include <cstdint>
#include <string>

namespace tblx {

enum AppCapability : uint32_t { kSpreadsheetApp = 1, kTextDocumentApp = 2 };

enum AppId : int { kAppExcel = 0, kAppWord = 1, kAppCalc = 2, kAppWriter = 3, kAppXml = 4 };

struct AppRow {
  const char* nameA;
  const wchar_t* nameW;
  const wchar_t* progId;      // null: nothing to detect (always usable)
  int id;
  uint32_t mask;
  const wchar_t* extensions;  // ".xls|.xlt|...|" or null
};

constexpr int kAppCount = 5;
const AppRow* AppTable();  // kAppCount rows

// Rows by name without regard to ASCII case; export_error 3
// "Application not supported" when no row has the name.
const AppRow& FindApp(const std::string& name);
const AppRow& FindApp(const std::wstring& name);

bool IsDefaultName(const std::string& name);
bool IsDefaultName(const std::wstring& name);

// True when the row has no ProgID or CLSIDFromProgID accepts it.
bool IsAppRegistered(const AppRow& row);

// The row chosen for "DEFAULT" under a request mask (1 spreadsheet, 2 text,
// 3 either) and an optional template path; export_error 3
// "Can't select default application" when none fits.
const AppRow& SelectDefaultApp(uint32_t requestMask, const std::wstring& templatePath);

// The path's extension, lower-cased, followed by "|", occurs in the list.
bool ExtensionInList(const std::wstring& path, const wchar_t* list);

// Extension list query; false for a null length, an unknown name or a row
// without list. Copies only when *length is large enough; always stores the
// needed length (characters with the terminator).
bool GetAppExtListA(const char* name, char* buffer, uint32_t* length);
bool GetAppExtListW(const wchar_t* name, wchar_t* buffer, uint32_t* length);

// Test seam: replaces the registration probe (null restores CLSIDFromProgID).
using ProgIdProbe = bool (*)(const wchar_t* progId);
void SetProgIdProbe(ProgIdProbe probe);

}  // namespace tblx
