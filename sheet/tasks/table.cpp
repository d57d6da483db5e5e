// Table_impl_: pools, rows and cells, merged areas, defaults, shapes, page
// breaks, header rows and page setup, loaded from records or task XML.
#include "sheet/tasks/table.h"

#include <stdexcept>
#include <type_traits>
#include <vector>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/text_convert.h"
#include "sheet/tasks/xml_vocab.h"

namespace tblx {
namespace {

// A task file sizes the lists from its indices: they stay within what a
// spreadsheet holds, and the cells of all rows within a total a 32-bit
// process can keep.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// Applies to the font list and the border list separately.
constexpr int kMaxPoolItems = 65536;
// The row and column limits alone would still allow 1048576 x 16384 = 17179869184 slots; this
// total of 16777216 is what bounds memory, and LoadRowsXml enforces it.
constexpr size_t kMaxCellSlots = size_t(1) << 24;

// A shape with the cell position it is anchored at. Both loaders drop null shapes, so shape is set
// in every stored entry and WriteXml uses it unchecked.
struct ShapeEntry {
  int column, row;
  std::unique_ptr<IShape> shape;
};

// Records are trusted for their contents, but a count that cannot be a
// length, or an array missing under a positive count, would have the loader
// read wild memory: both fail the call instead.
size_t CheckedCount(int32_t count) {
  if (count < 0) throw std::length_error("vector<T> too long");
  return static_cast<size_t>(count);
}

// Returns items as given, which may be null when count is 0, since the loops then do not run. Call
// it before the count is cast or used for a resize: a negative count throws here instead of
// turning into a huge size_t.
template <typename T>
const T* CheckedArray(const T* items, int32_t count) {
  size_t n = CheckedCount(count);
  if (n > 0 && !items) throw std::invalid_argument("null array in table record");
  return items;
}

// Null stands both for an index outside the list and for an empty slot inside it, so callers need
// only one test.
template <typename T>
T* At(const std::vector<std::unique_ptr<T>>& list, int index) {
  return index >= 0 && static_cast<size_t>(index) < list.size() ? list[index].get() : nullptr;
}

// Finds an item by address, not by equal content. The null test keeps a missing item from matching
// an empty pool slot; it gives -1 instead.
template <typename T>
int IndexOf(const std::vector<std::unique_ptr<T>>& list, const T* item) {
  if (!item) return -1;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == item) return static_cast<int>(i);
  return -1;
}

// Owns everything in the model and hands out plain pointers that stay valid only while the table
// lives. It passes itself as ISharedResources to the cells, shapes and headers it makes or writes,
// so that they can turn pool indices into fonts and borders and back.
class Table_impl_ : public ITable, public ISharedResources {
 public:
  // Page setup values seen when the source gives none. XML loading overwrites only the parts it
  // finds; a record with a page setup replaces the whole structure.
  Table_impl_() {
    pageSetup_ = TablePageSetup{};
    pageSetup_.scale = 100.0;
    pageSetup_.pagesAcross = 1;
    pageSetup_.pagesDown = 1;
  }

  // Both record forms run through the same template, with the character type deduced from the
  // record.
  void LoadRecordW(const TableRecordW* record) override { LoadRecord(record); }
  void LoadRecordA(const TableRecordA* record) override { LoadRecord(record); }

  const std::wstring& Title() const override { return title_; }
  int ColumnCount() const override { return static_cast<int>(widths_.size()); }
  int RowCount() const override { return static_cast<int>(heights_.size()); }
  int FixedColumns() const override { return fixedColumns_; }
  int FixedRows() const override { return fixedRows_; }
  double ColumnWidth(int column) const override { return InRange(column, widths_.size()) ? widths_[column] : 0.0; }
  double RowHeight(int row) const override { return InRange(row, heights_.size()) ? heights_[row] : 0.0; }
  int RowHeightMode(int row) const override { return InRange(row, modes_.size()) ? modes_[row] : 0; }
  // The arguments are column then row, but grid_ is indexed by row first. Rows may differ in
  // length, so the column is checked against its own row and not against ColumnCount().
  ICell* Cell(int column, int row) const override {
    return InRange(row, grid_.size()) ? At(grid_[row], column) : nullptr;
  }
  IFont* DefaultFont() const override { return defaultFont_; }
  IBorder* DefaultBorder() const override { return defaultBorder_; }
  // When the flag is not set, color is left untouched, so a caller can preset a fallback;
  // ReadTableDefaults relies on this. A null color just asks whether the default is set.
  bool DefaultTextColor(int* color) const override {
    if (!(defaultFlags_ & kDefaultTextColor)) return false;
    if (color) *color = static_cast<int>(defaultTextColor_);
    return true;
  }
  bool DefaultBackColor(int* color) const override {
    if (!(defaultFlags_ & kDefaultBackColor)) return false;
    if (color) *color = static_cast<int>(defaultBackColor_);
    return true;
  }
  // This and the next two getters give 0 when their flag is not set, so 0 alone does not tell an
  // absent default from one stored as 0.
  int DefaultHorzAlignment() const override { return defaultFlags_ & kDefaultHorzAlignment ? defaultHorz_ : 0; }
  int DefaultVertAlignment() const override { return defaultFlags_ & kDefaultVertAlignment ? defaultVert_ : 0; }
  int DefaultTypeHint() const override { return defaultFlags_ & kDefaultTypeHint ? defaultTypeHint_ : 0; }
  int ShapeCount() const override { return static_cast<int>(shapes_.size()); }
  // anchor may be null; otherwise it needs room for two ints, and it is not written when the index
  // is out of range.
  IShape* Shape(int index, int* anchor) const override {
    if (!InRange(index, shapes_.size())) return nullptr;
    if (anchor) {
      anchor[0] = shapes_[index].column;
      anchor[1] = shapes_[index].row;
    }
    return shapes_[index].shape.get();
  }
  int VertPagebreakCount() const override { return static_cast<int>(vertBreaks_.size()); }
  IPagebreak* VertPagebreak(int index) const override { return At(vertBreaks_, index); }
  int HorzPagebreakCount() const override { return static_cast<int>(horzBreaks_.size()); }
  IPagebreak* HorzPagebreak(int index) const override { return At(horzBreaks_, index); }
  ITableHeader* TopHeader() const override { return topHeader_.get(); }
  ITableHeader* BottomHeader() const override { return bottomHeader_.get(); }
  const TablePageSetup* PageSetup() const override { return &pageSetup_; }
  void WriteXml(pugi::xml_node node) const override;
  void LoadXml(pugi::xml_node node) override;

  int IndexOfFont(const IFont* font) const override { return IndexOf(fonts_, font); }
  int IndexOfBorder(const IBorder* border) const override { return IndexOf(borders_, border); }
  IFont* Font(int index) const override { return At(fonts_, index); }
  IBorder* Border(int index) const override { return At(borders_, index); }

 private:
  static bool InRange(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

  template <typename C>
  void LoadRecord(const TableRecordT<C>* record);
  void ApplyUnion(const UnionRecord& area);
  void ResizeRows(size_t count);
  void LoadRowsXml(pugi::xml_node rows);
  void LoadDefaultsXml(pugi::xml_node defaults);
  void LoadPageSetupXml(pugi::xml_node setup);
  void WriteDefaultsXml(pugi::xml_node table) const;
  void WritePageSetupXml(pugi::xml_node table) const;

  std::wstring title_;
  // The pools are declared ahead of the grid, shapes and headers; members are destroyed in reverse
  // order, so fonts and borders outlive the objects made against them.
  std::vector<std::unique_ptr<IFont>> fonts_;
  std::vector<std::unique_ptr<IBorder>> borders_;
  std::vector<double> widths_;
  // heights_, modes_ and grid_ have one entry per row and must keep the same length, as WriteXml
  // walks all three with one index. Change their length only through ResizeRows.
  std::vector<double> heights_;
  std::vector<int> modes_;
  // Indexed by row, then column. XML loading can leave null slots where the file names no cell.
  std::vector<std::vector<std::unique_ptr<ICell>>> grid_;
  int fixedColumns_ = 0;
  int fixedRows_ = 0;
  // Bits of TableDefaultFlags. A set bit means the source gave that default, even if its font or
  // border index led to null.
  int defaultFlags_ = 0;
  uint32_t defaultTextColor_ = 0;
  uint32_t defaultBackColor_ = 0;
  int defaultHorz_ = 0;
  int defaultVert_ = 0;
  int defaultTypeHint_ = 0;
  // Borrowed from fonts_, not owned; null when no default is given or its index is out of range.
  // The same holds for defaultBorder_ and borders_.
  IFont* defaultFont_ = nullptr;
  IBorder* defaultBorder_ = nullptr;
  std::vector<ShapeEntry> shapes_;
  std::vector<std::unique_ptr<IPagebreak>> vertBreaks_;
  std::vector<std::unique_ptr<IPagebreak>> horzBreaks_;
  std::unique_ptr<ITableHeader> topHeader_;
  std::unique_ptr<ITableHeader> bottomHeader_;
  TablePageSetup pageSetup_;
};

// False for null and for an empty string. A single space already counts as text.
template <typename C>
bool HasText(const C* text) {
  return text && *text;
}

// Expects a freshly made table: fonts, borders, widths, cells, shapes and page breaks are appended
// to what is there. A null record or a null title changes nothing. If a count or array is rejected
// midway, the exception leaves the parts loaded so far in place.
template <typename C>
void Table_impl_::LoadRecord(const TableRecordT<C>* record) {
  if (!record) return;
  const TableRecordT<C>& r = *record;
  if (r.title) title_ = WideFromRecordText(r.title);
  fixedColumns_ = r.fixedColumns;
  fixedRows_ = r.fixedRows;

  // Pools first: cells, shapes, headers and defaults resolve indices in them.
  const FontRecordT<C>* fonts = CheckedArray(r.fonts, r.fontCount);
  // The position in the record becomes the pool index that cells and defaults refer to.
  for (int i = 0; i < r.fontCount; ++i) fonts_.push_back(MakeFont(fonts[i]));
  const BorderRecord* borders = CheckedArray(r.borders, r.borderCount);
  for (int i = 0; i < r.borderCount; ++i) borders_.push_back(MakeBorder(borders[i]));

  const double* widths = CheckedArray(r.columnWidths, r.columnCount);
  widths_.insert(widths_.end(), widths, widths + r.columnCount);

  const TableRowRecordT<C>* rows = CheckedArray(r.rows, r.rowCount);
  // Runs after CheckedArray has refused a negative rowCount, and before the loop, which writes to
  // heights_, modes_ and grid_ by index.
  ResizeRows(r.rowCount);
  for (int row = 0; row < r.rowCount; ++row) {
    const TableRowRecordT<C>& rowRecord = rows[row];
    const CellRecordT<C>* cells = CheckedArray(rowRecord.cells, rowRecord.cellCount);
    bool anyText = false;
    for (int c = 0; c < rowRecord.cellCount; ++c) {
      // A record cell has its column from its position: cells[c] becomes column c.
      grid_[row].push_back(MakeCell(*this, cells[c]));
      anyText = anyText || HasText(cells[c].text);
    }
    heights_[row] = rowRecord.height;
    // A row without any text keeps the height it was given exactly.
    modes_[row] = anyText ? rowRecord.heightMode : 2;
  }

  // Unlike the other lists, a negative union count is passed over here rather than thrown on.
  // Unions come after the rows because ApplyUnion marks cells that already exist.
  if (r.unionCount > 0) {
    const UnionRecord* unions = CheckedArray(r.unions, r.unionCount);
    for (int i = 0; i < r.unionCount; ++i) ApplyUnion(unions[i]);
  }

  const TableShapeRecord* shapes = CheckedArray(r.shapes, r.shapeCount);
  for (int i = 0; i < r.shapeCount; ++i) {
    // Picks the factory that matches the record's character type. Both branches are compiled for
    // either form, so both calls must stay valid for char and wchar_t.
    std::unique_ptr<IShape> shape = std::is_same_v<C, char> ? MakeShapeA(*this, shapes[i].type, shapes[i].shape)
                                                            : MakeShapeW(*this, shapes[i].type, shapes[i].shape);
    if (shape) shapes_.push_back(ShapeEntry{shapes[i].column, shapes[i].row, std::move(shape)});
  }

  const PagebreakRecord* vert = CheckedArray(r.vertPagebreaks, r.vertPagebreakCount);
  for (int i = 0; i < r.vertPagebreakCount; ++i) vertBreaks_.push_back(MakePagebreakFromRecord(vert[i]));
  const PagebreakRecord* horz = CheckedArray(r.horzPagebreaks, r.horzPagebreakCount);
  for (int i = 0; i < r.horzPagebreakCount; ++i) horzBreaks_.push_back(MakePagebreakFromRecord(horz[i]));

  if (r.topHeader) topHeader_ = MakeTableHeader(*this, *r.topHeader);
  if (r.bottomHeader) bottomHeader_ = MakeTableHeader(*this, *r.bottomHeader);

  // Without a page setup only the flags are cleared; scale and page counts keep the values from
  // the constructor, and WriteXml leaves the element out.
  if (r.pageSetup)
    pageSetup_ = *r.pageSetup;
  else
    pageSetup_.flags = 0;

  // Only values whose flag is set are copied; the others keep their initial values. Font and
  // border indices are resolved here, so the pools must be loaded by now.
  if (const TableDefaultsRecord* d = r.defaults) {
    defaultFlags_ = d->flags;
    if (d->flags & kDefaultTextColor) defaultTextColor_ = d->textColor;
    if (d->flags & kDefaultBackColor) defaultBackColor_ = d->backColor;
    if (d->flags & kDefaultHorzAlignment) defaultHorz_ = d->horzAlignment;
    if (d->flags & kDefaultVertAlignment) defaultVert_ = d->vertAlignment;
    if (d->flags & kDefaultTypeHint) defaultTypeHint_ = d->typeHint;
    if (d->flags & kDefaultFont) defaultFont_ = Font(d->fontIndex);
    if (d->flags & kDefaultBorder) defaultBorder_ = Border(d->borderIndex);
  }
}

// Tells each cell of a merged area how many columns and rows remain from it to the far edge,
// itself included. For 3 columns x 2 rows at column 1, row 1: the origin gets (true, 3, 2), column
// 2, row 1 gets (false, 2, 2), and column 3, row 2 gets (false, 1, 1). Without a cell at the
// origin the area is ignored; other missing cells are skipped.
void Table_impl_::ApplyUnion(const UnionRecord& area) {
  ICell* origin = Cell(area.column, area.row);
  if (!origin) return;
  for (int dx = 0; dx < area.columns; ++dx)
    for (int dy = 0; dy < area.rows; ++dy)
      if (ICell* cell = Cell(area.column + dx, area.row + dy))
        cell->SetUnion(cell == origin, area.columns - dx, area.rows - dy);
}

// Keeps the three row lists the same length. New rows have height 0.0, mode 0 and no cells; a
// smaller count drops the rows at the end together with their cells.
void Table_impl_::ResizeRows(size_t count) {
  heights_.resize(count, 0.0);
  modes_.resize(count, 0);
  grid_.resize(count);
}

// Title, fixed, fonts, borders, columns and rows are written even when empty; the later elements
// appear only when they have something to hold, and LoadXml treats their absence as nothing given.
void Table_impl_::WriteXml(pugi::xml_node node) const {
  pugi::xml_node table = node.append_child("table");
  XmlAppendTextElement(table, "title", title_);
  pugi::xml_node fixed = table.append_child("fixed");
  XmlAppendAttrInt(fixed, "columns", fixedColumns_);
  XmlAppendAttrInt(fixed, "rows", fixedRows_);

  pugi::xml_node fonts = table.append_child("fonts");
  // Empty slots are skipped but still counted: fonts in slots 0 and 2 are written with indices 0
  // and 2, so references to them remain right.
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i]) fonts_[i]->WriteXml(static_cast<int>(i), fonts);
  pugi::xml_node borders = table.append_child("borders");
  for (size_t i = 0; i < borders_.size(); ++i)
    if (borders_[i]) borders_[i]->WriteXml(static_cast<int>(i), borders);

  pugi::xml_node columns = table.append_child("columns");
  for (size_t i = 0; i < widths_.size(); ++i) {
    pugi::xml_node column = columns.append_child("column");
    XmlAppendAttrInt(column, "num", static_cast<long long>(i));
    XmlAppendAttrDouble(column, "width", widths_[i]);
  }

  pugi::xml_node rows = table.append_child("rows");
  for (size_t i = 0; i < heights_.size(); ++i) {
    pugi::xml_node row = rows.append_child("row");
    XmlAppendAttrInt(row, "num", static_cast<long long>(i));
    XmlAppendAttrDouble(row, "height", heights_[i]);
    XmlWriteHeightMode(row, modes_[i]);
    pugi::xml_node cells = row.append_child("cells");
    // The column index goes along with the cell, so null slots can be left out without moving the
    // cells after them.
    for (size_t c = 0; c < grid_[i].size(); ++c)
      if (grid_[i][c]) grid_[i][c]->WriteXml(*this, static_cast<int>(c), cells);
  }

  if (defaultFlags_ != 0) WriteDefaultsXml(table);

  if (!shapes_.empty()) {
    pugi::xml_node shapes = table.append_child("shapes");
    for (const ShapeEntry& entry : shapes_) {
      pugi::xml_node shape = shapes.append_child("shape");
      XmlAppendAttrInt(shape, "column", entry.column);
      XmlAppendAttrInt(shape, "row", entry.row);
      XmlAppendAttrText(shape, "type", ShapeTypeWord(entry.shape->Type()));
      entry.shape->WriteXml(*this, shape);
    }
  }

  if (!vertBreaks_.empty() || !horzBreaks_.empty()) {
    pugi::xml_node breaks = table.append_child("pagebreaks");
    // Vertical breaks carry a column attribute and horizontal ones a row attribute; LoadXml
    // chooses which to read by the type word.
    for (const auto& pb : vertBreaks_) pb->WriteXml(L"vert", "column", breaks);
    for (const auto& pb : horzBreaks_) pb->WriteXml(L"horz", "row", breaks);
  }

  if (topHeader_) topHeader_->WriteXml(*this, table.append_child("top_header"));
  if (bottomHeader_) bottomHeader_->WriteXml(*this, table.append_child("bottom_header"));

  if (pageSetup_.flags != 0) WritePageSetupXml(table);
}

void Table_impl_::WriteDefaultsXml(pugi::xml_node table) const {
  pugi::xml_node defaults = table.append_child("defaults");
  // A flagged default whose pointer is null gets num -1, and Font(-1) gives null again on loading,
  // so the flag survives without a font. Borders work the same way.
  if (defaultFlags_ & kDefaultFont) XmlAppendAttrInt(defaults.append_child("font"), "num", IndexOfFont(defaultFont_));
  if (defaultFlags_ & kDefaultBorder)
    XmlAppendAttrInt(defaults.append_child("border"), "num", IndexOfBorder(defaultBorder_));
  if (defaultFlags_ & kDefaultTextColor) XmlWriteColor(defaults, "text_color", defaultTextColor_);
  if (defaultFlags_ & kDefaultBackColor) XmlWriteColor(defaults, "back_color", defaultBackColor_);
  if (defaultFlags_ & kDefaultHorzAlignment) XmlWriteHorzAlignment(defaults, defaultHorz_);
  if (defaultFlags_ & kDefaultVertAlignment) XmlWriteVertAlignment(defaults, defaultVert_);
  if (defaultFlags_ & kDefaultTypeHint) XmlWriteTypeHint(defaults, defaultTypeHint_);
}

// Each flag bit governs one part: 1 album, 2 scale, 4 fields, 8 fit. Flags 5 = 1 + 4 write album
// and fields only. LoadPageSetupXml sets the same bits, so the two must change together.
void Table_impl_::WritePageSetupXml(pugi::xml_node table) const {
  pugi::xml_node setup = table.append_child("pagesetup");
  if (pageSetup_.flags & 1) XmlAppendAttrBool(setup, "album", pageSetup_.landscape != 0);
  if (pageSetup_.flags & 2) XmlAppendAttrDouble(setup, "scale", pageSetup_.scale);
  if (pageSetup_.flags & 4) {
    pugi::xml_node fields = setup.append_child("fields");
    XmlAppendAttrDouble(fields, "left", pageSetup_.leftMargin);
    XmlAppendAttrDouble(fields, "top", pageSetup_.topMargin);
    XmlAppendAttrDouble(fields, "right", pageSetup_.rightMargin);
    XmlAppendAttrDouble(fields, "bottom", pageSetup_.bottomMargin);
  }
  if (pageSetup_.flags & 8) {
    pugi::xml_node fit = setup.append_child("fit");
    XmlAppendAttrInt(fit, "pages_x", pageSetup_.pagesAcross);
    XmlAppendAttrInt(fit, "pages_y", pageSetup_.pagesDown);
  }
}

// Places each item at the slot its num attribute names, not in file order. Items numbered 0 and 2
// give three slots with slot 1 null. The length follows the item read last, so the pool must be
// fully read before any pointer into it is handed out. Items with a negative num are passed over.
template <typename T, typename Make>
void LoadPoolXml(pugi::xml_node list, const char* name, std::vector<std::unique_ptr<T>>& pool, Make make) {
  for (pugi::xml_node item = list.child(name); item; item = item.next_sibling(name)) {
    int num = XmlRequiredIndexAttr(item, "num", kMaxPoolItems);
    if (num < 0) continue;
    pool.resize(static_cast<size_t>(num) + 1);
    pool[num] = make(item);
  }
}

// The table element and its title are asked for unconditionally; each of the other children may be
// missing and then leaves its members as they were.
void Table_impl_::LoadXml(pugi::xml_node node) {
  pugi::xml_node table = node.child("table");
  XmlRequireNode(table);
  title_ = XmlRequiredNodeText(table, "title");
  if (pugi::xml_node fixed = table.child("fixed")) {
    fixedColumns_ = XmlRequiredIntAttr(fixed, "columns");
    fixedRows_ = XmlRequiredIntAttr(fixed, "rows");
  }
  // Fonts and borders have to be read before rows, defaults, shapes and headers, which look up
  // their indices in these pools.
  if (pugi::xml_node fonts = table.child("fonts")) LoadPoolXml(fonts, "font", fonts_, MakeFontXml);
  if (pugi::xml_node borders = table.child("borders")) LoadPoolXml(borders, "border", borders_, MakeBorderXml);
  if (pugi::xml_node columns = table.child("columns")) {
    for (pugi::xml_node column = columns.child("column"); column; column = column.next_sibling("column")) {
      int num = XmlRequiredIndexAttr(column, "num", kMaxColumns);
      if (num < 0) continue;
      // Columns the file does not name get width 0.0: nums 0 and 3 leave columns 1 and 2 at zero.
      widths_.resize(static_cast<size_t>(num) + 1, 0.0);
      widths_[num] = XmlRequiredDoubleAttr(column, "width");
    }
  }
  if (pugi::xml_node rows = table.child("rows")) LoadRowsXml(rows);
  if (pugi::xml_node defaults = table.child("defaults")) LoadDefaultsXml(defaults);
  if (pugi::xml_node shapes = table.child("shapes")) {
    for (pugi::xml_node shape = shapes.child("shape"); shape; shape = shape.next_sibling("shape")) {
      int row = XmlRequiredIntAttr(shape, "row");
      int column = XmlRequiredIntAttr(shape, "column");
      int type = ShapeTypeFromWord(XmlRequiredStringAttr(shape, "type"));
      // A shape for which the factory returns null is left out, which keeps ShapeEntry::shape
      // non-null.
      if (std::unique_ptr<IShape> made = MakeShapeXml(*this, type, shape))
        shapes_.push_back(ShapeEntry{column, row, std::move(made)});
    }
  }
  if (pugi::xml_node breaks = table.child("pagebreaks")) {
    for (pugi::xml_node pb = breaks.child("pagebreak"); pb; pb = pb.next_sibling("pagebreak")) {
      // Type and offset are read for any pagebreak, the column or row only once the type is known.
      // An element with another type word adds no break.
      std::wstring type = XmlRequiredStringAttr(pb, "type");
      double offset = XmlRequiredDoubleAttr(pb, "offset");
      if (type == L"vert")
        vertBreaks_.push_back(MakePagebreak(offset, XmlRequiredIntAttr(pb, "column")));
      else if (type == L"horz")
        horzBreaks_.push_back(MakePagebreak(offset, XmlRequiredIntAttr(pb, "row")));
    }
  }
  if (pugi::xml_node top = table.child("top_header")) topHeader_ = MakeTableHeaderXml(*this, top);
  if (pugi::xml_node bottom = table.child("bottom_header")) bottomHeader_ = MakeTableHeaderXml(*this, bottom);
  if (pugi::xml_node setup = table.child("pagesetup")) LoadPageSetupXml(setup);
}

// Fills rows by their num attribute. Rows that are not named stay as ResizeRows makes them, with
// height 0.0, mode 0 and no cells.
void Table_impl_::LoadRowsXml(pugi::xml_node rows) {
  // every row and cell slot the lists grow by counts, so that no file makes
  // them grow (and shrink and grow again) without end
  size_t slots = 0;
  // Adds up growth only and never gives slots back. Row nums 0, 3, 1, 3 count 1 + 3 + 0 + 2 = 6,
  // although four rows remain. The test to > from also keeps the unsigned difference from wrapping
  // when a list shrinks.
  auto grow = [&slots](size_t from, size_t to) {
    if (to > from) slots += to - from;
    if (slots > kMaxCellSlots) throw export_error(kResultInvalidXml, "XML index out of range");
  };
  for (pugi::xml_node row = rows.child("row"); row; row = row.next_sibling("row")) {
    int num = XmlRequiredIndexAttr(row, "num", kMaxRows);
    if (num < 0) continue;
    // Charged before the resize, so a file over the limit throws before the memory for that step
    // is taken. Rows and cells draw on the same total.
    grow(grid_.size(), static_cast<size_t>(num) + 1);
    ResizeRows(static_cast<size_t>(num) + 1);
    heights_[num] = XmlRequiredDoubleAttr(row, "height");
    modes_[num] = HeightModeFromWord(XmlRequiredStringAttr(row, "height_mode"));
    pugi::xml_node cells = row.child("cells");
    // A row without a cells element is valid and keeps its height and mode.
    if (!cells) continue;
    // This reference holds through the cell loop because grid_ itself is resized only between
    // rows.
    auto& line = grid_[num];
    for (pugi::xml_node cell = cells.child("cell"); cell; cell = cell.next_sibling("cell")) {
      int column = XmlRequiredIndexAttr(cell, "column", kMaxColumns);
      if (column < 0) continue;
      grow(line.size(), static_cast<size_t>(column) + 1);
      // The row becomes just long enough for this column; slots in between that no cell fills stay
      // null, which Cell() reports as empty.
      line.resize(static_cast<size_t>(column) + 1);
      line[column] = MakeCellXml(*this, cell);
    }
  }
}

// The presence of a child sets its flag, whatever value it holds. A font or border num outside the
// pool therefore gives a set flag with a null pointer.
void Table_impl_::LoadDefaultsXml(pugi::xml_node defaults) {
  if (pugi::xml_node font = defaults.child("font")) {
    defaultFlags_ |= kDefaultFont;
    defaultFont_ = Font(XmlRequiredIntAttr(font, "num"));
  }
  if (pugi::xml_node border = defaults.child("border")) {
    defaultFlags_ |= kDefaultBorder;
    defaultBorder_ = Border(XmlRequiredIntAttr(border, "num"));
  }
  if (defaults.child("text_color")) {
    defaultFlags_ |= kDefaultTextColor;
    defaultTextColor_ = XmlReadColor(defaults, "text_color");
  }
  if (defaults.child("back_color")) {
    defaultFlags_ |= kDefaultBackColor;
    defaultBackColor_ = XmlReadColor(defaults, "back_color");
  }
  if (pugi::xml_node horz = defaults.child("horz_alignment")) {
    defaultFlags_ |= kDefaultHorzAlignment;
    defaultHorz_ = HorzAlignmentFromWord(XmlElementText(horz));
  }
  if (pugi::xml_node vert = defaults.child("vert_alignment")) {
    defaultFlags_ |= kDefaultVertAlignment;
    defaultVert_ = VertAlignmentFromWord(XmlElementText(vert));
  }
  if (pugi::xml_node hint = defaults.child("typehint")) {
    defaultFlags_ |= kDefaultTypeHint;
    defaultTypeHint_ = TypeHintFromWord(XmlElementText(hint));
  }
}

// Each part found sets its flag bit, and parts not found keep the constructor's values. If fields
// or fit is present, all of its attributes are requested, as one bit covers the whole group.
void Table_impl_::LoadPageSetupXml(pugi::xml_node setup) {
  if (setup.attribute("album")) {
    pageSetup_.landscape = XmlRequiredBoolAttr(setup, "album") ? 1 : 0;
    pageSetup_.flags |= 1;
  }
  if (setup.attribute("scale")) {
    pageSetup_.scale = XmlRequiredDoubleAttr(setup, "scale");
    pageSetup_.flags |= 2;
  }
  if (pugi::xml_node fields = setup.child("fields")) {
    pageSetup_.leftMargin = XmlRequiredDoubleAttr(fields, "left");
    pageSetup_.topMargin = XmlRequiredDoubleAttr(fields, "top");
    pageSetup_.rightMargin = XmlRequiredDoubleAttr(fields, "right");
    pageSetup_.bottomMargin = XmlRequiredDoubleAttr(fields, "bottom");
    pageSetup_.flags |= 4;
  }
  if (pugi::xml_node fit = setup.child("fit")) {
    pageSetup_.pagesAcross = XmlRequiredIntAttr(fit, "pages_x");
    pageSetup_.pagesDown = XmlRequiredIntAttr(fit, "pages_y");
    pageSetup_.flags |= 8;
  }
}

}  // namespace

std::unique_ptr<ITable> MakeTable() { return std::make_unique<Table_impl_>(); }

// Resets the structure first because the color getters do not write when no default is set:
// backColor then stays 0x00FFFFFF with backColorSet 0. The font and border pointers still belong
// to the table, so defaults must not be used after it is gone.
void ReadTableDefaults(TableDefaults& defaults, const ITable& table) {
  defaults = TableDefaults{};
  defaults.textColorSet = table.DefaultTextColor(&defaults.textColor) ? 1 : 0;
  defaults.backColorSet = table.DefaultBackColor(&defaults.backColor) ? 1 : 0;
  defaults.horzAlignment = table.DefaultHorzAlignment();
  defaults.vertAlignment = table.DefaultVertAlignment();
  defaults.typeHint = table.DefaultTypeHint();
  defaults.font = table.DefaultFont();
  defaults.border = table.DefaultBorder();
}

}  // namespace tblx
