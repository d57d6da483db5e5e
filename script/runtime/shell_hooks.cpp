// The script language's services to the shell while the run time that
// loads and runs hooks is not built: an empty hook list.
#include "script/runtime/shell_hooks.h"

#include "ui/service_pending.h"

void LoadCompilerConfig() {}
void SaveCompilerConfig() {}
void LoadAppHooks() {}
void FreeAppHooks() {}
void RunAppHook(int) {}
void RunAppHookFlagged(int, int) {}

bool ViewDiagnosticLog() {
  ShowServicePending();
  return false;
}

bool ViewCompileLog() {
  ShowServicePending();
  return false;
}

bool ViewErrorLog() {
  ShowServicePending();
  return false;
}
