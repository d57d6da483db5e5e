// The shell's own small services: opening a source file and the about box.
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

namespace {

constexpr uint16_t kTextOpenSourceTitle = 14754;

}  // namespace

void ReadDeploySettings() { InitStartFolder(); }

void OpenSourceFileCommand() {
  std::string path;
  if (!ChooseLibrarySource(nullptr, std::string(LoadResString(kTextOpenSourceTitle).View()), path)) return;
  AddRecentSource(path);
  OpenSourceFile(path, nullptr);
}

void ShowAboutBox(HWND mainWindow) {
  if (auto about = LocaleEntry<AboutMsgProc>("ABOUTMSG"))
    about(mainWindow);
  else
    ShowServicePending();
}

