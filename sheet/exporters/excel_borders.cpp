/*
 * Turns a border change into a single property put on an Excel object. The three setters move
 * their reference and value into one helper, which refuses null before the put; the reset fetches
 * its border by index and ends in the line-style setter.
 */
#include "sheet/exporters/excel_borders.h"

#include <comdef.h>

#include "sheet/exporters/dispatch_members.h"

namespace tblx {

namespace {

void PutBorderProperty(DispatchRef border, Variant value, DISPID id) {
  if (!border) throw _com_error(E_POINTER);
  ExcelPut(border.get(), id, value);
}

}  // namespace

void SetExcelBorderColor(DispatchRef border, Variant value) {
  PutBorderProperty(std::move(border), std::move(value), kColor);
}

void SetExcelBorderLineStyle(DispatchRef border, Variant value) {
  PutBorderProperty(std::move(border), std::move(value), kLineStyle);
}

void SetExcelBorderWeight(DispatchRef border, Variant value) {
  PutBorderProperty(std::move(border), std::move(value), kWeight);
}

void ExcelBorderReset::Apply() const {
  if (!range_) throw _com_error(E_POINTER);
  // Declared outside the block so that the border outlives the collection it came from.
  DispatchRef border;
  {
    DispatchRef borders = ExcelGetObject(range_.get(), kBorders);
    border = ExcelGetObject(borders.get(), kItem, {otk::VI4(index_)});
  }  // the collection goes before the put
  SetExcelBorderLineStyle(std::move(border), otk::VI4(kLineStyleNone));
}

}  // namespace tblx
