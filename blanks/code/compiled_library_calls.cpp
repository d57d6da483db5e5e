// Compiled-program library calls over the run time's handler calls.
#include "blanks/code/compiled_library_calls.h"

#include <vector>

#include "blanks/code/data_block.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/run_module.h"

namespace {

// Null for a module that is not a TRunModule; the calls below then return false.
TRunModule* RunModuleOf(TScriptContext* module) { return dynamic_cast<TRunModule*>(module); }

// Code shorter than two bytes counts as no code, the same limit HandlerCode applies to a program
// entry.
bool HasCode(const TDataBlock* handler) { return handler != nullptr && handler->Data && handler->Size >= 2; }

// The kept handler's code, else that of the program's entry of the name.
bool HandlerCode(TRunModule* run, const TDataBlock* handler, const std::string& entryName, const std::uint8_t*& code,
                 std::uint32_t& length)
{
    // The kept block wins, and the name is looked up only when the block has no code. The pointer
    // handed out belongs to the block or to the program entry, so it must not be freed or used
    // after they are gone.
    if (HasCode(handler)) {
        code = handler->Data.get();
        length = handler->Size;
        return true;
    }
    TProgramEntry* entry = run->Program ? FindProgramEntry(run->Program->Entries, entryName) : nullptr;
    if (entry == nullptr || entry->Code.size() < 2)
        return false;
    code = entry->Code.data();
    length = std::uint32_t(entry->Code.size());
    return true;
}

}  // namespace

bool CompiledHandlerCall(TScriptContext* module, TDataBlock* handler, const std::string& text1,
                         const std::string& text2, const std::string& text3)
{
    TRunModule* run = RunModuleOf(module);
    if (run == nullptr)
        return false;
    const std::uint8_t* code = nullptr;
    std::uint32_t length = 0;
    // The prefix matches the one DeclareEvent uses, so text1 must be the event's name for the
    // lookup to find its entry.
    return HandlerCode(run, handler, "_M:" + text1, code, length) &&
           CallHandlerWithTexts(run, code, length, ShortStr(text1), ShortStr(text2), ShortStr(text3));
}

bool CompiledValueCall(TScriptContext* module, TDataBlock* handler, ValueBuffer& value, ValueType expected,
                       bool& result)
{
    // Cleared first, so that result is defined even when no call is made.
    result = false;
    TRunModule* run = RunModuleOf(module);
    // There is no lookup by name here: without code in the handler block the call fails.
    return run != nullptr && HasCode(handler) &&
           CallHandlerWithTempValue(run, handler->Data.get(), handler->Size, run->CurrentObject, value, expected,
                                    result);
}

bool CompiledFieldCall(TScriptContext* module, TDataBlock* handler, const std::string& variable, ValueBuffer& value,
                       ValueType type, bool& result)
{
    result = false;
    TRunModule* run = RunModuleOf(module);
    const std::uint8_t* code = nullptr;
    std::uint32_t length = 0;
    if (run == nullptr || !HandlerCode(run, handler, variable, code, length))
        return false;
    // The run time reads the code as its own; a copy keeps the handler's.
    std::vector<std::uint8_t> copy(code, code + length);
    // The call may change this local type, but the caller receives only the value and result, not
    // the new type.
    ValueType got = type;
    return CallHandlerWithValue(run, copy.data(), length, run->CurrentObject, type, value, got, result);
}
