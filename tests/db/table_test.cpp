// The generic table in one process: SQL names, the name/value pairs records
// write, new IDs (none, zero and given), scans, locks and failed statements.
#include <functional>
#include <memory>
#include <utility>

#include "core/number_text.h"
#include "core/utf8_text_stream.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/tables/event_ids.h"
#include "tests/db/db_fixture.h"
#include "tests/db/largest_id_refusal.h"
#include "tests/db/test_tables.h"

using namespace db_test;

namespace {

class Table : public DbTest {
 protected:
  // The counting IDs are installed after the base set-up, so each test starts numbering at 1
  // unless it installs its own start.
  void SetUp() override {
    DbTest::SetUp();
    InstallCountingIds(1);
  }
  // The pairs a record writes for SQL.
  std::vector<TSqlPair> Pairs(TDbTable& table, TDbRecord& record) {
    // With Pairs set in the context, WriteFields delivers its name and value pairs to this vector,
    // in field order.
    std::vector<TSqlPair> pairs;
    TPositionContext context;
    context.Pairs = &pairs;
    EXPECT_TRUE(record.WriteFields(&table, context));
    return pairs;
  }
  // A failed Construct is recorded but does not end the test, since a function that returns a
  // value cannot use ASSERT; the caller gets the table either way.
  std::unique_ptr<TSampleTable> Make(const char* name, uint16_t flags = kTableCreateIfMissing, bool indexes = true) {
    auto table = std::make_unique<TSampleTable>(db, name, flags, indexes);
    EXPECT_TRUE(table->Construct());
    return table;
  }
  // ASSERT leaves only this helper, so the calling test runs on after a failed insert and its
  // later counts will show it.
  void Append(TDbTable& table, const char* name) {
    TSampleRecord record;
    record.Values.Name = ShortStr(name);
    ASSERT_EQ(table.AppendRecord(&record), kInsertOk);
  }
};

}  // namespace

// The Paradox name stays bare, while the dBASE name needs its extension and therefore quotes,
// because of the dot.
TEST_F(Table, SqlNamesCarryExtensionsOnlyForTheOtherDriver) {
  auto paradox = Make("PLAIN");
  auto dbase = Make("XCHG", kTableCreateIfMissing | kTableDbase, false);
  ShortStr name;
  paradox->SqlTableName(name);
  EXPECT_EQ(name.Str(), "PLAIN");
  dbase->SqlTableName(name);
  EXPECT_EQ(name.Str(), "\"XCHG.DBF\"");
}

TEST_F(Table, InsertsKeepToTheirTableWhenTheDefaultDriverChanges) {
  auto paradox = Make("KEPT");
  auto dbase = Make("KEPTX", kTableCreateIfMissing | kTableDbase, false);
  Append(*paradox, "a");
  Append(*dbase, "b");  // without a date: the blank date goes in as a blank field
  // the kept statements were made under the default driver: they still name
  // the same two tables under the other one
  static const char kDbase[] = "DBASE";
  // The property value is the address of the string passed as 32 bits. The string is static, so
  // the address stays good after the call.
  ASSERT_EQ(Bde().BdeSetProp(db, BDE_PROP_DB_DEFAULTDRIVER, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kDbase))),
            BDE_OK);
  Append(*paradox, "c");
  Append(*dbase, "d");
  // Two rows in each table show that "c" and "d" followed "a" and "b" into their own tables.
  EXPECT_EQ(paradox->GetRecordCount(), 2u);
  EXPECT_EQ(dbase->GetRecordCount(), 2u);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(Table, RecordsWriteEveryFieldAndTheKeyOnlyForDbase) {
  auto paradox = Make("PAIRS");
  auto dbase = Make("DPAIRS", kTableCreateIfMissing | kTableDbase, false);
  TSampleRecord record;
  record.Id = 42;
  record.Values.Name = ShortStr("O'Brien");
  record.Values.Day = EncodeDayNumber(1, 2, 2025);
  // Money is held in hundredths: 1050 is written as 10.5, without a trailing zero.
  record.Values.Sum = 1050;
  record.Values.Flag = true;
  std::vector<TSqlPair> p = Pairs(*paradox, record);
  // Six pairs for Paradox, without the ID; dBASE gets seven with the ID in front, so every later
  // index moves up by one there.
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[0].Name.Str(), "NAME");
  EXPECT_EQ(p[0].Value, "'O''Brien'");
  EXPECT_EQ(p[1].Value, "'01.02.2025'");
  EXPECT_EQ(p[2].Value, "10.5");
  EXPECT_EQ(p[4].Value, "'T'");
  std::vector<TSqlPair> d = Pairs(*dbase, record);
  ASSERT_EQ(d.size(), 7u);
  EXPECT_EQ(d[0].Name.Str(), "ID");
  EXPECT_EQ(d[0].Value, "42");
}

TEST_F(Table, QuantitiesAreWrittenAsThePlainNumberFormatWritesThem) {
  auto table = Make("QTYS");
  // The values include negative zero, a very small fraction and both sides of 1e15, where number
  // formats tend to change. The expected text comes from FloatToTextPlain, so the test holds the
  // two writers together rather than fixing a text.
  for (double quantity : {0.0, -0.0, 1.0, -3.0, 2.5, -0.125, 1e-11, 999999999999999.0, 1e15, -1e15, 123456.0000001}) {
    TSampleRecord record;
    record.Values.Quantity = quantity;
    std::vector<TSqlPair> p = Pairs(*table, record);
    ASSERT_EQ(p.size(), 6u);
    ShortStr want;
    FloatToTextPlain(want, quantity);
    EXPECT_EQ(p[3].Value, want.Str()) << quantity;
  }
}

TEST_F(Table, NoIdAndIdZeroStopTheInsert) {
  auto table = Make("NOID");
  const std::string cannot = Utf8ToAnsi("Невозможно выполнить действие");
  TableIdServices = TTableIdServices{};  // no event table: no ID to give
  TSampleRecord record;
  EXPECT_EQ(table->AppendRecord(&record), kInsertFailed);
  InstallCountingIds(0);  // an ID of 0 is no ID either, never the clock
  EXPECT_EQ(table->AppendRecord(&record), kInsertFailed);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, cannot);
  EXPECT_EQ(Boxes[1].Text, cannot);
  // A failed insert leaves the record marked as new, so it can be tried again.
  EXPECT_EQ(record.Id, kNewRecordId);
  EXPECT_EQ(table->GetRecordCount(), 0u);
}

TEST_F(Table, InsertsTakeEventIdsAndRecordTheirResults) {
  auto table = Make("IDS");
  // The two inserts get 500 and 501, the keys that the rest of the test relies on.
  InstallCountingIds(500);
  Append(*table, "a");
  Append(*table, "b");
  EXPECT_EQ(table->LastNewId(), 501);
  EXPECT_EQ(SavedEventResults, 2);
  EXPECT_EQ(table->MaxId(), 501);
  std::unique_ptr<TDbRecord> first(table->FindByKey(500, 0));
  ASSERT_TRUE(first);
  // Two reads of one row give two objects that must still count as the same record, whereas a
  // record not yet stored equals neither.
  std::unique_ptr<TDbRecord> same(table->FindByKey(500, 0));
  EXPECT_TRUE(SameRecord(first.get(), same.get()));
  TSampleRecord fresh;
  EXPECT_FALSE(SameRecord(&fresh, first.get()));
  std::unique_ptr<TDbRecord> next(table->NextRecord(*first));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Id, 501);
  // Past the last key there is a null result and no error.
  EXPECT_EQ(table->NextRecord(*next), nullptr);
  // The sequence number counts from 0 here, so the second record has 1.
  EXPECT_EQ(table->KeyToSeqNo(501), 1);
  EXPECT_TRUE(table->DeleteRecord(*first, true));
  EXPECT_EQ(table->GetRecordCount(), 1u);
  EXPECT_EQ(table->FindByKey(500, 0), nullptr);
  EXPECT_TRUE(Boxes.empty());
}

namespace {

// Between the look for a key and the read of its row: another work place's
// delete of the row.
std::function<void()> gAfterKeyLook;
decltype(bde::EngineEntries::BdeGetNextRecord) gRealGetNext = nullptr;
// The real read runs first, so the caller receives a row that is gone by the time it looks again.
// The hook is emptied before it is called, so it runs once and reads made by the delete itself do
// not start it again.
uint16_t BDEAPI GetNextThenDelete(hBdeCur cur, uint16_t lock, void* buf, BdeRecProps* props) {
  const uint16_t rc = gRealGetNext(cur, lock, buf, props);
  if (auto meanwhile = std::exchange(gAfterKeyLook, nullptr)) meanwhile();
  return rc;
}

}  // namespace

// A row another work place deletes between the look for its key and its
// read is not found, as if the look had come after the delete: no error.
TEST_F(Table, ARowDeletedJustAfterItsKeyWasFoundIsNotFound) {
  auto table = Make("GONE");
  InstallCountingIds(500);
  Append(*table, "a");
  Append(*table, "b");
  // The real entry must be kept before the swap, since the replacement calls through it.
  gRealGetNext = Bde().BdeGetNextRecord;
  Bde().BdeGetNextRecord = &GetNextThenDelete;
  gAfterKeyLook = [&] { EXPECT_EQ(Sql("DELETE FROM GONE WHERE ID = 500"), BDE_OK); };
  std::unique_ptr<TDbRecord> gone(table->FindByKey(500, 0));
  // Put back before any check, so that the later search for 501 uses the plain engine call.
  Bde().BdeGetNextRecord = gRealGetNext;
  EXPECT_EQ(gAfterKeyLook, nullptr);  // the delete came between
  EXPECT_EQ(gone, nullptr);
  for (const RecordedBox& box : Boxes) ADD_FAILURE() << box.Text;
  std::unique_ptr<TDbRecord> kept(table->FindByKey(501, 0));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Id, 501);
}

TEST_F(Table, AFailedStatementIsShownAndLeavesTheRecord) {
  auto table = Make("DUP");
  Append(*table, "a");
  // Counting starts at 1 again, the key that "a" already has, so the engine refuses the row as a
  // duplicate.
  InstallCountingIds(1);  // the same ID again
  TSampleRecord record;
  EXPECT_EQ(table->AppendRecord(&record), kInsertFailed);
  EXPECT_EQ(record.Id, kNewRecordId);
  ASSERT_FALSE(Boxes.empty());
  // rfind from position 0 tests for a beginning: the box must open with the failed statement.
  EXPECT_EQ(Boxes.back().Text.rfind("INSERT INTO DUP (ID,NAME,", 0), 0u) << Boxes.back().Text;
  EXPECT_EQ(table->GetRecordCount(), 1u);
}

TEST_F(Table, ScansStopWhereAskedAndVisitEverything) {
  auto table = Make("SCAN");
  // An empty table gives -1, the same result as a scan that no record stopped.
  EXPECT_EQ(table->ScanRecords([](TDbRecord&) { return false; }), -1);
  for (const char* n : {"a", "b", "c"}) Append(*table, n);
  int visited = 0;
  EXPECT_EQ(table->ScanRecords([&](TDbRecord&) { ++visited; return false; }), -1);
  EXPECT_EQ(visited, 3);
  // The result is the position counted from 1: "b" is the second of three, so 2.
  EXPECT_EQ(table->ScanRecords([](TDbRecord& r) { return static_cast<TSampleRecord&>(r).Values.Name == "b"; }), 2);
}

TEST_F(Table, TableLocksAndUnlockingWhatIsNotLocked) {
  auto table = Make("TLOCK");
  // Unlocking a table that holds no lock succeeds, so callers can unlock without keeping count.
  EXPECT_TRUE(table->UnlockTable());
  EXPECT_TRUE(table->LockTable(true));
  EXPECT_TRUE(table->UnlockTable());
  Append(*table, "a");
  std::unique_ptr<TDbRecord> record(table->FindByKey(1, 0));
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->Lock(nullptr, 0));
  EXPECT_EQ(record->Locked, 1);
  EXPECT_TRUE(record->Unlock());
  EXPECT_EQ(record->Locked, 0);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(Table, OwnNumberingInDirectModeGoesOnFromTheHighestId) {
  // The first record takes 40 from the counting IDs; the table's own numbering then continues with
  // its largest ID plus one, 41.
  auto table = Make("OWN");
  InstallCountingIds(40);
  Append(*table, "sql");
  table->SetOwnNumbering(true);
  EXPECT_TRUE(table->IsDirectMode());
  Append(*table, "direct");
  EXPECT_EQ(table->LastNewId(), 41);
  // From here the record's own ID is used as it stands, so 77 is stored despite the gap, and a
  // record without one is refused rather than numbered.
  table->SetKeepGivenIds(true);
  TSampleRecord given;
  given.Id = 77;
  EXPECT_EQ(table->AppendRecord(&given), kInsertOk);
  TSampleRecord none;
  EXPECT_EQ(table->AppendRecord(&none), kInsertFailed) << "keeping given IDs needs one";
  EXPECT_EQ(table->GetRecordCount(), 3u);
}

// Own numbering that cannot read the table's largest ID stops with the
// engine's error instead of starting again at 1 over the IDs already there.
TEST_F(Table, OwnNumberingStopsWhenTheLargestIdCannotBeRead) {
  auto table = Make("OWNFAIL");
  InstallCountingIds(40);
  Append(*table, "sql");
  table->SetOwnNumbering(true);
  {
    // The refusal lasts as long as this object, so the block marks where the engine answers
    // normally again.
    const largest_id_refusal::TLargestIdRefused refused;
    TSampleRecord record;
    EXPECT_EQ(table->AppendRecord(&record), kInsertFailed);
    // An unreadable maximum is an empty optional, which keeps it apart from a number.
    EXPECT_FALSE(table->MaxId().has_value());
  }
  EXPECT_EQ(table->GetRecordCount(), 1u);
  ASSERT_FALSE(Boxes.empty()) << "the failure is told";
  Boxes.clear();
  Append(*table, "after");
  // The failed attempt used up no ID: the next record follows 40 directly.
  EXPECT_EQ(table->LastNewId(), 41);
  EXPECT_EQ(table->MaxId(), 41);
}

TEST_F(Table, EmptyingAsksFirstAndKeepsTheTableOnNo) {
  auto table = Make("EMPTY");
  Append(*table, "a");
  Append(*table, "b");
  // With no answer queued the question is not agreed to, and both records stay.
  EXPECT_FALSE(table->EmptyAsk());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("EMPTY"), std::string::npos);
  EXPECT_EQ(table->GetRecordCount(), 2u);
  BoxAnswers = {IDYES};
  EXPECT_TRUE(table->EmptyAsk());
  // One box was added by the second call: the question alone, with no message after it.
  EXPECT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(table->GetRecordCount(), 0u);
  EXPECT_NE(table->Cursor0(), 0u) << "open again afterwards";
}

TEST_F(Table, RecordKeysFindRecordsAndBoundRanges) {
  auto table = Make("KEYS");
  for (const char* n : {"a", "b", "c", "d"}) Append(*table, n);
  // Only the ID is filled in, which is enough for the search by key; the name comes from the row
  // found.
  TSampleRecord probe;
  probe.Id = 3;
  std::unique_ptr<TDbRecord> found(table->FindByRecordKey(probe));
  ASSERT_TRUE(found);
  EXPECT_EQ(static_cast<TSampleRecord&>(*found).Values.Name.Str(), "c");
  probe.Id = 9;
  EXPECT_EQ(table->FindByRecordKey(probe), nullptr);
  TSampleRecord low, high;
  low.Id = 2;
  high.Id = 3;
  // Both ends belong to the range, so IDs 2 and 3 remain out of four. The count is asked from the
  // same cursor because the range is set on that cursor.
  ASSERT_TRUE(table->SetRangeByRecords(table->Cursors[1], low, 1, 0, high));
  uint32_t count = 0;
  Bde().BdeGetRecordCount(table->Cursors[1], &count);
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(table->ResetRange());
  Bde().BdeGetRecordCount(table->Cursors[1], &count);
  EXPECT_EQ(count, 4u);
}

TEST_F(Table, AnExceptionInsideAnEngineCallIsTheGeneralFailure) {
  // An int is thrown, not a std::exception, so the guard has to catch whatever type comes out of
  // the call.
  EXPECT_EQ(BdeGuarded([]() -> uint16_t { throw 1; }), BDE_EXCEPTION);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, Utf8ToAnsi("Ошибка при работе с базой данных."));
}

TEST_F(Table, AnIntegerFieldThatCannotBeReadIsNoZero) {
  auto table = Make("INTS");
  Append(*table, "one");
  std::vector<uint8_t> buffer;
  ASSERT_TRUE(AllocRecordBuffer(table->Cursor0(), buffer));
  // This places the cursor before the first record, so the next read delivers record 1.
  Bde().BdeSetToBegin(table->Cursor0());
  ASSERT_EQ(Bde().BdeGetNextRecord(table->Cursor0(), BDE_NOLOCK, buffer.data(), nullptr), BDE_OK);
  uint16_t id = table->FieldNumber("ID");
  // 5 is neither the stored ID nor 0, so the checks can tell a value that was written from one
  // left alone.
  int32_t value = 5;
  EXPECT_TRUE(GetIntFieldOf(table->Cursor0(), id, buffer.data(), value));
  EXPECT_EQ(value, 1);
  // the engine refuses the read (no record buffer): a failure, not a blank
  value = 5;
  EXPECT_FALSE(GetIntFieldOf(table->Cursor0(), id, nullptr, value));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(Boxes.size(), 1u) << "the engine's refusal is told";
  Boxes.clear();
  // A null source makes the field blank in the buffer only; the table's row is not written.
  ASSERT_EQ(Bde().BdePutField(table->Cursor0(), id, buffer.data(), nullptr), BDE_OK);
  value = 5;
  EXPECT_TRUE(GetIntFieldOf(table->Cursor0(), id, buffer.data(), value)) << "a blank field is 0 and true";
  EXPECT_EQ(value, 0);
}

TEST_F(Table, DbaseNumbersReadBlanksAsZeroAndLeaveFieldTranslationOn) {
  auto table = Make("NUMS", kTableCreateIfMissing | kTableDbase | kTableDirect, false);
  table->SetOwnNumbering(true);
  Append(*table, "blank");
  std::vector<uint8_t> buffer;
  ASSERT_TRUE(AllocRecordBuffer(table->Cursor0(), buffer));
  Bde().BdeSetToBegin(table->Cursor0());
  ASSERT_EQ(Bde().BdeGetNextRecord(table->Cursor0(), BDE_NOLOCK, buffer.data(), nullptr), BDE_OK);
  // QTY is a dBASE number; make it blank in the buffer
  uint16_t qty = table->FieldNumber("QTY");
  ASSERT_EQ(Bde().BdePutField(table->Cursor0(), qty, buffer.data(), nullptr), BDE_OK);
  // Translation is switched off beforehand, so that a read which simply left it on would be
  // noticed below.
  Bde().BdeSetProp(table->Cursor0(), BDE_PROP_CUR_XLTMODE, BDE_XLT_NONE);
  int32_t value = 5;
  EXPECT_TRUE(GetIntFieldOf(table->Cursor0(), qty, buffer.data(), value));
  EXPECT_EQ(value, 0);
  uint32_t mode = 9;
  uint16_t len = 0;
  Bde().BdeGetProp(table->Cursor0(), BDE_PROP_CUR_XLTMODE, &mode, sizeof mode, &len);
  EXPECT_EQ(mode, uint32_t(BDE_XLT_NONE)) << "an integer read puts the mode back as it was";
  TPositionContext context;
  context.Buffer = buffer.data();
  // Again a value that is not zero, so a read that never wrote its result could not pass for one
  // that did.
  int64_t money = 7;
  EXPECT_TRUE(table->GetMoneyField(context, "SUM", money));
  Bde().BdeGetProp(table->Cursor0(), BDE_PROP_CUR_XLTMODE, &mode, sizeof mode, &len);
  // The two reads differ here: the integer read restored the mode it found, while the money read
  // changes it for whoever uses the cursor next.
  EXPECT_EQ(mode, uint32_t(BDE_XLT_FIELD)) << "a money read leaves field translation on";
}
