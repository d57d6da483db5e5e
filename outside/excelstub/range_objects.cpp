// Range and what hangs off it: Font, Interior, Borders and Border. Values
// are converted as Excel converts them on entry; formats are kept per cell,
// or as one layer when a put covers many cells (whole columns or rows).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <functional>

#include "outside/excelstub/cell_reading.h"
#include "outside/excelstub/excel_objects.h"
#include "outside/excelstub/sheet_edits.h"

namespace lvexcel {

namespace {

// Up to this many cells a put is stored cell by cell.
constexpr int64_t kCellByCellLimit = 4096;


// Each value made here takes a fresh stamp. PutProp stores copies of one value, so all the cells
// of one put share a stamp, and two puts differ even when their numbers are equal.
PropValue Number(double value) {
  PropValue v;
  v.number = value;
  v.stamp = NextStamp();
  return v;
}

// Setting isText marks which field holds the value. Readers test it before they use number or
// text, because a Prop such as kNumberFormat is kept as text and kWrap as a number.
PropValue TextValue(const std::wstring& value) {
  PropValue v;
  v.isText = true;
  v.text = value;
  v.stamp = NextStamp();
  return v;
}

// Stores one property for a rectangle, either in each cell or as one layer. A1:D1024 has 4096
// cells and is still stored cell by cell; A1:D1025 becomes a single layer, which adds no cells to
// the sheet's map. Code that needs a cell's format has to go through Sheet::Effective, since the
// map alone does not show what a layer sets.
void PutProp(Sheet& sheet, const CellRect& rect, Prop prop, const PropValue& value) {
  if (rect.size() > kCellByCellLimit) {
    sheet.layers.push_back({rect, prop, value});
    return;
  }
  // Indexing the map creates the entries that are missing, so cells with a format but no value are
  // stored as well. That is why scans over sheet.cells test the value's kind first.
  for (int32_t r = rect.top; r <= rect.bottom; ++r)
    for (int32_t c = rect.left; c <= rect.right; ++c) sheet.cells[{r, c}].props[prop] = value;
}

// Columns count from 1 and there is no zero digit, hence the column - 1 in both steps. 28 gives 27
// % 26 = 1, a B, then 27 / 26 = 1, an A put in front: "AB". 26 gives Z and stops, as 25 / 26 is 0.
// A column of 0 or less gives an empty text.
std::wstring ColumnLetters(int32_t column) {
  std::wstring letters;
  for (; column > 0; column = (column - 1) / 26)
    letters.insert(letters.begin(), static_cast<wchar_t>(L'A' + (column - 1) % 26));
  return letters;
}

// "A1" or "A1:C4".
bool ParseReference(const std::wstring& text, CellRect* rect) {
  // ReadCell moves pos past the cell it has read, so the same pos serves the colon and the second
  // corner. A single cell is its own second corner. rect is written only when the whole text has
  // been read.
  size_t pos = 0;
  int32_t r1, c1, r2, c2;
  if (!ReadCell(text, &pos, &r1, &c1)) return false;
  r2 = r1;
  c2 = c1;
  if (pos < text.size() && text[pos] == L':') {
    ++pos;
    if (!ReadCell(text, &pos, &r2, &c2)) return false;
  }
  // Anything left after the last cell fails the reference, so "A1:C4,E5" is refused rather than
  // cut down to A1:C4. The corners may come in either order: "C4:A1" gives the same rectangle as
  // "A1:C4".
  if (pos != text.size()) return false;
  *rect = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
  return true;
}

// A text Excel would take as a number when the cell is not formatted as text.
bool ReadsAsNumber(const std::wstring& text, double* value) {
  // wcstod skips leading blanks by itself, so " 5" has to be turned away here to stay text.
  if (text.empty() || text.size() > 64 || std::iswspace(text.front()) || std::iswspace(text.back()))
    return false;
  wchar_t* end = nullptr;
  double v = std::wcstod(text.c_str(), &end);
  // The number must reach the end of the text, which turns away "12 kg" and a text with a null
  // character inside. The finite test turns away "inf", "nan" and overflows such as "1e999".
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  // wcstod also reads hexadecimal, so "0x1F" gets this far; the x fails this check and the text
  // stays a text. "-1.5e3" passes and gives -1500.
  for (wchar_t ch : text)
    if (!(std::iswdigit(ch) || ch == L'.' || ch == L'-' || ch == L'+' || ch == L'e' || ch == L'E'))
      return false;
  *value = v;
  return true;
}

// Turns a VARIANT into what the cell at row and column will hold. The sheet is only read, for the
// cell's number format and for formulas; storing the result is the caller's part. A refusal
// carries position as the argument at fault.
CellValue ConvertedValue(const Sheet& sheet, int32_t row, int32_t column, const VARIANT& in, int position) {
  // A script may pass a variable by reference. One level is looked through, and the rest of the
  // function sees the inner value.
  const VARIANT& v = V_VT(&in) == (VT_BYREF | VT_VARIANT) ? *V_VARIANTREF(&in) : in;
  CellValue out;
  switch (V_VT(&v)) {
    // The default CellValue is also what Merge stores in the cells it empties, so putting Empty or
    // Null clears the cell's value and leaves its formats alone.
    case VT_EMPTY: case VT_NULL: return out;
    case VT_BOOL:
      out.kind = CellValue::kBool;
      out.number = V_BOOL(&v) ? 1 : 0;
      return out;
    case VT_BSTR: {
      // A null BSTR is a valid empty string. Taking the length from SysStringLen keeps null
      // characters inside the text, where the terminator would cut it short.
      std::wstring text(V_BSTR(&v) ? V_BSTR(&v) : L"", V_BSTR(&v) ? SysStringLen(V_BSTR(&v)) : 0);
      if (text.size() > kMaxCellText)
        throw Refusal{kExcelRefused, L"Text is longer than a cell holds", position};
      // The format "@" is looked up before the text is read, as it switches off both formulas and
      // numbers: "007" stays a text in such a cell and becomes 7 elsewhere.
      const PropValue* format = sheet.Effective(row, column, Prop::kNumberFormat);
      const bool textFormat = format && format->isText && format->text == L"@";
      double number = 0;
      // A lone "=" has no expression to evaluate and falls through to be kept as text.
      if (!textFormat && text.size() > 1 && text[0] == L'=') return EvaluateFormula(sheet, text);
      if (!textFormat && ReadsAsNumber(text, &number)) {
        out.kind = CellValue::kNumber;
        out.number = number;
      } else if (!text.empty()) {
        out.kind = CellValue::kText;
        out.text = std::move(text);
      }
      return out;
    }
    default: {
      VARIANT number;
      VariantInit(&number);
      // Objects are turned away first, because VariantChangeType would otherwise ask them for
      // their default property. Dates and currency convert to a double, a date becoming its day
      // number. The converted VT_R8 owns no memory and needs no VariantClear.
      if (V_VT(&v) == VT_DISPATCH || V_VT(&v) == VT_ERROR ||
          FAILED(VariantChangeType(&number, const_cast<VARIANT*>(&v), 0, VT_R8)))
        throw Refusal{DISP_E_TYPEMISMATCH, {}, position};
      out.kind = CellValue::kNumber;
      out.number = V_R8(&number);
      return out;
    }
  }
}

// Excel gives a General cell that takes a date a date format of its own.
void FormatDateCell(Sheet& sheet, int32_t row, int32_t column, const VARIANT& in) {
  // Callers pass the value as it came in, not the converted one: after ConvertedValue a date is a
  // plain number and could no longer be recognised.
  const VARIANT& v = V_VT(&in) == (VT_BYREF | VT_VARIANT) ? *V_VARIANTREF(&in) : in;
  if (V_VT(&v) != VT_DATE || NumberFormatAt(sheet, row, column) != L"General") return;
  double whole = 0;
  // The whole part is the day and the fraction the time. 0.5 has no day and shows as a time,
  // 45000.25 has both and shows as date and time, and 45000 shows as a date.
  const double part = std::modf(V_DATE(&v), &whole);
  const wchar_t* format = whole == 0 ? L"h:mm:ss" : part != 0 ? L"m/d/yyyy h:mm" : L"m/d/yyyy";
  sheet.cells[{row, column}].props[Prop::kNumberFormat] = TextValue(format);
}

// --- Font, Interior, Border(s) ------------------------------------------------

// A Font that hands its puts to whatever owns it (cells, or a chart part).
class Font final : public DispatchObject {
 public:
  // The sink is all the Font knows of its target. It lives as long as the Font, so whatever it
  // captures stays alive while a caller holds the object.
  Font(const AppRef& app, PropSink sink)
      : DispatchObject(L"Font", kMembers, std::size(kMembers)), app_(app), sink_(std::move(sink)) {}

 protected:
  // The members are puts without an answer, so the call kind and the result go unused. Each case
  // checks its value before it calls the sink; a refused value therefore changes nothing.
  void Call(DISPID id, CallKind, const Args& args, VARIANT*) override {
    switch (id) {
      case 110: {
        std::wstring name = args.ValueText();
        if (name.empty() || name.size() > 255) Refuse(L"Unable to set the Name property of the Font class");
        return sink_(Prop::kFontName, TextValue(name));
      }
      case 104: {
        double size = args.ValueReal();
        if (size < 1 || size > 409) Refuse(L"Unable to set the Size property of the Font class");
        return sink_(Prop::kFontSize, Number(size));
      }
      case 96: return sink_(Prop::kFontBold, Number(args.ValueBool()));
      case 101: return sink_(Prop::kFontItalic, Number(args.ValueBool()));
      case 106: {
        // True or xlUnderlineStyleSingle (2) underline; False or -4142 do not.
        int32_t style = args.ValueInt();
        // Any other number counts as underlined too, so what is stored is 0 or 1 and not the style
        // asked for.
        return sink_(Prop::kFontUnderline, Number(style != 0 && style != -4142));
      }
      case 105: return sink_(Prop::kFontStrike, Number(args.ValueBool()));
      // The mask keeps the three colour bytes, so a stored colour lies between 0 and 0xFFFFFF.
      case 99: return sink_(Prop::kFontColor, Number(args.ValueInt() & 0xFFFFFF));
    }
  }

 private:
  static constexpr Member kMembers[] = {{110, L"Name", kPut},      {104, L"Size", kPut},
                                        {96, L"Bold", kPut},       {101, L"Italic", kPut},
                                        {106, L"Underline", kPut}, {105, L"Strikethrough", kPut},
                                        {99, L"Color", kPut}};
  AppRef app_;
  PropSink sink_;
};

// Excel's palette of 56 colours (as RGB), for ColorIndex.
constexpr int32_t kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// Excel's colour values are BGR.
int32_t SwappedRgb(int32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// No fill is kept as a negative colour; Color then answers white.
constexpr double kNoFill = -1;

// Color can be read as well as put, so an Interior takes two functions: a sink for puts and a
// reader for the present fill. ColorIndex is translated to a colour at once and the index itself
// is not kept.
class Interior final : public DispatchObject {
 public:
  Interior(const AppRef& app, PropSink sink, InteriorColor color)
      : DispatchObject(L"Interior", kMembers, std::size(kMembers)), app_(app), sink_(std::move(sink)),
        color_(std::move(color)) {}

 protected:
  void Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) override {
    if (id == 99 && kind == kGet) {
      // The reader may be absent. That case, a cell without a fill property and a stored kNoFill
      // all come out negative and are answered as white.
      const int32_t color = color_ ? color_() : -1;
      return SetInt(result, color < 0 ? 0xFFFFFF : color);
    }
    // After the mask the number cannot be negative, so no colour put here can be mistaken for
    // kNoFill.
    if (id == 99) return sink_(Prop::kInteriorColor, Number(args.ValueInt() & 0xFFFFFF));
    // ColorIndex: 0 and xlColorIndexNone take the fill off.
    const int32_t index = args.ValueInt();
    if (index == 0 || index == -4142) return sink_(Prop::kInteriorColor, Number(kNoFill));
    // Indexes count from 1 and the table from 0. This check keeps the lookup below inside its 56
    // entries.
    if (index < 1 || index > 56) Refuse(L"Unable to set the ColorIndex property of the Interior class");
    // The palette is RGB and cells keep BGR. ColorIndex 3 reads kPalette[2], 0xFF0000, and stores
    // 0x0000FF, which is 255 and Excel's red.
    sink_(Prop::kInteriorColor, Number(SwappedRgb(kPalette[index - 1])));
  }

 private:
  static constexpr Member kMembers[] = {{99, L"Color", kGet | kPut}, {97, L"ColorIndex", kPut}};
  AppRef app_;
  PropSink sink_;
  InteriorColor color_;
};

// PutBorder asks this before it touches the sheet, so an unlisted style is refused with all cells
// unchanged.
bool KnownLineStyle(int32_t style) {
  return style == 1 || style == -4115 || style == -4118 || style == -4142 || style == 4 ||
         style == 5 || style == -4119 || style == 13;
}

bool KnownWeight(int32_t weight) { return weight == 1 || weight == 2 || weight == -4138 || weight == 4; }

// Border puts: LineStyle, Weight and Color of one edge or of every edge.
// A put reaches the cells' sides that make up the edge.
class BorderBase : public DispatchObject {
 protected:
  // The sheet is shared and the rectangle copied, so a Border or Borders goes on working after the
  // Range it came from has been released.
  BorderBase(const wchar_t* type, const Member* members, size_t count, const AppRef& app,
             std::shared_ptr<Sheet> sheet, CellRect rect)
      : DispatchObject(type, members, count), app_(app), sheet_(std::move(sheet)), rect_(rect) {}

  // index is one of Excel's edge numbers 7 to 12, or 0 for the whole collection. The value is
  // checked and made once, then written to each side concerned, so those sides carry the same
  // stamp.
  void PutBorder(DISPID id, const Args& args, int32_t index) {
    int slot;
    PropValue value;
    // Whatever is neither 119 nor 120 is handled as Color. A caller with further members must take
    // them out first, as Borders does with Item.
    if (id == 119) {
      int32_t style = args.ValueInt();
      if (!KnownLineStyle(style)) Refuse(L"Unable to set the LineStyle property of the Border class");
      slot = 0;
      value = Number(style);
    } else if (id == 120) {
      int32_t weight = args.ValueInt();
      if (!KnownWeight(weight)) Refuse(L"Unable to set the Weight property of the Border class");
      slot = 1;
      value = Number(weight);
    } else {
      slot = 2;
      value = Number(args.ValueInt() & 0xFFFFFF);
    }
    // Each of the four sides has three consecutive Props from kBorderBase on: style, weight and
    // colour. The weight of the bottom side (side 2, slot 1) is kBorderBase + 7. The order of
    // those twelve enum values must therefore not change.
    auto putSide = [&](CellRect part, int side) {
      if (part.top > part.bottom || part.left > part.right) return;
      // The neighbour of an edge can lie off the grid, such as column 0 to the left of column A.
      // There is no such cell to mark, so the part is skipped.
      if (part.top < 1 || part.left < 1 || part.bottom > kMaxRows || part.right > kMaxColumns) return;
      PutProp(*sheet_, part, static_cast<Prop>(static_cast<int>(Prop::kBorderBase) + side * 3 + slot),
              value);
    };
    // An edge is one line between two cells: the neighbour's facing side
    // (left 0 / right 3, top 1 / bottom 2) changes with it.
    auto put = [&](CellRect part, int side) {
      putSide(part, side);
      switch (side) {
        case 0: return putSide({part.top, part.left - 1, part.bottom, part.left - 1}, 3);
        case 3: return putSide({part.top, part.right + 1, part.bottom, part.right + 1}, 0);
        case 1: return putSide({part.top - 1, part.left, part.top - 1, part.right}, 2);
        case 2: return putSide({part.bottom + 1, part.left, part.bottom + 1, part.right}, 1);
      }
    };
    const CellRect& r = rect_;
    switch (index) {
      // The outer edges are strips one cell wide. For B2:D4, index 7 sets the left sides of B2:B4
      // and, through put, the right sides of A2:A4.
      case 7: return put({r.top, r.left, r.bottom, r.left}, 0);
      case 8: return put({r.top, r.left, r.top, r.right}, 1);
      case 9: return put({r.bottom, r.left, r.bottom, r.right}, 2);
      case 10: return put({r.top, r.right, r.bottom, r.right}, 3);
      case 11: return put({r.top, r.left + 1, r.bottom, r.right}, 0);
      case 12: return put({r.top + 1, r.left, r.bottom, r.right}, 1);
      default:  // the whole collection: every side of every cell
        // The sides of neighbours inside the range are covered by the loop itself, as each side is
        // put over the full rectangle. What put adds here are the facing sides of the cells just
        // outside.
        for (int side = 0; side < 4; ++side) put(r, side);
    }
  }

  AppRef app_;
  std::shared_ptr<Sheet> sheet_;
  CellRect rect_;
};

// One edge of a range. Borders checks the index before it creates a Border, so index_ lies between
// 7 and 12.
class Border final : public BorderBase {
 public:
  Border(const AppRef& app, std::shared_ptr<Sheet> sheet, CellRect rect, int32_t index)
      : BorderBase(L"Border", kMembers, std::size(kMembers), app, std::move(sheet), rect), index_(index) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT*) override { PutBorder(id, args, index_); }

 private:
  static constexpr Member kMembers[] = {{99, L"Color", kPut}, {119, L"LineStyle", kPut}, {120, L"Weight", kPut}};
  int32_t index_;
};

class Borders final : public BorderBase {
 public:
  Borders(const AppRef& app, std::shared_ptr<Sheet> sheet, CellRect rect)
      : BorderBase(L"Borders", kMembers, std::size(kMembers), app, std::move(sheet), rect) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    // A put on the collection itself passes 0, which matches none of the numbered edges and so
    // reaches every side.
    if (id != 170) return PutBorder(id, args, 0);
    args.Expect(1, 1);
    int32_t index = args.Int(0);
    if (index < 7 || index > 12) throw Refusal{kExcelRefused, L"Unable to get the Item property of the Borders class", args.position(0)};
    SetObject(result, new Border(app_, sheet_, rect_, index));
  }

 private:
  static constexpr Member kMembers[] = {{170, L"Item", kGet},
                                        {99, L"Color", kPut},
                                        {119, L"LineStyle", kPut},
                                        {120, L"Weight", kPut}};
};

// --- Range ----------------------------------------------------------------------

// What Count counts: the cells, or the rows or columns a Rows or Columns
// range stands for.
enum class Unit : uint8_t { kCells, kRows, kColumns };

// A rectangle of cells on one sheet; the cells' contents live in the Sheet, not here. rect_ is
// fixed at creation, and inserting or deleting lines does not move it. When areas_ is filled,
// rect_ is the box around the areas; when it is empty, the range is rect_ itself. The shared
// pointers keep book and sheet alive for as long as a script holds the range.
class Range final : public DispatchObject {
 public:
  Range(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet, CellRect rect,
        Unit unit = Unit::kCells, std::vector<CellRect> areas = {})
      : DispatchObject(L"Range", kMembers, std::size(kMembers)),
        app_(app), book_(std::move(book)), sheet_(std::move(sheet)), rect_(rect), unit_(unit),
        areas_(std::move(areas)) {}

  const std::shared_ptr<Sheet>& sheet() const { return sheet_; }
  const CellRect& rect() const { return rect_; }

 protected:
  void Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) override {
    // A script can keep a Range after closing its workbook. The model still exists then, so this
    // test, ahead of all members, is what makes such a range refuse.
    if (book_->closed) Refuse(L"The workbook is closed");
    Sheet& sheet = *sheet_;
    // Methods count as changes as well as puts. The flag is cleared before the arguments are
    // checked, so a refused put also leaves the book marked as unsaved.
    if (kind != kGet) book_->saved = false;
    switch (id) {
      case 6:
        if (kind == kGet) return RangeValueOut(sheet, rect_, result);
        return PutValue(args);
      case 261:
        if (kind == kGet) return SetText(result, FormulaAt(sheet, rect_.top, rect_.left));
        // Value and Formula share one way in, because ConvertedValue evaluates a text that starts
        // with "=" in either case.
        return PutValue(args);
      case 267: return HasFormula(result);
      case 1097:
        if (kind == kPut) return PutNumberFormat(args);
        return SetText(result, NumberFormatAt(sheet, rect_.top, rect_.left));
      case 268: return Hide(args);
      case 410: return SpecialCells(args, result);
      case 568:
        // A range without separate areas answers with itself as the only one.
        return SetObject(result, NewAreas(app_, book_, sheet_, areas_.empty() ? std::vector<CellRect>{rect_} : areas_));
      case 170: return Item(args, result);
      case 197: return SubRange(args, result);
      case 236: return Address(args, result);
      case 242:
        if (kind == kGet) {
          double first = sheet.ColumnWidth(rect_.left);
          // The answer is a number only when all the columns agree. The first one that differs
          // ends the search with Null, which a script can test with IsNull.
          for (int32_t c = rect_.left + 1; c <= rect_.right; ++c)
            if (sheet.ColumnWidth(c) != first) {
              VariantClear(result);
              V_VT(result) = VT_NULL;  // the columns differ
              return;
            }
          return SetReal(result, first);
        } else {
          double width = args.ValueReal();
          // Written as a negated range test so that a NaN, which fails both comparisons, is
          // refused too.
          if (!(width >= 0 && width <= kMaxColumnWidth))
            Refuse(L"Unable to set the ColumnWidth property of the Range class");
          // The change is made inside the callback, with ResizeLines told the axis (false for
          // columns) and the lines concerned. Widths put on the sheet directly would bypass it.
          ResizeLines(sheet, false, rect_.left, rect_.right, [&] {
            for (int32_t c = rect_.left; c <= rect_.right; ++c) sheet.columnWidths[c] = RoundedColumnWidth(width);
          });
          return;
        }
      case 122: {
        double points = 0;
        for (int32_t c = rect_.left; c <= rect_.right; ++c) points += PointsOfColumnWidth(sheet.ColumnWidth(c));
        return SetReal(result, points);
      }
      // The result spans row 1 to kMaxRows, which is the shape that Hide, AutoFit and
      // InsertOrDelete recognise as whole columns.
      case 246: return SetObject(result, Derived({1, rect_.left, kMaxRows, rect_.right}));
      case 247: return SetObject(result, Derived({rect_.top, 1, rect_.bottom, kMaxColumns}));
      // Rows and Columns keep the same cells and differ only in the unit that Count uses. For
      // A1:C4, Count is 12, Rows.Count is 4 and Columns.Count is 3.
      case 258: return SetObject(result, new Range(app_, book_, sheet_, rect_, Unit::kRows));
      case 241: return SetObject(result, new Range(app_, book_, sheet_, rect_, Unit::kColumns));
      case 118:
        // The number of cells is computed in 64 bits and capped, since a very large range has more
        // cells than the 32-bit answer can hold.
        return SetInt(result, static_cast<int32_t>(unit_ == Unit::kRows      ? rect_.bottom - rect_.top + 1
                                                   : unit_ == Unit::kColumns ? rect_.right - rect_.left + 1
                                                                             : std::min<int64_t>(rect_.size(), INT32_MAX)));
      case 240: return SetInt(result, rect_.left);
      case 257: return SetInt(result, rect_.top);
      case 1385: {
        // The merged area of the top-left cell is the answer only if it reaches the range's last
        // cell too. With A1:B2 merged, A1 answers A1:B2, while A1:C3 answers itself.
        CellRect area = MergeAreaAt(sheet, rect_.top, rect_.left);
        return SetObject(result, Derived(area.Holds(rect_.bottom, rect_.right) ? area : rect_));
      }
      case 1384:
        args.Expect(0, 0);
        // A merge is kept only if it lies wholly to one side of the range. One shared cell is
        // enough to dissolve it: B2:D5 undoes a merge of A1:B2 in full.
        std::erase_if(sheet.merges, [&](const CellRect& m) {
          return !(m.right < rect_.left || m.left > rect_.right || m.bottom < rect_.top || m.top > rect_.bottom);
        });
        return;
      case 111:
        args.Expect(0, 0);
        ClearCells(sheet, rect_);
        return SetBool(result, true);
      case 252: return InsertOrDelete(args, true, result);
      case 117: return InsertOrDelete(args, false, result);
      case 551: return Copy(args, result);
      case 226: return Replace(args, result);
      case 398: return Find(args, result);
      case 272:
        if (kind == kGet) {
          double first = sheet.RowHeight(rect_.top);
          for (int32_t r = rect_.top + 1; r <= rect_.bottom; ++r)
            if (sheet.RowHeight(r) != first) {
              VariantClear(result);
              V_VT(result) = VT_NULL;
              return;
            }
          return SetReal(result, first);
        } else {
          double height = args.ValueReal();
          if (!(height >= 0 && height <= kMaxRowHeight))
            Refuse(L"Unable to set the RowHeight property of the Range class");
          ResizeLines(sheet, true, rect_.top, rect_.bottom, [&] {
            for (int32_t r = rect_.top; r <= rect_.bottom; ++r) sheet.rowHeights[r] = height;
          });
          return;
        }
      case 136: {
        int32_t a = args.ValueInt();
        if (a != -4131 && a != -4108 && a != -4152 && a != 1 && a != 5 && a != 7 && a != -4130)
          Refuse(L"Unable to set the HorizontalAlignment property of the Range class");
        return PutProp(sheet, rect_, Prop::kHorizontal, Number(a));
      }
      case 137: {
        int32_t a = args.ValueInt();
        if (a != -4160 && a != -4108 && a != -4107 && a != -4130 && a != -4117)
          Refuse(L"Unable to set the VerticalAlignment property of the Range class");
        return PutProp(sheet, rect_, Prop::kVertical, Number(a));
      }
      case 146: return SetObject(result, new Font(app_, Sink()));
      case 129: {
        std::shared_ptr<Sheet> shared = sheet_;
        const CellRect rect = rect_;
        // The reader captures the sheet and a copy of the rectangle instead of this, because the
        // Interior may outlive the Range. It looks the colour up on each call, so it sees later
        // changes, and it answers for the top-left cell.
        return SetObject(result, new Interior(app_, Sink(), [shared, rect] {
          const PropValue* color = shared->Effective(rect.top, rect.left, Prop::kInteriorColor);
          return color && !color->isText ? static_cast<int32_t>(color->number) : -1;
        }));
      }
      case 193:
        if (kind == kGet) return SetText(result, NumberFormatAt(sheet, rect_.top, rect_.left));
        return PutNumberFormat(args);
      case 134: {
        int32_t angle = args.ValueInt();
        if (angle < -90 || angle > 90) Refuse(L"Unable to set the Orientation property of the Range class");
        return PutProp(sheet, rect_, Prop::kOrientation, Number(angle));
      }
      case 276:
        if (kind == kGet) {
          // Only the top-left cell is looked at, and a cell with no wrap property answers False.
          const PropValue* wrap = sheet.Effective(rect_.top, rect_.left, Prop::kWrap);
          return SetBool(result, wrap && !wrap->isText && wrap->number != 0);
        }
        return PutProp(sheet, rect_, Prop::kWrap, Number(args.ValueBool()));
      case 435: return SetObject(result, new Borders(app_, sheet_, rect_));
      case 564: return Merge(args);
      case 127: return SetReal(result, sheet.LeftOf(rect_.left));
      case 126: return SetReal(result, sheet.TopOf(rect_.top));
      case 235:
        args.Expect(0, 1);
        // The selection is either a shape or cells, so a selected shape is let go before the range
        // is recorded. The range's sheet becomes the active one as well.
        app_.instance().selectedShape = nullptr;
        sheet.selection = rect_;
        book_->activeSheet = sheet_;
        return SetBool(result, true);
      case 237:
        args.Expect(0, 0);
        return AutoFit();
    }
  }

 private:
  // The ids here are the ones Call switches on; a new member needs a line in both places. Members
  // marked kGet | kPut reach the same case twice and are told apart there by the call kind.
  static constexpr Member kMembers[] = {
      {6, L"Value", kGet | kPut},   {170, L"Item", kGet},         {197, L"Range", kGet},
      {236, L"Address", kGet},      {242, L"ColumnWidth", kGet | kPut},
      {122, L"Width", kGet},        {246, L"EntireColumn", kGet}, {247, L"EntireRow", kGet},
      {258, L"Rows", kGet},         {272, L"RowHeight", kGet | kPut},
      {136, L"HorizontalAlignment", kPut}, {137, L"VerticalAlignment", kPut},
      {146, L"Font", kGet},         {129, L"Interior", kGet},     {193, L"NumberFormat", kGet | kPut},
      {134, L"Orientation", kPut},  {276, L"WrapText", kGet | kPut}, {435, L"Borders", kGet},
      {564, L"Merge", kMethod},     {235, L"Select", kMethod},    {237, L"AutoFit", kMethod},
      {127, L"Left", kGet},         {126, L"Top", kGet},          {241, L"Columns", kGet},
      {118, L"Count", kGet},        {240, L"Column", kGet},       {257, L"Row", kGet},
      {1385, L"MergeArea", kGet},   {1384, L"UnMerge", kMethod},  {111, L"Clear", kMethod},
      {252, L"Insert", kMethod},    {117, L"Delete", kMethod},    {551, L"Copy", kMethod},
      {226, L"Replace", kMethod},   {398, L"Find", kMethod},      {261, L"Formula", kGet | kPut},
      {267, L"HasFormula", kGet},   {1097, L"NumberFormatLocal", kGet | kPut}, {268, L"Hidden", kPut},
      {410, L"SpecialCells", kMethod}, {568, L"Areas", kGet}};

  // The new range counts in cells and has no separate areas, whatever this one had.
  DispatchObject* Derived(CellRect rect) const { return new Range(app_, book_, sheet_, rect); }

  // The stand-in's local notation is the neutral one.
  void PutNumberFormat(const Args& args) {
    // Only the length is checked; the notation is stored as given. Values already in the cells
    // stay as they are, so a cell set to "@" treats only later puts as text.
    std::wstring format = args.ValueText();
    if (format.size() > 255) Refuse(L"Unable to set the NumberFormat property of the Range class");
    PutProp(*sheet_, rect_, Prop::kNumberFormat, TextValue(format));
  }

  // Null when the cells differ.
  void HasFormula(VARIANT* result) const {
    if (rect_.size() > kCellByCellLimit) Refuse(L"Too many cells to look at");
    int64_t formulas = 0;
    // Cells without an entry in the map have no formula, so counting the stored ones is enough. In
    // a range of four cells, 4 formulas answer True, 0 answer False and 2 answer Null.
    for (const auto& [at, cell] : sheet_->cells)
      if (rect_.Holds(at.first, at.second) && !cell.value.formula.empty()) ++formulas;
    if (formulas != 0 && formulas != rect_.size()) {
      VariantClear(result);
      V_VT(result) = VT_NULL;
      return;
    }
    SetBool(result, formulas != 0);
  }

  // Whole columns or rows only, as in Excel; a hidden line has no extent.
  void Hide(const Args& args) {
    // A range over the whole sheet satisfies both tests and is handled as rows.
    const bool rows = rect_.left == 1 && rect_.right == kMaxColumns;
    const bool columns = rect_.top == 1 && rect_.bottom == kMaxRows;
    if (!rows && !columns) Refuse(L"Unable to set the Hidden property of the Range class");
    if (!args.ValueBool()) return;
    if (rows)
      for (int32_t r = rect_.top; r <= rect_.bottom; ++r) sheet_->rowHeights[r] = 0;
    else
      for (int32_t c = rect_.left; c <= rect_.right; ++c) sheet_->columnWidths[c] = 0;
  }

  // SpecialCells(Type, Value): one range over the areas found.
  void SpecialCells(const Args& args, VARIANT* result) {
    args.Expect(1, 2);
    const int32_t type = args.Int(0);
    const int32_t mask = args.Given(1) ? args.Int(1) : 23;
    // At least one area has to come back, since the box around them starts from the first. Areas
    // A1:A3 and C5 give the box A1:C5.
    std::vector<CellRect> areas = SpecialCellAreas(*sheet_, rect_, type, mask);
    CellRect bounds = areas.front();
    for (const CellRect& a : areas)
      bounds = {std::min(bounds.top, a.top), std::min(bounds.left, a.left), std::max(bounds.bottom, a.bottom),
                std::max(bounds.right, a.right)};
    // A single area equals its own box, so the list is dropped and the result is a plain range.
    if (areas.size() == 1) areas.clear();
    SetObject(result, new Range(app_, book_, sheet_, bounds, Unit::kCells, std::move(areas)));
  }

  // The captured sheet and rectangle let a Font or Interior go on writing after this Range is
  // gone. Each put goes through PutProp and so follows the same choice between cells and a layer.
  PropSink Sink() const {
    std::shared_ptr<Sheet> sheet = sheet_;
    CellRect rect = rect_;
    return [sheet, rect](Prop prop, PropValue value) { PutProp(*sheet, rect, prop, value); };
  }

  // Values are always stored cell by cell, as there is no layer for them, hence the refusal of one
  // value for more than 4096 cells. An array takes its own path before that check.
  void PutValue(const Args& args) {
    const VARIANT& value = args.Value();
    const VARIANT& v = V_VT(&value) == (VT_BYREF | VT_VARIANT) ? *V_VARIANTREF(&value) : value;
    if (V_VT(&v) & VT_ARRAY) return PutArray(v);
    if (rect_.size() > kCellByCellLimit) Refuse(L"Too many cells for one value");
    // This conversion comes before the first write, so a value that cannot be converted for the
    // top-left cell is refused with the sheet unchanged. For a single cell it is also the value
    // stored.
    CellValue converted = ConvertedValue(*sheet_, rect_.top, rect_.left, v, 0);
    for (int32_t r = rect_.top; r <= rect_.bottom; ++r)
      for (int32_t c = rect_.left; c <= rect_.right; ++c) {
        // The result depends on the cell's own format: "007" put over a General cell and an "@"
        // cell gives 7 in one and the text in the other.
        if (rect_.size() > 1) converted = ConvertedValue(*sheet_, r, c, v, 0);
        sheet_->cells[{r, c}].value = converted;
        FormatDateCell(*sheet_, r, c, v);
      }
  }

  // Spreads an array over the range. The loop follows the range, so elements beyond it are ignored
  // and cells beyond the array keep what they had.
  void PutArray(const VARIANT& v) {
    SAFEARRAY* array = (V_VT(&v) & VT_BYREF) ? *V_ARRAYREF(&v) : V_ARRAY(&v);
    // Elements must be VARIANTs. An array of plain doubles or strings is refused, as the items
    // below are read into a VARIANT.
    if (!array || (V_VT(&v) & VT_TYPEMASK) != VT_VARIANT) throw Refusal{DISP_E_TYPEMISMATCH, {}, 0};
    UINT dims = SafeArrayGetDim(array);
    if (dims < 1 || dims > 2) throw Refusal{DISP_E_TYPEMISMATCH, {}, 0};
    LONG low[2] = {0, 0}, high[2] = {0, 0};
    for (UINT d = 0; d < dims; ++d) {
      // SafeArray dimensions count from 1. Lower bounds are read rather than assumed, since an
      // array may start at 0, 1 or elsewhere.
      SafeArrayGetLBound(array, d + 1, &low[d]);
      SafeArrayGetUBound(array, d + 1, &high[d]);
    }
    for (int32_t r = rect_.top; r <= rect_.bottom; ++r)
      for (int32_t c = rect_.left; c <= rect_.right; ++c) {
        LONG index[2];
        if (dims == 1) {
          // A one-dimensional array is one row, repeated for each row of the range. Elements 1 to
          // 3 put on A1:D2 fill A, B and C in both rows and leave column D alone.
          index[0] = low[0] + (c - rect_.left);
          if (index[0] > high[0]) continue;
        } else {
          // The first dimension runs down the rows and the second across the columns.
          index[0] = low[0] + (r - rect_.top);
          index[1] = low[1] + (c - rect_.left);
          if (index[0] > high[0] || index[1] > high[1]) continue;
        }
        VARIANT item;
        VariantInit(&item);
        // The element is a copy that belongs to this loop, so it must be cleared on both ways out.
        // A refusal in mid-array leaves the cells before it with their new values.
        if (FAILED(SafeArrayGetElement(array, index, &item))) throw Refusal{DISP_E_BADINDEX, {}, 0};
        try {
          sheet_->cells[{r, c}].value = ConvertedValue(*sheet_, r, c, item, 0);
          FormatDateCell(*sheet_, r, c, item);
        } catch (...) {
          VariantClear(&item);
          throw;
        }
        VariantClear(&item);
      }
  }

  void Item(const Args& args, VARIANT* result) {
    args.Expect(1, 2);
    int32_t row, column;
    if (args.count() == 2 && args.Given(1)) {
      // Positions count from 1 at the top-left cell and may leave the range: in C3:E5, Item(0, 1)
      // is C2. Only the edge of the sheet limits them.
      row = rect_.top + args.Int(0) - 1;
      column = rect_.left + args.Int(1) - 1;
    } else {  // the n-th cell, row by row
      int32_t index = args.Int(0) - 1;
      int32_t width = rect_.right - rect_.left + 1;
      // Division of negative numbers rounds towards zero in C++, so a negative index would land on
      // a wrong cell; it is refused before the division.
      if (index < 0) throw Refusal{kExcelRefused, L"Unable to get the Item property of the Range class", args.position(0)};
      // In B2:D4, Item(5) has index 4 and width 3: row 2 + 1 and column 2 + 1, which is C3.
      // Counting goes on below the range, so Item(10) is B5.
      row = rect_.top + index / width;
      column = rect_.left + index % width;
    }
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
      throw Refusal{kExcelRefused, L"Unable to get the Item property of the Range class", args.position(0)};
    SetObject(result, Derived({row, column, row, column}));
  }

  // Reads one corner argument of Range. A Range object already has its place on the sheet and is
  // used as it stands; a text is moved relative to this range.
  CellRect RectOf(const Args& args, size_t i) const {
    if (V_VT(&args.Raw(i)) == VT_DISPATCH) {
      // The cast gives null for an object that is no Range. A Range of another sheet is refused
      // too, since its coordinates would mean different cells here.
      auto* other = dynamic_cast<Range*>(DispatchObject::From(args.Object(i)));
      if (!other || other->sheet_ != sheet_) throw Refusal{DISP_E_TYPEMISMATCH, {}, args.position(i)};
      return other->rect_;
    }
    CellRect rect;
    if (!ParseReference(args.Text(i), &rect))
      throw Refusal{kExcelRefused, L"Method 'Range' of object 'Range' failed", args.position(i)};
    // A reference is relative to the range's top-left cell.
    rect.top += rect_.top - 1;
    // From B2, the reference "B2:C3" moves one row down and one column right and becomes C3:D4.
    // From A1 the shift is zero and the text means what it says.
    rect.bottom += rect_.top - 1;
    rect.left += rect_.left - 1;
    rect.right += rect_.left - 1;
    // The shift goes only down and to the right, so the far corner is the one that can leave the
    // sheet.
    if (rect.bottom > kMaxRows || rect.right > kMaxColumns)
      throw Refusal{kExcelRefused, L"Method 'Range' of object 'Range' failed", args.position(i)};
    return rect;
  }

  void SubRange(const Args& args, VARIANT* result) {
    args.Expect(1, 2);
    CellRect a = RectOf(args, 0);
    if (args.Given(1)) {
      CellRect b = RectOf(args, 1);
      // Two arguments give the smallest rectangle that covers both, so their order does not matter
      // and either may itself be more than one cell.
      a = {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
           std::max(a.right, b.right)};
    }
    SetObject(result, Derived(a));
  }

  void Address(const Args& args, VARIANT* result) {
    args.Expect(0, 5);
    bool rowAbsolute = args.Given(0) ? args.Bool(0) : true;
    bool columnAbsolute = args.Given(1) ? args.Bool(1) : true;
    if (args.Given(2) && args.Int(2) != 1)
      throw Refusal{kExcelRefused, L"Only the A1 reference style is known", args.position(2)};
    auto row = [&](int32_t r) { return (rowAbsolute ? L"$" : L"") + std::to_wstring(r); };
    auto column = [&](int32_t c) { return (columnAbsolute ? L"$" : L"") + ColumnLetters(c); };
    std::wstring text;
    // Whole columns are tested first, so the full sheet reads as a span of columns. A single
    // column still names both ends, as in "$B:$B".
    if (rect_.top == 1 && rect_.bottom == kMaxRows)
      text = column(rect_.left) + L":" + column(rect_.right);
    else if (rect_.left == 1 && rect_.right == kMaxColumns)
      text = row(rect_.top) + L":" + row(rect_.bottom);
    else {
      // With RowAbsolute False, B2:C3 gives "$B2:$C3". A single cell is written without a colon.
      text = column(rect_.left) + row(rect_.top);
      if (rect_.size() > 1) text += L":" + column(rect_.right) + row(rect_.bottom);
    }
    SetText(result, text);
  }

  void Merge(const Args& args) {
    args.Expect(0, 1);
    if (rect_.size() == 1) return;
    auto overlaps = [&](const CellRect& m) {
      return !(m.right < rect_.left || m.left > rect_.right || m.bottom < rect_.top || m.top > rect_.bottom);
    };
    auto& merges = sheet_->merges;
    // Older merges that share a cell with the range are removed whole before the new one goes in;
    // otherwise a cell could belong to two merges and MergeAreaAt would have two answers. Cell
    // values are then cleared, but formats stay.
    merges.erase(std::remove_if(merges.begin(), merges.end(), overlaps), merges.end());
    merges.push_back(rect_);
    // Only the top-left cell keeps its value.
    for (auto& [at, cell] : sheet_->cells)
      if (rect_.Holds(at.first, at.second) && !(at.first == rect_.top && at.second == rect_.left))
        cell.value = CellValue{};
  }

  // Lines a cell's text takes: one a paragraph, and for wrapped text as
  // many as the column's width needs at 7 pixels a character of 10 points.
  double TextLines(int32_t row, int32_t column, const std::wstring& text, double points) const {
    const PropValue* wrap = sheet_->Effective(row, column, Prop::kWrap);
    // Unwrapped text breaks only at its own line feeds, so the column's width plays no part:
    // "a\nb" takes two lines.
    if (!wrap || wrap->isText || wrap->number == 0) return 1 + std::count(text.begin(), text.end(), L'\n');
    const double charPoints = 5.25 * points / 10;
    // Some of the width, 3.75 points, is not counted as room for text. The lower bound of one
    // character keeps a very narrow or hidden column from giving zero or negative room.
    const double usable = std::max(PointsOfColumnWidth(sheet_->ColumnWidth(column)) - 3.75, charPoints);
    const size_t perLine = std::max<size_t>(1, static_cast<size_t>(usable / charPoints));
    double lines = 0;
    for (size_t start = 0;;) {
      size_t end = text.find(L'\n', start);
      size_t length = (end == std::wstring::npos ? text.size() : end) - start;
      // Rounds up and gives an empty paragraph one line. At 10 points in a column 56.25 points
      // wide, 52.5 are usable, 10 characters fit on a line, and 25 characters take (25 + 9) / 10 =
      // 3 lines.
      lines += std::max<size_t>(1, (length + perLine - 1) / perLine);
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
    return lines;
  }

  // Rows as high as their tallest text: a line a standard height, more
  // for larger fonts; columns as wide as their longest text. Merged cells
  // count for neither, as in Excel.
  void AutoFit() {
    const bool rows = rect_.left == 1 && rect_.right == kMaxColumns;
    const bool columns = rect_.top == 1 && rect_.bottom == kMaxRows;
    if (!rows && !columns) Refuse(L"AutoFit method of Range class failed");
    // Collects the largest need of each line first and resizes afterwards. A missing entry starts
    // at 0, so the first cell of a line sets its size.
    std::map<int32_t, double> fitted;
    for (const auto& [at, cell] : sheet_->cells) {
      if (!rect_.Holds(at.first, at.second) || cell.value.kind == CellValue::kEmpty) continue;
      if (MergeAreaAt(*sheet_, at.first, at.second).size() > 1) continue;
      const PropValue* size = sheet_->Effective(at.first, at.second, Prop::kFontSize);
      double points = size && !size->isText ? size->number : 10;
      // Numbers and other values that are not text are measured as ten characters, whatever their
      // length when shown. At 10 points that asks for a width of 10.71.
      std::wstring text = cell.value.kind == CellValue::kText ? cell.value.text : L"0000000000";
      if (rows) {
        double lines = TextLines(at.first, at.second, text, points);
        // A line is never lower than the standard height. A 20 point font asks for 25.5 points a
        // line, and the total is capped at the highest row allowed.
        double height = std::min(kMaxRowHeight, lines * std::max(kStandardRowHeight, points * 1.275));
        fitted[at.first] = std::max(fitted[at.first], height);
      } else {
        // Widths are counted in characters of 10 points, so 20 characters at 12 points need 24.71.
        double width = std::min(kMaxColumnWidth, text.size() * points / 10 + 0.71);
        fitted[at.second] = std::max(fitted[at.second], width);
      }
    }
    if (rows) {
      ResizeLines(*sheet_, true, rect_.top, rect_.bottom, [&] {
        for (int32_t r = rect_.top; r <= rect_.bottom; ++r) {
          // A row with nothing to measure loses its stored height instead of keeping an old one.
          // Columns without text are treated differently below and keep their width.
          auto found = fitted.find(r);
          if (found != fitted.end()) sheet_->rowHeights[r] = found->second;
          else sheet_->rowHeights.erase(r);
        }
      });
    } else if (!fitted.empty()) {
      // The map is sorted, so its first and last keys span the columns to change. It must not be
      // empty here, which the condition above sees to.
      ResizeLines(*sheet_, false, fitted.begin()->first, fitted.rbegin()->first, [&] {
        for (auto& [c, width] : fitted) sheet_->columnWidths[c] = RoundedColumnWidth(width);
      });
    }
  }

  // Whole rows or columns go in before the range, or the range's go out;
  // Shift (the one argument) has nothing to choose for whole lines.
  void InsertOrDelete(const Args& args, bool inserting, VARIANT* result) {
    args.Expect(0, inserting ? 2 : 1);
    const bool rows = rect_.left == 1 && rect_.right == kMaxColumns;
    const bool columns = rect_.top == 1 && rect_.bottom == kMaxRows;
    if (!rows && !columns)
      Refuse(inserting ? L"Insert method of Range class failed" : L"Delete method of Range class failed");
    // A range over the whole sheet counts as rows. The line number and the count are all that
    // InsertLines and DeleteLines need besides the axis.
    const int32_t at = rows ? rect_.top : rect_.left;
    const int32_t count = rows ? rect_.bottom - rect_.top + 1 : rect_.right - rect_.left + 1;
    if (inserting) {
      // Excel refuses to push anything off the grid.
      const int32_t limit = rows ? kMaxRows : kMaxColumns;
      // The last used line plus the new ones must still fit. With data in the last row even one
      // more row is refused, wherever it would go in; a sheet without stored cells has nothing to
      // lose and is let through.
      CellRect used = UsedRect(*sheet_);
      if ((rows ? used.bottom : used.right) + count > limit && !sheet_->cells.empty())
        Refuse(L"To prevent possible loss of data, Excel cannot shift nonblank cells off of the worksheet");
      InsertLines(*sheet_, rows, at, count);
    } else {
      DeleteLines(*sheet_, rows, at, count);
    }
    SetBool(result, true);
  }

  // Copy(Destination): the cells to the area at the destination's top-left
  // cell; like Excel, the copied cells' text goes to the clipboard too.
  void Copy(const Args& args, VARIANT* result) {
    args.Expect(0, 1);
    // The clipboard is filled before the destination is looked at, so it holds the text even when
    // the destination is then refused.
    PutOnClipboard();
    if (!args.Given(0)) return SetBool(result, true);
    auto* target = dynamic_cast<Range*>(DispatchObject::From(args.Object(0)));
    // Call has checked only this range's book. The destination may belong to another workbook, so
    // that one is tested for being closed here.
    if (!target || target->book_->closed) throw Refusal{DISP_E_TYPEMISMATCH, {}, args.position(0)};
    CopyCells(*sheet_, rect_, *target->sheet_, target->rect_.top, target->rect_.left);
    SetBool(result, true);
  }

  void PutOnClipboard() const {
    // Above 65536 cells the clipboard keeps its old content, and the copy to a destination still
    // goes ahead.
    if (rect_.size() > kCellByCellLimit * 16) return;
    std::wstring text;
    for (int32_t r = rect_.top; r <= rect_.bottom; ++r) {
      for (int32_t c = rect_.left; c <= rect_.right; ++c) {
        // Tabs separate the columns and each row ends in a line break. The tab is written before
        // the cell is looked up, so empty cells still hold their place.
        if (c > rect_.left) text += L'\t';
        auto found = sheet_->cells.find({r, c});
        if (found == sheet_->cells.end()) continue;
        const CellValue& v = found->second.value;
        if (v.kind == CellValue::kText) text += v.text;
        else if (v.kind != CellValue::kEmpty) text += std::to_wstring(v.number);
      }
      text += L"\r\n";
    }
    // Another program may have the clipboard open. The text is then dropped silently, as the copy
    // between cells does not depend on it.
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    // The clipboard takes movable global memory, and Unicode text must end in a null character,
    // hence the extra one in the size.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
      if (void* at = GlobalLock(memory)) {
        std::memcpy(at, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(memory);
        // Once SetClipboardData succeeds the memory belongs to the system and must not be freed
        // here; only a failure leaves it with this code.
        if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
      } else {
        GlobalFree(memory);
      }
    }
    CloseClipboard();
  }

  // Where What occurs in a cell's text: anywhere (LookAt 2) or as the whole
  // text (LookAt 1), with or without regard to case.
  static size_t Occurrence(const std::wstring& text, const std::wstring& what, bool whole, bool matchCase,
                           size_t from = 0) {
    auto same = [&](wchar_t a, wchar_t b) { return matchCase ? a == b : std::towupper(a) == std::towupper(b); };
    if (whole) {
      // The whole text can match only once, from its start, so a search that continues further on
      // finds nothing.
      if (from || text.size() != what.size()) return std::wstring::npos;
      return std::equal(text.begin(), text.end(), what.begin(), same) ? 0 : std::wstring::npos;
    }
    // Replace may continue from the very end of a text, so the start is kept within it before the
    // iterator is formed.
    auto at = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
                          what.begin(), what.end(), same);
    return at == text.end() ? std::wstring::npos : static_cast<size_t>(at - text.begin());
  }

  // The text of a search: at most 255 characters, as Excel's dialog.
  static std::wstring SearchText(const Args& args, size_t i, const wchar_t* method) {
    std::wstring text = args.Text(i);
    // An empty text would be found at every position, and Replace with an empty replacement would
    // never finish. Occurrence relies on this check.
    if (text.empty() || text.size() > 255)
      throw Refusal{kExcelRefused, std::wstring(method) + L" method of Range class failed", args.position(i)};
    return text;
  }

  // Replace(What, Replacement, LookAt, SearchOrder, MatchCase, ...): every
  // occurrence in the text cells of the range; a cell whose new text reads
  // as a number becomes one, as typed-in text would.
  void Replace(const Args& args, VARIANT* result) {
    args.Expect(2, 8);
    const std::wstring what = SearchText(args, 0, L"Replace");
    std::wstring replacement = args.Text(1);
    // Unlike What, the replacement may be empty, which deletes the occurrences.
    if (replacement.size() > 255) throw Refusal{kExcelRefused, L"Replace method of Range class failed", args.position(1)};
    const bool whole = args.Given(2) && args.Int(2) == 1;
    const bool matchCase = args.Given(4) && args.Bool(4);
    for (auto& [at, cell] : sheet_->cells) {
      if (!rect_.Holds(at.first, at.second) || cell.value.kind != CellValue::kText) continue;
      std::wstring text = cell.value.text;
      bool changed = false;
      // The search goes on behind the text just put in, so a replacement that contains What is not
      // searched again: "a" replaced by "ab" turns "aa" into "abab" and stops.
      for (size_t pos = Occurrence(text, what, whole, matchCase); pos != std::wstring::npos;
           pos = Occurrence(text, what, whole, matchCase, pos + replacement.size())) {
        // The new length is worked out before the change, so this cell stays as it was when
        // refused. Cells handled earlier in the loop keep their replacements.
        if (text.size() - what.size() + replacement.size() > kMaxCellText)
          Refuse(L"Formula is too long");
        text.replace(pos, what.size(), replacement);
        changed = true;
        if (whole) break;
      }
      if (!changed) continue;
      // The new text goes back through ConvertedValue as if typed: "1x2" without its x becomes the
      // number 12, or stays a text in a cell formatted "@". The string is owned here and is freed
      // on both ways out.
      VARIANT typed;
      V_VT(&typed) = VT_BSTR;
      V_BSTR(&typed) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      try {
        cell.value = ConvertedValue(*sheet_, at.first, at.second, typed, 0);
      } catch (...) {
        VariantClear(&typed);
        throw;
      }
      VariantClear(&typed);
    }
    SetBool(result, true);
  }

  // Find(What, After, LookIn, LookAt, SearchOrder, SearchDirection,
  // MatchCase): the first text cell holding What, searched by rows (or by
  // columns for SearchOrder 2) from the cell after After (the range's first
  // cell when missing) round to it; Nothing when none.
  void Find(const Args& args, VARIANT* result) {
    args.Expect(1, 9);
    const std::wstring what = SearchText(args, 0, L"Find");
    int32_t afterRow = rect_.top, afterColumn = rect_.left;
    if (args.Given(1)) {
      std::shared_ptr<Sheet> sheet;
      CellRect after;
      // After has to lie on this sheet and inside the range, as the search order below is measured
      // from it. Of a larger After range, the top-left cell counts.
      if (!RangeOf(args.Object(1), &sheet, &after) || sheet != sheet_ || !rect_.Holds(after.top, after.left))
        throw Refusal{kExcelRefused, L"Find method of Range class failed", args.position(1)};
      afterRow = after.top;
      afterColumn = after.left;
    }
    const bool whole = args.Given(3) && args.Int(3) == 1;
    const bool byColumns = args.Given(4) && args.Int(4) == 2;
    const bool backwards = args.Given(5) && args.Int(5) == 2;
    const bool matchCase = args.Given(6) && args.Bool(6);
    // Search order as one number, the After cell last.
    auto order = [&](int32_t row, int32_t column) {
      // Rows and columns start at 1 and stay below the multiplier, so no two cells share a key.
      // Searching by rows, neighbours in a row are 1 apart and the same column one row down is
      // kMaxColumns + 1 away.
      int64_t key = byColumns ? int64_t{column} * (kMaxRows + 1) + row : int64_t{row} * (kMaxColumns + 1) + column;
      int64_t after = byColumns ? int64_t{afterColumn} * (kMaxRows + 1) + afterRow
                                : int64_t{afterRow} * (kMaxColumns + 1) + afterColumn;
      const int64_t span = int64_t{kMaxRows + 1} * (kMaxColumns + 1);
      // The distance from After in the search direction, wrapped round. Cells behind After give a
      // negative difference, which adding span brings back above zero, so they follow all those
      // ahead. After itself has distance 0 and is moved to span, the last place.
      int64_t distance = ((backwards ? after - key : key - after) % span + span) % span;
      return distance == 0 ? span : distance;
    };
    const std::pair<int32_t, int32_t>* best = nullptr;
    int64_t bestOrder = 0;
    for (const auto& [at, cell] : sheet_->cells) {
      if (!rect_.Holds(at.first, at.second) || cell.value.kind != CellValue::kText) continue;
      if (Occurrence(cell.value.text, what, whole, matchCase) == std::wstring::npos) continue;
      int64_t o = order(at.first, at.second);
      // The map is walked in its own order, so each match is compared and the nearest in search
      // order wins.
      if (!best || o < bestOrder) {
        // Points at the key inside the map. That holds because nothing is added to or removed from
        // the map before the key is used below.
        best = &at;
        bestOrder = o;
      }
    }
    if (!best) {
      // Nothing is an object variant with a null pointer. An empty variant would not pass a
      // script's "Is Nothing" test.
      VariantClear(result);
      V_VT(result) = VT_DISPATCH;
      V_DISPATCH(result) = nullptr;
      return;
    }
    SetObject(result, Derived({best->first, best->second, best->first, best->second}));
  }

  AppRef app_;
  std::shared_ptr<Workbook> book_;
  std::shared_ptr<Sheet> sheet_;
  CellRect rect_;
  Unit unit_;
  std::vector<CellRect> areas_;  // more than one: the areas of the range
};

}  // namespace

// Font and Interior are built here from a sink alone, so parts that are not cells can offer them
// too.
DispatchObject* NewFont(const AppRef& app, PropSink sink) { return new Font(app, std::move(sink)); }
DispatchObject* NewInterior(const AppRef& app, PropSink sink, InteriorColor color) {
  return new Interior(app, std::move(sink), std::move(color));
}

DispatchObject* NewRange(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet,
                         CellRect rect) {
  return new Range(app, std::move(book), std::move(sheet), rect);
}

// Tells whether an object handed in by a script is a Range, and where it lies. sheet and rect are
// left untouched when it is not.
bool RangeOf(IUnknown* object, std::shared_ptr<Sheet>* sheet, CellRect* rect) {
  auto* range = dynamic_cast<Range*>(DispatchObject::From(object));
  if (!range) return false;
  *sheet = range->sheet();
  *rect = range->rect();
  return true;
}

}  // namespace lvexcel
