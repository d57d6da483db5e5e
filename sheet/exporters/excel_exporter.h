// The Excel exporter: attaches to a running Excel or starts one, prepares
// a workbook (new, or made from a template), lets the task's part fill it,
// saves it by the options and gives Excel back with its settings as found.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "sheet/exporters/excel_calls.h"
#include "sheet/tasks/exporter.h"

namespace tblx {

class IChartTask;
class IFillChartTask;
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

 private:
  void PrepareWorkbook(const Variant& templateArg);
  DispatchRef AddDataSheet(const std::wstring& name);
  DispatchRef FindTemplateChart(const std::wstring& tag);
  // Shapes, page breaks and page setup, after the cells.
  void WriteTableExtras(const ITable& table, int headerRows);
  void WriteShape(const IShape& shape, const DispatchRef& shapes, const DispatchRef& cell);
  void WriteHeaderRow(int first, int last, int row, const TableDefaults& defaults, const ITableHeader& header);
  void ProgressText(unsigned id);
  void ProgressPosition(int percent);
  void ProgressCheck();
  void ReleaseAll();

  DispatchRef application_, workbook_, worksheet_, window_, cells_;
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
