/*
 * Connects the shell, the editor, the find tools and the accounting windows to typical operations
 * by storing functions in their hook tables. BindTypicalOperations itself does no other work; the
 * rest happens when a hook is called. The helpers that run or choose operations of one file load
 * its list anew, work on an entry and drop the list on return, so their callers get line numbers
 * and flags but no pointers to operations.
 */
#include "app/typical_operation_bindings.h"

#include "accounting/journal_services.h"
#include "accounting/statement_services.h"
#include "accounting/typical_operations.h"
#include "app/batch_steps.h"
#include "app/data_folders.h"
#include "app/recent_lists.h"
#include "app/typical_operation_programs.h"
#include "blanks/batch/batch_options.h"
#include "app/typical_operation_runs.h"
#include "editors/found_file_entries.h"
#include "editors/typical_ops_opening.h"
#include "editors/typical_ops_kind.h"
#include "script/runtime/script_messages.h"
#include "ui/window_base.h"

namespace {

bool OperationAtLine(const std::string& file, int line, bool& hasCode) {
  const auto own = LoadTypicalOperationsOfFile(file);
  const TTypicalOperation* operation = FindTypicalOperationAt(file, line, own.get());
  // False for a text-only operation, although the function then answers true, and false when there
  // is no operation at the line.
  hasCode = operation != nullptr && !operation->TextOnly;
  return operation != nullptr;
}

void RunOperationAtLine(HWND owner, const std::string& file, int line) {
  // Held until the run is over, because the operation being run may be an entry of this list.
  const auto own = LoadTypicalOperationsOfFile(file);
  bool stop = false, repeat = false;
  RunTypicalOperation(WindowObjectFromHandle(owner), FindTypicalOperationAt(file, line, own.get()), stop, repeat);
}

bool ChooseOperationOfFile(HWND owner, const std::string& file, int& line) {
  const auto own = LoadTypicalOperationsOfFile(file);
  const TTypicalOperation* operation = ChooseTypicalOperation(WindowObjectFromHandle(owner), file, own.get());
  if (operation == nullptr) return false;
  // Written only after a choice, so a cancelled chooser leaves the caller's line as it was.
  line = operation->FirstLine;
  return true;
}

bool FindOperation(const ShortStr& file, const ShortStr& name, int& line) {
  // The look-up works on a copy of the path; only the line goes back to the caller.
  std::string path = file.Str();
  return FindTypicalOperationByName(name.Str(), path, line);
}

// The chooser over one file's operations (a name without a folder is
// looked for as a run by name looks for its file), then a run of the
// chosen one.
bool OpenTypicalOperationsOfFile(const ShortStr& name) {
  const std::string file = TypicalOperationFileOfGroup(name.Str());
  const auto own = LoadTypicalOperationsOfFile(file);
  const TTypicalOperation* operation = ChooseTypicalOperation(nullptr, file, own.get());
  if (operation == nullptr) return false;
  // Both flags are dropped after the call: one choice leads to one call, and its result is the
  // answer.
  bool stop = false, repeat = false;
  return RunTypicalOperation(nullptr, operation, stop, repeat);
}

}  // namespace

void BindTypicalOperations() {
  TypicalOperationHooks.Folder = GetTypicalOpsPath;
  TypicalOperationHooks.ReportMessage = ReportMessageNoModule;
  TypicalOperationHooks.AnsiFiles = TypicalOpsInWindowsCodePage;
  TypicalOpsServices.OperationAtLine = OperationAtLine;
  TypicalOpsServices.RunOperation = RunOperationAtLine;
  TypicalOpsServices.ChooseOperation = ChooseOperationOfFile;
  TypicalOpsServices.ReloadOperations = [] { LoadTypicalOperationsList(); };
  FoundFileEntries.FindTypicalOperation = FindOperation;
  FoundFileEntries.OpenTypicalOperationsFile = [](const ShortStr& path, int line) {
    AddRecentSource(path.Str());
    OpenTypicalOpsWindowAtLine(path.Str(), line);
  };
  AccountingWindowHooks.AddTransactionByTypicalOperation = AddTransactionByTypicalOperation;
  // The programs of operations that name a program file.
  TypicalOpsServices.EditOperation = [](HWND, const std::string& file, int line) {
    // Behind EditOperation stands the compile of the operation at that line. The window and the
    // result are not used, and nothing is compiled for a line without an operation or with a
    // text-only one.
    CompileTypicalOperationAtLine(file, line);
  };
  TypicalOpsServices.ExportOperationProgram = [](TWindowBase* window, const std::string& file, int line) {
    ExportTypicalOperationProgram(window, file, line);
  };
  TypicalOpsServices.CompileOperations = [](const std::string& file) {
    // Takes the whole file with the batch defaults, whereas the two services above work on the
    // operation at one line.
    BatchCompileTopFile(BatchDefaultOptions(), ShortStr(file));
  };
  TypicalOperationsListHook = OpenTypicalOperationsOfFile;
}
