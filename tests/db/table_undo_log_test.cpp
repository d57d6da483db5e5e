// The undo log of a unit without an engine transaction, on Paradox and on
// dBASE tables: inserts, changes and deletes taken back newest first, a
// kept inner unit taken back with its outer one, a failed inner unit
// alone, and a raw change it cannot take back named in a box.
#include <memory>

#include "core/res_text.h"
#include "db/tables/table_undo_log.h"
#include "tests/db/db_fixture.h"
#include "tests/db/test_tables.h"

using namespace db_test;

namespace {

class UndoLog : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InstallCountingIds(1);
  }
  // The table of the driver (Paradox, or dBASE with the flag) with two rows;
  // rows are found by their key through its index.
  void Prepare(uint16_t driver) {
    table = std::make_unique<TSampleTable>(db, driver ? "UNDONEX" : "UNDONE", kTableCreateIfMissing | driver);
    ASSERT_TRUE(table->Construct());
    first = Append("first", 10);
    second = Append("second", 20);
    before = Names();
  }
  void TearDown() override {
    table.reset();
    DbTest::TearDown();
  }
  int32_t Append(const char* name, int64_t sum) {
    TSampleRecord record;
    record.Values.Name = ShortStr(name);
    record.Values.Sum = sum;
    EXPECT_EQ(table->AppendRecord(&record), kInsertOk);
    return record.Id;
  }
  std::unique_ptr<TSampleRecord> Find(int32_t id) {
    return std::unique_ptr<TSampleRecord>(static_cast<TSampleRecord*>(table->FindByKey(id, 0)));
  }
  // Every row as name=sum, in key order.
  std::string Names() {
    std::string text;
    table->ScanRecords([&](TDbRecord& record) {
      auto& row = static_cast<TSampleRecord&>(record);
      text += row.Values.Name.Str() + "=" + std::to_string(row.Values.Sum) + ";";
      return false;
    });
    return text;
  }
  // One change of each kind.
  void ChangeEveryWay() {
    Append("third", 30);
    auto row = Find(first);
    ASSERT_TRUE(row);
    row->Values.Sum = 11;
    ASSERT_TRUE(table->UpdateRecord(*row));
    auto gone = Find(second);
    ASSERT_TRUE(gone);
    ASSERT_TRUE(table->DeleteRecord(*gone, true));
    ASSERT_NE(Names(), before);
  }

  static constexpr uint16_t kDrivers[] = {0, kTableDbase};
  std::unique_ptr<TSampleTable> table;
  int32_t first = 0, second = 0;
  std::string before;
};

}  // namespace

TEST_F(UndoLog, AUnitNotKeptIsTakenBackWhole) {
  for (uint16_t driver : kDrivers) {
  SCOPED_TRACE(driver);
  Prepare(driver);
  {
    TTableUndoLog log;
    ChangeEveryWay();
  }
  EXPECT_EQ(Names(), before);
  auto restored = Find(second);
  ASSERT_TRUE(restored) << "the deleted row comes back under its own key";
  EXPECT_EQ(restored->Values.Name.Str(), "second");
  }
}

TEST_F(UndoLog, AKeptUnitStays) {
  for (uint16_t driver : kDrivers) {
  SCOPED_TRACE(driver);
  Prepare(driver);
  std::string changed;
  {
    TTableUndoLog log;
    ChangeEveryWay();
    changed = Names();
    log.Keep();
  }
  EXPECT_EQ(Names(), changed);
  }
}

TEST_F(UndoLog, InnerUnitsGoWithTheOuterOrAlone) {
  for (uint16_t driver : kDrivers) {
  SCOPED_TRACE(driver);
  Prepare(driver);
  {
    TTableUndoLog outer;
    Append("outer", 1);
    const std::string withOuter = Names();
    {
      TTableUndoLog failed;
      Append("failed", 2);
    }
    EXPECT_EQ(Names(), withOuter) << "a failed inner unit takes back its own part";
    {
      TTableUndoLog kept;
      Append("kept", 3);
      kept.Keep();
    }
    EXPECT_NE(Names(), withOuter);
  }
  EXPECT_EQ(Names(), before) << "a kept inner unit goes with its outer one";
  }
}

TEST_F(UndoLog, ARawChangeItCannotTakeBackIsNamed) {
  for (uint16_t driver : kDrivers) {
  SCOPED_TRACE(driver);
  Prepare(driver);
  {
    TTableUndoLog log;
    Append("third", 30);
    ShortStr name;
    table->SqlTableName(name);
    ASSERT_TRUE(table->ExecSqlText(("UPDATE " + name.Str() + " SET CNT=5").c_str()));
    EXPECT_FALSE(log.Undo());
  }
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("UNDONE"), std::string::npos) << Boxes[0].Text;
  Boxes.clear();
  EXPECT_EQ(Names().find("third"), std::string::npos) << "what it can take back it does";
  }
}
