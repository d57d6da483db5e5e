#include "app/script_system_services.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "accounting/chart_of_accounts.h"
#include "accounting/login.h"
#include "accounting/program_tables.h"
#include "accounting/requisites.h"
#include "accounting/transaction_exchange.h"
#include "accounting/typed_value.h"
#include "accounting/user_table.h"
#include "app/accounting_app.h"
#include "app/command_switches.h"
#include "app/config_objects.h"
#include "app/blank_file_lookup.h"
#include "app/data_folders.h"
#include "app/posting_filter_dialog.h"
#include "app/reporting_periods.h"
#include "app/script_programs.h"
#include "app/script_transaction_save.h"
#include "app/shell_options.h"
#include "app/typical_op_binder.h"
#include "app/typical_operation_runs.h"
#include "app/menu_actions.h"
#include "app/window_menu_sets.h"
#include "blanks/blank_services.h"
#include "blanks/dialogs/string_list_dialog.h"
#include "blanks/list/blank_info.h"
#include "blanks/list/blank_opening.h"
#include "blanks/viewer/blank_events.h"
#include "blanks/viewer/document_output.h"
#include "app/env_plugin_files.h"
#include "app/env_sys_info.h"
#include "app/shell_services.h"
#include "blanks/code/blank_code_exchange.h"
#include "blanks/code/script_dialog_controls.h"
#include "db/tables/sql_trace.h"
#include "reports/account_chooser.h"
#include "reports/account_window_opening.h"
#include "reports/script_office_exports.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/document_operations.h"
#include "script/runtime/record_scope.h"
#include "script/compiler/symbol_table.h"
#include "db/events/server_client.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_host.h"
#include "script/runtime/system_variables.h"
#include "blanks/dialogs/record_list_windows.h"
#include "ui/application_base.h"
#include "ui/waiter.h"
#include "ui/window_base.h"

namespace {

// The width of the list column of a script's choice from a list.
constexpr int kChoiceColumnWidth = 50;

// Unless quiet, a code the chart lacks is told to the user (text 14306).
TAccountRecord* AccountByCode(std::string_view code, bool quiet)
{
    std::unique_ptr<TAccountRecord> account = FindProgramAccount(code);
    if (account == nullptr && !quiet)
        SetAccountCaption(nullptr, code);
    return account.release();
}

// The chooser belongs to the run owner's window, else to the main window.
bool SelectAccount(TRootObject* owner, const ShortStr& title, ShortStr& code, std::uint16_t mode, bool leafOnly)
{
    return SelectAccountDialog(dynamic_cast<TWindowBase*>(owner), title, code, mode, leafOnly);
}

// The account loop asks for the count first and then for the codes by
// index: each count reads the chart's codes afresh, so a loop nested in
// another reads the same codes again unless its body changed the chart.
std::vector<std::string> AccountLoopCodes;

std::int32_t AccountCount()
{
    AccountLoopCodes.clear();
    ProgramAccountCodes(AccountLoopCodes);
    return std::int32_t(AccountLoopCodes.size());
}

bool AccountCode(std::int32_t index, ShortStr& code)
{
    if (index < 0 || std::size_t(index) >= AccountLoopCodes.size())
        return false;
    code.Assign(AccountLoopCodes[std::size_t(index)]);
    return true;
}

// The framework's waiter a run opened; false when the user stopped the run
// there.
bool StepWaiter(TRootObject* waiter, std::int32_t position)
{
    auto* framework = dynamic_cast<TWaiter*>(waiter);
    return framework == nullptr || framework->Step(position);
}

// The live window of a run owner that is a window; without an owner the
// main window.
std::uintptr_t OwnerWindowHandle(TRootObject* owner)
{
    HWND handle = owner == nullptr ? MainWindowHandle() : nullptr;
    if (auto* window = dynamic_cast<TWindowBase*>(owner))
        handle = window->HWnd;
    return handle != nullptr && IsWindow(handle) ? reinterpret_cast<std::uintptr_t>(handle) : 0;
}

// The compiler's names of a store: none while the data set is closed; a
// store that is open but cannot be read fails the compile.
bool StoreNames(std::uint8_t kind, bool open, std::vector<std::pair<std::string, ValueType>>& names)
{
    if (!open)
        return true;
    std::unique_ptr<TTypedValueList> list = RequisiteValueList(kind);
    if (list == nullptr)
        return false;
    for (std::int32_t i = 0; i < list->Count; ++i)
        names.emplace_back(std::string(list->At(i)->NameView()), list->At(i)->Type);
    return true;
}

}  // namespace

void BindScriptSystemServices()
{
    SystemListServices.StoredTexts = ListStoredTexts;
    SystemListServices.CommandArguments = [](std::vector<std::string>& out) {
        const std::vector<std::string> arguments = CommandArgumentsWithoutPassword();
        out.insert(out.end(), arguments.begin(), arguments.end());
    };
    SystemListServices.TableCounts = ProgramTableCounts;
    SystemListServices.ScopeVariableNames = ScopeVariableNamesForList;
    // A blank file's name lists the blank list's description of the blank.
    SystemListServices.BlankListNames = [](TScriptContext*, const ShortStr& name, std::vector<std::string>& out) {
        return BlankInfo(name.Str(), out);
    };

    SystemValueServices.GetCaptionSuffix = [](ShortStr& out) {
        if (TAccountingApp* app = AccountingApp()) out.Assign(app->GetSubtitle());
    };
    SystemValueServices.SetCaptionSuffix = [](const ShortStr& text) {
        if (TAccountingApp* app = AccountingApp()) app->SetSubtitle(text.Str());
    };
    SystemValueServices.StoreWorkingDate = [](DayNumber day) { ShellSettings.WorkingDate = day; };
    // The byte of the interface settings page whose bits 2 and 3 shape the
    // blank lists.
    SystemValueServices.BlankListOptions = &ShellSettings.ProgramOptions.InterfaceFlags;
    SystemValueServices.RefreshBlankLists = RefreshBlankLists;

    // Folders that log lines name files relative to (and the database
    // folder that holds compiled programs when so set), and the user the
    // log lines name.
    ScriptHost.DatabasePath = GetDatabasePath;
    ScriptHost.SourceFolder = [](ShortStr& out) { out = SourceFolder(); };
    ScriptHost.TypicalOpsPath = GetTypicalOpsPath;
    ScriptHost.BlankPath = [](int index, ShortStr& out) { GetBlankPath(index, out); };
    ScriptHost.CurrentUserName = [](ShortStr& out) { out = CurrentUserName(); };
    BindCompiledProgramFolders();
    // Boxes of a run belong to its owner's window while that lives.
    ScriptHost.MainWindowExists = [] { return MainWindowHandle() != nullptr; };
    ScriptHost.OwnerWindowHandle = OwnerWindowHandle;
    // The tables' statements go to the script trace logs.
    SqlTraceServices.TraceStatement = [](const char* statement) {
        TraceSqlLine(nullptr, statement);
        NetBaseTrace(statement ? statement : "");
    };
    // The calls of the database server's client go to the network database log.
    ServerCallTrace = [](std::string_view line) { NetBaseTrace(line); };

    BuiltinHost.PostingFilterActive = [] { return ConfigObjects && ConfigObjects->PostingFilter.IsSwitchedOn(); };
    BuiltinHost.SwitchPostingFilter = [](bool on) {
        if (!ConfigObjects)
            return false;
        TPostingFilter& filter = ConfigObjects->PostingFilter;
        if (filter.IsSwitchedOn() == on)
            return true;
        if (on)
            filter.SwitchOn();
        else
            filter.Flags = std::uint8_t(filter.Flags & ~kFilterOn);
        RefreshGlobalFilter();
        return true;
    };
    BuiltinHost.AccountByCode = AccountByCode;
    BuiltinHost.EnvCommand = [](const ShortStr* texts) {
        return PluginCommand(texts[0], texts[1], texts[2], texts[3], texts[4]);
    };
    BuiltinHost.EndSplashPhase = CloseSplashNow;
    BuiltinHost.SysInfo = [](int code, const ShortStr& text) { return PluginSysInfo(code, text); };
    BuiltinHost.PathExtract = PluginPathExtract;
    BindScriptEnvironmentValues();
    BindScriptControlServices();
    BuiltinHost.CurrentWorkPlace = CurrentWorkPlace;
    BuiltinHost.SelectAccount = SelectAccount;
    BuiltinHost.ClosedPeriodDate = GetClosedPeriodDate;
    BuiltinHost.CurrentPeriod = GetCurrentPeriod;
    BuiltinHost.SetWorkingPeriod = SetWorkingPeriod;
    // The run owner's window is the parent of the account's windows.
    BuiltinHost.OpenAccountWindow = [](TRootObject* owner, const ShortStr& code, std::string_view letter) {
        return OpenAccountWindowByLetter(dynamic_cast<TWindowBase*>(owner), code, letter);
    };

    // A program run from a script belongs to the run owner's window, or to
    // the main window when the run has none.
    BuiltinHost.RunProgramFile = [](TRootObject* owner, const ShortStr& file, const ShortStr& moduleName) {
        std::uintptr_t window = owner != nullptr ? OwnerWindowHandle(owner) : 0;
        if (window == 0)
            window = OwnerWindowHandle(nullptr);
        return RunSourceProgram(reinterpret_cast<HWND>(window), file, moduleName);
    };

    BuiltinHost.RunTypicalOperation = [](TRootObject* owner, const ShortStr& name) {
        return RunTypicalOperationByName(dynamic_cast<TWindowBase*>(owner), name.Str(), false);
    };
    // The record list built-ins show their rows in the record list dialogs.
    InstallRecordListWindows();
    RecordListMenuSet = [](HWND owner, bool unmarkItem, bool toggleItem) -> std::unique_ptr<TViewCommandSet> {
        TMenuSetState state;
        state.ShowItem173 = unmarkItem;
        state.ShowItem174 = toggleItem;
        return CreateWindowMenuSet(kSetRecordList, owner, state);
    };
    // A script's choice from a list is the string list dialog, changing the
    // lines only as far as its logicals (modify, add, delete) or its rights
    // allow; its help text is the dialog's help topic.
    BuiltinHost.ChooseFromList = [](TRootObject* owner, TListChoice& choice) {
        TStringListOptions options;
        options.Label = choice.Label.Str();
        options.VisibleRows = choice.VisibleRows;
        options.Initial = choice.Initial;
        options.MayAdd = (choice.Flags & (ListChoiceMayAdd | ListChoiceAddLogical)) != 0;
        options.MayEdit = (choice.Flags & (ListChoiceMayEdit | ListChoiceEditLogical)) != 0;
        options.MayDelete = (choice.Flags & (ListChoiceMayDelete | ListChoiceDeleteLogical)) != 0;
        options.HelpReference = choice.DialogText.Str();
        options.InitialColumn = choice.FirstNumber;
        return RunStringListDialog(dynamic_cast<TWindowBase*>(owner), choice.Lines, choice.Confirmed, choice.Chosen,
                                   kChoiceColumnWidth, choice.SecondText.Str(), choice.Title.Str(), options);
    };
    // A blank opened from a script is filled (not its archive); a refusal
    // by the blank-opening hook is no failure to tell about.
    BuiltinHost.OpenBlank = [](TRootObject*, const ShortStr& name, bool recalculate) {
        bool refused = false;
        return OpenBlankFile(BlankFileName(name).Str(), false, recalculate, refused, false) || refused;
    };

    ScriptData.FindRequisiteOrDefinition = [](std::string_view name) -> TTypedValue* {
        return FindRequisiteOrDefinition(name).release();
    };
    ScriptData.StoreRequisiteOrDefinition = SetStoredValueNotify;
    ScriptData.AccountCount = AccountCount;
    ScriptData.AccountCode = AccountCode;
    ScriptData.StepWaiter = StepWaiter;
    ScriptData.SaveTransaction = ScriptSaveTransaction;
    ScriptData.FieldOwnerValue = FormControlValue;
    BindScriptObjectServices();
    // A blank's fields, formulae and events reach the code its window runs.
    InstallBlankCodeServices();
    InstallViewerEventServices();
    // Declared script dialog variables become controls; button icons are
    // the program's pictures.
    InstallScriptDialogControls();
    // A typical operation's code shows and closes its input dialog.
    InstallTypicalOpDialogProcedures();
    // The document built-ins write into the blank whose frame runs them;
    // another blank's lines are found in the blank folders.
    InstallDocumentOperations();
    DocumentOperations.FindBlankFile = [](const ShortStr& name) {
        ShortStr found;
        FindBlankFile(name, true, found);
        return found;
    };
    ScriptDialogImagePath = &UiImageFilePath;
    // The run's substitutions fill office templates and charts through lvsheet.
    InstallScriptOfficeExports();

    SymbolNameSources.Requisites = [](std::vector<std::pair<std::string, ValueType>>& names) {
        return StoreNames(kKindRequisite, RequisitesTable != nullptr, names);
    };
    SymbolNameSources.Definitions = [](std::vector<std::pair<std::string, ValueType>>& names) {
        return StoreNames(kKindDefinition, DefinitionsTable != nullptr, names);
    };
}
