// The script's view of the script table: its 33 methods, the functions that
// make script tables or ask about the script database, and the object class.
#include "script/builtins/script_table_methods.h"

#include <array>
#include <cmath>
#include <utility>

#include "accounting/typed_value.h"
#include "core/short_str.h"
#include "core/text_ops.h"
#include "script/builtins/argument_forms.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/database_forms.h"
#include "script/builtins/script_table.h"
#include "script/builtins/table_list_forms.h"
#include "script/runtime/name_items.h"
#include "script/runtime/run_context.h"

namespace {

// Method word keys in the order of the method numbers 1 to 33.
constexpr std::uint16_t MethodKeys[] = {1,  2,  13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 26, 31, 32, 33, 34,
                                        35, 36, 9,  37, 38, 39, 40, 41, 42, 45, 47, 48, 49, 50, 51, 54};
// Taken from the key list, so the method table, the bodies and the range check in
// ScriptTableMethodKey all grow together when a key is added.
constexpr int MethodCountOfTable = int(std::size(MethodKeys));

// Static storage, because the registered method table keeps a pointer into this array after
// InstallScriptTableObject returns.
TObjectMethod Methods[MethodCountOfTable];
TObjectMethodTable MethodTable;

// The result takes the type first and then the value, so SetValue meets a result already of that
// type. False when the caller passed no result.
bool Store(TTypedValue* result, const ValueBuffer& value, ValueType type)
{
    if (result == nullptr)
        return false;
    TypedValueSetType(*result, type);
    return result->SetValue(value, type);
}

bool StoreNumber(TTypedValue* result, long double x)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    return AnswerNumber(value, type, x) && Store(result, value, type);
}

bool StoreLogical(TTypedValue* result, bool flag)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    return AnswerLogical(value, type, flag) && Store(result, value, type);
}

bool StoreText(TTypedValue* result, const ShortStr& text)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    return AnswerText(value, type, text) && Store(result, value, type);
}

// The field of the name in the block, or 14660.
const BdeFieldDesc* NamedField(TScriptTable* table, TScriptContext* run, const ShortStr& name)
{
    const BdeFieldDesc* field = nullptr;
    // The lookup answers 0 for an unknown name and leaves the pointer null. Callers therefore test
    // only the returned pointer, and the message has already been given by then.
    if (ScriptTableFieldByName(table, run, name, field) == 0)
        ReportScriptTableMessage(run, TextFieldNotFound, UpperShort(name));
    return field;
}

// Methods that skip the open check in Call: 3 and 4 open or create the table, 5 closes it, 18 runs
// SQL, and 12, 19, 28 and 31 need only the object itself. A new method that can run without a
// cursor has to be added here.
bool WorksClosed(int method)
{
    return method == 3 || method == 4 || method == 5 || method == 12 || method == 18 || method == 19 || method == 28 ||
           method == 31;
}

// For the exits taken before a method's own case runs. Methods 4, 10 and 33 receive lists through
// the block, and these would otherwise stay allocated.
void FreeBlockLists(int method, void* block)
{
    if (block == nullptr)
        return;
    if (method == 10)
        FreeNameListArgs(block);
    else if (method == 33)
        FreeConditionArgs(block);
    else if (method == 4)
        FreeCreateTableArgs(block);
}

// The number selects the case and also the layout of the block, so the offsets read here must
// agree with the argument form that InstallScriptTableObject registers for the same number.
bool Call(TScriptTable* table, TScriptContext* run, void* block, TTypedValue* result, int method)
{
    if (!WorksClosed(method) && !ScriptTableCheckOpen(table, run)) {
        FreeBlockLists(method, block);
        return false;
    }
    const TBlock text(block, 256);
    switch (method) {
    case 1:
        return ScriptTableReread(table, run);
    case 2:
        return ScriptTableSaveAs(table, run, text.Text(0));
    case 3:
        return table->Load(run, block, 0);
    case 4:
        return table->Load(run, block, 1);
    case 5:
        return table->Close();
    // The block holds the field name in bytes 0 to 255, the value in 256 to 511 and the value's
    // type in byte 512, together 513 bytes.
    case 6: {
        const TBlock b(block, 513);
        ValueBuffer value;
        b.GetValue(256, value);
        return ScriptTableSetFieldByName(table, run, b.Text(0), value, b.Byte(512));
    }
    case 7: {
        const BdeFieldDesc* field = NamedField(table, run, text.Text(0));
        ValueBuffer value;
        ValueType type = TypeNone;
        return field != nullptr && ScriptTableFieldValue(table, run, *field, value, type) &&
               Store(result, value, type);
    }
    case 8:
        // Storing rewrites a record that was read from the table. A new record is refused here and
        // goes in through method 20.
        if (table->NewRecord || !table->RecordLoaded) {
            ReportScriptTableMessage(run, TextRecordNotStored, {});
            return false;
        }
        return ScriptTablePostRecord(table, run);
    case 9:
        return ScriptTableGoToRecord(table, run, TBlock(block, 10).Number(0));
    case 10: {
        auto* list = static_cast<TNameList*>(TBlock(block, 4).Pointer(0));
        std::vector<ShortStr> names;
        for (std::int32_t i = 0; list != nullptr && i < list->Count; ++i)
            names.emplace_back(list->At(i)->View());
        // The names were copied into the vector above, so the list can go before the sort runs. A
        // null list gives an empty vector.
        FreeNameListArgs(block);
        return ScriptTableSort(table, run, names);
    }
    case 11: {
        std::uint32_t count = 0;
        return ScriptTableRecordCount(table, run, count) && StoreNumber(result, count);
    }
    case 12:
        return StoreText(result, UpperShort(ShortStr(ScriptTableName(table))));
    case 13:
        return ScriptTableDeleteRecord(table, run);
    case 14:
    case 15: {
        bool read = false;
        // Two results are kept apart: a failed move is a run-time error, while a move that worked
        // but read no record gives the script a logical false.
        const bool ok = method == 14 ? ScriptTableNext(table, run, read) : ScriptTablePrior(table, run, read);
        if (!ok) {
            ReportScriptTableMessage(run, TextRecordNotRead, {});
            return false;
        }
        return StoreLogical(result, read);
    }
    case 16:
        return ScriptTableFirst(table, run);
    case 17:
        return ScriptTableLast(table, run);
    case 18: {
        const TBlock b(block, 4);
        char* sql = static_cast<char*>(b.Pointer(0));
        // Emptying the slot leaves this case as the one holder of the text, which is freed once
        // below whether or not the statement ran.
        b.PutPointer(0, nullptr);
        bool ok = false;
        if (!ScriptDatabaseReady())
            ReportScriptTableMessage(run, TextScriptDatabaseClosed, {});
        else
            ok = ScriptTableExecSql(table, run, sql);
        CStrFree(sql);
        // Only a successful statement may rename the table after its cursor; after a failure the
        // name stays as it was.
        if (ok)
            ScriptTableNameResult(table);
        return ok;
    }
    case 19:
        return StoreLogical(result, ScriptTableIsTemporary(table));
    case 20:
        return ScriptTableInsertRecord(table, run);
    case 21:
        return StoreNumber(result, ScriptTableFieldCount(table));
    case 22: {
        const long double n = TBlock(block, 10).Number(0);
        // The number is rounded, so 2.6 asks for field 3. The range test comes first to keep the
        // conversion to int in bounds; whether such a field exists is left to the lookup.
        const BdeFieldDesc* field =
            n > 0 && n < 65536 ? ScriptTableFieldByNumber(table, int(roundl(n))) : nullptr;
        if (field == nullptr) {
            ReportScriptTableMessage(run, TextNoFieldNumber, {});
            return false;
        }
        return StoreText(result, ScriptTableNormalizeName(table, *field));
    }
    case 23: {
        // The name fills bytes 0 to 255, followed by one byte each for type, width and decimals at
        // 256, 257 and 258.
        const TBlock b(block, 259);
        return ScriptTableAddField(table, run, b.Text(0), b.Byte(256), b.Byte(257), b.Byte(258));
    }
    case 24:
        return ScriptTableDropField(table, run, text.Text(0));
    case 25: {
        const BdeFieldDesc* field = NamedField(table, run, text.Text(0));
        return field != nullptr && StoreNumber(result, ScriptTableFieldWidth(table, *field));
    }
    case 26: {
        const BdeFieldDesc* field = NamedField(table, run, text.Text(0));
        return field != nullptr && StoreText(result, ScriptTableFieldTypeName(*field));
    }
    case 27:
        return ScriptTablePack(table, run);
    case 28:
        return StoreLogical(result, table->Modified);
    case 29:
        return ScriptTableSwitchIndex(table, run, text.Text(0));
    case 30: {
        // Same layout as method 6. A key that is not there is no error: the call succeeds and the
        // script gets false.
        const TBlock b(block, 513);
        ValueBuffer value;
        b.GetValue(256, value);
        bool found = false;
        return ScriptTableFindKey(table, run, b.Text(0), value, b.Byte(512), found) && StoreLogical(result, found);
    }
    case 31:
        // Sets only a member of the object, so it works on a closed table too. An unknown word
        // selects ANSI and still counts as success.
        table->CodePageMode = CodePageModeFromText(text.Text(0));
        return true;
    case 32: {
        const BdeFieldDesc* field = NamedField(table, run, text.Text(0));
        return field != nullptr && StoreNumber(result, field->units2);
    }
    case 33: {
        auto* list = static_cast<TItemCollection*>(TBlock(block, 4).Pointer(0));
        std::uint32_t position = 0;
        const bool ok = ScriptTableFindFirst(table, run, list, position);
        // The conditions are freed after the search, whatever its outcome. Position 0, meaning no
        // match, is stored as an ordinary number.
        FreeConditionArgs(block);
        return ok && StoreNumber(result, position);
    }
    default:
        return false;
    }
}

// The method table holds plain function pointers that are not told their number, so each number
// gets its own instance that passes it on to Call. An object that is null or of another class ends
// the call, after its argument lists are freed.
template <int Method>
bool MethodBody(TObjectVariable* object, TScriptContext* run, void* block, TTypedValue* result)
{
    auto* table = dynamic_cast<TScriptTable*>(object);
    if (table == nullptr) {
        FreeBlockLists(Method, block);
        return false;
    }
    return Call(table, run, block, result, Method);
}

template <int... Numbers>
constexpr auto MethodBodies(std::integer_sequence<int, Numbers...>)
{
    using Body = bool (*)(TObjectVariable*, TScriptContext*, void*, TTypedValue*);
    // The sequence starts at 0 and methods at 1, so element 0 runs method 1 and element 32 runs
    // method 33.
    return std::array<Body, sizeof...(Numbers)>{&MethodBody<Numbers + 1>...};
}

// Clears the value before the null test, so a failed open, query or clone leaves an empty value
// without a type.
bool Answer(TScriptTable* table, ValueBuffer& value, ValueType& type)
{
    value.Clear();
    type = TypeNone;
    if (table == nullptr)
        return false;
    value.SetObject(table);
    type = TypeScriptTable;
    return true;
}

bool MakeTable(TScriptContext* run, void* block, ValueBuffer& value, ValueType& type, int mode)
{
    value.Clear();
    type = TypeNone;
    TObjectVariable* object = CreateTemporaryObject(run, block, mode, TypeScriptTable);
    // When no object comes back from a create, the field list is still in the block and is
    // released here.
    if (object == nullptr && mode == 1)
        FreeCreateTableArgs(block);
    return Answer(dynamic_cast<TScriptTable*>(object), value, type);
}

}  // namespace

int ScriptTableMethodKey(int method)
{
    // Method 20, for example, reads index 19 and gives key 9.
    return method >= 1 && method <= MethodCountOfTable ? MethodKeys[method - 1] : 0;
}

// Key, form and body of an entry all come from the same index, so the order of MethodKeys must
// follow the case numbers in Call; moving one key would attach a word to another method.
bool InstallScriptTableObject()
{
    static constexpr auto bodies = MethodBodies(std::make_integer_sequence<int, MethodCountOfTable>());
    for (int i = 0; i < MethodCountOfTable; ++i)
        Methods[i] = TObjectMethod{MethodKeys[i], MethodForm(TypeScriptTable, i + 1), bodies[std::size_t(i)]};
    MethodTable = TObjectMethodTable{Methods, std::uint16_t(MethodCountOfTable)};
    ObjectTypeServices.Methods[TypeScriptTable] = &MethodTable;
    ObjectTypeServices.Make[TypeScriptTable] = [](std::string_view name) -> TObjectVariable* {
        return CreateScriptTable(name);
    };
    return true;
}

LV_FUNCTION(FnOpenScriptTable) { return MakeTable(run, block, value, type, 0); }
LV_FUNCTION(FnCreateScriptTable) { return MakeTable(run, block, value, type, 1); }

LV_FUNCTION(FnScriptTableQuery)
{
    const TBlock b(block, 4);
    char* sql = static_cast<char*>(b.Pointer(0));
    // The text is not freed here: its pointer goes on to OpenScriptTableQuery, and the block no
    // longer refers to it.
    b.PutPointer(0, nullptr);
    return Answer(OpenScriptTableQuery(run, sql), value, type);
}

LV_FUNCTION(FnScriptDatabaseUsable)
{
    (void)run;
    (void)block;
    return AnswerLogical(value, type, ScriptDatabaseUsable());
}

LV_FUNCTION(FnCloneScriptTable)
{
    auto* source = static_cast<TObjectVariable*>(TBlock(block, 4).Pointer(0));
    // The cast turns an object of another class into null, which is what CloneScriptTable then
    // receives.
    return Answer(CloneScriptTable(run, dynamic_cast<TScriptTable*>(source)), value, type);
}
