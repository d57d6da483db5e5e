// The journal window.
#include "reports/journal_window.h"

#include "core/res_text.h"
#include "accounting/journal_cells.h"
#include "reports/journal_view.h"
#include "reports/postings_view.h"
#include "ui/dialog_utils.h"

namespace {
constexpr std::uint16_t kTextJournalCaption = 14015;
}

TJournalWindow::TJournalWindow(TWindowBase* parent, std::uint8_t kind, const char* title, int lowerRows)
    : TSplitTableWindow(parent, kind, title, lowerRows)
{
    Kind = kJournalWindowKind;
    HelpIdValue = kJournalHelpContext;
}

TTableView* TJournalWindow::MakeTableView(void*) { return new TJournalView(this); }

// The two views point at each other: the postings view receives the journal view through its
// constructor, and the journal view receives the postings view here. The test lets the lower view
// be built when there is no journal view to link back to.
TTableView* TJournalWindow::MakeLowerView(void*)
{
    auto* postings = new TPostingsView(this, JournalView());
    if (JournalView())
        JournalView()->Postings = postings;
    return postings;
}

TJournalView* TJournalWindow::JournalView() { return static_cast<TJournalView*>(View); }

// Both links are cut before the base class handles the message, so whichever view goes first, the
// other holds no stale pointer to it. Either view may be missing; a window opened with -1 lower
// rows has no postings pane.
void TJournalWindow::OnDestroy(TMessage& msg)
{
    if (TJournalView* journal = JournalView())
        journal->Postings = nullptr;
    if (LowerView)
        static_cast<TPostingsView*>(LowerView)->Journal = nullptr;
    TSplitTableWindow::OnDestroy(msg);
}

int JournalPaneRowsShown()
{
    return (JournalDisplayOptions() & kJournalShowPostingsPane) ? int(JournalPaneRows()) : -1;
}

TWindowBase* OpenJournalWindow(bool allowDuplicate)
{
    if (!allowDuplicate)
        if (TWindowBase* open = FindMdiChildByKind(kJournalWindowKind, true))
            return open;
    const ShortStr caption = LoadResString(kTextJournalCaption);
    TJournalWindow* window =
        TSplitTableWindow::CreateSplit<TJournalWindow>(caption.Str().c_str(), JournalPaneRowsShown(), nullptr);
    if (!window)
        return nullptr;
    // The flag is passed on here as well, so the lookup above and the opening step follow the same
    // choice.
    return OpenWindowEx(window, allowDuplicate);
}
