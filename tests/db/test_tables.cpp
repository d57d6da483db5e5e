// The sample table of the database layer's tests.
#include "tests/db/test_tables.h"

#include "db/tables/event_ids.h"

int32_t NextTestId = 1;
int SavedEventResults = 0;

namespace {
// Hands out a block of count IDs and returns its first: with NextTestId 5 and count 3 it returns 5
// and leaves 8.
int32_t CountingId(const ShortStr&, int32_t count) {
  int32_t id = NextTestId;
  NextTestId += count;
  return id;
}
bool CountResult(const ShortStr&, int32_t, uint16_t) {
  ++SavedEventResults;
  return true;
}
}  // namespace

void InstallCountingIds(int32_t first) {
  NextTestId = first;
  SavedEventResults = 0;
  // Starting from a fresh set drops whatever services were installed before, so only the two below
  // are replaced.
  TableIdServices = TTableIdServices{};
  TableIdServices.AllocateEventId = &CountingId;
  TableIdServices.SaveEventResult = &CountResult;
}

TSampleRecord::TSampleRecord(TDbTable* table, TPositionContext* context) : TDbRecord(table, context) {
  // Without a row to read from, the values keep their defaults and ReadOk stays true.
  if (!table || !context) return;
  TDbTable& t = *table;
  ReadOk = t.GetStringField(*context, "NAME", Values.Name);
  // The read stands left of &&, so each field is still read after an earlier one failed, while
  // ReadOk keeps the failure.
  ReadOk = t.GetDateField(*context, "DAY", Values.Day) && ReadOk;
  ReadOk = t.GetMoneyField(*context, "SUM", Values.Sum) && ReadOk;
  ReadOk = t.GetFieldRaw(*context, "QTY", sizeof Values.Quantity, &Values.Quantity) && ReadOk;
  ReadOk = t.GetLogicalField(*context, "FLAG", Values.Flag) && ReadOk;
  int16_t count = 0;
  ReadOk = t.GetSmallIntField(*context, "CNT", count) && ReadOk;
  // The field is signed 16-bit: a count of 65535 is read as -1 and the cast turns it back into
  // 65535.
  Values.Count = uint16_t(count);
}

TFieldDef* TSampleRecord::FieldList() {
  // DriverKind 0 gets 32-bit integers and float money; other kinds, and a record without a table,
  // get 16-bit integers and BCD money.
  uint16_t integer = Table && Table->DriverKind == 0 ? BDE_FLD_INT32 : BDE_FLD_INT16;
  uint16_t money = Table && Table->DriverKind == 0 ? BDE_FLD_FLOAT : BDE_FLD_BCD;
  uint16_t moneyWidth = money == BDE_FLD_FLOAT ? 15 : 20;
  // The list is built from its tail: each call gets the list so far, so ID, added last, becomes
  // the head that is returned.
  TFieldDef* list = NewFieldDef("CNT", integer, 0, nullptr, 0, 0);
  list = NewFieldDef("FLAG", BDE_FLD_LOGICAL, 0, list, 0, 0);
  list = NewFieldDef("QTY", BDE_FLD_FLOAT, 15, list, 0, 3);
  list = NewFieldDef("SUM", money, moneyWidth, list, 0, MoneyPlaces);
  list = NewFieldDef("DAY", BDE_FLD_DATE, 0, list, 0, 0);
  list = NewStringFieldDef("NAME", 40, 40, list, 0, 40);
  list = NewFieldDef("ID", BDE_FLD_INT32, 0, list, kFieldIsKey, 0);
  return list;
}

bool TSampleRecord::IndexDescriptors(int index, uint16_t& count, bool& unique, int, ShortStr& keyExpression) {
  keyExpression = ShortStr();
  // Without indexes even index 0 is refused, so the table gets no primary key from here.
  if (!WithIndexes) return false;
  switch (index) {
    case 0: count = 1; unique = true; return true;   // the primary key: ID
    case 1: count = 1; unique = false; return true;  // ID again, for key searches
    case 2: count = 2; unique = false; return true;  // NAME
    default: return false;
  }
}

bool TSampleRecord::WriteFields(TDbTable* table, TPositionContext& context) {
  if (!TDbRecord::WriteFields(table, context)) return false;
  // For a key-only context the base class's part is enough; the sample values are not written.
  if (context.Flags & kContextKeyOnly) return true;
  TDbTable& t = *table;
  // Unlike the reading above, writing stops at the first field that fails.
  return t.PutStringField(context, "NAME", Values.Name) && t.PutDateField(context, "DAY", Values.Day) &&
         t.PutMoneyField(context, "SUM", Values.Sum) && t.PutFloatField(context, "QTY", Values.Quantity) &&
         t.PutLogicalField(context, "FLAG", Values.Flag) && t.PutWordField(context, "CNT", Values.Count);
}

TSampleTable::TSampleTable(hBdeDb database, const ShortStr& name, uint16_t flags, bool withIndexes,
                           uint16_t moneyPlaces)
    : TDbTable(database, name, flags), WithIndexes(withIndexes), MoneyPlaces(moneyPlaces) {}

TDbRecord* TSampleTable::NewRecord(TPositionContext& context) {
  auto* record = new TSampleRecord(this, &context);
  // The settings belong to the table; FieldList and IndexDescriptors read them from the record, so
  // each new record needs its copy.
  record->MoneyPlaces = MoneyPlaces;
  record->WithIndexes = WithIndexes;
  return record;
}

TDbRecord* TSampleTable::BlankRecord() {
  auto* record = new TSampleRecord();
  // The default constructor is given no table, and FieldList needs it to choose the field types by
  // DriverKind.
  record->Table = this;
  record->MoneyPlaces = MoneyPlaces;
  record->WithIndexes = WithIndexes;
  return record;
}
