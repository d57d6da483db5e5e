// The universal editor window: geometry, caret, elements and painting.
#include "blanks/editor/universal_editor.h"

#include "core/res_text.h"

#include <windowsx.h>

#include <algorithm>
#include <string>
#include <vector>

#include "blanks/editor/element_shifts.h"
#include "blanks/model/blank_neighbours.h"
#include "core/message_box.h"
#include "ui/controls.h"

// Replaces the system beep once it is set. While it is empty Beep falls back to MessageBeep, and
// BeepEnabled silences both.
std::function<void()> UniversalEditorBeep;

namespace {

// "Универсальный редактор"
constexpr const char* kEditorCaption =
    "\xD3\xED\xE8\xE2\xE5\xF0\xF1\xE0\xEB\xFC\xED\xFB\xE9\x20\xF0\xE5\xE4\xE0\xEA\xF2\xEE\xF0";

// The length of the blank buffer and of the advance array in DrawTextLine, so a line past the
// document's end is painted as 255 blanks.
constexpr int kDrawnColumns = 255;

// The program's document font (a 16-bit LOGFONT record), or a fixed-pitch
// Cyrillic font when the program keeps none.
LOGFONTA DocumentLogFont()
{
    const TBlankFontRecord record = ProgramDocumentFont();
    // Fields are little-endian and signed: the bytes F3 FF give 0xFFF3, which becomes -13, a
    // LOGFONT height counted by character size rather than by cell.
    auto i16 = [&](int at) { return static_cast<int16_t>(record[at] | (record[at + 1] << 8)); };
    LOGFONTA font{};
    // Byte 18 is the first character of the face name, so a zero there means that no font is kept
    // and the fallback is built instead.
    if (record[18] != 0) {
        font.lfHeight = i16(0);
        font.lfWidth = i16(2);
        font.lfEscapement = i16(4);
        font.lfOrientation = i16(6);
        font.lfWeight = i16(8);
        font.lfItalic = record[10];
        font.lfUnderline = record[11];
        font.lfStrikeOut = record[12];
        font.lfCharSet = record[13];
        font.lfOutPrecision = record[14];
        font.lfClipPrecision = record[15];
        font.lfQuality = record[16];
        font.lfPitchAndFamily = record[17];
        // Copies 31 of the 32 face name bytes. The last one stays zero from the initialisation, so
        // the name is terminated whatever the record holds.
        std::copy_n(record.begin() + 18, 31, reinterpret_cast<uint8_t*>(font.lfFaceName));
    } else {
        font.lfHeight = -13;
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = RUSSIAN_CHARSET;
        font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        lstrcpyA(font.lfFaceName, "Courier New");
    }
    return font;
}

}  // namespace

// Elements paint themselves in the editor's screen grid.
class TUniversalEditor::ScreenMetrics : public TCellMetrics {
public:
    // Holds the editor and not a copy of its numbers, so each call follows the current scroll
    // position and font.
    explicit ScreenMetrics(TUniversalEditor& editor) : editor_(editor) {}
    POINT CellToPixels(int column, int line) const override { return editor_.PixelsOfTextPos(column, line); }
    SIZE CellsToPixels(int columns, int lines) const override { return editor_.PixelsOfTextSize(columns, lines); }
    int LineHeight() const override { return editor_.LineSpacing; }
    int CharWidth() const override { return editor_.ColumnWidth; }
    int LineGap() const override { return editor_.TextLineGap; }

private:
    TUniversalEditor& editor_;
};

// The tracker asks the current element for its handle margins.
class TUniversalEditor::TrackerMargins : public IElementRenderer {
public:
    explicit TrackerMargins(TUniversalEditor& editor) : editor_(editor) {}
    void AdjustTrackerRect(RECT& rect) override
    {
        // The margins come from the element that is current at the moment of drawing. Whoever
        // changes CurrentElement must therefore hide the frame first, or the XOR erasure would use
        // another rectangle than the drawing did.
        if (editor_.CurrentElement == nullptr)
            return;
        RECT margins{0, 0, 0, 0};
        editor_.CurrentElement->HandleMargins(margins, editor_.ScreenCellMetrics());
        rect.left += margins.left;
        rect.top += margins.top;
        rect.right += margins.right;
        rect.bottom += margins.bottom;
    }

private:
    TUniversalEditor& editor_;
};

TUniversalEditor::TUniversalEditor(TWindowBase* parent, std::unique_ptr<TFormElementFactory> factory)
    : TUniversalEditor(parent, std::make_unique<TDocumentModel>(std::move(factory)))
{
}

// Takes the model over. Document is a reference into ownedDocument_, so that member has to be
// initialised before it.
TUniversalEditor::TUniversalEditor(TWindowBase* parent, std::unique_ptr<TDocumentModel> model)
    : TWindow(parent, kEditorCaption), ownedDocument_(std::move(model)), Document(*ownedDocument_),
      screenMetrics_(std::make_unique<ScreenMetrics>(*this)),
      trackerMargins_(std::make_unique<TrackerMargins>(*this))
{
    Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL;
    Margins = RECT{0, 0, 0, 0};
    Document.PackLists();
    Font = DocumentLogFont();
    MakeFont();
    // No window exists yet, so the font is measured on a memory DC to give the cell sizes usable
    // values. AfterCreate measures again on the window's own DC.
    HDC memory = CreateCompatibleDC(nullptr);
    MeasureMetrics(memory);
    DeleteDC(memory);
    // The program's own cross cursor is preferred, and the system one stands in when the module
    // has no such resource.
    CrossCursor = LoadCursorA(GetModuleHandleA(nullptr), "cross");
    if (!CrossCursor)
        CrossCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32515));  // IDC_CROSS
}

TUniversalEditor::~TUniversalEditor() noexcept(false)
{
    // Both were made with a reference to this editor, so they go while its members are still
    // alive.
    Tracker.reset();
    MenuSet.reset();
    // The dialog writes into this editor's find request.
    if (FindDialog && IsWindow(FindDialog))
        DestroyWindow(FindDialog);
    if (EditorFont)
        DeleteObject(EditorFont);
}

// Rereads the program's document font. Without a window only the font object is replaced, and
// AfterCreate does the measuring later.
void TUniversalEditor::ResetEditorFont()
{
    Font = DocumentLogFont();
    MakeFont();
    if (HWnd) {
        HDC dc = GetDC(HWnd);
        MeasureMetrics(dc);
        ReleaseDC(HWnd, dc);
        UpdateScroller();
        InvalidateRect(HWnd, nullptr, TRUE);
        // The caret takes the new line height.
        if (GetFocus() == HWnd) {
            // A caret's height is fixed when it is created, so a new font needs a new caret. A
            // fresh caret is hidden, and it stays so while an element is selected.
            DestroyCaret();
            CreateCaret(HWnd, nullptr, 2, std::max(LineSpacing - TextLineGap, 1));
            if (!CurrentElement)
                ShowCaret(HWnd);
        }
    }
}

const TCellMetrics& TUniversalEditor::ScreenCellMetrics() const { return *screenMetrics_; }

IElementRenderer* TUniversalEditor::ElementRenderer() { return trackerMargins_.get(); }

// Rebuilds the wrappers when the number, order or identity of the elements differs from the last
// call. PrintElementAt only reads this list, so the count has to be asked first after any change.
int32_t TUniversalEditor::PrintElementCount()
{
    // The wrappers stay as long as the elements do.
    bool same = printedElements_.size() == Document.Elements.size();
    for (std::size_t i = 0; same && i < printedElements_.size(); ++i)
        same = printedElements_[i]->Element() == Document.Elements[i].get();
    if (!same) {
        printedElements_.clear();
        for (const auto& element : Document.Elements)
            printedElements_.push_back(std::make_unique<TPrintedElement>(*element));
    }
    return static_cast<int32_t>(printedElements_.size());
}

IEditorElement* TUniversalEditor::PrintElementAt(int32_t index)
{
    // An index outside the list last built by PrintElementCount gives null.
    return index >= 0 && index < static_cast<int32_t>(printedElements_.size())
               ? printedElements_[static_cast<std::size_t>(index)].get()
               : nullptr;
}

// Takes a font from the caller instead of the program's settings. Unlike ResetEditorFont, it
// neither invalidates the window nor recreates the caret.
void TUniversalEditor::UseLogFont(const LOGFONTA& font)
{
    Font = font;
    MakeFont();
    HDC dc = GetDC(HWnd);
    MeasureMetrics(dc);
    ReleaseDC(HWnd, dc);
    UpdateScroller();
}

void TUniversalEditor::MakeFont()
{
    // A GDI font should not be deleted while a DC has it selected, which is why MeasureMetrics
    // puts the old object back and Paint restores its saved DC.
    if (EditorFont)
        DeleteObject(EditorFont);
    EditorFont = CreateFontIndirectA(&Font);
}

void TUniversalEditor::MeasureMetrics(HDC dc)
{
    // If the font could not be created, the stock fixed-pitch font is measured, so the metrics are
    // still filled.
    HGDIOBJ old = SelectObject(dc, EditorFont ? static_cast<HGDIOBJ>(EditorFont) : GetStockObject(ANSI_FIXED_FONT));
    GetTextMetricsA(dc, &Metrics);
    SelectObject(dc, old);
    MetricsChanged();
}

void TUniversalEditor::MetricsChanged()
{
    HDC screen = GetDC(nullptr);
    const int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // At least 1, because PixelsToTextPos divides by the column width. The line spacing below is
    // kept above zero for the same reason.
    ColumnWidth = std::max<int32_t>(Metrics.tmAveCharWidth, 1);
    TextHeight = Metrics.tmHeight;
    // MulDiv gives one pixel at 96 dpi, scaled for denser screens. With a height of 16, no
    // external leading and a text gap of 2, the spacing at 96 dpi is 1 + 0 + 16 + 2 = 19.
    LineSpacing = std::max<int32_t>(MulDiv(1, dpiY, 96) + Metrics.tmExternalLeading + Metrics.tmHeight + TextLineGap, 1);
}

void TUniversalEditor::SetEditorStyle(DWORD style)
{
    // Before the window exists the style is only remembered. Afterwards it is also written to the
    // live window.
    Style = style;
    if (HWnd)
        SetWindowLongA(HWnd, GWL_STYLE, LONG(style));
}

void TUniversalEditor::ReportLoadError(int kind, bool silent)
{
    if (silent)
        return;
    // A critical load error, a file protected against writing, any other.
    constexpr std::uint16_t kTexts[] = {10010, 10011, 10013};
    ShowErrorBox(this, LoadResString(kTexts[kind == 1 ? 0 : kind == 2 ? 1 : 2]).View());
}

bool TUniversalEditor::FormatInfo(int& edition, int& versionIndex) const
{
    return Document.FormatInfo(edition, versionIndex);
}

void TUniversalEditor::SetModified(bool modified)
{
    Document.Modified = modified;
    StatusChanged();
}

void TUniversalEditor::FillClassInfo(WNDCLASSEXA& info)
{
    TWindow::FillClassInfo(info);
    info.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32513));  // IDC_IBEAM
    info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    // Windows sends WM_LBUTTONDBLCLK only to classes with this style, and Dispatch relies on that
    // message.
    info.style |= CS_DBLCLKS;
}

void TUniversalEditor::AfterCreate()
{
    TWindow::AfterCreate();
    Scroller = new TEditorScroller(
        this, false,
        [this] {
            // The page size in cells is the difference between the positions of two client
            // corners, so the scroll origin cancels out. With 8-pixel characters and no margins, a
            // client 800 wide gives columns 1 and 100, a page of 99.
            RECT client{};
            GetClientRect(HWnd, &client);
            const POINT a = PixelsToTextPos(client.left, client.top), b = PixelsToTextPos(client.right, client.bottom);
            return SIZE{b.x - a.x, b.y - a.y};
        },
        [this] {
            // EdgeScroll compares the pointer with the text area, so the screen position is turned
            // into client coordinates first.
            POINT pointer{};
            GetCursorPos(&pointer);
            ScreenToClient(HWnd, &pointer);
            EdgeScroll(pointer);
        });
    Scroller->AutoMode = true;
    Scroller->AutoOrg = true;
    // Measured before UpdateScroller, which hands ColumnWidth and LineSpacing to the scroller as
    // its units.
    HDC dc = GetDC(HWnd);
    MeasureMetrics(dc);
    ReleaseDC(HWnd, dc);
    // Lines count from 1, so 0 marks the cached mask as belonging to no line and the next LineMask
    // call builds a new one.
    maskLine_ = 0;
    UpdateScroller();
    Tracker = std::make_unique<TDragTracker>(this);
    // The frame state to return to when the focus comes back: OnKillFocus saves it and OnSetFocus
    // acts on it.
    TrackerState = dtsShown;
    if (EditorHooks.CreateActionMenu)
        MenuSet = EditorHooks.CreateActionMenu(*this);
    // When an element covers the caret's starting cell it is selected at once, because allow is
    // false and the step is csNormal. SelectElement then sets TrackerState back to shown.
    if (!TextOnly && ElementAt(CaretColumn, CaretLine)) {
        TrackerState = dtsHidden;
        CaretMeetsElement(CaretColumn, CaretLine, false, csNormal);
    }
}

bool TUniversalEditor::Dispatch(TMessage& msg)
{
    switch (msg.Message) {
    case WM_SETFOCUS: OnSetFocus(); return true;
    case WM_KEYDOWN: WMKeyDown(msg); return true;
    case WM_CHAR: WMChar(msg); return true;
    case WM_LBUTTONUP: WMLButtonUp(msg); return true;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(msg); return true;
    case WM_MOUSEMOVE: WMMouseMove(msg); return true;
    case WM_MOUSEWHEEL: WMMouseWheel(msg); return true;
    case WM_KILLFOCUS: OnKillFocus(); return true;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(msg.LParam);
        info->ptMinTrackSize = POINT{400, 200};
        return true;
    }
    // Over the client area the message is answered here, so the I-beam of the class is not put
    // back over a cursor chosen while the mouse moved. Borders and scroll bars keep the default
    // handling.
    case WM_SETCURSOR:
        if (LOWORD(msg.LParam) != HTCLIENT)
            DefaultProc(msg);
        else
            msg.Result = 0;
        return true;
    case WM_COMMAND:
        if (HandleCommand(LOWORD(msg.WParam)))
            return true;
        return TWindow::Dispatch(msg);
    case kCommandEnabledMessage: msg.Result = CommandEnabled(static_cast<uint16_t>(msg.WParam)) ? 1 : 0; return true;
    case kGoToPositionMessage: GoToPositionRequest(msg.WParam, msg.LParam); return true;
    case kTrackerRequestMessage:
        // The element frame shown, hidden or drawn in the state asked.
        if (Tracker)
            Tracker->Show(nullptr, static_cast<int>(msg.WParam), nullptr);
        return true;
    case WM_RBUTTONDOWN:
        // No menu opens while a mouse button is held, since it would break into the drag.
        // Otherwise it opens at the top left corner of the client area.
        if (!ButtonDown) {
            POINT origin{0, 0};
            ClientToScreen(HWnd, &origin);
            ShowPopup(origin);
        }
        return true;
    // This message already carries screen coordinates, so they go to the menu without conversion.
    // The signed macros keep positions on a monitor left of or above the primary one.
    case WM_CONTEXTMENU:
        if (!ButtonDown)
            ShowPopup(POINT{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)});
        return true;
    case WM_SYSKEYDOWN:
        // System keys are swallowed for as long as a mouse button is held.
        if (ButtonDown)
            return true;
        if (msg.WParam == VK_F10 && GetKeyState(VK_MENU) < 0) {
            POINT origin{0, 0};
            ClientToScreen(HWnd, &origin);
            ShowPopup(origin);
            return true;
        }
        return TWindow::Dispatch(msg);
    // A child window does not get the focus by being clicked, so it is taken here. MA_ACTIVATE
    // lets the click itself through, and it still places the caret or picks an element.
    case WM_MOUSEACTIVATE:
        if (GetFocus() != HWnd)
            SetFocus(HWnd);
        msg.Result = MA_ACTIVATE;
        return true;
    case WM_DRAWITEM:
        // Owner-drawn controls over the document (buttons of filled blanks,
        // field buttons) draw themselves.
        if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam);
            item && item->CtlType == ODT_BUTTON && item->hwndItem) {
            msg.Result = SendMessageA(item->hwndItem, kMsgDrawItem, msg.WParam, msg.LParam);
            return true;
        }
        return TWindow::Dispatch(msg);
    default:
        // A registered message has its number only at run time, so it cannot be a case label and
        // is compared here.
        if (msg.Message == EditorFindReplaceMessage() && msg.LParam) {
            OnFindMessage(*reinterpret_cast<FINDREPLACEA*>(msg.LParam));
            return true;
        }
        return TWindow::Dispatch(msg);
    }
}

void TUniversalEditor::OnVScroll(TMessage& msg)
{
    // The range and page are brought up to date before the base class scrolls by them. ViewOrigin
    // is copied afterwards, since all conversions between cells and pixels read it and not the
    // scroller.
    UpdateScroller();
    TWindow::OnVScroll(msg);
    if (Scroller)
        ViewOrigin = POINT{Scroller->XPos, Scroller->YPos};
}

void TUniversalEditor::OnHScroll(TMessage& msg)
{
    UpdateScroller();
    TWindow::OnHScroll(msg);
    if (Scroller)
        ViewOrigin = POINT{Scroller->XPos, Scroller->YPos};
}

void TUniversalEditor::OnSize(TMessage& msg)
{
    TWindow::OnSize(msg);
    UpdateScroller();
}

void TUniversalEditor::OnSetFocus()
{
    if (!HWnd)
        return;
    if (MenuSet) {
        MenuSet->Activate();
        ActionMenu = MenuSet->MenuPopup();
    }
    // Windows keeps one caret for a message queue, so it is created on gaining the focus and
    // destroyed on losing it. Its height is a row without the text gap, and at least 1.
    CreateCaret(HWnd, nullptr, 2, std::max(LineSpacing - TextLineGap, 1));
    if (!CurrentElement) {
        const POINT at = PixelsOfTextPos(CaretColumn, CaretLine);
        SetCaretPos(at.x, at.y);
        ShowCaret(HWnd);
    }
    // Pending painting is finished first, so that the XOR frame is laid over complete contents.
    UpdateWindow(HWnd);
    if (Tracker && !TextOnly && CurrentElement && TrackerState == dtsShown)
        Tracker->Show(nullptr, dtShow, nullptr);
}

void TUniversalEditor::OnKillFocus()
{
    if (!HWnd)
        return;
    if (MenuSet) {
        ActionMenu = nullptr;
        MenuSet->Deactivate();
    }
    HideCaret(HWnd);
    DestroyCaret();
    // A drag cannot go on without the focus, so the mouse is released.
    if (GetCapture() == HWnd)
        ReleaseCapture();
    if (Tracker) {
        // Saved before the hiding below changes it, or OnSetFocus would never show the frame
        // again.
        TrackerState = Tracker->State;
        if (Tracker->State == dtsShown)
            Tracker->Show(nullptr, dtHide, nullptr);
    }
    // A selection does not outlive the focus: its inversion goes and it
    // collapses to the caret.
    if (Selection.Selecting)
        RemoveSelection();
}

// ---------------------------------------------------------------- geometry --

POINT TUniversalEditor::PixelsOfTextPos(int32_t column, int32_t line)
{
    // Cells count from 1 and ViewOrigin is the number of cells scrolled off. With 8-pixel
    // characters and no margin, column 5 lies at 8/3 + 4*8 = 34, and at 2 once four columns are
    // scrolled off.
    return POINT{Metrics.tmAveCharWidth / 3 + Margins.left + (column - ViewOrigin.x - 1) * ColumnWidth,
                 Margins.top + 2 * TextLineGap + Metrics.tmExternalLeading + (line - ViewOrigin.y - 1) * LineSpacing};
}

SIZE TUniversalEditor::PixelsOfTextSize(int32_t columns, int32_t lines)
{
    // The last column and row count with their bare character size and without the spacing after
    // them. Three columns and two lines of 8 by 16 characters at a spacing of 19 measure 24 by 35.
    return SIZE{(columns - 1) * ColumnWidth + Metrics.tmAveCharWidth, (lines - 1) * LineSpacing + Metrics.tmHeight};
}

POINT TUniversalEditor::PixelsToTextPos(int x, int y)
{
    // The inverse of PixelsOfTextPos, and not limited to existing text. With the same numbers, x
    // from 34 to 41 gives column 5. Division truncates towards zero, so a point just left of the
    // first column still belongs to it.
    return POINT{(x - Metrics.tmAveCharWidth / 3 - Margins.left) / ColumnWidth + ViewOrigin.x + 1,
                 (y - Metrics.tmExternalLeading - 2 * TextLineGap - Margins.top) / LineSpacing + ViewOrigin.y + 1};
}

int32_t TUniversalEditor::LastShownLine()
{
    // Two lines beyond the page are included, so rows cut off at the bottom edge count as shown.
    // Before there is a scroller, the whole document counts.
    return Scroller ? std::min<int32_t>(LineCount(), ViewOrigin.y + Scroller->YPage + 2) : LineCount();
}

RECT TUniversalEditor::TextArea()
{
    RECT client{};
    if (HWnd)
        GetClientRect(HWnd, &client);
    return RECT{client.left + Margins.left, client.top + Margins.top, client.right - Margins.right,
                client.bottom - Margins.bottom};
}

void TUniversalEditor::UpdateScroller()
{
    auto* scroller = EditorScroller();
    if (!scroller)
        return;
    // The order matters: the units are set before the page size, the range uses the new XPage as
    // its lower limit, and the position is read back last because the new range may have moved it.
    scroller->XUnit = ColumnWidth;
    scroller->YUnit = LineSpacing;
    scroller->SetPageSize();
    scroller->SetRange(std::max(Document.LongestLine, scroller->XPage), LineCount());
    ViewOrigin = POINT{scroller->XPos, scroller->YPos};
}

void TUniversalEditor::ScrollToCaret(bool absolute)
{
    // keepView_ lets the caret move while the view stays where it is.
    if (!Scroller || keepView_)
        return;
    TScroller& s = *Scroller;
    // The scroller counts cells from 0 and the caret from 1, so the first shown column is XPos +
    // 1. At XPos 20 a caret in column 15 scrolls by 15 - 20 - 1 = -6, and column 15 comes first.
    // An absolute move puts the caret's cell first in either direction.
    if (CaretColumn < s.XPos + 1)
        absolute ? s.ScrollTo(CaretColumn - 1, s.YPos) : s.ScrollBy(CaretColumn - s.XPos - 1, 0);
    else if (CaretColumn > s.XPos + s.XPage)
        absolute ? s.ScrollTo(CaretColumn - 1, s.YPos) : s.ScrollBy(CaretColumn - s.XPos - s.XPage - 1, 0);
    if (CaretLine < s.YPos + 1)
        absolute ? s.ScrollTo(s.XPos, CaretLine - 1) : s.ScrollBy(0, CaretLine - s.YPos - 1);
    else if (CaretLine > s.YPos + s.YPage)
        absolute ? s.ScrollTo(s.XPos, CaretLine - 1) : s.ScrollBy(0, CaretLine - s.YPos - s.YPage);
    ViewOrigin = POINT{s.XPos, s.YPos};
    PointerCursorAgain();
}

void TUniversalEditor::PointerCursorAgain()
{
    // The view or the element under a still pointer changed: its cursor
    // follows without waiting for the mouse to move.
    POINT pointer{};
    // Nothing happens when the pointer is over another window, including a control lying on the
    // document.
    if (!HWnd || !GetCursorPos(&pointer) || WindowFromPoint(pointer) != HWnd)
        return;
    ScreenToClient(HWnd, &pointer);
    MouseMove(pointer.x, pointer.y);
}

void TUniversalEditor::ScrollElementIntoView(const TBlankElement& e)
{
    auto* s = EditorScroller();
    if (!s)
        return;
    auto delta = [](int origin, int size, int pos, int page) {
        // r is how many cells the element reaches past the page. With position 0 and page 20, an
        // element at 25 of size 3 gives r = 7, and scrolling by 7 shows cells 8 to 27. One at 5 of
        // size 30 scrolls only 4, so its start stays in view. With position 10, an element at 5 of
        // size 3 scrolls back by 6. An element already in view gives 0.
        const int r = origin + size - pos - page - 1;
        return std::min(std::max(origin - pos - 1, 0), std::max(r, 0)) -
               std::min(std::max(pos - origin + 1, 0), std::max(-r, 0));
    };
    s->ClampedScrollTo(s->XPos + delta(e.X, e.Width, s->XPos, s->XPage),
                       s->YPos + delta(e.Y, e.Height, s->YPos, s->YPage));
    ViewOrigin = POINT{s->XPos, s->YPos};
}

void TUniversalEditor::EdgeScroll(POINT pointer)
{
    if (!Scroller)
        return;
    const POINT d = EdgeScrollDelta(pointer, TextArea(), POINT{Scroller->XLine, Scroller->YLine},
                                    POINT{Scroller->XPage, Scroller->YPage});
    if (d.x || d.y) {
        Scroller->ScrollBy(d.x, d.y);
        ViewOrigin = POINT{Scroller->XPos, Scroller->YPos};
    }
}

// ------------------------------------------------------------ text, masks --

const TElementMask& TUniversalEditor::LineMask(int line)
{
    // Only the mask of the last line asked for is kept. The returned reference is to that one
    // object, so a call for another line overwrites it. The key is just the line number, so a
    // change of elements also requires maskLine_ to be reset.
    if (line != maskLine_) {
        mask_ = TElementMask(Document.Elements, line);
        maskLine_ = line;
    }
    return mask_;
}

TTextLine* TUniversalEditor::Line(int line)
{
    // Callers number lines from 1 and the list starts at 0. Any line outside the document gives
    // null, which callers must check.
    return line >= 1 && line <= LineCount() ? &Document.Lines[static_cast<std::size_t>(line - 1)] : nullptr;
}

int TUniversalEditor::LineEndColumn(int line)
{
    const TTextLine* text = Line(line);
    // A missing line counts as an empty text, so elements below the text still affect the result.
    return LineMask(line).EndColumn(text ? text->Length() : 0);
}

TTextLine TUniversalEditor::LineTextWithBlanks(int line)
{
    // Works on a copy, so the blanks standing for covered cells never reach the document.
    TTextLine copy;
    if (const TTextLine* text = Line(line))
        copy = *text;
    InsertCoveredBlanks(copy, LineMask(line));
    return copy;
}

void TUniversalEditor::RaiseLongestLine(int column)
{
    // The longest line only grows here. Shortening a text does not lower it.
    if (column > Document.LongestLine)
        Document.LongestLine = column;
}

// ------------------------------------------------------------------ modes --

uint8_t TUniversalEditor::SetMode(uint8_t mode)
{
    PreviousMode = Mode;
    Mode = mode;
    return PreviousMode;
}

// ------------------------------------------------------------------ caret --

void TUniversalEditor::Beep()
{
    if (!BeepEnabled)
        return;
    if (UniversalEditorBeep)
        UniversalEditorBeep();
    else
        MessageBeep(MB_OK);
}

bool TUniversalEditor::SetCaret(int column, int line, bool absolute, int step)
{
    // Without a scroller, before AfterCreate has run, the caret cannot be placed.
    if (!Scroller)
        return false;
    // In this mode the caret stays within one page. A value of -1 asks for the last column or line
    // and is silent, while any other value past the limit beeps.
    if (KeepInPageWidth) {
        if (column > Scroller->XPage + 1 || column == -1) {
            if (column != -1)
                Beep();
            column = Scroller->XPage + 1;
        }
        if (line > Scroller->YPage + 1 || line == -1) {
            if (line != -1)
                Beep();
            line = Scroller->YPage + 1;
        }
    }
    // Lines outside the document and columns below 1 are pulled back with a beep. A column past
    // kLastColumn is pulled back silently.
    if (line < 1) {
        line = 1;
        Beep();
    } else if (line > LineCount()) {
        line = LineCount();
        Beep();
    }
    if (column < 1) {
        column = 1;
        Beep();
    } else if (column > kLastColumn) {
        column = kLastColumn;
    }
    const TElementMask& mask = LineMask(line);
    TTextLine* text = Line(line);
    // With CaretInText the caret goes no further than the line's end, so the padding below is
    // never reached.
    if (CaretInText && text)
        column = std::min(column, mask.EndColumn(text->Length()));
    if (!text)
        return false;
    if (column > mask.EndColumn(text->Length())) {
        // A caret past the end fills the line with blanks up to its place. If column 10 maps to
        // text index 10, a text of 3 characters gets 6 blanks and becomes 9 long, with the caret
        // just behind it. TrimLineEnd can take such blanks away again.
        const int length = mask.ColumnToTextIndex(column) - 1;
        text->SetText(text->Text() + std::string(static_cast<std::size_t>(length - text->Length()), ' '));
        RaiseLongestLine(mask.EndColumn(text->Length()));
    }
    // Kept before MoveCurrent changes the selection, so that SelectionMoved gets both the former
    // extent and the new one.
    const RECT oldSelection = Selection.Rect;
    Selection.MoveCurrent(column, line, Scroller->XRange + Scroller->XPage, LineCount());
    SelectionMoved(oldSelection, Selection.Selecting);
    CaretColumn = column;
    CaretLine = line;
    CaretIndex = mask.ColumnToTextIndex(column);
    IndexLine = line;
    Document.IndexLine = line - 1;  // a save keeps this line's blanks in the editor
    const POINT at = PixelsOfTextPos(column, line);
    SetCaretPos(at.x, at.y);
    ScrollToCaret(absolute);
    // On a covered cell CaretMeetsElement either selects the element or calls SetCaret again for a
    // cell beside it. The caret may therefore end up somewhere other than the arguments say.
    if (LineMask(line).IsCovered(column))
        CaretMeetsElement(column, line, true, step);
    StatusChanged();
    return true;
}

bool TUniversalEditor::SetCaretAtIndex(int index, int line, bool absolute, int step)
{
    // Turns a position in the text into a screen column, which differs when elements cover part of
    // the line.
    return SetCaret(LineMask(line).TextIndexToColumn(index), line, absolute, step);
}

bool TUniversalEditor::CaretAllowedAt(int column, int line, bool checkLine)
{
    // The upper line check is left out unless checkLine is set. Moves to the left or right pass
    // false, those up or down pass true.
    if (line > LineCount() || column <= 0 || (checkLine && line < 1))
        return false;
    return !CaretInText || column <= LineEndColumn(line);
}

void TUniversalEditor::CaretMeetsElement(int column, int line, bool allow, int step, TBlankElement* element)
{
    // Without allow, the element already selected is preferred to whatever lies at the cell.
    if (!element)
        element = !allow && CurrentElement ? CurrentElement : ElementAt(column, line);
    if (!element)
        return;
    // csSelect always selects. A normal step selects when allow is false, or when the element
    // stops the caret and the last key was not Enter, Backspace or typing. Otherwise the caret is
    // moved to a cell beside the element.
    const bool select = step == csSelect ||
                        (step == csNormal && (!allow || (element->EditorStop && LastKey != VK_RETURN &&
                                                         LastKey != VK_BACK && !IsTypingKey(LastKey, true))));
    if (select) {
        SelectElement(element);
    } else {
        if (step != csStepPast)
            Mode = emText;
        auto neighbour = [&](int direction) {
            int c = column, l = line;
            element->NeighbourCell(c, l, direction);
            return POINT{c, l};
        };
        auto allowed = [&](POINT p, bool check) { return CaretAllowedAt(p.x, p.y, check); };
        const POINT above = neighbour(0), below = neighbour(1), right = neighbour(2), left = neighbour(3);
        POINT target{};
        // The last key decides the side: typing, Tab and the right arrow leave on the right, or on
        // the left when no caret may stand there.
        if (LastKey == VK_RIGHT || LastKey == VK_TAB || IsTypingKey(LastKey, true)) {
            target = allowed(right, false) ? right : left;
        } else if (LastKey == VK_LEFT || LastKey == VK_BACK) {
            if (allowed(left, false)) {
                target = left;
            } else {
                target = right;
                // With no room on the left, the step turns round. LastKey turns too, so that the
                // next element met on the right is also passed to the right and the caret does not
                // bounce back.
                if (step == csStepPast)
                    LastKey = VK_RIGHT;
            }
        } else if (LastKey == VK_DOWN) {
            target = allowed(below, true) ? below : allowed(right, false) ? right : above;
        } else if (LastKey == VK_UP) {
            target = allowed(above, true) ? above : allowed(right, false) ? right : below;
        } else if (LastKey == VK_RETURN) {
            target = allowed(right, false) ? right : above;
        } else {
            // With any other key there is no direction to leave in, so the caret stays on the
            // element's cell.
            return;
        }
        // The new cell may be covered by another element. SetCaret then comes back here with the
        // same step, so neighbouring elements are crossed one after another.
        SetCaret(target.x, target.y, false, step);
        return;
    }
    ScrollElementIntoView(*element);
    StatusChanged();
}

void TUniversalEditor::SelectElement(TBlankElement* element)
{
    SetMode(emElement);
    if (HWnd)
        HideCaret(HWnd);
    if (Tracker) {
        // The old frame is erased before the bounds and CurrentElement change, because XOR erasure
        // needs exactly the rectangle and margins it was drawn with.
        if (Tracker->State == dtsShown)
            Tracker->Show(nullptr, dtHide, nullptr);
        // The bounds are in cells, with right and bottom one past the element: X 5 and width 10
        // give 5 and 15.
        Tracker->SetBounds(RECT{element->X, element->Y, element->X + element->Width, element->Y + element->Height});
    }
    CurrentElement = element;
    if (Tracker && HWnd && GetFocus() == HWnd)
        Tracker->Show(nullptr, dtShow, nullptr);
    // Recorded even when the frame was not drawn for want of focus, so OnSetFocus shows it later.
    if (Tracker)
        TrackerState = dtsShown;
    PointerCursorAgain();
}

void TUniversalEditor::LeaveElement(int column, int line)
{
    // The frame goes while CurrentElement still supplies its margins. Only then is the element
    // dropped and the caret set.
    if (Tracker && Tracker->State == dtsShown)
        Tracker->Show(nullptr, dtHide, nullptr);
    CurrentElement = nullptr;
    SetMode(emText);
    SetCaret(column, line, false, csNormal);
    // Windows counts the hides of a caret, so this takes back the HideCaret made by SelectElement.
    if (HWnd && GetFocus() == HWnd)
        ShowCaret(HWnd);
}

// --------------------------------------------------------------- elements --

TBlankElement* TUniversalEditor::ElementAt(int column, int line)
{
    // If elements overlap, the first one in the document's list wins.
    for (const auto& element : Document.Elements)
        if (element && element->ContainsCell(column, line))
            return element.get();
    return nullptr;
}

void TUniversalEditor::ElementsBottom(const TBlankElement* element)
{
    // Adds lines until the document reaches the bottom of this element, or of all elements when
    // null is given, so that the caret can go beside them.
    ExtendLinesTo(Document.Lines, element ? ElementBottomLine(*element) : ElementsBottomLine(Document.Elements));
}

void TUniversalEditor::InsertElement(std::unique_ptr<TBlankElement> element)
{
    if (!element)
        return;
    // The pointer is kept because ownership passes to the document below.
    TBlankElement* added = element.get();
    if (!added->Owner)
        added->Owner = &Document;
    Document.AddElement(std::move(element));
    ElementsChanged();
    // The lines under the element must exist before it is selected and scrolled to.
    ElementsBottom(added);
    CaretMeetsElement(added->X, added->Y, true, csSelect, added);
    if (added->CountsInWidth())
        RaiseLongestLine(added->X + added->Width);
    UpdateScroller();
    if (HWnd) {
        RECT band = TextArea();
        // Repaints from the element's first row down to the bottom of the text area, and leaves
        // the rows above alone.
        band.top = std::max(band.top, PixelsOfTextPos(1, added->Y).y);
        InvalidateRect(HWnd, &band, TRUE);
    }
    SetModified(true);
}

// Hands the element to the caller, who destroys it by dropping the result. An element that is not
// in the document gives null and changes nothing.
std::unique_ptr<TBlankElement> TUniversalEditor::DeleteElement(TBlankElement* element)
{
    auto& list = Document.Elements;
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.get() == element; });
    if (found == list.end())
        return nullptr;
    std::unique_ptr<TBlankElement> taken = std::move(*found);
    list.erase(found);
    ElementsChanged();
    // Hidden while the element still gives its handle margins.
    if (Tracker && Tracker->State == dtsShown && CurrentElement == element)
        Tracker->Show(nullptr, dtHide, nullptr);
    if (CurrentElement == element)
        CurrentElement = nullptr;
    // The caret goes to the corner the element occupied. CurrentElement is already null, which is
    // why the frame had to be hidden above and not in LeaveElement.
    LeaveElement(taken->X, taken->Y);
    SetModified(true);
    if (HWnd) {
        RECT band = TextArea();
        band.top = std::max(band.top, PixelsOfTextPos(1, taken->Y - 1).y);
        band.bottom = std::min(band.bottom, PixelsOfTextPos(1, taken->Y + taken->Height + 2).y);
        InvalidateRect(HWnd, &band, TRUE);
    }
    return taken;
}

void TUniversalEditor::ApplyElementRect(TBlankElement* element, const RECT& rect, bool force, uint8_t newMode)
{
    if (!element)
        return;
    if (Tracker && Tracker->State == dtsShown)
        Tracker->Show(nullptr, dtHide, nullptr);
    const RECT old{element->X, element->Y, element->X + element->Width, element->Y + element->Height};
    const bool changed = !EqualRect(&old, &rect);
    if (changed) {
        // Set directly and not through SetCaret, which could meet the element and move the caret
        // on.
        CaretColumn = rect.left;
        CaretLine = rect.top;
    }
    // force runs the whole update for an unchanged rectangle too, for instance when something else
    // about the element has changed.
    if (changed || force) {
        element->X = rect.left;
        element->Y = rect.top;
        element->Width = rect.right - rect.left;
        element->Height = rect.bottom - rect.top;
        auto& list = Document.Elements;
        auto found = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.get() == element; });
        if (found != list.end()) {
            // The element is taken out and passed to AddElement again with its new position.
            // Moving the pointer out first keeps the object alive while its old slot is erased.
            std::unique_ptr<TBlankElement> taken = std::move(*found);
            list.erase(found);
            Document.AddElement(std::move(taken));
        }
        ElementsChanged();
        if (HWnd) {
            // Both the place it left and the place it now takes are repainted, each with a row to
            // spare above and below.
            for (const RECT& r : {old, rect}) {
                RECT band = TextArea();
                band.top = std::max(band.top, PixelsOfTextPos(1, r.top - 1).y);
                band.bottom = std::min(band.bottom, PixelsOfTextPos(1, r.bottom + 1).y);
                InvalidateRect(HWnd, &band, TRUE);
            }
        }
        ElementsBottom(element);
        if (element->CountsInWidth())
            RaiseLongestLine(element->X + element->Width);
        SetModified(true);
    }
    // Zero means that the mode stays as it is.
    if (newMode)
        SetMode(newMode);
    if (Tracker) {
        Tracker->SetBounds(rect);
        if (HWnd && GetFocus() == HWnd)
            Tracker->Show(nullptr, dtShow, nullptr);
    }
}

// --------------------------------------------------------------- painting --

void TUniversalEditor::PrepareDc(HDC dc)
{
    SelectObject(dc, EditorFont);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, TextBackground());
    // Opaque text paints its own background, so the blanks drawn by DrawTextLine wipe out old
    // characters even when RepaintLines draws without erasing the window.
    SetBkMode(dc, OPAQUE);
}

void TUniversalEditor::Paint(HDC dc, PAINTSTRUCT& paint)
{
    if (Scroller)
        ViewOrigin = POINT{Scroller->XPos, Scroller->YPos};
    // PixelsOfTextPos already takes the scroll position off, so an origin shifted for scrolling
    // would count it twice.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    const RECT area = TextArea();
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    // Saved after clipping, so RestoreDC undoes the font and colours but leaves the tracker frame
    // clipped to the text area.
    const int saved = SaveDC(dc);
    PrepareDc(dc);
    const POINT from = PixelsToTextPos(paint.rcPaint.left, paint.rcPaint.top);
    const POINT to = PixelsToTextPos(paint.rcPaint.right, paint.rcPaint.bottom);
    // One cell wider on each side, so that cells touched only partly by the update rectangle are
    // drawn as well.
    const RECT range{from.x - 1, from.y - 1, to.x + 1, to.y + 1};
    DrawLines(dc, std::max<int>(range.top, 1), range.bottom, true);
    // Two passes: elements that ask to be painted last go over all the others, whatever their
    // order in the list.
    for (bool last : {false, true})
        for (const auto& element : Document.Elements)
            if (element && element->PaintLast() == last &&
                element->IntersectsBox(range.left, range.top, range.right, range.bottom))
                element->Paint(dc, *screenMetrics_);
    if (Selection.Selecting)
        if (HRGN selected = SelectionRegion(Selection.Rect)) {
            // Inverted after text and elements, so the selection covers both.
            InvertRgn(dc, selected);
            DeleteObject(selected);
        }
    RestoreDC(dc, saved);
    // The frame is XOR-drawn: drawing it as if hiding puts it back over the
    // repainted area without changing its state.
    if (!TextOnly && Tracker && CurrentElement && Tracker->State == dtsShown)
        Tracker->Draw(dc, dtHide, nullptr);
}

void TUniversalEditor::DrawLines(HDC dc, int from, int to, bool all)
{
    if (!all && Scroller) {
        from = std::max(from, Scroller->YPos + 1);
        to = std::min(to, Scroller->YPos + Scroller->YPage + 2);
    }
    for (int line = from; line <= to; ++line)
        DrawTextLine(dc, line, nullptr, -1);
}

void TUniversalEditor::DrawTextLine(HDC dc, int line, const TElementMask* mask, int length)
{
    const TElementMask& cells = mask ? *mask : LineMask(line);
    std::string text(kDrawnColumns, ' ');
    // Every character advances by exactly one column, so the text stays on the grid even if the
    // font is not fixed-pitch.
    const std::vector<INT> advances(kDrawnColumns, ColumnWidth);
    const TTextLine* source = Line(line);
    if (!source) {
        const POINT at = PixelsOfTextPos(1, line);
        ExtTextOutA(dc, at.x, at.y, 0, nullptr, text.data(), kDrawnColumns, advances.data());
        return;
    }
    int drawn;
    // A length of -1 draws the line padded with blanks across all columns. A text shorter than
    // length is padded up to it: 10 characters with length 14 also draw 4 blanks over the old
    // tail. Otherwise the text is drawn without padding.
    if (length == -1 || source->Length() < length) {
        text.replace(0, static_cast<std::size_t>(std::min(source->Length(), kDrawnColumns)), source->Text(), 0,
                     kDrawnColumns);
        drawn = length == -1 ? TElementMask::Columns : length;
    } else {
        text = source->Text();
        drawn = source->Length();
    }
    int used = 0;
    // The text holds no characters for covered cells, so it is drawn in runs around the elements.
    // With columns 5 to 8 covered, 12 characters go as 4 from column 1 and 8 from column 9. used
    // is the place reached in the text.
    for (int column = 1; column <= TElementMask::Columns && used < drawn;) {
        if (cells.IsCovered(column)) {
            ++column;
            continue;
        }
        const int start = column;
        while (column <= TElementMask::Columns && !cells.IsCovered(column))
            ++column;
        const int count = std::min({column - start, drawn - used, static_cast<int>(text.size()) - used});
        if (count <= 0)
            break;
        const POINT at = PixelsOfTextPos(start, line);
        // The highlighter is asked only when some flag is set, and a run it declines is drawn
        // plainly.
        if (!HighlightFlags || !EditorHooks.PaintHighlighted ||
            !EditorHooks.PaintHighlighted(*this, dc, at.x, at.y, text.data() + used, count))
            ExtTextOutA(dc, at.x, at.y, 0, nullptr, text.data() + used, static_cast<UINT>(count), advances.data());
        used += count;
    }
}

void TUniversalEditor::RepaintLines(int first, int last, int length)
{
    if (!HWnd)
        return;
    if (first == 0) {
        InvalidateRect(HWnd, nullptr, TRUE);
        UpdateWindow(HWnd);
        return;
    }
    // Drawing outside WM_PAINT does not hide the caret by itself, and its image would be left
    // behind in the text. The ShowCaret below balances this call.
    HideCaret(HWnd);
    HDC dc = GetDC(HWnd);
    const RECT area = TextArea();
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    PrepareDc(dc);
    if (last == -1)
        DrawTextLine(dc, first, nullptr, length);
    else
        DrawLines(dc, first, last == 0 ? LineCount() : last, false);
    ReleaseDC(HWnd, dc);
    ShowCaret(HWnd);
}

std::string TUniversalEditor::LineText(int32_t line)
{
    TTextLine* text = Line(line);
    // A line outside the document reads as empty.
    return text ? text->Text() : std::string();
}

void TUniversalEditor::TrimLineEnd(int32_t line, bool keepCaret)
{
    TTextLine* text = Line(line);
    if (!text)
        return;
    std::string trimmed = text->Text();
    size_t end = trimmed.find_last_not_of(' ');
    // A line of blanks only is cut to nothing.
    end = end == std::string::npos ? 0 : end + 1;
    // Blanks before the caret stay, so it is not left hanging past the end. For 3 letters and 5
    // blanks with the caret in column 7, max(3, min(8, 6)) keeps 6 characters.
    if (keepCaret && line == CaretLine)
        end = std::max(end, std::min(trimmed.size(), static_cast<size_t>(std::max(0, CaretColumn - 1))));
    if (end < trimmed.size()) {
        trimmed.resize(end);
        text->SetText(trimmed);
    }
}
