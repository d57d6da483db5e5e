// The Excel exporter's template fill: literal tags of a workbook made from
// the template are replaced by Excel's own find-and-replace, rows (or
// columns) of table tags are multiplied by whole-line copies, rows marked
// for it get their height fitted, placeholder pictures are exchanged for
// picture files, and the workbook is saved by the options.
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "sheet/exporters/dispatch_members.h"
#include "sheet/exporters/excel_exporter.h"
#include "sheet/exporters/export_texts.h"
#include "sheet/exporters/office_automation.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/status.h"
#include "sheet/tasks/subst.h"
#include "sheet/tasks/task.h"
#include "sheet/tasks/temp_clipboard.h"

namespace tblx {

namespace {

enum : unsigned { kRowHeightText = 1030 };

// The fill colour that marks a wrapped cell whose row is fitted after the fill.
constexpr int32_t kRowMarkerColor = 16751052;
constexpr int32_t kShiftRight = -4161, kShiftDown = -4121;
constexpr int32_t kLookInFormulas = -4123, kLookAtPart = 2, kByRows = 1, kSearchNext = 1;
// Excel takes at most 255 characters as a replacement; a long value is
// built up in pieces that leave room for the tag behind them.
constexpr size_t kReplaceLimit = 250;

// The length comes from SysStringLen, so a text with a null character inside is read whole. A null
// BSTR is an empty text to COM and is turned into an empty string here, as std::wstring cannot be
// built from a null pointer.
std::wstring ReadText(IDispatch* object, DISPID id) {
  Variant value = ExcelGetAs(object, id, VT_BSTR);
  return value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : std::wstring();
}

// Row before column and counted from 1 at the top left of the range given, not of the sheet.
// GetCell of the shared helpers takes the column first.
DispatchRef CellAt(const DispatchRef& range, int32_t row, int32_t column) {
  return ExcelGetObject(range.get(), kItem, {otk::VI4(row), otk::VI4(column)});
}

// A value as a cell text: adapted to the Windows separators by its type,
// tabs and carriage returns made what a cell shows.
std::wstring CellText(const std::wstring& value, int32_t hint, const DataFormats& formats) {
  CopyOnWriteText text(value);
  formats.NormalizeValueText(hint, text);
  if (HasTabOrCr(text.Text())) text.NormalizeLineBreaks();
  return text.Text();
}

// A marked cell of a row: its column and whether it heads a merged area.
struct MarkedCell {
  // The column on the sheet, not within the used range, so it can be used with cells_ directly.
  int32_t column;
  bool merged;
};

}  // namespace

// Makes the sheet a tag belongs to the current one: the first sheet when the tag has no extension,
// else the one at its position or with its name. False means that the name is not there or the
// sheet could not be selected, and callers then skip the tag.
bool ExcelExporter::SelectTagSheet(const IBaseSubst& substitution) {
  int index = 1;
  if (substitution.TagExtension() == TagExtensionKind::Pos) {
    index = substitution.TagPos();
  } else if (substitution.TagExtension() == TagExtensionKind::Name) {
    const std::wstring wanted = substitution.TagName();
    DispatchRef sheets = ExcelGetObject(workbook_.get(), kWorksheets);
    const int count = ExcelGetInt(sheets.get(), kCount);
    // 0 stands for "not found yet" and also keeps the loop going, so the first sheet with the name
    // wins.
    index = 0;
    for (int i = 1; i <= count && index == 0; ++i)
      if (ReadText(ExcelGetObject(sheets.get(), kItem, {otk::VI4(i)}).get(), kName) == wanted) index = i;
    if (index == 0) return false;
  }
  if (!SelectSheet(index)) return false;
  // Noted whether or not the tag is found on the sheet later; FitMarkedRows visits exactly the
  // sheets gathered here, each once.
  touchedSheets_.insert(index);
  return true;
}

// Works on searchRange_, so the caller must set that first. A match may be a part of a cell's
// text, and upper and lower case must agree.
void ExcelExporter::ReplaceTag(const std::wstring& text, const std::wstring& value) {
  ExcelCall(searchRange_.get(), kReplace, kMethod,
            {otk::VStr(text), otk::VStr(value), otk::VI4(kLookAtPart), otk::VI4(kByRows), otk::VBool(true)});
}

// Each piece but the last is written with the tag behind it, so the next call finds the spot where
// the text goes on. With a tag of 5 characters and a value of 600, a piece is 245: two calls write
// 245 characters and the tag, and the last writes the remaining 110 without it.
void ExcelExporter::SubstituteText(const std::wstring& value, const std::wstring& tag) {
  // A tag of 250 or more characters leaves no room for a piece: the subtraction below would give 0
  // or wrap around, and with 0 the loop would never end.
  if (value.size() <= kReplaceLimit || tag.size() >= kReplaceLimit) return ReplaceTag(tag, value);
  const size_t piece = kReplaceLimit - tag.size();
  size_t done = 0;
  for (; value.size() - done > piece; done += piece) ReplaceTag(tag, value.substr(done, piece) + tag);
  // The last piece (maybe all that is left is a whole one) takes the tag away.
  ReplaceTag(tag, value.substr(done));
}

DispatchRef ExcelExporter::FindTag(const std::wstring& text) {
  Variant found = ExcelCall(searchRange_.get(), kFind, kMethod,
                            {otk::VStr(text), VMissing(), otk::VI4(kLookInFormulas), otk::VI4(kLookAtPart),
                             otk::VI4(kByRows), otk::VI4(kSearchNext), otk::VBool(true)});
  // Excel answers a search without a match with a null object, so the type alone does not tell a
  // hit.
  if (found.vt != VT_DISPATCH || !found.pdispVal) return DispatchRef();
  return DispatchRef::Share(found.pdispVal);
}

// The order matters. Simple tags and tables come first, since the rows can be fitted only to their
// final text; pictures come last, so that the position kept from a placeholder is the one after
// all rows were inserted and fitted.
void ExcelExporter::FillTemplate(IFillDocTask* task) {
  PrepareTemplateWorkbook(task->TemplatePath());
  ClipboardGuard clipboard;
  const DataFormats formats{WinDataFormatsProvider()};
  ProgressText(kFillingText);
  touchedSheets_.clear();
  ISubstSet* set = task->SubstSet();
  const int total = set ? SubstSetStepCount(*set) : 0;
  int done = 0;
  auto advance = [&](int steps) {
    done += steps;
    // The product is taken in 64 bits so that a large step count cannot overflow; a total of 0
    // never reaches the division.
    if (total > 0) ProgressPosition(static_cast<int>(100LL * done / total));
  };
  std::vector<const ISubst*> images;
  for (int i = 0; set && i < set->SimpleCount(); ++i) {
    // Counted before the checks, so a tag that is skipped moves the progress too.
    advance(1);
    const ISubst* substitution = set->Simple(i);
    if (!substitution || !SelectTagSheet(*substitution)) continue;
    // A leading @ marks a picture tag. It is set aside here and no text is replaced for it.
    if (!substitution->TagText().empty() && substitution->TagText()[0] == L'@') {
      images.push_back(substitution);
      continue;
    }
    // Set anew for each tag, because SelectTagSheet may just have changed the sheet.
    searchRange_ = cells_;
    SubstituteText(CellText(substitution->Value(), substitution->Hint(), formats), substitution->TagText());
  }
  for (int t = 0; set && t < set->TableCount(); ++t) {
    const ITableSubst* table = set->Table(t);
    if (!table || !SelectTagSheet(*table)) continue;
    FillTable(*table, formats, advance);
  }
  FitMarkedRows();
  if (!images.empty()) {
    ProgressText(kPicturesText);
    for (const ISubst* image : images)
      if (SelectTagSheet(*image)) ExchangePicture(*image);
  }
  // The workbook is saved with its first sheet selected, whichever sheet the last tag was on.
  SelectSheet(1);
  ExcelCall(worksheet_.get(), kSelect, kMethod, {VMissing()});
  searchRange_.Reset();
  SaveOutput(task->Options());
}

// The line holding the table tag is the pattern for all records. With 3 records and the tag in row
// 5, rows 6 and 7 are inserted as copies of row 5, and then rows 5, 6 and 7 take the records 0, 1
// and 2, each column name serving as a tag within its line.
void ExcelExporter::FillTable(const ITableSubst& table, const DataFormats& formats,
                              const std::function<void(int)>& advance) {
  const int rows = table.RowCount(), names = table.ColumnCount();
  const std::wstring& tag = table.TagText();
  searchRange_ = cells_;
  DispatchRef found = FindTag(tag);
  // Without the tag nothing is filled, but the steps the loops below would have counted are still
  // reported.
  if (!found) return advance(rows * names);
  // The table tag is cleared before the line is copied, or every copy would carry it.
  searchRange_ = found;
  ReplaceTag(tag, L"");
  // A table tag that begins with ^ grows to the right by columns instead of down by rows.
  const bool columns = !tag.empty() && tag[0] == L'^';
  const int32_t first = ExcelGetInt(found.get(), columns ? kColumn : kRow);
  auto line = [&](int32_t at) {
    return columns ? ExcelGetObject(CellAt(cells_, 1, at).get(), kEntireColumn)
                   : ExcelGetObject(CellAt(cells_, at, 1).get(), kEntireRow);
  };
  DispatchRef source = ExcelGetObject(found.get(), columns ? kEntireColumn : kEntireRow);
  for (int i = 1; i < rows; ++i) {
    ProgressCheck();
    // The insert pushes the line at this place on, and an Excel range moves along with its cells.
    // The copy below therefore asks for the line again, to get the new blank one.
    ExcelCall(line(first + i).get(), kInsert, kMethod, {otk::VI4(columns ? kShiftRight : kShiftDown)});
    ExcelCall(source.get(), kCopy, kMethod, {otk::VObj(line(first + i).get())});
  }
  for (int q = 0; q < rows; ++q) {
    // The copies all hold the same tags, so the search is kept to one line; otherwise the first
    // record would fill every line.
    searchRange_ = line(first + q);
    for (int j = 0; j < names; ++j) {
      const std::wstring* name = table.ColumnName(j);
      if (name && !name->empty()) {
        const SubstCellValue* cell = table.Cell(q, *name);
        // A record without this column still has its tag removed, so no tag text is left in the
        // output.
        if (cell) SubstituteText(CellText(cell->value, cell->hint, formats), *name);
        else ReplaceTag(*name, L"");
      }
      advance(1);
    }
  }
  // Without records both loops do nothing, and the pattern line is deleted with the tags in it.
  if (rows == 0) ExcelCall(line(first).get(), kDelete, kMethod);
}

// First the marked cells of a sheet are gathered by row, then each such row is fitted once.
// Excel's AutoFit passes over merged cells, so the text of a merged area is copied to a single
// scratch cell as wide as the area before the fit.
void ExcelExporter::FitMarkedRows() {
  if (touchedSheets_.empty()) return;
  ProgressText(kSheetText);
  for (int index : touchedSheets_) {
    if (!SelectSheet(index)) continue;
    // The markers are found by visiting the used range: the cell format
    // search of newer versions has no way to list all of its matches.
    DispatchRef used = ExcelGetObject(worksheet_.get(), kUsedRange);
    const int32_t left = ExcelGetInt(used.get(), kColumn);
    const int32_t width = ExcelGetInt(ExcelGetObject(used.get(), kColumns).get(), kCount);
    // The count is of cells, so 60 cells in 6 columns make 10 rows; a width of 0 gives no rows
    // instead of a division by zero.
    const int32_t height = width > 0 ? ExcelGetInt(used.get(), kCount) / width : 0;
    std::map<int32_t, std::vector<MarkedCell>> marked;
    std::set<std::pair<int32_t, int32_t>> seen;
    for (int32_t r = 1; r <= height; ++r)
      for (int32_t c = 1; c <= width; ++c) {
        DispatchRef cell = CellAt(used, r, c);
        if (ExcelGetAs(cell.get(), kWrapText, VT_BOOL).boolVal == VARIANT_FALSE) continue;
        if (ExcelGetInt(ExcelGetObject(cell.get(), kInterior).get(), kColor) != kRowMarkerColor) continue;
        DispatchRef area = ExcelGetObject(cell.get(), kMergeArea);
        const std::pair<int32_t, int32_t> head{ExcelGetInt(area.get(), kRow), ExcelGetInt(area.get(), kColumn)};
        // Every cell of a merged area reports the same area, so only the first one met enters its
        // head; a cell that is not merged is its own area.
        if (!seen.insert(head).second) continue;
        // A merged area is told by its size: the cell alone counts 1.
        marked[head.first].push_back({head.second, ExcelGetInt(area.get(), kCount) > 1});
      }
    if (marked.empty()) continue;
    ProgressText(kRowHeightText);
    ProgressPosition(0);
    // The scratch column lies right of the used range, wherever it starts.
    const int32_t scratch = left + width;
    int rowsDone = 0;
    for (const auto& [row, cells] : marked) {
      ProgressPosition(static_cast<int>(100LL * rowsDone++ / static_cast<int>(marked.size())));
      std::vector<std::pair<DispatchRef, Variant>> scratchCells;
      for (const MarkedCell& marker : cells) {
        DispatchRef cell = CellAt(cells_, row, marker.column);
        ExcelPut(ExcelGetObject(cell.get(), kInterior).get(), kColorIndex, otk::VI4(0));
        if (!marker.merged) continue;
        DispatchRef area = ExcelGetObject(cell.get(), kMergeArea);
        const double areaWidth = ExcelGetAs(area.get(), kWidth, VT_R8).dblVal;
        DispatchRef spare = CellAt(cells_, row, scratch);
        scratchCells.emplace_back(spare, ExcelCall(spare.get(), kColumnWidth, kGet));
        SetColumnWidthPoints(spare, areaWidth);
        // The area is taken apart for the copy, since copying a merged cell would bring the merge
        // along to the scratch cell.
        ExcelCall(area.get(), kUnMerge, kMethod);
        ExcelCall(cell.get(), kCopy, kMethod, {otk::VObj(spare.get())});
        ExcelCall(area.get(), kMerge, kMethod);
      }
      DispatchRef line = ExcelGetObject(CellAt(cells_, row, 1).get(), kEntireRow);
      ExcelCall(line.get(), kAutoFit, kMethod);
      // Read while the scratch text still counts, and put back at the end, as clearing the scratch
      // cell can let Excel fit the row again without it.
      Variant fitted = ExcelGetAs(line.get(), kRowHeight, VT_R8);
      for (auto& [spare, savedWidth] : scratchCells) {
        ExcelCall(spare.get(), kClear, kMethod);
        ExcelPut(spare.get(), kColumnWidth, savedWidth);
      }
      ExcelPut(line.get(), kRowHeight, fitted);
    }
  }
}

// The tag without its @ tells the placeholder: "@#2" is the second picture of the sheet, "@Logo"
// the first one named Logo. When none fits, or the number is out of range, the sheet stays as it
// is.
void ExcelExporter::ExchangePicture(const ISubst& image) {
  DispatchRef pictures = ExcelCallObject(worksheet_.get(), kPictures);
  const int count = ExcelGetInt(pictures.get(), kCount);
  const std::wstring wanted = image.TagText().substr(1);
  DispatchRef placeholder;
  if (!wanted.empty() && wanted[0] == L'#') {
    int n = 0;
    if (ParseIntLenient(wanted.substr(1), n) && n >= 1 && n <= count)
      placeholder = ExcelCallObject(pictures.get(), kItem, {otk::VI4(n)});
  } else {
    for (int i = 1; i <= count && !placeholder; ++i) {
      DispatchRef picture = ExcelCallObject(pictures.get(), kItem, {otk::VI4(i)});
      if (ReadText(picture.get(), kName) == wanted) placeholder = picture;
    }
  }
  if (!placeholder) return;
  static constexpr DISPID kKept[] = {kPlacement, kShadow, kName, kVisible, kPrintObject,
                                     kWidth, kHeight, kTop, kLeft, kFormula};
  std::vector<Variant> kept;
  // Read before the delete below, after which the placeholder can no longer be asked. The values
  // stand in the order of kKept, which the last loop relies on to pair them again.
  for (DISPID id : kKept) kept.push_back(ExcelCall(placeholder.get(), id, kGet));
  ExcelCall(placeholder.get(), kSelect, kMethod, {VMissing()});
  ExcelCall(placeholder.get(), kDelete, kMethod);
  DispatchRef picture = ExcelCallObject(pictures.get(), kInsert, {otk::VStr(image.Value())});
  for (size_t i = 0; i < kept.size(); ++i) ExcelPut(picture.get(), kKept[i], kept[i]);
}

}  // namespace tblx
