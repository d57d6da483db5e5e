// What a client's statement may reach (BDE_PROP_DB_CLIENTSQL): a server runs
// the SQL its clients send through its own database handles, so the
// statement as SQLite compiles it, after the engine's translation, is
// checked action by action. It reads and changes the rows of tables, calls
// functions and nothing else: no engine table (a table file's field list
// and counter, the commit file), no pragma, no attached file, no change of
// a schema, no transaction of its own. The engine's work around the
// statement (attaching its tables, the answer's table in memory) is its
// own and not checked.
#include "outside/bde/engine/engine.h"

#include <cstring>

namespace bde {

namespace {

bool NumberedName(const char* name, const char* prefix) {
  const size_t n = strlen(prefix);
  if (!name || strncmp(name, prefix, n) != 0 || !name[n]) return false;
  for (const char* p = name + n; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// The rows of a table: a Paradox file's "data" (schema sN), a dBASE file's
// virtual table or a table in memory (temp.dbf_N, temp.mem_N).
bool RowTable(const char* schema, const char* table) {
  if (!schema || !table) return false;
  if (NumberedName(schema, "s")) return strcmp(table, "data") == 0;
  return strcmp(schema, "temp") == 0 && (NumberedName(table, "dbf_") || NumberedName(table, "mem_"));
}

}  // namespace

int AuthorizeClientSql(void* database, int action, const char* first, const char*, const char* schema,
                       const char* trigger) {
  const Database& db = *static_cast<const Database*>(database);
  if (!db.checkingClient) return SQLITE_OK;
  // the engine's own triggers (a table's counter) do the engine's work
  if (trigger && strncmp(trigger, "bde_", 4) == 0) return SQLITE_OK;
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
    case SQLITE_FUNCTION:
      return SQLITE_OK;
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      return RowTable(schema, first) ? SQLITE_OK : SQLITE_DENY;
    default:
      return SQLITE_DENY;
  }
}

}  // namespace bde
