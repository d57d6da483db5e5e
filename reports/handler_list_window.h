// THandlerListWindow: the two-column list of a record window's handler
// entries (named values that scripts read and set), their names and values.
// The record windows derive from it and fill in the rows' editing (the
// record dialog of the script lists shows its record's fields so); scripts
// reach the entries by name as the record-list handler context while a
// handler of the window runs (GetHandlerListValue, SetHandlerListValue).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/item_collection.h"
#include "core/value_buffer.h"
#include "reports/option_list_view.h"
#include "script/runtime/record_scope.h"

// A handler entry: its name, value type, flags and the value it holds.
class THandlerEntry : public TRootObject {
 public:
  THandlerEntry(std::string name, ValueType type, uint8_t flags = 0)
      : Name(std::move(name)), Type(type), Flags(flags) {}
  std::string Name;
  ValueType Type = TypeNone;
  uint8_t Flags = 0;
  ValueBuffer Value;
};

inline constexpr int kHandlerNameWidth = 15, kHandlerValueWidth = 35;
inline constexpr uint32_t kHandlerListOptions = 25;

class THandlerListWindow : public TOptionListView {
 public:
  // Nil without a valid entry collection. Each width is taken only in
  // 1..255 (name column first); widths may be nil.
  static THandlerListWindow* Create(TWindowBase* parent, const int32_t* widths, TItemCollection* entries,
                                    uint32_t options = kHandlerListOptions);

  bool ReadOnly = false;
  TItemCollection* Entries = nullptr;  // not owned
  THandlerEntry* Current = nullptr;
  // The value being entered into an entry while its field handler runs:
  // scripts reading the entry get it; a script setting the entry drops it
  // (and PendingEntrySet tells so afterwards).
  THandlerEntry* PendingEntry = nullptr;
  const ValueBuffer* PendingValue = nullptr;
  bool PendingEntrySet = false;
  int32_t NameWidth = kHandlerNameWidth;
  int32_t ValueWidth = kHandlerValueWidth;

  int ColumnCount() override { return 2; }
  TStringValueNode* RowItems(int row) override;
  void CurrentChanged(int column, int row) override;
  // The record windows edit their rows.
  void EditCurrent(bool add) override;

  // The entries as the record list's named values while a handler of the
  // window runs (SetScopeTableView); names come upper-cased.
  TScopeTableView* NamedValues() { return &scope_; }

 protected:
  THandlerListWindow(TWindowBase* parent, uint32_t options, TItemCollection* entries);
  // Each width only in 1..255 (name column first); nil keeps the defaults.
  void TakeWidths(const int32_t* widths);

 private:
  class TScope : public TScopeTableView {
   public:
    explicit TScope(THandlerListWindow* window) : Window(window) {}
    bool GetColumnValue(const ShortStr& name, ValueBuffer& value, ValueType& type) override;
    bool SetColumnValue(const ShortStr& name, const ValueBuffer& value, ValueType type) override;
    bool SelectColumn(const ShortStr& name) override;
    ShortStr CurrentColumn() override;
    bool Names(std::vector<std::string>& out) override;
    THandlerListWindow* Window;
  };
  TScope scope_{this};
};

// The first entry, in collection order, whose upper-cased name equals the
// name exactly; nil without entries.
THandlerEntry* FindRecordListHandler(THandlerListWindow* window, const ShortStr& name);
// The current entry's value when the asked type is 0 or its own.
bool HandlerListCurrentValue(THandlerListWindow* window, ValueBuffer& value, ValueType& type);
// The window's frame is a record dialog showing one record.
bool HandlerListIsSingleRecord(THandlerListWindow* window);
// Non-zero: back to the first row and column and rows recounted; then
// reloaded.
void HandlerListRefresh(THandlerListWindow* window, int32_t value);
