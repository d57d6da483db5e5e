// A recording automation object for the office-suite toolkit's tests. It
// answers GetIDsOfNames by name (unknown names fail there), records every
// Invoke with its flags and typed arguments (in the suite's order, i.e. the
// Invoke array reversed) and answers with scripted results of exact types,
// or with DISP_E_EXCEPTION carrying a description and an argument index.
// Struct objects accept any name: property puts are kept and read back.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sheet/otk/com_values.h"

namespace otktest {

struct RecordedCall {
  std::wstring member;
  WORD flags = 0;
  std::vector<otk::Variant> args;  // in the suite's order
  std::vector<DISPID> named;
};

class RecordingObject;
using Handler = std::function<HRESULT(const RecordedCall&, VARIANT* result)>;

class RecordingObject : public IDispatch {
 public:
  explicit RecordingObject(std::wstring label, bool acceptAnyName = false)
      : label_(std::move(label)), acceptAnyName_(acceptAnyName) {}
  virtual ~RecordingObject() = default;

  // Scripting: every call of name answers result (a copy each time).
  RecordingObject& Answer(const std::wstring& name, const otk::Variant& result);
  // Successive calls answer the listed results; the last one repeats.
  RecordingObject& AnswerSeq(const std::wstring& name, std::vector<otk::Variant> results);
  // The suite rejects the call: DISP_E_EXCEPTION (or hr), an optional
  // description (nullptr: none) and an argument index (-1: none).
  RecordingObject& Fail(const std::wstring& name, const wchar_t* description, int argError,
                        HRESULT hr = DISP_E_EXCEPTION);
  RecordingObject& Know(const std::wstring& name);
  RecordingObject& Handle(const std::wstring& name, Handler handler);

  const std::wstring& label() const { return label_; }
  LONG refs() const { return refs_; }
  std::vector<RecordedCall> calls;
  // Property puts of a struct object, in order.
  std::vector<std::pair<std::wstring, otk::Variant>> puts;
  // What property gets of a struct answer (set by the puts or by the test).
  std::map<std::wstring, otk::Variant> fields;
  std::wstring structType;  // the type name a struct was made for

  // One line per recorded call (see DescribeCall).
  std::vector<std::wstring> Log() const;
  // Log without the calls; leaves the recorded calls empty.
  void ClearLog() { calls.clear(); }
  // Drops everything recorded and scripted (and the references it holds).
  void Forget();

  // IUnknown / IDispatch
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* info, UINT* argError) override;

 private:
  struct Script {
    std::deque<otk::Variant> answers;
    bool fail = false;
    HRESULT hr = S_OK;
    bool hasDescription = false;
    std::wstring description;
    int argError = -1;
    Handler handler;
  };
  DISPID IdOf(const std::wstring& name);

  std::wstring label_;
  bool acceptAnyName_;
  LONG refs_ = 1;
  std::vector<std::wstring> names_;  // DISPID = index + 1
  std::map<std::wstring, Script> scripts_;
};

// Text form of a value: "I2:3", "I4:-1", "BOOL:-1", "R8:0.5", "BSTR:abc",
// "UI1:7", "EMPTY", "NULLOBJ", "obj:<label>", a struct as
// "Point{X=I4:1,Y=I4:2}" and an array as "[a, b]".
std::wstring DescribeValue(const VARIANT& value);
// "name(args)" for methods, "get name", "put name=value", "putref name=value".
std::wstring DescribeCall(const RecordedCall& call);

// A set of recording objects that live as long as the fixture, with a
// service manager whose "Bridge_GetStruct" makes struct objects and whose
// "createInstance" answers what the test registered per service name.
class Suite {
 public:
  Suite();
  ~Suite();
  RecordingObject* New(const std::wstring& label, bool acceptAnyName = false);
  RecordingObject* NewStruct(const std::wstring& type);
  RecordingObject* serviceManager() const { return serviceManager_; }
  // createInstance(service) on the service manager answers object.
  void Provide(const std::wstring& service, RecordingObject* object);

  std::vector<RecordingObject*> structs;  // in the order they were made

 private:
  std::vector<otk::DispatchRef> owned_;
  RecordingObject* serviceManager_ = nullptr;
  std::map<std::wstring, RecordingObject*> services_;
};

otk::Variant VObjOf(RecordingObject* object);

}  // namespace otktest
