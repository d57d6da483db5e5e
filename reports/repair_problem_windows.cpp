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
#include "core/utf8_text_stream.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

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
  kTextDeleteAccounts = 18010,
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
  kTextDeletePostings = 18037,
  kTextCodeTaken = 18047,
  kTextRepairedCode = 18048,
  kTextExistingCode = 18049,
  kTextOtherCharacter = 18050,
  kTextRepairAll = 18068,
  kTextBadReplacement = 18076,
};
enum : std::uint16_t { kCmRepairAll = 14007, kCmDeleteAll = 14002 };

std::string Text(std::uint16_t id) { return RepairText(id); }
std::string DateText(DayNumber day) { return RepairDateText(day); }
std::string Number(std::size_t n) { return std::to_string(n); }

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
    const std::string title = Text(ListTitle(list));
    auto* window = TDialog::CreateBuiltDefault<TProblemWindow>(owner, title.c_str(), bkBottom, &args);
    if (!window)
        return kProblemCheckFailed;
    window->Execute();
    const std::uint16_t open = window->Open;
    DisposeObject(window);
    return open;
}

bool AskOtherReplacement(const std::string& code, const std::string& existing, char& replacement)
{
    TNewCodeWindow::TArgs args{&code, &existing, &replacement};
    const std::string title = Text(kTextCodeTaken);
    auto* window = TDialog::CreateBuiltDefault<TNewCodeWindow>(nullptr, title.c_str(), bkBottom, &args);
    return window && ExecDialogConfirmed(window, nullptr);
}
