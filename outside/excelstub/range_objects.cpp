// Range and what hangs off it: Font, Interior, Borders and Border. Values
// are converted as Excel converts them on entry; formats are kept per cell,
// or as one layer when a put covers many cells (whole columns or rows).
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <functional>

#include "outside/excelstub/excel_objects.h"

namespace lvexcel {

namespace {

// Up to this many cells a put is stored cell by cell.
constexpr int64_t kCellByCellLimit = 4096;


PropValue Number(double value) {
  PropValue v;
  v.number = value;
  v.stamp = NextStamp();
  return v;
}

PropValue TextValue(const std::wstring& value) {
  PropValue v;
  v.isText = true;
  v.text = value;
  v.stamp = NextStamp();
  return v;
}

void PutProp(Sheet& sheet, const CellRect& rect, Prop prop, const PropValue& value) {
  if (rect.size() > kCellByCellLimit) {
    sheet.layers.push_back({rect, prop, value});
    return;
  }
  for (int32_t r = rect.top; r <= rect.bottom; ++r)
    for (int32_t c = rect.left; c <= rect.right; ++c) sheet.cells[{r, c}].props[prop] = value;
}

std::wstring ColumnLetters(int32_t column) {
  std::wstring letters;
  for (; column > 0; column = (column - 1) / 26)
    letters.insert(letters.begin(), static_cast<wchar_t>(L'A' + (column - 1) % 26));
  return letters;
}

// "B3", "$B$3", "AA10" -> row and column; false when it is no cell.
bool ParseCell(const std::wstring& text, size_t* pos, int32_t* row, int32_t* column) {
  size_t i = *pos;
  if (i < text.size() && text[i] == L'$') ++i;
  int32_t c = 0;
  size_t letters = 0;
  while (i < text.size() && std::iswalpha(text[i]) && text[i] < 128 && letters < 3) {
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
  if (letters == 0 || digits == 0 || c > kMaxColumns || r < 1 || r > kMaxRows) return false;
  *pos = i;
  *row = r;
  *column = c;
  return true;
}

// "A1" or "A1:C4".
bool ParseReference(const std::wstring& text, CellRect* rect) {
  size_t pos = 0;
  int32_t r1, c1, r2, c2;
  if (!ParseCell(text, &pos, &r1, &c1)) return false;
  r2 = r1;
  c2 = c1;
  if (pos < text.size() && text[pos] == L':') {
    ++pos;
    if (!ParseCell(text, &pos, &r2, &c2)) return false;
  }
  if (pos != text.size()) return false;
  *rect = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
  return true;
}

// A text Excel would take as a number when the cell is not formatted as text.
bool ReadsAsNumber(const std::wstring& text, double* value) {
  if (text.empty() || text.size() > 64 || std::iswspace(text.front()) || std::iswspace(text.back()))
    return false;
  wchar_t* end = nullptr;
  double v = std::wcstod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  for (wchar_t ch : text)
    if (!(std::iswdigit(ch) || ch == L'.' || ch == L'-' || ch == L'+' || ch == L'e' || ch == L'E'))
      return false;
  *value = v;
  return true;
}

CellValue ConvertedValue(const Sheet& sheet, int32_t row, int32_t column, const VARIANT& in, int position) {
  const VARIANT& v = V_VT(&in) == (VT_BYREF | VT_VARIANT) ? *V_VARIANTREF(&in) : in;
  CellValue out;
  switch (V_VT(&v)) {
    case VT_EMPTY: case VT_NULL: return out;
    case VT_BOOL:
      out.kind = CellValue::kBool;
      out.number = V_BOOL(&v) ? 1 : 0;
      return out;
    case VT_BSTR: {
      std::wstring text(V_BSTR(&v) ? V_BSTR(&v) : L"", V_BSTR(&v) ? SysStringLen(V_BSTR(&v)) : 0);
      if (text.size() > kMaxCellText)
        throw Refusal{kExcelRefused, L"Text is longer than a cell holds", position};
      const PropValue* format = sheet.Effective(row, column, Prop::kNumberFormat);
      double number = 0;
      if (!(format && format->isText && format->text == L"@") && ReadsAsNumber(text, &number)) {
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
      if (V_VT(&v) == VT_DISPATCH || V_VT(&v) == VT_ERROR ||
          FAILED(VariantChangeType(&number, const_cast<VARIANT*>(&v), 0, VT_R8)))
        throw Refusal{DISP_E_TYPEMISMATCH, {}, position};
      out.kind = CellValue::kNumber;
      out.number = V_R8(&number);
      return out;
    }
  }
}

// --- Font, Interior, Border(s) ------------------------------------------------

// A Font that hands its puts to whatever owns it (cells, or a chart part).
class Font final : public DispatchObject {
 public:
  Font(const AppRef& app, PropSink sink)
      : DispatchObject(L"Font", kMembers, std::size(kMembers)), app_(app), sink_(std::move(sink)) {}

 protected:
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
        return sink_(Prop::kFontUnderline, Number(style != 0 && style != -4142));
      }
      case 105: return sink_(Prop::kFontStrike, Number(args.ValueBool()));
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

class Interior final : public DispatchObject {
 public:
  Interior(const AppRef& app, PropSink sink)
      : DispatchObject(L"Interior", kMembers, std::size(kMembers)), app_(app), sink_(std::move(sink)) {}

 protected:
  void Call(DISPID, CallKind, const Args& args, VARIANT*) override {
    sink_(Prop::kInteriorColor, Number(args.ValueInt() & 0xFFFFFF));
  }

 private:
  static constexpr Member kMembers[] = {{99, L"Color", kPut}};
  AppRef app_;
  PropSink sink_;
};

bool KnownLineStyle(int32_t style) {
  return style == 1 || style == -4115 || style == -4118 || style == -4142 || style == 4 ||
         style == 5 || style == -4119 || style == 13;
}

bool KnownWeight(int32_t weight) { return weight == 1 || weight == 2 || weight == -4138 || weight == 4; }

// Border puts: LineStyle, Weight and Color of one edge or of every edge.
// A put reaches the cells' sides that make up the edge.
class BorderBase : public DispatchObject {
 protected:
  BorderBase(const wchar_t* type, const Member* members, size_t count, const AppRef& app,
             std::shared_ptr<Sheet> sheet, CellRect rect)
      : DispatchObject(type, members, count), app_(app), sheet_(std::move(sheet)), rect_(rect) {}

  void PutBorder(DISPID id, const Args& args, int32_t index) {
    int slot;
    PropValue value;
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
    auto putSide = [&](CellRect part, int side) {
      if (part.top > part.bottom || part.left > part.right) return;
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
      case 7: return put({r.top, r.left, r.bottom, r.left}, 0);
      case 8: return put({r.top, r.left, r.top, r.right}, 1);
      case 9: return put({r.bottom, r.left, r.bottom, r.right}, 2);
      case 10: return put({r.top, r.right, r.bottom, r.right}, 3);
      case 11: return put({r.top, r.left + 1, r.bottom, r.right}, 0);
      case 12: return put({r.top + 1, r.left, r.bottom, r.right}, 1);
      default:  // the whole collection: every side of every cell
        for (int side = 0; side < 4; ++side) put(r, side);
    }
  }

  AppRef app_;
  std::shared_ptr<Sheet> sheet_;
  CellRect rect_;
};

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

class Range final : public DispatchObject {
 public:
  Range(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet, CellRect rect)
      : DispatchObject(L"Range", kMembers, std::size(kMembers)),
        app_(app), book_(std::move(book)), sheet_(std::move(sheet)), rect_(rect) {}

  const std::shared_ptr<Sheet>& sheet() const { return sheet_; }
  const CellRect& rect() const { return rect_; }

 protected:
  void Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) override {
    if (book_->closed) Refuse(L"The workbook is closed");
    Sheet& sheet = *sheet_;
    switch (id) {
      case 6: return PutValue(args);
      case 170: return Item(args, result);
      case 197: return SubRange(args, result);
      case 236: return Address(args, result);
      case 242:
        if (kind == kGet) {
          double first = sheet.ColumnWidth(rect_.left);
          for (int32_t c = rect_.left + 1; c <= rect_.right; ++c)
            if (sheet.ColumnWidth(c) != first) {
              VariantClear(result);
              V_VT(result) = VT_NULL;  // the columns differ
              return;
            }
          return SetReal(result, first);
        } else {
          double width = args.ValueReal();
          if (!(width >= 0 && width <= kMaxColumnWidth))
            Refuse(L"Unable to set the ColumnWidth property of the Range class");
          for (int32_t c = rect_.left; c <= rect_.right; ++c)
            sheet.columnWidths[c] = RoundedColumnWidth(width);
          return;
        }
      case 122: {
        double points = 0;
        for (int32_t c = rect_.left; c <= rect_.right; ++c) points += PointsOfColumnWidth(sheet.ColumnWidth(c));
        return SetReal(result, points);
      }
      case 246: return SetObject(result, Derived({1, rect_.left, kMaxRows, rect_.right}));
      case 247: return SetObject(result, Derived({rect_.top, 1, rect_.bottom, kMaxColumns}));
      case 258: return SetObject(result, Derived(rect_));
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
          for (int32_t r = rect_.top; r <= rect_.bottom; ++r) sheet.rowHeights[r] = height;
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
      case 129: return SetObject(result, new Interior(app_, Sink()));
      case 193: {
        std::wstring format = args.ValueText();
        if (format.size() > 255) Refuse(L"Unable to set the NumberFormat property of the Range class");
        return PutProp(sheet, rect_, Prop::kNumberFormat, TextValue(format));
      }
      case 134: {
        int32_t angle = args.ValueInt();
        if (angle < -90 || angle > 90) Refuse(L"Unable to set the Orientation property of the Range class");
        return PutProp(sheet, rect_, Prop::kOrientation, Number(angle));
      }
      case 276: return PutProp(sheet, rect_, Prop::kWrap, Number(args.ValueBool()));
      case 435: return SetObject(result, new Borders(app_, sheet_, rect_));
      case 564: return Merge(args);
      case 127: return SetReal(result, sheet.LeftOf(rect_.left));
      case 126: return SetReal(result, sheet.TopOf(rect_.top));
      case 235:
        args.Expect(0, 1);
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
  static constexpr Member kMembers[] = {
      {6, L"Value", kPut},          {170, L"Item", kGet},         {197, L"Range", kGet},
      {236, L"Address", kGet},      {242, L"ColumnWidth", kGet | kPut},
      {122, L"Width", kGet},        {246, L"EntireColumn", kGet}, {247, L"EntireRow", kGet},
      {258, L"Rows", kGet},         {272, L"RowHeight", kGet | kPut},
      {136, L"HorizontalAlignment", kPut}, {137, L"VerticalAlignment", kPut},
      {146, L"Font", kGet},         {129, L"Interior", kGet},     {193, L"NumberFormat", kPut},
      {134, L"Orientation", kPut},  {276, L"WrapText", kPut},     {435, L"Borders", kGet},
      {564, L"Merge", kMethod},     {235, L"Select", kMethod},    {237, L"AutoFit", kMethod},
      {127, L"Left", kGet},         {126, L"Top", kGet}};

  DispatchObject* Derived(CellRect rect) const { return new Range(app_, book_, sheet_, rect); }

  PropSink Sink() const {
    std::shared_ptr<Sheet> sheet = sheet_;
    CellRect rect = rect_;
    return [sheet, rect](Prop prop, PropValue value) { PutProp(*sheet, rect, prop, value); };
  }

  void PutValue(const Args& args) {
    const VARIANT& value = args.Value();
    const VARIANT& v = V_VT(&value) == (VT_BYREF | VT_VARIANT) ? *V_VARIANTREF(&value) : value;
    if (V_VT(&v) & VT_ARRAY) return PutArray(v);
    if (rect_.size() > kCellByCellLimit) Refuse(L"Too many cells for one value");
    CellValue converted = ConvertedValue(*sheet_, rect_.top, rect_.left, v, 0);
    for (int32_t r = rect_.top; r <= rect_.bottom; ++r)
      for (int32_t c = rect_.left; c <= rect_.right; ++c) {
        if (rect_.size() > 1) converted = ConvertedValue(*sheet_, r, c, v, 0);
        sheet_->cells[{r, c}].value = converted;
      }
  }

  void PutArray(const VARIANT& v) {
    SAFEARRAY* array = (V_VT(&v) & VT_BYREF) ? *V_ARRAYREF(&v) : V_ARRAY(&v);
    if (!array || (V_VT(&v) & VT_TYPEMASK) != VT_VARIANT) throw Refusal{DISP_E_TYPEMISMATCH, {}, 0};
    UINT dims = SafeArrayGetDim(array);
    if (dims < 1 || dims > 2) throw Refusal{DISP_E_TYPEMISMATCH, {}, 0};
    LONG low[2] = {0, 0}, high[2] = {0, 0};
    for (UINT d = 0; d < dims; ++d) {
      SafeArrayGetLBound(array, d + 1, &low[d]);
      SafeArrayGetUBound(array, d + 1, &high[d]);
    }
    for (int32_t r = rect_.top; r <= rect_.bottom; ++r)
      for (int32_t c = rect_.left; c <= rect_.right; ++c) {
        LONG index[2];
        if (dims == 1) {
          index[0] = low[0] + (c - rect_.left);
          if (index[0] > high[0]) continue;
        } else {
          index[0] = low[0] + (r - rect_.top);
          index[1] = low[1] + (c - rect_.left);
          if (index[0] > high[0] || index[1] > high[1]) continue;
        }
        VARIANT item;
        VariantInit(&item);
        if (FAILED(SafeArrayGetElement(array, index, &item))) throw Refusal{DISP_E_BADINDEX, {}, 0};
        try {
          sheet_->cells[{r, c}].value = ConvertedValue(*sheet_, r, c, item, 0);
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
      row = rect_.top + args.Int(0) - 1;
      column = rect_.left + args.Int(1) - 1;
    } else {  // the n-th cell, row by row
      int32_t index = args.Int(0) - 1;
      int32_t width = rect_.right - rect_.left + 1;
      if (index < 0) throw Refusal{kExcelRefused, L"Unable to get the Item property of the Range class", args.position(0)};
      row = rect_.top + index / width;
      column = rect_.left + index % width;
    }
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
      throw Refusal{kExcelRefused, L"Unable to get the Item property of the Range class", args.position(0)};
    SetObject(result, Derived({row, column, row, column}));
  }

  CellRect RectOf(const Args& args, size_t i) const {
    if (V_VT(&args.Raw(i)) == VT_DISPATCH) {
      auto* other = dynamic_cast<Range*>(DispatchObject::From(args.Object(i)));
      if (!other || other->sheet_ != sheet_) throw Refusal{DISP_E_TYPEMISMATCH, {}, args.position(i)};
      return other->rect_;
    }
    CellRect rect;
    if (!ParseReference(args.Text(i), &rect))
      throw Refusal{kExcelRefused, L"Method 'Range' of object 'Range' failed", args.position(i)};
    // A reference is relative to the range's top-left cell.
    rect.top += rect_.top - 1;
    rect.bottom += rect_.top - 1;
    rect.left += rect_.left - 1;
    rect.right += rect_.left - 1;
    if (rect.bottom > kMaxRows || rect.right > kMaxColumns)
      throw Refusal{kExcelRefused, L"Method 'Range' of object 'Range' failed", args.position(i)};
    return rect;
  }

  void SubRange(const Args& args, VARIANT* result) {
    args.Expect(1, 2);
    CellRect a = RectOf(args, 0);
    if (args.Given(1)) {
      CellRect b = RectOf(args, 1);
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
    if (rect_.top == 1 && rect_.bottom == kMaxRows)
      text = column(rect_.left) + L":" + column(rect_.right);
    else if (rect_.left == 1 && rect_.right == kMaxColumns)
      text = row(rect_.top) + L":" + row(rect_.bottom);
    else {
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
    merges.erase(std::remove_if(merges.begin(), merges.end(), overlaps), merges.end());
    merges.push_back(rect_);
    // Only the top-left cell keeps its value.
    for (auto& [at, cell] : sheet_->cells)
      if (rect_.Holds(at.first, at.second) && !(at.first == rect_.top && at.second == rect_.left))
        cell.value = CellValue{};
  }

  // Rows as high as their tallest text: a line a standard height, more
  // for larger fonts; columns as wide as their longest text.
  void AutoFit() {
    const bool rows = rect_.left == 1 && rect_.right == kMaxColumns;
    const bool columns = rect_.top == 1 && rect_.bottom == kMaxRows;
    if (!rows && !columns) Refuse(L"AutoFit method of Range class failed");
    std::map<int32_t, double> fitted;
    for (const auto& [at, cell] : sheet_->cells) {
      if (!rect_.Holds(at.first, at.second) || cell.value.kind == CellValue::kEmpty) continue;
      const PropValue* size = sheet_->Effective(at.first, at.second, Prop::kFontSize);
      double points = size && !size->isText ? size->number : 10;
      std::wstring text = cell.value.kind == CellValue::kText ? cell.value.text : L"0000000000";
      if (rows) {
        double lines = 1 + std::count(text.begin(), text.end(), L'\n');
        double height = std::min(kMaxRowHeight, lines * std::max(kStandardRowHeight, points * 1.275));
        fitted[at.first] = std::max(fitted[at.first], height);
      } else {
        double width = std::min(kMaxColumnWidth, text.size() * points / 10 + 0.71);
        fitted[at.second] = std::max(fitted[at.second], width);
      }
    }
    if (rows) {
      for (int32_t r = rect_.top; r <= rect_.bottom; ++r) {
        auto found = fitted.find(r);
        if (found != fitted.end()) sheet_->rowHeights[r] = found->second;
        else sheet_->rowHeights.erase(r);
      }
    } else {
      for (auto& [c, width] : fitted) sheet_->columnWidths[c] = RoundedColumnWidth(width);
    }
  }

  AppRef app_;
  std::shared_ptr<Workbook> book_;
  std::shared_ptr<Sheet> sheet_;
  CellRect rect_;
};

}  // namespace

DispatchObject* NewFont(const AppRef& app, PropSink sink) { return new Font(app, std::move(sink)); }
DispatchObject* NewInterior(const AppRef& app, PropSink sink) { return new Interior(app, std::move(sink)); }

DispatchObject* NewRange(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet,
                         CellRect rect) {
  return new Range(app, std::move(book), std::move(sheet), rect);
}

bool RangeOf(IUnknown* object, std::shared_ptr<Sheet>* sheet, CellRect* rect) {
  auto* range = dynamic_cast<Range*>(DispatchObject::From(object));
  if (!range) return false;
  *sheet = range->sheet();
  *rect = range->rect();
  return true;
}

}  // namespace lvexcel
