// Paradox-kind tables: creation, every field type through a record buffer,
// navigation, key search and the key violation result.
#include "tests/bde/bde_fixture.h"

using namespace bde_test;

namespace {

// Each test builds the HOZOP table with CreateJournal, opens a cursor on it and fills rows through
// Insert, so column numbers, sizes and C types must agree between these two helpers and the
// expectations in the tests.
class TableTest : public EngineTest {
 protected:
  void CreateJournal() {
    // The order here fixes the field numbers: Insert and the tests address these columns as 1 to
    // 9, while descriptor arrays count from 0, so MSUM is field 6 but f[5]. A column added or
    // moved shifts both.
    BdeFieldDesc f[] = {
        Field("OPER_NUMB", BDE_FLD_INT32), Field("MDATE", BDE_FLD_DATE),
        Field("MCOMMENT", BDE_FLD_STRING, 40), Field("FROZEN", BDE_FLD_LOGICAL),
        Field("NUMINDATE", BDE_FLD_INT16), Field("MSUM", BDE_FLD_BCD, 20, 2),
        Field("MVALUE", BDE_FLD_FLOAT, 15, 3), Field("RAW", BDE_FLD_BYTES, 4),
        Field("NOTE", BDE_FLD_BLOB, 0, 0, BDE_SUBTYPE_MEMO)};
    BdeIndexDesc primary{};
    primary.primary = primary.unique = 1;
    primary.fieldCount = 1;
    // Key fields are given by field number, so 1 is OPER_NUMB; its uniqueness is what makes a
    // second row with the same id fail.
    primary.keyFields[0] = 1;
    BdeTableDesc d{};
    strcpy(d.name, "HOZOP");
    d.fieldCount = 9;
    // The descriptor only points at the local arrays, which therefore have to live until
    // BdeCreateTable returns.
    d.fields = f;
    d.indexCount = 1;
    d.indexes = &primary;
    ASSERT_EQ(e.BdeCreateTable(db, 0, &d), BDE_OK);
  }

  // Builds one row in a record buffer and returns the result of BdeInsertRecord alone, so a test
  // can expect a key violation as well as success. Only the id, comment and sum vary between rows.
  uint16_t Insert(hBdeCur cur, int32_t id, const char* comment, double sum) {
    BdeCursorProps p{};
    e.BdeGetCursorProps(cur, &p);
    std::vector<uint8_t> buf(p.recordSize);
    e.BdeInitRecord(cur, buf.data());
    int32_t date = Date(15, 3, 2024);
    int16_t frozen = 1, num = 7;
    uint8_t bcd[BDE_BCD_SIZE];
    // Precision 20 and scale 2 repeat the declaration of MSUM; change them together.
    e.BdeBcdFromFloat(&sum, 20, 2, bcd);
    double value = 2.5;
    uint8_t raw[4] = {1, 2, 3, 4};
    e.BdePutField(cur, 1, buf.data(), &id);
    e.BdePutField(cur, 2, buf.data(), &date);
    e.BdePutField(cur, 3, buf.data(), comment);
    e.BdePutField(cur, 4, buf.data(), &frozen);
    e.BdePutField(cur, 5, buf.data(), &num);
    e.BdePutField(cur, 6, buf.data(), bcd);
    e.BdePutField(cur, 7, buf.data(), &value);
    e.BdePutField(cur, 8, buf.data(), raw);
    // Writes 5 bytes from offset 0, the text without its terminating zero, which is why the reader
    // builds its string from the returned length.
    e.BdePutBlob(cur, buf.data(), 9, 0, 5, "memo!");
    return e.BdeInsertRecord(cur, BDE_NOLOCK, buf.data());
  }
};

TEST_F(TableTest, EveryFieldTypeSurvivesTheRoundTrip) {
  CreateJournal();
  hBdeCur cur = Open("HOZOP");
  ASSERT_EQ(Insert(cur, 3, "\xCF\xF0\xE8\xF5\xEE\xE4 'X'", 1234.56), BDE_OK);  // "Приход 'X'"
  ASSERT_EQ(e.BdeSetToBegin(cur), BDE_OK);
  std::vector<uint8_t> buf(512);
  ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  // RowText shows the bytes and memo columns as question marks, so their contents are checked
  // separately below.
  EXPECT_EQ(RowText(cur, buf.data()), "3|15.03.2024|\xCF\xF0\xE8\xF5\xEE\xE4 'X'|T|7|1234.56|2.5|?|?");
  uint8_t raw[4] = {};
  e.BdeGetField(cur, 8, buf.data(), raw, nullptr);
  EXPECT_EQ(raw[3], 4);
  char memo[16] = {};
  uint32_t size = 0, read = 0;
  e.BdeGetBlobSize(cur, buf.data(), 9, &size);
  e.BdeGetBlob(cur, buf.data(), 9, 0, size, memo, &read);
  EXPECT_EQ(std::string(memo, read), "memo!");
  BdeFieldDesc f[9];
  e.BdeGetFieldDescs(cur, f);
  EXPECT_EQ(f[2].units1, 40);
  EXPECT_EQ(f[5].fieldType, BDE_FLD_BCD);
  EXPECT_EQ(f[5].units2, 2);
  Close(cur);
}

TEST_F(TableTest, DuplicatePrimaryKeyIsAKeyViolationNamingTheTable) {
  CreateJournal();
  hBdeCur cur = Open("HOZOP");
  ASSERT_EQ(Insert(cur, 1, "a", 1), BDE_OK);
  EXPECT_EQ(Insert(cur, 1, "b", 2), BDE_KEYVIOL);
  char table[300] = {};
  e.BdeGetErrorContext(BDE_CTX_TABLE, table, sizeof table);
  // The table was created as HOZOP without an extension, yet the error context names the file with
  // .DB.
  EXPECT_NE(std::string(table).find("HOZOP.DB"), std::string::npos);
  EXPECT_EQ(Sql("INSERT INTO HOZOP (OPER_NUMB) VALUES (1)"), BDE_KEYVIOL);
  Close(cur);
}

TEST_F(TableTest, NavigatesInKeyOrderAndFindsKeys) {
  CreateJournal();
  hBdeCur cur = Open("HOZOP");
  // Inserted out of order, so reading back 135 shows key order rather than insertion order.
  for (int id : {5, 1, 3}) ASSERT_EQ(Insert(cur, id, "x", id), BDE_OK);
  std::vector<uint8_t> buf(512);
  ASSERT_EQ(e.BdeSetToBegin(cur), BDE_OK);
  // The start position lies before the first record: stepping back gives BDE_BOF, and the loop
  // below still begins with id 1.
  EXPECT_EQ(e.BdeGetPriorRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_BOF);
  std::string order;
  while (e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
    int32_t id;
    e.BdeGetField(cur, 1, buf.data(), &id, nullptr);
    order += std::to_string(id);
  }
  EXPECT_EQ(order, "135");
  EXPECT_EQ(e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_EOF);
  uint32_t count = 0;
  e.BdeGetRecordCount(cur, &count);
  EXPECT_EQ(count, 3u);

  // The search key gets its own buffer because the found record is written to buf.
  std::vector<uint8_t> key(512);
  e.BdeInitRecord(cur, key.data());
  int32_t want = 3;
  e.BdePutField(cur, 1, key.data(), &want);
  ASSERT_EQ(e.BdeGetRecordForKey(cur, 0, 1, 0, key.data(), buf.data()), BDE_OK);
  uint32_t seq = 0;
  e.BdeGetSeqNo(cur, &seq);
  // Sequence numbers count from 1 in key order: among 1, 3, 5 the key 3 is second.
  EXPECT_EQ(seq, 2u);
  want = 4;
  e.BdePutField(cur, 1, key.data(), &want);
  EXPECT_EQ(e.BdeGetRecordForKey(cur, 0, 1, 0, key.data(), buf.data()), BDE_RECNOTFOUND);
  // No record has key 4, so the cursor lands before the next greater one and the following fetch
  // returns 5.
  ASSERT_EQ(e.BdeSetToKey(cur, BDE_KEY_GE, 0, 1, 0, key.data()), BDE_OK);
  ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  int32_t id = 0;
  e.BdeGetField(cur, 1, buf.data(), &id, nullptr);
  EXPECT_EQ(id, 5);

  // delete the middle record: the cursor stands before the next one
  ASSERT_EQ(e.BdeSetToBegin(cur), BDE_OK);
  // Two steps from before the first record reach the second, id 3.
  e.BdeGetRelativeRecord(cur, 2, BDE_NOLOCK, buf.data(), nullptr);
  ASSERT_EQ(e.BdeDeleteRecord(cur, nullptr), BDE_OK);
  // The deletion leaves no current record; only the next fetch makes id 5 current, without
  // skipping it.
  EXPECT_EQ(e.BdeGetRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_NOCURRREC);
  ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  e.BdeGetField(cur, 1, buf.data(), &id, nullptr);
  EXPECT_EQ(id, 5);
  Close(cur);
}

TEST_F(TableTest, MissingTableAndMissingPrimaryIndexGiveTheirCodes) {
  hBdeCur cur = 0;
  EXPECT_EQ(e.BdeOpenTable(db, "NOTHERE", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, &cur), BDE_NOSUCHTABLE);
  CreateJournal();
  // Dropping the index leaves the table itself openable; only opening its primary index fails.
  ASSERT_EQ(e.BdeDropIndexFile(db, "HOZOP", "PARADOX"), BDE_OK);
  cur = Open("HOZOP");
  EXPECT_EQ(e.BdeOpenIndex(cur, nullptr, 0), BDE_NOSUCHINDEX);
  Close(cur);
}

TEST_F(TableTest, AWriteProtectedFileOpensOnlyForReading) {
  CreateJournal();
  const std::string file = folder + "\\HOZOP.DB";
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
  hBdeCur cur = 0;
  EXPECT_EQ(e.BdeOpenTable(db, "HOZOP", nullptr, nullptr, nullptr, 0, BDE_READWRITE, 0, 2, 0, &cur),
            BDE_NOTSUFFFIELDRIGHTS);
  EXPECT_EQ(cur, 0u);
  cur = Open("HOZOP", nullptr, BDE_READONLY);
  EXPECT_NE(cur, 0u);
  Close(cur);
  // Windows refuses to delete a read-only file, so the attribute is cleared to let the folder be
  // emptied later.
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
