// The IDispatch face of one object that the helper holds: a service
// manager, a UNO object or a struct value. Names are looked up by the
// helper, calls are forwarded with the client's (reversed) argument array.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "outside/office/helper_link.h"

namespace lvoffice {

// Objects and class factories alive in this module (DllCanUnloadNow).
extern std::atomic<long> g_liveObjects;

class OfficeProxy final : public IDispatch {
 public:
  OfficeProxy(std::shared_ptr<HelperLink> link, uint32_t id, uint32_t objectClass);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

  const std::shared_ptr<HelperLink>& link() const { return link_; }
  uint32_t id() const { return id_; }
  // Our own proxy behind an interface pointer, or null for a foreign object.
  static OfficeProxy* From(IUnknown* object);

 private:
  ~OfficeProxy();
  std::atomic<ULONG> references_{1};
  std::shared_ptr<HelperLink> link_;
  uint32_t id_;
  uint32_t class_;
};

}  // namespace lvoffice
