// The shared event table EVENTNET of a data folder: it hands out record IDs
// unique across every work place and every accounting table (the last USID
// plus one, appended under the table's lock) and keeps the result code of
// each change made under such an ID.
#pragma once

#include <cstdint>
#include <memory>

#include "core/short_str.h"
#include "db/tables/db_table.h"

// Result codes of a row that another writer has not finished yet.
constexpr int32_t kEventPendingA = -1;
constexpr int32_t kEventPendingB = -2;

class TServerEventRecord : public TDbRecord {
 public:
  TServerEventRecord();
  TServerEventRecord(TDbTable* table, TPositionContext* context);
  bool Init() override;
  TFieldDef* FieldList() override;
  bool IndexDescriptors(int index, uint16_t& count, bool& unique, int maximum, ShortStr& keyExpression) override;
  bool WriteFields(TDbTable* table, TPositionContext& context) override;
  bool IsPending() const { return Result == kEventPendingA || Result == kEventPendingB; }

  ShortStr UserName;
  ShortStr TableName;
  int32_t Result = -1;
  bool ReadOk = true;
};

class TServerEventTable : public TDbTable {
 public:
  // Opens EVENTNET in the database's folder (created when missing); nil
  // when it cannot be opened or the engine does not give the user name.
  static std::unique_ptr<TServerEventTable> Create(hBdeDb database, bool readOnly);

  TDbRecord* NewRecord(TPositionContext& context) override;
  TDbRecord* BlankRecord() override;
  static const char* KeyName() { return "USCOD"; }

  // The last row in USID order; nil when the table is empty.
  std::unique_ptr<TServerEventRecord> LastEventRow();
  // The working folder of the database handle.
  ShortStr Folder();

  ShortStr UserName;

 private:
  TServerEventTable(hBdeDb database, uint16_t flags);
};

// The event table of the open database; nil while none is open.
extern std::unique_ptr<TServerEventTable> EventTable;

// The next ID worked out from the data (the seven tables that take IDs from
// the event table), appended as a catching-up row when the event table
// lags behind (under the table's lock, so that work places seeding at once
// add one row); 0 for a read-only event table; kNoIdAvailable (nothing
// added, the engine's error shown) when the tables' IDs could not be read.
int32_t SeedEventTable(TServerEventTable& table);
// After records numbered by their tables themselves: a row appended under
// the table's lock so that the next ID is above every ID the tables hold,
// the rows of the other work places kept. False when it could not be added.
bool CountPastTableIds(TServerEventTable& table);
// A new ID for the table; -1 for EVENTNET itself; -2 when the user gave up
// or the row could not be written.
int32_t AllocateEventId(TServerEventTable& table, const ShortStr& tableName, bool wait);
// Puts the result code into the row of the ID (waits for the table's lock).
bool SaveEventResult(TServerEventTable& table, const ShortStr& tableName, int32_t id, uint16_t result);
bool TrimEventTable(TServerEventTable& table, int32_t lowestKept);
// Deletes the pending rows of the user (every user's when empty).
bool ClearPendingEvents(TServerEventTable& table, const ShortStr& user);
bool EmptyEventTable(TServerEventTable& table);

// The tables whose IDs come from the one counter, as table:key pairs.
extern const char* const kIdTableList;

// The event table's operations become the table layer's ID services.
void InstallEventTableServices();
