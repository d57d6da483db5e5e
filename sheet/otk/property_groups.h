// Property groups: each mirrors one of the suite's property services and
// adds typed accessors named after its properties. All of them rest on the
// virtual PropertySet, so a wrapper combining several groups holds one
// object. Properties without an accessor are read and set by name with the
// typed access of object_model.h.
#pragma once

#include <string>

#include "sheet/otk/object_model.h"
#include "sheet/otk/struct_values.h"

namespace otk {

class CharacterProperties : public virtual PropertySet {
  OTK_WRAPPER(CharacterProperties)
};

class TextProperties : public CharacterProperties {
  OTK_WRAPPER(TextProperties)
  void setTextHorizontalAdjust(int value) const;
  void setTextVerticalAdjust(int value) const;
};

class LineProperties : public virtual PropertySet {
  OTK_WRAPPER(LineProperties)
  void setLineStyle(int value) const;
  void setLineColor(int value) const;
  void setLineWidth(int value) const;
  // A "com.sun.star.drawing.LineDash" struct made with this object's
  // service manager.
  void setLineDash(const LineDash& dash) const;
  void setLineStartName(const std::wstring& name) const;
  void setLineEndName(const std::wstring& name) const;
};

class FillProperties : public virtual PropertySet {
  OTK_WRAPPER(FillProperties)
  void setFillStyle(int value) const;
  void setFillColor(int value) const;
};

class ShadowProperties : public virtual PropertySet {
  OTK_WRAPPER(ShadowProperties)
};

class RotationDescriptor : public virtual PropertySet {
  OTK_WRAPPER(RotationDescriptor)
  void setRotateAngle(int value) const;
};

class PageProperties : public virtual PropertySet {
  OTK_WRAPPER(PageProperties)
};

class BaseFrameProperties : public virtual PropertySet {
  OTK_WRAPPER(BaseFrameProperties)
};

class CellProperties : public virtual PropertySet {
  OTK_WRAPPER(CellProperties)
  void setRotateAngle(int value) const;
  void setHoriJustify(int value) const;
  void setVertJustify(int value) const;
  int getCellBackColor() const;
  bool getIsTextWrapped() const;
  // Each takes a "com.sun.star.table.BorderLine" struct object.
  void setTopBorder(IDispatch* borderLine) const;
  void setBottomBorder(IDispatch* borderLine) const;
  void setLeftBorder(IDispatch* borderLine) const;
  void setRightBorder(IDispatch* borderLine) const;
};

class TextCellProperties : public virtual PropertySet {
  OTK_WRAPPER(TextCellProperties)
};

class GraphicDescriptor : public virtual PropertySet {
  OTK_WRAPPER(GraphicDescriptor)
};

class Chart3DBarProperties : public virtual PropertySet {
  OTK_WRAPPER(Chart3DBarProperties)
};

class ChartStatistics : public virtual PropertySet {
  OTK_WRAPPER(ChartStatistics)
};

class StackableDiagram : public virtual PropertySet {
  OTK_WRAPPER(StackableDiagram)
};

class ChartArea : public FillProperties, public LineProperties {
  OTK_WRAPPER(ChartArea)
};

class ChartAxis : public LineProperties, public CharacterProperties {
  OTK_WRAPPER(ChartAxis)
};

class ChartGrid : public LineProperties {
  OTK_WRAPPER(ChartGrid)
};

class ChartLine : public LineProperties {
  OTK_WRAPPER(ChartLine)
};

class ChartDataPointProperties : public FillProperties, public LineProperties,
                                 public CharacterProperties, public Chart3DBarProperties {
  OTK_WRAPPER(ChartDataPointProperties)
};

class ChartDataRowProperties : public ChartDataPointProperties, public ChartStatistics {
  OTK_WRAPPER(ChartDataRowProperties)
};

class ChartPieSegmentProperties : public ChartDataPointProperties {
  OTK_WRAPPER(ChartPieSegmentProperties)
};

}  // namespace otk
