// An in-memory spreadsheet back end for the tests of the spreadsheet
// exports: sheets of VARIANT cells with formulas and number formats, a
// current cell, a log of the calls that matter to the tests, and switches
// that make single operations answer false. The test program installs it in
// lvsheet.dll through the library's factory seam; it never throws, since
// nothing may be thrown across the library's boundary.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sheet/spreadsheet/data_access.h"
#include "sheet/spreadsheet/policy.h"

class MemorySheet : public tblx::ISpreadSheetPolicy {
 public:
  using Cell = std::pair<int, int>;  // x, y
  struct Sheet {
    std::wstring name;
    std::map<Cell, tblx::CellValue> values;
    std::map<Cell, std::wstring> formulas;
    std::map<Cell, tblx::ss_cell_format> formats;
  };

  explicit MemorySheet(int appId);
  ~MemorySheet() override;

  // The back end the library made last (null once it is destroyed).
  static MemorySheet* current;
  static int instances;  // back ends alive
  // The factory handed to the library: a back end for Excel and Calc.
  static tblx::ISpreadSheetPolicy* Make(int appId);

  int appId;
  std::vector<Sheet> sheets;
  int sheet = 0;
  bool hasCell = false;
  int cellX = 0, cellY = 0;
  std::vector<std::string> log;  // "SaveDoc a.xls fmt", "WriteBlock 2 5 3 4", ...
  int setCurCellCalls = 0;
  int readBlockCalls = 0;
  // Switches.
  bool refuseWriteBlock = false;
  int refuseRangeFormatCall = -1;  // 0-based number of the refused SetRangeFormat
  std::set<Cell> refusedCells;     // SetCurCell answers false there
  bool refuseSheetOps = false;     // sheet, entry and area operations answer false
  int rangeFormatCalls = 0;
  tblx::CellBlock lastWrittenBlock;
  tblx::ss_borders lastBorders{};  // the record of the last SetBorders

  Sheet& Current() { return sheets[sheet]; }
  // Puts a value straight into a cell of the current sheet (test set-up).
  void Put(int x, int y, const VARIANT& value);
  const VARIANT* At(int x, int y);
  bool Logged(const std::string& entry) const;

  bool CreateDoc(const std::wstring& options) override;
  bool OpenDoc(const std::wstring& path, const std::wstring& options) override;
  bool SaveDoc(const std::wstring& path, const std::wstring& format) override;
  const wchar_t* GetAppName() override;
  int GetSheetCount() override { return static_cast<int>(sheets.size()); }
  int GetSheetIndex(const std::wstring& name) override;
  bool GetSheetName(int index, std::wstring* name) override;
  bool GetCurSheetName(std::wstring* name) override;
  bool SetCurSheet(const std::wstring& name) override;
  bool InsertSheet(const std::wstring& name, int position) override;
  bool RemoveSheet(const std::wstring& name) override;
  bool RenameCurSheet(const std::wstring& name) override;
  bool GetUsedSize(int* cx, int* cy) override;
  bool FreezePanes(int x, int y) override;
  bool SetColumnWidth(int column, double width) override;
  bool SetRowHeight(int row, double height) override;
  bool InsertColumns(int column, int count) override;
  bool InsertRows(int row, int count) override;
  bool DeleteColumns(int column, int count) override;
  bool DeleteRows(int row, int count) override;
  bool GetCurCell(int* x, int* y) override;
  bool SetCurCell(int x, int y) override;
  int GetContentType() override;
  bool GetText(std::wstring* out) override;
  bool GetInt(int* out) override;
  bool GetDouble(double* out) override;
  bool GetDate(tblx::ss_date* out) override;
  bool GetTime(tblx::ss_time* out) override;
  bool GetTimestamp(tblx::ss_timestamp* out) override;
  bool GetBool(bool* out) override;
  bool GetFormula(std::wstring* out) override;
  bool SetText(const std::wstring& value) override;
  bool SetInt(int value) override;
  bool SetDouble(double value) override;
  bool SetDate(const tblx::ss_date& value) override;
  bool SetTime(const tblx::ss_time& value) override;
  bool SetTimestamp(const tblx::ss_timestamp& value) override;
  bool SetBool(bool value) override;
  bool SetFormula(const std::wstring& formula) override;
  tblx::CellBlock ReadBlock(int x, int y, int cx, int cy) override;
  bool WriteBlock(int x, int y, int cx, int cy, const tblx::CellBlock& block) override;
  bool GetCellFormat(int* contentType, std::wstring* format, bool local) override;
  bool SetCellFormat(int contentType, const std::wstring& format, bool local) override;
  bool SetRangeFormat(int x, int y, int cx, int cy, int contentType, const std::wstring& format,
                      bool local) override;
  bool MergeCells(int x, int y, int cx, int cy) override;
  bool SetAlignment(int x, int y, int cx, int cy, const tblx::ss_alignment& alignment) override;
  bool SetColors(int x, int y, int cx, int cy, const tblx::ss_colors& colors) override;
  bool SetFont(int x, int y, int cx, int cy, const tblx::ss_font& font) override;
  bool SetBorders(int x, int y, int cx, int cy, const tblx::ss_borders& borders) override;
  bool SetPageScale(double percent) override;
  bool SetOrientation(uint8_t landscape) override;
  bool SetMargins(const tblx::ss_margins& margins) override;
  bool SetFitToPages(const tblx::ss_fit_to_pages& fit) override;
  bool SetPrintTitles(const tblx::ss_print_titles& titles) override;

 private:
  void Log(const std::string& entry) { log.push_back(entry); }
  // The current cell's value coerced to type; false without a current cell
  // or when the platform refuses the coercion.
  bool Coerce(VARTYPE type, tblx::CellValue& out);
  bool Store(tblx::CellValue value);
};
