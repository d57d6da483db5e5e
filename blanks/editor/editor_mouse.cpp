// The universal editor's mouse: the capture loop with edge scrolling,
// picking elements, moving and sizing them by their frame, double-click
// insertion and the wheel.
#include <windowsx.h>

#include <algorithm>

#include "blanks/editor/universal_editor.h"
#include "ui/dialog_utils.h"

namespace {

// Turns the mouse messages of the editor window into caret moves, selections and element drags. A
// press stores the pointer and goes to ButtonHandler, which chooses by Mode; MouseButton may then
// switch Mode to emSelection or emMoveSize, so later moves and the release take another path than
// the press did. A drag keeps its state in dragStart_, dragZone_, GrabOffset and GeometryChanged,
// while the tracker holds the current frame, which EndMoveSize passes to ApplyElementRect.
// CaptureLoop can run a message pump inside the press and reads lastPointer_, which WMMouseMove
// keeps up to date.
constexpr DWORD kCaptureStepMs = 25;
constexpr int kHalfHandle = kTrackerHandleSize / 2;

// A corner zone answers true for one horizontal and one vertical side, so dragging it changes two
// edges; dzMove answers false to all four tests.
bool DragsLeft(int zone) { return zone == dzTopLeft || zone == dzLeft || zone == dzBottomLeft; }
bool DragsRight(int zone) { return zone == dzTopRight || zone == dzRight || zone == dzBottomRight; }
bool DragsTop(int zone) { return zone == dzTopLeft || zone == dzTop || zone == dzTopRight; }
bool DragsBottom(int zone) { return zone == dzBottomLeft || zone == dzBottom || zone == dzBottomRight; }

}  // namespace

TBlankElement* TUniversalEditor::ElementAtPixel(int x, int y, bool setCursor)
{
    // Each element by its own pixels: a page break, no cell high, is hit
    // near its line; a frame on its lines.
    TBlankElement* element = nullptr;
    // The first hit in the order of Document.Elements wins where elements overlap.
    for (const auto& candidate : Document.Elements)
        if (candidate && candidate->ContainsPixel(x, y, ScreenCellMetrics())) {
            element = candidate.get();
            break;
        }
    if (element && setCursor && CrossCursor)
        SetCursor(CrossCursor);
    return element;
}

POINT TUniversalEditor::PixelsToElementPos(int x, int y, int zone)
{
    // The handle stands outside the cells by half its size and the frame's
    // margins: the pointer goes that far towards the dragged side.
    RECT margins{};
    if (CurrentElement)
        CurrentElement->HandleMargins(margins, ScreenCellMetrics());
    const int wide = CurrentElement && CurrentElement->WideRightHandle() ? ColumnWidth / 2 : 0;
    if (DragsLeft(zone))
        x += margins.left - kHalfHandle;
    else if (DragsRight(zone))
        x += margins.right + wide + kHalfHandle;
    if (DragsTop(zone))
        y += margins.top - kHalfHandle;
    else if (DragsBottom(zone))
        y += margins.bottom + kHalfHandle;
    return PixelsToTextPos(x, y + LineSpacing / 2);
}

void TUniversalEditor::ButtonHandler(bool press, int x, int y)
{
    // Mode is read afresh for press and release: a press on a frame enters through MouseButton,
    // which sets emMoveSize, so its release arrives in MoveSizeMouseButton.
    switch (Mode) {
    case emMoveSize: MoveSizeMouseButton(press, x, y); break;
    case emSelection: SelectMouseButton(press, x, y); break;
    default: MouseButton(press, x, y); break;
    }
}

void TUniversalEditor::OnLButtonDown(TMessage& msg)
{
    if (ButtonDown)
        return;
    ButtonDown = true;
    // The signed macros matter: with the mouse captured, a pointer left of or above the client
    // area has negative coordinates. Storing the point here gives CaptureLoop a position before
    // the first move.
    lastPointer_ = POINT{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
    ButtonHandler(true, lastPointer_.x, lastPointer_.y);
    // ButtonDown is tested again because WMLButtonUp clears it if the release was handled during
    // ButtonHandler.
    if (!CaretInText && Scroller && Scroller->AutoMode && ButtonDown)
        CaptureLoop();
}

// Pumps messages until the button goes up, scrolling when the pointer
// leaves the text area, one step every 25 ms at most.
void TUniversalEditor::CaptureLoop()
{
    SetCapture(HWnd);
    // A dispatched message may destroy the window, so the loop keeps its own copy of the handle
    // and tests that.
    HWND self = HWnd;
    bool released = false;
    while (!released && IsWindow(self) && GetCapture() == self) {
        const DWORD start = GetTickCount();
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit message was taken off the queue here, so it is posted again for the
                // outer message loop to end on.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            // Set after dispatching, so WMLButtonUp has already finished the drag or selection
            // when the loop ends.
            released = msg.message == WM_LBUTTONUP && msg.hwnd == self;
        }
        if (released || !IsWindow(self) || !Scroller)
            break;
        // While captured every pointer move comes here; the last one tells
        // where the pointer is.
        const POINT pointer = lastPointer_;
        if (Mode == emMoveSize) {
            const POINT d = EdgeScrollDelta(pointer, TextArea(), POINT{Scroller->XLine, Scroller->YLine},
                                            POINT{Scroller->XPage, Scroller->YPage});
            if (d.x || d.y) {
                Scroller->ScrollBy(d.x, d.y);
                // The pointer stands still while the text moves under it. The origin is brought up
                // to date first, then the same pointer is replayed so that the dragged frame
                // follows the scroll.
                ViewOrigin = POINT{Scroller->XPos, Scroller->YPos};
                MoveSizeMouseMove(pointer.x, pointer.y);
            }
        } else if (ButtonDown) {
            EdgeScroll(pointer);
        }
        // The unsigned difference stays right when the tick count wraps. A pass that took 10 ms
        // waits up to 15 more, but new input ends the wait early.
        const DWORD spent = GetTickCount() - start;
        if (spent < kCaptureStepMs)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, kCaptureStepMs - spent, QS_ALLINPUT);
    }
    // Another window may hold the capture by now, or SelectMouseButton may have released it
    // already.
    if (IsWindow(self) && GetCapture() == self)
        ReleaseCapture();
}

void TUniversalEditor::WMLButtonUp(TMessage& msg)
{
    ButtonDown = false;
    ButtonHandler(false, GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam));
}

void TUniversalEditor::WMMouseMove(TMessage& msg)
{
    const int x = GET_X_LPARAM(msg.LParam), y = GET_Y_LPARAM(msg.LParam);
    lastPointer_ = POINT{x, y};
    switch (Mode) {
    case emMoveSize: MoveSizeMouseMove(x, y); break;
    case emSelection: SelectMouseMove(x, y); break;
    default: MouseMove(x, y); break;
    }
    msg.Result = 0;
}

void TUniversalEditor::WMLButtonDblClk(TMessage& msg)
{
    // Windows sends the second press of a double click as this message instead of a button-down,
    // so OnLButtonDown does not run for it. After a click in the text Mode can still be
    // emSelection, since the release leaves it on.
    const int x = GET_X_LPARAM(msg.LParam), y = GET_Y_LPARAM(msg.LParam);
    if (Mode == emSelection)
        SelectDoubleClick(x, y);
    else if (Mode == emText || Mode == emElement)
        MouseDoubleClick(x, y);
}

void TUniversalEditor::WMMouseWheel(TMessage& msg)
{
    // Only the sign of the wheel delta counts: 120 scrolls one line up, -120 one line down, and a
    // larger delta still moves a single line.
    TMessage scroll{HWnd, WM_VSCROLL, static_cast<short>(HIWORD(msg.WParam)) > 0 ? SB_LINEUP : SB_LINEDOWN, 0, 0};
    OnVScroll(scroll);
}

void TUniversalEditor::MouseButton(bool press, int x, int y)
{
    LastKey = 256;
    if (!press) {
        GeometryChanged = false;
        return;
    }
    // The frame of the selected element is tried before any element under the pointer, so its
    // handles can be grabbed even where they overlap a neighbour.
    const bool onFrame = !ReadOnly && CurrentElement && Tracker && Tracker->State == dtsShown &&
                         Tracker->Zones->HitTest(x, y);
    if (!onFrame) {
        TBlankElement* element = ElementAtPixel(x, y, false);
        const POINT at = PixelsToTextPos(x, y);
        if (!element) {
            if (CurrentElement)
                LeaveElement(CaretColumn, CaretLine);
            SetCaret(at.x, at.y, false, csSelect);
            // A click in the text starts an empty selection at the caret; the
            // pointer then drags it (an editor without clipboard moves only
            // the caret) and the mouse stays captured until the release.
            if (Mode != emElement) {
                SetMode(emSelection);
                Selection.MouseSelecting = true;
                Selection.Selecting = ClipboardEnabled;
                Selection.Block = ColumnBlock;
                // The anchor is the caret after SetCaret, not the clicked cell, as the two may
                // differ.
                Selection.SetPoint(CaretColumn, CaretLine);
                Selection.Rect = RECT{CaretColumn, CaretLine, CaretColumn, CaretLine};
                if (HWnd)
                    SetCapture(HWnd);
            }
            if (HWnd && !CurrentElement)
                ShowCaret(HWnd);
            return;
        }
        // Pressing the element that is already current does not leave it first.
        if (CurrentElement && CurrentElement != element)
            LeaveElement(CaretColumn, CaretLine);
        CaretColumn = at.x;
        CaretLine = at.y;
        CaretMeetsElement(at.x, at.y, true, csSelect, element);
        // Pressed on the frame of the element it selected: the same press
        // moves or sizes it.
        if (ReadOnly || CurrentElement != element || !Tracker || Tracker->State != dtsShown ||
            !Tracker->Zones->HitTest(x, y))
            return;
    }
    // CurrentElement is not null on either way here: onFrame requires it, and the other branch has
    // just found it equal to the element hit.
    SetMode(emMoveSize);
    const TBlankElement& e = *CurrentElement;
    // Right and bottom lie one past the last cell: X 3 and Width 5 give 3 to 8. The rectangle
    // stays fixed during the drag, as each move is computed from it.
    dragStart_ = RECT{e.X, e.Y, e.X + e.Width, e.Y + e.Height};
    dragZone_ = Tracker->Zones->HitZone;
    Tracker->SetDragBounds(dragStart_);
    Tracker->Show(nullptr, dtDragToo, nullptr);
    if (dragZone_ >= 0 && dragZone_ < dzCount && Tracker->Zone[dragZone_]->Cursor)
        SetCursor(Tracker->Zone[dragZone_]->Cursor);
    // Marks the drag as active; MoveSizeMouseMove does nothing without it.
    GeometryChanged = true;
    if (dragZone_ == dzMove) {
        const POINT at = PixelsToTextPos(x, y);
        // Keeps the grabbed cell under the pointer: an element at column 10 grabbed at 12 has
        // offset 2, so a pointer at column 20 puts its left edge at 18.
        GrabOffset = POINT{at.x - e.X, at.y - e.Y};
    }
}

void TUniversalEditor::MouseMove(int x, int y)
{
    // The tracker's zones come first, then the cross over an element, and the text cursor is what
    // remains.
    if (Tracker && Tracker->SetCursorAt(x, y))
        return;
    if (ElementAtPixel(x, y, true))
        return;
    SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32513)));  // IDC_IBEAM
}

void TUniversalEditor::MoveSizeMouseMove(int x, int y)
{
    if (!CurrentElement || !GeometryChanged || ReadOnly || !Tracker)
        return;
    const TBlankElement& e = *CurrentElement;
    // Starting from dragStart_ leaves every edge that is not dragged, or that the element does not
    // allow to move, where it was. The least size is not checked here, so the frame may turn
    // inside out until EndMoveSize looks at it.
    RECT r = dragStart_;
    if (dragZone_ == dzMove) {
        const POINT at = PixelsToTextPos(x, y);
        if (e.CanMoveHorizontally()) {
            r.left = at.x - GrabOffset.x;
            r.right = r.left + (dragStart_.right - dragStart_.left);
        }
        if (e.CanMoveVertically()) {
            r.top = at.y - GrabOffset.y;
            r.bottom = r.top + (dragStart_.bottom - dragStart_.top);
        }
    } else {
        // A dragged edge stops where the element would reach its largest size.
        const POINT at = PixelsToElementPos(x, y, dragZone_);
        if (e.CanMoveHorizontally()) {
            if (DragsLeft(dragZone_))
                r.left = std::max<LONG>(at.x, r.right - e.MaxWidth() + 1);
            if (DragsRight(dragZone_))
                r.right = std::min<LONG>(at.x, r.left + e.MaxWidth() - 1);
        }
        if (e.CanMoveVertically()) {
            if (DragsTop(dragZone_))
                r.top = std::max<LONG>(at.y, r.bottom - e.MaxHeight() + 1);
            if (DragsBottom(dragZone_))
                r.bottom = std::min<LONG>(at.y, r.top + e.MaxHeight() - 1);
        }
    }
    // Moves within one cell give the same rectangle and need no redraw.
    if (EqualRect(&r, &Tracker->DragBounds))
        return;
    // The old frame must be hidden while DragBounds still describes it; only then do the new
    // bounds go in.
    Tracker->Show(nullptr, dtHideToo, nullptr);
    Tracker->SetDragBounds(r);
    Tracker->Show(nullptr, dtDragToo, nullptr);
}

void TUniversalEditor::MoveSizeMouseButton(bool press, int, int)
{
    // The release position is not needed, because the last move left its result in the tracker's
    // DragBounds.
    if (!press && !ReadOnly)
        EndMoveSize(nullptr);
}

void TUniversalEditor::EndMoveSize(const RECT* rect)
{
    // Mode and flag are reset before the early return, so the editor leaves the drag even without
    // a tracker or element.
    RestoreMode();
    GeometryChanged = false;
    if (!Tracker || !CurrentElement)
        return;
    RECT r = rect ? *rect : Tracker->DragBounds;
    // The frame is shifted, not cut: -2 to 5 becomes 1 to 8 and stays 7 wide.
    if (r.left < 1) {
        r.right += 1 - r.left;
        r.left = 1;
    }
    if (r.top < 1) {
        r.bottom += 1 - r.top;
        r.top = 1;
    }
    // The element needs a cell at least (a page break none high); a rubber
    // frame turned inside out counts as its own size.
    const TBlankElement& e = *CurrentElement;
    // The limit is one cell, or 0 where the element's own minimum is 0. A left edge dragged to 12
    // past a right edge at 10 gives -2, and the element returns to dragStart_.
    if (r.right - r.left < std::min(e.MinWidth(), 1) || r.bottom - r.top < std::min(e.MinHeight(), 1))
        r = dragStart_;
    if (Tracker->State == dtsDragging)
        Tracker->Show(nullptr, dtHideToo, nullptr);
    ApplyElementRect(CurrentElement, r, false, 0);
    dragZone_ = -1;
}

void TUniversalEditor::MouseDoubleClick(int x, int y)
{
    if (ReadOnly)
        return;
    if (!CurrentElement) {
        const POINT at = PixelsToTextPos(x, y);
        InsertElementAt(at.x, at.y);
        return;
    }
    // The current element is edited wherever the pointer is; the position matters only for
    // inserting.
    TElementBounds bounds{};
    if (EditElementProperties(CurrentElement, bounds))
        ApplyEditedRect(RECT{bounds.X, bounds.Y, bounds.X + bounds.Width, bounds.Y + bounds.Height}, CurrentElement);
}

bool TUniversalEditor::EditElementProperties(TBlankElement* element, TElementBounds& bounds)
{
    // EditProperties may change the element's rectangle itself, apart from the bounds it returns,
    // so the two states are compared and the whole window is repainted on a difference.
    const RECT before{element->X, element->Y, element->X + element->Width, element->Y + element->Height};
    if (!element->EditProperties(this, bounds))
        return false;
    const RECT now{element->X, element->Y, element->X + element->Width, element->Y + element->Height};
    if (HWnd && !EqualRect(&before, &now))
        InvalidateRect(HWnd, nullptr, TRUE);
    return true;
}

void TUniversalEditor::ApplyEditedRect(const RECT& rect, TBlankElement* element)
{
    ApplyElementRect(element, rect, true, 0);
    // The caret goes to the requested corner, even if ApplyElementRect placed the element
    // elsewhere.
    CaretColumn = rect.left;
    CaretLine = rect.top;
}

void TUniversalEditor::SelectMouseButton(bool press, int x, int y)
{
    LastKey = 256;
    if (!press) {
        // Ends the capture MouseButton took. Mode is left at emSelection, so the selected text
        // outlives the release.
        if (HWnd && GetCapture() == HWnd)
            ReleaseCapture();
        Selection.MouseSelecting = false;
        return;
    }
    // A new press drops the old selection and returns to emText, from where MouseButton can start
    // the next one.
    RemoveSelection();
    Mode = emText;
    MouseButton(true, x, y);
}

void TUniversalEditor::SelectMouseMove(int x, int y)
{
    if (!Selection.MouseSelecting || !ButtonDown) {
        MouseMove(x, y);
        return;
    }
    const POINT at = PixelsToTextPos(x, y);
    // A captured pointer can be far outside the text, so the cell is limited to existing columns
    // and lines.
    const int column = std::clamp<int>(at.x, 1, kLastColumn), line = std::clamp<int>(at.y, 1, LineCount());
    if (ElementAt(column, line)) {
        // Over an element the selection follows the pointer; the caret stays.
        const RECT old = Selection.Rect;
        Selection.MoveCurrent(column, line, Scroller ? Scroller->XRange + Scroller->XPage : kLastColumn, LineCount());
        SelectionMoved(old, Selection.Selecting);
    } else {
        // Keeps the caret from beeping on pointer moves; the saved value is restored, so an editor
        // with the beep off stays silent.
        const bool beep = BeepEnabled;
        BeepEnabled = false;
        SetCaret(column, line, false, csStepPast);
        BeepEnabled = beep;
    }
    // Keeps the selection mode whatever SetCaret did to it, so the next move comes here again.
    Mode = emSelection;
}

void TUniversalEditor::SelectDoubleClick(int x, int y)
{
    RestoreMode();
    // RestoreMode may lead back to emSelection; the double click must then run as in plain text.
    if (Mode == emSelection)
        Mode = emText;
    MouseDoubleClick(x, y);
}
