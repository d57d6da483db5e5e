/*
 * Reaches Word members by name in two steps: the object turns the name into a DISPID, and the
 * matching excel_calls helper then works with that number. The DISPID is not kept between calls,
 * so a repeated call pays for its lookup again.
 */
#include "sheet/exporters/word_calls.h"

#include <comdef.h>

namespace tblx {

namespace {

DISPID MemberId(IDispatch* object, const wchar_t* name) {
  // Stops a null pointer before GetIDsOfNames would be called through it.
  if (!object) throw _com_error(E_POINTER);
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, kExcelLocale, &id);
  if (FAILED(hr)) throw _com_error(hr);
  return id;
}

}  // namespace

Variant WordCall(IDispatch* object, const wchar_t* name, WORD kind, std::initializer_list<Variant> args) {
  return ExcelCall(object, MemberId(object, name), kind, args);
}

void WordPut(IDispatch* object, const wchar_t* name, const VARIANT& value) {
  ExcelPut(object, MemberId(object, name), value);
}

Variant WordGetAs(IDispatch* object, const wchar_t* name, VARTYPE type) {
  return ExcelGetAs(object, MemberId(object, name), type);
}

int32_t WordGetInt(IDispatch* object, const wchar_t* name) { return WordGetAs(object, name, VT_I4).lVal; }

std::wstring WordGetText(IDispatch* object, const wchar_t* name) {
  Variant value = WordGetAs(object, name, VT_BSTR);
  // The length is read from the BSTR itself, so a text with embedded nulls comes over whole, and a
  // null BSTR never reaches the string constructor.
  return value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : std::wstring();
}

DispatchRef WordGetObject(IDispatch* object, const wchar_t* name, std::initializer_list<Variant> args) {
  return ExcelGetObject(object, MemberId(object, name), args);
}

DispatchRef WordCallObject(IDispatch* object, const wchar_t* name, std::initializer_list<Variant> args) {
  return ExcelCallObject(object, MemberId(object, name), args);
}

Variant VR4(float value) {
  Variant v;
  v.vt = VT_R4;
  v.fltVal = value;
  return v;
}

}  // namespace tblx
