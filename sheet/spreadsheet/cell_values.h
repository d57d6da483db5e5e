// Cell values in the form a block of cells takes (automation VARIANTs), the
// block exchanged with a back end, and the conversions between the value
// records and VT_DATE. The read array answers its typed reads with the
// ReadCell... operations; the write array fills cells with the Write forms.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "sheet/spreadsheet/ss_records.h"

namespace tblx {

// One cell of a block: a VARIANT that owns its contents (a BSTR is freed with
// its cell). New cells are VT_EMPTY.
class CellValue : public VARIANT {
 public:
  CellValue() { VariantInit(this); }
  ~CellValue() { VariantClear(this); }
  CellValue(const CellValue& other);
  CellValue& operator=(const CellValue& other);
  CellValue(CellValue&& other) noexcept;
  CellValue& operator=(CellValue&& other) noexcept;
};

// Rows of cells: the outer index is the row (y), the inner the column (x).
using CellRow = std::vector<CellValue>;
using CellBlock = std::vector<CellRow>;

// A block of cy rows of cx empty cells.
CellBlock MakeCellBlock(int cx, int cy);

// Raised when a value cannot be made or copied into a cell (out of memory):
// it carries the failure code and is neither a COM error nor a standard
// exception, so the export boundary answers 8 "unknown error".
struct CellWriteFailure {
  HRESULT code;
};

// The origin, size and current cell of a cell array; the read array adds the
// block it read, the write array its pending values and formats.
struct CellArray {
  int x = 0, y = 0;    // origin: the application's current cell at opening
  int cx = 0, cy = 0;  // size, each at least 1, not both 1
  bool inside = true;  // the current cell lies in the block
  int column = 0, row = 0;  // offsets of the current cell while inside
  CellBlock values;

  bool Contains(int px, int py) const { return px >= x && px - x < cx && py >= y && py - y < cy; }
};

// VT_DATE to a record through VariantTimeToSystemTime; false when the value
// is refused. A value that is not VT_DATE is coerced first (a refused
// coercion raises its COM error).
bool VariantToDate(const VARIANT& cell, ss_date* out);
bool VariantToTime(const VARIANT& cell, ss_time* out);
bool VariantToTimestamp(const VARIANT& cell, ss_timestamp* out);

// A record to VT_DATE through SystemTimeToVariantTime; on a refused record
// false, and the slot is left as it was.
bool DateToVariant(const ss_date& value, VARIANT& slot);
bool TimeToVariant(const ss_time& value, VARIANT& slot);
bool TimestampToVariant(const ss_timestamp& value, VARIANT& slot);

// Typed reads of the current cell of an array from its block; false when the
// block holds no such cell. Texts are read by the lenient number readers and
// the date pictures first, then coerced by the platform in the user's locale
// (a refused coercion raises its COM error).
bool ReadCellText(const CellArray& array, std::wstring* out);
bool ReadCellInt(const CellArray& array, int* out);
bool ReadCellDouble(const CellArray& array, double* out);
bool ReadCellDate(const CellArray& array, ss_date* out);
bool ReadCellTime(const CellArray& array, ss_time* out);
bool ReadCellTimestamp(const CellArray& array, ss_timestamp* out);
bool ReadCellBool(const CellArray& array, bool* out);

// Write forms: the new value replaces the cell's old one (CellWriteFailure
// when it cannot be made).
void WriteCellText(VARIANT& cell, const std::wstring& value);
void WriteCellInt(VARIANT& cell, int value);
void WriteCellDouble(VARIANT& cell, double value);
void WriteCellBool(VARIANT& cell, bool value);

}  // namespace tblx
