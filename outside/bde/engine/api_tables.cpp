// Entries for tables and indexes: open, clone, close, descriptors, create,
// delete, copy, pack, restructure, sort, the file-level operations, table
// locks and the change check.
#include "outside/bde/engine/paths.h"
#include "outside/bde/engine/cursor.h"
#include "outside/bde/engine/dbf_undo.h"
#include "outside/bde/engine/dbf_file.h"
#include "outside/bde/engine/dbf_tags.h"
#include "outside/bde/engine/upper_text.h"
#include <windows.h>
#include <cstring>
#include <map>
#include <set>
#include <vector>

using namespace bde;

namespace {

// Persistent locks keep their lock files open until released.
std::map<std::string, std::shared_ptr<bde::LockFile>>& HeldPersistLocks() {
  // Built on the first call and kept for the life of the process. A key is the upper-cased table
  // path, a "#" and the session handle, so C:\Data\Orders.db under session 7 is stored as
  // C:\DATA\ORDERS.DB#7. The shared_ptr in the map keeps the LockFile object alive after the entry
  // that took the lock has returned.
  static std::map<std::string, std::shared_ptr<bde::LockFile>> held;
  return held;
}

// Cuts the text to size - 1 bytes and always ends it with a zero: with size 4, "ORDERS" becomes
// "ORD". The size must be at least 1, since size - 1 would wrap around for 0, and dest must really
// have that many bytes.
void CopyOutUnchecked(char* dest, const std::string& s, size_t size) {
  size_t n = std::min(s.size(), size - 1);
  memcpy(dest, s.data(), n);
  dest[n] = 0;
}

// Turns the caller's C descriptors into the table description the create and restructure entries
// work with. A null index list counts as empty, whatever indexCount says.
TableMeta MetaFromDescs(uint16_t count, const BdeFieldDesc* fields, uint16_t indexCount,
                        const BdeIndexDesc* indexes) {
  TableMeta m;
  for (uint16_t i = 0; i < count; ++i) {
    FieldDef f;
    // strnlen stops at BDE_MAXNAME, so a name that fills its buffer without a closing zero is
    // still read within bounds.
    f.name.assign(fields[i].name, strnlen(fields[i].name, BDE_MAXNAME));
    f.type = fields[i].fieldType;
    f.subType = fields[i].subType;
    f.units1 = fields[i].units1;
    f.units2 = fields[i].units2;
    m.fields.push_back(f);
  }
  for (uint16_t i = 0; i < indexCount && indexes; ++i) {
    IndexDef x;
    // dBASE indexes are named by tag and Paradox ones by index name; a filled tag name wins when
    // both are given.
    x.name = indexes[i].tagName[0] ? indexes[i].tagName : indexes[i].name;
    x.primary = indexes[i].primary;
    // A primary index is unique even if the caller left that flag clear. BdeAddIndex follows the
    // same rule.
    x.unique = indexes[i].unique || indexes[i].primary;
    x.expr = indexes[i].keyExpr;
    for (uint16_t k = 0; k < indexes[i].fieldCount && k < 16; ++k) x.fields.push_back(indexes[i].keyFields[k]);
    m.indexes.push_back(x);
  }
  // Layout comes after the loops because it needs the finished field list; the loops above set no
  // offsets themselves.
  m.Layout();
  return m;
}

// Common first step of the entries that take a table name. It yields the database, the full path
// and the driver kind, which may be used only when it returns BDE_OK. It calls Fail(BDE_OK) first,
// so an entry that goes through here need not do so, and whatever it puts into LastError()
// afterwards stays. An empty driver string is treated like a null one.
uint16_t Resolve(hBdeDb h, const char* table, const char* driver, Database*& db, std::string& full, Driver& kind) {
  Fail(BDE_OK);
  db = FindDatabase(h);
  if (!db) return BDE_INVALIDHNDL;
  if (!table || !*table || !ResolveTableName(*db, table, driver && *driver ? driver : nullptr, full, kind))
    return BDE_INVALIDPARAM;
  return BDE_OK;
}

// Returns a position in m.indexes, or one of two negative answers that callers must keep apart: -2
// means no index was asked for and the table is read in its own order, -1 means the index asked
// for does not exist. Names are compared without regard to case.
int FindIndex(const TableMeta& m, Driver kind, const char* indexName, const char* tagName, uint16_t id) {
  std::string tag = tagName ? Upper(tagName) : "";
  std::string name = indexName ? Upper(indexName) : "";
  // dBASE looks at the tag name alone; the index name and id play no part.
  if (kind == Driver::Dbase) {
    if (tag.empty()) return -2;
    for (size_t i = 0; i < m.indexes.size(); ++i)
      if (Upper(m.indexes[i].name) == tag) return static_cast<int>(i);
    return -1;
  }
  // With neither name nor id, a non-dBASE table gets its primary index, and -2 if it has none.
  if (name.empty() && id == 0) {
    for (size_t i = 0; i < m.indexes.size(); ++i)
      if (m.indexes[i].primary) return static_cast<int>(i);
    return -2;
  }
  // A name outranks the id, which is compared only when the name is empty. The primary index is
  // not found by its stored name but by any name ending in ".PX": "ORDERS.PX" selects it, while a
  // bare ".PX" is too short to count.
  for (size_t i = 0; i < m.indexes.size(); ++i) {
    const IndexDef& x = m.indexes[i];
    if ((!name.empty() && !x.primary && Upper(x.name) == name) ||
        (name.empty() && id && x.id == id) ||
        (x.primary && (name.size() > 3 && name.substr(name.size() - 3) == ".PX")))
      return static_cast<int>(i);
  }
  return -1;
}

// A tag the table does not know may have been added by another work place
// since the table was first opened here: its tags are read again once.
int FindIndexOrReread(Table& t, const char* indexName, const char* tagName, uint16_t id, uint16_t& rc) {
  rc = BDE_OK;
  // Only -1 on a dBASE table leads to a second reading of the tags; a found index and the -2 for
  // "none asked for" return at once.
  int index = FindIndex(t.meta, t.driver, indexName, tagName, id);
  if (index != -1 || t.driver != Driver::Dbase) return index;
  std::vector<IndexDef> tags;
  rc = ReadDbfTags(t.fullPath, t.meta.fields.size(), tags);
  if (rc != BDE_OK) return -1;
  // open cursors hold positions in the tag list: taken only when the
  // tags known here stay where they are
  if (tags.size() < t.meta.indexes.size()) return -1;
  // The known tags must be the beginning of the list just read, because cursors store an index as
  // a number. With NAME and CITY known, a file holding NAME, CITY, DATE is accepted; NAME, DATE,
  // CITY is not, since a cursor on number 1 would silently move from CITY to DATE.
  for (size_t i = 0; i < t.meta.indexes.size(); ++i)
    if (Upper(tags[i].name) != Upper(t.meta.indexes[i].name)) return -1;
  t.meta.indexes = std::move(tags);
  return FindIndex(t.meta, t.driver, indexName, tagName, id);
}

// A table a batch copy replaces, held for this session alone from before
// the copy until it is in place: refused while another session has it
// open, a table lock of it among them, or holds its persistent lock.
// Nothing for a table that does not exist yet.
class DestinationHold {
 public:
  DestinationHold() = default;
  // Not copyable, because two copies would each give back the same exclusive use in their
  // destructors.
  DestinationHold(const DestinationHold&) = delete;
  DestinationHold& operator=(const DestinationHold&) = delete;
  // locks_ is set only after OpenExclusive has succeeded, so a hold that took nothing, or was
  // refused, releases nothing here.
  ~DestinationHold() {
    if (locks_) locks_->CloseUse(owner_, true);
  }

  uint16_t Take(Database& db, const std::string& fullPath) {
    if (!FileExists(fullPath)) return BDE_OK;
    std::shared_ptr<bde::LockFile> locks = bde::LockFile::ForTable(fullPath);
    if (!locks) return BDE_OK;  // no lock file can be kept beside it: nobody shares it
    // Locks are owned by the session handle, with 0 for a database that has no session. The
    // destructor must pass the same owner, which is why it is kept in a member.
    owner_ = db.session ? db.session->handle : 0;
    std::string holder;
    if (!locks->OpenExclusive(owner_, db.session ? db.session->netUser : std::string(), holder)) {
      LastError().table = fullPath;
      LastError().user = holder;
      return BDE_FILELOCKED;
    }
    locks_ = std::move(locks);
    return BDE_OK;
  }

 private:
  // Null as long as nothing is held.
  std::shared_ptr<bde::LockFile> locks_;
  uint32_t owner_ = 0;
};

}  // namespace

namespace bde {

// Every entry that hands out a new cursor ends here. The lock file is asked first, so a refusal
// leaves no cursor, no raised open count and *out untouched. The cursor belongs to
// State().cursors; the pointer given back through made is only borrowed and ends when the cursor
// is closed.
uint16_t OpenCursorOn(Database& db, std::shared_ptr<Table> t, bool readOnly, bool exclusive,
                      uint16_t xlt, hBdeCur* out, Cursor** made) {
  if (t->locks) {
    std::string holder;
    // The conditional yields a temporary string, and binding it to a const reference keeps it
    // alive to the end of this block.
    const std::string& user = db.session ? db.session->netUser : std::string();
    uint32_t owner = db.session ? db.session->handle : 0;
    bool ok = exclusive ? t->locks->OpenExclusive(owner, user, holder)
                        : t->locks->OpenShared(owner, user, holder);
    if (!ok) {
      LastError().table = t->fullPath;
      LastError().user = holder;
      return BDE_FILELOCKED;
    }
  }
  auto c = std::make_unique<Cursor>();
  c->handle = State().nextHandle++;
  c->db = &db;
  c->table = t;
  // A read-only database makes the cursor read-only only for tables that IsOwnTable counts as its
  // own; for others the caller's wish decides.
  c->readOnly = readOnly || (db.readOnly && IsOwnTable(db, t->fullPath, t->driver));
  c->exclusive = exclusive;
  c->xltMode = xlt;
  // BdeBatchCopy reads this count to refuse replacing a table that still has cursors.
  ++t->openCursors;
  *out = c->handle;
  if (made) *made = c.get();
  State().cursors[c->handle] = std::move(c);
  return BDE_OK;
}

}  // namespace bde

extern "C" {

// Opens in a fixed order: resolve the name, check for write protection, get the shared Table, find
// the index, and only then make the cursor. An unknown index is thus reported before any use is
// entered in the lock file.
uint16_t BDEAPI BdeOpenTable(hBdeDb h, const char* table, const char* driver, const char* indexName,
                             const char* tagName, uint16_t indexId, uint16_t openMode, uint16_t shareMode,
                             uint16_t xltMode, uint8_t uniDirectional, hBdeCur* cur) {
  Database* db;
  std::string full;
  Driver kind;
  if (!cur) return Fail(BDE_INVALIDPARAM);
  *cur = 0;
  uint16_t rc = Resolve(h, table, driver, db, full, kind);
  if (rc != BDE_OK) return rc;
  // A write-protected file is refused for writing at the open, as the
  // engine does, not at the first change.
  if (openMode != BDE_READONLY && !db->readOnly) {
    const DWORD attributes = GetFileAttributesA(full.c_str());
    // A file whose attributes cannot be read is not refused here; the steps that follow report
    // what is wrong with it.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      return ReadOnlyFailure(false, full);
  }
  std::shared_ptr<Table> t;
  rc = AcquireTable(*db, full, kind, t);
  if (rc != BDE_OK) return rc;
  int index = FindIndexOrReread(*t, indexName, tagName, indexId, rc);
  if (rc != BDE_OK) return rc;
  // Only -1 is an error. With -2 the cursor is opened all the same and keeps a negative index,
  // which the code here takes as "no index".
  if (index == -1) { LastError().table = full; return BDE_NOSUCHINDEX; }
  Cursor* c = nullptr;
  rc = OpenCursorOn(*db, t, openMode == BDE_READONLY, shareMode == BDE_EXCLUSIVE, xltMode, cur, &c);
  if (rc != BDE_OK) return rc;
  c->index = index;
  c->uniDirectional = uniDirectional != 0;
  return BDE_OK;
}

// The clone shares the source's Table and takes over its index, filter and range conditions, but
// not its position or its callback. It cannot gain write access the source lacks, and it is opened
// shared even if the source is exclusive.
uint16_t BDEAPI BdeCloneCursor(hBdeCur src, uint8_t readOnly, uint8_t uniDirectional, hBdeCur* cur) {
  Cursor* s = FindCursor(src);
  if (!s || !cur) return Fail(s ? BDE_INVALIDPARAM : BDE_INVALIDHNDL);
  Fail(BDE_OK);
  Cursor* c = nullptr;
  uint16_t rc = OpenCursorOn(*s->db, s->table, readOnly || s->readOnly, false, s->xltMode, cur, &c);
  if (rc != BDE_OK) return rc;
  c->index = s->index;
  c->uniDirectional = uniDirectional != 0;
  c->liveWhere = s->liveWhere;
  c->liveAlias = s->liveAlias;
  c->rangeWhere = s->rangeWhere;
  return BDE_OK;
}

// Record locks go first, then the use of the table, then the cursor itself, and the Table last.
uint16_t BDEAPI BdeCloseCursor(hBdeCur* h) {
  if (!h) return Fail(BDE_INVALIDPARAM);
  Cursor* c = FindCursor(*h);
  if (!c) return Fail(BDE_INVALIDHNDL);
  Fail(BDE_OK);
  if (c->table->locks) {
    for (int64_t r : c->lockedRows) c->table->locks->UnlockRecord(c->Owner(), static_cast<uint32_t>(r));
    c->table->locks->CloseUse(c->Owner(), false);
    if (c->exclusive) c->table->locks->CloseUse(c->Owner(), true);
  }
  // Erasing the map entry destroys the cursor, so the database and the table reference are copied
  // out beforehand; c must not be touched after the erase.
  Database* db = c->db;
  std::shared_ptr<Table> t = c->table;
  State().cursors.erase(*h);
  ReleaseTable(*db, t);
  *h = 0;
  return BDE_OK;
}

// Changes the order a cursor reads in. With keepCurrent it stays on its record, otherwise it goes
// back to before the first read position with no rows loaded.
uint16_t BDEAPI BdeSwitchToIndex(hBdeCur h, const char* indexName, const char* tagName, uint16_t indexId,
                                 uint8_t keepCurrent) {
  Cursor* c = FindCursor(h);
  if (!c) return Fail(BDE_INVALIDHNDL);
  Fail(BDE_OK);
  uint16_t rc;
  int index = FindIndexOrReread(*c->table, indexName, tagName, indexId, rc);
  if (rc != BDE_OK) return rc;
  if (index == -1) { LastError().table = c->table->fullPath; return BDE_NOSUCHINDEX; }
  // The row id has to be read before Invalidate. 0 stands for "no current record", which is the
  // case on a crack or when the position lies beyond the loaded rows.
  int64_t current = !c->crack && c->pos < c->rows.size() ? c->rows[c->pos] : 0;
  // Both negative answers of the search mean no index at this point, and -2 is stored as -1.
  c->index = index < 0 ? -1 : index;
  c->Invalidate();
  // The row id is handed on as a pinned anchor, so the cursor finds its record again in the new
  // order instead of relying on its old position number.
  if (keepCurrent && current) { c->anchorRowid = current; c->anchorPinned = true; c->pos = 0; c->crack = false; }
  else { c->pos = 0; c->crack = true; c->rows.clear(); c->RowsChanged(); }
  return BDE_OK;
}

// Opens nothing: it only answers whether the index exists. A hit is reported as BDE_INDEXOPEN
// rather than BDE_OK.
uint16_t BDEAPI BdeOpenIndex(hBdeCur h, const char* indexName, uint16_t indexId) {
  Cursor* c = FindCursor(h);
  if (!c) return Fail(BDE_INVALIDHNDL);
  Fail(BDE_OK);
  int index = FindIndex(c->table->meta, c->table->driver, indexName, nullptr, indexId);
  if (index < 0 && (!indexName || !*indexName) && indexId == 0) {
    // the primary index of a Paradox table
    return c->table->meta.Primary() ? BDE_INDEXOPEN : BDE_NOSUCHINDEX;
  }
  if (index < 0) return BDE_NOSUCHINDEX;
  return BDE_INDEXOPEN;  // every index of a table is open with it
}

// A valid cursor decides table and database, and the name and driver are then ignored; without one
// the table is found by name.
uint16_t BDEAPI BdeAddIndex(hBdeDb h, hBdeCur cur, const char* table, const char* driver, const BdeIndexDesc* index) {
  if (!index) return Fail(BDE_INVALIDPARAM);
  Fail(BDE_OK);
  std::shared_ptr<Table> t;
  Database* db = nullptr;
  if (Cursor* c = FindCursor(cur)) { t = c->table; db = c->db; }
  else {
    std::string full;
    Driver kind;
    uint16_t rc = Resolve(h, table, driver, db, full, kind);
    if (rc != BDE_OK) return rc;
    rc = AcquireTable(*db, full, kind, t);
    if (rc != BDE_OK) return rc;
  }
  if (uint16_t refused = RefuseChange(*db, t->fullPath, t->driver)) return refused;
  IndexDef x;
  x.name = index->tagName[0] ? index->tagName : index->name;
  x.primary = index->primary;
  x.unique = index->unique || index->primary;
  x.expr = index->keyExpr;
  for (uint16_t k = 0; k < index->fieldCount && k < 16; ++k) x.fields.push_back(index->keyFields[k]);
  // FieldByName returns 0 for an unknown name. An expression such as NAME therefore gets that
  // field as its key field, while UPPER(NAME) matches no field and is kept as an expression alone.
  if (x.fields.empty() && !x.expr.empty()) {
    // a dBASE expression index over one field name
    if (int n = t->meta.FieldByName(x.expr)) x.fields.push_back(static_cast<uint16_t>(n));
  }
  uint16_t rc = AddIndexToTable(*db, *t, x);
  if (rc == BDE_KEYVIOL) LastError().table = t->fullPath;
  return rc;
}

uint16_t BDEAPI BdeRegenIndex(hBdeDb, hBdeCur, const char*, const char*, const char*, const char*, uint16_t) {
  return Fail(BDE_OK);  // SQLite keeps its indexes current
}

// Fills the structure from the cursor and its table. The field and index counts given here are the
// array sizes the caller needs for BdeGetFieldDescs and BdeGetIndexDescs.
uint16_t BDEAPI BdeGetCursorProps(hBdeCur h, BdeCursorProps* p) {
  Cursor* c = FindCursor(h);
  if (!c || !p) return Fail(c ? BDE_INVALIDPARAM : BDE_INVALIDHNDL);
  memset(p, 0, sizeof *p);
  const Table& t = *c->table;
  CopyOutUnchecked(p->tableName, t.fullPath, sizeof p->tableName);
  CopyOutUnchecked(p->driverType, DriverName(t.driver), sizeof p->driverType);
  p->fieldCount = static_cast<uint16_t>(t.meta.fields.size());
  p->recordSize = t.meta.recordSize;
  p->indexCount = static_cast<uint16_t>(t.meta.indexes.size());
  // Without an index the count stays at the 0 set by memset; a negative index must not reach the
  // vector.
  if (c->index >= 0) p->keyFieldCount = static_cast<uint16_t>(t.meta.indexes[c->index].fields.size());
  p->exactCount = 1;
  p->temporary = t.temporary;
  p->readOnly = c->readOnly;
  p->exclusive = c->exclusive;
  p->uniDirectional = c->uniDirectional;
  p->xltMode = c->xltMode;
  // dBASE tables in 866 carry the dBASE driver's own name for Russian DOS text.
  const char* driver = t.meta.codePage != 866 ? "ANSI1251" : t.driver == Driver::Dbase ? "db866ru0" : "DOS866";
  CopyOutUnchecked(p->languageDriver, driver, sizeof p->languageDriver);
  return Fail(BDE_OK);
}

// No array size is passed in, so the caller must provide room for one descriptor per field of the
// table. Field numbers start at 1.
uint16_t BDEAPI BdeGetFieldDescs(hBdeCur h, BdeFieldDesc* fields) {
  Cursor* c = FindCursor(h);
  if (!c || !fields) return Fail(c ? BDE_INVALIDPARAM : BDE_INVALIDHNDL);
  const TableMeta& m = c->table->meta;
  for (size_t i = 0; i < m.fields.size(); ++i) {
    BdeFieldDesc& d = fields[i];
    memset(&d, 0, sizeof d);
    d.fieldNum = static_cast<uint16_t>(i + 1);
    CopyOutUnchecked(d.name, m.fields[i].name, sizeof d.name);
    d.fieldType = m.fields[i].type;
    d.subType = m.fields[i].subType;
    d.units1 = m.fields[i].units1;
    d.units2 = m.fields[i].units2;
    d.offset = m.fields[i].offset;
    d.length = FieldLengthFor(*c, m.fields[i]);
    d.nullOffset = m.fields[i].nullOffset;
  }
  return Fail(BDE_OK);
}

// The array must have room for every index of the table. The name goes into tagName for dBASE and
// into name otherwise, which is where MetaFromDescs looks for it, so the descriptors can be used
// to create a table again.
uint16_t BDEAPI BdeGetIndexDescs(hBdeCur h, BdeIndexDesc* indexes) {
  Cursor* c = FindCursor(h);
  if (!c || !indexes) return Fail(c ? BDE_INVALIDPARAM : BDE_INVALIDHNDL);
  const TableMeta& m = c->table->meta;
  for (size_t i = 0; i < m.indexes.size(); ++i) {
    BdeIndexDesc& d = indexes[i];
    memset(&d, 0, sizeof d);
    const IndexDef& x = m.indexes[i];
    if (c->table->driver == Driver::Dbase) CopyOutUnchecked(d.tagName, x.name, sizeof d.tagName);
    else CopyOutUnchecked(d.name, x.name, sizeof d.name);
    d.indexId = x.id;
    d.primary = x.primary;
    d.unique = x.unique;
    d.maintained = 1;
    // keyFields has 16 places: an index over 20 fields would be described by its first 16.
    d.fieldCount = static_cast<uint16_t>(std::min<size_t>(x.fields.size(), 16));
    for (uint16_t k = 0; k < d.fieldCount; ++k) d.keyFields[k] = x.fields[k];
    CopyOutUnchecked(d.keyExpr, x.expr, sizeof d.keyExpr);
  }
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeCreateTable(hBdeDb h, uint8_t overwrite, const BdeTableDesc* desc) {
  if (!desc || !desc->fields) return Fail(BDE_INVALIDPARAM);
  Database* db;
  std::string full;
  Driver kind;
  uint16_t rc = Resolve(h, desc->name, desc->driver, db, full, kind);
  if (rc != BDE_OK) return rc;
  // The refusal comes before anything is written, so a protected database is left as it was.
  if ((rc = RefuseChange(*db, full, kind)) != BDE_OK) return rc;
  TableMeta m = MetaFromDescs(desc->fieldCount, desc->fields, desc->indexCount, desc->indexes);
  // New dBASE tables are written in code page 866, which BdeGetCursorProps then reports as
  // db866ru0.
  if (kind == Driver::Dbase) m.codePage = 866;
  return CreateTableFile(*db, full, kind, m, overwrite != 0);
}

// Creates a Paradox table whatever driver the descriptor names, replaces a file of the same name,
// and returns an open cursor on it.
uint16_t BDEAPI BdeCreateTempTable(hBdeDb h, const BdeTableDesc* desc, hBdeCur* cur) {
  if (!desc || !cur) return Fail(BDE_INVALIDPARAM);
  Database* db = FindDatabase(h);
  if (!db) return Fail(BDE_INVALIDHNDL);
  Fail(BDE_OK);
  std::string name = desc->name;
  // A name without a backslash is placed in the session's private folder; a name with a path is
  // used as given.
  if (name.find('\\') == std::string::npos && db->session && !db->session->privateDir.empty())
    name = db->session->privateDir + "\\" + name;
  std::string full;
  Driver kind;
  if (!ResolveTableName(*db, name, "PARADOX", full, kind)) return BDE_INVALIDPARAM;
  TableMeta m = MetaFromDescs(desc->fieldCount, desc->fields, desc->indexCount, desc->indexes);
  uint16_t rc = CreateTableFile(*db, full, Driver::Paradox, m, true);
  if (rc != BDE_OK) return rc;
  std::shared_ptr<Table> t;
  rc = AcquireTable(*db, full, Driver::Paradox, t);
  if (rc != BDE_OK) return rc;
  t->temporary = true;
  Cursor* c = nullptr;
  rc = OpenCursorOn(*db, t, false, false, BDE_XLT_FIELD, cur, &c);
  // The new cursor starts on the primary index if the table has one.
  if (rc == BDE_OK) {
    for (size_t i = 0; i < t->meta.indexes.size(); ++i)
      if (t->meta.indexes[i].primary) c->index = static_cast<int>(i);
  }
  return rc;
}

// The name is ignored and the table gets no indexes. At least one field is required.
uint16_t BDEAPI BdeCreateInMemTable(hBdeDb h, const char*, uint16_t count, const BdeFieldDesc* fields, hBdeCur* cur) {
  Database* db = FindDatabase(h);
  if (!db) return Fail(BDE_INVALIDHNDL);
  if (!fields || !cur || count == 0) return Fail(BDE_INVALIDPARAM);
  Fail(BDE_OK);
  std::shared_ptr<Table> t;
  uint16_t rc = CreateMemoryTable(*db, MetaFromDescs(count, fields, 0, nullptr), t);
  if (rc != BDE_OK) return rc;
  return OpenCursorOn(*db, t, false, false, BDE_XLT_FIELD, cur);
}

uint16_t BDEAPI BdeDeleteTable(hBdeDb h, const char* table, const char* driver) {
  Database* db;
  std::string full;
  Driver kind;
  uint16_t rc = Resolve(h, table, driver, db, full, kind);
  if (rc != BDE_OK) return rc;
  if ((rc = RefuseChange(*db, full, kind)) != BDE_OK) return rc;
  return DeleteTableFiles(*db, full, kind);
}

// Only the destination is checked with RefuseChange, since the source is merely read. The
// destination name is resolved with the source's driver as its default.
uint16_t BDEAPI BdeCopyTable(hBdeDb h, uint8_t overwrite, const char* source, const char* driver, const char* dest) {
  Database* db;
  std::string from, to;
  Driver kind, kind2;
  uint16_t rc = Resolve(h, source, driver, db, from, kind);
  if (rc != BDE_OK) return rc;
  if (!dest || !ResolveTableName(*db, dest, DriverName(kind), to, kind2)) return BDE_INVALIDPARAM;
  if ((rc = RefuseChange(*db, to, kind2)) != BDE_OK) return rc;
  if (FileAttributes(from) == INVALID_FILE_ATTRIBUTES) { LastError().table = from; return BDE_NOSUCHTABLE; }
  if (!overwrite && FileAttributes(to) != INVALID_FILE_ATTRIBUTES) { LastError().table = to; return BDE_TABLEEXISTS; }
  // The Table kept for the destination is dropped before its file is replaced underneath it.
  ForgetTable(*db, to);
  if (kind == Driver::Paradox) {
    // a consistent copy even while others write: SQLite's own backup
    std::shared_ptr<Table> t;
    rc = AcquireTable(*db, from, kind, t);
    if (rc != BDE_OK) return rc;
    // VACUUM INTO fails on an existing file that is not empty. The source has been opened by now,
    // so one that cannot be opened does not cost the caller the old destination.
    RemoveFile(to);
    // the destination is a bound parameter: no quote in a folder name can
    // end the file name and start another statement
    sqlite3_stmt* st = nullptr;
    int r = sqlite3_prepare_v2(db->sql, ("VACUUM " + t->schema + " INTO ?").c_str(), -1, &st, nullptr);
    if (r == SQLITE_OK) {
      std::string utf8 = Utf8Path(to);
      sqlite3_bind_text(st, 1, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
      r = sqlite3_step(st);
      // A successful step ends in SQLITE_DONE, which is turned into SQLITE_OK so that one test
      // below covers both prepare and step.
      if (r == SQLITE_DONE) r = SQLITE_OK;
    }
    // Finalizing a null statement does nothing, so this also serves the case where prepare failed.
    sqlite3_finalize(st);
    if (r != SQLITE_OK) { LastError().file = to; return FromSqlite(db->sql, r); }
    return BDE_OK;
  }
  if (!CopyFileTo(from, to)) { LastError().file = to; return BDE_OSEACCES; }
  CopyFileTo(MemoPathOf(from), MemoPathOf(to));
  // the copy has the source's tags, not those of a table it replaced
  std::string fromTags = TagPathOf(from), toTags = TagPathOf(to);
  bool hasTags = FileAttributes(fromTags) != INVALID_FILE_ATTRIBUTES;
  // With no tag file at the source, one left at the destination must go, or its tags would
  // describe the wrong records. Its absence is no error, and GetLastError has to be read right
  // after RemoveFile, before another call can change it.
  if (hasTags ? !CopyFileTo(fromTags, toTags)
              : !RemoveFile(toTags) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    LastError().file = toTags;
    return BDE_OSEACCES;
  }
  return BDE_OK;
}

uint16_t BDEAPI BdePackTable(hBdeDb h, hBdeCur cur, const char* table, const char* driver, uint8_t) {
  std::shared_ptr<Table> t;
  Database* db = nullptr;
  // A cursor takes precedence over the name. Resolve is skipped on this path, so the error state
  // is reset here.
  if (Cursor* c = FindCursor(cur)) { t = c->table; db = c->db; Fail(BDE_OK); }
  else {
    std::string full;
    Driver kind;
    uint16_t rc = Resolve(h, table, driver, db, full, kind);
    if (rc != BDE_OK) return rc;
    rc = AcquireTable(*db, full, kind, t);
    if (rc != BDE_OK) return rc;
  }
  if (uint16_t refused = RefuseChange(*db, t->fullPath, t->driver)) return refused;
  // Packing is refused while the lock file reports the table as shared, because it changes where
  // records stand.
  if (t->locks && t->locks->IsShared()) { LastError().table = t->fullPath; return BDE_FILELOCKED; }
  return PackTableFile(*db, *t);
}

uint16_t BDEAPI BdeRestructure(hBdeDb h, const BdeTableDesc* desc) {
  if (!desc) return Fail(BDE_INVALIDPARAM);
  Database* db;
  std::string full;
  Driver kind;
  uint16_t rc = Resolve(h, desc->name, desc->driver, db, full, kind);
  if (rc != BDE_OK) return rc;
  if ((rc = RefuseChange(*db, full, kind)) != BDE_OK) return rc;
  std::shared_ptr<Table> t;
  rc = AcquireTable(*db, full, kind, t);
  if (rc != BDE_OK) return rc;
  if (desc->fieldCount && desc->fields) {
    // new field list: fields missing from the table are added, fields the
    // list leaves out are dropped
    TableMeta want = MetaFromDescs(desc->fieldCount, desc->fields, 0, nullptr);
    std::vector<FieldDef> add;
    std::vector<std::string> drop;
    // Fields are matched by name alone. From A, B, C to A, C, D the lists become add D and drop B;
    // a renamed field therefore counts as one dropped and one added, and its values are not
    // carried over.
    for (const FieldDef& f : want.fields) if (!t->meta.FieldByName(f.name)) add.push_back(f);
    for (const FieldDef& f : t->meta.fields) if (!want.FieldByName(f.name)) drop.push_back(f.name);
    if (!add.empty() || !drop.empty()) rc = AlterTableFields(*db, *t, add, drop);
    if (rc != BDE_OK) return rc;
    // The table is acquired again so that the pack below works on it as it stands after the
    // change.
    rc = AcquireTable(*db, full, kind, t);
    if (rc != BDE_OK) return rc;
  }
  return desc->pack ? PackTableFile(*db, *t) : BDE_OK;
}

uint16_t BDEAPI BdeSortTable(hBdeDb h, const char* table, const char* driver, uint16_t count,
                             const uint16_t* fields, uint8_t, uint8_t descending) {
  Database* db;
  std::string full;
  Driver kind;
  uint16_t rc = Resolve(h, table, driver, db, full, kind);
  if (rc != BDE_OK) return rc;
  if (!fields || count == 0) return BDE_INVALIDPARAM;
  if ((rc = RefuseChange(*db, full, kind)) != BDE_OK) return rc;
  std::shared_ptr<Table> t;
  rc = AcquireTable(*db, full, kind, t);
  if (rc != BDE_OK) return rc;
  // The field numbers are copied into a vector, so the caller's array is not needed after the
  // call.
  rc = SortTableFile(*db, *t, std::vector<uint16_t>(fields, fields + count), descending != 0);
  NoteLocalWrite(*t);
  return rc;
}

uint16_t BDEAPI BdeDropIndexFile(hBdeDb h, const char* table, const char* driver) {
  Database* db;
  std::string full;
  Driver kind;
  uint16_t rc = Resolve(h, table, driver, db, full, kind);
  if (rc != BDE_OK) return rc;
  if ((rc = RefuseChange(*db, full, kind)) != BDE_OK) return rc;
  if (kind == Driver::Dbase) {
    // clear the production index flag (header byte 28) and drop the tags
    FILE* f = OpenFile(full, "r+b");
    if (!f) { LastError().file = full; return BDE_NOSUCHTABLE; }
    // fgetc leaves the file at byte 29, and C streams need a positioning call between a read and a
    // write anyway, hence the second fseek. Only the lowest bit is cleared: 3 becomes 2, and the
    // other bits keep their values.
    int b = (fseek(f, 28, SEEK_SET) == 0) ? fgetc(f) : EOF;
    bool ok = b != EOF && fseek(f, 28, SEEK_SET) == 0 && fputc(b & ~1, f) != EOF;
    // fclose stands first in the condition so that the file is closed even after a failure. Its
    // result counts too, since buffered data may only be written at that point.
    ok = fclose(f) == 0 && ok;
    if (!ok) { LastError().file = full; return BDE_OSEACCES; }
    rc = WriteDbfTags(full, {});
    if (rc != BDE_OK) return rc;
    // If this database has the table loaded, its description is brought in line with the file.
    // Otherwise nothing in memory needs changing.
    auto it = db->tables.find(Upper(full));
    if (it != db->tables.end()) {
      it->second->meta.indexes.clear();
      // cursors on a dropped tag go on in record order
      for (auto& [hc, c] : State().cursors) {
        // A number left in c->index would point into the list that was just emptied.
        if (c->table != it->second || c->index < 0) continue;
        c->index = -1;
        c->DropStatements();
        c->Invalidate();
      }
    }
    return BDE_OK;
  }
  std::shared_ptr<Table> t;
  rc = AcquireTable(*db, full, kind, t);
  if (rc != BDE_OK) return rc;
  return DropPrimaryIndex(*db, *t);
}

uint16_t BDEAPI BdeGetAutoIncValue(hBdeDb h, const char* table, uint32_t* value) {
  Database* db;
  std::string full;
  Driver kind;
  uint16_t rc = Resolve(h, table, "PARADOX", db, full, kind);
  if (rc != BDE_OK || !value) return rc ? rc : BDE_INVALIDPARAM;
  std::shared_ptr<Table> t;
  rc = AcquireTable(*db, full, kind, t);
  if (rc != BDE_OK) return rc;
  sqlite3_stmt* st = nullptr;
  std::string q = "SELECT value FROM " + t->schema + ".bde_info WHERE key='autoinc'";
  // Assumed until a row is read: a failed query and a missing autoinc entry are both reported this
  // way, and *value is then left alone.
  rc = BDE_HEADERCORRUPT;
  if (sqlite3_prepare_v2(db->sql, q.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    *value = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
    rc = BDE_OK;
  }
  sqlite3_finalize(st);
  return rc;
}

uint16_t BDEAPI BdeSetAutoIncValue(hBdeDb h, const char* table, uint32_t value) {
  Database* db;
  std::string full;
  Driver kind;
  uint16_t rc = Resolve(h, table, "PARADOX", db, full, kind);
  if (rc != BDE_OK) return rc;
  if ((rc = RefuseChange(*db, full, kind)) != BDE_OK) return rc;
  std::shared_ptr<Table> t;
  rc = AcquireTable(*db, full, kind, t);
  if (rc != BDE_OK) return rc;
  std::string q = "UPDATE " + t->schema + ".bde_info SET value=" + std::to_string(value) + " WHERE key='autoinc'";
  int r = sqlite3_exec(db->sql, q.c_str(), nullptr, nullptr, nullptr);
  return r == SQLITE_OK ? BDE_OK : FromSqlite(db->sql, r);
}

// Reports how this cursor holds the table, not whether anyone else is using it: 1 when the table
// has a lock file and the cursor is not exclusive.
uint16_t BDEAPI BdeIsTableShared(hBdeCur h, uint8_t* shared) {
  Cursor* c = FindCursor(h);
  if (!c || !shared) return Fail(c ? BDE_INVALIDPARAM : BDE_INVALIDHNDL);
  *shared = c->table->locks && !c->exclusive ? 1 : 0;
  return Fail(BDE_OK);
}

// Copies the rows into a table built under a temporary name, then puts its files in the
// destination's place.
uint16_t BDEAPI BdeBatchCopy(hBdeCur source, hBdeDb h, const char* dest, const char* driver) {
  Cursor* c = FindCursor(source);
  if (!c) return Fail(BDE_INVALIDHNDL);
  Database* db;
  std::string full;
  Driver kind;
  // Without a driver a ".DB" or ".DBF" name says its kind, any other name
  // takes the source's.
  std::string destExt = dest ? dest : "";
  // Searching for a dot or a backslash keeps a dot in a folder name from passing as an extension:
  // in C:\DATA.DB\ORDERS the last hit is the backslash, so there is none, while ORDERS.DBF gives
  // DBF.
  const size_t dot = destExt.find_last_of(".\\");
  destExt = dot != std::string::npos && destExt[dot] == '.' ? Upper(destExt.substr(dot + 1)) : "";
  const char* destDriver = driver && *driver ? driver
                           : destExt == "DBF"  ? "DBASE"
                           : destExt == "DB"   ? "PARADOX"
                                               : DriverName(c->table->driver);
  uint16_t rc = Resolve(h, dest, destDriver, db, full, kind);
  if (rc != BDE_OK) return rc;
  if ((rc = RefuseChange(*db, full, kind)) != BDE_OK) return rc;
  // A copy of the description, so setting the code page below does not alter the source table.
  TableMeta m = c->table->meta;
  if (kind == Driver::Dbase) m.codePage = 866;
  // The copy is built beside the destination and replaces it only when
  // whole: a failed copy leaves the table that was there.
  if (auto held = db->tables.find(Upper(full)); held != db->tables.end() && held->second->openCursors > 0) {
    LastError().table = full;
    return BDE_STILLINUSE;
  }
  // The copy replaces the destination whole: not under another session's
  // lock or use of it, nor may one begin before the copy is in place.
  DestinationHold destination;
  if ((rc = destination.Take(*db, full)) != BDE_OK) return rc;
  const size_t slash = full.find_last_of('\\');
  // C:\DATA\ORDERS.DB is built as C:\DATA\~$ORDERS.DB. Being in the same folder, it can take the
  // destination's place without crossing to another drive.
  const std::string temp = full.substr(0, slash + 1) + "~$" + full.substr(slash + 1);
  ForgetTable(*db, temp);
  rc = CreateTableFile(*db, temp, kind, m, true);
  std::shared_ptr<Table> t;
  if (rc == BDE_OK) rc = AcquireTable(*db, temp, kind, t);
  if (rc == BDE_OK) rc = CopyRows(*db, *c->table, *t);
  // This reference is let go before ForgetTable, so that the temporary table is no longer in use
  // when its files are moved.
  t.reset();
  ForgetTable(*db, temp);
  std::vector<std::pair<std::string, std::string>> files;
  files.reserve(3);
  files.emplace_back(temp, full);
  if (kind == Driver::Dbase) {
    files.emplace_back(MemoPathOf(temp), MemoPathOf(full));
    files.emplace_back(TagPathOf(temp), TagPathOf(full));
  }
  if (rc == BDE_OK) {
    ForgetTable(*db, full);
    for (const auto& [from, to] : files) {
      // A part the new table does not have is removed at the destination as well; otherwise an old
      // memo or tag file would be left beside the new records.
      if (!FileExists(from)) { RemoveFile(to); continue; }
      if (!ReplaceFile(from, to)) { LastError().file = to; rc = BDE_OSEACCES; break; }
    }
  }
  // After a failure this clears away the unfinished copy; after a success the moved files are
  // already gone from these names.
  for (const auto& [from, to] : files) RemoveFile(from);
  RemoveFile(temp + ".LCK");
  return rc;
}

uint16_t BDEAPI BdeMakePermanent(hBdeCur h, const char* name, uint8_t overwrite) {
  Cursor* c = FindCursor(h);
  if (!c || !name) return Fail(c ? BDE_INVALIDPARAM : BDE_INVALIDHNDL);
  Fail(BDE_OK);
  std::string full;
  Driver kind;
  if (!ResolveTableName(*c->db, name, "PARADOX", full, kind)) return BDE_INVALIDPARAM;
  if (uint16_t refused = RefuseChange(*c->db, full, Driver::Paradox)) return refused;
  if (!overwrite && FileAttributes(full) != INVALID_FILE_ATTRIBUTES) return BDE_TABLEEXISTS;
  // Overwriting is allowed here because an existing file was already refused above unless the
  // caller asked for it.
  uint16_t rc = CreateTableFile(*c->db, full, Driver::Paradox, c->table->meta, true);
  std::shared_ptr<Table> t;
  if (rc == BDE_OK) rc = AcquireTable(*c->db, full, Driver::Paradox, t);
  if (rc == BDE_OK) rc = CopyRows(*c->db, *c->table, *t);
  if (rc != BDE_OK) return rc;
  // the cursor goes on over the permanent table
  std::shared_ptr<Table> old = c->table;
  c->table = t;
  ++t->openCursors;
  if (t->locks) {
    std::string holder;
    t->locks->OpenShared(c->Owner(), c->User(), holder);
  }
  // Statements and loaded rows belong to the old table and must go before it is released; old
  // keeps it alive until then.
  c->DropStatements();
  c->Invalidate();
  ReleaseTable(*c->db, old);
  return BDE_OK;
}

// Any type other than BDE_READLOCK takes the write lock. A table without a lock file has nothing
// to register the lock in, and the call succeeds.
uint16_t BDEAPI BdeAcqTableLock(hBdeCur h, uint16_t lockType) {
  Cursor* c = FindCursor(h);
  if (!c) return Fail(BDE_INVALIDHNDL);
  Fail(BDE_OK);
  if (!c->table->locks) return BDE_OK;
  std::string holder;
  const bool taken = lockType == BDE_READLOCK ? c->table->locks->LockRead(c->Owner(), c->User(), holder)
                                              : c->table->locks->LockWrite(c->Owner(), c->User(), holder);
  if (!taken) {
    LastError().table = c->table->fullPath;
    LastError().user = holder;
    return BDE_LOCKED;
  }
  return BDE_OK;
}

uint16_t BDEAPI BdeRelTableLock(hBdeCur h, uint8_t all, uint16_t lockType) {
  Cursor* c = FindCursor(h);
  if (!c) return Fail(BDE_INVALIDHNDL);
  Fail(BDE_OK);
  if (!c->table->locks) return BDE_OK;
  bde::LockFile& locks = *c->table->locks;
  auto release = [&] {
    return lockType == BDE_READLOCK ? locks.UnlockRead(c->Owner()) : locks.UnlockWrite(c->Owner());
  };
  // The first release decides the answer: if it frees nothing, the session held no such lock. With
  // all set, the rest are released one by one until none is left, so three read locks take three
  // successful calls and a fourth that ends the loop.
  bool any = release();
  while (all && release()) {}
  return any ? BDE_OK : BDE_NOTABLELOCKED;
}

uint16_t BDEAPI BdeAcqPersistTableLock(hBdeDb h, const char* table, const char* driver) {
  Database* db;
  std::string full;
  Driver kind;
  uint16_t rc = Resolve(h, table, driver, db, full, kind);
  if (rc != BDE_OK) return rc;
  auto locks = LockFile::ForTable(full);
  if (!locks) { LastError().table = full; return BDE_OSEACCES; }
  std::string holder;
  uint32_t owner = db->session ? db->session->handle : 0;
  // A persistent lock is an exclusive use that belongs to the session and not to a cursor, so it
  // outlasts the closing of cursors.
  if (!locks->OpenExclusive(owner, db->session ? db->session->netUser : "", holder)) {
    LastError().table = full;
    LastError().user = holder;
    return BDE_FILELOCKED;
  }
  // keep the lock file alive while the lock is held
  HeldPersistLocks()[Upper(full) + "#" + std::to_string(owner)] = locks;
  return BDE_OK;
}

uint16_t BDEAPI BdeRelPersistTableLock(hBdeDb h, const char* table, const char* driver) {
  Database* db;
  std::string full;
  Driver kind;
  uint16_t rc = Resolve(h, table, driver, db, full, kind);
  if (rc != BDE_OK) return rc;
  auto locks = LockFile::ForTable(full);
  if (!locks) return BDE_NOTABLELOCKED;
  // The use is given back under the session's handle, so the release must come through the same
  // session that took the lock.
  locks->CloseUse(db->session ? db->session->handle : 0, true);
  return BDE_OK;
}

uint16_t BDEAPI BdeRegisterCallBack(hBdeCur h, uint16_t kind, uint32_t clientData, BdeCallback callback) {
  Cursor* c = FindCursor(h);
  if (!c) return Fail(BDE_INVALIDHNDL);
  if (kind != BDE_CB_TABLECHANGED) return Fail(BDE_NOTSUPPORTED);
  // A cursor has one callback, and a new one replaces the old. Passing null ends the watch, since
  // BdeCheckRefresh skips cursors without a callback.
  c->callback = callback;
  c->clientData = clientData;
  // The present version is the starting point, so only changes made after registration are
  // reported.
  c->callbackVersion = TableDataVersion(*c->db, *c->table);
  return Fail(BDE_OK);
}

// Looks for changes in the tables of the current session's watched cursors and calls back for each
// cursor whose table has a new data version.
uint16_t BDEAPI BdeCheckRefresh(void) {
  Session* s = CurrentSession();
  if (!s) return Fail(BDE_NOTINITIALIZED);
  Fail(BDE_OK);
  // A unit another work place left half done in a folder of the session's
  // dBASE tables goes back now, before anything of it is read again.
  std::set<std::string> dbaseFolders;
  for (auto& [hd, d] : State().databases)
    if (d->session == s)
      for (auto& [key, t] : d->tables)
        if (t->driver == Driver::Dbase) dbaseFolders.insert(FolderOfPath(t->fullPath));
  // The set names each folder once, however many tables lie in it. This runs before the versions
  // are compared, so they are read from files that have already been put back.
  for (const std::string& folder : dbaseFolders) PlayBackDeadDbfUnits(folder);
  std::vector<Cursor*> watched;
  for (auto& [hc, c] : State().cursors)
    if (c->callback && c->db->session == s) watched.push_back(c.get());
  for (Cursor* c : watched) {
    int64_t v = TableDataVersion(*c->db, *c->table);
    if (v == c->callbackVersion) continue;
    // The new version is stored before the callback runs, so a callback that itself calls
    // BdeCheckRefresh is not told of the same change again. The rows are invalidated first too, so
    // what it reads through the cursor is fresh.
    c->callbackVersion = v;
    c->Invalidate();
    c->callback(BDE_CB_TABLECHANGED, c->clientData, nullptr);
  }
  return BDE_OK;
}

}  // extern "C"
