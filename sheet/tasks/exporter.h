// The exporter interface every export target implements, and the order in
// which an export call drives it: Title and Check on the calling thread,
// then Start, Run and Finish on the worker thread (Finish also when Start or
// Run threw). Failures are thrown, never returned.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace tblx {

class IStatus;
class ITask;

class IExporter {
 public:
  virtual ~IExporter() = default;
  virtual void Start(IStatus* status) = 0;
  virtual void Finish() = 0;
  virtual void Check(HWND parent, ITask* task) = 0;
  virtual void Run(ITask* task) = 0;
  virtual std::wstring Title() const = 0;
};

// Factories of the office exporters; each answers no exporter while the
// library is built without that exporter.
std::unique_ptr<IExporter> MakeExcelExporter();
std::unique_ptr<IExporter> MakeWordExporter();
std::unique_ptr<IExporter> MakeOOoCalcExporter();
std::unique_ptr<IExporter> MakeOOoWriterExporter();
std::unique_ptr<IExporter> MakeXmlFileExporter();

}  // namespace tblx
