// The journal's two tables as their definitions describe them (columns,
// composite primary keys, secondary indexes): created in a data folder,
// opened again and found to match, and written and read by SQL.
#include <memory>

#include "db/engine/bde_engine.h"
#include "tests/db/db_fixture.h"
#include "tests/db/test_tables.h"

using namespace db_test;

namespace {

// Two table descriptions held as plain data drive one record class and one table class, so the
// same test body serves both tables. The table hands its layout to the records it makes, and the
// record turns it into field definitions, index descriptors and sample values. The test creates
// each table, appends one row and closes it, then opens it again without the creating flag. It
// then finds the row by its ID and reads its sum from the stored bytes.
enum Kind { Date, Small, Int, Text, Money, Quantity };
struct Column {
  const char* name;
  Kind kind;
  uint16_t width;
  bool key;
};
struct IndexShape {
  uint16_t count;
  bool unique;
};
struct TableLayout {
  const char* name;
  std::vector<Column> columns;
  // Columns count from 1. In the postings, {4, true} at place 0 is the primary key over MDATE to
  // OPER_NUMB, {4, false} is an index on OPER_NUMB alone and {5, true} one on PROVID.
  std::vector<IndexShape> indexes;  // Paradox: 0 primary over `count` columns, others on column `count`
};

const TableLayout kJournal = {"HOZOP",
                            {{"MDATE", Date, 0, false}, {"NUMINDATE", Small, 6, false}, {"OPER_NUMB", Int, 12, true},
                             {"MCOMMENT", Text, 101, false}, {"DOCUMENT", Text, 15, false},
                             {"WORK_PLACE", Small, 6, false}, {"ALLSUM", Money, 20, false},
                             {"FIRSTSUM", Money, 20, false}, {"FROZEN", Text, 1, false}, {"HOZFLAGS", Small, 6, false}},
                            {{3, true}, {3, true}}};
const TableLayout kPostings = {"PROVOD",
                             {{"MDATE", Date, 0, false}, {"NUMINDATE", Small, 6, false}, {"NUMINHOZ", Small, 6, false},
                              {"OPER_NUMB", Int, 12, false}, {"PROVID", Int, 12, true}, {"DEBIT", Text, 50, false},
                              {"CREDIT", Text, 50, false}, {"MSUM", Money, 20, false}, {"MVALUE", Quantity, 18, false},
                              {"PROVFLAGS", Small, 6, false}},
                             {{4, true}, {4, false}, {5, true}}};

class TLayoutRecord : public TDbRecord {
 public:
  TLayoutRecord(const TableLayout& layout, TDbTable* table, TPositionContext* context)
      : TDbRecord(table, context), Layout(layout) {
    Table = table;
  }
  // Small and Money ask Table for their field type, so Table must be set before the list is built.
  TFieldDef* FieldList() override {
    TFieldDef* list = nullptr;
    // Each new definition is given the list so far, so the columns are walked from last to first
    // and MDATE is added last.
    for (auto c = Layout.columns.rbegin(); c != Layout.columns.rend(); ++c) {
      uint16_t flags = c->key ? kFieldIsKey : 0;
      switch (c->kind) {
        case Date: list = NewFieldDef(c->name, BDE_FLD_DATE, 0, list, flags, 0); break;
        case Small: list = NewFieldDef(c->name, Table->IntegerFieldType(), c->width, list, flags, 0); break;
        case Int: list = NewFieldDef(c->name, BDE_FLD_INT32, c->width, list, flags, 0); break;
        case Text: list = NewStringFieldDef(c->name, c->width, c->width, list, flags, c->width); break;
        case Money: list = NewFieldDef(c->name, Table->MoneyFieldType(), c->width, list, flags, 2); break;
        case Quantity: list = NewFieldDef(c->name, BDE_FLD_FLOAT, c->width, list, flags, 3); break;
      }
    }
    return list;
  }
  // Answers false past the last index: the journal has two, so index 2 is refused and count and
  // unique stay untouched.
  bool IndexDescriptors(int index, uint16_t& count, bool& unique, int, ShortStr& keyExpression) override {
    keyExpression = ShortStr();
    if (index >= int(Layout.indexes.size())) return false;
    count = Layout.indexes[index].count;
    unique = Layout.indexes[index].unique;
    return true;
  }
  bool WriteFields(TDbTable* table, TPositionContext& context) override {
    if (!TDbRecord::WriteFields(table, context)) return false;
    // A context for the key alone gets nothing beyond what the base class wrote.
    if (context.Flags & kContextKeyOnly) return true;
    // the columns before the key, enough for the composite primary key
    bool ok = table->PutDateField(context, "MDATE", EncodeDayNumber(1, 6, 2025));
    // The remainder keeps the number within a small column: Id 101 gives 1.
    ok = ok && table->PutIntFieldByName(context, "NUMINDATE", Id % 100);
    // Compared as std::string because two char pointers would compare addresses, not text.
    if (Layout.name == std::string("PROVOD")) {
      ok = ok && table->PutIntFieldByName(context, "NUMINHOZ", 0) && table->PutIntFieldByName(context, "OPER_NUMB", 1);
      ok = ok && table->PutMoneyField(context, "MSUM", 150075);
    } else {
      ok = ok && table->PutMoneyField(context, "ALLSUM", 150075);
    }
    return ok;
  }
  // Held by reference, so the layout must outlive the record; the two used here are constants of
  // the file.
  const TableLayout& Layout;
};

class TLayoutTable : public TDbTable {
 public:
  TLayoutTable(hBdeDb database, const TableLayout& layout, uint16_t flags, uint8_t keyIndex)
      : TDbTable(database, layout.name, flags), Layout(layout) {
    KeyIndexNumber = keyIndex;
  }
  TDbRecord* NewRecord(TPositionContext& context) override { return new TLayoutRecord(Layout, this, &context); }
  TDbRecord* BlankRecord() override { return new TLayoutRecord(Layout, this, nullptr); }
  const TableLayout& Layout;
};

class JournalStructures : public DbTest {};

}  // namespace

TEST_F(JournalStructures, AreCreatedCheckedAndWrittenInTheDataFolder) {
  // Called once for both tables, so the counter runs on from the first to the second.
  InstallCountingIds(101);
  struct Case { const TableLayout* layout; uint8_t keyIndex; };
  // The index number picks the index on the column marked as key: 1 is OPER_NUMB in the journal, 2
  // is PROVID in the postings.
  for (Case c : {Case{&kJournal, 1}, Case{&kPostings, 2}}) {
    SCOPED_TRACE(c.layout->name);
    {
      // The inner block destroys this table before the next one opens, so the checks below work on
      // what was stored in the folder.
      TLayoutTable made(db, *c.layout, kTableCreateIfMissing, c.keyIndex);
      ASSERT_TRUE(made.Construct());
      TLayoutRecord record(*c.layout, nullptr, nullptr);
      ASSERT_EQ(made.AppendRecord(&record), kInsertOk);
    }
    TLayoutTable table(db, *c.layout, 0, c.keyIndex);
    ASSERT_TRUE(table.Construct());
    EXPECT_TRUE(table.IsStructureOk());
    EXPECT_EQ(table.FieldDescs.size(), c.layout->columns.size());
    for (size_t i = 0; i < c.layout->indexes.size(); ++i) EXPECT_NE(table.Cursors[i], 0u) << i;
    int32_t id = NextTestId - 1;  // the one record inserted above
    std::unique_ptr<TDbRecord> read(table.FindByKey(id, 0));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Id, id);
    int64_t sum = 0;
    // The context holds only a pointer, so this copy must stay alive until the sum has been read.
    std::vector<uint8_t> buffer(read->SavedBuffer);
    TPositionContext context;
    context.Buffer = buffer.data();
    EXPECT_TRUE(table.GetMoneyField(context, c.layout == &kJournal ? "ALLSUM" : "MSUM", sum));
    EXPECT_EQ(sum, 150075);
  }
  // The message is built only when the check fails, so Boxes[0] is not touched while Boxes is
  // empty.
  EXPECT_TRUE(Boxes.empty()) << Boxes[0].Text;
}
