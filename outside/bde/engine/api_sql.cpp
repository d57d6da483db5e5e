// SQL statements: allocate, prepare, execute (with a live or static answer
// cursor or none), make an answer a table, execute directly.
#include "outside/bde/engine/cursor.h"
#include "outside/bde/engine/paths.h"
#include "outside/bde/engine/sql_translate.h"
#include "outside/bde/engine/statement_limits.h"
#include "outside/bde/engine/statement_params.h"
#include "outside/bde/engine/upper_text.h"
#include <algorithm>
#include <cstring>

using namespace bde;

namespace {

// While a client's own SQL is compiled, the authorizer checks what it reaches.
class ClientCheck {
 public:
  // The former flag is saved in the initialiser list, before the body sets the new one. Checking
  // is switched on only for a database marked clientSql.
  explicit ClientCheck(Database& db) : db_(db), was_(db.checkingClient) { db.checkingClient = db.clientSql; }
  // Restoring the former value, not false, keeps an outer check in force when two are nested.
  // Being a destructor it also runs when an exception leaves the scope.
  ~ClientCheck() { db_.checkingClient = was_; }
  ClientCheck(const ClientCheck&) = delete;
  ClientCheck& operator=(const ClientCheck&) = delete;

 private:
  Database& db_;
  bool was_;
};

// Runs exactly one statement: text left after it is refused, not run.
int ExecOne(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, &tail);
  if (rc != SQLITE_OK) return rc;
  // SQLite reports success with no statement for text that is blank or just a comment; that counts
  // as an error here.
  if (!st) return SQLITE_ERROR;
  // tail points behind the first statement. Blanks may follow it, but anything else, even a
  // comment, refuses the text before the first step, so nothing has been run by then.
  for (; tail && *tail; ++tail)
    if (!isspace(static_cast<unsigned char>(*tail))) { sqlite3_finalize(st); return SQLITE_ERROR; }
  // Rows are stepped through and dropped; the caller learns only whether the statement ran to its
  // end.
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The field description of each answer column: the source column's own when
// the column is one; otherwise left unknown (type 0) for the values to tell.
TableMeta AnswerMeta(Database& db, sqlite3_stmt* st) {
  TableMeta m;
  int n = sqlite3_column_count(st);
  std::set<std::string> used;
  for (int i = 0; i < n; ++i) {
    FieldDef f;
    std::string name = sqlite3_column_name(st, i) ? sqlite3_column_name(st, i) : "";
    // The column name is cut at its first colon and then after its last dot, so "ORDERS.TOTAL:1"
    // becomes "TOTAL".
    size_t colon = name.find(':');
    if (colon != std::string::npos) name.resize(colon);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
    if (name.size() > BDE_MAXNAME) name.resize(BDE_MAXNAME);
    std::string base = name.empty() ? "FIELD" : name;
    // A missing or repeated name gets a number, and the comparison ignores case. A second "TOTAL"
    // becomes "TOTAL_1", a third "TOTAL_2", and a column with no name "FIELD_1". The base is cut
    // to 27 characters to leave room for the suffix.
    for (int k = 1; used.count(Upper(name)) || name.empty(); ++k) name = base.substr(0, 27) + "_" + std::to_string(k);
    used.insert(Upper(name));
    f.name = name;
    const char* dbName = sqlite3_column_database_name(st, i);
    const char* tabName = sqlite3_column_table_name(st, i);
    const char* colName = sqlite3_column_origin_name(st, i);
    // SQLite gives no origin for an expression, so such a column keeps type 0 and is typed later
    // by TypeFromValues.
    if (dbName && tabName && colName) {
      std::string sqlName = std::string(dbName) + "." + tabName;
      for (auto& [k, t] : db.tables) {
        if (t->sqlName != sqlName) continue;
        // FieldByName counts from 1 and gives 0 when there is no such field, hence the fn - 1
        // below.
        if (int fn = t->meta.FieldByName(colName)) {
          FieldDef src = t->meta.fields[fn - 1];
          f.type = src.type;
          // An autoincrement source column becomes a plain one in the answer; other subtypes are
          // carried over.
          f.subType = src.subType == BDE_SUBTYPE_AUTOINC ? 0 : src.subType;
          f.units1 = src.units1;
          f.units2 = src.units2;
        }
      }
    }
    m.fields.push_back(f);
  }
  m.Layout();
  return m;
}

// The type of a computed answer column from its values: the widest text, the
// kind of number.
void TypeFromValues(Database& db, const std::string& table, FieldDef& f) {
  // One pass over the table answers four questions: any real, any text, the longest value, and any
  // integer outside 32 bits. Naming the column c inside keeps the quoted field name to a single
  // place.
  std::string q = "SELECT max(typeof(c) = 'real'), max(typeof(c) = 'text'), max(length(c)), "
                  "max(typeof(c) = 'integer' AND (c > 2147483647 OR c < -2147483648)) FROM "
                  "(SELECT " + QuoteIdent(f.name) + " AS c FROM " + table + ")";
  sqlite3_stmt* s2 = nullptr;
  // This type stays when there are no rows or just nulls: max then gives NULL, which
  // sqlite3_column_int reads as 0. It also stays if the query fails.
  f.type = BDE_FLD_INT32;
  if (sqlite3_prepare_v2(db.sql, q.c_str(), -1, &s2, nullptr) == SQLITE_OK && sqlite3_step(s2) == SQLITE_ROW) {
    // Text is tested first, so a column holding both 5 and 'abc' becomes a string.
    if (sqlite3_column_int(s2, 1)) {
      f.type = BDE_FLD_STRING;
      // The width is that of the longest value, held between 1 and kMaxStringWidth; a column of
      // empty strings gets 1.
      f.units1 = static_cast<int16_t>(std::clamp(sqlite3_column_int(s2, 2), 1, kMaxStringWidth));
    } else if (sqlite3_column_int(s2, 0) || sqlite3_column_int(s2, 3)) {
      // An integer such as 3000000000 does not fit 32 bits, so its column becomes a float just as
      // one with real values does.
      f.type = BDE_FLD_FLOAT;
      f.units1 = 20;
      f.units2 = 2;
    }
  }
  // Finalizing a null statement does nothing, so a failed prepare needs no branch of its own.
  sqlite3_finalize(s2);
}

// Runs a SELECT into an in-memory answer table and opens a cursor on it: the
// table is made from the statement's columns, filled by the statement in one
// step, and the computed columns are then typed from their values.
uint16_t StaticAnswer(Database& db, const std::string& sql, hBdeCur* cur) {
  sqlite3_stmt* st = nullptr;
  int rc;
  {
    // The statement is compiled here just to read its columns and is not stepped. The block ends
    // the check before CreateMemoryTable, whose SQL is the engine's own.
    const ClientCheck check(db);
    rc = sqlite3_prepare_v2(db.sql, sql.c_str(), -1, &st, nullptr);
  }
  if (rc != SQLITE_OK) return FromSqlite(db.sql, rc);
  TableMeta meta = AnswerMeta(db, st);
  sqlite3_finalize(st);
  std::shared_ptr<Table> t;
  uint16_t r = CreateMemoryTable(db, meta, t);  // unknown columns keep their values as they come
  if (r != BDE_OK) return r;
  {
    const ClientCheck check(db);
    // The client's text is compiled again as part of the INSERT, so it is checked again. ExecOne
    // also refuses a second statement behind the SELECT, which the prepare above would have left
    // unread in the tail.
    rc = ExecOne(db.sql, "INSERT INTO " + t->sqlName + " " + sql);
  }
  if (rc != SQLITE_OK) {
    // The error is read from the connection before ReleaseTable, which could replace it by using
    // the same connection.
    r = FromSqlite(db.sql, rc);
    ReleaseTable(db, t);
    return r;
  }
  bool typed = false;
  for (FieldDef& f : t->meta.fields)
    if (f.type == BDE_FLD_UNKNOWN) { TypeFromValues(db, t->sqlName, f); typed = true; }
  // Fields typed just now change the record, so it is laid out again. If that fails, the answer is
  // given up as BDE_FLDLIMIT.
  if (typed && !t->meta.Layout()) {
    ReleaseTable(db, t);
    return BDE_FLDLIMIT;
  }
  Cursor* c = nullptr;
  r = OpenCursorOn(db, t, true, false, BDE_XLT_FIELD, cur, &c);
  // A static answer is a copy, so it is closed to edits that would not reach the source tables.
  if (r == BDE_OK) c->readOnly = true;
  return r;
}

uint16_t CreateFromSql(Database& db, TranslatedSql& tr) {
  std::string full;
  Driver kind;
  // The translated text is UTF-8, while table names are resolved in code page 1251.
  if (!ResolveTableName(db, FromUtf8(tr.tableName, 1251, nullptr), nullptr, full, kind)) return BDE_QRYSYNTAX;
  TableMeta m = tr.meta;
  // A new dBase table is written in code page 866, whatever the translation put into the
  // description.
  if (kind == Driver::Dbase) m.codePage = 866;
  if (uint16_t refused = RefuseChange(db, full, kind)) return refused;
  // The key becomes a primary index for Paradox only; for dBase the table is created without one.
  if (!tr.primaryKey.empty() && kind == Driver::Paradox) {
    IndexDef x;
    x.primary = x.unique = true;
    for (const std::string& k : tr.primaryKey) {
      // Field numbers count from 1, so 0 means not found. A key on A and C of the fields A, B, C
      // is stored as 1 and 3. Names are compared without regard to case.
      int n = 0;
      for (size_t i = 0; i < m.fields.size(); ++i)
        if (Upper(m.fields[i].name) == Upper(k)) n = static_cast<int>(i + 1);
      if (!n) { LastError().field = k; return BDE_INVALIDFIELDNAME; }
      x.fields.push_back(static_cast<uint16_t>(n));
    }
    m.indexes.push_back(x);
  }
  return CreateTableFile(db, full, kind, m, false);
}


uint16_t RunStatement(Database& db, const std::string& text, uint32_t liveness, hBdeCur* cur) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return BDE_QRYEMPTY;
  uint16_t rc;
  // An insert of a form learnt earlier is run here without translation. Run returns true when it
  // has dealt with the text, and rc then holds the outcome.
  if (db.plainInserts.Run(db, text, rc)) return rc;
  TranslatedSql tr;
  rc = TranslateSql(db, text, tr);
  if (rc != BDE_OK) return rc;
  switch (tr.kind) {
    case TranslatedSql::Kind::CreateTable: return CreateFromSql(db, tr);
    case TranslatedSql::Kind::DropTable: {
      std::string full;
      Driver kind;
      if (!ResolveTableName(db, FromUtf8(tr.tableName, 1251, nullptr), nullptr, full, kind)) return BDE_QRYSYNTAX;
      // The refusal comes before any file is touched; the other statements that change a table or
      // its structure keep the same order.
      if ((rc = RefuseChange(db, full, kind)) != BDE_OK) return rc;
      return DeleteTableFiles(db, full, kind);
    }
    case TranslatedSql::Kind::AlterTable: {
      std::string full;
      Driver kind;
      std::shared_ptr<Table> t;
      if (!ResolveTableName(db, FromUtf8(tr.tableName, 1251, nullptr), nullptr, full, kind)) return BDE_QRYSYNTAX;
      if ((rc = RefuseChange(db, full, kind)) != BDE_OK) return rc;
      if ((rc = AcquireTable(db, full, kind, t)) != BDE_OK) return rc;
      return AlterTableFields(db, *t, tr.meta.fields, tr.dropFields);
    }
    case TranslatedSql::Kind::CreateIndex: {
      std::string full;
      Driver kind;
      std::shared_ptr<Table> t;
      if (!ResolveTableName(db, FromUtf8(tr.tableName, 1251, nullptr), nullptr, full, kind)) return BDE_QRYSYNTAX;
      if ((rc = RefuseChange(db, full, kind)) != BDE_OK) return rc;
      if ((rc = AcquireTable(db, full, kind, t)) != BDE_OK) return rc;
      IndexDef x;
      x.name = tr.indexName;
      x.unique = tr.indexUnique;
      for (const std::string& f : tr.indexFields) {
        // The index stores field numbers counted from 1. An unknown name ends the statement before
        // anything is added, with the name left in the error context.
        int n = t->meta.FieldByName(f);
        if (!n) { LastError().field = f; return BDE_INVALIDFIELDNAME; }
        x.fields.push_back(static_cast<uint16_t>(n));
      }
      return AddIndexToTable(db, *t, x);
    }
    case TranslatedSql::Kind::Change: {
      // the statement's first table is the one it changes
      if (!tr.tables.empty() && tr.tables[0].table &&
          (rc = RefuseChange(db, tr.tables[0].table->fullPath, tr.tables[0].table->driver)) != BDE_OK)
        return rc;
      // Declared outside the block that runs the statement, so that it lives through the run and
      // the notes made after it, until the case returns.
      OpenChange change;
      if (!tr.tables.empty() && tr.tables[0].table &&
          (rc = RefuseLockedByOther(db, *tr.tables[0].table, change)) != BDE_OK)
        return rc;
      int r = SQLITE_OK;
      {
        const ClientCheck check(db);
        // inserts.Run returns false when the statement is not one it handles, and ExecOne then
        // runs it. Otherwise r already holds the result.
        if (!db.inserts.Run(db.sql, tr.sql, r)) r = ExecOne(db.sql, tr.sql);
      }
      rc = r == SQLITE_OK ? BDE_OK : FromSqlite(db.sql, r);
      for (TableRef& t : tr.tables) NoteLocalWrite(*t.table);
      // A form is learnt only after it has succeeded once, and only when the translation supplied
      // one.
      if (rc == BDE_OK && tr.kept) db.plainInserts.Learn(db, text, *tr.kept);
      if (rc == BDE_KEYVIOL && !tr.tables.empty()) LastError().table = tr.tables[0].table->fullPath;
      return rc;
    }
    case TranslatedSql::Kind::Select: {
      // Without a cursor to fill, the SELECT is still run to its end so that its errors are
      // reported, but its rows are dropped.
      if (!cur) {
        const ClientCheck check(db);
        int r = ExecOne(db.sql, tr.sql);
        return r == SQLITE_OK ? BDE_OK : FromSqlite(db.sql, r);
      }
      // A live answer needs both a request of exactly 1 and a statement that the translator found
      // fit for it; otherwise the caller gets a static copy with no error.
      if (liveness == 1 && tr.liveable) {
        // a live answer: a cursor on the table itself, narrowed by the condition
        Cursor* c = nullptr;
        rc = OpenCursorOn(db, tr.tables[0].table, db.readOnly, false, BDE_XLT_FIELD, cur, &c);
        if (rc != BDE_OK) return rc;
        c->liveWhere = tr.liveWhere;
        c->liveAlias = tr.liveAlias;
        // The distance from the start of the array is the index number, so a primary index in
        // first place gives 0. Without a primary index the cursor keeps the order it was opened
        // with.
        if (const IndexDef* p = c->table->meta.Primary())
          c->index = static_cast<int>(p - c->table->meta.indexes.data());
        // The cursor was opened on the whole table, so the condition and the index must be set
        // before this reads it afresh.
        rc = c->Refresh(true);
        // The cursor is already open when Refresh fails, so it is closed here and the caller's
        // handle is cleared. BdeCloseCursor works on a copy.
        if (rc != BDE_OK) { hBdeCur x = *cur; BdeCloseCursor(&x); *cur = 0; }
        return rc;
      }
      return StaticAnswer(db, tr.sql, cur);
    }
  }
  return BDE_QRYNOTSUPPORTED;
}

// Every statement runs within its database's limits.
uint16_t RunLimited(Database& db, const std::string& text, uint32_t liveness, hBdeCur* cur) {
  const LimitedRun run(db);
  // The statement runs inside the lifetime of run, and Outcome has the last word on its code,
  // which may become BDE_QRYLIMIT.
  const uint16_t rc = run.Outcome(RunStatement(db, text, liveness, cur));
  // An answer may already be open when the limit is reported; it is closed so that no part of it
  // is taken for the whole. This relies on the callers having set *cur to 0 first, or an old
  // handle would be closed.
  if (rc == BDE_QRYLIMIT && cur && *cur) {
    hBdeCur answer = *cur;
    BdeCloseCursor(&answer);
    *cur = 0;
  }
  return rc;
}

// The table file a statement would change, found as its run would find it
// (a kept plain insert was learnt from the same translation); nothing is run.
uint16_t ChangedTableOf(Database& db, const std::string& text, std::string& full) {
  full.clear();
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return BDE_QRYEMPTY;
  TranslatedSql tr;
  if (uint16_t rc = TranslateSql(db, text, tr)) return rc;
  Driver kind;
  switch (tr.kind) {
    // A SELECT changes nothing: full stays empty and the call succeeds.
    case TranslatedSql::Kind::Select: return BDE_OK;
    case TranslatedSql::Kind::Change:
      // a change of a table the engine did not find is not run either
      if (tr.tables.empty() || !tr.tables[0].table) return BDE_QRYSYNTAX;
      full = tr.tables[0].table->fullPath;
      return BDE_OK;
    default:
      // Statements on a table's structure carry just a name, which is resolved without asking
      // whether the file exists.
      return ResolveTableName(db, FromUtf8(tr.tableName, 1251, nullptr), nullptr, full, kind) ? BDE_OK : BDE_QRYSYNTAX;
  }
}

// A row of values for a statement of parameters: a shape of values seen
// before binds them into the kept plain-insert form; anything else runs the
// statement with the values written in as literals (which teaches the form).
uint16_t RunWithParams(Statement& s, const BdeParam* params, size_t count) {
  constexpr size_t kMaxShapes = 16;
  Database& db = *s.db;
  // The text is split on the first run and the pieces are kept until BdeQPrepare brings new text.
  if (s.pieces.empty()) s.pieces = SplitAtMarks(s.sql);
  // Two marks cut the text into three pieces, so the number of values must be one less than the
  // number of pieces.
  if (s.pieces.size() != count + 1) return BDE_INVALIDPARAM;
  for (size_t k = 0; k < count; ++k)
    if (!ValidParam(params[k])) return BDE_INVALIDPARAM;
  const std::string shape = ParamShape(params, count);
  auto known = s.shapes.find(shape);
  uint16_t rc;
  // An empty key marks a shape that has no kept form, so it goes straight to the literal text.
  // RunBound may also decline, and the statement then takes that same way.
  if (known != s.shapes.end() && !known->second.empty() &&
      db.plainInserts.RunBound(db, known->second, params, count, rc))
    return rc;
  const std::string text = WriteParams(s.pieces, params);
  if (known == s.shapes.end()) {
    // At 16 shapes the whole map is emptied, not just one entry. The results stay the same; a
    // dropped shape is merely worked out again at its next use.
    if (s.shapes.size() >= kMaxShapes) s.shapes.clear();
    s.shapes.emplace(shape, db.plainInserts.KeyOfValues(text, count));
  }
  // No cursor is passed, so a SELECT with parameters runs but gives back no rows.
  return RunLimited(db, text, s.liveness, nullptr);
}

}  // namespace

extern "C" {

uint16_t BDEAPI BdeQAlloc(hBdeDb h, hBdeStmt* stmt) {
  Fail(BDE_OK);
  Database* db = FindDatabase(h);
  if (!db) return BDE_INVALIDHNDL;
  if (!stmt) return BDE_INVALIDPARAM;
  auto s = std::make_unique<Statement>();
  s->handle = State().nextHandle++;
  // The statement keeps a plain pointer to its database; BdeCloseDatabase erases the database's
  // statements before that pointer would dangle.
  s->db = db;
  *stmt = s->handle;
  State().statements[s->handle] = std::move(s);
  return BDE_OK;
}

uint16_t BDEAPI BdeQPrepare(hBdeStmt h, const char* sql) {
  Fail(BDE_OK);
  auto it = State().statements.find(h);
  if (it == State().statements.end()) return BDE_INVALIDHNDL;
  if (!sql) return BDE_INVALIDPARAM;
  // The text is stored and not compiled, so a mistake in it shows up when it is executed.
  it->second->sql = sql;
  it->second->prepared = true;
  // Pieces and shapes were made from the former text and would put values into the wrong
  // statement.
  it->second->pieces.clear();
  it->second->shapes.clear();
  // Blank text is reported at once, though the statement already counts as prepared; executing it
  // gives BDE_QRYEMPTY again.
  if (it->second->sql.find_first_not_of(" \t\r\n") == std::string::npos) return BDE_QRYEMPTY;
  return BDE_OK;
}

uint16_t BDEAPI BdeQExec(hBdeStmt h, hBdeCur* cur) {
  Fail(BDE_OK);
  auto it = State().statements.find(h);
  if (it == State().statements.end()) return BDE_INVALIDHNDL;
  Statement& s = *it->second;
  // Cleared before anything can fail, so a caller sees 0 unless a cursor was opened. RunLimited
  // depends on this as well.
  if (cur) *cur = 0;
  if (!s.prepared) return BDE_INVALIDPARAM;
  // Exceptions are turned into a code here because they must not leave through the C interface.
  try {
    return RunLimited(*s.db, s.sql, s.liveness, cur);
  } catch (...) {
    return BDE_EXCEPTION;
  }
}

uint16_t BDEAPI BdeQExecParams(hBdeStmt h, uint16_t count, const BdeParam* params) {
  Fail(BDE_OK);
  auto it = State().statements.find(h);
  if (it == State().statements.end()) return BDE_INVALIDHNDL;
  Statement& s = *it->second;
  // A null array is accepted when count is 0.
  if (!s.prepared || (count && !params)) return BDE_INVALIDPARAM;
  try {
    return RunWithParams(s, params, count);
  } catch (...) {
    return BDE_EXCEPTION;
  }
}

uint16_t BDEAPI BdeQChangedTable(hBdeStmt h, char* fullName, uint32_t size) {
  Fail(BDE_OK);
  auto it = State().statements.find(h);
  if (it == State().statements.end()) return BDE_INVALIDHNDL;
  if (!fullName || size == 0) return BDE_INVALIDPARAM;
  *fullName = 0;
  if (!it->second->prepared) return BDE_INVALIDPARAM;
  std::string full;
  try {
    // The buffer was emptied above, so after an error the caller finds an empty name, not an old
    // one. A SELECT gives the same empty name, but with BDE_OK.
    if (uint16_t rc = ChangedTableOf(*it->second->db, it->second->sql, full)) return rc;
  } catch (...) {
    return BDE_EXCEPTION;
  }
  return CopyOutWhole(fullName, size, full);
}

uint16_t BDEAPI BdeQFree(hBdeStmt* h) {
  Fail(BDE_OK);
  if (!h) return BDE_INVALIDPARAM;
  if (!State().statements.erase(*h)) return BDE_INVALIDHNDL;
  *h = 0;
  return BDE_OK;
}

uint16_t BDEAPI BdeQInstantiateAnswer(hBdeStmt, hBdeCur answer, const char* name, const char* driver,
                                      uint8_t overwrite, hBdeCur* cur) {
  Fail(BDE_OK);
  Cursor* c = FindCursor(answer);
  if (!c || !name || !cur) return c ? BDE_INVALIDPARAM : BDE_INVALIDHNDL;
  std::string full;
  Driver kind;
  // Without a driver name the new table is Paradox, whatever default the database has.
  if (!ResolveTableName(*c->db, name, driver && *driver ? driver : "PARADOX", full, kind)) return BDE_INVALIDPARAM;
  // Held apart from c, which is gone once the answer has been closed.
  Database& db = *c->db;
  // an answer may become a new table; an existing table of a read-only
  // database is not overwritten by one
  if (FileExists(full))
    if (uint16_t refused = RefuseChange(db, full, kind)) return refused;
  // The description is copied so that changing it leaves the answer as it is. The new table takes
  // over the fields but none of the indexes.
  TableMeta m = c->table->meta;
  m.indexes.clear();
  if (kind == Driver::Dbase) m.codePage = 866;
  uint16_t rc = CreateTableFile(db, full, kind, m, overwrite != 0);
  std::shared_ptr<Table> t;
  if (rc == BDE_OK) rc = AcquireTable(db, full, kind, t);
  if (rc == BDE_OK) rc = CopyRows(db, *c->table, *t);
  // Up to here a failure leaves the answer open, so the caller can still use or close it.
  if (rc != BDE_OK) return rc;
  hBdeCur old = answer;
  // The answer is closed once its rows are in the new table. Its handle is then spent, even if
  // opening the cursor below fails.
  BdeCloseCursor(&old);
  return OpenCursorOn(db, t, false, false, BDE_XLT_FIELD, cur);
}

uint16_t BDEAPI BdeQExecDirect(hBdeDb h, const char* sql, hBdeCur* cur) {
  Fail(BDE_OK);
  Database* db = FindDatabase(h);
  if (!db) return BDE_INVALIDHNDL;
  if (!sql) return BDE_INVALIDPARAM;
  if (cur) *cur = 0;
  try {
    // A liveness of 2 is not the 1 that RunStatement looks for, so a SELECT run this way gives a
    // static answer.
    return RunLimited(*db, sql, 2, cur);
  } catch (...) {
    return BDE_EXCEPTION;
  }
}

}  // extern "C"
