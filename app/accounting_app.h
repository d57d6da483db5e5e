// TAccountingApp: the program's one application object on the framework's
// application base. It owns the application title and makes the main
// window; start-up, the command dispatcher, the idle work and the INI paths
// join it as their parts land.
#pragma once

#include <string>

#include "ui/application_base.h"

// How an attempt to make the application ended; decides the exit code when
// no application object results.
enum class StartOutcome {
  Started,
  HandedOver,  // another copy runs and was brought to the front
  Failed,
};

class TAccountingApp : public TApplicationBase {
 public:
  // Makes the application and its main window; nil when the program is not
  // to run (outcome says why).
  static TAccountingApp* Create(StartOutcome& outcome);

  TAccountingApp();
  ~TAccountingApp() override;

  std::string Title;  // "Ледвик Сетевой ЗАРЕВИК", from the string table
  // Set when the start-up failed after the main window existed: the loop
  // still ends normally, but the process reports the failure.
  bool StartFailed = false;

  void InitMainWindow() override;
  // Windows that fail tell the user themselves; nothing more is shown.
  void ReportError(int32_t status) override;
};
