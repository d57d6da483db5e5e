// Calling procedures of the running compiled program by reference: the
// references (routine numbers) follow their count in the code.
#include <vector>

#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/control_builtins.h"
#include "script/builtins/program_forms.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_messages.h"

LV_PROCEDURE(ProcCallRoutines)
{
    const TBlock b(block, 2);
    const std::uint16_t count = std::uint16_t(b.Byte(0) | (b.Byte(1) << 8));
    auto* module = dynamic_cast<TRunModule*>(run);
    if (module == nullptr || module->Program == nullptr || module->GetRunMode() != RunModeProgram) {
        ReportRuntimeError(run, LoadResString(TextRoutinesNotCompiled));
        return false;
    }
    // All references are read before the first routine runs.
    TRunArguments s(run);
    std::vector<std::uint16_t> routines(count);
    for (std::uint16_t& routine : routines)
        if (!s.CodeWord(routine))
            return false;
    for (const std::uint16_t routine : routines) {
        ValueBuffer value;
        ValueType type = TypeNone;
        std::uint8_t statementResult = 0;
        if (!CallScriptRoutine(module, routine, 0, nullptr, TypeNone, value, type, nullptr, TypeNone,
                               statementResult))
            return false;
    }
    return true;
}
