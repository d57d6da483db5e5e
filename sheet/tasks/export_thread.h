// The worker thread of an export: runs the exporter's Start, Run and Finish
// with COM initialised while the calling thread shows the progress dialog;
// the worker's exit code is the call's result.
#pragma once

#include <memory>

#include "sheet/tasks/exporter.h"
#include "sheet/tasks/task.h"

namespace tblx {

class IThread {
 public:
  virtual ~IThread() = default;
  virtual int RunAndWait() = 0;
};

// Neither the exporter nor the task is owned; both outlive the thread object.
std::unique_ptr<IThread> MakeExportThread(IExporter* exporter, ITask* task);

// The worker routine's body, callable on any thread: the exit code.
int RunExporter(IExporter& exporter, ITask& task) noexcept;

}  // namespace tblx
