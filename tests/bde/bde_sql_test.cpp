// The SQL dialect of the program against seeded tables, as a table of cases.
#include "tests/bde/bde_fixture.h"
#include <sqlite3.h>

#include <string_view>

using namespace bde_test;

namespace {

class SqlTest : public EngineTest {
 protected:
  // Runs before each test, so a test may change or delete the seeded rows freely. The folder must
  // not hold these tables yet, because CREATE TABLE on an existing one gives BDE_TABLEEXISTS.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(Sql("CREATE TABLE \"HOZOP.DB\" (OPER_NUMB INT, MDATE DATE, NUMINDATE SMALLINT, "
                  "MCOMMENT CHARACTER(40), FROZEN CHARACTER(1), ALLSUM DECIMAL(20,2), PRIMARY KEY (OPER_NUMB))"), BDE_OK);
    // PROVID is left out of the INSERTs below and filled by the counter, so the four rows get 1 to
    // 4 in their written order. Cases that ask for PROVID=1 or 2 depend on that order.
    ASSERT_EQ(Sql("CREATE TABLE \"PROVOD.DB\" (PROVID AUTOINC, OPER_NUMB INT, DEBIT CHARACTER(20), "
                  "CREDIT CHARACTER(20), MSUM DECIMAL(20,2), MVALUE NUMERIC(15,3), PRIMARY KEY (PROVID))"), BDE_OK);
    // Operations 1 and 2 share a date and differ in NUMINDATE, and operation 3 has two PROVOD
    // rows, of 7 and 3. The expected sums, joins and groups all follow from these seven rows, so a
    // change here moves the results of many cases.
    const char* rows[] = {
        "INSERT INTO HOZOP (OPER_NUMB,MDATE,NUMINDATE,MCOMMENT,FROZEN,ALLSUM) VALUES (1,'01.02.2024',0,'\xCF\xF0\xE8\xF5\xEE\xE4','N',100)",
        "INSERT INTO HOZOP (OPER_NUMB,MDATE,NUMINDATE,MCOMMENT,FROZEN,ALLSUM) VALUES (2,'01.02.2024',1,'\xF0\xE0\xF1\xF5\xEE\xE4','H',50.5)",
        "INSERT INTO HOZOP (OPER_NUMB,MDATE,NUMINDATE,MCOMMENT,FROZEN,ALLSUM) VALUES (3,'15.03.2024',0,'It''s ok','A',7)",
        "INSERT INTO PROVOD (OPER_NUMB,DEBIT,CREDIT,MSUM,MVALUE) VALUES (1,'50','60/1',100,1)",
        "INSERT INTO PROVOD (OPER_NUMB,DEBIT,CREDIT,MSUM,MVALUE) VALUES (2,'51','60/2',50.5,0)",
        "INSERT INTO PROVOD (OPER_NUMB,DEBIT,CREDIT,MSUM,MVALUE) VALUES (3,'50','70',7,0)",
        "INSERT INTO PROVOD (OPER_NUMB,DEBIT,CREDIT,MSUM,MVALUE) VALUES (3,'50','70',3,0)",
    };
    for (const char* r : rows) ASSERT_EQ(Sql(r), BDE_OK) << r;
  }
};

// One statement with the rows it must give, the fields of a row joined by "|". An empty list means
// that no row is expected; where a test only runs the statements, the list stays unused.
struct Case {
  const char* sql;
  std::vector<std::string> rows;
};

TEST_F(SqlTest, QueriesOfTheProgramGiveTheirRows) {
  // The cases pin down habits of the dialect: double quotes hold a column after an alias but a
  // text value after a comparison, trailing blanks do not count ('50   ' finds '50'), and
  // SUBSTRING counts from 1, so '60/1' from 4 is "1". Money prints with its two decimals, while a
  // SUM prints as a plain number: 100 + 7 + 3 is 110.
  const Case cases[] = {
      {"SELECT MAX(OPER_NUMB) FROM HOZOP", {"3"}},
      {"SELECT h.\"MDATE\",h.NUMINDATE,h.OPER_NUMB FROM HOZOP h WHERE h.\"MDATE\" = \"01.02.2024\" ORDER BY h.NUMINDATE",
       {"01.02.2024|0|1", "01.02.2024|1|2"}},
      {"SELECT DISTINCT h.OPER_NUMB FROM HOZOP h JOIN PROVOD p ON h.OPER_NUMB=p.OPER_NUMB WHERE p.\"CREDIT\" LIKE \"60%\" ORDER BY 1",
       {"1", "2"}},
      {"SELECT OPER_NUMB FROM HOZOP WHERE UPPER(MCOMMENT) = '\xD0\xC0\xD1\xD5\xCE\xC4'", {"2"}},
      {"SELECT OPER_NUMB FROM HOZOP WHERE MCOMMENT LIKE '\xEF%'", {}},  // case-sensitive LIKE
      {"SELECT OPER_NUMB FROM HOZOP h WHERE CAST(h.\"MDATE\" AS CHARACTER(10)) LIKE \"15.03%\"", {"3"}},
      {"SELECT SUBSTRING(CREDIT FROM 1 FOR 2) FROM PROVOD WHERE PROVID=2", {"60"}},
      {"SELECT SUBSTRING(CREDIT FROM 4) FROM PROVOD WHERE PROVID=1", {"1"}},
      {"SELECT DEBIT || '-' || CREDIT FROM PROVOD WHERE PROVID=1", {"50-60/1"}},
      {"SELECT OPER_NUMB FROM PROVOD GROUP BY OPER_NUMB HAVING COUNT(OPER_NUMB) > 1", {"3"}},
      {"SELECT DEBIT, SUM(MSUM) FROM PROVOD GROUP BY DEBIT", {"50|110", "51|50.5"}},  // sums are floats
      {"SELECT OPER_NUMB FROM HOZOP h WHERE h.\"FROZEN\" IN (\"H\",\"A\") ORDER BY 1", {"2", "3"}},
      {"SELECT OPER_NUMB FROM PROVOD WHERE DEBIT = '50   ' AND CREDIT = '70'", {"3", "3"}},
      {"SELECT MCOMMENT FROM HOZOP WHERE OPER_NUMB=3", {"It's ok"}},
      {"SELECT * FROM HOZOP s, PROVOD o WHERE ((o.\"MSUM\"!=0) OR (o.\"MVALUE\"!=0)) AND (s.OPER_NUMB=o.OPER_NUMB) AND o.PROVID=1",
       {"1|01.02.2024|0|\xCF\xF0\xE8\xF5\xEE\xE4|N|100.00|1|1|50|60/1|100.00|1"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows;
    // A statement that fails ends the test, while wrong rows are only recorded, so that one run
    // shows all the cases that differ.
    ASSERT_EQ(Query(c.sql, rows), BDE_OK) << c.sql;
    EXPECT_EQ(rows, c.rows) << c.sql;
  }
}

TEST_F(SqlTest, ChangesOfTheProgramApply) {
  // Run in order on the same tables. The first raises NUMINDATE of operation 2 alone, from 1 to 2,
  // as operation 1 has 0 there; the second renumbers the PROVOD row that had 4.
  const Case cases[] = {
      {"UPDATE HOZOP h SET h.NUMINDATE=h.NUMINDATE+1 WHERE h.MDATE='01.02.2024' AND h.NUMINDATE>=1", {}},
      {"UPDATE PROVOD SET PROVID=10 WHERE (OPER_NUMB=3) AND (MSUM=3)", {}},
      {"DELETE FROM HOZOP WHERE OPER_NUMB=1", {}},
      {"ALTER TABLE HOZOP ADD DOCUMENT CHARACTER(20), ADD WORK_PLACE SMALLINT", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sql(c.sql), BDE_OK) << c.sql;
  std::vector<std::string> rows;
  ASSERT_EQ(Query("SELECT OPER_NUMB, NUMINDATE, DOCUMENT, WORK_PLACE FROM HOZOP ORDER BY OPER_NUMB", rows), BDE_OK);
  // Operation 1 is deleted, and the two added columns are empty in the rows that were there
  // before.
  EXPECT_EQ(rows, (std::vector<std::string>{"2|2||", "3|0||"}));
  ASSERT_EQ(Query("SELECT MAX(PROVID) FROM PROVOD", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"10"});
  // an UPDATE does not move the auto-increment counter (the ID check of the
  // repair run exists for that); the counter can be set to catch up
  ASSERT_EQ(Sql("INSERT INTO PROVOD (OPER_NUMB) VALUES (9)"), BDE_OK);
  ASSERT_EQ(Query("SELECT PROVID FROM PROVOD WHERE OPER_NUMB=9", rows), BDE_OK);
  // The four seeded rows used 1 to 4, so the counter gives 5, although a row numbered 10 exists by
  // now.
  EXPECT_EQ(rows, std::vector<std::string>{"5"});
  // The value set counts as the last one given out, so the next row gets 21 and not 20.
  ASSERT_EQ(e.BdeSetAutoIncValue(db, "PROVOD", 20), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO PROVOD (OPER_NUMB) VALUES (8)"), BDE_OK);
  ASSERT_EQ(Query("SELECT PROVID FROM PROVOD WHERE OPER_NUMB=8", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"21"});
}

// The codes tell the stages apart: an unknown first word is not supported, a known statement with
// a bracket left open is a syntax error, and a text of blanks is empty.
TEST_F(SqlTest, StatementErrorsGiveTheirCodes) {
  EXPECT_EQ(Sql("SELEKT * FROM HOZOP"), BDE_QRYNOTSUPPORTED);
  EXPECT_EQ(Sql("SELECT * FROM NOSUCH"), BDE_NOSUCHTABLE);
  EXPECT_EQ(Sql("SELECT (OPER_NUMB FROM HOZOP"), BDE_QRYSYNTAX);
  EXPECT_EQ(Sql("CREATE TABLE \"HOZOP.DB\" (A INT)"), BDE_TABLEEXISTS);
  EXPECT_EQ(Sql("   "), BDE_QRYEMPTY);
}

TEST_F(SqlTest, AnswerFieldsKeepTheirSourceTypesAndWidths) {
  hBdeCur cur = 0;
  ASSERT_EQ(e.BdeQExecDirect(db, "SELECT MCOMMENT, ALLSUM, MDATE, CAST(MDATE AS CHARACTER(10)) FROM HOZOP", &cur), BDE_OK);
  // One descriptor is filled in for each column of the answer, so the array has to match the four
  // columns selected.
  BdeFieldDesc f[4];
  ASSERT_EQ(e.BdeGetFieldDescs(cur, f), BDE_OK);
  EXPECT_EQ(f[0].fieldType, BDE_FLD_STRING);
  // The width comes from CHARACTER(40) of the source column, not from the longest value in the
  // answer.
  EXPECT_EQ(f[0].units1, 40);
  EXPECT_EQ(f[1].fieldType, BDE_FLD_BCD);
  EXPECT_EQ(f[2].fieldType, BDE_FLD_DATE);
  EXPECT_EQ(f[3].fieldType, BDE_FLD_STRING);
  std::vector<uint8_t> buf(1024);
  ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  // The date reads the same as a date field and as a cast to text, both in the day-first form in
  // which it was written.
  EXPECT_EQ(RowText(cur, buf.data()), "\xCF\xF0\xE8\xF5\xEE\xE4|100.00|01.02.2024|01.02.2024");
  // the answer made a table that later SQL names by its path
  std::string path = folder + "\\ANSWER1";
  hBdeCur table = 0;
  // The path has no extension: the table kind adds ".DB", and the SQL below must name it in full.
  // All three rows are expected in the new table although the cursor has already read one.
  ASSERT_EQ(e.BdeQInstantiateAnswer(0, cur, path.c_str(), "PARADOX", 1, &table), BDE_OK);
  std::vector<std::string> rows;
  ASSERT_EQ(Query("SELECT COUNT(*) FROM \"" + path + ".DB\"", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"3"});
  Close(table);
}

// Deletes a record through the cursor of a query and then looks for the effect in the table
// itself.
TEST_F(SqlTest, LiveAnswerWritesThroughToTheTable) {
  hBdeStmt st = 0;
  hBdeCur cur = 0;
  ASSERT_EQ(e.BdeQAlloc(db, &st), BDE_OK);
  ASSERT_EQ(e.BdeQPrepare(st, "SELECT * FROM PROVOD WHERE OPER_NUMB=3"), BDE_OK);
  // Liveness is a property of the statement, set before the execution that makes the cursor.
  ASSERT_EQ(e.BdeSetProp(st, BDE_PROP_STMT_LIVENESS, 1), BDE_OK);
  ASSERT_EQ(e.BdeQExec(st, &cur), BDE_OK);
  // The statement is freed while its cursor is still open; the reads and the delete below need the
  // cursor alone.
  e.BdeQFree(&st);
  uint32_t count = 0;
  e.BdeGetRecordCount(cur, &count);
  EXPECT_EQ(count, 2u);
  std::vector<uint8_t> buf(1024);
  ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  // The second read puts the cursor on the second of the two rows, and that is the one deleted. Of
  // the four PROVOD rows three remain.
  ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  ASSERT_EQ(e.BdeDeleteRecord(cur, buf.data()), BDE_OK);
  Close(cur);
  std::vector<std::string> rows;
  ASSERT_EQ(Query("SELECT COUNT(*) FROM PROVOD", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"3"});
}

}  // namespace

// Statements of one form (the journal's rows) reuse their translation: each
// still reads its own values, and a table made anew, or another folder,
// is translated anew.
TEST_F(SqlTest, StatementsOfOneFormKeepTheirOwnValuesAndTables) {
  std::vector<std::string> rows;
  // Neighbouring statements differ in little more than their literals. If a reused translation
  // kept the values of the one before, the second case would return 1 and 2 instead of 3. The last
  // pair sets a whole number against one with a fraction: above 60 lies only the 100, above 5.25
  // also 50.5 and 7, but not 3.
  const Case sameForm[] = {
      {"SELECT OPER_NUMB FROM HOZOP WHERE MDATE='01.02.2024' AND MCOMMENT<>'x' ORDER BY 1", {"1", "2"}},
      {"SELECT OPER_NUMB FROM HOZOP WHERE MDATE='15.03.2024' AND MCOMMENT<>'x' ORDER BY 1", {"3"}},
      {"SELECT OPER_NUMB FROM HOZOP WHERE MDATE='15.03.2024' AND MCOMMENT<>'It''s ok' ORDER BY 1", {}},
      {"SELECT OPER_NUMB FROM HOZOP h WHERE CAST(h.MDATE AS CHARACTER(10)) LIKE '01.02%' ORDER BY 1", {"1", "2"}},
      // a pattern, never a date
      {"SELECT OPER_NUMB FROM HOZOP h WHERE CAST(h.MDATE AS CHARACTER(10)) LIKE '15.03.2024' ORDER BY 1", {"3"}},
      {"SELECT OPER_NUMB FROM PROVOD WHERE MSUM > 60 ORDER BY 1", {"1"}},
      {"SELECT OPER_NUMB FROM PROVOD WHERE MSUM > 5.25 ORDER BY 1", {"1", "2", "3"}},
  };
  for (const Case& c : sameForm) {
    ASSERT_EQ(Query(c.sql, rows), BDE_OK) << c.sql;
    EXPECT_EQ(rows, c.rows) << c.sql;
  }

  // a date in double quotes is read in the session's date picture of now
  const char* quotedDate = "SELECT OPER_NUMB FROM HOZOP h WHERE h.MDATE = \"15.03.2024\"";
  ASSERT_EQ(Query(quotedDate, rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"3"});
  BdeDateFormat dayMonth{}, monthDay{};
  ASSERT_EQ(e.BdeGetDateFormat(&dayMonth), BDE_OK);
  // Copies the current picture and changes only the order, so that the separator and the rest stay
  // as they were.
  monthDay = dayMonth;
  monthDay.mode = 0;
  ASSERT_EQ(e.BdeSetDateFormat(&monthDay), BDE_OK);
  ASSERT_EQ(Query(quotedDate, rows), BDE_OK);  // month 15: not a date
  // An impossible date finds nothing; it is not an error of the statement.
  EXPECT_EQ(rows, std::vector<std::string>{});
  // The picture belongs to the session and not to the statement, so it is put back before the test
  // goes on.
  ASSERT_EQ(e.BdeSetDateFormat(&dayMonth), BDE_OK);

  // CACHE.DB with a money column, then made anew with a whole-number one:
  // the same statements must not go on treating A as money.
  ASSERT_EQ(Sql("CREATE TABLE \"CACHE.DB\" (K INT, A DECIMAL(20,2))"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO CACHE (K,A) VALUES (1,1250)"), BDE_OK);
  ASSERT_EQ(Query("SELECT COUNT(*) FROM CACHE WHERE A > 1000", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"1"});
  ASSERT_EQ(Sql("DROP TABLE \"CACHE.DB\""), BDE_OK);
  ASSERT_EQ(Sql("CREATE TABLE \"CACHE.DB\" (K INT, A INT)"), BDE_OK);
  ASSERT_EQ(Sql("INSERT INTO CACHE (K,A) VALUES (2,1250)"), BDE_OK);
  // Same form as the query on the money column, with another number. Money of two decimals is
  // stored in hundredths, so a translation kept from the old table would set 1250 against 120000
  // and count 0.
  ASSERT_EQ(Query("SELECT COUNT(*) FROM CACHE WHERE A > 1200", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"1"});
  ASSERT_EQ(Query("SELECT A FROM CACHE WHERE K=2", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"1250"});

  // restructured: the new field is there for the same form
  ASSERT_EQ(Query("SELECT * FROM CACHE WHERE K=2", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"2|1250"});
  ASSERT_EQ(Sql("ALTER TABLE CACHE ADD B CHARACTER(5)"), BDE_OK);
  ASSERT_EQ(Sql("UPDATE CACHE SET B='b' WHERE K=2"), BDE_OK);
  ASSERT_EQ(Query("SELECT * FROM CACHE WHERE K=2", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"2|1250|b"});

  // the same text in another folder names that folder's table
  const std::string other = FreshFolder("SqlTest_OtherFolder");
  ASSERT_EQ(e.BdeSetDirectory(db, other.c_str()), BDE_OK);
  ASSERT_EQ(Sql("CREATE TABLE \"CACHE.DB\" (K INT, A INT)"), BDE_OK);
  ASSERT_EQ(Query("SELECT COUNT(*) FROM CACHE WHERE A > 1200", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"0"});
  ASSERT_EQ(Sql("INSERT INTO CACHE (K,A) VALUES (3,7)"), BDE_OK);
  ASSERT_EQ(Query("SELECT A FROM CACHE WHERE K=3", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"7"});
  ASSERT_EQ(e.BdeSetDirectory(db, folder.c_str()), BDE_OK);
  ASSERT_EQ(Query("SELECT COUNT(*) FROM CACHE WHERE A > 1200", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"1"});
}

// Rows written again and again in one form take a short way through a kept
// prepared statement: each case is written twice with the same text but its
// key, the first time by the full translation (a form never seen: its own
// spacing), the second by the short way, and both rows must hold the same.
TEST_F(SqlTest, RowsOfAKnownInsertFormStoreWhatTheTranslationStores) {
  ASSERT_EQ(Sql("CREATE TABLE \"CASES.DB\" (K INT, T CHARACTER(40), D DATE, M DECIMAL(20,2), "
                "Q NUMERIC(15,3), N INT)"), BDE_OK);
  // The values are picked where a short way could go wrong: doubled quotes, an empty text, NULL,
  // text that looks like a date or a number, leading zeros, and numbers at the edge of 32 bits.
  const char* values[] = {
      "'It''s', '01.02.2024', 12.5, 1, -7",
      "'', NULL, -0.01, 0, 0",
      "'\xCF\xF0\xE8\xF5\xEE\xE4', '31.12.1999', 100, -3.5, 2147483647",  // a real number: the full way
      "'15.03.2024x', '15.03.2024', 0.99, 7, -2147483647",
      "'a''''b', NULL, 99999999.99, NULL, NULL",
      "'01.02.2024', '29.02.2024', -100, 3, 1",  // a date in a text column
      "\"dq\", '01.01.2000', -12.34, 2, 5",
      "'x''); DROP TABLE CASES; --', '02.01.2000', 1.5, 4, 6",
      "'12.5', '03.01.2000', 000012, 0012, 0042",
  };
  std::vector<std::string> full, plain;
  for (size_t k = 0; k < std::size(values); ++k) {
    // Case k gets k + 1 blanks after VALUES, so no two cases share a form and the first writing of
    // each one meets a form not yet known.
    const std::string spacing(k + 1, ' ');
    // Key k is the first writing and k + 100 the second, which keeps the two rows of a case apart
    // for the comparison below.
    for (int key : {static_cast<int>(k), static_cast<int>(k) + 100}) {
      const std::string sql = "INSERT INTO CASES (K,T,D,M,Q,N) VALUES" + spacing + "(" + std::to_string(key) + ", " +
                              values[k] + ")";
      ASSERT_EQ(Sql(sql), BDE_OK) << sql;
    }
    // The second query asks for the storage types, as two values can print alike and still be
    // stored differently, such as a whole number and a real one.
    for (const char* select : {"SELECT T, D, M, Q, N FROM CASES WHERE K=",
                               "SELECT typeof(T), typeof(D), typeof(M), typeof(Q), typeof(N) FROM CASES WHERE K="}) {
      ASSERT_EQ(Query(select + std::to_string(k), full), BDE_OK);
      ASSERT_EQ(Query(select + std::to_string(k + 100), plain), BDE_OK);
      // Without this check two empty answers would count as equal.
      ASSERT_EQ(full.size(), 1u) << values[k];
      EXPECT_EQ(plain, full) << values[k];
    }
  }
  std::vector<std::string> rows;
  // Key 107 is the second writing of case 7: the whole text has to be in the column, with the
  // doubled quote as one, and the table has to be there still.
  ASSERT_EQ(Query("SELECT T FROM CASES WHERE K=107", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{"x'); DROP TABLE CASES; --"});
  ASSERT_EQ(Query("SELECT COUNT(*) FROM CASES", rows), BDE_OK);
  EXPECT_EQ(rows, std::vector<std::string>{std::to_string(2 * std::size(values))});
}

namespace {

// The parameter keeps a pointer to the characters, not a copy, so the text must live until the
// statement has run. The length comes from the view, which lets a zero byte inside the text
// through.
BdeParam TextParam(std::string_view text) { return BdeParam{BDE_PARAM_TEXT, 0, uint32_t(text.size()), 0, text.data()}; }
BdeParam NumberParam(const char* text) { return BdeParam{BDE_PARAM_NUMBER, 0, uint32_t(strlen(text)), 0, text}; }
BdeParam WholeParam(int64_t value) { return BdeParam{BDE_PARAM_WHOLE, 0, 0, value, nullptr}; }
// The amount is a count of hundredths: 1250 stands for 12.50.
BdeParam MoneyParam(int64_t hundredths) { return BdeParam{BDE_PARAM_MONEY, 0, 0, hundredths, nullptr}; }

}  // namespace

// Writes each case twice through bound values and once as plain SQL, then compares what the rows
// hold. The literal row is the measure, so the two ways cannot drift apart unnoticed.
TEST_F(SqlTest, BoundValuesStoreWhatTheirLiteralsStore) {
  ASSERT_EQ(Sql("CREATE TABLE \"CASES.DB\" (K INT, T CHARACTER(40), D DATE, M DECIMAL(20,2), "
                "Q NUMERIC(15,3), N INT)"), BDE_OK);
  // One row in two spellings: the single members feed the parameters, and literals is the same row
  // as SQL text. Both have to be changed together, with money in hundredths on the one side and in
  // units on the other.
  struct ParamCase {
    std::string text, date;
    int64_t money;
    const char* quantity;
    int64_t number;
    const char* literals;
  };
  // The last case is the largest 64-bit number of hundredths, 92233720368547758.07, which leaves
  // no room for a further digit or for rounding.
  const ParamCase cases[] = {
      {"It's", "01.02.2024", 1250, "1", -7, "'It''s', '01.02.2024', 12.5, 1, -7"},
      {"", "02.01.2000", -1, "0", 0, "'', '02.01.2000', -0.01, 0, 0"},
      {"\xCF\xF0\xE8\xF5\xEE\xE4", "31.12.1999", 10000, "-3.5", 2147483647,
       "'\xCF\xF0\xE8\xF5\xEE\xE4', '31.12.1999', 100, -3.5, 2147483647"},
      {"15.03.2024x", "15.03.2024", 99, "7", -2147483647, "'15.03.2024x', '15.03.2024', 0.99, 7, -2147483647"},
      {"a''b", "04.01.2000", 9999999999, "0.125", 3, "'a''''b', '04.01.2000', 99999999.99, 0.125, 3"},
      {"01.02.2024", "29.02.2024", -10000, "3", 1, "'01.02.2024', '29.02.2024', -100, 3, 1"},
      {"x'); DROP TABLE CASES; --", "02.01.2000", 150, "4", 6, "'x''); DROP TABLE CASES; --', '02.01.2000', 1.5, 4, 6"},
      {"12.5", "03.01.2000", 1200, "12", 42, "'12.5', '03.01.2000', 12, 12, 42"},
      {"big", "05.01.2000", -123456789012345, "2", 5, "'big', '05.01.2000', -1234567890123.45, 2, 5"},
      {"max", "06.01.2000", 9223372036854775807, "1", 8, "'max', '06.01.2000', 92233720368547758.07, 1, 8"},
  };
  hBdeStmt insert = 0;
  ASSERT_EQ(e.BdeQAlloc(db, &insert), BDE_OK);
  ASSERT_EQ(e.BdeQPrepare(insert, "INSERT INTO CASES (K,T,D,M,Q,N) VALUES (?,?,?,?,?,?)"), BDE_OK);
  // Twice over: a shape's first row teaches the kept form, later rows bind into it.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t k = 0; k < std::size(cases); ++k) {
      const ParamCase& c = cases[k];
      // The passes use keys from 100 and from 200, the literal rows the plain index, so the three
      // rows of a case sit exactly 100 apart. The text parameters point into cases, which outlives
      // the call.
      const BdeParam params[] = {WholeParam(int64_t(k) + 100 * (pass + 1)), TextParam(c.text), TextParam(c.date),
                                 MoneyParam(c.money), NumberParam(c.quantity), WholeParam(c.number)};
      ASSERT_EQ(e.BdeQExecParams(insert, uint16_t(std::size(params)), params), BDE_OK) << c.literals;
    }
  std::vector<std::string> literal, bound;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const std::string sql = "INSERT INTO CASES (K,T,D,M,Q,N) VALUES (" + std::to_string(k) + ", " + cases[k].literals + ")";
    ASSERT_EQ(Sql(sql), BDE_OK) << sql;
    for (const char* select : {"SELECT T, D, M, Q, N FROM CASES WHERE K=",
                               "SELECT typeof(T), typeof(D), typeof(M), typeof(Q), typeof(N) FROM CASES WHERE K="}) {
      ASSERT_EQ(Query(select + std::to_string(k), literal), BDE_OK);
      ASSERT_EQ(literal.size(), 1u) << cases[k].literals;
      for (int pass = 1; pass <= 2; ++pass) {
        ASSERT_EQ(Query(select + std::to_string(k + 100 * pass), bound), BDE_OK);
        EXPECT_EQ(bound, literal) << cases[k].literals << " pass " << pass;
      }
    }
  }
  // Values that could not stand as their literals run nothing.
  const std::string zero("a\0b", 3);
  // Each list has one thing wrong: SQL after the number, an empty number, an exponent, a zero byte
  // in the text, and five values for six marks. The other values are good, so the refusal can come
  // only from that one.
  const std::vector<std::vector<BdeParam>> refused = {
      {WholeParam(1), TextParam("t"), TextParam("01.01.2000"), MoneyParam(1), NumberParam("1);DROP TABLE CASES"), WholeParam(1)},
      {WholeParam(1), TextParam("t"), TextParam("01.01.2000"), MoneyParam(1), NumberParam(""), WholeParam(1)},
      {WholeParam(1), TextParam("t"), TextParam("01.01.2000"), MoneyParam(1), NumberParam("1e5"), WholeParam(1)},
      {WholeParam(1), TextParam(zero), TextParam("01.01.2000"), MoneyParam(1), WholeParam(1), WholeParam(1)},
      {WholeParam(1), TextParam("t"), TextParam("01.01.2000"), MoneyParam(1), WholeParam(1)},
  };
  for (const auto& params : refused)
    EXPECT_EQ(e.BdeQExecParams(insert, uint16_t(params.size()), params.data()), BDE_INVALIDPARAM);
  // Three rows for each of the ten cases and nothing more: none of the refused lists wrote a row.
  ASSERT_EQ(Query("SELECT COUNT(*) FROM CASES", bound), BDE_OK);
  EXPECT_EQ(bound, std::vector<std::string>{std::to_string(3 * std::size(cases))});
  // A mark inside quotes is the statement's own; other statements take values too.
  ASSERT_EQ(e.BdeQPrepare(insert, "UPDATE CASES SET T=? WHERE K=? AND T<>'?'"), BDE_OK);
  const BdeParam update[] = {TextParam("new ' text"), WholeParam(0)};
  ASSERT_EQ(e.BdeQExecParams(insert, 2, update), BDE_OK);
  ASSERT_EQ(Query("SELECT T FROM CASES WHERE K=0", bound), BDE_OK);
  EXPECT_EQ(bound, std::vector<std::string>{"new ' text"});
  EXPECT_EQ(e.BdeQExecParams(insert, 1, update), BDE_INVALIDPARAM);
  EXPECT_EQ(e.BdeQFree(&insert), BDE_OK);
}

// Money columns of two scales given whole and money values, positive and
// negative, up to the last units a column holds: the same stored units as
// the literals written for them.
TEST_F(SqlTest, BoundAmountsStoreTheUnitsOfTheirLiterals) {
  ASSERT_EQ(Sql("CREATE TABLE \"UNITS.DB\" (K INT, M DECIMAL(20,2), F DECIMAL(20,4))"), BDE_OK);
  struct AmountCase {
    BdeParam value;
    const char* literal;
  };
  // 922337203685477 is the largest whole amount that fits in the column of four decimals: times
  // 10,000 it is just under the 64-bit limit of 9223372036854775807. The last case is its
  // negative, given in hundredths.
  const AmountCase cases[] = {
      {WholeParam(5), "5"},           {WholeParam(-7), "-7"},
      {MoneyParam(1250), "12.5"},     {MoneyParam(-1), "-0.01"},
      {MoneyParam(0), "0"},           {WholeParam(922337203685477), "922337203685477"},
      {MoneyParam(-92233720368547700), "-922337203685477"},
  };
  hBdeStmt insert = 0;
  ASSERT_EQ(e.BdeQAlloc(db, &insert), BDE_OK);
  ASSERT_EQ(e.BdeQPrepare(insert, "INSERT INTO UNITS (K,M,F) VALUES (?,?,?)"), BDE_OK);
  for (int pass = 1; pass <= 2; ++pass)
    for (size_t k = 0; k < std::size(cases); ++k) {
      // The same value goes into both columns, so each has to bring it to its own scale.
      const BdeParam params[] = {WholeParam(int64_t(k) + 100 * pass), cases[k].value, cases[k].value};
      ASSERT_EQ(e.BdeQExecParams(insert, 3, params), BDE_OK) << cases[k].literal;
    }
  EXPECT_EQ(e.BdeQFree(&insert), BDE_OK);
  // The rows as the table file holds them (SQLite takes the folder's
  // Cyrillic name in UTF-8).
  const std::string path = folder + "\\UNITS.DB";
  // One code page byte gives at most one wide character, and one wide character at most three
  // bytes of UTF-8, so the buffers are large enough before they are cut to the length returned.
  // The lengths are passed explicitly, so no terminating zero gets into the path.
  std::wstring wide(path.size(), L'\0');
  wide.resize(size_t(MultiByteToWideChar(1251, 0, path.data(), int(path.size()), wide.data(), int(wide.size()))));
  std::string utf8(wide.size() * 3, '\0');
  utf8.resize(size_t(WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), int(utf8.size()),
                                         nullptr, nullptr)));
  sqlite3* file = nullptr;
  // A connection of the test's own, read-only and beside the engine, shows the stored units before
  // the engine turns them back into amounts.
  ASSERT_EQ(sqlite3_open_v2(utf8.c_str(), &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // quote() writes a value as an SQL literal, so a text would show its quotes and a whole number
  // would not. A row reads as "M F;", and a key without a row gives an empty string. The statement
  // is finalized in each call, so that no read is left open when the engine inserts the next
  // literal row.
  auto stored = [&](size_t key) {
    std::string row;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(file, ("SELECT quote(M), quote(F) FROM data WHERE K=" + std::to_string(key)).c_str(), -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      row += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " " +
             reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) + ";";
    sqlite3_finalize(st);
    return row;
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const std::string value = cases[k].literal;
    ASSERT_EQ(Sql("INSERT INTO UNITS (K,M,F) VALUES (" + std::to_string(k) + ", " + value + ", " + value + ")"), BDE_OK);
    const std::string literal = stored(k);
    // Two missing rows would compare as equal, so the literal one is first shown to exist.
    EXPECT_FALSE(literal.empty()) << value;
    for (int pass = 1; pass <= 2; ++pass) EXPECT_EQ(stored(k + 100 * pass), literal) << value << " pass " << pass;
  }
  // Pins the units themselves, which comparing rows with one another cannot do: -7 is -700 at two
  // decimals and -70000 at four.
  EXPECT_EQ(stored(1), "-700 -70000;");
  sqlite3_close(file);
}
