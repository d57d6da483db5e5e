// The string list dialog and the ";"-separated list editor.
#include "blanks/dialogs/string_list_dialog.h"
#include "blanks/dialogs/string_list_view.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "core/list_nodes.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/choice_dialog.h"
#include "reports/dialog_link.h"
#include "reports/table_window.h"
#include "script/runtime/text_lines.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/field_items.h"
#include "ui/input_fields.h"
#include "ui/message.h"
#include "ui/record_item.h"
#include "ui/select_dialog.h"

namespace {

enum : std::uint16_t { kTextFolders = 15009, kTextEditLine = 22204, kTextNewLine = 22205 };
constexpr std::int16_t kDialogHelpContext = 4204;
// One limit for the in-place editor, the row dialog and StoreLine, so that a line is cut at the
// same length whichever way it comes in.
constexpr int kLineLength = 255;
constexpr int kMinimumWidth = 32;

// Strips spaces and tabs only. In " a b " the first kept character is at 1 and the last at 3, so 3
// - 1 + 1 = 3 characters remain: "a b". A text of blanks alone has no first character and gives an
// empty string.
std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The commands after which the in-place edit ends: delete, and the
// program's own close and window commands.
constexpr std::uint16_t kEndingCommands[] = {cmDeleteSelection, 65310, 65312, 65313};

// The edited line; a new one when the row is past the list.
class TStringLinePage : public TItemPage {
public:
    TStringLinePage(TStringListView* view, int row) : View(view), Row(row) {}
    TStringListView* View;
    int Row;

    bool LoadData() override { return true; }
    bool BuildControls() override { return true; }
    ShortStr Title(bool) override { return ShortStr(); }

    bool BuildItems() override
    {
        // Text items hold one character less than their size.
        auto* text = new (std::nothrow) TTextItem(0, -1, kLineLength + 1);
        if (text == nullptr)
            return false;
        ShortStr line;
        TextObjectLine(View->Lines, Row, line);
        text->SetText(line);
        Items[0] = text;
        return true;
    }

    bool StoreData() override
    {
        // A row equal to the line count is past the end, so StoreLine appends the text instead of
        // replacing a line.
        View->StoreLine(Row, static_cast<TTextItem*>(Items[0])->Text.Str());
        return true;
    }
};

class TStringRowDialog : public TDialog {
public:
    using TDialog::TDialog;
    bool BuildControls() override
    {
        auto* line = new (std::nothrow) TInputField(this, 2, 2, 50, 1, kLineLength);
        return line != nullptr && AddControl(line, nullptr) && AddStandardButtons(sbOk | sbCancel);
    }
};

// Handed to the dialog as its untyped argument. Options is a reference, not a copy, so both the
// request and the caller's options must outlive the dialog's run.
struct TStringListRequest {
    TTextVariable* Lines;
    std::string Header;
    int Width;
    const TStringListOptions& Options;
};

// A selection dialog whose list is an embedded table window holding a TStringListView. The request
// travels through Argument: MakeList builds the view from it, and the Options accessor casts it
// back for the other overrides, so Argument must point to a TStringListRequest.
class TStringListDialog : public TSelectDialog {
public:
    TStringListDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                      std::uint8_t barKind, void* argument, bool withButtons, int* selected)
        : TSelectDialog(parent, templateName, width, height, title, barKind, argument, withButtons),
          Selected(selected)
    {
        HelpContext = kDialogHelpContext;
    }

    int* Selected;
    TStringListView* View = nullptr;

    bool BuildControls() override { return TSelectDialog::BuildControls() && AddStandardButtons(sbOk | sbCancel); }

    TWindow* MakeList(void* argument) override
    {
        auto* window = TTableWindow::CreateEmbedded<TMadeTableWindow>(
            this, argument, [](TTableWindow& list, void* owner) -> TTableView* {
                const auto& request = *static_cast<const TStringListRequest*>(owner);
                auto* view = new (std::nothrow) TStringListView(&list, request.Lines, request.Header, request.Width);
                if (view != nullptr)
                    view->Allow(request.Options.MayAdd, request.Options.MayEdit, request.Options.MayDelete);
                return view;
            });
        // View stays null when the window could not be made; SetupControls and CanClose test for
        // that.
        View = window != nullptr ? static_cast<TStringListView*>(window->View) : nullptr;
        return window;
    }

    const TStringListOptions& Options() const { return static_cast<const TStringListRequest*>(Argument)->Options; }
    int VisibleRows() override { return Options().VisibleRows; }
    std::string ListLabel() override { return Options().Label; }

    SIZE ListExtent(TWindow* list, int rows) override { return static_cast<TTableWindow*>(list)->EmbeddedSize(rows); }

    void SetupControls() override
    {
        TSelectDialog::SetupControls();
        TableViewReload(View);
        const int initial = Options().Initial;
        const int column = Options().InitialColumn;
        // An initial row is used only inside the list: with 3 rows, Initial 2 moves the cursor
        // there, while 3 is ignored. Initial 0 asks for no move at all.
        if (View != nullptr && ((initial > 0 && initial < View->RowCount()) ||
                                (column >= 1 && column < View->ColumnCount())))
            TableViewGoTo(View, column >= 1 && column < View->ColumnCount() ? column : 0,
                          initial > 0 && initial < View->RowCount() ? initial : 0);
    }

    // A help reference the caller gave is shown instead of the dialog's own
    // topic.
    void OnHelpCommand() override
    {
        if (!Options().HelpReference.empty() && ShowHelpReference != nullptr) {
            ShowHelpReference(Options().HelpReference, HelpContext);
            return;
        }
        TSelectDialog::OnHelpCommand();
    }

    // The base class may refuse first, and then neither the edit nor the selected row is touched.
    // The row is read after the commit, and RunStringListDialog uses it only when the dialog was
    // confirmed.
    bool CanClose() override
    {
        if (!TSelectDialog::CanClose())
            return false;
        if (View != nullptr) {
            // A pending in-place edit is kept, not lost, by OK.
            if (View->CellEditor != nullptr && View->CellEditor->ChangesPending)
                View->CellEditor->Commit(false);
            *Selected = View->CurRow;
        }
        return true;
    }
};

}  // namespace

TStringListView::TStringListView(TWindowBase* parent, TTextVariable* lines, std::string header, int width)
    : TTableView(parent, tvsVertLines | tvsHorzLines | tvsRowCursor), Lines(lines), Header(std::move(header)),
      Width(std::max(width, kMinimumWidth))
{
    ViewKind = 2;
    // If the allocation fails the pointer is null, EditInPlace returns false and EditRow goes to
    // the row dialog.
    CellEditor = new (std::nothrow) TStringListCellEditor(this);
}

// Taking away both adding and editing is final for in-place editing: a later call that allows them
// again does not make a new cell editor, and edits then go through the row dialog.
void TStringListView::Allow(bool add, bool edit, bool remove)
{
    MayAdd = add;
    MayEdit = edit;
    MayDelete = remove;
    // Lines that can be neither added nor changed are never edited in place.
    if (!add && !edit) {
        delete CellEditor;
        CellEditor = nullptr;
    }
}

// While a new line is being typed it is not yet in Lines, so the table shows one row more: 3 lines
// give 4 rows until the append is over.
int TStringListView::RowCount()
{
    const int lines = int(TextObjectLineCount(Lines));
    return CellEditor != nullptr && CellEditor->IsAppending() ? lines + 1 : lines;
}

// The row being appended passes both tests and gets an empty text. With 3 lines, row 3 yields an
// empty item during an append and null otherwise; row 4 yields null in both cases.
TStringValueNode* TStringListView::RowItems(int row)
{
    ShortStr text;
    std::int32_t value = 0;
    if (row == kHeaderRow) {
        text = ShortStr(Header);
        value = Width | tcStretch;
    } else if (row >= 0 && row < int(TextObjectLineCount(Lines))) {
        TextObjectLine(Lines, row, text);
    } else if (row < 0 || row >= RowCount()) {
        return nullptr;
    }
    return static_cast<TStringValueNode*>(NewStringValueNode(text, value, nullptr));
}

bool TStringListView::CommandEnabled(std::uint16_t command)
{
    // Compared with the stored lines, not RowCount, so the extra row of an append does not count
    // as a current line.
    const bool current = CurRow >= 0 && CurRow < int(TextObjectLineCount(Lines));
    switch (command) {
    // Open stays enabled without the right to edit, because DoCommand then uses it to choose the
    // row.
    case cmOpenRow: return current;
    case cmEditRow: return current && MayEdit;
    case cmDeleteSelection: return current && MayDelete;
    case cmNewRow:
    case cmInsertRow: return Lines != nullptr && MayAdd;
    default: return TTableView::CommandEnabled(command);
    }
}

// Repeats the checks of CommandEnabled for rights and the current row, so a command that arrives
// while disabled changes no line.
void TStringListView::DoCommand(std::uint16_t& command)
{
    const bool current = CurRow >= 0 && CurRow < int(TextObjectLineCount(Lines));
    switch (command) {
    case cmOpenRow:
        // OK is posted rather than sent, so this command finishes before the dialog starts to
        // close.
        if (!MayEdit) {
            // A list that cannot be changed is chosen from.
            if (HWND dialog = current ? TableViewFrame(this) : nullptr)
                PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            break;
        }
        // Where lines may be changed, opening a row means editing it.
        [[fallthrough]];
    case cmEditRow:
        if (current && MayEdit)
            EditRow(false);
        break;
    case cmNewRow:
    case cmInsertRow:
        if (MayAdd)
            EditRow(true);
        break;
    case cmDeleteSelection:
        if (current && MayDelete)
            DeleteLine(CurRow);
        break;
    default: TTableView::DoCommand(command); return;
    }
    // Zero marks the command as handled, also when a missing right or row made it do nothing.
    // Commands passed to the base class return earlier and keep what it left there.
    command = 0;
}

// Every edit, in place or through the row dialog, ends here. Text beyond 255 characters is
// dropped, and a row outside the list, negative ones included, appends.
void TStringListView::StoreLine(int row, const std::string& text)
{
    if (Lines == nullptr)
        return;
    const std::string line = text.substr(0, kLineLength);
    if (row >= 0 && row < int(Lines->Lines.size()))
        Lines->Lines[std::size_t(row)] = line;
    else
        TextObjectAddLine(Lines, line);
}

void TStringListView::DeleteLine(int row)
{
    if (Lines == nullptr || row < 0 || row >= int(Lines->Lines.size()))
        return;
    Lines->Lines.erase(Lines->Lines.begin() + row);
    TableViewReload(this);
    // Deleting the last line can leave the cursor past the end: with 3 lines and row 2 deleted, 2
    // rows remain and the cursor goes to row 1. An emptied list has no row to go to.
    if (CurRow >= RowCount() && RowCount() > 0)
        TableViewGoTo(this, 0, RowCount() - 1);
}

void TStringListView::EditRow(bool append)
{
    if (!EditInPlace(append))
        EditInDialog(append);
}

bool TStringListView::EditInPlace(bool append)
{
    auto* editor = static_cast<TStringListCellEditor*>(CellEditor);
    if (editor == nullptr || HWnd == nullptr)
        return false;
    if (append)
        editor->Edit(0, -1, false, false, true, true);
    else
        editor->BeginAt(0, -1, true, false);
    // Success is judged by whether an editor is really open after the call; false sends EditRow to
    // the row dialog.
    return editor->Editor != nullptr;
}

bool TStringListView::EditInDialog(bool append)
{
    if (Lines == nullptr)
        return false;
    std::string line;
    if (!append) {
        ShortStr current;
        TextObjectLine(Lines, CurRow, current);
        line = current.Str();
    }
    if (!StringRowDialog(this, append, line))
        return false;
    // For a new line the row passed is the line count, one past the last index, which makes
    // StoreLine append.
    StoreLine(append ? int(Lines->Lines.size()) : CurRow, line);
    TableViewReload(this);
    if (append)
        TableViewGoTo(this, 0, RowCount() - 1);
    return true;
}

TStringListCellEditor::TStringListCellEditor(TStringListView* view) : TViewCellEditor(view), List(view)
{
    Options |= ceAfterStore;
    Options2 |= ceOneLineCells;
}

// A notice the program posted while the row was stored runs before the
// next key; only one, the rest wait their turn.
void TStringListCellEditor::AfterStore() { DispatchWaitingAppCommand(); }

// A page keeps the row it was made with, so the old one is disposed of and a new one built for
// each record. For an append the row is the line count, which StoreLine takes as a new line.
void TStringListCellEditor::BuildRecordEdit()
{
    DisposeObject(RecordEdit);
    RecordEdit = TItemPage::Create<TStringLinePage>(0, nullptr, List, Appending ? int(List->Lines->Lines.size()) : Row);
}

// Ends the edit before one of the listed commands is carried out, so that a delete does not run
// with an editor still open on the row. Returns false for other commands and leaves the edit
// alone.
bool TStringListCellEditor::OnViewCommand(std::uint16_t command)
{
    if (std::find(std::begin(kEndingCommands), std::end(kEndingCommands), command) == std::end(kEndingCommands))
        return false;
    End();
    return true;
}

void TStringListCellEditor::AfterViewCommand(std::uint16_t command)
{
    // The lines below the deleted one have moved up, so the editor has to be placed again.
    if (command == cmDeleteSelection)
        Reposition(true);
}

bool StringRowDialog(TWindowBase* owner, bool append, std::string& line)
{
    ShortStr record(line.substr(0, kLineLength));
    auto* dialog = TDialog::CreateBuiltDefault<TStringRowDialog>(
        owner, LoadResString(append ? kTextNewLine : kTextEditLine).Str().c_str(), bkBottom);
    // The record is a copy, so line keeps its old text on Cancel or when the dialog could not be
    // made.
    if (dialog == nullptr || !ExecDialogConfirmed(dialog, &record))
        return false;
    line = record.Str();
    return true;
}

// The result says only that the dialog ran; confirmed tells OK from Cancel. Edits go straight into
// lines and are not undone by Cancel, so a caller that wants them dropped must pass a copy, as
// EditSemicolonList does.
bool RunStringListDialog(TWindowBase* owner, TTextVariable* lines, bool& confirmed, int& selected, int columnWidth,
                         const std::string& columnHeader, const std::string& caption,
                         const TStringListOptions& options)
{
    confirmed = false;
    selected = -1;
    TStringListRequest request{lines, columnHeader, columnWidth, options};
    // CanClose writes the current row here through the dialog's Selected pointer.
    int current = -1;
    auto* dialog = TSelectDialog::Create<TStringListDialog>(owner, &request, caption.c_str(), &current);
    if (dialog == nullptr)
        return false;
    confirmed = ExecDialogConfirmed(dialog, nullptr);
    selected = confirmed ? current : -1;
    SetLastDialogAnswer(confirmed ? 1 : 0);
    return true;
}

std::vector<std::string> SplitSemicolonList(const std::string& list)
{
    std::vector<std::string> items;
    const std::string text = Trimmed(list);
    // The loop also runs with start equal to the size, which gives the empty item after a closing
    // ";". For "a; b;" the starts are 0, 2 and 5 and the items "a", "b" and an empty one.
    for (std::size_t start = 0; !text.empty() && start <= text.size();) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        items.push_back(Trimmed(text.substr(start, end - start)));
        start = end + 1;
    }
    return items;
}

bool EditSemicolonList(TWindowBase* owner, const std::string& caption, std::string& list)
{
    std::string title;
    for (char c : caption)
        if (c != '&')
            title += c;
    // The dialog edits this local copy, so list is unchanged unless the user confirms.
    TTextVariable lines;
    for (const std::string& item : SplitSemicolonList(list))
        TextObjectAddLine(&lines, item);
    bool confirmed = false;
    int selected = -1;
    if (!RunStringListDialog(owner, &lines, confirmed, selected, 50, LoadResString(kTextFolders).Str(), title) ||
        !confirmed)
        return false;
    std::string joined;
    // Lines are joined without quoting, so a line that itself contains ";" comes back as two items
    // at the next split.
    for (std::size_t i = 0; i < lines.Lines.size(); ++i)
        joined += (i > 0 ? ";" : "") + lines.Lines[i];
    list = joined;
    return true;
}
