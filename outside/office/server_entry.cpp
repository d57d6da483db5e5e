// The module's entry points: the class object of the service manager and
// the benchmark's reference call.
#include <windows.h>
#include <oaidl.h>

#include <string>

#include "outside/office/helper_link.h"
#include "outside/office/office_proxy.h"
#include "outside/office/wire.h"

namespace lvoffice {
namespace {

// Registered under the ProgID "com.sun.star.ServiceManager" by the set-up.
const CLSID kServiceManagerClsid = {
    0x775458f7, 0x8f3d, 0x47b2, {0x9b, 0x22, 0x1b, 0xc6, 0xef, 0x81, 0x7e, 0x62}};

std::wstring g_lastOpenError;

class ServiceManagerFactory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }   // static object
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    uint32_t id = 0, objectClass = 0;
    std::wstring error;
    std::shared_ptr<HelperLink> link = HelperLink::Open(&error, &id, &objectClass, kBridgeReadsMemberLists);
    if (!link) {
      g_lastOpenError = error;
      OutputDebugStringW((L"lvoffice: " + error + L"\n").c_str());
      // CO_E_SERVER_EXEC_FAILURE: the server could not be started.
      return CO_E_SERVER_EXEC_FAILURE;
    }
    OfficeProxy* manager = new OfficeProxy(std::move(link), id, objectClass);
    HRESULT hr = manager->QueryInterface(iid, out);
    manager->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) ++g_liveObjects; else --g_liveObjects;
    return S_OK;
  }
};

ServiceManagerFactory g_factory;

}  // namespace
}  // namespace lvoffice

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                               void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, lvoffice::kServiceManagerClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return lvoffice::g_factory.QueryInterface(iid, out);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return lvoffice::g_liveObjects == 0 ? S_OK : S_FALSE;
}

// Why the last service manager could not be made (empty when it could).
__declspec(dllexport) const wchar_t* STDAPICALLTYPE LvOfficeLastStartError() {
  return lvoffice::g_lastOpenError.c_str();
}

// The benchmark's reference: the helper writes rows x columns numbers into
// the sheet itself over UNO, in one block (mode 0) or cell by cell (mode 1),
// and answers the seconds it took.
__declspec(dllexport) HRESULT STDAPICALLTYPE LvOfficeDirectWrites(IDispatch* sheet, UINT rows,
                                                                  UINT columns, UINT mode,
                                                                  double* seconds) {
  lvoffice::OfficeProxy* proxy = sheet ? lvoffice::OfficeProxy::From(sheet) : nullptr;
  if (!proxy || !seconds) return E_INVALIDARG;
  lvoffice::WireWriter request;
  request.U8(lvoffice::kDirect);
  request.U32(proxy->id());
  request.U32(rows);
  request.U32(columns);
  request.U8(static_cast<uint8_t>(mode));
  std::string answer;
  std::wstring error;
  if (!proxy->link()->Exchange(request.bytes(), &answer, &error)) return RPC_E_DISCONNECTED;
  lvoffice::WireReader in(answer.data(), answer.size());
  uint8_t status = 1;
  uint16_t vt = 0;
  if (!in.U8(&status) || status != 0 || !in.Raw(&vt, 2) || vt != VT_R8 || !in.Raw(seconds, 8))
    return E_FAIL;
  return S_OK;
}

}  // extern "C"
