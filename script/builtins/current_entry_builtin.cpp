// The entry whose code is running: the nearest module of the run that is
// evaluating one names it.
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/control_builtins.h"
#include "script/runtime/script_module.h"

LV_FUNCTION(FnCurrentEntryName)
{
    (void)block;
    value.Clear();
    type = TypeString;
    for (TScriptContext* module = run; module != nullptr; module = module->GetParent())
        if (!module->EvaluatedEntry.empty()) {
            value.Text = ShortStr(module->EvaluatedEntry);
            break;
        }
    return true;
}
