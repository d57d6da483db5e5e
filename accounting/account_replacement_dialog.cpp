// TAccountReplacementDialog: the codes of the two sides, a field for each;
// a side that was valid is shown and its field closed.
#include "accounting/account_replacement_dialog.h"

#include <algorithm>
#include <new>

#include "accounting/chart_of_accounts.h"
#include "core/res_text.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

// Shows the pair of accounts with an input field for each side and lets the user fill in the bad
// ones. The dialog reads and writes the caller's TReplacementAccounts through a pointer, so that
// struct must outlive it. EndModal is the gate: it looks up the typed codes and, on success,
// copies them back before the base class closes the window.
std::function<void(TDialog&)> ReplacementDialogShownHook;

namespace {

enum : std::uint16_t { kTextDebitCode = 14237, kTextCreditCode = 14238 };
constexpr int kCodeField = 20;

// Cuts trailing blanks and leaves leading ones, so " 60" stays a different code from "60".
std::string Trimmed(TInputField* field) {
  std::string code = field->GetText().Str();
  while (!code.empty() && code.back() == ' ') code.pop_back();
  return code;
}

class TAccountReplacementDialog : public TDialog {
 public:
  TAccountReplacementDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                            uint8_t barKind, TPlScetTable* chart, TReplacementAccounts* accounts)
      : TDialog(parent, templateName, width, height, title, barKind), Chart(chart), Accounts(accounts) {}

  bool BuildControls() override {
    std::string pair = (Accounts->DebitBad ? std::string("???") : Accounts->Debit) + " <-> " +
                       (Accounts->CreditBad ? std::string("???") : Accounts->Credit);
    pair.resize(std::min<std::size_t>(pair.size(), 50));
    Pair = TDisplayField::Create(this, pair.c_str(), 2, 2, 50);
    Debit = new (std::nothrow) TInputField(this, 2, 4, kCodeField, 1, 50);
    Credit = new (std::nothrow) TInputField(this, 29, 4, kCodeField, 1, 50);
    return Pair && Debit && Credit && AddControl(Pair, nullptr) &&
           AddControl(Debit, LoadResString(kTextDebitCode).Str().c_str()) &&
           AddControl(Credit, LoadResString(kTextCreditCode).Str().c_str()) && AddStandardButtons(sbOk | sbCancel);
  }
  void SetupControls() override {
    // A bad side starts from the last code given for it, so the same replacement can be confirmed
    // again without typing.
    Debit->SetText(ShortStr(Accounts->DebitBad ? Accounts->LastDebit : Accounts->Debit));
    Credit->SetText(ShortStr(Accounts->CreditBad ? Accounts->LastCredit : Accounts->Credit));
    EnableControl(Debit, Accounts->DebitBad);
    EnableControl(Credit, Accounts->CreditBad);
    // With both sides bad the debit field gets the focus first.
    SetFocus(Accounts->DebitBad ? Debit->HWnd : Credit->HWnd);
    Relayout();
    if (ReplacementDialogShownHook) ReplacementDialogShownHook(*this);
  }
  // OK only once every bad side names an existing account.
  void EndModal(int result) override {
    // Any result other than OK closes the dialog unchecked and leaves the accounts untouched.
    if (result == IDOK && HWnd) {
      const std::string debit = Trimmed(Debit), credit = Trimmed(Credit);
      // The chart is asked first, then the accounts still to be written; -1 means that neither
      // knows the code.
      auto flagsOf = [this](const std::string& code) -> int {
        if (auto account = Chart->FindAccount(code)) return account->Flags;
        return Accounts->PendingAccount ? Accounts->PendingAccount(code) : -1;
      };
      const int debitFlags = flagsOf(debit), creditFlags = flagsOf(credit);
      // Returning without the base call keeps the dialog open.
      if ((Accounts->DebitBad && (debit.empty() || debitFlags < 0)) ||
          (Accounts->CreditBad && (credit.empty() || creditFlags < 0)))
        return;
      if (Accounts->DebitBad) Accounts->Debit = Accounts->LastDebit = debit;
      if (Accounts->CreditBad) Accounts->Credit = Accounts->LastCredit = credit;
      // The test for >= 0 must stay: -1 has every bit set and would pass for an account with
      // quantities.
      Accounts->Quantities = (debitFlags >= 0 && (debitFlags & kAccountQuantities)) ||
                             (creditFlags >= 0 && (creditFlags & kAccountQuantities));
    }
    TDialog::EndModal(result);
  }

  TPlScetTable* Chart;
  TReplacementAccounts* Accounts;
  TDisplayField* Pair = nullptr;
  TInputField* Debit = nullptr;
  TInputField* Credit = nullptr;
};

}  // namespace

int AskReplacementAccounts(const std::string& title, TPlScetTable& chart, TReplacementAccounts& accounts) {
  auto* dialog = TDialog::CreateBuilt<TAccountReplacementDialog>(nullptr, 56, 6, title.c_str(), bkBottom, &chart, &accounts);
  if (!dialog) return 1;
  const int result = ExecDialogWithData(dialog, nullptr);
  // The dialog is disposed of here only if it still exists after the modal run.
  if (IsValidPtr(dialog)) DisposeObject(dialog);
  return result == IDOK ? 0 : 1;
}
