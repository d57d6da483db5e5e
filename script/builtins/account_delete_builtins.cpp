// Deleting and merging accounts from scripts. The account is locked before
// anything changes; a failed delete of the record answers false.
#include "script/builtins/account_delete_builtins.h"

#include <memory>
#include <string>

#include "accounting/account_codes.h"
#include "accounting/account_dialogs.h"
#include "accounting/account_operations.h"
#include "accounting/account_postings_removal.h"
#include "accounting/catalog_record.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/user_table.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/account_lookup.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_results.h"
#include "script/runtime/script_module.h"
#include "script/runtime/window_waits.h"
#include "ui/window_base.h"

namespace {

// Deletes an account for a script or merges it into another one. FnDeleteOrMergeAccount unpacks
// the block, finds the chart's own record and hands it to DeleteAccount or MergeAccount. Both
// check the rights and refuse groups, ask for confirmation, lock the record, deal with the
// postings and then the opening balance, and finish in DeleteAccountRecord. The record goes last,
// and a later step starts only after the earlier ones succeeded.
constexpr std::uint16_t TextDeleteAccount = 14416;

// The script's choices, passed through the whole operation.
struct TDeleteRequest {
    TRootObject* Owner = nullptr;
    // False skips the confirming question only; the dialogs about postings and balance do not
    // depend on it.
    bool Ask = true;
    // True skips the search for postings and whatever would be done with them. The opening balance
    // is still moved.
    bool Force = false;
};

// The account locked for the run's owner (a holder elsewhere is told);
// unlocked whatever way the call leaves.
struct TAccountLock {
    TAccountLock(TAccountRecord& account, TRootObject* owner)
        : Account(account), Held(LockRecordOrWarn(account, owner, 1))
    {
    }
    // Only a reference, so the record must outlive the lock.
    TAccountRecord& Account;
    // Tells the destructor whether there is a lock to release. DeleteAccountRecord clears it once
    // it has unlocked the record itself.
    bool Held = false;
    ~TAccountLock()
    {
        if (Held)
            Account.Unlock();
    }
};

bool Confirmed(const TDeleteRequest& request, const TAccountRecord& account)
{
    // Without Ask the answer is yes and no box is shown.
    return !request.Ask ||
           AskYesNo(request.Owner, FormatShort1(LoadResString(TextDeleteAccount), AccountDisplayText(account)).View(),
                    BoxQuestion | BoxYesNo);
}

// The record goes and the chart's windows hear of it.
bool DeleteAccountRecord(TPlScetTable& chart, TAccountRecord& account, TAccountLock& lock)
{
    // The lock is given up before the delete, and Held is cleared with it; otherwise the
    // destructor would unlock the record a second time, after it was deleted.
    account.Unlock();
    lock.Held = false;
    // A failed delete returns before the notice, as the chart has not changed.
    if (!chart.DeleteRecord(account, true))
        return false;
    NotifyAccountsChangedNow();
    return true;
}

bool HasOpeningBalance(std::string_view code)
{
    return PlOstTable != nullptr && FindBalanceRecord(*PlOstTable, code) != nullptr;
}

bool DeleteAccount(const TDeleteRequest& request, TPlScetTable& chart, TAccountRecord& account)
{
    const std::string code = account.Code.Str();
    if (!AccountAllowedWithMessage(request.Owner, code, true) || AccountIsGroup(account))
        return false;
    // The question comes before the lock, so the record is not held while the user decides.
    if (!Confirmed(request, account))
        return false;
    TAccountLock lock(account, request.Owner);
    if (!lock.Held)
        return false;
    // Null when the run's owner is not a window; the dialogs below then get no parent.
    auto* window = dynamic_cast<TWindowBase*>(request.Owner);
    bool postingsHandled = false;
    if (!request.Force && HozOpTable != nullptr && AccountHasPostings(chart, *HozOpTable, code, false)) {
        // Choice 1 moves the postings to another account, choice 2 deletes them, and any other
        // result ends the call with the account kept.
        switch (PostingsChoiceDialog(window, code)) {
        case 1: {
            // This destination serves the postings only; the balance step below starts from one of
            // its own.
            std::string destination, source = code;
            if (!MoveAccountPostings(window, chart, *HozOpTable, kMoveSourceFixed, destination, source))
                return false;
            break;
        }
        case 2: {
            const bool walked = DeleteAccountPostings(request.Owner, *HozOpTable, account, true);
            // Sent before the result is tested, so the journal's windows are told even when the
            // deletion reports a failure.
            NotifyJournalChangedNow();
            if (!walked)
                return false;
            break;
        }
        default: return false;
        }
        postingsHandled = true;
    }
    // Only an account below the top level has its balance moved.
    if (CodeLevelCount(code) > 0 && HasOpeningBalance(code)) {
        // The proposed destination is the code up to and including its last "/": "60/2/15" gives
        // "60/2/".
        std::string destination = code.substr(0, code.rfind('/') + 1);
        // Once the postings were moved or deleted, kMoveNoCancel is passed to the balance step.
        if (!MoveAccountBalance(window, chart, *PlOstTable, postingsHandled ? kMoveNoCancel : 0, destination, account))
            return false;
    }
    return DeleteAccountRecord(chart, account, lock);
}

bool MergeAccount(const TDeleteRequest& request, TPlScetTable& chart, TAccountRecord& account,
                  const std::string& newCode)
{
    const std::string code = account.Code.Str();
    const std::unique_ptr<TAccountRecord> target = FindAccountInTable(chart, newCode);
    // A target the chart lacks, or the account itself, is refused before any question is asked.
    if (!target || target->Code.View() == code)
        return false;
    // Both accounts must be allowed to the user, and neither may be a group.
    if (!AccountAllowedWithMessage(request.Owner, code, true) ||
        !AccountAllowedWithMessage(request.Owner, newCode, false) || AccountIsGroup(account) ||
        AccountIsGroup(*target))
        return false;
    if (!Confirmed(request, account))
        return false;
    TAccountLock lock(account, request.Owner);
    if (!lock.Held)
        return false;
    if (!request.Force && HozOpTable != nullptr && AccountHasPostings(chart, *HozOpTable, code, false)) {
        // The new code is already known, so the postings are rewritten without the choice
        // DeleteAccount offers.
        if (!ChangeAccountCodeInPostings(*HozOpTable, code, newCode, false))
            return false;
        NotifyJournalChangedNow();
    }
    // The balance follows the postings; if it cannot be moved, the old account record stays.
    if (CodeLevelCount(code) > 0 && HasOpeningBalance(code) &&
        !MoveBalanceToAccount(*PlOstTable, code, newCode, true, target.get()))
        return false;
    return DeleteAccountRecord(chart, account, lock);
}

}  // namespace

LV_FUNCTION(FnDeleteOrMergeAccount)
{
    // Four bytes of pointer, the Ask and Force bytes at 4 and 5, and the new code as a 256-byte
    // text at 6 make 262.
    const TBlock b(block, 262);
    const TOwnedAccount given(static_cast<TAccountRecord*>(b.Pointer(0)));
    // The record now belongs to the local owner, so the block's slot is emptied to keep the
    // pointer from being disposed twice.
    b.PutPointer(0, nullptr);
    if (given == nullptr || PlScetTable == nullptr)
        return AnswerLogical(value, type, false);
    // The chart's own record: the lock and the delete work on it.
    const std::unique_ptr<TAccountRecord> account = FindAccountInTable(*PlScetTable, given->Code.View());
    if (!account)
        return AnswerLogical(value, type, false);
    const TDeleteRequest request{GetRunOwner(run), b.Byte(4) != 0, b.Byte(5) != 0};
    const std::string newCode(b.Text(6).View());
    // An empty new code selects the delete, any other text the merge.
    const bool deleted = newCode.empty() ? DeleteAccount(request, *PlScetTable, *account)
                                         : MergeAccount(request, *PlScetTable, *account, newCode);
    return AnswerLogical(value, type, deleted);
}
