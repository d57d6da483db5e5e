// Number formats: the locale record and its struct, a document's format
// table, one format's properties and the suite's number formatter. A locale
// argument travels as a "com.sun.star.lang.Locale" struct made with the
// service manager of the object called.
#pragma once

#include <string>
#include <vector>

#include "sheet/otk/object_model.h"

namespace otk {

// Declares wrappers that find, add and remove number formats by integer key, and that convert
// between numbers and text under such a key. A key belongs to one format table, so the formatter
// must be attached to the supplier of the table that the key came from. The interface classes hold
// no data; each concrete wrapper keeps one object and one service manager in a shared
// ObjectHolder, and its interface parts call that same object.
struct Locale {
  Locale() = default;
  Locale(std::wstring language, std::wstring country, std::wstring variant)
      : Language(std::move(language)), Country(std::move(country)), Variant(std::move(variant)) {}
  std::wstring Language;
  std::wstring Country;
  std::wstring Variant;
};

DispatchRef MakeLocaleStruct(ServiceManager serviceManager, const Locale& locale);
Locale ReadLocale(ServiceManager serviceManager, IDispatch* locale);

// Declared early because the supplier below returns it by value, while its own definition needs
// interfaces that come later.
class NumberFormats;

class NumberFormatProperties : public virtual PropertySet {
  OTK_WRAPPER(NumberFormatProperties)
};

class XNumberFormatsSupplier : public virtual XInterface {
 public:
  PropertySet getNumberFormatSettings() const;
  NumberFormats getNumberFormats() const;
};

class XNumberFormats : public virtual XInterface {
 public:
  NumberFormatProperties getByKey(int key) const;
  // Both queries send false as their last argument: nothing is created.
  std::vector<int> queryKeys(short type, const Locale& locale) const;
  // The suite answers -1 when the table has no such code, so test the result before using it as a
  // key.
  int queryKey(const std::wstring& formatCode, const Locale& locale) const;
  int addNew(const std::wstring& formatCode, const Locale& locale) const;
  // formatCode is written for locale and converted to newLocale. Both have the same type, so
  // swapped arguments still compile.
  int addNewConverted(const std::wstring& formatCode, const Locale& locale,
                      const Locale& newLocale) const;
  void removeByKey(int key) const;
  std::wstring generateFormat(int baseKey, const Locale& locale, bool thousands, bool red,
                              short decimals, short leadingZeros) const;
};

class XNumberFormatTypes : public virtual XInterface {
 public:
  int getStandardFormat(short type, const Locale& locale) const;
  int getFormatIndex(short index, const Locale& locale) const;
  bool isTypeCompatible(short oldType, short newType) const;
  int getFormatForLocale(int key, const Locale& locale) const;
};

class NumberFormats : public XNumberFormats, public XNumberFormatTypes,
                      public virtual ObjectHolder {
  OTK_WRAPPER(NumberFormats)
};

class XNumberFormatter : public virtual XInterface {
 public:
  // Call this after Create and before the methods that take a key. A newly created formatter has
  // no table to look keys up in.
  void attachNumberFormatsSupplier(const XInterface& supplier) const;
  int detectNumberFormat(int key, const std::wstring& text) const;
  double convertStringToNumber(int key, const std::wstring& text) const;
  std::wstring convertNumberToString(int key, double value) const;
  // defaultColor comes back when the format names no colour for the value. With #,##0;[RED]-#,##0
  // the value 5 gives defaultColor and -5 gives red.
  int queryColorForNumber(int key, double value, int defaultColor) const;
  std::wstring formatString(int key, const std::wstring& text) const;
  int queryColorForString(int key, const std::wstring& text, int defaultColor) const;
  std::wstring getInputString(int key, double value) const;
};

class XNumberFormatPreviewer : public virtual XInterface {
 public:
  std::wstring convertNumberToPreviewString(const std::wstring& formatCode, double value,
                                            const Locale& locale, bool allowEnglish) const;
  int queryPreviewColorForNumber(const std::wstring& formatCode, double value,
                                 const Locale& locale, bool allowEnglish, int defaultColor) const;
};

class NumberFormatter : public XNumberFormatter, public XNumberFormatPreviewer,
                        public virtual ObjectHolder {
  // The macro leaves the access level at public, so Create is public without a label of its own.
  OTK_WRAPPER(NumberFormatter)
  // Binds a new "com.sun.star.util.NumberFormatter" made by serviceManager.
  void Create(const ServiceManager& serviceManager);
};

}  // namespace otk
