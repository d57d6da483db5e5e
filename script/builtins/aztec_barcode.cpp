// The Aztec library call. A fault inside the outside code must not take
// the program down: a vectored handler, armed only for the call on this
// thread, sends the faulting thread back to the call's start.
#include "script/builtins/aztec_barcode.h"

#include <windows.h>

#include "core/path_names.h"
#include "core/process_utils.h"
#include "script/builtins/xml_api.h"
#include "ui/fpu_faults.h"

ShortStr AztecLibraryFolder;

namespace {

constexpr char AztecLibrary[] = "VAztecBarCode.dll";
constexpr char AztecExportName[] = "CreateAztecBarCodeFiles";
constexpr DWORD MsvcCppException = 0xE06D7363;

void* RescuePoint[5];
void* SavedHandlerChain = nullptr;
volatile bool Armed = false;
DWORD ArmedThread = 0;

void* HandlerChain()
{
    void* head = nullptr;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

[[noreturn]] void Rescue()
{
    // Frames the outside code registered lie below the rescue point.
    asm volatile("movl %0, %%fs:0" : : "r"(SavedHandlerChain) : "memory");
    __builtin_longjmp(RescuePoint, 1);
}

bool IsFault(DWORD code)
{
    // Errors only, not notices; C++ exceptions and floating-point faults
    // are left to their own handlers.
    return (code & 0xC0000000u) == 0xC0000000u && code != MsvcCppException && !IsFloatingPointFault(code);
}

LONG CALLBACK OutsideFault(EXCEPTION_POINTERS* info)
{
    if (!Armed || GetCurrentThreadId() != ArmedThread || info == nullptr || info->ExceptionRecord == nullptr ||
        info->ContextRecord == nullptr || !IsFault(info->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    Armed = false;
    CONTEXT* context = info->ContextRecord;
    context->Esp = ((context->Esp - 512) & ~DWORD(15)) - 4;
    context->Eip = reinterpret_cast<DWORD>(&Rescue);
    return EXCEPTION_CONTINUE_EXECUTION;
}

ShortStr LibraryPath()
{
    if (AztecLibraryFolder.Length() > 0) {
        ShortStr path = AztecLibraryFolder;
        path += AztecLibrary;
        return path;
    }
    char module[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    ShortStr folder, withSlash;
    ExtractDirPart(ShortStr(module), folder);
    AddBackslash(folder, withSlash);
    withSlash += AztecLibrary;
    return withSlash;
}

}  // namespace

std::int32_t CallAztecExportGuarded(TAztecExport call, const char* text, const char* file, std::int32_t size)
{
    PVOID handler = AddVectoredExceptionHandler(1, &OutsideFault);
    if (handler == nullptr)
        return call(text, file, size);
    SavedHandlerChain = HandlerChain();
    ArmedThread = GetCurrentThreadId();
    volatile std::int32_t result = AztecCallFaulted;
    if (__builtin_setjmp(RescuePoint) == 0) {
        Armed = true;
        result = call(text, file, size);
        Armed = false;
    }
    Armed = false;
    RemoveVectoredExceptionHandler(handler);
    return result;
}

std::int32_t MakeAztecBarcode(const ShortStr& text, const ShortStr& file, std::int32_t size)
{
    if (PluginFpuHooks.Enter)
        PluginFpuHooks.Enter();
    std::int32_t result = AztecLibraryMissing;
    // By full path: a library of the current folder is never taken.
    if (HMODULE library = LoadLibraryQuiet(LibraryPath())) {
        if (auto call = reinterpret_cast<TAztecExport>(GetProcAddress(library, AztecExportName)))
            result = CallAztecExportGuarded(call, text.Str().c_str(), file.Str().c_str(), size);
        FreeLibrary(library);
    }
    if (PluginFpuHooks.Leave)
        PluginFpuHooks.Leave();
    return result;
}
