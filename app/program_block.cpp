// The program block: what runs between the process start and its end. It
// shows nothing itself and reads no settings.
#include "app/program_block.h"

#include "app/calculator_messages.h"
#include "app/command_switches.h"
#include "app/startup_trace.h"
#include "core/date_text.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "reports/chart_control.h"
#include "reports/table_view_modal.h"
#include "script/builtins/high_res_timer.h"
#include "script/runtime/trace_settings.h"
#include "ui/clipboard_accelerators.h"
#include "ui/fpu_faults.h"

void RunUnitInitialisers() {
  InitLocaleModule();
  GetWindowsKind();
  LoadLocaleDateFormats();
  ParseCommandLine();
  PerfCounterUnitInit();
  ChartControlUnitInit();
  DiagnosticsUnitInit();
  CalculatorUnitInit();
  TableViewUnitInit();
  // Last, before the application object: the framework's clipboard keys.
  InitClipboardAccelerators();
}

int RunApplication(TAccountingApp* app, StartOutcome outcome) {
  if (!app) return outcome == StartOutcome::HandedOver ? kExitNormal : kExitStartFailed;
  int exitCode = kExitNormal;
  try {
    // A start that failed before the loop leaves a negative status; a
    // failure after the main window existed is flagged by the application.
    app->Run();
    if (app->Status < 0 || app->StartFailed)
      exitCode = kExitStartFailed;
    else
      exitCode = int(app->Status);
  } catch (...) {
    exitCode = kExitRunFailed;
  }
  DisposeObject(app);
  return exitCode;
}

int ProgramBlock() {
  TraceStartupStep("program block");
  RunUnitInitialisers();
  TraceStartupStep("application object");
  // Floating-point faults of the program are reported, not fatal.
  InstallFpuFaultHandler();
  StartOutcome outcome = StartOutcome::Failed;
  TAccountingApp* app = nullptr;
  try {
    app = TAccountingApp::Create(outcome);
  } catch (...) {
    DisposeObject(app);
    return kExitStartFailed;
  }
  return RunApplication(app, outcome);
}
