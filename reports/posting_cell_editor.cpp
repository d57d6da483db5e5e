// In-place editing of postings.
#include "reports/posting_cell_editor.h"

#include <memory>
#include <optional>

#include "accounting/chart_of_accounts.h"
#include "accounting/money.h"
#include "accounting/posting_amounts.h"
#include "accounting/posting_pair.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/journal_actions.h"
#include "reports/postings_view.h"

namespace {

// Edits a posting as one grid row: the cell editor builds a TPostingEditPage whose items hold the
// typed debit, credit, quantity, price, sum and frozen mark. BuildItems fills them from the view's
// posting, and CheckCell and NewRowEmpty read what is typed in them. StoreData takes the write
// lock and hands over to StoreLocked, which checks the date and accounts, balances the amounts,
// changes the view's transaction in memory and saves it. The checks come before the first change,
// so a refused edit leaves the transaction as it was.
enum : int { kItemDebit = 0, kItemCredit = 1, kItemQuantity = 2, kItemPrice = 3, kItemSum = 4, kItemFrozen = 6 };
enum : int { kDebitColumn = 0, kCreditColumn = 1, kQuantityColumn = 2, kSumColumn = 3, kFrozenColumn = 4 };
// The frozen mark's two choices: a key and a text each.
enum : std::uint16_t {
  kTextChoiceThawedKey = 15026,
  kTextChoiceThawed = 15027,
  kTextChoiceFrozenKey = 15028,
  kTextChoiceFrozen = 15029,
};
// The lines of the quantity cell.
enum : int { kQuantityLine = 0, kPriceLine = 1 };
// Quantity and sum may run from minus to plus this limit, the price only from 0 up, so a reversing
// posting carries its sign in both quantity and sum.
constexpr double kAmountLimit = 1e15;

}  // namespace

TPostingEditPage::TPostingEditPage(TPostingsView* view, int index, bool readOnly)
    : View(view), Index(index), ReadOnly(readOnly)
{
}

bool TPostingEditPage::BuildItems()
{
    TPostingRecord* posting = View->PostingAt(Index);
    auto* debit = new TAccountItem(kDebitColumn, -1);
    auto* credit = new TAccountItem(kCreditColumn, -1);
    auto* quantity = new TRealItem(kQuantityColumn, kQuantityLine, 20, 6, -kAmountLimit, kAmountLimit, 0, true);
    auto* price = new TRealItem(kQuantityColumn, kPriceLine, 20, 6, 0, kAmountLimit, 0, true);
    auto* sum = new TCurrencyItem(kSumColumn, -1, 20, 2, -kAmountLimit, kAmountLimit, 0, true);
    if (posting) {
        debit->SetText(posting->Debit);
        credit->SetText(posting->Credit);
        quantity->Value = posting->Quantity;
        // The price is worked out from sum and quantity whenever the posting is shown; StoreLocked
        // writes back only those two.
        price->Value = PriceFromSum(posting->Sum, posting->Quantity);
        sum->Value = posting->Sum;
    }
    Items[kItemDebit] = debit;
    Items[kItemCredit] = credit;
    Items[kItemQuantity] = quantity;
    Items[kItemPrice] = price;
    Items[kItemSum] = sum;
    auto* frozen = new TChoiceItem(kFrozenColumn, -1, 2);
    frozen->AddOption(LoadResString(kTextChoiceThawedKey), LoadResString(kTextChoiceThawed));
    frozen->AddOption(LoadResString(kTextChoiceFrozenKey), LoadResString(kTextChoiceFrozen));
    frozen->Selected = posting && PostingIsFrozen(*posting) ? 1 : 0;
    Items[kItemFrozen] = frozen;
    // Slot 5 gets no item here, hence the null test.
    for (TFieldItem* item : Items)
        if (item)
            item->Enabled = ReadOnly ? 0 : 1;
    return true;
}

bool TPostingEditPage::StoreData()
{
    if (ReadOnly || !View->Transaction)
        return false;
    // The typed posting goes onto the transaction as read under its lock.
    std::optional<bool> saved;
    {
        // The lock takes this copy of the index and may change it, while Index keeps the row the
        // page was built for. Whether the posting existed is noted beforehand: a negative index
        // afterwards then means it has gone, and nothing is stored.
        int index = Index;
        const bool existing = View->PostingAt(index) != nullptr;
        TPostingsWriteLock lock(View, index);
        if (lock.Held() && !(existing && index < 0))
            saved = StoreLocked(index);
    }
    // An empty result means the edit was refused before any change, so the grid is left alone.
    // Both true and false mean the transaction in memory was touched, and the view reloads even
    // after a failed save.
    if (saved)
        TableViewReload(View);  // the list as stored
    return saved.value_or(false);
}

std::optional<bool> TPostingEditPage::StoreLocked(int index)
{
    TTransactionRecord& transaction = *View->Transaction;
    if (!CheckDateForChange(View, transaction.Date))
        return std::nullopt;
    const ShortStr debitCode = static_cast<TTextItem*>(Items[kItemDebit])->Text,
                   creditCode = static_cast<TTextItem*>(Items[kItemCredit])->Text;
    std::unique_ptr<TAccountRecord> debit = FindProgramAccount(debitCode.View()),
                                    credit = FindProgramAccount(creditCode.View());
    TPostingUnits units;
    if (!CheckPostingUnits(View, debit.get(), credit.get(), true, units))
        return std::nullopt;
    // The pair is compared only when both codes are found in the chart; a posting with one known
    // side passes on the units check alone.
    if (debit && credit) {
        ShortStr message;
        if (!CheckAccountsCompatible(debit.get(), credit.get(), message)) {
            ShowErrorBox(View, message.View());
            return std::nullopt;
        }
    }
    // Which amount the user changed decides what follows from it.
    TPostingRecord* old = View->PostingAt(index);
    TPostingAmounts amounts;
    amounts.Sum = static_cast<TCurrencyItem*>(Items[kItemSum])->Value;
    amounts.Quantity = static_cast<TRealItem*>(Items[kItemQuantity])->Value;
    amounts.Price = static_cast<TRealItem*>(Items[kItemPrice])->Value;
    TPostingField changed = TPostingField::None;
    // The first difference wins, in the order sum, quantity, price. With 100.00 for 4 stored,
    // typing sum 120.00 and quantity 5 together counts as a change of the sum. A new posting is
    // compared with zeros.
    const Money oldSum = old ? old->Sum : 0;
    const double oldQuantity = old ? old->Quantity : 0, oldPrice = old ? PriceFromSum(old->Sum, old->Quantity) : 0;
    if (amounts.Sum != oldSum)
        changed = TPostingField::Sum;
    else if (CompareFloats(amounts.Quantity, oldQuantity) != 0)
        changed = TPostingField::Quantity;
    else if (CompareFloats(amounts.Price, oldPrice) != 0)
        changed = TPostingField::Price;
    // A stored sum other than 0 counts as entered even when the user changed only the quantity or
    // price.
    amounts.SumEntered = changed == TPostingField::Sum || (old && old->Sum != 0);
    if (units.Fixed)
        amounts.Price = units.FixedPrice;
    // Units.Fixed has already put the account's price over the typed one. Where the accounts keep
    // no quantity, a typed quantity of 3 is stored as 0 and the sum stays as typed.
    if (units.UnitKnown)
        BalancePostingAmounts(amounts, changed, units.Fixed);
    else
        amounts.Quantity = 0;

    std::unique_ptr<TPostingRecord> fresh;
    TPostingRecord* posting = old;
    if (!posting) {
        fresh = std::make_unique<TPostingRecord>();
        posting = fresh.get();
    }
    // A known account gives its code as the chart writes it; an unknown one is kept as typed.
    posting->Debit = debit ? debit->Code : debitCode;
    posting->Credit = credit ? credit->Code : creditCode;
    posting->Sum = amounts.Sum;
    posting->Quantity = amounts.Quantity;
    if (static_cast<TChoiceItem*>(Items[kItemFrozen])->Selected != 0)
        posting->Flags |= kPostingFrozen;
    else
        posting->Flags &= std::uint8_t(~kPostingFrozen);
    // A new record joins the list only once it is filled, and before the save that writes the
    // list. An existing one was changed in place.
    if (fresh)
        transaction.Postings.push_back(std::move(fresh));
    return View->SavePostings();
}

TPostingCellEditor::TPostingCellEditor(TPostingsView* view) : TViewCellEditor(view), Postings(view)
{
    Options = ceMoveOnAfterEnter | ceStoreOnLeave | ceStoreBeforeRowKeys | ceContinueNextRow | ceAfterStore;
}

void TPostingCellEditor::AfterStore() { DispatchWaitingAppCommand(); }

int TPostingCellEditor::CheckCell(int row, int column, bool exact, int& line)
{
    const int answer = TViewCellEditor::CheckCell(row, column, exact, line);
    // The base class decides first. Only an editable quantity cell with a record behind it is
    // narrowed further, by the codes typed so far, so a new account opens or closes the cell
    // before anything is stored.
    if (answer != ccEditable || column != kQuantityColumn || !RecordEdit)
        return answer;
    const ShortStr debitCode = CellEditorGetText(this, kItemDebit), creditCode = CellEditorGetText(this, kItemCredit);
    std::unique_ptr<TAccountRecord> debit = FindProgramAccount(debitCode.View()),
                                    credit = FindProgramAccount(creditCode.View());
    TPostingUnits units;
    CheckPostingUnits(Postings, debit.get(), credit.get(), false, units);
    if (!units.UnitKnown || (units.Fixed && line == kPriceLine))
        return ccNoEditor;
    return answer;
}

bool TPostingCellEditor::NewRowEmpty()
{
    // Codes of blanks alone count as empty. The frozen mark is not looked at, so a row with
    // nothing but the mark set is still empty.
    return TrimShort(CellEditorGetText(this, kItemDebit)).Empty() &&
           TrimShort(CellEditorGetText(this, kItemCredit)).Empty() && CellEditorGetSum(this, kItemSum) == 0 &&
           IsNearZero(CellEditorGetNumber(this, kItemQuantity)) && IsNearZero(CellEditorGetNumber(this, kItemPrice));
}

void TPostingCellEditor::BuildRecordEdit()
{
    DisposeObject(RecordEdit);
    const int index = Appending ? Postings->RowCount() - 1 : Row;
    // A new row gets an index far beyond the postings, so that PostingAt finds none: the items
    // start empty and StoreLocked makes a fresh record.
    RecordEdit = TItemPage::Create<TPostingEditPage>(0, nullptr, Postings, Appending ? int(1 << 30) : index,
                                                     Postings->ReadOnly);
}
