// The late-bound calls through the office suite's automation bridge: the
// service manager, method calls and property access by name, the struct
// factory, the exact-type conversions of results and the two error kinds.
// A COM failure (unknown name, failing variant or array function) leaves as
// _com_error; everything the suite rejects, a null object and a result of
// the wrong variant type leave as std::runtime_error with 8-bit text.
//
// Names are looked up on every call: the suite's objects are late-bound
// and the library keeps no identifier cache.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

#include "sheet/otk/com_values.h"

namespace otk {

// Locale sent with every GetIDsOfNames and Invoke: the user's default.
constexpr LCID kBridgeLocale = 0x0400;

// --- errors -----------------------------------------------------------------
[[noreturn]] void RaiseError(const std::string& message);
[[noreturn]] void RaiseErrorW(const std::wstring& message);
[[noreturn]] void RaiseFalseCondition();
[[noreturn]] void RaiseNullPointer();
// A negative HRESULT raises a COM error carrying it.
void CheckHResult(HRESULT hr);

std::wstring AnsiToWide(const char* text);
std::string WideToAnsi(const std::wstring& text);

// "file:///" + the path with backslashes turned into slashes. '%' and '#'
// are percent-encoded, since left as they are they would make the URL name
// another file; nothing else is encoded and a URL is not recognised.
std::wstring PathToFileURL(const std::wstring& path);

// --- the service manager ----------------------------------------------------
// ProgID "com.sun.star.ServiceManager"; the caller owns the reference.
DispatchRef CreateServiceManager();
// CoCreateInstance with context 23 and IID_IDispatch.
DispatchRef CreateDispatchObject(const CLSID& classId);

// --- conversions with an exact type test ------------------------------------
bool VariantToBool(const VARIANT& value);
short VariantToShort(const VARIANT& value);
int VariantToInt(const VARIANT& value);
BYTE VariantToByte(const VARIANT& value);
double VariantToDouble(const VARIANT& value);
std::wstring VariantToString(const VARIANT& value);
DispatchRef VariantToObjectOrNull(const VARIANT& value);

// --- arrays -----------------------------------------------------------------
// A one-dimensional, zero-based array of VARIANTs, unpacked in index order.
std::vector<Variant> ArrayToVariants(const VARIANT& array);
std::vector<std::wstring> ArrayToStrings(const VARIANT& array);
std::vector<int> ArrayToInts(const VARIANT& array);
std::vector<DispatchRef> ArrayToObjects(const VARIANT& array);

// Owns one array VARIANT (VT_ARRAY | element type) and caches its element
// size and dimension count.
class VariantArray {
 public:
  VariantArray() { VariantInit(&value_); }
  VariantArray(SAFEARRAY* array, VARTYPE elementType);
  explicit VariantArray(const VARIANT& value);
  VariantArray(const VariantArray& other);
  VariantArray& operator=(const VariantArray& other);
  ~VariantArray() { VariantClear(&value_); }

  void Create(ULONG count);
  void Create(VARTYPE elementType, UINT dimensions, const ULONG* counts);
  void Create(VARTYPE elementType, UINT dimensions, const SAFEARRAYBOUND* bounds);

  long Count() const;
  long LowerBound() const;
  long UpperBound() const;
  void Redim(ULONG count);

  void GetElement(const LONG* indices, void* value) const;
  void PutElement(const LONG* indices, void* value);
  void* PtrOfIndex(const LONG* indices) const;
  void* AccessData();
  void UnaccessData();
  void Lock();
  void Unlock();
  void AllocDescriptor(UINT dimensions);
  void AllocData();
  SAFEARRAY* CopyOut() const;
  void Destroy();
  void DestroyData();
  void DestroyDescriptor();

  UINT Dimensions() const { return dimensions_; }
  UINT ElementSize() const { return elementSize_; }
  SAFEARRAY* array() const { return V_ARRAY(&value_); }
  const VARIANT& value() const { return value_; }

  // Takes over other's content and leaves it empty.
  void Attach(VARIANT& other);
  // Hands the content over and leaves this array empty.
  void Detach(VARIANT& target);

 private:
  void Refresh();
  VARIANT value_;
  UINT elementSize_ = 0;
  UINT dimensions_ = 0;
};

}  // namespace otk

// --- calls by name (the bridge's own operations) ------------------------------
// args hold the arguments last first, as IDispatch::Invoke wants them.
void DispatchCallByName(IDispatch* object, const wchar_t* name, VARIANT* args, UINT count,
                        VARIANT* result);
otk::DispatchRef DispatchCallObject(IDispatch* object, const wchar_t* name, VARIANT* args,
                                    UINT count);
otk::DispatchRef DispatchCallObjectOrNull(IDispatch* object, const wchar_t* name, VARIANT* args,
                                          UINT count);
void DispatchGetByName(IDispatch* object, const wchar_t* name, VARIANT* result);
otk::Variant DispatchGetByName(IDispatch* object, const wchar_t* name);
void DispatchPutByName(IDispatch* object, const wchar_t* name, const VARIANT& value);
void DispatchPutObjectByName(IDispatch* object, const wchar_t* name, IDispatch* value);
// A non-null VT_DISPATCH result with one added reference.
otk::DispatchRef OtkCheck(const VARIANT& value);

namespace otk {

// Calls the service manager's "Bridge_GetStruct" with the full type name.
DispatchRef Bridge_GetStruct(IDispatch* serviceManager, const std::wstring& typeName);

// Calls a method with its arguments in the suite's order; the helper
// reverses them for Invoke and returns the result.
Variant CallMethod(IDispatch* object, const wchar_t* name, std::vector<Variant> unoArgs = {});

}  // namespace otk
