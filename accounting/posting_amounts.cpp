// Posting units and amounts.
#include "accounting/posting_amounts.h"

#include "accounting/chart_of_accounts.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"

namespace {

// Settles what a posting's two accounts agree on and keeps its amounts consistent during editing.
// CheckPostingUnits goes through debit and then credit, gathering one unit and at most one fixed
// price, and puts questions to the user only when allowed. BalancePostingAmounts takes the changed
// field and recomputes at most one of the others in place. Neither calls the other.
enum : std::uint16_t { kTextFixedPricesDiffer = 14257, kTextUnitsDiffer = 14258 };

// The price must not be zero; each caller tests that first.
double QuantityOf(Money sum, double price) { return double(MoneyToFloat(sum)) / price; }

}  // namespace

bool CheckPostingUnits(TRootObject* owner, const TAccountRecord* debit, const TAccountRecord* credit, bool ask,
                       TPostingUnits& out)
{
    // Starts afresh, so after a refusal the result may hold what was gathered up to then.
    out = TPostingUnits();
    for (const TAccountRecord* account : {debit, credit}) {
        if (!account || !(account->Flags & kAccountQuantities))
            continue;
        ShortStr unit = account->Unit;
        // Cut before comparing: "kilo" and "kilogram" both become "kil" and count as one unit.
        unit.CutAt(3);
        if (!out.UnitKnown) {
            out.Unit = unit;
            out.UnitKnown = true;
        } else if (!(unit == out.Unit) && ask) {
            const ShortStr question = FormatShort2(LoadResString(kTextUnitsDiffer), out.Unit, unit);
            if (ShowMessageBox(owner, question.View(), BoxQuestion | BoxOkCancel) != IDOK)
                return false;
        }
        if (!AccountHasFixedPrice(*account))
            continue;
        const double price = AccountFixedPrice(*account);
        if (out.Fixed) {
            // Differing fixed prices refuse even when questions are off, whereas a differing unit
            // is then passed over.
            if (CompareFloats(out.FixedPrice, price) != 0) {
                if (ask)
                    ShowErrorBox(owner, FormatShort2(LoadResString(kTextFixedPricesDiffer), FormatQuantity(out.FixedPrice),
                                                     FormatQuantity(price))
                                            .View());
                return false;
            }
        } else {
            out.Fixed = true;
            out.FixedPrice = price;
        }
    }
    return true;
}

// The empty flags and SumEntered are read but not updated here.
void BalancePostingAmounts(TPostingAmounts& a, TPostingField changed, bool fixedPrice)
{
    if (a.QuantityEmpty && !a.PriceEmpty)
        return;
    const bool q = !IsNearZero(a.Quantity), p = !IsNearZero(a.Price), s = a.Sum != 0;
    switch (changed) {
        case TPostingField::Sum:
            if (fixedPrice) {
                if (p)
                    a.Quantity = QuantityOf(a.Sum, a.Price);
            } else if (q && !a.SumEmpty) {
                a.Price = PriceFromSum(a.Sum, a.Quantity);
            }
            return;
        case TPostingField::Quantity:
            if (fixedPrice) {
                if (p)
                    a.Sum = AmountFromQuantityPrice(a.Quantity, a.Price);
            } else if (!p || a.SumEntered) {
                a.Price = PriceFromSum(a.Sum, a.Quantity);
            } else {
                a.Sum = AmountFromQuantityPrice(a.Quantity, a.Price);
            }
            return;
        case TPostingField::Price:
            if (fixedPrice)
                return;
            if (p && q)
                a.Sum = AmountFromQuantityPrice(a.Quantity, a.Price);
            else if (p && !q && s)
                a.Quantity = QuantityOf(a.Sum, a.Price);
            return;
        case TPostingField::None:
            if (!fixedPrice)
                return;
            // Without a sum nothing is derived: quantity 3 at price 5 would otherwise be
            // overwritten with 0.
            if (p && s)
                a.Quantity = QuantityOf(a.Sum, a.Price);
            else if (!p)
                a.Sum = AmountFromQuantityPrice(a.Quantity, a.Price);
            return;
    }
}
