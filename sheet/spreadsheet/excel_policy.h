// The spreadsheet back end on Excel ("EXCEL"), reached by late binding with
// fixed member numbers. Every back end of the process shares one Excel: the
// first one that finds or starts it switches alerts and screen updating off,
// the last one gives them back, or quits an Excel this library started.
// A replaced workbook stays open in Excel; the current one is closed unsaved
// when the back end goes.
#pragma once

#include <memory>
#include <string>

#include "sheet/exporters/excel_calls.h"
#include "sheet/spreadsheet/policy.h"

namespace tblx {

class MsExcelSpreadSheetPolicy : public ISpreadSheetPolicy {
 public:
  // export_error 1 when Excel is neither running nor creatable.
  MsExcelSpreadSheetPolicy();
  ~MsExcelSpreadSheetPolicy() override;
  MsExcelSpreadSheetPolicy(const MsExcelSpreadSheetPolicy&) = delete;
  MsExcelSpreadSheetPolicy& operator=(const MsExcelSpreadSheetPolicy&) = delete;

  // Documents and sheets.
  bool CreateDoc(const std::wstring& options) override;
  bool OpenDoc(const std::wstring& path, const std::wstring& options) override;
  bool SaveDoc(const std::wstring& path, const std::wstring& format) override;
  const wchar_t* GetAppName() override;
  int GetSheetCount() override;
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

  // The current cell, its values and blocks.
  bool GetCurCell(int* x, int* y) override;
  bool SetCurCell(int x, int y) override;
  int GetContentType() override;
  bool GetText(std::wstring* out) override;
  bool GetInt(int* out) override;
  bool GetDouble(double* out) override;
  bool GetDate(ss_date* out) override;
  bool GetTime(ss_time* out) override;
  bool GetTimestamp(ss_timestamp* out) override;
  bool GetBool(bool* out) override;
  bool GetFormula(std::wstring* out) override;
  bool SetText(const std::wstring& value) override;
  bool SetInt(int value) override;
  bool SetDouble(double value) override;
  bool SetDate(const ss_date& value) override;
  bool SetTime(const ss_time& value) override;
  bool SetTimestamp(const ss_timestamp& value) override;
  bool SetBool(bool value) override;
  bool SetFormula(const std::wstring& formula) override;
  CellBlock ReadBlock(int x, int y, int cx, int cy) override;
  bool WriteBlock(int x, int y, int cx, int cy, const CellBlock& block) override;

  // Number formats, area formatting and the page setup.
  bool GetCellFormat(int* contentType, std::wstring* format, bool local) override;
  bool SetCellFormat(int contentType, const std::wstring& format, bool local) override;
  bool SetRangeFormat(int x, int y, int cx, int cy, int contentType, const std::wstring& format,
                      bool local) override;
  bool MergeCells(int x, int y, int cx, int cy) override;
  bool SetAlignment(int x, int y, int cx, int cy, const ss_alignment& alignment) override;
  bool SetColors(int x, int y, int cx, int cy, const ss_colors& colors) override;
  bool SetFont(int x, int y, int cx, int cy, const ss_font& font) override;
  bool SetBorders(int x, int y, int cx, int cy, const ss_borders& borders) override;
  bool SetPageScale(double percent) override;
  bool SetOrientation(uint8_t landscape) override;
  bool SetMargins(const ss_margins& margins) override;
  bool SetFitToPages(const ss_fit_to_pages& fit) override;
  bool SetPrintTitles(const ss_print_titles& titles) override;

 private:
  void Attach();
  void Detach() noexcept;
  void ReleaseDocument();
  // 1-based position of the worksheet of that exact name, 0 for none.
  int FindSheet(const std::wstring& name, DispatchRef* sheet) const;
  DispatchRef Worksheets() const;
  // The whole column or row (0-based) of the current sheet; null without one.
  DispatchRef WholeColumn(int column) const;
  DispatchRef WholeRow(int row) const;
  bool SetExtent(const DispatchRef& line, DISPID lines, double centimetres, bool column);
  bool ShiftLines(const DispatchRef& line, int count, DISPID member, int shift);
  // x, y over cx columns and cy rows of the current sheet; null without one.
  DispatchRef AreaRange(int x, int y, int cx, int cy) const;
  Variant CurrentValue() const;
  bool PutValue(const VARIANT& value);
  bool ApplyNumberFormat(const DispatchRef& range, int contentType, const std::wstring& format, bool local);
  // runtime_error "no current sheet" without one.
  DispatchRef CurrentPageSetup() const;

  DispatchRef application_;
  DispatchRef workbook_;
  DispatchRef currentSheet_;
  DispatchRef currentCell_;
};

std::unique_ptr<ISpreadSheetPolicy> NewMsExcelSpreadSheetPolicy();

// The content type a classified value stands for (the number format text
// matters only for numbers between 0 and 1).
int ExcelContentType(const VARIANT& value, const std::wstring& numberFormat);
// The content type of a number format by the answer of CELL("format").
int ExcelProbeContentType(const std::wstring& probe, const std::wstring& numberFormat);

}  // namespace tblx
