// The work table object and its members.
#include "script/builtins/work_table.h"

#include <windows.h>

#include <array>
#include <cmath>
#include <utility>

#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/argument_forms.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/database_forms.h"
#include "script/builtins/object_properties.h"
#include "script/builtins/script_table.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/name_items.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

namespace {

// The file a new field or a deleted row is written to before it replaces
// the table's own.
const ShortStr RewriteName("__DELDBF.DBF");
// Sort names of the in-place sort: dBASE field names.
constexpr std::size_t SortNameLimit = 10;
// The in-place sort ignores names after the first 32 without a message.
constexpr std::size_t MaxSortNames = 32;

void Report(TScriptContext* run, std::uint16_t id, const ShortStr& more = {})
{
    ReportScriptTableMessage(run, id, more);
}

ShortStr NumberText(long double number)
{
    ValueBuffer value;
    value.SetNumber(number);
    ShortStr text;
    ValueToText(value, TypeNumber, text);
    return text;
}

// Row numbers as the script gives them, kept inside 32 bits.
std::int32_t RowOfNumber(long double number)
{
    // The negated test also catches NaN, for which every comparison is false; it ends at the lower
    // bound and does not reach lround.
    if (!(number >= -2147483647.0L))
        return -2147483647;
    if (number > 2147483647.0L)
        return 2147483647;
    // Halves round away from zero, so 2.5 means row 3.
    return std::int32_t(std::lround(double(number)));
}

}  // namespace

// Closing here means a changed current row is still appended when the object goes away. That write
// may throw, hence the noexcept(false).
TWorkTable::~TWorkTable() noexcept(false) { CloseFile(); }

namespace {

// A relative name lies in the DBF work folder; ".DBF" when none is given.
ShortStr WorkTablePath(const ShortStr& written)
{
    ShortStr name;
    DefaultFileExt(written, ShortStr("DBF"), name);
    if (!IsAbsolutePath(name)) {
        ShortStr folder;
        FormDbfWorkFolder(folder);
        // The two parts are joined as they are, so the folder text has to bring its own trailing
        // separator.
        name = ShortStr(folder.Str() + name.Str());
    }
    return name;
}

}  // namespace

bool TWorkTable::OpenExisting(const ShortStr& written)
{
    // The old file is closed before the new one is checked, so a failed open leaves the object
    // closed.
    CloseFile();
    const ShortStr name = WorkTablePath(written);
    const hBdeDb database = ScriptDatabaseHandle();
    if (database == 0 || GetFileAttributesA(name.Str().c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    auto table = std::make_unique<TExchangeTable>(database, name, TExchangeTable::kReadOnly);
    // The new table stays in a local pointer until Prepare succeeds; on failure it is destroyed
    // and IsOpen stays false.
    if (table->Failed || !table->Prepare())
        return false;
    Table = std::move(table);
    return true;
}

bool TWorkTable::OpenFile(TScriptContext* run, const ShortStr& written, bool create)
{
    CloseFile();
    const ShortStr name = WorkTablePath(written);
    const hBdeDb database = ScriptDatabaseHandle();
    if (database != 0) {
        auto table = std::make_unique<TExchangeTable>(
            database, name, create ? TExchangeTable::kCreateAnew : TExchangeTable::kCreateWhenMissing);
        // A new file takes its fields from the first SetField: the engine
        // makes no file without them.
        table->Prepare();
        // The table is kept whatever Prepare answered. IsOpen can therefore be true while there is
        // no file yet; SetField calls Prepare again once it has added a field.
        Table = std::move(table);
    }
    if (SqlTraceEnabled())
        TraceSqlLine(run, ("Open: \"" + name.Str() + "\"").c_str());
    return true;
}

bool TWorkTable::CloseFile()
{
    // A changed row is added as a new row, even when it was read from an existing one. To change a
    // row in its place, StoreRow has to be called before closing.
    if (Table != nullptr && Current != nullptr && Current->ValuesChanged)
        Table->AppendRow(*Current);
    // The record is released while the table that made it still exists.
    DropCurrent();
    Table.reset();
    ModifiedFlag = false;
    return true;
}

// Nothing is saved here: a caller that needs the unsaved values must append or store them first.
void TWorkTable::DropCurrent() { Current.reset(); }

bool TWorkTable::CheckOpen(TScriptContext* run)
{
    // Callers of this check tell the script about a closed table, whereas ReadNext, AppendRow,
    // StoreRow and GoToRow test Table themselves and fail without a message.
    if (Table != nullptr)
        return true;
    Report(run, TextTableNotOpen);
    return false;
}

bool TWorkTable::ReadNext(TScriptContext* run)
{
    if (Table == nullptr)
        return false;
    // Unsaved changes are discarded by moving on, and after a failed read there is no current row
    // at all.
    DropCurrent();
    Current.reset(Table->NextRow());
    if (Current == nullptr) {
        Report(run, TextRecordNotRead);
        return false;
    }
    return true;
}

bool TWorkTable::AppendRow(TScriptContext* run)
{
    if (Table == nullptr || Current == nullptr)
        return false;
    // Set before the write, so a failed append marks the table as modified too. Current is kept
    // afterwards, and the next SetField goes on with the same record.
    ModifiedFlag = true;
    if (Table->AppendRow(*Current))
        return true;
    Report(run, TextRecordNotStored);
    return false;
}

bool TWorkTable::StoreRow(TScriptContext* run)
{
    if (Table == nullptr || Current == nullptr)
        return false;
    ModifiedFlag = true;
    if (Table->UpdateRow(*Current))
        return true;
    Report(run, TextRecordNotStored);
    return false;
}

bool TWorkTable::SetField(TScriptContext* run, const ShortStr& name, const ValueBuffer& value, ValueType type,
                          std::uint8_t width, std::uint8_t decimals)
{
    // Without a file (no DBF folder) the value would be lost unseen.
    if (!CheckOpen(run))
        return false;
    // TypeNone stands for a field the table does not have. A known field of another type is
    // refused before the file or the record is touched.
    const ValueType known = Table->FieldKind(name);
    if (known != TypeNone && known != type) {
        if (run != nullptr)
            ReportUnexpectedToken(run);
        return false;
    }
    if (known == TypeNone) {
        // A file with fields is written anew with the new one (its rows
        // kept); a missing one is made with it.
        const bool hadFile = Table->Prepare();
        // The field is added to the list first, then the file follows. The -1 tells RewriteFile to
        // leave out no row, where DeleteRow passes the index of one. The last FindField confirms
        // that the field really arrived. Width and decimals count only here; for a known field
        // they are ignored.
        if (!Table->AddField(name, type, decimals, width) ||
            !(hadFile ? Table->RewriteFile(RewriteName, -1) : Table->Prepare()) || Table->FindField(name) == nullptr) {
            Report(run, TextFieldNotFound, UpperShort(name));
            return false;
        }
    }
    // The first field set without a current row starts a blank record, so a series of SetField
    // calls fills one row that AppendRow or CloseFile then writes.
    if (Current == nullptr)
        Current.reset(Table->NewBlankRecord());
    ModifiedFlag = true;
    return Current->SetValue(name, value, type);
}

bool TWorkTable::ReadCurrent(TScriptContext* run)
{
    if (Current != nullptr)
        return true;
    // Table is used without a test, so callers must have passed CheckOpen before.
    Current.reset(Table->NextRow());
    if (Current != nullptr)
        return true;
    Report(run, TextNoRowToRead);
    return false;
}

bool TWorkTable::FieldValue(TScriptContext* run, const ShortStr& written, ValueBuffer& value, ValueType& type)
{
    // Reset first, so each failure below leaves an empty value of TypeNone.
    value.Clear();
    type = TypeNone;
    if (!CheckOpen(run) || !ReadCurrent(run))
        return false;
    // The converted name is used for the lookup, the message and the read alike.
    const ShortStr name = ExchangeFieldName(written);
    const ValueType kind = Table->FieldKind(name);
    if (kind == TypeNone) {
        Report(run, TextFieldNotFound, name);
        return false;
    }
    Current->GetValue(name, value, kind);
    type = kind;
    return true;
}

bool TWorkTable::GoToRow(TScriptContext* run, long double number)
{
    if (Table == nullptr)
        return false;
    // The script counts rows from 1 and SetRow from 0: 3 goes in as 2, while 1, 0 and -5 all go in
    // as 0.
    const std::int32_t number1 = RowOfNumber(number);
    // the counter may stand after the last row (where a full read leaves it);
    // only what the table itself refuses is out of range
    if (!Table->SetRow(number1 < 1 ? 0 : number1 - 1)) {
        // The message shows the number as the script gave it, before rounding and clamping.
        Report(run, TextNoSuchRow, NumberText(number));
        return false;
    }
    // a record built or changed and not yet stored stays for Close to append;
    // a row only read gives way to the row gone to
    if (Current != nullptr && !Current->ValuesChanged)
        DropCurrent();
    return true;
}

bool TWorkTable::Sort(TScriptContext* run, const std::vector<ShortStr>& names)
{
    ModifiedFlag = true;
    if (Table == nullptr)
        return false;
    if (ScriptDatabaseUsable()) {
        // The name must be taken before closing, because FileName is empty without a table.
        // CloseFile also appends a changed current row, which then takes part in the sort.
        const ShortStr name = FileName();
        CloseFile();
        // The sorter opens the same file by its name, so this object has let go of it first.
        TScriptTable* sorter = CreateScriptTable("TempSQLDb");
        bool ok = sorter != nullptr && ScriptTableOpenFile(sorter, run, name.Str(), "DBASE", {}) &&
                  ScriptTableSort(sorter, run, names);
        DisposeObject(sorter);
        // Reopened whether or not the sort worked, so the object gets its file back. The create
        // argument must be false, as true would make the file anew and lose the rows.
        OpenFile(run, name, false);
        // CloseFile has cleared the flag in between, so it is set a second time.
        ModifiedFlag = true;
        // OpenFile answers true even without a table, hence the direct test of Table.
        return ok && Table != nullptr;
    }
    std::vector<ShortStr> fields;
    for (const ShortStr& written : names) {
        if (fields.size() == MaxSortNames)
            break;
        // Upper-cased, then cut to 10 characters: "customer_name" is looked up as "CUSTOMER_N".
        const ShortStr name(UpperShort(written).View().substr(0, SortNameLimit));
        if (Table->FindField(name) == nullptr) {
            // An unknown name ends the call before any row has moved.
            Report(run, TextFieldNotFound, name);
            return false;
        }
        fields.push_back(name);
    }
    // The sort changes row positions, so the current row is dropped, along with any unsaved
    // values.
    DropCurrent();
    // The second argument is the index of the last sort field: three names pass 2, an empty list
    // passes -1.
    if (Table->SortRows(fields, int(fields.size()) - 1))
        return true;
    Report(run, TextSortFailed);
    return false;
}

bool TWorkTable::DeleteRow(TScriptContext* run, long double number)
{
    ModifiedFlag = true;
    if (!CheckOpen(run))
        return false;
    const std::int32_t row = RowOfNumber(number);
    // Unlike GoToRow, this does not clamp: row 0 or a row past the end is refused, so a wrong
    // number cannot delete the first row.
    if (row < 1 || row > Table->RowCount()) {
        Report(run, TextNoSuchRow, NumberText(number));
        return false;
    }
    DropCurrent();
    // RewriteFile takes the 0-based row to leave out, so row 1 passes 0. The range test above
    // keeps this from becoming -1, which would keep all rows.
    if (Table->RewriteFile(RewriteName, row - 1))
        return true;
    Report(run, TextRowNotDeleted);
    return false;
}

std::vector<TExchangeField> TWorkTable::FieldList() const
{
    return Table != nullptr ? Table->FieldInfoList() : std::vector<TExchangeField>();
}

bool TWorkTable::RowValues(std::int32_t row, TDbRecordValues& values)
{
    values.clear();
    if (Table == nullptr || row < 0 || row >= Table->RowCount())
        return false;
    // The record being edited gives way to the requested row without being saved.
    DropCurrent();
    if (!Table->SetRow(row))
        return false;
    // SetRow only moves the counter; this read fetches the row and makes it current, which
    // WriteRowValues relies on.
    Current.reset(Table->NextRow());
    if (Current == nullptr)
        return false;
    for (const TExchangeField& field : Table->FieldInfoList()) {
        ValueBuffer value;
        Current->GetValue(field.Name, value, field.Kind);
        TTypedValuePtr item(TTypedValue::Create(field.Name.View(), field.Kind));
        // A failure here leaves the fields collected so far in values, so a caller must not use
        // them after false.
        if (item == nullptr || !item->SetValue(value, field.Kind))
            return false;
        values.push_back(std::move(item));
    }
    return true;
}

bool TWorkTable::WriteRowValues(std::int32_t row, const TDbRecordValues& values)
{
    if (Table == nullptr)
        return false;
    if (row >= 0) {
        // RowValues is called for its side effect of making the row current. The values are thrown
        // away, but fields missing from the caller's list keep their stored content.
        TDbRecordValues unused;
        if (!RowValues(row, unused))
            return false;
    } else {
        DropCurrent();
        Current.reset(Table->NewRecordWithFields());
        if (Current == nullptr)
            return false;
    }
    for (const TTypedValuePtr& item : values) {
        const ShortStr name(item->NameView());
        const ValueType kind = Table->FieldKind(name);
        // Names the table does not have are skipped, while a known field with another type ends
        // the call before anything is written to the file.
        if (kind == TypeNone)
            continue;
        ValueBuffer value;
        ValueType type = TypeNone;
        item->GetValue(value, type);
        if (type != kind || !Current->SetValue(name, value, kind))
            return false;
    }
    ModifiedFlag = true;
    return row >= 0 ? Table->UpdateRow(*Current) : Table->AppendRow(*Current);
}

std::int32_t TWorkTable::RowCount() { return Table != nullptr ? Table->RowCount() : 0; }

// The table counts from 0, so the first row gives 1 and 0 is left to mean no file.
std::int32_t TWorkTable::RowNumber() const { return Table != nullptr ? Table->Row() + 1 : 0; }

ShortStr TWorkTable::FileName() const
{
    if (Table == nullptr)
        return {};
    ShortStr full;
    // One full, upper-case form lets Equals compare two tables by plain text.
    ExpandPath(Table->TableName, full);
    return UpperShort(full);
}

bool TWorkTable::Assign(TObjectVariable* other)
{
    auto* table = dynamic_cast<TWorkTable*>(other);
    // Assigning the table to itself or assigning nothing succeeds and leaves this table as it is.
    if (table == this || other == nullptr)
        return true;
    // An open table has a single owner, so only a temporary object can hand its table over; taking
    // it from a named variable would close that variable's table.
    if (table != nullptr && table->NameView() == TemporaryObjectName)
        return Adopt(other);
    ReportMessageNoModule(LoadResString(TextTableNotAssignable));
    return false;
}

bool TWorkTable::Adopt(TObjectVariable* other)
{
    auto* table = dynamic_cast<TWorkTable*>(other);
    if (table == nullptr || table == this)
        return true;
    // This object's own changed row is saved before its table is replaced.
    CloseFile();
    // The moves leave the other object without table or row, so its destructor has nothing to
    // write.
    Table = std::move(table->Table);
    Current = std::move(table->Current);
    ModifiedFlag = table->ModifiedFlag;
    table->ModifiedFlag = false;
    return true;
}

bool TWorkTable::Load(TScriptContext* run, void* block, int mode)
{
    return OpenFile(run, TBlock(block, 256).Text(0), mode != 0);
}

bool TWorkTable::Equals(TObjectVariable* other)
{
    auto* table = dynamic_cast<TWorkTable*>(other);
    // Both must be open: two closed tables have the same empty file name but are not equal.
    return table != nullptr && IsOpen() && table->IsOpen() && FileName() == table->FileName();
}

TWorkTable* CreateWorkTable(std::string_view name)
{
    auto* table = new (std::nothrow) TWorkTable;
    if (table == nullptr)
        return nullptr;
    if (!ConstructObjectVariable(table, name, TypeWorkTable)) {
        DisposeObject(table);
        return nullptr;
    }
    return table;
}

TWorkTable* RunWorkTable(TScriptContext* run)
{
    // The cast gives nullptr when the run has no default table or one of another class.
    return run != nullptr ? dynamic_cast<TWorkTable*>(GetDefaultTable(run->RunState)) : nullptr;
}

// ---- members ---------------------------------------------------------------------

namespace {

// The member word keys of members 1 to 15.
constexpr std::uint16_t MemberKeys[] = {1, 2, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 47};
constexpr int MemberCount = int(std::size(MemberKeys));

// Kept in static storage because ObjectTypeServices holds a pointer to the table, and the table
// one to this array, after installation.
TObjectMethod Members[MemberCount];
TObjectMethodTable MemberTable;

// The method signature has no place for a member number, so each number gets its own function.
template <int Member>
bool MemberBody(TObjectVariable* object, TScriptContext* run, void* block, TTypedValue* result)
{
    auto* table = dynamic_cast<TWorkTable*>(object);
    if (table == nullptr) {
        // Member 10 normally frees its name list in WorkTableSortFromBlock. That is not reached
        // without a table, so the list is freed here.
        if (Member == 10)
            FreeNameListArgs(block);
        return false;
    }
    return CallWorkTableMember(table, run, block, result, Member);
}

template <int... Numbers>
constexpr auto MemberBodies(std::integer_sequence<int, Numbers...>)
{
    using Body = bool (*)(TObjectVariable*, TScriptContext*, void*, TTypedValue*);
    // Numbers run from 0 to 14 and members from 1 to 15, so entry i calls member i + 1, in step
    // with MemberKeys.
    return std::array<Body, sizeof...(Numbers)>{&MemberBody<Numbers + 1>...};
}

}  // namespace

bool WorkTableSetFieldFromBlock(TWorkTable* table, TScriptContext* run, void* block)
{
    // The block holds the name at 0, the value at 256, the type byte at 512, and two 10-byte
    // numbers at 513 and 523, which end at 533.
    const TBlock b(block, 533);
    ValueBuffer value;
    b.GetValue(256, value);
    std::uint8_t width = 0, decimals = 0;
    if (!RealToByte(run, width, b.Number(513)) || !RealToByte(run, decimals, b.Number(523)))
        return false;
    return table->SetField(run, b.Text(0), value, ValueType(b.Byte(512)), width, decimals);
}

bool WorkTableSortFromBlock(TWorkTable* table, TScriptContext* run, void* block)
{
    auto* list = static_cast<TNameList*>(TBlock(block, 4).Pointer(0));
    std::vector<ShortStr> names;
    // A null list gives no names. The names are copied because the list is freed before the sort
    // starts.
    for (std::int32_t i = 0; list != nullptr && i < list->Count; ++i)
        names.emplace_back(list->At(i)->View());
    FreeNameListArgs(block);
    return table->Sort(run, names);
}

bool CallWorkTableMember(TWorkTable* table, TScriptContext* run, void* block, TTypedValue* result, int member)
{
    switch (member) {
    case 1:
        return table->ReadNext(run);
    case 2:
        return table->AppendRow(run);
    case 3:
    case 4:
        // Both members share one block form: 3 passes mode 0 and opens, 4 passes 1 and creates.
        return table->Load(run, block, member == 4);
    case 5:
        return table->CloseFile();
    case 6:
        return WorkTableSetFieldFromBlock(table, run, block);
    case 7: {
        ValueBuffer value;
        ValueType type = TypeNone;
        // The result is stored only when the field was read, so a failed read leaves it untouched.
        return table->FieldValue(run, TBlock(block, 256).Text(0), value, type) && StoreMethodResult(result, value, type);
    }
    case 8:
        return table->StoreRow(run);
    case 9:
        return table->GoToRow(run, TBlock(block, 10).Number(0));
    case 10:
        return WorkTableSortFromBlock(table, run, block);
    case 11:
        return MethodAnswersNumber(result, table->RowCount());
    case 12:
        return MethodAnswersNumber(result, table->RowNumber());
    case 13:
        return MethodAnswersText(result, table->FileName());
    case 14:
        return table->DeleteRow(run, TBlock(block, 10).Number(0));
    case 15:
        return MethodAnswersLogical(result, table->Modified());
    default:
        return false;
    }
}

bool InstallWorkTableObject()
{
    static constexpr auto bodies = MemberBodies(std::make_integer_sequence<int, MemberCount>());
    for (int i = 0; i < MemberCount; ++i)
        Members[i] = TObjectMethod{MemberKeys[i], MethodForm(TypeWorkTable, i + 1), bodies[std::size_t(i)]};
    MemberTable = TObjectMethodTable{Members, std::uint16_t(MemberCount)};
    ObjectTypeServices.Methods[TypeWorkTable] = &MemberTable;
    ObjectTypeServices.Make[TypeWorkTable] = [](std::string_view name) -> TObjectVariable* {
        return CreateWorkTable(name);
    };
    return true;
}
