// dBASE tables are written in place, record by record; a unit of work on
// them is whole all the same. A unit that fails takes back what it wrote; a
// writer that died leaves a journal beside the tables that the next opener
// plays back. The journals lie in a shared folder: hand-made and mutated
// ones are played back within their own folder's tables or not at all.
#include "tests/bde/bde_fixture.h"
#include <cstdio>
#include <random>

using namespace bde_test;

namespace {

std::string FileBytes(const std::string& path) {
  std::string s;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    fclose(f);
  }
  return s;
}

void PutFileBytes(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

void Le32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}

uint32_t Fnv1a(const std::string& s, size_t from, size_t to) {
  uint32_t h = 2166136261u;
  for (size_t i = from; i < to; ++i) h = (h ^ static_cast<uint8_t>(s[i])) * 16777619u;
  return h;
}

// A journal entry as the layout in the engine's dbf_undo.h gives it.
std::string UndoEntry(uint8_t kind, const std::string& name, uint32_t recno, const std::string& before,
                      const std::string& after) {
  std::string body;
  body += static_cast<char>(kind);
  body += static_cast<char>(name.size());
  body += name;
  Le32(body, recno);
  body += static_cast<char>(after.size() & 0xFF);
  body += static_cast<char>(after.size() >> 8);
  if (kind == 1) body += before;
  body += after;
  Le32(body, Fnv1a(body, 1, body.size()));
  std::string entry;
  Le32(entry, static_cast<uint32_t>(body.size()));
  return entry + body;
}

std::string UndoHeader() { return std::string("LVDBUNDO\x01\0\0\0\0\0\0\0", 16); }

constexpr char kJournalName[] = "LVUNDO-00000000DEADBEEF.DBU";

class DbfUndoTest : public EngineTest {
 protected:
  // T.DBF: ID NUMERIC(4,0), NAME CHARACTER(10); records of 15 bytes.
  void MakeTable(int rows) {
    ASSERT_EQ(Sql("CREATE TABLE \"T.DBF\" (ID NUMERIC(4,0), NAME CHARACTER(10))"), BDE_OK);
    for (int id = 1; id <= rows; ++id)
      ASSERT_EQ(Sql("INSERT INTO \"T.DBF\" (ID, NAME) VALUES (" + std::to_string(id) + ", 'n" + std::to_string(id) +
                    "')"),
                BDE_OK);
  }
  std::string Path(const char* name) const { return folder + "\\" + name; }
  // The physical record (deletion flag first) as the file holds it.
  std::string Record(uint32_t recno) {
    const std::string file = FileBytes(Path("T.DBF"));
    const size_t header = static_cast<uint8_t>(file[8]) | static_cast<uint8_t>(file[9]) << 8;
    return file.substr(header + (recno - 1) * 15, 15);
  }
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    EXPECT_EQ(Query(sql, rows), BDE_OK) << sql;
    return rows;
  }
  // A fresh database handle opens the table, as the next work place would.
  uint16_t OpenAfresh() {
    hBdeDb fresh = 0;
    EXPECT_EQ(e.BdeOpenDatabase(nullptr, nullptr, BDE_READWRITE, BDE_SHARED, &fresh), BDE_OK);
    e.BdeSetDirectory(fresh, folder.c_str());
    hBdeCur cur = 0;
    const uint16_t rc = e.BdeOpenTable(fresh, "T.DBF", nullptr, nullptr, nullptr, 0, BDE_READWRITE, BDE_SHARED,
                                       BDE_XLT_FIELD, 0, &cur);
    if (cur) e.BdeCloseCursor(&cur);
    e.BdeCloseDatabase(&fresh);
    return rc;
  }
};

// Taken back: a transaction's changes, deletions and additions at its
// rollback, and a statement refused half way (a number too wide for its
// field on the third row) on its own. The rows read as before, and no
// journal stays.
TEST_F(DbfUndoTest, AUnitThatFailsTakesBackEveryRecordItWrote) {
  MakeTable(4);
  const std::vector<std::string> before = Rows("SELECT ID, NAME FROM \"T.DBF\"");
  ASSERT_EQ(e.BdeBeginTran(db), BDE_OK);
  ASSERT_EQ(Sql("UPDATE \"T.DBF\" SET NAME = 'changed' WHERE ID <= 2"), BDE_OK);
  ASSERT_EQ(Sql("DELETE FROM \"T.DBF\" WHERE ID = 3"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO \"T.DBF\" (ID, NAME) VALUES (9, 'added')"), BDE_OK);
  ASSERT_EQ(Sql("UPDATE \"T.DBF\" SET NAME = 'twice' WHERE ID = 1"), BDE_OK);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM \"T.DBF\" WHERE NAME IN ('changed', 'twice', 'added')"),
            std::vector<std::string>{"3"});
  ASSERT_EQ(e.BdeRollbackTran(db), BDE_OK);
  EXPECT_EQ(Rows("SELECT ID, NAME FROM \"T.DBF\""), before);

  EXPECT_NE(Sql("UPDATE \"T.DBF\" SET ID = CASE WHEN ID = 3 THEN 123456 ELSE ID + 10 END"), BDE_OK);
  EXPECT_EQ(Rows("SELECT ID, NAME FROM \"T.DBF\""), before);
  WIN32_FIND_DATAA found{};
  HANDLE left = FindFirstFileA(Path("LVUNDO-*.DBU").c_str(), &found);
  EXPECT_EQ(left, INVALID_HANDLE_VALUE) << found.cFileName;
  if (left != INVALID_HANDLE_VALUE) FindClose(left);
}

// A dead writer's journal, made by hand after the layout: the next opener
// puts back a record that still holds what the unit wrote, marks deleted
// one the unit appended, leaves a record written since by somebody else,
// passes over entries taken back and names outside the folder, and removes
// the journal. A journal whose writer lives (its lock held) is left alone.
TEST_F(DbfUndoTest, ADeadWritersJournalIsPlayedBackWithinItsFolder) {
  MakeTable(3);
  const std::string one = Record(1), two = Record(2), three = Record(3);
  const std::string outside = folder + "_outside.DBF";
  const std::string outsideBytes = FileBytes(Path("T.DBF"));
  PutFileBytes(outside, outsideBytes);
  std::string changedOne = one, changedTwo = two;
  changedOne.replace(5, 10, "unit      ");
  changedTwo.replace(5, 10, "unit      ");
  // what the unit wrote: record 1 changed; record 2 changed and then again
  // by another work place; record 3 appended
  std::string journal = UndoHeader();
  journal += UndoEntry(1, "T.DBF", 1, one, Record(1));            // the table holds what it held: no change
  journal += UndoEntry(1, "T.DBF", 2, two, changedTwo);           // overwritten since: left
  journal += UndoEntry(2, "T.DBF", 3, "", three);                 // appended: marked deleted
  journal += UndoEntry(0, "T.DBF", 1, one, one);                  // taken back already
  journal += UndoEntry(1, "..\\" + outside.substr(outside.find_last_of('\\') + 1), 1, std::string(15, ' '),
                       outsideBytes.substr(static_cast<uint8_t>(outsideBytes[8]), 15));
  journal += UndoEntry(1, outside, 1, std::string(15, ' '), outsideBytes.substr(static_cast<uint8_t>(outsideBytes[8]), 15));
  journal += UndoEntry(1, "T.DBF", 1, one, changedOne);           // last: record 1 goes back to `one`
  ASSERT_EQ(Sql("UPDATE \"T.DBF\" SET NAME = 'unit' WHERE ID = 1"), BDE_OK);
  ASSERT_EQ(Record(1), changedOne);
  PutFileBytes(Path(kJournalName), journal);

  // held by a live writer: not played back
  HANDLE live = CreateFileA(Path(kJournalName).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(live, INVALID_HANDLE_VALUE);
  OVERLAPPED at{};
  at.OffsetHigh = 1u << 8;  // the writer's byte, 2^40
  ASSERT_TRUE(LockFileEx(live, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
  ASSERT_EQ(OpenAfresh(), BDE_OK);
  EXPECT_EQ(Record(1), changedOne);
  EXPECT_EQ(FileBytes(Path(kJournalName)), journal);
  CloseHandle(live);

  ASSERT_EQ(OpenAfresh(), BDE_OK);
  EXPECT_EQ(Record(1), one);
  EXPECT_EQ(Record(2), two);
  EXPECT_EQ(Record(3), "*" + three.substr(1));
  EXPECT_EQ(FileBytes(outside), outsideBytes);
  EXPECT_EQ(GetFileAttributesA(Path(kJournalName).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Rows("SELECT ID FROM \"T.DBF\""), (std::vector<std::string>{"1", "2"}));
  DeleteFileA(outside.c_str());
}

// Mutations of a dead writer's journal (its bytes, its lengths, cut short,
// pieces repeated): the table opens every time, and nothing outside the
// table's records changes - the file beside the folder least of all.
TEST_F(DbfUndoTest, MutatedJournalsArePlayedBackSafelyOrNotAtAll) {
  MakeTable(3);
  const std::string table = FileBytes(Path("T.DBF"));
  const std::string outside = folder + "_outside.DBF";
  PutFileBytes(outside, table);
  std::string changed = Record(2);
  changed.replace(5, 10, "unit      ");
  std::string seed = UndoHeader();
  seed += UndoEntry(1, "T.DBF", 2, Record(2), changed);
  seed += UndoEntry(2, "T.DBF", 3, "", Record(3));
  seed += UndoEntry(1, "..\\" + outside.substr(outside.find_last_of('\\') + 1), 1, Record(1), Record(1));
  std::mt19937 rng(20270105);
  const char* v = getenv("LV_FUZZ_MUTATIONS");
  const uint32_t count = v && *v ? static_cast<uint32_t>(strtoul(v, nullptr, 10)) : 200;
  for (uint32_t i = 0; i < count; ++i) {
    std::string journal = seed;
    for (uint32_t n = 1 + rng() % 3; n-- > 0;) {
      const size_t at = rng() % journal.size();
      switch (rng() % 5) {
        case 0: journal[at] = static_cast<char>(journal[at] ^ (1 << (rng() % 8))); break;
        case 1: journal[at] = static_cast<char>(rng()); break;
        case 2: journal.resize(at); break;
        case 3: journal.insert(at, journal.substr(rng() % journal.size(), 1 + rng() % 40)); break;
        default: {  // a length or number made extreme
          static const uint32_t extremes[] = {0, 1, 0xFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF};
          for (int b = 0; b < 4 && at + b < journal.size(); ++b)
            journal[at + b] = static_cast<char>(extremes[rng() % 7] >> (8 * b));
        }
      }
    }
    if (journal.empty()) journal = "x";
    PutFileBytes(Path("T.DBF"), table);
    PutFileBytes(Path(kJournalName), journal);
    SCOPED_TRACE("mutation " + std::to_string(i));
    ASSERT_EQ(OpenAfresh(), BDE_OK);
    const std::string now = FileBytes(Path("T.DBF"));
    ASSERT_EQ(now.size(), table.size());
    const size_t header = static_cast<uint8_t>(table[8]) | static_cast<uint8_t>(table[9]) << 8;
    EXPECT_EQ(now.substr(0, header), table.substr(0, header));
    EXPECT_EQ(now.substr(header, 15), table.substr(header, 15));  // record 1: no entry names it
    ASSERT_EQ(FileBytes(outside), table);
  }
  DeleteFileA(outside.c_str());
}

}  // namespace
