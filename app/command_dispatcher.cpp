// The main command dispatcher: the command table, HandleCommand with its
// guards and the follow-up rule of data notifications, the enabled state
// the application answers, the batch steps of control commands and the
// toolbar pictures of the application's commands.
#include "app/command_dispatcher.h"
#include "app/typical_operation_runs.h"

#include <algorithm>
#include <string_view>

#include "accounting/balance_totals_cache.h"
#include "accounting/journal_services.h"
#include "reports/journal_window.h"
#include "accounting/statement_services.h"
#include "app/accounting_app.h"
#include "app/batch_steps.h"
#include "app/blank_file_lookup.h"
#include "app/command_line_documents.h"
#include "app/database_transfer_command.h"
#include "app/guide.h"
#include "app/guide_window.h"
#include "app/main_menu.h"
#include "app/env_plugin.h"
#include "app/file_options.h"
#include "app/main_window.h"
#include "app/posting_filter_dialog.h"
#include "app/settings_dialog.h"
#include "app/shell_options.h"
#include "app/backup_module.h"
#include "app/application_services.h"
#include "app/information_windows.h"
#include "app/legal_reference.h"
#include "app/office_detection.h"
#include "app/shell_services.h"
#include "app/working_period_dialog.h"
#include "blanks/blank_services.h"
#include "app/dbf_folder.h"
#include "core/path_names.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/database_services.h"
#include "editors/editor_services.h"
#include "editors/source_opening.h"
#include "editors/syntax_words.h"
#include "editors/typical_ops_opening.h"
#include "reports/chart_services.h"
#include "reports/data_file_dialogs.h"
#include "reports/data_repair_window.h"
#include "reports/record_window.h"
#include "reports/zo_form_window.h"
#include "script/compiler/compiler_config.h"
#include "script/runtime/shell_hooks.h"

// Routes command numbers to the operations of the program. HandleCommand looks a number up in a
// table built once, applies the row's guard, runs its action and clears the number to mark it as
// handled; numbers without a row go to the user menu handler. Data notifications travel the same
// way, and their actions drop stale caches before a follow-up is sent. Batch steps of control
// commands and the toolbar pictures and hints are resolved separately, from small tables of their
// own.
bool (*UserMenuCommandHandler)(uint16_t command) = &HandleUserMenuCommand;

namespace {

constexpr uint16_t kTextNewsTitle = 15270;
constexpr uint16_t kTextVersionTitle = 15272;
constexpr int kSettingsCompilerPage = 6;

// Null while there is no main window, so dialogs opened with this handle may get no owner.
HWND MainHandle(TAccountingApp& app) { return app.MainWindow ? app.MainWindow->HWnd : nullptr; }

// When the journal options ask for it, a data notification is followed by
// notification 50010.
void FollowUp() {
  if (ShellSettings.JournalOptions.Flags & kJournalFollowUpNotice) PostAppCommand(kNotifyFollowUp);
}

void ViewInfoFile(const char* name, uint16_t titleId) {
  OpenTextViewer(InfoFilePath(name), LoadResString(titleId).Str(), false, nullptr);
}

using A = TAccountingApp&;
using C = uint16_t;

// Rows are searched from the top and the first whose range holds the command wins, so a new row
// must not be hidden by an earlier range. The lambdas capture nothing, which lets them convert to
// the plain function pointer of CommandAction; what they need comes in as arguments. Rows covering
// a range subtract their first number to get an index: 21503 reopens recent typical operation 3,
// and 21629 reopens recent source 9. A row with an empty body still uses its command up, so that
// command never reaches the user menus.
std::vector<TCommandRow> BuildTable() {
  using G = CommandGuard;
  return {
      {172, 172, G::None, [](A app, C) { FindInFiles(app.MainWindow, ShortStr()); }},
      {181, 181, G::None, [](A, C) { BackupOnDemand(); }},
      {182, 182, G::AllClosed, [](A, C) { RestoreFromBackup(); }},
      {183, 183, G::None, [](A, C) { BackupOperation3(); }},
      {190, 190, G::None, [](A, C) { ReopenDatabase(false); }},
      {191, 191, G::AllClosed, [](A, C) { ReopenSameDatabase(); }},
      {192, 192, G::None, [](A, C) { OptimizeDatabase(); }},
      {193, 193, G::None, [](A app, C) { app.RefreshNow(); }},
      {194, 194, G::AllMinimised, [](A, C) { LoadDataFileDialog(2); }},
      {195, 195, G::AllMinimised, [](A, C) { ExportDataFileDialog(2, 0); }},
      {196, 196, G::None, [](A app, C) { CheckIntegrityCommand(app.MainWindow); }},
      {197, 197, G::None, [](A, C) { TestServerConnection(); }},
      {198, 198, G::AllClosed, [](A, C) { ReloadDatabase(); }},
      {12101, 12101, G::None, [](A, C) { OpenJournalWindow(); }},
      {12102, 12102, G::None, [](A, C) { EditJournalFilter(); }},
      {12104, 12104, G::None, [](A, C) { TransferDatabase(); }},
      {12105, 12105, G::None, [](A, C) { MoveTransactionsDialog(); }},
      {12302, 12302, G::None, [](A, C) { if (CheckBlankFolders(true)) ChooseBlankToFill(); }},
      {12303, 12303, G::None, [](A, C) { if (CheckBlankFolders(true)) ChooseBlankArchive(); }},
      {12401, 12401, G::None, [](A, C) { OpenTurnoverStatement(ShortStr(), 1); }},
      {12402, 12402, G::None, [](A, C) { OpenBalanceStatement(ShortStr(), 1); }},
      {12420, 12420, G::None, [](A, C) { FundsMovementCommand(); }},
      {12460, 12460, G::None, [](A, C) { OpenRecordWindowKind0(); }},
      {12465, 12465, G::None, [](A, C) { OpenRecordWindowKind1(); }},
      {12440, 12440, G::None, [](A, C) { OpenRecordWindowKind2(); }},
      {12450, 12450, G::None, [](A, C) { OpenRecordWindowKind3(); }},
      {12430, 12430, G::None, [](A, C) { OpenRecordWindowKind4(); }},
      {12470, 12470, G::None, [](A, C) { ChooseZOForm(); }},
      {12480, 12480, G::None, [](A, C) { OpenCalculator(); }},
      {12490, 12490, G::None, [](A, C) { WorkingPeriodDialog(); }},
      {12495, 12495, G::None, [](A, C) { ChooseChart(); }},
      {13501, 13501, G::None, [](A, C) { OpenChartOfAccountsWindow(ShortStr(), false, false); }},
      {13502, 13502, G::None, [](A, C) { OpenOpeningBalancesWindow(ShortStr(), false, false); }},
      {13530, 13530, G::None, [](A, C) { OpenTypicalOpsFileByDialog(MainWindowHandle()); }},
      {13531, 13531, G::None, [](A, C) { OpenTypicalOperationText(nullptr); }},
      {13540, 13540, G::None, [](A, C) { if (CheckBlankFolders(true)) ChooseBlankToInstall(); }},
      {13545, 13545, G::None, [](A, C) { ChooseBlankListToOpen(); }},
      {13550, 13550, G::None, [](A, C) { OpenRequisitesWindow(); }},
      {13560, 13560, G::None, [](A, C) { OpenDefinitionsWindow(); }},
      {13565, 13565, G::None, [](A, C) { OpenZOFormList(); }},
      {13595, 13595, G::None, [](A, C) { OpenChartListWindow(); }},
      {13597, 13597, G::None, [](A, C) { OpenSourceFileCommand(); }},
      {13599, 13599, G::None, [](A, C) { CompileBlanks(BatchDefaultOptions()); }},
      {13600, 13600, G::None, [](A, C) { CompileTypicalOperations(BatchDefaultOptions()); }},
      {13601, 13601, G::None, [](A, C) { CompileSources(BatchDefaultOptions()); }},
      {13610, 13610, G::None, [](A, C) { CompileAll(BatchDefaultOptions()); }},
      {13611, 13611, G::None, [](A, C) { CompileAll(uint16_t(BatchDefaultOptions() | kBatchMinimal)); }},
      {13602, 13602, G::None, [](A, C) { SyncLibraries(BatchDefaultOptions(), ShortStr("*")); }},
      {13617, 13617, G::None,
       [](A, C) { SyncLibraries(uint16_t(BatchDefaultOptions() | kBatchMinimal), ShortStr("*")); }},
      {13612, 13612, G::None, [](A, C) { CreateCompiledLibraries(BatchDefaultOptions(), ShortStr("*")); }},
      {13613, 13613, G::None, [](A app, C) { FileOptionsCommand(1, MainHandle(app)); }},
      {13614, 13614, G::None, [](A app, C) { FileOptionsCommand(2, MainHandle(app)); }},
      {13603, 13603, G::None, [](A, C) { ViewDiagnosticLog(); }},
      {13604, 13604, G::None, [](A, C) { ViewCompileLog(); }},
      {13609, 13609, G::None, [](A, C) { ViewErrorLog(); }},
      {13605, 13605, G::None, [](A, C) { ViewInfoFile("news.txt", kTextNewsTitle); }},
      {13606, 13606, G::None, [](A, C) { ViewInfoFile("version.txt", kTextVersionTitle); }},
      {13607, 13607, G::None, [](A, C) { OpenDealerFile(); }},
      {13608, 13608, G::None, [](A, C) { OpenGuide(ShortStr()); }},
      {14581, 14581, G::None, [](A, C) { RunSettingsDialog(kSettingsCompilerPage, &CompilerConfig.Settings); }},
      {15720, 15720, G::None, [](A, C) { OpenFindPane(); }},
      {16001, 16001, G::None, [](A, C) { ShowDatabaseInfo(); }},
      {16002, 16002, G::None, [](A, C) { ShowSystemInfo(); }},
      {16003, 16003, G::None, [](A app, C) { ShowAboutBox(MainHandle(app)); }},
      {16005, 16005, G::None, [](A, C) { ShowDebugPane(); }},
      {16006, 16006, G::None, [](A, C) { ShowResultsPane(); }},
      {21500, 21509, G::None, [](A, C command) { ReopenRecentTypicalOperation(command - 21500); }},
      {21600, 21609, G::None, [](A, C command) { ReopenRecentBlank(command - 21600); }},
      {21620, 21629, G::None, [](A, C command) { ReopenRecentSource(command - 21620); }},
      {21630, 21630, G::None, [](A, C) {}},
      {kNotifyAccountsChanged, kNotifyAccountsChanged, G::None,
       [](A, C) {
         // Both caches are dropped before the follow-up is sent, so whoever reacts to it does not
         // read totals from before the change.
         ClearRepairCancel();
         InvalidateTurnoverCache();
         InvalidateBalanceTotals();
         FollowUp();
       }},
      {kNotifyDataRepaired, kNotifyDataRepaired, G::None,
       [](A, C) {
         // Repaired data needs the same steps as changed accounts; a cache added to one of these
         // two rows probably belongs in the other as well.
         ClearRepairCancel();
         InvalidateTurnoverCache();
         InvalidateBalanceTotals();
         FollowUp();
       }},
      {kNotifyJournalChanged, kNotifyJournalChanged, G::None,
       [](A, C) {
         // A journal change drops the turnover cache only; the balance totals are not invalidated
         // here. Notification 50006 arrives at this row too, by being sent on as 50004.
         InvalidateTurnoverCache();
         FollowUp();
       }},
      {kNotifyJournalChangedAgain, kNotifyJournalChangedAgain, G::None,
       [](A, C) { PostAppCommand(kNotifyJournalChanged); }},
      {kNotifyRequisitesChanged, kNotifyRequisitesChanged, G::None, [](A, C) { RefreshMacroWords(); }},
      {kNotifySyntaxReloaded, kNotifySyntaxReloaded, G::None, [](A, C) { RepaintEditorWindows(); }},
      {50015, 50016, G::None, [](A, C command) { LegalReferenceCommand(command); }},
      {50022, 50022, G::None, [](A, C) { RunXmlOutputProgram(); }},
      {kNotifyPeriodChanged, kNotifyPeriodChanged, G::None,
       [](A app, C) {
         // The cache goes first, so a repaint that needs turnovers cannot pick up those of the
         // former period.
         InvalidateTurnoverCache();
         if (TMainWindow* main = app.MainFrame()) main->RepaintStatusBar();
         FollowUp();
       }},
      {kNotifyBlankFoldersChanged, kNotifyBlankFoldersChanged, G::None,
       [](A, C) {
         // The folder paths are derived first, because the lists are to be refreshed from the new
         // folders.
         DeriveFolderPaths();
         RefreshBlankLists();
       }},
      {kNotifyDbfFolderChanged, kNotifyDbfFolderChanged, G::None, [](A, C) { DbfFolderChanged(); }},
      {kNotifyTypicalOpsFolderChanged, kNotifyTypicalOpsFolderChanged, G::None,
       [](A, C) { LoadTypicalOperationsList(); }},
      {kNotifyLibraryFoldersChanged, kNotifyLibraryFoldersChanged, G::None,
       [](A, C) { InvalidatePluginFileOptions(); }},
      {65311, 65311, G::None, [](A, C) { ChartSettingsDialog(); }},
      {kCommandToAllChildren, kCommandToAllChildren, G::None,
       [](A app, C) {
         // MainFrame can return null, in which case the command is used up without effect.
         if (TMainWindow* main = app.MainFrame()) main->SendCommandToAllChildren();
       }},
  };
}

}  // namespace

std::vector<TCommandRow>& CommandTable() {
  // Built on the first call and kept for the rest of the run. Callers get the table itself, so an
  // action replaced through this reference stays replaced.
  static std::vector<TCommandRow> table = BuildTable();
  return table;
}

// Returns a pointer into the table, not a copy, or null when no row matches. The pointer holds
// only as long as no rows are added to or removed from the table.
TCommandRow* FindCommandRow(uint16_t command) {
  auto& table = CommandTable();
  // Both ends of a range belong to it: 21500 and 21509 match the same row, 21510 does not.
  auto row = std::find_if(table.begin(), table.end(),
                          [command](const TCommandRow& r) { return command >= r.First && command <= r.Last; });
  return row == table.end() ? nullptr : &*row;
}

// The command comes by reference because its value is also the answer: 0 on return means it was
// taken, while an unchanged number means nobody here wanted it.
void TAccountingApp::HandleCommand(uint16_t& command) {
  if (command == 0) return;
  TCommandRow* row = FindCommandRow(command);
  if (!row) {
    // Only a handler that reports success clears the command; otherwise the caller gets the number
    // back and can offer it elsewhere.
    if (UserMenuCommandHandler && UserMenuCommandHandler(command)) command = 0;
    return;
  }
  // The guards have effects of their own: documents are closed or minimised during this test, and
  // short-circuiting makes sure that happens only for rows that ask for it. When CloseAllDocuments
  // or MinimizeAllDocuments returns false, the action is skipped.
  bool allowed = row->Guard == CommandGuard::None ||
                 (row->Guard == CommandGuard::AllClosed && CloseAllDocuments()) ||
                 (row->Guard == CommandGuard::AllMinimised && MinimizeAllDocuments());
  if (allowed && row->Action) row->Action(*this, command);
  // Cleared even when the guard refused or the row has no action, so that a refused command is not
  // offered to another handler.
  command = 0;
}

// Covers five commands only. False is also the answer for numbers that do have a table row, such
// as 12480, so it does not tell whether HandleCommand would act on a command.
bool TAccountingApp::CommandEnabled(uint16_t command) {
  switch (command) {
    case 172: return FindInFilesAvailable();
    case 181: return BackupOnDemandAvailable();
    case 182: return RestoreAvailable();
    case 183: return BackupOperation3Available();
    case kCommandToAllChildren: {
      TMainWindow* main = MainFrame();
      // Without a main frame there are no children to ask, and the command counts as disabled.
      return main && main->AnyChildEnables();
    }
    default: return false;
  }
}

// Carries out at most one step: the first name that the text begins with decides, and the function
// returns after it. A text that begins with none of the names does nothing.
void RunBatchSwitches(const ShortStr& control) {
  // The position in this array is the case label in the switch below, so the two must be changed
  // together. No name is the beginning of another, so the order does not affect which one matches.
  static constexpr std::string_view kSteps[] = {"_COMPILE_BLANKS_", "_COMPILE_TOP_", "_COMPILE_SOURCES_",
                                                "_SYNC_LIBS_", "_CREATE_LVC_", "_BLW_"};
  uint16_t options = kBatchCommandOptions;
  std::string_view text = control.View();
  for (size_t step = 0; step < std::size(kSteps); ++step) {
    // A text shorter than the name gives a shorter piece, which simply compares unequal.
    if (text.substr(0, kSteps[step].size()) != kSteps[step]) continue;
    ShortStr path;
    std::string_view rest = text.substr(kSteps[step].size());
    // Arguments count only after a colon. For "_COMPILE_TOP_" alone the default options stay and
    // path stays empty, which selects the calls without a path below.
    if (!rest.empty() && rest.front() == ':') SplitBatchRequest(ShortStr(rest.substr(1)), options, path);
    bool withPath = !path.Empty();
    switch (step) {
      case 0: withPath ? CompileBlanks(options, path) : CompileBlanks(options); break;
      case 1: withPath ? CompileTypicalOperations(options, path) : CompileTypicalOperations(options); break;
      case 2: withPath ? CompileSources(options, path) : CompileSources(options); break;
      case 3: {
        // The star stands when no path was given; otherwise only the name part of the path is
        // passed on, without its folder.
        ShortStr name("*");
        if (withPath) ExtractNamePart(path, name);
        SyncLibraries(options, name);
        break;
      }
      // Unlike the step above, this one hands over the path whole, with any folder in it.
      case 4: CreateCompiledLibraries(options, withPath ? path : ShortStr("*")); break;
      default: {
        // This step has its own syntax: the text after the colon is parsed as a blank verb, so
        // "_BLW_:x" parses "x". The verb runs only if parsing succeeds, and without a colon
        // nothing runs.
        TBlankVerb verb;
        if (!rest.empty() && rest.front() == ':' && ParseBlankVerb(ShortStr(rest.substr(1)), verb)) RunBlankVerb(verb);
        break;
      }
    }
    return;
  }
}

namespace {

// Picture and hint of one toolbar command. A null Condition means the row applies at any time;
// otherwise the function is asked at each lookup, so the answer can change during the run.
struct TToolbarRow {
  uint16_t Command;
  const char* Bitmap;
  uint16_t HintId;
  bool (*Condition)();
};

// Add a condition where a button depends on something that may be absent, as the office programs
// are here.
constexpr TToolbarRow kToolbarRows[] = {
    {12101, "JOURNAL", 15090, nullptr},     {12102, "FILTER", 14785, nullptr},
    {12480, "CALCULATOR", 14787, nullptr},  {12490, "KALENDAR", 14786, nullptr},
    {13608, "WBNAVIG", 15279, &GuideExists}, {50011, "REINIT", 14788, nullptr},
    {50016, "GARANT", 14918, &LegalReferenceConfigured},
    {50017, "WORD", 15100, &IsWordAvailable},     {50018, "EXCEL", 15110, &IsExcelAvailable},
    {50020, "OOCALC", 15201, &IsOOCalcAvailable}, {50023, "OOWRITER", 15339, &IsOOWriterAvailable},
};

// A row whose condition fails is treated as if it were not there, and the caller then turns to the
// general toolbar functions. The returned pointer refers to a constant array and stays valid
// throughout the run.
const TToolbarRow* ToolbarRow(uint16_t command) {
  for (const TToolbarRow& row : kToolbarRows)
    if (row.Command == command && (!row.Condition || row.Condition())) return &row;
  return nullptr;
}

}  // namespace

std::string ToolbarBitmapName(uint16_t command) {
  const TToolbarRow* row = ToolbarRow(command);
  // If GuideExists returns false, command 13608 does not get "WBNAVIG" but whatever
  // GeneralToolbarBitmap gives for it.
  return row ? row->Bitmap : GeneralToolbarBitmap(command);
}

uint16_t ToolbarHintId(uint16_t command) {
  // Uses the same lookup as the picture, so hint and picture come from the same row as long as the
  // condition's answer does not change between the two calls.
  const TToolbarRow* row = ToolbarRow(command);
  return row ? row->HintId : GeneralToolbarHint(command);
}
