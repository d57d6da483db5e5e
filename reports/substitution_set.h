// The substitutions a script collects for an office template or chart:
// simple ones (a tag and a value text) and tables (a tag and a grid of
// cells addressed by column name and row number), each kept sorted by tag
// (byte order, letter case counts), and their flattening into the
// template-fill record lvsheet takes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/root_object.h"
#include "reports/sheet_binding.h"

using TExportSubstSimple = tblx::SubstRecordSimpleT<char>;
using TExportSubstTable = tblx::SubstRecordTableT<char>;
using TExportSubstRow = tblx::SubstRecordRowT<char>;
using TExportSubstCell = tblx::SubstRecordCellT<char>;

// Type hints of the record: 0 none, 1 text, 3 float, 4 boolean, 5 date,
// 6 time.
std::int32_t SubstHintOfType(int scriptValueType);

struct TSimpleSubst {
    std::string Tag, Value;
    std::int32_t Hint = 0;
};

struct TSubstColumn {
    std::string Name;
    std::int32_t Index = 0; // the order in which the columns were first named
};

struct TSubstCell {
    std::int32_t Column = 0;
    std::string Value;
    std::int32_t Hint = 0;
};

struct TTableSubst {
    std::string Tag;
    std::vector<TSubstColumn> Columns;         // sorted by name
    std::vector<std::vector<TSubstCell>> Rows; // each row sorted by column index

    int ColumnCount() const { return int(Columns.size()); }
    // Nil outside the table.
    const std::string *ColumnName(int index) const;
    const TSubstCell *Cell(int row, int column) const;
};

// Rows a table may grow to; a cell further down is not stored.
inline constexpr int kMaxSubstRows = 1 << 20;

// A run of a script keeps its set in the run state, which frees it as a
// root object.
class TSubstitutionSet : public TRootObject {
public:
    ~TSubstitutionSet() noexcept(false) override;

    const std::vector<TSimpleSubst> &Simple() const { return SimpleList; }
    const std::vector<TTableSubst> &Tables() const { return TableList; }
    const TSimpleSubst *FindSimple(const std::string &tag) const;
    const TTableSubst *FindTable(const std::string &tag) const;

    // Replaces a simple substitution of the same tag.
    void SetSimple(const std::string &tag, const std::string &value, std::int32_t hint);
    // Finds or makes the table and its column; a row of 0 or more is made
    // with the rows before it and gets the cell (replacing one of the same
    // column); a negative row stores nothing.
    void SetTableCell(const std::string &tag, const std::string &column, int row, const std::string &value,
                      std::int32_t hint);

    // The template-fill record, valid until the next flattening, Release
    // or the set's end.
    const TExportSubst &Flatten();
    void ReleaseFlattened();

private:
    struct TFlat;
    std::vector<TSimpleSubst> SimpleList;
    std::vector<TTableSubst> TableList;
    std::unique_ptr<TFlat> Flat;
};

std::unique_ptr<TSubstitutionSet> NewSubstitutionSet();
// What the scripts' built-ins call; the hint comes from the script value
// type. row counts from 0.
void SetSimpleSubst(TSubstitutionSet &set, const std::string &tag, const std::string &value, int scriptValueType);
void SetTableCell(TSubstitutionSet &set, const std::string &tag, const std::string &column, int row,
                  const std::string &value, int scriptValueType);
void FlattenSubstitutions(TSubstitutionSet &set, TExportSubst &out);
