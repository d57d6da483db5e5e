/*
 * Carries a change of one account to the rest of its branch and to the data that names it:
 * sub-account types and codes, group marks, journal entries and opening balances. The branch
 * operations first gather copies in one scan and then work on the copies; SetSubAccountsType and
 * RenameSubAccounts lock all copies between these two steps. A failed scan or a refused lock ends
 * those two before their first write, while a failed write only turns the result false and the
 * loop goes on. CheckSubAccountsLength writes nothing and is where too long a code is refused,
 * since RenameSubAccounts cuts it.
 */
#include "accounting/chart_operations.h"

#include <memory>
#include <string>
#include <vector>

#include "accounting/account_codes.h"
#include "accounting/account_dialogs.h"
#include "accounting/account_operations.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/journal_merge.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_result.h"
#include "db/tables/db_table.h"
#include "ui/waiter.h"

namespace {

constexpr std::uint16_t kTextSubAccountTooLong = 14440;
constexpr std::uint32_t kNotifyChartOfAccountsChanged = 50001;
constexpr std::uint16_t kTextRenamingSubAccounts = 14441;
constexpr std::uint16_t kTextCheckingChart = 14018;

// Copies of the accounts below the code: the scan must not run while they
// are written back.
std::vector<std::unique_ptr<TAccountRecord>> SubAccountsOf(TPlScetTable& table, std::string_view code, bool& ok)
{
    std::vector<std::unique_ptr<TAccountRecord>> found;
    const std::int32_t answer = ForEachSubAccount(
        table, code,
        [&](TCatalogRecord& record) {
            auto& account = static_cast<TAccountRecord&>(record);
            auto copy = std::make_unique<TAccountRecord>();
            copy->CopyContentFrom(account);
            // CopyContentFrom leaves out the ID and the lock, so the record's identity is carried
            // over separately; the later update needs it to reach the same row.
            CopyRecordIdentity(*copy, account);
            copy->Table = &table;
            found.push_back(std::move(copy));
            // False keeps the scan going; true would end it at this account.
            return false;
        },
        kSubAccountsAll);
    // An empty list with ok set means the code has no sub-accounts. After a failed scan the list
    // may hold only part of them, so callers must test ok before using it.
    ok = answer != kVisitFailed;
    return found;
}

// The copies locked, each made what is stored under its lock (one gone
// meanwhile is left out): a dialog of another work place editing one holds
// its lock, and would write it back over the change. False at the first one
// refused, the holder told; the locks go with the holder.
struct TLockedSubAccounts {
    // Only a reference: the vector must be declared before this object, so that it is destroyed
    // after it and the destructor can still reach the accounts.
    std::vector<std::unique_ptr<TAccountRecord>>& Accounts;
    // Runs on every way out of the caller, also after Lock stopped halfway: entries left out are
    // null, and those not reached yet are not marked as locked.
    ~TLockedSubAccounts()
    {
        for (auto& account : Accounts)
            if (account && account->Locked)
                account->Unlock();
    }
    bool Lock(TPlScetTable& table)
    {
        for (auto& account : Accounts) {
            ShortStr holder;
            std::unique_ptr<TDbRecord> stored;
            if (!table.LockRecord(*account, &holder, 63, &stored)) {
                WarnRecordLockedEdit(nullptr, holder);
                return false;
            }
            // The lock was granted but the row no longer exists. It is released here because the
            // destructor skips null entries. The empty slot stays in the vector, so loops after
            // Lock must test for null.
            if (!stored) {
                account->Unlock();
                account.reset();
                continue;
            }
            account->CopyContentFrom(static_cast<TAccountRecord&>(*stored));
        }
        return true;
    }
};

// The code must be at least as long as the old prefix, or substr throws. With "20/1/5", old prefix
// "20/1" and new prefix "31", the kept tail is "/5" and the result "31/5".
std::string WithNewPrefix(std::string_view code, std::string_view oldPrefix, std::string_view newPrefix)
{
    return std::string(newPrefix) + std::string(code.substr(oldPrefix.size()));
}

}  // namespace

void NotifyChartOfAccountsChanged() { PostAppCommand(kNotifyChartOfAccountsChanged); }

void (*ChartOfAccountsChangedHook)() = &NotifyChartOfAccountsChanged;

bool SetSubAccountsType(TPlScetTable& table, std::string_view code, std::uint16_t type)
{
    type &= kAccountTypeBits;
    if (type == kAccountTypeBits)
        return true;
    bool ok = false;
    auto accounts = SubAccountsOf(table, code, ok);
    TLockedSubAccounts locked{accounts};
    if (!ok || !locked.Lock(table))
        return false;
    for (auto& account : accounts) {
        if (!account)
            continue;
        // Only the two type bits are replaced: a group with flags 0x0011 given type 2 becomes
        // 0x0012 and keeps its group mark.
        account->Flags = static_cast<std::uint16_t>((account->Flags & ~kAccountTypeBits) | type);
        // The update stands before "&& ok" so that an earlier failure does not skip the remaining
        // accounts.
        ok = table.UpdateRecord(*account) && ok;
    }
    return ok;
}

bool CheckSubAccountsLength(TPlScetTable& table, TRootObject* owner, std::string_view oldPrefix,
                            std::string_view newPrefix)
{
    // A prefix that is not longer cannot lengthen any code, so no scan is needed.
    if (newPrefix.size() <= oldPrefix.size())
        return true;
    bool ok = false;
    auto accounts = SubAccountsOf(table, oldPrefix, ok);
    for (auto& account : accounts) {
        // With "10" replaced by "10/25" each code grows by 3: one of 47 characters reaches 50 and
        // passes, one of 48 reaches 51 and is refused.
        if (WithNewPrefix(account->Code.View(), oldPrefix, newPrefix).size() > kAccountCodeMax) {
            ShowErrorBox(owner, FormatShort2(LoadResString(kTextSubAccountTooLong), ShortStr(oldPrefix),
                                             account->Code)
                                    .View());
            return false;
        }
    }
    return ok;
}

bool RenameSubAccounts(TPlScetTable& table, TPlOstTable* balances, std::string_view oldPrefix,
                       std::string_view newPrefix, std::uint16_t type)
{
    type &= kAccountTypeBits;
    bool ok = false;
    auto accounts = SubAccountsOf(table, oldPrefix, ok);
    TLockedSubAccounts locked{accounts};
    if (!ok || !locked.Lock(table))
        return false;
    TWaiter* waiter = ShowWaiter(static_cast<std::int32_t>(accounts.size()), kTextRenamingSubAccounts, 2);
    std::int32_t done = 0;
    for (auto& account : accounts) {
        WaiterStep(waiter, done++);
        if (!account)
            continue;
        // Kept before the code is overwritten, because the balance record is still stored under
        // the old code and is looked up by it below.
        const std::string oldCode(account->Code.View());
        const std::string newCode = WithNewPrefix(oldCode, oldPrefix, newPrefix).substr(0, kAccountCodeMax);
        account->Code = ShortStr(newCode);
        if (type != kAccountTypeBits)
            account->Flags = static_cast<std::uint16_t>((account->Flags & ~kAccountTypeBits) | type);
        // When the account cannot be written its balance is left alone too, so both stay under the
        // old code.
        if (!table.PostRecord(account.get())) {
            ok = false;
            continue;
        }
        if (!balances)
            continue;
        if (auto balance = FindBalanceRecord(*balances, oldCode)) {
            balance->Code = ShortStr(newCode);
            ok = balances->PostRecord(balance.get()) && ok;
        }
    }
    DisposeObject(waiter);
    return ok;
}

bool RecomputeGroupFlags(TPlScetTable& table, bool force)
{
    // The engine cursor of a shared table reads only, its writes go through
    // statements: what counts is whether the table was opened for writing.
    if (table.Flags & kTableReadOnly)
        return false;
    // The result is kept because with force the work goes on without the lock, and UnlockTable may
    // only follow a lock that was obtained.
    const bool locked = table.LockTable(true);
    if (!locked && !force)
        return false;
    bool ok = false;
    auto accounts = SubAccountsOf(table, "", ok);
    bool changed = false;
    TWaiter* waiter = ShowWaiter(static_cast<std::int32_t>(accounts.size()), kTextCheckingChart, 0x2000);
    std::int32_t done = 0;
    for (auto& account : accounts) {
        WaiterStep(waiter, done++);
        const bool group = table.AccountHasSubAccounts(account->Code.View());
        // Accounts whose mark already agrees with the hierarchy are not written, so a consistent
        // chart causes no updates and no change notice.
        if (group == AccountIsGroup(*account))
            continue;
        account->Flags = static_cast<std::uint16_t>(group ? account->Flags | kAccountGroup
                                                          : account->Flags & ~kAccountGroup);
        ok = table.UpdateRecord(*account) && ok;
        changed = true;
    }
    DisposeObject(waiter);
    // Runs even when no mark changed, but only for the program's own chart, and before the table
    // lock is released.
    if (&table == PlScetTable && HozOpTable)
        CheckJournalAccounts(*HozOpTable, table);
    if (locked)
        table.UnlockTable();
    if (changed && ChartOfAccountsChangedHook)
        ChartOfAccountsChangedHook();
    return ok;
}

void AfterParentBecameGroup(TPlScetTable& table, const TAccountRecord& parent, std::string_view newCode)
{
    // The journal and the opening balances used below belong to the program's own chart; another
    // chart table has nothing to move.
    if (&table != PlScetTable)
        return;
    if (HozOpTable && AccountHasPostings(table, *HozOpTable, parent.Code.View(), false))
        CheckJournalAccounts(*HozOpTable, table);
    if (!PlOstTable)
        return;
    auto balance = FindBalanceRecord(*PlOstTable, parent.Code.View());
    // Without a balance, or with an empty one, there is nothing to offer for moving.
    if (!balance || balance->IsEmpty())
        return;
    std::string destination(newCode);
    MoveAccountBalance(nullptr, table, *PlOstTable, 0, destination, parent);
}
