// The recomputation of a fixed-price account's postings.
#include "accounting/posting_recalculation.h"

#include "accounting/account_dialogs.h"
#include "accounting/account_operations.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "ui/notice_queue.h"
#include "ui/window_base.h"

namespace {

// Brings an account's postings into line with its fixed price, in two steps.
// AskPostingRecalculation checks the postings, lets the user choose and returns the decision
// without applying it; ApplyPostingRecalculation carries it out through SQL. Keeping them apart
// lets a caller ask before it begins to write, while OfferPostingRecalculation runs both in a row.
enum : std::uint16_t {
  kTextZeroPrice = 14394,
  kTextQuantitiesWithoutSum = 14395,
  kTextSumsWithoutQuantity = 14396,
};

// The second question appears only after a yes to the first.
bool Confirmed(TRootObject* owner, std::uint16_t text)
{
    return AskYesNo(owner, LoadResString(text).View()) && AskStockQuestion(owner);
}

}  // namespace

TPostingRecalculation AskPostingRecalculation(TRootObject* owner, TPlScetTable& chart, THozOpTable& journal,
                                              const TAccountRecord& account)
{
    TPostingRecalculation result;
    if (!AccountHasFixedPrice(account))
        return result;
    bool sumsWithoutQuantity = false, quantitiesWithoutSum = false, pricesDiffer = false;
    // A check that fails counts as a refusal, so nothing is recomputed on unknown findings.
    if (!CheckAccountPostingPrices(chart, journal, account, sumsWithoutQuantity, quantitiesWithoutSum, pricesDiffer)) {
        result.Refused = true;
        return result;
    }
    ShowQueuedNotices();
    if (!sumsWithoutQuantity && !quantitiesWithoutSum && !pricesDiffer)
        return result;
    TWindowBase* window = dynamic_cast<TWindowBase*>(owner);
    // Declining a confirmation leads back to the choice; only a choice of 0 refuses.
    for (;;) {
        const int choice = PostingRecalculationChoiceDialog(window);  // 1 sums, 2 quantities
        if (choice == 0) {
            result.Refused = true;
            return result;
        }
        if (choice == 2) {
            // A zero price is asked about first, and the question on quantities without a sum is
            // then skipped.
            const bool go = account.FixPrice == 0 ? AskYesNo(owner, LoadResString(kTextZeroPrice).View())
                            : quantitiesWithoutSum ? Confirmed(owner, kTextQuantitiesWithoutSum)
                                                   : true;
            if (go) {
                result.Mode = 1;
                return result;
            }
        } else if (!sumsWithoutQuantity || Confirmed(owner, kTextSumsWithoutQuantity)) {
            result.Mode = 0;
            return result;
        }
    }
}

bool ApplyPostingRecalculation(THozOpTable& journal, const TAccountRecord& account,
                               const TPostingRecalculation& recalculation)
{
    // A refusal also leaves Mode at -1, so without this test first it would pass as nothing to do.
    if (recalculation.Refused)
        return false;
    return recalculation.Mode < 0 || RepriceAccountPostingsSql(journal, account, recalculation.Mode);
}

bool OfferPostingRecalculation(TRootObject* owner, TPlScetTable& chart, THozOpTable& journal,
                               const TAccountRecord& account)
{
    const TPostingRecalculation recalculation = AskPostingRecalculation(owner, chart, journal, account);
    // The re-pricing is one unit of its own.
    return ApplyPostingRecalculation(journal, account, recalculation);
}
