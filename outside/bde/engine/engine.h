// Inner model of the engine: sessions, databases (one SQLite connection each),
// tables reached through that connection, cursors, statements. Paradox-kind
// tables are SQLite files (NAME.DB) attached to the connection; dBASE-kind
// tables are .DBF files reached through the "lvdbf" virtual-table module, so
// cursors and SQL work the same way over both. Not thread-safe: the program
// calls the engine from its user-interface thread only.
#pragma once
#include "outside/bde/bde_api.h"
#include <sqlite3.h>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace bde {

// ------------------------------------------------------------ limits -------
constexpr int kMaxFields = 1024;         // fields per table
constexpr int kMaxStringWidth = 255;     // Paradox alpha / dBASE character
constexpr int kMaxAttached = 120;        // below SQLITE_MAX_ATTACHED (125)
constexpr uint32_t kMaxRecordSize = 0xFFFF;  // record sizes and offsets travel as 16 bits
constexpr int kMaxIndexes = 256;         // indexes of one Paradox table
// Lookaside of each connection: slots sized as SQLite's default, ten times
// as many, since a database keeps dozens of statements prepared.
constexpr int kLookasideSlotSize = 1200;
constexpr int kLookasideSlots = 1000;

enum class Driver { Paradox, Dbase, Memory };

const char* DriverName(Driver d);

struct FieldDef {
  std::string name;
  uint16_t type = 0, subType = 0;
  int16_t units1 = 0, units2 = 0;
  // Record buffer layout: one blank flag byte, then the value.
  uint16_t nullOffset = 0, offset = 0, length = 0;
};

struct IndexDef {
  std::string name;                // Paradox secondary name / dBASE tag
  uint16_t id = 0;
  bool primary = false, unique = false;
  std::vector<uint16_t> fields;    // field numbers from 1
  std::string expr;                // dBASE key expression (kept, not evaluated)
};

struct TableMeta {
  std::vector<FieldDef> fields;
  std::vector<IndexDef> indexes;
  uint16_t recordSize = 0;
  int codePage = 1251;             // native code page of the table's strings
  // Offsets and record size from the types; false when the record would be
  // larger than kMaxRecordSize (the layout is then not to be used).
  bool Layout();
  int FieldByName(const std::string& name) const;  // 1-based, 0 when absent
  const IndexDef* IndexByName(const std::string& name) const;
  const IndexDef* Primary() const;
};

// Byte length of a field's value in a record buffer.
uint16_t ValueLength(uint16_t type, int16_t units1);

// ---------------------------------------------------------- error state ----
struct ErrorContext {
  std::string file, table, field, user, folder, drive;
  uint16_t code = 0;               // the code the message below belongs to
  std::string message;             // UTF-8; replaces the code's own text when set
};
uint16_t Fail(uint16_t code);                     // clears context, returns code
ErrorContext& LastError();
uint16_t FromSqlite(sqlite3* db, int rc);         // SQLite result -> engine code
// The code with a message of its own for this failure (UTF-8).
uint16_t FailWithMessage(uint16_t code, const char* utf8);

// -------------------------------------------------------------- values -----
int32_t DateToDays(int year, int month, int day); // engine date: 1 = 1 Jan 0001
constexpr int32_t kLastDay = 3652059;            // 31 Dec 9999
bool DaysToDate(int32_t days, int& year, int& month, int& day);
std::string DaysToIso(int32_t days);              // "YYYY-MM-DD" (storage form)
bool IsoToDays(const std::string& iso, int32_t& days);
bool IsoToDays(const char* iso, size_t size, int32_t& days);
bool BcdFromDouble(double v, int precision, int places, uint8_t* bcd);
bool BcdToDouble(const uint8_t* bcd, double& v);

// Money (BCD) fields are stored exactly, as whole multiples of 10^-scale
// (scale = the field's decimals, at most 18) in a 64-bit integer: put, get,
// SQL arithmetic and sums do not pass through binary fractions.
constexpr int kMaxMoneyScale = 18;
int MoneyScale(const FieldDef& f);
std::string MoneyDivisor(const FieldDef& f);  // "100.0" for two decimals
// The BCD value as a count of 10^-scale units (rounded half away from zero
// when the BCD has more places); false when it does not fit 64 bits.
bool BcdToScaled(const uint8_t* bcd, int scale, int64_t& value);
// The count as a BCD of the given precision and places (false: too many digits).
bool BcdFromScaled(int64_t value, int scale, int precision, int places, uint8_t* bcd);
// Exact decimal text ("-12.345") as a count of 10^-scale units.
bool DecimalTextToScaled(const std::string& text, int scale, int64_t& value);

// ---------------------------------------------------------- code pages -----
// The code pages a table's strings may be kept in (437, 866, 1251): single
// bytes each, so a conversion never makes a text longer. A table file that
// names another is refused.
bool KnownCodePage(int codePage);
// Converts between single-byte code pages through UTF-16; loss is reported
// when a character has no exact counterpart.
std::string ConvertCodePage(const std::string& text, int from, int to, bool* loss);
std::string ToUtf8(const std::string& text, int codePage);
std::string FromUtf8(const std::string& utf8, int codePage, bool* loss);
// FromUtf8 of the text up to its first zero byte, written into out and cut
// to room bytes; the count written.
size_t FromUtf8Into(const char* text, int codePage, char* out, size_t room);

// --------------------------------------------------------- formats ---------
struct SessionFormats {
  BdeDateFormat date{".", 1, 1, 0, 1, 1};
  BdeTimeFormat time{':', 0, "AM", "PM", 1, 0};
  BdeNumberFormat number{'.', ',', 2, 1};
};
std::string FormatDate(int32_t days, const BdeDateFormat& f);
bool ParseDate(const std::string& text, const BdeDateFormat& f, int32_t& days);

// ------------------------------------------------------------ locks --------
}  // namespace bde
#include "outside/bde/engine/locks.h"
#include "outside/bde/engine/insert_cache.h"
#include "outside/bde/engine/plain_insert.h"
#include "outside/bde/engine/translation_cache.h"
namespace bde {

// ------------------------------------------------------------ objects ------
struct Session;
struct Database;
class DbfUnit;
struct Cursor;

// One table as the connection sees it.
struct Table {
  Driver driver = Driver::Paradox;
  std::string fullPath;            // file name (upper-case key in the database)
  std::string sqlName;             // e.g. s3.data or temp.dbf_2 or temp.mem_4
  std::string schema;              // attached schema for Paradox files
  TableMeta meta;
  bool temporary = false;          // deleted when its last cursor closes
  int openCursors = 0;
  std::shared_ptr<LockFile> locks; // nil for in-memory tables
  int64_t lastVersion = -1;        // data_version seen by the change check
  int64_t localWrites = 0;         // writes by this connection (change check)
};

// The limits a database sets on each statement (0: none) and the
// statement's use of them so far (statement_limits.h).
struct StatementLimits {
  uint32_t timeMs = 0, kiloSteps = 0, bytes = 0;
  bool running = false;            // a statement is under way
  uint32_t startedAt = 0, progressCalls = 0;
  int64_t memoryAtStart = 0;
  bool hit = false;                // the statement under way went past one
};

struct Database {
  uint32_t handle = 0;
  Session* session = nullptr;
  sqlite3* sql = nullptr;
  std::string folder;              // working folder, with trailing backslash
  std::string commitFolder;        // folder of the main database's file; empty: in memory
  std::string defaultDriver = "PARADOX";
  bool readOnly = false;
  bool folderOnly = false;         // every table file directly inside folder (a server's own)
  bool transaction = false;        // the program's own, begun by BdeBeginTran
  size_t rangeReadBytes = 0;       // records a range just set reads with its row list (RangeReadBytes)
  std::map<std::string, std::shared_ptr<Table>> tables;  // by upper full path
  int nextSchema = 1, nextVtab = 1, nextMem = 1;
  InsertCache inserts;             // cleared before a detach and the close
  PlainInserts plainInserts;       // likewise
  TranslationCache translations;   // checked against the tables at each use
  StatementLimits limits;
  // A client's statements (BDE_PROP_DB_CLIENTSQL): checked by the
  // connection's authorizer while checkingClient is set, that is while the
  // statement's own SQL is compiled, not the engine's work around it.
  bool clientSql = false;
  bool checkingClient = false;
  DbfUnit* dbfUnit = nullptr;      // the dBASE writes of the connection (its module's, dbf_undo.h)
};

struct Session {
  uint32_t handle = 0;
  std::string name, privateDir, netUser;
  SessionFormats formats;
  int lockRetrySeconds = 0;
  std::unique_ptr<PrivateFolderLock> privateLock;
};

// Engine-wide state (engine_state.cpp).
struct EngineState {
  bool initialised = false;
  uint32_t nextHandle = 1;
  std::map<uint32_t, std::unique_ptr<Session>> sessions;
  std::map<uint32_t, std::unique_ptr<Database>> databases;
  std::map<uint32_t, std::unique_ptr<Cursor>> cursors;
  std::map<uint32_t, std::unique_ptr<struct Statement>> statements;
  Session* current = nullptr;
};
EngineState& State();
Session* CurrentSession();
Database* FindDatabase(hBdeDb h);
Cursor* FindCursor(hBdeCur h);

// ---------------------------------------------------------- table files ----
// Resolves a table name (plain, with extension, or a path) against the
// database's folder and driver: the full file name and the driver.
// With folderOnly a name that leaves the folder is refused (false).
// mayVary (when given) is set when the answer may change while the tables
// the connection holds stay the same: it depended on which table files
// exist, or on the current folder of the process.
bool ResolveTableName(Database& db, const std::string& name, const char* driver,
                      std::string& fullPath, Driver& kind, bool* mayVary = nullptr);
// The table as the connection sees it (attaching or mounting it); 0 or a code.
uint16_t AcquireTable(Database& db, const std::string& fullPath, Driver kind,
                      std::shared_ptr<Table>& out);
void ReleaseTable(Database& db, const std::shared_ptr<Table>& t);
void ForgetTable(Database& db, const std::string& fullPath);  // detach / unmount
uint16_t CreateTableFile(Database& db, const std::string& fullPath, Driver kind,
                         const TableMeta& meta, bool overwrite);
uint16_t CreateMemoryTable(Database& db, const TableMeta& meta, std::shared_ptr<Table>& out);
uint16_t DeleteTableFiles(Database& db, const std::string& fullPath, Driver kind);
uint16_t AddIndexToTable(Database& db, Table& t, const IndexDef& index);
uint16_t DropPrimaryIndex(Database& db, Table& t);
uint16_t AlterTableFields(Database& db, Table& t, const std::vector<FieldDef>& add,
                          const std::vector<std::string>& drop);
uint16_t CopyRows(Database& db, Table& from, Table& to, const std::string& orderBy = {});
uint16_t PackTableFile(Database& db, Table& t);
uint16_t SortTableFile(Database& db, Table& t, const std::vector<uint16_t>& fields, bool desc);
int64_t TableDataVersion(Database& db, Table& t);
void NoteLocalWrite(Table& t);
std::string QuoteIdent(const std::string& name);
// Attaches a Paradox-kind file as the schema; SQLite's result.
int AttachFile(sqlite3* db, const std::string& path, const std::string& schema);
std::string QuoteText(const std::string& text);  // an SQL string literal

// Read-only databases: a table of the database itself (not temporary, not in
// memory, not in the session's private folder) may not be changed through
// one. RefuseChange answers 0 or the "insufficient rights" code with a
// message that says why.
bool IsOwnTable(Database& db, const std::string& fullPath, Driver kind);
uint16_t RefuseChange(Database& db, const std::string& fullPath, Driver kind);
// A change of the table's rows while another session holds a table lock on
// it (read or write): BDE_LOCKED with the holder in the error context.
// The check and the change are one step: the change is marked open from the
// check on (the mark goes with the transaction, or outside one with the
// OpenChange, after the write), so no table lock begins in between.
class OpenChange {
 public:
  OpenChange() = default;
  OpenChange(const OpenChange&) = delete;
  OpenChange& operator=(const OpenChange&) = delete;
  ~OpenChange() { if (locks_) locks_->EndOneStepChange(); }

 private:
  friend uint16_t RefuseLockedByOther(Database& db, Table& t, OpenChange& change);
  std::shared_ptr<LockFile> locks_;
};
uint16_t RefuseLockedByOther(Database& db, Table& t, OpenChange& change);
// The transaction of the database ended (or the database closes): its
// changes no longer keep other sessions' table locks out.
void EndOpenChanges(Database& db);
// The message of a change refused on a read-only cursor or database.
uint16_t ReadOnlyFailure(bool databaseReadOnly, const std::string& table);
// While the program's transaction is open, tables not yet reached by the
// connection cannot be attached (SQLite does not attach inside one) and
// table files are not created or deleted. 0 or the code. (dBASE files,
// written in place, take part through their undo journal: dbf_undo.h.)
uint16_t RefuseInTransaction(Database& db, const char* what);

// The authorizer of a client's statements (client_sql.cpp); its data is the
// Database.
int AuthorizeClientSql(void* database, int action, const char* first, const char* second, const char* schema,
                       const char* trigger);

// Storage column type of a field in SQLite (also the vtab's declaration).
std::string StorageType(const FieldDef& f);

// A name or path handed out whole or not at all: a cut one names another
// file. BDE_INVALIDPARAM (with an empty text where there is room) when it
// does not fit.
uint16_t CopyOutWhole(char* dest, uint32_t size, const std::string& s);

// Value transfer between SQLite and a record buffer. ColumnToBuffer writes
// into a record the caller has zeroed (every reader clears the whole record
// once, not each field again).
void ColumnToBuffer(sqlite3_stmt* st, int col, const FieldDef& f, int codePage, uint8_t* buf);
int BindFromBuffer(sqlite3_stmt* st, int param, const FieldDef& f, int codePage, const uint8_t* buf);

}  // namespace bde
