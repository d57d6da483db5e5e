// Table structure: field definitions against existing fields, creation and
// replacement, missing fields added after a backup and a question, tables
// that differ opened read-only, and indexes made from the definitions.
#include <memory>

#include "core/utf8_text_stream.h"
#include "db/engine/bde_engine.h"
#include "db/engine/table_structure.h"
#include "db/tables/sql_literal.h"
#include "tests/db/db_fixture.h"
#include "tests/db/test_tables.h"

using namespace db_test;

namespace {

// Checks how field definitions are compared with, turned into and applied to tables the engine
// holds. The definition tests work on descriptors alone; the fixture tests make a table by SQL or
// through TSampleTable, open it again and look at its fields, files, cursors and rows. Message
// boxes are recorded in Boxes and answered from BoxAnswers, so a test clears the one and fills the
// other before the step it judges. The last tests cover the SQL text helpers, with the LIKE
// patterns run against real rows.
class Structure : public DbTest {
 protected:
  // The Paradox tables whose names start with the prefix.
  std::vector<std::string> FilesStartingWith(const std::string& prefix) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\" + prefix + "*").c_str(), &fd);
    // No match at all gives the invalid handle, which must not reach FindNextFileA or FindClose.
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      std::string n = fd.cFileName;
      // The length test comes first because size() - 3 would wrap round for a shorter name and
      // make substr throw.
      if (n.size() > 3 && n.substr(n.size() - 3) == ".DB") names.push_back(n);  // tables, not their journals
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
  }
};

// Starts from a zeroed descriptor, so whatever is not set here, fieldNum among it, is 0. The width
// goes to units1 and the decimals to units2: DECIMAL(20,2) is made from 20 and 2.
BdeFieldDesc Desc(const char* name, uint16_t type, int16_t width, int16_t decimals = 0, uint16_t subType = 0) {
  BdeFieldDesc f{};
  strncpy(f.name, name, BDE_MAXNAME);
  f.fieldType = type;
  f.units1 = width;
  f.units2 = decimals;
  f.subType = subType;
  return f;
}

}  // namespace

TEST(FieldDefs, StringWidthRangesAndExactMatches) {
  // This definition takes widths from 101 to 255 with both ends included, so 100 and 256 just
  // miss. The name must agree in case as well, and a fitting width does not make up for another
  // type.
  std::unique_ptr<TFieldDef> ranged(NewStringFieldDef("NAME", 200, 101, nullptr, 0, 255));
  struct Case { const char* name; uint16_t type; int16_t width; bool match; };
  const Case cases[] = {{"NAME", BDE_FLD_STRING, 200, true},  {"NAME", BDE_FLD_STRING, 101, true},
                        {"NAME", BDE_FLD_STRING, 255, true},  {"NAME", BDE_FLD_STRING, 100, false},
                        {"NAME", BDE_FLD_STRING, 256, false}, {"name", BDE_FLD_STRING, 200, false},
                        {"NAME", BDE_FLD_INT32, 200, false}};
  for (const Case& c : cases) EXPECT_EQ(FieldMatchesDef(*ranged, Desc(c.name, c.type, c.width)), c.match) << c.width;
  // With both limits at 10 the range shrinks to one width, and 11 is refused.
  std::unique_ptr<TFieldDef> exact(NewStringFieldDef("CODE", 10, 10, nullptr, 0, 10));
  EXPECT_TRUE(FieldMatchesDef(*exact, Desc("CODE", BDE_FLD_STRING, 10)));
  EXPECT_FALSE(FieldMatchesDef(*exact, Desc("CODE", BDE_FLD_STRING, 11)));
}

TEST(FieldDefs, ListsAreBuiltFrontFirstAndConsumed) {
  TFieldDef* list = NewFieldDef("MEMO", BDE_FLD_BLOB, 0, nullptr, 0, 0);
  // Each new definition is put before the list passed to it, so NO, made last, becomes the first
  // field and MEMO the second.
  list = NewFieldDef("NO", BDE_FLD_INT32, 0, list, kFieldAutoIncrement | kFieldIsKey, 0);
  std::vector<BdeFieldDesc> descs;
  uint16_t memo = 0;
  bool autoInc = false;
  ShortStr key;
  // The conversion takes the list over and leaves the pointer null, so nothing remains here to
  // free. Field numbers count from 1, which is why the blob in descs[1] is reported as memo field
  // 2.
  ASSERT_TRUE(FieldDefsToEngine(list, descs, memo, autoInc, key));
  EXPECT_EQ(list, nullptr);
  ASSERT_EQ(descs.size(), 2u);
  EXPECT_STREQ(descs[0].name, "NO");
  EXPECT_EQ(descs[0].subType, BDE_SUBTYPE_AUTOINC);
  EXPECT_EQ(descs[1].fieldNum, 2);
  EXPECT_EQ(memo, 2);
  EXPECT_TRUE(autoInc);
  EXPECT_EQ(key.Str(), "NO");
}

TEST_F(Structure, SqlTypesOfFields) {
  struct Case { BdeFieldDesc field; bool autoInc; const char* sql; };
  // The flag decides only how an autoincrement field is named: the same INT32 descriptor gives
  // AUTOINC with it and plain INT without it.
  const Case cases[] = {
      {Desc("A", BDE_FLD_STRING, 40), true, "CHARACTER(40)"}, {Desc("A", BDE_FLD_DATE, 0), true, "DATE"},
      {Desc("A", BDE_FLD_LOGICAL, 0), true, "BOOLEAN"},       {Desc("A", BDE_FLD_INT16, 0), true, "SMALLINT"},
      {Desc("A", BDE_FLD_UINT32, 0), true, "INT"},            {Desc("A", BDE_FLD_FLOAT, 15, 3), true, "NUMERIC(15,3)"},
      {Desc("A", BDE_FLD_BCD, 20, 2), true, "DECIMAL(20,2)"},
      {Desc("A", BDE_FLD_INT32, 0, 0, BDE_SUBTYPE_AUTOINC), true, "AUTOINC"},
      {Desc("A", BDE_FLD_INT32, 0, 0, BDE_SUBTYPE_AUTOINC), false, "INT"},
  };
  for (const Case& c : cases) {
    ShortStr sql;
    EXPECT_TRUE(SqlTypeOfField(c.field, sql, c.autoInc));
    EXPECT_EQ(sql.Str(), c.sql);
  }
  ShortStr sql;
  // A type without an SQL name is told by the return value.
  EXPECT_FALSE(SqlTypeOfField(Desc("A", BDE_FLD_BYTES, 8), sql, true));
}

TEST_F(Structure, AnExistingParadoxTableIsReplacedOnlyWhenAsked) {
  std::vector<BdeFieldDesc> fields = {Desc("ID", BDE_FLD_INT32, 0), Desc("NAME", BDE_FLD_STRING, 20)};
  ASSERT_TRUE(CreateTableFromDefs(kDriverParadox, db, "KEEP", false, fields));
  ASSERT_EQ(Sql("INSERT INTO KEEP (ID, NAME) VALUES (1, 'a')"), BDE_OK);
  // Without the replace flag a second creation fails, and the row inserted before shows that the
  // table was not emptied on the way.
  EXPECT_FALSE(CreateTableFromDefs(kDriverParadox, db, "KEEP", false, fields));
  EXPECT_EQ(Boxes.size(), 1u) << "the engine's 'table exists' is reported";
  EXPECT_EQ(Rows("SELECT ID FROM KEEP").size(), 1u);
  Boxes.clear();
  // With the flag the same call succeeds silently, and the old row goes with the old table.
  EXPECT_TRUE(CreateTableFromDefs(kDriverParadox, db, "KEEP", true, fields));
  EXPECT_TRUE(Rows("SELECT ID FROM KEEP").empty());
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(Structure, MissingFieldsAreAddedAfterABackupWhenTheUserAgrees) {
  // This table has two of the sample's seven fields, so the question must name the other five.
  ASSERT_EQ(Sql("CREATE TABLE \"OLD\" (ID INT, NAME CHARACTER(40))"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO OLD (ID, NAME) VALUES (7, 'seven')"), BDE_OK);
  {
    // No answer is queued, and the question then does not count as agreed. The block ends this
    // object before the table is opened a second time.
    TSampleTable refused(db, "OLD", kTableDirect, false);
    EXPECT_FALSE(refused.Construct());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].Text.find("DAY, SUM, QTY, FLAG, CNT"), std::string::npos) << Boxes[0].Text;
  }
  EXPECT_EQ(FilesStartingWith("OLD").size(), 1u) << "refused: no backup, no change";
  Boxes.clear();
  // The queued yes lets the same opening go through: first the copy, then the five fields, which
  // gives 7 descriptors and a second .DB file.
  BoxAnswers = {IDYES};
  TSampleTable table(db, "OLD", kTableDirect, false);
  ASSERT_TRUE(table.Construct());
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(table.FieldDescs.size(), 7u);
  EXPECT_EQ(FilesStartingWith("OLD").size(), 2u) << "the backup copy beside the table";
  EXPECT_EQ(Rows("SELECT ID, NAME FROM OLD"), std::vector<std::string>{"7|seven"}) << "the data stay";
}

TEST_F(Structure, ATableWithAnExtraFieldOpensReadOnlyAsNotMatching) {
  {
    // The block destroys this object before ALTER TABLE changes the table under it.
    TSampleTable made(db, "WIDE", kTableCreateIfMissing, false);
    ASSERT_TRUE(made.Construct());
    EXPECT_TRUE(made.IsStructureOk());
  }
  ASSERT_EQ(Sql("ALTER TABLE WIDE ADD EXTRA INT"), BDE_OK);
  // An extra field is no reason to ask or to alter anything: the table opens, but only for
  // reading.
  TSampleTable table(db, "WIDE", 0, false);
  ASSERT_TRUE(table.Construct());
  EXPECT_FALSE(table.IsStructureOk());
  EXPECT_TRUE(table.IsOpenReadOnly());
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(Structure, CreatedTablesGetTheirIndexesAndTellWhenNotAsked) {
  // With kTableNoOpen the test calls Open itself; true lets it create the missing table, and the
  // one box tells the user so.
  TSampleTable table(db, "IDX", kTableNoOpen);
  ASSERT_TRUE(table.Open(true));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, Utf8ToAnsi("Создана таблица IDX"));
  EXPECT_NE(table.Cursors[0], 0u);
  EXPECT_NE(table.Cursors[1], 0u);
  EXPECT_NE(table.Cursors[2], 0u);
  EXPECT_EQ(table.IndexNames[0].Str(), "IDX.PX");
  EXPECT_EQ(table.IndexNames[2].Str(), "NAME");
  EXPECT_EQ(table.KeyFieldNumber, 1);
  Boxes.clear();
  table.Close();
  // Open(false) must find the table and its indexes in place, so no second message appears.
  ASSERT_TRUE(table.Open(false)) << "opened again with the indexes it has";
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(Structure, PackKeepsTheRecordsThatRemain) {
  // The IDs run 1, 2, 3, so key 2 below is the middle record and packing has to keep one on either
  // side of it.
  InstallCountingIds(1);
  TSampleTable table(db, "PACK", kTableCreateIfMissing);
  ASSERT_TRUE(table.Construct());
  for (int i = 0; i < 3; ++i) {
    TSampleRecord r;
    ASSERT_EQ(table.AppendRecord(&r), kInsertOk);
  }
  std::unique_ptr<TDbRecord> second(table.FindByKey(2, 0));
  ASSERT_TRUE(second);
  ASSERT_TRUE(table.DeleteRecord(*second, true));
  EXPECT_TRUE(table.PackTableObject());
  EXPECT_EQ(table.GetRecordCount(), 2u);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(Structure, IndexesTheTableLacksAreBuiltWhenItOpens) {
  // All seven fields are there, so the structure matches and only the indexes are left to build.
  ASSERT_EQ(Sql("CREATE TABLE \"NOIDX\" (ID INT, NAME CHARACTER(40), DAY DATE, SUM DECIMAL(20,2), "
                "QTY NUMERIC(15,3), FLAG BOOLEAN, CNT SMALLINT)"),
            BDE_OK);
  TSampleTable table(db, "NOIDX", 0);
  ASSERT_TRUE(table.Construct());
  EXPECT_NE(table.Cursors[1], 0u);
  EXPECT_NE(table.Cursors[2], 0u);
  EXPECT_TRUE(Boxes.empty());
}

TEST(SqlTexts, QuotesLikePatternsAndCountedRows) {
  // The double quote is preferred, the single one serves text that contains it, and 0 means that
  // neither can enclose the text.
  EXPECT_EQ(PickQuoteChar("plain"), '"');
  EXPECT_EQ(PickQuoteChar("say \"hi\""), '\'');
  EXPECT_EQ(PickQuoteChar("it's \"x\""), 0);
  EXPECT_EQ(DoubleSingleQuotes("O'Brien's"), "O''Brien''s");
  EXPECT_EQ(DoubleSingleQuotes(std::string(200, '\'')), std::string(400, '\''));  // never cut
  // Starts as true so that the check below proves the call itself cleared it.
  bool escaped = true;
  EXPECT_EQ(WildcardToLike("AB*C*", escaped), "AB%C%");
  EXPECT_FALSE(escaped);
}

// "*" is a mask's only wildcard: "%", "_" and "\\" in it stand for themselves.
TEST_F(Structure, LikePatternsOfMasksMatchPercentAndUnderscoreLiterally) {
  ASSERT_EQ(Sql("CREATE TABLE \"MASKS\" (NAME CHARACTER(10))"), BDE_OK);
  // The values come with lookalikes: if "%" or "_" kept its wildcard meaning, "50" or "5a" would
  // match as well.
  for (const char* name : {"5%", "50", "5_", "5a", "a\\b", "ab"})
    ASSERT_EQ(Sql("INSERT INTO MASKS (NAME) VALUES (" + SqlLiteral(name, '\'') + ")"), BDE_OK);
  struct Case {
    const char* mask;
    const char* pattern;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"5%", "5\\%", {"5%"}},
      {"5_*", "5\\_%", {"5_"}},
      {"5*", "5%", {"5%", "50", "5_", "5a"}},
      {"*%", "%\\%", {"5%"}},
      {"a\\*", "a\\\\%", {"a\\b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    bool escaped = false;
    const std::string pattern = WildcardToLike(c.mask, escaped);
    EXPECT_EQ(pattern, c.pattern);
    // The escape clause is added only when the pattern has escapes. The mask "5_*" becomes "5\_%"
    // and finds just "5_", while "5*" becomes "5%", needs no clause and finds all four values that
    // start with 5.
    EXPECT_EQ(Rows("SELECT NAME FROM MASKS WHERE NAME LIKE " + SqlLiteral(pattern, '"') +
                   (escaped ? kLikeEscapeClause : "") + " ORDER BY NAME"),
              c.rows);
  }
}

TEST_F(Structure, QueryRowsAreCounted) {
  ASSERT_EQ(Sql("CREATE TABLE \"CNT\" (ID INT)"), BDE_OK);
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(Sql("INSERT INTO CNT (ID) VALUES (" + std::to_string(i) + ")"), BDE_OK);
  uint32_t count = 0;
  // Of the IDs 1 to 3 the condition leaves 2 and 3.
  EXPECT_TRUE(CountQueryRows(db, "SELECT ID FROM CNT WHERE ID > 1", count));
  EXPECT_EQ(count, 2u);
  EXPECT_FALSE(CountQueryRows(db, "SELECT FROM", count));
  EXPECT_EQ(Boxes.size(), 1u) << "a statement the engine cannot run is reported";
}
