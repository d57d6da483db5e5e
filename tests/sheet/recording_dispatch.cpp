// The recording automation object and the text forms of what it saw.
#include "recording_dispatch.h"

#include <algorithm>
#include <sstream>

namespace otktest {

// Replaces the queue with one result, which then serves every later call because Invoke does not
// remove the last answer. A failure or handler set earlier stays in place and still takes
// precedence.
RecordingObject& RecordingObject::Answer(const std::wstring& name, const otk::Variant& result) {
  IdOf(name);
  Script& script = scripts_[name];
  script.answers.assign(1, result);
  return *this;
}

// Results are used up in order and the last one repeats: with {a, b} the calls return a, b, b and
// so on.
RecordingObject& RecordingObject::AnswerSeq(const std::wstring& name,
                                            std::vector<otk::Variant> results) {
  IdOf(name);
  Script& script = scripts_[name];
  script.answers.assign(results.begin(), results.end());
  return *this;
}

// A null description leaves the error text unset, which differs from an empty text. A negative
// argError means that no argument index is reported.
RecordingObject& RecordingObject::Fail(const std::wstring& name, const wchar_t* description,
                                       int argError, HRESULT hr) {
  IdOf(name);
  Script& script = scripts_[name];
  script.fail = true;
  script.hr = hr;
  script.hasDescription = description != nullptr;
  script.description = description ? description : L"";
  script.argError = argError;
  return *this;
}

// Indexing the map creates an empty script, which is enough for the name to resolve and the call
// to succeed.
RecordingObject& RecordingObject::Know(const std::wstring& name) {
  IdOf(name);
  scripts_[name];
  return *this;
}

RecordingObject& RecordingObject::Handle(const std::wstring& name, Handler handler) {
  IdOf(name);
  scripts_[name].handler = std::move(handler);
  return *this;
}

// An id is the position in names_ plus one, so the first name gets 1 and asking for it again
// returns 1. Names must not be removed or reordered, or ids already handed out would point to
// other members.
DISPID RecordingObject::IdOf(const std::wstring& name) {
  auto it = std::find(names_.begin(), names_.end(), name);
  if (it != names_.end()) return static_cast<DISPID>(it - names_.begin()) + 1;
  names_.push_back(name);
  return static_cast<DISPID>(names_.size());
}

// Lets go of every reference held through arguments, fields and scripts. names_ stays, so ids
// given out earlier keep their meaning.
void RecordingObject::Forget() {
  calls.clear();
  puts.clear();
  fields.clear();
  scripts_.clear();
}

// The text is built when the log is read, not when the call was recorded, so a struct argument
// shows the fields put up to now.
std::vector<std::wstring> RecordingObject::Log() const {
  std::vector<std::wstring> lines;
  for (const RecordedCall& call : calls) lines.push_back(DescribeCall(call));
  return lines;
}

HRESULT RecordingObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG RecordingObject::Release() {
  LONG left = --refs_;
  // The count is returned from the local copy because the members are gone after the delete.
  if (left == 0) delete this;
  return left;
}

HRESULT RecordingObject::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

HRESULT RecordingObject::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT RecordingObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  // Names beyond the first would stand for named arguments, which this object does not resolve.
  if (count != 1) return E_INVALIDARG;
  std::wstring name = names[0];
  if (!acceptAnyName_ && !scripts_.count(name)) {
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  ids[0] = IdOf(name);
  return S_OK;
}

// The call is recorded before its outcome is decided, so failed calls are logged too. A failure
// comes first, then a handler, then a property put, then the scripted answers.
HRESULT RecordingObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO* info, UINT* argError) {
  if (id < 1 || static_cast<size_t>(id) > names_.size()) return DISP_E_MEMBERNOTFOUND;
  RecordedCall call;
  call.member = names_[id - 1];
  call.flags = flags;
  // DISPPARAMS holds the arguments last to first, so walking down from cArgs restores the written
  // order: for goLeft(3, true), rgvarg[0] is the flag and rgvarg[1] the 3.
  for (UINT i = params->cArgs; i > 0; --i) call.args.emplace_back(params->rgvarg[i - 1]);
  for (UINT i = 0; i < params->cNamedArgs; ++i) call.named.push_back(params->rgdispidNamedArgs[i]);
  calls.push_back(call);

  auto found = scripts_.find(call.member);
  if (found == scripts_.end()) {
    // A struct object: fields are kept and read back.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      // puts keeps each assignment in order for the log text, while fields keeps only the latest
      // value for reading back.
      puts.emplace_back(call.member, call.args.at(0));
      fields[call.member] = call.args.at(0);
      return S_OK;
    }
    auto field = fields.find(call.member);
    if (field == fields.end()) return DISP_E_MEMBERNOTFOUND;
    // VariantCopy gives the caller a copy of its own, including a new reference for an object, so
    // clearing the result leaves the stored field intact.
    if (result) VariantCopy(result, &field->second);
    return S_OK;
  }
  Script& script = found->second;
  if (script.fail) {
    if (info) {
      *info = EXCEPINFO{};
      info->scode = script.hr;
      if (script.hasDescription) info->bstrDescription = SysAllocString(script.description.c_str());
      info->bstrSource = SysAllocString(L"recording");
    }
    if (argError && script.argError >= 0) *argError = static_cast<UINT>(script.argError);
    return script.hr;
  }
  if (script.handler) return script.handler(calls.back(), result);
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    puts.emplace_back(call.member, call.args.at(0));
    fields[call.member] = call.args.at(0);
    return S_OK;
  }
  // An answer is used up only when the caller asks for a result; a call that passes no result
  // pointer leaves the queue as it is.
  if (!script.answers.empty() && result) {
    VariantCopy(result, &script.answers.front());
    if (script.answers.size() > 1) script.answers.pop_front();
  }
  return S_OK;
}

namespace {

// Only the first dimension is read. A lower bound other than 0 is spelled out: elements 5 and 6
// starting at 1 give "[lb1:I4:5, I4:6]".
std::wstring DescribeArray(SAFEARRAY* array) {
  if (!array) return L"NULLARRAY";
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  std::wstring text = lower == 0 ? L"[" : L"[lb" + std::to_wstring(lower) + L":";
  for (LONG i = lower; i <= upper; ++i) {
    otk::Variant item;
    SafeArrayGetElement(array, &i, &item);
    if (i > lower) text += L", ";
    text += DescribeValue(item);
  }
  return text + L"]";
}

// A plain object prints as its label, such as "obj:child", and a struct prints its puts. Values
// written straight into fields do not appear.
std::wstring DescribeObject(IDispatch* object) {
  if (!object) return L"NULLOBJ";
  // Only our own recording objects travel in these tests.
  auto* recording = static_cast<RecordingObject*>(object);
  if (recording->structType.empty()) return L"obj:" + recording->label();
  std::wstring text = recording->label() + L"{";
  bool first = true;
  for (const auto& [name, value] : recording->puts) {
    if (!first) text += L",";
    first = false;
    text += name + L"=" + DescribeValue(value);
  }
  return text + L"}";
}

}  // namespace

// A type without a case of its own prints just its number, so VT_NULL gives "VT1".
std::wstring DescribeValue(const VARIANT& value) {
  std::wostringstream text;
  switch (V_VT(&value)) {
    case VT_EMPTY: return L"EMPTY";
    case VT_I2: text << L"I2:" << V_I2(&value); break;
    case VT_I4: text << L"I4:" << V_I4(&value); break;
    case VT_UI1: text << L"UI1:" << static_cast<int>(V_UI1(&value)); break;
    case VT_R8: text << L"R8:" << V_R8(&value); break;
    case VT_BOOL: text << L"BOOL:" << V_BOOL(&value); break;
    case VT_BSTR:
      if (!V_BSTR(&value)) return L"NULLBSTR";
      // The length comes from the BSTR itself, so characters after an embedded null are kept.
      text << L"BSTR:" << std::wstring(V_BSTR(&value), SysStringLen(V_BSTR(&value)));
      break;
    case VT_DISPATCH: return DescribeObject(V_DISPATCH(&value));
    case VT_ARRAY | VT_VARIANT: return DescribeArray(V_ARRAY(&value));
    default: text << L"VT" << V_VT(&value);
  }
  return text.str();
}

// The flags are compared as a whole, so a call that combines method and property get is printed in
// the method form with parentheses.
std::wstring DescribeCall(const RecordedCall& call) {
  std::wstring value = call.args.empty() ? L"" : DescribeValue(call.args[0]);
  if (call.flags == DISPATCH_PROPERTYGET) return L"get " + call.member;
  if (call.flags == DISPATCH_PROPERTYPUT) return L"put " + call.member + L"=" + value;
  if (call.flags == DISPATCH_PROPERTYPUTREF) return L"putref " + call.member + L"=" + value;
  std::wstring text = call.member + L"(";
  for (size_t i = 0; i < call.args.size(); ++i) {
    if (i) text += L", ";
    text += DescribeValue(call.args[i]);
  }
  return text + L")";
}

Suite::Suite() {
  serviceManager_ = New(L"sm");
  serviceManager_->Handle(L"Bridge_GetStruct", [this](const RecordedCall& call, VARIANT* result) {
    std::wstring type(V_BSTR(&call.args.at(0)));
    RecordingObject* made = NewStruct(type);
    // The suite keeps its own reference to the struct; this one belongs to the caller, who
    // releases it with the result.
    made->AddRef();
    V_VT(result) = VT_DISPATCH;
    V_DISPATCH(result) = made;
    return S_OK;
  });
  serviceManager_->Handle(L"createInstance", [this](const RecordedCall& call, VARIANT* result) {
    auto found = services_.find(V_BSTR(&call.args.at(0)));
    if (found == services_.end()) return DISP_E_EXCEPTION;
    found->second->AddRef();
    V_VT(result) = VT_DISPATCH;
    V_DISPATCH(result) = found->second;
    return S_OK;
  });
}

// Two objects that hold each other as arguments would never reach a count of zero, so these links
// are cut before owned_ gives up its references.
Suite::~Suite() {
  // Drop recorded arguments first: they may hold references to each other.
  for (const otk::DispatchRef& ref : owned_) static_cast<RecordingObject*>(ref.get())->Forget();
}

// The suite owns the object, so the raw pointer returned stays usable for as long as the suite
// lives.
RecordingObject* Suite::New(const std::wstring& label, bool acceptAnyName) {
  auto* object = new RecordingObject(label, acceptAnyName);
  owned_.push_back(otk::DispatchRef::Adopt(object));
  return object;
}

RecordingObject* Suite::NewStruct(const std::wstring& type) {
  // The label is the part after the last dot, so com.sun.star.awt.Point becomes Point. Without a
  // dot, rfind returns npos, adding 1 wraps to 0 and the whole name is used.
  RecordingObject* made = New(type.substr(type.rfind(L'.') + 1), true);
  made->structType = type;
  structs.push_back(made);
  return made;
}

// Providing the same service name again replaces the object that createInstance hands out.
void Suite::Provide(const std::wstring& service, RecordingObject* object) {
  services_[service] = object;
}

otk::Variant VObjOf(RecordingObject* object) { return otk::VObj(object); }

}  // namespace otktest
