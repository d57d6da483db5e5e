// One export call: environment, exporter, options, status, task and worker
// thread wired together and released in reverse order.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "sheet/tasks/env.h"
#include "sheet/tasks/export_thread.h"
#include "sheet/tasks/exporter.h"
#include "sheet/tasks/status.h"
#include "sheet/tasks/task.h"
#include "sheet/tasks/task_options.h"

namespace tblx {

class ExportCall {
 public:
  // Steps up to the status: COM, DEFAULT, exporter, options, status.
  // C is the text form of the call (char for A, wchar_t for W).
  template <typename C>
  ExportCall(const C* app, uint32_t requestMask, const C* templatePath, HWND parent, const C* options);

  ITaskOptions* Options() const { return options_.get(); }
  IStatus* Status() const { return status_.get(); }

  // Checks the task in this thread, then runs it on the worker under the
  // progress dialog; a null task raises 5 "Task not supported".
  int RunTask(std::unique_ptr<ITask> task);

 private:
  // Declared in construction order; members are released in reverse.
  std::unique_ptr<IEnv> env_;
  std::unique_ptr<IExporter> exporter_;
  std::unique_ptr<ITaskOptions> options_;
  std::unique_ptr<IStatus> status_;
  std::unique_ptr<ITask> task_;
  std::unique_ptr<IThread> thread_;
  HWND parent_;
};

}  // namespace tblx
