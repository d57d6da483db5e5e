// The shell's services of parts still to come, in their waiting form.
#include "app/shell_services.h"

#include "app/config_file.h"
#include "app/data_folders.h"
#include "app/env_plugin.h"
#include "app/recent_lists.h"
#include "editors/source_opening.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "outside/lvlocale/lvlocale.h"
#include "ui/application_base.h"
#include "ui/service_pending.h"

void LoadBackupModule() {}
void UnloadBackupModule() {}
bool BackupOperationAvailable(int) { return false; }

BackupDispatchEntry BkDispatch = nullptr;

int BackupDispatch(int operation, HWND window, uint32_t flags) {
  if (!BkDispatch) return -1;
  TPluginFpuBracket bracket;
  return BkDispatch(operation, window, flags, nullptr, nullptr);
}

namespace {

// The occasion goes to the top byte of the flags; 0x10 marks a switch of
// the data folder.
enum : uint32_t { kOccasionStart = 2, kOccasionExit = 3, kFlagsStart = 0x02, kFlagsExit = 0x0A, kFlagSwitch = 0x10 };

uint32_t OccasionFlags(uint32_t occasion, uint32_t low) { return occasion << 24 | low; }

constexpr uint16_t kTextOpenSourceTitle = 14754;

}  // namespace

void BackupAtExit(bool databaseSwitch) {
  BackupDispatch(1, MainWindowHandle(),
                 OccasionFlags(kOccasionExit, databaseSwitch ? kFlagsStart | kFlagSwitch : kFlagsExit));
}

void BackupAtStart(bool databaseSwitch) {
  BackupDispatch(1, MainWindowHandle(), OccasionFlags(kOccasionStart, kFlagsStart | (databaseSwitch ? kFlagSwitch : 0)));
}

void RunBackupOperation(int operation, HWND) {
  // The start, exit and periodic operations run silently when there is no
  // module; only a user's request is answered.
  if (operation >= 1 && operation <= 3) ShowServicePending();
}

void ShowStartupTip() {}
void ReadStartInf() {}
void SettleLegalReference() {}
void RunEngineConfigCheck(HWND) {}
void ReadDeploySettings() { InitStartFolder(); }

void OpenSourceFileCommand() {
  std::string path;
  if (!ChooseLibrarySource(nullptr, std::string(LoadResString(kTextOpenSourceTitle).View()), path)) return;
  AddRecentSource(path);
  OpenSourceFile(path, nullptr);
}

void OpenDealerFile() { ShowServicePending(); }
void ShowDatabaseInfo() { ShowServicePending(); }
void ShowSystemInfo() { ShowServicePending(); }
void LegalReferenceCommand(uint16_t) { ShowServicePending(); }
bool LegalReferenceConfigured() { return false; }
void StartXmlExportProgram() { ShowServicePending(); }

void ShowAboutBox(HWND mainWindow) {
  if (auto about = LocaleEntry<AboutMsgProc>("ABOUTMSG"))
    about(mainWindow);
  else
    ShowServicePending();
}


