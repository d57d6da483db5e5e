// Calc documents, sheets and views through the bridge.
#include "sheet/otk/spreadsheet_document.h"

namespace otk {

using detail::Call;
using detail::CallObject;

namespace {

// Makes a fresh struct object in the suite from the client-side record for each call. The local
// reference ends with the return, so the VARIANT that goes out has to carry a reference of its
// own.
Variant RangeArg(const XInterface& self, const CellRangeAddress& range) {
  DispatchRef made = MakeCellRangeAddressStruct(self.getServiceManager(), range);
  return VObj(made.get());
}

Variant AddressArg(const XInterface& self, const CellAddress& address) {
  DispatchRef made = MakeCellAddressStruct(self.getServiceManager(), address);
  return VObj(made.get());
}

// Shared by the two title getters: calls a method without arguments that answers with a range
// struct, then reads that struct's fields into a plain record. The local reference keeps the
// struct alive until the reading is done.
CellRangeAddress ReadRangeResult(const XInterface& self, const wchar_t* method) {
  DispatchRef address = CallObject(self, method);
  return ReadCellRangeAddress(self.getServiceManager(), address.get());
}

}  // namespace

Spreadsheets XSpreadsheetDocument::getSheets() const {
  return detail::CallWrapped<Spreadsheets>(*this, L"getSheets");
}

void XSpreadsheets::insertNewByName(const std::wstring& name, short position) const {
  Call(*this, L"insertNewByName", {VStr(name), VI2(position)});
}
void XSpreadsheets::moveByName(const std::wstring& name, short position) const {
  Call(*this, L"moveByName", {VStr(name), VI2(position)});
}
// The existing sheet's name comes first and the copy's second; both are wide strings, so swapping
// them would still compile.
void XSpreadsheets::copyByName(const std::wstring& name, const std::wstring& copyName,
                               short position) const {
  Call(*this, L"copyByName", {VStr(name), VStr(copyName), VI2(position)});
}

void XCellRangeMovement::insertCells(const CellRangeAddress& range, int mode) const {
  Call(*this, L"insertCells", {RangeArg(*this, range), VI4(mode)});
}
void XCellRangeMovement::removeRange(const CellRangeAddress& range, int mode) const {
  Call(*this, L"removeRange", {RangeArg(*this, range), VI4(mode)});
}
// The destination goes before the source, as the suite's method expects. It is a single cell
// because the size follows from the source: a source of 2 by 3 cells fills 2 by 3 cells from
// there.
void XCellRangeMovement::moveRange(const CellAddress& destination,
                                   const CellRangeAddress& source) const {
  // Both structs are complete before the call goes out, so a failure while making either one
  // leaves the sheet unchanged.
  Variant to = AddressArg(*this, destination);
  Call(*this, L"moveRange", {std::move(to), RangeArg(*this, source)});
}
void XCellRangeMovement::copyRange(const CellAddress& destination,
                                   const CellRangeAddress& source) const {
  Variant to = AddressArg(*this, destination);
  Call(*this, L"copyRange", {std::move(to), RangeArg(*this, source)});
}

std::vector<CellRangeAddress> XPrintAreas::getPrintAreas() const {
  return ReadCellRangeAddresses(getServiceManager(), Call(*this, L"getPrintAreas"));
}
// The whole list travels as one sequence. To add an area, read the list with getPrintAreas, append
// to it and set it again.
void XPrintAreas::setPrintAreas(const std::vector<CellRangeAddress>& areas) const {
  Call(*this, L"setPrintAreas", {MakeCellRangeAddressSequence(getServiceManager(), areas)});
}
bool XPrintAreas::getPrintTitleColumns() const {
  return VariantToBool(Call(*this, L"getPrintTitleColumns"));
}
// This switch and the range of setTitleColumns are sent by separate calls, and neither setter here
// sends the other's value. The same holds for the title rows.
void XPrintAreas::setPrintTitleColumns(bool value) const {
  Call(*this, L"setPrintTitleColumns", {VBool(value)});
}
CellRangeAddress XPrintAreas::getTitleColumns() const {
  return ReadRangeResult(*this, L"getTitleColumns");
}
void XPrintAreas::setTitleColumns(const CellRangeAddress& columns) const {
  Call(*this, L"setTitleColumns", {RangeArg(*this, columns)});
}
bool XPrintAreas::getPrintTitleRows() const {
  return VariantToBool(Call(*this, L"getPrintTitleRows"));
}
void XPrintAreas::setPrintTitleRows(bool value) const {
  Call(*this, L"setPrintTitleRows", {VBool(value)});
}
CellRangeAddress XPrintAreas::getTitleRows() const { return ReadRangeResult(*this, L"getTitleRows"); }
void XPrintAreas::setTitleRows(const CellRangeAddress& rows) const {
  Call(*this, L"setTitleRows", {RangeArg(*this, rows)});
}

int XSheetLinkable::getLinkMode() const { return VariantToInt(Call(*this, L"getLinkMode")); }
void XSheetLinkable::setLinkMode() const { Call(*this, L"setLinkMode", {VI4(0)}); }
std::wstring XSheetLinkable::getLinkUrl() const {
  return VariantToString(Call(*this, L"getLinkUrl"));
}
void XSheetLinkable::setLinkUrl(const std::wstring& url) const {
  Call(*this, L"setLinkUrl", {VStr(url)});
}
std::wstring XSheetLinkable::getLinkSheetName() const {
  return VariantToString(Call(*this, L"getLinkSheetName"));
}
void XSheetLinkable::setLinkSheetName(const std::wstring& name) const {
  Call(*this, L"setLinkSheetName", {VStr(name)});
}
// The arguments are matched by position, and four of them are strings, so the compiler cannot
// notice a wrong order.
void XSheetLinkable::link(const std::wstring& url, const std::wstring& sheetName,
                          const std::wstring& filterName,
                          const std::wstring& filterOptions) const {
  Call(*this, L"link",
       {VStr(url), VStr(sheetName), VStr(filterName), VStr(filterOptions), VI4(1)});
}

// Unlike getSheets, this uses the call that accepts a missing object, so test the wrapper before
// using it.
Spreadsheet XSpreadsheetView::getActiveSheet() const {
  return detail::CallWrappedOrNull<Spreadsheet>(*this, L"getActiveSheet");
}
// The wrapper is not tested for being empty here; check a result of findByName before passing it
// on.
void XSpreadsheetView::setActiveSheet(const Spreadsheet& sheet) const {
  Call(*this, L"setActiveSheet", {VObj(sheet.getDispatch().get())});
}

bool XViewFreezable::hasFrozenPanes() const {
  return VariantToBool(Call(*this, L"hasFrozenPanes"));
}
// The arguments are counts of columns and rows to hold still: 1 and 2 freeze the first column and
// the first two rows.
void XViewFreezable::freezeAtPosition(int column, int row) const {
  Call(*this, L"freezeAtPosition", {VI4(column), VI4(row)});
}

// Walks the collection by index and asks each sheet for its name, so a late match in a large
// document costs many calls through the bridge.
Spreadsheet Spreadsheets::findByName(const std::wstring& name) const {
  // Read once before the loop, so the collection must not lose sheets while the scan runs.
  int count = getCount();
  // Each wrapper needs the service manager later, because calls that take ranges build their
  // structs with it.
  ServiceManager sm = getServiceManager();
  for (int index = 0; index < count; ++index) {
    DispatchRef object = getByIndex(index);
    Spreadsheet sheet(object.get(), sm);
    if (sheet.getName() == name) return sheet;
  }
  // No match is an ordinary result, told by a wrapper without an object and not by an exception.
  return Spreadsheet();
}

}  // namespace otk
