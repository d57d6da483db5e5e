// CellValue, the typed reads of a block cell and the VT_DATE conversions.
#include "sheet/spreadsheet/cell_values.h"

#include <comdef.h>

#include <cstring>
#include <cwchar>

#include "sheet/tasks/number_text.h"

namespace tblx {
namespace {

// Turns the current cell of an in-memory block into typed values and writes typed values back as
// VARIANTs that own their contents. A read first finds the cell; text meant for a number or a date
// record goes to the lenient parsers, and what they decline is coerced by OLE Automation on a
// private copy, so reading leaves the block unchanged. Dates pass through SYSTEMTIME both ways. An
// absent cell or a date the platform refuses answers false, a failed copy or coercion throws
// _com_error, and text that cannot be allocated throws CellWriteFailure.
void RaiseIfFailed(HRESULT hr) {
  if (FAILED(hr)) throw _com_error(hr);
}

// The current cell of the array in its block, or null where the block the
// back end delivered is shorter or narrower than the array.
const VARIANT* FindCell(const CellArray& array) {
  // Tested before the casts, because -1 as size_t would become a huge index.
  if (array.row < 0 || array.column < 0) return nullptr;
  size_t row = static_cast<size_t>(array.row), column = static_cast<size_t>(array.column);
  // The column is checked against its own row, since rows may differ in length.
  if (row >= array.values.size() || column >= array.values[row].size()) return nullptr;
  return &array.values[row][column];
}

// A private copy of the cell coerced to type (skipped when it already has
// it): no flags, the user's default locale; a refusal raises its COM error.
CellValue Coerced(const VARIANT& cell, VARTYPE type) {
  CellValue copy;
  // The conversion below works in place, so it needs a copy; on the block's own cell it would
  // destroy the value as delivered.
  RaiseIfFailed(VariantCopy(&copy, const_cast<VARIANT*>(&cell)));
  if (copy.vt != type) RaiseIfFailed(VariantChangeTypeEx(&copy, &copy, LOCALE_USER_DEFAULT, 0, type));
  return copy;
}

// False means that the date is out of range for SYSTEMTIME; a cell that cannot become a VT_DATE at
// all throws from Coerced instead.
bool ToSystemTime(const VARIANT& cell, SYSTEMTIME& time) {
  CellValue date = Coerced(cell, VT_DATE);
  return VariantTimeToSystemTime(date.date, &time) != 0;
}

bool FromSystemTime(const SYSTEMTIME& time, VARIANT& slot) {
  double value = 0;
  if (!SystemTimeToVariantTime(const_cast<SYSTEMTIME*>(&time), &value)) return false;
  // Cleared only after the conversion has succeeded, so a refused time leaves the old value in the
  // slot.
  VariantClear(&slot);
  slot.vt = VT_DATE;
  slot.date = value;
  return true;
}

// SYSTEMTIME fields are 16 bits wide: a record field keeps its low 16 bits.
WORD Low16(int value) { return static_cast<WORD>(value); }

// The caller must know that the cell is a VT_BSTR, as bstrVal shares its storage with the other
// values. A null BSTR reads as empty text, and text ends at its first NUL.
std::wstring TextOf(const VARIANT& cell) { return cell.bstrVal ? std::wstring(cell.bstrVal) : std::wstring(); }

// The text parser gets the first try at a VT_BSTR; when it declines, the same cell goes on to
// fromVariant, which may still succeed under the user's locale or throw.
template <typename Record, typename Picture, typename FromVariant>
bool ReadCellRecord(const CellArray& array, Record* out, Picture picture, FromVariant fromVariant) {
  const VARIANT* cell = FindCell(array);
  if (!cell) return false;
  if (cell->vt == VT_BSTR && picture(TextOf(*cell), *out)) return true;
  return fromVariant(*cell, out);
}

}  // namespace

CellValue::CellValue(const CellValue& other) {
  // VariantCopy clears its destination first, so this must already be a valid empty VARIANT.
  VariantInit(this);
  RaiseIfFailed(VariantCopy(this, const_cast<CellValue*>(&other)));
}

CellValue& CellValue::operator=(const CellValue& other) {
  if (this != &other) RaiseIfFailed(VariantCopy(this, const_cast<CellValue*>(&other)));
  return *this;
}

CellValue::CellValue(CellValue&& other) noexcept {
  std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&other), sizeof(VARIANT));
  // Emptying the source leaves one owner; otherwise both destructors would free the same BSTR.
  VariantInit(&other);
}

CellValue& CellValue::operator=(CellValue&& other) noexcept {
  if (this != &other) {
    // The bytes are overwritten next, so the old contents must be freed here or they would leak.
    VariantClear(this);
    std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&other), sizeof(VARIANT));
    VariantInit(&other);
  }
  return *this;
}

// Both sizes must not be negative, because the cast to size_t would ask for an enormous vector.
CellBlock MakeCellBlock(int cx, int cy) {
  CellBlock block(static_cast<size_t>(cy));
  for (CellRow& row : block) row.resize(static_cast<size_t>(cx));
  return block;
}

bool VariantToDate(const VARIANT& cell, ss_date* out) {
  SYSTEMTIME t{};
  if (!ToSystemTime(cell, t)) return false;
  *out = ss_date{t.wYear, t.wMonth, t.wDay};
  return true;
}

bool VariantToTime(const VARIANT& cell, ss_time* out) {
  SYSTEMTIME t{};
  if (!ToSystemTime(cell, t)) return false;
  *out = ss_time{t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
  return true;
}

bool VariantToTimestamp(const VARIANT& cell, ss_timestamp* out) {
  SYSTEMTIME t{};
  if (!ToSystemTime(cell, t)) return false;
  *out = ss_timestamp{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
  return true;
}

bool TimestampToVariant(const ss_timestamp& value, VARIANT& slot) {
  SYSTEMTIME t{};
  // Narrowing happens before the platform checks the fields: a month of 65537 arrives as 1, and -1
  // arrives as 65535.
  t.wYear = Low16(value.year);
  t.wMonth = Low16(value.month);
  t.wDay = Low16(value.day);
  t.wHour = Low16(value.hour);
  t.wMinute = Low16(value.minute);
  t.wSecond = Low16(value.second);
  t.wMilliseconds = Low16(value.millisecond);
  return FromSystemTime(t, slot);
}

bool DateToVariant(const ss_date& value, VARIANT& slot) {
  return TimestampToVariant(ss_timestamp{value.year, value.month, value.day, 0, 0, 0, 0}, slot);
}

// A pure time of day: the date part is the day zero, 30 December 1899.
bool TimeToVariant(const ss_time& value, VARIANT& slot) {
  // With day zero as the date, the stored number is just the fraction of the day: 06:00 becomes
  // 0.25.
  return TimestampToVariant(ss_timestamp{1899, 12, 30, value.hour, value.minute, value.second, value.millisecond},
                            slot);
}

bool ReadCellText(const CellArray& array, std::wstring* out) {
  const VARIANT* cell = FindCell(array);
  if (!cell) return false;
  *out = TextOf(Coerced(*cell, VT_BSTR));
  return true;
}

bool ReadCellInt(const CellArray& array, int* out) {
  const VARIANT* cell = FindCell(array);
  if (!cell) return false;
  if (cell->vt == VT_BSTR && ParseIntLenient(TextOf(*cell), *out)) return true;
  *out = Coerced(*cell, VT_I4).lVal;
  return true;
}

bool ReadCellDouble(const CellArray& array, double* out) {
  const VARIANT* cell = FindCell(array);
  if (!cell) return false;
  if (cell->vt == VT_BSTR && ParseDoubleLenient(TextOf(*cell), *out)) return true;
  *out = Coerced(*cell, VT_R8).dblVal;
  return true;
}

bool ReadCellDate(const CellArray& array, ss_date* out) {
  return ReadCellRecord(array, out, ParseDateText, VariantToDate);
}

bool ReadCellTime(const CellArray& array, ss_time* out) {
  return ReadCellRecord(array, out, ParseTimeText, VariantToTime);
}

bool ReadCellTimestamp(const CellArray& array, ss_timestamp* out) {
  return ReadCellRecord(array, out, ParseTimestampText, VariantToTimestamp);
}

// Text has no parser of its own here and goes straight to the platform's coercion.
bool ReadCellBool(const CellArray& array, bool* out) {
  const VARIANT* cell = FindCell(array);
  if (!cell) return false;
  *out = Coerced(*cell, VT_BOOL).boolVal == VARIANT_TRUE;
  return true;
}

void WriteCellText(VARIANT& cell, const std::wstring& value) {
  const wchar_t* text = value.c_str();
  // Measured with wcslen, so text with an embedded NUL is stored up to that NUL.
  BSTR copy = SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
  VariantClear(&cell);
  if (!copy) {
    // The old value is already gone, so the cell is left as a valid error value that owns nothing.
    cell.vt = VT_ERROR;
    cell.scode = E_OUTOFMEMORY;
    throw CellWriteFailure{E_OUTOFMEMORY};
  }
  cell.vt = VT_BSTR;
  cell.bstrVal = copy;
}

void WriteCellInt(VARIANT& cell, int value) {
  VariantClear(&cell);
  cell.vt = VT_I4;
  cell.lVal = value;
}

void WriteCellDouble(VARIANT& cell, double value) {
  VariantClear(&cell);
  cell.vt = VT_R8;
  cell.dblVal = value;
}

void WriteCellBool(VARIANT& cell, bool value) {
  VariantClear(&cell);
  cell.vt = VT_BOOL;
  // VARIANT_TRUE is -1, so a plain C++ true, which is 1, would not match it in ReadCellBool.
  cell.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace tblx
