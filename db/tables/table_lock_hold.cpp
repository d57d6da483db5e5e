/*
 * Takes locks of the kind fixed at construction and notes each locked table in held_, so that
 * Release, which the destructor also runs, makes the matching unlock call for each.
 */
#include "db/tables/table_lock_hold.h"

#include "db/tables/db_table.h"

bool TTableLockHold::Take(const std::vector<TDbTable*>& tables, bool noAsk, TDbTable** refused) {
  for (TDbTable* table : tables) {
    if (!table) continue;
    const bool taken = kind_ == TKind::Read    ? table->LockTableForReading(noAsk)
                       : kind_ == TKind::Write ? table->LockTable(noAsk)
                                               : table->LockExclusiveOfAnyKind();
    if (!taken) {
      if (refused) *refused = table;
      return false;
    }
    // Noted only after success, so a refused table is never unlocked; one given twice is locked
    // and unlocked twice.
    held_.push_back(table);
  }
  return true;
}

void TTableLockHold::Release() {
  for (auto table = held_.rbegin(); table != held_.rend(); ++table) {
    if (kind_ == TKind::Read) (*table)->UnlockTableForReading();
    else if (kind_ == TKind::Write) (*table)->UnlockTable();
    else (*table)->ReleaseExclusive();
  }
  held_.clear();
}
