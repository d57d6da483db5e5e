// The dialogs of the journal-order forms: the properties dialog of a form
// of the list and the four smaller dialogs that edit the default form of a
// record window kind. One dialog type serves all of them; which fields it
// shows is its layout.
#include <functional>
#include <new>

#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "reports/zo_form_window.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"
#include "ui/value_fields.h"

namespace {

// Edits a journal-order form through a plain copy of its fields. FieldsOf fills the copy,
// SetupControls shows it, EndModal reads the controls back at OK, and the entry changes only after
// that. EditZOFormProperties writes the entry from a Store callback while the dialog is still
// open, so the callback can refuse. EditObjectByKind has no callback and writes after the dialog
// has closed. The layout decides which controls exist, and the dialog's methods test the optional
// ones before use.
enum : uint16_t {
  kTextDialogTitle = 14492,
  kTextName = 14405,
  kTextKind = 14497,
  kTextAccounts = 14498,
  kTextShow = 14499,
  kTextBreakdown = 14507,
  kTextByPeriods = 14508,
  kTextNoBreakdown = 14509,
  kTextPeriodKind = 14522,
  kTextLevel1 = 14572,
  kTextLevel2 = 14510,
};
// The eight boxes, bit 0x01 first.
constexpr uint16_t kBoxTexts[] = {14500, 14502, 14501, 14503, 14505, 14504, 14563, 15304};
// Help contexts of the kind dialogs (kinds 0 to 4).
constexpr int16_t kKindHelp[kZOFormWindowKinds] = {606, 607, 605, 608, 604};
// Kinds 0 to 2 keep this second level.
constexpr int16_t kKindDialogLevel2 = 10;

// Box 0x02 depends on 0x01 and box 0x08 on 0x04.
constexpr uint16_t kDebitSide = 0x01, kDebitCorrespondents = 0x02, kCreditSide = 0x04, kCreditCorrespondents = 0x08;

// Splits the option word for the controls: Options 0x102F gives Boxes 0x2F and NoBreakdown 1. The
// texts are cut to the lengths the input fields are created with.
TZOFormFields FieldsOf(const TZOForm& entry) {
  TZOFormFields fields;
  fields.Name = entry.Name;
  fields.Name.CutAt(kZOFormNameMax);
  fields.Kind = entry.Kind;
  fields.Accounts = entry.Accounts;
  fields.Accounts.CutAt(kZOFormAccountsMax);
  fields.Boxes = entry.Options & kZOFormBoxBits;
  fields.NoBreakdown = (entry.Options & kZOFormNoBreakdown) ? 1 : 0;
  fields.PeriodKind = entry.PeriodKind;
  fields.Level1 = uint16_t(entry.Level1);
  fields.Level2 = uint16_t(entry.Level2);
  return fields;
}

// Options from the boxes; the bits no dialog edits pass through.
uint16_t OptionsOf(uint16_t kept, uint16_t boxes, bool noBreakdown) {
  // The mask clears bits 0 to 7 and bit 12 and leaves the rest. Kept 0x112F with boxes 0x03 and a
  // breakdown gives 0x0100 | 0x03 = 0x0103.
  uint16_t options = uint16_t((kept & ~(kZOFormBoxBits | kZOFormNoBreakdown)) | (boxes & kZOFormBoxBits));
  if (noBreakdown) options |= kZOFormNoBreakdown;
  return options;
}

TStringNode* KindNames() {
  TListNode* list = nullptr;
  // A new node goes in front of the list, so the loop runs from the last kind to the first. The
  // position in the list is then the kind number that the combo box transfers.
  for (int kind = kZOFormKindCount - 1; kind >= 0; --kind) list = NewResStringNode(ZOFormKindNameId(kind), list);
  return static_cast<TStringNode*>(list);
}

TStringNode* PeriodKindNames() {
  TListNode* list = nullptr;
  // Built backwards for the same reason: list position 0 must be period kind 0.
  for (int kind = kZOFormPeriodKinds - 1; kind >= 0; --kind)
    list = NewResStringNode(uint16_t(kTextFirstZOPeriodKind + kind), list);
  return static_cast<TStringNode*>(list);
}

}  // namespace

TZOFormDialog::TZOFormDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                             uint8_t barKind, const TZOFormLayout& layout, const TZOFormFields& fields)
    : TDialog(parent, templateName, width, height, title, barKind), Layout(layout), Fields(fields) {}

bool TZOFormDialog::BuildControls() {
  // Lines are handed out from the top as the layout asks for fields. With all of them, Name is at
  // 2, Kind at 5, Accounts at 8 and the boxes at 10. The right column then starts at 12 and goes
  // on at 15, 18 and 21. A field left out moves the later ones up.
  int line = 2;
  if (Layout.Name) {
    Name = TInputField::CreatePlain(this, 2, line, kZOFormNameMax);
    if (!Name || !AddControl(Name, ResText(kTextName).c_str())) return false;
    line += 3;
  }
  if (Layout.Kind) {
    Kind = TComboField::CreateDropDownList(this, 2, line, KindNames());
    if (!Kind || !AddControl(Kind, ResText(kTextKind).c_str())) return false;
    line += 3;
  }
  if (Layout.Accounts) {
    Accounts = new (std::nothrow) TIntValueField(this, 2, line, 35, kZOFormAccountsMax);
    if (!Accounts || !AddControl(Accounts, ResText(kTextAccounts).c_str())) return false;
    line += 2;
  }
  TStringNode* boxes = nullptr;
  // Item i of the group stands for bit i of the option word, so the order of kBoxTexts is part of
  // the stored format.
  for (int i = 7; i >= 0; --i) boxes = NewResStringNode(kBoxTexts[i], boxes);
  Boxes = CreateCheckBoxGroup(this, 2, line, boxes, ResText(kTextShow).c_str(), false);
  if (!Boxes || !AddControl(Boxes, nullptr)) return false;
  int right = line + 2;
  if (Layout.Breakdown) {
    // The order of the two texts gives NoBreakdown its meaning: choice 0 is by periods, choice 1
    // is no breakdown.
    Breakdown = TComboField::CreateDropDownList(this, 40, right, ResTextList({kTextByPeriods, kTextNoBreakdown}));
    if (!Breakdown || !AddControl(Breakdown, ResText(kTextBreakdown).c_str())) return false;
    right += 3;
  }
  if (Layout.Period) {
    Period = TComboField::CreateDropDownList(this, 40, right, PeriodKindNames());
    if (!Period || !AddControl(Period, ResText(kTextPeriodKind).c_str())) return false;
    right += 3;
  }
  if (Layout.Level1) {
    Level1 = new (std::nothrow) TRangedNumberField(this, 40, right);
    if (!Level1 || !AddControl(Level1, ResText(kTextLevel1).c_str())) return false;
    right += 3;
  }
  if (Layout.Level2) {
    Level2 = new (std::nothrow) TRangedNumberField(this, 40, right);
    if (!Level2 || !AddControl(Level2, ResText(kTextLevel2).c_str())) return false;
  }
  return AddStandardButtons(sbOk | sbCancel);
}

void TZOFormDialog::SetupControls() {
  TDialog::SetupControls();
  TZOFormFields& f = Fields;
  if (Name) Name->SetText(f.Name);
  if (Kind) Kind->TransferData(&f.Kind, tdSetData);
  if (Accounts) Accounts->SetText(f.Accounts);
  // The boxes are used without a test because BuildControls makes them for every layout and fails
  // if it cannot.
  Boxes->SetData(f.Boxes);
  if (Breakdown) Breakdown->TransferData(&f.NoBreakdown, tdSetData);
  if (Period) Period->TransferData(&f.PeriodKind, tdSetData);
  if (Level1) Level1->TransferData(&f.Level1, tdSetData);
  if (Level2) Level2->TransferData(&f.Level2, tdSetData);
  // A fixed account is still shown and still read back at OK; the user just cannot change it.
  if (Accounts && Layout.AccountsFixed) EnableControl(Accounts, false);
  Relayout();
}

void TZOFormDialog::UpdateControls() {
  TDialog::UpdateControls();
  // This can be called before the group has a window; there is nothing to read then.
  if (!Boxes || !Boxes->HWnd) return;
  uint16_t boxes = Boxes->GetData();
  // The state as shown is remembered, so the group is written again only if a dependent box has to
  // be cleared. Boxes 0x0B become 0x03: 0x01 is set and keeps 0x02, while 0x04 is clear and drops
  // 0x08.
  const uint16_t shown = boxes;
  if (!(boxes & kDebitSide)) boxes &= uint16_t(~kDebitCorrespondents);
  if (!(boxes & kCreditSide)) boxes &= uint16_t(~kCreditCorrespondents);
  if (boxes != shown) Boxes->SetData(boxes);
  Boxes->EnableItems(kDebitCorrespondents, (boxes & kDebitSide) != 0);
  Boxes->EnableItems(kCreditCorrespondents, (boxes & kCreditSide) != 0);
  if (Breakdown && Period) {
    uint16_t noBreakdown = 0;
    Breakdown->TransferData(&noBreakdown, tdGetData);
    // The period kind has no use without a breakdown. It is disabled but keeps its value, and
    // EndModal still reads it.
    EnableControl(Period, noBreakdown == 0);
  }
}

void TZOFormDialog::EndModal(int result) {
  // The controls are read while they still exist.
  if (HWnd && result == IDOK) {
    TZOFormFields& f = Fields;
    if (Name) f.Name = Name->GetText();
    if (Kind) Kind->TransferData(&f.Kind, tdGetData);
    if (Accounts) f.Accounts = Accounts->GetText();
    f.Boxes = Boxes->GetData();
    if (Breakdown) Breakdown->TransferData(&f.NoBreakdown, tdGetData);
    if (Period) Period->TransferData(&f.PeriodKind, tdGetData);
    if (Level1) Level1->TransferData(&f.Level1, tdGetData);
    if (Level2) Level2->TransferData(&f.Level2, tdGetData);
    // A refusal returns before the base call, so the dialog stays open with the typed values in
    // its controls.
    if (Store && !Store(f)) return;
  }
  TDialog::EndModal(result);
}

namespace {

// Runs the dialog; the fields as the user left them, false on Cancel.
bool RunFormDialog(TWindowBase* parent, const std::string& title, int16_t help, const TZOFormLayout& layout,
                   TZOFormFields& fields, std::function<bool(const TZOFormFields&)> store = nullptr) {
  auto* dialog = TDialog::CreateBuilt<TZOFormDialog>(parent, 30, 5, title.c_str(), bkBottom, layout, fields);
  if (!dialog) return false;
  dialog->HelpContext = help;
  dialog->Store = std::move(store);
  const int result = ExecDialogWithData(dialog, nullptr);
  // The dialog object may be gone after the modal run, so it is tested before its fields are
  // copied and again before it is disposed of. The copy must come first.
  if (result == IDOK && IsValidPtr(dialog)) fields = dialog->Fields;
  if (IsValidPtr(dialog)) DisposeObject(dialog);
  return result == IDOK;
}

}  // namespace

bool EditZOFormProperties(TZOFormTable* view, bool newEntry) {
  if (!view) return false;
  std::unique_ptr<TZOForm> made;
  TZOForm* entry = nullptr;
  if (newEntry) {
    // At the level of kinds no kind has been entered yet, so a new form starts as kind 0; inside a
    // kind it takes that kind.
    made = TZOForm::CreateNew(uint8_t(TableViewLevel(view) == 0 ? 0 : view->CurrentKind));
    // The local pointer owns a new entry until it is stored, so Cancel frees it. The plain pointer
    // stays good after the move into the list, since the object itself does not move.
    entry = made.get();
  } else {
    entry = view->CurrentEntry();
  }
  if (!entry) return false;
  TZOFormFields fields = FieldsOf(*entry);
  TZOFormLayout layout;
  layout.Name = layout.Kind = layout.Accounts = layout.Breakdown = layout.Period = layout.Level1 = layout.Level2 = true;
  TWindowBase* parent = WindowObjectFromHandle(TableViewFrame(view));
  // Stored at OK: a form gone while the dialog ran (another list deleted it)
  // keeps the dialog open, so what was typed is not lost.
  const auto store = [&](const TZOFormFields& typed) {
    // The old pointer is only compared, not followed, because its form may have been deleted.
    if (!newEntry && view->CurrentEntry() != entry) {
      SystemBeep(MB_ICONEXCLAMATION);
      return false;
    }
    entry->Name = typed.Name;
    entry->Accounts = typed.Accounts;
    entry->Kind = uint8_t(typed.Kind);
    entry->PeriodKind = uint8_t(typed.PeriodKind);
    entry->Level1 = int16_t(typed.Level1);
    entry->Level2 = int16_t(typed.Level2);
    entry->Options = OptionsOf(entry->Options, typed.Boxes, typed.NoBreakdown != 0);
    // The insertion comes after the fields are filled, because Insert finds the place by the name.
    if (newEntry) ZOFormList.Insert(std::move(made));
    ZOFormList.Modified = true;
    // An embedded list is reloaded directly; the posted notice makes the list views that receive
    // it reload in DoCommand.
    if (view->Embedded) TableViewReload(view);
    PostAppCommand(cmZOFormsChanged);
    return true;
  };
  return RunFormDialog(parent, ResText(kTextDialogTitle), kZOFormDialogHelp, layout, fields, store);
}

// Edits an entry the caller holds, for kinds 0 to 4 only. It changes the entry after OK, and
// neither marks the program's list as modified nor posts a notice.
bool EditObjectByKind(TWindowBase* parent, TZOForm* entry, int kind, bool accountsFixed) {
  if (!entry || kind < 0 || kind >= kZOFormWindowKinds) return false;
  TZOFormFields fields = FieldsOf(*entry);
  TZOFormLayout layout;
  layout.AccountsFixed = accountsFixed;
  // Kinds 0 to 2 show the accounts, the period kind and the first level; kind 3 shows the accounts
  // and both levels; kind 4 shows the first level. The boxes appear in each case.
  layout.Accounts = kind <= 3;
  layout.Period = kind <= 2;
  layout.Level1 = true;
  layout.Level2 = kind == 3;
  const uint16_t nameId = ZOFormDefaultNameId(kind);
  // The general ledger of all accounts has no parent window.
  if (kind == 4) parent = nullptr;
  if (!RunFormDialog(parent, ResText(nameId), kKindHelp[kind], layout, fields)) return false;
  entry->Name = LoadResString(nameId);
  entry->Kind = uint8_t(kind);
  // Kind 4 covers all accounts, so an account text left in the entry is dropped.
  entry->Accounts = kind == 4 ? ShortStr() : fields.Accounts;
  entry->Level1 = int16_t(fields.Level1);
  if (kind <= 2) {
    // This layout has no breakdown field, so the entry's own no-breakdown bit is handed on;
    // passing false would clear it.
    entry->Options = OptionsOf(entry->Options, fields.Boxes, (entry->Options & kZOFormNoBreakdown) != 0);
    entry->PeriodKind = uint8_t(fields.PeriodKind);
    entry->Level2 = kKindDialogLevel2;
  } else {
    // Kinds 3 and 4 always go without a breakdown, and their period kind stays untouched.
    entry->Options = OptionsOf(entry->Options, fields.Boxes, true);
    // Kind 4 asks for one level and uses it for both: a typed 3 is stored as Level1 3 and Level2
    // 3.
    entry->Level2 = kind == 3 ? int16_t(fields.Level2) : int16_t(fields.Level1);
  }
  return true;
}
