// Chart documents, data arrays and diagrams through the bridge.
#include "sheet/otk/chart_document.h"

namespace otk {

using detail::Call;
using detail::CallObject;
using detail::CallWrapped;
using detail::ObjectArg;

// Forwards chart calls to the suite by method name and converts arguments and results on the way.
// Outgoing lists are packed into Variant sequences by the functions at the top, and incoming
// arrays are unpacked by their counterparts, so the data array methods need only name the call.
// Results with a known type come back wrapped, while diagrams and data come back as plain object
// references for the caller to wrap. Two macros generate the repetitive parts, the axis getters
// and the diagram Create functions, and build the names they send from their macro argument.
Variant DoublesToVariant(const std::vector<double>& values) {
  std::vector<Variant> items;
  items.reserve(values.size());
  for (double value : values) items.push_back(VR8(value));
  return MakeVariantSequence(items);
}

std::vector<double> VariantToDoubles(const VARIANT& array) {
  std::vector<double> values;
  for (const Variant& item : ArrayToVariants(array)) values.push_back(VariantToDouble(item));
  return values;
}

// Builds a sequence of sequences, not a two-dimensional array. {{1, 2}, {3}} becomes an outer
// sequence of two elements holding two values and one, so unequal row lengths pass through here
// unchecked.
Variant DoubleRowsToVariant(const DoubleRows& rows) {
  std::vector<Variant> packed;
  packed.reserve(rows.size());
  for (const std::vector<double>& row : rows) packed.push_back(DoublesToVariant(row));
  return MakeVariantSequence(packed);
}

// Treats each outer element as an array of its own, which keeps every row's length as it arrived.
DoubleRows VariantToDoubleRows(const VARIANT& array) {
  DoubleRows rows;
  for (const Variant& row : ArrayToVariants(array)) rows.push_back(VariantToDoubles(row));
  return rows;
}

Variant StringsToVariant(const std::vector<std::wstring>& texts) {
  std::vector<Variant> items;
  items.reserve(texts.size());
  for (const std::wstring& text : texts) items.push_back(VStr(text));
  return MakeVariantSequence(items);
}

ChartTitle XChartDocument::getTitle() const { return CallWrapped<ChartTitle>(*this, L"getTitle"); }
ChartTitle XChartDocument::getSubTitle() const {
  return CallWrapped<ChartTitle>(*this, L"getSubTitle");
}
ChartLegend XChartDocument::getLegend() const {
  return CallWrapped<ChartLegend>(*this, L"getLegend");
}
ChartArea XChartDocument::getArea() const { return CallWrapped<ChartArea>(*this, L"getArea"); }
// The return type cannot tell which kind of diagram is attached. Wrap the result as Diagram, ask
// getDiagramType, then wrap the same object as the matching class, for instance BarDiagram.
DispatchRef XChartDocument::getDiagram() const { return CallObject(*this, L"getDiagram"); }
void XChartDocument::setDiagram(const XInterface& diagram) const {
  Call(*this, L"setDiagram", {ObjectArg(diagram)});
}
DispatchRef XChartDocument::getData() const { return CallObject(*this, L"getData"); }
void XChartDocument::attachData(const XInterface& data) const {
  Call(*this, L"attachData", {ObjectArg(data)});
}

// Marks a missing value in the chart data. Test values with isNotANumber instead of comparing them
// to this result, because a NaN is unequal even to itself.
double XChartData::getNotANumber() const { return VariantToDouble(Call(*this, L"getNotANumber")); }
bool XChartData::isNotANumber(double value) const {
  return VariantToBool(Call(*this, L"isNotANumber", {VR8(value)}));
}

// The call and the conversion finish before the assignment, so if either throws, the caller's rows
// keep their old content.
void XChartDataArray::getData(DoubleRows& rows) const {
  rows = VariantToDoubleRows(Call(*this, L"getData"));
}
void XChartDataArray::setData(const DoubleRows& rows) const {
  Call(*this, L"setData", {DoubleRowsToVariant(rows)});
}
void XChartDataArray::getRowDescriptions(std::vector<std::wstring>& texts) const {
  texts = ArrayToStrings(Call(*this, L"getRowDescriptions"));
}
void XChartDataArray::setRowDescriptions(const std::vector<std::wstring>& texts) const {
  Call(*this, L"setRowDescriptions", {StringsToVariant(texts)});
}
void XChartDataArray::getColumnDescriptions(std::vector<std::wstring>& texts) const {
  texts = ArrayToStrings(Call(*this, L"getColumnDescriptions"));
}
void XChartDataArray::setColumnDescriptions(const std::vector<std::wstring>& texts) const {
  Call(*this, L"setColumnDescriptions", {StringsToVariant(texts)});
}

std::wstring XDiagram::getDiagramType() const {
  return VariantToString(Call(*this, L"getDiagramType"));
}
ChartDataRowProperties XDiagram::getDataRowProperties(int row) const {
  return CallWrapped<ChartDataRowProperties>(*this, L"getDataRowProperties", {VI4(row)});
}
// Sends the column before the row, the reverse of rows[row][column] in getData. Swapping the two
// would still compile and address a different point.
ChartDataPointProperties XDiagram::getDataPointProperties(int column, int row) const {
  return CallWrapped<ChartDataPointProperties>(*this, L"getDataPointProperties",
                                               {VI4(column), VI4(row)});
}

ChartArea X3DDisplay::getWall() const { return CallWrapped<ChartArea>(*this, L"getWall"); }
ChartArea X3DDisplay::getFloor() const { return CallWrapped<ChartArea>(*this, L"getFloor"); }

ChartArea XStatisticDisplay::getUpBar() const { return CallWrapped<ChartArea>(*this, L"getUpBar"); }
ChartArea XStatisticDisplay::getDownBar() const {
  return CallWrapped<ChartArea>(*this, L"getDownBar");
}
ChartLine XStatisticDisplay::getMinMaxLine() const {
  return CallWrapped<ChartLine>(*this, L"getMinMaxLine");
}

// With X as argument this defines the four getters of XAxisXSupplier, and the first one sends
// "getXAxisTitle". The parameter L does not disturb the prefix of L"get", since a prefixed literal
// is one token to the preprocessor. The narrow pieces that follow join it as part of one wide
// string.
#define OTK_AXIS_SUPPLIER(L)                                                    \
  ChartTitle XAxis##L##Supplier::get##L##AxisTitle() const {                 \
    return CallWrapped<ChartTitle>(*this, L"get" #L "AxisTitle");              \
  }                                                                                \
  ChartAxis XAxis##L##Supplier::get##L##Axis() const {                       \
    return CallWrapped<ChartAxis>(*this, L"get" #L "Axis");                    \
  }                                                                                \
  ChartGrid XAxis##L##Supplier::get##L##MainGrid() const {                   \
    return CallWrapped<ChartGrid>(*this, L"get" #L "MainGrid");                \
  }                                                                                \
  ChartGrid XAxis##L##Supplier::get##L##HelpGrid() const {                   \
    return CallWrapped<ChartGrid>(*this, L"get" #L "HelpGrid");                \
  }

// One expansion for each axis interface declared in the header. Leaving one out would compile here
// and fail at link time wherever its getters are used.
OTK_AXIS_SUPPLIER(X)
OTK_AXIS_SUPPLIER(Y)
OTK_AXIS_SUPPLIER(Z)
#undef OTK_AXIS_SUPPLIER

ChartAxis XTwoAxisXSupplier::getSecondaryXAxis() const {
  return CallWrapped<ChartAxis>(*this, L"getSecondaryXAxis");
}
ChartAxis XTwoAxisYSupplier::getSecondaryYAxis() const {
  return CallWrapped<ChartAxis>(*this, L"getSecondaryYAxis");
}

// The class name doubles as the last part of the service name: BarDiagram asks for
// "com.sun.star.chart.BarDiagram". Renaming a class would therefore change the service requested
// at run time. The new diagram is returned without being attached to a document.
#define OTK_DIAGRAM_CREATE(Class)                                                          \
  Class Class::Create(const XMultiServiceFactory& factory, ServiceManager serviceManager) { \
    return detail::CreateContent<Class>(serviceManager, factory, L"com.sun.star.chart." #Class); \
  }

// Every class that declares Create through the header's macro of the same name needs its line in
// this list.
OTK_DIAGRAM_CREATE(AreaDiagram)
OTK_DIAGRAM_CREATE(BarDiagram)
OTK_DIAGRAM_CREATE(LineDiagram)
OTK_DIAGRAM_CREATE(XYDiagram)
OTK_DIAGRAM_CREATE(DonutDiagram)
OTK_DIAGRAM_CREATE(NetDiagram)
OTK_DIAGRAM_CREATE(PieDiagram)
OTK_DIAGRAM_CREATE(StockDiagram)
#undef OTK_DIAGRAM_CREATE

}  // namespace otk
