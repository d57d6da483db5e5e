// The engine with real data: Cyrillic folders, one SQL statement per call,
// names that carry quotes, read-only databases, exact money, transactions
// and field getters that stay within their descriptor's length.
#include "tests/bde/bde_fixture.h"

using namespace bde_test;

namespace {

const char* kCyrillicFolder = "\xC1\xF3\xF5\xE3\xE0\xEB\xF2\xE5\xF0\xE8\xFF";    // "Бухгалтерия"
const char* kReadOnlyWords = "\xF2\xEE\xEB\xFC\xEA\xEE \xE4\xEB\xFF \xF7\xF2\xE5\xED\xE8\xFF";  // "только для чтения"

// A BCD of the decimal text ("-1234.56"), its precision 32.
std::vector<uint8_t> Bcd(const std::string& text) {
  // Byte 0 is the precision, byte 1 the decimal places with 0x80 for a minus, and from byte 2 on
  // two digits share a byte. "-1234.56" gives byte 1 = 0x82 and bytes 15 to 17 = 0x12 0x34 0x56.
  // The text may carry 32 digits at the most, since the padding below is an unsigned subtraction.
  std::vector<uint8_t> bcd(BDE_BCD_SIZE, 0);
  bool negative = text[0] == '-';
  std::string digits;
  int places = 0;
  bool point = false;
  for (char c : text) {
    if (c == '.') point = true;
    else if (c >= '0' && c <= '9') { digits += c; if (point) ++places; }
  }
  // Zeros go in on the left, so that the places counted from the right still mark the decimal
  // point.
  digits.insert(0, 32 - digits.size(), '0');
  bcd[0] = 32;
  bcd[1] = static_cast<uint8_t>(places | (negative ? 0x80 : 0));
  for (int i = 0; i < 32; ++i) {
    auto nib = static_cast<uint8_t>(digits[i] - '0');
    // An even digit index takes the high nibble and an odd one the low: digits 0 and 1 fill byte
    // 2, digits 30 and 31 byte 17. The OR relies on the buffer having started as zeros.
    bcd[2 + i / 2] |= i % 2 == 0 ? static_cast<uint8_t>(nib << 4) : nib;
  }
  return bcd;
}

// The decimal text of a BCD, leading zeros dropped.
std::string BcdText(const uint8_t* bcd) {
  // The mask keeps the sign bit out of the number of places: 0x82 reads as 2 places.
  int precision = bcd[0], places = bcd[1] & 0x3F;
  std::string digits;
  for (int i = 0; i < precision; ++i) digits += static_cast<char>('0' + ((i % 2 == 0) ? bcd[2 + i / 2] >> 4 : bcd[2 + i / 2] & 0x0F));
  std::string whole = digits.substr(0, precision - places);
  // For a whole part of nothing but zeros find_first_not_of gives npos, and the minimum then
  // leaves the last zero standing, so 0.50 reads "0.50" and not ".50". With no whole digits at all
  // both values are npos and the next line supplies the zero.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  if (whole.empty()) whole = "0";
  return (bcd[1] & 0x80 ? "-" : "") + whole + (places ? "." + digits.substr(precision - places) : "");
}

// Adds to the engine fixture a seeded table and small helpers that fold an engine call into one
// value to compare. They open and close their own cursors, so a test can count or query between
// its steps without holding a table open.
class SafetyTest : public EngineTest {
 protected:
  // T: a Paradox table with a primary key and three rows.
  void CreateT() {
    // A failed ASSERT here leaves CreateT alone: the failure is recorded, but the calling test
    // goes on.
    ASSERT_EQ(Sql("CREATE TABLE T (ID INT, NAME CHARACTER(20), PRIMARY KEY (ID))"), BDE_OK);
    for (int i = 1; i <= 3; ++i)
      ASSERT_EQ(Sql("INSERT INTO T (ID, NAME) VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) + "')"), BDE_OK);
  }
  // Counts through a fresh read-only, shared cursor on db, or on the handle given. A table that
  // does not open yields 0xFFFFFFFF, so it cannot pass for an empty one where a test expects 0.
  uint32_t Count(const char* table, hBdeDb on = 0) {
    hBdeCur cur = 0;
    uint32_t n = 0;
    if (e.BdeOpenTable(on ? on : db, table, nullptr, nullptr, nullptr, 0, BDE_READONLY, BDE_SHARED, BDE_XLT_FIELD, 0,
                       &cur) != BDE_OK)
      return 0xFFFFFFFF;
    e.BdeGetRecordCount(cur, &n);
    e.BdeCloseCursor(&cur);
    return n;
  }
  std::string ErrorText(uint16_t code) {
    char text[300] = {};
    e.BdeGetErrorString(code, text, sizeof text);
    return text;
  }
  // Runs the text on the handle given and returns its code; an answer is closed unread. The cursor
  // starts as 0, so a statement that makes no answer leaves nothing to close.
  uint16_t SqlOn(hBdeDb on, const std::string& text) {
    hBdeCur cur = 0;
    uint16_t rc = e.BdeQExecDirect(on, text.c_str(), &cur);
    if (cur) e.BdeCloseCursor(&cur);
    return rc;
  }
  // One value of the first answer row, as text.
  std::string Scalar(const std::string& sql) {
    std::vector<std::string> rows;
    if (Query(sql, rows) != BDE_OK || rows.empty()) return "<none>";
    return rows[0];
  }
};

// Takes both table kinds through create, insert, sort, copy, alter and delete while the folder and
// the table names are in Cyrillic bytes, so that each step has to find its file by such a path.
TEST_F(SafetyTest, EveryTableKindWorksInACyrillicFolder) {
  // CreateDirectoryA makes only the last part of a path, so the Cyrillic folder has to exist
  // before the one inside it.
  std::string nested = folder + "\\" + kCyrillicFolder;
  ASSERT_TRUE(CreateDirectoryA(nested.c_str(), nullptr));
  nested += "\\2026";
  ASSERT_TRUE(CreateDirectoryA(nested.c_str(), nullptr));
  ASSERT_EQ(e.BdeSetDirectory(db, nested.c_str()), BDE_OK);
  char got[300] = {};
  e.BdeGetDirectory(db, got, sizeof got);
  EXPECT_EQ(std::string(got), nested);
  for (const char* kind : {"PARADOX", "DBASE"}) {
    SCOPED_TRACE(kind);
    std::string ext = std::string(kind) == "DBASE" ? ".DBF" : ".DB";
    // The extension inside the quoted name is what asks for Paradox or dBASE here; the statement
    // names no kind otherwise.
    ASSERT_EQ(Sql("CREATE TABLE \"\xCF\xD0\xCE\xC2\xCE\xC4" + ext + "\" (ID INT, NAME CHARACTER(10))"), BDE_OK);  // ПРОВОД
    std::string table = std::string("\xCF\xD0\xCE\xC2\xCE\xC4") + ext;
    // The rows go in as 2, then 1. After the sort the first row of a SELECT without ORDER BY must
    // be 1, which shows that the stored order itself has changed.
    ASSERT_EQ(Sql("INSERT INTO \"" + table + "\" (ID, NAME) VALUES (2, 'b')"), BDE_OK);
    ASSERT_EQ(Sql("INSERT INTO \"" + table + "\" (ID, NAME) VALUES (1, 'a')"), BDE_OK);
    EXPECT_EQ(Count(table.c_str()), 2u);
    // Fields are numbered from 1, so this is ID.
    uint16_t byId = 1;
    EXPECT_EQ(e.BdeSortTable(db, table.c_str(), nullptr, 1, &byId, 0, 0), BDE_OK);
    EXPECT_EQ(Scalar("SELECT ID FROM \"" + table + "\""), "1");
    EXPECT_EQ(e.BdeCopyTable(db, 0, table.c_str(), nullptr, ("\xCA\xCE\xCF\xC8\xDF" + ext).c_str()), BDE_OK);  // КОПИЯ
    EXPECT_EQ(Count(("\xCA\xCE\xCF\xC8\xDF" + ext).c_str()), 2u);
    EXPECT_EQ(Sql("ALTER TABLE \"" + table + "\" ADD EXTRA INT"), BDE_OK);
    EXPECT_EQ(Count(table.c_str()), 2u);
    EXPECT_EQ(e.BdeDeleteTable(db, table.c_str(), nullptr), BDE_OK);
    // The delete has to remove the file from disk, not just make the table unknown to the engine.
    EXPECT_EQ(GetFileAttributesA((nested + "\\" + table).c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

// Behind a first statement stands one that would empty or drop T, and the text goes through each
// way of running SQL. Three rows after every round show that the second part never ran. For the
// INSERT they also show that the first did not, as row 7 would have made four.
TEST_F(SafetyTest, EverySqlEntryRunsOneStatementOnly) {
  CreateT();
  const char* compound[] = {"SELECT * FROM T; DELETE FROM T", "INSERT INTO T (ID) VALUES (7); DELETE FROM T",
                            "UPDATE T SET NAME = 'x'; DROP TABLE T"};
  for (const char* text : compound) {
    SCOPED_TRACE(text);
    hBdeCur cur = 0;
    // The call is made with and without a place for the answer, as both forms must refuse the
    // text.
    EXPECT_EQ(e.BdeQExecDirect(db, text, &cur), BDE_QRYSYNTAX);
    EXPECT_EQ(e.BdeQExecDirect(db, text, nullptr), BDE_QRYSYNTAX);
    EXPECT_EQ(Sql(text), BDE_QRYSYNTAX);  // prepare and execute without an answer
    std::vector<std::string> rows;
    EXPECT_EQ(Query(text, rows), BDE_QRYSYNTAX);  // and with one
    EXPECT_EQ(Count("T"), 3u);
  }
  // a ";" inside a literal or at the very end is no second statement
  EXPECT_EQ(Sql("INSERT INTO T (ID, NAME) VALUES (8, 'a;b');"), BDE_OK);
  EXPECT_EQ(Scalar("SELECT NAME FROM T WHERE ID = 8"), "a;b");
}

TEST_F(SafetyTest, CopyDestinationsWithQuotesAreFileNamesOnly) {
  CreateT();
  // An apostrophe ends an SQL string, so a path pasted unescaped into a statement would break on
  // this folder.
  std::string oneil = folder + "\\O'Neil";
  ASSERT_TRUE(CreateDirectoryA(oneil.c_str(), nullptr));
  EXPECT_EQ(e.BdeCopyTable(db, 0, "T", nullptr, (oneil + "\\T2.DB").c_str()), BDE_OK);
  EXPECT_EQ(Count((oneil + "\\T2.DB").c_str()), 3u);
  // a dBASE table there is reached through SQL as well
  std::string dbf = oneil + "\\D.DBF";
  ASSERT_EQ(Sql("CREATE TABLE \"" + dbf + "\" (ID INT)"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO \"" + dbf + "\" (ID) VALUES (5)"), BDE_OK);
  EXPECT_EQ(Scalar("SELECT ID FROM \"" + dbf + "\""), "5");
  // This file name closes a quote, adds a DELETE on data, the table name inside a table file, and
  // comments out the rest. Taken as a mere name it gives an ordinary copy: the source and the new
  // file, which gains ".DB", both hold three rows.
  std::string hostile = folder + "\\inj'; DELETE FROM data; --";
  EXPECT_EQ(e.BdeCopyTable(db, 0, "T", nullptr, hostile.c_str()), BDE_OK);
  EXPECT_EQ(Count("T"), 3u);
  EXPECT_EQ(Count((hostile + ".DB").c_str()), 3u);
}

// The tables are made through db, then a second handle on the same folder, opened read-only, tries
// to change them by SQL, by direct calls and by a cursor. Each try must give the same code and a
// message that says so in words.
TEST_F(SafetyTest, AReadOnlyDatabaseRefusesEveryChangeOfItsTables) {
  CreateT();
  ASSERT_EQ(Sql("CREATE TABLE \"D.DBF\" (ID INT, NAME CHARACTER(10))"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO \"D.DBF\" (ID, NAME) VALUES (1, 'd')"), BDE_OK);
  hBdeDb ro = 0;
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READONLY, BDE_SHARED, &ro), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(ro, folder.c_str()), BDE_OK);
  // Checks the code and the wording together; what names the failing operation, since all of them
  // share these two lines.
  auto refused = [&](uint16_t rc, const char* what) {
    EXPECT_EQ(rc, BDE_NOTSUFFFIELDRIGHTS) << what;
    EXPECT_NE(ErrorText(rc).find(kReadOnlyWords), std::string::npos) << what << ": " << ErrorText(rc);
  };
  const char* statements[] = {
      "CREATE TABLE NEWT (A INT)", "ALTER TABLE T ADD B INT", "CREATE INDEX BYNAME ON T (NAME)", "DROP TABLE T",
      "INSERT INTO T (ID) VALUES (9)", "UPDATE T SET NAME = 'x'", "DELETE FROM T", "DELETE FROM \"D.DBF\"",
  };
  for (const char* s : statements) refused(SqlOn(ro, s), s);
  refused(e.BdeDeleteTable(ro, "T", nullptr), "delete");
  refused(e.BdeCopyTable(ro, 1, "D.DBF", nullptr, "T.DBF"), "copy over");
  refused(e.BdePackTable(ro, 0, "D.DBF", nullptr, 1), "pack");
  uint16_t byName = 2;
  refused(e.BdeSortTable(ro, "T", nullptr, 1, &byName, 0, 1), "sort");
  BdeFieldDesc one = Field("ID", BDE_FLD_INT32);
  BdeTableDesc restructure{};
  strcpy(restructure.name, "T");
  restructure.fieldCount = 1;
  restructure.fields = &one;
  refused(e.BdeRestructure(ro, &restructure), "restructure");
  // A shallow copy: its fields pointer still leads to one, which therefore has to outlive both
  // calls.
  BdeTableDesc create = restructure;
  strcpy(create.name, "FRESH");
  refused(e.BdeCreateTable(ro, 1, &create), "create");
  // The key is field 2, NAME in T. The same descriptor serves the temporary table further down,
  // where field 2 is V.
  BdeIndexDesc index{};
  strcpy(index.name, "BYNAME");
  index.fieldCount = 1;
  index.keyFields[0] = 2;
  refused(e.BdeAddIndex(ro, 0, "T", nullptr, &index), "add index");
  refused(e.BdeDropIndexFile(ro, "T", nullptr), "drop index");
  refused(e.BdeSetAutoIncValue(ro, "T", 100), "autoincrement");
  hBdeCur cur = 0;
  // Opening for writing succeeds even on the read-only handle; the refusal comes with the first
  // record written.
  ASSERT_EQ(e.BdeOpenTable(ro, "T", nullptr, nullptr, nullptr, 0, BDE_READWRITE, BDE_SHARED, BDE_XLT_FIELD, 0, &cur), BDE_OK);
  std::vector<uint8_t> buf(256);
  e.BdeInitRecord(cur, buf.data());
  int32_t id = 10;
  e.BdePutField(cur, 1, buf.data(), &id);
  refused(e.BdeInsertRecord(cur, BDE_NOLOCK, buf.data()), "insert");
  // what the program still does on a read-only handle: answers, locks,
  // temporary and in-memory tables with their keys
  ASSERT_EQ(e.BdeSetToBegin(cur), BDE_OK);
  EXPECT_EQ(e.BdeGetNextRecord(cur, BDE_WRITELOCK, buf.data(), nullptr), BDE_OK);
  EXPECT_EQ(e.BdeRelRecordLock(cur, 1), BDE_OK);
  EXPECT_EQ(e.BdeAcqTableLock(cur, BDE_WRITELOCK), BDE_OK);
  EXPECT_EQ(e.BdeRelTableLock(cur, 0, BDE_WRITELOCK), BDE_OK);
  e.BdeCloseCursor(&cur);
  EXPECT_EQ(Count("T", ro), 3u);
  hBdeCur answer = 0;
  EXPECT_EQ(e.BdeQExecDirect(ro, "SELECT ID FROM T WHERE ID > 1", &answer), BDE_OK);
  uint32_t n = 0;
  e.BdeGetRecordCount(answer, &n);
  // IDs 2 and 3 pass the condition, out of 1 to 3.
  EXPECT_EQ(n, 2u);
  e.BdeCloseCursor(&answer);
  // Shared by both scratch tables: the temporary one also gets a primary key on K, the in-memory
  // one gets the fields alone.
  BdeFieldDesc keyed[2] = {Field("K", BDE_FLD_INT32), Field("V", BDE_FLD_STRING, 10)};
  BdeIndexDesc primary{};
  primary.primary = 1;
  primary.fieldCount = 1;
  primary.keyFields[0] = 1;
  BdeTableDesc temp{};
  strcpy(temp.name, "KEYLIST");
  temp.fieldCount = 2;
  temp.fields = keyed;
  temp.indexCount = 1;
  temp.indexes = &primary;
  hBdeCur tmp = 0;
  ASSERT_EQ(e.BdeCreateTempTable(ro, &temp, &tmp), BDE_OK);
  // A temporary table is named by its cursor, so the table name stays null.
  EXPECT_EQ(e.BdeAddIndex(ro, tmp, nullptr, nullptr, &index), BDE_OK);
  e.BdeInitRecord(tmp, buf.data());
  e.BdePutField(tmp, 1, buf.data(), &id);
  EXPECT_EQ(e.BdeInsertRecord(tmp, BDE_NOLOCK, buf.data()), BDE_OK);
  e.BdeCloseCursor(&tmp);
  hBdeCur mem = 0;
  ASSERT_EQ(e.BdeCreateInMemTable(ro, "M", 2, keyed, &mem), BDE_OK);
  e.BdeInitRecord(mem, buf.data());
  EXPECT_EQ(e.BdeInsertRecord(mem, BDE_NOLOCK, buf.data()), BDE_OK);
  e.BdeCloseCursor(&mem);
  e.BdeCloseDatabase(&ro);
  // Counted once more through the writable handle: had one of the DELETEs or the insert of ID 10
  // slipped through, these numbers would differ.
  EXPECT_EQ(Count("T"), 3u);
  EXPECT_EQ(Count("D.DBF"), 1u);
}

// The comparisons of doubles are exact on purpose, with no tolerance, since a sum built up from
// binary fractions would miss them.
TEST_F(SafetyTest, MoneyStaysExactThroughPutGetSqlAndSums) {
  ASSERT_EQ(Sql("CREATE TABLE M (ID INT, V DECIMAL(20,2))"), BDE_OK);
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(Sql("INSERT INTO M (ID, V) VALUES (" + std::to_string(i) + ", 0.10)"), BDE_OK);
  hBdeCur sum = 0;
  ASSERT_EQ(e.BdeQExecDirect(db, "SELECT SUM(V) FROM M", &sum), BDE_OK);
  BdeFieldDesc f{};
  e.BdeGetFieldDescs(sum, &f);
  EXPECT_EQ(f.fieldType, BDE_FLD_FLOAT);  // read by the program as a float in currency units
  std::vector<uint8_t> buf(256);
  double total = 0;
  ASSERT_EQ(e.BdeGetNextRecord(sum, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  e.BdeGetField(sum, 1, buf.data(), &total, nullptr);
  // Adding 0.1 three times as doubles gives 0.30000000000000004, which is not equal to 0.3.
  EXPECT_EQ(total, 0.3);
  e.BdeCloseCursor(&sum);
  // 10,240 rows of 0.10
  ASSERT_EQ(Sql("INSERT INTO M (ID, V) VALUES (4, 0.1)"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO M (ID, V) VALUES (5, '0.10')"), BDE_OK);
  // Each run doubles the table: 5 rows times 2 to the 11th is 10,240, and at 0.10 each they come
  // to 1024 exactly. Rows 4 and 5 wrote the amount in other spellings, and must count the same.
  for (int i = 0; i < 11; ++i) ASSERT_EQ(Sql("INSERT INTO M (ID, V) SELECT ID, V FROM M"), BDE_OK);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM M"), "10240");
  ASSERT_EQ(e.BdeQExecDirect(db, "SELECT SUM(V), SUM(m.\"V\"), AVG(V) FROM M m", &sum), BDE_OK);
  ASSERT_EQ(e.BdeGetNextRecord(sum, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  for (uint16_t field : {1, 2}) {
    e.BdeGetField(sum, field, buf.data(), &total, nullptr);
    EXPECT_EQ(total, 1024.0) << field;
  }
  e.BdeGetField(sum, 3, buf.data(), &total, nullptr);
  EXPECT_EQ(total, 0.1);
  e.BdeCloseCursor(&sum);
  // digits beyond a double's, through the cursor and through SQL
  ASSERT_EQ(Sql("DELETE FROM M WHERE ID > 1"), BDE_OK);
  hBdeCur cur = Open("M");
  // Eighteen digits are more than a double can hold: near this size doubles lie 0.25 apart, and
  // the value would come back ending in .75.
  std::vector<uint8_t> big = Bcd("-1234567890123456.78");
  e.BdeInitRecord(cur, buf.data());
  int32_t id = 99;
  e.BdePutField(cur, 1, buf.data(), &id);
  ASSERT_EQ(e.BdePutField(cur, 2, buf.data(), big.data()), BDE_OK);
  ASSERT_EQ(e.BdeInsertRecord(cur, BDE_NOLOCK, buf.data()), BDE_OK);
  Close(cur);
  hBdeCur answer = 0;
  ASSERT_EQ(e.BdeQExecDirect(db, "SELECT V FROM M WHERE ID = 99", &answer), BDE_OK);
  e.BdeGetFieldDescs(answer, &f);
  // A plain money column stays BCD in the answer, unlike the SUM above, which is a float.
  EXPECT_EQ(f.fieldType, BDE_FLD_BCD);
  ASSERT_EQ(e.BdeGetNextRecord(answer, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  uint8_t back[BDE_BCD_SIZE] = {};
  e.BdeGetField(answer, 1, buf.data(), back, nullptr);
  EXPECT_EQ(BcdText(back), "-1234567890123456.78");
  e.BdeCloseCursor(&answer);
  // arithmetic and comparisons in SQL
  ASSERT_EQ(Sql("UPDATE M SET V = V * 3 WHERE ID = 1"), BDE_OK);
  // 0.10 * 3 + 0.2 is 0.50. The second UPDATE also has an alias and a quoted column on both sides
  // of the assignment.
  ASSERT_EQ(Sql("UPDATE M m SET m.\"V\" = m.\"V\" + 0.2 WHERE m.ID = 1"), BDE_OK);
  EXPECT_EQ(Scalar("SELECT ID FROM M WHERE V = 0.5"), "1");
  EXPECT_EQ(Scalar("SELECT V FROM M WHERE V > 0"), "0.50");
  // Only the fraction .78 puts the stored value below this bound, so the comparison must not drop
  // it.
  EXPECT_EQ(Scalar("SELECT ID FROM M WHERE V < -1234567890123456"), "99");
  // dBASE money is a number with decimals: its sums are exact too
  ASSERT_EQ(Sql("CREATE TABLE \"DM.DBF\" (AMOUNT NUMERIC(12,2))"), BDE_OK);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Sql("INSERT INTO \"DM.DBF\" (AMOUNT) VALUES (0.10)"), BDE_OK);
  ASSERT_EQ(e.BdeQExecDirect(db, "SELECT SUM(AMOUNT) FROM \"DM.DBF\"", &sum), BDE_OK);
  ASSERT_EQ(e.BdeGetNextRecord(sum, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  e.BdeGetField(sum, 1, buf.data(), &total, nullptr);
  // Ten additions of 0.1 as doubles end at 0.9999999999999999, so this too fails if the sum is
  // built that way.
  EXPECT_EQ(total, 1.0);
  e.BdeCloseCursor(&sum);
}

// One handle works inside a transaction while another, on the same folder, looks on. Changes by
// cursor and by SQL, in Paradox and in dBASE, have to come and go together.
TEST_F(SafetyTest, TransactionsAreOneUnitSeenByOthersOnlyAfterCommit) {
  CreateT();
  ASSERT_EQ(Sql("CREATE TABLE \"D.DBF\" (ID INT)"), BDE_OK);
  hBdeDb other = 0;
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &other), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(other, folder.c_str()), BDE_OK);
  // Both cursors are opened before the transaction begins, and what they write during it must
  // still belong to it.
  hBdeCur cur = Open("T");
  hBdeCur dbf = Open("D.DBF");
  // A commit with no transaction open and a second begin inside one are errors, each with its own
  // code.
  EXPECT_EQ(e.BdeCommitTran(db), BDE_INVALIDPARAM);
  ASSERT_EQ(e.BdeBeginTran(db), BDE_OK);
  EXPECT_EQ(e.BdeBeginTran(db), BDE_NOTSUPPORTED);
  std::vector<uint8_t> buf(256);
  e.BdeInitRecord(cur, buf.data());
  int32_t id = 10;
  e.BdePutField(cur, 1, buf.data(), &id);
  ASSERT_EQ(e.BdeInsertRecord(cur, BDE_NOLOCK, buf.data()), BDE_OK);
  ASSERT_EQ(Sql("UPDATE T SET NAME = 'changed' WHERE ID = 1"), BDE_OK);
  // The writing handle sees its own fourth row at once; the other still counts the three committed
  // ones.
  EXPECT_EQ(Count("T"), 4u);
  EXPECT_EQ(Count("T", other), 3u);
  // a dBASE file is written in place, its records journaled: rolled back with the rest
  e.BdeInitRecord(dbf, buf.data());
  ASSERT_EQ(e.BdeInsertRecord(dbf, BDE_NOLOCK, buf.data()), BDE_OK);
  EXPECT_EQ(Count("D.DBF"), 1u);
  ASSERT_EQ(e.BdeRollbackTran(db), BDE_OK);
  EXPECT_EQ(Count("D.DBF"), 0u);
  EXPECT_EQ(Count("T"), 3u);
  // The rollback has to undo the SQL update as well as the record inserted by cursor.
  EXPECT_EQ(Scalar("SELECT NAME FROM T WHERE ID = 1"), "n1");
  ASSERT_EQ(e.BdeBeginTran(db), BDE_OK);
  ASSERT_EQ(e.BdeInsertRecord(cur, BDE_NOLOCK, buf.data()), BDE_OK);
  ASSERT_EQ(e.BdeCommitTran(db), BDE_OK);
  EXPECT_EQ(Count("T", other), 4u);
  EXPECT_EQ(e.BdeInsertRecord(dbf, BDE_NOLOCK, buf.data()), BDE_OK);
  Close(cur);
  Close(dbf);
  e.BdeCloseDatabase(&other);
}

TEST_F(SafetyTest, UntranslatedNumberGettersWriteTheirRawWidthOnly) {
  ASSERT_EQ(Sql("CREATE TABLE \"N.DBF\" (AMOUNT NUMERIC(12,2))"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO \"N.DBF\" (AMOUNT) VALUES (1.25)"), BDE_OK);
  hBdeCur cur = 0;
  ASSERT_EQ(e.BdeOpenTable(db, "N.DBF", nullptr, nullptr, nullptr, 0, BDE_READWRITE, BDE_SHARED, BDE_XLT_NONE, 0, &cur),
            BDE_OK);
  BdeFieldDesc f{};
  e.BdeGetFieldDescs(cur, &f);
  EXPECT_EQ(f.length, 12);
  std::vector<uint8_t> buf(256);
  ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  char text[32];
  // The filler makes a write past the field visible: the 20 bytes behind the 12 of the field must
  // still be 0x55.
  memset(text, 0x55, sizeof text);
  ASSERT_EQ(e.BdeGetField(cur, 1, buf.data(), text, nullptr), BDE_OK);
  // The raw field is text, right-aligned in its 12 characters: eight blanks and "1.25". It is
  // compared by length, as no terminating zero is expected.
  EXPECT_EQ(std::string(text, 12), "        1.25");
  for (size_t i = f.length; i < sizeof text; ++i) EXPECT_EQ(text[i], 0x55) << i;
  // The mode changes on the open cursor, and the descriptors have to follow without a new open.
  e.BdeSetProp(cur, BDE_PROP_CUR_XLTMODE, BDE_XLT_FIELD);
  e.BdeGetFieldDescs(cur, &f);
  EXPECT_EQ(f.length, 8);  // the double of the record buffer
  Close(cur);
}

}  // namespace
