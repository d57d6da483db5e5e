// What the scripts' control words and actions reach in the application:
// closing and restarting, the configuration file, batch steps, menu
// reloading, help links, and the plug-in's folder and file services.
#include "app/script_system_services.h"

#include "app/accounting_app.h"
#include "app/backup_module.h"
#include "app/config_file.h"
#include "app/env_plugin.h"
#include "app/env_plugin_files.h"
#include "app/guide_window.h"
#include "app/shell_options.h"
#include "app/user_menu_nodes.h"
#include "core/save_result.h"
#include "script/builtins/builtin_host.h"
#include "ui/application_base.h"

void BindScriptControlServices() {
  BuiltinHost.RequestClose = [](std::uint16_t code) {
    if (Application) Application->RequestClose(code);
  };
  // A save that failed (with its global filter's preset) is told, with
  // where its changes were kept, as the exit tells it.
  BuiltinHost.SaveConfiguration = [] { ReportFailedSaves({SaveConfigFile(), LastFilterPresetSave()}); };
  BuiltinHost.RunBatchStep = RunBatchSwitches;
  BuiltinHost.ReloadMenus = ReloadMenusOnRequest;
  // "lv:" runs a link command, "*" a guide command, any other text is a
  // page of the help and guide window.
  BuiltinHost.OpenHelpLink = [](const ShortStr& text) { OpenGuide(text); };
  BuiltinHost.RestartProgram = [](bool force) { RestartByBackupModule(force); };
  BuiltinHost.CopyFolder = PluginCopyDir;
  BuiltinHost.DeleteFolder = PluginDeleteDir;
  BuiltinHost.FolderContent = PluginFolderContent;
  BuiltinHost.FileAttributes = PluginFileAttributes;
  BuiltinHost.WildcardMatch = PluginWildcardMatch;
}
