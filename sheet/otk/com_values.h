// Owning holders of the two COM values the office-suite toolkit passes
// around: a counted IDispatch reference and a VARIANT. They only manage
// lifetime; every conversion with type checks lives in bridge.h.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <utility>

namespace otk {

// One counted reference to an automation object (or none).
class DispatchRef {
 public:
  DispatchRef() = default;
  // Adopts a reference the caller already owns.
  static DispatchRef Adopt(IDispatch* object) {
    DispatchRef ref;
    ref.object_ = object;
    return ref;
  }
  // Takes a reference of its own.
  static DispatchRef Share(IDispatch* object) {
    if (object) object->AddRef();
    return Adopt(object);
  }
  DispatchRef(const DispatchRef& other) : object_(other.object_) {
    if (object_) object_->AddRef();
  }
  DispatchRef(DispatchRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  DispatchRef& operator=(DispatchRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~DispatchRef() { Reset(); }

  IDispatch* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Hands the reference over to the caller.
  IDispatch* Detach() { return std::exchange(object_, nullptr); }
  void Reset() {
    if (IDispatch* object = std::exchange(object_, nullptr)) object->Release();
  }

 private:
  IDispatch* object_ = nullptr;
};

// A VARIANT that clears itself; copies go through VariantCopy.
class Variant : public VARIANT {
 public:
  Variant() { VariantInit(this); }
  Variant(const Variant& other);
  explicit Variant(const VARIANT& other);
  Variant(Variant&& other) noexcept {
    *static_cast<VARIANT*>(this) = other;
    VariantInit(&other);
  }
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant() { VariantClear(this); }

  void Clear() { VariantClear(this); }
  VARTYPE type() const { return vt; }
};

// Argument values, built as the bridge sends them. A text that cannot be
// allocated raises a COM error with E_OUTOFMEMORY.
Variant VStr(const std::wstring& text);
Variant VBool(bool value);   // VT_BOOL, -1 or 0
Variant VI2(short value);
Variant VI4(int value);
Variant VUI1(BYTE value);
Variant VR8(double value);
// VT_DISPATCH holding its own reference; a null object gives a null value.
Variant VObj(IDispatch* object);

}  // namespace otk
