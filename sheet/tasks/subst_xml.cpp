// Substitution XML: the "data" and "table" elements below "subst", read into
// and written from the substitution classes. Names are compared exactly;
// children with other names are passed over.
#include "sheet/tasks/subst_impl.h"
#include "sheet/tasks/text_convert.h"
#include "sheet/tasks/xml_vocab.h"

namespace tblx {
namespace {

// Stores the value as a text child; pugixml copies the string, so the UTF-8 temporary may end with
// the statement.
void AppendValueText(pugi::xml_node element, const std::wstring& value) {
  element.append_child(pugi::node_pcdata).set_value(Utf8FromWide(value).c_str());
}

// Hint 0 writes no attribute, and ReadTypeHintAttr gives 0 for an absent one, so an unhinted value
// stays unhinted when read back.
void AppendTypeHintAttr(pugi::xml_node element, int32_t hint) {
  if (hint != 0) XmlAppendAttrText(element, "typehint", TypeHintWord(hint));
}

}  // namespace

int32_t ReadTypeHintAttr(pugi::xml_node element) {
  pugi::xml_attribute hint = element.attribute("typehint");
  return hint ? TypeHintFromWord(WideFromUtf8(hint.value())) : 0;
}

void Subst_impl_::WriteXml(pugi::xml_node element) const {
  WriteTagXml(*tag_, element);
  AppendTypeHintAttr(element, hint_);
  AppendValueText(element, value_);
}

// Column names and cells are written apart: a cell carries its own column name, so cells whose
// name is not among columns_ are kept as well.
void TableSubst_impl_::WriteXml(pugi::xml_node element) const {
  WriteTagXml(*tag_, element);
  pugi::xml_node columns = element.append_child("columns");
  for (const std::wstring& name : columns_) XmlAppendAttrText(columns.append_child("column"), "name", name);
  pugi::xml_node rows = element.append_child("rows");
  // A row with no cells still gets its element; without it the rows after it would move up one
  // index when read back.
  for (const auto& row : rows_) {
    pugi::xml_node rowElement = rows.append_child("row");
    for (const auto& [name, cell] : row) {
      pugi::xml_node cellElement = rowElement.append_child("cell");
      XmlAppendAttrText(cellElement, "column", name);
      AppendTypeHintAttr(cellElement, cell.hint);
      AppendValueText(cellElement, cell.value);
    }
  }
}

std::unique_ptr<ISubst> NewSubstFromXml(pugi::xml_node data) {
  std::unique_ptr<IExtTag> tag = ReadTagXml(data);
  std::wstring value = XmlElementText(data);
  return std::make_unique<Subst_impl_>(std::move(tag), std::move(value), ReadTypeHintAttr(data));
}

// A table without a columns or rows element is accepted and simply has none of them.
std::unique_ptr<ITableSubst> NewTableSubstFromXml(pugi::xml_node element) {
  auto table = std::make_unique<TableSubst_impl_>(ReadTagXml(element));
  if (pugi::xml_node columns = element.child("columns"))
    for (pugi::xml_node column = columns.child("column"); column; column = column.next_sibling("column"))
      table->AddColumn(XmlRequiredStringAttr(column, "name"));
  if (pugi::xml_node rows = element.child("rows")) {
    for (pugi::xml_node row = rows.child("row"); row; row = row.next_sibling("row")) {
      // The row is added before its cells are read, so index is its position even when it holds no
      // cell: the first row gives RowCount() 1 and index 0.
      table->AddRow();
      int index = table->RowCount() - 1;
      for (pugi::xml_node cell = row.child("cell"); cell; cell = cell.next_sibling("cell")) {
        std::wstring column = XmlRequiredStringAttr(cell, "column");
        int32_t hint = ReadTypeHintAttr(cell);
        table->SetCell(index, column, XmlElementText(cell), hint);
      }
    }
  }
  return table;
}

}  // namespace tblx
