// The events dialog, its table and the event edit dialog.
#include "blanks/dialogs/events_dialog.h"

#include <windows.h>

#include <algorithm>

#include "blanks/dialogs/element_dialogs.h"
#include "reports/table_window.h"
#include "blanks/dialogs/lib_func_edit.h"
#include "blanks/dialogs/source_name_field.h"
#include "blanks/dialogs/library_routine_chooser.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/table_status_bar.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/list_fields.h"
#include "ui/message.h"

LibraryFunctionOpener OpenLibraryFunction = nullptr;

namespace {

enum : std::uint16_t {
    kTextEventsTitle = 10408,
    kTextColumnName = 10409,
    kTextColumnLibrary = 10410,
    kTextColumnFunction = 10411,
    kTextChanged = 10412,
    kTextGoToHandler = 15262,
    kTextRefresh = 15096,
    kTextReload = 10390,
    kTextReread = 10395,
    kTextEventOptions = 10064,
    kTextLibrary = 22256,
    kTextFunction = 22257,
    kTextEventName = 22259,
    kTextEditTitle = 22262,
};
constexpr std::int16_t kEventsHelpContext = 4104;
constexpr const char* kEventsSettings = "BlEventTabl";

// The rows of the table as the edit dialog browses them.
class TTableRows : public TRecordView {
public:
    explicit TTableRows(TEventsTable& table) : table_(table) {}
    int CurrentRow() override { return table_.CurRow; }
    int RowCount() override { return table_.RowCount(); }
    void GoToRow(int row) override { TableViewGoTo(&table_, table_.CurColumn, row); }
    void StepRows(int step) override { TableViewGoToScroll(&table_, 0, step); }
    void Reload() override { table_.ReloadEvents(); }

private:
    TEventsTable& table_;
};

void EditEvent(TEventsTable& table, bool add)
{
    // The edit dialog gets a pointer to this local adapter, which is valid because the dialog is
    // run to its end before the function returns.
    TTableRows rows(table);
    TWindowBase* parent = WindowObjectFromHandle(TableViewFrame(&table));
    auto* dialog = TDialog::CreateBuilt<TEventEditDialog>(parent, 30, 5, ResText(kTextEditTitle).c_str(), bkBottom,
                                                          static_cast<TRecordView*>(&rows), add, &table);
    if (dialog != nullptr)
        ExecDialogConfirmed(dialog, nullptr);
}

}  // namespace

// ---- the events table ----

TEventsTable::TEventsTable(TWindowBase* parent, TEventsState& state)
    : TTableView(parent, tvsVertLines | tvsHorzLines | tvsRowCursor), State(state)
{
    // Marks the view as embedded, the same value that TEmbeddedTableWindow gives its view.
    ViewKind = 2;
}

const char* TEventsTable::SettingsSection() { return kEventsSettings; }
int TEventsTable::RowCount() { return int(State.Copy.size()); }
int TEventsTable::ColumnCount() { return 3; }
bool TEventsTable::HasCurrentEvent() { return CurRow >= 0 && CurRow < RowCount(); }

// Returns the three cells of a row as a linked list, or the titles with their width flags for
// kHeaderRow. A row outside the list gives null. The widths come from LoadData, so that must have
// run before the header is asked for.
TStringValueNode* TEventsTable::RowItems(int row)
{
    std::string texts[3];
    std::int32_t values[3] = {0, 0, 0};
    if (row == kHeaderRow) {
        texts[0] = ResText(kTextColumnName);
        texts[1] = ResText(kTextColumnLibrary);
        texts[2] = ResText(kTextColumnFunction);
        values[0] = tcPixels | tcCentre | Widths[0];
        values[1] = tcPixels | tcCentre | Widths[1];
        values[2] = tcStretch | tcCentre | Widths[2];
    } else {
        if (row < 0 || row >= RowCount())
            return nullptr;
        const TBlankEvent& event = *State.Copy[std::size_t(row)];
        texts[0] = event.Name;
        texts[1] = event.Library;
        texts[2] = event.Function;
    }
    TListNode* list = nullptr;
    // Nodes are put in front of the list, so going from the last column to the first leaves them
    // in the order name, library, function.
    for (int i = 2; i >= 0; --i)
        if (TListNode* node = NewStringValueNode(ShortStr(texts[i]), values[i], list))
            list = node;
    return static_cast<TStringValueNode*>(list);
}

// Each column as wide as its widest text plus 10 pixels; the stretched last
// column counts in characters.
bool TEventsTable::LoadData()
{
    const std::uint16_t titles[3] = {kTextColumnName, kTextColumnLibrary, kTextColumnFunction};
    for (int c = 0; c < 3; ++c) {
        // The title sets the minimum, so an empty table still has columns wide enough for their
        // headings.
        int widest = TableViewTextWidth(this, LoadResString(titles[c]));
        for (const auto& event : State.Copy) {
            const std::string& text = c == 0 ? event->Name : c == 1 ? event->Library : event->Function;
            widest = std::max(widest, TableViewTextWidth(this, ShortStr(text)));
        }
        Widths[c] = widest + 10;
    }
    const SIZE glyph = TableViewCharSize(this);
    // Dividing rounds up so the widest text still fits: 83 pixels at 8 pixels a character give (83
    // + 7) / 8 = 11. The test avoids a division by zero when no character size is known.
    if (glyph.cx > 0)
        Widths[2] = (Widths[2] + glyph.cx - 1) / glyph.cx;
    return true;
}

std::vector<std::string> TEventsTable::StatusItems()
{
    std::vector<std::string> items = TTableView::StatusItems();
    // The mark goes in front of the base items and appears once the copy has been changed.
    if (State.Changed)
        items.insert(items.begin(), ResText(kTextChanged));
    return items;
}

// Editing and deleting need an event under the cursor, while adding works in an empty table too.
// DoCommand repeats the test for the current event before it acts.
bool TEventsTable::CommandEnabled(std::uint16_t command)
{
    switch (command) {
    case cmEditRow:
    case cmOpenRow:
    case cmDeleteSelection: return HasCurrentEvent();
    case cmNewRow:
    case cmInsertRow: return true;
    default: return TTableView::CommandEnabled(command);
    }
}

void TEventsTable::DoCommand(std::uint16_t& command)
{
    switch (command) {
    case cmEditRow:
    case cmOpenRow:
        if (HasCurrentEvent())
            EditEvent(*this, false);
        break;
    case cmNewRow:
    case cmInsertRow: EditEvent(*this, true); break;
    case cmDeleteSelection:
        if (HasCurrentEvent()) {
            // Erasing destroys the event in the copy, so pointers to it are invalid from here on.
            // The caller's list still holds its own event, and Cancel therefore undoes the
            // deletion.
            State.Copy.erase(State.Copy.begin() + CurRow);
            State.Changed = true;
            ReloadEvents();
        }
        break;
    // Returns early so that the command keeps whatever value the base class leaves; the cases
    // above fall through to the zero that marks it as handled.
    default: TTableView::DoCommand(command); return;
    }
    command = 0;
}

void TEventsTable::ReloadEvents()
{
    TableViewReload(this);
    // After the last of five events is deleted, CurRow 4 is beyond the four that remain and the
    // cursor goes to row 3. An empty table has no row to go to, and HasCurrentEvent gives false
    // there.
    if (CurRow >= RowCount() && RowCount() > 0)
        TableViewGoTo(this, CurColumn, RowCount() - 1);
    TableViewRepaintStatus(this);
}

// The dialog's buttons follow the current row.
void TEventsTable::CurrentChanged(int column, int row)
{
    TTableView::CurrentChanged(column, row);
    // The cast gives null when the frame is not a dialog, and then there are no buttons to bring
    // up to date.
    if (auto* dialog = dynamic_cast<TDialog*>(WindowObjectFromHandle(TableViewFrame(this))))
        dialog->Relayout();
}

// ---- the events dialog ----

TEventsDialog::TEventsDialog(TWindowBase* parent, const char* templateName, int width, int height,
                             const char* title, std::uint8_t barKind, void* argument, bool withButtons)
    : TSelectDialog(parent, templateName, width, height, title, barKind, argument, withButtons)
{
    HelpContext = kEventsHelpContext;
}

// Argument is the untyped pointer given to Create in EditBlankEvents. It must be a TEventsState,
// here and in the cast inside MakeList.
TEventsState& TEventsDialog::State() { return *static_cast<TEventsState*>(Argument); }

TWindow* TEventsDialog::MakeList(void* argument)
{
    auto* window = TTableWindow::CreateEmbedded<TMadeTableWindow>(
        this, argument, [](TTableWindow& list, void* owner) -> TTableView* {
            return new (std::nothrow) TEventsTable(&list, *static_cast<TEventsState*>(owner));
        });
    // Table stays null if the window could not be made, which is why UpdateControls tests it
    // before asking for the current event.
    Table = window != nullptr ? static_cast<TEventsTable*>(window->View) : nullptr;
    return window;
}

SIZE TEventsDialog::ListExtent(TWindow* list, int rows)
{
    return static_cast<TTableWindow*>(list)->EmbeddedSize(rows);
}

bool TEventsDialog::BuildControls()
{
    if (!TSelectDialog::BuildControls() || !AddStandardButtons(sbOk | sbCancel))
        return false;
    // When an event is being chosen the handler button is left out and the build succeeds without
    // it. Otherwise a button that cannot be added makes the build fail.
    return State().Choose || AddBarButton(ResText(kTextGoToHandler).c_str(), kCmGoToHandler, 0) != nullptr;
}

void TEventsDialog::SetupControls()
{
    TSelectDialog::SetupControls();
    TableViewReload(Table);
    const int rows = Table->RowCount();
    // With four events, index 2 goes to row 2, while -1 asks for position 4, just past the last
    // event. The minimum keeps an index beyond the list at that same position.
    TableViewGoTo(Table, 0, State().Index >= 0 ? std::min(State().Index, rows) : rows);
}

void TEventsDialog::UpdateControls()
{
    TSelectDialog::UpdateControls();
    EnableBarButton(kCmGoToHandler, !State().Choose && Table != nullptr && Table->HasCurrentEvent());
}

void TEventsDialog::OnBarButton(std::uint16_t& command)
{
    if (command != kCmGoToHandler) {
        TSelectDialog::OnBarButton(command);
        return;
    }
    command = 0;
    if (State().Choose || !Table->HasCurrentEvent())
        return;
    const TBlankEvent& event = *State().Copy[std::size_t(Table->CurRow)];
    // The handler is just noted here. EditBlankEvents opens it once the dialog has ended and the
    // list is handed back.
    State().Request = THandlerRequest{event.Library, event.Function};
    CloseDialog();
}

bool TEventsDialog::CanClose()
{
    if (!TSelectDialog::CanClose())
        return false;
    // Taken at closing time because rows may have been added or deleted since the dialog opened.
    // The number refers to the edited copy, and -1 means that no event was current.
    State().Index = Table->HasCurrentEvent() ? Table->CurRow : -1;
    return true;
}

// ---- the event edit dialog ----

TEventEditDialog::TEventEditDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                   const char* title, std::uint8_t barKind, TRecordView* view, bool single,
                                   TEventsTable* table)
    : TRecordDialog(parent, templateName, width, height, title, barKind, view, single), Table(table)
{
    HelpContext = kEventsHelpContext;
    // The single flag is also the add flag from EditEvent: it selects between appending an event
    // and changing the current one in StoreRecord, and decides whether the name can be edited.
    NewMode = single;
}

TEventsState& TEventEditDialog::State() { return Table->State; }

bool TEventEditDialog::BuildControls()
{
    TListNode* names = nullptr;
    // Each name is put in front of the list, so the reversal below restores the order that
    // ListOfferedEventNames gave.
    for (const std::string& name : ListOfferedEventNames(State().Offered, State().Copy))
        if (TStringNode* node = NewStringNode(ShortStr(name), names))
            names = node;
    Name = TComboField::CreateEditable(this, 2, 2, TBlankEvent::kNameLimit,
                                       static_cast<TStringNode*>(ListReverse(names)), "");
    Library = new (std::nothrow) TLibFileEdit(this, 2, 4, 20);
    Function = new (std::nothrow) TLibFuncEdit(this, 30, 4, 20);
    Options = CreateCheckBoxGroup(this, 2, 6, ResTextList({kTextRefresh, kTextReload, kTextReread}),
                                  ResText(kTextEventOptions).c_str(), false);
    // Tests the four controls together before they are added, since the two library fields come
    // from a non-throwing new that may yield null.
    if (Name == nullptr || Library == nullptr || Function == nullptr || Options == nullptr)
        return false;
    return AddControl(Name, ResText(kTextEventName).c_str()) && AddControl(Library, ResText(kTextLibrary).c_str()) &&
           AddControl(Function, ResText(kTextFunction).c_str()) && AddControl(Options, nullptr) &&
           TRecordDialog::BuildControls() && AddStandardButtons(sbOk | sbCancel);
}

void TEventEditDialog::Show(const std::string& name, const std::string& library, const std::string& function,
                            std::uint16_t options)
{
    // The name is cut to the same limit as the buffer in NameText, so what is shown can be read
    // back whole. The mask 7 below keeps the three option bits: 13 would become 5.
    if (Name->HWnd != nullptr)
        SetWindowTextA(Name->HWnd, name.substr(0, TBlankEvent::kNameLimit).c_str());
    Library->SetText(ShortStr(library));
    Function->SetText(ShortStr(function));
    Options->SetData(std::uint16_t(options & 7));
    Relayout();
}

bool TEventEditDialog::NewRecord()
{
    Show("", "", "", 0);
    return true;
}

bool TEventEditDialog::LoadRecord()
{
    // Fails when no event is under the cursor, so the index below is within the copy.
    if (!Table->HasCurrentEvent())
        return false;
    const TBlankEvent& event = *State().Copy[std::size_t(Table->CurRow)];
    Show(event.Name, event.Library, event.Function, event.Options);
    return true;
}

std::string TEventEditDialog::NameText()
{
    // One byte more than the limit leaves room for the terminating zero, and the zeroed buffer
    // gives an empty name when the field has no window.
    char text[TBlankEvent::kNameLimit + 1] = {};
    if (Name->HWnd != nullptr)
        GetWindowTextA(Name->HWnd, text, sizeof text);
    return text;
}

// Writes the fields into the copy, or returns false and leaves the list untouched. The checks come
// before the new event is appended, so a refused entry leaves no half-filled row behind.
bool TEventEditDialog::StoreRecord()
{
    const std::string library = Library->GetText().Str();
    const std::string function = Function->GetText().Str();
    // Trimming serves just the test: a library or function made of spaces is refused, but an
    // accepted text is stored as it was typed.
    if (TrimShort(ShortStr(library)).Empty() || TrimShort(ShortStr(function)).Empty())
        return false;
    const std::string name = NameText();
    TBlankEvent* event = nullptr;
    if (NewMode) {
        // A new event needs a name that is not blank and that FindBlankEvent does not find in the
        // copy.
        if (TrimShort(ShortStr(name)).Empty() || FindBlankEvent(name, State().Copy) != nullptr)
            return false;
        State().Copy.push_back(std::make_unique<TBlankEvent>());
        event = State().Copy.back().get();
    } else {
        if (!Table->HasCurrentEvent())
            return false;
        event = State().Copy[std::size_t(Table->CurRow)].get();
    }
    const auto options = std::uint16_t(Options->GetData() & 7);
    // Confirming without a difference leaves Changed alone, so the caller's list is not replaced
    // for nothing. A new event counts as a change whatever its texts are.
    if (NewMode || event->Name != name || event->Library != library || event->Function != function ||
        event->Options != options) {
        event->SetName(name);
        event->SetHandler(library, function, options);
        State().Changed = true;
        Table->ReloadEvents();
    }
    return true;
}

void TEventEditDialog::UpdateControls()
{
    if (Function != nullptr && Library != nullptr) {
        // The function field is told the library on each update, so its routines follow the
        // library text as it stands now.
        Function->SetLibrary(Library->GetText().Str());
        Function->SetFunction(kBlankEventRoutines, kBlankEventPattern);
    }
    if (Name != nullptr)
        EnableControl(Name, NewMode);
    if (Options != nullptr) {
        // Reload and reread exclude each other through the refresh box: with refresh on, reload is
        // enabled and reread disabled, and with it off the reverse holds.
        const bool refresh = (Options->GetData() & kEventRefresh) != 0;
        Options->EnableItems(kEventReload, refresh);
        Options->EnableItems(kEventReread, !refresh);
    }
    TRecordDialog::UpdateControls();
}

// ---- running ----

bool EditBlankEvents(TWindowBase* parent, const TBlankEventList* offered, bool choose, int& index,
                     TBlankEventList& events)
{
    TEventsState state;
    // The dialog edits this separate list, so cancelling needs no undo. The state lives on the
    // stack and outlasts the dialog, which is run to its end below.
    state.Copy = CopyEventList(events);
    state.Offered = offered;
    state.Index = index;
    state.Choose = choose;
    auto* dialog = TSelectDialog::Create<TEventsDialog>(parent, &state, ResText(kTextEventsTitle).c_str());
    if (dialog == nullptr) {
        index = -1;
        return false;
    }
    const bool ok = ExecDialogConfirmed(dialog, nullptr);
    // A cancelled dialog gives -1 even if a row was current, so callers can tell it from a choice.
    index = ok ? state.Index : -1;
    bool replaced = false;
    if (ok && state.Changed) {
        // Moving the copy destroys the old events, so pointers into the previous list must not be
        // kept across this call.
        events = std::move(state.Copy);
        replaced = true;
    }
    // Comes after the replacement, so the caller's list is already up to date when the source is
    // opened. In choose mode no handler is opened.
    if (ok && !choose && state.Request && OpenLibraryFunction != nullptr)
        OpenLibraryFunction(state.Request->Library, state.Request->Function);
    return replaced;
}

// Offers the element event names in the dialog and starts at eventName if the blank has that
// event. The result tells whether the list was replaced, not whether an event was chosen; the
// choice comes back through chosen.
bool EditBlankEventsOffering(TWindowBase* parent, const std::vector<std::string>& elementEventNames,
                             const std::string& eventName, std::string* chosen, TBlankEventList& events)
{
    TBlankEventList offered;
    for (const std::string& name : elementEventNames)
        offered.push_back(std::make_unique<TBlankEvent>(name));
    int index = -1;
    // An empty name or one made of spaces is not looked up, and the index stays -1.
    if (eventName.find_first_not_of(' ') != std::string::npos) {
        if (const TBlankEvent* event = FindBlankEvent(eventName, events)) {
            // FindBlankEvent gives a pointer, but the dialog wants a position, so the list is
            // searched for the same object.
            for (std::size_t i = 0; i < events.size(); ++i)
                if (events[i].get() == event)
                    index = static_cast<int>(i);
        } else if (FindBlankEvent(eventName, offered) == nullptr) {
            // A name known neither to the blank nor to the offered list goes to the front, so it
            // can be picked for a new event.
            offered.insert(offered.begin(), std::make_unique<TBlankEvent>(eventName));
        }
    }
    // A null chosen means plain editing; otherwise the dialog runs in choose mode.
    const bool changed = EditBlankEvents(parent, &offered, chosen != nullptr, index, events);
    // The index fits the list even after a replacement, because the edited copy was moved in with
    // its order intact. Cancelling, or closing with no current event, gives an empty name.
    if (chosen != nullptr)
        *chosen = index >= 0 && index < static_cast<int>(events.size()) ? events[static_cast<std::size_t>(index)]->Name
                                                                       : std::string();
    return changed;
}
