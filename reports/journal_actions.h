// What the journal's windows and the script built-ins do to transactions
// besides showing them: the change notice, row numbers, the script hooks
// around changes, the date checks against the closed and the reporting
// period, and the deletion of a set of transactions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/day_number.h"
#include "core/short_str.h"

class TRootObject;
class TWindowBase;
class TTransactionRecord;
class TJournalView;

// What the journal asks of the application (its settings); filled at
// start-up, each answering "none" while unset.
struct TJournalHost {
  // The closed-period date; false when none is set.
  bool (*ClosedPeriodDate)(DayNumber& date) = nullptr;
  // The current reporting period (first day, first day after); false when unknown.
  bool (*CurrentPeriod)(DayNumber& first, DayNumber& after) = nullptr;
  void (*PeriodCaption)(DayNumber first, DayNumber after, ShortStr& out) = nullptr;
  // The reporting-period kind of the settings (0 none) and its caption.
  int (*ReportingPeriodKind)() = nullptr;
  void (*ReportingPeriodCaption)(ShortStr& out) = nullptr;
  // The working date of the settings; 0 when none is set.
  DayNumber (*WorkingDate)() = nullptr;
  // Closes every document window, then runs the action (once the current
  // message has been handled, so that the window asking may go too).
  void (*CloseDocumentsThen)(void (*action)()) = nullptr;
};
extern TJournalHost JournalHost;

// The date a new transaction starts with: the working date, today without one.
DayNumber NewTransactionDate();

// Whether a stored transaction opens only for viewing: its work place is
// not the user's, it lies before the closed period, or it does not lock.
// Otherwise it is locked and replaced by the row as read under the lock,
// on which the checks are made again; refused then, it is let go.
bool StoredTransactionReadOnly(TRootObject* owner, std::unique_ptr<TTransactionRecord>& transaction,
                               bool* refreshed = nullptr);

// Posts the journal-changed notice (50004) to the main window.
void NotifyJournalChanged();
// The user names two accounts in the account-pair dialog and every posting
// of the first takes the second's code; true when moved (50004 follows).
bool ReplaceAccountInJournal(TWindowBase* owner);
// The 1-based row of the transaction in the journal's answer; 0 when it is
// not shown.
std::int32_t JournalRowNumber(const TTransactionRecord& transaction);
// Runs the AppFunctions hook with the transaction's row number (or no
// argument without one). An after-call answers true once run; a before-call
// answers the routine's logical result (true: the script handled it).
// False without a routine.
bool CallTransactionHook(TRootObject* owner, int hook, const TTransactionRecord* transaction, bool after);

// True when a transaction may be added or changed on the date (asks when
// the date lies outside the reporting period).
bool CheckDateForChange(TRootObject* owner, DayNumber date);
// False (with the refusal) when the old date is in the closed period.
bool CheckDateMove(TRootObject* owner, DayNumber oldDate);
bool CheckDateForDelete(TRootObject* owner, DayNumber date);

// Deletes the transactions of the numbers (OPER_NUMB): every one checked
// first (work place, lock, closed period; a refusal deletes nothing), the
// DelOperDlg hook asked for each (true keeps it), one transaction confirmed
// by 14246 unless confirmed is set, then DelOper called and the row deleted
// for each of the others; a number listed again is one transaction. True
// when anything was deleted.
bool DeleteTransactions(TRootObject* owner, const std::vector<std::int32_t>& numbers, bool confirmed,
                        TJournalView* view = nullptr);
// The journal's data-file commands: every document window closes first
// (through the application); without one the action runs at once.
void CloseDocumentsThen(void (*action)());

// Deletes one transaction by number as the journal's postings rows do:
// the DelOperDlg hook first (true: the script has handled it), the closed
// period, the question 14246 with its text, the work place (15077) and
// the lock, then the DelOper hook and the deletion with its notice. True
// when it was deleted.
bool DeleteOneTransaction(TRootObject* owner, std::int32_t number);

// Asks 14247 once for a block of several transactions; true for one.
bool ConfirmBlockDelete(TRootObject* owner, size_t count);
