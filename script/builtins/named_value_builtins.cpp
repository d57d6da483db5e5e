// Named values of the window a script runs in: "#" names are the innermost
// record window's fields; other names go to the record-list handler list
// (the record dialog's fields), the handler's record variables and, for
// reading only, the window's values.
#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/compiler/constants.h"
#include "script/runtime/record_scope.h"
#include "script/runtime/script_messages.h"

namespace {

constexpr std::uint16_t TextNoWindowField = 15372;

bool ReportScopeAnswer(TScriptContext* run, ScopeAnswer answer, const ShortStr& name)
{
    switch (answer) {
    case ScopeAnswer::Found: return true;
    case ScopeAnswer::NoWindowField: {
        ShortStr message = LoadResString(TextNoWindowField);
        message.Append(' ');
        message.Append(name.View());
        ReportRuntimeError(run, message);
        return false;
    }
    default: ReportNumberError(run, name); return false;
    }
}

}  // namespace

LV_FUNCTION(FnNamedValue)
{
    const ShortStr name = TBlock(block, 256).Text(0);
    value.Clear();
    type = TypeNone;
    return ReportScopeAnswer(run, ReadScopedName(name, value, type), name);
}

LV_PROCEDURE(ProcSetNamedValue)
{
    const TBlock b(block, 513);
    const ShortStr name = b.Text(0);
    ValueBuffer value;
    b.GetValue(256, value);
    return ReportScopeAnswer(run, WriteScopedName(name, value, b.Byte(512)), name);
}
