/*
 * Resolves the names a running handler uses by asking the innermost entry of several file-level
 * stacks. Entering a handler copies the record into an upper-cased variable scope; reads and
 * writes then work on that copy until StoreRecordValues carries it back, which has to happen
 * before PopRecordValues destroys it. Windows, table views, value sources and dialogs are plain
 * pointers that their owners must keep alive while they are stacked. ReadScopedName and
 * WriteScopedName tie the single look-ups together in a fixed order.
 */
#include "script/runtime/record_scope.h"

#include <memory>

#include "core/text_ops.h"

namespace {

std::vector<std::unique_ptr<TTypedValueList>> recordScopes;
std::vector<TTypedValueList*> valueSources;
std::vector<TScopeRecordWindow*> windows;
std::vector<TScopeTableView*> tableViews;
// One value for the whole program, not stacked: nested dialogs see and overwrite the same action.
std::uint8_t customDialogAction = 0;

// The position gives the code, index + 1, so the order must stay. The literal 6 in the two
// functions that use the table has to change with its length.
constexpr const char* kActionWords[] = {"first", "next", "prev", "last", "repeat", "continue"};

// Popping an empty stack does nothing. For recordScopes the pop also destroys the list, so
// pointers from FindScopedVariable end here.
template <class Stack> void PopAndRelease(Stack& stack)
{
    if (stack.empty())
        return;
    stack.pop_back();
    if (stack.empty())
        Stack().swap(stack);   // the last pop frees the stack
}

void CopyValue(const TTypedValue& from, TTypedValue& to)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    from.GetValue(value, type);
    to.SetValue(value, type);
}

// Appends to out without clearing it. False means there is no list; an empty list still gives
// true.
bool NamesOf(TTypedValueList* list, std::vector<std::string>& out)
{
    if (list == nullptr)
        return false;
    for (std::int32_t i = 0; i < list->Count; ++i)
        out.emplace_back(list->At(i)->NameView());
    return true;
}

} // namespace

// A null record pushes no scope, so it must not be paired with a pop, which would remove the
// enclosing scope.
void PushRecordValues(TTypedValueList* record)
{
    if (record == nullptr)
        return;
    auto scope = std::make_unique<TTypedValueList>(record->Count > 0 ? record->Count : 1, 10);
    for (std::int32_t i = 0; i < record->Count; ++i) {
        const TTypedValue* source = record->At(i);
        const ShortStr name = UpperShort(ShortStr(source->NameView()));
        std::int32_t index = 0;
        // LocateKey also yields the insertion place that InsertAt uses below. Names differing only
        // in case collapse into one variable: with "Rate" and then "RATE" in the record, the first
        // keeps its value and the second is skipped.
        if (scope->LocateKey(name.Raw(), index))
            continue;
        TTypedValue* copy = TTypedValue::Create(name.View(), source->Type);
        if (copy == nullptr)
            continue;
        CopyValue(*source, *copy);
        scope->InsertAt(index, copy);
    }
    recordScopes.push_back(std::move(scope));
}

void PopRecordValues() { PopAndRelease(recordScopes); }

int RecordScopeDepth() { return static_cast<int>(recordScopes.size()); }

// Leaves the scope in place. Variables without a counterpart in the record are passed over.
void StoreRecordValues(TTypedValueList& record)
{
    if (recordScopes.empty())
        return;
    TTypedValueList& scope = *recordScopes.back();
    for (std::int32_t i = 0; i < scope.Count; ++i) {
        const TTypedValue* variable = scope.At(i);
        TTypedValue* target = record.Find(variable->NameView());
        if (target != nullptr)
            CopyValue(*variable, *target);
    }
}

// Outer scopes are not searched: a name missing from the innermost one gives nullptr even if an
// enclosing handler has it.
TTypedValue* FindScopedVariable(const ShortStr& name)
{
    return recordScopes.empty() ? nullptr : recordScopes.back()->Find(UpperShort(name).View());
}

bool SetScopedVariable(const ShortStr& name, const ValueBuffer& value, ValueType type)
{
    TTypedValue* variable = FindScopedVariable(name);
    return variable != nullptr && variable->SetValue(value, type);
}

bool ScopedVariableNames(std::vector<std::string>& out)
{
    return NamesOf(recordScopes.empty() ? nullptr : recordScopes.back().get(), out);
}

void PushValueSource(TTypedValueList* source) { valueSources.push_back(source); }
void PopValueSource() { PopAndRelease(valueSources); }

// The name is looked up as given, not upper-cased as for record variables. A null source on top
// hides the ones below it.
TTypedValue* FindValueSourceItem(const ShortStr& name)
{
    return valueSources.empty() || valueSources.back() == nullptr ? nullptr : valueSources.back()->Find(name.View());
}

bool ValueSourceNames(std::vector<std::string>& out)
{
    return NamesOf(valueSources.empty() ? nullptr : valueSources.back(), out);
}

void PushScopeWindow(TScopeRecordWindow* window) { windows.push_back(window); }
void PopScopeWindow() { PopAndRelease(windows); }
TScopeRecordWindow* ScopeWindow() { return windows.empty() ? nullptr : windows.back(); }

// The null entry hides the outer window's view until SetScopeTableView fills it in; without this
// push, setting a view has no effect.
void PushScopeTableView() { tableViews.push_back(nullptr); }
void PopScopeTableView() { PopAndRelease(tableViews); }
void SetScopeTableView(TScopeTableView* view)
{
    if (!tableViews.empty())
        tableViews.back() = view;
}
TScopeTableView* ScopeTableView() { return tableViews.empty() ? nullptr : tableViews.back(); }

bool IsFieldName(const ShortStr& name) { return name.Length() > 1 && name[0] == '#'; }

namespace {

// Needs a name that passed IsFieldName, which the callers' && order ensures; "#rate" becomes
// "RATE".
ShortStr FieldKey(const ShortStr& name) { return UpperShort(ShortStr(name.View().substr(1))); }

} // namespace

bool GetScopeFieldValue(const ShortStr& name, ValueBuffer& value, ValueType& type)
{
    TScopeRecordWindow* window = ScopeWindow();
    return IsFieldName(name) && window != nullptr && window->GetFieldValue(FieldKey(name), value, type);
}

bool SetScopeFieldValue(const ShortStr& name, const ValueBuffer& value, ValueType type)
{
    TScopeRecordWindow* window = ScopeWindow();
    return IsFieldName(name) && window != nullptr && window->SetFieldValue(FieldKey(name), value, type);
}

bool GetHandlerListValue(const ShortStr& name, ValueBuffer& value, ValueType& type)
{
    TScopeTableView* view = ScopeTableView();
    if (view == nullptr)
        return false;
    if (name.Empty()) {
        value.Clear();
        value.Text = view->CurrentColumn();
        type = TypeString;
        return true;
    }
    return view->GetColumnValue(UpperShort(name), value, type);
}

bool SetHandlerListValue(const ShortStr& name, const ValueBuffer& value, ValueType type)
{
    TScopeTableView* view = ScopeTableView();
    return view != nullptr && type != TypeNone && view->SetColumnValue(UpperShort(name), value, type);
}

bool SelectScopeColumn(const ShortStr& name)
{
    TScopeTableView* view = ScopeTableView();
    return view != nullptr && view->SelectColumn(UpperShort(name));
}

ShortStr CurrentScopeColumn()
{
    TScopeTableView* view = ScopeTableView();
    return view != nullptr ? view->CurrentColumn() : ShortStr();
}

// A "#" name is settled by the window alone: if that fails, the answer is NoWindowField and no
// other scope is tried.
ScopeAnswer ReadScopedName(const ShortStr& name, ValueBuffer& value, ValueType& type)
{
    if (IsFieldName(name))
        return GetScopeFieldValue(name, value, type) ? ScopeAnswer::Found : ScopeAnswer::NoWindowField;
    // The empty name reads the name of the table view's current column.
    ValueType wanted = type;
    // The look-up works on a copy of the type, so a failed one leaves the caller's type unchanged
    // for the next steps.
    if (GetHandlerListValue(name, value, wanted)) {
        type = wanted;
        return ScopeAnswer::Found;
    }
    for (TTypedValue* item : {FindScopedVariable(name), FindValueSourceItem(name)}) {
        if (item != nullptr) {
            item->GetValue(value, type);
            return ScopeAnswer::Found;
        }
    }
    return ScopeAnswer::Unknown;
}

ScopeAnswer WriteScopedName(const ShortStr& name, const ValueBuffer& value, ValueType type)
{
    if (IsFieldName(name))
        return SetScopeFieldValue(name, value, type) ? ScopeAnswer::Found : ScopeAnswer::NoWindowField;
    // The empty name is readable only, so it is kept from the view here. A write the view refuses
    // goes on to the record variable of that name.
    if (!name.Empty() && SetHandlerListValue(name, value, type))
        return ScopeAnswer::Found;
    return SetScopedVariable(name, value, type) ? ScopeAnswer::Found : ScopeAnswer::Unknown;
}

namespace {
std::vector<TScopeRecordDialog*>& RecordDialogs()
{
    static std::vector<TScopeRecordDialog*> dialogs;
    return dialogs;
}
} // namespace

void PushScopeRecordDialog(TScopeRecordDialog* dialog) { RecordDialogs().push_back(dialog); }

// Dialogs may close in any order; one that is not listed changes nothing.
void PopScopeRecordDialog(TScopeRecordDialog* dialog)
{
    std::vector<TScopeRecordDialog*>& dialogs = RecordDialogs();
    std::erase(dialogs, dialog);
}

ShortStr ScopeNextField() { return RecordDialogs().empty() ? ShortStr() : RecordDialogs().back()->NextField(); }

bool SetScopeNextField(const ShortStr& name)
{
    if (RecordDialogs().empty())
        return false;
    RecordDialogs().back()->SetNextField(name);
    return true;
}

std::uint8_t GetCustomDialogAction() { return customDialogAction; }
void SetCustomDialogAction(std::uint8_t code) { customDialogAction = code; }

ShortStr CustomDialogActionWord(std::uint8_t code)
{
    return code >= 1 && code <= 6 ? ShortStr(kActionWords[code - 1]) : ShortStr();
}

// The result tells an empty text (true) from an unknown word (false), as both leave code 0. "Next"
// is lowered, matches index 1 and gives 2.
bool ParseCustomDialogAction(const ShortStr& text, std::uint8_t& code)
{
    code = 0;
    const ShortStr lower = LowerShort(text);
    if (lower.Empty())
        return true;
    for (std::uint8_t i = 0; i < 6; ++i) {
        if (lower.View() == kActionWords[i]) {
            code = static_cast<std::uint8_t>(i + 1);
            return true;
        }
    }
    return false;
}

bool ScopeVariableNamesForList(TScriptContext*, int scope, std::vector<std::string>& out)
{
    if (scope != 0)
        return ValueSourceNames(out);
    // A view that gives no names falls back to the record variables.
    if (TScopeTableView* view = ScopeTableView(); view != nullptr && view->Names(out))
        return true;
    return ScopedVariableNames(out);
}
