// The graphic provider and graphics through the bridge.
#include "sheet/otk/graphics.h"

namespace otk {

// Loads and stores pictures through the suite's graphic provider. The source or target is
// described by a property list, which is turned into an array of structs before the call. A loaded
// picture is wrapped with the provider's own service manager, so later calls on it use the same
// one.
Graphic XGraphicProvider::queryGraphic(const PropertyValues& mediaDescriptor) const {
  ServiceManager sm = getServiceManager();
  Variant descriptor = sm.MakePropertyValueArray(mediaDescriptor);
  DispatchRef graphic = detail::CallObject(*this, L"queryGraphic", {std::move(descriptor)});
  return Graphic(graphic.get(), sm);
}

void XGraphicProvider::storeGraphic(const XInterface& graphic,
                                    const PropertyValues& mediaDescriptor) const {
  Variant object = detail::ObjectArg(graphic);
  Variant descriptor = getServiceManager().MakePropertyValueArray(mediaDescriptor);
  detail::Call(*this, L"storeGraphic", {std::move(object), std::move(descriptor)});
}

BYTE XGraphic::getType() const { return VariantToByte(detail::Call(*this, L"getType")); }

GraphicProvider GraphicProvider::Create(ServiceManager keep, const ServiceManager& factory) {
  DispatchRef made = factory.ServiceCreateInstance(L"com.sun.star.graphic.GraphicProvider");
  // factory is used only to make the object. The wrapper is bound to keep, which is therefore what
  // its later calls use to build their arguments.
  return GraphicProvider(made.get(), keep);
}

}  // namespace otk
