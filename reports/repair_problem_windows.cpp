// The problem windows of the database check.
#include "reports/repair_problem_windows.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "accounting/transaction_records.h"
#include "core/date_text.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "core/number_text.h"
#include "core/utf8_text_stream.h"
#include "reports/repair_choice_windows.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

// Shows the problems found by the database check and lets the user repair them until none are
// left. RunProblemWindow opens a window on the caller's problem lists; its default button repairs
// the current row, a bar button all rows. Both go through RepairRows, which asks for the repair,
// marks the chosen rows, applies the choice, runs the check again into the same lists and refills
// the view. The lists are therefore shared state that changes while the window is open. A second,
// smaller dialog asks for another replacement character when a repaired code is already taken.
std::function<void(TDialog&)> ProblemWindowShownHook;
std::function<void(TDialog&)> NewCodeWindowShownHook;

std::string RepairText(std::uint16_t id) { return LoadResString(id).Str(); }

std::string RepairDateText(DayNumber day)
{
    ShortStr text;
    FormatDateByPicture(ShortStr("dd.mm.yyyy"), day, text);
    return text.Str();
}

namespace {

enum : std::uint16_t {
  kTextAccountHeading = 18000,
  kTextNameHeading = 18001,
  kTextCharactersTitle = 18002,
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
  kTextRunDateHeading = 18027,
  kTextPostingsDateHeading = 18028,
  kTextPostingCountHeading = 18029,
  kTextRunStatusHeading = 18030,
  kTextOtherDate = 18031,
  kTextSameDate = 18032,
  kTextNoTransaction = 18033,
  kTextCodeTaken = 18047,
  kTextRepairedCode = 18048,
  kTextExistingCode = 18049,
  kTextOtherCharacter = 18050,
  kTextRepairAll = 18068,
  kTextBadReplacement = 18076,
};
constexpr std::uint16_t kCmRepairAll = 14007;

std::string Number(std::size_t n) { return std::to_string(n); }

// The window copies this struct but not what it points to, so the tables and lists must outlive
// it. The accounts lists use Accounts, the others Postings; Runs refers into Postings by a first
// index and a count.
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
  // The result RunProblemWindow reads after the window has closed: the number of rows at the last
  // Fill, or kProblemCheckFailed when checking again failed.
  std::uint16_t Open = 0;
  // Set from the question to the end of the repeated check; it blocks a second repair and
  // cancelling meanwhile.
  bool Busy = false;

  bool AccountsList() const
  {
      return Args.List == TProblemList::MissingParents || Args.List == TProblemList::Characters;
  }

  // The number of headings must match the cells Fill passes to Row: two for missing parents, three
  // for characters and for postings, five for runs.
  TStringNode* Headings() const
  {
      switch (Args.List) {
          case TProblemList::MissingParents:
              return ResTextList({kTextAccountHeading, kTextNameHeading});
          case TProblemList::Characters:
              return NewResStringNode(kTextAccountHeading,
                                      NewResStringNode(kTextNameHeading, NewStringNode(ShortStr(Utf8ToAnsi("Символ")), nullptr)));
          case TProblemList::Runs:
              return ResTextList({kTextRunNumberHeading, kTextRunDateHeading, kTextPostingsDateHeading,
                                  kTextPostingCountHeading, kTextRunStatusHeading});
          default:
              return ResTextList({kTextDebitHeading, kTextCreditHeading, kTextStatusHeading});
      }
  }
  bool BuildControls() override
  {
      List = new (std::nothrow) TListViewField(this, 2, 2, 64, 12, Headings());
      if (!List || !AddControl(List, nullptr))
          return false;
      return AddBarButton(TildeToAmpersand(LoadResString(kTextRepairAll)).Str().c_str(), kCmRepairAll, 0) &&
             AddStandardButtons(sbOk | sbCancel);
  }
  void SetupControls() override
  {
      Fill();
      if (ProblemWindowShownHook)
          ProblemWindowShownHook(*this);
  }
  // For runs this counts the runs, not their postings, so it equals the number of rows shown and
  // the size a chosen vector must have.
  std::size_t Count() const
  {
      if (AccountsList())
          return Args.Accounts->size();
      return Args.List == TProblemList::Runs ? Args.Runs->size() : Args.Postings->size();
  }
  // Needs at least one cell: the first creates the row, and the rest are set by the index
  // InsertItem returned.
  void Row(const std::vector<std::string>& cells)
  {
      const int row = List->InsertItem(0x7FFF, cells[0].c_str());
      for (std::size_t i = 1; i < cells.size(); ++i)
          List->SetItemText(row, int(i), cells[i].c_str());
  }
  // Fill calls this form with the transaction it has already looked up; the other overload looks
  // it up itself.
  static std::uint16_t RunStatus(const TTransactionRecord* transaction, const TTransactionRun& run)
  {
      return !transaction ? kTextNoTransaction : transaction->Date == run.Date ? kTextSameDate : kTextOtherDate;
  }
  std::uint16_t RunStatus(const TTransactionRun& run)
  {
      // A negative number means the run names no transaction, so the journal is not searched and
      // the status is the one for no transaction.
      auto transaction =
          run.TransactionNumber < 0 ? nullptr : Args.Tables->Journal.FindTransaction(run.TransactionNumber);
      return RunStatus(transaction.get(), run);
  }
  void Fill()
  {
      List->DeleteAllItems();
      TPlScetTable& chart = Args.Tables->Chart;
      if (AccountsList()) {
          for (const TAccountProblem& p : *Args.Accounts) {
              // The record found is owned here and freed at the end of each pass. An account that
              // is not found is still listed, with an empty name.
              auto account = std::unique_ptr<TAccountRecord>(static_cast<TAccountRecord*>(chart.FindByKey(p.Id, 0)));
              std::vector<std::string> cells{p.Code.Str(), account ? account->Name.Str() : ""};
              if (Args.List == TProblemList::Characters) {
                  // Collects each forbidden character once, in the order of first appearance: if ?
                  // and * are forbidden, the code 1?2*? shows ?*.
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
              const std::uint16_t status = RunStatus(transaction.get(), run);
              // A number whose transaction is not in the journal shows as a dash, like a run
              // without a number, and so does the transaction's date. The postings' own date and
              // count are shown in either case.
              Row({transaction ? Number(std::size_t(run.TransactionNumber)) : "-",
                   transaction ? RepairDateText(transaction->Date) : "-", RepairDateText(run.Date), Number(std::size_t(run.Count)),
                   RepairText(status)});
          }
      } else {
          const bool groups = Args.List == TProblemList::GroupAccounts;
          for (const TPostingProblem& p : *Args.Postings) {
              const bool debit = p.Flags & kProblemDebit, credit = p.Flags & kProblemCredit;
              // Both sides are tested first, since the debit test alone would also catch that
              // case; the text for both then depends on whether the accounts are groups or
              // missing.
              const std::uint16_t status = debit && credit ? (groups ? kTextBothGroups : kTextBothMissing)
                                           : debit         ? kTextDebitConcerned
                                                           : kTextCreditConcerned;
              Row({p.Debit.Str(), p.Credit.Str(), RepairText(status)});
          }
      }
      // Taken at every refill, so cancelling later still reports the rows that were left.
      Open = std::uint16_t(Count());
      // Selecting the first row gives the default button a current row to work on.
      if (Count())
          List->SelectItem(0);
  }
  // Marks the chosen rows selected and every other row not.
  void MarkChosen(const std::vector<bool>& chosen)
  {
      // One generic lambda serves the three list types. It changes just the kProblemSelected bit,
      // so the debit and credit flags survive, and it needs one entry in chosen for each item.
      const auto mark = [&](auto& items) {
          for (std::size_t i = 0; i < items.size(); ++i)
              items[i].Flags = std::uint8_t(chosen[i] ? items[i].Flags | kProblemSelected
                                                      : items[i].Flags & ~kProblemSelected);
      };
      if (AccountsList())
          mark(*Args.Accounts);
      else if (Args.List == TProblemList::Runs)
          mark(*Args.Runs);
      else
          mark(*Args.Postings);
  }
  TRepairRows RowsShown(const std::vector<bool>& chosen)
  {
      TRepairRows rows{Args.List};
      std::size_t first = chosen.size();
      // Walking from the end counts the chosen rows and leaves first at the lowest of them: for
      // false, true, true the count is 2 and first goes 3, 2, 1.
      for (std::size_t i = chosen.size(); i-- > 0;)
          if (chosen[i]) {
              ++rows.Count;
              first = i;
          }
      // Without a chosen row first is still the size of the list and must not be used as an index.
      if (rows.Count == 0)
          return rows;
      if (AccountsList()) {
          rows.FirstCode = (*Args.Accounts)[first].Code.Str();
      } else if (Args.List != TProblemList::Runs) {
          // This points into the shared list, so it is good only until the list is rebuilt by the
          // next check.
          rows.First = &(*Args.Postings)[first];
      } else {
          THozOpTable& journal = Args.Tables->Journal;
          for (std::size_t i = 0; i < chosen.size(); ++i) {
              const TTransactionRun& run = (*Args.Runs)[i];
              // One chosen run with an existing transaction is enough for the repair window to
              // offer taking its date.
              if (chosen[i] && run.TransactionNumber >= 0 && journal.FindTransaction(run.TransactionNumber))
                  rows.TransactionExists = true;
          }
          if (rows.Count == 1) {
              const TTransactionRun& run = (*Args.Runs)[first];
              rows.RunStatus = RepairText(RunStatus(run));
              // A run's postings lie next to each other in the list: First 4 and Count 3 mean
              // entries 4, 5 and 6. The second bound stops at the end of the list, so with six
              // entries only 4 and 5 are read.
              for (std::int32_t k = run.First; k < run.First + run.Count && k < std::int32_t(Args.Postings->size());
                   ++k) {
                  const TPostingProblem& p = (*Args.Postings)[std::size_t(k)];
                  std::unique_ptr<TPostingRecord> posting(
                      static_cast<TPostingRecord*>(journal.Postings->FindByKey(p.Id, 0)));
                  ShortStr sum;
                  // A posting no longer found keeps its row, with an empty sum beside the codes.
                  if (posting)
                      ScaledToTextGrouped(sum, posting->Sum, 2);
                  rows.RunPostings.push_back({sum.Str(), p.Debit.Str(), p.Credit.Str()});
              }
          }
      }
      return rows;
  }
  // Applies the window's choice to the selected rows.
  bool Apply(const TRepairChoice& choice, std::size_t count)
  {
      TRepairTables& t = *Args.Tables;
      if (AccountsList()) {
          // An old code is given for one account only; with several it is empty, since no single
          // code stands for them all.
          const std::string oldCode = count == 1 ? RowsShown(Chosen).FirstCode : "";
          return ApplyAccountRepair(t.Chart, t.Balances, t.Journal, choice.Command, choice.Replacement, oldCode,
                                    choice.NewCode, count, *Args.Accounts,
                                    Args.List == TProblemList::Characters ? kCheckForbiddenCharacters
                                                                          : kCheckMissingParents);
      }
      // FixPostings takes two actions: the run action in the third place and the posting command
      // in the last. Runs pass 0 for the posting command, the lambda below passes 0 for the run
      // action.
      if (Args.List == TProblemList::Runs)
          return FixPostings(t.Chart, t.Journal, choice.Command, *Args.Runs, *Args.Postings, "", "", 0);
      const auto fix = [&](std::string_view oldCode, std::string_view newCode) {
          return FixPostings(t.Chart, t.Journal, 0, *Args.Runs, *Args.Postings, oldCode, newCode, choice.Command);
      };
      // Creating accounts and deleting postings need no codes, so both stay empty.
      if (choice.Command != kRepairChange)
          return fix("", "");
      // With either code empty nothing is changed and the result is still true.
      if (count > 1)
          return choice.OldCode.empty() || choice.NewCode.empty() || fix(choice.OldCode, choice.NewCode);
      // The pointer leads into the shared posting list, not into the temporary TRepairRows, so it
      // stays good after this statement.
      const TPostingProblem* first = RowsShown(Chosen).First;
      // Copied before the first fix, so the credit comparison uses the codes as read whatever that
      // fix does to the list.
      const std::string debit = first->Debit.Str(), credit = first->Credit.Str();
      bool ok = true;
      // Each side is its own replacement, and an empty or unchanged code is skipped: for debit 10
      // and credit 20 with 11 and 20 typed, just 10 to 11 is run. The credit side follows only if
      // the debit side succeeded.
      if (!choice.Debit.empty() && choice.Debit != debit)
          ok = fix(debit, choice.Debit);
      if (ok && !choice.Credit.empty() && choice.Credit != credit)
          ok = fix(credit, choice.Credit);
      return ok;
  }
  // Kept as a member because Apply calls RowsShown again to find the single chosen row.
  std::vector<bool> Chosen;
  // Asks the list's repair window about the chosen rows, repairs them and
  // shows what is left.
  void RepairRows(std::vector<bool> chosen)
  {
      if (Busy)
          return;
      Chosen = std::move(chosen);
      const TRepairRows rows = RowsShown(Chosen);
      TRepairChoice choice;
      // Busy while asking too: the list may not close under its repair window.
      Busy = true;
      // The window stays open when the user cancels, but Busy must be cleared here or no further
      // repair or cancel would be possible.
      if (rows.Count == 0 || !AskRepairChoice(this, rows, choice)) {
          Busy = false;
          return;
      }
      // Must come before Apply: the repair calls receive the whole lists, and the marks are what
      // tells the chosen rows from the others.
      MarkChosen(Chosen);
      Apply(choice, rows.Count);
      // The lists are rebuilt from the tables whatever Apply returned, so the window shows what
      // the check finds and not what the repair reported.
      const bool checked = CheckAgain();
      Busy = false;
      if (!checked) {
          // Returning without Fill keeps this value, since Fill would overwrite Open with a row
          // count.
          Open = kProblemCheckFailed;
          EndModal(IDCANCEL);
          return;
      }
      Fill();
      if (Count() == 0)
          EndModal(IDOK);
  }
  bool CheckAgain()
  {
      TRepairTables& t = *Args.Tables;
      // Receives the second result list of CheckAccounts, which this window does not show.
      TAccountProblems other;
      switch (Args.List) {
          case TProblemList::MissingParents:
              return CheckAccounts(t.Chart, t.Balances, kCheckMissingParents, *Args.Accounts, other);
          case TProblemList::Characters:
              return CheckAccounts(t.Chart, t.Balances, kCheckForbiddenCharacters, *Args.Accounts, other);
          case TProblemList::MissingAccounts:
              // Runs and postings are refreshed in the same call, which keeps the runs' indexes in
              // step with the posting list.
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
      if (command != kCmRepairAll)
          return;
      // Zeroed to mark the command as handled here; other commands pass through unchanged.
      command = 0;
      RepairRows(std::vector<bool>(Count(), true));
  }
  // The default button repairs the current row.
  void Ok(TMessage&) override
  {
      // The base Ok is not called, so the default button repairs instead of closing; the window
      // ends when the list is empty, the check fails or the user cancels. With no row selected
      // nothing happens.
      const int row = List ? List->SelectedItem() : -1;
      if (row < 0 || std::size_t(row) >= Count())
          return;
      std::vector<bool> chosen(Count(), false);
      chosen[std::size_t(row)] = true;
      RepairRows(std::move(chosen));
  }
  bool CanCancel() override { return !Busy && TDialog::CanCancel(); }
};

// Asks for another replacement character when the repaired code is taken.
class TNewCodeWindow : public TDialog {
 public:
  // Code and Existing are shown as they are; Replacement is read to prefill the input and written
  // back by CanClose.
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
      if (!code || !AddControl(code, RepairText(kTextRepairedCode).c_str()) || !existing ||
          !AddControl(existing, RepairText(kTextExistingCode).c_str()))
          return false;
      Character = TInputField::CreatePlain(this, 2, 6, 1);
      return Character && AddControl(Character, RepairText(kTextOtherCharacter).c_str()) &&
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
      // An empty input is accepted without the check and reaches the caller as 0; any other
      // character must pass the same test as in the repair choice window.
      if (c != 0 && !IsReplacementCharacter(c)) {
          ShowInfoBox(this, RepairText(kTextBadReplacement));
          return false;
      }
      *Args.Replacement = c;
      return TDialog::CanClose();
  }
};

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
    return kTextCharactersTitle;
}

}  // namespace

std::uint16_t RunProblemWindow(TWindowBase* owner, TRepairTables& tables, TProblemList list,
                               TAccountProblems& accounts, TPostingProblems& postings, TTransactionRuns& runs)
{
    TProblemWindowArgs args{&tables, list, &accounts, &postings, &runs};
    const std::string title = RepairText(ListTitle(list));
    auto* window = TDialog::CreateBuiltDefault<TProblemWindow>(owner, title.c_str(), bkBottom, &args);
    if (!window)
        return kProblemCheckFailed;
    window->Execute();
    // Open must be read before DisposeObject frees the window. The result is 0 when everything was
    // repaired, else the rows left or kProblemCheckFailed.
    const std::uint16_t open = window->Open;
    DisposeObject(window);
    return open;
}

bool AskOtherReplacement(const std::string& code, const std::string& existing, char& replacement)
{
    TNewCodeWindow::TArgs args{&code, &existing, &replacement};
    const std::string title = RepairText(kTextCodeTaken);
    auto* window = TDialog::CreateBuiltDefault<TNewCodeWindow>(nullptr, title.c_str(), bkBottom, &args);
    // False when the user cancels or the window cannot be created; on true, replacement holds the
    // typed character, or 0 for an empty input.
    return window && ExecDialogConfirmed(window, nullptr);
}
