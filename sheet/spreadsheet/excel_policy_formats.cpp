// The Excel back end: number formats with the CELL("format") probe, area
// formatting (merge, alignment, colours, fonts, borders) and the page setup
// of the current sheet.
#include <comdef.h>

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "sheet/exporters/dispatch_members.h"
#include "sheet/exporters/excel_borders.h"
#include "sheet/exporters/office_automation.h"
#include "sheet/spreadsheet/excel_policy.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/text_routines.h"

namespace tblx {
namespace {

// Formats the current cell, areas of the current sheet and its page setup by setting properties on
// Excel objects. Area methods resolve their rectangle with AreaRange and return false without a
// current sheet, whereas page methods go through CurrentPageSetup, which throws instead. Small
// helpers translate the library's style, weight and content type codes into Excel's values.
// Reading a format back takes two steps: the format text settles the simple cases, and otherwise
// Excel evaluates a CELL formula whose answer is classified.
std::wstring Text(const Variant& value) {
  return value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : std::wstring();
}

// Serves only requests with an empty format text. A formula has no format of its own, so that
// content type throws.
const wchar_t* StandardFormatOf(int contentType) {
  switch (contentType) {
    case kContentText: return L"@";
    case kContentDate: return L"dd/mm/yy";
    case kContentTime: return L"h:mm:ss";
    case kContentTimestamp: return L"dd/mm/yy h:mm";
    case kContentNone: case kContentDouble: case kContentInt: case kContentBool: return L"General";
    default: throw std::runtime_error("no standard format for formula content type");
  }
}

// Codes other than 1 to 3 mean no line. SetBorders skips style 0 before it gets here, so 0 leaves
// a border alone while an unknown code such as 9 removes it.
int32_t LineStyle(int32_t style) {
  switch (style) {
    case 1: return 1;
    case 2: return -4115;
    case 3: return -4118;
    default: return kLineStyleNone;
  }
}

int32_t LineWeight(int32_t weight) { return weight == 2 ? -4138 : weight == 3 ? 4 : 2; }

// False tells Excel not to limit the pages in that direction, so 0 or a negative count means as
// many as needed.
Variant PagesOrFree(int32_t pages) { return pages < 1 ? otk::VBool(false) : otk::VI4(pages); }

}  // namespace

// Only the first letter counts, except for D, which covers dates and times. "D4" with "dd/mm/yy
// h:mm" is a timestamp because of the "h:", "D1" with "d-mmm-yy" is a date, and "D6" is a time
// whatever the format text says.
int ExcelProbeContentType(const std::wstring& probe, const std::wstring& numberFormat) {
  if (probe.empty()) return kContentNone;
  switch (probe[0]) {
    case L'C': case L'F': case L'P': case L'S':
      return kContentDouble;
    case L'D':
      if (probe == L"D6" || probe == L"D7" || probe == L"D8" || probe == L"D9") return kContentTime;
      return numberFormat.find(L"h:") != std::wstring::npos || numberFormat.find(L"H:") != std::wstring::npos ||
                     numberFormat.find(L"AM/PM") != std::wstring::npos
                 ? kContentTimestamp
                 : kContentDate;
    default:
      return kContentNone;
  }
}

bool MsExcelSpreadSheetPolicy::GetCellFormat(int* contentType, std::wstring* format, bool local) {
  if (!currentCell_) return false;
  // The neutral format is read even when the local one is wanted, because the comparisons below
  // and the probe's classification rely on its language-independent text.
  const std::wstring neutral = Text(ExcelGetAs(currentCell_.get(), kNumberFormat, VT_BSTR));
  *format = local ? Text(ExcelGetAs(currentCell_.get(), kNumberFormatLocal, VT_BSTR)) : neutral;
  if (neutral == L"@") {
    *contentType = kContentText;
  } else if (neutral == L"General") {
    *contentType = kContentNone;
  } else {
    *contentType = kContentNone;
    Variant address = ExcelCall(currentCell_.get(), kAddress, kGet,
                                {otk::VI2(-1), otk::VI2(-1), otk::VI4(1), VMissing(), VMissing()});
    // Text reads bstrVal without looking at the variant's type, so the address has to be a string
    // by then.
    if (address.vt != VT_BSTR) {
      HRESULT hr = VariantChangeType(&address, &address, 0, VT_BSTR);
      if (FAILED(hr)) throw _com_error(hr);
    }
    // No sheet in the address: Excel evaluates it on its active sheet.
    Variant probe = ExcelCall(application_.get(), kEvaluate, kMethod,
                              {otk::VStr(L"=CELL(\"format\"," + Text(address) + L")")});
    if (probe.vt == VT_BSTR) *contentType = ExcelProbeContentType(Text(probe), neutral);
  }
  return true;
}

// A given format text wins and contentType is then ignored. The standard formats are neutral text,
// so they go to kNumberFormat even when local is set.
bool MsExcelSpreadSheetPolicy::ApplyNumberFormat(const DispatchRef& range, int contentType,
                                                 const std::wstring& format, bool local) {
  if (!range) return false;
  if (!format.empty())
    ExcelPut(range.get(), local ? kNumberFormatLocal : kNumberFormat, otk::VStr(format));
  else
    ExcelPut(range.get(), kNumberFormat, otk::VStr(StandardFormatOf(contentType)));
  return true;
}

bool MsExcelSpreadSheetPolicy::SetCellFormat(int contentType, const std::wstring& format, bool local) {
  return ApplyNumberFormat(currentCell_, contentType, format, local);
}

bool MsExcelSpreadSheetPolicy::SetRangeFormat(int x, int y, int cx, int cy, int contentType,
                                              const std::wstring& format, bool local) {
  return ApplyNumberFormat(AreaRange(x, y, cx, cy), contentType, format, local);
}

bool MsExcelSpreadSheetPolicy::MergeCells(int x, int y, int cx, int cy) {
  DispatchRef area = AreaRange(x, y, cx, cy);
  if (!area) return false;
  try {
    ExcelCall(area.get(), kMerge, kMethod, {VMissing()});
  } catch (const _com_error& error) {
    // Hands the HRESULT to ThrowIfFailed, so a failed merge is reported the way that helper
    // reports other failures. The plain rethrow is reached only if the helper returns.
    ThrowIfFailed(error.Error());
    throw;
  }
  return true;
}

// A zero alignment leaves that direction as it is. Wrapping can only be switched on here: a clear
// flag doesn't turn it off.
bool MsExcelSpreadSheetPolicy::SetAlignment(int x, int y, int cx, int cy, const ss_alignment& alignment) {
  DispatchRef area = AreaRange(x, y, cx, cy);
  if (!area) return false;
  if (alignment.horizontal) SetHorizontalAlignment(area, alignment.horizontal);
  if (alignment.vertical) SetVerticalAlignment(area, alignment.vertical);
  if (alignment.flags & 1) ExcelPut(area.get(), kWrapText, otk::VI2(-1));
  return true;
}

bool MsExcelSpreadSheetPolicy::SetColors(int x, int y, int cx, int cy, const ss_colors& colors) {
  DispatchRef area = AreaRange(x, y, cx, cy);
  if (!area) return false;
  // Each colour is written only when its flag is set, so the other one keeps its present value.
  if (colors.flags & kColorBackground)
    ExcelPut(ExcelGetObject(area.get(), kInterior).get(), kColor, otk::VI4(static_cast<int>(colors.background)));
  if (colors.flags & kColorText)
    ExcelPut(ExcelGetObject(area.get(), kFont).get(), kColor, otk::VI4(static_cast<int>(colors.text)));
  return true;
}

// Writes every attribute each time, so a zero bold, italic, underline or strikeout switches that
// attribute off rather than leaving it.
bool MsExcelSpreadSheetPolicy::SetFont(int x, int y, int cx, int cy, const ss_font& font) {
  DispatchRef area = AreaRange(x, y, cx, cy);
  if (!area) return false;
  DispatchRef target = ExcelGetObject(area.get(), kFont);
  ExcelPut(target.get(), kName, otk::VStr(font.face ? font.face : L""));
  ExcelPut(target.get(), kSize, otk::VI4(static_cast<int>(font.height)));
  ExcelPut(target.get(), kBold, otk::VBool(font.bold != 0));
  ExcelPut(target.get(), kItalic, otk::VBool(font.italic != 0));
  ExcelPut(target.get(), kUnderline, otk::VBool(font.underline != 0));
  ExcelPut(target.get(), kStrikethrough, otk::VBool(font.strikeout != 0));
  return true;
}

bool MsExcelSpreadSheetPolicy::SetBorders(int x, int y, int cx, int cy, const ss_borders& borders) {
  DispatchRef area = AreaRange(x, y, cx, cy);
  if (!area) return false;
  // Pairs each line with its index in Excel's Borders collection. The indexes don't follow the
  // order of the fields: bottom is 9 and right is 10, inside vertical 11 and inside horizontal 12.
  const std::pair<const ss_border*, int32_t> lines[] = {
      {&borders.left, 7}, {&borders.top, 8}, {&borders.right, 10}, {&borders.bottom, 9},
      {&borders.insideHorizontal, 12}, {&borders.insideVertical, 11}};
  for (const auto& [line, index] : lines) {
    if (line->style == 0) continue;
    DispatchRef all = ExcelGetObject(area.get(), kBorders);
    DispatchRef border = ExcelGetObject(all.get(), kItem, {otk::VI4(index)});
    SetExcelBorderLineStyle(border, otk::VI4(LineStyle(line->style)));
    SetExcelBorderWeight(border, otk::VI4(LineWeight(line->weight)));
    SetExcelBorderColor(border, otk::VI4(static_cast<int>(line->color)));
  }
  return true;
}

DispatchRef MsExcelSpreadSheetPolicy::CurrentPageSetup() const {
  if (!currentSheet_) throw std::runtime_error("no current sheet");
  return ExcelGetObject(currentSheet_.get(), kPageSetup);
}

bool MsExcelSpreadSheetPolicy::SetPageScale(double percent) {
  // The cast drops the fraction: 87.9 becomes 87. A numeric zoom also ends the fit-to-pages mode
  // that SetFitToPages turns on, so the later of the two calls decides.
  ExcelPut(CurrentPageSetup().get(), kZoom, otk::VI4(static_cast<int>(percent)));
  return true;
}

bool MsExcelSpreadSheetPolicy::SetOrientation(uint8_t landscape) {
  ExcelPut(CurrentPageSetup().get(), kOrientation, otk::VI4(landscape ? 2 : 1));
  return true;
}

bool MsExcelSpreadSheetPolicy::SetMargins(const ss_margins& margins) {
  DispatchRef page = CurrentPageSetup();
  const std::pair<double, DISPID> sides[] = {{margins.left, kLeftMargin}, {margins.top, kTopMargin},
                                             {margins.right, kRightMargin}, {margins.bottom, kBottomMargin}};
  // Excel takes margins in points, so it converts each value first: 2.54 cm is one inch, or 72
  // points.
  for (const auto& [centimetres, member] : sides) {
    Variant points = ExcelCall(application_.get(), kCentimetersToPoints, kMethod, {otk::VR8(centimetres)});
    if (points.vt != VT_R8) {
      HRESULT hr = VariantChangeType(&points, &points, 0, VT_R8);
      if (FAILED(hr)) throw _com_error(hr);
    }
    ExcelPut(page.get(), member, otk::VR8(points.dblVal));
  }
  return true;
}

bool MsExcelSpreadSheetPolicy::SetFitToPages(const ss_fit_to_pages& fit) {
  DispatchRef page = CurrentPageSetup();
  ExcelPut(page.get(), kFitToPagesWide, PagesOrFree(fit.wide));
  ExcelPut(page.get(), kFitToPagesTall, PagesOrFree(fit.tall));
  // Excel ignores the page limits while Zoom holds a number, so it must be set to False for them
  // to take effect.
  ExcelPut(page.get(), kZoom, otk::VBool(false));
  return true;
}

// Columns and rows are handled separately: a negative start or a count below 1 leaves that title
// setting unchanged. For rows, y = 0 and cy = 2 give "$1:$2".
bool MsExcelSpreadSheetPolicy::SetPrintTitles(const ss_print_titles& titles) {
  if (!workbook_) throw export_error(kResultFailed, "document not opened");
  DispatchRef page = CurrentPageSetup();
  if (titles.x >= 0 && titles.cx > 0) {
    std::wstring first, last;
    // Added in 64 bits so that a large start plus count can't overflow before the range test. The
    // last column is inclusive: x = 2 and cx = 3 end at 4.
    const int64_t lastColumn = int64_t{titles.x} + titles.cx - 1;
    if (lastColumn > INT32_MAX || !ColumnNumberToLetters(titles.x, first) ||
        !ColumnNumberToLetters(static_cast<int>(lastColumn), last))
      throw std::runtime_error("invalid column");
    ExcelPut(page.get(), kPrintTitleColumns, otk::VStr(L"$" + first + L":$" + last));
  }
  if (titles.y >= 0 && titles.cy > 0)
    ExcelPut(page.get(), kPrintTitleRows,
             otk::VStr(L"$" + std::to_wstring(titles.y + 1) + L":$" + std::to_wstring(int64_t{titles.y} + titles.cy)));
  return true;
}

}  // namespace tblx
