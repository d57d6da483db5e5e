// TAccountingApp: the program's one application object on the framework's
// application base. It makes the main frame window, runs the start-up and
// the two-stage stop, keeps the program's key lists, the idle work with its
// deadlines, the paths of the two INI files and the window title, and
// dispatches every command that no document window took to the operation
// of the subsystem that owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/accel_key.h"
#include "ui/application_base.h"

class TMainWindow;
class TMdiClientWindow;

// How an attempt to make the application ended; decides the exit code when
// no application object results.
enum class StartOutcome {
  Started,
  HandedOver,  // another copy runs and was brought to the front
  Failed,
};


// True when the tick count has passed the deadline, also when the count
// wrapped past 2^31 while the deadline lies above 0x70000000.
bool DeadlinePassed(uint32_t now, uint32_t deadline);

class TAccountingApp : public TApplicationBase {
 public:
  // Makes the application and its main window and runs the start-up; nil
  // when the program is not to run (outcome says why).
  static TAccountingApp* Create(StartOutcome& outcome);

  TAccountingApp();
  ~TAccountingApp() override;

  std::vector<TAccelKey> AcceleratorList;  // from the menu items; searched first
  std::vector<TAccelKey> ExtraKeyList;     // from the menu files; searched second
  bool MessageSeen = false;
  bool SplashHandled = false;
  bool FirstIdleTraced = false;  // the start-up trace marks the first idle once
  bool ForcedExit = false;
  bool SessionEnding = false;
  uint32_t NextSecondStep = 0;
  uint32_t NextRefresh = 0;
  bool RefreshBusy = false;
  // From construction until the stop begins; enables the ten-second step.
  bool Running = false;
  bool TenSecondBusy = false;
  uint32_t NextTenSecondStep = 0;
  std::string Title;  // "Ледвик Сетевой ЗАРЕВИК", from the string table
  std::string Subtitle;
  // Set when the start-up failed after the main window existed: the loop
  // still ends normally, but the process reports the failure.
  bool StartFailed = false;
  // A close asked for while the start-up runs (from a box's message loop)
  // waits for its end: closing then would free what the start still uses.
  bool Starting = false, CloseAfterStart = false;
  // The tick source of the idle work (GetTickCount; tests set their own).
  uint32_t (*TickCount)() = &DefaultTickCount;
  // How often the AppFunctions idle hook ran (the ten-second step).
  uint32_t TenSecondSteps = 0;

  // ---- framework operations ----
  void InstanceInit() override;
  void InitMainWindow() override;
  // Framework filter, then the dialog keys of popups of the main window.
  bool FilterMessage(MSG& msg) override;
  // MDI system keys, then the two key lists.
  bool TranslateMdiAccelerators(MSG& msg) override;
  TWindowBase* CreateWindowObject(TWindowBase* window, bool& cancelled) override;
  // Windows that fail tell the user themselves; nothing more is shown.
  void ReportError(int32_t status) override;
  bool CanClose() override;
  void IniFileName(ShortStr& name) override;
  void PrivateIniFileName(ShortStr& name) override;
  bool IdleAction() override;

  // ---- own operations ----
  void ProgramIniPath(ShortStr& path);
  void PrivateIniPath(ShortStr& path);
  virtual bool CloseAllDocuments();
  virtual bool MinimizeAllDocuments();
  // Status bar lines, each new line in front.
  virtual std::vector<std::string> StatusInfoLines();
  virtual bool Startup();
  // Consumed commands come back as 0.
  virtual void HandleCommand(uint16_t& command);
  virtual bool CommandEnabled(uint16_t command);
  virtual void IdleHook();
  virtual void AfterSplashHook();
  virtual void Shutdown(bool forced, bool sessionEnding);
  virtual bool AcceptsDroppedFiles();
  virtual bool OpenDroppedFile(const ShortStr& name);
  virtual void DisableStartCommands(TMainWindow* window);

  void SetSubtitle(const std::string& text);
  const std::string& GetSubtitle() const { return Subtitle; }
  // The caption by the rule: title, or title, blank and subtitle; with
  // ShellFlags 0x40 the data configuration's name and " - " in front.
  std::string MainCaption();
  void UpdateMainCaption();
  // The refresh of shared data, guarded against re-entry.
  void RefreshNow();
  TMainWindow* MainFrame();
  TMdiClientWindow* MdiClient();

  static uint32_t DefaultTickCount();

 private:
  void OneSecondStep();
  ShortStr ProgramIniCache;
  ShortStr PrivateIniCache;
};

// The application object as TAccountingApp; nil when there is none.
TAccountingApp* AccountingApp();

// Batch steps of a control command ("_COMPILE_BLANKS_", "_COMPILE_TOP_",
// "_COMPILE_SOURCES_", "_SYNC_LIBS_", "_CREATE_LVC_", "_BLW_"); the restart
// words reach the backup module before a batch step is looked for.
void RunBatchSwitches(const ShortStr& control);

// Toolbar pictures and hints of the commands the application knows; empty
// the general table answers the commands the application has no row for.
std::string ToolbarBitmapName(uint16_t command);
uint16_t ToolbarHintId(uint16_t command);
