// The compile's progress: the stages the compiler reports while it works,
// shown by the program's compile progress window, whose owner fills the
// services at start-up. Without them nothing is shown and nobody can stop
// the compile.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/short_str.h"

class TCompiler;

// Stage texts.
enum : std::uint16_t {
    StageStatements = 22114,
    StageLocalVariables = 22115,
    StageLocalArrays = 22116,
    StageGlobals = 22117,
    StageRoutines = 22118,
    StageRoutine = 22119,
    StageRoutineStatements = 22120,
    StageRoutineEnd = 22121,
    StagePrepare = 22122,
    StageFinish = 22123,
    StageCompiled = 22124,
    StageSaved = 22125,
    StageFailed = 22126,
};

struct TCompileProgressServices {
    // A window for the compiler's option bits 0 and 1 (its two display
    // switches); nullptr when none can be shown.
    void* (*Create)(std::uint32_t displayFlags) = nullptr;
    // False when the user asked to stop.
    bool (*Update)(void* window, const ShortStr& file, const ShortStr& activity, std::int32_t total,
                   std::int32_t current) = nullptr;
    // True when the user stopped the compile in the window.
    bool (*Stopped)(void* window) = nullptr;
    void (*Finish)(void* window) = nullptr;
};
extern TCompileProgressServices CompileProgressServices;

void SetCompilerProgress(TCompiler* compiler, void* window);
void* GetCompilerProgress(TCompiler* compiler);
// Shows the stage (its text, a blank and the detail when given) with the
// module's source file and the counters; false, and the whole compile
// marked as stopped, when the user asked to stop. True without a window.
bool ReportCompileProgress(TCompiler* compiler, std::uint16_t stage, std::int32_t total, std::int32_t current,
                           std::string_view detail = {});
