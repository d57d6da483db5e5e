// A table of every field form the accounting tables use, shared by the
// tests and the peer process: ID key, a name, a day, a money sum, a float
// quantity, a logical flag and a 16-bit count.
#pragma once

#include "db/engine/table_structure.h"
#include "db/tables/db_table.h"

struct TSampleValues {
  ShortStr Name;
  DayNumber Day = kNoDate;
  int64_t Sum = 0;
  double Quantity = 0;
  bool Flag = false;
  uint16_t Count = 0;
};

class TSampleRecord : public TDbRecord {
 public:
  TSampleRecord() = default;
  TSampleRecord(TDbTable* table, TPositionContext* context);
  TFieldDef* FieldList() override;
  bool IndexDescriptors(int index, uint16_t& count, bool& unique, int maximum, ShortStr& keyExpression) override;
  bool WriteFields(TDbTable* table, TPositionContext& context) override;

  TSampleValues Values;
  bool ReadOk = true;
  // Paradox money as binary-coded decimal with this many places (2 or 4).
  uint16_t MoneyPlaces = 2;
  bool WithIndexes = true;
};

class TSampleTable : public TDbTable {
 public:
  TSampleTable(hBdeDb database, const ShortStr& name, uint16_t flags, bool withIndexes = true,
               uint16_t moneyPlaces = 2);
  TDbRecord* NewRecord(TPositionContext& context) override;
  TDbRecord* BlankRecord() override;
  void Flush() override { ++Flushes; }

  bool WithIndexes;
  uint16_t MoneyPlaces;
  int Flushes = 0;
};

// IDs for SQL-mode inserts from a counter of this process (the shared event
// table stands in later); every saved result is counted.
void InstallCountingIds(int32_t first);
extern int32_t NextTestId;
extern int SavedEventResults;
