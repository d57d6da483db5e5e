// Two work places on one data folder, both through this layer: record locks
// name their holder across processes, a destroyed record gives its lock
// back, and records and IDs written by one are seen by the other.
#include <memory>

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
