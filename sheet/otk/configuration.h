// Access to the suite's configuration tree: a node opened for reading is a
// NameAccess, a node opened for writing an update access whose values are
// properties and whose changes are committed as one batch.
#pragma once

#include <string>

#include "sheet/otk/collections.h"

namespace otk {

class ConfigurationUpdateAccess;

class XChangesBatch : public virtual XInterface {
 public:
  void commitChanges() const;
  bool hasPendingChanges() const;
};

class ConfigurationProvider : public XMultiServiceFactory, public virtual ObjectHolder {
  OTK_WRAPPER(ConfigurationProvider)
  // "com.sun.star.configuration.ConfigurationProvider" of serviceManager.
  static ConfigurationProvider Create(ServiceManager serviceManager);
  NameAccess createConfigurationAccess(const std::wstring& nodePath) const;
  // Sends "enableasync" as false, always.
  ConfigurationUpdateAccess createConfigurationUpdateAccess(const std::wstring& nodePath) const;
};

class ConfigurationUpdateAccess : public virtual PropertySet, public XChangesBatch {
  OTK_WRAPPER(ConfigurationUpdateAccess)
};

}  // namespace otk
