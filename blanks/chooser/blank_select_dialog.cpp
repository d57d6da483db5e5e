/*
 * Runs a dialog around an embedded blank chooser and hands the chosen row back through the
 * caller's TBlankChoice. ChooseBlankInDialog passes the address of that choice as the dialog's
 * argument, and CanClose fills it when a blank row is accepted. The texts are copied out there
 * because the dialog is disposed of before the result is read.
 */
#include "blanks/chooser/blank_select_dialog.h"

#include <windows.h>

#include "blanks/chooser/blank_chooser.h"
#include "blanks/list/blank_list_hooks.h"
#include "ui/dialog_utils.h"
#include "ui/select_dialog.h"

namespace {

constexpr int kVisibleRows = 15;

class TBlankSelectDialog : public TSelectDialog {
public:
    using TSelectDialog::TSelectDialog;
    // Null until MakeList has run, so Chooser() can return null and its callers have to check.
    TBlankChooserFrame* Frame = nullptr;

    TBlankChoice& Choice() { return *static_cast<TBlankChoice*>(Argument); }
    TBlankChooser* Chooser() { return Frame != nullptr ? Frame->Chooser() : nullptr; }

    TWindow* MakeList(void*) override
    {
        Frame = TTableWindow::CreateEmbedded<TBlankChooserFrame>(this, nullptr, kChooserEdit);
        return Frame;
    }
    int VisibleRows() override { return kVisibleRows; }
    SIZE ListExtent(TWindow* list, int rows) override { return static_cast<TTableWindow*>(list)->EmbeddedSize(rows); }
    bool BuildControls() override { return TSelectDialog::BuildControls() && AddStandardButtons(sbOk | sbCancel); }
    void SetupControls() override
    {
        TSelectDialog::SetupControls();
        if (BlankSelectShownHook)
            BlankSelectShownHook(*this);
    }
    // A folder row is entered; a blank row is the choice.
    bool CanClose() override
    {
        TBlankChooser* chooser = Chooser();
        if (!TSelectDialog::CanClose() || chooser == nullptr)
            return false;
        // Returning false keeps the dialog open, so OK on a folder only moves the list one level
        // down.
        if (chooser->IsFolderRow(chooser->CurRow)) {
            TableViewEnterLevel(chooser, chooser->CurRow);
            return false;
        }
        const TBlankListItem* item = chooser->CurrentBlankRow();
        if (item == nullptr)
            return false;
        Choice().Title = item->Title;
        Choice().FileName = item->FileName;
        return true;
    }
};

}  // namespace

void (*BlankSelectShownHook)(TDialog& dialog) = nullptr;

TBlankChooser* BlankSelectChooser(TDialog& dialog)
{
    auto* select = dynamic_cast<TBlankSelectDialog*>(&dialog);
    return select != nullptr ? select->Chooser() : nullptr;
}

bool ChooseBlankInDialog(TWindowBase* owner, const std::string& title, int helpContext, TBlankChoice& choice)
{
    // Emptied first, so that a cancelled dialog or an early return cannot leave an earlier choice
    // behind.
    choice = TBlankChoice();
    if (BlankListHooks.CheckFolders && !BlankListHooks.CheckFolders(true))
        return false;
    auto* dialog = TSelectDialog::Create<TBlankSelectDialog>(owner, &choice, title.c_str());
    if (dialog == nullptr)
        return false;
    dialog->HelpContext = static_cast<std::int16_t>(helpContext);
    const int result = ExecDialogWithData(dialog, nullptr);
    DisposeObject(dialog);
    // OK alone is not enough: a row whose FileName is empty counts as no choice.
    return result == IDOK && !choice.FileName.empty();
}
