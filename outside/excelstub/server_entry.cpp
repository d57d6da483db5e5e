// The module's entry points: the class object of Excel.Application and the
// seams tests use to set the version and look at what the calls did.
#include <windows.h>
#include <oaidl.h>

#include <string>

#include "outside/excelstub/excel_objects.h"

namespace lvexcel {

// The class id clients ask for under the ProgID "Excel.Application".
extern const CLSID kApplicationClsid = {
    0x00024500, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

class ApplicationFactory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // static object
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // The running object table's entry is taken out by the face's unmarshaler.
    if (IsEqualIID(iid, IID_IMarshal)) return lvoffice::NewFaceUnmarshaler(iid, out);
    Application* app = new (std::nothrow) Application();
    if (!app) return E_OUTOFMEMORY;
    HRESULT hr = app->QueryInterface(iid, out);
    app->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) ++g_liveObjects; else --g_liveObjects;
    return S_OK;
  }
};

ApplicationFactory g_factory;

HRESULT Answer(VARIANT* out, const PropValue* value) {
  VariantInit(out);
  if (!value) return S_FALSE;
  if (value->isText) {
    V_VT(out) = VT_BSTR;
    V_BSTR(out) = SysAllocStringLen(value->text.data(), static_cast<UINT>(value->text.size()));
  } else {
    V_VT(out) = VT_R8;
    V_R8(out) = value->number;
  }
  return S_OK;
}

}  // namespace
}  // namespace lvexcel

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, lvexcel::kApplicationClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return lvexcel::g_factory.QueryInterface(iid, out);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return lvexcel::g_liveObjects == 0 ? S_OK : S_FALSE;
}

// The version text every Application answers from now on ("16.0" at first).
__declspec(dllexport) void STDAPICALLTYPE LvExcelSetVersion(const wchar_t* version) {
  lvexcel::SetCurrentVersion(version ? version : L"");
}

// Starts (on) or stops the call journal; either way it is emptied.
__declspec(dllexport) void STDAPICALLTYPE LvExcelJournal(BOOL on) { lvexcel::SetJournal(on != FALSE); }

// The journal so far, one call a line; the caller frees it.
__declspec(dllexport) BSTR STDAPICALLTYPE LvExcelTakeJournal() {
  std::wstring text = lvexcel::TakeJournal();
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// What the top-left cell of a range holds: what "Value" gives the value
// (empty, R8, BSTR or BOOL), a property number (see Prop) its setting.
// S_FALSE when nothing is set, E_INVALIDARG for a foreign object.
__declspec(dllexport) HRESULT STDAPICALLTYPE LvExcelInspect(IDispatch* range, const wchar_t* what, VARIANT* out) {
  std::shared_ptr<lvexcel::Sheet> sheet;
  lvexcel::CellRect rect;
  if (!out || !what || !lvexcel::RangeOf(range, &sheet, &rect)) return E_INVALIDARG;
  VariantInit(out);
  if (std::wstring(what) == L"Value") {
    auto found = sheet->cells.find({rect.top, rect.left});
    if (found == sheet->cells.end()) return S_FALSE;
    const lvexcel::CellValue& value = found->second.value;
    switch (value.kind) {
      case lvexcel::CellValue::kEmpty: return S_FALSE;
      case lvexcel::CellValue::kNumber: V_VT(out) = VT_R8; V_R8(out) = value.number; return S_OK;
      case lvexcel::CellValue::kBool: V_VT(out) = VT_BOOL; V_BOOL(out) = value.number ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
      case lvexcel::CellValue::kText:
        V_VT(out) = VT_BSTR;
        V_BSTR(out) = SysAllocStringLen(value.text.data(), static_cast<UINT>(value.text.size()));
        return S_OK;
    }
  }
  wchar_t* end = nullptr;
  long key = std::wcstol(what, &end, 10);
  if (end == what || *end || key <= 0 || key > 0xFFFF) return E_INVALIDARG;
  return lvexcel::Answer(out, sheet->Effective(rect.top, rect.left, static_cast<lvexcel::Prop>(key)));
}

}  // extern "C"
