// The engine table with selection: numbered rows of the plain table and of
// an SQL selection (its answer kept as a temporary table and deleted at
// release), the key list built from a filter object when the engine cannot
// run the selection, rebuilds postponed to the end of an update, auxiliary
// queries, and the record array in a spill stream.
#include <memory>

#include "core/res_text.h"
#include "core/stream_base.h"
#include "core/work_streams.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_session.h"
#include "db/tables/bde_table.h"
#include "db/tables/stream_record_array.h"
#include "tests/db/db_fixture.h"
#include "tests/db/test_tables.h"

using namespace db_test;

namespace {

class EvenIds : public TRecordFilter {
 public:
  bool IsReady() const override { return true; }
  bool Passes(TDbRecord& record, int32_t) override { return record.Id % 2 == 0; }
};

class TSelectTable : public TBdeTable {
 public:
  TSelectTable(hBdeDb database, std::string sql, bool failed, TRecordFilter* filter)
      : TBdeTable(database, "SEL", kTableCreateIfMissing), Sql(std::move(sql)), Failed(failed), Filter(filter) {
    Construct();
  }
  TDbRecord* NewRecord(TPositionContext& context) override { return new TSampleRecord(this, &context); }
  TDbRecord* BlankRecord() override {
    auto* record = new TSampleRecord();
    record->Table = this;
    return record;
  }
  bool GetSelectionSql(std::string& text, bool& failed) override {
    if (Sql.empty()) return false;
    text = Sql;
    failed = Failed;
    return true;
  }
  TRecordFilter* GetFilterObject() override { return Filter; }

  std::string Sql;
  bool Failed;
  TRecordFilter* Filter;
};

// Reads of this kind are for showing rows: the answer's copy serves them.
constexpr int32_t kShownKind = 0x40;

class TShowingTable : public TSelectTable {
 public:
  using TSelectTable::TSelectTable;
  bool AnswerCopyServes(int32_t recordKind) const override { return recordKind == kShownKind; }
};

class BdeTableTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InstallCountingIds(1);
    {
      TSelectTable filler(db, "", false, nullptr);
      for (int i = 1; i <= 6; ++i) {
        TSampleRecord r;
        r.Values.Name = ShortStr("n" + std::to_string(i));
        r.Values.Count = uint16_t(i);
        ASSERT_EQ(filler.AppendRecord(&r), kInsertOk);
      }
    }
    Boxes.clear();
  }
  std::vector<int32_t> ShownIds(TSelectTable& t) {
    std::vector<int32_t> ids;
    for (int32_t row = 0; row < t.RowCount(); ++row) {
      std::unique_ptr<TDbRecord> r(t.GetRecordAt(row, 0));
      ids.push_back(r ? r->Id : -99);
    }
    return ids;
  }
  EvenIds even;
};

}  // namespace

TEST_F(BdeTableTest, APlainTableNumbersItsRowsInKeyOrder) {
  TSelectTable t(db, "", false, nullptr);
  EXPECT_FALSE(t.IsSelectionActive());
  EXPECT_EQ(ShownIds(t), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(t.GetRecordAt(6, 0), nullptr);
  int32_t position = 0;
  std::unique_ptr<TDbRecord> third(t.GetRecordAtEx(2, position, 0));
  ASSERT_TRUE(third);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(t.RowOfRecord(*third), 2);
  TSampleRecord stranger;
  stranger.Id = 999;
  EXPECT_EQ(t.RowOfRecord(stranger), -1);
  TSampleRecord fresh;  // no ID yet
  EXPECT_EQ(t.RowOfRecord(fresh), 6);
  // rows read backwards and forwards by single steps
  ASSERT_TRUE(t.Reader);
  int32_t id = 0;
  for (int32_t row : {5, 4, 3, 4, 0, 5}) {
    ASSERT_TRUE(t.Reader->IntFieldAtByName(row, "ID", id));
    EXPECT_EQ(id, row + 1);
  }
}

// A row read to be shown comes from the answer's copy, exactly as the read
// by key gives it (values, ID, position, the buffer kept for a write); a
// change from another connection reaches a read by key at once and a shown
// row after the table's refresh.
TEST_F(BdeTableTest, RowsReadToBeShownAreTheRowsReadByKey) {
  auto same = [](TDbRecord* shown, int32_t shownAt, TDbRecord* keyed, int32_t keyedAt) {
    ASSERT_TRUE(shown && keyed);
    auto& a = static_cast<TSampleRecord&>(*shown);
    auto& b = static_cast<TSampleRecord&>(*keyed);
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_EQ(a.Values.Name, b.Values.Name);
    EXPECT_EQ(a.Values.Count, b.Values.Count);
    EXPECT_EQ(a.Values.Sum, b.Values.Sum);
    EXPECT_EQ(a.Position, b.Position);
    EXPECT_EQ(shownAt, keyedAt);
    EXPECT_EQ(a.SavedBuffer, b.SavedBuffer);
    EXPECT_EQ(a.Table, b.Table);
  };
  for (const char* selection : {"", "SELECT * FROM SEL WHERE CNT > 2"}) {
    SCOPED_TRACE(selection);
    TShowingTable t(db, selection, false, nullptr);
    // forwards, backwards and by jumps, as pages are shown
    for (int32_t row : {0, 1, 2, 3, 2, 1, 3, 0}) {
      if (row >= t.RowCount()) continue;
      int32_t shownAt = -1, keyedAt = -1;
      std::unique_ptr<TDbRecord> shown(t.GetRecordAtEx(row, shownAt, kShownKind));
      std::unique_ptr<TDbRecord> keyed(t.GetRecordAtEx(row, keyedAt, 0));
      same(shown.get(), shownAt, keyed.get(), keyedAt);
      if (shown && !t.IsSelectionActive()) {
        EXPECT_EQ(shownAt, row);
        EXPECT_EQ(t.RowOfRecord(*shown), row);
      }
    }
    int32_t at = -1;
    EXPECT_EQ(t.GetRecordAtEx(t.RowCount(), at, kShownKind), nullptr);
    EXPECT_EQ(at, 6);
  }
  TShowingTable t(db, "", false, nullptr);
  auto nameAt = [&](int32_t row, int32_t kind) {
    std::unique_ptr<TDbRecord> r(t.GetRecordAt(row, kind));
    return r ? static_cast<TSampleRecord&>(*r).Values.Name.Str() : std::string("-");
  };
  for (int32_t row = 0; row < t.RowCount(); ++row) nameAt(row, kShownKind);
  hBdeDb other = 0;
  ASSERT_TRUE(OpenDatabaseHandle(other, folder, false));
  EXPECT_EQ(Bde().BdeQExecDirect(other, "UPDATE SEL SET NAME='changed' WHERE ID=3", nullptr), BDE_OK);
  CloseDatabaseHandle(other);
  EXPECT_EQ(nameAt(2, 0), "changed");
  t.Flush();
  for (int32_t row : {1, 2, 3, 2})
    EXPECT_EQ(nameAt(row, kShownKind), row == 2 ? "changed" : "n" + std::to_string(row + 1));
}

TEST_F(BdeTableTest, ASelectionShowsItsAnswerAndDeletesItAtRelease) {
  std::string answerTable;
  {
    TSelectTable t(db, "SELECT * FROM SEL WHERE CNT > 2", false, nullptr);
    EXPECT_TRUE(t.IsSelectionActive());
    EXPECT_EQ(ShownIds(t), (std::vector<int32_t>{3, 4, 5, 6}));
    EXPECT_EQ(t.KeyToSeqNo(3), -1);
    answerTable = t.AnswerTableName.Str();
    EXPECT_FALSE(answerTable.empty());
    EXPECT_TRUE(FileExists(answerTable)) << answerTable;
    TSampleRecord hidden;
    hidden.Id = 1;
    EXPECT_EQ(t.RowOfRecord(hidden), 4);  // not shown: the row count
    std::unique_ptr<TDbRecord> five(t.FindByKey(5, 0));
    ASSERT_TRUE(five);
    EXPECT_EQ(t.RowOfRecord(*five), 2);
    // a selection is rebuilt when the table changes
    TSampleRecord r;
    r.Values.Count = 9;
    ASSERT_EQ(t.AppendRecord(&r), kInsertOk);
    EXPECT_EQ(ShownIds(t), (std::vector<int32_t>{3, 4, 5, 6, 7}));
    EXPECT_TRUE(t.RunAuxiliaryQuery("SELECT COUNT(*) AS N FROM SEL"));
    int32_t n = 0;
    EXPECT_EQ(t.AuxRowCount(), 1);
    EXPECT_TRUE(t.AuxIntAt(0, "N", n));
    EXPECT_EQ(n, 7);
  }
  EXPECT_FALSE(FileExists(answerTable));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(BdeTableTest, WithoutTheEngineTheSelectionIsAKeyListOfTheFilter) {
  TSelectTable t(db, "cannot be put as SQL", true, &even);
  EXPECT_TRUE(t.IsSelectionActive());
  EXPECT_EQ(ShownIds(t), (std::vector<int32_t>{2, 4, 6}));
  EXPECT_EQ(t.ExactCount, 1);
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes.back().Text, LoadResString(11036).Str());
  // without a filter object either, the table shows all its records
  Boxes.clear();
  TSelectTable all(db, "cannot be put as SQL", true, nullptr);
  EXPECT_FALSE(all.IsSelectionActive());
  EXPECT_EQ(all.RowCount(), 6);
  // the same warning, though no record is left out
  EXPECT_EQ(Boxes.size(), 1u);
}

TEST_F(BdeTableTest, RebuildsInsideAnUpdateArePostponedToItsEnd) {
  TSelectTable t(db, "SELECT * FROM SEL WHERE CNT > 2", false, nullptr);
  int32_t before = t.Rebuilds;
  t.BeginTableUpdate();
  t.BeginTableUpdate();
  for (int i = 0; i < 3; ++i) {
    TSampleRecord r;
    r.Values.Count = 5;
    ASSERT_EQ(t.AppendRecord(&r), kInsertOk);
  }
  EXPECT_TRUE(t.Reselect());
  EXPECT_EQ(t.Rebuilds, before);
  EXPECT_EQ(t.PendingRebuild, 1);
  t.EndTableUpdate();
  EXPECT_EQ(t.Rebuilds, before);  // still inside the outer update
  t.EndTableUpdate();
  EXPECT_EQ(t.Rebuilds, before + 1);
  EXPECT_EQ(t.RowCount(), 7);
  // dropped: no rebuild at all
  t.BeginTableUpdate();
  t.Reselect();
  t.EndTableUpdateEx(true);
  EXPECT_EQ(t.Rebuilds, before + 1);
  EXPECT_EQ(t.PendingRebuild, 0);
}

TEST_F(BdeTableTest, ShownRecordsOfASelectionAreDeleted) {
  TSelectTable t(db, "SELECT * FROM SEL WHERE CNT > 4", false, nullptr);
  ASSERT_EQ(t.RowCount(), 2);
  t.DeleteShownRecords();
  EXPECT_EQ(t.RowCount(), 0);
  EXPECT_EQ(t.GetRecordCount(), 4u);
}

TEST(StreamRecordArray, ElementsGrowBeyondTheCapacityAndReadBack) {
  auto array = TStreamRecordArray::Create(sizeof(int32_t) * 3, 4);
  ASSERT_TRUE(array);
  for (int32_t i = 0; i < 5000; ++i) {
    int32_t e[3] = {i, -i, i * 7};
    ASSERT_EQ(array->Add(e), i);
  }
  int32_t e[3] = {};
  EXPECT_FALSE(array->Get(5000, e));
  EXPECT_FALSE(array->Get(-1, e));
  ASSERT_TRUE(array->Get(4321, e));
  EXPECT_EQ(e[2], 4321 * 7);
  int32_t changed[3] = {1, 2, 3};
  ASSERT_TRUE(array->Put(10, changed));
  ASSERT_TRUE(array->Get(10, e));
  EXPECT_EQ(e[1], 2);
  EXPECT_EQ(array->Count(), 5000);
}
