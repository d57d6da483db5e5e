// The database check: the main window's command takes the chart of
// accounts, the balances and the journal for itself and shows the repair
// window, whose start runs the six steps with a log (fixN.log in the data
// folder) and backups; problems that need a decision go to problem lists.
#pragma once

#include <cstdint>
#include <functional>

#include "accounting/data_repair.h"

class TDialog;
class TWindowBase;

struct TRepairTables {
  TPlScetTable& Chart;
  TPlOstTable& Balances;
  THozOpTable& Journal;
};

// The problem lists.
enum class TProblemList : std::uint8_t { MissingParents, Characters, MissingAccounts, GroupAccounts, Runs };
inline constexpr std::uint16_t kProblemCheckFailed = 0xFFFF;

// The check command of the main window (owner: the main window).
void CheckIntegrityCommand(TWindowBase* owner);
// Runs the repair window on tables already taken; false when it could not
// be shown.
bool RunRepairWindow(TWindowBase* owner, TRepairTables& tables);

// The problem window of a list: repairs what the user chooses and answers
// the number of problems still open, or kProblemCheckFailed.
std::uint16_t RunProblemWindow(TWindowBase* owner, TRepairTables& tables, TProblemList list,
                               TAccountProblems& accounts, TPostingProblems& postings, TTransactionRuns& runs);

// Seams of the tests: the windows once shown; the problem windows (by
// default RunProblemWindow).
extern std::function<void(TDialog&)> RepairWindowShownHook;
extern std::function<void(TDialog&)> ProblemWindowShownHook;
extern std::function<void(TDialog&)> NewCodeWindowShownHook;
extern std::function<std::uint16_t(TWindowBase*, TRepairTables&, TProblemList, TAccountProblems&, TPostingProblems&,
                                   TTransactionRuns&)>
    ProblemWindowHook;
