// The database check: the repair window, the run of its six steps and the
// problem windows.
#include "reports/data_repair_window.h"

#include <windows.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "accounting/chart_of_accounts.h"
#include "accounting/chart_operations.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "core/buf_file_stream.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_file_stream.h"
#include "core/text_ops.h"
#include "db/database_services.h"
#include "db/engine/table_structure.h"
#include "db/tables/event_ids.h"
#include "db/tables/table_backup.h"
#include "db/tables/table_id_checks.h"
#include "db/tables/table_file_locks.h"
#include "script/runtime/diagnostics_logs.h"
#include "ui/dialog.h"
#include "ui/grid_controls.h"
#include "ui/waiter.h"

// Checks the chart of accounts, the balances and the journal with its postings, and repairs them
// from a dialog. CheckIntegrityCommand takes the tables, adds write locks, runs the window and
// afterwards reopens the tables for normal use. The start button calls TRepairWindow::Run, which
// takes the steps in order: a check fills the shared problem lists, some repairs are made without
// asking, and the rest goes to a problem window that answers with the number left open. A failed
// check or an open remainder makes the later steps be skipped, so the order of the steps matters.
std::function<void(TDialog&)> RepairWindowShownHook;
std::function<std::uint16_t(TWindowBase*, TRepairTables&, TProblemList, TAccountProblems&, TPostingProblems&,
                            TTransactionRuns&)>
    ProblemWindowHook;

namespace {

enum : std::uint16_t {
  kTextStatusHeading = 18019,
  kTextTitle = 18051,
  kTextStepCaption = 18052,
  kTextStart = 18053,
  kTextRunning = 18059,
  kTextDone = 18060,
  kTextLeft = 18061,
  kTextFailed = 18062,
  kTextNothingFound = 18063,
  kTextSkipped = 18064,
  kTextCheckingJournalIds = 18069,
  kTextCheckingPostingIds = 18070,
  kTextTablesBusy = 18072,
  kTextLogStart = 18078,
  kTextBackupsMade = 18079,
  kTextBlanksFixed = 18080,
  kTextCharactersFound = 18081,
  kTextCodesFixed = 18082,
  kTextNoProblems = 18083,
  kTextGroupsFixed = 18084,
  kTextParentsFound = 18085,
  kTextStructureFixed = 18086,
  kTextStructureSound = 18087,
  kTextMissingStart = 18088,
  kTextMissingFound = 18089,
  kTextPostingsFixed = 18090,
  kTextMissingNone = 18091,
  kTextGroupStart = 18092,
  kTextGroupFound = 18093,
  kTextGroupNone = 18094,
  kTextRunsStart = 18095,
  kTextRunsSameDate = 18096,
  kTextRunsDated = 18097,
  kTextRunsNoneToDate = 18098,
  kTextRunsAgain = 18099,
  kTextRunsLeft = 18100,
  kTextEndLeft = 18101,
  kTextEndStopped = 18102,
  kTextEndClean = 18103,
  kTextLogWhere = 18104,
  kTextNoLog = 18105,
  kTextCheckingAccountIds = 18106,
  kTextIdsStep = 18107,
  kTextBackingUp = 18108,
  kTextLogEnd = 18109,
  kTextPostingLine = 18110,
  kTextRunLine = 18111,
  kTextRunMissing = 18112,
  kTextMakeBackups = 18113,
  kTextBeforeCheck = 18114,
  kTextRenumbered = 18116,
};
constexpr std::uint16_t kCmStart = 14005;
constexpr int kSteps = 6;
// Indexed from 0, as are States and the step argument of Status, so step 6 in the comments below
// is index 5. The order here must match the order in which Run works.
constexpr std::uint16_t kStepNames[kSteps] = {18115, 18054, 18055, 18056, 18057, 18058};

std::string Text(std::uint16_t id) { return RepairText(id); }
std::string TextWith(std::uint16_t id, const std::string& a) { return FormatShort1(LoadResString(id), ShortStr(a)).Str(); }
std::string TextWith(std::uint16_t id, const std::string& a, const std::string& b)
{
    return FormatShort2(LoadResString(id), ShortStr(a), ShortStr(b)).Str();
}
std::string Number(std::size_t n) { return std::to_string(n); }

std::string DateText(DayNumber day) { return RepairDateText(day); }

std::string NowText()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[32];
    // The pattern gives 19 characters and the end mark, which fits the 32 bytes.
    wsprintfA(text, "%02u.%02u.%04u %02u:%02u:%02u", now.wDay, now.wMonth, now.wYear, now.wHour, now.wMinute,
              now.wSecond);
    return text;
}

// The repair log: whole lines; a failed write is ignored.
class TRepairLog {
 public:
  // Stream stays null when no unique name was found or the file could not be created. Run tests it
  // before touching a table; Line tests it again and then does nothing.
  explicit TRepairLog(hBdeDb database)
  {
      ShortStr folder;
      GetDatabaseFolder(database, folder);
      AddBackslash(folder, folder);
      MakeUniqueFileName(ShortStr(folder.Str() + "fix.log"), Name);
      if (!Name.Empty())
          Stream = TTextFileStream::Init(Name, FileModeCreate, false);
  }
  ~TRepairLog() { CloseStream(Stream); }
  TRepairLog(const TRepairLog&) = delete;
  TRepairLog& operator=(const TRepairLog&) = delete;
  void Line(const std::string& text)
  {
      if (Stream)
          Stream->WriteLine(ShortStr(text), true);
  }

  ShortStr Name;
  TTextFileStream* Stream = nullptr;
};

void LogAccounts(TRepairLog& log, const TAccountProblems& list)
{
    for (const TAccountProblem& problem : list)
        log.Line(problem.Code.Str());
}

// Writes a slice of the list, by default all of it. The test is on i - first, not on first +
// count, because the default count of SIZE_MAX would overflow in the sum. With first 3 and count 2
// it writes entries 3 and 4, or fewer when the list ends sooner.
void LogPostings(TRepairLog& log, const TPostingProblems& list, std::size_t first = 0, std::size_t count = SIZE_MAX)
{
    for (std::size_t i = first; i < list.size() && i - first < count; ++i)
        log.Line(TextWith(kTextPostingLine, list[i].Debit.Str(), list[i].Credit.Str()));
}

// Writes one line for each run and below it the run's postings. First and Count are positions in
// the postings list, so runs and postings must come from the same CheckPostings call. A negative
// transaction number is not looked up; it gets the same text as a transaction that is not found.
void LogRuns(TRepairLog& log, THozOpTable& journal, const TTransactionRuns& runs, const TPostingProblems& postings)
{
    for (const TTransactionRun& run : runs) {
        auto transaction = run.TransactionNumber < 0 ? nullptr : journal.FindTransaction(run.TransactionNumber);
        log.Line(transaction ? TextWith(kTextRunLine, Number(std::size_t(run.TransactionNumber)),
                                        DateText(transaction->Date))
                             : Text(kTextRunMissing));
        LogPostings(log, postings, std::size_t(run.First), std::size_t(run.Count));
    }
}

// Returns the number of problems still open, or kProblemCheckFailed. All three lists are passed
// whichever problem list is shown, so the ones that do not belong to it may be empty or hold an
// earlier step's result.
std::uint16_t ShowProblems(TWindowBase* owner, TRepairTables& tables, TProblemList list, TAccountProblems& accounts,
                           TPostingProblems& postings, TTransactionRuns& runs)
{
    if (ProblemWindowHook)
        return ProblemWindowHook(owner, tables, list, accounts, postings, runs);
    return RunProblemWindow(owner, tables, list, accounts, postings, runs);
}

// The dialog with a name and a state field for each step. It works on tables owned by the caller,
// which must outlive it, and Run is called straight from the button handler, so the window has to
// stay alive until Run returns.
class TRepairWindow : public TDialog {
 public:
  TRepairWindow(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                std::uint8_t barKind, TRepairTables* tables)
      : TDialog(parent, templateName, width, height, title, barKind), Tables(*tables)
  {
  }

  TRepairTables& Tables;
  TDisplayField* States[kSteps] = {};
  TButtonGroup* Backup = nullptr;
  // False while Run is working. It turns away a second start and makes CanCancel ask for a stop
  // instead of closing.
  bool Idle = true;

  bool BuildControls() override
  {
      for (int i = 0; i < kSteps; ++i) {
          const int line = 2 + 2 * i;
          auto* name = TDisplayField::Create(this, Text(kStepNames[i]).c_str(), 2, line, 35);
          if (!name || !AddControl(name, Text(kTextStepCaption).c_str()))
              return false;
          States[i] = TDisplayField::Create(this, "", 40, line, 25);
          if (!States[i] || !AddControl(States[i], Text(kTextStatusHeading).c_str()))
              return false;
      }
      Backup = CreateCheckBoxGroup(this, 2, 14, ResTextList({kTextMakeBackups}), Text(kTextBeforeCheck).c_str(), false);
      return Backup && AddControl(Backup, nullptr) &&
             AddBarButton(TildeToAmpersand(LoadResString(kTextStart)).Str().c_str(), kCmStart, 0) &&
             AddStandardButtons(sbCancel);
  }
  void SetupControls() override
  {
      // Backups are ticked when the window opens; bit 0 of the group's data is the box that
      // OnBarButton reads.
      Backup->SetData(1);
      if (RepairWindowShownHook)
          RepairWindowShownHook(*this);
  }
  void OnBarButton(std::uint16_t& command) override
  {
      if (command != kCmStart)
          return;
      // The start command is used up here, also when a run is already under way; other commands
      // leave the handler unchanged.
      command = 0;
      if (!Idle)
          return;
      Idle = false;
      EnableBarButton(kCmStart, false);
      EnableWindow(Backup->HWnd, FALSE);
      Run((Backup->GetData() & 1) != 0);
      Idle = true;
      // A stop asked for during this run must not outlive it, or the next start in the same window
      // would end before its second step.
      ClearRepairCancel();
      EnableBarButton(kCmStart, true);
      EnableWindow(Backup->HWnd, TRUE);
  }
  // A close asked for during the run stops it before its next step.
  bool CanCancel() override
  {
      if (Idle)
          return TDialog::CanCancel();
      // The request is only noted here. Run looks at it between steps, so a step that has begun
      // goes on to its end, and the false keeps the window open for it.
      RequestRepairCancel();
      return false;
  }
  void Status(int step, const std::string& text)
  {
      if (States[step])
          States[step]->SetText(text.c_str());
  }

  bool Run(bool withBackups);
};

// Runs all steps and writes the log. False means that nothing was checked, because the log could
// not be created or a table could not be locked. True means only that the run reached its end:
// problems may remain, a check may have failed or the user may have stopped it.
bool TRepairWindow::Run(bool withBackups)
{
    TPlScetTable& chart = Tables.Chart;
    TPlOstTable& balances = Tables.Balances;
    THozOpTable& journal = Tables.Journal;
    TRepairLog log(journal.Database);
    if (!log.Stream) {
        ShowInfoBox(this, Text(kTextNoLog));
        return false;
    }
    log.Line(TextWith(kTextLogStart, NowText()));
    for (int i = 0; i < kSteps; ++i)
        Status(i, "");
    if (withBackups) {
        TWaiter* waiter = ShowWaiter(0, kTextBackingUp, 0);
        for (TDbTable* table : {static_cast<TDbTable*>(&journal), static_cast<TDbTable*>(journal.Postings.get()),
                                static_cast<TDbTable*>(&chart), static_cast<TDbTable*>(&balances)})
            BackupTable(*table);
        DisposeObject(waiter);
        log.Line(Text(kTextBackupsMade));
    }
    // The postings as well: on the server these table locks are all that
    // keeps the other work places' changes out of the run.
    TDbTable* locked[] = {&chart, &balances, &journal, journal.Postings.get()};
    constexpr int kLocked = int(std::size(locked));
    int lockCount = 0;
    // Stops at the first table that refuses, and unlock releases just the ones counted. If the
    // journal refuses, lockCount is 2 and only the chart and the balances are unlocked. Nothing
    // releases the locks by itself: a new early return below this point has to call unlock.
    while (lockCount < kLocked && locked[lockCount]->LockTable(false))
        ++lockCount;
    auto unlock = [&] {
        for (int i = 0; i < lockCount; ++i)
            locked[i]->UnlockTable();
    };
    if (lockCount < kLocked) {
        unlock();
        ShowInfoBox(this, Text(kTextTablesBusy));
        return false;
    }
    EmptyEventTable();

    // left is the number of problems still open and blocks the later steps once it is not 0. found
    // is the count from the latest step that found something, kept even when those problems were
    // then fixed; the closing message of a stopped run uses it.
    std::size_t left = 0, found = 0;
    bool failed = false;
    auto stopped = [&] { return RepairCancelRequested(); };
    // Also writes the skipped status, so it is asked last in each condition: after a stop or a
    // failed renumbering the later steps keep an empty status. Step 2 does not ask it, since
    // before that step left can only come from notRenumbered, which is tested there directly.
    auto blocked = [&](int step) {
        if (left == 0 && !failed)
            return false;
        Status(step, Text(kTextSkipped));
        return true;
    };
    // The answer of a problem window.
    auto answered = [&](int step, std::uint16_t open, std::uint16_t doneText) {
        // The failure value must be tested before the number is used, or it would be reported as a
        // count of open problems.
        if (open == kProblemCheckFailed) {
            Status(step, Text(kTextFailed));
            failed = true;
        } else if (open == 0) {
            Status(step, Text(kTextDone));
            log.Line(Text(doneText));
        } else {
            Status(step, TextWith(kTextLeft, Number(open)));
            log.Line(TextWith(kTextLeft, Number(open)));
            left = open;
        }
    };
    auto checkFailed = [&](int step) {
        Status(step, Text(kTextFailed));
        failed = true;
    };

    // 1: IDs.
    Status(0, Text(kTextRunning));
    log.Line(Text(kTextIdsStep));
    std::uint16_t renumbered = 0, notRenumbered = 0;
    const std::pair<TDbTable*, std::uint16_t> idTables[] = {{&journal, kTextCheckingJournalIds},
                                                            {journal.Postings.get(), kTextCheckingPostingIds},
                                                            {&chart, kTextCheckingAccountIds},
                                                            {&balances, kTextCheckingAccountIds}};
    for (const auto& [table, waiterText] : idTables) {
        TWaiter* waiter = ShowWaiter(0, waiterText, 0);
        // Only the renumbering receives the two counters, so they speak for the tables without
        // HasAutoIncrement. Both calls write their findings straight to the log stream.
        if (table->HasAutoIncrement)
            CheckTableIds(*table, log.Stream);
        else
            RenumberDuplicateIds(*table, log.Stream, renumbered, notRenumbered);
        DisposeObject(waiter);
    }
    if (renumbered == 0 && notRenumbered == 0) {
        Status(0, Text(kTextNothingFound));
        log.Line(Text(kTextNoProblems));
    } else {
        if (renumbered)
            log.Line(TextWith(kTextRenumbered, Number(renumbered)));
        // What is left wins over what was done: with 3 renumbered and 2 not, the log gets the 3
        // and the status shows the 2.
        Status(0, notRenumbered ? TextWith(kTextLeft, Number(notRenumbered)) : Text(kTextDone));
    }
    log.Line("");
    EmptyEventTable();
    const std::string idsStep = Text(kTextIdsStep) + ":\r";
    if (notRenumbered) {
        ShowErrorBox(this, idsStep + TextWith(kTextLeft, Number(notRenumbered)));
        // Every later step tests notRenumbered as well, so none of them runs on tables whose IDs
        // are still in conflict, and the closing message reports this number.
        left = found = notRenumbered;
    } else if (renumbered) {
        ShowInfoBox(this, idsStep + TextWith(kTextRenumbered, Number(renumbered)));
    }

    TAccountProblems listA, listB;
    TPostingProblems postings;
    TTransactionRuns runs;
    // 2: account codes.
    if (!notRenumbered && !stopped()) {
        Status(1, Text(kTextRunning));
        if (!CheckAccounts(chart, balances, kCheckBlanks, listA, listB)) {
            checkFailed(1);
        } else {
            // Blanks are repaired without a question, from the list the check has just filled. The
            // check for forbidden characters comes after it and so works on the codes as repaired.
            // It fills listA anew, so the blanks' list is not available after that.
            FixAccounts(chart, balances, journal, false, "", "", ' ', kCheckBlanks, listA);
            log.Line(Text(kTextBlanksFixed));
            if (!CheckAccounts(chart, balances, kCheckForbiddenCharacters, listA, listB)) {
                checkFailed(1);
            } else if (listA.empty()) {
                Status(1, Text(kTextNothingFound));
                log.Line(Text(kTextNoProblems));
            } else {
                found = listA.size();
                log.Line(TextWith(kTextCharactersFound, Number(found)));
                LogAccounts(log, listA);
                answered(1, ShowProblems(this, Tables, TProblemList::Characters, listA, postings, runs),
                         kTextCodesFixed);
            }
        }
    }
    // 3: group structure.
    if (!notRenumbered && !stopped() && !blocked(2)) {
        Status(2, Text(kTextRunning));
        // The flags are rewritten before the check for missing parents, so the check and the
        // problem window start from a chart whose group flags have just been brought up to date.
        FixGroupFlags(chart);
        log.Line(Text(kTextGroupsFixed));
        if (!CheckAccounts(chart, balances, kCheckMissingParents, listA, listB)) {
            checkFailed(2);
        } else if (listA.empty()) {
            Status(2, Text(kTextNothingFound));
            log.Line(Text(kTextStructureSound));
        } else {
            found = listA.size();
            log.Line(TextWith(kTextParentsFound, Number(found)));
            LogAccounts(log, listA);
            answered(2, ShowProblems(this, Tables, TProblemList::MissingParents, listA, postings, runs),
                     kTextStructureFixed);
        }
    }
    // 4 and 5: postings to missing and to group accounts.
    struct TPostingStep {
      int step, mode;
      TProblemList list;
      std::uint16_t start, foundText, none;
    };
    // Both steps share the loop below and differ only in these values. Missing accounts come
    // first: if some stay open, left is no longer 0 and the check for group accounts is skipped.
    const TPostingStep postingSteps[] = {
        {3, kCheckMissingAccounts, TProblemList::MissingAccounts, kTextMissingStart, kTextMissingFound, kTextMissingNone},
        {4, kCheckGroupAccounts, TProblemList::GroupAccounts, kTextGroupStart, kTextGroupFound, kTextGroupNone},
    };
    for (const TPostingStep& s : postingSteps) {
        // Goes on to the next entry instead of leaving the loop, so that each blocked step gets
        // its own skipped status.
        if (notRenumbered || stopped() || blocked(s.step))
            continue;
        // The problem windows of the earlier steps are given the tables to work on, so the group
        // flags are renewed before postings are judged by them.
        if (s.mode == kCheckGroupAccounts)
            FixGroupFlags(chart);
        Status(s.step, Text(kTextRunning));
        log.Line(Text(s.start));
        if (!CheckPostings(chart, journal, runs, postings, s.mode)) {
            checkFailed(s.step);
        } else if (postings.empty()) {
            Status(s.step, Text(kTextNothingFound));
            log.Line(Text(s.none));
        } else {
            found = postings.size();
            log.Line(TextWith(s.foundText, Number(found)));
            LogPostings(log, postings);
            answered(s.step, ShowProblems(this, Tables, s.list, listA, postings, runs), kTextPostingsFixed);
        }
    }
    // 6: postings out of step with their transactions.
    if (!notRenumbered && !stopped() && !blocked(5)) {
        log.Line(Text(kTextRunsStart));
        Status(5, Text(kTextRunning));
        if (!CheckPostings(chart, journal, runs, postings, kCheckRuns)) {
            checkFailed(5);
        } else if (runs.empty()) {
            Status(5, Text(kTextNothingFound));
        } else {
            TTransactionRuns sameDate;
            for (TTransactionRun& run : runs) {
                // Looks for runs whose transaction exists and already has the run's date. The loop
                // variable is a reference because the selection must be set in runs itself, which
                // is what FixPostings receives; sameDate is a copy for the count and the log. Its
                // First and Count still fit the postings list, which has not been refilled yet.
                auto transaction = run.TransactionNumber < 0 ? nullptr : journal.FindTransaction(run.TransactionNumber);
                if (transaction && transaction->Date == run.Date) {
                    run.Flags |= kProblemSelected;
                    sameDate.push_back(run);
                }
            }
            if (!sameDate.empty()) {
                log.Line(TextWith(kTextRunsSameDate, Number(sameDate.size())));
                LogRuns(log, journal, sameDate, postings);
                log.Line(Text(kTextRunsDated));
                FixPostings(chart, journal, kRunTakeDate, runs, postings, "", "", 0);
            } else {
                log.Line(Text(kTextRunsNoneToDate));
            }
            Status(5, Text(kTextRunning));
            log.Line(Text(kTextRunsAgain));
            // The repair may have changed the postings, so the runs and their positions in the
            // list are built again before anything is counted, logged or shown. Whatever remains
            // now needs the user's decision.
            if (!CheckPostings(chart, journal, runs, postings, kCheckRuns)) {
                checkFailed(5);
            } else if (runs.empty()) {
                Status(5, Text(kTextNothingFound));
            } else {
                found = runs.size();
                log.Line(TextWith(kTextRunsLeft, Number(found)));
                LogRuns(log, journal, runs, postings);
                // The answer is kept so that the group flags can be renewed once the window has
                // closed and before the result is shown.
                const std::uint16_t open = ShowProblems(this, Tables, TProblemList::Runs, listA, postings, runs);
                FixGroupFlags(chart);
                answered(5, open, kTextPostingsFixed);
            }
        }
    }

    // The end.
    log.Line("");
    std::string message;
    // A stop or a failed check comes before the other two endings, even when nothing is left open.
    // For example, if step 2 found 4 codes, all were fixed and the user then stopped the run, the
    // message carries the 4.
    if (stopped() || failed)
        message = TextWith(kTextEndStopped, Number(found));
    else if (left == 0)
        message = Text(kTextEndClean);
    else
        message = TextWith(kTextEndLeft, Number(left));
    message += "\r\n\r\n" + Text(kTextLogWhere) + " " + log.Name.Str();
    log.Line(message);
    ShowInfoBox(this, message);
    log.Line(TextWith(kTextLogEnd, NowText()));
    // The locks are held until the user has closed the closing message and the last log line is
    // written.
    unlock();
    return true;
}

}  // namespace

bool RunRepairWindow(TWindowBase* owner, TRepairTables& tables)
{
    // A taken code asks the user for another character (tests answer
    // through their own hook).
    const bool ownQuestion = !AskOtherReplacementHook;
    if (ownQuestion)
        AskOtherReplacementHook = &AskOtherReplacement;
    // Takes the hook back on each way out, including the return when the window cannot be made,
    // but only if it was set here. A hook installed by someone else stays in place.
    struct TRestore {
      bool Own;
      ~TRestore()
      {
          if (Own)
              AskOtherReplacementHook = nullptr;
      }
    } restore{ownQuestion};
    const std::string title = Text(kTextTitle);
    auto* window = TDialog::CreateBuiltDefault<TRepairWindow>(owner, title.c_str(), bkBottom, &tables);
    if (!window)
        return false;
    window->Execute();
    DisposeObject(window);
    return true;
}

// Does nothing but trace when one of the tables is not open. Otherwise it holds the tables from
// before the window opens until after it closes, and gives them back whether or not the window
// could be shown.
void CheckIntegrityCommand(TWindowBase* owner)
{
    TraceLine("MAINTENANCE: check integrity");
    if (!PlScetTable || !PlOstTable || !HozOpTable)
        return;
    // The postings too, which the repair rewrites. A dBASE table has no
    // exclusive hold: write locks of their own, which outlast the repair's
    // reopening of the tables, keep the other work places' changes out of
    // every table meanwhile.
    TDbTable* order[4] = {PlScetTable, PlOstTable, HozOpTable->Postings.get(), HozOpTable};
    constexpr int kTables = 4;
    int taken = 0;
    for (; taken < kTables; ++taken) {
        if (!order[taken]->CloseExclusive())
            break;
        // A table counts as taken only when it was both closed exclusively and opened again. If
        // the second half fails, it is given back here, because the loop below covers only those
        // before it: with the postings failing at index 2, that loop returns indexes 0 and 1.
        if (!order[taken]->Open(false)) {
            order[taken]->ReopenAndRelease();
            break;
        }
    }
    TTableFileLocks writeLocks;
    ShortStr refused;
    if (taken < kTables || !writeLocks.TakeTables(std::vector<TDbTable*>(order, order + kTables), refused)) {
        // The file locks go first, before the tables are closed and reopened, here as well as
        // after a normal run.
        writeLocks.Release();
        for (int i = 0; i < taken; ++i) {
            order[i]->Close();
            order[i]->ReopenAndRelease();
        }
        ShowInfoBox(owner, Text(kTextTablesBusy));
        return;
    }
    TRepairTables tables{*PlScetTable, *PlOstTable, *HozOpTable};
    RunRepairWindow(owner, tables);
    writeLocks.Release();
    // The journal's reopening opens its postings again before they are
    // released.
    for (TDbTable* table : {order[1], order[0], order[3], order[2]}) {
        table->Close();
        table->ReopenAndRelease();
    }
    // Sent only after the tables are open for normal use again, so whoever reacts can read them.
    NotifyChartOfAccountsChanged();
}
