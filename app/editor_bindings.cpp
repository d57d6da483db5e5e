// What the document editors ask of the shell: the edit popup, help and find
// in files; the other entries of their hook table wait for the parts that
// serve them.
#include "app/editor_bindings.h"

#include <string>

#include "app/accounting_app.h"
#include "app/main_window.h"
#include "app/menu_operations.h"
#include "app/shell_services.h"
#include "blanks/editor/universal_editor.h"
#include "editors/editor_services.h"

void BindEditorHooks() {
  EditorHooks.Popup = [](TUniversalEditor& editor, POINT screen) { ShowEditPopupMenu(editor.HWnd, screen); };
  EditorHooks.Help = [](int context) { ShowHelpTopic(static_cast<int16_t>(context)); };
  EditorHooks.FindInFiles = [](const std::string& word) {
    TAccountingApp* app = AccountingApp();
    FindInFiles(app != nullptr ? app->MainFrame() : nullptr, ShortStr(word));
  };
}
