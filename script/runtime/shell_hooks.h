// What the application shell asks of the script language: the compiler
// configuration, the AppFunctions hooks and the log views. A hook without a
// routine does nothing; until they are built the log views tell the user
// they are not available. The compiler configuration's load and save are
// defined with the compiler (script/compiler/compiler_config.cpp).
#pragma once

#include <cstdint>

#include "core/save_result.h"

// The AppFunctions hooks by number.
inline constexpr int kAppHookStart = 0;
inline constexpr int kAppHookEnd = 1;
inline constexpr int kAppHookIdle = 2;

void LoadCompilerConfig();
// Nothing to save before the configuration was loaded.
TSaveResult SaveCompilerConfig();
void LoadAppHooks();
void FreeAppHooks();
// Runs the hook's routine when the hook list has one; otherwise nothing.
void RunAppHook(int hook);
void RunAppHookFlagged(int hook, int flag);
bool ViewDiagnosticLog();
bool ViewCompileLog();
bool ViewErrorLog();
