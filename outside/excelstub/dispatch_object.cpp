/*
 * Runs late-bound COM calls against a fixed member table and turns C++ exceptions into HRESULTs.
 * Invoke picks the member and the call kind, journals the call, wraps the raw parameters in Args
 * and hands them to the derived class's Call, which answers through the Set functions or throws
 * Refusal. Args undoes the reversed argument order and converts values on demand, noting the
 * position of a bad one. The live-object count and the journal are shared by the whole module; one
 * mutex guards the journal and its switch.
 */
#include "outside/excelstub/dispatch_object.h"

#include <cwchar>
#include <mutex>

namespace lvexcel {

std::atomic<long> g_liveObjects{0};

namespace {

// Asked for by From(): answers the object itself, without a reference.
const IID kStandInIid = {0x5d0c3a71, 0x2b9e, 0x4c1f, {0x8e, 0x6a, 0x13, 0x77, 0xa2, 0x40, 0xc9, 0x5b}};

void FillException(EXCEPINFO* exception, HRESULT code, const std::wstring& text) {
  if (!exception) return;
  *exception = EXCEPINFO{};
  // The caller of Invoke owns these strings and has to free them.
  exception->bstrSource = SysAllocString(L"Microsoft Excel");
  exception->bstrDescription = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  exception->scode = code;
}

bool IsMissing(const VARIANT& v) {
  return V_VT(&v) == VT_ERROR && V_ERROR(&v) == DISP_E_PARAMNOTFOUND;
}

std::mutex g_journalMutex;
bool g_journalOn = false;
std::wstring g_journal;

std::wstring Describe(const VARIANT& v) {
  if (V_VT(&v) == (VT_BYREF | VT_VARIANT)) return Describe(*V_VARIANTREF(&v));
  switch (V_VT(&v)) {
    case VT_EMPTY: return L"empty";
    case VT_I2: return L"I2:" + std::to_wstring(V_I2(&v));
    case VT_I4: return L"I4:" + std::to_wstring(V_I4(&v));
    case VT_R8: {
      wchar_t text[64];
      swprintf(text, 64, L"R8:%.10g", V_R8(&v));
      return text;
    }
    case VT_BOOL: return V_BOOL(&v) ? L"BOOL:true" : L"BOOL:false";
    case VT_BSTR: return L"BSTR:" + std::wstring(V_BSTR(&v) ? V_BSTR(&v) : L"");
    case VT_DISPATCH: {
      DispatchObject* object = DispatchObject::From(V_DISPATCH(&v));
      return std::wstring(L"DISPATCH:") + (object ? object->typeName() : L"foreign");
    }
    case VT_ERROR: return V_ERROR(&v) == DISP_E_PARAMNOTFOUND ? L"missing" : L"ERROR";
    default: return L"VT" + std::to_wstring(V_VT(&v));
  }
}

// Runs before Args checks the parameters, so refused calls of a known member are journalled too. A
// put's value stands at index 0 and so comes last: an index 2 and a value 5 end the line with I4:2
// I4:5.
void JournalCall(const wchar_t* type, const Member& member, CallKind kind, const DISPPARAMS* params) {
  std::lock_guard<std::mutex> lock(g_journalMutex);
  if (!g_journalOn) return;
  g_journal += type;
  g_journal += L'.';
  g_journal += member.name;
  g_journal += kind == kGet ? L" get" : kind == kPut ? L" put" : L" call";
  // In the caller's order: the array is reversed.
  for (UINT i = params->cArgs; i-- > 0;) g_journal += L' ' + Describe(params->rgvarg[i]);
  g_journal += L'\n';
  // Past 4194304 characters the older half goes, so the text kept may begin inside a line.
  if (g_journal.size() > (1u << 22)) g_journal.erase(0, g_journal.size() / 2);
}

}  // namespace

// Clears on switching off as well, so TakeJournal has to come first.
void SetJournal(bool on) {
  std::lock_guard<std::mutex> lock(g_journalMutex);
  g_journalOn = on;
  g_journal.clear();
}

std::wstring TakeJournal() {
  std::lock_guard<std::mutex> lock(g_journalMutex);
  std::wstring out;
  out.swap(g_journal);
  return out;
}

void Refuse(const std::wstring& text) { throw Refusal{kExcelRefused, text}; }

// Keeps only a pointer to the caller's parameters, so Args must not outlive the Invoke it serves.
// A put must name exactly one argument, DISPID_PROPERTYPUT, whose value is rgvarg[0]; count_
// leaves it out. With cArgs 2 in a put, count_ is 1 and argument 0 is rgvarg[1].
Args::Args(const DISPPARAMS* params, CallKind kind) : params_(params) {
  if (params->cNamedArgs > params->cArgs) throw Refusal{E_INVALIDARG, {}};
  if (kind == kPut) {
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      throw Refusal{DISP_E_PARAMNOTFOUND, {}};
    value_ = &params->rgvarg[0];
  } else if (params->cNamedArgs != 0) {
    throw Refusal{DISP_E_NONAMEDARGS, {}};
  }
  count_ = params->cArgs - params->cNamedArgs;
}

// An argument sent as missing still counts here; Given() tells it apart.
void Args::Expect(size_t least, size_t most) const {
  if (count_ < least || count_ > most) throw Refusal{DISP_E_BADPARAMCOUNT, {}};
}

const VARIANT& Args::Raw(size_t i) const {
  if (i >= count_) throw Refusal{DISP_E_BADPARAMCOUNT, {}};
  // Of three arguments, i = 0 reads rgvarg[2] and i = 2 reads rgvarg[0].
  const VARIANT& v = params_->rgvarg[params_->cArgs - 1 - i];
  return V_VT(&v) == (VT_BYREF | VT_VARIANT) ? *V_VARIANTREF(&v) : v;
}

bool Args::Given(size_t i) const { return i < count_ && !IsMissing(Raw(i)); }

VARIANT Args::Converted(size_t i, VARTYPE type) const {
  if (!Given(i)) throw Refusal{DISP_E_PARAMNOTFOUND, {}, position(i)};
  VARIANT out;
  VariantInit(&out);
  const VARIANT& in = Raw(i);
  // Objects are refused first, as VariantChangeType would ask them for their default property.
  if (V_VT(&in) == VT_DISPATCH || V_VT(&in) == VT_UNKNOWN ||
      FAILED(VariantChangeType(&out, const_cast<VARIANT*>(&in), 0, type)))
    throw Refusal{DISP_E_TYPEMISMATCH, {}, position(i)};
  return out;
}

int32_t Args::Int(size_t i) const {
  // VT_I4, VT_R8 and VT_BOOL own no memory, so these readers need no VariantClear; Text does.
  VARIANT v = Converted(i, VT_I4);
  return V_I4(&v);
}
double Args::Real(size_t i) const {
  VARIANT v = Converted(i, VT_R8);
  return V_R8(&v);
}
bool Args::Bool(size_t i) const {
  VARIANT v = Converted(i, VT_BOOL);
  return V_BOOL(&v) != VARIANT_FALSE;
}

std::wstring Args::Text(size_t i) const {
  VARIANT text = Converted(i, VT_BSTR);
  // SysStringLen keeps embedded null characters; a null BSTR reads as empty text.
  std::wstring out(V_BSTR(&text) ? V_BSTR(&text) : L"", V_BSTR(&text) ? SysStringLen(V_BSTR(&text)) : 0);
  VariantClear(&text);
  return out;
}

VARIANT Args::ConvertedValue(VARTYPE type) const {
  VARIANT out;
  VariantInit(&out);
  // Valid in a kPut call only: value_ is null for the other kinds.
  const VARIANT* in = value_;
  if (V_VT(in) == (VT_BYREF | VT_VARIANT)) in = V_VARIANTREF(in);
  if (V_VT(in) == VT_DISPATCH || V_VT(in) == VT_UNKNOWN || IsMissing(*in) ||
      FAILED(VariantChangeType(&out, const_cast<VARIANT*>(in), 0, type)))
    throw Refusal{DISP_E_TYPEMISMATCH, {}, 0};
  return out;
}

int32_t Args::ValueInt() const {
  VARIANT v = ConvertedValue(VT_I4);
  return V_I4(&v);
}

double Args::ValueReal() const {
  VARIANT v = ConvertedValue(VT_R8);
  return V_R8(&v);
}

bool Args::ValueBool() const {
  VARIANT v = ConvertedValue(VT_BOOL);
  return V_BOOL(&v) != VARIANT_FALSE;
}

std::wstring Args::ValueText() const {
  VARIANT v = ConvertedValue(VT_BSTR);
  std::wstring out(V_BSTR(&v) ? V_BSTR(&v) : L"", V_BSTR(&v) ? SysStringLen(V_BSTR(&v)) : 0);
  VariantClear(&v);
  return out;
}

IDispatch* Args::Object(size_t i) const {
  if (!Given(i)) throw Refusal{DISP_E_PARAMNOTFOUND, {}, position(i)};
  const VARIANT& in = Raw(i);
  if (V_VT(&in) != VT_DISPATCH) throw Refusal{DISP_E_TYPEMISMATCH, {}, position(i)};
  // A borrowed pointer: a member that keeps it must AddRef it.
  return V_DISPATCH(&in);
}

// The creator owns the first reference. The name and the table are kept by pointer and must
// outlive the object.
DispatchObject::DispatchObject(const wchar_t* typeName, const Member* members, size_t memberCount)
    : typeName_(typeName), members_(members), memberCount_(memberCount) {
  ++g_liveObjects;
}

DispatchObject::~DispatchObject() { --g_liveObjects; }

DispatchObject* DispatchObject::From(IUnknown* object) {
  void* self = nullptr;
  // No reference comes back, so the result is good only while the caller's own reference lasts.
  // The query stores a DispatchObject pointer, which is what the cast from void relies on.
  if (!object || FAILED(object->QueryInterface(kStandInIid, &self))) return nullptr;
  return static_cast<DispatchObject*>(self);
}

HRESULT DispatchObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, kStandInIid)) {
    *out = this;  // no reference: only From() asks
    return S_OK;
  }
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG DispatchObject::AddRef() { return ++references_; }

ULONG DispatchObject::Release() {
  // Kept in a local because the object may be deleted before the return.
  ULONG left = --references_;
  if (left == 0) {
    references_ = 1;  // guards against re-entry while it says goodbye
    // Called here and not from the base destructor, where the derived override would no longer
    // run.
    LastReleased();
    delete this;
  }
  return left;
}

HRESULT DispatchObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT DispatchObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  // Only the member itself: argument names are not known.
  for (size_t m = 0; m < memberCount_; ++m) {
    // Names match without regard to case. When argument names follow, ids[0] is still filled but
    // the answer is DISP_E_UNKNOWNNAME.
    if (names[0] && _wcsicmp(names[0], members_[m].name) == 0) {
      ids[0] = members_[m].id;
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  const Member* member = nullptr;
  for (size_t m = 0; m < memberCount_ && !member; ++m)
    if (members_[m].id == id) member = &members_[m];
  if (!member) return DISP_E_MEMBERNOTFOUND;
  // A get may come as method-or-get, as clients of late binding send it.
  CallKind kind;
  // The order decides when several flags fit: method and get together run a kGet | kMethod member
  // as kMethod, but a kGet member as kGet.
  if ((flags & DISPATCH_PROPERTYPUT) && (member->kinds & kPut)) kind = kPut;
  else if ((flags & DISPATCH_METHOD) && (member->kinds & kMethod)) kind = kMethod;
  else if ((flags & DISPATCH_PROPERTYGET) && (member->kinds & kGet)) kind = kGet;
  else return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  // Initialised and not cleared, since the caller's VARIANT may hold garbage.
  if (result) VariantInit(result);
  JournalCall(typeName_, *member, kind, params);
  AddRef();  // the object lives through its own call (Quit, Close)
  HRESULT hr = S_OK;
  // No exception may cross the COM boundary. Call may throw only Refusal or std::bad_alloc, the
  // two types caught here.
  try {
    Args args(params, kind);
    // Gives members a result to write to when the caller wants none; clearing it frees what they
    // returned.
    VARIANT ignored;
    VariantInit(&ignored);
    Call(id, kind, args, result ? result : &ignored);
    VariantClear(&ignored);
  } catch (const Refusal& refusal) {
    if (result) VariantClear(result);
    if (refusal.position >= 0 && argError) *argError = static_cast<UINT>(refusal.position);
    // Refuse(text) ends as DISP_E_EXCEPTION with 0x800A03EC in scode, or as that code itself if
    // the caller passed no EXCEPINFO.
    if (!refusal.text.empty()) {
      FillException(exception, refusal.code, refusal.text);
      hr = exception ? DISP_E_EXCEPTION : refusal.code;
    } else {
      hr = refusal.code;
    }
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  // May delete the object, so nothing after this touches a member.
  Release();
  return hr;
}

// As in all the Set functions, result must already be initialised, because its earlier value is
// freed first.
void SetInt(VARIANT* result, int32_t value) {
  VariantClear(result);
  V_VT(result) = VT_I4;
  V_I4(result) = value;
}

void SetReal(VARIANT* result, double value) {
  VariantClear(result);
  V_VT(result) = VT_R8;
  V_R8(result) = value;
}

void SetBool(VARIANT* result, bool value) {
  VariantClear(result);
  V_VT(result) = VT_BOOL;
  V_BOOL(result) = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetText(VARIANT* result, const std::wstring& value) {
  VariantClear(result);
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  if (!V_BSTR(result)) throw std::bad_alloc();
}

void SetObject(VARIANT* result, DispatchObject* object) {
  VariantClear(result);
  V_VT(result) = VT_DISPATCH;
  V_DISPATCH(result) = object;
}

}  // namespace lvexcel
