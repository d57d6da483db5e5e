// The embedded table window.
#include "blanks/dialogs/embedded_table.h"

#include <algorithm>

// Hosts a table view inside a dialog, with the view filling the window above a status bar. SetView
// must come before creation is finished, because AfterCreate makes the status bar just when the
// view already has a window. Layout then divides the area, and Dispatch hands focus and bar
// commands to the view.
TEmbeddedTableWindow::TEmbeddedTableWindow(TWindowBase* parent) : TWindow(parent, nullptr)
{
    Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | WS_TABSTOP;
    ExStyle |= WS_EX_CLIENTEDGE;
}

void TEmbeddedTableWindow::SetView(TTableView* view)
{
    View = view;
    if (View != nullptr)
        View->ViewKind = 2;
}

SIZE TEmbeddedTableWindow::EmbeddedSize(int rows)
{
    // Without a view there is nothing to measure, and the caller gets a zero size.
    if (View == nullptr)
        return SIZE{0, 0};
    View->ViewKind = 2;
    TableViewReload(View);
    SIZE size = TableViewExtent(View, rows);
    // With a border of 1 pixel, an extent of 300 by 200 becomes 305 wide and 205 plus the status
    // bar high.
    size.cx += GetSystemMetrics(SM_CXBORDER) + 4;
    size.cy += GetSystemMetrics(SM_CYBORDER) + 4 + TTableStatusBar::Height();
    return size;
}

void TEmbeddedTableWindow::AfterCreate()
{
    TWindow::AfterCreate();
    if (View != nullptr && View->HWnd != nullptr)
        Status = std::make_unique<TTableStatusBar>(HWnd, View);
    RECT client{};
    GetClientRect(HWnd, &client);
    Layout(client.right, client.bottom);
}

void TEmbeddedTableWindow::OnSize(TMessage& msg)
{
    TWindow::OnSize(msg);
    Layout(LOWORD(msg.LParam), HIWORD(msg.LParam));
}

void TEmbeddedTableWindow::Layout(int width, int height)
{
    // A missing status bar takes no height, so the view gets the whole client area.
    const int bar = Status != nullptr && Status->Handle() != nullptr ? TTableStatusBar::Height() : 0;
    if (View != nullptr && View->HWnd != nullptr)
        MoveWindow(View->HWnd, 0, 0, width, std::max(0, height - bar), TRUE);
    if (bar > 0)
        MoveWindow(Status->Handle(), 0, height - bar, width, bar, TRUE);
}

bool TEmbeddedTableWindow::Dispatch(TMessage& msg)
{
    if (View == nullptr || View->HWnd == nullptr)
        return TWindow::Dispatch(msg);
    if (msg.Message == WM_SETFOCUS) {
        SetFocus(View->HWnd);
        msg.Result = 0;
        return true;
    }
    // Commands of the dialog's bar go on to the view.
    if (msg.Message == WM_COMMAND && msg.LParam == 0) {
        // A zero LParam marks a command that no control sent; notifications from controls carry a
        // window handle and take the normal route below.
        msg.Result = SendMessageA(View->HWnd, WM_COMMAND, msg.WParam, 0);
        return true;
    }
    return TWindow::Dispatch(msg);
}
