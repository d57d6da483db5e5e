// The server's event and lock service in its two client forms against our
// stand-in server (socket requests through lvsock.dll, and ledsrvcl.dll):
// IDs from one counter per data folder, statements run on the store the
// clients read, locks refused with the holder's name; the socket form's
// requests byte for byte and its answers read as the protocol says (through
// a transport of the test's own); connection retries; and the server's
// request parser fed random and truncated requests.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <deque>
#include <memory>
#include <random>
#include <thread>

#include "core/utf8_text_stream.h"
#include "db/events/event_waits.h"
#include "db/events/server_client.h"
#include "db/events/server_event_table.h"
#include "db/events/server_operations.h"
#include "db/events/socket_library.h"
#include "db/tables/event_ids.h"
#include "outside/ledserv/led_store.h"
#include "outside/lvsock/socket_io.h"
#include "tests/db/db_fixture.h"
#include "tests/db/server_wire.h"
#include "tests/db/test_tables.h"

using namespace db_test;

namespace {

std::vector<uint32_t> g_pauses;
uint32_t g_clock = 0;
uint32_t Ticks() { return g_clock; }
void Pause(uint32_t ms) {
  g_pauses.push_back(ms);
  g_clock += ms;
}

class ServerFormsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    lvsock::StartWinsock();
    g_pauses.clear();
    EventWaits = TEventWaits{};
    EventWaits.TickCount = &Ticks;
    EventWaits.Pump = &Pause;
    EventTable = TServerEventTable::Create(db, false);
    ASSERT_TRUE(EventTable);
    ASSERT_EQ(Sql("CREATE TABLE \"HOZOP\" (OPER_NUMB INT, NAME CHARACTER(10))"), BDE_OK);
    ASSERT_EQ(Sql("INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (41, 'x')"), BDE_OK);
    savedTransport = ServerRequestTransport;
    InstallServerServices();
  }
  void TearDown() override {
    StopServerClient();
    ServerSettings = TServerSettings{};
    ServerRequestTransport = savedTransport;
    server.Stop();
    EventTable.reset();
    TableIdServices = TTableIdServices{};
    EventWaits = TEventWaits{};
    lvsock::StopWinsock();
    DbTest::TearDown();
  }
  void StartServer(int version) {
    port = server.Start({folder}, FreshFolder("server_tmp"));
    ASSERT_NE(port, 0);
    ServerSettings = TServerSettings{true, "127.0.0.1", port, version};
    StartServerClient();
    ASSERT_TRUE(ServerSettings.UseServer);
    Boxes.clear();
  }
  // A request as another work place sends it.
  std::string AsOther(std::initializer_list<std::string_view> fields) {
    std::string answer;
    EXPECT_TRUE(lvsock::Exchange("127.0.0.1", port, JoinServerRequest(fields), answer, 1023));
    return answer;
  }
  std::string Folder() { return EventTable->Folder().Str(); }

  // Both forms on one server: IDs, statements, locks and results.
  void ServeTheWorkPlace() {
    EXPECT_EQ(ServerGetAutoInc("HOZOP", 1), 42);  // counted from the data
    EXPECT_EQ(ServerGetAutoInc("PROVOD", 1), 43);
    EXPECT_EQ(AsOther({"GETAUTOINC", Folder(), "PEER"}), "44");
    EXPECT_EQ(ServerGetAutoInc("HOZOP", 1), 45);

    EXPECT_EQ(ServerExecSql("HOZOP", 45, "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (45, 'srv')"), 0);
    EXPECT_EQ(Rows("SELECT OPER_NUMB, NAME FROM HOZOP ORDER BY OPER_NUMB"),
              (std::vector<std::string>{"41|x", "45|srv"}));
    EXPECT_NE(ServerExecSql("HOZOP", 46, "UPDATE HOZOP SET NOSUCHFIELD=1"), 0);

    EXPECT_EQ(AsOther({"LOCK", Folder(), "PEER", "HOZOP", "45"}), "OK");
    ShortStr name = "HOZOP";
    EXPECT_FALSE(ServerLock(name, 45, 0));
    EXPECT_EQ(name.Str(), "PEER");
    name = "HOZOP";
    EXPECT_TRUE(ServerLock(name, 41, 0));
    EXPECT_EQ(AsOther({"LOCK", Folder(), "PEER", "HOZOP", "41"}), "LOCK#MAIN");
    EXPECT_EQ(AsOther({"LOCK", Folder(), "PEER", "HOZOP", "0"}), "OK");  // PEER's locks go
    name = "HOZOP";
    EXPECT_TRUE(ServerLock(name, 45, 0));
    // a server table's record lock names the holder
    auto table = std::make_unique<TSampleTable>(db, "HOZOP2", kTableCreateIfMissing);
    ASSERT_TRUE(table->Construct());
    table->SetServerTable(true);
    TSampleRecord record;
    record.Table = table.get();
    record.Id = 7;
    ShortStr table_name;
    table->SqlTableName(table_name);
    EXPECT_EQ(AsOther({"LOCK", Folder(), "PEER", table_name.View(), "7"}), "OK");
    ShortStr holder;
    EXPECT_FALSE(table->LockRecord(record, &holder, 63));
    EXPECT_EQ(holder.Str(), "PEER");

    EXPECT_TRUE(ServerSaveResult(Folder(), "MAIN", "done", "PARADOX", ""));
    // With a table the server runs the query and keeps its rows there.
    EXPECT_TRUE(ServerSaveResult(Folder(), "MAIN", "SELECT NAME FROM HOZOP WHERE OPER_NUMB = 45", "PARADOX",
                                 "SAVED.DB"));
    EXPECT_EQ(Rows("SELECT NAME FROM \"SAVED.DB\""), (std::vector<std::string>{"srv"}));
    EXPECT_FALSE(ServerSaveResult(Folder(), "MAIN", "DELETE FROM HOZOP WHERE OPER_NUMB = 999", "DBASE", "SAVED.DBF"));
    // a result table outside the served folder is refused with the server's
    // text, which the user sees; a refusal is a failure in both forms
    const size_t boxes = Boxes.size();
    EXPECT_FALSE(ServerSaveResult(Folder(), "MAIN", "SELECT NAME FROM HOZOP", "DBASE", "..\\OUT.DBF"));
    EXPECT_FALSE(ServerSaveResult(Folder(), "MAIN", "SELECT NAME FROM HOZOP", "DBASE", "C:OUT.DBF"));
    EXPECT_EQ(Boxes.size(), boxes + 2);
    EXPECT_FALSE(FileExists(Folder() + "\\..\\OUT.DBF"));
    const std::vector<RecordedBox> kept(Boxes.begin(), Boxes.begin() + std::ptrdiff_t(boxes));
    Boxes.clear();
    for (const RecordedBox& box : kept) Boxes.push_back(box);
  }

  ServerProcess server;
  int port = 0;
  bool (*savedTransport)(char*, uint32_t) = nullptr;
};

// ---- a transport of the test's own ----------------------------------------------

std::vector<std::string> g_requests;
std::deque<std::string> g_answers;
bool FakeTransport(char* buffer, uint32_t size) {
  g_requests.emplace_back(buffer);
  if (g_answers.empty()) return false;
  std::string a = g_answers.front();
  g_answers.pop_front();
  memset(buffer, 0, size);
  memcpy(buffer, a.data(), std::min<size_t>(a.size(), size - 1));
  return true;
}

}  // namespace

TEST_F(ServerFormsTest, TheSocketFormIsServedFromTheOneStore) {
  StartServer(1);
  EXPECT_TRUE(IsSocketLibraryLoaded());
  ServeTheWorkPlace();
  EXPECT_TRUE(Boxes.empty());
  // a folder the server does not serve is refused
  EXPECT_EQ(AsOther({"GETAUTOINC", "C:\\nowhere", "PEER"}).substr(0, 5), "ERROR");
  EXPECT_EQ(AsOther({"EXECSQL", "C:\\nowhere", "PEER", "DELETE FROM HOZOP"}).substr(0, 5), "ERROR");
  EXPECT_EQ(Rows("SELECT OPER_NUMB FROM HOZOP").size(), 2u);
}

TEST_F(ServerFormsTest, TheClientLibraryFormIsServedFromTheOneStore) {
  StartServer(2);
  EXPECT_TRUE(IsServerClientLoaded());
  EXPECT_FALSE(IsSocketLibraryLoaded());
  ServeTheWorkPlace();
  // a failed statement shows the server's error text; the call fails
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes[0].Text.substr(0, Utf8ToAnsi("Ледсерв 2.0:\r").size()), Utf8ToAnsi("Ледсерв 2.0:\r"));
  ShortStr folderName = EventTable->Folder();
  int32_t id = 0;
  // with the counter known no recalculation (and so no table list) is needed;
  // each call is told to the network database log's writer
  static std::vector<std::string> traced;
  traced.clear();
  ServerCallTrace = [](std::string_view line) { traced.emplace_back(line); };
  EXPECT_TRUE(ServerClientGetAutoInc(folderName, "MAIN", "LV", id, nullptr));
  EXPECT_FALSE(ServerClientExecSql(folderName, "MAIN", "NOT A STATEMENT", true));
  ServerCallTrace = nullptr;
  EXPECT_EQ(traced, (std::vector<std::string>{"lsv2_GetAutoInc LV " + std::to_string(id) + " -> OK",
                                              "lsv2_ExecSQL NOT A STATEMENT -> ERROR"}));
  UnbindServerClient();
  EXPECT_FALSE(IsServerClientLoaded());
  EXPECT_FALSE(ServerClientGetAutoInc(folderName, "MAIN", "LV", id, kIdTableList));
}

TEST_F(ServerFormsTest, SocketRequestsAndAnswersFollowTheProtocol) {
  ServerSettings = TServerSettings{true, "127.0.0.1", 1, 1};
  ServerRequestTransport = &FakeTransport;
  g_requests.clear();
  const std::string f = Folder();
  const std::string sep = "\x02";

  g_answers = {"0", "55"};
  EXPECT_EQ(ServerGetAutoInc("HOZOP", 1), 55);
  ASSERT_EQ(g_requests.size(), 2u);
  EXPECT_EQ(g_requests[0], "GETAUTOINC" + sep + f + sep + "MAIN");
  EXPECT_EQ(g_requests[1], "CALCAUTOINC" + sep + f + sep + "MAIN" + sep +
                               "HOZOP:OPER_NUMB,PROVOD:PROVID,PLSCET:SCETID,OPREDEL:RMID,REKVISIT:RMID,PLOST:OSID.");
  g_answers = {"17 spare"};
  EXPECT_EQ(ServerGetAutoInc("HOZOP", 1), 17);  // its leading number
  g_answers = {"x", "no id"};
  EXPECT_EQ(ServerGetAutoInc("HOZOP", 1), kNoIdAvailable);
  g_answers = {};
  EXPECT_EQ(ServerGetAutoInc("HOZOP", 1), kNoIdAvailable);

  struct { const char* answer; uint16_t code; } sql[] = {{"0", 0}, {"11009", 11009}, {"12x", 0xFFFF}, {"", 0xFFFF}};
  for (auto& c : sql) {
    g_answers = {c.answer};
    EXPECT_EQ(ServerExecSql("HOZOP", 1, "DELETE FROM HOZOP"), c.code) << c.answer;
  }
  EXPECT_EQ(g_requests.back(), "EXECSQL" + sep + f + sep + "MAIN" + sep + "DELETE FROM HOZOP");
  // a statement that does not fit the request buffer is never sent
  size_t sent = g_requests.size();
  EXPECT_EQ(ServerExecSql("HOZOP", 1, std::string(1100, 'x').c_str()), 0xFFFF);
  EXPECT_EQ(g_requests.size(), sent);

  struct { const char* answer; bool granted; std::string holder; } locks[] = {
      {"OK", true, "???"}, {"LOCK#IVANOV", false, "IVANOV"}, {"BUSY", false, "???"},
      {"LOCK#", false, ""}, {nullptr, false, std::string(80, 'u')}};
  for (auto& c : locks) {
    g_answers = {c.answer ? std::string(c.answer) : "LOCK#" + std::string(200, 'u')};
    ShortStr name = "HOZOP";
    EXPECT_EQ(ServerLock(name, 12, 0), c.granted);
    EXPECT_EQ(name.Str(), c.holder);
  }
  EXPECT_EQ(g_requests.back(), "LOCK" + sep + f + sep + "MAIN" + sep + "HOZOP" + sep + "12");
  g_answers = {"OK"};
  ShortStr name = "HOZOP";
  EXPECT_TRUE(ServerLock(name, 12, 1));
  // a release names its key and says it is one
  EXPECT_EQ(g_requests.back(), "LOCK" + sep + f + sep + "MAIN" + sep + "HOZOP" + sep + "12" + sep + "1");

  g_answers = {"1"};
  EXPECT_TRUE(ServerSaveResult(f, "MAIN", "r", "DBASE", ""));
  EXPECT_EQ(g_requests.back(), "SAVERESULT" + sep + f + sep + "MAIN" + sep + "r");
  g_answers = {"0"};
  EXPECT_FALSE(ServerSaveResult(f, "MAIN", "r", "DBASE", "T.DBF"));
  EXPECT_EQ(g_requests.back(), "SAVERESULT" + sep + f + sep + "MAIN" + sep + "r" + sep + "T.DBF" + sep + "DBASE");
  Boxes.clear();
  g_answers = {"no room"};
  // a text is the server's refusal: shown as it stands, and a failure
  EXPECT_FALSE(ServerSaveResult(f, "MAIN", "r", "DBASE", ""));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "no room");
}

TEST_F(ServerFormsTest, AnUnreachableServerIsTriedFourTimes) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int size = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
  closesocket(s);  // a port nobody listens on
  ServerSettings = TServerSettings{true, "127.0.0.1", ntohs(a.sin_port), 1};
  StartServerClient();
  ASSERT_TRUE(IsSocketLibraryLoaded());
  Boxes.clear();
  EXPECT_EQ(ServerGetAutoInc("HOZOP", 1), kNoIdAvailable);
  EXPECT_EQ(g_pauses, (std::vector<uint32_t>{3000, 6000, 12000}));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, Utf8ToAnsi("Ошибка соединения с сервером."));
}

TEST_F(ServerFormsTest, AnAnswerLongerThanTheBufferIsAnErrorNotAnOverflow) {
  HMODULE lib = LoadLibraryA("lvsock.dll");
  ASSERT_TRUE(lib);
  using Init = int32_t(__stdcall*)();
  using Connect = int32_t(__stdcall*)(const char*, int32_t);
  using Write = int32_t(__stdcall*)(const char*, int32_t, int32_t);
  using Read = int32_t(__stdcall*)(char*, int32_t, int32_t);
  auto init = reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(lib, "LvSocketInit")));
  auto connect = reinterpret_cast<Connect>(reinterpret_cast<void*>(GetProcAddress(lib, "LvSocketConnect")));
  auto write = reinterpret_cast<Write>(reinterpret_cast<void*>(GetProcAddress(lib, "LvSocketWrite")));
  auto read = reinterpret_cast<Read>(reinterpret_cast<void*>(GetProcAddress(lib, "LvSocketRead")));
  ASSERT_TRUE(init && connect && write && read);
  ASSERT_EQ(init(), 0);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int size = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
  listen(listener, 1);
  std::thread talker([&] {
    SOCKET c = accept(listener, nullptr, nullptr);
    std::string request;
    lvsock::ReceiveAll(c, request, 4096);
    std::string answer(2000, 'A');
    lvsock::SendAll(c, answer.data(), answer.size());
    shutdown(c, SD_SEND);
    closesocket(c);
  });
  ASSERT_NE(connect("127.0.0.1", ntohs(a.sin_port)), -1);
  ASSERT_NE(write("GETAUTOINC", 10, 180), -1);
  std::vector<char> buffer(1024 + 16, '#');
  EXPECT_EQ(read(buffer.data(), 1024, 180), -1);
  for (size_t i = 1024; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#');
  talker.join();
  closesocket(listener);
  FreeLibrary(lib);
}

TEST_F(ServerFormsTest, TheServerSurvivesRandomAndTruncatedRequests) {
  {
    TLedStore store;
    ASSERT_TRUE(store.ServeFolder(folder));
    const std::string f = folder;
    std::vector<std::string> valid = {
        JoinServerRequest({"GETAUTOINC", f, "U"}),
        JoinServerRequest({"CALCAUTOINC", f, "U", "HOZOP:OPER_NUMB,PLSCET:SCETID."}),
        JoinServerRequest({"EXECSQL", f, "U", "SELECT * FROM HOZOP"}),
        JoinServerRequest({"LOCK", f, "U", "HOZOP", "5"}),
        JoinServerRequest({"SAVERESULT", f, "U", "r", "T.DB", "PARADOX"})};
    std::mt19937 random(20);
    for (int round = 0; round < 3000; ++round) {
      std::string r = valid[random() % valid.size()];
      switch (random() % 4) {
        case 0: r.resize(random() % (r.size() + 1)); break;
        case 1: for (int i = 0; i < 4 && !r.empty(); ++i) r[random() % r.size()] = char(random()); break;
        case 2: r.insert(random() % (r.size() + 1), 1, '\x02'); break;
        default: r = std::string(random() % 64, '\0'); for (char& c : r) c = char(random()); break;
      }
      std::string answer = store.Answer(r);
      EXPECT_FALSE(answer.empty());
    }
    EXPECT_EQ(store.Answer(JoinServerRequest({"CALCAUTOINC", f, "U", "HOZOP:OPER_NUMB."})).empty(), false);
    std::string next = store.Answer(JoinServerRequest({"GETAUTOINC", f, "U"}));
    EXPECT_GT(std::atoi(next.c_str()), 41) << next;
    EXPECT_EQ(Rows("SELECT OPER_NUMB FROM HOZOP").size(), 1u);
  }
  // over the wire: a request above the size limit is refused, the next served
  port = server.Start({folder}, FreshFolder("server_tmp"), "--limit 512");
  ASSERT_NE(port, 0);
  EXPECT_EQ(AsOther({"EXECSQL", folder, "PEER", std::string(600, ' ') + "DELETE FROM HOZOP"}).substr(0, 5), "ERROR");
  EXPECT_EQ(AsOther({"CALCAUTOINC", folder, "PEER", "HOZOP:OPER_NUMB."}), "42");
  EXPECT_EQ(Rows("SELECT OPER_NUMB FROM HOZOP").size(), 1u);
}

// ---- what the server refuses -------------------------------------------------

TEST_F(ServerFormsTest, TableFilesOutsideTheServedFolderAreRefused) {
  const std::string outside = FreshFolder("outside");
  const std::string victim = outside + "\\VICTIM.DB";
  ASSERT_EQ(Sql("CREATE TABLE \"" + victim + "\" (ID INT)"), BDE_OK);
  ASSERT_TRUE(FileExists(victim));
  TLedStore store;
  ASSERT_TRUE(store.ServeFolder(folder));
  auto exec = [&](const std::string& sql) { return store.Answer(JoinServerRequest({"EXECSQL", folder, "U", sql})); };
  const std::string refused[] = {
      "DROP TABLE \"" + victim + "\"",
      "DROP TABLE \"..\\outside\\VICTIM.DB\"",
      "DROP TABLE \"../outside/VICTIM\"",
      "DELETE FROM \"C:VICTIM\"",
      "SELECT * FROM HOZOP, \"\\\\host\\share\\T\"",
      "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (1, 'open",
  };
  for (const std::string& sql : refused) EXPECT_EQ(exec(sql).substr(0, 5), "ERROR") << sql;
  EXPECT_TRUE(FileExists(victim));
  // paths inside literals and comments are data
  EXPECT_EQ(exec("INSERT INTO \"HOZOP\" (OPER_NUMB, NAME) VALUES (2, 'C:\\a/..\"b') -- \"C:\\x\""), "0");
  EXPECT_EQ(Rows("SELECT NAME FROM HOZOP WHERE OPER_NUMB = 2"), (std::vector<std::string>{"C:\\a/..\"b"}));
}

TEST_F(ServerFormsTest, SingleQuotedTableNamesStayInTheServedFolderOverTheWire) {
  const std::string outside = FreshFolder("outside");
  const std::string victim = outside + "\\VICTIM.DB";
  ASSERT_EQ(Sql("CREATE TABLE \"" + victim + "\" (ID INT)"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO \"" + victim + "\" (ID) VALUES (7)"), BDE_OK);
  port = server.Start({folder}, FreshFolder("server_tmp"));
  ASSERT_NE(port, 0);
  // the translator takes a single-quoted text after FROM, INTO or TABLE as a table name
  const std::string refused[] = {
      "DELETE FROM '" + victim + "'",
      "DELETE FROM '..\\outside\\VICTIM.DB'",
      "INSERT INTO '" + victim + "' (ID) VALUES (8)",
      "DROP TABLE '" + victim + "'",
      "SELECT * FROM HOZOP, '" + victim + "'",
  };
  for (const std::string& sql : refused) {
    const std::string answer = AsOther({"EXECSQL", folder, "PEER", sql});
    EXPECT_NE(answer, "0") << sql;
  }
  EXPECT_EQ(AsOther({"SAVERESULT", folder, "PEER", "SELECT * FROM '" + victim + "'", "STOLEN.DB", "PARADOX"}), "0");
  EXPECT_FALSE(FileExists(folder + "\\STOLEN.DB"));
  EXPECT_EQ(Rows("SELECT ID FROM \"" + victim + "\""), (std::vector<std::string>{"7"}));
  // a single-quoted name inside the folder is still a table
  EXPECT_EQ(AsOther({"EXECSQL", folder, "PEER", "DELETE FROM 'HOZOP' WHERE OPER_NUMB = 41"}), "0");
  EXPECT_TRUE(Rows("SELECT OPER_NUMB FROM HOZOP").empty());
}

TEST_F(ServerFormsTest, TheLockTableIsBounded) {
  TLedStore store(2);
  ASSERT_TRUE(store.ServeFolder(folder));
  auto lock = [&](const char* user, const char* key) {
    return store.Answer(JoinServerRequest({"LOCK", folder, user, "HOZOP", key}));
  };
  EXPECT_EQ(lock("A", "1"), "OK");
  EXPECT_EQ(lock("B", "2"), "OK");
  EXPECT_EQ(lock("A", "3").substr(0, 5), "ERROR");
  EXPECT_EQ(lock("A", "1"), "OK");       // held already
  EXPECT_EQ(lock("A", "2"), "LOCK#B");   // the holder still named
  EXPECT_EQ(lock("A", "0"), "OK");       // A's locks given back
  EXPECT_EQ(lock("A", "3"), "OK");
}

// The store's table locks, step by step: read locks go together, a write
// lock alone; either keeps every other holder's changes of the table out
// (named), whatever the table's spelling; a holder is the client, so a
// second log-in under the same name neither shares nor gives back a lock;
// a release gives back exactly its key; a client that ended holds nothing.
TEST_F(ServerFormsTest, TheStoreKeepsTableLocksPerClient) {
  TLedStore store;
  ASSERT_TRUE(store.ServeFolder(folder));
  const std::string f = folder, locked = std::to_string(unsigned(BDE_LOCKED)) + " LOCK#";
  const std::string insert = "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (50, 'n')";
  struct Step {
    std::vector<std::string> fields;  // after the word and the folder
    std::string expected;
  };
  auto lock = [](std::string user, std::string key, std::string mode, std::string client) {
    return std::vector<std::string>{"LOCK", user, "HOZOP", key, mode, client};
  };
  auto exec = [](std::string user, std::string sql, std::string client) {
    return std::vector<std::string>{"EXECSQL", user, sql, client};
  };
  const Step steps[] = {
      {lock("A", "-2", "0", "a1"), "OK"},  // read locks go together
      {lock("B", "-2", "0", "b1"), "OK"},
      {lock("B", "-1", "0", "b1"), "LOCK#A"},  // a write lock does not
      {exec("B", insert, "b1"), locked + "A"},
      {exec("A", "UPDATE \"HOZOP.DB\" SET NAME='y'", "a1"), locked + "B"},
      {{"EXECSQL", "B", "delete from hozop"}, locked + "A"},  // the older form too
      {exec("B", "SELECT * FROM HOZOP", "b1"), "0"},            // reading is no change
      {lock("B", "-2", "1", "b1"), "OK"},
      {exec("A", "UPDATE HOZOP SET NAME='y'", "a1"), "0"},
      {lock("A", "-1", "0", "a2"), "LOCK#A"},  // another log-in of A
      {lock("A", "-1", "0", "a1"), "OK"},      // its own read lock goes with it
      {exec("B", "-- note\n insert into 'HOZOP' (OPER_NUMB) VALUES (51)", "b1"), locked + "A"},
      {exec("A", "DROP TABLE HOZOP", "a2"), locked + "A"},
      {lock("A", "5", "0", "a1"), "OK"},
      {lock("A", "5", "0", "a2"), "LOCK#A"},
      {lock("A", "5", "1", "a2"), "NOTLOCKED"},  // gives back nothing of a1's
      {lock("A", "5", "0", "a2"), "LOCK#A"},
      {lock("A", "-1", "1", "a1"), "OK"},
      {lock("A", "-2", "1", "a1"), "OK"},
      {exec("B", insert, "b1"), "0"},
      {lock("A", "5", "0", "a1"), "OK"},  // held still
      {lock("A", "5", "0", ""), "ERROR bad client"},
      {lock("A", "5", "2", "a1"), "ERROR unknown request"},
  };
  for (const Step& step : steps) {
    std::vector<std::string> fields = step.fields;
    fields.insert(fields.begin() + 1, f);
    std::string request;
    for (const std::string& field : fields) request += (request.empty() ? "" : "\x02") + field;
    EXPECT_EQ(store.Answer(request, "127.0.0.1"), step.expected) << request;
  }
  EXPECT_EQ(Rows("SELECT OPER_NUMB FROM HOZOP ORDER BY OPER_NUMB"), (std::vector<std::string>{"41", "50"}));
  store.ForgetClient("a1");
  EXPECT_EQ(store.Answer(JoinServerRequest({"LOCK", f, "A", "HOZOP", "5", "0", "a2"}), "127.0.0.1"), "OK");
}

// Readers sharing a table's read lock count against the store's bound
// like any lock: a client that names itself anew at each request cannot
// make the lock table grow without end.
TEST_F(ServerFormsTest, SharedReadLocksCountAgainstTheLockBound) {
  TLedStore store(3);
  ASSERT_TRUE(store.ServeFolder(folder));
  auto lock = [&](const std::string& key, const std::string& mode, const std::string& client) {
    return store.Answer(JoinServerRequest({"LOCK", folder, "U", "HOZOP", key, mode, client}), "127.0.0.1");
  };
  EXPECT_EQ(lock("-2", "0", "c1"), "OK");
  EXPECT_EQ(lock("-2", "0", "c2"), "OK");
  EXPECT_EQ(lock("5", "0", "c1"), "OK");
  EXPECT_EQ(lock("-2", "0", "c3").substr(0, 5), "ERROR");
  EXPECT_EQ(lock("-2", "0", "c1"), "OK");  // held already: taken again, no new lock
  EXPECT_EQ(lock("-2", "1", "c2"), "OK");
  EXPECT_EQ(lock("-2", "0", "c3"), "OK");  // the place given back is free again
  EXPECT_EQ(lock("-2", "0", "c4").substr(0, 5), "ERROR");
  store.ForgetClient("c1");
  EXPECT_EQ(lock("-2", "0", "c4"), "OK");
  EXPECT_EQ(lock("6", "0", "c4"), "OK");
  EXPECT_EQ(lock("-2", "0", "c5").substr(0, 5), "ERROR");
  EXPECT_EQ(store.Answer(JoinServerRequest({"LOCK", folder, "U", "HOZOP", "0"}), "127.0.0.1"), "OK");
}

// Every spelling of a change of the table that the engine runs is kept out
// by another holder's table lock, not only the plain one.
TEST_F(ServerFormsTest, NoSpellingOfAChangeGetsPastAnotherHoldersTableLock) {
  TLedStore store;
  ASSERT_TRUE(store.ServeFolder(folder));
  ASSERT_EQ(store.Answer(JoinServerRequest({"LOCK", folder, "KEEPER", "HOZOP", "-2", "0", "k1"}), "127.0.0.1"), "OK");
  const std::string changes[] = {
      "INSERT OR REPLACE INTO HOZOP (OPER_NUMB, NAME) VALUES (41, 'replaced')",
      "INSERT OR IGNORE INTO HOZOP (OPER_NUMB, NAME) VALUES (60, 'n')",
      "UPDATE OR REPLACE HOZOP SET NAME = 'u'",
      "UPDATE OR IGNORE \"HOZOP.DB\" SET NAME = 'u'",
      "insert   or\nrollback into hozop (OPER_NUMB) VALUES (61)",
  };
  const std::string locked = std::to_string(unsigned(BDE_LOCKED)) + " LOCK#KEEPER";
  for (const std::string& sql : changes) {
    const std::string answer = store.Answer(JoinServerRequest({"EXECSQL", folder, "OTHER", sql, "o1"}), "127.0.0.1");
    // refused for the lock, or not run at all: never run
    EXPECT_TRUE(answer == locked || (answer != "0" && answer.find("LOCK#") == std::string::npos)) << sql << ": " << answer;
  }
  EXPECT_EQ(Rows("SELECT OPER_NUMB, NAME FROM HOZOP"), (std::vector<std::string>{"41|x"}));
}

// The longer request forms (a lock's mode and client, a statement's
// client, the read lock's key) mutated at random: every request answered,
// never a crash; a lock taken before stays its holder's, and its holder
// alone gives it back.
TEST_F(ServerFormsTest, TheLongerRequestFormsSurviveRandomAndTruncatedRequests) {
  TLedStore store(64);
  ASSERT_TRUE(store.ServeFolder(folder));
  const std::string f = folder;
  ASSERT_EQ(store.Answer(JoinServerRequest({"LOCK", f, "KEEPER", "HOZOP", "-1", "0", "k1"}), "127.0.0.1"), "OK");
  const std::vector<std::string> valid = {
      JoinServerRequest({"LOCK", f, "U", "HOZOP", "-2", "0", "c1"}),
      JoinServerRequest({"LOCK", f, "U", "PROVOD", "-1", "0", "c2"}),
      JoinServerRequest({"LOCK", f, "U", "HOZOP", "7", "1", "c1"}),
      JoinServerRequest({"LOCK", f, "U", "PROVOD", "-2", "1"}),
      JoinServerRequest({"EXECSQL", f, "U", "DELETE FROM HOZOP", "c1"}),
      JoinServerRequest({"EXECSQL", f, "U", "UPDATE HOZOP SET NAME = 'z'", std::string(64, 'c')}),
      "WATCH\x02" "c1\n",
  };
  std::mt19937 random(93);
  for (int round = 0; round < 3000; ++round) {
    std::string r = valid[random() % valid.size()];
    switch (random() % 5) {
      case 0: r.resize(random() % (r.size() + 1)); break;
      case 1: for (int i = 0; i < 4 && !r.empty(); ++i) r[random() % r.size()] = char(random()); break;
      case 2: r.insert(random() % (r.size() + 1), 1, '\x02'); break;
      case 3: r += '\x02' + std::string(random() % 100, char('a' + random() % 26)); break;
      default: r = std::string(random() % 64, '\0'); for (char& c : r) c = char(random()); break;
    }
    const std::string answer = store.Answer(r, "127.0.0.1");
    ASSERT_FALSE(answer.empty()) << round;
  }
  EXPECT_EQ(Rows("SELECT OPER_NUMB, NAME FROM HOZOP"), (std::vector<std::string>{"41|x"}));
  EXPECT_EQ(store.Answer(JoinServerRequest({"LOCK", f, "U", "HOZOP", "-2", "0", "c9"}), "127.0.0.1"), "LOCK#KEEPER");
  EXPECT_EQ(store.Answer(JoinServerRequest({"LOCK", f, "KEEPER", "HOZOP", "-1", "1", "k1"}), "127.0.0.1"), "OK");
  EXPECT_EQ(store.Answer(JoinServerRequest({"LOCK", f, "U", "HOZOP", "-2", "0", "c9"}), "127.0.0.1"), "OK");
}

// Watch requests that are not whole or not right, over the wire: each is
// answered with an error or ended at the deadline, never kept waiting for
// good, and the server goes on serving; a right one kept open holds its
// client's locks until it closes.
TEST_F(ServerFormsTest, MalformedWatchRequestsAreRefusedAndNeverHeld) {
  port = server.Start({folder}, FreshFolder("server_tmp"), "--deadline 2");
  ASSERT_NE(port, 0);
  struct Case {
    std::string request;
    bool closeSending;     // the client ends its sending side after it
    std::string expected;  // the answer's start
  };
  const Case cases[] = {
      {"WATCH\x02\n", false, "ERROR bad watch"},                                  // no ID
      {"WATCH\x02" + std::string(65, 'i') + "\n", false, "ERROR bad watch"},      // an ID too long
      {"WATCH\x02id\nLOCK", false, "ERROR bad watch"},                             // more after it
      {"WATCH\x02id", true, "ERROR"},                                              // ended before its line end
      {"WATCH\x02id", false, "ERROR request too slow"},                            // never ended
      {"WATCH", true, "ERROR"},
      {std::string("WATCH\x02\0\xff\n", 9), false, "ERROR"},                      // a nul in the ID: not a whole one
  };
  for (const Case& c : cases) {
    SOCKET s = ConnectFrom("127.0.0.1", port);
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_TRUE(lvsock::SendAll(s, c.request.data(), c.request.size()));
    if (c.closeSending) shutdown(s, SD_SEND);
    std::string answer;
    EXPECT_TRUE(lvsock::ReceiveAll(s, answer, 1023)) << c.request;
    closesocket(s);
    EXPECT_EQ(answer.substr(0, c.expected.size()), c.expected) << c.request << ": " << answer;
    EXPECT_EQ(AsOther({"GETAUTOINC", folder, "PEER"}), "0");  // still served
  }
  // a right watch holds its client's lock while it is open
  std::string heldId;
  SOCKET watch = lvsock::OpenWatch("127.0.0.1", port, "w1", nullptr, nullptr, &heldId);
  ASSERT_NE(watch, INVALID_SOCKET);
  EXPECT_EQ(AsOther({"LOCK", folder, "W", "HOZOP", "-1", "0", heldId}), "OK");
  EXPECT_EQ(AsOther({"LOCK", folder, "PEER", "HOZOP", "-2", "0", "p1"}), "LOCK#W");
  closesocket(watch);
  EXPECT_EQ(AsOther({"LOCK", folder, "PEER", "HOZOP", "-2", "0", "p1"}), "OK");
}

// The server watches a bounded number of clients (here one): a watch it
// has no place for is seen as refused, not taken as held, and the program's
// client, not watched, asks again with its next lock until a place is free.
TEST_F(ServerFormsTest, AWatchTheServerHasNoPlaceForIsSeenAsRefused) {
  port = server.Start({folder}, FreshFolder("server_tmp"), "--watches 1");
  ASSERT_NE(port, 0);
  SOCKET first = lvsock::OpenWatch("127.0.0.1", port, "w1");
  ASSERT_NE(first, INVALID_SOCKET);
  const SOCKET refused = lvsock::OpenWatch("127.0.0.1", port, "w2");
  EXPECT_EQ(refused, INVALID_SOCKET);
  if (refused != INVALID_SOCKET) closesocket(refused);

  ServerSettings = TServerSettings{true, "127.0.0.1", port, 1};
  StartServerClient();
  EXPECT_FALSE(ServerClientWatched());
  ShortStr name = "HOZOP";
  EXPECT_TRUE(ServerLock(name, 7, 0));  // locks work unwatched, as without a watch at all
  EXPECT_FALSE(ServerClientWatched());
  closesocket(first);
  // Not asked again before its time.
  name = "HOZOP";
  EXPECT_TRUE(ServerLock(name, 9, 0));
  EXPECT_FALSE(ServerClientWatched());
  // The server frees the place once it has seen the close: asked again,
  // without a pause, until it has.
  bool watched = false;
  for (int asked = 0; asked < 500 && !watched; ++asked) {
    g_clock += 30000;  // asked again not more often than that
    name = "HOZOP";
    EXPECT_TRUE(ServerLock(name, 8, 0));
    watched = ServerClientWatched();
  }
  EXPECT_TRUE(watched);
  // Held now: another client is refused the one place.
  EXPECT_EQ(lvsock::OpenWatch("127.0.0.1", port, "w3"), INVALID_SOCKET);
}

TEST_F(ServerFormsTest, OnlyLoopbackOrTheListedClientsAreServed) {
  EXPECT_EQ(server.Start({folder}, FreshFolder("server_tmp"), "--address 0.0.0.0"), 0);
  server.Stop();
  EXPECT_EQ(server.Start({folder}, FreshFolder("server_tmp"), "--allow 127.0.0.2,not-an-address"), 0);
  server.Stop();
  port = server.Start({folder}, FreshFolder("server_tmp"), "--allow 127.0.0.2");
  ASSERT_NE(port, 0);
  const std::string request = JoinServerRequest({"LOCK", folder, "PEER", "HOZOP", "5"});
  SOCKET other = ConnectFrom("127.0.0.1", port);
  ASSERT_NE(other, INVALID_SOCKET);
  EXPECT_EQ(Finish(other, request), "ERROR address not allowed");
  SOCKET listed = ConnectFrom("127.0.0.2", port);
  ASSERT_NE(listed, INVALID_SOCKET);
  EXPECT_EQ(Finish(listed, request), "OK");
}

TEST_F(ServerFormsTest, ALockIsGivenBackOrTakenOverOnlyByTheClientThatHoldsIt) {
  port = server.Start({folder}, FreshFolder("server_tmp"), "--allow 127.0.0.1,127.0.0.2");
  ASSERT_NE(port, 0);
  auto lock = [&](const char* from, const char* user, const char* key) {
    SOCKET s = ConnectFrom(from, port);
    EXPECT_NE(s, INVALID_SOCKET);
    return s == INVALID_SOCKET ? std::string() : Finish(s, JoinServerRequest({"LOCK", folder, user, "HOZOP", key}));
  };
  EXPECT_EQ(lock("127.0.0.1", "MAIN", "41"), "OK");
  // another work place sending the holder's name neither frees the lock nor takes it
  EXPECT_EQ(lock("127.0.0.2", "MAIN", "0"), "OK");
  EXPECT_EQ(lock("127.0.0.2", "MAIN", "41"), "LOCK#MAIN");
  EXPECT_EQ(lock("127.0.0.2", "PEER", "41"), "LOCK#MAIN");
  EXPECT_EQ(lock("127.0.0.1", "MAIN", "41"), "OK");  // still the holder's
  EXPECT_EQ(lock("127.0.0.1", "MAIN", "0"), "OK");
  EXPECT_EQ(lock("127.0.0.2", "PEER", "41"), "OK");
}

TEST_F(ServerFormsTest, SlowClientsNeitherHoldTheOthersNorStayForever) {
  port = server.Start({folder}, FreshFolder("server_tmp"), "--deadline 120");
  ASSERT_NE(port, 0);
  const std::string lock = JoinServerRequest({"LOCK", folder, "SLOW", "HOZOP", "7"});
  SOCKET slow[2];
  for (SOCKET& s : slow) {
    s = ConnectFrom("127.0.0.1", port);
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_TRUE(lvsock::SendAll(s, lock.data(), 4));  // and then nothing for a while
  }
  EXPECT_EQ(AsOther({"GETAUTOINC", folder, "PEER"}), "0");  // served while both wait
  EXPECT_EQ(Finish(slow[0], lock.substr(4)), "OK");
  EXPECT_EQ(Finish(slow[1], lock.substr(4)), "OK");

  server.Stop();
  port = server.Start({folder}, FreshFolder("server_tmp"), "--deadline 1");
  ASSERT_NE(port, 0);
  SOCKET stalled = ConnectFrom("127.0.0.1", port);
  ASSERT_NE(stalled, INVALID_SOCKET);
  ASSERT_TRUE(lvsock::SendAll(stalled, lock.data(), 4));
  std::string answer;
  EXPECT_TRUE(lvsock::ReceiveAll(stalled, answer, 1023));  // the server ends it
  EXPECT_EQ(answer, "ERROR request too slow");
  closesocket(stalled);
}
