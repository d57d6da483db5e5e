// The IDispatch face shared by every object of the Excel stand-in: a fixed
// table of members (DISPID, name, call kinds), name lookup against it and
// the reading of the caller's arguments. Whatever is not in an object's
// table is refused: an unknown name with DISP_E_UNKNOWNNAME, an unknown
// DISPID or call kind with DISP_E_MEMBERNOTFOUND.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lvexcel {

enum CallKind : uint8_t { kGet = 1, kPut = 2, kMethod = 4 };

struct Member {
  DISPID id;
  const wchar_t* name;
  uint8_t kinds;  // CallKind bits
};

// Thrown inside a member: becomes Invoke's HRESULT; an exception text
// makes it DISP_E_EXCEPTION with that code in the EXCEPINFO; a position
// (index into the caller's reversed argument array) goes to puArgErr.
struct Refusal {
  HRESULT code;
  std::wstring text;
  int position = -1;
};

// Excel's own failures carry this code in their exception.
constexpr HRESULT kExcelRefused = static_cast<HRESULT>(0x800A03EC);
[[noreturn]] void Refuse(const std::wstring& text);

// Positional arguments in the caller's order (Invoke has them reversed).
class Args {
 public:
  Args(const DISPPARAMS* params, CallKind kind);
  size_t count() const { return count_; }
  // DISP_E_BADPARAMCOUNT outside [least, most].
  void Expect(size_t least, size_t most) const;
  // Given and not sent as "missing".
  bool Given(size_t i) const;
  const VARIANT& Raw(size_t i) const;
  int32_t Int(size_t i) const;
  double Real(size_t i) const;
  bool Bool(size_t i) const;
  std::wstring Text(size_t i) const;
  // An object argument (null allowed), or a type mismatch.
  IDispatch* Object(size_t i) const;
  // The value of a property put (position 0 in the caller's array).
  const VARIANT& Value() const { return *value_; }
  int32_t ValueInt() const;
  double ValueReal() const;
  bool ValueBool() const;
  std::wstring ValueText() const;
  // Index of argument i in the caller's reversed array.
  int position(size_t i) const { return static_cast<int>(params_->cArgs - 1 - i); }

 private:
  VARIANT Converted(size_t i, VARTYPE type) const;
  VARIANT ConvertedValue(VARTYPE type) const;
  const DISPPARAMS* params_;
  const VARIANT* value_ = nullptr;
  size_t count_ = 0;
};

// Objects alive in this module (DllCanUnloadNow).
extern std::atomic<long> g_liveObjects;

class DispatchObject : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

  // Our own object behind an interface pointer, or null for a foreign one.
  static DispatchObject* From(IUnknown* object);
  const wchar_t* typeName() const { return typeName_; }

 protected:
  DispatchObject(const wchar_t* typeName, const Member* members, size_t memberCount);
  virtual ~DispatchObject();
  // One call of a member of the table with the kind the caller used.
  virtual void Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) = 0;
  // Called once when the last reference goes, before the destructor.
  virtual void LastReleased() {}

 private:
  std::atomic<ULONG> references_{1};
  const wchar_t* typeName_;
  const Member* members_;
  size_t memberCount_;
};

// The call journal tests read, when switched on: one line a call,
// "Type.Member kind arguments", each argument as type:value.
void SetJournal(bool on);
std::wstring TakeJournal();

// Results.
void SetInt(VARIANT* result, int32_t value);
void SetReal(VARIANT* result, double value);
void SetBool(VARIANT* result, bool value);
void SetText(VARIANT* result, const std::wstring& value);
// Takes over the reference of a new object.
void SetObject(VARIANT* result, DispatchObject* object);

}  // namespace lvexcel
