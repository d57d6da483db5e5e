// dBASE tables are real .DBF files: written through the cursor and SQL, read
// back byte for byte, and open in Debian's independent reader (a host test).
#include "tests/bde/bde_fixture.h"
#include "outside/bde/dbase_table_file.h"
#include <cstdio>

using namespace bde_test;

namespace {

class DbfTest : public EngineTest {};

std::string ReadFile(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return {};
  std::string s;
  char b[4096];
  size_t n;
  while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
  fclose(f);
  return s;
}

TEST_F(DbfTest, WritesADbaseFileWithMemoThatReadsBackExactly) {
  ASSERT_EQ(Sql("CREATE TABLE \"EXCH.DBF\" (CODE CHARACTER(8), NAME CHARACTER(20), SUMMA NUMERIC(12,2), "
                "DAY DATE, OK BOOLEAN, NOTE BLOB)"), BDE_OK);
  hBdeCur cur = Open("EXCH.DBF");
  BdeCursorProps p{};
  e.BdeGetCursorProps(cur, &p);
  EXPECT_STREQ(p.driverType, "DBASE");
  std::vector<uint8_t> buf(p.recordSize);
  e.BdeInitRecord(cur, buf.data());
  e.BdePutField(cur, 1, buf.data(), "60");
  e.BdePutField(cur, 2, buf.data(), "\x8F\xE0\xA8\xE5\xAE\xA4");  // "Приход" in cp866, as the program puts it
  double sum = 1234.5;
  e.BdePutField(cur, 3, buf.data(), &sum);
  int32_t day = Date(5, 1, 2024);
  e.BdePutField(cur, 4, buf.data(), &day);
  int16_t ok = 1;
  e.BdePutField(cur, 5, buf.data(), &ok);
  e.BdePutBlob(cur, buf.data(), 6, 0, 4, "memo");
  ASSERT_EQ(e.BdeInsertRecord(cur, BDE_NOLOCK, buf.data()), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO \"EXCH.DBF\" (CODE, SUMMA, OK) VALUES ('61', 2, 'F')"), BDE_OK);
  Close(cur);

  std::string file = ReadFile(folder + "\\EXCH.DBF");
  ASSERT_GT(file.size(), 32u);
  EXPECT_EQ(static_cast<uint8_t>(file[0]), 0x83);                // dBASE III with memo
  EXPECT_EQ(static_cast<uint8_t>(file[4]), 2);                   // two records
  EXPECT_EQ(static_cast<uint8_t>(file[29]), 0x65);               // cp866
  size_t header = static_cast<uint8_t>(file[8]) | (static_cast<uint8_t>(file[9]) << 8);
  EXPECT_EQ(file.substr(header, 1 + 8 + 20 + 12 + 8 + 1),
            std::string(" 60      \x8F\xE0\xA8\xE5\xAE\xA4              ") + "     1234.50" + "20240105" + "T");
  EXPECT_EQ(file.back(), '\x1A');

  std::vector<std::string> rows;
  ASSERT_EQ(Query("SELECT CODE, SUMMA, DAY, OK FROM \"EXCH.DBF\" WHERE SUMMA > 100", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"60|1234.5|05.01.2024|T"});

  // untranslated reading gives a number field's own text
  cur = Open("EXCH.DBF");
  ASSERT_EQ(e.BdeSetProp(cur, BDE_PROP_CUR_XLTMODE, BDE_XLT_NONE), BDE_OK);
  ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  char text[40] = {};
  e.BdeGetField(cur, 3, buf.data(), text, nullptr);
  EXPECT_STREQ(text, "     1234.50");
  uint32_t size = 0;
  e.BdeGetBlobSize(cur, buf.data(), 6, &size);
  EXPECT_EQ(size, 4u);
  Close(cur);

  // kept for the host-side check with python3-dbfread
  CopyFileA((folder + "\\EXCH.DBF").c_str(), (ProgramFolder() + "\\bde_exchange_sample.dbf").c_str(), FALSE);
  CopyFileA((folder + "\\EXCH.DBT").c_str(), (ProgramFolder() + "\\bde_exchange_sample.dbt").c_str(), FALSE);
}

TEST_F(DbfTest, DeletedRecordsDisappearAndPackRemovesThem) {
  ASSERT_EQ(Sql("CREATE TABLE \"W.DBF\" (N NUMERIC(5,0))"), BDE_OK);
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(Sql("INSERT INTO \"W.DBF\" (N) VALUES (" + std::to_string(i) + ")"), BDE_OK);
  ASSERT_EQ(Sql("DELETE FROM \"W.DBF\" WHERE N=2"), BDE_OK);
  std::vector<std::string> rows;
  ASSERT_EQ(Query("SELECT N FROM \"W.DBF\"", rows), BDE_OK);
  EXPECT_EQ(rows, (std::vector<std::string>{"1", "3"}));
  ASSERT_EQ(e.BdePackTable(db, 0, "W.DBF", "DBASE", 0), BDE_OK);
  EXPECT_EQ(static_cast<uint8_t>(ReadFile(folder + "\\W.DBF")[4]), 2);
}

// Copies and restores of a data folder know a dBASE table by its header,
// whatever its name: a table the engine made under another extension (with
// every kind of field and its memo) is one; its memo file, a Paradox-kind
// table, a text and a header cut short are not.
TEST_F(DbfTest, ATableFileIsKnownByItsHeaderWhateverItsName) {
  ASSERT_EQ(e.BdeSetProp(db, BDE_PROP_DB_DEFAULTDRIVER, static_cast<uint32_t>(reinterpret_cast<uintptr_t>("DBASE"))),
            BDE_OK);
  ASSERT_EQ(Sql("CREATE TABLE \"K.DAT\" (CODE CHARACTER(8), SUMMA NUMERIC(12,2), DAY DATE, OK BOOLEAN, NOTE BLOB)"),
            BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO \"K.DAT\" (CODE, SUMMA, NOTE) VALUES ('60', 12.5, 'memo')"), BDE_OK);
  ASSERT_EQ(Sql("CREATE TABLE \"P.DB\" (ID INTEGER)"), BDE_OK);
  const std::string table = ReadFile(folder + "\\K.DAT");
  ASSERT_GT(table.size(), 65u);
  const auto write = [&](const char* name, const std::string& bytes) {
    FILE* f = fopen((folder + "\\" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  };
  write("CUT.DAT", table.substr(0, 40));
  write("NOTE.TXT", "[Base]\r\nName=Demo\r\n" + std::string(80, ' '));
  write("EMPTY.DAT", "");
  WIN32_FIND_DATAA memo{};
  HANDLE search = FindFirstFileA((folder + "\\K.DBT").c_str(), &memo);
  ASSERT_NE(search, INVALID_HANDLE_VALUE) << "the table's memo";
  FindClose(search);
  const struct {
    const char* Name;
    bool Table;
  } cases[] = {{"K.DAT", true}, {"K.DBT", false}, {"P.DB", false}, {"CUT.DAT", false},
               {"NOTE.TXT", false}, {"EMPTY.DAT", false}, {"MISSING.DAT", false}};
  for (const auto& c : cases) EXPECT_EQ(bde::IsDbaseTableFile(folder + "\\" + c.Name), c.Table) << c.Name;
}

}  // namespace
