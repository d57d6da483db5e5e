// Client-side records of the suite's point, size, rectangle, line dash and
// property-value structs, and the functions that turn them into struct
// objects of the bridge and back; sequences as zero-based arrays of
// VARIANTs. These functions are the only place the records meet the bridge.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sheet/otk/com_values.h"

namespace otk {

class ServiceManager;

struct Point {
  int X = 0;
  int Y = 0;
};

struct Size {
  int Width = 0;
  int Height = 0;
};

struct Rectangle {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

struct LineDash {
  int Style = 0;  // the suite's dash-style code
  short Dots = 0;
  int DotLen = 0;
  short Dashes = 0;
  int DashLen = 0;
  int Distance = 0;
};

// One entry of a property list (com.sun.star.beans.PropertyValue).
struct PropertyValue {
  PropertyValue() = default;
  PropertyValue(std::wstring name, Variant value) : Name(std::move(name)), Value(std::move(value)) {}
  std::wstring Name;
  Variant Value;
};
using PropertyValues = std::vector<PropertyValue>;

// One field of a struct as it is put: its name and its value.
using StructField = std::pair<const wchar_t*, Variant>;

// A new struct of the full type name with the fields put one by one, in the
// order given; a failing put names the field. The caller owns the reference.
DispatchRef MakeStruct(const ServiceManager& serviceManager, const std::wstring& typeName,
                       const std::vector<StructField>& fields);

// Each returns the new struct object with one reference owned by the caller.
DispatchRef MakePoint(ServiceManager serviceManager, const Point& point);
DispatchRef MakeSize(ServiceManager serviceManager, const Size& size);
DispatchRef MakeRectangle(ServiceManager serviceManager, const Rectangle& rectangle);
DispatchRef MakeLineDash(ServiceManager serviceManager, const LineDash& dash);
DispatchRef MakePropertyValue(ServiceManager serviceManager, const std::wstring& name,
                              const VARIANT& value);

// Fields of another variant type raise "false condition" (no widening).
Point ReadPoint(ServiceManager serviceManager, IDispatch* point);
Size ReadSize(ServiceManager serviceManager, IDispatch* size);
Rectangle ReadRectangle(ServiceManager serviceManager, IDispatch* rectangle);
LineDash ReadLineDash(ServiceManager serviceManager, IDispatch* dash);

// VT_ARRAY | VT_VARIANT, one dimension, lower bound 0; an empty list gives
// an empty array, never an absent value.
Variant MakePropertyValueSequence(ServiceManager serviceManager, const PropertyValues& values);
Variant MakeVariantSequence(const std::vector<Variant>& values);

}  // namespace otk
