// The script language's services bound to the program's parts: scripts
// compiled and run by the shell read the table counts, loop over the chart
// of accounts and read and write requisites of a data set on the engine;
// the blank-list options and the working date are the shell's settings;
// the accounting built-ins find accounts in the program's chart and take
// the current work place; script logs name the program's folders and user;
// a run's waiter stops the run when the user says so, and a run's boxes
// belong to its owner's window.
#include "script_services_fixture.h"

#include <cstring>

#include "app/config_file.h"
#include "app/data_folders.h"
#include "app/env_plugin.h"
#include "core/path_names.h"
#include "blanks/batch/batch_run.h"
#include "blanks/code/script_dialog_controls.h"
#include "blanks/list/blank_files.h"
#include "blanks/viewer/document_output.h"
#include "script/builtins/document_operations.h"
#include "script/builtins/environment_builtins.h"
#include "script/builtins/office_builtins.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/routine_descriptor.h"
#include "script/runtime/run_context.h"

TEST_F(ScriptSystemServices, ScriptReadsTheRecordCountsOfTheOpenTables) {
  AddAccount("50", "Касса");
  AddAccount("51", "Расчетный счет");
  AddAccount("60", "Поставщики");
  AddTransaction({{"50", "60"}});
  AddTransaction({{"51", "60"}, {"50", "51"}});
  const std::vector<std::string> counts =
      Run({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ВЗЯТЬ_СПИСОК(\"счетчики_таблиц\")", "t.ОТДАТЬ_СПИСОК(\"&out\")"});
  EXPECT_EQ(counts, (std::vector<std::string>{Text(TextChartCount) + "=3", Text(TextJournalCount) + "=2",
                                              Text(TextPostingsCount) + "=3"}));

  // A closed journal: the list is not answered.
  HozOpTable = nullptr;
  std::vector<std::string> lines;
  EXPECT_FALSE(GetSystemList(nullptr, ShortStr(Text(SysTableCounts)), lines));
  EXPECT_TRUE(lines.empty());
}

TEST_F(ScriptSystemServices, ScriptsDoNotSeeTheCommandLinePassword) {
  const std::vector<std::string> saved = CommandArguments();
  SetCommandArguments({"DEMO", "/LOGIN:Ivanov/pswd:" + A("Секрет"), "/PSWD:x", "/NOSPLASH", "PSWD:plain"});
  std::vector<std::string> lines;
  EXPECT_TRUE(GetSystemList(nullptr, ShortStr(Text(SysCommandArguments)), lines));
  SetCommandArguments(saved);
  EXPECT_EQ(lines, (std::vector<std::string>{"DEMO", "/LOGIN:Ivanov", "/NOSPLASH", "PSWD:plain"}));
}

TEST_F(ScriptSystemServices, AccountLoopsWalkTheChartInTableOrder) {
  AddAccount("50", "Касса");
  AddAccount("51", "Расчетный счет");
  AddAccount("60", "Поставщики");
  EXPECT_EQ(Run({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "a = \"\"", "ЦИКЛ ПО_СЧЕТАМ(a = \"5*\")", "t.ДОБАВИТЬ(a)", "КОНЕЦ_ЦИКЛА",
                 "t.ОТДАТЬ_СПИСОК(\"&out\")"}),
            (std::vector<std::string>{"50", "51"}));
  // A loop inside another reads the same chart again: the outer loop's
  // accounts stay where they were.
  EXPECT_EQ(Run({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "a = \"\"", "b = \"\"", "ЦИКЛ ПО_СЧЕТАМ(a = \"*\")",
                 "ЦИКЛ ПО_СЧЕТАМ(b = \"5*\")", "t.ДОБАВИТЬ(a + \":\" + b)", "КОНЕЦ_ЦИКЛА", "КОНЕЦ_ЦИКЛА",
                 "t.ОТДАТЬ_СПИСОК(\"&out\")"}),
            (std::vector<std::string>{"50:50", "50:51", "51:50", "51:51", "60:50", "60:51"}));
  // Only the accounts the user may read.
  auto users = std::make_unique<TUserTable>(0, 0);
  users->CurrentUser = std::make_unique<TUserRecord>("Ivanov");
  users->CurrentUser->ReadMask = ShortStr("50;51");
  UsersTable = users.get();
  EXPECT_EQ(Run({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "a = \"\"", "ЦИКЛ ПО_СЧЕТАМ(a = \"*\")", "t.ДОБАВИТЬ(a)", "КОНЕЦ_ЦИКЛА",
                 "t.ОТДАТЬ_СПИСОК(\"&out\")"}),
            (std::vector<std::string>{"50", "51"}));
  UsersTable = nullptr;
}

TEST_F(ScriptSystemServices, ScriptReadsAndWritesRequisites) {
  ASSERT_TRUE(data_set_side::SetRequisite(A("БАНК"), A("Сбер"), ""));
  ASSERT_TRUE(data_set_side::SetRequisite(A("ИНН"), "7701", A("налоговый номер")));
  EXPECT_EQ(Run({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "ОБЪЕКТ(n, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(ИНН)", "ИНН = \"7702\"",
                 "t.ДОБАВИТЬ(ИНН)", "n.ВЗЯТЬ_СПИСОК(\"реквизиты_имена\")", "t.ДОБАВИТЬ(n.ТЕКСТ_СТРОКИ(1))",
                 "t.ДОБАВИТЬ(n.ТЕКСТ_СТРОКИ(2))", "t.ОТДАТЬ_СПИСОК(\"&out\")"}),
            (std::vector<std::string>{"7701", "7702", A("БАНК"), A("ИНН")}));
  EXPECT_EQ(data_set_side::RequisiteText(A("ИНН")), "7702");

  // With the data set closed the compiler knows no requisites; other
  // programs compile and run as before.
  data_set_side::Detach();
  EXPECT_EQ(Run({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(\"x\")", "t.ОТДАТЬ_СПИСОК(\"&out\")"}),
            (std::vector<std::string>{"x"}));
}

TEST_F(ScriptSystemServices, BlankListOptionsAreTheInterfaceSettingsByte) {
  const std::string yes = Text(TextLogicalTrue), no = Text(TextLogicalFalse);
  ShellSettings.ProgramOptions.InterfaceFlags = 0x13;
  ShortStr value;
  ASSERT_TRUE(GetSystemVariable(nullptr, ShortStr(Text(SysBlankListOption4)), value));
  EXPECT_EQ(value.Str(), no);
  ASSERT_TRUE(SetSystemVariable(nullptr, ShortStr(Text(SysBlankListOption4)), ShortStr(yes)));
  EXPECT_EQ(ShellSettings.ProgramOptions.InterfaceFlags, 0x17);
  ShellSettings.ProgramOptions.InterfaceFlags |= 0x08;
  ASSERT_TRUE(GetSystemVariable(nullptr, ShortStr(Text(SysBlankListOption8)), value));
  EXPECT_EQ(value.Str(), yes);
  ASSERT_TRUE(SetSystemVariable(nullptr, ShortStr(Text(SysBlankListOption8)), ShortStr(no)));
  EXPECT_EQ(ShellSettings.ProgramOptions.InterfaceFlags, 0x17);
  EXPECT_FALSE(SetSystemVariable(nullptr, ShortStr(Text(SysBlankListOption4)), ShortStr("yes")));
  EXPECT_EQ(ShellSettings.ProgramOptions.InterfaceFlags, 0x17);
}

TEST_F(ScriptSystemServices, WorkingDateIsTheShellsWithTheUsersRight) {
  ShellSettings.WorkingDate = EncodeDayNumber(1, 1, 2025);
  const ShortStr name(Text(SysWorkingDate));
  auto users = std::make_unique<TUserTable>(0, 0);
  users->CurrentUser = std::make_unique<TUserRecord>("Ivanov");
  UsersTable = users.get();
  EXPECT_FALSE(SetSystemVariable(nullptr, name, ShortStr("15.03.2025")));
  EXPECT_EQ(ShellSettings.WorkingDate, EncodeDayNumber(1, 1, 2025));
  users->CurrentUser->UserFlags = UserMaySetWorkingDate;
  ASSERT_TRUE(SetSystemVariable(nullptr, name, ShortStr("15.03.2025")));
  EXPECT_EQ(ShellSettings.WorkingDate, EncodeDayNumber(15, 3, 2025));
  UsersTable = nullptr;
}

TEST_F(ScriptSystemServices, AccountingBuiltinsFindAccountsInTheProgramsChart) {
  AddAccount("60", "Поставщики");
  ASSERT_NE(BuiltinHost.AccountByCode, nullptr);
  TAccountRecord* account = BuiltinHost.AccountByCode("60", false);
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->Name.Str(), A("Поставщики"));
  DisposeObject(account);
  EXPECT_TRUE(Boxes.empty());
  // A missing account: told unless quiet.
  EXPECT_EQ(BuiltinHost.AccountByCode("99", true), nullptr);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(BuiltinHost.AccountByCode("99", false), nullptr);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], FormatShort1(LoadResString(14306), ShortStr("99")).Str());
  // A closed chart has no accounts.
  Boxes.clear();
  PlScetTable = nullptr;
  EXPECT_EQ(BuiltinHost.AccountByCode("60", true), nullptr);

  // New transactions of scripts belong to the current work place.
  SetCurrentWorkPlace(4);
  ASSERT_NE(BuiltinHost.CurrentWorkPlace, nullptr);
  EXPECT_EQ(BuiltinHost.CurrentWorkPlace(), 4);
}

// The account built-ins over a seeded chart, balances and journal: every
// row is one expression turned to text by the script.
TEST_F(ScriptSystemServices, AccountBuiltinsAnswerFromTheChartBalancesAndJournal) {
  auto add = [&](const char* code, std::uint16_t flags, const char* name, const char* unit = "",
                 double fixedPrice = 0) {
    TAccountRecord account(code, flags, A(name));
    account.Unit = ShortStr(A(unit));
    if (fixedPrice != 0) {
      account.PriceType = 1;
      account.FixPrice = fixedPrice;
    }
    ASSERT_EQ(chart_->AppendRecord(&account), kInsertOk) << code;
  };
  add("41", 1 | kAccountQuantities | kAccountAnalytic, "Товары", "шт");
  add("41/1", 1 | kAccountQuantities, "Товары на складе", "шт");
  add("41/2", 1 | kAccountQuantities, "Товары в пути", "кг");
  add("10", 1 | kAccountQuantities, "Материалы", "м", 7.5);
  add("60", 2, "Поставщики");
  add("50", 1, "Касса");
  ASSERT_TRUE(SetAccountBalanceIn(*balances_, *chart_->FindAccount("41/1"), 50000, 5, false));
  ASSERT_TRUE(SetAccountBalanceIn(*balances_, *chart_->FindAccount("60"), -30000, 0, false));
  TTransactionRecord arrival(EncodeDayNumber(10, 2, 2025));
  AddPosting(arrival, "41/1", "60", 130000, 10);
  ASSERT_EQ(journal_->AppendRecord(&arrival), kInsertOk);
  BuiltinHost.ReportingPeriod = [](DayNumber& first, DayNumber& last) {
    first = EncodeDayNumber(1, 1, 2025);
    last = EncodeDayNumber(31, 12, 2025);
  };

  const std::string yes = Text(TextLogicalTrue), no = Text(TextLogicalFalse);
  const struct {
    const char* Expression;
    std::string Expected;
  } cases[] = {
      {"НАИМЕНОВАНИЕ_СЧЕТА(\"41/1\")", A("Товары на складе")},
      // Trailing blanks go; outside a scan by mask "*" stands for nothing.
      {"НАИМЕНОВАНИЕ_СЧЕТА(\"60   \")", A("Поставщики")},
      {"НАИМЕНОВАНИЕ_СЧЕТА(\"6*0\")", A("Поставщики")},
      {"ЕДИНИЦА_СЧЕТА(\"41/2\")", A("кг")},
      {"СЧЕТ_СУЩЕСТВУЕТ(\"41/2 \")", yes},
      {"СЧЕТ_СУЩЕСТВУЕТ(\"4*\")", no},
      {"СЧЕТ_СУЩЕСТВУЕТ(\"99\")", no},
      {"СЧЕТ_ГРУППА(\"41\")", yes},
      {"СЧЕТ_ГРУППА(\"41/1\")", no},
      {"СЧЕТ_АКТИВНЫЙ(\"50\")", yes},
      {"СЧЕТ_ПАССИВНЫЙ(\"50\")", no},
      {"СЧЕТ_ПАССИВНЫЙ(\"60\")", yes},
      {"СЧЕТ_КОЛИЧЕСТВЕННЫЙ(\"41/1\")", yes},
      {"СЧЕТ_КОЛИЧЕСТВЕННЫЙ(\"60\")", no},
      {"СЧЕТ_ФИКС_ЦЕНА(\"10\")", yes},
      {"СЧЕТ_ФИКС_ЦЕНА(\"41/1\")", no},
      {"ЧИСЛО_УРОВНЕЙ(\"60/1/2\")", "3"},
      {"ЧИСЛО_УРОВНЕЙ(\"60\")", "1"},
      {"ЧИСЛО_УРОВНЕЙ(\"нет/такого\")", "2"},
      // Opening balances: debit positive, credit negative; the price of a
      // quantity leaf from its balance, a fixed price, else 1.
      {"САЛЬДО_СЧЕТА(\"41/1\")", "500"},
      {"САЛЬДО_СЧЕТА(\"60\")", "-300"},
      {"САЛЬДО_СЧЕТА(\"50\")", "0"},
      {"КОЛИЧЕСТВО_СЧЕТА(\"41/1\")", "5"},
      {"ЦЕНА_СЧЕТА(\"41/1\")", "100"},
      {"ЦЕНА_СЧЕТА(\"41/2\")", "0"},
      {"ЦЕНА_СЧЕТА(\"10\")", "7.5"},
      {"ЦЕНА_СЧЕТА(\"41\")", "1"},
      {"ЦЕНА_СЧЕТА(\"60\")", "1"},
      // The price at a date counts postings before the date only: on the
      // arrival's own date only the opening balance.
      {"ЦЕНА_НА_ДАТУ(\"41/1\", 10.02.2025)", "100"},
      {"ЦЕНА_НА_ДАТУ(\"41/1\", 11.02.2025)", "120"},
      {"ЦЕНА_НА_ДАТУ(\"41/1\")", "120"},
      {"ЦЕНА_НА_ДАТУ(\"41/2\")", "0"},
      {"ЦЕНА_НА_ДАТУ(\"10\", 11.02.2025)", "7.5"},
      {"ЦЕНА_НА_ДАТУ(\"50\")", "1"},
      // The analytic mark of the account, or of its code's level.
      {"СЧЕТ_АНАЛИТИЧЕСКИЙ(\"41\")", yes},
      {"СЧЕТ_АНАЛИТИЧЕСКИЙ(\"41/2\")", no},
      {"СЧЕТ_АНАЛИТИЧЕСКИЙ(\"41/2\", 1)", yes},
      {"СЧЕТ_АНАЛИТИЧЕСКИЙ(\"41/2\", 0)", yes},
      {"СЧЕТ_АНАЛИТИЧЕСКИЙ(\"41/2\", 2)", no},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Run({"ОБЪЕКТ(t, ТИП_СТРОКИ)", std::string("t.ДОБАВИТЬ(В_СТРОКУ(") + c.Expression + "))",
                   "t.ОТДАТЬ_СПИСОК(\"&out\")"}),
              std::vector<std::string>{c.Expected})
        << c.Expression;
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

// The price of an account whose closing quantity is 0 is 0 even with a sum
// left; a code the chart lacks fails the call with the program's message.
TEST_F(ScriptSystemServices, AccountBuiltinsOnEmptyQuantitiesAndMissingAccounts) {
  TAccountRecord goods("41", 1 | kAccountQuantities, A("Товары"));
  ASSERT_EQ(chart_->AppendRecord(&goods), kInsertOk);
  AddAccount("60", "Поставщики");
  TTransactionRecord moves(EncodeDayNumber(10, 2, 2025));
  AddPosting(moves, "41", "60", 100000, 10);
  AddPosting(moves, "60", "41", 90000, 10);
  ASSERT_EQ(journal_->AppendRecord(&moves), kInsertOk);
  EXPECT_EQ(Run({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(В_СТРОКУ(ЦЕНА_НА_ДАТУ(\"41\", 11.02.2025)))",
                 "t.ОТДАТЬ_СПИСОК(\"&out\")"}),
            std::vector<std::string>{"0"});

  // A code the chart lacks (an empty one too) fails the call with the run's
  // own error, the account caption's text, where the run's messages go.
  std::vector<std::string> none;
  SetListVar(GlobalVariables(), "out", none);
  for (const std::string code : {"99", "", "9*"}) {
    Boxes.clear();
    ClearScriptMessages();
    WriteSource("MISSING", {"ОБЪЕКТ(t, ТИП_СТРОКИ)", "к = \"" + code + "\"", "t.ДОБАВИТЬ(НАИМЕНОВАНИЕ_СЧЕТА(к))"});
    EXPECT_FALSE(CompileAndRunSource(nullptr, ShortStr("missing"), ShortStr("MISSING"), true)) << code;
    const std::string caption =
        FormatShort1(LoadResString(14306), ShortStr(code == "9*" ? std::string("9") : code)).Str();
    bool told = false;
    for (const TScriptMessage* message : ScriptMessages().Messages)
      told = told || std::string(message->TextView()) == caption;
    EXPECT_TRUE(told) << code;
    for (const std::string& box : Boxes) EXPECT_NE(box, caption) << code;
  }
}

TEST_F(ScriptSystemServices, ScriptLogsNameTheProgramsFoldersAndUser) {
  // A shared log given without a folder lies in the database folder; its
  // lines carry the logged-in user's name.
  ShellSettings.DatabaseOptionsFile = ShortStr(folder_ + "\\DATA\\LVW.DCF");
  auto users = std::make_unique<TUserTable>(0, 0);
  users->CurrentUser = std::make_unique<TUserRecord>("Ivanov");
  UsersTable = users.get();
  HMODULE plugin = LoadLibraryA(LVPLUG8_FILE_NAME);  // the logs are written through it
  ASSERT_NE(plugin, nullptr);
  WriteSharedLog(ShortStr("SHARED.LOG"), "checked");
  FreeLibrary(plugin);
  std::ifstream log(folder_ + "\\DATA\\SHARED.LOG", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Ivanov"), std::string::npos) << text;
  EXPECT_NE(text.find("checked"), std::string::npos) << text;
  log.close();
  UsersTable = nullptr;

  // Trace lines name sources below the source folder.
  ShortStr relative;
  RelativeLogFileName(ShortStr(SourceFolder().Str() + "\\SUB\\A.SRC"), relative);
  EXPECT_EQ(relative.Str(), "SUB\\A.SRC");
}

TEST_F(ScriptSystemServices, ScriptSeesWhetherTheProgramsPostingFilterIsActive) {
  const std::vector<std::string> script = {"ОБЪЕКТ(t, ТИП_СТРОКИ)", "ЕСЛИ ФИЛЬТР_АКТИВЕН ТО", "t.ДОБАВИТЬ(\"on\")",
                                           "ИНАЧЕ", "t.ДОБАВИТЬ(\"off\")", "КОНЕЦ_ЕСЛИ",
                                           "t.ОТДАТЬ_СПИСОК(\"&out\")"};
  data_set_side::UsePostingFilter(0);
  EXPECT_EQ(Run(script), std::vector<std::string>{"off"});
  data_set_side::UsePostingFilter(1);
  EXPECT_EQ(Run(script), std::vector<std::string>{"on"});
  // Switched on but not applied where the state is asked: not active.
  data_set_side::UsePostingFilter(2);
  EXPECT_EQ(Run(script), std::vector<std::string>{"off"});
  data_set_side::RestoreConfigObjects();
}

// The compiled-program folder and its flags come from the compiler
// configuration; the source folder's flags do not move it.
TEST_F(ScriptSystemServices, CompiledProgramsLieUnderTheDatabaseOrTheCommonFolder) {
  ShellSettings.DatabaseOptionsFile = ShortStr(folder_ + "\\DATA\\LVW.DCF");
  const ShortStr savedCommon = Folders.CommonFolder;
  Folders.CommonFolder = ShortStr(folder_ + "\\COMMON");
  const struct {
    const char* Folder;
    uint16_t Flags;
    std::string Expected;
  } cases[] = {
      {"LVX", ProgramFolderUnderData, folder_ + "\\DATA\\LVX"},
      {"LVX", ProgramFolderUnderCommon, folder_ + "\\COMMON\\LVX"},
      {"LVX", ProgramFolderUnderData | ProgramFolderUnderCommon, folder_ + "\\DATA\\LVX"},
      {"PROGS", SourceFolderUnderData | SourceFolderUnderCommon, "PROGS"},
      {"C:\\PROGS", ProgramFolderUnderData, "C:\\PROGS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    CompilerConfig.ProgramFolder = c.Folder;
    CompilerConfig.FolderFlags = c.Flags;
    BindCompiledProgramFolders();
    ShortStr path;
    GetCompiledProgramFolder(path);
    EXPECT_EQ(path.Str(), c.Expected);
  }
  // A source compiled by the shell lands in that folder.
  CompilerConfig.ProgramFolder = "LVX";
  CompilerConfig.FolderFlags = ProgramFolderUnderData;
  BindCompiledProgramFolders();
  ShortStr compiled;
  GetCompiledProgramPath(ShortStr(folder_ + "\\PROG.SRC"), compiled);
  EXPECT_EQ(compiled.Str(), UpperShort(ShortStr(folder_ + "\\DATA\\LVX\\PROG.LVX")).Str());
  Folders.CommonFolder = savedCommon;
}

TEST_F(ScriptSystemServices, RunsStopAtTheirWaiterAndKnowTheirWindows) {
  auto* app = new TApplicationBase("waiter");
  auto* main = new TWindow(nullptr, "main");
  main->Style = WS_OVERLAPPEDWINDOW;
  main->W = 600;
  main->H = 400;
  ASSERT_TRUE(main->CreateHandle());
  app->MainWindow = main;
  EXPECT_TRUE(ScriptHost.MainWindowExists());

  // The user stops a run at its waiter.
  TWaiter* waiter = TWaiter::Create(100, ShortStr("run"), 1 | wfStopButton);
  ASSERT_NE(waiter, nullptr);
  ASSERT_NE(waiter->AbortWindow, nullptr);
  EXPECT_TRUE(StepScriptWaiter(waiter, 10));
  waiter->AbortWindow->Stopped = true;  // the user said yes to the stop question
  EXPECT_FALSE(StepScriptWaiter(waiter, 20));
  EXPECT_TRUE(StepScriptWaiter(nullptr, 30));
  DisposeObject(waiter);

  // A run owned by a window shows its boxes over that window while it lives.
  auto* owner = new TWindow(nullptr, "owner");
  owner->Style = WS_OVERLAPPEDWINDOW;
  ASSERT_TRUE(owner->CreateHandle());
  TScriptModule* module = CreateScriptModule(nullptr, "owned", 0, nullptr);
  ASSERT_NE(module, nullptr);
  SetRunOwner(module, owner);
  EXPECT_EQ(GetRunOwnerRecord(module), owner);
  EXPECT_EQ(ScriptHost.OwnerWindowHandle(nullptr), reinterpret_cast<std::uintptr_t>(main->HWnd));
  DestroyWindow(owner->HWnd);
  EXPECT_EQ(GetRunOwnerRecord(module), nullptr);
  SetRunOwner(module, nullptr);
  DisposeObject(module);
  DisposeObject(owner);
  DisposeObject(app);
}

// ---- postings a script adds and the transaction it saves ----

TEST_F(ScriptPostings, PostingsAreSavedDirectlyInHundredthsWithTheirDocumentAndComment) {
  AddAccount("50", "Касса");
  AddAccount("60", "Поставщики");
  const std::string comment70 =
      "Оплата поставщику по договору поставки номер сорок два от первого марта";
  Run({"ДОБАВИТЬ_ПРОВОДКУ(\"50\", \"60\", 123.45, \"12\", \"" + comment70 + "\")",
       "ДОБАВИТЬ_ПРОВОДКУ(\"60\", \"50\", 0)",  // nothing to add
       "ДОБАВИТЬ_ПРОВОДКУ(\"60\", \"50\", 0.1 + 0.2)", "СОХРАНИТЬ_ОПЕРАЦИЮ!",
       "СОХРАНИТЬ_ОПЕРАЦИЮ!"});  // nothing pending any more
  const auto saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  // A string of digits after the sum is the document number, not a quantity.
  EXPECT_EQ(saved[0].Document, "12");
  // Cut at a word boundary into a line of at most 50 and the rest.
  const std::string ansi = A(comment70.c_str());
  const std::size_t cut = ansi.rfind(' ', 50);
  EXPECT_EQ(saved[0].Comment, ansi.substr(0, cut) + "\r\n" + ansi.substr(cut + 1));
  EXPECT_EQ(saved[0].Postings,
            (std::vector<TSavedPosting>{{"50", "60", 12345}, {"60", "50", 30}}));
}

TEST_F(ScriptPostings, RoundingSwitchAndItsRange) {
  AddAccount("50", "Касса");
  AddAccount("60", "Поставщики");
  struct Case { const char* rounding; const char* sum; Money hundredths; };
  const Case cases[] = {
      {"ОКРУГЛИТЬ(0)", "10.6", 1100},      // whole units
      {"ОКРУГЛИТЬ(-1)", "14.9", 1000},     // tens
      {"ОКРУГЛИТЬ(1)", "10.66", 1070},
      {"ОКРУГЛИТЬ(42)", "10.666", 1067},   // off again: money decimals
      // The argument left out, with or without parentheses, is 42.
      {"ОКРУГЛИТЬ(0)|ОКРУГЛИТЬ()", "10.666", 1067},
      {"ОКРУГЛИТЬ(0)|ОКРУГЛИТЬ", "10.666", 1067},
  };
  std::vector<TSavedPosting> expected;
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    for (std::string rest = c.rounding;;) {
      const std::size_t bar = rest.find('|');
      lines.push_back(rest.substr(0, bar));
      if (bar == std::string::npos) break;
      rest = rest.substr(bar + 1);
    }
    lines.push_back(std::string("ДОБАВИТЬ_ПРОВОДКУ(\"50\", \"60\", ") + c.sum + ")");
    lines.push_back("СОХРАНИТЬ_ОПЕРАЦИЮ!");
    Run(lines);
    expected.push_back({"50", "60", c.hundredths});
  }
  std::vector<TSavedPosting> postings;
  for (const auto& t : Saved())
    for (const auto& p : t.Postings) postings.push_back(p);
  EXPECT_EQ(postings, expected);

  Boxes.clear();
  EXPECT_FALSE(RunMayFail({"ОКРУГЛИТЬ(10)"}));
  bool told = false;
  for (const std::string& box : Boxes) told = told || box.find(Text(TextDecimalsRange)) != std::string::npos;
  EXPECT_TRUE(told);
}

TEST_F(ScriptPostings, TheMaskAddsOnePostingPerLeafAccountWithItsSubstitution) {
  TAccountRecord group("41", 1 | kAccountGroup, A("Товары"));
  ASSERT_EQ(chart_->AppendRecord(&group), kInsertOk);
  AddAccount("411", "Склад 1");
  AddAccount("412", "Склад 2");
  AddAccount("60", "Поставщики");
  AddAccount("601", "Поставщик 1");
  AddAccount("602", "Поставщик 2");
  // The credit code follows the part of the debit code from the "*" on.
  Run({"ДОБАВИТЬ_ПРОВОДКИ_ПО_МАСКЕ(\"41*\", \"60*\", 5)", "СОХРАНИТЬ_ОПЕРАЦИЮ!"});
  const auto saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Postings, (std::vector<TSavedPosting>{{"411", "601", 500}, {"412", "602", 500}}));
}

// Two accounts of fixed prices that differ: the script is told (14257) and
// the posting is made, its quantity by the credit account's price. A
// typeless account with a typed one is refused with the pair check's
// message, and nothing is posted.
TEST_F(ScriptPostings, PairsOfAccountsAgreeOrAreRefused) {
  const auto fixed = [&](const char* code, double price, std::uint16_t type) {
    TAccountRecord account(code, std::uint16_t(type | kAccountQuantities), A("Товар"));
    account.PriceType = 1;
    account.FixPrice = price;
    ASSERT_EQ(chart_->AppendRecord(&account), kInsertOk) << code;
  };
  fixed("41", 10, 1);
  fixed("42", 20, 1);
  fixed("43", 20, 0);
  const auto told = [](std::uint16_t id) {
    std::string start = Text(id);
    start.resize(std::min(start.find('%'), start.size()));
    for (const TScriptMessage* message : ScriptMessages().Messages)
      if (std::string(message->TextView()).find(start) != std::string::npos) return true;
    return false;
  };
  ClearScriptMessages();
  RunMayFail({"ДОБАВИТЬ_ПРОВОДКУ(\"41\", \"42\", 100)", "СОХРАНИТЬ_ОПЕРАЦИЮ!"});
  EXPECT_TRUE(told(14257));
  auto saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Postings, (std::vector<TSavedPosting>{{"41", "42", 10000}}));
  std::vector<std::int32_t> numbers;
  ASSERT_TRUE(TransactionNumbersOfDate(*journal_, Today(), numbers));
  EXPECT_DOUBLE_EQ(journal_->FindTransaction(numbers[0])->Postings[0]->Quantity, 5);

  ClearScriptMessages();
  EXPECT_FALSE(RunMayFail({"ДОБАВИТЬ_ПРОВОДКУ(\"42\", \"43\", 100)", "СОХРАНИТЬ_ОПЕРАЦИЮ!"}));
  EXPECT_TRUE(told(14208));
  EXPECT_EQ(Saved().size(), 1u);
}

TEST_F(ScriptPostings, TheWorkPlaceAndAFailedInsert) {
  AddAccount("50", "Касса");
  AddAccount("60", "Поставщики");
  SetCurrentWorkPlace(3);
  EXPECT_EQ(Run({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(В_СТРОКУ(РАБОЧЕЕ_МЕСТО))", "t.ОТДАТЬ_СПИСОК(\"&out\")"}),
            (std::vector<std::string>{"3"}));
  // With no journal to write to nothing is saved, and the run goes on.
  HozOpTable = nullptr;
  RunMayFail({"ДОБАВИТЬ_ПРОВОДКУ(\"50\", \"60\", 1)", "СОХРАНИТЬ_ОПЕРАЦИЮ!"});
  HozOpTable = journal_.get();
  EXPECT_TRUE(Saved().empty());
}

TEST(ScriptTransactionSave, DocumentNumberAndContentFromTheModuleName) {
  struct Case {
    const char* name;
    bool program;
    std::optional<std::string> number;
    const char* document;  // given before
    const char* comment;
    std::string wantDocument, wantComment;
  };
  const Case cases[] = {
      {"Sales invoice customer: A", true, std::nullopt, "", "", "sic", "Sales invoice customer: A"},
      {"Sales invoice customer: A", true, "42", "", "", "sic 42", "Sales invoice customer: A N 42"},
      {"ab cd efgh", true, std::nullopt, "", "", "e", "ab cd efgh"},
      {"Sales invoice", true, "7", "D-1", "kept", "D-1", "kept"},
      {"Sales invoice", true, "7", "D-1", "", "D-1", "Sales invoice N 7"},
      {"Sales invoice", false, std::nullopt, "", "", "", "Sales invoice"},
  };
  for (const Case& c : cases) {
    TTransactionRecord t(EncodeDayNumber(1, 3, 2025));
    TransactionSetDocument(t, c.document);
    t.Comment = c.comment;
    CompleteScriptTransaction(t, c.name, c.program, c.number);
    EXPECT_EQ(TransactionGetDocument(t), c.wantDocument) << c.name;
    EXPECT_EQ(t.Comment, c.wantComment) << c.name;
  }
}

// ---- balances and turnovers ----

// Balances and turnovers of a seeded chart, balances and journal, each
// expression turned to text by the script: sums come back exact to the
// hundredth, misses answer 0.
TEST_F(ScriptSystemServices, BalanceAndTurnoverBuiltinsAnswerFromTheTurnoverData) {
  auto add = [&](const char* code, std::uint16_t flags) {
    TAccountRecord account(code, flags, A("Счет"));
    ASSERT_EQ(chart_->AppendRecord(&account), kInsertOk) << code;
  };
  add("41", 1 | kAccountQuantities);
  add("50", 1);
  add("51", 1);
  add("60", 3 | kAccountGroup);
  add("60/1", 3);
  add("60/2", 3);
  add("76", 3 | kAccountGroup | kAccountNetting);
  add("76/1", 3);
  add("76/2", 3);
  add("90", 3);
  for (const char* group : {"60", "76"}) {
    ASSERT_TRUE(SetAccountBalanceIn(*balances_, *chart_->FindAccount(std::string(group) + "/1"), 50000, 0, false));
    ASSERT_TRUE(SetAccountBalanceIn(*balances_, *chart_->FindAccount(std::string(group) + "/2"), -20000, 0, false));
  }
  TTransactionRecord first(EncodeDayNumber(10, 2, 2025));
  AddPosting(first, "50", "90", 10000);
  AddPosting(first, "41", "60/1", 25000, 5);
  ASSERT_EQ(journal_->AppendRecord(&first), kInsertOk);
  TTransactionRecord second(EncodeDayNumber(20, 3, 2025));
  AddPosting(second, "51", "50", 3000);
  AddPosting(second, "90", "50", 1234);
  ASSERT_EQ(journal_->AppendRecord(&second), kInsertOk);
  BuiltinHost.ReportingPeriod = [](DayNumber& first, DayNumber& last) {
    first = EncodeDayNumber(1, 1, 2025);
    last = EncodeDayNumber(31, 12, 2025);
  };

  const struct {
    const char* Expression;
    const char* Expected;
  } cases[] = {
      // A group's balances: its sub-accounts' sides apart, netted only
      // where the group asks for it.
      {"САЛЬДО_НД(\"60\")", "500"},
      {"САЛЬДО_НК(\"60\")", "200"},
      {"САЛЬДО_НД(\"76\")", "300"},
      {"САЛЬДО_НК(\"76\")", "0"},
      {"САЛЬДО_КД(\"60\")", "250"},
      {"САЛЬДО_КК(\"60\")", "200"},
      // A closing balance does not count the postings of its end date.
      {"САЛЬДО_КД(\"60\", 10.02.2025)", "500"},
      {"САЛЬДО_КД(\"60\", 11.02.2025)", "250"},
      {"САЛЬДО_КД(\"50\")", "57.66"},
      {"САЛЬДО_КД(\"90\")", "0"},
      {"САЛЬДО_КК(\"90\")", "87.66"},
      {"ОБОРОТ_Д(\"50\")", "100"},
      {"ОБОРОТ_К(\"50\")", "42.34"},
      // One date is the end; two are start and end.
      {"ОБОРОТ_К(\"50\", 20.03.2025)", "0"},
      {"ОБОРОТ_К(\"50\", 21.03.2025)", "42.34"},
      {"ОБОРОТ_К(\"50\", 01.03.2025, 01.04.2025)", "42.34"},
      {"ОБОРОТ_Д(\"50\", 01.03.2025, 01.04.2025)", "0"},
      // With a correspondent: the debit turnover debits the account, the
      // credit turnover debits the correspondent; branches count.
      {"ОБОРОТ_Д(\"50\", \"90\")", "100"},
      {"ОБОРОТ_К(\"50\", \"90\")", "12.34"},
      {"ОБОРОТ_К(\"50\", \"51\", 21.03.2025)", "30"},
      {"ОБОРОТ_К(\"60\", \"41\")", "250"},
      {"ОБОРОТ_Д(\"60\", \"41\")", "0"},
      {"ОБОРОТ_К_КОЛ(\"60\", \"41\")", "5"},
      // Quantities of the account itself.
      {"ОБОРОТ_Д_КОЛ(\"41\")", "5"},
      {"САЛЬДО_КД_КОЛ(\"41\")", "5"},
      {"САЛЬДО_НД_КОЛ(\"41\")", "0"},
      // Misses answer 0.
      {"САЛЬДО_НД()", "0"},
      {"ОБОРОТ_Д()", "0"},
      {"САЛЬДО_КД(\"99\")", "0"},
      {"ОБОРОТ_Д(\"50\", \"99\")", "0"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> script = {"ОБЪЕКТ(t, ТИП_СТРОКИ)",
                                             std::string("t.ДОБАВИТЬ(В_СТРОКУ(") + c.Expression + "))",
                                             "t.ОТДАТЬ_СПИСОК(\"&out\")"};
    EXPECT_EQ(Run(script), std::vector<std::string>{c.Expected}) << c.Expression;
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];

}

// ---- the journal walked by position ----

class ScriptJournal : public ScriptSystemServices {
 protected:
  // Three transactions: one of 10.02.2025 with two postings, a document, a
  // three-line comment and work place 2; two of 15.02.2025.
  void SeedJournal() {
    for (const char* code : {"41", "50", "60"}) AddAccount(code, "Счет");
    TTransactionRecord first(EncodeDayNumber(10, 2, 2025));
    TransactionSetDocument(first, "D-1");
    first.Comment = "A\r\nB\r\nC";
    first.WorkPlace = 2;
    AddPosting(first, "50", "60", 10000);
    AddPosting(first, "41", "60", 1234, 3);
    ASSERT_EQ(journal_->AppendRecord(&first), kInsertOk);
    for (Money sum : {Money(500), Money(700)}) {
      TTransactionRecord later(EncodeDayNumber(15, 2, 2025));
      AddPosting(later, "50", "60", sum);
      ASSERT_EQ(journal_->AppendRecord(&later), kInsertOk);
    }
    journal_->Flush();
  }
  std::string Value(const std::string& expression) {
    const std::vector<std::string> out =
        Run({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(В_СТРОКУ(" + expression + "))", "t.ОТДАТЬ_СПИСОК(\"&out\")"});
    return out.size() == 1 ? out[0] : "?";
  }
};

TEST_F(ScriptJournal, TheJournalIsWalkedByPosition) {
  SeedJournal();
  SetCurrentWorkPlace(4);
  const std::string yes = Text(TextLogicalTrue);
  const struct {
    const char* Expression;
    const char* Expected;
  } cases[] = {
      {"ЧИСЛО_ОПЕРАЦИЙ", "3"},
      {"НОМЕР_ОПЕРАЦИИ_НА_ДАТУ(01.01.2025)", "1"},
      {"НОМЕР_ОПЕРАЦИИ_НА_ДАТУ(11.02.2025)", "2"},
      {"НОМЕР_ОПЕРАЦИИ_НА_ДАТУ(15.02.2025)", "2"},
      // After the last date: the count + 1.
      {"НОМЕР_ОПЕРАЦИИ_НА_ДАТУ(16.02.2025)", "4"},
      {"ЧИСЛО_ПРОВОДОК(1)", "2"},
      {"ЧИСЛО_ПРОВОДОК(3)", "1"},
      {"ЧИСЛО_ПРОВОДОК(4)", "0"},
      {"ДЕНЬ(ДАТА_ОПЕРАЦИИ(1))", "10"},
      {"ДЕНЬ(ДАТА_ОПЕРАЦИИ(2.6))", "15"},
      {"ДАТА_ОПЕРАЦИИ(0) = РАБОЧАЯ_ДАТА", yes.c_str()},
      {"МЕСТО_ОПЕРАЦИИ(1)", "2"},
      {"МЕСТО_ОПЕРАЦИИ(0)", "4"},
      {"ДОКУМЕНТ_ОПЕРАЦИИ(1)", "D-1"},
      {"ДОКУМЕНТ_ОПЕРАЦИИ(7)", ""},
      // The comment's lines: all three by default, else one of them.
      {"СОДЕРЖАНИЕ_ОПЕРАЦИИ(1)", "A B C"},
      {"СОДЕРЖАНИЕ_ОПЕРАЦИИ(1, 1)", "A"},
      {"СОДЕРЖАНИЕ_ОПЕРАЦИИ(1, 2)", "B"},
      {"СОДЕРЖАНИЕ_ОПЕРАЦИИ(1, 0)", "C"},
      {"СОДЕРЖАНИЕ_ОПЕРАЦИИ(1, 3)", "C"},
      {"СОДЕРЖАНИЕ_ОПЕРАЦИИ(5)", ""},
      {"ДЕБЕТ_ПРОВОДКИ(1, 2)", "41"},
      {"КРЕДИТ_ПРОВОДКИ(1, 2)", "60"},
      {"СУММА_ПРОВОДКИ(1, 2)", "12.34"},
      {"КОЛИЧЕСТВО_ПРОВОДКИ(1, 2)", "3"},
      {"СУММА_ПРОВОДКИ(3, 1)", "7"},
      // A posting beyond the list: empty, no message.
      {"ДЕБЕТ_ПРОВОДКИ(1, 3)", ""},
      {"СУММА_ПРОВОДКИ(1, 3)", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Value(c.Expression), c.Expected) << c.Expression;
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];

  // A posting of a transaction that does not exist is told.
  ClearScriptMessages();
  EXPECT_EQ(Value("ДЕБЕТ_ПРОВОДКИ(4, 1)"), "");
  bool told = false;
  for (const TScriptMessage* message : ScriptMessages().Messages)
    told = told || std::string(message->Text).find(Text(TextNoSuchTransaction)) != std::string::npos;
  EXPECT_TRUE(told);
}

TEST_F(ScriptJournal, ATransactionIsDeletedUnlessAnotherWorkPlaceHoldsIt) {
  SeedJournal();
  const std::string yes = Text(TextLogicalTrue), no = Text(TextLogicalFalse);
  EXPECT_EQ(Value("УДАЛИТЬ_ОПЕРАЦИЮ(2)"), yes);
  EXPECT_EQ(Value("ЧИСЛО_ОПЕРАЦИЙ"), "2");
  EXPECT_EQ(Value("СУММА_ПРОВОДКИ(2, 1)"), "7");
  EXPECT_EQ(Value("УДАЛИТЬ_ОПЕРАЦИЮ(3)"), no);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];

  // The peer holds the first transaction: false after the warning naming
  // the peer, and the row stays.
  const std::string peerTemp = TempFolder("lv_script_journal_peer");
  CreateDirectoryA(peerTemp.c_str(), nullptr);
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder_ + "\\DATA", "PEER", peerTemp), "0 ready");
  auto first = std::unique_ptr<TDbRecord>(journal_->GetRecordAt(0, 0));
  ASSERT_TRUE(first);
  ASSERT_EQ(peer.Ask("locktransaction " + std::to_string(first->Id)), "0 ");
  EXPECT_EQ(Value("УДАЛИТЬ_ОПЕРАЦИЮ(1)"), no);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("PEER"), std::string::npos) << Boxes[0];
  EXPECT_EQ(Value("ЧИСЛО_ОПЕРАЦИЙ"), "2");
  peer.Stop();
  RemoveFolder(peerTemp);
}

namespace delete_under_lock {
db_test::Peer* peer = nullptr;
std::string command, answer;
std::int32_t (*realIds)(const ShortStr&, std::int32_t) = nullptr;
// The peer tries the transaction's lock as the deletion takes its IDs.
std::int32_t TakeIds(const ShortStr& table, std::int32_t count) {
  if (answer.empty()) answer = peer->Ask(command);
  return realIds(table, count);
}
}  // namespace delete_under_lock

// The script's deletion holds the transaction's lock until the row is gone:
// the peer, trying to lock it for an edit while the deletion is under way,
// is refused (this work place named), so no edit begins on a row that is
// being deleted.
TEST_F(ScriptJournal, ATransactionIsDeletedUnderItsLock) {
  SeedJournal();
  const std::string peerTemp = TempFolder("lv_script_delete_peer");
  CreateDirectoryA(peerTemp.c_str(), nullptr);
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder_ + "\\DATA", "PEER", peerTemp), "0 ready");
  auto first = std::unique_ptr<TDbRecord>(journal_->GetRecordAt(0, 0));
  ASSERT_TRUE(first);
  namespace meanwhile = delete_under_lock;
  meanwhile::peer = &peer;
  meanwhile::command = "locktransaction " + std::to_string(first->Id);
  meanwhile::answer.clear();
  meanwhile::realIds = TableIdServices.AllocateEventId;
  TableIdServices.AllocateEventId = &meanwhile::TakeIds;
  EXPECT_EQ(Value("УДАЛИТЬ_ОПЕРАЦИЮ(1)"), Text(TextLogicalTrue));
  TableIdServices.AllocateEventId = meanwhile::realIds;
  EXPECT_EQ(meanwhile::answer.substr(0, 2), "1 ") << "the peer locked a transaction being deleted";
  EXPECT_EQ(Value("ЧИСЛО_ОПЕРАЦИЙ"), "2");
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  peer.Stop();
  RemoveFolder(peerTemp);
}

// ---- accounts added, deleted and merged ----

TEST_F(ScriptAccounts, AccountsAreDeletedAndMergedWithTheirPostingsAndBalances) {
  for (const char* code : {"50", "51", "60/1", "60/2", "62", "71"}) AddAccount(code, "Счет");
  ASSERT_TRUE(SetAccountBalanceIn(*balances_, *chart_->FindAccount("50"), 3000, 0, false));
  ASSERT_TRUE(SetAccountBalanceIn(*balances_, *chart_->FindAccount("60/2"), 2000, 0, false));
  ASSERT_TRUE(SetAccountBalanceIn(*balances_, *chart_->FindAccount("71"), 5000, 0, false));
  AddTransaction({{"50", "60/1"}, {"60/2", "51"}, {"62", "51"}});
  const std::string yes = Text(TextLogicalTrue), no = Text(TextLogicalFalse);

  // With "!" the postings keep the deleted account's code.
  EXPECT_EQ(Value("УДАЛИТЬ_СЧЕТ!(\"60/1\", ЛОЖЬ)"), yes);
  EXPECT_FALSE(Has("60/1"));
  // A top-level account goes without the balance question.
  EXPECT_EQ(Value("УДАЛИТЬ_СЧЕТ(\"71\", ЛОЖЬ)"), yes);
  EXPECT_FALSE(Has("71"));
  // A merge into a code without an account changes nothing.
  EXPECT_EQ(Value("УДАЛИТЬ_СЧЕТ(\"60/2\", ЛОЖЬ, \"99\")"), no);
  EXPECT_TRUE(Has("60/2"));
  // A merge moves the postings and adds the balance to the new account's.
  EXPECT_EQ(Value("УДАЛИТЬ_СЧЕТ(\"60/2\", ЛОЖЬ, \"50\")"), yes);
  EXPECT_FALSE(Has("60/2"));
  EXPECT_EQ(BalanceOf("50"), 5000);
  EXPECT_EQ(BalanceOf("60/2"), -1);
  // With "!" a merge leaves the postings as they are.
  EXPECT_EQ(Value("УДАЛИТЬ_СЧЕТ!(\"62\", ЛОЖЬ, \"50\")"), yes);
  EXPECT_FALSE(Has("62"));
  EXPECT_EQ(PostingRows(), (std::vector<std::string>{"50|60/1", "50|51", "62|51"}));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];

  // No to the question leaves the account.
  BoxReplies = {IDNO};
  EXPECT_EQ(Value("УДАЛИТЬ_СЧЕТ(\"50\")"), no);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].find(FormatShort1(LoadResString(14416), AccountDisplayText(*chart_->FindAccount("50"))).Str()), 0u)
      << Boxes[0];
  EXPECT_TRUE(Has("50"));

  // The postings are to go, but No to the single question about them
  // leaves the postings and the account.
  Boxes.clear();
  int dialogs = 0;
  AccountDialogShownHook = [&](TDialog& dialog) {
    ++dialogs;
    static_cast<TRadioChoiceDialog&>(dialog).Group->SetData(1);
    PostMessageA(dialog.BarButtonWithCommand(IDOK)->HWnd, BM_CLICK, 0, 0);
  };
  BoxReplies = {IDNO};
  EXPECT_EQ(Value("УДАЛИТЬ_СЧЕТ(\"51\", ЛОЖЬ)"), no);
  EXPECT_EQ(dialogs, 1);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].find(FormatShort1(LoadResString(14431), AccountDisplayText(*chart_->FindAccount("51"))).Str()), 0u)
      << Boxes[0];
  EXPECT_TRUE(Has("51"));
  EXPECT_EQ(PostingRows(), (std::vector<std::string>{"50|60/1", "50|51", "62|51"}));
  // Yes: they go, then the account.
  Boxes.clear();
  EXPECT_EQ(Value("УДАЛИТЬ_СЧЕТ(\"51\", ЛОЖЬ)"), yes);
  EXPECT_FALSE(Has("51"));
  EXPECT_EQ(PostingRows(), (std::vector<std::string>{"50|60/1"}));
}

TEST_F(ScriptAccounts, AccountsAreAddedWithTheirTypeBalanceAndPrice) {
  Run({"ДОБАВИТЬ_СЧЕТ(\"10/1\", \"Материалы\", \"А\", 150.5, \"кг\", 10)",
       "ДОБАВИТЬ_СЧЕТ(\"70\", \"Зарплата\", \"П; АНАЛИТИЧЕСКИЙ\")",
       "ДОБАВИТЬ_СЧЕТ(\"41\", \"Товары\", \"АП\", 100, \"шт\", 0, 12.5)"});
  const auto materials = chart_->FindAccountByCode("10/1");
  ASSERT_TRUE(materials);
  EXPECT_EQ(materials->Name.Str(), A("Материалы"));
  EXPECT_EQ(materials->Flags, 1 | kAccountQuantities);
  EXPECT_EQ(materials->Unit.Str(), A("кг"));
  const auto group = chart_->FindAccountByCode("10");
  ASSERT_TRUE(group);
  EXPECT_TRUE(AccountIsGroup(*group));
  auto balance = FindBalanceRecord(*balances_, "10/1");
  ASSERT_TRUE(balance);
  EXPECT_EQ(balance->Sum, 15050);
  EXPECT_EQ(balance->Quantity, 10);
  const auto salaries = chart_->FindAccountByCode("70");
  ASSERT_TRUE(salaries);
  EXPECT_EQ(salaries->Flags, 2 | kAccountAnalytic);
  // A price with a sum and no quantity: the quantity from them.
  const auto goods = chart_->FindAccountByCode("41");
  ASSERT_TRUE(goods);
  EXPECT_EQ(goods->PriceType, 1);
  EXPECT_EQ(goods->FixPrice, 12.5);
  balance = FindBalanceRecord(*balances_, "41");
  ASSERT_TRUE(balance);
  EXPECT_EQ(balance->Sum, 10000);
  EXPECT_EQ(balance->Quantity, 8);

  // With "!" an existing account takes the new content without a question.
  Run({"ДОБАВИТЬ_СЧЕТ!(\"70\", \"Расчеты с персоналом\", \"П\")"});
  EXPECT_EQ(chart_->FindAccountByCode("70")->Name.Str(), A("Расчеты с персоналом"));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];

  // Type words that name no type fail the run.
  EXPECT_FALSE(RunMayFail({"ДОБАВИТЬ_СЧЕТ(\"80\", \"Капитал\", \"НЕТ\")"}));
  EXPECT_FALSE(Has("80"));

  // Without a name the account dialog opens; Cancel stops the script.
  int shown = 0;
  AccountPropertiesShownHook = [&](TDialog& dialog) {
    ++shown;
    PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0);
  };
  EXPECT_EQ(Run({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "ДОБАВИТЬ_СЧЕТ(\"90\")", "t.ДОБАВИТЬ(\"after\")",
                 "t.ОТДАТЬ_СПИСОК(\"&out\")"}),
            std::vector<std::string>{});
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(Has("90"));
}

// ---- periods, dates and stored names ----

namespace {

std::vector<std::uint32_t> PostedCommands;
LRESULT CALLBACK CommandSpy(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kAppCommandMessage) PostedCommands.push_back(std::uint32_t(wParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

TEST_F(ScriptAccounts, PeriodDatesAndTheWorkingPeriod) {
  const TShellSettings saved = ShellSettings;
  ShellSettings.ProgramOptions.OptionFlags |= kOptionClosedPeriod;
  ShellSettings.ClosedPeriodDate = EncodeDayNumber(1, 3, 2025);
  ShellSettings.PeriodOptions.PeriodKind = 1;
  ShellSettings.JournalOptions.PeriodFirst = EncodeDayNumber(1, 1, 2025);
  ShellSettings.JournalOptions.PeriodAfter = EncodeDayNumber(1, 4, 2025);
  BuiltinHost.ReportingPeriod = [](DayNumber& first, DayNumber& last) {
    first = ShellSettings.JournalOptions.PeriodFirst;
    last = DayNumber(ShellSettings.JournalOptions.PeriodAfter - 1);
  };
  WNDCLASSA spyClass{};
  spyClass.lpfnWndProc = CommandSpy;
  spyClass.hInstance = GetModuleHandleA(nullptr);
  spyClass.lpszClassName = "LvCommandSpy";
  RegisterClassA(&spyClass);
  static HWND spy = CreateWindowA("LvCommandSpy", "", 0, 0, 0, 0, 0, nullptr, nullptr, spyClass.hInstance, nullptr);
  ASSERT_NE(spy, nullptr);
  const auto savedWindows = BoxWindows;
  BoxWindows.MainWindowHandle = [] { return spy; };
  PostedCommands.clear();

  const std::string yes = Text(TextLogicalTrue), no = Text(TextLogicalFalse);
  const struct {
    const char* Expression;
    std::string Expected;
  } cases[] = {
      {"ДАТА_ПЕРИОДА = 01.03.2025", yes},
      {"ДАТА_ПЕРИОДА(РАБОЧАЯ) = 01.03.2025", yes},
      {"ДАТА_ПЕРИОДА(НАЧАЛЬНАЯ) = 01.01.2025", yes},
      {"ДАТА_ПЕРИОДА(КОНЕЧНАЯ) = 31.03.2025", yes},
      {"ЭТО_ДАТА(\"15.03.2025\")", yes},
      {"ЭТО_ДАТА(\"32.01.2025\")", no},
      {"ЭТО_ДАТА(\"дата\")", no},
      {"ПУСТАЯ_СТРОКА + \"x\"", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(Value(c.Expression), c.Expected) << c.Expression;

  // The current period again: nothing to tell.
  Run({"УСТАНОВИТЬ_ПЕРИОД(НАЧАЛО_ПЕРИОДА, КОНЕЦ_ПЕРИОДА)"});
  EXPECT_TRUE(PostedCommands.empty());
  // Another period is set and told.
  Run({"УСТАНОВИТЬ_ПЕРИОД(01.04.2025, 01.07.2025)"});
  EXPECT_EQ(ShellSettings.JournalOptions.PeriodFirst, EncodeDayNumber(1, 4, 2025));
  EXPECT_EQ(ShellSettings.JournalOptions.PeriodAfter, EncodeDayNumber(1, 7, 2025));
  EXPECT_EQ(PostedCommands, std::vector<std::uint32_t>{50053});
  // A start not before the end fails the run and changes nothing.
  EXPECT_FALSE(RunMayFail({"УСТАНОВИТЬ_ПЕРИОД(01.05.2025, 01.05.2025)"}));
  EXPECT_EQ(ShellSettings.JournalOptions.PeriodFirst, EncodeDayNumber(1, 4, 2025));
  EXPECT_EQ(PostedCommands.size(), 1u);
  // Without period closing the closed-period date is day 0.
  ShellSettings.ProgramOptions.OptionFlags &= ~kOptionClosedPeriod;
  EXPECT_EQ(Value("ДАТА_ПЕРИОДА < 01.01.2000"), yes);

  BoxWindows = savedWindows;
  ShellSettings = saved;
}

TEST_F(ScriptAccounts, CodesRequisitesDataFilesAndAccountWindows) {
  for (const char* code : {"50", "60", "60/1", "61"}) AddAccount(code, "Счет");
  AddTransaction({{"50", "60/1"}, {"60", "50"}});
  const std::string yes = Text(TextLogicalTrue), no = Text(TextLogicalFalse);

  // The code and the codes below it change in every posting.
  EXPECT_EQ(Value("ЗАМЕНИТЬ_КОД_СЧЕТА(\"60\", \"61\")"), yes);
  EXPECT_EQ(PostingRows(), (std::vector<std::string>{"50|61/1", "61|50"}));
  EXPECT_EQ(Value("ЗАМЕНИТЬ_КОД_СЧЕТА(\"50\", \"50\")"), yes);

  // Requisites and definitions go by name; an unknown name is no error.
  ASSERT_TRUE(data_set_side::SetRequisite(A("БАНК"), A("Сбер"), ""));
  ASSERT_TRUE(data_set_side::SetRequisite(A("ИНН"), "7701", ""));
  Run({"УДАЛИТЬ_РЕКВИЗИТ(\"БАНК\")", "УДАЛИТЬ_РЕКВИЗИТ(\"НЕТ_ТАКОГО\")", "УДАЛИТЬ_ОПРЕДЕЛЕНИЕ(\"НЕТ\")"});
  EXPECT_EQ(data_set_side::RequisiteText(A("БАНК")), "<none>");
  EXPECT_EQ(data_set_side::RequisiteText(A("ИНН")), "7701");

  // Files without a question: the chart to a DBF table (a TXT name becomes
  // DBF) and back; requisites to their exchange file and back.
  Run({"СОХРАНИТЬ_ДАННЫЕ(\"" + folder_ + "\\CHART.TXT\", ИСТИНА)",
       "СОХРАНИТЬ_ДАННЫЕ(\"" + folder_ + "\\NAMES.REK\")"});
  EXPECT_NE(GetFileAttributesA((folder_ + "\\CHART.DBF").c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(data_set_side::SetRequisite(A("ИНН"), "9999", ""));
  TAccountRecord extra("70", 2, "extra");
  ASSERT_EQ(chart_->AppendRecord(&extra), kInsertOk);
  users_->CurrentUser->UserFlags |= 0x4;  // a load empties the journal: the user may
  Run({"ЗАГРУЗИТЬ_ДАННЫЕ(\"" + folder_ + "\\CHART.DBF\", ИСТИНА)",
       "ЗАГРУЗИТЬ_ДАННЫЕ(\"" + folder_ + "\\NAMES.REK\")"});
  EXPECT_FALSE(Has("70"));
  EXPECT_TRUE(Has("60/1"));
  EXPECT_EQ(data_set_side::RequisiteText(A("ИНН")), "7701");
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];

  // The account's window: the run hands the code and the kind on.
  static std::string asked;
  BuiltinHost.OpenAccountWindow = [](TRootObject*, const ShortStr& code, std::string_view letter) {
    asked = code.Str() + ":" + std::string(letter);
    return code.View() == "50";
  };
  EXPECT_EQ(Value("ОКНО_СЧЕТА(\"50\", \"жур\")"), yes);
  EXPECT_EQ(asked, "50:" + A("жур"));
  EXPECT_EQ(Value("ОКНО_СЧЕТА(\"99\", \"\")"), no);
}

// ---- filters and stored names ----

TEST_F(ScriptAccounts, FilterSwitchesAndStoredNames) {
  const std::string yes = Text(TextLogicalTrue), no = Text(TextLogicalFalse);
  // The journal is refreshed once for two switches on in a row.
  data_set_side::UsePostingFilter(0);
  const int32_t rebuilds = journal_->Rebuilds;
  Run({"ФИЛЬТР_ЖУРНАЛА_ВКЛ", "ФИЛЬТР_ЖУРНАЛА_ВКЛ"});
  EXPECT_EQ(journal_->Rebuilds, rebuilds + 1);
  EXPECT_EQ(Value("ФИЛЬТР_ЖУРНАЛА_ВКЛЮЧЕН"), yes);
  Run({"ФИЛЬТР_ЖУРНАЛА_ВЫКЛ"});
  EXPECT_EQ(Value("ФИЛЬТР_ЖУРНАЛА_ВКЛЮЧЕН"), no);
  EXPECT_EQ(journal_->Rebuilds, rebuilds + 2);
  data_set_side::RestoreConfigObjects();

  Run({"ФИЛЬТР_СЧЕТОВ_ВКЛ"});
  EXPECT_EQ(Value("ФИЛЬТР_СЧЕТОВ_ВКЛЮЧЕН"), yes);
  Run({"ФИЛЬТР_СЧЕТОВ_ВЫКЛ"});
  EXPECT_EQ(Value("ФИЛЬТР_СЧЕТОВ_ВКЛЮЧЕН"), no);

  // A requisite takes strings only; a definition keeps its value's type,
  // and a string reads back as it was, quotes inside included.
  Run({"УСТАНОВИТЬ_РЕКВИЗИТ(\"BANK\", \"банк\", \"Сбер\")",
       "УСТАНОВИТЬ_ОПРЕДЕЛЕНИЕ(\"DDAY\", \"\", 15.03.2025)",
       "УСТАНОВИТЬ_ОПРЕДЕЛЕНИЕ(\"QTEXT\", \"\", \"a \" + СИМВОЛ(34) + \"b\" + СИМВОЛ(34) + \" c\")"});
  EXPECT_EQ(data_set_side::RequisiteText("BANK"), A("Сбер"));
  EXPECT_EQ(Value("РЕКВИЗИТ_ЕСТЬ(\"BANK\")"), yes);
  EXPECT_EQ(Value("РЕКВИЗИТ_ЕСТЬ(\"DDAY\")"), no);
  EXPECT_EQ(Value("ОПРЕДЕЛЕНИЕ_ЕСТЬ(\"DDAY\")"), yes);
  EXPECT_EQ(Value("QTEXT"), "a \"b\" c");
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];

  const struct {
    const char* Line;
    std::uint16_t Text;
  } failures[] = {
      {"УСТАНОВИТЬ_РЕКВИЗИТ(\"\", \"\", \"x\")", TextEmptyRequisiteName},
      {"УСТАНОВИТЬ_ОПРЕДЕЛЕНИЕ(\"\", \"\", 1)", TextEmptyDefinitionName},
      {"ФИЛЬТР_ЖУРНАЛА_ВКЛ", TextNoPostingFilter},
  };
  // Without the program's posting filter the switch fails.
  data_set_side::UsePostingFilter(-1);
  for (const auto& f : failures) {
    ClearScriptMessages();
    EXPECT_FALSE(RunMayFail({f.Line})) << f.Line;
    bool told = false;
    for (const TScriptMessage* message : ScriptMessages().Messages)
      told = told || std::string(message->Text).find(Text(f.Text)) != std::string::npos;
    EXPECT_TRUE(told) << f.Line;
  }
  data_set_side::RestoreConfigObjects();
  EXPECT_FALSE(RunMayFail({"УСТАНОВИТЬ_РЕКВИЗИТ(\"NUM\", \"\", 5)"}));
  EXPECT_EQ(Value("РЕКВИЗИТ_ЕСТЬ(\"NUM\")"), no);
}

// A posting of another date saves the pending transaction through the
// transaction dialog first: OK writes it as the script built it (the
// dialog counts a new transaction with postings as changed); the last one
// goes to the dialog at the run's end.
TEST_F(ScriptAccounts, ANewDateSavesThePendingTransactionThroughTheDialog) {
  AddAccount("50", "Касса");
  AddAccount("60", "Поставщики");
  int shown = 0;
  TransactionDialogShownHook = [&](TDialog& dialog) {
    ++shown;
    PressOk(dialog);
  };
  Run({"ДОБАВИТЬ_ПРОВОДКУ(\"50\", \"60\", 12.34, 01.03.2025)",
       "ДОБАВИТЬ_ПРОВОДКУ(\"60\", \"50\", 5, 02.03.2025)"});
  TransactionDialogShownHook = nullptr;
  // The first when the second names another date, the second at the run's
  // end: both through the dialog.
  EXPECT_EQ(shown, 2);
  const auto first = Saved(EncodeDayNumber(1, 3, 2025));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].Postings, (std::vector<TSavedPosting>{{"50", "60", 1234}}));
  const auto second = Saved(EncodeDayNumber(2, 3, 2025));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].Postings, (std::vector<TSavedPosting>{{"60", "50", 500}}));
}

namespace {

std::string LibraryFolderForRun;
void LibraryFolderOfRun(ShortStr& out) { out.Assign(LibraryFolderForRun); }

}  // namespace

// A library routine called between two postings of a text run directly
// shares the run's pending transaction: both postings reach the journal in
// the one transaction the dialog saves at the run's end.
TEST_F(ScriptAccounts, ALibraryCallBetweenPostingsOfADirectRunKeepsThePendingTransaction) {
  AddAccount("50", "Касса");
  AddAccount("60", "Поставщики");
  std::string library;
  for (const char* line : {"ПРОЦЕДУРА ЧИСЛО: Два", "  Два = 2", "КОНЕЦ_ПРОЦЕДУРЫ"}) {
    std::string ansi = A(line);
    CharToOemBuffA(ansi.data(), ansi.data(), DWORD(ansi.size()));
    library += ansi + "\r\n";
  }
  WriteText(folder_ + "\\UTIL.LVL", library);
  LibraryFolderForRun = folder_;
  ScriptHost.LibraryPath = LibraryFolderOfRun;
  InstallScriptRunServices();
  int shown = 0;
  TransactionDialogShownHook = [&](TDialog& dialog) {
    ++shown;
    PressOk(dialog);
  };
  ValueBuffer value;
  ValueType type = TypeNone;
  const bool ran = RunInterpreterText(
      nullptr,
      ShortStr(A("ДОБАВИТЬ_ПРОВОДКУ(\"50\", \"60\", 1, 01.03.2025); ИМПОРТ(\"UTIL\"); n = Два; "
                 "ДОБАВИТЬ_ПРОВОДКУ(\"60\", \"50\", n, 01.03.2025)")),
      value, false, type);
  TransactionDialogShownHook = nullptr;
  ASSERT_TRUE(ran) << (ScriptMessages().Messages.empty() ? "" : ScriptMessages().Messages[0]->TextView());
  EXPECT_EQ(shown, 1);
  const auto saved = Saved(EncodeDayNumber(1, 3, 2025));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Postings, (std::vector<TSavedPosting>{{"50", "60", 100}, {"60", "50", 200}}));
}

namespace {

// Event IDs that run out after a number of them: the store of whatever
// needs one more fails.
int IdsLeft = 0;
std::int32_t ScarceIds(const ShortStr& table, std::int32_t count) {
  if (IdsLeft <= 0) return 0;
  --IdsLeft;
  return CountIds(table, count);
}

}  // namespace

// The transaction a script built, saved through the dialog with the
// built-ins' dialog flag 0: OK stores it and the answer is that 0;
// save-and-new stores it too and sets the answer; a store that fails ends the dialog
// with the run-time error 22157 and nothing of the transaction written,
// whether no ID or only the first was to be had; cancel drops it.
TEST_F(ScriptAccounts, TheDialogSaveRecordsItsAnswerAndReportsAFailedStore) {
  AddAccount("50", "Касса");
  AddAccount("60", "Поставщики");
  TScriptModule* module = CreateScriptModule(nullptr, A("Продажа товара покупателю"), ModuleKindProgram, nullptr);
  ASSERT_NE(module, nullptr);
  std::uint8_t* stop = GetStopBlock(module);
  ASSERT_NE(stop, nullptr);
  const DayNumber day = EncodeDayNumber(3, 3, 2025);
  auto save = [&](Money sum) {
    auto* transaction = new TTransactionRecord(day);
    AddPosting(*transaction, "50", "60", sum);
    TRootObject* pending = transaction;
    std::memcpy(stop + PendingTransactionAt, &pending, sizeof pending);
    stop[StatusByte1] = stop[StatusByte2] = 0;
    ScriptSaveTransaction(module, false, false, true);
    TRootObject* left = nullptr;
    std::memcpy(&left, stop + PendingTransactionAt, sizeof left);
    EXPECT_EQ(left, nullptr) << "the pending transaction ends with the save";
  };
  static std::uint16_t press;
  TransactionDialogShownHook = [](TDialog& dialog) {
    TDialogButton* button = dialog.BarButtonWithCommand(press);
    ASSERT_NE(button, nullptr) << press;
    PostMessageA(button->HWnd, BM_CLICK, 0, 0);
  };

  press = IDOK;
  save(100);
  EXPECT_EQ(stop[StatusByte2], 1);
  EXPECT_EQ(stop[OutcomeByte], 0);
  press = cmTransactionSaveAndNew;
  save(200);
  EXPECT_EQ(stop[StatusByte2], 1);
  EXPECT_EQ(stop[OutcomeByte], 1);
  press = IDOK;  // the built-ins' flag 0 goes in again: a plain OK clears it
  save(300);
  EXPECT_EQ(stop[OutcomeByte], 0);
  stop[OutcomeByte] = 0;
  press = IDCANCEL;
  save(400);
  EXPECT_EQ(stop[StatusByte2], 0);
  EXPECT_EQ(stop[OutcomeByte], 0);
  ASSERT_EQ(Saved(day).size(), 3u);
  EXPECT_EQ(Saved(day)[1].Postings, (std::vector<TSavedPosting>{{"50", "60", 200}}));
  // The automatic number from the module's name.
  EXPECT_EQ(Saved(day)[0].Document, A("птп"));

  for (int ids : {0, 1}) {
    const std::vector<std::string> rowsBefore = PostingRows();
    ClearScriptMessages();
    Boxes.clear();
    IdsLeft = ids;
    TableIdServices.AllocateEventId = &ScarceIds;
    press = IDOK;
    save(500);
    TableIdServices.AllocateEventId = &CountIds;
    EXPECT_EQ(stop[StatusByte2], 0) << ids;
    bool told = false;
    for (const std::string& box : Boxes) told = told || box.find(Text(22157)) != std::string::npos;
    for (const TScriptMessage* message : ScriptMessages().Messages)
      told = told || std::string(message->Text).find(Text(22157)) != std::string::npos;
    EXPECT_TRUE(told) << ids;
    EXPECT_EQ(Saved(day).size(), 3u) << ids;
    EXPECT_EQ(PostingRows(), rowsBefore) << ids;
  }
  TransactionDialogShownHook = nullptr;
  DisposeObject(module);
}

TEST_F(ScriptSystemServices, DocumentBuiltInsReachTheRunsBlankAndFindOtherBlanks) {
  EXPECT_EQ(DocumentOperations.EditLine, &DocumentEditLine);
  EXPECT_EQ(DocumentOperations.InsertBlock, &DocumentInsertBlock);
  EXPECT_EQ(DocumentOperations.Export, &DocumentExport);
  EXPECT_EQ(DocumentOperations.FireEvent, &DocumentFireEvent);
  EXPECT_EQ(DocumentOperations.ViewerCommand, &DocumentViewerCommand);
  EXPECT_NE(OfficeExportHooks.NewSubstitutions, nullptr);
  EXPECT_NE(OfficeExportHooks.FillTemplate, nullptr);
  EXPECT_NE(OfficeExportHooks.ExportChart, nullptr);
  EXPECT_EQ(ScriptDialogControlFactory, &CreateScriptDialogControl);
  ASSERT_NE(DocumentOperations.FindBlankFile, nullptr);
  const std::string blank = folder_ + "\\OTHER.BLW";
  std::ofstream(blank) << "x";
  EXPECT_EQ(DocumentOperations.FindBlankFile(ShortStr(blank)).Str(), blank);
  EXPECT_EQ(DocumentOperations.FindBlankFile(ShortStr(folder_ + "\\NONE.BLW")).Str(), "");
}

// A blank file's name as a system list gives the blank's eleven texts (the
// blank list's description of it); other names are not the blank list's.
TEST_F(ScriptSystemServices, ABlankFilesNameListsTheBlanksTexts) {
  const std::string blank = folder_ + "\\FORM.BLW";
  ASSERT_TRUE(NewBlankFileNamed(blank));
  std::vector<std::string> lines;
  ASSERT_TRUE(GetSystemList(nullptr, ShortStr(blank), lines));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[2], A("Без имени"));
  EXPECT_EQ(lines[4], A("Временный раздел"));
  EXPECT_EQ(lines[6], "FORM.BAR");
  lines.clear();
  EXPECT_FALSE(GetSystemList(nullptr, ShortStr(folder_ + "\\NONE.BLW"), lines));
  EXPECT_TRUE(lines.empty());
}

TEST_F(ScriptSystemServices, EnvironmentValuesNameTheProgramsFoldersAndBatchTotals) {
  const TBatchCounts saved = BatchTotals;
  BatchTotals = {};
  BatchTotals.Success = 4;
  BatchTotals.Errors = 1;
  BatchTotals.Skipped = 2;
  EXPECT_EQ(Run({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(ПАРАМЕТР(\" Batch_Success \"))",
                 "t.ДОБАВИТЬ(ПАРАМЕТР(\"batch_errors\"))", "t.ДОБАВИТЬ(ПАРАМЕТР(\"BATCH_SKIP\"))",
                 "t.ОТДАТЬ_СПИСОК(\"&out\")"}),
            (std::vector<std::string>{"4", "1", "2"}));
  BatchTotals = saved;

  // The folders as "deploy.ini" in the start folder and the "CFG:" switch
  // give them: the common folder, the blank images under it when its mode
  // says so, and the configuration file's full path.
  const TFolderSettings folders = Folders;
  WriteText(folder_ + "\\deploy.ini",
            "[Folders]\r\nCommon=" + folder_ + "\\COMMON\r\nBlankImages=IMAGES\r\n"
            "[Relative]\r\nBlankImages=Common\r\n");
  Folders.StartFolder = ShortStr(folder_);
  ReadDeployIni();
  SetConfigFileName(ShortStr(folder_ + "\\MY"));
  EXPECT_EQ(EnvironmentValue(nullptr, ShortStr("common_path")).Str(), folder_ + "\\COMMON");
  EXPECT_EQ(EnvironmentValue(nullptr, ShortStr(" Blanks_Images_Path ")).Str(), folder_ + "\\COMMON\\IMAGES");
  EXPECT_EQ(EnvironmentValue(nullptr, ShortStr("cfg_path")).Str(), folder_ + "\\MY.CFG");
  // Without a common folder: the start folder; the images in the current
  // folder; without the switch the edition's default file there.
  WriteText(folder_ + "\\deploy.ini", "[Folders]\r\nBlankImages=\r\n");
  ReadDeployIni();
  SetConfigFileName(ShortStr());
  EXPECT_EQ(EnvironmentValue(nullptr, ShortStr("common_path")).Str(), folder_);
  EXPECT_EQ(EnvironmentValue(nullptr, ShortStr("blanks_images_path")).Str(), CurrentFolder());
  EXPECT_EQ(EnvironmentValue(nullptr, ShortStr("cfg_path")).Str(), CurrentFolder() + "\\DERE8.CFG");
  Folders = folders;
}

TEST_F(ScriptSystemServices, ScriptsCopyListAndDeleteFoldersThroughThePlugin) {
  ASSERT_TRUE(LoadEnvPluginFrom(PluginFileName(), kEnvPluginInterface));
  const std::string source = folder_ + "\\src", copy = folder_ + "\\copy";
  CreateDirectoryA(source.c_str(), nullptr);
  WriteText(source + "\\a.txt", "12345");
  WriteText(source + "\\b.dat", "x");
  WriteText(source + "\\" + std::string(200, 'n') + ".txt", "");
  const std::string s = "\"" + source + "\"", c = "\"" + copy + "\"";
  const std::vector<std::string> out = Run({
      "ОБЪЕКТ(t, ТИП_СТРОКИ)", "ОБЪЕКТ(r, ТИП_СТРОКИ)",
      "r.ДОБАВИТЬ(В_СТРОКУ(КОПИРОВАТЬ_ПАПКУ(" + s + ", " + c + ")))",
      "r.ДОБАВИТЬ(В_СТРОКУ(СОДЕРЖИМОЕ_ПАПКИ(" + c + ", \"*.txt\", t)))", "r.ДОБАВИТЬ(В_СТРОКУ(t.ВСЕГО))",
      "r.ДОБАВИТЬ(В_СТРОКУ(СОДЕРЖИМОЕ_ПАПКИ(" + c + ", \"*.none\", t)))", "r.ДОБАВИТЬ(В_СТРОКУ(t.ВСЕГО))",
      "r.ДОБАВИТЬ(В_СТРОКУ(АТРИБУТЫ_ФАЙЛА(\"" + copy + "\\a.txt\", t, \"size;readonly\")))",
      "r.ДОБАВИТЬ(t.ТЕКСТ_СТРОКИ(1))", "r.ДОБАВИТЬ(t.ТЕКСТ_СТРОКИ(2))",
      "r.ДОБАВИТЬ(В_СТРОКУ(СООТВЕТСТВУЕТ_МАСКЕ(\"Report.TXT\", \"*.txt\")))",
      "r.ДОБАВИТЬ(В_СТРОКУ(СООТВЕТСТВУЕТ_МАСКЕ(\"Report.doc\", \"r?port.*x\")))",
      "r.ДОБАВИТЬ(В_СТРОКУ(УДАЛИТЬ_ПАПКУ(" + c + ")))", "r.ОТДАТЬ_СПИСОК(\"&out\")"});
  UnloadEnvPlugin();
  const std::string yes = Text(17042), no = Text(17043);
  EXPECT_EQ(out, (std::vector<std::string>{yes, yes, "2", no, "0", yes, "size=5", "readonly=0", yes, no, yes}));
  EXPECT_EQ(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES);
}
