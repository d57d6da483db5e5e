// Collections by name and index, enumerations, naming, merging, embedded
// objects and the searchable interfaces with their descriptors. Unknown
// names and positions are the suite's to reject: they arrive as runtime
// errors naming the method ("getByName", "getByIndex", ...).
#pragma once

#include <string>
#include <vector>

#include "sheet/otk/object_model.h"

namespace otk {

class Enumeration;
class IndexAccess;
class SearchDescriptor;
class ReplaceDescriptor;

class XNamed : public virtual XInterface {
 public:
  std::wstring getName() const;
  void setName(const std::wstring& name) const;
};

class XNameAccess : public virtual XInterface {
 public:
  // "getByName" with the result as the suite returns it.
  Variant getValueByName(const std::wstring& name) const;
  DispatchRef getByName(const std::wstring& name) const;  // never null
  std::vector<std::wstring> getElementNames() const;
  bool hasByName(const std::wstring& name) const;
};

class XNameReplace : public XNameAccess {
 public:
  void replaceByName(const std::wstring& name, const VARIANT& element) const;
};

class XNameContainer : public XNameReplace {
 public:
  void insertByName(const std::wstring& name, const VARIANT& element) const;
  void removeByName(const std::wstring& name) const;
};

class XIndexAccess : public virtual XInterface {
 public:
  int getCount() const;
  Variant getValueByIndex(int index) const;  // "getByIndex"
  DispatchRef getByIndex(int index) const;   // never null
};

class XEnumeration : public virtual XInterface {
 public:
  bool hasMoreElements() const;
  Variant nextValue() const;         // "nextElement"
  DispatchRef nextElement() const;   // never null
};

class XEnumerationAccess : public virtual XInterface {
 public:
  Enumeration createEnumeration() const;
};

class XSearchDescriptor : public virtual XInterface {
 public:
  std::wstring getSearchString() const;
  void setSearchString(const std::wstring& text) const;
};

class XReplaceDescriptor : public virtual XInterface {
 public:
  std::wstring getReplaceString() const;
  void setReplaceString(const std::wstring& text) const;
};

class XSearchable : public virtual XInterface {
 public:
  SearchDescriptor createSearchDescriptor() const;
  IndexAccess findAll(const XSearchDescriptor& descriptor) const;
  // Null when nothing (more) is found; not finding is not an error.
  DispatchRef findFirst(const XSearchDescriptor& descriptor) const;
  DispatchRef findNext(IDispatch* start, const XSearchDescriptor& descriptor) const;
};

class XReplaceable : public XSearchable {
 public:
  ReplaceDescriptor createReplaceDescriptor() const;
  int replaceAll(const XSearchDescriptor& descriptor) const;
};

class XMergeable : public virtual XInterface {
 public:
  // Always sends true: there is no unmerging through this wrapper.
  void merge() const;
  bool getIsMerged() const;
};

class XEmbeddedObjectSupplier : public virtual XInterface {
 public:
  DispatchRef getEmbeddedObject() const;  // never null
};

class NameAccess : public XNameAccess, public virtual ObjectHolder {
  OTK_WRAPPER(NameAccess)
};

class IndexAccess : public XIndexAccess, public virtual ObjectHolder {
  OTK_WRAPPER(IndexAccess)
};

class Enumeration : public XEnumeration, public virtual ObjectHolder {
  OTK_WRAPPER(Enumeration)
};

class EnumerationAccess : public XEnumerationAccess, public virtual ObjectHolder {
  OTK_WRAPPER(EnumerationAccess)
};

// Its options are properties of the descriptor object.
class SearchDescriptor : public XSearchDescriptor, public XPropertySet,
                         public virtual ObjectHolder {
  OTK_WRAPPER(SearchDescriptor)
  void setSearchCaseSensitive() const;  // always true
  void setSearchWords() const;          // always false
};

class ReplaceDescriptor : public SearchDescriptor, public XReplaceDescriptor {
  OTK_WRAPPER(ReplaceDescriptor)
};

}  // namespace otk
