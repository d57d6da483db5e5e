// Struct objects made field by field through the bridge, and sequences.
#include "sheet/otk/struct_values.h"

#include <comdef.h>

#include "sheet/otk/bridge.h"
#include "sheet/otk/object_model.h"

namespace otk {
namespace {

// Frees the working array on every path.
class SafeArrayHolder {
 public:
  explicit SafeArrayHolder(size_t count) {
    SAFEARRAYBOUND bound{static_cast<ULONG>(count), 0};
    array_ = SafeArrayCreate(VT_VARIANT, 1, &bound);
    if (!array_) RaiseNullPointer();
  }
  SafeArrayHolder(const SafeArrayHolder&) = delete;
  SafeArrayHolder& operator=(const SafeArrayHolder&) = delete;
  ~SafeArrayHolder() { SafeArrayDestroy(array_); }

  void Put(LONG index, const VARIANT& value) {
    CheckHResult(SafeArrayPutElement(array_, &index, const_cast<VARIANT*>(&value)));
  }
  // The finished array, copied into a VARIANT of its own.
  Variant CopyOut() const {
    Variant working;
    V_VT(&working) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&working) = array_;
    Variant result;
    HRESULT hr = VariantCopy(&result, &working);
    VariantInit(&working);  // the array stays ours
    CheckHResult(hr);
    return result;
  }

 private:
  SAFEARRAY* array_ = nullptr;
};

int ReadInt(IDispatch* object, const wchar_t* name) {
  return VariantToInt(DispatchGetByName(object, name));
}

short ReadShort(IDispatch* object, const wchar_t* name) {
  return VariantToShort(DispatchGetByName(object, name));
}

}  // namespace

DispatchRef MakePoint(ServiceManager serviceManager, const Point& point) {
  DispatchRef made = serviceManager.Bridge_GetStruct(L"com.sun.star.awt.Point");
  DispatchPutByName(made.get(), L"X", VI4(point.X));
  DispatchPutByName(made.get(), L"Y", VI4(point.Y));
  return made;
}

DispatchRef MakeSize(ServiceManager serviceManager, const Size& size) {
  DispatchRef made = serviceManager.Bridge_GetStruct(L"com.sun.star.awt.Size");
  DispatchPutByName(made.get(), L"Width", VI4(size.Width));
  DispatchPutByName(made.get(), L"Height", VI4(size.Height));
  return made;
}

DispatchRef MakeRectangle(ServiceManager serviceManager, const Rectangle& rectangle) {
  DispatchRef made = serviceManager.Bridge_GetStruct(L"com.sun.star.awt.Rectangle");
  DispatchPutByName(made.get(), L"X", VI4(rectangle.X));
  DispatchPutByName(made.get(), L"Y", VI4(rectangle.Y));
  DispatchPutByName(made.get(), L"Width", VI4(rectangle.Width));
  DispatchPutByName(made.get(), L"Height", VI4(rectangle.Height));
  return made;
}

DispatchRef MakeLineDash(ServiceManager serviceManager, const LineDash& dash) {
  DispatchRef made = serviceManager.Bridge_GetStruct(L"com.sun.star.drawing.LineDash");
  DispatchPutByName(made.get(), L"Style", VI4(dash.Style));
  DispatchPutByName(made.get(), L"Dots", VI2(dash.Dots));
  DispatchPutByName(made.get(), L"DotLen", VI4(dash.DotLen));
  DispatchPutByName(made.get(), L"Dashes", VI2(dash.Dashes));
  DispatchPutByName(made.get(), L"DashLen", VI4(dash.DashLen));
  DispatchPutByName(made.get(), L"Distance", VI4(dash.Distance));
  return made;
}

DispatchRef MakePropertyValue(ServiceManager serviceManager, const std::wstring& name,
                              const VARIANT& value) {
  DispatchRef made = serviceManager.Bridge_GetStruct(L"com.sun.star.beans.PropertyValue");
  DispatchPutByName(made.get(), L"Name", VStr(name));
  DispatchPutByName(made.get(), L"Value", value);
  return made;
}

Point ReadPoint(ServiceManager, IDispatch* point) {
  Point result;
  result.X = ReadInt(point, L"X");
  result.Y = ReadInt(point, L"Y");
  return result;
}

Size ReadSize(ServiceManager, IDispatch* size) {
  Size result;
  result.Width = ReadInt(size, L"Width");
  result.Height = ReadInt(size, L"Height");
  return result;
}

Rectangle ReadRectangle(ServiceManager, IDispatch* rectangle) {
  Rectangle result;
  result.X = ReadInt(rectangle, L"X");
  result.Y = ReadInt(rectangle, L"Y");
  result.Width = ReadInt(rectangle, L"Width");
  result.Height = ReadInt(rectangle, L"Height");
  return result;
}

LineDash ReadLineDash(ServiceManager, IDispatch* dash) {
  LineDash result;
  result.Style = ReadInt(dash, L"Style");
  result.Dots = ReadShort(dash, L"Dots");
  result.DotLen = ReadInt(dash, L"DotLen");
  result.Dashes = ReadShort(dash, L"Dashes");
  result.DashLen = ReadInt(dash, L"DashLen");
  result.Distance = ReadInt(dash, L"Distance");
  return result;
}

Variant MakePropertyValueSequence(ServiceManager serviceManager, const PropertyValues& values) {
  SafeArrayHolder array(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    DispatchRef made = MakePropertyValue(serviceManager, values[i].Name, values[i].Value);
    array.Put(static_cast<LONG>(i), VObj(made.get()));
  }
  return array.CopyOut();
}

Variant MakeVariantSequence(const std::vector<Variant>& values) {
  SafeArrayHolder array(values.size());
  for (size_t i = 0; i < values.size(); ++i) array.Put(static_cast<LONG>(i), values[i]);
  return array.CopyOut();
}

}  // namespace otk
