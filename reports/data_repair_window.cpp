// The database check: the repair window, the run of its six steps and the
// problem windows.
#include "reports/data_repair_window.h"

#include <windows.h>

#include <memory>
#include <string>

#include "accounting/chart_of_accounts.h"
#include "accounting/chart_operations.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "core/buf_file_stream.h"
#include "core/utf8_text_stream.h"
#include "core/date_text.h"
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
#include "script/runtime/diagnostics_logs.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"
#include "ui/waiter.h"

std::function<void(TDialog&)> RepairWindowShownHook;
std::function<void(TDialog&)> ProblemWindowShownHook;
std::function<void(TDialog&)> NewCodeWindowShownHook;
std::function<std::uint16_t(TWindowBase*, TRepairTables&, TProblemList, TAccountProblems&, TPostingProblems&,
                            TTransactionRuns&)>
    ProblemWindowHook;

namespace {

enum : std::uint16_t {
  kTextAccountHeading = 18000,
  kTextNameHeading = 18001,
  kTextCharactersTitle = 18002,
  kTextCodeTaken = 18047,
  kTextRepairedCode = 18048,
  kTextExistingCode = 18049,
  kTextOtherCharacter = 18050,
  kTextBadReplacement = 18076,
  kTextMissingParentsTitle = 18003,
  kTextMissingAccountsTitle = 18014,
  kTextGroupAccountsTitle = 18015,
  kTextRunsTitle = 18016,
  kTextDebitHeading = 18017,
  kTextCreditHeading = 18018,
  kTextStatusHeading = 18019,
  kTextDebitConcerned = 18020,
  kTextCreditConcerned = 18021,
  kTextBothMissing = 18022,
  kTextBothGroups = 18025,
  kTextRunNumberHeading = 18026,
  kTextOtherDate = 18031,
  kTextSameDate = 18032,
  kTextNoTransaction = 18033,
  kTextDeletePostings = 18037,
  kTextDeleteAccounts = 18010,
  kTextTitle = 18051,
  kTextStepCaption = 18052,
  kTextStart = 18053,
  kTextRunning = 18059,
  kTextDone = 18060,
  kTextLeft = 18061,
  kTextFailed = 18062,
  kTextNothingFound = 18063,
  kTextSkipped = 18064,
  kTextRepairAll = 18068,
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
enum : std::uint16_t { kCmStart = 14005, kCmRepairAll = 14007, kCmDeleteAll = 14002 };
constexpr int kSteps = 6;
constexpr std::uint16_t kStepNames[kSteps] = {18115, 18054, 18055, 18056, 18057, 18058};

std::string Text(std::uint16_t id) { return LoadResString(id).Str(); }
std::string TextWith(std::uint16_t id, const std::string& a) { return FormatShort1(LoadResString(id), ShortStr(a)).Str(); }
std::string TextWith(std::uint16_t id, const std::string& a, const std::string& b)
{
    return FormatShort2(LoadResString(id), ShortStr(a), ShortStr(b)).Str();
}
std::string Number(std::size_t n) { return std::to_string(n); }

std::string DateText(DayNumber day)
{
    ShortStr text;
    FormatDateByPicture(ShortStr("dd.mm.yyyy"), day, text);
    return text.Str();
}

std::string NowText()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[32];
    wsprintfA(text, "%02u.%02u.%04u %02u:%02u:%02u", now.wDay, now.wMonth, now.wYear, now.wHour, now.wMinute,
              now.wSecond);
    return text;
}

// The repair log: whole lines; a failed write is ignored.
class TRepairLog {
 public:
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

void LogPostings(TRepairLog& log, const TPostingProblems& list, std::size_t first = 0, std::size_t count = SIZE_MAX)
{
    for (std::size_t i = first; i < list.size() && i - first < count; ++i)
        log.Line(TextWith(kTextPostingLine, list[i].Debit.Str(), list[i].Credit.Str()));
}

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

std::uint16_t ShowProblems(TWindowBase* owner, TRepairTables& tables, TProblemList list, TAccountProblems& accounts,
                           TPostingProblems& postings, TTransactionRuns& runs)
{
    if (ProblemWindowHook)
        return ProblemWindowHook(owner, tables, list, accounts, postings, runs);
    return RunProblemWindow(owner, tables, list, accounts, postings, runs);
}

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
      Backup->SetData(1);
      if (RepairWindowShownHook)
          RepairWindowShownHook(*this);
  }
  void OnBarButton(std::uint16_t& command) override
  {
      if (command != kCmStart)
          return;
      command = 0;
      if (!Idle)
          return;
      Idle = false;
      EnableBarButton(kCmStart, false);
      EnableWindow(Backup->HWnd, FALSE);
      Run((Backup->GetData() & 1) != 0);
      Idle = true;
      ClearRepairCancel();
      EnableBarButton(kCmStart, true);
      EnableWindow(Backup->HWnd, TRUE);
  }
  // A close asked for during the run stops it before its next step.
  bool CanCancel() override
  {
      if (Idle)
          return TDialog::CanCancel();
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
    TDbTable* locked[3] = {&chart, &balances, &journal};
    int lockCount = 0;
    while (lockCount < 3 && locked[lockCount]->LockTable(false))
        ++lockCount;
    auto unlock = [&] {
        for (int i = 0; i < lockCount; ++i)
            locked[i]->UnlockTable();
    };
    if (lockCount < 3) {
        unlock();
        ShowInfoBox(this, Text(kTextTablesBusy));
        return false;
    }
    EmptyEventTable();

    std::size_t left = 0, found = 0;
    bool failed = false;
    auto stopped = [&] { return RepairCancelRequested(); };
    auto blocked = [&](int step) {
        if (left == 0 && !failed)
            return false;
        Status(step, Text(kTextSkipped));
        return true;
    };
    // The answer of a problem window.
    auto answered = [&](int step, std::uint16_t open, std::uint16_t doneText) {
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
        Status(0, notRenumbered ? TextWith(kTextLeft, Number(notRenumbered)) : Text(kTextDone));
    }
    log.Line("");
    EmptyEventTable();
    const std::string idsStep = Text(kTextIdsStep) + ":\r";
    if (notRenumbered) {
        ShowErrorBox(this, idsStep + TextWith(kTextLeft, Number(notRenumbered)));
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
    const TPostingStep postingSteps[] = {
        {3, kCheckMissingAccounts, TProblemList::MissingAccounts, kTextMissingStart, kTextMissingFound, kTextMissingNone},
        {4, kCheckGroupAccounts, TProblemList::GroupAccounts, kTextGroupStart, kTextGroupFound, kTextGroupNone},
    };
    for (const TPostingStep& s : postingSteps) {
        if (notRenumbered || stopped() || blocked(s.step))
            continue;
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
            if (!CheckPostings(chart, journal, runs, postings, kCheckRuns)) {
                checkFailed(5);
            } else if (runs.empty()) {
                Status(5, Text(kTextNothingFound));
            } else {
                found = runs.size();
                log.Line(TextWith(kTextRunsLeft, Number(found)));
                LogRuns(log, journal, runs, postings);
                const std::uint16_t open = ShowProblems(this, Tables, TProblemList::Runs, listA, postings, runs);
                FixGroupFlags(chart);
                answered(5, open, kTextPostingsFixed);
            }
        }
    }

    // The end.
    log.Line("");
    std::string message;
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
    unlock();
    return true;
}

// ---- problem windows ----------------------------------------------------

struct TProblemWindowArgs {
  TRepairTables* Tables;
  TProblemList List;
  TAccountProblems* Accounts;
  TPostingProblems* Postings;
  TTransactionRuns* Runs;
};

class TProblemWindow : public TDialog {
 public:
  TProblemWindow(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                 std::uint8_t barKind, TProblemWindowArgs* args)
      : TDialog(parent, templateName, width, height, title, barKind), Args(*args)
  {
  }

  TProblemWindowArgs Args;
  TListViewField* List = nullptr;
  std::uint16_t Open = 0;
  bool Busy = false;

  bool AccountsList() const
  {
      return Args.List == TProblemList::MissingParents || Args.List == TProblemList::Characters;
  }
  // Only the postings to group accounts need codes to be repaired.
  bool CanRepair() const { return Args.List != TProblemList::GroupAccounts; }

  TStringNode* Headings() const
  {
      switch (Args.List) {
          case TProblemList::MissingParents:
              return ResTextList({kTextAccountHeading, kTextNameHeading});
          case TProblemList::Characters:
              return NewResStringNode(kTextAccountHeading,
                                      NewResStringNode(kTextNameHeading, NewStringNode(ShortStr(Utf8ToAnsi("Символ")), nullptr)));
          case TProblemList::Runs:
              return ResTextList({kTextRunNumberHeading, 18027, 18028, 18029, 18030});
          default:
              return ResTextList({kTextDebitHeading, kTextCreditHeading, kTextStatusHeading});
      }
  }
  bool BuildControls() override
  {
      List = new (std::nothrow) TListViewField(this, 2, 2, 64, 12, Headings());
      if (!List || !AddControl(List, nullptr))
          return false;
      if (CanRepair() && !AddBarButton(TildeToAmpersand(LoadResString(kTextRepairAll)).Str().c_str(), kCmRepairAll, 0))
          return false;
      const std::uint16_t deleteText = AccountsList() ? kTextDeleteAccounts : kTextDeletePostings;
      return AddBarButton(LoadResString(deleteText).Str().c_str(), kCmDeleteAll, 0) && AddStandardButtons(sbCancel);
  }
  void SetupControls() override
  {
      Fill();
      if (ProblemWindowShownHook)
          ProblemWindowShownHook(*this);
  }
  std::size_t Count() const
  {
      if (AccountsList())
          return Args.Accounts->size();
      return Args.List == TProblemList::Runs ? Args.Runs->size() : Args.Postings->size();
  }
  void Row(const std::vector<std::string>& cells)
  {
      const int row = List->InsertItem(0x7FFF, cells[0].c_str());
      for (std::size_t i = 1; i < cells.size(); ++i)
          List->SetItemText(row, int(i), cells[i].c_str());
  }
  void Fill()
  {
      List->DeleteAllItems();
      TPlScetTable& chart = Args.Tables->Chart;
      if (AccountsList()) {
          for (const TAccountProblem& p : *Args.Accounts) {
              auto account = std::unique_ptr<TAccountRecord>(static_cast<TAccountRecord*>(chart.FindByKey(p.Id, 0)));
              std::vector<std::string> cells{p.Code.Str(), account ? account->Name.Str() : ""};
              if (Args.List == TProblemList::Characters) {
                  std::string characters;
                  for (char c : p.Code.View())
                      if (kForbiddenCodeCharacters.find(c) != std::string_view::npos &&
                          characters.find(c) == std::string::npos)
                          characters += c;
                  cells.push_back(characters);
              }
              Row(cells);
          }
      } else if (Args.List == TProblemList::Runs) {
          for (const TTransactionRun& run : *Args.Runs) {
              auto transaction =
                  run.TransactionNumber < 0 ? nullptr : Args.Tables->Journal.FindTransaction(run.TransactionNumber);
              const std::uint16_t status =
                  !transaction ? kTextNoTransaction : transaction->Date == run.Date ? kTextSameDate : kTextOtherDate;
              Row({transaction ? Number(std::size_t(run.TransactionNumber)) : "-",
                   transaction ? DateText(transaction->Date) : "-", DateText(run.Date), Number(std::size_t(run.Count)),
                   Text(status)});
          }
      } else {
          const bool groups = Args.List == TProblemList::GroupAccounts;
          for (const TPostingProblem& p : *Args.Postings) {
              const bool debit = p.Flags & kProblemDebit, credit = p.Flags & kProblemCredit;
              const std::uint16_t status = debit && credit ? (groups ? kTextBothGroups : kTextBothMissing)
                                           : debit         ? kTextDebitConcerned
                                                           : kTextCreditConcerned;
              Row({p.Debit.Str(), p.Credit.Str(), Text(status)});
          }
      }
      Open = std::uint16_t(Count());
      if (Count())
          List->SelectItem(0);
  }
  // Every row is repaired with the list's first choice, or deleted.
  bool Repair(bool remove)
  {
      TRepairTables& t = *Args.Tables;
      for (auto& p : *Args.Postings)
          p.Flags |= kProblemSelected;
      for (auto& r : *Args.Runs)
          r.Flags |= kProblemSelected;
      switch (Args.List) {
          case TProblemList::MissingParents:
              return FixAccounts(t.Chart, t.Balances, t.Journal, remove, "", "", ' ', kCheckMissingParents,
                                 *Args.Accounts);
          case TProblemList::Characters:
              return FixAccounts(t.Chart, t.Balances, t.Journal, remove, "", "", 'Z', kCheckForbiddenCharacters,
                                 *Args.Accounts);
          case TProblemList::Runs:
              return FixPostings(t.Chart, t.Journal, remove ? kRunDelete : kRunMoveToNew, *Args.Runs, *Args.Postings,
                                 "", "", 0);
          default:
              return FixPostings(t.Chart, t.Journal, 0, *Args.Runs, *Args.Postings, "", "",
                                 remove ? kRepairDelete : kRepairCreate);
      }
  }
  bool CheckAgain()
  {
      TRepairTables& t = *Args.Tables;
      TAccountProblems other;
      switch (Args.List) {
          case TProblemList::MissingParents:
              return CheckAccounts(t.Chart, t.Balances, kCheckMissingParents, *Args.Accounts, other);
          case TProblemList::Characters:
              return CheckAccounts(t.Chart, t.Balances, kCheckForbiddenCharacters, *Args.Accounts, other);
          case TProblemList::MissingAccounts:
              return CheckPostings(t.Chart, t.Journal, *Args.Runs, *Args.Postings, kCheckMissingAccounts);
          case TProblemList::GroupAccounts:
              return CheckPostings(t.Chart, t.Journal, *Args.Runs, *Args.Postings, kCheckGroupAccounts);
          case TProblemList::Runs:
              return CheckPostings(t.Chart, t.Journal, *Args.Runs, *Args.Postings, kCheckRuns);
      }
      return false;
  }
  void OnBarButton(std::uint16_t& command) override
  {
      if (command != kCmRepairAll && command != kCmDeleteAll)
          return;
      const bool remove = command == kCmDeleteAll;
      command = 0;
      if (Busy)
          return;
      Busy = true;
      Repair(remove);
      const bool checked = CheckAgain();
      Busy = false;
      if (!checked) {
          Open = kProblemCheckFailed;
          EndModal(IDCANCEL);
          return;
      }
      Fill();
      if (Count() == 0)
          EndModal(IDOK);
  }
  bool CanCancel() override { return !Busy && TDialog::CanCancel(); }
};

// Asks for another replacement character when the repaired code is taken.
class TNewCodeWindow : public TDialog {
 public:
  struct TArgs {
    const std::string* Code;
    const std::string* Existing;
    char* Replacement;
  };
  TNewCodeWindow(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                 std::uint8_t barKind, TArgs* args)
      : TDialog(parent, templateName, width, height, title, barKind), Args(*args)
  {
  }

  TArgs Args;
  TInputField* Character = nullptr;

  bool BuildControls() override
  {
      auto* code = TDisplayField::Create(this, Args.Code->c_str(), 2, 2, 50);
      auto* existing = code ? TDisplayField::Create(this, Args.Existing->c_str(), 2, 4, 50) : nullptr;
      if (!code || !AddControl(code, Text(kTextRepairedCode).c_str()) || !existing ||
          !AddControl(existing, Text(kTextExistingCode).c_str()))
          return false;
      Character = TInputField::CreatePlain(this, 2, 6, 1);
      return Character && AddControl(Character, Text(kTextOtherCharacter).c_str()) &&
             AddStandardButtons(sbOk | sbCancel);
  }
  void SetupControls() override
  {
      Character->SetText(ShortStr(std::string(1, *Args.Replacement)));
      if (NewCodeWindowShownHook)
          NewCodeWindowShownHook(*this);
  }
  bool CanClose() override
  {
      const ShortStr typed = Character->GetText();
      const char c = typed.Empty() ? 0 : typed[0];
      if (c != 0 && !IsReplacementCharacter(c)) {
          ShowInfoBox(this, Text(kTextBadReplacement));
          return false;
      }
      *Args.Replacement = c;
      return TDialog::CanClose();
  }
};

bool AskOtherReplacement(const std::string& code, const std::string& existing, char& replacement)
{
    TNewCodeWindow::TArgs args{&code, &existing, &replacement};
    const std::string title = Text(kTextCodeTaken);
    auto* window = TDialog::CreateBuiltDefault<TNewCodeWindow>(nullptr, title.c_str(), bkBottom, &args);
    return window && ExecDialogConfirmed(window, nullptr);
}

std::uint16_t ListTitle(TProblemList list)
{
    switch (list) {
        case TProblemList::MissingParents:
            return kTextMissingParentsTitle;
        case TProblemList::Characters:
            return kTextCharactersTitle;
        case TProblemList::MissingAccounts:
            return kTextMissingAccountsTitle;
        case TProblemList::GroupAccounts:
            return kTextGroupAccountsTitle;
        case TProblemList::Runs:
            return kTextRunsTitle;
    }
    return kTextTitle;
}

}  // namespace

std::uint16_t RunProblemWindow(TWindowBase* owner, TRepairTables& tables, TProblemList list,
                               TAccountProblems& accounts, TPostingProblems& postings, TTransactionRuns& runs)
{
    TProblemWindowArgs args{&tables, list, &accounts, &postings, &runs};
    const std::string title = Text(ListTitle(list));
    auto* window = TDialog::CreateBuiltDefault<TProblemWindow>(owner, title.c_str(), bkBottom, &args);
    if (!window)
        return kProblemCheckFailed;
    window->Execute();
    const std::uint16_t open = window->Open;
    DisposeObject(window);
    return open;
}

bool RunRepairWindow(TWindowBase* owner, TRepairTables& tables)
{
    // A taken code asks the user for another character (tests answer
    // through their own hook).
    const bool ownQuestion = !AskOtherReplacementHook;
    if (ownQuestion)
        AskOtherReplacementHook = &AskOtherReplacement;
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

void CheckIntegrityCommand(TWindowBase* owner)
{
    TraceLine("MAINTENANCE: check integrity");
    if (!PlScetTable || !PlOstTable || !HozOpTable)
        return;
    TDbTable* order[3] = {PlScetTable, PlOstTable, HozOpTable};
    int taken = 0;
    for (; taken < 3; ++taken) {
        if (!order[taken]->CloseExclusive())
            break;
        if (!order[taken]->Open(false)) {
            order[taken]->ReopenAndRelease();
            break;
        }
    }
    if (taken < 3) {
        for (int i = 0; i < taken; ++i) {
            order[i]->Close();
            order[i]->ReopenAndRelease();
        }
        ShowInfoBox(owner, Text(kTextTablesBusy));
        return;
    }
    TRepairTables tables{*PlScetTable, *PlOstTable, *HozOpTable};
    RunRepairWindow(owner, tables);
    for (TDbTable* table : order)
        table->UnlockTable();
    for (TDbTable* table : {order[1], order[0], order[2]}) {
        table->Close();
        table->ReopenAndRelease();
    }
    NotifyChartOfAccountsChanged();
}
