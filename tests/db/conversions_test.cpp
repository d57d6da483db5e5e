// The program's value forms to and from the engine's field forms: day
// numbers, money as hundredths (binary-coded decimal, float, dBASE number
// text, SQL literal) and 1251 texts (native, OEM, SQL), through every kind
// of table and write path.
#include <cstring>
#include <memory>

#include "core/code_page.h"
#include "core/utf8_text_stream.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/tables/money_text.h"
#include "tests/db/db_fixture.h"
#include "tests/db/test_tables.h"

using namespace db_test;

namespace {

// A binary-coded decimal of the digits (right-aligned in 32) and places.
std::vector<uint8_t> MakeBcd(const std::string& digits, int places, bool negative) {
  std::vector<uint8_t> bcd(BDE_BCD_SIZE, 0);
  // The first byte is the digit count, the second the number of places with the sign in its top
  // bit, and the remaining bytes hold two digits each.
  bcd[0] = 32;
  bcd[1] = uint8_t(places | (negative ? 0x80 : 0));
  // There must be no more than 32 digits, as the unsigned subtraction would wrap. Empty digits
  // give a zero value.
  std::string all = std::string(32 - digits.size(), '0') + digits;
  // The first digit of a pair goes to the high nibble, so "12" ends up as 0x12 in the last byte,
  // bcd[17].
  for (int i = 0; i < 32; i += 2) bcd[2 + i / 2] = uint8_t(((all[i] - '0') << 4) | (all[i + 1] - '0'));
  return bcd;
}

// Tests that need the engine or a table use this fixture. The pure money tests are plain TESTs and
// open no session.
class Conversions : public DbTest {};

}  // namespace

TEST(MoneyBcd, ReadsScaleToHundredthsWithRounding) {
  struct Case { const char* digits; int places; bool negative; int64_t money; };
  // Halves round away from zero: 12.3450 is 1234.5 hundredths and gives 1235, 12.3449 gives 1234,
  // and -0.005 gives -1, while 0.001 is below half a hundredth and gives 0.
  const Case cases[] = {
      {"123450", 4, false, 1235},  // 12.345 rounds up
      {"123449", 4, false, 1234},
      {"12", 0, false, 1200},
      {"5", 1, true, -50},
      {"", 2, false, 0},
      {"922337203685477580", 2, false, 922337203685477580LL},
      {"1", 3, false, 0},
      {"5", 3, true, -1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bcd = MakeBcd(c.digits, c.places, c.negative);
    // Starts at 99 so that the cases expecting 0 prove the result was really written.
    int64_t money = 99;
    EXPECT_TRUE(BcdToMoney(bcd.data(), money)) << c.digits;
    EXPECT_EQ(money, c.money) << c.digits << " places " << c.places;
  }
  std::vector<uint8_t> bad = MakeBcd("12", 2, false);
  bad[17] = 0x1A;  // a nibble that is no digit
  int64_t money = 0;
  EXPECT_FALSE(BcdToMoney(bad.data(), money));
  // A 64-bit integer holds at most 19 decimal digits, so this amount must be refused and not
  // wrapped.
  std::vector<uint8_t> tooBig = MakeBcd("99999999999999999999999", 2, false);
  EXPECT_FALSE(BcdToMoney(tooBig.data(), money));
}

TEST(MoneyBcd, WritesAndReadsBackExactly) {
  // INT64_MIN + 1 is the lowest value whose magnitude still fits in a signed 64-bit integer.
  const int64_t values[] = {0, 1, -1, 99, -12345678901234LL, 922337203685477580LL, INT64_MIN + 1};
  for (int64_t v : values) {
    // Two places store the hundredths as they are, four need two more zero digits, and both must
    // read back unchanged.
    for (uint16_t places : {2, 4}) {
      uint8_t bcd[BDE_BCD_SIZE];
      ASSERT_TRUE(MoneyToBcd(bcd, places, v)) << v;
      EXPECT_EQ(bcd[0], 32);
      // The mask drops the sign bit, which shares this byte with the places.
      EXPECT_EQ(bcd[1] & 0x3F, places);
      int64_t back = 0;
      EXPECT_TRUE(BcdToMoney(bcd, back));
      EXPECT_EQ(back, v) << places;
    }
  }
  uint8_t bcd[BDE_BCD_SIZE];
  ASSERT_TRUE(MoneyToBcd(bcd, 0, 1234));
  int64_t back = 0;
  EXPECT_TRUE(BcdToMoney(bcd, back));
  EXPECT_EQ(back, 1200) << "0 places turns 12.34 into 12";
  // 64 does not fit in the six bits that the mask above leaves for the places.
  EXPECT_FALSE(MoneyToBcd(bcd, 64, 1));
  EXPECT_FALSE(MoneyToBcd(bcd, 40, 1)) << "more than 32 digits";
}

TEST(MoneyText, PlainFieldAndParsedFormsAreExact) {
  EXPECT_EQ(MoneyToPlainText(1234), "12.34");
  EXPECT_EQ(MoneyToPlainText(1200), "12");
  EXPECT_EQ(MoneyToPlainText(1250), "12.5");
  EXPECT_EQ(MoneyToPlainText(-5), "-0.05");
  EXPECT_EQ(MoneyToPlainText(0), "0");
  // A double counts whole numbers exactly only up to 9007199254740992, so a detour through one
  // would lose the final 3.
  EXPECT_EQ(MoneyToPlainText(900719925474099312LL), "9007199254740993.12") << "beyond a double's exact range";
  // The text is padded on the left to the field width of 10, with the sign next to the digits.
  EXPECT_EQ(MoneyToFieldText(-1234, 10, 2), "    -12.34");
  EXPECT_EQ(MoneyToFieldText(1235, 6, 1), "  12.4");
  // 1234567.89 needs ten characters, so a field of five gets an empty text and not a cut number.
  EXPECT_EQ(MoneyToFieldText(123456789, 5, 2), "");
  struct Case { const char* text; bool ok; int64_t value; };
  // Blanks around the number are accepted and a half hundredth rounds away from zero, as in the
  // decimal form. A lone minus, an empty text and a second point are refused.
  const Case cases[] = {{" 12.34 ", true, 1234}, {"-0.005", true, -1}, {"7", true, 700}, {"12.3", true, 1230},
                        {"1.2.3", false, 0}, {"abc", false, 0}, {"", false, 0}, {"-", false, 0}};
  for (const Case& c : cases) {
    int64_t value = 0;
    EXPECT_EQ(MoneyFromText(c.text, value), c.ok) << c.text;
    // What a refused text leaves in value is not part of the contract checked here.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST_F(Conversions, DayNumbersRoundTripThroughEngineDates) {
  // The dates cover day 0, which must still give a nonzero engine date, the leap day of 2000, and
  // 1 March 1900, just after the February of a century year without a leap day.
  for (DayNumber day : {DayNumber(0), EncodeDayNumber(29, 2, 2000), EncodeDayNumber(31, 12, 2078),
                        EncodeDayNumber(1, 3, 1900)}) {
    int32_t date = DayToEngineDate(day);
    EXPECT_NE(date, 0);
    EXPECT_EQ(EngineDateToDay(date), day);
    int d, m, y;
    DecodeDayNumber(day, d, m, y);
    int32_t engine = 0;
    // The engine's own encoder is the independent reference. A round trip alone would not notice
    // an offset made the same way in both directions.
    Bde().BdeDateEncode(uint16_t(m), uint16_t(d), int16_t(y), &engine);
    EXPECT_EQ(date, engine);
  }
  EXPECT_EQ(EngineDateToDay(-5), kNoDate);
  ShortStr text;
  BdeDatePicture(EncodeDayNumber(5, 3, 2024), text);
  EXPECT_EQ(text.Str(), "05.03.2024") << "the session's formats: day first, dots, four-digit years";
}

// One record of every field form written and read back, per table kind and
// write path.
TEST_F(Conversions, EveryFieldFormRoundTripsThroughEveryKindOfTable) {
  struct Kind { const char* name; uint16_t flags; bool indexes; };
  const Kind kinds[] = {
      {"PXSQL", kTableCreateIfMissing, true},
      {"PXDIRECT", kTableCreateIfMissing | kTableDirect, true},
      {"PXOEM", kTableCreateIfMissing | kTableOem, true},
      {"DBSQL", kTableCreateIfMissing | kTableDbase, false},
      {"DBDIRECT", kTableCreateIfMissing | kTableDbase | kTableDirect, false},
  };
  InstallCountingIds(10);
  TSampleValues want;
  // The apostrophe would end an SQL literal unless it is escaped, and the Cyrillic letters and the
  // number sign have different codes in 1251 and 866.
  want.Name = ShortStr(Utf8ToAnsi("Иванов О'Брайен №5"));
  want.Day = EncodeDayNumber(31, 12, 2024);
  want.Sum = -123456789012LL;  // -1 234 567 890.12
  // 2.5 has an exact binary form, so the plain equality below is fair even after storage as a
  // float.
  want.Quantity = 2.5;
  want.Flag = true;
  // 65000 is above the signed 16-bit limit of 32767; read back as signed it would show as -536.
  want.Count = 65000;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    TSampleTable table(db, k.name, k.flags, k.indexes);
    ASSERT_TRUE(table.Construct());
    TSampleRecord record;
    record.Values = want;
    if (k.flags & kTableDirect) table.SetOwnNumbering(true);
    ASSERT_EQ(table.AppendRecord(&record), kInsertOk);
    std::unique_ptr<TDbRecord> read(table.FirstRecord());
    ASSERT_TRUE(read);
    // This is a reference into the record just read, so the later changes to Sum and Name alter
    // the very record passed to UpdateRecord.
    auto& got = static_cast<TSampleRecord&>(*read).Values;
    EXPECT_TRUE(static_cast<TSampleRecord&>(*read).ReadOk);
    EXPECT_EQ(got.Name.Str(), want.Name.Str());
    EXPECT_EQ(got.Day, want.Day);
    EXPECT_EQ(got.Sum, want.Sum);
    EXPECT_EQ(got.Quantity, want.Quantity);
    EXPECT_EQ(got.Flag, want.Flag);
    EXPECT_EQ(got.Count, want.Count);
    // The record must carry the ID the table reports as its last new one, whichever numbering
    // supplied it.
    EXPECT_EQ(read->Id, table.LastNewId());
    // a changed record written back the same way; a direct write finds its
    // record by the key index, which exchange tables do not have
    if ((k.flags & kTableDirect) && !k.indexes) continue;
    got.Sum = 5;
    got.Name = ShortStr("x");
    EXPECT_TRUE(table.UpdateRecord(*read));
    std::unique_ptr<TDbRecord> again(table.FirstRecord());
    ASSERT_TRUE(again);
    EXPECT_EQ(static_cast<TSampleRecord&>(*again).Values.Sum, 5);
    EXPECT_EQ(static_cast<TSampleRecord&>(*again).Values.Name.Str(), "x");
  }
  // The streamed text is evaluated only when the check fails, so Boxes[0] is not touched while the
  // list is empty.
  EXPECT_TRUE(Boxes.empty()) << Boxes[0].Text;
}

TEST_F(Conversions, OemTablesKeepTheirStringsIn866WhateverThePath) {
  InstallCountingIds(1);
  TSampleTable sql(db, "OEMT", kTableCreateIfMissing | kTableOem);
  ASSERT_TRUE(sql.Construct());
  TSampleRecord record;
  record.Values.Name = ShortStr(Utf8ToAnsi("Касса"));
  ASSERT_EQ(sql.AppendRecord(&record), kInsertOk);
  // the stored bytes are those of code page 866, as a record write leaves them
  std::vector<std::string> rows = Rows("SELECT NAME FROM OEMT");
  ASSERT_EQ(rows.size(), 1u);
  // Rows returns the string bytes without passing through the table class, so the expected name
  // has to be converted to the OEM code page here.
  ShortStr oem = ShortStr(Utf8ToAnsi("Касса"));
  AnsiToOemShort(oem);
  EXPECT_EQ(rows[0], oem.Str());
}

TEST_F(Conversions, LossyTextIsRefusedOnceWithTheTableName) {
  TSampleTable table(db, "LOSS", kTableCreateIfMissing | kTableDbase | kTableDirect, false);
  ASSERT_TRUE(table.Construct());
  // a dBASE table of this program keeps 866: the euro sign has no place there
  ShortStr text = ShortStr(Utf8ToAnsi("цена 5 €"));
  ShortStr converted = text;
  // With the last argument true a refusal also shows a box that names the table; with false it is
  // told by the result alone.
  EXPECT_FALSE(AnsiToNativeChecked(table.Cursor0(), converted, true));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("LOSS"), std::string::npos) << Boxes[0].Text;
  Boxes.clear();
  // The second call starts from the original text again, whatever the refused one left in the
  // buffer.
  converted = text;
  EXPECT_FALSE(AnsiToNativeChecked(table.Cursor0(), converted, false));
  EXPECT_TRUE(Boxes.empty());
  ShortStr fine = ShortStr(Utf8ToAnsi("цена"));
  // Both conversions work in place, so the same variable goes to the table's code page and back
  // before it is compared.
  EXPECT_TRUE(AnsiToNativeChecked(table.Cursor0(), fine, true));
  EXPECT_TRUE(NativeToAnsiChecked(table.Cursor0(), fine, true));
  EXPECT_EQ(fine.Str(), Utf8ToAnsi("цена"));
}

// A table whose fields bear the expected names but hold other types and
// long texts: reads refuse them and never write past their buffers.
TEST_F(Conversions, FieldsOfUnexpectedTypesAreRefusedOnReading) {
  // The column names are those the sample table looks for, but five of them are long texts where
  // it expects a date, numbers or a flag.
  ASSERT_EQ(Sql("CREATE TABLE \"ODD\" (ID INT, NAME CHARACTER(40), DAY CHARACTER(250), SUM CHARACTER(250), "
                "QTY CHARACTER(250), FLAG CHARACTER(250), CNT CHARACTER(250))"),
            BDE_OK);
  std::string longText(240, 'x');
  ASSERT_EQ(Sql("INSERT INTO ODD (ID, NAME, DAY, SUM, QTY, FLAG, CNT) VALUES (1, 'n', '" + longText + "', '" +
                longText + "', '" + longText + "', '" + longText + "', '" + longText + "')"),
            BDE_OK);
  // With no flags set and the table already there, the odd structure stays as it is and is only
  // reported by IsStructureOk.
  TSampleTable table(db, "ODD", 0, false);
  ASSERT_TRUE(table.Construct());
  EXPECT_FALSE(table.IsStructureOk());
  std::unique_ptr<TDbRecord> read(table.FirstRecord());
  // A mismatch does not lose the record: it still arrives, with ReadOk false, the matching name
  // filled in and the checked refused fields at their empty values.
  ASSERT_TRUE(read);
  auto& record = static_cast<TSampleRecord&>(*read);
  EXPECT_FALSE(record.ReadOk);
  EXPECT_EQ(record.Values.Name.Str(), "n");
  EXPECT_EQ(record.Values.Day, kNoDate);
  EXPECT_EQ(record.Values.Count, 0);
}

// Money forms read from tables are outside input: mutated binary-coded
// decimals and number texts never crash, and what is accepted is exact.
TEST(MoneyForms, MutatedInputsAreReadSafely) {
  // The seed is fixed, so a failing round comes back on the next run. The shift drops the low
  // bits, which repeat quickly in this kind of generator.
  uint32_t seed = 12345;
  auto next = [&] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
  for (int round = 0; round < 5000; ++round) {
    uint8_t bcd[BDE_BCD_SIZE];
    ASSERT_TRUE(MoneyToBcd(bcd, uint16_t(next() % 6), int64_t(next()) * int64_t(next() % 100000) - 50000000LL));
    // From none to three bytes are overwritten anywhere, so the digit count and the sign and
    // places byte can be hit as well as the digits.
    for (int flips = next() % 4; flips > 0; --flips) bcd[next() % BDE_BCD_SIZE] = uint8_t(next());
    int64_t money = 0;
    // A refusal is a valid outcome. An accepted amount must survive being written with two places
    // and read again.
    if (BcdToMoney(bcd, money)) {
      uint8_t again[BDE_BCD_SIZE];
      int64_t back = 0;
      ASSERT_TRUE(MoneyToBcd(again, 2, money));
      ASSERT_TRUE(BcdToMoney(again, back));
      EXPECT_EQ(back, money);
    }
    static const char kChars[] = "0123456789.-+ x";
    std::string text;
    // The minus one leaves out the terminating zero of kChars. Texts have 0 to 23 characters.
    for (int n = next() % 24; n > 0; --n) text += kChars[next() % (sizeof kChars - 1)];
    if (MoneyFromText(text, money)) {
      int64_t back = 0;
      // Amounts are compared and not texts, since an accepted text such as "007.50" is written
      // back as "7.5".
      ASSERT_TRUE(MoneyFromText(MoneyToPlainText(money), back)) << text;
      EXPECT_EQ(back, money) << text;
    }
  }
}
