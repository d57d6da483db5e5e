// Export of a table view into a running spreadsheet (Excel or Lotus 1-2-3)
// over DDE: the options dialog, the rows and columns to write, the cell
// texts, and each application's commands and item names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/short_str.h"
#include "reports/table_view.h"

class TDialog;
class DdeClientWindow;

struct TDdeExportOptions {
  ShortStr BookName, SheetName;  // at most 20 characters each
  uint16_t Application = 0;      // 0 Excel, 1 1-2-3
  uint16_t SelectionOnly = 0;
};

// 1 exported, -1 confirmed but failed, 0 cancelled.
int DdeExportTable(TTableView* view, bool ask = true);
// True on OK, with the options taken from the dialog.
bool DdeExportOptionsDialog(TTableView* view, TDdeExportOptions& options);
// The tests' seam: the options dialog once shown.
extern std::function<void(TDialog&)> DdeExportOptionsShownHook;
// False when a name would break out of the macro commands it goes into.
bool DdeNameAcceptable(const std::string& name);

// Columns and rows to write (inclusive).
TCellRange TableViewExportRange(TTableView* view, bool selectionOnly);

// A, B, ... Z, AA, AB ... for columns 1, 2, ...
std::string DdeLotusColumnLetters(int column);
// r5c1 and A:A5 for row 5, column 1.
std::string DdeExcelItem(int row, int column);
std::string DdeLotusItem(int row, int column);
// The text of a cell prepared by its column's kind (0 text, 1 number, 2 date).
std::string DdePreparedCellText(const ShortStr& text, uint8_t kind);

// The face name of the standard table font.
std::string DdeTableFontFace();

bool DdeExcelExport(TTableView* view, bool selectionOnly, const std::string& book, const std::string& sheet);
bool DdeLotusExport(TTableView* view, bool selectionOnly, const std::string& book, const std::string& sheet);
bool DdeExcelOpen(DdeClientWindow& client, const std::string& book, const std::string& sheet);
bool DdeLotusOpen(DdeClientWindow& client, const std::string& book, const std::string& sheet);
