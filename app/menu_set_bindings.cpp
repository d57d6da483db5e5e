// The sets of the universal editors (blank editor, viewing machine, blank
// formulae window, library editors) read their window's state each time
// they turn on: a blank read again or opened read-only, its compile flag,
// the rights of the user now logged in.
#include "app/menu_set_bindings.h"

#include <memory>

#include "accounting/user_table.h"
#include "app/window_menu_sets.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/editor/editor_hooks.h"
#include "blanks/editor/formulae_window.h"
#include "blanks/model/blank_header.h"
#include "reports/ext_action_hooks.h"

namespace {

// The user right that lets a filled blank be opened in the blank editor.
constexpr std::int32_t kRightEditBlanks = 4;

TMenuSetState EditorMenuState(TUniversalEditor& editor) {
  TMenuSetState state;
  state.MayEdit = CurrentUserHasFlag(kRightEditBlanks);
  state.CompileEnabled = true;  // a source program compiles
  if (auto* blank = dynamic_cast<TBlankEditor*>(&editor)) {
    state.ReadOnly = blank->ReadOnly;
    state.UsesCompiler = BlankUsesCompiler(blank->Blank.Header);
  }
  if (auto* formulae = dynamic_cast<TBlankFormulae*>(&editor))
    state.CompileEnabled = formulae->BlankEditor && BlankUsesCompiler(formulae->BlankEditor->Blank.Header);
  return state;
}

std::unique_ptr<TViewCommandSet> EditorMenuSet(TUniversalEditor& editor) {
  const int set = editor.ActionMenuSet();
  if (set == 0) return nullptr;
  // The set lives inside the editor and is asked only while it does.
  return CreateWindowMenuSet(set, editor.HWnd, [&editor] { return EditorMenuState(editor); });
}

// The sets of the report windows take no state.
std::unique_ptr<TViewCommandSet> ReportMenuSet(int set, HWND owner) {
  static_assert(kJournalMenuSet == kSetJournal && kChartMenuSet == kSetChartOfAccounts &&
                kMessageWindowMenuSet == kSetErrorWindow);
  if (set != kSetJournal && set != kSetChartOfAccounts && set != kSetErrorWindow) return nullptr;
  return CreateWindowMenuSet(set, owner);
}

}  // namespace

void BindWindowMenuSets() {
  EditorHooks.CreateActionMenu = &EditorMenuSet;
  EditorHooks.FillActionItems = [](TViewCommandSet& set) {
    if (auto* menu = dynamic_cast<TExtActionMenu*>(&set)) RefreshPositionList(*menu);
  };
  ReportExtActions.CreateMenuSet = &ReportMenuSet;
}
