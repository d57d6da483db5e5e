// Units of changes taken back from their record (see units.h).
#include "outside/bde/engine/units.h"

#include <cstring>
#include <map>
#include <set>

#include "outside/bde/engine/dbf_undo.h"
#include "outside/bde/engine/paths.h"
#include "outside/bde/engine/upper_text.h"

namespace bde {

namespace {

// The schema name the units file is attached under. Its steps share one connection with the
// tables, so a single transaction can cover a row change and its record.
constexpr const char* kSchema = "bde_units";
// Values SQLite passes to one function at most (its default limit is 127).
constexpr size_t kValuesPerCall = 100;
// 64 MiB, the largest image ReadSteps accepts from one stored step. A larger one makes the whole
// read fail before its bytes are copied.
constexpr size_t kMaxImageBytes = 64u << 20;

// Takes no bound values and reports only the result code, so whatever goes into the text must
// already be quoted. Statements with values go through RunBound.
int UnitsExec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

// Cuts after the last slash of either kind: both C:\data\A.DB and data/A.DB give A.DB. A path
// without a slash comes back whole.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes the lowest byte first whatever the machine's own order is: 0x0102 in 4 bytes becomes 02
// 01 00 00. ReadNumber is its exact counterpart, so the two must change together.
void PutNumber(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Appends one type byte and then the payload, the layout DecodeImage reads back. The text ab takes
// seven bytes: 03, then 02 00 00 00, then 61 62. An empty text still has its type and length,
// which keeps it distinct from null, a lone 00.
void AppendValue(std::string& image, sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      image += '\1';
      PutNumber(image, static_cast<uint64_t>(sqlite3_value_int64(v)), 8);
      break;
    case SQLITE_FLOAT: {
      image += '\2';
      const double d = sqlite3_value_double(v);
      uint64_t bits = 0;
      // The bits of the real are copied rather than printed as text, so the value put back is
      // exactly the one that was there.
      memcpy(&bits, &d, sizeof bits);
      PutNumber(image, bits, 8);
      break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const bool text = sqlite3_value_type(v) == SQLITE_TEXT;
      const void* bytes = text ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
      const int size = sqlite3_value_bytes(v);
      image += text ? '\3' : '\4';
      PutNumber(image, static_cast<uint32_t>(size), 4);
      if (size > 0) image.append(static_cast<const char*>(bytes), static_cast<size_t>(size));
      break;
    }
    default: image += '\0';
  }
}

// bde_unit_step(table, kind, oldrow, newrow): a change of the current unit.
void StepFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Database& db = *static_cast<Database*>(sqlite3_user_data(ctx));
  // With no current unit the triggers still fire but leave nothing behind. EndUnit relies on this
  // when it sets the unit to 0 while taking changes back.
  if (db.unit == 0 || argc != 4) return;
  UnitStep step;
  step.unit = db.unit;
  // The number is raised before use, so it keeps growing across units. ReadSteps sorts by it to
  // undo the newest change first.
  step.seq = ++db.nextStep;
  const unsigned char* table = sqlite3_value_text(argv[0]);
  const unsigned char* kind = sqlite3_value_text(argv[1]);
  step.table = table ? reinterpret_cast<const char*>(table) : "";
  step.kind = kind ? static_cast<char>(kind[0]) : '?';
  step.oldRow = sqlite3_value_int64(argv[2]);
  step.newRow = sqlite3_value_int64(argv[3]);
  // The step waits in memory until UnitChange::Finish writes it. Its image is still empty here;
  // the ValuesFn calls that follow in the same trigger fill it.
  db.pendingSteps.push_back(std::move(step));
}

// bde_unit_values(v...): the next values of the row of the step just recorded.
// The record of one statement is held until its commit: it takes no more
// memory than the statement may (its database's limit).
void ValuesFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Database& db = *static_cast<Database*>(sqlite3_user_data(ctx));
  if (db.unit == 0 || db.pendingSteps.empty()) return;
  // The values carry no step number: they belong to the last pending step. The trigger body must
  // therefore call bde_unit_step before bde_unit_values.
  std::string& image = db.pendingSteps.back().image;
  const size_t before = image.size();
  for (int i = 0; i < argc; ++i) AppendValue(image, argv[i]);
  db.pendingBytes += image.size() - before;
  // A limit of 0 means none. Otherwise the image bytes of all pending steps are counted together,
  // and passing the limit raises an SQL error that makes the changing statement itself fail; the
  // flag tells the caller that the limit was the reason.
  if (db.limits.bytes && db.pendingBytes > db.limits.bytes) {
    db.limits.hit = true;
    sqlite3_result_error(ctx, "unit record too large", -1);
  }
}

// DropUnitTriggers builds the same name again from the schema and kind, so the table's schema must
// stay unchanged while its triggers exist.
std::string TriggerName(const Table& t, char kind) {
  return "bde_unit_" + t.schema + "_" + std::string(1, kind);
}

// The trigger body: the step, then the row's old values in calls of at
// most kValuesPerCall.
std::string TriggerBody(const Table& t, char kind) {
  const std::string name = QuoteText(Utf8Path(FileNameOf(t.fullPath)));
  // An insert has no old row and a delete no new one, so the one number there is goes in twice and
  // both columns of the step hold an integer, as ReadSteps demands.
  const char* rows = kind == 'I' ? "NEW.rowid,NEW.rowid" : kind == 'U' ? "OLD.rowid,NEW.rowid" : "OLD.rowid,OLD.rowid";
  std::string body = "SELECT bde_unit_step(" + name + ",'" + std::string(1, kind) + "'," + rows + ");";
  // An inserted row is taken back by deleting it under its number, so its values are not needed
  // and the image stays empty.
  if (kind == 'I') return body;
  const std::vector<FieldDef>& fields = t.meta.fields;
  // A table of 250 fields gives three calls, with 100, 100 and 50 values. They append to one image
  // in field order, and TakeBackStep matches values to fields by that order alone.
  for (size_t first = 0; first < fields.size(); first += kValuesPerCall) {
    body += "SELECT bde_unit_values(";
    for (size_t i = first; i < fields.size() && i < first + kValuesPerCall; ++i)
      body += (i == first ? "OLD." : ",OLD.") + QuoteIdent(ToUtf8(fields[i].name, 1251));
    body += ");";
  }
  return body;
}

// ---- the record as read back: hostile input ----------------------------------

struct Value {
  int type = 0;  // as in the image
  int64_t whole = 0;
  double real = 0;
  std::string bytes;
};

bool ReadNumber(const std::string& image, size_t& at, int bytes, uint64_t& v) {
  // Compares against the bytes left instead of adding to the position, so nothing can overflow.
  // The position must not lie beyond the end of the image; DecodeImage keeps it so.
  if (image.size() - at < static_cast<size_t>(bytes)) return false;
  v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(image[at + i])) << (8 * i);
  at += static_cast<size_t>(bytes);
  return true;
}

// Reads values until the image is used up exactly. An unknown type byte or a value cut short
// returns false, and out may then hold the values read before it. An empty image is valid and
// gives no values; the caller checks the count.
bool DecodeImage(const std::string& image, std::vector<Value>& out) {
  out.clear();
  size_t at = 0;
  while (at < image.size()) {
    Value v;
    v.type = static_cast<unsigned char>(image[at++]);
    uint64_t n = 0;
    switch (v.type) {
      case 0: break;
      case 1:
        if (!ReadNumber(image, at, 8, n)) return false;
        v.whole = static_cast<int64_t>(n);
        break;
      case 2:
        if (!ReadNumber(image, at, 8, n)) return false;
        memcpy(&v.real, &n, sizeof v.real);
        break;
      case 3:
      case 4:
        // ReadNumber moves the position past the length first, so the length is compared with what
        // really follows it. A length of 10 with 6 bytes left is refused before anything is
        // copied.
        if (!ReadNumber(image, at, 4, n) || n > image.size() - at) return false;
        v.bytes.assign(image, at, static_cast<size_t>(n));
        at += static_cast<size_t>(n);
        break;
      default: return false;
    }
    out.push_back(std::move(v));
  }
  return true;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the value need not outlive the call. An empty
// text is bound as an empty text, not as null, because a string's data pointer is never null.
void BindValue(sqlite3_stmt* st, int at, const Value& v) {
  switch (v.type) {
    case 1: sqlite3_bind_int64(st, at, v.whole); break;
    case 2: sqlite3_bind_double(st, at, v.real); break;
    case 3: sqlite3_bind_text(st, at, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT); break;
    case 4: sqlite3_bind_blob(st, at, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT); break;
    default: sqlite3_bind_null(st, at);
  }
}

// Runs one statement with the row number and values bound (values first).
int RunBound(Database& db, const std::string& sql, const std::vector<Value>& values, const int64_t* rows, int rowCount) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db.sql, sql.c_str(), -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  int at = 1;
  for (const Value& v : values) BindValue(st, at++, v);
  for (int i = 0; i < rowCount; ++i) sqlite3_bind_int64(st, at++, rows[i]);
  rc = sqlite3_step(st);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

struct StoredStep {
  int64_t seq = 0;
  std::string table;  // ANSI file name
  char kind = 0;
  int64_t oldRow = 0, newRow = 0;
  std::string image;
};

uint16_t ReadSteps(Database& db, uint32_t unit, std::vector<StoredStep>& steps) {
  steps.clear();
  // Newest first, because each undo expects the table as it was right after that change. Unit 0
  // leaves the filter out and takes the steps of all units in one common order.
  std::string q = std::string("SELECT seq, tab, kind, oldrow, newrow, image FROM ") + kSchema + ".steps" +
                  (unit ? " WHERE unit=?" : "") + " ORDER BY seq DESC";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db.sql, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return BDE_HEADERCORRUPT;
  if (unit) sqlite3_bind_int64(st, 1, unit);
  uint16_t rc = BDE_OK;
  int step;
  while (rc == BDE_OK && (step = sqlite3_step(st)) == SQLITE_ROW) {
    StoredStep s;
    const unsigned char* table = sqlite3_column_text(st, 1);
    const unsigned char* kind = sqlite3_column_text(st, 2);
    const int imageBytes = sqlite3_column_bytes(st, 5);
    // SQLite lets a column hold a value of another type than declared, so each stored value is
    // checked before use. The kind must be exactly one character; which letters are allowed is
    // checked below.
    if (sqlite3_column_type(st, 0) != SQLITE_INTEGER || !table || !kind || std::strlen(reinterpret_cast<const char*>(kind)) != 1 ||
        sqlite3_column_type(st, 3) != SQLITE_INTEGER || sqlite3_column_type(st, 4) != SQLITE_INTEGER ||
        static_cast<size_t>(imageBytes) > kMaxImageBytes) {
      rc = BDE_HEADERCORRUPT;
      break;
    }
    s.seq = sqlite3_column_int64(st, 0);
    s.table = AnsiPathFromUtf8(reinterpret_cast<const char*>(table));
    s.kind = static_cast<char>(kind[0]);
    s.oldRow = sqlite3_column_int64(st, 3);
    s.newRow = sqlite3_column_int64(st, 4);
    if (imageBytes > 0) s.image.assign(static_cast<const char*>(sqlite3_column_blob(st, 5)), static_cast<size_t>(imageBytes));
    if (s.kind != 'I' && s.kind != 'U' && s.kind != 'D') rc = BDE_HEADERCORRUPT;
    steps.push_back(std::move(s));
  }
  sqlite3_finalize(st);
  return rc;
}

// The table of a step: a Paradox file of the folder itself, named plainly.
uint16_t StepTable(Database& db, const std::string& name, std::shared_ptr<Table>& out) {
  out.reset();
  std::string full;
  Driver kind;
  // Separators, colons and quotes are refused so that the name cannot lead out of the folder. The
  // length test comes before the suffix test because that one subtracts 3 from the size; it also
  // refuses a bare .DB, while A.DB just passes.
  if (name.empty() || name.find_first_of("\\/:\"") != std::string::npos || Upper(name).size() < 4 ||
      Upper(name).compare(Upper(name).size() - 3, 3, ".DB") != 0 ||
      !ResolveTableName(db, name, "PARADOX", full, kind) || kind != Driver::Paradox)
    return BDE_HEADERCORRUPT;
  // Success with an empty table pointer tells EndUnit to skip this table's steps. They do not hold
  // up the rest of the unit.
  if (!FileExists(full)) return BDE_OK;  // gone since: nothing to take back into
  return AcquireTable(db, full, kind, out);
}

// Takes one step back; rows maps a row number the record names to the
// row's number now (a row put back may get another).
int TakeBackStep(Database& db, Table& t, const StoredStep& s, std::map<int64_t, int64_t>& rows) {
  // Older steps still name the numbers rows had when recorded. Say row 5 was inserted and then
  // deleted: undoing the delete may bring it back as 9, and rows[5]=9 lets the undo of the insert
  // delete row 9.
  auto now = [&](int64_t row) {
    auto it = rows.find(row);
    return it == rows.end() ? row : it->second;
  };
  const std::string data = t.sqlName;
  if (s.kind == 'I') {
    const int64_t row = now(s.newRow);
    return RunBound(db, "DELETE FROM " + data + " WHERE rowid=?", {}, &row, 1);
  }
  std::vector<Value> values;
  // One value per present field is required, since the image has no field names. A table whose
  // field count has changed since makes the undo fail here, and EndUnit rolls everything back.
  if (!DecodeImage(s.image, values) || values.size() != t.meta.fields.size()) return SQLITE_CORRUPT;
  std::string names, marks, sets;
  for (size_t i = 0; i < t.meta.fields.size(); ++i) {
    const std::string name = QuoteIdent(ToUtf8(t.meta.fields[i].name, 1251));
    names += (i ? "," : "") + name;
    marks += i ? ",?" : "?";
    sets += (i ? "," : "") + name + "=?";
  }
  if (s.kind == 'U') {
    const int64_t row = now(s.newRow);
    int rc = RunBound(db, "UPDATE " + data + " SET " + sets + " WHERE rowid=?", values, &row, 1);
    if (rc != SQLITE_OK) return rc;
    // The values are back by now; only the row number is left. For a change from 3 to 8 the row
    // returns to 3, or, if 3 is taken, stays at 8 with rows[3]=8 for the older steps. The failed
    // renumbering undoes only itself, not the transaction.
    int64_t back[2] = {s.oldRow, row};
    // a row moved by the change goes back to its number when that is free
    rows[s.oldRow] = s.oldRow != row && RunBound(db, "UPDATE " + data + " SET rowid=? WHERE rowid=?", {}, back, 2) != SQLITE_OK
                         ? row
                         : s.oldRow;
    return SQLITE_OK;
  }
  // D: the row comes back under its number, or under a new one when another row took it
  std::vector<Value> withRow;
  // The row number goes in front as an ordinary integer value, so RunBound binds it to the first
  // mark, that of rowid.
  withRow.reserve(values.size() + 1);
  Value row;
  row.type = 1;
  row.whole = s.oldRow;
  withRow.push_back(row);
  withRow.insert(withRow.end(), values.begin(), values.end());
  if (RunBound(db, "INSERT INTO " + data + "(rowid," + names + ") VALUES(?," + marks + ")", withRow, nullptr, 0) ==
      SQLITE_OK) {
    rows[s.oldRow] = s.oldRow;
    return SQLITE_OK;
  }
  const int again = RunBound(db, "INSERT INTO " + data + "(" + names + ") VALUES(" + marks + ")", values, nullptr, 0);
  // Read straight after the insert, before another insert on this connection can replace it. Older
  // steps that name the deleted row then find it under its new number.
  if (again == SQLITE_OK) rows[s.oldRow] = sqlite3_last_insert_rowid(db.sql);
  return again;
}

// The unit's dBASE part: its undo journals (dbf_undo.h) cleared, or played
// back; unit 0 also plays back those of a process that died.
uint16_t EndDbaseUnit(Database& db, uint32_t unit, bool takeBack) {
  // A connection without a dBASE unit has nothing to end here, which counts as success.
  bool whole = !db.dbfUnit || db.dbfUnit->EndEngineUnit(unit, takeBack);
  // The call stands before whole so that the journals of dead processes are played back even when
  // this connection's own part failed; either failure is still reported.
  if (unit == 0 && takeBack) whole = PlayBackDeadDbfUnits(db.folder) && whole;
  if (whole) return BDE_OK;
  LastError().folder = db.folder;
  return FailWithMessage(BDE_OSEACCES, takeBack ? "Изменения таблиц dBASE единицей работы не отменены: журнал "
                                                  "отката остаётся до следующей попытки."
                                                : "Единица работы над таблицами dBASE не сохранена: отметку о её "
                                                  "завершении в журнал отката записать не удалось.");
}

}  // namespace

// Can be called again at no cost: NewUnit and EndUnit both start with it. The file is attached and
// its layout checked before functions and triggers are set up, so a file of the wrong shape leaves
// none of them behind.
uint16_t StartUnitRecord(Database& db) {
  if (db.unitsOn) return BDE_OK;
  if (db.transaction || db.commitFolder.empty()) return FailWithMessage(BDE_NOTSUPPORTED, "Запись единиц работы недоступна.");
  const std::string path = db.folder + BDE_UNITS_FILE_NAME;
  if (AttachFile(db.sql, path, kSchema) != SQLITE_OK) {
    LastError().file = path;
    return BDE_HEADERCORRUPT;
  }
  const std::string steps = std::string(kSchema) + ".steps";
  // An existing steps is left as it is, whatever its shape, so success here says nothing about its
  // columns. The two checks below do that.
  int rc = UnitsExec(db.sql, "CREATE TABLE IF NOT EXISTS " + steps +
                            "(unit INTEGER NOT NULL, seq INTEGER NOT NULL, tab TEXT NOT NULL, kind TEXT NOT NULL, "
                            "oldrow INTEGER, newrow INTEGER, image BLOB)");
  // the file may come from anywhere: its steps are a plain table of these columns
  sqlite3_stmt* st = nullptr;
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db.sql,
                            ("SELECT count(*) FROM " + std::string(kSchema) +
                             ".sqlite_master WHERE name='steps' AND type<>'table'").c_str(),
                            -1, &st, nullptr);
  const bool plain = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 0;
  sqlite3_finalize(st);
  if (plain) {
    // Preparing the query is enough to prove that all seven columns exist; no row is read.
    rc = sqlite3_prepare_v2(db.sql, ("SELECT unit, seq, tab, kind, oldrow, newrow, image FROM " + steps + " LIMIT 0").c_str(),
                            -1, &st, nullptr);
    sqlite3_finalize(st);
  }
  if (rc != SQLITE_OK || !plain) {
    UnitsExec(db.sql, std::string("DETACH DATABASE ") + kSchema);
    LastError().file = path;
    return BDE_HEADERCORRUPT;
  }
  // Both functions keep the address of db, so it must stay in place for as long as this connection
  // can fire the triggers. The -1 below lets bde_unit_values take any number of values, as the
  // last call of a wide table is shorter.
  sqlite3_create_function(db.sql, "bde_unit_step", 4, SQLITE_UTF8, &db, StepFn, nullptr, nullptr);
  sqlite3_create_function(db.sql, "bde_unit_values", -1, SQLITE_UTF8, &db, ValuesFn, nullptr, nullptr);
  // A REPLACE that deletes a row in its way fires the delete trigger only so.
  UnitsExec(db.sql, "PRAGMA recursive_triggers=ON");
  // Set before the loop, because AddUnitTriggers does nothing while it is false. Tables attached
  // earlier get their triggers here.
  db.unitsOn = true;
  for (auto& [key, t] : db.tables)
    if (t->driver == Driver::Paradox)
      if (uint16_t r = AddUnitTriggers(db, *t)) return r;
  return BDE_OK;
}

uint16_t AddUnitTriggers(Database& db, Table& t) {
  if (!db.unitsOn || t.driver != Driver::Paradox || t.unitTriggers) return BDE_OK;
  // statements prepared before would run without the triggers
  db.inserts.Clear();
  db.plainInserts.Clear();
  static const struct {
    char kind;
    const char* event;
  } kEvents[] = {{'I', "INSERT"}, {'U', "UPDATE"}, {'D', "DELETE"}};
  for (const auto& e : kEvents) {
    // A temporary trigger belongs to this connection and is not written into the table's database.
    // It runs after the change, when the new row number is settled, yet can still read the old
    // values through OLD.
    const std::string sql = "CREATE TEMP TRIGGER " + TriggerName(t, e.kind) + " AFTER " + e.event + " ON " + t.sqlName +
                            " BEGIN " + TriggerBody(t, e.kind) + " END";
    if (UnitsExec(db.sql, sql) != SQLITE_OK) {
      DropUnitTriggers(db, t);
      LastError().table = t.fullPath;
      return FromSqlite(db.sql, sqlite3_errcode(db.sql));
    }
  }
  t.unitTriggers = true;
  return BDE_OK;
}

void DropUnitTriggers(Database& db, Table& t) {
  if (t.driver != Driver::Paradox || t.schema.empty()) return;
  // IF EXISTS lets this also clear a set of which only some triggers were created.
  for (char kind : {'I', 'U', 'D'}) UnitsExec(db.sql, "DROP TRIGGER IF EXISTS temp." + TriggerName(t, kind));
  t.unitTriggers = false;
}

uint16_t NewUnit(Database& db, uint32_t& unit) {
  unit = 0;
  if (uint16_t rc = StartUnitRecord(db)) return rc;
  // 0 means the record has not been looked at yet. It is also the number that stands for no unit,
  // or for every unit, so it is not given out.
  if (db.nextUnit == 0) {
    // numbers go on after those the record holds
    sqlite3_stmt* st = nullptr;
    int64_t highest = 0;
    if (sqlite3_prepare_v2(db.sql, ("SELECT max(unit), max(seq) FROM " + std::string(kSchema) + ".steps").c_str(), -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      highest = sqlite3_column_int64(st, 0);
      // Step numbers must also go on above the stored ones, or a new change would sort below an
      // older one and be undone too late. An empty record gives null, read as 0, and the units
      // then start at 1.
      db.nextStep = std::max(db.nextStep, sqlite3_column_int64(st, 1));
    }
    sqlite3_finalize(st);
    if (highest < 0 || highest >= 0xFFFFFFF0) highest = 0;
    db.nextUnit = static_cast<uint32_t>(highest) + 1;
  }
  unit = db.nextUnit++;
  // After the highest 32-bit number the counter wraps to 0, which is skipped.
  if (db.nextUnit == 0) db.nextUnit = 1;
  return BDE_OK;
}

uint16_t EndUnit(Database& db, uint32_t unit, bool takeBack) {
  if (uint16_t rc = StartUnitRecord(db)) return rc;
  const std::string forget = "DELETE FROM " + std::string(kSchema) + ".steps" + (unit ? " WHERE unit=?" : "");
  const int64_t unitNumber = unit;
  if (!takeBack) {
    // Without a unit number the statement has no mark, so no row number may be passed either.
    const int rc = RunBound(db, forget, {}, unit ? &unitNumber : nullptr, unit ? 1 : 0);
    if (rc != SQLITE_OK) return FromSqlite(db.sql, rc);
    return EndDbaseUnit(db, unit, false);
  }
  std::vector<StoredStep> steps;
  if (uint16_t rc = ReadSteps(db, unit, steps)) {
    LastError().file = db.folder + BDE_UNITS_FILE_NAME;
    return rc;
  }
  // every table first: none is attached inside the transaction below
  std::map<std::string, std::shared_ptr<Table>> tables;
  for (const StoredStep& s : steps) {
    // Keyed in upper case, so a.db and A.DB share one table and one map of moved rows. A missing
    // file is kept as an empty entry and not looked up again.
    const std::string key = Upper(s.table);
    if (tables.count(key)) continue;
    std::shared_ptr<Table> t;
    if (uint16_t rc = StepTable(db, s.table, t)) return rc;
    tables[key] = t;
  }
  const uint32_t current = db.unit;
  // The triggers fire for the undo statements too; with a current unit they would record the undo
  // as new changes.
  db.unit = 0;  // taking back records nothing
  int rc = UnitsExec(db.sql, "BEGIN");
  std::map<std::string, std::map<int64_t, int64_t>> moved;
  for (size_t i = 0; rc == SQLITE_OK && i < steps.size(); ++i) {
    const std::shared_ptr<Table>& t = tables[Upper(steps[i].table)];
    if (t) rc = TakeBackStep(db, *t, steps[i], moved[Upper(steps[i].table)]);
  }
  // Deleted in the same transaction as the undo: if anything fails, both the changes and their
  // record remain, and the unit can be tried again.
  if (rc == SQLITE_OK) rc = RunBound(db, forget, {}, unit ? &unitNumber : nullptr, unit ? 1 : 0);
  if (rc == SQLITE_OK) rc = UnitsExec(db.sql, "COMMIT");
  // Worked out before the rollback, which would replace the connection's error details.
  const uint16_t result = rc == SQLITE_OK ? BDE_OK : FromSqlite(db.sql, rc);
  if (!sqlite3_get_autocommit(db.sql)) UnitsExec(db.sql, "ROLLBACK");
  db.unit = current;
  // Done after a failure as well as after success, for every table that was found.
  for (auto& [key, t] : tables)
    if (t) NoteLocalWrite(*t);
  if (result != BDE_OK) return result;
  // The dBASE journals are played back only once the Paradox part is committed. If this part
  // fails, the error is returned although the Paradox steps are already undone and forgotten.
  return EndDbaseUnit(db, unit, true);
}

UnitChange::UnitChange(Database& db) : db_(db) {
  // Opens nothing without a current unit or when a transaction is already running. Finish then
  // hands back the statement's outcome unchanged, and whoever began that transaction ends it.
  if (db.unit == 0 || !db.unitsOn || db.transaction || !sqlite3_get_autocommit(db.sql)) return;
  // Steps left from an earlier statement would otherwise be written with this one and count toward
  // its limit.
  db.pendingSteps.clear();
  db.pendingBytes = 0;
  const int rc = UnitsExec(db.sql, "BEGIN");
  if (rc != SQLITE_OK) {
    begun_ = FromSqlite(db.sql, rc);
    return;
  }
  open_ = true;
}

UnitChange::~UnitChange() {
  // Reached with an open transaction when Finish was not called, as on an early return or
  // exception. Any code but BDE_OK makes Finish roll back.
  if (open_) Finish(BDE_EXCEPTION);
}

uint16_t UnitChange::Finish(uint16_t rc) {
  if (!open_) return rc;
  // Cleared first, so that the destructor does not end the transaction a second time.
  open_ = false;
  if (rc == BDE_OK) {
    sqlite3_stmt* st = nullptr;
    int r = sqlite3_prepare_v2(db_.sql,
                               ("INSERT INTO " + std::string(kSchema) +
                                ".steps(unit, seq, tab, kind, oldrow, newrow, image) VALUES(?,?,?,?,?,?,?)").c_str(),
                               -1, &st, nullptr);
    for (const UnitStep& s : db_.pendingSteps) {
      if (r != SQLITE_OK) break;
      sqlite3_bind_int64(st, 1, s.unit);
      sqlite3_bind_int64(st, 2, s.seq);
      // SQLITE_STATIC avoids a copy: the pending steps stay untouched until after the statement is
      // finalized.
      sqlite3_bind_text(st, 3, s.table.data(), static_cast<int>(s.table.size()), SQLITE_STATIC);
      sqlite3_bind_text(st, 4, &s.kind, 1, SQLITE_STATIC);
      sqlite3_bind_int64(st, 5, s.oldRow);
      sqlite3_bind_int64(st, 6, s.newRow);
      if (s.image.empty()) sqlite3_bind_null(st, 7);
      else sqlite3_bind_blob(st, 7, s.image.data(), static_cast<int>(s.image.size()), SQLITE_STATIC);
      r = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_.sql);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Commits the row changes and their steps together. A statement that changed no rows has no
    // steps and simply commits.
    if (r == SQLITE_OK) r = UnitsExec(db_.sql, "COMMIT");
    if (r != SQLITE_OK) rc = FromSqlite(db_.sql, r);
  }
  // Still open here means the statement failed, a step could not be written or the commit did not
  // go through. The row changes then go as well, so no change stays without its record.
  if (!sqlite3_get_autocommit(db_.sql)) UnitsExec(db_.sql, "ROLLBACK");
  db_.pendingSteps.clear();
  db_.pendingBytes = 0;
  return rc;
}

}  // namespace bde
