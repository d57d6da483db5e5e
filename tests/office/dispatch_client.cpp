/*
 * Calls automation objects by name or by DISPID and turns the outcome into a Var or a test
 * failure. Call, Get and Put look the name up on each call, while Invoke starts from a known
 * DISPID; all of them end in InvokeResolved, which makes the one IDispatch::Invoke. A failed
 * lookup travels there as an HRESULT, so it is reported like a failed call. Arguments are copied
 * into a vector in reverse order, and each Var frees what it holds. Array and Items convert
 * between vectors and SAFEARRAYs.
 */
#include "tests/office/dispatch_client.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace officetest {

Var Var::Str(const std::wstring& text) {
  Var v;
  v.vt = VT_BSTR;
  // The length is passed, so embedded nulls survive and an empty text still gives an allocated
  // BSTR. The destructor's VariantClear frees it.
  v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return v;
}
Var Var::I2(short value) { Var v; v.vt = VT_I2; v.iVal = value; return v; }
Var Var::I4(int value) { Var v; v.vt = VT_I4; v.lVal = value; return v; }
Var Var::R8(double value) { Var v; v.vt = VT_R8; v.dblVal = value; return v; }
// VARIANT_TRUE is -1, so a plain C++ true, which is 1, must not be stored directly.
Var Var::Bool(bool value) { Var v; v.vt = VT_BOOL; v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; return v; }
Var Var::Obj(IDispatch* object) {
  Var v;
  v.vt = VT_DISPATCH;
  v.pdispVal = object;
  // Balances the Release that VariantClear makes when the Var goes; the caller keeps its own
  // reference.
  if (object) object->AddRef();
  return v;
}
Var Var::Missing() {
  Var v;
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}
Var Var::Array(const std::vector<Var>& items) {
  SAFEARRAYBOUND bound{static_cast<ULONG>(items.size()), 0};
  Var v;
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = SafeArrayCreate(VT_VARIANT, 1, &bound);
  // SafeArrayPutElement stores a copy of each VARIANT, so items still own their values and both
  // sides are freed separately.
  for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i)
    SafeArrayPutElement(v.parray, &i, const_cast<Var*>(&items[static_cast<size_t>(i)]));
  return v;
}

namespace {

HRESULT Lookup(IDispatch* object, const wchar_t* name, DISPID* id) {
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  return object->GetIDsOfNames(IID_NULL, names, 1, 0x0400, id);
}

Var InvokeResolved(IDispatch* object, const wchar_t* name, DISPID id, HRESULT lookup, WORD flags,
                   std::vector<Var> reversed, CallFailure* failure);

Var InvokeByName(IDispatch* object, const wchar_t* name, WORD flags, std::vector<Var> reversed,
                 CallFailure* failure) {
  if (!object) {
    ADD_FAILURE() << "null object";
    return Var();
  }
  DISPID id = DISPID_UNKNOWN;
  HRESULT lookup = Lookup(object, name, &id);
  return InvokeResolved(object, name, id, lookup, flags, std::move(reversed), failure);
}

// A null object fails the test even when failure is given, and then leaves *failure untouched.
Var InvokeResolved(IDispatch* object, const wchar_t* name, DISPID id, HRESULT lookup, WORD flags,
                   std::vector<Var> reversed, CallFailure* failure) {
  Var result;
  if (!object) {
    ADD_FAILURE() << "null object";
    return result;
  }
  CallFailure seen;
  seen.code = lookup;
  if (SUCCEEDED(seen.code)) {
    DISPID putId = DISPID_PROPERTYPUT;
    // Var adds no data to VARIANT, so the vector's storage serves directly as the argument array.
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                      static_cast<UINT>(reversed.size()), 0};
    // Automation requires the new value of a property to be a named argument with the id
    // DISPID_PROPERTYPUT, for both kinds of put.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      params.rgdispidNamedArgs = &putId;
      params.cNamedArgs = 1;
    }
    // Zeroed so that the strings can be freed below even if the call sets none; SysFreeString
    // accepts null.
    EXCEPINFO exception{};
    UINT argError = static_cast<UINT>(-1);
    seen.code = object->Invoke(id, IID_NULL, 0x0400, flags, &params,
                               (flags & DISPATCH_METHOD) || (flags & DISPATCH_PROPERTYGET) ? &result : nullptr,
                               &exception, &argError);
    if (exception.bstrDescription)
      seen.description.assign(exception.bstrDescription, SysStringLen(exception.bstrDescription));
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);
    seen.argError = static_cast<int>(argError);
  }
  // Written on success too, so a CallFailure used again doesn't keep an earlier error.
  if (failure) {
    *failure = seen;
  } else if (FAILED(seen.code)) {
    ADD_FAILURE() << "call " << std::string(name, name + wcslen(name)) << " failed: 0x" << std::hex
                  << seen.code << " "
                  << std::string(seen.description.begin(), seen.description.end());
  }
  return result;
}

}  // namespace

Var Call(IDispatch* object, const wchar_t* name, std::initializer_list<Var> args,
         CallFailure* failure) {
  std::vector<Var> reversed(args.begin(), args.end());
  // Arguments {a, b, c} are passed as c, b, a, so an argError of 0 points at c.
  std::reverse(reversed.begin(), reversed.end());
  return InvokeByName(object, name, DISPATCH_METHOD, std::move(reversed), failure);
}

Var Invoke(IDispatch* object, DISPID id, WORD kind, std::initializer_list<Var> args,
           CallFailure* failure) {
  std::vector<Var> reversed(args.begin(), args.end());
  std::reverse(reversed.begin(), reversed.end());
  // The name serves only the failure message, as in "DISPID 5".
  std::wstring name = L"DISPID " + std::to_wstring(id);
  return InvokeResolved(object, name.c_str(), id, S_OK, kind, std::move(reversed), failure);
}

Var Get(IDispatch* object, const wchar_t* name, CallFailure* failure) {
  return InvokeByName(object, name, DISPATCH_PROPERTYGET, {}, failure);
}

void Put(IDispatch* object, const wchar_t* name, const Var& value, CallFailure* failure) {
  // Objects, arrays and by-reference values are put by reference: Var::Array matches through
  // VT_ARRAY, while a VT_I4 goes as a plain put.
  WORD flags = (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN || (value.vt & (VT_ARRAY | VT_BYREF)))
                   ? DISPATCH_PROPERTYPUTREF
                   : DISPATCH_PROPERTYPUT;
  InvokeByName(object, name, flags, {value}, failure);
}

Var Struct(IDispatch* serviceManager, const wchar_t* typeName) {
  return Call(serviceManager, L"Bridge_GetStruct", {Var::Str(typeName)});
}

Var PropertyValues(IDispatch* serviceManager,
                   std::initializer_list<std::pair<const wchar_t*, Var>> pairs) {
  std::vector<Var> items;
  for (const auto& [name, value] : pairs) {
    // A new struct for each pair: Var copies share the object, so a single one would make every
    // element show the last pair.
    Var entry = Struct(serviceManager, L"com.sun.star.beans.PropertyValue");
    Put(entry.object(), L"Name", Var::Str(name));
    Put(entry.object(), L"Value", value);
    items.push_back(entry);
  }
  return Var::Array(items);
}

std::vector<Var> Items(const Var& array) {
  std::vector<Var> items;
  // The type is tested first, because parray means something only when vt says array.
  if (array.vt != (VT_ARRAY | VT_VARIANT) || SafeArrayGetDim(array.parray) != 1) {
    ADD_FAILURE() << "not a one-dimensional array of variants: vt " << array.vt;
    return items;
  }
  // These starting values make the loop run zero times if the bounds can't be read.
  LONG low = 0, high = -1;
  SafeArrayGetLBound(array.parray, 1, &low);
  SafeArrayGetUBound(array.parray, 1, &high);
  EXPECT_EQ(low, 0);
  for (LONG i = low; i <= high; ++i) {
    Var item;
    SafeArrayGetElement(array.parray, &i, &item);
    items.push_back(item);
  }
  return items;
}

}  // namespace officetest
