// The shape every office-suite wrapper shares. An interface class X... has
// exactly two virtual operations, slot 0 getServiceManager and slot 1
// getDispatch, and no data. XInterface is a virtual base, so any wrapper
// converts to it without ambiguity; a concrete class derives from the interface
// classes its object supports and keeps the service manager and the object
// in one ObjectHolder, a virtual base, so that any number of interface and
// property-group parts answer with the same pair. Wrappers are values: each
// copy holds its own references. Whether an object really has an interface
// shows only when a method is called (the name lookup fails then).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <type_traits>
#include <vector>

#include "sheet/otk/bridge.h"
#include "sheet/otk/com_values.h"
#include "sheet/otk/struct_values.h"

namespace otk {

class ServiceManager;

class XInterface {
 public:
  virtual ServiceManager getServiceManager() const = 0;
  // The held object with a reference of the caller's own (may be empty).
  virtual DispatchRef getDispatch() const = 0;

 protected:
  XInterface() = default;
  XInterface(const XInterface&) = default;
  XInterface& operator=(const XInterface&) = default;
  ~XInterface() = default;
};

class XMultiServiceFactory : public virtual XInterface {
 public:
  // "createInstance"; the object must exist.
  DispatchRef ServiceCreateInstance(const std::wstring& serviceName) const;
  DispatchRef createInstanceWithArguments(const std::wstring& serviceName,
                                          const PropertyValues& arguments) const;
  std::vector<std::wstring> getAvailableServiceNames() const;
};

// The suite's service manager (or none). Every wrapper holds one.
class ServiceManager : public XMultiServiceFactory {
 public:
  ServiceManager() = default;
  explicit ServiceManager(IDispatch* object) : object_(DispatchRef::Share(object)) {}
  explicit ServiceManager(DispatchRef object) : object_(std::move(object)) {}

  ServiceManager getServiceManager() const override { return *this; }
  DispatchRef getDispatch() const override { return object_; }

  // Creates the suite's service manager, releasing the one held before.
  void Create();
  void Reset() { object_.Reset(); }
  DispatchRef Bridge_GetStruct(const std::wstring& typeName) const;
  Variant MakePropertyValueArray(const PropertyValues& values) const;

  IDispatch* get() const { return object_.get(); }
  bool IsValid() const { return static_cast<bool>(object_); }
  bool IsNull() const { return !object_; }

 private:
  DispatchRef object_;
};

// The data part of every concrete wrapper. Member order makes destruction
// release the object first and the service manager after it.
class ObjectHolder {
 protected:
  ObjectHolder() = default;
  ObjectHolder(IDispatch* object, const ServiceManager& serviceManager)
      : serviceManager_(serviceManager), object_(DispatchRef::Share(object)) {}
  ObjectHolder(const ObjectHolder&) = default;
  ObjectHolder& operator=(const ObjectHolder&) = default;
  ~ObjectHolder() = default;

  ServiceManager HeldServiceManager() const { return serviceManager_; }
  DispatchRef HeldDispatch() const { return object_; }

 private:
  ServiceManager serviceManager_;
  DispatchRef object_;
};

// Members every concrete wrapper has: the construction forms, the one
// implementation of both slots, validity tests and the two forwarders.
// A wrapper can be made from any other wrapper (or interface part) over the
// same object: that is how an object is used through another interface.
#define OTK_WRAPPER(Class)                                                                  \
 public:                                                                                    \
  Class() = default;                                                                        \
  Class(IDispatch* object, const ::otk::ServiceManager& serviceManager)                     \
      : ::otk::ObjectHolder(object, serviceManager) {}                                      \
  template <typename Other,                                                                 \
            typename = std::enable_if_t<!std::is_base_of_v<Class, Other> &&                 \
                                        std::is_base_of_v<::otk::XInterface, Other>>>       \
  explicit Class(const Other& other)                                                        \
      : ::otk::ObjectHolder(other.getDispatch().get(), other.getServiceManager()) {}        \
  Class(const Class&) = default;                                                            \
  Class& operator=(const Class&) = default;                                                 \
  ::otk::ServiceManager getServiceManager() const override { return HeldServiceManager(); } \
  ::otk::DispatchRef getDispatch() const override { return HeldDispatch(); }                \
  bool IsValid() const { return static_cast<bool>(HeldDispatch()); }                        \
  bool IsNull() const { return !IsValid(); }                                                \
  void GetServiceManager(::otk::ServiceManager& out) const { out = getServiceManager(); }   \
  void GetDispatch(::otk::DispatchRef& out) const { out = getDispatch(); }

// One property description of a property-set information object.
struct Property {
  std::wstring Name;
  short Attributes = 0;
};

class PropertySetInfo;

class XPropertySet : public virtual XInterface {
 public:
  PropertySetInfo getPropertySetInfo() const;
  void setPropertyValue(const std::wstring& name, const VARIANT& value) const;
  Variant getPropertyValue(const std::wstring& name) const;
};

class XPropertySetInfo : public virtual XInterface {
 public:
  std::vector<Property> getProperties() const;
  Property getPropertyByName(const std::wstring& name) const;
  bool hasPropertyByName(const std::wstring& name) const;
};

class PropertySetInfo : public XPropertySetInfo, public virtual ObjectHolder {
  OTK_WRAPPER(PropertySetInfo)
};

// The base of every property group; a virtual base wherever groups combine,
// so a wrapper with several groups still holds one object.
class PropertySet : public XPropertySet, public virtual ObjectHolder {
  OTK_WRAPPER(PropertySet)
};

// Typed property access by name through "setPropertyValue" and
// "getPropertyValue"; a getter that finds another variant type raises
// "false condition".
bool GetBoolProperty(const XPropertySet& set, const std::wstring& name);
void SetBoolProperty(const XPropertySet& set, const std::wstring& name, bool value);
BYTE GetByteProperty(const XPropertySet& set, const std::wstring& name);
void SetByteProperty(const XPropertySet& set, const std::wstring& name, BYTE value);
short GetTypeProperty(const XPropertySet& set);  // the property "Type"
void SetShortProperty(const XPropertySet& set, const std::wstring& name, short value);
int GetIntProperty(const XPropertySet& set, const std::wstring& name);
void SetIntProperty(const XPropertySet& set, const std::wstring& name, int value);
double GetDoubleProperty(const XPropertySet& set, const std::wstring& name);
void SetDoubleProperty(const XPropertySet& set, const std::wstring& name, double value);
std::wstring GetStringProperty(const XPropertySet& set, const std::wstring& name);
void SetStringProperty(const XPropertySet& set, const std::wstring& name,
                       const std::wstring& value);
// Replaces what holder held; an empty value leaves it empty.
void GetObjectProperty(const XPropertySet& set, const std::wstring& name, DispatchRef& holder);
void SetObjectProperty(const XPropertySet& set, const std::wstring& name, IDispatch* value);

namespace detail {

// One method call on a wrapper's object, arguments in the suite's order.
inline Variant Call(const XInterface& self, const wchar_t* name, std::vector<Variant> args = {}) {
  return CallMethod(self.getDispatch().get(), name, std::move(args));
}

inline DispatchRef CallObject(const XInterface& self, const wchar_t* name,
                              std::vector<Variant> args = {}) {
  return OtkCheck(Call(self, name, std::move(args)));
}

inline DispatchRef CallObjectOrNull(const XInterface& self, const wchar_t* name,
                                    std::vector<Variant> args = {}) {
  return VariantToObjectOrNull(Call(self, name, std::move(args)));
}

// The result object (never null) wrapped with the caller's service manager.
template <typename Wrapper>
Wrapper CallWrapped(const XInterface& self, const wchar_t* name, std::vector<Variant> args = {}) {
  DispatchRef object = CallObject(self, name, std::move(args));
  return Wrapper(object.get(), self.getServiceManager());
}

template <typename Wrapper>
Wrapper CallWrappedOrNull(const XInterface& self, const wchar_t* name,
                          std::vector<Variant> args = {}) {
  DispatchRef object = CallObjectOrNull(self, name, std::move(args));
  return Wrapper(object.get(), self.getServiceManager());
}

// Another wrapper passed as an argument: its object as VT_DISPATCH.
inline Variant ObjectArg(const XInterface& other) { return VObj(other.getDispatch().get()); }

// Binds wrapper to a new instance of service made by serviceManager; the
// service manager already held is kept when it is the same one.
template <typename Wrapper>
void BindNewInstance(Wrapper& wrapper, const ServiceManager& serviceManager,
                     const wchar_t* service) {
  ServiceManager held = wrapper.getServiceManager();
  if (held.get() != serviceManager.get()) held = serviceManager;
  DispatchRef made = held.ServiceCreateInstance(service);
  wrapper = Wrapper(made.get(), held);
}

}  // namespace detail
}  // namespace otk
