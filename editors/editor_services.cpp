// The editors' and find tools' services to the shell.
#include "editors/editor_services.h"

#include "blanks/dialogs/events_dialog.h"
#include "core/process_utils.h"
#include "editors/find_commands.h"
#include "editors/find_log.h"
#include "editors/find_tools.h"
#include "editors/outside_formulae.h"
#include "editors/textpane_binding.h"
#include "reports/file_find_ready.h"
#include "script/runtime/script_host.h"
#include "ui/application_base.h"
#include "ui/window_base.h"

bool LoadEditorControl() {
  // A blank's formulae open in the outside editor while it is in use.
  InstallOutsideFormulaeLink();
  return CreateTextPaneLib();
}
void UnloadEditorControl() { FreeTextPaneLib(); }
bool EditorControlLoaded() { return TextPaneLoaded(); }

bool LoadFindControl() {
  // Scripts write to the find log and the debug pane with or without the
  // control (without it the pane lines go nowhere).
  ScriptHost.FindLogName = [](ShortStr& out) { out = GetFileFindLogName(); };
  ScriptHost.SetFindLogName = SetFileFindLogName;
  ScriptHost.OutputPaneWrite = [](const char* text) { DebugOutputLine(text ? text : ""); };
  FileFindReadyQuery = FileFindReady;
  // The events dialog's "open the handler" goes to the routine's definition.
  OpenLibraryFunction = [](const std::string& library, const std::string& function) {
    OpenRoutineLinkObject(TRoutineLink{ShortStr(library), ShortStr(function)});
  };
  return StartFindTools();
}
TSaveResult SaveFindPaneSettings() { return StopFindTools(); }
void UnloadFindControl() { FreeFindTools(); }
bool FindControlLoaded() { return FindToolsLoaded(); }
bool FindInFilesAvailable() { return FileFindReady(); }
void FindInFiles(TWindowBase* parent, const ShortStr& text) {
  StartFileFind(parent != nullptr ? parent->HWnd : MainWindowHandle(), text);
}
void OpenFindPane() { ShowFileFindOutput(); }
void ShowDebugPane() { ShowDebugOutput(); }
void ShowResultsPane() { ShowFileFindOutput(); }
