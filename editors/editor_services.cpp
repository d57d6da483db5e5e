// The editors' services to the shell.
#include "editors/editor_services.h"

#include "blanks/editor/universal_editor.h"
#include "core/app_ini.h"
#include "core/process_utils.h"
#include "editors/highlight_painter.h"
#include "editors/highlight_scheme.h"
#include "editors/syntax_words.h"
#include "ui/service_pending.h"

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
bool LoadFindControl() { return false; }
void SaveFindPaneSettings() {}
void UnloadFindControl() {}
bool FindControlLoaded() { return false; }
bool FindInFilesAvailable() { return false; }
void FindInFiles(TWindowBase*, const ShortStr&) { ShowServicePending(); }
void OpenFindPane() { ShowServicePending(); }
void SearchBlanks() { ShowServicePending(); }
void SearchLibraries() { ShowServicePending(); }
