// What the scripts' control words and actions reach in the application:
// closing, the configuration file, batch steps, menu reloading, link
// commands of help links, and the plug-in's folder and file services.
#include "app/script_system_services.h"

#include <string_view>

#include "app/accounting_app.h"
#include "app/env_plugin.h"
#include "app/env_plugin_files.h"
#include "app/link_command.h"
#include "app/shell_options.h"
#include "app/user_menu_nodes.h"
#include "script/builtins/builtin_host.h"
#include "ui/application_base.h"

namespace {

void OpenHelpLink(const ShortStr& text) {
  const std::string_view link = text.View();
  // The help and guide window takes the other texts once it is built.
  if (link.size() >= 3 && (link[0] == 'l' || link[0] == 'L') && (link[1] == 'v' || link[1] == 'V') && link[2] == ':')
    RunLinkCommand(ShortStr(link.substr(3)));
}

}  // namespace

void BindScriptControlServices() {
  BuiltinHost.RequestClose = [](std::uint16_t code) {
    if (Application) Application->RequestClose(code);
  };
  BuiltinHost.SaveConfiguration = SaveConfigFile;
  BuiltinHost.RunBatchStep = RunBatchSwitches;
  BuiltinHost.ReloadMenus = ReloadMenusOnRequest;
  BuiltinHost.OpenHelpLink = OpenHelpLink;
  BuiltinHost.CopyFolder = PluginCopyDir;
  BuiltinHost.DeleteFolder = PluginDeleteDir;
  BuiltinHost.FolderContent = PluginFolderContent;
  BuiltinHost.FileAttributes = PluginFileAttributes;
  BuiltinHost.WildcardMatch = PluginWildcardMatch;
}
