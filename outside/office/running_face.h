// What a stand-in's application puts into the running object table: no
// reference to the application, only a way to it while it lives (the table
// never keeps an application alive), handed over by pointer.
//
// The table keeps what it is given in marshaled form. Marshaled the standard
// way, the face would be exported from the apartment of the thread that made
// the application, and under Wine every apartment that has exported keeps a
// listening pipe for the rest of the process; the RPC server thread waits on
// all of them at once, which it cannot beyond 64, so the 65th apartment to
// export hangs for good. Each export runs on a thread of its own: the 65th
// export of a session would hang. The face marshals itself instead: what the
// table keeps names the face within this process, and only this process can
// take it back out.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <atomic>
#include <cstdint>

namespace lvoffice {

class RunningFace final : public IMarshal {
 public:
  // unmarshaler: the stand-in's class id, whose class object hands out the
  // unmarshaler (NewFaceUnmarshaler) when asked for IMarshal.
  RunningFace(IUnknown* target, const CLSID& unmarshaler);
  RunningFace(const RunningFace&) = delete;
  RunningFace& operator=(const RunningFace&) = delete;

  // The application has gone: an entry of the table leads nowhere any more.
  void Detach();

  // IUnknown: the face itself for IUnknown and IMarshal, the application's
  // interfaces while it lives.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IMarshal: a record naming the face in this process.
  HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID iid, void* object, DWORD context,
                                              void* contextData, DWORD flags, CLSID* out) override;
  HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID iid, void* object, DWORD context,
                                              void* contextData, DWORD flags, DWORD* size) override;
  HRESULT STDMETHODCALLTYPE MarshalInterface(IStream* stream, REFIID iid, void* object,
                                             DWORD context, void* contextData,
                                             DWORD flags) override;
  HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream* stream, REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD reserved) override;

 private:
  ~RunningFace();

  std::atomic<ULONG> references_{1};
  IUnknown* target_;  // not owned; cleared by Detach
  CLSID unmarshaler_;
  uint32_t id_;
};

// The object that takes a face back out of the table's record.
HRESULT NewFaceUnmarshaler(REFIID iid, void** out);

}  // namespace lvoffice
