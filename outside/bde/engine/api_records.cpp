// Entries for records: navigation, counts, field get and put, blobs, insert,
// modify, delete, record locks, key searches, ranges and filters.
#include "outside/bde/engine/cursor.h"
#include "outside/bde/engine/dbf_undo.h"
#include "outside/bde/engine/dbf_values.h"
#include <cmath>
#include <cstring>

using namespace bde;

namespace {

// Serves the record entries of the API on a cursor that holds a list of rowids, a position in it
// and a crack flag. With the flag set the cursor stands before rows[pos], not on it, which is how
// begin, end, deletion and key searches leave it. An entry resolves its handle here first, then
// usually refreshes the list before it uses the position. Changes pass Writable, modify and delete
// also CurrentRowToChange, and the written rowid becomes the anchor for the next refresh. Memo
// texts live apart from the record, in a map keyed by buffer address and field number.
Cursor* Find(hBdeCur h, uint16_t& rc) {
  Fail(BDE_OK);
  Cursor* c = FindCursor(h);
  rc = c ? BDE_OK : BDE_INVALIDHNDL;
  return c;
}

// The sequence number is the place in the cursor's list, the physical number the rowid: position 4
// holding rowid 9 gives 5 and 9. The locked mark tells of this cursor's own locks only.
void Props(Cursor& c, BdeRecProps* p) {
  if (!p) return;
  memset(p, 0, sizeof *p);
  p->seqNo = static_cast<uint32_t>(c.pos + 1);
  p->physRecNo = c.pos < c.rows.size() ? static_cast<uint32_t>(c.rows[c.pos]) : 0;
  p->locked = c.lockedRows.count(p->physRecNo) ? 1 : 0;
}

// Reads the record at the current position, taking a write lock when asked.
// A sequential read (next, prior, block) may come from the cursor's read-ahead;
// a locked read always reads the stored record.
uint16_t ReadCurrent(Cursor& c, uint16_t lock, void* buf, BdeRecProps* props, bool sequential = false) {
  // Callers must have checked that the position is inside the list.
  int64_t rowid = c.rows[c.pos];
  if (lock == BDE_WRITELOCK && c.table->locks) {
    std::string holder;
    // Answer 2 means another holder, and nothing is read. Answer 1 means the lock was already
    // there: the record is still read, and BDE_ALREADYLOCKED comes back with a filled buffer.
    int r = c.table->locks->LockRecord(c.Owner(), c.User(), static_cast<uint32_t>(rowid), holder);
    if (r == 2) {
      LastError().table = c.table->fullPath;
      LastError().user = holder;
      return BDE_LOCKED;
    }
    // Noted before the read, so a lock whose read fails can still be released by BdeRelRecordLock.
    c.lockedRows.insert(rowid);
    // What is read under a lock is written back: a unit a dead writer left
    // half done among the rows goes back first, not into the edit.
    if (c.table->driver == Driver::Dbase) PlayBackDeadDbfUnits(FolderOfPath(c.table->fullPath));
    uint16_t rc = c.ReadRow(rowid, buf);
    Props(c, props);
    return rc != BDE_OK ? rc : (r == 1 ? BDE_ALREADYLOCKED : BDE_OK);
  }
  uint16_t rc = sequential ? c.ReadRowAhead(c.pos, buf) : c.ReadRow(rowid, buf);
  Props(c, props);
  return rc;
}

// One key value of a key buffer as a statement parameter; a string key may
// be cut to its first partLen characters.
int BindKeyValue(sqlite3_stmt* st, int param, const Cursor& c, const FieldDef& f, const uint8_t* buf,
                 uint16_t partLen) {
  // A zero byte at nullOffset marks a blank field throughout these record buffers.
  if (!buf[f.nullOffset]) return sqlite3_bind_null(st, param);
  if (f.type == BDE_FLD_STRING) {
    const char* v = reinterpret_cast<const char*>(buf + f.offset);
    std::string native(v, strnlen(v, f.length - 1));
    // The cut is made before the conversion to UTF-8, so partLen counts bytes of the table's code
    // page and cannot split a UTF-8 sequence.
    if (partLen && partLen < native.size()) native.resize(partLen);
    std::string u = ToUtf8(native, c.table->meta.codePage);
    // SQLite has to copy the text, because u is gone when this function returns.
    return sqlite3_bind_text(st, param, u.c_str(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
  }
  if (f.type == BDE_FLD_LOGICAL) {
    // Logical keys are compared as the texts T and F, not as numbers.
    int16_t b;
    memcpy(&b, buf + f.offset, 2);
    return sqlite3_bind_text(st, param, b ? "T" : "F", 1, SQLITE_STATIC);
  }
  return BindFromBuffer(st, param, f, c.table->meta.codePage, buf);
}

// The key condition of the current index's first fieldCount fields. With
// keyFields the values become parameters (listed there, bound by the caller);
// without, literals.
uint16_t KeyCondition(Cursor& c, uint16_t fieldCount, uint16_t partLen, const void* key,
                      const char* op, std::string& where,
                      std::vector<std::pair<const FieldDef*, uint16_t>>* keyFields = nullptr) {
  if (c.index < 0) return BDE_NOSUCHINDEX;
  const IndexDef& x = c.table->meta.indexes[c.index];
  // Zero asks for the whole index, and a count above the index's fields is cut down to it.
  size_t n = fieldCount ? std::min<size_t>(fieldCount, x.fields.size()) : x.fields.size();
  if (n == 0) return BDE_INVALIDPARAM;
  std::string cols, vals;
  const auto* buf = static_cast<const uint8_t*>(key);
  // Several fields become one row value, compared from left to right: CITY and NAME with >= give
  // (CITY,NAME) >= (?,?). A single field is written without the brackets.
  for (size_t i = 0; i < n; ++i) {
    // The index lists its fields by numbers that start at 1.
    const FieldDef& f = c.table->meta.fields[x.fields[i] - 1];
    bool blank;
    bool lastPart = i + 1 == n && partLen && f.type == BDE_FLD_STRING;
    std::string col = QuoteIdent(f.name);
    // For equality the column is cut like the value: partLen 2 and key "ABC" compare the first two
    // characters with "AB", so "ABX" matches too. Other operators leave the column whole. The
    // operator is wrapped in a string because == on two char pointers would compare addresses.
    if (lastPart && std::string(op) == "=") col = "substr(" + col + ",1," + std::to_string(partLen) + ")";
    if (!cols.empty()) { cols += ","; vals += ","; }
    cols += col;
    if (keyFields) {
      // The order of this list is the order of the question marks; FirstForKey binds by it.
      keyFields->push_back({&f, lastPart ? partLen : 0});
      vals += "?";
    } else {
      std::string lit = BufferValueLiteral(c, f, buf, lastPart ? partLen : 0, blank);
      vals += blank ? "NULL" : lit;
    }
  }
  where = n == 1 ? cols + " " + op + " " + vals : "(" + cols + ") " + op + " (" + vals + ")";
  return BDE_OK;
}

// First row (in the cursor's order) whose key meets op against the key
// buffer; its position. The statement is kept by the cursor for the next
// search of the same form.
uint16_t FirstForKey(Cursor& c, uint16_t fieldCount, uint16_t partLen, const void* key, const char* op,
                     size_t& at) {
  std::string cond;
  std::vector<std::pair<const FieldDef*, uint16_t>> keyFields;
  uint16_t rc = KeyCondition(c, fieldCount, partLen, key, op, cond, &keyFields);
  if (rc != BDE_OK) return rc;
  // The key condition is added to the cursor's own, so the search cannot find a row which that
  // condition shuts out.
  std::string w = c.Where();
  w += (w.empty() ? " WHERE (" : " AND (") + cond + ")";
  std::string q = "SELECT rowid FROM " + c.table->sqlName +
                  (c.liveAlias.empty() ? "" : " AS " + QuoteIdent(c.liveAlias)) + w + c.OrderBy() + " LIMIT 1";
  sqlite3_stmt* st = c.Statement(q);
  if (!st) return FromSqlite(c.db->sql, sqlite3_errcode(c.db->sql));
  // Values are bound rather than written into the text, so searches of the same form share one
  // statement. SQLite numbers parameters from 1.
  for (size_t i = 0; i < keyFields.size(); ++i)
    BindKeyValue(st, static_cast<int>(i + 1), c, *keyFields[i].first, static_cast<const uint8_t*>(key),
                 keyFields[i].second);
  int r = sqlite3_step(st);
  // The rowid is taken before the reset, which discards the result row. The statement belongs to
  // the cursor and is therefore reset, not finalized.
  int64_t rowid = r == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  sqlite3_reset(st);
  if (r != SQLITE_ROW) return r == SQLITE_DONE ? BDE_RECNOTFOUND : FromSqlite(c.db->sql, r);
  // Callers need a position, not a rowid; a row the table has but the cursor's list lacks counts
  // as not found.
  return c.PositionOf(rowid, at) ? BDE_OK : BDE_RECNOTFOUND;
}

// The caller owns change, so it outlives this check and lasts until the entry returns. For a
// read-only cursor the error depends on whether the read-only state comes from the database and
// the table is one of its own.
bool Writable(Cursor& c, uint16_t& rc, OpenChange& change) {
  if (!c.readOnly) return (rc = RefuseLockedByOther(*c.db, *c.table, change)) == BDE_OK;
  bool ofDatabase = c.db->readOnly && IsOwnTable(*c.db, c.table->fullPath, c.table->driver);
  rc = ReadOnlyFailure(ofDatabase, c.table->fullPath);
  return false;
}

// Row values as SQL parameters (memo from the blob buffers).
uint16_t BindRecord(Cursor& c, sqlite3_stmt* st, const uint8_t* buf, void* key) {
  // Parameter numbers follow the table's field order, so the statement must name every field in
  // that same order. The key must be the address under which the memo texts were put, or they are
  // not found and are stored as NULL.
  const TableMeta& m = c.table->meta;
  for (size_t i = 0; i < m.fields.size(); ++i) {
    const FieldDef& f = m.fields[i];
    int rc;
    if (f.type == BDE_FLD_BLOB) {
      auto it = c.blobs.find({key, static_cast<uint16_t>(i + 1)});
      // A blank mark, a missing text and an empty text all end as NULL.
      if (!buf[f.nullOffset] || it == c.blobs.end() || it->second.empty()) rc = sqlite3_bind_null(st, static_cast<int>(i + 1));
      else {
        std::string u = ToUtf8(it->second, m.codePage);
        rc = sqlite3_bind_text(st, static_cast<int>(i + 1), u.c_str(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
      }
    } else {
      rc = BindFromBuffer(st, static_cast<int>(i + 1), f, m.codePage, buf);
    }
    if (rc != SQLITE_OK) { LastError().field = f.name; return BDE_INVALIDFLDTYPE; }
  }
  return BDE_OK;
}

// The current record for a change: refused while another session holds its
// lock, with the holder named in the error context.
uint16_t CurrentRowToChange(Cursor& c, int64_t& rowid) {
  uint16_t rc = c.Refresh(false);
  if (rc != BDE_OK) return rc;
  // On the crack there is no current record, even if the position points at a row.
  if (c.crack || c.pos >= c.rows.size()) return BDE_NOCURRREC;
  rowid = c.rows[c.pos];
  std::string holder;
  // A row this cursor has locked itself needs no question to the lock table.
  if (c.table->locks && !c.lockedRows.count(rowid) &&
      c.table->locks->RecordLockedByOther(c.Owner(), static_cast<uint32_t>(rowid), holder)) {
    LastError().table = c.table->fullPath;
    LastError().user = holder;
    return BDE_LOCKED;
  }
  return BDE_OK;
}

// One step runs the whole INSERT or UPDATE, and anything but SQLITE_DONE is a failure. Only a
// successful write is noted on the table. The caller still has to reset or finalize the statement.
uint16_t StepChange(Cursor& c, sqlite3_stmt* st) {
  int rc = sqlite3_step(st);
  uint16_t r = rc == SQLITE_DONE ? BDE_OK : FromSqlite(c.db->sql, rc);
  if (r == BDE_KEYVIOL) LastError().table = c.table->fullPath;
  if (r == BDE_OK) NoteLocalWrite(*c.table);
  return r;
}

}  // namespace

extern "C" {

uint16_t BDEAPI BdeSetToBegin(hBdeCur h) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c) return rc;
  // The old anchor is dropped as well, so the refresh has no earlier record to return to.
  c->Invalidate();
  c->pos = 0;
  c->crack = true;
  c->anchorRowid = 0;
  rc = c->Refresh(true, true);
  // Set again because the refresh may move the position; the next read must give row 0.
  c->pos = 0;
  c->crack = true;
  return rc;
}

uint16_t BDEAPI BdeSetToEnd(hBdeCur h) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c) return rc;
  rc = c->Refresh(true);
  // The crack behind the last row: with three rows the position is 3, and BdeGetPriorRecord reads
  // row 2.
  c->pos = c->rows.size();
  c->crack = true;
  return rc;
}

uint16_t BDEAPI BdeGetNextRecord(hBdeCur h, uint16_t lock, void* buf, BdeRecProps* props) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || (rc = c->Refresh(false)) != BDE_OK) return rc;
  // From the crack the next record is rows[pos] itself. After row 2 was deleted, position 2
  // already names its follower, and adding one would skip it.
  size_t next = c->crack ? c->pos : c->pos + 1;
  // The cursor is parked behind the last row, so a repeated call answers BDE_EOF again and a prior
  // read gives the last record.
  if (next >= c->rows.size()) { c->pos = c->rows.size(); c->crack = true; return BDE_EOF; }
  c->pos = next;
  c->crack = false;
  return ReadCurrent(*c, lock, buf, props, true);
}

uint16_t BDEAPI BdeGetPriorRecord(hBdeCur h, uint16_t lock, void* buf, BdeRecProps* props) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || (rc = c->Refresh(false)) != BDE_OK) return rc;
  // The crack before row 0 makes a following next read return the first record.
  if (c->pos == 0) { c->crack = true; return BDE_BOF; }
  // One step back is right from a record and from the crack alike, since the crack lies directly
  // after rows[pos - 1].
  c->pos -= 1;
  c->crack = false;
  return ReadCurrent(*c, lock, buf, props, true);
}

uint16_t BDEAPI BdeGetRecord(hBdeCur h, uint16_t lock, void* buf, BdeRecProps* props) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || (rc = c->Refresh(false)) != BDE_OK) return rc;
  if (c->crack || c->pos >= c->rows.size()) return BDE_NOCURRREC;
  return ReadCurrent(*c, lock, buf, props);
}

uint16_t BDEAPI BdeGetRelativeRecord(hBdeCur h, int32_t offset, uint16_t lock, void* buf, BdeRecProps* props) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || (rc = c->Refresh(false)) != BDE_OK) return rc;
  // Signed 64-bit arithmetic lets the target fall below zero without wrapping.
  int64_t base = static_cast<int64_t>(c->pos);
  // The crack lies between two rows, so only forward moves need the correction: at crack position
  // 3, offset 1 gives row 3 and offset -1 gives row 2.
  if (c->crack) base -= offset > 0 ? 1 : 0;
  int64_t target = base + offset;
  if (offset == 0) {
    if (c->crack) return BDE_NOCURRREC;
    target = base;
  }
  if (target < 0) { c->pos = 0; c->crack = true; return BDE_BOF; }
  if (target >= static_cast<int64_t>(c->rows.size())) { c->pos = c->rows.size(); c->crack = true; return BDE_EOF; }
  c->pos = static_cast<size_t>(target);
  c->crack = false;
  return ReadCurrent(*c, lock, buf, props);
}

uint16_t BDEAPI BdeReadBlock(hBdeCur h, uint32_t* count, void* buf) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !count || !buf) return c ? BDE_INVALIDPARAM : rc;
  uint32_t want = *count, got = 0;
  auto* out = static_cast<uint8_t*>(buf);
  // Records are packed recordSize bytes apart, so the buffer must hold the requested count of
  // them. With 10 wanted and 4 left, the count becomes 4 and the answer is BDE_EOF: the records
  // read are valid in spite of the code.
  while (got < want) {
    rc = BdeGetNextRecord(h, BDE_NOLOCK, out + static_cast<size_t>(got) * c->table->meta.recordSize, nullptr);
    if (rc != BDE_OK) break;
    ++got;
  }
  *count = got;
  return rc;
}

uint16_t BDEAPI BdeGetRecordCount(hBdeCur h, uint32_t* count) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !count) return c ? BDE_INVALIDPARAM : rc;
  // The count is the length of the cursor's refreshed row list, not a number kept by the table.
  rc = c->Refresh(true);
  *count = static_cast<uint32_t>(c->rows.size());
  return rc;
}

uint16_t BDEAPI BdeGetExactRecordCount(hBdeCur h, uint32_t* count) { return BdeGetRecordCount(h, count); }

uint16_t BDEAPI BdeGetSeqNo(hBdeCur h, uint32_t* seqNo) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !seqNo) return c ? BDE_INVALIDPARAM : rc;
  if ((rc = c->Refresh(false)) != BDE_OK) return rc;
  if (c->crack) return BDE_NOCURRREC;
  *seqNo = static_cast<uint32_t>(c->pos + 1);
  return BDE_OK;
}

uint16_t BDEAPI BdeSetToSeqNo(hBdeCur h, uint32_t seqNo) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || (rc = c->Refresh(false)) != BDE_OK) return rc;
  // Zero and numbers past the end both answer BDE_EOF and leave the position alone; number 1 is
  // position 0.
  if (seqNo < 1 || seqNo > c->rows.size()) return BDE_EOF;
  c->pos = seqNo - 1;
  c->crack = false;
  return BDE_OK;
}

uint16_t BDEAPI BdeSetToCursor(hBdeCur dest, hBdeCur src) {
  uint16_t rc;
  Cursor* d = Find(dest, rc);
  Cursor* s = FindCursor(src);
  if (!d || !s) return BDE_INVALIDHNDL;
  if (s->crack || s->pos >= s->rows.size()) return BDE_NOCURRREC;
  // The rowid is carried over, not the position, since the two lists may differ in order and
  // content. It names a record only within one table, so both cursors must be on the same one. It
  // is taken before the refresh, as both handles may be the same cursor.
  int64_t rowid = s->rows[s->pos];
  if ((rc = d->Refresh(false)) != BDE_OK) return rc;
  size_t at;
  if (!d->PositionOf(rowid, at)) return BDE_RECNOTFOUND;
  d->pos = at;
  d->crack = false;
  return BDE_OK;
}

uint16_t BDEAPI BdeInitRecord(hBdeCur h, void* buf) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !buf) return c ? BDE_INVALIDPARAM : rc;
  // Zeroed null bytes make every field blank.
  memset(buf, 0, c->table->meta.recordSize);
  // Memo texts are found by buffer address, so those of a record formerly built here would
  // otherwise show up in the new one. erase returns the next valid iterator.
  for (auto it = c->blobs.begin(); it != c->blobs.end();)
    it = it->first.first == buf ? c->blobs.erase(it) : std::next(it);
  return BDE_OK;
}

uint16_t BDEAPI BdeGetField(hBdeCur h, uint16_t field, const void* buf, void* dest, uint8_t* blank) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !buf) return c ? BDE_INVALIDPARAM : rc;
  const TableMeta& m = c->table->meta;
  if (field < 1 || field > m.fields.size()) return BDE_INVALIDPARAM;
  const FieldDef& f = m.fields[field - 1];
  const auto* b = static_cast<const uint8_t*>(buf);
  bool isBlank = !b[f.nullOffset];
  if (blank) *blank = isBlank;
  // A caller may pass no destination and ask only whether the field is blank.
  if (!dest) return BDE_OK;
  if (RawNumberField(*c, f)) {
    // untranslated: the field's text as the file holds it, its raw width
    // and not a byte more (no closing zero: the descriptor's length)
    uint16_t width = FieldLengthFor(*c, f);
    // A blank number stays as spaces over the full width.
    std::string text(width, ' ');
    if (!isBlank) {
      double d;
      memcpy(&d, b + f.offset, 8);
      FormatDbfNumber(d, f.units1, f.units2, text);
    }
    memcpy(dest, text.data(), std::min<size_t>(text.size(), width));
    return BDE_OK;
  }
  // A blank field still fills the destination, which must therefore have room for f.length bytes.
  if (isBlank) { memset(dest, 0, f.length); return BDE_OK; }
  memcpy(dest, b + f.offset, f.length);
  return BDE_OK;
}

uint16_t BDEAPI BdePutField(hBdeCur h, uint16_t field, void* buf, const void* src) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !buf) return c ? BDE_INVALIDPARAM : rc;
  const TableMeta& m = c->table->meta;
  if (field < 1 || field > m.fields.size()) return BDE_INVALIDPARAM;
  const FieldDef& f = m.fields[field - 1];
  auto* b = static_cast<uint8_t*>(buf);
  if (!src) { b[f.nullOffset] = 0; memset(b + f.offset, 0, f.length); return BDE_OK; }
  if (RawNumberField(*c, f)) {
    // Raw text need not end in a zero, so reading stops at the field's width, or at 32 bytes when
    // no width is set.
    std::string text(static_cast<const char*>(src), strnlen(static_cast<const char*>(src), f.units1 ? f.units1 : 32));
    size_t s = text.find_first_not_of(' ');
    // Spaces alone mean blank, while "  12.5" is read from its first digit.
    if (s == std::string::npos) { b[f.nullOffset] = 0; return BDE_OK; }
    char* end = nullptr;
    double d = strtod(text.c_str() + s, &end);
    if (end == text.c_str() + s) { LastError().field = f.name; return BDE_INVALIDFLDTYPE; }
    memcpy(b + f.offset, &d, 8);
    b[f.nullOffset] = 1;
    return BDE_OK;
  }
  if (f.type == BDE_FLD_STRING) {
    size_t n = strnlen(static_cast<const char*>(src), f.length - 1);
    // The whole slot is cleared first, so a shorter text leaves no tail of the old one. Longer
    // input is cut to length - 1, which keeps a closing zero.
    memset(b + f.offset, 0, f.length);
    memcpy(b + f.offset, src, n);
    b[f.nullOffset] = n > 0;
    return BDE_OK;
  }
  if (f.type == BDE_FLD_DATE) {
    int32_t d;
    memcpy(&d, src, 4);
    int y, mo, dd;
    // Day number 0 stands for a blank date and skips the calendar check.
    if (d != 0 && !DaysToDate(d, y, mo, dd)) { LastError().field = f.name; return BDE_INVALIDDATE; }
    memcpy(b + f.offset, &d, 4);
    b[f.nullOffset] = d != 0;
    return BDE_OK;
  }
  if (f.type == BDE_FLD_BCD) {
    double d;
    // The conversion only tests that the digits are valid; the field keeps the BCD bytes as they
    // came.
    if (!BcdToDouble(static_cast<const uint8_t*>(src), d)) { LastError().field = f.name; return BDE_INVALIDFLDTYPE; }
  }
  memcpy(b + f.offset, src, f.length);
  b[f.nullOffset] = 1;
  return BDE_OK;
}

uint16_t BDEAPI BdeOpenBlob(hBdeCur h, void* buf, uint16_t field, uint16_t) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !buf) return c ? BDE_INVALIDPARAM : rc;
  // Opening only checks that the field is a blob. It keeps no state, and the other blob entries do
  // not ask whether it was called.
  if (field < 1 || field > c->table->meta.fields.size() || c->table->meta.fields[field - 1].type != BDE_FLD_BLOB)
    return BDE_INVALIDPARAM;
  return BDE_OK;
}

uint16_t BDEAPI BdeGetBlobSize(hBdeCur h, const void* buf, uint16_t field, uint32_t* size) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !size) return c ? BDE_INVALIDPARAM : rc;
  auto it = c->blobs.find({buf, field});
  *size = it == c->blobs.end() ? 0 : static_cast<uint32_t>(it->second.size());
  return BDE_OK;
}

uint16_t BDEAPI BdeGetBlob(hBdeCur h, const void* buf, uint16_t field, uint32_t offset, uint32_t len,
                           void* dest, uint32_t* read) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !dest) return c ? BDE_INVALIDPARAM : rc;
  auto it = c->blobs.find({buf, field});
  std::string empty;
  const std::string& v = it == c->blobs.end() ? empty : it->second;
  // Testing the offset first keeps the subtraction from wrapping. For a text of 10 bytes, offset 8
  // and length 5 give 2 bytes.
  uint32_t n = offset >= v.size() ? 0 : std::min<uint32_t>(len, static_cast<uint32_t>(v.size()) - offset);
  if (n) memcpy(dest, v.data() + offset, n);
  if (read) *read = n;
  // A short read is still BDE_OK, and so is any read of an empty blob. BDE_ENDOFBLOB comes only
  // when bytes were asked for at or past the end of a text that has some.
  return n < len && offset + n >= v.size() && len > 0 && n == 0 && !v.empty() ? BDE_ENDOFBLOB : BDE_OK;
}

uint16_t BDEAPI BdePutBlob(hBdeCur h, void* buf, uint16_t field, uint32_t offset, uint32_t len, const void* src) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !buf || (!src && len)) return c ? BDE_INVALIDPARAM : rc;
  if (field < 1 || field > c->table->meta.fields.size()) return BDE_INVALIDPARAM;
  std::string& v = c->blobs[{buf, field}];
  // The text grows but never shrinks: 5 bytes at offset 8 turn 10 bytes into 13, while a shorter
  // text written at 0 leaves the old tail. To replace a memo by a shorter one, call BdeFreeBlob
  // first.
  if (v.size() < offset + len) v.resize(offset + len);
  if (len) memcpy(v.data() + offset, src, len);
  const FieldDef& f = c->table->meta.fields[field - 1];
  // BindRecord looks at this byte before the text, so the two have to agree.
  static_cast<uint8_t*>(buf)[f.nullOffset] = v.empty() ? 0 : 1;
  return BDE_OK;
}

uint16_t BDEAPI BdeFreeBlob(hBdeCur h, void* buf, uint16_t field) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c) return rc;
  // Field 0 drops all the texts of this buffer.
  if (field == 0) {
    for (auto it = c->blobs.begin(); it != c->blobs.end();)
      it = it->first.first == buf ? c->blobs.erase(it) : std::next(it);
  } else {
    c->blobs.erase({buf, field});
  }
  return BDE_OK;
}

uint16_t BDEAPI BdeInsertRecord(hBdeCur h, uint16_t lock, void* buf) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !buf) return c ? BDE_INVALIDPARAM : rc;
  OpenChange change;
  if (!Writable(*c, rc, change)) return rc;
  const TableMeta& m = c->table->meta;
  std::string cols, marks;
  // Columns and marks follow the field order that BindRecord numbers its parameters by.
  for (size_t i = 0; i < m.fields.size(); ++i) {
    cols += (i ? "," : "") + QuoteIdent(m.fields[i].name);
    marks += i ? ",?" : "?";
  }
  std::string q = "INSERT INTO " + c->table->sqlName + "(" + cols + ") VALUES(" + marks + ")";
  // Records appended one by one reuse the table's prepared statement.
  int r = SQLITE_OK;
  sqlite3_stmt* st = c->db->inserts.Prepared(c->db->sql, q, r);
  if (!st) return FromSqlite(c->db->sql, r);
  rc = BindRecord(*c, st, static_cast<uint8_t*>(buf), buf);
  if (rc == BDE_OK) rc = StepChange(*c, st);
  // The statement goes back to the shared store, so it is reset and emptied on failure too, before
  // any return.
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc != BDE_OK) return rc;
  // SQLite keeps this number per connection, so it has to be read before another insert runs
  // there.
  int64_t rowid = sqlite3_last_insert_rowid(c->db->sql);
  c->Invalidate();
  c->anchorRowid = rowid;  // the new record becomes the current one
  c->anchorPinned = true;
  c->crack = false;
  c->pos = 0;
  if (lock == BDE_WRITELOCK && c->table->locks) {
    std::string holder;
    // The record is already stored here, so a refused lock does not fail the insert; the row is
    // just not noted as locked.
    if (c->table->locks->LockRecord(c->Owner(), c->User(), static_cast<uint32_t>(rowid), holder) != 2)
      c->lockedRows.insert(rowid);
  }
  return BDE_OK;
}

uint16_t BDEAPI BdeModifyRecord(hBdeCur h, void* buf, uint8_t freeLock) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !buf) return c ? BDE_INVALIDPARAM : rc;
  OpenChange change;
  if (!Writable(*c, rc, change)) return rc;
  int64_t rowid = 0;
  if ((rc = CurrentRowToChange(*c, rowid)) != BDE_OK) return rc;
  const TableMeta& m = c->table->meta;
  std::string sets;
  // Every field is written, so the buffer must carry the complete record. A memo with no text
  // under this buffer's address becomes NULL.
  for (size_t i = 0; i < m.fields.size(); ++i) sets += (i ? "," : "") + QuoteIdent(m.fields[i].name) + "=?";
  std::string q = "UPDATE " + c->table->sqlName + " SET " + sets + " WHERE rowid=" + std::to_string(rowid);
  sqlite3_stmt* st = nullptr;
  int r = sqlite3_prepare_v2(c->db->sql, q.c_str(), -1, &st, nullptr);
  if (r != SQLITE_OK) return FromSqlite(c->db->sql, r);
  rc = BindRecord(*c, st, static_cast<uint8_t*>(buf), buf);
  if (rc == BDE_OK) rc = StepChange(*c, st);
  sqlite3_finalize(st);
  if (rc != BDE_OK) return rc;
  c->Invalidate();
  // The record is remembered by rowid because a changed key can move it to another place in the
  // order.
  c->anchorRowid = rowid;
  // erase tells whether this cursor held the lock; only then is it released.
  if (freeLock && c->lockedRows.erase(rowid) && c->table->locks)
    c->table->locks->UnlockRecord(c->Owner(), static_cast<uint32_t>(rowid));
  return BDE_OK;
}

uint16_t BDEAPI BdeDeleteRecord(hBdeCur h, void*) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c) return rc;
  OpenChange change;
  if (!Writable(*c, rc, change)) return rc;
  int64_t rowid = 0;
  if ((rc = CurrentRowToChange(*c, rowid)) != BDE_OK) return rc;
  std::string q = "DELETE FROM " + c->table->sqlName + " WHERE rowid=" + std::to_string(rowid);
  int r = sqlite3_exec(c->db->sql, q.c_str(), nullptr, nullptr, nullptr);
  if (r != SQLITE_OK) return FromSqlite(c->db->sql, r);
  NoteLocalWrite(*c->table);
  if (c->lockedRows.erase(rowid) && c->table->locks)
    c->table->locks->UnlockRecord(c->Owner(), static_cast<uint32_t>(rowid));
  // stand on the crack before the record that followed
  size_t p = c->pos;
  // The row is taken out of the list directly. With rowids 5, 8, 9 and 8 deleted at position 1,
  // the list is 5, 9: the next read gives 9, the prior one 5.
  c->rows.erase(c->rows.begin() + static_cast<long>(p));
  c->RowsChanged();
  c->pos = p;
  c->crack = true;
  // The cursor's own deletion is already in its list, so it is marked as seen.
  c->seenLocalWrites = c->table->localWrites;
  return BDE_OK;
}

uint16_t BDEAPI BdeRelRecordLock(hBdeCur h, uint8_t all) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c) return rc;
  if (!c->table->locks) return BDE_OK;
  if (all) {
    for (int64_t r : c->lockedRows) c->table->locks->UnlockRecord(c->Owner(), static_cast<uint32_t>(r));
    c->lockedRows.clear();
    return BDE_OK;
  }
  if (c->crack || c->pos >= c->rows.size()) return BDE_NOCURRREC;
  int64_t rowid = c->rows[c->pos];
  // Only a lock noted by this cursor can be given back here.
  if (!c->lockedRows.erase(rowid)) return BDE_NOTABLELOCKED;
  c->table->locks->UnlockRecord(c->Owner(), static_cast<uint32_t>(rowid));
  return BDE_OK;
}

uint16_t BDEAPI BdeGetRecordForKey(hBdeCur h, uint8_t, uint16_t fieldCount, uint16_t partLen, const void* key, void* buf) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !key) return c ? BDE_INVALIDPARAM : rc;
  // One read transaction covers the refresh, the search and the read, so all three see the same
  // state of the database.
  ReadTransaction txn(c->db->sql);
  if ((rc = c->Refresh(false)) != BDE_OK) return rc;
  size_t at;
  if ((rc = FirstForKey(*c, fieldCount, partLen, key, "=", at)) != BDE_OK) return rc;
  c->pos = at;
  c->crack = false;
  return ReadCurrent(*c, BDE_NOLOCK, buf, nullptr);
}

uint16_t BDEAPI BdeSetToKey(hBdeCur h, uint16_t searchCond, uint8_t, uint16_t fieldCount, uint16_t partLen, const void* key) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !key) return c ? BDE_INVALIDPARAM : rc;
  if ((rc = c->Refresh(true)) != BDE_OK) return rc;
  // Any condition other than greater or greater-or-equal searches for equality.
  const char* op = searchCond == BDE_KEY_GT ? ">" : searchCond == BDE_KEY_GE ? ">=" : "=";
  size_t at;
  rc = FirstForKey(*c, fieldCount, partLen, key, op, at);
  // For an inequality, finding nothing is no error: the cursor stands behind the last row and the
  // next read answers BDE_EOF.
  if (rc == BDE_RECNOTFOUND && searchCond != BDE_KEY_EQ) {
    c->pos = c->rows.size();
    c->crack = true;
    return BDE_OK;
  }
  if (rc != BDE_OK) return rc;
  c->pos = at;
  c->crack = true;  // the next read gives the found record
  return BDE_OK;
}

uint16_t BDEAPI BdeSetRange(hBdeCur h, uint16_t fieldCount1, const void* low, uint8_t lowIncl,
                            uint16_t fieldCount2, const void* high, uint8_t highIncl) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c) return rc;
  std::string lo, hi;
  // Literals are used because the range outlives the caller's key buffers. Both bounds are built
  // before rangeWhere changes, so a failure keeps the old range. A null bound leaves that side
  // open.
  if (low && (rc = KeyCondition(*c, fieldCount1, 0, low, lowIncl ? ">=" : ">", lo)) != BDE_OK) return rc;
  if (high && (rc = KeyCondition(*c, fieldCount2, 0, high, highIncl ? "<=" : "<", hi)) != BDE_OK) return rc;
  c->rangeWhere = lo.empty() ? hi : hi.empty() ? lo : lo + " AND " + hi;
  c->Invalidate();
  c->pos = 0;
  c->crack = true;
  c->anchorRowid = 0;
  rc = c->Refresh(true, true, true);
  // As in BdeSetToBegin, the cursor ends before the first row, whatever the refresh did to the
  // position.
  c->pos = 0;
  c->crack = true;
  return rc;
}

uint16_t BDEAPI BdeResetRange(hBdeCur h) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c) return rc;
  c->rangeWhere.clear();
  c->Invalidate();
  return BDE_OK;
}

uint16_t BDEAPI BdeAddFilter(hBdeCur h, uint16_t termCount, const BdeFilterTerm* terms, hBdeFilter* filter) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c || !terms || !filter || termCount == 0) return c ? BDE_INVALIDPARAM : rc;
  static const char* ops[] = {"=", "<>", "<", "<=", ">", ">="};
  Filter f;
  f.id = c->nextFilter++;
  // A scratch record: BdePutField checks and converts each value into it, and the literal is made
  // from there. The value must therefore have the form BdePutField takes for that field.
  std::vector<uint8_t> tmp(c->table->meta.recordSize);
  for (uint16_t i = 0; i < termCount; ++i) {
    const BdeFilterTerm& t = terms[i];
    // The OR mark is a bit on top of the operator code. The rest indexes ops, whose order must
    // match the BDE_CMP codes; the check against BDE_CMP_GE keeps it inside the table.
    const uint16_t op = t.op & ~BDE_CMP_OR;
    if (t.fieldNum < 1 || t.fieldNum > c->table->meta.fields.size() || op > BDE_CMP_GE || !t.value)
      return BDE_INVALIDPARAM;
    const FieldDef& fd = c->table->meta.fields[t.fieldNum - 1];
    std::fill(tmp.begin(), tmp.end(), 0);
    rc = BdePutField(h, t.fieldNum, tmp.data(), t.value);
    if (rc != BDE_OK) return rc;
    bool blank;
    std::string lit = BufferValueLiteral(*c, fd, tmp.data(), 0, blank);
    // The mark joins a term to the one before it, so the first term's is ignored. No brackets are
    // set, and AND binds tighter: a OR b AND c means a OR (b AND c).
    const char* join = i == 0 ? "" : (t.op & BDE_CMP_OR) ? " OR " : " AND ";
    f.where += join + QuoteIdent(fd.name) + " " + ops[op] + " " + lit;
  }
  // Reached only when every term was accepted, so a refused filter leaves no part behind.
  c->filters.push_back(f);
  *filter = f.id;
  return BDE_OK;
}

static uint16_t SetFilterActive(hBdeCur h, hBdeFilter filter, bool on) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c) return rc;
  for (Filter& f : c->filters) {
    // Filter 0 switches all filters and succeeds even when there are none; a given id stops at its
    // match.
    if (f.id == filter || filter == 0) {
      f.active = on;
      c->Invalidate();
      if (filter) return BDE_OK;
    }
  }
  return filter ? BDE_NOSUCHFILTER : BDE_OK;
}

uint16_t BDEAPI BdeActivateFilter(hBdeCur h, hBdeFilter filter) { return SetFilterActive(h, filter, true); }
uint16_t BDEAPI BdeDeactivateFilter(hBdeCur h, hBdeFilter filter) { return SetFilterActive(h, filter, false); }

uint16_t BDEAPI BdeDropFilter(hBdeCur h, hBdeFilter filter) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c) return rc;
  size_t before = c->filters.size();
  std::erase_if(c->filters, [&](const Filter& f) { return f.id == filter; });
  // The list may have been built with the dropped condition, so it has to be read anew.
  c->Invalidate();
  return before == c->filters.size() ? BDE_NOSUCHFILTER : BDE_OK;
}

uint16_t BDEAPI BdeForceReread(hBdeCur h) {
  uint16_t rc;
  Cursor* c = Find(h, rc);
  if (!c) return rc;
  c->Invalidate();
  // Refreshing at once hands a read error to this caller rather than to the next entry.
  return c->Refresh(true);
}

}  // extern "C"
