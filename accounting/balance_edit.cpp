// Editing an opening balance.
#include "accounting/balance_edit.h"

#include <cmath>
#include <memory>

#include "accounting/account_list.h"
#include "accounting/balance_totals_cache.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "accounting/journal_write_scope.h"
#include "accounting/money.h"
#include "accounting/opening_balances.h"
#include "accounting/posting_recalculation.h"
#include "accounting/program_tables.h"
#include "accounting/unit_list.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

std::function<void(TDialog&)> BalanceDialogShownHook;

namespace {

enum : std::uint16_t {
  kTextCaption = 14372,
  kTextTitle = 14373,
  kTextSum = 14374,
  kTextSide = 14375,
  kTextDebit = 14376,
  kTextCredit = 14377,
  kTextUnit = 14378,
  kTextPrice = 14386,
  kTextQuantity = 14380,
  kTextPriceKind = 14387,
  kTextPriceComputed = 14388,
  kTextPriceFixed = 14389,
};
constexpr std::int16_t kBalanceHelp = 435;

// Types 0 and 3 may stand on either side, so the sign of the stored sum decides; types 1 and 2 are
// tied to debit and credit.
bool ActivePassive(const TAccountRecord& account)
{
    const int type = account.Flags & kAccountTypeBits;
    return type == 0 || type == kAccountTypeBits;
}

std::string Text(std::uint16_t id) { return LoadResString(id).Str(); }

}  // namespace

// Stored balances are signed, debit positive and credit negative; the dialog shows an amount and a
// side. StoreBalanceEditData is the way back, so a change to the signs here needs the same change
// there.
void FillBalanceEditData(const TAccountRecord& account, const TBalanceRecord& balance, TBalanceEditData& data)
{
    data = TBalanceEditData();
    // Code and name are cut first, then the joined text to 71 characters, the width of the caption
    // field; a long code leaves less room for the name.
    const std::string caption = account.Code.Str().substr(0, 51) + " " + account.Name.Str().substr(0, 251);
    data.Caption = ShortStr(std::string_view(caption).substr(0, 71));
    data.Sum = balance.Sum;
    data.Quantity = balance.Quantity;
    data.Unit = account.Unit;
    data.PriceKind = account.PriceType;
    // A fixed price comes from the account; otherwise the price is worked out from the balance,
    // say 100.00 over a quantity of 8 as 12.50.
    data.Price = data.PriceKind == 1 ? account.FixPrice : PriceFromSum(balance.Sum, balance.Quantity);
    if (ActivePassive(account)) {
        // The credit side shows both values negated, a quantity of the
        // other sign as well: storing negates them back unchanged.
        if (data.Sum < 0) {
            data.Side = 1;
            data.Sum = -data.Sum;
            data.Quantity = -data.Quantity;
        }
    } else if ((account.Flags & kAccountTypeBits) == 1) {
        data.Side = 0;
    } else {
        // Type 2 is always credit, with both signs turned: a stored -300 shows as 300, a stored
        // 300 as -300.
        data.Side = 1;
        data.Sum = -data.Sum;
        data.Quantity = -data.Quantity;
    }
}

bool StoreBalanceEditData(const TBalanceEditData& data, TAccountRecord& account, TBalanceRecord& balance)
{
    Money sum = data.Sum;
    double quantity = data.Quantity;
    // Returns to the stored sign: 500 on credit becomes -500, and its quantity turns with it.
    if (data.Side == 1) {
        sum = -sum;
        quantity = -quantity;
    }
    bool changed = false;
    // A quantity account's balance keeps its quantity only as kind "K": a
    // record left at "S" would drop a typed quantity, and one with sum 0
    // and a quantity would count as empty and be deleted.
    if (AccountIsQuantityLeaf(account))
        balance.Kind = BalanceKindFromChoice(data.PriceKind);
    if (sum != balance.Sum) {
        balance.Sum = sum;
        changed = true;
    }
    if (quantity != balance.Quantity) {
        balance.Quantity = quantity;
        changed = true;
    }
    if (data.Unit.View() != account.Unit.View()) {
        account.Unit = data.Unit;
        changed = true;
    }
    if (data.PriceKind != account.PriceType) {
        account.PriceType = static_cast<std::uint8_t>(data.PriceKind);
        changed = true;
    }
    // With a fixed price the sum is derived: a quantity of 4 at 2.50 gives 10.00, replacing the
    // sum just stored. This path reports a change each time, even if all values are equal.
    if (data.PriceKind == 1) {
        balance.Sum = AmountFromQuantityPrice(quantity, data.Price);
        account.FixPrice = data.Price;
        return true;
    }
    double price = PriceFromSum(balance.Sum, balance.Quantity);
    if (price == 0)
        price = data.Price;
    if (data.PriceKind != 0 && account.FixPrice != price) {
        account.FixPrice = price;
        changed = true;
    }
    return changed;
}

// The changed field picks which of the other two is recomputed. If several changed at once, the
// sum goes first, and the quantity rule applies only while the price is unchanged.
void RunAmountChecks(TAmountFields& f, bool& sumTyped)
{
    if (f.SumEmpty)
        sumTyped = false;
    // A price without a quantity is an unfinished entry; nothing is computed until the quantity
    // field holds text.
    if (f.QuantityEmpty && !f.PriceEmpty)
        return;
    // A typed sum sets the price: 100.00 with quantity 8 gives 12.50. With quantity 0 the price
    // stays, as nothing can be divided.
    if (f.SumChanged) {
        if (f.Quantity != 0 && !f.SumEmpty)
            f.Price = PriceFromSum(f.Sum, f.Quantity);
        sumTyped = !f.SumEmpty;
    } else if (!f.PriceChanged && f.QuantityChanged) {
        // After a typed sum of 100.00, changing the quantity from 4 to 5 moves a computed price
        // from 25 to 20. A fixed price, or a sum that was not typed, makes the sum follow instead:
        // 5 at 25 gives 125.00.
        if (f.Price == 0 || (!f.FixedPrice && sumTyped))
            f.Price = PriceFromSum(f.Sum, f.Quantity);
        else
            f.Sum = AmountFromQuantityPrice(f.Quantity, f.Price);
    } else if (f.PriceChanged && f.Price != 0) {
        // A new price of 25 with quantity 4 gives a sum of 100.00. If the quantity field holds 0
        // and the sum is 100.00, the quantity becomes 4; the test above has already ruled out a
        // zero price for this unguarded division.
        if (f.Quantity != 0)
            f.Sum = AmountFromQuantityPrice(f.Quantity, f.Price);
        else if (f.Sum != 0)
            f.Quantity = PriceFromSumUnguarded(f.Sum, f.Price);
    }
}

TBalanceSaveResult SaveBalanceEdit(TRootObject* owner, const TAccountTables& tables, TBalanceSave& save,
                                   const TBalanceEditData& data)
{
    if (!save.Account || !save.Balance)
        return TBalanceSaveResult::Refused;
    // Edited on copies: a refusal leaves the caller's records as loaded.
    TAccountRecord account;
    account.CopyContentFrom(*save.Account);
    CopyRecordIdentity(account, *save.Account);
    account.Table = &tables.Chart;
    TBalanceRecord balance;
    balance.Code = save.Account->Code;
    balance.Kind = save.Balance->Kind;
    balance.Sum = save.Balance->Sum;
    balance.Quantity = save.Balance->Quantity;
    CopyRecordIdentity(balance, *save.Balance);
    balance.Table = &tables.Balances;
    // Tested before ReadOnly, so a read-only edit that reports no change ends as Unchanged and the
    // dialog can close; one with changes is refused.
    if (!StoreBalanceEditData(data, account, balance))
        return TBalanceSaveResult::Unchanged;
    if (save.ReadOnly)
        return TBalanceSaveResult::Refused;
    TPostingRecalculation recalculation;
    // Postings are re-priced only if the account gained or lost its fixed price or the price moved
    // since loading. The question comes before the write scope opens, so no open write waits for
    // the user.
    if (AccountHasFixedPrice(account) != save.HadFixedPrice || account.FixPrice != save.LoadedPrice) {
        recalculation = AskPostingRecalculation(owner, tables.Chart, tables.Journal, account);
        if (recalculation.Refused)
            return TBalanceSaveResult::Refused;
    }
    AddAccountUnit(account.Unit.View());
    // Postings, account and balance: one unit.
    {
        TJournalWriteScope scope(tables.Journal, {{tables.Chart.TableName, 2}, {tables.Balances.TableName, 1},
                                                  {tables.Journal.Postings->TableName, 1}});
        // The chain stops at the first failure, so Commit runs only after postings, account and
        // balance were all written.
        const bool ok = scope.Started() && ApplyPostingRecalculation(tables.Journal, account, recalculation) &&
                        tables.Chart.PostRecord(&account) && StoreBalanceRecord(tables.Balances, balance, false) &&
                        scope.Commit();
        if (!ok)
            return TBalanceSaveResult::Refused;
    }
    save.Account->CopyContentFrom(account);
    CopyRecordIdentity(*save.Account, account);
    save.Balance->Kind = balance.Kind;
    save.Balance->Sum = balance.Sum;
    save.Balance->Quantity = balance.Quantity;
    CopyRecordIdentity(*save.Balance, balance);
    // Hooks and balance listeners run outside the scope's block, after the commit, so they meet
    // the saved values.
    if (AccountHookRunner)
        AccountHookRunner(owner, kHookAccountChanged, account.Code.View());
    NotifyBalancesChanged();
    return TBalanceSaveResult::Saved;
}

// ---- the dialog ------------------------------------------------------------------

TBalanceDialog::TBalanceDialog(TWindowBase* parent, const char* templateName, int width, int height,
                               const char* title, uint8_t barKind, TBalanceEditData data, bool readOnly,
                               bool activePassive, bool group, bool quantities)
    : TDialog(parent, templateName, width, height, title, barKind), Data(data), ReadOnly(readOnly),
      ActivePassive(activePassive), Group(group), Quantities(quantities)
{
    HelpContext = kBalanceHelp;
}

bool TBalanceDialog::BuildControls()
{
    Caption = TDisplayField::Create(this, Data.Caption.Str().c_str(), 2, 2, 71);
    const auto decimals = static_cast<std::uint8_t>(MoneyDecimals());
    Sum = new (std::nothrow) TNumberField(this, 2, 5, 23, decimals, -1e15L, 1e15L, true, false);
    Side = CreateRadioGroup(this, 30, 5, ResTextList({kTextDebit, kTextCredit}), Text(kTextSide).c_str(), true);
    Unit = new (std::nothrow) TInputField(this, 2, 9, 4, 1, 3);
    Price = new (std::nothrow) TNumberField(this, 20, 9, 23, decimals, -999999999999999.99L, 999999999999999.99L, true,
                                            false);
    Quantity = new (std::nothrow) TNumberField(this, 48, 9, 23, kFreeDecimals, -99999999999999.0L,
                                               99999999999999.0L, true, false);
    PriceKind = CreateRadioGroup(this, 2, 12, ResTextList({kTextPriceComputed, kTextPriceFixed}),
                                 Text(kTextPriceKind).c_str(), true);
    if (!Caption || !Sum || !Side || !Unit || !Price || !Quantity || !PriceKind)
        return false;
    return AddControl(Caption, Text(kTextCaption).c_str()) && AddControl(Sum, Text(kTextSum).c_str()) &&
           AddControl(Side, nullptr) && AddControl(Unit, Text(kTextUnit).c_str()) &&
           AddControl(Price, Text(kTextPrice).c_str()) && AddControl(Quantity, Text(kTextQuantity).c_str()) &&
           AddControl(PriceKind, nullptr) && AddStandardButtons(sbOk | sbCancel | sbHelp);
}

void TBalanceDialog::SetupControls()
{
    Sum->SetValue(MoneyToFloat(Data.Sum));
    Side->SetData(Data.Side);
    Unit->SetText(Data.Unit);
    Price->SetValue(Data.Price);
    Quantity->SetValue(Data.Quantity);
    PriceKind->SetData(Data.PriceKind == 1 ? 1 : 0);
    // Taken from the fields after they formatted the values and before UpdateControls runs below,
    // so the loaded values are not mistaken for typing.
    seenSum_ = Sum->GetText().Str();
    seenQuantity_ = Quantity->GetText().Str();
    seenPrice_ = Price->GetText().Str();
    Relayout();
    UpdateControls();
    if (BalanceDialogShownHook)
        BalanceDialogShownHook(*this);
}

void TBalanceDialog::ReadControls()
{
    long double value = 0;
    Data.Sum = Sum->GetValue(value) ? MoneyFromFloat(value) : 0;
    Data.Side = Side->GetData() == 1 ? 1 : 0;
    Data.Unit = TrimShort(Unit->GetText());
    Data.Price = Price->GetValue(value) ? static_cast<double>(value) : 0;
    Data.Quantity = Quantity->GetValue(value) ? static_cast<double>(value) : 0;
    Data.PriceKind = PriceKind->GetData() == 1 ? 1 : 0;
}

void TBalanceDialog::UpdateControls()
{
    if (!HWnd || !Sum || !Sum->HWnd || checking_)
        return;
    const bool writable = !ReadOnly;
    // The side can be chosen only on a writable, non-group account of type 0 or 3; the other types
    // have one side.
    EnableControl(Side, ActivePassive && !Group && writable);
    for (TWindowBase* control : {static_cast<TWindowBase*>(Unit), static_cast<TWindowBase*>(Price),
                                 static_cast<TWindowBase*>(Quantity), static_cast<TWindowBase*>(PriceKind)})
        EnableControl(control, Quantities && writable);
    EnableControl(Sum, !Group && writable);
    // Without quantities there is no price relation to keep, so the sum stays as typed.
    if (!Quantities)
        return;
    TAmountFields fields;
    long double value = 0;
    fields.Sum = Sum->GetValue(value) ? MoneyFromFloat(value) : 0;
    fields.Quantity = Quantity->GetValue(value) ? static_cast<double>(value) : 0;
    fields.Price = Price->GetValue(value) ? static_cast<double>(value) : 0;
    const std::string sum = Sum->GetText().Str(), quantity = Quantity->GetText().Str(), price = Price->GetText().Str();
    fields.SumEmpty = sum.empty();
    fields.QuantityEmpty = quantity.empty();
    fields.PriceEmpty = price.empty();
    // Texts are compared, not numbers: an emptied field differs from one that holds 0, though both
    // may end as 0.
    fields.SumChanged = sum != seenSum_;
    fields.QuantityChanged = quantity != seenQuantity_;
    fields.PriceChanged = price != seenPrice_;
    fields.FixedPrice = PriceKind->GetData() == 1;
    if (!fields.SumChanged && !fields.QuantityChanged && !fields.PriceChanged)
        return;
    const TAmountFields before = fields;
    RunAmountChecks(fields, SumTyped);
    // Writing the computed fields notifies again: not a change of the user's.
    checking_ = true;
    // Writes only values the checks altered; when a single field was typed in, its own text is
    // left alone.
    if (fields.Sum != before.Sum)
        Sum->SetValue(MoneyToFloat(fields.Sum));
    if (fields.Price != before.Price)
        Price->SetValue(fields.Price);
    if (fields.Quantity != before.Quantity)
        Quantity->SetValue(fields.Quantity);
    checking_ = false;
    // The computed texts become the new baseline. Without this, a price written here would count
    // as typed on the next call and drive the sum.
    seenSum_ = Sum->GetText().Str();
    seenQuantity_ = Quantity->GetText().Str();
    seenPrice_ = Price->GetText().Str();
}

void TBalanceDialog::EndModal(int result)
{
    // Only OK reads the fields and saves; cancelling leaves Data as it was. When OnSave answers
    // false the dialog is not ended, and the entries remain for another try.
    if (result == IDOK && HWnd && Sum && Sum->HWnd) {
        ReadControls();
        if (OnSave && !OnSave(*this))
            return;
    }
    TDialog::EndModal(result);
}

namespace {

int RunBalanceDialog(TWindowBase* owner, const TAccountRecord& account, const TBalanceRecord& balance,
                     bool readOnly, const std::function<bool(TBalanceDialog&)>& onSave, TBalanceEditData& out)
{
    TBalanceEditData data;
    FillBalanceEditData(account, balance, data);
    auto* dialog = TDialog::CreateBuilt<TBalanceDialog>(owner, 76, 15, Text(kTextTitle).c_str(), bkBottom, data,
                                                        readOnly, ActivePassive(account), AccountIsGroup(account),
                                                        AccountIsQuantityLeaf(account));
    if (!dialog)
        return IDCANCEL;
    dialog->OnSave = onSave;
    const int answer = ExecDialogWithData(dialog, nullptr);
    // The dialog may be gone after its modal run; then out keeps the caller's values.
    if (IsValidPtr(dialog)) {
        out = dialog->Data;
        DisposeObject(dialog);
    }
    return answer;
}

}  // namespace

bool EditBalanceOfAccount(TWindowBase* owner, TAccountRecord& account, TBalanceRecord* balance, bool readOnly)
{
    // Without a balance record the edit runs on a temporary one: its sum and quantity are dropped
    // on return, while unit and price changes stay in the account.
    TBalanceRecord empty;
    TBalanceRecord& target = balance ? *balance : empty;
    TBalanceEditData data;
    if (RunBalanceDialog(owner, account, target, readOnly, nullptr, data) != IDOK || readOnly)
        return false;
    return StoreBalanceEditData(data, account, target);
}

bool TChartBalanceEdit::Begin(TWindowBase* owner, const TAccountTables& tables, TAccountRecord& account)
{
    Balance = FindBalanceRecord(tables.Balances, account.Code.View());
    if (!Balance) {
        Balance = std::make_unique<TBalanceRecord>();
        Balance->Code = account.Code;
        Balance->Kind = BalanceKindOfAccount(account);
    }
    Balance->Table = &tables.Balances;
    // Save points at the caller's account and at Balance, so the account must outlive this object,
    // and Balance must not be replaced while an edit runs.
    Save.Account = &account;
    Save.Balance = Balance.get();
    Save.HadFixedPrice = AccountHasFixedPrice(account);
    Save.LoadedPrice = account.FixPrice;
    const bool locked = LockRecordOrWarn(account, owner, 1);
    // Kept even if the rights check then refuses; the destructor unlocks exactly when the lock
    // succeeded.
    LockedAccount = locked ? &account : nullptr;
    Save.ReadOnly = !locked || !ChartWriteAllowed(account.Code.View());
    return !Save.ReadOnly;
}

TChartBalanceEdit::~TChartBalanceEdit()
{
    if (LockedAccount)
        LockedAccount->Unlock();
}

bool EditChartBalance(TWindowBase* owner, const TAccountTables& tables, TAccountRecord& account)
{
    TChartBalanceEdit edit;
    // The answer is not needed here: Save.ReadOnly carries it, and the dialog opens for viewing
    // either way.
    edit.Begin(owner, tables, account);
    bool saved = false;
    TBalanceEditData data;
    RunBalanceDialog(owner, account, *edit.Balance, edit.Save.ReadOnly,
                     [&](TBalanceDialog& dialog) {
                         const TBalanceSaveResult result = SaveBalanceEdit(&dialog, tables, edit.Save, dialog.Data);
                         saved = saved || result == TBalanceSaveResult::Saved;
                         // Unchanged closes the dialog like Saved; only Refused keeps it open.
                         return result != TBalanceSaveResult::Refused;
                     },
                     data);
    return saved;
}

bool EditBalanceFromChart(TWindowBase* owner, TWindowBase* host)
{
    std::unique_ptr<TAccountRecord> account = AccountListCurrentAccount(host);
    // All three tables must be open, since their pointers are dereferenced just below.
    if (!account || !PlScetTable || !PlOstTable || !HozOpTable)
        return false;
    account->Table = PlScetTable;
    const TAccountTables tables{*PlScetTable, *PlOstTable, *HozOpTable};
    return EditChartBalance(owner, tables, *account);
}
