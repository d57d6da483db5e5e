// Columns and rows of a range, text-table cells, and the chart objects of a
// sheet's chart collection.
#pragma once

#include <string>
#include <vector>

#include "sheet/otk/cell_ranges.h"
#include "sheet/otk/struct_values.h"

namespace otk {

// Declares wrappers in two layers: the X classes carry the callable methods, and the concrete
// classes further down combine them. Virtual inheritance keeps a single held object under each
// concrete wrapper, so its inherited interfaces all act on that one object. A chart collection is
// reached through the supplier, and its members are then added and removed by name. The forward
// declaration lets the supplier return TableCharts by value before that class is defined.
class TableCharts;

// Index and count are passed on as given, with no range check on this side.
class XTableColumns : public XIndexAccess {
 public:
  void insertByIndex(int index, int count) const;
  void removeByIndex(int index, int count) const;
};

class XTableRows : public XIndexAccess {
 public:
  void insertByIndex(int index, int count) const;
  void removeByIndex(int index, int count) const;
};

// Each header flag and the range list has its own call, so changing several of them is not one
// atomic step.
class XTableChart : public virtual XInterface {
 public:
  bool getHasColumnHeaders() const;
  void setHasColumnHeaders(bool value) const;
  bool getHasRowHeaders() const;
  void setHasRowHeaders(bool value) const;
  std::vector<CellRangeAddress> getRanges() const;
  void setRanges(const std::vector<CellRangeAddress>& ranges) const;
};

class XTableCharts : public XNameAccess {
 public:
  void addNewByName(const std::wstring& name, const Rectangle& rectangle,
                    const std::vector<CellRangeAddress>& ranges, bool columnHeaders,
                    bool rowHeaders) const;
  void removeByName(const std::wstring& name) const;
};

class XTableChartsSupplier : public virtual XInterface {
 public:
  TableCharts getCharts() const;
};

class TableColumn : public XCellRange, public XPropertySet, public XNamed,
                    public virtual ObjectHolder {
  OTK_WRAPPER(TableColumn)
  void setIsStartOfNewPage() const;  // always true
};

// Columns can be reached by name as well as by index; TableRows below offers the index only.
class TableColumns : public XTableColumns, public XNameAccess, public virtual ObjectHolder {
  OTK_WRAPPER(TableColumns)
};

class TableRow : public XCellRange, public XPropertySet, public virtual ObjectHolder {
  OTK_WRAPPER(TableRow)
  int getHeight() const;
  void setIsStartOfNewPage() const;  // always true
};

class TableRows : public XTableRows, public virtual ObjectHolder {
  OTK_WRAPPER(TableRows)
};

// Combines text-cell and general cell properties with the cell and text interfaces, so one wrapper
// serves for formatting and for content.
class TextCell : public TextCellProperties, public CellProperties, public XCell, public XText {
  OTK_WRAPPER(TextCell)
};

class TableChart : public XTableChart, public XEmbeddedObjectSupplier, public XNamed,
                   public virtual ObjectHolder {
  OTK_WRAPPER(TableChart)
};

// Adds index access to the inherited name access, so charts can be walked without knowing their
// names.
class TableCharts : public XTableCharts, public XIndexAccess, public virtual ObjectHolder {
  OTK_WRAPPER(TableCharts)
};

}  // namespace otk
