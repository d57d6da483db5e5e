// Account compatibility and the suggested price of a posting.
#include "accounting/posting_pair.h"

#include "accounting/chart_of_accounts.h"
#include "accounting/money.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "core/res_text.h"
#include "core/text_ops.h"

namespace {

// Compares the two accounts of a posting and derives a unit and price from them.
// CheckAccountsCompatible looks at types first and fixed prices second, and reports the first
// conflict. PostingPairPrice walks debit and then credit, letting later values replace earlier
// ones, and turns to AccountBalancePrice while no fixed price was taken. That fallback reads the
// global PlOstTable.
enum : std::uint16_t {
  kTextTypeMismatch = 14208,
  kTextFixedPriceMismatch = 14209,
};

ShortStr CutTo(ShortStr text, std::size_t maxLength)
{
    // Limits the length before the cast to int, which a larger size might not fit.
    text.CutAt(static_cast<int>(maxLength > 255 ? 255 : maxLength));
    return text;
}

}  // namespace

bool CheckAccountsCompatible(const TAccountRecord* a, const TAccountRecord* b, ShortStr& message, std::size_t maxLength)
{
    message = ShortStr();
    if (!a || !b)
        return false;
    std::uint16_t textId = 0;
    // Only a zero type against a nonzero one conflicts; types 1 and 2 pass.
    if ((AccountType(*a) == 0) != (AccountType(*b) == 0))
        textId = kTextTypeMismatch;
    else if (AccountHasFixedPrice(*a) && AccountHasFixedPrice(*b) &&
             CompareFloats(AccountFixedPrice(*a), AccountFixedPrice(*b)) != 0)
        textId = kTextFixedPriceMismatch;
    if (textId == 0)
        return true;
    message = CutTo(FormatShort2(LoadResString(textId), a->Code, b->Code), maxLength);
    return false;
}

double AccountBalancePrice(const TAccountRecord& account)
{
    if (!PlOstTable)
        return 0;
    std::unique_ptr<TBalanceRecord> balance = FindBalanceRecord(*PlOstTable, account.Code.View());
    if (!balance || balance->Kind != kBalanceQuantity)
        return 0;
    return PriceFromSum(balance->Sum, balance->Quantity);
}

bool PostingPairPrice(const TAccountRecord* debit, const TAccountRecord* credit, TPostingPairPrice& out)
{
    out = TPostingPairPrice();
    bool quantities = false;
    for (const TAccountRecord* account : {debit, credit}) {
        if (!account || !(account->Flags & kAccountQuantities))
            continue;
        quantities = true;
        // Debit fixed at 10 with a credit balance price of 12 gives 10, and so does the reverse
        // order.
        if (AccountHasFixedPrice(*account)) {
            out.Price = AccountFixedPrice(*account);
            out.Fixed = true;
            out.Code = account->Code;
        } else if (!out.Fixed) {
            out.Price = AccountBalancePrice(*account);
        }
        if (!account->Unit.Empty())
            out.Unit = CutTo(account->Unit, 3);
    }
    return quantities;
}
