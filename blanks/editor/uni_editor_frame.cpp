// The universal editor frame and its status line.
#include "blanks/editor/uni_editor_frame.h"

#include <algorithm>

#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"

namespace {

// "Универсальный редактор"
constexpr const char* kFrameCaption =
    "\xD3\xED\xE8\xE2\xE5\xF0\xF1\xE0\xEB\xFC\xED\xFB\xE9\x20\xF0\xE5\xE4\xE0\xEA\xF2\xEE\xF0";
constexpr std::uint16_t kTextFrameIcon = 10001;
constexpr std::uint16_t kTextReadOnly = 10234, kTextChanged = 10235, kTextOverwrite = 10236,
                        kTextBlock = 10237, kTextStream = 10238, kTextPartly = 10239, kTextWhole = 10240,
                        kTextNumLock = 10241, kTextCapsLock = 10242;

std::string Text(std::uint16_t id) { return std::string(LoadResString(id).View()); }

}  // namespace

TUniEditorFrame::TUniEditorFrame(TWindowBase* parent, const std::string& fileName)
    : TUniEditorFrame(parent, nullptr)
{
    // During construction this call runs this class's CreateEditor, even when a descendant is
    // being built.
    Editor = CreateEditor(fileName);
}

TUniEditorFrame::TUniEditorFrame(TWindowBase* parent, std::nullptr_t) : TDocWindow(parent, kFrameCaption)
{
    Style = WS_CLIPCHILDREN | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
}

// Makes no editor, so the frame may live for a while without one; the methods below test Editor
// before using it.
TUniEditorFrame::TUniEditorFrame(TWindowBase* parent, TNoEditor)
    : TDocWindow(parent, kFrameCaption)
{
    Style = WS_CLIPCHILDREN | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
}

TUniversalEditor* TUniEditorFrame::CreateEditor(const std::string& fileName)
{
    auto* editor = new TUniversalEditor(this);
    // Set only after construction, so the editor's constructor cannot rely on the name.
    editor->FileName = fileName;
    return editor;
}

void TUniEditorFrame::FillClassInfo(WNDCLASSEXA& info)
{
    TDocWindow::FillClassInfo(info);
    const ShortStr icon = LoadResString(kTextFrameIcon);
    // The icon's name comes from a string resource. When no such icon loads, the one set by the
    // base class stays.
    if (HICON loaded = LoadIconA(GetModuleHandleA(nullptr), std::string(icon.View()).c_str()))
        info.hIcon = loaded;
    // Without this class style Windows sends the window no double-click messages.
    info.style |= CS_DBLCLKS;
}

void TUniEditorFrame::AfterCreate()
{
    TDocWindow::AfterCreate();
    StatusBar = CreateStatusBar(HWnd, [this] { return StatusPanes(); });
    if (Editor) {
        // The editor gets the bar's handle here, since the bar does not exist before this point.
        Editor->StatusWindow = StatusBar;
        if (Editor->HWnd)
            ShowWindow(Editor->HWnd, SW_SHOW);
    }
    RECT client{};
    GetClientRect(HWnd, &client);
    // Places the editor and the new bar at once, without waiting for the next WM_SIZE.
    Layout(client.right, client.bottom);
}

void TUniEditorFrame::Layout(int width, int height)
{
    const int bar = StatusBar ? StatusBarHeight(StatusBar) : 0;
    // The bar keeps its height at the bottom and the editor takes the rest: a height of 300 with a
    // bar of 20 leaves 280. In a window lower than the bar the editor gets 0, not a negative
    // height.
    if (Editor && Editor->HWnd)
        MoveWindow(Editor->HWnd, 0, 0, width, std::max(height - bar, 0), TRUE);
    if (StatusBar)
        MoveWindow(StatusBar, 0, height - bar, width, bar, TRUE);
}

void TUniEditorFrame::OnSize(TMessage& msg)
{
    Layout(LOWORD(msg.LParam), HIWORD(msg.LParam));
    TDocWindow::OnSize(msg);
}

bool TUniEditorFrame::CommandEnabled(uint16_t command)
{
    return Editor && Editor->CommandEnabled(command);
}

LRESULT TUniEditorFrame::AnswerFileOpenQuery(WPARAM kind, const char* fileName)
{
    const std::string own = DocumentFileName();
    if (kind != 1 || !fileName || !*fileName || own.empty())
        return 0;
    const ShortStr asked(fileName), shown(own);
    // The names are compared as given first, ignoring case. Only when they differ are both
    // expanded to full paths, so that a relative and a full name of one file still match.
    if (CompareShortNoCase(asked, shown) == 0)
        return kFileIsOpenHere;
    ShortStr askedFull, shownFull;
    ExpandPath(asked, askedFull);
    ExpandPath(shown, shownFull);
    return CompareShortNoCase(askedFull, shownFull) == 0 ? kFileIsOpenHere : 0;
}

std::vector<TStatusPane> TUniEditorFrame::StatusPanes()
{
    std::vector<TStatusPane> panes;
    TUniversalEditor* e = Editor;
    if (!e)
        return panes;
    if (e->CurrentElement)
        panes.push_back({" " + std::string(e->CurrentElement->TypeName().View()) + " ", 0});
    else
        panes.push_back({" " + std::to_string(e->CaretLine) + ":" + std::to_string(e->CaretColumn) + " ", 8});
    // Read-only wins over changed, so a modified document in a read-only editor shows only the
    // former.
    panes.push_back({e->ReadOnly ? Text(kTextReadOnly) : e->Document.Modified ? Text(kTextChanged) : " ", 11});
    panes.push_back({e->InsertMode ? "  " : Text(kTextOverwrite), 6});
    panes.push_back({e->ColumnBlock ? Text(kTextBlock) : Text(kTextStream), 6});
    panes.push_back({e->Selection.PartlyCovered ? Text(kTextPartly) : Text(kTextWhole), 6});
    // The low bit of GetKeyState is the lock's toggled state, not whether the key is held down.
    panes.push_back({GetKeyState(VK_NUMLOCK) & 1 ? Text(kTextNumLock) : std::string(5, ' '), 7});
    panes.push_back({GetKeyState(VK_CAPITAL) & 1 ? Text(kTextCapsLock) : std::string(6, ' '), 7});
    panes.push_back({" ", 65736});
    return panes;
}

bool TUniEditorFrame::Dispatch(TMessage& msg)
{
    switch (msg.Message) {
    case WM_SETFOCUS:
        // Goes through the frame's own message, so that every way of focusing the editor ends in
        // the one case below, which copes with a missing editor window.
        SendMessageA(HWnd, kFocusEditorMessage, 0, 0);
        return true;
    case WM_GETMINMAXINFO: {
        // The default handling runs first and fills in the structure; then only the minimum size
        // is replaced.
        DefaultProc(msg);
        auto* info = reinterpret_cast<MINMAXINFO*>(msg.LParam);
        info->ptMinTrackSize = POINT{kFrameMinWidth, kFrameMinHeight};
        msg.Result = 0;
        return true;
    }
    case WM_COMMAND:
        // LParam is 0 for menu and accelerator commands; notifications from controls carry a
        // window handle and are not passed to the editor. The base class gets the message in both
        // cases.
        if (Editor && Editor->HWnd && msg.LParam == 0)
            SendMessageA(Editor->HWnd, WM_COMMAND, msg.WParam, msg.LParam);
        return TDocWindow::Dispatch(msg);
    case WM_MDIACTIVATE:
        TDocWindow::Dispatch(msg);
        SendMessageA(HWnd, kFocusEditorMessage, 0, 0);
        return true;
    case kFileOpenQueryMessage:
        msg.Result = AnswerFileOpenQuery(msg.WParam, reinterpret_cast<const char*>(msg.LParam));
        return true;
    case kFocusEditorMessage:
        if (Editor && Editor->HWnd)
            SetFocus(Editor->HWnd);
        return true;
    case kForwardGoToMessage:
        if (Editor && Editor->HWnd) {
            // A minimised frame is shown again first, without being activated, so that the editor
            // is visible before it gets the focus. The position is sent last and handled by the
            // editor itself.
            if (IsIconic(HWnd))
                ShowWindow(HWnd, SW_SHOWNOACTIVATE);
            BringWindowToTop(HWnd);
            SetFocus(Editor->HWnd);
            SendMessageA(Editor->HWnd, kGoToPositionMessage, msg.WParam, msg.LParam);
        }
        return true;
    default: return TDocWindow::Dispatch(msg);
    }
}
