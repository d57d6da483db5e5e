// Columns, rows, text-table cells and table charts through the bridge.
#include "sheet/otk/columns_rows.h"

namespace otk {

using detail::Call;

// Forwards column, row and table-chart operations to the held automation object by method name,
// packing each argument into a typed VARIANT first. Results arrive as VARIANTs and are converted
// to C++ values or wrappers before they are returned. Range lists and rectangles travel as suite
// structs, so the methods that need them pass on the service manager of the object being called.
// No table state is cached here: a getter asks the suite again on each call.
void XTableColumns::insertByIndex(int index, int count) const {
  Call(*this, L"insertByIndex", {VI4(index), VI4(count)});
}
void XTableColumns::removeByIndex(int index, int count) const {
  Call(*this, L"removeByIndex", {VI4(index), VI4(count)});
}
void XTableRows::insertByIndex(int index, int count) const {
  Call(*this, L"insertByIndex", {VI4(index), VI4(count)});
}
void XTableRows::removeByIndex(int index, int count) const {
  Call(*this, L"removeByIndex", {VI4(index), VI4(count)});
}

bool XTableChart::getHasColumnHeaders() const {
  return VariantToBool(Call(*this, L"getHasColumnHeaders"));
}
void XTableChart::setHasColumnHeaders(bool value) const {
  Call(*this, L"setHasColumnHeaders", {VBool(value)});
}
bool XTableChart::getHasRowHeaders() const {
  return VariantToBool(Call(*this, L"getHasRowHeaders"));
}
void XTableChart::setHasRowHeaders(bool value) const {
  Call(*this, L"setHasRowHeaders", {VBool(value)});
}
std::vector<CellRangeAddress> XTableChart::getRanges() const {
  return ReadCellRangeAddresses(getServiceManager(), Call(*this, L"getRanges"));
}
// The whole list goes out as one sequence argument. An empty vector is not skipped: it is
// converted and sent like any other.
void XTableChart::setRanges(const std::vector<CellRangeAddress>& ranges) const {
  Call(*this, L"setRanges", {MakeCellRangeAddressSequence(getServiceManager(), ranges)});
}

void XTableCharts::addNewByName(const std::wstring& name, const Rectangle& rectangle,
                                const std::vector<CellRangeAddress>& ranges, bool columnHeaders,
                                bool rowHeaders) const {
  ServiceManager sm = getServiceManager();
  DispatchRef made = MakeRectangle(sm, rectangle);  // before the range structs
  Variant rangeArray = MakeCellRangeAddressSequence(sm, ranges);
  // VObj takes its own reference to the rectangle struct, so made can release its own at the end
  // of the function. rangeArray is moved into the list and must not be used afterwards.
  Call(*this, L"addNewByName",
       {VStr(name), VObj(made.get()), std::move(rangeArray), VBool(columnHeaders),
        VBool(rowHeaders)});
}
void XTableCharts::removeByName(const std::wstring& name) const {
  Call(*this, L"removeByName", {VStr(name)});
}

TableCharts XTableChartsSupplier::getCharts() const {
  return detail::CallWrapped<TableCharts>(*this, L"getCharts");
}

// Written as a property, not called as a method, so it relies on the object's property set.
void TableColumn::setIsStartOfNewPage() const {
  SetBoolProperty(*this, L"IsStartOfNewPage", true);
}

int TableRow::getHeight() const { return GetIntProperty(*this, L"Height"); }

void TableRow::setIsStartOfNewPage() const { SetBoolProperty(*this, L"IsStartOfNewPage", true); }

}  // namespace otk
