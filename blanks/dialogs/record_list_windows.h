// The record list dialogs of scripts: a list window over the rows of a
// script table (TRecordListWindow, window class "lvwDbRec") or of a work
// table (TWorkTableListWindow) inside TRecordListDialog, and the record
// dialog (TRecordEditDialog) that shows one row as a list of fields
// (TRecordFieldsView). Handlers the script declared run around adding,
// changing, deleting, choosing and marking rows; script table rows travel
// through the clipboard as "LVDBRECCBF".
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "accounting/record_clipboard.h"
#include "accounting/typed_value.h"
#include "reports/choice_dialog.h"
#include "reports/handler_list_window.h"
#include "reports/option_list_view.h"
#include "script/builtins/record_list_spec.h"
#include "script/runtime/record_scope.h"
#include "ui/record_dialog.h"

class TRecordFieldsView;
class TScriptTable;
class TWorkTable;

// Row access of one table kind.
class TRecordListRows {
public:
    virtual ~TRecordListRows() = default;
    virtual int Count() = 0;
    // Row (0-based) as named values in field order.
    virtual bool Read(int row, TDbRecordValues& values) = 0;
    // The values of a new empty record.
    virtual bool Blank(TDbRecordValues& values) = 0;
    virtual bool Insert(const TDbRecordValues& values) = 0;
    virtual bool Update(int row, const TDbRecordValues& values) = 0;
    virtual bool Delete(int row) = 0;
    virtual void MarkModified() = 0;
};
std::unique_ptr<TRecordListRows> ScriptTableRows(TScriptTable* table);
std::unique_ptr<TRecordListRows> WorkTableRows(TWorkTable* table);

// Texts of the list windows.
enum : std::uint16_t {
    TextRecordNew = 14749,
    TextRecordWord = 14750,
    TextAskDeleteRow = 14837,
    TextRecordPasted = 15321,
    TextPasteRefused = 15322,
    TextWordOpenedTitle = 17536,
    TextWordTitle = 17537,
    TextWordRow = 17538,
    TextWordColumn = 17560,
};
inline constexpr std::uint16_t RecordDialogHelp = 1153;
inline constexpr std::uint16_t cmListFind = 24326;

class TRecordListWindow : public TOptionListView {
public:
    TRecordListWindow(TWindowBase* parent, std::uint32_t options, TRecordListSpec& spec,
                      std::unique_ptr<TRecordListRows> rows);

    TRecordListSpec& Spec;
    std::unique_ptr<TRecordListRows> Rows;
    int Busy = 0;  // row reads of an edit in progress: rows show their numbers only

    const char* ClassName() override { return "lvwDbRec"; }
    int RowCount() override;
    int ColumnCount() override { return int(Spec.Columns.size()) + 1; }
    int HeaderLineCount() override;
    TStringValueNode* RowItems(int row) override;
    void DoCommand(std::uint16_t& command) override;

    void EditCurrent(bool add) override;
    void OpenSpecial() override;
    void DeleteRecords() override;
    void SelectRows(bool select) override;
    bool CanCut() override { return true; }
    void CopyRecords() override;
    bool CanPaste() override;
    void PasteRecords() override;
    void Command175() override;
    void Command176() override;
    TViewCommandSet* MenuCommandSet() override { return Menu.get(); }
    void AfterCreate() override;
    void OnDestroy(TMessage& msg) override;
    ShortStr ItemText(int column) override;
    // Field name of column n (1-based); empty out of range.
    ShortStr ColumnName(int column) const;

    // The words handlers read and set through "#".
    bool GetFieldValue(const ShortStr& name, ValueBuffer& value, ValueType& type);
    bool SetFieldValue(const ShortStr& name, const ValueBuffer& value, ValueType type);

    // The record protocol of kinds 1 to 8: true when no handler of the kind
    // is declared or it answered true (the record then holds what it set).
    bool CallRecordHandler(std::uint8_t kind, TTypedValueList& record);
    // The same on the record the record dialog shows: its field list is the
    // handler's context; what a refusing handler set is taken back.
    bool CallRecordHandler(std::uint8_t kind, TRecordFieldsView& fields);
    // A column's field handler on a value entered into the entry in the
    // record dialog: false refuses the entry; else value is what to store:
    // the routine's when it answered true, what a script set in the entry
    // meanwhile when it refused or failed, else the value entered.
    bool CallFieldHandler(const TListHandler& handler, ValueType type, ValueBuffer& value, TRecordFieldsView& fields,
                          THandlerEntry& entry);
    // Opens the record dialog: for a new record (single mode, pasted values
    // when given) or on the selected row.
    void OpenRecordDialog(bool add, TDbRecordValues* pasted = nullptr, std::uint16_t captionId = TextRecordNew);
    void Refresh();
    bool ReadRow(int row, TDbRecordValues& values);
    // A failed write of the table: the user is told.
    void ReportWriteFailure();

protected:
    virtual bool HandlersApply() const { return true; }
    // Runs the add or edit handler on the values, writes the row it accepts
    // and answers the dialog action it left.
    std::uint8_t HandleAndWrite(bool add, int row, TDbRecordValues& values);
    void EditWithHandler(bool add);
    void RunCommandHandler(std::uint8_t kind);

private:
    class TWords : public TScopeRecordWindow {
    public:
        explicit TWords(TRecordListWindow* window) : Window(window) {}
        bool GetFieldValue(const ShortStr& name, ValueBuffer& value, ValueType& type) override
        {
            return Window->GetFieldValue(name, value, type);
        }
        bool SetFieldValue(const ShortStr& name, const ValueBuffer& value, ValueType type) override
        {
            return Window->SetFieldValue(name, value, type);
        }
        TRecordListWindow* Window;
    };
    TWords words_{this};
    // The window's two commands in the main menu while it lives (nil
    // without a main menu).
    std::unique_ptr<TViewCommandSet> Menu;
    // The window among the active list windows while a handler runs.
    struct TActive {
        explicit TActive(TRecordListWindow* window);
        ~TActive();
    };
};

class TWorkTableListWindow : public TRecordListWindow {
public:
    using TRecordListWindow::TRecordListWindow;
    void EditCurrent(bool add) override { OpenRecordDialog(add); }
    void OpenSpecial() override {}
    bool CanCut() override { return false; }
    void CopyRecords() override {}
    bool CanPaste() override { return false; }
    void PasteRecords() override {}
    void Command175() override {}
    void Command176() override {}
    ShortStr ItemText(int column) override;

protected:
    bool HandlersApply() const override { return false; }
};

class TRecordListDialog : public TChoiceDialog {
public:
    TRecordListDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                      std::uint8_t barKind, THelpHandler* helpHandler, int visibleRows, std::uint16_t buttonMask,
                      std::uint32_t options, TItemCollection* items, const char* label, const char* helpReference,
                      int initialColumn, TRecordListSpec* spec);

    TRecordListSpec* Spec;
    int* Chosen = nullptr;  // the row current when OK closed the dialog
    TRecordListWindow* ListWindow() const;

    bool CanClose() override;
    bool AddButtons(std::uint16_t mask) override;
    TTableView* MakeListView(TTableWindow* list, std::uint32_t options, TItemCollection* items) override;
    void SetupControls() override;
};

class TRecordEditDialog : public TRecordDialog {
public:
    TRecordEditDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                      std::uint8_t barKind, TRecordView* view, bool single, TRecordListWindow* list,
                      TDbRecordValues* pasted);

    TRecordListWindow* List;
    TRecordFieldsView* Fields = nullptr;
    TDbRecordValues* Pasted;  // not owned; used once

    bool BuildControls() override;
    void SetupControls() override;
    bool NewRecord() override;
    bool LoadRecord() override;
    bool StoreRecord() override;
    // The values in the field list, the new-record or load handler run.
    void ShowValues(TDbRecordValues& values, bool newRecord);
    // A new record is shown without a view of rows.
    bool HasRecords() override { return View != nullptr ? TRecordDialog::HasRecords() : true; }
    void OnHelpCommand() override;
};

// The record dialog's list of fields: a handler list window whose entries
// are the record's fields, the shown columns first in their order, then
// the table's other fields. While a handler of the list runs on the shown
// record, this window is the record-list handler context.
class TRecordFieldsView : public THandlerListWindow {
public:
    TRecordFieldsView(TWindowBase* parent, TRecordListWindow* list);

    TRecordListWindow* List;
    TItemCollection FieldEntries{16, 16};  // of THandlerEntry, owned
    std::vector<std::string> Order;  // field names in table order
    bool NewRecordShown = false;
    ShortStr NextFieldName;  // named by a field handler; taken after the entry

    void AfterCreate() override;
    void OnDestroy(TMessage& msg) override;

    int RowCount() override { return int(List->Spec.Columns.size()); }
    TStringValueNode* RowItems(int row) override;
    bool CommandEnabled(std::uint16_t command) override;
    void EditCurrent(bool add) override;

    void SetValues(TDbRecordValues& values);
    void GetValues(TDbRecordValues& values) const;
    bool CanEditRow(int row) const;
    THandlerEntry* EntryOfRow(int row);
    // Every entry's value, to put back when a handler's work is refused.
    std::vector<ValueBuffer> SnapshotValues() const;
    void RestoreValues(const std::vector<ValueBuffer>& values);

private:
    // What scripts see of the open dialog.
    class TOpenDialog : public TScopeRecordDialog {
    public:
        explicit TOpenDialog(TRecordFieldsView* view) : View(view) {}
        ShortStr NextField() override { return View->NextFieldName; }
        void SetNextField(const ShortStr& name) override;
        TRecordFieldsView* View;
    };
    TOpenDialog open_{this};
};

// The menu of a list window: unmark (173) when the list may mark rows,
// the Enter toggle (174) when it may switch it. Nil: lists run without one.
extern std::unique_ptr<TViewCommandSet> (*RecordListMenuSet)(HWND owner, bool unmarkItem, bool toggleItem);

// Tests drive the dialogs from these (nil: nothing runs).
extern void (*RecordListDialogShownHook)(TDialog& dialog);
extern void (*RecordEditDialogShownHook)(TDialog& dialog);

// Converts an entered text to a value of the type (number, string, date,
// logical as 14001/14000 or "1"/"0", time); false when it does not read.
bool RecordValueFromText(const ShortStr& text, ValueType type, ValueBuffer& value);

// The list dialog of a built-in; true when it could be shown, chosen the
// chosen row (0-based) on OK, else -1.
bool RunRecordListDialog(TRootObject* owner, TRecordListSpec& spec, int& chosen);
// The innermost list window running a handler; nullptr when none.
TRecordListWindow* ActiveRecordListWindow();
// Binds the record list built-ins to these dialogs.
void InstallRecordListWindows();
