// Notices, hooks, date checks and deletion of the journal.
#include "reports/journal_actions.h"

#include <algorithm>
#include <memory>
#include <string>

#include "accounting/account_dialogs.h"
#include "accounting/journal_cells.h"
#include "accounting/journal_table.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_lock.h"
#include "accounting/work_place_filter.h"
#include "core/date_text.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/journal_view.h"
#include "script/runtime/app_hooks.h"
#include "ui/waiter.h"

// Callbacks into the rest of the program. Each is tested before it is called, and an absent one
// lifts its rule: no closed period, no current period, no documents to close first.
TJournalHost JournalHost;

DayNumber NewTransactionDate()
{
    // Zero stands for no working date, and today is used instead.
    const DayNumber working = JournalHost.WorkingDate ? JournalHost.WorkingDate() : 0;
    return working != 0 ? working : Today();
}

namespace {

enum : std::uint16_t {
  kNotifyJournalChanged = 50004,
  kTextDeleteOne = 14246,
  kTextDeleteMany = 14247,
  kTextOutsidePeriod = 14256,
  kTextDeleting = 14260,
  kTextWorkPlaceRefused = 15077,
  kTextClosedDate = 15177,
  kTextNoMove = 15178,
  kTextNoChange = 15179,
  kTextNoDelete = 15180,
};

ShortStr DateText(DayNumber day)
{
    ShortStr text;
    DayNumberToDateText(day, text);
    return text;
}

// The closing date is itself the first open day: with closed at 100, day 99 is refused and day 100
// is allowed. The date in closed is meant for use only when the result is true.
bool InClosedPeriod(DayNumber date, DayNumber& closed)
{
    return JournalHost.ClosedPeriodDate && JournalHost.ClosedPeriodDate(closed) && date < closed;
}

void RefuseClosed(TRootObject* owner, DayNumber date, DayNumber closed, std::uint16_t reason)
{
    std::string text = FormatShort2(LoadResString(kTextClosedDate), DateText(date), DateText(closed)).Str();
    text += '\r';
    text += LoadResString(reason).Str();
    ShowWarningBox(owner, text);
}

}  // namespace

// False means the user may edit, and the record is then left locked for the caller to unlock. The
// rules are tested before the lock, to spare a pointless one, and again after it, because locking
// may bring in a newer state of the transaction.
bool StoredTransactionReadOnly(TRootObject* owner, std::unique_ptr<TTransactionRecord>& transaction, bool* refreshed)
{
    if (refreshed)
        *refreshed = false;
    // Reads through the caller's pointer at each call, so the second test sees the record as it is
    // after locking.
    const auto editable = [&] {
        DayNumber closed = 0;
        return JournalWorkPlaceWritable(transaction->WorkPlace) &&
               !(JournalHost.ClosedPeriodDate && JournalHost.ClosedPeriodDate(closed) && transaction->Date < closed);
    };
    if (!editable() || !LockTransactionOrWarn(transaction, owner, 0, refreshed))
        return true;
    if (editable())
        return false;
    // Read under the lock it is no longer the user's to change: only shown.
    transaction->Unlock();
    return true;
}

void NotifyJournalChanged() { PostAppCommand(kNotifyJournalChanged); }

std::int32_t JournalRowNumber(const TTransactionRecord& transaction)
{
    if (!HozOpTable)
        return 0;
    const std::int32_t row = HozOpTable->RowOfRecord(transaction);
    // Rows count from 1 here, which leaves 0 to mean that there is no table or no such row.
    return row < 0 ? 0 : row + 1;
}

// Called before an action (after is false), it returns the script's answer, and the delete
// functions take true as a sign to leave the transaction alone. Called with after set, the result
// tells only that a hook exists. Without a hook it is false.
bool CallTransactionHook(TRootObject* owner, int hook, const TTransactionRecord* transaction, bool after)
{
    TAppHookEntry* entry = GetAppHookEntry(hook);
    if (!entry)
        return false;
    // The row number is the only argument, and it is a number: nothing of
    // the transaction's own texts reaches the script's source.
    const ShortStr argument = transaction ? IntToShort(JournalRowNumber(*transaction)) : ShortStr();
    if (after) {
        CallAppHook(owner, entry, argument);
        return true;
    }
    return CallAppHookWithText(owner, entry, argument);
}

// A closed date is refused outright, while a date outside the current period is only asked about.
// The closed test comes first, so the user is not asked about a date that would be refused anyway.
bool CheckDateForChange(TRootObject* owner, DayNumber date)
{
    DayNumber closed = 0;
    if (InClosedPeriod(date, closed)) {
        RefuseClosed(owner, date, closed, kTextNoChange);
        return false;
    }
    DayNumber first = 0, after = 0;
    // The period runs from first up to but not including after: for 100 and 130, day 129 passes
    // and day 130 brings the question.
    if (JournalHost.CurrentPeriod && JournalHost.CurrentPeriod(first, after) && (date < first || date >= after)) {
        ShortStr caption;
        if (JournalHost.PeriodCaption)
            JournalHost.PeriodCaption(first, after, caption);
        const ShortStr question = FormatShort2(LoadResString(kTextOutsidePeriod), DateText(date), caption);
        return AskYesNo(owner, question.View(), BoxQuestion | BoxYesNo | BoxDefaultSecond);
    }
    return true;
}

// Tests the date the transaction has now; the new date is a matter for CheckDateForChange.
bool CheckDateMove(TRootObject* owner, DayNumber oldDate)
{
    DayNumber closed = 0;
    if (!InClosedPeriod(oldDate, closed))
        return true;
    std::string text = LoadResString(kTextNoMove).Str() + '\r' + LoadResString(kTextNoChange).Str();
    ShowWarningBox(owner, text);
    return false;
}

bool CheckDateForDelete(TRootObject* owner, DayNumber date)
{
    DayNumber closed = 0;
    if (!InClosedPeriod(date, closed))
        return true;
    RefuseClosed(owner, date, closed, kTextNoDelete);
    return false;
}

// Works in stages: check and lock everything, ask the scripts, ask the user, then delete.
// Returning early from any stage before the deletion leaves the journal unchanged, and Unlocker
// frees the locks taken so far. The result is true when at least one transaction was deleted.
bool DeleteTransactions(TRootObject* owner, const std::vector<std::int32_t>& numbers, bool confirmed,
                        TJournalView* view)
{
    if (!HozOpTable || numbers.empty())
        return false;
    THozOpTable& journal = *HozOpTable;
    // Every transaction is checked before any goes: a refusal deletes nothing.
    std::vector<std::unique_ptr<TTransactionRecord>> chosen;
    struct Unlocker {
      std::vector<std::unique_ptr<TTransactionRecord>>& Records;
      ~Unlocker() {
          for (auto& record : Records)
              if (record) record->Unlock();
      }
    } unlocker{chosen};
    TWaiter* waiter = ShowWaiter(std::int32_t(numbers.size()), kTextDeleting, 2);
    struct WaiterEnd {
      TWaiter*& Waiter;
      ~WaiterEnd() { DisposeObject(Waiter); }
    } waiterEnd{waiter};
    for (size_t i = 0; i < numbers.size(); ++i) {
        WaiterStep(waiter, std::int32_t(i));
        // A transaction listed again (by a further row of it) goes once.
        if (std::find(numbers.begin(), numbers.begin() + std::ptrdiff_t(i), numbers[i]) != numbers.begin() + std::ptrdiff_t(i))
            continue;
        std::unique_ptr<TTransactionRecord> transaction = journal.FindTransaction(numbers[i]);
        // A number that no longer leads to a transaction is passed over and does not stop the
        // others.
        if (!transaction)
            continue;
        if (!JournalWorkPlaceWritable(transaction->WorkPlace)) {
            ShowInfoBox(owner, LoadResString(kTextWorkPlaceRefused).View());
            return false;
        }
        if (!CheckDateForDelete(owner, transaction->Date))
            return false;
        if (!LockRecordOrWarn(*transaction, owner, 1))
            return false;
        chosen.push_back(std::move(transaction));
    }
    if (chosen.empty())
        return false;
    // All the scripts are asked before the first deletion. A transaction whose hook answers true
    // is not deleted here, and its lock goes with Unlocker.
    std::vector<bool> handled(chosen.size(), false);
    for (size_t i = 0; i < chosen.size(); ++i)
        handled[i] = CallTransactionHook(owner, HookDelOperDlg, chosen[i].get(), false);
    // Only a single transaction is asked about here. Several go without a question, so the caller
    // has to use ConfirmBlockDelete beforehand.
    if (chosen.size() == 1 && !handled[0] && !confirmed) {
        const ShortStr text = OneLineText(TransactionCommentLine(*chosen[0], 0));
        if (!AskYesNo(owner, FormatShort1(LoadResString(kTextDeleteOne), text).View(),
                       BoxQuestion | BoxYesNo | BoxDefaultSecond))
            return false;
    }
    bool deleted = false;
    if (view)
        view->Busy = true;
    for (size_t i = 0; i < chosen.size(); ++i) {
        if (handled[i])
            continue;
        // The hook hears of the transaction only when it really goes.
        CallTransactionHook(owner, HookDelOper, chosen[i].get(), true);
        chosen[i]->Unlock();
        if (journal.DeleteRecord(*chosen[i], false))
            deleted = true;
        // Emptied so that Unlocker does not unlock it a second time.
        chosen[i].reset();
    }
    if (view)
        view->Busy = false;
    // Once for the whole block, and before the notice, so those who react to it find the journal
    // already written.
    journal.Flush();
    if (deleted)
        NotifyJournalChanged();
    return deleted;
}

void CloseDocumentsThen(void (*action)())
{
    // With a host callback the action is handed over and it is the host that runs it; without one
    // it runs right here.
    if (JournalHost.CloseDocumentsThen)
        JournalHost.CloseDocumentsThen(action);
    else
        action();
}

// Unlike DeleteTransactions, it calls the HookDelOperDlg hook before the date, work place and lock
// are checked, so that script may hear of a transaction that is refused afterwards.
bool DeleteOneTransaction(TRootObject* owner, std::int32_t number)
{
    if (!HozOpTable)
        return false;
    std::unique_ptr<TTransactionRecord> transaction = HozOpTable->FindTransaction(number);
    // A script that answers true has dealt with the request itself. The result is still false,
    // since nothing was deleted here.
    if (!transaction || CallTransactionHook(owner, HookDelOperDlg, transaction.get(), false))
        return false;
    if (!CheckDateForDelete(owner, transaction->Date))
        return false;
    const ShortStr text = OneLineText(TransactionCommentLine(*transaction, 0));
    if (!AskYesNo(owner, FormatShort1(LoadResString(kTextDeleteOne), text).View(),
                  BoxQuestion | BoxYesNo | BoxDefaultSecond))
        return false;
    // The work place and the lock before the DelOper hook: the script hears
    // only of a transaction that really goes.
    if (!JournalWorkPlaceWritable(transaction->WorkPlace)) {
        ShowInfoBox(owner, LoadResString(kTextWorkPlaceRefused).View());
        return false;
    }
    if (!LockRecordOrWarn(*transaction, owner, 1))
        return false;
    CallTransactionHook(owner, HookDelOper, transaction.get(), true);
    transaction->Unlock();
    // A failed deletion returns without the notice, so views are not told of a change that did not
    // happen.
    if (!HozOpTable->DeleteRecord(*transaction, true))
        return false;
    NotifyJournalChanged();
    return true;
}

// Asks once for a block of several transactions.
bool ConfirmBlockDelete(TRootObject* owner, size_t count)
{
    // One transaction needs no question here, because DeleteTransactions asks about it by its own
    // text.
    if (count <= 1)
        return true;
    return AskYesNo(owner, FormatShort1(LoadResString(kTextDeleteMany), IntToShort(std::int32_t(count))).View(),
                    BoxQuestion | BoxYesNo | BoxDefaultSecond);
}

bool ReplaceAccountInJournal(TWindowBase* owner)
{
    if (!PlScetTable || !HozOpTable)
        return false;
    std::string destination, source;
    // False means no postings were moved, so no notice is sent.
    if (!MoveAccountPostings(owner, *PlScetTable, *HozOpTable, 0, destination, source))
        return false;
    NotifyJournalChanged();
    return true;
}
