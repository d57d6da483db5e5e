// Lifetime of VARIANT values and the argument makers.
#include "sheet/otk/com_values.h"

#include <comdef.h>

namespace otk {

// Gives VARIANT the behaviour of a C++ value: copying duplicates the content through VariantCopy,
// moving hands the bits over, and a failed copy is thrown as _com_error. The maker functions set a
// type tag and the matching payload on an empty value. What they return owns its string or object
// reference, which the destructor's VariantClear later frees or releases.
Variant::Variant(const Variant& other) {
  // VariantCopy clears its destination first, so this raw memory must already be a valid empty
  // VARIANT.
  VariantInit(this);
  HRESULT hr = VariantCopy(this, const_cast<VARIANT*>(static_cast<const VARIANT*>(&other)));
  if (FAILED(hr)) throw _com_error(hr);
}

Variant::Variant(const VARIANT& other) {
  VariantInit(this);
  HRESULT hr = VariantCopy(this, const_cast<VARIANT*>(static_cast<const VARIANT*>(&other)));
  if (FAILED(hr)) throw _com_error(hr);
}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    HRESULT hr = VariantCopy(this, const_cast<VARIANT*>(static_cast<const VARIANT*>(&other)));  // clears this first
    if (FAILED(hr)) throw _com_error(hr);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    VariantClear(this);
    *static_cast<VARIANT*>(this) = other;
    // The bits now belong to this object. Marking the source empty keeps its destructor from
    // freeing the same string or reference again.
    VariantInit(&other);
  }
  return *this;
}

Variant VStr(const std::wstring& text) {
  Variant v;
  // Copies by length, so embedded null characters survive.
  BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!copy) throw _com_error(E_OUTOFMEMORY);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = copy;
  return v;
}

Variant VBool(bool value) {
  Variant v;
  V_VT(&v) = VT_BOOL;
  V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

Variant VI2(short value) {
  Variant v;
  V_VT(&v) = VT_I2;
  V_I2(&v) = value;
  return v;
}

Variant VI4(int value) {
  Variant v;
  V_VT(&v) = VT_I4;
  V_I4(&v) = value;
  return v;
}

Variant VUI1(BYTE value) {
  Variant v;
  V_VT(&v) = VT_UI1;
  V_UI1(&v) = value;
  return v;
}

Variant VR8(double value) {
  Variant v;
  V_VT(&v) = VT_R8;
  V_R8(&v) = value;
  return v;
}

Variant VObj(IDispatch* object) {
  Variant v;
  V_VT(&v) = VT_DISPATCH;
  V_DISPATCH(&v) = object;
  // Balances the Release that VariantClear performs for VT_DISPATCH.
  if (object) object->AddRef();
  return v;
}

}  // namespace otk
