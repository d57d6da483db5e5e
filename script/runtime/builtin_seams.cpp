// The run time's side of the built-ins' seams.
#include "script/runtime/builtin_seams.h"

#include <cstdlib>
#include <string>

#include "script/builtins/eval_builtins.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/script_library.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_module.h"

namespace {

// Connects the built-in functions to the run time by filling the function pointers they call
// through. One group of functions reads arguments from the running module, from its code or from
// the script text. CopyIn and CopyBack serve evaluated texts: the first gives the evaluation its
// own copies of the caller's shared variables, the second stores the changed values back by name.
// InstallBuiltinSeams puts them all in place and must run before a built-in uses these pointers.
TRunModule* Run(TScriptContext* context) { return static_cast<TRunModule*>(context); }

bool Fetch(TScriptContext* run, ValueBuffer& value, ValueType type) { return FetchArgument(Run(run), value, type); }

bool FetchAny(TScriptContext* run, ValueBuffer& value, ValueType& type)
{
    return FetchAnyArgument(Run(run), value, type);
}

const std::uint8_t* FetchCode(TScriptContext* run, int count)
{
    // A negative count is stopped before the cast, which would turn -1 into 4294967295 bytes.
    return count < 0 ? nullptr : FetchCodeOperand(Run(run), std::uint32_t(count));
}

TTypedValue* LoadVariable(TScriptContext* run, ValueType createType) { return LoadVariableReference(Run(run), createType); }

bool ElementExists(TScriptContext* run, bool& exists)
{
    // The checked cast answers null for a context that is no TRunModule; the result is then false
    // and exists is left as the caller set it.
    auto* module = dynamic_cast<TRunModule*>(run);
    return module != nullptr && ReadElementExistsOperand(module, exists);
}

bool CodeVersionAtLeast(TScriptContext* run, const char* version)
{
    ShortStr own;
    GetRunFormatVersion(Run(run), own);
    // A null version is compared as an empty text, which SplitVersion reads as 0.0.
    return FormatVersionAtLeast(own.View(), version ? version : "");
}

// A built-in's variable argument read from the text (direct execution and
// evaluated texts): the module's own variable or a global one (an object's
// property after "."), a requisite or definition; a name not yet known is
// made among the module's own, as an assignment would.
TTypedValue* ConstantVariable(TScriptContext* context, const ShortStr& name, ValueType createType)
{
    // The reader's interface has no place for this answer, so whether the variable was newly made
    // is dropped here.
    bool created = false;
    return VariableForArgument(dynamic_cast<TScriptModule*>(context), name, true, createType, created);
}

// The shared names of a run: the named objects it entered, each a
// variable under its shared name or a library's name.
TNamedObjectList* SharedNames(TScriptContext* caller) { return caller ? caller->NamedObjects : nullptr; }

// Object is treated as a value only when the flag NamedObjectRequired is set; for other items the
// answer is null, and both copying functions pass over them.
TTypedValue* SharedVariable(const TNamedObjectItem* item)
{
    return (item->Flags & NamedObjectRequired) ? static_cast<TTypedValue*>(item->Object) : nullptr;
}

bool ImportShared(TScriptModule* evaluation, std::string_view library)
{
    ShortStr path;
    GetLibrarySourcePath(ShortStr(library), path);
    // The import service is an optional pointer. Without it a shared library cannot be brought in,
    // which makes CopyIn fail as a whole.
    return ScriptServices.ImportLibrary != nullptr && ScriptServices.ImportLibrary(evaluation, path);
}

bool CopyIn(TScriptContext* caller, TScriptModule* evaluation)
{
    TNamedObjectList* shared = SharedNames(caller);
    // With nothing to share, even a missing evaluation is a success; the test below matters only
    // once there is something to copy.
    if (shared == nullptr || shared->Count == 0)
        return true;
    if (evaluation == nullptr || evaluation->OwnVariables == nullptr)
        return false;
    for (std::int32_t i = 0; i < shared->Count; ++i) {
        auto* item = static_cast<TNamedObjectItem*>(shared->ItemAt(i));
        const std::string_view name = HeapStrView(item->Name);
        if (item->Flags & NamedObjectLibrary) {
            if (!ImportShared(evaluation, name))
                return false;
            continue;
        }
        TTypedValue* variable = SharedVariable(item);
        // A name the evaluation already has is left alone, so its own variable is not overwritten,
        // and of two shared items with one name the first is copied.
        if (variable == nullptr || name.empty() || evaluation->OwnVariables->Find(name))
            continue;
        TTypedValue* copy = CreateValueObject(name, variable->Type);
        if (copy == nullptr)
            return false;
        ValueBuffer value;
        ValueType type = TypeNone;
        variable->GetValue(value, type);
        const std::int32_t before = evaluation->OwnVariables->Count;
        // A source without a value is not assigned, so its copy stays as created. The growth of
        // Count shows whether AddItem took the copy; if it did not, the copy is still ours to
        // dispose of.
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
    TNamedObjectList* shared = SharedNames(caller);
    // Unlike in CopyIn, a missing evaluation is no failure here, because there is simply nothing
    // to bring back.
    if (shared == nullptr || evaluation == nullptr || evaluation->OwnVariables == nullptr)
        return true;
    for (std::int32_t i = 0; i < shared->Count; ++i) {
        auto* item = static_cast<TNamedObjectItem*>(shared->ItemAt(i));
        TTypedValue* variable = SharedVariable(item);
        if (variable == nullptr)
            continue;
        // Variable and copy are paired by name alone, so a name no longer found among the
        // evaluation's variables leaves the caller's value as it was.
        TTypedValue* copy = evaluation->OwnVariables->Find(HeapStrView(item->Name));
        if (copy == nullptr)
            continue;
        ValueBuffer value;
        ValueType type = TypeNone;
        copy->GetValue(value, type);
        // A copy of type TypeNone is not stored, which keeps the caller's old value. The first
        // failed store ends the loop, and values stored before it remain changed.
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
    // After the first strtol, end stands on the character behind the major number. "2.10" gives 2
    // and 10, while "3" has no point there and gives 3 and 0.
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
    RunArgumentReaders.ConstantVariable = ConstantVariable;
    EvaluationHooks.CopyIn = CopyIn;
    EvaluationHooks.CopyBack = CopyBack;
}
