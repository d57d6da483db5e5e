// StartupSequence, ShutdownSequence and FinalCleanup in the order of their
// steps; each step that belongs to another part calls that part's
// operation.
#include "app/data_file_argument.h"
#include "app/startup_sequence.h"
#include "app/dbf_folder.h"
#include "script/builtins/script_table.h"

#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <vector>

#include "accounting/account_store.h"
#include "accounting/data_files.h"
#include "accounting/record_clipboard.h"
#include "accounting/shp_exchange.h"
#include "accounting/statement_services.h"
#include "app/accounting_app.h"
#include "app/command_switches.h"
#include "app/config_file.h"
#include "app/config_objects.h"
#include "app/data_folders.h"
#include "reports/data_file_dialogs.h"
#include "ui/message_pumps.h"
#include "app/env_plugin.h"
#include "app/framework_bindings.h"
#include "app/guide.h"
#include "app/main_window.h"
#include "app/menu_files.h"
#include "app/reporting_periods.h"
#include "app/shell_options.h"
#include "app/settings_effects.h"
#include "app/application_services.h"
#include "app/backup_module.h"
#include "app/engine_check.h"
#include "app/legal_reference.h"
#include "app/shell_services.h"
#include "app/startup_trace.h"
#include "app/temp_folders.h"
#include "blanks/code/chart_script_binding.h"
#include "core/app_ini.h"
#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/save_result.h"
#include "core/temp_objects.h"
#include "core/text_ops.h"
#include "db/database_services.h"
#include "db/engine/bde_session.h"
#include "editors/editor_services.h"
#include "reports/chart_control.h"
#include "reports/chart_services.h"
#include "reports/graph_file.h"
#include "reports/chart_computation.h"
#include "reports/journal_actions.h"
#include "reports/printer_settings.h"
#include "reports/sheet_binding.h"
#include "reports/spreadsheet_api.h"
#include "reports/zo_form.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_tables.h"
#include "script/builtins/xml_api.h"
#include "script/runtime/app_hooks.h"
#include "script/runtime/shell_hooks.h"

std::vector<std::string>* SequenceStepLog = nullptr;

namespace {

void Step(const char* name) {
  if (SequenceStepLog) SequenceStepLog->push_back(name);
  TraceStartupStep(name);
}

constexpr int kWantedHandles = 50;
constexpr uint32_t kSecondStepMs = 1000;

HWND MainHandle(TAccountingApp& app) { return app.MainWindow ? app.MainWindow->HWnd : nullptr; }

bool OleStarted = false;

char TempFolderDrive() {
  char folder[MAX_PATH + 1] = {};
  DWORD length = GetTempPathA(MAX_PATH, folder);
  if (length > 1 && folder[1] == ':') return char(folder[0] & ~0x20);
  return 0;
}

// Without a configuration: the work files go to the temporary folder's
// drive ("C" when there is none), and byte 3 of the start options gets
// bits 0, 2 and 4 set and bit 1 cleared, the others kept.
void DefaultStartOptions() {
  char drive = TempFolderDrive();
  ShellSettings.StartOptions[4] = uint8_t(drive ? drive : 'C');
  uint8_t& bits = ShellSettings.StartOptions[3];
  bits = uint8_t((bits & ~0x02) | 0x01 | 0x04 | 0x10);
}

void ChooseWorkDrive() {
  char drive = char(ShellSettings.StartOptions[4]);
  if (drive && DriveExists(drive)) return;
  drive = TempFolderDrive();
  if (drive < 'C' && DriveExists('C')) drive = 'C';
  ShellSettings.StartOptions[4] = uint8_t(drive);
}

void TakeDatabaseSwitch() {
  ShortStr value;
  if (!GetSwitchValueUpper("DB:", value) || value.Empty()) return;
  ShortStr path;
  ExpandPath(value, path);
  ShortStr name;
  ExtractNamePart(path, name);
  if (UpperShort(name) != "LVW.DCF") {
    ShortStr folder;
    AddBackslash(path, folder);
    path = folder + "LVW.DCF";
  }
  ShellSettings.DatabaseOptionsFile = path;
  DeriveFolderPaths();
}

// A first argument that is not a switch names a data file, taken when it
// exists: one without extension gets "SHP"; other kinds go to the hook
// that accepts files once the data are open.
// Only an exchange file of an older version is taken from the command line
// (a name without extension is one); any other file named there is left
// alone.
void TakeDataFileArgument() {
  ShortStr first = TrimShort(FirstArgument());
  if (first.Empty() || first[0] == '/') return;
  ShortStr extension;
  GetFileExt(first, extension);
  if (!extension.Empty() && UpperShort(extension) != "SHP") return;
  ShortStr file;
  DefaultFileExt(first, ShortStr("SHP"), file);
  if (FileExistsShort(file)) SetImportDataFile(file);
}

}  // namespace

ShortStr InstallMutexName(const ShortStr& name, const ShortStr& folder) {
  ShortStr result("Global\\");
  for (char c : name.View()) result += (c == '\\' || c == '/') ? ':' : c;
  if (!folder.Empty()) {
    result += '.';
    for (char c : folder.View()) result += (c == '\\' || c == '/') ? ':' : (c == '.' ? '_' : c);
  }
  return result;
}

bool InstallMutexPresent(const ShortStr& name, const ShortStr& folder) {
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, InstallMutexName(name, folder).Str().c_str());
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

void AppHookStart() { RunAppHook(kAppHookStart); }
void AppHookEnd() { RunAppHook(kAppHookEnd); }
void AppHookIdle() { RunAppHookFlagged(kAppHookIdle, 1); }

bool StartupSequence(TAccountingApp& app) {
  Step("install guard");
  if (InstallMutexPresent(ShortStr(kInstallMutexBase), ProgramFolder())) return false;

  Step("conversion flag");
  ApplyConversionSetting();

  Step("ole");
  OleStarted = SUCCEEDED(OleInitialize(nullptr));

  Step("plug-in");
  if (!LoadEnvPlugin()) {
    ShowErrorBox(nullptr, FormatShort1(LoadResString(kTextPluginMissing), PluginFileName()).View());
    return false;
  }

  Step("outside modules");
  InitGuide();
  EnsureProgramFpuMode();
  // Calls into the office library and the chart control run in the
  // outside modules' floating-point mode as well.
  SheetCallBracket = {SetPluginFpuMode, RestoreProgramFpuMode};
  ChartCallBracket = {SetPluginFpuMode, RestoreProgramFpuMode};
  // Before the editor control loads: its loading runs inside the plug-in's
  // bracket with the plug-in's floating-point mode.
  PluginFpuHooks = {SetPluginFpuMode, RestoreProgramFpuMode};
  PrinterPluginHooks = TPrinterPluginHooks{&PluginProc};
  InstallSpreadsheetMaker();
  InstallChartObject();
  LoadChartSettings();
  LoadSyntaxFile();
  LoadEditorControl();
  BindAccountCodeOperations(&PluginEntryAddress);
  LoadFindControl();
  LoadBackupModule();

  Step("handle count");
  UINT handles = SetHandleCount(kWantedHandles);
  if (handles < UINT(kWantedHandles)) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", kWantedHandles);
    ShowWarningBox(nullptr, FormatShort1(LoadResString(kTextHandleCountLow), ShortStr(number)).View());
  }

  Step("data folders");
  if (!SetupDataFolders()) return false;

  Step("configuration");
  SetConfigFileName(CommandSwitches.ConfigGiven ? CommandSwitches.ConfigValue : ShortStr());
  uint8_t level = 0;
  if (!ReadConfigFile(level) || level == 0) DefaultStartOptions();
  ShellSettings.EditionLevel = level;
  ApplyWorkStreamMode();
  ApplyTableStyles();

  Step("compiler configuration");
  LoadCompilerConfig();

  Step("database switch");
  TakeDatabaseSwitch();

  Step("day check");
  ShellSettings.DayCheckDate = Today();
  if (ShellSettings.WorkingDate == 0) ShellSettings.WorkingDate = ShellSettings.DayCheckDate;
  ShowStartupTip();

  Step("work drive");
  ChooseWorkDrive();
  if (ShellSettings.ProgramOptions.WorkPlace == 0) ShellSettings.ProgramOptions.WorkPlace = 1;

  Step("clipboard formats");
  RegisterRecordClipboardFormats();
  ReadStartInf();

  Step("database");
  DbShell.AuxSwitch = &PluginAuxSwitch;
  // A restore left half done among the data files is finished before the
  // tables open (an open would make missing tables anew, empty); one that
  // cannot be finished now leaves the books closed.
  if (!FinishInterruptedRestore()) return false;
  if (!OpenDatabase()) return false;

  Step("timers");
  uint32_t now = app.TickCount();
  app.NextRefresh = now + NetworkOptions.RefreshTime;
  app.NextSecondStep = now + kSecondStepMs;
  app.RefreshBusy = false;

  ShpHost.WorkingDate = [] { return ShellSettings.WorkingDate; };
  ShpHost.ExchangePassword = [] { return ShellSettings.ExchangePassword; };
  Step("data file argument");
  TakeDataFileArgument();
  if (level >= 4) ReadJournalOrderForms();
  ApplyFolderLists();

  Step("built-ins and hooks");
  ApplySyntaxSettings();
  // The account code goes to the script as a constant, never spliced in.
  AccountHookRunner = [](TRootObject* owner, int hook, std::string_view code) {
    return CallAccountHook(owner, hook, ShortStr(ScriptStringConstant(std::string(code))));
  };
  if (!LoadGraphDefinitions(level)) AddPendingNotice(kTextGraphFileMissing);
  AfterDataFileLoadHook = [&app] {
    NotifyFoldersChanged();
    PumpOneMessage();
    app.UpdateMainCaption();
  };
  BuiltinHost.WorkingDate = [] { return ShellSettings.WorkingDate; };
  BuiltinHost.ReportingPeriod = [](DayNumber& first, DayNumber& last) {
    first = ShellSettings.JournalOptions.PeriodFirst;
    // The journal keeps the first day after the period; scripts see its last day.
    last = DayNumber(ShellSettings.JournalOptions.PeriodAfter - 1);
  };
  ZOFormShellHooks.WorkingPeriod = [](DayNumber& start, DayNumber& end) {
    start = ShellSettings.JournalOptions.PeriodFirst;
    end = ShellSettings.JournalOptions.PeriodAfter;
  };
  ChartHost.WorkingPeriod = ZOFormShellHooks.WorkingPeriod;
  ChartHost.SetWorkingPeriod = SetWorkingPeriod;
  ZOFormShellHooks.DefaultForm = [](int kind) -> TZOForm* {
    return ConfigObjects && kind >= 0 && kind < kZOFormWindowKinds ? &ConfigObjects->Forms[kind] : nullptr;
  };
  JournalHost.ClosedPeriodDate = GetClosedPeriodDate;
  JournalHost.CurrentPeriod = GetCurrentPeriod;
  JournalHost.PeriodCaption = PeriodCaption;
  JournalHost.ReportingPeriodKind = [] { return int(ShellSettings.PeriodOptions.PeriodKind); };
  JournalHost.ReportingPeriodCaption = CurrentPeriodCaption;
  JournalHost.WorkingDate = [] { return ShellSettings.WorkingDate; };
  JournalHost.CloseDocumentsThen = TMainWindow::CloseDocumentsThen;
  BindFrameworkServices();
  BuiltinsInit();
  BindScriptTableHost();
  ScriptDatabaseOpen();
  // Settled with the menu at the main window's making in this start.
  SettleLegalReferenceOnce();
  LoadAppHooks();

  Step("interrupted data loads");
  PutBackInterruptedDataLoads();

  Step("backup start-up");
  ShowRestoreOutcome();
  if (!HasSwitch("NOBACKUP")) BackupAtStart(false);

  Step("caption and start hook");
  app.UpdateMainCaption();
  AppHookStart();

  Step("menus and lists");
  BuildExtensionActionMenus();
  LoadTypicalOperationsList();
  LoadRecentLists();
  ShowQueuedNotices();

  Step("engine check");
  StartupBdeCheck(MainHandle(app));

  Step("command line documents");
  if (!ImportDataFile().Empty()) OpenDataFileArgument(ImportDataFile());
  RunCommandLineDocuments(app);

  Step("ready");
  PluginAuxSwitch(2, 1);
  EnsureProgramFpuMode();
  return true;
}

bool ShutdownSequence(TAccountingApp& app, bool forced) {
  uint16_t command = app.TakeCloseCommand();
  if (!forced && !(command & kCloseNoQuestion) &&
      (ShellSettings.ProgramOptions.OptionFlags & kOptionConfirmExit)) {
    Step("exit question");
    if (!AskYesNo(app.MainWindow, LoadResString(kTextConfirmExit).View())) return false;
  }
  PluginAuxSwitch(2, 0);
  // Every save is tried; those that failed are told together, each with
  // where its changes were kept instead.
  std::vector<TSaveResult> saves;
  if (!(command & kCloseNoSaveConfig) && !HasSwitch("NOSAVECFG")) {
    Step("save configuration");
    saves.push_back(SaveJournalOrderForms());
    saves.push_back(SaveGraphDefinitions());
    saves.push_back(SaveCompilerConfig());
    saves.push_back(SaveConfigFile());
    saves.push_back(LastFilterPresetSave());
    saves.push_back(SaveChartSettings());
    saves.push_back(SaveFindPaneSettings());
  }
  saves.push_back(FreeSyntaxData());
  ReportFailedSaves(saves);
  if (!forced && !(command & kCloseNoEndHook)) {
    Step("end hook");
    AppHookEnd();
  }
  Step("environment");
  RestoreTempEnv();
  if (!forced && !(command & kCloseNoBackupExit)) {
    Step("backup exit");
    BackupAtExit(false);
  }
  Step("release lists");
  FreeAppHooks();
  FreeRecentLists();
  BuiltinsDone();
  return true;
}

void FinalCleanup(TAccountingApp&, bool, bool) {
  Step("final clean-up");
  DisposeMainTables(0, 3);
  TempObjectRegistryFreeAll();
  UnloadBackupModule();
  UnloadFindControl();
  UnloadEditorControl();
  DoneGuide();
  UnloadEnvPlugin();
  DisposeMainTables(3, 2);
  CloseDatabase();
  if (OleStarted) OleUninitialize();
  OleStarted = false;
}

void EndSessionStop() {
  TAccountingApp* app = AccountingApp();
  if (!app) return;
  app->SessionEnding = true;
  HWND main = MainWindowHandle();
  ShortStr reason = LoadResString(kTextSessionEnding);
  wchar_t wide[256] = {};
  MultiByteToWideChar(CP_ACP, 0, reason.Text(), reason.Length(), wide, 255);
  using BlockCreate = BOOL(WINAPI*)(HWND, LPCWSTR);
  using BlockDestroy = BOOL(WINAPI*)(HWND);
  HMODULE user = GetModuleHandleA("user32");
  auto create = user ? reinterpret_cast<BlockCreate>(reinterpret_cast<void*>(GetProcAddress(user, "ShutdownBlockReasonCreate")))
                     : nullptr;
  bool blocked = create && main && create(main, wide);
  ShutdownSequence(*app, true);
  // Windows may end the process as soon as this message is answered, so
  // everything is released now. The application object itself runs the
  // message loop this call came from: it is disposed by the program block
  // once the loop has ended, and its second clean-up finds nothing left.
  app->ForcedExit = true;
  app->Shutdown(true, true);
  PostQuitMessage(0);
  if (blocked) {
    auto destroy = reinterpret_cast<BlockDestroy>(reinterpret_cast<void*>(GetProcAddress(user, "ShutdownBlockReasonDestroy")));
    if (destroy) destroy(main);
  }
}
