// The record list built-ins: the select and edit lists over a script table
// or a work table, and the table of the list whose handler runs.
#include <algorithm>
#include <memory>

#include "accounting/typed_value.h"
#include "core/date_text.h"
#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/field_info.h"
#include "script/builtins/record_list_forms.h"
#include "script/builtins/record_list_settings.h"
#include "script/builtins/record_list_spec.h"
#include "script/builtins/script_table.h"
#include "script/builtins/work_table.h"
#include "script/runtime/script_module.h"
#include "ui/record_item.h"

// Runs the select and edit lists and hands a script the table of the active list.
// FnRecordListSelect derives column descriptions from the open table, narrows them to the columns
// its parameter block asks for, fills a TRecordListSpec and passes it to the dialog through
// RecordListHooks; the answer is the one-based row, or 0. The spec borrows its handlers and free
// values from objects that live until the built-in returns. The hooks are tested for null, and a
// list cannot run until they are filled.
TRecordListHooks RecordListHooks;

namespace {

constexpr std::uint16_t TextSelectName = 17144, TextEditName = 17213, TextNoActiveList = 15373,
                        TextDialogFailed = 22151, TextOkCaption = 12130, TextAcceptCaption = 12131;
constexpr int TimeWidth = 8, WidestColumn = 70;

// The width follows the configured picture, 10 for DD.MM.YYYY, and falls back to 8 when there is
// none.
int DateWidth()
{
    ShortStr picture;
    GetDatePicture(picture);
    return picture.Empty() ? 8 : int(picture.Length());
}

}  // namespace

// Describes the columns in field order. Fields whose type has no script counterpart are left out,
// so positions in the result can differ from field positions in the table.
std::vector<TRecordListColumn> ScriptTableFields(TScriptTable* table)
{
    std::vector<TRecordListColumn> fields;
    for (const BdeFieldDesc& field : table->Fields) {
        TRecordListColumn column;
        std::uint8_t storage = 0;
        if (!BdeFieldTypeToValueType(field.fieldType, field.subType, column.Type, storage))
            continue;
        column.Name = ScriptTableNormalizeName(table, field);
        column.Caption = column.Name;
        column.Width = ScriptTableFieldWidth(table, field);
        // A float field without stated decimals gets 255; other numbers take units2 and
        // non-numeric columns 0. A float with units2 of 2 gives 2, with 0 it gives 255.
        column.Decimals = column.Type == TypeNumber ? (storage == StorageFloat && field.units2 <= 0 ? 255 : field.units2)
                                                    : 0;
        if (column.Type == TypeDate)
            column.Width = DateWidth();
        else if (column.Type == TypeTime)
            column.Width = TimeWidth;
        // The database engine assigns these values, so the column carries the same flag as one
        // declared read-only.
        if (storage == StorageAutoInc)
            column.Flags |= ColumnFixedOnStored;
        fields.push_back(column);
    }
    return fields;
}

std::vector<TRecordListColumn> WorkTableFields(TWorkTable* table)
{
    std::vector<TRecordListColumn> fields;
    for (const TExchangeField& field : table->FieldList()) {
        TRecordListColumn column;
        column.Name = column.Caption = field.Name;
        column.Type = field.Kind;
        column.Width = column.Type == TypeDate ? DateWidth() : field.Size;
        column.Decimals = field.Decimals;
        fields.push_back(column);
    }
    return fields;
}

namespace {

// The block's columns over the table's fields: hidden ones dropped, each
// taking type, width and decimals of its field; false (14660 reported) for
// a column that names no field.
bool ColumnsOfBlock(TScriptContext* run, TItemCollection* given, const std::vector<TRecordListColumn>& fields,
                    std::vector<TRecordListColumn>& columns)
{
    for (std::int32_t i = 0; i < given->Count; ++i) {
        const auto* info = static_cast<const TFieldInfo*>(given->ItemAt(i));
        if (info->Flags & ColumnHidden)
            continue;
        ShortStr name;
        FieldInfoGetName(info, name);
        // The comparison is exact, so both sides must use the same spelling; the argument code has
        // upper-cased the block's names already.
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [&](const TRecordListColumn& f) { return f.Name.View() == name.View(); });
        if (field == fields.end()) {
            ReportBuiltinError(run, TextFieldNotFound, name);
            return false;
        }
        // Starting from a copy of the field keeps its flags: the block can add ColumnFixedOnStored
        // but cannot lift it from a counter field.
        TRecordListColumn column = *field;
        const std::string_view caption = HeapStrView(info->Caption);
        if (!caption.empty())
            column.Caption = ShortStr(caption);
        if (info->Flags & ColumnReadOnly)
            column.Flags |= ColumnFixedOnStored;
        // 255 and 0 both mean that no width was asked for; the 0 stored here makes
        // FnRecordListSelect compute one from field and caption.
        column.DisplayWidth = info->Width != 255 && info->Width > 0 ? info->Width : 0;
        if (const auto* handler = dynamic_cast<const TColumnHandler*>(info->Attached)) {
            column.Flags |= handler->EditFlags;
            // The pointer leads into the block's column item, so the block must stay allocated
            // while the dialog uses it. A handler of kind HandlerNone contributes just its edit
            // flags.
            if (handler->Handler.Kind != HandlerNone)
                column.FieldHandler = &handler->Handler;
        }
        columns.push_back(column);
    }
    return true;
}

// The free values of the at-sign options; a repeated name keeps its first.
std::unique_ptr<TTypedValueList> FreeValuesOf(TItemCollection* options)
{
    auto values = std::make_unique<TTypedValueList>(4, 4);
    for (std::int32_t i = 0; options != nullptr && i < options->Count; ++i) {
        const auto* option = static_cast<const TListOption*>(options->ItemAt(i));
        std::int32_t index = 0;
        // Word options (kind 1 and up) are not free values. LocateKey also sets the index where a
        // new name belongs, which InsertAt needs.
        if (option->Kind != 0 || values->LocateKey(ShortStr(option->Name).Raw(), index))
            continue;
        TTypedValue* item = TTypedValue::Create(option->Name, option->Type);
        if (item == nullptr)
            continue;
        item->SetValue(option->Value, option->Type);
        values->InsertAt(index, item);
    }
    return values;
}

struct TBlockFreer {
    void* Block;
    ~TBlockFreer() { FreeRecordListArgs(Block); }
};

}  // namespace

// Takes the larger of the field width and the longest caption line plus 2, at most 70. Captions
// break at carriage returns: the two lines Total and sum over a field of width 4 give max(4, 5 +
// 2) = 7.
int ColumnDisplayWidth(const TRecordListColumn& column)
{
    std::size_t longest = 0, from = 0;
    const std::string_view caption = column.Caption.View();
    while (from <= caption.size()) {
        const std::size_t end = std::min(caption.find('\r', from), caption.size());
        longest = std::max(longest, end - from);
        from = end + 1;
    }
    return std::min(std::max(column.Width, int(longest) + 2), WidestColumn);
}

LV_FUNCTION(FnRecordListSelect)
{
    // Declared first so that it is destroyed last: the block is freed on each way out, after the
    // spec that points into it is gone.
    TBlockFreer freer{block};
    const TBlock b(block, RecordListParamsSize);
    auto* object = static_cast<TObjectVariable*>(b.Pointer(RecordListTableAt));
    // Without a table the run's current table is shown.
    if (object == nullptr)
        object = RunWorkTable(run);
    const std::uint16_t operations = std::uint16_t(b.Byte(RecordListOperationsAt) | (b.Byte(RecordListOperationsAt + 1) << 8));
    const bool editVariant = (operations & RecordListEditVariantBit) != 0;
    // The result is a valid number 0 before anything can fail.
    value.Clear();
    type = TypeNumber;
    value.SetNumber(0);

    TRecordListSpec spec;
    spec.Run = run;
    std::vector<TRecordListColumn> fields;
    bool readOnlyTable = false;
    // A null object, when the run has no current table either, fails both casts and ends in the
    // table-not-open error.
    if (auto* work = dynamic_cast<TWorkTable*>(object); work != nullptr && work->IsOpen()) {
        spec.WorkTable = true;
        fields = WorkTableFields(work);
    } else if (auto* table = dynamic_cast<TScriptTable*>(object); table != nullptr && table->IsOpen()) {
        if (!ScriptTableCheckOpen(table, run))
            return false;
        fields = ScriptTableFields(table);
        readOnlyTable = table->Props.readOnly != 0;
        TraceScriptTable(table, run, LoadResString(editVariant ? TextEditName : TextSelectName).Str() + ": ",
                         ScriptTableName(table));
    } else {
        ReportBuiltinError(run, TextTableNotOpen);
        return false;
    }
    spec.Table = object;
    if (fields.empty()) {
        ReportBuiltinError(run, TextNoConditions);
        return false;
    }
    auto* given = static_cast<TItemCollection*>(b.Pointer(RecordListColumnsAt));
    if (given != nullptr && given->Count > 0) {
        if (!ColumnsOfBlock(run, given, fields, spec.Columns))
            return false;
    } else {
        spec.Columns = fields;
    }
    for (TRecordListColumn& column : spec.Columns)
        if (column.DisplayWidth == 0)
            column.DisplayWidth = ColumnDisplayWidth(column);

    const TRecordListSettings settings = RecordListSettingsOf(block, readOnlyTable);
    auto freeValues = FreeValuesOf(static_cast<TItemCollection*>(b.Pointer(RecordListOptionsAt)));
    spec.Title = b.Text(RecordListTitleAt);
    spec.HelpContext = std::uint16_t(b.Byte(RecordListHelpAt) | (b.Byte(RecordListHelpAt + 1) << 8));
    spec.KeyColumn = int(b.Int(RecordListKeyAt));
    spec.Handlers = static_cast<const TListHandlers*>(b.Pointer(RecordListHandlersAt));
    spec.FreeValues = freeValues.get();
    spec.NameWidth = settings.NameWidth;
    spec.ValueWidth = settings.ValueWidth;
    spec.RecordRows = settings.RecordRows;
    spec.TopText = settings.TopText;
    spec.HelpFile = settings.HelpFile;
    spec.Options = settings.Options;
    spec.VisibleRows = settings.VisibleRows;
    spec.InitialRow = std::max(0, int(b.Int(RecordListRowAt)));
    spec.OkCaption = settings.Options != 0 ? TextOkCaption : TextAcceptCaption;
    // InitialColumn is one-based: a match at index 2 gives 3. A name that matches no shown column
    // leaves the spec's default.
    for (std::size_t i = 0; i < spec.Columns.size() && !settings.InitialColumn.Empty(); ++i)
        if (spec.Columns[i].Name.View() == settings.InitialColumn.View())
            spec.InitialColumn = int(i) + 1;

    RememberItemText(ShortStr());
    // A negative value means that the list was closed without a choice; otherwise it is a
    // zero-based row, so row index 4 is answered as 5.
    int chosen = -1;
    if (RecordListHooks.RunDialog == nullptr || !RecordListHooks.RunDialog(GetRunOwner(run), spec, chosen)) {
        ReportBuiltinError(run, TextDialogFailed);
        return false;
    }
    SetLastDialogAnswer(chosen >= 0 ? 1 : 0);
    // The dialog worked on this same table object, so the record held from before it no longer
    // counts as current and is given up.
    if (auto* table = dynamic_cast<TScriptTable*>(object))
        table->RecordLoaded = false;
    else if (auto* work = dynamic_cast<TWorkTable*>(object))
        work->DropCurrentRow();
    return AnswerNumber(value, type, chosen >= 0 ? chosen + 1 : 0);
}

// Succeeds just while the active list shows a script table; a work table fails the cast and
// reports the same error as no list. The script receives a clone, so its reference is separate
// from the list's own object.
LV_FUNCTION(FnRecordListTable)
{
    (void)block;
    TObjectVariable* active = RecordListHooks.ActiveTable ? RecordListHooks.ActiveTable() : nullptr;
    auto* table = dynamic_cast<TScriptTable*>(active);
    if (table == nullptr) {
        ReportBuiltinError(run, TextNoActiveList);
        return false;
    }
    TScriptTable* reference = CloneScriptTable(run, table);
    if (reference == nullptr)
        return false;
    value.Clear();
    value.SetObject(reference);
    type = TypeScriptTable;
    return true;
}
