// The database engine's configuration check: the outside diagnostic
// bdesetup.dll inspects the engine's settings and may propose changes,
// which bdesetup.exe in the program's folder applies; a restart through
// the backup module is then offered. Runs at start-up and on request.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/option_blocks.h"
#include "core/short_str.h"

// ShellFlags bit kShellNoEngineCheck: the check does not run at start-up.

// ShellExecuteEx of the file (no verb: the default action): -1 when it did
// not start, 0 when started without waiting, else the exit code of a
// process that ended within ten seconds (-1 when it did not).
int RunProgramWait(const std::string& file, const std::string& parameters, const char* verb, bool wait);
void BdeSetupExePath(std::string& out);
bool BdeSetupExeExists();
// Runs bdesetup.exe /A "<script>"; true when it answered 0.
bool ApplyBdeSetup(const std::string& script);
// The diagnostic's answer, -1 when the library or its entry is missing;
// the script's name comes back in `script`.
int RunBdeSetupDiag(HWND parent, const ShortStr& title, int flags, int* resultFlag, std::string& script);
void WINAPI BdeSetupHelpCallback(const char* text);
void BdeConfigCheck(HWND window, const ShortStr& title, int flags, int* resultFlag);
// Skipped with the switch NOBDEDIAG and while ShellFlags holds
// kShellNoEngineCheck, which the diagnostic's result flag sets.
void StartupBdeCheck(HWND mainWindow);
void BdeCheckOnDemand(HWND window);
