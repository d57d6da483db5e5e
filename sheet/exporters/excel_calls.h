// Late-bound calls into Excel: one IDispatch::Invoke by DISPID, locale
// 1033, typed arguments in Excel's order (sent reversed), a missing
// optional argument as VT_ERROR DISP_E_PARAMNOTFOUND. A failure raises
// _com_error; an exception Excel reports brings its own code and texts.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <initializer_list>

#include "sheet/otk/com_values.h"

namespace tblx {

using otk::DispatchRef;
using otk::Variant;

constexpr LCID kExcelLocale = 0x0409;

// The optional argument left out.
Variant VMissing();

// A method call or property get (kind DISPATCH_METHOD or _PROPERTYGET).
// A null object raises E_POINTER before anything is sent.
Variant ExcelCall(IDispatch* object, DISPID id, WORD kind, std::initializer_list<Variant> args = {});
// A property put of the value as it stands (its type is not converted).
void ExcelPut(IDispatch* object, DISPID id, const VARIANT& value);
// A get whose result is an object: another type is converted to it
// (VariantChangeType, its failure raised), a null object raises E_POINTER.
DispatchRef ExcelGetObject(IDispatch* object, DISPID id, std::initializer_list<Variant> args = {});
// The object itself; a null one raises E_POINTER.
DispatchRef Checked(DispatchRef object);
// A property get converted to the type (VariantChangeType; its failure raised).
Variant ExcelGetAs(IDispatch* object, DISPID id, VARTYPE type);
// A property get as a whole number.
int32_t ExcelGetInt(IDispatch* object, DISPID id);
// The same for a method whose result is an object.
DispatchRef ExcelCallObject(IDispatch* object, DISPID id, std::initializer_list<Variant> args = {});

// Raises the failure of an Invoke: its HRESULT, or for DISP_E_EXCEPTION the
// exception's code with an error-information object of its texts.
[[noreturn]] void ThrowInvokeFailure(HRESULT hr, EXCEPINFO& exception);

}  // namespace tblx
