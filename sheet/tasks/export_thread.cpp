// ExportThread and the worker routine.
#include "sheet/tasks/export_thread.h"

#include <windows.h>
#include <objbase.h>

#include "sheet/spreadsheet/export_error.h"

namespace tblx {
namespace {

class ExportThread : public IThread {
 public:
  ExportThread(IExporter* exporter, ITask* task) : exporter_(exporter), task_(task) {}

  int RunAndWait() override {
    IStatus* status = task_->Status();
    HANDLE thread = CreateThread(nullptr, 0, Worker, this, CREATE_SUSPENDED, nullptr);
    if (!thread) return kResultThreadFailed;
    if (ResumeThread(thread) == static_cast<DWORD>(-1)) {
      // A worker that never ran holds nothing; end it rather than leave it.
      TerminateThread(thread, kResultThreadFailed);
      CloseHandle(thread);
      return kResultThreadFailed;
    }
    return status->RunModal(thread);
  }

 private:
  static DWORD WINAPI Worker(void* parameter) {
    auto* self = static_cast<ExportThread*>(parameter);
    return static_cast<DWORD>(RunExporter(*self->exporter_, *self->task_));
  }

  IExporter* exporter_;
  ITask* task_;
};

}  // namespace

int RunExporter(IExporter& exporter, ITask& task) noexcept {
  try {
    ThrowIfFailed(CoInitialize(nullptr));
  } catch (...) {
    return MapCurrentException();
  }
  int code = kResultOk;
  try {
    exporter.Start(task.Status());
    exporter.Run(&task);
  } catch (...) {
    code = MapCurrentException();
  }
  // Finish runs also after a failure; a failure of its own is reported only
  // when nothing failed before it, so the first failure's code stands.
  try {
    exporter.Finish();
  } catch (...) {
    if (code == kResultOk) code = MapCurrentException();
  }
  CoUninitialize();
  return code;
}

std::unique_ptr<IThread> MakeExportThread(IExporter* exporter, ITask* task) {
  return std::make_unique<ExportThread>(exporter, task);
}

}  // namespace tblx
