/*
 * Turns a Workbook into the bytes of a store request and turns the bytes of a reply back into a
 * Workbook. A request starts with a tag byte and a path; a store request adds the file kind and
 * the sheets. WriteSheets and DecodeSheets walk the parts of a sheet in the same order, and
 * nothing in the stream names a field, so a change to one has to be matched in the other. Lists
 * carry their count in front. Reading is strict: a value outside its range ends in the fail
 * lambda, which empties the book and gives a reason.
 */
#include "outside/excelstub/workbook_codec.h"

#include <algorithm>
#include <cmath>

#include "outside/office/wire.h"

namespace lvexcel {

namespace {

using lvoffice::WireReader;
using lvoffice::WireWriter;

// Stores send a formula cell as its text (the suite computes it again).
constexpr uint8_t kFormulaCell = 4;
// A sheet of more cells than this is not taken from the helper.
constexpr uint32_t kMaxCellsRead = 1u << 20;
constexpr uint32_t kMaxSheets = 255;
// Charts and shapes are counted per sheet, and the picture limit of 16 MiB holds for one image.
constexpr uint32_t kMaxCharts = 64;
constexpr uint32_t kMaxShapes = 256;
constexpr uint32_t kMaxPictureBytes = 16u << 20;

void WriteText(WireWriter& out, const std::wstring& text) { out.Text(text.data(), text.size()); }

// Sends the eight bytes of the double as they lie in memory; ReadReal takes them back the same
// way.
void WriteReal(WireWriter& out, double value) { out.Raw(&value, 8); }

// The cells as LibreOffice should get them: own formats and the layers
// laid over the used area.
std::map<std::pair<int32_t, int32_t>, Cell> Flattened(const Sheet& sheet) {
  // Works on a copy, so the sheet itself gains no cells from its layers.
  std::map<std::pair<int32_t, int32_t>, Cell> cells = sheet.cells;
  // The bounds come from stored cells alone, which keeps a layer over whole columns from filling
  // the grid. If the last stored cell is in row 5, a layer over all of column 2 reaches rows 1 to
  // 5 at most. A sheet without cells leaves only A1.
  int32_t lastRow = 1, lastColumn = 1;
  for (const auto& [at, cell] : cells) {
    lastRow = std::max(lastRow, at.first);
    lastColumn = std::max(lastColumn, at.second);
  }
  for (const Layer& layer : sheet.layers) {
    int32_t bottom = std::min(layer.rect.bottom, lastRow);
    int32_t right = std::min(layer.rect.right, lastColumn);
    for (int32_t r = layer.rect.top; r <= bottom; ++r)
      for (int32_t c = layer.rect.left; c <= right; ++c) {
        // Creates the cell and the property when they are missing. The higher stamp wins, so a
        // cell's own format set after the layer was laid stays; on equal stamps the present value
        // is kept.
        PropValue& slot = cells[{r, c}].props[layer.prop];
        if (slot.stamp < layer.value.stamp) slot = layer.value;
      }
  }
  return cells;
}

void WriteSheets(WireWriter& out, const Workbook& book) {
  out.U32(static_cast<uint32_t>(book.sheets.size()));
  for (const auto& sheet : book.sheets) {
    WriteText(out, sheet->name);
    out.I32(sheet->frozenRows);
    out.I32(sheet->frozenColumns);
    out.U32(static_cast<uint32_t>(sheet->columnWidths.size()));
    for (const auto& [column, width] : sheet->columnWidths) {
      out.I32(column);
      // Widths are held in characters but sent in points; DecodeSheets turns them back.
      WriteReal(out, PointsOfColumnWidth(width));
    }
    out.U32(static_cast<uint32_t>(sheet->rowHeights.size()));
    for (const auto& [row, height] : sheet->rowHeights) {
      out.I32(row);
      WriteReal(out, height);
    }
    out.U32(static_cast<uint32_t>(sheet->merges.size()));
    for (const CellRect& m : sheet->merges) {
      out.I32(m.top);
      out.I32(m.left);
      out.I32(m.bottom);
      out.I32(m.right);
    }
    // The count must come from the flattened map, which can hold more cells than the sheet does.
    auto cells = Flattened(*sheet);
    out.U32(static_cast<uint32_t>(cells.size()));
    for (const auto& [at, cell] : cells) {
      out.I32(at.first);
      out.I32(at.second);
      // A formula takes the place of the cell's value, which is not sent. Its kind byte is one
      // that DecodeSheets does not accept, so formula cells travel only in requests.
      if (!cell.value.formula.empty()) {
        out.U8(kFormulaCell);
        WriteText(out, cell.value.formula);
      } else {
        out.U8(cell.value.kind);
        // An empty cell has no bytes after its kind; the property count follows directly.
        if (cell.value.kind == CellValue::kText) WriteText(out, cell.value.text);
        else if (cell.value.kind != CellValue::kEmpty) WriteReal(out, cell.value.number);
      }
      out.U16(static_cast<uint16_t>(cell.props.size()));
      for (const auto& [prop, value] : cell.props) {
        out.U16(static_cast<uint16_t>(prop));
        // The flag tells the reader whether a text or an eight-byte number comes next.
        out.U8(value.isText ? 1 : 0);
        if (value.isText) WriteText(out, value.text);
        else WriteReal(out, value.number);
      }
    }
    out.U32(static_cast<uint32_t>(sheet->charts.size()));
    for (const auto& chart : sheet->charts) {
      WriteText(out, chart->name);
      for (double v : {chart->left, chart->top, chart->width, chart->height}) WriteReal(out, v);
      out.I32(chart->type);
      WriteText(out, chart->sourceSheet);
      for (int32_t v : {chart->source.top, chart->source.left, chart->source.bottom, chart->source.right}) out.I32(v);
      out.U8(chart->hasTitle ? 1 : 0);
      WriteText(out, chart->title);
      out.U8(chart->hasLegend ? 1 : 0);
      out.I32(chart->dataLabels);
    }
    const PageSetup& page = sheet->pageSetup;
    out.U8(page.touched ? 1 : 0);
    out.I32(page.orientation);
    out.I32(page.zoom);
    for (double m : page.margins) WriteReal(out, m);
    out.I32(page.fitWide);
    out.I32(page.fitTall);
    // Row breaks first, then column breaks, each list with its own count; DecodeSheets relies on
    // this order.
    for (const auto* breaks : {&sheet->rowBreaks, &sheet->columnBreaks}) {
      out.U32(static_cast<uint32_t>(breaks->size()));
      for (int32_t at : *breaks) out.I32(at);
    }
    out.U32(static_cast<uint32_t>(sheet->shapes.size()));
    for (const auto& shape : sheet->shapes) {
      out.U8(shape->kind);
      for (double v : {shape->left, shape->top, shape->width, shape->height}) WriteReal(out, v);
      out.U8(shape->lineVisible ? 1 : 0);
      out.I32(shape->dashStyle);
      WriteReal(out, shape->lineWeight);
      out.I32(shape->lineColor);
      out.U8(shape->beginArrow ? 1 : 0);
      out.U8(shape->endArrow ? 1 : 0);
      out.U8(shape->filled ? 1 : 0);
      out.I32(shape->fillColor);
      WriteText(out, shape->text);
      out.I32(shape->orientation);
      out.I32(shape->horizontal);
      out.I32(shape->vertical);
      out.I32(shape->textColor);
      WriteReal(out, shape->fontSize);
      WriteText(out, shape->picture);
      out.U8(shape->lockAspect ? 1 : 0);
      WriteText(out, shape->name);
      // Pictures of loaded workbooks have their file before they are stored.
      out.U32(static_cast<uint32_t>(shape->pictureData.size()));
      out.Raw(shape->pictureData.data(), shape->pictureData.size());
    }
  }
}

// Refuses NaN and infinities, so the range checks that callers make afterwards compare real
// numbers.
bool ReadReal(WireReader& in, double* value) { return in.Raw(value, 8) && std::isfinite(*value); }

bool InGrid(int32_t row, int32_t column) {
  return row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns;
}

// Has no room for -1, which the interior colour of a cell may have in DecodeSheets.
bool IsColor(int32_t color) { return color >= 0 && color <= 0xFFFFFF; }

// One shape up to its image, held to what the stand-in itself takes.
bool ReadShape(WireReader& in, Shape* shape) {
  // Flags are read into bytes first, so that a value other than 0 or 1 can be refused before it
  // becomes a bool.
  uint8_t kind = 0, line = 0, begin = 0, end = 0, filled = 0, lock = 0;
  if (!in.U8(&kind) || kind < Shape::kLine || kind > Shape::kPicture) return false;
  shape->kind = static_cast<Shape::Kind>(kind);
  for (double* v : {&shape->left, &shape->top, &shape->width, &shape->height})
    if (!ReadReal(in, v) || std::fabs(*v) > kMaxChartPoints) return false;
  // Only a line runs up or left from its start.
  if (shape->left < 0 || shape->top < 0 || (kind != Shape::kLine && (shape->width < 0 || shape->height < 0)))
    return false;
  std::wstring file;
  // The || chain runs left to right and stops at the first failure, so its order is the order of
  // the fields in the stream, and each range test must follow the read of its field. The picture
  // path written by WriteSheets has its place here too, but has to arrive empty; the image comes
  // as bytes after the shape.
  if (!in.U8(&line) || line > 1 || !in.I32(&shape->dashStyle) || shape->dashStyle < 1 || shape->dashStyle > 12 ||
      !ReadReal(in, &shape->lineWeight) || shape->lineWeight < 0 || shape->lineWeight > 1584 ||
      !in.I32(&shape->lineColor) || !IsColor(shape->lineColor) || !in.U8(&begin) || begin > 1 || !in.U8(&end) ||
      end > 1 || !in.U8(&filled) || filled > 1 || !in.I32(&shape->fillColor) || !IsColor(shape->fillColor) ||
      !in.Text(&shape->text) || shape->text.size() > kMaxCellText || !in.I32(&shape->orientation) ||
      shape->orientation < 1 || shape->orientation > 3 || !in.I32(&shape->horizontal) ||
      (shape->horizontal != -4131 && shape->horizontal != -4108 && shape->horizontal != -4152) ||
      !in.I32(&shape->vertical) ||
      (shape->vertical != -4160 && shape->vertical != -4108 && shape->vertical != -4107) ||
      !in.I32(&shape->textColor) || !IsColor(shape->textColor) || !ReadReal(in, &shape->fontSize) ||
      shape->fontSize < 1 || shape->fontSize > 409 || !in.Text(&file) || !file.empty() || !in.U8(&lock) ||
      lock > 1 || !in.Text(&shape->name) || shape->name.size() > 255)
    return false;
  shape->lineVisible = line == 1;
  shape->beginArrow = begin == 1;
  shape->endArrow = end == 1;
  shape->filled = filled == 1;
  shape->lockAspect = lock == 1;
  return true;
}

}  // namespace

std::string EncodeStoreRequest(const Workbook& book, const std::wstring& path, FileKind kind) {
  WireWriter out;
  // The tag byte comes first and tells a store request from a load request.
  out.U8(kStoreRequest);
  WriteText(out, path);
  out.U8(static_cast<uint8_t>(kind));
  WriteSheets(out, book);
  return out.bytes();
}

std::string EncodeLoadRequest(const std::wstring& path) {
  WireWriter out;
  out.U8(kLoadRequest);
  WriteText(out, path);
  return out.bytes();
}

// Sheets are appended to book and their names are checked against those already in it. On failure
// the whole list is emptied, including sheets that were there before the call, and why is set; on
// success why is left alone.
bool DecodeSheets(const char* data, size_t size, Workbook* book, std::wstring* why) {
  WireReader in(data, size);
  // Returns false so that a check can leave with a single return statement.
  auto fail = [&](const wchar_t* text) {
    *why = std::wstring(L"malformed workbook from the office helper: ") + text;
    book->sheets.clear();
    return false;
  };
  uint32_t sheetCount = 0;
  if (!in.U32(&sheetCount) || sheetCount == 0 || sheetCount > kMaxSheets) return fail(L"sheet count");
  // Declared outside the loop, so the cell limit applies to all sheets together rather than to
  // each one.
  uint32_t cellsRead = 0;
  for (uint32_t s = 0; s < sheetCount; ++s) {
    auto sheet = std::make_shared<Sheet>();
    int32_t frozenRows = 0, frozenColumns = 0;
    if (!in.Text(&sheet->name) || !AcceptableSheetName(sheet->name)) return fail(L"sheet name");
    // The comparison ignores case, so "Data" and "DATA" in one workbook are refused.
    for (const auto& other : book->sheets)
      if (_wcsicmp(other->name.c_str(), sheet->name.c_str()) == 0) return fail(L"sheet name twice");
    if (!in.I32(&frozenRows) || !in.I32(&frozenColumns) || frozenRows < 0 || frozenRows >= kMaxRows ||
        frozenColumns < 0 || frozenColumns >= kMaxColumns)
      return fail(L"frozen panes");
    sheet->frozenRows = frozenRows;
    sheet->frozenColumns = frozenColumns;
    // Reused as the count of each list below, so every read must be followed by its limit check
    // before the loop starts.
    uint32_t n = 0;
    if (!in.U32(&n) || n > kMaxColumns) return fail(L"column count");
    for (uint32_t i = 0; i < n; ++i) {
      int32_t column = 0;
      double points = 0;
      if (!in.I32(&column) || !ReadReal(in, &points) || !InGrid(1, column) || points < 0) return fail(L"column width");
      // The inverse of PointsOfColumnWidth.
      double characters = points <= 0 ? 0 : std::max(0.0, (points / 0.75 - 5) / 7);
      sheet->columnWidths[column] = RoundedColumnWidth(std::min(characters, kMaxColumnWidth));
    }
    if (!in.U32(&n) || n > static_cast<uint32_t>(kMaxRows)) return fail(L"row count");
    for (uint32_t i = 0; i < n; ++i) {
      int32_t row = 0;
      double points = 0;
      if (!in.I32(&row) || !ReadReal(in, &points) || !InGrid(row, 1) || points < 0) return fail(L"row height");
      // A height above the maximum is cut down to it, as is done for widths, while a negative one
      // fails the load.
      sheet->rowHeights[row] = std::min(points, kMaxRowHeight);
    }
    // A merge takes four 32-bit numbers, 16 bytes, so a count the remaining data cannot hold is
    // refused before the loop: 40 bytes left allow 2 merges at most.
    if (!in.U32(&n) || n > in.left() / 16) return fail(L"merge count");
    for (uint32_t i = 0; i < n; ++i) {
      CellRect m;
      if (!in.I32(&m.top) || !in.I32(&m.left) || !in.I32(&m.bottom) || !in.I32(&m.right) ||
          !InGrid(m.top, m.left) || !InGrid(m.bottom, m.right) || m.bottom < m.top || m.right < m.left)
        return fail(L"merged area");
      sheet->merges.push_back(m);
    }
    // The smallest cell takes 11 bytes: row and column with 4 each, 1 for the kind and 2 for the
    // property count.
    if (!in.U32(&n) || n > in.left() / 11) return fail(L"cell count");
    cellsRead += n;
    if (cellsRead > kMaxCellsRead) return fail(L"too many cells");
    for (uint32_t i = 0; i < n; ++i) {
      int32_t row = 0, column = 0;
      uint8_t kind = 0;
      // The kind is checked before it is cast to the enum below.
      if (!in.I32(&row) || !in.I32(&column) || !InGrid(row, column) || !in.U8(&kind) || kind > 3)
        return fail(L"cell");
      Cell& cell = sheet->cells[{row, column}];
      cell.value.kind = static_cast<CellValue::Kind>(kind);
      if (kind == CellValue::kText) {
        if (!in.Text(&cell.value.text) || cell.value.text.size() > kMaxCellText) return fail(L"cell text");
      } else if (kind != CellValue::kEmpty) {
        if (!ReadReal(in, &cell.value.number)) return fail(L"cell number");
      }
      uint16_t props = 0;
      if (!in.Raw(&props, 2) || props > 128) return fail(L"property count");
      for (uint16_t p = 0; p < props; ++p) {
        uint16_t key = 0;
        uint8_t isText = 0;
        PropValue value;
        if (!in.Raw(&key, 2) || !in.U8(&isText) || isText > 1) return fail(L"property");
        value.isText = isText == 1;
        // For a text the read or a length over 255 can fail, for a number only the read.
        if (value.isText ? !in.Text(&value.text) || value.text.size() > 255 : !ReadReal(in, &value.number))
          return fail(L"property value");
        // Each property needs a stamp of its own, because Flattened compares stamps to choose
        // between a cell's format and a layer.
        value.stamp = NextStamp();
        // A file brings back number formats, wrapping, fills and font sizes.
        const Prop prop = static_cast<Prop>(key);
        // Each accepted property has its type and range checked here; a fill must be a whole
        // number from -1 to 0xFFFFFF. Any other key ends the load instead of being passed over, so
        // a new property sent by the helper needs a case here first.
        const bool known =
            prop == Prop::kNumberFormat ? value.isText
            : prop == Prop::kWrap       ? !value.isText && (value.number == 0 || value.number == 1)
            : prop == Prop::kInteriorColor ? !value.isText && value.number >= -1 && value.number <= 0xFFFFFF &&
                                                 value.number == std::floor(value.number)
            : prop == Prop::kFontSize   ? !value.isText && value.number >= 1 && value.number <= 409
                                        : false;
        if (!known) return fail(L"property kind");
        cell.props[prop] = value;
      }
    }
    if (!in.U32(&n) || n > kMaxCharts) return fail(L"chart count");
    for (uint32_t i = 0; i < n; ++i) {
      auto chart = std::make_shared<Chart>();
      // The order of these pointers is the order in which WriteSheets sends the values.
      double* geometry[] = {&chart->left, &chart->top, &chart->width, &chart->height};
      if (!in.Text(&chart->name) || chart->name.empty() || chart->name.size() > 255) return fail(L"chart name");
      for (double* v : geometry)
        if (!ReadReal(in, v) || *v < 0 || *v > kMaxChartPoints) return fail(L"chart place");
      CellRect& r = chart->source;
      uint8_t hasTitle = 0, hasLegend = 0;
      if (!in.I32(&chart->type) || FamilyOf(chart->type) == ChartFamily::kUnknown) return fail(L"chart type");
      // An empty source sheet name is accepted; any other has to pass the same test as a sheet's
      // own name.
      if (!in.Text(&chart->sourceSheet) || (!chart->sourceSheet.empty() && !AcceptableSheetName(chart->sourceSheet)))
        return fail(L"chart source sheet");
      // Corners must be in the grid and in order, so the source area holds at least one cell.
      if (!in.I32(&r.top) || !in.I32(&r.left) || !in.I32(&r.bottom) || !in.I32(&r.right) || !InGrid(r.top, r.left) ||
          !InGrid(r.bottom, r.right) || r.bottom < r.top || r.right < r.left)
        return fail(L"chart source");
      if (!in.U8(&hasTitle) || hasTitle > 1 || !in.Text(&chart->title) || chart->title.size() > 255 ||
          !in.U8(&hasLegend) || hasLegend > 1 || !in.I32(&chart->dataLabels) || chart->dataLabels < 0 ||
          chart->dataLabels > 6)
        return fail(L"chart parts");
      chart->hasTitle = hasTitle == 1;
      chart->hasLegend = hasLegend == 1;
      sheet->charts.push_back(chart);
    }
    sheet->chartsMade = static_cast<int32_t>(sheet->charts.size());
    // Files bring their page setup and breaks.
    PageSetup& page = sheet->pageSetup;
    uint8_t touched = 0;
    // A zoom of 0 is accepted beside the range 10 to 400, so code using it must not take it for a
    // percentage in that range.
    if (!in.U8(&touched) || touched > 1 || !in.I32(&page.orientation) || page.orientation < 1 ||
        page.orientation > 2 || !in.I32(&page.zoom) || (page.zoom != 0 && (page.zoom < 10 || page.zoom > 400)))
      return fail(L"page setup");
    page.touched = touched == 1;
    for (double& m : page.margins)
      if (!ReadReal(in, &m) || m < -1 || m >= 1584) return fail(L"page margin");
    if (!in.I32(&page.fitWide) || !in.I32(&page.fitTall) || page.fitWide < 0 || page.fitWide > 32767 ||
        page.fitTall < 0 || page.fitTall > 32767)
      return fail(L"pages to fit");
    for (auto* breaks : {&sheet->rowBreaks, &sheet->columnBreaks}) {
      // The address of the list tells which axis is being read and so which limit applies to both
      // the count and the positions.
      const int32_t limit = breaks == &sheet->rowBreaks ? kMaxRows : kMaxColumns;
      if (!in.U32(&n) || n > static_cast<uint32_t>(limit)) return fail(L"page break count");
      for (uint32_t i = 0; i < n; ++i) {
        int32_t at = 0;
        if (!in.I32(&at) || at < 2 || at > limit) return fail(L"page break");
        breaks->push_back(at);
      }
    }
    // Files bring their lines, rectangles, text boxes and pictures; a
    // picture with its image, which it gets a file for before it is stored.
    if (!in.U32(&n) || n > kMaxShapes) return fail(L"shape count");
    int32_t pictures = 0;
    for (uint32_t i = 0; i < n; ++i) {
      auto shape = std::make_shared<Shape>();
      if (!ReadShape(in, shape.get())) return fail(L"shape");
      uint32_t bytes = 0;
      const bool picture = shape->kind == Shape::kPicture;
      // A picture must bring at least one byte and any other shape none. Checking the size against
      // the bytes left comes before the resize, so a false length cannot cause a large allocation.
      if (!in.U32(&bytes) || (picture ? bytes == 0 || bytes > kMaxPictureBytes : bytes != 0) || bytes > in.left())
        return fail(L"shape image");
      shape->pictureData.resize(bytes);
      if (!in.Raw(shape->pictureData.data(), bytes)) return fail(L"shape image");
      if (picture) {
        // Overrides the line flag that ReadShape took from the stream, for pictures only.
        shape->lineVisible = false;
        ++pictures;
      }
      sheet->shapes.push_back(shape);
    }
    sheet->picturesMade = pictures;
    // A sheet joins the book only once all its parts have been read, so the name check above
    // compares with finished sheets and never with the sheet itself.
    book->sheets.push_back(sheet);
  }
  // Bytes left over mean that reader and writer disagree about the layout, so the load fails even
  // though every sheet was read.
  if (in.left() != 0) return fail(L"trailing bytes");
  return true;
}

}  // namespace lvexcel
