// A client's unit of work on the stand-in server process: no other client
// takes a table lock between two statements of the unit; a unit whose
// client dies (a real client process killed, through either client
// library) is taken back whole; so is one whose server dies, when the
// server serves the folder again. Rows come back as they were, value for
// value: of Paradox tables and of dBASE ones alike.
#include <winsock2.h>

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
  std::string As(const char* user, const std::string& client, const std::string& sql) {
    return AskFrom("127.0.0.1", port, {"EXECSQL", folder, user, sql, client});
  }
  std::string Lock(const char* user, const std::string& client, const char* table, const char* key,
                   const char* mode = "0") {
    return AskFrom("127.0.0.1", port, {"LOCK", folder, user, table, key, mode, client});
  }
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
    ASSERT_NE(Books(), before);
  }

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
  SOCKET watch = SilentWatch("127.0.0.1", port, "a1");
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
  SOCKET watch = SilentWatch("127.0.0.1", port, "a1");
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
    ASSERT_NE(Books(), before);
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
  SOCKET watch = SilentWatch("127.0.0.1", port, "a1");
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
