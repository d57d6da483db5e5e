// The dialogs of the report windows and of the database check, measured as
// the label-fit sweep measures the menus' dialogs: the chart of accounts'
// choice of what it shows and its copying of a group, the export of a table
// over DDE, the chart chooser, a chart's series and style, requisites and
// definitions, the users and a user, a script's posting, the questions of
// the database check (each problem list, the repair of chosen rows of each
// kind, another replacement character), the print job's progress window
// and the deferred notices; with the pickers of each pressed in turn.
//
// The users' own dialog opens through its function: in the program the
// settings page hosts the users window. Left out: TTaggedRecordDialog and
// TLinkRecordDialog, which the program never opens as windows (their pages
// only edit rows in place, in their table views).
#include <memory>

#include "accounting/chart_of_accounts.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "app/database_opening.h"
#include "core/day_number.h"
#include "label_fit_sweep.h"
#include "reports/chart_definitions.h"
#include "reports/chart_item_dialog.h"
#include "reports/chart_list_view.h"
#include "reports/chart_of_accounts_view.h"
#include "reports/chart_style_dialog.h"
#include "reports/dde_export.h"
#include "reports/named_value_view.h"
#include "reports/posting_dialog.h"
#include "reports/print_job.h"
#include "reports/repair_choice_windows.h"
#include "reports/repair_problem_windows.h"
#include "reports/users_window.h"
#include "ui/notice_queue.h"

namespace label_fit_reports {

constexpr std::initializer_list<const char*> kReportsDialogs = {
    "Что показывать", "Копирование группы счетов", "Экспорт в электронную таблицу", "Выбор графика",
    "Новый ряд", "Ряд графика", "Стиль диаграммы", "Реквизит", "Новый реквизит", "Определение",
    "Новое определение", "Пользователи", "Новый пользователь", "Изменение пользователя", "Изменение проводки",
    "Недопустимые символы в кодах счетов", "Нет счетов верхних уровней", "Проводки по несуществующим счетам",
    "Проводки по групповым счетам", "Проводки, не согласованные с операциями", "Исправление счетов",
    "Исправление проводок", "Проверка проводок", "Такой счёт уже есть", "Печать", "Предупреждение"};
// And the account choosers behind the pickers of the copying and the posting.
constexpr size_t kReportsLeast = 28;

// The window of ours with the title, shown beside the main window.
struct TOwnWindowSearch {
  std::string Title;
  HWND Found = nullptr;
};
BOOL CALLBACK IsOwnWindowTitled(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<TOwnWindowSearch*>(data);
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  if (search->Title != text || !dynamic_cast<TDialog*>(WindowObjectFromHandle(window))) return TRUE;
  search->Found = window;
  return FALSE;
}
HWND ReportsOwnWindow(const std::string& title) {
  TOwnWindowSearch search{title};
  EnumThreadWindows(GetCurrentThreadId(), &IsOwnWindowTitled, LPARAM(&search));
  return search.Found;
}

// The chart of accounts' window (its command), its choice of what it
// shows, the copying of a group (its command on a group's row, a group
// added to the test's chart) and the export of its table over DDE, as the
// report windows start it.
void ChartOfAccountsSteps(HWND main) {
  Catcher::Step("the chart of accounts");
  ASSERT_NE(PlScetTable, nullptr);
  for (const auto& [code, flags] : {std::pair{"41", kAccountGroup | 1}, std::pair{"41/1", 1}}) {
    TAccountRecord account(code, uint16_t(flags), A("Товары"));
    PlScetTable->AppendRecord(&account);
  }
  SendMessageA(main, WM_COMMAND, 13501, 0);
  DrainMessages();
  auto* chart = dynamic_cast<TChartOfAccountsView*>(WindowObjectFromHandle(GetFocus()));
  ASSERT_NE(chart, nullptr);
  ChooseSelectionMode(chart);
  int group = -1;
  for (int row = 0; row < chart->RowCount() && group < 0; ++row)
    if (const TAccountRow* account = chart->RowAt(row); account && account->Group) group = row;
  EXPECT_GE(group, 0) << "the demo chart has a group account";
  if (group >= 0) {
    TableViewGoTo(chart, chart->CurColumn, group);
    SendMessageA(chart->HWnd, WM_COMMAND, 13504, 0);
  }
  DdeExportTable(chart, true);
  CloseDocumentWindows(main);
}

// The chooser of the charts (with one chart defined), a new and a stored
// series of a chart and the chart's style.
void ChartSteps(TWindowBase* owner) {
  Catcher::Step("the charts");
  TChartDefinitionList& list = ChartDefinitions();
  const bool modified = list.Modified;
  auto definition = std::make_shared<TChartDefinition>(A("Выручка"), false, false);
  definition->Items.push_back({A("Касса"), "1", TChartItem::kAlways});
  const bool inserted = list.Insert(definition);
  RunChartChooser();
  if (inserted) list.Remove(definition.get());
  list.Modified = modified;
  RunChartItemDialog(owner, *definition, nullptr);
  RunChartItemDialog(owner, *definition, &definition->Items.front());
  TChartStyleRecord style;
  RunChartStyleDialog(owner, style);
}

// A requisite and a definition, new and stored (whose name stays).
void NamedValueSteps(TWindowBase* owner) {
  Catcher::Step("the requisites and definitions");
  for (const bool requisites : {true, false})
    for (const bool newRecord : {true, false}) {
      TNamedValueBuffer buffer{ShortStr("NDS"), ShortStr(A("Ставка налога")), ShortStr("20")};
      NamedValueDialog(owner, requisites, newRecord, !newRecord, false, buffer);
    }
}

// The users in their own dialog: from it a new user and the current one.
void UsersSteps(TWindowBase* owner) {
  Catcher::Step("the users");
  static bool hostShown;
  hostShown = false;
  UsersDialogShownHook = [](TDialog& dialog) {
    if (hostShown) return;  // a user's dialog
    hostShown = true;
    TUsersView* users = nullptr;
    std::function<void(HWND)> find = [&](HWND parent) {
      for (HWND child = GetWindow(parent, GW_CHILD); child && !users; child = GetWindow(child, GW_HWNDNEXT)) {
        users = dynamic_cast<TUsersView*>(WindowObjectFromHandle(child));
        if (!users) find(child);
      }
    };
    find(dialog.HWnd);
    EXPECT_NE(users, nullptr);
    if (!users) return;
    users->AddUser();
    users->EditUser();
  };
  RunUsersDialog(owner, ProgramDatabase());
  UsersDialogShownHook = nullptr;
}

// The questions of the database check: each problem list, the repair of
// one or more chosen rows of each kind, another replacement character.
void RepairSteps(TWindowBase* owner) {
  Catcher::Step("the database check");
  ASSERT_TRUE(PlScetTable && PlOstTable && HozOpTable);
  TRepairTables tables{*PlScetTable, *PlOstTable, *HozOpTable};
  const DayNumber day = EncodeDayNumber(5, 11, 2026);
  for (const TProblemList list : {TProblemList::Characters, TProblemList::MissingParents,
                                  TProblemList::MissingAccounts, TProblemList::GroupAccounts, TProblemList::Runs}) {
    TAccountProblems accounts{{ShortStr("60 /1"), 0, 1, 0}, {ShortStr("71*2"), 1, 2, 0}};
    TPostingProblems postings{{ShortStr("51"), ShortStr("99"), 1, kProblemCredit},
                              {ShortStr("98"), ShortStr("99"), 2, kProblemDebit | kProblemCredit}};
    TTransactionRuns runs{{day, 0, 2, 1, -1, 0}};
    RunProblemWindow(owner, tables, list, accounts, postings, runs);
  }
  const TPostingProblem posting{ShortStr("51"), ShortStr("99"), 1, kProblemCredit};
  struct TCase {
    TProblemList List;
    size_t Count;
  };
  for (const TCase& c : {TCase{TProblemList::Characters, 1}, TCase{TProblemList::MissingParents, 2},
                         TCase{TProblemList::MissingAccounts, 1}, TCase{TProblemList::GroupAccounts, 2},
                         TCase{TProblemList::Runs, 1}, TCase{TProblemList::Runs, 2}}) {
    TRepairRows rows{c.List};
    rows.Count = c.Count;
    rows.FirstCode = "60 /1";
    rows.First = &posting;
    rows.TransactionExists = c.Count == 1;
    rows.RunStatus = RepairText(18031);
    rows.RunPostings = {{"1 250,00", "51", "99"}, {"300,00", "51", "60"}};
    TRepairChoice choice;
    AskRepairChoice(owner, rows, choice);
  }
  char replacement = 'Z';
  AskOtherReplacement("60Z1", "60Z1", replacement);
}

// The print job's progress window, a window of its own that the job
// closes: closed here once measured.
void PrintSteps(TWindowBase* owner) {
  Catcher::Step("the print job's progress");
  TPrintJob job;
  job.CreateAbortWindow(owner, A("Журнал операций"), 3, nullptr);
  HWND progress = ReportsOwnWindow(LoadResString(kTextPrintTitle).Str());
  ASSERT_NE(progress, nullptr);
  auto* window = dynamic_cast<TDialog*>(WindowObjectFromHandle(progress));
  DisposeObject(window);
}

void ReportsSteps(HWND main) {
  TWindowBase* owner = WindowObjectFromHandle(main);
  Catcher::EachWindow = true;
  Catcher::Deeper = true;
  TModalDeadline limit(120000);
  ChartOfAccountsSteps(main);
  ChartSteps(owner);
  NamedValueSteps(owner);
  UsersSteps(owner);
  Catcher::Step("a script's posting");
  TPostingRecord posting("50", "60", 125000, 0);
  EditPostingRecord(owner, posting);
  RepairSteps(owner);
  PrintSteps(owner);
  Catcher::Step("the deferred notices");
  QueueNotice(A("Файл обмена прочитан не полностью: 3 строки пропущены."));
  QueueNotice(A("Счёт 60/1 не найден в плане счетов."));
  ShowQueuedNotices(owner);
  EXPECT_FALSE(TModalDeadline::Passed());
  Catcher::Deeper = false;
  Catcher::EachWindow = false;
}

}  // namespace label_fit_reports

TEST_F(LabelFitSweep, EveryLabelOfReportsDialogsFitsInTheDefaultFont) {
  using namespace label_fit_reports;
  Measure(false, [&] { ReportsSteps(main); }, kReportsDialogs, kReportsLeast);
}
TEST_F(LabelFitSweep, EveryLabelOfReportsDialogsFitsInALargeBoldFont) {
  using namespace label_fit_reports;
  Measure(true, [&] { ReportsSteps(main); }, kReportsDialogs, kReportsLeast);
}
