// ExportCall: the run of one exporting call in the caller's thread.
#include "sheet/tasks/export_call.h"

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/text_convert.h"

namespace tblx {
namespace {

// Prepares and runs one export in the caller's thread. The constructor turns the application name
// into an exporter, parses the options and makes the status object; RunTask then checks a task
// against that exporter and blocks while a worker thread runs it. The overloads here choose the
// ANSI or wide calls by character type, which lets the templated constructor be written once.
std::unique_ptr<IExporter> ResolveExporter(IEnv& env, const char* app, uint32_t mask, const char* templatePath) {
  std::string name = env.SelectAppA(app ? app : "", mask, templatePath ? templatePath : "");
  return env.CreateExporterA(name);
}

std::unique_ptr<IExporter> ResolveExporter(IEnv& env, const wchar_t* app, uint32_t mask,
                                           const wchar_t* templatePath) {
  std::wstring name = env.SelectAppW(WideFromWide(app), mask, WideFromWide(templatePath));
  return env.CreateExporterW(name);
}

bool ParseOptions(ITaskOptions& options, const char* text) { return options.ParseA(text); }
bool ParseOptions(ITaskOptions& options, const wchar_t* text) { return options.ParseW(text); }

}  // namespace

template <typename C>
ExportCall::ExportCall(const C* app, uint32_t requestMask, const C* templatePath, HWND parent, const C* options)
    : env_(MakeEnv()), options_(MakeTaskOptions()), parent_(parent) {
  // A throw from here on destroys the members already built, so the environment made in the
  // initialiser list goes too.
  exporter_ = ResolveExporter(*env_, app, requestMask, templatePath);
  if (!exporter_) throw export_error(kResultExporterNotSupported, "Exporter not supported");
  if (!ParseOptions(*options_, options)) throw export_error(kResultInvalidOptions, "Invalid options");
  // Comes last because the status takes its title from the resolved exporter.
  status_ = MakeStatus(parent_, exporter_->Title());
}

// The constructor's body is visible only in this file, so callers elsewhere link against these two
// instantiations.
template ExportCall::ExportCall(const char*, uint32_t, const char*, HWND, const char*);
template ExportCall::ExportCall(const wchar_t*, uint32_t, const wchar_t*, HWND, const wchar_t*);

int ExportCall::RunTask(std::unique_ptr<ITask> task) {
  if (!task) throw export_error(kResultTaskNotSupported, "Task not supported");
  exporter_->Check(parent_, task.get());
  task_ = std::move(task);
  // The thread object keeps raw pointers, so both objects must already sit in their members.
  thread_ = MakeExportThread(exporter_.get(), task_.get());
  return thread_->RunAndWait();
}

}  // namespace tblx
