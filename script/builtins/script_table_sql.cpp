// The script table's SQL and whole-table operations: running a statement and
// taking its result, creating a table, adding and dropping a field, sorting,
// saving under another name and packing.
//
// The CREATE and ALTER statements built here carry names that come from
// scripts: table names go in double quotes with inner quotes doubled, field
// names only when they are plain names; nothing a script writes can end the
// statement or start another.
#include "script/builtins/script_table.h"

#include <windows.h>

#include <cstring>

#include "core/item_collection.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_engine.h"
#include "script/builtins/field_info.h"
#include "script/runtime/diagnostics_logs.h"

namespace {

// Builds SQL statements from resource words and checked names, and runs engine operations that
// need a whole table. Statement texts, a script's own and the CREATE and ALTER ones made here, go
// through ScriptTableExecSql, which prepares, executes and frees the statement and lets a returned
// cursor take the table's place. Operations that change the file behind an open table copy its
// full name, close it, do the work and open it again by that name. Engine codes pass through the
// report functions, which put failures before the running script. Modified is set once an
// operation has run its course.
constexpr std::uint16_t TextColumnLogical = 23519;
constexpr std::uint16_t TextColumnDate = 23520;
constexpr std::uint16_t TextColumnTime = 23521;
constexpr std::uint16_t TextColumnString = 23522;
constexpr std::uint16_t TextColumnNumber = 23523;
constexpr std::uint16_t TextCreateTable = 23524;
constexpr std::uint16_t TextAlterTable = 23525;
constexpr std::uint16_t TextAddColumn = 23526;
constexpr std::uint16_t TextDropColumn = 23527;
// The keyword ids need not be consecutive: each one is looked up by its own number.
constexpr std::uint16_t TextPrimaryKey = 23536;
// The limit on the field numbers that one sort hands to the engine; names after the 32nd are not
// even looked up.
constexpr std::size_t MaxSortFields = 32;

std::string Words(std::uint16_t id) { return LoadResString(id).Str(); }

// The scan stops at the terminating zero or after 255 characters, whichever comes first, so an
// empty text counts as blank. The pointer must not be null; ScriptTableExecSql tests that before
// calling.
bool Blank(const char* text)
{
    for (std::size_t i = 0; i < 255 && text[i] != 0; ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
            return false;
    return true;
}

// The name is taken by reference and used after Close, so callers pass their own copy and not the
// table's FullName.
bool ReopenByFullName(TScriptTable* table, TScriptContext* run, const std::string& name, const char* driver)
{
    table->Close();
    return ScriptTableOpenFile(table, run, name, driver, {});
}

std::string Extension(const std::string& name)
{
    ShortStr extension;
    GetFileExt(ShortStr(name), extension);
    return extension.Str();
}

}  // namespace

// Field names go into statements unquoted, so this test is what keeps spaces, quotes, commas and
// brackets out of the SQL. An empty name or one longer than BDE_MAXNAME fails.
bool PlainFieldName(const std::string& name)
{
    if (name.empty() || name.size() > BDE_MAXNAME)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Without the unsigned cast, a platform with signed char would see bytes from 0x80 up as
        // negative, and the comparison with 0xC0 would refuse them.
        const auto c = static_cast<unsigned char>(name[i]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0xC0 || c == 0xA8 ||
                            c == 0xB8;
        const bool digit = c >= '0' && c <= '9';
        // A digit is accepted from the second character on: "A1" passes, while "1A" fails at index
        // 0.
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// Doubling keeps an inner quote part of the name: the three characters a"b come out as "a""b" with
// the outer quotes added.
std::string QuotedTableName(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// Gives the type part of a column definition, such as the number word followed by (10,2). A type
// with no column form gives an empty text.
std::string ColumnTypeText(ValueType type, std::uint8_t width, std::uint8_t decimals)
{
    switch (type) {
    case TypeNumber:
        // A decimals value of 255 is written as 0, so width 10 with decimals 255 ends in (10,0).
        return Words(TextColumnNumber) + "(" + std::to_string(width) + "," +
               std::to_string(decimals == 255 ? 0 : decimals) + ")";
    case TypeString: return Words(TextColumnString) + "(" + std::to_string(width) + ")";
    case TypeDate: return Words(TextColumnDate);
    case TypeLogical: return Words(TextColumnLogical);
    case TypeTime: return Words(TextColumnTime);
    default: return {};
    }
}

// Runs one statement for the table. A statement that returns no cursor leaves the table's present
// cursor alone; one that returns a cursor closes what was open and puts the result in its place.
bool ScriptTableExecSql(TScriptTable* table, TScriptContext* run, const char* sql)
{
    if (sql == nullptr || Blank(sql)) {
        ReportScriptTableLong(run, "Empty SQL");
        return false;
    }
    // Works on a copy because the replacement edits the text; the trace and the error messages
    // then show the statement as it is really run.
    std::string text = sql;
    ScriptTableReplaceGuillemets(table, text);
    if (table->Log && SqlTraceEnabled())
        TraceSqlLine(run, text.c_str());
    const hBdeDb db = ScriptDatabaseHandle();
    hBdeStmt statement = 0;
    hBdeCur result = 0;
    // Each step runs only if the one before it succeeded, so the first failure is reported once
    // and the later calls never see an unusable statement.
    bool prepared = ReportBdeResult(run, BdeGuarded([&] { return Bde().BdeQAlloc(db, &statement); }));
    prepared = prepared && ReportBdeResult(run, BdeGuarded([&] { return Bde().BdeQPrepare(statement, text.c_str()); }));
    prepared = prepared && ReportBdeResult(run, BdeGuarded([&] {
                               return Bde().BdeSetProp(statement, BDE_PROP_STMT_LIVENESS, 1);
                           }));
    // The execution code is kept aside and judged only after the statement is freed, so a failed
    // execution does not leave the statement allocated.
    std::uint16_t executed = BDE_OK;
    if (prepared)
        executed = BdeGuarded([&] { return Bde().BdeQExec(statement, &result); });
    // The handle is tested rather than prepared, because a statement that was allocated but failed
    // to prepare must be freed too.
    if (statement != 0 && !ReportBdeResult(run, BdeGuarded([&] { return Bde().BdeQFree(&statement); })))
        return false;
    if (!prepared) {
        ReportScriptTableLong(run, "Prepare SQL: " + text);
        return false;
    }
    // Code 0x272B is accepted alongside BDE_OK and goes on to the result handling without a
    // report.
    if (executed != BDE_OK && executed != 0x272B) {
        ReportBdeResult(run, executed);
        ReportScriptTableLong(run, "Exec SQL: " + text);
        if (result != 0)
            Bde().BdeCloseCursor(&result);
        return false;
    }
    // The old cursor is closed before the new one is stored, otherwise its handle would be lost.
    // From here the table owns the result, so the Close after a failed layout load releases it.
    if (result != 0) {
        table->Close();
        table->Cursor = result;
        // A query result has no table file behind it, so the former name must not stay attached to
        // it.
        table->FullName.clear();
        if (!ScriptTableLoadLayout(table, run)) {
            table->Close();
            return false;
        }
        if (!ScriptTableFirst(table, run))
            return false;
    }
    table->Modified = true;
    return true;
}

// Takes ownership of the field list and disposes of it on success and failure alike. A null list
// counts as no fields.
bool ScriptTableCreate(TScriptTable* table, TScriptContext* run, const ShortStr& written, TItemCollection* fields)
{
    ShortStr named;
    DefaultFileExt(written, ShortStr("DBF"), named);
    const std::string name = named.Str();
    std::string statement = Words(TextCreateTable) + " " + QuotedTableName(name) + " (";
    bool plain = true;
    std::string firstName;
    const std::int32_t count = fields != nullptr ? fields->Count : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto* field = static_cast<const TFieldInfo*>(fields->ItemAt(i));
        const std::string fieldName(HeapStrView(field->Name));
        // One bad name makes the whole list unfit. The loop still runs to its end, but the
        // statement is then never executed.
        plain = plain && PlainFieldName(fieldName);
        if (i == 0)
            firstName = fieldName;
        if (i > 0)
            statement += ",";
        statement += UpperShort(ShortStr(fieldName)).Str() + " " + ColumnTypeText(field->Type, field->Width, field->Decimals);
    }
    // A DB table gets its first field as the primary key, appended after the last column.
    if (Extension(name) == "DB" && count > 0)
        statement += "," + Words(TextPrimaryKey) + " (" + firstName + ")";
    statement += ")";
    if (fields != nullptr)
        DisposeObject(fields);
    // Tested before the deletion below, so a bad field name cannot cost the script an existing
    // table.
    if (!plain)
        return ReportBdeResult(run, BDE_INVALIDFIELDNAME);
    const std::uint16_t deleted =
        BdeGuarded([&] { return Bde().BdeDeleteTable(ScriptDatabaseHandle(), name.c_str(), nullptr); });
    // Having nothing to delete is the normal case for a new table and is not reported. Other codes
    // are reported under the table's name, and creation is still tried.
    if (deleted != BDE_NOSUCHTABLE && deleted != BDE_NOSUCHFILE)
        ReportBdeResultFor(run, deleted, name);
    // CREATE returns no cursor, so the new table has to be opened by name.
    return ScriptTableExecSql(table, run, statement.c_str()) && ScriptTableOpenFile(table, run, name, nullptr, {});
}

// The lookup needs the open table, so the duplicate test comes before the close; a field number of
// 0 means the name is free.
bool ScriptTableAddField(TScriptTable* table, TScriptContext* run, const ShortStr& written, ValueType type,
                         std::uint8_t width, std::uint8_t decimals)
{
    if (!ScriptTableCheckOpen(table, run))
        return false;
    const ShortStr name = UpperShort(written);
    const BdeFieldDesc* field = nullptr;
    if (ScriptTableFieldByName(table, run, name, field) != 0) {
        ReportScriptTableMessage(run, TextFieldExists, name);
        return false;
    }
    if (!PlainFieldName(name.Str()))
        return ReportBdeResult(run, BDE_INVALIDFIELDNAME);
    const std::string full = table->FullName;
    table->Close();
    const std::string statement = Words(TextAlterTable) + " " + QuotedTableName(full) + " " + Words(TextAddColumn) +
                                  " " + name.Str() + " " + ColumnTypeText(type, width, decimals);
    const bool ok = ScriptTableExecSql(table, run, statement.c_str());
    // Reopened even when the ALTER failed, so that the script gets its table back; the result is
    // true only if both steps worked.
    const bool reopened = ScriptTableOpenFile(table, run, full, nullptr, {});
    table->Modified = true;
    return ok && reopened;
}

// The mirror of ScriptTableAddField: here a field number of 0 is the error, and the statement
// carries no column type.
bool ScriptTableDropField(TScriptTable* table, TScriptContext* run, const ShortStr& written)
{
    if (!ScriptTableCheckOpen(table, run))
        return false;
    const ShortStr name = UpperShort(written);
    const BdeFieldDesc* field = nullptr;
    if (ScriptTableFieldByName(table, run, name, field) == 0) {
        ReportScriptTableMessage(run, TextFieldNotFound, name);
        return false;
    }
    if (!PlainFieldName(name.Str()))
        return ReportBdeResult(run, BDE_INVALIDFIELDNAME);
    const std::string full = table->FullName;
    table->Close();
    const std::string statement =
        Words(TextAlterTable) + " " + QuotedTableName(full) + " " + Words(TextDropColumn) + " " + name.Str();
    const bool ok = ScriptTableExecSql(table, run, statement.c_str());
    const bool reopened = ScriptTableOpenFile(table, run, full, nullptr, {});
    table->Modified = true;
    return ok && reopened;
}

// Sorts the table's own file by the named fields in the order given. An empty list sorts nothing
// and just reopens the table.
bool ScriptTableSort(TScriptTable* table, TScriptContext* run, const std::vector<ShortStr>& names)
{
    if (!ScriptTableCheckOpen(table, run))
        return false;
    std::vector<std::uint16_t> numbers;
    for (const ShortStr& written : names) {
        if (numbers.size() == MaxSortFields)
            break;
        const BdeFieldDesc* field = nullptr;
        const std::uint16_t number = ScriptTableFieldByName(table, run, written, field);
        // An unknown name stops the sort before the table is closed, so it stays open as it was.
        if (number == 0) {
            ReportScriptTableMessage(run, TextFieldNotFound, UpperShort(written));
            ReportScriptTableMessage(run, TextSortFailed, ShortStr(table->FullName));
            table->Modified = true;
            return false;
        }
        numbers.push_back(number);
    }
    const std::string driver = table->Props.driverType;
    const std::string full = table->FullName;
    // Opening and closing once more shows whether the file can be opened by this name and driver;
    // if not, the sort is skipped. The engine then sorts a table that is not open here.
    bool ok = ReopenByFullName(table, run, full, driver.c_str());
    table->Close();
    if (ok && !numbers.empty()) {
        TraceScriptTable(table, run, "Sort: ", full);
        const std::uint16_t rc = BdeGuarded([&] {
            return Bde().BdeSortTable(ScriptDatabaseHandle(), full.c_str(), driver.c_str(),
                                      std::uint16_t(numbers.size()), numbers.data(), 0, 0);
        });
        ok = ReportBdeResultFor(run, rc, full);
    }
    // The reopening stands to the left of && so that it runs even after a failed sort.
    ok = ReopenByFullName(table, run, full, driver.c_str()) && ok;
    if (!ok)
        ReportScriptTableMessage(run, TextSortFailed, ShortStr(full));
    table->Modified = true;
    return ok;
}

// A temporary table is itself made permanent and reopened under the new name, while a permanent
// one is copied through its open cursor.
bool ScriptTableSaveAs(TScriptTable* table, TScriptContext* run, const ShortStr& written)
{
    if (!ScriptTableCheckOpen(table, run))
        return false;
    const std::string driver = table->Props.driverType;
    char formed[BDE_MAXPATH + 1] = {};
    const std::uint16_t rc = BdeGuarded([&] {
        return Bde().BdeFormFullName(ScriptDatabaseHandle(), written.Str().c_str(), driver.c_str(), formed,
                                     sizeof formed);
    });
    if (!ReportBdeResult(run, rc))
        return false;
    const std::string name = formed;
    if (ScriptTableIsTemporary(table)) {
        TraceScriptTable(table, run, "Save temporary as: ", name);
        if (!ReportBdeResultFor(run, BdeGuarded([&] { return Bde().BdeMakePermanent(table->Cursor, name.c_str(), 1); }),
                                name))
            return false;
        if (!ReportBdeResult(run, BdeGuarded([&] { return Bde().BdeSetToEnd(table->Cursor); })))
            return false;
        // Copied before Close, since the extension and the reopening below both depend on it.
        const std::string savedDriver = table->Props.driverType;
        table->Close();
        // The engine may give the file its driver's own extension.
        ShortStr own;
        ForceFileExt(ShortStr(name), ShortStr(savedDriver == "PARADOX" ? "db" : "dbf"), own);
        // Saving a dBASE table as X.TMP looks for X.dbf and moves it over X.TMP if it exists. The
        // name comparison ignores case and stops a file from being moved onto itself.
        if (UpperShort(own) != UpperShort(ShortStr(name)) &&
            GetFileAttributesA(own.Str().c_str()) != INVALID_FILE_ATTRIBUTES)
            MoveFileExA(own.Str().c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
        const bool reopened = ScriptTableOpenFile(table, run, name, savedDriver.c_str(), {});
        table->Modified = true;
        return reopened;
    }
    TraceScriptTable(table, run, "Save permanent as: ", name);
    // The engine builds the copy beside the target and replaces it only when
    // the copy is whole: the old file is not deleted first.
    if (!ReportBdeResult(run, BdeGuarded([&] { return Bde().BdeSetToBegin(table->Cursor); })))
        return false;
    const std::uint16_t copied = BdeGuarded(
        [&] { return Bde().BdeBatchCopy(table->Cursor, ScriptDatabaseHandle(), name.c_str(), driver.c_str()); });
    if (!ReportBdeResultFor(run, copied, name))
        return false;
    // An absolute path is stored in upper case; another name is kept as the engine formed it.
    table->FullName = IsAbsolutePath(ShortStr(name)) ? UpperShort(ShortStr(name)).Str() : name;
    table->Modified = true;
    return true;
}

// The name and the table kind are read before the close, and the engine packs the closed table.
bool ScriptTablePack(TScriptTable* table, TScriptContext* run)
{
    if (!ScriptTableCheckOpen(table, run))
        return false;
    const std::string full = table->FullName;
    const bool dbase = table->IsDbase();
    table->Close();
    TraceScriptTable(table, run, "Pack: ", full);
    std::uint16_t rc;
    if (dbase) {
        rc = BdeGuarded([&] { return Bde().BdePackTable(ScriptDatabaseHandle(), 0, full.c_str(), "DBASE", 1); });
    } else {
        // Tables that are not dBASE are packed through a restructure. The descriptor starts zeroed
        // and just the name, driver and pack flag are filled in, so no change of fields is
        // requested.
        BdeTableDesc desc{};
        std::strncpy(desc.name, full.c_str(), BDE_MAXPATH);
        std::strcpy(desc.driver, "PARADOX");
        desc.pack = 1;
        rc = BdeGuarded([&] { return Bde().BdeRestructure(ScriptDatabaseHandle(), &desc); });
    }
    if (!ReportBdeResultFor(run, rc, full))
        return false;
    if (!ScriptTableOpenFile(table, run, full, nullptr, {}))
        return false;
    table->Modified = true;
    return true;
}
