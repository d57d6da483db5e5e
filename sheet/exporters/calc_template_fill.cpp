// The Calc exporter's template fill: tags found by the suite's search on
// whole sheets and replaced by converted values, pictures refilled, template
// rows (or columns, for "^" tags) repeated once per record of a table, and
// the touched sheets tidied before the result is saved.
#include <algorithm>
#include <utility>
#include <vector>

#include "sheet/exporters/calc_exporter.h"
#include "sheet/exporters/calc_shapes.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/subst.h"
#include "sheet/tasks/task.h"
#include "sheet/tasks/temp_clipboard.h"

namespace tblx {
namespace {

constexpr unsigned kSubstitutingText = 1008;

[[noreturn]] void Failed() { throw export_error(kResultFailed, "export failed"); }

// A value text as it goes into the document: adapted to the document's
// separators by its type hint, tabs and carriage returns made plain.
std::wstring ConvertedValue(const std::wstring& value, int hint, const DataFormats& formats) {
  CopyOnWriteText text(value);
  formats.NormalizeValueText(hint, text);
  if (HasTabOrCr(text.Text())) text.NormalizeLineBreaks();
  return text.Text();
}

otk::SheetCellRange AsRange(const otk::XInterface& object) {
  return otk::SheetCellRange(object.getDispatch().get(), object.getServiceManager());
}

// The rows (or, for "^" tables, the columns) of a sheet as one line of
// whole ranges: the template line is repeated by inserting lines after it
// and copying it into each.
class SheetLines {
 public:
  SheetLines(const otk::Spreadsheet& sheet, bool columns) : sheet_(sheet), columns_(columns) {}

  otk::SheetCellRange Line(int index) const {
    if (columns_) return AsRange(OOoCalcExporter::ColumnAt(sheet_, index));
    return AsRange(OOoCalcExporter::RowAt(sheet_, index));
  }
  void Remove(int index) const {
    if (columns_)
      sheet_.getColumns().removeByIndex(index, 1);
    else
      sheet_.getRows().removeByIndex(index, 1);
  }
  // Lines first + 1 .. first + count - 1 become copies of line first, its
  // width or fixed height included.
  void Repeat(int first, int count) const {
    if (count <= 1) return;
    if (columns_)
      sheet_.getColumns().insertByIndex(first + 1, count - 1);
    else
      sheet_.getRows().insertByIndex(first + 1, count - 1);
    const otk::SheetCellRange templateLine = Line(first);
    const otk::CellRangeAddress source = templateLine.getRangeAddress();
    const wchar_t* size = columns_ ? L"Width" : L"Height";
    const bool fixedSize = columns_ || !otk::GetBoolProperty(templateLine, L"OptimalHeight");
    const int extent = fixedSize ? otk::GetIntProperty(templateLine, size) : 0;
    for (int k = 1; k < count; ++k) {
      otk::SheetCellRange line = Line(first + k);
      OOoCalcExporter::CopyRange(sheet_, source, line.getRangeAddress());
      if (fixedSize) otk::SetIntProperty(line, size, extent);
    }
  }

 private:
  const otk::Spreadsheet& sheet_;
  bool columns_;
};

}  // namespace

void OOoCalcExporter::FillTemplate(IFillDocTask& task) {
  // The user's clipboard text comes back also when the fill fails: the
  // suite's copies must not cost the user what was there.
  ClipboardGuard clipboard;
  const ISubstSet* set = task.SubstSet();
  const int K = set ? SubstSetStepCount(*set) : 0;
  MakeSession();
  OpenTemplate(*session_, task.TemplatePath(), K > 0);
  if (K == 0) {
    SetStatusPosition(100);
  } else {
    SetStatusText(kSubstitutingText);
    const DataFormats formats = CalcDataFormats(session_->Document());
    CalcSheetIndex index;
    BuildSheetIndex(index);
    int done = 0;
    for (int i = 0; i < set->SimpleCount(); ++i) {
      SetStatusPosition((i + 1) * 100 / K);
      ++done;
      const ISubst* subst = set->Simple(i);
      if (!subst) continue;
      CalcSheetEntry* entry = FindSheetForTag(*subst, index);
      if (!entry) continue;
      // An empty tag marks no place (the suite's search would match anywhere).
      const std::wstring& tag = subst->TagText();
      if (tag.empty()) continue;
      if (tag[0] == L'@')
        PlacePicture(entry->sheet, tag.substr(1), subst->Value());
      else
        ReplaceText(entry->descriptor, entry->sheet, tag,
                    ConvertedValue(subst->Value(), subst->Hint(), formats));
    }
    for (int t = 0; t < set->TableCount(); ++t) {
      const ITableSubst* table = set->Table(t);
      if (!table) continue;
      const int R = table->RowCount();
      const int C = table->ColumnCount();
      const std::wstring& tag = table->TagText();
      CalcSheetEntry* entry = FindSheetForTag(*table, index);
      otk::SheetCellRange found;
      if (entry && !tag.empty()) found = FindText(entry->descriptor, entry->sheet, tag);
      if (!found.IsValid()) {
        done += R * C;
        SetStatusPosition(done * 100 / K);
        continue;
      }
      ReplaceText(entry->descriptor, found, tag, L"");
      const bool columns = tag[0] == L'^';
      const otk::CellRangeAddress at = found.getRangeAddress();
      const int first = columns ? at.StartColumn : at.StartRow;
      const SheetLines lines(entry->sheet, columns);
      if (R == 0) lines.Remove(first);
      lines.Repeat(first, R);
      for (int k = 0; k < R; ++k) {
        const otk::SheetCellRange line = lines.Line(first + k);
        for (int j = 0; j < C; ++j) {
          const std::wstring* name = table->ColumnName(j);
          if (name && !name->empty()) {
            const SubstCellValue* value = table->Cell(k, *name);
            ReplaceText(entry->descriptor, line, *name,
                        value ? ConvertedValue(value->value, value->hint, formats) : L"");
          }
          ++done;
          SetStatusPosition(done * 100 / K);
        }
      }
    }
    for (auto& [position, entry] : index)
      if (entry.touched) TidySheet(entry.sheet);
  }
  session_->SelectSheet(0, true);
  Save(*task.Options());
}

void OOoCalcExporter::BuildSheetIndex(CalcSheetIndex& index) {
  index.clear();
  const int count = session_->SheetCount();
  for (int i = 0; i < count; ++i) {
    CalcSheetEntry entry;
    entry.sheet = session_->SheetAt(i);
    if (!entry.sheet.IsValid()) Failed();
    entry.name = entry.sheet.getName();
    entry.descriptor = entry.sheet.createReplaceDescriptor();
    entry.descriptor.setSearchWords();
    entry.descriptor.setSearchCaseSensitive();
    index.emplace(i, std::move(entry));
  }
}

CalcSheetEntry* OOoCalcExporter::FindSheetForTag(const IBaseSubst& tag, CalcSheetIndex& index) {
  auto found = index.end();
  switch (tag.TagExtension()) {
    case TagExtensionKind::Pos:
      found = index.find(tag.TagPos() - 1);
      break;
    case TagExtensionKind::Name: {
      const std::wstring name = tag.TagName();
      for (auto it = index.begin(); it != index.end() && found == index.end(); ++it)
        if (it->second.name == name) found = it;
      break;
    }
    default:
      found = index.find(0);
      break;
  }
  if (found == index.end()) return nullptr;
  found->second.touched = true;
  session_->SelectSheet(found->first, false);
  return &found->second;
}

otk::SheetCellRange OOoCalcExporter::FindText(const otk::ReplaceDescriptor& descriptor,
                                              const otk::Spreadsheet& sheet,
                                              const std::wstring& text) {
  descriptor.setSearchString(text);
  otk::DispatchRef first = sheet.findFirst(descriptor);
  if (!first) return {};
  return otk::SheetCellRange(first.get(), sheet.getServiceManager());
}

void OOoCalcExporter::ReplaceText(const otk::ReplaceDescriptor& descriptor,
                                  const otk::XReplaceable& range, const std::wstring& text,
                                  const std::wstring& replacement) {
  descriptor.setSearchString(text);
  descriptor.setReplaceString(replacement);
  range.replaceAll(descriptor);
}

void OOoCalcExporter::CopyRange(const otk::Spreadsheet& sheet, const otk::CellRangeAddress& source,
                                const otk::CellRangeAddress& target) {
  otk::CellAddress destination;
  destination.Sheet = target.Sheet;
  destination.Column = target.StartColumn;
  destination.Row = target.StartRow;
  sheet.copyRange(destination, source);
}

void OOoCalcExporter::TidySheet(const otk::Spreadsheet& sheet) {
  const otk::ServiceManager serviceManager = sheet.getServiceManager();
  otk::UniqueCellFormatRanges formats = sheet.getUniqueCellFormatRanges();
  if (!formats.IsValid()) Failed();
  // Marked rows as runs (start, end), made optimal a run at a time: a marker
  // on whole columns must not cost a call per row.
  std::vector<std::pair<int, int>> rows;
  const int count = formats.getCount();
  for (int i = 0; i < count; ++i) {
    otk::SheetCellRanges ranges(formats.getByIndex(i).get(), serviceManager);
    if (!ranges.IsValid()) Failed();
    if (!otk::GetBoolProperty(ranges, L"IsTextWrapped") ||
        otk::GetIntProperty(ranges, L"CellBackColor") != kMultiLineMarkerColor)
      continue;
    for (const otk::CellRangeAddress& address : ranges.getRangeAddresses())
      rows.emplace_back(address.StartRow, address.EndRow);
    otk::Enumeration cells = ranges.getCells().createEnumeration();
    while (cells.hasMoreElements()) {
      otk::SheetCell cell(cells.nextElement().get(), serviceManager);
      if (!cell.IsValid()) Failed();
      // Setting the same text again makes the suite lay out its lines.
      const std::wstring text = cell.getString();
      if (text.find_first_of(L"\r\n") != std::wstring::npos) cell.setString(text);
    }
    otk::SetIntProperty(ranges, L"CellBackColor", 0xFFFFFF);
  }
  std::sort(rows.begin(), rows.end());
  for (size_t i = 0; i < rows.size();) {
    const int first = rows[i].first;
    int last = rows[i].second;
    for (++i; i < rows.size() && rows[i].first <= last + 1; ++i) last = std::max(last, rows[i].second);
    otk::TableRows runRows = AsRange(sheet.getCellRangeByPosition(0, first, 0, last)).getRows();
    if (!runRows.IsValid()) Failed();
    otk::SetBoolProperty(otk::PropertySet(runRows.getDispatch().get(), serviceManager),
                         L"OptimalHeight", true);
  }
}

}  // namespace tblx
