// Cell ranges and cells, their records and structs, data arrays, and the
// value and unit conversions used with cells.
#include "sheet/otk/cell_ranges.h"

#include "sheet/otk/columns_rows.h"
#include "sheet/otk/spreadsheet_document.h"

namespace otk {

using detail::Call;
using detail::CallObject;
using detail::CallWrapped;

namespace {

// The getters here test the exact variant type, so each field must be read with the one matching
// its declared width: Sheet is a short, Column and Row are longs. The wrong getter raises an error
// even when the value would fit.
short GetShort(IDispatch* object, const wchar_t* name) {
  return VariantToShort(DispatchGetByName(object, name));
}
int GetInt(IDispatch* object, const wchar_t* name) {
  return VariantToInt(DispatchGetByName(object, name));
}
bool GetBool(IDispatch* object, const wchar_t* name) {
  return VariantToBool(DispatchGetByName(object, name));
}

// The six lines of a table border, in the order they are read and written.
struct BorderSide {
  const wchar_t* line;
  const wchar_t* valid;
  BorderLine TableBorder::*record;
  bool TableBorder::*flag;
};
const BorderSide kBorderSides[] = {
    {L"TopLine", L"IsTopLineValid", &TableBorder::TopLine, &TableBorder::IsTopLineValid},
    {L"BottomLine", L"IsBottomLineValid", &TableBorder::BottomLine, &TableBorder::IsBottomLineValid},
    {L"LeftLine", L"IsLeftLineValid", &TableBorder::LeftLine, &TableBorder::IsLeftLineValid},
    {L"RightLine", L"IsRightLineValid", &TableBorder::RightLine, &TableBorder::IsRightLineValid},
    {L"HorizontalLine", L"IsHorizontalLineValid", &TableBorder::HorizontalLine,
     &TableBorder::IsHorizontalLineValid},
    {L"VerticalLine", L"IsVerticalLineValid", &TableBorder::VerticalLine,
     &TableBorder::IsVerticalLineValid},
};

}  // namespace

// Copies the struct field by field into a plain record, which stays valid after the automation
// object is released.
CellAddress ReadCellAddress(ServiceManager, IDispatch* address) {
  CellAddress result;
  result.Sheet = GetShort(address, L"Sheet");
  result.Column = GetInt(address, L"Column");
  result.Row = GetInt(address, L"Row");
  return result;
}

// The variant types mirror those ReadCellAddress expects, so a record written here reads back
// unchanged.
DispatchRef MakeCellAddressStruct(ServiceManager serviceManager, const CellAddress& address) {
  return MakeStruct(serviceManager, L"com.sun.star.table.CellAddress",
                    {{L"Sheet", VI2(address.Sheet)},
                     {L"Column", VI4(address.Column)},
                     {L"Row", VI4(address.Row)}});
}

// Start and end are both inside the range: A1:C2 has columns 0 to 2 and rows 0 to 1.
CellRangeAddress ReadCellRangeAddress(ServiceManager, IDispatch* address) {
  CellRangeAddress result;
  result.Sheet = GetShort(address, L"Sheet");
  result.StartColumn = GetInt(address, L"StartColumn");
  result.StartRow = GetInt(address, L"StartRow");
  result.EndColumn = GetInt(address, L"EndColumn");
  result.EndRow = GetInt(address, L"EndRow");
  return result;
}

DispatchRef MakeCellRangeAddressStruct(ServiceManager serviceManager,
                                       const CellRangeAddress& address) {
  return MakeStruct(serviceManager, L"com.sun.star.table.CellRangeAddress",
                    {{L"Sheet", VI2(address.Sheet)},
                     {L"StartColumn", VI4(address.StartColumn)},
                     {L"StartRow", VI4(address.StartRow)},
                     {L"EndColumn", VI4(address.EndColumn)},
                     {L"EndRow", VI4(address.EndRow)}});
}

// Color is a long in 0xRRGGBB order, and the three measures are shorts in hundredths of a
// millimetre.
BorderLine ReadBorderLine(ServiceManager, IDispatch* line) {
  BorderLine result;
  result.Color = GetInt(line, L"Color");
  result.InnerLineWidth = GetShort(line, L"InnerLineWidth");
  result.OuterLineWidth = GetShort(line, L"OuterLineWidth");
  result.LineDistance = GetShort(line, L"LineDistance");
  return result;
}

DispatchRef MakeBorderLineStruct(ServiceManager serviceManager, const BorderLine& line) {
  return MakeStruct(serviceManager, L"com.sun.star.table.BorderLine",
                    {{L"Color", VI4(line.Color)},
                     {L"InnerLineWidth", VI2(line.InnerLineWidth)},
                     {L"OuterLineWidth", VI2(line.OuterLineWidth)},
                     {L"LineDistance", VI2(line.LineDistance)}});
}

// Each line is itself a struct and is fetched as an object first. A null line raises an error even
// if its flag would say it is not valid, because the flag is read afterwards.
TableBorder ReadTableBorder(ServiceManager serviceManager, IDispatch* border) {
  TableBorder result;
  for (const BorderSide& side : kBorderSides) {
    DispatchRef line = OtkCheck(DispatchGetByName(border, side.line));
    result.*side.record = ReadBorderLine(serviceManager, line.get());
    result.*side.flag = GetBool(border, side.valid);
  }
  result.Distance = GetShort(border, L"Distance");
  result.IsDistanceValid = GetBool(border, L"IsDistanceValid");
  return result;
}

// A line whose flag is false is still written, but the suite ignores it when the border is
// applied. A caller must therefore set the flag along with the line, or the change has no effect.
DispatchRef MakeTableBorderStruct(ServiceManager serviceManager, const TableBorder& border) {
  DispatchRef made = serviceManager.Bridge_GetStruct(L"com.sun.star.table.TableBorder");
  for (const BorderSide& side : kBorderSides) {
    DispatchRef line = MakeBorderLineStruct(serviceManager, border.*side.record);
    // The line struct is completely filled before it is assigned, so the result does not depend on
    // whether the bridge keeps a copy or a reference.
    DispatchPutObjectByName(made.get(), side.line, line.get());
    DispatchPutByName(made.get(), side.valid, VBool(border.*side.flag));
  }
  DispatchPutByName(made.get(), L"Distance", VI2(border.Distance));
  DispatchPutByName(made.get(), L"IsDistanceValid", VBool(border.IsDistanceValid));
  return made;
}

// The order of the objects is kept, and an empty vector leads to a sequence without items.
Variant MakeObjectSequence(const std::vector<DispatchRef>& objects) {
  std::vector<Variant> items;
  items.reserve(objects.size());
  for (const DispatchRef& object : objects) items.push_back(VObj(object.get()));
  return MakeVariantSequence(items);
}

// The suite sends an array of rows, each an array of its own, not one two-dimensional array. Two
// rows of three cells give a result of size 2 holding vectors of 3, addressed as
// result[row][column]. A row that is not an array of variants raises an error.
DataArray ReadDataArray(const VARIANT& rows) {
  DataArray result;
  for (const Variant& row : ArrayToVariants(rows)) result.push_back(ArrayToVariants(row));
  return result;
}

// Packs each row first and then the list of rows, the reverse of ReadDataArray. Row lengths are
// not compared here, so an uneven table is passed on as it is.
Variant MakeDataArray(const DataArray& rows) {
  std::vector<Variant> packed;
  packed.reserve(rows.size());
  for (const std::vector<Variant>& row : rows) packed.push_back(MakeVariantSequence(row));
  return MakeVariantSequence(packed);
}

// The structs are collected as references so that they stay alive until the sequence has been
// built from them.
Variant MakeCellRangeAddressSequence(const ServiceManager& serviceManager,
                                     const std::vector<CellRangeAddress>& addresses) {
  std::vector<DispatchRef> made;
  for (const CellRangeAddress& address : addresses)
    made.push_back(MakeCellRangeAddressStruct(serviceManager, address));
  return MakeObjectSequence(made);
}

// Each element must be a non-null object; one bad element raises an error and no partial list is
// returned.
std::vector<CellRangeAddress> ReadCellRangeAddresses(const ServiceManager& serviceManager,
                                                     const VARIANT& array) {
  std::vector<CellRangeAddress> result;
  for (const DispatchRef& address : ArrayToObjects(array))
    result.push_back(ReadCellRangeAddress(serviceManager, address.get()));
  return result;
}

int CentimetresToHmm(double centimetres) { return static_cast<int>(centimetres * 1000); }

int PixelsToHmm(double pixels) { return static_cast<int>(pixels * 25.4 / 96 * 100); }

// COLORREF keeps red in the lowest byte and the suite keeps blue there, so the outer bytes swap
// and green stays: 0x123456 becomes 0x563412. The top byte is dropped. Applying the function twice
// returns the original colour, so it serves both directions.
unsigned ColorRefToRgb(unsigned colorRef) {
  return ((colorRef & 0xFFu) << 16) | (colorRef & 0xFF00u) | ((colorRef >> 16) & 0xFFu);
}

// Codes outside 1 to 3, including 0 and negative ones, give a width of 1 and not 0, so this
// function cannot be used to switch a line off.
int BorderLineWidth(int code) {
  switch (code) {
    case 1: return 35;
    case 2: return 70;
    case 3: return 88;
    default: return 1;
  }
}

namespace {

// The shorts of the callers arrive here as WORD, so a negative part turns into a large one: -1
// becomes 65535. The weekday is left at 0 because the conversion does not use it.
bool ToVariantTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
                   WORD millisecond, double& date) {
  SYSTEMTIME time{year, month, 0, day, hour, minute, second, millisecond};
  return SystemTimeToVariantTime(&time, &date) != 0;
}

bool FromVariantTime(double date, SYSTEMTIME& time) {
  return VariantTimeToSystemTime(date, &time) != 0;
}

}  // namespace

// Returns whole days counted from 30 December 1899, so 1 January 1900 is 2.0. A refused date
// raises an error, whereas SplitDate reports failure by its return value.
double MakeDate(short year, short month, short day) {
  double date = 0;
  if (!ToVariantTime(year, month, day, 0, 0, 0, 0, date)) RaiseError("invalid date");
  return date;
}

bool SplitDate(double date, int& year, int& month, int& day) {
  SYSTEMTIME time;
  // On failure the function leaves before any assignment, so the caller's variables keep their old
  // values. SplitTime and SplitTimestamp behave alike.
  if (!FromVariantTime(date, time)) return false;
  year = time.wYear;
  month = time.wMonth;
  day = time.wDay;
  return true;
}

double MakeTime(short hour, short minute, short second, short millisecond) {
  double date = 0;
  // 30 December 1899 is day zero of the date format, so only the fraction of a day remains: 6:00
  // gives 0.25 and 18:00 gives 0.75. Another base day would add whole days to the time.
  if (!ToVariantTime(1899, 12, 30, hour, minute, second, millisecond, date))
    RaiseError("invalid time");
  return date;
}

// The day part of the value is ignored, so 2.75 and 0.75 both give 18:00.
bool SplitTime(double date, int& hour, int& minute, int& second, int& millisecond) {
  SYSTEMTIME time;
  if (!FromVariantTime(date, time)) return false;
  hour = time.wHour;
  minute = time.wMinute;
  second = time.wSecond;
  millisecond = time.wMilliseconds;
  return true;
}

// Joins day count and day fraction in one number: noon on 1 January 1900 is 2.5.
double MakeTimestamp(short year, short month, short day, short hour, short minute, short second,
                     short millisecond) {
  double date = 0;
  if (!ToVariantTime(year, month, day, hour, minute, second, millisecond, date))
    RaiseError("invalid timestamp");
  return date;
}

bool SplitTimestamp(double date, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond) {
  SYSTEMTIME time;
  if (!FromVariantTime(date, time)) return false;
  year = time.wYear;
  month = time.wMonth;
  day = time.wDay;
  hour = time.wHour;
  minute = time.wMinute;
  second = time.wSecond;
  millisecond = time.wMilliseconds;
  return true;
}

// Column comes before row, both counted from 0 relative to the upper left corner of this range. On
// a whole sheet B3 is (1, 2); on a range starting at B3 the same cell is (0, 0).
Cell XCellRange::getCellByPosition(int column, int row) const {
  return CallWrapped<Cell>(*this, L"getCellByPosition", {VI4(column), VI4(row)});
}
// Right and bottom are included: A1:C2 of a sheet is (0, 0, 2, 1), and a single cell repeats its
// position.
CellRange XCellRange::getCellRangeByPosition(int left, int top, int right, int bottom) const {
  return CallWrapped<CellRange>(*this, L"getCellRangeByPosition",
                                {VI4(left), VI4(top), VI4(right), VI4(bottom)});
}
CellRange XCellRange::getCellRangeByName(const std::wstring& name) const {
  return CallWrapped<CellRange>(*this, L"getCellRangeByName", {VStr(name)});
}

std::wstring XCell::getFormula() const { return VariantToString(Call(*this, L"getFormula")); }
// A formula needs its leading equals sign, as in =A1*2, since the suite interprets the text.
void XCell::setFormula(const std::wstring& formula) const {
  Call(*this, L"setFormula", {VStr(formula)});
}
// Expects a VT_R8 result, which the suite also delivers for whole numbers, dates and times. Text
// cells yield 0, so getType is needed to tell them from a real zero.
double XCell::getValue() const { return VariantToDouble(Call(*this, L"getValue")); }
void XCell::setValue(double value) const { Call(*this, L"setValue", {VR8(value)}); }
// The suite's enumeration values arrive as VT_I4, hence the conversion to int.
int XCell::getType() const { return VariantToInt(Call(*this, L"getType")); }
int XCell::getError() const { return VariantToInt(Call(*this, L"getError")); }

SheetCellRanges XCellRangesQuery::queryVisibleCells() const {
  return CallWrapped<SheetCellRanges>(*this, L"queryVisibleCells");
}
SheetCellRanges XCellRangesQuery::queryEmptyCells() const {
  return CallWrapped<SheetCellRanges>(*this, L"queryEmptyCells");
}
// The flags travel as a short. Annotations, whose flag is 8, are not part of the sum, so a cell
// holding only a comment is not reported, nor is one with formatting alone.
SheetCellRanges XCellRangesQuery::queryContentCells() const {
  // Values 1 + dates and times 2 + strings 4 + formulas 16.
  return CallWrapped<SheetCellRanges>(*this, L"queryContentCells", {VI2(23)});
}
// Here the flags are a long, unlike in queryContentCells. They select formulas by result: 1 for
// values, 2 for texts, 4 for errors, so 5 finds numeric and failing formulas together.
SheetCellRanges XCellRangesQuery::queryFormulaCells(int resultFlags) const {
  return CallWrapped<SheetCellRanges>(*this, L"queryFormulaCells", {VI4(resultFlags)});
}

EnumerationAccess XSheetCellRanges::getCells() const {
  return CallWrapped<EnumerationAccess>(*this, L"getCells");
}
std::wstring XSheetCellRanges::getRangeAddressesAsString() const {
  return VariantToString(Call(*this, L"getRangeAddressesAsString"));
}
// Returns plain records, one for each range in the collection, which need no further calls to the
// suite.
std::vector<CellRangeAddress> XSheetCellRanges::getRangeAddresses() const {
  return ReadCellRangeAddresses(getServiceManager(), Call(*this, L"getRangeAddresses"));
}

Spreadsheet XSheetCellRange::getSpreadsheet() const {
  return CallWrapped<Spreadsheet>(*this, L"getSpreadsheet");
}

// Formula cells contribute their results, not their formulas, so writing the array back with
// setDataArray replaces formulas by fixed values.
DataArray XCellRangeData::getDataArray() const {
  return ReadDataArray(Call(*this, L"getDataArray"));
}
// The table must have exactly as many rows and columns as the range; the suite rejects another
// size and the call raises an error.
void XCellRangeData::setDataArray(const DataArray& rows) const {
  Call(*this, L"setDataArray", {MakeDataArray(rows)});
}

// The suite returns a struct object; it is read while the local reference holds it and released on
// return, so only the record leaves.
CellRangeAddress XCellRangeAddressable::getRangeAddress() const {
  DispatchRef address = CallObject(*this, L"getRangeAddress");
  return ReadCellRangeAddress(getServiceManager(), address.get());
}

CellFormatRanges XCellFormatRangesSupplier::getCellFormatRanges() const {
  return CallWrapped<CellFormatRanges>(*this, L"getCellFormatRanges");
}

// Groups all ranges of equal formatting into one entry, while getCellFormatRanges lists each
// rectangular range separately and may show the same formatting several times.
UniqueCellFormatRanges XUniqueCellFormatRangesSupplier::getUniqueCellFormatRanges() const {
  return CallWrapped<UniqueCellFormatRanges>(*this, L"getUniqueCellFormatRanges");
}

// The address is absolute within the document, sheet index included, and so differs from the
// relative position given to getCellByPosition.
CellAddress XCellAddressable::getCellAddress() const {
  DispatchRef address = CallObject(*this, L"getCellAddress");
  return ReadCellAddress(getServiceManager(), address.get());
}

// Covers only the columns this range touches, so index 0 is the range's first column and not
// necessarily column A.
TableColumns XColumnRowRange::getColumns() const {
  return CallWrapped<TableColumns>(*this, L"getColumns");
}
TableRows XColumnRowRange::getRows() const { return CallWrapped<TableRows>(*this, L"getRows"); }

}  // namespace otk
