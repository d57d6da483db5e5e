// What the stand-in server process lets a client write, whatever the client
// sends: every spelling of a change the engine runs is checked against
// another holder's table lock (the engine says which table a statement
// changes), a saved result only reads and writes no table another holds,
// and a client names table files of its driver only, never a journal, lock,
// note or the commit file. A fuzz of the request forms while another
// client holds the table's lock: nothing written, the server up.
#include <winsock2.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "core/utf8_text_stream.h"
#include "db/events/server_operations.h"
#include "outside/lvsock/socket_io.h"
#include "tests/db/db_fixture.h"
#include "tests/db/server_wire.h"

using namespace db_test;

namespace {

// The table the keeper locks under a Cyrillic name, and the same name as
// another client spells it, in small letters.
const std::string kCyrillicLocked = Utf8ToAnsi("СЧЁТ");
const std::string kCyrillicSmall = Utf8ToAnsi("счёт");

std::string ContentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return in ? out.str() : "<missing>";
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

class ServerWriteChecksTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    lvsock::StartWinsock();
    ASSERT_EQ(Sql("CREATE TABLE \"HOZOP\" (OPER_NUMB INT, NAME CHARACTER(10))"), BDE_OK);
    ASSERT_EQ(Sql("INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (41, 'x')"), BDE_OK);
    ASSERT_EQ(Sql("CREATE TABLE \"" + kCyrillicLocked + "\" (ID INT)"), BDE_OK);
    ASSERT_EQ(Sql("INSERT INTO \"" + kCyrillicLocked + "\" (ID) VALUES (1)"), BDE_OK);
    port = server.Start({folder}, FreshFolder("server_tmp"), "--allow 127.0.0.1,127.0.0.2");
    ASSERT_NE(port, 0);
  }
  void TearDown() override {
    server.Stop();
    lvsock::StopWinsock();
    DbTest::TearDown();
  }
  // The keeper asks from an address of its own: no other client can send
  // its requests as its.
  std::string AsKeeper(std::initializer_list<std::string_view> fields) { return AskFrom("127.0.0.2", port, fields); }
  std::string AsOther(std::initializer_list<std::string_view> fields) { return AskFrom("127.0.0.1", port, fields); }
  std::string Exec(const std::string& sql) { return AsOther({"EXECSQL", folder, "OTHER", sql, "o1"}); }
  std::vector<std::string> Journal() { return Rows("SELECT OPER_NUMB, NAME FROM HOZOP ORDER BY OPER_NUMB"); }

  ServerProcess server;
  int port = 0;
};

}  // namespace

// Spellings the engine runs and a word splitter would not take apart:
// quotes and comments against the table's name, a Cyrillic name in small
// letters (Windows opens the same file), statements the engine carries out
// itself (DROP, ALTER).
TEST_F(ServerWriteChecksTest, EverySpellingOfAChangeMeetsAnotherHoldersTableLock) {
  ASSERT_EQ(AsKeeper({"LOCK", folder, "KEEPER", "HOZOP", "-2", "0", "k1"}), "OK");
  ASSERT_EQ(AsKeeper({"LOCK", folder, "KEEPER", kCyrillicLocked, "-1", "0", "k1"}), "OK");
  const std::string refused = std::to_string(unsigned(BDE_LOCKED)) + " LOCK#KEEPER";
  const std::string changes[] = {
      "DELETE FROM\"HOZOP\"",
      "DELETE FROM'HOZOP'",
      "INSERT INTO\"HOZOP\"(OPER_NUMB, NAME) VALUES (60, 'n')",
      "UPDATE\"HOZOP\"SET NAME = 'u'",
      "DELETE FROM--x\nHOZOP",
      "DROP TABLE\"HOZOP\"",
      "ALTER TABLE\"HOZOP\" ADD EXTRA INT",
      "INSERT OR REPLACE INTO HOZOP (OPER_NUMB, NAME) VALUES (41, 'r')",
      "delete from \"hozop.db\"",
      "DELETE FROM \"" + kCyrillicSmall + "\"",
      "DELETE FROM " + kCyrillicSmall,
  };
  for (const std::string& sql : changes) EXPECT_EQ(Exec(sql), refused) << sql;
  EXPECT_EQ(Journal(), (std::vector<std::string>{"41|x"}));
  EXPECT_EQ(Rows("SELECT * FROM HOZOP").size(), 1u);
  EXPECT_EQ(Rows("SELECT ID FROM \"" + kCyrillicLocked + "\""), (std::vector<std::string>{"1"}));
  // the holder changes its own table; once the lock is given back, anyone does
  EXPECT_EQ(AsKeeper({"EXECSQL", folder, "KEEPER", "UPDATE\"HOZOP\"SET NAME='k'", "k1"}), "0");
  EXPECT_EQ(AsKeeper({"LOCK", folder, "KEEPER", "HOZOP", "-2", "1", "k1"}), "OK");
  EXPECT_EQ(Exec("DELETE FROM--x\nHOZOP"), "0");
  EXPECT_TRUE(Journal().empty());
}

// A saved result runs a query only: a change is refused before it runs,
// whatever the locks. Its result table is written: not one another client
// holds.
TEST_F(ServerWriteChecksTest, ASavedResultOnlyReadsAndWritesNoTableAnotherHolds) {
  ASSERT_EQ(AsKeeper({"LOCK", folder, "KEEPER", "HOZOP", "-1", "0", "k1"}), "OK");
  auto save = [&](const std::string& sql, const std::string& table) {
    return AsOther({"SAVERESULT", folder, "OTHER", sql, table, "PARADOX"});
  };
  EXPECT_NE(save("DELETE FROM HOZOP", "R.DB"), "1");
  EXPECT_NE(save("UPDATE\"HOZOP\"SET NAME='s'", "R.DB"), "1");
  EXPECT_NE(save("SELECT NAME FROM HOZOP", "HOZOP.DB"), "1");
  EXPECT_NE(save("SELECT NAME FROM HOZOP", "hozop"), "1");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"41|x"}));
  EXPECT_FALSE(FileExists(folder + "\\R.DB"));
  // a query into a table of its own is kept
  EXPECT_EQ(save("SELECT NAME FROM HOZOP", "SAVED.DB"), "1");
  EXPECT_EQ(Rows("SELECT NAME FROM \"SAVED.DB\""), (std::vector<std::string>{"x"}));
}

// Files beside the tables that a client could reach by naming them as a
// table: each named request is refused and the file left as it was.
TEST_F(ServerWriteChecksTest, ClientsNameTableFilesOfTheirDriverOnly) {
  const std::map<std::string, std::string> files = {
      {"HOZOP.TAG", "tags of a dBASE table"}, {"HOZOP.DBT", "memo of a dBASE table"},
      {"LDN0001.TXT", "a note"},              {"KEEP.DB-journal", "a hot journal"},
      {"KEEP.DB.LCK", "a lock file"}};
  for (const auto& [name, content] : files) WriteFile(folder + "\\" + name, content);
  const std::string commitFile = ContentOf(folder + "\\" BDE_COMMIT_FILE_NAME);
  auto save = [](const std::string& table, const std::string& driver) {
    return std::vector<std::string>{"SAVERESULT", "OTHER", "SELECT NAME FROM HOZOP", table, driver};
  };
  auto exec = [](const std::string& sql) { return std::vector<std::string>{"EXECSQL", "OTHER", sql, "o1"}; };
  const std::vector<std::string> requests[] = {
      save("HOZOP.X", "DBASE"),
      save("HOZOP.DBT", "DBASE"),
      save("KEEP.DB-journal", "PARADOX"),
      save("LVCOMMIT.DAT", "PARADOX"),
      save("HOZOP.DBF", "PARADOX"),
      exec("DROP TABLE \"LDN0001.TXT\""),
      exec("DROP TABLE \"KEEP.DB.LCK\""),
      exec("DROP TABLE \"HOZOP.TAG\""),
      exec("SELECT * FROM \"LDN0001.TXT\""),
      exec("CREATE TABLE \"LVCOMMIT.DAT\" (ID INT)"),
  };
  for (const std::vector<std::string>& fields : requests) {
    std::string request = fields[0] + '\x02' + folder;
    for (size_t i = 1; i < fields.size(); ++i) request += '\x02' + fields[i];
    SOCKET s = ConnectFrom("127.0.0.1", port);
    ASSERT_NE(s, INVALID_SOCKET);
    const std::string answer = Finish(s, request);
    EXPECT_TRUE(answer != "0" && answer != "1") << fields[2] << " / " << fields.back() << ": " << answer;
  }
  for (const auto& [name, content] : files) EXPECT_EQ(ContentOf(folder + "\\" + name), content) << name;
  EXPECT_EQ(ContentOf(folder + "\\" BDE_COMMIT_FILE_NAME), commitFile);
  EXPECT_FALSE(FileExists(folder + "\\HOZOP.X"));
  EXPECT_EQ(Journal(), (std::vector<std::string>{"41|x"}));
}

// Every spelling above and random mutations of every request form, sent by
// another client while the keeper holds the table's write lock: no write of
// the table gets through, the lock stays the keeper's, the server answers
// on. (A few hundred requests in a test run, thousands under LV_SOAK=1.)
TEST_F(ServerWriteChecksTest, MutatedRequestsNeverWriteUnderAnotherHoldersLock) {
  ASSERT_EQ(AsKeeper({"LOCK", folder, "KEEPER", "HOZOP", "-1", "0", "k1"}), "OK");
  const char* soak = std::getenv("LV_SOAK");
  const int rounds = soak && std::string(soak) == "1" ? 4000 : 300;
  const std::string f = folder;
  const std::vector<std::string> valid = {
      JoinServerRequest({"EXECSQL", f, "U", "DELETE FROM\"HOZOP\"", "c1"}),
      JoinServerRequest({"EXECSQL", f, "U", "UPDATE\"HOZOP\"SET NAME='z'", "c1"}),
      JoinServerRequest({"EXECSQL", f, "U", "INSERT INTO'HOZOP'(OPER_NUMB)VALUES(9)"}),
      JoinServerRequest({"EXECSQL", f, "U", "DELETE FROM--x\nhozop", "c1"}),
      JoinServerRequest({"EXECSQL", f, "U", "DROP TABLE\"HOZOP.DB\"", "c1"}),
      JoinServerRequest({"EXECSQL", f, "U", "BEGIN", "c1"}),
      JoinServerRequest({"SAVERESULT", f, "U", "DELETE FROM HOZOP", "R.DB", "PARADOX"}),
      JoinServerRequest({"SAVERESULT", f, "U", "SELECT * FROM HOZOP", "HOZOP.DB", "PARADOX"}),
      JoinServerRequest({"LOCK", f, "U", "HOZOP", "-1", "0", "c1"}),
      JoinServerRequest({"LOCK", f, "KEEPER", "HOZOP", "-1", "1", "k1"}),
      JoinServerRequest({"LOCK", f, "U", "HOZOP", "0"}),
      "WATCH\x02" "c1\n",
  };
  std::mt19937 random(104);
  const std::string words[] = {"\"", "'", "--", "\n", "(", ")", ";", " ", "HOZOP", "hozop", "\"HOZOP\"", ".DB", "OR REPLACE"};
  for (int round = 0; round < rounds; ++round) {
    std::string r = valid[random() % valid.size()];
    switch (random() % 5) {
      case 0: r.resize(random() % (r.size() + 1)); break;
      case 1: for (int i = 0; i < 3 && !r.empty(); ++i) r[random() % r.size()] = char(random()); break;
      case 2: r.insert(random() % (r.size() + 1), words[random() % std::size(words)]); break;
      case 3: r.erase(random() % (r.size() + 1), 1 + random() % 4); break;
      default: break;  // sent as it is
    }
    SOCKET s = ConnectFrom("127.0.0.1", port);
    ASSERT_NE(s, INVALID_SOCKET) << round;
    Finish(s, r);
  }
  EXPECT_EQ(Journal(), (std::vector<std::string>{"41|x"}));
  EXPECT_EQ(AsOther({"LOCK", f, "U", "HOZOP", "-2", "0", "c2"}), "LOCK#KEEPER");
  EXPECT_EQ(AsOther({"GETAUTOINC", f, "U"}), "0");
}
