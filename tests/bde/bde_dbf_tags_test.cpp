// Index tags of dBASE tables outlive the connection that made them: kept in
// the tag file beside the .DBF, read again on open, carried by copies, gone
// with the index file, and a damaged tag file is reported, not trusted.
#include "tests/bde/bde_fixture.h"
#include <cstdio>

using namespace bde_test;

namespace {

// Each test starts with two tags that give different orders, one over a field and one over an
// expression.
class DbfTagsTest : public EngineTest {
 protected:
  // GOODS.DBF, ID NAME GRP:
  //   by NAME the IDs run 2 4 3 5 1; by GRP then ID they run 2 4 1 3 5.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(Sql("CREATE TABLE \"GOODS.DBF\" (ID NUMERIC(5,0), NAME CHARACTER(10), GRP NUMERIC(3,0))"), BDE_OK);
    const char* rows[] = {"1,'Pear',2", "2,'Apple',1", "3,'Cherry',2", "4,'Banana',1", "5,'Date',3"};
    for (const char* r : rows)
      ASSERT_EQ(Sql(std::string("INSERT INTO \"GOODS.DBF\" (ID, NAME, GRP) VALUES (") + r + ")"), BDE_OK);
    ASSERT_EQ(AddTag("GOODS.DBF", "BYNAME", 2, nullptr), BDE_OK);
    // STR pads on the left to a fixed width, so the joined texts sort like the numbers: group 1
    // with ID 2 gives two blanks and 1, then four blanks and 2.
    ASSERT_EQ(AddTag("GOODS.DBF", "MAININD", 0, "STR(GRP,3)+STR(ID,5)"), BDE_OK);
  }

  // A field number other than 0 makes a tag over that field; with 0 the expression is the key. The
  // description starts zeroed, so the unused part stays empty.
  uint16_t AddTag(const char* table, const char* tag, uint16_t field, const char* expr) {
    BdeIndexDesc x{};
    strcpy(x.tagName, tag);
    x.maintained = 1;
    if (field) {
      x.fieldCount = 1;
      x.keyFields[0] = field;
    }
    if (expr) strcpy(x.keyExpr, expr);
    return e.BdeAddIndex(db, 0, table, "DBASE", &x);
  }

  // A new connection: nothing of the old one's table cache is left.
  void Reconnect() {
    ASSERT_EQ(e.BdeCloseDatabase(&db), BDE_OK);
    ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
    // The directory belongs to the connection, so the new one must be told the folder again before
    // tables are opened by bare names.
    ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
  }

  // Opens as the program does: the index file named after the table, the tag.
  uint16_t OpenTag(const char* table, const char* tag, hBdeCur& cur) {
    // "GOODS.DBF" gives "GOODS.MDX" as the index file to ask for, while the tags themselves lie in
    // GOODS.TAG. Without a tag both names are null and the rows come in table order.
    std::string indexFile = std::string(table).substr(0, std::string(table).find('.')) + ".MDX";
    return e.BdeOpenTable(db, table, "DBASE", tag ? indexFile.c_str() : nullptr, tag, 0, BDE_READWRITE,
                          BDE_SHARED, BDE_XLT_FIELD, 0, &cur);
  }

  std::string IdsFrom(hBdeCur cur, bool fromBegin = true) {
    std::vector<uint8_t> buf(128);
    if (fromBegin) e.BdeSetToBegin(cur);
    std::string ids;
    while (e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
      // NUMERIC columns of a dBASE table are read as double, so the ID is turned into an int
      // before it is written as text.
      double id = 0;
      e.BdeGetField(cur, 1, buf.data(), &id, nullptr);
      ids += std::to_string(static_cast<int>(id));
    }
    return ids;
  }

  std::vector<uint8_t> Key(hBdeCur cur, uint16_t field, double number, const char* text) {
    std::vector<uint8_t> key(128);
    e.BdeInitRecord(cur, key.data());
    if (text) e.BdePutField(cur, field, key.data(), text);
    else e.BdePutField(cur, field, key.data(), &number);
    return key;
  }

  bool Exists(const std::string& name) {
    return GetFileAttributesA((folder + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  void WriteBytes(const std::string& name, const std::string& bytes) {
    // Binary mode and the explicit size keep the zero bytes and line ends of the image as given.
    FILE* f = fopen((folder + "\\" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
};

TEST_F(DbfTagsTest, TagsOrderSearchAndRangeAfterReopenAndFollowChanges) {
  Reconnect();
  struct Case {
    const char* tag;
    const char* order;
    uint16_t keyField;
    const char* seekText;   // key search (GE) on the tag's first field
    double seekNumber;
    const char* seekFinds;  // IDs from the found record on
    const char *lowText, *highText;
    double low, high;
    const char* inRange;
  };
  // No name equals "Coconut", so the search stops before the next one, Date, and 5, 1 follow.
  // "Banana" sorts behind "B", so the range A to B holds Apple alone. In MAININD the key is given
  // through GRP, the first part of the expression: group 2 covers the IDs 1 and 3.
  const Case cases[] = {
      {"BYNAME", "24351", 2, "Cherry", 0, "351", "B", "Cz", 0, 0, "43"},
      {"BYNAME", "24351", 2, "Coconut", 0, "51", "A", "B", 0, 0, "2"},
      {"MAININD", "24135", 3, nullptr, 2, "135", nullptr, nullptr, 2, 2, "13"},
      {"MAININD", "24135", 3, nullptr, 4, "", nullptr, nullptr, 1, 2, "2413"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.inRange);
    hBdeCur cur = 0;
    ASSERT_EQ(OpenTag("GOODS.DBF", c.tag, cur), BDE_OK);
    EXPECT_EQ(IdsFrom(cur), c.order);
    std::vector<uint8_t> seek = Key(cur, c.keyField, c.seekNumber, c.seekText);
    // The cursor ends up before the found record, so the next read returns that record itself. A
    // search past the last key, as for group 4, still answers BDE_OK and leaves nothing to read.
    ASSERT_EQ(e.BdeSetToKey(cur, BDE_KEY_GE, 0, 1, 0, seek.data()), BDE_OK);
    EXPECT_EQ(IdsFrom(cur, false), c.seekFinds);
    std::vector<uint8_t> low = Key(cur, c.keyField, c.low, c.lowText);
    std::vector<uint8_t> high = Key(cur, c.keyField, c.high, c.highText);
    ASSERT_EQ(e.BdeSetRange(cur, 1, low.data(), 1, 1, high.data(), 1), BDE_OK);
    EXPECT_EQ(IdsFrom(cur), c.inRange);
    Close(cur);
  }

  // the tags follow inserts, changes and deletions made after the reopen
  ASSERT_EQ(Sql("INSERT INTO \"GOODS.DBF\" (ID, NAME, GRP) VALUES (6, 'Apricot', 1)"), BDE_OK);
  ASSERT_EQ(Sql("UPDATE \"GOODS.DBF\" SET NAME = 'Acorn' WHERE ID = 5"), BDE_OK);
  ASSERT_EQ(Sql("DELETE FROM \"GOODS.DBF\" WHERE ID = 3"), BDE_OK);
  hBdeCur byName = 0, main = 0;
  ASSERT_EQ(OpenTag("GOODS.DBF", "BYNAME", byName), BDE_OK);
  ASSERT_EQ(OpenTag("GOODS.DBF", "MAININD", main), BDE_OK);
  // The names left are Acorn 5, Apple 2, Apricot 6, Banana 4 and Pear 1.
  EXPECT_EQ(IdsFrom(byName), "52641");
  // Group 1 holds 2, 4 and the new 6, then comes 1 of group 2 and 5 of group 3; the renaming of 5
  // does not touch this order.
  EXPECT_EQ(IdsFrom(main), "24615");
  BdeCursorProps p{};
  e.BdeGetCursorProps(main, &p);
  EXPECT_EQ(p.indexCount, 2);
  // The list is filled without a size argument, so it must first be given room for indexCount
  // entries.
  std::vector<BdeIndexDesc> descs(p.indexCount);
  ASSERT_EQ(e.BdeGetIndexDescs(main, descs.data()), BDE_OK);
  EXPECT_STREQ(descs[1].tagName, "MAININD");
  EXPECT_STREQ(descs[1].keyExpr, "STR(GRP,3)+STR(ID,5)");
  Close(byName);
  Close(main);
}

TEST_F(DbfTagsTest, FileOperationsCarryOrDropTheTags) {
  struct Case {
    const char* what;
    const char* table;         // opened by tag afterwards
    uint16_t openResult;
    const char* order;
    bool tagFile;              // the table's tag file is there afterwards
  };
  // The cases build on one another and must run in this order: the last three work on the same
  // GOODS.DBF, and the re-adding needs the tags dropped just before.
  const Case cases[] = {
      {"copy", "COPY.DBF", BDE_OK, "24351", true},
      {"copy over a tagged table", "PLAIN.DBF", BDE_NOSUCHINDEX, "", false},
      {"restructure", "GOODS.DBF", BDE_OK, "24351", true},
      {"drop index file", "GOODS.DBF", BDE_NOSUCHINDEX, "", false},
      {"re-add after drop", "GOODS.DBF", BDE_OK, "24351", true},
  };
  ASSERT_EQ(Sql("CREATE TABLE \"PLAIN.DBF\" (ID NUMERIC(5,0), NAME CHARACTER(10), GRP NUMERIC(3,0))"), BDE_OK);
  ASSERT_EQ(Sql("CREATE TABLE \"UNTAGGED.DBF\" (ID NUMERIC(5,0), NAME CHARACTER(10), GRP NUMERIC(3,0))"), BDE_OK);
  ASSERT_EQ(AddTag("PLAIN.DBF", "BYNAME", 2, nullptr), BDE_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string w = c.what;
    if (w == "copy") {
      ASSERT_EQ(e.BdeCopyTable(db, 0, "GOODS.DBF", "DBASE", "COPY.DBF"), BDE_OK);
    } else if (w == "copy over a tagged table") {
      // The target has a tag and the source has none. The old tag file must go with the old table,
      // or it would describe rows that are no longer there.
      ASSERT_EQ(e.BdeCopyTable(db, 1, "UNTAGGED.DBF", "DBASE", "PLAIN.DBF"), BDE_OK);
    } else if (w == "restructure") {
      // The new field NOTE comes last, so NAME stays field 2 and the tag still points at it.
      BdeFieldDesc f[] = {Field("ID", BDE_FLD_FLOAT, 5, 0), Field("NAME", BDE_FLD_STRING, 10),
                          Field("GRP", BDE_FLD_FLOAT, 3, 0), Field("NOTE", BDE_FLD_STRING, 20)};
      BdeTableDesc d{};
      strcpy(d.name, "GOODS.DBF");
      strcpy(d.driver, "DBASE");
      d.fieldCount = 4;
      d.fields = f;
      ASSERT_EQ(e.BdeRestructure(db, &d), BDE_OK);
    } else if (w == "drop index file") {
      ASSERT_EQ(e.BdeDropIndexFile(db, "GOODS.DBF", "DBASE"), BDE_OK);
    } else {
      ASSERT_EQ(AddTag("GOODS.DBF", "BYNAME", 2, nullptr), BDE_OK);
    }
    // Only a new connection shows what is on disk; the old one could answer from its table cache.
    Reconnect();
    hBdeCur cur = 0;
    EXPECT_EQ(OpenTag(c.table, "BYNAME", cur), c.openResult);
    if (cur) {
      EXPECT_EQ(IdsFrom(cur), c.order);
    }
    Close(cur);
    std::string tagFile = std::string(c.table).substr(0, std::string(c.table).find('.')) + ".TAG";
    EXPECT_EQ(Exists(tagFile), c.tagFile);
  }
  ASSERT_EQ(e.BdeDeleteTable(db, "GOODS.DBF", "DBASE"), BDE_OK);
  // The last case left a tag file in place, so its absence now is the work of BdeDeleteTable.
  EXPECT_FALSE(Exists("GOODS.TAG"));
}

TEST_F(DbfTagsTest, ADamagedTagFileIsReportedAndDroppingItRecovers) {
  // A good file of one tag "T" over field 2 (magic, version 1, one tag; name
  // length 1, "T", flags 0, one key field, field 2, no expression), then
  // damage of each kind.
  const std::string good = std::string("DTAG\x01\x00\x01\x00", 8) + std::string("\x01T\x00\x01\x02\x00\x00\x00", 8);
  struct Case { const char* what; std::string bytes; };
  // Each image breaks one rule and leaves the rest in step. The empty name, for example, loses
  // both its length byte and the T, so the flags still follow directly. Field 9 lies beyond the
  // three fields of the table, and the expression claims 16 bytes where none follow.
  const Case cases[] = {
      {"empty", ""},
      {"cut in the header", good.substr(0, 5)},
      {"cut in a tag", good.substr(0, 12)},
      {"wrong magic", "XTAG" + good.substr(4)},
      {"unknown version", good.substr(0, 4) + std::string("\x02\x00", 2) + good.substr(6)},
      {"more tags than fit", good.substr(0, 6) + std::string("\xFF\x00", 2) + good.substr(8)},
      {"empty tag name", good.substr(0, 8) + std::string("\x00", 1) + good.substr(10)},
      {"field beyond the table", good.substr(0, 12) + std::string("\x09\x00", 2) + good.substr(14)},
      {"field zero", good.substr(0, 12) + std::string("\x00\x00", 2) + good.substr(14)},
      {"expression past the end", good.substr(0, 14) + std::string("\x10\x00", 2)},
      {"bytes after the last tag", good + "x"},
  };
  Reconnect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("GOODS.TAG", c.bytes);
    // The file is written first and the connection renewed after it, so the tags are read from the
    // damaged bytes.
    Reconnect();
    hBdeCur cur = 0;
    EXPECT_EQ(OpenTag("GOODS.DBF", "BYNAME", cur), BDE_INDEXOUTOFDATE);
    EXPECT_EQ(cur, 0u);
    char file[BDE_MAXPATH + 1] = {};
    e.BdeGetErrorContext(BDE_CTX_FILE, file, sizeof file);
    EXPECT_NE(std::string(file).find("GOODS.TAG"), std::string::npos) << file;
    // The damage also stops an open that asks for no tag, so the table cannot be changed while its
    // tags are unreadable.
    EXPECT_EQ(OpenTag("GOODS.DBF", nullptr, cur), BDE_INDEXOUTOFDATE);
  }
  // the good image itself is accepted, and dropping the index file recovers
  WriteBytes("GOODS.TAG", good);
  Reconnect();
  hBdeCur cur = 0;
  ASSERT_EQ(OpenTag("GOODS.DBF", "T", cur), BDE_OK);
  // Tag T lies over field 2, the name, so it gives the same order as BYNAME, which this file no
  // longer contains.
  EXPECT_EQ(IdsFrom(cur), "24351");
  Close(cur);
  WriteBytes("GOODS.TAG", "junk");
  Reconnect();
  // Dropping works although the table itself cannot be opened in this state. Afterwards it opens
  // without tags, and the rows come in table order.
  ASSERT_EQ(e.BdeDropIndexFile(db, "GOODS.DBF", "DBASE"), BDE_OK);
  ASSERT_EQ(OpenTag("GOODS.DBF", nullptr, cur), BDE_OK);
  EXPECT_EQ(IdsFrom(cur), "12345");
  Close(cur);
}

}  // namespace
