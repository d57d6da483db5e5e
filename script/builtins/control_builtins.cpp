// Run-state built-ins. The journal is refreshed only when the filter's
// state really changes; stored names are told to the running module.
#include "script/builtins/control_builtins.h"

#include <string>

#include "accounting/account_filter.h"
#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/stored_names_access.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "script/runtime/value_types.h"
#include "ui/message_pumps.h"

namespace {

// The name fills bytes 0 to 255, the value 256 to 511, and the type is the single byte at 512. The
// comment's 256 bytes from 513 end at 769, the block size used below.
constexpr std::size_t NameAt = 0, ValueAt = 256, TypeAt = 512, CommentAt = 513;
constexpr ValueType KindDefinition = 5, KindRequisite = 6;
constexpr std::uint16_t SetRequisiteName = 17261, SetDefinitionName = 17263;

// A host that offers no switch and one that refuses it give the script the same error. Messages
// are drained only after a successful switch.
bool SwitchJournalFilter(TScriptContext* run, bool on)
{
    if (BuiltinHost.SwitchPostingFilter == nullptr || !BuiltinHost.SwitchPostingFilter(on)) {
        ReportBuiltinError(run, TextNoPostingFilter);
        return false;
    }
    DrainMessagesBusy();
    return true;
}

// Called after a store has succeeded. The trace line holds the built-in's name and the stored
// name, with dots in place of the other arguments.
void TraceStore(TScriptContext* run, std::uint16_t builtinName, const ShortStr& name)
{
    if (TraceAddRM())
        TraceText(run, LoadResString(builtinName).Str() + "(\"" + name.Str() + "\",...)");
}

}  // namespace

// The last argument of StoredNameExists chooses the kind of name: false looks among the
// requisites, true among the definitions.
LV_FUNCTION(FnRequisiteExists)
{
    (void)run;
    return AnswerLogical(value, type, StoredNameExists(TBlock(block, 256).Text(0).View(), false));
}

LV_FUNCTION(FnDefinitionExists)
{
    (void)run;
    return AnswerLogical(value, type, StoredNameExists(TBlock(block, 256).Text(0).View(), true));
}

LV_FUNCTION(FnAccountFilterOn)
{
    (void)run;
    (void)block;
    return AnswerLogical(value, type, AccountFilterIsOn());
}

LV_PROCEDURE(ProcJournalFilterOn)
{
    (void)block;
    return SwitchJournalFilter(run, true);
}

LV_PROCEDURE(ProcJournalFilterOff)
{
    (void)block;
    return SwitchJournalFilter(run, false);
}

// Unlike the journal filter, this switch has no result to check, so the procedure cannot fail.
// FnAccountFilterOn reads the state back.
LV_PROCEDURE(ProcAccountFilterOn)
{
    (void)run;
    (void)block;
    SetAccountFilterOn(true);
    return true;
}

LV_PROCEDURE(ProcAccountFilterOff)
{
    (void)run;
    (void)block;
    SetAccountFilterOn(false);
    return true;
}

// "(" name "," comment "," value ")": the value must be a string.
LV_PROCEDURE(ProcSetRequisite)
{
    const TBlock b(block, 769);
    const ShortStr name = b.Text(NameAt);
    if (name.Empty()) {
        ReportBuiltinError(run, TextEmptyRequisiteName);
        return false;
    }
    // The type is tested before the value is fetched, because the text of the buffer is used below
    // without looking at the type again.
    if (b.Byte(TypeAt) != TypeString) {
        ReportTypeSetMismatch(run, TypeBit(TypeString));
        return false;
    }
    ValueBuffer value;
    b.GetValue(ValueAt, value);
    // A failed store returns before the module is told, so the running program does not take up a
    // value that was not stored.
    if (!StoreRequisite(name.View(), value.Text.View(), b.Text(CommentAt).View()))
        return false;
    // Without a run context the value is still stored; only the telling is skipped.
    if (run != nullptr)
        run->SetNamedText(name, KindRequisite, value.Text);
    TraceStore(run, SetRequisiteName, name);
    return true;
}

// Any plain value; it keeps its type.
LV_PROCEDURE(ProcSetDefinition)
{
    const TBlock b(block, 769);
    const ShortStr name = b.Text(NameAt);
    const ValueType valueType = b.Byte(TypeAt);
    if (name.Empty()) {
        ReportBuiltinError(run, TextEmptyDefinitionName);
        return false;
    }
    // Refuses a missing type and the types 8 to 20, both ends included: 7 and 21 pass, 8 and 20 do
    // not.
    if (valueType == TypeNone || (valueType >= 8 && valueType <= 20)) {
        ReportBuiltinError(run, TextBadDefinitionType);
        return false;
    }
    ValueBuffer value;
    b.GetValue(ValueAt, value);
    // The value may be a number, but SetNamedText takes a text, so StoreDefinition is given this
    // string to fill and it is passed on in place of the value.
    ShortStr stored;
    if (!StoreDefinition(name.View(), b.Text(CommentAt).View(), value, valueType, stored))
        return false;
    if (run != nullptr)
        run->SetNamedText(name, KindDefinition, stored);
    TraceStore(run, SetDefinitionName, name);
    return true;
}

// Showing the text yields no result to check, so the script goes on in every case.
LV_PROCEDURE(ProcWaiterText)
{
    ShowScriptWaiter(run, TBlock(block, 256).Text(0));
    return true;
}
