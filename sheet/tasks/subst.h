// The substitution set of a template fill: simple substitutions (one value
// at a tag) and table substitutions (named columns and rows of values at a
// tag that marks a template row). Filled once from lvmain's SubstRecord or a
// substitution XML file (root "subst"), then only read.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "sheet/tasks/records.h"
#include "sheet/tasks/tags.h"

namespace tblx {

// TypeHintKind: 0 none, 1 text, 2 int, 3 float, 4 bool, 5 date, 6 time,
// 7 timestamp; other values from a record are kept as they come.
struct SubstCellValue {
  std::wstring value;
  int32_t hint = 0;
};

class IBaseSubst {
 public:
  virtual ~IBaseSubst() = default;
  virtual const std::wstring& TagText() const = 0;
  virtual TagExtensionKind TagExtension() const = 0;
  virtual int32_t TagPos() const = 0;
  virtual std::wstring TagName() const = 0;
  // Fills an element the caller has created ("data" or "table").
  virtual void WriteXml(pugi::xml_node element) const = 0;
};

class ISubst : public IBaseSubst {
 public:
  virtual const std::wstring& Value() const = 0;
  virtual int32_t Hint() const = 0;
};

// Cells are found by column name, not position: a row holds at most one
// value per name, kept in ascending UTF-16 order of the names; a name need
// not be among the column names, and names may repeat.
class ITableSubst : public IBaseSubst {
 public:
  virtual int RowCount() const = 0;
  virtual int ColumnCount() const = 0;
  virtual const std::wstring* ColumnName(int index) const = 0;  // null out of range
  virtual const SubstCellValue* Cell(int row, const std::wstring& column) const = 0;
  virtual void AddColumn(const std::wstring& name) = 0;
  // Grows the rows up to row; the first value stored under a name stays.
  virtual void SetCell(int row, const std::wstring& column, const std::wstring& value, int32_t hint) = 0;
};

class ISubstSet {
 public:
  virtual ~ISubstSet() = default;
  virtual void LoadRecordW(const SubstRecordW* record) = 0;
  virtual void LoadRecordA(const SubstRecordA* record) = 0;
  virtual int SimpleCount() const = 0;
  virtual ISubst* Simple(int index) const = 0;  // null out of range
  virtual int TableCount() const = 0;
  virtual ITableSubst* Table(int index) const = 0;
  virtual void WriteXml(pugi::xml_node node) const = 0;  // appends "subst"
  virtual void LoadXml(pugi::xml_node node) = 0;         // appends what "subst" holds
};

std::unique_ptr<ISubstSet> NewSubstSet();

// The work a fill takes, against which exporters report progress: one step
// per simple substitution and per table cell position (columns x rows).
int SubstSetStepCount(const ISubstSet& set);

std::unique_ptr<ISubst> NewSubstFromXml(pugi::xml_node data);
std::unique_ptr<ITableSubst> NewTableSubstFromXml(pugi::xml_node table);

// The optional "typehint" attribute: 0 when absent or not one of the words.
int32_t ReadTypeHintAttr(pugi::xml_node element);

}  // namespace tblx
