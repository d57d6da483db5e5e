// DBF files in the record list dialogs, through the dialogs' hook.
#include "script/builtins/dbf_list_views.h"

#include <memory>

#include "accounting/typed_value.h"
#include "core/path_names.h"
#include "core/root_object.h"
#include "script/builtins/record_list_spec.h"
#include "script/builtins/script_table.h"
#include "script/builtins/work_table.h"

namespace {

// Shows the rows of a table file in a list dialog, to be changed or to have one picked.
// ShowDbfFile opens a script table and LookupDbfValue a work table; both describe it in a
// TRecordListSpec and go through RunList to the dialog bound in RecordListHooks. The specification
// holds a bare table pointer, so the owning pointer in each function has to outlive the dialog.
constexpr std::uint16_t HelpDbfList = 1152, TextOkCaption = 12130, TextAcceptCaption = 12131;
constexpr std::uint32_t EditAddDeleteOnEnter = 0x0F;
constexpr int ListRows = 15;

// Lets a unique_ptr release tables through DisposeObject, so they are closed off on every early
// return.
template <class T>
struct TObjectDisposer {
    void operator()(T* object) const { DisposeObject(object); }
};
template <class T>
using TOwnedObject = std::unique_ptr<T, TObjectDisposer<T>>;

bool RunList(TRootObject* owner, TRecordListSpec& spec, int& chosen)
{
    // A width the table already supplied is kept; 0 asks for one worked out from the column.
    for (TRecordListColumn& column : spec.Columns)
        if (column.DisplayWidth == 0)
            column.DisplayWidth = ColumnDisplayWidth(column);
    spec.HelpContext = HelpDbfList;
    spec.VisibleRows = ListRows;
    // Set before the hook runs, so a dialog that leaves it alone counts as cancelled.
    chosen = -1;
    return RecordListHooks.RunDialog != nullptr && RecordListHooks.RunDialog(owner, spec, chosen);
}

}  // namespace

bool ShowDbfFile(TRootObject* owner, const ShortStr& fileName)
{
    // The list's own table writes nothing to the SQL trace; it needs the
    // script database open as a script's table does.
    TOwnedObject<TScriptTable> table(CreateScriptTable(""));
    if (table == nullptr)
        return false;
    ScriptTableSetLogging(table.get(), false);
    if (!ScriptTableOpenByName(table.get(), fileName.Str()))
        return false;
    TRecordListSpec spec;
    spec.Table = table.get();
    spec.Columns = ScriptTableFields(table.get());
    ShortStr title;
    ExtractNamePart(fileName, title);
    spec.Title = title;
    spec.Options = EditAddDeleteOnEnter;
    spec.OkCaption = TextOkCaption;
    spec.CancelButton = false;
    int chosen = -1;
    return RunList(owner, spec, chosen);
}

bool LookupDbfValue(TRootObject* owner, ShortStr& result, const ShortStr& title, const ShortStr& fieldName,
                    const ShortStr& fileName, bool* taken)
{
    if (taken)
        *taken = false;
    TOwnedObject<TWorkTable> table(CreateWorkTable("DbfLookup"));
    if (table == nullptr || !table->OpenExisting(fileName))
        return false;
    TRecordListSpec spec;
    spec.Table = table.get();
    spec.WorkTable = true;
    spec.Columns = WorkTableFields(table.get());
    spec.Title = title;
    spec.Options = 0;
    spec.OkCaption = TextAcceptCaption;
    int chosen = -1;
    if (!RunList(owner, spec, chosen))
        return false;
    // Cancelling is a success: the text stays unchanged and taken stays false.
    if (chosen < 0)
        return true;
    TDbRecordValues values;
    if (!table->RowValues(chosen, values))
        return false;
    if (taken)
        *taken = true;
    // The name is brought into the form ExchangeFieldName gives before it is compared with the
    // names in the row.
    const ShortStr name = ExchangeFieldName(fieldName);
    for (const TTypedValuePtr& item : values) {
        if (item->NameView() != name.View())
            continue;
        ValueBuffer value;
        ValueType type = TypeNone;
        item->GetValue(value, type);
        ValueToText(value, type, result);
    }
    return true;
}
