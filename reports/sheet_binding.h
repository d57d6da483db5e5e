// The per-call binding of lvsheet.dll: each call loads the library, calls
// one entry and frees the library again, so an office export holds nothing
// between uses. -1 answers a missing library or entry.
#pragma once

#include <windows.h>

#include <string>

#include "sheet/tasks/records.h"

using TExportTable = tblx::TableRecordT<char>;

inline constexpr int kSheetMissing = -1;

int SheetExportTable(const char* app, HWND parent, const TExportTable* record, const char* options);
// 0 when the application can be driven.
int SheetDetectApp(const char* app);

// The option text passed with table exports; empty passes none and lvsheet
// asks where to write. Tests name the XML file here.
extern std::string SheetExportOptions;
