// Named accessors of the property groups.
#include "sheet/otk/property_groups.h"

namespace otk {

// Maps each accessor to one property by its literal name and passes the value to the typed
// property functions. The accessors are const because they change the remote object and not the
// wrapper. Groups combined in one class share a virtual PropertySet, so their accessors reach the
// same object.
void TextProperties::setTextHorizontalAdjust(int value) const {
  SetIntProperty(*this, L"TextHorizontalAdjust", value);
}
void TextProperties::setTextVerticalAdjust(int value) const {
  SetIntProperty(*this, L"TextVerticalAdjust", value);
}

void LineProperties::setLineStyle(int value) const { SetIntProperty(*this, L"LineStyle", value); }
void LineProperties::setLineColor(int value) const { SetIntProperty(*this, L"LineColor", value); }
void LineProperties::setLineWidth(int value) const { SetIntProperty(*this, L"LineWidth", value); }
void LineProperties::setLineDash(const LineDash& dash) const {
  // made holds the struct until the property call has finished. The dash shows only while
  // LineStyle is set to the dashed style.
  DispatchRef made = MakeLineDash(getServiceManager(), dash);
  SetObjectProperty(*this, L"LineDash", made.get());
}
void LineProperties::setLineStartName(const std::wstring& name) const {
  SetStringProperty(*this, L"LineStartName", name);
}
void LineProperties::setLineEndName(const std::wstring& name) const {
  SetStringProperty(*this, L"LineEndName", name);
}

void FillProperties::setFillStyle(int value) const { SetIntProperty(*this, L"FillStyle", value); }
void FillProperties::setFillColor(int value) const { SetIntProperty(*this, L"FillColor", value); }

// The angle is in hundredths of a degree, so 4500 turns the object by 45 degrees.
void RotationDescriptor::setRotateAngle(int value) const {
  SetIntProperty(*this, L"RotateAngle", value);
}

void CellProperties::setRotateAngle(int value) const {
  SetIntProperty(*this, L"RotateAngle", value);
}
void CellProperties::setHoriJustify(int value) const {
  SetIntProperty(*this, L"HoriJustify", value);
}
void CellProperties::setVertJustify(int value) const {
  SetIntProperty(*this, L"VertJustify", value);
}
// A cell without a background colour gives -1, which must not be split into red, green and blue.
int CellProperties::getCellBackColor() const { return GetIntProperty(*this, L"CellBackColor"); }
bool CellProperties::getIsTextWrapped() const { return GetBoolProperty(*this, L"IsTextWrapped"); }
// The cell takes the struct by value: changing borderLine afterwards has no effect until it is set
// again.
void CellProperties::setTopBorder(IDispatch* borderLine) const {
  SetObjectProperty(*this, L"TopBorder", borderLine);
}
void CellProperties::setBottomBorder(IDispatch* borderLine) const {
  SetObjectProperty(*this, L"BottomBorder", borderLine);
}
void CellProperties::setLeftBorder(IDispatch* borderLine) const {
  SetObjectProperty(*this, L"LeftBorder", borderLine);
}
void CellProperties::setRightBorder(IDispatch* borderLine) const {
  SetObjectProperty(*this, L"RightBorder", borderLine);
}

}  // namespace otk
