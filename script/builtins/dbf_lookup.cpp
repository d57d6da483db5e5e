// The DBF lookup list: the file opened read-only as a work table.
#include "script/builtins/dbf_lookup.h"

#include <memory>

#include "accounting/typed_value.h"
#include "script/builtins/work_table.h"
#include "core/root_object.h"

TDbfLookupHost DbfLookupHost;

bool LookupDbfValue(TWindowBase* owner, ShortStr& result, const ShortStr& title, const ShortStr& fieldName,
                    const ShortStr& fileName)
{
    std::unique_ptr<TWorkTable, void (*)(TWorkTable*)> table(CreateWorkTable("DbfLookup"),
                                                            [](TWorkTable* t) { DisposeObject(t); });
    if (table == nullptr || !table->OpenExisting(fileName))
        return false;
    // The list comes from the record list windows; unbound, nothing can
    // be chosen.
    if (!DbfLookupHost.ChooseRow)
        return false;
    const std::int32_t row = DbfLookupHost.ChooseRow(owner, *table, title);
    if (row < 0)
        return true;
    const std::unique_ptr<TFieldRecord> record = table->ReadRowAt(row);
    if (record == nullptr)
        return false;
    const ShortStr name = ExchangeFieldName(fieldName);
    ValueType kind = TypeNone;
    for (const TExchangeField& column : table->Columns())
        if (column.Name.View() == name.View())
            kind = column.Kind;
    // A field the file does not have leaves the text as it was.
    if (kind == TypeNone)
        return true;
    ValueBuffer value;
    record->GetValue(name, value, kind);
    ValueToText(value, kind, result);
    return true;
}
