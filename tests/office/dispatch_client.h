// The tests' own late-bound client: calls by name through IDispatch only,
// arguments given in the office suite's order and passed reversed, as an
// automation client does.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace officetest {

// A VARIANT that clears itself.
struct Var : VARIANT {
  Var() { VariantInit(this); }
  Var(const Var& other) { VariantInit(this); VariantCopy(this, const_cast<Var*>(&other)); }
  Var& operator=(const Var& other) { if (this != &other) VariantCopy(this, const_cast<Var*>(&other)); return *this; }
  ~Var() { VariantClear(this); }
  static Var Str(const std::wstring& text);
  static Var I2(short value);
  static Var I4(int value);
  static Var R8(double value);
  static Var Bool(bool value);
  static Var Obj(IDispatch* object);  // adds a reference
  // A zero-based one-dimensional array of VARIANTs.
  static Var Array(const std::vector<Var>& items);
  // An optional argument left out.
  static Var Missing();
  IDispatch* object() const { return vt == VT_DISPATCH ? pdispVal : nullptr; }
};

// What a failed call left: the HRESULT, the description and the argument
// index of Invoke (in the reversed array), -1 when not set.
struct CallFailure {
  HRESULT code = S_OK;
  std::wstring description;
  int argError = -1;
};

// The call's result; on failure *failure is filled (or the test fails when
// no failure was expected, i.e. failure is null).
Var Call(IDispatch* object, const wchar_t* name, std::initializer_list<Var> args = {},
         CallFailure* failure = nullptr);
Var Get(IDispatch* object, const wchar_t* name, CallFailure* failure = nullptr);
void Put(IDispatch* object, const wchar_t* name, const Var& value, CallFailure* failure = nullptr);

// A call by DISPID with the given kind (DISPATCH_METHOD, _PROPERTYGET or
// _PROPERTYPUT with the value as the only argument), as late-bound
// automation clients of Excel make it.
Var Invoke(IDispatch* object, DISPID id, WORD kind, std::initializer_list<Var> args = {},
           CallFailure* failure = nullptr);

// A sequence of com.sun.star.beans.PropertyValue from name/value pairs.
Var PropertyValues(IDispatch* serviceManager,
                   std::initializer_list<std::pair<const wchar_t*, Var>> pairs);
Var Struct(IDispatch* serviceManager, const wchar_t* typeName);

std::vector<Var> Items(const Var& array);

}  // namespace officetest
