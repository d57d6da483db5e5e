// The Aztec library call. A fault inside the outside code must not take
// the program down.
#include "script/builtins/aztec_barcode.h"

#include <windows.h>

#include "core/path_names.h"
#include "core/process_utils.h"
#include "script/builtins/outside_call_guard.h"
#include "script/builtins/xml_api.h"

// Makes an Aztec barcode file through an export looked up at run time. MakeAztecBarcode finds the
// library's path, loads it, calls the export through the guard and frees it, all between the two
// FPU hooks. Its own failure codes share the return value with the export's answer.
ShortStr AztecLibraryFolder;

namespace {

constexpr char AztecLibrary[] = "VAztecBarCode.dll";
constexpr char AztecExportName[] = "CreateAztecBarCodeFiles";

ShortStr LibraryPath()
{
    if (AztecLibraryFolder.Length() > 0) {
        ShortStr path = AztecLibraryFolder;
        path += AztecLibrary;
        return path;
    }
    // One byte more than the length passed on, and zeroed, so the path stays terminated even when
    // it is cut off.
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
    // The guard takes a function and one untyped pointer, so the arguments and the result travel
    // together in this struct.
    struct TCall {
        TAztecExport Export;
        const char* Text;
        const char* File;
        std::int32_t Size;
        std::int32_t Result;
    } c{call, text, file, size, AztecCallFaulted};
    const bool finished = CallOutsideGuarded(
        [](void* p) {
            auto* c = static_cast<TCall*>(p);
            c->Result = c->Export(c->Text, c->File, c->Size);
        },
        &c);
    return finished ? c.Result : AztecCallFaulted;
}

std::int32_t MakeAztecBarcode(const ShortStr& text, const ShortStr& file, std::int32_t size)
{
    // The hooks are optional. There is no return between Enter and Leave, so Leave also follows a
    // failed load or a caught fault.
    if (PluginFpuHooks.Enter)
        PluginFpuHooks.Enter();
    // Stays as it is both when the library does not load and when it lacks the export.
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
