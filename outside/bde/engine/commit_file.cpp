// The connection of a database and its main database. SQLite commits a
// change of several attached table files all-or-nothing only through a
// super-journal written beside a main database on disk; after a crash, the
// next opener of a table finds that super-journal by the name its writer
// gave it, or takes the change as committed. So a database on a data
// folder has its main database there, beside the tables, reached by every
// work place through the folder: an empty file that only gives the
// super-journals their place. The engine's own temporary tables live in the
// temp schema, in memory.
#include "outside/bde/engine/commit_file.h"
#include "outside/bde/engine/cursor.h"
#include "outside/bde/engine/file_layer.h"
#include "outside/bde/engine/paths.h"
#include <cstring>
#include "outside/bde/engine/statement_limits.h"

namespace bde {

namespace {

// No mutex on the connection: the engine is called from one thread only
// (engine.h), and every column of every record read took and dropped it.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// A commit file holds nothing: anything in it was not written by the engine.
bool HoldsNothing(sqlite3* sql) {
  sqlite3_stmt* st = nullptr;
  bool empty = sqlite3_prepare_v2(sql, "SELECT count(*) FROM main.sqlite_master", -1, &st, nullptr) == SQLITE_OK &&
               sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 0;
  sqlite3_finalize(st);
  return empty;
}

// A row of a Paradox-kind table deleted through the connection: a record
// lock of it held by this process goes with it (locks.h).
// Every Paradox table's rows are "data" of its own schema: the schema names
// the table whose row went.
void ForgetLocksOfDeletedRows(void* database, int op, const char* schema, const char* table, sqlite3_int64 rowid) {
  if (op != SQLITE_DELETE || !schema || strcmp(table, "data") != 0) return;
  for (auto& [key, t] : static_cast<Database*>(database)->tables)
    if (t->locks && t->driver == Driver::Paradox && t->schema == schema) {
      t->locks->ForgetDeletedRow(static_cast<uint32_t>(rowid));
      return;
    }
}

uint16_t Open(const std::string& name, Database& db, sqlite3*& out, DbfUnit*& dbfUnit) {
  out = nullptr;
  sqlite3* sql = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &sql, kOpenFlags, EngineFileLayer());
  if (rc == SQLITE_OK) rc = PrepareConnection(sql, db.session, &dbfUnit);
  if (rc == SQLITE_OK) sqlite3_update_hook(sql, &ForgetLocksOfDeletedRows, &db);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(sql);
    return BDE_OSEACCES;
  }
  out = sql;
  return BDE_OK;
}

}  // namespace

std::string CommitFilePath(const std::string& folder) { return folder + kCommitFileName; }

uint16_t OpenMemoryConnection(Database& db) {
  return Open(":memory:", db, db.sql, db.dbfUnit);
}

uint16_t MoveConnectionToFolder(Database& db, const std::string& folder) {
  // Attached tables, kept statements and open cursors belong to the old
  // connection: it stays where it is while it holds any.
  if (!db.tables.empty() || db.transaction || db.commitFolder == folder) return BDE_OK;
  for (auto& [h, s] : State().statements)
    if (s->db == &db) return BDE_OK;
  const std::string path = CommitFilePath(folder);
  sqlite3* sql = nullptr;
  DbfUnit* dbfUnit = nullptr;
  if (Open(Utf8Path(path), db, sql, dbfUnit) != BDE_OK) {
    // A folder where no file can be made (read-only media) is never written
    // through this connection either: it goes on without one. Anything in
    // the file's place (a folder too) would leave every work place without
    // whole commits over several tables: refused.
    if (FileAttributes(path) != INVALID_FILE_ATTRIBUTES) {
      LastError().file = path;
      return FailWithMessage(BDE_OSEACCES, "Файл фиксации транзакций базы данных недоступен.");
    }
    return BDE_OK;
  }
  if (!HoldsNothing(sql)) {
    sqlite3_close_v2(sql);
    LastError().file = path;
    return FailWithMessage(BDE_HEADERCORRUPT,
                           "Файл фиксации транзакций базы данных повреждён или чужой: удалите его, "
                           "когда с базой никто не работает.");
  }
  // Left by a writer ended in its commit, before any table's journal
  // named them: no rollback finds them to delete.
  RemoveStaleSuperJournals(path);
  db.inserts.Clear();
  db.plainInserts.Clear();
  db.translations.Clear();
  sqlite3_close_v2(db.sql);
  db.sql = sql;
  db.dbfUnit = dbfUnit;
  db.commitFolder = folder;
  ApplyStatementLimits(db);
  return BDE_OK;
}

}  // namespace bde
