// Pictures loaded into the suite as graphic objects through its graphic
// provider. An empty Graphic (IsValid false) stands for a picture that
// could not be had; callers test it before use.
#pragma once

#include "sheet/otk/object_model.h"
#include "sheet/otk/property_groups.h"

namespace otk {

class Graphic;

class XGraphicProvider : public virtual XInterface {
 public:
  // The media descriptor travels as an array of PropertyValue structs.
  Graphic queryGraphic(const PropertyValues& mediaDescriptor) const;
  void storeGraphic(const XInterface& graphic, const PropertyValues& mediaDescriptor) const;
};

class XGraphic : public virtual XInterface {
 public:
  BYTE getType() const;
};

class GraphicProvider : public XGraphicProvider, public virtual ObjectHolder {
  OTK_WRAPPER(GraphicProvider)
  // "com.sun.star.graphic.GraphicProvider" made by factory, held with keep.
  static GraphicProvider Create(ServiceManager keep, const ServiceManager& factory);
};

class Graphic : public GraphicDescriptor, public XGraphic {
  OTK_WRAPPER(Graphic)
};

}  // namespace otk
