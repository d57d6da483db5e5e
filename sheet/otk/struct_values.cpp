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
  // Makes a one-dimensional array of count empty VARIANTs. A count of 0 is valid and gives an
  // array without elements.
  explicit SafeArrayHolder(size_t count) {
    // The second member is the lower bound: a count of 3 gives the indices 0 to 2.
    SAFEARRAYBOUND bound{static_cast<ULONG>(count), 0};
    array_ = SafeArrayCreate(VT_VARIANT, 1, &bound);
    // SafeArrayCreate reports failure by a null result alone, so it is turned into an exception
    // here and the other methods can rely on a valid array.
    if (!array_) RaiseNullPointer();
  }
  // A copied holder would destroy the same array a second time.
  SafeArrayHolder(const SafeArrayHolder&) = delete;
  SafeArrayHolder& operator=(const SafeArrayHolder&) = delete;
  // Destroying the array also clears its VARIANTs, which releases the references held by object
  // elements.
  ~SafeArrayHolder() { SafeArrayDestroy(array_); }

  // SafeArrayPutElement stores a copy and adds a reference for an object, so the caller keeps and
  // frees its own value. An index outside the bounds comes back as a failed HRESULT and is raised.
  // The cast is needed because the API takes a non-const pointer.
  void Put(LONG index, const VARIANT& value) {
    CheckHResult(SafeArrayPutElement(array_, &index, const_cast<VARIANT*>(&value)));
  }
  // The finished array, copied into a VARIANT of its own.
  Variant CopyOut() const {
    // Borrows the array without copying it, just to give VariantCopy a source; the real copy,
    // elements included, lands in result.
    Variant working;
    V_VT(&working) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&working) = array_;
    Variant result;
    HRESULT hr = VariantCopy(&result, &working);
    VariantInit(&working);  // the array stays ours
    // Checked after working has been emptied: an exception while it still named the array would
    // let both its cleanup and the holder free the same memory.
    CheckHResult(hr);
    return result;
  }

 private:
  SAFEARRAY* array_ = nullptr;
};

int ReadInt(IDispatch* object, const wchar_t* name) {
  return VariantToInt(DispatchGetByName(object, name));
}

// Needed beside ReadInt because the suite's short fields arrive as 16-bit values, which the strict
// integer conversion would reject.
short ReadShort(IDispatch* object, const wchar_t* name) {
  return VariantToShort(DispatchGetByName(object, name));
}

}  // namespace

// The common path of the Make functions below. If a put raises, the half-filled struct is released
// through the local reference and the caller gets nothing.
DispatchRef MakeStruct(const ServiceManager& serviceManager, const std::wstring& typeName,
                       const std::vector<StructField>& fields) {
  DispatchRef made = serviceManager.Bridge_GetStruct(typeName);
  for (const auto& [name, value] : fields) DispatchPutByName(made.get(), name, value);
  return made;
}

DispatchRef MakePoint(ServiceManager serviceManager, const Point& point) {
  return MakeStruct(serviceManager, L"com.sun.star.awt.Point",
                    {{L"X", VI4(point.X)}, {L"Y", VI4(point.Y)}});
}

DispatchRef MakeSize(ServiceManager serviceManager, const Size& size) {
  return MakeStruct(serviceManager, L"com.sun.star.awt.Size",
                    {{L"Width", VI4(size.Width)}, {L"Height", VI4(size.Height)}});
}

DispatchRef MakeRectangle(ServiceManager serviceManager, const Rectangle& rectangle) {
  return MakeStruct(serviceManager, L"com.sun.star.awt.Rectangle",
                    {{L"X", VI4(rectangle.X)},
                     {L"Y", VI4(rectangle.Y)},
                     {L"Width", VI4(rectangle.Width)},
                     {L"Height", VI4(rectangle.Height)}});
}

// Dots and Dashes are 16-bit in the suite's struct and the rest go as 32-bit values. ReadLineDash
// mirrors this choice field by field, so change both together.
DispatchRef MakeLineDash(ServiceManager serviceManager, const LineDash& dash) {
  return MakeStruct(serviceManager, L"com.sun.star.drawing.LineDash",
                    {{L"Style", VI4(dash.Style)},
                     {L"Dots", VI2(dash.Dots)},
                     {L"DotLen", VI4(dash.DotLen)},
                     {L"Dashes", VI2(dash.Dashes)},
                     {L"DashLen", VI4(dash.DashLen)},
                     {L"Distance", VI4(dash.Distance)}});
}

// The value may be of any variant type and is copied into the field list. The struct's other
// fields, Handle and State, keep the defaults the bridge gave them.
DispatchRef MakePropertyValue(ServiceManager serviceManager, const std::wstring& name,
                              const VARIANT& value) {
  return MakeStruct(serviceManager, L"com.sun.star.beans.PropertyValue",
                    {{L"Name", VStr(name)}, {L"Value", Variant(value)}});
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

// Turns each entry into a struct object and stores it at the entry's own index, so two entries
// fill the elements 0 and 1 in the order given.
Variant MakePropertyValueSequence(ServiceManager serviceManager, const PropertyValues& values) {
  SafeArrayHolder array(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    DispatchRef made = MakePropertyValue(serviceManager, values[i].Name, values[i].Value);
    // The array element takes its own reference, so the struct survives when made goes out of
    // scope at the end of the pass.
    array.Put(static_cast<LONG>(i), VObj(made.get()));
  }
  return array.CopyOut();
}

// The values go in with the types they have, and one list may mix them; nothing is converted to a
// common type.
Variant MakeVariantSequence(const std::vector<Variant>& values) {
  SafeArrayHolder array(values.size());
  for (size_t i = 0; i < values.size(); ++i) array.Put(static_cast<LONG>(i), values[i]);
  return array.CopyOut();
}

}  // namespace otk
