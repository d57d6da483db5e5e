// The program block of lvmain: unit initialisation in its fixed order, the
// application object's life, and the process's exit code.
#pragma once

#include "app/accounting_app.h"

// Exit codes of lvmain.
inline constexpr int kExitNormal = 0;       // normal end, or handed over to a running copy
inline constexpr int kExitStartFailed = 1;  // the program could not start
inline constexpr int kExitRunFailed = 2;    // an unexpected error ended the run

// Prepares every unit that keeps program-wide state, in the fixed order.
void RunUnitInitialisers();
// Runs a made application (nil allowed) to its end, disposes it and answers
// the exit code.
int RunApplication(TAccountingApp* app, StartOutcome outcome);
// The whole program: initialisers, application, exit code.
int ProgramBlock();
