// Drawing shapes and draw pages: line, rectangle, picture and OLE shapes
// created by the document, placed and sized on a sheet's draw page.
#pragma once

#include <string>

#include "sheet/otk/collections.h"
#include "sheet/otk/property_groups.h"
#include "sheet/otk/struct_values.h"
#include "sheet/otk/text_document.h"

namespace otk {

class DrawPage;

class XShape : public virtual XInterface {
 public:
  Point getPosition() const;
  // The struct is made through this shape's service manager on every call.
  void setPosition(const Point& position) const;
  Size getSize() const;
  void setSize(const Size& size) const;
};

class XShapeDescriptor : public virtual XInterface {
 public:
  std::wstring getShapeType() const;
};

class XShapes : public XIndexAccess {
 public:
  void add(const XShape& shape) const;
  void remove(const XShape& shape) const;
};

class XDrawPage : public XShapes {};

class XDrawPageSupplier : public virtual XInterface {
 public:
  DrawPage getDrawPage() const;
};

class Shape : public virtual PropertySet, public XShape, public XShapeDescriptor {
  OTK_WRAPPER(Shape)
  std::wstring getName() const;
  // The "Position" property: a point struct (read it with ReadPoint).
  DispatchRef getPositionProperty() const;
};

class DrawingText : public TextProperties, public XText {
  OTK_WRAPPER(DrawingText)
};

class LineShape : public Shape, public LineProperties, public DrawingText,
                  public ShadowProperties, public RotationDescriptor {
  OTK_WRAPPER(LineShape)
  static LineShape Create(const ServiceManager& serviceManager,
                          const XMultiServiceFactory& factory);
};

class RectangleShape : public Shape, public FillProperties, public LineProperties,
                       public DrawingText, public ShadowProperties, public RotationDescriptor {
  OTK_WRAPPER(RectangleShape)
  static RectangleShape Create(const ServiceManager& serviceManager,
                               const XMultiServiceFactory& factory);
};

class GraphicObjectShape : public Shape, public DrawingText, public ShadowProperties,
                           public RotationDescriptor {
  OTK_WRAPPER(GraphicObjectShape)
  static GraphicObjectShape Create(const ServiceManager& serviceManager,
                                   const XMultiServiceFactory& factory);
  void setGraphic(IDispatch* graphic) const;
};

class OLE2Shape : public Shape {
  OTK_WRAPPER(OLE2Shape)
  static OLE2Shape Create(const ServiceManager& serviceManager,
                          const XMultiServiceFactory& factory);
  std::wstring getCLSID() const;
  void setCLSID(const std::wstring& classId) const;
  std::wstring getLinkDisplayName() const;
  // The embedded document (may be empty).
  DispatchRef getModel() const;
};

class DrawPage : public virtual PropertySet, public XDrawPage, public XNamed {
  OTK_WRAPPER(DrawPage)
};

}  // namespace otk
