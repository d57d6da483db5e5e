// The problem windows of the database check: a list of the problems that
// need a decision; the default button repairs the current row, the bar
// button every row, each as the list's repair window chooses. Also the
// question for another replacement character when a repaired account
// code is taken.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "accounting/data_repair.h"
#include "core/day_number.h"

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

// Repairs what the user chooses and answers the number of problems still
// open, or kProblemCheckFailed when a check after a repair failed.
std::uint16_t RunProblemWindow(TWindowBase* owner, TRepairTables& tables, TProblemList list,
                               TAccountProblems& accounts, TPostingProblems& postings, TTransactionRuns& runs);
// Another replacement character for the code (0 for none); false when
// the user cancelled.
bool AskOtherReplacement(const std::string& code, const std::string& existing, char& replacement);

// The texts of the check by number, and dates as it shows them.
std::string RepairText(std::uint16_t id);
std::string RepairDateText(DayNumber day);

// Seams of the tests: the windows once shown.
extern std::function<void(TDialog&)> ProblemWindowShownHook;
extern std::function<void(TDialog&)> NewCodeWindowShownHook;
