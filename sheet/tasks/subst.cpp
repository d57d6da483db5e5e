// Subst_impl_, TableSubst_impl_ and SubstSet_impl_, and the loading of
// lvmain's substitution records (both forms). The XML form is in
// subst_xml.cpp.
#include "sheet/tasks/subst.h"

#include <map>
#include <vector>

#include "sheet/tasks/record_arrays.h"
#include "sheet/tasks/subst_impl.h"
#include "sheet/tasks/text_convert.h"

namespace tblx {

Subst_impl_::Subst_impl_(std::unique_ptr<IExtTag> tag, std::wstring value, int32_t hint)
    : tag_(std::move(tag)), value_(std::move(value)), hint_(hint) {}

TableSubst_impl_::TableSubst_impl_(std::unique_ptr<IExtTag> tag) : tag_(std::move(tag)) {}

const std::wstring* TableSubst_impl_::ColumnName(int index) const {
  return index >= 0 && static_cast<size_t>(index) < columns_.size() ? &columns_[index] : nullptr;
}

const SubstCellValue* TableSubst_impl_::Cell(int row, const std::wstring& column) const {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return nullptr;
  auto found = rows_[row].find(column);
  return found == rows_[row].end() ? nullptr : &found->second;
}

void TableSubst_impl_::SetCell(int row, const std::wstring& column, const std::wstring& value, int32_t hint) {
  if (row < 0) return;
  if (static_cast<size_t>(row) >= rows_.size()) rows_.resize(static_cast<size_t>(row) + 1);
  rows_[row].emplace(column, SubstCellValue{value, hint});  // an existing value stays
}

void TableSubst_impl_::AddRow() { rows_.emplace_back(); }

namespace {

template <typename C>
std::unique_ptr<ITableSubst> TableFromRecord(const SubstRecordTableT<C>& record) {
  auto table = std::make_unique<TableSubst_impl_>(TagFromText(record.tag));
  size_t columnCount = RecordItemCount(record.columnCount);
  std::vector<std::wstring> names;
  names.reserve(columnCount);
  for (size_t c = 0; c < columnCount; ++c) {
    names.push_back(WideFromRecordText(RecordEntryOr<const C*>(record.columnNames, c, nullptr)));
    table->AddColumn(names.back());
  }
  const SubstRecordRowT<C>* rows = RecordItems(record.rows, record.rowCount);
  for (size_t r = 0; r < RecordItemCount(record.rowCount); ++r) {
    const SubstRecordCellT<C>* cells = RecordItems(rows[r].cells, rows[r].cellCount);
    for (size_t i = 0; i < RecordItemCount(rows[r].cellCount); ++i) {
      const SubstRecordCellT<C>& cell = cells[i];
      if (cell.column < 0 || static_cast<size_t>(cell.column) >= columnCount) continue;
      table->SetCell(static_cast<int>(r), names[cell.column], WideFromRecordText(cell.value), cell.typeHint);
    }
  }
  return table;
}

class SubstSet_impl_ : public ISubstSet {
 public:
  void LoadRecordW(const SubstRecordW* record) override { LoadRecord(record); }
  void LoadRecordA(const SubstRecordA* record) override { LoadRecord(record); }
  int SimpleCount() const override { return static_cast<int>(simples_.size()); }
  ISubst* Simple(int index) const override { return At(simples_, index); }
  int TableCount() const override { return static_cast<int>(tables_.size()); }
  ITableSubst* Table(int index) const override { return At(tables_, index); }

  void WriteXml(pugi::xml_node node) const override {
    pugi::xml_node subst = node.append_child("subst");
    pugi::xml_node simple = subst.append_child("simple");
    for (const auto& s : simples_) s->WriteXml(simple.append_child("data"));
    pugi::xml_node tables = subst.append_child("tables");
    for (const auto& t : tables_) t->WriteXml(tables.append_child("table"));
  }

  void LoadXml(pugi::xml_node node) override {
    pugi::xml_node subst = node.child("subst");
    if (!subst) throw export_error(kResultInvalidXml, "required XML node not found");
    if (pugi::xml_node simple = subst.child("simple"))
      for (pugi::xml_node data = simple.child("data"); data; data = data.next_sibling("data"))
        simples_.push_back(NewSubstFromXml(data));
    if (pugi::xml_node tables = subst.child("tables"))
      for (pugi::xml_node table = tables.child("table"); table; table = table.next_sibling("table"))
        tables_.push_back(NewTableSubstFromXml(table));
  }

 private:
  template <typename T>
  static T* At(const std::vector<std::unique_ptr<T>>& list, int index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[index].get() : nullptr;
  }

  template <typename C>
  void LoadRecord(const SubstRecordT<C>* record) {
    if (!record) return;
    const SubstRecordSimpleT<C>* simples = RecordItems(record->simples, record->simpleCount);
    for (size_t i = 0; i < RecordItemCount(record->simpleCount); ++i)
      simples_.push_back(std::make_unique<Subst_impl_>(TagFromText(simples[i].tag),
                                                       WideFromRecordText(simples[i].value), simples[i].typeHint));
    const SubstRecordTableT<C>* tables = RecordItems(record->tables, record->tableCount);
    for (size_t i = 0; i < RecordItemCount(record->tableCount); ++i) tables_.push_back(TableFromRecord(tables[i]));
  }

  std::vector<std::unique_ptr<ISubst>> simples_;
  std::vector<std::unique_ptr<ITableSubst>> tables_;
};

}  // namespace

std::unique_ptr<ISubstSet> NewSubstSet() { return std::make_unique<SubstSet_impl_>(); }

int SubstSetStepCount(const ISubstSet& set) {
  int steps = set.SimpleCount();
  for (int i = 0; i < set.TableCount(); ++i)
    if (const ITableSubst* table = set.Table(i)) steps += table->ColumnCount() * table->RowCount();
  return steps;
}

}  // namespace tblx
