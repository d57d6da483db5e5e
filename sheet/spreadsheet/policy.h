// The spreadsheet back end (policy) behind a spreadsheet handle: the link to
// one spreadsheet application and one document in it. The handle and the
// cell data access talk only to this interface; the Excel and Calc back ends
// implement it. Cells are 0-based column x and row y of the current sheet.
//
// A bool result means true for success and false for a failure that the
// caller reports as code 8 without a text; a back end throws for failures
// that need a text. CreateDoc, OpenDoc and SaveDoc report failure only by
// throwing. After CreateDoc or OpenDoc the first sheet is current and there
// is no current cell until SetCurCell sets one. The destructor is the only
// way to close the document; it never flushes pending cell-array writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sheet/spreadsheet/cell_values.h"
#include "sheet/spreadsheet/ss_records.h"

namespace tblx {

class ISpreadSheetPolicy {
 public:
  virtual ~ISpreadSheetPolicy() = default;

  // Options are the caller's free text ("readonly" is looked for on open).
  virtual bool CreateDoc(const std::wstring& options) = 0;
  virtual bool OpenDoc(const std::wstring& path, const std::wstring& options) = 0;
  // The format text is passed unchanged; the file format follows the path.
  virtual bool SaveDoc(const std::wstring& path, const std::wstring& format) = 0;
  // "EXCEL" or "OPENOFFICE CALC".
  virtual const wchar_t* GetAppName() = 0;

  virtual int GetSheetCount() = 0;
  virtual int GetSheetIndex(const std::wstring& name) = 0;  // -1: no such sheet
  virtual bool GetSheetName(int index, std::wstring* name) = 0;
  virtual bool GetCurSheetName(std::wstring* name) = 0;
  virtual bool SetCurSheet(const std::wstring& name) = 0;
  virtual bool InsertSheet(const std::wstring& name, int position) = 0;
  virtual bool RemoveSheet(const std::wstring& name) = 0;
  virtual bool RenameCurSheet(const std::wstring& name) = 0;
  virtual bool GetUsedSize(int* cx, int* cy) = 0;
  virtual bool FreezePanes(int x, int y) = 0;
  virtual bool SetColumnWidth(int column, double width) = 0;  // centimetres
  virtual bool SetRowHeight(int row, double height) = 0;      // centimetres
  virtual bool InsertColumns(int column, int count) = 0;
  virtual bool InsertRows(int row, int count) = 0;
  virtual bool DeleteColumns(int column, int count) = 0;
  virtual bool DeleteRows(int row, int count) = 0;

  // False: there is no current cell.
  virtual bool GetCurCell(int* x, int* y) = 0;
  virtual bool SetCurCell(int x, int y) = 0;
  // Content type 0 to 8 of the current cell (SsContentType).
  virtual int GetContentType() = 0;
  // Typed values of the current cell; false (or a throw) when the value
  // cannot be given or written in that type. None moves the current cell.
  virtual bool GetText(std::wstring* out) = 0;
  virtual bool GetInt(int* out) = 0;
  virtual bool GetDouble(double* out) = 0;
  virtual bool GetDate(ss_date* out) = 0;
  virtual bool GetTime(ss_time* out) = 0;
  virtual bool GetTimestamp(ss_timestamp* out) = 0;
  virtual bool GetBool(bool* out) = 0;
  virtual bool GetFormula(std::wstring* out) = 0;
  virtual bool SetText(const std::wstring& value) = 0;
  virtual bool SetInt(int value) = 0;
  virtual bool SetDouble(double value) = 0;
  virtual bool SetDate(const ss_date& value) = 0;
  virtual bool SetTime(const ss_time& value) = 0;
  virtual bool SetTimestamp(const ss_timestamp& value) = 0;
  virtual bool SetBool(bool value) = 0;
  virtual bool SetFormula(const std::wstring& formula) = 0;

  // Exactly cy rows of cx cells at x, y.
  virtual CellBlock ReadBlock(int x, int y, int cx, int cy) = 0;
  virtual bool WriteBlock(int x, int y, int cx, int cy, const CellBlock& block) = 0;

  // Number formats: an empty text with a content type is the standard format
  // of that type; local: the application's local notation, else its neutral
  // one. GetCellFormat writes the content type the format implies.
  virtual bool GetCellFormat(int* contentType, std::wstring* format, bool local) = 0;
  virtual bool SetCellFormat(int contentType, const std::wstring& format, bool local) = 0;
  virtual bool SetRangeFormat(int x, int y, int cx, int cy, int contentType, const std::wstring& format,
                              bool local) = 0;

  // Area operations on records the handle has validated.
  virtual bool MergeCells(int x, int y, int cx, int cy) = 0;
  virtual bool SetAlignment(int x, int y, int cx, int cy, const ss_alignment& alignment) = 0;
  virtual bool SetColors(int x, int y, int cx, int cy, const ss_colors& colors) = 0;
  virtual bool SetFont(int x, int y, int cx, int cy, const ss_font& font) = 0;
  virtual bool SetBorders(int x, int y, int cx, int cy, const ss_borders& borders) = 0;

  // Page setup of the current sheet; the results are not used.
  virtual bool SetPageScale(double percent) = 0;
  virtual bool SetOrientation(uint8_t landscape) = 0;
  virtual bool SetMargins(const ss_margins& margins) = 0;
  virtual bool SetFitToPages(const ss_fit_to_pages& fit) = 0;
  virtual bool SetPrintTitles(const ss_print_titles& titles) = 0;
};

// The back ends of the application table's rows "EXCEL" and
// "OPENOFFICE CALC".
std::unique_ptr<ISpreadSheetPolicy> MakeMsExcelSpreadSheetPolicy();
std::unique_ptr<ISpreadSheetPolicy> MakeOOoCalcSpreadSheetPolicy();

// Test seam: a factory that makes the back end for an application table id
// (0 Excel, 2 Calc) in place of the built-in ones; null restores them. The
// object it returns is owned by the caller.
using SpreadSheetPolicyFactory = ISpreadSheetPolicy* (*)(int appId);
void SetSpreadSheetPolicyFactory(SpreadSheetPolicyFactory factory);

}  // namespace tblx

// The same seam for the test program, which reaches the library only through
// its exports.
extern "C" void __stdcall lvsheet_SetSpreadSheetPolicyFactory(tblx::SpreadSheetPolicyFactory factory);
