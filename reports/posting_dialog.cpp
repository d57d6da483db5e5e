// The posting dialog.
#include "reports/posting_dialog.h"

#include <memory>
#include <optional>

#include "accounting/chart_of_accounts.h"
#include "accounting/posting_pair.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "accounting/turnover_data.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/journal_actions.h"
#include "reports/postings_view.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/account_list_field.h"
#include "ui/input_fields.h"

// Shows one posting in a dialog and keeps its price, quantity and sum in step while the user
// types. EditPostingDialog runs it over a view's posting under the transaction lock and saves
// afterwards; EditPostingRecord runs a derived dialog over a caller's record, without a view. The
// record is copied to Shown, SetupControls puts that into the fields, and UpdateControls looks up
// the accounts before it balances the amounts, because Units decides which fields count. EndModal
// checks again on OK, writes the record and sets Stored, which the two functions read to learn
// whether anything was written.
std::function<void(TDialog&)> PostingDialogShownHook;

namespace {

enum : std::uint16_t {
  kTextDebitName = 14002,
  kTextCreditName = 14003,
  kTextCaption = 14236,
  kTextDebitCode = 14237,
  kTextCreditCode = 14238,
  kTextQuantity = 14239,
  kTextPriceButton = 14240,
  kTextEditTitle = 14252,
  kTextNewTitle = 14253,
  kTextPostingSum = 14374,
  kTextUnit = 14378,
  kTextPrice = 14386,  // 14379 names the fill-from-row button
  kTextChooseDebit = 14423,
  kTextChooseCredit = 14424,
  kTextPostingFrozen = 14927,
};
constexpr int kCodeLength = 50;  // as the chart keeps codes
constexpr int kCodeColumns = 20, kNameLength = 67, kUnitLength = 3;
constexpr long double kPostingAmountLimit = 1e15L;

// Price and quantity may stay empty: an empty field counts as 0 and leaves
// the amounts alone.
class TOptionalNumberField : public TNumberField {
 public:
  using TNumberField::TNumberField;
  bool ValidateText(ShortStr& text) override { return IsEmpty() || TNumberField::ValidateText(text); }
};

std::string FieldText(TWindowBase* field)
{
    // Cuts at 255 characters and gives an empty string for a field without a window. The text
    // tells an empty field from one showing 0, which FieldValue and FieldMoney cannot.
    char text[256] = {};
    if (field && field->HWnd)
        GetWindowTextA(field->HWnd, text, sizeof text);
    return text;
}

double FieldValue(TNumberField* field)
{
    // A field that is missing or yields no number counts as 0.
    long double value = 0;
    return field && field->GetValue(value) ? double(value) : 0;
}

Money FieldMoney(TNumberField* field)
{
    long double value = 0;
    return field && field->GetValue(value) ? MoneyFromFloat(value) : 0;
}

void ShowMoney(TNumberField* field, Money sum) { field->SetValue(MoneyToFloat(sum)); }

std::string CutCode(const std::string& code) { return code.substr(0, size_t(kCodeLength)); }

}  // namespace

TPostingDialogLink::TPostingDialogLink(TWindowBase* parent, const char* templateName, int width, int height,
                                       const char* title, uint8_t barKind, TPostingsView* view, int index,
                                       bool readOnly)
    : TDialog(parent, templateName, width, height, title, barKind), View(view), Index(index), IsNew(index < 0),
      ReadOnly(readOnly)
{
    HelpContext = kPostingDialogHelp;
    // A new posting has no record to copy, so Shown keeps its empty defaults.
    if (const TPostingRecord* posting = IsNew ? nullptr : View->PostingAt(Index)) {
        Shown.Debit = posting->Debit.Str();
        Shown.Credit = posting->Credit.Str();
        Shown.Price = PriceFromSum(posting->Sum, posting->Quantity);
        Shown.Quantity = posting->Quantity;
        Shown.Sum = posting->Sum;
        Shown.Frozen = PostingIsFrozen(*posting);
        // The sum of an existing posting counts as entered, not derived, until the user clears its
        // field.
        SumEntered = true;
    }
}

bool TPostingDialogLink::BuildControls()
{
    Debit = NewAccountCodeField(this, 2, 2, false, ResText(kTextChooseDebit).c_str(), kCodeColumns);
    Credit = NewAccountCodeField(this, 30, 2, false, ResText(kTextChooseCredit).c_str(), kCodeColumns);
    // The names stand on lines of their own: each may take all its 67 characters.
    DebitName = TDisplayField::Create(this, "", 2, 5, kNameLength);
    CreditName = TDisplayField::Create(this, "", 2, 8, kNameLength);
    Unit = TDisplayField::Create(this, "-", 2, 11, kUnitLength);
    // The nothrow allocations answer null on failure; the test below then refuses the whole
    // dialog. The price starts at 0 while quantity and sum may be negative.
    Price = new (std::nothrow) TOptionalNumberField(this, 22, 11, 20, kFreeDecimals, 0, kPostingAmountLimit, true, true);
    Quantity =
        new (std::nothrow) TOptionalNumberField(this, 46, 11, 20, kFreeDecimals, -kPostingAmountLimit, kPostingAmountLimit, true, false);
    Sum = new (std::nothrow) TNumberField(this, 2, 14, 23, 2, -kPostingAmountLimit, kPostingAmountLimit, true, true);
    Frozen = TGridCheckBox::Create(this, ResText(kTextPostingFrozen).c_str(), 30, 14);
    if (!Debit || !Credit || !DebitName || !CreditName || !Unit || !Price || !Quantity || !Sum || !Frozen)
        return false;
    return AddControl(Debit, ResText(kTextDebitCode).c_str()) && AddControl(Credit, ResText(kTextCreditCode).c_str()) &&
           AddControl(DebitName, ResText(kTextDebitName).c_str()) &&
           AddControl(CreditName, ResText(kTextCreditName).c_str()) && AddControl(Unit, ResText(kTextUnit).c_str()) &&
           AddControl(Price, ResText(kTextPrice).c_str()) && AddControl(Quantity, ResText(kTextQuantity).c_str()) &&
           AddControl(Sum, ResText(kTextPostingSum).c_str()) && AddControl(Frozen, nullptr) &&
           AddBarButton(ResText(kTextPriceButton).c_str(), cmPriceFromBalance, 0) &&
           AddStandardButtons(sbOk | sbCancel | sbHelp);
}

void TPostingDialogLink::SetupControls()
{
    SetWindowTextA(HWnd, ResText(IsNew ? kTextNewTitle : kTextEditTitle).c_str());
    // While updating_ is set, UpdateControls returns at once. Without it a notification from the
    // first filled field could balance the amounts against fields still empty.
    updating_ = true;
    Debit->SetText(ShortStr(Shown.Debit));
    Credit->SetText(ShortStr(Shown.Credit));
    // For a new posting the amount fields stay empty instead of showing 0, which
    // KeepAmountsConsistent treats differently.
    if (!IsNew) {
        Price->SetValue(Shown.Price);
        Quantity->SetValue(Shown.Quantity);
        ShowMoney(Sum, Shown.Sum);
    }
    SetCheckDataWord(Frozen, Shown.Frozen ? 1 : 0);
    updating_ = false;
    // Must come before UpdateControls: the texts just filled in become the starting point, so the
    // first pass finds no change by the user.
    RememberAmountTexts();
    Relayout();
    UpdateControls();
    if (PostingDialogShownHook)
        PostingDialogShownHook(*this);
}

TPostingTransfer TPostingDialogLink::ReadControls()
{
    TPostingTransfer data;
    // Codes are trimmed and cut to 50 characters here, so the comparison with Shown in EndModal is
    // not upset by stray blanks.
    data.Debit = CutCode(TrimShort(Debit->GetText()).Str());
    data.Credit = CutCode(TrimShort(Credit->GetText()).Str());
    data.Price = FieldValue(Price);
    data.Quantity = FieldValue(Quantity);
    data.Sum = FieldMoney(Sum);
    std::uint16_t box = 0;
    GetCheckDataWord(Frozen, box);
    data.Frozen = box != 0;
    return data;
}

bool TPostingDialogLink::CheckAccounts(bool ask)
{
    const TPostingTransfer data = ReadControls();
    std::unique_ptr<TAccountRecord> debit = FindProgramAccount(data.Debit), credit = FindProgramAccount(data.Credit);
    DebitName->SetText(debit ? debit->Name.Str().c_str() : "");
    CreditName->SetText(credit ? credit->Name.Str().c_str() : "");
    // Reset first, so that no unit or fixed price of the accounts typed before stays behind.
    Units = TPostingUnits{};
    const bool agreed = CheckPostingUnits(this, debit.get(), credit.get(), ask, Units);
    Unit->SetText(Units.Unit.Str().c_str());
    return agreed;
}

void TPostingDialogLink::RememberAmountTexts()
{
    seenSum_ = FieldText(Sum);
    seenQuantity_ = FieldText(Quantity);
    seenPrice_ = FieldText(Price);
}

// Writes only the fields whose value differs from before. The field being typed in normally keeps
// its value and so its text, and the user's input is not reformatted under the cursor.
void TPostingDialogLink::ShowAmounts(const TPostingAmounts& amounts, const TPostingAmounts& before)
{
    // Writing the computed fields notifies again: not a change of the user's.
    updating_ = true;
    if (amounts.Sum != before.Sum)
        ShowMoney(Sum, amounts.Sum);
    if (amounts.Quantity != before.Quantity)
        Quantity->SetValue(amounts.Quantity);
    if (amounts.Price != before.Price)
        Price->SetValue(amounts.Price);
    updating_ = false;
}

void TPostingDialogLink::KeepAmountsConsistent()
{
    const std::string sum = FieldText(Sum), quantity = FieldText(Quantity), price = FieldText(Price);
    TPostingField changed = TPostingField::None;
    // Texts are compared, not values, so clearing a field that showed 0 is a change too. If
    // several differ, the sum goes before the quantity and the quantity before the price.
    if (sum != seenSum_)
        changed = TPostingField::Sum;
    else if (quantity != seenQuantity_)
        changed = TPostingField::Quantity;
    else if (price != seenPrice_)
        changed = TPostingField::Price;
    // Typing a sum marks it as entered; clearing the field makes it a derived amount again, which
    // BalancePostingAmounts is told through SumEntered.
    if (changed == TPostingField::Sum)
        SumEntered = !sum.empty();
    if (Units.UnitKnown) {
        TPostingAmounts amounts;
        amounts.Sum = FieldMoney(Sum);
        amounts.Quantity = FieldValue(Quantity);
        amounts.Price = Units.Fixed ? Units.FixedPrice : FieldValue(Price);
        amounts.SumEmpty = sum.empty();
        // A fixed price is not the user's: the quantity follows the sum even
        // while its field is empty.
        amounts.QuantityEmpty = !Units.Fixed && quantity.empty();
        amounts.PriceEmpty = !Units.Fixed && price.empty();
        amounts.SumEntered = SumEntered;
        TPostingAmounts before = amounts;
        // With a fixed price of 12.50 and an empty price field, amounts holds 12.50 and before
        // holds 0, so ShowAmounts sees a difference and writes 12.50 into the field.
        if (Units.Fixed)
            before.Price = FieldValue(Price);  // the fixed price is shown as well
        BalancePostingAmounts(amounts, changed, Units.Fixed);
        ShowAmounts(amounts, before);
    }
    // Taken after the computed amounts are shown, so the next pass does not mistake them for
    // typing. It also runs when no unit is known.
    RememberAmountTexts();
}

void TPostingDialogLink::UpdateControls()
{
    // Notifications can come while the controls are still being made or filled; the sum field's
    // window is the sign that they can be read.
    if (!HWnd || !Sum || !Sum->HWnd || updating_)
        return;
    // Goes first because it sets Units, on which the enabling below and the balancing at the end
    // depend.
    CheckAccounts(false);
    const bool writable = !ReadOnly;
    for (TWindowBase* control : {static_cast<TWindowBase*>(Debit), static_cast<TWindowBase*>(Credit),
                                 static_cast<TWindowBase*>(Sum), static_cast<TWindowBase*>(Frozen)})
        EnableControl(control, writable);
    EnableControl(Price, Units.UnitKnown && writable && !Units.Fixed);
    EnableControl(Quantity, Units.UnitKnown && writable);
    // A dialog without a view has no transaction to take a balance up to, so the button is off
    // there.
    EnableBarButton(cmPriceFromBalance, Units.UnitKnown && writable && View != nullptr);
    EnableBarButton(IDOK, writable);
    KeepAmountsConsistent();
}

void TPostingDialogLink::PriceFromBalance()
{
    if (ReadOnly || !CheckAccounts(true) || !Units.UnitKnown)
        return;
    double price = 0;
    if (Units.Fixed) {
        price = Units.FixedPrice;
    } else {
        const TPostingTransfer data = ReadControls();
        // The credit account is preferred. The debit account is tried only if the credit one is
        // missing, keeps no quantities or is no quantity leaf; if neither will do, the fields stay
        // as they are.
        std::unique_ptr<TAccountRecord> account = FindProgramAccount(data.Credit);
        if (!account || !(account->Flags & kAccountQuantities) || !AccountIsQuantityLeaf(*account))
            account = FindProgramAccount(data.Debit);
        if (!account || !(account->Flags & kAccountQuantities) || !AccountIsQuantityLeaf(*account))
            return;
        const TTransactionRecord* transaction = View ? View->Transaction : nullptr;
        if (!transaction)
            return;
        // The balance just before this posting: the walk stops at its place.
        const DayNumber after = DayNumber(transaction->Date + 1);
        TMovementStop stop;
        stop.Transaction = transaction->Id;
        // A new posting stands behind the existing ones: with three in the list its place is 3,
        // one past the last index. An existing posting stops the walk at its own index.
        stop.Posting = IsNew ? std::int32_t(transaction->Postings.size()) : Index;
        stop.Date = transaction->Date;
        TAccountMovement movement;
        if (!ComputeMovements(after, after, kMovementBalances, nullptr, &stop) ||
            !GetAccountMovement(account->Code.View(), movement, 0))
            return;
        // Opening 100.00, debit 50.00 and credit 30.00 leave 120.00; quantities 10, 5 and 3 leave
        // 12. The price is then 10.
        const Money sum = movement.OpeningSum + movement.DebitSum - movement.CreditSum;
        const double quantity = movement.OpeningQuantity + movement.DebitQuantity - movement.CreditQuantity;
        price = PriceFromSum(sum, quantity);
    }
    // No price to offer leaves the fields alone, and the division below relies on it not being 0.
    if (price == 0)
        return;
    TPostingAmounts amounts;
    amounts.Sum = FieldMoney(Sum);
    amounts.Quantity = FieldValue(Quantity);
    amounts.Price = FieldValue(Price);
    const TPostingAmounts before = amounts;
    amounts.Price = price;
    // At price 10, a sum of 120.00 with an empty quantity field gives quantity 12. Otherwise the
    // sum follows: quantity 3 gives 30.00, replacing whatever sum was there.
    if (FieldText(Quantity).empty() && amounts.Sum != 0)
        amounts.Quantity = double(MoneyToFloat(amounts.Sum)) / price;
    else
        amounts.Sum = MoneyFromFloat(amounts.Quantity * price);
    ShowAmounts(amounts, before);
    RememberAmountTexts();
}

void TPostingDialogLink::OnBarButton(uint16_t& command)
{
    if (command != cmPriceFromBalance)
        return;
    // The command is passed by reference, so the caller finds 0 once the button has been dealt
    // with; other commands go back unchanged.
    command = 0;
    PriceFromBalance();
}

// Returning without the base call keeps the dialog open, which is how a refused check lets the
// user correct the input. Cancel, and OK in a read-only dialog, close it with Stored still false.
void TPostingDialogLink::EndModal(int result)
{
    if (result != IDOK || !HWnd || !Sum || !Sum->HWnd || ReadOnly) {
        TDialog::EndModal(result);
        return;
    }
    const TPostingTransfer data = ReadControls();
    // The price is not compared because the record keeps only sum and quantity. A new posting
    // counts as changed even if nothing was typed.
    const bool changed = IsNew || data.Debit != Shown.Debit || data.Credit != Shown.Credit ||
                         data.Quantity != Shown.Quantity || data.Sum != Shown.Sum || data.Frozen != Shown.Frozen;
    if (!changed || !View || !View->Transaction) {
        TDialog::EndModal(result);
        return;
    }
    if (!CheckAccounts(true))
        return;
    std::unique_ptr<TAccountRecord> debit = FindProgramAccount(data.Debit), credit = FindProgramAccount(data.Credit);
    if (debit && credit) {
        ShortStr message;
        if (!CheckAccountsCompatible(debit.get(), credit.get(), message)) {
            ShowErrorBox(this, message.View());
            return;
        }
    }
    std::unique_ptr<TPostingRecord> fresh;
    TPostingRecord* posting = IsNew ? nullptr : View->PostingAt(Index);
    // The record is created for a new posting, and also when the view no longer finds one at
    // Index.
    if (!posting) {
        fresh = std::make_unique<TPostingRecord>();
        posting = fresh.get();
    }
    // Codes as the chart keeps them; an unknown code is not stored.
    posting->Debit = debit ? debit->Code : ShortStr();
    posting->Credit = credit ? credit->Code : ShortStr();
    posting->Quantity = Units.UnitKnown ? data.Quantity : 0;
    posting->Sum = data.Sum;
    // Only the frozen bit changes; the other flags of an existing posting are kept.
    posting->Flags = std::uint8_t(data.Frozen ? posting->Flags | kPostingFrozen : posting->Flags & ~kPostingFrozen);
    if (fresh)
        View->Transaction->Postings.push_back(std::move(fresh));
    // Here the posting list changes in memory only. EditPostingDialog saves it once it sees
    // Stored.
    View->Transaction->PostingsChanged = true;
    Stored = true;
    TDialog::EndModal(result);
}

namespace {

// The posting dialog over a posting record of its own (a script's): the
// record is shown, and OK writes the checked accounts and the amounts back
// into it; nothing reaches the journal.
class TScriptPostingDialogLink : public TPostingDialogLink {
public:
    TScriptPostingDialogLink(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                             uint8_t barKind, TPostingRecord& posting)
        : TPostingDialogLink(parent, templateName, width, height, title, barKind, nullptr, -1, false), Posting(posting)
    {
        // The base constructor was given no view and index -1, so that it took the posting for new
        // and did not ask the view for it. Clearing IsNew afterwards gives the editing title and
        // makes SetupControls fill in the amounts.
        IsNew = false;
        Shown.Debit = posting.Debit.Str();
        Shown.Credit = posting.Credit.Str();
        Shown.Price = PriceFromSum(posting.Sum, posting.Quantity);
        Shown.Quantity = posting.Quantity;
        Shown.Sum = posting.Sum;
        Shown.Frozen = PostingIsFrozen(posting);
        SumEntered = true;
    }

    void EndModal(int result) override
    {
        if (result != IDOK || !HWnd || !Sum || !Sum->HWnd) {
            TDialog::EndModal(result);
            return;
        }
        if (!CheckAccounts(true))
            return;
        const TPostingTransfer data = ReadControls();
        std::unique_ptr<TAccountRecord> debit = FindProgramAccount(data.Debit), credit = FindProgramAccount(data.Credit);
        ShortStr message;
        // Stricter than the base dialog: both accounts must be found, or the dialog stays open. A
        // missing account leaves message empty, and the box comes up only when there is text for
        // it.
        if (!debit || !credit || !CheckAccountsCompatible(debit.get(), credit.get(), message)) {
            if (message.Length() > 0)
                ShowErrorBox(this, message.View());
            return;
        }
        Posting.Debit = debit->Code;
        Posting.Credit = credit->Code;
        Posting.Quantity = Units.UnitKnown ? data.Quantity : 0;
        Posting.Sum = data.Sum;
        Posting.Flags =
            std::uint8_t(data.Frozen ? Posting.Flags | kPostingFrozen : Posting.Flags & ~kPostingFrozen);
        Stored = true;
        TDialog::EndModal(result);
    }

    // The caller's own record, not a copy: it must outlive the dialog, and it is changed only
    // after the checks on OK have passed.
    TPostingRecord& Posting;
};

}  // namespace

bool EditPostingRecord(TWindowBase* parent, TPostingRecord& posting)
{
    auto* dialog = TDialog::CreateBuilt<TScriptPostingDialogLink>(parent, 72, 16, ResText(kTextCaption).c_str(), bkBottom,
                                                                  posting);
    if (!dialog)
        return false;
    const int result = ExecDialogWithData(dialog, nullptr);
    bool stored = false;
    // The dialog may already be gone when the modal run returns, so it is tested before Stored is
    // read and the object disposed of.
    if (IsValidPtr(dialog)) {
        stored = dialog->Stored;
        DisposeObject(dialog);
    }
    return result == IDOK && stored;
}

bool EditPostingDialog(TPostingsView* view, int index)
{
    if (!view || !view->Transaction)
        return false;
    // The pane writes at once: its transaction is locked, as read under the
    // lock, while the dialog is up and until the edit is written.
    bool readOnly = view->ReadOnly;
    // Noted before locking, because the lock takes index and may change it; a negative value
    // afterwards would otherwise look like a request for a new posting.
    const bool existing = index >= 0;
    std::optional<TPostingsWriteLock> lock;
    if (!readOnly) {
        lock.emplace(view, index);
        // If the lock is not obtained, the posting is still shown, but read-only.
        readOnly = !lock->Held();
    }
    if (existing && index < 0)
        return false;  // its posting was removed elsewhere: the pane shows the transaction without it
    // Taken only after the lock, which reads the transaction anew; a reference from before could
    // point to the earlier one.
    TTransactionRecord& transaction = *view->Transaction;
    auto* dialog = TDialog::CreateBuilt<TPostingDialogLink>(view, 72, 16, ResText(kTextCaption).c_str(), bkBottom, view,
                                                            index, readOnly);
    bool stored = false;
    if (dialog) {
        ExecDialogWithData(dialog, nullptr);
        if (IsValidPtr(dialog)) {
            stored = dialog->Stored;
            DisposeObject(dialog);
        }
    }
    // Inside the transaction dialog the date check is skipped. In the pane a refused date stops
    // the chain before SavePostings, so the change exists only in memory.
    const bool saved = stored && (view->InDialog() || CheckDateForChange(view, transaction.Date)) &&
                       view->SavePostings();
    // The lock is held through the save and let go before the view reloads.
    lock.reset();
    if (stored && !saved)
        TableViewReload(view);  // back to what is stored
    return saved;
}
