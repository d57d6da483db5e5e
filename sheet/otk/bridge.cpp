// Late-bound calls, property access, conversions and arrays of the bridge.
#include "sheet/otk/bridge.h"

#include <comdef.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/text_convert.h"

// Drives automation objects by name and turns their results into C++ values. Calls, property reads
// and property writes first resolve the name to a DISPID and then go through Invoke; CallMethod
// sits on top and takes the arguments in natural order. Converters then unpack results by exact
// variant type, and VariantArray owns SAFEARRAYs. Failures leave as exceptions, so callers get no
// HRESULT to test. The assertion matters because CallMethod hands a vector of Variant to Invoke as
// a VARIANT array: with a larger Variant, each argument after the first would be read from the
// wrong place.
static_assert(sizeof(otk::Variant) == sizeof(VARIANT), "Variant arrays are passed as VARIANT arrays");

namespace otk {

void RaiseError(const std::string& message) { throw std::runtime_error(message); }

// The text is narrowed first because std::runtime_error carries only 8-bit text; characters
// outside the ANSI code page may be lost.
void RaiseErrorW(const std::wstring& message) { RaiseError(WideToAnsi(message)); }

void RaiseFalseCondition() { RaiseError("false condition"); }

void RaiseNullPointer() { RaiseError("null pointer"); }

// Only negative codes throw. S_FALSE and other positive successes pass silently, so a caller that
// must tell them from S_OK has to test the value itself.
void CheckHResult(HRESULT hr) {
  if (FAILED(hr)) throw _com_error(hr);
}

std::wstring AnsiToWide(const char* text) { return tblx::WideFromAnsi(text); }

std::string WideToAnsi(const std::wstring& text) { return tblx::AnsiFromWide(text); }

std::wstring PathToFileURL(const std::wstring& path) {
  std::wstring url = L"file:///";
  url.reserve(url.size() + path.size());
  for (wchar_t c : path) {
    switch (c) {
      case L'\\': url += L'/'; break;
      case L'%': url += L"%25"; break;
      case L'#': url += L"%23"; break;
      default: url += c;
    }
  }
  return url;
}

DispatchRef CreateDispatchObject(const CLSID& classId) {
  IDispatch* object = nullptr;
  // 23: in-process server and handler, local and remote server.
  CheckHResult(CoCreateInstance(classId, nullptr, 23, IID_IDispatch,
                                reinterpret_cast<void**>(&object)));
  // CoCreateInstance already returned a counted reference, so it is adopted; sharing it would add
  // a second count that nobody releases.
  return DispatchRef::Adopt(object);
}

// The ProgID is resolved through the registry, so a machine without the suite registered fails
// here with a COM error, before any object is created. COM must already be initialised on the
// calling thread.
DispatchRef CreateServiceManager() {
  CLSID classId;
  CheckHResult(CLSIDFromProgID(L"com.sun.star.ServiceManager", &classId));
  return CreateDispatchObject(classId);
}

// Only VARIANT_TRUE, which is -1, reads as true; a VT_BOOL holding 1 gives false. Other variant
// types are rejected, not coerced.
bool VariantToBool(const VARIANT& value) {
  if (V_VT(&value) != VT_BOOL) RaiseFalseCondition();
  return V_BOOL(&value) == VARIANT_TRUE;
}

short VariantToShort(const VARIANT& value) {
  if (V_VT(&value) != VT_I2) RaiseFalseCondition();
  return V_I2(&value);
}

// No widening takes place: a VT_I2 holding 5 raises an error here and has to be read with
// VariantToShort.
int VariantToInt(const VARIANT& value) {
  if (V_VT(&value) != VT_I4) RaiseFalseCondition();
  return V_I4(&value);
}

BYTE VariantToByte(const VARIANT& value) {
  if (V_VT(&value) != VT_UI1) RaiseFalseCondition();
  return V_UI1(&value);
}

double VariantToDouble(const VARIANT& value) {
  if (V_VT(&value) != VT_R8) RaiseFalseCondition();
  return V_R8(&value);
}

std::wstring VariantToString(const VARIANT& value) {
  if (V_VT(&value) != VT_BSTR) RaiseFalseCondition();
  BSTR text = V_BSTR(&value);
  // COM often treats a null BSTR as an empty string, but here it is an error. An allocated BSTR of
  // length zero passes and gives an empty text.
  if (!text) RaiseNullPointer();
  // The stored length is used instead of a search for the terminator, so embedded null characters
  // survive.
  return std::wstring(text, SysStringLen(text));
}

// Accepts both interface variants, and a null VT_UNKNOWN gives an empty reference. VT_EMPTY is
// still an error: null has to arrive as an object type.
DispatchRef VariantToObjectOrNull(const VARIANT& value) {
  if (V_VT(&value) == VT_DISPATCH) return DispatchRef::Share(V_DISPATCH(&value));
  if (V_VT(&value) != VT_UNKNOWN) RaiseFalseCondition();
  IUnknown* unknown = V_UNKNOWN(&value);
  if (!unknown) return DispatchRef();
  IDispatch* object = nullptr;
  if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object))) || !object)
    RaiseFalseCondition();
  // QueryInterface has added a reference for this pointer, hence adopting. The one held by the
  // variant is untouched.
  return DispatchRef::Adopt(object);
}

// Checks type, presence and dimension count before touching elements, so an array of plain BSTR or
// long is refused even though its items would be convertible.
std::vector<Variant> ArrayToVariants(const VARIANT& array) {
  Variant copy(array);
  if (V_VT(&copy) != (VT_ARRAY | VT_VARIANT) || !V_ARRAY(&copy) ||
      SafeArrayGetDim(V_ARRAY(&copy)) != 1)
    RaiseFalseCondition();
  SAFEARRAY* items = V_ARRAY(&copy);
  LONG lower = 0, upper = 0;
  CheckHResult(SafeArrayGetLBound(items, 1, &lower));
  CheckHResult(SafeArrayGetUBound(items, 1, &upper));
  // Sized from the upper bound on the basis of a zero lower bound: upper 2 gives three slots, and
  // an empty array reports -1 and gives none. With a lower bound of 1, reading index 0 fails and
  // raises a COM error.
  std::vector<Variant> result(upper < 0 ? 0 : static_cast<size_t>(upper) + 1);
  for (LONG i = 0; i <= upper; ++i) {
    result[static_cast<size_t>(i)].Clear();
    CheckHResult(SafeArrayGetElement(items, &i, &result[static_cast<size_t>(i)]));
  }
  return result;
}

std::vector<std::wstring> ArrayToStrings(const VARIANT& array) {
  std::vector<std::wstring> result;
  for (const Variant& item : ArrayToVariants(array)) result.push_back(VariantToString(item));
  return result;
}

std::vector<int> ArrayToInts(const VARIANT& array) {
  std::vector<int> result;
  for (const Variant& item : ArrayToVariants(array)) result.push_back(VariantToInt(item));
  return result;
}

// Each element has to be a non-null VT_DISPATCH, since OtkCheck does the test; one null item fails
// the whole conversion. The returned references outlive the array.
std::vector<DispatchRef> ArrayToObjects(const VARIANT& array) {
  std::vector<DispatchRef> result;
  for (const Variant& item : ArrayToVariants(array)) result.push_back(OtkCheck(item));
  return result;
}

// --- VariantArray -------------------------------------------------------------

VariantArray::VariantArray(SAFEARRAY* array, VARTYPE elementType) {
  VariantInit(&value_);
  SAFEARRAY* copy = nullptr;
  CheckHResult(SafeArrayCopy(array, &copy));
  V_VT(&value_) = static_cast<VARTYPE>(elementType | VT_ARRAY);
  V_ARRAY(&value_) = copy;
  Refresh();
}

VariantArray::VariantArray(const VARIANT& value) {
  VariantInit(&value_);
  CheckHResult(VariantCopy(&value_, const_cast<VARIANT*>(&value)));
  Refresh();
}

VariantArray::VariantArray(const VariantArray& other) : VariantArray(other.value_) {}

// VariantCopy releases the old content itself, so no clearing is needed before it. The cached
// sizes must be read again afterwards.
VariantArray& VariantArray::operator=(const VariantArray& other) {
  if (this != &other) {
    CheckHResult(VariantCopy(&value_, const_cast<VARIANT*>(&other.value_)));
    Refresh();
  }
  return *this;
}

// Has to run after each change of value_ that can alter the type or descriptor, or Dimensions and
// ElementSize report the previous array. Content that is no array gives zero for both.
void VariantArray::Refresh() {
  SAFEARRAY* items = (V_VT(&value_) & VT_ARRAY) ? V_ARRAY(&value_) : nullptr;
  dimensions_ = items ? SafeArrayGetDim(items) : 0;
  elementSize_ = items ? SafeArrayGetElemsize(items) : 0;
}

void VariantArray::Create(ULONG count) {
  SAFEARRAYBOUND bound{count, 0};
  Create(VT_VARIANT, 1, &bound);
}

void VariantArray::Create(VARTYPE elementType, UINT dimensions, const ULONG* counts) {
  std::vector<SAFEARRAYBOUND> bounds(dimensions);
  for (UINT i = 0; i < dimensions; ++i) bounds[i] = SAFEARRAYBOUND{counts[i], 0};
  Create(elementType, dimensions, bounds.data());
}

void VariantArray::Create(VARTYPE elementType, UINT dimensions, const SAFEARRAYBOUND* bounds) {
  // The old content goes first and the cached sizes drop to zero, so a failed creation leaves an
  // empty object, not stale figures.
  VariantClear(&value_);
  Refresh();
  SAFEARRAY* items =
      SafeArrayCreate(elementType, dimensions, const_cast<SAFEARRAYBOUND*>(bounds));
  if (!items) RaiseNullPointer();
  V_VT(&value_) = static_cast<VARTYPE>(elementType | VT_ARRAY);
  V_ARRAY(&value_) = items;
  Refresh();
}

// Covers the first dimension only. Five zero-based elements give 4 - 0 + 1 = 5, and an empty array
// gives -1 - 0 + 1 = 0.
long VariantArray::Count() const { return UpperBound() - LowerBound() + 1; }

long VariantArray::LowerBound() const {
  LONG bound = 0;
  CheckHResult(SafeArrayGetLBound(array(), 1, &bound));
  return bound;
}

long VariantArray::UpperBound() const {
  LONG bound = 0;
  CheckHResult(SafeArrayGetUBound(array(), 1, &bound));
  return bound;
}

// SafeArrayRedim changes only the last dimension, and the new lower bound is 0 whatever it was
// before. Element size and dimension count stay, so no Refresh is needed. A locked array cannot be
// resized.
void VariantArray::Redim(ULONG count) {
  SAFEARRAYBOUND bound{count, 0};
  CheckHResult(SafeArrayRedim(array(), &bound));
}

// Copies the element out: value must point to storage of the element type, and a string or object
// obtained this way has to be released by the caller.
void VariantArray::GetElement(const LONG* indices, void* value) const {
  CheckHResult(SafeArrayGetElement(array(), const_cast<LONG*>(indices), value));
}

// The array stores its own copy. For BSTR and interface elements value is the pointer itself, not
// the address of a variable holding it.
void VariantArray::PutElement(const LONG* indices, void* value) {
  CheckHResult(SafeArrayPutElement(array(), const_cast<LONG*>(indices), value));
}

// Leads straight into the array's storage without locking it. Hold a Lock while using the pointer,
// and drop it before a Redim or Destroy.
void* VariantArray::PtrOfIndex(const LONG* indices) const {
  void* element = nullptr;
  CheckHResult(SafeArrayPtrOfIndex(array(), const_cast<LONG*>(indices), &element));
  return element;
}

// Also raises the lock count, so each successful call needs one UnaccessData. Until then the array
// can be neither resized nor destroyed.
void* VariantArray::AccessData() {
  void* data = nullptr;
  CheckHResult(SafeArrayAccessData(array(), &data));
  return data;
}

void VariantArray::UnaccessData() { CheckHResult(SafeArrayUnaccessData(array())); }
void VariantArray::Lock() { CheckHResult(SafeArrayLock(array())); }
void VariantArray::Unlock() { CheckHResult(SafeArrayUnlock(array())); }

// Creates the descriptor only. Bounds and element size have to be filled in through array() before
// AllocData can reserve the right amount of memory.
void VariantArray::AllocDescriptor(UINT dimensions) {
  VariantClear(&value_);
  SAFEARRAY* items = nullptr;
  CheckHResult(SafeArrayAllocDescriptor(dimensions, &items));
  V_VT(&value_) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(&value_) = items;
  Refresh();
}

void VariantArray::AllocData() {
  CheckHResult(SafeArrayAllocData(array()));
  // The element size may have been written into the descriptor since the last Refresh, so the
  // cached value is renewed here.
  Refresh();
}

// The copy belongs to the caller, who must destroy it; later changes to this object do not reach
// it.
SAFEARRAY* VariantArray::CopyOut() const {
  SAFEARRAY* copy = nullptr;
  CheckHResult(SafeArrayCopy(array(), &copy));
  return copy;
}

void VariantArray::Destroy() {
  if (SAFEARRAY* items = array()) CheckHResult(SafeArrayDestroy(items));
  // The array is already gone, so the variant is reset and not cleared; clearing would free it a
  // second time. If destruction fails, the exception comes before this line and ownership stays
  // here.
  VariantInit(&value_);
  Refresh();
}

void VariantArray::DestroyData() { CheckHResult(SafeArrayDestroyData(array())); }

// Frees the descriptor alone, so the elements should have been released with DestroyData
// beforehand.
void VariantArray::DestroyDescriptor() {
  if (SAFEARRAY* items = array()) CheckHResult(SafeArrayDestroyDescriptor(items));
  VariantInit(&value_);
  Refresh();
}

void VariantArray::Attach(VARIANT& other) {
  VariantClear(&value_);
  // The variant is moved bit by bit without copying the array. Resetting other right after leaves
  // one owner; otherwise both destructors would free the same array.
  value_ = other;
  VariantInit(&other);
  Refresh();
}

void VariantArray::Detach(VARIANT& target) {
  // Clearing reads the target's type, so it must be an initialised variant, not raw stack memory.
  VariantClear(&target);
  target = value_;
  VariantInit(&value_);
  Refresh();
}

DispatchRef Bridge_GetStruct(IDispatch* serviceManager, const std::wstring& typeName) {
  return OtkCheck(CallMethod(serviceManager, L"Bridge_GetStruct", {VStr(typeName)}));
}

Variant CallMethod(IDispatch* object, const wchar_t* name, std::vector<Variant> unoArgs) {
  // Invoke wants the last argument first: {column, row} is sent as {row, column}. The vector is
  // taken by value, so the caller's list keeps its order.
  std::reverse(unoArgs.begin(), unoArgs.end());
  Variant result;
  DispatchCallByName(object, name, unoArgs.empty() ? nullptr : unoArgs.data(),
                     static_cast<UINT>(unoArgs.size()), &result);
  return result;
}

}  // namespace otk

namespace {

// Null objects are caught here, before any of the three access paths dereferences them. A failed
// lookup throws a COM error, while a failure inside Invoke later becomes a runtime_error with
// text.
DISPID LookUpName(IDispatch* object, const wchar_t* name) {
  if (!object) otk::RaiseNullPointer();
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  otk::CheckHResult(object->GetIDsOfNames(IID_NULL, names, 1, otk::kBridgeLocale, &id));
  return id;
}

// Takes the description out of an exception record and frees its texts.
std::wstring TakeDescription(EXCEPINFO& info, bool& present) {
  // Kept apart from the text, since an empty description and a missing one would otherwise look
  // alike to the caller.
  present = info.bstrDescription != nullptr;
  std::wstring text;
  if (present) text.assign(info.bstrDescription, SysStringLen(info.bstrDescription));
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrHelpFile);
  // The freed pointers are wiped, so taking the description again from the same record finds
  // nothing and frees nothing twice.
  info = EXCEPINFO{};
  return text;
}

// Builds the message from the error text, the middle part, the name and the description, such as
// "... get prop: Column:  text". The description part is left out when the object supplied none.
[[noreturn]] void RaiseAccessError(HRESULT hr, const wchar_t* middle, const wchar_t* name,
                                   EXCEPINFO& info) {
  bool hasDescription = false;
  std::wstring description = TakeDescription(info, hasDescription);
  std::wostringstream text;
  text << tblx::ComErrorText(hr) << middle << name << L": ";
  if (hasDescription) text << L' ' << description;
  otk::RaiseErrorW(text.str());
}

}  // namespace

void DispatchCallByName(IDispatch* object, const wchar_t* name, VARIANT* args, UINT count,
                        VARIANT* result) {
  DISPID id = LookUpName(object, name);
  EXCEPINFO info{};
  // Marks "no argument reported", because 0 is a valid index. With three arguments a reported
  // index 2 is printed as 3 - 2 = argument 1, and index 0 as argument 3.
  UINT argError = static_cast<UINT>(-1);
  DISPPARAMS params{args, nullptr, count, 0};
  HRESULT hr = object->Invoke(id, IID_NULL, otk::kBridgeLocale, DISPATCH_METHOD, &params, result,
                              &info, &argError);
  if (SUCCEEDED(hr)) {
    bool unused = false;
    // Texts filled in despite success are released too; nothing else would free them.
    TakeDescription(info, unused);
    return;
  }
  bool hasDescription = false;
  std::wstring description = TakeDescription(info, hasDescription);
  std::wostringstream text;
  text << tblx::ComErrorText(hr) << L' ' << name << L": ";
  if (hasDescription) text << L' ' << description;
  // The array is reversed: index 0 is the last argument of the signature.
  if (argError != static_cast<UINT>(-1)) text << L" at argument " << (static_cast<long long>(count) - argError);
  otk::RaiseErrorW(text.str());
}

otk::DispatchRef DispatchCallObject(IDispatch* object, const wchar_t* name, VARIANT* args,
                                    UINT count) {
  otk::Variant result;
  DispatchCallByName(object, name, args, count, &result);
  // OtkCheck adds a reference of its own before the local variant releases the one it holds, so
  // the object survives the return.
  return OtkCheck(result);
}

// For methods where null is a legitimate answer. Unlike DispatchCallObject it also accepts a
// VT_UNKNOWN result, which is queried for IDispatch.
otk::DispatchRef DispatchCallObjectOrNull(IDispatch* object, const wchar_t* name, VARIANT* args,
                                          UINT count) {
  otk::Variant result;
  DispatchCallByName(object, name, args, count, &result);
  return otk::VariantToObjectOrNull(result);
}

void DispatchGetByName(IDispatch* object, const wchar_t* name, VARIANT* result) {
  DISPID id = LookUpName(object, name);
  EXCEPINFO info{};
  DISPPARAMS params{nullptr, nullptr, 0, 0};
  HRESULT hr = object->Invoke(id, IID_NULL, otk::kBridgeLocale, DISPATCH_PROPERTYGET, &params,
                              result, &info, nullptr);
  if (FAILED(hr)) RaiseAccessError(hr, L" get prop: ", name, info);
  bool unused = false;
  TakeDescription(info, unused);
}

otk::Variant DispatchGetByName(IDispatch* object, const wchar_t* name) {
  otk::Variant result;
  DispatchGetByName(object, name, &result);
  return result;
}

void DispatchPutByName(IDispatch* object, const wchar_t* name, const VARIANT& value) {
  DISPID id = LookUpName(object, name);
  VARTYPE type = V_VT(&value);
  // Objects and arrays are handed over by reference, plain values by value.
  WORD flags = (type == VT_DISPATCH || type == VT_UNKNOWN || (type & (VT_ARRAY | VT_BYREF)))
                   ? DISPATCH_PROPERTYPUTREF
                   : DISPATCH_PROPERTYPUT;
  // Invoke recognises the new value of a property by this named argument; without it a property
  // put is refused.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{const_cast<VARIANT*>(&value), &named, 1, 1};
  EXCEPINFO info{};
  HRESULT hr = object->Invoke(id, IID_NULL, otk::kBridgeLocale, flags, &params, nullptr, &info,
                              nullptr);
  if (FAILED(hr)) RaiseAccessError(hr, L" set prop: ", name, info);
  bool unused = false;
  TakeDescription(info, unused);
}

void DispatchPutObjectByName(IDispatch* object, const wchar_t* name, IDispatch* value) {
  DispatchPutByName(object, name, otk::VObj(value));
}

// Stricter than VariantToObjectOrNull: a VT_UNKNOWN is refused even if its object supports
// IDispatch, and a null pointer raises its own message.
otk::DispatchRef OtkCheck(const VARIANT& value) {
  if (V_VT(&value) != VT_DISPATCH) otk::RaiseFalseCondition();
  if (!V_DISPATCH(&value)) otk::RaiseNullPointer();
  return otk::DispatchRef::Share(V_DISPATCH(&value));
}
