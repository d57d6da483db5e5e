// Cell ranges and cells of Calc sheets and text tables, sets of ranges from
// queries, the address and border records with their structs, data arrays
// of whole blocks and the small value and unit conversions used with cells.
#pragma once

#include <string>
#include <vector>

#include "sheet/otk/collections.h"
#include "sheet/otk/property_groups.h"
#include "sheet/otk/text_document.h"

namespace otk {

// Carries cell coordinates, borders and blocks of values between plain C++ structs and the
// automation objects of the office suite. Read functions copy an object's fields into a struct and
// the matching Make functions build an object from one, so callers compute on plain data and
// convert only at the call. The X classes each wrap one interface of the suite, and the concrete
// classes below combine them by multiple inheritance. XInterface is a virtual base of those
// interfaces, so the parts of a combined class share a single one. Query and position methods
// return further wrappers, which can be queried in turn.
struct CellAddress {
  short Sheet = 0;
  int Column = 0;
  int Row = 0;
};

// Both ends belong to the range, so a size is end minus start plus one. B2:D5 is columns 1 to 3
// and rows 1 to 4, which gives 3 columns and 4 rows. A default value means the single cell A1 of
// the first sheet, not an empty range.
struct CellRangeAddress {
  short Sheet = 0;
  int StartColumn = 0;
  int StartRow = 0;
  int EndColumn = 0;  // inclusive
  int EndRow = 0;     // inclusive
};

// OuterLineWidth is the width of a single line or of the outer part of a double one;
// InnerLineWidth and LineDistance matter only for double lines. With all widths at their default 0
// no line is drawn.
struct BorderLine {
  int Color = 0;  // 0x00RRGGBB
  short InnerLineWidth = 0;
  short OuterLineWidth = 0;
  short LineDistance = 0;
};

// Each value counts only when its Valid flag is true, so set the two together. A TopLine of width
// 50 with IsTopLineValid false leaves the top border as it was, while a zero-width line with the
// flag true removes it.
struct TableBorder {
  BorderLine TopLine;
  bool IsTopLineValid = false;
  BorderLine BottomLine;
  bool IsBottomLineValid = false;
  BorderLine LeftLine;
  bool IsLeftLineValid = false;
  BorderLine RightLine;
  bool IsRightLineValid = false;
  // Applies to the lines between rows inside the range, not to its outer edges; VerticalLine does
  // the same between columns.
  BorderLine HorizontalLine;
  bool IsHorizontalLineValid = false;
  BorderLine VerticalLine;
  bool IsVerticalLineValid = false;
  short Distance = 0;
  bool IsDistanceValid = false;
};

// Rows of cell values; row i, element j is the cell in row i, column j.
using DataArray = std::vector<std::vector<Variant>>;

CellAddress ReadCellAddress(ServiceManager serviceManager, IDispatch* address);
DispatchRef MakeCellAddressStruct(ServiceManager serviceManager, const CellAddress& address);
CellRangeAddress ReadCellRangeAddress(ServiceManager serviceManager, IDispatch* address);
DispatchRef MakeCellRangeAddressStruct(ServiceManager serviceManager,
                                       const CellRangeAddress& address);
BorderLine ReadBorderLine(ServiceManager serviceManager, IDispatch* line);
DispatchRef MakeBorderLineStruct(ServiceManager serviceManager, const BorderLine& line);
TableBorder ReadTableBorder(ServiceManager serviceManager, IDispatch* border);
DispatchRef MakeTableBorderStruct(ServiceManager serviceManager, const TableBorder& border);

// Struct objects as one array of VT_DISPATCH elements, lower bound 0.
Variant MakeObjectSequence(const std::vector<DispatchRef>& objects);
DataArray ReadDataArray(const VARIANT& rows);
Variant MakeDataArray(const DataArray& rows);
// Range addresses as one array of CellRangeAddress structs, and back.
Variant MakeCellRangeAddressSequence(const ServiceManager& serviceManager,
                                     const std::vector<CellRangeAddress>& addresses);
std::vector<CellRangeAddress> ReadCellRangeAddresses(const ServiceManager& serviceManager,
                                                     const VARIANT& array);

// Value and unit conversions (no call of the suite).
int CentimetresToHmm(double centimetres);  // truncated toward zero
int PixelsToHmm(double pixels);            // 96 pixels per inch
// A Windows COLORREF keeps red in the lowest byte while BorderLine::Color keeps it in the third,
// so red and blue change places: 0x000000FF becomes 0x00FF0000.
unsigned ColorRefToRgb(unsigned colorRef);
int BorderLineWidth(int code);
// The makers raise "invalid date", "invalid time", "invalid timestamp".
double MakeDate(short year, short month, short day);
// Reports the outcome through its result where MakeDate raises, so test that before using the
// three outputs.
bool SplitDate(double date, int& year, int& month, int& day);
double MakeTime(short hour, short minute, short second, short millisecond);
bool SplitTime(double date, int& hour, int& minute, int& second, int& millisecond);
double MakeTimestamp(short year, short month, short day, short hour, short minute, short second,
                     short millisecond);
bool SplitTimestamp(double date, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond);

// The interface classes return these types by value before they are defined. That is enough for a
// declaration, but code that calls such a method needs the full definition.
class Cell;
class CellRange;
class SheetCellRanges;
class Spreadsheet;
class CellFormatRanges;
class UniqueCellFormatRanges;
class TableColumns;
class TableRows;

class XCellRange : public virtual XInterface {
 public:
  // Positions count from 0 at the range's own top left cell, column first. On C3:F8, (1, 2) is D5.
  // DataArray is indexed the other way round, row first.
  Cell getCellByPosition(int column, int row) const;
  // Relative to this range and inclusive at both ends: on C3:F8, (0, 0, 1, 1) gives C3:D4.
  CellRange getCellRangeByPosition(int left, int top, int right, int bottom) const;
  CellRange getCellRangeByName(const std::wstring& name) const;
};

class XCell : public virtual XInterface {
 public:
  std::wstring getFormula() const;
  void setFormula(const std::wstring& formula) const;
  // A text cell also reads as 0, so use getType to tell it from a cell that really holds 0.
  double getValue() const;
  void setValue(double value) const;
  int getType() const;  // 0 empty, 1 value, 2 text, 3 formula
  int getError() const;
};

class XCellRangesQuery : public virtual XInterface {
 public:
  SheetCellRanges queryVisibleCells() const;
  SheetCellRanges queryEmptyCells() const;
  // Always asks for values, dates and times, strings and formulas (23).
  SheetCellRanges queryContentCells() const;
  // The flags add up: 1 for numeric results, 2 for text, 4 for errors, so 5 finds numbers and
  // errors.
  SheetCellRanges queryFormulaCells(int resultFlags) const;
};

class XSheetCellRanges : public XIndexAccess {
 public:
  // Steps through single cells, whereas the inherited getCount and getByIndex deal in whole
  // ranges. For A1:B2 and D4, all filled, getCount is 2 but five cells are enumerated.
  EnumerationAccess getCells() const;
  std::wstring getRangeAddressesAsString() const;
  std::vector<CellRangeAddress> getRangeAddresses() const;
};

class XSheetCellRangeContainer : public XSheetCellRanges {};

class XSheetCellRange : public virtual XInterface {
 public:
  Spreadsheet getSpreadsheet() const;
};

class XCellRangeData : public virtual XInterface {
 public:
  DataArray getDataArray() const;
  // The rows must match the range's size exactly: a range of 2 rows and 3 columns needs two inner
  // vectors of three values.
  void setDataArray(const DataArray& rows) const;
};

class XCellRangeAddressable : public virtual XInterface {
 public:
  CellRangeAddress getRangeAddress() const;
};

class XCellFormatRangesSupplier : public virtual XInterface {
 public:
  CellFormatRanges getCellFormatRanges() const;
};

// Groups all areas of one format into a single entry, where XCellFormatRangesSupplier splits them
// into separate rectangles.
class XUniqueCellFormatRangesSupplier : public virtual XInterface {
 public:
  UniqueCellFormatRanges getUniqueCellFormatRanges() const;
};

class XCellAddressable : public virtual XInterface {
 public:
  CellAddress getCellAddress() const;
};

class XColumnRowRange : public virtual XInterface {
 public:
  TableColumns getColumns() const;
  TableRows getRows() const;
};

class CellRange : public CellProperties, public XCellRange {
  OTK_WRAPPER(CellRange)
};

class SheetRangesQuery : public XCellRangesQuery, public virtual ObjectHolder {
  OTK_WRAPPER(SheetRangesQuery)
};

class SheetCellRange : public CellRange, public CharacterProperties, public SheetRangesQuery,
                       public XReplaceable, public XMergeable, public XColumnRowRange,
                       public XSheetCellRange, public XCellRangeData, public XCellRangeAddressable,
                       public XCellFormatRangesSupplier, public XUniqueCellFormatRangesSupplier {
  OTK_WRAPPER(SheetCellRange)
};

class SheetCellRanges : public CellProperties, public CharacterProperties, public SheetRangesQuery,
                        public XReplaceable, public XSheetCellRangeContainer,
                        public XEnumerationAccess {
  OTK_WRAPPER(SheetCellRanges)
};

class CellFormatRanges : public IndexAccess, public XEnumerationAccess {
  OTK_WRAPPER(CellFormatRanges)
};

class UniqueCellFormatRanges : public IndexAccess, public XEnumerationAccess {
  OTK_WRAPPER(UniqueCellFormatRanges)
};

class Cell : public CellProperties, public XCell, public XText {
  OTK_WRAPPER(Cell)
};

// XCellRange::getCellByPosition returns a plain Cell, so its object has to be wrapped as SheetCell
// before getCellAddress can be called.
class SheetCell : public Cell, public CharacterProperties, public XReplaceable,
                  public XColumnRowRange, public XCellAddressable {
  OTK_WRAPPER(SheetCell)
};

}  // namespace otk
