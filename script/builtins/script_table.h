// The script table object (value type 16): one table file or one SQL result
// of the database engine, opened in the shared script database whose working
// folder is the DBF work folder. Field values travel as script values:
// numbers as 80-bit reals (money fields exactly, through the engine's BCD in
// whole hundredths), texts converted by the table's code page mode, dates as
// day numbers and times as seconds of the day.
//
// Without a run context (the record list windows) errors go to message boxes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "accounting/record_clipboard.h"
#include "core/short_str.h"
#include "outside/bde/bde_api.h"
#include "script/runtime/object_variable.h"

class TItemCollection;
class TScriptTable;
class TScriptContext;

// What the script database asks of the program: the DBF work folder as the
// settings name it and whether guillemets are kept in table texts.
struct TScriptTableHost {
    void (*DbfFolder)(ShortStr& folder) = nullptr;
    bool (*KeepGuillemets)() = nullptr;
};
extern TScriptTableHost ScriptTableHost;

// ---- the script database --------------------------------------------------
// The DBF work folder: absolute, upper-cased, with a trailing backslash.
void FormDbfWorkFolder(ShortStr& out);
// With makeFolder a missing work folder is made first.
bool ScriptDatabaseOpen(bool makeFolder = false);
void ScriptDatabaseClose();
// The DBF folder setting changed: the database follows it.
bool ScriptDatabaseRefresh();
bool ScriptDatabaseUsable();
// The database open, opened at this first need (its folder made) if not.
bool ScriptDatabaseReady();
hBdeDb ScriptDatabaseHandle();

// ---- engine results ---------------------------------------------------------
// True for 0; else the engine's text as a run-time error (or a box) and false.
bool ReportBdeResult(TScriptContext* run, std::uint16_t result);
// The same with " (" name ")" after the text when the name is not empty.
bool ReportBdeResultFor(TScriptContext* run, std::uint16_t result, const std::string& name);

// A message of the id with the name: put in for "%s", else after it in quotes.
void ReportScriptTableMessage(TScriptContext* run, std::uint16_t id, const ShortStr& name);
// A text longer than a short string: as a run-time error or in a box.
void ReportScriptTableLong(TScriptContext* run, const std::string& text);
// head "\"" name "\"" to the SQL trace, when the table logs and tracing is on.
void TraceScriptTable(const TScriptTable* table, TScriptContext* run, const std::string& head, const std::string& name);

// Code page modes of a table's texts.
enum : std::uint8_t { CodePageAnsi = 0, CodePageNative = 1, CodePageOem = 2 };
// "OEM", "NATIVE", "ANSI" exactly; anything else is ANSI.
std::uint8_t CodePageModeFromText(const ShortStr& text);

// Storage kinds of number fields.
enum : std::uint8_t {
    StorageInt16 = 0,
    StorageUInt16 = 1,
    StorageInt32 = 2,
    StorageUInt32 = 3,
    StorageFloat = 4,
    StorageBcd = 5,
    StorageAutoInc = 6,
};
bool BdeFieldTypeToValueType(std::uint16_t engineType, std::uint16_t subType, ValueType& type,
                             std::uint8_t& storage);

class TScriptTable : public TObjectVariable {
public:
    hBdeCur Cursor = 0;
    std::string FullName;  // at most 260 characters
    BdeCursorProps Props{};
    std::vector<std::uint8_t> Record;
    BdeRecProps RecProps{};
    std::vector<BdeFieldDesc> Fields;
    bool NewRecord = false;
    bool RecordLoaded = false;
    bool Modified = false;
    std::uint8_t CodePageMode = CodePageAnsi;
    bool Log = true;

    ~TScriptTable() noexcept(false) override;

    bool IsOpen() const { return Cursor != 0; }
    bool IsDbase() const;
    bool Close();

    bool Assign(TObjectVariable* other) override;
    bool Adopt(TObjectVariable* other) override;
    // mode 0 opens (form 52), 1 creates (form 53).
    bool Load(TScriptContext* run, void* block, int mode) override;
    bool Equals(TObjectVariable* other) override;
};

// A closed script table, log on, ANSI; nullptr when memory is short.
TScriptTable* CreateScriptTable(std::string_view name);
void ScriptTableSetLogging(TScriptTable* table, bool on);

// Opening and closing.
bool ScriptTableOpenFile(TScriptTable* table, TScriptContext* run, const std::string& name, const char* driver,
                         const std::string& index);
// By the extension: ".DB" is a Paradox table, anything else dBASE.
bool ScriptTableOpenByName(TScriptTable* table, const std::string& name);
bool ScriptTableCheckOpen(TScriptTable* table, TScriptContext* run);
// Loads descriptors and buffer after every new cursor.
bool ScriptTableLoadLayout(TScriptTable* table, TScriptContext* run);
const std::string& ScriptTableName(const TScriptTable* table);
bool ScriptTableIsTemporary(const TScriptTable* table);
const char* DriverOfName(const std::string& name);

// Fields (1-based numbers).
std::uint16_t ScriptTableFieldCount(const TScriptTable* table);
const BdeFieldDesc* ScriptTableFieldByNumber(const TScriptTable* table, int number);
// 0 and nullptr when there is no such field (the name is upper-cased first).
std::uint16_t ScriptTableFieldByName(TScriptTable* table, TScriptContext* run, const ShortStr& name,
                                     const BdeFieldDesc*& field);
ShortStr ScriptTableNormalizeName(TScriptTable* table, const BdeFieldDesc& field);
bool ScriptTableFieldValue(TScriptTable* table, TScriptContext* run, const BdeFieldDesc& field, ValueBuffer& value,
                           ValueType& type);
bool ScriptTableSetFieldValue(TScriptTable* table, TScriptContext* run, const BdeFieldDesc& field,
                              const ValueBuffer& value, ValueType type);
int ScriptTableFieldWidth(const TScriptTable* table, const BdeFieldDesc& field);
// The text of 23528..23532 of the field's value type; empty for others.
ShortStr ScriptTableFieldTypeName(const BdeFieldDesc& field);

// Records.
bool ScriptTableFirst(TScriptTable* table, TScriptContext* run);
bool ScriptTableLast(TScriptTable* table, TScriptContext* run);
bool ScriptTableNext(TScriptTable* table, TScriptContext* run, bool& read);
bool ScriptTablePrior(TScriptTable* table, TScriptContext* run, bool& read);
bool ScriptTableReread(TScriptTable* table, TScriptContext* run);
bool ScriptTableGoToRecord(TScriptTable* table, TScriptContext* run, long double n);
bool ScriptTableNewRecord(TScriptTable* table, TScriptContext* run);
bool ScriptTablePostRecord(TScriptTable* table, TScriptContext* run);
bool ScriptTableInsertRecord(TScriptTable* table, TScriptContext* run);
bool ScriptTableDeleteRecord(TScriptTable* table, TScriptContext* run);
bool ScriptTableRecordCount(TScriptTable* table, TScriptContext* run, std::uint32_t& count);
// Method 6: by name, a new record when none is loaded; 14660 / 14632.
bool ScriptTableSetFieldByName(TScriptTable* table, TScriptContext* run, const ShortStr& name,
                               const ValueBuffer& value, ValueType type);

// A record as named values (the record list windows' record dialog and
// row clipboard): one per field in field order, named as the table names
// it; with blank the empty value of each type (0, empty, today, false,
// now). The first field that cannot be read ends the list. False when the
// table is closed.
bool ScriptTableRecordToValues(TScriptTable* table, TScriptContext* run, bool blank, TDbRecordValues& values);
// Each value into the record buffer's field of the same name (upper-cased);
// the first missing field or refused value stops with false, the values
// before it staying in the buffer.
bool ScriptTableValuesToRecord(TScriptTable* table, TScriptContext* run, const TDbRecordValues& values);

// Searches and index.
bool ScriptTableFindKey(TScriptTable* table, TScriptContext* run, const ShortStr& name, const ValueBuffer& value,
                        ValueType type, bool& found);
bool ScriptTableSwitchIndex(TScriptTable* table, TScriptContext* run, const ShortStr& name);
// 1-based position of the first record meeting every condition; 0 when none.
bool ScriptTableFindFirst(TScriptTable* table, TScriptContext* run, TItemCollection* conditions,
                          std::uint32_t& position);

// Texts of OEM tables and of DOS dBASE tables cannot hold guillemets: they
// become double quotes (unless the program keeps them).
void ScriptTableReplaceGuillemets(const TScriptTable* table, std::string& text);

// Take-over, clone, query.
void ScriptTableTakeOver(TScriptTable* table, TScriptTable* other);
TScriptTable* CloneScriptTable(TScriptContext* run, TScriptTable* source);
TScriptTable* OpenScriptTableQuery(TScriptContext* run, char* sql);

// SQL and whole-table operations.
bool ScriptTableExecSql(TScriptTable* table, TScriptContext* run, const char* sql);
// After method 18: a result takes its cursor's table name.
void ScriptTableNameResult(TScriptTable* table);
bool ScriptTableCreate(TScriptTable* table, TScriptContext* run, const ShortStr& name, TItemCollection* fields);
bool ScriptTableAddField(TScriptTable* table, TScriptContext* run, const ShortStr& name, ValueType type,
                         std::uint8_t width, std::uint8_t decimals);
bool ScriptTableDropField(TScriptTable* table, TScriptContext* run, const ShortStr& name);
bool ScriptTableSort(TScriptTable* table, TScriptContext* run, const std::vector<ShortStr>& names);
bool ScriptTableSaveAs(TScriptTable* table, TScriptContext* run, const ShortStr& name);
bool ScriptTablePack(TScriptTable* table, TScriptContext* run);
// The column type of CREATE and ALTER: number, string, date, logical, time.
std::string ColumnTypeText(ValueType type, std::uint8_t width, std::uint8_t decimals);
// A field name a statement may carry: letters (Latin or Cyrillic), digits
// and "_", not starting with a digit, at most 31 characters.
bool PlainFieldName(const std::string& name);
// A table name in double quotes, inner quotes doubled.
std::string QuotedTableName(const std::string& name);

// Messages.
constexpr std::uint16_t TextFieldNotFound = 14660;
constexpr std::uint16_t TextTableNotOpen = 14661;
constexpr std::uint16_t TextSortFailed = 14663;
constexpr std::uint16_t TextRecordNotRead = 14664;
constexpr std::uint16_t TextRecordNotStored = 14665;
constexpr std::uint16_t TextValueRefused = 14632;
constexpr std::uint16_t TextTableNotAssignable = 14734;
constexpr std::uint16_t TextNoConditions = 14746;
constexpr std::uint16_t TextNoFieldNumber = 22161;
constexpr std::uint16_t TextFieldExists = 22162;
constexpr std::uint16_t TextScriptDatabaseClosed = 22221;
constexpr std::uint16_t TextNoKeyIndex = 22228;
constexpr std::uint16_t TextNoSuchIndex = 22229;
constexpr std::uint16_t TextIndexOutOfDate = 22230;
