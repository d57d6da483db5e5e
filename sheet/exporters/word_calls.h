// Late-bound calls into Word by member name: every call asks the object
// for the member's DISPID (GetIDsOfNames, locale 1033) and invokes it the
// way excel_calls.h does, typed arguments in Word's order, a missing
// optional one as VT_ERROR DISP_E_PARAMNOTFOUND. An unknown name raises
// _com_error with the object's answer (DISP_E_UNKNOWNNAME).
#pragma once

#include <initializer_list>
#include <string>

#include "sheet/exporters/excel_calls.h"

namespace tblx {

// A method call or property get; a null object raises E_POINTER.
Variant WordCall(IDispatch* object, const wchar_t* name, WORD kind, std::initializer_list<Variant> args = {});
void WordPut(IDispatch* object, const wchar_t* name, const VARIANT& value);
// A property get converted to the type (its failure raised).
Variant WordGetAs(IDispatch* object, const wchar_t* name, VARTYPE type);
// Property gets as a whole number and as text (empty for a null string).
int32_t WordGetInt(IDispatch* object, const wchar_t* name);
std::wstring WordGetText(IDispatch* object, const wchar_t* name);
// Gets and method calls whose result must be an object (null raises E_POINTER).
DispatchRef WordGetObject(IDispatch* object, const wchar_t* name, std::initializer_list<Variant> args = {});
DispatchRef WordCallObject(IDispatch* object, const wchar_t* name, std::initializer_list<Variant> args = {});

// Single-precision points, as Word's shape sizes go.
Variant VR4(float value);

}  // namespace tblx
