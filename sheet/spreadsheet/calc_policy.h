// The spreadsheet back end on the office suite's Calc ("OPENOFFICE CALC").
// It holds its own service manager and desktop and one document through a
// CalcSession. The document is always loaded hidden (only freezing panes
// shows its window, for that call) and is closed unsaved when the back end
// goes. Suite refusals leave as the bridge's runtime errors.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "sheet/exporters/calc_session.h"
#include "sheet/spreadsheet/policy.h"

namespace tblx {

class OOoCalcSpreadSheetPolicy : public ISpreadSheetPolicy {
 public:
  // Raises the COM error of the service manager when the suite is missing.
  OOoCalcSpreadSheetPolicy();
  ~OOoCalcSpreadSheetPolicy() override;
  OOoCalcSpreadSheetPolicy(const OOoCalcSpreadSheetPolicy&) = delete;
  OOoCalcSpreadSheetPolicy& operator=(const OOoCalcSpreadSheetPolicy&) = delete;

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
  using KeyMap = std::map<int, int>;

  // export_error 8 "document not opened" without a document.
  void RequireDocument() const;
  // After a sheet is inserted or removed: the session's index of the
  // current sheet follows the sheet to its new place.
  void FollowCurrentSheet();
  // x, y over cx columns and cy rows of the current sheet; empty without one.
  otk::SheetCellRange AreaRange(int x, int y, int cx, int cy) const;
  // Runs change on the area's range; false without a sheet or range.
  template <typename Change>
  bool WithArea(int x, int y, int cx, int cy, Change&& change);
  // A text cell read by its reader first, else its number converted.
  template <typename FromText, typename FromNumber>
  bool ReadTyped(FromText&& fromText, FromNumber&& fromNumber);
  bool SetCellValue(double value);

  void BuildFormatKeyTypes();
  void BuildStandardFormatKeys();
  // -1: no such format, or one whose type is not the content type.
  int FindOrAddFormatKey(int contentType, const std::wstring& text, bool local);
  // "default page style not found" when the document has none.
  otk::TablePageStyle DefaultPageStyle() const;

  otk::ServiceManager serviceManager_;
  otk::Desktop desktop_;
  std::unique_ptr<CalcSession> session_;
  otk::SheetCell currentCell_;
  std::unique_ptr<KeyMap> formatKeyTypes_;      // format key -> content type
  std::unique_ptr<KeyMap> standardFormatKeys_;  // content type -> format key
};

std::unique_ptr<ISpreadSheetPolicy> NewOOoCalcSpreadSheetPolicy();

// The suite's number-format type (a bit set) to a content type; 0 for types
// without one. Never 3 (int) nor 8 (formula).
int FormatTypeToContentType(int type);

}  // namespace tblx
