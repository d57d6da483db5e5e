/*
 * Turns fonts, alignments, sizes and chart descriptions of the task model into property puts and
 * method calls on Excel's objects. No state is kept here between calls; what one step leaves for
 * the next is in Excel itself, as when FillChartData reads back the chart type that ApplyChart has
 * put. Saving branches by the extension of the path and then by the version Excel reports. COM
 * errors pass through to the caller, except in the axis and label parts of ApplyChart, which give
 * up the detail and keep the chart.
 */
#include "sheet/exporters/office_automation.h"

#include <comdef.h>

#include <cwctype>

#include "sheet/exporters/dispatch_members.h"
#include "sheet/tasks/app_table.h"

namespace tblx {

namespace {

double ReadDouble(IDispatch* object, DISPID id) { return ExcelGetAs(object, id, VT_R8).dblVal; }

void PutDouble(IDispatch* object, DISPID id, double value) { ExcelPut(object, id, otk::VR8(value)); }

// The leading whole number of a version text ("12.0" gives 12).
int LeadingNumber(const std::wstring& text) {
  // Reading stops at the first character that is no digit, and a text without leading digits gives
  // 0. The bound on n keeps a long run of digits from overflowing the int.
  int n = 0;
  for (wchar_t c : text) {
    if (!std::iswdigit(c) || n > 100000) break;
    n = n * 10 + (c - L'0');
  }
  return n;
}

void ApplyFontOf(const IFont* font, IDispatch* owner, DISPID fontMember) {
  if (!font) return;
  ApplyExcelFont(*font, ExcelGetObject(owner, fontMember));
}

}  // namespace

void SetHorizontalAlignment(const DispatchRef& range, int code) {
  // Excel's own constants: -4108 is centre, -4152 right and -4131 left.
  ExcelPut(range.get(), kHorizontalAlignment, otk::VI4(code == 2 ? -4108 : code == 3 ? -4152 : -4131));
}

void SetVerticalAlignment(const DispatchRef& range, int code) {
  // Here -4108 is centre again, -4107 bottom and -4160 top.
  ExcelPut(range.get(), kVerticalAlignment, otk::VI4(code == 2 ? -4108 : code == 3 ? -4107 : -4160));
}

void ApplyExcelFont(const IFont& font, const DispatchRef& excelFont) {
  IDispatch* target = excelFont.get();
  ExcelPut(target, kName, otk::VStr(font.FaceName()));
  ExcelPut(target, kSize, otk::VI4(static_cast<int>(font.Height())));
  ExcelPut(target, kBold, otk::VBool(font.Bold() != 0));
  ExcelPut(target, kItalic, otk::VBool(font.Italic() != 0));
  ExcelPut(target, kUnderline, otk::VBool(font.Underline() != 0));
  ExcelPut(target, kStrikethrough, otk::VBool(font.Strikeout() != 0));
}

void ApplyRangeFont(const DispatchRef& range, const IFont& font) {
  ApplyExcelFont(font, ExcelGetObject(range.get(), kFont));
}

// Takes the column first while Excel's Item wants the row first, hence the swap: x 3 and y 1 ask
// for Item(1, 3), which is C1 when the range starts at A1.
DispatchRef GetCell(const DispatchRef& range, int x, int y) {
  Variant cell = ExcelCall(range.get(), kItem, kGet, {otk::VI4(y), otk::VI4(x)});
  if (cell.vt != VT_DISPATCH && FAILED(VariantChangeType(&cell, &cell, 0, VT_DISPATCH)))
    return DispatchRef();
  return DispatchRef::Share(cell.pdispVal);
}

// Both corners count from the top left of the range and belong to the result.
DispatchRef GetCellRange(const DispatchRef& range, int x1, int y1, int x2, int y2) {
  DispatchRef first = GetCell(range, x1, y1);
  DispatchRef last = GetCell(range, x2, y2);
  return ExcelGetObject(range.get(), kRange, {otk::VObj(first.get()), otk::VObj(last.get())});
}

DispatchRef GetColumn(const DispatchRef& range, int x) {
  DispatchRef cell = GetCell(range, x, 1);
  return ExcelGetObject(cell.get(), kEntireColumn);
}

DispatchRef GetRow(const DispatchRef& range, int y) {
  DispatchRef cell = GetCell(range, 1, y);
  return ExcelGetObject(cell.get(), kEntireRow);
}

std::wstring GetAbsoluteAddress(const DispatchRef& range) {
  // Row and column are both absolute, and 1 asks for the A1 style; the two arguments left out keep
  // the address free of a workbook name and of a base cell.
  Variant text = ExcelCall(range.get(), kAddress, kGet,
                           {otk::VBool(true), otk::VBool(true), otk::VI4(1), VMissing(), VMissing()});
  if (text.vt != VT_BSTR) {
    HRESULT hr = VariantChangeType(&text, &text, 0, VT_BSTR);
    if (FAILED(hr)) throw _com_error(hr);
  }
  return text.bstrVal ? std::wstring(text.bstrVal, SysStringLen(text.bstrVal)) : std::wstring();
}

// ColumnWidth can be set but counts characters; Width is in points but can only be read. So a
// width is put, measured and halved towards the goal: if 127.5 is too wide the next try is 63.75,
// and if that is too narrow the one after is about 95.6.
void SetColumnWidthPoints(const DispatchRef& columns, double points) {
  IDispatch* range = columns.get();
  if (points <= 0.0001) {
    PutDouble(range, kColumnWidth, 0.0);
    return;
  }
  // 255 is the most Excel allows. If even that is narrower than asked, there is nothing to search
  // for.
  PutDouble(range, kColumnWidth, 255.0);
  if (ReadDouble(range, kWidth) < points) return;  // stays at the widest
  double low = 0, high = 255;
  PutDouble(range, kColumnWidth, 127.5);
  // Read back and not assumed, because Excel rounds a width to what it can show; the halving must
  // go on from the width really set.
  double current = ReadDouble(range, kColumnWidth);
  // The limit is needed because of that rounding: the measured width may never equal the points
  // asked for.
  for (int adjustments = 0; adjustments < 20; ++adjustments) {
    if (ReadDouble(range, kWidth) == points) break;
    double next;
    if (points <= ReadDouble(range, kWidth)) {
      high = current;
      next = (current + low) / 2;
    } else {
      low = current;
      next = (current + high) / 2;
    }
    PutDouble(range, kColumnWidth, next);
    current = ReadDouble(range, kColumnWidth);
  }
}

// Excel refuses a row above its limit, so a greater height is cut: 500 becomes 409.
void SetRowHeightPoints(const DispatchRef& rows, double points) {
  PutDouble(rows.get(), kRowHeight, points > kMaxExcelRowHeight ? kMaxExcelRowHeight : points);
}

void ExportWorkbookPdf(const DispatchRef& workbook, const std::wstring& path) {
  // The type 0 is PDF; the arguments left out take Excel's defaults.
  ExcelCall(workbook.get(), kExportAsFixedFormat, kMethod,
            {otk::VI4(0), otk::VStr(path), VMissing(), VMissing(), VMissing(), VMissing(), VMissing(),
             VMissing(), VMissing()});
}

void SaveWorkbookAs(const DispatchRef& workbook, const std::wstring& path) {
  DispatchRef application = ExcelGetObject(workbook.get(), kApplication);
  Variant version = ExcelCall(application.get(), kVersion, kGet);
  // A version that cannot be read counts as 0 and is treated like an old Excel, with no format
  // given.
  int number = version.vt == VT_BSTR && version.bstrVal ? LeadingNumber(version.bstrVal) : 0;
  Variant format = VMissing();
  // From version 12 on Excel saves in its newer format unless told otherwise and does not go by
  // the extension, so .xls (56) and .ods (60) are named outright. Other extensions leave the
  // choice to Excel.
  if (number >= 12) {
    if (ExtensionInList(path, L".xls|")) format = otk::VI4(56);
    else if (ExtensionInList(path, L".ods|")) format = otk::VI4(60);
  }
  // The 3 stands in the place of the access mode and means exclusive, that is, not shared.
  ExcelCall(workbook.get(), kSaveAs, kMethod,
            {otk::VStr(path), format, VMissing(), VMissing(), VMissing(), VMissing(), otk::VI4(3),
             VMissing(), VMissing(), VMissing(), VMissing()});
}

void SaveWorkbook(const DispatchRef& workbook, const std::wstring& path) {
  // A failed call raises on the way (a COM error, result 1 at the boundary).
  if (ExtensionInList(path, L".pdf|")) ExportWorkbookPdf(workbook, path);
  else SaveWorkbookAs(workbook, path);
}

// The value of column i and row j goes to sheet column i + 2 and row j + 2, so the first one lands
// in B2. With 3 columns and 4 rows the source is A1:D5. The corner A1 is not written, and an empty
// name leaves its cell as it was.
void FillChartData(const IChartValues& values, const DispatchRef& dataSheet, const DispatchRef& chart) {
  DispatchRef cells = ExcelGetObject(dataSheet.get(), kCells);
  const int columns = values.ColumnCount(), rows = values.RowCount();
  for (int i = 0; i < columns; ++i) {
    std::wstring name = values.ColumnName(i);
    if (!name.empty()) ExcelPut(GetCell(cells, i + 2, 1).get(), kValue, otk::VStr(name));
  }
  for (int j = 0; j < rows; ++j) {
    std::wstring name = values.RowName(j);
    if (!name.empty()) ExcelPut(GetCell(cells, 1, j + 2).get(), kValue, otk::VStr(name));
  }
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i)
      ExcelPut(GetCell(cells, i + 2, j + 2).get(), kValue, otk::VR8(values.Value(i, j)));
  Variant type = ExcelGetAs(chart.get(), kChartType, VT_I4);
  // In a scatter chart the first column of the source gives the x values. The source then starts
  // at column 2, so that the row names are not taken for them.
  const bool scatter = type.lVal == -4169 || (type.lVal >= 72 && type.lVal <= 75);
  DispatchRef source = GetCellRange(cells, scatter ? 2 : 1, 1, columns + 1, rows + 1);
  // The 2 makes each column a series.
  ExcelCall(chart.get(), kSetSourceData, kMethod, {otk::VObj(source.get()), otk::VI4(2)});
}

// The type picks the family and the flags the variant: type 0 gives 51 plain, 52 stacked, 54 in 3D
// and 55 with both. Not each flag counts everywhere; type 5 in 3D is -4101 whether stacked or not.
// For an unknown type the output is left untouched.
bool ExcelChartType(int type, int flags, int32_t* chartType) {
  const bool threeD = flags & kChart3D, stacked = flags & kChartStacked;
  const bool lines = flags & kChartLines, markers = flags & kChartMarkers;
  switch (type) {
    case 0: *chartType = threeD ? (stacked ? 55 : 54) : (stacked ? 52 : 51); return true;
    case 1: *chartType = threeD ? -4102 : 5; return true;
    case 2: *chartType = !lines ? -4169 : markers ? 74 : 75; return true;
    case 3: *chartType = threeD ? (stacked ? 78 : -4098) : (stacked ? 76 : 1); return true;
    case 4: *chartType = -4120; return true;
    case 5: *chartType = threeD ? -4101 : stacked ? (markers ? 66 : 63) : (markers ? 65 : 4); return true;
    case 6: *chartType = !lines ? 82 : markers ? 81 : -4151; return true;
    default: return false;
  }
}

void ApplyChart(const IChart& description, const DispatchRef& dataSheet, const DispatchRef& chart) {
  IDispatch* target = chart.get();
  const int type = description.Type(), flags = description.Flags();
  int32_t chartType = 0;
  // Put before the data, since FillChartData chooses the source range by the type the chart has by
  // then.
  if (ExcelChartType(type, flags, &chartType)) ExcelPut(target, kChartType, otk::VI4(chartType));
  if (IChartValues* values = description.Values()) FillChartData(*values, dataSheet, chart);

  // Pie, doughnut and radar charts get a plot area without a border on white.
  if (type == 1 || type == 4 || type == 6) {
    DispatchRef plotArea = ExcelGetObject(target, kPlotArea);
    ExcelPut(ExcelGetObject(plotArea.get(), kBorder).get(), kLineStyle, otk::VI4(-4142));
    ExcelPut(ExcelGetObject(plotArea.get(), kInterior).get(), kColor, otk::VI4(16777215));
  }

  IChartTitle* title = description.Title();
  const bool hasTitle = title && !title->Text().empty();
  // A title with an empty text counts as none. The flag goes first because Excel has no title
  // object to hand out until it is set.
  ExcelPut(target, kHasTitle, otk::VBool(hasTitle));
  if (hasTitle) {
    DispatchRef chartTitle = ExcelGetObject(target, kChartTitle);
    ExcelPut(chartTitle.get(), kCaption, otk::VStr(title->Text()));
    ApplyFontOf(title->Font(), chartTitle.get(), kFont);
  }

  const bool legend = flags & kChartLegend;
  ExcelPut(target, kHasLegend, otk::VBool(legend));
  if (legend && description.LegendFont())
    ApplyFontOf(description.LegendFont(), ExcelGetObject(target, kLegend).get(), kFont);

  // Each pair is Excel's axis type (1 category, 2 value, 3 series) and axis group (1 primary, 2
  // secondary).
  static const int kAxisKinds[5][2] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}};
  for (int i = 0; i < description.AxisCount(); ++i) {
    IChartAxis* axisDescription = description.Axis(i);
    const int* kind = i < 5 ? kAxisKinds[i] : kAxisKinds[0];
    DispatchRef axis;
    try {
      axis = ExcelCallObject(target, kAxes, {otk::VI4(kind[0]), otk::VI4(kind[1])});
    } catch (const _com_error&) {
      continue;  // a pie has no axes
    }
    if (!axisDescription) continue;
    // A failure ends only this axis; what was already put stays, and the loop goes on with the
    // next one.
    try {
      if (axisDescription->Font()) ApplyFontOf(axisDescription->Font(), ExcelGetObject(axis.get(), kTickLabels).get(), kFont);
      ExcelPut(axis.get(), kHasMajorGridlines, otk::VBool(axisDescription->Flags() & 1));
      ExcelPut(axis.get(), kHasMinorGridlines, otk::VBool(axisDescription->Flags() & 2));
      IChartTitle* axisTitle = axisDescription->Title();
      const bool titled = axisTitle && !axisTitle->Text().empty();
      ExcelPut(axis.get(), kHasTitle, otk::VBool(titled));
      if (titled) {
        DispatchRef caption = ExcelGetObject(axis.get(), kAxisTitle);
        ExcelPut(caption.get(), kCaption, otk::VStr(axisTitle->Text()));
        ApplyFontOf(axisTitle->Font(), caption.get(), kFont);
      }
    } catch (const _com_error&) {
      // the rest of this axis is left as Excel made it
    }
  }

  // One code stands for the whole choice, so the order of the tests decides: text with percent
  // gives 5, text beats value, and value beats percent.
  int labels = 0;
  if ((flags & kChartLabelText) && (flags & kChartLabelPercent)) labels = 5;
  else if (flags & kChartLabelText) labels = 4;
  else if (flags & kChartLabelValue) labels = 2;
  else if (flags & kChartLabelPercent) labels = 3;
  if (labels == 0) return;
  try {
    ExcelCall(target, kApplyDataLabels, kMethod, {otk::VI4(labels), VMissing(), VMissing(), VMissing()});
    if (IFont* font = description.DataFont()) {
      DispatchRef series = ExcelCallObject(target, kSeriesCollection, {VMissing()});
      Variant count = ExcelGetAs(series.get(), kCount, VT_I4);
      // The font is set series by series, and only now, because the labels exist only after the
      // call above. The collection counts from 1.
      for (int i = 1; i <= count.lVal; ++i) {
        DispatchRef one = ExcelCallObject(series.get(), kItem, {otk::VI4(i)});
        DispatchRef dataLabels = ExcelCallObject(one.get(), kDataLabels, {VMissing()});
        ApplyFontOf(font, dataLabels.get(), kFont);
      }
    }
  } catch (const _com_error&) {
    // labels are a finish; the chart stands without them
  }
}

}  // namespace tblx
