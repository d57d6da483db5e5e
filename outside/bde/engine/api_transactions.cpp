// Entries for the program's transactions on a database handle: several
// changes of its Paradox-kind tables made one unit. Other sessions see them
// only after the commit; a process killed before it leaves a hot journal
// that the next opener of the table rolls back.
#include "outside/bde/engine/cursor.h"

using namespace bde;

namespace {

Database* DatabaseOf(hBdeDb h, uint16_t& rc) {
  Fail(BDE_OK);
  Database* db = FindDatabase(h);
  rc = db ? BDE_OK : BDE_INVALIDHNDL;
  return db;
}

// The cursors of the database read their rows again after the outcome.
void InvalidateCursors(Database& db) {
  for (auto& [h, c] : State().cursors)
    if (c->db == &db) c->Invalidate();
}

// Commit or roll back. A busy commit leaves the transaction open: the caller
// may try again or roll it back; any other failed commit has undone it.
uint16_t EndTransaction(hBdeDb h, bool commit) {
  uint16_t rc;
  Database* db = DatabaseOf(h, rc);
  if (!db) return rc;
  if (!db->transaction) return FailWithMessage(BDE_INVALIDPARAM, "Транзакция не начата.");
  int r = sqlite3_exec(db->sql, commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  db->transaction = !sqlite3_get_autocommit(db->sql);
  if (!db->transaction) EndOpenChanges(*db);
  // the cursors read their rows again: the change check of this connection
  // does not see its own rolled-back or committed writes
  for (auto& [key, t] : db->tables) NoteLocalWrite(*t);
  InvalidateCursors(*db);
  return r == SQLITE_OK ? BDE_OK : FromSqlite(db->sql, r);
}

}  // namespace

extern "C" {

uint16_t BDEAPI BdeBeginTran(hBdeDb h) {
  uint16_t rc;
  Database* db = DatabaseOf(h, rc);
  if (!db) return rc;
  if (db->transaction || !sqlite3_get_autocommit(db->sql))
    return FailWithMessage(BDE_NOTSUPPORTED, "Транзакция уже начата.");
  // deferred: each table file is locked only when the transaction first
  // writes it, so other work places go on writing the other tables
  int r = sqlite3_exec(db->sql, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
  if (r != SQLITE_OK) return FromSqlite(db->sql, r);
  db->transaction = true;
  return BDE_OK;
}

uint16_t BDEAPI BdeCommitTran(hBdeDb h) { return EndTransaction(h, true); }

uint16_t BDEAPI BdeRollbackTran(hBdeDb h) { return EndTransaction(h, false); }

}  // extern "C"
