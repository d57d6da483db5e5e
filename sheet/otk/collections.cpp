// Collections, enumerations, naming, merging and search through the bridge.
#include "sheet/otk/collections.h"

namespace otk {

using detail::Call;
using detail::CallObject;
using detail::CallObjectOrNull;
using detail::CallWrapped;
using detail::ObjectArg;

// Turns collection, enumeration and search methods into late-bound calls, each sent under the
// suite's own method name. Strings, numbers and objects are packed into Variants on the way out,
// and results are converted to plain types or wrappers on the way back. Where an element may be
// either a value or an object, two methods share one remote call and differ only in how they treat
// the result. A search starts by creating a descriptor, continues by setting its text and options,
// and ends by passing it to a find or replace call.
std::wstring XNamed::getName() const { return VariantToString(Call(*this, L"getName")); }

void XNamed::setName(const std::wstring& name) const { Call(*this, L"setName", {VStr(name)}); }

// Use this for elements that are not objects, such as strings or numbers; getByName makes the same
// call but insists on an object.
Variant XNameAccess::getValueByName(const std::wstring& name) const {
  return Call(*this, L"getByName", {VStr(name)});
}

DispatchRef XNameAccess::getByName(const std::wstring& name) const {
  return CallObject(*this, L"getByName", {VStr(name)});
}

std::vector<std::wstring> XNameAccess::getElementNames() const {
  return ArrayToStrings(Call(*this, L"getElementNames"));
}

bool XNameAccess::hasByName(const std::wstring& name) const {
  return VariantToBool(Call(*this, L"hasByName", {VStr(name)}));
}

void XNameReplace::replaceByName(const std::wstring& name, const VARIANT& element) const {
  Call(*this, L"replaceByName", {VStr(name), Variant(element)});
}

// Needs a name that is not yet taken, whereas replaceByName needs one that exists. Check with
// hasByName to choose between them.
void XNameContainer::insertByName(const std::wstring& name, const VARIANT& element) const {
  Call(*this, L"insertByName", {VStr(name), Variant(element)});
}

void XNameContainer::removeByName(const std::wstring& name) const {
  Call(*this, L"removeByName", {VStr(name)});
}

int XIndexAccess::getCount() const { return VariantToInt(Call(*this, L"getCount")); }

Variant XIndexAccess::getValueByIndex(int index) const {
  return Call(*this, L"getByIndex", {VI4(index)});
}

// Valid positions run from 0 to getCount() - 1.
DispatchRef XIndexAccess::getByIndex(int index) const {
  return CallObject(*this, L"getByIndex", {VI4(index)});
}

bool XEnumeration::hasMoreElements() const {
  return VariantToBool(Call(*this, L"hasMoreElements"));
}

// Advances the enumeration just as nextElement does. Using both in one pass consumes two elements,
// so choose one of them for each hasMoreElements check.
Variant XEnumeration::nextValue() const { return Call(*this, L"nextElement"); }

DispatchRef XEnumeration::nextElement() const { return CallObject(*this, L"nextElement"); }

Enumeration XEnumerationAccess::createEnumeration() const {
  return CallWrapped<Enumeration>(*this, L"createEnumeration");
}

std::wstring XSearchDescriptor::getSearchString() const {
  return VariantToString(Call(*this, L"getSearchString"));
}

void XSearchDescriptor::setSearchString(const std::wstring& text) const {
  Call(*this, L"setSearchString", {VStr(text)});
}

std::wstring XReplaceDescriptor::getReplaceString() const {
  return VariantToString(Call(*this, L"getReplaceString"));
}

void XReplaceDescriptor::setReplaceString(const std::wstring& text) const {
  Call(*this, L"setReplaceString", {VStr(text)});
}

SearchDescriptor XSearchable::createSearchDescriptor() const {
  return CallWrapped<SearchDescriptor>(*this, L"createSearchDescriptor");
}

IndexAccess XSearchable::findAll(const XSearchDescriptor& descriptor) const {
  return CallWrapped<IndexAccess>(*this, L"findAll", {ObjectArg(descriptor)});
}

DispatchRef XSearchable::findFirst(const XSearchDescriptor& descriptor) const {
  return CallObjectOrNull(*this, L"findFirst", {ObjectArg(descriptor)});
}

// Pass the previous match as start and the same descriptor, beginning with the result of
// findFirst, and stop at null.
DispatchRef XSearchable::findNext(IDispatch* start, const XSearchDescriptor& descriptor) const {
  return CallObjectOrNull(*this, L"findNext", {VObj(start), ObjectArg(descriptor)});
}

ReplaceDescriptor XReplaceable::createReplaceDescriptor() const {
  return CallWrapped<ReplaceDescriptor>(*this, L"createReplaceDescriptor");
}

// Accepts any search descriptor, but the replacement text lives in the one from
// createReplaceDescriptor. Returns the number of replacements.
int XReplaceable::replaceAll(const XSearchDescriptor& descriptor) const {
  return VariantToInt(Call(*this, L"replaceAll", {ObjectArg(descriptor)}));
}

void XMergeable::merge() const { Call(*this, L"merge", {VBool(true)}); }

bool XMergeable::getIsMerged() const { return VariantToBool(Call(*this, L"getIsMerged")); }

DispatchRef XEmbeddedObjectSupplier::getEmbeddedObject() const {
  return CallObject(*this, L"getEmbeddedObject");
}

void SearchDescriptor::setSearchCaseSensitive() const {
  SetBoolProperty(*this, L"SearchCaseSensitive", true);
}

// With this option false, matches inside longer words count too: "cat" is found in "category".
void SearchDescriptor::setSearchWords() const { SetBoolProperty(*this, L"SearchWords", false); }

}  // namespace otk
