// Cursor mechanics: the ordered row list, reading a row into a record
// buffer, and the SQL literal of a buffer value (keys, ranges, filters).
#include "outside/bde/engine/cursor.h"
#include <cmath>
#include <cstring>

namespace bde {

namespace {
constexpr size_t kAheadFirst = 16;     // rows of the first read-ahead
constexpr size_t kAheadMost = 1024;    // rows of one read-ahead at most (bound parameters)
constexpr size_t kMaxStatements = 32;  // kept search statements per cursor
}

Cursor::~Cursor() { DropStatements(); }

void Cursor::DropStatements() {
  if (readStmt) sqlite3_finalize(readStmt);
  readStmt = nullptr;
  for (auto& [q, st] : statements) sqlite3_finalize(st);
  statements.clear();
  ahead.clear();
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

uint16_t Cursor::ReadRowAhead(size_t at, void* buf) {
  const TableMeta& m = table->meta;
  bool hasMemo = false;
  for (const FieldDef& f : m.fields) hasMemo = hasMemo || f.type == BDE_FLD_BLOB;
  if (!buf || hasMemo || at >= rows.size()) return ReadRow(at < rows.size() ? rows[at] : 0, buf);
  if (aheadWrites != table->localWrites) {
    ahead.clear();
    aheadWindow = 0;
    aheadWrites = table->localWrites;
  }
  auto hit = ahead.find(rows[at]);
  if (hit == ahead.end()) {
    // the window grows while the reading goes on in one direction
    bool backward = aheadWindow && at + 1 == aheadFrom;
    bool going = aheadWindow && (backward || at == aheadTo);
    aheadWindow = going ? std::min(aheadWindow * 2, kAheadMost) : kAheadFirst;
    size_t from = backward ? (at + 1 >= aheadWindow ? at + 1 - aheadWindow : 0) : at;
    size_t to = std::min(rows.size(), from + aheadWindow);
    aheadFrom = from;
    aheadTo = to;
    ahead.clear();
    std::string cols;
    for (const FieldDef& f : m.fields) cols += QuoteIdent(f.name) + ",";
    std::string marks;
    for (size_t i = 0; i < aheadWindow; ++i) marks += i ? ",?" : "?";
    sqlite3_stmt* st = Statement("SELECT " + cols + "rowid FROM " + table->sqlName + " WHERE rowid IN (" + marks + ")");
    if (!st) return FromSqlite(db->sql, sqlite3_errcode(db->sql));
    for (size_t i = from; i < to; ++i) sqlite3_bind_int64(st, static_cast<int>(i - from + 1), rows[i]);
    std::string image(m.recordSize, '\0');
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      auto* b = reinterpret_cast<uint8_t*>(image.data());
      memset(b, 0, image.size());
      for (size_t i = 0; i < m.fields.size(); ++i) ColumnToBuffer(st, static_cast<int>(i), m.fields[i], m.codePage, b);
      ahead[sqlite3_column_int64(st, static_cast<int>(m.fields.size()))] = image;
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) return FromSqlite(db->sql, rc);
    hit = ahead.find(rows[at]);
    if (hit == ahead.end()) return BDE_KEYORRECDELETED;
  }
  memcpy(buf, hit->second.data(), m.recordSize);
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

uint16_t Cursor::Refresh(bool force) {
  if (!force && !dirty && seenLocalWrites == table->localWrites) return BDE_OK;
  if (force || !dirty) {
    int64_t v = TableDataVersion(*db, *table);
    if (!dirty && v == seenVersion && seenLocalWrites == table->localWrites) return BDE_OK;
    seenVersion = v;
  } else {
    seenVersion = TableDataVersion(*db, *table);
  }
  // remember where we are
  bool pinned = anchorPinned;
  anchorPinned = false;
  if (!pinned && pos < rows.size()) anchorRowid = rows[pos];
  bool wasCrack = crack;
  bool atEnd = !pinned && crack && pos >= rows.size() && !rows.empty();
  bool atBegin = !pinned && crack && pos == 0;
  sqlite3_stmt* st = nullptr;
  std::string q = "SELECT rowid FROM " + table->sqlName +
                  (liveAlias.empty() ? "" : " AS " + QuoteIdent(liveAlias)) + Where() + OrderBy();
  int rc = sqlite3_prepare_v2(db->sql, q.c_str(), -1, &st, nullptr);
  if (rc != SQLITE_OK) return FromSqlite(db->sql, rc);
  rows.clear();
  rowPos.clear();
  ahead.clear();
  aheadWindow = 0;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    rowPos[sqlite3_column_int64(st, 0)] = rows.size();
    rows.push_back(sqlite3_column_int64(st, 0));
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return FromSqlite(db->sql, rc);
  dirty = false;
  seenLocalWrites = table->localWrites;
  if (atBegin) { pos = 0; crack = true; return BDE_OK; }
  if (atEnd) { pos = rows.size(); crack = true; return BDE_OK; }
  auto it = rowPos.find(anchorRowid);
  if (it != rowPos.end()) {
    pos = it->second;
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
  uint8_t* v = buf + f.offset;
  memset(v, 0, f.length);
  buf[f.nullOffset] = 0;
  if (sqlite3_column_type(st, col) == SQLITE_NULL) return;
  buf[f.nullOffset] = 1;
  switch (f.type) {
    case BDE_FLD_STRING: {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      std::string native = FromUtf8(t ? t : "", codePage, nullptr);
      size_t n = std::min<size_t>(native.size(), f.length - 1);
      memcpy(v, native.data(), n);
      if (n == 0) buf[f.nullOffset] = 0;
      break;
    }
    case BDE_FLD_DATE: {
      int32_t days = 0;
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      if (!t || !IsoToDays(t, days)) { buf[f.nullOffset] = 0; break; }
      memcpy(v, &days, 4);
      break;
    }
    case BDE_FLD_LOGICAL: {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      int16_t b = (t && (*t == 'T' || *t == 't' || *t == '1' || *t == 'Y')) ? 1 : 0;
      memcpy(v, &b, 2);
      break;
    }
    case BDE_FLD_INT16: case BDE_FLD_UINT16: {
      int16_t x = static_cast<int16_t>(sqlite3_column_int(st, col));
      memcpy(v, &x, 2);
      break;
    }
    case BDE_FLD_INT32: case BDE_FLD_UINT32: case BDE_FLD_TIME: {
      int32_t x = static_cast<int32_t>(sqlite3_column_int64(st, col));
      memcpy(v, &x, 4);
      break;
    }
    case BDE_FLD_FLOAT: {
      double d = sqlite3_column_double(st, col);
      memcpy(v, &d, 8);
      break;
    }
    case BDE_FLD_BCD: {
      double d = sqlite3_column_double(st, col);
      int prec = f.units1 > 0 && f.units1 <= 32 ? f.units1 : 32;
      int places = f.units2 >= 0 && f.units2 <= prec ? f.units2 : 2;
      if (!BcdFromDouble(d, prec, places, v)) BcdFromDouble(d, 32, places, v);
      break;
    }
    case BDE_FLD_BYTES: {
      const void* p = sqlite3_column_blob(st, col);
      int n = std::min<int>(sqlite3_column_bytes(st, col), f.length);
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
      double d;
      if (!BcdToDouble(v, d)) return SQLITE_MISMATCH;
      return sqlite3_bind_double(st, param, d);
    }
    case BDE_FLD_BYTES: return sqlite3_bind_blob(st, param, v, f.length, SQLITE_TRANSIENT);
    default: return sqlite3_bind_null(st, param);
  }
}

std::string BufferValueLiteral(const Cursor& c, const FieldDef& f, const uint8_t* buf,
                               uint16_t partLen, bool& blank) {
  blank = !buf[f.nullOffset];
  if (blank) return "NULL";
  const uint8_t* v = buf + f.offset;
  auto quote = [](const std::string& s) {
    std::string out = "'";
    for (char ch : s) { out += ch; if (ch == '\'') out += '\''; }
    return out + "'";
  };
  char num[64];
  switch (f.type) {
    case BDE_FLD_STRING: {
      std::string native(reinterpret_cast<const char*>(v), strnlen(reinterpret_cast<const char*>(v), f.length - 1));
      if (partLen && partLen < native.size()) native.resize(partLen);
      return quote(ToUtf8(native, c.table->meta.codePage));
    }
    case BDE_FLD_DATE: { int32_t d; memcpy(&d, v, 4); return quote(DaysToIso(d)); }
    case BDE_FLD_LOGICAL: { int16_t b; memcpy(&b, v, 2); return b ? "'T'" : "'F'"; }
    case BDE_FLD_INT16: { int16_t x; memcpy(&x, v, 2); return std::to_string(x); }
    case BDE_FLD_UINT16: { uint16_t x; memcpy(&x, v, 2); return std::to_string(x); }
    case BDE_FLD_INT32: case BDE_FLD_TIME: { int32_t x; memcpy(&x, v, 4); return std::to_string(x); }
    case BDE_FLD_UINT32: { uint32_t x; memcpy(&x, v, 4); return std::to_string(x); }
    case BDE_FLD_FLOAT: { double d; memcpy(&d, v, 8); snprintf(num, sizeof num, "%.17g", d); return num; }
    case BDE_FLD_BCD: { double d = 0; BcdToDouble(v, d); snprintf(num, sizeof num, "%.17g", d); return num; }
    default: blank = true; return "NULL";
  }
}

}  // namespace bde
