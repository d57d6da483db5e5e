// Cursor behaviour as tables of cases: key ranges and record filters over a
// primary and a secondary index, clones and index switches, and field
// translation between a cp866 table and code page 1251 with the loss report.
#include "tests/bde/bde_fixture.h"

using namespace bde_test;

namespace {

// Each test gets its own GOODS table, whose CODE order differs from its ID order, so a result
// shows which index was used.
class CursorTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(Sql("CREATE TABLE \"GOODS.DB\" (ID INT, CODE CHARACTER(10), QTY INT, PRIMARY KEY (ID))"), BDE_OK);
    ASSERT_EQ(Sql("CREATE INDEX BYCODE ON GOODS (CODE)"), BDE_OK);
    // ID CODE QTY: in CODE order the IDs run 2 4 1 3 5
    const char* rows[] = {"1,'B',5", "2,'A',7", "3,'C',1", "4,'A',3", "5,'D',9"};
    for (const char* r : rows)
      ASSERT_EQ(Sql(std::string("INSERT INTO GOODS (ID, CODE, QTY) VALUES (") + r + ")"), BDE_OK);
  }

  // Without fromBegin the walk goes on from where the cursor stands and leaves out the current
  // record. The IDs have one digit, so the joined text is unambiguous and its length is the number
  // of records.
  std::string IdsFrom(hBdeCur cur, bool fromBegin = true) {
    std::vector<uint8_t> buf(128);
    if (fromBegin) e.BdeSetToBegin(cur);
    std::string ids;
    while (e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
      int32_t id = 0;
      e.BdeGetField(cur, 1, buf.data(), &id, nullptr);
      ids += std::to_string(id);
    }
    return ids;
  }

  // A key buffer of the cursor with one field set (an int or a text).
  std::vector<uint8_t> Key(hBdeCur cur, uint16_t field, int32_t number, const char* text) {
    std::vector<uint8_t> key(128);
    // The record is initialised first, so the fields that are not part of the key do not hold
    // leftover bytes.
    e.BdeInitRecord(cur, key.data());
    if (text) e.BdePutField(cur, field, key.data(), text);
    else e.BdePutField(cur, field, key.data(), &number);
    return key;
  }

  // A null index name opens the table in primary key order, by ID. If the open fails, the
  // expectation reports it and 0 is returned.
  hBdeCur OpenOn(const char* index) {
    hBdeCur cur = 0;
    EXPECT_EQ(e.BdeOpenTable(db, "GOODS", nullptr, index, nullptr, 0, BDE_READWRITE, BDE_SHARED,
                             BDE_XLT_FIELD, 0, &cur), BDE_OK);
    return cur;
  }
};

TEST_F(CursorTest, KeyRangesKeepTheRecordsBetweenTheirEnds) {
  struct Case {
    const char* index;        // nullptr: primary (ID); "BYCODE": CODE
    int32_t low, high;        // 0: no end there (ID ranges)
    const char *lowText, *highText;  // CODE ranges
    uint8_t lowIncl, highIncl;
    const char* ids;
  };
  // An end that is not included drops its own key: 2 to 4 without the low end gives 34. Between A
  // and C with both ends left out only B remains, which is ID 1. In the CODE ranges equal codes
  // follow by ID, so A to B gives 2, 4, 1.
  const Case cases[] = {
      {nullptr, 2, 4, nullptr, nullptr, 1, 1, "234"},
      {nullptr, 2, 4, nullptr, nullptr, 0, 1, "34"},
      {nullptr, 2, 4, nullptr, nullptr, 1, 0, "23"},
      {nullptr, 4, 0, nullptr, nullptr, 1, 1, "45"},
      {nullptr, 0, 2, nullptr, nullptr, 1, 0, "1"},
      {nullptr, 6, 9, nullptr, nullptr, 1, 1, ""},
      {"BYCODE", 0, 0, "A", "B", 1, 1, "241"},
      {"BYCODE", 0, 0, "A", "C", 0, 0, "1"},
      {"BYCODE", 0, 0, "C", nullptr, 1, 1, "35"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.index ? c.index : "primary") + " " + std::to_string(c.low) + ".." +
                 std::to_string(c.high) + " " + (c.lowText ? c.lowText : "") + ".." + (c.highText ? c.highText : ""));
    hBdeCur cur = OpenOn(c.index);
    uint16_t field = c.index ? 2 : 1;
    // Zero can mean "no end" because no record has ID 0; a code range uses a null text for the
    // same purpose.
    bool hasLow = c.index ? c.lowText != nullptr : c.low != 0;
    bool hasHigh = c.index ? c.highText != nullptr : c.high != 0;
    std::vector<uint8_t> low = Key(cur, field, c.low, c.lowText), high = Key(cur, field, c.high, c.highText);
    // An open end is passed as a null pointer. Its key buffer is built all the same but not handed
    // over.
    ASSERT_EQ(e.BdeSetRange(cur, 1, hasLow ? low.data() : nullptr, c.lowIncl, 1,
                            hasHigh ? high.data() : nullptr, c.highIncl), BDE_OK);
    EXPECT_EQ(IdsFrom(cur), c.ids);
    uint32_t count = 0;
    e.BdeGetRecordCount(cur, &count);
    // The record count follows the range and not the whole table.
    EXPECT_EQ(count, strlen(c.ids));
    ASSERT_EQ(e.BdeResetRange(cur), BDE_OK);
    EXPECT_EQ(IdsFrom(cur), c.index ? "24135" : "12345");
    Close(cur);
  }
}

TEST_F(CursorTest, FiltersKeepTheRecordsThatMeetTheirTerms) {
  struct Term { uint16_t field, op; int32_t number; const char* text; };
  struct Case { std::vector<Term> terms; const char* ids; };
  // QTY for the IDs 1 to 5 is 5, 7, 1, 3, 9, so "greater than 4" keeps 1, 2 and 5. The last case
  // tells the two ways of binding apart: (A and below 5) or (from C and equal to 0) keeps 4, while
  // reading strictly from left to right would end with "equal to 0" and keep nothing.
  const Case cases[] = {
      {{{3, BDE_CMP_GT, 4, nullptr}}, "125"},
      {{{3, BDE_CMP_LE, 3, nullptr}}, "34"},
      {{{2, BDE_CMP_EQ, 0, "A"}}, "24"},
      {{{2, BDE_CMP_NE, 0, "A"}}, "135"},
      {{{2, BDE_CMP_EQ, 0, "A"}, {3, BDE_CMP_LT, 5, nullptr}}, "4"},
      {{{2, BDE_CMP_GE, 0, "C"}, {3, BDE_CMP_EQ, 0, nullptr}}, ""},
      // OR joins a term to the one before; AND binds tighter.
      {{{2, BDE_CMP_EQ, 0, "A"}, {3, BDE_CMP_GT | BDE_CMP_OR, 4, nullptr}}, "1245"},
      {{{2, BDE_CMP_EQ, 0, "A"}, {3, BDE_CMP_LT, 5, nullptr}, {2, BDE_CMP_GE | BDE_CMP_OR, 0, "C"}, {3, BDE_CMP_EQ, 0, nullptr}}, "4"},
  };
  hBdeCur cur = Open("GOODS");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids);
    std::vector<int32_t> numbers;
    std::vector<BdeFilterTerm> terms;
    // The terms hold pointers into this vector. Without the reserve a later push_back could move
    // the numbers and leave the earlier terms pointing at freed memory.
    numbers.reserve(c.terms.size());
    for (const Term& t : c.terms) {
      numbers.push_back(t.number);
      // A text term points at its string and a number term at its own copy; the cast gives both
      // branches one type.
      terms.push_back({t.field, t.op, t.text ? static_cast<const void*>(t.text) : &numbers.back()});
    }
    hBdeFilter filter = 0;
    ASSERT_EQ(e.BdeAddFilter(cur, static_cast<uint16_t>(terms.size()), terms.data(), &filter), BDE_OK);
    EXPECT_EQ(IdsFrom(cur), "12345");  // added, not yet active
    ASSERT_EQ(e.BdeActivateFilter(cur, filter), BDE_OK);
    EXPECT_EQ(IdsFrom(cur), c.ids);
    ASSERT_EQ(e.BdeDeactivateFilter(cur, filter), BDE_OK);
    EXPECT_EQ(IdsFrom(cur), "12345");
    ASSERT_EQ(e.BdeDropFilter(cur, filter), BDE_OK);
    // A dropped handle is refused. Dropping also keeps the filters of one case from reaching the
    // next, since all cases share the cursor.
    EXPECT_EQ(e.BdeActivateFilter(cur, filter), BDE_NOSUCHFILTER);
  }
  Close(cur);
}

TEST_F(CursorTest, ClonesKeepOrderAndRangeAndSwitchingIndexKeepsTheCurrentRecord) {
  hBdeCur cur = OpenOn("BYCODE");
  // Codes A to C, both included, leave the IDs 2, 4, 1, 3; ID 5 with code D falls outside.
  std::vector<uint8_t> low = Key(cur, 2, 0, "A"), high = Key(cur, 2, 0, "C");
  ASSERT_EQ(e.BdeSetRange(cur, 1, low.data(), 1, 1, high.data(), 1), BDE_OK);
  std::vector<uint8_t> buf(128);
  ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);  // ID 2

  hBdeCur clone = 0;
  // The argument 1 asks for a read-only clone, which is why its insert is refused further down
  // although the original may write.
  ASSERT_EQ(e.BdeCloneCursor(cur, 1, 0, &clone), BDE_OK);
  EXPECT_EQ(IdsFrom(clone), "2413");
  BdeCursorProps p{};
  e.BdeGetCursorProps(clone, &p);
  EXPECT_EQ(p.readOnly, 1);
  EXPECT_EQ(e.BdeInsertRecord(clone, BDE_NOLOCK, buf.data()), BDE_NOTSUFFFIELDRIGHTS);
  // the clone moved on its own; the original stands where it stood
  ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  int32_t id = 0;
  e.BdeGetField(cur, 1, buf.data(), &id, nullptr);
  // The clone has run to its end, yet the original still stood on 2, so its next record is 4.
  EXPECT_EQ(id, 4);
  // The clone takes over the position of the original, record 4, and its next record in CODE order
  // is 1.
  ASSERT_EQ(e.BdeSetToCursor(clone, cur), BDE_OK);
  ASSERT_EQ(e.BdeGetNextRecord(clone, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  e.BdeGetField(clone, 1, buf.data(), &id, nullptr);
  EXPECT_EQ(id, 1);
  Close(clone);

  // switching to the primary index keeps record 4 current, now at place 4
  ASSERT_EQ(e.BdeResetRange(cur), BDE_OK);
  // A null index name selects the primary index, and the last argument 1 keeps the current record.
  ASSERT_EQ(e.BdeSwitchToIndex(cur, nullptr, nullptr, 0, 1), BDE_OK);
  uint32_t seq = 0;
  ASSERT_EQ(e.BdeGetSeqNo(cur, &seq), BDE_OK);
  EXPECT_EQ(seq, 4u);
  // BdeGetRecord reads the current record without moving, so the walk below starts behind 4 and
  // finds 5 alone.
  ASSERT_EQ(e.BdeGetRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  e.BdeGetField(cur, 1, buf.data(), &id, nullptr);
  EXPECT_EQ(id, 4);
  EXPECT_EQ(IdsFrom(cur, false), "5");
  // without keeping the record the cursor starts again
  ASSERT_EQ(e.BdeSwitchToIndex(cur, "BYCODE", nullptr, 0, 0), BDE_OK);
  EXPECT_EQ(IdsFrom(cur, false), "24135");
  EXPECT_EQ(e.BdeSwitchToIndex(cur, "NOSUCH", nullptr, 0, 0), BDE_NOSUCHINDEX);
  // an inserted record becomes the current one, at its place in the order
  std::vector<uint8_t> rec = Key(cur, 1, 6, nullptr);
  e.BdePutField(cur, 2, rec.data(), "AB");
  ASSERT_EQ(e.BdeInsertRecord(cur, BDE_NOLOCK, rec.data()), BDE_OK);
  ASSERT_EQ(e.BdeGetRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK);
  e.BdeGetField(cur, 1, buf.data(), &id, nullptr);
  EXPECT_EQ(id, 6);
  ASSERT_EQ(e.BdeGetSeqNo(cur, &seq), BDE_OK);
  // "AB" sorts behind both "A" codes and before "B", so the order is 2, 4, 6, 1, 3, 5 and the new
  // record is third. In primary order it would be sixth, so the failed switch to NOSUCH has left
  // BYCODE in force.
  EXPECT_EQ(seq, 3u);
  Close(cur);
}

TEST_F(CursorTest, FieldTranslationOfACp866TableReportsDataLoss) {
  ASSERT_EQ(Sql("CREATE TABLE \"OEM.DBF\" (NAME CHARACTER(20))"), BDE_OK);
  hBdeCur cur = Open("OEM.DBF");
  BdeCursorProps p{};
  e.BdeGetCursorProps(cur, &p);
  EXPECT_STREQ(p.languageDriver, "db866ru0");

  struct Case { const char* ansi; const char* native; bool loss; };
  const Case toNative[] = {
      {"\xCF\xF0\xE8\xF5\xEE\xE4", "\x8F\xE0\xA8\xE5\xAE\xA4", false},  // "Приход"
      {"\xB8\xE6 No 5", "\xF1\xA6 No 5", false},                           // "ёж No 5"
      {"\xAB\xC8\xF2\xEE\xE3\xBB", nullptr, true},                         // "«Итог»": no quotes in 866
  };
  // The buffer takes its size from the cursor's properties, so it fits this table's record.
  std::vector<uint8_t> buf(p.recordSize);
  for (const Case& c : toNative) {
    SCOPED_TRACE(c.ansi);
    char native[64] = {};
    // The start value 9 is neither of the two answers, so a call that does not write the flag
    // fails the check.
    uint8_t loss = 9;
    ASSERT_EQ(e.BdeAnsiToNative(cur, native, sizeof native, c.ansi, 0, &loss), BDE_OK);
    EXPECT_EQ(loss, c.loss ? 1 : 0);
    // A lossy text has no expected native form and is not stored, so the table ends with the two
    // clean rows.
    if (c.loss) continue;
    EXPECT_STREQ(native, c.native);
    // stored as the table's text, found by SQL in code page 1251 and read
    // back through the cursor as the same native bytes
    e.BdeInitRecord(cur, buf.data());
    e.BdePutField(cur, 1, buf.data(), native);
    ASSERT_EQ(e.BdeInsertRecord(cur, BDE_NOLOCK, buf.data()), BDE_OK);
    std::vector<std::string> rows;
    // The same text goes in as cp866 bytes through the cursor and is looked for as a 1251 literal,
    // so a match shows that SQL translates in both directions.
    ASSERT_EQ(Query(std::string("SELECT NAME FROM \"OEM.DBF\" WHERE NAME = '") + c.ansi + "'", rows), BDE_OK);
    EXPECT_EQ(rows, std::vector<std::string>{c.ansi});
  }
  std::string names;
  e.BdeSetToBegin(cur);
  while (e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
    char name[32] = {};
    e.BdeGetField(cur, 1, buf.data(), name, nullptr);
    names += std::string(name) + "|";
  }
  // Without an index the rows come in the order of insertion, and the cursor gives the bytes as
  // the table holds them.
  EXPECT_EQ(names, "\x8F\xE0\xA8\xE5\xAE\xA4|\xF1\xA6 No 5|");

  const Case toAnsi[] = {
      {"\xCF\xF0\xE8\xF5\xEE\xE4", "\x8F\xE0\xA8\xE5\xAE\xA4", false},
      {nullptr, "\xC4\xC4 \xB3", true},  // box drawing has no place in 1251
  };
  for (const Case& c : toAnsi) {
    // The native text names the case because the ansi one is null where a loss is expected; for
    // the same reason the texts are compared only without a loss.
    SCOPED_TRACE(c.native);
    char ansi[64] = {};
    uint8_t loss = 9;
    ASSERT_EQ(e.BdeNativeToAnsi(cur, ansi, sizeof ansi, c.native, 0, &loss), BDE_OK);
    EXPECT_EQ(loss, c.loss ? 1 : 0);
    if (!c.loss) EXPECT_STREQ(ansi, c.ansi);
  }
  Close(cur);
}

}  // namespace
