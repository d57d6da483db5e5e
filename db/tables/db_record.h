// The record object base: a row of a table in memory with its ID, owning
// table, position and lock, and the one write operation (WriteFields) that
// serves engine buffers, key searches and SQL name/value pairs alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/short_str.h"
#include "core/storable_object.h"
#include "outside/bde/bde_api.h"

class TDbTable;
class TFieldDef;

// A value of an SQL statement as what it is (a BDE_PARAM_* kind): bound to
// a kept statement, or written out as its literal (SqlLiteralOf).
struct TSqlValue {
  uint16_t Kind = BDE_PARAM_TEXT;
  int64_t Number = 0;  // whole: the value; money: hundredths
  std::string Text;    // text: its characters (1251); number: its digits
};

// The value as an SQL literal, whole however long (a text of 255 characters
// with its quotes doubled is longer than a short string).
std::string SqlLiteralOf(const TSqlValue& value);
// A value is the same as the literal it is written as.
inline bool operator==(const TSqlValue& value, std::string_view literal) { return SqlLiteralOf(value) == literal; }

// One name/value pair of an SQL statement.
struct TSqlPair {
  ShortStr Name;
  TSqlValue Value;
};

enum : uint16_t {
  kContextKeyOnly = 0x0001,      // only the key fields are wanted
  kContextFreshBuffer = 0x0004,  // the buffer was freshly initialised
};

// What travels between a table and a record during one transfer.
struct TPositionContext {
  BdeRecProps RecProps{};
  void* Buffer = nullptr;
  hBdeCur Cursor = 0;
  uint16_t Flags = 0;
  int32_t RecordKind = 0;                 // the caller's record kind on reads
  std::vector<TSqlPair>* Pairs = nullptr; // present while SQL is built
};

// IDs of records.
constexpr int32_t kNewRecordId = -1;
constexpr int32_t kNoIdAvailable = -2;

class TDbRecord : public TStorableObject {
 public:
  TDbRecord();
  // Reads the ID from the table's key field when a context is given.
  TDbRecord(TDbTable* table, TPositionContext* context);
  ~TDbRecord() noexcept(false) override;

  virtual bool Init();
  virtual bool Unlock();
  // The table's field definitions (built front-first); nil when none.
  virtual TFieldDef* FieldList() { return nullptr; }
  virtual bool IndexDescriptors(int index, uint16_t& count, bool& unique, int maximum, ShortStr& keyExpression);
  virtual bool WriteFields(TDbTable* table, TPositionContext& context);
  // True when already locked; otherwise the table's record lock.
  virtual bool Lock(ShortStr* holder, int holderLength);

  int32_t Position = -1;
  TDbTable* Table = nullptr;
  int32_t Locked = 0;
  int32_t Id = kNewRecordId;
  std::vector<uint8_t> SavedBuffer;
};

void CopyRecordIdentity(TDbRecord& to, const TDbRecord& from);
inline int32_t GetRecordId(const TDbRecord& record) { return record.Id; }
inline void SetRecordId(TDbRecord& record, int32_t id) { record.Id = id; }
bool SameRecord(const TDbRecord* a, const TDbRecord* b);
// Mode 0 warns "view only", mode 1 "cannot edit", other modes say nothing.
bool LockRecordOrWarn(TDbRecord& record, TRootObject* owner, int mode);
void SaveRecordBuffer(TDbRecord& record, const void* buffer, uint16_t size);
bool RestoreRecordBuffer(const TDbRecord& record, const TDbTable* table, void* buffer, uint16_t size);
void FreeSavedBuffer(TDbRecord& record);
