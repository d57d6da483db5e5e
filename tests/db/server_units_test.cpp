// A client's unit of work on the stand-in server process: no other client
// takes a table lock between two statements of the unit, nor changes a
// table the unit changed; a unit whose client dies (a real client process
// killed, through either client library) is taken back whole; so is one
// whose server dies, when the server serves the folder again; a second
// server on the folder leaves the first one's units alone; a unit past its
// bounds is taken back and its client told. Rows come back as they were,
// value for value: of Paradox tables and of dBASE ones alike, and nothing
// another client committed is ever taken back with a unit. A client's SQL
// reaches the rows of tables only.
#include <winsock2.h>

#include <map>

#include "db/events/server_operations.h"
#include "outside/lvsock/socket_io.h"
#include "tests/db/db_fixture.h"
#include "tests/db/server_wire.h"

using namespace db_test;

namespace {

class ServerUnitsTest : public DbTest {
 protected:
  // The tables' kind, by their files' extension (".DB", ".DBF"): the
  // statements name them plainly.
  virtual const char* Extension() const { return ".DB"; }
  void SetUp() override {
    DbTest::SetUp();
    lvsock::StartWinsock();
    const std::string extension = Extension();
    ASSERT_EQ(Sql("CREATE TABLE \"HOZOP" + extension + "\" (OPER_NUMB INT, NAME CHARACTER(10))"), BDE_OK);
    ASSERT_EQ(Sql("INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (41, 'x')"), BDE_OK);
    ASSERT_EQ(Sql("CREATE TABLE \"PROVOD" + extension +
                  "\" (PROVID INT, OPER_NUMB INT, SUMMA DECIMAL(15,2), PDATE DATE)"),
              BDE_OK);
    ASSERT_EQ(Sql("INSERT INTO PROVOD (PROVID, OPER_NUMB, SUMMA, PDATE) VALUES (1, 41, 1234.56, '01.11.2026')"), BDE_OK);
    ASSERT_EQ(Sql("INSERT INTO PROVOD (PROVID, OPER_NUMB, SUMMA, PDATE) VALUES (2, 41, 0.01, '02.11.2026')"), BDE_OK);
    before = Books();
    serverTemp = FreshFolder("server_tmp");
    port = server.Start({folder}, serverTemp);
    ASSERT_NE(port, 0);
  }
  void TearDown() override {
    server.Stop();
    lvsock::StopWinsock();
    DbTest::TearDown();
  }
  std::vector<std::string> Books() {
    std::vector<std::string> rows = Rows("SELECT OPER_NUMB, NAME FROM HOZOP ORDER BY OPER_NUMB");
    for (const std::string& row : Rows("SELECT PROVID, OPER_NUMB, SUMMA, PDATE FROM PROVOD ORDER BY PROVID"))
      rows.push_back("P" + row);
    return rows;
  }
  // Requests name a watched client by the ID the server holds its watch
  // under (its own with the server's secret).
  std::string As(const char* user, const std::string& client, const std::string& sql) {
    return AskFrom("127.0.0.1", port, {"EXECSQL", folder, user, sql, HeldId(client)});
  }
  std::string Lock(const char* user, const std::string& client, const char* table, const char* key,
                   const char* mode = "0") {
    return AskFrom("127.0.0.1", port, {"LOCK", folder, user, table, key, mode, HeldId(client)});
  }
  SOCKET Watch(const std::string& client) {
    std::string id;
    const SOCKET s = SilentWatch("127.0.0.1", port, client, nullptr, &id);
    if (s != INVALID_SOCKET) held[client] = id;
    return s;
  }
  std::string HeldId(const std::string& client) const {
    const auto found = held.find(client);
    return found == held.end() ? client : found->second;
  }
  std::map<std::string, std::string> held;
  // Whether another client gets the table's write lock within the wait: the
  // server has taken the unit back by then (and the lock is given back).
  bool LockComesFree(const char* table) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 30000)
      if (Lock("WAITER", "w9", table, "-1") == "OK") return Lock("WAITER", "w9", table, "-1", "1") == "OK";
    return false;
  }
  // The undo journals of dBASE units in the folder.
  size_t UndoJournals() const {
    size_t count = 0;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "\\LVUNDO-*.DBU").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do ++count;
    while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
  }
  // A unit of a watched client that changed every kind of row and stopped
  // half way: a row inserted, one changed, one deleted.
  void HalfAUnit(const char* user, const std::string& client) {
    ASSERT_EQ(As(user, client, "BEGIN"), "0");
    ASSERT_EQ(As(user, client, "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (50, 'half')"), "0");
    ASSERT_EQ(As(user, client, "UPDATE PROVOD SET SUMMA = 99.99, OPER_NUMB = 50 WHERE PROVID = 1"), "0");
    ASSERT_EQ(As(user, client, "DELETE FROM PROVOD WHERE PROVID = 2"), "0");
  }
  // The server answers a request after it has looked at the watches: a
  // watch closed before it has been seen to end by then.
  void Settle() { AskFrom("127.0.0.1", port, {"GETAUTOINC", folder, "SETTLE"}); }

  void UnitsTakenBackByTheirClient();
  void AUnitOfAClientThatDiedIsTakenBack();
  void AUnitOfAServerThatDiedIsTakenBack();

  ServerProcess server;
  std::string serverTemp;
  int port = 0;
  std::vector<std::string> before;
};

// The same on dBASE tables: their records are written in place.
class DbaseServerUnitsTest : public ServerUnitsTest {
 protected:
  const char* Extension() const override { return ".DBF"; }
};

}  // namespace

// A's unit writes the transaction row, then its postings. B (a backup, an
// export) asks for the tables' locks in between: refused with A's name
// until the unit has ended, then granted.
TEST_F(ServerUnitsTest, NoTableLockIsTakenBetweenTwoStatementsOfAnotherClientsUnit) {
  SOCKET watch = Watch("a1");
  ASSERT_NE(watch, INVALID_SOCKET);
  ASSERT_EQ(As("A", "a1", "BEGIN"), "0");
  ASSERT_EQ(As("A", "a1", "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (50, 't')"), "0");
  EXPECT_EQ(Lock("B", "b1", "HOZOP", "-1"), "LOCK#A");
  EXPECT_EQ(Lock("B", "b1", "HOZOP", "-2"), "LOCK#A");
  EXPECT_EQ(AskFrom("127.0.0.1", port, {"SAVERESULT", folder, "B", "SELECT * FROM PROVOD", "HOZOP.DB", "PARADOX"})
                .substr(0, 5),
            "ERROR");
  ASSERT_EQ(As("A", "a1", "INSERT INTO PROVOD (PROVID, OPER_NUMB, SUMMA, PDATE) VALUES (3, 50, 5, '03.11.2026')"), "0");
  EXPECT_EQ(Lock("B", "b1", "PROVOD", "-1"), "LOCK#A");
  ASSERT_EQ(As("A", "a1", "COMMIT"), "0");
  EXPECT_EQ(Lock("B", "b1", "HOZOP", "-1"), "OK");
  EXPECT_EQ(Lock("B", "b1", "PROVOD", "-2"), "OK");
  EXPECT_EQ(Rows("SELECT OPER_NUMB FROM PROVOD WHERE PROVID = 3"), (std::vector<std::string>{"50"}));
  // a unit ended is no unit: nothing left to keep or take back
  EXPECT_NE(As("A", "a1", "COMMIT"), "0");
  EXPECT_NE(As("A", "a1", "ROLLBACK"), "0");
  // nor does a client the server cannot watch open one
  EXPECT_NE(As("C", "c1", "BEGIN"), "0");
  EXPECT_NE(AskFrom("127.0.0.1", port, {"EXECSQL", folder, "C", "BEGIN"}), "0");
  closesocket(watch);
}

// A unit taken back by its client, one it began anew without ending it, and
// one kept: the server's record of each goes with it.
void ServerUnitsTest::UnitsTakenBackByTheirClient() {
  SOCKET watch = Watch("a1");
  ASSERT_NE(watch, INVALID_SOCKET);
  HalfAUnit("A", "a1");
  EXPECT_EQ(As("A", "a1", "ROLLBACK"), "0");
  EXPECT_EQ(Books(), before);
  // a unit whose end never reached the server goes back at the client's next one
  HalfAUnit("A", "a1");
  EXPECT_EQ(As("A", "a1", "BEGIN"), "0");
  EXPECT_EQ(Books(), before);
  EXPECT_EQ(As("A", "a1", "ROLLBACK"), "0");
  HalfAUnit("A", "a1");
  EXPECT_EQ(As("A", "a1", "COMMIT"), "0");
  EXPECT_EQ(UndoJournals(), 0u);  // nothing of an ended unit is left to play back
  const std::vector<std::string> kept = Books();
  EXPECT_NE(kept, before);
  server.Stop();
  port = server.Start({folder}, serverTemp);
  ASSERT_NE(port, 0);
  EXPECT_EQ(Books(), kept);  // nothing of a kept unit is taken back at the next start
  closesocket(watch);
}

// A real client process, through either client library, killed half way
// through a unit: the server sees its watch end and takes the unit back
// before anyone else gets the tables.
void ServerUnitsTest::AUnitOfAClientThatDiedIsTakenBack() {
  for (const char* form : {"1", "2"}) {
    SCOPED_TRACE(form);
    Peer peer;
    ASSERT_EQ(peer.Start(folder, "DYING", FreshFolder(std::string("peer_tmp") + form)), "0 ready");
    ASSERT_EQ(peer.Ask("server " + std::to_string(port) + " " + form), "0 ");
    ASSERT_EQ(peer.Ask("beginunit"), "0 ");
    ASSERT_EQ(peer.Ask("serversql INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (50, 'half')"), "0 ");
    ASSERT_EQ(peer.Ask("serversql UPDATE PROVOD SET SUMMA = 99.99 WHERE PROVID = 1"), "0 ");
    ASSERT_EQ(peer.Ask("serversql DELETE FROM PROVOD WHERE PROVID = 2"), "0 ");
    EXPECT_EQ(Lock("OTHER", "o1", "HOZOP", "-1"), "LOCK#DYING");
    peer.Kill();
    EXPECT_TRUE(LockComesFree("HOZOP"));
    EXPECT_TRUE(LockComesFree("PROVOD"));
    EXPECT_EQ(Books(), before);
  }
}

// The server killed half way through a unit: when it serves the folder
// again, the unit is taken back before anyone is served.
void ServerUnitsTest::AUnitOfAServerThatDiedIsTakenBack() {
  SOCKET watch = Watch("a1");
  ASSERT_NE(watch, INVALID_SOCKET);
  HalfAUnit("A", "a1");
  server.Stop();
  closesocket(watch);
  // a dBASE unit's undo journal outlives its server, and goes before anyone is served
  EXPECT_EQ(UndoJournals(), std::string(Extension()) == ".DBF" ? 1u : 0u);
  port = server.Start({folder}, serverTemp);
  ASSERT_NE(port, 0);
  EXPECT_EQ(UndoJournals(), 0u);
  EXPECT_EQ(Books(), before);
  EXPECT_EQ(Lock("B", "b1", "HOZOP", "-1"), "OK");
}

TEST_F(ServerUnitsTest, AUnitTakenBackLeavesTheRowsAsTheyWere) { UnitsTakenBackByTheirClient(); }
TEST_F(DbaseServerUnitsTest, AUnitTakenBackLeavesTheRowsAsTheyWere) { UnitsTakenBackByTheirClient(); }
TEST_F(ServerUnitsTest, AUnitOfAClientThatDiedIsTakenBackWhole) { AUnitOfAClientThatDiedIsTakenBack(); }
TEST_F(DbaseServerUnitsTest, AUnitOfAClientThatDiedIsTakenBackWhole) { AUnitOfAClientThatDiedIsTakenBack(); }
TEST_F(ServerUnitsTest, AUnitOfAServerThatDiedIsTakenBackWhenItServesAgain) { AUnitOfAServerThatDiedIsTakenBack(); }
TEST_F(DbaseServerUnitsTest, AUnitOfAServerThatDiedIsTakenBackWhenItServesAgain) {
  AUnitOfAServerThatDiedIsTakenBack();
}

// Until its COMMIT a unit's changes are its client's own: another client
// reads the tables as they were, and a change of a table the unit changed
// is refused with the unit's holder, whatever record lock it holds. So
// taking the unit back never takes back what another client committed.
TEST_F(ServerUnitsTest, ACommittedChangeOfAnotherClientIsNeverTakenBack) {
  SOCKET watch = Watch("h1");
  ASSERT_NE(watch, INVALID_SOCKET);
  ASSERT_EQ(As("H", "h1", "BEGIN"), "0");
  ASSERT_EQ(As("H", "h1", "UPDATE HOZOP SET NAME = 'byH' WHERE OPER_NUMB = 41"), "0");
  EXPECT_EQ(Books(), before);
  EXPECT_EQ(Lock("C", "c1", "HOZOP", "41"), "OK");
  const std::string refused = std::to_string(unsigned(BDE_LOCKED)) + " LOCK#H";
  EXPECT_EQ(As("C", "c1", "UPDATE HOZOP SET OPER_NUMB = 5001 WHERE OPER_NUMB = 41"), refused);
  EXPECT_EQ(As("C", "c1", "ALTER TABLE HOZOP ADD EXTRA INT"), refused);
  // the tables it did not change are everyone's
  EXPECT_EQ(As("C", "c1", "UPDATE PROVOD SET SUMMA = 7 WHERE PROVID = 2"), "0");
  closesocket(watch);
  Settle();
  EXPECT_EQ(As("C", "c1", "UPDATE HOZOP SET OPER_NUMB = 5001 WHERE OPER_NUMB = 41"), "0");
  EXPECT_EQ(Rows("SELECT OPER_NUMB, NAME FROM HOZOP"), (std::vector<std::string>{"5001|x"}));
  // the same with a unit that commits: its change stands, on top of C's
  watch = Watch("h1");
  ASSERT_NE(watch, INVALID_SOCKET);
  ASSERT_EQ(As("H", "h1", "BEGIN"), "0");
  ASSERT_EQ(As("H", "h1", "UPDATE HOZOP SET NAME = 'byH' WHERE OPER_NUMB = 5001"), "0");
  EXPECT_EQ(As("C", "c1", "DELETE FROM HOZOP"), refused);
  ASSERT_EQ(As("H", "h1", "COMMIT"), "0");
  EXPECT_EQ(Rows("SELECT OPER_NUMB, NAME FROM HOZOP"), (std::vector<std::string>{"5001|byH"}));
  closesocket(watch);
}

// A client's statement reaches the rows of tables and nothing else: the
// engine's own functions, tables and files are refused, within a unit and
// without, and nothing of the refused reaches a table another client holds,
// neither at ROLLBACK nor at the end of the client's watch.
TEST_F(ServerUnitsTest, AClientStatementReachesOnlyTheRowsOfTables) {
  ASSERT_EQ(Sql("CREATE TABLE \"SCRATCH.DB\" (A INT)"), BDE_OK);
  EXPECT_EQ(Lock("A", "a1", "HOZOP", "-1"), "OK");
  SOCKET watch = Watch("b1");
  ASSERT_NE(watch, INVALID_SOCKET);
  const char* const kReachingBeyond[] = {
      "INSERT INTO SCRATCH (A) VALUES (bde_unit_step('HOZOP.DB','I',1,1))",
      "INSERT INTO SCRATCH (A) VALUES (coalesce(bde_unit_step('HOZOP.DB','U',1,1), bde_unit_values(999,'FORGED')))",
      "INSERT INTO SCRATCH (A) SELECT count(*) FROM main.sqlite_master",
      "INSERT INTO SCRATCH (A) SELECT count(*) FROM temp.sqlite_master",
      "SELECT name FROM sqlite_temp_master",
      "SELECT * FROM pragma_database_list",
  };
  for (const bool inUnit : {false, true}) {
    SCOPED_TRACE(inUnit);
    if (inUnit) {
      ASSERT_EQ(As("B", "b1", "BEGIN"), "0");
    }
    for (const char* sql : kReachingBeyond) {
      SCOPED_TRACE(sql);
      EXPECT_NE(As("B", "b1", sql), "0");
    }
    // SQL's own functions over the rows of tables still run
    EXPECT_EQ(As("B", "b1", "INSERT INTO SCRATCH (A) SELECT count(*) + length(upper('ab')) FROM PROVOD"), "0");
  }
  EXPECT_EQ(As("B", "b1", "ROLLBACK"), "0");
  EXPECT_EQ(Books(), before);
  ASSERT_EQ(As("B", "b1", "BEGIN"), "0");
  EXPECT_NE(As("B", "b1", kReachingBeyond[1]), "0");
  closesocket(watch);
  Settle();
  EXPECT_EQ(Books(), before);
  EXPECT_EQ(Rows("SELECT A FROM SCRATCH"), (std::vector<std::string>{"4"}));
}

// Nothing of a unit is played back over what was written after it: a unit
// that a forged statement tried to poison and another client's change of
// structure tried to break still goes back whole when its server dies, and
// a change another client committed after that survives every later start.
TEST_F(ServerUnitsTest, NothingOfAUnitIsPlayedBackOverLaterWork) {
  ASSERT_EQ(Sql("CREATE TABLE \"SCRATCH.DB\" (A INT)"), BDE_OK);
  SOCKET poisoner = Watch("b1");
  ASSERT_NE(poisoner, INVALID_SOCKET);
  ASSERT_EQ(As("B", "b1", "BEGIN"), "0");
  As("B", "b1", "INSERT INTO SCRATCH (A) VALUES (bde_unit_step('HOZOP.DB','U',1,1))");
  As("B", "b1", "ROLLBACK");
  SOCKET watch = Watch("h1");
  ASSERT_NE(watch, INVALID_SOCKET);
  ASSERT_EQ(As("H", "h1", "BEGIN"), "0");
  ASSERT_EQ(As("H", "h1", "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (777, 'half')"), "0");
  EXPECT_NE(As("C", "c1", "ALTER TABLE HOZOP ADD EXTRA INT"), "0");
  server.Stop();
  closesocket(watch);
  closesocket(poisoner);
  port = server.Start({folder}, serverTemp);
  ASSERT_NE(port, 0);
  EXPECT_EQ(Books(), before);
  ASSERT_EQ(Lock("D", "d1", "HOZOP", "-1"), "OK");
  ASSERT_EQ(As("D", "d1", "UPDATE HOZOP SET NAME = 'byD' WHERE OPER_NUMB = 41"), "0");
  server.Stop();
  port = server.Start({folder}, serverTemp);
  ASSERT_NE(port, 0);
  EXPECT_EQ(Rows("SELECT OPER_NUMB, NAME FROM HOZOP"), (std::vector<std::string>{"41|byD"}));
}

// A second server started on the folder while the first serves it takes
// nothing of the first one's open units: their COMMIT keeps them.
TEST_F(ServerUnitsTest, ASecondServerOnTheFolderLeavesTheFirstOnesUnitsAlone) {
  SOCKET watch = Watch("h1");
  ASSERT_NE(watch, INVALID_SOCKET);
  ASSERT_EQ(As("H", "h1", "BEGIN"), "0");
  ASSERT_EQ(As("H", "h1", "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (888, 'kept')"), "0");
  ServerProcess second;
  ASSERT_NE(second.Start({folder}, FreshFolder("server2_tmp")), 0);
  EXPECT_EQ(As("H", "h1", "COMMIT"), "0");
  EXPECT_EQ(Rows("SELECT OPER_NUMB, NAME FROM HOZOP ORDER BY OPER_NUMB"),
            (std::vector<std::string>{"41|x", "888|kept"}));
  second.Stop();
  closesocket(watch);
}

// A unit past its bound of statements, or of time, is taken back by the
// server: its client's statements and COMMIT are refused with the limit's
// code, its ROLLBACK answered "0" (taken back), and its tables are free.
TEST_F(ServerUnitsTest, AUnitPastItsBoundsIsTakenBackAndItsClientTold) {
  server.Stop();
  port = server.Start({folder}, serverTemp, "--unit-statements 3 --unit-ms 1500");
  ASSERT_NE(port, 0);
  const std::string limit = std::to_string(unsigned(BDE_QRYLIMIT));
  SOCKET watch = Watch("h1");
  ASSERT_NE(watch, INVALID_SOCKET);
  ASSERT_EQ(As("H", "h1", "BEGIN"), "0");
  for (int n = 0; n < 3; ++n)
    ASSERT_EQ(As("H", "h1", "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (" + std::to_string(60 + n) + ", 'n')"), "0");
  EXPECT_EQ(As("H", "h1", "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (63, 'n')"), limit);
  EXPECT_EQ(As("H", "h1", "COMMIT"), limit);
  EXPECT_EQ(As("H", "h1", "ROLLBACK"), "0");
  EXPECT_EQ(Books(), before);
  // past its time: taken back while its client is silent
  ASSERT_EQ(As("H", "h1", "BEGIN"), "0");
  ASSERT_EQ(As("H", "h1", "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (70, 'late')"), "0");
  EXPECT_TRUE(LockComesFree("HOZOP"));
  EXPECT_EQ(As("H", "h1", "COMMIT"), limit);
  EXPECT_EQ(As("H", "h1", "ROLLBACK"), "0");
  EXPECT_EQ(Books(), before);
  closesocket(watch);
}

// A client that holds no watch keeps its locks a lease from its last
// request, then another client gets them.
TEST_F(ServerUnitsTest, TheLocksOfAClientWithoutAWatchEndWithALease) {
  server.Stop();
  port = server.Start({folder}, serverTemp, "--lease 1500");
  ASSERT_NE(port, 0);
  ASSERT_EQ(Lock("X", "x2", "HOZOP", "-1"), "OK");
  ASSERT_EQ(Lock("X", "x2", "PROVOD", "1"), "OK");
  EXPECT_EQ(Lock("WAITER", "w9", "HOZOP", "-1"), "LOCK#X");
  EXPECT_TRUE(LockComesFree("HOZOP"));
  EXPECT_EQ(Lock("Y", "y1", "PROVOD", "1"), "OK");
}

// A table's lock holds for its file under the short alias the system gives
// a long name: a statement naming the alias is refused, and so is a lock.
TEST_F(ServerUnitsTest, ATableLockHoldsForTheShortAliasOfItsFile) {
  ASSERT_EQ(Sql("CREATE TABLE \"JOURNALARCHIVE.DB\" (A INT)"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO \"JOURNALARCHIVE.DB\" (A) VALUES (1)"), BDE_OK);
  char alias[MAX_PATH] = {};
  ASSERT_NE(GetShortPathNameA((folder + "\\JOURNALARCHIVE.DB").c_str(), alias, MAX_PATH), 0u);
  std::string shortName = alias;
  shortName = shortName.substr(shortName.find_last_of('\\') + 1);
  ASSERT_NE(shortName, "JOURNALARCHIVE.DB");
  ASSERT_EQ(Lock("A", "a1", "JOURNALARCHIVE", "-1"), "OK");
  const std::string refused = std::to_string(unsigned(BDE_LOCKED)) + " LOCK#A";
  EXPECT_EQ(As("B", "b1", "DELETE FROM \"" + shortName + "\""), refused);
  EXPECT_EQ(Lock("B", "b1", shortName.substr(0, shortName.find('.')).c_str(), "-1"), "LOCK#A");
  EXPECT_EQ(Rows("SELECT A FROM \"JOURNALARCHIVE.DB\""), (std::vector<std::string>{"1"}));
}

// A watch belongs to the connection that took it: another watch of the
// same ID, from the same address, is refused while it stands, and so the
// client's unit stays its own.
TEST_F(ServerUnitsTest, AWatchStandingIsNotTakenOverUnderItsId) {
  SOCKET watch = Watch("h1");
  ASSERT_NE(watch, INVALID_SOCKET);
  ASSERT_EQ(As("H", "h1", "BEGIN"), "0");
  ASSERT_EQ(As("H", "h1", "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (50, 'mine')"), "0");
  SOCKET taker = Watch("h1");
  EXPECT_EQ(taker, INVALID_SOCKET);
  if (taker != INVALID_SOCKET) closesocket(taker);
  Settle();
  EXPECT_EQ(As("H", "h1", "COMMIT"), "0");
  EXPECT_EQ(Rows("SELECT NAME FROM HOZOP WHERE OPER_NUMB = 50"), (std::vector<std::string>{"mine"}));
  // once it has ended, the client watches again
  closesocket(watch);
  Settle();
  watch = Watch("h1");
  EXPECT_NE(watch, INVALID_SOCKET);
  closesocket(watch);
}

// A watched client's ID carries the secret its server gave with the watch:
// another client of the same address naming the ID without it (or with a
// guessed one) acts for itself alone. Its ROLLBACK and COMMIT end nothing of
// the client's unit, its BEGIN opens none in the client's name, and its
// watch under the ID is refused while the client's stands.
TEST_F(ServerUnitsTest, NoClientActsUnderTheIdOfAnotherWatchedClient) {
  SOCKET watch = Watch("h1");
  ASSERT_NE(watch, INVALID_SOCKET);
  ASSERT_NE(HeldId("h1"), "h1");
  const std::string forgedIds[] = {"h1", "h1#" + std::string(32, '0')};
  auto asForger = [&](const std::string& id, const char* sql) {
    return AskFrom("127.0.0.1", port, {"EXECSQL", folder, "H", sql, id});
  };
  for (const bool inUnit : {true, false}) {
    SCOPED_TRACE(inUnit);
    if (inUnit) {
      ASSERT_EQ(As("H", "h1", "BEGIN"), "0");
      ASSERT_EQ(As("H", "h1", "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (50, 'mine')"), "0");
    }
    for (const std::string& forged : forgedIds) {
      SCOPED_TRACE(forged);
      EXPECT_NE(asForger(forged, "ROLLBACK"), "0");
      EXPECT_NE(asForger(forged, "COMMIT"), "0");
      EXPECT_NE(asForger(forged, "BEGIN"), "0");
      const SOCKET taker = SilentWatch("127.0.0.1", port, forged);
      EXPECT_EQ(taker, INVALID_SOCKET);
      if (taker != INVALID_SOCKET) closesocket(taker);
    }
    if (inUnit) {
      EXPECT_EQ(As("H", "h1", "COMMIT"), "0");
    }
    EXPECT_EQ(Rows("SELECT NAME FROM HOZOP WHERE OPER_NUMB = 50"), (std::vector<std::string>{"mine"}));
  }
  // the client's own units go on as before
  EXPECT_EQ(As("H", "h1", "BEGIN"), "0");
  EXPECT_EQ(As("H", "h1", "ROLLBACK"), "0");
  closesocket(watch);
}
