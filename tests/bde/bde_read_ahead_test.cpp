// The fast paths of sequential reading give what the plain ones gave: BCD
// money values against their printf/strtod form (ties and near-ties, signs,
// values too wide for the precision), and reads in index order across the
// read-ahead's batch boundaries with duplicate keys, a range, writes of this
// cursor in the middle and a backward read.
#include "tests/bde/bde_fixture.h"
#include <cmath>
#include <cstdio>

using namespace bde_test;

namespace {

// The 34-byte form written digit by digit from printf's "%.*f".
std::vector<uint8_t> ReferenceBcd(double v, int precision, int places, bool& fits) {
  std::vector<uint8_t> bcd(BDE_BCD_SIZE, 0);
  bcd[0] = static_cast<uint8_t>(precision);
  bcd[1] = static_cast<uint8_t>(places | (v < 0 ? 0x80 : 0));
  char text[80];
  snprintf(text, sizeof text, "%.*f", places, std::fabs(v));
  std::string digits;
  for (const char* p = text; *p; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  size_t first = digits.find_first_not_of('0');
  fits = first == std::string::npos || digits.size() - first <= static_cast<size_t>(precision);
  if (!fits) return bcd;
  if (digits.size() > static_cast<size_t>(precision)) digits.erase(0, digits.size() - precision);
  digits.insert(0, precision - digits.size(), '0');
  for (int i = 0; i < precision; ++i) {
    auto nib = static_cast<uint8_t>(digits[i] - '0');
    bcd[2 + i / 2] |= i % 2 == 0 ? static_cast<uint8_t>(nib << 4) : nib;
  }
  return bcd;
}

TEST(BcdForms, MatchTheirDecimalText) {
  bde::EngineEntries& e = Engine();
  const double values[] = {0.0,     -0.0,     0.5,      1.005,    2.675,     0.285,   0.125,
                           -0.125,  -1234.56, 99999.99, 1e15 + 0.5, 123456789012.345, 7e-3,
                           -0.001,  4503599627370495.5, 1e17,   0.045,   1.0 / 3};
  const int forms[][2] = {{20, 2}, {32, 4}, {15, 0}, {4, 2}, {64, 10}};
  for (double v : values) {
    for (const auto& form : forms) {
      SCOPED_TRACE(std::to_string(v) + " (" + std::to_string(form[0]) + "," + std::to_string(form[1]) + ")");
      bool fits;
      std::vector<uint8_t> want = ReferenceBcd(v, form[0], form[1], fits);
      std::vector<uint8_t> got(BDE_BCD_SIZE, 0xAA);
      uint16_t rc = e.BdeBcdFromFloat(&v, static_cast<uint16_t>(form[0]), static_cast<uint16_t>(form[1]), got.data());
      EXPECT_EQ(rc, fits ? BDE_OK : BDE_INVALIDPARAM);
      if (!fits) continue;
      EXPECT_EQ(got, want);
      // back: the value of the decimal text, as strtod reads it
      char text[80];
      snprintf(text, sizeof text, "%.*f", form[1], v);
      double back = 0;
      ASSERT_EQ(e.BdeBcdToFloat(got.data(), &back), BDE_OK);
      EXPECT_EQ(back, strtod(text, nullptr));
      EXPECT_EQ(std::signbit(back), v < 0);
    }
  }
}

// Counts of hundredths (or other units) into the 34-byte form: the digits of
// the count right-aligned, the extra places zero, on both alignments of the
// last digit in its byte, across the 32-bit boundary and past the precision.
TEST(BcdForms, ScaledCountsGiveTheirDigits) {
  bde::EngineEntries& e = Engine();
  const int64_t counts[] = {0, 1, 9, 10, 99, 100, 105, 123456, -1, -123456789, 4294967295LL, 4294967296LL,
                            99999, 100000, 999999999999999999LL, -9223372036854775807LL};
  const int forms[][3] = {{20, 2, 2}, {15, 2, 2}, {4, 2, 2}, {5, 2, 2}, {32, 4, 2}, {5, 0, 0}, {64, 10, 4}};
  for (int64_t units : counts) {
    for (const auto& form : forms) {
      const int precision = form[0], places = form[1], scale = form[2];
      SCOPED_TRACE(std::to_string(units) + " (" + std::to_string(precision) + "," + std::to_string(places) + ") scale " +
                   std::to_string(scale));
      std::string digits = std::to_string(units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units));
      digits.append(static_cast<size_t>(places - scale), '0');
      if (units == 0) digits = "0";
      const bool fits = digits.size() <= static_cast<size_t>(precision);
      std::vector<uint8_t> got(BDE_BCD_SIZE, 0xAA);
      EXPECT_EQ(e.BdeBcdFromScaled(&units, static_cast<uint16_t>(scale), static_cast<uint16_t>(precision),
                                   static_cast<uint16_t>(places), got.data()),
                fits ? BDE_OK : BDE_INVALIDPARAM);
      if (!fits) continue;
      std::vector<uint8_t> want(BDE_BCD_SIZE, 0);
      want[0] = static_cast<uint8_t>(precision);
      want[1] = static_cast<uint8_t>(places | (units < 0 ? 0x80 : 0));
      digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
      for (int i = 0; i < precision; ++i) {
        auto nib = static_cast<uint8_t>(digits[i] - '0');
        want[2 + i / 2] |= i % 2 == 0 ? static_cast<uint8_t>(nib << 4) : nib;
      }
      EXPECT_EQ(got, want);
    }
  }
}

class ReadAheadTest : public EngineTest {
 protected:
  // 7,000 rows: GRP runs 0..9 in blocks, so the secondary index holds long
  // runs of equal keys across every batch boundary, and a range of six
  // groups is longer than one batch of the read-ahead.
  static constexpr int kRows = 7000;
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(Sql("CREATE TABLE \"BIG.DB\" (ID INT, GRP INT, NAME CHARACTER(20), SUM DECIMAL(20,2), PRIMARY KEY (ID))"),
              BDE_OK);
    ASSERT_EQ(Sql("CREATE INDEX BYGRP ON BIG (GRP)"), BDE_OK);
    hBdeCur cur = Open("BIG");
    std::vector<uint8_t> buf(256);
    for (int32_t i = 1; i <= kRows; ++i) {
      e.BdeInitRecord(cur, buf.data());
      int32_t grp = (i * 7) % 10;
      double sum = i / 100.0;
      uint8_t bcd[BDE_BCD_SIZE];
      e.BdeBcdFromFloat(&sum, 20, 2, bcd);
      std::string name = "\xC7\xE0\xEF\xE8\xF1\xFC " + std::to_string(i);  // "Запись N"
      e.BdePutField(cur, 1, buf.data(), &i);
      e.BdePutField(cur, 2, buf.data(), &grp);
      e.BdePutField(cur, 3, buf.data(), name.c_str());
      e.BdePutField(cur, 4, buf.data(), bcd);
      ASSERT_EQ(e.BdeInsertRecord(cur, BDE_NOLOCK, buf.data()), BDE_OK);
    }
    Close(cur);
  }

  // IDs in the order a SELECT gives them, for comparison.
  std::vector<int32_t> IdsBySql(const std::string& where) {
    std::vector<std::string> rows;
    EXPECT_EQ(Query("SELECT ID FROM BIG " + where + " ORDER BY GRP, ID", rows), BDE_OK);
    std::vector<int32_t> ids;
    for (const std::string& r : rows) ids.push_back(atoi(r.c_str()));
    return ids;
  }
};

TEST_F(ReadAheadTest, SequentialReadsKeepIndexOrderAndValuesAcrossBatches) {
  hBdeCur cur = 0;
  ASSERT_EQ(e.BdeOpenTable(db, "BIG", nullptr, "BYGRP", nullptr, 0, BDE_READWRITE, BDE_SHARED, BDE_XLT_FIELD, 0,
                           &cur), BDE_OK);
  std::vector<uint8_t> low(256), high(256), buf(256);
  int32_t lo = 2, hi = 7;
  e.BdeInitRecord(cur, low.data());
  e.BdeInitRecord(cur, high.data());
  e.BdePutField(cur, 2, low.data(), &lo);
  e.BdePutField(cur, 2, high.data(), &hi);
  ASSERT_EQ(e.BdeSetRange(cur, 1, low.data(), 1, 1, high.data(), 1), BDE_OK);
  std::vector<int32_t> want = IdsBySql("WHERE GRP BETWEEN 2 AND 7");
  ASSERT_GT(want.size(), 4096u);  // past one batch after the write below

  std::vector<int32_t> got;
  int32_t changedId = 0;
  while (e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
    int32_t id = 0;
    char name[32] = {};
    uint8_t bcd[BDE_BCD_SIZE];
    double sum = 0;
    e.BdeGetField(cur, 1, buf.data(), &id, nullptr);
    e.BdeGetField(cur, 3, buf.data(), name, nullptr);
    e.BdeGetField(cur, 4, buf.data(), bcd, nullptr);
    e.BdeBcdToFloat(bcd, &sum);
    std::string expectedName = "\xC7\xE0\xEF\xE8\xF1\xFC " + std::to_string(id);
    if (id == changedId) expectedName = "CHANGED";
    ASSERT_EQ(std::string(name), expectedName) << "record " << got.size();
    char decimal[32];
    snprintf(decimal, sizeof decimal, "%d.%02d", id / 100, id % 100);
    ASSERT_EQ(sum, strtod(decimal, nullptr));  // not id / 100.0: the x87 keeps more bits
    got.push_back(id);
    if (got.size() == 500) {
      // a write through the cursor in the middle of a batch: the next reads
      // see it, and the order goes on
      changedId = want[600];
      std::vector<uint8_t> key(256), row(256);
      hBdeCur other = 0;
      ASSERT_EQ(e.BdeCloneCursor(cur, 0, 0, &other), BDE_OK);
      ASSERT_EQ(e.BdeSwitchToIndex(other, nullptr, nullptr, 0, 0), BDE_OK);
      e.BdeInitRecord(other, key.data());
      e.BdePutField(other, 1, key.data(), &changedId);
      ASSERT_EQ(e.BdeGetRecordForKey(other, 0, 1, 0, key.data(), row.data()), BDE_OK);
      e.BdePutField(other, 3, row.data(), "CHANGED");
      ASSERT_EQ(e.BdeModifyRecord(other, row.data(), 1), BDE_OK);
      Close(other);
    }
  }
  EXPECT_EQ(got, want);

  // backward from the end through the batches gives the reverse
  std::vector<int32_t> back;
  ASSERT_EQ(e.BdeSetToEnd(cur), BDE_OK);
  while (e.BdeGetPriorRecord(cur, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
    int32_t id = 0;
    e.BdeGetField(cur, 1, buf.data(), &id, nullptr);
    back.insert(back.begin(), id);
  }
  EXPECT_EQ(back, want);
  Close(cur);
}

// A range longer than the records read with its row list (their bytes cut
// to nothing here, so that the first walk reads its least, 4,096 rows)
// reads the rest by row number after that walk: every range gives exactly
// its records, in index order, whether it ends just at the first walk,
// one row past it, splits a run of equal keys or holds the whole table.
TEST_F(ReadAheadTest, ARangePastItsFirstWalkGivesExactlyItsRecords) {
  SetEnvironmentVariableA("LVBDE_RANGE_READ_BYTES", "0");
  hBdeDb narrow = 0;
  const uint16_t opened = e.BdeOpenDatabase(nullptr, nullptr, BDE_READONLY, BDE_SHARED, &narrow);
  SetEnvironmentVariableA("LVBDE_RANGE_READ_BYTES", nullptr);
  ASSERT_EQ(opened, BDE_OK);
  ASSERT_EQ(e.BdeSetDirectory(narrow, folder.c_str()), BDE_OK);
  struct Range {
    const char* index;  // nullptr: the primary key
    uint16_t field;
    int32_t low, high;
  };
  const Range ranges[] = {
      {nullptr, 1, 1, 4096},     // ends where the first walk ends
      {nullptr, 1, 1, 4097},     // one row past it
      {nullptr, 1, 7, 6999},
      {"BYGRP", 2, 2, 7},        // the walk ends inside a run of equal keys
      {"BYGRP", 2, 0, 9},        // the whole table
  };
  for (const Range& range : ranges) {
    SCOPED_TRACE(std::string(range.index ? range.index : "primary") + " " + std::to_string(range.low) + ".." +
                 std::to_string(range.high));
    const std::string column = range.field == 1 ? "ID" : "GRP";
    std::vector<std::string> rows;
    ASSERT_EQ(Query("SELECT ID FROM BIG WHERE " + column + " BETWEEN " + std::to_string(range.low) + " AND " +
                        std::to_string(range.high) + (range.field == 1 ? " ORDER BY ID" : " ORDER BY GRP, ID"),
                    rows),
              BDE_OK);
    std::vector<int32_t> want;
    for (const std::string& r : rows) want.push_back(atoi(r.c_str()));
    ASSERT_GT(want.size(), 4095u);
    hBdeCur cur = 0;
    ASSERT_EQ(e.BdeOpenTable(narrow, "BIG", nullptr, range.index, nullptr, 0, BDE_READONLY, BDE_SHARED,
                             BDE_XLT_FIELD, 0, &cur),
              BDE_OK);
    std::vector<uint8_t> low(256), high(256), buf(256);
    e.BdeInitRecord(cur, low.data());
    e.BdeInitRecord(cur, high.data());
    e.BdePutField(cur, range.field, low.data(), &range.low);
    e.BdePutField(cur, range.field, high.data(), &range.high);
    ASSERT_EQ(e.BdeSetRange(cur, 1, low.data(), 1, 1, high.data(), 1), BDE_OK);
    std::vector<int32_t> got;
    while (e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
      int32_t id = 0, grp = -1;
      char name[32] = {};
      uint8_t bcd[BDE_BCD_SIZE];
      double sum = 0;
      e.BdeGetField(cur, 1, buf.data(), &id, nullptr);
      e.BdeGetField(cur, 2, buf.data(), &grp, nullptr);
      e.BdeGetField(cur, 3, buf.data(), name, nullptr);
      e.BdeGetField(cur, 4, buf.data(), bcd, nullptr);
      e.BdeBcdToFloat(bcd, &sum);
      ASSERT_EQ(grp, (id * 7) % 10) << "record " << got.size();
      ASSERT_EQ(std::string(name), "\xC7\xE0\xEF\xE8\xF1\xFC " + std::to_string(id)) << "record " << got.size();
      char decimal[32];
      snprintf(decimal, sizeof decimal, "%d.%02d", id / 100, id % 100);
      ASSERT_EQ(sum, strtod(decimal, nullptr)) << "record " << got.size();
      got.push_back(id);
    }
    EXPECT_EQ(got, want);
    Close(cur);
  }
  ASSERT_EQ(e.BdeCloseDatabase(&narrow), BDE_OK);
}

// A range read after another, on a cursor opened after the first was closed
// (whose record room the walk takes over): blank fields read blank, with
// none of the earlier records' bytes in them.
using RangeRoomTest = EngineTest;

TEST_F(RangeRoomTest, ARangeAfterAnotherHoldsNothingOfItsRecords) {
  ASSERT_EQ(Sql("CREATE TABLE \"R.DB\" (ID INT, NAME CHARACTER(20), SUM DECIMAL(20,2), PRIMARY KEY (ID))"), BDE_OK);
  for (const char* row : {"1, 'first', 1.5", "2, 'second', 2.5", "3, 'third', 3.5"})
    ASSERT_EQ(Sql(std::string("INSERT INTO R (ID, NAME, SUM) VALUES (") + row + ")"), BDE_OK);
  for (const char* id : {"11", "12", "13"})  // name and sum blank
    ASSERT_EQ(Sql(std::string("INSERT INTO R (ID) VALUES (") + id + ")"), BDE_OK);
  std::vector<uint8_t> buf(256), low(256), high(256);
  auto readRange = [&](int32_t lo, int32_t hi, bool blanks) {
    hBdeCur c = Open("R");
    e.BdeInitRecord(c, low.data());
    e.BdeInitRecord(c, high.data());
    e.BdePutField(c, 1, low.data(), &lo);
    e.BdePutField(c, 1, high.data(), &hi);
    EXPECT_EQ(e.BdeSetRange(c, 1, low.data(), 1, 1, high.data(), 1), BDE_OK);
    int count = 0;
    while (e.BdeGetNextRecord(c, BDE_NOLOCK, buf.data(), nullptr) == BDE_OK) {
      char name[32] = {};
      uint8_t nameBlank = 0, sumBlank = 0, bcd[BDE_BCD_SIZE];
      e.BdeGetField(c, 2, buf.data(), name, &nameBlank);
      e.BdeGetField(c, 3, buf.data(), bcd, &sumBlank);
      EXPECT_EQ(nameBlank && sumBlank && !*name, blanks) << "record " << count << ": " << name;
      ++count;
    }
    Close(c);
    return count;
  };
  EXPECT_EQ(readRange(1, 3, false), 3);
  EXPECT_EQ(readRange(11, 13, true), 3);
}

}  // namespace

// Every way of reading a record fills the same bytes: a range's walk, a
// plain read from the start and a read by key, against records put together
// from the field descriptions and the engine's own date and money forms.
TEST_F(EngineTest, EveryReadFillsTheRecordByteForByte) {
  ASSERT_EQ(Sql("CREATE TABLE \"RB.DB\" (ID INT, T CHARACTER(8), D DATE, M DECIMAL(20,2), V INT, S SMALLINT, "
                "L BOOLEAN, F FLOAT(15,3), PRIMARY KEY (ID))"),
            BDE_OK);
  struct Row {
    const char* values;  // as the INSERT writes them
    const char* text;    // the record's text (cp1251), nullptr: blank
    int day, month, year;  // 0: blank
    const char* money;     // nullptr: blank
    bool hasV; int32_t v;
    bool hasS; int16_t s;
    int logical;           // -1 blank
    bool hasF; double f;
  };
  const Row rows[] = {
      // Cyrillic with a letter of two UTF-8 bytes outside the alphabet's run and one of three
      {"(1, '\xA8\xEB\xEA\xE0 \xB9" "1', '29.02.2024', 1234.56, 2147483647, -32768, 'T', 1.5)",
       "\xA8\xEB\xEA\xE0 \xB9" "1", 29, 2, 2024, "1234.56", true, 2147483647, true, -32768, 1, true, 1.5},
      // trailing blanks kept as stored; zeros that are values, not blanks
      {"(2, '\xC4\xE0  ', '01.01.0001', 0, 0, 0, 'F', 0)", "\xC4\xE0  ", 1, 1, 1, "0", true, 0, true, 0, 0, true, 0},
      // a text as long as the field, a negative cent
      {"(3, 'abcdefgh', '31.12.9999', -0.01, -1, 7, NULL, -2.25)", "abcdefgh", 31, 12, 9999, "-0.01", true, -1, true, 7,
       -1, true, -2.25},
      // empty and missing values are blank
      {"(4, '', NULL, NULL, NULL, NULL, NULL, NULL)", nullptr, 0, 0, 0, nullptr, false, 0, false, 0, -1, false, 0},
      {"(5, NULL, NULL, NULL, NULL, NULL, NULL, NULL)", nullptr, 0, 0, 0, nullptr, false, 0, false, 0, -1, false, 0},
  };
  for (const Row& r : rows)
    ASSERT_EQ(Sql(std::string("INSERT INTO RB (ID, T, D, M, V, S, L, F) VALUES ") + r.values), BDE_OK) << r.values;

  hBdeCur cur = Open("RB");
  BdeCursorProps props{};
  ASSERT_EQ(e.BdeGetCursorProps(cur, &props), BDE_OK);
  std::vector<BdeFieldDesc> fd(props.fieldCount);
  ASSERT_EQ(e.BdeGetFieldDescs(cur, fd.data()), BDE_OK);
  auto expected = [&](int32_t id, const Row& r) {
    std::vector<uint8_t> rec(props.recordSize, 0);
    auto put = [&](int field, const void* value, size_t size) {
      rec[fd[field].nullOffset] = 1;
      memcpy(rec.data() + fd[field].offset, value, size);
    };
    put(0, &id, 4);
    if (r.text) put(1, r.text, strlen(r.text));
    if (r.day) put(2, std::vector<int32_t>{Date(r.day, r.month, r.year)}.data(), 4);
    if (r.money) {
      uint8_t bcd[BDE_BCD_SIZE];
      double m = strtod(r.money, nullptr);
      EXPECT_EQ(e.BdeBcdFromFloat(&m, 20, 2, bcd), BDE_OK);
      put(3, bcd, BDE_BCD_SIZE);
    }
    if (r.hasV) put(4, &r.v, 4);
    if (r.hasS) put(5, &r.s, 2);
    if (r.logical >= 0) put(6, std::vector<int16_t>{static_cast<int16_t>(r.logical)}.data(), 2);
    if (r.hasF) put(7, &r.f, 8);
    return rec;
  };
  auto bytes = [](const std::vector<uint8_t>& rec) {
    std::string s;
    char hex[4];
    for (uint8_t b : rec) { snprintf(hex, sizeof hex, "%02X ", b); s += hex; }
    return s;
  };
  std::vector<uint8_t> buf(props.recordSize), key(props.recordSize), low(props.recordSize);
  // a range over all of them (the walk that reads the records with the list)
  int32_t first = 1;
  e.BdeInitRecord(cur, low.data());
  e.BdePutField(cur, 1, low.data(), &first);
  ASSERT_EQ(e.BdeSetRange(cur, 1, low.data(), 1, 0, nullptr, 0), BDE_OK);
  for (int32_t id = 1; id <= 5; ++id) {
    std::fill(buf.begin(), buf.end(), 0xEE);
    ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK) << id;
    EXPECT_EQ(bytes(buf), bytes(expected(id, rows[id - 1]))) << "range, row " << id;
  }
  EXPECT_EQ(e.BdeResetRange(cur), BDE_OK);
  // from the start (the read-ahead's batches)
  ASSERT_EQ(e.BdeSetToBegin(cur), BDE_OK);
  for (int32_t id = 1; id <= 5; ++id) {
    std::fill(buf.begin(), buf.end(), 0xEE);
    ASSERT_EQ(e.BdeGetNextRecord(cur, BDE_NOLOCK, buf.data(), nullptr), BDE_OK) << id;
    EXPECT_EQ(bytes(buf), bytes(expected(id, rows[id - 1]))) << "from the start, row " << id;
  }
  // one by one by key
  for (int32_t id = 1; id <= 5; ++id) {
    e.BdeInitRecord(cur, key.data());
    e.BdePutField(cur, 1, key.data(), &id);
    std::fill(buf.begin(), buf.end(), 0xEE);
    ASSERT_EQ(e.BdeGetRecordForKey(cur, 0, 1, 0, key.data(), buf.data()), BDE_OK) << id;
    EXPECT_EQ(bytes(buf), bytes(expected(id, rows[id - 1]))) << "by key, row " << id;
  }
  Close(cur);
}
