// Evaluating a text in the context of the calling script, and the tests of
// declared variables and routines.
//
// Inline operands of the byte code: form 24 is an element flag byte and the
// declared flag the compiler found, then for an array's element the array
// reference and its key, looked up when the call runs; form 25 is one
// byte, the answer;
// form 26 is the value expression, one byte (1: a result variable follows)
// and the variable reference.
#pragma once

#include <cstdint>

#include "core/short_str.h"

class TScriptContext;
class TScriptModule;

// The copying of a compiled program's shared names into the evaluation
// module and back; installed by the compiled program's run time. Without
// them the caller shares no names.
struct TEvaluationHooks {
    bool (*CopyIn)(TScriptContext* caller, TScriptModule* evaluation) = nullptr;
    bool (*CopyBack)(TScriptContext* caller, TScriptModule* evaluation) = nullptr;
};
extern TEvaluationHooks EvaluationHooks;

constexpr std::uint16_t TextEvaluationFailed = 22145;

// A variable of the name is visible to the module (its own, then the
// global ones).
bool VariableDeclared(TScriptContext* module, const ShortStr& name, bool arrayElement);
// A routine of the name is declared in the module (or, for a nested one,
// its parent); names "_h_" + more never count.
bool RoutineDeclared(TScriptContext* module, const ShortStr& name);

// The handlers of forms 24 (variable test), 25 (routine test) and 26
// (evaluation).
bool ParseVariableTest(TScriptContext* module, void* block);
bool LoadVariableTest(TScriptContext* run, void* block);
bool ParseRoutineTest(TScriptContext* module, void* block);
bool LoadRoutineTest(TScriptContext* run, void* block);
bool ParseEvaluate(TScriptContext* module, void* block);
bool LoadEvaluate(TScriptContext* run, void* block);
// The compile halves of the three forms.
class TCodeBuffer;
bool CompileVariableTest(TScriptContext* compiler, TCodeBuffer* code);
bool CompileRoutineTest(TScriptContext* compiler, TCodeBuffer* code);
bool CompileEvaluate(TScriptContext* compiler, TCodeBuffer* code);
