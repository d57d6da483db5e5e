// Exchange tables: columns learnt from dBASE files, rows read, appended and
// updated as field records, unsupported columns left out, damaged files.
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "accounting/exchange_table.h"
#include "core/text_ops.h"
#include "core/utf8_text_stream.h"
#include "db/engine/bde_engine.h"
#include "db/engine/table_structure.h"
#include "tests/db/db_fixture.h"

using namespace db_test;

namespace {

// Checks exchange tables by building small dBASE files and reading them back as field records.
// These wrappers each put one typed value into a ValueBuffer. A TFieldRecord takes it through
// SetValue, and AppendRow or UpdateRow stores the record. NextRow and ReadRow hand back a new
// record that the caller must free. Tests on PEOPLE call MakePeople first, whose own table object
// is gone before the test opens the file again.
ValueBuffer Number(long double x) {
  ValueBuffer v;
  v.SetNumber(x);
  return v;
}
// Literals here are UTF-8 while records hold ANSI text, so expected strings are converted with
// Utf8ToAnsi too before they are compared.
ValueBuffer Text(const std::string& utf8) {
  ValueBuffer v;
  v.Text = ShortStr(Utf8ToAnsi(utf8));
  return v;
}
ValueBuffer Day(DayNumber d) {
  ValueBuffer v;
  v.SetDate(d);
  return v;
}
ValueBuffer Flag(bool b) {
  ValueBuffer v;
  v.SetLogical(b);
  return v;
}

class ExchangeTable : public DbTest {
 protected:
  // PEOPLE.DBF: NAME C(20), SUM N(15,2), BORN D, OK L, with the rows given.
  void MakePeople(const std::vector<std::tuple<std::string, long double, DayNumber, bool>>& rows) {
    // The table is local, so it is closed before the caller reopens PEOPLE. A failing ASSERT
    // leaves only this helper; the calling test runs on with whatever was written.
    TExchangeTable table(db, "PEOPLE", TExchangeTable::kCreateAnew);
    ASSERT_TRUE(table.AddField("name", TypeString, 0, 20));
    // Decimals come before the width: 2 and 15 make N(15,2).
    ASSERT_TRUE(table.AddField("Sum", TypeNumber, 2, 15));
    ASSERT_TRUE(table.AddField("BORN", TypeDate, 0, 8));
    ASSERT_TRUE(table.AddField("ok", TypeLogical, 0, 1));
    // Names are compared without regard to case, so "NAME" repeats "name" and is refused even with
    // another type and width. The table keeps four columns.
    EXPECT_FALSE(table.AddField("NAME", TypeNumber, 0, 5));
    for (const auto& [name, sum, born, ok] : rows) {
      TFieldRecord record;
      record.SetValue("NAME", Text(name), TypeString);
      record.SetValue("SUM", Number(sum), TypeNumber);
      record.SetValue("BORN", Day(born), TypeDate);
      record.SetValue("OK", Flag(ok), TypeLogical);
      ASSERT_TRUE(table.AppendRow(record));
    }
  }
  std::string File(const char* name) { return folder + "\\" + name; }
};

}  // namespace

TEST_F(ExchangeTable, RowsWrittenReadBackFromTheFile) {
  MakePeople({{"Иванов", 1050.25L, EncodeDayNumber(3, 4, 1975), true}, {"Петров", -0.5L, kNoDate, false}});
  TExchangeTable table(db, "PEOPLE", TExchangeTable::kOpenExisting);
  ASSERT_FALSE(table.Failed);
  const auto& fields = table.FieldInfoList();
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0].Name.Str(), "NAME");
  EXPECT_EQ(fields[0].Size, 20);
  EXPECT_EQ(fields[1].Kind, TypeNumber);
  EXPECT_EQ(fields[1].Decimals, 2);
  EXPECT_EQ(table.FieldKind("born"), TypeDate);
  EXPECT_EQ(table.FieldKind("MISSING"), TypeNone);
  EXPECT_EQ(table.RowCount(), 2);

  std::unique_ptr<TFieldRecord> first(table.NextRow());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Row, 0);
  ValueBuffer v;
  EXPECT_TRUE(first->GetValue("name", v, TypeString));
  EXPECT_EQ(v.Text.Str(), Utf8ToAnsi("Иванов"));
  EXPECT_TRUE(first->GetValue("SUM", v, TypeNumber));
  // 1050.25 and -0.5 are exact in binary, so plain equality holds after the round trip through the
  // file's decimal text.
  EXPECT_EQ(double(v.Number()), 1050.25);
  EXPECT_TRUE(first->GetValue("BORN", v, TypeDate));
  EXPECT_EQ(v.Date(), EncodeDayNumber(3, 4, 1975));
  EXPECT_TRUE(first->GetValue("OK", v, TypeLogical));
  EXPECT_TRUE(v.Logical());
  std::unique_ptr<TFieldRecord> second(table.NextRow());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Row, 1);
  EXPECT_TRUE(second->GetValue("SUM", v, TypeNumber));
  EXPECT_EQ(double(v.Number()), -0.5);
  // Past the last row NextRow gives null and the position rests at 2, the row count.
  EXPECT_EQ(table.NextRow(), nullptr);
  EXPECT_EQ(table.Row(), 2);

  // An update reaches its row and leaves the others.
  second->SetValue("name", Text("Сидоров"), TypeString);
  EXPECT_TRUE(second->ValuesChanged);
  // The table stands at position 2 while the record carries Row 1, so the record's own number
  // decides which row is written.
  ASSERT_TRUE(table.UpdateRow(*second));
  EXPECT_FALSE(second->ValuesChanged);
  ASSERT_TRUE(table.SetRow(0));
  EXPECT_FALSE(table.SetRow(3));
  std::unique_ptr<TFieldRecord> again(table.NextRow());
  // The first NextRow only moves the position from row 0 to row 1; the second reads the updated
  // row, and reset frees the earlier record.
  again.reset(table.NextRow());
  ASSERT_TRUE(again);
  again->GetValue("NAME", v, TypeString);
  EXPECT_EQ(v.Text.Str(), Utf8ToAnsi("Сидоров"));
  EXPECT_EQ(table.RowCount(), 2);
}

TEST_F(ExchangeTable, ADateColumnThatCannotBeReadBuildsNoRow) {
  TExchangeTable table(db, "DATES", TExchangeTable::kCreateAnew);
  ASSERT_TRUE(table.AddField("DAY", TypeDate, 0, 8));
  TFieldRecord record;
  record.SetValue("DAY", Day(EncodeDayNumber(1, 2, 2003)), TypeDate);
  ASSERT_TRUE(table.AppendRow(record));
  // the engine refuses the read (no record buffer): not a row without a date
  TPositionContext unread;
  EXPECT_EQ(TFieldRecord::CreateFromRead(table, unread), nullptr);
  // Drops any message box the refused read raised.
  Boxes.clear();
}

TEST_F(ExchangeTable, TheFileKeepsOemStrings) {
  MakePeople({{"Ёлка Жук", 1, kNoDate, false}});
  std::ifstream in(File("PEOPLE.DBF"), std::ios::binary);
  // The file is searched as raw bytes. Reading it back through the table would convert the text
  // both ways and hide a file written in the wrong code page.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("\xF0\xAB\xAA\xA0 \x86\xE3\xAA"), std::string::npos) << bytes;  // code page 866
}

TEST_F(ExchangeTable, MissingValuesGiveTheirKindsDefaults) {
  TFieldRecord record;
  ValueBuffer v;
  struct Case {
    ValueType Kind;
    DayNumber Day;
  };
  for (const Case& c : {Case{TypeNumber, 0}, Case{TypeDate, 29219}, Case{TypeString, 0}, Case{TypeLogical, 0}}) {
    // The 7 is put in before every case, so a GetValue that fails without writing the default
    // would leave it behind and be noticed.
    v.SetNumber(7);
    EXPECT_FALSE(record.GetValue("NONE", v, c.Kind)) << int(c.Kind);
    EXPECT_EQ(v.Date(), c.Day) << int(c.Kind);
    EXPECT_EQ(v.Raw[2], 0) << int(c.Kind);
  }
  // Ties the date default to a calendar day: 80 years of 365 days are 29200, plus 19 leap days
  // from 1904 to 1976, which makes 1 January 1900 day 0.
  EXPECT_EQ(29219, EncodeDayNumber(1, 1, 1980));
  EXPECT_FALSE(record.ValuesChanged);

  // Names are upper case and at most 31 characters long.
  const std::string longName(40, 'x');
  ASSERT_TRUE(record.SetValue(ShortStr(longName), Number(5), TypeNumber));
  EXPECT_TRUE(record.ValuesChanged);
  // This name has 35 characters and the stored one had 40, yet both are cut to the same 31, so
  // names differing only beyond that share one entry.
  EXPECT_TRUE(record.GetValue(ShortStr(std::string(31, 'X') + "yyyy"), v, TypeNumber));
  EXPECT_EQ(double(v.Number()), 5.0);
  ASSERT_EQ(record.Values.Count, 1);
  EXPECT_EQ(record.Values.At(0)->NameView(), std::string(31, 'X'));
  // A value set again keeps one entry; a number read as a string is its text.
  record.SetValue(ShortStr(longName), Number(6), TypeNumber);
  EXPECT_EQ(record.Values.Count, 1);
  EXPECT_TRUE(record.GetValue(ShortStr(longName), v, TypeString));
  EXPECT_EQ(v.Text.Str(), "6");
}

TEST_F(ExchangeTable, AppendingToAnEmptyTableGivesRowZero) {
  TExchangeTable table(db, "EMPTY", TExchangeTable::kCreateWhenMissing);
  EXPECT_TRUE(table.SetRow(0));  // not yet opened
  {
    TExchangeTable missing(db, "NOFILE", TExchangeTable::kOpenExisting);
    // A missing file opened with kOpenExisting gives a usable object with Failed set and no rows,
    // so callers must test Failed themselves.
    EXPECT_TRUE(missing.Failed);
    EXPECT_EQ(missing.RowCount(), 0);
    Boxes.clear();
  }
  table.AddField("N", TypeNumber, 0, 6);
  TFieldRecord record;
  record.SetValue("N", Number(3), TypeNumber);
  ASSERT_TRUE(table.AppendRow(record));
  // AppendRow writes the new row's number back into the record. Appending the same record again
  // adds a second row and changes its Row from 0 to 1.
  EXPECT_EQ(record.Row, 0);
  EXPECT_EQ(table.Row(), 0);
  ASSERT_TRUE(table.AppendRow(record));
  EXPECT_EQ(record.Row, 1);
  EXPECT_EQ(table.RowCount(), 2);

  std::unique_ptr<TFieldRecord> blank(table.NewRecordWithFields());
  ValueBuffer v;
  // Unlike a name the record lacks, a blank record's column is found: GetValue returns true and
  // the value is 0.
  EXPECT_TRUE(blank->GetValue("N", v, TypeNumber));
  EXPECT_EQ(double(v.Number()), 0.0);
}

TEST_F(ExchangeTable, MemoColumnsAreReportedAndLeftOut) {
  std::vector<BdeFieldDesc> fields(3);
  // Fills one engine field descriptor. Field numbers start at 1 while the vector starts at 0, and
  // a BLOB column becomes a memo only through its subType.
  auto set = [&](int i, const char* name, uint16_t type, int16_t width) {
    fields[i].fieldNum = uint16_t(i + 1);
    strcpy(fields[i].name, name);
    fields[i].fieldType = type;
    fields[i].units1 = width;
    if (type == BDE_FLD_BLOB) fields[i].subType = BDE_SUBTYPE_MEMO;
  };
  set(0, "CODE", BDE_FLD_STRING, 10);
  set(1, "NOTE", BDE_FLD_BLOB, 10);
  set(2, "QTY", BDE_FLD_FLOAT, 8);
  // The file is made from engine descriptors, so the exchange table meets a column that it did not
  // add itself.
  ASSERT_TRUE(CreateDbaseTable(kDriverDbase, db, "MEMOS", true, fields));
  {
    TExchangeTable table(db, "MEMOS", TExchangeTable::kOpenExisting);
    // An unsupported column is no failure: the table opens, one box names the column and the other
    // two stay usable.
    ASSERT_FALSE(table.Failed);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, Utf8ToAnsi("Поле неподдерживаемого типа пропущено: NOTE"));
    ASSERT_EQ(table.FieldInfoList().size(), 2u);
    TFieldRecord record;
    record.SetValue("CODE", Text("A1"), TypeString);
    record.SetValue("QTY", Number(4), TypeNumber);
    ASSERT_TRUE(table.AppendRow(record));
    table.SetRow(0);
    std::unique_ptr<TFieldRecord> back(table.ReadRow());
    ASSERT_TRUE(back);
    // The file has three columns but the record holds two values, since rows are built from the
    // kept columns only.
    EXPECT_EQ(back->Values.Count, 2);
  }
}

TEST_F(ExchangeTable, RowsSortByNamedColumns) {
  MakePeople({{"Б", 2, kNoDate, false}, {"В", 1, kNoDate, false}, {"А", 3, kNoDate, false}});
  TExchangeTable table(db, "PEOPLE", TExchangeTable::kOpenExisting);
  // Sums 1, 2 and 3 belong to В, Б and А. The expected order ВБА differs from both the order of
  // writing, БВА, and the alphabet, so neither can pass for a sort by SUM.
  ASSERT_TRUE(table.SortRows({ShortStr("SUM")}, 0));
  std::string order;
  table.SetRow(0);
  // A new unique_ptr is made on each pass, so every row is freed before the next is read, and the
  // null after the last row ends the loop.
  while (std::unique_ptr<TFieldRecord> row{table.NextRow()}) {
    ValueBuffer v;
    row->GetValue("NAME", v, TypeString);
    order += AnsiToUtf8(v.Text.Str());
  }
  EXPECT_EQ(order, "ВБА");
}

// Damaged files: every read ends in a result or a clear failure, never a
// crash or a read past the data.
TEST_F(ExchangeTable, MutatedFilesNeverCrash) {
  MakePeople({{"Иванов", 10, EncodeDayNumber(1, 1, 2000), true}, {"Петров", 20, kNoDate, false}});
  std::ifstream in(File("PEOPLE.DBF"), std::ios::binary);
  const std::string valid((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  ASSERT_GT(valid.size(), 100u);
  // The fixed seed gives the same damage on every run, so a failing round can be repeated.
  std::mt19937 random(53);
  for (int round = 0; round < 120; ++round) {
    std::string bytes = valid;
    const int changes = 1 + int(random() % 4);
    // A dBASE header takes 32 bytes and each field descriptor another 32, so with four columns the
    // first 160 bytes are exactly the header and descriptors. About two changes in three are aimed
    // there, the rest anywhere in the file.
    for (int i = 0; i < changes; ++i) {
      // Mostly the header and field descriptors, where counts and sizes live.
      const size_t at = random() % 3 ? random() % std::min<size_t>(bytes.size(), 160) : random() % bytes.size();
      bytes[at] = char(random() % 5 == 0 ? 0xFF : random());
    }
    // Every tenth round also cuts the file at a random length, which may be zero.
    if (round % 10 == 9) bytes.resize(random() % bytes.size());
    const std::string name = "FUZZ" + std::to_string(round);
    {
      // The inner block closes the stream, so the whole file is on disk before the table opens it.
      std::ofstream out(File((name + ".DBF").c_str()), std::ios::binary);
      out << bytes;
    }
    TExchangeTable table(db, ShortStr(name), TExchangeTable::kReadOnly);
    // Refusing the file, in the constructor or in Prepare, is as good a result as reading it; rows
    // are asked for only after both succeed.
    if (!table.Failed && table.Prepare()) {
      const int32_t rows = table.RowCount();
      // A damaged header may claim a huge row count, so at most 50 rows are read. NextRow may give
      // null, which delete accepts.
      for (int32_t row = 0; row < rows && row < 50; ++row) delete table.NextRow();
    }
    Boxes.clear();
  }
}
