// The data services of script runs.
#include "script/runtime/script_data.h"

// Defines the hooks and formula pointers that script runs share, all initially null.
TScriptDataServices ScriptData;
TTypedValue* FormulaArgument = nullptr;
TTypedValueList* FormulaValues = nullptr;

bool StepScriptWaiter(TRootObject* waiter, std::int32_t position)
{
    // A null waiter or hook answers true before the call is reached.
    return waiter == nullptr || ScriptData.StepWaiter == nullptr || ScriptData.StepWaiter(waiter, position);
}
