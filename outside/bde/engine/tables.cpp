// Table files as the connection sees them. A Paradox-kind table is an SQLite
// file NAME.DB holding the rows in "data" and its description beside them:
//   bde_fields(num, name, type, subtype, units1, units2)   one row per field
//   bde_indexes(id, name, is_primary, is_unique, fields, expr)  fields "1,2"
//   bde_info(key, value): 'autoinc' last auto-increment value, 'codepage'
// It is attached to the database's connection as schema sN. A dBASE-kind
// table is a .DBF file mounted as virtual table temp.dbf_N, its index tags
// kept in the tag file beside it (dbf_tags.h).
#include "outside/bde/engine/engine.h"
#include "outside/bde/engine/paths.h"
#include "outside/bde/engine/dbf_file.h"
#include "outside/bde/engine/dbf_undo.h"
#include "outside/bde/engine/file_layer.h"
#include "outside/bde/engine/dbf_tags.h"
#include "outside/bde/engine/dbf_values.h"
#include "outside/bde/engine/upper_text.h"
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <sstream>

namespace bde {

namespace {

int Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Kept statements may name the schema: they go first.
int DetachSchema(Database& db, const std::string& schema) {
  db.inserts.Clear();
  db.plainInserts.Clear();
  return Exec(db.sql, "DETACH DATABASE " + schema);
}

std::string ExtOf(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return Upper(path.substr(dot + 1));
}

std::string FieldList(const std::vector<uint16_t>& fields, const TableMeta& meta) {
  std::string s;
  for (uint16_t n : fields) {
    if (n < 1 || n > meta.fields.size()) return {};
    if (!s.empty()) s += ",";
    s += QuoteIdent(meta.fields[n - 1].name);
  }
  return s;
}

// The text of a column; false for NULL (a name or list the file must have).
bool ColumnText(sqlite3_stmt* st, int col, std::string& out) {
  const unsigned char* t = sqlite3_column_text(st, col);
  if (!t) return false;
  out.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, col)));
  return true;
}

// A whole number of the column within [low, high]; false for anything else.
bool ColumnNumber(sqlite3_stmt* st, int col, int64_t low, int64_t high, int64_t& out) {
  if (sqlite3_column_type(st, col) != SQLITE_INTEGER) return false;
  out = sqlite3_column_int64(st, col);
  return out >= low && out <= high;
}

// "1,2,3": the key fields of an index, each a field of the table.
bool ParseKeyFields(const std::string& text, size_t fieldCount, std::vector<uint16_t>& out) {
  out.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = std::min(text.find(',', start), text.size());
    if (comma == start || comma - start > 5 || out.size() == static_cast<size_t>(kMaxFields)) return false;
    uint32_t n = 0;
    for (size_t i = start; i < comma; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      n = n * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    if (n < 1 || n > fieldCount) return false;
    out.push_back(static_cast<uint16_t>(n));
    start = comma + 1;
  }
  return !out.empty();
}

bool ValidFieldName(const std::string& name) {
  return !name.empty() && name.size() <= BDE_MAXNAME && name.find('\0') == std::string::npos;
}

// The description a Paradox-kind file keeps beside its rows. The file may
// come from another work place, damaged or made up: every name, number and
// list is checked before it is used, and anything out of bounds refuses the
// whole file (BDE_HEADERCORRUPT) instead of being half-read.
uint16_t ReadParadoxMeta(sqlite3* db, const std::string& schema, TableMeta& meta) {
  sqlite3_stmt* st = nullptr;
  // the rows and the description are plain tables: a view in their place
  // could make every scan endless
  std::string q = "SELECT count(*) FROM " + schema + ".sqlite_master WHERE name IN "
                  "('data','bde_fields','bde_indexes','bde_info') AND type<>'table'";
  if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return BDE_HEADERCORRUPT;
  bool plain = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 0;
  sqlite3_finalize(st);
  if (!plain) return BDE_HEADERCORRUPT;
  uint16_t rc = BDE_OK;
  q = "SELECT name,type,subtype,units1,units2 FROM " + schema + ".bde_fields ORDER BY num LIMIT " +
      std::to_string(kMaxFields + 1);
  if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return BDE_HEADERCORRUPT;
  int step = SQLITE_DONE;
  while (rc == BDE_OK && (step = sqlite3_step(st)) == SQLITE_ROW) {
    FieldDef f;
    int64_t type, subType, units1, units2;
    if (!ColumnText(st, 0, f.name) || !ValidFieldName(f.name) || meta.FieldByName(f.name) ||
        !ColumnNumber(st, 1, 1, 0xFFFF, type) || !ColumnNumber(st, 2, 0, 0xFFFF, subType) ||
        !ColumnNumber(st, 3, INT16_MIN, INT16_MAX, units1) || !ColumnNumber(st, 4, INT16_MIN, INT16_MAX, units2)) {
      rc = BDE_HEADERCORRUPT;
      break;
    }
    f.type = static_cast<uint16_t>(type);
    f.subType = static_cast<uint16_t>(subType);
    f.units1 = static_cast<int16_t>(units1);
    f.units2 = static_cast<int16_t>(units2);
    if (ValueLength(f.type, f.units1) == 0 ||
        (f.type == BDE_FLD_STRING && (f.units1 < 1 || f.units1 > kMaxStringWidth)))
      rc = BDE_HEADERCORRUPT;
    meta.fields.push_back(f);
  }
  if (rc == BDE_OK && step != SQLITE_DONE) rc = BDE_HEADERCORRUPT;
  sqlite3_finalize(st);
  if (rc != BDE_OK) return rc;
  if (meta.fields.empty() || meta.fields.size() > static_cast<size_t>(kMaxFields) || !meta.Layout())
    return BDE_HEADERCORRUPT;
  // the rows hold every field the list names
  q = "SELECT ";
  for (size_t i = 0; i < meta.fields.size(); ++i) q += (i ? "," : "") + QuoteIdent(meta.fields[i].name);
  q += " FROM " + schema + ".data LIMIT 0";
  if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return BDE_HEADERCORRUPT;
  sqlite3_finalize(st);
  q = "SELECT id,name,is_primary,is_unique,fields,expr FROM " + schema + ".bde_indexes ORDER BY id LIMIT " +
      std::to_string(kMaxIndexes + 1);
  if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return BDE_HEADERCORRUPT;
  while (rc == BDE_OK && (step = sqlite3_step(st)) == SQLITE_ROW) {
    IndexDef x;
    int64_t id, primary, unique;
    std::string fields;
    if (!ColumnNumber(st, 0, 0, 0xFFFF, id) || !ColumnNumber(st, 2, 0, 1, primary) ||
        !ColumnNumber(st, 3, 0, 1, unique) || !ColumnText(st, 4, fields) ||
        !ParseKeyFields(fields, meta.fields.size(), x.fields)) {
      rc = BDE_HEADERCORRUPT;
      break;
    }
    x.id = static_cast<uint16_t>(id);
    x.primary = primary != 0;
    x.unique = unique != 0 || x.primary;
    ColumnText(st, 1, x.name);
    ColumnText(st, 5, x.expr);
    // a secondary index is found by its name
    if ((!x.primary && (x.name.empty() || x.name.size() > BDE_MAXPATH)) || x.expr.size() > kMaxTagExpr)
      rc = BDE_HEADERCORRUPT;
    meta.indexes.push_back(x);
  }
  if (rc == BDE_OK && step != SQLITE_DONE) rc = BDE_HEADERCORRUPT;
  if (meta.indexes.size() > static_cast<size_t>(kMaxIndexes)) rc = BDE_HEADERCORRUPT;
  sqlite3_finalize(st);
  if (rc != BDE_OK) return rc;
  q = "SELECT value FROM " + schema + ".bde_info WHERE key='codepage'";
  if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    int64_t codePage = 0;
    if (sqlite3_step(st) == SQLITE_ROW)
      rc = ColumnNumber(st, 0, 0, 0xFFFF, codePage) && KnownCodePage(static_cast<int>(codePage))
               ? BDE_OK : BDE_HEADERCORRUPT;
    if (rc == BDE_OK && codePage) meta.codePage = static_cast<int>(codePage);
    sqlite3_finalize(st);
  }
  return rc;
}

}  // namespace

// Committed changes must survive a power cut, and the data folder is shared
// over the network, where a write-ahead log cannot work: a rollback journal
// written through to the disk at every commit.
int AttachFile(sqlite3* db, const std::string& path, const std::string& schema) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, ("ATTACH DATABASE ? AS " + schema).c_str(), -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  std::string utf8 = Utf8Path(path);
  sqlite3_bind_text(st, 1, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  rc = sqlite3_step(st);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return rc == SQLITE_OK ? SQLITE_ERROR : rc;
  Exec(db, "PRAGMA " + schema + ".journal_mode=PERSIST");
  return Exec(db, "PRAGMA " + schema + ".synchronous=FULL");
}

namespace {

const char* kTableInTransaction =
    "Таблицу, не открытую до начала транзакции, нельзя открыть внутри неё.";
const char* kFileInTransaction = "Файлы таблиц нельзя создавать и удалять внутри транзакции.";

void TrimAttachments(Database& db) {
  int attached = 0;
  for (auto& [k, t] : db.tables) attached += t->driver == Driver::Paradox ? 1 : 0;
  if (attached < kMaxAttached) return;
  for (auto it = db.tables.begin(); it != db.tables.end(); ++it) {
    if (it->second->openCursors == 0 && it->second->driver == Driver::Paradox) {
      ForgetTable(db, it->second->fullPath);
      return;
    }
  }
}

}  // namespace

namespace {
std::string Quoted(const std::string& text, char quote) {
  std::string out(1, quote);
  for (char c : text) { out += c; if (c == quote) out += quote; }
  return out + quote;
}
}  // namespace

std::string QuoteIdent(const std::string& name) { return Quoted(name, '"'); }
std::string QuoteText(const std::string& text) { return Quoted(text, '\''); }

std::string StorageType(const FieldDef& f) {
  switch (f.type) {
    case BDE_FLD_STRING: return "TEXT COLLATE RTRIM";
    case BDE_FLD_DATE: case BDE_FLD_BLOB: case BDE_FLD_LOGICAL: return "TEXT";
    case BDE_FLD_INT16: case BDE_FLD_INT32: case BDE_FLD_UINT16: case BDE_FLD_UINT32:
    case BDE_FLD_TIME: return "INTEGER";
    case BDE_FLD_FLOAT: return "REAL";
    case BDE_FLD_BCD: return "INTEGER";  // whole 10^-scale units (MoneyScale)
    default: return "BLOB";
  }
}

bool ResolveTableName(Database& db, const std::string& rawName, const char* driver,
                      std::string& fullPath, Driver& kind, bool* mayVary) {
  std::string name = rawName;
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  if (name.empty()) return false;
  for (char& c : name) if (c == '/') c = '\\';
  bool absolute = name.find(':') != std::string::npos || name.rfind("\\\\", 0) == 0 || name[0] == '\\';
  std::string path = absolute ? name : db.folder + name;
  // "C:NAME" and "\NAME" depend on the current folder of the process
  const bool anchored = path.rfind("\\\\", 0) == 0 ||
                        (path.size() >= 3 && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\');
  if (!anchored && mayVary) *mayVary = true;
  std::string ext = ExtOf(name);
  std::string drv = Upper(driver ? driver : "");
  if (drv.empty()) {
    if (ext == "DBF") drv = "DBASE";
    else if (ext == "DB") drv = "PARADOX";
    else if (ext.empty()) {
      drv = Upper(db.defaultDriver);
      // a plain name finds whichever table file exists (one the connection
      // holds already needs no look at the disk)
      const std::string preferred = path + (drv == "DBASE" ? ".DBF" : ".DB");
      const bool held = db.tables.count(Upper(FullPathOf(preferred))) != 0;
      if (!held && mayVary) *mayVary = true;
      if (!held && !FileExists(preferred)) {
        if (FileExists(path + ".DBF")) drv = "DBASE";
        else if (FileExists(path + ".DB")) drv = "PARADOX";
      }
    } else {
      drv = Upper(db.defaultDriver);
    }
  }
  kind = drv == "DBASE" ? Driver::Dbase : Driver::Paradox;
  if (ext.empty()) path += kind == Driver::Dbase ? ".DBF" : ".DB";
  fullPath = FullPathOf(path);
  if (db.folderOnly) {
    // a path, a step up or a device name resolves outside the folder; and a
    // table of a served folder has its driver's own extension: never a
    // journal, lock, note or commit file, nor the companion of another table
    const std::string inside = Upper(db.folder), full = Upper(fullPath);
    if (inside.empty() || full.size() <= inside.size() || full.compare(0, inside.size(), inside) != 0 ||
        full.find_first_of("\\/:", inside.size()) != std::string::npos ||
        ExtOf(fullPath) != (kind == Driver::Dbase ? "DBF" : "DB")) {
      LastError().table = rawName;
      return false;
    }
  }
  return true;
}

// A table whose journal the file layer would not follow (it names a
// commit file elsewhere) is refused with a message that says so.
static uint16_t RefusedJournalOr(uint16_t rc) {
  std::string refused = TakeRefusedSuperJournal();
  if (refused.empty()) return rc;
  // a name out of a file anybody may have written: shown, never trusted
  if (refused.size() > 260) refused.resize(260);
  for (char& c : refused)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  const std::string text = "Журнал отката таблицы ссылается на файл фиксации не в папке таблицы (" + refused +
                           "): такой журнал программа не записывает, таблица не открыта. Удалите журнал, "
                           "когда с базой никто не работает.";
  return FailWithMessage(BDE_HEADERCORRUPT, text.c_str());
}

uint16_t AcquireTable(Database& db, const std::string& fullPath, Driver kind,
                      std::shared_ptr<Table>& out) {
  TakeRefusedSuperJournal();  // one refused before is no part of this opening
  std::string key = Upper(fullPath);
  if (auto it = db.tables.find(key); it != db.tables.end()) {
    out = it->second;
    return BDE_OK;
  }
  if (!FileExists(fullPath)) {
    LastError().table = fullPath;
    return BDE_NOSUCHTABLE;
  }
  if (uint16_t rc = RefuseInTransaction(db, kTableInTransaction)) { LastError().table = fullPath; return rc; }
  auto t = std::make_shared<Table>();
  t->driver = kind;
  t->fullPath = fullPath;
  if (kind == Driver::Paradox) {
    TrimAttachments(db);
    t->schema = "s" + std::to_string(db.nextSchema++);
    if (AttachFile(db.sql, fullPath, t->schema) != SQLITE_OK) {
      LastError().file = fullPath;
      return RefusedJournalOr(BDE_HEADERCORRUPT);
    }
    uint16_t rc = ReadParadoxMeta(db.sql, t->schema, t->meta);
    if (rc != BDE_OK) {
      DetachSchema(db, t->schema);
      LastError().file = fullPath;
      return RefusedJournalOr(rc);
    }
    t->sqlName = t->schema + ".data";
  } else {
    // a unit its writer left half done goes back first
    PlayBackDeadDbfUnits(FolderOfPath(fullPath));
    std::unique_ptr<DbfFile> f;
    uint16_t rc = DbfFile::Open(fullPath, false, f);
    if (rc != BDE_OK) { LastError().file = fullPath; return rc; }
    t->meta = f->Meta();
    rc = ReadDbfTags(fullPath, t->meta.fields.size(), t->meta.indexes);
    if (rc != BDE_OK) { LastError().table = fullPath; return rc; }
    std::string vt = "dbf_" + std::to_string(db.nextVtab++);
    if (Exec(db.sql, "CREATE VIRTUAL TABLE temp." + vt + " USING lvdbf(" + QuoteText(Utf8Path(fullPath)) + ")") != SQLITE_OK) {
      LastError().file = fullPath;
      return BDE_HEADERCORRUPT;
    }
    t->sqlName = "temp." + vt;
  }
  t->locks = LockFile::ForTable(fullPath);
  db.tables[key] = t;
  out = t;
  return BDE_OK;
}

void ReleaseTable(Database& db, const std::shared_ptr<Table>& t) {
  if (--t->openCursors > 0) return;
  if (t->temporary) {
    std::string path = t->fullPath;
    Driver d = t->driver;
    if (d == Driver::Memory) {
      Exec(db.sql, "DROP TABLE IF EXISTS " + t->sqlName);
      db.tables.erase(Upper(path));
    } else {
      DeleteTableFiles(db, path, d);
    }
  }
}

void ForgetTable(Database& db, const std::string& fullPath) {
  auto it = db.tables.find(Upper(fullPath));
  if (it == db.tables.end()) return;
  std::shared_ptr<Table> t = it->second;
  db.tables.erase(it);
  if (t->driver == Driver::Paradox) DetachSchema(db, t->schema);
  else if (t->driver == Driver::Dbase) {
    db.inserts.Clear();
    db.plainInserts.Clear();
    Exec(db.sql, "DROP TABLE IF EXISTS " + t->sqlName);
  }
}

static std::string CreateDataSql(const std::string& schema, const TableMeta& meta) {
  std::string sql = "CREATE TABLE " + schema + ".data(";
  for (size_t i = 0; i < meta.fields.size(); ++i) {
    if (i) sql += ",";
    sql += QuoteIdent(meta.fields[i].name) + " " + StorageType(meta.fields[i]);
  }
  return sql + ")";
}

static uint16_t WriteParadoxMeta(Database& db, const std::string& schema, const TableMeta& meta) {
  std::string sql = "DELETE FROM " + schema + ".bde_fields;";
  for (size_t i = 0; i < meta.fields.size(); ++i) {
    const FieldDef& f = meta.fields[i];
    sql += "INSERT INTO " + schema + ".bde_fields VALUES(" + std::to_string(i + 1) + "," +
           QuoteText(f.name) + "," + std::to_string(f.type) + "," + std::to_string(f.subType) + "," +
           std::to_string(f.units1) + "," + std::to_string(f.units2) + ");";
  }
  return Exec(db.sql, sql) == SQLITE_OK ? BDE_OK : FromSqlite(db.sql, sqlite3_errcode(db.sql));
}

static std::string AutoIncTrigger(const std::string& schema, const TableMeta& meta) {
  for (const FieldDef& f : meta.fields) {
    if (f.subType != BDE_SUBTYPE_AUTOINC) continue;
    std::string c = QuoteIdent(f.name);
    return "CREATE TRIGGER " + schema + ".bde_autoinc AFTER INSERT ON data BEGIN "
           "UPDATE bde_info SET value = CASE WHEN NEW." + c + " IS NULL THEN value + 1 "
           "ELSE max(value, NEW." + c + ") END WHERE key='autoinc'; "
           "UPDATE data SET " + c + " = (SELECT value FROM bde_info WHERE key='autoinc') "
           "WHERE rowid = NEW.rowid AND NEW." + c + " IS NULL; END";
  }
  return {};
}

uint16_t CreateTableFile(Database& db, const std::string& fullPath, Driver kind,
                         const TableMeta& metaIn, bool overwrite) {
  if (metaIn.fields.empty() || metaIn.fields.size() > kMaxFields) return BDE_INVALIDPARAM;
  if (uint16_t rc = RefuseInTransaction(db, kFileInTransaction)) { LastError().table = fullPath; return rc; }
  for (const FieldDef& f : metaIn.fields) {
    if (f.name.empty() || f.name.size() > BDE_MAXNAME) { LastError().field = f.name; return BDE_INVALIDFIELDNAME; }
    if (ValueLength(f.type, f.units1) == 0) { LastError().field = f.name; return BDE_INVALIDFLDTYPE; }
    if (f.type == BDE_FLD_STRING && (f.units1 < 1 || f.units1 > kMaxStringWidth)) {
      LastError().field = f.name;
      return BDE_FLDLIMIT;
    }
  }
  if (FileExists(fullPath)) {
    if (!overwrite) { LastError().table = fullPath; return BDE_TABLEEXISTS; }
    uint16_t rc = DeleteTableFiles(db, fullPath, kind);
    if (rc != BDE_OK) return rc;
  }
  TableMeta meta = metaIn;
  if (!meta.Layout()) { LastError().table = fullPath; return BDE_FLDLIMIT; }
  if (kind == Driver::Dbase) {
    uint16_t rc = DbfFile::Create(fullPath, meta, meta.codePage == 1251 ? 1251 : 866);
    if (rc != BDE_OK) { LastError().file = fullPath; return rc; }
    // indexes that cannot be tags (a Paradox primary key carried over by a
    // copy, a name too long for a tag) are left behind
    std::vector<IndexDef> tags;
    for (const IndexDef& x : metaIn.indexes) {
      IndexDef tag = x;
      if (tag.fields.empty() && !tag.expr.empty()) tag.fields = KeyFieldsOfExpression(tag.expr, meta);
      if (!tag.name.empty() && tag.name.size() <= BDE_MAXNAME && tag.fields.size() <= kMaxTagFields &&
          tag.expr.size() <= kMaxTagExpr && tags.size() < kMaxTags)
        tags.push_back(tag);
    }
    rc = WriteDbfTags(fullPath, tags);
    if (rc != BDE_OK) DeleteTableFiles(db, fullPath, kind);
    return rc;
  }
  std::string schema = "s" + std::to_string(db.nextSchema++);
  if (AttachFile(db.sql, fullPath, schema) != SQLITE_OK) {
    DetachSchema(db, schema);
    LastError().file = fullPath;
    return BDE_OSEACCES;
  }
  std::string sql = "BEGIN;"
      "CREATE TABLE " + schema + ".bde_fields(num INTEGER PRIMARY KEY, name TEXT, type INT, subtype INT, units1 INT, units2 INT);"
      "CREATE TABLE " + schema + ".bde_indexes(id INTEGER PRIMARY KEY, name TEXT, is_primary INT, is_unique INT, fields TEXT, expr TEXT);"
      "CREATE TABLE " + schema + ".bde_info(key TEXT PRIMARY KEY, value);"
      "INSERT INTO " + schema + ".bde_info VALUES('autoinc',0);"
      "INSERT INTO " + schema + ".bde_info VALUES('codepage'," + std::to_string(meta.codePage) + ");" +
      CreateDataSql(schema, meta) + ";";
  std::string trig = AutoIncTrigger(schema, meta);
  if (!trig.empty()) sql += trig + ";";
  int rc = Exec(db.sql, sql);
  uint16_t result = rc == SQLITE_OK ? WriteParadoxMeta(db, schema, meta) : FromSqlite(db.sql, rc);
  if (result == BDE_OK && (rc = Exec(db.sql, "COMMIT")) != SQLITE_OK) result = FromSqlite(db.sql, rc);
  if (!sqlite3_get_autocommit(db.sql)) Exec(db.sql, "ROLLBACK");
  DetachSchema(db, schema);
  if (result != BDE_OK) {
    RemoveFile(fullPath);
    RemoveFile(fullPath + "-journal");
    LastError().file = fullPath;
    return result;
  }
  std::shared_ptr<Table> t;
  result = AcquireTable(db, fullPath, kind, t);
  for (const IndexDef& x : metaIn.indexes)
    if (result == BDE_OK) result = AddIndexToTable(db, *t, x);
  return result;
}

uint16_t CreateMemoryTable(Database& db, const TableMeta& metaIn, std::shared_ptr<Table>& out) {
  auto t = std::make_shared<Table>();
  t->driver = Driver::Memory;
  t->meta = metaIn;
  std::string name = "mem_" + std::to_string(db.nextMem++);
  t->fullPath = ":memory:" + name;
  t->sqlName = "temp." + name;
  t->temporary = true;
  if (t->meta.fields.empty() || t->meta.fields.size() > static_cast<size_t>(kMaxFields) || !t->meta.Layout())
    return BDE_FLDLIMIT;
  std::string sql = "CREATE TABLE " + t->sqlName + "(";
  for (size_t i = 0; i < t->meta.fields.size(); ++i) {
    if (i) sql += ",";
    sql += QuoteIdent(t->meta.fields[i].name) + " " + StorageType(t->meta.fields[i]);
  }
  if (Exec(db.sql, sql + ")") != SQLITE_OK) return FromSqlite(db.sql, sqlite3_errcode(db.sql));
  db.tables[Upper(t->fullPath)] = t;
  out = t;
  return BDE_OK;
}

uint16_t DeleteTableFiles(Database& db, const std::string& fullPath, Driver kind) {
  if (uint16_t rc = RefuseInTransaction(db, kFileInTransaction)) { LastError().table = fullPath; return rc; }
  auto it = db.tables.find(Upper(fullPath));
  if (it != db.tables.end() && it->second->openCursors > 0) {
    LastError().table = fullPath;
    return BDE_STILLINUSE;
  }
  ForgetTable(db, fullPath);
  if (!FileExists(fullPath)) { LastError().table = fullPath; return BDE_NOSUCHTABLE; }
  if (!RemoveFile(fullPath)) {
    LastError().file = fullPath;
    return GetLastError() == ERROR_SHARING_VIOLATION ? BDE_FILELOCKED : BDE_OSEACCES;
  }
  if (kind == Driver::Dbase) {
    RemoveFile(MemoPathOf(fullPath));
    RemoveFile(TagPathOf(fullPath));
  } else RemoveFile(fullPath + "-journal");
  RemoveFile(fullPath + ".LCK");  // fails harmlessly while another process holds it
  return BDE_OK;
}

uint16_t AddIndexToTable(Database& db, Table& t, const IndexDef& index) {
  if (t.driver == Driver::Dbase) {
    // A dBASE tag is its definition: cursors on it are ordered and searched
    // by its key fields (by record number when its expression names none).
    // A tag of a name already there replaces it, as dBASE rebuilds a tag.
    IndexDef tag = index;
    if (tag.fields.empty() && !tag.expr.empty()) tag.fields = KeyFieldsOfExpression(tag.expr, t.meta);
    if (tag.name.empty() || tag.name.size() > BDE_MAXNAME || tag.fields.size() > kMaxTagFields ||
        tag.expr.size() > kMaxTagExpr)
      return BDE_INVALIDPARAM;
    for (uint16_t n : tag.fields)
      if (n < 1 || n > t.meta.fields.size()) return BDE_INVALIDPARAM;
    std::vector<IndexDef> tags = t.meta.indexes;
    auto same = std::find_if(tags.begin(), tags.end(), [&](const IndexDef& x) { return Upper(x.name) == Upper(tag.name); });
    if (same != tags.end()) *same = tag;
    else if (tags.size() >= kMaxTags) return BDE_INVALIDPARAM;
    else tags.push_back(tag);
    uint16_t rc = WriteDbfTags(t.fullPath, tags);
    if (rc == BDE_OK) t.meta.indexes = std::move(tags);
    return rc;
  }
  std::string cols = FieldList(index.fields, t.meta);
  if (cols.empty()) return BDE_INVALIDPARAM;
  for (const IndexDef& x : t.meta.indexes)
    if ((index.primary && x.primary) || (!index.primary && !x.primary && Upper(x.name) == Upper(index.name)))
      return BDE_INDEXOPEN;
  uint16_t id = 0;
  if (!index.primary) {
    id = 1;
    for (const IndexDef& x : t.meta.indexes) id = std::max<uint16_t>(id, static_cast<uint16_t>(x.id + 1));
  }
  std::string ixName = (t.driver == Driver::Memory ? std::string("temp.") : t.schema + ".") +
                       "ix" + std::to_string(id) + (t.driver == Driver::Memory ? "_" + t.sqlName.substr(5) : "");
  std::string target = t.driver == Driver::Memory ? t.sqlName.substr(5) : std::string("data");
  std::string sql = std::string("CREATE ") + (index.unique || index.primary ? "UNIQUE " : "") +
                    "INDEX " + ixName + " ON " + target + "(" + cols + ")";
  int rc = Exec(db.sql, sql);
  if (rc != SQLITE_OK) return FromSqlite(db.sql, rc);
  IndexDef x = index;
  x.id = id;
  if (x.primary) { x.unique = true; x.name = ""; }
  if (t.driver == Driver::Paradox) {
    std::string fl;
    for (uint16_t n : x.fields) fl += (fl.empty() ? "" : ",") + std::to_string(n);
    Exec(db.sql, "INSERT INTO " + t.schema + ".bde_indexes VALUES(" + std::to_string(id) + "," +
                     QuoteText(x.name) + "," + (x.primary ? "1" : "0") + "," + (x.unique ? "1" : "0") +
                     "," + QuoteText(fl) + "," + QuoteText(x.expr) + ")");
  }
  t.meta.indexes.push_back(x);
  return BDE_OK;
}

uint16_t DropPrimaryIndex(Database& db, Table& t) {
  if (t.driver != Driver::Paradox) return BDE_NOTSUPPORTED;
  Exec(db.sql, "DROP INDEX IF EXISTS " + t.schema + ".ix0");
  Exec(db.sql, "DELETE FROM " + t.schema + ".bde_indexes WHERE is_primary=1");
  std::erase_if(t.meta.indexes, [](const IndexDef& x) { return x.primary; });
  return BDE_OK;
}

// The table rewritten into a new file of the given layout (rows copied by
// field name, in the given order), written completely and to the disk, then
// put in the old file's place in one step. Refused while the table is open
// here or in another work place.
static uint16_t RebuildTableFile(Database& db, Table& t, const TableMeta& meta,
                                 const std::vector<IndexDef>& indexes, const std::string& orderBy) {
  if (t.openCursors > 0) { LastError().table = t.fullPath; return BDE_TABLEINUSE; }
  if (t.locks && t.locks->IsShared()) { LastError().table = t.fullPath; return BDE_FILELOCKED; }
  std::string path = t.fullPath;
  Driver kind = t.driver;
  std::string tmp = path + ".new";
  if (kind == Driver::Dbase) {
    size_t dot = path.find_last_of('.');
    tmp = path.substr(0, dot) + "_NEW.DBF";
  }
  TableMeta fresh = meta;
  fresh.indexes.clear();
  fresh.codePage = t.meta.codePage;
  uint16_t rc = CreateTableFile(db, tmp, kind, fresh, true);
  std::shared_ptr<Table> made;
  if (rc == BDE_OK) rc = AcquireTable(db, tmp, kind, made);
  if (rc == BDE_OK) rc = CopyRows(db, t, *made, orderBy);
  for (const IndexDef& x : indexes)
    if (rc == BDE_OK) rc = AddIndexToTable(db, *made, x);
  ForgetTable(db, tmp);
  made.reset();  // its lock file goes with it
  if (rc == BDE_OK && kind == Driver::Dbase) {
    // the SQLite file is on the disk at its commit; the .DBF is not yet
    bool flushed = FlushToDisk(tmp);
    if (flushed && FileExists(MemoPathOf(tmp))) flushed = FlushToDisk(MemoPathOf(tmp));
    if (!flushed) { LastError().file = tmp; rc = BDE_OSEACCES; }
  }
  if (rc != BDE_OK) { DeleteTableFiles(db, tmp, kind); return rc; }
  ForgetTable(db, path);
  if (t.locks) t.locks->Guard();
  bool moved = ReplaceFile(tmp, path);
  if (moved && kind == Driver::Dbase) {
    ReplaceFile(MemoPathOf(tmp), MemoPathOf(path));
    // the tags that survived, renumbered for the new fields; none: no file
    if (!ReplaceFile(TagPathOf(tmp), TagPathOf(path))) RemoveFile(TagPathOf(path));
  }
  if (t.locks) { t.locks->BumpChangeCounter(); t.locks->Unguard(); }
  RemoveFile(tmp + ".LCK");
  RemoveFile(tmp + "-journal");
  if (!moved) { LastError().file = path; DeleteTableFiles(db, tmp, kind); return BDE_OSEACCES; }
  return BDE_OK;
}

uint16_t AlterTableFields(Database& db, Table& t, const std::vector<FieldDef>& add,
                          const std::vector<std::string>& drop) {
  for (const std::string& d : drop)
    if (!t.meta.FieldByName(d)) { LastError().field = d; return BDE_INVALIDFIELDNAME; }
  for (const FieldDef& f : add)
    if (t.meta.FieldByName(f.name)) { LastError().field = f.name; return BDE_INVALIDFIELDNAME; }
  TableMeta meta = t.meta;
  for (const std::string& d : drop) meta.fields.erase(meta.fields.begin() + (meta.FieldByName(d) - 1));
  for (const FieldDef& f : add) meta.fields.push_back(f);
  meta.indexes.clear();
  meta.Layout();
  std::vector<IndexDef> keep;
  for (const IndexDef& x : t.meta.indexes) {
    IndexDef y = x;
    bool ok = true;
    for (uint16_t& n : y.fields) {
      int m = meta.FieldByName(t.meta.fields[n - 1].name);
      if (!m) ok = false;
      n = static_cast<uint16_t>(m);
    }
    if (ok) keep.push_back(y);
  }
  return RebuildTableFile(db, t, meta, keep, std::string());
}

uint16_t CopyRows(Database& db, Table& from, Table& to, const std::string& orderBy) {
  std::string cols;
  std::string vals;
  for (const FieldDef& f : to.meta.fields) {
    int n = from.meta.FieldByName(f.name);
    if (!n) continue;
    const FieldDef& src = from.meta.fields[n - 1];
    if (!cols.empty()) { cols += ","; vals += ","; }
    cols += QuoteIdent(f.name);
    // money keeps its stored units between money fields of one scale
    std::string value = QuoteIdent(f.name);
    bool fromMoney = src.type == BDE_FLD_BCD, toMoney = f.type == BDE_FLD_BCD;
    if (fromMoney && (!toMoney || MoneyScale(src) != MoneyScale(f))) value = "(" + value + "/" + MoneyDivisor(src) + ")";
    if (toMoney && (!fromMoney || MoneyScale(src) != MoneyScale(f)))
      value = "bde_money(" + value + "," + std::to_string(MoneyScale(f)) + ")";
    vals += value;
  }
  if (cols.empty()) return BDE_OK;
  std::string order = !orderBy.empty() ? " ORDER BY " + orderBy : from.driver == Driver::Dbase ? "" : " ORDER BY rowid";
  int rc = Exec(db.sql, "INSERT INTO " + to.sqlName + "(" + cols + ") SELECT " + vals + " FROM " +
                            from.sqlName + order);
  NoteLocalWrite(to);
  return rc == SQLITE_OK ? BDE_OK : FromSqlite(db.sql, rc);
}

uint16_t PackTableFile(Database& db, Table& t) {
  if (uint16_t rc = RefuseInTransaction(db, kFileInTransaction)) { LastError().table = t.fullPath; return rc; }
  if (t.driver == Driver::Dbase) {
    std::unique_ptr<DbfFile> f;
    uint16_t rc = DbfFile::Open(t.fullPath, true, f);
    if (rc != BDE_OK) return rc;
    // The moves are a unit of their own, journaled: a pack ended half way
    // goes back whole at the next opening instead of leaving a record
    // twice. Its journal is made first, which plays back what dead writers
    // left (their record numbers must not move under them).
    DbfUnit unit;
    DbfUnitTable part(&unit);
    part.Begin(*f);
    if (!part.Prepare(*f)) {
      part.Rollback(*f);
      return BDE_OSEACCES;
    }
    if (t.locks) t.locks->Guard();
    uint32_t kept = 0;
    bool ok = f->CompactRecords(kept) && f->SyncToDisk() && part.Synced();
    if (ok) {
      part.Commit(*f);
      // the records after the kept ones are deleted copies now: cut off
      ok = f->CutAfter(kept) && f->SyncToDisk();
    } else {
      part.Rollback(*f);
    }
    if (t.locks) { t.locks->BumpChangeCounter(); t.locks->Unguard(); }
    return ok ? BDE_OK : BDE_OSEACCES;
  }
  if (t.driver == Driver::Paradox) {
    int rc = Exec(db.sql, "VACUUM " + t.schema);
    return rc == SQLITE_OK ? BDE_OK : FromSqlite(db.sql, rc);
  }
  return BDE_OK;
}

uint16_t SortTableFile(Database& db, Table& t, const std::vector<uint16_t>& fields, bool desc) {
  std::string cols = FieldList(fields, t.meta);
  if (cols.empty()) return BDE_INVALIDPARAM;
  if (desc) {
    std::string d;
    for (uint16_t n : fields) d += (d.empty() ? "" : ",") + QuoteIdent(t.meta.fields[n - 1].name) + " DESC";
    cols = d;
  }
  if (t.driver == Driver::Dbase) return RebuildTableFile(db, t, t.meta, t.meta.indexes, cols);
  if (t.locks && t.locks->IsShared()) { LastError().table = t.fullPath; return BDE_FILELOCKED; }
  // one transaction: the sorted rows replace the old ones at its commit
  std::string s = t.sqlName;
  int rc = Exec(db.sql, "SAVEPOINT bde_sort; CREATE TEMP TABLE sort_tmp AS SELECT * FROM " + s + " ORDER BY " +
                            cols + "; DELETE FROM " + s + "; INSERT INTO " + s +
                            " SELECT * FROM temp.sort_tmp ORDER BY rowid; DROP TABLE temp.sort_tmp; RELEASE bde_sort");
  if (rc != SQLITE_OK) {
    Exec(db.sql, "ROLLBACK TO bde_sort; RELEASE bde_sort");
    Exec(db.sql, "DROP TABLE IF EXISTS temp.sort_tmp");
  }
  return rc == SQLITE_OK ? BDE_OK : FromSqlite(db.sql, rc);
}

int64_t TableDataVersion(Database& db, Table& t) {
  if (t.driver == Driver::Dbase) return t.locks ? t.locks->ChangeCounter() : 0;
  if (t.driver == Driver::Memory) return t.localWrites;
  sqlite3_stmt* st = nullptr;
  int64_t v = -1;
  std::string q = "PRAGMA " + t.schema + ".data_version";
  if (sqlite3_prepare_v2(db.sql, q.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    v = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return v;
}

void NoteLocalWrite(Table& t) { ++t.localWrites; }

}  // namespace bde
