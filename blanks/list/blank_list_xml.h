// The blank list as an XML file (root "list", one "blank" per cached blank).
#pragma once

#include <string>

// "XML" is added to a name without extension and the name expanded; false
// without a cache or when the file cannot be written.
bool WriteBlankListXml(const std::string& name);
