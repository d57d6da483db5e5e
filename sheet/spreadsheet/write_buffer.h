// The write cell array: typed values and number formats written to cells of
// its block are held in memory and sent when the handle closes the array in
// write mode, as one block write followed by one area format call per
// rectangle of equal format. Formulas are never held: they go to the
// application at once.
#pragma once

#include <string>
#include <vector>

#include "sheet/spreadsheet/data_access.h"
#include "sheet/spreadsheet/format_ranges.h"

namespace tblx {

struct WriteCellArray : CellArray {
  FormatGrid formats;  // cy rows of cx pointers, all empty at opening
};

// One format call of the flush, relative to the block origin.
struct AreaFormat {
  int x, y, cx, cy;
  int content_type;
  std::wstring format_string;
  bool local;
};

// The ranges that carry a format, in the order of the grouping.
std::vector<AreaFormat> CollectAreaFormats(const FormatGrid& formats, int cx, int cy);

class SpreadSheetDataAccessPolicy_WriteBuffer_impl_ : public SpreadSheetDataAccessPolicy_BasicBuffer_impl_ {
 public:
  // Both grids are allocated in full here (std::bad_alloc when they cannot).
  SpreadSheetDataAccessPolicy_WriteBuffer_impl_(ISpreadSheetPolicy* policy, int x, int y, int cx, int cy);

  int GetMode() override { return kModeWrite; }
  bool SetText(const std::wstring& value) override;
  bool SetInt(int value) override;
  bool SetDouble(double value) override;
  bool SetDate(const ss_date& value) override;
  bool SetTime(const ss_time& value) override;
  bool SetTimestamp(const ss_timestamp& value) override;
  bool SetBool(bool value) override;
  bool SetCellFormat(int contentType, const std::wstring& format, bool local) override;
  // Sends every cell of the block (unwritten ones as VT_EMPTY), then the
  // formats; runtime_error when the back end refuses either. The values are
  // kept until a flush succeeds, so a failed flush can be repeated.
  void Flush() override;
  CellArray& GetCellArray() override { return array_; }

 private:
  VARIANT& CurrentValue() { return array_.values[array_.row][array_.column]; }

  WriteCellArray array_;
};

}  // namespace tblx
