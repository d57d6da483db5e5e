// The per-call binding of lvsheet.dll: each call loads the library, calls
// one entry and frees the library again, so an office export holds nothing
// between uses. -1 answers a missing library or entry. Every call runs in
// the outside modules' floating-point mode (see SheetCallBracket).
#pragma once

#include <windows.h>

#include <string>

#include "sheet/tasks/records.h"

using TExportTable = tblx::TableRecordT<char>;
using TExportSubst = tblx::SubstRecordT<char>;
using TExportChart = tblx::ChartRecordT<char>;
using TExportChartSubst = tblx::ChartSubstRecordT<char>;

inline constexpr int kSheetMissing = -1;

// 0 when the application can be driven (2 when not).
int SheetDetectApp(const char* app);
// The application a task kind (1 table, 2 template, 3 chart, 4 chart
// template, 5 spreadsheet interface) would go to; on 0 app holds its name.
int SheetRevealDefaultApp(int taskKind, const char* templatePath, std::string& app);
int SheetExportTable(const char* app, HWND parent, const TExportTable* record, const char* options);
int SheetFillTemplate(const char* app, const char* templatePath, HWND parent, const TExportSubst* record,
                      const char* options);
int SheetExportChart(const char* app, HWND parent, const TExportChart* record, const char* options);
int SheetFillChartTemplate(const char* app, const char* templatePath, HWND parent, const TExportChartSubst* record,
                           const char* options);

// What runs around every call: the application sets these to switch the
// floating-point control word to the outside modules' mode and back.
struct TSheetCallBracket {
  void (*Enter)() = nullptr;
  void (*Leave)() = nullptr;
};
extern TSheetCallBracket SheetCallBracket;

// The library's file name (tests point it elsewhere).
extern std::string SheetLibraryName;

// The option text passed with table exports; empty passes none and lvsheet
// asks where to write. Tests name the XML file here.
extern std::string SheetExportOptions;
