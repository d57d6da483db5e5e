// The task table: loading lvmain's records (both forms), merged areas,
// header rows, shapes, defaults, and the task XML round trip with every
// reading failure.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "sample_table.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/table.h"

namespace {

// Unlike the substitution tests, this keeps the XML declaration, so the tests either compare whole
// outputs with each other or search for fragments.
std::string XmlOf(const tblx::ITable& table) {
  pugi::xml_document doc;
  table.WriteXml(doc);
  std::ostringstream out;
  doc.save(out, "\t");
  return out.str();
}

// The document is gone when the caller receives the table, so LoadXml must copy what it needs. A
// parse error is recorded but does not stop the load.
std::unique_ptr<tblx::ITable> TableFromXml(const std::string& xml) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(xml.c_str()));
  auto table = tblx::MakeTable();
  table->LoadXml(doc);
  return table;
}

}  // namespace

TEST(TaskTable, RecordLoadsIntoTheModel) {
  SampleTable<wchar_t> sample;
  auto table = tblx::MakeTable();
  table->LoadRecordW(&sample.record);

  EXPECT_EQ(table->Title(), L"Sales");
  EXPECT_EQ(table->ColumnCount(), 3);
  EXPECT_EQ(table->RowCount(), 3);
  EXPECT_EQ(table->FixedColumns(), 1);
  EXPECT_EQ(table->FixedRows(), 1);
  EXPECT_DOUBLE_EQ(table->ColumnWidth(1), 80.5);
  // The sample has columns 0 to 2. Index 3 is outside and answers with zero instead of failing.
  EXPECT_DOUBLE_EQ(table->ColumnWidth(3), 0.0);
  EXPECT_DOUBLE_EQ(table->RowHeight(1), 18.5);
  EXPECT_EQ(table->RowHeightMode(0), 1);
  EXPECT_EQ(table->RowHeightMode(2), 2) << "a row without any text keeps its height exactly";
  // Mode 0 is the answer for a row that does not exist; the existing rows checked here report 1 or
  // 2.
  EXPECT_EQ(table->RowHeightMode(-1), 0);

  tblx::ICell* a1 = table->Cell(0, 0);
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(a1->Text(), L"A");
  EXPECT_EQ(a1->Format()->horzAlignment, 2);
  EXPECT_EQ(a1->Format()->flags, 1);
  ASSERT_NE(a1->Font(), nullptr);
  EXPECT_EQ(a1->Font()->FaceName(), L"Arial");
  EXPECT_DOUBLE_EQ(a1->Font()->Height(), 8.0) << "a negative height becomes 0.8 of its size";
  EXPECT_EQ(table->Cell(1, 0)->Font(), nullptr) << "font index outside the pool";
  EXPECT_EQ(table->Cell(1, 0)->Border(3)->Style(), 2);
  // A cell has four sides, numbered 0 to 3. Numbers on either side of that range give null, as
  // does a side without a border.
  EXPECT_EQ(table->Cell(1, 0)->Border(4), nullptr);
  EXPECT_EQ(table->Cell(1, 0)->Border(-1), nullptr);
  EXPECT_EQ(table->Cell(1, 1)->Text(), L"") << "a null text pointer";
  // Cell takes the column first and the row second, so this asks for a fourth column and the next
  // line for a fourth row.
  EXPECT_EQ(table->Cell(3, 0), nullptr);
  EXPECT_EQ(table->Cell(0, 3), nullptr);

  EXPECT_EQ(table->ShapeCount(), 4) << "the unused entry adds no shape";
  // The start value -9 cannot be mistaken for the expected 2 and 0, so the check proves that Shape
  // filled in both numbers. The anchor is optional: the calls below pass null when only the shape
  // matters.
  int anchor[2] = {-9, -9};
  ASSERT_NE(table->Shape(2, anchor), nullptr);
  EXPECT_EQ(anchor[0], 2);
  EXPECT_EQ(anchor[1], 0);
  // The As...Shape functions give null when the shape is of another kind, so their result has to
  // be tested before use. The same shape seen as a line a few lines below shows this.
  const tblx::ITextShape* note = tblx::AsTextShape(table->Shape(2, nullptr));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->Text(), L"Note");
  ASSERT_NE(note->Font(), nullptr);
  EXPECT_EQ(note->Font()->FaceName(), L"") << "a null face name";
  EXPECT_EQ(tblx::AsLineShape(table->Shape(2, nullptr)), nullptr);
  EXPECT_EQ(table->Shape(4, anchor), nullptr);

  EXPECT_EQ(table->VertPagebreakCount(), 1);
  EXPECT_EQ(table->HorzPagebreak(1)->Position(), 2);
  EXPECT_DOUBLE_EQ(table->HorzPagebreak(1)->Offset(), -0.25);
  EXPECT_EQ(table->HorzPagebreak(2), nullptr);

  ASSERT_NE(table->TopHeader(), nullptr);
  EXPECT_EQ(table->BottomHeader(), nullptr);
  EXPECT_EQ(table->TopHeader()->Text(), L"Top line");
  EXPECT_EQ(table->TopHeader()->Format()->angle, 0);
  EXPECT_DOUBLE_EQ(table->TopHeader()->Indent(), 1.5);

  EXPECT_EQ(table->PageSetup()->flags, 15);
  EXPECT_DOUBLE_EQ(table->PageSetup()->scale, 85.0);

  tblx::TableDefaults defaults;
  tblx::ReadTableDefaults(defaults, *table);
  EXPECT_EQ(defaults.textColor, 0x00102030);
  EXPECT_EQ(defaults.textColorSet, 1);
  EXPECT_EQ(defaults.backColor, 0x00FFFFFF);
  // The colour and its "set" mark are separate: the background reads as white although nothing was
  // set, so a caller must look at the mark to tell a chosen colour from the fallback.
  EXPECT_EQ(defaults.backColorSet, 0);
  EXPECT_EQ(defaults.horzAlignment, 3);
  EXPECT_EQ(defaults.vertAlignment, 0);
  EXPECT_EQ(defaults.typeHint, 3);
  // This compares pointers, not contents. Fonts and borders live once in the table's pools and are
  // shared by cells, shapes and defaults, so a change that gives each user its own copy would
  // break these two checks.
  EXPECT_EQ(defaults.font, note->Font()) << "both name the second pool font";
  EXPECT_EQ(defaults.border, table->Cell(1, 0)->Border(3));
}

// An area is given as column, row, width and height. GetUnion returns true only for the top left
// cell, but for a covered cell it still reports the span from that cell to the far corner of the
// area.
TEST(TaskTable, MergedAreasMarkEveryExistingCell) {
  std::wstring x = L"x";
  tblx::CellRecordW cell = {x.c_str(), -1, 0, 0, -1, -1, 0, -1, -1, -1, -1, 0, 0};
  std::vector<tblx::CellRecordW> cells(4, cell);
  tblx::TableRowRecordW rows[4];
  // All four rows point at the same four cell records, so any difference between the loaded cells
  // can come only from the merged areas.
  for (auto& row : rows) row = {10, 0, 4, cells.data(), 0};
  rows[3].cellCount = 3;  // the area reaches past this row's cells
  tblx::UnionRecord areas[] = {{1, 1, 3, 2}, {1, 2, 5, 5}, {9, 9, 2, 2}};
  tblx::TableRecordW record = {};
  record.rowCount = 4;
  record.rows = rows;
  // Only the first area is active at first. It covers columns 1 to 3 and rows 1 to 2, and so does
  // not touch the shortened row 3.
  record.unionCount = 1;
  record.unions = areas;

  auto table = tblx::MakeTable();
  table->LoadRecordW(&record);
  struct Expect {
    int column, row;
    bool origin, united;
    // The spans of the covered cells follow from the area 1,1,3,2. Cell (2,1) has 1 + 3 - 2 = 2
    // columns and 1 + 2 - 1 = 2 rows left, and the corner (3,2) has 1 and 1. Cell (0,1) lies
    // outside and gets zeros.
    int width, height;
  } expected[] = {{1, 1, true, false, 3, 2}, {3, 2, false, true, 1, 1}, {2, 1, false, true, 2, 2},
                  {0, 1, false, false, 0, 0}};
  for (const Expect& e : expected) {
    // Starting from -1 shows that GetUnion writes both numbers even when it returns false.
    int w = -1, h = -1;
    EXPECT_EQ(table->Cell(e.column, e.row)->GetUnion(&w, &h), e.origin) << e.column << "," << e.row;
    EXPECT_EQ(table->Cell(e.column, e.row)->IsUnited(), e.united);
    EXPECT_EQ(w, e.width);
    EXPECT_EQ(h, e.height);
  }

  // The second area starts at (1,2), which the first one had covered, and spans columns 1 to 5 and
  // rows 2 to 6, far beyond the table. The third starts at (9,9), where there is no cell, and is
  // skipped.
  record.unionCount = 3;  // a later area overwrites; one without origin changes nothing
  auto second = tblx::MakeTable();
  second->LoadRecordW(&record);
  int w = 0, h = 0;
  EXPECT_TRUE(second->Cell(1, 2)->GetUnion(&w, &h)) << "the later area makes (1,2) its origin";
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 5);
  EXPECT_TRUE(second->Cell(1, 3)->IsUnited());
  // Marking an area must not create cells: (3,3) lies inside the second area and still does not
  // exist.
  EXPECT_EQ(second->Cell(3, 3), nullptr) << "row 3 has only three cells";
  // Measured from the second area, cell (2,3) has 1 + 5 - 2 = 4 columns and 2 + 5 - 3 = 4 rows
  // left.
  EXPECT_EQ(second->Cell(2, 3)->GetUnion(&w, &h), false);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 4);
}

TEST(TaskTable, BothRecordFormsGiveTheSameTable) {
  SampleTable<char> narrow;
  SampleTable<wchar_t> wide;
  auto a = tblx::MakeTable();
  auto w = tblx::MakeTable();
  a->LoadRecordA(&narrow.record);
  w->LoadRecordW(&wide.record);
  EXPECT_EQ(XmlOf(*a), XmlOf(*w));

  std::string cyrillic = "\xD1\xF7\xE5\xF2";  // "Счет" in code page 1251
  // The record borrows the text, so the string must outlive the load. D1 F7 E5 F2 has to become
  // U+0421 U+0447 U+0435 U+0442.
  narrow.record.title = cyrillic.c_str();
  auto converted = tblx::MakeTable();
  converted->LoadRecordA(&narrow.record);
  EXPECT_EQ(converted->Title(), L"\u0421\u0447\u0435\u0442");
}

TEST(TaskTable, XmlRoundTripKeepsEverything) {
  SampleTable<wchar_t> sample;
  // Values outside their enumerations ("not set" alignments) are written as
  // empty words and read back as left and top; the rest must survive as is.
  for (auto& row : sample.cells)
    for (auto& cell : row) {
      // Any valid value would do; 3 and 2 differ from the 1 that an empty word is read back as, so
      // a lost alignment would show up in the comparison.
      if (cell.horzAlignment < 1) cell.horzAlignment = 3;
      if (cell.vertAlignment < 1) cell.vertAlignment = 2;
    }
  for (auto& cell : sample.blankCells) cell.horzAlignment = cell.vertAlignment = 1;
  auto table = tblx::MakeTable();
  table->LoadRecordW(&sample.record);
  std::string first = XmlOf(*table);
  auto reread = TableFromXml(first);
  // Equal text after reading and writing again proves only what the XML contains. The getters
  // below check that the reader also put the values in the right places.
  EXPECT_EQ(XmlOf(*reread), first);

  EXPECT_EQ(reread->Title(), L"Sales");
  EXPECT_EQ(reread->RowHeightMode(2), 2);
  EXPECT_EQ(reread->Cell(0, 0)->Format()->flags, 1) << "text_wrap false reads back as flag 1";
  // In the sample, (0,0) is the origin of an area that covers (1,0), and both roles must survive
  // the trip.
  EXPECT_TRUE(reread->Cell(0, 0)->IsUnionOrigin());
  EXPECT_TRUE(reread->Cell(1, 0)->IsUnited());
  // The -1 must be overwritten here too. A covered cell loaded from a record knows its distance to
  // the far corner, but one read from XML only knows that it is covered.
  int w = -1, h = -1;
  reread->Cell(1, 0)->GetUnion(&w, &h);
  EXPECT_EQ(w, 0) << "a covered cell read from XML has no span";
  EXPECT_EQ(reread->ShapeCount(), 4);
  const tblx::IFrameShape* frame = tblx::AsFrameShape(reread->Shape(1, nullptr));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Location().width, 70);
  EXPECT_EQ(frame->Location().height, 80);
  EXPECT_EQ(reread->TopHeader()->HeightMode(), 2);
  EXPECT_DOUBLE_EQ(reread->TopHeader()->Height(), 24.0);
  EXPECT_EQ(reread->TopHeader()->Format()->flags, 1);
  EXPECT_EQ(reread->PageSetup()->landscape, 1);
  EXPECT_EQ(reread->PageSetup()->pagesDown, 3);
  EXPECT_DOUBLE_EQ(reread->PageSetup()->bottomMargin, 2.0);

  EXPECT_NE(first.find("<cell column=\"1\""), std::string::npos);
  EXPECT_NE(first.find("<borders bottom=\"1\" />"), std::string::npos) << "only the sides that have borders";
  EXPECT_EQ(pugi::xml_document().load_string(first.c_str()).status, pugi::status_ok);
  // The defaults name their font by its position in the pool, counted from 0, so num 1 is the
  // second pool font.
  EXPECT_NE(first.find("<defaults>\n\t\t<font num=\"1\" />"), std::string::npos);
}

// The record keeps -1 as it is, but the XML has no word for it. It is written as an empty word,
// and the reader turns that into 1 for both directions, so this trip changes the value.
TEST(TaskTable, NotSetAlignmentsReadBackAsLeftAndTop) {
  SampleTable<wchar_t> sample;
  auto table = tblx::MakeTable();
  table->LoadRecordW(&sample.record);
  auto reread = TableFromXml(XmlOf(*table));
  EXPECT_EQ(table->Cell(2, 0)->Format()->horzAlignment, -1);
  EXPECT_EQ(reread->Cell(2, 0)->Format()->horzAlignment, 1);
  EXPECT_EQ(reread->Cell(2, 0)->Format()->vertAlignment, 1);
}

TEST(TaskTable, MinimalTableWritesOnlyItsFixedParts) {
  tblx::TableRecordW record = {};
  auto table = tblx::MakeTable();
  table->LoadRecordW(&record);
  // A null record after an empty one must neither fail nor add anything to the output.
  table->LoadRecordW(nullptr);
  pugi::xml_document doc;
  table->WriteXml(doc);
  std::vector<std::string> names;
  for (pugi::xml_node child : doc.child("table").children()) names.push_back(child.name());
  // These six children are written in this order even when empty. Shapes, page breaks, headers,
  // defaults and page setup appear only when the table has them.
  EXPECT_EQ(names, (std::vector<std::string>{"title", "fixed", "fonts", "borders", "columns", "rows"}));
  EXPECT_EQ(table->PageSetup()->flags, 0);
  // The scale starts at 100 although no page setup was given and its flags are 0.
  EXPECT_DOUBLE_EQ(table->PageSetup()->scale, 100.0);
}

// The two bad row counts fail with different exceptions: -1 cannot be a length, while 2 without a
// row array is an invalid argument. A negative count of merged areas is harmless and means that
// there are none.
TEST(TaskTable, CountsThatCannotBeLengthsFailTheLoad) {
  tblx::TableRecordW record = {};
  record.rowCount = -1;
  auto table = tblx::MakeTable();
  EXPECT_THROW(table->LoadRecordW(&record), std::length_error);
  record.rowCount = 2;  // rows missing under a positive count
  EXPECT_THROW(tblx::MakeTable()->LoadRecordW(&record), std::invalid_argument);
  tblx::TableRecordW negativeUnions = {};
  negativeUnions.unionCount = -3;
  EXPECT_NO_THROW(tblx::MakeTable()->LoadRecordW(&negativeUnions));
}

// A list is resized to num + 1 for each entry, even if that makes it shorter: num 5 gives six
// columns, then num 2 cuts them to three. Negative numbers are passed over before the other
// attributes are read, which is why the column -1 and the font -4 may lack them. Shapes and page
// breaks of an unknown type are dropped without an error.
TEST(TaskTable, ListsTakeTheirLengthFromEachIndex) {
  auto table = TableFromXml(
      "<table><title>t</title><columns><column num='5' width='1'/><column num='2' width='7.5'/>"
      "<column num='-1'/></columns><fonts><font num='-4'/></fonts>"
      "<shapes><shape row='0' column='0' type='arrow'/></shapes>"
      "<pagebreaks><pagebreak type='diag' offset='0'/></pagebreaks></table>");
  EXPECT_EQ(table->ColumnCount(), 3);
  EXPECT_DOUBLE_EQ(table->ColumnWidth(2), 7.5);
  EXPECT_EQ(table->ShapeCount(), 0);
  EXPECT_EQ(table->VertPagebreakCount() + table->HorzPagebreakCount(), 0);
}

// Each text is complete up to the part it breaks, because the load stops at the first failure and
// an earlier gap would produce another message. That is why almost every case carries a title,
// which the bare table in the second case lacks.
TEST(TaskTable, EveryBrokenPartFailsWithCodeTenAndItsMessage) {
  struct Case {
    const char* xml;
    const char* message;
  } cases[] = {
      {"<other/>", "required XML node not found"},
      {"<table/>", "required XML node not found"},
      {"<table><title/><fixed columns='1'/></table>", "required XML attribute not found"},
      {"<table><title/><fixed columns='x' rows='1'/></table>", "required integer XML attribute"},
      {"<table><title/><fonts><font/></fonts></table>", "required XML attribute not found"},
      {"<table><title/><fonts><font num='0' facename='A' height='1' bold='yes' italic='false' "
       "underline='false' strikeout='false' charset='0'/></fonts></table>",
       "required XML bool value"},
      {"<table><title/><fonts><font num='0' facename='A' height='1' bold='true' italic='false' "
       "underline='false' strikeout='false'/></fonts></table>",
       "required XML attribute not found"},
      {"<table><title/><fonts><font num='0' facename='A' height='big' bold='true' italic='false' "
       "underline='false' strikeout='false' charset='0'/></fonts></table>",
       "required double XML attribute"},
      {"<table><title/><borders><border num='0'/></borders></table>", "required XML node not found"},
      {"<table><title/><borders><border num='0'><line style='dot' width='1'/></border></borders></table>",
       "required XML attribute not found"},
      {"<table><title/><rows><row num='0' height='1'/></rows></table>", "required XML attribute not found"},
      {"<table><title/><rows><row num='0' height='1' height_mode='auto'><cells><cell column='0'/></cells>"
       "</row></rows></table>",
       "required XML node not found"},
      {"<table><title/><rows><row num='0' height='1' height_mode='auto'><cells><cell column='0'><text/>"
       "<typehint/><text_color R='0' G='0' B='0'/><back_color R='0' G='0' B='0'/><horz_alignment/>"
       "<vert_alignment/><angle>x</angle></cell></cells></row></rows></table>",
       "required integer XML cdata"},
      {"<table><title/><defaults><text_color R='1'/></defaults></table>", "required XML attribute not found"},
      {"<table><title/><shapes><shape row='0' column='0' type='frame'/></shapes></table>",
       "required XML node not found"},
      {"<table><title/><shapes><shape row='0' column='0' type='line'><begin x='0' y='0'/><end x='1' y='1'/>"
       "<line style='solid' width='1'/><color R='0' G='0' B='0'/><arrow begin='true'/></shape></shapes></table>",
       "required XML attribute not found"},
      {"<table><title/><pagebreaks><pagebreak type='diag'/></pagebreaks></table>",
       "required XML attribute not found"},
      {"<table><title/><top_header><text/></top_header></table>", "required XML attribute not found"},
      {"<table><title/><pagesetup album='maybe'/></table>", "required XML bool value"},
      {"<table><title/><pagesetup><fit pages_x='1'/></pagesetup></table>", "required XML attribute not found"},
  };
  // A fresh table for each case keeps the parts loaded before a failure out of the next one.
  for (const Case& c : cases) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.xml)) << c.xml;
    auto table = tblx::MakeTable();
    try {
      table->LoadXml(doc);
      // Only a load that returns normally gets here, so a rule that has been relaxed by mistake is
      // reported together with its XML.
      ADD_FAILURE() << "no failure for " << c.xml;
    } catch (const tblx::export_error& e) {
      EXPECT_EQ(e.code, 10) << c.xml;
      EXPECT_STREQ(e.what(), c.message) << c.xml;
    }
  }
}

// Rows run from 0 to 1048575 and columns from 0 to 16383. Since a list takes its length from the
// index, a single huge number could demand a huge allocation, so the check has to come before the
// resize.
TEST(TaskTable, IndicesBeyondASpreadsheetFailTheLoadBeforeAnythingIsSized) {
  // Wraps a cell with the given column in an otherwise valid row, so only the column index can be
  // the reason for the failure.
  auto withColumn = [](const char* column) {
    return std::string("<rows><row num='0' height='1' height_mode='auto'><cells><cell column='") + column +
           "'/></cells></row></rows>";
  };
  // Every index here is allowed by itself, but the list would grow to 1048576 rows and shrink to
  // one 40 times, sizing about 42 million rows in all. Limiting single indices is not enough; the
  // repeated growth must be refused too.
  std::string seesaw;  // a row far down and back again, over and over
  for (int i = 0; i < 40; ++i)
    seesaw += "<row num='1048575' height='1' height_mode='auto'/><row num='0' height='1' height_mode='auto'/>";
  // The border entry has no line child, yet it must fail with the range message and not with a
  // missing node. The index is therefore checked before the content of the entry.
  const std::string refused[] = {
      "<rows><row num='20000000' height='1' height_mode='auto'/></rows>",
      "<rows><row num='1048576' height='1' height_mode='auto'/></rows>",
      withColumn("16384"),
      withColumn("2000000000"),
      "<columns><column num='20000000' width='1'/></columns>",
      "<fonts><font num='20000000' facename='A' height='1' bold='true' italic='false' underline='false' "
      "strikeout='false' charset='0'/></fonts>",
      "<borders><border num='20000000'/></borders>",
      "<rows>" + seesaw + "</rows>",
  };
  for (const std::string& part : refused) {
    const std::string xml = "<table><title/>" + part + "</table>";
    pugi::xml_document doc;
    // The output is cut to 200 characters because the text with the repeated rows is very long.
    ASSERT_TRUE(doc.load_string(xml.c_str())) << xml.substr(0, 200);
    try {
      tblx::MakeTable()->LoadXml(doc);
      ADD_FAILURE() << "loaded " << xml.substr(0, 200);
    } catch (const tblx::export_error& e) {
      EXPECT_EQ(e.code, 10);
      EXPECT_STREQ(e.what(), "XML index out of range") << xml.substr(0, 200);
    }
  }
  // the last row and column a spreadsheet holds are still taken
  auto table = TableFromXml("<table><title/><rows><row num='1048575' height='1' height_mode='auto'/></rows>"
                            "<columns><column num='16383' width='2'/></columns></table>");
  // The length is the highest index plus one: 1048575 gives 1048576 rows and 16383 gives 16384
  // columns.
  EXPECT_EQ(table->RowCount(), 1048576);
  EXPECT_EQ(table->ColumnCount(), 16384);
}

// The arrow element may be missing as a whole, and both ends are then 0. If it is present it needs
// both attributes, as the failure cases above show.
TEST(TaskTable, LineShapeWithoutArrowHasNoArrowHeads) {
  auto table = TableFromXml(
      "<table><title/><shapes><shape row='1' column='2' type='line'><begin x='0' y='0'/><end x='1' y='1'/>"
      "<line style='solid' width='1'/><color R='0' G='0' B='0'/></shape></shapes></table>");
  ASSERT_EQ(table->ShapeCount(), 1);
  const tblx::ILineShape* line = tblx::AsLineShape(table->Shape(0, nullptr));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->BeginArrow(), 0);
  EXPECT_EQ(line->EndArrow(), 0);
}

TEST(TaskTable, AnsiCellAndHeaderTextsAreConvertedFromTheCodePage) {
  SampleTable<char> narrow;
  std::string cell = "\xC8\xF2\xEE\xE3\xEE";  // "Итого" in code page 1251
  std::string header = "\xCE\xF2\xF7\xB8\xF2";  // "Отчёт"
  // The sample array is indexed by row and then column, while Cell takes column and then row, so
  // cells[1][2] is read back as Cell(2, 1).
  narrow.cells[1][2].text = cell.c_str();
  narrow.top.text = header.c_str();
  auto table = tblx::MakeTable();
  table->LoadRecordA(&narrow.record);
  EXPECT_EQ(table->Cell(2, 1)->Text(), L"\u0418\u0442\u043E\u0433\u043E");
  // Byte B8 maps to U+0451, outside the run of letters in which C0 to FF map to U+0410 to U+044F,
  // so a conversion by a fixed offset would get this header wrong.
  EXPECT_EQ(table->TopHeader()->Text(), L"\u041E\u0442\u0447\u0451\u0442");
}

TEST(TaskTable, HeaderWithAFontOutsideThePoolWritesMinusOne) {
  SampleTable<wchar_t> sample;
  sample.top.fontIndex = 7;  // two fonts in the pool
  sample.top.flags = 0;
  // Both headers use the same record, so one change to it covers the writing and reading of the
  // top and the bottom one.
  sample.record.bottomHeader = &sample.top;
  auto table = tblx::MakeTable();
  table->LoadRecordW(&sample.record);
  EXPECT_EQ(table->TopHeader()->Font(), nullptr);
  std::string xml = XmlOf(*table);
  // The flag and the attribute are opposites: flags 0 is written as text_wrap true, and flag 1 as
  // false.
  EXPECT_NE(xml.find("<top_header text_wrap=\"true\""), std::string::npos) << xml;
  // A header without a font still writes its font element, with -1 as the index. The reader must
  // take that number as "no font" and not as an error.
  EXPECT_NE(xml.find("<font>-1</font>"), std::string::npos) << xml;
  auto reread = TableFromXml(xml);
  EXPECT_EQ(reread->BottomHeader()->Font(), nullptr);
  EXPECT_EQ(reread->BottomHeader()->Format()->flags, 0) << "text_wrap true reads back as no flag";
  EXPECT_EQ(reread->BottomHeader()->Text(), L"Top line");
}
