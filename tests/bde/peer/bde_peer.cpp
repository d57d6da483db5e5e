// bde_peer.exe: a second work place for the engine's two-process tests. It
// loads the engine as the program does, opens the data folder named on its
// command line under the user name given there, and carries out one command
// per line read from its standard input, answering each with one line:
// "<result code> <user-name context>". The tests drive it through pipes, so
// both sides always know where the other one is; nothing waits on time.
//
// Commands (table names as the engine takes them):
//   private FOLDER        use FOLDER as the session's private folder
//   open TABLE            open a shared cursor (ordered by the primary key)
//   lockrec TABLE ID      find the record with key ID and read it write-locked
//   unlockrecs TABLE      give back the record locks of the table's cursor
//   locktable TABLE       take the table's write lock
//   unlocktable TABLE     give it back
//   insert TABLE ID       insert a record (ID, "peer") through the cursor
//   begin / commit / rollback   begin, commit or roll back a transaction on
//                         the database
//   sql STATEMENT         run the statement (the rest of the line)
//   pack TABLE            pack the table (its deleted records go)
//   dbase                 names without an extension of their kind are
//                         dBASE tables from here on (the default driver)
//   fill PXTABLE DBFTABLE append records 1, 2, ... to both tables for ever,
//                         answering once after the first rounds: the tests
//                         end this process in the middle of it
#include "outside/bde/bde_loader.h"
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

bde::EngineEntries e;
hBdeDb g_db = 0;
std::map<std::string, hBdeCur> g_cursors;
HANDLE g_parent = nullptr;

constexpr int kRoundsBeforeAnswer = 20;  // the loop is well under way by then

void Answer(uint16_t rc) {
  char user[256] = {};
  if (rc != BDE_OK) e.BdeGetErrorContext(BDE_CTX_USER, user, sizeof user);
  char line[300];
  int n = snprintf(line, sizeof line, "%u %s\n", rc, user);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(n), &written, nullptr);
}

bool ReadLine(std::string& line) {
  line.clear();
  char c;
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got == 1) {
    if (c == '\n') return true;
    if (c != '\r') line += c;
  }
  return !line.empty();
}

uint16_t Cursor(const std::string& table, hBdeCur& cur) {
  auto it = g_cursors.find(table);
  if (it != g_cursors.end()) { cur = it->second; return BDE_OK; }
  uint16_t rc = e.BdeOpenTable(g_db, table.c_str(), nullptr, nullptr, nullptr, 0, BDE_READWRITE,
                               BDE_SHARED, BDE_XLT_FIELD, 0, &cur);
  if (rc == BDE_OK) g_cursors[table] = cur;
  return rc;
}

std::vector<uint8_t> Buffer(hBdeCur cur) {
  BdeCursorProps p{};
  e.BdeGetCursorProps(cur, &p);
  std::vector<uint8_t> buf(p.recordSize);
  e.BdeInitRecord(cur, buf.data());
  return buf;
}

uint16_t LockRecord(const std::string& table, int32_t id) {
  hBdeCur cur;
  uint16_t rc = Cursor(table, cur);
  if (rc != BDE_OK) return rc;
  std::vector<uint8_t> key = Buffer(cur), buf = Buffer(cur);
  e.BdePutField(cur, 1, key.data(), &id);
  rc = e.BdeGetRecordForKey(cur, 0, 1, 0, key.data(), buf.data());
  if (rc != BDE_OK) return rc;
  return e.BdeGetRecord(cur, BDE_WRITELOCK, buf.data(), nullptr);
}

uint16_t Insert(const std::string& table, int32_t id) {
  hBdeCur cur;
  uint16_t rc = Cursor(table, cur);
  if (rc != BDE_OK) return rc;
  std::vector<uint8_t> buf = Buffer(cur);
  e.BdePutField(cur, 1, buf.data(), &id);
  e.BdePutField(cur, 2, buf.data(), "peer");
  return e.BdeInsertRecord(cur, BDE_NOLOCK, buf.data());
}

uint16_t RunSql(const std::string& sql) {
  hBdeStmt st = 0;
  uint16_t rc = e.BdeQAlloc(g_db, &st);
  if (rc == BDE_OK) rc = e.BdeQPrepare(st, sql.c_str());
  if (rc == BDE_OK) rc = e.BdeQExec(st, nullptr);
  e.BdeQFree(&st);
  return rc;
}

uint16_t InsertDbf(const std::string& table, int32_t id) {
  return RunSql("INSERT INTO \"" + table + "\" (ID, NAME) VALUES (" + std::to_string(id) + ", 'peer')");
}

// Writes until ended from outside; stops by itself only when the tests that
// started it are gone, so a failed test leaves no busy process behind.
void Fill(const std::string& paradox, const std::string& dbase) {
  for (int32_t id = 1;; ++id) {
    uint16_t rc = Insert(paradox, id);
    if (rc == BDE_OK) rc = InsertDbf(dbase, id);
    if (rc != BDE_OK || id == kRoundsBeforeAnswer) Answer(rc);
    if (rc != BDE_OK) return;
    if (id % 16 == 0 && g_parent && WaitForSingleObject(g_parent, 0) != WAIT_TIMEOUT) return;
  }
}

uint16_t Run(const std::string& line) {
  std::istringstream in(line);
  std::string verb, a, b;
  in >> verb >> a >> b;
  if (verb == "private") return e.BdeSetPrivateDir(a.c_str());
  if (verb == "open") { hBdeCur c; return Cursor(a, c); }
  if (verb == "lockrec") return LockRecord(a, atoi(b.c_str()));
  if (verb == "unlockrecs") {
    hBdeCur c;
    uint16_t rc = Cursor(a, c);
    return rc == BDE_OK ? e.BdeRelRecordLock(c, 1) : rc;
  }
  if (verb == "locktable") {
    hBdeCur c;
    uint16_t rc = Cursor(a, c);
    return rc == BDE_OK ? e.BdeAcqTableLock(c, BDE_WRITELOCK) : rc;
  }
  if (verb == "unlocktable") {
    hBdeCur c;
    uint16_t rc = Cursor(a, c);
    return rc == BDE_OK ? e.BdeRelTableLock(c, 0, BDE_WRITELOCK) : rc;
  }
  if (verb == "insert") return Insert(a, atoi(b.c_str()));
  if (verb == "begin") return e.BdeBeginTran(g_db);
  if (verb == "commit") return e.BdeCommitTran(g_db);
  if (verb == "rollback") return e.BdeRollbackTran(g_db);
  if (verb == "sql") return RunSql(line.substr(4));
  if (verb == "pack") return e.BdePackTable(g_db, 0, a.c_str(), nullptr, 1);
  if (verb == "dbase")
    return e.BdeSetProp(g_db, BDE_PROP_DB_DEFAULTDRIVER, static_cast<uint32_t>(reinterpret_cast<uintptr_t>("DBASE")));
  return BDE_INVALIDPARAM;
}

}  // namespace

// bde_peer.exe FOLDER USER PARENT-PID
int main(int argc, char** argv) {
  if (argc < 4) return 2;
  g_parent = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(atoi(argv[3])));
  hBdeSession session = 0;
  uint16_t rc = bde::LoadEngine(e);
  if (rc == BDE_OK) rc = e.BdeInit(BDE_INTERFACE_VERSION);
  if (rc == BDE_OK) rc = e.BdeStartSession("Peer", &session, nullptr);
  if (rc == BDE_OK) rc = e.BdeSetNetUserName(argv[2]);
  if (rc == BDE_OK) rc = e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &g_db);
  if (rc == BDE_OK) rc = e.BdeSetDirectory(g_db, argv[1]);
  Answer(rc);  // ready
  if (rc != BDE_OK) return 1;
  std::string line;
  while (ReadLine(line)) {
    std::istringstream in(line);
    std::string verb, a, b;
    in >> verb >> a >> b;
    if (verb == "fill") { Fill(a, b); continue; }
    Answer(Run(line));
  }
  e.BdeExit();
  return 0;
}
