// The in-place cell editor of filled blank fields.
#include "blanks/viewer/field_cell_editor.h"

#include <windowsx.h>

#include <algorithm>
#include <string>
#include <vector>

#include "accounting/chart_of_accounts.h"
#include "accounting/program_tables.h"
#include "blanks/archive/field_value.h"
#include "blanks/viewer/cell_entry_rules.h"
#include "blanks/viewer/field_element_view.h"
#include "core/date_text.h"
#include "core/number_display.h"
#include "ui/cell_editor_base.h"
#include "ui/input_fields.h"
#include "ui/accel_key.h"

namespace {

// Edits one field's text in a child window laid over the host editor's grid, with a pop-up button
// to its right. Messages enter through Dispatch: keys go through the host, then the date and
// number rules, then the general editor. On gaining focus the cell turns its shown text back into
// editable text; on losing it the entry is checked, committed to the field or reported as invalid,
// and turned into display text. Field, editor and button hold pointers to one another, so the
// destructor cuts those links. Printing borrows the host's print metrics and puts the screen
// measures back afterwards.
constexpr std::uint16_t kCut = 24320, kCopy = 24321, kPaste = 24322;

// The low byte of GetVersion's low word is the major version, and Vista is 6. The constructor and
// CellWindowRect must use the same test, as one adds the client edge and the other makes room for
// it.
bool WindowsVistaOrLater() { return LOBYTE(LOWORD(GetVersion())) >= 6; }

bool BlankZeroOn() { return (NumberDisplayOptions() & NumberZeroAsDash) != 0; }

}  // namespace

std::string CellEntryPicture()
{
    ShortStr picture;
    GetDatePicture(picture);
    return std::string(picture.View());
}

// ------------------------------------------------------------ pop-up button --

TCellPopupButton::TCellPopupButton(TWindowBase* parent, HBITMAP bitmap, TFieldCellEditor* owner)
    : TBitmapButton(parent, RGB(255, 255, 255), bitmap, nullptr, 0, 0, 16, 16, kCellPopupCommand, true, true),
      Owner(owner)
{
}

// Follows the mouse so that a completed click runs the owner's pick while the keyboard focus stays
// in the cell.
bool TCellPopupButton::Dispatch(TMessage& msg)
{
    if (msg.Message == WM_MOUSEACTIVATE) {
        // A click on the button leaves the focus in the cell.
        msg.Result = MA_NOACTIVATE;
        return true;
    }
    if (msg.Message == WM_LBUTTONUP) {
        // The pushed state is read before the base class handles the release, because that
        // handling ends the press. A release outside the button finds it not pushed, and no pick
        // runs.
        const bool pressed = (SendMessageA(HWnd, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
        TBitmapButton::Dispatch(msg);
        if (pressed && Owner)
            Owner->RunPick();
        return true;
    }
    return TBitmapButton::Dispatch(msg);
}

// ------------------------------------------------------------- the editor --

TFieldCellEditor::TFieldCellEditor(TViewerHost& host, TFieldElementView& field)
    : TUniversalEditor(&host.HostEditor()), Field(&field), Host(host)
{
    // The base set-up comes first, so the settings below override it.
    CellEditorBaseSetUp(*this);
    Style = WS_CHILD;
    if (WindowsVistaOrLater())
        ExStyle |= WS_EX_CLIENTEDGE;
    TextOnly = true;
    CaretInText = true;
    KeepInPageWidth = KeepInPageHeight = true;
    BeepEnabled = true;
    TextLineGap = host.HostEditor().TextLineGap;
    // Right and bottom hold the field's width and height here, not edges. CellWindowRect, RowText
    // and the date conversions all count on that.
    FieldRect = RECT{field.X, field.Y, field.Width, field.Height};
    MultiLine = field.Height >= 2;
    ClipboardEnabled = !IsDateTimeCell();
    ReadOnly = FieldReadOnly(field);
    Font = host.CellLogFont(FieldIsBold(field));
    // The font must be in use before ApplyMargins, which reads the average character width, and
    // FieldRect must be set before CellWindowRect, which measures from it.
    UseLogFont(Font);
    ApplyMargins();
    const RECT r = CellWindowRect();
    X = r.left;
    Y = r.top;
    W = r.right;
    H = r.bottom;
}

TFieldCellEditor::~TFieldCellEditor() noexcept(false)
{
    // The field outlives its editor here, so its pointer back is cleared before the editor goes.
    if (Field)
        Field->CellEditor = nullptr;
    if (Button) {
        // The button is cut off from the editor first and then closed by a posted message, so a
        // click still in the queue finds no owner, and a button in the middle of its own message
        // is not destroyed under it.
        Button->Owner = nullptr;
        if (Button->HWnd)
            PostMessageA(Button->HWnd, WM_CLOSE, 0, 0);
    }
}

bool TFieldCellEditor::IsNumberCell() const { return Field && Field->FieldValueType() == TypeNumber; }

bool TFieldCellEditor::IsDateTimeCell() const
{
    return Field && (Field->FieldValueType() == TypeDate || Field->FieldValueType() == TypeTime);
}

// Derives the margins from the character width and line gap in use, so it has to run again after
// each change of font or metrics. With an average width of 8 and a gap of 2 the left margin is -1,
// the top -4 and the right -7; negative values let the text start closer to the window's edge.
void TFieldCellEditor::ApplyMargins()
{
    const int average = Metrics.tmAveCharWidth, gap = TextLineGap;
    Margins = RECT{1 - average / 3, -(gap + (gap + 1) / 2 + 1), 1 - average, 0};
}

void TFieldCellEditor::AfterCreate()
{
    TUniversalEditor::AfterCreate();
    Tracker.reset();
    ApplyMargins();
    // The page is the field's own lines (the client height less the
    // margins) and the columns the client area shows whole.
    DisposeObject(Scroller);
    // The base editor's scroller is replaced by one whose page size comes from the first callback
    // below.
    Scroller = new TEditorScroller(
        this, false,
        [this] {
            RECT client{};
            GetClientRect(HWnd, &client);
            const int height = client.bottom - Margins.top - Margins.bottom;
            // Without a client area or metrics there is nothing to measure, so the last known page
            // is kept; this also prevents a division by zero.
            if (client.right <= 0 || height <= 0 || ColumnWidth <= 0 || LineSpacing <= 0)
                return SIZE{Scroller ? Scroller->XPage : 0, Scroller ? Scroller->YPage : 0};
            // Taking the difference of two text positions cancels the margin and the scroll
            // offset, leaving the number of columns.
            return SIZE{PixelsToTextPos(client.right, 0).x - PixelsToTextPos(0, 0).x, height / LineSpacing};
        },
        [] {});
    UpdateScroller();
    if (Field && FieldButtonAlways(*Field))
        ShowButton(true);
}

// Until the scroller knows its page, the field's full width stands in for it.
int TFieldCellEditor::VisibleColumns() { return Scroller && Scroller->XPage > 0 ? Scroller->XPage : FieldRect.right; }

// Turns the field's grid position into pixels of the host. With the field at (100, 50), 80 by 16
// pixels and a gap of 2, the result is left 99, top 50, width 82, height 17. From Vista on, two
// more pixels on each side make room for the client edge, giving 97, 48, 86, 21.
RECT TFieldCellEditor::CellWindowRect()
{
    TUniversalEditor& grid = Host.HostEditor();
    const POINT at = grid.PixelsOfTextPos(FieldRect.left, FieldRect.top);
    const SIZE size = grid.PixelsOfTextSize(FieldRect.right, FieldRect.bottom);
    const int gap = grid.TextLineGap, e = (gap + 1) / 2;
    int x = at.x, top = at.y + e - gap + 1, bottom = at.y + size.cy + gap - e, right = at.x + size.cx;
    if (WindowsVistaOrLater()) {
        x -= 2;
        top -= 2;
        right += 2;
        bottom += 2;
    }
    return RECT{x - 1, top, right - x + 2, bottom - top};
}

// Works from the cell's actual window, not from FieldRect, so it must be called again after each
// move of the cell. The button takes the cell's height and the width of a scroll bar, at least 12
// pixels.
void TFieldCellEditor::PlaceButton()
{
    if (!Button || !Button->HWnd || !HWnd)
        return;
    RECT cell{};
    GetWindowRect(HWnd, &cell);
    // Passing two points converts both corners of the rectangle from screen to host coordinates.
    MapWindowPoints(nullptr, Host.HostEditor().HWnd, reinterpret_cast<POINT*>(&cell), 2);
    const int height = cell.bottom - cell.top;
    const int width = std::max(GetSystemMetrics(SM_CXVSCROLL), 12);
    SetWindowPos(Button->HWnd, nullptr, cell.right, cell.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A button is made at the first request to show it, and for an input field whose type lies in the
// range kInputNumber to kInputFunction; later calls reuse it. Hiding a button that was never made
// does nothing.
void TFieldCellEditor::ShowButton(bool show)
{
    if (!Field || !HWnd)
        return;
    const std::uint8_t type = Field->InputType;
    if (show && !Button) {
        if (type < kInputNumber || type > kInputFunction || Field->FieldKind != kFieldInput)
            return;
        HBITMAP bitmap = type == kInputNumber ? LoadScaledBitmap("CALCCOMBO") : nullptr;
        if (!bitmap)
            bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(32738));  // OBM_COMBO
        if (!bitmap)
            return;
        Button = new TCellPopupButton(&Host.HostEditor(), bitmap, this);
        if (!Button->CreateHandle()) {
            // The pointer is cleared along with the object, so a later call can try again.
            delete Button;
            Button = nullptr;
            return;
        }
    }
    if (!Button || !Button->HWnd)
        return;
    PlaceButton();
    // Shown without activation, so the cell keeps the focus.
    ShowWindow(Button->HWnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

bool TFieldCellEditor::RunPick() { return Field && Field->RunPick(); }

std::string TFieldCellEditor::FirstLine() { return Document.Lines.empty() ? std::string() : Document.Lines[0].Text(); }

// Replaces the first line, making one if the document is empty and cutting the text at
// kLastColumn. It does not call SetModified, so a change of display form is not reported there as
// an edit by the user.
void TFieldCellEditor::SetFirstLine(const std::string& text)
{
    if (Document.Lines.empty())
        Document.Lines.emplace_back();
    Document.Lines[0].SetText(text.substr(0, kLastColumn));
    ElementsChanged();
}

void TFieldCellEditor::SendToHost(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Parent && Parent->HWnd)
        SendMessageA(Parent->HWnd, message, wParam, lParam);
}

// ------------------------------------------------------------ entry check --

bool TFieldCellEditor::IsEntryValid()
{
    if (!Field)
        return true;
    const std::string first = FirstLine();
    bool valid = true;
    switch (Field->FieldValueType()) {
    case TypeNumber: {
        const std::string text = TrimmedRight(first);
        // Empty text, the lone dash that stands for zero and a cell showing asterisks are display
        // forms and count as valid.
        valid = text.empty() || text == "-" || Asterisks || IsNumberEntryText(text);
        break;
    }
    case TypeString:
        if (Field->InputType == kInputAccount) {
            // For an all-blank line find_first_not_of returns npos; the minimum with the size
            // turns that into an empty code, which is accepted. Otherwise the account must exist,
            // and must not be a group if the field asks for the last level.
            const std::string code(TrimmedRight(first.substr(std::min(first.find_first_not_of(' '), first.size()))));
            if (!code.empty()) {
                const std::unique_ptr<TAccountRecord> account = FindProgramAccount(code);
                valid = account && !(FieldLastLevel(*Field) && AccountIsGroup(*account));
            }
        }
        break;
    case TypeDate: valid = FieldTextToDayNumber(FieldRect.right, first) != kNoDate; break;
    case TypeTime: {
        std::int32_t seconds = 0;
        valid = ReadTimeText(first, seconds);
        break;
    }
    default: break;
    }
    return valid || FieldNoValidation(*Field);
}

// Switches a number cell between text to edit and text to show. Whether it is zero is read from
// the field's stored value, not from the text, so the value has to be committed before mode 1 is
// asked for.
bool TFieldCellEditor::SetDisplayMode(int mode)
{
    const bool previous = Asterisks;
    if (!IsNumberCell() || Document.Lines.empty())
        return previous;
    const bool zero = Field->Value && Field->Value->Type == TypeNumber && [&] {
        ValueBuffer value;
        ValueType type = TypeNone;
        Field->Value->GetValue(value, type);
        return value.Number() == 0;
    }();
    if (mode == 0) {
        // Brings back an editable zero in place of a dash or a row of padding zeros.
        if (zero)
            SetFirstLine("0");
        Asterisks = false;
    } else if (mode == 1) {
        std::string text = FirstLine();
        // Zero padding wins over the dash and the asterisks: with a width of 6, "42" becomes
        // "000042".
        if (FieldNullPad(*Field)) {
            if (static_cast<int>(text.size()) < FieldRect.right)
                text.insert(0, static_cast<std::size_t>(FieldRect.right) - text.size(), '0');
            SetFirstLine(text);
        } else if (zero && BlankZeroOn()) {
            SetFirstLine("-");
        } else if (static_cast<int>(text.size()) > VisibleColumns()) {
            // The text itself stays in the document; the flag makes Paint draw asterisks over it,
            // until mode 0 clears it.
            Asterisks = true;
        }
    }
    return previous;
}

// A date or time cell starts in overwrite mode at its first column, so digits replace digits and
// separators stay in place. Other cells get the whole first line selected, so the first character
// typed replaces it.
void TFieldCellEditor::SelectForEntry()
{
    RemoveSelection();
    if (IsDateTimeCell()) {
        InsertMode = false;
        SetCaret(1, 1);
        return;
    }
    SetCaret(1, 1);
    BeginSelection();
    SetCaret(LineEndColumn(1), 1);
    Mode = emSelection;
}

void TFieldCellEditor::PackLists()
{
    Document.PackLists();
    if (!Field || (!Document.Lines.empty() && !Document.Lines[0].Empty()))
        return;
    if (Field->FieldValueType() == TypeDate)
        SetFirstLine(DayNumberToFieldText(FieldRect.right, Today()).substr(0, 30));
    else if (Field->FieldValueType() == TypeTime)
        SetFirstLine(TimeText(0));
}

// Builds a row without touching the document or the Asterisks flag, so it gives the same answer
// with or without the focus. A number is right-aligned: with a width of 6, "12.5" gets two leading
// spaces. A row out of range counts as empty text.
std::string TFieldCellEditor::RowText(int row)
{
    const int width = FieldRect.right;
    std::string text = row >= 1 && row <= LineCount() ? Document.Lines[static_cast<std::size_t>(row - 1)].Text() : "";
    if (IsNumberCell()) {
        long double number = 0;
        if (row == 1 && BlankZeroOn() && ReadNumberText(text, number) && number == 0)
            text = "-";
        // A number too long for the visible columns is hidden whole, since cutting off digits
        // would show a different number.
        if (row == 1 && static_cast<int>(TrimmedRight(text).size()) > VisibleColumns())
            text.assign(static_cast<std::size_t>(std::min(width, 200)), '*');
        text = TrimmedRight(text);
        if (static_cast<int>(text.size()) < width)
            text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    }
    if (static_cast<int>(text.size()) > width)
        text.resize(static_cast<std::size_t>(std::max(width, 0)));
    return text;
}

// Reads the typed text as a value and gives it back to the field to show, so the entry takes the
// field's own format. If no value comes out, the text stays as typed.
void TFieldCellEditor::ShowTypedValue()
{
    if (!Field)
        return;
    if (std::unique_ptr<TFieldValue> value = Field->TypedFieldValue())
        Field->ShowFieldValue(*value);
}

void TFieldCellEditor::PrintPaint(HDC dc, const TCellMetrics& page)
{
    if (!Field)
        return;
    // The cell is drawn by its own line painting with the host's print
    // metrics; its screen measures come back afterwards.
    const TEditorMeasures screen = TEditorMeasures::Of(*this);
    TEditorPaintRecord paint;
    paint.Host = &Host.HostEditor();
    CellEditorBaseTakeHostMetrics(*this, dc, paint);
    const int saved = SaveDC(dc);
    const POINT at = page.CellToPixels(FieldRect.left, FieldRect.top);
    const SIZE size = page.CellsToPixels(FieldRect.right, FieldRect.bottom);
    // The clip is set while the coordinates are still the page's, before the origin is shifted
    // below.
    IntersectClipRect(dc, at.x, at.y, at.x + size.cx, at.y + size.cy);
    // Without a scroll offset the cell prints from its first column and line, wherever the user
    // had scrolled it.
    ViewOrigin = POINT{0, 0};
    const POINT own = PixelsOfTextPos(1, 1);
    // Moves the origin so that the editor's first character falls on the field's place on the
    // page: with own at 3 and the target at 200 the shift is -197, and drawing at 3 lands on 200.
    OffsetWindowOrgEx(dc, own.x - at.x, own.y - at.y, nullptr);
    HFONT font = CreateFontIndirectA(&Font);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    printing_ = true;
    CellEditorBasePaintAll(*this, dc, paint);
    printing_ = false;
    // The device context must let go of the font before the font can be deleted.
    RestoreDC(dc, saved);
    DeleteObject(font);
    screen.RestoreTo(*this);
}

void TFieldCellEditor::DrawLine(HDC dc, int32_t line)
{
    // A printed number cell shows its value right-aligned, as on the screen
    // without the focus; every other cell prints as the editor draws it.
    if (!printing_ || !IsNumberCell()) {
        TUniversalEditor::DrawLine(dc, line);
        return;
    }
    const std::string text = RowText(line);
    const POINT at = PixelsOfTextPos(1, line);
    // A fixed advance for each character keeps the digits in the grid's columns, whatever widths
    // the printer font has. RowText has already padded the row, so drawing starts at column 1.
    std::vector<INT> advances(text.size(), ColumnWidth);
    ExtTextOutA(dc, at.x, at.y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), advances.data());
}

void TFieldCellEditor::MetricsChanged()
{
    TUniversalEditor::MetricsChanged();
    ApplyMargins();
}

// Follows a change of the host's font. The window rectangle is measured on the host's grid, so the
// host's own metrics must be up to date first; the button goes last because it is placed by the
// moved window.
void TFieldCellEditor::TakeHostFont()
{
    if (!Field)
        return;
    UseLogFont(Host.CellLogFont(FieldIsBold(*Field)));
    ApplyMargins();
    UpdateScroller();
    const RECT r = CellWindowRect();
    if (HWnd)
        MoveWindow(HWnd, r.left, r.top, r.right, r.bottom, TRUE);
    PlaceButton();
}

// ---------------------------------------------------------------- painting --

void TFieldCellEditor::Paint(HDC dc, PAINTSTRUCT& paint)
{
    if (!IsNumberCell() || GetFocus() == HWnd) {
        TUniversalEditor::Paint(dc, paint);
        return;
    }
    const int saved = SaveDC(dc);
    SelectObject(dc, EditorFont);
    SetBkColor(dc, GetSysColor(ReadOnly ? COLOR_BTNFACE : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const int width = FieldRect.right;
    for (int line = 1; line <= LineCount(); ++line) {
        std::string text = TrimmedRight(Document.Lines[static_cast<std::size_t>(line - 1)].Text());
        if (static_cast<int>(text.size()) > width)
            text.resize(static_cast<std::size_t>(width));
        if (Asterisks && line == 1)
            text.assign(std::min<std::size_t>(text.size(), 200), '*');
        // The starting column puts the last character in the field's last column: with a width of
        // 10, four characters start at column 7.
        const POINT at = PixelsOfTextPos(width - static_cast<int>(text.size()) + 1, line);
        std::vector<INT> advances(text.size(), ColumnWidth);
        ExtTextOutA(dc, at.x, at.y, ETO_OPAQUE, nullptr, text.data(), static_cast<UINT>(text.size()), advances.data());
    }
    RestoreDC(dc, saved);
}

// ------------------------------------------------------------------- focus --

void TFieldCellEditor::OnSetFocus()
{
    if (!Field)
        return;
    TUniversalEditor::OnSetFocus();
    Host.CellFocusChanged(true);
    SetDisplayMode(0);
    ShowButton(true);
    // The background is erased as well, because the left-aligned editing text does not cover the
    // right-aligned display text.
    InvalidateRect(HWnd, nullptr, TRUE);
    SendToHost(kMsgCellCurrent, 0, reinterpret_cast<LPARAM>(Field));
    // A click leaves the caret to the mouse; focus that arrives by other means selects a
    // single-line cell for entry.
    if (!ClickFocus && !MultiLine)
        SelectForEntry();
    ClickFocus = false;
}

namespace {
HWND g_focusTaker = nullptr;  // the window of the last WM_KILLFOCUS
}

// Checks and commits the entry. When the focus goes to the host editor itself, the cell stays in
// its editing state: the base handling is skipped, and the button and text are left alone.
void TFieldCellEditor::OnKillFocus()
{
    if (!Field)
        return;
    const HWND taker = g_focusTaker;
    const bool toHost = taker && taker == Host.HostEditor().HWnd;
    if (!toHost)
        TUniversalEditor::OnKillFocus();
    Host.CellFocusChanged(false);
    if (!SkipValidation && !IsEntryValid())
        PostMessageA(Parent->HWnd, kMsgCellInvalid, LOWORD(reinterpret_cast<UINT_PTR>(taker)),
                     reinterpret_cast<LPARAM>(Field));
    else
        Field->CommitControl();
    if (toHost) {
        // When the focus comes back from the host, the caret and selection are not reset.
        ClickFocus = true;
    } else {
        if (!FieldButtonAlways(*Field))
            ShowButton(false);
        SetDisplayMode(1);
        InvalidateRect(HWnd, nullptr, TRUE);
    }
    // The request to skip validation holds for one loss of focus.
    SkipValidation = false;
}

void TFieldCellEditor::SetModified(bool modified)
{
    Document.Modified = modified;
    Host.StatusChanged();
}

void TFieldCellEditor::StatusChanged() { Host.StatusChanged(); }

// -------------------------------------------------------------- messages --

bool TFieldCellEditor::Dispatch(TMessage& msg)
{
    switch (msg.Message) {
    case WM_KILLFOCUS:
        // OnKillFocus has no parameters, so the window taking the focus is handed over in this
        // variable, which is valid during that call alone.
        g_focusTaker = reinterpret_cast<HWND>(msg.WParam);
        OnKillFocus();
        g_focusTaker = nullptr;
        return true;
    case kMsgCellSkipValidation: SkipValidation = true; return true;
    case kMsgCellMove: {
        RECT window{};
        GetWindowRect(HWnd, &window);
        SetWindowPos(HWnd, nullptr, static_cast<int>(msg.WParam), static_cast<int>(msg.LParam), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        PlaceButton();
        return true;
    }
    case WM_MOVE: {
        TUniversalEditor::Dispatch(msg);
        if (!Parent || !Parent->HWnd)
            return true;
        RECT window{};
        GetWindowRect(HWnd, &window);
        MapWindowPoints(nullptr, Parent->HWnd, reinterpret_cast<POINT*>(&window), 2);
        const RECT wanted = CellWindowRect();
        // If the cell has drifted from its field's place, a correction is posted to be carried out
        // after this message. That move raises WM_MOVE again, and the matching position then ends
        // the cycle.
        if (window.left != wanted.left || window.top != wanted.top)
            PostMessageA(HWnd, kMsgCellMove, static_cast<WPARAM>(wanted.left), wanted.top);
        return true;
    }
    case WM_SETTEXT:
        // With a nonzero WParam the text replaces the caret's line and is committed at once; a
        // zero WParam leaves the message to the general editor.
        if (msg.WParam == 0 || !msg.LParam)
            return TUniversalEditor::Dispatch(msg);
        if (TTextLine* line = Line(CaretLine)) {
            line->SetText(std::string(reinterpret_cast<const char*>(msg.LParam)).substr(0, kLastColumn));
            ElementsChanged();
        }
        if (Field)
            Field->CommitControl();
        InvalidateRect(HWnd, nullptr, TRUE);
        SetModified(true);
        msg.Result = TRUE;
        return true;
    case WM_MOUSEACTIVATE:
        if (GetFocus() != HWnd) {
            // A right press on a cell without the focus is swallowed, so it neither moves the
            // focus nor reaches the cell as a click.
            if (HIWORD(msg.LParam) == WM_RBUTTONDOWN) {
                msg.Result = MA_NOACTIVATEANDEAT;
                return true;
            }
            // Set before SetFocus, which calls OnSetFocus before it returns.
            ClickFocus = true;
            SetFocus(HWnd);
        }
        msg.Result = MA_ACTIVATE;
        return true;
    case WM_MOUSEMOVE:
        SendToHost(kMsgCellHover, 0, reinterpret_cast<LPARAM>(Field));
        return TUniversalEditor::Dispatch(msg);
    case kMsgHelpContextQuery:
    case kMsgCellForward:
        msg.Result = Parent && Parent->HWnd ? SendMessageA(Parent->HWnd, msg.Message, msg.WParam, msg.LParam) : 0;
        return true;
    default: return TUniversalEditor::Dispatch(msg);
    }
}

// The cell does not scroll itself; Windows' default handling passes a wheel message on to the
// parent.
void TFieldCellEditor::WMMouseWheel(TMessage& msg) { DefaultProc(msg); }

bool TFieldCellEditor::HandleCommand(std::uint16_t command)
{
    // In a read-only cell cut and paste count as handled but do nothing, so they do not go on to
    // the host, which gets every command other than the three for the clipboard.
    if (command == kCut || command == kPaste)
        return ReadOnly ? true : TUniversalEditor::HandleCommand(command);
    if (command == kCopy)
        return TUniversalEditor::HandleCommand(command);
    return Host.HostCommand(command);
}

bool TFieldCellEditor::CommandEnabled(std::uint16_t command)
{
    const bool dateTime = IsDateTimeCell();
    switch (command) {
    case kCut: return !Selection.Empty() && !dateTime && !ReadOnly;
    case kCopy: return !Selection.Empty() && !dateTime;
    case kPaste: return !dateTime && !ReadOnly && TUniversalEditor::CommandEnabled(command);
    default: return Host.HostCommandEnabled(command);
    }
}

// ------------------------------------------------------------------- keys --

void TFieldCellEditor::WMKeyDown(TMessage& msg)
{
    if (!Field) {
        TUniversalEditor::WMKeyDown(msg);
        return;
    }
    const unsigned key = static_cast<unsigned>(msg.WParam);
    const bool shift = KeyHeld(VK_SHIFT), ctrl = KeyHeld(VK_CONTROL);
    switch (key) {
    case VK_TAB:
        // KeyHandled makes WMChar drop the character message that follows the same keystroke in a
        // number or date cell.
        KeyHandled = true;
        SendToHost(shift ? kMsgCellPrevious : kMsgCellNext, key, 0);
        return;
    case VK_RETURN:
        if (ctrl || shift)
            break;
        if (!MultiLine) {
            KeyHandled = true;
            SendToHost(kMsgCellNext, key, 0);
            return;
        } else {
            const int before = LineCount();
            const int line = CaretLine;
            TUniversalEditor::WMKeyDown(msg);
            // An unchanged line count means Enter added no line. The caret then goes to the start
            // of the next line, or from the last line on to the next cell.
            if (LineCount() == before) {
                KeyHandled = true;
                if (line >= FieldRect.bottom || line >= LineCount())
                    SendToHost(kMsgCellNext, key, 0);
                else
                    SetCaret(1, line + 1);
            }
            return;
        }
    case VK_UP:
    case VK_DOWN:
        if (MultiLine) {
            TUniversalEditor::WMKeyDown(msg);
            return;
        }
        SendToHost(WM_KEYDOWN, key, msg.LParam);
        return;
    case VK_F2:
        // The host may take F2 for itself; the pick runs if it does not.
        if (!Host.KeyEvent(key, Field->FieldName(), CaretLineText()))
            RunPick();
        return;
    default: break;
    }
    if (key == VK_ESCAPE || key == VK_PRIOR || key == VK_NEXT || (key == VK_RETURN && (ctrl || shift))) {
        KeyHandled = true;
        SendToHost(WM_KEYDOWN, key, msg.LParam);
        return;
    }
    if (Host.KeyEvent(key, Field->FieldName(), CaretLineText()))
        return;
    if (key == VK_F5) {
        Host.OpenArchive();
        return;
    }
    // A parameter of 1 tells the host that typing or a caret move is starting, where OnSetFocus
    // sends 0.
    if (IsTypingKey(key, true) || key == VK_LEFT || key == VK_RIGHT)
        SendToHost(kMsgCellCurrent, 1, reinterpret_cast<LPARAM>(Field));
    if (IsDateTimeCell() && DateTimeKey(key))
        return;
    TUniversalEditor::WMKeyDown(msg);
}

// Handles the keys that could break the fixed layout of a date or time; true means the key is used
// up.
bool TFieldCellEditor::DateTimeKey(unsigned key)
{
    InsertMode = false;
    const std::string picture = CellEntryPicture();
    TTextLine* line = Line(CaretLine);
    if (!line)
        return false;
    auto deleteAtCaret = [&] {
        if (ReadOnly)
            return;
        std::string text = line->Text();
        DateTimeDelete(text, CaretIndex - 1, picture);
        line->SetText(text);
        SetModified(true);
        RepaintLines(CaretLine, -1);
    };
    switch (key) {
    case VK_BACK:
        KeyHandled = true;
        RemoveSelection();
        if (CaretColumn <= 1)
            return true;
        // LastKey is set before the caret moves, so SetCaret steps over separators to the left.
        // The deletion then works at the new position.
        LastKey = VK_BACK;
        SetCaret(CaretColumn - 1, CaretLine);
        deleteAtCaret();
        return true;
    case VK_DELETE:
        RemoveSelection();
        deleteAtCaret();
        return true;
    // Swallowed so that the cell stays in overwrite mode.
    case VK_INSERT: return true;
    default: return false;
    }
}

// Keeps the caret of a date or time cell off the separators, going on in the direction of travel.
// With a separator in third place, a move right to column 3 ends at 4 and a move left to it ends
// at 2.
bool TFieldCellEditor::SetCaret(int column, int line, bool absolute, int step)
{
    if (IsDateTimeCell() && Field) {
        const std::string picture = CellEntryPicture();
        const bool leftwards = column < CaretColumn || LastKey == VK_BACK || LastKey == VK_LEFT;
        if (leftwards) {
            while (column > 1 && IsEntrySeparator(picture, column - 1))
                --column;
        } else {
            while (column <= static_cast<int>(picture.size()) && IsEntrySeparator(picture, column - 1))
                ++column;
        }
    }
    return TUniversalEditor::SetCaret(column, line, absolute, step);
}

void TFieldCellEditor::WMChar(TMessage& msg)
{
    // Ctrl together with Alt is how AltGr arrives, and it can type ordinary characters, so Ctrl
    // alone is what goes to the general editor.
    if (!Field || (!IsNumberCell() && !IsDateTimeCell()) || (KeyHeld(VK_CONTROL) && !KeyHeld(VK_MENU))) {
        TUniversalEditor::WMChar(msg);
        return;
    }
    if (ButtonDown || ReadOnly) {
        KeyHandled = false;
        return;
    }
    if (KeyHandled) {
        KeyHandled = false;
        return;
    }
    const char ch = static_cast<char>(msg.WParam);
    if (static_cast<unsigned char>(ch) < 32)
        return;
    if (IsDateTimeCell()) {
        if (ch < '0' || ch > '9')
            return;
        RemoveSelection();
        // Any value other than Backspace or Left will do here; a leftover Backspace would make
        // SetCaret step left over separators after a digit.
        LastKey = 'X';
        TUniversalEditor::WMChar(msg);
        return;
    }
    RemoveSelection();
    NumberChar(ch);
}

// Tries the character on a copy of the line, so a refused one leaves the document unchanged. The
// entry's caret counts from 0, the editor's from 1.
bool TFieldCellEditor::NumberChar(char ch)
{
    TTextLine* line = Line(CaretLine);
    if (!line)
        return false;
    TNumberEntry entry{line->Text(), CaretIndex - 1};
    // Room is checked just for characters that would lengthen the text; others pass even in a full
    // line.
    if (NumberCharTakesRoom(entry, ch, Field->DecPlaces) && Scroller && LineFull(Scroller->XPage + 1)) {
        Beep();
        return false;
    }
    const int oldLength = line->Length();
    const bool pointJumps = (NumberFormatFlags() & 0x20) != 0;
    switch (NumberTypedChar(entry, ch, Field->DecPlaces, !InsertMode, pointJumps)) {
    case TEntryResult::Refused: Beep(); return false;
    case TEntryResult::CaretMoved: SetCaretAtIndex(entry.Caret + 1, CaretLine); return true;
    case TEntryResult::Typed: break;
    }
    line->SetText(entry.Text);
    ElementsChanged();
    RaiseLongestLine(LineEndColumn(CaretLine));
    // Repaints up to the longer of the old and new lengths, so that nothing of a longer old text
    // remains on the screen.
    RepaintLines(CaretLine, -1, std::max(oldLength, line->Length()));
    SetModified(true);
    SetCaretAtIndex(entry.Caret + 1, CaretLine);
    return true;
}

bool TFieldCellEditor::InsertTypedChar(char ch) { return TUniversalEditor::InsertTypedChar(ch); }

bool TFieldCellEditor::CheckRoomForChar(const std::string& line, char ch)
{
    if (IsNumberCell())
        return NumberCharTakesRoom(TNumberEntry{line, CaretIndex - 1}, ch, Field->DecPlaces);
    return true;
}

// Limits the first line of a number cell to text that reads as a number, ignoring trailing blanks;
// an empty line is allowed so that the entry can be cleared.
bool TFieldCellEditor::AcceptLineText(const std::string& candidate, int line)
{
    if (IsNumberCell() && line == 1)
        return IsNumberEntryText(TrimmedRight(candidate)) || TrimmedRight(candidate).empty();
    return true;
}

bool TFieldCellEditor::LineFull(int limit)
{
    if (IsDateTimeCell())
        limit = std::max(limit, 10);
    return TUniversalEditor::LineFull(limit);
}
