// A script table's record as a list of named values and back.
#include "script/builtins/script_table.h"

#include "core/day_number.h"
#include "core/day_seconds.h"
#include "core/text_ops.h"

namespace {

// Clearing is enough for numbers, texts and logicals; dates and times start from the clock. The
// hundredths are dropped, so 10:05:30 becomes 36330 seconds.
void EmptyValue(ValueType type, ValueBuffer& value)
{
    value.Clear();
    if (type == TypeDate) {
        value.SetDate(Today());
    } else if (type == TypeTime) {
        int hour = 0, minute = 0, second = 0, hundredths = 0;
        NowTimeParts(hour, minute, second, hundredths);
        value.SetTime(PartsToSeconds(hour, minute, second));
    }
}

}  // namespace

// The list is emptied first, so a closed table leaves no old values behind. A field that stops the
// loop still gives true, and only a list shorter than the table's fields shows it.
bool ScriptTableRecordToValues(TScriptTable* table, TScriptContext* run, bool blank, TDbRecordValues& values)
{
    values.clear();
    if (table == nullptr || !table->IsOpen())
        return false;
    for (const BdeFieldDesc& field : table->Fields) {
        ValueBuffer value;
        ValueType type = TypeNone;
        std::uint8_t storage = 0;
        if (blank) {
            // A blank record needs only the field descriptors, so no record has to be loaded.
            if (!BdeFieldTypeToValueType(field.fieldType, field.subType, type, storage))
                break;
            EmptyValue(type, value);
        } else if (!ScriptTableFieldValue(table, run, field, value, type)) {
            break;
        }
        TTypedValuePtr item(TTypedValue::Create(ScriptTableNormalizeName(table, field).View(), type));
        if (item == nullptr || !item->SetValue(value, type))
            break;
        values.push_back(std::move(item));
    }
    return true;
}

// Fields are matched by name, so the order of the values does not matter. Only the buffer changes;
// the caller still has to post or insert the record.
bool ScriptTableValuesToRecord(TScriptTable* table, TScriptContext* run, const TDbRecordValues& values)
{
    if (table == nullptr || !table->IsOpen())
        return false;
    for (const TTypedValuePtr& item : values) {
        const BdeFieldDesc* field = nullptr;
        if (item == nullptr || ScriptTableFieldByName(table, run, ShortStr(item->NameView()), field) == 0)
            return false;
        ValueBuffer value;
        ValueType type = TypeNone;
        item->GetValue(value, type);
        if (!ScriptTableSetFieldValue(table, run, *field, value, type))
            return false;
    }
    return true;
}
