// bde_bench [count]: the engine (lvbde32.dll, bound by ordinal as the program
// binds it) against SQLite used directly, on journal-shaped records (default
// 100,000; LV_BENCH_COUNT in the environment when no count is given). Each
// step is timed on both sides in this one run and printed as the engine's
// time divided by SQLite's: the aim is every ratio within 2. Both sides keep
// the durable setting of the engine's table files (a rollback journal,
// synchronous=FULL) and money as whole hundredths; the last steps total
// 1,000,000 money values of 0.10, which must come to exactly 100000.00.
// Not a test: nothing here passes or fails on time.
#include "outside/bde/bde_loader.h"
#include <sqlite3.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The engine's entry points, filled by LoadEngine in main. EngineSide calls through this table, so
// nothing of it may run before the load succeeds.
bde::EngineEntries e;

// Seconds from the performance counter. Its frequency is fixed while the system runs, so it is
// asked once; only differences between two results mean anything.
double Now() {
  static LARGE_INTEGER freq = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(freq.QuadPart);
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of('\\'));
}

// Clears one level only: files directly in the folder go, subfolders are skipped, and the folder
// itself goes only if it is then empty. A missing folder is no error.
void RemoveFiles(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((dir + "\\" + fd.cFileName).c_str());
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  RemoveDirectoryA(dir.c_str());
}

std::string FreshFolder() {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  std::string dir = std::string(tmp) + "lvbde_bench_" + std::to_string(GetCurrentProcessId());
  // a run that was ended left its folder, and Wine gives process IDs again
  RemoveFiles(dir);
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

// One journal record: number, date, number in the day, comment, accounts, sum.
struct Journal {
  int32_t number;
  int year, month, day;
  int16_t inDay;
  char comment[41], debit[21], credit[21];
  double sum;
};

// Builds the row from its number alone, so both sides insert identical data with nothing stored
// between steps. Record 12345 is dated 26.10.2024, is number 45 in its day, has debit 55, credit
// 60/4 and sum 124.45. Days stop at 28, so the date exists in every month.
Journal Record(int32_t i) {
  Journal r{};
  r.number = i;
  r.year = 2024;
  r.month = 1 + i % 12;
  r.day = 1 + i % 28;
  r.inDay = static_cast<int16_t>(i % 100);
  snprintf(r.comment, sizeof r.comment, "\xCF\xF0\xE8\xF5\xEE\xE4 %d", i);  // "Приход N"
  snprintf(r.debit, sizeof r.debit, "%d", 50 + i % 20);
  snprintf(r.credit, sizeof r.credit, "60/%d", i % 7);
  // Runs from 1.00 to 1000.99 in steps of a hundredth, so no record has a zero sum.
  r.sum = (i % 100000) / 100.0 + 1;
  return r;
}

// Values are put between quotes without escaping, which works because Record never produces a
// quote. Both sides use this text; the direct side first scales the sum to hundredths.
std::string InsertSql(const char* table, const Journal& r) {
  char sql[512];
  snprintf(sql, sizeof sql,
           "INSERT INTO %s (OPER_NUMB, MDATE, NUMINDATE, MCOMMENT, DEBIT, CREDIT, MSUM) "
           "VALUES (%d, '%02d.%02d.%04d', %d, '%s', '%s', '%s', %.2f)",
           table, r.number, r.day, r.month, r.year, r.inDay, r.comment, r.debit, r.credit, r.sum);
  return sql;
}

// Shared by J1 and J2. The column order sets the field numbers used with the cursors, counted from
// 1: OPER_NUMB is 1 and MSUM is 7. The primary key is what the key and range reads rely on.
const char* kCreate =
    "(OPER_NUMB INT, MDATE DATE, NUMINDATE SMALLINT, MCOMMENT CHARACTER(40), DEBIT CHARACTER(20), "
    "CREDIT CHARACTER(20), MSUM DECIMAL(20,2), PRIMARY KEY (OPER_NUMB))";
const char* kTurnover = "SELECT DEBIT, SUM(MSUM) FROM %s GROUP BY DEBIT";
constexpr int kMoneySeed = 15625;     // rows of 0.10 written one by one,
constexpr int kMoneyDoublings = 6;    // then doubled: 1,000,000 rows
// 15625 shifted left by 6 is 15625 x 64 = 1,000,000.
constexpr int kMoneyRows = kMoneySeed << kMoneyDoublings;

// ------------------------------------------------------------ the engine --
struct EngineSide {
  hBdeDb db = 0;
  // Falls at the first failure and is never raised again. The long loops stop on it, and main
  // turns it into the exit code.
  bool ok = true;

  // Only the first failure is printed, since later ones usually just follow from it.
  void Check(uint16_t rc, const char* what) {
    if (rc != BDE_OK && ok) { fprintf(stderr, "engine: %s: 0x%04X\n", what, rc); ok = false; }
  }
  // Goes through the full life of a statement each time: allocate, prepare, execute, free.
  // InsertBySql therefore measures parsing for every row, as sqlite3_exec does on the other side.
  void Sql(const std::string& text) {
    hBdeStmt st = 0;
    Check(e.BdeQAlloc(db, &st), "alloc");
    Check(e.BdeQPrepare(st, text.c_str()), "prepare");
    Check(e.BdeQExec(st, nullptr), text.c_str());
    e.BdeQFree(&st);
  }
  hBdeCur Open(const char* table) {
    hBdeCur cur = 0;
    Check(e.BdeOpenTable(db, table, nullptr, nullptr, nullptr, 0, BDE_READWRITE, BDE_SHARED, BDE_XLT_FIELD, 0, &cur),
          "open");
    return cur;
  }
  // The record size is asked from the cursor, so the same helper fits both tables and query
  // results, whose layouts differ.
  std::vector<uint8_t> Buffer(hBdeCur cur) {
    BdeCursorProps p{};
    e.BdeGetCursorProps(cur, &p);
    return std::vector<uint8_t>(p.recordSize);
  }

  // Neither this loop nor InsertPrepared opens a transaction, so the cost of making every single
  // row durable is part of the step on SQLite's side and is not hidden by batching here.
  void InsertByCursor(int n) {
    hBdeCur cur = Open("J1");
    std::vector<uint8_t> buf = Buffer(cur);
    for (int i = 1; i <= n && ok; ++i) {
      Journal r = Record(i);
      // One buffer serves all rows, so it is initialised again before the fields of the next one
      // are put in.
      e.BdeInitRecord(cur, buf.data());
      int32_t date = 0;
      e.BdeDateEncode(static_cast<uint16_t>(r.month), static_cast<uint16_t>(r.day), static_cast<int16_t>(r.year), &date);
      uint8_t bcd[BDE_BCD_SIZE];
      // 20 digits with 2 decimals must agree with DECIMAL(20,2) in kCreate.
      e.BdeBcdFromFloat(&r.sum, 20, 2, bcd);
      e.BdePutField(cur, 1, buf.data(), &r.number);
      e.BdePutField(cur, 2, buf.data(), &date);
      e.BdePutField(cur, 3, buf.data(), &r.inDay);
      e.BdePutField(cur, 4, buf.data(), r.comment);
      e.BdePutField(cur, 5, buf.data(), r.debit);
      e.BdePutField(cur, 6, buf.data(), r.credit);
      e.BdePutField(cur, 7, buf.data(), bcd);
      Check(e.BdeInsertRecord(cur, BDE_NOLOCK, buf.data()), "insert");
    }
    e.BdeCloseCursor(&cur);
  }

  void InsertBySql(int n) {
    for (int i = 1; i <= n && ok; ++i) Sql(InsertSql("J2", Record(i)));
  }

  // Reads every row once in scattered order and returns the sum of MSUM, which main compares with
  // the direct side. Scattering keeps the reads from simply following the order of insertion.
  double ReadByKey(int n) {
    hBdeCur cur = Open("J1");
    std::vector<uint8_t> key = Buffer(cur), buf = Buffer(cur);
    double total = 0;
    for (int i = 1; i <= n && ok; ++i) {
      // With 100,000 records the keys go 7920, 15839, 23758 and so on. 7919 is prime, so unless n
      // is a multiple of it each key from 1 to n comes up exactly once. The product is taken in 64
      // bits because it passes the 32-bit range when i is a little over 271,000.
      int32_t k = static_cast<int32_t>(static_cast<int64_t>(i) * 7919 % n + 1);
      e.BdeInitRecord(cur, key.data());
      e.BdePutField(cur, 1, key.data(), &k);
      Check(e.BdeGetRecordForKey(cur, 0, 1, 0, key.data(), buf.data()), "key");
      uint8_t bcd[BDE_BCD_SIZE];
      double v = 0;
      e.BdeGetField(cur, 7, buf.data(), bcd, nullptr);
      e.BdeBcdToFloat(bcd, &v);
      total += v;
    }
    e.BdeCloseCursor(&cur);
    return total;
  }

  double ReadRange(int n) {
    hBdeCur cur = Open("J1");
    std::vector<uint8_t> low = Buffer(cur), high = Buffer(cur), buf = Buffer(cur);
    // The division comes first and both bounds are included: 100,000 records give 25000 to 75000,
    // which is 50001 rows. DirectSide must use the same expressions or the sums differ.
    int32_t lo = n / 4, hi = n / 4 * 3;
    e.BdeInitRecord(cur, low.data());
    e.BdeInitRecord(cur, high.data());
    e.BdePutField(cur, 1, low.data(), &lo);
    e.BdePutField(cur, 1, high.data(), &hi);
    // One key field on each side, both ends inclusive, to match BETWEEN in the direct query.
    Check(e.BdeSetRange(cur, 1, low.data(), 1, 1, high.data(), 1), "range");
    double total = 0;
    // Any code other than BDE_OK ends the loop, an error as well as the end of the range; rows
    // lost that way show up in the comparison of sums.
    while (e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
      uint8_t bcd[BDE_BCD_SIZE];
      double v = 0;
      e.BdeGetField(cur, 7, buf.data(), bcd, nullptr);
      e.BdeBcdToFloat(bcd, &v);
      total += v;
    }
    e.BdeCloseCursor(&cur);
    return total;
  }

  // 1,000,000 rows of 0.10 in table M: the first ones through the cursor in
  // one transaction, the rest by copying the table onto itself.
  void FillMoney() {
    // No primary key here: each doubling copies the IDs along with the money, so they repeat.
    Sql("CREATE TABLE \"M.DB\" (ID INT, MSUM DECIMAL(20,2))");
    hBdeCur cur = Open("M");
    std::vector<uint8_t> buf = Buffer(cur);
    uint8_t bcd[BDE_BCD_SIZE];
    double tenth = 0.10;
    // Every row holds the same value, so it is converted once outside the loop.
    e.BdeBcdFromFloat(&tenth, 20, 2, bcd);
    Check(e.BdeBeginTran(db), "begin");
    for (int32_t i = 1; i <= kMoneySeed && ok; ++i) {
      e.BdeInitRecord(cur, buf.data());
      e.BdePutField(cur, 1, buf.data(), &i);
      e.BdePutField(cur, 2, buf.data(), bcd);
      Check(e.BdeInsertRecord(cur, BDE_NOLOCK, buf.data()), "money insert");
    }
    Check(e.BdeCommitTran(db), "commit");
    e.BdeCloseCursor(&cur);
    // Each pass reads the table and appends what it read: 15625, 31250, 62500 and so on up to
    // 1,000,000 after six passes.
    for (int k = 0; k < kMoneyDoublings; ++k) Sql("INSERT INTO M (ID, MSUM) SELECT ID, MSUM FROM M");
  }

  // The SUM column is fetched as a double and the count as a 32-bit integer, unlike MSUM in a
  // table, which is fetched as BCD. A query that gives no cursor answers 0, which main's exact
  // check rejects.
  double MoneySum() {
    hBdeCur cur = 0;
    Check(e.BdeQExecDirect(db, "SELECT SUM(MSUM), COUNT(*) FROM M", &cur), "money sum");
    if (!cur) return 0;
    std::vector<uint8_t> buf = Buffer(cur);
    double total = 0;
    int32_t count = 0;
    if (e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
      e.BdeGetField(cur, 1, buf.data(), &total, nullptr);
      e.BdeGetField(cur, 2, buf.data(), &count, nullptr);
    }
    // Only reported here; a wrong number of rows fails the run through the sum checked in main.
    if (count != kMoneyRows) fprintf(stderr, "engine: %d money rows\n", count);
    e.BdeCloseCursor(&cur);
    return total;
  }

  // Adds up the group totals, so the result equals the sum of the whole table and can be checked
  // as one number. Record yields 20 debit accounts, 50 to 69, hence at most 20 groups.
  double Turnover() {
    char sql[128];
    snprintf(sql, sizeof sql, kTurnover, "J1");
    hBdeCur cur = 0;
    Check(e.BdeQExecDirect(db, sql, &cur), "group by");
    if (!cur) return 0;
    std::vector<uint8_t> buf = Buffer(cur);
    double total = 0;
    while (e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
      double v = 0;
      e.BdeGetField(cur, 2, buf.data(), &v, nullptr);
      total += v;
    }
    e.BdeCloseCursor(&cur);
    return total;
  }
};

// ------------------------------------------------------ SQLite directly --
struct DirectSide {
  sqlite3* db = nullptr;

  // The message is allocated by SQLite and has to go back through sqlite3_free, which accepts
  // null.
  void Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      fprintf(stderr, "sqlite: %s: %s\n", sql.c_str(), err ? err : "");
      sqlite3_free(err);
    }
  }
  // The key is a separate unique index and not INTEGER PRIMARY KEY, which in SQLite would make it
  // the rowid. A lookup thus goes through the index and then to the row. RTRIM makes text
  // comparisons ignore trailing spaces.
  void Open(const std::string& file) {
    sqlite3_open(file.c_str(), &db);
    // the engine keeps its tables the same way: durable, money in hundredths
    Exec("PRAGMA journal_mode=PERSIST; PRAGMA synchronous=FULL");
    for (const char* t : {"J1", "J2"}) {
      Exec(std::string("CREATE TABLE ") + t + " (OPER_NUMB INTEGER, MDATE TEXT, NUMINDATE INTEGER, "
           "MCOMMENT TEXT COLLATE RTRIM, DEBIT TEXT COLLATE RTRIM, CREDIT TEXT COLLATE RTRIM, MSUM INTEGER)");
      Exec(std::string("CREATE UNIQUE INDEX ") + t + "_key ON " + t + "(OPER_NUMB)");
    }
  }

  // The statement is compiled once and rebound for each row, the counterpart of filling a record
  // buffer through an open cursor. Without BEGIN, each step commits on its own.
  void InsertPrepared(int n) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO J1 VALUES (?,?,?,?,?,?,?)", -1, &st, nullptr);
    for (int i = 1; i <= n; ++i) {
      Journal r = Record(i);
      char date[16];
      snprintf(date, sizeof date, "%04d-%02d-%02d", r.year, r.month, r.day);
      sqlite3_bind_int(st, 1, r.number);
      // SQLITE_TRANSIENT makes SQLite copy the text at once, so the binding does not depend on
      // these locals, which last for one pass of the loop.
      sqlite3_bind_text(st, 2, date, -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 3, r.inDay);
      sqlite3_bind_text(st, 4, r.comment, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 5, r.debit, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 6, r.credit, -1, SQLITE_TRANSIENT);
      // Adding 0.5 rounds instead of cutting: 1.15 * 100 comes out just under 115 in binary, and
      // plain truncation would store 114.
      sqlite3_bind_int64(st, 7, static_cast<int64_t>(r.sum * 100 + 0.5));
      sqlite3_step(st);
      // A statement that has been stepped must be reset before its parameters can be bound again.
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  }

  void InsertBySql(int n) {
    for (int i = 1; i <= n; ++i) {
      Journal r = Record(i);
      // InsertSql prints the scaled sum with two decimals, so 1.15 goes in as 115.00; the INTEGER
      // affinity of the column stores that as the integer 115.
      r.sum *= 100;  // the hundredths
      Exec(InsertSql("J2", r));
    }
  }

  // Every column of the row is fetched, as the engine fills a whole record.
  static double RowValues(sqlite3_stmt* st) {
    // The text lengths are added up and tested at the end so that the fetched strings are used.
    // The date is text in every row, so the total is above zero and the sum is returned.
    size_t text = 0;
    for (int c = 0; c < 7; ++c) {
      if (sqlite3_column_type(st, c) == SQLITE_TEXT) text += strlen(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
      else sqlite3_column_int64(st, c);
    }
    // Columns count from 0 here, so 6 is MSUM, which the engine side calls field 7.
    return text ? static_cast<double>(sqlite3_column_int64(st, 6)) / 100.0 : 0;
  }

  double ReadByKey(int n) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM J1 WHERE OPER_NUMB = ?", -1, &st, nullptr);
    double total = 0;
    for (int i = 1; i <= n; ++i) {
      // The same key sequence as EngineSide::ReadByKey, so both sides look rows up in the same
      // order.
      sqlite3_bind_int(st, 1, static_cast<int32_t>(static_cast<int64_t>(i) * 7919 % n + 1));
      if (sqlite3_step(st) == SQLITE_ROW) total += RowValues(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return total;
  }

  double ReadRange(int n) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM J1 WHERE OPER_NUMB BETWEEN ? AND ? ORDER BY OPER_NUMB", -1, &st, nullptr);
    sqlite3_bind_int(st, 1, n / 4);
    sqlite3_bind_int(st, 2, n / 4 * 3);
    double total = 0;
    while (sqlite3_step(st) == SQLITE_ROW) total += RowValues(st);
    sqlite3_finalize(st);
    return total;
  }

  double Turnover() {
    sqlite3_stmt* st = nullptr;
    // The sum runs over whole hundredths and is exact. Dividing by 100.0 matters: dividing by the
    // integer 100 would drop the hundredths.
    sqlite3_prepare_v2(db, "SELECT DEBIT, SUM(MSUM) / 100.0 FROM J1 GROUP BY DEBIT", -1, &st, nullptr);
    double total = 0;
    while (sqlite3_step(st) == SQLITE_ROW) total += sqlite3_column_double(st, 1);
    sqlite3_finalize(st);
    return total;
  }

  void FillMoney() {
    Exec("CREATE TABLE M (ID INTEGER, MSUM INTEGER)");
    sqlite3_stmt* st = nullptr;
    // Prepared after the table exists, since compiling the statement needs it.
    sqlite3_prepare_v2(db, "INSERT INTO M VALUES (?, ?)", -1, &st, nullptr);
    Exec("BEGIN");
    for (int i = 1; i <= kMoneySeed; ++i) {
      sqlite3_bind_int(st, 1, i);
      // 0.10 in hundredths.
      sqlite3_bind_int64(st, 2, 10);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    Exec("COMMIT");
    sqlite3_finalize(st);
    // When source and target are the same table, SQLite first sets the selected rows aside, so a
    // pass does not read its own new rows and doubles the table exactly.
    for (int k = 0; k < kMoneyDoublings; ++k) Exec("INSERT INTO M SELECT * FROM M");
  }

  double MoneySum() {
    sqlite3_stmt* st = nullptr;
    // The integer total is 10,000,000, and dividing it by 100.0 gives exactly 100000.
    sqlite3_prepare_v2(db, "SELECT SUM(MSUM) / 100.0 FROM M", -1, &st, nullptr);
    double total = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_double(st, 0) : 0;
    sqlite3_finalize(st);
    return total;
  }
};

// Runs the step once and returns wall-clock seconds. A step's own result comes out through the
// variables its lambda captures.
template <typename F>
double Time(F&& f) {
  double t0 = Now();
  f();
  return Now() - t0;
}

// A direct time of zero prints a ratio of 0.00 instead of dividing by it. The mark above 2 is for
// the reader and does not touch the exit code.
void Report(const char* step, double engine, double direct) {
  printf("%-34s engine %8.3f s  sqlite %8.3f s  ratio %5.2f%s\n", step, engine, direct,
         direct > 0 ? engine / direct : 0.0, direct > 0 && engine / direct > 2.0 ? "  (above 2)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  // the count: the argument, else LV_BENCH_COUNT (for "./lv bench"), else 100,000
  const char* env = getenv("LV_BENCH_COUNT");
  // An empty LV_BENCH_COUNT counts as unset.
  int n = argc > 1 ? atoi(argv[1]) : env && *env ? atoi(env) : 100000;
  // Also catches text that is not a number, which atoi turns into 0. With 8 records the range step
  // still covers keys 2 to 6.
  if (n < 8) n = 8;
  bde::WriteEngineFolderToRegistry(ProgramFolder());
  if (bde::LoadEngine(e) != BDE_OK) { fprintf(stderr, "engine not loaded\n"); return 1; }
  std::string folder = FreshFolder();
  EngineSide eng;
  hBdeSession session = 0;
  // Order matters from here: the engine is initialised, then a session, a database handle and its
  // folder, and only then the tables, which are created through that handle.
  eng.Check(e.BdeInit(BDE_INTERFACE_VERSION), "init");
  eng.Check(e.BdeStartSession("Bench", &session, nullptr), "session");
  eng.Check(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &eng.db), "database");
  eng.Check(e.BdeSetDirectory(eng.db, folder.c_str()), "folder");
  eng.Sql(std::string("CREATE TABLE \"J1.DB\" ") + kCreate);
  eng.Sql(std::string("CREATE TABLE \"J2.DB\" ") + kCreate);
  DirectSide direct;
  // The SQLite file lies in the same folder as the engine's tables, so both sides write to the
  // same disk and one cleanup covers both.
  direct.Open(folder + "\\direct.sqlite");
  if (!eng.ok) return 1;

  // both sides must come to the same figure, to the hundredth
  auto ExpectSame = [&](double ours, double theirs, const char* what) {
    // Rounds both to whole hundredths first, because adding many doubles leaves tiny differences
    // that depend on the order: the groups and the scattered keys add in different orders.
    if (static_cast<int64_t>(ours * 100 + 0.5) == static_cast<int64_t>(theirs * 100 + 0.5)) return;
    fprintf(stderr, "%s differ\n", what);
    eng.ok = false;
  };
  printf("bde_bench: %d journal records\n", n);
  double a, b, x = 0, y = 0;
  // This step fills J1, which the key, range and turnover steps read, so it has to come first. J2
  // serves only the generated SQL.
  a = Time([&] { eng.InsertByCursor(n); });
  b = Time([&] { direct.InsertPrepared(n); });
  Report("insert through the cursor", a, b);
  a = Time([&] { eng.InsertBySql(n); });
  b = Time([&] { direct.InsertBySql(n); });
  Report("insert by generated SQL", a, b);
  a = Time([&] { x = eng.ReadByKey(n); });
  b = Time([&] { y = direct.ReadByKey(n); });
  Report("read each record by key", a, b);
  ExpectSame(x, y, "key sums");
  a = Time([&] { x = eng.ReadRange(n); });
  b = Time([&] { y = direct.ReadRange(n); });
  Report("read half the records by a range", a, b);
  ExpectSame(x, y, "range sums");
  a = Time([&] { x = eng.Turnover(); });
  b = Time([&] { y = direct.Turnover(); });
  Report("turnover by GROUP BY", a, b);
  ExpectSame(x, y, "turnovers");
  a = Time([&] { eng.FillMoney(); });
  b = Time([&] { direct.FillMoney(); });
  Report("fill 1,000,000 money rows", a, b);
  a = Time([&] { x = eng.MoneySum(); });
  b = Time([&] { y = direct.MoneySum(); });
  Report("SUM of 1,000,000 money values", a, b);
  printf("%-34s engine %.2f  sqlite %.2f  %s\n", "the sum of 1,000,000 x 0.10", x, y,
         x == 100000.0 ? "exact" : "NOT EXACT");
  // 100000 is exactly representable as a double, so the comparison needs no tolerance. Only the
  // engine's sum decides.
  if (x != 100000.0) eng.ok = false;

  // Both sides let go of their files before the folder is cleared, since Windows normally refuses
  // to delete a file that is still open.
  sqlite3_close(direct.db);
  e.BdeExit();
  RemoveFiles(folder);
  return eng.ok ? 0 : 1;
}
