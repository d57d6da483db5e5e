// Calc documents, their sheet collection, single sheets, the document's
// view with frozen panes, and a sheet's page style. Nothing is validated
// here: names, positions and ranges are the suite's to reject.
#pragma once

#include <string>
#include <vector>

#include "sheet/otk/cell_ranges.h"
#include "sheet/otk/columns_rows.h"
#include "sheet/otk/desktop.h"
#include "sheet/otk/number_formats.h"
#include "sheet/otk/shapes.h"
#include "sheet/otk/text_document.h"

namespace otk {

// The interface classes below return these types by value before they are defined. A declaration
// may do that; the complete types are needed where the methods are defined or called.
class Spreadsheets;
class Spreadsheet;

// The virtual base lets a wrapper that joins several such interfaces share one XInterface among
// them, so their calls reach the same object.
class XSpreadsheetDocument : public virtual XInterface {
 public:
  Spreadsheets getSheets() const;
};

class XSpreadsheets : public XNameContainer {
 public:
  // These methods are const because the wrapper stays as it is, although the document behind it
  // changes.
  void insertNewByName(const std::wstring& name, short position) const;
  void moveByName(const std::wstring& name, short position) const;
  void copyByName(const std::wstring& name, const std::wstring& copyName, short position) const;
};

// Wraps no calls; as a base of Spreadsheet it lets a sheet be passed where this interface is asked
// for.
class XSpreadsheet : public virtual XInterface {};

class XCellRangeMovement : public virtual XInterface {
 public:
  void insertCells(const CellRangeAddress& range, int mode) const;
  void removeRange(const CellRangeAddress& range, int mode) const;
  void moveRange(const CellAddress& destination, const CellRangeAddress& source) const;
  void copyRange(const CellAddress& destination, const CellRangeAddress& source) const;
};

// Ranges cross this interface as plain records. A returned record is a snapshot, and changing it
// has no effect on the sheet until it is passed to a setter.
class XPrintAreas : public virtual XInterface {
 public:
  std::vector<CellRangeAddress> getPrintAreas() const;
  void setPrintAreas(const std::vector<CellRangeAddress>& areas) const;
  bool getPrintTitleColumns() const;
  void setPrintTitleColumns(bool value) const;
  CellRangeAddress getTitleColumns() const;
  void setTitleColumns(const CellRangeAddress& columns) const;
  bool getPrintTitleRows() const;
  void setPrintTitleRows(bool value) const;
  CellRangeAddress getTitleRows() const;
  void setTitleRows(const CellRangeAddress& rows) const;
};

class XSheetLinkable : public virtual XInterface {
 public:
  int getLinkMode() const;
  // Always sends the mode 0.
  void setLinkMode() const;
  std::wstring getLinkUrl() const;
  void setLinkUrl(const std::wstring& url) const;
  std::wstring getLinkSheetName() const;
  void setLinkSheetName(const std::wstring& name) const;
  // Always sends the mode 1 as the fifth argument.
  void link(const std::wstring& url, const std::wstring& sheetName, const std::wstring& filterName,
            const std::wstring& filterOptions) const;
};

class XSpreadsheetView : public virtual XInterface {
 public:
  Spreadsheet getActiveSheet() const;  // may hold no object
  void setActiveSheet(const Spreadsheet& sheet) const;
};

// Freezing belongs to the view and acts on the sheet it shows, so call setActiveSheet first when
// another sheet is meant.
class XViewFreezable : public virtual XInterface {
 public:
  bool hasFrozenPanes() const;
  void freezeAtPosition(int column, int row) const;
};

// Being a factory as well, the document can create objects that belong to it, which the suite's
// own service manager does not do.
class SpreadsheetDocument : public Document, public XMultiServiceFactory,
                            public XSpreadsheetDocument, public XStyleFamiliesSupplier,
                            public XNumberFormatsSupplier {
  OTK_WRAPPER(SpreadsheetDocument)
};

// A sheet is itself a cell range, so the range operations it inherits apply to the whole sheet.
// The constructor from an object and a service manager, used by findByName, comes from the macro,
// since constructors are not inherited by themselves.
class Spreadsheet : public SheetCellRange, public XSpreadsheet, public XNamed,
                    public XDrawPageSupplier, public XTableChartsSupplier,
                    public XCellRangeMovement, public XPrintAreas, public XSheetLinkable {
  OTK_WRAPPER(Spreadsheet)
};

// Joins access by name and by index to the same collection; findByName relies on the index side
// for its count and its items.
class Spreadsheets : public XSpreadsheets, public XIndexAccess, public XEnumerationAccess,
                     public virtual ObjectHolder {
  OTK_WRAPPER(Spreadsheets)
  // The first sheet whose name equals name exactly (case-sensitive), or an
  // empty sheet wrapper when there is none.
  Spreadsheet findByName(const std::wstring& name) const;
};

class SpreadsheetView : public Controller, public XSpreadsheetView, public XViewFreezable {
  OTK_WRAPPER(SpreadsheetView)
};

// Adds nothing to PageStyle, which is shared with the Writer classes; the separate type keeps Calc
// page styles apart at compile time.
class TablePageStyle : public PageStyle {
  OTK_WRAPPER(TablePageStyle)
};

}  // namespace otk
