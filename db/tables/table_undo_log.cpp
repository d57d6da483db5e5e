// The undo log of a unit of work without an engine transaction.
#include "db/tables/table_undo_log.h"

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/tables/db_table.h"
#include "db/tables/event_ids.h"

namespace {

constexpr uint16_t kTextUndoIncomplete = 11050;

}  // namespace

TTableUndoLog* TTableUndoLog::Current = nullptr;

// An inner log shares the outermost log's step list and notes its length as First: with three
// steps already there, First is 3 and the inner undo touches index 3 onwards. Logs must end in the
// reverse order of their creation, because the destructor puts Outer back into Current.
TTableUndoLog::TTableUndoLog() : Steps(&OwnSteps), Outer(Current) {
  if (Outer) {
    Steps = Outer->Steps;
    First = Steps->size();
  }
  Current = this;
}

TTableUndoLog::~TTableUndoLog() {
  // Outer is tested first, so a failing inner unit never ends the server's unit.
  if (!Kept) UndoAll(!Outer && TableIdServices.ServerEndUnit && TableIdServices.ServerEndUnit(false));
  Current = Outer;
}

bool TTableUndoLog::Keep() {
  Kept = true;
  if (Outer || !TableIdServices.ServerEndUnit || TableIdServices.ServerEndUnit(true)) return true;
  // Cleared again so that the destructor still undoes the steps.
  Kept = false;
  return false;
}

void TTableUndoLog::Inserted(TDbTable& table, int32_t id) {
  if (Current) Current->Steps->push_back({TKind::Inserted, &table, id, nullptr, {}});
}

std::shared_ptr<TDbRecord> TTableUndoLog::StoredRow(TDbTable& table, int32_t id) {
  if (!Current) return nullptr;
  // read with the log stopped (a read changes nothing)
  TTableUndoLog* log = Current;
  Current = nullptr;
  std::shared_ptr<TDbRecord> before(table.FindByKey(id, 0));
  Current = log;
  return before;
}

void TTableUndoLog::Changed(TDbTable& table, int32_t id, std::shared_ptr<TDbRecord> before, bool deleted) {
  if (!Current) return;
  // A missing earlier state outweighs the deleted flag: there is nothing to write back, so the
  // step is stored as one that UndoStep answers with false.
  const TKind kind = !before ? TKind::Unrecorded : deleted ? TKind::Deleted : TKind::Changed;
  Current->Steps->push_back({kind, &table, id, std::move(before), {}});
}

void TTableUndoLog::Statement(TDbTable& table, const std::string& undoSql) {
  if (Current)
    Current->Steps->push_back({undoSql.empty() ? TKind::Unrecorded : TKind::Statement, &table, 0, nullptr, undoSql});
}

bool TTableUndoLog::UndoStep(TStep& step) {
  switch (step.Kind) {
    case TKind::Inserted: return step.Table->DeleteRowById(step.Id);
    // The qualified name calls TDbTable's own UpdateRecord even where the table's class overrides
    // it.
    case TKind::Changed: return step.Table->TDbTable::UpdateRecord(*step.Before);
    case TKind::Deleted: return step.Table->RestoreRecord(*step.Before);
    case TKind::Statement: return step.Table->ExecSql(step.UndoSql.c_str(), kNewRecordId);
    case TKind::Unrecorded: return false;
  }
  return false;
}

bool TTableUndoLog::Undo() { return UndoAll(false); }

bool TTableUndoLog::UndoAll(bool serverTookBack) {
  Kept = true;  // once
  // the undo's own writes are not recorded
  TTableUndoLog* current = Current;
  Current = nullptr;
  TDbTable* failed = nullptr;
  // Newest first, so a row inserted and then changed gets its old state back before it is deleted.
  // The index runs one above the step because an unsigned value cannot pass below zero.
  for (size_t i = Steps->size(); i > First; --i) {
    TStep& step = (*Steps)[i - 1];
    if (serverTookBack && step.Table->IsServerTable()) continue;
    // The loop goes on after a failure; only the first failing table is named in the message.
    if (!UndoStep(step) && !failed) failed = step.Table;
  }
  // Drops this unit's steps, so a later undo of the outer log does not repeat them.
  Steps->resize(First);
  Current = current;
  if (failed) ShowErrorBox(nullptr, FormatShort1(LoadResString(kTextUndoIncomplete), failed->TableName).View());
  return failed == nullptr;
}
