// The automation object variable and its methods.
#include "script/builtins/automation_variable.h"

#include <array>
#include <new>
#include <utility>

#include "core/item_collection.h"
#include "core/res_text.h"
#include "script/builtins/argument_forms.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/member_call_forms.h"
#include "script/builtins/script_arguments.h"
#include "script/runtime/script_messages.h"

namespace {

// Method word keys in the order of the method numbers 1 to 6: create, call,
// get, put, exists, release.
constexpr std::uint16_t MethodKeys[] = {52, 53, 1, 2, 10, 15};
constexpr int MethodCountOfAutomation = int(std::size(MethodKeys));

// Static storage matters here: MethodTable keeps a pointer to this array and ObjectTypeServices
// keeps one to MethodTable. Both are filled by InstallAutomationObject.
TObjectMethod Methods[MethodCountOfAutomation];
TObjectMethodTable MethodTable;

// The returned bool tells whether storing worked, not what the answer was. A null result means
// nobody wants the answer, and that counts as success.
bool StoreLogical(TTypedValue* result, bool answer)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    return AnswerLogical(value, type, answer) && (result == nullptr || result->SetValue(value, type));
}

// The object Call, Get and Put work on: the run-time error 22276 once when
// there is none or it has no dispatch.
TAutomationObject* CheckedObject(TAutomationVariable* variable, TScriptContext* run)
{
    if (variable->Object == nullptr) {
        // Reported directly and not through TAutomationErrors, so no mask can soften it: Call, Get
        // and Put all fail without an object.
        ReportRuntimeError(run, LoadResString(TextAutomationNoObject));
        return nullptr;
    }
    return variable->Object->CheckDispatch(run) ? variable->Object.get() : nullptr;
}

std::string CurrentDirectory()
{
    char folder[256] = {};
    GetCurrentDirectoryA(255, folder);
    return folder;
}

bool Create(TAutomationVariable* variable, TScriptContext* run, void* block, TTypedValue* result)
{
    const TBlock b(block, 1024);
    // The old object goes before the new one is made, so a failed create does not bring the
    // previous object back.
    variable->Object.reset();
    variable->Object.reset(new (std::nothrow) TAutomationObject);
    if (variable->Object == nullptr)
        return false;
    TAutomationErrors errors{run, AutomationSoftMask};
    // The block holds four texts in slots of 256 bytes, 1024 in all. They are passed in the order
    // third, fourth, first, second, not in block order.
    const bool created = variable->Object->Create(errors, b.Text(512), b.Text(768), b.Text(0), b.Text(256));
    // Under the soft mask 8 a COM failure (2 & 8 = 0) lets the script go on with the answer false,
    // while a range error (8 & 8) stops it and stores no answer.
    return !errors.Fatal() && StoreLogical(result, created);
}

bool Call(TAutomationVariable* variable, TScriptContext* run, void* block, TTypedValue* result)
{
    // Name at 0, list pointer at 256, answer pointer at 260: 256 + 4 + 4 = 264, so the pointers
    // take four bytes each.
    const TBlock b(block, 264);
    auto* list = static_cast<TItemCollection*>(b.Pointer(256));
    auto* answer = static_cast<TTypedValue*>(b.Pointer(260));
    // Borrowed pointers to the list's items, in list order; a null list gives a call without
    // arguments.
    std::vector<TScriptArgument*> arguments;
    for (std::int32_t i = 0; list != nullptr && i < list->Count; ++i)
        arguments.push_back(static_cast<TScriptArgument*>(list->ItemAt(i)));
    bool ok = false;
    if (TAutomationObject* object = CheckedObject(variable, run)) {
        // A server that moves the process's current folder has it set back.
        const std::string before = CurrentDirectory();
        TAutomationErrors errors{run, AutomationSoftMask};
        const bool called = object->CallMethod(errors, b.Text(0), answer, arguments);
        if (CurrentDirectory() != before)
            SetCurrentDirectoryA(before.c_str());
        ok = !errors.Fatal() && StoreLogical(result, called);
    }
    // Reached with or without an object, so an early return must not be added above. It comes last
    // because the name, the arguments and the answer pointer are read from the block until here.
    FreeMemberCallArgs(block);
    return ok;
}

bool Get(TAutomationVariable* variable, TScriptContext* run, void* block, TTypedValue* result)
{
    TAutomationObject* object = CheckedObject(variable, run);
    if (object == nullptr)
        return false;
    // Emptied first, so that a failed read does not leave the result's earlier value looking like
    // the property's.
    if (result != nullptr)
        TypedValueSetType(*result, TypeNone);
    // Mask 15 is 1 + 2 + 4 + 8: each of the four failure kinds is fatal here, and no logical
    // answer is stored as Create and Call do.
    TAutomationErrors errors{run, AutomationHardMask};
    return object->GetProperty(errors, TBlock(block, 256).Text(0), result);
}

bool Put(TAutomationVariable* variable, TScriptContext* run, void* block, TTypedValue*)
{
    TAutomationObject* object = CheckedObject(variable, run);
    if (object == nullptr)
        return false;
    // Name at 0, value at 256 and its type byte at 512, hence 513 bytes.
    const TBlock b(block, 513);
    ValueBuffer value;
    b.GetValue(256, value);
    TAutomationErrors errors{run, AutomationHardMask};
    return object->PutProperty(errors, b.Text(0), value, b.Byte(512));
}

// Reports no error for a missing object: an empty variable, or an object without a dispatch,
// simply answers false.
bool Exists(TAutomationVariable* variable, TScriptContext*, void*, TTypedValue* result)
{
    return StoreLogical(result, variable->Exists());
}

bool Release(TAutomationVariable* variable, TScriptContext*, void*, TTypedValue*)
{
    // Releasing an empty variable is allowed and succeeds too.
    variable->Object.reset();
    return true;
}

// Gives each typed body the signature the method table wants. The body is a template argument, so
// every instance is a plain function pointer.
template <bool (*Body)(TAutomationVariable*, TScriptContext*, void*, TTypedValue*)>
bool MethodBody(TObjectVariable* object, TScriptContext* run, void* block, TTypedValue* result)
{
    auto* variable = dynamic_cast<TAutomationVariable*>(object);
    if (variable == nullptr) {
        // Call frees its arguments itself, but it does not run when the variable is of another
        // class, so they are freed here instead.
        if (Body == &Call)
            FreeMemberCallArgs(block);
        return false;
    }
    return Body(variable, run, block, result);
}

}  // namespace

bool TAutomationVariable::Finish()
{
    Object.reset();
    return true;
}

bool TAutomationVariable::Clear()
{
    Object.reset();
    return TObjectVariable::Clear();
}

// Refused because the object has a single owner; Adopt hands it over instead.
bool TAutomationVariable::Assign(TObjectVariable*) { return false; }

bool TAutomationVariable::Adopt(TObjectVariable* other)
{
    auto* source = dynamic_cast<TAutomationVariable*>(other);
    // A null other fails the cast and ends here as well, before anything has changed.
    if (source == nullptr || !ValuesOfSameType(this, other))
        return false;
    // The move releases the object held here before. Adopting itself succeeds and keeps the
    // object.
    if (source != this)
        Object = std::move(source->Object);
    return true;
}

// False even when a variable is compared with itself.
bool TAutomationVariable::Equals(TObjectVariable*) { return false; }

bool InstallAutomationObject()
{
    using Body = bool (*)(TObjectVariable*, TScriptContext*, void*, TTypedValue*);
    // Must keep the order of MethodKeys, since one index picks the key, the form and the body.
    static constexpr std::array<Body, MethodCountOfAutomation> bodies = {
        &MethodBody<&Create>, &MethodBody<&Call>,   &MethodBody<&Get>,
        &MethodBody<&Put>,    &MethodBody<&Exists>, &MethodBody<&Release>};
    // Forms are numbered from 1: index 0 (create) takes form 1 and index 5 (release) form 6.
    for (int i = 0; i < MethodCountOfAutomation; ++i)
        Methods[i] = TObjectMethod{MethodKeys[i], MethodForm(TypeAutomation, i + 1), bodies[std::size_t(i)]};
    MethodTable = TObjectMethodTable{Methods, std::uint16_t(MethodCountOfAutomation)};
    ObjectTypeServices.Methods[TypeAutomation] = &MethodTable;
    ObjectTypeServices.Make[TypeAutomation] = [](std::string_view name) -> TObjectVariable* {
        auto* object = new (std::nothrow) TAutomationVariable;
        if (object == nullptr)
            return nullptr;
        // A variable that could not be constructed is disposed of here, so the caller gets a
        // complete object or null.
        if (!ConstructObjectVariable(object, name, TypeAutomation)) {
            DisposeObject(object);
            return nullptr;
        }
        return object;
    };
    return true;
}
