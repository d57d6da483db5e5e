// What one client can take of the stand-in server process: a statement
// runs within the server's limits of steps and memory and is stopped past
// them with a clear answer, while the others are served; one client address
// takes at most its share of the connection places, the watch places and
// the lock table, whose names are bounded; a lock given back that is not
// held says so.
#include <winsock2.h>

#include <thread>

#include "db/events/server_operations.h"
#include "outside/ledserv/led_store.h"
#include "outside/lvsock/socket_io.h"
#include "tests/db/db_fixture.h"
#include "tests/db/server_wire.h"

using namespace db_test;

namespace {

class ServerLimitsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    lvsock::StartWinsock();
    ASSERT_EQ(Sql("CREATE TABLE \"HOZOP\" (OPER_NUMB INT, NAME CHARACTER(10))"), BDE_OK);
  }
  void TearDown() override {
    server.Stop();
    lvsock::StopWinsock();
    DbTest::TearDown();
  }
  void Start(const std::string& options) {
    port = server.Start({folder}, FreshFolder("server_tmp"), "--allow 127.0.0.1,127.0.0.2 " + options);
    ASSERT_NE(port, 0);
  }

  ServerProcess server;
  int port = 0;
};

}  // namespace

// A query of three hundred rows joined with itself twice, and saved
// results too long to make or too large to hold, stop at the server's
// limits with an answer that says so; a request of another client sent
// meanwhile is answered, and the server goes on.
TEST_F(ServerLimitsTest, AStatementStopsAtTheServersLimitsAndTheOthersAreServed) {
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(Sql("INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (" + std::to_string(i) + ", 'n')"), BDE_OK);
  Start("--statement-ksteps 3000 --statement-bytes 1000000");
  const std::string limit = std::to_string(unsigned(BDE_QRYLIMIT));
  std::string slow;
  std::thread slowClient([&] {
    slow = AskFrom("127.0.0.2", port, {"EXECSQL", folder, "SLOW", "SELECT COUNT(*) FROM HOZOP a, HOZOP b, HOZOP c"});
  });
  EXPECT_EQ(AskFrom("127.0.0.1", port, {"GETAUTOINC", folder, "OTHER"}), "0");
  slowClient.join();
  EXPECT_EQ(slow, limit);
  // a saved result past the steps, and one whose one value is larger than
  // the memory a statement may take
  for (const char* query : {"SELECT a.NAME FROM HOZOP a, HOZOP b, HOZOP c", "SELECT hex(zeroblob(4000000)) AS BIG"}) {
    EXPECT_NE(AskFrom("127.0.0.2", port, {"SAVERESULT", folder, "SLOW", query, "BIG.DB", "PARADOX"}), "1") << query;
    EXPECT_FALSE(FileExists(folder + "\\BIG.DB")) << query;
  }
  // within the limits the same server answers as always
  EXPECT_EQ(AskFrom("127.0.0.2", port, {"EXECSQL", folder, "SLOW", "SELECT COUNT(*) FROM HOZOP a"}), "0");
}

// One address holding every watch and every connection it can: the places
// of another address are left, and its request answered at once (not
// after the others' deadline).
TEST_F(ServerLimitsTest, OneAddressTakesOnlyItsShareOfConnectionsAndWatches) {
  Start("--deadline 120 --watches 4");
  std::vector<SOCKET> taken;
  for (int i = 0; i < 4; ++i) taken.push_back(SilentWatch("127.0.0.2", port, "w" + std::to_string(i)));
  SOCKET mine = SilentWatch("127.0.0.1", port, "h1");
  EXPECT_NE(mine, INVALID_SOCKET);
  for (int i = 0; i < 48; ++i) {
    SOCKET s = ConnectFrom("127.0.0.2", port);
    ASSERT_NE(s, INVALID_SOCKET);
    lvsock::SendAll(s, "LOCK", 4);  // and never more (a connection past the share is closed at once)
    taken.push_back(s);
  }
  SOCKET honest = ConnectFrom("127.0.0.1", port);
  ASSERT_NE(honest, INVALID_SOCKET);
  lvsock::SetTimeouts(honest, 10);
  EXPECT_EQ(Finish(honest, JoinServerRequest({"GETAUTOINC", folder, "HONEST"})), "0");
  if (mine != INVALID_SOCKET) closesocket(mine);
  for (SOCKET s : taken)
    if (s != INVALID_SOCKET) closesocket(s);
}

// The lock table: one address takes half of each folder's places, names
// longer than any table or user are refused, a key given back that the
// holder does not hold says so, and a holder whose client ended is
// forgotten before another takes its key.
TEST_F(ServerLimitsTest, OneAddressTakesOnlyItsShareOfTheLockTable) {
  Start("--locks 10");
  auto lock = [&](const char* from, const std::string& table, const std::string& key, const char* mode = "0") {
    return AskFrom(from, port, {"LOCK", folder, "U", table, key, mode, "c1"});
  };
  for (int key = 1; key <= 5; ++key) EXPECT_EQ(lock("127.0.0.2", "HOZOP", std::to_string(key)), "OK") << key;
  EXPECT_EQ(lock("127.0.0.2", "HOZOP", "6").substr(0, 5), "ERROR");
  for (int key = 11; key <= 15; ++key) EXPECT_EQ(lock("127.0.0.1", "HOZOP", std::to_string(key)), "OK") << key;
  EXPECT_EQ(lock("127.0.0.1", "HOZOP", "16").substr(0, 5), "ERROR");
  EXPECT_EQ(lock("127.0.0.1", "HOZOP", "11", "1"), "OK");
  EXPECT_EQ(lock("127.0.0.1", "HOZOP", "11", "1"), "NOTLOCKED");
  EXPECT_EQ(lock("127.0.0.1", "HOZOP", "99", "1"), "NOTLOCKED");
  EXPECT_EQ(lock("127.0.0.1", std::string(1000, 'T'), "11").substr(0, 5), "ERROR");
  EXPECT_EQ(AskFrom("127.0.0.1", port, {"LOCK", folder, std::string(1000, 'U'), "HOZOP", "11", "0", "c1"}).substr(0, 5),
            "ERROR");
  EXPECT_EQ(lock("127.0.0.1", "HOZOP", "11"), "OK");
}

// In the store itself: the holder of a key whose client has ended is
// forgotten (its grant freed) while another client asks for that key; the
// key is then the asker's alone.
TEST_F(ServerLimitsTest, AKeyOfAnEndedClientGoesWholeToTheNextAsker) {
  TLedStore store;
  ASSERT_TRUE(store.ServeFolder(folder));
  store.ClientGone = [](const std::string& client) { return client == "gone"; };
  auto lock = [&](const char* user, const char* client) {
    return store.Answer(JoinServerRequest({"LOCK", folder, user, "HOZOP", "5", "0", client}), "127.0.0.1");
  };
  ASSERT_EQ(lock("G", "gone"), "OK");
  EXPECT_EQ(lock("B", "b1"), "OK");
  EXPECT_EQ(lock("C", "c1"), "LOCK#B");
  EXPECT_EQ(lock("B", "b1"), "OK");
  store.ClientGone = nullptr;
}
