// Engine-wide state, handle lookup, the last error's context, the mapping of
// SQLite results to engine codes, and the SQL functions every connection gets.
#include "outside/bde/engine/cursor.h"
#include "outside/bde/engine/engine_config.h"
#include "core/money_rounding.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace bde {

EngineState& State() {
  static EngineState s;
  return s;
}

Session* CurrentSession() { return State().current; }

Database* FindDatabase(hBdeDb h) {
  auto& m = State().databases;
  auto it = m.find(h);
  return it == m.end() ? nullptr : it->second.get();
}

Cursor* FindCursor(hBdeCur h) {
  auto& m = State().cursors;
  auto it = m.find(h);
  return it == m.end() ? nullptr : it->second.get();
}

ErrorContext& LastError() {
  static ErrorContext e;
  return e;
}

uint16_t Fail(uint16_t code) {
  // every entry starts here: clear in place, no new strings
  ErrorContext& e = LastError();
  e.file.clear();
  e.table.clear();
  e.field.clear();
  e.user.clear();
  e.folder.clear();
  e.drive.clear();
  e.code = 0;
  e.message.clear();
  return code;
}

uint16_t FailWithMessage(uint16_t code, const char* utf8) {
  ErrorContext& e = LastError();
  e.code = code;
  e.message = utf8;
  return code;
}

uint16_t RefuseInTransaction(Database& db, const char* what) {
  if (!db.transaction) return BDE_OK;
  return FailWithMessage(BDE_NOTSUPPORTED, what);
}


namespace {
std::string UpperPath(std::string s) {
  for (char& c : s) {
    if (c == '/') c = '\\';
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  }
  return s;
}
}  // namespace

bool IsOwnTable(Database& db, const std::string& fullPath, Driver kind) {
  if (kind == Driver::Memory) return false;
  std::string key = UpperPath(fullPath);
  if (auto it = db.tables.find(key); it != db.tables.end() && it->second->temporary) return false;
  if (db.session && !db.session->privateDir.empty()) {
    std::string dir = UpperPath(db.session->privateDir);
    if (dir.back() != '\\') dir += '\\';
    if (key.compare(0, dir.size(), dir) == 0) return false;
  }
  return true;
}

uint16_t ReadOnlyFailure(bool databaseReadOnly, const std::string& table) {
  LastError().table = table;
  return FailWithMessage(BDE_NOTSUFFFIELDRIGHTS,
                         databaseReadOnly ? "Недостаточно прав: база данных открыта только для чтения."
                                          : "Недостаточно прав: таблица открыта только для чтения.");
}

uint16_t RefuseChange(Database& db, const std::string& fullPath, Driver kind) {
  if (!db.readOnly || !IsOwnTable(db, fullPath, kind)) return BDE_OK;
  return ReadOnlyFailure(true, fullPath);
}

void EndOpenChanges(Database& db) {
  for (auto& [key, t] : db.tables)
    if (t->locks) t->locks->EndChanges(db.session ? db.session->handle : 0);
}

uint16_t RefuseLockedByOther(Database& db, Table& t, OpenChange& change) {
  if (!t.locks || change.locks_) return BDE_OK;
  std::string holder;
  const std::string user = db.session ? db.session->netUser : std::string();
  if (!t.locks->ChangeRefused(db.session ? db.session->handle : 0, user, holder, db.transaction)) {
    if (!db.transaction) change.locks_ = t.locks;
    return BDE_OK;
  }
  LastError().table = t.fullPath;
  LastError().user = holder;
  return BDE_LOCKED;
}

uint16_t FromSqlite(sqlite3* db, int rc) {
  int ext = db ? sqlite3_extended_errcode(db) : rc;
  switch (rc & 0xFF) {
    case SQLITE_OK: case SQLITE_DONE: case SQLITE_ROW: return BDE_OK;
    case SQLITE_CONSTRAINT:
      if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) return BDE_KEYVIOL;
      return BDE_KEYVIOL;
    case SQLITE_BUSY: case SQLITE_LOCKED: return BDE_FILELOCKED;
    case SQLITE_CANTOPEN: return BDE_NOSUCHFILE;
    case SQLITE_CORRUPT: case SQLITE_NOTADB: return BDE_HEADERCORRUPT;
    case SQLITE_READONLY: case SQLITE_PERM: case SQLITE_AUTH: return BDE_NOTSUFFFIELDRIGHTS;
    case SQLITE_MISMATCH: return BDE_INVALIDFLDTYPE;
    case SQLITE_IOERR: case SQLITE_FULL: return BDE_OSEACCES;
    default: return BDE_QRYSYNTAX;
  }
}

namespace {

// Upper and lower case over the whole of Unicode's Cyrillic and Latin range
// that code page 1251 can hold (SQLite's own upper() knows ASCII only).
void CaseFunction(sqlite3_context* ctx, int, sqlite3_value** argv, bool upper) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
  const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  std::string s = FromUtf8(t ? t : "", 1251, nullptr);
  for (char& c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (upper) {
      if (u >= 'a' && u <= 'z') u -= 32;
      else if (u >= 0xE0) u -= 32;
      else if (u == 0xB8) u = 0xA8;  // ё
    } else {
      if (u >= 'A' && u <= 'Z') u += 32;
      else if (u >= 0xC0 && u <= 0xDF) u += 32;
      else if (u == 0xA8) u = 0xB8;
    }
    c = static_cast<char>(u);
  }
  std::string out = ToUtf8(s, 1251);
  sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}
void UpperFn(sqlite3_context* c, int n, sqlite3_value** v) { CaseFunction(c, n, v, true); }
void LowerFn(sqlite3_context* c, int n, sqlite3_value** v) { CaseFunction(c, n, v, false); }

// bde_char(value, width, kind): CAST(x AS CHARACTER(n)); kind 2 formats an
// ISO date in the session's date picture.
void CharFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
  int width = sqlite3_value_int(argv[1]);
  int kind = sqlite3_value_int(argv[2]);
  std::string s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  if (kind == BDE_FLD_DATE) {
    int32_t days;
    Session* ses = static_cast<Session*>(sqlite3_user_data(ctx));
    if (IsoToDays(s, days)) s = FormatDate(days, ses ? ses->formats.date : SessionFormats{}.date);
  } else if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
    char num[64];
    snprintf(num, sizeof num, "%.15g", sqlite3_value_double(argv[0]));
    s = num;
  }
  // cut by characters, not bytes
  size_t chars = 0, i = 0;
  while (i < s.size() && static_cast<int>(chars) < width) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++chars;
  }
  s.resize(std::min(i, s.size()));
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// bde_date(text): a date text in the session picture or ISO form -> ISO.
void DateFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
  std::string s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  int32_t days;
  Session* ses = static_cast<Session*>(sqlite3_user_data(ctx));
  if (IsoToDays(s, days) || ParseDate(s, ses ? ses->formats.date : SessionFormats{}.date, days))
    s = DaysToIso(days);
  else { sqlite3_result_null(ctx); return; }
  sqlite3_result_text(ctx, s.c_str(), -1, SQLITE_TRANSIENT);
}

// A whole amount in units of 10^-scale, refused beyond 64 bits as the
// reading of the same amount as text refuses it (every bound whole amount
// passes here: no text on the way).
bool WholeToScaled(int64_t whole, int scale, int64_t& units) {
  constexpr uint64_t kLimit = 9223372036854775807ull;
  uint64_t v = whole < 0 ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
  if (v > kLimit) return false;
  for (int i = 0; i < scale; ++i) {
    if (v > kLimit / 10) return false;
    v *= 10;
  }
  units = whole < 0 ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

// bde_money(value, scale): a value in currency units as the stored count of
// 10^-scale units of a money field; text is read as exact decimal text.
void MoneyFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
  int scale = std::clamp(sqlite3_value_int(argv[1]), 0, kMaxMoneyScale);
  int64_t units = 0;
  bool ok;
  if (type == SQLITE_INTEGER) {
    ok = WholeToScaled(sqlite3_value_int64(argv[0]), scale, units);
  } else if (type == SQLITE_FLOAT) {
    // The program's rule for money from a float (core/money_rounding.h): the
    // double as it is held, so a product computed here rounds as the same
    // product computed by the program. Times 10^scale it is exact in 80 bits
    // up to scale 4 (53 + 14 bits), nearly so beyond.
    long double scaled = sqlite3_value_double(argv[0]);
    for (int i = 0; i < scale; ++i) scaled *= 10;
    ok = RoundToWholeUnits(scaled, units);
  } else {
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    ok = t && DecimalTextToScaled(t, scale, units);
  }
  if (!ok) { sqlite3_result_error(ctx, "money value out of range", -1); return; }
  sqlite3_result_int64(ctx, units);
}

}  // namespace

int RegisterDbfModule(sqlite3* db, DbfUnit** made);

int PrepareConnection(sqlite3* db, Session* s, DbfUnit** dbfUnit) {
  // A database keeps many prepared statements (kept inserts, translated
  // queries) whose small blocks live in the lookaside for their lifetime;
  // SQLite's default 100 slots run out and every small block of every step
  // then goes to the heap. Must be set before the connection is used.
  sqlite3_db_config(db, SQLITE_DBCONFIG_LOOKASIDE, nullptr, kLookasideSlotSize, kLookasideSlots);
  sqlite3_busy_timeout(db, ConfiguredLockWaitMs());
  sqlite3_exec(db, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
  // the engine's own temporary tables and sorts stay in memory
  sqlite3_exec(db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
  int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db, "bde_upper", 1, flags, nullptr, UpperFn, nullptr, nullptr);
  sqlite3_create_function(db, "bde_lower", 1, flags, nullptr, LowerFn, nullptr, nullptr);
  sqlite3_create_function(db, "bde_char", 3, SQLITE_UTF8, s, CharFn, nullptr, nullptr);
  sqlite3_create_function(db, "bde_date", 1, SQLITE_UTF8, s, DateFn, nullptr, nullptr);
  sqlite3_create_function(db, "bde_money", 2, flags, nullptr, MoneyFn, nullptr, nullptr);
  return RegisterDbfModule(db, dbfUnit);
}

}  // namespace bde
