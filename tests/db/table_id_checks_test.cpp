// The repair's key checks on tables seeded with duplicated keys: the
// autoincrement counter caught up and duplicates taken again under fresh
// keys; other tables renumbered above the largest key, with their log.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "core/buf_file_stream.h"
#include "core/text_file_stream.h"
#include "db/engine/bde_engine.h"
#include "db/tables/table_id_checks.h"
#include "tests/db/db_fixture.h"
#include "tests/failing_statements.h"
#include "tests/db/test_tables.h"

using namespace db_test;

namespace {

// The sample table renumbering through the cursor, or refusing to.
class TRenumberedTable : public TSampleTable {
 public:
  TRenumberedTable(hBdeDb database, bool canRenumber)
      : TSampleTable(database, ShortStr("T"), kTableCreateIfMissing, false), CanRenumber(canRenumber) {}
  bool Renumber(hBdeCur cursor, void* buffer, int32_t newId, int32_t oldId) override {
    return CanRenumber && RenumberRowUnderCursor(*this, cursor, buffer, newId, oldId);
  }
  bool CanRenumber;
};

class TableIdChecksTest : public DbTest {
 protected:
  // Runs the check with a log and gives the log's text.
  template <class Check>
  std::string Logged(Check check) {
    const std::string name = folder + "\\FIX.LOG";
    TTextFileStream* log = TTextFileStream::Init(ShortStr(name), FileModeCreate, false);
    EXPECT_NE(log, nullptr);
    check(log);
    CloseStream(log);
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  uint32_t Counter(const char* table) {
    uint32_t value = 0;
    EXPECT_EQ(Bde().BdeGetAutoIncValue(db, table, &value), BDE_OK);
    return value;
  }
};

}  // namespace

TEST_F(TableIdChecksTest, AutoIncrementTableGetsItsCounterAndFreshKeysForDuplicates)
{
  ASSERT_EQ(Sql("CREATE TABLE J (ID AUTOINC, NAME CHARACTER(10), MEMO BLOB)"), BDE_OK);
  for (const char* row : {"(5, 'a', 'm5')", "(7, 'b', 'm7')", "(7, 'b', 'm7')", "(7, 'c', 'x')", "(250, 'd', '')"})
    ASSERT_EQ(Sql(std::string("INSERT INTO J (ID, NAME, MEMO) VALUES ") + row), BDE_OK) << row;
  ASSERT_EQ(Bde().BdeSetAutoIncValue(db, "J", 100), BDE_OK);
  TDbTable table(db, ShortStr("J"), 0);
  ASSERT_TRUE(table.Construct());
  table.KeyFieldName = ShortStr("ID");

  bool ran = false;
  EXPECT_EQ(Logged([&](TTextFileStream* log) { ran = CheckTableIds(table, log); }), "J  COUNT\r\nJ ID\r\n");
  EXPECT_TRUE(ran);
  EXPECT_EQ(Counter("J"), 253u) << "251, then the two rows taken again";
  EXPECT_EQ(Rows("SELECT ID, NAME FROM J ORDER BY ID"),
            (std::vector<std::string>{"5|a", "7|b", "250|d", "252|b", "253|c"}))
      << "the first row of 7 keeps it; rows alike in every column end apart";
  EXPECT_EQ(Rows("SELECT ID FROM J WHERE MEMO = 'm7'").size(), 2u) << "memos go along";

  // A counter ahead of the keys and no duplicates: nothing to write.
  ASSERT_EQ(Bde().BdeSetAutoIncValue(db, "J", 300), BDE_OK);
  EXPECT_EQ(Logged([&](TTextFileStream* log) { ran = CheckTableIds(table, log); }), "");
  EXPECT_TRUE(ran);
  EXPECT_EQ(Counter("J"), 300u);
  EXPECT_TRUE(CheckTableIds(table, nullptr)) << "without a log";
}

namespace {

uint16_t BDEAPI RefuseInsert(hBdeCur, uint16_t, void*) { return BDE_LOCKED; }

}  // namespace

// With each row write refused in turn, or every insert refused (a full
// disk), no row of a duplicated key is lost: a row not taken under a fresh
// key stays under its old one, and a row that cannot be written back at all
// undoes the whole change.
TEST_F(TableIdChecksTest, NoRowIsLostWhenTheDuplicatesCannotBeWritten)
{
  ASSERT_EQ(Sql("CREATE TABLE J (ID AUTOINC, NAME CHARACTER(10))"), BDE_OK);
  TDbTable table(db, ShortStr("J"), 0);
  ASSERT_TRUE(table.Construct());
  table.KeyFieldName = ShortStr("ID");
  auto rows = [&] { return Rows("SELECT NAME FROM J ORDER BY NAME"); };
  auto keys = [&] { return Rows("SELECT COUNT(DISTINCT ID) FROM J"); };
  const std::vector<std::string> names{"a", "b", "c", "d"};
  auto seed = [&] {
    ASSERT_EQ(Sql("DELETE FROM J"), BDE_OK);
    for (const char* row : {"(7, 'a')", "(7, 'b')", "(7, 'c')", "(9, 'd')"})
      ASSERT_EQ(Sql(std::string("INSERT INTO J (ID, NAME) VALUES ") + row), BDE_OK) << row;
    table.ForceRereadCursors();
  };
  const int changes = failing_statements::EachChangeRefusedInTurn(
      seed, [&] { return CheckTableIds(table, nullptr); },
      [&](bool, bool) {
        EXPECT_EQ(rows(), names) << failing_statements::failed;
        Boxes.clear();
      });
  EXPECT_EQ(keys(), std::vector<std::string>{"4"});
  EXPECT_GE(changes, 4);

  seed();
  const auto realInsert = Bde().BdeInsertRecord;
  Bde().BdeInsertRecord = &RefuseInsert;
  CheckTableIds(table, nullptr);
  Bde().BdeInsertRecord = realInsert;
  Boxes.clear();
  EXPECT_EQ(rows(), names);
  EXPECT_EQ(keys(), std::vector<std::string>{"2"});
}

TEST_F(TableIdChecksTest, DuplicatedKeysAreRenumberedAboveTheLargestInQueryOrder)
{
  InstallCountingIds(1);
  struct Case {
    bool canRenumber;
    uint16_t renumbered, failed;
    const char* log;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {true, 2, 0, "- T ID=7 x 3\r\n   7 -> 41 OK\r\n   7 -> 42 OK\r\n", {"7|a", "40|z", "41|a", "42|b"}},
      {false, 0, 2, "- T ID=7 x 3\r\n   7 -> 41 ERROR\r\n   7 -> 42 ERROR\r\n", {"7|a", "7|a", "7|b", "40|z"}},
  };
  for (const Case& c : cases) {
    Sql("DROP TABLE T");
    TRenumberedTable table(db, c.canRenumber);
    ASSERT_TRUE(table.Construct());
    for (const char* row : {"(7, 'a')", "(7, 'a')", "(40, 'z')", "(7, 'b')"})
      ASSERT_EQ(Sql(std::string("INSERT INTO T (ID, NAME) VALUES ") + row), BDE_OK);
    uint16_t renumbered = 0, failed = 0;
    EXPECT_EQ(Logged([&](TTextFileStream* log) { RenumberDuplicateIds(table, log, renumbered, failed); }), c.log);
    EXPECT_EQ(renumbered, c.renumbered);
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(Rows("SELECT ID, NAME FROM T ORDER BY ID, NAME"), c.rows);

    // Nothing duplicated any more (or still failing the same way).
    renumbered = failed = 0;
    const std::string again =
        Logged([&](TTextFileStream* log) { RenumberDuplicateIds(table, log, renumbered, failed); });
    EXPECT_EQ(again.empty(), c.canRenumber) << again;
  }
}
