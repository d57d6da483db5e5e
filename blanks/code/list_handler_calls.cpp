/*
 * Runs the routine of a record list handler through CallLibraryFunction with the module's run
 * state switched for that one call. The run owner and, for a TRunModule given an object, its
 * current object are saved, set and put back whether or not the call worked. The text variant
 * makes the same call with an empty string and drops the text that comes back.
 */
#include "blanks/code/list_handler_calls.h"

#include <memory>

#include "blanks/code/data_block.h"
#include "blanks/code/library_routine_call.h"
#include "script/runtime/list_handlers.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_module.h"

bool CallHandlerLibraryFunction(TRootObject* owner, const TListHandler& handler, TObjectVariable* object,
                                ValueType expected, ValueBuffer& value, bool& result, ValueType requiredObjectType)
{
    result = false;
    TScriptContext* module = handler.Module;
    if (module == nullptr)
        return false;
    // Tested before any run state is switched, so this return has nothing to restore.
    if (requiredObjectType != TypeNone && (object == nullptr || object->Type != requiredObjectType))
        return false;
    std::unique_ptr<TDataBlock, void (*)(TDataBlock*)> compiled(nullptr, DataBlockDestroy);
    // A block's size has 16 bits, so an empty or longer call leaves compiled null. The copy lives
    // until this function returns.
    if (!handler.CompiledCall.empty() && handler.CompiledCall.size() <= 0xFFFF)
        compiled.reset(TDataBlock::Create(std::uint16_t(handler.CompiledCall.size()), handler.CompiledCall.data()));
    TRootObject* savedOwner = module->RunOwner;
    module->RunOwner = owner;
    // A compiled routine bound to the object's type finds it as the run's
    // current object; direct execution calls it on the object's variable.
    auto* run = object != nullptr ? dynamic_cast<TRunModule*>(module) : nullptr;
    TTypedValue* savedObject = run != nullptr ? run->CurrentObject : nullptr;
    if (run != nullptr)
        run->CurrentObject = object;
    const bool called =
        CallLibraryFunction(module, expected, value, result, handler.Library, handler.Routine, handler.Name,
                            compiled.get(), object != nullptr ? std::string(object->NameView()) : std::string());
    if (run != nullptr)
        run->CurrentObject = savedObject;
    module->RunOwner = savedOwner;
    return called;
}

bool CallHandlerLibraryFunctionText(TRootObject* owner, const TListHandler& handler, bool& result)
{
    ValueBuffer value;
    return CallHandlerLibraryFunction(owner, handler, nullptr, TypeString, value, result);
}
