/*
 * Carries typed calls to Excel over IDispatch and turns failures into _com_error. Gets, method
 * calls and puts meet in one Invoke wrapper, which checks the object, builds the argument block
 * and passes a failed result to ThrowInvokeFailure. The getters on top convert the returned
 * variant to the wanted type or object, so callers receive either a usable value or an exception.
 */
#include "sheet/exporters/excel_calls.h"

#include <comdef.h>

#include <algorithm>
#include <vector>

namespace tblx {

namespace {

// Zeroing after the frees leaves null strings behind, which SysFreeString ignores, so a second
// call does no harm.
void ClearException(EXCEPINFO& exception) {
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  exception = EXCEPINFO{};
}

Variant Invoke(IDispatch* object, DISPID id, WORD kind, std::vector<Variant> reversed, bool put) {
  if (!object) throw _com_error(E_POINTER);
  // A property put has to name its value argument DISPID_PROPERTYPUT; gets and method calls pass
  // positional arguments only.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), put ? &named : nullptr,
                    static_cast<UINT>(reversed.size()), put ? 1u : 0u};
  Variant result;
  EXCEPINFO exception{};
  UINT argError = 0;
  HRESULT hr = object->Invoke(id, IID_NULL, kExcelLocale, kind, &params, put ? nullptr : &result,
                              &exception, &argError);
  if (FAILED(hr)) ThrowInvokeFailure(hr, exception);
  ClearException(exception);
  return result;
}

}  // namespace

Variant VMissing() {
  Variant v;
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

void ThrowInvokeFailure(HRESULT hr, EXCEPINFO& exception) {
  if (hr != DISP_E_EXCEPTION) {
    ClearException(exception);
    throw _com_error(hr);
  }
  // A server may postpone filling in the details, so this has to run before the codes and texts
  // are read.
  if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
  HRESULT code = exception.scode;
  // A nonzero wCode takes precedence over scode and is mapped into the 0x8004 range: 1004 (0x3EC)
  // becomes 0x800405EC. From 0xFE00 on the sum would reach 0x80050000, so the code is capped at
  // 0x8004FFFF.
  if (exception.wCode != 0)
    code = exception.wCode >= 0xFE00 ? static_cast<HRESULT>(0x8004FFFF)
                                     : static_cast<HRESULT>(0x80040200 + exception.wCode);
  // Without any code from the server the error would otherwise be raised as a success value.
  if (code == S_OK) code = DISP_E_EXCEPTION;
  // Stays null when no error object can be created; the error then carries the code alone.
  IErrorInfo* info = nullptr;
  ICreateErrorInfo* create = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    create->SetSource(exception.bstrSource);
    create->SetDescription(exception.bstrDescription);
    create->SetHelpFile(exception.bstrHelpFile);
    create->SetHelpContext(exception.dwHelpContext);
    create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    create->Release();
  }
  ClearException(exception);
  throw _com_error(code, info, false);  // takes the reference over
}

Variant ExcelCall(IDispatch* object, DISPID id, WORD kind, std::initializer_list<Variant> args) {
  std::vector<Variant> reversed(args.begin(), args.end());
  // IDispatch expects the last argument first, so callers can write theirs in Excel's documented
  // order.
  std::reverse(reversed.begin(), reversed.end());
  return Invoke(object, id, kind, std::move(reversed), false);
}

void ExcelPut(IDispatch* object, DISPID id, const VARIANT& value) {
  std::vector<Variant> args;
  args.emplace_back(value);
  Invoke(object, id, DISPATCH_PROPERTYPUT, std::move(args), true);
}

namespace {

DispatchRef ObjectOf(Variant result) {
  if (result.vt != VT_DISPATCH) {
    HRESULT hr = VariantChangeType(&result, &result, 0, VT_DISPATCH);
    if (FAILED(hr)) throw _com_error(hr);
  }
  IDispatch* found = result.pdispVal;
  if (!found) throw _com_error(E_POINTER);
  return DispatchRef::Share(found);
}

}  // namespace

DispatchRef Checked(DispatchRef object) {
  if (!object) throw _com_error(E_POINTER);
  return object;
}

int32_t ExcelGetInt(IDispatch* object, DISPID id) { return ExcelGetAs(object, id, VT_I4).lVal; }

Variant ExcelGetAs(IDispatch* object, DISPID id, VARTYPE type) {
  Variant value = ExcelCall(object, id, DISPATCH_PROPERTYGET);
  if (value.vt != type) {
    HRESULT hr = VariantChangeType(&value, &value, 0, type);
    if (FAILED(hr)) throw _com_error(hr);
  }
  return value;
}

DispatchRef ExcelGetObject(IDispatch* object, DISPID id, std::initializer_list<Variant> args) {
  return ObjectOf(ExcelCall(object, id, DISPATCH_PROPERTYGET, args));
}

DispatchRef ExcelCallObject(IDispatch* object, DISPID id, std::initializer_list<Variant> args) {
  return ObjectOf(ExcelCall(object, id, DISPATCH_METHOD, args));
}

}  // namespace tblx
