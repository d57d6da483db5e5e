// The in-place row editor of a table view.
#include "reports/view_cell_editor.h"
#include "reports/table_editing_options.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/list_nodes.h"
#include "reports/table_view.h"
#include "reports/table_view_modal.h"
#include "ui/overlay_editors.h"

namespace {

// Edits one row of a table view in place, cell by cell. Items is a copy of the row's texts for
// painting, RecordEdit holds the typed values that are checked and written, and Editor is the
// control lying over the current cell. Edit opens the control, ApplyControl brings its value into
// the field item, CommitRow checks and writes the row, and End drops the edit. Moves of the view
// arrive in RowChanged, which commits or drops the row being left. Storing and Closing stop these
// calls from re-entering one another. A Row or Column of -1 means none.
constexpr int kMaxFieldItems = 15;  // items the accessors and controls reach

// One bit for each kind lets a single mask admit several kinds to FieldOf. The enumerator values
// have to stay below 32 for the shift.
constexpr std::uint32_t KindBit(FieldItemKind kind) { return 1u << static_cast<int>(kind); }
constexpr std::uint32_t kTextKinds = KindBit(FieldItemKind::Text) | KindBit(FieldItemKind::Account);

// Splits at CR and gives at least one line: an empty text is one empty line, and "a\r" is "a" and
// an empty line. JoinLines restores the same text.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t cr = text.find('\r', start);
        lines.emplace_back(text.substr(start, cr == std::string_view::npos ? std::string_view::npos : cr - start));
        if (cr == std::string_view::npos)
            return lines;
        start = cr + 1;
    }
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += '\r';
        text += lines[i];
    }
    return text;
}

// A list shorter than column gives nil. A negative column gives the head, just as 0 does.
TStringValueNode* NodeAt(TStringValueNode* list, int column)
{
    TListNode* node = list;
    for (int i = 0; node && i < column; ++i)
        node = node->Next;
    return static_cast<TStringValueNode*>(node);
}

// New nodes go in front, so the copy grows in reverse and is turned round at the end. The texts
// pass through a ShortStr and are limited to what it holds.
TStringValueNode* CloneList(TStringValueNode* list)
{
    TListNode* head = nullptr;
    for (TListNode* n = list; n; n = n->Next) {
        auto* node = static_cast<TStringValueNode*>(n);
        ShortStr text;
        HeapStrToShort(node->Text, text);
        head = NewStringValueNode(text, node->Value, head);
    }
    return static_cast<TStringValueNode*>(ListReverse(head));
}

// The old text is released before the new one is made, so text must not point into the node's own
// string.
void SetNodeText(TStringValueNode* node, std::string_view text)
{
    DisposeHeapStr(node->Text);
    node->Text = NewHeapStr(ShortStr(text));
}

void FocusOkButton(TTableView* view)
{
    // The OK button is looked for in the view's parent, which is the hosting dialog just when the
    // view is embedded.
    if (!view->HWnd || !TableViewIsEmbedded(view))
        return;
    if (HWND ok = GetDlgItem(GetParent(view->HWnd), IDOK))
        SetFocus(ok);
}

}  // namespace

TViewCellEditor::TViewCellEditor(TTableView* view) : TableView(view)
{
    // Starting values; SyncControlFlags sets these three again from the option bytes each time a
    // control is about to be made.
    CommitOnFocusLeave = true;
    CommitBeforeRowChange = true;
    AdvanceAfterChooser = true;
}

TViewCellEditor::~TViewCellEditor()
{
    // Destroying the control can move the focus and call back into the editor. With Closing set
    // CommitRow returns at once, and with Editor already nil no callback reaches a half-destroyed
    // control.
    Closing = true;
    TOverlayEditor* control = Editor;
    Editor = nullptr;
    DisposeObject(control);
    DisposeObject(RecordEdit);
    TListNode* items = Items;
    ListFreeAll(items);
    // The global must not go on naming this view as the one being edited.
    if (ActiveTableView == TableView)
        ActiveTableView = nullptr;
}

// ---- the view ----

TWindow* TViewCellEditor::View() { return TableView; }
// The row the view is going to: a click names it before the view moves.
int TViewCellEditor::ViewCurrentRow() { return TableViewTargetRow(TableView); }
int TViewCellEditor::RowCount() { return TableView->RowCount(); }
HFONT TViewCellEditor::ViewFont() { return TableView->GetFont(false); }

bool TViewCellEditor::CellRect(RECT& rect)
{
    int shownColumn = 0, shownRow = 0;
    // A cell that is not on display has no rectangle, and the result is false.
    if (Column < 0 || Row < 0 || !TableViewCellToDisplay(TableView, Column, Row, shownColumn, shownRow) ||
        !TableViewCellRect(TableView, shownColumn, shownRow, rect))
        return false;
    // The edited line of a multi-line cell.
    const int lines = std::max(1, TableViewRowLines(TableView, Row));
    if (Line > 0 && Line < lines) {
        const int height = (rect.bottom - rect.top) / lines;
        rect.top += Line * height;
        rect.bottom = rect.top + height;
    } else if (lines > 1 && Line == 0) {
        rect.bottom = rect.top + (rect.bottom - rect.top) / lines;
    }
    return true;
}

// The controls follow the option bytes as they are when a control opens
// (derived editors set them after construction).
void TViewCellEditor::SyncControlFlags()
{
    CommitOnFocusLeave = (Options & ceStoreOnLeave) != 0;
    CommitBeforeRowChange = (Options & ceStoreBeforeRowKeys) != 0;
    AdvanceAfterChooser = (Options2 & ceChoiceMovesOn) != 0;
    EditAgainAfterUpDown = (Options2 & ceReopenAfterUpDown) != 0;
    RowStepFromOwner = (Options2 & ceRowStepFromEditor) != 0;
    RefreshAfterLineChange = (Options2 & ceOneLineCells) != 0;
}

// The edited column comes into sight; the current row stays.
void TViewCellEditor::ScrollEditedColumnIntoView()
{
    TTableView* view = TableView;
    const int savedColumn = view->CurColumn, first = view->FirstColumn, top = view->TopRow;
    // TableViewScrollIntoView takes no column, so the edited one is made current for the call.
    if (Column >= 0 && Column < view->ColumnCount())
        view->CurColumn = Column;
    TableViewScrollIntoView(view);
    // With a row cursor the edited column stays current; otherwise the former one returns.
    if (!(view->StyleWord & tvsRowCursor))
        view->CurColumn = savedColumn;
    if (first != view->FirstColumn || top != view->TopRow) {
        view->UpdateScrollBars(false);
        TableViewInvalidate(view, false);
    }
}

// A lower line of a tall cell whose control reaches below the view: the
// view goes one row down and the control follows.
void TViewCellEditor::KeepControlInsideView()
{
    if (!Editor || !Editor->HWnd || !TableView->HWnd || Line <= 0)
        return;
    RECT control{}, client{};
    GetWindowRect(Editor->HWnd, &control);
    // Converts the rectangle from screen to client coordinates, as its two corner points, to make
    // it comparable with the client area.
    MapWindowPoints(nullptr, TableView->HWnd, reinterpret_cast<POINT*>(&control), 2);
    GetClientRect(TableView->HWnd, &client);
    // Once the edited row is the top one, another step would scroll it out of sight.
    if (control.bottom <= client.bottom || TableView->TopRow >= Row)
        return;
    ++TableView->TopRow;
    TableView->UpdateScrollBars(false);
    TableViewInvalidate(TableView, false);
    // The view is painted in its new position before the control is moved over it.
    UpdateWindow(TableView->HWnd);
    Editor->Reposition();
}

// ---- fields ----

TFieldItem* TViewCellEditor::FieldOf(int index, std::uint32_t kinds)
{
    // The callers cast the result to the class of the item, so an item of a kind outside the mask
    // must come back as nil.
    if (index < 0 || index >= kMaxFieldItems || !RecordEdit)
        return nullptr;
    TFieldItem* item = RecordEdit->Items[size_t(index)];
    if (!item || !(kinds & KindBit(item->Kind())))
        return nullptr;
    return item;
}

int TViewCellEditor::FieldIndexFor(int column, int& line, bool nearest)
{
    if (!RecordEdit)
        return -1;
    int best = -1, bestDistance = 0, bestLine = line;
    for (int i = 0; i < kItemSlots; ++i) {
        TFieldItem* item = RecordEdit->Items[size_t(i)];
        // An item's Row holds the view column it belongs to, not a row.
        if (!item || item->Row != column)
            continue;
        if (item->CellPart == line)
            return i;
        if (item->CellPart < 0) {
            if (nearest || line == 0) {
                line = -1;
                return i;
            }
            continue;
        }
        if (!nearest)
            continue;
        const int distance = std::abs(item->CellPart - line);
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
            bestLine = item->CellPart;
        }
    }
    if (best >= 0)
        line = bestLine;
    return best;
}

void TViewCellEditor::SyncField()
{
    // The search works on a copy, so taking the nearest item does not change Line.
    int line = Line;
    FieldIndex = FieldIndexFor(Column, line, true);
    Field = FieldIndex >= 0 ? RecordEdit->Items[size_t(FieldIndex)] : nullptr;
}

// Sorts a cell into three cases: ccOutside when the cell or an item for it does not exist,
// ccNoEditor when the item is disabled, ccEditable otherwise. line may come back as -1, and
// callers have to go on with that value. exact refuses the item of a neighbouring line.
int TViewCellEditor::CheckCell(int row, int column, bool exact, int& line)
{
    if (row < 0 || row >= TableView->RowCount() || column < 0 || column >= TableView->ColumnCount())
        return ccOutside;
    const int index = FieldIndexFor(column, line, !exact);
    if (index < 0)
        return ccOutside;
    TFieldItem* item = RecordEdit->Items[size_t(index)];
    return item && item->Enabled ? ccEditable : ccNoEditor;
}

// The numbers go to MakeOverlayEditor as they are, so both sides have to agree on them. The first
// host flag selects the list button variant: 8 instead of 0 for a text, 7 instead of 6 for a
// choice.
int TViewCellEditor::EditorKind()
{
    if (!Field)
        return kEditorNone;
    const bool listButton = Field->HostFlags[0] != 0;
    switch (Field->Kind()) {
        case FieldItemKind::Text: return listButton ? 8 : 0;
        case FieldItemKind::Real: return 1;
        case FieldItemKind::Currency: return 2;
        case FieldItemKind::Account: return 3;
        case FieldItemKind::Word: return 4;
        case FieldItemKind::Long: return 5;
        case FieldItemKind::Choice: return listButton ? 7 : 6;
    }
    return kEditorNone;
}

// ---- values of the current item ----

ShortStr TViewCellEditor::GetCellText()
{
    auto* item = static_cast<TTextItem*>(FieldOf(FieldIndex, kTextKinds));
    // A current item that holds no text gives this error word, where CellEditorGetText gives an
    // empty string.
    return item ? item->Text : ShortStr("Ошибка!");
}

// The text goes to both places: the row copy, which is painted, and the field item, which is
// written.
void TViewCellEditor::SetCellText(const ShortStr& text)
{
    StoreCellText(text, Column, false, false, Line);
    SetCurrentText(text);
    ChangesPending = true;
}

// Cuts the text to the item's MaxLength on the way and does not mark the row as changed.
void TViewCellEditor::SetCurrentText(const ShortStr& text) { CellEditorSetText(this, FieldIndex, text); }

// A missing item, or one of the text kinds, gives a default-constructed value.
TCellValue TViewCellEditor::GetCellValue()
{
    TCellValue value;
    TFieldItem* item = FieldOf(FieldIndex, ~0u);
    if (!item)
        return value;
    switch (item->Kind()) {
        case FieldItemKind::Choice: value.First = static_cast<TChoiceItem*>(item)->Selected; break;
        case FieldItemKind::Real: value = TCellValue::FromDouble(static_cast<TRealItem*>(item)->Value); break;
        case FieldItemKind::Currency: value = TCellValue::FromHundredths(static_cast<TCurrencyItem*>(item)->Value); break;
        case FieldItemKind::Word:
            value.First = static_cast<TWordItem*>(item)->Value;
            value.Second = static_cast<TWordItem*>(item)->State;
            break;
        case FieldItemKind::Long:
            // A negative number travels as its unsigned 32-bit pattern, -1 as 4294967295, and
            // SetCellValue casts it back.
            value.First = static_cast<std::uint32_t>(static_cast<TLongItem*>(item)->Value);
            value.Second = static_cast<TLongItem*>(item)->State;
            break;
        default: break;
    }
    return value;
}

void TViewCellEditor::SetCellValue(const TCellValue& value)
{
    TFieldItem* item = FieldOf(FieldIndex, ~0u);
    if (!item)
        return;
    switch (item->Kind()) {
        case FieldItemKind::Choice: static_cast<TChoiceItem*>(item)->Selected = std::uint16_t(value.First); break;
        case FieldItemKind::Real: static_cast<TRealItem*>(item)->Value = value.AsDouble(); break;
        case FieldItemKind::Currency: static_cast<TCurrencyItem*>(item)->Value = value.AsHundredths(); break;
        case FieldItemKind::Word:
            static_cast<TWordItem*>(item)->Value = std::uint16_t(value.First);
            static_cast<TWordItem*>(item)->State = value.Second;
            break;
        case FieldItemKind::Long:
            static_cast<TLongItem*>(item)->Value = static_cast<std::int32_t>(value.First);
            static_cast<TLongItem*>(item)->State = value.Second;
            break;
        // Text kinds leave here, before the row is marked as changed, because nothing was set.
        default: return;
    }
    ChangesPending = true;
}

// ---- the item copy ----

void TViewCellEditor::LoadItems()
{
    // The row being added has no data row behind it: its cells hold what
    // was typed into them, which reading the view would throw away.
    if (Appending && Items)
        return;
    TListNode* old = Items;
    ListFreeAll(old);
    Items = nullptr;
    // Without a valid row the header's items are loaded instead.
    const int row = Row >= 0 && Row < TableView->RowCount() ? Row : kHeaderRow;
    Items = TableView->RowItems(row);
}

void TViewCellEditor::RefreshItems()
{
    // While the flag is set PaintItems hands out nothing, so a paint during the reload cannot
    // touch the list being replaced.
    ReloadingItems = true;
    LoadItems();
    ReloadingItems = false;
    if (TableView->HWnd) {
        InvalidateRect(TableView->HWnd, nullptr, FALSE);
        UpdateWindow(TableView->HWnd);
    }
}

ShortStr TViewCellEditor::CellLine(int column, int line)
{
    TStringValueNode* node = NodeAt(Items, column);
    if (!node)
        return ShortStr();
    const std::vector<std::string> lines = SplitLines(HeapStrView(node->Text));
    // Line -1, the whole cell, reads the first line. A line past the end is empty.
    const int index = std::max(0, line);
    return index < int(lines.size()) ? ShortStr(lines[size_t(index)]) : ShortStr();
}

// Puts a text into the row copy, either as the whole cell or as one of its lines. keep leaves a
// line that already has text alone, and append adds an empty line below the one written.
void TViewCellEditor::StoreCellText(const ShortStr& text, int column, bool append, bool keep, int line)
{
    if (!Items)
        LoadItems();
    TStringValueNode* node = NodeAt(Items, column);
    if (!node)
        return;
    const std::string_view old = HeapStrView(node->Text);
    // Lines are handled one by one just when the current field itself stands for a line; a field
    // for the whole cell replaces the full text.
    const bool lined = line >= 0 && !(Options2 & ceOneLineCells) && Field && Field->CellPart >= 0;
    if (!lined || (line == 0 && old.find('\r') == std::string_view::npos)) {
        SetNodeText(node, text.View());
        ItemsChanged = true;
        return;
    }
    std::vector<std::string> lines = SplitLines(old);
    if (keep && line < int(lines.size()) && !lines[size_t(line)].empty())
        return;
    const size_t needed = size_t(line) + (append ? 2 : 1);
    if (lines.size() < needed)
        lines.resize(needed);
    lines[size_t(line)] = text.Str();
    if (text.Empty())
        lines.resize(size_t(line) + 1);
    std::string joined = JoinLines(lines);
    while (!joined.empty() && joined.back() == '\r' && text.Empty())
        joined.pop_back();
    SetNodeText(node, joined);
    ItemsChanged = true;
}

void TViewCellEditor::SetRowPart(int column, int line, const ShortStr& text, int, int)
{
    StoreCellText(text, column, false, false, line);
}

void TViewCellEditor::EnsureLines(int count)
{
    TStringValueNode* node = NodeAt(Items, Column);
    if (!node)
        return;
    std::string text(HeapStrView(node->Text));
    // The number of lines is the number of CRs plus one, so "a" with a count of 3 becomes "a\r\r".
    while (int(std::count(text.begin(), text.end(), '\r')) + 1 < count)
        text += '\r';
    SetNodeText(node, text);
    ChangesPending = true;
    if (TableView->HWnd) {
        InvalidateRect(TableView->HWnd, nullptr, FALSE);
        UpdateWindow(TableView->HWnd);
    }
    if (Editor)
        Editor->Reposition();
}

TStringValueNode* TViewCellEditor::PaintItems(int row, int& rowToRead)
{
    rowToRead = row;
    // The added row pushes the rows after it down by one on the screen: with AppendedRow 4,
    // display row 6 reads data row 5.
    if (Appending && AppendedRow >= 0 && row > AppendedRow)
        rowToRead = row - 1;
    if (row != Row || !Items || ReloadingItems)
        return nullptr;
    if (!(ChangesPending || ItemsChanged || Appending))
        return nullptr;
    // A clone is handed out, so that Items stays the editor's own whatever happens to the painted
    // list.
    return CloneList(Items);
}

// ---- editing ----

void TViewCellEditor::DestroyControl()
{
    // Removing the control can make it report a loss of focus. Closing turns the resulting
    // CommitRow into a no-op.
    Closing = true;
    TOverlayEditor* control = Editor;
    Editor = nullptr;
    // Has to be asked before the control is disposed, as its window handle is gone afterwards.
    const bool hadFocus = control && control->HWnd && (GetFocus() == control->HWnd || IsChild(control->HWnd, GetFocus()));
    DisposeObject(control);
    Closing = false;
    if (hadFocus && TableView->HWnd)
        SetFocus(TableView->HWnd);
    Field = nullptr;
    FieldIndex = -1;
}

void TViewCellEditor::ApplyControl()
{
    if (Editor)
        Editor->StoreValue();  // the control stores into its item and goes
}

// The view moves to the row first, because Edit works on the view's current row. Line -1 lets Edit
// choose the line.
void TViewCellEditor::Begin(int column, int row)
{
    if (row >= 0 && row != TableView->CurRow)
        TableViewGoTo(TableView, TableView->CurColumn, row);
    BeginAt(column, -1, true, false);
}

bool TViewCellEditor::BeginAt(int column, int line, bool exact, bool append)
{
    RepaintAfterEdit = true;
    (void)exact;
    return Edit(column, line, false, false, append, false);
}

// Forgetting the row makes RowChanged adopt the current one without committing or dropping the
// old.
void TViewCellEditor::Reposition(bool forgetRow)
{
    if (forgetRow)
        Row = -1;
    RowChanged(TableView->CurRow);
}

// Follows a move of the view. A changed row is committed if ceStoreOnLeave is set; otherwise the
// edit ends and its changes are lost. When the commit is refused the editor keeps its old row.
void TViewCellEditor::RowChanged(int row)
{
    // The write itself may move the view; such moves must not end the edit in the middle of it.
    if (Storing)
        return;
    if (Row < 0) {
        Row = row;
        LoadItems();
        return;
    }
    if (row == Row)
        return;
    if (ChangesPending && (Options & ceStoreOnLeave)) {
        // The view is put back on the edited row for the time of the commit, since CommitRow goes
        // by its CurRow, and is returned to the new row afterwards.
        const int back = TableView->CurRow;
        TableView->CurRow = Row;
        const bool stored = CommitRow(false, true);
        TableView->CurRow = back;
        if (!stored)
            return;
    } else {
        End();
    }
    Row = row;
    LoadItems();
}

// These commands drop the edit, unsaved changes included, before the view carries them out. True
// reports that this happened.
bool TViewCellEditor::OnViewCommand(std::uint16_t command)
{
    switch (command) {
        case cmEditRow: case cmNewRow: case 24323: case cmPrint: case cmPrintPreview: case cmPrintNow:
            End();
            return true;
        default: return false;
    }
}

void TViewCellEditor::AfterViewCommand(std::uint16_t command)
{
    // Row numbers may mean other records after these commands, so the old Row is forgotten instead
    // of compared.
    if (command == cmEditRow || command == cmNewRow || command == 24323)
        Reposition(true);
}

// Opens the control for a cell of the current row, after starting a new row if newRow is set. True
// means the control is open or the cell needs none. The loop repeats just when
// nextRowWithoutEditor leads from a disabled cell to the row below.
bool TViewCellEditor::Edit(int column, int line, bool nextRowWithoutEditor, bool storeWhenClosedAtOnce,
                           bool appendAtEnd, bool newRow)
{
    for (;;) {
        if (!InputAllowed())
            return false;
        if (!Items)
            LoadItems();
        // The old control goes without storing its value. A caller who wants it kept calls
        // ApplyControl first, as NextField and PrevField do.
        DestroyControl();
        Column = column >= 0 ? column : TableView->ClickedColumn;
        // Without a given line, a click chooses the line it hit and other ways of opening use
        // DefaultLine.
        Line = line >= 0 ? line : TableView->OpeningByClick ? TableView->ClickedLine : DefaultLine();
        if (AppendedRow >= 0)
            TableViewGoTo(TableView, 0, AppendedRow);
        ScrollEditedColumnIntoView();
        if (TableView->HWnd)
            UpdateWindow(TableView->HWnd);

        if (newRow) {
            const int keptColumn = Column, keptLine = Line;
            // The row left behind is settled first, while the editor still knows it; the End below
            // would discard its changes.
            RowChanged(TableView->CurRow);
            if (appendAtEnd) {
                const int last = TableViewDisplayRows(TableView) - 1;
                if (last >= 0)
                    TableViewGoTo(TableView, TableView->CurColumn, last);
            }
            End();
            Column = keptColumn;
            Line = keptLine;
            const int row = TableView->CurRow;
            if (row < 0)
                return false;
            Row = row;
            AppendedRow = row;
            AppendAtEnd = appendAtEnd;
            LoadItems();
            // LoadItems has read an existing row to get the columns, so its texts are emptied, and
            // typed text is not to be centred.
            for (TListNode* n = Items; n; n = n->Next) {
                auto* node = static_cast<TStringValueNode*>(n);
                SetNodeText(node, "");
                node->Value &= ~tcCentre;
            }
            // Set after LoadItems, which would otherwise refuse to reload the list. From here on
            // it protects what is typed into the new row.
            Appending = true;
            ChangesPending = true;
            RebuildRecordEdit = true;
            TableViewRecountRows(TableView);
            // Another pass of the loop must not add a second row.
            newRow = false;
        }

        // A move of the view (its first paint goes to the last row) may end
        // the edit of another row; the cell asked for stays.
        const int keptColumn = Column, keptLine = Line;
        RowChanged(TableView->CurRow);
        if (Column < 0) {
            Column = keptColumn;
            Line = keptLine;
        }
        if (Column < 0)
            Column = TableView->ClickedColumn;
        // One record edit serves all cells of the row, so values typed in earlier cells survive
        // the move to the next. It is built anew after a commit or End.
        if (!RecordEdit || RebuildRecordEdit)
            BuildRecordEdit();

        int cellLine = Line;
        const int check = CheckCell(Row, Column, true, cellLine);
        // CheckCell may have turned the line into -1, the whole cell; CellRect and the stores go
        // by that.
        Line = cellLine;
        SyncField();
        if (check == ccEditable) {
            const int kind = EditorKind();
            if (kind == kEditorNeedsNone)
                return true;
            if (kind == kEditorNone)
                return false;
            SyncControlFlags();
            TOverlayEditor* control = MakeOverlayEditor(kind, TableView, this);
            if (!control)
                return false;
            // The control needs its item before its window is created.
            control->Item = Field;
            if (!control->CreateHandle() || control->NoRoom) {
                DisposeObject(control);
                Editor = nullptr;
                return false;
            }
            if (!Editor) {  // closed at once: a choice made while it opened
                if (storeWhenClosedAtOnce)
                    CommitRow(false, true);
                else
                    End();
                return false;
            }
            AfterControlCreated();
            KeepControlInsideView();
            ShowWindow(Editor->HWnd, SW_SHOW);
            RebuildRecordEdit = false;
            SetFocus(Editor->HWnd);
            if (RepaintAfterEdit && !(Options & cePaintFocused) && TableView->HWnd) {
                // Cleared before the repaint, which makes it happen once per BeginAt and not for
                // each control.
                RepaintAfterEdit = false;
                InvalidateRect(TableView->HWnd, nullptr, TRUE);
                UpdateWindow(TableView->HWnd);
            }
            return true;
        }
        // The item exists but is disabled, so the row is settled before the walk goes on or stops.
        if (check == ccNoEditor) {
            if (Options & ceStoreOnLeave)
                CommitRow(false, true);
            else
                End();
            if (nextRowWithoutEditor) {
                if (TableView->CurRow + 1 < TableView->RowCount()) {
                    TableViewGoTo(TableView, Column, TableView->CurRow + 1);
                    continue;
                }
                if (Options & ceFocusOkOnLastRow)
                    FocusOkButton(TableView);
            }
            return false;
        }
        End();
        return false;
    }
}

// Writes the row without leaving it, unlike CommitRow. A failed write does not show in the result
// but in bit 0 of StoreResult.
bool TViewCellEditor::StoreRow()
{
    TableViewHideHint(TableView);
    ApplyControl();
    if (!ChangesPending || !RecordEdit)
        return true;
    switch (RecordEdit->CheckAll(true)) {
        case csAllValid:
            StoreRecordEdit();
            return true;
        case csInvalid:
            End();
            return false;
        default:
            return true;
    }
}

void TViewCellEditor::StoreRecordEdit()
{
    // Input waits while the record is written; moves of the view that the
    // store causes do not end the edit.
    StoreResult = 0;
    Storing = true;
    DisableInput();
    // CommitRow tests this bit before moving down, so a failed write does not lead to the next
    // row.
    if (!RecordEdit->StoreData())
        StoreResult |= 1;
    EnableInput();
    Storing = false;
}

// Brings in the control's value, checks the row, writes it if it was changed, and resets the
// editor to the view's current row. False means that the caller should not go on: a check failed,
// or with moveOn there was nowhere to go.
bool TViewCellEditor::CommitRow(bool moveOn, bool check)
{
    if (Closing)
        return false;
    ApplyControl();
    if (Appending && RecordEdit && NewRowEmpty()) {
        // The empty row that Enter opens after the last is left as it came:
        // nothing to check or write. A walk on from it stops here.
        End();
        return !moveOn;
    }
    if (ChangesPending && RecordEdit) {
        const int answer = RecordEdit->CheckAll(check);
        if (answer == csInvalid) {
            End();
            return false;
        }
        if (answer == csReported) {
            // The check names the failing item. Its Row is the view column and its CellPart the
            // line, which is where the control opens again.
            const int failing = RecordEdit->FocusItem;
            if (TFieldItem* item = failing >= 0 && failing < kItemSlots ? RecordEdit->Items[size_t(failing)] : nullptr) {
                ReturnColumn = item->Row;
                ReturnLine = item->CellPart;
            }
            // Edit goes back to AppendedRow, so setting it keeps the reopened control on the row
            // being added.
            if (Appending)
                AppendedRow = Row;
            BeginAt(ReturnColumn, ReturnLine, true, false);
            return false;
        }
        StoreRecordEdit();
    }
    // The mode is cleared before the recount, so that the view no longer counts the extra row.
    const bool wasAppended = Appending;
    Appending = false;
    AppendedRow = -1;
    if (wasAppended)
        TableViewRecountRows(TableView);
    if (Options & ceAfterStore)
        AfterStore();
    if (ActiveTableView == TableView && TableView->HWnd)
        SetFocus(TableView->HWnd);
    ChangesPending = false;
    ItemsChanged = false;
    DisposeObject(RecordEdit);
    RecordEdit = nullptr;
    RebuildRecordEdit = true;
    // With no row RowChanged does not compare or commit; it takes the current row and loads its
    // texts as stored.
    Row = -1;
    RowChanged(TableView->CurRow);
    TableViewInvalidate(TableView, false);
    if (!moveOn || (StoreResult & 1))
        return true;
    if (TableView->CurRow < TableView->RowCount() - 1 || (TableView->StyleWord & tvsAppendRow)) {
        AfterStore();
        // The view's own key handling makes the move, including a new row after the last where
        // tvsAppendRow is set. SendMessage returns after the key is handled, so NextField can
        // compare CurRow straight away.
        if (TableView->HWnd)
            SendMessageA(TableView->HWnd, WM_KEYDOWN, VK_DOWN, 0);
        return true;
    }
    // On the last row of an embedded view the focus goes to OK, and false keeps NextField from
    // opening another cell.
    if (TableViewIsEmbedded(TableView) && GetDlgItem(GetParent(TableView->HWnd), IDOK)) {
        FocusOkButton(TableView);
        return false;
    }
    return true;
}

// Drops the edit without writing anything: the control, the record edit and the typed texts go,
// and the row is read again from the view.
void TViewCellEditor::End()
{
    const bool wasAppending = Appending;
    // Cleared even when Closing is set, and before LoadItems below, which would keep the typed
    // texts while a row is being added.
    Appending = false;
    if (wasAppending)
        TableViewRecountRows(TableView);  // the added row is gone
    AppendAtEnd = false;
    if (Closing)
        return;
    DestroyControl();
    RebuildRecordEdit = true;
    AppendedRow = -1;
    DisposeObject(RecordEdit);
    RecordEdit = nullptr;
    if (ActiveTableView == TableView && TableView->HWnd)
        SetFocus(TableView->HWnd);
    ChangesPending = false;
    ItemsChanged = false;
    Modified = false;
    LoadItems();
    // Row stays while Column is forgotten, so a caller that goes on editing has to save the column
    // first, as Edit does.
    Column = -1;
    TableViewInvalidate(TableView, false);
}

// Goes through the lines of a column, then through the columns. Past the last cell the row is
// committed and editing may go on in another row, or with noStoreAtEnd the walk wraps round to the
// first cell.
void TViewCellEditor::NextField(bool noStoreAtEnd, bool storeWhenClosedAtOnce, bool continueWithNewRow)
{
    ApplyControl();
    const int columns = TableView->ColumnCount();
    if (columns <= 0 || Row < 0)
        return;
    const int startColumn = std::max(0, Column), startLine = std::max(0, Line);
    int column = startColumn, line = startLine;
    for (;;) {
        if (++line > MaxLine) {
            line = 0;
            if (++column >= columns) {
                if (!noStoreAtEnd) {
                    // Remembered because CommitRow resets Row; comparing with it tells whether the
                    // view really moved on.
                    const int stored = Row;
                    const bool wasAppended = Appending;
                    // The store ends the edit (and its append mode) when the
                    // view moves on: the mode is the one the row had.
                    const bool appendAtEnd = AppendAtEnd;
                    if (!CommitRow((Options & ceMoveOnAfterEnter) != 0, true))
                        return;
                    if (appendAtEnd) {
                        Edit(0, 0, false, storeWhenClosedAtOnce, true, true);
                    } else if ((Options & ceContinueNextRow) && (Options & ceMoveOnAfterEnter) && !wasAppended &&
                               (TableViewOnDataRow(TableView) || (TableView->StyleWord & tvsAppendRow)) &&
                               TableView->CurRow != stored) {
                        const bool skipRows = continueWithNewRow && (Options2 & ceNewRowAfterLast);
                        int first = 0, firstLine = 0;
                        // CommitRow has disposed of the record edit, and CheckCell finds no field
                        // without one.
                        if (!RecordEdit) BuildRecordEdit();
                        for (int c = 0; c < columns; ++c) {
                            int l = 0;
                            if (CheckCell(Row, c, true, l) == ccEditable) {
                                first = c;
                                firstLine = l;
                                break;
                            }
                        }
                        Edit(first, firstLine, skipRows, storeWhenClosedAtOnce, false, false);
                    }
                    return;
                }
                column = 0;
            }
        }
        // Back at the start no other cell is editable, and this test keeps the loop from running
        // forever.
        if ((column == startColumn && line == startLine) || EditIfEditable(column, line, storeWhenClosedAtOnce))
            return;
    }
}

// True means that the cell is editable, even if its control did not stay open, and ends the
// caller's search. CheckCell adjusts the local line, which Edit then receives.
bool TViewCellEditor::EditIfEditable(int column, int line, bool storeWhenClosedAtOnce)
{
    if (CheckCell(Row, column, true, line) != ccEditable)
        return false;
    MovingBetweenFields = true;
    Edit(column, line, false, storeWhenClosedAtOnce, false, false);
    MovingBetweenFields = false;
    return true;
}

void TViewCellEditor::PrevField()
{
    ApplyControl();
    const int columns = TableView->ColumnCount();
    if (columns <= 0 || Row < 0)
        return;
    const int startColumn = std::max(0, Column), startLine = std::max(0, Line);
    int column = startColumn, line = startLine;
    for (;;) {
        if (--line < 0) {
            line = MaxLine;
            if (--column < 0)
                column = columns - 1;
        }
        if ((column == startColumn && line == startLine) || EditIfEditable(column, line, false))
            return;
    }
}

// ---- typed accessors ----

namespace {

// The cast is valid as long as kinds names just those kinds whose items are of class Item.
template <class Item>
Item* TypedField(TViewCellEditor* editor, int index, std::uint32_t kinds)
{
    return static_cast<Item*>(editor->FieldOf(index, kinds));
}

}  // namespace

ShortStr CellEditorGetText(TViewCellEditor* editor, int index)
{
    auto* item = TypedField<TTextItem>(editor, index, kTextKinds);
    return item ? item->Text : ShortStr();
}

void CellEditorSetText(TViewCellEditor* editor, int index, const ShortStr& text)
{
    if (auto* item = TypedField<TTextItem>(editor, index, kTextKinds)) {
        ShortStr cut = text;
        // Cut in a copy, so that the item does not receive more than its MaxLength.
        cut.CutAt(item->MaxLength);
        item->SetText(cut);
    }
}

namespace {

// One member of the item at the index when its kind is the one named.
template <class Item, class Value>
Value GetTyped(TViewCellEditor* editor, int index, FieldItemKind kind, Value Item::*field)
{
    auto* item = TypedField<Item>(editor, index, KindBit(kind));
    // A wrong index or kind gives zero, which callers cannot tell from a stored zero.
    return item ? item->*field : Value();
}

template <class Item, class Value>
void SetTyped(TViewCellEditor* editor, int index, FieldItemKind kind, Value Item::*field, Value value)
{
    // A wrong index or kind is ignored. Setting a value here does not set ChangesPending, so
    // CommitRow will not write the row on its account.
    if (auto* item = TypedField<Item>(editor, index, KindBit(kind)))
        item->*field = value;
}

}  // namespace

double CellEditorGetNumber(TViewCellEditor* e, int i) { return GetTyped(e, i, FieldItemKind::Real, &TRealItem::Value); }
void CellEditorSetNumber(TViewCellEditor* e, int i, double v) { SetTyped(e, i, FieldItemKind::Real, &TRealItem::Value, v); }
// The sum is in hundredths, as in GetCellValue: 12.50 is 1250.
std::int64_t CellEditorGetSum(TViewCellEditor* e, int i)
{
    return GetTyped(e, i, FieldItemKind::Currency, &TCurrencyItem::Value);
}
void CellEditorSetSum(TViewCellEditor* e, int i, std::int64_t v)
{
    SetTyped(e, i, FieldItemKind::Currency, &TCurrencyItem::Value, v);
}
std::uint16_t CellEditorGetChoice(TViewCellEditor* e, int i)
{
    return GetTyped(e, i, FieldItemKind::Choice, &TChoiceItem::Selected);
}
void CellEditorSetChoice(TViewCellEditor* e, int i, std::uint16_t v)
{
    SetTyped(e, i, FieldItemKind::Choice, &TChoiceItem::Selected, v);
}
std::uint16_t CellEditorGetDate(TViewCellEditor* e, int i) { return GetTyped(e, i, FieldItemKind::Word, &TWordItem::Value); }
// Sets the item's 16-bit value alone; its State stays, whereas SetCellValue sets both.
void CellEditorSetDate(TViewCellEditor* e, int i, std::uint16_t v)
{
    SetTyped(e, i, FieldItemKind::Word, &TWordItem::Value, v);
}
