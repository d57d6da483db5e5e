// The shell's services of parts still to come, in their waiting form.
#include "app/shell_services.h"

#include "app/config_file.h"
#include "app/data_folders.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "outside/lvlocale/lvlocale.h"
#include "ui/service_pending.h"

void LoadBackupModule() {}
void UnloadBackupModule() {}
bool BackupOperationAvailable(int) { return false; }

void RunBackupOperation(int operation, HWND) {
  // The start, exit and periodic operations run silently when there is no
  // module; only a user's request is answered.
  if (operation >= 1 && operation <= 3) ShowServicePending();
}

void PrepareGuideControl() {}
void ReleaseGuideControl() {}
void ShowStartupTip() {}
void ReadStartInf() {}
void SettleLegalReference() {}
void RunEngineConfigCheck(HWND) {}
void ReadDeploySettings() { InitStartFolder(); }

void OpenCalculator() { ShowServicePending(); }
void WorkingPeriodDialog() { ShowServicePending(); }
void RunSettingsDialog(int) { ShowServicePending(); }
void OpenSourceFileCommand() { ShowServicePending(); }
void FileOptionsCommand(int, HWND) { ShowServicePending(); }
void OpenDealerFile() { ShowServicePending(); }
void OpenGuide(const ShortStr&) { ShowServicePending(); }
bool GuideAvailable() { return false; }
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

void ShowHelpTopic(int16_t helpId) {
  if (helpId != -13) ShowServicePending();
}

