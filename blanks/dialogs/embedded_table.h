// A table view embedded in a dialog: a child window of the dialog that holds
// the view above its status bar, passes the dialog's bar commands on to the
// view and gives the view the focus. The view is told it is embedded, so
// that choosing a row confirms the dialog.
#pragma once

#include <memory>

#include "reports/table_status_bar.h"
#include "reports/table_view.h"
#include "ui/window.h"

class TEmbeddedTableWindow : public TWindow {
public:
    // Takes the view, which must be made with this window as its parent.
    explicit TEmbeddedTableWindow(TWindowBase* parent);

    TTableView* View = nullptr;
    std::unique_ptr<TTableStatusBar> Status;

    void SetView(TTableView* view);
    // The window size that shows rows rows of the view with its header and
    // status bar; the view loads its rows first, so that its columns count.
    SIZE EmbeddedSize(int rows);

    void AfterCreate() override;
    void OnSize(TMessage& msg) override;
    bool Dispatch(TMessage& msg) override;

private:
    void Layout(int width, int height);
};
