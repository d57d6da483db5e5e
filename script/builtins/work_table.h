// The work table object (value type 11): scratch rows of a script in one
// dBASE file of the DBF work folder, read and written row by row through an
// exchange table, with fields added on the fly. Every program run has one
// of its own, "_DefDbfBase", that the table procedures use; scripts make
// more with the constructors or as object variables.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "accounting/exchange_table.h"
#include "accounting/record_clipboard.h"
#include "script/runtime/object_variable.h"

class TScriptContext;

class TWorkTable : public TObjectVariable {
public:
    ~TWorkTable() noexcept(false) override;

    bool IsOpen() const { return Table != nullptr; }
    bool Modified() const { return ModifiedFlag; }

    // create false: open, making the file when missing; true: make it anew.
    // A relative name lies in the DBF work folder, a name without extension
    // gets ".DBF". True even when the file cannot be had (then no file).
    bool OpenFile(TScriptContext* run, const ShortStr& name, bool create);
    // Only a file that is there, read-only; false when it cannot be opened
    // as a table (missing, damaged or not a dBASE file).
    bool OpenExisting(const ShortStr& name);
    // A current row with unsaved changes is appended first. Always true.
    bool CloseFile();

    bool ReadNext(TScriptContext* run);
    bool AppendRow(TScriptContext* run);
    bool StoreRow(TScriptContext* run);
    // A new field is added to the file (its rows kept); a known one must
    // keep its type.
    bool SetField(TScriptContext* run, const ShortStr& name, const ValueBuffer& value, ValueType type,
                  std::uint8_t width, std::uint8_t decimals);
    // The field of the current row in its own type; the first row is read
    // when none is current.
    bool FieldValue(TScriptContext* run, const ShortStr& name, ValueBuffer& value, ValueType& type);
    // Row n (1-based; below 1 is the first) becomes the next one read.
    bool GoToRow(TScriptContext* run, long double number);
    bool Sort(TScriptContext* run, const std::vector<ShortStr>& names);
    // Row n (1-based) leaves the file; the rest are kept in their order.
    bool DeleteRow(TScriptContext* run, long double number);
    std::int32_t RowCount();
    // The row counter plus 1; 0 with no file.
    std::int32_t RowNumber() const;
    // Absolute and upper-cased; empty with no file.
    ShortStr FileName() const;

    // The record list windows' access: the fields in file order, row r
    // (0-based) as named values (it becomes the current row), and named
    // values written into row r or, with -1, appended as a new row.
    std::vector<TExchangeField> FieldList() const;
    bool RowValues(std::int32_t row, TDbRecordValues& values);
    bool WriteRowValues(std::int32_t row, const TDbRecordValues& values);
    void DropCurrentRow() { DropCurrent(); }

    bool Assign(TObjectVariable* other) override;
    bool Adopt(TObjectVariable* other) override;
    // Block of form 19; mode 0 opens, any other creates.
    bool Load(TScriptContext* run, void* block, int mode) override;
    bool Equals(TObjectVariable* other) override;

private:
    bool CheckOpen(TScriptContext* run);
    bool ReadCurrent(TScriptContext* run);
    void DropCurrent();

    std::unique_ptr<TExchangeTable> Table;
    std::unique_ptr<TFieldRecord> Current;
    bool ModifiedFlag = false;
};

// A closed work table; nullptr when memory is short.
TWorkTable* CreateWorkTable(std::string_view name);
// The object class of value type 11: maker and members.
bool InstallWorkTableObject();

// Member 1 to 15 with the block of its form.
bool CallWorkTableMember(TWorkTable* table, TScriptContext* run, void* block, TTypedValue* result, int member);
// Blocks of form 42 (field name, value, type, width, decimals) and form 43
// (the name list, freed here).
bool WorkTableSetFieldFromBlock(TWorkTable* table, TScriptContext* run, void* block);
bool WorkTableSortFromBlock(TWorkTable* table, TScriptContext* run, void* block);

// The program's own work table ("_DefDbfBase" of the run); nullptr when the
// run has none.
TWorkTable* RunWorkTable(TScriptContext* run);

constexpr std::uint16_t TextNoRowToRead = 14659;
constexpr std::uint16_t TextNoSuchRow = 14662;
constexpr std::uint16_t TextRowNotDeleted = 14838;
