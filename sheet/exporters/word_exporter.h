// The Word exporter: attaches to a running Word or starts one, makes the
// output document (new, or based on a template), fills a template, puts a
// chart in or fills a template's charts, saves by the output extension and
// gives Word back with its settings as found.
#pragma once

#include <windows.h>

#include <string>

#include "sheet/exporters/excel_calls.h"
#include "sheet/exporters/exporter_status.h"
#include "sheet/tasks/exporter.h"

namespace tblx {

class IChartTask;
class IFillChartTask;
class IFillDocTask;
class ITableSubst;
class ITaskOptions;

class WordExporter : public IExporter {
 public:
  ~WordExporter() override;
  void Start(IStatus* status) override;
  void Finish() override;
  void Check(HWND parent, ITask* task) override;
  void Run(ITask* task) override;
  std::wstring Title() const override;

  void NewDocument();
  void DocumentFromTemplate(const std::wstring& templatePath);
  // ".pdf" (or no extension) exported as PDF, ".odt" as OpenDocument text,
  // anything else in the format Word chooses by itself.
  void SaveDocument(const std::wstring& path);
  // Saves to the output path and closes by "CLOSE"; no path keeps it all open.
  void SaveAndClose(ITaskOptions* options);
  void RestoreApplication();
  // "#n": the n-th embedded Excel chart among the inline shapes; null otherwise.
  DispatchRef FindEmbeddedChart(const std::wstring& tag);

  void ExportChart(IChartTask& task);
  void FillChartTemplate(IFillChartTask& task);
  void FillTemplate(IFillDocTask& task);

  // One replace-all of tag by text in range, main text only.
  static void ReplaceAll(const DispatchRef& range, const std::wstring& tag, const std::wstring& text);
  // The same for a value of any length: long ones go in pieces.
  static void ReplaceText(const DispatchRef& range, const std::wstring& tag, const std::wstring& value);
  // The range moved onto the first occurrence of tag, or null.
  static DispatchRef FindTag(const DispatchRef& range, const std::wstring& tag);
  // The row holding the table's tag repeated per record and filled.
  void FillTableRows(const ITableSubst& table, int& done, int total);
  // The picture "#n" (inline first, then floating) or the floating one of
  // that name gives way to the image file.
  void ReplacePicture(const std::wstring& name, const std::wstring& imagePath);

 private:
  void PrepareDocument(bool fromTemplate, const std::wstring& templatePath);
  DispatchRef Content() const;
  void ReleaseAll();

  DispatchRef application_, document_, window_;
  int32_t savedAlerts_ = -1;
  int32_t savedApplicationState_ = 0;
  int32_t savedWindowState_ = 0;
  bool startedHere_ = false;
  ExporterStatus status_;
};

}  // namespace tblx
