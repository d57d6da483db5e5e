// MemorySheet: the in-memory back end of the spreadsheet export tests.
#include "memory_sheet.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "sheet/tasks/text_convert.h"

using tblx::CellValue;

MemorySheet* MemorySheet::current = nullptr;
int MemorySheet::instances = 0;

namespace {

std::string Narrow(const std::wstring& text) { return tblx::AnsiFromWide(text); }

// Joins the name and its arguments with single spaces, so Entry("WriteBlock", 2, 5, 3, 4) gives
// "WriteBlock 2 5 3 4". Logged compares whole strings, so this layout is part of what the tests
// rely on: an empty argument still leaves its space, a bool prints as 0 or 1, and a double prints
// in the stream's default form (12.50 as "12.5").
template <typename... Args>
std::string Entry(const char* name, const Args&... args) {
  std::ostringstream out;
  out << name;
  ((out << ' ' << args), ...);
  return out.str();
}

}  // namespace

MemorySheet::MemorySheet(int id) : appId(id) {
  // There is one sheet from the start, because Current() indexes the vector without a check.
  sheets.push_back({L"Лист1", {}, {}, {}});
  current = this;
  ++instances;
}

MemorySheet::~MemorySheet() {
  // A back end made later has already taken over the pointer, and destroying the older one must
  // not clear it.
  if (current == this) current = nullptr;
  --instances;
}

// The caller owns the new object; current only points at it and never deletes it.
tblx::ISpreadSheetPolicy* MemorySheet::Make(int appId) { return new MemorySheet(appId); }

// VariantCopy duplicates a string, so the cell and the caller each free their own. Nothing is
// logged and no current cell is needed; a formula already in the cell stays and still decides its
// content type.
void MemorySheet::Put(int x, int y, const VARIANT& value) {
  CellValue copy;
  VariantCopy(&copy, const_cast<VARIANT*>(&value));
  Current().values[{x, y}] = std::move(copy);
}

// Null means the cell holds no value. The pointer leads into the map's own storage, so it must not
// be kept past a change that erases the cell or its sheet.
const VARIANT* MemorySheet::At(int x, int y) {
  auto found = Current().values.find({x, y});
  return found == Current().values.end() ? nullptr : &found->second;
}

bool MemorySheet::Logged(const std::string& entry) const {
  return std::find(log.begin(), log.end(), entry) != log.end();
}

bool MemorySheet::CreateDoc(const std::wstring& options) {
  Log(Entry("CreateDoc", Narrow(options)));
  return true;
}

bool MemorySheet::OpenDoc(const std::wstring& path, const std::wstring& options) {
  Log(Entry("OpenDoc", Narrow(path), Narrow(options)));
  return true;
}

bool MemorySheet::SaveDoc(const std::wstring& path, const std::wstring& format) {
  Log(Entry("SaveDoc", Narrow(path), Narrow(format)));
  return true;
}

const wchar_t* MemorySheet::GetAppName() { return appId == 0 ? L"EXCEL" : L"OPENOFFICE CALC"; }

int MemorySheet::GetSheetIndex(const std::wstring& name) {
  for (size_t i = 0; i < sheets.size(); ++i)
    if (sheets[i].name == name) return static_cast<int>(i);
  return -1;
}

bool MemorySheet::GetSheetName(int index, std::wstring* name) {
  // A bad index leaves the caller's string as it was.
  if (index < 0 || index >= GetSheetCount()) return false;
  *name = sheets[index].name;
  return true;
}

bool MemorySheet::GetCurSheetName(std::wstring* name) {
  *name = Current().name;
  return !refuseSheetOps;
}

bool MemorySheet::SetCurSheet(const std::wstring& name) {
  int index = GetSheetIndex(name);
  // Both refusals come before any change, so the old sheet and its current cell survive a failed
  // switch.
  if (index < 0 || refuseSheetOps) return false;
  sheet = index;
  // The current cell does not carry over: until SetCurCell is called on the new sheet, the cell
  // getters and setters answer false.
  hasCell = false;
  return true;
}

bool MemorySheet::InsertSheet(const std::wstring& name, int position) {
  if (refuseSheetOps || GetSheetIndex(name) >= 0) return false;
  // Out-of-range positions are pulled to the ends: with two sheets, -1 inserts at 0 and 99 appends
  // at 2.
  position = std::clamp(position, 0, GetSheetCount());
  // Inserting shifts the indexes behind it, so the current sheet is found again by name. With
  // sheet 1 current, an insert at 0 makes it sheet 2.
  std::wstring current = Current().name;
  sheets.insert(sheets.begin() + position, Sheet{name, {}, {}, {}});
  sheet = GetSheetIndex(current);
  return true;
}

bool MemorySheet::RemoveSheet(const std::wstring& name) {
  int index = GetSheetIndex(name);
  // The last sheet cannot go, since Current() needs one to refer to.
  if (refuseSheetOps || index < 0 || sheets.size() == 1) return false;
  std::wstring current = Current().name;
  sheets.erase(sheets.begin() + index);
  // If the removed sheet was the current one, the lookup gives -1 and max turns it into 0, the
  // first sheet. Otherwise the same sheet stays current under its new index.
  sheet = std::max(0, GetSheetIndex(current));
  return true;
}

bool MemorySheet::RenameCurSheet(const std::wstring& name) {
  if (refuseSheetOps || name.empty()) return false;
  Current().name = name;
  return true;
}

// The size runs from the origin to the farthest value, not from the first used cell: a single
// value at (2, 5) gives 3 by 6. Formulas and formats without a value do not count, and an empty
// sheet gives 0 by 0.
bool MemorySheet::GetUsedSize(int* cx, int* cy) {
  *cx = *cy = 0;
  for (const auto& [cell, value] : Current().values) {
    *cx = std::max(*cx, cell.first + 1);
    *cy = std::max(*cy, cell.second + 1);
  }
  return !refuseSheetOps;
}

// The entry is logged before the answer, so a refused call shows in the log as well. The other
// operations that depend on refuseSheetOps and write to the log keep the same order.
bool MemorySheet::FreezePanes(int x, int y) {
  Log(Entry("FreezePanes", x, y));
  return !refuseSheetOps;
}

bool MemorySheet::SetColumnWidth(int column, double width) {
  Log(Entry("SetColumnWidth", column, width));
  return !refuseSheetOps;
}

bool MemorySheet::SetRowHeight(int row, double height) {
  Log(Entry("SetRowHeight", row, height));
  return !refuseSheetOps;
}

// Inserting and deleting columns or rows is only recorded. No cell moves, so values keep their
// coordinates afterwards.
bool MemorySheet::InsertColumns(int column, int count) {
  Log(Entry("InsertColumns", column, count));
  return !refuseSheetOps;
}

bool MemorySheet::InsertRows(int row, int count) {
  Log(Entry("InsertRows", row, count));
  return !refuseSheetOps;
}

bool MemorySheet::DeleteColumns(int column, int count) {
  Log(Entry("DeleteColumns", column, count));
  return !refuseSheetOps;
}

bool MemorySheet::DeleteRows(int row, int count) {
  Log(Entry("DeleteRows", row, count));
  return !refuseSheetOps;
}

bool MemorySheet::GetCurCell(int* x, int* y) {
  if (!hasCell) return false;
  *x = cellX;
  *y = cellY;
  return true;
}

bool MemorySheet::SetCurCell(int x, int y) {
  // Refused moves are counted too; they leave the previous current cell in place.
  ++setCurCellCalls;
  if (x < 0 || y < 0 || refusedCells.count({x, y})) return false;
  hasCell = true;
  cellX = x;
  cellY = y;
  return true;
}

int MemorySheet::GetContentType() {
  if (!hasCell) return 0;
  // A formula outranks the value: a cell with both answers 8, whatever type the value has.
  if (Current().formulas.count({cellX, cellY})) return 8;
  const VARIANT* value = At(cellX, cellY);
  if (!value) return 0;
  switch (value->vt) {
    case VT_BSTR:
      return 1;
    case VT_R8:
      return 2;
    case VT_I4:
      return 3;
    case VT_DATE:
      // The whole part of a date is the day and the fraction the time of day, so 45000.0 answers
      // 4, 0.5 answers 5 and 45000.5 answers 6.
      if (value->date == std::floor(value->date)) return 4;
      return value->date < 1 ? 5 : 6;
    case VT_BOOL:
      return 7;
    default:
      return 0;
  }
}

// Works on a copy, so reading a cell as another type leaves the stored value alone. out must come
// in fresh: for a cell without a value it is converted as it is, and an empty variant becomes "",
// 0 or false, so reading an empty cell succeeds. Text such as "abc" asked for as VT_I4 fails.
bool MemorySheet::Coerce(VARTYPE type, CellValue& out) {
  if (!hasCell) return false;
  const VARIANT* value = At(cellX, cellY);
  if (value) VariantCopy(&out, const_cast<VARIANT*>(value));
  return SUCCEEDED(VariantChangeType(&out, &out, 0, type));
}

bool MemorySheet::GetText(std::wstring* out) {
  CellValue v;
  if (!Coerce(VT_BSTR, v)) return false;
  *out = v.bstrVal ? v.bstrVal : L"";
  return true;
}

bool MemorySheet::GetInt(int* out) {
  CellValue v;
  if (!Coerce(VT_I4, v)) return false;
  *out = v.lVal;
  return true;
}

bool MemorySheet::GetDouble(double* out) {
  CellValue v;
  if (!Coerce(VT_R8, v)) return false;
  *out = v.dblVal;
  return true;
}

bool MemorySheet::GetDate(tblx::ss_date* out) {
  CellValue v;
  // Two steps can fail here, the platform's coercion to VT_DATE and the split into the record; the
  // second runs only after the first succeeded.
  return Coerce(VT_DATE, v) && tblx::VariantToDate(v, out);
}

bool MemorySheet::GetTime(tblx::ss_time* out) {
  CellValue v;
  return Coerce(VT_DATE, v) && tblx::VariantToTime(v, out);
}

bool MemorySheet::GetTimestamp(tblx::ss_timestamp* out) {
  CellValue v;
  return Coerce(VT_DATE, v) && tblx::VariantToTimestamp(v, out);
}

bool MemorySheet::GetBool(bool* out) {
  CellValue v;
  // The coercion makes VARIANT_TRUE of any nonzero number, so a cell holding 5 reads as true.
  if (!Coerce(VT_BOOL, v)) return false;
  *out = v.boolVal == VARIANT_TRUE;
  return true;
}

// A cell without a formula gives an empty string and true; false means only that there is no
// current cell.
bool MemorySheet::GetFormula(std::wstring* out) {
  if (!hasCell) return false;
  auto found = Current().formulas.find({cellX, cellY});
  *out = found == Current().formulas.end() ? std::wstring() : found->second;
  return true;
}

// The typed setters all end here. The log entry names the cell but neither type nor value, so a
// test checks those through At.
bool MemorySheet::Store(CellValue value) {
  if (!hasCell) return false;
  Log(Entry("Set", cellX, cellY));
  // A plain value replaces the formula; left in place, it would keep GetContentType answering 8.
  Current().formulas.erase({cellX, cellY});
  Current().values[{cellX, cellY}] = std::move(value);
  return true;
}

bool MemorySheet::SetText(const std::wstring& value) {
  CellValue v;
  tblx::WriteCellText(v, value);
  return Store(std::move(v));
}

bool MemorySheet::SetInt(int value) {
  CellValue v;
  tblx::WriteCellInt(v, value);
  return Store(std::move(v));
}

bool MemorySheet::SetDouble(double value) {
  CellValue v;
  tblx::WriteCellDouble(v, value);
  return Store(std::move(v));
}

bool MemorySheet::SetDate(const tblx::ss_date& value) {
  CellValue v;
  // A record that cannot be converted never reaches Store, so the cell keeps its value and nothing
  // is logged.
  return tblx::DateToVariant(value, v) && Store(std::move(v));
}

bool MemorySheet::SetTime(const tblx::ss_time& value) {
  CellValue v;
  return tblx::TimeToVariant(value, v) && Store(std::move(v));
}

bool MemorySheet::SetTimestamp(const tblx::ss_timestamp& value) {
  CellValue v;
  return tblx::TimestampToVariant(value, v) && Store(std::move(v));
}

bool MemorySheet::SetBool(bool value) {
  CellValue v;
  tblx::WriteCellBool(v, value);
  return Store(std::move(v));
}

// Nothing is calculated: the old value stays beside the formula, and GetText and the other value
// getters go on reading it.
bool MemorySheet::SetFormula(const std::wstring& formula) {
  if (!hasCell) return false;
  Log(Entry("SetFormula", cellX, cellY));
  Current().formulas[{cellX, cellY}] = formula;
  return true;
}

// The block is indexed row first while cells are keyed x first, so block[1][2] is cell (x + 2, y +
// 1). Cells without a value stay as MakeCellBlock made them.
tblx::CellBlock MemorySheet::ReadBlock(int x, int y, int cx, int cy) {
  ++readBlockCalls;
  Log(Entry("ReadBlock", x, y, cx, cy));
  tblx::CellBlock block = tblx::MakeCellBlock(cx, cy);
  for (int r = 0; r < cy; ++r)
    for (int c = 0; c < cx; ++c)
      if (const VARIANT* value = At(x + c, y + r)) VariantCopy(&block[r][c], const_cast<VARIANT*>(value));
  return block;
}

bool MemorySheet::WriteBlock(int x, int y, int cx, int cy, const tblx::CellBlock& block) {
  Log(Entry("WriteBlock", x, y, cx, cy));
  // A refused write is in the log, but changes neither the cells nor lastWrittenBlock.
  if (refuseWriteBlock) return false;
  lastWrittenBlock = block;
  for (int r = 0; r < cy; ++r)
    for (int c = 0; c < cx; ++c) {
      // An empty entry removes the value instead of storing it, so At answers null there and
      // GetUsedSize does not count the cell.
      if (block[r][c].vt == VT_EMPTY)
        Current().values.erase({x + c, y + r});
      else
        Current().values[{x + c, y + r}] = block[r][c];
    }
  return true;
}

bool MemorySheet::GetCellFormat(int* contentType, std::wstring* format, bool local) {
  if (!hasCell) return false;
  auto found = Current().formats.find({cellX, cellY});
  // An unformatted cell reports the general format, and only here does local choose the wording. A
  // stored format comes back exactly as it was set.
  if (found == Current().formats.end()) {
    *contentType = 2;
    *format = local ? L"Основной" : L"General";
    return true;
  }
  *contentType = found->second.content_type;
  *format = found->second.format_string;
  return true;
}

bool MemorySheet::SetCellFormat(int contentType, const std::wstring& format, bool local) {
  if (!hasCell) return false;
  Log(Entry("SetCellFormat", cellX, cellY, contentType, Narrow(format), local));
  Current().formats[{cellX, cellY}] = tblx::ss_cell_format{contentType, format, local};
  return true;
}

bool MemorySheet::SetRangeFormat(int x, int y, int cx, int cy, int contentType, const std::wstring& format,
                                 bool local) {
  Log(Entry("SetRangeFormat", x, y, cx, cy, contentType, Narrow(format), local));
  // The counter is compared before it goes up, so 0 refuses the first call and 2 the third, while
  // -1 matches none. Refused calls count as well, so later ones pass, and formats set by earlier
  // calls stay.
  if (rangeFormatCalls++ == refuseRangeFormatCall) return false;
  for (int r = 0; r < cy; ++r)
    for (int c = 0; c < cx; ++c) Current().formats[{x + c, y + r}] = tblx::ss_cell_format{contentType, format, local};
  return true;
}

bool MemorySheet::MergeCells(int x, int y, int cx, int cy) {
  Log(Entry("MergeCells", x, y, cx, cy));
  return !refuseSheetOps;
}

bool MemorySheet::SetAlignment(int x, int y, int cx, int cy, const tblx::ss_alignment& a) {
  Log(Entry("SetAlignment", x, y, cx, cy, a.horizontal, a.vertical, a.flags));
  return !refuseSheetOps;
}

bool MemorySheet::SetColors(int x, int y, int cx, int cy, const tblx::ss_colors& c) {
  Log(Entry("SetColors", x, y, cx, cy, c.flags, c.background, c.text));
  return !refuseSheetOps;
}

bool MemorySheet::SetFont(int x, int y, int cx, int cy, const tblx::ss_font& f) {
  // A null face is logged as "(null)", which keeps it apart from an empty name and avoids building
  // a string from a null pointer.
  Log(Entry("SetFont", x, y, cx, cy, Narrow(f.face ? f.face : L"(null)"), f.height, int(f.bold), int(f.italic),
            int(f.underline), int(f.strikeout), f.charset));
  return !refuseSheetOps;
}

bool MemorySheet::SetBorders(int x, int y, int cx, int cy, const tblx::ss_borders& b) {
  // The whole record is kept because the log entry carries only the six line styles.
  lastBorders = b;
  Log(Entry("SetBorders", x, y, cx, cy, b.left.style, b.top.style, b.right.style, b.bottom.style,
            b.insideHorizontal.style, b.insideVertical.style));
  return !refuseSheetOps;
}

bool MemorySheet::SetPageScale(double percent) {
  Log(Entry("SetPageScale", percent));
  return false;  // the handle does not look at page answers
}

bool MemorySheet::SetOrientation(uint8_t landscape) {
  // A uint8_t would be streamed as a character; the cast makes it print as a number.
  Log(Entry("SetOrientation", int(landscape)));
  return false;
}

bool MemorySheet::SetMargins(const tblx::ss_margins& m) {
  Log(Entry("SetMargins", m.left, m.top, m.right, m.bottom));
  return false;
}

bool MemorySheet::SetFitToPages(const tblx::ss_fit_to_pages& fit) {
  Log(Entry("SetFitToPages", fit.wide, fit.tall));
  return false;
}

bool MemorySheet::SetPrintTitles(const tblx::ss_print_titles& t) {
  Log(Entry("SetPrintTitles", t.x, t.y, t.cx, t.cy));
  return false;
}
