// The database check: the main window's command takes the chart of
// accounts, the balances and the journal for itself and shows the repair
// window, whose start runs the six steps with a log (fixN.log in the data
// folder) and backups; problems that need a decision go to problem lists.
#pragma once

#include <cstdint>
#include <functional>

#include "reports/repair_problem_windows.h"

class TDialog;
class TWindowBase;

// The check command of the main window (owner: the main window).
void CheckIntegrityCommand(TWindowBase* owner);
// Runs the repair window on tables already taken; false when it could not
// be shown.
bool RunRepairWindow(TWindowBase* owner, TRepairTables& tables);

// Seams of the tests: the window once shown; the problem windows (by
// default RunProblemWindow).
extern std::function<void(TDialog&)> RepairWindowShownHook;
extern std::function<std::uint16_t(TWindowBase*, TRepairTables&, TProblemList, TAccountProblems&, TPostingProblems&,
                                   TTransactionRuns&)>
    ProblemWindowHook;
