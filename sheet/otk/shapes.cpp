// Shapes and draw pages through the bridge.
#include "sheet/otk/shapes.h"

namespace otk {

using detail::Call;
using detail::ObjectArg;

// Places, sizes and creates drawing shapes and reaches the draw page that holds them. Positions
// and sizes cross the bridge as structs, read into plain values and rebuilt for each write. A
// shape made by one of the Create functions is on no page until XShapes::add puts it there.
Point XShape::getPosition() const {
  DispatchRef point = detail::CallObject(*this, L"getPosition");
  return ReadPoint(getServiceManager(), point.get());
}

void XShape::setPosition(const Point& position) const {
  // Coordinates are hundredths of a millimetre: x 1000 and y 500 put the shape 10 mm across and 5
  // mm down.
  DispatchRef made = MakePoint(getServiceManager(), position);
  Call(*this, L"setPosition", {VObj(made.get())});
}

Size XShape::getSize() const {
  DispatchRef size = detail::CallObject(*this, L"getSize");
  return ReadSize(getServiceManager(), size.get());
}

void XShape::setSize(const Size& size) const {
  DispatchRef made = MakeSize(getServiceManager(), size);
  Call(*this, L"setSize", {VObj(made.get())});
}

std::wstring XShapeDescriptor::getShapeType() const {
  return VariantToString(Call(*this, L"getShapeType"));
}

void XShapes::add(const XShape& shape) const { Call(*this, L"add", {ObjectArg(shape)}); }
// Passes the held object, not the wrapper, so any wrapper over the same shape can be used to
// remove it.
void XShapes::remove(const XShape& shape) const { Call(*this, L"remove", {ObjectArg(shape)}); }

// A null page raises an error here, so the returned wrapper is never empty.
DrawPage XDrawPageSupplier::getDrawPage() const {
  return detail::CallWrapped<DrawPage>(*this, L"getDrawPage");
}

std::wstring Shape::getName() const { return GetStringProperty(*this, L"Name"); }

// Unlike getPosition, this returns the struct object itself and gives an empty reference when
// there is no value. Editing the struct does not move the shape.
DispatchRef Shape::getPositionProperty() const {
  DispatchRef position;
  GetObjectProperty(*this, L"Position", position);
  return position;
}

// factory is the document that is to contain the shape, since the suite's documents make their own
// shapes.
LineShape LineShape::Create(const ServiceManager& serviceManager,
                            const XMultiServiceFactory& factory) {
  return detail::CreateContent<LineShape>(serviceManager, factory,
                                          L"com.sun.star.drawing.LineShape");
}

RectangleShape RectangleShape::Create(const ServiceManager& serviceManager,
                                      const XMultiServiceFactory& factory) {
  return detail::CreateContent<RectangleShape>(serviceManager, factory,
                                               L"com.sun.star.drawing.RectangleShape");
}

GraphicObjectShape GraphicObjectShape::Create(const ServiceManager& serviceManager,
                                              const XMultiServiceFactory& factory) {
  return detail::CreateContent<GraphicObjectShape>(serviceManager, factory,
                                                   L"com.sun.star.drawing.GraphicObjectShape");
}

void GraphicObjectShape::setGraphic(IDispatch* graphic) const {
  SetObjectProperty(*this, L"Graphic", graphic);
}

OLE2Shape OLE2Shape::Create(const ServiceManager& serviceManager,
                            const XMultiServiceFactory& factory) {
  return detail::CreateContent<OLE2Shape>(serviceManager, factory,
                                          L"com.sun.star.drawing.OLE2Shape");
}

std::wstring OLE2Shape::getCLSID() const { return GetStringProperty(*this, L"CLSID"); }
// Setting the class id makes the suite create the embedded object. Add the shape to a draw page
// first, and call getModel only afterwards.
void OLE2Shape::setCLSID(const std::wstring& classId) const {
  SetStringProperty(*this, L"CLSID", classId);
}
std::wstring OLE2Shape::getLinkDisplayName() const {
  return GetStringProperty(*this, L"LinkDisplayName");
}
DispatchRef OLE2Shape::getModel() const {
  DispatchRef model;
  // An empty property leaves model empty, so callers test the result before using it.
  GetObjectProperty(*this, L"Model", model);
  return model;
}

}  // namespace otk
