// The demo database in a folder with a Cyrillic name: session, database
// handle, tables created, checked, written and read there.
#include <memory>

#include "core/utf8_text_stream.h"
#include "db/engine/bde_session.h"
#include "tests/db/db_fixture.h"
#include "tests/db/test_tables.h"

using namespace db_test;

namespace {
class CyrillicFolder : public DbTest {};
}  // namespace

TEST_F(CyrillicFolder, TheDemoDatabaseWorksInAFolderWithARussianName) {
  // The path is in 1251 bytes for the ANSI file functions. Ё lies outside the unbroken run of the
  // other Russian letters in that code page.
  std::string demo = FreshFolder(Utf8ToAnsi("Демо база Ёлка"));
  ASSERT_TRUE(FileExists(demo));
  hBdeDb demoDb = 0;
  // This is a second handle, beside the one the fixture opened on its own folder.
  ASSERT_TRUE(OpenDatabaseHandle(demoDb, ShortStr(demo), false));
  InstallCountingIds(1);
  {
    // The inner block closes both tables before their files are looked for and the journal is
    // opened again.
    TSampleTable journal(demoDb, "HOZOP", kTableCreateIfMissing);
    ASSERT_TRUE(journal.Construct()) << (Boxes.empty() ? "" : Boxes[0].Text);
    TSampleTable exchange(demoDb, "EXCH", kTableCreateIfMissing | kTableDbase | kTableDirect, false);
    ASSERT_TRUE(exchange.Construct());
    TSampleRecord record;
    record.Values.Name = ShortStr(Utf8ToAnsi("Проводка"));
    record.Values.Sum = 12345;
    ASSERT_EQ(journal.AppendRecord(&record), kInsertOk);
    TSampleRecord line;
    line.Values.Name = ShortStr(Utf8ToAnsi("Счёт"));
    exchange.SetOwnNumbering(true);
    ASSERT_EQ(exchange.AppendRecord(&line), kInsertOk);
  }
  EXPECT_TRUE(FileExists(demo + "\\HOZOP.DB"));
  EXPECT_TRUE(FileExists(demo + "\\EXCH.DBF"));
  // opened again: the structure is what the definitions ask for
  TSampleTable journal(demoDb, "HOZOP", 0);
  // Without the create flag, success here means that the table made above was found.
  ASSERT_TRUE(journal.Construct());
  EXPECT_TRUE(journal.IsStructureOk());
  std::unique_ptr<TDbRecord> read(journal.FirstRecord());
  ASSERT_TRUE(read);
  EXPECT_EQ(static_cast<TSampleRecord&>(*read).Values.Name.Str(), Utf8ToAnsi("Проводка"));
  EXPECT_EQ(static_cast<TSampleRecord&>(*read).Values.Sum, 12345);
  // The table has to be closed by hand, because its destructor would run only after the database
  // handle is gone.
  journal.Close();
  CloseDatabaseHandle(demoDb);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0].Text;
}
