// The repair windows of the problem lists: what to do with the chosen rows
// (repair, typed codes, delete; for runs of postings the action).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "accounting/data_repair.h"

class TDialog;
class TWindowBase;
class TButtonGroup;
class TInputField;
enum class TProblemList : std::uint8_t;

struct TRepairChoice {
  std::uint16_t Command = 0;  // 14000/14002/14004, or the run action 5/6/7
  // Accounts: the typed code (empty to repair by the list's rule).
  // Several postings: the old and the new code.
  std::string OldCode, NewCode;
  // A single posting: the codes typed for its two sides.
  std::string Debit, Credit;
  char Replacement = 'Z';
};

// What the window shows of the chosen rows.
struct TRepairRows {
  TProblemList List;
  std::size_t Count = 0;
  std::string FirstCode;                  // accounts
  const TPostingProblem* First = nullptr;  // postings
  bool TransactionExists = false;          // runs: one of them has its transaction
  std::string RunStatus;                   // a single run
  std::vector<std::vector<std::string>> RunPostings;  // a single run: sum, debit, credit
};

// False when the user cancelled.
bool AskRepairChoice(TWindowBase* owner, const TRepairRows& rows, TRepairChoice& choice);

// The window as shown, for the tests: the choices in their order, the code
// inputs (account: its code; single posting: debit, credit; several
// postings: old, new) and the replacement character (nil when none).
struct TRepairChoiceParts {
  TDialog* Window = nullptr;
  TButtonGroup* Choices = nullptr;
  std::vector<TInputField*> Codes;
  TInputField* Replacement = nullptr;
};
extern std::function<void(TRepairChoiceParts&)> RepairChoiceShownHook;
