// Locks that outlive their holder: a watch is a lease the client renews.
// A client whose watch goes silent without closing (a computer switched off
// or cut from the network) loses its locks when the lease runs out, while a
// client that renews it keeps them as long as it runs; after the server
// restarted, a client sees its watch lost, takes it again and tells the
// user that its locks were dropped, and the locks it takes then end with it.
// A client knows its watch lost by asking over it, not by the close of its
// connection, which may arrive after the server that replaced it answers.
#include <winsock2.h>

#include <atomic>
#include <thread>

#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "db/events/event_waits.h"
#include "db/events/server_client.h"
#include "db/events/server_event_table.h"
#include "db/events/server_operations.h"
#include "db/tables/event_ids.h"
#include "outside/lvsock/socket_io.h"
#include "outside/lvsock/watch_keeper.h"
#include "tests/db/db_fixture.h"
#include "tests/db/server_wire.h"

using namespace db_test;

namespace {

constexpr uint16_t kTextLocksDropped = 16062;

class ServerLeasesTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    lvsock::StartWinsock();
    EventTable = TServerEventTable::Create(db, false);
    ASSERT_TRUE(EventTable);
    ASSERT_EQ(Sql("CREATE TABLE \"HOZOP\" (OPER_NUMB INT, NAME CHARACTER(10))"), BDE_OK);
    InstallServerServices();
    serverTemp = FreshFolder("server_tmp");
  }
  void TearDown() override {
    StopServerClient();
    ServerSettings = TServerSettings{};
    server.Stop();
    EventTable.reset();
    TableIdServices = TTableIdServices{};
    lvsock::StopWinsock();
    DbTest::TearDown();
  }
  std::string Lock(const char* user, const char* client, const char* key, const char* mode = "0") {
    return AskFrom("127.0.0.1", port, {"LOCK", Folder(), user, "HOZOP", key, mode, client});
  }
  std::string Folder() { return EventTable->Folder().Str(); }
  // The answer a lock request gets once it changes from what it is now, or
  // the last one after the wait.
  std::string LockOnceItChanges(const char* key, const std::string& now) {
    std::string answer = now;
    for (const DWORD start = GetTickCount(); answer == now && GetTickCount() - start < 20000;)
      answer = Lock("OTHER", "o1", key);
    return answer;
  }
  // The server again on the same port (its old connections may hold the
  // port a moment).
  void RestartServer(const std::string& options) {
    server.Stop();
    int again = 0;
    for (const DWORD start = GetTickCount(); again == 0 && GetTickCount() - start < 30000;)
      again = server.Start({folder}, serverTemp, options + " --port " + std::to_string(port));
    ASSERT_EQ(again, port);
  }

  ServerProcess server;
  std::string serverTemp;
  int port = 0;
};

}  // namespace

// A silent watch ends with its lease, and its client's lock with it; the
// program's own client, renewing its lease meanwhile, keeps its lock.
TEST_F(ServerLeasesTest, ASilentClientsLocksEndWithItsLeaseARenewingClientKeepsThem) {
  port = server.Start({folder}, serverTemp, "--lease 1500");
  ASSERT_NE(port, 0);
  ServerSettings = TServerSettings{true, "127.0.0.1", port, 1};
  StartServerClient();
  ASSERT_TRUE(ServerClientWatched());
  ShortStr name = "HOZOP";
  ASSERT_TRUE(ServerLock(name, 8, 0));
  std::string silentId;
  SOCKET silent = SilentWatch("127.0.0.1", port, "s1", nullptr, &silentId);
  ASSERT_NE(silent, INVALID_SOCKET);
  ASSERT_EQ(Lock("SILENT", silentId.c_str(), "7"), "OK");
  EXPECT_EQ(Lock("OTHER", "o1", "7"), "LOCK#SILENT");
  // the silent client's lease runs out: its lock is free
  EXPECT_EQ(LockOnceItChanges("7", "LOCK#SILENT"), "OK");
  EXPECT_EQ(Lock("OTHER", "o1", "8"), "LOCK#MAIN");
  closesocket(silent);
}

// The server killed and started again on its port: each client form sees
// its watch lost at its next lock, takes it again and tells the user that
// the server dropped its locks; the locks taken then end with the client.
TEST_F(ServerLeasesTest, AfterAServerRestartAClientTakesItsWatchAgainAndSaysItsLocksWereDropped) {
  for (const int form : {1, 2}) {
    SCOPED_TRACE(form);
    port = server.Start({folder}, serverTemp);
    ASSERT_NE(port, 0);
    ServerSettings = TServerSettings{true, "127.0.0.1", port, form};
    StartServerClient();
    ShortStr name = "HOZOP";
    ASSERT_TRUE(ServerLock(name, 41, 0));
    Boxes.clear();
    RestartServer("");
    name = "HOZOP";
    if (form == 1) {
      EXPECT_TRUE(ServerLock(name, 42, 0));
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Text, LoadResString(kTextLocksDropped).Str());
    } else {
      // the client library fails the first request after it, with its text
      EXPECT_FALSE(ServerLock(name, 42, 0));
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Text.substr(0, Utf8ToAnsi("Ледсерв 2.0:\r").size()), Utf8ToAnsi("Ледсерв 2.0:\r"));
      name = "HOZOP";
      EXPECT_TRUE(ServerLock(name, 42, 0));
    }
    Boxes.clear();
    EXPECT_EQ(Lock("OTHER", "o1", "42"), "LOCK#MAIN");
    StopServerClient();
    // the watch taken again ends with the client: its lock is given back
    EXPECT_EQ(LockOnceItChanges("42", "LOCK#MAIN"), "OK");
    EXPECT_EQ(Lock("OTHER", "o1", "42", "1"), "OK");
    server.Stop();
  }
}

// The server answers every ping of a watch, also when several came in one
// piece: the client counts the answers to know its own ping answered.
TEST_F(ServerLeasesTest, EachPingOfAWatchIsAnswered) {
  port = server.Start({folder}, serverTemp);
  ASSERT_NE(port, 0);
  SOCKET watch = SilentWatch("127.0.0.1", port, "p1");
  ASSERT_NE(watch, INVALID_SOCKET);
  lvsock::SetTimeouts(watch, 20);
  const std::string pings = std::string(lvsock::kPing) + std::string(lvsock::kPing) + std::string(lvsock::kPing);
  ASSERT_TRUE(lvsock::SendAll(watch, pings.data(), pings.size()));
  const std::string expected = std::string(lvsock::kPong) + std::string(lvsock::kPong) + std::string(lvsock::kPong);
  std::string answers;
  char chunk[64];
  for (int got = 0; answers.size() < expected.size() && (got = recv(watch, chunk, sizeof chunk, 0)) > 0;)
    answers.append(chunk, size_t(got));
  EXPECT_EQ(answers, expected);
  closesocket(watch);
}

namespace {

// A server of one watch: it holds the watch and answers its pings until it
// is told to end at the next ping it gets; then it closes the connection,
// so that its close comes only after the client has looked.
class OneWatchServer {
 public:
  OneWatchServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof local;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 && listen(listener_, 4) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &size) == 0)
      port = ntohs(local.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~OneWatchServer() {
    stop_ = true;
    // a connection of its own wakes the waiting accept
    if (SOCKET wake = lvsock::ConnectTo("127.0.0.1", port, 10); wake != INVALID_SOCKET) closesocket(wake);
    thread_.join();
    closesocket(listener_);
  }
  int port = 0;
  std::atomic<bool> endAtNextPing{false};
  std::atomic<int> watchesTaken{0};

 private:
  void Serve() {
    for (SOCKET s; (s = accept(listener_, nullptr, nullptr)) != INVALID_SOCKET;) {
      if (stop_) {
        closesocket(s);
        return;
      }
      lvsock::SetTimeouts(s, 60);
      std::string line;
      char c = 0;
      while (recv(s, &c, 1, 0) == 1 && (line += c, c != '\n')) {
      }
      const std::string held = lvsock::WatchHeldLine(60000, false, "k1#" + std::string(32, '0'));
      lvsock::SendAll(s, held.data(), held.size());
      ++watchesTaken;
      while (recv(s, &c, 1, 0) == 1) {
        if (c != '\n') continue;
        if (endAtNextPing) break;
        lvsock::SendAll(s, lvsock::kPong.data(), lvsock::kPong.size());
      }
      closesocket(s);
    }
  }
  SOCKET listener_ = INVALID_SOCKET;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

// The server of a watch ends (or another started in its place) and the
// close of the watch's connection has not arrived when the client looks at
// it before a lock: asked over the watch, it is known lost all the same,
// and taken again with the locks said dropped.
TEST(WatchKeeperTest, AWatchIsKnownLostAtTheNextLookThoughItsCloseHadNotArrived) {
  ASSERT_TRUE(lvsock::StartWinsock());
  {
    OneWatchServer server;
    ASSERT_NE(server.port, 0);
    lvsock::TWatchKeeper keeper;
    const lvsock::TWatchKeeper::TTaken first = keeper.Take("127.0.0.1", server.port, "k1");
    EXPECT_TRUE(first.Watched);
    EXPECT_FALSE(first.Dropped);
    EXPECT_TRUE(keeper.Holds());
    EXPECT_TRUE(keeper.Take("127.0.0.1", server.port, "k1").Watched);
    EXPECT_EQ(server.watchesTaken, 1);
    server.endAtNextPing = true;
    EXPECT_FALSE(keeper.Holds());
    server.endAtNextPing = false;
    const lvsock::TWatchKeeper::TTaken again = keeper.Take("127.0.0.1", server.port, "k1");
    EXPECT_TRUE(again.Watched);
    EXPECT_TRUE(again.Dropped);
    EXPECT_EQ(server.watchesTaken, 2);
    keeper.Close();
  }
  lvsock::StopWinsock();
}
