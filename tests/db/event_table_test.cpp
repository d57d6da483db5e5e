// The shared event table in one process: seeding from the data, allocation
// with trimming, pending rows (own ones cleared at once, only the own ones;
// another user's waited for with the questions after the deadline), the
// saved result of each change, and the table layer taking its IDs there.
// The clock and the pauses are the service's seam: nothing sleeps.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/res_text.h"
#include "core/text_ops.h"
#include "core/utf8_text_stream.h"
#include "db/database_services.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_session.h"
#include "db/events/event_waits.h"
#include "db/events/server_event_table.h"
#include "db/tables/event_ids.h"
#include "tests/db/db_fixture.h"
#include "tests/db/largest_id_refusal.h"
#include "tests/db/test_tables.h"

using namespace db_test;

namespace {

uint32_t g_now = 0;
uint32_t g_paused = 0;
// What another work place does while this one pauses (once).
void (*g_duringPause)() = nullptr;
uint32_t FakeTicks() { return g_now; }
void FakePump(uint32_t ms) {
  g_now += ms;
  g_paused += ms;
  if (auto other = std::exchange(g_duringPause, nullptr)) other();
}

class EventTableTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    g_now = 1000;
    g_paused = 0;
    g_duringPause = nullptr;
    EventWaits = TEventWaits{};
    EventWaits.TickCount = &FakeTicks;
    EventWaits.Pump = &FakePump;
    TableIdServices = TTableIdServices{};
  }
  void TearDown() override {
    EventTable.reset();
    TableIdServices = TTableIdServices{};
    EventWaits = TEventWaits{};
    DbTest::TearDown();
  }
  TServerEventTable& Open() {
    EventTable = TServerEventTable::Create(db, false);
    EXPECT_TRUE(EventTable);
    InstallEventTableServices();
    return *EventTable;
  }
  void Row(int id, const char* user, int result) {
    ASSERT_EQ(Sql("INSERT INTO EVENTNET (USID, USTABLE, USNAME, USRESULT) VALUES (" + std::to_string(id) +
                  ", 'HOZOP', '" + user + "', " + std::to_string(result) + ")"),
              BDE_OK);
  }
  std::vector<std::string> EventRows() { return Rows("SELECT USID, USNAME, USRESULT FROM EVENTNET ORDER BY USID"); }
};

}  // namespace

TEST_F(EventTableTest, AnEmptyTableIsSeededAboveTheHighestKeyOfTheData) {
  ASSERT_EQ(Sql("CREATE TABLE \"HOZOP\" (OPER_NUMB INT, NAME CHARACTER(10))"), BDE_OK);
  ASSERT_EQ(Sql("CREATE TABLE \"PLSCET\" (SCETID INT)"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (41, 'x')"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO PLSCET (SCETID) VALUES (77)"), BDE_OK);
  TServerEventTable& t = Open();
  EXPECT_EQ(t.UserName.Str(), "MAIN");
  EXPECT_EQ(AllocateEventId(t, "PROVOD", true), 79);
  EXPECT_EQ(EventRows(), (std::vector<std::string>{"78|MAIN|0", "79|MAIN|0"}));
  EXPECT_EQ(AllocateEventId("HOZOP", 1), 80);  // through the table layer's seam
  EXPECT_EQ(AllocateEventId(t, "eventnet", true), -1);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(EventTableTest, ALaggingTableCatchesUpAtSeedingAndOneAheadDoesNot) {
  ASSERT_EQ(Sql("CREATE TABLE \"PROVOD\" (PROVID INT)"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO PROVOD (PROVID) VALUES (500)"), BDE_OK);
  TServerEventTable& t = Open();
  Row(10, "OTHER", 0);
  EXPECT_EQ(SeedEventTable(t), 501);
  EXPECT_EQ(EventRows().back(), "501|MAIN|0");
  ASSERT_EQ(Sql("DELETE FROM EVENTNET"), BDE_OK);
  Row(900, "OTHER", 0);
  EXPECT_EQ(SeedEventTable(t), 901);
  EXPECT_EQ(EventRows(), std::vector<std::string>{"900|OTHER|0"});
  ASSERT_EQ(Sql("DELETE FROM EVENTNET"), BDE_OK);
  Row(5, "OTHER", -1);  // nothing is added behind a pending row
  SeedEventTable(t);
  EXPECT_EQ(EventRows(), std::vector<std::string>{"5|OTHER|-1"});
}

namespace {

// Counts the largest-ID readings the engine is asked to prepare.
int g_maxStatements = 0;
decltype(bde::EngineEntries::BdeQPrepare) g_countedPrepare = nullptr;
uint16_t BDEAPI CountMaxStatements(hBdeStmt statement, const char* sql) {
  if (sql && std::string_view(sql).starts_with("SELECT MAX(")) ++g_maxStatements;
  return g_countedPrepare(statement, sql);
}

}  // namespace

// The highest IDs of the data are read in one statement when every table is
// there; with one missing they are read one by one. Either way the seed is
// the same, above the highest of them, and nothing is shown.
TEST_F(EventTableTest, TheHighestIdsAreReadTogetherOrOneByOneWithTheSameSeed) {
  struct Case {
    const char* missing;  // a data table left out of the folder, or none
    int statements;
  };
  const char* tables[][2] = {{"HOZOP", "OPER_NUMB"}, {"PROVOD", "PROVID"}, {"PLSCET", "SCETID"},
                             {"OPREDEL", "RMID"},    {"REKVISIT", "RMID"},  {"PLOST", "OSID"}};
  for (const Case& c : {Case{nullptr, 1}, Case{"PLOST", 8}, Case{"HOZOP", 8}}) {
    SCOPED_TRACE(c.missing ? c.missing : "every table");
    int highest = 0;
    for (const auto& [name, field] : tables) {
      if (c.missing && std::string_view(name) == c.missing) continue;
      ASSERT_EQ(Sql(std::string("CREATE TABLE \"") + name + "\" (" + field + " INT)"), BDE_OK);
      const int value = 100 + 37 * int(std::string_view(name).size());
      highest = std::max(highest, value);
      ASSERT_EQ(Sql(std::string("INSERT INTO ") + name + " (" + field + ") VALUES (" + std::to_string(value) + ")"),
                BDE_OK);
      ASSERT_EQ(Sql(std::string("INSERT INTO ") + name + " (" + field + ") VALUES (7)"), BDE_OK);
    }
    TServerEventTable& t = Open();
    Row(5, "OTHER", 0);
    g_maxStatements = 0;
    g_countedPrepare = Bde().BdeQPrepare;
    Bde().BdeQPrepare = &CountMaxStatements;
    const int32_t seed = SeedEventTable(t);
    Bde().BdeQPrepare = g_countedPrepare;
    EXPECT_EQ(seed, highest + 1);
    EXPECT_EQ(EventRows().back(), std::to_string(highest + 1) + "|MAIN|0");
    EXPECT_EQ(g_maxStatements, c.statements);
    EXPECT_TRUE(Boxes.empty());
    EventTable.reset();
    for (const auto& [name, field] : tables) Sql(std::string("DROP TABLE \"") + name + "\"");
    ASSERT_EQ(Sql("DELETE FROM EVENTNET"), BDE_OK);
  }
}

// A data table whose largest ID cannot be read stops the seeding and the ID
// asked for with the engine's error, instead of numbering from 1 over the
// IDs it holds; read again, the numbering goes on above them.
TEST_F(EventTableTest, ADataTableThatCannotBeReadStopsTheNumbering) {
  ASSERT_EQ(Sql("CREATE TABLE \"HOZOP\" (OPER_NUMB INT, NAME CHARACTER(10))"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (41, 'x')"), BDE_OK);
  {
    const largest_id_refusal::TLargestIdRefused refused("HOZOP");
    TServerEventTable& t = Open();
    EXPECT_EQ(AllocateEventId(t, "PROVOD", true), kNoIdAvailable);
  }
  EXPECT_TRUE(EventRows().empty());
  EXPECT_FALSE(Boxes.empty()) << "the failure is told";
  Boxes.clear();
  EXPECT_EQ(AllocateEventId(*EventTable, "PROVOD", true), 43);
  EXPECT_TRUE(Boxes.empty());
}

// Two work places find the table empty at once: the one that seeds second
// waits for the lock, sees the other's row and adds none with its USID.
TEST_F(EventTableTest, WorkPlacesSeedingAtOnceAddOneRow) {
  TServerEventTable& t = Open();
  hBdeSession second = 0;
  ASSERT_EQ(Bde().BdeStartSession("Other", &second, nullptr), BDE_OK);
  ASSERT_EQ(Bde().BdeSetNetUserName("OTHER"), BDE_OK);
  hBdeDb otherDb = 0;
  ASSERT_TRUE(OpenDatabaseHandle(otherDb, folder, false));
  std::unique_ptr<TServerEventTable> other = TServerEventTable::Create(otherDb, false);
  ASSERT_EQ(Bde().BdeSetCurrSession(BdeSessionHandle), BDE_OK);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->LockTable(true));
  static TServerEventTable* seeding;
  seeding = other.get();
  g_duringPause = [] {
    EXPECT_EQ(SeedEventTable(*seeding), 1);
    seeding->UnlockTable();
  };
  EXPECT_EQ(AllocateEventId(t, "HOZOP", true), 2);
  EXPECT_EQ(EventRows(), (std::vector<std::string>{"1|OTHER|0", "2|MAIN|0"}));
  EXPECT_GT(g_paused, 0u);
  EXPECT_TRUE(Boxes.empty());
  other.reset();
  CloseDatabaseHandle(otherDb);
  Bde().BdeCloseSession(second);
  ASSERT_EQ(Bde().BdeSetCurrSession(BdeSessionHandle), BDE_OK);
}

TEST_F(EventTableTest, MoreThanAThousandRowsAreTrimmedBehindTheNewId) {
  TServerEventTable& t = Open();
  for (int id = 1; id <= 1001; ++id) Row(id, "OTHER", 0);
  EXPECT_EQ(AllocateEventId(t, "HOZOP", true), 1002);
  std::vector<std::string> rows = EventRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().substr(0, 4), "502|");
  EXPECT_EQ(rows.size(), 501u);
}

TEST_F(EventTableTest, AnOwnPendingRowIsClearedAtOnceAndOnlyTheOwnRows) {
  TServerEventTable& t = Open();
  Row(1, "MAIN", 0);
  Row(2, "OTHER", -2);
  Row(3, "MAIN", -1);
  Row(4, "MAIN", -2);
  // the own rows go; another user's pending row is then waited for, and
  // after the deadline the user gives up
  EXPECT_EQ(AllocateEventId(t, "HOZOP", true), kNoIdAvailable);
  EXPECT_EQ(EventRows(), (std::vector<std::string>{"1|MAIN|0", "2|OTHER|-2"}));
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, LoadResString(16054).Str());
  EXPECT_EQ(Boxes[1].Text, FormatShort1(LoadResString(16056), "OTHER").Str());
  EXPECT_GT(g_paused, 20000u);
}

TEST_F(EventTableTest, AnotherUsersPendingRowIsWaitedForThenClearedOnRequest) {
  TServerEventTable& t = Open();
  Row(7, "OTHER", -1);
  BoxAnswers = {IDYES, IDYES, IDYES, IDOK};  // wait on; wait on; clear; done
  // the cleared table starts again from the data
  EXPECT_EQ(AllocateEventId(t, "HOZOP", true), 2);
  ASSERT_EQ(Boxes.size(), 4u);
  EXPECT_EQ(Boxes[0].Text, FormatShort1(LoadResString(16056), "OTHER").Str());
  EXPECT_EQ(Boxes[2].Text, FormatShort1(LoadResString(16057), "OTHER").Str());
  EXPECT_EQ(EventRows(), (std::vector<std::string>{"1|MAIN|0", "2|MAIN|0"}));
  // the first question came only after the deadline (two cycles of 20 s)
  EXPECT_GE(g_paused, 40000u);
  // without the wait flag a pending last row is taken like any other
  Row(9, "OTHER", -2);
  Boxes.clear();
  EXPECT_EQ(AllocateEventId(t, "HOZOP", false), 10);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(EventTableTest, WithOemTablesTheWaitingQuestionNamesTheOtherUserReadably) {
  NetworkOptions.Force866CP = true;
  TServerEventTable& t = Open();
  NetworkOptions.Force866CP = false;
  Row(7, "\x88\x82\x80\x8D\x8E\x82", -1);  // ИВАНОВ as another work place stores it, in code page 866
  BoxAnswers = {IDNO};
  EXPECT_EQ(AllocateEventId(t, "HOZOP", true), kNoIdAvailable);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, FormatShort1(LoadResString(16056), ShortStr(Utf8ToAnsi("ИВАНОВ"))).Str());
}

TEST_F(EventTableTest, TheTableLayerTakesItsIdsHereAndLeavesItsResults) {
  Open();
  auto table = std::make_unique<TSampleTable>(db, "SHARED", kTableCreateIfMissing);
  ASSERT_TRUE(table->Construct());
  TSampleRecord a, b;
  ASSERT_EQ(table->AppendRecord(&a), kInsertOk);
  ASSERT_EQ(table->AppendRecord(&b), kInsertOk);
  EXPECT_EQ(b.Id, a.Id + 1);
  std::vector<std::string> rows = EventRows();
  ASSERT_EQ(rows.size(), 3u);  // the seed and the two IDs
  EXPECT_EQ(rows[2], std::to_string(b.Id) + "|MAIN|0");
  // a failed statement leaves its engine result in the row of its ID
  EXPECT_FALSE(table->ExecSqlText("UPDATE SHARED SET NOSUCHFIELD=1"));
  ASSERT_EQ(Boxes.size(), 1u);  // the engine's error
  EXPECT_NE(Boxes[0].Text.find("11777"), std::string::npos) << Boxes[0].Text;
  rows = EventRows();
  EXPECT_NE(rows.back().substr(rows.back().rfind('|') + 1), "0");
  EXPECT_TRUE(SaveEventResult(*EventTable, "EVENTNET", 12345, 7));
}
