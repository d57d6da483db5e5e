// Many transactions written as one unit of the journal: an import or a
// merge leaves either all of them or none.
#pragma once

#include <memory>
#include <vector>

#include "accounting/transaction_records.h"

class THozOpTable;

// Appends every transaction in order inside one unit of the journal (or
// the unit already begun, which then decides): false when any was refused,
// and then none of them stays; where no engine transaction guards the
// journal (dBASE, server) the ones already written are deleted again.
bool AppendTransactionsAsOneUnit(THozOpTable& journal, std::vector<std::unique_ptr<TTransactionRecord>>& transactions);
// The event IDs such a unit takes: one a transaction, one a posting.
int TransactionIdsOf(const std::vector<std::unique_ptr<TTransactionRecord>>& transactions);
int PostingIdsOf(const std::vector<std::unique_ptr<TTransactionRecord>>& transactions);
