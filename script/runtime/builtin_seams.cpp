// The run time's side of the built-ins' seams.
#include "script/runtime/builtin_seams.h"

#include <cstdlib>
#include <string>

#include "script/builtins/eval_builtins.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_module.h"

namespace {

TRunModule* Run(TScriptContext* context) { return static_cast<TRunModule*>(context); }

bool Fetch(TScriptContext* run, ValueBuffer& value, ValueType type) { return FetchArgument(Run(run), value, type); }

bool FetchAny(TScriptContext* run, ValueBuffer& value, ValueType& type)
{
    return FetchAnyArgument(Run(run), value, type);
}

const std::uint8_t* FetchCode(TScriptContext* run, int count)
{
    return count < 0 ? nullptr : FetchCodeOperand(Run(run), std::uint32_t(count));
}

TTypedValue* LoadVariable(TScriptContext* run, ValueType createType) { return LoadVariableReference(Run(run), createType); }

bool ElementExists(TScriptContext* run, bool& exists)
{
    auto* module = dynamic_cast<TRunModule*>(run);
    return module != nullptr && ReadElementExistsOperand(module, exists);
}

bool CodeVersionAtLeast(TScriptContext* run, const char* version)
{
    ShortStr own;
    GetRunFormatVersion(Run(run), own);
    return FormatVersionAtLeast(own.View(), version ? version : "");
}

// The shared names of a run: its program's global variables.
TVariableVector* SharedNames(TScriptContext* caller)
{
    auto* run = dynamic_cast<TRunModule*>(caller);
    return run ? run->Globals : nullptr;
}

bool CopyIn(TScriptContext* caller, TScriptModule* evaluation)
{
    TVariableVector* shared = SharedNames(caller);
    if (shared == nullptr)
        return true;
    if (evaluation == nullptr || evaluation->OwnVariables == nullptr)
        return false;
    for (TTypedValue* variable : shared->Items) {
        if (variable == nullptr || variable->NameView().empty() || evaluation->OwnVariables->Find(variable->NameView()))
            continue;
        TTypedValue* copy = CreateValueObject(variable->NameView(), variable->Type);
        if (copy == nullptr)
            return false;
        ValueBuffer value;
        ValueType type = TypeNone;
        variable->GetValue(value, type);
        const std::int32_t before = evaluation->OwnVariables->Count;
        if ((type != TypeNone && !copy->SetValue(value, type)) ||
            (evaluation->OwnVariables->AddItem(copy), evaluation->OwnVariables->Count == before)) {
            DisposeObject(copy);
            return false;
        }
    }
    return true;
}

bool CopyBack(TScriptContext* caller, TScriptModule* evaluation)
{
    TVariableVector* shared = SharedNames(caller);
    if (shared == nullptr || evaluation == nullptr || evaluation->OwnVariables == nullptr)
        return true;
    for (TTypedValue* variable : shared->Items) {
        if (variable == nullptr || variable->NameView().empty())
            continue;
        TTypedValue* copy = evaluation->OwnVariables->Find(variable->NameView());
        if (copy == nullptr)
            continue;
        ValueBuffer value;
        ValueType type = TypeNone;
        copy->GetValue(value, type);
        if (type != TypeNone && !StoreVariableValue(caller, variable, value, type))
            return false;
    }
    return true;
}

// The numbers on either side of the point.
void SplitVersion(std::string_view text, long& major, long& minor)
{
    const std::string s(text);
    char* end = nullptr;
    major = std::strtol(s.c_str(), &end, 10);
    minor = (end && *end == '.') ? std::strtol(end + 1, nullptr, 10) : 0;
}

}  // namespace

bool FormatVersionAtLeast(std::string_view a, std::string_view b)
{
    if (a.empty())
        return true;
    long majorA = 0, minorA = 0, majorB = 0, minorB = 0;
    SplitVersion(a, majorA, minorA);
    SplitVersion(b, majorB, minorB);
    return majorA != majorB ? majorA > majorB : minorA >= minorB;
}

void InstallBuiltinSeams()
{
    RunArgumentReaders.Fetch = Fetch;
    RunArgumentReaders.FetchAny = FetchAny;
    RunArgumentReaders.FetchCode = FetchCode;
    RunArgumentReaders.LoadVariable = LoadVariable;
    RunArgumentReaders.CodeVersionAtLeast = CodeVersionAtLeast;
    RunArgumentReaders.ElementExists = ElementExists;
    EvaluationHooks.CopyIn = CopyIn;
    EvaluationHooks.CopyBack = CopyBack;
}
