// The script language's services to the shell: the AppFunctions hooks; the
// log views are not built yet (the compiler configuration lives with the
// compiler).
#include "script/runtime/shell_hooks.h"

#include "script/runtime/app_hooks.h"
#include "ui/service_pending.h"

void LoadAppHooks() { LoadAppHookTable(); }
void FreeAppHooks() { UnloadAppHooks(); }
void RunAppHook(int hook) { RunAppHookByNumber(hook); }
void RunAppHookFlagged(int hook, int) {
  if (hook == kAppHookIdle)
    RunIdleHook();
  else
    RunAppHookByNumber(hook);
}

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
