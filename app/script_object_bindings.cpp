// The accounting objects of scripts bound to the program's dialogs, its
// posting filter and the filter preset files.
#include "app/script_system_services.h"

#include "app/config_objects.h"
#include "app/data_folders.h"
#include "app/posting_filter.h"
#include "app/posting_filter_dialog.h"
#include "reports/posting_dialog.h"
#include "reports/transaction_dialog.h"
#include "script/builtins/object_host.h"
#include "ui/message_pumps.h"
#include "ui/window_base.h"

namespace {

// Connects the scripts' accounting objects to dialogs, the global posting filter and preset files
// by filling AccountingObjectHost. Scripts pass a general object as owner, which is narrowed here
// to a window; an owner that is null or no window becomes null. The edit hooks hand the caller's
// records on by reference and return the dialog function's answer.
TWindowBase* OwnerWindow(TRootObject* owner) { return dynamic_cast<TWindowBase*>(owner); }

}  // namespace

void BindScriptObjectServices()
{
    AccountingObjectHost.EditTransaction = [](TRootObject* owner, std::unique_ptr<TTransactionRecord>& transaction,
                                              TTransactionRecord* edits, bool* changedElsewhere) {
        return EditTransactionRecord(OwnerWindow(owner), transaction, edits, changedElsewhere);
    };
    AccountingObjectHost.EditPosting = [](TRootObject* owner, TPostingRecord& posting) {
        return EditPostingRecord(OwnerWindow(owner), posting);
    };
    AccountingObjectHost.GlobalPostingFilter = []() -> TPostingFilter* {
        // Gives the live filter, not a copy, so a script's changes act on the program's own
        // settings. Null until ConfigObjects exists.
        return ConfigObjects ? &ConfigObjects->PostingFilter : nullptr;
    };
    AccountingObjectHost.PostingFilterChanged = [] {
        // The refresh comes first, so that the messages it queues are handled by the drain before
        // the script continues.
        RefreshGlobalFilter();
        DrainMessagesBusy();
    };
    AccountingObjectHost.EditPostingFilter = [](TRootObject* owner, TPostingFilter& filter) {
        return RunPostingFilterDialog(OwnerWindow(owner), filter, false);
    };
    AccountingObjectHost.NewPostingFilter = ResetPostingFilter;
    AccountingObjectHost.PostingPresetPath = FilterPresetPath;
    // What was read before a value that does not read stays in the object.
    AccountingObjectHost.LoadPostingPreset = [](TPostingFilter& filter, const ShortStr& path) {
        return LoadFilterPreset(filter, path, true);
    };
    AccountingObjectHost.SavePostingPreset = SaveFilterPreset;
    AccountingObjectHost.FilterFolder = GetFilterPath;
}
