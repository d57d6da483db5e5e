// The Excel back end: the current cell, its content type, typed values and
// the blocks of the cell arrays, each block in one Value call.
#include <comdef.h>

#include <cmath>

#include "sheet/exporters/dispatch_members.h"
#include "sheet/exporters/office_automation.h"
#include "sheet/spreadsheet/excel_policy.h"
#include "sheet/spreadsheet/export_error.h"

namespace tblx {
namespace {

// Reads and writes the current cell and rectangular blocks of the current sheet through late-bound
// Excel calls. Callers count columns and rows from 0 and Excel from 1, so the position methods
// shift by one. SetCurCell picks the cell that the typed getters and setters work on, and without
// one they return false. Getters wrap the raw value as a one-cell array and leave conversion to
// the cell array readers, while value setters build a variant for PutValue. Blocks need only a
// current sheet.
bool IsTimeFormat(const std::wstring& format) {
  return format.find(L"h:") != std::wstring::npos || format.find(L"H:") != std::wstring::npos ||
         format.find(L"AM/PM") != std::wstring::npos;
}

// A one-cell array around a value, so that the typed reads of the cell
// arrays convert it.
CellArray SingleCell(const VARIANT& value) {
  CellArray array;
  array.cx = array.cy = 1;
  array.values = MakeCellBlock(1, 1);
  HRESULT hr = VariantCopy(&array.values[0][0], const_cast<VARIANT*>(&value));
  if (FAILED(hr)) throw _com_error(hr);
  return array;
}

// Without a NUL, find gives npos and substr returns the whole text.
std::wstring UpToNul(const std::wstring& text) { return text.substr(0, text.find(L'\0')); }

}  // namespace

// For example, 0.5 is a time under "h:mm" but a double under "General", and 1.5 is a double under
// either. Empty cells, error values and other unlisted variants give kContentNone.
int ExcelContentType(const VARIANT& value, const std::wstring& numberFormat) {
  switch (value.vt) {
    case VT_I2: case VT_I4: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_INT: case VT_UINT:
      return kContentInt;
    case VT_R8:
      if (value.dblVal >= 0 && value.dblVal <= 1 && IsTimeFormat(numberFormat)) return kContentTime;
      return kContentDouble;
    case VT_R4: case VT_CY: case VT_DECIMAL:
      return kContentDouble;
    case VT_DATE: {
      double whole = 0;
      // The fraction of a date variant is its time of day: 45000.5 is a timestamp, 45000.0 a plain
      // date.
      return std::modf(value.date, &whole) > 0 ? kContentTimestamp : kContentDate;
    }
    case VT_BSTR: case VT_LPSTR: case VT_LPWSTR:
      return kContentText;
    case VT_BOOL:
      return kContentBool;
    default:
      return kContentNone;
  }
}

// The last cell is inclusive, so x + cx needs no further shift: x = 2 and cx = 3 cover Excel's
// columns 3 to 5.
DispatchRef MsExcelSpreadSheetPolicy::AreaRange(int x, int y, int cx, int cy) const {
  if (!currentSheet_) return {};
  DispatchRef cells = ExcelGetObject(currentSheet_.get(), kCells);
  DispatchRef first = GetCell(cells, x + 1, y + 1);
  DispatchRef last = GetCell(cells, x + cx, y + cy);
  return ExcelGetObject(currentSheet_.get(), kRange, {otk::VObj(first.get()), otk::VObj(last.get())});
}

bool MsExcelSpreadSheetPolicy::GetCurCell(int* x, int* y) {
  if (!currentCell_) return false;
  *x = ExcelGetAs(currentCell_.get(), kColumn, VT_I4).lVal - 1;
  *y = ExcelGetAs(currentCell_.get(), kRow, VT_I4).lVal - 1;
  return true;
}

bool MsExcelSpreadSheetPolicy::SetCurCell(int x, int y) {
  if (!currentSheet_) return false;
  DispatchRef cells = ExcelGetObject(currentSheet_.get(), kCells);
  // Excel's Item takes the row before the column, the reverse of this method's x, y order.
  Variant item = ExcelCall(cells.get(), 170, kGet, {otk::VI4(y + 1), otk::VI4(x + 1)});
  if (item.vt != VT_DISPATCH && item.vt != VT_UNKNOWN) {
    // Converts into a separate variant, so that item is still intact for the second try as
    // IUnknown when the first one fails.
    Variant object;
    if (FAILED(VariantChangeType(&object, &item, 0, VT_DISPATCH)) || !object.pdispVal) {
      object = Variant();
      HRESULT hr = VariantChangeType(&object, &item, 0, VT_UNKNOWN);
      if (FAILED(hr)) throw _com_error(hr);
    }
    item = std::move(object);
  }
  // The old cell is dropped before the new one is queried, so a failed query never leaves the
  // previous cell current.
  currentCell_.Reset();
  IUnknown* unknown = item.vt == VT_DISPATCH ? item.pdispVal : item.punkVal;
  IDispatch* cell = nullptr;
  if (unknown && SUCCEEDED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&cell))))
    currentCell_ = DispatchRef::Adopt(cell);
  return true;
}

// Has no check of its own: callers make sure that currentCell_ is set.
Variant MsExcelSpreadSheetPolicy::CurrentValue() const {
  return ExcelCall(currentCell_.get(), kValue, kGet);
}

int MsExcelSpreadSheetPolicy::GetContentType() {
  if (!currentCell_) return kContentNone;
  // Formulas are tested first because Value returns their result, which would otherwise be
  // classified as an ordinary number or text.
  if (ExcelGetAs(currentCell_.get(), kHasFormula, VT_BOOL).boolVal == VARIANT_TRUE) return kContentFormula;
  Variant value = CurrentValue();
  std::wstring format;
  // Only a double from 0 to 1 can be taken for a time, so other values are spared the extra call
  // for the number format.
  if (value.vt == VT_R8 && value.dblVal >= 0 && value.dblVal <= 1) {
    Variant text = ExcelGetAs(currentCell_.get(), kNumberFormat, VT_BSTR);
    if (text.bstrVal) format.assign(text.bstrVal, SysStringLen(text.bstrVal));
  }
  return ExcelContentType(value, format);
}

bool MsExcelSpreadSheetPolicy::GetText(std::wstring* out) {
  if (!currentCell_) return false;
  return ReadCellText(SingleCell(CurrentValue()), out);
}

bool MsExcelSpreadSheetPolicy::GetInt(int* out) {
  if (!currentCell_) return false;
  return ReadCellInt(SingleCell(CurrentValue()), out);
}

bool MsExcelSpreadSheetPolicy::GetDouble(double* out) {
  if (!currentCell_) return false;
  return ReadCellDouble(SingleCell(CurrentValue()), out);
}

bool MsExcelSpreadSheetPolicy::GetDate(ss_date* out) {
  if (!currentCell_) return false;
  return ReadCellDate(SingleCell(CurrentValue()), out);
}

bool MsExcelSpreadSheetPolicy::GetTime(ss_time* out) {
  if (!currentCell_) return false;
  return ReadCellTime(SingleCell(CurrentValue()), out);
}

bool MsExcelSpreadSheetPolicy::GetTimestamp(ss_timestamp* out) {
  if (!currentCell_) return false;
  return ReadCellTimestamp(SingleCell(CurrentValue()), out);
}

bool MsExcelSpreadSheetPolicy::GetBool(bool* out) {
  if (!currentCell_) return false;
  return ReadCellBool(SingleCell(CurrentValue()), out);
}

bool MsExcelSpreadSheetPolicy::GetFormula(std::wstring* out) {
  if (!currentCell_) return false;
  Variant text = ExcelGetAs(currentCell_.get(), kFormula, VT_BSTR);
  *out = text.bstrVal ? UpToNul(std::wstring(text.bstrVal, SysStringLen(text.bstrVal))) : std::wstring();
  return true;
}

bool MsExcelSpreadSheetPolicy::PutValue(const VARIANT& value) {
  if (!currentCell_) return false;
  ExcelPut(currentCell_.get(), kValue, value);
  return true;
}

bool MsExcelSpreadSheetPolicy::SetText(const std::wstring& value) { return PutValue(otk::VStr(UpToNul(value))); }
bool MsExcelSpreadSheetPolicy::SetInt(int value) { return PutValue(otk::VI4(value)); }
bool MsExcelSpreadSheetPolicy::SetDouble(double value) { return PutValue(otk::VR8(value)); }
bool MsExcelSpreadSheetPolicy::SetBool(bool value) { return PutValue(otk::VBool(value)); }

bool MsExcelSpreadSheetPolicy::SetDate(const ss_date& value) {
  Variant v;
  // A date that can't be converted returns false before anything is written, so the cell keeps its
  // old content. SetTime and SetTimestamp work the same way.
  if (!currentCell_ || !DateToVariant(value, v)) return false;
  return PutValue(v);
}

bool MsExcelSpreadSheetPolicy::SetTime(const ss_time& value) {
  Variant v;
  if (!currentCell_ || !TimeToVariant(value, v)) return false;
  return PutValue(v);
}

bool MsExcelSpreadSheetPolicy::SetTimestamp(const ss_timestamp& value) {
  Variant v;
  if (!currentCell_ || !TimestampToVariant(value, v)) return false;
  return PutValue(v);
}

bool MsExcelSpreadSheetPolicy::SetFormula(const std::wstring& formula) {
  if (!currentCell_) return false;
  ExcelPut(currentCell_.get(), kFormula, otk::VStr(formula));
  return true;
}

// Returns rows of cells, outer index row, inner index column. Without a current sheet, or when
// Excel's answer isn't a two-dimensional variant array, the block is empty.
CellBlock MsExcelSpreadSheetPolicy::ReadBlock(int x, int y, int cx, int cy) {
  DispatchRef area = AreaRange(x, y, cx, cy);
  if (!area) return {};
  Variant value = ExcelCall(area.get(), kValue, kGet);
  if (value.vt != (VT_ARRAY | VT_VARIANT) || !value.parray) return {};
  SAFEARRAY* array = value.parray;
  if (SafeArrayGetDim(array) != 2) return {};
  LONG low[2] = {}, high[2] = {};
  // SAFEARRAY dimensions are numbered from 1: dimension 1 holds the rows, dimension 2 the columns.
  // The bounds are queried, so the loops don't depend on where the array starts.
  for (UINT d = 0; d < 2; ++d) {
    ThrowIfFailed(SafeArrayGetLBound(array, d + 1, &low[d]));
    ThrowIfFailed(SafeArrayGetUBound(array, d + 1, &high[d]));
  }
  CellBlock block;
  for (LONG r = low[0]; r <= high[0]; ++r) {
    CellRow row(static_cast<size_t>(high[1] - low[1] + 1));
    for (LONG c = low[1]; c <= high[1]; ++c) {
      LONG index[2] = {r, c};
      ThrowIfFailed(SafeArrayGetElement(array, index, &row[c - low[1]]));
    }
    block.push_back(std::move(row));
  }
  return block;
}

// The array has the size of the area, not of the block. Cells the block lacks stay empty variants
// and are written as such, while a surplus cell fails on its index: with cx = 2, a third cell in a
// row asks for column 3 of 2.
bool MsExcelSpreadSheetPolicy::WriteBlock(int x, int y, int cx, int cy, const CellBlock& block) {
  DispatchRef area = AreaRange(x, y, cx, cy);
  if (!area) return false;
  // Each bound is an element count followed by the lower index, so both dimensions start at 1, as
  // i and j do.
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(cy), 1}, {static_cast<ULONG>(cx), 1}};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!array) throw CellWriteFailure{E_OUTOFMEMORY};
  Variant value;
  value.vt = VT_ARRAY | VT_VARIANT;
  value.parray = array;  // freed with value
  HRESULT hr = SafeArrayLock(array);
  if (FAILED(hr)) throw CellWriteFailure{hr};
  try {
    LONG i = 1;
    for (const CellRow& row : block) {
      LONG j = 1;
      for (const tblx::CellValue& cell : row) {
        LONG index[2] = {i, j++};
        // SafeArrayPutElement stores a copy, so the caller's block keeps its own values.
        ThrowIfFailed(SafeArrayPutElement(array, index, const_cast<tblx::CellValue*>(&cell)));
      }
      ++i;
    }
  } catch (...) {
    // A locked SAFEARRAY can't be destroyed, so it must be unlocked before the exception unwinds
    // value, which frees it.
    SafeArrayUnlock(array);
    throw;
  }
  SafeArrayUnlock(array);
  ExcelPut(area.get(), kValue, value);
  return true;
}

}  // namespace tblx
