// The shell's own small services: opening a source file and the about box.
#include "app/shell_services.h"

#include "app/config_file.h"
#include "app/data_folders.h"
#include "app/env_plugin.h"
#include "app/recent_lists.h"
#include "app/script_programs.h"
#include "editors/source_opening.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "outside/lvlocale/lvlocale.h"
#include "ui/application_base.h"
#include "ui/file_dialogs.h"
#include "ui/service_pending.h"

namespace {

// Lets the user pick a source file and open it in an editor, and shows the about box. Both open
// commands get a path from a chooser, stop without a message when it returns false, and enter the
// path among the recent sources before opening it.
constexpr uint16_t kTextOpenSourceTitle = 22182, kTextAllFiles = 14757, kTextSourceFiles = 22183,
                   kTextSourceEditorTitle = 22027, kTextOpenFileTitle = 14754;

}  // namespace

void ReadDeploySettings() { InitStartFolder(); }

bool ChooseSourceFile(TWindowBase* owner, std::string& path) {
  // The source filter is added last so that it is listed first.
  TStringNode* filters = AddFileFilter(LoadResString(kTextAllFiles), ShortStr("*"), nullptr);
  filters = AddFileFilter(LoadResString(kTextSourceFiles), ShortStr("SRC"), filters);
  int filterIndex = 1;
  ShortStr name = ResolveSourcePath(ShortStr("*"));
  // name goes in as the starting pattern and is read back as the choice. path is written only
  // after the dialog succeeds, so a cancel leaves the caller's string as it was.
  if (!RunFileDialog(owner, LoadResString(kTextOpenSourceTitle), filters, filterIndex, fdOpenOrCreate, name))
    return false;
  ShortStr full;
  ExpandPath(name, full);
  path = UpperShort(full).Str();
  return true;
}

void OpenSourceFileCommand() {
  std::string path;
  if (!ChooseSourceFile(nullptr, path)) return;
  AddRecentSource(path);
  OpenLibrarySource(path, LoadResString(kTextSourceEditorTitle).Str(), nullptr);
}

void OpenLibrarySourceCommand() {
  std::string path;
  if (!ChooseLibrarySource(nullptr, LoadResString(kTextOpenFileTitle).Str(), path)) return;
  AddRecentSource(path);
  OpenSourceFile(path, nullptr);
}

void ShowAboutBox(HWND mainWindow) {
  // The entry is looked up by name at each call; when the lookup yields null, the pending notice
  // is shown instead.
  if (auto about = LocaleEntry<AboutMsgProc>("ABOUTMSG"))
    about(mainWindow);
  else
    ShowServicePending();
}

