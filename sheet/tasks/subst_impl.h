// The two substitution classes, shared by the record loading (subst.cpp)
// and the XML form (subst_xml.cpp). Not for the exporters: they read
// substitutions through ISubst and ITableSubst.
#pragma once

#include <map>
#include <vector>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/subst.h"

namespace tblx {

class Subst_impl_ : public ISubst {
 public:
  Subst_impl_(std::unique_ptr<IExtTag> tag, std::wstring value, int32_t hint);
  const std::wstring& TagText() const override { return tag_->Text(); }
  TagExtensionKind TagExtension() const override { return tag_->Extension(); }
  int32_t TagPos() const override { return tag_->Pos(); }
  std::wstring TagName() const override { return tag_->Name(); }
  void WriteXml(pugi::xml_node element) const override;
  const std::wstring& Value() const override { return value_; }
  int32_t Hint() const override { return hint_; }

 private:
  std::unique_ptr<IExtTag> tag_;
  std::wstring value_;
  int32_t hint_;
};

class TableSubst_impl_ : public ITableSubst {
 public:
  explicit TableSubst_impl_(std::unique_ptr<IExtTag> tag);
  const std::wstring& TagText() const override { return tag_->Text(); }
  TagExtensionKind TagExtension() const override { return tag_->Extension(); }
  int32_t TagPos() const override { return tag_->Pos(); }
  std::wstring TagName() const override { return tag_->Name(); }
  void WriteXml(pugi::xml_node element) const override;
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  int ColumnCount() const override { return static_cast<int>(columns_.size()); }
  const std::wstring* ColumnName(int index) const override;
  const SubstCellValue* Cell(int row, const std::wstring& column) const override;
  void AddColumn(const std::wstring& name) override { columns_.push_back(name); }
  void SetCell(int row, const std::wstring& column, const std::wstring& value, int32_t hint) override;

  // An empty row at the end (XML keeps rows that hold no cell).
  void AddRow();

 private:
  std::unique_ptr<IExtTag> tag_;
  std::vector<std::wstring> columns_;
  // std::map orders the names by UTF-16 code unit, the order cells are written in.
  std::vector<std::map<std::wstring, SubstCellValue>> rows_;
};

}  // namespace tblx
