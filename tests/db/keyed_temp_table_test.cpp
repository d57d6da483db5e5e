// The keyed temporary table: composite keys, replacing payloads, walking
// from a prefix, cut key parts, and its place among the temporary objects.
#include <array>
#include <cstring>
#include <memory>

#include "core/temp_objects.h"
#include "core/utf8_text_stream.h"
#include "db/engine/keyed_temp_table.h"
#include "tests/db/db_fixture.h"

using namespace db_test;

namespace {

// Each test gets a fresh table of two key fields, four characters each, with an int64_t as
// payload. Put and Find pass keys whose parts are joined by the byte 1, and Walk turns the visited
// rows into text such as "A/X=1", so order and content are compared together. The last test makes
// a second table of its own to follow the count of temporary objects.
class KeyedTempTable : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    table.reset(TKeyedTempTable::Create(db, 2, 4, sizeof(int64_t)));
    ASSERT_TRUE(table);
  }
  void TearDown() override {
    // The table was made on the fixture's database, so it goes before the base class tears down.
    table.reset();
    DbTest::TearDown();
  }
  bool Put(const std::string& key, int64_t value, bool lookUp = false) {
    return table->PutPayload(ShortStr(key), &value, lookUp);
  }
  int64_t Find(const std::string& key, bool expectFound = true) {
    // Starting from -1 shows that a failed search really writes zeros.
    int64_t value = -1;
    EXPECT_EQ(table->FindPayload(ShortStr(key), &value), expectFound) << key;
    return value;
  }
  std::vector<std::string> Walk(const std::string& prefix) {
    std::vector<std::string> seen;
    table->ForEachPayload(
        [&](const uint8_t* payload, const ShortStr& key) {
          int64_t v;
          memcpy(&v, payload, sizeof v);
          std::string k = key.Str();
          for (char& c : k) if (c == '\x01') c = '/';
          seen.push_back(k + "=" + std::to_string(v));
          // False goes on to the next row; true would end the walk.
          return false;
        },
        ShortStr(prefix));
    return seen;
  }

  std::unique_ptr<TKeyedTempTable> table;
};

}  // namespace

TEST_F(KeyedTempTable, CompositeKeysFindTheirPayloads) {
  EXPECT_EQ(table->PayloadSize(), sizeof(int64_t));
  ASSERT_TRUE(Put("A\x01X", 1));
  ASSERT_TRUE(Put("A\x01Y", 2));
  ASSERT_TRUE(Put("B\x01X", 3));
  EXPECT_EQ(Find("A\x01Y"), 2);
  EXPECT_EQ(Find("B\x01X"), 3);
  EXPECT_EQ(Find("B\x01Y", false), 0) << "not found: zeros";
  EXPECT_EQ(Find("A\x01X\x01Z"), 1) << "parts beyond the key fields are left out";
  EXPECT_EQ(Find("A", false), 0) << "no separator: key field 1 only";
  ASSERT_TRUE(Put("A", 9));
  EXPECT_EQ(Walk("A").front(), "A/=9") << "key field 2 left blank";
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(KeyedTempTable, PuttingAKeyAgainReplacesItsPayload) {
  // The literal is split because a hex escape takes every hex digit after it: "\x011" would be the
  // single byte 0x11.
  ASSERT_TRUE(Put("K\x01" "1", 1));
  ASSERT_TRUE(Put("K\x01" "1", 2));  // the key violation turns into a change
  EXPECT_EQ(Find("K\x01" "1"), 2);
  // The first byte is 3 and the rest are zero, which reads as 3 in a little-endian int64_t.
  ASSERT_TRUE(table->PutPayloadReplace(ShortStr("K\x01" "1"), std::array<uint8_t, 8>{3}.data()));
  EXPECT_EQ(Find("K\x01" "1"), 3);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(KeyedTempTable, WalksGoFromThePrefixToTheEnd) {
  ASSERT_TRUE(Put("B\x01X", 3));
  ASSERT_TRUE(Put("A\x01Y", 2));
  ASSERT_TRUE(Put("A\x01X", 1));
  ASSERT_TRUE(Put("C\x01Z", 4));
  // Rows come in key order, whatever order they were put in.
  EXPECT_EQ(Walk(""), (std::vector<std::string>{"A/X=1", "A/Y=2", "B/X=3", "C/Z=4"}));
  EXPECT_EQ(Walk("B"), (std::vector<std::string>{"B/X=3", "C/Z=4"})) << "the walk does not stop where the prefix ends";
  EXPECT_EQ(Walk("A\x01Y"), (std::vector<std::string>{"A/Y=2", "B/X=3", "C/Z=4"}));
  int visited = 0;
  // The answer is 1 when the callback ended the walk, here at the second of four rows, and -1 when
  // the rows ran out.
  EXPECT_EQ(table->ForEachPayload([&](const uint8_t*, const ShortStr&) { return ++visited == 2; }, ShortStr()), 1);
  EXPECT_EQ(table->ForEachPayload([](const uint8_t*, const ShortStr&) { return false; }, ShortStr()), -1);
}

TEST_F(KeyedTempTable, LongPartsAreCutAndRussianKeysKept) {
  ASSERT_TRUE(Put("ABCDEFG\x01" "1", 5));
  // Both keys are cut to "ABCD" in the first field, so the shorter one finds the row.
  EXPECT_EQ(Find("ABCD\x01" "1"), 5);
  std::string russian = Utf8ToAnsi("Счёт\x01Касса");
  ASSERT_TRUE(Put(russian, 6));
  EXPECT_EQ(Find(russian), 6);
  EXPECT_EQ(Walk(Utf8ToAnsi("Счёт")), std::vector<std::string>{Utf8ToAnsi("Счёт/Касс=6")});
}

TEST_F(KeyedTempTable, ItLivesAmongTheTemporaryObjectsUntilDisposed) {
  // SetUp has already made a table, so the checks compare with this count, not with zero.
  int32_t before = TempObjectRegistryCount();
  std::unique_ptr<TKeyedTempTable> other(TKeyedTempTable::Create(db, 1, 10, 4));
  ASSERT_TRUE(other);
  EXPECT_EQ(TempObjectRegistryCount(), before + 1);
  uint32_t v = 7;
  EXPECT_TRUE(other->PutPayload(ShortStr("one"), &v, false));
  other.reset();
  EXPECT_EQ(TempObjectRegistryCount(), before);
}
