/*
 * Shows a collection of named, typed entries as a two-column table and lets scripts read, set and
 * select them by name. The table side turns row numbers into entries through EntryAt, both to
 * build the cells and to follow the current row. The script side goes through TScope, which finds
 * entries with FindRecordListHandler. Both work on the same collection, which the window does not
 * own, so it must outlive the window. While a value is being entered, reads of that entry return
 * PendingValue instead of the stored value.
 */
#include "reports/handler_list_window.h"

#include <windows.h>

#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/runtime/value_types.h"
#include "ui/record_dialog.h"

namespace {

constexpr uint16_t kTextNameColumn = 14747, kTextValueColumn = 14748;
constexpr int32_t kMaxColumnWidth = 255;

bool Usable(const TItemCollection* entries) { return entries != nullptr && IsValidPointer(entries); }

// Gives null for a row outside 0..Count-1 and for an unusable collection, so callers must test the
// result. The collection is tested again at each use, not just in Create.
THandlerEntry* EntryAt(TItemCollection* entries, int row) {
  if (!Usable(entries) || row < 0 || row >= entries->Count) return nullptr;
  return static_cast<THandlerEntry*>(entries->Items[row]);
}

ShortStr ValueText(const THandlerEntry& entry) {
  ShortStr text;
  // An entry of TypeNone holds no value to format: its row shows the name and an empty value cell.
  if (entry.Type != TypeNone) FormatValueText(entry.Value, entry.Type, 255, text, 255);
  return text;
}

}  // namespace

THandlerListWindow::THandlerListWindow(TWindowBase* parent, uint32_t options, TItemCollection* entries)
    : TOptionListView(parent, options), Entries(entries) {}

THandlerListWindow* THandlerListWindow::Create(TWindowBase* parent, const int32_t* widths, TItemCollection* entries,
                                               uint32_t options) {
  if (!Usable(entries)) return nullptr;
  auto* window = new THandlerListWindow(parent, options, entries);
  window->TakeWidths(widths);
  window->Items = entries;
  window->List = entries;
  return window;
}

// Expects two numbers and judges each by itself: {20, 300} sets the name column to 20 and leaves
// the value column at its default 35.
void THandlerListWindow::TakeWidths(const int32_t* widths) {
  if (!widths) return;
  if (widths[0] >= 1 && widths[0] <= kMaxColumnWidth) NameWidth = widths[0];
  if (widths[1] >= 1 && widths[1] <= kMaxColumnWidth) ValueWidth = widths[1];
}

TStringValueNode* THandlerListWindow::RowItems(int row) {
  ShortStr texts[2];
  int32_t values[2] = {0, 0};
  if (row == kHeaderRow) {
    texts[0] = LoadResString(kTextNameColumn);
    texts[1] = LoadResString(kTextValueColumn);
    // Alignment flag and width share one number. Only the header row carries them; data rows pass
    // 0.
    values[0] = tcCentre | NameWidth;
    values[1] = tcCentre | ValueWidth;
  } else {
    THandlerEntry* entry = EntryAt(Entries, row);
    if (!entry) return nullptr;
    texts[0] = ShortStr(entry->Name);
    texts[1] = ValueText(*entry);
  }
  TListNode* list = nullptr;
  // Built from the last column to the first, since each new node is put in front of the list so
  // far. A node that cannot be made is left out and the rest of the list survives.
  for (int i = 1; i >= 0; --i)
    if (TListNode* node = NewStringValueNode(texts[i], values[i], list)) list = node;
  return static_cast<TStringValueNode*>(list);
}

void THandlerListWindow::CurrentChanged(int column, int row) {
  TOptionListView::CurrentChanged(column, row);
  Current = EntryAt(Entries, row);
}

void THandlerListWindow::EditCurrent(bool) {}

bool THandlerListWindow::TScope::GetColumnValue(const ShortStr& name, ValueBuffer& value, ValueType& type) {
  THandlerEntry* entry = FindRecordListHandler(Window, name);
  // The type is both question and answer: TypeNone accepts whatever the entry holds and receives
  // its type, while any other value must match exactly.
  if (!entry || entry->Type == TypeNone || (type != TypeNone && type != entry->Type)) return false;
  value = entry == Window->PendingEntry && Window->PendingValue ? *Window->PendingValue : entry->Value;
  type = entry->Type;
  return true;
}

bool THandlerListWindow::TScope::SetColumnValue(const ShortStr& name, const ValueBuffer& value, ValueType type) {
  THandlerEntry* entry = FindRecordListHandler(Window, name);
  // An entry holds values of its own type only.
  if (Window->ReadOnly || !entry || type != entry->Type) return false;
  // The script's value wins over the one being entered. Clearing PendingValue makes later reads
  // return the stored value, and PendingEntrySet tells the editing code that this happened.
  if (entry == Window->PendingEntry) {
    Window->PendingValue = nullptr;
    Window->PendingEntrySet = true;
  }
  entry->Value = value;
  if (Window->HWnd) TableViewInvalidate(Window, false);
  return true;
}

bool THandlerListWindow::TScope::SelectColumn(const ShortStr& name) {
  THandlerEntry* entry = FindRecordListHandler(Window, name);
  if (!entry) return false;
  // Current is set directly, so the selection also holds while the window has no handle.
  Window->Current = entry;
  if (Window->HWnd) TableViewGoTo(Window, 1, int(Window->Entries->FindIndex(entry)));
  return true;
}

ShortStr THandlerListWindow::TScope::CurrentColumn() {
  return Window->Current ? ShortStr(Window->Current->Name) : ShortStr();
}

bool THandlerListWindow::TScope::Names(std::vector<std::string>& out) {
  out.clear();
  if (!Usable(Window->Entries)) return false;
  for (int32_t i = 0; i < Window->Entries->Count; ++i) {
    const auto* entry = static_cast<const THandlerEntry*>(Window->Entries->Items[i]);
    // Leaves out the TypeNone entries, which GetColumnValue would refuse anyway. The names are
    // upper-cased, the form in which FindRecordListHandler finds them.
    if (entry && entry->Type != TypeNone) out.push_back(UpperShort(ShortStr(entry->Name)).Str());
  }
  return true;
}

// Only the entry's name is upper-cased, so the caller must pass capitals: "PRICE" finds an entry
// named "Price", but "Price" finds nothing.
THandlerEntry* FindRecordListHandler(THandlerListWindow* window, const ShortStr& name) {
  if (!window || !Usable(window->Entries)) return nullptr;
  for (int32_t i = 0; i < window->Entries->Count; ++i) {
    auto* entry = static_cast<THandlerEntry*>(window->Entries->Items[i]);
    if (entry && UpperShort(ShortStr(entry->Name)).View() == name.View()) return entry;
  }
  return nullptr;
}

bool HandlerListCurrentValue(THandlerListWindow* window, ValueBuffer& value, ValueType& type) {
  if (!window || !window->Current) return false;
  const THandlerEntry& entry = *window->Current;
  if (type != TypeNone && type != entry.Type) return false;
  // The same rule as in TScope::GetColumnValue; the two must stay alike, or scripts would see
  // different values for one entry.
  value = &entry == window->PendingEntry && window->PendingValue ? *window->PendingValue : entry.Value;
  type = entry.Type;
  return true;
}

bool HandlerListIsSingleRecord(THandlerListWindow* window) {
  if (!window) return false;
  // The cast yields null for a frame of another kind, and the answer is then false.
  auto* dialog = dynamic_cast<TRecordDialog*>(WindowObjectFromHandle(TableViewFrame(window)));
  return dialog && dialog->IsSingleMode();
}

void HandlerListRefresh(THandlerListWindow* window, int32_t value) {
  if (!window) return;
  if (value != 0) {
    TableViewSetCurrent(window, 0, 0, false);
    TableViewRecountRows(window);
    // Taken after the move and the recount, so Current matches the row now shown; with no entries
    // it becomes null. A zero value leaves Current as it was.
    window->Current = EntryAt(window->Entries, window->CurRow);
  }
  TableViewReload(window);
}
