// Cursor mechanics: the ordered row list, reading a row into a record
// buffer, and the SQL literal of a buffer value (keys, ranges, filters).
#include "outside/bde/engine/cursor.h"
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace bde {

namespace {
constexpr size_t kAheadFirst = 16;     // rows of the first read-ahead
constexpr size_t kAheadGrowth = 64;    // window growth while reading on: 16, 1024, 4096. Each
                                       // batch is one read transaction on the table file, and
                                       // each costs a lock and a look at the journal (0.5 ms
                                       // and more under Wine): few batches, early.
constexpr size_t kAheadMost = 4096;    // rows of one read-ahead at most: a batch read by row
                                       // ids binds one parameter a row (SQLite allows 32766)
constexpr size_t kMaxStatements = 32;  // kept search statements per cursor
constexpr size_t kListWithRecords = kAheadMost;  // rows read with the row list of a range
                                                // just set, at least: a range is mostly read
                                                // through, and one walk spares a second walk
                                                // and the batches after it
constexpr size_t kListRecordBytes = 8u << 20;    // and as many more as fit here

// The record and row buffers of the last cursor closed, for the next range
// walk: megabytes freshly allocated by each walk, grown by doubling, cost
// their copies and every page's first touch again, and cursors are opened
// and closed one after another (the engine is called from one thread).
struct SpareBuffers {
  std::vector<uint8_t> records;
  std::vector<int64_t> rows;
};

SpareBuffers& Spare() {
  // never destroyed: cursors the engine's state still holds at the
  // library's unload give their buffers back after the statics went
  static SpareBuffers* spare = new SpareBuffers;
  return *spare;
}

template <typename T>
void KeepLarger(std::vector<T>& kept, std::vector<T>& v) {
  if (v.capacity() <= kept.capacity()) return;
  v.clear();
  kept.swap(v);
}
}

size_t Cursor::RangeReadBytes() {
  char text[24] = {};
  const DWORD length = GetEnvironmentVariableA("LVBDE_RANGE_READ_BYTES", text, sizeof text);
  if (length == 0 || length >= sizeof text) return kListRecordBytes;
  char* end = nullptr;
  const unsigned long long bytes = strtoull(text, &end, 10);
  return end && *end == 0 && bytes <= kListRecordBytes ? static_cast<size_t>(bytes) : kListRecordBytes;
}

Cursor::~Cursor() {
  DropStatements();
  KeepLarger(Spare().records, aheadData);
  KeepLarger(Spare().rows, rows);
}

void Cursor::DropStatements() {
  if (readStmt) sqlite3_finalize(readStmt);
  readStmt = nullptr;
  for (auto& [q, st] : statements) sqlite3_finalize(st);
  statements.clear();
  aheadFrom = aheadTo = 0;
  aheadWindow = 0;
  DropAheadKey();
}

sqlite3_stmt* Cursor::Statement(const std::string& sql) {
  auto it = statements.find(sql);
  if (it != statements.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  if (statements.size() >= kMaxStatements) {
    for (auto& [q, st] : statements) sqlite3_finalize(st);
    statements.clear();
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db->sql, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return nullptr;
  statements[sql] = st;
  return st;
}

bool Cursor::PositionOf(int64_t rowid, size_t& at) {
  if (!rowPosBuilt) {
    rowPos.clear();
    rowPos.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) rowPos[rows[i]] = i;
    rowPosBuilt = true;
  }
  auto it = rowPos.find(rowid);
  if (it == rowPos.end()) return false;
  at = it->second;
  return true;
}

void Cursor::RowsChanged() {
  rowPos.clear();
  rowPosBuilt = false;
  aheadFrom = aheadTo = 0;
  aheadWindow = 0;
  DropAheadKey();
}

void Cursor::DropAheadKey() {
  for (sqlite3_value* v : aheadKey) sqlite3_value_free(v);
  aheadKey.clear();
}

// Rows [from, to) in the cursor's order by one walk of the table (or of
// the index) from the beginning or from just after the key of the last
// batch's last row. False when what comes back is not exactly those rows
// (the table changed since the row list was made): the caller then reads
// them by row id.
std::vector<int> Cursor::OrderColumns() const {
  const TableMeta& m = table->meta;
  std::vector<int> columns;
  if (index >= 0 && index < static_cast<int>(m.indexes.size()))
    for (uint16_t n : m.indexes[index].fields)
      if (n >= 1 && n <= m.fields.size()) columns.push_back(n - 1);
  columns.push_back(static_cast<int>(m.fields.size()));  // rowid, after the fields
  return columns;
}

void Cursor::KeepAheadKey(sqlite3_stmt* st) {
  DropAheadKey();
  for (int col : OrderColumns()) aheadKey.push_back(sqlite3_value_dup(sqlite3_column_value(st, col)));
}

bool Cursor::FillAheadInOrder(size_t from, size_t to) {
  const TableMeta& m = table->meta;
  const size_t size = m.recordSize;
  std::vector<int> keyColumns = OrderColumns();
  const int rowidColumn = static_cast<int>(m.fields.size());
  bool after = from > 0;
  if (after && aheadKey.size() != keyColumns.size()) return false;
  std::string w = Where();
  if (after) {
    std::string names, marks;
    for (int col : keyColumns) {
      names += (names.empty() ? "" : ",") + (col == rowidColumn ? std::string("rowid") : QuoteIdent(m.fields[col].name));
      marks += marks.empty() ? "?" : ",?";
    }
    std::string cond = keyColumns.size() == 1 ? names + " > " + marks : "(" + names + ") > (" + marks + ")";
    w += (w.empty() ? " WHERE (" : " AND (") + cond + ")";
  }
  sqlite3_stmt* st = Statement("SELECT " + aheadColumns + "rowid FROM " + table->sqlName +
                               (liveAlias.empty() ? "" : " AS " + QuoteIdent(liveAlias)) + w + OrderBy() +
                               " LIMIT ?");
  if (!st) return false;
  int param = 1;
  if (after)
    for (sqlite3_value* v : aheadKey) sqlite3_bind_value(st, param++, v);
  sqlite3_bind_int64(st, param, static_cast<int64_t>(to - from));
  size_t p = from;
  int rc;
  bool exact = true;
  RowMutex lock(db->sql);
  while (exact && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (p >= to || sqlite3_column_int64(st, rowidColumn) != rows[p]) { exact = false; break; }
    uint8_t* b = aheadData.data() + (p - from) * size;
    memset(b, 0, size);
    for (size_t i = 0; i < m.fields.size(); ++i) ColumnToBuffer(st, static_cast<int>(i), m.fields[i], m.codePage, b);
    aheadHave[p - from] = 1;
    if (p + 1 == to) KeepAheadKey(st);
    ++p;
  }
  sqlite3_reset(st);
  if (exact && (rc != SQLITE_DONE || p != to)) exact = false;
  if (!exact) {
    DropAheadKey();
    aheadHave.assign(aheadHave.size(), 0);
  }
  return exact;
}

uint16_t Cursor::FillAheadById(size_t from, size_t to) {
  const TableMeta& m = table->meta;
  std::string marks;
  for (size_t i = 0; i < aheadWindow; ++i) marks += i ? ",?" : "?";
  sqlite3_stmt* st = Statement("SELECT " + aheadColumns + "rowid FROM " + table->sqlName + " WHERE rowid IN (" + marks + ")");
  if (!st) return FromSqlite(db->sql, sqlite3_errcode(db->sql));
  for (size_t i = from; i < to; ++i) sqlite3_bind_int64(st, static_cast<int>(i - from + 1), rows[i]);
  int rc;
  const int rowidColumn = static_cast<int>(m.fields.size());
  RowMutex lock(db->sql);
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    // the batch comes in row id order: find each row's place in the window
    int64_t rowid = sqlite3_column_int64(st, rowidColumn);
    size_t p;
    if (!PositionOf(rowid, p) || p < from || p >= to) continue;
    uint8_t* b = aheadData.data() + (p - from) * m.recordSize;
    memset(b, 0, m.recordSize);
    for (size_t i = 0; i < m.fields.size(); ++i) ColumnToBuffer(st, static_cast<int>(i), m.fields[i], m.codePage, b);
    aheadHave[p - from] = 1;
    if (p + 1 == to) KeepAheadKey(st);  // the next batch may walk on from here
  }
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? BDE_OK : FromSqlite(db->sql, rc);
}

// From the start: the row ids and the record buffers of the first rows in
// one walk (one statement, one read of the table file), then the ids of the
// rest from just after the last of those rows. The caller has cleared rows
// and holds a read transaction, so both walks see the same table.
uint16_t Cursor::ListWithFirstRecords() {
  const TableMeta& m = table->meta;
  const size_t size = m.recordSize;
  if (aheadColumns.empty())
    for (const FieldDef& f : m.fields) aheadColumns += QuoteIdent(f.name) + ",";
  std::string from = " FROM " + table->sqlName + (liveAlias.empty() ? "" : " AS " + QuoteIdent(liveAlias));
  std::string w = Where();
  sqlite3_stmt* st = Statement("SELECT " + aheadColumns + "rowid" + from + w + OrderBy() + " LIMIT ?");
  if (!st) return FromSqlite(db->sql, sqlite3_errcode(db->sql));
  aheadWindow = std::max(kListWithRecords, db->rangeReadBytes / std::max<size_t>(size, 1));
  KeepLarger(aheadData, Spare().records);  // the spare's room, when it has more
  KeepLarger(rows, Spare().rows);
  aheadData.clear();
  aheadHave.clear();
  // room for the whole window at once: reserved, not touched, so that a
  // long range grows without copies and a short one touches only the
  // pages its records fill
  aheadData.reserve(aheadWindow * size);
  sqlite3_bind_int64(st, 1, static_cast<int64_t>(aheadWindow));
  const int rowidColumn = static_cast<int>(m.fields.size());
  int rc;
  {
    RowMutex lock(db->sql);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      // the buffer grows by doubling within its room as the rows come,
      // zeroed as it grows: no resize or clearing for each row
      const size_t end = (rows.size() + 1) * size;
      if (end > aheadData.size()) aheadData.resize(std::min(std::max(end, 2 * aheadData.size()), aheadWindow * size));
      uint8_t* b = aheadData.data() + rows.size() * size;
      for (size_t i = 0; i < m.fields.size(); ++i) ColumnToBuffer(st, static_cast<int>(i), m.fields[i], m.codePage, b);
      rows.push_back(sqlite3_column_int64(st, rowidColumn));
      if (rows.size() == aheadWindow) KeepAheadKey(st);
    }
  }
  sqlite3_reset(st);
  aheadData.resize(rows.size() * size);
  if (aheadData.capacity() > 2 * aheadData.size() + (64u << 10)) {
    // a short range keeps a buffer of its own size; the room waits for the next walk
    std::vector<uint8_t> fit(aheadData);
    KeepLarger(Spare().records, aheadData);
    aheadData = std::move(fit);
  }
  aheadHave.assign(rows.size(), 1);
  if (rc != SQLITE_DONE) { RowsChanged(); return FromSqlite(db->sql, rc); }
  aheadFrom = 0;
  aheadTo = rows.size();
  if (rows.size() < aheadWindow) return BDE_OK;
  // the rest: row ids only, walked on from the key of the last row read
  std::vector<int> keyColumns = OrderColumns();
  std::string names, marks;
  for (int col : keyColumns) {
    names += (names.empty() ? "" : ",") + (col == rowidColumn ? std::string("rowid") : QuoteIdent(m.fields[col].name));
    marks += marks.empty() ? "?" : ",?";
  }
  std::string cond = keyColumns.size() == 1 ? names + " > " + marks : "(" + names + ") > (" + marks + ")";
  w += (w.empty() ? " WHERE (" : " AND (") + cond + ")";
  st = Statement("SELECT rowid" + from + w + OrderBy());
  if (!st) { RowsChanged(); return FromSqlite(db->sql, sqlite3_errcode(db->sql)); }
  int param = 1;
  for (sqlite3_value* v : aheadKey) sqlite3_bind_value(st, param++, v);
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(st, 0));
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) { RowsChanged(); return FromSqlite(db->sql, rc); }
  return BDE_OK;
}

bool Cursor::AheadUsable() {
  if (hasMemo < 0) {
    hasMemo = 0;
    for (const FieldDef& f : table->meta.fields) hasMemo = hasMemo || f.type == BDE_FLD_BLOB;
  }
  if (hasMemo) return false;
  if (aheadWrites != table->localWrites) {
    aheadFrom = aheadTo = 0;
    aheadWindow = 0;
    DropAheadKey();
    aheadWrites = table->localWrites;
  }
  return true;
}

uint16_t Cursor::ReadRowAhead(size_t at, void* buf) {
  if (!buf || at >= rows.size() || !AheadUsable()) return ReadRow(at < rows.size() ? rows[at] : 0, buf);
  if (at < aheadFrom || at >= aheadTo || !aheadHave[at - aheadFrom]) {
    uint16_t rc = FillAheadAt(at);
    if (rc != BDE_OK) return rc;
    if (!aheadHave[at - aheadFrom]) return BDE_KEYORRECDELETED;
  }
  memcpy(buf, aheadData.data() + (at - aheadFrom) * table->meta.recordSize, table->meta.recordSize);
  return BDE_OK;
}

uint16_t Cursor::FillAheadAt(size_t at) {
  const TableMeta& m = table->meta;
  size_t size = m.recordSize;
  // the window grows while the reading goes on in one direction
  bool backward = aheadWindow && at + 1 == aheadFrom;
  bool going = aheadWindow && (backward || at == aheadTo);
  bool following = going && !backward;
  aheadWindow = going ? std::min(aheadWindow * kAheadGrowth, kAheadMost) : kAheadFirst;
  size_t from = backward ? (at + 1 >= aheadWindow ? at + 1 - aheadWindow : 0) : at;
  size_t to = std::min(rows.size(), from + aheadWindow);
  aheadFrom = from;
  aheadTo = to;
  aheadData.resize(aheadWindow * size);
  aheadHave.assign(aheadWindow, 0);
  if (aheadColumns.empty())
    for (const FieldDef& f : m.fields) aheadColumns += QuoteIdent(f.name) + ",";
  // Reading on from the start or from the last batch walks the table in
  // order as a plain SELECT would; any other start reads by row ids. The
  // DBF module finds single row ids only, so DBF tables always read by id.
  bool inOrder = table->driver != Driver::Dbase && (from == 0 || following);
  if (!inOrder || !FillAheadInOrder(from, to)) {
    DropAheadKey();
    uint16_t rc = FillAheadById(from, to);
    if (rc != BDE_OK) { aheadFrom = aheadTo = 0; return rc; }
  }
  return BDE_OK;
}

uint32_t Cursor::Owner() const { return db->session ? db->session->handle : 0; }

const std::string& Cursor::User() const {
  static const std::string none;
  return db->session ? db->session->netUser : none;
}

std::string Cursor::OrderBy() const {
  std::string o;
  if (index >= 0 && index < static_cast<int>(table->meta.indexes.size())) {
    for (uint16_t n : table->meta.indexes[index].fields)
      if (n >= 1 && n <= table->meta.fields.size())
        o += QuoteIdent(table->meta.fields[n - 1].name) + ",";
  }
  return " ORDER BY " + o + "rowid";
}

std::string Cursor::Where() const {
  std::string w;
  auto add = [&](const std::string& c) { if (!c.empty()) w += (w.empty() ? " WHERE (" : " AND (") + c + ")"; };
  add(liveWhere);
  add(rangeWhere);
  for (const Filter& f : filters)
    if (f.active) add(f.where);
  return w;
}

int64_t Cursor::DataVersion() {
  if (table->driver != Driver::Paradox) return TableDataVersion(*db, *table);
  sqlite3_stmt* st = Statement("PRAGMA " + table->schema + ".data_version");
  if (!st) return -1;
  int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_reset(st);
  return v;
}

uint16_t Cursor::Refresh(bool force, bool fetchFirst, bool readOn) {
  if (!force && !dirty && seenLocalWrites == table->localWrites) return BDE_OK;
  if (!dirty) {
    int64_t v = DataVersion();
    if (v == seenVersion && seenLocalWrites == table->localWrites) return BDE_OK;
    seenVersion = v;
  }
  // the version and the row list in one read of the table file
  ReadTransaction txn(db->sql);
  if (dirty) seenVersion = DataVersion();
  // remember where we are
  bool pinned = anchorPinned;
  anchorPinned = false;
  if (!pinned && pos < rows.size()) anchorRowid = rows[pos];
  bool wasCrack = crack;
  bool atEnd = !pinned && crack && pos >= rows.size() && !rows.empty();
  bool atBegin = !pinned && crack && pos == 0;
  rows.clear();
  RowsChanged();
  // a read from the start follows: the list and the first records together
  // (tables read by row id only, DBF, and those with memo fields list alone)
  bool together = atBegin && fetchFirst && readOn && table->driver != Driver::Dbase && AheadUsable();
  if (together) {
    uint16_t r = ListWithFirstRecords();
    if (r != BDE_OK) return r;
  } else {
    std::string q = "SELECT rowid FROM " + table->sqlName +
                    (liveAlias.empty() ? "" : " AS " + QuoteIdent(liveAlias)) + Where() + OrderBy();
    sqlite3_stmt* st = Statement(q);
    if (!st) return FromSqlite(db->sql, sqlite3_errcode(db->sql));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(st, 0));
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) return FromSqlite(db->sql, rc);
  }
  dirty = false;
  seenLocalWrites = table->localWrites;
  if (atBegin) {
    pos = 0;
    crack = true;
    // the first records in the same read of the table file as the list:
    // a failure here only leaves them to the first read
    if (fetchFirst && !together && !rows.empty() && AheadUsable() && FillAheadAt(0) != BDE_OK) RowsChanged();
    return BDE_OK;
  }
  if (atEnd) { pos = rows.size(); crack = true; return BDE_OK; }
  size_t found;
  if (PositionOf(anchorRowid, found)) {
    pos = found;
    crack = wasCrack;
  } else {
    // the record went away: stand before the record that took its place
    pos = std::min(pos, rows.size());
    crack = true;
  }
  return BDE_OK;
}

uint16_t Cursor::ReadRow(int64_t rowid, void* buf) {
  if (!buf) return BDE_OK;
  if (!readStmt) {
    std::string cols;
    for (const FieldDef& f : table->meta.fields) cols += (cols.empty() ? "" : ",") + QuoteIdent(f.name);
    std::string q = "SELECT " + cols + " FROM " + table->sqlName + " WHERE rowid=?";
    int rc = sqlite3_prepare_v2(db->sql, q.c_str(), -1, &readStmt, nullptr);
    if (rc != SQLITE_OK) return FromSqlite(db->sql, rc);
  }
  sqlite3_bind_int64(readStmt, 1, rowid);
  RowMutex lock(db->sql);
  int rc = sqlite3_step(readStmt);
  if (rc != SQLITE_ROW) {
    sqlite3_reset(readStmt);
    return rc == SQLITE_DONE ? BDE_KEYORRECDELETED : FromSqlite(db->sql, rc);
  }
  auto* b = static_cast<uint8_t*>(buf);
  memset(b, 0, table->meta.recordSize);
  for (size_t i = 0; i < table->meta.fields.size(); ++i) {
    const FieldDef& f = table->meta.fields[i];
    if (f.type == BDE_FLD_BLOB) {
      const unsigned char* t = sqlite3_column_text(readStmt, static_cast<int>(i));
      blobs.erase({buf, static_cast<uint16_t>(i + 1)});
      if (t) {
        std::string native = FromUtf8(reinterpret_cast<const char*>(t), table->meta.codePage, nullptr);
        blobs[{buf, static_cast<uint16_t>(i + 1)}] = native;
        b[f.nullOffset] = 1;
        uint32_t len = static_cast<uint32_t>(native.size());
        memcpy(b + f.offset, &len, 4);
      }
      continue;
    }
    ColumnToBuffer(readStmt, static_cast<int>(i), f, table->meta.codePage, b);
  }
  sqlite3_reset(readStmt);
  return BDE_OK;
}

void ColumnToBuffer(sqlite3_stmt* st, int col, const FieldDef& f, int codePage, uint8_t* buf) {
  // One look at the column, then the value's own accessors: each column call
  // takes and drops the connection's mutex, which every field of every
  // record read would pay several times. The callers hold that mutex for
  // the row (RowMutex), so the value stays protected.
  sqlite3_value* val = sqlite3_column_value(st, col);
  uint8_t* v = buf + f.offset;
  // Texts and dates are blank without a text (a NULL has none): no look at
  // the type first. A text ends at its first zero byte, as the record's does.
  if (f.type == BDE_FLD_STRING) {
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(val));
    if (t && FromUtf8Into(t, codePage, reinterpret_cast<char*>(v), f.length - 1u) > 0) buf[f.nullOffset] = 1;
    return;
  }
  if (f.type == BDE_FLD_DATE) {
    int32_t days = 0;
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(val));
    if (!t || !IsoToDays(t, static_cast<size_t>(sqlite3_value_bytes(val)), days)) return;
    memcpy(v, &days, 4);
    buf[f.nullOffset] = 1;
    return;
  }
  // Whole numbers: a NULL reads as 0, so only a 0 needs the look at the type.
  switch (f.type) {
    case BDE_FLD_INT16: case BDE_FLD_UINT16: {
      const int x = sqlite3_value_int(val);
      if (x == 0 && sqlite3_value_type(val) == SQLITE_NULL) return;
      const auto x16 = static_cast<int16_t>(x);
      memcpy(v, &x16, 2);
      buf[f.nullOffset] = 1;
      return;
    }
    case BDE_FLD_INT32: case BDE_FLD_UINT32: case BDE_FLD_TIME: {
      const int64_t x = sqlite3_value_int64(val);
      if (x == 0 && sqlite3_value_type(val) == SQLITE_NULL) return;
      const auto x32 = static_cast<int32_t>(x);
      memcpy(v, &x32, 4);
      buf[f.nullOffset] = 1;
      return;
    }
    default: break;
  }
  const int type = sqlite3_value_type(val);
  if (type == SQLITE_NULL) return;
  buf[f.nullOffset] = 1;
  switch (f.type) {
    case BDE_FLD_LOGICAL: {
      const char* t = reinterpret_cast<const char*>(sqlite3_value_text(val));
      int16_t b = (t && (*t == 'T' || *t == 't' || *t == '1' || *t == 'Y')) ? 1 : 0;
      memcpy(v, &b, 2);
      break;
    }
    case BDE_FLD_FLOAT: {
      double d = sqlite3_value_double(val);
      memcpy(v, &d, 8);
      break;
    }
    case BDE_FLD_BCD: {
      int prec = f.units1 > 0 && f.units1 <= 32 ? f.units1 : 32;
      int places = f.units2 >= 0 && f.units2 <= prec ? f.units2 : 2;
      if (type == SQLITE_INTEGER) {
        // the stored units, digit for digit
        int64_t units = sqlite3_value_int64(val);
        if (!BcdFromScaled(units, MoneyScale(f), prec, places, v)) BcdFromScaled(units, MoneyScale(f), 32, places, v);
        break;
      }
      double d = sqlite3_value_double(val);  // a computed value in currency units
      if (!BcdFromDouble(d, prec, places, v)) BcdFromDouble(d, 32, places, v);
      break;
    }
    case BDE_FLD_BYTES: {
      const void* p = sqlite3_value_blob(val);
      int n = std::min<int>(sqlite3_value_bytes(val), f.length);
      if (p && n > 0) memcpy(v, p, n);
      break;
    }
    default: break;
  }
}

int BindFromBuffer(sqlite3_stmt* st, int param, const FieldDef& f, int codePage, const uint8_t* buf) {
  if (!buf[f.nullOffset]) return sqlite3_bind_null(st, param);
  const uint8_t* v = buf + f.offset;
  switch (f.type) {
    case BDE_FLD_STRING: {
      std::string native(reinterpret_cast<const char*>(v), strnlen(reinterpret_cast<const char*>(v), f.length - 1));
      size_t e = native.find_last_not_of(' ');
      native.resize(e == std::string::npos ? 0 : e + 1);
      if (native.empty()) return sqlite3_bind_null(st, param);
      std::string u = ToUtf8(native, codePage);
      return sqlite3_bind_text(st, param, u.c_str(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    }
    case BDE_FLD_DATE: {
      int32_t days;
      memcpy(&days, v, 4);
      std::string iso = DaysToIso(days);
      if (iso.empty()) return sqlite3_bind_null(st, param);
      return sqlite3_bind_text(st, param, iso.c_str(), -1, SQLITE_TRANSIENT);
    }
    case BDE_FLD_LOGICAL: {
      int16_t b;
      memcpy(&b, v, 2);
      return sqlite3_bind_text(st, param, b ? "T" : "F", 1, SQLITE_STATIC);
    }
    case BDE_FLD_INT16: { int16_t x; memcpy(&x, v, 2); return sqlite3_bind_int(st, param, x); }
    case BDE_FLD_UINT16: { uint16_t x; memcpy(&x, v, 2); return sqlite3_bind_int(st, param, x); }
    case BDE_FLD_INT32: case BDE_FLD_TIME: { int32_t x; memcpy(&x, v, 4); return sqlite3_bind_int64(st, param, x); }
    case BDE_FLD_UINT32: { uint32_t x; memcpy(&x, v, 4); return sqlite3_bind_int64(st, param, x); }
    case BDE_FLD_FLOAT: { double d; memcpy(&d, v, 8); return sqlite3_bind_double(st, param, d); }
    case BDE_FLD_BCD: {
      int64_t units;
      if (!BcdToScaled(v, MoneyScale(f), units)) return SQLITE_MISMATCH;
      return sqlite3_bind_int64(st, param, units);
    }
    case BDE_FLD_BYTES: return sqlite3_bind_blob(st, param, v, f.length, SQLITE_TRANSIENT);
    default: return sqlite3_bind_null(st, param);
  }
}

bool RawNumberField(const Cursor& c, const FieldDef& f) {
  return c.table->driver == Driver::Dbase && c.xltMode == BDE_XLT_NONE &&
         (f.type == BDE_FLD_FLOAT || f.type == BDE_FLD_BCD);
}

uint16_t FieldLengthFor(const Cursor& c, const FieldDef& f) {
  return RawNumberField(c, f) ? static_cast<uint16_t>(f.units1 > 0 ? f.units1 : 0) : f.length;
}

std::string BufferValueLiteral(const Cursor& c, const FieldDef& f, const uint8_t* buf,
                               uint16_t partLen, bool& blank) {
  blank = !buf[f.nullOffset];
  if (blank) return "NULL";
  const uint8_t* v = buf + f.offset;
  char num[64];
  switch (f.type) {
    case BDE_FLD_STRING: {
      std::string native(reinterpret_cast<const char*>(v), strnlen(reinterpret_cast<const char*>(v), f.length - 1));
      if (partLen && partLen < native.size()) native.resize(partLen);
      return QuoteText(ToUtf8(native, c.table->meta.codePage));
    }
    case BDE_FLD_DATE: { int32_t d; memcpy(&d, v, 4); return QuoteText(DaysToIso(d)); }
    case BDE_FLD_LOGICAL: { int16_t b; memcpy(&b, v, 2); return b ? "'T'" : "'F'"; }
    case BDE_FLD_INT16: { int16_t x; memcpy(&x, v, 2); return std::to_string(x); }
    case BDE_FLD_UINT16: { uint16_t x; memcpy(&x, v, 2); return std::to_string(x); }
    case BDE_FLD_INT32: case BDE_FLD_TIME: { int32_t x; memcpy(&x, v, 4); return std::to_string(x); }
    case BDE_FLD_UINT32: { uint32_t x; memcpy(&x, v, 4); return std::to_string(x); }
    case BDE_FLD_FLOAT: { double d; memcpy(&d, v, 8); snprintf(num, sizeof num, "%.17g", d); return num; }
    case BDE_FLD_BCD: {  // compared with the stored units
      int64_t units = 0;
      if (!BcdToScaled(v, MoneyScale(f), units)) { blank = true; return "NULL"; }
      return std::to_string(units);
    }
    default: blank = true; return "NULL";
  }
}

}  // namespace bde
