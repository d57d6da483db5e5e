// The Calc back end: the current cell, its content type, typed values and
// the blocks of the cell arrays. Dates and times travel as OLE date serials.
#include <algorithm>
#include <cmath>

#include "sheet/spreadsheet/calc_policy.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/text_routines.h"

namespace tblx {
namespace {

// getType of a cell.
constexpr int kCellValue = 1;
constexpr int kCellText = 2;
constexpr int kCellFormula = 3;

// Number-format types asked for when the key map is built.
constexpr short kDateFormats = 2;
constexpr short kTimeFormats = 4;
constexpr short kLogicalFormats = 1024;

}  // namespace

// Turns a start and a size into the inclusive corners the suite wants: x 1, y 2, cx 3, cy 2 cover
// columns 1 to 3 and rows 2 to 3, that is B3:D4. cx and cy must be at least 1, since 0 would put
// the end corner before the start.
otk::SheetCellRange OOoCalcSpreadSheetPolicy::AreaRange(int x, int y, int cx, int cy) const {
  otk::Spreadsheet sheet = session_->CurrentSheet();
  if (!sheet.IsValid()) return {};
  return otk::SheetCellRange(sheet.getCellRangeByPosition(x, y, x + cx - 1, y + cy - 1));
}

bool OOoCalcSpreadSheetPolicy::GetCurCell(int* x, int* y) {
  if (!currentCell_.IsValid()) return false;
  // The position is asked of the cell itself, so there are no stored coordinates to keep in step.
  otk::CellAddress address = currentCell_.getCellAddress();
  *x = address.Column;
  *y = address.Row;
  return true;
}

bool OOoCalcSpreadSheetPolicy::SetCurCell(int x, int y) {
  otk::Spreadsheet sheet = session_->CurrentSheet();
  if (!sheet.IsValid()) return false;
  // An invalid result replaces the old cell too, so after a failure here the getters and setters
  // return false. Without a sheet, the early return above keeps the old cell.
  currentCell_ = otk::SheetCell(sheet.getCellByPosition(x, y));
  return currentCell_.IsValid();
}

// Keys in both the date and the time lists are timestamps; the first
// insertion of a key wins.
void OOoCalcSpreadSheetPolicy::BuildFormatKeyTypes() {
  // The map is built once, when a number cell is first asked for its type, and reused from then
  // on.
  if (formatKeyTypes_) return;
  std::vector<int> dates = session_->FormatKeys(kDateFormats);
  std::vector<int> times = session_->FormatKeys(kTimeFormats);
  const std::vector<int> logical = session_->FormatKeys(kLogicalFormats);
  // set_intersection needs both lists in ascending order, so the sorts must come before it.
  std::sort(dates.begin(), dates.end());
  std::sort(times.begin(), times.end());
  std::vector<int> both;
  std::set_intersection(dates.begin(), dates.end(), times.begin(), times.end(), std::back_inserter(both));
  auto map = std::make_unique<KeyMap>();
  // emplace does not overwrite, so the order of these loops decides the type. With date keys 1 and
  // 2 and time keys 2 and 3, key 2 is entered as a timestamp first, then 1 as a date and 3 as a
  // time. Were dates entered first, key 2 would be a date.
  for (int key : both) map->emplace(key, kContentTimestamp);
  for (int key : dates) map->emplace(key, kContentDate);
  for (int key : times) map->emplace(key, kContentTime);
  for (int key : logical) map->emplace(key, kContentBool);
  // The member is set last, so if a key query throws, it stays null and the next call builds the
  // map again.
  formatKeyTypes_ = std::move(map);
}

int OOoCalcSpreadSheetPolicy::GetContentType() {
  if (!currentCell_.IsValid()) return kContentNone;
  switch (currentCell_.getType()) {
    case kCellText:
      return kContentText;
    // A formula cell is reported as a formula whatever its result is, text or number.
    case kCellFormula:
      return kContentFormula;
    case kCellValue: {
      BuildFormatKeyTypes();
      const int key = otk::GetIntProperty(currentCell_, L"NumberFormat");
      auto found = formatKeyTypes_->find(key);
      // Dates, times and booleans are plain numbers in the cell, and the number format alone tells
      // them apart. Key 0 or a key outside the map means a double, so an integer set in an
      // unformatted cell also comes back as kContentDouble.
      return key != 0 && found != formatKeyTypes_->end() ? found->second : kContentDouble;
    }
    // Empty cells end here, as their type is none of the three above.
    default:
      return kContentNone;
  }
}

// Text that its reader accepts is final. Text it refuses falls through to the cell's number, and
// the result is then that of fromNumber. A formula cell is not of the text type, so it goes
// straight to its number.
template <typename FromText, typename FromNumber>
bool OOoCalcSpreadSheetPolicy::ReadTyped(FromText&& fromText, FromNumber&& fromNumber) {
  if (!currentCell_.IsValid()) return false;
  if (currentCell_.getType() == kCellText && fromText(currentCell_.getString())) return true;
  return fromNumber(currentCell_.getValue());
}

bool OOoCalcSpreadSheetPolicy::GetText(std::wstring* out) {
  if (!currentCell_.IsValid()) return false;
  *out = currentCell_.getString();
  return true;
}

bool OOoCalcSpreadSheetPolicy::GetInt(int* out) {
  // Through the number path 2.5 gives 3 and -2.5 gives -3.
  return ReadTyped([&](const std::wstring& text) { return ParseIntLenient(text, *out); },
                   [&](double value) {
                     *out = static_cast<int>(std::lround(value));  // halves away from zero
                     return true;
                   });
}

bool OOoCalcSpreadSheetPolicy::GetDouble(double* out) {
  return ReadTyped([&](const std::wstring& text) { return ParseDoubleLenient(text, *out); },
                   [&](double value) {
                     *out = value;
                     return true;
                   });
}

bool OOoCalcSpreadSheetPolicy::GetDate(ss_date* out) {
  // The result of SplitDate is passed on, so a number it cannot split makes the call fail, whereas
  // the number paths of GetInt and GetDouble return true.
  return ReadTyped([&](const std::wstring& text) { return ParseDateText(text, *out); },
                   [&](double value) { return otk::SplitDate(value, out->year, out->month, out->day); });
}

bool OOoCalcSpreadSheetPolicy::GetTime(ss_time* out) {
  return ReadTyped([&](const std::wstring& text) { return ParseTimeText(text, *out); },
                   [&](double value) {
                     return otk::SplitTime(value, out->hour, out->minute, out->second, out->millisecond);
                   });
}

bool OOoCalcSpreadSheetPolicy::GetTimestamp(ss_timestamp* out) {
  return ReadTyped([&](const std::wstring& text) { return ParseTimestampText(text, *out); },
                   [&](double value) {
                     // The whole part of an OLE serial counts days from 30 December 1899 and the
                     // fraction is the time of day: 2.75 is 1 January 1900, 18:00.
                     return otk::SplitTimestamp(value, out->year, out->month, out->day, out->hour, out->minute,
                                                out->second, out->millisecond);
                   });
}

bool OOoCalcSpreadSheetPolicy::GetBool(bool* out) {
  // This bypasses ReadTyped, so text is not parsed here. Any number but 0 is true, which covers
  // both the 1 written by SetBool and the -1 written by WriteBlock.
  if (!currentCell_.IsValid()) return false;
  *out = currentCell_.getValue() != 0;
  return true;
}

bool OOoCalcSpreadSheetPolicy::GetFormula(std::wstring* out) {
  if (!currentCell_.IsValid()) return false;
  *out = currentCell_.getFormula();
  return true;
}

bool OOoCalcSpreadSheetPolicy::SetText(const std::wstring& value) {
  if (!currentCell_.IsValid()) return false;
  // The string is stored as literal text, so "=A1" or "12" stays text; SetFormula lets the suite
  // interpret it.
  currentCell_.setString(value);
  return true;
}

// The value alone: the cell keeps its number format.
bool OOoCalcSpreadSheetPolicy::SetCellValue(double value) {
  if (!currentCell_.IsValid()) return false;
  currentCell_.setValue(value);
  return true;
}

bool OOoCalcSpreadSheetPolicy::SetInt(int value) { return SetCellValue(value); }

bool OOoCalcSpreadSheetPolicy::SetDouble(double value) { return SetCellValue(value); }

bool OOoCalcSpreadSheetPolicy::SetDate(const ss_date& value) {
  // Tested before the conversion, so a missing cell gives false whatever the date fields hold.
  // SetTime and SetTimestamp keep the same order.
  if (!currentCell_.IsValid()) return false;
  return SetCellValue(otk::MakeDate(static_cast<short>(value.year), static_cast<short>(value.month),
                                    static_cast<short>(value.day)));
}

bool OOoCalcSpreadSheetPolicy::SetTime(const ss_time& value) {
  if (!currentCell_.IsValid()) return false;
  return SetCellValue(otk::MakeTime(static_cast<short>(value.hour), static_cast<short>(value.minute),
                                    static_cast<short>(value.second), static_cast<short>(value.millisecond)));
}

bool OOoCalcSpreadSheetPolicy::SetTimestamp(const ss_timestamp& value) {
  if (!currentCell_.IsValid()) return false;
  return SetCellValue(otk::MakeTimestamp(
      static_cast<short>(value.year), static_cast<short>(value.month), static_cast<short>(value.day),
      static_cast<short>(value.hour), static_cast<short>(value.minute), static_cast<short>(value.second),
      static_cast<short>(value.millisecond)));
}

bool OOoCalcSpreadSheetPolicy::SetBool(bool value) { return SetCellValue(value ? 1.0 : 0.0); }

bool OOoCalcSpreadSheetPolicy::SetFormula(const std::wstring& formula) {
  if (!currentCell_.IsValid()) return false;
  currentCell_.setFormula(formula);
  return true;
}

CellBlock OOoCalcSpreadSheetPolicy::ReadBlock(int x, int y, int cx, int cy) {
  otk::SheetCellRange range = AreaRange(x, y, cx, cy);
  // The return value is the block itself and has no room for a failure flag, so this throws where
  // WriteBlock returns false.
  if (!range.IsValid()) throw export_error(kResultFailed, "can't load array");
  // The outer array holds rows and the inner ones columns, so block[r][i] is the cell at column x
  // + i and row y + r.
  otk::DataArray rows = range.getDataArray();
  CellBlock block;
  block.reserve(rows.size());
  for (std::vector<otk::Variant>& row : rows) {
    CellRow& cells = block.emplace_back(row.size());
    for (size_t i = 0; i < row.size(); ++i) {
      // The value moves over: the cell owns what the suite's array held.
      static_cast<VARIANT&>(cells[i]) = row[i];
      // VariantInit marks the source empty without freeing anything. VariantClear would free a
      // string that the cell now points to, and without either call both owners would free it.
      VariantInit(&row[i]);
    }
  }
  return block;
}

// Integers, dates and booleans go over as doubles (the suite's array takes
// numbers as doubles): a date as its serial, true as -1.
bool OOoCalcSpreadSheetPolicy::WriteBlock(int x, int y, int cx, int cy, const CellBlock& block) {
  // cx and cy are not compared with the block here, but the suite expects an array of exactly the
  // range's size.
  otk::SheetCellRange range = AreaRange(x, y, cx, cy);
  if (!range.IsValid()) return false;
  otk::DataArray rows;
  rows.reserve(block.size());
  for (const CellRow& cells : block) {
    std::vector<otk::Variant>& row = rows.emplace_back();
    row.reserve(cells.size());
    for (const CellValue& cell : cells) {
      otk::Variant& value = row.emplace_back(static_cast<const VARIANT&>(cell));
      // The conversion works in place on the entry in row, so the caller's block keeps its types.
      // Values of other types, such as strings, go over as they are.
      if (value.vt == VT_I4 || value.vt == VT_DATE || value.vt == VT_BOOL)
        ThrowIfFailed(VariantChangeType(&value, &value, 0, VT_R8));
    }
  }
  // The whole area is written in one call, after every conversion has succeeded, so a failed
  // conversion leaves the sheet unchanged.
  range.setDataArray(rows);
  return true;
}

}  // namespace tblx
