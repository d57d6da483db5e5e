/*
 * Shows the records of a script table or a work table in a list dialog where they can be added,
 * edited, deleted, copied and pasted, with library routines able to step in as handlers.
 * RunRecordListDialog builds the dialog, and its list window reaches the table through a
 * TRecordListRows object made for the table's kind. An operation calls the handler declared for
 * it, writes the record if that accepts, and reloads the list; adding or editing without such a
 * handler opens the record dialog, whose field list holds the values as entries. TActive sets up
 * what a running handler can name and takes it down in reverse order. Busy is raised around reads
 * and writes of the table so that drawing a row does not read it again meanwhile.
 */
#include "blanks/dialogs/record_list_windows.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "blanks/code/list_handler_calls.h"
#include "core/clipboard_stream.h"
#include "core/date_text.h"
#include "core/day_number.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/dialog_link.h"
#include "reports/table_window.h"
#include "script/builtins/script_table.h"
#include "script/builtins/work_table.h"
#include "script/runtime/value_types.h"
#include "ui/dialog_utils.h"
#include "ui/input_fields.h"
#include "ui/record_item.h"

namespace {

constexpr std::uint16_t TextFieldCaption = 14747, TextFieldValue = 14748, TextYes = 14001, TextNo = 14000,
                        TextFindButton = 14050, TextWriteFailed = 14665;
constexpr int RowNumberWidth = 4;

// A stack of the windows whose handlers are running, the innermost last. TActive pushes and pops
// it, and the pointers are borrowed.
std::vector<TRecordListWindow*> activeWindows;

// The streams are released through DisposeObject, so a plain unique_ptr with delete would not do.
struct TStreamDisposer {
    void operator()(TClipboardStream* stream) const { DisposeObject(stream); }
};
using ClipboardStreamPtr = std::unique_ptr<TClipboardStream, TStreamDisposer>;

// ---- rows of the two table kinds ----

class TScriptTableRows : public TRecordListRows {
public:
    explicit TScriptTableRows(TScriptTable* table) : Table(table) {}
    TScriptTable* Table;

    // List rows count from 0 and table records from 1, so row 0 is record 1. The call moves the
    // table's current record, on which the read, post and delete calls then work.
    bool Position(int row) { return ScriptTableGoToRecord(Table, nullptr, row + 1); }
    int Count() override
    {
        std::uint32_t count = 0;
        // A missing or closed table and a failed count all give 0, so the list is shown empty.
        return Table != nullptr && Table->IsOpen() && ScriptTableRecordCount(Table, nullptr, count) ? int(count) : 0;
    }
    bool Read(int row, TDbRecordValues& values) override
    {
        values.clear();
        return Position(row) && ScriptTableRecordToValues(Table, nullptr, false, values);
    }
    bool Blank(TDbRecordValues& values) override
    {
        values.clear();
        // With true as the third argument the values are those of a blank record, so no
        // positioning is needed first.
        return ScriptTableRecordToValues(Table, nullptr, true, values);
    }
    bool Insert(const TDbRecordValues& values) override
    {
        // The order matters: start a new record, fill it, then insert it. The first step that
        // fails stops the chain, so a record that could not be filled is not inserted.
        return ScriptTableNewRecord(Table, nullptr) && ScriptTableValuesToRecord(Table, nullptr, values) &&
               ScriptTableInsertRecord(Table, nullptr);
    }
    bool Update(int row, const TDbRecordValues& values) override
    {
        // The values go into the current record, so a failed move must stop here or another record
        // would be overwritten.
        return Position(row) && ScriptTableValuesToRecord(Table, nullptr, values) &&
               ScriptTablePostRecord(Table, nullptr);
    }
    bool Delete(int row) override { return Position(row) && ScriptTableDeleteRecord(Table, nullptr); }
    void MarkModified() override { Table->Modified = true; }
};

class TWorkTableRows : public TRecordListRows {
public:
    explicit TWorkTableRows(TWorkTable* table) : Table(table) {}
    TWorkTable* Table;

    int Count() override { return Table != nullptr && Table->IsOpen() ? Table->RowCount() : 0; }
    bool Read(int row, TDbRecordValues& values) override { return Table->RowValues(row, values); }
    bool Blank(TDbRecordValues& values) override
    {
        values.clear();
        for (const TExchangeField& field : Table->FieldList()) {
            ValueBuffer value;
            // Date fields of a new record start with today; the others keep what a fresh
            // ValueBuffer holds.
            if (field.Kind == TypeDate)
                value.SetDate(Today());
            TTypedValuePtr item(TTypedValue::Create(field.Name.View(), field.Kind));
            if (item == nullptr || !item->SetValue(value, field.Kind))
                return false;
            values.push_back(std::move(item));
        }
        return true;
    }
    // Row -1 stands for a new row; Update passes the number of an existing one, counted from 0.
    bool Insert(const TDbRecordValues& values) override { return Table->WriteRowValues(-1, values); }
    bool Update(int row, const TDbRecordValues& values) override { return Table->WriteRowValues(row, values); }
    // DeleteRow counts rows from 1, unlike the reading and writing calls of the same table.
    bool Delete(int row) override { return Table->DeleteRow(nullptr, row + 1); }
    void MarkModified() override {}
};

// ---- values ----

void ListFromValues(TDbRecordValues& values, TTypedValueList& list)
{
    list.FreeAllItems();
    for (TTypedValuePtr& item : values) {
        std::int32_t index = 0;
        // The list is ordered by name, and index receives the place to insert at. A second item
        // with the same name is not moved over; it stays in values and is freed by the clear
        // below.
        if (list.LocateKey(ShortStr(item->NameView()).Raw(), index))
            continue;
        // Ownership passes to the list here, which is why values is of no further use to the
        // caller.
        list.InsertAt(index, item.release());
    }
    values.clear();
}

void CopyTypedValue(const TTypedValue& from, TTypedValue& to)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    from.GetValue(value, type);
    to.SetValue(value, type);
}

// The record's values in the table's field order.
void ValuesFromList(TTypedValueList& list, const std::vector<std::string>& order, TDbRecordValues& values)
{
    values.clear();
    // The list is sorted by name, so the table's field order comes from the names noted earlier. A
    // name that the list does not hold is left out.
    for (const std::string& name : order)
        if (TTypedValue* item = list.Find(name)) {
            // The list still owns its item, so the record gets a copy.
            TTypedValuePtr copy(TTypedValue::Create(item->NameView(), item->Type));
            if (copy == nullptr)
                continue;
            CopyTypedValue(*item, *copy);
            values.push_back(std::move(copy));
        }
}

// Has to be called before ListFromValues, which empties the values.
std::vector<std::string> NamesOf(const TDbRecordValues& values)
{
    std::vector<std::string> names;
    for (const TTypedValuePtr& item : values)
        names.emplace_back(item->NameView());
    return names;
}

ShortStr CellText(const TRecordListColumn& column, const ValueBuffer& value, ValueType type)
{
    ShortStr text;
    if (type == TypeNone)
        return text;
    // Numbers follow the decimals of the column, not those of the value.
    if (type == TypeNumber)
        FormatNumberValue(value.Number(), 255, column.Decimals, ' ', text);
    else if (type == TypeString)
        text = value.Text;
    else if (type == TypeLogical)
        text = LoadResString(value.Logical() ? TextYes : TextNo);
    else
        FormatValueText(value, type, 255, text, 255);
    return TrimShort(text);
}

ShortStr CellText(const TRecordListColumn& column, const TTypedValue* item)
{
    // A column that the record does not hold is drawn as an empty cell.
    if (item == nullptr)
        return {};
    ValueBuffer value;
    ValueType type = TypeNone;
    item->GetValue(value, type);
    return CellText(column, value, type);
}

ShortStr CaptionAsOneLine(const ShortStr& caption)
{
    std::string text = caption.Str();
    // A carriage return breaks a caption into lines in the list header; here each one becomes a
    // space, so that the caption fits one row or a title bar.
    std::replace(text.begin(), text.end(), '\r', ' ');
    return ShortStr(text);
}

bool IsText(ValueType type) { return type == TypeString || type == TypeDefinition || type == TypeRequisite; }

// Counts the breaks and adds one: "A\rB" has two lines and an empty caption has one.
int Lines(const ShortStr& text) { return 1 + int(std::count(text.View().begin(), text.View().end(), '\r')); }

// ---- the value dialog of a field ----

class TFieldValueDialog : public TDialog {
public:
    TFieldValueDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                      std::uint8_t barKind, ShortStr* text, int width_)
        : TDialog(parent, templateName, width, height, title, barKind), Text(text), FieldWidth(width_)
    {
    }
    // Points to the text of TRecordFieldsView::EditCurrent. CanClose writes there, so a text that
    // is then refused is still present when the dialog opens again.
    ShortStr* Text;
    int FieldWidth;
    TInputField* Field = nullptr;

    bool BuildControls() override
    {
        // The visible width and the accepted length are limited separately: a column of width 100
        // gets a field 60 wide that takes 100 characters.
        const int visible = std::clamp(FieldWidth, 10, 60);
        Field = new (std::nothrow) TInputField(this, 2, 2, visible, 1, std::uint16_t(std::clamp(FieldWidth, 1, 254)));
        return Field && AddControl(Field, nullptr) && AddStandardButtons(sbOk | sbCancel);
    }
    void SetupControls() override
    {
        TDialog::SetupControls();
        Field->SetText(*Text);
    }
    // The text is handed over unchecked. EditCurrent tests it against the type of the field after
    // the dialog has closed.
    bool CanClose() override
    {
        *Text = Field->GetText();
        return TDialog::CanClose();
    }
};

}  // namespace

void (*RecordListDialogShownHook)(TDialog& dialog) = nullptr;
std::unique_ptr<TViewCommandSet> (*RecordListMenuSet)(HWND owner, bool unmarkItem, bool toggleItem) = nullptr;
void (*RecordEditDialogShownHook)(TDialog& dialog) = nullptr;

std::unique_ptr<TRecordListRows> ScriptTableRows(TScriptTable* table) { return std::make_unique<TScriptTableRows>(table); }
std::unique_ptr<TRecordListRows> WorkTableRows(TWorkTable* table) { return std::make_unique<TWorkTableRows>(table); }

// Turns typed text into a value of the field's type. False means that the text does not fit, and
// value is then left cleared.
bool RecordValueFromText(const ShortStr& written, ValueType type, ValueBuffer& value)
{
    value.Clear();
    const ShortStr text = TrimShort(written);
    switch (type) {
    case TypeString:
        // Strings keep the spaces around them; the other types are judged by the trimmed text.
        value.Text = written;
        return true;
    case TypeNumber: {
        if (text.Empty()) {
            value.SetNumber(0);
            return true;
        }
        // Spaces are dropped wherever they stand and a comma becomes a point, so "1 234,50" is
        // read as "1234.50".
        std::string digits;
        for (char c : text.View())
            if (c != ' ')
                digits += c == ',' ? '.' : c;
        char* end = nullptr;
        const long double x = std::strtold(digits.c_str(), &end);
        // Refuses text without a number, text with something after the number, and infinities or
        // NaN, which strtold would accept.
        if (end == digits.c_str() || *end != '\0' || !std::isfinite(x))
            return false;
        value.SetNumber(x);
        return true;
    }
    case TypeDate: {
        // An empty text is a valid entry and stores day number 0, the empty date.
        if (text.Empty()) {
            value.SetDate(0);
            return true;
        }
        ShortStr picture;
        GetDatePicture(picture);
        int day = 0, month = 0, year = 0;
        if (!ParseDateByPicture(picture, text, day, month, year))
            return false;
        const DayNumber n = EncodeDayNumber(day, month, year);
        // The picture may be matched by a day that the calendar does not have; 0 from the encoder
        // means that there is no such date.
        if (n == 0)
            return false;
        value.SetDate(n);
        return true;
    }
    case TypeLogical: {
        const std::string upper = UpperShort(text).Str();
        if (upper == UpperShort(LoadResString(TextYes)).Str() || upper == "1") {
            value.SetLogical(true);
            return true;
        }
        // An empty text counts as "no", so clearing the field is a valid answer.
        if (upper == UpperShort(LoadResString(TextNo)).Str() || upper == "0" || upper.empty()) {
            value.SetLogical(false);
            return true;
        }
        return false;
    }
    case TypeTime: {
        int parts[3] = {0, 0, 0}, count = 0;
        std::string number;
        // The added colon closes the last number in the same branch as the others. "12:30" becomes
        // "12:30:", which gives the parts 12, 30, 0 and the value 45000.
        const std::string written = text.Str() + ":";
        for (char c : written) {
            // At most three digits are collected, so atoi cannot overflow. A fourth digit falls
            // through to the refusal.
            if (c >= '0' && c <= '9' && number.size() < 3) {
                number += c;
            } else if (c == ':' && !number.empty() && count < 3) {
                parts[count++] = std::atoi(number.c_str());
                number.clear();
            } else {
                return false;
            }
        }
        // Hours and minutes are required and seconds may be left out, so "7" is refused with a
        // count of 1.
        if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
            return false;
        // A time is stored as the number of seconds since midnight.
        value.SetNumber(parts[0] * 3600 + parts[1] * 60 + parts[2]);
        return true;
    }
    default: return false;
    }
}

// ---- the list window ----

TRecordListWindow::TRecordListWindow(TWindowBase* parent, std::uint32_t options, TRecordListSpec& spec,
                                     std::unique_ptr<TRecordListRows> rows)
    : TOptionListView(parent, options), Spec(spec), Rows(std::move(rows))
{
}

void TRecordListWindow::AfterCreate()
{
    TOptionListView::AfterCreate();
    // A menu set that exists already is kept. Without the hook the window has no menu of its own,
    // so every use of Menu tests it first.
    if (!Menu && RecordListMenuSet)
        Menu = RecordListMenuSet(HWnd, (Options & olSelect) != 0, (Options & olToggle) != 0);
    if (Menu)
        Menu->Activate();
}

void TRecordListWindow::OnDestroy(TMessage& msg)
{
    // The menu set was made for this window handle, so it goes before the base class finishes the
    // destruction.
    Menu.reset();
    TOptionListView::OnDestroy(msg);
}

int TRecordListWindow::RowCount() { return Rows ? Rows->Count() : 0; }

int TRecordListWindow::HeaderLineCount()
{
    // The tallest caption sets the height of the header, with one line as the least.
    int most = 1;
    for (const TRecordListColumn& column : Spec.Columns)
        most = std::max(most, Lines(column.Caption));
    return most;
}

bool TRecordListWindow::ReadRow(int row, TDbRecordValues& values)
{
    // A counter rather than a flag, so that nested table calls leave the window busy until the
    // outermost has returned.
    ++Busy;
    const bool read = Rows && Rows->Read(row, values);
    --Busy;
    return read;
}

TStringValueNode* TRecordListWindow::RowItems(int row)
{
    std::vector<ShortStr> texts;
    std::vector<std::int32_t> widths;
    if (row == kHeaderRow) {
        // The row number takes column 0, which is why the columns of Spec are counted from 1 in
        // the methods that take a column.
        texts.emplace_back("N");
        widths.push_back(tcCentre | RowNumberWidth);
        for (const TRecordListColumn& column : Spec.Columns) {
            texts.push_back(column.Caption);
            widths.push_back(tcCentre | column.DisplayWidth);
        }
    } else {
        if (row < 0 || row >= RowCount())
            return nullptr;
        texts.emplace_back(std::to_string(row + 1));
        widths.push_back(tcRight | RowNumberWidth);
        TDbRecordValues values;
        // While a table call is running the row is drawn with its number and blank cells. A read
        // from here would disturb that call by moving the table to another record.
        const bool read = Busy == 0 && ReadRow(row, values);
        for (const TRecordListColumn& column : Spec.Columns) {
            const TTypedValue* item = nullptr;
            // Fields are found by name, as the record may hold more fields than are shown, in
            // another order.
            for (const TTypedValuePtr& v : values)
                if (v->NameView() == column.Name.View())
                    item = v.get();
            texts.push_back(read ? CellText(column, item) : ShortStr());
            const bool right = column.Type == TypeNumber || column.Type == TypeLogical;
            widths.push_back((right ? tcRight : 0) | column.DisplayWidth);
        }
    }
    TListNode* list = nullptr;
    for (std::size_t i = texts.size(); i-- > 0;)
        if (TListNode* node = NewStringValueNode(texts[i], widths[i], list))
            list = node;
    return static_cast<TStringValueNode*>(list);
}

ShortStr TRecordListWindow::ColumnName(int column) const
{
    // Column 0, the row number, and anything outside the list have no name.
    return column >= 1 && column <= int(Spec.Columns.size()) ? Spec.Columns[std::size_t(column - 1)].Name
                                                             : ShortStr();
}

ShortStr TRecordListWindow::ItemText(int column)
{
    TDbRecordValues values;
    // The row is read anew from the table instead of being taken from what was drawn.
    if (column < 1 || column > int(Spec.Columns.size()) || !ReadRow(CurRow, values))
        return {};
    const TRecordListColumn& c = Spec.Columns[std::size_t(column - 1)];
    for (const TTypedValuePtr& v : values)
        if (v->NameView() == c.Name.View())
            return CellText(c, v.get());
    return {};
}

ShortStr TWorkTableListWindow::ItemText(int column) { return TRecordListWindow::ItemText(column); }

void TRecordListWindow::DoCommand(std::uint16_t& command)
{
    // Enter in edit-on-enter mode: the choose handler when one is declared.
    if (command == cmListChoose && (Options & olToggleOn) && HandlersApply() && Spec.Handlers &&
        FindListHandler(*Spec.Handlers, HandlerChoose) != nullptr) {
        // Marks the command as dealt with, since this path returns without calling the base class.
        command = 0;
        // As every other operation: the window's menu is out meanwhile.
        if (Menu)
            Menu->Deactivate();
        OpenSpecial();
        if (Menu)
            Menu->Activate();
        return;
    }
    TOptionListView::DoCommand(command);
}

void TRecordListWindow::Refresh()
{
    // Marks the table before the reload, whether or not the window exists yet.
    if (Rows)
        Rows->MarkModified();
    if (HWnd)
        TableViewReload(this);
}

void TRecordListWindow::ReportWriteFailure() { ShowErrorBox(this, LoadResString(TextWriteFailed).View()); }

bool TRecordListWindow::CallRecordHandler(std::uint8_t kind, TTypedValueList& record)
{
    const TListHandler* handler = Spec.Handlers ? FindListHandler(*Spec.Handlers, kind) : nullptr;
    // No handler counts as consent, so callers need not test for one first.
    if (handler == nullptr)
        return true;
    TActive active(this);
    // The handler reaches the record through this pushed list. It must be popped on every path,
    // and the accepted values have to be stored back before that.
    PushRecordValues(&record);
    bool result = false;
    const bool called = CallHandlerLibraryFunctionText(this, *handler, result);
    if (called && result)
        StoreRecordValues(record);
    PopRecordValues();
    return called && result;
}

bool TRecordListWindow::CallRecordHandler(std::uint8_t kind, TRecordFieldsView& fields)
{
    const TListHandler* handler = Spec.Handlers ? FindListHandler(*Spec.Handlers, kind) : nullptr;
    if (handler == nullptr)
        return true;
    // A handler may change fields and then refuse. The values noted here are put back when it
    // refuses or cannot be called.
    const std::vector<ValueBuffer> before = fields.SnapshotValues();
    bool result = false;
    bool called = false;
    {
        // A record shown read-only is so for the user, not for its handlers.
        const bool readOnly = std::exchange(fields.ReadOnly, false);
        TActive active(this);
        // TActive has just pushed an empty scope for named fields. This fills it, and the end of
        // the block pops it again.
        SetScopeTableView(fields.NamedValues());
        called = CallHandlerLibraryFunctionText(this, *handler, result);
        fields.ReadOnly = readOnly;
    }
    if (!(called && result))
        fields.RestoreValues(before);
    // The fields may have been changed or put back by now, so they are redrawn, provided that
    // their window exists.
    if (fields.HWnd)
        TableViewReload(&fields);
    return called && result;
}

bool TRecordListWindow::CallFieldHandler(const TListHandler& handler, ValueType type, ValueBuffer& value,
                                         TRecordFieldsView& fields, THandlerEntry& entry)
{
    // While the routine runs the field reads as typed; what the routine
    // sets in other fields is written at once.
    ValueBuffer entered = value;
    // These pointers lead to variables of the caller, so they are set just for the time of the
    // call and cleared straight after it.
    fields.PendingEntry = &entry;
    fields.PendingValue = &value;
    fields.PendingEntrySet = false;
    bool result = false;
    bool called = false;
    {
        TActive active(this);
        SetScopeTableView(fields.NamedValues());
        called = CallHandlerLibraryFunction(this, handler, nullptr, type, entered, result);
    }
    // Noted before the reset below, as the choice of the final value depends on it.
    const bool setMeanwhile = fields.PendingEntrySet;
    fields.PendingEntry = nullptr;
    fields.PendingValue = nullptr;
    fields.PendingEntrySet = false;
    // A failed call ends the entry only when the script had not set the field by then.
    if (!called && !setMeanwhile)
        return false;
    // A script that set this very field decides its value unless the
    // routine accepted with a value of its own.
    if (setMeanwhile && (!called || !result))
        value = entry.Value;
    else if (result)
        value = entered;
    // A routine that ran but did not accept, and did not set the field, leaves the value as typed,
    // and the entry still goes ahead.
    return true;
}

std::uint8_t TRecordListWindow::HandleAndWrite(bool add, int row, TDbRecordValues& values)
{
    // An action left over from an earlier handler would otherwise be taken for this one's.
    SetCustomDialogAction(0);
    // The names are taken now because the next step empties values and sorts the record by name.
    const std::vector<std::string> order = NamesOf(values);
    TTypedValueList record(16, 16);
    ListFromValues(values, record);
    const bool accepted = CallRecordHandler(add ? HandlerAdd : HandlerEdit, record);
    // What the handler set stays in the values, also for the record dialog
    // it may ask for instead.
    ValuesFromList(record, order, values);
    if (accepted) {
        ++Busy;
        const bool written = add ? Rows->Insert(values) : Rows->Update(row, values);
        --Busy;
        // A failed write is reported, yet the list is still reloaded and the handler's action
        // still returned.
        if (!written)
            ReportWriteFailure();
        Refresh();
    }
    // The action is read after the writing and then cleared, so that it is carried out once.
    const std::uint8_t action = GetCustomDialogAction();
    SetCustomDialogAction(0);
    return action;
}

void TRecordListWindow::EditWithHandler(bool add)
{
    // Each round handles one record. The handler's action decides whether to go on with another,
    // open the record dialog or stop.
    for (;;) {
        const std::uint8_t kind = add ? HandlerAdd : HandlerEdit;
        if (!HandlersApply() || Spec.Handlers == nullptr || FindListHandler(*Spec.Handlers, kind) == nullptr) {
            OpenRecordDialog(add);
            return;
        }
        TDbRecordValues values;
        const int row = CurRow;
        if (add ? !Rows->Blank(values) : !ReadRow(row, values))
            return;
        const std::uint8_t action = HandleAndWrite(add, row, values);
        if (action == 6) {
            OpenRecordDialog(add);
            return;
        }
        // Action 5 while adding starts over with a new blank record.
        if (add && action == 5)
            continue;
        if (!add && action >= 1 && action <= 4) {
            // Counted again, since the handler or the write may have changed the number of rows.
            const int count = RowCount();
            // Action 1 goes to the first row, 2 to the next, 3 to the previous and 4 to the last.
            // From row 9 of 10, action 2 gives target 10, which is out of range and ends the
            // editing.
            int target = action == 1 ? 0 : action == 2 ? CurRow + 1 : action == 3 ? CurRow - 1 : count - 1;
            if (count == 0)
                target = 0;
            if (target < 0 || target >= std::max(count, 1))
                return;
            // The next round takes its row from CurRow, so the cursor must move before it.
            TableViewGoTo(this, CurColumn, target);
            continue;
        }
        return;
    }
}

void TRecordListWindow::EditCurrent(bool add)
{
    // Editing needs an existing current row; adding works in an empty list as well.
    if (!add && (RowCount() == 0 || CurRow < 0 || CurRow >= RowCount()))
        return;
    EditWithHandler(add);
}

void TRecordListWindow::OpenSpecial()
{
    if (Spec.Handlers == nullptr || RowCount() == 0)
        return;
    TDbRecordValues values;
    // Noted before the handler runs, because a script can move CurRow through SetFieldValue. The
    // update then still goes to the record that was read.
    const int row = CurRow;
    if (!ReadRow(row, values))
        return;
    const std::vector<std::string> order = NamesOf(values);
    TTypedValueList record(16, 16);
    ListFromValues(values, record);
    if (!CallRecordHandler(HandlerChoose, record))
        return;
    // The accepted values go back into field order before the row is written.
    ValuesFromList(record, order, values);
    ++Busy;
    const bool written = Rows->Update(row, values);
    --Busy;
    if (!written)
        ReportWriteFailure();
    Refresh();
}

void TRecordListWindow::DeleteRecords()
{
    const int row = CurRow;
    if (RowCount() == 0 || row < 0 || row >= RowCount())
        return;
    // A delete handler takes the place of the question: its consent deletes the row without asking
    // the user.
    if (Spec.Handlers != nullptr && FindListHandler(*Spec.Handlers, HandlerDelete) != nullptr) {
        TDbRecordValues values;
        if (!ReadRow(row, values))
            return;
        TTypedValueList record(16, 16);
        ListFromValues(values, record);
        if (!CallRecordHandler(HandlerDelete, record))
            return;
    } else {
        // The question names the row as the list shows it, counted from 1.
        const std::string question = LoadResString(TextAskDeleteRow).Str() + " " + std::to_string(row + 1);
        if (!AskYesNo(this, question))
            return;
    }
    ++Busy;
    const bool deleted = Rows->Delete(row);
    --Busy;
    if (!deleted)
        ReportWriteFailure();
    Refresh();
}

void TRecordListWindow::SelectRows(bool select)
{
    const TListHandler* handler = Spec.Handlers ? FindListHandler(*Spec.Handlers, HandlerMark) : nullptr;
    if (handler == nullptr)
        return;
    TActive active(this);
    ValueBuffer value;
    // One handler serves both directions: it gets true to mark and false to unmark.
    value.SetLogical(select);
    bool result = false;
    const bool called = CallHandlerLibraryFunction(this, *handler, nullptr, TypeLogical, value, result);
    if (called && result)
        Refresh();
}

void TRecordListWindow::RunCommandHandler(std::uint8_t kind)
{
    const TListHandler* handler = Spec.Handlers ? FindListHandler(*Spec.Handlers, kind) : nullptr;
    if (handler == nullptr)
        return;
    TActive active(this);
    ValueBuffer value;
    // The handler receives the title of the list as its value, and when it accepts, what it left
    // there becomes the title of the host window.
    value.Text = ListTitle();
    bool result = false;
    const bool called = CallHandlerLibraryFunction(this, *handler, Spec.Table, TypeString, value, result);
    if (!called || !result)
        return;
    SetHostTitle(value.Text);
    // Gives the keyboard back to the list, as the handler may have moved the focus.
    if (HWnd)
        SetFocus(HWnd);
    Refresh();
}

void TRecordListWindow::Command175() { RunCommandHandler(HandlerCommand1); }
void TRecordListWindow::Command176() { RunCommandHandler(HandlerCommand2); }

void TRecordListWindow::CopyRecords()
{
    TDbRecordValues values;
    if (RowCount() == 0 || !ReadRow(CurRow, values))
        return;
    // These are borrowed pointers to the items of values, which therefore has to live until the
    // record is written.
    std::vector<const TTypedValue*> row;
    for (const TTypedValuePtr& item : values)
        row.push_back(item.get());
    ClipboardStreamPtr out(CreateDbRecordClipboardStream(this, ClipboardWrite));
    if (out)
        WriteDbRecord(*out, row);
}

bool TRecordListWindow::CanPaste() { return ClipboardHasDbRecord(); }

void TRecordListWindow::PasteRecords()
{
    TDbRecordValues pasted;
    {
        // The inner block disposes of the stream before a handler or a dialog can run.
        ClipboardStreamPtr in(CreateDbRecordClipboardStream(this, ClipboardRead));
        if (in)
            pasted = ReadDbRecord(*in);
    }
    if (pasted.empty())
        return;
    TDbRecordValues values;
    // A blank record supplies the fields and their types; pasted values are then laid over it.
    if (!Rows->Blank(values))
        return;
    int copied = 0;
    bool refused = false;
    for (const TTypedValuePtr& item : pasted) {
        auto target = std::find_if(values.begin(), values.end(),
                                   [&](const TTypedValuePtr& v) { return v->NameView() == item->NameView(); });
        // A pasted field unknown to this table is skipped, and a field missing from the clipboard
        // keeps its blank value.
        if (target == values.end())
            continue;
        // One matching name with another type refuses the whole paste, so a record is not taken
        // over in part.
        if ((*target)->Type != item->Type) {
            refused = true;
            break;
        }
        CopyTypedValue(*item, **target);
        ++copied;
    }
    if (refused || copied == 0) {
        ShowWarningBox(this, LoadResString(TextPasteRefused).View());
        return;
    }
    if (Spec.Handlers != nullptr && FindListHandler(*Spec.Handlers, HandlerAdd) != nullptr) {
        // The add handler settles the paste unless it answers with action 6. In that case the
        // dialog below opens with the values as the handler left them.
        if (HandleAndWrite(true, -1, values) != 6)
            return;
    }
    OpenRecordDialog(true, &values, TextRecordPasted);
}

void TRecordListWindow::OpenRecordDialog(bool add, TDbRecordValues* pasted, std::uint16_t captionId)
{
    ShortStr title;
    if (add) {
        title = LoadResString(captionId);
        if (!dynamic_cast<TWorkTableListWindow*>(this) || captionId != TextRecordNew)
            title.Append(' ');
        title.Append(LoadResString(TextRecordWord).View());
    } else {
        // Alone the word begins the caption.
        title = LoadResString(TextRecordWord);
        std::string text = title.Str();
        if (!text.empty())
            text = UpperShort(ShortStr(text.substr(0, 1))).Str() + text.substr(1);
        title = ShortStr(text);
    }
    // The dialog moves through the list's rows with this view. It can stand on the stack because
    // the dialog has finished running before the method returns.
    TTableRecordView rows(this);
    auto* dialog = TDialog::CreateBuiltDefault<TRecordEditDialog>(
        this, title.Str().c_str(), bkBottom, add ? nullptr : static_cast<TRecordView*>(&rows), add, this, pasted);
    if (dialog == nullptr)
        return;
    dialog->HelpContext = std::int16_t(RecordDialogHelp);
    // The answer is not needed, since StoreRecord of the dialog has written the record itself.
    ExecDialogConfirmed(dialog, nullptr);
}

bool TRecordListWindow::GetFieldValue(const ShortStr& name, ValueBuffer& value, ValueType& type)
{
    // The words come from the resources, and both sides are put in upper case, so scripts may
    // write them in any case. An unknown word returns false.
    const ShortStr word = UpperShort(name);
    value.Clear();
    if (word.View() == UpperShort(LoadResString(TextWordOpenedTitle)).View()) {
        value.Text = ListTitle();
        type = TypeString;
    } else if (word.View() == UpperShort(LoadResString(TextWordTitle)).View()) {
        value.Text = HostTitle();
        type = TypeString;
    } else if (word.View() == UpperShort(LoadResString(TextWordRow)).View()) {
        value.SetNumber(CurRow + 1);
        type = TypeNumber;
    } else if (word.View() == UpperShort(LoadResString(TextWordColumn)).View()) {
        value.Text = ColumnName(CurColumn);
        type = TypeString;
    } else {
        return false;
    }
    return true;
}

bool TRecordListWindow::SetFieldValue(const ShortStr& name, const ValueBuffer& value, ValueType type)
{
    const ShortStr word = UpperShort(name);
    if (word.View() == UpperShort(LoadResString(TextWordTitle)).View() && IsText(type)) {
        SetHostTitle(value.Text);
        return true;
    }
    if (word.View() == UpperShort(LoadResString(TextWordRow)).View() && type == TypeNumber) {
        const long double n = value.Number();
        // The limit is tested before the conversion because a larger number may not fit an int.
        // NaN fails the test too, and the row then stays. A 3 from a script becomes row 2.
        CurRow = std::fabs(n) < 1e9L ? int(std::lround(double(n))) - 1 : CurRow;
        return true;
    }
    if (word.View() == UpperShort(LoadResString(TextWordColumn)).View() && IsText(type)) {
        const ShortStr field = UpperShort(value.Text);
        if (field.Empty()) {
            // An empty name leaves the list without a current column.
            CurColumn = -1;
            return true;
        }
        // The given name is in upper case while the names in Spec are compared as they stand. The
        // 1 makes up for the row number column, and an unknown name changes nothing.
        for (std::size_t i = 0; i < Spec.Columns.size(); ++i)
            if (Spec.Columns[i].Name.View() == field.View())
                CurColumn = int(i) + 1;
        return true;
    }
    return false;
}

TRecordListWindow::TActive::TActive(TRecordListWindow* window)
{
    // Makes the table's free values and the words of this window known to a handler for as long as
    // the object lives.
    PushValueSource(window->Spec.FreeValues);
    PushScopeWindow(&window->words_);
    // No handler list unless the record dialog's handler names its fields:
    // an outer dialog's fields are not this handler's.
    PushScopeTableView();
    activeWindows.push_back(window);
}

TRecordListWindow::TActive::~TActive()
{
    // Takes down in exactly the reverse order of the constructor, as each of these is a stack
    // shared with outer handlers.
    activeWindows.pop_back();
    PopScopeTableView();
    PopScopeWindow();
    PopValueSource();
}

// The innermost window whose handler is running, or null when there is none.
TRecordListWindow* ActiveRecordListWindow() { return activeWindows.empty() ? nullptr : activeWindows.back(); }

// ---- the list dialog ----

TRecordListDialog::TRecordListDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                     const char* title, std::uint8_t barKind, THelpHandler* helpHandler,
                                     int visibleRows, std::uint16_t buttonMask, std::uint32_t options,
                                     TItemCollection* items, const char* label, const char* helpReference,
                                     int initialColumn, TRecordListSpec* spec)
    : TChoiceDialog(parent, templateName, width, height, title, barKind, helpHandler, visibleRows, buttonMask,
                    options, items, label, helpReference, initialColumn),
      Spec(spec)
{
    HelpContext = std::int16_t(spec->HelpContext);
}

TRecordListWindow* TRecordListDialog::ListWindow() const
{
    // Null until the list exists, so callers have to test the result.
    return List ? dynamic_cast<TRecordListWindow*>(List->View) : nullptr;
}

bool TRecordListDialog::AddButtons(std::uint16_t mask)
{
    // The menu's text marks its hot key with "~"; buttons mark it with "&".
    std::string caption = LoadResString(TextFindButton).Str();
    std::replace(caption.begin(), caption.end(), '~', '&');
    return AddStandardButtons(mask) && AddBarButton(caption.c_str(), cmListFind, 0);
}

TTableView* TRecordListDialog::MakeListView(TTableWindow* list, std::uint32_t options, TItemCollection*)
{
    // The kind of table picks both the window class and the rows object. If the table is not of
    // the expected class the cast gives null, and the rows then count 0.
    if (Spec->WorkTable)
        return new (std::nothrow) TWorkTableListWindow(list, options, *Spec,
                                                       WorkTableRows(dynamic_cast<TWorkTable*>(Spec->Table)));
    return new (std::nothrow) TRecordListWindow(list, options, *Spec,
                                                ScriptTableRows(dynamic_cast<TScriptTable*>(Spec->Table)));
}

bool TRecordListDialog::CanClose()
{
    if (!TChoiceDialog::CanClose())
        return false;
    TRecordListWindow* window = ListWindow();
    // Chosen is written just for a row that exists, so an empty list leaves the caller's value as
    // it was.
    if (Chosen != nullptr && window != nullptr && window->RowCount() > 0 && window->CurRow >= 0 &&
        window->CurRow < window->RowCount()) {
        *Chosen = window->CurRow;
        if (window->Options & olKeepColumn)
            RememberItemText(window->ItemText(window->CurColumn));
    }
    return true;
}

void TRecordListDialog::SetupControls()
{
    TChoiceDialog::SetupControls();
    if (TRecordListWindow* window = ListWindow()) {
        // Type-ahead searches the key column, else the row numbers.
        window->FindColumn = Spec->KeyColumn;
        TableViewReload(window);
        const int rows = window->RowCount();
        // The starting row is limited to the last one: 50 in a list of 20 rows becomes 19, and an
        // empty list uses 0.
        std::int32_t row = rows == 0 ? 0 : std::min(Spec->InitialRow, rows - 1);
        window->TransferData(&row, tdSetData);
    }
    // Called last, so the hook finds the list loaded and the row set.
    if (RecordListDialogShownHook)
        RecordListDialogShownHook(*this);
}

// ---- the record dialog ----

TRecordEditDialog::TRecordEditDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                     const char* title, std::uint8_t barKind, TRecordView* view, bool single,
                                     TRecordListWindow* list, TDbRecordValues* pasted)
    : TRecordDialog(parent, templateName, width, height, title, barKind, view, single), List(list), Pasted(pasted)
{
    NewMode = single;
}

bool TRecordEditDialog::BuildControls()
{
    // Fields is caught inside the callback, as the table window is made together with its view.
    // Either can fail, so both are tested afterwards.
    auto* table = TTableWindow::CreateEmbedded<TMadeTableWindow>(this, nullptr, [this](TTableWindow& window, void*) {
        Fields = new (std::nothrow) TRecordFieldsView(&window, List);
        return static_cast<TTableView*>(Fields);
    });
    if (table == nullptr || Fields == nullptr)
        return false;
    const int rows = std::max(1, List->Spec.RecordRows);
    return PlaceRecordControl(*this, table, 1, 1, rows, nullptr) && TRecordDialog::BuildControls() &&
           AddStandardButtons(sbOk | sbCancel);
}

void TRecordEditDialog::SetupControls()
{
    TRecordDialog::SetupControls();
    if (RecordEditDialogShownHook)
        RecordEditDialogShownHook(*this);
}

bool TRecordEditDialog::NewRecord()
{
    TDbRecordValues values;
    if (Pasted != nullptr) {
        // The pasted values serve one time. They are moved out and the pointer is cleared, so a
        // further new record starts blank.
        values = std::move(*Pasted);
        Pasted = nullptr;
    } else if (!List->Rows->Blank(values)) {
        return false;
    }
    ShowValues(values, true);
    return true;
}

bool TRecordEditDialog::LoadRecord()
{
    TDbRecordValues values;
    if (!List->ReadRow(List->CurRow, values))
        return false;
    ShowValues(values, false);
    return true;
}

void TRecordEditDialog::ShowValues(TDbRecordValues& values, bool newRecord)
{
    // The values must be in place before the handler runs, since it reads and changes them there.
    // This call also empties values.
    Fields->SetValues(values);
    Fields->NewRecordShown = newRecord;
    // The handler's refusal leaves the record to be looked at only.
    Fields->ReadOnly = !List->CallRecordHandler(newRecord ? HandlerNewRecord : HandlerLoad, *Fields);
    // Reloaded after ReadOnly is known, because that decides which rows are drawn grey.
    TableViewReload(Fields);
}

bool TRecordEditDialog::StoreRecord()
{
    const bool single = IsSingleMode();
    // A refusal keeps the record from being written.
    if (!List->CallRecordHandler(single ? HandlerInsert : HandlerUpdate, *Fields))
        return false;
    TDbRecordValues values;
    // Read after the handler, so that what it changed is written too.
    Fields->GetValues(values);
    ++List->Busy;
    const bool written = single ? List->Rows->Insert(values) : List->Rows->Update(List->CurRow, values);
    --List->Busy;
    if (!written) {
        List->ReportWriteFailure();
        // False tells the caller that the record was not stored; the entries keep what was typed.
        return false;
    }
    List->Refresh();
    return true;
}

void TRecordEditDialog::OnHelpCommand()
{
    // Help is passed on to the dialog that holds the list, found through the frame window of its
    // table.
    if (auto* host = dynamic_cast<TDialog*>(WindowObjectFromHandle(TableViewFrame(List))))
        host->OnHelpCommand();
}

// ---- the field list ----

TRecordFieldsView::TRecordFieldsView(TWindowBase* parent, TRecordListWindow* list)
    : THandlerListWindow(parent, olModify | olToggleOn | olNoHost, nullptr), List(list)
{
    // The base class works on this view's own entries through the pointer, so they live exactly as
    // long as the view.
    Entries = &FieldEntries;
    const std::int32_t widths[2] = {list->Spec.NameWidth, list->Spec.ValueWidth};
    TakeWidths(widths);
}

void TRecordFieldsView::AfterCreate()
{
    THandlerListWindow::AfterCreate();
    // From here on scripts can name the next field through open_. OnDestroy takes it back, so the
    // two must stay paired.
    PushScopeRecordDialog(&open_);
}

void TRecordFieldsView::OnDestroy(TMessage& msg)
{
    PopScopeRecordDialog(&open_);
    THandlerListWindow::OnDestroy(msg);
}

void TRecordFieldsView::TOpenDialog::SetNextField(const ShortStr& name) { View->NextFieldName = UpperShort(name); }

THandlerEntry* TRecordFieldsView::EntryOfRow(int row)
{
    // SetValues puts the entries in column order, so a row's entry and its column have the same
    // index.
    if (row < 0 || row >= RowCount() || row >= FieldEntries.Count)
        return nullptr;
    return static_cast<THandlerEntry*>(FieldEntries.Items[row]);
}

bool TRecordFieldsView::CanEditRow(int row) const
{
    if (ReadOnly || row < 0 || row >= int(List->Spec.Columns.size()))
        return false;
    // A column fixed on stored records can be filled in while the record is new, but not
    // afterwards.
    return NewRecordShown || !(List->Spec.Columns[std::size_t(row)].Flags & ColumnFixedOnStored);
}

TStringValueNode* TRecordFieldsView::RowItems(int row)
{
    ShortStr texts[2];
    std::int32_t widths[2] = {0, 0};
    if (row == kHeaderRow) {
        texts[0] = LoadResString(TextFieldCaption);
        texts[1] = LoadResString(TextFieldValue);
        widths[0] = tcCentre | NameWidth;
        widths[1] = tcCentre | ValueWidth;
    } else {
        if (row < 0 || row >= RowCount())
            return nullptr;
        const TRecordListColumn& column = List->Spec.Columns[std::size_t(row)];
        texts[0] = CaptionAsOneLine(column.Caption);
        if (const THandlerEntry* entry = EntryOfRow(row))
            texts[1] = CellText(column, entry->Value, entry->Type);
        // Rows that cannot be edited are drawn grey, by the same test that enables the command.
        const std::int32_t grey = CanEditRow(row) ? 0 : tcGrey;
        widths[0] = grey;
        widths[1] = grey;
    }
    TListNode* list = nullptr;
    for (int i = 1; i >= 0; --i)
        if (TListNode* node = NewStringValueNode(texts[i], widths[i], list))
            list = node;
    return static_cast<TStringValueNode*>(list);
}

bool TRecordFieldsView::CommandEnabled(std::uint16_t command)
{
    if (command == cmListModify)
        return CanEditRow(CurRow);
    return THandlerListWindow::CommandEnabled(command);
}

void TRecordFieldsView::EditCurrent(bool)
{
    const int row = CurRow;
    THandlerEntry* entry = EntryOfRow(row);
    if (!CanEditRow(row) || entry == nullptr)
        return;
    const TRecordListColumn& column = List->Spec.Columns[std::size_t(row)];
    // Declared outside the loop, so after a refusal the user goes on from what was typed.
    ShortStr text = CellText(column, entry->Value, entry->Type);
    for (;;) {
        // Strings may be as long as the column is wide; the other types get 24 characters.
        auto* dialog = TDialog::CreateBuiltDefault<TFieldValueDialog>(
            this, CaptionAsOneLine(column.Caption).Str().c_str(), bkBottom, &text,
            column.Type == TypeString ? column.Width : 24);
        if (dialog == nullptr || !ExecDialogConfirmed(dialog, nullptr))
            return;
        ValueBuffer value;
        if (RecordValueFromText(text, column.Type, value)) {
            // The handler of a field is called for numbers, strings and dates; other types are
            // stored without it.
            const bool handled = column.Type == TypeNumber || column.Type == TypeString || column.Type == TypeDate;
            // Cleared before the call, so that a name left from earlier does not move the cursor.
            NextFieldName = ShortStr();
            if (column.FieldHandler != nullptr && handled &&
                !List->CallFieldHandler(*column.FieldHandler, column.Type, value, *this, *entry)) {
                NextFieldName = ShortStr();
                return;
            }
            entry->Value = value;
            TableViewReload(this);
            // The handler may have named the field to go on with.
            if (!NextFieldName.Empty())
                NamedValues()->SelectColumn(std::exchange(NextFieldName, ShortStr()));
            return;
        }
        // The text does not fit the type, so after the message the loop opens the dialog again.
        ShowErrorBox(this, LoadResString(TextValueRefused).View());
    }
}

void TRecordFieldsView::SetValues(TDbRecordValues& values)
{
    // The field order of the table is kept here, as the entries are arranged by column. GetValues
    // needs it to rebuild the record.
    Order = NamesOf(values);
    FieldEntries.FreeAllItems();
    // The entries have just been freed, so a pointer to one of them must not remain.
    Current = nullptr;
    std::vector<bool> taken(values.size(), false);
    auto add = [this](TTypedValue& item, std::uint8_t flags) {
        auto* entry = new (std::nothrow) THandlerEntry(std::string(item.NameView()), item.Type, flags);
        if (entry == nullptr)
            return;
        ValueType type = TypeNone;
        item.GetValue(entry->Value, type);
        FieldEntries.InsertAt(FieldEntries.Count, entry);
    };
    // The shown columns first, row by row; a column the record lacks shows
    // nothing and takes no value.
    for (const TRecordListColumn& column : List->Spec.Columns) {
        std::size_t i = 0;
        while (i < values.size() && values[i]->NameView() != column.Name.View())
            ++i;
        if (i == values.size()) {
            // The placeholder keeps rows and columns in step. Its TypeNone makes GetValues pass
            // over it.
            FieldEntries.InsertAt(FieldEntries.Count, new THandlerEntry(column.Name.Str(), TypeNone));
            continue;
        }
        taken[i] = true;
        add(*values[i], std::uint8_t(column.Flags));
    }
    // Fields without a column go behind the others, so they are kept for handlers and for writing.
    // Columns A, X with a record A, B give the entries A, X without a type, B, and GetValues
    // returns A, B.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!taken[i])
            add(*values[i], 0);
    values.clear();
}

void TRecordFieldsView::GetValues(TDbRecordValues& values) const
{
    values.clear();
    // Goes by the stored order and not by the entries, so the record comes back in the order in
    // which it was read.
    for (const std::string& name : Order)
        for (std::int32_t i = 0; i < FieldEntries.Count; ++i) {
            const auto* entry = static_cast<const THandlerEntry*>(FieldEntries.Items[i]);
            if (entry->Type == TypeNone || entry->Name != name)
                continue;
            TTypedValuePtr item(TTypedValue::Create(name, entry->Type));
            if (item != nullptr && item->SetValue(entry->Value, entry->Type))
                values.push_back(std::move(item));
            break;
        }
}

std::vector<ValueBuffer> TRecordFieldsView::SnapshotValues() const
{
    std::vector<ValueBuffer> values;
    for (std::int32_t i = 0; i < FieldEntries.Count; ++i)
        values.push_back(static_cast<const THandlerEntry*>(FieldEntries.Items[i])->Value);
    return values;
}

void TRecordFieldsView::RestoreValues(const std::vector<ValueBuffer>& values)
{
    // Values go back by position, which holds as long as the entries were not rebuilt since the
    // snapshot. The size test guards against a different number of them.
    for (std::int32_t i = 0; i < FieldEntries.Count && std::size_t(i) < values.size(); ++i)
        static_cast<THandlerEntry*>(FieldEntries.Items[i])->Value = values[std::size_t(i)];
}

// ---- the built-ins' entry ----

bool RunRecordListDialog(TRootObject* owner, TRecordListSpec& spec, int& chosen)
{
    // Stays -1 on cancel and for an empty list. The return value says just that the dialog could
    // be made, not that a row was chosen.
    chosen = -1;
    const std::uint16_t buttons = std::uint16_t((spec.OkCaption == 12130 ? sbOk : sbOk2) |
                                                (spec.CancelButton ? sbCancel : 0));
    auto* parent = dynamic_cast<TWindowBase*>(owner);
    auto* dialog = TChoiceDialog::Create<TRecordListDialog>(
        parent, nullptr, spec.Title.Str().c_str(), spec.VisibleRows, buttons, spec.Options, nullptr,
        spec.TopText.Empty() ? nullptr : spec.TopText.Str().c_str(), spec.HelpFile.Str().c_str(),
        spec.InitialColumn, &spec);
    if (dialog == nullptr)
        return false;
    // The dialog writes to this local while closing, and the caller's variable changes after a
    // confirmed end alone.
    int row = -1;
    dialog->Chosen = &row;
    if (ExecDialogConfirmed(dialog, nullptr) && row >= 0)
        chosen = row;
    return true;
}

void InstallRecordListWindows()
{
    RecordListHooks.RunDialog = RunRecordListDialog;
    // Gives the table of the window whose handler is running, so that built-ins called by a
    // handler can find it; null when there is none.
    RecordListHooks.ActiveTable = [] {
        TRecordListWindow* window = ActiveRecordListWindow();
        return window ? window->Spec.Table : nullptr;
    };
}
