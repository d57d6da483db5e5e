/*
 * Turns stored cells into the answers a client reads: typed values, formula texts, computed
 * results, areas of cells of one kind, and format codes. Number formats are first reduced to their
 * bare codes, which then decide both whether a number goes out as a date and which CELL code it
 * gets. Formulas are computed by a small reader that takes the stored values of the cells it meets
 * and keeps the first error. ReadCell serves both that reader and the CELL("format") expression,
 * and it moves the position only when it succeeds.
 */
#include "outside/excelstub/cell_reading.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>

#include "outside/excelstub/excel_objects.h"

namespace lvexcel {

namespace {

// Excel's error numbers as VT_ERROR codes carry them.
constexpr int32_t kErrorDivision = 2007;
constexpr int32_t kErrorValue = 2015;
constexpr int32_t kErrorName = 2029;
// A value of more cells than this is refused.
constexpr int64_t kMaxValueCells = int64_t{1} << 20;

// Works character by character and keeps the length, so positions in the lowered text match those
// in the original.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// The first section of a format without quoted texts, escapes and bracketed
// parts; *currency tells whether a currency part was seen.
std::wstring FormatCodes(const std::wstring& format, bool* currency) {
  // For example, #,##0.00 "kg";[Red]-0 gives "#,##0.00 ": the quoted text is skipped and the
  // semicolon ends the scan.
  std::wstring out;
  *currency = false;
  for (size_t i = 0; i < format.size(); ++i) {
    const wchar_t c = format[i];
    if (c == L';') break;
    if (c == L'"') {
      size_t end = format.find(L'"', i + 1);
      // An unclosed quote or bracket ends the scan, and the codes gathered so far still count.
      if (end == std::wstring::npos) break;
      i = end;
    } else if (c == L'\\' || c == L'_' || c == L'*') {
      // The character after a backslash, underscore or asterisk is literal, padding or fill.
      // Skipping it keeps a "d" or "m" there from being taken for a date code.
      ++i;
    } else if (c == L'[') {
      size_t end = format.find(L']', i + 1);
      if (end == std::wstring::npos) break;
      if (format.compare(i, 2, L"[$") == 0) *currency = true;
      i = end;
    } else {
      // The dollar, euro, rouble and pound signs set the flag but also stay in the result.
      if (c == L'$' || c == 0x20AC || c == 0x20BD || c == 0xA3) *currency = true;
      out += c;
    }
  }
  return Lower(out);
}

bool IsDateFormat(const std::wstring& format) {
  bool currency = false;
  const std::wstring codes = FormatCodes(format, &currency);
  // An "m" may mean months or minutes. With "h" or "s" and no day or year it is read as minutes,
  // so "mmm" is a date, "h:mm" is not, and "d h:mm" is one because of the day.
  return codes.find_first_of(L"dy") != std::wstring::npos ||
         (codes.find(L'm') != std::wstring::npos && codes.find_first_of(L"hs") == std::wstring::npos);
}

// Recursive descent over + - * / and brackets; an error stops it.
class FormulaReader {
 public:
  // Both references are kept, not copied, so sheet and text must outlive the reader.
  // EvaluateFormula uses it within one expression.
  FormulaReader(const Sheet& sheet, const std::wstring& text) : sheet_(sheet), text_(text) {}

  CellValue Result() {
    CellValue out;
    // Sum calls Product and Product calls Factor, which gives * and / precedence: "=2+3*4" reads
    // 2, then 3*4 as one product, and gives 14.
    double value = Sum(0);
    Blanks();
    // Text left after a complete expression makes the whole formula an error, as in "=1 2".
    if (!error_ && pos_ != text_.size()) error_ = kErrorName;
    // Catches overflow, such as 1e308*10, which would otherwise go out as an infinite number.
    if (!error_ && !std::isfinite(value)) error_ = kErrorValue;
    if (error_) {
      out.error = error_;
      return out;
    }
    out.kind = CellValue::kNumber;
    out.number = value;
    return out;
  }

 private:
  static constexpr int kMaxDepth = 64;

  void Blanks() {
    while (pos_ < text_.size() && text_[pos_] == L' ') ++pos_;
  }
  // A miss consumes blanks only, so callers can try one operator after another at the same place.
  bool Next(wchar_t c) {
    Blanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  double Sum(int depth) {
    double value = Product(depth);
    // The loop groups from the left, so "=10-4-3" gives 3. It stops at the first error.
    while (!error_) {
      if (Next(L'+')) value += Product(depth);
      else if (Next(L'-')) value -= Product(depth);
      else break;
    }
    return value;
  }

  double Product(int depth) {
    double value = Factor(depth);
    while (!error_) {
      if (Next(L'*')) {
        value *= Factor(depth);
      } else if (Next(L'/')) {
        double by = Factor(depth);
        // An error met while reading the divisor is kept and not replaced by the division error.
        // The value computed after an error does not matter, because Result drops it.
        if (by == 0 && !error_) error_ = kErrorDivision;
        else value /= by;
      } else {
        break;
      }
    }
    return value;
  }

  double Factor(int depth) {
    if (error_) return 0;
    // Each sign or bracket adds one level, so this bounds the recursion: 64 nested brackets are
    // read, and a 65th gives an error in place of a deeper stack.
    if (depth > kMaxDepth) {
      error_ = kErrorValue;
      return 0;
    }
    // The sign belongs to the next factor only, so "=-2*3" is (-2)*3.
    if (Next(L'-')) return -Factor(depth + 1);
    if (Next(L'+')) return Factor(depth + 1);
    if (Next(L'(')) {
      double value = Sum(depth + 1);
      if (!Next(L')') && !error_) error_ = kErrorName;
      return value;
    }
    Blanks();
    int32_t row = 0, column = 0;
    // A cell is tried first. On failure pos_ has not moved, so the number below is read from the
    // same place.
    if (ReadCell(text_, &pos_, &row, &column)) return CellNumber(row, column);
    const wchar_t* start = text_.c_str() + pos_;
    wchar_t* end = nullptr;
    double value = std::wcstod(start, &end);
    // wcstod also accepts leading white space, signs and words such as "inf". Requiring a digit or
    // a point first keeps those out.
    if (end == start || !(std::iswdigit(*start) || *start == L'.')) {
      error_ = kErrorName;
      return 0;
    }
    pos_ += static_cast<size_t>(end - start);
    return value;
  }

  double CellNumber(int32_t row, int32_t column) {
    // A missing cell counts as 0, an error passes through, and text is an error. The stored value
    // is taken without computing the other cell's formula again, so a formula that refers to
    // itself cannot loop here.
    auto found = sheet_.cells.find({row, column});
    if (found == sheet_.cells.end()) return 0;
    const CellValue& v = found->second.value;
    if (v.error) error_ = v.error;
    else if (v.kind == CellValue::kText) error_ = kErrorValue;
    return v.number;
  }

  const Sheet& sheet_;
  const std::wstring& text_;
  size_t pos_ = 1;  // after "="
  int32_t error_ = 0;
};

int32_t KindBit(const CellValue& v) {
  // Errors are tested first, whatever the kind says. Empty cells get 0 and so match no mask.
  if (v.error) return 16;
  switch (v.kind) {
    case CellValue::kNumber: return 1;
    case CellValue::kText: return 2;
    case CellValue::kBool: return 4;
    default: return 0;
  }
}

// Row runs of the cells, joined downwards while they line up.
std::vector<CellRect> AreasOf(const std::vector<std::pair<int32_t, int32_t>>& cells) {
  // The cells must come sorted by row and then column. For example, B2, C2, B3, C3 and E3 give the
  // runs B2:C2, B3:C3 and E3, and then the areas B2:C3 and E3.
  std::vector<CellRect> runs;
  for (const auto& [row, column] : cells) {
    if (!runs.empty() && runs.back().top == row && runs.back().right + 1 == column) ++runs.back().right;
    else runs.push_back({row, column, row, column});
  }
  std::vector<CellRect> areas;
  std::map<std::pair<int32_t, int32_t>, size_t> open;  // (left, right) -> area growing down
  for (const CellRect& run : runs) {
    auto found = open.find({run.left, run.right});
    if (found != open.end() && areas[found->second].bottom + 1 == run.top) {
      areas[found->second].bottom = run.top;
      continue;
    }
    // After a gap in the rows the new area takes over this column pair, so the earlier one stops
    // growing.
    open[{run.left, run.right}] = areas.size();
    areas.push_back(run);
  }
  return areas;
}

class Areas final : public DispatchObject {
 public:
  Areas(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet, std::vector<CellRect> areas)
      : DispatchObject(L"Areas", kMembers, std::size(kMembers)), app_(app), book_(std::move(book)),
        sheet_(std::move(sheet)), areas_(std::move(areas)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    if (id == 118) return SetInt(result, static_cast<int32_t>(areas_.size()));
    args.Expect(1, 1);
    const int32_t index = args.Int(0);
    // Clients count from 1, so the index is checked here and lowered by one below.
    if (index < 1 || index > static_cast<int32_t>(areas_.size())) throw Refusal{DISP_E_BADINDEX, {}, args.position(0)};
    SetObject(result, NewRange(app_, book_, sheet_, areas_[index - 1]));
  }

 private:
  static constexpr Member kMembers[] = {{118, L"Count", kGet}, {170, L"Item", kGet}};
  AppRef app_;
  std::shared_ptr<Workbook> book_;
  std::shared_ptr<Sheet> sheet_;
  std::vector<CellRect> areas_;
};

}  // namespace

// "B3", "$B$3" at pos; false when no cell of the grid is there.
bool ReadCell(const std::wstring& text, size_t* pos, int32_t* row, int32_t* column) {
  size_t i = *pos;
  if (i < text.size() && text[i] == L'$') ++i;
  int32_t c = 0;
  size_t letters = 0;
  // The test against 128 keeps other alphabets out of the base-26 sum, and the limits of three
  // letters and six digits keep both numbers far from overflow.
  while (i < text.size() && text[i] < 128 && std::iswalpha(text[i]) && letters < 3) {
    // Letters are base-26 digits from 1 to 26, so "AA" is 1*26+1 = 27.
    c = c * 26 + (std::towupper(text[i]) - L'A' + 1);
    ++i;
    ++letters;
  }
  if (i < text.size() && text[i] == L'$') ++i;
  int32_t r = 0;
  size_t digits = 0;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9' && digits < 6) {
    r = r * 10 + (text[i] - L'0');
    ++i;
    ++digits;
  }
  // The outputs are written only after this check, so a failed try leaves the caller's values as
  // they were.
  if (letters == 0 || digits == 0 || c > kMaxColumns || r < 1 || r > kMaxRows) return false;
  *pos = i;
  *row = r;
  *column = c;
  return true;
}

std::wstring NumberFormatAt(const Sheet& sheet, int32_t row, int32_t column) {
  const PropValue* format = sheet.Effective(row, column, Prop::kNumberFormat);
  return format && format->isText && !format->text.empty() ? format->text : L"General";
}

void CellValueOut(const Sheet& sheet, int32_t row, int32_t column, VARIANT* out) {
  // out must already be an initialised VARIANT. A cell that is not stored leaves it empty.
  VariantClear(out);
  auto found = sheet.cells.find({row, column});
  if (found == sheet.cells.end()) return;
  const CellValue& v = found->second.value;
  if (v.error) {
    V_VT(out) = VT_ERROR;
    // For example, 2007 is 0x7D7, so a division error goes out as 0x800A07D7.
    V_ERROR(out) = static_cast<SCODE>(0x800A0000 + v.error);
    return;
  }
  switch (v.kind) {
    case CellValue::kEmpty: return;
    case CellValue::kBool: return SetBool(out, v.number != 0);
    case CellValue::kText: return SetText(out, v.text);
    case CellValue::kNumber:
      // The format decides, not the number: 45000 goes out as VT_DATE under "yyyy-mm-dd" and as
      // VT_R8 under "0.00".
      if (IsDateFormat(NumberFormatAt(sheet, row, column))) {
        V_VT(out) = VT_DATE;
        V_DATE(out) = v.number;
        return;
      }
      return SetReal(out, v.number);
  }
}

void RangeValueOut(const Sheet& sheet, const CellRect& rect, VARIANT* out) {
  // A single cell gives its bare value, not an array of one element.
  if (rect.size() == 1) return CellValueOut(sheet, rect.top, rect.left, out);
  // Checked before any memory is taken. 1024 by 1024 cells is exactly the limit and still passes.
  if (rect.size() > kMaxValueCells) Refuse(L"Too many cells for one value");
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rect.bottom - rect.top + 1), 1},
                              {static_cast<ULONG>(rect.right - rect.left + 1), 1}};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!array) throw std::bad_alloc();
  for (int32_t r = rect.top; r <= rect.bottom; ++r)
    for (int32_t c = rect.left; c <= rect.right; ++c) {
      VARIANT cell;
      VariantInit(&cell);
      CellValueOut(sheet, r, c, &cell);
      LONG index[2] = {r - rect.top + 1, c - rect.left + 1};
      // The array stores its own copy, so the local value is cleared on every round, and a failed
      // put must destroy the array because nothing owns it yet.
      HRESULT hr = SafeArrayPutElement(array, index, &cell);
      VariantClear(&cell);
      if (FAILED(hr)) {
        SafeArrayDestroy(array);
        throw Refusal{hr, {}};
      }
    }
  // out is replaced only once the array is full, and from then on it owns the array.
  VariantClear(out);
  V_VT(out) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(out) = array;
}

std::wstring FormulaAt(const Sheet& sheet, int32_t row, int32_t column) {
  auto found = sheet.cells.find({row, column});
  if (found == sheet.cells.end()) return {};
  const CellValue& v = found->second.value;
  if (!v.formula.empty()) return v.formula;
  switch (v.kind) {
    case CellValue::kText: return v.text;
    case CellValue::kBool: return v.number ? L"TRUE" : L"FALSE";
    case CellValue::kNumber: {
      wchar_t text[64];
      // Fifteen significant digits hide binary remainders, so the sum of 0.1 and 0.2 reads 0.3.
      swprintf(text, 64, L"%.15g", v.number);
      return text;
    }
    default: return {};
  }
}

CellValue EvaluateFormula(const Sheet& sheet, const std::wstring& formula) {
  CellValue out = FormulaReader(sheet, formula).Result();
  // The text is kept for errors too, so FormulaAt still returns the formula.
  out.formula = formula;
  return out;
}

std::vector<CellRect> SpecialCellAreas(const Sheet& sheet, const CellRect& rect, int32_t type, int32_t mask) {
  if (type != 2 && type != -4123) Refuse(L"The stand-in knows constants and formulas only");
  std::vector<std::pair<int32_t, int32_t>> chosen;
  for (const auto& [at, cell] : sheet.cells) {
    if (!rect.Holds(at.first, at.second)) continue;
    const bool formula = !cell.value.formula.empty();
    // Keeps a cell only when having a formula agrees with the type asked for.
    if (formula != (type == -4123)) continue;
    // Mask bits add up: 17 picks both numbers and errors.
    if (KindBit(cell.value) & mask) chosen.push_back(at);
  }
  if (chosen.empty()) Refuse(L"No cells were found.");
  return AreasOf(chosen);
}

DispatchObject* NewAreas(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet,
                         std::vector<CellRect> areas) {
  return new Areas(app, std::move(book), std::move(sheet), std::move(areas));
}

std::wstring CellFormatCode(const std::wstring& numberFormat) {
  if (numberFormat == L"@") return L"@";
  bool currency = false;
  const std::wstring codes = FormatCodes(numberFormat, &currency);
  if (codes.empty() || codes == L"general") return L"G";
  const bool date = codes.find_first_of(L"dy") != std::wstring::npos;
  const bool month = codes.find(L'm') != std::wstring::npos;
  const bool hours = codes.find(L'h') != std::wstring::npos, seconds = codes.find(L's') != std::wstring::npos;
  const bool ampm = codes.find(L"am/pm") != std::wstring::npos || codes.find(L"a/p") != std::wstring::npos;
  // Must come before the month test, which would take the minutes of "h:mm" for months. "h:mm:ss"
  // gives D8 and "h:mm AM/PM" gives D7.
  if (!date && (hours || seconds)) return seconds ? (ampm ? L"D6" : L"D8") : (ampm ? L"D7" : L"D9");
  if (date || month) {
    if (hours || seconds) return L"D4";
    const bool day = codes.find(L'd') != std::wstring::npos, year = codes.find(L'y') != std::wstring::npos;
    // "d-mmm-yy" gives D1, "d-mmm" D2 and "mmm-yy" D3. With a numeric month, a year gives D4 and
    // its absence D5.
    if (codes.find(L"mmm") != std::wstring::npos) return day && year ? L"D1" : day ? L"D2" : L"D3";
    return year ? L"D4" : L"D5";
  }
  size_t point = codes.find(L'.');
  int decimals = 0;
  // Counts only the zeros directly after the point, so "0.00#" has two places.
  if (point != std::wstring::npos)
    while (point + 1 + decimals < codes.size() && codes[point + 1 + decimals] == L'0' && decimals < 15) ++decimals;
  const std::wstring places = std::to_wstring(decimals);
  // The order of these tests decides mixed formats: "$#,##0.00" is C2, not ",2", because currency
  // is tested before the comma.
  if (codes.find(L'%') != std::wstring::npos) return L"P" + places;
  if (codes.find(L"e+") != std::wstring::npos || codes.find(L"e-") != std::wstring::npos) return L"S" + places;
  if (currency) return L"C" + places;
  if (codes.find(L',') != std::wstring::npos) return L"," + places;
  if (codes.find_first_of(L"0#") != std::wstring::npos) return L"F" + places;
  return L"G";
}

std::wstring EvaluateCellFormat(const Sheet& sheet, const std::wstring& expression) {
  const std::wstring head = L"=cell(\"format\",";
  const std::wstring lower = Lower(expression);
  // For =CELL("format",B3) the reference starts at 15 and ReadCell moves pos to 17, which must be
  // the closing bracket and the last character.
  size_t pos = head.size();
  int32_t row = 0, column = 0;
  if (lower.compare(0, head.size(), head) != 0 || !ReadCell(expression, &pos, &row, &column) ||
      pos + 1 != expression.size() || expression[pos] != L')')
    Refuse(L"The stand-in evaluates CELL(\"format\",reference) only");
  return CellFormatCode(NumberFormatAt(sheet, row, column));
}

}  // namespace lvexcel
