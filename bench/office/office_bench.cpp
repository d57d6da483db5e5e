// Writing a block of numbers into a spreadsheet through the automation
// server: once through setDataArray and once cell by cell (getCellByPosition
// and setValue per cell, each looked up by name as clients do), each timed
// against the same writes made by the helper itself over UNO in this run.
// Then the "calc export": a table of numbers and texts exported to .ods by
// lvsheet's Calc exporter, against the helper writing the same cells with
// the same formats over UNO.
//   office_bench [rows] [columns] [export rows] [block|warm]   (default 10000 x 10, 10000)
// rows 0 leaves out the first two runs, export rows 0 the export, "block"
// the cell-by-cell run (minutes at full size); "warm" also, and has the
// helper write the block once untimed first, so that the bridge's run, like
// the helper's, finds the cells made and the office's types loaded (what
// is left is the bridge's own). Without arguments LV_OFFICE_BENCH_SIZE may
// give the three sizes.
#include <windows.h>
#include <oaidl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sheet/tasks/records.h"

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

bool BlockAndCellRuns(IDispatch* sheetObject, DirectWrites direct, UINT rows, UINT columns, bool blockOnly,
                      bool warm) {
  VARIANT range, ignored;
  VariantInit(&range);
  VariantInit(&ignored);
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
  double untimed = 0;
  if (warm && !Check(direct(sheetObject, rows, columns, 0, &untimed), "direct block")) return false;
  auto start = std::chrono::steady_clock::now();
  if (!Check(CallByName(sheetObject, L"getCellRangeByPosition",
                        {I4(static_cast<int>(rows) - 1), I4(static_cast<int>(columns) - 1), I4(0), I4(0)}, &range), "range") ||
      !Check(CallByName(range.pdispVal, L"setDataArray", {data}, &ignored), "setDataArray"))
    return false;
  const double blockBridge = Seconds(std::chrono::steady_clock::now() - start);
  double blockDirect = 0;
  if (!Check(direct(sheetObject, rows, columns, 0, &blockDirect), "direct block")) return false;
  std::printf("office_bench: %u x %u cells\n", rows, columns);
  std::printf("  setDataArray:  %10.3f us/cell through IDispatch, %10.3f us/cell by the helper over UNO, ratio %.2f\n",
              blockBridge / cells * 1e6, blockDirect / cells * 1e6, blockBridge / blockDirect);
  VariantClear(&data);
  VariantClear(&range);
  if (blockOnly) return true;

  // Cell by cell.
  start = std::chrono::steady_clock::now();
  for (UINT r = 0; r < rows; ++r) {
    for (UINT c = 0; c < columns; ++c) {
      VARIANT cell;
      VariantInit(&cell);
      if (!Check(CallByName(sheetObject, L"getCellByPosition", {I4(static_cast<int>(r)), I4(static_cast<int>(c))}, &cell), "getCellByPosition") ||
          !Check(CallByName(cell.pdispVal, L"setValue", {R8(r * columns + c)}, nullptr), "setValue"))
        return false;
      VariantClear(&cell);
    }
  }
  const double cellsBridge = Seconds(std::chrono::steady_clock::now() - start);
  double cellsDirect = 0;
  if (!Check(direct(sheetObject, rows, columns, 1, &cellsDirect), "direct cells")) return false;

  std::printf("  cell by cell:  %10.3f us/cell through IDispatch, %10.3f us/cell by the helper over UNO, ratio %.2f\n",
              cellsBridge / cells * 1e6, cellsDirect / cells * 1e6, cellsBridge / cellsDirect);
  return true;
}

// The exporter's table: even columns numbers, odd columns texts.
bool CalcExportRun(IDispatch* sheetObject, DirectWrites direct, UINT rows, UINT columns) {
  using ExportTableW = int(__stdcall*)(const wchar_t*, HWND, const tblx::TableRecordW*, const wchar_t*);
  HMODULE sheetLibrary = LoadLibraryW(L"lvsheet.dll");
  auto exportTable = reinterpret_cast<ExportTableW>(
      sheetLibrary ? GetProcAddress(sheetLibrary, "tblx_ExportTableW") : nullptr);
  if (!exportTable) {
    std::printf("lvsheet.dll has no tblx_ExportTableW\n");
    return false;
  }
  std::vector<std::wstring> texts;
  texts.reserve(static_cast<size_t>(rows) * columns);
  for (UINT r = 0; r < rows; ++r)
    for (UINT c = 0; c < columns; ++c)
      texts.push_back(c % 2 == 0 ? std::to_wstring(r * columns + c)
                                 : L"\u0422\u0435\u043a\u0441\u0442 " + std::to_wstring(r * columns + c));
  std::vector<tblx::CellRecordW> cellRecords;
  cellRecords.reserve(texts.size());
  for (const std::wstring& text : texts)
    cellRecords.push_back({text.c_str(), -1, 0, 0x00FFFFFF, -1, -1, 0, -1, -1, -1, -1, 0, 0});
  std::vector<tblx::TableRowRecordW> rowRecords;
  for (UINT r = 0; r < rows; ++r)
    rowRecords.push_back({18.0, 2, static_cast<int32_t>(columns), &cellRecords[r * columns], 0});
  std::vector<double> widths(columns, 80.0);
  tblx::TableRecordW record = {};
  record.title = L"Bench";
  record.columnCount = static_cast<int32_t>(columns);
  record.columnWidths = widths.data();
  record.rowCount = static_cast<int32_t>(rows);
  record.rows = rowRecords.data();
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring options = std::wstring(folder) + L"office_bench_export.ods>CLOSE";
  auto start = std::chrono::steady_clock::now();
  const int result = exportTable(L"OPENOFFICE CALC", nullptr, &record, options.c_str());
  const double exported = Seconds(std::chrono::steady_clock::now() - start);
  if (result != 0) {
    std::printf("calc export failed: %d\n", result);
    return false;
  }
  double written = 0;
  if (!Check(direct(sheetObject, rows, columns, 2, &written), "direct calc export cells")) return false;
  const double cells = static_cast<double>(rows) * columns;
  std::printf("office_bench: calc export of %u x %u cells\n", rows, columns);
  std::printf("  calc export:   %10.3f us/cell by the exporter, %10.3f us/cell by the helper over UNO, ratio %.2f\n",
              exported / cells * 1e6, written / cells * 1e6, exported / written);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Without arguments the sizes may come from LV_OFFICE_BENCH_SIZE ("rows
  // columns export-rows"), so that ./lv bench can run smaller.
  UINT sizes[3] = {10000, 10, 10000};
  if (argc > 1) {
    for (int i = 1; i < argc && i <= 3; ++i) sizes[i - 1] = static_cast<UINT>(std::atoi(argv[i]));
  } else if (const char* size = std::getenv("LV_OFFICE_BENCH_SIZE")) {
    unsigned a = 0, b = 0, c = 0;
    if (std::sscanf(size, "%u %u %u", &a, &b, &c) == 3) sizes[0] = a, sizes[1] = b, sizes[2] = c;
  }
  const UINT rows = sizes[0], columns = sizes[1], exportRows = sizes[2];
  const bool warm = argc > 4 && std::strcmp(argv[4], "warm") == 0;
  const bool blockOnly = warm || (argc > 4 && std::strcmp(argv[4], "block") == 0);
  if (columns == 0) return 2;
  // The helper's own cell-by-cell run is a single call of many minutes.
  _putenv("LV_OFFICE_CALL_TIMEOUT=3000");
  // The helper serves its direct reference operation only to a benchmark
  // (a helper already running for the prefix without it refuses it): the
  // run takes a helper of its own, whose state lives in the temporary folder.
  _putenv("LV_OFFICE_BENCH=1");
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string own = std::string(temp) + "lvoffice_bench_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(own.c_str(), nullptr);
  SetEnvironmentVariableA("TMP", own.c_str());
  SetEnvironmentVariableA("TEMP", own.c_str());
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
  VARIANT desktop, doc, sheets, sheet, hidden, args;
  VariantInit(&desktop); VariantInit(&doc); VariantInit(&sheets); VariantInit(&sheet);
  VariantInit(&hidden);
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
  if (rows > 0 && !BlockAndCellRuns(sheet.pdispVal, direct, rows, columns, blockOnly, warm)) return 1;
  if (exportRows > 0 && !CalcExportRun(sheet.pdispVal, direct, exportRows, columns)) return 1;

  VARIANT closing = {};
  closing.vt = VT_BOOL;
  closing.boolVal = VARIANT_TRUE;
  CallByName(doc.pdispVal, L"close", {closing}, nullptr);
  VariantClear(&args); VariantClear(&hidden);
  VariantClear(&sheet); VariantClear(&sheets); VariantClear(&doc); VariantClear(&desktop);
  manager->Release();
  CoUninitialize();
  return 0;
}
