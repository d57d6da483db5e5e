// The editors' and find tools' services to the shell.
#include "editors/editor_services.h"

#include "blanks/dialogs/events_dialog.h"
#include "blanks/editor/universal_editor.h"
#include "core/app_ini.h"
#include "core/process_utils.h"
#include "editors/find_commands.h"
#include "editors/find_log.h"
#include "editors/find_tools.h"
#include "editors/highlight_painter.h"
#include "editors/highlight_scheme.h"
#include "editors/syntax_words.h"
#include "reports/file_find_ready.h"
#include "script/runtime/script_host.h"
#include "ui/application_base.h"
#include "ui/window_base.h"

namespace {

BOOL CALLBACK RepaintIfEditor(HWND window, LPARAM) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::string_view(name) == TUniversalEditor::kClassName)
    SendMessageA(window, WM_COMMAND, cmRepaintAll, 0);
  return TRUE;
}

BOOL CALLBACK RepaintEditorsOf(HWND window, LPARAM) {
  RepaintIfEditor(window, 0);
  EnumChildWindows(window, RepaintIfEditor, 0);
  return TRUE;
}

}  // namespace

bool LoadSyntaxFile() {
  THighlightScheme scheme;
  LoadHighlightScheme(&scheme);
  SetProgramHighlightScheme(&scheme);
  const ShortStr name = AppIniReadString(ShortStr("OPTIONAL"), ShortStr("SyntaxFile"), ShortStr("LVW.SNX"));
  InstallHighlightPainter();
  return LoadSyntaxWords(name.Str()) && ProgramSyntaxWords() != nullptr;
}

void ApplySyntaxSettings() { AddMacroWords(); }

void FreeSyntaxData() {
  SetProgramHighlightScheme(nullptr);
  FreeSyntaxWords();
}

void RepaintEditorWindows() { EnumThreadWindows(GetCurrentThreadId(), RepaintEditorsOf, 0); }

bool LoadEditorControl() { return false; }
void UnloadEditorControl() {}
bool EditorControlLoaded() { return false; }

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
void SaveFindPaneSettings() { StopFindTools(); }
void UnloadFindControl() { FreeFindTools(); }
bool FindControlLoaded() { return FindToolsLoaded(); }
bool FindInFilesAvailable() { return FileFindReady(); }
void FindInFiles(TWindowBase* parent, const ShortStr& text) {
  StartFileFind(parent != nullptr ? parent->HWnd : MainWindowHandle(), text);
}
void OpenFindPane() { ShowFileFindOutput(); }
void ShowDebugPane() { ShowDebugOutput(); }
void ShowResultsPane() { ShowFileFindOutput(); }
