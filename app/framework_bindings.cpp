// Fills the framework's service slots from the shell: icon buttons draw
// through the plug-in's image functions, the waiter registers with the main
// window as its tracker and sits above its status bar, dialogs show help
// through the shell's help system, and the script run time opens its waiters
// (the script waiter and the compile waiter) through the framework's waiter.
// The script language's other services are bound by
// BindScriptSystemServices.
#include "app/framework_bindings.h"

#include "accounting/journal_services.h"
#include "accounting/login.h"
#include "accounting/requisites.h"
#include "app/accounting_app.h"
#include "app/blank_bindings.h"
#include "app/calculator_link.h"
#include "app/chart_merge_command.h"
#include "app/command_switches.h"
#include "app/command_line_documents.h"
#include "app/config_file.h"
#include "app/data_folders.h"
#include "app/editor_bindings.h"
#include "app/ext_actions.h"
#include "app/env_plugin.h"
#include "app/ext_actions.h"
#include "app/found_file_opening.h"
#include "app/funds_movement_command.h"
#include "app/help_system.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/menu_set_bindings.h"
#include "app/reporting_periods.h"
#include "app/script_message_window.h"
#include "app/script_system_services.h"
#include "app/shell_options.h"
#include "app/legal_reference.h"
#include "app/shell_services.h"
#include "app/typical_operation_bindings.h"
#include "app/user_rights.h"
#include "blanks/model/blank_xml_file.h"
#include "reports/ext_action_hooks.h"
#include "reports/table_view.h"
#include "reports/account_window_bindings.h"
#include "reports/account_window_shell.h"
#include "db/database_services.h"
#include "reports/chart_of_accounts_view.h"
#include "reports/choice_dialog.h"
#include "reports/statement_view.h"
#include "app/config_objects.h"
#include "app/posting_filter_dialog.h"
#include "reports/sheet_binding.h"
#include "script/builtins/compile_progress_window.h"
#include "script/compiler/script_library.h"
#include "script/runtime/script_host.h"
#include "script/runtime/system_variables.h"
#include "ui/dialog.h"
#include "ui/field_services.h"
#include "ui/icon_button.h"
#include "ui/waiter.h"

namespace {

TMainWindow* MainFrameWindow() {
    TAccountingApp* app = AccountingApp();
    return app != nullptr ? app->MainFrame() : nullptr;
}

int MainStatusBarHeight() {
    TMainWindow* main = MainFrameWindow();
    if (main == nullptr || main->StatusBar == nullptr) return kStatusBarHeight;
    return StatusBarHeight(main->StatusBar);
}

// Without a main window the slot is kept here, so nested waiters still link.
TRootObject* TrackerWithoutMainWindow = nullptr;

TRootObject* SetMainWindowTracker(TRootObject* tracker) {
    if (TMainWindow* main = MainFrameWindow()) return main->SetTracker(tracker);
    TRootObject* previous = TrackerWithoutMainWindow;
    TrackerWithoutMainWindow = tracker;
    return previous;
}

// The script side keeps the waiter's level in the low bits of its flags.
TRootObject* OpenFrameworkWaiter(int, int count, std::uint32_t flags, const ShortStr& text) {
    return TWaiter::Create(count, text, static_cast<std::uint16_t>(flags));
}

void SetFrameworkWaiterText(TRootObject* waiter, const ShortStr& text) {
    if (auto* framework = dynamic_cast<TWaiter*>(waiter)) framework->SetText(text);
}

// The plug-in's options of a library file (kind 1): the kind, the options
// word to fill, the file's name relative to the library folder, the folder
// and a prefix buffer; 0 when the plug-in keeps none.
std::uint32_t PluginLibraryFileOptions(const ShortStr& relativeName) {
    constexpr std::intptr_t kLibraryFileKind = 1;
    ShortStr folder;
    GetLibraryPath(folder);
    char name[256] = {};
    char folderText[256] = {};
    char prefix[256] = {};
    ShortToCStr(name, relativeName);
    ShortToCStr(folderText, folder);
    std::uint32_t options = 0;
    if (!PluginGetFileOptions(reinterpret_cast<void*>(kLibraryFileKind), &options, name, folderText, prefix))
        return 0;
    return options;
}

}  // namespace

void BindFrameworkServices() {
    BindEditorHooks();
    BindScriptMessageWindow();
    BindFoundFileEntries();
    BindTypicalOperations();
    BindCompileProgressWindow();
    BindBlankNeighbours();
    ButtonImageFunctions = {PluginImgLoadFile, PluginImgGetSize, PluginImgDraw};
    WaiterMainWindow.StatusBarHeight = MainStatusBarHeight;
    WaiterMainWindow.SetTracker = SetMainWindowTracker;
    DialogHelp = {RunHelpCommand, ShowHelpContents, ShowControlHelp};
    // A choice dialog's own help reference (a script record list's help file).
    ShowHelpReference = [](const std::string& reference, int16_t helpContext) {
        ShowHelpTopic(ShortStr(), ShortStr(reference), 0, helpContext);
    };
    FieldHelpers.OpenCalculatorForField = OpenCalculatorForField;
    ScriptHost.OpenWaiter = OpenFrameworkWaiter;
    ScriptHost.SetWaiterText = SetFrameworkWaiterText;
    NamedTextFileServices = {FindProgramDataFile, AddPendingNotice};
    UserRightsHook = ApplyUserRights;
    TableViewCtrlCCopies = [] { return CommandSwitches.AltAccel; };
    ScriptHost.LibraryPath = GetLibraryPath;
    ScriptHost.DbfPath = GetDbfPath;
    ScriptHost.FilterPath = GetFilterPath;
    ScriptHost.ArchivePath = [](ShortStr& out) {
        if (!GetArchivePath(0, out))
            out = ShortStr();
    };
    LibraryFileOptionsQuery = PluginLibraryFileOptions;
    OfficeLibrary = {SheetDetectApp, SheetRevealDefaultApp};
    BindAccountWindows();
    ResolveBlankTarget = ResolveImportedBlank;
    AccountingWindowHooks.AskFundsMovement = AskFundsMovement;
    AccountingWindowHooks.CopyChartFromDatabase = MergeOtherDatabaseCommand;
    ReportExtActions = {RunReportExtAction, RunReportExtActionOverCode, RunReportExtActionOverTexts,
                        ExecExtActionShortcut};
    BindWindowMenuSets();
    ChartWorkingPeriod = GetWorkPeriod;
    StatementWorkingPeriod = GetWorkPeriod;
    StatementFilterActive = [] { return ConfigObjects != nullptr && PostingFilterIsActive(ConfigObjects->PostingFilter); };
    AccountWindowShell.SetTemporaryFilter = SetTemporaryAccountFilter;
    // A closing window does not pump messages: the notices run later.
    AccountWindowShell.RestoreFilter = [] {
        if (ConfigObjects == nullptr) return;
        ResetPostingFilter(ConfigObjects->PostingFilter);
        RefreshGlobalFilter();
    };
    AccountWindowShell.MainWindowEnabled = [] {
        TMainWindow* main = MainFrameWindow();
        return main != nullptr && main->HWnd != nullptr && IsWindowEnabled(main->HWnd) != FALSE;
    };
    AccountWindowShell.LegalRefPresent = [](const ShortStr& text) { return LegalRefPresent(text); };
    AccountWindowShell.LegalRefOpen = [](const ShortStr& text) { LegalRefOpen(text); };
    AccountWindowShell.LegalRefOpenWindowText = LegalRefOpenWindowText;
    ChartSharedChangesPending = AnyAccountingChangePending;
    BindScriptSystemServices();
}
