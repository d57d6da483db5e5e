// The table object every table of the program derives from: up to three
// cursors on one Paradox or dBASE table opened with the right indexes
// (created or extended from the definitions the derived type supplies),
// writes by generated SQL or, in direct mode, through the engine's record
// operations, new IDs, table and record locks, empty and pack.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/day_number.h"
#include "core/short_str.h"
#include "core/storable_object.h"
#include "db/tables/db_record.h"
#include "outside/bde/bde_api.h"

class TFieldDef;

// Table flags.
enum : uint16_t {
  kTableNoOpen = 0x0001,
  kTableCreateIfMissing = 0x0002,
  kTableAlwaysCreate = 0x0004,
  kTableDbase = 0x0008,
  kTableOem = 0x0010,
  kTableReadOnly = 0x0020,
  kTableDirect = 0x0040,
  kTableServer = 0x0080,
};

// The keys whose server locks stand for the whole table's (no record has
// them): its write lock (one holder) and its read lock (shared by readers),
// either keeping the other holders' changes of the table out.
constexpr int32_t kServerTableLockKey = -1;
constexpr int32_t kServerTableReadLockKey = -2;
// The journal's numbering lock, a key no record has either: one holder,
// and no table lock (the other work places go on writing meanwhile).
constexpr int32_t kServerNumberingLockKey = -3;
inline int32_t ServerTableLockKey(uint16_t lockType) {
  return lockType == BDE_READLOCK ? kServerTableReadLockKey : kServerTableLockKey;
}

// Results of InsertRecord and AppendRecord.
enum : int { kInsertOk = 0, kInsertFailed = 1, kInsertKeyViolation = 2, kInsertLocked = 3 };

// Scans: the callback answers true to stop.
using TRecordCallback = std::function<bool(TDbRecord& record)>;

class TDbTable : public TStorableObject {
 public:
  // Opens unless kTableNoOpen; Open creates when kTableCreateIfMissing.
  // Derived types that supply definitions call Construct from their own
  // constructor (virtual calls reach them only from there).
  TDbTable(hBdeDb database, const ShortStr& name, uint16_t flags);
  ~TDbTable() noexcept(false) override;
  // The open at construction; false when it failed.
  bool Construct();

  virtual bool Open(bool createIfMissing);
  virtual void Close();
  virtual void SetDatabase(hBdeDb database, bool readOnly);
  virtual bool EmptyAsk();
  virtual bool Empty();
  virtual bool DeleteRecord(TDbRecord& record, bool notify);
  virtual bool UpdateRecord(TDbRecord& record);
  virtual int AppendRecord(TDbRecord* record);
  // Gives the row held in the cursor's record buffer the new ID when it
  // carries the old one (the repair's renumbering of duplicated IDs); the
  // tables that can do it override it.
  virtual bool Renumber(hBdeCur, void*, int32_t /*newId*/, int32_t /*oldId*/) { return false; }
  virtual TDbRecord* FindByKey(int32_t id, int32_t recordKind);
  virtual int32_t KeyToSeqNo(int32_t id);
  virtual bool UnlockTable();
  virtual TDbRecord* NewRecord(TPositionContext& context);
  virtual TFieldDef* FieldDescriptors();
  virtual bool IndexDescriptors(int index, uint16_t& count, bool& unique, int maximum, ShortStr& keyExpression);
  virtual int InsertRecord(TDbRecord& record);
  virtual void Flush() {}
  virtual void OnDbError(uint16_t) {}
  virtual void MarkChanged() { Changed = 1; }
  virtual int CompareRecords(TDbRecord*, TDbRecord*) { return 255; }
  virtual bool AcceptField(const BdeFieldDesc&) { return true; }
  // A blank record of the derived type (for its definitions); nil in the base.
  virtual TDbRecord* BlankRecord() { return nullptr; }

  bool PostRecord(TDbRecord* record);
  int32_t LastNewId() const { return LastNewIdValue; }
  hBdeCur ReadingCursor() const { return Cursors[ReadingCursorNumber]; }
  hBdeCur Cursor0() const { return Cursors[0]; }
  bool DbCheck(uint16_t result);
  void DbException();
  uint32_t GetRecordCount();
  TDbRecord* FirstRecord();
  TDbRecord* LastRecord();
  TDbRecord* NextRecord(TDbRecord& record);
  TDbRecord* PriorRecord(TDbRecord& record);
  void StepToNextRecord(TDbRecord*& record);
  int32_t ScanRecords(const TRecordCallback& callback);
  int32_t ScanRecordsFrom(hBdeCur cursor, const TRecordCallback& callback, int32_t recordKind);
  bool PositionToRecord(hBdeCur cursor, TDbRecord& record);
  // Key searches and ranges by the key fields a record writes.
  bool SeekRecordKey(hBdeCur cursor, TDbRecord& record, uint16_t fields, uint16_t length);
  TDbRecord* FindByRecordKey(TDbRecord& record);
  bool SetRangeByRecords(hBdeCur cursor, TDbRecord& low, uint16_t fields, uint16_t length, TDbRecord& high);
  bool ResetRange();
  // dBASE tables only (true for Paradox): sorted onto themselves by the
  // named fields (the list ends at an empty name or after lastIndex).
  bool SortInPlace(const std::vector<ShortStr>& names, int lastIndex);
  void TableLanguageDriver(ShortStr& out);
  // The largest ID (0 for an empty table or one without a key); none when
  // it could not be read (the engine's error shown): numbering must not go
  // on from a guess.
  std::optional<int32_t> MaxId();
  // SELECT MAX(field) FROM the table (0 when it holds no rows, and for a
  // table that does not exist when absentIsEmpty); none when it could not be
  // read (the engine's error shown).
  std::optional<int32_t> ColumnMaximum(const std::string& sqlTable, const std::string& field,
                                       bool absentIsEmpty = false);
  // The largest of several such readings (SQL table name, field), made as
  // one statement; none when they could not be read as one (nothing shown:
  // the caller then reads them one by one, with their own errors).
  std::optional<int32_t> ColumnsMaximum(const std::vector<std::pair<std::string, std::string>>& columns);
  void SqlTableName(ShortStr& out);
  void TableFileName(ShortStr& out);
  uint16_t FieldNumber(const ShortStr& name) const;
  bool KeyFieldValue(TPositionContext& context, int32_t& id);
  uint16_t IntegerFieldType() const { return DriverKind == 1 ? BDE_FLD_INT16 : BDE_FLD_INT32; }
  uint16_t MoneyFieldType() const { return DriverKind == 1 ? BDE_FLD_BCD : BDE_FLD_FLOAT; }
  void SetQuiet(bool on) { Quiet = on; }
  bool IsStructureOk() const { return StructureMatches != 0; }
  bool IsOpenReadOnly();
  bool IsTableShared();
  void SetServerTable(bool on);
  bool IsServerTable() const { return (Flags & kTableServer) != 0; }
  bool IsDirectMode() const { return (Flags & kTableDirect) != 0; }
  // On: the table numbers its new records itself (direct mode, reopened).
  // Off: back to the shared numbering, which goes on past the numbers given
  // meanwhile unless countedPast says the caller has counted past them
  // already (CountPastOwnNumbers, while its table locks kept the others out).
  void SetOwnNumbering(bool on, bool countedPast = false);
  // The shared numbering past every number the tables hold; told when it
  // could not be.
  static bool CountPastOwnNumbers();
  void SetKeepGivenIds(bool on) { KeepGivenIds = on; }
  // The table's write lock; on the server the lock of kServerTableLockKey.
  bool LockTable(bool noAsk);
  // The table's read lock: nobody else changes the table while it is held
  // (on the server the same lock as the write lock).
  bool LockTableForReading(bool noAsk);
  bool UnlockTableForReading();
  // The record's lock. With fresh given, also the row as read under the
  // lock, a new record of the table's kind (nil when it is gone): what
  // another work place saved after the record was read shows there.
  bool LockRecord(TDbRecord& record, ShortStr* holder, int holderLength,
                  std::unique_ptr<TDbRecord>* fresh = nullptr);
  bool UnlockRecord(TDbRecord& record);
  // The engine's persistent table lock: the table to this session alone
  // (LockExclusive answers true at once for a dBASE table; the one of any
  // kind takes it there too).
  bool LockExclusive();
  bool LockExclusiveOfAnyKind();
  // Gives back what LockExclusiveOfAnyKind took (on dBASE only that).
  bool ReleaseExclusive();
 private:
  // Gives back what LockExclusive took (on dBASE nothing).
  bool ReleaseLockExclusive();
  bool TakeTableLock(bool noAsk, uint16_t lockType);
  bool ReleaseTableLock(uint16_t lockType);
 public:
  bool CanLockExclusive();
  bool CloseExclusive();
  bool ReopenAndRelease();
  bool PackTableObject();
  bool ExecSql(const char* sql, int32_t id);
  // A raw change: an undo log running meanwhile cannot take it back.
  bool ExecSqlText(const char* sql);
  // A raw change with the statement that takes it back.
  bool ExecSqlWithUndo(const std::string& sql, const std::string& undoSql);
  // The row with the key deleted as it is (no cascade of a derived table).
  bool DeleteRowById(int32_t id, bool notify = true);
  // The row written back with its own key (after its deletion was undone).
  bool RestoreRecord(TDbRecord& record);
  uint16_t ExecSqlLocal(const char* sql);
  uint16_t PrepareSql(const char* sql, uint32_t liveness, hBdeStmt& statement);
  // A SELECT with its answer in a cursor: the engine's result, nothing shown.
  uint16_t ExecStaticQuery(const std::string& sql, hBdeCur& cursor);
  bool OpenQuery(const char* sql, hBdeCur& cursor);
  void ForceRereadCursors();
  // Inside an engine transaction the cursors of this connection re-list
  // their rows at their next use anyway (each statement marks its table
  // written, the commit or rollback marks all): while deferred, the forced
  // re-reads after each write wait for EndDeferredRereads, which does one.
  void BeginDeferredRereads() { ++DeferRereads; }
  void EndDeferredRereads();

  // Field transfer by name (SQL pairs when the context has a pair list,
  // the engine buffer otherwise).
  bool GetFieldRaw(TPositionContext& c, const ShortStr& name, uint16_t size, void* out);
  bool PutFieldRaw(TPositionContext& c, const ShortStr& name, const void* bytes);
  bool GetStringField(TPositionContext& c, const ShortStr& name, ShortStr& out);
  bool PutStringField(TPositionContext& c, const ShortStr& name, const ShortStr& text);
  bool GetDateField(TPositionContext& c, const ShortStr& name, DayNumber& out);
  // As GetDateField, but a blank field is a good read giving kNoDate; false
  // only when the field cannot be read or its date cannot be decoded.
  bool ReadDateField(TPositionContext& c, const ShortStr& name, DayNumber& out);
  bool PutDateField(TPositionContext& c, const ShortStr& name, DayNumber day);
  bool GetIntFieldByName(TPositionContext& c, const ShortStr& name, int32_t& out);
  bool PutIntFieldByName(TPositionContext& c, const ShortStr& name, int32_t value);
  bool GetSmallIntField(TPositionContext& c, const ShortStr& name, int16_t& out);
  bool PutWordField(TPositionContext& c, const ShortStr& name, uint16_t value);
  bool GetMoneyField(TPositionContext& c, const ShortStr& name, int64_t& out);
  bool PutMoneyField(TPositionContext& c, const ShortStr& name, int64_t hundredths);
  bool PutFloatField(TPositionContext& c, const ShortStr& name, double value);
  bool GetLogicalField(TPositionContext& c, const ShortStr& name, bool& out);
  bool PutLogicalField(TPositionContext& c, const ShortStr& name, bool flag);

  // Whether the cursor a field is read through gives a dBASE table's numbers
  // as the file's text: the table's own cursors and a live answer (a cursor
  // on the file) do; the static answer of a query over it is a table of the
  // engine's own, which holds them binary.
  bool NumbersAsFileText(const TPositionContext& c) const;
  // True when the engine keeps the table's strings in code page 866.
  bool TableCharsetIsOem();

  hBdeDb Database = 0;
  ShortStr KeyFieldName;
  ShortStr TableName;
  std::vector<BdeFieldDesc> FieldDescs;
  hBdeCur Cursors[3] = {0, 0, 0};
  uint8_t DriverKind = 1;
  uint16_t KeyFieldNumber = 0;
  uint8_t KeyIndexNumber = 1;
  int32_t LastNewIdValue = 0;
  uint8_t Changed = 0;
  uint16_t Flags = 0;
  ShortStr IndexNames[3];
  uint8_t ReadingCursorNumber = 0;
  int32_t WarnOnLoss = 1;
  int32_t OwnCounter = 0;
  bool OwnCounterRead = false;  // OwnCounter read from the table since numbering began
  uint8_t HasAutoIncrement = 0;
  uint16_t MemoFieldNumber = 0;
  uint8_t OwnNumbering = 0;
  uint8_t KeepGivenIds = 0;
  int DeferRereads = 0;
  bool RereadPending = false;
  uint16_t NumberingWork = 0;
  uint8_t StructureMatches = 1;
  uint8_t Quiet = 0;
  int DbaseExclusiveHolds = 0;  // persistent locks LockExclusiveOfAnyKind took on dBASE

 private:
  // The name for SQL, with the driver's extension added when asked to.
  void SqlNameWithExtension(ShortStr& out, bool withExtension);
  hBdeStmt KeptInsert = 0;
  std::vector<ShortStr> KeptInsertColumns;
  // The table name and driver the kept statement was made for.
  ShortStr KeptInsertTable;
  uint8_t KeptInsertDriver = 0;
  std::vector<BdeParam> InsertParams;
  // The pairs of the last row inserted, kept for their room (taken by an
  // insert while it runs, so an insert within one builds its own).
  std::vector<TSqlPair> SparePairs;
  // The last failed statement was refused for another holder's lock, that
  // holder named in its box: the statement's text is not shown after it.
  bool RefusedForHolder = false;

 protected:
  // The cursor's current record as a record object of the derived type.
  TDbRecord* ReadCurrent(hBdeCur cursor, int32_t recordKind);
  // The row in the buffer (read from the cursor) as a record object.
  TDbRecord* RecordFromBuffer(hBdeCur cursor, std::vector<uint8_t>& buffer, const BdeRecProps& props,
                              int32_t recordKind);

 private:
  bool OpenCursorStep(bool createIfMissing, bool& created, bool& createIndexes);
  bool CreateTable();
  bool CreateMissingIndexes();
  bool SwitchCursorsToIndexes(bool& anyMissing);
  // Reads the next (or prior) record of cursor 0 into a record object.
  TDbRecord* ReadNeighbour(bool forward);
  bool FillKeyBuffer(hBdeCur cursor, TDbRecord& record, std::vector<uint8_t>& buffer);
  int DirectWrite(TDbRecord& record, bool insert);
  // keyFirst: the key's pair (its value the record's ID) leads unless a
  // field writes the key itself.
  bool BuildPairs(TDbRecord& record, std::vector<TSqlPair>& pairs, bool keyFirst = false);
  std::string InsertStatementText(const std::vector<TSqlPair>& pairs);
  // Runs a local insert through the table's kept statement (a "?" a value,
  // prepared once for its column list, the row's values bound): the engine's
  // answer, or BDE_INVALIDPARAM/BDE_INVALIDHNDL when the row was not run
  // (the values cannot be bound, the statement is gone): the text way then.
  uint16_t RunKeptInsert(const std::vector<TSqlPair>& pairs);
  void FreeKeptInsert();
  bool RunChange(const std::string& sql, int32_t id, bool notify);
  // The writes themselves, without the undo log's record of them.
  bool WriteRecordChange(TDbRecord& record);
  int WriteNewRecord(TDbRecord& record);
  // The text of a statement that failed, after its engine's box (none
  // after a refusal that named the holder).
  void ShowFailedStatement(const std::string& sql);
  bool ExpectedIndex(int index, BdeIndexDesc& out);
};
