// The dialog link in its two modes, its record dialog, the table link and
// the item page.
#include "reports/dialog_link.h"

#include <algorithm>
#include <cstring>

#include "core/number_text.h"
#include "core/text_ops.h"
#include "reports/table_view_modal.h"
#include "ui/application_base.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

// ---- the item set ----

TItemSet::~TItemSet() noexcept(false) {
  if (ownsItems_) DisposeItems();
}

void TItemSet::DisposeItems() {
  // An embedded link can come here twice, from DestroyOwned and again from the base destructor, so
  // a disposed slot must not keep its old pointer.
  for (TFieldItem*& item : Items) DisposeObject(item);
}

int TItemSet::CheckAll(bool report) {
  // The loop stops at the first slot that is not valid. FocusItem names a slot only when its item
  // has already reported the error; a plain invalid answer leaves -1.
  FocusItem = -1;
  for (int slot = 0; slot < kItemSlots; ++slot) {
    TFieldItem* item = Items[size_t(slot)];
    if (!item) continue;
    int answer = item->Check(report);
    if (answer == kItemValid) continue;
    if (answer == csReported) FocusItem = slot;
    return answer == csReported ? csReported : csInvalid;
  }
  return csAllValid;
}

// ---- creation and ownership ----

TDialogLink::TDialogLink(bool embedded) : TItemSet(embedded), embedded_(embedded) {}

TDialogLink::~TDialogLink() noexcept(false) {
  // Link and dialog dispose each other, whichever goes first; the flag keeps the dialog's
  // destructor from disposing a link that is already on its way out.
  if (!disposing_) {
    disposing_ = true;
    DestroyOwned();
  }
}

// parentOrHost is a TLinkHost for an embedded link and the parent window otherwise. The void
// pointer hides a mismatch from the compiler, so the caller must match it to the mode given to the
// constructor.
bool TDialogLink::Init(void* parentOrHost, const char* title, uint8_t dialogOption, bool single, TTableView* source) {
  Source = source;
  recordView_.View = source;
  if (IsEmbedded()) {
    Single = single ? 1 : 0;
    Host = static_cast<TLinkHost*>(parentOrHost);
    return BuildItems();
  }
  auto* dialog = TDialog::CreateBuiltDefault<TLinkRecordDialog>(static_cast<TWindowBase*>(parentOrHost), title,
                                                                dialogOption, this, RecordView(), single);
  if (!dialog) return false;
  // Set after the build succeeded: a dialog given up while it is being built must not dispose the
  // link whose Init is still running.
  dialog->OwnsLink = true;
  return true;
}

void TDialogLink::DestroyOwned() {
  if (IsEmbedded()) {
    DisposeItems();
    return;
  }
  if (TLinkRecordDialog* dialog = Dialog) {
    // Both pointers are cut before the disposal, so the dialog's destructor finds no link and
    // returns at once.
    Dialog = nullptr;
    dialog->Link = nullptr;  // the dialog must not dispose this link again
    DisposeObject(dialog);
  }
}

TLinkRecordDialog::TLinkRecordDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                     const char* title, uint8_t barKind, TDialogLink* link, TRecordView* view,
                                     bool single)
    : TRecordDialog(parent, templateName, width, height, title, barKind, view, single), Link(link) {
  // The page builds its controls through the link while the dialog is made.
  if (Link) Link->Dialog = this;
}

TLinkRecordDialog::~TLinkRecordDialog() {
  // Nothing is left to do when the link has let go of this dialog or has taken another one.
  if (!Link || Link->Dialog != this) return;
  TDialogLink* link = Link;
  // The pointers are cut first: disposing the link runs DestroyOwned, which must find no dialog to
  // dispose.
  Link = nullptr;
  link->Dialog = nullptr;
  // Disposing the dialog disposes its link, once the link was made.
  if (OwnsLink && !link->disposing_) DisposeObject(link);
}

// ---- mode-dependent operations ----

bool TDialogLink::IsEmbedded() { return embedded_; }
bool TDialogLink::Reserved() { return false; }

bool TDialogLink::Reload() {
  // Loads the record, or starts a new one when that fails. Single is then set, so the next call
  // goes straight to InitData. When InitData fails too, the controls are not updated.
  if (Single) {
    if (!InitData()) return false;
  } else {
    // nested: a main window an outer modal dialog disabled stays disabled
    DisableInput();
    const bool loaded = LoadData();
    // Input is enabled again before the result is looked at, so that both outcomes balance the
    // DisableInput above.
    EnableInput();
    if (!loaded) {
      if (!InitData()) return false;
      Single = 1;
    }
  }
  UpdateControls();
  return true;
}

bool TItemPage::Reload() {
  if (Single) {
    if (!InitData()) return false;
  } else if (!LoadData()) {
    if (!InitData()) return false;
    Single = 1;
  }
  UpdateControls();
  return true;
}

void TDialogLink::DetachHost() {
  if (IsEmbedded() && Host) Host->ClearPage();
}

// The dialog's virtual methods forward to the link, and the link's defaults come back through the
// dialog's Inherited methods. Calling the dialog's plain UpdateControls here would lead to Update
// again and recurse without end. The forwarding methods below follow the same pattern.
void TDialogLink::UpdateControls() {
  if (!IsEmbedded() && Dialog) Dialog->InheritedUpdateControls();
}

bool TDialogLink::BuildItems() { return true; }

bool TDialogLink::CanClose() { return IsEmbedded() || !Dialog || Dialog->InheritedCanClose(); }

bool TDialogLink::AfterBuild() {
  if (!IsEmbedded() && Dialog) Dialog->InheritedSetupControls();
  return true;
}

bool TDialogLink::AddStandardButtons(uint16_t mask) {
  return !IsEmbedded() && Dialog && Dialog->InheritedAddStandardButtons(mask);
}

void TDialogLink::HandleCommand(uint16_t& command) {
  if (!IsEmbedded() && Dialog) Dialog->InheritedOnBarButton(command);
}

void TDialogLink::EndDialog(int result) {
  if (!IsEmbedded() && Dialog) Dialog->InheritedEndModal(result);
}

void TDialogLink::GoToRecord(int kind) {
  if (!IsEmbedded() && Dialog) Dialog->InheritedMove(kind);
}

bool TDialogLink::CanMove(bool forward) {
  if (IsEmbedded()) return true;
  return Dialog && Dialog->InheritedCanMove(forward);
}

bool TDialogLink::TakeModified(int slot) {
  // An embedded link reports a change for whatever slot is asked about, so work that depends on a
  // change is done each time. Otherwise the slot must lie within 0 and kItemSlots - 1, and an
  // empty slot or another kind of control gives false.
  if (IsEmbedded()) return true;
  auto* field = dynamic_cast<TInputField*>(Controls[size_t(slot)]);
  return field && field->TakeModified();
}

void TDialogLink::SetRecord(void* record) {
  if (IsEmbedded()) {
    if (Host) Host->SetRecord(record);
  } else if (Dialog) {
    Dialog->InheritedPutData(record);
  }
}

// With no host or dialog the buffer is left as it was, so the caller must not count on it being
// filled.
void TDialogLink::GetRecord(void* record) {
  if (IsEmbedded()) {
    if (Host) Host->GetRecord(record);
  } else if (Dialog) {
    Dialog->InheritedGetData(record);
  }
}

void TDialogLink::Update() { UpdateControls(); }

// ---- running ----

int TDialogLink::Exec(TDialogLink* link, void* record) {
  if (!link || !IsValidPointer(link) || !link->Dialog) return IDCANCEL;
  return ExecDialogWithData(link->Dialog, record);
}

bool TDialogLink::ExecConfirmed(TDialogLink* link, void* record) {
  if (!link || !IsValidPointer(link) || !link->Dialog) return false;
  return ExecDialogConfirmed(link->Dialog, record);
}

bool TDialogLink::IsSingleMode() {
  if (IsEmbedded()) return Single != 0;
  return Dialog && Dialog->IsSingleMode();
}

void TDialogLink::SetHelpContext(int16_t context) {
  if (!IsEmbedded() && Dialog) Dialog->HelpContext = context;
}

// ---- layout ----

void TDialogLink::CharSize(int& width, int& height) {
  // The outputs stay untouched without a dialog, and GridRect does the same, so callers need
  // starting values.
  if (IsEmbedded() || !Dialog) return;
  Dialog->CharSize(width, height);
}

void TDialogLink::GridRect(int column, int line, RECT& rect, bool useMaxWidth, int lines, int width) {
  if (IsEmbedded() || !Dialog) return;
  Dialog->GridRect(column, line, width, lines, useMaxWidth, rect);
}

bool TDialogLink::AddControl(TWindow* control, const char* caption, int slot) {
  if (IsEmbedded() || !Dialog) return false;
  // A slot outside the range leaves the control unrecorded but still adds it. The entry is made
  // before the dialog is asked, so it stands even if adding fails.
  if (slot >= 0 && slot < kItemSlots) Controls[size_t(slot)] = control;
  return Dialog->AddControl(control, caption);
}

bool TDialogLink::AddControlEx(TWindow* control, const char* caption, bool labelBeside, int labelColumns, int slot) {
  if (IsEmbedded() || !Dialog) return false;
  if (slot >= 0 && slot < kItemSlots) Controls[size_t(slot)] = control;
  return Dialog->AddControlEx(control, caption, labelBeside, labelColumns, true);
}

bool TDialogLink::AddBarButton(const char* caption, uint16_t command, uint16_t kind) {
  // An embedded link takes the button as added, which lets a page written for both modes go on
  // building.
  if (IsEmbedded()) return true;
  return Dialog && Dialog->AddBarButton(caption, command, kind) != nullptr;
}

void TDialogLink::EnableBarButton(uint16_t command, bool enable) {
  if (!IsEmbedded() && Dialog) Dialog->EnableBarButton(command, enable);
}

// ---- controls by slot ----

void TDialogLink::EnableControl(int slot, bool enable) {
  if (slot < 0 || slot >= kItemSlots) return;
  if (!IsEmbedded()) {
    if (Dialog && Controls[size_t(slot)]) Dialog->EnableControl(Controls[size_t(slot)], enable);
    return;
  }
  TFieldItem* item = Items[size_t(slot)];
  if (!item) return;
  item->Enabled = enable ? 1 : 0;
  if (item->CellPart <= 0 || !Host) return;
  // The part of the host row shows whether the item can be edited: an
  // enabled item's part is filled, a disabled one's emptied.
  bool empty = Host->RowPart(item->Row, item->CellPart).Empty();
  // Acts only when the row and the flag disagree: enabling a filled part or disabling an empty one
  // does not mark the host as changed.
  if ((enable && empty) || (!enable && !empty)) {
    Host->SetRowPart(item->Row, item->CellPart, ShortStr(), enable ? 0 : 1, 1);
    Host->SetChanged();
  }
}

void TDialogLink::EnableItems(int slot, uint16_t mask, bool enable) {
  if (slot < 0 || slot >= kItemSlots) return;
  if (IsEmbedded()) {
    if (auto* choice = dynamic_cast<TChoiceItem*>(Items[size_t(slot)])) choice->EnableOptions(mask, enable);
  } else if (auto* group = dynamic_cast<TButtonGroup*>(Controls[size_t(slot)])) {
    group->EnableItems(mask, enable);
  }
}

// Zero can mean that no option is enabled or that the slot holds no choice.
uint16_t TDialogLink::EnabledMask(int slot) {
  if (slot < 0 || slot >= kItemSlots) return 0;
  if (IsEmbedded()) {
    auto* choice = dynamic_cast<TChoiceItem*>(Items[size_t(slot)]);
    return choice ? choice->EnabledMask : 0;
  }
  auto* group = dynamic_cast<TButtonGroup*>(Controls[size_t(slot)]);
  return group ? group->EnabledMask() : 0;
}

// The item in the slot decides how many bytes are read from value and as what type, so the caller
// must pass the type that fits it.
void TDialogLink::SetReal(int slot, const void* value, bool show) {
  if (slot < 0 || slot >= kItemSlots) return;
  if (!IsEmbedded()) {
    if (TWindowBase* control = Controls[size_t(slot)]) control->TransferData(const_cast<void*>(value), tdSetData);
    return;
  }
  TFieldItem* item = Items[size_t(slot)];
  auto* number = dynamic_cast<TNumberItem*>(item);
  if (!number) return;
  double shownValue = 0;
  if (auto* real = dynamic_cast<TRealItem*>(item)) {
    std::memcpy(&real->Value, value, sizeof real->Value);
    shownValue = real->Value;
  } else if (auto* currency = dynamic_cast<TCurrencyItem*>(item)) {
    // Currency stays a count of hundredths; only the shown text is a number.
    std::memcpy(&currency->Value, value, sizeof currency->Value);
    // A count of 12345 is shown as 123.45.
    shownValue = double(currency->Value) / 100.0;
  } else {
    return;
  }
  ShortStr text;
  FloatToTextEx(255, number->Decimals, number->Decimals, shownValue, number->PadMode, number->Grouping != 0, text);
  // Trimmed before cutting, so that padding does not use up MaxLength.
  text = TrimShort(text);
  text.CutAt(number->MaxLength);
  // The show flag governs the host's text alone: the value was stored above either way.
  if (show && Host && item->CellPart > 0) Host->SetRowPart(item->Row, item->CellPart, text, 0, 0);
}

// Currency comes back from an embedded link as the count of hundredths that SetReal took. A slot
// with neither kind of item leaves value untouched.
void TDialogLink::GetReal(int slot, void* value) {
  if (slot < 0 || slot >= kItemSlots) return;
  if (!IsEmbedded()) {
    if (TWindowBase* control = Controls[size_t(slot)]) control->TransferData(value, tdGetData);
    return;
  }
  if (auto* real = dynamic_cast<TRealItem*>(Items[size_t(slot)]))
    std::memcpy(value, &real->Value, sizeof real->Value);
  else if (auto* currency = dynamic_cast<TCurrencyItem*>(Items[size_t(slot)]))
    std::memcpy(value, &currency->Value, sizeof currency->Value);
}

// The index keeps its old value when the slot has nothing to read, so callers must set it first.
void TDialogLink::GetChoice(int slot, uint16_t& index) {
  if (slot < 0 || slot >= kItemSlots) return;
  if (IsEmbedded()) {
    if (auto* choice = dynamic_cast<TChoiceItem*>(Items[size_t(slot)])) index = choice->Selected;
  } else if (TWindowBase* control = Controls[size_t(slot)]) {
    control->TransferData(&index, tdGetData);
  }
}

// In an embedded link a check box is a choice item and the word is its selection; the host row is
// not touched here.
void TDialogLink::SetCheck(int slot, uint16_t word) {
  if (slot < 0 || slot >= kItemSlots) return;
  if (IsEmbedded()) {
    if (auto* choice = dynamic_cast<TChoiceItem*>(Items[size_t(slot)])) choice->Selected = word;
  } else if (auto* box = dynamic_cast<TCheckBoxControl*>(Controls[size_t(slot)])) {
    SetCheckDataWord(box, word);
  }
}

void TDialogLink::GetCheck(int slot, uint16_t& word) {
  if (slot < 0 || slot >= kItemSlots) return;
  if (IsEmbedded()) {
    if (auto* choice = dynamic_cast<TChoiceItem*>(Items[size_t(slot)])) word = choice->Selected;
  } else if (auto* box = dynamic_cast<TCheckBoxControl*>(Controls[size_t(slot)])) {
    GetCheckDataWord(box, word);
  }
}

void TDialogLink::SetDisplayText(int slot, const ShortStr& text) {
  if (slot < 0 || slot >= kItemSlots) return;
  if (IsEmbedded()) {
    if (auto* item = dynamic_cast<TTextItem*>(Items[size_t(slot)])) item->SetText(text);
  } else if (auto* field = dynamic_cast<TDisplayField*>(Controls[size_t(slot)])) {
    field->SetText(text.Str().c_str());
  }
}

bool TDialogLink::IsControlEmpty(int slot) {
  if (IsEmbedded() || slot < 0 || slot >= kItemSlots) return false;
  auto* field = dynamic_cast<TInputField*>(Controls[size_t(slot)]);
  return field && field->IsEmpty();
}

// Asks about the source view, not about the mode of the link as IsEmbedded does. The pointer is
// checked because the view may be gone by now.
bool TDialogLink::IsEmbeddedView() {
  TTableView* view = Source;
  return view && IsValidPointer(view) && view->ViewKind == 2;
}

// Brings a source of that kind up to date: the dialog refreshes its view, while an embedded link
// reloads the source itself. Other views are left alone.
void TDialogLink::Apply() {
  if (!IsEmbedded()) {
    if (Dialog && IsEmbeddedView()) Dialog->RefreshView();
  } else if (IsEmbeddedView()) {
    TableViewReload(Source);
  }
}

bool TDialogLink::CanApply() { return IsEmbedded() || (Dialog && Dialog->HasRecords()); }

// ---- the table link ----

bool PlaceRecordControl(TDialog& dialog, TTableWindow* table, int column, int line, int rows, const char* caption) {
  if (!table) return false;
  SIZE size = table->EmbeddedSize(rows);
  RECT cell{};
  dialog.GridRect(column, line, 1, 1, false, cell);
  int charWidth = 0, charHeight = 0;
  dialog.CharSize(charWidth, charHeight);
  // Keeps the table on the screen. A width of 1024, left 20, characters 8 wide and a frame of 3
  // leave 1024 - 20 - 16 - 6 = 982, so a wanted 1200 becomes 982. A cell beyond the edge gives a
  // negative maximum, which is raised to 0 below.
  const int maxWidth =
      GetSystemMetrics(SM_CXFULLSCREEN) - cell.left - 2 * charWidth - 2 * GetSystemMetrics(SM_CXDLGFRAME);
  const int maxHeight = GetSystemMetrics(SM_CYFULLSCREEN) - cell.top - charHeight - GetSystemMetrics(SM_CYCAPTION) -
                        2 * GetSystemMetrics(SM_CYDLGFRAME);
  table->X = cell.left;
  table->Y = cell.top;
  table->W = std::max(0, std::min<int>(size.cx, maxWidth));
  table->H = std::max(0, std::min<int>(size.cy, maxHeight));
  return dialog.AddControlEx(table, caption, false, 0, true);
}

bool TTaggedRecordDialog::AddRecordControl(TTableWindow* control, int column, int rows, const char* caption, int line) {
  RecordControl = control;
  return PlaceRecordControl(*this, control, column, line, std::max(rows, MinimumRows), caption);
}

bool TTableLink::AddTableWindow(TTableWindow* table, int column, const char* caption, int line, int rows) {
  if (IsEmbedded() || !Dialog || !table) return false;
  Table = table;
  if (!PlaceRecordControl(*Dialog, table, column, line, std::max(MinimumRows, rows), caption)) return false;
  // The table is the dialog's last big control: the controls that follow
  // no longer centre the dialog again.
  Dialog->Created = false;
  return true;
}

// ---- the record dialog of a link ----

bool TLinkRecordDialog::CanClose() { return Link ? Link->CanClose() : TRecordDialog::CanClose(); }

void TLinkRecordDialog::EndModal(int result) {
  // Without a link, as after the pointers were cut in a destructor, the dialog falls back on its
  // base class. With one, the default EndDialog comes back through InheritedEndModal.
  if (Link)
    Link->EndDialog(result);
  else
    TRecordDialog::EndModal(result);
}

bool TLinkRecordDialog::BuildControls() {
  if (!Link) return TRecordDialog::BuildControls();
  // The page places its controls; the navigation goes below them.
  return Link->BuildControls() && InheritedBuildControls();
}

// A link with its own AfterBuild must also call the base version, or the inherited setup of the
// dialog does not run. The result is dropped here.
void TLinkRecordDialog::SetupControls() {
  if (Link)
    Link->AfterBuild();
  else
    TRecordDialog::SetupControls();
}

void TLinkRecordDialog::UpdateControls() {
  if (Link)
    Link->Update();
  else
    TRecordDialog::UpdateControls();
}

void TLinkRecordDialog::OnBarButton(uint16_t& command) {
  // The command goes by reference, so the link can change it before it gets back to the dialog.
  if (Link)
    Link->HandleCommand(command);
  else
    TRecordDialog::OnBarButton(command);
}

void TLinkRecordDialog::SetData(void* buffer) {
  if (Link)
    Link->SetRecord(buffer);
  else
    TRecordDialog::SetData(buffer);
}

void TLinkRecordDialog::GetData(void* buffer) {
  if (Link)
    Link->GetRecord(buffer);
  else
    TRecordDialog::GetData(buffer);
}

// InitData and LoadData are the same two that the link's Reload uses, so they must work when
// called from there and from the dialog's record handling.
bool TLinkRecordDialog::NewRecord() { return Link ? Link->InitData() : TRecordDialog::NewRecord(); }
bool TLinkRecordDialog::LoadRecord() { return Link ? Link->LoadData() : TRecordDialog::LoadRecord(); }
bool TLinkRecordDialog::StoreRecord() { return Link ? Link->StoreData() : TRecordDialog::StoreRecord(); }
bool TLinkRecordDialog::CanMove(bool forward) { return Link ? Link->CanMove(forward) : TRecordDialog::CanMove(forward); }

void TLinkRecordDialog::Move(int kind) {
  if (Link)
    Link->GoToRecord(kind);
  else
    TRecordDialog::Move(kind);
}

ShortStr TLinkRecordDialog::Caption(bool newRecord) {
  return Link ? Link->Title(newRecord) : TRecordDialog::Caption(newRecord);
}
