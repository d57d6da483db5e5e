// The journal window.
#include "reports/journal_window.h"

#include "core/res_text.h"
#include "reports/journal_view.h"
#include "ui/dialog_utils.h"

namespace {
constexpr std::uint16_t kTextJournalCaption = 14015;
}

TJournalWindow::TJournalWindow(TWindowBase* parent, std::uint8_t kind, const char* title)
    : TTableWindow(parent, kind, title)
{
    Kind = kJournalWindowKind;
    HelpIdValue = kJournalHelpContext;
}

TTableView* TJournalWindow::MakeTableView(void*) { return new TJournalView(this); }

TJournalView* TJournalWindow::JournalView() { return static_cast<TJournalView*>(View); }

TWindowBase* OpenJournalWindow(bool allowDuplicate)
{
    if (!allowDuplicate)
        if (TWindowBase* open = FindMdiChildByKind(kJournalWindowKind, true))
            return open;
    const ShortStr caption = LoadResString(kTextJournalCaption);
    TJournalWindow* window = TTableWindow::CreateSimple<TJournalWindow>(caption.Str().c_str(), nullptr);
    if (!window)
        return nullptr;
    return OpenWindowEx(window, allowDuplicate);
}
