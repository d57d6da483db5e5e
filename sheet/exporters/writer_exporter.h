// The exporter for the office suite's Writer: template fills (texts,
// pictures and table rows), a new document holding one chart, and new data
// for the charts of a template. Each task keeps its document in a
// WriterSession and ends in Save.
#pragma once

#include <memory>
#include <string>

#include "sheet/exporters/exporter_status.h"
#include "sheet/exporters/writer_session.h"
#include "sheet/tasks/exporter.h"

namespace tblx {

class IChartTask;
class IFillChartTask;
class IFillDocTask;
class ITableSubst;
class ITaskOptions;

// Writer template types: a template of these is opened as a new untitled
// document, so that storing never writes over the template itself.
extern const wchar_t kWriterTemplateExtensions[];

class OOoWriterExporter : public IExporter {
 public:
  ~OOoWriterExporter() override;
  void Start(IStatus* status) override;
  void Finish() override;
  void Check(HWND parent, ITask* task) override;
  void Run(ITask* task) override;
  std::wstring Title() const override;

  void FillTemplate(IFillDocTask& task);
  void ExportChart(IChartTask& task);
  void FillChartTemplate(IFillChartTask& task);
  void Save(const ITaskOptions& options);

  // Empty when the name finds no object ("#n": the n-th in index order).
  otk::DispatchRef FindChartObject(const std::wstring& name) const;
  otk::DispatchRef FindGraphicObject(const std::wstring& name) const;
  void ReplaceImage(const std::wstring& name, const std::wstring& imagePath) const;

  WriterSession* Session() const { return session_.get(); }

 private:
  void OpenTemplate(const std::wstring& path, bool hide);
  void FillTable(const otk::ReplaceDescriptor& descriptor, const ITableSubst& table, int& done,
                 int total);

  otk::ServiceManager serviceManager_;
  otk::Desktop desktop_;
  std::unique_ptr<WriterSession> session_;
  ExporterStatus status_;
};

// Writer's number recognition in tables, a user-wide setting of the suite.
bool GetNumberRecognition(const otk::ServiceManager& serviceManager);
void SetNumberRecognition(const otk::ServiceManager& serviceManager, bool value);

// Switches number recognition off in the configuration while it lives, when
// it was on, and puts it back at the end (also while an exception passes).
// A Writer already running keeps the copy it read at its start: the fill
// switches that one through its document (WriterSession).
class NumberRecognitionGuard {
 public:
  explicit NumberRecognitionGuard(const otk::ServiceManager& serviceManager);
  ~NumberRecognitionGuard();
  NumberRecognitionGuard(const NumberRecognitionGuard&) = delete;
  NumberRecognitionGuard& operator=(const NumberRecognitionGuard&) = delete;
  // The user's setting, as the configuration held it before.
  bool WasOn() const { return wasOn_; }

 private:
  otk::ServiceManager serviceManager_;
  bool wasOn_ = false;
};

}  // namespace tblx
