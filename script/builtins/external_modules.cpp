/*
 * Carries out a script's requests to external libraries. FnModuleRequest takes the parsed request
 * out of its argument block, finds the run's registry and hands both to RunRequest, which opens or
 * closes a library by name or looks it up and sends it an operation. Calls into a library's entry
 * go through ModuleDispatch, where 0 means success. Two outcomes are kept apart on the way back: a
 * false return value stops the request as a script error, while done tells the script whether the
 * library accepted it. The registry owns its modules, and disposing one tells the library to
 * finish before it is unloaded.
 */
#include "script/builtins/external_modules.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "accounting/money.h"
#include "core/process_utils.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/module_data.h"
#include "script/builtins/module_request_forms.h"
#include "script/builtins/outside_fpu_mode.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "ui/dialog_utils.h"

namespace {

// Names compare in capitals of code page 1251 whatever the system's page.
std::string UpperName(std::string_view name) { return UpperShort(ShortStr(name)).Str(); }

// Binary search, so it works only while Modules stays sorted by upper-cased name. When the name is
// absent it returns the place where it belongs, possibly end(), so callers check for end() and
// then call Same before they treat it as a hit.
std::vector<TExtModule*>::iterator Locate(TModuleRegistry& registry, const std::string& upper)
{
    return std::lower_bound(registry.Modules.begin(), registry.Modules.end(), upper,
                            [](TExtModule* module, const std::string& key) { return UpperName(module->Name) < key; });
}

bool Same(TExtModule* module, const std::string& upper) { return UpperName(module->Name) == upper; }

// A null variable counts as a failed store, which the request then returns as a script error.
bool StoreValue(TScriptContext* run, TTypedValue* variable, const ValueBuffer& value, ValueType type)
{
    return variable != nullptr && StoreVariableValue(run, variable, value, type);
}

bool StoreNumber(TScriptContext* run, TTypedValue* variable, long double x)
{
    ValueBuffer value;
    value.SetNumber(x);
    return StoreValue(run, variable, value, TypeNumber);
}

bool StoreText(TScriptContext* run, TTypedValue* variable, const ShortStr& text)
{
    ValueBuffer value;
    value.Text = text;
    return StoreValue(run, variable, value, TypeString);
}

// The address points into item, so the caller's string must live unchanged until the dispatch
// returns. Null means that no item was given, which the module can tell from an item with an empty
// name.
const char* ItemAddress(const TModuleRequest& request, std::string& item)
{
    item = request.Item.Str();
    return request.HasItem ? item.c_str() : nullptr;
}

// Writes the value to the module; false when the request failed.
bool WriteRequest(TScriptContext* run, TExtModule& module, const TModuleRequest& request, bool& done)
{
    std::int32_t code = 0, target = 0;
    if (!ExpectDataType(run, request.DataType, code) || !ExpectTarget(run, request.Target, target))
        return false;
    std::string item;
    const void* data = nullptr;
    std::int32_t size = 0;
    std::unique_ptr<TModuleData> buffer;
    std::uint32_t pointer = 0;
    if (target == FfiThis) {
        // For this target the value is itself an address written as text. It is passed on as data
        // with size left at 0, and no input buffer is made.
        if (request.Type != TypeString && code != FfiPointer) {
            ReportRuntimeErrorText(run, "invalid type for this pointer");
            return false;
        }
        // A pointer that is no text is reported as a text it is not.
        if (!IsStringKind(request.Type)) {
            ReportRuntimeErrorText(run, "invalid pointer value: ");
            return false;
        }
        if (!ParsePointerText(run, request.Value.Text, pointer))
            return false;
        data = reinterpret_cast<const void*>(std::uintptr_t(pointer));
    } else {
        // The buffer is declared outside this branch because data points into it and must still be
        // valid during the dispatch below.
        buffer = MakeInputData(run, code, request.Value, request.Type);
        if (!buffer)
            return false;
        data = buffer->Address();
        size = std::int32_t(buffer->Size());
    }
    // A refusal by the module is no script error: done becomes false and the function still
    // returns true.
    done = ModuleDispatch(module, 6, target, ItemAddress(request, item), request.Index, code,
                          request.Subscripts.empty() ? nullptr : request.Subscripts.data(),
                          std::int32_t(request.Subscripts.size()), data, size) == 0;
    return true;
}

// Asks the module for a value with op 8 and converts it to the type the script's variable already
// has. The variable is left alone when the module refuses.
bool ReadRequest(TScriptContext* run, TExtModule& module, const TModuleRequest& request, bool& done)
{
    std::int32_t code = 0, target = 0;
    if (!ExpectDataType(run, request.DataType, code) || !ExpectTarget(run, request.Target, target))
        return false;
    std::unique_ptr<TModuleData> buffer = MakeOutputData(run, code);
    if (!buffer)
        return false;
    std::string item;
    const char* name = ItemAddress(request, item);
    const void* subscripts = request.Subscripts.empty() ? nullptr : request.Subscripts.data();
    const std::int32_t count = std::int32_t(request.Subscripts.size());
    // Goes in as the room offered and comes back as what the module set, which may be more than
    // the room.
    std::uint32_t size = buffer->Size();
    std::int32_t result =
        ModuleDispatch(module, 8, target, name, request.Index, code, subscripts, count, nullptr, 0, buffer->Address(), &size);
    // Success with a size above the room offered means that the value did not fit. If 256 bytes
    // were offered and the module sets 1000, the buffer grows to 1000 and the same request is sent
    // once more.
    if (result == 0 && size > buffer->Size()) {
        // The module needs more room: one more call with a larger buffer.
        if (!buffer->Grow(size))
            return false;
        size = buffer->Size();
        result = ModuleDispatch(module, 8, target, name, request.Index, code, subscripts, count, nullptr, 0,
                                buffer->Address(), &size);
    }
    done = result == 0;
    if (!done)
        return true;
    ValueBuffer value;
    ValueType wanted = TypeNone;
    // Called for the type, which decides how Read converts the module's data.
    request.Variables[0]->GetValue(value, wanted);
    if (!buffer->Read(run, wanted, value))
        return false;
    // Variables of object types are not stored to; for them a successful Read completes the
    // request.
    return IsObjectType(wanted) || StoreValue(run, request.Variables[0], value, wanted);
}

// Opening and closing work on the registry by name, so they come before the lookup; the other
// kinds need a library that is already open and report an error without one. The return value is
// false for a script error, while done carries the module's own answer.
bool RunRequest(TScriptContext* run, TModuleRegistry& registry, const ShortStr& name, const TModuleRequest& request,
                bool& done)
{
    done = false;
    if (request.Kind == RequestOpen) {
        done = ModuleRegistryOpen(registry, name, request.Text);
        return true;
    }
    if (request.Kind == RequestClose) {
        done = ModuleRegistryClose(registry, name);
        return true;
    }
    TExtModule* module = ModuleRegistryFind(registry, name);
    if (module == nullptr) {
        ShortStr message("library not open: ");
        message.Append(name.View());
        ReportRuntimeError(run, message);
        return false;
    }
    switch (request.Kind) {
    case RequestRun:
    // The request kind is itself sent as the operation number, so the values of these two
    // enumerators are part of what the library sees and cannot be renumbered freely.
    case RequestRefresh: done = ModuleDispatch(*module, std::int32_t(request.Kind)) == 0; return true;
    case RequestCommand: {
        if (request.Text.Empty())
            return false;
        const std::string text = request.Text.Str();
        // The sub-operation depends on a dot anywhere in the command: "Open" is sent with 1,
        // "Sheet.Open" with 2.
        const std::int32_t sub = text.find('.') != std::string::npos ? 2 : 1;
        done = ModuleDispatch(*module, 5, sub, text.c_str()) == 0;
        return true;
    }
    case RequestWrite: return WriteRequest(run, *module, request, done);
    case RequestRead: return ReadRequest(run, *module, request, done);
    case RequestState: {
        // The answer is a 4-byte number followed by 2052 bytes of wide text, 2056 in all. At two
        // bytes each that is 1026 characters, the last of which is forced to zero below, so at
        // most 1025 reach the script.
        std::vector<std::uint8_t> buffer(2056, 0);
        std::uint32_t size = 2056;
        done = ModuleDispatch(*module, 9, 0, nullptr, -1, 0, nullptr, 0, nullptr, 0, buffer.data(), &size) == 0;
        if (!done)
            return true;
        buffer[2054] = buffer[2055] = 0;  // the text ends inside the buffer
        std::int32_t number = 0;
        std::memcpy(&number, buffer.data(), 4);
        wchar_t text[1026] = {};
        std::memcpy(text, buffer.data() + 4, 2052);
        // The text is stored first; if that fails the number's variable is not touched.
        return StoreText(run, request.Variables[0], WideToShortStr(text)) &&
               StoreNumber(run, request.Variables[1], number);
    }
    case RequestPointer: {
        std::int32_t code = 0;
        if (!ExpectDataType(run, request.DataType, code))
            return false;
        std::string item;
        std::uint32_t pointer = 0, size = 4;
        // The request's number travels in the argument that holds the subscript count for reads
        // and writes, with a null subscript address. The answer is a 4-byte address, handed to the
        // script as text because WriteRequest takes pointers in text form.
        done = ModuleDispatch(*module, 10, FfiTemp, ItemAddress(request, item), request.Index, code, nullptr,
                              SafeFloatToInt(request.Number), nullptr, 0, &pointer, &size) == 0;
        return !done || StoreText(run, request.Variables[0], PointerText(pointer));
    }
    case RequestNumber: {
        std::int32_t code = 0;
        if (!ExpectDataType(run, request.DataType, code))
            return false;
        std::string item;
        std::int32_t number = 0;
        // Here the number comes back through the last argument, which carries the buffer size in
        // the other reading operations; the buffer argument stays null.
        done = ModuleDispatch(*module, 11, 0, ItemAddress(request, item), -1, code, nullptr,
                              SafeFloatToInt(request.Number), nullptr, 0, nullptr, &number) == 0;
        return !done || StoreNumber(run, request.Variables[0], number);
    }
    default: return false;
    }
}

}  // namespace

// Op 2 has to come before FreeLibrary, because Entry points into the library's code. It is sent
// only to a module whose op 1 succeeded, so a half-built module is just unloaded.
TExtModule::~TExtModule() noexcept(false)
{
    if (Initialised) {
        ModuleDispatch(*this, 2);
        Initialised = false;
    }
    if (Library != nullptr)
        FreeLibrary(Library);
    Library = nullptr;
    Entry = nullptr;
}

// Fetches only what is still missing, so it can be called again. When the library loads but has no
// modDispatch, Library stays set and the destructor frees it.
bool LoadExtModule(TExtModule& module)
{
    if (module.Library == nullptr)
        module.Library = LoadLibraryQuiet(ShortStr(module.Name));
    if (module.Library != nullptr && module.Entry == nullptr)
        module.Entry = reinterpret_cast<ModDispatchProc>(
            reinterpret_cast<void*>(GetProcAddress(module.Library, "modDispatch")));
    return module.Library != nullptr && module.Entry != nullptr;
}

std::int32_t ModuleDispatch(TExtModule& module, std::int32_t op, std::int32_t sub, const void* a1, std::int32_t a2,
                            std::int32_t a3, const void* a4, std::int32_t a5, const void* a6, std::int32_t a7,
                            void* a8, void* a9)
{
    if (module.Entry == nullptr)
        return 1;
    // Must stay a named object: its lifetime then spans the whole call into the library, while an
    // unnamed temporary would be gone before the call began.
    TOutsideFpuMode mode;
    return module.Entry(op, sub, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

// The module is held by a unique_ptr until every step has succeeded, so each early return runs the
// destructor and undoes what was done so far.
TExtModule* CreateExtModule(const ShortStr& name, const ShortStr& initText)
{
    std::unique_ptr<TExtModule> module(new (std::nothrow) TExtModule);
    if (!module)
        return nullptr;
    module->Name = name.Str();
    if (!LoadExtModule(*module) || ModuleDispatch(*module, 1) != 0)
        return nullptr;
    // Set before the text is sent, so that a library which rejects the text still receives op 2
    // when the module is destroyed.
    module->Initialised = true;
    if (!initText.Empty()) {
        // 256 places hold the longest short string of 255 characters and its closing zero. The
        // length passed with it is that of the short string, so "abc" is sent as 3.
        wchar_t text[256] = {};
        ShortStrToWide(initText, text);
        if (ModuleDispatch(*module, 3, FfiInitText, nullptr, 1, FfiWZTString, nullptr, 0, text,
                           initText.Length()) != 0)
            return nullptr;
    }
    // From here the caller owns the module.
    return module.release();
}

TModuleRegistry::~TModuleRegistry() noexcept(false)
{
    for (TExtModule* module : Modules)
        DisposeObject(module);
    Modules.clear();
}

// A name that is already open is refused without loading anything, so after "calc" a request for
// "CALC" answers false.
bool ModuleRegistryOpen(TModuleRegistry& registry, const ShortStr& name, const ShortStr& initText)
{
    const std::string upper = UpperName(name.View());
    auto at = Locate(registry, upper);
    if (at != registry.Modules.end() && Same(*at, upper))
        return false;
    TExtModule* module = CreateExtModule(name, initText);
    if (module == nullptr)
        return false;
    // The position was found before the library was loaded, so nothing between the search and this
    // insert may change the list.
    registry.Modules.insert(at, module);
    return true;
}

bool ModuleRegistryClose(TModuleRegistry& registry, const ShortStr& name)
{
    const std::string upper = UpperName(name.View());
    auto at = Locate(registry, upper);
    if (at == registry.Modules.end() || !Same(*at, upper))
        return false;
    TExtModule* module = *at;
    // Taken out of the list before disposal, so the registry never holds a pointer to a module
    // that is being destroyed.
    registry.Modules.erase(at);
    DisposeObject(module);
    return true;
}

TExtModule* ModuleRegistryFind(TModuleRegistry& registry, const ShortStr& name)
{
    const std::string upper = UpperName(name.View());
    auto at = Locate(registry, upper);
    return at != registry.Modules.end() && Same(*at, upper) ? *at : nullptr;
}

TModuleRegistry* RunModuleRegistry(TScriptContext* run)
{
    TRunState* state = GetRunState(run);
    if (state == nullptr)
        return nullptr;
    // The cast also gives null for an empty slot, so the first request creates the registry and
    // later ones find it again.
    if (auto* registry = dynamic_cast<TModuleRegistry*>(GetExternalModules(state)))
        return registry;
    auto* registry = new (std::nothrow) TModuleRegistry;
    if (registry != nullptr)
        SetExternalModules(state, registry);
    return registry;
}

LV_FUNCTION(FnModuleRequest)
{
    TBlock b(block, 260);
    // The function takes the request over from the block and clears the pointer there, so it is
    // freed once, here, whichever way the call ends. The block is 260 bytes: the library name at 0
    // and the 4-byte pointer at 256.
    std::unique_ptr<TModuleRequest> request(static_cast<TModuleRequest*>(b.Pointer(256)));
    b.PutPointer(256, nullptr);
    bool done = false;
    bool ok = true;
    if (request) {
        if (TModuleRegistry* registry = RunModuleRegistry(run))
            ok = RunRequest(run, *registry, b.Text(0), *request, done);
    }
    // Without a request or a registry the script simply gets false and carries on, since ok is
    // still true.
    AnswerLogical(value, type, done);
    return ok;
}
