// The repair windows of the problem lists.
#include "reports/repair_choice_windows.h"

#include <windows.h>

#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "reports/repair_problem_windows.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

// Asks in a modal window what to do with a set of problem rows and hands back a command with its
// codes or replacement character. The list's kind and the row count decide which choices Options
// offers and which inputs BuildControls adds; SetupControls then fills them, and UpdateControls
// enables them to suit the chosen radio button. That button's index is also the index into the
// offered choices, so their order ties the controls to the commands. CanClose writes the answer to
// the caller's TRepairChoice as its last step, so a refused close leaves it untouched.
std::function<void(TRepairChoiceParts&)> RepairChoiceShownHook;

namespace {

enum : std::uint16_t {
  kTextAccountsTitle = 18005,
  kTextAccountCode = 18006,
  kTextReplaceCharacters = 18007,
  kTextTypedCode = 18008,
  kTextAccountChoices = 18009,
  kTextDeleteAccounts = 18010,
  kTextCreateLevels = 18011,
  kTextReplacement = 18012,
  kTextChoices = 18013,
  kTextChoiceRunsTitle = 18035,
  kTextCreateAccounts = 18036,
  kTextDeletePostings = 18037,
  kTextDeleteRunPostings = 18038,
  kTextChoiceCode = 18039,
  kTextPostingCount = 18040,
  kTextReadDebit = 18041,
  kTextReadCredit = 18042,
  kTextOldCode = 18043,
  kTextNewCode = 18044,
  kTextTakeDate = 18045,
  kTextMoveToNew = 18046,
  kTextPostingsTitle = 18075,
  kTextChoiceBadReplacement = 18076,
  kTextRunPostings = 18077,
  kTextStatus = 18019,
  kTextSum = 14228,
  kTextChoiceDebit = 14002,
  kTextChoiceCredit = 14003,
};
constexpr std::uint16_t kCodeLength = 50;

// These two lists hold accounts and are answered with one code; the others hold postings or runs
// of postings.
bool AccountsList(TProblemList list) { return list == TProblemList::MissingParents || list == TProblemList::Characters; }

struct TOption {
  std::uint16_t Text;
  std::uint16_t Command;
  bool TakesCode;  // the choice repairs with typed codes
};

// The order is part of the contract: the replacement character goes with index 0, and in the
// accounts lists SetupControls turns off index 1, the typed code. The first two choices there
// share kRepairChange, so the command alone does not tell them apart; the returned NewCode does.
std::vector<TOption> Options(const TRepairRows& rows)
{
    switch (rows.List) {
        case TProblemList::MissingParents:
            return {{kTextCreateLevels, kRepairChange, false},
                    {kTextTypedCode, kRepairChange, true},
                    {kTextDeleteAccounts, kRepairDelete, false}};
        case TProblemList::Characters:
            return {{kTextReplaceCharacters, kRepairChange, false},
                    {kTextTypedCode, kRepairChange, true},
                    {kTextDeleteAccounts, kRepairDelete, false}};
        case TProblemList::MissingAccounts:
            return {{kTextCreateAccounts, kRepairCreate, false},
                    {kTextTypedCode, kRepairChange, true},
                    {kTextDeletePostings, kRepairDelete, false}};
        case TProblemList::GroupAccounts:
            return {{kTextTypedCode, kRepairChange, true}, {kTextDeletePostings, kRepairDelete, false}};
        case TProblemList::Runs: {
            std::vector<TOption> options{{kTextDeleteRunPostings, kRunDelete, false},
                                         {kTextMoveToNew, kRunMoveToNew, false}};
            // Taking the transaction's date needs a transaction, so runs get two choices without
            // one and three when a chosen run has it.
            if (rows.TransactionExists)
                options.push_back({kTextTakeDate, kRunTakeDate, false});
            return options;
        }
    }
    return {};
}

struct TChoiceArgs {
  const TRepairRows* Rows;
  TRepairChoice* Choice;
};

// Rows and Choice refer to the caller's objects, which must outlive the window. Rows must stay
// declared before Offered, because members are initialised in that order and Offered is computed
// from Rows.
class TRepairChoiceWindow : public TDialog {
 public:
  TRepairChoiceWindow(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                      std::uint8_t barKind, TChoiceArgs* args)
      : TDialog(parent, templateName, width, height, title, barKind), Rows(*args->Rows), Choice(*args->Choice),
        Offered(Options(Rows))
  {
  }

  const TRepairRows& Rows;
  TRepairChoice& Choice;
  std::vector<TOption> Offered;
  TButtonGroup* Choices = nullptr;
  // The meaning goes by position: the account's code alone, debit then credit for a single
  // posting, old then new for several, and empty for runs.
  std::vector<TInputField*> Codes;
  std::vector<std::string> ReadCodes;  // a single posting's codes as read
  TInputField* Replacement = nullptr;
  TListViewField* RunPostings = nullptr;

  bool SinglePosting() const { return !AccountsList(Rows.List) && Rows.List != TProblemList::Runs && Rows.Count == 1; }

  // Each call appends to Codes, so the order of the calls in BuildControls fixes the indexes that
  // SetupControls and CanClose use.
  TInputField* AddCode(int column, int line, std::uint16_t caption)
  {
      auto* field = TInputField::CreatePlain(this, column, line, kCodeLength);
      if (!field || !AddControl(field, RepairText(caption).c_str()))
          return nullptr;
      Codes.push_back(field);
      return field;
  }
  bool AddShown(const std::string& text, int column, int line, int length, std::uint16_t caption)
  {
      auto* shown = TDisplayField::Create(this, text.c_str(), column, line, length);
      return shown && AddControl(shown, RepairText(caption).c_str());
  }
  bool BuildControls() override
  {
      TStringNode* items = nullptr;
      // Each new node is put in front of the list built so far, so walking backwards leaves the
      // texts in the order of Offered.
      for (auto it = Offered.rbegin(); it != Offered.rend(); ++it)
          items = NewResStringNode(it->Text, items);
      const bool accounts = AccountsList(Rows.List);
      Choices = CreateRadioGroup(this, 2, 2, items, RepairText(accounts ? kTextAccountChoices : kTextChoices).c_str(), false);
      if (!Choices || !AddControl(Choices, nullptr))
          return false;
      const int line = 4 + int(Offered.size()) + 2;
      if (accounts) {
          if (!AddCode(2, line, kTextAccountCode))
              return false;
          if (Rows.List == TProblemList::Characters) {
              Replacement = TInputField::CreatePlain(this, 2, line + 2, 1);
              if (!Replacement || !AddControl(Replacement, RepairText(kTextReplacement).c_str()))
                  return false;
          }
      } else if (Rows.List == TProblemList::Runs) {
          // A status and a posting list belong to one run, so several runs get the choices alone.
          if (Rows.Count == 1) {
              if (!AddShown(Rows.RunStatus, 2, line, 30, kTextStatus))
                  return false;
              RunPostings = new (std::nothrow)
                  TListViewField(this, 2, line + 2, 60, 6, ResTextList({kTextSum, kTextChoiceDebit, kTextChoiceCredit}));
              if (!RunPostings || !AddControl(RunPostings, RepairText(kTextRunPostings).c_str()))
                  return false;
          }
      } else if (SinglePosting()) {
          // The codes are kept as strings because SetupControls uses them again to prefill the
          // inputs beside the displayed ones.
          ReadCodes = {Rows.First->Debit.Str(), Rows.First->Credit.Str()};
          if (!AddShown(ReadCodes[0], 2, line, 25, kTextReadDebit) || !AddCode(30, line, kTextChoiceCode) ||
              !AddShown(ReadCodes[1], 2, line + 2, 25, kTextReadCredit) || !AddCode(30, line + 2, kTextChoiceCode) ||
              !AddShown("1", 2, line + 4, 6, kTextPostingCount))
              return false;
      } else {
          // Several postings are changed by one rule, old code to new code, instead of side by
          // side.
          if (!AddCode(2, line, kTextOldCode) || !AddCode(2, line + 2, kTextNewCode) ||
              !AddShown(std::to_string(Rows.Count), 2, line + 4, 6, kTextPostingCount))
              return false;
      }
      return AddStandardButtons(sbOk | sbCancel);
  }
  void SetupControls() override
  {
      Choices->SetData(0);
      // One typed code cannot serve several accounts, so mask 0x0002, the bit of index 1, disables
      // that choice when more than one row was chosen.
      if (Rows.Count > 1 && Offered.size() > 1 && AccountsList(Rows.List))
          Choices->EnableItems(0x0002, false);
      if (AccountsList(Rows.List)) {
          Codes[0]->SetText(ShortStr(Rows.FirstCode));
      } else if (SinglePosting()) {
          Codes[0]->SetText(ShortStr(ReadCodes[0]));
          Codes[1]->SetText(ShortStr(ReadCodes[1]));
      } else if (!Codes.empty()) {
          // Both inputs start with the code of the first posting's concerned side, debit before
          // credit when both are flagged, so the user has only the new code to edit.
          const ShortStr& code = (Rows.First->Flags & kProblemDebit) ? Rows.First->Debit : Rows.First->Credit;
          Codes[0]->SetText(code);
          Codes[1]->SetText(code);
      }
      if (Replacement)
          Replacement->SetText(ShortStr(std::string(1, Choice.Replacement)));
      if (RunPostings)
          for (const auto& cells : Rows.RunPostings) {
              // The other cells need the index InsertItem returns; 0x7FFF is just a position
              // behind the existing rows.
              const int row = RunPostings->InsertItem(0x7FFF, cells[0].c_str());
              for (std::size_t i = 1; i < cells.size(); ++i)
                  RunPostings->SetItemText(row, int(i), cells[i].c_str());
          }
      // The inputs are enabled to match the first choice before the hook runs, so the hook sees
      // the window as the user does.
      UpdateControls();
      if (RepairChoiceShownHook) {
          TRepairChoiceParts parts{this, Choices, Codes, Replacement};
          RepairChoiceShownHook(parts);
      }
  }
  std::size_t Chosen()
  {
      // An index outside the offered choices counts as the first one.
      const std::size_t index = Choices ? Choices->GetData() : 0;
      return index < Offered.size() ? index : 0;
  }
  // The first choice of the accounts takes only the replacement character,
  // the typed-code choice only the code; postings take codes to change them.
  void UpdateControls() override
  {
      TDialog::UpdateControls();
      // EnableWindow needs a window handle, so nothing is done until the radio group has one.
      if (!Choices || !Choices->HWnd)
          return;
      const std::size_t chosen = Chosen();
      for (TInputField* code : Codes)
          if (code->HWnd)
              EnableWindow(code->HWnd, Offered[chosen].TakesCode);
      if (Replacement && Replacement->HWnd)
          EnableWindow(Replacement->HWnd, chosen == 0);
  }
  bool CanClose() override
  {
      const TOption& option = Offered[Chosen()];
      // The answer is collected in a copy, starting from the caller's values, so fields the choice
      // does not use keep what the caller put there.
      TRepairChoice result = Choice;
      result.Command = option.Command;
      if (Replacement && Chosen() == 0) {
          const ShortStr typed = Replacement->GetText();
          // An empty input is checked as character 0.
          const char c = typed.Empty() ? 0 : typed[0];
          if (!IsReplacementCharacter(c)) {
              ShowInfoBox(this, RepairText(kTextChoiceBadReplacement));
              return false;
          }
          result.Replacement = c;
      }
      if (option.TakesCode) {
          if (AccountsList(Rows.List)) {
              const std::string typed = Codes[0]->GetText().Str();
              // A code left as it was is returned empty, which asks for repair by the list's rule:
              // with first code 12, typing 12 gives an empty NewCode and typing 13 gives 13.
              result.NewCode = typed == Rows.FirstCode ? "" : typed;
          } else if (SinglePosting()) {
              // Both sides are returned even when unchanged; the problem window compares them with
              // the codes it read and skips equal ones.
              result.Debit = Codes[0]->GetText().Str();
              result.Credit = Codes[1]->GetText().Str();
          } else {
              result.OldCode = Codes[0]->GetText().Str();
              result.NewCode = Codes[1]->GetText().Str();
          }
      }
      if (!TDialog::CanClose())
          return false;
      Choice = result;
      return true;
  }
};

std::uint16_t WindowTitle(TProblemList list)
{
    if (AccountsList(list))
        return kTextAccountsTitle;
    return list == TProblemList::Runs ? kTextChoiceRunsTitle : kTextPostingsTitle;
}

}  // namespace

bool AskRepairChoice(TWindowBase* owner, const TRepairRows& rows, TRepairChoice& choice)
{
    // With no rows there is no first code or posting to fill the window from, so this counts as a
    // cancel. A window that cannot be created also gives false.
    if (rows.Count == 0)
        return false;
    TChoiceArgs args{&rows, &choice};
    const std::string title = RepairText(WindowTitle(rows.List));
    auto* window = TDialog::CreateBuiltDefault<TRepairChoiceWindow>(owner, title.c_str(), bkBottom, &args);
    return window && ExecDialogConfirmed(window, nullptr);
}
