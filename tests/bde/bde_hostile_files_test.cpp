// Table files lie in a folder shared by every work place, so the engine
// reads them as hostile input: a damaged or made-up file of either kind is
// refused with a code that has its own message, never a crash or an endless
// scan. The named faults first, then mutations of real files (header, field
// list, index, records) opened, scanned, re-read and closed.
#include "tests/bde/bde_fixture.h"
#include <sqlite3.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include "tests/soak_length.h"

using namespace bde_test;

namespace {

std::string ReadBytes(const std::string& path) {
  std::string s;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char b[8192];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    fclose(f);
  }
  return s;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// A Paradox-kind file (an SQLite database) changed by SQL in memory: the
// statements see the file's own tables (data, bde_fields, bde_indexes,
// bde_info). Empty when the statements fail.
std::string ChangedBySql(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(file.size()));
  memcpy(copy, file.data(), file.size());
  std::string out;
  if (sqlite3_deserialize(db, "main", copy, file.size(), file.size(),
                          SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) == SQLITE_OK &&
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
    sqlite3_int64 size = 0;
    if (unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0)) {
      out.assign(reinterpret_cast<char*>(bytes), static_cast<size_t>(size));
      sqlite3_free(bytes);
    }
  }
  sqlite3_close(db);
  return out;
}

// A dBASE III file of the fields ("C" only, of one width) and one record.
std::string DbfOfFields(int count, int width, uint32_t claimedRecords = 1) {
  const uint16_t header = static_cast<uint16_t>(32 + 32 * count + 1);
  const uint16_t record = static_cast<uint16_t>(1 + count * width);
  std::string s(header, '\0');
  s[0] = 3;
  Put32(s, 4, claimedRecords);
  Put16(s, 8, header);
  Put16(s, 10, record);
  s[29] = static_cast<char>(0x65);
  for (int i = 0; i < count; ++i) {
    std::string name = "F" + std::to_string(i);
    memcpy(&s[32 + 32 * i], name.data(), name.size());
    s[32 + 32 * i + 11] = 'C';
    s[32 + 32 * i + 16] = static_cast<char>(width);
  }
  s[header - 1] = 0x0D;
  s += ' ' + std::string(record - 1, 'x');
  return s + '\x1A';
}

// The codes a refused or failing table file may give: each has a message
// of its own that names what went wrong.
const std::set<uint16_t> kClearCodes = {BDE_HEADERCORRUPT, BDE_FILECORRUPT, BDE_INDEXOUTOFDATE, BDE_NOSUCHFILE,
                                        BDE_OSEACCES, BDE_INVALIDFLDTYPE, BDE_KEYORRECDELETED};

class HostileFiles : public EngineTest {
 protected:
  // The table opened on a fresh database handle (nothing of an earlier file
  // kept), read through twice with a re-read between, every field of every
  // record fetched, then closed. The open's result; failures after a good
  // open are checked here.
  uint16_t Exercise(const char* table) {
    hBdeDb fresh = 0;
    EXPECT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &fresh), BDE_OK);
    e.BdeSetDirectory(fresh, folder.c_str());
    hBdeCur cur = 0;
    uint16_t rc = e.BdeOpenTable(fresh, table, nullptr, nullptr, nullptr, 0, BDE_READWRITE, BDE_SHARED,
                                 BDE_XLT_FIELD, 0, &cur);
    if (rc == BDE_OK) {
      Scan(cur, "first scan");
      Reread(cur);
      e.BdeCloseCursor(&cur);
    } else {
      Expect(rc, "open");
      EXPECT_EQ(cur, 0u);
    }
    e.BdeCloseDatabase(&fresh);
    return rc;
  }

  void Expect(uint16_t rc, const char* step) {
    EXPECT_TRUE(kClearCodes.count(rc)) << step << ": 0x" << std::hex << rc;
    char text[300] = {};
    e.BdeGetErrorString(rc, text, sizeof text);
    EXPECT_NE(std::string(text), "") << step;
  }

  // The table read again from its file and through from the start; the
  // re-read's result.
  uint16_t Reread(hBdeCur cur) {
    uint16_t rc = e.BdeForceReread(cur);
    if (rc == BDE_OK) rc = e.BdeSetToBegin(cur);
    if (rc == BDE_OK) return Scan(cur, "scan after the re-read");
    Expect(rc, "re-read");
    return rc;
  }

  // Every field of every record; EOF, or the clear code of a failure.
  uint16_t Scan(hBdeCur cur, const char* step) {
    BdeCursorProps p{};
    EXPECT_EQ(e.BdeGetCursorProps(cur, &p), BDE_OK);
    std::vector<BdeFieldDesc> fields(p.fieldCount);
    if (p.fieldCount) {
      EXPECT_EQ(e.BdeGetFieldDescs(cur, fields.data()), BDE_OK);
    }
    // room past the record and each value, filled with a mark: an engine
    // writing beyond what it announced is caught here
    const size_t slack = 64;
    std::vector<uint8_t> buf(p.recordSize + slack, 0xA5);
    uint32_t count = 0;
    e.BdeGetRecordCount(cur, &count);
    uint32_t read = 0;
    uint16_t rc;
    while ((rc = e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr)) == BDE_OK) {
      if (++read > count + 1u) {
        ADD_FAILURE() << step << ": more records than the count";
        return rc;
      }
      for (const BdeFieldDesc& f : fields) {
        size_t size = std::max<size_t>({f.length, static_cast<size_t>(std::max<int16_t>(f.units1, 0)), BDE_BCD_SIZE});
        std::vector<uint8_t> value(size + slack, 0x5A);
        uint8_t blank = 0;
        e.BdeGetField(cur, f.fieldNum, buf.data(), value.data(), &blank);
        for (size_t i = size; i < value.size(); ++i)
          if (value[i] != 0x5A) {
            ADD_FAILURE() << step << ": field " << f.name << " written past its length";
            return rc;
          }
        uint32_t blob = 0;
        if (f.fieldType == BDE_FLD_BLOB) e.BdeGetBlobSize(cur, buf.data(), f.fieldNum, &blob);
      }
      for (size_t i = p.recordSize; i < buf.size(); ++i)
        if (buf[i] != 0xA5) {
          ADD_FAILURE() << step << ": record written past its size";
          return rc;
        }
    }
    if (rc != BDE_EOF) Expect(rc, step);
    return rc;
  }

  // A real Paradox-kind table: every field type, a primary and a secondary
  // index, a few rows. Its file's bytes.
  std::string ParadoxSeed() {
    EXPECT_EQ(Sql("CREATE TABLE PSEED (ID INT, NAME CHARACTER(20), DAY DATE, SUMMA DECIMAL(20,2), "
                  "QTY FLOAT(15,3), OK BOOLEAN, CNT SMALLINT, NOTE BLOB, PRIMARY KEY (ID))"), BDE_OK);
    EXPECT_EQ(Sql("CREATE INDEX BYNAME ON PSEED (NAME, DAY)"), BDE_OK);
    const char* rows[] = {"(1, 'one', '01.02.2024', 10.5, 1.5, 'T', 3, 'memo')",
                          "(2, '\xE4\xE2\xE0', '31.12.1999', -0.01, 0, 'F', -2, NULL)",
                          "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"};
    for (const char* r : rows)
      EXPECT_EQ(Sql(std::string("INSERT INTO PSEED (ID, NAME, DAY, SUMMA, QTY, OK, CNT, NOTE) VALUES ") + r), BDE_OK);
    ReleaseFiles();
    return ReadBytes(folder + "\\PSEED.DB");
  }

  // A real dBASE table with memo and tag files; the three files' bytes.
  void DbfSeed(std::string& dbf, std::string& memo, std::string& tags) {
    EXPECT_EQ(Sql("CREATE TABLE \"DSEED.DBF\" (ID NUMERIC(5,0), NAME CHARACTER(20), SUMMA NUMERIC(12,2), "
                  "DAY DATE, OK BOOLEAN, NOTE BLOB)"), BDE_OK);
    const char* rows[] = {"(1, 'one', 10.5, '01.02.2024', 'T', 'memo one')",
                          "(2, '\xE4\xE2\xE0', -0.01, '31.12.1999', 'F', NULL)",
                          "(3, NULL, NULL, NULL, NULL, 'memo three')"};
    for (const char* r : rows)
      EXPECT_EQ(Sql(std::string("INSERT INTO \"DSEED.DBF\" (ID, NAME, SUMMA, DAY, OK, NOTE) VALUES ") + r), BDE_OK);
    BdeIndexDesc tag{};
    strcpy(tag.tagName, "BYNAME");
    tag.fieldCount = 1;
    tag.keyFields[0] = 2;
    EXPECT_EQ(e.BdeAddIndex(db, 0, "DSEED.DBF", "DBASE", &tag), BDE_OK);
    EXPECT_EQ(Sql("DELETE FROM \"DSEED.DBF\" WHERE ID = 2"), BDE_OK);
    ReleaseFiles();
    dbf = ReadBytes(folder + "\\DSEED.DBF");
    memo = ReadBytes(folder + "\\DSEED.DBT");
    tags = ReadBytes(folder + "\\DSEED.TAG");
  }

  // The fixture's own handle lets go of the files it made.
  void ReleaseFiles() {
    e.BdeCloseDatabase(&db);
    ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
    ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
  }
};

TEST_F(HostileFiles, TheNamedFaultsAreRefusedOrReadSafely) {
  const std::string seed = ParadoxSeed();
  ASSERT_FALSE(seed.empty());
  std::string wide = "DROP TABLE data; CREATE TABLE data(\"ID\" INTEGER";
  std::string wideFields = "DELETE FROM bde_fields; DELETE FROM bde_indexes; INSERT INTO bde_fields VALUES(1,'ID',6,0,0,0);";
  for (int i = 0; i < 256; ++i) {
    wide += ",F" + std::to_string(i) + " TEXT";
    wideFields += "INSERT INTO bde_fields VALUES(" + std::to_string(i + 2) + ",'F" + std::to_string(i) + "',1,0,255,0);";
  }
  wide += "); INSERT INTO data(ID) VALUES(1);";
  struct Case {
    const char* what;
    std::string sql;
    uint16_t open;
  };
  const Case paradox[] = {
      {"256 text fields of width 255 (the record passes 16 bits)", wide + wideFields, BDE_HEADERCORRUPT},
      {"a field without a name", "UPDATE bde_fields SET name = NULL WHERE num = 2", BDE_HEADERCORRUPT},
      {"a field name of more than 31 characters", "UPDATE bde_fields SET name = 'N234567890123456789012345678901X' WHERE num = 2", BDE_HEADERCORRUPT},
      {"two fields of one name", "UPDATE bde_fields SET name = 'id' WHERE num = 2", BDE_HEADERCORRUPT},
      {"an unknown field type", "UPDATE bde_fields SET type = 77 WHERE num = 3", BDE_HEADERCORRUPT},
      {"a text field of width 0", "UPDATE bde_fields SET units1 = 0 WHERE num = 2", BDE_HEADERCORRUPT},
      {"a width as text", "UPDATE bde_fields SET units1 = 'wide' WHERE num = 2", BDE_HEADERCORRUPT},
      {"a field the rows lack", "UPDATE bde_fields SET name = 'ELSEWHERE' WHERE num = 2", BDE_HEADERCORRUPT},
      {"no fields", "DELETE FROM bde_fields", BDE_HEADERCORRUPT},
      {"code page 65001", "UPDATE bde_info SET value = 65001 WHERE key = 'codepage'", BDE_HEADERCORRUPT},
      {"code page as text", "UPDATE bde_info SET value = 'cp1251' WHERE key = 'codepage'", BDE_HEADERCORRUPT},
      {"index fields not numbers", "UPDATE bde_indexes SET fields = '1,abc'", BDE_HEADERCORRUPT},
      {"index field 0", "UPDATE bde_indexes SET fields = '0'", BDE_HEADERCORRUPT},
      {"index field past the table", "UPDATE bde_indexes SET fields = '2,99'", BDE_HEADERCORRUPT},
      {"index field list empty", "UPDATE bde_indexes SET fields = ''", BDE_HEADERCORRUPT},
      {"index field list missing", "UPDATE bde_indexes SET fields = NULL", BDE_HEADERCORRUPT},
      {"a secondary index without a name", "UPDATE bde_indexes SET name = NULL WHERE is_primary = 0", BDE_HEADERCORRUPT},
      {"the rows a view without end",
       "DROP TABLE data; CREATE VIEW data AS WITH RECURSIVE n(rowid) AS (SELECT 1 UNION ALL SELECT rowid + 1 FROM n) "
       "SELECT rowid, rowid AS ID, 'x' AS NAME, NULL AS DAY, NULL AS SUMMA, NULL AS QTY, NULL AS OK, NULL AS CNT, "
       "NULL AS NOTE FROM n",
       BDE_HEADERCORRUPT},
      {"values of every wrong type",
       "UPDATE data SET NAME = x'FFFE00', DAY = 12.5, SUMMA = 'lots', QTY = x'00', OK = 7, CNT = 99999999999, "
       "NOTE = 1e308; INSERT INTO data(ID, NAME, DAY) VALUES ('x', 1e300, '2024-13-45');"
       "INSERT INTO data(ID, NAME) VALUES (NULL, printf('%.3000c', 'y'))",
       BDE_OK},
  };
  for (const Case& c : paradox) {
    SCOPED_TRACE(c.what);
    const std::string file = ChangedBySql(seed, c.sql);
    ASSERT_FALSE(file.empty());
    WriteBytes(folder + "\\HOSTILE.DB", file);
    EXPECT_EQ(Exercise("HOSTILE.DB"), c.open);
  }

  struct DbfCase {
    const char* what;
    std::string bytes;
    uint16_t open;
  };
  const DbfCase dbase[] = {
      {"256 text fields of width 255 (the engine's record passes 16 bits)", DbfOfFields(256, 255), BDE_HEADERCORRUPT},
      {"a small file claiming four billion records", DbfOfFields(2, 10, 0xFFFFFFFFu), BDE_OK},
      {"a header length past the end of the file", [] {
         std::string s = DbfOfFields(2, 10) + std::string(100, ' ');
         Put16(s, 8, 0xFFFF);
         return s;
       }(), BDE_OK},
      {"fields wider than the record", [] {
         std::string s = DbfOfFields(2, 10);
         Put16(s, 10, 5);
         return s;
       }(), BDE_HEADERCORRUPT},
      {"two fields of one name", [] {
         std::string s = DbfOfFields(2, 10);
         s[32 + 32 + 1] = '0';
         return s;
       }(), BDE_HEADERCORRUPT},
  };
  for (const DbfCase& c : dbase) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder + "\\HOSTILE.DBF", c.bytes);
    EXPECT_EQ(Exercise("HOSTILE.DBF"), c.open);
  }
}

// The engine's commit file beside the tables holds nothing: one that is no
// database, or a database that holds anything (a table file put in its
// place), refuses the folder with a message of its own that names the file.
// A folder without one gets an empty one.
TEST_F(HostileFiles, AForeignCommitFileRefusesTheFolder) {
  const std::string commitFile = folder + "\\" BDE_COMMIT_FILE_NAME;
  ASSERT_EQ(Sql("CREATE TABLE \"JOURNAL.DB\" (ID INT, PRIMARY KEY (ID))"), BDE_OK);
  const std::string tableFile = ReadBytes(folder + "\\JOURNAL.DB");
  // made, empty, when the folder was set
  ASSERT_NE(GetFileAttributesA(commitFile.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(ReadBytes(commitFile), "");
  e.BdeCloseDatabase(&db);
  for (const std::string& bytes : {std::string("not a database, only text"), tableFile}) {
    WriteBytes(commitFile, bytes);
    ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
    EXPECT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_HEADERCORRUPT) << bytes.size();
    char file[BDE_MAXPATH + 1] = {};
    e.BdeGetErrorContext(BDE_CTX_FILE, file, sizeof file);
    EXPECT_EQ(std::string(file), commitFile);
    e.BdeCloseDatabase(&db);
  }
  ASSERT_TRUE(DeleteFileA(commitFile.c_str()));
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
  EXPECT_NE(GetFileAttributesA(commitFile.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Commit files of every kind put in the engine's place, and mutations of
// them: the folder is taken or refused with a code of its own naming the
// file, never a crash, and the file is never written (it is not the
// engine's); an empty database is taken like the engine's own.
TEST_F(HostileFiles, MutatedCommitFilesAreTakenOrRefusedAndNeverWritten) {
  const std::string commitFile = folder + "\\" BDE_COMMIT_FILE_NAME;
  ASSERT_EQ(Sql("CREATE TABLE \"JOURNAL.DB\" (ID INT, PRIMARY KEY (ID))"), BDE_OK);
  e.BdeCloseDatabase(&db);
  const std::string emptyDatabase = ChangedBySql(std::string(), "PRAGMA user_version=7");
  std::string writeAhead = emptyDatabase;
  if (writeAhead.size() > 19) writeAhead[18] = writeAhead[19] = 2;  // the header's write-ahead mark
  const std::string withTable = ChangedBySql(std::string(), "CREATE TABLE t (a INT)");
  ASSERT_FALSE(emptyDatabase.empty());
  ASSERT_FALSE(withTable.empty());
  // rc of the folder: OK, or refused naming the file
  auto setFolder = [&](const std::string& bytes, const std::string& what) {
    WriteBytes(commitFile, bytes);
    EXPECT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
    const uint16_t rc = e.BdeSetDirectory(db, folder.c_str());
    if (rc != BDE_OK) {
      EXPECT_TRUE(rc == BDE_HEADERCORRUPT || rc == BDE_OSEACCES) << what << ": " << rc;
      char file[BDE_MAXPATH + 1] = {};
      e.BdeGetErrorContext(BDE_CTX_FILE, file, sizeof file);
      EXPECT_EQ(std::string(file), commitFile) << what;
    }
    e.BdeCloseDatabase(&db);
    EXPECT_EQ(ReadBytes(commitFile), bytes) << what;
    return rc;
  };
  struct Named {
    const char* what;
    const std::string& bytes;
    bool taken;
  };
  const std::string none;
  const Named named[] = {
      {"none", none, true},
      {"an empty database", emptyDatabase, true},
      {"a database in write-ahead mode", writeAhead, false},
      {"a database with a table", withTable, false},
  };
  for (const Named& c : named) EXPECT_EQ(setFolder(c.bytes, c.what) == BDE_OK, c.taken) << c.what;
  std::mt19937 random(93);
  const std::string* seeds[] = {&emptyDatabase, &writeAhead, &withTable};
  for (int round = 0; round < 150; ++round) {
    std::string bytes = *seeds[random() % 3];
    switch (random() % 3) {
      case 0: bytes.resize(random() % (bytes.size() + 1)); break;
      case 1:
        for (int i = 0; i < 6; ++i) {
          const size_t at = random() % 2 == 0 ? random() % 100 : random() % bytes.size();  // the header most
          bytes[at] = static_cast<char>(random());
        }
        break;
      default: bytes.assign(random() % 2048, '\0'); for (char& c : bytes) c = static_cast<char>(random()); break;
    }
    setFolder(bytes, "round " + std::to_string(round));
  }
  // a folder in its place cannot be a commit file
  ASSERT_TRUE(DeleteFileA(commitFile.c_str()));
  ASSERT_TRUE(CreateDirectoryA(commitFile.c_str(), nullptr));
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
  EXPECT_NE(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
  e.BdeCloseDatabase(&db);
  ASSERT_TRUE(RemoveDirectoryA(commitFile.c_str()));
  ASSERT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &db), BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
}

TEST_F(HostileFiles, RecordsPast2GiBAreRead) {
  // wide records up to beyond 2 GiB, the file sparse: the last one must be
  // read from its own place (the ones before it are all zero bytes)
  const uint32_t records = 33700;
  std::string head = DbfOfFields(250, 255, records);
  const uint16_t recordLength = 1 + 250 * 255;
  head.resize(head.size() - recordLength - 1);  // the header alone
  const std::string path = folder + "\\BIG.DBF";
  WriteBytes(path, head);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(head.size()) + static_cast<LONGLONG>(records - 1) * recordLength;
  ASSERT_GT(at.QuadPart, 0x80000000LL);
  ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
  std::string last = " LAST" + std::string(recordLength - 5, 'z');
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, last.data(), static_cast<DWORD>(last.size()), &written, nullptr));
  CloseHandle(h);
  std::vector<std::string> rows;
  ASSERT_EQ(Query("SELECT F0 FROM \"BIG.DBF\" WHERE F0 LIKE 'LAST%'", rows), BDE_OK);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].substr(0, 4), "LAST");
  DeleteFileA(path.c_str());
}

TEST_F(HostileFiles, NamesAndConversionsAreHandedOutWholeOrRefused) {
  ASSERT_EQ(Sql("CREATE TABLE T (ID INT, NAME CHARACTER(20))"), BDE_OK);
  hBdeCur cur = Open("T");
  ASSERT_NE(cur, 0u);
  char small[5];
  auto refused = [&](uint16_t rc, const char* what) {
    EXPECT_EQ(rc, BDE_INVALIDPARAM) << what;
    EXPECT_STREQ(small, "") << what;
    memset(small, 'x', sizeof small);
  };
  memset(small, 'x', sizeof small);
  uint8_t loss = 7;
  refused(e.BdeAnsiToNative(cur, small, sizeof small, "\xB9\xB9\xB9\xB9\xB9", 0, &loss), "to native");  // "№№№№№"
  EXPECT_EQ(loss, 0);
  refused(e.BdeNativeToAnsi(cur, small, sizeof small, "abcde", 0, &loss), "to ANSI");
  refused(e.BdeGetDirectory(db, small, sizeof small), "folder");
  refused(e.BdeFormFullName(db, "T", nullptr, small, sizeof small), "full name");
  ASSERT_EQ(e.BdeSetNetUserName("LONGNAME"), BDE_OK);
  refused(e.BdeGetNetUserName(small, sizeof small), "user");
  hBdeCur missing = 0;
  EXPECT_EQ(e.BdeOpenTable(db, "MISSING", nullptr, nullptr, nullptr, 0, BDE_READWRITE, BDE_SHARED, BDE_XLT_FIELD, 0,
                           &missing),
            BDE_NOSUCHTABLE);
  refused(e.BdeGetErrorContext(BDE_CTX_TABLE, small, sizeof small), "context");
  // a message is cut to the buffer, never past it
  EXPECT_EQ(e.BdeGetErrorString(BDE_NOSUCHTABLE, small, sizeof small), BDE_OK);
  EXPECT_EQ(strlen(small), 4u);
  char fits[6];
  EXPECT_EQ(e.BdeNativeToAnsi(cur, fits, sizeof fits, "abcde", 0, &loss), BDE_OK);
  EXPECT_STREQ(fits, "abcde");
  Close(cur);
}

// ---------------------------------------------------------- mutations ----

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}
  uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(rng_() % n) : 0; }
  bool OneIn(uint32_t n) { return Below(n) == 0; }
  uint32_t Interesting() {
    static const uint32_t values[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                                      0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 255, 254, 256, 20, 21, 33, 65};
    return values[Below(sizeof values / sizeof values[0])];
  }
  // One change of bytes within [from, to) of the file (clamped to it).
  void Bytes(std::string& s, size_t from, size_t to) {
    to = std::min(to, s.size());
    if (from >= to) from = 0, to = s.size();
    if (s.empty()) return;
    size_t at = from + Below(static_cast<uint32_t>(to - from));
    switch (Below(7)) {
      case 0: s[at] = static_cast<char>(s[at] ^ (1 << Below(8))); break;
      case 1: s[at] = static_cast<char>(Below(256)); break;
      case 2: s[at] = static_cast<char>(Interesting()); break;
      case 3: if (at + 2 <= s.size()) Put16(s, at, static_cast<uint16_t>(Interesting())); break;
      case 4: if (at + 4 <= s.size()) Put32(s, at, Interesting()); break;
      case 5: s.resize(at); break;                                          // cut
      default: s.insert(at, s.substr(from, std::min<size_t>(Below(64) + 1, to - from))); break;  // repeat a piece
    }
  }
  std::mt19937& Rng() { return rng_; }

 private:
  std::mt19937 rng_;
};

// The dBASE file: the header's counts and lengths, the field list (names,
// type letters, widths), the records, and the memo and tag files beside it.
void MutateDbf(Mutator& m, std::string& dbf, std::string& memo, std::string& tags) {
  const size_t header = dbf.size() > 10 ? (static_cast<uint8_t>(dbf[8]) | static_cast<uint8_t>(dbf[9]) << 8) : 32;
  for (uint32_t n = 1 + m.Below(3); n-- > 0;) {
    switch (m.Below(8)) {
      case 0: {  // a count or length of the header
        static const size_t places[] = {4, 8, 10};
        size_t at = places[m.Below(3)];
        if (at == 4) Put32(dbf, at, m.OneIn(2) ? m.Interesting() : m.Below(100));
        else Put16(dbf, at, static_cast<uint16_t>(m.OneIn(2) ? m.Interesting() : m.Below(2000)));
        break;
      }
      case 1: m.Bytes(dbf, 0, 32); break;
      case 2: {  // a field descriptor
        size_t field = 32 + 32 * m.Below(6);
        static const char types[] = "CNFDLMBGI@+0 \0\xFF";
        if (field + 32 > dbf.size()) break;
        switch (m.Below(4)) {
          case 0: dbf[field + 11] = types[m.Below(sizeof types - 1)]; break;
          case 1: dbf[field + 16] = static_cast<char>(m.Interesting()); break;
          case 2: dbf[field + 17] = static_cast<char>(m.Below(40)); break;
          default: dbf[field + m.Below(11)] = static_cast<char>(m.OneIn(3) ? 0 : m.Below(256)); break;
        }
        break;
      }
      case 3: m.Bytes(dbf, 32, header); break;
      case 4: case 5: m.Bytes(dbf, header, dbf.size()); break;
      case 6: m.Bytes(memo, 0, memo.size()); break;
      default: m.Bytes(tags, 0, tags.size()); break;
    }
  }
}

// The Paradox-kind file: its description (field list, indexes, code page)
// and its rows changed by SQL, or its bytes changed anywhere.
std::string MutateParadox(Mutator& m, const std::string& seed) {
  std::string sql;
  auto any = [&]() -> std::string {
    static const char* values[] = {"NULL", "''", "0", "-1", "1", "255", "256", "32767", "-32768", "65535",
                                   "65536", "2147483648", "1e308", "x'00FF'", "'x'", "'1,2'",
                                   "printf('%.300c','n')", "'ID'", "'name'", "65001", "866", "437"};
    return values[m.Below(sizeof values / sizeof values[0])];
  };
  static const char* fieldColumns[] = {"name", "type", "subtype", "units1", "units2", "num"};
  static const char* indexColumns[] = {"id", "name", "is_primary", "is_unique", "fields", "expr"};
  static const char* dataColumns[] = {"ID", "NAME", "DAY", "SUMMA", "QTY", "OK", "CNT", "NOTE", "rowid"};
  static const char* fieldLists[] = {"'1'", "'2,3'", "'1,abc'", "'0'", "'9'", "'99999'", "'-1'", "'1,,2'",
                                     "' 1'", "'1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8'", "'2,'"};
  for (uint32_t n = 1 + m.Below(3); n-- > 0;) {
    switch (m.Below(9)) {
      case 0: sql += std::string("UPDATE bde_fields SET ") + fieldColumns[m.Below(6)] + "=" + any() +
                     " WHERE num=" + std::to_string(1 + m.Below(8)) + ";"; break;
      case 1: sql += "UPDATE bde_fields SET type=" + std::to_string(m.Below(16)) + " WHERE num=" +
                     std::to_string(1 + m.Below(8)) + ";"; break;
      case 2: sql += std::string("UPDATE bde_indexes SET ") + indexColumns[m.Below(6)] + "=" + any() + ";"; break;
      case 3: sql += std::string("UPDATE bde_indexes SET fields=") + fieldLists[m.Below(11)] +
                     (m.OneIn(2) ? " WHERE is_primary=1;" : ";"); break;
      case 4: sql += "UPDATE bde_info SET value=" + any() + " WHERE key='codepage';"; break;
      case 5: sql += std::string("UPDATE data SET ") + dataColumns[m.Below(9)] + "=" + any() +
                     " WHERE rowid=" + std::to_string(1 + m.Below(3)) + ";"; break;
      case 6: {
        static const char* drastic[] = {"DELETE FROM bde_fields WHERE num=8;", "DROP TABLE bde_info;",
                                        "DROP TABLE bde_indexes;", "DELETE FROM data;",
                                        "INSERT INTO bde_fields VALUES(9,'EXTRA',1,0,10,0);",
                                        "INSERT INTO bde_indexes VALUES(7,'SECOND',0,0,'8,1','');",
                                        "DROP INDEX IF EXISTS ix0;", "DROP TABLE data; CREATE TABLE data(ID);",
                                        "INSERT INTO data(rowid, ID) VALUES(9223372036854775807, 5);"};
        sql += drastic[m.Below(sizeof drastic / sizeof drastic[0])];
        break;
      }
      default: break;  // bytes below
    }
  }
  std::string file = sql.empty() ? seed : ChangedBySql(seed, sql);
  if (file.empty()) file = seed;
  if (sql.empty() || m.OneIn(4))
    for (uint32_t n = 1 + m.Below(4); n-- > 0;) m.Bytes(file, m.OneIn(3) ? 0 : 100, file.size());
  return file;
}

// Mutations of one run; LV_FUZZ_MUTATIONS sets every run's count (a long
// run on a developer's machine, a quick one while writing). At full length
// (LV_SOAK) the runs of both kinds make 100,000 together, a tenth of that
// in an ordinary test run: whole files opened anew cost some ten
// milliseconds each under Wine, so most mutations change the files under a
// table that stays open, which the engine re-reads as it would after
// another work place's writes.
uint32_t MutationCount(uint32_t normal) {
  const char* v = getenv("LV_FUZZ_MUTATIONS");
  return v && *v ? static_cast<uint32_t>(strtoul(v, nullptr, 10))
                 : static_cast<uint32_t>(lvtest::SoakRounds(static_cast<int>(normal / 10), static_cast<int>(normal)));
}

// A file changed under a table that is open, as another work place's
// writes (or damage) change it: only the bytes that differ from the last
// content are written, in place.
class FileInPlace {
 public:
  FileInPlace(const std::string& path, const std::string& content)
      : h_(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr)),
        last_(content) {}
  ~FileInPlace() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  bool Open() const { return h_ != INVALID_HANDLE_VALUE; }
  void Put(const std::string& content) {
    if (content == last_) return;
    size_t first = 0;
    const size_t common = std::min(content.size(), last_.size());
    while (first < common && content[first] == last_[first]) ++first;
    size_t end = content.size();
    if (content.size() == last_.size())
      while (end > first && content[end - 1] == last_[end - 1]) --end;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(first);
    SetFilePointerEx(h_, at, nullptr, FILE_BEGIN);
    DWORD written = 0;
    if (end > first) WriteFile(h_, content.data() + first, static_cast<DWORD>(end - first), &written, nullptr);
    if (content.size() != last_.size()) {
      at.QuadPart = static_cast<LONGLONG>(content.size());
      SetFilePointerEx(h_, at, nullptr, FILE_BEGIN);
      SetEndOfFile(h_);
    }
    last_ = content;
  }

 private:
  HANDLE h_;
  std::string last_;
};

class MutatedFiles : public HostileFiles {
 protected:
  // count mutations of whole files, each opened anew: write(i) writes
  // mutation i's files and names the table to open. The first that fails
  // is kept beside the test folders.
  void Opened(const char* kind, uint32_t count, const std::function<std::string(uint32_t)>& write) {
    std::map<uint16_t, uint32_t> results;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < count; ++i) {
      const std::string table = write(i);
      SCOPED_TRACE(std::string(kind) + " mutation " + std::to_string(i));
      ++results[Exercise(table.c_str())];
      if (HasFailure()) {
        CopyFileA((folder + "\\" + table).c_str(), (folder + "\\..\\lvbde_failed_" + table).c_str(), FALSE);
        break;
      }
    }
    Report(kind, "opened, read, re-read and closed", count, results, start);
  }

  // count mutations of the files under a cursor kept open on the table:
  // change(i) changes them, and the table is re-read and read through.
  void UnderAnOpenCursor(const char* kind, const char* table, uint32_t count,
                         const std::function<void(uint32_t)>& change) {
    hBdeCur cur = Open(table);
    ASSERT_NE(cur, 0u);
    std::map<uint16_t, uint32_t> results;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < count; ++i) {
      change(i);
      SCOPED_TRACE(std::string(kind) + " change " + std::to_string(i));
      ++results[Reread(cur)];
      if (HasFailure()) break;
    }
    Close(cur);
    Report(kind, "changed under an open cursor, re-read", count, results, start);
  }

  void Report(const char* kind, const char* how, uint32_t count, const std::map<uint16_t, uint32_t>& results,
              std::chrono::steady_clock::time_point start) {
    const auto took = std::chrono::steady_clock::now() - start;
    std::string line = std::string(kind) + ": " + std::to_string(count) + " mutations " + how + " in " +
                       std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) + " ms;";
    uint32_t good = 0;
    for (auto& [rc, n] : results) {
      char code[16];
      snprintf(code, sizeof code, " 0x%04X", rc);
      line += code + std::string(" x") + std::to_string(n);
      if (rc == BDE_OK || rc == BDE_EOF) good += n;
    }
    printf("%s\n", line.c_str());
    EXPECT_GT(good, count / 20) << "too few mutations are read to test the reading";
  }
};

// The records, the record count and the memo texts of a dBASE file, as a
// file under an open table may change; the header's lengths and the field
// list are read at the open only (they change through the whole files).
void MutateDbfRecords(Mutator& m, std::string& dbf, std::string& memo) {
  const size_t header = static_cast<uint8_t>(dbf[8]) | static_cast<uint8_t>(dbf[9]) << 8;
  for (uint32_t n = 1 + m.Below(3); n-- > 0;) {
    switch (m.Below(5)) {
      case 0: Put32(dbf, 4, m.OneIn(2) ? m.Interesting() : m.Below(100)); break;
      case 1: case 2: m.Bytes(dbf, header, dbf.size()); break;
      default: m.Bytes(memo, 0, memo.size()); break;
    }
  }
}

// Bytes of a Paradox-kind file's pages past the first, with the file's
// change counter moved on so that the engine's SQLite reads them anew.
void MutateParadoxPages(Mutator& m, std::string& file, uint32_t change) {
  const size_t page = (static_cast<uint8_t>(file[16]) << 8 | static_cast<uint8_t>(file[17])) == 1
                          ? 65536 : (static_cast<uint8_t>(file[16]) << 8 | static_cast<uint8_t>(file[17]));
  for (uint32_t n = 1 + m.Below(4); n-- > 0;) m.Bytes(file, std::min(page, file.size() - 1), file.size());
  if (file.size() >= 28) {
    file[24] = static_cast<char>(change >> 24);
    file[25] = static_cast<char>(change >> 16);
    file[26] = static_cast<char>(change >> 8);
    file[27] = static_cast<char>(change | 1);
  }
}

TEST_F(MutatedFiles, DbaseFilesAreRefusedOrReadSafely) {
  std::string dbf, memo, tags;
  DbfSeed(dbf, memo, tags);
  ASSERT_FALSE(dbf.empty());
  ASSERT_FALSE(memo.empty());
  ASSERT_FALSE(tags.empty());
  Mutator m(20261214);
  Opened("dBASE", MutationCount(1200), [&](uint32_t) {
    std::string d = dbf, n = memo, t = tags;
    MutateDbf(m, d, n, t);
    WriteBytes(folder + "\\FUZZ.DBF", d);
    WriteBytes(folder + "\\FUZZ.DBT", n);
    WriteBytes(folder + "\\FUZZ.TAG", t);
    return std::string("FUZZ.DBF");
  });
  WriteBytes(folder + "\\LIVE.DBF", dbf);
  WriteBytes(folder + "\\LIVE.DBT", memo);
  FileInPlace table(folder + "\\LIVE.DBF", dbf), memoFile(folder + "\\LIVE.DBT", memo);
  ASSERT_TRUE(table.Open() && memoFile.Open());
  UnderAnOpenCursor("dBASE", "LIVE.DBF", MutationCount(92300), [&](uint32_t) {
    std::string d = dbf, n = memo;
    MutateDbfRecords(m, d, n);
    table.Put(d);
    memoFile.Put(n);
  });
}

TEST_F(MutatedFiles, ParadoxFilesAreRefusedOrReadSafely) {
  const std::string seed = ParadoxSeed();
  ASSERT_FALSE(seed.empty());
  Mutator m(1251);
  Opened("Paradox", MutationCount(1000), [&](uint32_t) {
    WriteBytes(folder + "\\FUZZ.DB", MutateParadox(m, seed));
    return std::string("FUZZ.DB");
  });
  WriteBytes(folder + "\\LIVE.DB", seed);
  FileInPlace table(folder + "\\LIVE.DB", seed);
  ASSERT_TRUE(table.Open());
  UnderAnOpenCursor("Paradox", "LIVE.DB", MutationCount(5500), [&](uint32_t i) {
    std::string file = seed;
    MutateParadoxPages(m, file, 1000 + i);
    table.Put(file);
  });
}

}  // namespace
