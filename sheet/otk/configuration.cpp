// Configuration nodes through the configuration provider.
#include "sheet/otk/configuration.h"

namespace otk {

// Opens nodes of the configuration tree and commits or queries batched changes. A provider is
// created first; it turns a node path into a read access or an update access, which is bound to
// the provider's own service manager. Values changed through an update access take effect as a
// batch, so commitChanges comes last.
void XChangesBatch::commitChanges() const { detail::Call(*this, L"commitChanges"); }

bool XChangesBatch::hasPendingChanges() const {
  return VariantToBool(detail::Call(*this, L"hasPendingChanges"));
}

ConfigurationProvider ConfigurationProvider::Create(ServiceManager serviceManager) {
  DispatchRef made =
      serviceManager.ServiceCreateInstance(L"com.sun.star.configuration.ConfigurationProvider");
  return ConfigurationProvider(made.get(), serviceManager);
}

NameAccess ConfigurationProvider::createConfigurationAccess(const std::wstring& nodePath) const {
  PropertyValues arguments;
  // The path is sent as a named property, not as a positional argument, so the name must stay
  // exactly as the suite expects it.
  arguments.emplace_back(L"nodepath", VStr(nodePath));
  DispatchRef made = createInstanceWithArguments(
      L"com.sun.star.configuration.ConfigurationAccess", arguments);
  return NameAccess(made.get(), getServiceManager());
}

ConfigurationUpdateAccess ConfigurationProvider::createConfigurationUpdateAccess(
    const std::wstring& nodePath) const {
  PropertyValues arguments;
  arguments.emplace_back(L"nodepath", VStr(nodePath));
  arguments.emplace_back(L"enableasync", VBool(false));
  DispatchRef made = createInstanceWithArguments(
      L"com.sun.star.configuration.ConfigurationUpdateAccess", arguments);
  return ConfigurationUpdateAccess(made.get(), getServiceManager());
}

}  // namespace otk
