// The "lvdbf" SQLite virtual-table module: SQL reaches a .DBF file through it
// (CREATE VIRTUAL TABLE temp.x USING lvdbf('C:\path\NAME.DBF')). The rowid is
// the record number; deleted records are not shown; strings are converted
// from the file's code page to UTF-8 and blank fields read as NULL.
#include "outside/bde/engine/dbf_file.h"
#include "outside/bde/engine/dbf_undo.h"
#include "outside/bde/engine/dbf_values.h"
#include "outside/bde/engine/paths.h"
#include <cstring>

namespace bde {

namespace {

struct DbfVtab {
  explicit DbfVtab(DbfUnit* unit) : unitPart(unit) {}
  sqlite3_vtab base{};
  std::unique_ptr<DbfFile> file;
  std::shared_ptr<LockFile> locks;
  std::string path;
  bool written = false;  // since the last sync
  DbfUnitTable unitPart;  // its writes in the connection's unit
};

struct DbfVcursor {
  sqlite3_vtab_cursor base{};
  uint32_t recno = 0;
  uint32_t last = 0;
  std::string raw;
  bool eof = true;
};

DbfVtab* Vt(sqlite3_vtab* v) { return reinterpret_cast<DbfVtab*>(v); }
DbfVcursor* Vc(sqlite3_vtab_cursor* c) { return reinterpret_cast<DbfVcursor*>(c); }

std::string Unquote(const char* arg) {
  std::string s = arg;
  if (s.size() >= 2 && (s[0] == '\'' || s[0] == '"') && s.back() == s[0]) s = s.substr(1, s.size() - 2);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
  }
  return out;
}

int Connect(sqlite3* db, void* unit, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
  if (argc < 4) { *err = sqlite3_mprintf("lvdbf: file name missing"); return SQLITE_ERROR; }
  auto vt = std::make_unique<DbfVtab>(static_cast<DbfUnit*>(unit));
  vt->path = AnsiPathFromUtf8(Unquote(argv[3]));
  if (DbfFile::Open(vt->path, true, vt->file) != BDE_OK) {
    *err = sqlite3_mprintf("lvdbf: cannot open %s", vt->path.c_str());
    return SQLITE_CANTOPEN;
  }
  vt->locks = LockFile::ForTable(vt->path);
  TableMeta meta = vt->file->Meta();
  std::string decl = "CREATE TABLE x(";
  for (size_t i = 0; i < meta.fields.size(); ++i) {
    if (i) decl += ",";
    decl += QuoteIdent(meta.fields[i].name) + " " + StorageType(meta.fields[i]);
  }
  decl += ")";
  int rc = sqlite3_declare_vtab(db, decl.c_str());
  if (rc != SQLITE_OK) return rc;
  *out = &vt.release()->base;
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* v) { delete Vt(v); return SQLITE_OK; }

int BestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  info->idxNum = 0;
  info->estimatedCost = 1e6;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.usable && c.iColumn == -1 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
      info->idxNum = 1;
      info->aConstraintUsage[i].argvIndex = 1;
      info->aConstraintUsage[i].omit = 1;
      info->estimatedCost = 1;
      info->estimatedRows = 1;
      info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
      break;
    }
  }
  return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = &(new DbfVcursor())->base;
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* c) { delete Vc(c); return SQLITE_OK; }

void Settle(DbfVcursor* c, DbfFile& f) {
  // skip deleted records
  while (c->recno <= c->last) {
    if (f.ReadRecord(c->recno, c->raw) && c->raw[0] != '*') { c->eof = false; return; }
    ++c->recno;
  }
  c->eof = true;
}

int FilterRows(sqlite3_vtab_cursor* cur, int idxNum, const char*, int, sqlite3_value** argv) {
  DbfVcursor* c = Vc(cur);
  DbfFile& f = *Vt(cur->pVtab)->file;
  f.Refresh();
  if (idxNum == 1) {
    sqlite3_int64 r = sqlite3_value_int64(argv[0]);
    c->recno = r < 1 || r > f.RecordCount() ? f.RecordCount() + 1 : static_cast<uint32_t>(r);
    c->last = c->recno;
  } else {
    c->recno = 1;
    c->last = f.RecordCount();
  }
  Settle(c, f);
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* cur) {
  DbfVcursor* c = Vc(cur);
  ++c->recno;
  Settle(c, *Vt(cur->pVtab)->file);
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* cur) { return Vc(cur)->eof ? 1 : 0; }

int Column(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col) {
  DbfVcursor* c = Vc(cur);
  DbfFile& f = *Vt(cur->pVtab)->file;
  if (col < 0 || col >= static_cast<int>(f.Fields().size())) { sqlite3_result_null(ctx); return SQLITE_OK; }
  DbfValueToSqlite(f, f.Fields()[col], c->raw, ctx);
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid) {
  *rowid = Vc(cur)->recno;
  return SQLITE_OK;
}

int Update(sqlite3_vtab* v, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
  DbfVtab* vt = Vt(v);
  DbfFile& f = *vt->file;
  // The journal first, outside the guard: making it plays back what dead
  // writers left in the folder, which takes the guards of their tables.
  if (!vt->unitPart.Prepare(f)) return SQLITE_IOERR;
  vt->written = true;
  struct Guarded {
    LockFile* l;
    explicit Guarded(LockFile* x) : l(x) { if (l) l->Guard(); }
    ~Guarded() { if (l) { l->BumpChangeCounter(); l->Unguard(); } }
  } guard(vt->locks.get());
  f.Refresh();
  if (argc == 1) {  // delete
    std::string raw;
    uint32_t r = static_cast<uint32_t>(sqlite3_value_int64(argv[0]));
    if (!f.ReadRecord(r, raw)) return SQLITE_NOTFOUND;
    raw[0] = '*';
    if (!f.WriteRecord(r, raw)) return SQLITE_IOERR;
    if (vt->locks) vt->locks->ForgetDeletedRow(r);
    return SQLITE_OK;
  }
  bool insert = sqlite3_value_type(argv[0]) == SQLITE_NULL;
  std::string raw;
  uint32_t r = 0;
  if (insert) raw = f.BlankRecord();
  else {
    r = static_cast<uint32_t>(sqlite3_value_int64(argv[0]));
    if (!f.ReadRecord(r, raw)) return SQLITE_NOTFOUND;
  }
  for (size_t i = 0; i < f.Fields().size() && static_cast<int>(i) + 2 < argc; ++i) {
    if (!SqliteValueToDbf(f, f.Fields()[i], argv[i + 2], raw)) {
      v->zErrMsg = sqlite3_mprintf("lvdbf: value of %s does not fit", f.Fields()[i].name.c_str());
      return SQLITE_MISMATCH;
    }
  }
  if (insert) {
    if (!f.AppendRecord(raw, r)) return SQLITE_IOERR;
    *rowid = r;
    return SQLITE_OK;
  }
  return f.WriteRecord(r, raw) ? SQLITE_OK : SQLITE_IOERR;
}

// A .DBF is written in place, record by record, each record journaled
// first in the connection's unit (dbf_undo.h): the unit is one statement,
// or the program's transaction. At its end (SQLite's commit) what was
// written goes to the disk, as the commit of a Paradox-kind table does,
// and the journals are cleared; a rollback takes the records back.
int Begin(sqlite3_vtab* v) {
  Vt(v)->unitPart.Begin(*Vt(v)->file);
  return SQLITE_OK;
}
int Sync(sqlite3_vtab* v) {
  DbfVtab* vt = Vt(v);
  if (vt->written) {
    vt->written = false;
    if (!vt->file->SyncToDisk()) return SQLITE_IOERR_FSYNC;
  }
  return vt->unitPart.Synced() ? SQLITE_OK : SQLITE_IOERR_WRITE;
}
int Commit(sqlite3_vtab* v) {
  Vt(v)->unitPart.Commit(*Vt(v)->file);
  return SQLITE_OK;
}
int Rollback(sqlite3_vtab* v) {
  DbfVtab* vt = Vt(v);
  vt->written = false;
  return vt->unitPart.Rollback(*vt->file) ? SQLITE_OK : SQLITE_IOERR_WRITE;
}
int SavepointAt(sqlite3_vtab* v, int n) {
  Vt(v)->unitPart.Savepoint(n);
  return SQLITE_OK;
}
int ReleaseAt(sqlite3_vtab* v, int n) {
  Vt(v)->unitPart.Release(n);
  return SQLITE_OK;
}
int RollbackToSavepoint(sqlite3_vtab* v, int n) {
  return Vt(v)->unitPart.RollbackTo(n, *Vt(v)->file) ? SQLITE_OK : SQLITE_IOERR_WRITE;
}

sqlite3_module g_module = {
    2, Connect, Connect, BestIndex, Disconnect, Disconnect, Open, Close, FilterRows, Next, Eof,
    Column, Rowid, Update, Begin, Sync, Commit, Rollback, nullptr, nullptr, SavepointAt,
    ReleaseAt, RollbackToSavepoint, nullptr};

}  // namespace

int RegisterDbfModule(sqlite3* db, DbfUnit** made) {
  // the connection's unit, freed with the connection
  auto* unit = new DbfUnit();
  if (made) *made = unit;
  return sqlite3_create_module_v2(db, "lvdbf", &g_module, unit, [](void* u) { delete static_cast<DbfUnit*>(u); });
}

}  // namespace bde
