// Locking a stored transaction for an edit.
#include "accounting/transaction_lock.h"

#include "accounting/journal_table.h"
#include "accounting/transaction_records.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "db/engine/bde_result.h"
#include "db/tables/db_table.h"

// Guards an edit against changes saved by another work place after the transaction was read.
// LockTransactionAsStored takes the lock, compares the caller's copy with the row read under it by
// StoredTransactionsDiffer, and puts the fresh record in the caller's pointer.
// LockTransactionOrWarn adds the messages a window needs, while ChangeStoredTransaction runs a
// whole lock, change, write and unlock round through a callback. SwapTransactionEdits stands apart
// and exchanges edited content between two records.
bool StoredTransactionsDiffer(const TTransactionRecord& a, const TTransactionRecord& b)
{
    if (a.Date != b.Date || TransactionGetDocument(a) != TransactionGetDocument(b) || a.WorkPlace != b.WorkPlace ||
        a.Comment != b.Comment || a.Flags != b.Flags || a.Postings.size() != b.Postings.size())
        return true;
    for (size_t i = 0; i < a.Postings.size(); ++i) {
        const TPostingRecord& p = *a.Postings[i];
        const TPostingRecord& q = *b.Postings[i];
        if (p.Id != q.Id || p.Debit.View() != q.Debit.View() || p.Credit.View() != q.Credit.View() ||
            p.Sum != q.Sum || p.Quantity != q.Quantity || p.Flags != q.Flags)
            return true;
    }
    return false;
}

TTransactionLock LockTransactionAsStored(std::unique_ptr<TTransactionRecord>& transaction, ShortStr* holder,
                                         int holderLength)
{
    // Without a table there is nothing to lock in; the holder is left untouched, which
    // ChangeStoredTransaction reports as Gone.
    if (!transaction || !transaction->Table)
        return TTransactionLock::Refused;
    std::unique_ptr<TDbRecord> read;
    if (!transaction->Table->LockRecord(*transaction, holder, holderLength, &read))
        return TTransactionLock::Refused;
    std::unique_ptr<TTransactionRecord> stored(dynamic_cast<TTransactionRecord*>(read.get()));
    if (!stored) {
        // Locked but not read again: not a base to edit from.
        transaction->Unlock();
        return TTransactionLock::Refused;
    }
    // Until here both pointers hold the same object. The release leaves stored as its one owner,
    // while after a failed cast read still deletes it.
    read.release();
    const bool changed = StoredTransactionsDiffer(*transaction, *stored);
    // The lock passes to the stored copy; the old one must not let it go.
    stored->Locked = transaction->Locked;
    transaction->Locked = 0;
    // The old record is destroyed here, so references into it or its postings, taken before the
    // call, no longer hold.
    transaction = std::move(stored);
    return changed ? TTransactionLock::Refreshed : TTransactionLock::AsRead;
}

bool LockTransactionOrWarn(std::unique_ptr<TTransactionRecord>& transaction, TRootObject* owner, int mode,
                           bool* refreshed)
{
    ShortStr holder;
    const TTransactionLock lock = LockTransactionAsStored(transaction, &holder, 63);
    if (refreshed)
        *refreshed = lock == TTransactionLock::Refreshed;
    switch (lock) {
    case TTransactionLock::Refused:
        // Any other mode refuses without a message.
        if (mode == 0)
            WarnRecordLockedView(owner, holder);
        else if (mode == 1)
            WarnRecordLockedEdit(owner, holder);
        return false;
    case TTransactionLock::Refreshed:
        // The windows showing the journal read it again at the next refresh.
        THozOpTable::JournalChanged = true;
        ShowInfoBox(owner, LoadResString(kTextTransactionChangedElsewhere).View());
        return true;
    case TTransactionLock::AsRead:
        return true;
    }
    return false;
}

void SwapTransactionEdits(TTransactionRecord& row, TTransactionRecord& edits)
{
    // Only edited content moves; Id and Locked stay with their records. Document and
    // DocumentOverflow are two parts of one number and must be swapped together.
    std::swap(row.Date, edits.Date);
    std::swap(row.Comment, edits.Comment);
    std::swap(row.Document, edits.Document);
    std::swap(row.DocumentOverflow, edits.DocumentOverflow);
    std::swap(row.WorkPlace, edits.WorkPlace);
    std::swap(row.Postings, edits.Postings);
    std::swap(row.PostingsChanged, edits.PostingsChanged);
}

TStoredChange ChangeStoredTransaction(std::unique_ptr<TTransactionRecord>& transaction,
                                      const std::function<bool(TTransactionRecord&)>& change, ShortStr* holder)
{
    if (holder)
        *holder = ShortStr();
    // Kept apart from the caller's holder, which may be null, because an empty name is what tells
    // Gone from Refused.
    ShortStr lockHolder;
    if (LockTransactionAsStored(transaction, &lockHolder, 63) == TTransactionLock::Refused) {
        if (holder)
            *holder = lockHolder;
        // Refused without a holder: the row is gone (or could not be read).
        return lockHolder.Empty() ? TStoredChange::Gone : TStoredChange::Refused;
    }
    TStoredChange result = TStoredChange::Unchanged;
    // The callback must work on the record it is handed, since the caller's earlier copy has
    // already been replaced.
    if (change(*transaction))
        result = transaction->Table->UpdateRecord(*transaction) ? TStoredChange::Written : TStoredChange::Failed;
    // Let go after the write, and also when nothing was written or the write failed.
    transaction->Unlock();
    return result;
}

TStoredChange ChangeStoredTransactionOrWarn(std::unique_ptr<TTransactionRecord>& transaction, TRootObject* owner,
                                            const std::function<bool(TTransactionRecord&)>& change)
{
    ShortStr holder;
    const TStoredChange result = ChangeStoredTransaction(transaction, change, &holder);
    // Gone and Failed get no message here; the caller sees them in the result.
    if (result == TStoredChange::Refused)
        WarnRecordLockedEdit(owner, holder);
    return result;
}
