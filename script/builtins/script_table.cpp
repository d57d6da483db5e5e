// The script table object: the script database, opening and layout, field
// values, records, searches, take-over and clones.
#include "script/builtins/script_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "accounting/typed_value.h"
#include "core/code_page.h"
#include "core/day_number.h"
#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_result.h"
#include "db/engine/bde_session.h"
#include "script/builtins/table_list_forms.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_messages.h"

// Gives scripts a table object over the BDE engine: one database handle shared by the tables, and
// for each table a cursor, its field layout and a single record buffer. Opening, take-over and
// cloning go through ScriptTableLoadLayout, which must succeed before fields or records are
// touched, since it sizes that buffer. Field reads and writes work on the buffer alone; posting or
// inserting then sends it to the engine. Record operations first check that the table is open and
// the database usable. Failures go to the running script, or to a message box when there is none.
TScriptTableHost ScriptTableHost;

namespace {

// Zero means that no handle is open; the open and close functions below rely on that.
hBdeDb Database = 0;
// Kept apart from the handle: after a failed folder switch the handle is still open, but this is
// false and ScriptTableCheckOpen refuses even open tables.
bool TablesUsable = false;
// Read from the host when the database is opened; ScriptDatabaseRefresh does not ask for it again.
bool KeepGuillemets = false;

// A null run is valid throughout these functions and means that no script is running, so the text
// is shown in a box instead.
void Report(TScriptContext* run, const ShortStr& text)
{
    if (run != nullptr)
        ReportRuntimeError(run, text);
    else
        ShowErrorBox(nullptr, text.View());
}

void ReportText(TScriptContext* run, std::uint16_t id) { Report(run, LoadResString(id)); }

}  // namespace

// A pattern with %s takes the name in that place; one without gets it appended in quotes, so "Not
// found" with the name ABC becomes: Not found "ABC". An empty name is never appended, which avoids
// a bare pair of quotes.
void ReportScriptTableMessage(TScriptContext* run, std::uint16_t id, const ShortStr& name)
{
    const ShortStr pattern = LoadResString(id);
    if (name.Empty())
        Report(run, FormatShort1(pattern, name));
    else if (pattern.View().find("%s") != std::string_view::npos)
        Report(run, FormatShort1(pattern, name));
    else
        Report(run, ShortStr(pattern.Str() + " \"" + name.Str() + "\""));
}

// Both switches must be on: the table's own Log flag and the general SQL trace.
void TraceScriptTable(const TScriptTable* table, TScriptContext* run, const std::string& head, const std::string& name)
{
    if (table->Log && SqlTraceEnabled())
        TraceSqlLine(run, (head + "\"" + name + "\"").c_str());
}

// The text stays a std::string all the way, where Report would need it as a ShortStr.
void ReportScriptTableLong(TScriptContext* run, const std::string& text)
{
    if (run != nullptr)
        ReportRuntimeErrorText(run, text.c_str());
    else
        ShowErrorBox(nullptr, text);
}

namespace {

// The buffer keeps its size and is only zeroed, since the engine writes whole records into it.
// Modified is left alone because it speaks of the table, not of the current record.
void ClearRecordState(TScriptTable* table)
{
    std::fill(table->Record.begin(), table->Record.end(), std::uint8_t(0));
    table->RecProps = BdeRecProps{};
    table->NewRecord = false;
    table->RecordLoaded = false;
}

std::string UpperText(std::string text)
{
    for (char& c : text)
        c = UpCaseChar(c);
    return text;
}

}  // namespace

// Guillemets become double quotes where the table's texts cannot hold them.
void ScriptTableReplaceGuillemets(const TScriptTable* table, std::string& text)
{
    if (KeepGuillemets)
        return;
    // Two cases need the change: a table in OEM mode, and an open dBASE table in ANSI mode whose
    // language driver is DB866RU0, as code page 866 has no guillemets. The driver name comes from
    // Props, which Close resets, hence the IsOpen test.
    const bool oem = table->CodePageMode == CodePageOem;
    const bool dosDbase = table->CodePageMode == CodePageAnsi && table->IsOpen() && table->IsDbase() &&
                          UpperText(table->Props.languageDriver) == "DB866RU0";
    if (!oem && !dosDbase)
        return;
    // 171 and 187 are the two guillemets in the Windows code pages. The cast matters where char is
    // signed: there the byte 171 would compare as -85 and never match.
    for (char& c : text)
        if (static_cast<unsigned char>(c) == 171 || static_cast<unsigned char>(c) == 187)
            c = '"';
}

namespace {

// Native text passes unchanged, OEM text is converted in place at the same length, and any other
// mode asks the engine, which converts by the cursor's own language driver. On false the text is
// unchanged and the caller chooses a fallback.
bool TextFromTable(const TScriptTable* table, std::string& text)
{
    switch (table->CodePageMode) {
    case CodePageNative:
        return true;
    case CodePageOem:
        OemToAnsiBytes(text.data(), text.size());
        return true;
    default: {
        if (text.empty())
            return true;
        // Room for four bytes per input byte plus 8, so a text of 10 bytes gets 48. The buffer
        // starts as zeros, so the text taken from it ends where the converted bytes stop.
        std::vector<char> out(text.size() * 4 + 8);
        std::uint8_t loss = 0;
        const std::uint16_t rc = BdeGuarded([&] {
            return Bde().BdeNativeToAnsi(table->Cursor, out.data(), std::uint32_t(out.size()), text.data(),
                                         std::uint32_t(text.size()), &loss);
        });
        if (rc != BDE_OK)
            return false;
        text = out.data();
        return true;
    }
    }
}

// The reverse of TextFromTable, but with no result: if the engine cannot convert, the text goes on
// in the form it came in.
void TextToTable(const TScriptTable* table, std::string& text)
{
    switch (table->CodePageMode) {
    case CodePageNative:
        return;
    case CodePageOem:
        AnsiToOemBytes(text.data(), text.size());
        return;
    default: {
        if (text.empty())
            return;
        std::vector<char> out(text.size() * 4 + 8);
        std::uint8_t loss = 0;
        const std::uint16_t rc = BdeGuarded([&] {
            return Bde().BdeAnsiToNative(table->Cursor, out.data(), std::uint32_t(out.size()), text.data(),
                                         std::uint32_t(text.size()), &loss);
        });
        if (rc == BDE_OK)
            text = out.data();
    }
    }
}

// Decimals are held to 0..18 because 10^18 still fits a signed 64-bit count of units, while 10^19
// does not.
int Scale(const BdeFieldDesc& field) { return std::clamp<int>(field.units2, 0, 18); }

// Zero or a negative n gives 1, so a field without decimals is scaled by nothing.
long double PowerOfTen(int n)
{
    long double x = 1;
    while (n-- > 0)
        x *= 10;
    return x;
}

// The nearest whole number within the bounds; false outside them.
bool NearestWhole(long double x, long double low, long double high, long long& out)
{
    // NaN has to be refused here: it would pass both bound tests below, as comparisons with it are
    // false, and then reach a cast that has no defined result.
    if (!std::isfinite(x))
        return false;
    // roundl takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The bounds apply to
    // the rounded number: with a high bound of 32767, 32767.4 is accepted and 32767.5 is refused.
    const long double r = roundl(x);
    if (r < low || r > high)
        return false;
    out = static_cast<long long>(r);
    return true;
}

// At least 36 bytes however short the field is, so the fixed-size copies of 2, 4 or 8 bytes stay
// inside the buffer. A field of length 10 gets 36 bytes and one of 100 gets 102; the extra two
// leave room for a closing zero after text.
std::size_t ValueBufferSize(const BdeFieldDesc& field) { return std::max<std::size_t>(field.length, 34) + 2; }

}  // namespace

// ---- the script database ----------------------------------------------------

void FormDbfWorkFolder(ShortStr& out)
{
    ShortStr setting;
    // Without a host callback the setting stays empty and FullFolderPathSlash decides what folder
    // that gives.
    if (ScriptTableHost.DbfFolder != nullptr)
        ScriptTableHost.DbfFolder(setting);
    FullFolderPathSlash(setting, out);
    out = UpperShort(out);
    // Whatever came before, the result ends in a backslash; even an empty path becomes a single
    // one.
    if (out.Empty() || out.View().back() != '\\')
        out = ShortStr(out.Str() + "\\");
}

// Calling it again is cheap, as an open handle returns true at once. The BDE session must already
// be open. A missing folder gives a quiet false unless makeFolder asks for it to be created.
bool ScriptDatabaseOpen(bool makeFolder)
{
    if (Database != 0)
        return true;
    if (!SessionIsOpen())
        return false;
    ShortStr folder;
    FormDbfWorkFolder(folder);
    // A missing folder is no error at start-up; the first script that needs
    // the tables has it made where the setting points.
    if (!FolderExists(folder) && !(makeFolder && CreateFolderPath(folder, ShortStr())))
        return false;
    if (!OpenDatabaseHandle(Database, folder, false))
        return false;
    TablesUsable = true;
    // Makes the work folder the directory of the handle, so that table names without a path are
    // looked up there.
    const std::uint16_t rc = BdeGuarded([&] { return Bde().BdeSetDirectory(Database, folder.Str().c_str()); });
    if (rc != BDE_OK)
        return false;
    KeepGuillemets = ScriptTableHost.KeepGuillemets != nullptr && ScriptTableHost.KeepGuillemets();
    return true;
}

// With Database already at zero nothing is closed, so a repeated call does no work.
void ScriptDatabaseClose()
{
    if (Database != 0)
        CloseDatabaseHandle(Database);
    Database = 0;
    TablesUsable = false;
}

// Points the existing handle at the folder the setting names now, instead of closing and reopening
// it. With no handle it tries a plain open, which does not create a missing folder.
bool ScriptDatabaseRefresh()
{
    if (Database == 0)
        return ScriptDatabaseOpen();
    // Tables count as unusable during the switch, and stay so if it fails, while the handle itself
    // remains open.
    TablesUsable = false;
    ShortStr folder;
    FormDbfWorkFolder(folder);
    const std::uint16_t rc = BdeGuarded([&] { return Bde().BdeSetDirectory(Database, folder.Str().c_str()); });
    TablesUsable = rc == BDE_OK;
    return TablesUsable;
}

// Merely looks at the state, where ScriptDatabaseReady below may open the database.
bool ScriptDatabaseUsable() { return Database != 0 && TablesUsable; }

// Opens on demand and lets the work folder be created; functions that open tables call this first.
bool ScriptDatabaseReady() { return Database != 0 || ScriptDatabaseOpen(true); }
hBdeDb ScriptDatabaseHandle() { return Database; }

// ---- results ------------------------------------------------------------------

bool ReportBdeResult(TScriptContext* run, std::uint16_t result) { return ReportBdeResultFor(run, result, {}); }

// Success returns true without a message, so callers can wrap an engine call straight into a
// condition. A result for which no text is found gets a general failure text, and a given name
// follows in parentheses.
bool ReportBdeResultFor(TScriptContext* run, std::uint16_t result, const std::string& name)
{
    if (result == BDE_OK)
        return true;
    ShortStr text;
    BdeResultText(result, text);
    if (text.Empty())
        text = LoadResString(kTextDatabaseFailure);
    if (!name.empty())
        text = ShortStr(text.Str() + " (" + name + ")");
    Report(run, text);
    return false;
}

// Anything but the two known words, an empty text included, selects ANSI.
std::uint8_t CodePageModeFromText(const ShortStr& text)
{
    if (text == "OEM")
        return CodePageOem;
    if (text == "NATIVE")
        return CodePageNative;
    return CodePageAnsi;
}

// Several engine types share one script type, so storage says how the raw bytes of a number are
// laid out. For types other than TypeNumber it stays at StorageFloat and means nothing. False
// marks an engine type that scripts cannot use; an auto-increment field differs from a plain int32
// by its subtype alone.
bool BdeFieldTypeToValueType(std::uint16_t engineType, std::uint16_t subType, ValueType& type, std::uint8_t& storage)
{
    storage = StorageFloat;
    switch (engineType) {
    case BDE_FLD_STRING: type = TypeString; return true;
    case BDE_FLD_DATE: type = TypeDate; return true;
    case BDE_FLD_LOGICAL: type = TypeLogical; return true;
    case BDE_FLD_INT16: type = TypeNumber; storage = StorageInt16; return true;
    case BDE_FLD_INT32:
        type = TypeNumber;
        storage = subType == BDE_SUBTYPE_AUTOINC ? StorageAutoInc : StorageInt32;
        return true;
    case BDE_FLD_FLOAT: type = TypeNumber; storage = StorageFloat; return true;
    case BDE_FLD_BCD: type = TypeNumber; storage = StorageBcd; return true;
    case BDE_FLD_TIME: type = TypeTime; return true;
    case BDE_FLD_UINT16: type = TypeNumber; storage = StorageUInt16; return true;
    case BDE_FLD_UINT32: type = TypeNumber; storage = StorageUInt32; return true;
    default: type = TypeNone; return false;
    }
}

// ---- the object -----------------------------------------------------------------

TScriptTable::~TScriptTable() noexcept(false) { Close(); }

// False for a closed table too, since Close resets Props and with it the driver type.
bool TScriptTable::IsDbase() const { return std::string_view(Props.driverType) == "DBASE"; }

// Closing a closed table succeeds. FullName is not cleared, and ScriptTableName hides it while the
// table is closed. Unposted changes in the record buffer are dropped.
bool TScriptTable::Close()
{
    Modified = false;
    if (Cursor == 0)
        return true;
    Record.clear();
    RecProps = BdeRecProps{};
    NewRecord = RecordLoaded = false;
    Fields.clear();
    Props = BdeCursorProps{};
    const std::uint16_t rc = BdeGuarded([&] { return Bde().BdeCloseCursor(&Cursor); });
    // Zeroed whatever the engine answered, so a failed close is not tried again by the destructor
    // or the next open.
    Cursor = 0;
    return CheckBdeResult(rc);
}

// Assignment moves the cursor out of the other table, so a named table is refused: it would be
// left closed behind the script's back. Only a temporary one, such as a clone or a query result,
// may be emptied this way. Null and self-assignment succeed and change nothing.
bool TScriptTable::Assign(TObjectVariable* other)
{
    if (other == nullptr)
        return true;
    auto* table = dynamic_cast<TScriptTable*>(other);
    if (table != nullptr && table != this && table->NameView() == TemporaryObjectName)
        return Adopt(other);
    if (table == this)
        return true;
    ReportMessageNoModule(LoadResString(TextTableNotAssignable));
    return false;
}

// Unlike Assign, this does not look at the other table's name, so the caller decides that the
// other may be emptied. An object that is not a table leaves this one as it is.
bool TScriptTable::Adopt(TObjectVariable* other)
{
    auto* table = dynamic_cast<TScriptTable*>(other);
    if (table == nullptr || table == this)
        return true;
    ScriptTableTakeOver(this, table);
    return true;
}

// Equality means the same full name regardless of letter case; two cursors on one file are equal
// even when they stand on different records.
bool TScriptTable::Equals(TObjectVariable* other)
{
    auto* table = dynamic_cast<TScriptTable*>(other);
    return table != nullptr && UpperText(table->FullName) == UpperText(FullName);
}

// The new table has no cursor yet. Null comes back if either the allocation or the construction
// fails, and in the second case the half-made object is disposed of here.
TScriptTable* CreateScriptTable(std::string_view name)
{
    auto* table = new (std::nothrow) TScriptTable;
    if (table == nullptr)
        return nullptr;
    if (!ConstructObjectVariable(table, name, TypeScriptTable)) {
        DisposeObject(table);
        return nullptr;
    }
    return table;
}

void ScriptTableSetLogging(TScriptTable* table, bool on) { table->Log = on; }

// Only the extension DB selects Paradox: goods.db gives PARADOX, while goods.dbf and a bare goods
// both give DBASE.
const char* DriverOfName(const std::string& name)
{
    ShortStr extension;
    GetFileExt(ShortStr(name), extension);
    return UpperShort(extension) == "DB" ? "PARADOX" : "DBASE";
}

// Needs an open cursor in the table. On false the cursor is still open and the layout may be half
// filled, so the caller has to close or dispose of the table.
bool ScriptTableLoadLayout(TScriptTable* table, TScriptContext* run)
{
    table->Record.clear();
    table->Fields.clear();
    std::uint16_t rc = BdeGuarded([&] { return Bde().BdeGetCursorProps(table->Cursor, &table->Props); });
    if (!ReportBdeResult(run, rc))
        return false;
    table->Fields.assign(table->Props.fieldCount, BdeFieldDesc{});
    if (!table->Fields.empty()) {
        rc = BdeGuarded([&] { return Bde().BdeGetFieldDescs(table->Cursor, table->Fields.data()); });
        if (!ReportBdeResult(run, rc))
            return false;
    }
    // Each field must lie inside the record: with a record size of 100, a field at offset 95 with
    // length 10 ends at 105 and is refused. The sum is formed in size_t so that it cannot wrap in
    // a narrower type.
    for (const BdeFieldDesc& field : table->Fields)
        if (field.offset + std::size_t(field.length) > table->Props.recordSize) {
            ReportBdeResult(run, BDE_HEADERCORRUPT);
            return false;
        }
    // A dBASE text field of no width holds nothing the script could read or
    // write: the table's layout is refused, naming the field.
    if (std::string_view(table->Props.driverType) == "DBASE")
        for (const BdeFieldDesc& field : table->Fields)
            if (field.fieldType == BDE_FLD_STRING && field.subType == 0 && field.units1 == 0) {
                Report(run, ShortStr(std::string(field.name) + ": invalid field"));
                return false;
            }
    // The spare byte keeps the buffer from being empty even for a record size of zero.
    // ClearRecordState must follow, so that no flag from an earlier record survives.
    table->Record.assign(std::size_t(table->Props.recordSize) + 1, 0);
    ClearRecordState(table);
    return true;
}

// The caller must have closed the table and opened the database, since the cursor is simply
// overwritten here. The cursor goes into the table before the layout is read, so that Close can
// release it when a later step fails.
bool ScriptTableOpenFile(TScriptTable* table, TScriptContext* run, const std::string& name, const char* driver,
                         const std::string& index)
{
    std::string indexFile, tag;
    const char* indexName = nullptr;
    const char* tagName = nullptr;
    if (driver != nullptr && !index.empty()) {
        // A dBASE index is a tag inside the MDX file beside the table: GOODS.DBF with index CODE
        // gives the file GOODS.MDX and the tag CODE. For other drivers the index is passed by its
        // name alone. The strings are declared outside the block because the pointers are used in
        // the open call.
        if (std::string_view(driver) == "DBASE") {
            ShortStr mdx;
            ForceFileExt(ShortStr(name), ShortStr("MDX"), mdx);
            indexFile = mdx.Str();
            tag = index;
            indexName = indexFile.c_str();
            tagName = tag.c_str();
        } else {
            indexFile = index;
            indexName = indexFile.c_str();
        }
    }
    hBdeCur cursor = 0;
    // The table is opened shared, so other users may change it meanwhile. BDE_XLT_FIELD makes the
    // engine hand over field values in its logical types, and the byte copies in
    // ScriptTableFieldValue depend on that.
    const std::uint16_t rc = BdeGuarded([&] {
        return Bde().BdeOpenTable(Database, name.c_str(), driver, indexName, tagName, 0, BDE_READWRITE, BDE_SHARED,
                                  BDE_XLT_FIELD, 0, &cursor);
    });
    if (!ReportBdeResultFor(run, rc, name))
        return false;
    table->Cursor = cursor;
    if (!ScriptTableLoadLayout(table, run)) {
        table->Close();
        return false;
    }
    // FullName has to be a full path: Equals compares it and ScriptTableSwitchIndex derives the
    // MDX file from it. An absolute name is only put in upper case; for any other the engine forms
    // the path from the database folder.
    if (IsAbsolutePath(ShortStr(name))) {
        table->FullName = UpperText(name);
    } else {
        char full[BDE_MAXPATH + 1] = {};
        const std::uint16_t formed = BdeGuarded(
            [&] { return Bde().BdeFormFullName(Database, name.c_str(), table->Props.driverType, full, sizeof full); });
        if (!ReportBdeResult(run, formed)) {
            table->Close();
            return false;
        }
        table->FullName = full;
    }
    TraceScriptTable(table, run, "Open: ", table->FullName);
    table->Modified = false;
    return true;
}

// The old table is closed first, so after a failed open the object is closed rather than still on
// its former file. There is no script here, so errors appear in a box.
bool ScriptTableOpenByName(TScriptTable* table, const std::string& name)
{
    table->Close();
    if (!ScriptDatabaseReady()) {
        ReportText(nullptr, TextScriptDatabaseClosed);
        return false;
    }
    return ScriptTableOpenFile(table, nullptr, name, DriverOfName(name), {});
}

// Accepts a null table and reports it like a closed one. The TablesUsable test stops work on
// tables that were opened before a failed folder switch.
bool ScriptTableCheckOpen(TScriptTable* table, TScriptContext* run)
{
    if (table != nullptr && table->IsOpen() && TablesUsable)
        return true;
    ReportText(run, TextTableNotOpen);
    return false;
}

const std::string& ScriptTableName(const TScriptTable* table)
{
    // The function returns a reference, so the empty name must outlive the call.
    static const std::string none;
    return table->IsOpen() ? table->FullName : none;
}

// A closed table counts as temporary as well.
bool ScriptTableIsTemporary(const TScriptTable* table) { return !table->IsOpen() || table->Props.temporary != 0; }

// The layout of the block depends on mode. For mode 1 it holds a name, as a length byte and its
// characters, and at byte 256 a pointer to the field collection. Otherwise it holds two such
// strings, the table name at 0 and the index at 256, and a driver choice at byte 512. If the
// database cannot be opened, a table that was open before stays open.
bool TScriptTable::Load(TScriptContext* run, void* block, int mode)
{
    if (!ScriptDatabaseReady()) {
        ReportText(run, TextScriptDatabaseClosed);
        if (mode == 1)
            FreeCreateTableArgs(block);
        return false;
    }
    Close();
    if (mode == 1) {
        const ShortStr name(std::string_view(static_cast<const char*>(block) + 1,
                                             static_cast<std::size_t>(*static_cast<const std::uint8_t*>(block))));
        TItemCollection* fields = nullptr;
        // The pointer is copied bytewise because the block is raw memory, then zeroed there, so
        // that the block no longer refers to the collection handed to ScriptTableCreate.
        std::memcpy(&fields, static_cast<const std::uint8_t*>(block) + 256, sizeof fields);
        std::memset(static_cast<std::uint8_t*>(block) + 256, 0, sizeof fields);
        return ScriptTableCreate(this, run, name, fields);
    }
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    const std::string name(reinterpret_cast<const char*>(bytes) + 1, bytes[0]);
    const std::string index(reinterpret_cast<const char*>(bytes) + 257, bytes[256]);
    const std::uint8_t choice = bytes[512];
    // Choice 0 is dBASE and 1 is Paradox; any other value leaves it to the file extension.
    const char* driver = choice == 0 ? "DBASE" : choice == 1 ? "PARADOX" : DriverOfName(name);
    return ScriptTableOpenFile(this, run, name, driver, index);
}

// ---- fields -----------------------------------------------------------------------

std::uint16_t ScriptTableFieldCount(const TScriptTable* table) { return std::uint16_t(table->Fields.size()); }

// Numbers start at 1, so 0 and anything above the field count give null. The pointer leads into
// Fields and dies when the layout is reloaded or the table closed.
const BdeFieldDesc* ScriptTableFieldByNumber(const TScriptTable* table, int number)
{
    return number >= 1 && number <= int(table->Fields.size()) ? &table->Fields[std::size_t(number - 1)] : nullptr;
}

// The name array may be full without a closing zero, hence strnlen. If the conversion fails, the
// engine's own bytes are used, so the field can still be found under some name.
ShortStr ScriptTableNormalizeName(TScriptTable* table, const BdeFieldDesc& field)
{
    std::string name(field.name, strnlen(field.name, sizeof field.name));
    if (!TextFromTable(table, name))
        name.assign(field.name, strnlen(field.name, sizeof field.name));
    return UpperShort(ShortStr(name));
}

// Returns the number ScriptTableFieldByNumber expects, so the entry at index 2 gives 3, and 0
// means not found. Case is ignored, and of two fields with the same name the first wins. The names
// are converted anew on each call, which is why ScriptTableFindFirst looks them up before its
// loop.
std::uint16_t ScriptTableFieldByName(TScriptTable* table, TScriptContext*, const ShortStr& name,
                                     const BdeFieldDesc*& field)
{
    field = nullptr;
    const ShortStr wanted = UpperShort(name);
    for (std::size_t i = 0; i < table->Fields.size(); ++i)
        if (ScriptTableNormalizeName(table, table->Fields[i]) == wanted) {
            field = &table->Fields[i];
            return std::uint16_t(i + 1);
        }
    return 0;
}

// Reads the record buffer, not the file, so changes that have not been posted are seen. A false
// result for an unsupported field type comes without a message.
bool ScriptTableFieldValue(TScriptTable* table, TScriptContext* run, const BdeFieldDesc& field, ValueBuffer& value,
                           ValueType& type)
{
    std::uint8_t storage = 0;
    if (!BdeFieldTypeToValueType(field.fieldType, field.subType, type, storage))
        return false;
    std::vector<std::uint8_t> raw(ValueBufferSize(field), 0);
    std::uint8_t blank = 0;
    const std::uint16_t rc = BdeGuarded(
        [&] { return Bde().BdeGetField(table->Cursor, field.fieldNum, table->Record.data(), raw.data(), &blank); });
    if (!ReportBdeResult(run, rc))
        return false;
    // Cleared only after the engine has answered, so the earlier failures leave the caller's value
    // untouched.
    value.Clear();
    switch (type) {
    case TypeNumber: {
        long double x = 0;
        // A blank number reads as 0, which a script cannot tell from a stored zero.
        if (!blank) {
            switch (storage) {
            case StorageInt16: { std::int16_t v; std::memcpy(&v, raw.data(), 2); x = v; break; }
            case StorageUInt16: { std::uint16_t v; std::memcpy(&v, raw.data(), 2); x = v; break; }
            case StorageUInt32: { std::uint32_t v; std::memcpy(&v, raw.data(), 4); x = v; break; }
            case StorageInt32:
            case StorageAutoInc: { std::int32_t v; std::memcpy(&v, raw.data(), 4); x = v; break; }
            case StorageFloat: { double v; std::memcpy(&v, raw.data(), 8); x = v; break; }
            case StorageBcd: {
                // Exact: a whole count of 10^-decimals units, never a double.
                std::int64_t units = 0;
                // With two decimals 12.34 arrives as 1234 units and is divided by 100. If the
                // engine cannot convert it, x stays 0.
                const int scale = Scale(field);
                if (Bde().BdeBcdToScaled(raw.data(), std::uint16_t(scale), &units) == BDE_OK)
                    x = static_cast<long double>(units) / PowerOfTen(scale);
                break;
            }
            default: break;
            }
        }
        value.SetNumber(x);
        return true;
    }
    case TypeString: {
        if (blank)
            return true;
        std::string text(reinterpret_cast<const char*>(raw.data()), strnlen(reinterpret_cast<const char*>(raw.data()),
                                                                             raw.size() - 1));
        if (!TextFromTable(table, text))
            text.clear();
        value.Text = ShortStr(text);
        return true;
    }
    case TypeDate: {
        if (blank) {
            // A blank date reads as 1 January 1980, whereas one that cannot be decoded becomes
            // 0xFFFF below, so the two stay distinct.
            value.SetDate(EncodeDayNumber(1, 1, 1980));
            return true;
        }
        std::int32_t date = 0;
        std::memcpy(&date, raw.data(), 4);
        std::uint16_t month = 0, day = 0;
        std::int16_t year = 0;
        DayNumber n = 0xFFFF;
        if (Bde().BdeDateDecode(date, &month, &day, &year) == BDE_OK && IsValidDate(day, month, year))
            n = EncodeDayNumber(day, month, year);
        value.SetDate(n);
        return true;
    }
    case TypeLogical: {
        std::int16_t flag = 0;
        std::memcpy(&flag, raw.data(), 2);
        value.SetLogical(!blank && flag != 0);
        return true;
    }
    case TypeTime: {
        if (blank) {
            value.SetTime(0);
            return true;
        }
        std::uint32_t time = 0;
        std::memcpy(&time, raw.data(), 4);
        std::uint16_t hour = 0, minute = 0, ms = 0;
        // A time that cannot be decoded becomes -1. The engine's third part holds seconds and
        // milliseconds together: 13:45:30.5 comes as 13, 45 and 30500, giving 46800 + 2700 + 30 =
        // 49530 seconds, with the fraction dropped.
        if (Bde().BdeTimeDecode(time, &hour, &minute, &ms) != BDE_OK)
            value.SetTime(-1);
        else
            value.SetTime(DaySeconds(hour * 3600 + minute * 60 + ms / 1000));
        return true;
    }
    default:
        return false;
    }
}

// Changes the record buffer only; the file is untouched until a post or insert. The types must
// match exactly, as nothing is converted between them. A refused value returns false silently and
// the caller names the field, while an engine failure is reported here.
bool ScriptTableSetFieldValue(TScriptTable* table, TScriptContext* run, const BdeFieldDesc& field,
                              const ValueBuffer& value, ValueType type)
{
    ValueType fieldType = TypeNone;
    std::uint8_t storage = 0;
    if (!BdeFieldTypeToValueType(field.fieldType, field.subType, fieldType, storage) || fieldType != type)
        return false;
    std::vector<std::uint8_t> raw(ValueBufferSize(field), 0);
    switch (type) {
    case TypeNumber: {
        const long double x = value.Number();
        long long whole = 0;
        switch (storage) {
        case StorageInt16:
        case StorageUInt16: {
            const bool ok = storage == StorageInt16 ? NearestWhole(x, -32768, 32767, whole)
                                                    : NearestWhole(x, 0, 65535, whole);
            if (!ok)
                return false;
            // The unsigned cast keeps the bit pattern of negative numbers: -1 becomes 0xFFFF,
            // which an int16 read turns back into -1. The 32-bit case below works the same way.
            const auto v = static_cast<std::uint16_t>(whole);
            std::memcpy(raw.data(), &v, 2);
            break;
        }
        case StorageInt32:
        case StorageUInt32:
        case StorageAutoInc: {
            const bool ok = storage == StorageUInt32 ? NearestWhole(x, 0, 4294967295.0L, whole)
                                                     : NearestWhole(x, -2147483648.0L, 2147483647.0L, whole);
            if (!ok)
                return false;
            const auto v = static_cast<std::uint32_t>(whole);
            std::memcpy(raw.data(), &v, 4);
            break;
        }
        case StorageFloat: {
            if (!std::isfinite(x))
                return false;
            const double v = static_cast<double>(x);
            std::memcpy(raw.data(), &v, 8);
            break;
        }
        case StorageBcd: {
            const int scale = Scale(field);
            long long units = 0;
            // The value becomes a whole count of units: with two decimals 12.346 gives 1234.6 and
            // is stored as 1235, that is 12.35. The bounds lie just inside the 64-bit range, which
            // ends near 9.22e18, so the cast cannot overflow.
            if (!NearestWhole(x * PowerOfTen(scale), -9.2e18L, 9.2e18L, units))
                return false;
            const std::int64_t exact = units;
            // A declared precision outside 1..32 is replaced by 32.
            const int precision = field.units1 > 0 && field.units1 <= 32 ? field.units1 : 32;
            if (Bde().BdeBcdFromScaled(&exact, std::uint16_t(scale), std::uint16_t(precision),
                                       std::uint16_t(std::max<int>(field.units2, 0)), raw.data()) != BDE_OK)
                return false;
            break;
        }
        default:
            return false;
        }
        // A dBASE number is kept as text of the field's width: a value whose
        // text does not fit is refused here rather than by the store.
        if (table->IsDbase() && storage != StorageAutoInc && field.units1 > 0) {
            const int decimals = storage == StorageFloat || storage == StorageBcd ? std::clamp<int>(field.units2, 0, 18) : 0;
            char text[400];
            const int length = std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(x));
            // Sign and decimal point count as well: with width 5 and two decimals, 12.34 takes
            // five characters and fits, while 123.45 takes six and is refused.
            if (length < 0 || length > field.units1)
                return false;
        }
        break;
    }
    case TypeString: {
        std::string text = value.Text.Str();
        // This must come before the conversion, because guillemets are recognised by their ANSI
        // codes, which TextToTable may change.
        ScriptTableReplaceGuillemets(table, text);
        TextToTable(table, text);
        // Cut so that at least one zero of the buffer remains behind the text as its end.
        text.resize(std::min(text.size(), raw.size() - 1));
        std::memcpy(raw.data(), text.data(), text.size());
        break;
    }
    case TypeDate: {
        std::int32_t date = 0;
        // 0xFFFF is the mark for no valid date; it skips the encoding and a raw zero is handed to
        // the engine.
        if (value.Date() != 0xFFFF) {
            int day = 0, month = 0, year = 0;
            DecodeDayNumber(value.Date(), day, month, year);
            if (Bde().BdeDateEncode(std::uint16_t(month), std::uint16_t(day), std::int16_t(year), &date) != BDE_OK)
                return false;
        }
        std::memcpy(raw.data(), &date, 4);
        break;
    }
    case TypeLogical: {
        // Written as four bytes where the read side takes two; on a little-endian machine those
        // two hold the flag.
        const std::int32_t flag = value.Logical() ? 1 : 0;
        std::memcpy(raw.data(), &flag, 4);
        break;
    }
    case TypeTime: {
        std::uint32_t time = 0;
        const DaySeconds t = value.Time();
        // -1 is the mark the read side gives for an undecodable time and skips the encoding. Other
        // values must lie in 0..86399.
        if (t != -1) {
            if (t < 0 || t >= 86400)
                return false;
            // The seconds go in as milliseconds: 49530 splits into 13, 45 and 30000. The largest
            // case, 59 seconds, gives 59000 and still fits 16 bits.
            if (Bde().BdeTimeEncode(std::uint16_t(t / 3600), std::uint16_t(t / 60 % 60), std::uint16_t(t % 60 * 1000),
                                    &time) != BDE_OK)
                return false;
        }
        std::memcpy(raw.data(), &time, 4);
        break;
    }
    default:
        return false;
    }
    const std::uint16_t rc =
        BdeGuarded([&] { return Bde().BdePutField(table->Cursor, field.fieldNum, table->Record.data(), raw.data()); });
    if (!ReportBdeResult(run, rc))
        return false;
    // Set as soon as the buffer changes, before anything is posted; ScriptTableFindKey therefore
    // restores the flag after building its key.
    table->Modified = true;
    return true;
}

// The width in characters; 0 means the type has none, as for dates, times and logicals.
int ScriptTableFieldWidth(const TScriptTable* table, const BdeFieldDesc& field)
{
    ValueType type = TypeNone;
    std::uint8_t storage = 0;
    if (!BdeFieldTypeToValueType(field.fieldType, field.subType, type, storage))
        return 0;
    if (type == TypeString)
        return field.units1;
    if (type != TypeNumber)
        return 0;
    const int width = field.units1;
    const bool dbase = table->IsDbase();
    // The limit is the longest text of the type, such as 6 for -32768. A dBASE field may narrow
    // it: an int16 field of width 4 gives 4, but a width of 0 or 9 gives 6.
    const auto limited = [&](int limit) { return dbase && width >= 1 && width <= limit ? width : limit; };
    switch (storage) {
    case StorageInt16: return limited(6);
    case StorageUInt16: return limited(5);
    case StorageInt32: return limited(11);
    case StorageUInt32: return limited(10);
    case StorageAutoInc: return 10;
    case StorageFloat:
        // A float with a width of 0 or 1 gets 17. Wider ones share the rule below, so 12 stays 12
        // and 40 becomes 17.
        if (width <= 1)
            return 17;
        [[fallthrough]];
    default:
        return width >= 32 ? 17 : width;
    }
}

ShortStr ScriptTableFieldTypeName(const BdeFieldDesc& field)
{
    ValueType type = TypeNone;
    std::uint8_t storage = 0;
    // A field type that scripts cannot use has an empty type name.
    if (!BdeFieldTypeToValueType(field.fieldType, field.subType, type, storage))
        return {};
    switch (type) {
    case TypeNumber: return LoadResString(23529);
    case TypeString: return LoadResString(23528);
    case TypeDate: return LoadResString(23531);
    case TypeLogical: return LoadResString(23530);
    case TypeTime: return LoadResString(23532);
    default: return {};
    }
}

// ---- records -----------------------------------------------------------------------

bool ScriptTableFirst(TScriptTable* table, TScriptContext* run)
{
    if (!ScriptTableCheckOpen(table, run))
        return false;
    // The engine moves to before the first record, so nothing is loaded until ScriptTableNext
    // reads it.
    ClearRecordState(table);
    return ReportBdeResult(run, BdeGuarded([&] { return Bde().BdeSetToBegin(table->Cursor); }));
}

bool ScriptTableLast(TScriptTable* table, TScriptContext* run)
{
    if (!ScriptTableCheckOpen(table, run))
        return false;
    // The counterpart of ScriptTableFirst: the cursor stands behind the last record and
    // ScriptTablePrior reads that one.
    ClearRecordState(table);
    return ReportBdeResult(run, BdeGuarded([&] { return Bde().BdeSetToEnd(table->Cursor); }));
}

namespace {

// The next or prior record; reaching an end is success with no record read.
bool ReadAdjacent(TScriptTable* table, TScriptContext* run, bool& read, bool forward)
{
    read = false;
    if (!ScriptTableCheckOpen(table, run))
        return false;
    const std::uint16_t rc = BdeGuarded([&] {
        return forward ? Bde().BdeGetNextRecord(table->Cursor, BDE_NOLOCK, table->Record.data(), &table->RecProps)
                       : Bde().BdeGetPriorRecord(table->Cursor, BDE_NOLOCK, table->Record.data(), &table->RecProps);
    });
    table->NewRecord = false;
    // The conditional binds weaker than the or, so going forward only BDE_EOF counts as the end,
    // and going back either of the other two codes does. RecordLoaded is cleared there, so that
    // ScriptTableDeleteRecord refuses to act.
    if (forward ? rc == BDE_EOF : rc == BDE_BOF || rc == 0x2A04) {
        table->RecordLoaded = false;
        return true;
    }
    if (!ReportBdeResult(run, rc))
        return false;
    table->RecordLoaded = read = true;
    return true;
}

}  // namespace

bool ScriptTableNext(TScriptTable* table, TScriptContext* run, bool& read) { return ReadAdjacent(table, run, read, true); }
bool ScriptTablePrior(TScriptTable* table, TScriptContext* run, bool& read) { return ReadAdjacent(table, run, read, false); }

// Fetches the current record again and so discards field changes that were not posted. The codes
// that mean there is no record to read give the script's own message instead of the engine's.
bool ScriptTableReread(TScriptTable* table, TScriptContext* run)
{
    if (!ScriptTableCheckOpen(table, run))
        return false;
    const std::uint16_t rc = BdeGuarded(
        [&] { return Bde().BdeGetRecord(table->Cursor, BDE_NOLOCK, table->Record.data(), &table->RecProps); });
    if (rc == BDE_BOF || rc == BDE_EOF || rc == BDE_KEYORRECDELETED || rc == BDE_NOCURRREC) {
        ReportText(run, TextRecordNotRead);
        return false;
    }
    if (!ReportBdeResult(run, rc))
        return false;
    table->RecordLoaded = true;
    table->NewRecord = false;
    return true;
}

// Counts from before the first record, so 1 is the first in the current order, and a fraction is
// rounded, 2.5 giving 3. The move to the start comes before the number is checked; a refused
// number therefore leaves the table at its start with no record loaded.
bool ScriptTableGoToRecord(TScriptTable* table, TScriptContext* run, long double n)
{
    long long number = 0;
    if (!ScriptTableFirst(table, run))
        return false;
    if (!NearestWhole(n, -2147483648.0L, 2147483647.0L, number)) {
        ReportText(run, TextRecordNotRead);
        return false;
    }
    const std::uint16_t rc = BdeGuarded([&] {
        return Bde().BdeGetRelativeRecord(table->Cursor, std::int32_t(number), BDE_NOLOCK, table->Record.data(),
                                          &table->RecProps);
    });
    if (rc == BDE_BOF || rc == BDE_EOF || rc == BDE_KEYORRECDELETED) {
        ReportText(run, TextRecordNotRead);
        return false;
    }
    if (!ReportBdeResult(run, rc))
        return false;
    table->RecordLoaded = true;
    return true;
}

// Prepares a blank record in the buffer; the table gains nothing until ScriptTableInsertRecord.
// The flags are set last because ClearRecordState resets them.
bool ScriptTableNewRecord(TScriptTable* table, TScriptContext* run)
{
    if (!ScriptTableCheckOpen(table, run))
        return false;
    ClearRecordState(table);
    if (!ReportBdeResult(run, BdeGuarded([&] { return Bde().BdeInitRecord(table->Cursor, table->Record.data()); })))
        return false;
    table->NewRecord = table->RecordLoaded = true;
    return true;
}

namespace {

// After a post or an insert: a refused record is 14665, other failures the
// engine's text; a stored one stays loaded.
bool RecordStored(TScriptTable* table, TScriptContext* run, std::uint16_t rc, bool refused)
{
    if (refused) {
        ReportText(run, TextRecordNotStored);
        return false;
    }
    if (!ReportBdeResult(run, rc))
        return false;
    table->NewRecord = false;
    table->RecordLoaded = table->Modified = true;
    return true;
}

}  // namespace

bool ScriptTablePostRecord(TScriptTable* table, TScriptContext* run)
{
    if (!ScriptTableCheckOpen(table, run))
        return false;
    // The last argument asks the engine to release the record's lock after writing.
    const std::uint16_t rc =
        BdeGuarded([&] { return Bde().BdeModifyRecord(table->Cursor, table->Record.data(), 1); });
    const bool refused = rc == BDE_BOF || rc == BDE_EOF || rc == BDE_KEYORRECDELETED || rc == 0x2604 || rc == 0x2702;
    return RecordStored(table, run, rc, refused);
}

bool ScriptTableInsertRecord(TScriptTable* table, TScriptContext* run)
{
    if (!ScriptTableCheckOpen(table, run))
        return false;
    // With no record loaded a blank one is inserted. A record that was read from the table is
    // inserted as a second copy, with whatever fields the script has changed since.
    if (!table->RecordLoaded && !ScriptTableNewRecord(table, run))
        return false;
    const std::uint16_t rc =
        BdeGuarded([&] { return Bde().BdeInsertRecord(table->Cursor, BDE_NOLOCK, table->Record.data()); });
    return RecordStored(table, run, rc, rc == 0x2604 || rc == 0x2702);
}

// With no record loaded it returns false without a message. After a deletion the buffer is
// cleared, so a second call does nothing until another record is read.
bool ScriptTableDeleteRecord(TScriptTable* table, TScriptContext* run)
{
    if (!ScriptTableCheckOpen(table, run) || !table->RecordLoaded)
        return false;
    const std::uint16_t rc = BdeGuarded([&] { return Bde().BdeDeleteRecord(table->Cursor, table->Record.data()); });
    if (!ReportBdeResult(run, rc))
        return false;
    ClearRecordState(table);
    table->Modified = true;
    return true;
}

bool ScriptTableRecordCount(TScriptTable* table, TScriptContext* run, std::uint32_t& count)
{
    count = 0;
    if (!ScriptTableCheckOpen(table, run))
        return false;
    // Asks for the exact count, not an estimate; on failure count may be relied on only together
    // with the false result.
    return ReportBdeResult(run, BdeGuarded([&] { return Bde().BdeGetExactRecordCount(table->Cursor, &count); }));
}

bool ScriptTableSetFieldByName(TScriptTable* table, TScriptContext* run, const ShortStr& name,
                               const ValueBuffer& value, ValueType type)
{
    if (!ScriptTableCheckOpen(table, run))
        return false;
    const BdeFieldDesc* field = nullptr;
    if (ScriptTableFieldByName(table, run, name, field) == 0) {
        ReportScriptTableMessage(run, TextFieldNotFound, UpperShort(name));
        return false;
    }
    // Lets a script set fields on a fresh table object and then insert: the first assignment
    // starts a new record, the following ones fill the same buffer.
    if (!table->RecordLoaded && !ScriptTableNewRecord(table, run))
        return false;
    if (ScriptTableSetFieldValue(table, run, *field, value, type))
        return true;
    if (run != nullptr)
        ReportCompileError(run, ShortStr(LoadResString(TextValueRefused).Str() + ": " + UpperShort(name).Str()));
    return false;
}

// ---- searches ---------------------------------------------------------------------

bool ScriptTableFindKey(TScriptTable* table, TScriptContext* run, const ShortStr& name, const ValueBuffer& value,
                        ValueType type, bool& found)
{
    found = false;
    if (!ScriptTableCheckOpen(table, run))
        return false;
    const BdeFieldDesc* field = nullptr;
    if (ScriptTableFieldByName(table, run, name, field) == 0) {
        ReportScriptTableMessage(run, TextFieldNotFound, UpperShort(name));
        return false;
    }
    // The key is built in a buffer of its own: the current record stays.
    std::vector<std::uint8_t> key(table->Record.size(), 0);
    if (!ReportBdeResult(run, BdeGuarded([&] { return Bde().BdeInitRecord(table->Cursor, key.data()); })))
        return false;
    // ScriptTableSetFieldValue writes to table->Record, so the key buffer takes its place for one
    // call. Both the swap back and the restored Modified must come before the early return, or a
    // refused value would leave the key as the current record.
    key.swap(table->Record);
    const bool modified = table->Modified;
    const bool written = ScriptTableSetFieldValue(table, run, *field, value, type);
    table->Modified = modified;
    key.swap(table->Record);
    if (!written)
        return false;
    // Searches in the active index for an exact key. The engine stops just before the match, which
    // is why ScriptTableNext below is what loads the record.
    const std::uint16_t rc =
        BdeGuarded([&] { return Bde().BdeSetToKey(table->Cursor, BDE_KEY_EQ, 0, 0, 0, key.data()); });
    // A missing key is a successful search: true is returned with found still false.
    if (rc == BDE_RECNOTFOUND)
        return true;
    if (rc == 0x2A0C || rc == BDE_NOSUCHINDEX) {
        ReportText(run, TextNoKeyIndex);
        return false;
    }
    if (!ReportBdeResult(run, rc))
        return false;
    bool read = false;
    if (!ScriptTableNext(table, run, read))
        return false;
    found = true;
    return true;
}

// For dBASE the index is a tag in the MDX file beside the table; for other drivers its name is
// enough.
bool ScriptTableSwitchIndex(TScriptTable* table, TScriptContext* run, const ShortStr& name)
{
    if (!ScriptTableCheckOpen(table, run))
        return false;
    const std::string index = name.Str().substr(0, BDE_MAXPATH);
    std::uint16_t rc;
    if (table->IsDbase()) {
        ShortStr mdx;
        ForceFileExt(ShortStr(table->FullName), ShortStr("MDX"), mdx);
        const std::string file = mdx.Str();
        rc = BdeGuarded([&] { return Bde().BdeSwitchToIndex(table->Cursor, file.c_str(), index.c_str(), 0, 0); });
    } else {
        rc = BdeGuarded([&] { return Bde().BdeSwitchToIndex(table->Cursor, index.c_str(), nullptr, 0, 0); });
    }
    if (rc == BDE_NOSUCHINDEX) {
        ReportText(run, TextNoSuchIndex);
        return false;
    }
    if (rc == BDE_INDEXOUTOFDATE) {
        ReportText(run, TextIndexOutOfDate);
        return false;
    }
    // The buffer no longer belongs to a position in the new order, so the script must move and
    // read again before using fields.
    ClearRecordState(table);
    return ReportBdeResult(run, rc);
}

namespace {

// Relies on condition.Field having been set by ScriptTableFindFirst. A field that cannot be read,
// or whose type differs from the condition's, fails the condition, even for ConditionNotEqual.
bool ConditionHolds(TScriptTable* table, TScriptContext* run, const TFieldCondition& condition)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    const auto* field = static_cast<const BdeFieldDesc*>(condition.Field);
    if (field == nullptr || !ScriptTableFieldValue(table, run, *field, value, type) || type != condition.Type)
        return false;
    bool equal;
    if (type == TypeString && condition.Kind == ConditionMatches) {
        const ShortStr& mask = condition.Value.Text;
        const ShortStr& text = value.Text;
        // The star may be on either side: a condition of AB* finds the text ABC, and a stored AB*
        // is found by the condition ABC. If both have one, the condition's is the mask. With no
        // star the texts must be equal.
        if (mask.View().find('*') != std::string_view::npos)
            equal = MatchMaskListCase(text, mask, false) != 0;
        else if (text.View().find('*') != std::string_view::npos)
            equal = MatchMaskListCase(mask, text, false) != 0;
        else
            equal = text == mask;
    } else {
        // ConditionMatches on anything but text ends up here and means plain equality.
        equal = CompareTypedValues(value, condition.Value, type, false) == 0;
    }
    return condition.Kind == ConditionNotEqual ? !equal : equal;
}

}  // namespace

// Reads the table from its start in the current order until a record meets the conditions
// together. Position counts from 1, so a hit on the third record gives 3, and the cursor and
// buffer stay on it. True with position 0 means that none matched.
bool ScriptTableFindFirst(TScriptTable* table, TScriptContext* run, TItemCollection* conditions,
                          std::uint32_t& position)
{
    position = 0;
    if (!ScriptTableCheckOpen(table, run))
        return false;
    if (conditions == nullptr || conditions->Count == 0) {
        ReportText(run, TextNoConditions);
        return false;
    }
    // Resolved once, so the loop does no name lookups. The results are stored in the caller's
    // conditions, and Field points into this table's layout, so it is valid only until that is
    // reloaded.
    for (std::int32_t i = 0; i < conditions->Count; ++i) {
        auto* condition = static_cast<TFieldCondition*>(conditions->ItemAt(i));
        const BdeFieldDesc* field = nullptr;
        condition->FieldNumber = ScriptTableFieldByName(table, run, condition->FieldName, field);
        condition->Field = field;
        if (field == nullptr) {
            ReportScriptTableMessage(run, TextFieldNotFound, condition->FieldName);
            return false;
        }
    }
    if (!ScriptTableFirst(table, run))
        return false;
    for (std::uint32_t count = 1;; ++count) {
        bool read = false;
        if (!ScriptTableNext(table, run, read))
            return false;
        if (!read)
            return true;
        bool all = true;
        // Stops at the first condition that fails, which saves reading the remaining fields of the
        // record.
        for (std::int32_t i = 0; all && i < conditions->Count; ++i)
            all = ConditionHolds(table, run, *static_cast<TFieldCondition*>(conditions->ItemAt(i)));
        if (all) {
            position = count;
            return true;
        }
    }
}

// ---- take-over, clones and queries -----------------------------------------------

void ScriptTableTakeOver(TScriptTable* table, TScriptTable* other)
{
    // The own cursor has to be closed first, since the next line overwrites its handle.
    table->Close();
    table->Cursor = other->Cursor;
    table->FullName = other->FullName;
    table->CodePageMode = other->CodePageMode;
    const bool modified = other->Modified;
    // Ownership passes here: with its handle at zero, the other table will not close the cursor
    // when it is destroyed.
    other->Cursor = 0;
    other->FullName.clear();
    other->Record.clear();
    other->Fields.clear();
    other->Props = BdeCursorProps{};
    other->NewRecord = other->RecordLoaded = false;
    other->Modified = false;
    // The layout is read afresh from the cursor, not copied, so no record is loaded afterwards
    // even if the other table had one.
    if (table->Cursor != 0 && !ScriptTableLoadLayout(table, nullptr))
        table->Close();
    table->Modified = modified;
}

// Gives a second cursor on the same table with a record buffer of its own, so moving in one does
// not move the other. A null or closed source yields a closed temporary table, not a failure.
TScriptTable* CloneScriptTable(TScriptContext* run, TScriptTable* source)
{
    TScriptTable* table = CreateScriptTable(TemporaryObjectName);
    if (table == nullptr)
        return nullptr;
    if (run != nullptr && !RegisterTemporaryObject(run, table)) {
        DisposeObject(table);
        return nullptr;
    }
    bool ok = true;
    if (source != nullptr && source->IsOpen()) {
        hBdeCur cursor = 0;
        ok = ReportBdeResult(run, BdeGuarded([&] { return Bde().BdeCloneCursor(source->Cursor, 0, 1, &cursor); }));
        if (ok) {
            table->Cursor = cursor;
            table->FullName = source->FullName;
            table->CodePageMode = source->CodePageMode;
            ok = ScriptTableLoadLayout(table, run);
        }
    }
    if (!ok) {
        // Detached before it is disposed of, so that the run does not keep a pointer to a deleted
        // object.
        if (run != nullptr)
            DetachTemporaryObject(run, table);
        DisposeObject(table);
        return nullptr;
    }
    return table;
}

// A temporary result, or one left without a name, takes the name the engine gave it; an ordinary
// table keeps its full path.
void ScriptTableNameResult(TScriptTable* table)
{
    if (table->IsOpen() && (ScriptTableIsTemporary(table) || table->FullName.empty()))
        table->FullName = table->Props.tableName;
}

// Takes ownership of sql and frees it on each way out, the early failures included, so the caller
// must not use it afterwards. The result is registered with the run as a temporary object, which
// lets Assign move it into a script variable.
TScriptTable* OpenScriptTableQuery(TScriptContext* run, char* sql)
{
    TScriptTable* table = CreateScriptTable(TemporaryObjectName);
    if (table == nullptr) {
        CStrFree(sql);
        return nullptr;
    }
    if (run != nullptr && !RegisterTemporaryObject(run, table)) {
        DisposeObject(table);
        CStrFree(sql);
        return nullptr;
    }
    bool ok;
    if (!ScriptDatabaseReady()) {
        ReportText(run, TextScriptDatabaseClosed);
        ok = false;
    } else {
        ok = ScriptTableExecSql(table, run, sql);
    }
    // Freed only after the query has run, as ScriptTableExecSql reads the text.
    CStrFree(sql);
    if (!ok) {
        if (run != nullptr)
            DetachTemporaryObject(run, table);
        DisposeObject(table);
        return nullptr;
    }
    ScriptTableNameResult(table);
    return table;
}
