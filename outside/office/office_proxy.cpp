/*
 * Presents objects that live in the helper as COM automation objects: a proxy holds only an ID, a
 * class number and a share of the link. Invoke writes its VARIANT arguments into a request,
 * exchanges it over the link and decodes the answer, in which object IDs become new proxies on the
 * same link. GetIDsOfNames tries the link's caches before it asks the helper. A proxy's end queues
 * its ID for release, and its share keeps the connection open until then. Encoding failures travel
 * as ArgumentError from any nesting depth up to Invoke, which turns them into an HRESULT and
 * exception details.
 */
#include "outside/office/office_proxy.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "outside/office/type_info.h"
#include "outside/office/wire.h"

namespace lvoffice {

// Raised by the proxy's constructor and lowered by its destructor, so zero means no proxy exists.
std::atomic<long> g_liveObjects{0};

namespace {

// Asked for by From(): answers the proxy itself, without a reference.
const IID kProxyIid = {0x8b1e7c52, 0x3d0a, 0x4f6e, {0x9a, 0x41, 0x52, 0x7c, 0x0e, 0x33, 0x91, 0xd4}};

// Thrown by the encoders and caught in Invoke around each argument, which is how the failing
// argument's index is known.
struct ArgumentError {
  HRESULT code;
  std::wstring text;
};

// The head of a helper's answer: its failure code, or S_OK when a value of
// the expected type follows.
HRESULT AnswerOfType(WireReader& in, VARTYPE expected) {
  uint8_t status = 1;
  if (!in.U8(&status)) return RPC_E_INVALID_DATA;
  if (status != 0) {
    uint32_t code = 0;
    if (!in.U32(&code)) return RPC_E_INVALID_DATA;
    // A failure answer always fails, whatever code it carries.
    return FAILED(static_cast<HRESULT>(code)) ? static_cast<HRESULT>(code) : E_FAIL;
  }
  // On S_OK the reader stands just behind the type, ready for the caller to read the value.
  uint16_t vt = 0;
  return in.Raw(&vt, 2) && vt == expected ? S_OK : RPC_E_INVALID_DATA;
}

// --- VARIANT to the wire --------------------------------------------------------

void EncodeValue(WireWriter& out, const VARIANT& value, const HelperLink* link, int depth);

// A one-dimensional array of variants or doubles is read in place, from its
// descriptor, rather than copied out element by element through the array
// functions (a block of 10,000 rows made some 60,000 such calls); when it
// holds only doubles (a row of numbers for setDataArray, the bulk of what
// clients send) it goes packed to a helper that reads them so. False for
// any other array. The caller holds the array for the whole call.
bool EncodeVectorInPlace(WireWriter& out, const SAFEARRAY& array, VARTYPE elementType, const HelperLink* link,
                         int depth) {
  // The elements are read through a plain C++ pointer, so the descriptor's element size must match
  // the C++ type exactly; otherwise the slower path through the array functions takes over.
  const ULONG size = array.cbElements;
  if (!(elementType == VT_VARIANT && size == sizeof(VARIANT)) && !(elementType == VT_R8 && size == sizeof(double)))
    return false;
  const ULONG count = array.rgsabound[0].cElements;
  // An empty array may have no data at all; only one with elements needs the pointer.
  if (count > 0 && !array.pvData) throw ArgumentError{DISP_E_BADINDEX, L"array element"};
  // An empty array is never packed: it goes as an array of variants with count 0.
  const bool packable = count > 0 && link && link->ReadsPackedDoubles();
  if (elementType == VT_R8) {
    const double* values = static_cast<const double*>(array.pvData);
    out.U16(packable ? kArrayOfDoubles : kArrayOfVariants);
    out.U32(count);
    // Packed, the values follow the count as one block; otherwise each carries its own 2-byte
    // type. Three doubles take 24 bytes packed and 30 unpacked.
    if (packable) {
      out.Raw(values, size_t{count} * sizeof(double));
    } else {
      for (ULONG i = 0; i < count; ++i) {
        out.U16(VT_R8);
        out.Raw(&values[i], sizeof(double));
      }
    }
    return true;
  }
  const VARIANT* items = static_cast<const VARIANT*>(array.pvData);
  // One item of another type sends the whole array unpacked: a row of 99 numbers and a string goes
  // as 100 typed values. The scan stops at the first such item.
  const bool packed =
      packable && std::all_of(items, items + count, [](const VARIANT& item) { return V_VT(&item) == VT_R8; });
  out.U16(packed ? kArrayOfDoubles : kArrayOfVariants);
  out.U32(count);
  if (packed) {
    // The doubles sit inside VARIANTs, not side by side, so they are gathered one at a time. The
    // place in the buffer need not be aligned for a double, hence memcpy.
    char* into = out.Extend(size_t{count} * sizeof(double));
    for (ULONG i = 0; i < count; ++i) std::memcpy(into + size_t{i} * sizeof(double), &V_R8(&items[i]), sizeof(double));
    return true;
  }
  for (ULONG i = 0; i < count; ++i) EncodeValue(out, items[i], link, depth + 1);
  return true;
}

// Writes a count followed by the elements, a two-dimensional array as an array of arrays. Whatever
// EncodeVectorInPlace declines is fetched element by element through the array functions.
void EncodeArray(WireWriter& out, SAFEARRAY* array, VARTYPE elementType, const HelperLink* link,
                 int depth) {
  // A missing array goes as an empty one rather than as an error.
  if (!array) {
    out.U16(kArrayOfVariants);
    out.U32(0);
    return;
  }
  const UINT dims = array->cDims;
  if (dims < 1 || dims > 2) throw ArgumentError{DISP_E_TYPEMISMATCH, L"arrays of more than two dimensions"};
  if (dims == 1 && EncodeVectorInPlace(out, *array, elementType, link, depth)) return;
  // The starting bounds describe an empty range, so a bound that cannot be read does not leave a
  // random count.
  LONG low[2] = {}, high[2] = {-1, -1};
  for (UINT d = 0; d < dims; ++d) {
    SafeArrayGetLBound(array, d + 1, &low[d]);
    SafeArrayGetUBound(array, d + 1, &high[d]);
  }
  // Fetches one element as a copy owned here, so it must be cleared whether encoding succeeds or
  // throws.
  auto element = [&](LONG* indices) {
    VARIANT item;
    VariantInit(&item);
    if (elementType == VT_VARIANT) {
      if (FAILED(SafeArrayGetElement(array, indices, &item)))
        throw ArgumentError{DISP_E_BADINDEX, L"array element"};
    } else {
      // The type is set first so that VariantClear later frees what the copy holds, such as a
      // string. All plain values share one place in the VARIANT, so the address of its byte member
      // serves for each of them.
      V_VT(&item) = elementType;
      if (FAILED(SafeArrayGetElement(array, indices, &V_UI1(&item))))
        throw ArgumentError{DISP_E_BADINDEX, L"array element"};
    }
    try {
      EncodeValue(out, item, link, depth + 1);
    } catch (...) {
      VariantClear(&item);
      throw;
    }
    VariantClear(&item);
  };
  out.U16(kArrayOfVariants);
  // Both bounds are inclusive and need not start at 0: 1 to 3 gives a count of 3.
  out.U32(static_cast<uint32_t>(high[0] - low[0] + 1));
  for (LONG i = low[0]; i <= high[0]; ++i) {
    if (dims == 1) {
      LONG index[1] = {i};
      element(index);
    } else {
      // A two-dimensional array goes as rows of columns; SafeArrayGetElement
      // wants the rightmost dimension first.
      out.U16(kArrayOfVariants);
      // With 2 in the first dimension and 3 in the second, the output is a count of 2, then twice
      // an array head with count 3 and its three values.
      out.U32(static_cast<uint32_t>(high[1] - low[1] + 1));
      for (LONG j = low[1]; j <= high[1]; ++j) {
        LONG index[2] = {j, i};
        element(index);
      }
    }
  }
}

// Writes the type, then the value, calling itself for references and array elements. Each level
// adds to depth, so even a variant that refers to itself ends in an error instead of exhausting
// the stack.
void EncodeValue(WireWriter& out, const VARIANT& value, const HelperLink* link, int depth) {
  if (depth > kMaxDepth) throw ArgumentError{DISP_E_TYPEMISMATCH, L"arrays nested too deep"};
  VARTYPE vt = V_VT(&value);
  if (vt == (VT_BYREF | VT_VARIANT)) return EncodeValue(out, *V_VARIANTREF(&value), link, depth + 1);
  if (vt & VT_ARRAY) {
    // A by-reference array holds the address of the array pointer, one step further away. Masking
    // then leaves the element type: VT_ARRAY | VT_R8 becomes VT_R8.
    SAFEARRAY* array = (vt & VT_BYREF) ? *V_ARRAYREF(&value) : V_ARRAY(&value);
    return EncodeArray(out, array, static_cast<VARTYPE>(vt & VT_TYPEMASK), link, depth);
  }
  if (vt & VT_BYREF) {
    VARIANT plain;
    VariantInit(&plain);
    // Follows the reference into a copy that is owned here, and is cleared on both ways out. The
    // source is only read, so casting away const changes nothing in the caller's argument.
    if (FAILED(VariantCopyInd(&plain, const_cast<VARIANT*>(&value))))
      throw ArgumentError{DISP_E_TYPEMISMATCH, L"by-reference value"};
    try {
      EncodeValue(out, plain, link, depth + 1);
    } catch (...) {
      VariantClear(&plain);
      throw;
    }
    VariantClear(&plain);
    return;
  }
  switch (vt) {
    case VT_EMPTY: case VT_NULL: out.U16(vt); return;
    case VT_I2: out.U16(vt); out.Raw(&V_I2(&value), 2); return;
    case VT_I4: out.U16(vt); out.Raw(&V_I4(&value), 4); return;
    // VT_INT is 32 bits wide, the same as VT_I4, so it travels under that type; VT_UINT likewise
    // goes as VT_UI4.
    case VT_INT: out.U16(VT_I4); out.Raw(&V_INT(&value), 4); return;
    case VT_R4: out.U16(vt); out.Raw(&V_R4(&value), 4); return;
    case VT_R8: out.U16(vt); out.Raw(&V_R8(&value), 8); return;
    case VT_DATE: out.U16(vt); out.Raw(&V_DATE(&value), 8); return;
    case VT_BOOL: out.U16(vt); out.Raw(&V_BOOL(&value), 2); return;
    case VT_I1: out.U16(vt); out.Raw(&V_I1(&value), 1); return;
    case VT_UI1: out.U16(vt); out.Raw(&V_UI1(&value), 1); return;
    case VT_UI2: out.U16(vt); out.Raw(&V_UI2(&value), 2); return;
    case VT_UI4: out.U16(vt); out.Raw(&V_UI4(&value), 4); return;
    case VT_UINT: out.U16(VT_UI4); out.Raw(&V_UINT(&value), 4); return;
    case VT_I8: out.U16(vt); out.Raw(&V_I8(&value), 8); return;
    case VT_UI8: out.U16(vt); out.Raw(&V_UI8(&value), 8); return;
    // By COM custom a null BSTR means an empty string. The length comes from SysStringLen, not
    // from a search for the terminator, so nulls inside the text are kept.
    case VT_BSTR: {
      BSTR text = V_BSTR(&value);
      out.U16(vt);
      out.Text(text ? text : L"", text ? SysStringLen(text) : 0);
      return;
    }
    // An object travels as its ID, which has a meaning only on the connection that gave it; hence
    // the check that the proxy belongs to this very link. A null object goes as ID 0, which
    // Decoder turns back into null.
    case VT_DISPATCH: case VT_UNKNOWN: {
      IUnknown* object = V_UNKNOWN(&value);
      uint32_t id = 0;
      if (object) {
        // The pointer comes without a reference; the caller's argument keeps the object alive for
        // the duration of the call.
        OfficeProxy* proxy = OfficeProxy::From(object);
        if (!proxy || proxy->link().get() != link)
          throw ArgumentError{DISP_E_TYPEMISMATCH, L"an object of another service manager or "
                                                   L"not of LibreOffice"};
        id = proxy->id();
      }
      out.U16(VT_DISPATCH);
      out.U32(id);
      return;
    }
    // Currency, decimal and error values end here, and with the last also an omitted optional
    // argument, which COM passes as VT_ERROR.
    default:
      throw ArgumentError{DISP_E_TYPEMISMATCH,
                          L"variant type " + std::to_wstring(vt) + L" is not supported"};
  }
}

// --- the wire to VARIANT ----------------------------------------------------------

class Decoder {
 public:
  Decoder(WireReader& in, const std::shared_ptr<HelperLink>& link) : in_(in), link_(link) {}

  // false: malformed; result is left empty then.
  bool Value(VARIANT* result, int depth) {
    VariantInit(result);
    uint16_t vt = 0;
    if (depth > kMaxDepth || !in_.Raw(&vt, 2)) return false;
    switch (vt) {
      case VT_EMPTY: case VT_NULL: V_VT(result) = vt; return true;
      case VT_I2: V_VT(result) = vt; return in_.Raw(&V_I2(result), 2);
      case VT_I4: V_VT(result) = vt; return in_.Raw(&V_I4(result), 4);
      case VT_R4: V_VT(result) = vt; return in_.Raw(&V_R4(result), 4);
      case VT_R8: V_VT(result) = vt; return in_.Raw(&V_R8(result), 8);
      // Whatever nonzero value arrives becomes VARIANT_TRUE, which is -1: clients may compare with
      // exactly that, and a plain 1 would fail the test.
      case VT_BOOL: {
        int16_t flag = 0;
        if (!in_.Raw(&flag, 2)) return false;
        V_VT(result) = VT_BOOL;
        V_BOOL(result) = flag ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
      }
      case VT_UI1: V_VT(result) = vt; return in_.Raw(&V_UI1(result), 1);
      case VT_UI2: V_VT(result) = vt; return in_.Raw(&V_UI2(result), 2);
      case VT_UI4: V_VT(result) = vt; return in_.Raw(&V_UI4(result), 4);
      case VT_I8: V_VT(result) = vt; return in_.Raw(&V_I8(result), 8);
      case VT_UI8: V_VT(result) = vt; return in_.Raw(&V_UI8(result), 8);
      case VT_BSTR: {
        std::wstring text;
        if (!in_.Text(&text)) return false;
        BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        // The result is still empty at this point, so there is nothing to undo.
        if (!copy) return false;
        V_VT(result) = VT_BSTR;
        V_BSTR(result) = copy;
        return true;
      }
      case VT_DISPATCH:
      case kObjectWithMembers: {
        uint32_t id = 0, objectClass = 0;
        if (!in_.U32(&id) || !in_.U32(&objectClass)) return false;
        // This form is a VT_DISPATCH with the class's member list added. Storing the list before
        // the proxy is made lets its very first name lookup be answered without an exchange.
        if (vt == kObjectWithMembers) {
          std::string entries;
          if (!in_.MemberList(&entries)) return false;
          link_->RememberMembers(objectClass, std::move(entries));
        }
        V_VT(result) = VT_DISPATCH;
        V_DISPATCH(result) = id ? new OfficeProxy(link_, id, objectClass) : nullptr;
        return true;
      }
      case kArrayOfVariants: {
        uint32_t count = 0;
        // Each element takes at least the 2 bytes of its type, so 100 bytes left can hold 50 at
        // most. A larger count is refused before memory is taken for it.
        if (!in_.U32(&count) || count > in_.left() / 2) return false;
        SAFEARRAYBOUND bound{count, 0};
        SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
        if (!array) return false;
        // The result owns the array before it is filled, so one VariantClear frees it along with
        // the elements decoded so far. SafeArrayCreate zeroes the elements, so those not reached
        // count as empty.
        V_VT(result) = kArrayOfVariants;
        V_ARRAY(result) = array;
        VARIANT* items = nullptr;
        SafeArrayAccessData(array, reinterpret_cast<void**>(&items));
        bool ok = true;
        for (uint32_t i = 0; i < count && ok; ++i) ok = Value(&items[i], depth + 1);
        // Must come before VariantClear: an array whose data is still being accessed is locked and
        // cannot be destroyed.
        SafeArrayUnaccessData(array);
        if (!ok) VariantClear(result);
        return ok;
      }
      // The length of an unknown type is unknown too, so nothing behind it could be read; the
      // whole value counts as malformed.
      default:
        return false;
    }
  }

 private:
  // Held by reference: every nested value continues where the one before it stopped.
  WireReader& in_;
  std::shared_ptr<HelperLink> link_;
};

// Fills the details a client shows to its user, when it asked for them. Under COM's rules the two
// strings then belong to the caller, who frees them.
void FillException(EXCEPINFO* exception, HRESULT code, const std::wstring& text) {
  if (!exception) return;
  *exception = EXCEPINFO{};
  exception->bstrSource = SysAllocString(L"LibreOffice");
  exception->bstrDescription = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  exception->scode = code;
}

}  // namespace

OfficeProxy::OfficeProxy(std::shared_ptr<HelperLink> link, uint32_t id, uint32_t objectClass)
    : link_(std::move(link)), id_(id), class_(objectClass) {
  ++g_liveObjects;
}

OfficeProxy::~OfficeProxy() {
  // Only queued here; it travels in front of the next request on this link.
  link_->Release(id_);
  --g_liveObjects;
}

// A foreign object does not know this private interface ID and refuses it, which gives null. The
// pointer returned is borrowed and must not be released.
OfficeProxy* OfficeProxy::From(IUnknown* object) {
  void* self = nullptr;
  if (FAILED(object->QueryInterface(kProxyIid, &self))) return nullptr;
  return static_cast<OfficeProxy*>(self);
}

HRESULT OfficeProxy::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, kProxyIid)) {
    *out = this;  // no reference: only From() asks
    return S_OK;
  }
  // Both interfaces give the same pointer, as COM requires of IUnknown so that clients can compare
  // identities.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG OfficeProxy::AddRef() { return ++references_; }

ULONG OfficeProxy::Release() {
  // Kept in a local because the member no longer exists after delete.
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT OfficeProxy::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

// Asks the helper for the member description on each call and builds the type information from it.
// This method has no exception details to fill, so the link's own code, timeout or disconnection,
// is returned as it is.
HRESULT OfficeProxy::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  WireWriter request;
  request.U8(kMembers);
  request.U32(id_);
  std::string answer;
  std::wstring error;
  HRESULT failure = E_FAIL;
  if (!link_->Exchange(request.bytes(), &answer, &error, &failure)) return failure;
  WireReader in(answer.data(), answer.size());
  std::wstring members;
  const HRESULT hr = AnswerOfType(in, VT_BSTR);
  if (FAILED(hr)) return hr;
  if (!in.Text(&members)) return RPC_E_INVALID_DATA;
  return BuildDispatchTypeInfo(members, info);
}

// Only the first name is a member; any others would name arguments, which are not supported. With
// more than one name the call therefore reports DISP_E_UNKNOWNNAME even when ids[0] was found and
// filled in.
HRESULT OfficeProxy::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  ids[0] = DISPID_UNKNOWN;
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  size_t length = wcslen(names[0]);
  if (length > 1024) return DISP_E_UNKNOWNNAME;
  if (link_->CachedLookup(class_, names[0], &ids[0])) return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
  WireWriter request;
  request.U8(kLookup);
  request.U32(id_);
  request.Text(names[0], length);
  std::string answer;
  std::wstring error;
  HRESULT failure = S_OK;
  if (!link_->Exchange(request.bytes(), &answer, &error, &failure)) return failure;
  WireReader in(answer.data(), answer.size());
  int32_t dispid = 0;
  const HRESULT hr = AnswerOfType(in, VT_I4);
  if (FAILED(hr)) return hr;
  if (!in.I32(&dispid)) return RPC_E_INVALID_DATA;
  ids[0] = dispid;
  // Stored under the spelling the caller used, so another case of the same name gets its own
  // entry. Failed lookups have returned above and are not stored; they are asked again next time.
  link_->RememberLookup(class_, names[0], dispid);
  return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT OfficeProxy::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  // Stands in for a missing parameter block, so the code below can read the counts without testing
  // for null.
  static DISPPARAMS none{};
  if (!params) params = &none;
  const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  if (params->cArgs > 1024 || (params->cArgs && !params->rgvarg)) return E_INVALIDARG;
  // A property put has exactly one named argument, the new value, marked DISPID_PROPERTYPUT; other
  // calls may have none.
  if (params->cNamedArgs > (put ? 1u : 0u)) return DISP_E_NONAMEDARGS;
  if (put && (params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
              params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
    return DISP_E_PARAMNOTOPTIONAL;
  if (result) VariantInit(result);
  WireWriter request;
  request.U8(kInvoke);
  request.U32(id_);
  request.I32(id);
  request.U16(flags);
  request.U32(params->cArgs);
  // Arguments go in the order of rgvarg, which COM fills from last to first: a call with (1, 2)
  // sends 2, then 1. The index reported in argError counts the same way.
  for (UINT i = 0; i < params->cArgs; ++i) {
    try {
      EncodeValue(request, params->rgvarg[i], link_.get(), 0);
    } catch (const ArgumentError& bad) {
      if (argError) *argError = i;
      FillException(exception, bad.code, bad.text);
      return bad.code;
    }
  }
  std::string answer;
  std::wstring error;
  // A lost connection is reported as an exception so that its text reaches the user; the name and
  // type calls return the bare code instead.
  if (!link_->Exchange(request.bytes(), &answer, &error)) {
    FillException(exception, DISP_E_EXCEPTION, error);
    return DISP_E_EXCEPTION;
  }
  WireReader in(answer.data(), answer.size());
  uint8_t status = 1;
  if (!in.U8(&status)) return RPC_E_INVALID_DATA;
  if (status != 0) {
    uint32_t code = 0;
    std::wstring text;
    int32_t position = -1;
    // A failure carries a code, a text and the position of the argument at fault. A position
    // outside the arguments, such as -1, leaves argError untouched.
    if (!in.U32(&code) || !in.Text(&text) || !in.I32(&position)) return RPC_E_INVALID_DATA;
    HRESULT hr = static_cast<HRESULT>(code);
    if (SUCCEEDED(hr)) hr = E_FAIL;
    FillException(exception, hr, text);
    if (argError && position >= 0 && static_cast<UINT>(position) < params->cArgs)
      *argError = static_cast<UINT>(position);
    return hr;
  }
  // Decoded into a local first, so the caller's result stays empty when the answer is malformed.
  VARIANT value;
  if (!Decoder(in, link_).Value(&value, 0)) return RPC_E_INVALID_DATA;
  // The plain copy hands the value's strings, arrays and objects over to the caller, so the local
  // must not be cleared then. A result nobody wants is cleared instead, which also lets go of a
  // proxy just made for it.
  if (result) {
    *result = value;
  } else {
    VariantClear(&value);
  }
  return S_OK;
}

}  // namespace lvoffice
