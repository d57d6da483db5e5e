/*
 * Lists the application hooks in an embedded table and edits the library and routine bound to
 * each. The page holds the window, the window creates the list, and the list opens TAppHookDialog
 * for the current row. List and dialog work on the same TAppHookEntry, so there is no transfer
 * buffer. A changed binding is written with SetAppHookParts and followed by MarkChanged, which
 * sets the list's own flag and the program-wide AppHooksChanged.
 */
#include "app/settings_page_hooks.h"

#include <new>
#include <string>

#include "app/settings_dialog.h"
#include "app/settings_page_base.h"
#include "blanks/dialogs/lib_func_edit.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "reports/dialog_link.h"
#include "script/runtime/app_hooks.h"
#include "ui/dialog_utils.h"
#include "ui/input_fields.h"

namespace {

enum : uint16_t {
  kTextDescription = 22255,
  kTextLibrary = 22256,
  kTextRoutine = 22257,
  kTextHookDescription = 22259,
  // Shared with the blank's event dialog, which binds a routine the same way.
  kTextHookDialog = 22262,
};
constexpr int kHookHelp = 4010;
constexpr int kVisibleRows = 8;
// Routines of a hook's result type (low byte) and argument kind.
constexpr uint32_t kHookRoutines = 0x06C90000;

}  // namespace

// ---- the list ----

TAppHooksList::TAppHooksList(TWindowBase* parent) : TListTableView(parent, 0x70) { ViewKind = 2; }

const char* TAppHooksList::SettingsSection() { return "AppHooks"; }
bool TAppHooksList::LoadData() {
  // A table that already has entry 0 is used as it stands, so edits made in place are not read
  // over.
  if (!FindAppHook(0)) LoadAppHookTable();
  return true;
}
int TAppHooksList::RowCount() {
  // Counting stops at the first index without an entry, so every row below the result has one and
  // EntryAt can rely on the range.
  int count = 0;
  while (count < AppHookCount && FindAppHook(count)) ++count;
  return count;
}
int TAppHooksList::ColumnCount() { return 3; }
TAppHookEntry* TAppHooksList::EntryAt(int row) { return row >= 0 && row < RowCount() ? FindAppHook(row) : nullptr; }

TStringValueNode* TAppHooksList::RowItems(int row) {
  std::string texts[3];
  int32_t values[3] = {0, 0, 0};
  if (row == kHeaderRow) {
    texts[0] = ResText(kTextDescription);
    texts[1] = ResText(kTextLibrary);
    texts[2] = ResText(kTextRoutine);
    values[0] = 0x50028;
    values[1] = values[2] = 0x1000F;
  } else {
    const TAppHookEntry* entry = EntryAt(row);
    if (!entry) return nullptr;
    ShortStr library, routine;
    AppHookParts(entry, library, routine, false);
    texts[0] = ResText(entry->DescriptionId);
    texts[1] = library.Str();
    texts[2] = routine.Str();
  }
  TListNode* list = nullptr;
  // Built from the last column to the first because each new node goes in front of the list, which
  // leaves the description at its head. A null node is skipped and the list so far kept.
  for (int i = 2; i >= 0; --i)
    if (TListNode* node = NewStringValueNode(ShortStr(texts[i]), values[i], list)) list = node;
  return static_cast<TStringValueNode*>(list);
}

bool TAppHooksList::CommandEnabled(uint16_t command) {
  TAppHookEntry* entry = EntryAt(CurRow);
  switch (command) {
    case cmEditRow:
    case cmOpenRow: return entry != nullptr;
    // Deleting only clears a binding, so it is offered just for a hook that has a routine; the row
    // itself stays.
    case cmDeleteSelection: return entry && !entry->RoutineView().empty();
    case cmNewRow:
    case 24321: return false;
    default: return TListTableView::CommandEnabled(command);
  }
}

void TAppHooksList::DoCommand(uint16_t& command) {
  switch (command) {
    case cmEditRow:
    case cmOpenRow: EditCurrent(); break;
    case cmDeleteSelection:
      // The same test as in CommandEnabled, so a command arriving for an unbound hook sets no
      // change flag and causes no reload.
      if (TAppHookEntry* entry = EntryAt(CurRow); entry && !entry->RoutineView().empty()) {
        SetAppHookParts(entry, ShortStr(), ShortStr());
        MarkChanged();
        TableViewReload(this);
      }
      break;
    case cmNewRow:
    case 24321: break;
    default: TListTableView::DoCommand(command); return;
  }
  // Reached by the commands handled here, including the refused ones; the default case returns
  // earlier and leaves the value to the base class.
  command = 0;
}

void TAppHooksList::MarkChanged() {
  Changed = true;
  AppHooksChanged = true;
}

void TAppHooksList::EditCurrent() {
  TAppHookEntry* entry = EntryAt(CurRow);
  if (!entry) return;
  TWindowBase* parent = WindowObjectFromHandle(TableViewFrame(this));
  auto* dialog = TDialog::CreateBuilt<TAppHookDialog>(parent, 30, 5, ResText(kTextHookDialog).c_str(), bkBottom, this,
                                                      entry);
  // By now the dialog's TransferAll has stored any change in the entry, so the table only has to
  // fetch its rows again.
  if (dialog && ExecDialogConfirmed(dialog, nullptr)) TableViewReload(this);
}

// ---- the window ----

TAppHooksWindow::TAppHooksWindow(TWindowBase* parent, uint8_t kind, const char* title)
    : TTableWindow(parent, kind, title) {}

TTableView* TAppHooksWindow::MakeTableView(void*) { return new (std::nothrow) TAppHooksList(this); }

// ---- the hook dialog ----

TAppHookDialog::TAppHookDialog(TWindowBase* parent, const char* templateName, int width, int height,
                               const char* title, uint8_t barKind, TAppHooksList* list, TAppHookEntry* entry)
    : TDialog(parent, templateName, width, height, title, barKind), Hooks(list), Entry(entry) {
  HelpContext = kHookHelp;
}

bool TAppHookDialog::BuildControls() {
  Description = new (std::nothrow) TInputField(this, 2, 2, 50, 1, 0x00FF);
  Library = new (std::nothrow) TInputField(this, 2, 5, 20, 4, 0x00FF);
  Routine = new (std::nothrow) TLibFuncEdit(this, 26, 5, 26);
  return Description && AddControl(Description, ResText(kTextHookDescription).c_str()) && Library &&
         AddControl(Library, ResText(kTextLibrary).c_str()) && Routine &&
         AddControl(Routine, ResText(kTextRoutine).c_str()) && AddStandardButtons(sbOk | sbCancel);
}

void TAppHookDialog::SetupControls() {
  TDialog::SetupControls();
  ShortStr library, routine;
  AppHookParts(Entry, library, routine, true);
  Description->SetText(LoadResString(Entry->DescriptionId));
  if (Description->HWnd) SendMessageA(Description->HWnd, EM_SETREADONLY, TRUE, 0);
  Library->SetText(library);
  Routine->SetText(routine);
  // The result type is merged into the low bits: a type of 3 gives 0x06C90003.
  Routine->SetFunction(kHookRoutines | Entry->ResultType, std::string(HeapStrView(Entry->ArgumentKind)));
  // Runs after the library text is set, so that the routine chooser gets the entry's library
  // before the user types anything.
  UpdateControls();
}

void TAppHookDialog::UpdateControls() {
  // The routine chooser looks in the library typed.
  if (Routine && Library && Library->HWnd) Routine->SetLibrary(Library->GetText().Str());
  TDialog::UpdateControls();
}

void TAppHookDialog::TransferAll(int direction) {
  TDialog::TransferAll(direction);
  if (direction != tdGetData || !Entry) return;
  ShortStr library, routine;
  // Split with the same last argument as in SetupControls, so untouched fields compare equal to
  // what was shown. Confirming without an edit then neither writes the entry nor marks the hooks
  // as changed.
  AppHookParts(Entry, library, routine, true);
  const ShortStr typedLibrary = Library->GetText(), typedRoutine = Routine->GetText();
  if (typedLibrary.View() != library.View() || typedRoutine.View() != routine.View()) {
    SetAppHookParts(Entry, typedLibrary, typedRoutine);
    Hooks->MarkChanged();
  }
}

// ---- the page ----

bool TAppHooksPage::BuildControls() {
  Window = TTableWindow::CreateEmbedded<TAppHooksWindow>(this, nullptr);
  return Window && PlaceRecordControl(*this, Window, 1, 1, kVisibleRows, nullptr);
}

bool TAppHooksPage::Dispatch(TMessage& msg) {
  // WM_SIZE carries the client width and height in LParam. With a width of 600 and the table at X
  // 8, it becomes 600 - 2 * 8 = 584 wide. The message still goes on to TDialog.
  if (msg.Message == WM_SIZE) FitTableToPage(*this, Window, 0, LOWORD(msg.LParam), HIWORD(msg.LParam));
  return TDialog::Dispatch(msg);
}
