/*
 * Attaches a progress window to a compiler and forwards stage reports to it through the
 * CompileProgressServices callbacks, turning a refused update into a stop mark along the Importer
 * chain.
 */
#include "script/compiler/compile_progress.h"

#include <string>

#include "core/res_text.h"
#include "script/compiler/compiler.h"

TCompileProgressServices CompileProgressServices;

void SetCompilerProgress(TCompiler* compiler, void* window)
{
    if (compiler != nullptr)
        compiler->Progress = window;
}

void* GetCompilerProgress(TCompiler* compiler) { return compiler != nullptr ? compiler->Progress : nullptr; }

bool ReportCompileProgress(TCompiler* compiler, std::uint16_t stage, std::int32_t total, std::int32_t current,
                           std::string_view detail)
{
    // Tested before any text is loaded, so a compile without a window, or without an Update
    // callback, does no resource work and runs on.
    if (compiler->Progress == nullptr || CompileProgressServices.Update == nullptr)
        return true;
    std::string activity = LoadResString(stage).Str();
    if (!detail.empty())
        activity += " " + std::string(detail);
    ShortStr file;
    GetModuleSourceFile(compiler, file);
    if (CompileProgressServices.Update(compiler->Progress, file, ShortStr(activity), total, current))
        return true;
    // A stop ends the whole compile: every compiler of it stops.
    for (TCompiler* c = compiler; c != nullptr; c = c->Importer)
        c->Stopped = true;
    return false;
}
