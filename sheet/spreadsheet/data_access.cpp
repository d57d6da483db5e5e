// The direct data access, the current-cell tracking of the cell arrays and
// the read cell array.
#include "sheet/spreadsheet/data_access.h"

#include <stdexcept>

namespace tblx {

// Decides whether an operation on the current cell is answered from memory or by the back end. A
// cell array keeps its own current position, and moves within its rectangle cost no back-end call.
// The application's cell therefore lags behind until an operation has to reach it; then
// SyncCurCell moves it first, using app_x and app_y to skip needless moves. The read array answers
// its typed getters from the block taken over at construction and inherits the synchronised path
// for the rest. Without a write array there is nothing to flush, so Flush throws.
void SpreadSheetDataAccessPolicy_Direct_impl_::Flush() { throw std::runtime_error("write buffer not created"); }

// Inside the block the answer is origin plus offset, which may differ from where the application's
// cell really is.
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::GetCurCell(int* x, int* y) {
  CellArray& array = GetCellArray();
  if (!array.inside) return policy_->GetCurCell(x, y);
  *x = array.x + array.column;
  *y = array.y + array.row;
  return true;
}

// With origin (2,3) and size 4 by 2, moving to (5,4) gives column 3 and row 1 without a back-end
// call; (6,4) is one column too far, so the application is moved there.
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::SetCurCell(int x, int y) {
  CellArray& array = GetCellArray();
  if (array.Contains(x, y)) {
    array.inside = true;
    array.column = x - array.x;
    array.row = y - array.y;
    return true;
  }
  // A refused move leaves the previous position, inside or not, in force.
  if (!policy_->SetCurCell(x, y)) return false;
  array.inside = false;
  // Recording the outside position makes a later return into the block visible to SyncCurCell as a
  // difference, so the application is moved back when needed.
  app_x = x;
  app_y = y;
  return true;
}

// Must succeed before a back-end operation, which works on the application's current cell and not
// on the array's.
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::SyncCurCell() {
  CellArray& array = GetCellArray();
  // Outside the block SetCurCell has already moved the application, so both positions agree.
  if (!array.inside) return true;
  int ax = array.x + array.column, ay = array.y + array.row;
  if (ax == app_x && ay == app_y) return true;
  if (!policy_->SetCurCell(ax, ay)) return false;
  // Updated only after the back end accepted the move; after a refusal the old position stays
  // recorded and the next operation tries again.
  app_x = ax;
  app_y = ay;
  return true;
}

int SpreadSheetDataAccessPolicy_BasicBuffer_impl_::GetContentType() {
  // A failed move answers kContentNone, because asking anyway would describe a different cell.
  return SyncCurCell() ? policy_->GetContentType() : kContentNone;
}

// The lambda runs only if the move succeeded, so on a failed move out is not touched by this call.
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::GetText(std::wstring* out) {
  return Forward([&] { return policy_->GetText(out); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::GetInt(int* out) {
  return Forward([&] { return policy_->GetInt(out); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::GetDouble(double* out) {
  return Forward([&] { return policy_->GetDouble(out); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::GetDate(ss_date* out) {
  return Forward([&] { return policy_->GetDate(out); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::GetTime(ss_time* out) {
  return Forward([&] { return policy_->GetTime(out); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::GetTimestamp(ss_timestamp* out) {
  return Forward([&] { return policy_->GetTimestamp(out); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::GetBool(bool* out) {
  return Forward([&] { return policy_->GetBool(out); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::GetFormula(std::wstring* out) {
  return Forward([&] { return policy_->GetFormula(out); });
}
// The forwarded setters go to the application and do not change the array's values.
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::SetText(const std::wstring& value) {
  return Forward([&] { return policy_->SetText(value); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::SetInt(int value) {
  return Forward([&] { return policy_->SetInt(value); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::SetDouble(double value) {
  return Forward([&] { return policy_->SetDouble(value); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::SetDate(const ss_date& value) {
  return Forward([&] { return policy_->SetDate(value); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::SetTime(const ss_time& value) {
  return Forward([&] { return policy_->SetTime(value); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::SetTimestamp(const ss_timestamp& value) {
  return Forward([&] { return policy_->SetTimestamp(value); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::SetBool(bool value) {
  return Forward([&] { return policy_->SetBool(value); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::SetFormula(const std::wstring& formula) {
  return Forward([&] { return policy_->SetFormula(formula); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::GetCellFormat(int* contentType, std::wstring* format,
                                                                  bool local) {
  // A format belongs to a cell just as a value does, so it needs the same move first.
  return Forward([&] { return policy_->GetCellFormat(contentType, format, local); });
}
bool SpreadSheetDataAccessPolicy_BasicBuffer_impl_::SetCellFormat(int contentType, const std::wstring& format,
                                                                  bool local) {
  return Forward([&] { return policy_->SetCellFormat(contentType, format, local); });
}

// The application's cell must be at (x, y) on entry: that pair also becomes app_x and app_y, and
// the array starts inside at offset 0, so a first forwarded call at the origin makes no move.
SpreadSheetDataAccessPolicy_ReadBuffer_impl_::SpreadSheetDataAccessPolicy_ReadBuffer_impl_(
    ISpreadSheetPolicy* policy, int x, int y, int cx, int cy, CellBlock&& block)
    : SpreadSheetDataAccessPolicy_BasicBuffer_impl_(policy, x, y) {
  array_.x = x;
  array_.y = y;
  array_.cx = cx;
  array_.cy = cy;
  array_.values = std::move(block);
}

// Inside the block the value read at opening answers; outside, the
// application's current cell is already the caller's, so no sync is needed.
bool SpreadSheetDataAccessPolicy_ReadBuffer_impl_::GetText(std::wstring* out) {
  // False can come from a block smaller than cx by cy, as the position is tested against the size
  // but the cell is looked up in the delivered rows.
  return array_.inside ? ReadCellText(array_, out) : policy_->GetText(out);
}
bool SpreadSheetDataAccessPolicy_ReadBuffer_impl_::GetInt(int* out) {
  return array_.inside ? ReadCellInt(array_, out) : policy_->GetInt(out);
}
bool SpreadSheetDataAccessPolicy_ReadBuffer_impl_::GetDouble(double* out) {
  return array_.inside ? ReadCellDouble(array_, out) : policy_->GetDouble(out);
}
bool SpreadSheetDataAccessPolicy_ReadBuffer_impl_::GetDate(ss_date* out) {
  return array_.inside ? ReadCellDate(array_, out) : policy_->GetDate(out);
}
bool SpreadSheetDataAccessPolicy_ReadBuffer_impl_::GetTime(ss_time* out) {
  return array_.inside ? ReadCellTime(array_, out) : policy_->GetTime(out);
}
bool SpreadSheetDataAccessPolicy_ReadBuffer_impl_::GetTimestamp(ss_timestamp* out) {
  return array_.inside ? ReadCellTimestamp(array_, out) : policy_->GetTimestamp(out);
}
bool SpreadSheetDataAccessPolicy_ReadBuffer_impl_::GetBool(bool* out) {
  return array_.inside ? ReadCellBool(array_, out) : policy_->GetBool(out);
}

// A read array has nothing pending, and the call is reported by an exception, not by false.
void SpreadSheetDataAccessPolicy_ReadBuffer_impl_::Flush() { throw std::runtime_error("buffer in read mode"); }

}  // namespace tblx
