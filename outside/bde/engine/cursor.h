// Cursors and statements. A cursor is an ordered list of the row ids of its
// table (rebuilt when the table changed), a position in it, and the ranges,
// filters and blob buffers of the program's calls.
#pragma once
#include "outside/bde/engine/engine.h"
#include <set>
#include <unordered_map>

namespace bde {

struct Filter {
  uint32_t id = 0;
  bool active = false;
  std::string where;  // SQL condition over the table's columns
};

struct Cursor {
  uint32_t handle = 0;
  Database* db = nullptr;
  std::shared_ptr<Table> table;
  bool readOnly = false, exclusive = false, uniDirectional = false;
  uint16_t xltMode = BDE_XLT_FIELD;
  int index = -1;                    // position in table->meta.indexes; -1 natural order
  std::string liveWhere;             // condition of a live answer
  std::string liveAlias;             // the alias that condition uses
  std::string rangeWhere;
  std::vector<Filter> filters;
  uint32_t nextFilter = 1;

  // row list and position: pos indexes rows; crack means "between" pos-1 and pos
  std::vector<int64_t> rows;
  std::unordered_map<int64_t, size_t> rowPos;  // rows inverted; built on the first
  bool rowPosBuilt = false;                    // PositionOf after RowsChanged
  bool dirty = true;
  int64_t seenLocalWrites = -1;
  int64_t seenVersion = -1;
  size_t pos = 0;
  bool crack = true;
  int64_t anchorRowid = 0;           // row to find again after a rebuild
  bool anchorPinned = false;         // anchorRowid was set by a call (insert,
                                     // index switch), not taken from pos

  std::map<std::pair<const void*, uint16_t>, std::string> blobs;
  std::set<int64_t> lockedRows;
  BdeCallback callback = nullptr;
  uint32_t clientData = 0;
  int64_t callbackVersion = -1;
  sqlite3_stmt* readStmt = nullptr;
  std::map<std::string, sqlite3_stmt*> statements;  // searches, read-ahead batches

  // Read-ahead of sequential reads: record buffers of rows near the current
  // one, fetched in one statement. Valid until the row list is rebuilt or
  // the table is written through this connection; tables with memo fields
  // are always read row by row.
  // aheadData holds the record buffers of rows [aheadFrom, aheadTo), one
  // recordSize slot each; aheadHave marks the slots the batch filled.
  std::vector<uint8_t> aheadData;
  std::vector<uint8_t> aheadHave;
  std::string aheadColumns;          // the table's columns, each followed by a comma
  std::vector<sqlite3_value*> aheadKey;  // order key (index fields, rowid) of the
                                         // last batch's last row; empty when unknown
  int hasMemo = -1;                  // -1 not yet known
  int64_t aheadWrites = -1;
  size_t aheadWindow = 0, aheadFrom = 0, aheadTo = 0;  // rows [from, to) of the last batch

  ~Cursor();
  void DropStatements();
  sqlite3_stmt* Statement(const std::string& sql);  // prepared once, reset for reuse
  uint16_t ReadRowAhead(size_t at, void* buf);     // rows[at], through the read-ahead
  bool AheadUsable();                                // false for tables with memo fields
  uint16_t FillAheadAt(size_t at);                   // the batch that holds rows[at]
  bool FillAheadInOrder(size_t from, size_t to);
  uint16_t FillAheadById(size_t from, size_t to);
  uint16_t ListWithFirstRecords();                  // row list and first batch in one walk
  void DropAheadKey();
  void KeepAheadKey(sqlite3_stmt* st);               // from the batch's current row
  std::vector<int> OrderColumns() const;             // result columns of the order key
  bool PositionOf(int64_t rowid, size_t& at);       // the row's place in rows
  void RowsChanged();                               // after any change of rows
  std::string OrderBy() const;
  std::string Where() const;
  // Rebuilds the row list when needed; fetchFirst also reads the first
  // records ahead when the cursor stands at the beginning (a read from the
  // start is the caller's next step); readOn (a range just set: mostly read
  // through) reads the records of the whole list in its walk, up to some
  // megabytes of them.
  uint16_t Refresh(bool force, bool fetchFirst = false, bool readOn = false);
  // How many bytes of records that walk reads at most, for a database opened
  // now: 8 MB, or LVBDE_RANGE_READ_BYTES from the environment, so that the
  // tests reach the walk of the rest after it with a short range.
  static size_t RangeReadBytes();
  int64_t DataVersion();            // TableDataVersion through a kept statement
  uint16_t ReadRow(int64_t rowid, void* buf);
  void Invalidate() { dirty = true; }
  uint32_t Owner() const;           // the session that owns the cursor's locks
  const std::string& User() const;
};

struct Statement {
  uint32_t handle = 0;
  Database* db = nullptr;
  std::string sql;                  // as the program wrote it
  uint32_t liveness = 0;
  bool prepared = false;
  // With parameters: the text around the marks (read at the first run) and,
  // by the shape of a row's values, the key of its plain-insert form (empty:
  // none, the values are written into the text).
  std::vector<std::string> pieces;
  std::unordered_map<std::string, std::string> shapes;
};

// Several reads as one read transaction: each statement outside a
// transaction takes and drops the table file's shared lock on its own (a
// trip to the file server each time). Nothing when one is open already.
class ReadTransaction {
 public:
  explicit ReadTransaction(sqlite3* db)
      : db_(sqlite3_get_autocommit(db) && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK
                ? db : nullptr) {}
  ~ReadTransaction() {
    // a transaction left open would keep the table file's lock from others
    if (db_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;
 private:
  sqlite3* db_;
};

// The connection's mutex held over the reading of a batch: the column values
// the conversion into record buffers looks at stay protected, and the column
// calls inside take it again without waiting. (The engine's own connections
// have no mutex, commit_file.cpp: then it costs nothing.)
class RowMutex {
 public:
  explicit RowMutex(sqlite3* db) : m_(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(m_); }
  ~RowMutex() { sqlite3_mutex_leave(m_); }
  RowMutex(const RowMutex&) = delete;
  RowMutex& operator=(const RowMutex&) = delete;
 private:
  sqlite3_mutex* m_;
};

uint16_t OpenCursorOn(Database& db, std::shared_ptr<Table> t, bool readOnly, bool exclusive,
                      uint16_t xlt, hBdeCur* out, Cursor** made = nullptr);
// Untranslated (translate mode none), a dBASE number field is handed out as
// the text the file holds, its raw width long, not as the double of the
// record buffer: what a field getter writes and the descriptor reports.
bool RawNumberField(const Cursor& c, const FieldDef& f);
uint16_t FieldLengthFor(const Cursor& c, const FieldDef& f);
// An SQL literal of a field value held in a record buffer.
std::string BufferValueLiteral(const Cursor& c, const FieldDef& f, const uint8_t* buf,
                               uint16_t partLen, bool& blank);
// Connection set-up: functions, collations and the DBF module; the
// module's unit of the connection (dbf_undo.h) in *dbfUnit.
int PrepareConnection(sqlite3* db, Session* s, DbfUnit** dbfUnit);

}  // namespace bde
