// Free helpers of the office-suite exporters, sitting directly on the otk
// wrappers: loading and storing documents, showing a document's window,
// fonts, pictures and the suite's product information. Suite failures pass
// through untouched; the export boundary turns them into result codes.
#pragma once

#include <span>
#include <string>

#include "sheet/otk/configuration.h"
#include "sheet/otk/desktop.h"
#include "sheet/otk/graphics.h"

namespace tblx {

class IFont;

// Open flags of LoadComponent (combined by the callers).
enum OpenFlags : unsigned {
  OpenAsTemplate = 1,
  OpenInDefaultFrame = 2,
  OpenHidden = 4,
  OpenReadOnly = 8,
};

// An empty document when the suite gives none. The URL is used as given.
otk::Document LoadComponent(const otk::Desktop& desktop, const std::wstring& url, unsigned flags);

// A store filter by file extension ("|"-terminated, as ExtensionInList
// takes it).
struct ExtensionFilter {
  const wchar_t* extension;
  const wchar_t* filter;
};
// The filter of the entry whose extension the path has; empty for none.
std::wstring FilterForExtension(const std::wstring& path, std::span<const ExtensionFilter> table);

// storeAsURL: "FilterName" when a filter is named, always "Overwrite".
void StoreDocument(const std::wstring& url, const otk::XStorable& document,
                   const std::wstring& filterName);

void ShowDocumentWindow(const otk::Controller& controller, bool visible, bool activate);

// The font's seven character properties on any object with a property set.
void ApplyFont(const IFont& font, const otk::XPropertySet& target);

// Empty when the file is missing, a folder or cannot be had as a URL.
otk::Graphic LoadGraphic(const otk::ServiceManager& serviceManager, const std::wstring& path);

// A text of the suite's product node; empty when missing or not a text.
std::wstring ProductSetting(const otk::ServiceManager& serviceManager, const std::wstring& key);
std::wstring ProductName(const otk::ServiceManager& serviceManager);

}  // namespace tblx
