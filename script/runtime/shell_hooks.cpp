// The script language's services to the shell: the AppFunctions hooks and
// the log views (the compiler configuration lives with the compiler).
#include "script/runtime/shell_hooks.h"

#include "script/runtime/app_hooks.h"
#include "script/runtime/diagnostics_logs.h"

void LoadAppHooks() { LoadAppHookTable(); }
void FreeAppHooks() { UnloadAppHooks(); }
void RunAppHook(int hook) { RunAppHookByNumber(hook); }
void RunAppHookFlagged(int hook, int) {
  if (hook == kAppHookIdle)
    RunIdleHook();
  else
    RunAppHookByNumber(hook);
}

bool ViewDiagnosticLog() { return OpenTraceLog(); }
bool ViewCompileLog() { return OpenCompileLog(); }
bool ViewErrorLog() { return OpenErrorLog(); }
