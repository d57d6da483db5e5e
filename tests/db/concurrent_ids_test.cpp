// Several work places (db_peer.exe processes) taking IDs at the same time,
// through the shared event table and through the stand-in server in both
// client forms: no ID is ever handed out twice. A further work place sees
// their records through the change detection, and server locks are refused
// with the holder's name whichever form each side speaks.
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>

#include "db/engine/bde_engine.h"
#include "db/events/server_client.h"
#include "db/events/server_event_table.h"
#include "db/events/server_operations.h"
#include "db/tables/event_ids.h"
#include "tests/db/db_fixture.h"
#include "tests/db/test_tables.h"
#include "tests/soak_length.h"

using namespace db_test;

namespace {

// IDs per work place in a test run (the emulated 32-bit processes are
// slow, four of them on one table lock slower still); bench/event_ids_bench
// takes 10,000 each.
const int kIdsPerWorkPlace = lvtest::SoakRounds(40, 150);
const int kIdsPerWorkPlaceOfFour = lvtest::SoakRounds(25, 80);

class ConcurrentIds : public DbTest {
 protected:
  void TearDown() override {
    for (auto& p : peers) p->Stop();
    peers.clear();
    server.Stop();
    StopServerClient();
    ServerSettings = TServerSettings{};
    EventTable.reset();
    TableIdServices = TTableIdServices{};
    DbTest::TearDown();
  }
  // The stand-in server on the folder with the event table's services over
  // it; its port, 0 when it did not start.
  int StartServer() {
    const int port = server.Start({folder}, FreshFolder("server_tmp"));
    EventTable = TServerEventTable::Create(db, false);
    if (!EventTable) return 0;
    InstallServerServices();
    return port;
  }
  Peer& StartPeer(const std::string& user) {
    peers.push_back(std::make_unique<Peer>());
    Peer& p = *peers.back();
    // each its own private folder, also for two log-ins under one name
    EXPECT_EQ(p.Start(folder, user, FreshFolder("tmp_" + user + std::to_string(peers.size()))), "0 ready");
    // Taking IDs at once, a peer may find the event table locked or another
    // user's change unfinished for a while: it goes on waiting.
    for (const char* text : {"16058", "16056"}) EXPECT_EQ(p.Ask(std::string("expect yes ") + text), "0 ");
    return p;
  }
  // Every peer takes count IDs at once; all of them, checked for repeats.
  void ExpectDistinctIds(int count) {
    std::vector<std::string> files;
    for (size_t i = 0; i < peers.size(); ++i) {
      files.push_back(FreshFolder("ids" + std::to_string(i)) + "\\ids.txt");
      peers[i]->Send("ids " + std::to_string(count) + " " + files.back());
    }
    for (auto& p : peers) EXPECT_EQ(p->Reply(), "0 ");
    std::set<int> seen;
    size_t total = 0;
    for (const std::string& f : files) {
      std::ifstream in(f);
      int id = 0;
      while (in >> id) {
        ++total;
        EXPECT_TRUE(seen.insert(id).second) << "ID " << id << " handed out twice";
      }
    }
    EXPECT_EQ(total, peers.size() * size_t(count));
    EXPECT_EQ(seen.size(), total);
  }

  // True when a box shown since the last look names the holder.
  static bool AnyBoxNames(const std::string& holder) {
    bool named = false;
    for (const RecordedBox& box : Boxes) named = named || box.Text.find(holder) != std::string::npos;
    return named;
  }

  std::vector<std::unique_ptr<Peer>> peers;
  ServerProcess server;
};

}  // namespace

TEST_F(ConcurrentIds, TwoWorkPlacesThroughTheEventTable) {
  for (const char* user : {"P1", "P2"}) EXPECT_EQ(StartPeer(user).Ask("events"), "0 ");
  ExpectDistinctIds(kIdsPerWorkPlace);
}

TEST_F(ConcurrentIds, FourWorkPlacesThroughTheEventTable) {
  for (const char* user : {"P1", "P2", "P3", "P4"}) EXPECT_EQ(StartPeer(user).Ask("events"), "0 ");
  ExpectDistinctIds(kIdsPerWorkPlaceOfFour);
}

TEST_F(ConcurrentIds, FourWorkPlacesThroughTheServerInBothForms) {
  int port = server.Start({folder}, FreshFolder("server_tmp"));
  ASSERT_NE(port, 0);
  int n = 0;
  for (const char* user : {"P1", "P2", "P3", "P4"})
    EXPECT_EQ(StartPeer(user).Ask("server " + std::to_string(port) + " " + (n++ % 2 ? "2" : "1")), "0 ");
  ExpectDistinctIds(kIdsPerWorkPlace);
}

TEST_F(ConcurrentIds, AThirdWorkPlaceSeesTheRecordsOfTheOthers) {
  auto table = std::make_unique<TSampleTable>(db, "SHARED", kTableCreateIfMissing);
  ASSERT_TRUE(table->Construct());
  for (const char* user : {"P1", "P2"}) {
    Peer& p = StartPeer(user);
    EXPECT_EQ(p.Ask("events"), "0 ");
    EXPECT_EQ(p.Ask("open SHARED"), "0 ");
  }
  std::set<std::string> ids;
  for (int round = 0; round < 3; ++round)
    for (auto& p : peers) {
      std::string answer = p->Ask("add SHARED " + std::to_string(round));
      EXPECT_EQ(answer.substr(0, 2), "0 ") << answer;
      ids.insert(answer.substr(2));
    }
  EXPECT_EQ(ids.size(), 6u);
  EXPECT_EQ(table->Changed, 0);
  Bde().BdeCheckRefresh();
  EXPECT_EQ(table->Changed, 1);
  EXPECT_EQ(table->GetRecordCount(), 6u);
  for (const std::string& id : ids) {
    std::unique_ptr<TDbRecord> record(table->FindByKey(std::atoi(id.c_str()), 0));
    EXPECT_TRUE(record) << id;
  }
}

TEST_F(ConcurrentIds, ServerLocksAreRefusedWithTheHoldersNameInBothForms) {
  const int port = StartServer();
  ASSERT_NE(port, 0);
  for (int mine : {1, 2}) {
    int theirs = 3 - mine;
    ServerSettings = TServerSettings{true, "127.0.0.1", port, mine};
    StartServerClient();
    Peer& p = StartPeer(theirs == 1 ? "SOCKETPEER" : "CLIENTPEER");
    EXPECT_EQ(p.Ask("server " + std::to_string(port) + " " + std::to_string(theirs)), "0 ");
    EXPECT_EQ(p.Ask("serverlock HOZOP 9"), "0 ");
    ShortStr name = "HOZOP";
    EXPECT_FALSE(ServerLock(name, 9, 0));
    EXPECT_EQ(name.Str(), theirs == 1 ? "SOCKETPEER" : "CLIENTPEER");
    name = "HOZOP";
    EXPECT_TRUE(ServerLock(name, 10, 0));
    EXPECT_EQ(p.Ask("serverlock HOZOP 10"), "1 MAIN");
    EXPECT_EQ(p.Ask("serverunlock HOZOP 9"), "0 ");
    name = "HOZOP";
    EXPECT_TRUE(ServerLock(name, 9, 0));
    name = "HOZOP";
    EXPECT_FALSE(ServerLock(name, 0, 1));  // key 0 is not held: nothing given back, and said so
    StopServerClient();  // gives back this work place's locks
    p.Stop();
  }
}

// With the server on, the table's lock is taken through the server: a
// lock the other work place holds refuses it (quietly, or after the
// question naming the holder) and keeps this work place's changes of the
// table out, named; a lock held here refuses theirs, and their changes,
// until it is given back.
TEST_F(ConcurrentIds, ServerTablesLockThroughTheServer) {
  const int port = StartServer();
  ASSERT_NE(port, 0);
  ServerSettings = TServerSettings{true, "127.0.0.1", port, 2};
  StartServerClient();
  auto table = std::make_unique<TSampleTable>(db, "SHARED", kTableCreateIfMissing);
  ASSERT_TRUE(table->Construct());
  table->Flags |= kTableServer;
  Peer& p = StartPeer("CLIENTPEER");
  EXPECT_EQ(p.Ask("server " + std::to_string(port) + " 2"), "0 ");
  EXPECT_EQ(p.Ask("servertable SHARED"), "0 ");
  const std::string key = std::to_string(kServerTableLockKey);

  EXPECT_EQ(p.Ask("serverlock SHARED " + key), "0 ");
  EXPECT_FALSE(table->LockTable(true));
  BoxAnswers.push_back(IDNO);
  EXPECT_FALSE(table->LockTable(false));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("CLIENTPEER"), std::string::npos) << Boxes[0].Text;
  Boxes.clear();
  TSampleRecord mine;
  mine.Values.Name = "mine";
  EXPECT_EQ(table->AppendRecord(&mine), kInsertFailed);
  // one box, naming the holder, as the socket form's refusal
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(AnyBoxNames("CLIENTPEER"));
  Boxes.clear();
  EXPECT_EQ(Rows("SELECT NAME FROM SHARED").size(), 0u);
  EXPECT_EQ(p.Ask("serverunlock SHARED " + key), "0 ");
  EXPECT_EQ(table->AppendRecord(&mine), kInsertOk);

  ASSERT_TRUE(table->LockTable(true));
  EXPECT_EQ(p.Ask("serverlock SHARED " + key), "1 MAIN");
  EXPECT_EQ(p.Ask("add SHARED 7").substr(0, 2), "1 ");
  EXPECT_NE(p.Ask("takeboxes").find("MAIN"), std::string::npos);
  EXPECT_EQ(Rows("SELECT NAME FROM SHARED"), (std::vector<std::string>{"mine"}));
  EXPECT_TRUE(table->UnlockTable());
  EXPECT_EQ(p.Ask("add SHARED 7").substr(0, 2), "0 ");
  EXPECT_EQ(p.Ask("serverlock SHARED " + key), "0 ");
  EXPECT_EQ(p.Ask("serverunlock SHARED " + key), "0 ");
  table.reset();
  StopServerClient();
}

// Read locks of the table go together and keep every change out, the
// writer's own included while another reads; a write lock goes alone. The
// socket form speaks here.
TEST_F(ConcurrentIds, ServerTableReadLocksAreSharedAndKeepChangesOut) {
  const int port = StartServer();
  ASSERT_NE(port, 0);
  ServerSettings = TServerSettings{true, "127.0.0.1", port, 1};
  StartServerClient();
  auto table = std::make_unique<TSampleTable>(db, "SHARED", kTableCreateIfMissing);
  ASSERT_TRUE(table->Construct());
  table->Flags |= kTableServer;
  Peer& p = StartPeer("SOCKETPEER");
  EXPECT_EQ(p.Ask("server " + std::to_string(port) + " 1"), "0 ");
  EXPECT_EQ(p.Ask("servertable SHARED"), "0 ");

  ASSERT_TRUE(table->LockTableForReading(true));
  EXPECT_EQ(p.Ask("readlocktable SHARED"), "0 ");  // readers go together
  EXPECT_EQ(p.Ask("locktable SHARED"), "1 ");      // a writer does not
  EXPECT_EQ(p.Ask("add SHARED 7").substr(0, 2), "1 ");
  EXPECT_NE(p.Ask("takeboxes").find("MAIN"), std::string::npos);
  TSampleRecord mine;
  mine.Values.Name = "mine";
  Boxes.clear();
  EXPECT_EQ(table->AppendRecord(&mine), kInsertFailed);  // they read too
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(AnyBoxNames("SOCKETPEER"));
  EXPECT_FALSE(table->LockTable(true));
  EXPECT_EQ(p.Ask("readunlocktable SHARED"), "0 ");
  EXPECT_EQ(table->AppendRecord(&mine), kInsertOk);  // only this work place reads
  EXPECT_TRUE(table->UnlockTableForReading());
  EXPECT_EQ(p.Ask("locktable SHARED"), "0 ");
  EXPECT_FALSE(table->LockTableForReading(true));
  EXPECT_EQ(p.Ask("unlocktable SHARED"), "0 ");
  EXPECT_EQ(p.Ask("add SHARED 7").substr(0, 2), "0 ");
  EXPECT_EQ(Rows("SELECT NAME FROM SHARED ORDER BY NAME"), (std::vector<std::string>{"7", "mine"}));
  table.reset();
  StopServerClient();
}

// The journal's numbering lock through the server is held by one work
// place at a time, and keeps no other work place's write of the journal
// out (it is no table lock).
TEST_F(ConcurrentIds, TheNumberingLockIsHeldAloneAndKeepsNoWriteOut) {
  const int port = StartServer();
  ASSERT_NE(port, 0);
  ServerSettings = TServerSettings{true, "127.0.0.1", port, 1};
  StartServerClient();
  auto table = std::make_unique<TSampleTable>(db, "SHARED", kTableCreateIfMissing);
  ASSERT_TRUE(table->Construct());
  table->Flags |= kTableServer;
  Peer& p = StartPeer("SOCKETPEER");
  EXPECT_EQ(p.Ask("server " + std::to_string(port) + " 1"), "0 ");
  EXPECT_EQ(p.Ask("servertable SHARED"), "0 ");
  const std::string numbering = "SHARED " + std::to_string(kServerNumberingLockKey);
  ShortStr name = "SHARED";
  ASSERT_TRUE(ServerLock(name, kServerNumberingLockKey, 0));
  EXPECT_EQ(p.Ask("serverlock " + numbering), "1 MAIN");  // one numbers at a time
  EXPECT_EQ(p.Ask("add SHARED 7").substr(0, 2), "0 ");  // and the others write on
  name = "SHARED";
  EXPECT_TRUE(ServerLock(name, kServerNumberingLockKey, 1));
  EXPECT_EQ(p.Ask("serverlock " + numbering), "0 ");
  name = "SHARED";
  EXPECT_FALSE(ServerLock(name, kServerNumberingLockKey, 0));
  TSampleRecord mine;
  mine.Values.Name = "mine";
  EXPECT_EQ(table->AppendRecord(&mine), kInsertOk);
  EXPECT_EQ(p.Ask("serverunlock " + numbering), "0 ");
  EXPECT_EQ(Rows("SELECT NAME FROM SHARED ORDER BY NAME"), (std::vector<std::string>{"7", "mine"}));
  table.reset();
  StopServerClient();
}

// Giving back one lock leaves the others of the work place: the end of a
// table lock keeps the record being edited locked, in both client forms.
TEST_F(ConcurrentIds, AReleaseGivesBackOnlyTheLockItNames) {
  const int port = StartServer();
  ASSERT_NE(port, 0);
  for (int mine : {1, 2}) {
    ServerSettings = TServerSettings{true, "127.0.0.1", port, mine};
    StartServerClient();
    Peer& p = StartPeer("PEER" + std::to_string(mine));
    EXPECT_EQ(p.Ask("server " + std::to_string(port) + " " + std::to_string(mine)), "0 ");
    ShortStr name = "HOZOP";
    ASSERT_TRUE(ServerLock(name, 9, 0));
    for (int32_t tableKey : {kServerTableLockKey, kServerTableReadLockKey}) {
      name = "HOZOP";
      ASSERT_TRUE(ServerLock(name, tableKey, 0));
      name = "HOZOP";
      EXPECT_TRUE(ServerLock(name, tableKey, 1));
      EXPECT_EQ(p.Ask("serverlock HOZOP 9"), "1 MAIN") << tableKey;
    }
    // a release of a key not held gives back nothing either, and says so
    name = "HOZOP";
    EXPECT_FALSE(ServerLock(name, 10, 1));
    EXPECT_EQ(p.Ask("serverlock HOZOP 9"), "1 MAIN");
    name = "HOZOP";
    EXPECT_TRUE(ServerLock(name, 9, 1));
    EXPECT_EQ(p.Ask("serverlock HOZOP 9"), "0 ");
    EXPECT_EQ(p.Ask("serverunlock HOZOP 9"), "0 ");
    StopServerClient();
    p.Stop();
    peers.clear();
  }
}

// Two log-ins under one name on one computer are two holders: neither takes
// nor gives back the other's lock, and the refusal names the user.
TEST_F(ConcurrentIds, TwoLogInsUnderOneNameAreTwoHolders) {
  const int port = StartServer();
  ASSERT_NE(port, 0);
  for (const char* form : {"1", "2"}) {
    Peer& first = StartPeer("SAME");
    Peer& second = StartPeer("SAME");
    for (Peer* p : {&first, &second}) EXPECT_EQ(p->Ask("server " + std::to_string(port) + " " + form), "0 ");
    EXPECT_EQ(first.Ask("serverlock HOZOP 5"), "0 ");
    EXPECT_EQ(second.Ask("serverlock HOZOP 5"), "1 SAME") << form;
    EXPECT_EQ(second.Ask("serverunlock HOZOP 5"), "1 ???");  // not its lock: refused
    EXPECT_EQ(second.Ask("serverlock HOZOP 5"), "1 SAME") << form;
    EXPECT_EQ(first.Ask("serverlock HOZOP 5"), "0 ");  // its own, still
    EXPECT_EQ(first.Ask("serverunlock HOZOP 5"), "0 ");
    EXPECT_EQ(second.Ask("serverlock HOZOP 5"), "0 ");
    for (auto& p : peers) p->Stop();
    peers.clear();
  }
}

// The locks of a work place that ended without giving them back (it
// crashed, or its computer was switched off) are given back by the server
// when the client's watch connection ends; those of a client that closed
// its server use as well.
TEST_F(ConcurrentIds, TheLocksOfAClientThatEndedAreGivenBack) {
  const int port = StartServer();
  ASSERT_NE(port, 0);
  ServerSettings = TServerSettings{true, "127.0.0.1", port, 1};
  StartServerClient();
  for (const char* form : {"1", "2"}) {
    Peer& p = StartPeer("GONE");
    EXPECT_EQ(p.Ask(std::string("server ") + std::to_string(port) + " " + form), "0 ");
    EXPECT_EQ(p.Ask("serverlock HOZOP 7"), "0 ");
    EXPECT_EQ(p.Ask("serverlock HOZOP " + std::to_string(kServerTableLockKey)), "0 ");
    ShortStr name = "HOZOP";
    EXPECT_FALSE(ServerLock(name, 7, 0));
    EXPECT_EQ(name.Str(), "GONE");
    p.Kill();
    peers.clear();
    // The end of the killed process reaches the server a moment after the
    // process has ended (the system closes its connections on its own
    // time): asked again, without a pause, until the server has seen it.
    name = "HOZOP";
    bool granted = false;
    for (int asked = 0; asked < 500 && !granted; ++asked) granted = ServerLock(name = "HOZOP", 7, 0);
    EXPECT_TRUE(granted) << form << " " << name.Str();
    name = "HOZOP";
    EXPECT_TRUE(ServerLock(name, kServerTableLockKey, 0)) << form << " " << name.Str();
    name = "HOZOP";
    EXPECT_TRUE(ServerLock(name, kServerTableLockKey, 1));
    name = "HOZOP";
    EXPECT_TRUE(ServerLock(name, 7, 1));
  }
  // this work place closes its server use: the peer gets what it held
  {
    ShortStr name = "HOZOP";
    EXPECT_TRUE(ServerLock(name, 8, 0));
    StopServerClient();
    Peer& p = StartPeer("AFTER");
    EXPECT_EQ(p.Ask("server " + std::to_string(port) + " 1"), "0 ");
    EXPECT_EQ(p.Ask("serverlock HOZOP 8"), "0 ");
  }
}
