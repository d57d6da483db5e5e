// Number format tables, locales and the number formatter.
#include "sheet/otk/number_formats.h"

namespace otk {

using detail::Call;
using detail::CallWrapped;

// Looks up, adds and previews number formats and formats values through the suite's formatter.
// Calls that depend on a language turn the Locale record into a suite struct made with the service
// manager of the called object. Formats are named by integer keys, which come from the format
// table and are then handed to the formatter. A formatter therefore has to be created, then
// attached to the supplier owning that table, before keys mean anything to it.
DispatchRef MakeLocaleStruct(ServiceManager serviceManager, const Locale& locale) {
  return MakeStruct(serviceManager, L"com.sun.star.lang.Locale",
                    {{L"Language", VStr(locale.Language)},
                     {L"Country", VStr(locale.Country)},
                     {L"Variant", VStr(locale.Variant)}});
}

Locale ReadLocale(ServiceManager, IDispatch* locale) {
  Locale result;
  result.Language = VariantToString(DispatchGetByName(locale, L"Language"));
  result.Country = VariantToString(DispatchGetByName(locale, L"Country"));
  // Variant is the text field of Locale here, not the VARIANT holder class.
  result.Variant = VariantToString(DispatchGetByName(locale, L"Variant"));
  return result;
}

namespace {

// The locale as a struct argument made with the called object's service manager.
Variant LocaleArg(const XInterface& self, const Locale& locale) {
  DispatchRef made = MakeLocaleStruct(self.getServiceManager(), locale);
  // VObj adds its own reference, so the struct stays alive when made releases its reference on
  // return.
  return VObj(made.get());
}

}  // namespace

PropertySet XNumberFormatsSupplier::getNumberFormatSettings() const {
  return CallWrapped<PropertySet>(*this, L"getNumberFormatSettings");
}

NumberFormats XNumberFormatsSupplier::getNumberFormats() const {
  return CallWrapped<NumberFormats>(*this, L"getNumberFormats");
}

NumberFormatProperties XNumberFormats::getByKey(int key) const {
  return CallWrapped<NumberFormatProperties>(*this, L"getByKey", {VI4(key)});
}

// The trailing false is fixed: the suite lists the formats it already has and is not asked to
// create any.
std::vector<int> XNumberFormats::queryKeys(short type, const Locale& locale) const {
  return ArrayToInts(
      Call(*this, L"queryKeys", {VI2(type), LocaleArg(*this, locale), VBool(false)}));
}

// The suite answers -1 when the code is not in the table, and that value is passed on unchanged.
// Test for it before using the result as a key; the usual next step is then addNew.
int XNumberFormats::queryKey(const std::wstring& formatCode, const Locale& locale) const {
  return VariantToInt(
      Call(*this, L"queryKey", {VStr(formatCode), LocaleArg(*this, locale), VBool(false)}));
}

int XNumberFormats::addNew(const std::wstring& formatCode, const Locale& locale) const {
  return VariantToInt(Call(*this, L"addNew", {VStr(formatCode), LocaleArg(*this, locale)}));
}

// formatCode is written in the conventions of locale and is converted to those of newLocale. Each
// gets its own struct, in this order, and swapping them would read the code by the wrong
// conventions.
int XNumberFormats::addNewConverted(const std::wstring& formatCode, const Locale& locale,
                                    const Locale& newLocale) const {
  return VariantToInt(Call(*this, L"addNewConverted",
                           {VStr(formatCode), LocaleArg(*this, locale), LocaleArg(*this, newLocale)}));
}

// Keys stored elsewhere are not tracked here, so the caller must drop its own copies of the
// removed key.
void XNumberFormats::removeByKey(int key) const { Call(*this, L"removeByKey", {VI4(key)}); }

// Returns only the text of a format code and adds nothing to the table; pass the text to addNew to
// get a key for it. The two digit counts travel as 16-bit values, the base key as a 32-bit one.
std::wstring XNumberFormats::generateFormat(int baseKey, const Locale& locale, bool thousands,
                                            bool red, short decimals, short leadingZeros) const {
  return VariantToString(Call(*this, L"generateFormat",
                              {VI4(baseKey), LocaleArg(*this, locale), VBool(thousands), VBool(red),
                               VI2(decimals), VI2(leadingZeros)}));
}

// The type is sent as VT_I2 and the key comes back as an int, in line with the C++ types, so
// nothing is narrowed on the way.
int XNumberFormatTypes::getStandardFormat(short type, const Locale& locale) const {
  return VariantToInt(Call(*this, L"getStandardFormat", {VI2(type), LocaleArg(*this, locale)}));
}

int XNumberFormatTypes::getFormatIndex(short index, const Locale& locale) const {
  return VariantToInt(Call(*this, L"getFormatIndex", {VI2(index), LocaleArg(*this, locale)}));
}

// Compares two types only, so it needs neither a key nor a locale.
bool XNumberFormatTypes::isTypeCompatible(short oldType, short newType) const {
  return VariantToBool(Call(*this, L"isTypeCompatible", {VI2(oldType), VI2(newType)}));
}

// Maps one key to another: the result is the key to use for the given locale, not a format code.
int XNumberFormatTypes::getFormatForLocale(int key, const Locale& locale) const {
  return VariantToInt(Call(*this, L"getFormatForLocale", {VI4(key), LocaleArg(*this, locale)}));
}

// Must come before the calls that take a key, because the formatter looks keys up in the attached
// supplier's table.
void XNumberFormatter::attachNumberFormatsSupplier(const XInterface& supplier) const {
  Call(*this, L"attachNumberFormatsSupplier", {detail::ObjectArg(supplier)});
}

// key is the format to start from, and the result is the key that suits the text, which may be a
// different one.
int XNumberFormatter::detectNumberFormat(int key, const std::wstring& text) const {
  return VariantToInt(Call(*this, L"detectNumberFormat", {VI4(key), VStr(text)}));
}

// Text that is no number under this format is reported by the suite as an error, not as 0, so 0 is
// a genuine result.
double XNumberFormatter::convertStringToNumber(int key, const std::wstring& text) const {
  return VariantToDouble(Call(*this, L"convertStringToNumber", {VI4(key), VStr(text)}));
}

std::wstring XNumberFormatter::convertNumberToString(int key, double value) const {
  return VariantToString(Call(*this, L"convertNumberToString", {VI4(key), VR8(value)}));
}

// defaultColor comes back when the format sets no colour for the value. Pass a colour that can be
// used as it is, as the two cases cannot be told apart otherwise.
int XNumberFormatter::queryColorForNumber(int key, double value, int defaultColor) const {
  return VariantToInt(
      Call(*this, L"queryColorForNumber", {VI4(key), VR8(value), VI4(defaultColor)}));
}

std::wstring XNumberFormatter::formatString(int key, const std::wstring& text) const {
  return VariantToString(Call(*this, L"formatString", {VI4(key), VStr(text)}));
}

// The text counterpart of queryColorForNumber, with the same fallback to defaultColor.
int XNumberFormatter::queryColorForString(int key, const std::wstring& text,
                                          int defaultColor) const {
  return VariantToInt(
      Call(*this, L"queryColorForString", {VI4(key), VStr(text), VI4(defaultColor)}));
}

// Gives the text as a user would type it for editing, which can differ from the display text of
// convertNumberToString.
std::wstring XNumberFormatter::getInputString(int key, double value) const {
  return VariantToString(Call(*this, L"getInputString", {VI4(key), VR8(value)}));
}

// Takes the format code itself instead of a key, so a code can be tried out without adding it to
// the table. The locale is needed because no stored format supplies one.
std::wstring XNumberFormatPreviewer::convertNumberToPreviewString(const std::wstring& formatCode,
                                                                  double value,
                                                                  const Locale& locale,
                                                                  bool allowEnglish) const {
  return VariantToString(Call(*this, L"convertNumberToPreviewString",
                              {VStr(formatCode), VR8(value), LocaleArg(*this, locale),
                               VBool(allowEnglish)}));
}

// Sends the same four leading arguments as the text preview, so equal inputs describe the same
// format; the fallback colour comes last.
int XNumberFormatPreviewer::queryPreviewColorForNumber(const std::wstring& formatCode,
                                                       double value, const Locale& locale,
                                                       bool allowEnglish,
                                                       int defaultColor) const {
  return VariantToInt(Call(*this, L"queryPreviewColorForNumber",
                           {VStr(formatCode), VR8(value), LocaleArg(*this, locale),
                            VBool(allowEnglish), VI4(defaultColor)}));
}

// Only binds the new instance; attachNumberFormatsSupplier still has to follow before keys are
// used.
void NumberFormatter::Create(const ServiceManager& serviceManager) {
  detail::BindNewInstance(*this, serviceManager, L"com.sun.star.util.NumberFormatter");
}

}  // namespace otk
