// Loading, storing and showing suite documents, fonts, pictures and product
// information for the office-suite exporters.
#include "sheet/exporters/office_helpers.h"

#include <comdef.h>

#include <stdexcept>

#include "sheet/tasks/app_table.h"
#include "sheet/tasks/cell_parts.h"
#include "sheet/tasks/number_text.h"

namespace tblx {

// Only the flags that are set become arguments; the others are left out, not sent as false.
// Callers must test the result, as it may be an empty document.
otk::Document LoadComponent(const otk::Desktop& desktop, const std::wstring& url, unsigned flags) {
  const bool defaultFrame = (flags & OpenInDefaultFrame) != 0;
  otk::PropertyValues arguments;
  if (flags & OpenHidden) arguments.emplace_back(L"Hidden", otk::VBool(true));
  if (flags & OpenAsTemplate) arguments.emplace_back(L"AsTemplate", otk::VBool(true));
  if (flags & OpenReadOnly) arguments.emplace_back(L"ReadOnly", otk::VBool(true));
  otk::ServiceManager sm = desktop.getServiceManager();
  // The suite may answer no component (a file it cannot read): that is an
  // empty document here, not an error.
  return otk::detail::CallWrappedOrNull<otk::Document>(
      desktop, L"loadComponentFromURL",
      {otk::VStr(url), otk::VStr(defaultFrame ? L"_default" : L"_blank"),
       otk::VI4(defaultFrame ? 55 : 0), sm.MakePropertyValueArray(arguments)});
}

// The first entry that matches wins, so the order of the table counts when two entries share an
// extension. No match gives an empty name, with which StoreDocument leaves the filter to the
// suite.
std::wstring FilterForExtension(const std::wstring& path, std::span<const ExtensionFilter> table) {
  for (const ExtensionFilter& entry : table)
    if (ExtensionInList(path, entry.extension)) return entry.filter;
  return {};
}

void StoreDocument(const std::wstring& url, const otk::XStorable& document,
                   const std::wstring& filterName) {
  otk::PropertyValues arguments;
  if (!filterName.empty()) arguments.emplace_back(L"FilterName", otk::VStr(filterName));
  arguments.emplace_back(L"Overwrite", otk::VBool(true));
  // Storing this way also makes the URL the document's own place, unlike an export of a copy.
  document.storeAsURL(url, arguments);
}

// Without a frame nothing happens; without a window the frame can still be activated. The window
// is shown before it takes the focus, and activate has no effect when hiding.
void ShowDocumentWindow(const otk::Controller& controller, bool visible, bool activate) {
  otk::Frame frame = controller.getFrame();
  if (!frame.IsValid()) return;
  otk::Window window = otk::detail::CallWrappedOrNull<otk::Window>(frame, L"getContainerWindow");
  if (window.IsValid()) window.setVisible(visible);
  if (visible && activate) {
    frame.activate();
    if (window.IsValid()) window.setFocus();
  }
}

// The numbers are the suite's own: weight 150 is bold and 100 normal, posture 2 is italic, and 1
// is a single underline or strikeout. The height keeps its fraction, while ApplyExcelFont cuts it
// to whole points.
void ApplyFont(const IFont& font, const otk::XPropertySet& target) {
  otk::SetStringProperty(target, L"CharFontName", font.FaceName());
  otk::SetDoubleProperty(target, L"CharHeight", font.Height());
  otk::SetDoubleProperty(target, L"CharWeight", font.Bold() ? 150.0 : 100.0);
  otk::SetIntProperty(target, L"CharPosture", font.Italic() ? 2 : 0);
  otk::SetShortProperty(target, L"CharUnderline", font.Underline() ? 1 : 0);
  otk::SetShortProperty(target, L"CharStrikeout", font.Strikeout() ? 1 : 0);
  otk::SetShortProperty(target, L"CharFontCharSet", static_cast<short>(font.Charset() & 0xFFFF));
}

// A missing file, a folder or a path that makes no URL gives an empty graphic and no error. The
// query at the end stands outside the try, so its errors do reach the caller.
otk::Graphic LoadGraphic(const otk::ServiceManager& serviceManager, const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  std::wstring url;
  if (!FileUrlFromPath(path, url)) return {};
  // a suite without a graphic provider places no picture; the export goes on
  otk::GraphicProvider provider;
  try {
    provider = otk::GraphicProvider::Create(serviceManager, serviceManager);
  } catch (const std::exception&) {
    // Two handlers are needed, as _com_error does not derive from std::exception.
    return {};
  } catch (const _com_error&) {
    return {};
  }
  if (!provider.IsValid()) return {};
  otk::PropertyValues descriptor;
  descriptor.emplace_back(L"URL", otk::VStr(url));
  return provider.queryGraphic(descriptor);
}

std::wstring ProductSetting(const otk::ServiceManager& serviceManager, const std::wstring& key) {
  otk::ConfigurationProvider provider = otk::ConfigurationProvider::Create(serviceManager);
  otk::NameAccess node = provider.createConfigurationAccess(L"/org.openoffice.Setup/Product");
  // Asked first because reading an unknown name is an error in the suite; a value that is no text
  // also counts as empty.
  if (!node.hasByName(key)) return {};
  otk::Variant value = node.getValueByName(key);
  if (value.vt != VT_BSTR || !value.bstrVal) return {};
  return std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
}

std::wstring ProductName(const otk::ServiceManager& serviceManager) {
  return ProductSetting(serviceManager, L"ooName");
}

}  // namespace tblx
