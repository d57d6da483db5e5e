// Entries the other engine tests do not reach, grouped by what they do:
// session settings, value encodings, table-file operations, record access
// and locks.
#include "tests/bde/bde_fixture.h"
#include <cstdlib>

using namespace bde_test;

namespace {

// Exercises the engine through its call interface: session formats and names, conversion of BCD,
// date and time values, sorting, auto-increment, temporary tables, block and blob access, and
// locks. Each test builds its own tables with SQL in the fixture's folder, acts on them through
// handles, and checks the return code together with the data read afterwards. Row order is checked
// as a string of letters: CreateJ stores one row per letter, and Names walks a table and joins the
// column again. Setup steps mostly use ASSERT because later calls depend on their handles and
// rows.
class EntriesTest : public EngineTest {
 protected:
  // J: ID (auto-increment, key), NAME, MEMO; rows named by the letters.
  void CreateJ(const char* names) {
    // The column order matters: Names reads field 2 by default, and the blob calls address MEMO as
    // field 3.
    ASSERT_EQ(Sql("CREATE TABLE J (ID AUTOINC, NAME CHARACTER(10), MEMO BLOB, PRIMARY KEY (ID))"), BDE_OK);
    // Rows go in one at a time in letter order, so "abc" gets the IDs 1, 2 and 3 and the key order
    // equals the letter order.
    for (const char* n = names; *n; ++n)
      ASSERT_EQ(Sql(std::string("INSERT INTO J (NAME) VALUES ('") + *n + "')"), BDE_OK);
  }
  // The NAME column of the table in its natural order, joined.
  std::string Names(const char* table, uint16_t field = 2) {
    hBdeCur cur = 0;
    // Any nonzero code counts as failure. The marker text then shows up in the caller's comparison
    // instead of passing for an empty table.
    if (e.BdeOpenTable(db, table, nullptr, nullptr, nullptr, 0, BDE_READONLY, BDE_SHARED, BDE_XLT_FIELD, 0, &cur))
      return "<no table>";
    std::string out;
    // A fixed size instead of the cursor's recordSize, so a table read through here must have
    // records of at most 512 bytes.
    std::vector<uint8_t> buf(512);
    while (e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
      // Cleared for each row, so nothing of a longer earlier name can remain behind a shorter one.
      char name[32] = {};
      e.BdeGetField(cur, field, buf.data(), name, nullptr);
      out += name;
    }
    e.BdeCloseCursor(&cur);
    return out;
  }
};

TEST_F(EntriesTest, SessionSettingsAndNames) {
  EXPECT_EQ(e.BdeSetLockRetry(3), BDE_OK);
  BdeNumberFormat number{'.', ',', 2, 1};
  EXPECT_EQ(e.BdeSetNumberFormat(&number), BDE_OK);
  BdeTimeFormat time{':', 0, "AM", "PM", 1, 0};
  EXPECT_EQ(e.BdeSetTimeFormat(&time), BDE_OK);
  BdeDateFormat date{"/", 2, 1, 0, 1, 1};  // year/month/day
  // This must succeed before the SQL below: the date literal is read, and the CAST written, in
  // year/month/day order with slashes.
  ASSERT_EQ(e.BdeSetDateFormat(&date), BDE_OK);
  BdeDateFormat back{};
  ASSERT_EQ(e.BdeGetDateFormat(&back), BDE_OK);
  EXPECT_EQ(back.mode, 2);
  EXPECT_EQ(back.separator[0], '/');
  ASSERT_EQ(Sql("CREATE TABLE D (DAY DATE)"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO D (DAY) VALUES ('2024/02/01')"), BDE_OK);
  std::vector<std::string> rows;
  ASSERT_EQ(Query("SELECT CAST(DAY AS CHARACTER(10)) FROM D", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"2024/02/01"});

  // The bytes lie above 0x7F, so the name has to come back unchanged and not pass through a
  // character conversion.
  ASSERT_EQ(e.BdeSetNetUserName("\xC8\xE2\xE0\xED\xEE\xE2"), BDE_OK);  // "Иванов"
  char user[BDE_MAXNAME + 1] = {};
  ASSERT_EQ(e.BdeGetNetUserName(user, sizeof user), BDE_OK);
  EXPECT_STREQ(user, "\xC8\xE2\xE0\xED\xEE\xE2");

  char full[BDE_MAXPATH + 1] = {};
  // No driver is named in the call, so the extension follows the database's default driver: .DB
  // under PARADOX, and .DBF once the property is changed below.
  ASSERT_EQ(e.BdeFormFullName(db, "HOZOP", nullptr, full, sizeof full), BDE_OK);
  EXPECT_EQ(std::string(full), folder + "\\HOZOP.DB");
  char driver[32] = {};
  uint16_t len = 0;
  ASSERT_EQ(e.BdeGetProp(db, BDE_PROP_DB_DEFAULTDRIVER, driver, sizeof driver, &len), BDE_OK);
  EXPECT_STREQ(driver, "PARADOX");
  static const char dbase[] = "DBASE";
  // The property value is a 32-bit integer, so the text is handed over as its address. The static
  // array stays valid after the call.
  ASSERT_EQ(e.BdeSetProp(db, BDE_PROP_DB_DEFAULTDRIVER, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(dbase))), BDE_OK);
  ASSERT_EQ(e.BdeFormFullName(db, "HOZOP", nullptr, full, sizeof full), BDE_OK);
  EXPECT_EQ(std::string(full), folder + "\\HOZOP.DBF");
  char text[256] = {};
  ASSERT_EQ(e.BdeGetErrorString(BDE_KEYVIOL, text, sizeof text), BDE_OK);
  EXPECT_STRNE(text, "");
}

// A money value reads as the double its decimal text reads as (strtod), to
// the last bit, whatever its digits and places. Among these values are some
// whose quotient, on the x87, lands exactly half way between two doubles:
// a read that rounds them twice fails here.
TEST_F(EntriesTest, BcdValuesReadAsTheirDecimalTextReads) {
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  // A linear congruential generator with a fixed seed, so a failing value comes up again on every
  // run. The shift drops the low bits, which repeat with short periods in such a generator.
  auto next = [&] { seed = seed * 6364136223846793005ull + 1442695040888963407ull; return seed >> 11; };
  int checked = 0;
  for (int i = 0; i < 60000; ++i) {
    // Gives 0 to 22 places. 10^22 is the largest power of ten that a double holds exactly.
    const int places = static_cast<int>(next() % 23);
    const int digits = 1 + static_cast<int>(next() % 16);  // up to 16 digits: below 2^53 and above
    uint64_t limit = 1;
    for (int k = 0; k < digits; ++k) limit *= 10;
    // Every fifth value is made negative. A zero stays plain zero, so it gets neither the sign bit
    // nor a minus in its text.
    const int64_t units = static_cast<int64_t>(next() % limit) * (i % 5 == 0 ? -1 : 1);
    // the value's digits right-aligned in the nibbles of a 24-digit BCD
    std::string text = std::to_string(units < 0 ? -units : units);
    const int precision = 24;
    // Byte 0 holds the precision, byte 1 the places with 0x80 added for a negative value: -12.34
    // gives 0x82. The other bytes start at zero, which the OR below relies on.
    uint8_t bcd[BDE_BCD_SIZE] = {precision, static_cast<uint8_t>(places | (units < 0 ? 0x80 : 0))};
    for (size_t k = 0; k < text.size(); ++k) {
      // For "1234" the positions are 20 to 23, so bytes 12 and 13 become 0x12 and 0x34; an even
      // position takes the high nibble.
      const int at = precision - static_cast<int>(text.size()) + static_cast<int>(k);
      bcd[2 + at / 2] |= static_cast<uint8_t>((text[k] - '0') << (at % 2 == 0 ? 4 : 0));
    }
    if (places > 0) {
      // Pads until one digit stands before the point: "5" with 3 places becomes "0005", then
      // "0.005".
      if (text.size() <= static_cast<size_t>(places)) text.insert(0, places + 1 - text.size(), '0');
      text.insert(text.size() - places, ".");
    }
    if (units < 0) text.insert(0, "-");
    double got = 0;
    ASSERT_EQ(e.BdeBcdToFloat(bcd, &got), BDE_OK) << text;
    const double want = strtod(text.c_str(), nullptr);
    // Compares the bits, with no tolerance; this also tells a negative zero from a positive one,
    // which == would not.
    ASSERT_EQ(memcmp(&got, &want, sizeof got), 0) << text << " read " << got;
    ++checked;
  }
  EXPECT_EQ(checked, 60000);
}

TEST_F(EntriesTest, DatesAndTimesEncodeAndDecode) {
  int32_t day = 0;
  ASSERT_EQ(e.BdeDateEncode(2, 29, 2024, &day), BDE_OK);
  uint16_t m = 0, d = 0;
  int16_t y = 0;
  ASSERT_EQ(e.BdeDateDecode(day, &m, &d, &y), BDE_OK);
  EXPECT_EQ(m * 100 + d, 229);
  EXPECT_EQ(y, 2024);
  EXPECT_EQ(e.BdeDateEncode(2, 29, 2023, &day), BDE_INVALIDDATE);
  EXPECT_EQ(e.BdeDateDecode(0, &m, &d, &y), BDE_INVALIDDATE);
  // The days around each year's turn and leap day, all ten thousand years:
  // each decodes to the date it was encoded from, and the days run on.
  int32_t before = 0;
  for (int year = 1; year <= 9999; ++year) {
    // The Gregorian rule is applied to all the years, even the earliest: 1900 is not a leap year,
    // 2000 is.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const uint16_t dates[][2] = {{1, 1}, {2, 28}, {2, 29}, {3, 1}, {12, 31}};
    for (const auto& md : dates) {
      if (md[0] == 2 && md[1] == 29 && !leap) continue;
      ASSERT_EQ(e.BdeDateEncode(md[0], md[1], static_cast<int16_t>(year), &day), BDE_OK) << year;
      ASSERT_EQ(e.BdeDateDecode(day, &m, &d, &y), BDE_OK) << year;
      ASSERT_EQ(y * 10000 + m * 100 + d, year * 10000 + md[0] * 100 + md[1]);
      ASSERT_GT(day, before);
      if (md[0] == 1) ASSERT_EQ(day, before + 1) << year;  // 31 December is the day before
      before = day;
    }
  }
  // Here before holds 31 December 9999, the last valid day, so the next number must be refused.
  EXPECT_EQ(e.BdeDateDecode(before + 1, &m, &d, &y), BDE_INVALIDDATE);
  uint32_t t = 0;
  // The third argument carries seconds and milliseconds together: 59999 is 59.999 s. The result
  // counts milliseconds from midnight: 1439 minutes * 60000 + 59999 = 86399999.
  ASSERT_EQ(e.BdeTimeEncode(23, 59, 59999, &t), BDE_OK);
  EXPECT_EQ(t, 86399999u);
  uint16_t h = 0, mi = 0, ms = 0;
  ASSERT_EQ(e.BdeTimeDecode(t, &h, &mi, &ms), BDE_OK);
  EXPECT_EQ(h * 10000 + mi * 100, 235900);
  EXPECT_EQ(ms, 59999);
  // Midnight at the day's end is out of range both ways: hour 24 when encoding, 86400000 when
  // decoding.
  EXPECT_EQ(e.BdeTimeEncode(24, 0, 0, &t), BDE_INVALIDPARAM);
  EXPECT_EQ(e.BdeTimeDecode(86400000u, &h, &mi, &ms), BDE_INVALIDPARAM);
}

TEST_F(EntriesTest, SortRewritesTheTableInTheNewOrder) {
  // a table without a key: its natural order is the stored one
  ASSERT_EQ(Sql("CREATE TABLE S (N INT, NAME CHARACTER(10))"), BDE_OK);
  // N is the same in every row and the names arrive neither ascending nor descending, so only a
  // real sort by NAME gives the expected strings.
  for (const char* n : {"d", "b", "c", "a"})
    ASSERT_EQ(Sql(std::string("INSERT INTO S (N, NAME) VALUES (1, '") + n + "')"), BDE_OK);
  uint16_t byName = 2;
  // The last argument picks the direction: 0 sorts ascending, 1 descending.
  ASSERT_EQ(e.BdeSortTable(db, "S", nullptr, 1, &byName, 0, 0), BDE_OK);
  EXPECT_EQ(Names("S"), "abcd");
  ASSERT_EQ(e.BdeSortTable(db, "S", nullptr, 1, &byName, 0, 1), BDE_OK);
  EXPECT_EQ(Names("S"), "dcba");
  // a dBASE file is rewritten beside the old one, which it then replaces;
  // its tags and memos go with it
  ASSERT_EQ(Sql("CREATE TABLE \"X.DBF\" (NAME CHARACTER(10), MEMO BLOB)"), BDE_OK);
  for (const char* n : {"c", "a", "b"})
    ASSERT_EQ(Sql(std::string("INSERT INTO \"X.DBF\" (NAME, MEMO) VALUES ('") + n + "', 'memo " + n + "')"), BDE_OK);
  ASSERT_EQ(Sql("CREATE INDEX BYNAME ON \"X.DBF\" (NAME)"), BDE_OK);
  uint16_t first = 1;
  hBdeCur open = Open("X.DBF");
  // An open cursor, even in the same session, blocks the sort. It has to be closed before the call
  // is repeated.
  EXPECT_EQ(e.BdeSortTable(db, "X.DBF", nullptr, 1, &first, 0, 1), BDE_TABLEINUSE);
  Close(open);
  ASSERT_EQ(e.BdeSortTable(db, "X.DBF", nullptr, 1, &first, 0, 1), BDE_OK);
  EXPECT_EQ(Names("X.DBF", 1), "cba");
  std::vector<std::string> rows;
  ASSERT_EQ(Query("SELECT MEMO FROM \"X.DBF\" WHERE NAME = 'a'", rows), BDE_OK);
  ASSERT_EQ(rows.size(), 1u);
  hBdeCur byTag = 0;
  // Opening by the tag's name succeeds only if the index still exists after the rewrite.
  ASSERT_EQ(e.BdeOpenTable(db, "X.DBF", nullptr, nullptr, "BYNAME", 0, BDE_READONLY, BDE_SHARED, BDE_XLT_FIELD, 0, &byTag),
            BDE_OK);
  Close(byTag);
  WIN32_FIND_DATAA fd;
  // The wildcard catches a leftover working file under any extension, not just the table itself.
  HANDLE left = FindFirstFileA((folder + "\\X_NEW*").c_str(), &fd);
  EXPECT_EQ(left, INVALID_HANDLE_VALUE);
  if (left != INVALID_HANDLE_VALUE) FindClose(left);
}

TEST_F(EntriesTest, AutoIncrementCounterReadsAndMoves) {
  CreateJ("ab");
  uint32_t value = 0;
  ASSERT_EQ(e.BdeGetAutoIncValue(db, "J", &value), BDE_OK);
  // The counter gives the last number handed out, not the next one. Setting it to 100 therefore
  // makes the next row 101.
  EXPECT_EQ(value, 2u);
  ASSERT_EQ(e.BdeSetAutoIncValue(db, "J", 100), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO J (NAME) VALUES ('c')"), BDE_OK);
  std::vector<std::string> rows;
  ASSERT_EQ(Query("SELECT ID FROM J WHERE NAME = 'c'", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"101"});
}

TEST_F(EntriesTest, TemporaryTablesBecomePermanentOrVanish) {
  BdeFieldDesc fields[2] = {Field("K", BDE_FLD_INT32), Field("NAME", BDE_FLD_STRING, 10)};
  BdeTableDesc temp{};
  strcpy(temp.name, "TMPKEYS");
  temp.fieldCount = 2;
  temp.fields = fields;
  hBdeCur cur = 0;
  ASSERT_EQ(e.BdeCreateTempTable(db, &temp, &cur), BDE_OK);
  uint32_t flag = 0;
  uint16_t len = 0;
  ASSERT_EQ(e.BdeGetProp(cur, BDE_PROP_CUR_TEMPORARY, &flag, sizeof flag, &len), BDE_OK);
  EXPECT_EQ(flag, 1u);
  std::vector<uint8_t> buf(256);
  // Stored as 2, then 1, so "twoone" shows that the copies keep the stored order; ordering by K
  // would give "onetwo".
  for (int32_t k : {2, 1}) {
    e.BdeInitRecord(cur, buf.data());
    e.BdePutField(cur, 1, buf.data(), &k);
    e.BdePutField(cur, 2, buf.data(), k == 1 ? "one" : "two");
    ASSERT_EQ(e.BdeInsertRecord(cur, BDE_NOLOCK, buf.data()), BDE_OK);
  }
  // batch copy: the rows into a new dBASE table
  ASSERT_EQ(e.BdeBatchCopy(cur, db, "COPY.DBF", nullptr), BDE_OK);
  EXPECT_EQ(Names("COPY.DBF"), "twoone");
  // made permanent, the table outlives its cursor
  ASSERT_EQ(e.BdeMakePermanent(cur, "KEPT", 0), BDE_OK);
  Close(cur);
  EXPECT_EQ(Names("KEPT"), "twoone");
  EXPECT_EQ(e.BdeMakePermanent(0, "KEPT", 0), BDE_INVALIDHNDL);
  ASSERT_EQ(e.BdeCreateTempTable(db, &temp, &cur), BDE_OK);
  Close(cur);
  EXPECT_EQ(GetFileAttributesA((folder + "\\TMPKEYS.DB").c_str()), INVALID_FILE_ATTRIBUTES);
  hBdeCur mem = 0;
  ASSERT_EQ(e.BdeCreateInMemTable(db, "MEM", 2, fields, &mem), BDE_OK);
  // Starts at a value that is neither 0 nor 1, so the 0 checked below must have been written by
  // the call.
  uint8_t shared = 9;
  ASSERT_EQ(e.BdeIsTableShared(mem, &shared), BDE_OK);
  EXPECT_EQ(shared, 0);
  Close(mem);
  EXPECT_EQ(e.BdeRegenIndex(db, 0, "KEPT", nullptr, nullptr, nullptr, 0), BDE_OK);
}

TEST_F(EntriesTest, RecordsByBlockSequenceNumberAndBlob) {
  CreateJ("abcde");
  hBdeCur cur = Open("J");
  uint32_t count = 0;
  ASSERT_EQ(e.BdeGetExactRecordCount(cur, &count), BDE_OK);
  EXPECT_EQ(count, 5u);
  BdeCursorProps p{};
  e.BdeGetCursorProps(cur, &p);
  std::vector<uint8_t> block(p.recordSize * 3u);
  // Goes in as the number of records wanted and comes back as the number read.
  uint32_t n = 3;
  ASSERT_EQ(e.BdeReadBlock(cur, &n, block.data()), BDE_OK);
  EXPECT_EQ(n, 3u);
  char name[16] = {};
  // Records lie back to back in the block, so the third starts at twice the record size.
  e.BdeGetField(cur, 2, block.data() + 2u * p.recordSize, name, nullptr);
  EXPECT_STREQ(name, "c");
  n = 3;
  // Only two of the five rows remain. The call reports the end yet still delivers them, so a
  // caller must look at n even on BDE_EOF.
  EXPECT_EQ(e.BdeReadBlock(cur, &n, block.data()), BDE_EOF);
  EXPECT_EQ(n, 2u);
  // Sequence numbers count from 1, so 2 is "b" and 6 lies past the last of five rows.
  ASSERT_EQ(e.BdeSetToSeqNo(cur, 2), BDE_OK);
  std::vector<uint8_t> buf(p.recordSize);
  ASSERT_EQ(e.BdeGetRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  e.BdeGetField(cur, 2, buf.data(), name, nullptr);
  EXPECT_STREQ(name, "b");
  EXPECT_EQ(e.BdeSetToSeqNo(cur, 6), BDE_EOF);
  // a blob: opened on a memo field only, written, freed
  EXPECT_EQ(e.BdeOpenBlob(cur, buf.data(), 2, BDE_READWRITE), BDE_INVALIDPARAM);
  ASSERT_EQ(e.BdeOpenBlob(cur, buf.data(), 3, BDE_READWRITE), BDE_OK);
  // The blob is attached to the record buffer. No call here writes that record back, so the stored
  // row is not modified.
  ASSERT_EQ(e.BdePutBlob(cur, buf.data(), 3, 0, 4, "memo"), BDE_OK);
  uint32_t size = 0;
  e.BdeGetBlobSize(cur, buf.data(), 3, &size);
  EXPECT_EQ(size, 4u);
  ASSERT_EQ(e.BdeFreeBlob(cur, buf.data(), 3), BDE_OK);
  e.BdeGetBlobSize(cur, buf.data(), 3, &size);
  EXPECT_EQ(size, 0u);
  // a row written through another connection appears after a reread
  hBdeDb other = 0;
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &other), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(other, folder.c_str()), BDE_OK);
  ASSERT_EQ(e.BdeQExecDirect(other, "INSERT INTO J (NAME) VALUES ('f')", nullptr), BDE_OK);
  e.BdeCloseDatabase(&other);
  // The cursor was open before the other connection's insert; the reread comes before the count so
  // that the sixth row is included.
  ASSERT_EQ(e.BdeForceReread(cur), BDE_OK);
  ASSERT_EQ(e.BdeGetRecordCount(cur, &count), BDE_OK);
  EXPECT_EQ(count, 6u);
  Close(cur);
}

TEST_F(EntriesTest, LocksAreReleasedOneByOneOrAllAndPersistentLocksKeepOthersOut) {
  CreateJ("abc");
  hBdeCur cur = Open("J");
  uint8_t shared = 0;
  ASSERT_EQ(e.BdeIsTableShared(cur, &shared), BDE_OK);
  EXPECT_EQ(shared, 1);
  std::vector<uint8_t> buf(512);
  BdeRecProps props{};
  ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_WRITELOCK, buf.data(), &props), BDE_OK);
  EXPECT_EQ(props.locked, 1);
  // With 0 the call releases the current record's lock; a second release finds none and is
  // refused.
  ASSERT_EQ(e.BdeRelRecordLock(cur, 0), BDE_OK);
  EXPECT_EQ(e.BdeRelRecordLock(cur, 0), BDE_NOTABLELOCKED);
  ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_WRITELOCK, buf.data(), nullptr), BDE_OK);
  ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_WRITELOCK, buf.data(), nullptr), BDE_OK);
  // With 1 it releases all the locks of the cursor, here those on the second and third rows.
  ASSERT_EQ(e.BdeRelRecordLock(cur, 1), BDE_OK);
  EXPECT_EQ(e.BdeRelRecordLock(cur, 0), BDE_NOTABLELOCKED);
  EXPECT_EQ(e.BdeRelTableLock(cur, 0, BDE_WRITELOCK), BDE_NOTABLELOCKED);
  ASSERT_EQ(e.BdeAcqTableLock(cur, BDE_WRITELOCK), BDE_OK);
  ASSERT_EQ(e.BdeRelTableLock(cur, 1, BDE_WRITELOCK), BDE_OK);
  Close(cur);

  // a persistent lock of one session keeps a second session out until released
  ASSERT_EQ(e.BdeAcqPersistTableLock(db, "J", nullptr), BDE_OK);
  hBdeSession second = 0;
  ASSERT_EQ(e.BdeStartSession("Second", &second, nullptr), BDE_OK);
  // This call and the opening of the database take no session handle, so they have to follow the
  // start of the second session.
  ASSERT_EQ(e.BdeSetNetUserName("SECOND"), BDE_OK);
  hBdeDb db2 = 0;
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db2), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(db2, folder.c_str()), BDE_OK);
  hBdeCur blocked = 0;
  EXPECT_EQ(e.BdeOpenTable(db2, "J", nullptr, nullptr, nullptr, 0, BDE_READWRITE, BDE_SHARED, BDE_XLT_FIELD, 0, &blocked),
            BDE_FILELOCKED);
  ASSERT_EQ(e.BdeRelPersistTableLock(db, "J", nullptr), BDE_OK);
  // Exactly the open refused above, repeated, so the released lock is the only difference between
  // the two results.
  ASSERT_EQ(e.BdeOpenTable(db2, "J", nullptr, nullptr, nullptr, 0, BDE_READWRITE, BDE_SHARED, BDE_XLT_FIELD, 0, &blocked),
            BDE_OK);
  // Closed from the inside out: cursor, database, then the session that holds them.
  e.BdeCloseCursor(&blocked);
  e.BdeCloseDatabase(&db2);
  e.BdeCloseSession(second);
}

}  // namespace
