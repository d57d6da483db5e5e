/*
 * Marshals a COM object as a twelve-byte record instead of a live connection. RunningFace enters
 * itself in g_faces under a fresh id and writes magic, process id and face id; FaceUnmarshaler
 * reads such a record, looks the id up and asks the face for the wanted interface, which the face
 * passes on to its target. g_facesMutex guards the map, the id counter and target_. Detach must
 * run before the target dies, since neither the map nor target_ holds a reference.
 */
#include "outside/office/running_face.h"

#include <mutex>
#include <unordered_map>

namespace lvoffice {
namespace {

// What the table keeps: the faces are numbered within the process.
struct FaceRecord {
  uint32_t magic;
  uint32_t process;
  uint32_t id;
};
constexpr uint32_t kFaceMagic = 0x4652564C;  // "LVRF"

std::mutex g_facesMutex;
std::unordered_map<uint32_t, RunningFace*> g_faces;
// Ids count upwards and are not handed back, so the record of a departed face finds nothing rather
// than a newer face, short of the 32-bit counter wrapping.
uint32_t g_nextFaceId = 1;

// A stream may report success after a short read, so the byte count is tested before the magic: 8
// of the 12 bytes give E_UNEXPECTED.
HRESULT ReadRecord(IStream* stream, FaceRecord* record) {
  if (!stream) return E_POINTER;
  ULONG read = 0;
  HRESULT hr = stream->Read(record, sizeof *record, &read);
  if (FAILED(hr)) return hr;
  if (read != sizeof *record || record->magic != kFaceMagic) return E_UNEXPECTED;
  return S_OK;
}

class FaceUnmarshaler final : public IMarshal {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMarshal)) {
      *out = static_cast<IMarshal*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE MarshalInterface(IStream*, REFIID, void*, DWORD, void*, DWORD) override {
    return E_NOTIMPL;
  }
  // A record of another process, or of a face that has gone, leads nowhere:
  // the caller makes an instance of its own instead.
  HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream* stream, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    FaceRecord record{};
    HRESULT hr = ReadRecord(stream, &record);
    if (FAILED(hr)) return hr;
    // Each process counts its faces from 1, so the same id from elsewhere means another face.
    if (record.process != GetCurrentProcessId()) return CO_E_OBJNOTCONNECTED;
    RunningFace* face = nullptr;
    {
      // The lock ends with this block because QueryInterface and Release below can take the same
      // non-recursive mutex, the latter through the destructor's Detach. The reference taken
      // inside keeps the face alive in between.
      std::lock_guard<std::mutex> lock(g_facesMutex);
      auto found = g_faces.find(record.id);
      if (found == g_faces.end()) return CO_E_OBJNOTCONNECTED;
      // A listed face is held by its application: it lives.
      face = found->second;
      face->AddRef();
    }
    hr = face->QueryInterface(iid, out);
    face->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream* stream) override {
    FaceRecord record{};
    return ReadRecord(stream, &record);
  }
  HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD) override { return S_OK; }

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace

RunningFace::RunningFace(IUnknown* target, const CLSID& unmarshaler)
    : target_(target), unmarshaler_(unmarshaler) {
  std::lock_guard<std::mutex> lock(g_facesMutex);
  id_ = g_nextFaceId++;
  g_faces[id_] = this;
}

RunningFace::~RunningFace() { Detach(); }

// Runs again from the destructor, where erase then finds no entry and does nothing.
void RunningFace::Detach() {
  std::lock_guard<std::mutex> lock(g_facesMutex);
  g_faces.erase(id_);
  target_ = nullptr;
}

HRESULT RunningFace::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMarshal)) {
    *out = static_cast<IMarshal*>(this);
    AddRef();
    return S_OK;
  }
  IUnknown* target = nullptr;
  {
    // The reference is taken under the lock, so Detach cannot clear target_ between the copy and
    // the AddRef. The target's own QueryInterface runs unlocked, as its code may come back to this
    // face.
    std::lock_guard<std::mutex> lock(g_facesMutex);
    target = target_;
    if (target) target->AddRef();
  }
  if (!target) return E_NOINTERFACE;
  HRESULT hr = target->QueryInterface(iid, out);
  target->Release();
  return hr;
}

ULONG RunningFace::AddRef() { return ++references_; }

ULONG RunningFace::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT RunningFace::GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID* out) {
  if (!out) return E_POINTER;
  *out = unmarshaler_;
  return S_OK;
}

HRESULT RunningFace::GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD* size) {
  if (!size) return E_POINTER;
  *size = sizeof(FaceRecord);
  return S_OK;
}

HRESULT RunningFace::MarshalInterface(IStream* stream, REFIID, void*, DWORD, void*, DWORD) {
  if (!stream) return E_POINTER;
  const FaceRecord record{kFaceMagic, GetCurrentProcessId(), id_};
  ULONG written = 0;
  HRESULT hr = stream->Write(&record, sizeof record, &written);
  if (FAILED(hr)) return hr;
  return written == sizeof record ? S_OK : STG_E_MEDIUMFULL;
}

// Taking a face out is the unmarshaler's business (GetUnmarshalClass).
HRESULT RunningFace::UnmarshalInterface(IStream*, REFIID, void**) { return E_NOTIMPL; }

// Marshaling took no reference, so there is none to give back; reading checks the record and moves
// the stream past it.
HRESULT RunningFace::ReleaseMarshalData(IStream* stream) {
  FaceRecord record{};
  return ReadRecord(stream, &record);
}

HRESULT RunningFace::DisconnectObject(DWORD) { return S_OK; }

// The new object starts with one reference and QueryInterface adds the caller's. Release drops the
// first, which deletes the object if the interface was refused.
HRESULT NewFaceUnmarshaler(REFIID iid, void** out) {
  auto* unmarshaler = new (std::nothrow) FaceUnmarshaler();
  if (!unmarshaler) return E_OUTOFMEMORY;
  HRESULT hr = unmarshaler->QueryInterface(iid, out);
  unmarshaler->Release();
  return hr;
}

}  // namespace lvoffice
