// Chart documents and diagrams of the module com.sun.star.chart: the chart
// document with its titles, legend and area, the data array, and the
// diagram kinds with their axes, grids and 3-D parts. A diagram is created
// by the chart document's own factory and attached with setDiagram.
#pragma once

#include <string>
#include <vector>

#include "sheet/otk/desktop.h"
#include "sheet/otk/property_groups.h"
#include "sheet/otk/shapes.h"

namespace otk {

using DoubleRows = std::vector<std::vector<double>>;

// Values and descriptions as the bridge carries them.
Variant DoublesToVariant(const std::vector<double>& values);
std::vector<double> VariantToDoubles(const VARIANT& array);
Variant DoubleRowsToVariant(const DoubleRows& rows);
DoubleRows VariantToDoubleRows(const VARIANT& array);
Variant StringsToVariant(const std::vector<std::wstring>& texts);

// Declared early because XChartDocument returns them by value, while their definitions need base
// classes and come further down.
class ChartTitle;
class ChartLegend;

class XChartDocument : public XModel {
 public:
  // Returns the title as an object with shape and character formatting, not as text.
  ChartTitle getTitle() const;
  ChartTitle getSubTitle() const;
  ChartLegend getLegend() const;
  ChartArea getArea() const;
  DispatchRef getDiagram() const;  // never null; the caller wraps it
  void setDiagram(const XInterface& diagram) const;
  DispatchRef getData() const;     // never null; wrap it as ChartDataArray
  void attachData(const XInterface& data) const;
};

class XChartData : public virtual XInterface {
 public:
  // Belongs with isNotANumber: this gives the value to store for a gap, the other recognises a gap
  // when reading.
  double getNotANumber() const;
  bool isNotANumber(double value) const;
};

// Rows are the outer list of the data and columns the inner one, so description i of
// getRowDescriptions belongs to rows[i], and column description j to element j of each row.
class XChartDataArray : public XChartData {
 public:
  // Each getter replaces the caller's list.
  void getData(DoubleRows& rows) const;
  void setData(const DoubleRows& rows) const;
  void getRowDescriptions(std::vector<std::wstring>& texts) const;
  void setRowDescriptions(const std::vector<std::wstring>& texts) const;
  void getColumnDescriptions(std::vector<std::wstring>& texts) const;
  void setColumnDescriptions(const std::vector<std::wstring>& texts) const;
};

// Inherits XShape, so a diagram is placed and sized within the chart like any other shape.
class XDiagram : public XShape {
 public:
  std::wstring getDiagramType() const;
  ChartDataRowProperties getDataRowProperties(int row) const;
  ChartDataPointProperties getDataPointProperties(int column, int row) const;
};

class X3DDisplay : public virtual XInterface {
 public:
  ChartArea getWall() const;
  ChartArea getFloor() const;
};

class XStatisticDisplay : public virtual XInterface {
 public:
  // In a stock chart the up bar shows where the closing value is above the opening one, for
  // example 10 to 12, and the down bar shows the opposite case.
  ChartArea getUpBar() const;
  ChartArea getDownBar() const;
  ChartLine getMinMaxLine() const;
};

// The implementation is generated by one macro for X, Y and Z together. A getter added to just one
// of these three interfaces has to be written outside that macro.
class XAxisXSupplier : public virtual XInterface {
 public:
  ChartTitle getXAxisTitle() const;
  ChartAxis getXAxis() const;
  ChartGrid getXMainGrid() const;
  ChartGrid getXHelpGrid() const;
};

class XAxisYSupplier : public virtual XInterface {
 public:
  ChartTitle getYAxisTitle() const;
  ChartAxis getYAxis() const;
  ChartGrid getYMainGrid() const;
  ChartGrid getYHelpGrid() const;
};

class XAxisZSupplier : public virtual XInterface {
 public:
  ChartTitle getZAxisTitle() const;
  ChartAxis getZAxis() const;
  ChartGrid getZMainGrid() const;
  ChartGrid getZHelpGrid() const;
};

class XTwoAxisXSupplier : public virtual XInterface {
 public:
  ChartAxis getSecondaryXAxis() const;
};

class XTwoAxisYSupplier : public virtual XInterface {
 public:
  ChartAxis getSecondaryYAxis() const;
};

// It is its own factory, so the same object serves both steps: pass it to BarDiagram::Create, then
// hand the result to its setDiagram.
class ChartDocument : public virtual PropertySet, public XChartDocument,
                      public XMultiServiceFactory {
  OTK_WRAPPER(ChartDocument)
};

// Wraps the object that XChartDocument::getData returns. It has no property set, only the data and
// description calls.
class ChartDataArray : public XChartDataArray, public virtual ObjectHolder {
  OTK_WRAPPER(ChartDataArray)
};

class ChartTitle : public Shape, public CharacterProperties {
  OTK_WRAPPER(ChartTitle)
};

class ChartLegend : public Shape, public CharacterProperties {
  OTK_WRAPPER(ChartLegend)
};

// PropertySet is a virtual base here and in the axis and 3-D parts below, so a class such as
// BarDiagram that combines them holds a single property set. Without virtual, each part would
// bring its own copy and property calls would be ambiguous.
class Diagram : public virtual PropertySet, public XDiagram {
  OTK_WRAPPER(Diagram)
};

class Dim3DDiagram : public virtual PropertySet, public X3DDisplay {
  OTK_WRAPPER(Dim3DDiagram)
};

class ChartAxisXSupplier : public virtual PropertySet, public XAxisXSupplier {
  OTK_WRAPPER(ChartAxisXSupplier)
};

class ChartAxisYSupplier : public virtual PropertySet, public XAxisYSupplier {
  OTK_WRAPPER(ChartAxisYSupplier)
};

class ChartAxisZSupplier : public virtual PropertySet, public XAxisZSupplier {
  OTK_WRAPPER(ChartAxisZSupplier)
};

class ChartTwoAxisXSupplier : public ChartAxisXSupplier, public XTwoAxisXSupplier {
  OTK_WRAPPER(ChartTwoAxisXSupplier)
};

// Already contains ChartAxisYSupplier, which is not a virtual base. A diagram that derives from
// this class must not list ChartAxisYSupplier as well, or getYAxis would become ambiguous.
class ChartTwoAxisYSupplier : public ChartAxisYSupplier, public XTwoAxisYSupplier {
  OTK_WRAPPER(ChartTwoAxisYSupplier)
};

// Each Create asks the chart document's factory for the diagram service.
#define OTK_DIAGRAM_CREATE(Class) \
  static Class Create(const XMultiServiceFactory& factory, ServiceManager serviceManager);

// Has a secondary Y axis but no secondary X axis, so getSecondaryXAxis does not compile on it; the
// same holds for the bar and line diagrams.
class AreaDiagram : public Diagram, public ChartStatistics, public ChartAxisXSupplier,
                    public ChartTwoAxisYSupplier, public ChartAxisZSupplier,
                    public Dim3DDiagram, public StackableDiagram {
  OTK_WRAPPER(AreaDiagram)
  OTK_DIAGRAM_CREATE(AreaDiagram)
};

class BarDiagram : public Diagram, public ChartStatistics, public ChartAxisXSupplier,
                   public ChartTwoAxisYSupplier, public ChartAxisZSupplier, public Dim3DDiagram,
                   public StackableDiagram {
  OTK_WRAPPER(BarDiagram)
  OTK_DIAGRAM_CREATE(BarDiagram)
};

class LineDiagram : public Diagram, public ChartStatistics, public ChartAxisXSupplier,
                    public ChartTwoAxisYSupplier, public ChartAxisZSupplier,
                    public Dim3DDiagram, public StackableDiagram {
  OTK_WRAPPER(LineDiagram)
  OTK_DIAGRAM_CREATE(LineDiagram)
};

// Takes all axes and options from LineDiagram but declares its own Create, which hides the
// inherited one. Without it, XYDiagram::Create would still compile and ask for a line diagram.
class XYDiagram : public LineDiagram {
  OTK_WRAPPER(XYDiagram)
  OTK_DIAGRAM_CREATE(XYDiagram)
};

// Has no axis or 3-D interface, so only the calls common to all diagrams are available.
class DonutDiagram : public Diagram {
  OTK_WRAPPER(DonutDiagram)
  OTK_DIAGRAM_CREATE(DonutDiagram)
};

// Offers the Y axis alone, without a secondary one.
class NetDiagram : public Diagram, public StackableDiagram, public ChartAxisYSupplier {
  OTK_WRAPPER(NetDiagram)
  OTK_DIAGRAM_CREATE(NetDiagram)
};

// Has no axes, but unlike DonutDiagram it gives access to the 3-D parts.
class PieDiagram : public Diagram, public Dim3DDiagram {
  OTK_WRAPPER(PieDiagram)
  OTK_DIAGRAM_CREATE(PieDiagram)
};

// XStatisticDisplay adds only methods and no object of its own; they work on the object held
// through the other bases, which its virtual XInterface base makes possible. There is no Z axis,
// 3-D part or stacking.
class StockDiagram : public Diagram, public ChartStatistics, public ChartAxisXSupplier,
                     public ChartTwoAxisYSupplier, public XStatisticDisplay {
  OTK_WRAPPER(StockDiagram)
  OTK_DIAGRAM_CREATE(StockDiagram)
};

#undef OTK_DIAGRAM_CREATE

}  // namespace otk
