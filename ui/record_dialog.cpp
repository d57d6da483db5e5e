// The record dialog.
#include "ui/record_dialog.h"

#include "core/res_text.h"

// Browses and edits records through virtual load, store and move operations. Bar buttons and the
// page keys end in Navigate, which checks the fields, stores the current record, moves the view
// and loads the record found there. NewMode and OkDisabled carry the state between these steps,
// and UpdateControls turns them into enabled or disabled buttons.
TRecordDialog::TRecordDialog(TWindowBase* parent, const char* templateName, int width, int height,
                             const char* title, uint8_t barKind, TRecordView* view, bool single)
    : TDialog(parent, templateName, width, height, title, barKind), Single(single), View(view) {}

// Without a view nothing is added and the call still succeeds.
bool TRecordDialog::BuildControls() {
  if (View == nullptr) return true;
  if (Single) return AddBarButton(LoadResString(kTextRecordApply).Str().c_str(), kCmRecordApply, 0) != nullptr;
  return AddRecordMoveButtons(
      *this, {{"|<", kCmRecordFirst}, {"<", kCmRecordPrevious}, {">", kCmRecordNext}, {">|", kCmRecordLast}});
}

// A button the bar does not take is disposed of here; those added before it stay on the bar.
bool AddRecordMoveButtons(TDialog& dialog, std::initializer_list<TRecordMoveButton> buttons) {
  for (const TRecordMoveButton& b : buttons) {
    RECT rect{0, 0, 3 * dialog.CharWidth, dialog.ButtonHeight()};
    auto* button = new (std::nothrow) TDialogButton(&dialog, rect, b.Caption, kAutoControlId, 0, b.Command, 0);
    if (button == nullptr) return false;
    if (!dialog.AddButtonToBar(button)) {
      DisposeObject(button);
      return false;
    }
  }
  return true;
}

// ---- defaults ----
bool TRecordDialog::NewRecord() { return false; }
bool TRecordDialog::LoadRecord() { return true; }
bool TRecordDialog::StoreRecord() { return true; }
bool TRecordDialog::HasRecords() { return View != nullptr; }

bool TRecordDialog::CanMove(bool forward) {
  if (View == nullptr) return false;
  const int row = View->CurrentRow();
  return forward ? row + 1 < View->RowCount() : row > 0;
}

void TRecordDialog::Move(int kind) {
  if (View == nullptr) return;
  switch (kind) {
    case kMoveFirst: View->GoToRow(0); break;
    case kMovePrevious: View->StepRows(-1); break;
    case kMoveNext: View->StepRows(1); break;
    // An empty list is sent to row 0, not to -1.
    case kMoveLast: View->GoToRow(View->RowCount() > 0 ? View->RowCount() - 1 : 0); break;
    default: break;
  }
}

// The apply command is missing from the list because EnableBarButton switches it along with IDOK.
// Unlocking enables every listed command, whatever the position; UpdateControls sets them by
// position again.
void TRecordDialog::LockCommands(bool lock) {
  static constexpr uint16_t kLocked[] = {IDOK, IDCANCEL, kCmRecordFirst, kCmRecordPrevious, kCmRecordNext,
                                         kCmRecordLast};
  for (uint16_t command : kLocked)
    EnableBarButton(command, !lock);
}

void TRecordDialog::SetLoading(bool) {}
ShortStr TRecordDialog::Caption(bool) { return {}; }

// ---- records ----
template <class Call>
bool TRecordDialog::Disabled(Call call) {
  if (HWnd) EnableWindow(HWnd, FALSE);
  const bool ok = call();
  if (HWnd) EnableWindow(HWnd, TRUE);
  return ok;
}

bool TRecordDialog::BeginNewRecord() {
  // Cleared before the call, so NewRecord can set it again for its record.
  OkDisabled = false;
  return Disabled([this] { return NewRecord(); });
}

void TRecordDialog::LoadCurrent() {
  if (!HasRecords()) return;
  SetLoading(true);
  if (NewMode) {
    BeginNewRecord();
  } else {
    OkDisabled = false;
    // NewMode is set only if both the load fails and a new record can be begun.
    if (!Disabled([this] { return LoadRecord(); }) && BeginNewRecord()) NewMode = true;
  }
  SetLoading(false);
}

bool TRecordDialog::StoreCurrent() {
  LockCommands(true);
  const bool ok = Disabled([this] { return StoreRecord(); });
  LockCommands(false);
  return ok;
}

bool TRecordDialog::CanMoveEx(bool forward) { return !NewMode && CanMove(forward); }

bool TRecordDialog::Navigate(int kind) {
  const bool forward = kind == kMoveNext || kind == kMoveLast;
  // Cheap tests come first; the fields are validated only when there is somewhere to go.
  if (!HasRecords() || !CanMoveEx(forward) || !ValidateData() || !CanClose()) return false;
  bool moved = false;
  if (StoreCurrent()) {
    Move(kind);
    NewMode = false;
    LoadCurrent();
    moved = true;
  }
  // Layout and caption are renewed after a failed store as well.
  Relayout();
  RenewCaption();
  return moved;
}

void TRecordDialog::RenewCaption() {
  ShortStr text = Caption(NewMode);
  text.CutAt(127);
  if (!text.Empty() && HWnd) SetWindowTextA(HWnd, text.Str().c_str());
}

void TRecordDialog::RefreshView() {
  if (View != nullptr) View->Reload();
}

// ---- dialog ----
void TRecordDialog::SetupControls() {
  TDialog::SetupControls();
  LoadCurrent();
  RenewCaption();
}

// Returning early leaves the dialog open. Cancel, or a dialog without records, skips validation
// and storing.
void TRecordDialog::EndModal(int result) {
  if (result != IDCANCEL && HasRecords() && !(ValidateData() && StoreCurrent())) return;
  TDialog::EndModal(result);
}

void TRecordDialog::UpdateControls() {
  TDialog::UpdateControls();
  if (HasRecords()) {
    const bool forward = CanMoveEx(true);
    const bool back = CanMoveEx(false);
    EnableBarButton(kCmRecordNext, forward);
    EnableBarButton(kCmRecordLast, forward);
    EnableBarButton(kCmRecordPrevious, back);
    EnableBarButton(kCmRecordFirst, back);
  }
  EnableBarButton(IDOK, !OkDisabled);
}

// Apply stores like OK does, so it follows the state of OK; callers only need to switch IDOK.
void TRecordDialog::EnableBarButton(uint16_t command, bool enable) {
  TDialog::EnableBarButton(command, enable);
  if (command == IDOK) TDialog::EnableBarButton(kCmRecordApply, enable);
}

void TRecordDialog::OnBarButton(uint16_t& command) {
  switch (command) {
    case kCmRecordFirst: Navigate(kMoveFirst); break;
    case kCmRecordPrevious: Navigate(kMovePrevious); break;
    case kCmRecordNext: Navigate(kMoveNext); break;
    case kCmRecordLast: Navigate(kMoveLast); break;
    case kCmRecordApply:
      // Once stored, the dialog goes straight on to the next new record, with the focus back at
      // the first field.
      if (ValidateData() && CanClose() && StoreCurrent()) {
        FocusFirst();
        BeginNewRecord();
        Relayout();
      }
      break;
    default: TDialog::OnBarButton(command); return;
  }
  // Zero marks the command as used up; the default branch returns earlier and leaves that to the
  // inherited method.
  command = 0;
}

void TRecordDialog::OnKeyDown(TMessage& msg) {
  const auto key = uint16_t(msg.WParam);
  // The matching button is shown pressed while the move runs. The key is used up even if the move
  // is refused.
  if (HasRecords() && (key == VK_PRIOR || key == VK_NEXT)) {
    const uint16_t command = key == VK_PRIOR ? kCmRecordPrevious : kCmRecordNext;
    PressBarButton(command, true);
    Navigate(key == VK_PRIOR ? kMovePrevious : kMoveNext);
    PressBarButton(command, false);
    msg.Result = 0;
    return;
  }
  TDialog::OnKeyDown(msg);
}
