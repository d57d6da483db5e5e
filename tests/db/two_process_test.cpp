// Two work places on one data folder, both through this layer: record locks
// name their holder across processes, a destroyed record gives its lock
// back, and records and IDs written by one are seen by the other.
#include <memory>
#include <string>
#include <vector>

#include "core/file_swap.h"
#include "core/save_result.h"
#include "core/utf8_text_stream.h"
#include "db/engine/bde_engine.h"
#include "tests/db/db_fixture.h"
#include "tests/db/test_tables.h"

using namespace db_test;

namespace {

class TwoProcess : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InstallCountingIds(1);
    table = std::make_unique<TSampleTable>(db, "SHARED", kTableCreateIfMissing);
    ASSERT_TRUE(table->Construct());
    for (int i = 0; i < 2; ++i) {
      TSampleRecord r;
      ASSERT_EQ(table->AppendRecord(&r), kInsertOk);
    }
    ASSERT_EQ(peer.Start(folder, "PEER", FreshFolder("peer_tmp")), "0 ready");
    ASSERT_EQ(peer.Ask("open SHARED"), "0 ");
  }
  void TearDown() override {
    peer.Stop();
    table.reset();
    DbTest::TearDown();
  }

  std::unique_ptr<TSampleTable> table;
  Peer peer;
};

}  // namespace

TEST_F(TwoProcess, RecordLocksNameTheirHolderAndComeBackWithTheRecord) {
  ASSERT_EQ(peer.Ask("lock SHARED 1"), "0 ");
  std::unique_ptr<TDbRecord> record(table->FindByKey(1, 0));
  ASSERT_TRUE(record);
  ShortStr holder;
  EXPECT_FALSE(record->Lock(&holder, 63));
  EXPECT_EQ(holder.Str(), "PEER");
  EXPECT_EQ(record->Locked, 0);
  EXPECT_FALSE(LockRecordOrWarn(*record, nullptr, 1));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, Utf8ToAnsi("Запись заблокирована пользователем PEER.\rИзменить запись нельзя."));
  EXPECT_EQ(Boxes[0].Style & 0xF0, UINT(MB_ICONWARNING));

  // another record is free meanwhile
  std::unique_ptr<TDbRecord> other(table->FindByKey(2, 0));
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->Lock(&holder, 63));

  ASSERT_EQ(peer.Ask("unlock SHARED 1"), "0 ");
  EXPECT_TRUE(record->Lock(&holder, 63));
  EXPECT_EQ(peer.Ask("lock SHARED 1"), "1 MAIN");
  record.reset();  // disposing a locked record releases its lock
  EXPECT_EQ(peer.Ask("lock SHARED 1"), "0 ");
}

// A row deleted in one table gives back the deleting work place's lock of
// that row only: its lock of the row at the same place in another table
// stays.
TEST_F(TwoProcess, ADeletedRowGivesBackTheLockOfItsOwnTableOnly) {
  TSampleTable other(db, "OTHER", kTableCreateIfMissing);
  ASSERT_TRUE(other.Construct());
  for (int i = 0; i < 2; ++i) {
    TSampleRecord r;
    ASSERT_EQ(other.AppendRecord(&r), kInsertOk);
  }
  // the first rows of both tables: IDs 1 and 3, each the first row of its file
  ASSERT_EQ(Rows("SELECT ID FROM OTHER ORDER BY ID"), (std::vector<std::string>{"3", "4"}));
  ASSERT_EQ(peer.Ask("lock SHARED 1"), "0 ");
  std::unique_ptr<TDbRecord> record(table->FindByKey(1, 0));
  ASSERT_TRUE(record);
  ShortStr holder;
  EXPECT_FALSE(record->Lock(&holder, 63));
  ASSERT_EQ(peer.Ask("sql DELETE FROM OTHER WHERE ID = 3"), "0 ");
  EXPECT_FALSE(record->Lock(&holder, 63));
  EXPECT_EQ(holder.Str(), "PEER");
}

TEST_F(TwoProcess, RecordsAndIdsOfOneWorkPlaceReachTheOther) {
  ASSERT_EQ(peer.Ask("insert SHARED 100 peerrow"), "0 ");
  EXPECT_EQ(table->GetRecordCount(), 3u);
  std::unique_ptr<TDbRecord> record(table->FindByKey(100, 0));
  ASSERT_TRUE(record);
  EXPECT_EQ(static_cast<TSampleRecord&>(*record).Values.Name.Str(), "peerrow");
  // an ID the other work place took already is refused by the key
  InstallCountingIds(100);
  TSampleRecord mine;
  EXPECT_EQ(table->AppendRecord(&mine), kInsertFailed);
  ASSERT_EQ(Boxes.size(), 2u);  // the key violation, then the statement
  EXPECT_EQ(Boxes[1].Text.rfind("INSERT INTO SHARED", 0), 0u) << Boxes[1].Text;
  EXPECT_EQ(peer.Ask("count SHARED"), "3 ");
}

TEST_F(TwoProcess, ChangesOfTheOtherWorkPlaceMarkTheTable) {
  EXPECT_EQ(table->Changed, 0);
  ASSERT_EQ(peer.Ask("insert SHARED 200 x"), "0 ");
  Bde().BdeCheckRefresh();
  EXPECT_EQ(table->Changed, 1);
}

TEST_F(TwoProcess, ALockedTableIsRefusedQuietlyOrAfterAQuestion) {
  ASSERT_EQ(peer.Ask("locktable SHARED"), "0 ");
  EXPECT_FALSE(table->LockTable(true));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_FALSE(table->LockTable(false));  // the box says No
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, Utf8ToAnsi("Таблица или запись заблокирована пользователем PEER.\rПовторить попытку?"));
  ASSERT_EQ(peer.Ask("unlocktable SHARED"), "0 ");
  EXPECT_TRUE(table->LockTable(true));
  EXPECT_TRUE(table->UnlockTable());
}

// A table lock of either kind, held by one work place, keeps every change of
// the other out (SQL and rows written through a cursor) while its holder
// writes on; read locks of both go together, a write lock with no other.
TEST_F(TwoProcess, ATableLockKeepsTheOtherWorkPlacesChangesOut) {
  auto sql = [&](const std::string& text) { return Bde().BdeQExecDirect(db, text.c_str(), nullptr); };
  int32_t nextId = 300;
  for (const std::string kind : {"locktable", "readlocktable"}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(peer.Ask(kind + " SHARED"), "0 ");
    EXPECT_EQ(sql("UPDATE SHARED SET NAME='x' WHERE ID=1"), BDE_LOCKED);
    EXPECT_EQ(sql("DELETE FROM SHARED WHERE ID=2"), BDE_LOCKED);
    EXPECT_EQ(sql("INSERT INTO SHARED (ID, NAME) VALUES (" + std::to_string(nextId++) + ", 'x')"), BDE_LOCKED);
    hBdeCur cursor = 0;
    ASSERT_EQ(Bde().BdeOpenTable(db, "SHARED", nullptr, nullptr, nullptr, 0, BDE_READWRITE, BDE_SHARED, BDE_XLT_FIELD,
                                 0, &cursor),
              BDE_OK);
    ASSERT_EQ(Bde().BdeSetToBegin(cursor), BDE_OK);
    std::vector<uint8_t> buffer(4096);
    ASSERT_EQ(Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr), BDE_OK);
    EXPECT_EQ(Bde().BdeModifyRecord(cursor, buffer.data(), 0), BDE_LOCKED);
    EXPECT_EQ(Bde().BdeDeleteRecord(cursor, nullptr), BDE_LOCKED);
    EXPECT_EQ(Bde().BdeInsertRecord(cursor, BDE_NOLOCK, buffer.data()), BDE_LOCKED);
    Bde().BdeCloseCursor(&cursor);
    EXPECT_EQ(peer.Ask("count SHARED"), std::to_string(table->GetRecordCount()) + " ");
    // the holder writes on
    EXPECT_EQ(peer.Ask("insert SHARED " + std::to_string(nextId++) + " own"), "0 ");
    EXPECT_EQ(table->LockTable(true), false) << "a write lock goes with no lock of another";
    EXPECT_EQ(table->LockTableForReading(true), kind == "readlocktable");
    if (kind == "readlocktable") {
      EXPECT_EQ(peer.Ask("sql DELETE FROM SHARED WHERE ID=1"), std::to_string(BDE_LOCKED) + " ")
          << "no change under another's read lock, not even the first holder's";
      EXPECT_TRUE(table->UnlockTableForReading());
    }
    ASSERT_EQ(peer.Ask((kind == "locktable" ? "unlocktable" : "readunlocktable") + std::string(" SHARED")), "0 ");
    EXPECT_EQ(sql("DELETE FROM SHARED WHERE ID=2"), BDE_OK) << "free again";
    TSampleRecord back;
    InstallCountingIds(2);
    ASSERT_EQ(table->AppendRecord(&back), kInsertOk);
  }
  // and the other way round: this work place's lock keeps the peer out
  ASSERT_TRUE(table->LockTableForReading(true));
  EXPECT_EQ(peer.Ask("sql DELETE FROM SHARED WHERE ID=1"), std::to_string(BDE_LOCKED) + " ");
  EXPECT_EQ(peer.Ask("locktable SHARED"), "1 ");
  EXPECT_EQ(peer.Ask("readlocktable SHARED"), "0 ");
  EXPECT_EQ(peer.Ask("readunlocktable SHARED"), "0 ");
  EXPECT_TRUE(table->UnlockTableForReading());
  EXPECT_EQ(peer.Ask("insert SHARED 500 x"), "0 ");
  // Changes of a transaction not yet ended keep the peer's locks out until
  // the commit; the rows after the first pass without asking again.
  ASSERT_EQ(Bde().BdeBeginTran(db), BDE_OK);
  EXPECT_EQ(sql("UPDATE SHARED SET NAME='t' WHERE ID=500"), BDE_OK);
  EXPECT_EQ(peer.Ask("locktable SHARED"), "1 ");
  EXPECT_EQ(peer.Ask("readlocktable SHARED"), "1 ");
  EXPECT_EQ(sql("UPDATE SHARED SET NAME='u' WHERE ID=500"), BDE_OK);
  ASSERT_EQ(Bde().BdeCommitTran(db), BDE_OK);
  EXPECT_EQ(peer.Ask("readlocktable SHARED"), "0 ");
  EXPECT_EQ(peer.Ask("readunlocktable SHARED"), "0 ");
  Boxes.clear();
}

// On the server as on the engine: a table's write lock and another work
// place's record lock exclude each other, either way round, the holder
// named; a holder's own record lock goes with its table lock.
TEST_F(TwoProcess, OnTheServerATableWriteLockAndAnotherClientsRecordLockExcludeEachOther) {
  ServerProcess server;
  const int port = server.Start({folder}, FreshFolder("lock_server_tmp"));
  ASSERT_NE(port, 0);
  Peer other;
  ASSERT_EQ(other.Start(folder, "OTHER", FreshFolder("other_tmp")), "0 ready");
  for (Peer* p : {&peer, &other}) ASSERT_EQ(p->Ask("server " + std::to_string(port) + " 2"), "0 ");
  ASSERT_EQ(peer.Ask("serverlock SHARED 5"), "0 ");
  EXPECT_EQ(other.Ask("serverlock SHARED -1"), "1 PEER");
  ASSERT_EQ(peer.Ask("serverlock SHARED -1"), "0 ");
  ASSERT_EQ(peer.Ask("serverunlock SHARED -1"), "0 ");
  ASSERT_EQ(peer.Ask("serverunlock SHARED 5"), "0 ");
  ASSERT_EQ(other.Ask("serverlock SHARED -1"), "0 ");
  EXPECT_EQ(peer.Ask("serverlock SHARED 6"), "1 OTHER");
  ASSERT_EQ(other.Ask("serverunlock SHARED -1"), "0 ");
  EXPECT_EQ(peer.Ask("serverlock SHARED 6"), "0 ");
  other.Stop();
}

namespace {

std::string WholeText(const std::string& name) {
  std::vector<std::uint8_t> bytes;
  return ReadWholeFile(name, bytes) ? std::string(bytes.begin(), bytes.end()) : "<none>";
}
std::vector<std::uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

// The peer's save of the same file, begun when this work place's save is
// about to swap its new file in.
namespace save_meanwhile {
Peer* other = nullptr;
std::string file, answer;
bool asked = false;
bool PeerSavesBeforeTheSwap(const std::string& name) {
  if (!asked && name == file) {
    asked = true;
    answer = other->Ask("savefile " + file + " theirs");
  }
  return true;
}
}  // namespace save_meanwhile

}  // namespace

// The copies failed saves keep of one shared file have names of their own:
// the peer's copy does not overwrite the one this work place's user was
// told about.
TEST_F(TwoProcess, RescueCopiesOfOneFileKeepNamesOfTheirOwn) {
  const std::string file = folder + "\\LVW.GRF";
  const std::string mine = KeepUnsavedCopy(file, TextBytes("mine"));
  EXPECT_EQ(mine, file + ".NEW");
  const std::string theirs = peer.Ask("keepcopy " + file + " theirs");
  EXPECT_EQ(theirs, "0 " + file + ".NEW2");
  EXPECT_EQ(WholeText(mine), "mine");
  EXPECT_EQ(WholeText(file + ".NEW2"), "theirs");
}

// Two work places save one file at once, the peer while this one's save is
// between its new file's write and its swap: the peer waits for that save
// and is told it did not save (its text kept beside); this one's stands as
// written. Neither is told a save that did not happen.
TEST_F(TwoProcess, TwoSavesOfOneFileAtOnceAreEachToldTheTruth) {
  namespace meanwhile = save_meanwhile;
  meanwhile::file = folder + "\\LV.ZOF";
  ASSERT_TRUE(WriteWholeFile(meanwhile::file, TextBytes("old")));
  meanwhile::other = &peer;
  meanwhile::asked = false;
  FileStepAllowed = &meanwhile::PeerSavesBeforeTheSwap;
  const TSaveResult mine = SaveFileSwappedIn(meanwhile::file, TextBytes("mine"));
  FileStepAllowed = nullptr;
  ASSERT_TRUE(meanwhile::asked);
  EXPECT_TRUE(mine.Saved());
  EXPECT_EQ(WholeText(meanwhile::file), "mine");
  ASSERT_EQ(meanwhile::answer.substr(0, 2), "1 ") << meanwhile::answer;
  EXPECT_EQ(WholeText(meanwhile::answer.substr(2)), "theirs");
}
