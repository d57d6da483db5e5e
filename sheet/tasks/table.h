// The task table: the in-memory model of one table export. It is filled once
// from lvmain's TableRecord (A or W form) or from the "table" element of a
// task XML file, read by the exporters, and written back as that element.
#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>

#include "sheet/tasks/cell_parts.h"
#include "sheet/tasks/records.h"
#include "sheet/tasks/shapes.h"
#include "sheet/tasks/table_header.h"

namespace tblx {

// Flags of the table defaults (TableDefaultsRecord::flags).
enum TableDefaultFlags {
  kDefaultBorder = 1,
  kDefaultFont = 2,
  kDefaultTextColor = 4,
  kDefaultBackColor = 8,
  kDefaultHorzAlignment = 16,
  kDefaultVertAlignment = 32,
  kDefaultTypeHint = 64,
};

class ITable {
 public:
  virtual ~ITable() = default;
  virtual void LoadRecordW(const TableRecordW* record) = 0;
  virtual void LoadRecordA(const TableRecordA* record) = 0;
  virtual const std::wstring& Title() const = 0;
  virtual int ColumnCount() const = 0;
  virtual int RowCount() const = 0;
  virtual int FixedColumns() const = 0;
  virtual int FixedRows() const = 0;
  virtual double ColumnWidth(int column) const = 0;  // 0.0 out of range
  virtual double RowHeight(int row) const = 0;
  virtual int RowHeightMode(int row) const = 0;
  virtual ICell* Cell(int column, int row) const = 0;  // null out of range or empty
  virtual IFont* DefaultFont() const = 0;
  virtual IBorder* DefaultBorder() const = 0;
  virtual bool DefaultTextColor(int* color) const = 0;
  virtual bool DefaultBackColor(int* color) const = 0;
  virtual int DefaultHorzAlignment() const = 0;
  virtual int DefaultVertAlignment() const = 0;
  virtual int DefaultTypeHint() const = 0;
  virtual int ShapeCount() const = 0;
  virtual IShape* Shape(int index, int* anchor) const = 0;  // anchor[0] column, anchor[1] row
  virtual int VertPagebreakCount() const = 0;
  virtual IPagebreak* VertPagebreak(int index) const = 0;
  virtual int HorzPagebreakCount() const = 0;
  virtual IPagebreak* HorzPagebreak(int index) const = 0;
  virtual ITableHeader* TopHeader() const = 0;
  virtual ITableHeader* BottomHeader() const = 0;
  virtual const TablePageSetup* PageSetup() const = 0;
  virtual void WriteXml(pugi::xml_node node) const = 0;
  virtual void LoadXml(pugi::xml_node node) = 0;
};

std::unique_ptr<ITable> MakeTable();

// A table's effective defaults in one step, as exporters read them.
struct TableDefaults {
  int textColor = 0;
  int backColor = 0x00FFFFFF;
  uint8_t textColorSet = 0;
  uint8_t backColorSet = 0;
  int horzAlignment = 0;
  int vertAlignment = 0;
  int typeHint = 0;
  IFont* font = nullptr;
  IBorder* border = nullptr;
};

void ReadTableDefaults(TableDefaults& defaults, const ITable& table);

}  // namespace tblx
