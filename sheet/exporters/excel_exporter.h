// The Excel exporter: attaches to a running Excel or starts one, prepares
// a workbook (new, or made from a template), lets the task's part fill it,
// saves it by the options and gives Excel back with its settings as found.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "sheet/exporters/excel_calls.h"
#include "sheet/tasks/exporter.h"

namespace tblx {

class IBaseSubst;
class IChartTask;
class IFillChartTask;
class IFillDocTask;
class ISubst;
class ITableSubst;
struct DataFormats;
class IShape;
class ITable;
class ITableHeader;
class ITableTask;
struct TableDefaults;
class ITaskOptions;

class ExcelExporter : public IExporter {
 public:
  ~ExcelExporter() override;
  void Start(IStatus* status) override;
  void Finish() override;
  void Check(HWND parent, ITask* task) override;
  void Run(ITask* task) override;
  std::wstring Title() const override;

  // The leading number of the running (or a new) Excel's version; -1 when
  // Excel cannot be reached.
  static int ExcelVersion();

  void PrepareNewWorkbook();
  void PrepareTemplateWorkbook(const std::wstring& templatePath);
  bool SelectSheet(int index);
  void SaveOutput(ITaskOptions* options);
  void RestoreApplication(bool show);

  void ExportChart(IChartTask* task);
  void FillChartTemplate(IFillChartTask* task);
  // The table into the first sheet of a new workbook, then saved.
  void WriteTable(ITableTask* task);
  // A workbook made from the template with the substitutions put in, then saved.
  void FillTemplate(IFillDocTask* task);
  // The sheet a tag names becomes the current one; false when none has it.
  bool SelectTagSheet(const IBaseSubst& substitution);
  // Every occurrence of text in the search range becomes value.
  void ReplaceTag(const std::wstring& text, const std::wstring& value);
  // The same for a value of any length: long ones go in pieces.
  void SubstituteText(const std::wstring& value, const std::wstring& tag);
  // The first cell of the search range holding text, or null.
  DispatchRef FindTag(const std::wstring& text);

 private:
  void PrepareWorkbook(const Variant& templateArg);
  DispatchRef AddDataSheet(const std::wstring& name);
  DispatchRef FindTemplateChart(const std::wstring& tag);
  // Shapes, page breaks and page setup, after the cells.
  void WriteTableExtras(const ITable& table, int headerRows);
  void WriteShape(const IShape& shape, const DispatchRef& shapes, const DispatchRef& cell);
  void WriteHeaderRow(int first, int last, int row, const TableDefaults& defaults, const ITableHeader& header);
  // The template line of a table tag multiplied for its records and filled.
  void FillTable(const ITableSubst& table, const DataFormats& formats, const std::function<void(int)>& advance);
  // Rows of the touched sheets holding marked cells get the height their text needs.
  void FitMarkedRows();
  // The placeholder picture an image tag names gives way to the picture file.
  void ExchangePicture(const ISubst& image);
  void ProgressText(unsigned id);
  void ProgressPosition(int percent);
  void ProgressCheck();
  void ReleaseAll();

  DispatchRef application_, workbook_, worksheet_, window_, cells_;
  // Where a template fill finds and replaces; the sheets it selected.
  DispatchRef searchRange_;
  std::set<int> touchedSheets_;
  VARIANT_BOOL savedDisplayAlerts_ = VARIANT_TRUE;
  VARIANT_BOOL savedEnableEvents_ = VARIANT_TRUE;
  int32_t savedApplicationState_ = -4143;
  int32_t savedWindowState_ = -4143;
  bool startedByExporter_ = false;
  double columnWidthDivisor_ = 1.0;
  double rowHeightDivisor_ = 1.0;
  IStatus* status_ = nullptr;
  int currentSheet_ = -1;
};

}  // namespace tblx
