// Copy and paste of transactions and postings.
#include "reports/journal_clipboard.h"

#include <memory>

#include "accounting/journal_table.h"
#include "accounting/login.h"
#include "accounting/program_tables.h"
#include "accounting/record_clipboard.h"
#include "accounting/transaction_records.h"
#include "reports/journal_actions.h"
#include "reports/journal_view.h"
#include "reports/postings_view.h"
#include "script/runtime/app_hooks.h"
#include "ui/waiter.h"

namespace {

// Moves transactions and postings between the journal's windows and the clipboard through record
// streams. Copying writes records one by one and gives up at the first that is missing or not
// accepted. Pasting reads the whole stream and closes it before anything is changed. Transactions
// are then fitted between the rows around the current one, with their dates adjusted where needed,
// and inserted within one table update; postings go into the open transaction, which is saved
// once.
enum : std::uint16_t { kTextCopying = 14259, kTextPasting = 14261 };

// Lets a unique_ptr dispose the stream, so the early returns below close it as well.
struct TStreamCloser {
  void operator()(TRecordClipboardStream* stream) const { DisposeObject(stream); }
};
using TRecordStreamPtr = std::unique_ptr<TRecordClipboardStream, TStreamCloser>;

struct TWaiterCloser {
  void operator()(TWaiter* waiter) const { DisposeObject(waiter); }
};
using TWaiterPtr = std::unique_ptr<TWaiter, TWaiterCloser>;

// The update bracket of the journal around a whole paste.
class TJournalUpdate {
 public:
  // The constructor opens the bracket and the destructor closes it, so a break out of the paste
  // loop still ends the update. The journal must outlive this object.
  explicit TJournalUpdate(THozOpTable& journal) : journal_(journal) { journal_.BeginTableUpdate(); }
  ~TJournalUpdate() { journal_.EndTableUpdate(); }

 private:
  THozOpTable& journal_;
};

// Reads the record again by its id, so that an insertion is given the neighbour as it is stored
// after the earlier ones. Gives null for a null record.
std::unique_ptr<TTransactionRecord> Refind(THozOpTable& journal, const std::unique_ptr<TTransactionRecord>& record)
{
    return record ? journal.FindTransaction(record->Id) : nullptr;
}

}  // namespace

bool CopyTransactionsToClipboard(TRootObject* owner, const std::vector<std::int32_t>& numbers)
{
    if (!HozOpTable)
        return false;
    TRecordStreamPtr stream(TRecordClipboardStream::Create(owner, TRecordClipboardKind::Transactions, ClipboardWrite));
    if (!stream)
        return false;
    TWaiterPtr waiter(ShowWaiter(std::int32_t(numbers.size()), kTextCopying, 2));
    for (size_t i = 0; i < numbers.size(); ++i) {
        WaiterStep(waiter.get(), std::int32_t(i));
        std::unique_ptr<TTransactionRecord> transaction = HozOpTable->FindTransaction(numbers[i]);
        if (!transaction || !stream->PutRecord(transaction.get()))
            return false;  // the failed stream hands nothing over
    }
    return true;
}

// Returns the number placed before the end or the first stop; transactions already inserted stay
// in the journal.
int PasteTransactions(TJournalView* view)
{
    if (!HozOpTable)
        return 0;
    THozOpTable& journal = *HozOpTable;
    std::vector<std::unique_ptr<TTransactionRecord>> pasted;
    {
        TRecordStreamPtr stream(TRecordClipboardStream::Create(view, TRecordClipboardKind::Transactions, ClipboardRead));
        if (!stream)
            return 0;
        pasted = ReadClipboardTransactions(*stream, PlScetTable);
    }
    if (pasted.empty())
        return 0;
    const int rows = journal.RowCount();
    // The neighbours are missing at the edges: no row above at row 0, no current row past the last
    // one.
    std::unique_ptr<TTransactionRecord> above = view->CurRow > 0 ? view->TransactionAt(view->CurRow - 1) : nullptr;
    std::unique_ptr<TTransactionRecord> current = view->CurRow < rows ? view->TransactionAt(view->CurRow) : nullptr;
    // The transaction that follows the one above in the journal's order.
    std::unique_ptr<TTransactionRecord> follower;
    // The journal's next record can differ from the row shown below, so the place right after the
    // row above is found from the journal and not from the view.
    if (above)
        follower.reset(static_cast<TTransactionRecord*>(journal.NextRecord(*above)));
    const bool followerIsCurrent = follower && current && follower->Id == current->Id;

    int placed = 0;
    TWaiterPtr waiter(ShowWaiter(std::int32_t(pasted.size()), kTextPasting, 2));
    view->Busy = true;
    {
        TJournalUpdate update(journal);
        for (auto& transaction : pasted) {
            // A false answer from the waiter ends the paste between two transactions.
            if (!WaiterStep(waiter.get(), placed))
                break;
            transaction->WorkPlace = CurrentWorkPlace();
            const TTransactionRecord* before = nullptr;
            std::unique_ptr<TTransactionRecord> found;
            // Example with the row above on day 100 and the current one on day 110: a transaction
            // of day 95 takes day 100 and goes right after the row above; one of day 120 takes day
            // 110 and goes before the current row; one of day 105 keeps its date and is inserted
            // with no neighbour named.
            if (above && transaction->Date < above->Date) {
                // Right after the row above, on its date.
                transaction->Date = above->Date;
                if (followerIsCurrent) {
                    current = Refind(journal, current);
                    before = current.get();
                } else if (follower) {
                    found = Refind(journal, follower);
                    before = found.get();
                }
            } else if (current && transaction->Date >= current->Date) {
                transaction->Date = current->Date;
                current = Refind(journal, current);
                before = current.get();
            }
            // Checked after the adjustment, because the date to be stored is the one that must be
            // allowed.
            if (!CheckDateForChange(view, transaction->Date))
                break;
            if (!InsertTransactionBefore(journal, transaction.get(), before))
                break;
            ++placed;
            // The flush is made just when a script routine is there to run, and before it, so the
            // routine comes after the row is written.
            if (GetAppHookEntry(HookAddOper)) {
                journal.Flush();
                CallTransactionHook(view, HookAddOper, transaction.get(), true);
            }
        }
    }
    view->Busy = false;
    // One notice covers the whole paste, sent after the update bracket has closed and Busy is
    // cleared.
    if (placed > 0)
        NotifyJournalChanged();
    return placed;
}

bool CopyPostingsToClipboard(TPostingsView* view, int first, int count)
{
    TRecordStreamPtr stream(TRecordClipboardStream::Create(view, TRecordClipboardKind::Postings, ClipboardWrite));
    if (!stream)
        return false;
    // A row without a posting fails the whole copy.
    for (int i = first; i < first + count; ++i)
        if (TPostingRecord* posting = view->PostingAt(i); !posting || !stream->PutRecord(posting))
            return false;
    return true;
}

int PastePostings(TPostingsView* view)
{
    if (!view->Transaction)
        return 0;
    std::vector<std::unique_ptr<TPostingRecord>> pasted;
    {
        TRecordStreamPtr stream(TRecordClipboardStream::Create(view, TRecordClipboardKind::Postings, ClipboardRead));
        if (!stream)
            return 0;
        pasted = ReadClipboardPostings(*stream, PlScetTable);
    }
    TPostingList& postings = view->Transaction->Postings;
    // Clamps the row into the list: -1 inserts at the front, and row 9 of 4 postings appends at 4.
    size_t at = std::min(size_t(std::max(0, view->CurRow)), postings.size());
    // The position moves on with each insertion, so the clipboard's order is kept: three postings
    // pasted at 2 take places 2, 3 and 4.
    for (auto& posting : pasted)
        postings.insert(postings.begin() + std::ptrdiff_t(at++), std::move(posting));
    const int count = int(pasted.size());
    if (count > 0)
        view->SavePostings();
    return count;
}
