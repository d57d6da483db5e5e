// The text line above (top header) or below (bottom header) a table, with
// its own format, font, height and indent.
#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>

#include "sheet/tasks/cell_parts.h"
#include "sheet/tasks/records.h"

namespace tblx {

// Gives callers a read-only view of one table header, whatever source it came from. The factories
// take an ANSI record, a wide record or an XML element, and each hands ownership of a new object
// to the caller. WriteXml goes the other way and fills an element that the caller supplies.
class ITableHeader {
 public:
  virtual ~ITableHeader() = default;
  virtual const std::wstring& Text() const = 0;
  virtual const CellFormat* Format() const = 0;
  virtual IFont* Font() const = 0;
  virtual double Height() const = 0;
  virtual int HeightMode() const = 0;
  virtual double Indent() const = 0;
  virtual void WriteXml(const ISharedResources& resources, pugi::xml_node element) const = 0;
};

std::unique_ptr<ITableHeader> MakeTableHeaderA(const ISharedResources& resources, const TableHeaderRecordA& record);
std::unique_ptr<ITableHeader> MakeTableHeaderW(const ISharedResources& resources, const TableHeaderRecordW& record);
std::unique_ptr<ITableHeader> MakeTableHeaderXml(const ISharedResources& resources, pugi::xml_node element);

// Overloading on the record type lets code templated over the character form call one name for
// both.
inline std::unique_ptr<ITableHeader> MakeTableHeader(const ISharedResources& r, const TableHeaderRecordA& h) {
  return MakeTableHeaderA(r, h);
}
inline std::unique_ptr<ITableHeader> MakeTableHeader(const ISharedResources& r, const TableHeaderRecordW& h) {
  return MakeTableHeaderW(r, h);
}

}  // namespace tblx
