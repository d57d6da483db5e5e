// The module's entry points: the class object of Word.Application and the
// call journal tests read.
#include <windows.h>
#include <oaidl.h>

#include <new>
#include <string>

#include "outside/wordstub/word_objects.h"

namespace lvword {

// The class id clients ask for under the ProgID "Word.Application".
extern const CLSID kApplicationClsid = {
    0x000209FF, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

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
    if (lock) ++lvexcel::g_liveObjects; else --lvexcel::g_liveObjects;
    return S_OK;
  }
};

ApplicationFactory g_factory;

}  // namespace
}  // namespace lvword

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, lvword::kApplicationClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return lvword::g_factory.QueryInterface(iid, out);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return lvexcel::g_liveObjects == 0 ? S_OK : S_FALSE;
}

// Starts (on) or stops the call journal; either way it is emptied.
__declspec(dllexport) void STDAPICALLTYPE LvWordJournal(BOOL on) { lvexcel::SetJournal(on != FALSE); }

// The journal so far, one call a line ("Type.Member kind arguments"); the
// caller frees it.
__declspec(dllexport) BSTR STDAPICALLTYPE LvWordTakeJournal() {
  std::wstring text = lvexcel::TakeJournal();
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

}  // extern "C"
