// Button and check box views of a filled blank and their windows.
#include "blanks/viewer/control_views.h"

#include "blanks/editor/universal_editor.h"
#include "core/res_text.h"
#include "ui/theme.h"
#include "ui/accel_key.h"

namespace {

// Runs the real button and check box windows that lie over a filled blank and links them to their
// elements. Each window offers a message first to a shared handler, which reports focus, hover and
// movement to the viewer and sends keys and clicks to the view's operations; what is left goes to
// the window's own drawing or its base class. A view creates its window, owns it and clears the
// window's back pointer before destroying it. Clicks and unhandled keys reach the host as events
// carrying the element's names and current text.
constexpr UINT kMsgDrawReflected = 2054;
constexpr std::uint16_t kTextUnchecked = 14000, kTextChecked = 14001;

// The keys both control windows share; false leaves the key to the view's
// key event and then to the control.
bool ControlKeyDown(TViewerHost& host, unsigned key, LPARAM data)
{
    const HWND viewer = host.HostEditor().HWnd;
    const bool ctrl = KeyHeld(VK_CONTROL), shift = KeyHeld(VK_SHIFT);
    switch (key) {
    case VK_TAB: SendMessageA(viewer, shift ? kMsgCellPrevious : kMsgCellNext, key, 0); return true;
    // Plain Enter moves to the next cell instead of pressing the control; with Ctrl or Shift the
    // viewer gets the key itself.
    case VK_RETURN:
        if (ctrl || shift)
            SendMessageA(viewer, WM_KEYDOWN, key, data);
        else
            SendMessageA(viewer, kMsgCellNext, 0, 0);
        return true;
    // These keys belong to the viewer even while a control has the focus, so they are passed on as
    // key presses.
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT: SendMessageA(viewer, WM_KEYDOWN, key, data); return true;
    case VK_LEFT:
    case VK_UP: SendMessageA(viewer, kMsgCellPrevious, key, 0); return true;
    case VK_RIGHT:
    case VK_DOWN: SendMessageA(viewer, kMsgCellNext, key, 0); return true;
    case VK_F5: host.OpenArchive(); return true;
    default: return false;
    }
}

// The window on its element's rectangle; a move elsewhere puts it back.
void PlaceControl(TWindow* window, TViewerHost* host, const TBlankElement& element)
{
    // Views call this whether or not their window was made, so missing parts simply end it.
    if (!window || !window->HWnd || !host)
        return;
    const RECT r = ButtonRect(element, host->HostEditor().ScreenCellMetrics());
    // The move itself does not repaint; the call below redraws the control with its background and
    // frame.
    MoveWindow(window->HWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    RedrawWindow(window->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

bool MovedAway(TWindow& window, TViewerHost& host, const TBlankElement& element)
{
    RECT now{};
    GetWindowRect(window.HWnd, &now);
    // Screen coordinates become those of the viewer's client area, in which ButtonRect is
    // compared. The rectangle is converted as two points.
    MapWindowPoints(nullptr, host.HostEditor().HWnd, reinterpret_cast<POINT*>(&now), 2);
    const RECT wanted = ButtonRect(element, host.HostEditor().ScreenCellMetrics());
    // Only the upper left corner counts; a change of size alone is not a move.
    return now.left != wanted.left || now.top != wanted.top;
}

// What a control window does for its view: the key and the click go to the
// view's operations.
struct TControlOps {
    UINT ClickMessage;
    // Returns true when the view has used the key, which keeps it from the control's default
    // handling.
    bool (*Key)(TBlankElement& element, unsigned key);
    void (*Click)(TBlankElement& element, std::int32_t id);
};

// What both windows do with the viewer's messages, keys, clicks, focus,
// mouse, moves and menu; true when the message was taken.
bool ControlMessage(TWindow& window, TViewerHost& host, TBlankElement* element, const TControlOps& ops,
                    TMessage& msg)
{
    // The view clears this pointer before it destroys the window, so messages sent during
    // destruction fall through to the window class.
    if (!element)
        return false;
    const HWND viewer = host.HostEditor().HWnd;
    switch (msg.Message) {
    case kMsgCellForward:
    case kMsgViewerQuery:
    case kMsgHelpContextQuery:
        // The answer has to come back to the sender, hence a synchronous send and not a post.
        msg.Result = viewer ? SendMessageA(viewer, msg.Message, msg.WParam, msg.LParam) : 0;
        return true;
    case WM_SETFOCUS:
        // The control's own focus handling runs before the host and the viewer are told.
        window.DefaultProc(msg);
        host.CellFocusChanged(true);
        host.StatusChanged();
        InvalidateRect(window.HWnd, nullptr, TRUE);
        // The address sent is that of the TBlankElement part, so the receiver must cast it back to
        // exactly that type.
        SendMessageA(viewer, kMsgCellCurrent, 0, reinterpret_cast<LPARAM>(element));
        return true;
    case WM_KILLFOCUS:
        window.DefaultProc(msg);
        host.CellFocusChanged(false);
        host.StatusChanged();
        return true;
    case WM_CONTEXTMENU:
        // The coordinates are signed: on a screen left of the main one the low word 0xFFF6 means
        // -10, not 65526.
        if (EditorHooks.Popup)
            EditorHooks.Popup(host.HostEditor(), POINT{static_cast<short>(LOWORD(msg.LParam)),
                                                       static_cast<short>(HIWORD(msg.LParam))});
        return true;
    case WM_KEYDOWN:
        // The shared keys come first, then the view's key event, and the control sees what both
        // have left.
        if (!ControlKeyDown(host, static_cast<unsigned>(msg.WParam), msg.LParam) &&
            !ops.Key(*element, static_cast<unsigned>(msg.WParam)))
            window.DefaultProc(msg);
        return true;
    case WM_MOUSEMOVE:
        SendMessageA(viewer, kMsgCellHover, 0, reinterpret_cast<LPARAM>(element));
        return false;  // the window's own handling follows
    case WM_MOVE:
        window.DefaultProc(msg);
        // The correction is posted so that the current move can finish. Moving the window back
        // raises WM_MOVE again, which then finds the corner in place and posts nothing.
        if (MovedAway(window, host, *element))
            PostMessageA(window.HWnd, kMsgCellMove, 0, 0);
        return true;
    case kMsgCellMove: PlaceControl(&window, &host, *element); return true;
    default:
        // The click message differs between the two controls and is known only at run time, so it
        // cannot be a case label.
        if (msg.Message != ops.ClickMessage)
            return false;
        // The status is reported around the click, because the event it fires can change what the
        // status depends on.
        host.StatusChanged();
        ops.Click(*element, static_cast<std::int32_t>(msg.WParam));
        host.StatusChanged();
        return true;
    }
}

}  // namespace

// ---------------------------------------------------------------- button --

TButtonWindow::TButtonWindow(TViewerHost& host, std::uint8_t option, TButtonElementView& element,
                             const std::string& caption, std::int32_t id)
    : TPushButtonControl(&host.HostEditor(), id, caption.c_str(), 0, 0, 0, 0, false), Host(host), Element(&element)
{
    Style |= WS_VISIBLE | WS_TABSTOP;
    // Option bit 1 or a picture makes the button owner-drawn and outranks bit 2, so option 3 is
    // owner-drawn, not multi-line. The style has to be settled here, before CreateHandle uses it.
    if ((option & 1) != 0 || !element.PictureFile.Text().empty()) {
        // The low four bits hold one button type rather than separate flags, so the old type must
        // be cleared before the new one goes in.
        Style = (Style & ~DWORD(0x0F)) | BS_OWNERDRAW;
        OwnerDrawn = true;
        // Without themed controls the button is drawn in the classic way and does not follow the
        // mouse.
        Classic = (ThemeAppProperties() & kStapAllowControls) == 0;
    } else if ((option & 2) != 0 || caption.find('\r') != std::string::npos || ButtonTextIsMultiLine(element)) {
        Style |= BS_MULTILINE;
    }
}

bool TButtonWindow::Dispatch(TMessage& msg)
{
    // The downcasts hold because this window passes its own Element, which is a
    // TButtonElementView.
    static const TControlOps ops{
        kMsgButtonClick,
        [](TBlankElement& e, unsigned key) { return static_cast<TButtonElementView&>(e).ButtonViewKey(key); },
        [](TBlankElement& e, std::int32_t id) { static_cast<TButtonElementView&>(e).ButtonViewClick(id); }};
    if (ControlMessage(*this, Host, Element, ops, msg)) {
        // Makes the focus rectangle and the underlined access keys visible; an owner-drawn button
        // paints its focus mark itself in DrawButton.
        if (msg.Message == WM_SETFOCUS && !OwnerDrawn)
            SendMessageA(HWnd, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
        return true;
    }
    switch (msg.Message) {
    case kMsgDrawReflected:
    case kMsgDrawItem:
        if (OwnerDrawn && msg.LParam)
            DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam));
        msg.Result = TRUE;
        return true;
    case WM_MOUSEMOVE:
        // Tracking lasts for one leave message, so it is started once per visit of the mouse and
        // again after WM_MOUSELEAVE has cleared the flag.
        if (OwnerDrawn && !Classic && !Tracking) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_HOVER, HWnd, 1};
            if (TrackMouseEvent(&track)) {
                Tracking = Hot = true;
                InvalidateRect(HWnd, nullptr, TRUE);
            }
        }
        DefaultProc(msg);
        return true;
    case WM_MOUSELEAVE:
        Tracking = Hot = false;
        InvalidateRect(HWnd, nullptr, TRUE);
        DefaultProc(msg);
        return true;
    case WM_LBUTTONDBLCLK:
        if (!OwnerDrawn)
            break;
        // The second press of a quick pair arrives as a double click; posting it as an ordinary
        // press makes it count as another click.
        PostMessageA(HWnd, WM_LBUTTONDOWN, msg.WParam, msg.LParam);
        return true;
    default: break;
    }
    return TPushButtonControl::Dispatch(msg);
}

void TButtonWindow::DrawButton(const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    RECT rect = item.rcItem;
    const bool selected = (item.itemState & ODS_SELECTED) != 0, focused = (item.itemState & ODS_FOCUS) != 0;
    // A null theme, whether from Classic or from a failed open, leads to the classic frame below.
    HTHEMEDATA theme = Classic ? nullptr : ThemeOpenData(HWnd, L"BUTTON");
    if (theme) {
        // Disabled outranks pressed, pressed outranks hot, and hot outranks focused; a focused
        // button under the mouse gets state 2.
        const int state = (item.itemState & ODS_DISABLED) ? 4 : selected ? 3 : Hot ? 2 : focused ? 5 : 1;
        // See-through parts of the theme's picture would otherwise show whatever was in the device
        // context before.
        if (ThemeIsPartiallyTransparent(theme, 1, state))
            FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
        ThemeDrawBackground(theme, dc, 1, state, &rect, nullptr);
        RECT content = rect;
        ThemeContentRect(theme, dc, 1, state, &rect, &content);
        if (focused)
            DrawFocusRect(dc, &content);
        ThemeCloseData(theme);
    } else {
        // Leaves a one-pixel edge around a focused button. DFCS_ADJUSTRECT then shrinks rect to
        // the inside of the frame, from which the focus rectangle is measured.
        if (focused)
            InflateRect(&rect, -1, -1);
        DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (selected ? DFCS_FLAT : 0));
        if (focused) {
            RECT inner = rect;
            InflateRect(&inner, -1, -1);
            DrawFocusRect(dc, &inner);
        }
    }
    if (!Element)
        return;
    // The content starts again from the full item rectangle, since rect may have been shrunk
    // above. In the classic look it moves by one pixel while pressed.
    RECT content = item.rcItem;
    if (Classic && selected)
        OffsetRect(&content, 1, 1);
    Element->DrawContent(dc, content, reinterpret_cast<HFONT>(SendMessageA(HWnd, WM_GETFONT, 0, 0)), 0);
}

TButtonElementView::~TButtonElementView()
{
    if (Window) {
        // DestroyWindow sends messages to the window at once; with the pointer cleared they cannot
        // reach a view that is being destroyed.
        Window->Element = nullptr;
        if (Window->HWnd)
            DestroyWindow(Window->HWnd);
        DisposeObject(Window);
        Window = nullptr;
    }
}

// Expects that no window exists yet, since Window is simply overwritten. On failure Window is null
// again, and the methods that need it do nothing.
bool TButtonElementView::MakeButtonWindow(TViewerHost& host, std::uint8_t option)
{
    Host = &host;
    SavedX = X;
    SavedY = Y;
    // Drawn before the window is built, because the window carries it and ButtonViewClick compares
    // each click with it.
    CommandId = host.NextCommandId();
    const std::string caption = ButtonTextIsMultiLine(*this) ? ButtonDisplayText(*this) : Text.Text();
    Window = new TButtonWindow(host, option, *this, caption, CommandId);
    if (!Window->CreateHandle()) {
        Window->Element = nullptr;
        DisposeObject(Window);
        Window = nullptr;
        return false;
    }
    RefreshControl();
    return true;
}

bool TButtonElementView::ButtonViewKey(unsigned key)
{
    return Host && Host->KeyEvent(key, Name.Text(), Text.Text());
}

void TButtonElementView::ButtonViewClick(std::int32_t id)
{
    if (Host && id == CommandId)
        Host->FireEvent(EventName.Text(), Name.Text(), Text.Text());
}

void TButtonElementView::RestorePosition()
{
    // A negative SavedX means that no position was saved, so the current one stays.
    if (SavedX >= 0) {
        X = SavedX;
        Y = SavedY;
    }
}

void TButtonElementView::PlaceWindow() { PlaceControl(Window, Host, *this); }

void TButtonElementView::RefreshControl()
{
    if (!Window || !Window->HWnd || !Host)
        return;
    // The font is set without a redraw, as PlaceWindow redraws the whole control at the end.
    SendMessageA(Window->HWnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font.FontHandle(Host->CellFont(true))), 0);
    SetWindowTextA(Window->HWnd, ButtonDisplayText(*this).c_str());
    PlaceWindow();
}

bool TButtonElementView::TakeFocus()
{
    if (!Window || !Window->HWnd)
        return false;
    // The resulting WM_SETFOCUS passes through ControlMessage, which tells the host and the
    // viewer.
    SetFocus(Window->HWnd);
    return true;
}

// ------------------------------------------------------------- check box --

TCheckboxWindow::TCheckboxWindow(TViewerHost& host, TCheckboxElementView& element, const std::string& caption,
                                 std::int32_t id)
    : TCheckBoxControl(&host.HostEditor(), id, caption.c_str(), 0, 0, 0, 0, nullptr), Host(host), Element(&element)
{
    Style |= WS_VISIBLE | WS_TABSTOP;
}

bool TCheckboxWindow::Dispatch(TMessage& msg)
{
    static const TControlOps ops{
        kMsgCheckboxClick,
        [](TBlankElement& e, unsigned key) { return static_cast<TCheckboxElementView&>(e).CheckboxViewKey(key); },
        [](TBlankElement& e, std::int32_t id) { static_cast<TCheckboxElementView&>(e).CheckboxViewClick(id); }};
    if (ControlMessage(*this, Host, Element, ops, msg)) {
        if (msg.Message == WM_SETFOCUS)
            SendMessageA(HWnd, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
        return true;
    }
    return TCheckBoxControl::Dispatch(msg);
}

TCheckboxElementView::~TCheckboxElementView()
{
    if (Window) {
        // Cleared first for the same reason as in the button's destructor: destroying the window
        // sends it messages.
        Window->Element = nullptr;
        if (Window->HWnd)
            DestroyWindow(Window->HWnd);
        DisposeObject(Window);
        Window = nullptr;
    }
}

// Saves the position, takes a command id and creates the window in the same order as
// MakeButtonWindow, and likewise expects no window beforehand.
bool TCheckboxElementView::MakeCheckboxWindow(TViewerHost& host)
{
    Host = &host;
    SavedX = X;
    SavedY = Y;
    CommandId = host.NextCommandId();
    Window = new TCheckboxWindow(host, *this, Text.Text(), CommandId);
    if (!Window->CreateHandle()) {
        Window->Element = nullptr;
        DisposeObject(Window);
        Window = nullptr;
        return false;
    }
    RefreshControl();
    return true;
}

bool TCheckboxElementView::CheckboxViewKey(unsigned key)
{
    return Host && Host->KeyEvent(key, Variable.Text(), CheckboxStateText());
}

void TCheckboxElementView::CheckboxViewClick(std::int32_t id)
{
    if (!Host || id != CommandId)
        return;
    // Set for clicks alone, not when SetCheckboxState changes the box, and already true while the
    // event runs.
    UserChanged = true;
    Host->FireEvent(EventName.Text(), Variable.Text(), CheckboxStateText());
}

void TCheckboxElementView::SetCheckboxState(bool checked)
{
    // State holds the value even without a window; RefreshControl hands it to the control later.
    State = checked ? 1 : 0;
    if (Window && Window->HWnd)
        Window->SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
}

bool TCheckboxElementView::ReadControl()
{
    // Anything but BST_CHECKED, the indeterminate state included, counts as unchecked. Without a
    // window State keeps its value.
    if (Window && Window->HWnd)
        State = Window->GetCheck() == BST_CHECKED ? 1 : 0;
    return true;
}

std::string TCheckboxElementView::CheckboxStateText()
{
    // Reads the control first, so an event fired by a click carries the new state.
    ReadControl();
    return std::string(LoadResString(State ? kTextChecked : kTextUnchecked).View());
}

bool TCheckboxElementView::ExchangeValue(int direction, TArchiveRecord& record)
{
    if (direction == kExchangeGive) {
        ReadControl();
        record.Values.push_back(TFieldValue::CreateLogical(Variable.Text(), State != 0));
        return true;
    }
    if (direction != kExchangeTake)
        return false;
    const TFieldValue* found = nullptr;
    // The search runs to the end, so the last of several logical values with this name wins. With
    // none found, the box is cleared.
    for (const auto& value : record.Values)
        if (value && value->Kind() == FieldValueLogical && value->Name().Text() == Variable.Text())
            found = value.get();
    SetCheckboxState(found && found->Slot() != 0);
    return true;
}

void TCheckboxElementView::RestorePosition()
{
    if (SavedX >= 0) {
        X = SavedX;
        Y = SavedY;
    }
}

void TCheckboxElementView::PlaceWindow() { PlaceControl(Window, Host, *this); }

void TCheckboxElementView::RefreshControl()
{
    if (!Window || !Window->HWnd || !Host)
        return;
    // State overwrites what the control shows. A user's click survives this because
    // CheckboxViewClick has already read it into State through CheckboxStateText.
    SetCheckboxState(State != 0);
    SendMessageA(Window->HWnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font.FontHandle(Host->CellFont(false))), 0);
    SetWindowTextA(Window->HWnd, Text.Text().c_str());
    PlaceWindow();
}

bool TCheckboxElementView::TakeFocus()
{
    if (!Window || !Window->HWnd)
        return false;
    SetFocus(Window->HWnd);
    return true;
}

// Gives null for a null element and for one without a view. The cast has to be dynamic because
// TElementView is a separate base beside the element class.
TElementView* AsElementView(TBlankElement* element) { return dynamic_cast<TElementView*>(element); }
