// Two work places on one data folder: this test process and bde_peer.exe,
// driven line by line through pipes. Locks name their holder across
// processes, the change check sees the other's insert, unique keys hold
// across processes, and a process that dies (even in the middle of writing)
// leaves its locks released and every table consistent.
#include "tests/bde/bde_fixture.h"
#include "outside/bde/engine/file_layer.h"
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <chrono>
#include <future>
#include <thread>

using namespace bde_test;

namespace {

// The second process. Each Ask sends one command and waits for its answer
// line, so the two sides never race.
class PeerProcess {
 public:
  ~PeerProcess() { Kill(); }

  // Starts bde_peer.exe on the folder under the user name; its first answer
  // says whether the engine came up.
  uint16_t Start(const std::string& folder, const std::string& user) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr;
    if (!CreatePipe(&childIn, &toChild_, &sa, 0) || !CreatePipe(&fromChild_, &childOut, &sa, 0))
      return 0xFFFF;
    SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = childIn;
    si.hStdOutput = childOut;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string cmd = "\"" + ProgramFolder() + "\\bde_peer.exe\" \"" + folder + "\" " + user + " " +
                      std::to_string(GetCurrentProcessId());
    PROCESS_INFORMATION pi{};
    BOOL ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // only the child keeps its ends: a dead child then ends our reads
    CloseHandle(childIn);
    CloseHandle(childOut);
    if (!ok) return 0xFFFF;
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    return Code(ReadAnswer());
  }

  std::string Ask(const std::string& command) {
    Send(command);
    return ReadAnswer();
  }

  // A command whose answer is read later (ReadAnswer).
  void Send(const std::string& command) {
    std::string line = command + "\n";
    DWORD written = 0;
    WriteFile(toChild_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }

  // Waits until the process has ended by itself; its exit code.
  DWORD WaitForExit() {
    DWORD code = 0xFFFFFFFF;
    if (process_ && WaitForSingleObject(process_, INFINITE) == WAIT_OBJECT_0) GetExitCodeProcess(process_, &code);
    return code;
  }

  // The answer to a command sent, or empty when none came within the time
  // (the process is then ended, as a hung work place would be).
  std::string AnswerWithin(DWORD ms) {
    std::promise<std::string> answer;
    std::future<std::string> read = answer.get_future();
    std::thread reader([&] { answer.set_value(ReadAnswer()); });
    if (read.wait_for(std::chrono::milliseconds(ms)) == std::future_status::timeout && process_)
      TerminateProcess(process_, 9);
    reader.join();
    return read.get();
  }

  // Ends the process as a crash would, and waits until it is gone.
  void Kill() {
    if (process_) {
      TerminateProcess(process_, 9);
      WaitForSingleObject(process_, INFINITE);
      CloseHandle(process_);
    }
    if (toChild_) CloseHandle(toChild_);
    if (fromChild_) CloseHandle(fromChild_);
    process_ = toChild_ = fromChild_ = nullptr;
  }

  static uint16_t Code(const std::string& answer) {
    return answer.empty() ? 0xFFFF : static_cast<uint16_t>(atoi(answer.c_str()));
  }
  static std::string User(const std::string& answer) {
    size_t sp = answer.find(' ');
    return sp == std::string::npos ? "" : answer.substr(sp + 1);
  }

  std::string ReadAnswer() {
    std::string line;
    char c;
    DWORD got = 0;
    while (ReadFile(fromChild_, &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
    return line;
  }

 private:
  HANDLE process_ = nullptr, toChild_ = nullptr, fromChild_ = nullptr;
};

int g_changed = 0;
int BDEAPI CountChange(uint16_t kind, uint32_t clientData, void*) {
  if (kind == BDE_CB_TABLECHANGED && clientData == 77) ++g_changed;
  return 0;
}

class TwoProcessTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(e.BdeSetNetUserName("MAIN"), BDE_OK);
    ASSERT_EQ(Sql("CREATE TABLE \"JOURNAL.DB\" (ID INT, NAME CHARACTER(20), PRIMARY KEY (ID))"), BDE_OK);
  }

  std::string UserContext() {
    char user[256] = {};
    e.BdeGetErrorContext(BDE_CTX_USER, user, sizeof user);
    return user;
  }

  // Reads the record with the key, write-locked when asked.
  uint16_t ReadKey(hBdeCur cur, int32_t id, uint16_t lock) {
    std::vector<uint8_t> key(256), buf(256);
    e.BdeInitRecord(cur, key.data());
    e.BdePutField(cur, 1, key.data(), &id);
    uint16_t rc = e.BdeGetRecordForKey(cur, 0, 1, 0, key.data(), buf.data());
    return rc != BDE_OK ? rc : e.BdeGetRecord(cur, lock, buf.data(), nullptr);
  }

  // The peer adds the key to JOURNAL and the keys to POSTINGS in one
  // transaction and is ended just before the step of its commit that makes
  // a write last (LVBDE_STOP_AT_STEP); finished: the commit ran to its end.
  void CommitEndedAtStep(int step, int32_t journalKey, const std::vector<int32_t>& postingKeys, bool& finished) {
    SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", std::to_string(step).c_str());
    PeerProcess peer;
    const uint16_t started = peer.Start(folder, "PEER");
    SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", nullptr);
    ASSERT_EQ(started, BDE_OK);
    ASSERT_EQ(peer.Ask("open JOURNAL"), "0 ");
    ASSERT_EQ(peer.Ask("open POSTINGS"), "0 ");
    ASSERT_EQ(peer.Ask("begin"), "0 ");
    ASSERT_EQ(peer.Ask("insert JOURNAL " + std::to_string(journalKey)), "0 ");
    for (int32_t key : postingKeys) ASSERT_EQ(peer.Ask("insert POSTINGS " + std::to_string(key)), "0 ");
    finished = peer.Ask("commit") == "0 ";
    if (!finished) {
      ASSERT_EQ(peer.WaitForExit(), bde::kStoppedAtStepExitCode) << "step " << step;
    }
  }

  uint16_t InsertKey(hBdeCur cur, int32_t id) {
    std::vector<uint8_t> buf(256);
    e.BdeInitRecord(cur, buf.data());
    e.BdePutField(cur, 1, buf.data(), &id);
    e.BdePutField(cur, 2, buf.data(), "main");
    return e.BdeInsertRecord(cur, BDE_NOLOCK, buf.data());
  }

  std::vector<int32_t> Ids(hBdeCur cur) {
    std::vector<int32_t> ids;
    std::vector<uint8_t> buf(256);
    e.BdeSetToBegin(cur);
    while (e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
      double v = 0;
      int32_t id = 0;
      BdeFieldDesc f[2];
      e.BdeGetFieldDescs(cur, f);
      if (f[0].fieldType == BDE_FLD_FLOAT) { e.BdeGetField(cur, 1, buf.data(), &v, nullptr); id = static_cast<int32_t>(v); }
      else e.BdeGetField(cur, 1, buf.data(), &id, nullptr);
      ids.push_back(id);
    }
    return ids;
  }
};

std::vector<int32_t> OneTo(size_t n) {
  std::vector<int32_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(i + 1);
  return v;
}

TEST_F(TwoProcessTest, LocksNameTheirHolderChangesAndKeysCrossProcessesAndDeathFreesLocks) {
  ASSERT_EQ(Sql("INSERT INTO JOURNAL (ID, NAME) VALUES (1, 'main')"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO JOURNAL (ID, NAME) VALUES (2, 'main')"), BDE_OK);
  hBdeCur cur = Open("JOURNAL");
  g_changed = 0;
  ASSERT_EQ(e.BdeRegisterCallBack(cur, BDE_CB_TABLECHANGED, 77, CountChange), BDE_OK);
  std::string privateDir = FreshFolder("peer_private");

  PeerProcess peer;
  ASSERT_EQ(peer.Start(folder, "PEER"), BDE_OK);
  ASSERT_EQ(peer.Ask("private " + privateDir), "0 ");
  ASSERT_EQ(peer.Ask("lockrec JOURNAL 1"), "0 ");
  ASSERT_EQ(peer.Ask("locktable JOURNAL"), "0 ");

  // the peer's locks are refused here, naming the peer
  EXPECT_EQ(ReadKey(cur, 1, BDE_WRITELOCK), BDE_LOCKED);
  EXPECT_EQ(UserContext(), "PEER");
  EXPECT_EQ(e.BdeAcqTableLock(cur, BDE_WRITELOCK), BDE_LOCKED);
  EXPECT_EQ(UserContext(), "PEER");
  EXPECT_EQ(e.BdeSetPrivateDir(privateDir.c_str()), BDE_DIRLOCKED);
  // a record of ours waits for the peer's table lock
  EXPECT_EQ(ReadKey(cur, 2, BDE_WRITELOCK), BDE_LOCKED);
  EXPECT_EQ(UserContext(), "PEER");

  // the peer's insert is seen by the change check; unique keys hold both ways
  ASSERT_EQ(e.BdeCheckRefresh(), BDE_OK);
  EXPECT_EQ(g_changed, 0);
  ASSERT_EQ(peer.Ask("insert JOURNAL 3"), "0 ");
  ASSERT_EQ(e.BdeCheckRefresh(), BDE_OK);
  EXPECT_EQ(g_changed, 1);
  EXPECT_EQ(Ids(cur), (std::vector<int32_t>{1, 2, 3}));
  // the table the peer holds locked takes no change of ours
  EXPECT_EQ(InsertKey(cur, 4), BDE_LOCKED);
  EXPECT_EQ(UserContext(), "PEER");
  EXPECT_EQ(Sql("DELETE FROM JOURNAL WHERE ID=3"), BDE_LOCKED);
  ASSERT_EQ(peer.Ask("unlocktable JOURNAL"), "0 ");
  // and ours there once it is gone, naming us
  ASSERT_EQ(ReadKey(cur, 2, BDE_WRITELOCK), BDE_OK);
  std::string answer = peer.Ask("lockrec JOURNAL 2");
  EXPECT_EQ(PeerProcess::Code(answer), BDE_LOCKED);
  EXPECT_EQ(PeerProcess::User(answer), "MAIN");
  EXPECT_EQ(InsertKey(cur, 3), BDE_KEYVIOL);
  ASSERT_EQ(InsertKey(cur, 4), BDE_OK);
  EXPECT_EQ(PeerProcess::Code(peer.Ask("insert JOURNAL 4")), BDE_KEYVIOL);

  // a work place that dies holds nothing any more
  peer.Kill();
  EXPECT_EQ(ReadKey(cur, 1, BDE_WRITELOCK), BDE_OK);
  EXPECT_EQ(e.BdeAcqTableLock(cur, BDE_WRITELOCK), BDE_OK);
  EXPECT_EQ(e.BdeSetPrivateDir(privateDir.c_str()), BDE_OK);
  Close(cur);
}

// A table write lock and another work place's record locks exclude each
// other, either way round, naming the holder: a record lock is an edit of
// the row under way, which a holder of the whole table would overwrite. A
// record lock of the table lock's own holder goes with it.
TEST_F(TwoProcessTest, ATableWriteLockAndAnotherWorkPlacesRecordLockExcludeEachOther) {
  ASSERT_EQ(Sql("INSERT INTO JOURNAL (ID, NAME) VALUES (1, 'main')"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO JOURNAL (ID, NAME) VALUES (2, 'main')"), BDE_OK);
  hBdeCur cur = Open("JOURNAL");
  PeerProcess peer;
  ASSERT_EQ(peer.Start(folder, "PEER"), BDE_OK);
  ASSERT_EQ(peer.Ask("lockrec JOURNAL 2"), "0 ");
  EXPECT_EQ(e.BdeAcqTableLock(cur, BDE_WRITELOCK), BDE_LOCKED);
  EXPECT_EQ(UserContext(), "PEER");
  ASSERT_EQ(ReadKey(cur, 1, BDE_WRITELOCK), BDE_OK);
  EXPECT_EQ(e.BdeAcqTableLock(cur, BDE_WRITELOCK), BDE_LOCKED);  // and with a record lock of this side's own
  EXPECT_EQ(UserContext(), "PEER");
  ASSERT_EQ(peer.Ask("unlockrecs JOURNAL"), "0 ");
  ASSERT_EQ(e.BdeAcqTableLock(cur, BDE_WRITELOCK), BDE_OK);
  const std::string refused = peer.Ask("lockrec JOURNAL 2");
  EXPECT_EQ(PeerProcess::Code(refused), BDE_LOCKED);
  EXPECT_EQ(PeerProcess::User(refused), "MAIN");
  ASSERT_EQ(e.BdeRelTableLock(cur, 1, BDE_WRITELOCK), BDE_OK);
  EXPECT_EQ(peer.Ask("lockrec JOURNAL 2"), "0 ");
  Close(cur);
}

TEST_F(TwoProcessTest, AWriterKilledInTheMiddleLeavesEveryTableConsistent) {
  ASSERT_EQ(Sql("CREATE TABLE \"EXCH.DBF\" (ID NUMERIC(8,0), NAME CHARACTER(20))"), BDE_OK);
  {
    PeerProcess peer;
    ASSERT_EQ(peer.Start(folder, "PEER"), BDE_OK);
    ASSERT_EQ(peer.Ask("fill JOURNAL EXCH.DBF"), "0 ");  // answered while it goes on writing
    peer.Kill();
  }
  // a fresh database on the folder, as the next start of the program
  e.BdeCloseDatabase(&db);
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);

  hBdeCur journal = Open("JOURNAL");
  uint32_t count = 0;
  ASSERT_EQ(e.BdeGetRecordCount(journal, &count), BDE_OK);
  EXPECT_GE(count, 20u);
  EXPECT_EQ(Ids(journal), OneTo(count));
  std::vector<std::string> rows;
  ASSERT_EQ(Query("SELECT COUNT(*), MAX(ID) FROM JOURNAL", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{std::to_string(count) + "|" + std::to_string(count)});
  ASSERT_EQ(InsertKey(journal, static_cast<int32_t>(count + 1)), BDE_OK);
  Close(journal);

  // the DBF, once opened (a statement the peer was killed in is taken back
  // then): the header's count covers whole records; the peer wrote the
  // Paradox row of a round first
  hBdeCur exch = Open("EXCH.DBF");
  std::string path = folder + "\\EXCH.DBF";
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  uint8_t h[12] = {};
  ASSERT_EQ(fread(h, 1, 12, f), 12u);
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fclose(f);
  uint32_t headerCount = h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<uint32_t>(h[7]) << 24);
  uint32_t headerLength = h[8] | (h[9] << 8), recordLength = h[10] | (h[11] << 8);
  EXPECT_GE(static_cast<uint32_t>(size), headerLength + headerCount * recordLength);
  EXPECT_TRUE(headerCount == count || headerCount + 1 == count) << headerCount << " / " << count;
  EXPECT_EQ(Ids(exch), OneTo(headerCount));
  Close(exch);
  ASSERT_EQ(Sql("INSERT INTO \"EXCH.DBF\" (ID, NAME) VALUES (" + std::to_string(headerCount + 1) + ", 'main')"), BDE_OK);
  ASSERT_EQ(Query("SELECT COUNT(*) FROM \"EXCH.DBF\"", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{std::to_string(headerCount + 1)});

  // kept for the host-side check with python3-dbfread
  CopyFileA(path.c_str(), (ProgramFolder() + "\\bde_killed_sample.dbf").c_str(), FALSE);
}

TEST_F(TwoProcessTest, ATransactionIsSeenAfterItsCommitAndAKilledOneLeavesNothing) {
  hBdeCur journal = Open("JOURNAL");
  ASSERT_EQ(InsertKey(journal, 1), BDE_OK);
  {
    PeerProcess peer;
    ASSERT_EQ(peer.Start(folder, "PEER"), BDE_OK);
    ASSERT_EQ(peer.Ask("open JOURNAL"), "0 ");
    ASSERT_EQ(peer.Ask("begin"), "0 ");
    ASSERT_EQ(peer.Ask("insert JOURNAL 2"), "0 ");
    ASSERT_EQ(peer.Ask("insert JOURNAL 3"), "0 ");
    EXPECT_EQ(Ids(journal), OneTo(1));
    ASSERT_EQ(peer.Ask("commit"), "0 ");
    EXPECT_EQ(Ids(journal), OneTo(3));
    // a sort rewrites the table: not while another work place has it open
    uint16_t byId = 1;
    EXPECT_EQ(e.BdeSortTable(db, "JOURNAL", nullptr, 1, &byId, 0, 1), BDE_FILELOCKED);
    ASSERT_EQ(peer.Ask("begin"), "0 ");
    ASSERT_EQ(peer.Ask("insert JOURNAL 4"), "0 ");
    peer.Kill();
  }
  Close(journal);
  e.BdeCloseDatabase(&db);
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
  journal = Open("JOURNAL");
  EXPECT_EQ(Ids(journal), OneTo(3));
  ASSERT_EQ(InsertKey(journal, 4), BDE_OK);
  EXPECT_EQ(Ids(journal), OneTo(4));
  Close(journal);
}

// The writer of a transaction over two tables, ended at each step of its
// commit that makes a write last (a sync, a truncation, a deletion): the
// next work place to open the books finds the whole transaction or none of
// it, and every transaction committed before it whole - also when it
// reaches the folder by another path than the writer did (the folder is
// moved after every other step).
TEST_F(TwoProcessTest, ACommitOverTwoTablesEndedAtAnyStepIsFoundWholeOrNotAtAll) {
  ASSERT_EQ(Sql("CREATE TABLE \"POSTINGS.DB\" (ID INT, NAME CHARACTER(20), PRIMARY KEY (ID))"), BDE_OK);
  constexpr int kMostSteps = 40;  // far more than a commit of two files takes
  const std::string home = folder, moved = folder + "_moved";
  int found = 0, lost = 0;
  bool finished = false;
  for (int step = 1; step <= kMostSteps && !finished; ++step) {
    // the books closed here: the peer alone writes, the next opening reads them afresh
    e.BdeCloseDatabase(&db);
    ASSERT_NO_FATAL_FAILURE(CommitEndedAtStep(step, step, {2 * step, 2 * step + 1}, finished));
    if (step % 2 == 0) {
      const std::string to = folder == home ? moved : home;
      ASSERT_TRUE(MoveFileA(folder.c_str(), to.c_str())) << GetLastError();
      folder = to;
    }
    ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
    ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
    hBdeCur journal = Open("JOURNAL"), postings = Open("POSTINGS");
    std::vector<int32_t> expectedPostings;
    for (int32_t j : Ids(journal)) {
      expectedPostings.push_back(2 * j);
      expectedPostings.push_back(2 * j + 1);
    }
    EXPECT_EQ(Ids(postings), expectedPostings) << "ended at step " << step;
    const std::vector<int32_t> ids = Ids(journal);
    (std::find(ids.begin(), ids.end(), step) != ids.end() ? found : lost) += 1;
    Close(postings);
    Close(journal);
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(lost, 0);   // ended before its commit point
  EXPECT_GT(found, 1);  // ended after it, and the commit run to its end
}

// dBASE tables are written in place, record by record: a statement that
// changes many rows alone, and a transaction that adds rows to two tables
// and changes and deletes others, their writer ended at each step that
// makes a write last. The next work place to open the tables finds each
// whole or not at all, and no journal of theirs left beside the tables.
TEST_F(TwoProcessTest, DbaseUnitsEndedAtAnyStepAreFoundWholeOrNotAtAll) {
  ASSERT_EQ(Sql("CREATE TABLE \"J.DBF\" (ID NUMERIC(8,0), NAME CHARACTER(20))"), BDE_OK);
  ASSERT_EQ(Sql("CREATE TABLE \"P.DBF\" (ID NUMERIC(8,0), NAME CHARACTER(20))"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO \"J.DBF\" (ID, NAME) VALUES (1, 'u0')"), BDE_OK);
  for (int id = 1; id <= 3; ++id)
    ASSERT_EQ(Sql("INSERT INTO \"P.DBF\" (ID, NAME) VALUES (" + std::to_string(id) + ", 'm0')"), BDE_OK);
  constexpr int kMostSteps = 40;  // far more than both units take
  auto scalar = [&](const std::string& sql) {
    std::vector<std::string> rows;
    EXPECT_EQ(Query(sql, rows), BDE_OK) << sql;
    return rows.empty() ? std::string() : rows[0];
  };
  std::string unitName = "u0", rowsName = "m0";
  bool previousWhole = false;
  int found = 0, lost = 0;
  bool finished = false;
  for (int step = 1; step <= kMostSteps && !finished; ++step) {
    e.BdeCloseDatabase(&db);
    {
      SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", std::to_string(step).c_str());
      PeerProcess peer;
      const uint16_t started = peer.Start(folder, "PEER");
      SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", nullptr);
      ASSERT_EQ(started, BDE_OK);
      const std::string s = std::to_string(step), x = std::to_string(100 + step);
      const std::vector<std::string> unit = {
          "open J.DBF",
          "open P.DBF",
          "sql UPDATE \"P.DBF\" SET NAME = 'm" + s + "' WHERE ID <= 3",
          "begin",
          "sql INSERT INTO \"J.DBF\" (ID, NAME) VALUES (" + x + ", 'unit')",
          "sql INSERT INTO \"P.DBF\" (ID, NAME) VALUES (" + std::to_string(2 * (100 + step)) + ", 'unit')",
          "sql UPDATE \"J.DBF\" SET NAME = 'u" + s + "' WHERE ID = 1",
          "sql DELETE FROM \"P.DBF\" WHERE ID = " + std::to_string(2 * (100 + step - 1)),
          "commit"};
      finished = true;
      for (const std::string& command : unit) {
        const std::string answer = peer.Ask(command);
        if (answer.empty()) {  // ended at the step
          finished = false;
          break;
        }
        ASSERT_EQ(answer, "0 ") << "step " << step << ": " << command;
      }
      if (!finished) {
        ASSERT_EQ(peer.WaitForExit(), bde::kStoppedAtStepExitCode) << "step " << step;
      }
    }
    ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
    ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
    hBdeCur j = Open("J.DBF"), p = Open("P.DBF");
    // the statement: every row it changes, or none
    const std::string names = scalar("SELECT COUNT(DISTINCT NAME) || '|' || MIN(NAME) FROM \"P.DBF\" WHERE ID <= 3");
    EXPECT_TRUE(names == "1|" + rowsName || names == "1|m" + std::to_string(step)) << "step " << step << ": " << names;
    rowsName = names.substr(2);
    // the transaction: its row, its posting, the change and the deletion, or none of them
    const int x = 100 + step;
    const std::string added = scalar("SELECT COUNT(*) FROM \"J.DBF\" WHERE ID = " + std::to_string(x));
    const std::string postings = scalar("SELECT COUNT(*) FROM \"P.DBF\" WHERE ID = " + std::to_string(2 * x));
    const std::string name = scalar("SELECT NAME FROM \"J.DBF\" WHERE ID = 1");
    const bool whole = added == "1";
    EXPECT_EQ(postings, whole ? "1" : "0") << "step " << step;
    EXPECT_EQ(name, whole ? "u" + std::to_string(step) : unitName) << "step " << step;
    const std::string deleted = scalar("SELECT COUNT(*) FROM \"P.DBF\" WHERE ID = " + std::to_string(2 * (x - 1)));
    EXPECT_EQ(deleted, whole || !previousWhole ? "0" : "1") << "step " << step;
    if (whole) unitName = name;
    previousWhole = whole;
    if (!finished) (whole ? found : lost) += 1;
    WIN32_FIND_DATAA journal{};
    HANDLE left = FindFirstFileA((folder + "\\LVUNDO-*.DBU").c_str(), &journal);
    EXPECT_EQ(left, INVALID_HANDLE_VALUE) << "step " << step << ": " << journal.cFileName;
    if (left != INVALID_HANDLE_VALUE) FindClose(left);
    Close(p);
    Close(j);
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(lost, 0);   // ended before the transaction's commit point
  EXPECT_GT(found, 0);  // ended after it, before its journal was gone
}

// Another work place may look for dead units between a writer's making of
// its journal and its hold on it, take the empty journal for a dead one's
// and delete it: the writer then makes another, so when it dies later in
// its statement its rows still go back.
TEST_F(TwoProcessTest, AJournalTakenForADeadOnesBeforeItsWriterHeldItIsMadeAnew) {
  ASSERT_EQ(Sql("CREATE TABLE \"X.DBF\" (ID NUMERIC(8,0), NAME CHARACTER(20))"), BDE_OK);
  for (int id = 1; id <= 3; ++id)
    ASSERT_EQ(Sql("INSERT INTO \"X.DBF\" (ID, NAME) VALUES (" + std::to_string(id) + ", 'a')"), BDE_OK);
  e.BdeCloseDatabase(&db);
  const std::string event = "lvbde_new_journal_" + std::to_string(GetCurrentProcessId());
  HANDLE paused = CreateEventA(nullptr, TRUE, FALSE, (event + ".paused").c_str());
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, (event + ".go").c_str());
  ASSERT_TRUE(paused && go);
  SetEnvironmentVariableA("LVBDE_PAUSE_AT_STEP", "1");  // its journal made, not yet held
  SetEnvironmentVariableA("LVBDE_PAUSE_EVENT", event.c_str());
  SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", "6");   // a row or two of the statement written
  PeerProcess peer;
  const uint16_t started = peer.Start(folder, "PEER");
  SetEnvironmentVariableA("LVBDE_PAUSE_AT_STEP", nullptr);
  SetEnvironmentVariableA("LVBDE_PAUSE_EVENT", nullptr);
  SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", nullptr);
  ASSERT_EQ(started, BDE_OK);
  ASSERT_EQ(peer.Ask("open X.DBF"), "0 ");
  peer.Send("sql UPDATE \"X.DBF\" SET NAME = 'b'");
  ASSERT_EQ(WaitForSingleObject(paused, 60000), WAIT_OBJECT_0);
  // this work place opens the table: the look for dead units meets the
  // new, empty journal
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
  hBdeCur x = Open("X.DBF");
  SetEvent(go);
  EXPECT_EQ(peer.ReadAnswer(), "") << "the peer's statement ended before its stop";
  ASSERT_EQ(peer.WaitForExit(), bde::kStoppedAtStepExitCode);
  ASSERT_EQ(e.BdeCheckRefresh(), BDE_OK);
  std::vector<std::string> rows;
  ASSERT_EQ(Query("SELECT COUNT(DISTINCT NAME) || '|' || MIN(NAME) FROM \"X.DBF\"", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"1|a"});
  Close(x);
  CloseHandle(paused);
  CloseHandle(go);
}

// A writer ended just after it made its journal, before it held it, leaves
// the journal empty under its making name: the next look for dead units
// removes it (nobody has it open), while the one a live writer is making
// stays.
TEST_F(TwoProcessTest, AnEmptyJournalItsMakerLeftGoesWhileALiveMakersStays) {
  ASSERT_EQ(Sql("CREATE TABLE \"X.DBF\" (ID NUMERIC(8,0), NAME CHARACTER(20))"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO \"X.DBF\" (ID, NAME) VALUES (1, 'a')"), BDE_OK);
  e.BdeCloseDatabase(&db);
  const auto making = [&] {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "\\LVUNDO-*.DBN").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
  };
  const std::string event = "lvbde_making_" + std::to_string(GetCurrentProcessId());
  HANDLE paused = CreateEventA(nullptr, TRUE, FALSE, (event + ".paused").c_str());
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, (event + ".go").c_str());
  ASSERT_TRUE(paused && go);
  {
    SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", "1");  // its journal made, not yet held
    PeerProcess dying;
    const uint16_t started = dying.Start(folder, "DYING");
    SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", nullptr);
    ASSERT_EQ(started, BDE_OK);
    ASSERT_EQ(dying.Ask("open X.DBF"), "0 ");
    EXPECT_EQ(dying.Ask("sql UPDATE \"X.DBF\" SET NAME = 'b'"), "");
    ASSERT_EQ(dying.WaitForExit(), bde::kStoppedAtStepExitCode);
  }
  const std::vector<std::string> dead = making();
  ASSERT_EQ(dead.size(), 1u) << "the ended writer's journal";
  SetEnvironmentVariableA("LVBDE_PAUSE_AT_STEP", "1");
  SetEnvironmentVariableA("LVBDE_PAUSE_EVENT", event.c_str());
  PeerProcess maker;
  const uint16_t started = maker.Start(folder, "MAKER");
  SetEnvironmentVariableA("LVBDE_PAUSE_AT_STEP", nullptr);
  SetEnvironmentVariableA("LVBDE_PAUSE_EVENT", nullptr);
  ASSERT_EQ(started, BDE_OK);
  // its opening looks for dead units, and so does its write before it
  // makes its own journal
  ASSERT_EQ(maker.Ask("open X.DBF"), "0 ");
  maker.Send("sql UPDATE \"X.DBF\" SET NAME = 'c'");
  ASSERT_EQ(WaitForSingleObject(paused, 60000), WAIT_OBJECT_0);
  std::vector<std::string> now = making();
  ASSERT_EQ(now.size(), 1u) << "the dead one gone, the live maker's made";
  EXPECT_NE(now[0], dead[0]);
  // this work place looks too: the live maker's stays
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
  hBdeCur x = Open("X.DBF");
  EXPECT_EQ(making(), now);
  SetEvent(go);
  EXPECT_EQ(maker.ReadAnswer(), "0 ");
  EXPECT_TRUE(making().empty());
  std::vector<std::string> rows;
  ASSERT_EQ(Query("SELECT NAME FROM \"X.DBF\"", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"c"});
  Close(x);
  CloseHandle(paused);
  CloseHandle(go);
}

// Scripts name their dBASE tables as they like (S.DAT here): a statement
// over many rows of one, its writer ended at each step, is found whole or
// not at all too, and its journal goes only once played back.
TEST_F(TwoProcessTest, ADbaseTableOfAnyExtensionIsFoundWholeAfterItsWriterDied) {
  const uint32_t dbase = static_cast<uint32_t>(reinterpret_cast<uintptr_t>("DBASE"));
  ASSERT_EQ(e.BdeSetProp(db, BDE_PROP_DB_DEFAULTDRIVER, dbase), BDE_OK);
  ASSERT_EQ(Sql("CREATE TABLE \"S.DAT\" (ID NUMERIC(8,0), NAME CHARACTER(20))"), BDE_OK);
  for (int id = 1; id <= 3; ++id)
    ASSERT_EQ(Sql("INSERT INTO \"S.DAT\" (ID, NAME) VALUES (" + std::to_string(id) + ", 'n0')"), BDE_OK);
  ASSERT_NE(GetFileAttributesA((folder + "\\S.DAT").c_str()), INVALID_FILE_ATTRIBUTES);
  bool finished = false;
  int died = 0;
  std::string names = "n0";
  for (int step = 1; step <= 40 && !finished; ++step) {
    e.BdeCloseDatabase(&db);
    {
      SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", std::to_string(step).c_str());
      PeerProcess peer;
      const uint16_t started = peer.Start(folder, "PEER");
      SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", nullptr);
      ASSERT_EQ(started, BDE_OK);
      ASSERT_EQ(peer.Ask("dbase"), "0 ");
      finished = peer.Ask("sql UPDATE \"S.DAT\" SET NAME = 'n" + std::to_string(step) + "'") == "0 ";
      if (!finished) {
        ASSERT_EQ(peer.WaitForExit(), bde::kStoppedAtStepExitCode) << "step " << step;
        ++died;
      }
    }
    ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
    ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
    ASSERT_EQ(e.BdeSetProp(db, BDE_PROP_DB_DEFAULTDRIVER, dbase), BDE_OK);
    std::vector<std::string> rows;
    ASSERT_EQ(Query("SELECT COUNT(DISTINCT NAME) || '|' || MIN(NAME) FROM \"S.DAT\"", rows), BDE_OK);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0] == "1|" + names || rows[0] == "1|n" + std::to_string(step)) << "step " << step << ": " << rows[0];
    names = rows[0].substr(2);
    WIN32_FIND_DATAA journal{};
    HANDLE left = FindFirstFileA((folder + "\\LVUNDO-*.DBU").c_str(), &journal);
    EXPECT_EQ(left, INVALID_HANDLE_VALUE) << "step " << step << ": " << journal.cFileName;
    if (left != INVALID_HANDLE_VALUE) FindClose(left);
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(died, 2);
}

// A work place that has a dBASE table open writes first after another one
// died in the middle of its write, ended at each step of it, without
// opening anything again: its write plays the dead unit back and goes on
// (at once: the playback inside the write takes the table's guard, which
// the write holds), and the table then holds its rows and the dead one's
// only when that one reached its end.
TEST_F(TwoProcessTest, ASurvivorsFirstWriteAfterAWriterDiedMidWriteGoesThrough) {
  ASSERT_EQ(Sql("CREATE TABLE \"X.DBF\" (ID NUMERIC(8,0), NAME CHARACTER(20))"), BDE_OK);
  e.BdeCloseDatabase(&db);
  PeerProcess survivor;
  ASSERT_EQ(survivor.Start(folder, "SURVIVOR"), BDE_OK);
  ASSERT_EQ(survivor.Ask("open X.DBF"), "0 ");
  ASSERT_EQ(survivor.Ask("sql INSERT INTO \"X.DBF\" (ID, NAME) VALUES (1, 'first')"), "0 ");
  constexpr int kMostSteps = 20;
  std::vector<std::string> expected = {"1|first"};
  bool finished = false;
  int died = 0;
  for (int step = 1; step <= kMostSteps && !finished; ++step) {
    const std::string dead = std::to_string(1000 + step), mine = std::to_string(step + 1);
    {
      SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", std::to_string(step).c_str());
      PeerProcess dying;
      const uint16_t started = dying.Start(folder, "DYING");
      SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", nullptr);
      ASSERT_EQ(started, BDE_OK);
      ASSERT_EQ(dying.Ask("open X.DBF"), "0 ");
      finished = dying.Ask("sql INSERT INTO \"X.DBF\" (ID, NAME) VALUES (" + dead + ", 'dead')") == "0 ";
      if (!finished) {
        ASSERT_EQ(dying.WaitForExit(), bde::kStoppedAtStepExitCode) << "step " << step;
        ++died;
      }
    }
    survivor.Send("sql INSERT INTO \"X.DBF\" (ID, NAME) VALUES (" + mine + ", 'survivor')");
    ASSERT_EQ(survivor.AnswerWithin(60000), "0 ") << "the survivor's write after a death at step " << step;
    ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
    ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
    std::vector<std::string> rows;
    // the dead one's row once, when its statement got to its end (a death
    // after that point keeps it too), else not at all
    ASSERT_EQ(Query("SELECT COUNT(*) FROM \"X.DBF\" WHERE ID = " + dead, rows), BDE_OK);
    EXPECT_TRUE(rows == std::vector<std::string>{"1"} || (!finished && rows == std::vector<std::string>{"0"}))
        << "step " << step;
    ASSERT_EQ(Query("SELECT COUNT(*) FROM \"X.DBF\" WHERE ID < 1000", rows), BDE_OK);
    EXPECT_EQ(rows, std::vector<std::string>{std::to_string(step + 1)}) << "step " << step;
    // the survivor's write played the dead unit back: no journal is left
    WIN32_FIND_DATAA journal{};
    HANDLE left = FindFirstFileA((folder + "\\LVUNDO-*.DBU").c_str(), &journal);
    EXPECT_EQ(left, INVALID_HANDLE_VALUE) << "step " << step << ": " << journal.cFileName;
    if (left != INVALID_HANDLE_VALUE) FindClose(left);
    e.BdeCloseDatabase(&db);
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(died, 2);
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
}

// A pack of a dBASE table first plays back the unit a dead writer left
// (its table opened before the death, so the opening played back nothing),
// and a pack ended at any step of its own is found whole or not at all:
// every live record once, none of the dead unit's changes.
TEST_F(TwoProcessTest, ADbasePackPlaysBackFirstAndEndedAtAnyStepLeavesEveryRecordOnce) {
  ASSERT_EQ(Sql("CREATE TABLE \"X.DBF\" (ID NUMERIC(8,0), NAME CHARACTER(20))"), BDE_OK);
  for (int id = 1; id <= 6; ++id)
    ASSERT_EQ(Sql("INSERT INTO \"X.DBF\" (ID, NAME) VALUES (" + std::to_string(id) + ", 'r')"), BDE_OK);
  ASSERT_EQ(Sql("DELETE FROM \"X.DBF\" WHERE ID = 2 OR ID = 4"), BDE_OK);
  const std::vector<std::string> live = {"1|r", "3|r", "5|r", "6|r"};
  auto rows = [&] {
    std::vector<std::string> found;
    EXPECT_EQ(Query("SELECT ID, NAME FROM \"X.DBF\" ORDER BY ID, NAME", found), BDE_OK);
    return found;
  };
  e.BdeCloseDatabase(&db);
  {
    PeerProcess packer;
    ASSERT_EQ(packer.Start(folder, "PACKER"), BDE_OK);
    ASSERT_EQ(packer.Ask("open X.DBF"), "0 ");
    SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", "4");  // its record written, the unit not ended
    PeerProcess dying;
    const uint16_t started = dying.Start(folder, "DYING");
    SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", nullptr);
    ASSERT_EQ(started, BDE_OK);
    ASSERT_EQ(dying.Ask("open X.DBF"), "0 ");
    EXPECT_EQ(dying.Ask("sql UPDATE \"X.DBF\" SET NAME = 'dead' WHERE ID = 5"), "");
    ASSERT_EQ(dying.WaitForExit(), bde::kStoppedAtStepExitCode);
    EXPECT_EQ(packer.Ask("pack X.DBF"), "0 ");
  }
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
  EXPECT_EQ(rows(), live);
  // the packs, each over the rows written anew with the same gaps
  bool finished = false;
  int died = 0;
  for (int step = 1; step <= 60 && !finished; ++step) {
    ASSERT_EQ(Sql("DELETE FROM \"X.DBF\""), BDE_OK);
    for (int id = 1; id <= 6; ++id)
      ASSERT_EQ(Sql("INSERT INTO \"X.DBF\" (ID, NAME) VALUES (" + std::to_string(id) + ", 'r')"), BDE_OK);
    ASSERT_EQ(Sql("DELETE FROM \"X.DBF\" WHERE ID = 2 OR ID = 4"), BDE_OK);
    e.BdeCloseDatabase(&db);
    {
      SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", std::to_string(step).c_str());
      PeerProcess packer;
      const uint16_t started = packer.Start(folder, "PACKER");
      SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", nullptr);
      ASSERT_EQ(started, BDE_OK);
      finished = packer.Ask("pack X.DBF") == "0 ";
      if (!finished) {
        ASSERT_EQ(packer.WaitForExit(), bde::kStoppedAtStepExitCode) << "step " << step;
        ++died;
      }
    }
    ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
    ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
    EXPECT_EQ(rows(), live) << "ended at step " << step;
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(died, 2);
}

// A rollback puts the unit's records back on the disk before it marks their
// journal entries taken back: when that sync fails (the first sync of a
// table answers failure in the peer), no entry is marked, the journal stays
// with every entry to be played again, and the next opener plays it back.
TEST_F(TwoProcessTest, ARollbackWhoseRecordsMissedTheDiskLeavesItsEntriesToBePlayedAgain) {
  ASSERT_EQ(Sql("CREATE TABLE \"X.DBF\" (ID NUMERIC(8,0), NAME CHARACTER(20))"), BDE_OK);
  for (int id = 1; id <= 3; ++id)
    ASSERT_EQ(Sql("INSERT INTO \"X.DBF\" (ID, NAME) VALUES (" + std::to_string(id) + ", 'a')"), BDE_OK);
  e.BdeCloseDatabase(&db);
  SetEnvironmentVariableA("LVBDE_FAIL_TABLE_SYNC", "1");
  PeerProcess peer;
  const uint16_t started = peer.Start(folder, "PEER");
  SetEnvironmentVariableA("LVBDE_FAIL_TABLE_SYNC", nullptr);
  ASSERT_EQ(started, BDE_OK);
  ASSERT_EQ(peer.Ask("open X.DBF"), "0 ");
  ASSERT_EQ(peer.Ask("begin"), "0 ");
  ASSERT_EQ(peer.Ask("sql UPDATE \"X.DBF\" SET NAME = 'b'"), "0 ");
  peer.Ask("rollback");
  // the journal the peer let go: its header and its three entries, none
  // marked taken back (an entry: length, then its kind, 0 once taken back)
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "\\LVUNDO-*.DBU").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE) << "no journal left to play the rollback again";
  FindClose(search);
  std::string journal;
  {
    std::ifstream in(folder + "\\" + found.cFileName, std::ios::binary);
    journal.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GE(journal.size(), 16u);
  EXPECT_EQ(journal.substr(0, 8), "LVDBUNDO");
  int live = 0, takenBack = 0;
  for (size_t at = 16; at + 5 <= journal.size();) {
    const uint32_t length = static_cast<uint8_t>(journal[at]) | static_cast<uint8_t>(journal[at + 1]) << 8 |
                            static_cast<uint8_t>(journal[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(journal[at + 3])) << 24;
    ++(journal[at + 4] == 0 ? takenBack : live);
    at += 4 + size_t{length};
  }
  EXPECT_EQ(live, 3);
  EXPECT_EQ(takenBack, 0);
  peer.Kill();
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
  hBdeCur x = Open("X.DBF");
  std::vector<std::string> rows;
  ASSERT_EQ(Query("SELECT COUNT(*) || '|' || MIN(NAME) || MAX(NAME) FROM \"X.DBF\"", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"3|aa"});
  Close(x);
  search = FindFirstFileA((folder + "\\LVUNDO-*.DBU").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "played back, and still there: " << found.cFileName;
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

// The super-journals of a commit over two tables, its writer ended at each
// step: those a rolled-back table journal names go with its rollback, and
// those no such journal names (the writer ended before naming it in one)
// are deleted when the folder is opened again, once no commit holds the
// tables; none stays beside the tables.
TEST_F(TwoProcessTest, NoSuperJournalOfAnEndedCommitOutlivesTheOpeningsAfterIt) {
  ASSERT_EQ(Sql("CREATE TABLE \"POSTINGS.DB\" (ID INT, NAME CHARACTER(20), PRIMARY KEY (ID))"), BDE_OK);
  constexpr int kMostSteps = 40;
  auto superJournals = [&] {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "\\" BDE_COMMIT_FILE_NAME "-mj*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
  };
  bool finished = false;
  int leftByTheWriter = 0;
  for (int step = 1; step <= kMostSteps && !finished; ++step) {
    e.BdeCloseDatabase(&db);
    ASSERT_NO_FATAL_FAILURE(CommitEndedAtStep(step, step, {step}, finished));
    if (!superJournals().empty()) ++leftByTheWriter;
    ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
    ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
    hBdeCur journal = Open("JOURNAL"), postings = Open("POSTINGS");
    EXPECT_EQ(Ids(journal), Ids(postings)) << "ended at step " << step;
    Close(postings);
    Close(journal);
    // A journal that was never made whole is not rolled back, and SQLite
    // keeps a super-journal such a journal names: the next opening of the
    // folder finds it no commit's.
    e.BdeCloseDatabase(&db);
    ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
    ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
    EXPECT_EQ(superJournals(), std::vector<std::string>{}) << "ended at step " << step;
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(leftByTheWriter, 0);  // the loop did reach the super-journal's steps
}

namespace {

// The super-journal name a table journal ends with (SQLite's record: the
// name, its length and checksum as big-endian numbers, the journal magic);
// empty when it names none.
std::string NamedSuperJournal(const std::string& journal) {
  if (journal.size() < 16) return {};
  const auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(journal[at])); };
  const size_t tail = journal.size() - 16;
  const uint32_t length = byte(tail) << 24 | byte(tail + 1) << 16 | byte(tail + 2) << 8 | byte(tail + 3);
  if (length == 0 || length > tail) return {};
  return journal.substr(tail - length, length);
}

// The journal with its super-journal name replaced by another.
std::string NamingSuperJournal(const std::string& journal, const std::string& name) {
  const std::string old = NamedSuperJournal(journal);
  std::string out = journal.substr(0, journal.size() - 16 - old.size()) + name;
  uint32_t sum = 0;
  for (char c : name) sum += static_cast<uint32_t>(static_cast<int32_t>(c));
  for (uint32_t v : {static_cast<uint32_t>(name.size()), sum})
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
  return out + journal.substr(journal.size() - 8);
}

std::string WholeFile(const std::string& path) {
  std::string bytes;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    fclose(f);
  }
  return bytes;
}

// A name of the program's code page as SQLite takes names (UTF-8).
std::string Utf8Of(const std::string& ansi) {
  std::wstring wide(ansi.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), wide.data(), int(wide.size())));
  std::string utf8(wide.size() * 3, '\0');
  utf8.resize(WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), int(utf8.size()), nullptr,
                                  nullptr));
  return utf8;
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
}

}  // namespace

// A table's journal left hot in the shared folder whose super-journal name
// points elsewhere - any file of the work place's computer, or a file of
// the folder not of the commit file's form - is not followed: the table
// stays unopened with a message naming it, however often it is opened,
// and the named file is neither deleted nor changed.
TEST_F(TwoProcessTest, AJournalNamingAFileElsewhereIsRefusedAndDeletesNothing) {
  ASSERT_EQ(Sql("CREATE TABLE \"POSTINGS.DB\" (ID INT, NAME CHARACTER(20), PRIMARY KEY (ID))"), BDE_OK);
  const std::string journalFile = folder + "\\JOURNAL.DB-journal";
  // hot: a journal whose header is whole (not yet cleared by its commit)
  const std::string magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  const auto hotNamingSuper = [&](const std::string& journal) {
    return journal.compare(0, 8, magic) == 0 && !NamedSuperJournal(journal).empty();
  };
  std::string hot;
  bool finished = false;
  for (int step = 1; step <= 40 && !finished && !hotNamingSuper(hot); ++step) {
    e.BdeCloseDatabase(&db);
    ASSERT_NO_FATAL_FAILURE(CommitEndedAtStep(step, step, {2 * step}, finished));
    hot = finished ? std::string() : WholeFile(journalFile);
    if (!hotNamingSuper(hot)) {
      ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
      ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
      hBdeCur journal = Open("JOURNAL");  // rolled back, ready for the next step
      Close(journal);
    }
  }
  ASSERT_TRUE(hotNamingSuper(hot)) << "no step left a hot journal naming its super-journal";
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string elsewhere = std::string(temp) + "lvbde_victim_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(elsewhere.c_str(), nullptr);
  const std::string victims[] = {elsewhere + "\\a.doc", folder + "\\NOTE.TXT"};
  for (const std::string& victim : victims) {
    WriteWhole(victim, "precious");
    WriteWhole(journalFile, NamingSuperJournal(hot, Utf8Of(victim)));
    for (int attempt = 0; attempt < 2; ++attempt) {
      hBdeDb fresh = 0;
      ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &fresh), BDE_OK);
      ASSERT_EQ(e.BdeSetDirectory(fresh, folder.c_str()), BDE_OK);
      hBdeCur cur = 0;
      const uint16_t rc = e.BdeOpenTable(fresh, "JOURNAL", nullptr, nullptr, nullptr, 0, BDE_READWRITE, BDE_SHARED,
                                         BDE_XLT_FIELD, 0, &cur);
      EXPECT_EQ(rc, BDE_HEADERCORRUPT) << victim;
      char text[512] = {};
      e.BdeGetErrorString(rc, text, sizeof text);
      EXPECT_NE(std::string(text).find(victim), std::string::npos) << text;
      if (cur) e.BdeCloseCursor(&cur);
      e.BdeCloseDatabase(&fresh);
      EXPECT_EQ(WholeFile(victim), "precious") << victim << ", attempt " << attempt;
    }
  }
  DeleteFileA(victims[0].c_str());
  RemoveDirectoryA(elsewhere.c_str());
  DeleteFileA(journalFile.c_str());
}

// A change outside a transaction and its check of the other work places'
// table locks are one step: a table lock asked for while the peer's insert
// is half written is refused, naming the peer, until the insert is in.
TEST_F(TwoProcessTest, NoTableLockBeginsUnderAChangeHalfWritten) {
  hBdeCur journal = Open("JOURNAL");
  const std::string event = "lvbde_half_written_" + std::to_string(GetCurrentProcessId());
  HANDLE paused = CreateEventA(nullptr, TRUE, FALSE, (event + ".paused").c_str());
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, (event + ".go").c_str());
  ASSERT_TRUE(paused && go);
  SetEnvironmentVariableA("LVBDE_PAUSE_AT_STEP", "1");  // the insert's first sync
  SetEnvironmentVariableA("LVBDE_PAUSE_EVENT", event.c_str());
  PeerProcess peer;
  const uint16_t started = peer.Start(folder, "PEER");
  SetEnvironmentVariableA("LVBDE_PAUSE_AT_STEP", nullptr);
  SetEnvironmentVariableA("LVBDE_PAUSE_EVENT", nullptr);
  ASSERT_EQ(started, BDE_OK);
  ASSERT_EQ(peer.Ask("open JOURNAL"), "0 ");
  peer.Send("insert JOURNAL 1");
  ASSERT_EQ(WaitForSingleObject(paused, 60000), WAIT_OBJECT_0);
  for (uint16_t kind : {BDE_WRITELOCK, BDE_READLOCK}) {
    EXPECT_EQ(e.BdeAcqTableLock(journal, kind), BDE_LOCKED) << kind;
    EXPECT_EQ(UserContext(), "PEER");
  }
  SetEvent(go);
  EXPECT_EQ(peer.ReadAnswer(), "0 ");
  ASSERT_EQ(e.BdeAcqTableLock(journal, BDE_WRITELOCK), BDE_OK);
  EXPECT_EQ(Ids(journal), OneTo(1));
  EXPECT_EQ(e.BdeRelTableLock(journal, 1, BDE_WRITELOCK), BDE_OK);
  Close(journal);
  CloseHandle(paused);
  CloseHandle(go);
}

// A batch copy replaces its destination whole: not while another work
// place holds a table lock of it, nor under another session's persistent
// lock; the table stays as it was.
TEST_F(TwoProcessTest, ABatchCopyKeepsOffATableLockedElsewhere) {
  ASSERT_EQ(Sql("INSERT INTO JOURNAL (ID, NAME) VALUES (1, 'main')"), BDE_OK);
  ASSERT_EQ(Sql("CREATE TABLE \"SOURCE.DB\" (ID INT, NAME CHARACTER(20), PRIMARY KEY (ID))"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO SOURCE (ID, NAME) VALUES (7, 'copy')"), BDE_OK);
  ASSERT_EQ(Sql("CREATE TABLE \"EXCH.DBF\" (ID NUMERIC(8,0), NAME CHARACTER(20))"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO \"EXCH.DBF\" (ID, NAME) VALUES (1, 'main')"), BDE_OK);
  hBdeCur source = Open("SOURCE");
  {
    PeerProcess peer;
    ASSERT_EQ(peer.Start(folder, "PEER"), BDE_OK);
    ASSERT_EQ(peer.Ask("locktable JOURNAL"), "0 ");
    EXPECT_EQ(e.BdeBatchCopy(source, db, "JOURNAL", nullptr), BDE_FILELOCKED);
    EXPECT_EQ(UserContext(), "PEER");
  }
  // another session's persistent lock: the table is not open anywhere
  hBdeSession second = 0;
  hBdeDb secondDb = 0;
  ASSERT_EQ(e.BdeStartSession("Second", &second, nullptr), BDE_OK);
  ASSERT_EQ(e.BdeSetNetUserName("SECOND"), BDE_OK);
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &secondDb), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(secondDb, folder.c_str()), BDE_OK);
  for (const char* table : {"JOURNAL", "EXCH.DBF"}) {
    ASSERT_EQ(e.BdeAcqPersistTableLock(secondDb, table, nullptr), BDE_OK) << table;
    ASSERT_EQ(e.BdeSetCurrSession(session), BDE_OK);
    EXPECT_EQ(e.BdeBatchCopy(source, db, table, nullptr), BDE_FILELOCKED) << table;
    EXPECT_EQ(UserContext(), "SECOND");
    ASSERT_EQ(e.BdeSetCurrSession(second), BDE_OK);
    ASSERT_EQ(e.BdeRelPersistTableLock(secondDb, table, nullptr), BDE_OK);
  }
  ASSERT_EQ(e.BdeSetCurrSession(session), BDE_OK);
  std::vector<std::string> rows;
  ASSERT_EQ(Query("SELECT ID, NAME FROM JOURNAL", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"1|main"});
  ASSERT_EQ(Query("SELECT ID, NAME FROM \"EXCH.DBF\"", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"1|main"});
  // with the locks gone the copy goes through
  EXPECT_EQ(e.BdeBatchCopy(source, db, "JOURNAL", nullptr), BDE_OK);
  ASSERT_EQ(Query("SELECT ID, NAME FROM JOURNAL", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"7|copy"});
  Close(source);
  ASSERT_EQ(e.BdeSetCurrSession(second), BDE_OK);
  ASSERT_EQ(e.BdeCloseSession(second), BDE_OK);
  ASSERT_EQ(e.BdeSetCurrSession(session), BDE_OK);
}

TEST_F(TwoProcessTest, PrivateFolderBusyOrLockedInOneProcess) {
  std::string dir = FreshFolder("private");
  ASSERT_EQ(e.BdeSetPrivateDir(dir.c_str()), BDE_OK);
  hBdeSession second = 0;
  ASSERT_EQ(e.BdeStartSession("Second", &second, nullptr), BDE_OK);
  EXPECT_EQ(e.BdeSetPrivateDir(dir.c_str()), BDE_DIRLOCKED);
  char context[256] = {};
  e.BdeGetErrorContext(BDE_CTX_FOLDER, context, sizeof context);
  EXPECT_EQ(context, dir);
  ASSERT_EQ(e.BdeSetCurrSession(session), BDE_OK);
  ASSERT_EQ(e.BdeCloseSession(session), BDE_OK);  // frees the folder; the lock file stays
  ASSERT_EQ(e.BdeSetCurrSession(second), BDE_OK);
  EXPECT_EQ(e.BdeSetPrivateDir(dir.c_str()), BDE_OK);
  session = second;

  // a lock file some other program holds open unshared: the folder is busy
  std::string other = FreshFolder("private_busy");
  HANDLE h = CreateFileA((other + "\\PDOXUSRS.LCK").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(e.BdeSetPrivateDir(other.c_str()), BDE_PDOXUSRSBUSY);
  CloseHandle(h);
  EXPECT_EQ(e.BdeSetPrivateDir(other.c_str()), BDE_OK);
}

}  // namespace

namespace {

// The engine's user list as "session name" texts.
std::vector<std::string> UserList(bde::EngineEntries& e, hBdeDb db) {
  std::vector<std::string> users;
  hBdeCur list = 0;
  if (e.BdeOpenUserList(db, &list) != BDE_OK) return {"failed"};
  std::vector<uint8_t> buf(256);
  while (e.BdeGetNextRecord(list, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
    char name[BDE_USERNAME_SIZE + 1] = {};
    int16_t session = -1;
    e.BdeGetField(list, 1, buf.data(), name, nullptr);
    e.BdeGetField(list, 2, buf.data(), &session, nullptr);
    users.push_back(std::to_string(session) + " " + name);
  }
  e.BdeCloseCursor(&list);
  return users;
}

}  // namespace

TEST_F(TwoProcessTest, TheUserListNamesEachLiveWorkPlaceOnce) {
  hBdeCur cur = Open("JOURNAL");
  ASSERT_EQ(Sql("CREATE TABLE \"ACCOUNTS.DB\" (CODE CHARACTER(10), PRIMARY KEY (CODE))"), BDE_OK);
  hBdeCur accounts = Open("ACCOUNTS");
  EXPECT_EQ(UserList(e, db), std::vector<std::string>{"0 MAIN"});
  PeerProcess peer;
  ASSERT_EQ(peer.Start(folder, "PEER"), BDE_OK);
  ASSERT_EQ(peer.Ask("open JOURNAL"), "0 ");
  ASSERT_EQ(peer.Ask("open ACCOUNTS"), "0 ");
  EXPECT_EQ(UserList(e, db), (std::vector<std::string>{"0 MAIN", "1 PEER"})) << "one line a work place";
  // A work place that ended is no user any more.
  peer.Kill();
  EXPECT_EQ(UserList(e, db), std::vector<std::string>{"0 MAIN"});
  hBdeCur none = 0;
  EXPECT_EQ(e.BdeOpenUserList(0, &none), BDE_INVALIDHNDL);
  EXPECT_EQ(e.BdeOpenUserList(db, nullptr), BDE_INVALIDPARAM);
  e.BdeCloseCursor(&accounts);
  e.BdeCloseCursor(&cur);
}
