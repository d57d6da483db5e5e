// The substitution set and its flattening.
#include "reports/substitution_set.h"

#include <algorithm>

#include "reports/export_records.h"

namespace {

// Keeps simple substitutions and tables in vectors sorted by tag, so both lookup and insertion go
// through a binary search. Cells arrive one at a time by column name and row; a column gets a
// number when it is first named, and the cells carry that number. Flattening builds a block of
// pointer records over the live strings, which the set owns until the next flattening or a
// release. Changing the set after flattening can therefore leave the record's pointers stale.
template <class Entry> auto LowerByTag(std::vector<Entry> &list, const std::string &tag)
{
    // std::string compares bytes as unsigned characters.
    return std::lower_bound(list.begin(), list.end(), tag,
                            [](const Entry &entry, const std::string &key) { return entry.Tag < key; });
}

// The search stops at the first entry not below the tag, so the equality test is what tells a hit
// from a neighbour. The pointer leads into the vector and may not survive a later insertion.
template <class Entry> const Entry *FindByTag(const std::vector<Entry> &list, const std::string &tag)
{
    const auto found = std::lower_bound(list.begin(), list.end(), tag,
                                        [](const Entry &entry, const std::string &key) { return entry.Tag < key; });
    return found != list.end() && found->Tag == tag ? &*found : nullptr;
}

} // namespace

// Types 2, 6 and 17 share hint 1, and a type not listed gets 0.
std::int32_t SubstHintOfType(int scriptValueType)
{
    switch (scriptValueType) {
    case 1: return 3;
    case 2:
    case 6:
    case 17: return 1;
    case 3: return 5;
    case 4: return 4;
    case 7: return 6;
    default: return 0;
    }
}

// Columns are ordered by name, not by index, hence the linear scan.
const std::string *TTableSubst::ColumnName(int index) const
{
    for (const TSubstColumn &column : Columns)
        if (column.Index == index)
            return &column.Name;
    return nullptr;
}

// Rows hold just the cells that were set, so a gap inside the table gives null just as a row
// outside it does.
const TSubstCell *TTableSubst::Cell(int row, int column) const
{
    if (row < 0 || row >= int(Rows.size()))
        return nullptr;
    const auto &cells = Rows[std::size_t(row)];
    const auto found = std::lower_bound(cells.begin(), cells.end(), column,
                                        [](const TSubstCell &cell, int key) { return cell.Column < key; });
    return found != cells.end() && found->Column == column ? &*found : nullptr;
}

// What the record points into: one block per table besides the top arrays.
struct TSubstitutionSet::TFlat {
    // Rows points into the inner vectors of Cells, and the table's record points into Names and
    // Rows, so these must stay unchanged while the record is in use.
    struct TTable {
        std::vector<const char *> Names;
        std::vector<TExportSubstRow> Rows;
        std::vector<std::vector<TExportSubstCell>> Cells;
    };
    std::vector<TExportSubstSimple> Simples;
    std::vector<TExportSubstTable> Tables;
    std::vector<TTable> TableParts;
    TExportSubst Record{};
};

// Defined here because destroying the owned TFlat needs its complete type.
TSubstitutionSet::~TSubstitutionSet() noexcept(false) = default;

const TSimpleSubst *TSubstitutionSet::FindSimple(const std::string &tag) const { return FindByTag(SimpleList, tag); }
const TTableSubst *TSubstitutionSet::FindTable(const std::string &tag) const { return FindByTag(TableList, tag); }

void TSubstitutionSet::SetSimple(const std::string &tag, const std::string &value, std::int32_t hint)
{
    const auto at = LowerByTag(SimpleList, tag);
    if (at != SimpleList.end() && at->Tag == tag) {
        at->Value = value;
        at->Hint = hint;
        return;
    }
    SimpleList.insert(at, TSimpleSubst{tag, value, hint});
}

// The table and column are made before the row is checked, so a call with row -1 still declares a
// column and thereby fixes its place in the order.
void TSubstitutionSet::SetTableCell(const std::string &tag, const std::string &column, int row,
                                    const std::string &value, std::int32_t hint)
{
    auto table = LowerByTag(TableList, tag);
    if (table == TableList.end() || table->Tag != tag)
        table = TableList.insert(table, TTableSubst{tag, {}, {}});
    auto &columns = table->Columns;
    auto named = std::lower_bound(columns.begin(), columns.end(), column,
                                  [](const TSubstColumn &c, const std::string &key) { return c.Name < key; });
    // The index is the column count before the insertion. Naming Qty and then Name gives Qty 0 and
    // Name 1, though Name is stored first.
    if (named == columns.end() || named->Name != column)
        named = columns.insert(named, TSubstColumn{column, std::int32_t(columns.size())});
    if (row < 0 || row >= kMaxSubstRows)
        return;
    // Writing row 4 of an empty table makes five rows, the first four without cells.
    if (row >= int(table->Rows.size()))
        table->Rows.resize(std::size_t(row) + 1);
    auto &cells = table->Rows[std::size_t(row)];
    const std::int32_t index = named->Index;
    auto cell = std::lower_bound(cells.begin(), cells.end(), index,
                                 [](const TSubstCell &c, std::int32_t key) { return c.Column < key; });
    if (cell != cells.end() && cell->Column == index) {
        cell->Value = value;
        cell->Hint = hint;
    } else {
        cells.insert(cell, TSubstCell{index, value, hint});
    }
}

const TExportSubst &TSubstitutionSet::Flatten()
{
    auto flat = std::make_unique<TFlat>();
    InitExportSubst(flat->Record);
    for (const TSimpleSubst &simple : SimpleList) {
        TExportSimpleSubst item;
        InitExportSimpleSubst(item);
        item.tag = simple.Tag.c_str();
        item.value = simple.Value.c_str();
        item.typeHint = simple.Hint;
        flat->Simples.push_back(item);
    }
    flat->TableParts.resize(TableList.size());
    for (std::size_t t = 0; t < TableList.size(); ++t) {
        const TTableSubst &table = TableList[t];
        TFlat::TTable &part = flat->TableParts[t];
        part.Names.assign(table.Columns.size(), nullptr);
        // Names go to their index rather than their sorted place, so a cell's column number picks
        // its own name: Name 1 and Qty 0 become the array Qty, Name.
        for (const TSubstColumn &column : table.Columns)
            if (column.Index >= 0 && std::size_t(column.Index) < part.Names.size())
                part.Names[std::size_t(column.Index)] = column.Name.c_str();
        part.Cells.resize(table.Rows.size());
        for (std::size_t r = 0; r < table.Rows.size(); ++r) {
            for (const TSubstCell &cell : table.Rows[r]) {
                TExportSubstCell item;
                InitExportSubstCell(item);
                item.column = cell.Column;
                item.value = cell.Value.c_str();
                item.typeHint = cell.Hint;
                part.Cells[r].push_back(item);
            }
            // The cell pointer is taken once the row is complete, since adding a cell could move
            // the buffer.
            TExportSubstRow row;
            InitExportSubstRow(row);
            row.cellCount = std::int32_t(part.Cells[r].size());
            row.cells = part.Cells[r].empty() ? nullptr : part.Cells[r].data();
            part.Rows.push_back(row);
        }
        // A table lacking columns or rows keeps its tag but goes out with zero counts and null
        // pointers.
        const bool empty = part.Names.empty() || part.Rows.empty();
        TExportTableSubst item;
        InitExportTableSubst(item);
        item.tag = table.Tag.c_str();
        item.columnCount = empty ? 0 : std::int32_t(part.Names.size());
        item.columnNames = empty ? nullptr : part.Names.data();
        item.rowCount = empty ? 0 : std::int32_t(part.Rows.size());
        item.rows = empty ? nullptr : part.Rows.data();
        flat->Tables.push_back(item);
    }
    // Like the row pointers, the top arrays are taken after the last item is added.
    flat->Record.simpleCount = std::int32_t(flat->Simples.size());
    flat->Record.simples = flat->Simples.empty() ? nullptr : flat->Simples.data();
    flat->Record.tableCount = std::int32_t(flat->Tables.size());
    flat->Record.tables = flat->Tables.empty() ? nullptr : flat->Tables.data();
    // Moving the pointer changes the owner and not the block's address, so the pointers inside
    // stay valid. The previous flattening is freed here, which ends any record copied from it.
    Flat = std::move(flat);
    return Flat->Record;
}

void TSubstitutionSet::ReleaseFlattened() { Flat.reset(); }

std::unique_ptr<TSubstitutionSet> NewSubstitutionSet() { return std::make_unique<TSubstitutionSet>(); }

void SetSimpleSubst(TSubstitutionSet &set, const std::string &tag, const std::string &value, int scriptValueType)
{
    set.SetSimple(tag, value, SubstHintOfType(scriptValueType));
}

void SetTableCell(TSubstitutionSet &set, const std::string &tag, const std::string &column, int row,
                  const std::string &value, int scriptValueType)
{
    set.SetTableCell(tag, column, row, value, SubstHintOfType(scriptValueType));
}

// Copies the top record alone; its arrays and strings still belong to the set.
void FlattenSubstitutions(TSubstitutionSet &set, TExportSubst &out) { out = set.Flatten(); }
