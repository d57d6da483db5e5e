// The application object at work: the order of the start-up steps, the
// dispatcher's rows, program notifications reaching every document window,
// idle deadlines across a tick-count wrap, the close-command bits and the
// "Q" switch, the key lists, link commands by WM_COPYDATA, and the
// environment plug-in's binding with its floating-point bracket.
#include <gtest/gtest.h>

#include <memory>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "accounting/program_tables.h"
#include "accounting/record_clipboard.h"
#include "accounting/statement_services.h"
#include "accounting/user_table.h"
#include "app/accounting_app.h"
#include "app/command_dispatcher.h"
#include "app/command_line_documents.h"
#include "app/command_switches.h"
#include "app/config_file.h"
#include "app/env_plugin.h"
#include "app/link_command.h"
#include "app/main_window.h"
#include "app/program_block.h"
#include "app/recent_lists.h"
#include "app/reporting_periods.h"
#include "app/shell_options.h"
#include "app/shell_services.h"
#include "app/splash_window.h"
#include "app/startup_sequence.h"
#include "blanks/list/blank_list_cache.h"
#include "blanks/editor/blank_editor_frame.h"
#include "blanks/viewer/viewing_machine.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/blank_neighbours.h"
#include "script/compiler/compiler_config.h"
#include "app/data_folders.h"
#include "core/app_ini.h"
#include "core/code_page.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "db/database_services.h"
#include "outside/lvplug8/lvplug8.h"
#include "script/runtime/system_variables.h"
#include "glink_loads.h"
#include "test_data_folder.h"

namespace {

// ------------------------------------------------------------- fixtures --

std::vector<std::string> ShellBoxes;
int BoxAnswer = IDOK;
int WINAPI RecordShellBox(HWND, LPCSTR text, LPCSTR, UINT) {
  ShellBoxes.emplace_back(text);
  return BoxAnswer;
}

WORD ReadX87() {
  WORD word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

void LoadX87(WORD word) { __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(word)); }

// The x87 control words of the two modes as the plug-in loads them.
constexpr WORD kProgramX87 = 0x1372;  // invalid, zero divide, overflow unmasked; 64 bits
constexpr WORD kPluginX87 = 0x127F;   // all masked; 53 bits

void DrainMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    ShellBoxes.clear();
    BoxAnswer = IDOK;
    savedBox = BoxFunction;
    BoxFunction = &RecordShellBox;
    savedX87 = ReadX87();
    SetCommandArguments({});
    ShellSettings = TShellSettings{};
    NetworkOptions = TNetworkOptions{};
    RemoveSavedConfiguration();
  }
  void TearDown() override {
    SequenceStepLog = nullptr;
    if (app) {
      app->RequestClose(kCloseQuietly);
      RunApplication(app, StartOutcome::Started);
      app = nullptr;
    }
    DrainMessages();
    SetCommandArguments({});
    BoxFunction = savedBox;
    LoadX87(savedX87);
  }
  void Start() {
    StartOutcome outcome;
    app = TAccountingApp::Create(outcome);
    ASSERT_NE(app, nullptr);
    ASSERT_FALSE(app->StartFailed);
    ASSERT_NE(app->MainFrame(), nullptr);
    // The start-up's notice of the missing configuration file.
    ShellBoxes.clear();
  }
  // Each test starts without the configuration an earlier one saved.
  static void RemoveSavedConfiguration() {
    ShortStr target;
    ConfigFilePath(target);
    DeleteFileA(target.Str().c_str());
    DeleteFileA((ProgramFolder() + "\\DERE8.CFG").Str().c_str());
  }
  HWND Main() { return app->MainWindow->HWnd; }

  TAccountingApp* app = nullptr;
  MessageBoxFunction savedBox = nullptr;
  WORD savedX87 = 0;
  std::vector<std::string> steps;
};

// A document window that writes down the commands it receives.
class RecordingDoc : public TDocWindow {
 public:
  RecordingDoc(TWindowBase* client, std::vector<uint32_t>& log) : TDocWindow(client, "Документ"), Log(log) {}
  bool Dispatch(TMessage& msg) override {
    if (msg.Message == WM_COMMAND) {
      Log.push_back(msg.WParamLo());
      return true;
    }
    return TDocWindow::Dispatch(msg);
  }
  bool CommandEnabled(uint16_t command) override { return command == Enabled; }
  std::vector<uint32_t>& Log;
  uint16_t Enabled = 0;
};

RecordingDoc* OpenDoc(TAccountingApp* app, std::vector<uint32_t>& log) {
  auto* doc = new RecordingDoc(app->MainFrame()->ClientWnd, log);
  bool cancelled = false;
  return static_cast<RecordingDoc*>(app->CreateWindowObject(doc, cancelled));
}

// ------------------------------------------------------------- start-up --

TEST_F(Shell, StartupRunsItsStepsInOrderAndLeavesThePluginBound) {
  SequenceStepLog = &steps;
  Start();
  const std::vector<std::string> expected = {
      "install guard",  "conversion flag", "ole",         "plug-in",
      "outside modules", "handle count",   "data folders", "configuration",
      "compiler configuration", "database switch", "day check", "work drive",
      "clipboard formats", "database",   "timers",      "data file argument",
      "built-ins and hooks", "interrupted data loads", "backup start-up", "caption and start hook",
      "menus and lists",
      "engine check",   "command line documents", "ready"};
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(EnvPluginLoaded());
  EXPECT_TRUE(DatabaseIsOpen());
  EXPECT_NE(RecordClipboardFormats.Accounts, 0u);
  auto aux = reinterpret_cast<EnvDiagAuxSwitchProc>(reinterpret_cast<void*>(PluginProc("envDiagAuxSwitch")));
  ASSERT_NE(aux, nullptr);
  EXPECT_EQ(aux(2), 1);
  EXPECT_EQ(ShellSettings.StartOptions[3] & 0x17, 0x15);  // defaults without a configuration
  EXPECT_TRUE(ShellBoxes.empty());  // the notice of the missing configuration was shown and cleared
  EXPECT_EQ(ShellSettings.EditionLevel, 5);  // no file: the version index stays 5
}

// The menu, made with the main window, needs to know whether the legal
// reference link is there; the start-up's step takes what was found then:
// one look for the library in each start, a second start looks anew.
TEST_F(Shell, EachStartLooksForTheLegalReferenceLibraryOnce) {
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    const glink_loads::TCounting counting;
    Start();
    EXPECT_EQ(glink_loads::Count, 1);
    EXPECT_TRUE(LegalReferenceConfigured()) << "GLINK32.DLL beside the tests";
    app->RequestClose(kCloseQuietly);
    RunApplication(app, StartOutcome::Started);
    app = nullptr;
    RemoveSavedConfiguration();
  }
}

// [Conversion] WIN2DOS is read at every start: off, text files keep code
// page 1251; without the key the conversion is on again.
TEST_F(Shell, TheConversionKeyOfTheIniDecidesAtEachStart) {
  auto stop = [&] {
    app->RequestClose(kCloseQuietly);
    RunApplication(app, StartOutcome::Started);
    app = nullptr;
    RemoveSavedConfiguration();
  };
  ShortStr ini;  // the program's INI file as the running program finds it
  Start();
  app->ProgramIniPath(ini);
  stop();
  for (bool on : {false, true}) {
    if (on)
      IniDeleteKey(ini, ShortStr("Conversion"), ShortStr("WIN2DOS"));
    else
      IniWriteBool(ini, ShortStr("Conversion"), ShortStr("WIN2DOS"), false);
    Start();
    EXPECT_EQ(CodePageConversionOn(), on);
    EXPECT_EQ(OemToAnsiChar(0x80), on ? 0xC0 : 0x80) << on;  // "А" in code page 866
    stop();
  }
  SetCodePageConversion(true);
}

// The private settings file carries the name of the configuration file
// the program writes ("DERE8.CFG" or the "CFG:" switch) with ".INI", unless
// "INI:" names it; it is read while the program starts: its [Temp] Dir is
// the run's temporary folder.
TEST_F(Shell, ThePrivateIniIsNamedAfterTheConfigurationFileUnlessTheIniSwitchNamesIt) {
  char current[MAX_PATH] = {}, temp[MAX_PATH] = {}, savedTmp[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  GetTempPathA(MAX_PATH, temp);
  GetEnvironmentVariableA("tmp", savedTmp, MAX_PATH);
  const std::string runTemp = std::string(temp) + "lv_private_ini_temp";
  CreateDirectoryA(runTemp.c_str(), nullptr);
  struct Case {
    std::vector<std::string> arguments;
    const char* file;
  };
  const Case cases[] = {
      {{}, "DERE8.INI"},
      {{"/CFG:Other"}, "OTHER.INI"},
      {{"/CFG:Other.cfg/INI:Mine"}, "MINE.INI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string expected = std::string(current) + "\\" + c.file;
    WritePrivateProfileStringA("Temp", "Dir", runTemp.c_str(), expected.c_str());
    SetCommandArguments(c.arguments);
    Start();
    ShortStr ini;
    app->PrivateIniPath(ini);
    EXPECT_EQ(lstrcmpiA(ini.Str().c_str(), expected.c_str()), 0) << ini.Str();
    char tmp[MAX_PATH] = {};
    GetEnvironmentVariableA("tmp", tmp, MAX_PATH);
    EXPECT_EQ(lstrcmpiA(tmp, runTemp.c_str()), 0) << tmp;
    app->RequestClose(kCloseQuietly | kCloseNoSaveConfig);
    RunApplication(app, StartOutcome::Started);
    app = nullptr;
    DeleteFileA(expected.c_str());
  }
  SetEnvironmentVariableA("tmp", savedTmp);
  RemoveDirectoryA(runTemp.c_str());
}

// A first argument is taken as a data file only when it names an exchange
// file of an older version; a file of another kind is left alone, without
// the refusal that a dropped file of that kind gets.
TEST_F(Shell, AFirstArgumentOfAnotherKindThanAnExchangeFileIsLeftAlone) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string notes = std::string(temp) + "lv_first_argument.txt";
  std::ofstream(notes) << "notes";
  SetCommandArguments({notes});
  StartOutcome outcome;
  app = TAccountingApp::Create(outcome);
  ASSERT_NE(app, nullptr);
  const std::string refusal = LoadResString(14947).Str();
  for (const std::string& box : ShellBoxes)
    EXPECT_EQ(box.find(refusal.substr(0, 20)), std::string::npos) << box;
  EXPECT_TRUE(ImportDataFile().Empty());
  DeleteFileA(notes.c_str());
}

TEST_F(Shell, ScriptsReachTheShellThroughTheServicesBoundAtStartUp) {
  InitLocaleModule();  // the names are texts of the locale module, as in the program
  Start();
  // A caption suffix set by a script shows in the main window's caption.
  const ShortStr name = LoadResString(SysCaptionSuffix);
  ASSERT_TRUE(SetSystemVariable(nullptr, name, ShortStr("[test]")));
  char caption[256] = {};
  GetWindowTextA(Main(), caption, sizeof caption);
  EXPECT_NE(std::string(caption).find(" [test]"), std::string::npos) << caption;
  ShortStr value;
  ASSERT_TRUE(GetSystemVariable(nullptr, name, value));
  EXPECT_EQ(value.Str(), "[test]");
  // The blank-list options are the interface settings' byte.
  ShellSettings.ProgramOptions.InterfaceFlags = 0x04;
  ASSERT_TRUE(GetSystemVariable(nullptr, LoadResString(SysBlankListOption4), value));
  EXPECT_EQ(value.Str(), LoadResString(TextLogicalTrue).Str());
  // The program opened its data folder: scripts count its tables and loop
  // over its chart.
  std::vector<std::string> lines;
  ASSERT_TRUE(GetSystemList(nullptr, LoadResString(SysTableCounts), lines));
  EXPECT_EQ(lines, (std::vector<std::string>{LoadResString(TextChartCount).Str() + "=3",
                                             LoadResString(TextJournalCount).Str() + "=1",
                                             LoadResString(TextPostingsCount).Str() + "=2"}));
  std::vector<std::string> codes;
  ASSERT_TRUE(ProgramAccountCodes(codes));
  EXPECT_EQ(codes, (std::vector<std::string>{"50", "51", "60"}));
}

TEST_F(Shell, TheStatusInformationNamesTheLoggedInUserTheDatabaseAndThePeriod) {
  Start();
  ASSERT_NE(CurrentUser(), nullptr);
  std::vector<std::string> lines = app->StatusInfoLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], CurrentUserName().Str());
  EXPECT_TRUE(IsDefaultUserName(lines[0])) << lines[0];
  EXPECT_EQ(lines[1], test_data::DefaultBaseName());
  EXPECT_EQ(lines[2].rfind(LoadResString(14600).Str(), 0), 0u) << lines[2];
  // The period is the journal's reporting period, also when the settings
  // choose no period kind.
  ShellSettings.PeriodOptions.PeriodKind = 0;
  ShellSettings.JournalOptions.PeriodFirst = NewYearDay(2024);
  ShellSettings.JournalOptions.PeriodAfter = NewYearDay(2025);
  ShortStr year;
  PeriodCaption(NewYearDay(2024), NewYearDay(2025), year);
  ASSERT_FALSE(year.Str().empty());
  EXPECT_EQ(app->StatusInfoLines()[2], LoadResString(14600).Str() + ": " + year.Str());
  // Another user logged in shows instead.
  TUserTable* opened = UsersTable;
  TUserTable users(0, 0);
  users.CurrentUser = std::make_unique<TUserRecord>("Ivanov");
  UsersTable = &users;
  lines = app->StatusInfoLines();
  UsersTable = opened;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Ivanov");
}

TEST_F(Shell, AHeldInstallationMutexStopsTheStartSilently) {
  ShortStr name = InstallMutexName(ShortStr(kInstallMutexBase), ProgramFolder());
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.Str().c_str());
  ASSERT_NE(mutex, nullptr);
  SequenceStepLog = &steps;
  StartOutcome outcome;
  app = TAccountingApp::Create(outcome);
  ASSERT_NE(app, nullptr);
  EXPECT_TRUE(app->StartFailed);
  EXPECT_EQ(steps, std::vector<std::string>{"install guard"});
  EXPECT_EQ(app->MainWindow, nullptr);
  EXPECT_TRUE(ShellBoxes.empty());
  EXPECT_EQ(RunApplication(app, outcome), kExitStartFailed);
  app = nullptr;
  CloseHandle(mutex);
}

TEST(InstallMutex, NameTurnsSeparatorsAndDotsAsTheInstallerDoes) {
  EXPECT_EQ(InstallMutexName("Lv8_platform_install", "C:\\Program Files\\Ledvik.8"),
            "Global\\Lv8_platform_install.C::Program Files:Ledvik_8");
  EXPECT_EQ(InstallMutexName("a/b", ""), "Global\\a:b");
}

// ------------------------------------------------------------ dispatcher --

std::vector<uint16_t> Reached;
void RecordAction(TAccountingApp&, uint16_t command) { Reached.push_back(command); }
bool UserMenuTakes = false;
bool RecordUserMenu(uint16_t command) {
  Reached.push_back(uint16_t(command));
  return UserMenuTakes;
}

TEST_F(Shell, EachCommandReachesItsRowAndUnknownOnesTheUserMenus) {
  Start();
  struct Case {
    uint16_t command;
    bool consumed;
  };
  // Known rows, ranges and notifications; then ids that no row holds.
  const Case cases[] = {{12101, true}, {13501, true}, {193, true},   {21505, true}, {21625, true},
                        {50004, true}, {65314, true}, {21510, false}, {21615, false}, {30000, false}};
  auto savedUserMenu = UserMenuCommandHandler;
  UserMenuCommandHandler = &RecordUserMenu;
  for (const Case& c : cases) {
    Reached.clear();
    TCommandRow* row = FindCommandRow(c.command);
    CommandAction saved = row ? row->Action : nullptr;
    if (row) row->Action = &RecordAction;
    uint16_t command = c.command;
    app->HandleCommand(command);
    if (row) row->Action = saved;
    EXPECT_EQ(Reached, std::vector<uint16_t>{c.command}) << c.command;
    EXPECT_EQ(command, c.consumed ? 0 : c.command) << c.command;
  }
  UserMenuTakes = true;
  uint16_t taken = 30000;
  app->HandleCommand(taken);
  EXPECT_EQ(taken, 0);
  UserMenuTakes = false;
  uint16_t none = 0;
  Reached.clear();
  app->HandleCommand(none);
  EXPECT_TRUE(Reached.empty());
  UserMenuCommandHandler = savedUserMenu;
}

TEST_F(Shell, AGuardedRowRunsOnlyWhenEveryDocumentClosed) {
  Start();
  std::vector<uint32_t> log;
  RecordingDoc* doc = OpenDoc(app, log);
  ASSERT_NE(doc, nullptr);
  struct Stubborn : RecordingDoc {
    using RecordingDoc::RecordingDoc;
    bool CanClose() override { return false; }
  };
  auto* stubborn = new Stubborn(app->MainFrame()->ClientWnd, log);
  bool cancelled = false;
  ASSERT_NE(app->CreateWindowObject(stubborn, cancelled), nullptr);

  TCommandRow* row = FindCommandRow(198);
  ASSERT_NE(row, nullptr);
  CommandAction saved = row->Action;
  row->Action = &RecordAction;
  Reached.clear();
  uint16_t command = 198;
  app->HandleCommand(command);
  row->Action = saved;
  EXPECT_TRUE(Reached.empty());
  EXPECT_EQ(command, 0);  // consumed all the same
  EXPECT_EQ(app->MdiClient()->CountMdiChildren(), 2);
  TWindowBase* refusing = stubborn;
  DisposeObject(refusing);  // so that the program may stop
}

TEST_F(Shell, ANotificationReachesEveryDocumentWindowAfterTheDispatcher) {
  Start();
  std::vector<uint32_t> log;
  for (int i = 0; i < 3; ++i) ASSERT_NE(OpenDoc(app, log), nullptr);
  uint32_t invalidations = TurnoverCacheInvalidations;

  PostAppCommand(kNotifyJournalChanged);
  PostAppCommand(54321);  // no row: only the windows hear it
  PostAppCommand(kNotifyStatusBar);
  DrainMessages();

  EXPECT_EQ(TurnoverCacheInvalidations, invalidations + 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), kNotifyJournalChanged), 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), 54321u), 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), kNotifyStatusBar), 0);
}

TEST_F(Shell, CommandToAllChildrenGoesOnlyToThoseThatEnableIt) {
  Start();
  std::vector<uint32_t> first, second;
  RecordingDoc* a = OpenDoc(app, first);
  RecordingDoc* b = OpenDoc(app, second);
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(app->CommandEnabled(kCommandToAllChildren));
  b->Enabled = kCommandForEveryChild;
  EXPECT_TRUE(app->CommandEnabled(kCommandToAllChildren));
  uint16_t command = kCommandToAllChildren;
  app->HandleCommand(command);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<uint32_t>{kCommandForEveryChild});
}

TEST_F(Shell, AMenuCommandGoesToTheFocusedDocumentFirst) {
  Start();
  std::vector<uint32_t> log;
  RecordingDoc* doc = OpenDoc(app, log);
  ASSERT_NE(doc, nullptr);
  SetFocus(doc->HWnd);
  doc->Enabled = 12101;
  TCommandRow* row = FindCommandRow(12101);
  CommandAction saved = row->Action;
  row->Action = &RecordAction;
  Reached.clear();
  SendMessageA(Main(), WM_COMMAND, 12101, 0);
  doc->Enabled = 0;
  SendMessageA(Main(), WM_COMMAND, 12101, 0);
  row->Action = saved;
  // Enabled in the document: taken there; otherwise on to the dispatcher.
  EXPECT_EQ(log, (std::vector<uint32_t>{12101, 12101}));
  EXPECT_EQ(Reached, std::vector<uint16_t>{12101});
}

// ------------------------------------------------------------ idle work --

TEST(IdleDeadlines, PassAcrossTheTickCountWrap) {
  struct Case {
    uint32_t now, deadline;
    bool passed;
  };
  const Case cases[] = {
      {1001, 1000, true},
      {1000, 1000, false},
      {999, 1000, false},
      {0x80000005u, 0x7FFFFFF0u, true},   // wrapped past 2^31, deadline high
      {0x80000005u, 0x6FFFFFF0u, false},  // wrapped, deadline not above 0x70000000
      {0x00000010u, 0xFFFFFFF0u, true},   // wrapped through zero
  };
  for (const Case& c : cases) EXPECT_EQ(DeadlinePassed(c.now, c.deadline), c.passed) << std::hex << c.now;
}

uint32_t FakeTick = 0;
uint32_t FakeTickCount() { return FakeTick; }

// The splash picture that dealer.ini names is the one shown; while the
// splash waits for its time the idle step asks the loop to come back at
// once (so that nothing has to arrive for it to go), and the idle work
// follows once it is gone. The main window carries the program's icon.
TEST_F(Shell, TheDealersSplashShowsAndTheIdleStepComesBackForIt) {
  std::string picture = std::string("Z:") + LV_SOURCE_DIR + "/app/res/splash.bmp";
  for (char& c : picture)
    if (c == '/') c = '\\';
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  const std::string dealer = std::string(current) + "\\dealer.ini";
  WritePrivateProfileStringA("Customize", "Splash", picture.c_str(), dealer.c_str());
  Start();
  const auto icon = reinterpret_cast<HICON>(GetClassLongPtrA(Main(), GCLP_HICON));
  EXPECT_NE(icon, nullptr);
  EXPECT_NE(icon, LoadIconA(nullptr, IDI_APPLICATION));
  CloseSplashNow();  // whatever the start showed
  ShowSplash();
  DeleteFileA(dealer.c_str());
  ASSERT_TRUE(IsSplashShown());
  EXPECT_TRUE(app->IdleAction());
  EXPECT_TRUE(IsSplashShown());
  CloseSplashNow();
  EXPECT_FALSE(IsSplashShown());
  EXPECT_FALSE(app->IdleAction());
}

TEST_F(Shell, IdleStepsRunWhenTheirDeadlinesPassAfterAWrap) {
  Start();
  app->TickCount = &FakeTickCount;
  NetworkOptions.AutoRefresh = false;
  app->NextSecondStep = 0x7FFFFFF0u;
  app->NextTenSecondStep = 0x7FFFFFF8u;
  uint32_t periodic = PeriodicStepCount;
  uint32_t tens = app->TenSecondSteps;

  FakeTick = 0x7FFFFF00u;  // not yet
  app->IdleAction();
  EXPECT_EQ(PeriodicStepCount, periodic);
  FakeTick = 0x80000010u;  // the count wrapped past 2^31
  app->IdleAction();
  EXPECT_EQ(PeriodicStepCount, periodic + 1);
  EXPECT_EQ(app->NextSecondStep, 0x80000010u + 1000);
  EXPECT_EQ(app->TenSecondSteps, tens + 1);
  EXPECT_EQ(app->NextTenSecondStep, 0x80000010u + 10000);

  NetworkOptions.AutoRefresh = true;
  NetworkOptions.RefreshTime = 15000;
  app->NextRefresh = 0x80000000u;
  uint32_t refreshes = SharedDataRefreshCount;
  app->IdleAction();
  EXPECT_EQ(SharedDataRefreshCount, refreshes + 1);
  EXPECT_EQ(app->NextRefresh, 0x80000010u + 15000);
  app->TickCount = &TAccountingApp::DefaultTickCount;
}

// ------------------------------------------------------------- the stop --

TEST_F(Shell, TheExitQuestionCanKeepTheProgramRunning) {
  Start();
  ShellSettings.ProgramOptions.OptionFlags |= kOptionConfirmExit;
  BoxAnswer = IDNO;
  EXPECT_FALSE(app->CanClose());
  EXPECT_EQ(ShellBoxes.size(), 1u);
  EXPECT_TRUE(app->Running);
  EXPECT_TRUE(IsWindow(Main()));

  BoxAnswer = IDYES;
  app->RequestClose(0);
  EXPECT_EQ(RunApplication(app, StartOutcome::Started), kExitNormal);
  app = nullptr;
  EXPECT_EQ(ShellBoxes.size(), 2u);
  EXPECT_FALSE(EnvPluginLoaded());
}

TEST_F(Shell, CloseCommandBitsLeaveOutTheirSteps) {
  struct Case {
    uint16_t command;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {0x00, {"exit question", "save configuration", "end hook", "environment", "backup exit", "release lists"}},
      // "Q" and a restore: no question and no backup exit, but the end hook.
      {kCloseQuietly, {"save configuration", "end hook", "environment", "release lists"}},
      {kCloseNoEndHook, {"exit question", "save configuration", "environment", "backup exit", "release lists"}},
      {0x10 | kCloseNoQuestion, {"end hook", "environment", "backup exit", "release lists"}},
  };
  for (const Case& c : cases) {
    Start();
    ShellSettings.ProgramOptions.OptionFlags |= kOptionConfirmExit;
    BoxAnswer = IDYES;
    steps.clear();
    SequenceStepLog = &steps;
    app->RequestClose(c.command);
    EXPECT_EQ(RunApplication(app, StartOutcome::Started), kExitNormal);
    app = nullptr;
    SequenceStepLog = nullptr;
    steps.pop_back();  // the final clean-up
    EXPECT_EQ(steps, c.steps) << c.command;
  }
}

TEST_F(Shell, TheQSwitchClosesRightAfterTheStartWithoutAQuestion) {
  SetCommandArguments({"/NOSPLASH/q"});
  ShellSettings.ProgramOptions.OptionFlags |= kOptionConfirmExit;
  Start();
  SequenceStepLog = &steps;
  EXPECT_EQ(RunApplication(app, StartOutcome::Started), kExitNormal);  // the loop ends by itself
  app = nullptr;
  EXPECT_TRUE(ShellBoxes.empty()) << ShellBoxes[0];
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "exit question"), 0);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "backup exit"), 0);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "end hook"), 1);
}

TEST(Switches, LaterArgumentsWinAndWordsAreSplitAtSlashes) {
  SetCommandArguments({"/CFG:first.cfg/NOBACKUP", "file.shp", " /cfg:Second.Cfg/q"});
  ShortStr value;
  EXPECT_TRUE(GetSwitchValueUpper("CFG:", value));
  EXPECT_EQ(value, "SECOND.CFG");
  EXPECT_TRUE(GetSwitchValueRaw("cfg:", value));
  EXPECT_EQ(value, "Second.Cfg");
  EXPECT_TRUE(HasSwitch("nobackup"));
  EXPECT_TRUE(HasSwitch("Q"));
  EXPECT_FALSE(HasSwitch("NOSAVECFG"));
  EXPECT_FALSE(HasSwitch("file.shp"));
  SetCommandArguments({});
}

// ------------------------------------------------ keys and link commands --

TEST_F(Shell, AKeyInBothListsPostsTwoCommands) {
  Start();
  // Only these entries: the menu bar's own keys stay out of the way.
  app->AcceleratorList.clear();
  app->AcceleratorList.push_back(TAccelKey::Of(0, VK_F7, 12101));
  app->ExtraKeyList.push_back(TAccelKey::Of(0, VK_F7, 13501));
  app->ExtraKeyList.push_back(TAccelKey::Of(kKeyCtrl, VK_F7, 12480));  // wants Ctrl
  DrainMessages();
  MSG key{Main(), WM_KEYDOWN, VK_F7, 1};
  EXPECT_TRUE(app->TranslateMdiAccelerators(key));
  std::vector<WPARAM> posted;
  MSG msg;
  while (PeekMessageA(&msg, Main(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) posted.push_back(msg.wParam);
  EXPECT_EQ(posted, (std::vector<WPARAM>{12101, 13501}));
  MSG other{Main(), WM_KEYDOWN, VK_F8, 1};
  EXPECT_FALSE(app->TranslateMdiAccelerators(other));
}

std::vector<std::string> LinkCommands;
int RecordLink(const ShortStr& command) {
  LinkCommands.push_back(command.Str());
  return 17;
}

TEST_F(Shell, CopyDataWithTheLinkIdentifierRunsTheTextAsALinkCommand) {
  Start();
  LinkCommands.clear();
  auto saved = LinkCommandRunner;
  LinkCommandRunner = &RecordLink;
  const wchar_t text[] = L"меню(Журнал)";
  COPYDATASTRUCT data{kLinkCommandCopyDataId, DWORD(sizeof text), const_cast<wchar_t*>(text)};
  EXPECT_EQ(SendMessageA(Main(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 17);
  COPYDATASTRUCT otherId{0x641DF, DWORD(sizeof text), const_cast<wchar_t*>(text)};
  SendMessageA(Main(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&otherId));
  COPYDATASTRUCT empty{kLinkCommandCopyDataId, 0, const_cast<wchar_t*>(text)};
  SendMessageA(Main(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty));
  LinkCommandRunner = saved;
  // The text arrives in the ANSI code page, without the closing nul.
  ASSERT_EQ(LinkCommands.size(), 1u);
  EXPECT_EQ(LinkCommands[0], "\xEC\xE5\xED\xFE(\xC6\xF3\xF0\xED\xE0\xEB)");
}

// ------------------------------------------------------------ the plug-in --

TEST_F(Shell, EveryPluginCallRunsInThePluginsModeAndReturnsToTheProgramsMode) {
  Start();
  auto lastWord = reinterpret_cast<EnvDiagLastFPWordProc>(reinterpret_cast<void*>(PluginProc("envDiagLastFPWord")));
  auto calls = reinterpret_cast<EnvDiagSetFPModeCallsProc>(reinterpret_cast<void*>(PluginProc("envDiagSetFPModeCalls")));
  ASSERT_TRUE(lastWord && calls);
  EXPECT_EQ(ReadX87(), kProgramX87);
  EXPECT_EQ(SetFpuMode(0, 0), kProgramFpuMode);

  EXPECT_TRUE(PluginWildcardMatch("ОТЧЁТ.TXT", "*.txt"));
  EXPECT_EQ(lastWord(), kPluginX87);
  EXPECT_EQ(ReadX87(), kProgramX87);
  EXPECT_EQ(PluginGetBlockName(3), "");
  EXPECT_EQ(lastWord(), kPluginX87);
  EXPECT_EQ(ReadX87(), kProgramX87);

  // With the program's mode in force, making sure of it only reads it.
  DWORD before = calls();
  EnsureProgramFpuMode();
  EXPECT_EQ(calls(), before + 1);
  // A changed mode is put back.
  LoadX87(0x027F);
  EnsureProgramFpuMode();
  EXPECT_EQ(ReadX87(), kProgramX87);
}

TEST_F(Shell, AfterTheUnloadThePluginAnswersNothing) {
  Start();
  ASSERT_TRUE(EnvPluginLoaded());
  ASSERT_NE(PluginEntry(150), nullptr);
  UnloadEnvPlugin();
  EXPECT_FALSE(EnvPluginLoaded());
  EXPECT_EQ(SetFpuMode(0, 0), 0u);
  EXPECT_EQ(PluginEntry(150), nullptr);
  EXPECT_EQ(PluginProc("envInit"), nullptr);
  EXPECT_FALSE(PluginWildcardMatch("a", "*"));
}

TEST(PluginBinding, AMissingLibraryOrAnotherInterfaceIsRefused) {
  ASSERT_FALSE(EnvPluginLoaded());
  EXPECT_FALSE(LoadEnvPluginFrom("no-such-plugin.dll", kEnvPluginInterface));
  EXPECT_FALSE(EnvPluginLoaded());
  EXPECT_FALSE(LoadEnvPluginFrom(PluginFileName(), kEnvPluginInterface + 1));
  EXPECT_FALSE(EnvPluginLoaded());
  // A test before may have left the library mapped under its own name: a
  // copy under a name of its own shows the refused library freed again.
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string folder(program);
  folder.resize(folder.find_last_of('\\') + 1);
  const std::string copy = folder + "lvplug8_refused.dll";
  ASSERT_TRUE(CopyFileA((folder + PluginFileName().Str()).c_str(), copy.c_str(), FALSE));
  EXPECT_FALSE(LoadEnvPluginFrom(ShortStr("lvplug8_refused.dll"), kEnvPluginInterface + 1));
  EXPECT_FALSE(EnvPluginLoaded());
  EXPECT_EQ(GetModuleHandleA("lvplug8_refused.dll"), nullptr);  // freed again
  DeleteFileA(copy.c_str());
  EXPECT_EQ(kEnvPluginInterface, LVPLUG8_INTERFACE_VERSION);
}

}  // namespace

// ------------------------------------------------------------ blank verbs --

TEST_F(Shell, TheEditVerbOpensOneBlankEditorPerBlank) {
  Start();
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "EDITVERB.BLW";
  TBlankHeader header("T", "P");
  DeleteFileA(path.c_str());
  ASSERT_TRUE(CreateBlankFile(header, path));
  TBlankVerb verb;
  verb.Verb = kVerbEdit;
  verb.File = ShortStr(path);
  RunBlankVerb(verb);
  RunBlankVerb(verb);  // the open editor is reused
  DrainMessages();
  TBlankEditorFrame* frame = FindBlankEditorOf(path);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Parent, app->MainFrame()->ClientWnd);
  int editors = 0;
  for (HWND child = GetWindow(app->MainFrame()->ClientWnd->HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    editors += dynamic_cast<TBlankEditorFrame*>(WindowObjectFromHandle(child)) != nullptr;
  EXPECT_EQ(editors, 1);
  EXPECT_TRUE(ShellBoxes.empty());
  DeleteFileA(path.c_str());

  // The blank model asks the shell for its folders and compile options.
  ShortStr first;
  if (GetBlankPath(0, first)) EXPECT_EQ(FirstBlankFolder(), first.Str());
  EXPECT_EQ(ProgramCompileOptions().Words[0], CompilerConfig.Settings.CodeOptions);
}

// OPEN fills the blank in one viewer (a second OPEN brings it forward) and
// puts it among the recent blanks; E:BLANKS= writes the blank list.
TEST_F(Shell, TheOpenVerbFillsTheBlankOnceAndTheBlankListIsExported) {
  Start();
  ShortStr folder;
  ASSERT_TRUE(GetBlankPath(0, folder));
  CreateDirectoryA(folder.Str().c_str(), nullptr);
  const std::string path = folder.Str() + "\\OPENVERB.BLW";
  TBlankHeader header("Opened", "P");
  DeleteFileA(path.c_str());
  ASSERT_TRUE(CreateBlankFile(header, path));
  TBlankVerb verb;
  verb.Verb = kVerbOpen;
  verb.File = ShortStr("OPENVERB");
  RunBlankVerb(verb);
  RunBlankVerb(verb);
  DrainMessages();
  int viewers = 0;
  for (HWND child = GetWindow(app->MainFrame()->ClientWnd->HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    viewers += ViewingMachineOfWindow(child) != nullptr;
  EXPECT_EQ(viewers, 1);
  ASSERT_FALSE(RecentBlanks().Items.empty());
  EXPECT_EQ(RecentBlanks().Items.back().Title, LoadResString(10014).Str()) << "a new file gets the default title";
  EXPECT_TRUE(ShellBoxes.empty());

  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string list = std::string(temp) + "LV_BLANK_LIST";
  DeleteFileA((list + ".XML").c_str());
  // The list a start of the program exports is read at that start, not
  // kept from a test before that made one without this blank.
  DropBlankListCache();
  TExportRequest request;
  request.Kind = kExportBlankList;
  request.Value = ShortStr(list);
  CommandSwitches.ExportRequests = {request};
  RunCommandLineDocuments(*app);
  CommandSwitches.ExportRequests.clear();
  std::ifstream written(list + ".XML", std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_NE(xml.find("OPENVERB.BLW"), std::string::npos) << xml;
  DeleteFileA((list + ".XML").c_str());
  DeleteFileA(path.c_str());
}

