// What a record handler sees by name while a record list window or record
// dialog runs it: four program-wide stacks (record variables, the window's
// read-only value sources, the windows, their table views), the order in
// which a name is looked up, and the custom dialog action that handlers
// set. A stack exists only while it has entries; the innermost entry
// answers. The windows behind "#" fields and columns are the record list
// windows'; here they are interfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "accounting/typed_value.h"

class TScriptContext;

// A record dialog or record list window: the fields behind "#" names.
class TScopeRecordWindow {
public:
    virtual ~TScopeRecordWindow() = default;
    // name: upper-cased, without "#".
    virtual bool GetFieldValue(const ShortStr& name, ValueBuffer& value, ValueType& type) = 0;
    virtual bool SetFieldValue(const ShortStr& name, const ValueBuffer& value, ValueType type) = 0;
};

// The table view of a record list window: its columns by upper-cased name.
class TScopeTableView {
public:
    virtual ~TScopeTableView() = default;
    // type in: 0 or the wanted type; out: the column's type. The current
    // column answers with its in-place editor's value when it has one.
    virtual bool GetColumnValue(const ShortStr& name, ValueBuffer& value, ValueType& type) = 0;
    // The type must be the column's; in-place editing of it is cancelled.
    virtual bool SetColumnValue(const ShortStr& name, const ValueBuffer& value, ValueType type) = 0;
    virtual bool SelectColumn(const ShortStr& name) = 0;
    virtual ShortStr CurrentColumn() = 0;
    // The names it answers to, for the system lists; false: none to give.
    virtual bool Names(std::vector<std::string>&) { return false; }
};

// An open record dialog: the field its editor moves to once the value
// being entered is stored (a field handler names it).
class TScopeRecordDialog {
public:
    virtual ~TScopeRecordDialog() = default;
    virtual ShortStr NextField() = 0;
    virtual void SetNextField(const ShortStr& name) = 0;
};

// ---- record variables: copies of the record's values, names upper-cased ----
void PushRecordValues(TTypedValueList* record);
void PopRecordValues();
// Every variable of the innermost scope back into the record's value of
// the same name (exact); after a handler succeeded.
void StoreRecordValues(TTypedValueList& record);
TTypedValue* FindScopedVariable(const ShortStr& name);
bool SetScopedVariable(const ShortStr& name, const ValueBuffer& value, ValueType type);
bool ScopedVariableNames(std::vector<std::string>& out);
int RecordScopeDepth();

// ---- value sources of the window (not owned, read-only) ----
void PushValueSource(TTypedValueList* source);
void PopValueSource();
TTypedValue* FindValueSourceItem(const ShortStr& name);
bool ValueSourceNames(std::vector<std::string>& out);

// ---- windows and table views (not owned) ----
void PushScopeWindow(TScopeRecordWindow* window);
void PopScopeWindow();
TScopeRecordWindow* ScopeWindow();
void PushScopeTableView();
void PopScopeTableView();
void SetScopeTableView(TScopeTableView* view);
TScopeTableView* ScopeTableView();

// Longer than one character and beginning with "#".
bool IsFieldName(const ShortStr& name);
bool GetScopeFieldValue(const ShortStr& name, ValueBuffer& value, ValueType& type);
bool SetScopeFieldValue(const ShortStr& name, const ValueBuffer& value, ValueType type);
// The innermost record-list handler context (a handler list window's
// entries, found by upper-cased name); an empty name gives the current
// entry's name as a string. Writes take only the entry's own type.
bool GetHandlerListValue(const ShortStr& name, ValueBuffer& value, ValueType& type);
bool SetHandlerListValue(const ShortStr& name, const ValueBuffer& value, ValueType type);
bool SelectScopeColumn(const ShortStr& name);
ShortStr CurrentScopeColumn();

// A name read by a handler: a "#" field, the handler list, a record variable, a
// value source item, in that order; writes skip the value sources.
enum class ScopeAnswer { Found, NoWindowField, Unknown };
ScopeAnswer ReadScopedName(const ShortStr& name, ValueBuffer& value, ValueType& type);
ScopeAnswer WriteScopedName(const ShortStr& name, const ValueBuffer& value, ValueType type);

// ---- open record dialogs (not owned); the topmost answers ----
void PushScopeRecordDialog(TScopeRecordDialog* dialog);
// Takes that dialog out wherever it stands.
void PopScopeRecordDialog(TScopeRecordDialog* dialog);
// Empty when no record dialog is open.
ShortStr ScopeNextField();
// False when no record dialog is open.
bool SetScopeNextField(const ShortStr& name);

// ---- the custom dialog action: 0 none, 1 first .. 6 continue ----
std::uint8_t GetCustomDialogAction();
void SetCustomDialogAction(std::uint8_t code);
// Empty for 0 and codes above 6.
ShortStr CustomDialogActionWord(std::uint8_t code);
// Any case; the empty text is 0; other texts false with code 0.
bool ParseCustomDialogAction(const ShortStr& text, std::uint8_t& code);

// The names of the innermost handler (scope 0: the handler list when one
// is set, else the record variables) or value-source (scope 1) scope for
// the system lists.
bool ScopeVariableNamesForList(TScriptContext* context, int scope, std::vector<std::string>& out);
