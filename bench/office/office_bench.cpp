// Writing a block of numbers into a spreadsheet through the automation
// server: once through setDataArray and once cell by cell (getCellByPosition
// and setValue per cell, each looked up by name as clients do), each timed
// against the same writes made by the helper itself over UNO in this run.
//   office_bench [rows] [columns]     (default 10000 x 10)
#include <windows.h>
#include <oaidl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using DirectWrites = HRESULT(WINAPI*)(IDispatch*, UINT, UINT, UINT, double*);

HRESULT CallByName(IDispatch* object, const wchar_t* name, std::vector<VARIANT> reversed,
                   VARIANT* result) {
  DISPID id = 0;
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0x0400, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                    static_cast<UINT>(reversed.size()), 0};
  EXCEPINFO exception{};
  hr = object->Invoke(id, IID_NULL, 0x0400, DISPATCH_METHOD, &params, result, &exception, nullptr);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);
  return hr;
}

VARIANT I4(int v) { VARIANT x; VariantInit(&x); x.vt = VT_I4; x.lVal = v; return x; }
VARIANT R8(double v) { VARIANT x; VariantInit(&x); x.vt = VT_R8; x.dblVal = v; return x; }
VARIANT Str(const wchar_t* v) { VARIANT x; VariantInit(&x); x.vt = VT_BSTR; x.bstrVal = SysAllocString(v); return x; }

VARIANT Row(UINT row, UINT columns) {
  SAFEARRAYBOUND bound{columns, 0};
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_ARRAY | VT_VARIANT;
  x.parray = SafeArrayCreate(VT_VARIANT, 1, &bound);
  for (LONG c = 0; c < static_cast<LONG>(columns); ++c) {
    VARIANT v = R8(static_cast<double>(row * columns + static_cast<UINT>(c)));
    SafeArrayPutElement(x.parray, &c, &v);
  }
  return x;
}

bool Check(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return true;
  std::printf("%s failed: 0x%08lx\n", what, static_cast<unsigned long>(hr));
  return false;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  const UINT rows = argc > 1 ? static_cast<UINT>(std::atoi(argv[1])) : 10000;
  const UINT columns = argc > 2 ? static_cast<UINT>(std::atoi(argv[2])) : 10;
  if (rows == 0 || columns == 0) return 2;
  // The helper's own cell-by-cell run is a single call of many minutes.
  _putenv("LV_OFFICE_CALL_TIMEOUT=3000");
  // The helper serves its direct reference operation only to a benchmark
  // (a helper already running for the prefix without it refuses it).
  _putenv("LV_OFFICE_BENCH=1");
  CoInitialize(nullptr);
  CLSID classId;
  IDispatch* manager = nullptr;
  if (!Check(CLSIDFromProgID(L"com.sun.star.ServiceManager", &classId), "CLSIDFromProgID") ||
      !Check(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&manager)), "CoCreateInstance"))
    return 1;
  auto direct = reinterpret_cast<DirectWrites>(
      GetProcAddress(GetModuleHandleW(L"lvoffice.dll"), "LvOfficeDirectWrites"));
  if (!direct) {
    std::printf("lvoffice.dll has no LvOfficeDirectWrites\n");
    return 1;
  }
  VARIANT desktop, doc, sheets, sheet, hidden, args, range, ignored;
  VariantInit(&desktop); VariantInit(&doc); VariantInit(&sheets); VariantInit(&sheet);
  VariantInit(&hidden); VariantInit(&range); VariantInit(&ignored);
  if (!Check(CallByName(manager, L"createInstance", {Str(L"com.sun.star.frame.Desktop")}, &desktop), "Desktop") ||
      !Check(CallByName(manager, L"Bridge_GetStruct", {Str(L"com.sun.star.beans.PropertyValue")}, &hidden), "struct"))
    return 1;
  {
    DISPID id = 0, put = DISPID_PROPERTYPUT;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(L"Name")};
    VARIANT value = Str(L"Hidden");
    DISPPARAMS params{&value, &put, 1, 1};
    hidden.pdispVal->GetIDsOfNames(IID_NULL, names, 1, 0x0400, &id);
    hidden.pdispVal->Invoke(id, IID_NULL, 0x0400, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    VariantClear(&value);
    names[0] = const_cast<LPOLESTR>(L"Value");
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    hidden.pdispVal->GetIDsOfNames(IID_NULL, names, 1, 0x0400, &id);
    hidden.pdispVal->Invoke(id, IID_NULL, 0x0400, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  }
  SAFEARRAYBOUND one{1, 0};
  VariantInit(&args);
  args.vt = VT_ARRAY | VT_VARIANT;
  args.parray = SafeArrayCreate(VT_VARIANT, 1, &one);
  LONG zero = 0;
  SafeArrayPutElement(args.parray, &zero, &hidden);
  if (!Check(CallByName(desktop.pdispVal, L"loadComponentFromURL",
                        {args, I4(0), Str(L"_blank"), Str(L"private:factory/scalc")}, &doc), "load") ||
      !Check(CallByName(doc.pdispVal, L"getSheets", {}, &sheets), "getSheets") ||
      !Check(CallByName(sheets.pdispVal, L"getByIndex", {I4(0)}, &sheet), "getByIndex"))
    return 1;
  const double cells = static_cast<double>(rows) * columns;

  // One block through setDataArray.
  SAFEARRAYBOUND rowBound{rows, 0};
  VARIANT data;
  VariantInit(&data);
  data.vt = VT_ARRAY | VT_VARIANT;
  data.parray = SafeArrayCreate(VT_VARIANT, 1, &rowBound);
  for (LONG r = 0; r < static_cast<LONG>(rows); ++r) {
    VARIANT row = Row(static_cast<UINT>(r), columns);
    SafeArrayPutElement(data.parray, &r, &row);
    VariantClear(&row);
  }
  auto start = std::chrono::steady_clock::now();
  if (!Check(CallByName(sheet.pdispVal, L"getCellRangeByPosition",
                        {I4(static_cast<int>(rows) - 1), I4(static_cast<int>(columns) - 1), I4(0), I4(0)}, &range), "range") ||
      !Check(CallByName(range.pdispVal, L"setDataArray", {data}, &ignored), "setDataArray"))
    return 1;
  const double blockBridge = Seconds(std::chrono::steady_clock::now() - start);
  double blockDirect = 0;
  if (!Check(direct(sheet.pdispVal, rows, columns, 0, &blockDirect), "direct block")) return 1;

  // Cell by cell.
  start = std::chrono::steady_clock::now();
  for (UINT r = 0; r < rows; ++r) {
    for (UINT c = 0; c < columns; ++c) {
      VARIANT cell;
      VariantInit(&cell);
      if (!Check(CallByName(sheet.pdispVal, L"getCellByPosition", {I4(static_cast<int>(r)), I4(static_cast<int>(c))}, &cell), "getCellByPosition") ||
          !Check(CallByName(cell.pdispVal, L"setValue", {R8(r * columns + c)}, nullptr), "setValue"))
        return 1;
      VariantClear(&cell);
    }
  }
  const double cellsBridge = Seconds(std::chrono::steady_clock::now() - start);
  double cellsDirect = 0;
  if (!Check(direct(sheet.pdispVal, rows, columns, 1, &cellsDirect), "direct cells")) return 1;

  std::printf("office_bench: %u x %u cells\n", rows, columns);
  std::printf("  setDataArray:  %10.3f us/cell through IDispatch, %10.3f us/cell by the helper over UNO, ratio %.2f\n",
              blockBridge / cells * 1e6, blockDirect / cells * 1e6, blockBridge / blockDirect);
  std::printf("  cell by cell:  %10.3f us/cell through IDispatch, %10.3f us/cell by the helper over UNO, ratio %.2f\n",
              cellsBridge / cells * 1e6, cellsDirect / cells * 1e6, cellsBridge / cellsDirect);
  VARIANT closing = {};
  closing.vt = VT_BOOL;
  closing.boolVal = VARIANT_TRUE;
  CallByName(doc.pdispVal, L"close", {closing}, nullptr);
  VariantClear(&data); VariantClear(&range); VariantClear(&args); VariantClear(&hidden);
  VariantClear(&sheet); VariantClear(&sheets); VariantClear(&doc); VariantClear(&desktop);
  manager->Release();
  CoUninitialize();
  return 0;
}
