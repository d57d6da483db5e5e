// The lock of a stored transaction for an edit. An edit starts from the
// transaction as read under its lock: a copy read before the lock misses
// what another work place saved in between (a script hook may run there),
// and writing that copy would undo the other save without a word.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/short_str.h"

class TRootObject;
class TTransactionRecord;

// The notice that the transaction was changed elsewhere since it was read.
constexpr std::uint16_t kTextTransactionChangedElsewhere = 16034;

enum class TTransactionLock {
  Refused,    // held by another work place (holder named), or gone
  AsRead,     // locked; stored as the copy held
  Refreshed,  // locked; the stored transaction differed and replaced the copy
};

// Locks the transaction and puts the transaction as read under the lock,
// postings included, in the copy's place (the lock goes with it).
TTransactionLock LockTransactionAsStored(std::unique_ptr<TTransactionRecord>& transaction, ShortStr* holder,
                                         int holderLength);

// The same for a window: a refusal warned as LockRecordOrWarn does (mode 0
// "view only", 1 "cannot edit"), a refreshed copy told (text 16034) and
// reported through refreshed. True when locked.
bool LockTransactionOrWarn(std::unique_ptr<TTransactionRecord>& transaction, TRootObject* owner, int mode,
                           bool* refreshed = nullptr);

// A change of a stored transaction made as an edit is: the transaction
// locked, read again under the lock, changed there and written, the lock
// let go. The lock is what keeps another work place's edit of the same
// transaction from writing its copy over this change, or this one over its.
enum class TStoredChange {
  Written,
  Unchanged,  // change asked for nothing to be written
  Refused,    // held by another work place (holder named)
  Gone,       // no longer stored
  Failed,     // not written (the failure told)
};
// transaction: a copy read of the transaction (its table set); afterwards
// the transaction as read under the lock, changed, and unlocked. change
// answers false when there is nothing to write.
TStoredChange ChangeStoredTransaction(std::unique_ptr<TTransactionRecord>& transaction,
                                      const std::function<bool(TTransactionRecord&)>& change, ShortStr* holder);
// The same, the refusal warned as an edit's is (the holder named).
TStoredChange ChangeStoredTransactionOrWarn(std::unique_ptr<TTransactionRecord>& transaction, TRootObject* owner,
                                            const std::function<bool(TTransactionRecord&)>& change);

// Swaps what an edit made on a copy writes (head and postings) between the
// copy and the row: the copy's changes go onto the row read under the lock,
// and a second swap takes them off again.
void SwapTransactionEdits(TTransactionRecord& row, TTransactionRecord& edits);

// Whether two reads of a transaction differ in anything an edit writes
// (its place within the date aside: the journal keeps that itself).
bool StoredTransactionsDiffer(const TTransactionRecord& a, const TTransactionRecord& b);
