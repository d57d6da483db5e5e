// Transactions appended as one unit.
#include "accounting/journal_batch.h"

#include "accounting/journal_table.h"
#include "accounting/journal_write_scope.h"

int TransactionIdsOf(const std::vector<std::unique_ptr<TTransactionRecord>>& transactions)
{
    return static_cast<int>(transactions.size());
}

int PostingIdsOf(const std::vector<std::unique_ptr<TTransactionRecord>>& transactions)
{
    std::size_t postings = 0;
    for (const auto& transaction : transactions)
        postings += transaction->Postings.size();
    return static_cast<int>(postings);
}

bool AppendTransactionsAsOneUnit(THozOpTable& journal, std::vector<std::unique_ptr<TTransactionRecord>>& transactions)
{
    TJournalWriteScope unit(journal, TransactionIdsOf(transactions), PostingIdsOf(transactions));
    if (!unit.Started())
        return false;
    std::size_t written = 0;
    while (written < transactions.size() && journal.AppendRecord(transactions[written].get()) == kInsertOk)
        ++written;
    if (written == transactions.size())
        return unit.Commit();
    // A unit under an engine transaction is rolled back whole (this one as
    // it ends, or the one it joined by its caller).
    if (TJournalWriteScope::Guarding(journal) == nullptr)
        while (written > 0)
            journal.DeleteRecord(*transactions[--written], false);
    return false;
}
