// The choice dialog, its embedded list and the keyed list view.
#include "reports/choice_dialog.h"

#include <algorithm>

#include "core/res_text.h"
#include "db/tables/db_record.h"
#include "ui/grid_controls.h"

// Runs a dialog around an embedded table and passes its bar buttons on to that table as commands.
// The table asks its host dialog for the view, handing over the options and items the dialog was
// built with. A keyed view remembers its current item by number rather than by row, because rows
// can shift on a reload. Cursor moves record the number, and a refill or a restored position uses
// it to find the item again.
HelpReferenceShower ShowHelpReference = nullptr;

// ---- the list ----

TChoiceList::TChoiceList(TWindowBase* parent, uint8_t kind, const char* title, TChoiceDialog* host, uint32_t options,
                         TItemCollection* items, const char* storedTitle)
    : TTableWindow(parent, kind, title), Host(host), Options(options), Items(items) {
  if ((options & 0x200) && storedTitle) StoredTitle = ShortStr(storedTitle);
}

TTableView* TChoiceList::MakeTableView(void*) { return Host ? Host->MakeListView(this, Options, Items) : nullptr; }

// ---- the dialog ----

TChoiceDialog::TChoiceDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                             uint8_t barKind, THelpHandler* helpHandler, int visibleRows, uint16_t buttonMask,
                             uint32_t options, TItemCollection* items, const char* label, const char* helpReference,
                             int initialColumn)
    : TDialog(parent, templateName, width, height, title, barKind),
      VisibleRowCount(visibleRows),
      HelpHandler(helpHandler),
      buttonMask_(buttonMask),
      options_(options),
      items_(items),
      label_(label ? label : ""),
      title_(title ? title : ""),
      helpReferenceText_(helpReference ? helpReference : ""),
      initialColumn_(initialColumn) {}

bool TChoiceDialog::BuildControls() {
  // Stays -1 without a label, and the list then starts at the top of grid cell 1,1.
  int top = -1;  // the list's top below the label
  if (!label_.empty()) {
    TTextLabel* label = TTextLabel::Create(this, label_.c_str(), 1, 1);
    if (!label || !AddControl(label, nullptr)) return false;
    top = label->Y + label->H + CharHeight / 2;
  }
  List = TTableWindow::CreateEmbedded<TChoiceList>(this, nullptr, this, options_, items_, title_.c_str());
  if (!List) return false;
  // Columns count from 1; a smaller value leaves the view's own current column.
  if (initialColumn_ >= 1) List->View->CurColumn = initialColumn_;
  const SIZE extent = List->EmbeddedSize(VisibleRowCount);
  RECT cell{};
  GridRect(1, 1, 1, 1, false, cell);
  List->X = cell.left;
  List->Y = top >= 0 ? top : cell.top;
  List->W = extent.cx;
  List->H = extent.cy;
  LimitControlSize(List);
  if (!AddControl(List, nullptr) || !AddButtons(buttonMask_)) return false;
  if ((options_ & 0x80) && !AddBarButton(LoadResString(kTextChoice175).Str().c_str(), 175, 0)) return false;
  if ((options_ & 0x100) && !AddBarButton(LoadResString(kTextChoice176).Str().c_str(), 176, 0)) return false;
  HelpReference = helpReferenceText_;
  return true;
}

bool TChoiceDialog::AddButtons(uint16_t mask) { return AddStandardButtons(mask); }

void TChoiceDialog::OnBarButton(uint16_t& command) {
  // Sent rather than posted, so the list has handled the command on return. Nothing is sent before
  // the list has a window.
  if (command != 0 && List && List->HWnd) SendMessageA(List->HWnd, WM_COMMAND, command, 0);
}

// Tries the reference text first, then the handler, which declines by returning false, and last
// the base dialog.
void TChoiceDialog::OnHelpCommand() {
  if (!HelpReference.empty() && ShowHelpReference) {
    ShowHelpReference(HelpReference, HelpContext);
    return;
  }
  if (HelpHandler && HelpHandler->Help(HelpContext)) return;
  TDialog::OnHelpCommand();
}

// ---- the keyed list view ----

TKeyedListView::TKeyedListView(TWindowBase* parent, uint16_t style) : TListTableView(parent, style) {}

void TKeyedListView::CurrentChanged(int column, int row) {
  TListTableView::CurrentChanged(column, row);
  // While Reloading is set the number is kept, so cursor moves during a reload can't replace the
  // item to return to.
  if (!Reloading) CurrentItemNumber = ItemNumberOfRow(row);
}

bool TKeyedListView::EnterFolder(int row) {
  bool answer = TListTableView::EnterFolder(row);
  // Cleared whatever the base answers: a number from the level just left must not steer the next
  // Refill.
  CurrentItemNumber = -1;
  return answer;
}

TListPosition::TListPosition(TKeyedListView* view) : TTablePosition(view), ItemNumber(view->CurrentItem()) {}

void TListPosition::RestoreTo(TTableView* view) const {
  TTablePosition::RestoreTo(view);
  // Set after the base's restore, so the saved number replaces one recorded by cursor moves on the
  // way.
  if (auto* keyed = dynamic_cast<TKeyedListView*>(view)) keyed->SetCurrentItem(ItemNumber);
}

TTablePosition* TKeyedListView::SaveLevelPosition() { return new TListPosition(this); }

void TKeyedListView::Refill() {
  TListTableView::Refill();
  GoToCurrentItem();
}

void TKeyedListView::GoToCurrentItem() {
  if (CurrentItemNumber < 0) return;
  int row = RowOfItemNumber(CurrentItemNumber);
  if (row < 0) {
    // The item is gone: its number is forgotten and the cursor stays where the refill left it.
    CurrentItemNumber = -1;
    return;
  }
  TableViewSetCurrent(this, CurColumn, row, false);
}

// Without a finder RowOfItemNumber gives -1 and the next Refill forgets the item; a derived view
// must supply one to keep its place.
TKeyedRowFinder* TKeyedListView::ListObject() { return nullptr; }

int32_t TKeyedListView::ItemNumberOfRow(int row) {
  if (LoadFailed) return -1;
  TRootObject* record = RowObject(CurColumn, row, false);
  if (!record) return -1;
  int32_t key = RecordKey(record);
  // RowObject's result is disposed of here, so the key has to be read first.
  DisposeObject(record);
  return key;
}

int TKeyedListView::RowOfItemNumber(int32_t number) {
  TKeyedRowFinder* finder = ListObject();
  return finder ? finder->RowOfKey(number) : -1;
}

int32_t TKeyedListView::RecordKey(TRootObject* record) {
  const auto* row = dynamic_cast<const TDbRecord*>(record);
  // A record of another type gives -1, the same as no current item.
  return row ? GetRecordId(*row) : -1;
}
