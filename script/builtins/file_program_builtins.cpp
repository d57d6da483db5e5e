// The file built-ins answer the result of the file operation and report no
// message: the script decides what a failure means. A library function
// that is missing or faults answers false the same way.
#include "script/builtins/file_program_builtins.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "accounting/typed_value.h"
#include "core/file_utils.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/outside_fpu_mode.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/outside_call_guard.h"
#include "script/builtins/xml_api.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_module.h"
#include "script/runtime/value_types.h"

namespace {

// An answer keeps at most 255 characters, the last byte being held back for the terminator.
constexpr std::size_t kTextBufferSize = 256;

// Loaded for one call and freed again, also on every early answer.
class TLoadedLibrary {
public:
    // A failed load leaves module_ null, which callers must test through Module() before they look
    // up a function.
    explicit TLoadedLibrary(const ShortStr& name) : module_(LoadLibraryA(name.Str().c_str())) {}
    ~TLoadedLibrary()
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }
    // A copy would own the same module handle, and the second destructor would free the library
    // twice.
    TLoadedLibrary(const TLoadedLibrary&) = delete;
    TLoadedLibrary& operator=(const TLoadedLibrary&) = delete;
    HMODULE Module() const { return module_; }

private:
    HMODULE module_;
};

// Carries the arguments in and the answer out through the single void pointer that
// CallOutsideGuarded hands to CallAndCopy.
struct TTextCall {
    TOutsideTextFunction Function;
    std::uintptr_t Window;
    char* Buffer;
    char Answer[kTextBufferSize];
    bool Given;
};

// Both the call and the copy of its answer may fault.
void CallAndCopy(void* p)
{
    auto* c = static_cast<TTextCall*>(p);
    const char* answer = c->Function(c->Window, c->Buffer);
    c->Given = answer != nullptr;
    if (!c->Given)
        return;
    // The copy stops at the terminator or after 255 characters: a 300-character answer leaves the
    // loop with n at 255, and the terminator goes into the last byte.
    std::size_t n = 0;
    while (n < kTextBufferSize - 1 && answer[n] != '\0') {
        c->Answer[n] = answer[n];
        ++n;
    }
    c->Answer[n] = '\0';
}

// Prefers the window of the run's owner. Without an owner, or when the owner has no window, the
// host is asked again with null; 0 means that no hook is installed or that neither query gave a
// handle.
std::uintptr_t RunWindowHandle(TScriptContext* run)
{
    if (ScriptHost.OwnerWindowHandle == nullptr)
        return 0;
    TRootObject* owner = GetRunOwner(run);
    std::uintptr_t handle = owner != nullptr ? ScriptHost.OwnerWindowHandle(owner) : 0;
    return handle != 0 ? handle : ScriptHost.OwnerWindowHandle(nullptr);
}

}  // namespace

bool CallLibraryTextFunction(const ShortStr& library, const ShortStr& function, std::uintptr_t window,
                             ShortStr& text)
{
    // Declared before the library so that it is destroyed after it: loading, calling and freeing
    // the library all happen while this mode object lives.
    TOutsideFpuMode mode;
    TLoadedLibrary loaded(library);
    if (loaded.Module() == nullptr)
        return false;
    auto entry = reinterpret_cast<TOutsideTextFunction>(
        reinterpret_cast<void*>(GetProcAddress(loaded.Module(), function.Str().c_str())));
    if (entry == nullptr)
        return false;
    // The zero fill supplies the terminator, since only the characters themselves are copied in.
    // The function may change this buffer, never the caller's text.
    char buffer[kTextBufferSize] = {};
    const std::string given = text.Str();
    std::memcpy(buffer, given.data(), given.size());
    TTextCall call{entry, window, buffer, {}, false};
    // The answer already lies in call.Answer here, so it no longer depends on library memory when
    // the library is freed. Text is assigned only past this test, which keeps it unchanged on
    // failure.
    if (!CallOutsideGuarded(CallAndCopy, &call) || !call.Given)
        return false;
    text = ShortStr(call.Answer);
    return true;
}

ShortStr VersionTextOf(std::uint32_t productVersionHigh)
{
    char text[32];
    // The three digits are a minimum, not a limit: 0x000A04D2 splits into 10 and 1234 and gives
    // "10.1234".
    std::snprintf(text, sizeof text, "%u.%03u", unsigned(productVersionHigh >> 16),
                  unsigned(productVersionHigh & 0xFFFF));
    return ShortStr(text);
}

ShortStr ProgramVersionText()
{
    char file[256] = {};
    if (GetModuleFileNameA(nullptr, file, sizeof file - 1) == 0)
        return ShortStr();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    if (size == 0)
        return ShortStr();
    // VerQueryValueA points info into this block, so the block must live until the version has
    // been read.
    std::vector<char> block(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(file, 0, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO))
        return ShortStr();
    return VersionTextOf(info->dwProductVersionMS);
}

LV_FUNCTION(FnFileExists)
{
    (void)run;
    return AnswerLogical(value, type, PathExists(TBlock(block, 256).Text(0)));
}

LV_FUNCTION(FnDeleteFile)
{
    (void)run;
    return AnswerLogical(value, type, DeleteFileName(TBlock(block, 256).Text(0)));
}

LV_FUNCTION(FnCopyFile)
{
    (void)run;
    const TBlock b(block, 512);
    return AnswerLogical(value, type, CopyFileTo(b.Text(0), b.Text(256)));
}

// An existing target is kept: the move answers false then.
LV_FUNCTION(FnMoveFile)
{
    (void)run;
    const TBlock b(block, 512);
    return AnswerLogical(value, type, MoveFileA(b.Text(0).Str().c_str(), b.Text(256).Str().c_str()) != 0);
}

LV_FUNCTION(FnRunProgramFile)
{
    const TBlock b(block, 512);
    // An empty second text is replaced through ModuleNameOrDefault before the host sees it. A host
    // without the hook gives the answer false, not a failed call.
    ShortStr moduleName = b.Text(256);
    if (moduleName.Empty())
        ModuleNameOrDefault(run, moduleName);
    const bool ran =
        BuiltinHost.RunProgramFile != nullptr && BuiltinHost.RunProgramFile(GetRunOwner(run), b.Text(0), moduleName);
    return AnswerLogical(value, type, ran);
}

// Only a failed read or store of the variable fails the call; the variable
// keeps its value when the answer is false.
LV_FUNCTION(FnCallDllFunction)
{
    // Two 256-byte texts, library and function, come before the variable's pointer at 512.
    const TBlock b(block, 516);
    // Set first, so that the early return after a failed library call can succeed as a call and
    // still answer false.
    AnswerLogical(value, type, false);
    auto* variable = static_cast<TTypedValue*>(b.Pointer(512));
    if (variable == nullptr)
        return false;
    ValueBuffer current;
    ValueType currentType = TypeNone;
    variable->GetValue(current, currentType);
    // A variable without a value counts as empty text; any other non-string type is reported and
    // fails the call before the library is loaded.
    if (currentType != TypeNone && !IsStringKind(currentType)) {
        ReportTypeSetMismatch(run, TypeBit(TypeString));
        return false;
    }
    ShortStr text = currentType == TypeNone ? ShortStr() : current.Text;
    if (!CallLibraryTextFunction(b.Text(0), b.Text(256), RunWindowHandle(run), text))
        return true;
    ValueBuffer answer;
    answer.Text = text;
    if (!StoreVariableValue(run, variable, answer, TypeString))
        return false;
    return AnswerLogical(value, type, true);
}

LV_FUNCTION(FnProgramVersion)
{
    (void)run;
    (void)block;
    return AnswerText(value, type, ProgramVersionText());
}
