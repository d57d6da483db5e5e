// The service manager wrapper, property sets and typed property access.
#include "sheet/otk/object_model.h"

namespace otk {

using detail::Call;

// Turns typed C++ calls into calls by name on the held object and converts the returned variants.
// The typed property functions at the end all go through getPropertyValue or setPropertyValue, so
// a setter fixes the variant type that is sent and a getter checks the one that arrives. No
// property value is cached: a repeated read asks the object again.
DispatchRef XMultiServiceFactory::ServiceCreateInstance(const std::wstring& serviceName) const {
  return detail::CallObject(*this, L"createInstance", {VStr(serviceName)});
}

DispatchRef XMultiServiceFactory::createInstanceWithArguments(
    const std::wstring& serviceName, const PropertyValues& arguments) const {
  // The arguments travel as one array variant, so the call has two arguments however many
  // properties there are. On a ServiceManager, getServiceManager returns a copy of itself; on
  // other factories it returns the manager held beside the object.
  Variant list = getServiceManager().MakePropertyValueArray(arguments);
  return detail::CallObject(*this, L"createInstanceWithArguments",
                            {VStr(serviceName), std::move(list)});
}

std::vector<std::wstring> XMultiServiceFactory::getAvailableServiceNames() const {
  return ArrayToStrings(Call(*this, L"getAvailableServiceNames"));
}

// The new manager is made before the old reference is replaced, so an exception during creation
// leaves the old one in place. Wrappers that copied the old manager keep their own reference to
// it.
void ServiceManager::Create() { object_ = CreateServiceManager(); }

DispatchRef ServiceManager::Bridge_GetStruct(const std::wstring& typeName) const {
  // The otk:: prefix is required: inside this member the plain name finds the member itself, which
  // hides the free function.
  return otk::Bridge_GetStruct(object_.get(), typeName);
}

Variant ServiceManager::MakePropertyValueArray(const PropertyValues& values) const {
  return MakePropertyValueSequence(*this, values);
}

PropertySetInfo XPropertySet::getPropertySetInfo() const {
  // A null result gives an empty wrapper instead of raising an error, so callers test IsNull
  // before using it.
  return detail::CallWrappedOrNull<PropertySetInfo>(*this, L"getPropertySetInfo");
}

void XPropertySet::setPropertyValue(const std::wstring& name, const VARIANT& value) const {
  Call(*this, L"setPropertyValue", {VStr(name), Variant(value)});
}

Variant XPropertySet::getPropertyValue(const std::wstring& name) const {
  return Call(*this, L"getPropertyValue", {VStr(name)});
}

namespace {

// Borrows description; the caller must hold a reference until this returns.
Property ReadProperty(IDispatch* description) {
  Property property;
  property.Name = VariantToString(DispatchGetByName(description, L"Name"));
  property.Attributes = VariantToShort(DispatchGetByName(description, L"Attributes"));
  return property;
}

}  // namespace

std::vector<Property> XPropertySetInfo::getProperties() const {
  std::vector<Property> properties;
  // The temporary vector lives until the loop ends, which keeps each raw pointer valid while it is
  // read.
  for (const DispatchRef& description : ArrayToObjects(Call(*this, L"getProperties")))
    properties.push_back(ReadProperty(description.get()));
  return properties;
}

Property XPropertySetInfo::getPropertyByName(const std::wstring& name) const {
  // An unknown name makes the suite raise an error, not return an empty description. Ask
  // hasPropertyByName first when the name may be absent.
  DispatchRef description = detail::CallObject(*this, L"getPropertyByName", {VStr(name)});
  return ReadProperty(description.get());
}

bool XPropertySetInfo::hasPropertyByName(const std::wstring& name) const {
  return VariantToBool(Call(*this, L"hasPropertyByName", {VStr(name)}));
}

bool GetBoolProperty(const XPropertySet& set, const std::wstring& name) {
  return VariantToBool(set.getPropertyValue(name));
}

void SetBoolProperty(const XPropertySet& set, const std::wstring& name, bool value) {
  set.setPropertyValue(name, VBool(value));
}

BYTE GetByteProperty(const XPropertySet& set, const std::wstring& name) {
  return VariantToByte(set.getPropertyValue(name));
}

void SetByteProperty(const XPropertySet& set, const std::wstring& name, BYTE value) {
  set.setPropertyValue(name, VUI1(value));
}

short GetTypeProperty(const XPropertySet& set) {
  return VariantToShort(set.getPropertyValue(L"Type"));
}

void SetShortProperty(const XPropertySet& set, const std::wstring& name, short value) {
  set.setPropertyValue(name, VI2(value));
}

int GetIntProperty(const XPropertySet& set, const std::wstring& name) {
  return VariantToInt(set.getPropertyValue(name));
}

// The choice of setter decides the width sent: 5 goes out as a 32-bit integer here, but as a
// 16-bit one through SetShortProperty.
void SetIntProperty(const XPropertySet& set, const std::wstring& name, int value) {
  set.setPropertyValue(name, VI4(value));
}

double GetDoubleProperty(const XPropertySet& set, const std::wstring& name) {
  return VariantToDouble(set.getPropertyValue(name));
}

void SetDoubleProperty(const XPropertySet& set, const std::wstring& name, double value) {
  set.setPropertyValue(name, VR8(value));
}

std::wstring GetStringProperty(const XPropertySet& set, const std::wstring& name) {
  return VariantToString(set.getPropertyValue(name));
}

void SetStringProperty(const XPropertySet& set, const std::wstring& name,
                       const std::wstring& value) {
  set.setPropertyValue(name, VStr(value));
}

void GetObjectProperty(const XPropertySet& set, const std::wstring& name, DispatchRef& holder) {
  // The property is read and converted before the assignment, so if either step throws, holder
  // keeps its former object.
  holder = VariantToObjectOrNull(set.getPropertyValue(name));
}

void SetObjectProperty(const XPropertySet& set, const std::wstring& name, IDispatch* value) {
  set.setPropertyValue(name, VObj(value));
}

}  // namespace otk
