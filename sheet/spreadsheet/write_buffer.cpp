// The write cell array and its flush.
#include "sheet/spreadsheet/write_buffer.h"

#include <stdexcept>

namespace tblx {
namespace {

// Each UTF-16 code unit cut to its low byte, as the error text carries it.
std::string NarrowedToLowBytes(const std::wstring& text) {
  // The result keeps one byte per code unit, so lengths match but characters above 0xFF change:
  // U+20AC becomes byte 0xAC. It is fit for a message only, not for converting text.
  std::string narrow;
  narrow.reserve(text.size());
  for (wchar_t c : text) narrow.push_back(static_cast<char>(c & 0xFF));
  return narrow;
}

// Origin first, then size: 2, 3, 4, 5 gives "(2, 3 4 x 5)".
std::string AreaText(int x, int y, int cx, int cy) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + " " + std::to_string(cx) + " x " +
         std::to_string(cy) + ")";
}

}  // namespace

std::vector<AreaFormat> CollectAreaFormats(const FormatGrid& formats, int cx, int cy) {
  std::vector<AreaFormat> calls;
  for (const CellFormatRange& range : GroupFormatRanges(formats, cx, cy)) {
    // The grouping also yields ranges of cells that were given no format. Skipping them leaves the
    // formatting of those cells in the application untouched.
    if (!range.format) continue;
    calls.push_back({range.x, range.y, range.cx, range.cy, range.format->content_type,
                     range.format->format_string, range.format->local});
  }
  return calls;
}

SpreadSheetDataAccessPolicy_WriteBuffer_impl_::SpreadSheetDataAccessPolicy_WriteBuffer_impl_(
    ISpreadSheetPolicy* policy, int x, int y, int cx, int cy)
    : SpreadSheetDataAccessPolicy_BasicBuffer_impl_(policy, x, y) {
  array_.x = x;
  array_.y = y;
  array_.cx = cx;
  array_.cy = cy;
  array_.values = MakeCellBlock(cx, cy);
  // Rows are the outer index and columns the inner one, matching the [row][column] access below.
  // The null pointers mark cells without a format, which Flush relies on.
  array_.formats.assign(static_cast<size_t>(cy), FormatGrid::value_type(static_cast<size_t>(cx)));
}

bool SpreadSheetDataAccessPolicy_WriteBuffer_impl_::SetText(const std::wstring& value) {
  // The test must precede CurrentValue, whose row and column index the block only while the
  // current cell is inside it. Cells outside are written to the application at once.
  if (!array_.inside) return policy_->SetText(value);
  WriteCellText(CurrentValue(), value);
  return true;
}

bool SpreadSheetDataAccessPolicy_WriteBuffer_impl_::SetInt(int value) {
  if (!array_.inside) return policy_->SetInt(value);
  WriteCellInt(CurrentValue(), value);
  return true;
}

bool SpreadSheetDataAccessPolicy_WriteBuffer_impl_::SetDouble(double value) {
  if (!array_.inside) return policy_->SetDouble(value);
  WriteCellDouble(CurrentValue(), value);
  return true;
}

bool SpreadSheetDataAccessPolicy_WriteBuffer_impl_::SetDate(const ss_date& value) {
  // Unlike the text and number setters, a held date can fail immediately: the result of the
  // conversion is passed on. Time and timestamp behave alike.
  return array_.inside ? DateToVariant(value, CurrentValue()) : policy_->SetDate(value);
}

bool SpreadSheetDataAccessPolicy_WriteBuffer_impl_::SetTime(const ss_time& value) {
  return array_.inside ? TimeToVariant(value, CurrentValue()) : policy_->SetTime(value);
}

bool SpreadSheetDataAccessPolicy_WriteBuffer_impl_::SetTimestamp(const ss_timestamp& value) {
  return array_.inside ? TimestampToVariant(value, CurrentValue()) : policy_->SetTimestamp(value);
}

bool SpreadSheetDataAccessPolicy_WriteBuffer_impl_::SetBool(bool value) {
  if (!array_.inside) return policy_->SetBool(value);
  WriteCellBool(CurrentValue(), value);
  return true;
}

bool SpreadSheetDataAccessPolicy_WriteBuffer_impl_::SetCellFormat(int contentType, const std::wstring& format,
                                                                   bool local) {
  if (!array_.inside) return policy_->SetCellFormat(contentType, format, local);
  // A reference, so that the object created below lands in the grid. Each cell gets its own
  // object, hence a second format for the same cell overwrites the first without touching its
  // neighbours.
  std::shared_ptr<ss_cell_format>& cell = array_.formats[array_.row][array_.column];
  if (!cell) cell = std::make_shared<ss_cell_format>();
  cell->content_type = contentType;
  cell->format_string = format;
  cell->local = local;
  return true;
}

void SpreadSheetDataAccessPolicy_WriteBuffer_impl_::Flush() {
  const WriteCellArray& a = array_;
  // Values go first and nothing is cleared, so a repeated flush sends the whole block again. If a
  // later format call fails, the values and the earlier formats have already been sent.
  if (!policy_->WriteBlock(a.x, a.y, a.cx, a.cy, a.values))
    throw std::runtime_error("Failed to save array, invalid range: " + AreaText(a.x, a.y, a.cx, a.cy));
  for (const AreaFormat& f : CollectAreaFormats(a.formats, a.cx, a.cy)) {
    // Ranges are relative to the block, so the origin is added: a block at column 5 with a range
    // at column 2 addresses column 7.
    if (!policy_->SetRangeFormat(a.x + f.x, a.y + f.y, f.cx, f.cy, f.content_type, f.format_string, f.local))
      throw std::runtime_error("Failed to set area format: " + AreaText(f.x, f.y, f.cx, f.cy) +
                               " content_type: #" + std::to_string(f.content_type) +
                               ", format string: " + NarrowedToLowBytes(f.format_string));
  }
}

}  // namespace tblx
