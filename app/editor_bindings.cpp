// What the document editors ask of the shell: the edit popup, help, find
// in files and printing; the other entries of their hook table wait for the
// parts that serve them.
#include "app/editor_bindings.h"

#include <string>

#include "app/accounting_app.h"
#include "app/main_window.h"
#include "app/menu_operations.h"
#include "app/shell_services.h"
#include "blanks/editor/universal_editor.h"
#include "editors/editor_services.h"
#include "editors/lib_editor.h"
#include "editors/source_opening.h"
#include "app/script_programs.h"
#include "script/runtime/script_host.h"
#include "reports/page_setup.h"
#include "reports/page_view.h"
#include "reports/print_job.h"
#include "reports/print_preview.h"

namespace {

// The page title is the caption of the window showing the document.
std::string EditorTitle(const TUniversalEditor& editor) {
  char text[256] = {};
  HWND frame = GetParent(editor.HWnd);
  if (frame == nullptr || GetWindowTextA(frame, text, sizeof text) == 0) GetWindowTextA(editor.HWnd, text, sizeof text);
  return text;
}

}  // namespace

void BindEditorHooks() {
  LibEditorServices.CompileSource = [](HWND owner, const std::string& file, const std::string& name) {
    return CompileSourceFile(owner, ShortStr(file), ShortStr(name), false, true);
  };
  LibEditorServices.CompileAndRun = [](HWND owner, const std::string& file, const std::string& name) {
    return CompileAndRunSource(owner, ShortStr(file), ShortStr(name), false);
  };
  ScriptHost.OpenLogFile = [](const ShortStr& path, bool oem) { return OpenLogFile(path.Str(), oem, nullptr); };
  EditorHooks.Popup = [](TUniversalEditor& editor, POINT screen) { ShowEditPopupMenu(editor.HWnd, screen); };
  EditorHooks.Help = [](int context) { ShowHelpTopic(static_cast<int16_t>(context)); };
  EditorHooks.FindInFiles = [](const std::string& word) {
    TAccountingApp* app = AccountingApp();
    FindInFiles(app != nullptr ? app->MainFrame() : nullptr, ShortStr(word));
  };
  EditorHooks.Print = [](TUniversalEditor& editor, bool withDialog) {
    const std::string title = EditorTitle(editor);
    TPageView view(&editor, -1, ProgramPageSetup, title.c_str());
    TPrintJob job;
    job.Print(&editor, &view, withDialog);
    SetFocus(editor.HWnd);
  };
  EditorHooks.PrintPreview = [](TUniversalEditor& editor) {
    const std::string title = EditorTitle(editor);
    ShowPrintPreview(&editor, new TPageView(&editor, -1, ProgramPageSetup, title.c_str()));
  };
}
