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
    // The unit takes back what it wrote as it ends: its engine transaction
    // (or the one it joined) is rolled back, or its undo log deletes every
    // row written and says so when it cannot.
    return false;
}
