// The checks and repairs of the accounting data that the repair run applies:
// account codes (blanks ending a level, forbidden characters, missing parent
// levels), group marks, postings to missing or group accounts and postings
// out of step with their transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/day_number.h"
#include "core/short_str.h"

class TPlScetTable;
class TPlOstTable;
class THozOpTable;

// Problem flags.
enum : std::uint8_t {
  kProblemSelected = 0x01,
  kProblemRepaired = 0x02,
  kProblemDebit = 0x04,
  kProblemCredit = 0x08,
};

struct TAccountProblem {
  ShortStr Code;
  std::int32_t Row = 0;  // of the first account with the code, in the chart
  std::int32_t Id = 0;
  std::uint8_t Flags = 0;
};
struct TPostingProblem {
  ShortStr Debit, Credit;
  std::int32_t Id = 0;
  std::uint8_t Flags = 0;
};
// Consecutive postings of one date and transaction number whose
// transaction is missing (TransactionNumber -1) or has another date or
// number in its date.
struct TTransactionRun {
  DayNumber Date = kNoDate;
  std::int32_t First = 0;  // in the posting list
  std::int32_t Count = 0;
  std::int16_t NumberInDate = 0;
  std::int32_t TransactionNumber = -1;
  std::uint8_t Flags = 0;
};
using TAccountProblems = std::vector<TAccountProblem>;
using TPostingProblems = std::vector<TPostingProblem>;
using TTransactionRuns = std::vector<TTransactionRun>;

// Account check modes.
enum : int { kCheckMissingParents = 0, kCheckForbiddenCharacters = 1, kCheckBlanks = 2 };
// Posting check modes.
enum : int { kCheckMissingAccounts = 0, kCheckGroupAccounts = 1, kCheckRuns = 3 };
// Commands of the repair windows and actions on runs.
enum : std::uint16_t { kRepairChange = 14000, kRepairDelete = 14002, kRepairCreate = 14004 };
enum : int { kRunMoveToNew = 5, kRunTakeDate = 6, kRunDelete = 7 };

inline constexpr std::string_view kForbiddenCodeCharacters = "\"'*\\|";

// Reads the whole chart; false when it could not be read. Mode 1 lists
// every code with a forbidden character in listB and, of them, in listA
// those with no account on the levels from the first such character up.
bool CheckAccounts(TPlScetTable& chart, TPlOstTable& balances, int mode, TAccountProblems& listA,
                   TAccountProblems& listB);
// Reads every posting in table order; runs (mode 3) point into postings.
// The accounts are the chart's.
bool CheckPostings(TPlScetTable& chart, THozOpTable& journal, TTransactionRuns& runs, TPostingProblems& postings,
                   int mode);
// Every account is a group exactly when accounts lie below it.
bool FixGroupFlags(TPlScetTable& chart);

// Asked when a repaired code is taken: another replacement character, or
// none to leave the account as it is. Tests and the window set it.
extern std::function<bool(const std::string& code, const std::string& existing, char& replacement)>
    AskOtherReplacementHook;

// Repairs the listed accounts of kind 0 (missing parents: created, or the
// account deleted), 1 (forbidden characters) or 2 (blanks ending levels).
bool FixAccounts(TPlScetTable& chart, TPlOstTable& balances, THozOpTable& journal, bool remove,
                 std::string_view oldCode, std::string_view newCode, char replacement, int kind,
                 TAccountProblems& list);
// The choice of an account repair window: command 14000 (repair, with
// newCode a typed code) or 14002 (delete) over one row (oldCode its code),
// all rows of the list, or the selected rows one by one.
bool ApplyAccountRepair(TPlScetTable& chart, TPlOstTable& balances, THozOpTable& journal, std::uint16_t command,
                        char replacement, std::string_view oldCode, std::string_view newCode, std::size_t rowsChosen,
                        TAccountProblems& list, int mode);
// Command 14000/14002/14004 on the selected posting problems, or action
// 5/6/7 on the selected runs.
bool FixPostings(TPlScetTable& chart, THozOpTable& journal, int action, TTransactionRuns& runs,
                 TPostingProblems& postings, std::string_view oldCode, std::string_view newCode,
                 std::uint16_t command);

// A character that may stand in a code in place of a forbidden one: a
// printable one that is neither forbidden, a level separator nor a blank.
bool IsReplacementCharacter(char c);
// The code with the blanks ending each of its levels removed.
std::string CodeWithoutLevelBlanks(std::string_view code);
