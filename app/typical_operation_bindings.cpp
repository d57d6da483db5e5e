#include "app/typical_operation_bindings.h"

#include "accounting/journal_services.h"
#include "accounting/statement_services.h"
#include "accounting/typical_operations.h"
#include "app/data_folders.h"
#include "app/typical_operation_runs.h"
#include "editors/found_file_entries.h"
#include "editors/typical_ops_kind.h"
#include "script/runtime/script_messages.h"
#include "ui/window_base.h"

namespace {

bool OperationAtLine(const std::string& file, int line, bool& hasCode) {
  const auto own = LoadTypicalOperationsOfFile(file);
  const TTypicalOperation* operation = FindTypicalOperationAt(file, line, own.get());
  hasCode = operation != nullptr && !operation->TextOnly;
  return operation != nullptr;
}

void RunOperationAtLine(HWND owner, const std::string& file, int line) {
  const auto own = LoadTypicalOperationsOfFile(file);
  bool stop = false, repeat = false;
  RunTypicalOperation(WindowObjectFromHandle(owner), FindTypicalOperationAt(file, line, own.get()), stop, repeat);
}

bool ChooseOperationOfFile(HWND owner, const std::string& file, int& line) {
  const auto own = LoadTypicalOperationsOfFile(file);
  const TTypicalOperation* operation = ChooseTypicalOperation(WindowObjectFromHandle(owner), file, own.get());
  if (operation == nullptr) return false;
  line = operation->FirstLine;
  return true;
}

bool FindOperation(const ShortStr& file, const ShortStr& name, int& line) {
  std::string path = file.Str();
  return FindTypicalOperationByName(name.Str(), path, line);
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
  AccountingWindowHooks.AddTransactionByTypicalOperation = AddTransactionByTypicalOperation;
}
