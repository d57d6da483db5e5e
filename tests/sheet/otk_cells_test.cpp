// Cell ranges and cells, columns, rows, text cells and table charts, and
// spreadsheet documents, sheets and views.
#include <gtest/gtest.h>

#include "otk_call_table.h"
#include "sheet/otk/cell_ranges.h"
#include "sheet/otk/columns_rows.h"
#include "sheet/otk/spreadsheet_document.h"

using namespace otktest;

namespace {

// The recorded form of the range constant below; the two must be changed together. The sheet
// number travels as a 16-bit value and the columns and rows as 32-bit ones.
const std::wstring kRange =
    L"CellRangeAddress{Sheet=I2:1,StartColumn=I4:2,StartRow=I4:3,EndColumn=I4:4,EndRow=I4:5}";
// Five different values, so that two swapped fields show up in the recorded text.
const otk::CellRangeAddress range{1, 2, 3, 4, 5};

// A struct object the suite answers with, its fields preset.
RecordingObject* RangeStruct(Ctx& c, short sheet, int left, int top, int right, int bottom) {
  // The field types must be exactly these, because the wrappers read each field without converting
  // it. The parameters follow the struct order, column before row: left and top are the start,
  // right and bottom the end.
  RecordingObject* made = c.suite.NewStruct(L"com.sun.star.table.CellRangeAddress");
  made->fields[L"Sheet"] = otk::VI2(sheet);
  made->fields[L"StartColumn"] = otk::VI4(left);
  made->fields[L"StartRow"] = otk::VI4(top);
  made->fields[L"EndColumn"] = otk::VI4(right);
  made->fields[L"EndRow"] = otk::VI4(bottom);
  return made;
}

// Writes sheet/start column,start row-end column,end row, so sheet 0 with 1, 2, 3, 4 gives
// range:0/1,2-3,4. A function named R in this namespace hides the ones seen through the using
// directive, so the using-declaration below is needed to bring them back as overloads.
std::wstring R(const otk::CellRangeAddress& a) {
  return L"range:" + std::to_wstring(a.Sheet) + L"/" + std::to_wstring(a.StartColumn) + L"," +
         std::to_wstring(a.StartRow) + L"-" + std::to_wstring(a.EndColumn) + L"," +
         std::to_wstring(a.EndRow);
}
using otktest::R;

// The recorded text pins the order and the variant type of the arguments. Methods common to
// several wrappers are called through different ones, such as Spreadsheet, TableColumn and
// SheetCell, so a row also shows that the method is reachable from that type.
TEST(CellRangesTest, EachMethodSendsItsArgumentsAndTypes) {
  using SR = otk::SheetCellRange;
  std::vector<Row> rows;
  auto add = [&](Row row) { rows.push_back(std::move(row)); };
  // ChildObject is a null object value used as a marker. RunRows makes a new Ctx for each pass, so
  // the real child does not exist yet when the row is written, and AnswerFor puts it in later. W
  // also checks that the returned wrapper kept the caller's service manager.
  add({L"getCellByPosition", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::CellRange>().getCellByPosition(0, 0)); },
       L"getCellByPosition(I4:0, I4:0)", L"obj:child"});
  // Four different numbers, so that swapped coordinates cannot go unnoticed.
  add({L"getCellRangeByPosition", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::Spreadsheet>().getCellRangeByPosition(1, 2, 3, 4)); },
       L"getCellRangeByPosition(I4:1, I4:2, I4:3, I4:4)", L"obj:child"});
  add({L"getCellRangeByName", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::TableColumn>().getCellRangeByName(L"A1:B2")); },
       L"getCellRangeByName(BSTR:A1:B2)", L"obj:child"});
  add({L"getFormula", otk::VStr(L"=A1"), [](Ctx& c) { return R(c.As<otk::Cell>().getFormula()); },
       L"getFormula()", L"text:=A1"});
  // The braces leave the answer VT_EMPTY, so RunRows checks the call that was sent and skips the
  // passes with a wrong type or a null object.
  add({L"setFormula", {}, [](Ctx& c) { c.As<otk::SheetCell>().setFormula(L"=1"); return None(); },
       L"setFormula(BSTR:=1)", L""});
  add({L"getValue", otk::VR8(2.5), [](Ctx& c) { return R(c.As<otk::Cell>().getValue()); },
       L"getValue()", L"R8:2.5"});
  // The integer -1 must leave as a double: setValue sends VT_R8 whatever number type the caller
  // wrote.
  add({L"setValue", {}, [](Ctx& c) { c.As<otk::TextCell>().setValue(-1); return None(); },
       L"setValue(R8:-1)", L""});
  add({L"getType", otk::VI4(2), [](Ctx& c) { return R(c.As<otk::Cell>().getType()); },
       L"getType()", L"int:2"});
  add({L"getError", otk::VI4(0), [](Ctx& c) { return R(c.As<otk::Cell>().getError()); },
       L"getError()", L"int:0"});
  add({L"queryVisibleCells", ChildObject(),
       [](Ctx& c) { return W(c, c.As<SR>().queryVisibleCells()); }, L"queryVisibleCells()",
       L"obj:child"});
  add({L"queryEmptyCells", ChildObject(), [](Ctx& c) { return W(c, c.As<SR>().queryEmptyCells()); },
       L"queryEmptyCells()", L"obj:child"});
  // Called without an argument, the wrapper supplies 23 itself, as a 16-bit value. The formula
  // query below sends its flags as a 32-bit value, so the two types must not be made alike.
  add({L"queryContentCells", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::SheetCellRanges>().queryContentCells()); },
       L"queryContentCells(I2:23)", L"obj:child"});
  add({L"queryFormulaCells", ChildObject(),
       [](Ctx& c) { return W(c, c.As<SR>().queryFormulaCells(7)); }, L"queryFormulaCells(I4:7)",
       L"obj:child"});
  add({L"getCells", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::SheetCellRanges>().getCells()); }, L"getCells()",
       L"obj:child"});
  add({L"getRangeAddressesAsString", otk::VStr(L"Лист1.A1:B2"),
       [](Ctx& c) { return R(c.As<otk::SheetCellRanges>().getRangeAddressesAsString()); },
       L"getRangeAddressesAsString()", L"text:Лист1.A1:B2"});
  add({L"getSpreadsheet", ChildObject(), [](Ctx& c) { return W(c, c.As<SR>().getSpreadsheet()); },
       L"getSpreadsheet()", L"obj:child"});
  add({L"getCellFormatRanges", ChildObject(),
       [](Ctx& c) { return W(c, c.As<SR>().getCellFormatRanges()); }, L"getCellFormatRanges()",
       L"obj:child"});
  add({L"getUniqueCellFormatRanges", ChildObject(),
       [](Ctx& c) { return W(c, c.As<SR>().getUniqueCellFormatRanges()); },
       L"getUniqueCellFormatRanges()", L"obj:child"});
  add({L"getColumns", ChildObject(), [](Ctx& c) { return W(c, c.As<otk::SheetCell>().getColumns()); },
       L"getColumns()", L"obj:child"});
  add({L"getRows", ChildObject(), [](Ctx& c) { return W(c, c.As<SR>().getRows()); }, L"getRows()",
       L"obj:child"});
  // The default argument of merge is true, recorded as BOOL:-1.
  add({L"merge", {}, [](Ctx& c) { c.As<SR>().merge(); return None(); }, L"merge(BOOL:-1)", L""});
  add({L"setString", {}, [](Ctx& c) { c.As<otk::SheetCell>().setString(L"Сумма"); return None(); },
       L"setString(BSTR:Сумма)", L""});
  add({L"getCount", otk::VI4(3), [](Ctx& c) { return R(c.As<otk::UniqueCellFormatRanges>().getCount()); },
       L"getCount()", L"int:3"});
  RunRows(rows);
}

// Structs are built field by field on objects from the suite, and their recorded form shows each
// field with its type.
TEST(CellRangesTest, AddressesAndBordersAsStructs) {
  Ctx c;
  EXPECT_EQ(DescribeValue(otk::VObj(otk::MakeCellRangeAddressStruct(c.sm, range).get())), kRange);
  EXPECT_EQ(DescribeValue(otk::VObj(otk::MakeCellAddressStruct(c.sm, {2, 7, 9}).get())),
            L"CellAddress{Sheet=I2:2,Column=I4:7,Row=I4:9}");
  // The colour 0xFF0000 is 16711680 in decimal and needs 32 bits, while the three widths go out as
  // 16-bit values.
  EXPECT_EQ(DescribeValue(otk::VObj(otk::MakeBorderLineStruct(c.sm, {0xFF0000, 0, 35, 0}).get())),
            L"BorderLine{Color=I4:16711680,InnerLineWidth=I2:0,OuterLineWidth=I2:35,LineDistance=I2:0}");

  RecordingObject* address = c.suite.NewStruct(L"com.sun.star.table.CellAddress");
  address->fields[L"Sheet"] = otk::VI2(1);
  address->fields[L"Column"] = otk::VI4(2);
  address->fields[L"Row"] = otk::VI4(3);
  c.target->Answer(L"getCellAddress", otk::VObj(address));
  otk::CellAddress read = c.As<otk::SheetCell>().getCellAddress();
  EXPECT_EQ(read.Sheet, 1);
  EXPECT_EQ(read.Row, 3);
  // The number is unchanged and just its type differs, I4 for I2, yet the read fails: struct
  // fields get no conversion either.
  address->fields[L"Sheet"] = otk::VI4(1);
  EXPECT_EQ(ErrorOf([&] { c.As<otk::SheetCell>().getCellAddress(); }), "false condition");

  c.target->Answer(L"getRangeAddress", otk::VObj(RangeStruct(c, 0, 1, 2, 3, 4)));
  EXPECT_EQ(R(c.As<otk::SheetCellRange>().getRangeAddress()), L"range:0/1,2-3,4");
  // A range address is required, so a null struct is an error and not an empty range.
  c.target->Answer(L"getRangeAddress", otk::VObj(nullptr));
  EXPECT_EQ(ErrorOf([&] { c.As<otk::SheetCellRange>().getRangeAddress(); }), "null pointer");
}

// Checks the order of the property writes first, then reads the same struct back and spoils one of
// its fields.
TEST(CellRangesTest, TableBorderGoesOutLineByLineAndComesBack) {
  Ctx c;
  otk::TableBorder border;
  // The top line and the distance are set; everything else keeps its default, which lets the test
  // see what is sent for unset parts.
  border.TopLine = {0x0000FF, 0, 35, 0};
  border.IsTopLineValid = true;
  border.Distance = 10;
  border.IsDistanceValid = true;
  otk::DispatchRef made = otk::MakeTableBorderStruct(c.sm, border);
  // The border struct is the first one created in this suite, ahead of the structs for its lines.
  // The type check below guards that assumption before the log is used.
  RecordingObject* table = c.suite.structs.front();
  ASSERT_EQ(table->structType, L"com.sun.star.table.TableBorder");
  std::vector<std::wstring> log = table->Log();
  // Fourteen writes are seven pairs of a value and its valid flag: six lines, then the distance.
  ASSERT_EQ(log.size(), 14u);
  // A line is a struct object and is therefore put by reference; the flags and the distance are
  // plain values and are put by value.
  EXPECT_EQ(log[0], L"putref TopLine=BorderLine{Color=I4:255,InnerLineWidth=I2:0,"
                    L"OuterLineWidth=I2:35,LineDistance=I2:0}");
  EXPECT_EQ(log[1], L"put IsTopLineValid=BOOL:-1");
  // An unset line is not left out: its flag goes out as false, which keeps the positions in the
  // log fixed.
  EXPECT_EQ(log[3], L"put IsBottomLineValid=BOOL:0");
  // The sixth line starts at index 10, after five pairs. Twenty-one characters reach just past the
  // equals sign, enough to show the property name and that a struct follows.
  EXPECT_EQ(log[10].substr(0, 21), L"putref VerticalLine=B");
  EXPECT_EQ(log[12], L"put Distance=I2:10");
  EXPECT_EQ(log[13], L"put IsDistanceValid=BOOL:-1");

  // The struct kept the values written above, so reading it must give the same border.
  otk::TableBorder back = otk::ReadTableBorder(c.sm, made.get());
  EXPECT_EQ(back.TopLine.Color, 0x0000FF);
  EXPECT_EQ(back.TopLine.OuterLineWidth, 35);
  EXPECT_TRUE(back.IsTopLineValid);
  EXPECT_FALSE(back.IsLeftLineValid);
  EXPECT_EQ(back.Distance, 10);
  // The left line is marked invalid, yet a null there still fails: the reader converts the line
  // whatever its flag says.
  table->fields[L"LeftLine"] = otk::VObj(nullptr);
  EXPECT_EQ(ErrorOf([&] { otk::ReadTableBorder(c.sm, made.get()); }), "null pointer");
  // With a number in place of the struct the type check fails instead of the null check.
  table->fields[L"LeftLine"] = otk::VI4(0);
  EXPECT_EQ(ErrorOf([&] { otk::ReadTableBorder(c.sm, made.get()); }), "false condition");
}

// Lists of structs and tables of values cross the bridge as arrays, and both must keep their
// order.
TEST(CellRangesTest, RangeAddressListsAndDataArrays) {
  Ctx c;
  c.target->Answer(L"getRangeAddresses",
                   otk::MakeVariantSequence({otk::VObj(RangeStruct(c, 0, 0, 0, 1, 1)),
                                             otk::VObj(RangeStruct(c, 0, 3, 3, 4, 4))}));
  // The two ranges differ, so checking the second one proves the order as well as the count.
  std::vector<otk::CellRangeAddress> list = c.As<otk::SheetCellRanges>().getRangeAddresses();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(R(list[1]), L"range:0/3,3-4,4");
  // An empty array is a normal answer and gives an empty list, not an error.
  c.target->Answer(L"getRangeAddresses", otk::MakeVariantSequence({}));
  EXPECT_TRUE(c.As<otk::SheetCellRanges>().getRangeAddresses().empty());

  // The outer index is the row and the inner one the column. The last cell is an empty string,
  // which must arrive as a BSTR and not as an empty variant.
  otk::DataArray data(2);
  data[0].push_back(otk::VR8(1));
  data[0].push_back(otk::VStr(L"a"));
  data[1].push_back(otk::VR8(2));
  data[1].push_back(otk::VStr(L""));
  // A name the object does not know fails at the lookup, so the method is registered before the
  // call.
  c.target->Know(L"setDataArray");
  otk::SheetCellRange target(c.target, c.sm);
  target.setDataArray(data);
  EXPECT_EQ(c.target->Log().back(), L"setDataArray([[R8:1, BSTR:a], [R8:2, BSTR:]])");
  // No rows still means one argument, an outer array without elements.
  target.setDataArray({});
  EXPECT_EQ(c.target->Log().back(), L"setDataArray([])");
  c.target->Answer(L"getDataArray", otk::MakeDataArray(data));
  otk::DataArray back = target.getDataArray();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(DescribeValue(back[0][1]), L"BSTR:a");
  EXPECT_EQ(DescribeValue(back[1][0]), L"R8:2");
  // The outer array is fine but its element is a number where a row array is expected, so the
  // fault is found while unpacking the rows.
  c.target->Answer(L"getDataArray", otk::MakeVariantSequence({otk::VI4(1)}));
  EXPECT_EQ(ErrorOf([&] { target.getDataArray(); }), "false condition");
}

TEST(CellRangesTest, ValueAndUnitConversions) {
  // Centimetres are multiplied by 1000 to give hundredths of a millimetre, and the rest is cut
  // towards zero: -0.0015 is -1.5 and becomes -1.
  EXPECT_EQ(otk::CentimetresToHmm(2.5), 2500);
  EXPECT_EQ(otk::CentimetresToHmm(-0.0015), -1);
  // The expected value is 2539, one less than the 2540 hundredths of a millimetre in an inch; a
  // change of the formula or its rounding would show here.
  EXPECT_EQ(otk::PixelsToHmm(96), 2539);
  EXPECT_EQ(otk::PixelsToHmm(0), 0);
  // A COLORREF holds red in its lowest byte, while the result holds red in the third. The bytes 12
  // 34 56 become 56 34 12, and the top byte AA is dropped.
  EXPECT_EQ(otk::ColorRefToRgb(0x000000FFu), 0x00FF0000u);
  EXPECT_EQ(otk::ColorRefToRgb(0xAA123456u), 0x00563412u);
  // Each pair is a width number and the resulting line width. Numbers outside 1 to 3, the negative
  // one included, fall back to 1.
  const int widths[][2] = {{0, 1}, {1, 35}, {2, 70}, {3, 88}, {4, 1}, {-1, 1}};
  for (const auto& w : widths) EXPECT_EQ(otk::BorderLineWidth(w[0]), w[1]) << w[0];
  // Times are fractions of a day, so noon is 0.5. Dates count days from 30 December 1899, which
  // makes the 31st day 1.
  EXPECT_EQ(otk::MakeTime(0, 0, 0, 0), 0.0);
  EXPECT_EQ(otk::MakeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(otk::MakeDate(1899, 12, 31), 1.0);
  // A leap day with a time checks that the date and the fraction, here 0.75, survive the trip
  // together.
  double stamp = otk::MakeTimestamp(2024, 2, 29, 18, 0, 0, 0);
  int y, mo, d, h, mi, s, ms;
  ASSERT_TRUE(otk::SplitTimestamp(stamp, y, mo, d, h, mi, s, ms));
  // Packs the three parts into one number, 2024 * 10000 + 2 * 100 + 29, so a single comparison
  // covers them all.
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20240229);
  EXPECT_EQ(h, 18);
  ASSERT_TRUE(otk::SplitDate(otk::MakeDate(2026, 12, 14), y, mo, d));
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20261214);
  // Three quarters of 24 hours is 18.
  ASSERT_TRUE(otk::SplitTime(0.75, h, mi, s, ms));
  EXPECT_EQ(h, 18);
  EXPECT_EQ(ErrorOf([] { otk::MakeDate(2023, 13, 1); }), "invalid date");
  // Which other parts the system rejects is the system's (Wine normalises
  // out-of-range days and times, Windows rejects them).
  EXPECT_EQ(ErrorOf([] { otk::MakeTimestamp(2023, 13, 1, 0, 0, 0, 0); }), "invalid timestamp");
  // So many days lie far beyond the range of an automation date. Splitting reports this by
  // returning false, whereas the Make functions above raise an error.
  EXPECT_FALSE(otk::SplitDate(1e10, y, mo, d));
}

// --- columns, rows, text cells and charts ----------------------------------------------------

TEST(ColumnsRowsTest, EachMethodSendsItsArgumentsAndTypes) {
  // Columns and rows use the same member names, so each has its own rows in the table to show that
  // both wrappers send them.
  std::vector<Row> rows;
  auto add = [&](Row row) { rows.push_back(std::move(row)); };
  // A count of zero is passed on as it is; the wrapper does not turn the call into a no-op.
  add({L"insertByIndex", {}, [](Ctx& c) { c.As<otk::TableColumns>().insertByIndex(2, 0); return None(); },
       L"insertByIndex(I4:2, I4:0)", L""});
  add({L"removeByIndex", {}, [](Ctx& c) { c.As<otk::TableColumns>().removeByIndex(0, 3); return None(); },
       L"removeByIndex(I4:0, I4:3)", L""});
  add({L"insertByIndex", {}, [](Ctx& c) { c.As<otk::TableRows>().insertByIndex(5, 1); return None(); },
       L"insertByIndex(I4:5, I4:1)", L""});
  add({L"removeByIndex", {}, [](Ctx& c) { c.As<otk::TableRows>().removeByIndex(5, 0); return None(); },
       L"removeByIndex(I4:5, I4:0)", L""});
  // Compared with R and not W, because a bare object comes back and there is no service manager to
  // check.
  add({L"getByName", ChildObject(), [](Ctx& c) { return R(c.As<otk::TableColumns>().getByName(L"B")); },
       L"getByName(BSTR:B)", L"obj:child"});
  add({L"getName", otk::VStr(L"B"), [](Ctx& c) { return R(c.As<otk::TableColumn>().getName()); },
       L"getName()", L"text:B"});
  add({L"getHasColumnHeaders", otk::VBool(true),
       [](Ctx& c) { return R(c.As<otk::TableChart>().getHasColumnHeaders()); },
       L"getHasColumnHeaders()", L"true"});
  add({L"setHasColumnHeaders", {},
       [](Ctx& c) { c.As<otk::TableChart>().setHasColumnHeaders(false); return None(); },
       L"setHasColumnHeaders(BOOL:0)", L""});
  add({L"getHasRowHeaders", otk::VBool(false),
       [](Ctx& c) { return R(c.As<otk::TableChart>().getHasRowHeaders()); }, L"getHasRowHeaders()",
       L"false"});
  add({L"setHasRowHeaders", {},
       [](Ctx& c) { c.As<otk::TableChart>().setHasRowHeaders(true); return None(); },
       L"setHasRowHeaders(BOOL:-1)", L""});
  // Even a single range is wrapped in an array, with the address struct as its element.
  add({L"setRanges", {}, [](Ctx& c) { c.As<otk::TableChart>().setRanges({range}); return None(); },
       L"setRanges([" + kRange + L"])", L""});
  // An empty list must still send an array; leaving the argument out would change the signature of
  // the call.
  add({L"setRanges", {}, [](Ctx& c) { c.As<otk::TableChart>().setRanges({}); return None(); },
       L"setRanges([])", L""});
  add({L"getEmbeddedObject", ChildObject(),
       [](Ctx& c) { return R(c.As<otk::TableChart>().getEmbeddedObject()); }, L"getEmbeddedObject()",
       L"obj:child"});
  add({L"addNewByName", {},
       [](Ctx& c) {
         // The rectangle is given as x, y, width and height. The two header flags differ on
         // purpose here, so that a swap of them would change the recorded text.
         c.As<otk::TableCharts>().addNewByName(L"Диаграмма", {0, 0, 15000, 9000}, {range}, true, false);
         return None();
       },
       L"addNewByName(BSTR:Диаграмма, Rectangle{X=I4:0,Y=I4:0,Width=I4:15000,Height=I4:9000}, [" +
           kRange + L"], BOOL:-1, BOOL:0)",
       L""});
  add({L"removeByName", {}, [](Ctx& c) { c.As<otk::TableCharts>().removeByName(L"x"); return None(); },
       L"removeByName(BSTR:x)", L""});
  add({L"getCharts", ChildObject(), [](Ctx& c) { return W(c, c.As<otk::Spreadsheet>().getCharts()); },
       L"getCharts()", L"obj:child"});
  RunRows(rows);
}

// The reading part covers one range and none; the second half looks at the order in which the
// argument structs are created.
TEST(ColumnsRowsTest, ChartRangesComeBackInOrderAndTheRectangleIsMadeFirst) {
  Ctx c;
  c.target->Answer(L"getRanges", otk::MakeVariantSequence({otk::VObj(RangeStruct(c, 0, 1, 1, 2, 2))}));
  std::vector<otk::CellRangeAddress> ranges = c.As<otk::TableChart>().getRanges();
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(R(ranges[0]), L"range:0/1,1-2,2");
  c.target->Answer(L"getRanges", otk::MakeVariantSequence({}));
  EXPECT_TRUE(c.As<otk::TableChart>().getRanges().empty());
  c.target->Know(L"addNewByName");
  // The range answered above already added a struct to the suite, so new ones are counted from
  // here.
  size_t before = c.suite.structs.size();
  // The same range is passed twice and gets a struct for each use, so with the rectangle three are
  // made.
  c.As<otk::TableCharts>().addNewByName(L"c", {}, {range, range}, false, false);
  ASSERT_EQ(c.suite.structs.size(), before + 3);
  // The first new struct is the rectangle, which shows that the arguments are built in the order
  // they are sent.
  EXPECT_EQ(c.suite.structs[before]->structType, L"com.sun.star.awt.Rectangle");
}

// --- spreadsheet documents, sheets and views ------------------------------------------------

TEST(OtkSpreadsheetDocument, EachMethodSendsItsArgumentsAndTypes) {
  using S = otk::Spreadsheet;
  // The rows run from the document through its sheets to the view, and a few test defaults that
  // the wrapper fills in.
  std::vector<Row> rows;
  auto add = [&](Row row) { rows.push_back(std::move(row)); };
  add({L"getSheets", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::SpreadsheetDocument>().getSheets()); }, L"getSheets()",
       L"obj:child"});
  add({L"getStyleFamilies", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::SpreadsheetDocument>().getStyleFamilies()); },
       L"getStyleFamilies()", L"obj:child"});
  // The wrapper method has a longer name than the member it calls, and the recorded call holds the
  // latter.
  add({L"createInstance", ChildObject(),
       [](Ctx& c) { return R(c.As<otk::SpreadsheetDocument>().ServiceCreateInstance(L"x")); },
       L"createInstance(BSTR:x)", L"obj:child"});
  // Sheet positions are sent as 16-bit values, here and in the move and copy rows, unlike cell
  // positions, which are 32-bit.
  add({L"insertNewByName", {},
       [](Ctx& c) { c.As<otk::Spreadsheets>().insertNewByName(L"Лист2", 1); return None(); },
       L"insertNewByName(BSTR:Лист2, I2:1)", L""});
  add({L"moveByName", {}, [](Ctx& c) { c.As<otk::Spreadsheets>().moveByName(L"a", 0); return None(); },
       L"moveByName(BSTR:a, I2:0)", L""});
  add({L"copyByName", {},
       [](Ctx& c) { c.As<otk::Spreadsheets>().copyByName(L"a", L"b", 2); return None(); },
       L"copyByName(BSTR:a, BSTR:b, I2:2)", L""});
  add({L"removeByName", {}, [](Ctx& c) { c.As<otk::Spreadsheets>().removeByName(L"a"); return None(); },
       L"removeByName(BSTR:a)", L""});
  add({L"createEnumeration", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::Spreadsheets>().createEnumeration()); },
       L"createEnumeration()", L"obj:child"});
  // The range goes first as a struct and the mode after it as a 32-bit number.
  add({L"insertCells", {}, [](Ctx& c) { c.As<S>().insertCells(range, 3); return None(); },
       L"insertCells(" + kRange + L", I4:3)", L""});
  add({L"removeRange", {}, [](Ctx& c) { c.As<S>().removeRange(range, 1); return None(); },
       L"removeRange(" + kRange + L", I4:1)", L""});
  // The destination cell comes before the source range. Swapping them would send structs of the
  // wrong kinds, which the recorded names show.
  add({L"moveRange", {}, [](Ctx& c) { c.As<S>().moveRange({0, 1, 2}, range); return None(); },
       L"moveRange(CellAddress{Sheet=I2:0,Column=I4:1,Row=I4:2}, " + kRange + L")", L""});
  add({L"copyRange", {}, [](Ctx& c) { c.As<S>().copyRange({0, 1, 2}, range); return None(); },
       L"copyRange(CellAddress{Sheet=I2:0,Column=I4:1,Row=I4:2}, " + kRange + L")", L""});
  add({L"setPrintAreas", {}, [](Ctx& c) { c.As<S>().setPrintAreas({range}); return None(); },
       L"setPrintAreas([" + kRange + L"])", L""});
  add({L"getPrintTitleColumns", otk::VBool(true),
       [](Ctx& c) { return R(c.As<S>().getPrintTitleColumns()); }, L"getPrintTitleColumns()",
       L"true"});
  add({L"setPrintTitleColumns", {}, [](Ctx& c) { c.As<S>().setPrintTitleColumns(true); return None(); },
       L"setPrintTitleColumns(BOOL:-1)", L""});
  add({L"setTitleColumns", {}, [](Ctx& c) { c.As<S>().setTitleColumns(range); return None(); },
       L"setTitleColumns(" + kRange + L")", L""});
  add({L"getPrintTitleRows", otk::VBool(false), [](Ctx& c) { return R(c.As<S>().getPrintTitleRows()); },
       L"getPrintTitleRows()", L"false"});
  add({L"setPrintTitleRows", {}, [](Ctx& c) { c.As<S>().setPrintTitleRows(false); return None(); },
       L"setPrintTitleRows(BOOL:0)", L""});
  add({L"setTitleRows", {}, [](Ctx& c) { c.As<S>().setTitleRows(range); return None(); },
       L"setTitleRows(" + kRange + L")", L""});
  add({L"getLinkMode", otk::VI4(1), [](Ctx& c) { return R(c.As<S>().getLinkMode()); },
       L"getLinkMode()", L"int:1"});
  // Without an argument the link mode sent is 0, whereas link below fills in 1 for its own last
  // argument.
  add({L"setLinkMode", {}, [](Ctx& c) { c.As<S>().setLinkMode(); return None(); },
       L"setLinkMode(I4:0)", L""});
  add({L"getLinkUrl", otk::VStr(L"file:///a"), [](Ctx& c) { return R(c.As<S>().getLinkUrl()); },
       L"getLinkUrl()", L"text:file:///a"});
  add({L"setLinkUrl", {}, [](Ctx& c) { c.As<S>().setLinkUrl(L"u"); return None(); },
       L"setLinkUrl(BSTR:u)", L""});
  add({L"getLinkSheetName", otk::VStr(L"s"), [](Ctx& c) { return R(c.As<S>().getLinkSheetName()); },
       L"getLinkSheetName()", L"text:s"});
  add({L"setLinkSheetName", {}, [](Ctx& c) { c.As<S>().setLinkSheetName(L"s"); return None(); },
       L"setLinkSheetName(BSTR:s)", L""});
  // The empty fourth text is still sent as a BSTR, and the mode the caller left out is added at
  // the end, so five arguments go out.
  add({L"link", {},
       [](Ctx& c) { c.As<S>().link(L"file:///t.ods", L"Лист1", L"calc8", L""); return None(); },
       L"link(BSTR:file:///t.ods, BSTR:Лист1, BSTR:calc8, BSTR:, I4:1)", L""});
  add({L"getDrawPage", ChildObject(), [](Ctx& c) { return W(c, c.As<S>().getDrawPage()); },
       L"getDrawPage()", L"obj:child"});
  add({L"setName", {}, [](Ctx& c) { c.As<S>().setName(L"Итог"); return None(); },
       L"setName(BSTR:Итог)", L""});
  // A null sheet is allowed here, so the null pass of RunRows expects no error. The same holds for
  // getFrame below.
  add({L"getActiveSheet", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::SpreadsheetView>().getActiveSheet()); },
       L"getActiveSheet()", L"obj:child", Check::kObjectOrNull});
  // The argument is a wrapper over the child object, and the call must carry the object inside it,
  // not the one the view itself wraps.
  add({L"setActiveSheet", {},
       [](Ctx& c) { c.As<otk::SpreadsheetView>().setActiveSheet(c.Child<S>()); return None(); },
       L"setActiveSheet(obj:child)", L""});
  add({L"hasFrozenPanes", otk::VBool(true),
       [](Ctx& c) { return R(c.As<otk::SpreadsheetView>().hasFrozenPanes()); },
       L"hasFrozenPanes()", L"true"});
  add({L"freezeAtPosition", {},
       [](Ctx& c) { c.As<otk::SpreadsheetView>().freezeAtPosition(2, 3); return None(); },
       L"freezeAtPosition(I4:2, I4:3)", L""});
  add({L"getFrame", ChildObject(), [](Ctx& c) { return W(c, c.As<otk::SpreadsheetView>().getFrame()); },
       L"getFrame()", L"obj:child", Check::kObjectOrNull});
  add({L"getName", otk::VStr(L"Default"), [](Ctx& c) { return R(c.As<otk::TablePageStyle>().getName()); },
       L"getName()", L"text:Default"});
  RunRows(rows);
}

// The near misses differ in case, in a longer name and in a trailing space; none may count as
// found. With two sheets of the same name the first one wins.
TEST(OtkSpreadsheetDocument, FindByNameComparesWholeNamesExactly) {
  struct Case {
    std::vector<std::wstring> sheets;
    std::wstring wanted;
    int found;  // index, -1 for none
  } cases[] = {
      {{}, L"Лист1", -1},
      {{L"Лист1", L"Лист2"}, L"Лист2", 1},
      {{L"лист1"}, L"Лист1", -1},
      {{L"Лист10"}, L"Лист1", -1},
      {{L"Лист1 "}, L"Лист1", -1},
      {{L"a", L"b", L"b"}, L"b", 1},
  };
  for (const Case& k : cases) {
    Ctx c;
    std::vector<otk::Variant> objects;
    // Each sheet is an object of its own that answers with its name, since the search has to fetch
    // a sheet before it can compare.
    for (const std::wstring& name : k.sheets) {
      RecordingObject* sheet = c.suite.New(name);
      sheet->Answer(L"getName", otk::VStr(name));
      objects.push_back(otk::VObj(sheet));
    }
    c.target->Answer(L"getCount", otk::VI4(static_cast<int>(k.sheets.size())));
    // Successive getByIndex calls get the sheets in turn, so the search has to walk the indexes
    // upwards from 0 for the answers to fit.
    c.target->AnswerSeq(L"getByIndex", objects);
    otk::Spreadsheet sheet = c.As<otk::Spreadsheets>().findByName(k.wanted);
    // Not found is no error: the result is an empty wrapper, and it carries no service manager
    // either.
    if (k.found < 0) {
      EXPECT_TRUE(sheet.IsNull());
      EXPECT_TRUE(sheet.getServiceManager().IsNull());
    } else {
      EXPECT_EQ(sheet.getName(), k.wanted);
      // The last recorded call is the fetch of the match, so the search stopped there. For a, b, b
      // that is index 1, and index 2 is not requested.
      EXPECT_EQ(c.target->Log().back(), L"getByIndex(I4:" + std::to_wstring(k.found) + L")");
    }
    // With a count of zero no sheet may be fetched.
    if (k.sheets.empty()) {
      EXPECT_EQ(c.target->Log(), std::vector<std::wstring>{L"getCount()"});
    }
  }
}

TEST(OtkSpreadsheetDocument, PrintAreasTitlesAndActiveSheet) {
  Ctx c;
  c.target->Answer(L"getPrintAreas", otk::MakeVariantSequence({}));
  EXPECT_TRUE(c.As<otk::Spreadsheet>().getPrintAreas().empty());
  c.target->Answer(L"getPrintAreas",
                   otk::MakeVariantSequence({otk::VObj(RangeStruct(c, 0, 0, 0, 5, 9)),
                                             otk::VObj(RangeStruct(c, 0, 7, 0, 8, 9))}));
  // As with the other lists, the second element is checked to prove the order.
  std::vector<otk::CellRangeAddress> areas = c.As<otk::Spreadsheet>().getPrintAreas();
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(R(areas[1]), L"range:0/7,0-8,9");
  // Title rows span the full width, columns 0 to 255, and here cover rows 0 and 1.
  c.target->Answer(L"getTitleRows", otk::VObj(RangeStruct(c, 0, 0, 0, 255, 1)));
  EXPECT_EQ(R(c.As<otk::Spreadsheet>().getTitleRows()), L"range:0/0,0-255,1");
  // The end row 65535 does not fit a signed 16-bit value, so this also shows that rows keep their
  // 32 bits.
  c.target->Answer(L"getTitleColumns", otk::VObj(RangeStruct(c, 0, 0, 0, 0, 65535)));
  EXPECT_EQ(R(c.As<otk::Spreadsheet>().getTitleColumns()), L"range:0/0,0-0,65535");

  // The active sheet may come as a plain interface value, or not at all.
  VARIANT unknown;
  // Filled by hand to get the type VT_UNKNOWN, which the answers made with VObj do not have.
  V_VT(&unknown) = VT_UNKNOWN;
  V_UNKNOWN(&unknown) = static_cast<IDispatch*>(c.child);
  c.target->Answer(L"getActiveSheet", otk::Variant(unknown));
  EXPECT_EQ(c.As<otk::SpreadsheetView>().getActiveSheet().getDispatch().get(), c.child);
  c.target->Answer(L"getActiveSheet", otk::VObj(nullptr));
  // A missing active sheet gives an empty wrapper. Calling a method on it raises the error for a
  // null object, so a caller that forgets to test IsNull gets an exception.
  otk::Spreadsheet none = c.As<otk::SpreadsheetView>().getActiveSheet();
  EXPECT_TRUE(none.IsNull());
  EXPECT_EQ(ErrorOf([&] { none.getName(); }), "null pointer");
}

// Follows a document from the general wrapper to the spreadsheet one and on to the view of its
// controller, checking that the same objects are used all the way.
TEST(OtkSpreadsheetDocument, DocumentAndViewConversionsShareTheObject) {
  Ctx c;
  c.target->Answer(L"getCurrentController", otk::VObj(c.child));
  // The view calls this method on the controller, which is the child, so it has to be known there
  // and not on the target.
  c.child->Know(L"freezeAtPosition");
  otk::Document document(c.target, c.sm);
  otk::SpreadsheetDocument calc(document);
  otk::SpreadsheetView view(calc.getCurrentController());
  // The child's log proves that the view wraps the controller itself.
  view.freezeAtPosition(1, 2);
  EXPECT_EQ(c.child->Log().back(), L"freezeAtPosition(I4:1, I4:2)");
  EXPECT_EQ(calc.getDispatch().get(), c.target);
  // The insertion path of a new sheet: a rejected position names the method.
  c.target->Fail(L"insertNewByName", L"bad position", 0);
  EXPECT_EQ(ErrorOf([&] { c.As<otk::Spreadsheets>().insertNewByName(L"x", 99); }),
            SystemText(DISP_E_EXCEPTION) + " insertNewByName:  bad position at argument 2");
}

}  // namespace
