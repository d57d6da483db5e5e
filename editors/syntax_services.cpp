// The syntax file and colours: what the shell asks of them at start, after
// the database opens, at the end, and the repaint of open editors.
#include <windows.h>

#include <string_view>

#include "blanks/editor/universal_editor.h"
#include "core/app_ini.h"
#include "editors/editor_services.h"
#include "editors/highlight_painter.h"
#include "editors/highlight_scheme.h"
#include "editors/syntax_words.h"
#include "editors/textpane_binding.h"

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
  ReloadTuneSettings();
  return LoadSyntaxWords(name.Str()) && ProgramSyntaxWords() != nullptr;
}

void ApplySyntaxSettings() { AddMacroWords(); }

TSaveResult FreeSyntaxData() {
  SetProgramHighlightScheme(nullptr);
  FreeSyntaxWords();
  return StoreTuneSettings();
}

void RepaintEditorWindows() { EnumThreadWindows(GetCurrentThreadId(), RepaintEditorsOf, 0); }
