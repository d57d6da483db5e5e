/*
 * Opens the workbook of an embedded chart by handing its data to a function in lvexcel.dll and
 * taking changed data back through a callback object. ChartWorkbook asks the helper for the data,
 * turns it into a VARIANT and passes it on together with a ChartSink. When Commit is called on
 * that sink, its three arguments are converted back and sent to the helper under the same shape
 * number. The two directions are not exact mirrors: numbers leave as doubles and return as reals,
 * whether they began as integers or not.
 */
#include "outside/wordstub/chart_link.h"

#include <string>
#include <vector>

#include "outside/wordstub/word_objects.h"

namespace lvword {

namespace {

using EmbeddedChartFn = HRESULT(WINAPI*)(const VARIANT*, IDispatch*, IDispatch**);

// The limit of 1,020,000 elements applies to each array by itself, not to the total over nested
// arrays.
constexpr size_t kMaxItems = 255 * 4000;

// The caller owns the result and must call VariantClear on it, which also frees the nested strings
// and arrays.
VARIANT ToVariant(const Value& value) {
  VARIANT out;
  VariantInit(&out);
  switch (value.kind) {
    case Value::kEmpty: break;
    case Value::kInt: V_VT(&out) = VT_R8; V_R8(&out) = value.integer; break;
    case Value::kReal: V_VT(&out) = VT_R8; V_R8(&out) = value.real; break;
    case Value::kText:
      V_VT(&out) = VT_BSTR;
      V_BSTR(&out) = SysAllocStringLen(value.text.data(), static_cast<UINT>(value.text.size()));
      break;
    case Value::kArray: {
      SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(value.items.size()));
      if (!array) throw std::bad_alloc();
      for (LONG i = 0; i < static_cast<LONG>(value.items.size()); ++i) {
        VARIANT item = ToVariant(value.items[i]);
        // Storing an element copies it, so the local item is cleared afterwards; without that, its
        // string or inner array would leak.
        SafeArrayPutElement(array, &i, &item);
        VariantClear(&item);
      }
      V_VT(&out) = VT_ARRAY | VT_VARIANT;
      V_ARRAY(&out) = array;
      break;
    }
  }
  return out;
}

Value FromVariant(const VARIANT& in, int depth) {
  // Looks through one level of reference, as script clients often pass a variable as a VARIANT by
  // reference.
  const VARIANT& v = V_VT(&in) == (VT_BYREF | VT_VARIANT) ? *V_VARIANTREF(&in) : in;
  switch (V_VT(&v)) {
    case VT_BSTR: return Value::Text(V_BSTR(&v) ? std::wstring(V_BSTR(&v), SysStringLen(V_BSTR(&v))) : L"");
    case VT_R8: return Value::Real(V_R8(&v));
    case VT_I4: return Value::Real(V_I4(&v));
    case VT_ARRAY | VT_VARIANT: {
      // Depth starts at 0 and grows by one per nesting level, so arrays at depths 0 to 3 are read
      // and an array inside those, at depth 4, is refused. Plain values at depth 4 still pass.
      if (depth > 3 || !V_ARRAY(&v) || SafeArrayGetDim(V_ARRAY(&v)) != 1) throw Refusal{DISP_E_TYPEMISMATCH, {}};
      LONG low = 0, high = -1;
      SafeArrayGetLBound(V_ARRAY(&v), 1, &low);
      SafeArrayGetUBound(V_ARRAY(&v), 1, &high);
      if (high - low + 1 > static_cast<LONG>(kMaxItems)) throw Refusal{DISP_E_TYPEMISMATCH, {}};
      std::vector<Value> items;
      // Uses the array's own bounds, so bounds 1 to 3 give three items at positions 0 to 2, and an
      // empty array gives none.
      for (LONG i = low; i <= high; ++i) {
        VARIANT item;
        VariantInit(&item);
        SafeArrayGetElement(V_ARRAY(&v), &i, &item);
        items.push_back(FromVariant(item, depth + 1));
        VariantClear(&item);
      }
      return Value::Array(std::move(items));
    }
    // Types not listed above, such as VT_BOOL or VT_DATE, come back as an empty value instead of a
    // refusal.
    default: return Value();
  }
}

// Takes the chart's data back into the document.
class ChartSink final : public WordObject {
 public:
  explicit ChartSink(int32_t shape) : WordObject(L"ChartSink", kMembers, std::size(kMembers)), shape_(shape) {}

 protected:
  void Call(DISPID, CallKind, const Args& args, VARIANT*) override {
    args.Expect(3, 3);
    Ask(kChartSet, {Value::Int(shape_), FromVariant(args.Raw(0), 0), FromVariant(args.Raw(1), 0),
                    FromVariant(args.Raw(2), 0)});
  }

 private:
  static constexpr Member kMembers[] = {{1, L"Commit", kMethod}};
  int32_t shape_;
};

// The lookup runs on the first call and its outcome is kept, failure included: a DLL added later
// is not noticed until the process restarts. The loaded module is not freed, because the kept
// pointer leads into it.
EmbeddedChartFn ExcelStandIn() {
  static EmbeddedChartFn function = []() -> EmbeddedChartFn {
    HMODULE self = nullptr;
    wchar_t path[MAX_PATH + 1] = {};
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ExcelStandIn), &self) ||
        !GetModuleFileNameW(self, path, MAX_PATH))
      return nullptr;
    std::wstring folder(path);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    HMODULE excel = LoadLibraryW((folder + L"lvexcel.dll").c_str());
    return excel ? reinterpret_cast<EmbeddedChartFn>(reinterpret_cast<void*>(GetProcAddress(excel, "LvExcelEmbeddedChart"))) : nullptr;
  }();
  return function;
}

}  // namespace

IDispatch* ChartWorkbook(int32_t, int32_t shape) {
  EmbeddedChartFn make = ExcelStandIn();
  if (!make) Refuse(L"The Excel chart server is not available");
  VARIANT data = ToVariant(Ask(kChartGet, {Value::Int(shape)}));
  auto* sink = new ChartSink(shape);
  IDispatch* workbook = nullptr;
  HRESULT hr = make(&data, sink, &workbook);
  // Gives up this function's own reference; the workbook must hold one itself if it is to call
  // Commit later.
  sink->Release();
  VariantClear(&data);
  // A success code without a workbook becomes E_FAIL, so the caller gets either a usable pointer
  // or an exception.
  if (FAILED(hr) || !workbook) throw Refusal{FAILED(hr) ? hr : E_FAIL, L"The chart could not be opened"};
  return workbook;
}

}  // namespace lvword
