// Taking the chart of accounts, the opening balances and the journal of
// another database over into the open one: the chart merge adds missing
// accounts and reconciles differing ones with the user, the journal merge
// appends the other journal's transactions (skipping those already here),
// and the account check makes every posting name an ordinary account.
#pragma once

#include <memory>
#include <string_view>

#include "db/engine/bde_engine.h"

class TAccountRecord;
class THozOpTable;
class TPlOstTable;
class TPlScetTable;
class TTransactionRecord;
class TWindowBase;

// The other database's chart (with its balances, when given) into the
// target's. Every question is asked before anything is written; the
// answers are then written as one unit of the journal (when given: the
// chart and balances share its database), so that a Cancel or a refused
// write leaves the chart and balances as they were. True when the whole
// source was merged. folder names the other database in the questions.
bool MergeChart(TPlScetTable& target, TPlOstTable* targetBalances, TPlScetTable& source,
                TPlOstTable* sourceBalances, std::string_view folder, TWindowBase* owner = nullptr,
                THozOpTable* journal = nullptr);
// The other journal's transactions appended at the end of their dates;
// unless skipDuplicateCheck, one equal to a transaction already stored on
// its date (TransactionsEqual) is not copied. True when every source
// transaction was handled.
bool MergeJournal(THozOpTable& target, THozOpTable& source, bool skipDuplicateCheck, TWindowBase* owner = nullptr);
// Walks the journal: a posting whose account is missing (asked 16041 first)
// or a group level is moved to an account the user names. False when the
// user stopped the check or a move did not complete.
bool CheckJournalAccounts(THozOpTable& journal, TPlScetTable& chart, TWindowBase* owner = nullptr);

// A new account with the source's code, name, flags, unit, price type and
// fixed price (no ID).
std::unique_ptr<TAccountRecord> CopyAccountForMerge(const TAccountRecord& source);
// A new transaction dated like the source with its content, whole document
// number, work place and flags, and copies of its postings carrying debit,
// credit, sum and quantity only (flags cleared, numbers given on writing).
std::unique_ptr<TTransactionRecord> CopyTransactionForMerge(const TTransactionRecord& source);

// Opens the chart, balances and (with the journal) the journal of the other
// database and merges them into the program's tables, then checks the
// journal's accounts; posts 50001 whether or not the merge went through.
// False when a table could not be opened or the merge stopped.
bool MergeDatabaseInto(hBdeDb source, std::string_view folder, bool withJournal, bool skipDuplicateCheck,
                       TWindowBase* owner = nullptr);
