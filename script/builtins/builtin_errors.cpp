// Run-time errors of the built-ins.
#include "script/builtins/builtin_errors.h"

#include "core/res_text.h"
#include "script/runtime/script_module.h"
#include "script/runtime/script_messages.h"

// Builds run-time error texts from resource strings and hands them to ReportRuntimeError; StopRun
// reports nothing and only sets a flag in the run's stop block.
void ReportBuiltinError(TScriptContext* run, std::uint16_t textId) { ReportRuntimeError(run, LoadResString(textId)); }

void ReportBuiltinError(TScriptContext* run, std::uint16_t textId, const ShortStr& more)
{
    ShortStr text = LoadResString(textId);
    text += " ";
    text += more.View();
    ReportRuntimeError(run, text);
}

void ReportDecimalsRange(TScriptContext* run)
{
    ShortStr text = LoadResString(TextDecimalsRange);
    text += " -9 ";
    text += LoadResString(TextDecimalsRangeTo).View();
    text += " 9";
    ReportRuntimeError(run, text);
}

void StopRun(TScriptContext* run)
{
    // Without a run or a stop block the request is dropped; otherwise setting element 0 is all
    // that happens here.
    if (run != nullptr && run->StopBlock != nullptr)
        run->StopBlock[0] = 1;
}
